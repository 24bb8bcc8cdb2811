#!/usr/bin/env python3
"""The game server, on loopback with TLS: its HTTP side (below) and its socket
channel (game_socket.py, on a second port, written to socket_port).

Requests are server address + registry path + request number + query string
(GET without a form, POST with a URL-encoded or multipart form). Answers are
the JSON envelope: result code (1 = success), data, message, error number,
time stamp, server time. The server sets the echo answer header on every
answer and records whether the request sent the kept value back.

A scenario file says what each path answers ("answers": {path name: answer
or list of answers, taken in turn, the last one repeating}) and which faults
to play; answers of the second form are listed under "2:" + path name. An
answer is a JSON object with any of: "code", "data", "msg",
"errno", "kind", "notices", "version", "extra" (members beside the data),
"raw" (members sent as given), and
"fault": "delay" (with "seconds"), "reset", "empty", "badjson", "status"
(with "status"), "redirect" (with "to", a registry path name, or with
"from_query": true, the status and a loopback address from the request's
query members "status" and "to");
"check": true (the server's own answer first, e.g. a purchase
confirmation credited, then the other members played over it: a test can
hold or lose the answer of a request the server carried out), and
"hostile": a kind of hostile data under the member "member" of the data
(default "list"): "negative_count" (-1), "huge_array" ("size" elements,
default 200000), "out_of_range_index" (2^31, past every 32-bit index),
"path_name" (a name that climbs out of any folder).
The peer's own state changes later answers: a claimed reward leaves the
reward list; with a "shop" object the shops (game_shops.py) answer the card
shop, its purchases, the card purchase and purchase confirmations, and the
player record carries the shop's balances. A scenario's "lineups" (the
lineup answer's data, with the owned cards and gear it may name) is the
player's lineup state, which the lineup paths the scenario does not script
answer from: a saved lineup (its key, cards and gear checked against that
state) shows in the next lineup answer, an activation or selection must
name a kept lineup, and a purchase opens one more position; in the
playable world each lineup of the answer shows the cost of its cards and
the number of its gear items, and the player record the experience span
of its level and the numbers of cards and gear items it owns (the card
screens' player bar). Every change is written to lineups.json in the state
folder. With a "friends" member the
friends, requests and mails are a world of the peer's own
(game_friends.py). With a "regions" member the spots and regions are kept
by the peer (game_regions.py), and with a "territory" member the territory
(game_territory.py): in the playable world each player's own, in the
player's folder, as the other stores of a player are. With a "rewards" member the entries, runes, reward
collect draws, steps, the reward list, achievements and the reward table are
a world of the peer's own (game_rewards.py), which marks claims so that a
reload shows them and checks levels, targets and indices again. With an "activity" member the activity pages (reward
centre, events and their pictures, tasks and boxes, sign-in, categories,
feature status) answer from a world of their own (game_activity.py), which
checks every claim again and marks it for the next answer. With a "player"
member the players' records and roles are the world's (game_world.py), and
with --accounts the game log-in also takes the sessions the platform peer
handed out from the world's account file (world_accounts.py). With --bound
(the playable world) a player's request is bound to the session it
carries: a request without one the server handed out (OPEN_PATHS aside: the
log-ins, the server list, registration and the content) is refused with
the game's log-in-again refusal, and a request with the peers' test header
is refused. With the world's players a confirmed purchase is credited only
to the buyer the payment platform recorded for its receipt (the upload's
gameRoleId).

Paths the scenario leaves out are answered by the server's own services
(game_accounts.py): the server list, picture codes, registration, the game
log-in and its entry request, and the data tables of the content folder
(--content), the battle start and move routes (game_battle.py), the
share reward overview (game_share.py) and the maze floors, cells and maze
battles (game_maze.py); a
role creation whose name holds a banned word (any letter case), a
forbidden character, a backslash or a flood of one character is refused
(code 0, error number 422) whatever the scenario says; bundle files below
the download address and the shop pictures are that folder's files as
they are.
"""
import email.parser
import email.policy
import json
import os
import re
import socket
import struct
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_accounts  # noqa: E402
import game_activity  # noqa: E402
import game_battle  # noqa: E402
import game_campaign  # noqa: E402
import game_shops  # noqa: E402
import game_inventory  # noqa: E402
import game_friends  # noqa: E402
import game_groups  # noqa: E402
import game_services  # noqa: E402
import game_share  # noqa: E402
import game_regions  # noqa: E402
import game_rewards  # noqa: E402
import game_maze  # noqa: E402
import game_socket  # noqa: E402
import game_territory  # noqa: E402
import game_world  # noqa: E402
import peerlib  # noqa: E402
import world_accounts  # noqa: E402


SECOND_FORM_BASE = peerlib.SECOND_FORM_BASE

HOSTILE = {
    "negative_count": lambda size: -1,
    "huge_array": lambda size: list(range(size)),
    "out_of_range_index": lambda size: 2 ** 31,
    "path_name": lambda size: "../../../../etc/passwd",
}


def hostile_data(answer):
    """The data of a hostile answer: the scripted data with the hostile value
    under its member."""
    data = dict(answer.get("data", {}))
    data[answer.get("member", "list")] = HOSTILE[answer["hostile"]](int(answer.get("size", 200000)))
    return data


def seconds_left_of_day(now=None):
    """The whole seconds from now to the next midnight UTC (1 to 86400)."""
    now = int(time.time() if now is None else now)
    return 86400 - now % 86400


class FormError(ValueError):
    """A form whose text fields are not UTF-8 text, as the game writes them."""


NOT_TEXT = "the form's fields are not UTF-8 text"


def parse_form(content_type, body):
    """The form's fields as an ordered list of [name, value] (binary values
    as their byte count). A text field that is not UTF-8 raises FormError:
    read with replacement characters it would be kept as a name or text
    nobody typed."""
    if not body:
        return []
    try:
        if content_type.startswith("multipart/form-data"):
            message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
                b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + body)
            fields = []
            for part in message.iter_parts():
                name = part.get_param("name", header="content-disposition")
                payload = part.get_payload(decode=True) or b""
                if part.get_filename() is not None:
                    fields.append([name, {"file": part.get_filename(), "bytes": len(payload)}])
                else:
                    fields.append([name, payload.decode("utf-8")])
            return fields
        return [[k, v] for k, v in urllib.parse.parse_qsl(body.decode("utf-8"), keep_blank_values=True,
                                                           encoding="utf-8", errors="strict")]
    except UnicodeError as e:
        raise FormError(NOT_TEXT) from e


FAULTS = {"delay", "reset", "empty", "badjson", "status", "redirect"}
# A redirect answer that takes its status and address from the query
# ("from_query") goes only to these hosts with one of these statuses.
REDIRECT_STATUSES = {301, 302, 303, 307, 308}
REDIRECT_HOSTS = {"127.0.0.1", "localhost", "::1"}

SECRET_TEXT = peerlib.SECRET_TEXT
NO_SOCKET_PLAYER = "no signed-in player to hand socket login values to"


def secret_fields(protocol):
    """The form fields that carry a credential: the chosen password and the
    session key and sign of the game log-in."""
    return {protocol["Fields"]["Password"], protocol["Login"]["FieldSession"], protocol["Login"]["FieldSign"],
            protocol["Shops"]["CardFirstField"], protocol["Shops"]["CardSecondField"]}


def recorded_form(form, secrets):
    """The form as the request record keeps it: a credential's value becomes
    a marker, so the record never holds it."""
    return [[name, SECRET_TEXT if peerlib.is_secret_member(name, secrets) else value] for name, value in form]


# The requests a player sends before it holds a session, or that read no
# player's state: the server list, picture codes, registration, the game
# log-ins (each hands out a session), the entry request, and the content
# (the data tables and the download address). In a world bound to its
# sessions every other request must carry a session the server handed out.
OPEN_PATHS = frozenset(("ServerList", "PictureCode", "Register", "AccountLogin", "AccountLoginFull", "PassportLogin",
                        "LoginFollowUp", "ServerLogin", "ServerSelect", "GameEntry", "AssetAddress")) | \
    frozenset(game_accounts.Content.TABLES)
# The refusal of a request without a session of the world, or with an
# ended one (its error number the server's "no game log-in"): the game shows
# the message and the player logs in again.
NO_SESSION = "your session has ended: log in again"
NO_SESSION_ERRNO = 401
# The kit's text of it, which the player sees.
SESSION_ENDED = "world.session.ended"
# The refusal of a request that names a player in the peers' test header in
# a world bound to its sessions, where no request speaks for another player.
TEST_HEADER_REFUSED = "this server takes no player header: a request acts for its own session"


def check_scenario(scenario, protocol):
    """Refuses a scenario whose answers name an unknown path, fault or
    hostile kind, so that a typing error fails the start, not a test."""
    for key, answers in scenario.get("answers", {}).items():
        name = key[2:] if key.startswith("2:") else key
        if name not in protocol["Paths"]:
            raise peerlib.PeerError("the scenario answers %r, which is no registry path name" % key)
        for answer in answers if isinstance(answers, list) else [answers]:
            if answer.get("fault") is not None and answer["fault"] not in FAULTS:
                raise peerlib.PeerError("%s: unknown fault %r (known: %s)" % (key, answer["fault"],
                                                                             ", ".join(sorted(FAULTS))))
            if "hostile" in answer and answer["hostile"] not in HOSTILE:
                raise peerlib.PeerError("%s: unknown hostile kind %r (known: %s)" % (
                    key, answer["hostile"], ", ".join(sorted(HOSTILE))))
            if answer.get("fault") == "redirect" and not answer.get("from_query") and \
                    answer.get("to") not in protocol["Paths"]:
                raise peerlib.PeerError("%s: a redirect names a registry path in \"to\"" % key)
    for item in scenario.get("socket", {}).get("after_login", []):
        if "hostile" in item and item["hostile"] not in game_socket.HOSTILE_STRINGS:
            raise peerlib.PeerError("socket: unknown hostile kind %r (known: %s)" % (
                item["hostile"], ", ".join(sorted(game_socket.HOSTILE_STRINGS))))


class RecordEnergy:
    """The energy of a player's record, the figure home shows and a refill
    adds to: the campaign's stage costs and runs and the maze's battles read
    and move it, so the player has one energy."""

    def __init__(self, players, name, member):
        self.players, self.name, self.member = players, name, member

    def energy(self):
        record = self.players.record(self.name).get("data") or {}
        return game_services.whole(record.get(self.member))

    def charge(self, amount, clamp=False):
        """Takes amount off the record's energy in one step under the
        players' lock and gives the new energy: a refill that lands while
        the charge runs is kept. Short of the amount the charge is refused
        and takes nothing, or with clamp the energy falls to 0."""
        def take(record):
            energy = game_services.whole(record.get(self.member))
            if energy < amount and not clamp:
                raise game_campaign.Refused("energy %d is below the cost %d" % (energy, amount))
            return {self.member: max(0, energy - amount)}
        members = self.players.adjust(self.name, take)
        return members[self.member] if members is not None else self.energy()


