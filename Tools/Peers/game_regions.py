"""The game server's spots and regions, kept per player in memory,
written to the state folder (regions.json) after every change and read
back from it at the next start.

Spots: the list with its two header texts, a spot's detail (holders,
cooldown and its threshold), the reward preview, the direct action (a held
spot's mark collects its reward once), the speed-up (two gold per started
minute of the spot's cooldown), the shop (each goods bought once, for its
price) and the records. The spot battle (mode 11) is allowed only while the
spot has progress and its cooldown is below its threshold; won, the spot is
the player's and its cooldown starts again.

Regions: the status (the player's feature level, six regions of five sites,
the attempts used and the cooldown), the pending state, the challenge (only
while no cooldown runs and no opponent is active; every fifth attempt
starts a cooldown of 600 seconds), the opponent's paid action (free first,
then 10 gold more each time), quitting the opponent, the cooldown skip (5
gold per started 600 seconds) and the region battle (mode 10), which must
name the active opponent; won, it raises the feature level and ends the
opponent. Every gate the client checks is checked here again: a refusal is
code 0 with a message, and the state stays as it was. Paid answers carry
the balance after the charge.

In the playable world the gold is the player's one balance of that
currency, the shops' gems (the wallet the server hands over), and the
kept file holds no gold of its own; a file kept before still reads.

The scenario's "regions" member seeds the state (all optional):
  {"gold": n, "level": n, "attempts_used": n, "cooldown": seconds,
   "open_state": n, "open_seconds": n, "win_levels": n, "no_spots": bool}
"""
import json
import math
import os
import threading
import time
import uuid

import peerlib

ROUTES = ("SpotList", "SpotAction", "SpotPreview", "SpotDetail", "SpotSpeedUp", "SpotShop", "SpotShopBuy", "SpotRecords",
          "RegionStatus", "RegionSkip", "RegionPending", "RegionChallenge", "RegionPaidAction", "RegionQuit", "FightMode10",
          "FightMode11")
REQUIRED_LEVELS = (1, 10, 20, 30, 40, 50)
SERIES = 5
SERIES_COOLDOWN = 600
# The texts the spots answer with, by their keys in the kit's text tables
# ($0 the amount), read in the request's locale: the gems a held spot's mark
# collects, and the coins a won spot battle pays. Without a text table (a
# peer with no content folder) the English text.
COLLECTED_KEY = "spot.collected.gems"
BATTLE_COINS_KEY = "spot.battle.coins"
FALLBACK_TEXTS = {COLLECTED_KEY: "+$0 Gems", BATTLE_COINS_KEY: "$0 coins"}
COLLECTED_GEMS = 10


class Refusal(Exception):
    def __init__(self, message, errno=409):
        Exception.__init__(self, message)
        self.errno = errno


