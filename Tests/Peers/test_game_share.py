#!/usr/bin/env python3
"""The game server's share reward overview, straight on its state: the
default entries in the registry's members and a scenario's replacements.

Needs the registry's JSON table in PROTOCOL_JSON.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Tools", "Peers"))
import game_share  # noqa: E402
import peerlib  # noqa: E402

PROTOCOL = peerlib.load_protocol(os.environ["PROTOCOL_JSON"]) if "PROTOCOL_JSON" in os.environ else None


class ShareOverview(unittest.TestCase):
    def setUp(self):
        if PROTOCOL is None:
            raise unittest.SkipTest("PROTOCOL_JSON names the registry's table")
        self.s = PROTOCOL["Social"]

    def test_the_default_overview_has_four_rewards_and_a_bonus(self):
        state = game_share.ShareRewards(PROTOCOL, None)
        self.assertTrue(state.handles("ShareOverview"))
        self.assertFalse(state.handles("Player"))
        data = state.overview()["data"]
        rewards = data[self.s["RewardsMember"]]
        self.assertEqual(len(rewards), 4)
        self.assertEqual([r.get(self.s["NameMember"]) for r in rewards[:3]], ["Coins", "Gems", "Energy"])
        self.assertEqual(rewards[3][self.s["ItemMember"]], "101")
        self.assertEqual(data[self.s["BonusMember"]][0][self.s["CountMember"]], "3")

    def test_a_scenario_replaces_members(self):
        none = PROTOCOL["Codes"]["NoneMarker"]
        bonus = [{self.s["NameMember"]: "Nothing", self.s["ItemMember"]: none, self.s["CountMember"]: none}]
        data = game_share.ShareRewards(PROTOCOL, {self.s["BonusMember"]: bonus}).overview()["data"]
        self.assertEqual(data[self.s["BonusMember"]], bonus)
        self.assertEqual(len(data[self.s["RewardsMember"]]), 4)

    def test_overviews_from_the_refused_one_on_are_refused(self):
        state = game_share.ShareRewards(PROTOCOL, {"refuse_from": 2})
        self.assertIn("data", state.overview())
        for _ in range(2):
            self.assertEqual(state.overview()["code"], 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
