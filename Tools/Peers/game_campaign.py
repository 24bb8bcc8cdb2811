"""The game server's campaign: chapters and stages (the content kit's chapter
table), each player's stars, energy, coins and gems, the maze stages'
attempt state, stage runs, the stage's opponents and the challenges.

State is kept per player: the game's own player, or the seeded player that a
request's OTHER_PLAYER_HEADER names. Every gate the client checks is checked
here again: an unknown or closed stage, too little energy, no free attempt
and too few gems, a challenge used up or cooling down are refused (code 0),
and a refused request changes nothing. Each answer that changes the
energy, coins or gems carries the new balance. Inside the game server the
playing player's energy is the player record's (the figure home shows and
a refill adds to), its coins and gems the shops'; the state keeps its own
figures for a seeded player and keeps the energy member either way, so a
kept file of an older world still loads (its own figure gives way).

A stage battle (the battle start of modes 0 and 1 whose opponent key is a
stage id) is played by the server in full: its one answer holds a short log
and the result. A won battle adds a star (a first win creates the stage's
record with one), opens the next stage and, after a chapter's last stage,
the next chapter, and charges the step's energy; a lost one charges nothing.
A stage's first win also gives the card the scenario's "first_clear" names
for it (a card of the kit's card table, listed with the won cards).
Every card an answer lists as won (a stage battle's, a stage run's, a
multi-run's, a challenge fight's) joins the playing player's collection,
the inventory the server hands over, in the same locked step as the star
and the balances; a listed id the card table does not know is left out.
A stage run repeats the won steps for their repeat cost in energy (the
scenario's "run_cards" names a stage's prize card, which its first run
gives): several runs name the records they left, one run that leaves too little energy for
another names the follow-up (the game then offers the opponents).
The scenario's "campaign" member seeds the state:
  {"player": {"energy", "gold", "gem", "exp"}, "stages": [{"id", "stars"}],
   "lose": [stage id, ...], "attempts": {code: {"free", "price", "can_pay",
   "multi_price", "floor", "entry"}}, "multi_price": the multi-run price
   where an attempt state names none, "challenges": [challenge, ...],
   "opponents": [{"id", "name", "level"}], "first_clear": {stage id: card id},
   "run_cards": {stage id: card id} (what a stage run's first run gives),
   "chapters": [chapter table]}
A player of the world who has played before starts on its own stages and
attempt states over that seed (start_from).
"""
import copy
import json
import math
import os
import threading
import time

import peerlib

OTHER_PLAYER_HEADER = "Korva-Peer-Player"
KIT_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "DataBuilder", "GameContent", "Tables", "chapters.json")


def check_kept(path, doc):
    """Refuses a kept campaign.json that is not the players' states write()
    writes (each an object with whole-number balances and its stages)."""
    peerlib.check_shape(path, doc, {}, values=dict)
    for state in doc.values():
        peerlib.check_shape(path, state, {"energy": int, "gold": int, "gem": int, "exp": int, "battles": int,
                                          "stages": dict, "attempts": dict, "challenges": list},
                            required=("energy", "gold", "gem", "stages"))
    return doc


class Refused(Exception):
    pass


