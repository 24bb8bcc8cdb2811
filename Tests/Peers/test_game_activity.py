#!/usr/bin/env python3
"""The game server's activity pages on their own: the reward centre's claims
are checked again and marked so the next list shows them, the task boxes
take only the four thresholds the points reach, the territory record keeps
its level and unlock gates, event pictures are served only by plain name
from the events folder and counted, and every change is in activity.json.

Needs the registry's JSON table in PROTOCOL_JSON.
"""
import json
import os
import sys
import shutil
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Tools", "Peers"))
import game_activity  # noqa: E402
import peerlib  # noqa: E402

PROTOCOL = peerlib.load_protocol(os.environ["PROTOCOL_JSON"]) if "PROTOCOL_JSON" in os.environ else None


class Activity(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if PROTOCOL is None:
            raise unittest.SkipTest("PROTOCOL_JSON names the registry's table")
        cls.a = PROTOCOL["Activity"]
        cls.f = PROTOCOL["Fields"]

    def setUp(self):
        a = self.a
        self.folder = tempfile.mkdtemp(prefix="korva-activity-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.content = tempfile.mkdtemp(prefix="korva-activity-content-")
        self.addCleanup(shutil.rmtree, self.content, True)
        os.makedirs(os.path.join(self.content, "pictures", "events"))
        with open(os.path.join(self.content, "pictures", "events", "e1.png"), "wb") as f:
            f.write(b"\x89PNG")
        with open(os.path.join(self.content, "secret.txt"), "w") as f:
            f.write("no")
        given = {
            "player": {PROTOCOL["Player"]["Level"]: "12", a["ClaimCountdown"]: 0, a["UnlockValue"]: 0},
            "centre": {a["SectionA"]: [{a["Sort"]: 1901, a["Type"]: "3", a["Amount"]: "50"}],
                       a["SectionB"]: [{a["Sort"]: 5, a["RequiredLevel"]: "10"}, {a["Sort"]: 6, a["RequiredLevel"]: "15"}],
                       a["SectionC"]: [{a["Sort"]: 7, a["State"]: "1"}, {a["Sort"]: 8, a["State"]: "0"}]},
            "points": "65",
            "territory": {"board": 1},
        }
        self.world = game_activity.Activity(PROTOCOL, given, self.folder, self.content)

    def record(self):
        with open(os.path.join(self.folder, "activity.json"), encoding="utf-8") as f:
            return json.load(f)

    def claim(self, section, sort):
        return self.world.route("RewardCenterClaim", [[self.f["Section"], str(section)], [self.f["Sort"], str(sort)]])

    def test_centre_claims_are_checked_again_and_marked_for_the_next_list(self):
        a = self.a
        # section code, sort, accepted
        cases = [(3, 1901, True), (3, 1901, False), (2, 6, False), (2, 5, True), (2, 5, False),
                 (1, 8, False), (1, 7, True), (1, 7, False), (4, 7, False), (1, 99, False)]
        for section, sort, accepted in cases:
            with self.subTest(section=section, sort=sort):
                self.assertEqual(1 if accepted else 0, self.claim(section, sort).get("code", 1))
        centre = self.world.route("RewardCenter", [])["data"]
        self.assertEqual("2", centre[a["SectionB"]][0][a["State"]], "B's first reward is claimed: the next list shows the second")
        self.assertNotIn(a["State"], centre[a["SectionB"]][1])
        self.assertEqual(["2", "0"], [r[a["State"]] for r in centre[a["SectionC"]]])
        self.assertEqual(-1, self.world.player({})[a["ClaimCountdown"]], "the daily reward shows claimed")
        record = self.record()
        self.assertEqual([(a["SectionA"], 1901), (a["SectionB"], 5), (a["SectionC"], 7)],
                         [(c["section"], c["sort"]) for c in record["claims"] if "section" in c])
        self.assertEqual(7, len([c for c in record["claims"] if "refused" in c]))

    def test_task_boxes_take_the_four_thresholds_the_points_reach_once(self):
        a = self.a
        # threshold, accepted (65 points)
        cases = [("40", True), ("40", False), ("60", True), ("80", False), ("50", False), ("x", False), ("100", False)]
        for threshold, accepted in cases:
            with self.subTest(threshold=threshold):
                answer = self.world.route("TaskPointsClaim", [[self.f["Threshold"], threshold]])
                self.assertEqual(1 if accepted else 0, answer.get("code", 1))
        data = self.world.route("TaskPoints", [])["data"]
        self.assertEqual([40, 60], data[a["ClaimedMember"]])
        self.assertEqual("65", data[a["Points"]])
        self.assertEqual([40, 60], self.record()["claimed"])

    def test_the_territory_record_keeps_its_level_and_unlock_gates(self):
        a = self.a
        kind = [[self.f["Kind"], "1"]]
        self.assertTrue(self.world.handles("RecordRefresh", kind))
        self.assertFalse(self.world.handles("RecordRefresh", [[self.f["Kind"], "2"]]), "the record store's own refresh")
        self.assertEqual(0, self.world.route("RecordRefresh", kind)["code"], "level 12")
        self.world.world["player"][PROTOCOL["Player"]["Level"]] = "18"
        self.assertEqual(0, self.world.route("RecordRefresh", kind)["code"], "closed")
        self.world.world["player"][a["UnlockValue"]] = 1
        self.assertEqual({"board": 1}, self.world.route("RecordRefresh", kind)["data"])

    def test_event_pictures_are_served_by_plain_name_and_counted(self):
        prefix = self.a["PictureFolder"]
        self.assertEqual((False, None), self.world.picture_for("/api/other"))
        for name in ["../../secret.txt", "..%2F..%2Fsecret.txt", "sub/e1.png", "none.png", ""]:
            with self.subTest(name=name):
                self.assertEqual((True, None), self.world.picture_for(prefix + name))
        for _ in range(2):
            is_picture, file = self.world.picture_for(prefix + "e1.png")
            self.assertTrue(is_picture)
            self.assertTrue(file.endswith("e1.png"))
        self.assertEqual({"e1.png": 2}, self.record()["pictures_served"])

    def test_the_player_answer_carries_the_worlds_members(self):
        merged = self.world.player({"id": "p1", PROTOCOL["Player"]["Level"]: "3"})
        self.assertEqual("p1", merged["id"])
        self.assertEqual("12", merged[PROTOCOL["Player"]["Level"]], "the world's level is the one its gates use")



if __name__ == "__main__":
    unittest.main()