class PlayerWorld:
    """The worlds that belong to one player: the shops and balances, the
    inventory, the lineups, the campaign with its mazes, the rewards, the
    activity pages and the claimed reward ids. A scenario without players
    has one of them in the state folder; the playable world has one per
    account in players/<account id>/, made on the account's first request
    and, when that folder holds a kept state from an earlier run, restored
    from it (restored=True)."""

    KEPT = ("inventory.json", "lineups.json", "campaign.json", "mazes.json", "rewards.json", "activity.json")

    def __init__(self, protocol, scenario, folder, content, battles, restore=False):
        kept = {name: read_kept(os.path.join(folder or ".", name)) if restore else None for name in self.KEPT}
        # A store handed a kept state below leaves its file alone until it
        # writes that state back, so that a world killed while it starts
        # keeps what the player had.
        held = {name: kept[name] is not None for name in self.KEPT}
        self.shops = game_shops.Shops(protocol, scenario, folder)
        self.inventory = (game_inventory.Inventory(protocol, scenario["inventory"], folder, held["inventory.json"])
                          if "inventory" in scenario else None)
        # The campaign's routes (game_campaign.py): stage battles and
        # challenge fights go there before the battle routes.
        self.campaign = game_campaign.Campaign(protocol, scenario.get("campaign"), folder, battles)
        # The cards the campaign's battles and runs pay join the inventory.
        self.campaign.collection = self.inventory
        # The mazes (game_maze.py): floors, revealed cells and maze battles,
        # charged on the campaign's energy and coins.
        self.mazes = game_maze.Mazes(protocol, scenario.get("maze"), battles, folder, self.campaign)
        self.lineups = LineupState(protocol, scenario.get("lineups"), folder or ".", held["lineups.json"])
        self.rewards = (game_rewards.RewardWorld(protocol, scenario["rewards"], folder, held["rewards.json"])
                        if "rewards" in scenario else None)
        self.activity = (game_activity.Activity(protocol, scenario["activity"], folder, content, held["activity.json"])
                         if "activity" in scenario else None)
        self.claimed = set()
        # The spots, regions and territory, the player's own in the playable
        # world (GameServerState.world_of makes them).
        self.regions = None
        self.territory = None
        self.lineups.inventory = self.inventory if scenario.get("player") is not None else None
        if self.inventory is not None and self.lineups.data is not None:
            self.inventory.in_lineups = self.lineups.held
        for name, module in (("inventory.json", self.inventory), ("lineups.json", self.lineups),
                             ("campaign.json", self.campaign), ("mazes.json", self.mazes),
                             ("rewards.json", self.rewards), ("activity.json", self.activity)):
            if kept[name] is not None and module is not None:
                module.restore(kept[name])


def check_lineups(path, doc):
    """Refuses a kept lineups.json that is not what LineupState.write()
    writes: the lineup answer's data (an object, its list of lineups a list
    of objects, or null without kept lineups) and the active key."""
    return peerlib.check_shape(path, doc, {"data": (dict, type(None)), "active": (str, type(None))}, required=("data",))


def check_credits(path, doc):
    """Refuses a kept credits.json that is not transactions by the player
    they went to."""
    return peerlib.check_shape(path, doc, {}, values=str)


# How each kept world file's contents are checked before a store takes them up.
KEPT_CHECKS = {
    "inventory.json": game_inventory.check_kept,
    "lineups.json": check_lineups,
    "campaign.json": game_campaign.check_kept,
    "mazes.json": game_maze.check_kept,
    "rewards.json": game_rewards.check_kept,
    game_shops.STATE_FILE: game_shops.check_kept,
    "credits.json": check_credits,
    "activity.json": game_activity.check_kept,
    game_services.STATE_FILE: game_services.check_kept,
}


def read_kept(path):
    """A world file of an earlier run, or None when there is none; an
    unreadable one, or one whose contents are not what its store keeps, is
    refused (peerlib.StateError) and left as it is."""
    doc = peerlib.read_state(path)
    check = KEPT_CHECKS.get(os.path.basename(path))
    return check(path, doc) if doc is not None and check is not None else doc


def check_kept_worlds(state_folder, protocol):
    """Reads every player's kept world files once at the start, so a world
    with an unreadable one is refused before any player meets it (the
    players' worlds themselves are read on each player's first request).
    A kept spots and regions or territory file is read back by its own store,
    which checks what it takes up."""
    players = os.path.join(state_folder or ".", "players")
    if not os.path.isdir(players):
        return
    for key in sorted(os.listdir(players)):
        folder = os.path.join(players, key)
        for name in PlayerWorld.KEPT + (game_shops.STATE_FILE, game_services.STATE_FILE):
            read_kept(os.path.join(folder, name))
        if os.path.lexists(os.path.join(folder, "regions.json")):
            game_regions.Regions(protocol, {}, folder, None)
        if os.path.lexists(os.path.join(folder, "territory.json")):
            game_territory.Territory(protocol, {}, folder)


class CreditLedger:
    """Which player each credited store transaction went to, for the whole
    world (credits.json in the state folder): a transaction is credited to
    one player only."""

    def __init__(self, folder):
        self.file = os.path.join(folder or ".", "credits.json")
        self.lock = threading.Lock()
        self.owners = read_kept(self.file) or {}

    def claim(self, transaction, player):
        with self.lock:
            owner = self.owners.setdefault(transaction, player)
            if owner == player:
                peerlib.write_atomic(self.file, json.dumps(self.owners, sort_keys=True) + "\n")
            return owner == player


