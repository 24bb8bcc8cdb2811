#!/usr/bin/env python3
"""The game server's campaign routes on their own: stage battles move stars,
open the next stage and chapter and charge the attempt's energy won or lost; every gate
(a closed stage, too little energy, no free attempt and too few gems, an
incomplete stage's runs, a used-up challenge) refuses and changes nothing;
state is kept per player and written to campaign.json.

Needs the registry's JSON table in PROTOCOL_JSON.
"""
import copy
import json
import os
import shutil
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Tools", "Peers"))
import game_battle  # noqa: E402
import game_campaign  # noqa: E402
import game_inventory  # noqa: E402
import game_server  # noqa: E402
import game_services  # noqa: E402
import game_world  # noqa: E402
import peerlib  # noqa: E402

PROTOCOL = peerlib.load_protocol(os.environ["PROTOCOL_JSON"]) if "PROTOCOL_JSON" in os.environ else None


class CampaignRoutes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if PROTOCOL is None:
            raise unittest.SkipTest("PROTOCOL_JSON names the registry's table")
        cls.c = PROTOCOL["Campaign"]
        cls.b = PROTOCOL["Battle"]

    def make(self, **scenario):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder, True)
        scenario.setdefault("player", {"energy": 30, "gold": 500, "gem": 50})
        return game_campaign.Campaign(PROTOCOL, scenario, self.folder, game_battle.Battles(PROTOCOL))

    def progress(self, campaign, uid=None):
        data = campaign.route("CampaignProgress", [], uid)["data"]
        stages = {r[self.c["RowId"]]: r[self.c["ProgressStars"]] for r in data[self.c["ProgressStages"]]}
        chapters = {r[self.c["RowId"]]: r[self.c["ProgressOpen"]] for r in data[self.c["ProgressChapters"]]}
        return stages, chapters

    def fight(self, campaign, stage, uid=None):
        return campaign.route("FightMode0", [[self.b["OpponentField"], stage], [self.b["ManualField"], "1"]], uid)

    def test_stage_battles_move_stars_open_the_next_stage_and_chapter_and_charge_energy_won_or_lost(self):
        campaign = self.make(stages=[{"id": "11", "stars": 3}, {"id": "12", "stars": 3}], lose=["12"])
        self.assertTrue(campaign.handles("FightMode0", [[self.b["OpponentField"], "13"]]))
        self.assertFalse(campaign.handles("FightMode0", [[self.b["OpponentField"], "opp-1"]]))
        # Stage 21 (chapter 2) is closed until chapter 1's last stage is won.
        self.assertEqual(0, self.fight(campaign, "21")["code"])
        self.assertEqual({"1": 1, "2": 0}, self.progress(campaign)[1])
        answer = self.fight(campaign, "13")["data"]
        info = answer[self.b["ResultInfoMember"]]
        self.assertEqual("1", answer[self.b["ResultMember"]])
        self.assertEqual("1", info[self.c["WinGradeMember"]])
        self.assertEqual(30 - 7, info[self.c["EnergyMember"]])
        stages, chapters = self.progress(campaign)
        self.assertEqual({"11": 3, "12": 3, "13": 1}, stages)
        self.assertEqual({"1": 1, "2": 1}, chapters)
        # A lost battle: no star, but the attempt's energy; a complete stage
        # costs its repeat cost, won or lost.
        lost = self.fight(campaign, "12")["data"]
        self.assertEqual("2", lost[self.b["ResultMember"]])
        self.assertEqual(23 - 4, lost[self.b["ResultInfoMember"]][self.c["EnergyMember"]])
        repeat = self.fight(campaign, "11")["data"][self.b["ResultInfoMember"]]
        self.assertEqual(19 - 3, repeat[self.c["EnergyMember"]])
        self.assertEqual(3, self.progress(campaign)[0]["11"])
        with open(os.path.join(self.folder, "campaign.json")) as f:
            saved = json.load(f)
        self.assertEqual(16, saved["player"]["energy"])

    def test_a_refill_landing_while_a_stage_battle_charges_the_records_energy_is_kept(self):
        # The campaign charges the energy of the player's record (the
        # figure home shows). Each time the battle's thread reads an energy
        # figure, a refill of 20 starts on a second thread and changes the
        # record in one step as the world's refill does; the battle waits a
        # moment for it, so a refill lands between the charge's read and its
        # write unless the charge holds the players' lock across both.
        campaign = self.make(stages=[{"id": "11", "stars": 3}, {"id": "12", "stars": 3}])
        member = PROTOCOL["Screens"]["Energy"]
        players = game_world.Players(PROTOCOL, {"template": {member: 30}}, self.folder)
        players.logged_in("walker", "1001")
        campaign.pool = game_server.RecordEnergy(players, "walker", member)
        original, battle, refills = game_services.whole, threading.current_thread(), []

        def refill():
            # A read and a later write of its own would race the charge
            # whenever the moment the battle waits runs out first (a loaded
            # machine), and lose the charge by the test's own doing.
            players.adjust("walker", lambda record: {member: original(record[member]) + 20})

        def reading(value, default=0):
            if threading.current_thread() is battle:
                refills.append(threading.Thread(target=refill))
                refills[-1].start()
                refills[-1].join(0.3)
            return original(value, default)

        game_services.whole = reading
        try:
            answer = self.fight(campaign, "13")
        finally:
            game_services.whole = original
        for thread in refills:
            thread.join()
        self.assertEqual("1", answer["data"][self.b["ResultMember"]], answer)
        self.assertGreaterEqual(len(refills), 2, "a refill landed before and during the charge")
        self.assertEqual(30 - 7 + 20 * len(refills), players.record("walker")["data"][member])

    def test_a_stages_first_win_alone_gives_the_card_the_scenario_names_for_it(self):
        campaign = self.make(stages=[{"id": "11", "stars": 1}], first_clear={"12": "105"}, lose=["13"])
        card = self.c["CardPrefix"] + "_"
        won = lambda stage: self.fight(campaign, stage)["data"][self.b["ResultInfoMember"]][self.c["RewardListB"]]
        self.assertEqual([card + "101", card + "105"], won("12"))
        # The second win of the stage, and the first win of a stage the
        # scenario names no card for, give the plain card only.
        self.assertEqual([card + "101"], won("12"))
        self.assertEqual([card + "101"], won("11"))
        # A lost first battle gives nothing, and leaves the stage's first win
        # to come; it costs the incomplete stage's energy (7) all the same.
        before = campaign.player(None)["energy"]
        lost = self.fight(campaign, "13")["data"][self.b["ResultInfoMember"]]
        self.assertNotIn(self.c["RewardListB"], lost)
        self.assertEqual((before - 7, 0), (lost[self.c["EnergyMember"]], self.progress(campaign)[0].get("13", 0)))

    def test_every_card_a_won_battle_or_run_lists_joins_the_players_collection_under_an_id_of_its_own(self):
        campaign = self.make(stages=[{"id": "11", "stars": 3}], first_clear={"12": "105"}, lose=["13"],
                             player={"energy": 60, "gold": 0, "gem": 50}, attempts={"b": {"multi_price": 5}},
                             challenges=[{self.c["ChallengeId"]: "ch1", self.c["ChallengeCount"]: 0, self.c["ChallengeMax"]: 3}])
        rec = PROTOCOL["Records"]
        starter = {rec["CardId"]: "c1", rec["TemplateId"]: "101", rec["Level"]: 3, "exp": 40}
        inventory = game_inventory.Inventory(PROTOCOL, {"cards": [starter], "card_templates": {"101": {}, "102": {}, "105": {}}},
                                             self.folder)
        campaign.collection = inventory
        owned = lambda: inventory.card_list()[PROTOCOL["Collections"]["StoreCards"]]
        stage = self.c["StageIdField"]
        # Each request, and the templates of the cards it adds, in order: a
        # stage's first win pays the plain card and the named one, a second
        # win the plain one; a lost or refused battle and a seeded player's
        # win add none; the runs add each run's card (and the multi-run its
        # second part's card); the challenge fight the cards of its list the
        # card table knows.
        cases = [
            ("first win", "FightMode0", [[self.b["OpponentField"], "12"]], None, ["101", "105"]),
            ("second win", "FightMode0", [[self.b["OpponentField"], "12"]], None, ["101"]),
            ("lost", "FightMode0", [[self.b["OpponentField"], "13"]], None, []),
            ("closed stage", "FightMode0", [[self.b["OpponentField"], "21"]], None, []),
            ("another player's win", "FightMode0", [[self.b["OpponentField"], "11"]], "u2", []),
            ("one run", "StageRun", [[stage, "11"]], None, ["101"]),
            ("three runs", "StageRun", [[stage, "11"], [self.c["RunModeField"], "1"]], None, ["101", "102", "101"]),
            ("multi-run", "StageMultiRun", [[self.c["StageCodeField"], "b"]], None, ["101", "102", "101", "102"]),
            ("challenge fight", "FightStage", [[self.b["TextField"], "ch1"]], None, ["101"]),
        ]
        for name, route, form, uid, added in cases:
            before = len(owned())
            answer = campaign.route(route, form, uid)
            self.assertEqual(added, [card[rec["TemplateId"]] for card in owned()[before:]], name)
            self.assertEqual(0 if name == "closed stage" else 1, answer.get("code", 1), name)
        # The new cards start at the table's first level; every id is the
        # card's own, the starter's untouched; the inventory keeps them.
        cards = owned()
        self.assertEqual(starter, cards[0])
        self.assertEqual(1 + 2 + 1 + 1 + 3 + 4 + 1, len(cards))
        self.assertEqual(len(cards), len({card[rec["CardId"]] for card in cards}))
        self.assertTrue(all((card[rec["Level"]], card["exp"]) == (0, 0) for card in cards[1:]))
        with open(os.path.join(self.folder, "inventory.json")) as f:
            self.assertEqual(cards, json.load(f)["cards"])
        # Without an inventory the battles pay as before and keep no card.
        alone = self.make(first_clear={"12": "105"}, stages=[{"id": "11", "stars": 1}])
        self.assertEqual(2, len(self.fight(alone, "12")["data"][self.b["ResultInfoMember"]][self.c["RewardListB"]]))

    def test_a_player_on_the_first_guide_plays_the_stage_battle_by_hand_and_its_last_move_brings_the_stage_result(self):
        campaign = self.make(stages=[{"id": "11", "stars": 0}])
        b = self.b
        # Asked for by hand while on the first guide: no result yet, the
        # player's side holds the guide's two cards.
        started = campaign.route("FightMode0", [[b["OpponentField"], "11"], [b["ManualField"], "1"]], None, None, True)["data"]
        self.assertEqual("0", started[b["ResultMember"]])
        keys = [c[b["CardKey"]] for c in started[b["FirstSideMember"]][b["FighterCards"]]]
        self.assertIn(b["GuideTargetA"], keys)
        self.assertIn(b["GuideTargetB"], keys)
        token = started[b["TokenMember"]]
        first = campaign.battles.move([[PROTOCOL["Fields"]["Token"], token], [b["KeysField"], "a_c1"]])["data"]
        self.assertEqual("0", first[b["ResultMember"]])
        # After the opponent's attack (a 1030 of the second side) the move's
        # replay has health events of the guide's two cards, further attacks
        # between them, the second card's last.
        events = [e for step in first[b["LogMember"]] for e in step[b["StepEvents"]]]
        kinds = [(e[b["EventType"]], (e.get(b["EventTargets"]) or [None])[0], e.get(b["EventActor"])) for e in events]
        attack = kinds.index(("1030", b["SidePrefixA"], b["SidePrefixB"] + "c1"))
        guide_a = kinds.index(("1040", b["GuideTargetA"], None))
        self.assertEqual(("1040", b["GuideTargetB"], None), kinds[-1])
        self.assertLess(attack, guide_a)
        self.assertIn(("1030", b["SidePrefixA"], b["SidePrefixB"] + "c2"), kinds[guide_a:-1])
        won = campaign.battles.move([[PROTOCOL["Fields"]["Token"], token], [b["KeysField"], ""]])["data"]
        self.assertEqual("1", won[b["ResultMember"]])
        self.assertEqual("1", won[b["ResultInfoMember"]][self.c["WinGradeMember"]])
        self.assertEqual(1, self.progress(campaign)[0]["11"])
        # Once the guide is done (or played automatically) the server plays
        # the battle alone, as for every other player.
        for guided, manual in ((False, "1"), (True, "0")):
            alone = campaign.route("FightMode0", [[b["OpponentField"], "11"], [b["ManualField"], manual]], None, None, guided)["data"]
            self.assertEqual("1", alone[b["ResultMember"]])

    def test_a_player_who_played_before_starts_on_its_stages_and_attempts_and_a_bad_seed_is_refused(self):
        campaign = self.make(stages=[{"id": "11", "stars": 1}])
        campaign.start_from({"stages": [{"id": "11", "stars": 3}, {"id": "12", "stars": 3}, {"id": "13", "stars": 1}],
                             "attempts": {"b": {"entry": 1, "free": 0, "can_pay": 0}}})
        stages, chapters = self.progress(campaign)
        self.assertEqual({"11": 3, "12": 3, "13": 1}, stages)
        self.assertEqual({"1": 1, "2": 1}, chapters, "the won last stage of chapter 1 opens chapter 2")
        state = campaign.route("StageState", [[self.c["StageCodeField"], "b"]])["data"]
        self.assertEqual((1, 0, 0), (state[self.c["EntryFlag"]], state[self.c["FreeCount"]], state[self.c["PayAllowed"]]))
        # No attempt left: refused, the gems kept; a stage with a step won
        # runs, one without is refused.
        self.assertEqual(0, campaign.route("StageAttempt", [[self.c["StageCodeField"], "1"]])["code"])
        self.assertEqual(50, campaign.player(None)["gem"])
        self.assertIn(self.c["ItemList"], campaign.route("StageRun", [[self.c["StageIdField"], "13"]])["data"])
        self.assertEqual(0, campaign.route("StageRun", [[self.c["StageIdField"], "14"]])["code"])
        with open(os.path.join(self.folder, "campaign.json")) as f:
            self.assertEqual(1, json.load(f)[campaign.OWN_KEY]["stages"]["13"])
        for seed in ({"stages": [{"id": "99", "stars": 1}]}, {"stages": [{"id": "11", "stars": 4}]},
                     {"stages": [{"id": "11", "stars": 0}]}, {"attempts": {"zz": {"free": 1}}}):
            with self.assertRaises(ValueError, msg=seed):
                self.make().start_from(seed)

    def test_gates_refuse_and_change_nothing_and_players_are_apart(self):
        campaign = self.make(player={"energy": 4, "gold": 0, "gem": 12},
                             attempts={"b": {"free": 1, "price": 10, "can_pay": 1, "multi_price": 5}},
                             challenges=[{self.c["ChallengeId"]: "ch1", self.c["ChallengeCount"]: 0, self.c["ChallengeMax"]: 1}])
        self.assertEqual(0, self.fight(campaign, "11")["code"])  # energy 4 < 5
        self.assertEqual({}, self.progress(campaign)[0])
        code = [[self.c["StageCodeField"], "b"]]
        self.assertEqual(12, campaign.route("StageAttempt", code)["data"][self.c["GemsMember"]])  # the free one
        self.assertEqual(2, campaign.route("StageAttempt", code)["data"][self.c["GemsMember"]])  # paid 10
        self.assertEqual(0, campaign.route("StageAttempt", code)["code"])  # 2 gems < 10
        self.assertEqual(0, campaign.route("StageMultiRun", code)["code"])  # 2 gems < 5
        # A code no chapter or stage has is refused by each attempt request
        # and keeps nothing: a multi-run of it paid its cards and coins for
        # free, and each made-up code grew the kept attempts.
        attempts = copy.deepcopy(campaign.player(None)["attempts"])
        for made_up in ("-5", "c9", "", "x" * 200):
            for name in ("StageState", "StageAttempt", "StageMultiRun"):
                self.assertEqual(0, campaign.route(name, [[self.c["StageCodeField"], made_up]]).get("code", 1), (name, made_up))
        self.assertEqual(attempts, campaign.player(None)["attempts"])
        # The chapter's id and the stage code both name the chapter's stages.
        self.assertEqual(1, campaign.route("StageState", [[self.c["StageCodeField"], "1"]]).get("code", 1))
        self.assertEqual(0, campaign.route("StageRun", [[self.c["StageIdField"], "11"]])["code"])  # no step won
        fight = [[self.b["TextField"], "ch1"]]
        self.assertTrue(campaign.handles("FightStage", fight))
        self.assertIn(self.b["ResultInfoMember"], campaign.route("FightStage", fight)["data"])
        self.assertEqual(0, campaign.route("FightStage", fight)["code"])  # used up
        reset = campaign.route("ChallengeReset", [[self.c["ChallengeIdField"], "ch1"]])
        self.assertEqual(0, reset["code"])  # 2 gems < 5
        # Another player has its own state.
        other = campaign.route("ChallengeRefresh", [[self.c["ChallengeIdField"], "ch1"]], "u2")["data"]
        self.assertEqual(0, other[self.c["ChallengeMember"]][self.c["ChallengeCount"]])
        self.assertEqual(1, campaign.route("ChallengeRefresh", [[self.c["ChallengeIdField"], "ch1"]])["data"]
                         [self.c["ChallengeMember"]][self.c["ChallengeCount"]])

    def test_a_multi_run_needs_a_won_stage_and_its_energy_and_takes_its_price(self):
        code = [[self.c["StageCodeField"], "b"]]
        gems, energy = self.c["GemsMember"], self.c["EnergyMember"]
        # Each case: the scenario, then whether the multi-run is taken. The
        # stage's repeat cost is 3 energy, three runs 9; the campaign's price
        # stands where the attempt state names none.
        cases = [
            ("no stage won", dict(player={"energy": 30, "gold": 0, "gem": 50}, multi_price=5), False),
            ("too little energy", dict(stages=[{"id": "11", "stars": 1}], player={"energy": 8, "gold": 0, "gem": 50},
                                       multi_price=5), False),
            ("too few gems", dict(stages=[{"id": "11", "stars": 1}], player={"energy": 30, "gold": 0, "gem": 4},
                                  multi_price=5), False),
            ("won, with energy and gems", dict(stages=[{"id": "11", "stars": 1}], player={"energy": 9, "gold": 0, "gem": 5},
                                               multi_price=5), True),
        ]
        for name, scenario, taken in cases:
            campaign = self.make(**scenario)
            self.assertEqual(5, campaign.route("StageState", code)["data"][self.c["MultiRunPrice"]], name)
            before = copy.deepcopy(campaign.player(None))
            answer = campaign.route("StageMultiRun", code)
            if not taken:
                self.assertEqual(0, answer["code"], name)
                self.assertEqual(before, campaign.player(None), name)
                continue
            data = answer["data"]
            self.assertEqual((0, 0, "0"), (data[gems], data[energy], data[self.c["PlayerMember"]][energy]), name)
            # Nothing is left for a second one.
            self.assertEqual(0, campaign.route("StageMultiRun", code)["code"], name)

    def test_runs_of_a_complete_stage_and_the_multi_run_answer_their_items(self):
        campaign = self.make(stages=[{"id": "11", "stars": 3}], attempts={"b": {"multi_price": 5}})
        many = campaign.route("StageRun", [[self.c["StageIdField"], "11"], [self.c["RunModeField"], "1"]])["data"]
        self.assertEqual("1", many[self.c["RunModeField"]])
        self.assertEqual(30 - 3 * 3, many[self.c["EnergyMember"]])
        self.assertIn(self.c["CardPairPrefix"] + "_201_2", many[self.c["ItemList"]])
        # Several runs name the battles they left in the records; one run names none.
        self.assertEqual({self.c["RecordCount"]: "3"}, many[self.c["RecordMember"]])
        once = campaign.route("StageRun", [[self.c["StageIdField"], "11"]])["data"]
        self.assertNotIn(self.c["RecordMember"], once)
        self.assertNotIn(self.c["FollowUpMember"], once)  # 18 energy left: more runs
        # One run that leaves too little energy for another (the stage's
        # repeat cost is 3) names the follow-up, the energy a run needs;
        # several runs never do.
        for energy, follow in ((6, None), (5, "3"), (3, "3")):
            low = self.make(stages=[{"id": "11", "stars": 3}], player={"energy": energy, "gold": 0, "gem": 0})
            data = low.route("StageRun", [[self.c["StageIdField"], "11"]])["data"]
            self.assertEqual(follow, data.get(self.c["FollowUpMember"]), energy)
        low = self.make(stages=[{"id": "11", "stars": 3}], player={"energy": 9, "gold": 0, "gem": 0})
        many = low.route("StageRun", [[self.c["StageIdField"], "11"], [self.c["RunModeField"], "1"]])["data"]
        self.assertNotIn(self.c["FollowUpMember"], many)
        # A stage the scenario gives a prize card: its runs' first run gives
        # it, the others (and other stages' runs) their plain cards.
        prized = self.make(stages=[{"id": "11", "stars": 3}, {"id": "12", "stars": 3}], run_cards={"11": "105"})
        card = lambda items: [i for i in items if i.startswith(self.c["CardPrefix"] + "_") and not i.startswith(self.c["CardPairPrefix"])]
        for stage, many, cards in (("11", False, ["105"]), ("11", True, ["105", "102", "101"]), ("12", False, ["101"])):
            form = [[self.c["StageIdField"], stage]] + ([[self.c["RunModeField"], "1"]] if many else [])
            items = prized.route("StageRun", form)["data"][self.c["ItemList"]]
            self.assertEqual([self.c["CardPrefix"] + "_" + c for c in cards], card(items), (stage, many))
        # A stage with one of its three steps won (whose popup offers the
        # runs) may be run too.
        partial = self.make(stages=[{"id": "11", "stars": 1}])
        self.assertIn("data", partial.route("StageRun", [[self.c["StageIdField"], "11"]]))
        multi = campaign.route("StageMultiRun", [[self.c["StageCodeField"], "b"]])["data"]
        self.assertEqual(45, multi[self.c["GemsMember"]])
        self.assertEqual(3, len(multi[self.c["RunList"]]))
        opponents = campaign.route("CampaignOpponents", [[self.c["StageIdField"], "11"], [self.c["ModeField"], "2"]])["data"]
        self.assertEqual(2, len(opponents))
        self.assertEqual(0, campaign.route("CampaignOpponents", [[self.c["StageIdField"], "../x"]])["code"])


if __name__ == "__main__":
    unittest.main()
