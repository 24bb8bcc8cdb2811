#!/usr/bin/env python3
"""The game server's shops (Tools/Peers/game_shops.py) on their own: the card
shop's due price and its gate, a purchase's balances, the card purchase of
the special goods, and a confirmed purchase credited by its transaction,
once, also after the peer's state is read again (a replay credits nothing).

Needs the registry's JSON table in PROTOCOL_JSON.
"""
import os
import sys
import shutil
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Tools", "Peers"))
import game_shops  # noqa: E402
import peerlib  # noqa: E402

PROTOCOL = peerlib.load_protocol(os.environ["PROTOCOL_JSON"]) if "PROTOCOL_JSON" in os.environ else None


class ShopsTest(unittest.TestCase):
    def setUp(self):
        if PROTOCOL is None:
            raise unittest.SkipTest("PROTOCOL_JSON names the registry table")
        self.folder = tempfile.mkdtemp(prefix="shops-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        sh = PROTOCOL["Shops"]
        self.sh = sh
        self.gems = PROTOCOL["Player"]["Currency"]
        self.coins = PROTOCOL["Screens"]["Coins"]
        self.scenario = {"shop": {
            "balances": {"coins": 125, "gems": 40, "third": 0},
            "featured": [{sh["EntryId"]: "e1", self.coins: "100", sh["EntryStep"]: "10", sh["EntryBought"]: "2"}],
            "normal": [{sh["EntryId"]: "e2", self.gems: "40"}],
            "rewards": {"e1": "12_7_30"},
            "purchases": [{"transaction": "t1", "product": "gem.10", "gems": 100},
                          {"transaction": "t2", "product": "gem.10", "gems": 100},
                          {"transaction": "t3", "product": "other", "gems": 5}],
            "cards": {"accept": [["1111", "2222"]]}}}

    def shops(self):
        return game_shops.Shops(PROTOCOL, self.scenario, self.folder)

    def balances(self, answer):
        return answer["extra"][self.sh["BalancesMember"]]

    def test_a_purchase_takes_the_due_price_and_counts_itself(self):
        shops = self.shops()
        listed = shops.card_list()["data"]
        self.assertEqual(["e1"], [e[self.sh["EntryId"]] for e in listed[self.sh["FeaturedList"]]])
        bought = shops.card_buy([(self.sh["EntryId"], "e1")])
        self.assertEqual(1, bought["code"])
        self.assertEqual("12_7_30", bought["data"])
        # 100 + 10 x 2 = 120 of 125 coins.
        self.assertEqual("5", self.balances(bought)[self.coins])
        # The next one is due at 130: refused, nothing taken.
        again = shops.card_buy([(self.sh["EntryId"], "e1")])
        self.assertEqual(0, again["code"])
        self.assertEqual("5", self.balances(again)[self.coins])
        self.assertEqual("3", shops.card_list()["data"][self.sh["FeaturedList"]][0][self.sh["EntryBought"]])
        # A balance equal to the due price suffices.
        self.assertEqual(1, shops.card_buy([(self.sh["EntryId"], "e2")])["code"])
        self.assertEqual("0", self.balances(shops.card_list())[self.gems])
        self.assertEqual(0, shops.card_buy([(self.sh["EntryId"], "nope")])["code"])

    def test_a_kept_entry_priced_in_the_third_currency_under_its_former_text_still_sells_for_it(self):
        # The third price and the third balance share the player record's
        # third-currency text; a world kept before that keeps its old member.
        self.assertEqual(PROTOCOL["Rewards"]["ThirdCurrency"], self.sh["ThirdCurrency"])
        self.scenario["shop"]["balances"]["third"] = 7
        self.scenario["shop"]["normal"].append({self.sh["EntryId"]: "e3", self.sh["ThirdCurrency"]: "5"})
        self.shops().save()
        kept = os.path.join(self.folder, game_shops.STATE_FILE)
        with open(kept) as f:
            text = f.read().replace('"%s"' % self.sh["ThirdCurrency"], '"%s"' % game_shops.FORMER_THIRD_PRICE)
        self.assertIn(game_shops.FORMER_THIRD_PRICE, text)
        with open(kept, "w") as f:
            f.write(text)
        shops = self.shops()
        bought = shops.card_buy([(self.sh["EntryId"], "e3")])
        self.assertEqual(1, bought["code"], bought)
        self.assertEqual("2", self.balances(bought)[self.sh["ThirdCurrency"]])

    def test_the_points_shop_takes_an_offers_price_from_the_third_currency(self):
        sh = self.sh
        self.scenario["shop"]["balances"]["third"] = 200
        self.scenario["shop"]["points"] = [{sh["PointCard"]: "111", sh["PointPrice"]: "120"},
                                           {sh["PointCard"]: "112", sh["PointPrice"]: "90"},
                                           {sh["PointCard"]: "113", sh["PointPrice"]: "0"}]
        shops = self.shops()
        listed = shops.point_list()["data"]
        self.assertEqual("200", listed[sh["PointBalance"]])
        self.assertEqual(["111", "112", "113"], [o[sh["PointCard"]] for o in listed[sh["PointEntries"]]])
        bought = shops.point_buy([(sh["PointCard"], "111")])
        self.assertEqual(1, bought["code"])
        self.assertEqual({sh["PointCard"]: "111", sh["PointBalance"]: "80"}, bought["data"])
        self.assertEqual("80", self.balances(bought)[sh["ThirdCurrency"]])
        # A short balance, an unknown offer and an offer without a price are
        # refused and take nothing; the other balances are left alone.
        for card in ("111", "999", "113"):
            refused = shops.point_buy([(sh["PointCard"], card)])
            self.assertEqual(0, refused["code"], card)
            self.assertEqual("80", self.balances(refused)[sh["ThirdCurrency"]], card)
        self.assertEqual("40", self.balances(refused)[self.gems])
        # The balance after a purchase is kept across a restart of the peer.
        self.assertEqual("80", self.shops().point_list()["data"][sh["PointBalance"]])

    def confirm(self, shops, transaction, product="gem.10"):
        form = [(self.sh["ConfirmedProduct"], product)]
        if transaction is not None:
            form.append((self.sh["ConfirmedTransaction"], transaction))
        return shops.confirmed(form)

    def test_a_confirmation_credits_its_own_transaction_once(self):
        shops = self.shops()
        first = self.confirm(shops, "t1")
        self.assertEqual(1, first["code"])
        self.assertEqual({"transaction": "t1", self.sh["CreditedMember"]: 1, "credits": 1}, first["data"])
        # Only t1: t2, of the same product, waits for its own confirmation.
        self.assertEqual("140", self.balances(first)[self.gems])
        # A replay, also to a peer that read its state again, credits nothing
        # and is a success.
        again = self.confirm(self.shops(), "t1")
        self.assertEqual(1, again["code"])
        self.assertEqual({"transaction": "t1", self.sh["CreditedMember"]: 0, "credits": 1}, again["data"])
        self.assertEqual("140", self.balances(again)[self.gems])
        second = self.confirm(self.shops(), "t2")
        self.assertEqual(1, second["data"][self.sh["CreditedMember"]])
        self.assertEqual("240", self.shops().player({"id": "1"})[self.gems])
        self.assertEqual(["t1", "t2"], self.shops().state["credited"])

    def test_a_confirmation_the_platform_did_not_make_is_refused(self):
        shops = self.shops()
        for transaction, product in ((None, "gem.10"), ("", "gem.10"), ("t9", "gem.10"), ("t3", "gem.10"),
                                     ("t1", "other")):
            answer = self.confirm(shops, transaction, product)
            self.assertEqual(0, answer["code"], (transaction, product))
            self.assertEqual("40", self.balances(answer)[self.gems], (transaction, product))
        self.assertEqual([], self.shops().state["credited"])

    def test_the_platforms_credited_receipts_are_confirmed_purchases(self):
        payments = tempfile.mkdtemp(prefix="shops-payment-")
        self.addCleanup(shutil.rmtree, payments, True)
        with open(os.path.join(payments, "requests.jsonl"), "w", encoding="utf-8") as f:
            f.write('{"service": "inAppPurchaseJson", "credited": true, "transaction": "s1", "product": "gem.10"}\n')
            f.write('{"service": "inAppPurchaseJson", "credited": false, "transaction": "s1", "product": "gem.10"}\n')
            f.write('{"service": "inAppPurchaseJson", "receipt": "refused: the signature does not hold"}\n')
        self.scenario["shop"].update({"payment_state": payments, "gems_per_product": {"gem.10": 10}})
        shops = self.shops()
        self.assertEqual(1, self.confirm(shops, "s1")["data"][self.sh["CreditedMember"]])
        self.assertEqual(0, self.confirm(shops, "s1")["data"][self.sh["CreditedMember"]])
        self.assertEqual("50", shops.player({"id": "1"})[self.gems])

    def test_the_card_purchase_takes_only_an_accepted_card_once_and_credits_its_goods(self):
        self.scenario["shop"]["cards"]["accept"].append(["3333", "4444", 30])
        self.scenario["shop"]["gems_per_product"] = {"card.30": 30}
        shops = self.shops()
        sh = self.sh
        # (first, second, amount, code, error, gems after it): a used card,
        # an unknown one and a wrong amount each have their own error.
        cases = [("1111", "2222", "5", 1, None, "70"), ("1111", "2222", "5", 0, "8", "70"),
                 ("1111", "1111", "5", 0, PROTOCOL["Codes"]["Code0"], "70"), ("9", "8", "5", 0, "7", "70"),
                 ("3333", "4444", "31", 0, "9", "70"), ("3333", "4444", "30", 1, None, "100"),
                 ("3333", "4444", "30", 0, "8", "100")]
        for first, second, amount, code, error, gems in cases:
            answer = shops.card_purchase([(sh["CardFirstField"], first), (sh["CardSecondField"], second),
                                          (sh["CardAmountField"], amount), (sh["CardGoodsField"], "card.30")])
            self.assertEqual(code, answer["code"], (first, second, amount))
            self.assertEqual(gems, self.balances(answer)[self.gems], (first, second, amount))
            if error is not None:
                self.assertEqual(error, answer["data"][sh["CardError"]])
                # The card form shows the cause itself: the refusal reaches
                # no answer handler that would show it again.
                self.assertEqual(1314, answer["errno"], (first, second, amount))
            else:
                self.assertNotIn("errno", answer)
        # The card's gems count toward the top-up level; a used card stays
        # used after the state is read again.
        self.scenario["shop"]["topup_levels"] = {"thresholds": [0, 10, 50], "table": {"1": {"gift": "g"}}}
        again = self.shops()
        levels = again.levels()["data"]
        self.assertEqual(("60", "2", [0, 10, 50]), (levels[sh["LevelAmount"]], levels[sh["LevelMember"]], levels[sh["LevelThresholds"]]))
        self.assertEqual(0, again.card_purchase([(sh["CardFirstField"], "3333"), (sh["CardSecondField"], "4444"),
                                                 (sh["CardAmountField"], "30")])["code"])


if __name__ == "__main__":
    unittest.main()