class GameServerState:
    def __init__(self, protocol, scenario, state_folder=None, content=None, accounts=None, bound=False):
        self.protocol = protocol
        # The playable world: every player's request is bound to the session
        # it carries (none or an unknown one is refused) and the peers' test
        # header is refused; the test scenarios leave it off.
        self.bound = bool(bound) and "player" in scenario
        self.platform = world_accounts.PlatformAccounts(protocol, accounts) if accounts else None
        self.players = (game_world.Players(protocol, scenario["player"], state_folder, kept_sessions=self.bound)
                        if "player" in scenario else None)
        # Every kept file of the world is read before anything is written: a
        # world with an unreadable one is refused as it stands.
        if self.players is not None:
            check_kept_worlds(state_folder, protocol)
            read_kept(os.path.join(state_folder or ".", "credits.json"))
        if self.platform is not None:
            self.platform.check_file()
        self.accounts = game_accounts.Accounts(protocol, state_folder or ".", "")
        self.content = game_accounts.Content(protocol, content)
        self.groups = game_groups.Groups(protocol, scenario.get("groups"), state_folder)
        self.scenario = scenario
        self.state_folder = state_folder
        self.content_folder = content
        self.lock = threading.Lock()
        self.turns = {}
        # Each player's state of the single requests' rules (game_services.py).
        self.services = {}
        self.battles = game_battle.Battles(protocol)
        self.share = game_share.ShareRewards(protocol, scenario.get("share"))
        # The spots and regions (game_regions.py), with a "regions" member:
        # the state folder's own without the world's players, each player's
        # own in the playable world (world_of).
        self.regions = (game_regions.Regions(protocol, scenario["regions"], state_folder, self.battles)
                        if "regions" in scenario and self.players is None else None)
        # The player's own worlds: one for the state folder, or one per
        # account of the playable world (world_of).
        self.own_world = None if self.players is not None else PlayerWorld(protocol, scenario, state_folder, content,
                                                                          self.battles)
        self.worlds = {}
        self.vacant = None
        self.ledger = CreditLedger(state_folder) if self.players is not None else None
        self.echo_counter = 0
        self.logins = game_socket.Logins()
        # The player whose record the server last answered with.
        self.served_player = None
        self.socket_port = None
        self.paths = {text: name for name, text in protocol["Paths"].items()}
        # The chat's player popup sends its friend request to a path of its own.
        self.paths.setdefault(protocol["Screens"]["FriendRequest"], "ChatFriendRequest")
        self.secret_fields = secret_fields(protocol)
        self.friends = (game_friends.FriendWorld(protocol, scenario["friends"], state_folder)
                        if "friends" in scenario else None)
        if self.friends is not None:
            self.friends.known_elsewhere = self.shown_player_ids
        # The territory (game_territory.py) with a "territory" member, kept
        # as the regions are; its pushes go to the socket channel once main()
        # has made it.
        self.channel = None
        self.territory = (game_territory.Territory(protocol, scenario["territory"], state_folder, push=self.push_territory)
                          if "territory" in scenario and self.players is None else None)
        if self.own_world is not None:
            self.own_world.regions, self.own_world.territory = self.regions, self.territory
        q = protocol["Query"]
        # The query parameter names are the registry's parts without their
        # '?', '&' and '=': "?rid=" -> "rid".
        self.query_names = {
            "number": q["RequestNumberPrefix"].strip("?&="),
            "game": q["GamePart"].strip("?&="),
            "locale": q["LocalePart"].strip("?&="),
            "channel": q["ChannelPart"].strip("?&="),
            "stamp": q["StampPart"].strip("?&="),
        }

    def friends_directory(self):
        """The players the friends world reaches: the world's players, and its
        own players who have not played yet (the account store names their
        ids), whom another player's list and search meet from the start."""
        if self.platform is None:
            return self.players.directory()
        return self.players.world_directory(self.platform.account_ids)

    def event_picture(self, path):
        """(whether the path is an event picture's, its file or None), for a
        download that no player's session counts."""
        a = self.protocol["Activity"]
        if "activity" not in self.scenario or not path.startswith(a["PictureFolder"]):
            return False, None
        name = path[len(a["PictureFolder"]):]
        folder = self.scenario["activity"].get("pictures") or (
            os.path.join(self.content_folder, "pictures", "events") if self.content_folder else None)
        if folder is None or "/" in name or "\\" in name:
            return True, None
        return True, game_accounts.safe_file(folder, name)

    def push_territory(self, kind, text, sender=None):
        if self.channel is not None:
            self.channel.push_to_players(kind, sender or self.protocol["Territory"]["PushSender"], text)

    def world_of(self, account=None):
        """The worlds of the account (None: the one that logged in last); the
        state folder's own without the world's players."""
        if self.players is None:
            return self.own_world
        uid = self.players.uid_of(account)
        if uid is None and self.bound:
            return self.vacant_world()
        key = uid or "none"
        with self.lock:
            world = self.worlds.get(key)
            if world is None:
                folder = os.path.join(self.state_folder or ".", "players", key)
                peerlib.private_folder(folder)
                new_shops = not os.path.exists(os.path.join(folder, "shop_state.json"))
                world = PlayerWorld(self.protocol, self.scenario, folder, self.content_folder, self.battles, restore=True)
                # One of the world's own players starts on the balances it
                # has earned and the gems it has topped up.
                veteran = self.players.veteran(account) if uid else None
                if new_shops and veteran and world.shops.active():
                    world.shops.start_earned(veteran.get("balances", {}), veteran.get("topped_up", 0))
                # And owns the spare cards it has gathered beside the
                # starter collection, in no lineup: a card table id (a new
                # card, a strengthen's material) or {"card": id, "level": n}
                # (one it has played up to that level).
                if new_shops and veteran and veteran.get("cards") and world.inventory is not None:
                    spares = [(str(c["card"]), int(c.get("level", 0))) if isinstance(c, dict) else (str(c), 0)
                              for c in veteran["cards"]]
                    world.inventory.add_cards([card for card, _ in spares], [level for _, level in spares])
                # And has the further lineup positions it bought.
                if new_shops and veteran and veteran.get("lineups_bought"):
                    world.lineups.seed_bought(veteran["lineups_bought"])
                if new_shops and veteran and self.friends is not None:
                    self.friends.seed_book(key, veteran.get("friends", []), veteran.get("requests", []))
                if new_shops and veteran and veteran.get("group") and self.groups is not None:
                    entry = self.players.directory().get(key, {})
                    f = self.protocol["Friends"]
                    self.groups.seed_led_group(key, entry.get(f["Name"], veteran["role"]), entry.get(f["Level"], 1), veteran["group"])
                # And has played the campaign a while: its stages won and its
                # mazes' attempts, until its own campaign is kept.
                if veteran and veteran.get("campaign") and world.campaign.OWN_KEY not in world.campaign.players:
                    world.campaign.start_from(veteran["campaign"])
                # The campaign's energy is the record's: one figure for home
                # and the stages (a kept campaign's own figure gives way).
                if uid:
                    world.campaign.pool = RecordEnergy(self.players, self.players.who(account),
                                                       self.protocol["Screens"]["Energy"])
                world.shops.ledger = lambda transaction, player=key: self.ledger.claim(transaction, player)
                world.shops.buyer = key
                world.regions, world.territory = self.own_stores(folder, veteran.get("territory") if veteran else None)
                if world.territory is not None:
                    world.territory.roster = self.side_roster
                # One balance per currency for the player, the shops': the
                # card and goods shops, strengthen fees and sales, stage and
                # maze coins, paid attempts, rewards, mail, group fees,
                # speed-ups, the regions and the territory all read and move it, and the player record shows
                # it. A kept world's other figures give way to it.
                if world.shops.active():
                    if world.inventory is not None:
                        world.inventory.wallet = world.shops
                        world.inventory.save()
                    world.campaign.wallet = world.shops
                    if world.rewards is not None:
                        world.rewards.use_wallet(world.shops)
                    # The regions' gold and the territory's balance are the
                    # player record's currency: the same gems.
                    for store in (world.regions, world.territory):
                        if store is not None:
                            store.wallet = world.shops
                            if store is world.regions:
                                # A spot collect of a killed run whose
                                # credit the wallet may not have taken.
                                store.settle()
                                store.save()
                            else:
                                store.write()
                self.worlds[key] = world
            return world

    def vacant_world(self):
        """The worlds a request of no player reads in a world bound to its
        sessions (only the requests that read no player's state get there):
        of no player, in a folder of their own that each start empties, and
        crediting no purchase."""
        with self.lock:
            if self.vacant is None:
                folder = peerlib.fresh_state(os.path.join(self.state_folder or ".", "vacant"))
                self.vacant = PlayerWorld(self.protocol, self.scenario, folder, self.content_folder, self.battles)
                self.vacant.shops.buyer = ""
                self.vacant.regions, self.vacant.territory = self.own_stores(folder)
            return self.vacant

    def side_roster(self):
        """The world's players by the side of their own territory: side key
        -> [(role name, level)], the highest level first. A player whose
        territory is not loaded yet is on the side its kept territory file
        names, or on the side a new territory starts on."""
        f = self.protocol["Friends"]
        start = str(self.scenario.get("territory", {}).get("side", 2))
        with self.lock:
            loaded = {uid: str(w.territory.side) for uid, w in self.worlds.items() if w.territory is not None}
        roster = {}
        for uid, entry in self.players.directory().items():
            side = loaded.get(uid)
            if side is None:
                try:
                    kept = peerlib.read_state(os.path.join(self.state_folder or ".", "players", uid, "territory.json"))
                except peerlib.StateError:
                    kept = None
                side = str(kept.get("side", start)) if isinstance(kept, dict) else start
            roster.setdefault(side, []).append((str(entry[f["Name"]]), int(entry[f["Level"]] or 1)))
        for members in roster.values():
            members.sort(key=lambda m: (-m[1], m[0]))
        return roster

    def own_stores(self, folder, own_territory=None):
        """A player's own spots and regions and territory, kept in the
        player's folder (a kept file is read back, an unreadable one
        refused); None for a member the scenario has not. A veteran's own
        territory members (`own_territory`: a build it has let end) go over
        the scenario's until its territory is kept."""
        regions = (game_regions.Regions(self.protocol, self.scenario["regions"], folder, self.battles)
                   if "regions" in self.scenario else None)
        start = self.scenario.get("territory")
        if isinstance(start, dict) and own_territory:
            start = dict(start, **own_territory)
        territory = (game_territory.Territory(self.protocol, start, folder, push=self.push_territory)
                     if "territory" in self.scenario else None)
        return regions, territory

    def shown_player_ids(self):
        """The ids of the players the server's lists show beside its own
        players and the friends' books: the groups' seed players (members
        and applicants) and the ranking's and challenge list's rows."""
        with self.groups.lock:
            ids = {str(uid) for uid in self.groups.players if str(uid) != self.groups.me}
        return ids | self.battles.row_ids()

    def scripted(self, name):
        return name in self.scenario.get("answers", {})

    def next_answer(self, name):
        answers = self.scenario.get("answers", {}).get(name)
        if answers is None:
            return {}
        if isinstance(answers, dict):
            return answers
        with self.lock:
            turn = self.turns.get(name, 0)
            self.turns[name] = turn + 1
        return answers[min(turn, len(answers) - 1)] if answers else {}

    def next_echo(self):
        with self.lock:
            self.echo_counter += 1
            return "%s-%d" % (self.scenario.get("echo_prefix", "session"), self.echo_counter)


class LineupState:
    """The player's lineups as the peer keeps them (see the module text)."""

    PATHS = ("Lineups", "LineupSave", "LineupActivate", "LineupSelect", "LineupBuy", "LineupItemBuy")

    def __init__(self, protocol, data, folder, restoring=False):
        self.c = protocol["Cards"]
        self.collections = protocol["Collections"]
        self.records = protocol["Records"]
        self.shops_members = protocol["Shops"]
        self.data = json.loads(json.dumps(data)) if isinstance(data, dict) else None
        self.file = os.path.join(folder, "lineups.json")
        self.active = None
        self.inventory = None
        self.lock = threading.Lock()
        if self.data is not None:
            self.data.setdefault(self.c["LineupList"], [])
            # A kept state that follows (restoring) is written back by restore();
            # until then its file stays as it is.
            if not restoring:
                self.write()

    def restore(self, record):
        """Takes up the lineups write() wrote in an earlier run."""
        if self.data is not None and isinstance(record.get("data"), dict):
            lineups = record["data"].get(self.c["LineupList"], [])
            if not isinstance(lineups, list) or not all(isinstance(entry, dict) for entry in lineups):
                raise peerlib.state_refusal(self.file, "not the layout this world keeps (the lineups are no list "
                                                       "of objects)")
            # The price of a further lineup is the kit's, also for lineups
            # kept before the kit priced one.
            price = self.data.get(self.c["LineupPrice"])
            self.data = record["data"]
            self.data.setdefault(self.c["LineupList"], [])
            if price is not None:
                self.data[self.c["LineupPrice"]] = price
            self.active = record.get("active")
            self.write()

    def kept(self):
        return self.data is not None

    def seed_bought(self, count):
        """The further lineup positions a player of the world has bought in
        earlier play: counted as the purchases themselves count them."""
        if self.data is None or count <= 0:
            return
        with self.lock:
            self.data[self.c["LineupExtra"]] = int(self.data.get(self.c["LineupExtra"], 0) or 0) + count
            self.write()

    def active_key(self):
        """The active lineup's key for the player record: the one activated
        last while it is still kept, otherwise the first kept lineup (a new
        player's, and a player kept before the world named one)."""
        if self.data is None:
            return None
        with self.lock:
            if self.active is not None and self.find(self.active) is not None:
                return self.active
            lineups = self.data[self.c["LineupList"]]
            return str(lineups[0].get(self.c["LineupKey"])) if lineups else None

    def write(self):
        peerlib.write_atomic(self.file, json.dumps({"data": self.data, "active": self.active}, ensure_ascii=False))

    def owned(self, member, id_member):
        if self.inventory is not None:
            # The player's inventory: a card bought since is owned too.
            rows = self.inventory.card_list() if member == "StoreCards" else self.inventory.item_list()
            return {str(row.get(self.records[id_member])) for row in rows[self.collections[member]]}
        return {str(row.get(self.records[id_member])) for row in self.data.get(self.collections[member], []) if isinstance(row, dict)}

    def held(self, cards, items):
        """The ids of these cards and items that a kept lineup holds."""
        with self.lock:
            kept_cards, kept_gear = set(), set()
            for entry in (self.data or {}).get(self.c["LineupList"], []):
                kept_cards.update(str(i) for i in entry.get(self.c["LineupCards"]) or [])
                kept_gear.update(str(i) for i in entry.get(self.c["LineupGear"]) or [])
        return [c for c in cards if c in kept_cards] + [i for i in items if i in kept_gear]

    def find(self, key):
        for entry in self.data[self.c["LineupList"]]:
            if str(entry.get(self.c["LineupKey"])) == key:
                return entry
        return None

    def with_values(self, data):
        """The lineup answer's data with each lineup's two shown values: the
        cost of its cards (their templates' costs, which the player's cost
        limit bounds) and the number of its gear items, and with the
        player's own cards and gear items, the inventory's (the game reads a
        lineup's pieces among them: a card bought and saved into a lineup is
        one of them). Without the player's inventory the kept values and
        pieces stand."""
        if self.inventory is None:
            return data
        rec = self.records
        costs = {str(key): int(t.get("cost", 0) or 0) for key, t in self.inventory.card_templates.items()}
        owned_cards = self.inventory.card_list()[self.collections["StoreCards"]]
        templates = {str(card.get(rec["CardId"])): str(card.get(rec["TemplateId"])) for card in owned_cards}
        answer = dict(data)
        answer[self.collections["StoreCards"]] = owned_cards
        answer[self.collections["StoreItems"]] = self.inventory.item_list()[self.collections["StoreItems"]]
        answer[self.c["LineupList"]] = []
        for entry in data[self.c["LineupList"]]:
            entry = dict(entry)
            cards = entry.get(self.c["LineupCards"]) or []
            entry[self.c["LineupCardValue"]] = sum(costs.get(templates.get(str(i), ""), 0) for i in cards)
            entry[self.c["LineupGearValue"]] = len(entry.get(self.c["LineupGear"]) or [])
            answer[self.c["LineupList"]].append(entry)
        return answer

    @staticmethod
    def refusal(text):
        return {"code": 0, "msg": text, "errno": 400}

    # The level from which the game offers a further lineup for sale (the
    # lineup screen shows its buy button there), checked here again.
    BUY_LEVEL = 35

    def answer(self, name, form, level=None, pay=None):
        """The lineup routes' answers. A purchase, in the world, names the
        buying player's level and pay(price), which takes the price from the
        player's balance and gives its members after it (None when short)."""
        fields = {}
        for field, value in form:
            fields.setdefault(field, value)
        key = fields.get(self.c["LineupKey"])
        with self.lock:
            if name == "Lineups":
                return {"data": self.with_values(self.data)}
            if name in ("LineupActivate", "LineupSelect"):
                if key is None or self.find(key) is None:
                    return self.refusal("no lineup %r" % key)
                self.active = key
                self.write()
                return {"data": {self.c["LineupKey"]: key}}
            if name in ("LineupBuy", "LineupItemBuy"):
                price = int(self.data.get(self.c["LineupPrice"], 0) or 0)
                if price == 0:
                    return self.refusal("no lineup is for sale")
                if level is not None and level < self.BUY_LEVEL:
                    return self.refusal("lineups are sold from level %d" % self.BUY_LEVEL)
                balances = pay(price) if pay is not None else {}
                if balances is None:
                    return {"code": 0, "msg": "not enough gems", "errno": 402}
                self.data[self.c["LineupExtra"]] = int(self.data.get(self.c["LineupExtra"], 0) or 0) + 1
                self.write()
                answer = {"data": {}}
                if pay is not None:
                    answer["extra"] = {self.shops_members["BalancesMember"]: balances}
                return answer
            return self.save(key, fields)

    def save(self, key, fields):
        cards = [i for i in (fields.get(self.c["SaveCardsField"]) or "").split(self.c["IdSeparator"]) if i]
        gear = [i for i in (fields.get(self.c["SaveGearField"]) or "").split(self.c["IdSeparator"]) if i]
        if self.c["SaveCardsField"] not in fields:
            return self.refusal("a save names its cards")
        for ids, member, id_member in ((cards, "StoreCards", "CardId"), (gear, "StoreItems", "ItemId")):
            unknown = [i for i in ids if i not in self.owned(member, id_member)]
            if unknown or len(set(ids)) != len(ids):
                return self.refusal("not owned or named twice: %s" % ",".join(unknown or ids))
        entry = self.find(key) if key else None
        if key and entry is None:
            return self.refusal("no lineup %r" % key)
        if entry is None:
            # A save without a key makes a new lineup, under a key that no
            # kept lineup has (the scenario's keys may follow the same form).
            number = len(self.data[self.c["LineupList"]]) + 1
            while self.find("L%d" % number) is not None:
                number += 1
            key = "L%d" % number
            entry = {self.c["LineupKey"]: key}
            self.data[self.c["LineupList"]].append(entry)
        entry[self.c["LineupCards"]] = cards
        entry[self.c["LineupGear"]] = gear
        self.write()
        return {"data": {self.c["LineupKey"]: key}}


