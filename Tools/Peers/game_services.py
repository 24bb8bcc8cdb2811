"""The game server's rules for the single requests of the game that no
larger store of the server answers: the point refill, gift codes, the
finish-now of kind 2, the server pick and the further log-in forms, the
status wait, the record screens' detail, unlock, reward and result
requests, the goods quote and the answer list, the payment report, home's
group entry, the chat's group change, the guide and role step reports, the
action menu's request, the request test panel, the strengthen screen's aux
request and the card marks.

Each rule reads and changes the requesting player's kept state: the player
record (game_world.py), the balances (game_shops.py), the collection
(game_inventory.py) and this module's own file of the player's folder
(services.json: redeemed codes, claimed records, unlocked records, the
chosen server, the status wait's polls, the reward result's day,
the refill count and the last reports). A request the player's state does not allow is refused with
the game's own text (the content folder's text table in the request's
locale), and changes nothing.

The gift codes are the content folder's table tables/gift_codes.json:
{"codes": [{"code": ten characters, "gems": n, "coins": n, "cards":
[template ids]}]}; a code grants its reward once per player.
"""
import json
import os
import threading
import time

import game_accounts
import game_inventory
import peerlib

STATE_FILE = "services.json"
CODES_TABLE = "gift_codes.json"
# The points one refill buys (the game adds the same to the shown pool).
REFILL_POINTS = 20
# The refill price when the player record names none: the first refill's,
# each later one the next multiple of it.
REFILL_BASE = 10
# The status requests a wait answers "still waiting" (0) before it reports
# its final state (1).
STATUS_WAIT_POLLS = 2
STATUS_DONE = 1
# The reports kept per kind: the newest ones, so the file stays small.
REPORTS_KEPT = 20
# The reward result's daily gems.
RESULT_GEMS = 20
# The text values the request test panel's three buttons send.
TEST_VALUES = ("one1", "two2", "thr3")
# The level from which home's group entry opens the group screen.
GROUP_ENTRY_LEVEL = 18

# The refusals' text keys (the kit's text tables) and the text used where a
# table lacks one.
TEXTS = {
    "gems_short": ("world.gems.short", "Not enough gems."),
    "code_unknown": ("code.unknown", "This code is not valid."),
    "code_spent": ("code.spent", "This code has been used already."),
    "nothing_waits": ("finish.nothing", "Nothing is waiting to be finished."),
    "server_unknown": ("account.server.unknown", "No such server."),
    "server_closed": ("account.server.closed", "This server is closed."),
    "login_platform": ("account.login.platform", "Log in with your account name and password."),
    "record_unknown": ("record.unknown", "This record does not exist."),
    "record_claimed": ("record.claimed", "This reward has been claimed already."),
    "record_unlocked": ("record.unlocked", "This record is unlocked already."),
    "record_unearned": ("record.unearned", "This reward has not been earned yet."),
    "result_claimed": ("result.claimed", "Today's reward has been claimed already."),
    "card_unknown": ("card.unknown", "You do not own this card."),
    "no_group": ("home.group.not.joined", "Join a group first."),
    "level_18": ("home.locked.lv18", "Reach level 18 to open this."),
    "player_unknown": ("player.unknown", "No such player."),
    "not_yours": ("request.not.yours", "This request is not yours."),
    "no_goods": ("goods.none", "No goods are on sale."),
    "report_unknown": ("report.unknown", "This report is not known."),
    # The reward result's record name and its notice ($0: the gems).
    "result_title": ("result.daily.title", "Daily reward"),
    "result_gain": ("result.daily.gain", "+$0 gems"),
}


def check_kept(path, doc):
    """Refuses a kept services.json that is not what Services.write writes."""
    return peerlib.check_shape(path, doc, {"codes": list, "claimed": list, "unlocked": list, "marked": list,
                                           "server": (str, type(None)), "status_polls": int,
                                           "result_day": (int, type(None)), "reports": dict, "refills": int})


