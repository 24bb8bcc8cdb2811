"""The game server's shops: the card shop's entries and purchases, the card
purchase of the special goods, and the credit of confirmed platform
purchases, with the player's three balances.

The scenario's "shop" object gives the starting state:
  "balances": {"coins": n, "gems": n, "third": n},
  "featured": [entry, ...], "normal": [entry, ...]   card shop entries, each
      with the registry's member names (id, name, amount text, the three
      prices, picture, bought count, price step),
  "rewards": {entry id: "id_id_id"}                    the cards a purchase gives,
  "purchases": [{"transaction": t, "product": p, "gems": n}, ...]
      purchases the payment platform has confirmed and reported to the game
      server, each to be credited once,
  "cards": {"accept": [[first, second], ...]}          prepaid cards that pay
      (a third element is the card's value, which the amount typed must
      match), each once,
  "topup_levels": {"thresholds": [n, ...], "table": {...}}
      the top-up levels: the gems credited by top-ups and cards count toward
      them, and the level is the highest whose threshold they reach,
  "points": [{card id: c, price: n}, ...]  the points card shop's offers,
      paid in the third currency,
  "payment_state": folder, "gems_per_product": {product: n}
      the payment peer whose credited receipts are confirmed purchases too
      (its request records name each receipt's transaction and product).
A card purchase credits the gems of its goods (gems_per_product) once the
card is accepted; a card that paid once is refused after it. Each refusal
names its cause in the card error (two equal codes, an unknown card, a card
used already, an amount other than the card's value) and carries the error
number 1314, so the card form's own notice of that cause is the only one.
A card shop purchase checks the balance against the price due now (base
price and one step per purchase made), takes it, counts the purchase and
answers the reward text with the balances after it. A confirmation names
one store transaction and its product: the server credits that transaction,
once, when the payment platform confirmed it for that product; a replay of a
credited transaction credits nothing and is answered as a success
("credited": 0), so the player can finish it. A confirmation without a
transaction, of a transaction the platform has not confirmed, or of another
product is refused (code 0) and credits nothing. The credits (the list of
credited transactions, in order) and balances are kept in the state folder
(shop_state.json), so a confirmation replayed after the player's restart
credits nothing again. In the playable world each player has shops of
their own, and a transaction credited to one player is refused to another.
Every answer of these paths carries the balances
after it.
"""
import json
import os
import threading

import peerlib

# The file in a player's folder that keeps the balances and the shops' entries.
STATE_FILE = "shop_state.json"


# The balances every player keeps, one per currency.
KINDS = ("coins", "gems", "third")

# The member text an entry's third price had in world files kept before it
# became the player record's third-currency text; such an entry is read
# under the current text.
FORMER_THIRD_PRICE = "honor"


def check_kept(path, doc):
    """Refuses a kept shop_state.json whose members are not what save()
    writes: the three balances as whole numbers, the entries and credited
    transactions as lists."""
    peerlib.check_shape(path, doc, {"balances": dict, "entries": list, "credited": list, "credits": int,
                                    "card_purchases": int, "topped_up": int, "used_cards": list,
                                    "point_purchases": int, "applied": dict},
                        required=("balances", "entries", "credited"))
    peerlib.check_shape(path, doc["balances"], {}, required=KINDS, values=int)
    for entry in doc["entries"]:
        if not isinstance(entry, dict) or not isinstance(entry.get("entry"), dict):
            raise peerlib.state_refusal(path, "not the layout this world keeps (an entry is no object)")
    return doc


