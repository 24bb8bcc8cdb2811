#!/usr/bin/env python3
"""A client of the game-server peer's reward world: pages of ten with the
next start, entry claims marked for the next list and refused when taken,
special or above the player's level, rune choices, draws and collects, the
step status, claim-all crediting the three resources, achievement pages of
30 with their tabs, claims checked against target and claimed flag, the
chain's successor, and the reward table; each change shows in the next
answer and in rewards.json, and every request is in the peer's record.

Needs the fixture's state folder in PEER_STATE and the registry in
PROTOCOL_JSON.
"""
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_game_server import PROTOCOL, STATE, WireClient  # noqa: E402
import peerlib  # noqa: E402


class RewardWorldWire(WireClient):
    def call(self, name, form=None):
        answer, data = self.send(name, form)
        self.assertEqual(200, answer.status)
        doc = json.loads(data)
        return doc[self.m["Code"]], doc.get(self.m["Data"])

    def record(self):
        with open(os.path.join(STATE, "rewards.json"), encoding="utf-8") as f:
            return json.load(f)

    def test_pages_entries_runes_and_draws(self):
        r, fd = PROTOCOL["Rewards"], PROTOCOL["Fields"]
        code, page = self.call("Page", [(fd["Start"], "0"), (fd["Count"], "10")])
        self.assertEqual((1, 10, 10), (code, len(page[r["PageList"]]), page[r["NextStart"]]))
        code, page = self.call("Page", [(fd["Start"], "10"), (fd["Count"], "10")])
        self.assertEqual((["r11", "r12"], 0), ([row["text_a"] for row in page[r["PageList"]]], page[r["NextStart"]]))
        for start, count in (("-1", "10"), ("x", "10"), ("0", "11"), ("0", "0")):
            self.assertEqual(0, self.call("Page", [(fd["Start"], start), (fd["Count"], count)])[0], (start, count))

        entries = lambda: {e[r["EntryId"]]: e for e in self.call("RewardList")[1][r["EntryList"]]}
        self.assertNotIn("rewards", entries()[1], "peer-only members stay at the peer")
        code, data = self.call("RewardClaim", [(fd["Id"], "1")])
        self.assertEqual(1, code)
        self.assertEqual("50 gold", data[r["TextReward"]])
        self.assertEqual(-1, entries()[1][r["EntryState"]], "a reload shows the claim")
        for refused in ("1", "2", "3", "4", "9", "x"):
            self.assertEqual(0, self.call("RewardClaim", [(fd["Id"], refused)])[0], refused)
        self.assertEqual(0, entries()[3][r["EntryState"]], "the level gate left entry 3 claimable")

        self.assertEqual("2", self.call("RuneStatus")[1][r["RuneStatusB"]])
        self.assertEqual(0, self.call("RuneConfirm", [(r["RuneField"], "9999")])[0])
        self.assertEqual(1, self.call("RuneConfirm", [(r["RuneField"], "5002")])[0])

        self.assertEqual(0, self.call("RewardDraw", [(r["DrawField"], "4")])[0], "a slot outside 0..3")
        code, draw = self.call("RewardDraw", [(r["DrawField"], "0")])
        self.assertEqual((1, [0, 2], 1), (code, draw[r["LitSlots"]], draw[r["CollectCount"]]))
        self.assertEqual({"kind": "1", "sub": "2", "amount": "20"}, draw[r["DrawReward"]])
        self.assertEqual(1, self.call("RewardDraw", [(r["DrawField"], "2")])[0])
        self.assertEqual(0, self.call("RewardDraw", [(r["DrawField"], "2")])[0], "no draw left")
        gems = self.record()["balances"].get(PROTOCOL["Player"]["Currency"], 0)
        code, collected = self.call("RewardCollect")
        self.assertEqual((1, 2, 2), (code, len(collected[r["CollectRewards"]]), collected[r["CollectSlot"]]))
        self.assertEqual(gems + 20, self.record()["balances"][PROTOCOL["Player"]["Currency"]],
                         "the collected gems credited, the third kind's potion not")
        self.assertEqual([], self.call("RewardInfo")[1][r["CollectRewards"]])

        steps = self.call("StepStatus")[1]
        self.assertEqual([0, 100, 250, 400, 600], steps[r["Thresholds"]])
        self.assertEqual(0, self.call("SplitEntry", [(fd["SplitText"], " ")])[0])
        self.assertEqual(1, self.call("SplitEntry", [(fd["SplitText"], "ABCD1234")])[0])

        world = self.record()
        self.assertEqual(["5002"], world["choices"])
        self.assertEqual(["ABCD1234"], world["codes"])
        self.assertIn({"route": "RewardClaim", "id": 1}, world["claims"])

    def test_claim_all_and_the_achievements(self):
        r, fd = PROTOCOL["Rewards"], PROTOCOL["Fields"]
        self.assertEqual(4, len(self.call("RewardListAll")[1][r["ListMember"]]))
        self.assertEqual(1, self.call("RewardClaimAll")[0])
        self.assertEqual([], self.call("RewardListAll")[1][r["ListMember"]], "a reload shows the list claimed")
        self.assertEqual(0, self.call("RewardClaimAll")[0], "nothing left to claim")
        balances = self.record()["balances"]
        self.assertEqual((140, 12, 3), (balances["coins"], balances["gold"], balances["third_coin"]),
                         "the three resources credited, the card not")

        mode = lambda m, p="1": [(fd["Page"], p), (fd["Mode"], str(m))]
        code, page = self.call("AchievementPage", mode(1))
        self.assertEqual((1, "1", "3"), (code, page[r["PageCount"]], page[r["AchieveCount"]]))
        self.assertNotIn("progress", page[r["AchieveList"]][0])
        self.assertEqual(["2"], [a[r["AchieveId"]] for a in self.call("AchievementPage", mode(3))[1][r["AchieveList"]]])
        self.assertEqual(0, self.call("AchievementPage", mode(5))[0])
        self.assertEqual(0, self.call("AchievementPage", mode(1, "0"))[0])

        claim = lambda key, kind="1": self.call("AchievementClaim", [(fd["TextType"], kind), (fd["Id"], key)])
        self.assertEqual(0, claim("2")[0], "below its target")
        self.assertEqual(0, claim("1", "2")[0], "not the achievement type")
        code, data = claim("1")
        self.assertEqual((1, r["TypeGems"], "25", r["NoSuccessor"]),
                         (code, data[fd["TextType"]], data[r["AchieveAmount"]], data[r["AchieveList"]]))
        self.assertEqual(0, claim("1")[0], "claimed already")
        code, data = claim("3")
        self.assertEqual("4", data[r["AchieveList"]][r["AchieveId"]], "the chain's successor")
        progress = {p[r["AchieveId"]]: p for p in self.call("AchievementProgress", mode(1, "0"))[1][r["AchieveList"]]}
        self.assertEqual(r["FlagText"], progress["1"][r["AchieveClaimed"]], "a reload shows the claim")
        self.assertEqual(("8", "n"), (progress["4"][r["AchieveAmount"]], progress["4"][r["AchieveClaimed"]]))
        balances = self.record()["balances"]
        self.assertEqual((180, 37), (balances["coins"], balances["gold"]))
        self.assertEqual("003", "%03d" % self.call("RewardTable")[1][r["TableList"]][0][r["TableOrder"]])
        names = [rec["name"] for rec in peerlib.read_log(os.path.join(STATE, "requests.jsonl"))]
        self.assertIn("AchievementClaim", names)
        self.assertIn("RewardClaimAll", names)


