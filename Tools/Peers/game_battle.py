"""The game server's battles: the start and move routes of the card battle,
with a canned battle whose first log has every event kind (nested targets,
seven play cards, moves back from the discard pile, gear items, markers and
events the client must skip). The battle keeps the moves it was sent: each
move's answer plays the chosen cards first, and the second move ends the
battle won; a move with its manual flag off (Auto) has the server play the
rest of the battle in its answer, to the result. The opponent list shows each opponent's record, and a battle won
against one adds a loss to it. The timed challenge's cooldown runs on the
clock from a challenge battle; its speed-up ends it. The event ranking ranks
the players it is given by the event fights each took."""
import math
import threading
import time


class Battles:
    """The battles of one peer run, by token."""

    MOVES_TO_WIN = 2

    def __init__(self, protocol):
        self.b = protocol["Battle"]
        self.fields = protocol["Fields"]
        self.paths = protocol["Paths"]
        self.cards = protocol["Cards"]
        self.player = protocol["Player"]
        # The group event: its shared progress (an event fight takes 100
        # off) and the fight queue, ready at the second poll after a join.
        self.event_progress = 700
        self.polls_since_join = 0
        self.event_wait_end = 0.0
        # The timed challenge: its cooldown (600 s) starts with a challenge
        # battle and runs on the clock until it ends or is sped up (a gem a
        # started minute, as the game's offer prices it), and each
        # challenge bought costs 10 more than the one before.
        self.challenge_cooldown_end = 0.0
        self.challenge_price = 20
        # The event ranking's scores: each event fight a player takes adds
        # the 100 it took off the shared progress.
        self.event_scores = {}
        self.lock = threading.Lock()
        self.counter = 0
        self.battles = {}
        b = self.b
        # The opponent list: a battle won against an opponent adds a loss to
        # its record, which the next list shows.
        self.opponents = [{b["EntryId"]: "opp-%d" % i, b["FighterName"]: name, b["Level"]: str(10 + i), b["WinsMember"]: str(wins),
                           b["LossesMember"]: str(losses), b["EntryNumber"]: str(100 + i), b["FighterPortrait"]: "101",
                           b["FighterPortraitFolder"]: "0", b["MarkerMember"]: i % 2}
                          for i, (name, wins, losses) in enumerate([("Bo", 3, 1), ("Cy", 1, 2), ("Di", 0, 0)])]

    # --- the canned battle -------------------------------------------------

    def card(self, key, def_id, wait=True, evolution=None):
        b = self.b
        entry = {b["CardKey"]: key, b["CardDefId"]: def_id, b["CardText3"]: "t", b["CardGauge"]: "5",
                 b["Health"]: "30", b["Level"]: "3"}
        if wait:
            entry[b["CardWait"]] = "0"
        if evolution is not None:
            entry[b["CardEvolution"]] = str(evolution)
        return entry

    def side(self, prefix, name, health, count):
        b = self.b
        cards = [self.card(prefix + "c%d" % i, "101" if i % 2 else "102", wait=i % 3 != 0,
                           evolution=(i % 6) if i % 6 else None) for i in range(1, count + 1)]
        gear = [{b["CardKey"]: prefix + "gear1", b["CardDefId"]: "201", b["CardText3"]: "g", b["Level"]: "2"}]
        return {b["FighterName"]: name, b["FighterPortrait"]: "101", b["FighterPortraitFolder"]: "0",
                b["Level"]: "12", b["Health"]: str(health), b["FighterCards"]: cards, b["FighterGear"]: gear}

    def event(self, kind, actor=None, targets=None, amount=None):
        b = self.b
        e = {b["EventType"]: str(kind)}
        if actor is not None:
            e[b["EventActor"]] = actor
        if targets is not None:
            e[b["EventTargets"]] = targets
        if amount is not None:
            e[b["EventAmount"]] = str(amount)
        return e

    def step(self, turn, side, events):
        b = self.b
        return {b["StepTurn"]: turn, b["StepSide"]: side, b["StepEvents"]: events}

    def first_log(self):
        e = self.event
        a, o = self.b["SidePrefixA"], self.b["SidePrefixB"]
        events = [e(1001, a + "c%d" % i) for i in range(1, 8)]
        events += [e(1001, o + "c%d" % i) for i in range(1, 5)]
        events.append(e(1060, amount=3))
        events += [e(1002, a + "c%d" % i) for i in range(1, 8)]
        events += [e(1002, o + "c%d" % i) for i in range(1, 4)]
        events += [
            e(1020, targets=[[a + "c1"]], amount=2),
            e(1040, targets=[o + "c1", [o + "c2", [o + "c3"]], 7], amount=-3),
            e(1022, targets=o, amount=-5),
            e(1030, a + "c2", targets=[[o + "c1"]]),
            e(1030, a + "gear1", targets=[o, o + "c2"]),
            e(1050, a + "gear1"),
            e(1101, a + "c1", amount=1),
            e(1101, a + "c1", amount=0),
            e(1102, a + "c3", targets=[a + "c3"], amount=1),
            e(1003, o + "c3"),
            e(1005, o + "c3", targets=[o + "c3"]),
            e(1003, a + "c7"),
            e(1004, a + "c7", targets=[a + "c7"]),
            e(1003, o + "c4"),
            e(1006, o + "c4", targets=[o + "c4"]),
            e(1007, a + "c6"),
            e(1040, targets=[a + "c1"], amount=0),
            e(1040, targets=[a + "c2"], amount=4),
            e(9999, o + "c1", targets=[a]),
            e(1001, a + "c8"),
            e(1001, a + "c9"),
            e(1021, amount=2),
            e(1021, targets=[a + "c8", a + "c9"], amount=-2),
            e(1023, targets=[o + "c3"], amount=3),
            # Events the client skips with a log line: a type that is no
            # number, a card no side has, a target index past the row.
            {self.b["EventType"]: "x1"},
            e(1002, a + "c99"),
            e(1030, a + "c2", targets=[o + "c99"]),
            e(1060, amount=3),
        ]
        return [self.step(1, 1, events), self.step(2, 0, [])]

    def move_log(self, turn, keys):
        e = self.event
        a, o = self.b["SidePrefixA"], self.b["SidePrefixB"]
        mine = [e(1002, k) for k in keys]
        if keys:
            mine.append(e(1030, keys[0], targets=[o]))
        mine.append(e(1022, targets=[o], amount=-10))
        theirs = [e(1030, o + "c1", targets=[a]), e(1022, targets=a, amount=-6), e(1060, amount=3)]
        return [self.step(turn, 1, mine), self.step(turn + 1, 0, theirs)]

    # --- the first guide's battle ---------------------------------------------

    # The guide's battle ends won with the second move (the guide's Auto).
    GUIDE_MOVES = 2

    def guide_side(self, prefix, name):
        """The player's side in the guide's battle: the canned side and the
        guide's two cards, whose health events the guide points at."""
        side = self.side(prefix, name, 100, 2)
        side[self.b["FighterCards"]] += [self.card(key, "101") for key in (self.b["GuideTargetA"], self.b["GuideTargetB"])]
        return side

    def guide_start(self, info, own=None):
        """A stage battle the player plays while on the first guide: its own
        first log, then moves until the second wins; the last answer carries
        the stage's result."""
        b = self.b
        with self.lock:
            self.counter += 1
            token = "battle-%d" % self.counter
            battle = {"token": token, "mode": "GuideStage", "moves": [], "target": None, "info": info,
                      "first": self.guide_side(b["SidePrefixA"], own or self.OWN_SIDE),
                      "second": self.side(b["SidePrefixB"], self.OPPONENT_NAME, 90, 4)}
            self.battles[token] = battle
        return {"data": self.answer(battle, self.guide_first_log(), 0)}

    def guide_first_log(self):
        """The guide's battle's first replay: four cards drawn into the
        player's hand (two of them the guide's), two for the opponent, and a
        blow to the opponent's side; then the player's choice."""
        e = self.event
        a, o = self.b["SidePrefixA"], self.b["SidePrefixB"]
        drawn = [e(1001, a + "c1"), e(1001, a + "c2"), e(1001, self.b["GuideTargetA"]), e(1001, self.b["GuideTargetB"]),
                 e(1001, o + "c1"), e(1001, o + "c2"), e(1022, targets=o, amount=-5)]
        return [self.step(1, 1, drawn), self.step(2, 0, [])]

    def guide_move_log(self, turn, keys):
        """A move of the guide's battle: the canned move, then health events
        of the guide's two cards, which the guide's dialogs point at, with
        two more attacks between them (the replay's time for the dialogs on
        the first before the second comes)."""
        log = self.move_log(turn, keys)
        e = self.event
        a, o = self.b["SidePrefixA"], self.b["SidePrefixB"]
        log[-1][self.b["StepEvents"]] += [e(1040, targets=[self.b["GuideTargetA"]], amount=2),
                                         e(1030, o + "c2", targets=[a]), e(1022, targets=a, amount=-3),
                                         e(1030, o + "c1", targets=[a]), e(1022, targets=a, amount=-3),
                                         e(1030, o + "c2", targets=[a]), e(1022, targets=a, amount=-3),
                                         e(1040, targets=[self.b["GuideTargetB"]], amount=2)]
        return log

    def answer(self, battle, log, result):
        b = self.b
        data = {b["TokenMember"]: battle["token"], b["ResultMember"]: str(result), b["LogMember"]: log,
                b["FirstSideMember"]: battle["first"], b["SecondSideMember"]: battle["second"]}
        if result >= 1 and "info" in battle:
            data[b["ResultInfoMember"]] = battle["info"]
        elif result >= 1:
            data[b["ResultInfoMember"]] = {b["RewardMember"]: {b["RewardA"]: 30, b["RewardB"]: 5, b["RewardText"]: "30 coins",
                                                                   b["RewardTextC"]: "1 card"},
                                           b["RewardListA"]: [b["RewardAMarker"] + "30", b["RewardBMarker"] + "5"]}
            if battle["mode"] == "FightEvent":
                # The event fight's result is the event screen's reward
                # block: its amounts carry the coins the game adds.
                data[b["ResultInfoMember"]][b["AmountsMember"]] = {b["RewardA"]: 30}
            if battle["mode"] == "FightMode8":
                c = self.cards
                data[b["ResultInfoMember"]][b["PlayerMember"]] = {self.player["Level"]: "12", c["OwnedExp"]: "500", c["PlayerLevelExp"]: "400",
                                                                 c["PlayerNextExp"]: b["TopLevelText"]}
        return data

    def won_coins(self, answer):
        """The coins (reward kind A) a battle's answer pays out once it is
        won, else 0."""
        b = self.b
        data = answer.get("data") if isinstance(answer, dict) else None
        if not isinstance(data, dict) or data.get(b["ResultMember"]) != "1":
            return 0
        reward = (data.get(b["ResultInfoMember"]) or {}).get(b["RewardMember"]) or {}
        try:
            return max(0, int(reward.get(b["RewardA"], 0)))
        except (TypeError, ValueError):
            return 0

    # --- the routes ----------------------------------------------------------

    # The sides' names when the asking player's role or the opponent is not
    # known: the player, and a challenger of no list.
    OWN_SIDE = "Player"
    # The name of the world's own opponents: a seed text key, which the
    # answers give in the request's locale.
    OPPONENT_NAME = "world.opponent.guard"
    OTHER_SIDE = "Challenger"

    def opponent_name(self, target):
        """The name of the opponent list's or the challenge list's entry the
        battle is against, or None."""
        b = self.b
        for entry in self.opponents:
            if entry[b["EntryId"]] == target:
                return entry[b["FighterName"]]
        for i, name in enumerate(self.CHALLENGERS):
            if "rank-%d" % i == target:
                return name
        return None

    def start(self, name, form, own=None):
        with self.lock:
            self.counter += 1
            token = "battle-%d" % self.counter
            target = dict((k, v) for k, v in form).get(self.b["TextField"])
            first = self.side(self.b["SidePrefixA"], own or self.OWN_SIDE, 100, 9)
            second = self.side(self.b["SidePrefixB"], self.opponent_name(target) or self.OTHER_SIDE, 90, 4)
            battle = {"token": token, "mode": name, "moves": [], "target": target, "first": first, "second": second}
            self.battles[token] = battle
        # A battle the server plays alone (no card choices) ends with its log.
        result = 1 if name in self.SERVER_RUN else 0
        if name == "FightEvent":
            with self.lock:
                self.event_progress = max(0, self.event_progress - 100)
        if name == "FightMode8":
            with self.lock:
                self.challenge_cooldown_end = time.time() + self.CHALLENGE_COOLDOWN
        return {"data": self.answer(battle, self.first_log(), result)}

    def move(self, form):
        values = dict((k, v) for k, v in form)
        token = values.get(self.fields["Token"], "")
        with self.lock:
            battle = self.battles.get(token)
            if battle is None:
                return {"code": 0, "msg": "no such battle", "errno": 404}
            keys = [k for k in values.get(self.b["KeysField"], "").split(self.b["KeySeparator"]) if k]
            battle["moves"].append(keys)
            count = len(battle["moves"])
            guide = battle["mode"] == "GuideStage"
            needed = self.GUIDE_MOVES if guide else self.MOVES_TO_WIN
            # A move whose manual flag is off (the battle's Auto) hands the
            # rest of the battle to the server: it plays the remaining
            # rounds in this answer, so the battle comes to its result.
            manual = values.get(self.b["ManualField"], values.get(self.b["ManualField2"], "1"))
            rounds = max(1, needed - count + 1) if manual == "0" else 1
            result = 1 if count >= needed or manual == "0" else 0
            if result == 1:
                for o in self.opponents:
                    if o[self.b["EntryId"]] == battle["target"]:
                        o[self.b["LossesMember"]] = str(int(o[self.b["LossesMember"]]) + 1)
        played = self.guide_move_log if guide else self.move_log
        log = []
        for r in range(rounds):
            log += played(1 + 2 * (count + r), keys if r == 0 else [])
        return {"data": self.answer(battle, log, result)}

    def moves(self):
        with self.lock:
            return {token: list(b["moves"]) for token, b in self.battles.items()}

    STARTS = ("FightMode0", "FightMode3", "FightMode7", "FightMode8", "FightMode2", "FightStage", "FightEvent", "FightMap", "BattleReplay",
              "BattleRevenge")
    # Battles the server plays alone: the timed challenge, the battle
    # against a stage's opponent (mode 3), the records' replays and return
    # matches, and the territory's map fights (the client sends no moves in
    # modes 3 and 9).
    SERVER_RUN = ("FightMode8", "FightMode3", "BattleReplay", "BattleRevenge", "FightEvent", "FightMap")
    MOVES = ("FightMove", "FightMove2", "FightMove7", "FightMove10")
    # Every path the battles answer.
    ROUTES = STARTS + MOVES + ("OpponentList", "BattleRecords", "EventBattleState", "EventBattleJoin", "EventBattlePoll",
                               "ChallengeList", "ChallengeBuy", "FinishNow4")

    def records(self):
        """The battle records: one to replay, one to play again, and one whose
        battle path is no path of the server."""
        b, paths = self.b, self.paths
        rows = [("Bo", "-3", paths["BattleReplay"], "v"), ("Cy", "0", paths["BattleRevenge"], "w"), ("Di", "5", "/api/../../admin/reset", "w")]
        return {"data": {b["ListMember"]: [{b["TimeMember"]: str(1797000000 + i * 3600), b["FighterName"]: name, b["Level"]: str(20 + i),
                                            b["FighterPortrait"]: "102", b["FighterPortraitFolder"]: "0", b["MarkerMember"]: marker,
                                            b["EntryNumber"]: number, b["BattlePathMember"]: path}
                                           for i, (name, number, path, marker) in enumerate(rows)]}}

    def event_state(self):
        b = self.b
        with self.lock:
            progress = self.event_progress
        c = self.cards
        kind, value, number, upper = c["RewardKindMember"], c["RewardValueMember"], c["RewardNumberMember"], c["RewardUpperMember"]
        # The reward lists: top rewards (a card and an amount), the single
        # reward (a card) and two rank ranges, the last open-ended.
        top = [{kind: "4", value: "101", number: "1"}, {kind: "3", value: "500", number: "2"}]
        single = {kind: "4", value: "102"}
        ranges = [{kind: "1", value: "300", upper: "10"}, {kind: "1", value: "100", upper: "0"}]
        event = {b["ProgressMember"]: str(progress), b["ProgressMaxMember"]: "1000", b["RewardListA"]: top, b["RewardListB"]: single,
                 b["RewardListC"]: ranges, b["IconListMember"]: ["101", "102"], b["MainIconMember"]: "101"}
        return {"data": {b["EventMember"]: event, b["StandingMember"]: "12", b["WaitSecondsMember"]: "30", b["EventSecondsMember"]: "3600"}}

    EVENT_WAIT = 20

    def event_join(self):
        with self.lock:
            self.polls_since_join = 0
            self.event_wait_end = time.time() + self.EVENT_WAIT
        return {"data": {self.b["WaitSecondsMember"]: str(self.EVENT_WAIT)}}

    def event_poll(self):
        with self.lock:
            self.polls_since_join += 1
            status = 2 if self.polls_since_join >= 2 else 1
        return {"data": {self.b["PollStatusMember"]: status}}

    def event_wait_left(self):
        """The joined player's queue wait left, whole seconds up (0 with no join)."""
        with self.lock:
            return max(0, int(math.ceil(self.event_wait_end - time.time())))

    def event_speed_up_cost(self):
        """What ends the event queue's wait now: 10 a started minute left, as
        the game's offer prices it."""
        return 10 * ((self.event_wait_left() + 59) // 60)

    def end_event_wait(self):
        """The queue is ready at the next poll."""
        with self.lock:
            self.event_wait_end = 0.0
            self.polls_since_join = max(self.polls_since_join, 1)

    CHALLENGE_COOLDOWN = 600
    CHALLENGERS = ("Eve", "Fay")

    def cooldown_left(self):
        """The timed challenge's cooldown seconds left, whole seconds up."""
        return max(0, int(math.ceil(self.challenge_cooldown_end - time.time())))

    def challenge_list(self):
        b = self.b
        with self.lock:
            cooldown, price = self.cooldown_left(), self.challenge_price
        entries = [{b["EntryId"]: "rank-%d" % i, b["FighterName"]: name, b["Level"]: str(30 + i), b["WinsMember"]: "4",
                    b["LossesMember"]: str(i), b["EntryNumber"]: str(5 + i), b["FighterPortrait"]: "102", b["FighterPortraitFolder"]: "0"}
                   for i, name in enumerate(self.CHALLENGERS)]
        return {"data": {b["ListMember"]: entries, b["CooldownMember"]: cooldown, b["PriceMember"]: str(price), b["OwnNumberMember"]: "17"}}

    def row_ids(self):
        """The ids of the players the ranking and challenge lists show
        beside the world's own: the opponents and the challengers."""
        b = self.b
        with self.lock:
            ids = {str(o[b["EntryId"]]) for o in self.opponents}
        return ids | {"rank-%d" % i for i in range(len(self.CHALLENGERS))}

    def challenge_try_price(self):
        """The gems the next bought try of the timed challenge costs."""
        with self.lock:
            return self.challenge_price

    def challenge_buy(self):
        b = self.b
        with self.lock:
            price = self.challenge_price
            self.challenge_price += 10
            return {"data": {b["PriceMember"]: str(price), b["NextPriceMember"]: str(self.challenge_price)}}

    def speed_up_cost(self):
        """The gems that end the timed challenge's cooldown now: one a started
        minute left."""
        with self.lock:
            return (self.cooldown_left() + 59) // 60

    def challenge_speed_up(self, cost):
        """Ends the cooldown; the answer names the cost the player paid."""
        with self.lock:
            self.challenge_cooldown_end = 0.0
        return {"data": {self.b["CostMember"]: str(cost)}}

    EVENT_FIGHT_SCORE = 100

    def add_event_score(self, uid):
        with self.lock:
            self.event_scores[uid] = self.event_scores.get(uid, 0) + self.EVENT_FIGHT_SCORE

    def ranked(self, players):
        """The players (id -> name and level) in ranking order, and the scores."""
        with self.lock:
            scores = dict(self.event_scores)
        return sorted(players.items(), key=lambda item: (-scores.get(item[0], 0), -int(item[1][1]), item[1][0])), scores

    def standing(self, players, own):
        """The asking player's rank in the event ranking (0 when unranked)."""
        return next((i + 1 for i, (uid, _) in enumerate(self.ranked(players)[0]) if uid == own), 0)

    def ranking(self, form, players, own):
        """A page of the event ranking over the world's players (id -> name
        and level): by score, then level, then name; the page from the form's
        1-based start, its rows, and the asking player's own rank."""
        b = self.b
        values = dict((k, v) for k, v in form)
        try:
            start, rows = max(1, int(values.get(b["StartField"], 1))), max(0, min(50, int(values.get(b["CountField"], 10))))
        except ValueError:
            return {"code": 0, "msg": "the page is no number", "errno": 400}
        order, scores = self.ranked(players)
        entries = [{b["CardKey"]: uid, b["FighterName"]: name, b["Level"]: str(level), b["RankMember"]: str(i + 1),
                    b["ScoreMember"]: str(scores.get(uid, 0)), b["FighterPortrait"]: "101", b["FighterPortraitFolder"]: "0"}
                   for i, (uid, (name, level)) in enumerate(order)]
        own_rank = self.standing(players, own)
        return {"data": {b["ListMember"]: entries[start - 1:start - 1 + rows], b["OwnRankMember"]: str(own_rank)}}

    def player_ranking(self, players, friends_only=None):
        """The ranking list: the world's opponents, with the wins and losses
        the player's battles left them, and its players with a role (id ->
        name and level), by wins, then level, then name; each entry's number
        is its rank. With friends_only (a set of ids) only those players."""
        b = self.b
        with self.lock:
            entries = [dict(o) for o in self.opponents] if friends_only is None else []
        for uid, (name, level) in players.items():
            if friends_only is not None and uid not in friends_only:
                continue
            entries.append({b["EntryId"]: uid, b["FighterName"]: name, b["Level"]: str(level), b["WinsMember"]: "0",
                            b["LossesMember"]: "0", b["FighterPortrait"]: "101", b["FighterPortraitFolder"]: "0"})
        entries.sort(key=lambda e: (-int(e[b["WinsMember"]]), -int(e[b["Level"]]), e[b["FighterName"]]))
        for rank, entry in enumerate(entries, 1):
            entry[b["EntryNumber"]] = str(rank)
            entry.pop(b["MarkerMember"], None)
        return {"data": {b["ListMember"]: entries}}

    def opponent_list(self):
        with self.lock:
            return {"data": {self.b["ListMember"]: [dict(o) for o in self.opponents]}}

    def handles(self, name):
        return name in self.ROUTES

    def route(self, name, form, own=None):
        if name == "ChallengeList":
            return self.challenge_list()
        if name == "ChallengeBuy":
            return self.challenge_buy()
        if name == "FinishNow4":
            return self.challenge_speed_up(self.speed_up_cost())
        if name == "EventBattleState":
            return self.event_state()
        if name == "EventBattleJoin":
            return self.event_join()
        if name == "EventBattlePoll":
            return self.event_poll()
        if name == "OpponentList":
            return self.opponent_list()
        if name == "BattleRecords":
            return self.records()
        return self.start(name, form, own) if name in self.STARTS else self.move(form)