class Regions:
    def __init__(self, protocol, seed, state_folder, battles=None, clock=time.time):
        self.r = protocol["Regions"]
        self.f = protocol["Fields"]
        self.b = protocol["Battle"]
        self.player_id = protocol["Player"]["Id"]
        self.battles = battles
        self.clock = clock
        self.lock = threading.Lock()
        self.file = os.path.join(state_folder, "regions.json") if state_folder else None
        seed = seed or {}
        # In the playable world the gold is the balance the player record
        # shows under the currency member, the shops' gems
        # (game_shops.Shops): a wallet with balance, credit and spend.
        # Without one the regions keep their own gold.
        self.wallet = None
        # False once a kept file without gold of its own was read: the world
        # that kept it keeps its gold in the wallet, and a check of the file
        # at start writes none back.
        self.own_figure = True
        self.gold = int(seed.get("gold", 100))
        self.level = int(seed.get("level", 15))
        self.attempts = int(seed.get("attempts_used", 3))
        self.cooldown_until = self.clock() + int(seed.get("cooldown", 0))
        self.open_state = int(seed.get("open_state", 1))
        self.open_seconds = int(seed.get("open_seconds", 0))
        self.win_levels = int(seed.get("win_levels", 10))
        self.opponent = None
        self.action_cost = 0
        self.opponents_made = 0
        self.spots = [] if seed.get("no_spots") else [self.spot_record(i) for i in range(1, 4)]
        self.bought = set()
        # The spot whose detail was asked for last: the speed-up (which
        # names none) is for it.
        self.detail_spot = None
        self.goods = [(301, 30, "Seal"), (302, 500, "Crown")]
        # The text table of the request being answered (answer()).
        self.texts = {}
        # A spot collect's credit written with the collect and not yet taken
        # by the wallet ({"token", "credits"}), as the rewards keep theirs.
        self.owed = None
        self.restore()
        self.save()

    # ---- state --------------------------------------------------------------

    @property
    def gold(self):
        return self.wallet.balance("gems") if self.wallet is not None else self.own_gold

    @gold.setter
    def gold(self, value):
        if self.wallet is None:
            self.own_gold = int(value)
            return
        shortfall = self.wallet.balance("gems") - int(value)
        if not peerlib.move_gems(self.wallet, value):
            raise Refusal("the balance is below the charge %d" % shortfall, 402)

    def spot_record(self, i):
        return {"id": i, "title": "Spot %d" % i, "holder": "Holder %d" % i, "progress": 4 - i, "progress_max": 5,
                "status": 2 if i == 2 else 1, "mark": 1 if i == 2 else 0, "remain": 3600 * i, "cooldown": 0 if i != 3 else 900,
                "threshold": 300, "icon": "101" if i % 2 else "102", "level": 10 * i}

    def restore(self):
        """Takes back what an earlier run of this world kept: the gold, the
        feature level, the attempts and cooldown, the active opponent, the
        goods bought and the spots. An unreadable file is refused (StateError)."""
        kept = peerlib.read_state(self.file) if self.file else None
        if kept is None:
            return
        try:
            # A world kept with the shops' balance has no gold of its own.
            self.own_gold = int(kept.get("gold", self.own_gold))
            self.own_figure = "gold" in kept
            self.level = int(kept["level"])
            self.attempts = int(kept["attempts_used"])
            self.cooldown_until = self.clock() + int(kept["cooldown"])
            self.opponent = kept.get("opponent")
            self.action_cost = int(kept.get("action_cost", 0))
            self.bought = set(int(g) for g in kept.get("bought", []))
            spots = kept["spots"]
            if not isinstance(spots, list) or not all(isinstance(x, dict) for x in spots):
                raise TypeError("spots is no list of objects")
            self.spots = spots
            owed = kept.get("owed")
            if owed is not None:
                if not isinstance(owed, dict) or not isinstance(owed.get("token"), str) or not isinstance(owed.get("credits"), dict):
                    raise TypeError("owed is no token and credits")
                owed = {"token": owed["token"], "credits": {k: int(v) for k, v in owed["credits"].items()}}
            self.owed = owed
        except (KeyError, TypeError, ValueError) as e:
            raise peerlib.layout_refusal(self.file, e)

    def save(self):
        if self.file is None:
            return
        # With a wallet the gold is the wallet's: no second figure is kept.
        record = {"gold": self.gold} if self.wallet is None and self.own_figure else {}
        record.update({"level": self.level, "attempts_used": self.attempts, "cooldown": self.cooldown(),
                       "opponent": self.opponent, "action_cost": self.action_cost, "bought": sorted(self.bought),
                       "spots": self.spots})
        if self.owed is not None:
            record["owed"] = self.owed
        peerlib.write_atomic(self.file, json.dumps(record, ensure_ascii=False))

    def settle(self):
        """Has the wallet credit a written collect's debt under its token
        (once, however often this runs for it) and drops the debt; called
        as the world hands the regions their wallet, so a collect killed
        between its write and the wallet's is credited once."""
        if self.owed is None or self.wallet is None:
            return
        self.wallet.credit_once("regions", self.owed["token"], self.owed["credits"])
        self.owed = None

    def cooldown(self):
        return max(0, int(math.ceil(self.cooldown_until - self.clock())))

    @staticmethod
    def field(form, name):
        for key, value in form:
            if key == name:
                return value
        return None

    def int_field(self, form, name):
        value = self.field(form, name)
        try:
            return int(value)
        except (TypeError, ValueError):
            raise Refusal("the field %s holds no number" % name, 400)

    def find_spot(self, spot_id):
        for spot in self.spots:
            if spot["id"] == spot_id:
                return spot
        raise Refusal("no spot %r" % spot_id, 404)

    def charge(self, amount):
        if amount > self.gold:
            raise Refusal("the balance %d is below the charge %d" % (self.gold, amount), 402)
        self.gold -= amount

    def text(self, key, amount):
        """The text of a key in the request's locale, its $0 the amount."""
        text = self.texts.get(key)
        if not isinstance(text, str):
            text = FALLBACK_TEXTS[key]
        return text.replace("$0", str(amount))

    # ---- spots --------------------------------------------------------------

    def spot_entry(self, s):
        r = self.r
        return {r["SpotId"]: s["id"], r["Title"]: s["title"], r["HolderName"]: s["holder"], r["Progress"]: str(s["progress"]),
                r["ProgressMax"]: str(s["progress_max"]), r["Subtitle"]: "Level %d" % s["level"], r["Remark"]: "" if s["id"] == 1 else "calm",
                r["SpotLevel"]: str(s["level"]), r["RemainSeconds"]: s["remain"], r["Status"]: s["status"], r["MarkFlag"]: s["mark"],
                r["IconId"]: s["icon"]}

    def spot_list(self):
        r = self.r
        held = sum(1 for s in self.spots if s["holder"] == "Me")
        # The header's figures alone: the list's prefab captions each in the
        # player's locale (the gems balance and the spots held).
        return {r["Spots"]: [self.spot_entry(s) for s in self.spots], r["HeaderFirst"]: str(self.gold),
                r["HeaderSecond"]: str(held)}

    def spot_detail(self, form):
        r = self.r
        s = self.find_spot(self.int_field(form, self.f["SpotId"]))
        self.detail_spot = s["id"]
        spot = self.spot_entry(s)
        spot.update({r["CooldownSeconds"]: s["cooldown"], r["CooldownValue"]: s["cooldown"], r["CooldownThreshold"]: s["threshold"],
                     r["Holders"]: [{r["Name"]: s["holder"], r["HolderRating"]: str(900 - 10 * k), r["Subtitle"]: "rank %d" % (k + 1)}
                                    for k in range(2)]})
        return {r["Spot"]: spot}

    def spot_preview(self):
        return {self.r["RewardIds"]: [101, 102], self.r["BonusIds"]: [101, 102, 101]}

    def spot_action(self, form):
        s = self.find_spot(self.int_field(form, self.f["SpotId"]))
        if s["status"] != 2 or s["mark"] != 1:
            raise Refusal("spot %d has nothing to collect" % s["id"])
        s["mark"] = 0
        if self.wallet is not None:
            # The collected mark and the credit it owes land in one write,
            # the wallet then takes the credit, and the route's write drops
            # the debt: a kill at any point credits the gems once.
            self.owed = {"token": uuid.uuid4().hex, "credits": {"gems": COLLECTED_GEMS}}
            self.save()
            self.settle()
        else:
            self.gold += COLLECTED_GEMS
        return {self.r["ResultTexts"]: [self.text(COLLECTED_KEY, COLLECTED_GEMS)], self.r["BalanceMember"]: self.gold}

    def spot_speed_up(self):
        if self.detail_spot is None:
            raise Refusal("no spot detail was asked for")
        s = self.find_spot(self.detail_spot)
        if s["cooldown"] <= 0:
            raise Refusal("spot %d has no cooldown" % s["id"])
        cost = 2 * int(math.ceil(s["cooldown"] / 60.0))
        self.charge(cost)
        s["cooldown"] = 0
        return {self.r["SpeedUpCharge"]: cost, self.r["BalanceMember"]: self.gold}

    def shop(self):
        r = self.r
        return {r["Goods"]: [{r["GoodsId"]: gid, r["Price"]: price, r["GoodsName"]: name, r["AmountA"]: "1", r["AmountB"]: str(gid % 10),
                              r["GoodsIcon"]: "101", r["GoodsIconVariant"]: ""} for gid, price, name in self.goods if gid not in self.bought]}

    def shop_buy(self, form):
        gid = self.int_field(form, self.f["Goods"])
        goods = next((g for g in self.goods if g[0] == gid), None)
        if goods is None:
            raise Refusal("no goods %d" % gid, 404)
        if gid in self.bought:
            raise Refusal("goods %d bought already" % gid)
        self.charge(goods[1])
        self.bought.add(gid)
        return {self.r["BalanceMember"]: self.gold}

    def records(self):
        r = self.r
        return {r["Records"]: [
            {r["RecordText"]: "Won Spot 1", r["Reward"]: {r["CardRewards"]: [{r["RewardId"]: 101, r["Count"]: 2}], r["CurrencyA"]: 5,
                                                         r["InfoCardIds"]: [101]}, r["ReadFlag"]: 1},
            {r["RecordText"]: "Held Spot 2", r["Reward"]: {r["CurrencyB"]: 7, r["InfoItemIds"]: [102]}},
            {r["RecordText"]: "Lost Spot 3", r["Reward"]: {r["CardPieces"]: [{r["RewardId"]: 102}]}, r["ReadFlag"]: 0}]}

    def spot_battle(self, form):
        s = self.find_spot(self.int_field(form, self.b["NumberField"]))
        if s["progress"] <= 0:
            raise Refusal("spot %d has no progress left" % s["id"])
        if s["cooldown"] >= s["threshold"]:
            raise Refusal("spot %d cools down for %d seconds" % (s["id"], s["cooldown"]))
        data = self.server_battle("FightMode11", form)
        s["progress"] -= 1
        s["status"], s["holder"], s["cooldown"] = 2, "Me", s["threshold"]
        info = data[self.b["ResultInfoMember"]]
        reward = info.get(self.b["RewardMember"]) or {}
        coins = int(reward.get(self.b["RewardA"], 0))
        info.update({self.r["RewardTexts"]: [self.text(BATTLE_COINS_KEY, coins)],
                     self.r["RewardItems"]: [{self.r["ItemName"]: "Seal", self.r["Count"]: 2}]})
        # The coins the game adds to the coins it shows join the player's
        # one coins balance.
        if coins > 0 and self.wallet is not None:
            self.wallet.credit("coins", coins)
        return data

    # ---- regions ------------------------------------------------------------

    def region_records(self):
        r = self.r
        return [{r["RegionName"]: "Region %d" % (i + 1), r["RequiredLevel"]: str(level), r["RegionId"]: str(101 + i),
                 r["Sites"]: [{r["SiteName"]: "Site %d.%d" % (i + 1, j + 1), r["RequiredLevel"]: str(level + 2 * j)} for j in range(5)]}
                for i, level in enumerate(REQUIRED_LEVELS)]

    def counters(self):
        return {self.r["AttemptsUsed"]: str(self.attempts), self.r["ActionCost"]: str(self.action_cost)}

    def status(self):
        r = self.r
        return {r["FeatureLevel"]: str(self.level), r["CooldownSeconds"]: str(self.cooldown()), r["Counters"]: self.counters(),
                r["RegionList"]: self.region_records(), r["OpenState"]: str(self.open_state), r["OpenSeconds"]: str(self.open_seconds),
                r["Holder"]: {r["Name"]: "Ruler", r["IconKind"]: "101", r["IconId"]: ""}, r["NewFlag"]: 1}

    def opponent_data(self):
        return {self.r["Opponent"]: self.opponent, self.r["Counters"]: self.counters()}

    def pending(self):
        if self.opponent is not None:
            return self.opponent_data()
        return {self.r["FeatureLevel"]: str(self.level), self.r["CooldownSeconds"]: str(self.cooldown()), self.r["Counters"]: self.counters()}

    def challenge(self):
        if self.open_state <= 0:
            raise Refusal("the regions are closed")
        if self.cooldown() > 0:
            raise Refusal("the cooldown runs for %d seconds" % self.cooldown())
        if self.opponent is not None:
            raise Refusal("an opponent is active already")
        r = self.r
        self.opponents_made += 1
        self.attempts += 1
        if self.attempts % SERIES == 0:
            self.cooldown_until = self.clock() + SERIES_COOLDOWN
        self.action_cost = 0
        self.opponent = {r["Name"]: "Rival %d" % self.opponents_made, r["OpponentAmount"]: "120", r["StatusText"]: "Ready",
                         r["SecondValue"]: "7", r["OpponentLevel"]: str(self.level + 2), r["IconKind"]: "101", r["IconId"]: "",
                         r["OpponentId"]: "rival-%d" % self.opponents_made,
                         r["OpponentRewards"]: [{r["ItemId"]: str(101 + k % 2), r["OpponentAmount"]: str(k + 1)} for k in range(7)]}
        return self.opponent_data()

    def paid_action(self):
        if self.opponent is None:
            raise Refusal("no opponent is active")
        self.charge(self.action_cost)
        self.action_cost += 10
        self.opponent[self.r["StatusText"]] = "Weakened %d" % (self.action_cost // 10)
        data = self.opponent_data()
        data[self.r["BalanceMember"]] = self.gold
        return data

    def quit(self):
        if self.opponent is None:
            raise Refusal("no opponent is active")
        self.opponent = None
        return {}

    def skip(self):
        left = self.cooldown()
        if left <= 0:
            raise Refusal("no cooldown runs")
        cost = 5 * ((left + 599) // 600)
        self.charge(cost)
        self.cooldown_until = self.clock()
        return {self.r["SkipCost"]: str(cost), self.r["BalanceMember"]: self.gold}

    def region_battle(self, form):
        if self.opponent is None:
            raise Refusal("no opponent is active")
        named = self.field(form, self.player_id)
        if named != self.opponent[self.r["OpponentId"]]:
            raise Refusal("the battle names %r, not the active opponent" % named)
        data = self.server_battle("FightMode10", form)
        self.opponent = None
        self.level += self.win_levels
        return data

    def server_battle(self, name, form):
        """A battle the server plays alone: the canned log, won."""
        if self.battles is None:
            return {self.b["ResultMember"]: "1", self.b["ResultInfoMember"]: {}}
        started = self.battles.start(name, form)["data"]
        battle = self.battles.battles[started[self.b["TokenMember"]]]
        # A short log: the first side's card plays and strikes the other side.
        a, o = self.b["SidePrefixA"], self.b["SidePrefixB"]
        log = [self.battles.step(1, 1, [self.battles.event(1002, a + "c1"), self.battles.event(1030, a + "c1", targets=[o]),
                                        self.battles.event(1022, targets=o, amount=-20)])]
        return self.battles.answer(battle, log, 1)

    # ---- routing --------------------------------------------------------------

    def answer(self, name, form, texts=None):
        """The answer data of a route of this module, its texts from the
        given text table (the request's locale); raises Refusal."""
        routes = {
            "SpotList": lambda: self.spot_list(),
            "SpotAction": lambda: self.spot_action(form),
            "SpotPreview": lambda: self.spot_preview(),
            "SpotDetail": lambda: self.spot_detail(form),
            "SpotSpeedUp": lambda: self.spot_speed_up(),
            "SpotShop": lambda: self.shop(),
            "SpotShopBuy": lambda: self.shop_buy(form),
            "SpotRecords": lambda: self.records(),
            "RegionStatus": lambda: self.status(),
            "RegionPending": lambda: self.pending(),
            "RegionChallenge": lambda: self.challenge(),
            "RegionPaidAction": lambda: self.paid_action(),
            "RegionQuit": lambda: self.quit(),
            "RegionSkip": lambda: self.skip(),
            "FightMode10": lambda: self.region_battle(form),
            "FightMode11": lambda: self.spot_battle(form),
        }
        with self.lock:
            self.texts = texts if isinstance(texts, dict) else {}
            data = routes[name]()
            self.save()
            return data