class RunePicks(unittest.TestCase):
    """A reward world whose runes give a number of picks instead of a fixed
    status answers the player's own figures (chosen, on offer, left) and
    refuses a choice past the picks, changing nothing."""

    def test_the_status_counts_the_choices_and_a_choice_past_the_picks_is_refused(self):
        import tempfile
        import game_rewards
        r = PROTOCOL["Rewards"]
        with tempfile.TemporaryDirectory() as folder:
            world = game_rewards.RewardWorld(PROTOCOL, {"runes": {"picks": 2, "keys": ["5001", "5002", "5003"]}}, folder)
            status = lambda: [world.answer("RuneStatus", [])["data"][r[k]] for k in ("RuneStatusA", "RuneStatusB", "RuneStatusC")]
            self.assertEqual(["0", "3", "2"], status())
            for key in ("5001", "5003"):
                self.assertEqual({"data": {}}, world.answer("RuneConfirm", [(r["RuneField"], key)]))
            self.assertEqual(["2", "3", "0"], status())
            refused = world.answer("RuneConfirm", [(r["RuneField"], "5002")])
            self.assertEqual(0, refused["code"])
            self.assertEqual(["5001", "5003"], world.choices)
            self.assertEqual(["2", "3", "0"], status())


class Killed(BaseException):
    """The world's process ends here: nothing after it runs or is written."""


