"""The game server's groups: groups, members and their roles, applications,
levels and the players' gem balances, kept in memory and written to the
state folder (groups.json) after every change.

The scenario's "groups" member seeds the state:
  {"player": {"uid", "name", "level", "gems"}, "players": [further players],
   "groups": [{"id", "name", "kind", "emblem", "level", "open" (the join
               flag: Code1 open, the default, or Code2 closed), "desc",
               "leader", "members": [uid, ...]}],
   "kind_today": n, "create_level": n, "join_level": n, "fee": n,
   "fee_refusal": the message of a short balance, "max_level": n,
   "exchange": {"offers": [{"card": template id, "funds": price}, ...],
                "wait": seconds after an exchange, "refresh": seconds of
                one offer period, "speedup_minutes": n, "speedup_price": n}}
The game's player is "player"; a request that carries the header
OTHER_PLAYER_HEADER acts for another seeded player (the tests' second
player). Every rule the client checks is checked here too: levels, the fee,
membership, the leader's rights, banned characters and name lengths.

The group's card exchange: a member takes one offered card for its price in
the group's funds, once per wait; the card joins the member's cards and
the member's exchange count goes up. The wait can be ended early for gems,
priced per started step of minutes as the game prices it. The paid options
and amounts a member spends on the group (its id the target) raise the
group's funds: gems one for one, coins one fund per hundred.

A seeded group that "admits" is led by a player of the world whom no one
plays: its leader takes an application at once, so the applicant is a
member as soon as the join request is answered. A group made by a playing
account takes applications for its leader to answer.

With a state folder, the groups and players written there by an earlier
run are read back on start, so a group joined or created stays between
runs; the seed makes the state only when the folder holds none.
"""
import json
import os
import sys
import threading
import time

import peerlib

OTHER_PLAYER_HEADER = "Korva-Peer-Player"
NAME_LIMIT = 28
REFUSED_NAME_CHARACTERS = set('\\!"#$%&\'()*+,/:;<=>?@[]^`{|}~\t\n\r')
LEADER = "1"
MEMBER = "4"
DAILY_COST = 50


class Refusal(Exception):
    def __init__(self, message, errno):
        Exception.__init__(self, message)
        self.errno = errno


def whole(text, signed=False):
    """The value of a decimal number of ASCII digits (with a leading minus
    when signed), or None: str.isdigit also takes digits int() cannot read."""
    text = str(text)
    digits = text[1:] if signed and text.startswith("-") else text
    return int(text) if digits and all("0" <= c <= "9" for c in digits) else None


