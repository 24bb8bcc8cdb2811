#!/usr/bin/env python3
"""The game server's inventory (strengthen, evolve, skill and sell routes) on
its own: it applies an operation only when every id fits, records every
material it was sent (also for a refusal), and answers the new card.

Needs the registry's JSON table in PROTOCOL_JSON.
"""
import json
import os
import sys
import shutil
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Tools", "Peers"))
import game_inventory  # noqa: E402
import peerlib  # noqa: E402

PROTOCOL = peerlib.load_protocol(os.environ["PROTOCOL_JSON"]) if "PROTOCOL_JSON" in os.environ else None

GIVEN = {
    "gold": 100, "fee_per_exp": 2, "stones": 1, "cost": 10, "options": ["7"],
    "cards": [{"card_id": "t", "template_id": "K", "level": 1, "exp": 10},
              {"card_id": "a", "template_id": "B", "level": 1, "exp": 0},
              {"card_id": "b", "template_id": "B", "level": 1, "exp": 5}],
    "items": [{"item_id": "i", "template_id": "R", "level": 0, "exp": 0}],
    "card_templates": {"K": {"exp": [0, 10, 30, 60, 100], "max_level": 3, "sale": 300},
                       "B": {"material_exp": 20, "sale": 40}},
    "item_templates": {"R": {"sale": 15}},
}


