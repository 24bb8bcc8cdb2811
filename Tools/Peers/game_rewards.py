"""The game server's rewards and achievements: a small world kept by the
peer, so that a claim, a draw, a collect or a rune choice changes the next
answer, and a reload shows what was claimed.

Scenario ("rewards" member of the scenario file):
  "level": n                  the player's level (claims re-check gates)
  "balances": {member: n}     the player's coins, gems, energy, third currency
                              (registry members), which claims credit
  "pages": [row, ...]         the paged list's rows (answered ten at a time)
  "entries": [entry, ...]     the claimable entries; peer-only members:
                              "need_level" (the level a claim needs) and
                              "rewards" (the claim answer's data)
  "runes": {"status": {...}, "keys": [key, ...]}
                              the rune status answer and the keys a choice
                              may name
  "collect": {"count": n, "lit": [...], "rewards": [...], "draws": [...]}
                              the reward collect state; each draw takes the
                              next of "draws" and lights the slot it names
  "steps": {...}              the step status answer's data
  "awaiting": [reward, ...]   the reward list (claimed all at once)
  "achievements": [def, ...]  peer-only members: "progress" (a number),
                              "claimed" (bool), "tab" (the mode 2, 3 or 4 it
                              shows under), "reward_type", "reward_amount",
                              "next" (the successor's definition)
  "table": [entry, ...]       the reward table

Every change is written to rewards.json in the state folder (atomically),
with each claim, choice, draw and entry the peer took or refused. A claim
that credits the wallet (the shops' balances, another file) writes its
change with what it owes ("owed": a token and the credits) first, then has
the wallet credit it under the token, then drops the debt: a world killed at
any point settles the debt at the next start, and the wallet, which keeps
the last token it took, credits each claim once.
"""
import copy
import json
import os
import threading
import uuid

import peerlib

ROUTES = {"Page", "RewardList", "RewardClaim", "RuneStatus", "RuneConfirm", "RewardInfo", "RewardDraw", "RewardCollect",
          "StepStatus", "SplitEntry", "RewardListAll", "RewardClaimAll", "AchievementPage", "AchievementProgress",
          "AchievementClaim", "RewardTable"}

PEER_ONLY = {"need_level", "rewards", "progress", "claimed", "tab", "reward_type", "reward_amount", "next"}
PAGE_SIZE = 10
ACHIEVEMENT_PAGE = 30


def check_kept(path, doc):
    """Refuses a kept rewards.json whose members are not of the kinds save()
    writes."""
    peerlib.check_shape(path, doc, {"balances": dict, "entries": list, "awaiting": list, "achievements": list,
                                    "collect": dict, "claims": list, "choices": list, "codes": list, "refusals": list,
                                    "owed": dict})
    peerlib.check_shape(path, doc.get("balances", {}), {}, values=int)
    if "owed" in doc:
        peerlib.check_shape(path, doc["owed"], {"token": str, "credits": dict}, required=("token", "credits"))
        peerlib.check_shape(path, doc["owed"]["credits"], {}, values=int)
    return doc


class Refused(Exception):
    pass


def shown(entry):
    return {k: v for k, v in entry.items() if k not in PEER_ONLY}


def whole(text, name, low=None, high=None):
    try:
        value = int(str(text), 10)
    except ValueError:
        raise Refused("%s is no whole number: %r" % (name, text))
    if (low is not None and value < low) or (high is not None and value > high):
        raise Refused("%s out of range: %d" % (name, value))
    return value


