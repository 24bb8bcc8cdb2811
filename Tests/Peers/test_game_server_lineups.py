#!/usr/bin/env python3
"""The game-server peer keeps the player's lineups: a save, an activation
and the next lineup answer, against the scenario's lineup state.

Needs the fixture's state folder in PEER_STATE and the registry's JSON table
in PROTOCOL_JSON.
"""
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_game_server import PROTOCOL, STATE, WireClient  # noqa: E402


class LineupState(WireClient):
    def answer(self, name, form=None):
        return json.loads(self.send(name, form=form)[1])

    def lineups(self):
        c = PROTOCOL["Cards"]
        data = self.answer("Lineups")[self.m["Data"]]
        return {entry[c["LineupKey"]]: entry for entry in data[c["LineupList"]]}

    def test_a_saved_lineup_shows_in_the_next_answer_and_in_the_state_file(self):
        c = PROTOCOL["Cards"]
        saved = self.answer("LineupSave", [(c["SaveCardsField"], "c2,c3"), (c["LineupKey"], "7"), (c["SaveGearField"], "g1")])
        self.assertEqual((saved[self.m["Code"]], saved[self.m["Data"]][c["LineupKey"]]), (1, "7"))
        self.assertEqual(self.lineups()["7"][c["LineupCards"]], ["c2", "c3"])
        self.assertEqual(self.lineups()["7"][c["LineupGear"]], ["g1"])
        # Without a key the save makes a new lineup under a key no lineup
        # has yet (the scenario's second lineup is already named L3).
        fresh = self.answer("LineupSave", [(c["SaveCardsField"], "c1"), (c["SaveGearField"], "")])
        key = fresh[self.m["Data"]][c["LineupKey"]]
        self.assertEqual(self.lineups()[key][c["LineupCards"]], ["c1"])
        self.assertEqual(self.lineups()["L3"][c["LineupCards"]], [])
        with open(os.path.join(STATE, "lineups.json")) as f:
            kept = json.load(f)
        self.assertEqual([e[c["LineupKey"]] for e in kept["data"][c["LineupList"]]], ["7", "L3", key])

    def test_refusals_change_nothing(self):
        c = PROTOCOL["Cards"]
        before = self.lineups()
        for form in ([(c["SaveCardsField"], "c1,zz"), (c["LineupKey"], "7")],      # not owned
                     [(c["SaveCardsField"], "c1,c1"), (c["LineupKey"], "7")],      # twice
                     [(c["SaveCardsField"], "c1"), (c["LineupKey"], "nope")],      # no such lineup
                     [(c["SaveGearField"], "g1"), (c["LineupKey"], "7")]):         # no card field
            with self.subTest(form=form):
                self.assertEqual(self.answer("LineupSave", form)[self.m["Code"]], 0)
        self.assertEqual(self.answer("LineupActivate", [(c["LineupKey"], "nope")])[self.m["Code"]], 0)
        self.assertEqual(self.answer("LineupBuy")[self.m["Code"]], 0)
        self.assertEqual(self.lineups(), before)

    def test_an_activation_of_a_kept_lineup_is_recorded(self):
        c = PROTOCOL["Cards"]
        self.assertEqual(self.answer("LineupActivate", [(c["LineupKey"], "7")])[self.m["Code"]], 1)
        with open(os.path.join(STATE, "lineups.json")) as f:
            self.assertEqual(json.load(f)["active"], "7")


if __name__ == "__main__":
    unittest.main()