class Handler(peerlib.PeerHandler):
    server_version = "KorvaGameServerPeer"

    def do_GET(self):
        self.handle_request(b"")

    def do_POST(self):
        length = self.headers.get("Content-Length")
        try:
            count = int(length) if length is not None else 0
        except ValueError:
            count = -1
        if count < 0 or count > 16 * 1024 * 1024:
            peerlib.refuse_length(self)
            self.send_plain(400, b"bad Content-Length")
            return
        self.handle_request(self.rfile.read(count))

    def with_figures(self, record):
        """The player record with the figures the card screens' player bar
        shows: the experience span of its level (the world's level table)
        and its two counters, the cards and the gear items it owns; and the
        evolve stones it has left, which the evolve screen shows."""
        state = self.server.state
        record = dict(record)
        span = state.players.experience_span(record)
        if span is not None:
            record.update(span)
        inventory = self.world().inventory
        if inventory is not None:
            c, col = state.protocol["Cards"], state.protocol["Collections"]
            record[c["PlayerCounterA"]] = len(inventory.card_list()[col["StoreCards"]])
            record[c["PlayerCounterB"]] = len(inventory.item_list()[col["StoreItems"]])
            record[state.protocol["Strengthen"]["SecondaryMember"]] = inventory.stones
        active = self.world().lineups.active_key()
        if active is not None:
            record[state.protocol["Cards"]["PlayerActiveLineup"]] = active
        return record

    def with_privilege(self, answer):
        """The player record with its privilege level, the player's top-up
        level: gems topped up give the battle's speed button and the timed
        challenge's paid tries from level 1 on."""
        record = answer.get("data")
        shops = self.world().shops
        if isinstance(record, dict) and shops.active() and shops.has_levels():
            record[self.server.state.protocol["Battle"]["PlayerPrivilege"]] = shops.topup_level()[1]
        return answer

    def world(self):
        """The worlds of the player this request acts for."""
        return self.server.state.world_of(getattr(self, "account", None))

    def own_name(self, state):
        """The role name of the player this request acts for, or None: a
        battle's first side carries it."""
        if state.players is None:
            return None
        entry = state.players.directory().get(state.players.uid_of(getattr(self, "account", None)) or "")
        return entry[state.protocol["Friends"]["Name"]] if entry else None

    def send_plain(self, status, body, extra=()):
        self.send_body(status, body, extra)

    def handle_request(self, body):
        state = self.server.state
        p = state.protocol
        members = p["Members"]
        headers = p["Headers"]
        target = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(target.query, keep_blank_values=True)
        # The second request form goes to the download address, which is the
        # server address + SECOND_FORM_BASE (see write_deployment).
        second = target.path.startswith(SECOND_FORM_BASE + "/")
        path = target.path[len(SECOND_FORM_BASE):] if second else target.path
        name = state.paths.get(path)
        number = query.get(state.query_names["number"], [None])[0]
        entry = {
            "method": self.command,
            "path": target.path,
            "name": name,
            "form_kind": 2 if second else 1,
            "query": {k: v[0] for k, v in query.items()},
            "request_number": int(number) if number and number.isdigit() else None,
            "content_type": self.headers.get(headers["Content"]),
            "echo": self.headers.get(headers["EchoRequest"]),
            "body_bytes": len(body),
        }
        # The locale the game sends with each request (its skill names).
        self.locale = entry["query"].get(state.query_names["locale"])
        try:
            self.form = parse_form(self.headers.get(headers["Content"]) or "", body)
        except FormError as e:
            # Refused before any rule reads it: nothing of the player's
            # state changes.
            entry.update(status=400, code=0, reason=str(e))
            self.server.log.record(entry)
            self.send_json(400, {members["Code"]: 0, members["Message"]: str(e), members["ErrorNumber"]: "400"})
            return
        # The account the request's session cookie is bound to (None: the one
        # that logged in last, or, in a world bound to its sessions, none).
        self.account = state.players.account_of(game_world.session_cookie(self.headers)) if state.players is not None else None
        self.new_session = None
        self.refusal_reason = None
        entry["form"] = recorded_form(self.form, state.secret_fields)
        refusal = self.unbound_refusal(name, second)
        if refusal is not None:
            entry.update(status=200, code=0, refused=refusal["msg"])
            self.server.log.record(entry)
            self.play(name, refusal, second)
            return
        if name is None and self.command == "GET":
            is_content, file = state.content.file_for(path if second else target.path)
            if not is_content and state.bound and self.account is None:
                # A picture fetched without a session is served as it is,
                # counted for no player.
                is_content, file = state.event_picture(target.path)
            elif not is_content and self.world().activity is not None:
                is_content, file = self.world().activity.picture_for(target.path)
            if is_content:
                entry["status"] = 200 if file else 404
                self.server.log.record(entry)
                if file:
                    with open(file, "rb") as f:
                        self.send_plain(200, f.read(), [("Content-Type", "application/octet-stream")])
                else:
                    self.send_plain(404, b"no such file")
                return
        if name is None:
            entry["status"] = 404
            self.server.log.record(entry)
            self.send_json(404, {members["Code"]: 0, members["Message"]: "unknown path " + target.path,
                                 members["ErrorNumber"]: "404"})
            return
        key = ("2:" if second else "") + name
        refusal = self.refused_role(name) if not second else None
        if refusal is not None:
            # The server checks a role name again, whatever the scenario
            # would answer: the client's own check is not trusted.
            answer = refusal
        elif not state.scripted(key) and (not second or state.bound):
            # The world's rules answer the first form; in the playable world
            # the second form, which no rule answers, is no path either.
            answer = self.own_answer(name) if not second else None
            if answer is None:
                # No rule of the world answers the path: a 404 and a line
                # in the server's log, never an empty success.
                print("game server peer: no rule answers %s (%s)" % (target.path, name), file=sys.stderr, flush=True)
                entry["status"] = 404
                self.server.log.record(entry)
                self.send_json(404, {members["Code"]: 0, members["Message"]: "no answer for " + target.path,
                                     members["ErrorNumber"]: "404"})
                return
        else:
            answer = dict(state.next_answer(key))
            if answer.get("check") and not second:
                # The server's own answer first (a confirmation credits),
                # then the scripted members: a test can lose or hold the
                # answer of a request the server carried out.
                own = dict(self.own_answer(name) or {})
                own.update({k: v for k, v in answer.items() if k != "check"})
                answer = own
        entry["status"] = answer.get("status", 200)
        # The rule's own reason for a refusal shown in the kit's text; the
        # member "refused" is kept for a request refused for its session.
        if getattr(self, "refusal_reason", None) is not None:
            entry["reason"] = self.refusal_reason
            self.refusal_reason = None
        if "fault" not in answer and "raw" not in answer:
            entry["code"] = answer.get("code", 0 if second else 1)
        entry["fault"] = answer.get("fault")
        self.server.log.record(entry)
        self.play(name, answer, second)

    def unbound_refusal(self, name, second):
        """In a world bound to its sessions: the refusal of a request that
        carries the peers' test header, or of a player's request that
        carries no session the server handed out (or one that has ended);
        None for every other request."""
        state = self.server.state
        if not state.bound:
            return None
        # A refusal in the second form carries its error number as its code
        # (that form's 0 is a success).
        if self.headers.get(game_groups.OTHER_PLAYER_HEADER) is not None:
            return {"code": 403 if second else 0, "msg": TEST_HEADER_REFUSED, "errno": 403}
        if name is None or name in OPEN_PATHS or self.account is not None:
            return None
        # The player reads it in the error dialog: the game's own text.
        texts = state.content.texts(self.locale) if state.content.folder else {}
        return {"code": NO_SESSION_ERRNO if second else 0, "msg": texts.get(SESSION_ENDED, NO_SESSION),
                "errno": NO_SESSION_ERRNO}

    def refused_role(self, name):
        """The refusal of a role creation whose name the game does not allow,
        else None."""
        if name != "RoleCreate":
            return None
        field = self.server.state.protocol["Role"]["NameField"]
        try:
            game_accounts.check_role_name(str(dict(self.form).get(field, "")))
        except game_accounts.Refusal as refusal:
            return self.shown({"code": 0, "msg": str(refusal), "errno": refusal.errno}, "refused_role")
        return None

    def socket_player(self):
        """The player socket login values are handed out to: the one a peer
        test client names in its player header, else the scenario's socket
        player, else the player of the request's session (in a world of many
        players, where a request without a player of its own gets none), else
        the player whose record the server last answered with
        (the id the client logs in with), else the account of the last game
        log-in; None without any."""
        named = self.headers.get(game_groups.OTHER_PLAYER_HEADER)
        if named:
            return named
        state = self.server.state
        scripted = state.scenario.get("socket", {}).get("player")
        if scripted is not None:
            return str(scripted)
        if self.account is not None:
            own = state.players.uid_of(self.account)
            if own:
                return own
        if state.players is not None:
            # The playable world: a request without a player of its own
            # speaks for none, never for the player served last.
            return None
        with state.lock:
            served = state.served_player
        return served if served is not None else state.accounts.logged_in_player()

    def own_answer(self, name):
        """The answer of the server's own services for a path the scenario
        does not script: the handlers OWN_ROUTES names for the path, tried in
        their order (a handler's None passes the request on), then the
        groups; a store's refusal becomes the refusal answer. A path none of
        them answers gets the empty answer (code 1, empty data) in a
        scenario, which scripts only the paths its test reads, and None in
        the playable world (its players'), where the path is no path of the
        server (a 404)."""
        family = None
        try:
            for handler in OWN_ROUTES.get(name, ()):
                family = handler.__name__
                answer = handler(self, name)
                if answer is not None:
                    return self.shown(answer, family)
            family = "group_route"
            answer = self.group_route(name)
            if answer is not None:
                return self.shown(answer, family)
        except game_groups.Refusal as refusal:
            return self.shown({"code": 0, "msg": str(refusal), "errno": refusal.errno}, family)
        except game_regions.Refusal as refusal:
            return self.shown({"code": 0, "msg": str(refusal), "errno": refusal.errno}, family)
        except game_accounts.Refusal as refusal:
            return self.shown({"code": 0, "msg": str(refusal), "errno": refusal.errno}, family)
        except game_inventory.Refused as refusal:
            return self.shown({"code": 0, "msg": str(refusal), "errno": 71}, family)
        return None if self.server.state.players is not None else {}

    def shown(self, answer, family):
        """The answer as the player sees it: in the playable world a refusal
        (code 0 with a message) whose message is not a text of the kit in
        the request's locale shows the game's own text in that locale: the
        text's own where the reason is a kit text of the default locale,
        else the reason's (REFUSED_REASONS), else its rule family's
        (REFUSED_TEXTS). The reason itself is kept for the server's record
        only. A scenario's answers stand as they are."""
        state = self.server.state
        if state.players is None or not state.content.folder or not isinstance(answer, dict) or \
                answer.get("code") != 0 or not isinstance(answer.get("msg"), str):
            return answer
        texts = state.content.texts(self.locale)
        reason = answer["msg"]
        if kit_text_of(reason, texts)[0] is not None:
            return answer
        # A rule that refuses in a kit text of the default locale (its $0,
        # $1 filled in or not) names its key: the same text, filled in with
        # the same values, in the request's locale.
        key, filled = kit_text_of(reason, state.content.texts(None))
        key = key or next((k for pattern, k in REFUSED_REASONS.items() if re.fullmatch(pattern, reason, re.S)), None) or \
            REFUSED_TEXTS.get(family) or REFUSED_GENERAL
        self.refusal_reason = reason
        text = texts.get(key) or texts.get(REFUSED_GENERAL) or reason
        for number, value in enumerate(filled):
            text = text.replace("$%d" % number, value)
        return dict(answer, msg=text)

    def socket_identity_route(self, name):
        """The socket log-in values: refused without a player to hand them
        to, else filled in by the envelope."""
        if self.socket_player() is None:
            return {"code": 0, "msg": NO_SOCKET_PLAYER}
        return {}

    def account_route(self, name):
        """The account front: the server list, the picture code, the
        registration, and the game log-in with the session it opens."""
        state = self.server.state
        if name == "ServerList":
            return {"data": state.accounts.server_list()}
        if name == "PictureCode":
            return {"data": state.accounts.picture_code()}
        if name == "Register":
            return {"data": state.accounts.register(self.form, state.socket_port)}
        data, account = state.accounts.game_login(self.form, state.platform)
        if state.players is not None:
            state.players.logged_in(*account)
            self.account = account[0]
            # The session of another account the log-in was sent with (the
            # client's before it logged out) ends with it.
            state.players.end_other(game_world.session_cookie(self.headers), account[0])
            self.new_session = state.players.session(account[0])
            # The game opens role creation for a player without a
            # role and home for one who has it.
            data[state.protocol["Launch"]["NewPlayerMember"]] = 0 if state.players.has_role(account[0]) else 1
            # The configuration flag, under both members the game's
            # log-in screens read it from.
            data[state.protocol["Accounts"]["FlagMember"]] = state.players.server_flag
            data[state.protocol["Launch"]["FeatureMember"]] = state.players.server_flag
            data.update(state.players.login_members(account[0]))
        return {"data": data}

    def login_form_route(self, name):
        """The server screen's log-in and the longer log-in form: the game
        log-in of the world, by its rules (a scenario scripts what it needs).
        The server screen's log-in is the account answer's form alone: the
        ticket that answer issued names the account, and the account logs
        in on the server it chose."""
        state = self.server.state
        if state.players is None:
            return None
        if name == "ServerLogin" and state.protocol["Login"]["LoginIdCopy1"] not in dict(self.form):
            raise game_accounts.Refusal("no log-in ticket of the world", 401)
        return self.account_route(name)

    def player_route(self, name):
        """The world's player record, limit table, role creation and guide
        progress; None without the world's players."""
        state = self.server.state
        if state.players is None:
            return None
        if name == "Player":
            return self.with_privilege(state.players.record(self.account))
        if name == "Limits":
            return state.players.limit_table(self.account)
        if name == "RoleCreate":
            return state.players.create_role(self.form, self.account)
        return state.players.save_guide(self.form, self.account)

    def game_entry_route(self, name):
        return {"data": self.server.state.accounts.game_entry()}

    def share_route(self, name):
        return self.server.state.share.overview()

    def regions_route(self, name):
        """The spots and regions, their texts in the request's locale."""
        state = self.server.state
        regions = self.world().regions
        if regions is None:
            return None
        texts = state.content.texts(self.locale) if state.content.folder else {}
        return {"data": regions.answer(name, self.form, texts)}

    def campaign_route(self, name):
        """The campaign's routes, its stage battles and challenge fights."""
        state = self.server.state
        uid = self.headers.get(game_campaign.OTHER_PLAYER_HEADER)
        if not self.world().campaign.handles(name, self.form, uid):
            return None
        guided = uid is None and state.players is not None and state.players.first_guide_open(self.account)
        answer = self.world().campaign.route(name, self.form, uid, self.own_name(state), guided)
        # A stage's run names the player's level: the game asks for the
        # player's record again when it is above the level it shows.
        if name == "StageRun" and uid is None and state.players is not None and isinstance(answer.get("data"), dict):
            level = state.players.record(self.account).get("data", {}).get(state.protocol["Player"]["Level"], 0)
            answer["data"][state.protocol["Player"]["Level"]] = str(int(level or 0))
        return answer

    def maze_route(self, name):
        if not self.world().mazes.handles(name, self.form):
            return None
        uid = self.headers.get(game_groups.OTHER_PLAYER_HEADER) or game_maze.OWN_PLAYER
        return game_maze.answer(self.world().mazes, name, uid, self.form)

    def activity_route(self, name):
        """The activity pages. They check the requesting player's own record
        (level, territory unlock), handed with the call: never a record
        shared between requests, never a level of the scenario's."""
        state = self.server.state
        activity = self.world().activity
        if activity is None or not activity.handles(name, self.form):
            return None
        record = state.players.record(self.account).get("data", {}) if state.players is not None else None
        return activity.route(name, self.form, record)

    def territory_route(self, name):
        territory = self.world().territory
        return territory.answer(name, self.form) if territory is not None else None

    def event_ranking_route(self, name):
        """The event ranking of the world's players, and the event's state
        with the player's own standing in it."""
        state = self.server.state
        if state.players is None:
            return None
        f = state.protocol["Friends"]
        players = {uid: (e[f["Name"]], e[f["Level"]]) for uid, e in state.players.directory().items()}
        own = state.players.uid_of(self.account)
        if name == "Ranking":
            return state.battles.ranking(self.form, players, own)
        answer = state.battles.event_state()
        answer["data"][state.protocol["Battle"]["StandingMember"]] = str(state.battles.standing(players, own))
        return answer

    def player_ranking_route(self, name):
        """The ranking list of the world's opponents and players; the second
        form (the friends field) ranks the asking player and its friends
        alone."""
        state = self.server.state
        if state.players is None:
            return None
        f = state.protocol["Friends"]
        players = {uid: (e[f["Name"]], e[f["Level"]]) for uid, e in state.players.directory().items()}
        friends = None
        if name == "RankingSecond":
            own = state.players.uid_of(self.account)
            friends = (state.friends.friend_ids(own) if state.friends is not None else set()) | {own}
        return state.battles.player_ranking(players, friends)

    def event_score_route(self, name):
        """An event fight counts for the player's event score; the battle
        routes then play it."""
        state = self.server.state
        if state.players is not None:
            state.battles.add_event_score(state.players.uid_of(self.account))
        return None

    def wait_speed_up_route(self, name):
        """The paid speed-ups of the challenge list's wait (kind 0) and the
        event queue's wait (kind 1), paid in the player record's currency
        (the gems): the world prices the wait left itself, a short balance
        is refused and the wait runs on; the answer names what was paid
        under the currency member, which the game takes off the balance."""
        state = self.server.state
        if not self.world().shops.active():
            return None
        campaign = self.world().campaign
        uid = self.headers.get(game_campaign.OTHER_PLAYER_HEADER)
        cost = campaign.list_speed_up_cost(uid) if name == "FinishNow1" else state.battles.event_speed_up_cost()

        def finish():
            if name == "FinishNow1":
                campaign.end_list_wait(uid)
            else:
                state.battles.end_event_wait()
            return {"data": {state.protocol["Player"]["Currency"]: str(cost)}}
        return self.paid_speed_up(cost, finish)

    def challenge_buy_route(self, name):
        state = self.server.state
        if not self.world().shops.active() or state.players is None:
            return None
        return self.bought_try(state)

    def challenge_speed_up_route(self, name):
        """The timed challenge's speed-up is paid in gems: a short balance is
        refused and the cooldown runs on."""
        state = self.server.state
        if not self.world().shops.active():
            return None
        cost = state.battles.speed_up_cost()
        return self.paid_speed_up(cost, lambda: state.battles.challenge_speed_up(cost))

    def battle_route(self, name):
        """The battle routes; a battle's end moves the territory, and the
        timed challenge's and the event fight's coins, which the game adds
        to the coins it shows, join the player's one coins balance."""
        state = self.server.state
        answer = state.battles.route(name, self.form, self.own_name(state))
        if self.world().territory is not None:
            self.world().territory.after_battle(name, self.form, answer, state.battles)
        if name in ("FightMode8", "FightEvent") and self.world().shops.active():
            coins = state.battles.won_coins(answer)
            if coins > 0:
                self.world().shops.credit("coins", coins)
        return answer

    def shop_route(self, name):
        """The card shop and its purchases (the cards bought join the
        player's collection), the card purchase, the top-up levels and the
        purchase confirmations."""
        shops = self.world().shops
        if not shops.active():
            return None
        inventory = self.world().inventory
        if name == "CardShop":
            return shops.card_list()
        if name == "CardShopBuy":
            answer = shops.card_buy(self.form)
            if answer.get("code") == 1 and inventory is not None and isinstance(answer.get("data"), str):
                inventory.add_cards([t for t in answer["data"].split("_") if t])
            return answer
        if name == "CardShop18":
            return shops.point_list()
        if name == "CardShopBuy18":
            answer = shops.point_buy(self.form)
            if answer.get("code") == 1 and inventory is not None:
                inventory.add_cards([answer["data"][shops.sh["PointCard"]]])
            return answer
        if name == "CardPurchasePath":
            return shops.card_purchase(self.form)
        if name == "TopUpLevels":
            return shops.levels() if shops.has_levels() else None
        return shops.confirmed(self.form)

    def table_route(self, name):
        state = self.server.state
        return {"data": state.content.table(name, self.locale)} if state.content.folder else None

    def asset_address_route(self, name):
        """The downloads below the server's own address (the content
        folder's bundles/)."""
        state = self.server.state
        if not state.content.folder:
            return None
        return {"data": {state.protocol["Loading"]["AssetAddressMember"]: state.accounts.server_address + "/"}}

    def lineup_route(self, name):
        """The lineups; a further lineup, in the world, is sold from the buy
        level and paid in the player's gems (the shops' one balance)."""
        state = self.server.state
        lineups = self.world().lineups
        if not lineups.kept():
            return None
        if name in ("LineupBuy", "LineupItemBuy") and state.players is not None and self.world().shops.active():
            level = int(state.players.record(self.account).get("data", {}).get(state.protocol["Player"]["Level"], 0) or 0)
            return lineups.answer(name, self.form, level, self.world().shops.spend_gems)
        return lineups.answer(name, self.form)

    # The text the strengthen routes' refusals show when the refusal names
    # none of its own.
    STRENGTHEN_REFUSED = "strengthen.refused"

    def inventory_route(self, name):
        """The inventory's routes. A refused strengthen is answered in the
        game's own text of the request's locale (the player reads it in the
        error dialog), its reason kept for the server's record only."""
        state = self.server.state
        inventory = self.world().inventory
        if inventory is None:
            return None
        if not name.startswith(("Strengthen", "Material")) or not state.content.folder:
            return self.inventory_answer(inventory, name)
        try:
            return self.inventory_answer(inventory, name)
        except game_inventory.Refused as refusal:
            texts = state.content.texts(self.locale)
            text = texts.get(refusal.key or self.STRENGTHEN_REFUSED) or texts.get(self.STRENGTHEN_REFUSED) or str(refusal)
            return {"code": 0, "msg": text, "errno": 71}

    def profile_route(self, name):
        state = self.server.state
        if state.players is None or state.scripted(name):
            return None
        return self.profile()

    def mail_claim_route(self, name):
        return self.mail_claim() if self.server.state.friends is not None else None

    def settings_route(self, name):
        state = self.server.state
        if state.friends is None or state.players is None:
            return None
        return self.settings_answer(name)

    def friends_route(self, name):
        state = self.server.state
        if state.friends is None:
            return None
        if state.players is None:
            return state.friends.answer(name, self.form)
        # The player's worlds are made on its first request of any kind, and
        # with them a world player's first friends and requests: a friend
        # list asked first shows them too.
        self.world()
        # The suggested players are the kit's and those who have played; the
        # player list, the name search, a request and a mail reach the
        # world's own players before they have played too.
        directory = state.players.directory if name == "FriendCandidates" else state.friends_directory
        return state.friends.answer(name, self.form, state.players.uid_of(self.account), directory)

    def rewards_route(self, name):
        state = self.server.state
        rewards = self.world().rewards
        if rewards is None:
            return None
        answer = rewards.answer(name, self.form)
        inventory = self.world().inventory
        if name == "RewardClaim" and answer.get("code", 1) == 1 and inventory is not None:
            # The cards a claimed entry gives join the player's collection,
            # as a bought card does: the claim's dialog and its announcement
            # name a card the player then owns.
            r = state.protocol["Rewards"]
            data = answer.get("data")
            given = data.get(r["CardReward"]) if isinstance(data, dict) else None
            cards = [str(c.get(r["CardKey"])) for c in given or [] if isinstance(c, dict) and c.get(r["CardKey"])]
            if cards:
                inventory.add_cards(cards)
        if rewards.wallet is not None:
            answer["extra"] = {state.protocol["Shops"]["BalancesMember"]: self.world().shops.balance_members()}
        return answer

    def group_route(self, name):
        """The groups' paths (None for another path). In the world a group's
        creation fee, paid options and amounts are paid from the playing
        account's own balances, its shops'; a card exchanged joins the
        member's collection."""
        state = self.server.state
        pay = None
        other = self.headers.get(game_groups.OTHER_PLAYER_HEADER)
        if state.players is not None and not other and self.world().shops.active():
            pay = lambda amount, kind="gems": self.world().shops.spend(kind, amount) is not None
        # The members' positions in the request's locale.
        texts = state.content.texts(self.locale) if name == "GroupMembersList" and state.content.folder else None
        group_data = state.groups.answer(name, other or self.world_player(), self.form, pay, texts)
        if isinstance(group_data, tuple):
            return {"data": group_data[0], "msg": group_data[1]}
        if name == "ExchangeGo" and group_data is not None and self.world().inventory is not None and not other:
            self.world().inventory.add_cards([group_data[state.protocol["Groups"]["CardId"]]])
        if group_data is not None:
            return {"data": group_data}
        return None

    def profile(self):
        """The playing account's profile: its name, level and id, its type
        and portrait, and one profile card per card of its first lineup (the
        card table's name, level, star and type, and the card's portrait)."""
        state = self.server.state
        record = state.players.record(self.account)
        if record.get("code", 1) != 1:
            return record
        data = record["data"]
        f, pl, rec = state.protocol["Friends"], state.protocol["Player"], state.protocol["Records"]
        level = data.get(pl["Level"], 1)
        player = {f["Name"]: str(data.get(rec["PeerName"], "")), f["ProfileTextA"]: "Level %s" % level,
                  f["ProfileTextB"]: "ID %s" % data.get(rec["OwnerId"], ""), f["ProfileType"]: str(data.get(pl["Kind"], "1")),
                  f["ProfileAvatar"]: str(data.get(state.protocol["Cards"]["PlayerAvatar"], "101")),
                  f["ProfileAvatarVariant"]: str(data.get(state.protocol["Screens"]["PortraitVariant"], ""))}
        table = {}
        try:
            table = {str(row["id"]): row for row in state.content.table("CardTable")[state.protocol["DataTables"]["AnswerRows"]]}
        except (game_accounts.Refusal, OSError, KeyError, TypeError, ValueError):
            pass
        cards = []
        inventory = self.world().inventory
        owned = inventory.card_list()[state.protocol["Collections"]["StoreCards"]] if inventory is not None else []
        for card in owned[:3]:
            row = table.get(str(card.get(rec["TemplateId"])), {})
            cards.append({f["Name"]: str(row.get("name", card.get(rec["TemplateId"], ""))), f["ProfileTextA"]: "Level %s" % card.get(rec["Level"], 1),
                          f["ProfileTextC"]: "Star %s" % row.get("star", 1), f["ProfileTextD"]: str(row.get("attack", "")),
                          f["ProfileType"]: str(row.get("type", "1")),
                          # The card's portrait is its template's icon, of no variant.
                          f["ProfileAvatar"]: str(card.get(rec["TemplateId"], "")), f["ProfileAvatarVariant"]: ""})
        return {"data": {f["ProfilePlayer"]: player, f["ProfileCards"]: cards}}

    def paid_speed_up(self, cost, finish):
        """A speed-up paid in gems: a short balance is refused and the wait
        runs on; else finish() ends the wait and its answer carries the new
        balances."""
        balances = self.world().shops.spend_gems(cost)
        if balances is None:
            return {"code": 0, "msg": "not enough gems", "errno": 402}
        answer = finish()
        answer["extra"] = {self.server.state.protocol["Shops"]["BalancesMember"]: balances}
        return answer

    def bought_try(self, state):
        """A try of the timed challenge bought: sold from privilege 1 on (a
        top-up level of 1), paid in gems at the world's price (a short
        balance is refused and nothing is sold); the player's record keeps
        the raised count of tries."""
        shops = self.world().shops
        if not shops.has_levels() or shops.topup_level()[1] < 1:
            return {"code": 0, "msg": "tries are sold from privilege 1", "errno": 403}
        answer = self.paid_speed_up(state.battles.challenge_try_price(), state.battles.challenge_buy)
        if answer.get("code", 1) != 0:
            count = state.protocol["Battle"]["ChallengeCount"]
            state.players.adjust(self.account, lambda record: {count: int(record.get(count, 0) or 0) + 1})
        return answer

    def settings_answer(self, name):
        """The settings screen's routes in the world: a rename is refused
        when another player's role has the name (the world's own players'
        roles too, before they first play) and becomes the role's name
        when the friends' rules take it; the portraits the player owns are
        the cards of the player's collection; a saved portrait becomes the
        record's."""
        state = self.server.state
        uid = state.players.uid_of(self.account)
        f, pl = state.protocol["Fields"], state.protocol["Screens"]
        values = dict(self.form)
        if name == "PlayerRename":
            wanted = str(values.get(f["NewName"], ""))
            others = {str(e[state.protocol["Friends"]["Name"]]).lower() for other, e in state.friends_directory().items()
                      if other != uid}
            if wanted.lower() in others:
                return {"code": 0, "msg": "the name is taken", "errno": 1}
        answer = state.friends.answer(name, self.form, uid, state.players.directory)
        if answer.get("code", 1) != 1:
            return answer
        if name == "PlayerRename":
            state.players.rename(self.account, str(values.get(f["NewName"], "")))
        elif name == "SettingsSave":
            state.players.update(self.account, {pl["Portrait"]: str(values.get(f["Portrait"], ""))})
        elif self.world().inventory is not None:
            rec = state.protocol["Records"]
            cards = self.world().inventory.card_list()[state.protocol["Collections"]["StoreCards"]]
            owned = list(dict.fromkeys(str(c.get(rec["TemplateId"], "")) for c in cards if c.get(rec["TemplateId"])))
            answer["data"][state.protocol["Friends"]["OwnedMember"]] = owned
        return answer

    def mail_claim(self):
        """A mail's reward: the friends world marks it claimed, the player's
        shops credit its gems, and the answer carries the balances after it."""
        state = self.server.state
        uid = state.players.uid_of(self.account) if state.players is not None else None
        answer = state.friends.answer("MailClaim", self.form, uid, state.players.directory if state.players is not None else None)
        if answer.get("code", 1) == 1 and self.world().shops.active():
            gems = answer["data"][state.protocol["Mail"]["RewardGems"]]
            answer["extra"] = {state.protocol["Shops"]["BalancesMember"]: self.world().shops.credit_gems(gems)}
        return answer

    def with_group_id(self, record):
        """The player record with the group the world's groups hold the
        playing account in (its number; 0 in none), which home's group
        entry reads."""
        uid = self.world_player()
        group = self.server.state.groups.group_of(uid) if uid else None
        number = game_groups.whole(group["id"]) if group is not None else None
        record = dict(record)
        record[self.server.state.protocol["Screens"]["GroupId"]] = number or 0
        return record

    def world_player(self):
        """The id of the playing account of the world, known to the groups;
        None without the world's players."""
        state = self.server.state
        if state.players is None:
            return None
        uid = state.players.uid_of(self.account)
        entry = state.players.directory().get(uid) if uid else None
        if entry is None:
            return None
        f = state.protocol["Friends"]
        state.groups.add_player(uid, entry[f["Name"]], entry[f["Level"]])
        return uid

    def group_bonus(self):
        """The bonus percentage of the playing account's group, the one its
        group record shows the strengthen screen; 0 in no group."""
        state = self.server.state
        uid = self.world_player()
        if uid is None:
            return 0
        with state.groups.lock:
            mine = state.groups.mine(uid)
        return game_groups.whole(mine.get(state.protocol["Groups"]["RecordBonus"], "0")) or 0

    # The inventory's paths (inventory_answer).
    INVENTORY_ROUTES = ("Cards", "Items", "AlbumOwned", "AlbumOwnedOther", "StrengthenCard", "StrengthenItem",
                        "StrengthenCardPreview", "StrengthenItemPreview", "Sell", "StrengthenOptions",
                        "StrengthenOperation", "StrengthenSkill", "Materials", "MaterialUse")

    def inventory_answer(self, inventory, name):
        """The inventory's routes: the card and item lists, strengthen and its
        preview (cards and items), sell, and the evolve screen's options,
        operation and skill change; none for another path."""
        routes = {
            "Cards": lambda: inventory.card_list(),
            "Items": lambda: inventory.item_list(),
            "AlbumOwned": lambda: inventory.album_owned(True),
            "AlbumOwnedOther": lambda: inventory.album_owned(False),
            "StrengthenCard": lambda: inventory.strengthen(self.form, True, True, self.group_bonus()),
            "StrengthenItem": lambda: inventory.strengthen(self.form, False, True, self.group_bonus()),
            "StrengthenCardPreview": lambda: inventory.strengthen(self.form, True, False, self.group_bonus()),
            "StrengthenItemPreview": lambda: inventory.strengthen(self.form, False, False, self.group_bonus()),
            "Sell": lambda: inventory.sell(self.form),
            "StrengthenOptions": lambda: inventory.evolve_options(self.form),
            "StrengthenOperation": lambda: inventory.operate(self.form),
            "StrengthenSkill": lambda: inventory.change_skill(self.form),
            "Materials": lambda: inventory.material_list(),
            "MaterialUse": lambda: inventory.material_use(self.form),
        }
        # The material routes are the inventory's where it offers materials
        # (the world's); a scenario without offers answers them as it scripts.
        if name in ("Materials", "MaterialUse") and not inventory.material_offers:
            return None
        return {"data": routes[name]()} if name in routes else None

    def play(self, name, answer, second):
        fault = answer.get("fault")
        if fault == "delay":
            time.sleep(float(answer.get("seconds", 1.0)))
        elif fault == "reset":
            # An abortive close: the client sees the connection reset.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.close_connection = True
            return
        elif fault == "empty":
            self.send_plain(200, b"", [("Content-Type", "application/json")])
            return
        elif fault == "badjson":
            self.send_plain(200, b'{"code": 1, "data": [1, 2', [("Content-Type", "application/json")])
            return
        elif fault == "redirect":
            status, location = 302, None
            if answer.get("from_query"):
                # A redirect test's own: the status and the (loopback)
                # address come from the request's query.
                query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
                status = int(query.get("status", ["302"])[0])
                location = query.get("to", [""])[0]
                if status not in REDIRECT_STATUSES or urllib.parse.urlsplit(location).hostname not in REDIRECT_HOSTS:
                    self.send_plain(400, b"a redirect goes to a loopback address with a redirect status")
                    return
            else:
                location = self.server.state.protocol["Paths"][answer["to"]]
            self.send_plain(status, b"", [("Location", location)])
            return
        status = int(answer.get("status", 200))
        self.send_json(status, self.envelope2(answer) if second else self.envelope(name, answer))

    def envelope2(self, answer):
        # The second form's answers: their own result code, 0 = success.
        m = self.server.state.protocol["Members"]
        if "raw" in answer:
            return answer["raw"]
        env = {m["Code2"]: answer.get("code", 0), m["Data"]: answer.get("data", {})}
        if env[m["Code2"]] != 0:
            env[m["Message"]] = answer.get("msg", "refused")
        return env

    def envelope(self, name, answer):
        state = self.server.state
        m = state.protocol["Members"]
        if "raw" in answer:
            return answer["raw"]
        now = time.gmtime()
        code = answer.get("code", 1)
        data = hostile_data(answer) if "hostile" in answer else answer.get("data", {})
        if name == "RewardClaim" and code == 1:
            claimed = self.world().claimed
            with state.lock:
                for field, value in self.form:
                    if field == state.protocol["Fields"]["Id"]:
                        claimed.add(str(value))
        if name == "SocketIdentity" and code == 1 and "data" not in answer:
            player = self.socket_player()
            if player is None:
                code, data = 0, {}
                answer = dict(answer, msg=NO_SOCKET_PLAYER)
            else:
                token, sign, stamp = state.logins.issue(player)
                data = {m["SocketTextA"]: token, m["SocketTextB"]: sign, m["SocketNumber"]: str(stamp),
                        m["SocketHost"]: "127.0.0.1", m["SocketPort"]: state.socket_port}
        # A banner answer that names a picture of the content folder answers
        # the address of the server's own download of it.
        if name == "HomeBanner" and code == 1 and answer.get("picture"):
            data = state.accounts.server_address + state.protocol["Content"]["PictureBase"] + urllib.parse.quote(
                str(answer["picture"]), safe="")
        if name == "RewardList" and isinstance(data, list):
            claimed = self.world().claimed
            with state.lock:
                data = [row for row in data if str(row.get(state.protocol["Fields"]["Id"])) not in claimed]
        env = {
            m["Code"]: code,
            m["Data"]: data,
            m["Time"]: int(time.time()),
            m["ServerTime"]: "%d-%d-%d-%d-%d-%d" % now[:6],
        }
        if code != 1:
            env[m["Message"]] = answer.get("msg", "refused")
            env[m["ErrorNumber"]] = str(answer.get("errno", 0))
        elif "msg" in answer:
            env[m["Message"]] = answer["msg"]
        for key in ("Kind", "Notices", "Version"):
            if key.lower() in answer:
                env[m[key]] = answer[key.lower()]
        if code == 1 and state.players is not None and m["Version"] not in env:
            version = state.players.content_version(self.account, name)
            if version is not None:
                env[m["Version"]] = {m["Version"]: version}
        # Members beside the data (a banner name, the balances after a purchase).
        for member, value in answer.get("extra", {}).items():
            env.setdefault(member, value)
        if name == "Player" and code == 1 and self.world().shops.active() and isinstance(data, dict):
            env[m["Data"]] = self.world().shops.player(data)
        activity = self.world().activity if name == "Player" and code == 1 else None
        if activity is not None and isinstance(env[m["Data"]], dict):
            env[m["Data"]] = activity.player(env[m["Data"]], own=state.players is not None)
        if name == "Player" and code == 1 and state.players is not None and isinstance(env[m["Data"]], dict):
            env[m["Data"]] = self.with_group_id(env[m["Data"]])
            env[m["Data"]] = self.with_figures(env[m["Data"]])
        # The main menu's countdown of the world's own players: the seconds
        # left of the server's day (its time is UTC), unless the record
        # carries its own. A scripted record is answered as written.
        timer = state.protocol["Screens"]["TimerSeconds"]
        if (name == "Player" and code == 1 and state.players is not None and isinstance(env[m["Data"]], dict) and
                timer not in env[m["Data"]]):
            env[m["Data"]] = dict(env[m["Data"]], **{timer: seconds_left_of_day()})
        if name == "Player" and code == 1 and isinstance(env[m["Data"]], dict):
            served = env[m["Data"]].get(state.protocol["Player"]["Id"])
            if served is not None:
                with state.lock:
                    state.served_player = str(served)
        return env

    def send_json(self, status, doc):
        # The kit's seed texts in the locale the request names.
        content = getattr(self.server.state, "content", None)
        if content is not None:
            doc = content.localise(doc, getattr(self, "locale", None))
        body = json.dumps(doc, ensure_ascii=False).encode("utf-8")
        echo = self.server.state.next_echo()
        extra = [("Content-Type", "application/json; charset=utf-8"), (self.server.state.protocol["Headers"]["EchoAnswer"], echo)]
        if getattr(self, "new_session", None):
            extra.append(("Set-Cookie", game_world.cookie_header(self.new_session)))
        self.send_plain(status, body, extra)