class ClaimsAcrossAKill(unittest.TestCase):
    """A claim that credits the wallet (the shops' file) and clears what it
    claimed (rewards.json) credits it once whatever point a kill stops it
    at: before its first write (nothing claimed, the next claim credits
    it), between its write and the wallet's, or after the wallet's. The
    restart reads both files as the game server does."""

    GEMS = 40

    def scenario(self):
        r = PROTOCOL["Rewards"]
        return {"collect": {"count": 0, "lit": [1], "rewards": [
                    {r["RewardKind"]: "1", r["RewardSubtype"]: "2", r["CollectLineAmount"]: "20"},
                    {r["RewardKind"]: "3", r["RewardSubtype"]: "1", r["CollectLineAmount"]: "1"}]},
                "awaiting": [{r["ListKind"]: r["KindResource2"], r["ListAmount"]: "20"}],
                "achievements": [{r["AchieveId"]: "1", r["AchieveTarget"]: "5", "progress": 5,
                                  "reward_type": r["TypeGems"], "reward_amount": 20}]}

    def start(self, folder):
        import game_rewards
        import game_shops
        # The kept files are read before the stores are made (a new store
        # writes its first state unless a kept one follows), as the game
        # server reads them.
        path = os.path.join(folder, "rewards.json")
        kept = peerlib.read_state(path)
        shops = game_shops.Shops(PROTOCOL, {"shop": {"balances": {"coins": 0, "gems": self.GEMS, "third": 0}}}, folder)
        world = game_rewards.RewardWorld(PROTOCOL, self.scenario(), folder, restoring=kept is not None)
        if kept is not None:
            world.restore(game_rewards.check_kept(path, kept))
        world.use_wallet(shops)
        return world, shops

    def claimed(self, route, world):
        return {"RewardCollect": lambda: world.collect.get("rewards") == [],
                "RewardClaimAll": lambda: world.awaiting == [],
                "AchievementClaim": lambda: world.achievements[0].get("claimed") is True}[route]()

    def form(self, route):
        fd = PROTOCOL["Fields"]
        return [(fd["TextType"], "1"), (fd["Id"], "1")] if route == "AchievementClaim" else []

    def test_a_killed_claim_credits_once_after_the_restart(self):
        import tempfile
        for route in ("RewardCollect", "RewardClaimAll", "AchievementClaim"):
            for point in ("first write", "wallet write", "last write"):
                with self.subTest(route=route, killed_at=point), tempfile.TemporaryDirectory() as folder:
                    world, shops = self.start(folder)
                    writes = {"rewards": 0}
                    save = world.save

                    def rewards_save():
                        writes["rewards"] += 1
                        if (point, writes["rewards"]) in (("first write", 1), ("last write", 2)):
                            raise Killed()
                        save()

                    def shops_save():
                        raise Killed()
                    world.save = rewards_save
                    if point == "wallet write":
                        shops.save = shops_save
                    with self.assertRaises(Killed):
                        world.answer(route, self.form(route))

                    world, shops = self.start(folder)
                    if point == "first write":
                        self.assertEqual(self.GEMS, shops.balance("gems"), "nothing landed")
                        self.assertFalse(self.claimed(route, world), "the claim is still to be made")
                        self.assertIn("data", world.answer(route, self.form(route)))
                    self.assertEqual(self.GEMS + 20, shops.balance("gems"), "credited once")
                    self.assertTrue(self.claimed(route, world))
                    self.assertNotIn("owed", peerlib.read_state(os.path.join(folder, "rewards.json")), "the debt settled")
                    # The next claim takes nothing more; a restart credits nothing again.
                    world.answer(route, self.form(route))
                    world, shops = self.start(folder)
                    self.assertEqual(self.GEMS + 20, shops.balance("gems"))


    def test_a_claim_all_with_a_bad_amount_credits_nothing_and_keeps_the_list(self):
        import tempfile
        r = PROTOCOL["Rewards"]
        for wallet in (True, False):
            with self.subTest(wallet=wallet), tempfile.TemporaryDirectory() as folder:
                world, shops = self.start(folder)
                if not wallet:
                    import game_rewards
                    world = game_rewards.RewardWorld(PROTOCOL, self.scenario(), folder)
                world.awaiting.append({r["ListKind"]: r["KindResource2"], r["ListAmount"]: "x"})
                gems = lambda: shops.balance("gems") if wallet else world.balances.get(PROTOCOL["Player"]["Currency"], 0)
                before = gems()
                self.assertEqual(0, world.answer("RewardClaimAll", [])["code"])
                self.assertEqual(before, gems(), "the good amount before the bad one is not credited")
                self.assertEqual(2, len(world.awaiting))

    def test_an_achievement_with_a_bad_amount_is_refused_and_stays_to_claim(self):
        import tempfile
        for amount in ("x", -5, "2.5"):
            with self.subTest(amount=amount), tempfile.TemporaryDirectory() as folder:
                world, shops = self.start(folder)
                world.achievements[0]["reward_amount"] = amount
                self.assertEqual(0, world.answer("AchievementClaim", self.form("AchievementClaim"))["code"])
                self.assertEqual(self.GEMS, shops.balance("gems"))
                self.assertNotIn("claimed", world.achievements[0])
                self.assertEqual([], world.claims)

    def test_a_kept_debt_of_another_layout_is_refused(self):
        import game_rewards
        for owed in ({"credits": {"gems": 20}}, {"token": "t", "credits": {"gems": "20"}}, {"token": 5, "credits": {}}):
            with self.subTest(owed=owed), self.assertRaises(peerlib.StateError):
                game_rewards.check_kept("rewards.json", {"balances": {}, "owed": owed})


if __name__ == "__main__":
    unittest.main()
