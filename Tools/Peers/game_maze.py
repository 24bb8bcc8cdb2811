"""The game server's mazes: the floor request (a floor's description with its
counters), the cell request (a newly revealed cell) and the battles of
battle cells (battle mode 2 whose entry names a maze), each player's floors,
revealed cells, won cells and counters kept by the peer.

The mazes are the kit's maze table (Tools/DataBuilder/GameContent/Tables/
mazes.json: each record's identifier and its floors' cells, walls and
unlock flag) unless the scenario's "maze" object names others ("mazes": a
list of records of the same form). A floor request for a maze that does not
exist or a floor outside 1 to the floor count is refused (code 0); so is a
cell that is no cell of the board, and a battle on a cell that is no battle
cell, is not revealed, or was won already. A won battle cell is a plain
cell in the floor's next description, and a won next-floor gate unlocks
the floor. The scenario's "bad_floors" (floor numbers) answer a
description with 31 cells, for the client's checks. Every battle costs the
player 2 energy (the answer carries the new balance) and gives 10 coins.
Inside the game server the player's energy and coins are the campaign's
(one balance for stages and mazes: the wallet the server hands over); alone,
the mazes keep their own.
The battles' sides and log are the battle peer's canned ones, short: one
step, the player wins.
"""
import json
import os
import threading

import peerlib

KIT_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "DataBuilder", "GameContent", "Tables", "mazes.json")

ROUTES = ("MazeFloor", "MazeCell")
COLUMNS, ROWS = 8, 4
BATTLE_KINDS = (2, 3, 5)
START_ENERGY = 100
BATTLE_COST = 2
BATTLE_COINS = 10
# The key of the game's own player (the game server's routes give another
# player's key from the request's header); the wallet knows it as None.
OWN_PLAYER = "me"


def check_kept(path, doc):
    """Refuses a kept mazes.json that is not the players' states write()
    writes (each an object with its energy, coins and floors)."""
    peerlib.check_shape(path, doc, {}, values=dict)
    for state in doc.values():
        peerlib.check_shape(path, state, {"energy": int, "coins": int, "floors": dict})
    return doc


class Refused(Exception):
    def __init__(self, text, errno):
        Exception.__init__(self, text)
        self.errno = errno