# Which of the server's own handlers may answer each request name, in the
# order they are tried (a handler's None passes the request to the next; the
# groups take what none of them answered).
OWN_CHAIN = (
    (("SocketIdentity",), Handler.socket_identity_route),
    (("ServerList", "PictureCode", "Register", "AccountLogin"), Handler.account_route),
    (("Player", "Limits", "RoleCreate", "StepSave"), Handler.player_route),
    (("GameEntry",), Handler.game_entry_route),
    (tuple(game_share.ShareRewards.ROUTES), Handler.share_route),
    (game_regions.ROUTES, Handler.regions_route),
    (game_campaign.Campaign.ROUTES + ("FightMode0", "FightStage"), Handler.campaign_route),
    (game_maze.ROUTES + ("FightMode2",), Handler.maze_route),
    (game_activity.ROUTES + ("RecordRefresh",), Handler.activity_route),
    (game_territory.Territory.ROUTES, Handler.territory_route),
    (("Ranking", "EventBattleState"), Handler.event_ranking_route),
    (("RankingFirst", "RankingSecond"), Handler.player_ranking_route),
    (("FightEvent",), Handler.event_score_route),
    (("FinishNow1", "FinishNow2"), Handler.wait_speed_up_route),
    (("ChallengeBuy",), Handler.challenge_buy_route),
    (("FinishNow4",), Handler.challenge_speed_up_route),
    (game_battle.Battles.ROUTES, Handler.battle_route),
    (("CardShop", "CardShopBuy", "CardShop18", "CardShopBuy18", "CardPurchasePath", "TopUpLevels", "ConfirmedPath"),
     Handler.shop_route),
    (tuple(sorted(game_accounts.Content.TABLES)), Handler.table_route),
    (("AssetAddress",), Handler.asset_address_route),
    (LineupState.PATHS, Handler.lineup_route),
    (Handler.INVENTORY_ROUTES, Handler.inventory_route),
    (("Profile",), Handler.profile_route),
    (("MailClaim",), Handler.mail_claim_route),
    (("PlayerRename", "PortraitList", "SettingsSave"), Handler.settings_route),
    (tuple(sorted(game_friends.ROUTES)), Handler.friends_route),
    (tuple(sorted(game_rewards.ROUTES)), Handler.rewards_route),
    (("ServerLogin", "AccountLoginFull"), Handler.login_form_route),
)
# The single requests game_services.py answers, each by its rule.
SERVICE_ROUTES = {
    "PointRefill": lambda r: r.point_refill(),
    "CodeEntry": lambda r: r.code_entry(),
    "FinishNow3": lambda r: r.finish_now_other(),
    "ServerSelect": lambda r: r.server_pick(),
    "PassportLogin": lambda r: r.account_front(),
    "LoginFollowUp": lambda r: r.follow_up(),
    "StatusWait": lambda r: r.status_wait(),
    "RecordDetail": lambda r: r.record_detail(),
    "UnlockBuy": lambda r: r.unlock_buy(),
    "RewardClaimed": lambda r: r.reward_claimed(),
    "RewardResult": lambda r: r.reward_result(),
    "GoodsQuote": lambda r: r.goods_quote(),
    "AnswerRowsList": lambda r: r.answer_rows(),
    "CollectCounts": lambda r: r.collect_counts(),
    "PaymentReport": lambda r: r.payment_report(),
    "GroupEntry": lambda r: r.group_entry(),
    "GroupChange": lambda r: r.group_change(),
    "GuideReport": lambda r: r.step_report("guide", r.p["Fields"]["Report"]),
    "RoleStep": lambda r: r.step_report("role", r.p["Fields"]["Step"]),
    "ActionRequestPath": lambda r: r.action_request(),
    "DebugRequest": lambda r: r.test_request(),
    "StrengthenAux": lambda r: r.strengthen_aux(),
    "CardMark": lambda r: r.card_mark(True),
    "CardUnmark": lambda r: r.card_mark(False),
}


