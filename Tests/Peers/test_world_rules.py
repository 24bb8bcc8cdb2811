#!/usr/bin/env python3
"""The playable world answers every request path of the registry by a rule
applied to the player's kept state: a walk sends every path as a logged-in
player and finds no path without an answer (an unanswered path is a 404 and
a line in the server's log, never an empty success); the single requests'
rules (game_services.py) change the player's state as the game's readers
expect and refuse, in the game's own text, what the state does not allow.

Needs PROTOCOL_JSON (the registry's JSON table) and KIT (the content kit).
"""
import json
import os
import sys
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import answer_readers  # noqa: E402
from world_client import KIT, WorldTestCase  # noqa: E402 (puts the peers' folder on the path)
import game_campaign  # noqa: E402
import game_world  # noqa: E402
import game_maze  # noqa: E402


class WorldRules(WorldTestCase):
    """One world for the class: each test makes its own player."""

    PREFIX = "korva-rules-"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.players = 0

    # --- requests ------------------------------------------------------------

    def send(self, name, form=(), session=None):
        """The game server's HTTP status and answer document of a request."""
        return self.post(name, form, session)

    def game(self, name, form=(), session=None):
        """The code, data and whole answer of a request."""
        status, doc = self.send(name, form, session)
        self.assertEqual(200, status, (name, doc))
        m = self.p["Members"]
        return doc[m["Code"]], doc.get(m["Data"]), doc

    def login_form(self, name="captain"):
        """The game log-in's form of a fresh platform log-in of a world's
        player."""
        return self.login_fields(name, self.veteran_password(name))

    def account_answer(self, name, password=None):
        """The account front's answer data for a fresh platform log-in of an
        account (a world's player when no password is given)."""
        lg = self.p["Login"]
        fields = self.login_fields(name, password if password is not None else self.veteran_password(name))
        code, data, doc = self.game("PassportLogin", [(lg["LoginType"], lg["LoginTypePassport"])] + fields)
        self.assertEqual(1, code, doc)
        return data

    def front_form(self, data):
        """The game-login form the front builds from an account answer's
        login member (its ticket in the identifier fields)."""
        lg = self.p["Login"]
        login = data[lg["LoginMember"]]
        ticket = login[lg["LoginId"]]
        return [(lg["FieldAccount"], ticket), (lg["LoginType"], lg["LoginTypePassport"]), (lg["LoginNick"], login[lg["LoginNick"]]),
                (lg["LoginAvatar"], ""), (lg["LoginGender"], ""), (lg["LoginClientField"], lg["LoginClientText"]),
                (lg["LoginIdCopy1"], ticket), (lg["LoginIdCopy2"], ticket), (lg["LoginIdCopy3"], ticket),
                (lg["FrontField"], lg["FrontPassport"]), (lg["PlatformNumber"], "2"), (lg["LoginCount"], "0")]

    def selection(self, data, server):
        """The server selection form of an account answer for a server."""
        lg = self.p["Login"]
        login = data[lg["LoginMember"]]
        return [(self.p["Fields"]["SelectKind"], self.p["Fields"]["SelectValue"]), (self.p["Fields"]["ServerId"], server),
                (lg["LoginId"], login[lg["LoginId"]]), (lg["LoginNick"], login[lg["LoginNick"]])]

    def log_in(self, name, password):
        """The session of a platform account's game log-in."""
        code, _, _ = self.game("AccountLogin", self.login_fields(name, password))
        self.assertEqual(1, code)
        return self.cookie

    def new_player(self):
        """A new account of the world with its role: its session value."""
        type(self).players += 1
        name, password, role = "rules%d" % self.players, "pw-rules-%d" % self.players, "Rule%d" % self.players
        self.register(name, password)
        session = self.log_in(name, password)
        self.assertEqual(1, self.game("RoleCreate", [(self.p["Role"]["NameField"], role)], session)[0])
        return session

    def record(self, session):
        code, data, _ = self.game("Player", (), session)
        self.assertEqual(1, code)
        return data

    def kept(self, session):
        """The player's record without the day's countdown, which moves on
        between two reads by itself."""
        data = dict(self.record(session))
        data.pop(self.p["Screens"]["TimerSeconds"], None)
        return data

    def refused(self, name, form, session, text):
        """The request is refused with the game's own text."""
        code, _, doc = self.game(name, form, session)
        self.assertEqual((0, text), (code, doc.get(self.p["Members"]["Message"])), name)

    # --- the walk --------------------------------------------------------------

    # Paths whose answers have readers but which no form of the walk makes
    # succeed, each with the reason. A new path with readers that the walk
    # cannot check fails the walk until it gets a form or a reason here.
    UNCHECKED = {}

    # Members a path's readers take only in a case the walk's answer is not
    # in, each with the case.
    CONDITIONAL = {
        ("StageRun", "follow_up"): "one run that leaves too little energy for another",
        ("StageRun", "record"): "several runs, which leave their battles in the player's records",
        ("StrengthenSkill", "notice"): "the result popup reads the notice flag after an operation only",
        ("RewardTable", "table_rows[].reward_id"): "a row of a card only: the currency rows name no record",
        ("RewardListAll", "awaiting[].card_num"): "the optional count of a reward of several cards or items",
        ("GroupApplies", "askers[].role"): "a member's row only: an applicant holds no role, so no leader mark",
    }
    # Lists whose rows have readers that the walk's answers never carry a
    # row of, each with the reason.
    ROWS_UNSEEN = {}
    # Paths whose readers take the answer's data as the list itself, or its
    # list member when the data is an object.
    LIST_ANSWERS = {"CampaignOpponents"}

    def forms(self, session):
        """The valid forms of the paths an empty form is refused for, from
        the kit's tables and the world's answers to the player: the first
        stage of the campaign, the first maze's first floor, an achievement
        mode, the player's own cards, its first challenge, the points shop's
        first offer, an achievement the player's progress has reached and a
        group the player founds for the walk (and the
        stage's first step, won for the stage's run, and the region's
        opponent, a challenge started for its paid action)."""
        f, c, b, s, g = (self.p[k] for k in ("Fields", "Campaign", "Battle", "Strengthen", "Groups"))
        sh, d = self.p["Shops"], self.p["Dialogs"]
        with open(game_campaign.KIT_TABLE, encoding="utf-8") as fh:
            chapter = json.load(fh)[0]
        stage = str(chapter[c["ChapterStages"]][0][c["RowId"]])
        # The maze stage's attempt requests name its code or its chapter.
        maze_code, maze_chapter = str(chapter[c["ChapterStages"]][0][c["StageCode"]]), str(chapter[c["RowId"]])
        with open(game_maze.KIT_TABLE, encoding="utf-8") as fh:
            maze = json.load(fh)[0][f["MazeId"]]
        # The stage's run repeats a step won: the player wins its first one.
        self.assertEqual(1, self.game("FightMode0", [(b["OpponentField"], stage)], session)[0])
        rec = self.p["Records"]
        cards = [x[rec["CardId"]] for x in self.game("Cards", (), session)[1][self.p["Collections"]["StoreCards"]]]
        challenge = str(self.game("Challenges", (), session)[1][c["ChallengeListMember"]][0][c["ChallengeId"]])
        offer = str(self.game("CardShop18", (), session)[1][sh["PointEntries"]][0][sh["PointCard"]])
        # The paid action is on the region's opponent a challenge starts.
        self.assertEqual(1, self.game("RegionChallenge", (), session)[0])
        name = "Walkers"
        code, _, doc = self.game("GroupCreate", [(g["Name"], name)], session)
        self.assertEqual(1, code, doc)
        # The world's second veteran applies to the group, whose leader then
        # reads the application's row.
        found = self.game("GroupFind", [(f["GroupSearch"], name)], session)[1][g["PageList"]]
        veteran = self.log_in("veteran", self.veteran_password("veteran"))
        self.assertEqual(1, self.game("GroupJoin", [(f["GroupId"], found[0][g["RecordId"]])], veteran)[0])
        exchange = self.game("ExchangeList", (), session)[1][g["ExchangeCards"]][0]
        # An achievement whose progress reached its target and which is not
        # claimed yet: the page names the targets, the progress the amounts.
        r = self.p["Rewards"]
        targets = {a[r["AchieveId"]]: int(a[r["AchieveTarget"]])
                   for a in self.game("AchievementPage", [(f["Page"], "1"), (f["Mode"], "1")], session)[1][r["AchieveList"]]}
        reached = [a[r["AchieveId"]] for a in
                   self.game("AchievementProgress", [(f["Page"], "0"), (f["Mode"], "1")], session)[1][r["AchieveList"]]
                   if a[r["AchieveClaimed"]] != r["FlagText"] and int(a[r["AchieveAmount"]]) >= targets[a[r["AchieveId"]]]]
        self.assertTrue(reached, "the world's player has an achievement to claim")
        page = [(f["Page"], "1"), (f["Mode"], "1")]
        # The material is a starter card no lineup holds (the first lineup
        # holds the first three): a lineup's card is no material.
        strengthen = [(s["MainCardField"], cards[0]), (s["KindField"], "1"), (s["SkillField"], "1"),
                      (s["MaterialsField"], cards[3])]
        return {
            "AchievementPage": page,
            "AchievementProgress": [(f["Page"], "0"), (f["Mode"], "1")],
            "AchievementClaim": [(f["TextType"], "1"), (f["Id"], reached[0])],
            "CampaignOpponents": [(c["StageIdField"], stage)],
            "StageRun": [(c["StageIdField"], stage)],
            "StageState": [(c["StageCodeField"], maze_code)],
            "StageMultiRun": [(c["StageCodeField"], maze_chapter)],
            "MazeFloor": [(f["MazeId"], maze), (f["Floor"], "1")],
            "ChallengeRefresh": [(c["ChallengeIdField"], challenge)],
            "ChallengeReset": [(c["ChallengeIdField"], challenge)],
            "CardShopBuy18": [(sh["PointCard"], offer)],
            "StrengthenOptions": strengthen,
            "StrengthenOperation": strengthen,
            "StrengthenSkill": strengthen,
            "UnlockBuy": [(d["RecordIdField"], "g1")],
            "GroupFind": [(f["GroupSearch"], name)],
            "GroupApplies": [],
            # Before the claim of them all empties the list.
            "RewardListAll": [],
            "GroupMembersList": [],
            "GroupUpgrade": [],
            "GroupLevelUp": [],
            "ExchangeList": [],
            "ExchangeGo": [(g["CardId"], exchange)],
            "RegionPaidAction": [],
            # The ticket outlives the platform session the last form renews.
            "ServerLogin": self.front_form(self.account_answer("captain")),
            "PassportLogin": [(self.p["Login"]["LoginType"], self.p["Login"]["LoginTypePassport"])] + self.login_form(),
        }

    def lacking(self, name, doc, readers, rows=None):
        """The members of the path's readers its successful answer lacks (a
        member parsed as a whole number must be one), and those its row
        readers take that a row of the answer's lists lacks; the lists seen
        with rows are added to self.rows_seen."""
        data = doc.get(self.p["Members"]["Data"])
        if name in self.LIST_ANSWERS and isinstance(data, list):
            return set() if data and all(isinstance(row, dict) for row in data) else {"%s: a list of rows %r" % (name, data)}
        found = set()
        for member, kind in sorted(readers.get(name, {}).items()):
            if (name, member) in self.CONDITIONAL:
                continue
            value = data.get(member) if isinstance(data, dict) else None
            if value is None or (kind == "number" and not str(value).lstrip("-").isdigit()):
                found.add("%s: %s (%s) %r" % (name, member, kind, value))
        for key, members in sorted((rows or {}).get(name, {}).items()):
            listed = data if key == "" else data.get(key) if isinstance(data, dict) else None
            if not isinstance(listed, list) or not listed:
                continue
            self.rows_seen.add((name, key))
            for number, row in enumerate(listed):
                if not isinstance(row, dict):
                    found.add("%s: %s[%d] is no row: %r" % (name, key, number, row))
                    continue
                for member, kind in sorted(members.items()):
                    if (name, "%s[].%s" % (key, member)) in self.CONDITIONAL:
                        continue
                    value = row.get(member)
                    if value is None or (kind == "number" and not str(value).lstrip("-").isdigit()):
                        found.add("%s: %s[].%s (%s) %r" % (name, key, member, kind, value))
        return found

    def test_every_registry_path_has_an_answer_of_the_world(self):
        """Every path as a logged-in player: none is unanswered, and every
        answer that succeeds carries the members the game's readers take
        from it (answer_readers.py reads them from the game's scripts), a
        member parsed as a whole number as one. The paths an empty form is
        refused for are sent first with a valid form, so that every path
        with readers is checked but the few named with a reason."""
        # A new player, and the world's own player of level 35, whom the
        # level-gated paths answer.
        captain = self.log_in("captain", self.veteran_password("captain"))
        readers, rows = answer_readers.readers(self.p), answer_readers.row_readers(self.p)
        self.rows_seen = set()
        m = self.p["Members"]
        unanswered, missing, checked = set(), set(), set()
        # The valid forms first, before the empty-form walk below sends the
        # paths that leave or spend what they rely on.
        for name, form in sorted(self.forms(captain).items()):
            status, doc = self.send(name, form, captain)
            self.assertEqual((200, 1), (status, doc.get(m["Code"])), (name, form, doc))
            missing |= self.lacking(name, doc, readers, rows)
            checked.add(name)
        for session in (self.new_player(), captain):
            for name in sorted(self.p["Paths"]):
                status, doc = self.send(name, (), session)
                if status == 404:
                    unanswered.add(name)
                    continue
                self.assertIn(m["Code"], doc, name)
                # An answer whose data is the list itself is checked for the
                # rows its readers read.
                if doc[m["Code"]] != 1 or not (isinstance(doc.get(m["Data"]), dict) or
                                               isinstance(doc.get(m["Data"]), list) and "" in rows.get(name, {})):
                    continue
                missing |= self.lacking(name, doc, readers, rows)
                checked.add(name)
        self.assertEqual(set(), unanswered, "paths no rule of the world answers")
        self.assertEqual(set(), missing, "members the game's readers take that the answers lack")
        with_readers = {name for name, members in readers.items() if members and name in self.p["Paths"]}
        self.assertEqual(set(self.UNCHECKED), with_readers - checked, "paths with readers the walk does not check")
        # Every list whose rows have readers is seen with rows but the few
        # named with a reason.
        with_rows = {(name, key) for name, lists in rows.items() for key in lists if name in self.p["Paths"]}
        self.assertEqual(set(self.ROWS_UNSEEN), with_rows - self.rows_seen, "lists whose rows the walk sees none of")
        # The readers are read from the scripts: a path the game sends is
        # known to them with its members.
        self.assertEqual({"cost": "number", "cards": "any", "gains": "any"}, readers["UnlockBuy"])
        self.assertEqual({"cost": "number", "refill_counter": "number", "next_fee": "number"}, readers["PointRefill"])
        # And the rows' readers, also through a row's own class (the profile
        # card's Fill) and through a list kept in a field.
        self.assertLessEqual({"avatar_id", "avatar_var", "nickname"}, set(rows["Profile"]["cards"]))
        self.assertLessEqual({"nickname", "role"}, set(rows["GroupMembersList"]["members"]))
        # An unknown path is a 404 and a line in the server's log.
        with open(os.path.join(self.folder, "game_server", "peer.stderr")) as f:
            logged = f.read()
        self.assertNotIn("no rule answers", logged)

    # --- the single requests' rules ---------------------------------------------

    def test_a_refill_adds_twenty_points_for_its_price_and_a_short_balance_is_refused(self):
        session = self.new_player()
        sc, gems = self.p["Screens"], self.p["Player"]["Currency"]
        before = self.record(session)
        code, data, _ = self.game("PointRefill", (), session)
        self.assertEqual(1, code)
        cost = int(data[sc["RefillCost"]])
        self.assertEqual((1, 2 * cost), (int(data[sc["RefillCountMember"]]), int(data[sc["RefillNextCost"]])))
        after = self.record(session)
        self.assertEqual(int(before[sc["Energy"]]) + 20, int(after[sc["Energy"]]))
        self.assertEqual(int(before[gems]) - cost, int(after[gems]))
        self.assertEqual((1, 2 * cost), (int(after[sc["RefillCount"]]), int(after[sc["RefillCostMember"]])))
        # Refills until the gems run short: the short one takes nothing.
        while int(self.record(session)[gems]) >= int(self.record(session)[sc["RefillCostMember"]]):
            self.assertEqual(1, self.game("PointRefill", (), session)[0])
        short = self.kept(session)
        self.refused("PointRefill", (), session, "Not enough gems.")
        self.assertEqual(short, self.kept(session))

    def test_a_gift_code_grants_its_reward_once_and_unknown_or_spent_codes_are_refused(self):
        session = self.new_player()
        other = self.new_player()
        field, gems = self.p["Fields"]["SplitText"], self.p["Player"]["Currency"]
        before = int(self.record(session)[gems])
        self.assertEqual(1, self.game("CodeEntry", [(field, "KORVAGEMS1")], session)[0])
        self.assertEqual(before + 50, int(self.record(session)[gems]))
        self.refused("CodeEntry", [(field, "KORVAGEMS1")], session, "This code has been used already.")
        self.refused("CodeEntry", [(field, "NOSUCHCODE")], session, "This code is not valid.")
        self.assertEqual(before + 50, int(self.record(session)[gems]))
        # Another player redeems the same code for itself; a card code
        # adds its card to that player's collection.
        self.assertEqual(1, self.game("CodeEntry", [(field, "KORVAGEMS1")], other)[0])
        cards = lambda s: self.game("Cards", (), s)[1][self.p["Collections"]["StoreCards"]]
        count = len(cards(other))
        self.assertEqual(1, self.game("CodeEntry", [(field, "KORVACARD1")], other)[0])
        self.assertEqual(count + 1, len(cards(other)))

    def test_the_account_answer_stops_for_a_server_choice_only_when_the_kept_server_is_not_open(self):
        lg, s = self.p["Login"], self.p["Servers"]
        # A new account keeps its registration's server, which is open: no
        # stop, and the front's form logs it in.
        type(self).players += 1
        name, password = "front%d" % self.players, "pw-front-%d" % self.players
        self.register(name, password)
        data = self.account_answer(name, password)
        self.assertEqual(0, data[lg["StopFlag"]])
        servers = {r[s["IdMember"]]: r for r in data[lg["ServerList"]]}
        self.assertEqual({"1", "2", "4"}, {r[s["StateMember"]] for r in servers.values()})
        self.assertTrue(all(r[s["NameMember"]] for r in servers.values()))
        self.assertEqual(name, data[lg["LoginMember"]][lg["LoginNick"]])
        self.assertEqual(1, self.game("AccountLogin", self.front_form(data))[0])
        self.assertIsNotNone(self.cookie)
        # The world's player whose kept server has closed must choose.
        pilgrim = self.account_answer("pilgrim")
        self.assertEqual(1, pilgrim[lg["StopFlag"]])
        self.assertEqual("srv-0003", pilgrim[lg["PlatformAccount"]][lg["AccountServerId"]])
        # Its log-in before the choice is refused, and keeps the ticket for
        # the choice and the log-in after it.
        self.refused("ServerLogin", self.front_form(pilgrim), None, "This server is closed.")
        self.assertEqual((1, {self.p["Fields"]["ServerId"]: "srv-0001"}),
                         self.game("ServerSelect", self.selection(pilgrim, "srv-0001"))[:2])
        code, answer, _ = self.game("ServerLogin", self.front_form(pilgrim))
        self.assertEqual(1, code)
        self.assertEqual(0, answer[self.p["Launch"]["NewPlayerMember"]], "the world's player has its role")
        session = self.cookie
        self.assertEqual("Tamsin", self.record(session)[self.p["Player"]["Name"]])
        # A ticket logs in once; the kept choice ends the stop.
        self.refused("ServerLogin", self.front_form(pilgrim), None, "Log in with your account name and password.")
        self.assertEqual(0, self.account_answer("pilgrim")[lg["StopFlag"]])

    def test_the_worlds_rover_is_redirected_at_every_game_log_in_and_the_others_are_not(self):
        redirect = self.p["Accounts"]["RedirectMember"]
        # Its first log-in starts the kept player with the announcement, and
        # a later one still carries it.
        for _ in range(2):
            code, answer, _ = self.game("AccountLogin", self.front_form(self.account_answer("rover")))
            self.assertEqual(1, code)
            self.assertEqual(1, answer[redirect])
        code, answer, _ = self.game("AccountLogin", self.front_form(self.account_answer("captain")))
        self.assertEqual(1, code)
        self.assertNotIn(redirect, answer)

    def test_a_server_pick_or_log_in_without_the_accounts_own_ticket_is_refused_and_changes_nothing(self):
        lg = self.p["Login"]
        elder, captain = self.account_answer("elder"), self.account_answer("captain")
        theirs = dict(self.selection(captain, "srv-0002"))
        mixed = dict(self.selection(elder, "srv-0002"), **{lg["LoginNick"]: theirs[lg["LoginNick"]]})
        no_ticket = [(k, v) for k, v in self.selection(elder, "srv-0002") if k != lg["LoginId"]]
        cases = [("no ticket", no_ticket, "Log in with your account name and password."),
                 ("another account's ticket", list(mixed.items()), "Log in with your account name and password."),
                 ("an unknown server", self.selection(elder, "999"), "No such server."),
                 ("a closed server", self.selection(elder, "srv-0003"), "This server is closed.")]
        for label, form, text in cases:
            with self.subTest(label):
                self.refused("ServerSelect", form, None, text)
        # Nothing changed: both keep the default server and need no choice.
        self.assertEqual(0, self.account_answer("elder")[lg["StopFlag"]])
        self.assertEqual("srv-0001", self.account_answer("captain")[lg["PlatformAccount"]][lg["AccountServerId"]])
        # The log-in forms: the front's without a ticket, with another's
        # account beside the ticket, and the platform session's form, which
        # the server screen's log-in does not take.
        form = dict(self.front_form(self.account_answer("elder")))
        for label, bad in (("made-up ticket", dict(form, **{k: "made-up" for k in (lg["FieldAccount"], lg["LoginIdCopy1"],
                                                                                      lg["LoginIdCopy2"], lg["LoginIdCopy3"])})),
                           ("another account", dict(form, **{lg["LoginNick"]: "captain"}))):
            with self.subTest(label):
                self.assertEqual(0, self.game("ServerLogin", list(bad.items()))[0])
                self.assertIsNone(self.cookie)
        self.assertEqual(0, self.game("ServerLogin", self.login_form("elder"))[0])
        self.assertIsNone(self.cookie)
        # The account front's form without a platform session is refused.
        self.refused("PassportLogin", [(lg["LoginType"], lg["LoginTypePassport"])], None,
                     "Log in with your account name and password.")
        self.assertIsNone(self.cookie)

    def test_the_status_wait_answers_waiting_until_its_state_changes(self):
        session = self.new_player()
        member = self.p["Popups"]["StatusMember"]
        states = [self.game("StatusWait", [(self.p["Fields"]["Common"], "1")], session)[1][member] for _ in range(4)]
        self.assertEqual([0, 0, 1, 0], states)

    def test_records_unlock_and_claim_once_for_their_price(self):
        session = self.new_player()
        d, gems = self.p["Dialogs"], self.p["Player"]["Currency"]
        self.refused("RecordDetail", [(d["RecordIdField"], "nothing")], session, "This record does not exist.")
        # The detail names the record as the peer screen shows it and the
        # player's level, which the unlock screen's level check reads.
        code, detail, _ = self.game("RecordDetail", [(d["RecordIdField"], "g1")], session)
        level = self.record(session)[self.p["Player"]["Level"]]
        self.assertEqual((1, "g1", int(level)), (code, detail["id"], detail[self.p["Player"]["Level"]]))
        self.assertTrue(detail[d["ResultName"]])
        # A reward the player has not earned (the record neither bought
        # open nor done) is refused, and the refusal spends no claim.
        for record in ("g1", "g2"):
            self.refused("RewardClaimed", [(self.p["Fields"]["Id"], record)], session, "This reward has not been earned yet.")
        before = int(self.record(session)[gems])
        code, bought, _ = self.game("UnlockBuy", [(d["RecordIdField"], "g1")], session)
        self.assertEqual(1, code)
        self.assertIsInstance(bought[d["BuyCards"]], list)
        self.assertEqual(before - int(bought[d["BuyPrice"]]), int(self.record(session)[gems]))
        self.refused("UnlockBuy", [(d["RecordIdField"], "g1")], session, "This record is unlocked already.")
        coins = self.p["Screens"]["Coins"]
        before = int(self.record(session)[coins])
        self.assertEqual(1, self.game("RewardClaimed", [(self.p["Fields"]["Id"], "g1")], session)[0])
        self.assertEqual(before + 10, int(self.record(session)[coins]))
        self.refused("RewardClaimed", [(self.p["Fields"]["Id"], "g1")], session, "This reward has been claimed already.")
        self.refused("RewardClaimed", [(self.p["Fields"]["Id"], "g2")], session, "This reward has not been earned yet.")
        # The reward result: once a day, with the record and number its
        # result view reads.
        code, result, _ = self.game("RewardResult", (), session)
        self.assertEqual(1, code)
        self.assertEqual(("Daily reward", 20, ["+20 gems"]),
                         (result[d["ResultRecord"]][d["ResultName"]], result[d["ResultNumber"]], result[d["ResultNotices"]]))
        self.refused("RewardResult", (), session, "Today's reward has been claimed already.")

    def test_requests_in_another_players_name_or_on_missing_state_are_refused(self):
        session = self.new_player()
        other = self.new_player()
        own_id = self.record(session)[self.p["Player"]["Id"]]
        sh = self.p["Shops"]
        self.assertEqual(1, self.game("PaymentReport", [(self.p["Player"]["Id"], own_id), (sh["ResultMember"], "0")], session)[0])
        self.refused("PaymentReport", [(self.p["Player"]["Id"], own_id), (sh["ResultMember"], "0")], other,
                     "This request is not yours.")
        # Home's group entry: a new player is below its level.
        self.refused("GroupEntry", [(self.p["Fields"]["GroupEntryKey"], "1")], session, "Opens at level 18.")
        # Finish-now of kind 2: no wait of that kind runs, nothing is paid.
        gems = self.record(session)[self.p["Player"]["Currency"]]
        self.refused("FinishNow3", (), session, "Nothing is waiting to be finished.")
        self.assertEqual(gems, self.record(session)[self.p["Player"]["Currency"]])
        # A card mark names an owned card; the test panel its fixed values.
        rec = self.p["Records"]
        card = self.game("Cards", (), session)[1][self.p["Collections"]["StoreCards"]][0][rec["CardId"]]
        self.assertEqual(1, self.game("CardMark", [(rec["CardId"], card)], session)[0])
        self.assertEqual(1, self.game("CardUnmark", [(rec["CardId"], card)], session)[0])
        self.refused("CardMark", [(rec["CardId"], "nobody's")], session, "You do not own this card.")
        self.assertEqual(1, self.game("DebugRequest", [(self.p["Fields"]["DebugCase"], "two2")], session)[0])
        self.assertEqual(0, self.game("DebugRequest", [(self.p["Fields"]["DebugCase"], "four")], session)[0])

    def test_a_groups_leader_renames_it_and_no_other_player_can(self):
        """The rename dialog's request renames the leader's own group in the
        world's kept groups; another player's rename, or a refused name,
        changes nothing."""
        with open(os.path.join(self.folder, "veterans.json")) as f:
            elder = self.log_in("elder", json.load(f)["elder"]["password"])
        g = self.p["Groups"]
        name = lambda s: self.game("GroupMine", (), s)[1][g["RecordName"]]
        before = name(elder)
        stranger = self.new_player()
        for session, wanted in ((stranger, "Taken Oaks"), (elder, "Bad\\Oaks"), (elder, "")):
            code, _, doc = self.game("GroupRename", [(g["Name"], wanted)], session)
            self.assertEqual(0, code, (wanted, doc))
            self.assertTrue(doc.get(self.p["Members"]["Message"]), doc)
        self.assertEqual(before, name(elder))
        self.assertEqual(1, self.game("GroupRename", [(g["Name"], "Golden Oaks")], elder)[0])
        self.assertEqual("Golden Oaks", name(elder))
        # The group's own name again is no other group's: kept. Another
        # group's name is taken.
        self.assertEqual(1, self.game("GroupRename", [(g["Name"], "Golden Oaks")], elder)[0])
        self.assertEqual("Golden Oaks", name(elder))
        with open(os.path.join(self.folder, "scenario.json")) as f:
            others = [x["name"] for x in json.load(f)["groups"]["groups"] if x["name"] not in (before, "Golden Oaks")]
        self.assertTrue(others)
        code, _, doc = self.game("GroupRename", [(g["Name"], others[0])], elder)
        self.assertEqual(0, code, doc)
        self.assertTrue(doc.get(self.p["Members"]["Message"]), doc)
        self.assertEqual("Golden Oaks", name(elder))
        found = self.game("GroupFind", [(self.p["Fields"]["GroupSearch"], "Golden")], stranger)[1][g["PageList"]]
        self.assertEqual(["Golden Oaks"], [row[g["Name"]] for row in found])

    def test_a_form_whose_text_is_not_utf8_is_refused_and_changes_nothing(self):
        """The game writes its forms' texts in UTF-8: other bytes, escaped,
        raw or in a multipart field, are refused with an error status and
        the rename they carry is not kept (read with replacement characters
        they became the role's name)."""
        session = self.new_player()
        name_field, name = self.p["Fields"]["NewName"], self.p["Records"]["PeerName"]
        before = self.record(session)[name]
        path = self.p["Paths"]["PlayerRename"] + self.p["Query"]["RequestNumberPrefix"] + "1"
        bodies = [
            ("application/x-www-form-urlencoded", urllib.parse.urlencode([(name_field, b"Ren\xff\xfe")]).encode()),
            ("application/x-www-form-urlencoded", name_field.encode() + b"=Ren\xff\xfe"),
            ("multipart/form-data; boundary=b0", b"--b0\r\nContent-Disposition: form-data; name=\"" + name_field.encode() +
             b"\"\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nRen\xff\xfe\r\n--b0--\r\n"),
        ]
        m = self.p["Members"]
        for content_type, body in bodies:
            connection = self.connection("ServerAddress")
            connection.request("POST", path, body=body, headers={"Content-Type": content_type,
                                                                  "Cookie": "%s=%s" % (game_world.SESSION_COOKIE, session)})
            answer = connection.getresponse()
            doc = json.loads(answer.read())
            connection.close()
            self.assertEqual((400, 0), (answer.status, doc[m["Code"]]), (content_type, body, doc))
            self.assertTrue(doc[m["Message"]], doc)
        self.assertEqual(before, self.record(session)[name])
        # The same rename in UTF-8 is taken.
        self.assertEqual(1, self.game("PlayerRename", [(name_field, "Renée%d" % self.players)], session)[0])
        self.assertEqual("Renée%d" % self.players, self.record(session)[name])

    def test_a_refused_strengthen_says_why_in_the_games_own_text(self):
        session = self.new_player()
        s, rec = self.p["Strengthen"], self.p["Records"]
        card = self.game("Cards", (), session)[1][self.p["Collections"]["StoreCards"]][0][rec["CardId"]]
        for materials, text in (("", "Choose materials first."), (card, "These materials cannot be used now.")):
            self.refused("StrengthenCard", [(s["CardTargetField"], card), (s["CardMaterialsField"], materials)], session, text)
        self.refused("StrengthenCard", [(s["CardTargetField"], "nobody's"), (s["CardMaterialsField"], card)], session,
                     "Choose a card to strengthen first.")

    def test_a_multi_run_is_paid_in_gems_and_energy_and_needs_a_won_stage(self):
        session = self.new_player()
        c, b, gems = self.p["Campaign"], self.p["Battle"], self.p["Player"]["Currency"]
        with open(game_campaign.KIT_TABLE, encoding="utf-8") as fh:
            chapter = json.load(fh)[0]
        run = [(c["StageCodeField"], str(chapter[c["RowId"]]))]
        # Before any stage of the chapter is won.
        self.refused("StageMultiRun", run, session, "This stage cannot be played now.")
        self.assertEqual(1, self.game("FightMode0", [(b["OpponentField"], str(chapter[c["ChapterStages"]][0][c["RowId"]]))],
                                      session)[0])
        price = self.game("StageState", [(c["StageCodeField"], str(chapter[c["ChapterStages"]][0][c["StageCode"]]))],
                          session)[1][c["MultiRunPrice"]]
        self.assertGreater(int(price), 0)
        # Two multi-runs: each takes the price, and the energy of its three
        # runs (the stage's repeat cost 3 each) that its answer shows.
        before = self.record(session)
        energy = []
        for _ in range(2):
            code, data, doc = self.game("StageMultiRun", run, session)
            self.assertEqual(1, code, doc)
            energy.append(int(data[c["PlayerMember"]][c["EnergyMember"]]))
        self.assertEqual(int(before[gems]) - 2 * int(price), int(self.record(session)[gems]))
        self.assertEqual(9, energy[0] - energy[1])
        # The energy the stages charge is the one home shows: the record's,
        # which a refill adds to.
        sc = self.p["Screens"]
        self.assertEqual((int(before[sc["Energy"]]) - 9, energy[1]), (energy[0], int(self.record(session)[sc["Energy"]])))
        self.assertEqual(1, self.game("PointRefill", (), session)[0])
        code, data, doc = self.game("StageMultiRun", run, session)
        self.assertEqual((1, energy[1] + 20 - 9), (code, int(data[c["PlayerMember"]][c["EnergyMember"]])), doc)
        self.assertEqual(energy[1] + 11, int(self.record(session)[sc["Energy"]]))

    def test_friend_requests_go_to_known_players_once(self):
        session, other = self.new_player(), self.new_player()
        uid, pid = self.p["Fields"]["Uid"], self.p["Player"]["Id"]
        other_id = str(self.record(other)[self.p["Player"]["Id"]])
        unknown, again = "No such player.", "You have asked this player already."
        # Ids the world knows: another player, a group's seed member, a
        # ranking opponent; each is asked once, by either path.
        for target in (other_id, "p4", "opp-0"):
            self.assertEqual(1, self.game("FriendRequest", [(uid, target)], session)[0], target)
            self.refused("FriendRequest", [(uid, target)], session, again)
            self.refused("ActionRequestPath", [(pid, target)], session, again)
        self.assertEqual(1, self.game("ActionRequestPath", [(pid, "p5")], session)[0])
        self.refused("FriendRequest", [(uid, "p5")], session, again)
        for target in ("-5", "p99", ""):
            self.refused("FriendRequest", [(uid, target)], session, unknown)
            self.refused("ActionRequestPath", [(pid, target)], session, unknown)
        # The other player holds the one request; refused, it may be sent again.
        f, fl = self.p["Friends"], self.p["Fields"]
        waiting = self.game("FriendRequests", (), other)[1][f["RequestMember"]]
        self.assertEqual(1, len(waiting), waiting)
        self.assertEqual(1, self.game("FriendRequestAnswer", [(fl["PlayerIdField"], waiting[0][f["Uid"]]),
                                                              (fl["Action"], f["RefuseValue"])], other)[0])
        self.assertEqual(1, self.game("FriendRequest", [(uid, other_id)], session)[0])

    def test_a_material_use_takes_its_cost_gives_its_card_and_keeps_the_progress(self):
        session, other = self.new_player(), self.new_player()
        c, rec, coins = self.p["Cards"], self.p["Records"], self.p["Screens"]["Coins"]

        def materials(who):
            return {m[c["MaterialTemplate"]]: (m[c["MaterialCurrent"]], m[c["MaterialMaximum"]], m[c["MaterialCost"]])
                    for m in self.game("Materials", (), who)[1][c["MaterialList"]]}

        def owned(template):
            return sum(1 for card in self.game("Cards", (), session)[1][self.p["Collections"]["StoreCards"]]
                       if card[rec["TemplateId"]] == template)

        def use(template, all_mode="0"):
            return self.game("MaterialUse", [(c["MaterialTemplate"], template), (c["MaterialAllField"], all_mode)], session)

        # The kit's 3-star material 103 at 2 of 10, 40 coins a step of 3.
        self.assertEqual(("2", "10", "40"), materials(session)["103"])
        start, cards = int(self.record(session)[coins]), owned("103")
        self.assertEqual(1, use("103")[0])
        self.assertEqual((start - 40, cards + 1), (int(self.record(session)[coins]), owned("103")))
        self.assertEqual("5", materials(session)["103"][0])
        # The all switch on: the one step the screen confirms, paid once, and
        # the answer says so; the last step stops at the maximum.
        answer = use("103", "1")
        self.assertEqual((1, "8", "40"), (answer[0], answer[1][c["MaterialCurrent"]], answer[1][c["MaterialCost"]]))
        self.assertEqual((start - 80, "8"), (int(self.record(session)[coins]), materials(session)["103"][0]))
        self.assertEqual("10", use("103", "1")[1][c["MaterialCurrent"]])
        self.assertEqual((start - 120, "10"), (int(self.record(session)[coins]), materials(session)["103"][0]))
        # At its maximum (and the kit's 102 starts there), or unknown: refused,
        # nothing taken.
        # A switch other than 1 or 0 likewise.
        for template, switch in (("103", "0"), ("102", "0"), ("-5", "0"), ("104", "2")):
            self.refused("MaterialUse", [(c["MaterialTemplate"], template), (c["MaterialAllField"], switch)], session,
                         "These materials cannot be used now.")
        self.assertEqual((start - 120, cards + 3), (int(self.record(session)[coins]), owned("103")))
        # The progress is the player's own.
        self.assertEqual("2", materials(other)["103"][0])

    def test_answers_carry_the_members_their_screens_read(self):
        session = self.new_player()
        d, c = self.p["Dialogs"], self.p["Cards"]
        quote = self.game("GoodsQuote", (), session)[1]
        self.assertTrue(quote[d["GoodsName"]] and int(quote[d["GoodsPrice"]]) > 0, quote)
        rows = self.game("AnswerRowsList", (), session)[1][d["AnswerRows"]]
        self.assertTrue(rows and all(r[d["AnswerRowName"]] for r in rows), rows)
        counts = self.game("CollectCounts", (), session)[1]
        self.assertIsInstance(counts["1"][c["CollectId"]], int)
        self.assertIsInstance(counts["1"][c["CollectCount"]], int)
        # Each slot's collectable is one the game's texts describe, so its
        # information label has a text, and the slots are told apart.
        with open(os.path.join(KIT, "Texts", "strings_en.json"), encoding="utf-8") as f:
            texts = json.load(f)
        ids = [counts[str(i + 1)][c["CollectId"]] for i in range(len(counts))]
        self.assertEqual(len(ids), len(set(ids)), ids)
        for item_id in ids:
            self.assertIn(c["CollectKeyPrefix"] + str(item_id), texts)
        m = self.p["Members"]
        change = self.game("GroupChange", (), session)[1]
        self.assertTrue(change[m["SocketTextA"]] and change[m["SocketTextB"]], change)
        self.assertIsInstance(change[m["SocketPort"]], int)


if __name__ == "__main__":
    unittest.main(verbosity=2)