class Mazes:
    def __init__(self, protocol, seed, battles, state_folder=None, wallet=None):
        self.m = protocol["Maze"]
        self.f = protocol["Fields"]
        self.b = protocol["Battle"]
        self.player = protocol["Player"]
        self.screens = protocol["Screens"]
        self.exp = protocol["Cards"]["OwnedExp"]
        self.battles = battles
        # The keeper of the player's energy and coins (charge(uid, energy,
        # coins) gives the new energy), or None for the mazes' own.
        self.wallet = wallet
        seed = seed or {}
        records = seed.get("mazes")
        if records is None:
            with open(KIT_TABLE, encoding="utf-8") as f:
                records = json.load(f)
        self.mazes = {}
        for record in records:
            ident = record.get(self.f["MazeId"])
            floors = record.get(self.m["RecordFloors"])
            if isinstance(ident, str) and isinstance(floors, list) and floors:
                self.mazes[ident] = floors
        self.bad_floors = set(int(n) for n in seed.get("bad_floors", []))
        self.lock = threading.Lock()
        self.players = {}
        self.file = os.path.join(state_folder, "mazes.json") if state_folder else None

    # --- state --------------------------------------------------------------

    def state(self, uid):
        return self.players.setdefault(uid, {"energy": START_ENERGY, "coins": 0, "floors": {}})

    def floor_state(self, uid, ident, floor):
        key = "%s/%d" % (ident, floor)
        return self.state(uid)["floors"].setdefault(key, {"revealed": [], "won": [], "unlocked": False})

    def restore(self, players):
        """Takes up the players' state write() wrote in an earlier run."""
        self.players = dict(players)

    def write(self):
        if self.file is None:
            return
        peerlib.write_atomic(self.file, json.dumps(self.players, sort_keys=True))

    # --- reading the forms -----------------------------------------------------

    @staticmethod
    def values(form):
        fields = {}
        for k, v in form:
            fields.setdefault(k, v)
        return fields

    @staticmethod
    def number(text, what):
        try:
            return int(str(text), 10)
        except (TypeError, ValueError):
            raise Refused("%s is no number" % what, 400)

    def floor_of(self, ident, floor_text):
        floors = self.mazes.get(ident)
        if floors is None:
            raise Refused("no such maze", 404)
        floor = self.number(floor_text, "the floor")
        if floor < 1 or floor > len(floors):
            raise Refused("floor %d is outside 1 to %d" % (floor, len(floors)), 416)
        return floors, floor

    def cell_of(self, text):
        cell = self.number(text, "the cell")
        if cell < 0 or cell >= COLUMNS * ROWS:
            raise Refused("cell %d is no cell of the board" % cell, 416)
        return cell

    # --- the routes ----------------------------------------------------------------

    def description(self, uid, ident, floors, floor):
        m = self.m
        base = floors[floor - 1]
        kept = self.floor_state(uid, ident, floor)
        cells = [1 if i in kept["won"] and k in (2, 3) else k for i, k in enumerate(base[m["Cells"]])]
        kinds = base[m["Cells"]]
        fights = [i for i, k in enumerate(kinds) if k == 2]
        chests = [i for i, k in enumerate(kinds) if k == 3]
        data = {m["Cells"]: cells, m["HWalls"]: list(base[m["HWalls"]]), m["VWalls"]: list(base[m["VWalls"]]),
                m["Unlocked"]: bool(base.get(m["Unlocked"])) or kept["unlocked"], m["FloorCount"]: str(len(floors)),
                m["FirstTotal"]: str(len(fights)), m["FirstRemaining"]: str(len([i for i in fights if i not in kept["won"]])),
                m["SecondTotal"]: str(len(chests)), m["SecondRemaining"]: str(len([i for i in chests if i not in kept["won"]]))}
        if floor in self.bad_floors:
            data[m["Cells"]] = cells[:31]
        return data

    def floor(self, uid, form):
        v = self.values(form)
        ident = v.get(self.f["MazeId"])
        floors, floor = self.floor_of(ident, v.get(self.f["Floor"]))
        with self.lock:
            self.state(uid)["at"] = [ident, floor]
            data = self.description(uid, ident, floors, floor)
            self.write()
        return {"data": data}

    def cell(self, uid, form):
        v = self.values(form)
        ident = v.get(self.f["MazeId"])
        floors, floor = self.floor_of(ident, v.get(self.f["Floor"]))
        cell = self.cell_of(v.get(self.m["CellField"]))
        with self.lock:
            kept = self.floor_state(uid, ident, floor)
            if cell not in kept["revealed"]:
                kept["revealed"].append(cell)
            self.write()
        return {"data": {self.m["CellNotices"]: [], self.m["ShowText"]: 0}}

    def is_maze_battle(self, form):
        return self.values(form).get(self.b["EntryTextField"]) in self.mazes

    def battle(self, uid, form):
        b, m = self.b, self.m
        v = self.values(form)
        ident = v.get(b["EntryTextField"])
        floors, floor = self.floor_of(ident, v.get(b["EntryNumberField"]))
        cell = self.cell_of(v.get(b["NumberField"]))
        kind = floors[floor - 1][m["Cells"]][cell]
        with self.lock:
            kept = self.floor_state(uid, ident, floor)
            if kind not in BATTLE_KINDS:
                raise Refused("cell %d is no battle cell" % cell, 409)
            # A gate is where the player may start a floor (no cell request
            # reveals it then); every other battle cell was revealed first.
            if kind != 5 and cell not in kept["revealed"]:
                raise Refused("cell %d is not revealed" % cell, 409)
            if cell in kept["won"] or (kind == 5 and kept["unlocked"]):
                raise Refused("cell %d was won already" % cell, 409)
            kept["won"].append(cell)
            if kind == 5:
                kept["unlocked"] = True
            if self.wallet is not None:
                energy = self.wallet.charge(None if uid == OWN_PLAYER else uid, BATTLE_COST, BATTLE_COINS)
            else:
                player = self.state(uid)
                player["energy"] = max(0, player["energy"] - BATTLE_COST)
                player["coins"] += BATTLE_COINS
                energy = player["energy"]
            self.write()
        return {"data": self.battle_answer(energy)}

    def battle_answer(self, energy):
        b, battles = self.b, self.battles
        with battles.lock:
            battles.counter += 1
            token = "maze-%d" % battles.counter
        first = battles.side(b["SidePrefixA"], "Ann", 100, 3)
        second = battles.side(b["SidePrefixB"], battles.OPPONENT_NAME, 20, 2)
        e = battles.event
        log = [battles.step(1, 1, [e(1001, b["SidePrefixA"] + "c1"), e(1002, b["SidePrefixA"] + "c1"),
                                   e(1022, targets=b["SidePrefixB"], amount=-20)])]
        info = {b["RewardMember"]: {b["RewardA"]: BATTLE_COINS},
                b["PlayerMember"]: {self.screens["Energy"]: str(energy), self.exp: "120",
                                    self.m["BattleCount"]: "1", self.m["BattleLimit"]: self.m["NoLimitText"]}}
        return {b["TokenMember"]: token, b["ResultMember"]: "1", b["LogMember"]: log, b["FirstSideMember"]: first,
                b["SecondSideMember"]: second, b["ResultInfoMember"]: info}

    def handles(self, name, form):
        return name in ROUTES or (name == "FightMode2" and self.is_maze_battle(form))

    def route(self, name, uid, form):
        if name == "MazeFloor":
            return self.floor(uid, form)
        if name == "MazeCell":
            return self.cell(uid, form)
        return self.battle(uid, form)

    def snapshot(self):
        with self.lock:
            return json.loads(json.dumps(self.players))


def answer(mazes, name, uid, form):
    """The route's answer, or the refusal as a failed answer."""
    try:
        return mazes.route(name, uid, form)
    except Refused as refusal:
        return {"code": 0, "msg": str(refusal), "errno": refusal.errno}
