#!/usr/bin/env python3
"""The game server's territory (Tools/Peers/game_territory.py) on its own:
the record of 33 plots as the record board, the gates the client checks
checked again (the option balances 150, 160 and 300, finish-now's price,
cooldowns, the plot choice while the countdown runs), a won map fight
taking the current plot with its push, and the push's wire form.

Needs the registry's JSON table in PROTOCOL_JSON.
"""
import json
import os
import struct
import sys
import shutil
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Tools", "Peers"))
import game_socket  # noqa: E402
import game_territory  # noqa: E402
import peerlib  # noqa: E402

PROTOCOL = peerlib.load_protocol(os.environ["PROTOCOL_JSON"]) if "PROTOCOL_JSON" in os.environ else None
SAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Tools", "DataBuilder", "GameContent",
                      "Server", "territory.json")


class FakeBattles:
    MOVES = ("FightMove",)

    def __init__(self):
        self.battles = {"b1": {"mode": "FightMap"}, "b2": {"mode": "FightMode0"}}


class TerritoryTest(unittest.TestCase):
    def setUp(self):
        if PROTOCOL is None:
            raise unittest.SkipTest("PROTOCOL_JSON names the registry table")
        self.folder = tempfile.mkdtemp(prefix="territory-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        with open(SAMPLE) as f:
            self.scenario = json.load(f)["territory"]
        self.pushes = []
        self.b, self.t, self.f = PROTOCOL["Board"], PROTOCOL["Territory"], PROTOCOL["Fields"]

    def territory(self, **changes):
        scenario = dict(self.scenario, **changes)
        # A folder of its own for each: a kept territory.json is read back,
        # and each case starts from its own scenario.
        self.state = tempfile.mkdtemp(dir=self.folder)
        return game_territory.Territory(PROTOCOL, scenario, self.state, push=lambda k, t, sender=None: self.pushes.append((k, json.loads(t))))

    def test_the_record_is_the_board_with_33_plots_and_four_actions(self):
        data = self.territory().answer("RecordRefresh", [])["data"]
        plots = data[self.b["Third"]]
        self.assertEqual([str(i) for i in range(1, 34)], sorted(plots, key=int))
        self.assertEqual(4, len(data[self.b["Entries"]]))
        self.assertEqual(["11", "12", "13", "14"], [e[self.b["SlotKind"]] for e in data[self.b["Entries"]]])
        self.assertEqual("2", data[self.b["Value10"]], "the side number is the board's group value")
        self.assertEqual("7", data[self.b["Value02"]], "the current plot")
        self.assertEqual(4, len(data[self.t["Cooldowns"]]))
        for node in plots.values():
            self.assertEqual(sorted("1234"), sorted(node[self.t["PlotStock"]]))
            for n in filter(None, node[self.t["PlotNeighbours"]].split(",")):
                self.assertIn(n, plots)

    def test_finish_now_costs_ten_per_started_minute_and_is_checked_again(self):
        for seconds, cost in ((59, 10), (60, 20), (120, 30)):
            t = self.territory(countdown=seconds, balance=100)
            answer = t.answer("RecordClaim", [])
            self.assertEqual(1, answer.get("code", 1), seconds)
            self.assertEqual(str(cost), answer["data"][PROTOCOL["Player"]["Currency"]], seconds)
            self.assertEqual(100 - cost, t.balance)
            self.assertEqual(0, t.countdown())
        # A balance below the price: refused, nothing taken, the countdown runs on.
        poor = self.territory(countdown=120, balance=29)
        self.assertEqual(0, poor.answer("RecordClaim", [])["code"])
        self.assertEqual(29, poor.balance)
        self.assertGreater(poor.countdown(), 0)
        self.assertEqual(0, self.territory(countdown=9999).answer("RecordClaim", [])["code"], "no countdown runs")

    def test_the_option_gates_and_the_six_buys(self):
        mode, bid = self.f["BuyMode"], self.f["BuyId"]
        # (balance, kind, action id, accepted): actions 13/14 (indices 2, 3)
        # open above 150; 11/12 above 300 with kind 1 and above 160 with kind 2.
        cases = [(150, 1, 13, False), (151, 1, 13, True), (150, 1, 14, False), (151, 1, 14, True),
                 (300, 1, 11, False), (301, 1, 11, True), (300, 1, 12, False), (301, 1, 12, True),
                 (160, 2, 11, False), (161, 2, 11, True), (160, 2, 12, False), (161, 2, 12, True),
                 (400, 2, 13, False)]
        # Kind 1 is paid from the balance; kind 2 from an account the peer does not keep.
        prices = {(1, 11): 40, (1, 12): 50, (1, 13): 60, (1, 14): 70, (2, 11): 0, (2, 12): 0}
        cooldowns = {11: 60, 12: 120, 13: 180, 14: 240}
        for balance, kind, action, accepted in cases:
            t = self.territory(balance=balance, cooldowns=[0, 0, 0, 0])
            answer = t.answer("RecordBuy", [(mode, str(kind)), (bid, str(action))])
            self.assertEqual(1 if accepted else 0, answer.get("code", 1), (balance, kind, action))
            if accepted:
                self.assertEqual(balance - prices[(kind, action)], t.balance)
                index = [11, 12, 13, 14].index(action)
                self.assertAlmostEqual(cooldowns[action], t.cooldowns()[index], delta=1)
                again = t.answer("RecordBuy", [(mode, str(kind)), (bid, str(action))])
                self.assertEqual(0, again["code"], "refused while it cools down")
            else:
                self.assertEqual(balance, t.balance)

    def test_plot_choice_leave_and_exit(self):
        number, target, position = self.f["BoardNumber"], self.f["BoardTarget"], self.f["BoardPosition"]
        running = self.territory(countdown=125)
        self.assertEqual(0, running.answer("RecordSubmit", [(number, "41"), (target, "9"), (position, "1")])["code"])
        refused = self.territory(countdown=0, notice=2)
        self.assertEqual(0, refused.answer("RecordSubmit", [(number, "41"), (target, "9"), (position, "1")])["code"])
        t = self.territory(countdown=0, notice=1)
        for bad in ([(number, "40"), (target, "9"), (position, "1")], [(number, "41"), (target, "34"), (position, "1")],
                    [(number, "41"), (target, "9"), (position, "2")], [(number, "x"), (target, "9"), (position, "1")]):
            self.assertEqual(0, t.answer("RecordSubmit", bad)["code"], bad)
        self.assertEqual(1, t.answer("RecordSubmit", [(number, "41"), (target, "9"), (position, "-1")]).get("code", 1))
        self.assertEqual(9, t.current_plot)
        self.assertEqual(0, t.answer("TerritoryLeave", [(self.t["PlotId"], "7")])["code"], "not the player's plot")
        self.assertEqual(1, t.answer("TerritoryLeave", [(self.t["PlotId"], "9")]).get("code", 1))
        self.assertEqual(0, t.current_plot)
        self.assertEqual("3", t.answer("TerritoryExit", [])["data"][self.t["ExitResult"]])
        with open(os.path.join(self.state, "territory.json")) as f:
            kept = json.load(f)
        self.assertEqual((1, 1, 0), (kept["exits"], kept["leaves"], kept["current_plot"]))

    def test_a_won_map_fight_takes_the_plot_and_pushes_it(self):
        t = self.territory()
        battles = FakeBattles()
        won = {"data": {PROTOCOL["Battle"]["ResultMember"]: "1"}}
        t.after_battle("FightMap", [], {"data": {PROTOCOL["Battle"]["ResultMember"]: "0"}}, battles)
        self.assertEqual([(204, [{"id": "1", "owner": "4"}]), (204, [{"id": "40", "owner": "4"}]), (204, [{"id": "20", "owner": "4"}])],
                         self.pushes, "the scenario's pushes at the start")
        self.assertEqual(("1", "4"), (t.plots["1"][self.t["PlotOwner"]], t.plots["20"][self.t["PlotOwner"]]),
                         "the server's own push changes its plots, a forged one does not")
        t.after_battle("FightMove", [(self.f["Token"], "b1")], {"data": {PROTOCOL["Battle"]["ResultMember"]: "0"}}, battles)
        t.after_battle("FightMove", [(self.f["Token"], "b2")], won, battles)
        self.assertEqual("5", t.plots["7"][self.t["PlotOwner"]], "neither an open fight nor another mode takes it")
        t.after_battle("FightMove", [(self.f["Token"], "b1")], won, battles)
        self.assertEqual("2", t.plots["7"][self.t["PlotOwner"]])
        self.assertEqual((204, [{"id": "7", "owner": "2"}]), self.pushes[-1])
        # A map fight whose start answer is the win (the server plays it alone).
        t2 = self.territory()
        t2.after_battle("FightMap", [], won, battles)
        self.assertEqual("2", t2.plots["7"][self.t["PlotOwner"]])

    def test_the_side_figures_are_the_sides_plots_and_follow_a_won_plot(self):
        t = self.territory()
        def figures(answer):
            data = answer["data"]
            return data[self.t["EntryValues"]], data[self.t["SharedValues"]]
        values, shared = figures(t.answer("SideBoard", []))
        # Side 2 holds plots 2, 6, 12, 17, 22, 27 and 32 of the kit's map:
        # their count, its stock on them, its own count, its ready figure and
        # their capacity.
        self.assertEqual(["7", "172", "8", "30", "700"], values[1])
        self.assertEqual(4, len(values))
        self.assertEqual(["41", "33"], shared, "the board's number and the map's plots")
        held = sum(int(v[0]) for v in values)
        self.assertEqual(33 - sum(1 for n in t.plots.values() if n[self.t["PlotOwner"]] == "5"), held, "the unowned plots count for no side")
        # Plot 7 (owner 5, side 2's stock 28 on it) won by the player's side.
        t.after_battle("FightMap", [], {"data": {PROTOCOL["Battle"]["ResultMember"]: "1"}}, FakeBattles())
        self.assertEqual(["8", "200", "8", "30", "800"], figures(t.answer("SideBoard", []))[0][1])

    def test_the_record_figures_are_the_sides_plots_the_fights_won_and_the_actions_bought(self):
        def figures(t):
            data = t.answer("RecordRefresh", [])["data"]
            return tuple(data[self.b[key]] for key in ("Value06", "Value07", "Value08"))
        t = self.territory(balance=500, cooldowns=[0, 0, 0, 0])
        # Side 2 holds 7 plots of the kit's map; nothing won or bought yet.
        self.assertEqual(("7", "0", "0"), figures(t))
        mode, bid = self.f["BuyMode"], self.f["BuyId"]
        self.assertEqual(1, t.answer("RecordBuy", [(mode, "1"), (bid, "13")]).get("code", 1))
        self.assertEqual(0, t.answer("RecordBuy", [(mode, "1"), (bid, "13")])["code"], "a refused buy counts for nothing")
        won = {"data": {PROTOCOL["Battle"]["ResultMember"]: "1"}}
        t.after_battle("FightMap", [], {"data": {PROTOCOL["Battle"]["ResultMember"]: "0"}}, FakeBattles())
        self.assertEqual(("7", "0", "1"), figures(t), "a lost fight takes nothing")
        t.after_battle("FightMap", [], won, FakeBattles())
        self.assertEqual(("8", "1", "1"), figures(t), "the won plot 7 is the side's")
        # Won again on the plot it already holds: one more win, no more plots.
        t.after_battle("FightMap", [], won, FakeBattles())
        self.assertEqual(("8", "2", "1"), figures(t))
        # Kept: the same world started again answers the same figures.
        again = game_territory.Territory(PROTOCOL, self.scenario, self.state)
        self.assertEqual(("8", "2", "1"), figures(again))

    def test_the_offer_takes_amounts_between_the_minimum_and_the_balance(self):
        t = self.territory(balance=250)
        card, amount = self.t["OfferCard"], self.t["PickerAmount"]
        data = t.answer("CardOffer", [])["data"]
        record = data[self.t["OfferList"]][0]
        self.assertEqual(("100", "250", "3725"), (record[self.t["OfferMinimum"]], data[self.t["OfferPlayerAmount"]],
                                                   data[self.t["OfferRemaining"]]))
        for value, ok in (("99", False), ("251", False), ("abc", False), ("175", True)):
            self.assertEqual(1 if ok else 0, t.answer("AmountConfirm", [(card, "101"), (amount, value)]).get("code", 1), value)
        self.assertEqual(0, t.answer("AmountConfirm", [(card, "102"), (amount, "200")])["code"])
        self.assertEqual("176", t.answer("CardOffer", [])["data"][self.t["OfferList"]][0][self.t["OfferMinimum"]])

    def test_the_push_line_is_a_line_to_the_player_from_the_territory_sender(self):
        line = game_socket.territory_line(204, self.t["PushSender"], "u1", '[{"id":"7"}]')
        length, message_id = game_socket.HEAD.unpack_from(line)
        self.assertEqual((len(line) - 4, game_socket.SERVER_TO_TARGET), (length, message_id))
        (kind,) = struct.unpack_from("<i", line, 6)
        texts, end = game_socket.read_strings(line[10:], 0, 4)
        self.assertEqual(204, kind)
        self.assertEqual([self.t["PushSender"], self.t["PushSender"], "u1", '[{"id":"7"}]'], texts)
        self.assertEqual(len(line) - 10, end)


if __name__ == "__main__":
    unittest.main()
