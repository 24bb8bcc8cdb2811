"""The game server's activity pages for one player: the reward centre and its
claims, the event board (its pictures are files of the content folder's
pictures/events/), the task points and their reward boxes, the sign-in
rewards and calendar, the nine categories, and the feature menu's status
with the territory record it leads to. The scenario gives the world under
"activity":

    {"player": {"level": 20, "claim_wait": 0, "signin_days": 3, "territory_open": 1},
     "centre": {"daily": [...], "level": [...], "special": [...]},
     "events": [{"link": ..., "pic": ...}, ...],
     "tasks": {key: {...}}, "points": "65", "claimed": [40], "reward": {...},
     "signin": [{"day": "1", "type": "1", "value": "100"}, ...],
     "categories": {"cat1": [...], ...},
     "status": "1"}

The server checks every claim again rather than trusting the client: a
section-A claim needs a claim countdown of 0 and marks the countdown -1, a
section-B claim needs the required level and marks the reward claimed
(state 2), a section-C claim needs state 1 and sets 2; a task box needs one
of the four thresholds, enough points and no earlier claim; the territory
record needs level 18 and an unlock value other than 0. Refusals answer
code 0 and change nothing. The world (with every claim) is written to
activity.json in the state folder after each change, so a reload shows the
claims, and every picture served is counted there. A "pictures" member
names the folder of the event pictures in place of the content folder's.
"""
import json
import os
import threading

import game_accounts
import peerlib

FEATURE_LEVEL = 18
THRESHOLDS = (40, 60, 80, 100)



def check_kept(path, doc):
    """Refuses a kept activity.json whose members are not of the kinds
    write() writes."""
    return peerlib.check_shape(path, doc, {"player": dict, "centre": dict, "claimed": list, "claims": list,
                                           "pictures_served": dict})

class Refused(Exception):
    def __init__(self, message, errno=409):
        super().__init__(message)
        self.errno = errno


ROUTES = ("RewardCenter", "RewardCenterClaim", "EventBoard", "TaskPoints", "TaskPointsClaim", "SignIn",
          "SignInCalendar", "Categories", "Category", "TerritoryExit")


def _int(value, default=None):
    try:
        return int(str(value).strip())
    except (TypeError, ValueError):
        return default