class Groups:
    def __init__(self, protocol, seed, state_folder):
        self.p = protocol
        self.g = protocol["Groups"]
        self.f = protocol["Fields"]
        self.none = protocol["Codes"]["NoneMarker"]
        self.closed = protocol["Codes"]["Code2"]
        self.lock = threading.Lock()
        # Kept in memory only when no state folder is given.
        self.file = os.path.join(state_folder, "groups.json") if state_folder else None
        seed = seed or {}
        me = dict(seed.get("player", {"uid": "me", "name": "Me", "level": 1, "gems": 0}))
        self.me = str(me["uid"])
        self.players = {self.me: me}
        for other in seed.get("players", []):
            self.players[str(other["uid"])] = dict(other)
        self.groups = {}
        for group in seed.get("groups", []):
            record = {"id": str(group["id"]), "name": group.get("name", ""), "kind": int(group.get("kind", 1)),
                      "emblem": int(group.get("emblem", 1)), "level": int(group.get("level", 1)),
                      "open": group.get("open", protocol["Codes"]["Code1"]), "desc": group.get("desc", ""),
                      "leader": str(group.get("leader", "")), "roles": {}, "applications": [],
                      "settings": {}, "texts": [], "funds": int(group.get("funds", 1000)), "announcement": "",
                      "daily_done": False, "admits": bool(group.get("admits", False))}
            for uid in group.get("members", []):
                record["roles"][str(uid)] = LEADER if str(uid) == record["leader"] else MEMBER
            self.groups[record["id"]] = record
        self.check_join_flags("the seed")
        self.kind_today = int(seed.get("kind_today", 0))
        self.create_level = int(seed.get("create_level", 0))
        self.join_level = int(seed.get("join_level", 0))
        self.fee = int(seed.get("fee", 0))
        # The refusal of a creation whose fee the balance does not cover.
        self.fee_refusal = str(seed.get("fee_refusal", "not enough gems"))
        self.max_level = int(seed.get("max_level", 10))
        # The level table: per level (its decimal text) the raise to the
        # next one, with its price in gems; n rows make n + 1 the top level.
        self.level_table = {str(k): dict(v) for k, v in dict(seed.get("level_table", {})).items() if isinstance(v, dict)}
        self.transfer_limit = int(seed.get("transfer_limit", 3000))
        # The rewards every new group starts with: [id, state, card, text].
        self.rewards = [{"id": r[0], "state": r[1], "card": r[2], "desc": r[3]} for r in seed.get("rewards", [])]
        # Players who apply to the player's group as soon as it exists (the
        # tests' second player).
        self.auto_apply = list(dict.fromkeys(str(uid) for uid in seed.get("auto_apply", [])))
        exchange = dict(seed.get("exchange", {}))
        self.offers = [{"card": str(o["card"]), "funds": int(o["funds"])} for o in exchange.get("offers", [])]
        self.exchange_wait = int(exchange.get("wait", 600))
        self.exchange_refresh = max(1, int(exchange.get("refresh", 3600)))
        self.speedup_minutes = int(exchange.get("speedup_minutes", 5))
        self.speedup_price = int(exchange.get("speedup_price", 3))
        self.now = time.time
        self.next_id = 5000
        self.load()
        self.save()

    def load(self):
        """The groups and players an earlier run wrote to the state folder,
        in place of the seed's; the seed's without a state file. An
        unreadable state file is refused (peerlib.StateError) and left as
        it is: the seed is never saved over it."""
        if self.file is None:
            return
        state = peerlib.read_state(self.file)
        if state is None:
            return
        players, groups = state.get("players"), state.get("groups")
        if not isinstance(players, dict) or not isinstance(groups, dict):
            raise peerlib.state_refusal(self.file, "no players and groups objects")
        self.players = players
        self.groups = groups
        self.check_join_flags(self.file)
        for gid in groups:
            number = whole(gid)
            if number is not None and number > self.next_id:
                self.next_id = number

    def check_join_flags(self, source):
        """A group's join flag is one of the two codes the game reads: open
        to applications (Code1) or closed (Code2). Any other value (a join
        button that neither sends nor refuses) is read as open, with one
        line naming the group and the value."""
        codes = self.p["Codes"]
        for group in self.groups.values():
            if isinstance(group, dict) and group.get("open") not in (codes["Code1"], codes["Code2"]):
                print("groups: %s: the group %s (%s) has the join flag %r, neither open (%r) nor closed (%r); "
                      "it is read as open" % (source, group.get("id"), group.get("name"), group.get("open"),
                                              codes["Code1"], codes["Code2"]), file=sys.stderr, flush=True)
                group["open"] = codes["Code1"]

    def add_player(self, uid, name, level):
        """A player of the world joins the groups' players on its first
        request (no gems: a fee is paid from the seeded players' only)."""
        with self.lock:
            if uid not in self.players:
                self.players[uid] = {"uid": uid, "name": name, "level": int(level or 1), "gems": 0}

    def seed_led_group(self, uid, name, level, seed):
        """A group a player of the world leads from its first play: seed is
        {"name", "desc", "members": [uid, ...], "applicants": [uid, ...]} of
        seeded players, those in no group yet joining it as members or as
        applications for the leader to answer. Nothing when the player is in
        a group already."""
        with self.lock:
            if uid not in self.players:
                self.players[uid] = {"uid": uid, "name": name, "level": int(level or 1), "gems": 0}
            if self.group_of(uid) is not None:
                return
            self.next_id += 1
            free = [str(other) for other in seed.get("members", []) + seed.get("applicants", [])
                    if str(other) in self.players and self.group_of(str(other)) is None]
            members = [other for other in free if other in map(str, seed.get("members", []))]
            group = {"id": str(self.next_id), "name": str(seed.get("name", name)), "kind": int(seed.get("kind", 1)),
                     "emblem": 1, "level": 1, "open": self.p["Codes"]["Code1"], "desc": str(seed.get("desc", "")),
                     "leader": uid, "roles": dict([(uid, LEADER)] + [(other, MEMBER) for other in members]),
                     "applications": [other for other in free if other not in members], "settings": {}, "texts": [],
                     "funds": 1000, "announcement": "", "daily_done": False}
            group["rewards"] = [dict(r) for r in self.rewards]
            self.groups[group["id"]] = group
            self.save()

    # ---- reading -----------------------------------------------------------

    def group_of(self, uid):
        for group in self.groups.values():
            if uid in group["roles"]:
                return group
        return None

    def row(self, group):
        g = self.g
        leader = self.players.get(group["leader"], {}).get("name", "")
        return {g["RecordId"]: group["id"], g["JoinFlag"]: group["open"], g["Emblem"]: str(group["emblem"]),
                g["Kind"]: str(group["kind"]), g["Level"]: str(group["level"]),
                g["SecondCount"]: str(len(group["roles"])), g["Name"]: group["name"], g["Leader"]: leader,
                g["Description"]: group["desc"]}

    def mine(self, uid):
        g = self.g
        group = self.group_of(uid)
        if group is None:
            # No group gives no bonus: the strengthen screen reads 0 here.
            return {g["RecordId"]: self.none, g["RecordRole"]: "0", g["RecordName"]: "", g["RecordNumber"]: "0",
                    g["RecordBonus"]: "0"}
        return {g["RecordId"]: group["id"], g["RecordRole"]: group["roles"][uid], g["RecordName"]: group["name"],
                g["RecordNumber"]: group["id"], g["RecordBonus"]: str(group["level"])}

    def page(self, uid, form):
        g = self.g
        values = dict(form)
        try:
            number = max(1, int(values.get(g["PageField"], "1")))
        except ValueError:
            raise Refusal("the page is no number", 400)
        listed = sorted(self.groups.values(), key=lambda x: int(x["id"]) if x["id"].isdigit() else 0)
        rows = [self.row(x) for x in listed[(number - 1) * 10:number * 10]]
        group = self.group_of(uid)
        own = {}
        if group is not None:
            own = self.row(group)
            own["members"] = [{g["Name"]: self.players.get(m, {}).get("name", m), g["MemberLevel"]:
                               str(self.players.get(m, {}).get("level", 1)), g["MemberNumber"]: m,
                               g["RowExtra"]: role} for m, role in sorted(group["roles"].items())]
            own["applications"] = list(group["applications"])
            # The info panel's four-character count: the applications that
            # wait for the leader's answer (a decimal text, never a code).
            own[g["Count4"]] = str(len(group["applications"]))
            own[self.f["GroupFirst"]] = group["settings"].get("first", "")
            own[self.f["GroupSecond"]] = group["settings"].get("second", "")
            own[g["Funds"]] = str(group["funds"])
            own[g["Announcement"]] = group["announcement"]
            own[g["Status"]] = self.p["Codes"]["Code1"] if group["daily_done"] else self.p["Codes"]["Code0"]
            own[g["UpgradeCost"]] = str(self.upgrade_cost(group))
            own[g["DailyCost"]] = str(DAILY_COST)
            own[g["RewardList"]] = [{g["RewardId"]: r["id"], g["RewardState"]: r["state"], g["CardId"]: r["card"],
                                     g["Description"]: r["desc"]} for r in group.get("rewards", [])]
        extra = {}
        if group is not None:
            # The player's own exchange record: its count of exchanges.
            extra[g["ExchangeCount"]] = str(self.exchange_record(group, uid)["count"])
        return {g["PageCount"]: str(len(listed)), g["PageList"]: rows, g["OwnGroup"]: own, g["PageExtra"]: extra}

    # ---- the card exchange -------------------------------------------------

    def exchange_record(self, group, uid):
        return group.setdefault("exchanges", {}).setdefault(uid, {"count": 0, "wait_until": 0})

    def member_group(self, uid):
        group = self.group_of(uid)
        if group is None:
            raise Refusal("the player is in no group", 403)
        return group

    def wait_left(self, record):
        return max(0, int(record["wait_until"] - self.now() + 0.999))

    def exchange_list(self, uid):
        """The offered cards, the member's wait and the seconds to the next
        offer period; the group's level shows as the exchange's bonus text
        from level 2 (Code0, no bonus, below)."""
        g = self.g
        group = self.member_group(uid)
        record = self.exchange_record(group, uid)
        now = int(self.now())
        return {g["ExchangeCards"]: [o["card"] for o in self.offers],
                g["ExchangeBonus"]: self.p["Codes"]["Code0"],
                g["ExchangeWait"]: str(self.wait_left(record)),
                g["ExchangeRefresh"]: str(self.exchange_refresh - now % self.exchange_refresh)}

    def exchange_go(self, uid, form):
        """One card for its price in the group's funds: an unknown offer, a
        wait not over and funds too low are refused, and nothing changes."""
        g = self.g
        card = str(dict(form).get(g["CardId"], ""))
        group = self.member_group(uid)
        offer = next((o for o in self.offers if o["card"] == card), None)
        if offer is None:
            raise Refusal("no such offer", 404)
        record = self.exchange_record(group, uid)
        if self.wait_left(record) > 0:
            raise Refusal("the exchange wait is not over", 409)
        if group["funds"] < offer["funds"]:
            raise Refusal("the group's funds are too low", 402)
        group["funds"] -= offer["funds"]
        record["count"] += 1
        record["wait_until"] = self.now() + self.exchange_wait
        record.setdefault("cards", []).append(card)
        return {g["ExchangeWait"]: str(self.exchange_wait), g["ExchangeCount"]: str(record["count"]),
                g["CardId"]: card}

    def speed_up_price(self, seconds):
        minutes = -(-seconds // 60)
        steps = -(-minutes // self.speedup_minutes) if self.speedup_minutes > 0 else 0
        return self.speedup_price * steps

    def exchange_speed_up(self, uid, pay=None):
        """The wait ended for its price in gems; no wait is refused."""
        group = self.member_group(uid)
        record = self.exchange_record(group, uid)
        left = self.wait_left(record)
        if left <= 0:
            raise Refusal("there is no wait to end", 409)
        price = self.speed_up_price(left)
        player = self.players[uid]
        if pay is None:
            if int(player.get("gems", 0)) < price:
                raise Refusal("not enough gems", 402)
            player["gems"] = int(player.get("gems", 0)) - price
        elif not pay(price, "gems"):
            raise Refusal("not enough gems", 402)
        record["wait_until"] = 0
        return {self.g["RowCost"]: str(price)}

    # ---- changing ----------------------------------------------------------

    def check_name(self, name, own=None):
        """A group name's check: refused when empty, too long or holding a
        refused character, taken when another group has it (`own`, the
        group being renamed, never takes its own name)."""
        if not name or len(name) > NAME_LIMIT or any(c in REFUSED_NAME_CHARACTERS for c in name):
            raise Refusal("the group name is refused", 422)
        if any(x["name"] == name for x in self.groups.values() if x is not own):
            raise Refusal("the group name is taken", 409)

    def create(self, uid, form, pay=None):
        """A new group led by the player. The fee is taken from the seeded
        player's gems, or by pay(fee) (the playing account's own balance:
        False when it is short, and nothing is taken) once every other rule
        held."""
        values = dict(form)
        name = str(values.get(self.g["Name"], ""))
        player = self.players[uid]
        if self.group_of(uid) is not None:
            raise Refusal("the player is in a group already", 409)
        if int(player.get("level", 0)) < self.create_level:
            raise Refusal("the player's level is too low", 403)
        if pay is None and int(player.get("gems", 0)) < self.fee:
            raise Refusal(self.fee_refusal, 402)
        self.check_name(name)
        kind = whole(values.get(self.f["GroupKind"], "0") or "0")
        if kind is None:
            raise Refusal("the kind is no number", 400)
        if pay is not None and not pay(self.fee, "gems"):
            raise Refusal(self.fee_refusal, 402)
        self.next_id += 1
        group = {"id": str(self.next_id), "name": name, "kind": kind,
                 "emblem": 1, "level": 1, "open": self.p["Codes"]["Code1"],
                 "desc": str(values.get(self.f["GroupSecondText"], "")), "leader": uid, "roles": {uid: LEADER},
                 "applications": [], "settings": {}, "texts": [], "funds": 1000, "announcement": "", "daily_done": False}
        self.groups[group["id"]] = group
        group["rewards"] = [dict(r) for r in self.rewards]
        group["applications"] = [a for a in self.auto_apply if a in self.players and self.group_of(a) is None]
        if pay is None:
            player["gems"] = int(player.get("gems", 0)) - self.fee
        return {self.p["Player"]["Currency"]: str(self.fee), self.g["RecordId"]: group["id"]}

    def leader_group(self, uid):
        group = self.group_of(uid)
        if group is None or group["roles"].get(uid) != LEADER:
            raise Refusal("only the group's leader may do this", 403)
        return group

    def settings(self, uid, form):
        values = dict(form)
        first, second = values.get(self.f["GroupFirst"], ""), values.get(self.f["GroupSecond"], "")
        if not first or not second:
            raise Refusal("both texts are needed", 400)
        self.leader_group(uid)["settings"] = {"first": first, "second": second}
        return {}

    def rename(self, uid, form):
        name = str(dict(form).get(self.g["Name"], ""))
        group = self.leader_group(uid)
        self.check_name(name, group)
        group["name"] = name
        return {}

    def text(self, uid, form):
        text = str(dict(form).get(self.f["GroupDialogText"], ""))
        group = self.group_of(uid)
        if group is None or not text:
            raise Refusal("no group or no text", 400)
        group["texts"].append(text)
        return {}

    def group_text(self, uid, form):
        values = dict(form)
        text, kind = str(values.get(self.f["GroupText"], "")), values.get(self.f["TextType"], "")
        codes = self.p["Codes"]
        if kind == codes["Code2"]:
            self.leader_group(uid)["announcement"] = text
        elif kind == codes["Code1"]:
            group = self.group_of(uid)
            if group is None:
                raise Refusal("the player is in no group", 403)
            group["desc"] = text
        else:
            raise Refusal("unknown text kind", 400)
        return {}

    def upgrade_cost(self, group):
        return 100 * group["level"]

    def upgrade(self, uid):
        group = self.leader_group(uid)
        if group["level"] >= self.max_level:
            raise Refusal("the group is at the top level", 409)
        cost = self.upgrade_cost(group)
        if group["funds"] < cost:
            raise Refusal("the group's funds are too low", 402)
        own = self.row(group)
        own[self.g["UpgradeCost"]] = str(cost)
        group["funds"] -= cost
        group["level"] += 1
        return {self.g["OwnGroup"]: own, self.g["RowCost"]: str(cost)}

    def raise_level(self, uid, pay=None):
        """The level upgrade: the leader's group one level on, for the price
        in gems its level's row of the level table names, taken from the
        seeded player's gems or by pay(price) (the playing account's own
        balance). The top level, a level without a row and a short balance
        are refused, and nothing is taken."""
        group = self.leader_group(uid)
        row = self.level_table.get(str(group["level"]))
        if group["level"] >= len(self.level_table) + 1 or row is None:
            raise Refusal("the group is at the top level", 409)
        cost = whole(str(row.get(self.g["RowCost"], "")))
        if cost is None or cost < 0:
            raise Refusal("the level table names no price", 500)
        player = self.players[uid]
        if pay is None:
            if int(player.get("gems", 0)) < cost:
                raise Refusal("not enough gems", 402)
            player["gems"] = int(player.get("gems", 0)) - cost
        elif not pay(cost, "gems"):
            raise Refusal("not enough gems", 402)
        group["level"] += 1
        return {self.g["OwnGroup"]: self.row(group), self.g["RowCost"]: str(cost)}

    def position(self, role, texts):
        """The member's position in the group as the member list shows it:
        the text of the role's rank key (leader, deputy, elder, member) in
        the request's locale; the key itself where no text table is given;
        none for a role outside the four ranks."""
        key = self.p["Screens"].get("Rank%s" % role) if role is not None else None
        if not key:
            return ""
        return str((texts or {}).get(key, key))

    def member_entry(self, uid, role, texts=None):
        g, player = self.g, self.players.get(uid, {})
        entry = {g["MemberId"]: uid, g["MemberName"]: player.get("name", uid), g["MemberAvatar"]: "101",
                 g["MemberTitle"]: "", g["MemberContribution"]: "0", g["MemberLastSeen"]: "today",
                 g["MemberPosition"]: self.position(role, texts), g["MemberPower"]: str(player.get("level", 1) * 100),
                 g["MemberVip"]: "0"}
        if role is not None:
            entry[g["RecordRole"]] = role
        return entry

    def members(self, uid, texts=None):
        group = self.group_of(uid)
        if group is None:
            raise Refusal("the player is in no group", 403)
        ranked = sorted(group["roles"].items(), key=lambda item: (item[1], item[0]))
        return {self.g["MemberList"]: [self.member_entry(m, role, texts) for m, role in ranked]}

    def member_request(self, uid):
        """The member panel's plain request: a member's, answered without data."""
        if self.group_of(uid) is None:
            raise Refusal("the player is in no group", 403)
        return {}

    def applicants(self, uid):
        group = self.leader_group(uid)
        return {self.g["ApplicantList"]: [self.member_entry(a, None) for a in group["applications"]]}

    def answer_application(self, uid, form):
        values = dict(form)
        applicant, kind = str(values.get(self.f["Applicant"], "")), values.get(self.f["TextType"], "")
        group = self.leader_group(uid)
        if applicant not in group["applications"]:
            raise Refusal("no such application", 404)
        codes = self.p["Codes"]
        if kind not in (codes["Code1"], codes["Code2"]):
            raise Refusal("unknown answer", 400)
        # The application leaves the list only with an answer taken: a
        # refused one stays for the leader to answer again.
        if kind == codes["Code1"] and self.group_of(applicant) is not None:
            raise Refusal("the applicant is in a group already", 409)
        group["applications"].remove(applicant)
        if kind == codes["Code1"]:
            group["roles"][applicant] = MEMBER
        return {}

    def toggle(self, uid, form):
        flag = dict(form).get(self.f["JoinFlag"], "")
        codes = self.p["Codes"]
        if flag not in (codes["Code1"], codes["Code2"]):
            raise Refusal("unknown join flag", 400)
        self.leader_group(uid)["open"] = flag
        return {}

    def kick(self, uid, form):
        member = str(dict(form).get(self.f["Member"], ""))
        group = self.leader_group(uid)
        if member == uid or member not in group["roles"]:
            raise Refusal("no such member to remove", 404)
        del group["roles"][member]
        return {}

    def hand_over(self, uid, form):
        member = str(dict(form).get(self.f["HandOver"], ""))
        group = self.leader_group(uid)
        if member == uid or member not in group["roles"]:
            raise Refusal("no such member to lead", 404)
        group["roles"][member], group["roles"][uid] = LEADER, MEMBER
        group["leader"] = member
        return {}

    def leave(self, uid):
        group = self.group_of(uid)
        if group is None:
            raise Refusal("the player is in no group", 403)
        if group["roles"][uid] == LEADER and len(group["roles"]) > 1:
            raise Refusal("the leader hands the group over first", 409)
        del group["roles"][uid]
        if not group["roles"]:
            del self.groups[group["id"]]
        return {}

    def permission(self, uid):
        """Allowed: the answer's message is Code3; anything else refuses."""
        group = self.group_of(uid)
        allowed = group is not None and (group["roles"][uid] != LEADER or len(group["roles"]) == 1)
        return {}, self.p["Codes"]["Code3"] if allowed else self.p["Codes"]["Code4"]

    def claim_reward(self, uid, form):
        rid = str(dict(form).get(self.g["RewardId"], ""))
        group = self.group_of(uid)
        codes = self.p["Codes"]
        reward = next((r for r in (group or {}).get("rewards", []) if r["id"] == rid), None)
        if reward is None:
            raise Refusal("no such reward", 404)
        if reward["state"] != codes["Code1"]:
            raise Refusal("the reward is not claimable", 409)
        reward["state"] = codes["Code2"]
        return {}

    def emblem(self, uid, form):
        value = whole(dict(form).get(self.g["Emblem"], ""))
        if value is None or not 1 <= value <= 50:
            raise Refusal("no such emblem", 400)
        self.leader_group(uid)["emblem"] = value
        return {}

    def kind_change(self, uid, form):
        value = whole(dict(form).get(self.g["Kind"], ""))
        group = self.leader_group(uid)
        if value is None or not 1 <= value <= 4 or value == group["kind"]:
            raise Refusal("no such kind or the current one", 400)
        group["kind"] = value
        return {}

    def option(self, uid, form, pay=None):
        """A paid option on the member's own group (the target is its id):
        100 or 20 gems, or an amount of coins, each raising the group's
        funds. Another target, an unknown option and a short balance are
        refused, and nothing is taken."""
        values = dict(form)
        codes = self.p["Codes"]
        player = self.players[uid]
        option = values.get(self.f["Option"], "")
        target = values.get(self.f["Target"], "")
        if whole(target, signed=True) is None:
            raise Refusal("no target", 400)
        group = self.member_group(uid)
        if target != group["id"]:
            raise Refusal("the target is not the player's group", 403)
        prices = {codes["Code1"]: 100, codes["Code2"]: 20}
        if option in prices:
            if pay is not None:
                if not pay(prices[option], "gems"):
                    raise Refusal("not enough gems", 402)
            else:
                if int(player.get("gems", 0)) < prices[option]:
                    raise Refusal("not enough gems", 402)
                player["gems"] = int(player.get("gems", 0)) - prices[option]
            group["funds"] += prices[option]
            return {}
        if option == codes["Code3"]:
            return self.amount(uid, form, pay)
        raise Refusal("unknown option", 400)

    def amount(self, uid, form, pay=None):
        amount = whole(dict(form).get(self.g["AmountField"], ""))
        player = self.players[uid]
        if amount is None or amount <= 0:
            raise Refusal("no amount", 400)
        group = self.member_group(uid)
        if pay is not None:
            # The playing account's own coins, the balance it sees.
            if amount > self.transfer_limit or not pay(amount, "coins"):
                raise Refusal("the amount is above the balance or the limit", 402)
        else:
            if amount > int(player.get("coins", 0)) or amount > self.transfer_limit:
                raise Refusal("the amount is above the balance or the limit", 402)
            player["coins"] = int(player.get("coins", 0)) - amount
        group["funds"] += amount // 100
        return {}

    def daily(self, uid):
        group = self.group_of(uid)
        if group is None or group["daily_done"] or group["funds"] < DAILY_COST:
            raise Refusal("the daily action is not possible", 409)
        group["daily_done"] = True
        group["funds"] -= DAILY_COST
        return {}

    def join(self, uid, form):
        gid = str(dict(form).get(self.f["GroupId"], ""))
        group = self.groups.get(gid)
        player = self.players[uid]
        if group is None:
            raise Refusal("no such group", 404)
        if self.group_of(uid) is not None:
            raise Refusal("the player is in a group already", 409)
        if int(player.get("level", 0)) < self.join_level:
            raise Refusal("the player's level is too low", 403)
        if group["open"] == self.closed:
            raise Refusal("the group takes no applications", 403)
        if group.get("admits"):
            group["roles"][uid] = MEMBER
            if uid in group["applications"]:
                group["applications"].remove(uid)
        elif uid not in group["applications"]:
            group["applications"].append(uid)
        return {}

    def find(self, form):
        word = str(dict(form).get(self.f["GroupSearch"], ""))
        if not word:
            raise Refusal("nothing to search", 400)
        return {self.g["PageList"]: [self.row(x) for x in self.groups.values() if word in x["name"]]}

    def kinds(self, uid):
        group = self.group_of(uid)
        kind = group["kind"] if group is not None else self.kind_today
        return {self.g["KindMember"]: str(kind), self.g["KindText"]: "kind %d now" % kind}

    def answer(self, name, uid, form, pay=None, texts=None):
        """The data of a group path's answer, or None for a path that is not
        a group path. Raises Refusal for a refused request. pay(gems), when
        given, takes a creation fee, a paid option or an amount from the
        playing account's own balance (gems unless it names the kind);
        texts, the text table of the request's locale, names the members'
        positions."""
        uid = uid or self.me
        handlers = {
            "GroupMine": lambda: self.mine(uid),
            "GroupInfo": lambda: self.page(uid, form),
            "GroupKinds": lambda: self.kinds(uid),
            "GroupCreate": lambda: self.create(uid, form, pay),
            "GroupSubmit": lambda: self.settings(uid, form),
            "GroupRename": lambda: self.rename(uid, form),
            "GroupTextChange": lambda: self.text(uid, form),
            "GroupJoin": lambda: self.join(uid, form),
            "GroupFind": lambda: self.find(form),
            "GroupText": lambda: self.group_text(uid, form),
            "GroupUpgrade": lambda: self.upgrade(uid),
            "GroupLevelUp": lambda: self.raise_level(uid, pay),
            "GroupDaily": lambda: self.daily(uid),
            "GroupMembersList": lambda: self.members(uid, texts),
            "GroupMemberRequest": lambda: self.member_request(uid),
            "GroupApplies": lambda: self.applicants(uid),
            "GroupApplication": lambda: self.answer_application(uid, form),
            "GroupToggle": lambda: self.toggle(uid, form),
            "GroupKick": lambda: self.kick(uid, form),
            "GroupHandOver": lambda: self.hand_over(uid, form),
            "GroupLeave": lambda: self.leave(uid),
            "GroupPermission": lambda: self.permission(uid),
            "GroupRewardClaim": lambda: self.claim_reward(uid, form),
            "GroupEmblem": lambda: self.emblem(uid, form),
            "GroupKindChange": lambda: self.kind_change(uid, form),
            "GroupOption": lambda: self.option(uid, form, pay),
            "GroupAmount": lambda: self.amount(uid, form, pay),
            "ExchangeList": lambda: self.exchange_list(uid),
            "ExchangeGo": lambda: self.exchange_go(uid, form),
            "ExchangeSpeedUp": lambda: self.exchange_speed_up(uid, pay),
        }
        if name not in handlers:
            return None
        if uid not in self.players:
            raise Refusal("unknown player", 401)
        with self.lock:
            data = handlers[name]()
            self.save()
        return data

    def save(self):
        if self.file is None:
            return
        state = {"players": self.players, "groups": self.groups}
        peerlib.write_atomic(self.file, json.dumps(state, indent=1, sort_keys=True) + "\n")
