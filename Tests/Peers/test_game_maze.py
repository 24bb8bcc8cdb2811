#!/usr/bin/env python3
"""The game server's mazes, straight on their state: floor descriptions and
counters from the kit's maze table, refused mazes, floors and cells, cell
requests kept per player, and the battles of battle cells (revealed first,
won once, 2 energy each, the won cell plain in the next description, the
won gate unlocking its floor).

Needs the registry's JSON table in PROTOCOL_JSON.
"""
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Tools", "Peers"))
import game_battle  # noqa: E402
import game_campaign  # noqa: E402
import game_maze  # noqa: E402
import peerlib  # noqa: E402

PROTOCOL = peerlib.load_protocol(os.environ["PROTOCOL_JSON"]) if "PROTOCOL_JSON" in os.environ else None


class MazeRules(unittest.TestCase):
    def setUp(self):
        if PROTOCOL is None:
            raise unittest.SkipTest("PROTOCOL_JSON names the registry's table")
        self.folder = tempfile.TemporaryDirectory()
        self.m, self.f, self.b = PROTOCOL["Maze"], PROTOCOL["Fields"], PROTOCOL["Battle"]

    def tearDown(self):
        self.folder.cleanup()

    def mazes(self, seed=None):
        return game_maze.Mazes(PROTOCOL, seed, game_battle.Battles(PROTOCOL), self.folder.name)

    def floor(self, mazes, floor, uid="me", ident="maze1"):
        return game_maze.answer(mazes, "MazeFloor", uid, [(self.f["MazeId"], ident), (self.f["Floor"], str(floor))])

    def cell(self, mazes, floor, cell, uid="me"):
        return game_maze.answer(mazes, "MazeCell", uid, [(self.f["MazeId"], "maze1"), (self.f["Floor"], str(floor)),
                                                          (self.m["CellField"], str(cell))])

    def fight(self, mazes, floor, cell, uid="me"):
        b = self.b
        form = [(b["EntryTextField"], "maze1"), (b["ManualField2"], "1"), (b["EntryNumberField"], str(floor)), (b["NumberField"], str(cell))]
        self.assertTrue(mazes.handles("FightMode2", form))
        return game_maze.answer(mazes, "FightMode2", uid, form)

    def test_a_floor_of_the_kit_table_comes_with_its_counters_and_bad_requests_are_refused(self):
        m = self.m
        mazes = self.mazes()
        data = self.floor(mazes, 1)["data"]
        self.assertEqual(32, len(data[m["Cells"]]))
        self.assertEqual(28, len(data[m["HWalls"]]))
        self.assertEqual(24, len(data[m["VWalls"]]))
        self.assertEqual(("3", "1", "1", "1", "1"), (data[m["FloorCount"]], data[m["FirstTotal"]], data[m["FirstRemaining"]],
                                                     data[m["SecondTotal"]], data[m["SecondRemaining"]]))
        self.assertIs(False, data[m["Unlocked"]])
        self.assertIs(True, self.floor(mazes, 2)["data"][m["Unlocked"]], "floor 2 is unlocked in the table")
        for floor, ident, errno in [(0, "maze1", 416), (4, "maze1", 416), ("x", "maze1", 400), (1, "nope", 404), (-1, "maze1", 416)]:
            refused = self.floor(mazes, floor, ident=ident)
            self.assertEqual(0, refused["code"], (floor, ident))
            self.assertEqual(errno, refused["errno"], (floor, ident))
        self.assertEqual(31, len(self.floor(self.mazes({"bad_floors": [2]}), 2)["data"][m["Cells"]]))

    def test_cells_are_kept_per_player_and_battles_need_a_revealed_battle_cell_once(self):
        m = self.m
        mazes = self.mazes()
        for cell in (32, -1, "a"):
            self.assertEqual(0, self.cell(mazes, 1, cell)["code"], cell)
        # Cell 3 is floor 1's battle cell: refused before it is revealed, then
        # won once; cell 2 is a plain cell.
        self.assertEqual(409, self.fight(mazes, 1, 3)["errno"])
        opened = self.cell(mazes, 1, 3)
        self.assertNotIn("code", opened)
        self.assertEqual(0, opened["data"][m["ShowText"]])
        self.assertEqual(409, self.fight(mazes, 1, 2)["errno"], "no battle on a plain cell")
        won = self.fight(mazes, 1, 3)["data"]
        self.assertEqual("1", won[self.b["ResultMember"]])
        info = won[self.b["ResultInfoMember"]]
        self.assertEqual(str(game_maze.START_ENERGY - 2), info[self.b["PlayerMember"]][PROTOCOL["Screens"]["Energy"]])
        self.assertEqual(10, info[self.b["RewardMember"]][self.b["RewardA"]])
        self.assertEqual(1, len(won[self.b["LogMember"]]))
        self.assertEqual(409, self.fight(mazes, 1, 3)["errno"], "won already")
        data = self.floor(mazes, 1)["data"]
        self.assertEqual(1, data[m["Cells"]][3], "the won cell is plain")
        self.assertEqual("0", data[m["FirstRemaining"]])
        # Another player's floor is untouched.
        other = self.floor(mazes, 1, uid="p2")["data"]
        self.assertEqual(2, other[m["Cells"]][3])
        self.assertEqual("1", other[m["FirstRemaining"]])
        # The next-floor gate (cell 4) is fought without a cell request and
        # unlocks its floor; each battle costs 2 energy.
        gate = self.fight(mazes, 1, 4)["data"][self.b["ResultInfoMember"]]
        self.assertEqual(str(game_maze.START_ENERGY - 4), gate[self.b["PlayerMember"]][PROTOCOL["Screens"]["Energy"]])
        self.assertIs(True, self.floor(mazes, 1)["data"][m["Unlocked"]])
        self.assertEqual(409, self.fight(mazes, 1, 4)["errno"])
        kept = json.load(open(os.path.join(self.folder.name, "mazes.json")))
        self.assertEqual([3], kept["me"]["floors"]["maze1/1"]["revealed"])
        self.assertEqual([3, 4], kept["me"]["floors"]["maze1/1"]["won"])
        self.assertEqual(96, kept["me"]["energy"])

    def test_inside_the_game_server_a_maze_battle_charges_the_campaigns_energy_and_coins(self):
        battles = game_battle.Battles(PROTOCOL)
        campaign = game_campaign.Campaign(PROTOCOL, {"player": {"energy": 9, "gold": 500}}, self.folder.name, battles)
        mazes = game_maze.Mazes(PROTOCOL, None, battles, self.folder.name, campaign)
        own = game_maze.OWN_PLAYER
        self.cell(mazes, 1, 3, uid=own)
        info = self.fight(mazes, 1, 3, uid=own)["data"][self.b["ResultInfoMember"]]
        # One balance: the answer's energy is the campaign's less 2, and the
        # campaign's progress answer says the same.
        self.assertEqual("7", info[self.b["PlayerMember"]][PROTOCOL["Screens"]["Energy"]])
        state = campaign.player(None)
        self.assertEqual((7, 510), (state["energy"], state["gold"]))
        self.assertEqual(game_maze.START_ENERGY, mazes.state(own)["energy"], "no second energy balance is charged")

    def test_a_mode_2_battle_of_no_maze_is_the_battle_peers(self):
        mazes = self.mazes()
        self.assertFalse(mazes.handles("FightMode2", [(self.b["EntryTextField"], "entry-7")]))
        self.assertFalse(mazes.handles("FightMode0", [(self.b["EntryTextField"], "maze1")]))
        self.assertTrue(mazes.handles("MazeCell", []))

    def test_every_maze_stage_of_the_kit_chapter_table_leads_into_a_maze_whose_first_floor_the_peer_serves(self):
        tables = os.path.join(os.path.dirname(game_maze.KIT_TABLE))
        with open(os.path.join(tables, "chapters.json"), encoding="utf-8") as f:
            chapters = json.load(f)
        with open(game_maze.KIT_TABLE, encoding="utf-8") as f:
            records = json.load(f)
        by_stage = {str(r.get(self.m["RecordStage"])): r for r in records if r.get(self.m["RecordStage"]) is not None}
        maze_stages = [str(s["id"]) for c in chapters for s in c["stages"] if int(s.get("kind", 1)) == 3]
        self.assertTrue(maze_stages, "the chapter map has a maze stage")
        mazes = self.mazes()
        for stage in maze_stages:
            self.assertIn(stage, by_stage)
            answer = self.floor(mazes, 1, ident=by_stage[stage][self.f["MazeId"]])
            self.assertIn("data", answer, answer)


if __name__ == "__main__":
    unittest.main()