class Activity:
    def __init__(self, protocol, given, state_folder, content_folder=None, restoring=False):
        self.a = protocol["Activity"]
        self.f = protocol["Fields"]
        self.level_member = protocol["Player"]["Level"]
        self.world = json.loads(json.dumps(given or {}))
        self.world.setdefault("player", {})
        self.world.setdefault("centre", {})
        self.world.setdefault("claimed", [])
        self.world.setdefault("claims", [])
        self.world.setdefault("pictures_served", {})
        self.file = os.path.join(state_folder or ".", "activity.json")
        # The event pictures: the scenario's folder, else the content folder's.
        self.pictures = self.world.get("pictures") or (os.path.join(content_folder, "pictures", "events") if content_folder else None)
        self.lock = threading.Lock()
        # A state kept from an earlier run follows (restoring): restore() takes
        # it and writes it back, and until then its file stays as it is, so a
        # world killed in between keeps it.
        if not restoring:
            self.write()

    def restore(self, world):
        """Takes up the world write() wrote in an earlier run."""
        self.world = world
        self.write()

    def write(self):
        peerlib.write_atomic(self.file, json.dumps(self.world, ensure_ascii=False, indent=1))

    def handles(self, name, form):
        if name in ROUTES:
            return True
        # The territory record request of the feature menu (its kind is 1;
        # the record store's own refresh, kind 2, is not the activity's).
        return name == "RecordRefresh" and self.field(form, self.f["Kind"]) == "1"

    @staticmethod
    def field(form, name):
        for key, value in form or []:
            if key == name:
                return str(value)
        return None

    def player_record(self, record):
        """The record the level and unlock checks read: the requesting
        player's own (the playable world hands it with each call), else the
        world's "player" member."""
        return record if record is not None else self.world["player"]

    def player_level(self, record):
        return _int(self.player_record(record).get(self.level_member), 0)

    def player(self, data, own=False):
        """The player answer's data with the activity's members of the world
        (such as the section-A countdown a claim marks); a player's own
        record (own) keeps the members it holds."""
        merged = dict(data)
        for member, value in self.world["player"].items():
            if not own or member not in merged:
                merged[member] = value
        return merged

    def route(self, name, form, record=None):
        """The answer to an activity route; record is the requesting
        player's own record (None: the world's "player" member)."""
        with self.lock:
            try:
                answer = self.answer(name, form, record)
            except Refused as refusal:
                self.world["claims"].append({"route": name, "form": [list(p) for p in form or []], "refused": str(refusal)})
                self.write()
                return {"code": 0, "msg": str(refusal), "errno": refusal.errno}
            return answer

    def answer(self, name, form, record):
        a, w = self.a, self.world
        if name == "RewardCenter":
            return {"data": w["centre"]}
        if name == "RewardCenterClaim":
            return self.centre_claim(form, record)
        if name == "EventBoard":
            return {"data": w.get("events", [])}
        if name == "TaskPoints":
            return {"data": {a["RewardMember"]: w.get("reward", {a["RewardText"]: "", a["RewardIds"]: []}),
                             a["ClaimedMember"]: list(w["claimed"]), a["Points"]: str(w.get("points", "0")),
                             a["Tasks"]: w.get("tasks", {})}}
        if name == "TaskPointsClaim":
            return self.box_claim(form)
        if name in ("SignIn", "SignInCalendar"):
            return {"data": w.get("signin", [])}
        if name == "Categories":
            return {"data": w.get("categories", {})}
        if name == "Category":
            key = self.field(form, self.f["Common"])
            return {"data": w.get("categories", {}).get(key, [])}
        if name == "TerritoryExit":
            return {"data": {}, "kind": str(w.get("status", ""))}
        if name == "RecordRefresh":
            if self.player_level(record) < FEATURE_LEVEL:
                raise Refused("the territory opens at level %d" % FEATURE_LEVEL, 403)
            if _int(self.player_record(record).get(a["UnlockValue"]), 0) == 0:
                raise Refused("the territory is closed", 403)
            return {"data": w.get("territory", {})}
        raise Refused("no such activity route", 404)

    def centre_claim(self, form, record):
        a, w = self.a, self.world
        sort = _int(self.field(form, self.f["Sort"]))
        code = _int(self.field(form, self.f["Section"]))
        section = {3: a["SectionA"], 2: a["SectionB"], 1: a["SectionC"]}.get(code)
        if section is None or sort is None:
            raise Refused("a claim names its section and sort number", 400)
        rows = [r for r in w["centre"].get(section, []) if isinstance(r, dict) and _int(r.get(a["Sort"])) == sort]
        if not rows:
            raise Refused("no reward %s in %s" % (sort, section), 404)
        row = rows[0]
        if section == a["SectionA"]:
            if _int(w["player"].get(a["ClaimCountdown"]), 0) != 0:
                raise Refused("the daily reward is not ready")
            w["player"][a["ClaimCountdown"]] = -1
        elif section == a["SectionB"]:
            if a["State"] in row:
                raise Refused("claimed already")
            if self.player_level(record) < (_int(row.get(a["RequiredLevel"]), 1 << 30)):
                raise Refused("the level is too low", 403)
            row[a["State"]] = "2"
        else:
            if str(row.get(a["State"])) != "1":
                raise Refused("not claimable")
            row[a["State"]] = "2"
        w["claims"].append({"route": "RewardCenterClaim", "section": section, "sort": sort})
        self.write()
        return {"data": {a["Type"]: row.get(a["Type"]), a["Amount"]: row.get(a["Amount"])}}

    def box_claim(self, form):
        w = self.world
        threshold = _int(self.field(form, self.f["Threshold"]))
        if threshold not in THRESHOLDS:
            raise Refused("no box at %r" % threshold, 400)
        if threshold in w["claimed"]:
            raise Refused("box %d claimed already" % threshold)
        if _int(w.get("points"), 0) < threshold:
            raise Refused("box %d is not reached" % threshold)
        w["claimed"].append(threshold)
        w["claims"].append({"route": "TaskPointsClaim", "threshold": threshold})
        self.write()
        return {"data": {}}

    def picture_for(self, path):
        """(whether the path is an event picture, its file or None)."""
        prefix = self.a["PictureFolder"]
        if not path.startswith(prefix):
            return False, None
        name = path[len(prefix):]
        if self.pictures is None:
            return True, None
        file = game_accounts.safe_file(self.pictures, name) if "/" not in name and "\\" not in name else None
        if file is not None:
            with self.lock:
                served = self.world["pictures_served"]
                served[name] = served.get(name, 0) + 1
                self.write()
        return True, file