class Shops:
    def __init__(self, protocol, scenario, state_folder):
        self.p = protocol
        self.sh = protocol["Shops"]
        self.lock = threading.Lock()
        self.config = scenario.get("shop")
        self.file = os.path.join(state_folder or ".", STATE_FILE)
        self.state = None
        # With several players in one world: ledger(transaction) says
        # whether this player may credit it (no other player was credited it).
        self.ledger = None
        # And buyer: this player's id, which a purchase's recorded buyer
        # must be for this player to credit it (None: any buyer).
        self.buyer = None
        if self.config is not None:
            self.state = self.load()

    def active(self):
        return self.state is not None

    def load(self):
        kept = peerlib.read_state(self.file)
        if kept is not None:
            kept = check_kept(self.file, kept)
            for item in kept["entries"]:
                entry = item["entry"]
                if FORMER_THIRD_PRICE in entry and self.sh["ThirdCurrency"] != FORMER_THIRD_PRICE:
                    entry.setdefault(self.sh["ThirdCurrency"], entry[FORMER_THIRD_PRICE])
                    del entry[FORMER_THIRD_PRICE]
            return kept
        entries = []
        for kind in ("featured", "normal"):
            for entry in self.config.get(kind, []):
                entries.append({"kind": kind, "entry": dict(entry)})
        balances = self.config.get("balances", {})
        return {"balances": {k: int(balances.get(k, 0)) for k in ("coins", "gems", "third")},
                "entries": entries, "credited": [], "credits": 0, "card_purchases": 0}

    def save(self):
        peerlib.write_atomic(self.file, json.dumps(self.state))

    def balance_members(self):
        b = self.state["balances"]
        return {self.p["Screens"]["Coins"]: str(b["coins"]), self.p["Player"]["Currency"]: str(b["gems"]),
                self.sh["ThirdCurrency"]: str(b["third"])}

    def answer(self, data, code=1, msg=None):
        answer = {"code": code, "data": data, "extra": {self.sh["BalancesMember"]: self.balance_members()}}
        if msg:
            answer["msg"] = msg
        return answer

    def kind_of(self, member):
        """The kind ("coins", "gems", "third") a balance member names, or
        None for a member that is no balance of the shops (energy)."""
        return {self.p["Screens"]["Coins"]: "coins", self.p["Player"]["Currency"]: "gems",
                self.sh["ThirdCurrency"]: "third", self.p["Rewards"]["ThirdCurrency"]: "third"}.get(member)

    def balance(self, kind):
        with self.lock:
            return self.state["balances"][kind]

    def credit(self, kind, amount):
        """Adds to the player's balance of a kind (a reward, a sale, a
        battle's coins) and keeps it; the balance members after it."""
        with self.lock:
            self.state["balances"][kind] += int(amount)
            self.save()
            return self.balance_members()

    def spend(self, kind, amount):
        """Takes from the player's balance of a kind for a paid operation;
        the balance members after it, or None (nothing taken) when the
        balance is short."""
        with self.lock:
            if self.state["balances"][kind] < int(amount):
                return None
            self.state["balances"][kind] -= int(amount)
            self.save()
            return self.balance_members()

    def credit_once(self, source, token, credits):
        """Adds the credits ({kind: amount}) that a claim of another store
        owes under its token, once: the store wrote what it owes with the
        token before calling, and calls again with the same token after a
        kill, so the balances and the token land in one write and a token
        this file holds already credits nothing. Each source keeps its
        last token alone (it settles one claim before it writes the next).
        True when it credited now."""
        with self.lock:
            applied = self.state.setdefault("applied", {})
            if applied.get(source) == token:
                return False
            for kind, amount in credits.items():
                self.state["balances"][kind] += int(amount)
            applied[source] = token
            self.save()
            return True

    def credit_gems(self, gems):
        return self.credit("gems", gems)

    def spend_gems(self, gems):
        return self.spend("gems", gems)

    def player(self, base):
        """The player record with the shop's balances."""
        data = dict(base)
        data.update(self.balance_members())
        return data

    def card_list(self):
        with self.lock:
            featured = [e["entry"] for e in self.state["entries"] if e["kind"] == "featured"]
            normal = [e["entry"] for e in self.state["entries"] if e["kind"] == "normal"]
            return self.answer({self.sh["FeaturedList"]: featured, self.sh["NormalList"]: normal})

    @staticmethod
    def number(entry, member):
        try:
            return int(str(entry.get(member, "0")))
        except ValueError:
            return 0

    def card_buy(self, form):
        sh = self.sh
        wanted = dict(form).get(sh["EntryId"])
        with self.lock:
            found = [e["entry"] for e in self.state["entries"] if str(e["entry"].get(sh["EntryId"])) == wanted]
            if not found:
                return self.answer({}, 0, "no such entry")
            entry = found[0]
            prices = [("coins", self.p["Screens"]["Coins"]), ("gems", self.p["Player"]["Currency"]),
                      ("third", sh["ThirdCurrency"])]
            currency = next(((k, m) for k, m in prices if self.number(entry, m) > 0), None)
            if currency is None:
                return self.answer({}, 0, "the entry has no price")
            due = self.number(entry, currency[1]) + self.number(entry, sh["EntryStep"]) * self.number(entry, sh["EntryBought"])
            balances = self.state["balances"]
            if balances[currency[0]] < due:
                return self.answer({}, 0, "the balance is short")
            balances[currency[0]] -= due
            entry[sh["EntryBought"]] = str(self.number(entry, sh["EntryBought"]) + 1)
            self.save()
            return self.answer(self.config.get("rewards", {}).get(wanted, ""))

    def point_list(self):
        """The points card shop: its offers and the points balance, which is
        the player's third currency."""
        sh = self.sh
        with self.lock:
            offers = [dict(o) for o in self.config.get("points", [])]
            return self.answer({sh["PointBalance"]: str(self.state["balances"]["third"]), sh["PointEntries"]: offers})

    def point_buy(self, form):
        """A purchase of the points card shop: the offer's price comes off
        the third currency, a short balance is refused and takes nothing;
        the answer names the card bought and the balance after it."""
        sh = self.sh
        wanted = dict(form).get(sh["PointCard"])
        with self.lock:
            offer = next((o for o in self.config.get("points", []) if str(o.get(sh["PointCard"])) == wanted), None)
            if offer is None:
                return self.answer({}, 0, "no such offer")
            price = self.number(offer, sh["PointPrice"])
            if price <= 0:
                return self.answer({}, 0, "the offer has no price")
            balances = self.state["balances"]
            if balances["third"] < price:
                return self.answer({}, 0, "the points balance is short")
            balances["third"] -= price
            self.state["point_purchases"] = self.state.get("point_purchases", 0) + 1
            self.save()
            return self.answer({sh["PointCard"]: wanted, sh["PointBalance"]: str(balances["third"])})

    # The card errors of a card that does not pay: unknown, used already, or
    # of another value than the amount typed. The card form shows the
    # error's own notice; the refusal carries the error number the game's
    # requester passes to no answer handler, so the common error dialog does
    # not open over it with the same refusal a second time.
    CARD_REFUSED = "7"
    CARD_USED = "8"
    CARD_AMOUNT = "9"
    CAUSE_SHOWN = 1314

    def card_refusal(self, error, msg):
        answer = self.answer({self.sh["CardError"]: error}, 0, msg)
        answer["errno"] = self.CAUSE_SHOWN
        return answer

    def card_purchase(self, form):
        sh = self.sh
        values = dict(form)
        pair = [values.get(sh["CardFirstField"]), values.get(sh["CardSecondField"])]
        with self.lock:
            if pair[0] == pair[1]:
                return self.card_refusal(self.p["Codes"]["Code0"], "The two codes are the same.")
            card = next((c for c in self.config.get("cards", {}).get("accept", []) if list(c[:2]) == pair), None)
            if card is None:
                return self.card_refusal(self.CARD_REFUSED, "This card does not pay.")
            used = self.state.setdefault("used_cards", [])
            if pair[0] in used:
                return self.card_refusal(self.CARD_USED, "This card has paid already.")
            if len(card) > 2 and str(values.get(sh["CardAmountField"], "")).strip() != str(card[2]):
                return self.card_refusal(self.CARD_AMOUNT, "The amount is not the card's value.")
            gems = int(self.config.get("gems_per_product", {}).get(values.get(sh["CardGoodsField"]), 0))
            used.append(pair[0])
            self.state["card_purchases"] += 1
            self.state["balances"]["gems"] += gems
            self.state["topped_up"] = self.state.get("topped_up", 0) + gems
            self.save()
            return self.answer({"gems": gems})

    def levels(self):
        """The top-up level answer: the gems topped up so far, the thresholds
        and the level they reach (at most the last threshold's), the table."""
        sh = self.sh
        given = self.config.get("topup_levels") or {}
        thresholds = [int(t) for t in given.get("thresholds", [])]
        amount, level = self.topup_level()
        return self.answer({sh["LevelAmount"]: str(amount), sh["LevelThresholds"]: thresholds,
                            sh["LevelMember"]: str(level), sh["LevelTable"]: given.get("table", {})})

    def topup_level(self):
        """The gems topped up so far and the top-up level they reach: the
        last of the first eleven thresholds they come to (0 with none)."""
        given = self.config.get("topup_levels") or {}
        thresholds = [int(t) for t in given.get("thresholds", [])]
        with self.lock:
            amount = int(self.state.get("topped_up", 0))
        level = 0
        for n, threshold in enumerate(thresholds[:11]):
            if amount >= threshold:
                level = n
        return amount, level

    def start_earned(self, balances, topped_up=0):
        """A new player world of one of the world's own players: its shops
        start on the balances it has earned and the gems it topped up in
        earlier play (which give its top-up level, the record's privilege)."""
        with self.lock:
            for kind, amount in (balances or {}).items():
                if kind in self.state["balances"]:
                    self.state["balances"][kind] = int(amount)
            if int(topped_up or 0) > 0:
                self.state["topped_up"] = int(topped_up)
        self.save()

    def has_levels(self):
        return bool((self.config or {}).get("topup_levels"))

    def platform_purchases(self):
        """The purchases the payment peer credited, from its request records."""
        folder = self.config.get("payment_state")
        purchases = []
        if not folder:
            return purchases
        gems = self.config.get("gems_per_product", {})
        kept = os.path.join(folder, "confirmed.json")
        if os.path.exists(kept):
            # The receipts the world's payment peer confirmed, in any run.
            with open(kept, encoding="utf-8") as f:
                for transaction, record in json.load(f).items():
                    purchases.append({"transaction": transaction, "product": record.get("product"),
                                      "gems": gems.get(record.get("product"), 0), "buyer": record.get("buyer")})
        if not os.path.exists(os.path.join(folder, "requests.jsonl")):
            return purchases
        with open(os.path.join(folder, "requests.jsonl"), encoding="utf-8") as f:
            for line in f:
                try:
                    entry = json.loads(line)
                except ValueError:
                    continue
                if entry.get("credited") and entry.get("transaction"):
                    purchases.append({"transaction": entry["transaction"], "product": entry.get("product"),
                                      "gems": gems.get(entry.get("product"), 0), "buyer": entry.get("buyer")})
        return purchases

    def confirmed(self, form):
        values = dict(form)
        product = values.get(self.sh["ConfirmedProduct"])
        transaction = values.get(self.sh["ConfirmedTransaction"])
        credited = self.sh["CreditedMember"]
        with self.lock:
            if not transaction:
                return self.answer({}, 0, "the confirmation names no transaction")
            known = [p for p in self.config.get("purchases", []) + self.platform_purchases()
                     if p.get("transaction") == transaction]
            if not known:
                return self.answer({}, 0, "the platform has not confirmed transaction %s" % transaction)
            purchase = known[0]
            if purchase.get("product") != product:
                return self.answer({}, 0, "transaction %s is no purchase of %s" % (transaction, product))
            # In a world of many players a purchase goes to the player the
            # platform recorded for its receipt (the upload's gameRoleId),
            # whoever confirms it.
            if self.buyer is not None and str(purchase.get("buyer") or "") != self.buyer:
                return self.answer({}, 0, "transaction %s was bought by another player" % transaction)
            if self.ledger is not None and not self.ledger(transaction):
                return self.answer({}, 0, "transaction %s was credited to another player" % transaction)
            credited_now = 0
            if transaction not in self.state["credited"]:
                self.state["credited"].append(transaction)
                self.state["balances"]["gems"] += int(purchase.get("gems", 0))
                self.state["topped_up"] = self.state.get("topped_up", 0) + int(purchase.get("gems", 0))
                self.state["credits"] += 1
                credited_now = 1
            self.save()
            return self.answer({"transaction": transaction, credited: credited_now, "credits": self.state["credits"]})