class Campaign:
    ROUTES = ("CampaignProgress", "StageState", "StageAttempt", "StageMultiRun", "StageRun", "CampaignOpponents",
              "Challenges", "ChallengeRefresh", "ChallengeReset")

    def __init__(self, protocol, scenario, state_folder, battles):
        self.c = protocol["Campaign"]
        self.b = protocol["Battle"]
        self.f = protocol["Fields"]
        self.player_members = protocol["Player"]
        self.battles = battles
        self.lock = threading.Lock()
        self.scenario = scenario or {}
        self.folder = state_folder
        chapters = self.scenario.get("chapters")
        if chapters is None:
            with open(KIT_TABLE, encoding="utf-8") as f:
                chapters = json.load(f)
        self.chapters = chapters
        self.stages = {}
        for ci, chapter in enumerate(chapters):
            for si, stage in enumerate(chapter.get(self.c["ChapterStages"], [])):
                self.stages[str(stage[self.c["RowId"]])] = (ci, si, stage)
        self.players = {}
        self.fights = 0
        # The keeper of the player's coins and gems (credit, spend, balance by
        # kind), or None for the campaign's own.
        self.wallet = None
        # The keeper of the playing player's cards (game_inventory.Inventory:
        # known_cards, add_cards), or None where no inventory is kept.
        self.collection = None
        # The keeper of the playing player's energy (energy(), charge(n, clamp)):
        # the player record's, the figure home shows, or None for the
        # campaign's own.
        self.pool = None

    # --- state ---------------------------------------------------------------

    def player(self, uid):
        key = uid or self.OWN_KEY
        state = self.players.get(key)
        if state is None:
            seed = self.scenario.get("player", {})
            state = {"energy": int(seed.get("energy", 30)), "gold": int(seed.get("gold", 500)), "gem": int(seed.get("gem", 50)),
                     "exp": int(seed.get("exp", 100)), "stages": {}, "attempts": copy.deepcopy(self.scenario.get("attempts", {})),
                     "challenges": copy.deepcopy(self.scenario.get("challenges", [])), "battles": 0}
            for s in self.scenario.get("stages", []):
                state["stages"][str(s["id"])] = int(s.get("stars", 1))
            self.players[key] = state
        return state

    OWN_KEY = "player"

    def start_from(self, seed):
        """Starts the playing player's campaign on what a player of the
        world has played before (a veteran's "campaign": {"stages": [{"id",
        "stars"}], "attempts": {code: attempt state}}), over the scenario's
        seed. A stage the chapter table does not know, or stars outside 1
        to the stage's steps, is refused: the map would show a stage the
        server cannot play."""
        with self.lock:
            state = self.player(None)
            for s in seed.get("stages", []):
                stage_id, stars = str(s["id"]), int(s.get("stars", 1))
                found = self.stages.get(stage_id)
                if found is None or not 1 <= stars <= max(1, len(self.steps(found[2]))):
                    raise ValueError("stage %r with %d stars is no stage record of the chapter table" % (stage_id, stars))
                state["stages"][stage_id] = stars
            for code, attempt in seed.get("attempts", {}).items():
                try:
                    state["attempts"][self.code_of(str(code))] = dict(attempt)
                except Refused as refusal:
                    raise ValueError(str(refusal))
            self.write()

    def energy(self, state):
        """The player's energy: the pool's for the playing player when the
        server hands one over (the one energy the player sees), else the
        campaign's own."""
        if self.pool is not None and state is self.players.get(self.OWN_KEY):
            return self.pool.energy()
        return state["energy"]

    def charge_energy(self, state, amount, clamp=False):
        """Takes amount off the player's energy where energy() reads it and
        gives the new energy; the state keeps the figure too, so its file
        keeps its shape. The pool's charge is one step under the
        players' lock, so a refill landing meanwhile is kept. Short of the
        amount it is refused and takes nothing, or with clamp the energy
        falls to 0."""
        if self.pool is not None and state is self.players.get(self.OWN_KEY):
            state["energy"] = self.pool.charge(amount, clamp)
            return state["energy"]
        if state["energy"] < amount and not clamp:
            raise Refused("energy %d is below the cost %d" % (state["energy"], amount))
        state["energy"] = max(0, state["energy"] - amount)
        return state["energy"]

    def restore(self, players):
        """Takes up the players' state write() wrote in an earlier run."""
        self.players = dict(players)

    def write(self):
        if self.folder:
            peerlib.write_atomic(os.path.join(self.folder, "campaign.json"), json.dumps(self.players, ensure_ascii=False, sort_keys=True))

    def steps(self, stage):
        return stage.get(self.c["StageRewards"], [])

    def stage_open(self, state, stage_id):
        found = self.stages.get(stage_id)
        if found is None:
            return False
        ci, si, _ = found
        if stage_id in state["stages"]:
            return True
        chapter_stages = self.chapters[ci][self.c["ChapterStages"]]
        if si > 0:
            return str(chapter_stages[si - 1][self.c["RowId"]]) in state["stages"]
        return self.chapter_open(state, ci)

    def chapter_open(self, state, ci):
        if ci == 0:
            return True
        previous = self.chapters[ci - 1][self.c["ChapterStages"]]
        return any(int(s.get(self.c["StageKind"], 1)) == 2 and str(s[self.c["RowId"]]) in state["stages"] for s in previous)

    def progress(self, state):
        c = self.c
        records = []
        for stage_id, stars in sorted(state["stages"].items()):
            found = self.stages.get(stage_id)
            goal = len(self.steps(found[2])) if found else 0
            records.append({c["RowId"]: stage_id, c["ProgressStars"]: stars, c["ProgressGoal"]: goal})
        chapters = []
        for ci, chapter in enumerate(self.chapters):
            stages = chapter[c["ChapterStages"]]
            complete = all(state["stages"].get(str(s[c["RowId"]]), 0) >= len(self.steps(s)) for s in stages) and bool(stages)
            chapters.append({c["RowId"]: str(chapter[c["RowId"]]), c["ProgressOpen"]: 1 if self.chapter_open(state, ci) else 0,
                             c["ProgressComplete"]: 1 if complete else 0})
        return {c["ProgressStages"]: records, c["ProgressChapters"]: chapters, c["ProgressFlag"]: 0}

    def charge(self, uid, energy, coins):
        """Another route's charge on the player's balances (a maze battle):
        the energy falls by `energy` (not below 0), the coins grow by
        `coins`; gives the new energy."""
        with self.lock:
            state = self.player(uid)
            energy = self.charge_energy(state, energy, clamp=True)
            self.pay(state, "coins", coins)
            self.write()
            return energy

    # The state's own members of the wallet's kinds, kept without a wallet.
    OWN = {"coins": "gold", "gems": "gem"}

    def funds(self, state, kind):
        """The player's balance of a kind ("coins" or "gems"): the wallet's
        when the server hands one over (the one balance the player sees),
        else the campaign's own."""
        if self.wallet is not None:
            return self.wallet.balance(kind)
        return state[self.OWN[kind]]

    def pay(self, state, kind, amount):
        """Moves the balance of a kind by amount (a charge is negative and
        checked with funds() before)."""
        if self.wallet is not None:
            if amount >= 0:
                self.wallet.credit(kind, amount)
            elif self.wallet.spend(kind, -amount) is None:
                raise Refused("the %s balance is short" % kind)
        else:
            state[self.OWN[kind]] += amount

    def keep_cards(self, uid, cards):
        """Adds the cards an answer lists as won (card table ids) to the
        collection of the player the server's inventory belongs to, its own
        (uid None): a seeded player the header names keeps no cards here."""
        if self.collection is None or uid is not None:
            return
        known = self.collection.known_cards([str(card) for card in cards])
        if known:
            self.collection.add_cards(known)

    def balances(self, state):
        return {self.c["EnergyMember"]: self.energy(state), self.c["CoinsBalance"]: self.funds(state, "coins"),
                self.c["GemsMember"]: self.funds(state, "gems")}

    # --- stage battles ---------------------------------------------------------

    def stage_battle(self, state, form, own=None, guided=False, uid=None):
        c, b = self.c, self.b
        stage_id = form.get(b["OpponentField"], "")
        if not self.stage_open(state, stage_id):
            raise Refused("stage %r is not open" % stage_id)
        stage = self.stages[stage_id][2]
        steps = self.steps(stage)
        stars = state["stages"].get(stage_id, 0)
        complete = bool(steps) and stars >= len(steps)
        step = steps[min(max(stars, 0), len(steps) - 1)] if steps else {}
        cost = int(step.get(c["RewardRepeatCost"] if complete else c["RewardCost"], 0))
        if self.energy(state) < cost:
            raise Refused("energy %d is below the stage's cost %d" % (self.energy(state), cost))
        won = stage_id not in self.scenario.get("lose", [])
        info = {c["WinGradeMember"]: "1" if won else "0", c["CounterMember"]: str(state["battles"] + 1), c["LimitMember"]: c["TopLimitText"]}
        # The attempt costs its energy won or lost: the game takes an
        # incomplete stage's cost off the figure it shows after a lost
        # battle too.
        self.charge_energy(state, cost)
        if won:
            self.pay(state, "coins", 100)
            state["exp"] += 20
            first = stage_id not in state["stages"]
            if not complete:
                state["stages"][stage_id] = stars + 1
            info[c["RewardListA"]] = [c["CoinsItem"] + "_100", c["ExpItem"] + "20"]
            first_card = self.scenario.get("first_clear", {}).get(stage_id) if first else None
            won_cards = ["101"] + ([str(first_card)] if first_card else [])
            info[c["RewardListB"]] = [c["CardPrefix"] + "_" + card for card in won_cards]
            self.keep_cards(uid, won_cards)
        info[c["ExpMember"]] = str(state["exp"])
        info.update(self.balances(state))
        state["battles"] += 1
        self.write()
        # A player still on the first guide who plays by hand (the form's
        # manual flag) plays the stage's battle: the guide's steps follow its
        # card choices. The outcome is the server's all the same.
        if guided and won and form.get(b["ManualField"], "") == "1":
            return self.battles.guide_start(info, own)
        return self.server_battle(won, info, own)

    def server_battle(self, won, info, own=None):
        """A battle the server plays alone: the start answer holds the whole
        log and the result; the first side is the player's (its role name
        when known), the second the stage's guard."""
        b = self.b
        with self.battles.lock:
            self.battles.counter += 1
            token = "battle-%d" % self.battles.counter
        a, o = b["SidePrefixA"], b["SidePrefixB"]
        e, step = self.battles.event, self.battles.step
        log = [step(1, 1, [e(1001, a + "c1"), e(1002, a + "c1"), e(1030, a + "c1", targets=[o]), e(1022, targets=o, amount=-90 if won else -10)]),
               step(2, 0, [e(1022, targets=a, amount=-5 if won else -100)])]
        data = {b["TokenMember"]: token, b["ResultMember"]: "1" if won else "2", b["LogMember"]: log,
                b["FirstSideMember"]: self.battles.side(a, own or self.battles.OWN_SIDE, 100, 3), b["SecondSideMember"]: self.battles.side(o, self.battles.OPPONENT_NAME, 90, 2),
                b["ResultInfoMember"]: info}
        return {"data": data}

    # --- maze stage attempts -------------------------------------------------------

    def code_of(self, value):
        """The stage code an attempt names: the state request sends the stage
        code, the attempt and multi-run requests the chapter's id, whose
        stages share one code. A value that names no chapter and no stage
        code of the campaign (nor one the scenario's attempts seed) is
        refused: kept, each made-up code would give its own attempts and
        runs and grow the player's kept state."""
        for chapter in self.chapters:
            if str(chapter[self.c["RowId"]]) == value and chapter.get(self.c["ChapterStages"]):
                return str(chapter[self.c["ChapterStages"]][0].get(self.c["StageCode"], value))
        codes = {str(stage.get(self.c["StageCode"])) for _, _, stage in self.stages.values() if self.c["StageCode"] in stage}
        if value in codes or value in self.scenario.get("attempts", {}):
            return value
        raise Refused("no stage has the code %r" % value)

    def attempt_state(self, state, code):
        c = self.c
        a = state["attempts"].setdefault(code, {})
        return {self.f["Floor"]: int(a.get("floor", 1)), c["EntryFlag"]: int(a.get("entry", 1)), c["FreeCount"]: int(a.get("free", 0)),
                c["PayAllowed"]: int(a.get("can_pay", 1)), c["AttemptPrice"]: int(a.get("price", 10)),
                c["MultiRunPrice"]: int(a.get("multi_price", self.scenario.get("multi_price", 0)))}

    def attempt(self, state, code):
        a = state["attempts"].setdefault(code, {})
        if int(a.get("free", 0)) > 0:
            a["free"] = int(a["free"]) - 1
        elif int(a.get("can_pay", 1)) > 0 and self.funds(state, "gems") >= int(a.get("price", 10)):
            self.pay(state, "gems", -(int(a.get("price", 10))))
        else:
            raise Refused("no free attempt and not enough gems")
        a["entry"] = 0
        a["floor"] = int(a.get("floor", 1))
        self.write()
        return self.balances(state)

    # The runs of a multi-run.
    MULTI_RUNS = 3

    def multi_run(self, state, code, uid=None):
        """Three runs of a stage of the code that the player has won, each at
        the repeat energy of its last step, for the multi-run price in gems
        (the attempt state's, else the campaign's "multi_price"). A code
        with no won stage, too little energy or too few gems is refused and
        changes nothing."""
        c = self.c
        won = [stage for _, _, stage in sorted(self.stages.values(), key=lambda x: (x[0], x[1]))
               if str(stage.get(c["StageCode"])) == code and state["stages"].get(str(stage[c["RowId"]]), 0) >= 1]
        if not won:
            raise Refused("no stage of %r is won" % code)
        a = state["attempts"].setdefault(code, {})
        price = int(a.get("multi_price", self.scenario.get("multi_price", 0)))
        steps = self.steps(won[0])
        energy = int(steps[-1].get(c["RewardRepeatCost"], 0)) * self.MULTI_RUNS if steps else 0
        if self.energy(state) < energy:
            raise Refused("not enough energy")
        if self.funds(state, "gems") < price:
            raise Refused("not enough gems")
        # The energy first, in one step: a refill meanwhile is kept; gems
        # that turn out short give it back.
        self.charge_energy(state, energy)
        try:
            self.pay(state, "gems", -(price))
        except Refused:
            self.charge_energy(state, -energy)
            raise
        runs = []
        for i in range(self.MULTI_RUNS):
            runs.append({c["RunReward"]: {c["ExpItem"]: 10, c["CoinsItem"]: 20, c["RunCards"]: ["10%d" % (i % 2 + 1)], c["RunPair"]: ["201", str(i + 1)]},
                         c["RunSecond"]: {c["RunFlag"]: 1 if i == 0 else 0, c["RunCard"]: "102", c["CoinsItem"]: 5}})
        # The cards the runs list: each run's cards and the second part's
        # card where its flag is set, as the game shows them.
        self.keep_cards(uid, [card for run in runs for card in run[c["RunReward"]][c["RunCards"]]] +
                        [run[c["RunSecond"]][c["RunCard"]] for run in runs if run[c["RunSecond"]][c["RunFlag"]] == 1])
        self.pay(state, "coins", 65)
        state["exp"] += 30
        self.write()
        data = {c["PlayerMember"]: {c["ExpMember"]: str(state["exp"]), c["CounterMember"]: str(state["battles"]), c["LimitMember"]: c["TopLimitText"],
                                    c["EnergyMember"]: str(self.energy(state))}, c["RunList"]: runs}
        data.update(self.balances(state))
        return data

    def stage_run(self, state, form, uid=None):
        c = self.c
        stage_id = form.get(c["StageIdField"], "")
        found = self.stages.get(stage_id)
        if found is None or not self.stage_open(state, stage_id):
            raise Refused("stage %r is not open" % stage_id)
        # The runs repeat the steps the player has won: the stage popup that
        # offers them comes up only while the stage is not complete (a
        # complete stage's node replays its battle at once), so a stage with
        # one step won may be run.
        steps = self.steps(found[2])
        if not steps or state["stages"].get(stage_id, 0) < 1:
            raise Refused("stage %r has no step won" % stage_id)
        many = form.get(c["RunModeField"]) == "1"
        runs = 3 if many else 1
        per_run = int(steps[-1].get(c["RewardRepeatCost"], 0))
        cost = per_run * runs
        if self.energy(state) < cost:
            raise Refused("energy %d is below the runs' cost %d" % (self.energy(state), cost))
        self.charge_energy(state, cost)
        self.pay(state, "coins", 30 * runs)
        state["exp"] += 10 * runs
        # The first run of a stage the scenario's "run_cards" names gives
        # that stage's prize card, the others (and other stages' runs)
        # their plain ones.
        prize = self.scenario.get("run_cards", {}).get(stage_id)
        items, cards = [], []
        for i in range(runs):
            cards.append(str(prize) if prize and i == 0 else "10%d" % (i % 2 + 1))
            items += [c["CoinsItem"] + "_30", c["ExpItem"] + "10", c["CardPrefix"] + "_" + cards[-1]]
        self.keep_cards(uid, cards)
        self.write()
        if many:
            items.append(c["CardPairPrefix"] + "_201_2")
        data = {c["ItemList"]: items, c["RunModeField"]: "1" if many else "0", c["ExpMember"]: str(state["exp"]),
                c["CounterMember"]: str(state["battles"]), c["LimitMember"]: c["TopLimitText"]}
        if many:
            # Several runs leave their battles in the player's records: the
            # answer names how many, and the game opens the record screen.
            data[c["RecordMember"]] = {c["RecordCount"]: str(runs)}
        elif self.energy(state) < per_run:
            # One run that leaves too little energy for another: the answer
            # carries the follow-up (the energy a run needs), and the game
            # opens the follow-up screen, the opponents, whose battles take
            # no energy.
            data[c["FollowUpMember"]] = str(per_run)
        data.update(self.balances(state))
        return data

    # --- challenges ------------------------------------------------------------

    def find_challenge(self, state, cid):
        for ch in state["challenges"]:
            if str(ch.get(self.c["ChallengeId"])) == cid:
                return ch
        raise Refused("no challenge %r" % cid)

    def challenge_fight(self, state, cid, own=None, uid=None):
        c = self.c
        ch = self.find_challenge(state, cid)
        count, most = int(ch.get(c["ChallengeCount"], 0)), int(ch.get(c["ChallengeMax"], 0))
        if count >= most or int(ch.get(c["ChallengeCooldown"], 0)) > 0:
            raise Refused("challenge %r is used up or cooling down" % cid)
        ch[c["ChallengeCount"]] = count + 1
        if count + 1 >= most:
            ch[c["ChallengeStatus"]] = 2
        self.pay(state, "coins", 50)
        state["exp"] += 15
        reward = {c["AmountsMember"]: {c["FirstAmount"]: 50},
                  c["StatusMember"]: {c["ExpMember"]: str(state["exp"]), c["LevelStartExp"]: "0", c["NextLevelExp"]: "1000",
                                      self.player_members["Level"]: "12"},
                  c["RewardCards"]: ["101", "no-such-card"], c["RewardItems"]: ["potion"]}
        self.keep_cards(uid, reward[c["RewardCards"]])
        self.write()
        return self.server_battle(True, reward, own)

    LIST_WAIT = 120

    def list_seconds(self, state):
        """The challenge list's wait: it starts at the player's first list
        and runs on the clock, whole seconds up, until it ends or is sped up."""
        if "list_wait_end" not in state:
            state["list_wait_end"] = time.time() + self.LIST_WAIT
            self.write()
        return max(0, int(math.ceil(state["list_wait_end"] - time.time())))

    def list_speed_up_cost(self, uid):
        """What ends the challenge list's wait now: 5 a started ten minutes
        left, as the game's offer prices it."""
        with self.lock:
            return 5 * ((self.list_seconds(self.player(uid)) + 599) // 600)

    def end_list_wait(self, uid):
        with self.lock:
            self.player(uid)["list_wait_end"] = 0.0
            self.write()

    def challenge_answer(self, state, cid):
        return {self.c["ChallengeMember"]: dict(self.find_challenge(state, cid)), self.c["ListSecondsMember"]: self.list_seconds(state)}

    def challenge_reset(self, state, cid):
        c = self.c
        ch = self.find_challenge(state, cid)
        if self.funds(state, "gems") < 5:
            raise Refused("a reset costs 5 gems")
        self.pay(state, "gems", -(5))
        ch[c["ChallengeCount"]] = 0
        ch[c["ChallengeCooldown"]] = 0
        ch[c["ChallengeStatus"]] = 0
        self.write()
        return self.challenge_answer(state, cid)

    # --- routing -----------------------------------------------------------------

    def is_stage_battle(self, name, form):
        return name == "FightMode0" and dict(form).get(self.b["OpponentField"], "") in self.stages

    def is_challenge_fight(self, name, form, uid):
        if name != "FightStage":
            return False
        cid = dict(form).get(self.b["TextField"], "")
        return any(str(ch.get(self.c["ChallengeId"])) == cid for ch in self.player(uid)["challenges"])

    def handles(self, name, form, uid=None):
        with self.lock:
            return name in self.ROUTES or self.is_stage_battle(name, form) or self.is_challenge_fight(name, form, uid)

    def route(self, name, form, uid=None, own=None, guided=False):
        values = {}
        for k, v in form:
            values.setdefault(k, v)
        c = self.c
        try:
            with self.lock:
                state = self.player(uid)
                if name == "FightMode0":
                    return self.stage_battle(state, values, own, guided, uid)
                if name == "FightStage":
                    return self.challenge_fight(state, values.get(self.b["TextField"], ""), own, uid)
                if name == "CampaignProgress":
                    return {"data": self.progress(state)}
                if name == "StageState":
                    return {"data": self.attempt_state(state, self.code_of(values.get(c["StageCodeField"], "")))}
                if name == "StageAttempt":
                    return {"data": self.attempt(state, self.code_of(values.get(c["StageCodeField"], "")))}
                if name == "StageMultiRun":
                    return {"data": self.multi_run(state, self.code_of(values.get(c["StageCodeField"], "")), uid)}
                if name == "StageRun":
                    return {"data": self.stage_run(state, values, uid)}
                if name == "CampaignOpponents":
                    return {"data": self.opponents(values)}
                if name == "Challenges":
                    return {"data": {c["ChallengeListMember"]: [dict(ch) for ch in state["challenges"]],
                                     c["ListSecondsMember"]: self.list_seconds(state)}}
                if name == "ChallengeRefresh":
                    return {"data": self.challenge_answer(state, values.get(c["ChallengeIdField"], ""))}
                if name == "ChallengeReset":
                    return {"data": self.challenge_reset(state, values.get(c["ChallengeIdField"], ""))}
        except Refused as refusal:
            return {"code": 0, "msg": str(refusal), "errno": 409}
        return {}

    def opponents(self, values):
        if values.get(self.c["StageIdField"], "") not in self.stages:
            raise Refused("no stage %r" % values.get(self.c["StageIdField"]))
        p = self.player_members
        rows = self.scenario.get("opponents", [{"id": "u1", "name": "Bo", "level": 12}, {"id": "u2", "name": "Cy", "level": 14}])
        return [{p["Id"]: str(r["id"]), p["Name"]: r["name"], p["Level"]: str(r["level"])} for r in rows]
