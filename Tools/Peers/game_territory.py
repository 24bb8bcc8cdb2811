"""The game server's territory: 33 plots of four sides, the player's side,
balance, build countdown, action cooldowns and current plot, the side
answer and the timed card offer, kept by the peer so each request changes
the next answer.

Routes (registry path names): RecordRefresh (the territory record, read by
the client as the record board), RecordSubmit (a plot choice), RecordClaim
(finish-now), RecordBuy (an action purchase), TerritoryLeave, TerritoryExit,
SideBoard, CardOffer and AmountConfirm. The client's gates are checked
again here: the action options open above balances 150 (actions 2 and 3),
300 (actions 0 and 1, payment kind 1) and 160 (actions 0 and 1, payment kind
2), a purchase needs the price and an action out of its cooldown,
finish-now needs (seconds / 60 + 1) x 10, a plot choice is refused while
the build countdown runs or at notice state 2. In the playable world the side
answer lists each side's members from the world's players: every player with
a role, on the side of its own territory, with its level.

The record's three figures of the player are the plots its side holds,
the map fights it has won and the actions it has bought.

A map fight (FightMap, played by the server alone) the player wins takes
the current plot for the
player's side; the change is pushed to every logged-in socket connection as
a line to the player of kind 204 from the territory's sender. A scenario's
"territory" object may list "fight_pushes": [{"kind": 204, "data": ...}]
sent when a map fight starts (the second push of the end-to-end road); a
push's "data" that is a text goes out as written, and its "sender" (a
player's id) stands in for the territory's sender, as a forged push would.
Every change is written to territory.json in the state folder and read
back from it at the next start. In the playable world the balance is the
player's one balance of that currency, the shops' gems (the wallet the
server hands over), and territory.json holds no balance of its own; a file
kept before still reads.
"""
import json
import os
import threading
import time

import peerlib

PLOTS = 33
SIDES = ("1", "2", "3", "4")
UNOWNED = "5"
COLUMNS = 11
NO_COUNTDOWN = 9999

KIND_SIDES, KIND_OWNERS, KIND_VALUES, KIND_STOCK, KIND_STATUS, KIND_READY = 203, 204, 205, 206, 207, 208
# The icon member of a side member of the world's players (after the
# game's icon prefix, a picture of the kit's atlas).
MEMBER_ICON = "honor"


class Refusal(Exception):
    def __init__(self, text, errno=409):
        super().__init__(text)
        self.errno = errno


