"""The playable world's players on the game server: each account's role and
player record, kept in the state folder (players.json) between runs.

A scenario's "player" member turns it on: {"template": the record a new
player starts from, "server_flag": the configuration flag (0 or 1) that each
game log-in answers, "veterans": {account: {"role", "record", "balances",
"friends", "requests", "group", "cards", "campaign", and "login" or
"content" as below}}: the world's own players, whose first log-in starts on their
role, on the record's members over the template and on the balances
("coins", "gems"); the game server starts their friends, friend
requests, led group, spare cards (card table ids, beside the starter
collection) and campaign (the stages won, the mazes' attempts) from the
rest},
"levels": {level: the experience a player gathers in that level before the
next one}, "top_level": the highest level, "limits": the limit table, every
limit record with its key and grade limit; each player record names its own
record's key}. The game log-in names the account that plays (one
player at a time, as on a device); the role creation, checked by the
server's own name rule first, gives that account its role name; the player
answer is the account's record: the template, its id and the role's name.

Each game log-in also binds a session value to its account (session()):
the answer sets it as a cookie (SESSION_COOKIE, secure, HTTP only), the
player's URL loading sends it back with every later request, and the
requests of that value act for that account, so that two players play in
one world at the same time. A request without a bound value acts for the
account that logged in last, except in a world that keeps its sessions
(kept_sessions, the playable world): there it acts for no account, and the
sessions live on across a restart in sessions.json (mode 0600), which holds
only each value's SHA-256 digest, so that a running player's session still
holds after the world restarted.

A kept player may also carry what its world announces to it: "login", the
members its game log-in answers carry besides the world's own (a redirect
to the account notice), and "content", {"after": a request name, "version":
n}: once the player has made that request, every later answer to it names
content version n (new game content published while the player plays).
Either may be kept for an account before its first log-in.
"""
import hashlib
import http.cookies
import secrets
import json
import os
import threading

import peerlib


SESSION_COOKIE = "korva_player"


def cookie_header(value):
    """The Set-Cookie value that hands the session value to the player."""
    return "%s=%s; Path=/; Secure; HttpOnly" % (SESSION_COOKIE, value)


def session_cookie(headers):
    """The session value of a request's cookies, or None."""
    jar = http.cookies.SimpleCookie()
    try:
        jar.load(headers.get("Cookie") or "")
    except http.cookies.CookieError:
        return None
    return jar[SESSION_COOKIE].value if SESSION_COOKIE in jar else None


# The kept sessions of a world that keeps them: {digest: account}.
SESSIONS_FILE = "sessions.json"
SESSIONS_PER_ACCOUNT = 4

# What the world may announce to a kept player (see above).
ANNOUNCED = frozenset(("login", "content"))


def check_limits(protocol, limits, records):
    """The limit table as the world answers it: a list of records, each with
    a text key of its own and an integer grade limit; every limit key a
    player record names must have its record. Anything else is refused with
    one line naming the record."""
    c = protocol["Collections"]
    key, grade = c["LimitKey"], c["GradeLimit"]
    if not isinstance(limits, list):
        raise ValueError("the world's limit table is no list")
    keys = set()
    for i, limit in enumerate(limits):
        if (not isinstance(limit, dict) or not isinstance(limit.get(key), str) or not limit[key] or
                not isinstance(limit.get(grade), int) or isinstance(limit.get(grade), bool)):
            raise ValueError("limit record %d needs a text %r and an integer %r: %r" % (i, key, grade, limit))
        if limit[key] in keys:
            raise ValueError("the limit key %r occurs twice in the world's limit table" % limit[key])
        keys.add(limit[key])
    for record in records:
        if key in record and record[key] not in keys:
            raise ValueError("the player record's limit key %r has no limit record" % record[key])
    return [dict(limit) for limit in limits]