def service_route(handler, name):
    """A single request's rule (game_services.py), in the playable world
    (with its players); a scenario without them scripts what it needs."""
    if handler.server.state.players is None:
        return None
    return SERVICE_ROUTES[name](game_services.Rules(handler))


OWN_CHAIN += tuple(((name,), service_route) for name in SERVICE_ROUTES)
# The fewest letters a kit text with values needs outside its values for a
# message to be taken for it.
SENTENCE = 6


def kit_text_of(message, texts):
    """(the key of the text of a kit text table that the message is, None
    for none; the values its $0, $1, ... were filled in with)."""
    for key, text in texts.items():
        if text == message:
            return key, []
    for key, text in texts.items():
        # A text of few words around its values ("$0 ($1)", "Lv.$0") would
        # take any message for its own: only a sentence counts.
        if not isinstance(text, str) or "$" not in text or len(re.sub(r"\$\d|\W", "", text)) < SENTENCE:
            continue
        pattern = re.sub(r"\\\$(\d)", r"(?P<v\1>.+?)", re.escape(text))
        try:
            match = re.fullmatch(pattern, message)
        except re.error:
            continue
        if match:
            found = match.groupdict()
            return key, [found.get("v%d" % n, "$%d" % n) for n in range(max(int(k[1:]) for k in found) + 1)]
    return None, []


