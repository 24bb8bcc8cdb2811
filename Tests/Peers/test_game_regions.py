#!/usr/bin/env python3
"""The game server's spots and regions, straight on their state with a
clock of the test's own: the status counts, the challenge's gates and the
series cooldown, the skip's cost, the paid action, the region battle's
opponent check, and the spot detail, action, speed-up, shop and battle
gates; every refusal leaves the balance and the state as they were.

Needs the registry's JSON table in PROTOCOL_JSON.
"""
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Tools", "Peers"))
import game_battle  # noqa: E402
import game_regions  # noqa: E402
import game_server  # noqa: E402
import peerlib  # noqa: E402

PROTOCOL = peerlib.load_protocol(os.environ["PROTOCOL_JSON"]) if "PROTOCOL_JSON" in os.environ else None


class Clock:
    def __init__(self):
        self.now = 1000.0

    def __call__(self):
        return self.now


class RegionRoutes(unittest.TestCase):
    def setUp(self):
        if PROTOCOL is None:
            raise unittest.SkipTest("PROTOCOL_JSON names the registry's table")
        self.folder = tempfile.TemporaryDirectory()
        self.r, self.f, self.b = PROTOCOL["Regions"], PROTOCOL["Fields"], PROTOCOL["Battle"]
        self.clock = Clock()

    def tearDown(self):
        self.folder.cleanup()

    def regions(self, **seed):
        # A folder of its own for each: a kept regions.json is read back, and
        # each case starts from its own seed.
        self.state = tempfile.mkdtemp(dir=self.folder.name)
        return game_regions.Regions(PROTOCOL, seed, self.state, game_battle.Battles(PROTOCOL), self.clock)

    def kept(self):
        with open(os.path.join(self.state, "regions.json"), encoding="utf-8") as f:
            return json.load(f)

    def refused(self, regions, name, form=()):
        before = self.kept()
        with self.assertRaises(game_regions.Refusal):
            regions.answer(name, list(form))
        self.assertEqual(before, self.kept(), name + " changed the state")

    def test_the_status_holds_six_regions_of_five_sites(self):
        status = self.regions(level=15, attempts_used=3).answer("RegionStatus", [])
        self.assertEqual(6, len(status[self.r["RegionList"]]))
        for region in status[self.r["RegionList"]]:
            self.assertEqual(5, len(region[self.r["Sites"]]))
        self.assertEqual("15", status[self.r["FeatureLevel"]])
        self.assertEqual("3", status[self.r["Counters"]][self.r["AttemptsUsed"]])
        self.assertEqual("0", status[self.r["CooldownSeconds"]])

    def test_the_fifth_challenge_starts_the_cooldown_and_the_gates_hold(self):
        regions = self.regions(attempts_used=3, gold=20)
        data = regions.answer("RegionChallenge", [])
        self.assertIn(self.r["Opponent"], data)
        self.assertEqual(7, len(data[self.r["Opponent"]][self.r["OpponentRewards"]]))
        self.refused(regions, "RegionChallenge")  # an opponent is active
        regions.answer("RegionQuit", [])
        self.refused(regions, "RegionQuit")  # none any more
        regions.answer("RegionChallenge", [])  # the fifth attempt
        regions.answer("RegionQuit", [])
        self.assertEqual("600", regions.answer("RegionStatus", [])[self.r["CooldownSeconds"]])
        self.refused(regions, "RegionChallenge")  # the cooldown runs
        self.assertIn(self.r["FeatureLevel"], regions.answer("RegionPending", []), "no opponent: the pending state")

    def test_the_skip_costs_five_per_started_ten_minutes(self):
        for seconds, cost in ((1, 5), (600, 5), (601, 10), (1201, 15)):
            regions = self.regions(cooldown=seconds, gold=100)
            data = regions.answer("RegionSkip", [])
            self.assertEqual(str(cost), data[self.r["SkipCost"]], seconds)
            self.assertEqual(100 - cost, data[self.r["BalanceMember"]], seconds)
            self.assertEqual("0", regions.answer("RegionStatus", [])[self.r["CooldownSeconds"]])
            self.refused(regions, "RegionSkip")  # no cooldown runs any more
        self.refused(self.regions(cooldown=1201, gold=14), "RegionSkip")  # short of gold

    def test_the_paid_action_is_free_first_then_ten_more_each_time(self):
        regions = self.regions(gold=25)
        self.refused(regions, "RegionPaidAction")  # no opponent
        regions.answer("RegionChallenge", [])
        first = regions.answer("RegionPaidAction", [])
        self.assertEqual(25, first[self.r["BalanceMember"]])
        self.assertEqual("10", first[self.r["Counters"]][self.r["ActionCost"]])
        self.assertEqual(15, regions.answer("RegionPaidAction", [])[self.r["BalanceMember"]])
        self.refused(regions, "RegionPaidAction")  # 20 more than the 15 left

    def test_the_region_battle_must_name_the_active_opponent(self):
        regions = self.regions(level=15, win_levels=10)
        self.refused(regions, "FightMode10", [(PROTOCOL["Player"]["Id"], "rival-1")])  # no opponent yet
        opponent = regions.answer("RegionChallenge", [])[self.r["Opponent"]]
        self.refused(regions, "FightMode10", [(PROTOCOL["Player"]["Id"], "someone-else")])
        data = regions.answer("FightMode10", [(self.f["Common"], "1"), (PROTOCOL["Player"]["Id"], opponent[self.r["OpponentId"]])])
        self.assertEqual("1", data[self.b["ResultMember"]])
        self.assertTrue(data[self.b["LogMember"]], "the canned log")
        self.assertEqual("25", regions.answer("RegionStatus", [])[self.r["FeatureLevel"]])
        self.assertNotIn(self.r["Opponent"], regions.answer("RegionPending", []))

    def test_spot_routes_check_their_ids_and_gates(self):
        regions = self.regions(gold=40)
        spot = self.f["SpotId"]
        self.refused(regions, "SpotDetail", [(spot, "99")])
        self.refused(regions, "SpotDetail", [(spot, "x")])
        self.refused(regions, "SpotSpeedUp")  # no detail asked for
        # The held spot's mark collects once.
        self.assertEqual(50, regions.answer("SpotAction", [(spot, "2")])[self.r["BalanceMember"]])
        self.refused(regions, "SpotAction", [(spot, "2")])
        self.refused(regions, "SpotAction", [(spot, "1")])  # not held
        # Spot 3 cools down for 900 s, above its threshold 300: no battle;
        # the speed-up charges two gold a started minute and clears it.
        detail = regions.answer("SpotDetail", [(spot, "3")])[self.r["Spot"]]
        self.assertEqual(900, detail[self.r["CooldownSeconds"]])
        self.assertEqual(300, detail[self.r["CooldownThreshold"]])
        self.refused(regions, "FightMode11", [(self.b["NumberField"], "3")])
        data = regions.answer("SpotSpeedUp", [])
        self.assertEqual(30, data[self.r["SpeedUpCharge"]])
        self.assertEqual(20, data[self.r["BalanceMember"]])
        result = regions.answer("FightMode11", [(self.b["NumberField"], "3")])
        self.assertEqual("1", result[self.b["ResultMember"]])
        self.assertEqual(["30 coins"], result[self.b["ResultInfoMember"]][self.r["RewardTexts"]])
        # Its progress is gone now: the next battle is refused.
        self.refused(regions, "FightMode11", [(self.b["NumberField"], "3")])
        self.assertEqual("1", regions.answer("SpotList", [])[self.r["HeaderSecond"]])

    def test_a_killed_spot_collect_credits_its_gems_once_after_the_restart(self):
        """The held spot's collect with the shops' wallet, stopped by a kill
        before its first write, between its write and the wallet's, or
        after the wallet's: the restart (the regions read back, then handed
        the wallet) shows the gems credited once."""
        import game_shops

        class Killed(BaseException):
            pass

        def start(state):
            shops = game_shops.Shops(PROTOCOL, {"shop": {"balances": {"coins": 0, "gems": 40, "third": 0}}}, state)
            regions = game_regions.Regions(PROTOCOL, {}, state, game_battle.Battles(PROTOCOL), self.clock)
            regions.wallet = shops
            regions.settle()
            regions.save()
            return regions, shops

        def killed():
            raise Killed()
        spot = self.f["SpotId"]
        for point in ("first write", "wallet write", "last write"):
            with self.subTest(killed_at=point):
                state = tempfile.mkdtemp(dir=self.folder.name)
                regions, shops = start(state)
                writes = {"n": 0}
                save = regions.save

                def regions_save():
                    writes["n"] += 1
                    if (point, writes["n"]) in (("first write", 1), ("last write", 2)):
                        raise Killed()
                    save()
                regions.save = regions_save
                if point == "wallet write":
                    shops.save = killed
                with self.assertRaises(Killed):
                    regions.answer("SpotAction", [(spot, "2")])
                regions, shops = start(state)
                if point == "first write":
                    self.assertEqual(40, shops.balance("gems"), "nothing landed")
                    regions.answer("SpotAction", [(spot, "2")])
                self.assertEqual(40 + game_regions.COLLECTED_GEMS, shops.balance("gems"), "credited once")
                self.assertEqual(0, regions.find_spot(2)["mark"])
                with open(os.path.join(state, "regions.json"), encoding="utf-8") as f:
                    self.assertNotIn("owed", json.load(f), "the debt settled")
                with self.assertRaises(game_regions.Refusal):
                    regions.answer("SpotAction", [(spot, "2")])
                regions, shops = start(state)
                self.assertEqual(40 + game_regions.COLLECTED_GEMS, shops.balance("gems"))

    def test_the_shop_sells_each_goods_once_within_the_balance(self):
        regions = self.regions(gold=100)
        goods = regions.answer("SpotShop", [])[self.r["Goods"]]
        self.assertEqual([301, 302], [g[self.r["GoodsId"]] for g in goods])
        self.assertEqual(70, regions.answer("SpotShopBuy", [(self.f["Goods"], "301")])[self.r["BalanceMember"]])
        self.refused(regions, "SpotShopBuy", [(self.f["Goods"], "301")])  # bought already
        self.refused(regions, "SpotShopBuy", [(self.f["Goods"], "302")])  # 500 is above 70
        self.refused(regions, "SpotShopBuy", [(self.f["Goods"], "999")])
        self.assertEqual([302], [g[self.r["GoodsId"]] for g in regions.answer("SpotShop", [])[self.r["Goods"]]])
        self.assertEqual("70", regions.answer("SpotList", [])[self.r["HeaderFirst"]])

    def test_the_game_server_keeps_regions_only_with_the_scenario_member(self):
        with_regions = game_server.GameServerState(PROTOCOL, {"regions": {"no_spots": True}}, self.folder.name)
        self.assertEqual([], with_regions.regions.answer("SpotList", [])[self.r["Spots"]])
        self.assertTrue(os.path.exists(os.path.join(self.folder.name, "regions.json")))
        self.assertIsNone(game_server.GameServerState(PROTOCOL, {}, self.folder.name).regions)


    def test_in_the_playable_world_each_player_keeps_their_own_regions_and_territory(self):
        scenario = {"player": {"template": {}}, "regions": {"gold": 100}, "territory": {"balance": 500, "countdown": 125}}
        state = game_server.GameServerState(PROTOCOL, scenario, self.folder.name)
        self.assertEqual((None, None), (state.regions, state.territory), "no one world's regions beside the players'")
        state.players.logged_in("ann", "1001")
        state.players.logged_in("bo", "1002")
        ann, bo = state.world_of("ann"), state.world_of("bo")
        # Ann buys goods and finishes her territory's build: Bo's gold,
        # goods, territory balance and countdown stay as they were.
        self.assertEqual(70, ann.regions.answer("SpotShopBuy", [(self.f["Goods"], "301")])[self.r["BalanceMember"]])
        self.assertEqual(1, ann.territory.answer("RecordClaim", []).get("code", 1))
        self.assertEqual(100, bo.regions.gold)
        self.assertEqual([301, 302], [g[self.r["GoodsId"]] for g in bo.regions.answer("SpotShop", [])[self.r["Goods"]]])
        self.assertLess(ann.territory.balance, 500)
        self.assertEqual(500, bo.territory.balance)
        self.assertGreater(bo.territory.countdown(), 0)
        # Each player's own folder keeps them, and a restart reads them back.
        for uid in ("1001", "1002"):
            for name in ("regions.json", "territory.json"):
                self.assertTrue(os.path.exists(os.path.join(self.folder.name, "players", uid, name)))
        self.assertFalse(os.path.exists(os.path.join(self.folder.name, "regions.json")))
        again = game_server.GameServerState(PROTOCOL, scenario, self.folder.name)
        again.players.logged_in("ann", "1001")
        again.players.logged_in("bo", "1002")
        self.assertEqual((70, 100), (again.world_of("ann").regions.gold, again.world_of("bo").regions.gold))
        self.assertEqual((ann.territory.balance, 500),
                         (again.world_of("ann").territory.balance, again.world_of("bo").territory.balance))

if __name__ == "__main__":
    unittest.main()
