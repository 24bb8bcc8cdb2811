"""The playable world's players on the game server: each account's role and
player record, kept in the state folder (players.json) between runs.

A scenario's "player" member turns it on: {"template": the record a new
player starts from}. The game log-in names the account that plays (one
player at a time, as on a device); the role creation, checked by the
server's own name rule first, gives that account its role name; the player
answer is the account's record: the template, its id and the role's name.
"""
import json
import os
import threading

import peerlib


class Players:
    def __init__(self, protocol, member, state_folder):
        self.p = protocol
        self.template = dict(member.get("template", {})) if isinstance(member, dict) else {}
        self.file = os.path.join(state_folder or ".", "players.json")
        self.lock = threading.Lock()
        self.current = None
        try:
            with open(self.file, encoding="utf-8") as f:
                self.players = json.load(f)
        except (OSError, ValueError):
            self.players = {}

    def write(self):
        peerlib.write_atomic(self.file, json.dumps(self.players, indent=1, sort_keys=True, ensure_ascii=False) + "\n")

    def logged_in(self, name, account_id):
        with self.lock:
            self.current = name
            if name not in self.players:
                record = dict(self.template)
                record[self.p["Records"]["OwnerId"]] = account_id
                self.players[name] = {"record": record, "role": None}
                self.write()

    def uid_of(self, account):
        """The player id of the account (None: the one that logged in last),
        or None before any log-in."""
        with self.lock:
            player = self.players.get(account if account is not None else self.current)
            return str(player["record"].get(self.p["Records"]["OwnerId"], "")) if player else None

    def has_role(self, name):
        with self.lock:
            player = self.players.get(name)
            return player is not None and player["role"] is not None

    def create_role(self, form):
        """Gives the playing account its role name (the name rule already
        held); a second role for one account keeps the first."""
        field = self.p["Role"]["NameField"]
        name = str(dict(form).get(field, "")).strip()
        with self.lock:
            player = self.players.get(self.current)
            if player is None:
                return {"code": 0, "msg": "no game log-in yet", "errno": 401}
            if player["role"] is None:
                player["role"] = name
                player["record"][self.p["Records"]["PeerName"]] = name
                self.write()
            return {"data": {}}

    def record(self):
        with self.lock:
            player = self.players.get(self.current)
            if player is None:
                return {"code": 0, "msg": "no game log-in yet", "errno": 401}
            return {"data": dict(player["record"])}