# The game's own text (a key of the kit's text tables) a refusal of the
# playable world's rules shows in place of the rule's own reason: first by
# the reason, where the kit has a text that says it, else by the rule family
# (the route handler) that refused, else the general one.
REFUSED_GENERAL = "world.refused"
# A reason is matched whole by its pattern.
REFUSED_REASONS = {
    r"not enough gems": "world.gems.short",
    r"not enough energy": "stage.overlay",
    r"energy \d+ is below the (?:stage's |runs' )?cost \d+": "stage.overlay",
    # The stage popup offers its runs on every stage not yet complete; a
    # run repeats the steps won, so a stage never won is refused in a text
    # that says so (the stage itself may well be played).
    r"stage .* has no step won": "world.refused.run",
    r"the player is in no group": "home.group.not.joined",
    r"no player is named .*": "player.unknown",
    r"the account has no open server chosen": "account.server.closed",
    r"no log-in ticket of the world|the ticket is another account's": "account.login.platform",
    # The card form's refusals (the form shows its error's own notice).
    r"The two codes are the same\.": "pay.same.codes",
    r"This card does not pay\.": "pay.error7",
}
REFUSED_TEXTS = {
    "group_route": "world.refused.group",
    "regions_route": "world.refused.region",
    "friends_route": "world.refused.friend",
    "mail_claim_route": "world.refused.friend",
    "rewards_route": "world.refused.reward",
    "share_route": "world.refused.reward",
    "campaign_route": "world.refused.campaign",
    "maze_route": "world.refused.maze",
    "activity_route": "world.refused.event",
    "event_score_route": "world.refused.event",
    "event_ranking_route": "world.refused.event",
    "territory_route": "world.refused.territory",
    "battle_route": "world.refused.battle",
    "lineup_route": "world.refused.lineup",
    "shop_route": "world.refused.shop",
    "challenge_buy_route": "world.refused.shop",
    "account_route": "world.refused.account",
    "login_form_route": "world.refused.account",
    "game_entry_route": "world.refused.account",
    "settings_route": "world.refused.account",
    "profile_route": "world.refused.account",
    "player_route": "world.refused.account",
    "refused_role": "world.refused.name",
    "inventory_route": "world.refused.cards",
}
OWN_ROUTES = {}
for _names, _handler in OWN_CHAIN:
    for _name in _names:
        OWN_ROUTES.setdefault(_name, []).append(_handler)