class Inventory(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if PROTOCOL is None:
            raise unittest.SkipTest("PROTOCOL_JSON names the registry's table")
        cls.s = PROTOCOL["Strengthen"]
        cls.f = PROTOCOL["Fields"]

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="korva-inventory-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.inv = game_inventory.Inventory(PROTOCOL, json.loads(json.dumps(GIVEN)), self.folder)

    def record(self):
        with open(os.path.join(self.folder, "inventory.json"), encoding="utf-8") as f:
            return json.load(f)

    def strengthen_form(self, target, materials):
        return [[self.s["CardMaterialsField"], self.s["MaterialSeparator"].join(materials)], [self.s["CardTargetField"], target]]

    def test_a_strengthen_gains_the_materials_experience_and_uses_them_up(self):
        answer = self.inv.strengthen(self.strengthen_form("t", ["a", "b"]), True, True)
        # 10 + (20 + 0) + (20 + 5) = 55: level 2 (30 reached, 60 not); the
        # fee is 2 x 45 / 10 in whole tens.
        self.assertEqual({self.s["ExpMember"]: "55", self.s["NewLevelMember"]: "2", PROTOCOL["Screens"]["Coins"]: "90"}, answer)
        record = self.record()
        self.assertEqual([{"target": "t", "materials": ["a", "b"]}], record["materials"])
        self.assertEqual(["t"], [c["card_id"] for c in record["cards"]])
        # The fee came off the coins (as many as the gold to start with).
        self.assertEqual((10, 100), (record["coins"], record["gold"]))

    def test_a_material_use_is_one_step_in_either_mode_and_a_short_balance_changes_nothing(self):
        c = PROTOCOL["Cards"]
        given = json.loads(json.dumps(GIVEN))
        given.update({"coins": 50, "material_offers": [{"template_id": "B", "cost": 30, "current": 0, "maximum": 4}],
                      "material_steps": {"3": 3, "4": 2, "other": 1}})
        inv = game_inventory.Inventory(PROTOCOL, given, self.folder)
        form = [[c["MaterialTemplate"], "B"], [c["MaterialAllField"], "1"]]
        # The all switch on: one step of 1 (B has no star count), one cost.
        answer = inv.material_use(form)
        self.assertEqual(("1", "30"), (answer[c["MaterialCurrent"]], answer[c["MaterialCost"]]))
        self.assertEqual((20, {"B": 1}, 4), (self.record()["coins"], self.record()["material_progress"], len(self.record()["cards"])))
        # 20 coins left: refused in either mode; a switch that is neither 1
        # nor 0 too. Nothing taken.
        for switch, key in (("1", "shop.coins.short"), ("0", "shop.coins.short"), ("2", None)):
            form[1][1] = switch
            with self.subTest(switch=switch), self.assertRaises(game_inventory.Refused) as refused:
                inv.material_use(form)
            self.assertEqual(key, refused.exception.key)
        self.assertEqual((20, {"B": 1}, 4), (self.record()["coins"], self.record()["material_progress"], len(self.record()["cards"])))

    def test_the_level_stops_at_the_templates_cap(self):
        self.inv.cards["t"]["exp"] = 80
        answer = self.inv.strengthen(self.strengthen_form("t", ["a", "b"]), True, True)
        # 125 reaches the threshold of level 4, the cap is 3.
        self.assertEqual(("125", "3"), (answer[self.s["ExpMember"]], answer[self.s["NewLevelMember"]]))
        # A template of growth kind 1 passes its cap by the card's own
        # optional count, never beyond its table; growth kind 0 keeps it.
        option = PROTOCOL["Records"]["OptionA"]
        for growth, count, level in ((1, 1, "4"), (1, 5, "4"), (0, 1, "3"), (1, 0, "3")):
            inv = game_inventory.Inventory(PROTOCOL, json.loads(json.dumps(GIVEN)), tempfile.mkdtemp(dir=self.folder))
            inv.card_templates["K"]["growth"] = growth
            inv.cards["t"].update({"exp": 80, option: count})
            with self.subTest(growth=growth, count=count):
                answer = inv.strengthen(self.strengthen_form("t", ["a", "b"]), True, True)
                self.assertEqual(level, answer[self.s["NewLevelMember"]])

    def test_with_the_screens_factors_the_gain_and_the_fee_are_the_ones_the_strengthen_screen_shows(self):
        # A material of base experience 100 and experience 20, a group bonus
        # of 10% and a star factor of 1.5: floor(120 x 1.1) = 132, then
        # floor(132 x 1.5) = 198; at the target's fee factor 5 the fee is
        # trunc(198 x 5 / 10) x 10 = 990. An item material has no star factor.
        given = json.loads(json.dumps(GIVEN))
        given.update({"gold": 2000, "cards": [{"card_id": "t", "template_id": "K", "level": 1, "exp": 10},
                                              {"card_id": "m", "template_id": "M", "level": 2, "exp": 20}],
                      "items": [{"item_id": "i", "template_id": "R", "level": 0, "exp": 0},
                                {"item_id": "j", "template_id": "R", "level": 0, "exp": 5}]})
        given["card_templates"] = {"K": {"exp": [0, 10, 30, 60, 100, 300], "fee_factor": 5},
                                   "M": {"material_exp": 100, "exp_factor": 15}}
        given["item_templates"] = {"R": {"exp": [0, 60, 160], "material_exp": 40, "fee_factor": 2}}
        inv = game_inventory.Inventory(PROTOCOL, given, self.folder)
        answer = inv.strengthen(self.strengthen_form("t", ["m"]), True, True, 10)
        self.assertEqual({self.s["ExpMember"]: "208", self.s["NewLevelMember"]: "4", PROTOCOL["Screens"]["Coins"]: "990"}, answer)
        self.assertEqual((1010, 2000), (self.record()["coins"], self.record()["gold"]))
        # (40 + 5) x 1.1 = 49; trunc(49 x 2 / 10) x 10 = 90.
        form = [[self.s["ItemMaterialsField"], "j"], [self.s["ItemTargetField"], "i"]]
        self.assertEqual(("49", "90"), tuple(inv.strengthen(form, False, False, 10)[k] for k in (self.s["ExpMember"], PROTOCOL["Screens"]["Coins"])))

    def test_a_preview_answers_the_same_and_changes_nothing(self):
        answer = self.inv.strengthen(self.strengthen_form("t", ["a"]), True, False)
        self.assertEqual("30", answer[self.s["ExpMember"]])
        record = self.record()
        self.assertEqual([], record["materials"])
        self.assertEqual(["t", "a", "b"], [c["card_id"] for c in record["cards"]])

    def test_refused_strengthens_change_nothing_but_are_recorded(self):
        cases = [("zz", ["a"]), ("t", []), ("t", ["t"]), ("t", ["a", "a"]), ("t", ["a", "nobody"])]
        for target, materials in cases:
            with self.subTest(target=target, materials=materials):
                with self.assertRaises(game_inventory.Refused):
                    self.inv.strengthen(self.strengthen_form(target, materials), True, True)
        record = self.record()
        self.assertEqual([m for _, m in cases], [r["materials"] for r in record["materials"]])
        self.assertEqual(["t", "a", "b"], [c["card_id"] for c in record["cards"]])
        self.assertEqual(100, record["gold"])

    def test_a_fee_above_the_coins_is_refused(self):
        # The fee is paid in coins: gold does not cover it.
        self.inv.coins = 0
        self.inv.gold = 10 ** 6
        self.inv.fee_per_exp = 50
        with self.assertRaises(game_inventory.Refused):
            self.inv.strengthen(self.strengthen_form("t", ["a"]), True, True)
        self.assertEqual(3, len(self.record()["cards"]))

    def test_selling_adds_the_sale_values_and_an_unknown_id_sells_nothing(self):
        sep = self.f["SellSeparator"]
        with self.assertRaises(game_inventory.Refused):
            self.inv.sell([[self.f["SellCards"], sep.join(["a", "nobody"])], [self.f["SellEquipment"], ""]])
        self.assertEqual(100, self.record()["gold"])
        answer = self.inv.sell([[self.f["SellCards"], sep.join(["a", "b"])], [self.f["SellEquipment"], "i"]])
        self.assertEqual({PROTOCOL["Player"]["Currency"]: "195"}, answer)
        record = self.record()
        self.assertEqual(["t"], [c["card_id"] for c in record["cards"]])
        self.assertEqual([], record["items"])
        self.assertEqual([{"cards": ["a", "nobody"], "items": []}, {"cards": ["a", "b"], "items": ["i"]}], record["sold"])

    def test_a_card_or_item_a_lineup_holds_is_not_sold_nor_used_up_as_material_and_nothing_goes(self):
        sep = self.f["SellSeparator"]
        given = json.loads(json.dumps(GIVEN))
        given["items"].append({"item_id": "j", "template_id": "R", "level": 0, "exp": 0})
        self.inv = game_inventory.Inventory(PROTOCOL, given, self.folder)
        self.inv.in_lineups = lambda cards, items: [c for c in cards if c in ("b", "t")] + [i for i in items if i == "i"]
        before = self.record()
        for cards, items in ((sep.join(["a", "b"]), ""), ("a", "i")):
            with self.assertRaises(game_inventory.Refused):
                self.inv.sell([[self.f["SellCards"], cards], [self.f["SellEquipment"], items]])
        # A strengthen or an evolve whose materials name a held piece is
        # refused whole: no fee, no experience, no material gone.
        evolve = lambda materials: [[self.s["KindField"], "1"], [self.s["MainCardField"], "t"],
                                    [self.s["MaterialsField"], self.s["EvolveSeparator"].join(materials)], [self.s["SkillField"], "0"]]
        item_form = [[self.s["ItemMaterialsField"], "i"], [self.s["ItemTargetField"], "j"]]
        for refused in (lambda: self.inv.strengthen(self.strengthen_form("t", ["a", "b"]), True, True),
                        lambda: self.inv.strengthen(item_form, False, True),
                        lambda: self.inv.operate(evolve(["a", "b"]))):
            with self.assertRaises(game_inventory.Refused) as why:
                refused()
            self.assertIn("lineup", str(why.exception))
        after = self.record()
        self.assertEqual((before["gold"], before["coins"], before["cards"], before["items"]),
                         (after["gold"], after["coins"], after["cards"], after["items"]))
        # The held target itself takes a free material.
        self.inv.strengthen(self.strengthen_form("t", ["a"]), True, True)
        self.assertEqual(["b", "t"], sorted(c["card_id"] for c in self.record()["cards"]))
        self.inv.sell([[self.f["SellCards"], ""], [self.f["SellEquipment"], "j"]])
        self.assertEqual(["i"], [i["item_id"] for i in self.record()["items"]])

    def test_a_marked_card_is_no_material_until_its_mark_is_taken_off(self):
        # The mark stands on the card's record, which the card list answers;
        # a strengthen of either screen and an evolve naming the marked card
        # are refused whole in the evolve screen's own text for it.
        self.inv.set_marked("a", True)
        listed = {c["card_id"]: c for c in self.inv.card_list()[PROTOCOL["Collections"]["StoreCards"]]}
        self.assertEqual((1, None), (listed["a"].get(self.s["MarkedMember"]), listed["b"].get(self.s["MarkedMember"])))
        operation = lambda kind, materials: [[self.s["KindField"], kind], [self.s["MainCardField"], "t"],
                                             [self.s["MaterialsField"], self.s["EvolveSeparator"].join(materials)],
                                             [self.s["SkillField"], "0"]]
        before = self.record()
        for name, refused in (("strengthen", lambda: self.inv.strengthen(self.strengthen_form("t", ["b", "a"]), True, True)),
                              ("preview", lambda: self.inv.strengthen(self.strengthen_form("t", ["a"]), True, False)),
                              ("evolve screen's strengthen", lambda: self.inv.operate(operation("1", ["a", "b"]))),
                              ("evolve", lambda: self.inv.operate(operation("2", ["a"])))):
            with self.subTest(name), self.assertRaises(game_inventory.Refused) as why:
                refused()
            self.assertEqual("evolve.marked", why.exception.key)
        after = self.record()
        self.assertEqual((before["gold"], before["coins"], before["stones"], before["cards"]),
                         (after["gold"], after["coins"], after["stones"], after["cards"]))
        # Its mark off, it is a material like any other; a card the player
        # does not own takes no mark.
        self.inv.set_marked("a", False)
        self.inv.strengthen(self.strengthen_form("t", ["a"]), True, True)
        self.assertEqual(["b", "t"], sorted(c["card_id"] for c in self.record()["cards"]))
        with self.assertRaises(game_inventory.Refused):
            self.inv.set_marked("nobody", True)

    def test_a_card_or_item_named_twice_in_a_sale_is_refused_and_nothing_goes(self):
        sep = self.f["SellSeparator"]
        before = self.record()
        for cards, items in ((sep.join(["a", "a"]), ""), ("b", sep.join(["i", "i"]))):
            with self.assertRaises(game_inventory.Refused):
                self.inv.sell([[self.f["SellCards"], cards], [self.f["SellEquipment"], items]])
        after = self.record()
        self.assertEqual((before["gold"], before["cards"], before["items"]), (after["gold"], after["cards"], after["items"]))

    def test_with_the_shops_as_wallet_fees_take_its_coins_and_sales_its_gems(self):
        # The playable world's inventory pays from the balances the player's
        # record shows (the shop's): a strengthen fee from the coins, the
        # strengthen screen's balance, and a sale into the gems, so a fee the
        # player cannot see is never taken from a balance of its own.
        import game_shops
        shops = game_shops.Shops(PROTOCOL, {"shop": {"balances": {"coins": 80, "gems": 500, "third": 0}}}, self.folder)
        self.inv.wallet = shops
        coins, gems = (lambda: int(shops.balance("coins"))), (lambda: int(shops.balance("gems")))
        # The fee (2 x 45 / 10 in whole tens = 90) is above the 80 coins:
        # refused, nothing taken, the materials kept.
        with self.assertRaises(game_inventory.Refused) as refused:
            self.inv.strengthen(self.strengthen_form("t", ["a", "b"]), True, True)
        self.assertEqual("shop.coins.short", refused.exception.key)
        self.assertEqual((80, 500, 3), (coins(), gems(), len(self.record()["cards"])))
        answer = self.inv.strengthen(self.strengthen_form("t", ["a"]), True, True)
        # The answer names the fee (2 x 20 / 10 in whole tens) under the
        # coins member, taken from the coins.
        self.assertEqual("40", answer[PROTOCOL["Screens"]["Coins"]])
        self.assertEqual((40, 500), (coins(), gems()))
        # A sale adds to the gems and answers them.
        answer = self.inv.sell([[self.f["SellCards"], "b"], [self.f["SellEquipment"], ""]])
        self.assertEqual({PROTOCOL["Player"]["Currency"]: "540"}, answer)
        self.assertNotIn("gold", self.record(), "beside the wallet the inventory keeps no gold figure of its own")
        self.assertNotIn("coins", self.record())

    def test_an_evolve_follows_the_main_cards_rule_and_raises_its_evolution_once_per_stone(self):
        # E evolves (growth kind 1) from its base cap, level 3, with one card
        # of C; K, the other cards' target, has no growth kind and no rule.
        given = json.loads(json.dumps(GIVEN))
        given["cards"] += [{"card_id": "m", "template_id": "E", "level": 3, "exp": 60},
                           {"card_id": "low", "template_id": "E", "level": 2, "exp": 30},
                           {"card_id": "c", "template_id": "C", "level": 0, "exp": 0},
                           {"card_id": "d", "template_id": "C", "level": 0, "exp": 0}]
        given["card_templates"]["E"] = {"exp": [0, 10, 30, 60, 100], "max_level": 3, "growth": 1, "evolve_rule": "C_1"}
        given["card_templates"]["C"] = {"material_exp": 5}
        self.inv = game_inventory.Inventory(PROTOCOL, given, self.folder)
        sep = self.s["EvolveSeparator"]

        def form(main, materials, skill="7"):
            return [[self.s["KindField"], "2"], [self.s["MainCardField"], main],
                    [self.s["MaterialsField"], sep.join(materials) + (sep if len(materials) == 1 else "")], [self.s["SkillField"], skill]]
        # Each refused whole, with the text the player reads (None: the
        # route's general one): nothing paid, no stone, no card gone.
        for main, materials, skill, key in (("m", ["c"], "-1", None),  # no option chosen
                                            ("m", ["c"], "8", None),  # a skill not offered
                                            ("nobody", ["c"], "7", "evolve.need_main"),
                                            ("t", ["a"], "7", "evolve.not_ready"),  # no growth kind, no rule
                                            ("low", ["c"], "7", "evolve.not_ready"),  # below the base cap
                                            ("m", [], "7", None),
                                            ("m", ["c", "d"], "7", "evolve.wrong_count"),
                                            ("m", ["a"], "7", None),  # not the rule's template
                                            ("m", ["c", "c"], "7", None),
                                            ("m", ["m"], "7", None)):
            with self.assertRaises(game_inventory.Refused, msg=(main, materials, skill)) as refused:
                self.inv.operate(form(main, materials, skill))
            self.assertEqual(key, refused.exception.key, (main, materials, str(refused.exception)))
        record = self.record()
        self.assertEqual((100, 1, 7), (record["gold"], record["stones"], len(record["cards"])))
        answer = self.inv.operate(form("m", ["c"]))
        self.assertEqual(("1", "0", "7"), (answer[self.s["EvolutionMember"]], answer[self.s["SecondaryMember"]], answer[self.s["SkillBMember"]]))
        card = {c["card_id"]: c for c in self.record()["cards"]}
        self.assertEqual((1, 7, False), (card["m"]["evolution"], card["m"]["extra_skill"], "c" in card))
        self.assertEqual(90, self.record()["gold"])
        # The stone is spent: the next evolve is refused; with a stone again,
        # a card at the highest evolution is refused too.
        with self.assertRaises(game_inventory.Refused):
            self.inv.operate(form("m", ["d"]))
        self.inv.stones = 1
        self.inv.cards["m"]["evolution"] = game_inventory.Inventory.MAX_EVOLUTION
        with self.assertRaises(game_inventory.Refused) as refused:
            self.inv.operate(form("m", ["d"]))
        self.assertEqual("evolve.not_ready", refused.exception.key)
        self.assertIn("d", {c["card_id"] for c in self.record()["cards"]})
        self.assertEqual(90, self.record()["gold"])

    def test_the_evolve_screens_strengthen_raises_the_level_its_experience_reaches(self):
        # 10 + (20 + 0) + (20 + 5) = 55 reaches level 2 of the table: the
        # card's level follows its experience, as a strengthen's does, and
        # its experience never stands above the next level's need.
        form = [[self.s["KindField"], "1"], [self.s["MainCardField"], "t"],
                [self.s["MaterialsField"], self.s["EvolveSeparator"].join(["a", "b"])], [self.s["SkillField"], "0"]]
        self.inv.operate(form)
        card = [c for c in self.record()["cards"] if c["card_id"] == "t"][0]
        self.assertEqual((2, 55), (card["level"], card["exp"]))

    def test_new_cards_start_at_the_first_level_of_their_table_with_no_experience(self):
        self.inv.add_cards(["K", "B"])
        added = self.record()["cards"][3:]
        self.assertEqual([("K", 0, 0), ("B", 0, 0)], [(c["template_id"], c["level"], c["exp"]) for c in added])

    def test_a_skill_change_keeps_the_evolution(self):
        answer = self.inv.change_skill([[self.s["MainCardField"], "t"], [self.s["SkillField"], "7"]])
        self.assertEqual({self.s["EvolutionMember"]: "0", self.s["SkillAMember"]: "0", self.s["SkillBMember"]: "7"}, answer)
        # A skill the server did not offer, a number or not, is refused and
        # the card keeps its skill.
        for skill in ("8", "x", "-1"):
            with self.assertRaises(game_inventory.Refused):
                self.inv.change_skill([[self.s["MainCardField"], "t"], [self.s["SkillField"], skill]])
        self.assertEqual(7, [c for c in self.record()["cards"] if c["card_id"] == "t"][0]["extra_skill"])


if __name__ == "__main__":
    unittest.main()