def finish_now_cost(seconds):
    """The map's price: 10 for every started minute, a whole minute counting
    as started."""
    return (seconds // 60 + 1) * 10


def option_threshold(action_index, kind):
    """The balance an action option needs to be above."""
    if action_index in (2, 3):
        return 150
    return 300 if kind == 1 else 160


def default_plots():
    """A grid of 11 x 3 plots with their four neighbours."""
    plots = {}
    owners = ["1", "2", "3", "4", UNOWNED]
    for i in range(PLOTS):
        pid = i + 1
        row, col = divmod(i, COLUMNS)
        near = []
        for r, c in ((row - 1, col), (row + 1, col), (row, col - 1), (row, col + 1)):
            if 0 <= r < PLOTS // COLUMNS and 0 <= c < COLUMNS:
                near.append(str(r * COLUMNS + c + 1))
        plots[str(pid)] = {"owner": owners[i % 5], "flag": 0, "capacity": 100, "name": "Plot %d" % pid,
                           "stock": {s: (pid * (k + 3)) % 60 for k, s in enumerate(SIDES)}, "neighbours": ",".join(near)}
    return plots


class Territory:
    ROUTES = ("RecordRefresh", "RecordSubmit", "RecordClaim", "RecordBuy", "TerritoryLeave", "TerritoryExit",
              "SideBoard", "CardOffer", "AmountConfirm")

    def __init__(self, protocol, scenario, folder, push=None):
        self.p = protocol
        self.t = protocol["Territory"]
        self.b = protocol["Board"]
        self.f = protocol["Fields"]
        self.currency = protocol["Player"]["Currency"]
        self.push = push or (lambda kind, text, sender=None: None)
        # The world's players by side ({side key: [(name, level), ...]}),
        # asked for each side answer; None outside the playable world.
        self.roster = None
        self.lock = threading.Lock()
        self.file = os.path.join(folder or ".", "territory.json")
        s = scenario if isinstance(scenario, dict) else {}
        self.fight_pushes = list(s.get("fight_pushes", []))
        plots = s.get("plots") or default_plots()
        self.plots = {pid: {self.t[k]: v for k, v in (("PlotOwner", n["owner"]), ("PlotFlag", n.get("flag", 0)),
                                                      ("PlotCapacity", n["capacity"]), ("PlotName", n["name"]),
                                                      ("PlotStock", n["stock"]), ("PlotNeighbours", n.get("neighbours", "")))}
                      for pid, n in plots.items()}
        self.side = int(s.get("side", 2))
        # In the playable world the balance is the one the player record
        # shows under the currency member, the shops' gems
        # (game_shops.Shops): a wallet with balance, credit and spend.
        # Without one the territory keeps its own balance.
        self.wallet = None
        # False once a kept file without a balance of its own was read: the
        # world that kept it keeps its balance in the wallet, and a check of
        # the file at start writes none back.
        self.own_figure = True
        self.balance = int(s.get("balance", 500))
        self.sides = dict(s.get("sides", {"1": 12, "2": 8, "3": 5, "4": 8}))
        self.ready = dict(s.get("ready", {k: {self.t["ReadyMember"]: 30} for k in SIDES}))
        self.actions = s.get("actions", [
            {"name": "Scout", "id": 11, "kind2": 20, "kind1": 40, "cooldown": 60},
            {"name": "Fortify", "id": 12, "kind2": 25, "kind1": 50, "cooldown": 120},
            {"name": "Rally", "id": 13, "kind2": 30, "kind1": 60, "cooldown": 180},
            {"name": "Supply", "id": 14, "kind2": 35, "kind1": 70, "cooldown": 240}])
        now = time.time()
        self.ready_at = [now + int(c) for c in s.get("cooldowns", [0, 0, 0, 0])]
        countdown = int(s.get("countdown", 125))
        self.countdown_end = now + countdown if 0 < countdown < NO_COUNTDOWN else None
        self.current_plot = int(s.get("plot", 7))
        self.notice = int(s.get("notice", 1))
        self.status = int(s.get("status", 3))
        self.extra_slots = int(s.get("extra_slots", 2))
        # The player's own figures the map shows beside its name: the map
        # fights it has won and the actions it has bought (the third, the
        # plots its side holds, is counted from the plots).
        self.fights_won = 0
        self.actions_bought = 0
        self.board_number = int(s.get("board_no", 41))
        self.exits = 0
        self.leaves = 0
        self.offer = dict(s.get("offer", {"card": "101", "minimum": 100, "remaining": 3725, "events": [
            {"kind": "1", "first": "Ann", "second": "120"}]}))
        self.offer_amount = int(self.offer.get("mine", 0))
        if folder:
            self.restore()
        self.write()

    # --- state --------------------------------------------------------------

    @property
    def balance(self):
        return self.wallet.balance("gems") if self.wallet is not None else self.own_balance

    @balance.setter
    def balance(self, value):
        if self.wallet is None:
            self.own_balance = int(value)
            return
        shortfall = self.wallet.balance("gems") - int(value)
        if not peerlib.move_gems(self.wallet, value):
            raise Refusal("the balance is below the price %d" % shortfall, 402)

    def restore(self):
        """Takes back what an earlier run of this world kept: the plots, the
        player's side and balance, the current plot, the cooldowns and build
        countdown, the leaves and exits, the offer's amount and the map
        fights won and actions bought. An unreadable
        file is refused (StateError)."""
        kept = peerlib.read_state(self.file)
        if kept is None:
            return
        try:
            plots = kept["plots"]
            if not isinstance(plots, dict) or not all(isinstance(p, dict) for p in plots.values()):
                raise TypeError("plots is no object of plots")
            now = time.time()
            cooldowns = [int(c) for c in kept["cooldowns"]]
            countdown = int(kept["countdown"])
            self.plots = plots
            self.side = int(kept["side"])
            # A world kept with the shops' balance has no balance of its own.
            self.own_balance = int(kept.get("balance", self.own_balance))
            self.own_figure = "balance" in kept
            self.current_plot = int(kept["current_plot"])
            self.ready_at = [now + c for c in cooldowns]
            self.countdown_end = now + countdown if 0 < countdown < NO_COUNTDOWN else None
            self.exits = int(kept.get("exits", 0))
            self.leaves = int(kept.get("leaves", 0))
            self.offer_amount = int(kept.get("offer_amount", 0))
            self.fights_won = int(kept.get("fights_won", 0))
            self.actions_bought = int(kept.get("actions_bought", 0))
        except (KeyError, TypeError, ValueError) as e:
            raise peerlib.layout_refusal(self.file, e)

    def write(self):
        # With a wallet the balance is the wallet's: no second figure is kept.
        record = {"balance": self.balance} if self.wallet is None and self.own_figure else {}
        record.update({"plots": self.plots, "side": self.side, "current_plot": self.current_plot,
                       "cooldowns": self.cooldowns(), "countdown": self.countdown(), "exits": self.exits,
                       "leaves": self.leaves, "offer_amount": self.offer_amount, "fights_won": self.fights_won,
                       "actions_bought": self.actions_bought})
        peerlib.write_atomic(self.file, json.dumps(record, ensure_ascii=False, sort_keys=True))

    def countdown(self):
        if self.countdown_end is None:
            return 0
        return max(0, int(round(self.countdown_end - time.time())))

    def cooldowns(self):
        now = time.time()
        return [max(0, int(round(t - now))) for t in self.ready_at]

    @staticmethod
    def fields(form):
        values = {}
        for name, value in form:
            values.setdefault(name, value)
        return values

    @staticmethod
    def integer(values, name):
        try:
            return int(str(values.get(name)))
        except ValueError:
            raise Refusal("%s is no integer" % name, 400)

    # --- routes -------------------------------------------------------------

    def answer(self, name, form):
        try:
            with self.lock:
                data = getattr(self, "route_" + name)(self.fields(form))
                self.write()
            return {"data": data}
        except Refusal as refusal:
            return {"code": 0, "msg": str(refusal), "errno": refusal.errno}

    def route_RecordRefresh(self, values):
        b, t = self.b, self.t
        v = [0] * 13
        v[0], v[1], v[2], v[3], v[4] = self.extra_slots, self.current_plot, self.notice, self.status, self.countdown()
        v[5], v[6], v[7] = self.player_figures()
        v[9] = self.side
        data = {b["Number"]: str(self.board_number), b["First"]: dict(self.sides), b["Second"]: dict(self.ready),
                b["Third"]: self.plots, t["Cooldowns"]: self.cooldowns(),
                b["Entries"]: [{b["SlotText"]: a["name"], b["SlotKind"]: str(a["id"]), b["SlotValue2"]: str(a["kind2"]),
                                b["SlotValue3"]: str(a["kind1"]), b["SlotValue4"]: str(a["cooldown"]), b["SlotValue5"]: "0",
                                b["SlotValue6"]: "0"} for a in self.actions]}
        for i, value in enumerate(v):
            data[b["Value%02d" % (i + 1)]] = str(value)
        return data

    def player_figures(self):
        """The record's three figures of the player, in the order the map
        shows them: the plots the player's side holds, the map fights the
        player has won and the actions the player has bought."""
        held = sum(1 for n in self.plots.values() if str(n[self.t["PlotOwner"]]) == str(self.side))
        return held, self.fights_won, self.actions_bought

    def route_RecordSubmit(self, values):
        if self.integer(values, self.f["BoardNumber"]) != self.board_number:
            raise Refusal("not the board of the last refresh")
        plot = str(values.get(self.f["BoardTarget"]))
        side = self.integer(values, self.f["BoardPosition"])
        if plot not in self.plots or side not in (-1, 1):
            raise Refusal("no such plot or side choice", 400)
        if self.countdown() > 0:
            raise Refusal("the build countdown runs")
        if self.notice == 2:
            raise Refusal("no plot choice now")
        self.current_plot = int(plot)
        return {}

    def route_RecordClaim(self, values):
        seconds = self.countdown()
        if seconds <= 0:
            raise Refusal("no countdown runs")
        cost = finish_now_cost(seconds)
        if self.balance < cost:
            raise Refusal("the balance is below the price %d" % cost, 402)
        self.balance -= cost
        self.countdown_end = None
        return {self.currency: str(cost)}

    def route_RecordBuy(self, values):
        kind = self.integer(values, self.f["BuyMode"])
        action_id = self.integer(values, self.f["BuyId"])
        index = next((i for i, a in enumerate(self.actions) if int(a["id"]) == action_id), None)
        if index is None or kind not in (1, 2) or (kind == 2 and index not in (0, 1)):
            raise Refusal("no such action option", 400)
        if self.balance <= option_threshold(index, kind):
            raise Refusal("the option is closed at this balance", 402)
        # Payment kind 1 is paid from the balance; kind 2's price is kept on
        # an account of its own that the peer does not model (the client
        # lowers its stored balance for kind 1 only).
        price = int(self.actions[index]["kind1"]) if kind == 1 else 0
        if self.balance < price:
            raise Refusal("the balance is below the price", 402)
        if self.cooldowns()[index] > 0:
            raise Refusal("the action cools down")
        self.balance -= price
        self.ready_at[index] = time.time() + int(self.actions[index]["cooldown"])
        self.actions_bought += 1
        return {}

    def route_TerritoryLeave(self, values):
        if self.integer(values, self.t["PlotId"]) != self.current_plot or self.current_plot == 0:
            raise Refusal("not the player's plot")
        self.leaves += 1
        self.current_plot = 0
        return {}

    def route_TerritoryExit(self, values):
        self.exits += 1
        return {self.t["ExitResult"]: "3"}

    def route_SideBoard(self, values):
        t = self.t
        names = {"1": "North", "2": "East", "3": "South", "4": "West"}
        # In the playable world each side's members are the world's players
        # on it, the highest level first, each with its level and the
        # member mark; without the world's players every side but the last
        # lists members of its own.
        roster = self.roster() if self.roster is not None else None
        entries = []
        for k in SIDES:
            entry = {t["SideCode"]: k, t["PlotName"]: names[k]}
            if roster is not None:
                entry[t["SideMembers"]] = [{t["PlotName"]: name, t["MemberValue"]: str(level), t["MemberIcon"]: MEMBER_ICON}
                                           for name, level in roster.get(k, [])]
            elif k != "4":
                entry[t["SideMembers"]] = [{t["PlotName"]: "%s %d" % (names[k], j + 1), t["MemberValue"]: str(100 - j),
                                            t["MemberIcon"]: str(j + 1)} for j in range(int(k) + 1)]
            entries.append(entry)
        # Each side's figures from the territory's state: the plots it holds,
        # its stock on them, its own count, its ready figure and the capacity
        # of its plots; shared by all four, the board's number and the plots
        # of the map.
        values = []
        for k in SIDES:
            held = [n for n in self.plots.values() if str(n[t["PlotOwner"]]) == k]
            stock = sum(int(n[t["PlotStock"]].get(k, 0)) for n in held)
            ready = self.ready.get(k, {}).get(t["ReadyMember"], 0)
            values.append([str(v) for v in (len(held), stock, self.sides.get(k, 0), ready,
                                            sum(int(n[t["PlotCapacity"]]) for n in held))])
        return {t["SideEntries"]: entries, t["SideHeader"]: "Sides", t["OwnSide"]: str(self.side),
                t["SharedValues"]: [str(self.board_number), str(len(self.plots))], t["EntryValues"]: values}

    def route_CardOffer(self, values):
        t, o = self.t, self.offer
        record = {t["OfferState"]: o.get("state", "0"), t["OfferMinimum"]: str(o["minimum"]), t["OfferExtra"]: o.get("extra", "0"),
                  t["OfferCard"]: o["card"], t["OfferEvents"]: [{t["EventKind"]: e["kind"], t["EventFirst"]: e.get("first", ""),
                                                               t["EventSecond"]: e.get("second", "")} for e in o["events"]]}
        return {t["OfferList"]: [record], t["OfferPlayerAmount"]: str(self.balance), t["OfferRemaining"]: str(o["remaining"])}

    def route_AmountConfirm(self, values):
        t = self.t
        if str(values.get(t["OfferCard"])) != str(self.offer["card"]):
            raise Refusal("no offer for this card", 400)
        amount = self.integer(values, t["PickerAmount"])
        if amount < int(self.offer["minimum"]) or amount > self.balance:
            raise Refusal("the amount is not between the minimum and the balance", 402)
        self.offer_amount = amount
        self.offer["minimum"] = amount + 1
        self.offer["events"] = ([{"kind": "1", "first": "you", "second": str(amount)}] + self.offer["events"])[:10]
        return {}

    # --- map fights ---------------------------------------------------------

    def fight_started(self):
        """Sends the scenario's pushes; an owners push from the territory's
        sender changes the kept plots too (the server's own change)."""
        with self.lock:
            pushes = list(self.fight_pushes)
            for item in pushes:
                if int(item.get("kind", KIND_OWNERS)) == KIND_OWNERS and item.get("sender") is None and isinstance(item["data"], list):
                    for change in item["data"]:
                        plot = str(change.get(self.t["PlotId"]))
                        if plot in self.plots:
                            self.plots[plot][self.t["PlotOwner"]] = str(change.get(self.t["PlotOwner"]))
            self.write()
        for item in pushes:
            data = item["data"] if isinstance(item["data"], str) else json.dumps(item["data"])
            self.push(int(item.get("kind", KIND_OWNERS)), data, item.get("sender"))

    def fight_won(self):
        """The current plot becomes the player's side's; pushed as an owners
        change. The win counts among the player's map fights won."""
        with self.lock:
            self.fights_won += 1
            plot = str(self.current_plot)
            if plot not in self.plots:
                self.write()
                return
            self.plots[plot][self.t["PlotOwner"]] = str(self.side)
            self.write()
            text = json.dumps([{self.t["PlotId"]: plot, self.t["PlotOwner"]: str(self.side)}])
        self.push(KIND_OWNERS, text)

    def after_battle(self, name, form, answer, battles):
        """A map fight's start sends the scenario's pushes; a map fight's
        winning move takes the current plot."""
        data = answer.get("data") if isinstance(answer, dict) else None
        won = isinstance(data, dict) and str(data.get(self.p["Battle"]["ResultMember"])) == "1"
        if name == "FightMap":
            # The server plays a map fight alone: its start answer ends it.
            self.fight_started()
            if won:
                self.fight_won()
            return
        if name not in battles.MOVES:
            return
        token = self.fields(form).get(self.f["Token"])
        battle = battles.battles.get(token)
        if battle is not None and battle["mode"] == "FightMap" and won:
            self.fight_won()