class Players:
    def __init__(self, protocol, member, state_folder, kept_sessions=False):
        self.p = protocol
        self.kept_sessions = kept_sessions
        self.template = dict(member.get("template", {})) if isinstance(member, dict) else {}
        # The configuration flag every game log-in of the world answers.
        self.server_flag = int(member.get("server_flag", 0)) if isinstance(member, dict) else 0
        # The world's own players of a higher level: account -> {"role",
        # "record"}; their first log-in starts them on that role and record.
        self.veterans = dict(member.get("veterans", {})) if isinstance(member, dict) else {}
        # The experience of each level, counted from the level's start.
        levels = member.get("levels", {}) if isinstance(member, dict) else {}
        self.levels = {int(level): int(exp) for level, exp in levels.items()}
        self.top_level = int(member.get("top_level", 0) or 0) if isinstance(member, dict) else 0
        self.limits = check_limits(self.p, member.get("limits", []) if isinstance(member, dict) else [],
                                   [self.template] + [v.get("record", {}) for v in self.veterans.values()])
        self.file = os.path.join(state_folder or ".", "players.json")
        self.lock = threading.Lock()
        self.current = None
        self.sessions = {}
        self.sessions_file = os.path.join(state_folder or ".", SESSIONS_FILE)
        if kept_sessions:
            kept = peerlib.read_state(self.sessions_file) or {}
            self.sessions = peerlib.check_shape(self.sessions_file, kept, {}, values=str)
        self.published = set()
        self.players = peerlib.read_state(self.file) or {}
        for name, player in self.players.items():
            # A player who has not logged in yet may be kept with only what
            # the world announces to it; every other entry holds its record.
            announced_only = isinstance(player, dict) and "record" not in player and set(player) <= ANNOUNCED
            if not announced_only and not (isinstance(player, dict) and isinstance(player.get("record"), dict)):
                raise peerlib.state_refusal(self.file, "the player %r has no record" % name)

    def write(self):
        peerlib.write_atomic(self.file, json.dumps(self.players, indent=1, sort_keys=True, ensure_ascii=False) + "\n")

    def logged_in(self, name, account_id):
        with self.lock:
            self.current = name
            kept = self.players.get(name)
            if kept is None or "record" not in kept:
                # A keeper may name what the world announces to a player
                # before its first log-in: those members stay.
                record = dict(self.template)
                veteran = self.veterans.get(name)
                role = None
                if veteran:
                    record.update(veteran.get("record", {}))
                    role = veteran["role"]
                    record[self.p["Records"]["PeerName"]] = role
                record[self.p["Records"]["OwnerId"]] = account_id
                entry = {"record": record, "role": role}
                # A veteran of the world may come with what the world
                # announces to it; a keeper's own announcement goes over it.
                if veteran:
                    entry.update({k: dict(v) for k, v in veteran.items() if k in ANNOUNCED and isinstance(v, dict)})
                entry.update({k: v for k, v in (kept or {}).items() if k in ANNOUNCED})
                self.players[name] = entry
                self.write()

    def veteran(self, account):
        """The account's entry among the world's own players, or None."""
        return self.veterans.get(self.who(account))

    @staticmethod
    def session_key(value):
        """What the world keeps of a session value: its digest."""
        return hashlib.sha256(value.encode("utf-8")).hexdigest()

    def session(self, name):
        """A new session value bound to the account; in a world that keeps
        its sessions the digests are written, and an account holds its last
        SESSIONS_PER_ACCOUNT sessions (an older one ends), so the file stays
        small however often a player logs in."""
        with self.lock:
            value = secrets.token_hex(16)
            if self.kept_sessions:
                own = [k for k, v in self.sessions.items() if v == name]
                for key in own[:max(0, len(own) - SESSIONS_PER_ACCOUNT + 1)]:
                    del self.sessions[key]
            self.sessions[self.session_key(value)] = name
            if self.kept_sessions:
                peerlib.write_atomic(self.sessions_file, json.dumps(self.sessions, sort_keys=True) + "\n")
            return value

    def end_other(self, value, name):
        """Ends a session value bound to an account other than the named one:
        a client that logs in to another account has logged out of the one
        it carried, and a copy of that session taken before is of no use
        after. (A log-in to the same account keeps it: the game's server
        pick logs in again with requests of the session still under way.)"""
        if not value or not isinstance(value, str):
            return
        with self.lock:
            key = self.session_key(value)
            if self.sessions.get(key, name) == name:
                return
            if self.sessions.pop(key, None) is not None and self.kept_sessions:
                peerlib.write_atomic(self.sessions_file, json.dumps(self.sessions, sort_keys=True) + "\n")

    def account_of(self, value):
        """The account a session value is bound to, or None."""
        if not value or not isinstance(value, str):
            return None
        with self.lock:
            return self.sessions.get(self.session_key(value))

    def who(self, account):
        if account is None and self.kept_sessions:
            return None
        return account if account is not None else self.current

    def logged(self, account):
        """The kept entry of an account that has logged in (it holds a
        record), or None. Holding the lock is the caller's."""
        player = self.players.get(self.who(account))
        return player if player is not None and "record" in player else None

    def uid_of(self, account):
        with self.lock:
            player = self.logged(account)
            return str(player["record"].get(self.p["Records"]["OwnerId"], "")) if player else None

    def directory(self):
        """Every player with a role: id -> the entry a friend list shows,
        with the portrait (and its variant) the player's record holds."""
        f = self.p["Friends"]
        with self.lock:
            found = {}
            for p in self.players.values():
                if not p.get("role"):
                    continue
                entry = self.listed(p["record"], p["role"], p["record"].get(self.p["Records"]["OwnerId"], ""))
                found[entry[f["Uid"]]] = entry
            return found

    def listed(self, record, role, uid):
        """The entry a friend list shows of a player's record and role."""
        f, s = self.p["Friends"], self.p["Screens"]
        entry = {f["Uid"]: str(uid), f["Name"]: role, f["Level"]: record.get(f["Level"], 1), f["Wins"]: 0, f["Losses"]: 0}
        if record.get(s["Portrait"]) not in (None, ""):
            entry[f["PortraitId"]] = str(record[s["Portrait"]])
            entry[f["PortraitPrefix"]] = str(record.get(s["PortraitVariant"], ""))
        return entry

    def world_directory(self, account_ids):
        """The directory with the world's own players who have not played
        yet, each on the role and record its first log-in starts it on,
        under its account's id in the account store (account_ids(): account
        -> id; an account the store does not hold is left out): the player
        list, the name search and a friend request meet the world's players
        from its start, as a person meets the players of a running game."""
        found = self.directory()
        with self.lock:
            waiting = [name for name in sorted(self.veterans) if self.logged(name) is None]
        ids = account_ids() if waiting else {}
        for name in waiting:
            uid = ids.get(name)
            if uid is None or str(uid) in found:
                continue
            veteran = self.veterans[name]
            record = dict(self.template)
            record.update(veteran.get("record", {}))
            found[str(uid)] = self.listed(record, veteran["role"], uid)
        return found

    def name_of_uid(self, uid):
        entry = self.directory().get(uid)
        return entry[self.p["Friends"]["Name"]] if entry else None

    def login_members(self, name):
        """The members the account's kept player adds to its game log-in
        answer; none unless its keeper set them."""
        with self.lock:
            player = self.players.get(name)
            members = player.get("login") if player else None
            return dict(members) if isinstance(members, dict) else {}

    def content_version(self, account, name):
        """The content version an answer of the request to the account names,
        or None: the kept player's "content" version once the player made
        its "after" request."""
        with self.lock:
            who = self.who(account)
            player = self.players.get(who)
            content = player.get("content") if player else None
            if not isinstance(content, dict) or "version" not in content:
                return None
            if name == content.get("after"):
                self.published.add(who)
            return int(content["version"]) if who in self.published else None

    def has_role(self, name):
        with self.lock:
            player = self.players.get(name)
            return player is not None and player["role"] is not None

    def create_role(self, form, account=None):
        """Gives the playing account its role name (the name rule already
        held); a second role for one account keeps the first."""
        field = self.p["Role"]["NameField"]
        name = str(dict(form).get(field, "")).strip()
        with self.lock:
            player = self.logged(account)
            if player is None:
                return {"code": 0, "msg": "no game log-in yet", "errno": 401}
            if player["role"] is None:
                player["role"] = name
                player["record"][self.p["Records"]["PeerName"]] = name
                self.write()
            return {"data": {}}

    def rename(self, account, name):
        """The role of the account takes the new name (its record's too)."""
        with self.lock:
            player = self.logged(account)
            if player is not None and player["role"] is not None:
                player["role"] = name
                player["record"][self.p["Records"]["PeerName"]] = name
                self.write()

    def update(self, account, members):
        """The account's record takes the members' values."""
        self.adjust(account, lambda record: members)

    def adjust(self, account, change):
        """One read-modify-write of the account's record under the players'
        lock: change(record) gives the members to set (it may raise, and
        then nothing changes), so a refill or a charge landing meanwhile
        waits for it and is kept. Gives the members set, or None without a
        log-in."""
        with self.lock:
            player = self.logged(account)
            if player is None:
                return None
            members = change(dict(player["record"]))
            player["record"].update(members)
            self.write()
            return members

    def guide_keys(self):
        """The keys of the game's guides (the registry's guide keys)."""
        g = self.p["Guides"]
        return {value for name, value in g.items() if name.startswith("Key") and name[3:].isdigit()}

    def save_guide(self, form, account=None):
        """A guide's progress save: the form's field holds the guide's key,
        the separator and the new progress in decimal. The player's record
        keeps the highest value per guide in its map member (as the game's
        record does: a value as text), so a finished guide is not built
        again at the next start. An unknown key or a value that is not a
        plain number is refused and changes nothing."""
        fields = self.p["Fields"]
        text = str(dict(form).get(fields["GuideStep"], ""))
        key, separator, value = text.rpartition(fields["GuideSeparator"])
        if not separator or key not in self.guide_keys() or not value.isdigit() or len(value) > 6:
            return {"code": 0, "msg": "no guide progress in %r" % text[:80], "errno": 422}
        member = self.p["Player"]["Map"]
        with self.lock:
            player = self.logged(account)
            if player is None:
                return {"code": 0, "msg": "no game log-in yet", "errno": 401}
            kept = player["record"].get(member)
            progress = dict(kept) if isinstance(kept, dict) else {}
            try:
                old = int(str(progress.get(key, 0)))
            except ValueError:
                old = 0
            if int(value) > old:
                progress[key] = str(int(value))
                player["record"][member] = progress
                self.write()
            return {"data": {}}

    # The first guide's progress that marks it finished (its last step's
    # save): below it the guide is still to be walked.
    FIRST_GUIDE_DONE = 20

    def first_guide_open(self, account=None):
        """True while the logged-in player has not finished the first guide
        (its kept progress below the value of its last step): the campaign's
        battle is then the guide's, played by the player."""
        member = self.p["Player"]["Map"]
        with self.lock:
            player = self.logged(account)
            if player is None:
                return False
            kept = player["record"].get(member)
            progress = kept if isinstance(kept, dict) else {}
            try:
                return int(str(progress.get(self.p["Guides"]["Key1"], 0))) < self.FIRST_GUIDE_DONE
            except ValueError:
                return True

    def experience_span(self, record):
        """The experience members of a player answer for the record's level:
        the level's start (its experience counts from 0 in each level) and
        the experience at which the next level starts, the record's
        top-level text at the top level or for a level the world's table
        does not hold. None without a table."""
        if not self.levels:
            return None
        c = self.p["Cards"]
        try:
            level = int(record.get(self.p["Player"]["Level"], 1))
        except (TypeError, ValueError):
            level = 1
        top = (self.top_level and level >= self.top_level) or level not in self.levels
        return {c["PlayerLevelExp"]: 0, c["PlayerNextExp"]: self.p["Player"]["Sentinel"] if top else self.levels[level]}

    def record(self, account=None):
        with self.lock:
            player = self.logged(account)
            if player is None:
                return {"code": 0, "msg": "no game log-in yet", "errno": 401}
            record = dict(player["record"])
            # A player kept by an older world names no limit record: it has
            # the new player's.
            key = self.p["Collections"]["LimitKey"]
            if key not in record and key in self.template:
                record[key] = self.template[key]
            return {"data": record}

    def limit_table(self, account=None):
        """The limit table, for a player who has logged in."""
        with self.lock:
            if self.logged(account) is None:
                return {"code": 0, "msg": "no game log-in yet", "errno": 401}
            return {"data": [dict(limit) for limit in self.limits]}