def main(argv):
    ap = peerlib.argument_parser(__doc__.split("\n")[0], state_help="state folder (port, pid, requests.jsonl)",
                                 protocol_help="the registry's JSON table",
                                 tls_help="folder of the test CA and server certificate")
    ap.add_argument("--content", help="content folder: tables/, bundles/, pictures/")
    ap.add_argument("--accounts", help="the world's account file (the platform peer's accounts)")
    ap.add_argument("--socket-port", type=int, default=0,
                    help="the socket channel's port (one kept from an earlier run); a free one when it is busy")
    ap.add_argument("--bound", action="store_true",
                    help="the playable world: a player's request without a session the server handed out, and "
                         "one with the peers' test header, is refused")
    args = peerlib.parse_arguments(ap, argv, "game server peer")
    if args is None:
        return 2
    protocol, scenario = peerlib.load_protocol(args.protocol), peerlib.load_scenario(args.scenario)
    try:
        check_scenario(scenario, protocol)
    except peerlib.PeerError as e:
        print("game server peer: %s" % e, file=sys.stderr)
        return 2
    try:
        state = GameServerState(protocol, scenario, args.state, args.content, args.accounts, args.bound)
    except peerlib.StateError as e:
        print("game server peer: %s" % e, file=sys.stderr)
        return 3
    context = peerlib.server_context(peerlib.make_test_ca(args.tls))
    log = peerlib.RequestLog(os.path.join(args.state, "requests.jsonl"), secrets=state.secret_fields)
    server = peerlib.HttpsServer(args.host, context, Handler, port=args.port, state=state, log=log)
    channel = game_socket.SocketServer(args.host, context, state.scenario.get("socket", {}), log, state.logins,
                                       names=state.players.name_of_uid if state.players is not None else None,
                                       port=args.socket_port)
    state.socket_port = channel.server_address[1]
    state.channel = channel
    state.accounts.server_address = "https://%s:%d" % (args.host, server.server_address[1])
    threading.Thread(target=channel.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True).start()
    peerlib.write_atomic(os.path.join(args.state, "socket_port"), "%d\n" % state.socket_port)
    return peerlib.serve(server, args.state)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