class Services:
    """One player's kept state of these rules (services.json)."""

    def __init__(self, folder):
        self.file = os.path.join(folder, STATE_FILE)
        self.lock = threading.Lock()
        doc = peerlib.read_state(self.file)
        # A file of an earlier world may still hold "marked", the card marks
        # it kept here: they are kept on the cards themselves now
        # (game_inventory).
        self.state = {"codes": [], "claimed": [], "unlocked": [], "server": None, "status_polls": 0,
                      "result_day": None, "reports": {}, "refills": 0}
        if doc is not None:
            self.state.update(check_kept(self.file, doc))

    def write(self):
        peerlib.write_atomic(self.file, json.dumps(self.state, sort_keys=True) + "\n")

    def report(self, kind, value):
        """Keeps a report's value among the newest of its kind."""
        kept = self.state["reports"].setdefault(kind, [])
        kept.append(value)
        del kept[:-REPORTS_KEPT]


class Refused(Exception):
    """A request the player's state does not allow: the key of its text."""


def values(form):
    """The form's first value of each field."""
    out = {}
    for k, v in form or []:
        out.setdefault(k, v)
    return out


def whole(value, default=0):
    try:
        return int(str(value).strip())
    except (TypeError, ValueError):
        return default


class Rules:
    """The rules, for one request: h is the server's request handler (its
    form, locale, player and the server's state)."""

    def __init__(self, h):
        self.h = h
        self.state = h.server.state
        self.p = self.state.protocol

    # --- the player's state ------------------------------------------------

    def uid(self):
        players = self.state.players
        return players.uid_of(self.h.account) if players is not None else None

    def services(self):
        """The player's kept services state, made on first use."""
        state = self.state
        key = self.uid() or "none"
        with state.lock:
            cache = state.services
            services = cache.get(key)
            if services is None:
                folder = os.path.join(state.state_folder or ".", "players", key) if state.players is not None \
                    else (state.state_folder or ".")
                peerlib.private_folder(folder)
                services = cache[key] = Services(folder)
        return services

    def record(self):
        players = self.state.players
        return players.record(self.h.account).get("data", {}) if players is not None else {}

    def shops(self):
        shops = self.h.world().shops
        return shops if shops.active() else None

    def form(self):
        return values(self.h.form)

    def text(self, key):
        """The game's own text (a refusal's, a notice's), in the request's
        locale."""
        table_key, default = TEXTS[key]
        texts = self.state.content.texts(self.h.locale) if self.state.content.folder else {}
        return texts.get(table_key, default)

    def refusal(self, key, errno=400):
        return {"code": 0, "msg": self.text(key), "errno": errno}

    def balances(self):
        shops = self.shops()
        return {self.p["Shops"]["BalancesMember"]: shops.balance_members()} if shops is not None else {}

    def table(self, name):
        """The rows of a data table of the content folder (none without it)."""
        try:
            data = self.state.content.table(name)
        except Exception:
            return []
        rows = data.get(self.p["DataTables"]["AnswerRows"], data) if isinstance(data, dict) else data
        return rows if isinstance(rows, list) else []

    # --- the rules ---------------------------------------------------------

    def point_refill(self):
        """Twenty points for the record's refill cost in gems: the points
        join the pool, the count grows and the next refill costs the next
        multiple of the first; a short balance is refused."""
        sc, pl = self.p["Screens"], self.p["Player"]
        record = self.record()
        cost = whole(record.get(sc["RefillCostMember"]), REFILL_BASE) or REFILL_BASE
        shops = self.shops()
        if shops is None or shops.spend_gems(cost) is None:
            return self.refusal("gems_short", 402)
        count = whole(record.get(sc["RefillCount"])) + 1
        following = REFILL_BASE * (count + 1)
        # The points join the energy the record holds when they land, in one
        # step under the players' lock: a stage's charge meanwhile is kept.
        self.state.players.adjust(self.h.account, lambda now: {sc["Energy"]: whole(now.get(sc["Energy"])) + REFILL_POINTS,
                                                               sc["RefillCount"]: count, sc["RefillCostMember"]: following})
        with self.services().lock:
            self.services().state["refills"] += 1
            self.services().write()
        return {"data": {sc["RefillCost"]: str(cost), sc["RefillCountMember"]: str(count),
                         sc["RefillNextCost"]: str(following)}, "extra": self.balances()}

    def gift_codes(self):
        path = table_file(self.state.content.folder, CODES_TABLE)
        if path is None:
            return {}
        try:
            with open(path, encoding="utf-8") as f:
                doc = json.load(f)
        except (OSError, ValueError):
            return {}
        return {str(c.get("code", "")): c for c in doc.get("codes", []) if isinstance(c, dict) and c.get("code")}

    def code_entry(self):
        """A gift code of the kit's list grants its reward once per player;
        an unknown or spent code is refused."""
        code = str(self.form().get(self.p["Fields"]["SplitText"], ""))
        entry = self.gift_codes().get(code)
        if entry is None:
            return self.refusal("code_unknown", 404)
        services = self.services()
        with services.lock:
            if code in services.state["codes"]:
                return self.refusal("code_spent", 409)
            services.state["codes"].append(code)
            services.write()
        shops = self.shops()
        if shops is not None:
            for kind in ("gems", "coins"):
                if whole(entry.get(kind)) > 0:
                    shops.credit(kind, whole(entry.get(kind)))
        inventory = self.h.world().inventory
        cards = [str(c) for c in entry.get("cards", [])]
        if inventory is not None and cards:
            inventory.add_cards(cards)
        return {"data": {}, "extra": self.balances()}

    def finish_now_other(self):
        """Finish-now of kind 2: no screen of the game opens the finish-now
        dialog with that kind, so no player holds a wait of it; nothing is
        charged and the request is refused in the game's text."""
        return self.refusal("nothing_waits", 409)

    def platform(self):
        return self.state.platform

    def ticket_owner(self, form):
        """The (name, id) whose account answer issued the form's ticket
        (the selection form's further fields: the ticket and the account's
        name), or a refusal answer."""
        lg = self.p["Login"]
        try:
            return self.state.accounts.ticket_owner(form.get(lg["LoginId"]), form.get(lg["LoginNick"])), None
        except game_accounts.Refusal:
            return None, self.refusal("login_platform", 401)

    def server_pick(self):
        """The server selection: an open server of the world's list becomes
        the server the account keeps, for the account whose account answer
        issued the form's ticket; no ticket, another account's ticket, an
        unknown or a closed server is refused and changes nothing."""
        form = self.form()
        platform = self.platform()
        if platform is None:
            return self.refusal("login_platform", 401)
        owner, refused = self.ticket_owner(form)
        if refused is not None:
            return refused
        chosen = str(form.get(self.p["Fields"]["ServerId"], ""))
        s = self.p["Servers"]
        if chosen not in {r[s["IdMember"]] for r in platform.server_records(self.p)}:
            return self.refusal("server_unknown", 404)
        if not platform.server_open(chosen):
            return self.refusal("server_closed", 409)
        platform.choose_server(owner[0], chosen)
        return {"data": {self.p["Fields"]["ServerId"]: chosen}}

    def account_front(self):
        """The account log-in of the account front: the platform account
        whose session the form carries (the game log-in's three fields; a
        form without a session the platform handed out is refused), the
        world's servers, a one-time ticket that names the account to the
        server choice and the log-in after it, and the stop flag: set when
        the account keeps no server and more than one is open, or keeps one
        that is not open."""
        platform = self.platform()
        lg = self.p["Login"]
        form = self.form()
        uid, session, sign = (str(form.get(lg[k], "")) for k in ("FieldUid", "FieldSession", "FieldSign"))
        found = platform.session(uid, session, sign) if platform is not None and uid and session and sign else None
        if found is None:
            return self.refusal("login_platform", 401)
        name, ident = found
        ticket = self.state.accounts.issue_ticket(name, ident)
        kept = platform.kept_server(name) or ""
        account = {lg["AccountId"]: ident, lg["AccountFirst"]: name, lg["AccountSecond"]: session,
                   lg["AccountRequired"]: uid, lg["AccountThird"]: sign, lg["AccountServerId"]: kept}
        login = {lg["LoginId"]: ticket, lg["LoginNick"]: name, lg["LoginAvatar"]: "", lg["LoginGender"]: "",
                 lg["LoginCount"]: 0}
        return {"data": {lg["StopFlag"]: 1 if platform.must_choose(name) else 0,
                         lg["ServerList"]: platform.server_records(self.p),
                         lg["PlatformAccount"]: account, lg["LoginMember"]: login}}

    def follow_up(self):
        """The follow-up of a game log-in: answered to a logged-in player."""
        if not self.uid():
            return self.refusal("login_platform", 401)
        return {"data": {}}

    def status_wait(self):
        """The status wait: the player's wait answers 0 (still waiting) to
        its first requests and then its final state, which ends it; the
        next request starts a new wait."""
        member = self.p["Popups"]["StatusMember"]
        services = self.services()
        with services.lock:
            polls = int(services.state["status_polls"] or 0)
            done = polls >= STATUS_WAIT_POLLS
            services.state["status_polls"] = 0 if done else polls + 1
            services.write()
        return {"data": {member: STATUS_DONE if done else 0}}

    def progress_record(self, key):
        """The progress table's record (or step) of an id, or None."""
        ident = "id"
        for group in self.table("ProgressTable"):
            if not isinstance(group, dict):
                continue
            if str(group.get(ident, group.get("id"))) == key:
                return group
            for step in group.get("steps", []) if isinstance(group.get("steps"), list) else []:
                if isinstance(step, dict) and str(step.get("key")) == key:
                    return step
        return None

    def record_detail(self):
        """A record's detail: the progress table's record (or step), with the
        name the peer screen shows (its info text in the request's locale)
        and the player's level, which the unlock screen's level check reads;
        an unknown record is refused."""
        d = self.p["Dialogs"]
        row = self.progress_record(str(self.form().get(d["RecordIdField"], "")))
        if row is None:
            return self.refusal("record_unknown", 404)
        texts = self.state.content.texts(self.h.locale) if self.state.content.folder else {}
        info = str(row.get("info", row.get("id", "")))
        detail = dict(row)
        detail[d["ResultName"]] = texts.get(info, info)
        detail[self.p["Player"]["Level"]] = whole(self.record().get(self.p["Player"]["Level"]), 1)
        return {"data": detail}

    def unlock_buy(self):
        """A record bought open: its price (its goal in gems, at least 1)
        comes off the player's gems; an unknown or open record, or a short
        balance, is refused."""
        d = self.p["Dialogs"]
        key = str(self.form().get(d["RecordIdField"], ""))
        row = self.progress_record(key)
        if row is None:
            return self.refusal("record_unknown", 404)
        price = max(1, whole(row.get("goal"), 1))
        services = self.services()
        with services.lock:
            if key in services.state["unlocked"]:
                return self.refusal("record_unlocked", 409)
            shops = self.shops()
            if shops is None or shops.spend_gems(price) is None:
                return self.refusal("gems_short", 402)
            services.state["unlocked"].append(key)
            services.write()
        return {"data": {d["BuyPrice"]: str(price), d["BuyCards"]: [], d["ResultNotices"]: []},
                "extra": self.balances()}

    def progress_done(self, key):
        """Whether the progress the world answers the player names the record
        done."""
        answer = self.state.scenario.get("answers", {}).get("Progress")
        answer = answer[-1] if isinstance(answer, list) and answer else answer
        rows = answer.get("data") if isinstance(answer, dict) else None
        return any(isinstance(row, dict) and str(row.get("id")) == key and row.get("done") is True
                   for row in rows if isinstance(rows, list)) if isinstance(rows, list) else False

    def reward_claimed(self):
        """A record's reward claimed once per player, once it is earned: the
        player opened the record (bought it open, kept in the player's
        state) or its progress is done. Its goal in coins; an unknown,
        unearned or claimed record is refused."""
        key = str(self.form().get(self.p["Fields"]["Id"], ""))
        row = self.progress_record(key)
        if row is None:
            return self.refusal("record_unknown", 404)
        services = self.services()
        with services.lock:
            if key in services.state["claimed"]:
                return self.refusal("record_claimed", 409)
            if key not in services.state["unlocked"] and not self.progress_done(key):
                return self.refusal("record_unearned", 403)
            services.state["claimed"].append(key)
            services.write()
        shops = self.shops()
        if shops is not None:
            shops.credit("coins", max(1, whole(row.get("goal"), 1)) * 10)
        return {"data": {}, "extra": self.balances()}

    def reward_result(self):
        """The reward result: the day's gems, once a day (UTC) per player,
        with the record and number its result view shows."""
        d = self.p["Dialogs"]
        day = int(time.time() // 86400)
        services = self.services()
        with services.lock:
            if services.state["result_day"] == day:
                return self.refusal("result_claimed", 409)
            services.state["result_day"] = day
            services.write()
        shops = self.shops()
        if shops is not None:
            shops.credit_gems(RESULT_GEMS)
        title, gain = self.text("result_title"), self.text("result_gain").replace("$0", str(RESULT_GEMS))
        return {"data": {d["ResultRecord"]: {d["ResultName"]: title}, d["ResultNumber"]: RESULT_GEMS,
                         d["ResultNotices"]: [gain]}, "extra": self.balances()}

    def goods_quote(self):
        """The goods confirmation's quote: the card shop's first goods, its
        name and price; none on sale is refused."""
        d = self.p["Dialogs"]
        shops = self.shops()
        listed = shops.card_list().get("data", {}) if shops is not None else {}
        sh = self.p["Shops"]
        prices = (self.p["Player"]["Currency"], self.p["Screens"]["Coins"], sh["ThirdCurrency"])
        for member in (sh["FeaturedList"], sh["NormalList"]):
            for entry in listed.get(member, []) if isinstance(listed, dict) else []:
                name = entry.get(sh["EntryName"])
                price = next((whole(entry.get(m)) for m in prices if whole(entry.get(m)) > 0), 0)
                if name not in (None, "") and price > 0:
                    return {"data": {d["GoodsName"]: str(name), d["GoodsPrice"]: str(price)}}
        return self.refusal("no_goods", 404)

    def answer_rows(self):
        """The answer list: the names of the player's cards."""
        d, rec, col = self.p["Dialogs"], self.p["Records"], self.p["Collections"]
        inventory = self.h.world().inventory
        names = {str(r.get("id")): str(r.get("name", r.get("id"))) for r in self.table("CardTable") if isinstance(r, dict)}
        cards = inventory.card_list()[col["StoreCards"]] if inventory is not None else []
        rows = [{d["AnswerRowName"]: names.get(str(c.get(rec["TemplateId"])), str(c.get(rec["TemplateId"], "")))}
                for c in cards]
        return {"data": {d["AnswerRows"]: rows}}

    def collect_counts(self):
        """The collectables: one member a slot ("1", "2", ...), each with the
        count of the player's items of it. The collectables are the ones the
        game's texts describe (a text under the collectables screen's key
        prefix and the item's id, in id order), since the screen shows each
        slot's information by that text; a content folder without them
        lists the item table's templates."""
        c, rec, col = self.p["Cards"], self.p["Records"], self.p["Collections"]
        inventory = self.h.world().inventory
        items = inventory.item_list()[col["StoreItems"]] if inventory is not None else []
        counts = {}
        for item in items:
            key = str(item.get(rec["TemplateId"], ""))
            counts[key] = counts.get(key, 0) + 1
        prefix = c["CollectKeyPrefix"]
        texts = self.state.content.texts(self.h.locale) if self.state.content.folder else {}
        ids = sorted(int(k[len(prefix):]) for k in texts if k.startswith(prefix) and k[len(prefix):].isdigit())
        if not ids:
            ids = [whole(r.get("id")) for r in self.table("ItemTable") if isinstance(r, dict)]
        data = {}
        for index, item_id in enumerate(ids):
            data[str(index + 1)] = {c["CollectId"]: item_id, c["CollectCount"]: counts.get(str(item_id), 0)}
        return {"data": data}

    def payment_report(self):
        """The payment panel's report: kept for the reporting player; a
        report in another player's name is refused."""
        named = str(self.form().get(self.p["Player"]["Id"], ""))
        own = self.uid()
        if not own or named != own:
            return self.refusal("not_yours", 403)
        result = str(self.form().get(self.p["Shops"]["ResultMember"], ""))[:64]
        services = self.services()
        with services.lock:
            services.report("payment", {"result": result, "at": int(time.time())})
            services.write()
        return {"data": {}}

    def group_entry(self):
        """Home's group entry: opened from level 18 to a member of a group."""
        record = self.record()
        if whole(record.get(self.p["Player"]["Level"])) < GROUP_ENTRY_LEVEL:
            return self.refusal("level_18", 403)
        uid = self.h.world_player()
        if uid is None or self.state.groups.group_of(uid) is None:
            return self.refusal("no_group", 404)
        return {"data": {}}

    def group_change(self):
        """The chat's group change: new socket log-in values for the
        player's channel (its group may have changed)."""
        m = self.p["Members"]
        player = self.h.socket_player()
        if player is None:
            return {"code": 0, "msg": self.text("login_platform"), "errno": 401}
        token, sign, stamp = self.state.logins.issue(player)
        return {"data": {m["SocketTextA"]: token, m["SocketTextB"]: sign, m["SocketNumber"]: str(stamp),
                         m["SocketHost"]: "127.0.0.1", m["SocketPort"]: self.state.socket_port}}

    def step_report(self, kind, field):
        """A guide or role step report: its value kept among the newest of
        the player's (a value is a short plain text)."""
        value = str(self.form().get(field, ""))[:64]
        if not value:
            return self.refusal("report_unknown", 400)
        services = self.services()
        with services.lock:
            services.report(kind, value)
            services.write()
        return {"data": {}}

    def action_request(self):
        """The action menu's request for another player: a friend request
        to that player, by the friends' rules."""
        state = self.state
        target = str(self.form().get(self.p["Player"]["Id"], ""))
        if state.friends is None or state.players is None:
            return self.refusal("player_unknown", 404)
        return state.friends.answer("FriendRequest", [(self.p["Fields"]["Uid"], target)], self.uid(),
                                    state.friends_directory)

    def test_request(self):
        """The request test panel's three buttons: each fixed value is
        answered; another is refused."""
        value = str(self.form().get(self.p["Fields"]["DebugCase"], ""))
        if value not in TEST_VALUES:
            return self.refusal("report_unknown", 400)
        return {"data": {}}

    def strengthen_aux(self):
        """The strengthen screen's aux request: the player's group bonus and
        coins, which its log line shows."""
        return {"data": {self.p["Groups"]["RecordBonus"]: str(self.h.group_bonus())}, "extra": self.balances()}

    def card_mark(self, mark):
        """A card of the player's collection marked or unmarked: the mark is
        kept on the card's own record (the inventory's), which the card list
        answers and the strengthen and evolve rules read; a card the player
        does not own is refused."""
        card = str(self.form().get(self.p["Records"]["CardId"], ""))
        inventory = self.h.world().inventory
        if inventory is None:
            return self.refusal("card_unknown", 404)
        try:
            inventory.set_marked(card, mark)
        except game_inventory.Refused:
            return self.refusal("card_unknown", 404)
        return {"data": {}}


def table_file(folder, name):
    """The content folder's table file of a name, or None."""
    if not folder:
        return None
    path = os.path.join(folder, "tables", name)
    return path if os.path.isfile(path) else None