class RewardWorld:
    def __init__(self, protocol, scenario, state_folder, restoring=False):
        self.r = protocol["Rewards"]
        self.fields = protocol["Fields"]
        self.screens = protocol["Screens"]
        self.player = protocol["Player"]
        self.lock = threading.Lock()
        self.path = os.path.join(state_folder or ".", "rewards.json")
        s = copy.deepcopy(scenario)
        self.level = int(s.get("level", 1))
        self.balances = {k: int(v) for k, v in s.get("balances", {}).items()}
        self.pages = s.get("pages", [])
        self.entries = s.get("entries", [])
        self.runes = s.get("runes", {})
        self.collect = s.get("collect", {})
        self.steps = s.get("steps", {})
        self.awaiting = s.get("awaiting", [])
        self.achievements = s.get("achievements", [])
        self.table = s.get("table", [])
        self.claims = []
        # The keeper of the player's coins, gems and third currency (the
        # shops: kind_of(member), credit(kind, amount), balance_members()),
        # or None for the balances of this world's own.
        self.wallet = None
        self.refusals = []
        self.choices = []
        self.codes = []
        # The wallet credits the running route asked for ([(kind, amount)]),
        # and the debt written and not yet settled ({"token", "credits"}).
        self.owing = []
        self.owed = None
        # A state kept from an earlier run follows (restoring): restore() takes
        # it and writes it back, and until then its file stays as it is, so a
        # world killed in between keeps it.
        if not restoring:
            self.save()

    def restore(self, record):
        """Takes up the state save() wrote in an earlier run."""
        for name in ("balances", "entries", "awaiting", "achievements", "collect", "claims", "choices", "codes",
                     "refusals", "owed"):
            if name in record:
                setattr(self, name, record[name])
        self.save()

    def save(self):
        record = {"balances": self.balances, "entries": self.entries, "awaiting": self.awaiting,
                  "achievements": self.achievements, "collect": self.collect, "claims": self.claims,
                  "choices": self.choices, "codes": self.codes, "refusals": self.refusals}
        if self.owed is not None:
            record["owed"] = self.owed
        peerlib.write_atomic(self.path, json.dumps(record, ensure_ascii=False, indent=1))

    def settle(self):
        """Has the wallet credit the written debt under its token (once,
        however often this runs for it) and drops the debt."""
        if self.owed is None or self.wallet is None:
            return
        self.wallet.credit_once("rewards", self.owed["token"], self.owed["credits"])
        self.owed = None

    @staticmethod
    def value(form, name):
        values = [v for k, v in form if k == name]
        if len(values) != 1 or not isinstance(values[0], str):
            raise Refused("the form needs exactly one %s" % name)
        return values[0]

    def answer(self, name, form):
        """The route's answer: {"data": ...} or a refusal {"code": 0, ...}."""
        with self.lock:
            # A debt an earlier claim left (its wallet write failed) is
            # settled before this route writes a debt of its own.
            if self.owed is not None:
                self.settle()
                self.save()
            self.owing = []
            try:
                data = getattr(self, "on_" + name)(form)
            except Refused as refusal:
                self.owing = []
                self.refusals.append({"route": name, "why": str(refusal)})
                self.save()
                return {"code": 0, "msg": str(refusal), "errno": 72}
            if self.owing:
                # The claim's change (the list cleared, the entry claimed)
                # and what it owes the wallet land in one write; the wallet
                # then credits it, and the debt goes with the last write.
                credits = {}
                for kind, amount in self.owing:
                    credits[kind] = credits.get(kind, 0) + int(amount)
                self.owing = []
                self.owed = {"token": uuid.uuid4().hex, "credits": credits}
                self.save()
                self.settle()
            self.save()
            return {"data": data}

    def use_wallet(self, wallet):
        """Claims credit the wallet from now on: the balances of its kinds
        leave this world's own (the wallet's are the ones the player sees),
        and energy stays here."""
        with self.lock:
            self.wallet = wallet
            self.balances = {k: v for k, v in self.balances.items() if wallet.kind_of(k) is None}
            # A claim of a killed run whose credit the wallet may not have
            # taken yet is settled now, before any request.
            self.settle()
            self.save()

    def credit(self, member, amount):
        kind = self.wallet.kind_of(member) if self.wallet is not None else None
        if kind is not None:
            # The wallet's credit waits for the route's write (answer()).
            self.owing.append((kind, amount))
            return
        self.balances[member] = self.balances.get(member, 0) + amount

    # --- the paged list, the entries and their claims ---------------------

    def on_Page(self, form):
        start = whole(self.value(form, self.fields["Start"]), "start", 0)
        count = whole(self.value(form, self.fields["Count"]), "count", 1, PAGE_SIZE)
        rows = self.pages[start:start + count]
        more = start + count < len(self.pages)
        return {self.r["PageList"]: rows, self.r["NextStart"]: start + count if more else 0}

    def on_RewardList(self, form):
        return {self.r["EntryList"]: [shown(e) for e in self.entries]}

    def on_RewardClaim(self, form):
        r = self.r
        entry_id = whole(self.value(form, self.fields["Id"]), "id")
        entry = next((e for e in self.entries if str(e.get(r["EntryId"])) == str(entry_id)), None)
        if entry is None:
            raise Refused("no entry %d" % entry_id)
        if str(entry.get(r["EntryKind"])) == "99" or int(entry.get(r["EntryState"], -1)) != 0:
            raise Refused("entry %d is not claimable" % entry_id)
        if self.level < int(entry.get("need_level", 0)):
            raise Refused("entry %d needs level %d" % (entry_id, entry["need_level"]))
        # A reload shows the entry done, as the row shows it after the claim.
        entry[r["EntryState"]] = -1
        self.claims.append({"route": "RewardClaim", "id": entry_id})
        return entry.get("rewards", {})

    # --- runes -------------------------------------------------------------

    def rune_picks_left(self):
        return max(0, whole(self.runes.get("picks", 0), "the rune picks", 0) - len(self.choices))

    def on_RuneStatus(self, form):
        # A seed's fixed status, else the player's own figures: the runes
        # chosen, the runes on offer and the picks left of the seed's
        # "picks".
        if "status" in self.runes:
            return self.runes["status"]
        r = self.r
        return {r["RuneStatusA"]: str(len(self.choices)), r["RuneStatusB"]: str(len(self.runes.get("keys", []))),
                r["RuneStatusC"]: str(self.rune_picks_left())}

    def on_RuneConfirm(self, form):
        key = self.value(form, self.r["RuneField"])
        if key not in [str(k) for k in self.runes.get("keys", [])]:
            raise Refused("no rune %r" % key)
        if "picks" in self.runes and self.rune_picks_left() == 0:
            raise Refused("no rune picks left")
        self.choices.append(key)
        return {}

    # --- reward collect ---------------------------------------------------

    def collect_state(self):
        r, c = self.r, self.collect
        return {r["CollectCount"]: c.get("count", 0), r["LitSlots"]: c.get("lit", []), r["CollectRewards"]: c.get("rewards", [])}

    def on_RewardInfo(self, form):
        return self.collect_state()

    def on_RewardDraw(self, form):
        r, c = self.r, self.collect
        slot = whole(self.value(form, r["DrawField"]), "slot", 0, 3)
        draws = c.setdefault("draws", [])
        if c.get("count", 0) <= 0 or not draws:
            raise Refused("no draw left")
        reward = draws.pop(0)
        c["count"] = c.get("count", 0) - 1
        lit = c.setdefault("lit", [])
        light = int(reward.get("light", slot))
        if light not in lit:
            lit.append(light)
        c.setdefault("rewards", []).append({k: v for k, v in reward.items() if k != "light"})
        self.claims.append({"route": "RewardDraw", "slot": slot})
        data = self.collect_state()
        data[r["DrawReward"]] = c["rewards"][-1]
        return data

    def on_RewardCollect(self, form):
        r, c = self.r, self.collect
        gathered = c.get("rewards", [])
        # What was gathered is the player's now: a reward of the first kind
        # credits its amount to the balance its subtype names (gold, gems,
        # energy); items and the third kind's goods are kept by the answer's
        # list alone. Every amount is read before anything changes, so a bad
        # one refuses the collect and keeps the rewards.
        members = {"1": self.screens["Coins"], "2": self.player["Currency"], "3": self.screens["Energy"]}
        credits = []
        for reward in gathered:
            member = members.get(str(reward.get(r["RewardSubtype"]))) if str(reward.get(r["RewardKind"])) == "1" else None
            if member is not None:
                credits.append((member, whole(reward.get(r["CollectLineAmount"], 0), "amount", 0)))
        for member, amount in credits:
            self.credit(member, amount)
        c["rewards"] = []
        self.claims.append({"route": "RewardCollect", "count": len(gathered)})
        data = self.collect_state()
        data[r["CollectRewards"]] = gathered
        data[r["CollectSlot"]] = max(c.get("lit", [0]) or [0])
        return data

    # --- steps --------------------------------------------------------------

    def on_StepStatus(self, form):
        return self.steps

    def on_SplitEntry(self, form):
        code = self.value(form, self.fields["SplitText"])
        if not code.strip():
            raise Refused("an empty code")
        self.codes.append(code)
        return {}

    # --- the reward list -----------------------------------------------------

    def on_RewardListAll(self, form):
        return {self.r["ListMember"]: self.awaiting}

    def on_RewardClaimAll(self, form):
        r = self.r
        if not self.awaiting:
            raise Refused("nothing to claim")
        members = {r["KindResource1"]: self.screens["Coins"], r["KindResource2"]: self.player["Currency"],
                   r["KindResource3"]: r["ThirdCurrency"]}
        # Every amount is read before anything is credited, so a bad one
        # refuses the claim and keeps the list.
        credits = []
        for reward in self.awaiting:
            member = members.get(str(reward.get(r["ListKind"])))
            if member is not None:
                credits.append((member, whole(reward.get(r["ListAmount"]), "amount", 0)))
        for member, amount in credits:
            self.credit(member, amount)
        claimed = list(self.awaiting)
        self.awaiting = []
        self.claims.append({"route": "RewardClaimAll", "count": len(claimed)})
        return {}

    # --- achievements --------------------------------------------------------

    def visible(self, mode):
        return [a for a in self.achievements if mode == 1 or int(a.get("tab", 0)) == mode]

    def page_form(self, form, low):
        page = whole(self.value(form, self.fields["Page"]), "page", low)
        mode = whole(self.value(form, self.fields["Mode"]), "mode", 1, 4)
        return page, mode

    def on_AchievementPage(self, form):
        r = self.r
        page, mode = self.page_form(form, 1)
        shown_list = self.visible(mode)
        pages = max(1, (len(shown_list) + ACHIEVEMENT_PAGE - 1) // ACHIEVEMENT_PAGE)
        rows = shown_list[ACHIEVEMENT_PAGE * (page - 1):ACHIEVEMENT_PAGE * page]
        return {r["PageCount"]: str(pages), r["AchieveCount"]: str(len(shown_list)), r["AchieveList"]: [shown(a) for a in rows]}

    def progress_of(self, a):
        r = self.r
        return {r["AchieveId"]: a[r["AchieveId"]], r["AchieveAmount"]: str(a.get("progress", 0)),
                r["AchieveClaimed"]: r["FlagText"] if a.get("claimed") else "n"}

    def on_AchievementProgress(self, form):
        r = self.r
        _, mode = self.page_form(form, 0)
        shown_list = self.visible(mode)
        done = sum(1 for a in shown_list if a.get("claimed"))
        return {r["AchieveCount"]: str(done), r["SummaryMember"]: str(done * 10),
                r["AchieveList"]: [self.progress_of(a) for a in shown_list]}

    def on_AchievementClaim(self, form):
        r = self.r
        if self.value(form, self.fields["TextType"]) != "1":
            raise Refused("an achievement claim is of type 1")
        key = self.value(form, self.fields["Id"])
        at = next((i for i, a in enumerate(self.achievements) if str(a.get(r["AchieveId"])) == key), None)
        if at is None:
            raise Refused("no achievement %r" % key)
        a = self.achievements[at]
        target = whole(a.get(r["AchieveTarget"], 0), "target")
        if a.get("claimed"):
            raise Refused("achievement %s is claimed already" % key)
        if int(a.get("progress", 0)) < target:
            raise Refused("achievement %s is below its target" % key)
        # The amount is read before anything changes: a bad one refuses the
        # claim and leaves the achievement to claim.
        amount = whole(a.get("reward_amount", 0), "amount", 0)
        a["claimed"] = True
        kind = str(a.get("reward_type", r["FlagText"]))
        member = {r["TypeGems"]: self.player["Currency"], r["FlagText"]: self.screens["Coins"],
                  r["TypeEnergy"]: self.screens["Energy"], r["TypeThird"]: r["ThirdCurrency"]}.get(kind)
        if member is not None:
            self.credit(member, amount)
        self.claims.append({"route": "AchievementClaim", "id": key})
        data = {self.fields["TextType"]: kind, r["AchieveAmount"]: str(amount), r["AchieveList"]: r["NoSuccessor"]}
        successor = a.get("next")
        if isinstance(successor, dict):
            # The chain: the successor takes the claimed one's place, with the
            # progress kept.
            follow = dict(successor)
            follow.setdefault("progress", a.get("progress", 0))
            follow.setdefault("tab", a.get("tab", 0))
            self.achievements[at] = follow
            data[r["AchieveList"]] = dict(shown(follow), **{r["AchieveClaimed"]: "n"})
        return data

    # --- the reward table -----------------------------------------------------

    def on_RewardTable(self, form):
        return {self.r["TableList"]: self.table}
