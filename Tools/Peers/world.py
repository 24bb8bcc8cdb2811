#!/usr/bin/env python3
"""Starts and stops the local peers of the playable world: every peer the
game talks to, on loopback with ports they choose, their state kept in one
world folder between runs.

  world.py start --world DIR --protocol protocol.json --kit GameContent [--fresh] [--guided]
  world.py stop --world DIR
  world.py account --world DIR --protocol protocol.json NAME PASSWORD_FILE

start refuses a world whose kept state files cannot be read back (one line
naming the file and -fresh; the file is left as it is) and checks the folder's layout (DIR/layout; a folder of another layout is
refused with one line naming -fresh; --fresh empties it first), keeps the
keys, the test CA and each peer's state (DIR/<peer>/) from earlier runs,
writes the game server's world (DIR/scenario.json) from the kit's server
scenarios, and links its content folder's tables to the kit's
(DIR/content/tables, with the game data's bundles in DIR/content/bundles
when --bundles names them), starts the peers, records their pids (DIR/pids, one "<peer>
<pid>" a line) and writes the one deployment file of the player
(DIR/deployment.json: every peer's address, the payment platform's by the
name localhost, the keys, the CA file, the scramble key of the saved
login), the registration's verification picture (its page and picture in
DIR/content/pictures, its key and digits in DIR/picture.json), the card
shop's entry pictures and home's banner as the kit's picture files draw them
(DIR/content/pictures/<name>), the accounts of the world's own players of a
higher level (the kit's player family's "veterans"), each with a password
drawn at this start (DIR/veterans.json, mode 0600), the payment
platform's pay groups of the gem goods and of the prepaid card's goods
(DIR/payment.json),
the device store's script selling them (DIR/store.txt, the player's
KORVA_STORE_SCRIPT) and Mono's certificate store trusting the world's CA (below
DIR/config/.config, the player's XDG_CONFIG_HOME; made again from the new CA
alone whenever the CA is made anew, as it is once it has less than a day to
run). The world is a real server to the programs beside it: the folder and
each peer's are 0700 and every file a peer writes is 0600 from its first
byte (a temporary file a killed writer left is removed at the next start,
with a line); the game server binds every player's request to the session
it carries (--bound: none, an ended one, or the peers' test header is
refused) and keeps its sessions' digests across restarts; and each peer
answers on the port it had in the last run (DIR/ports.json), a free one with
a line saying so only when that port is busy, so a player that runs on
across a restart finds its peers. stop ends exactly the recorded processes
(each checked to be that peer before it is signalled). account registers an
account at the platform peer's account store, as the registration screen
does, with the password read from a file.
"""
import argparse
import fcntl
import hashlib
import json
import os
import re
import secrets
import shutil
import signal
import struct
import subprocess
import sys
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import game_friends  # noqa: E402
import game_inventory  # noqa: E402
import game_regions  # noqa: E402
import game_world  # noqa: E402
import peer_ctl  # noqa: E402
import peerlib  # noqa: E402
import world_accounts  # noqa: E402

# How long a held answer is held: longer than any road waits for it.
HOLD_SECONDS = 600
# The device store's script of the world (KORVA_STORE_SCRIPT of the player).
STORE_SCRIPT = "store.txt"
# The passwords of the world's own players, drawn at each start.
VETERANS_FILE = "veterans.json"
# The world folder's layout: a folder written by another layout is refused.
LAYOUT = "korva-world 1"
# The ports the world's peers answer on, kept between runs ({peer: port}, the
# socket channel under SOCKET_PORT), so a player that runs on across a
# restart finds its peers where they were.
PORTS_FILE = "ports.json"
SOCKET_PORT = "game_server socket"
# Started in this order; the game server's socket channel runs in its process.
PEERS = ("game_server", "payment", "pages", "ad_event", "social")
# The kit's server scenarios that make the game server's world, in the order
# their answers are merged (a later family never overrides an earlier path).
FAMILIES = ("player", "cards", "lineups", "battle", "shops", "friends", "mail", "groups", "territory", "rewards")
# The scenario members that turn on the game server's own stateful worlds.
WORLD_MEMBERS = ("player", "friends", "groups", "rewards", "territory", "lineups", "shop", "campaign", "maze",
                 "regions", "activity", "inventory", "socket")


class WorldError(Exception):
    pass


def check_layout(world, fresh):
    """Makes or checks the folder; a folder of another layout is refused."""
    marker = os.path.join(world, "layout")
    if fresh and os.path.isdir(world):
        shutil.rmtree(world)
    if os.path.isdir(world) and os.listdir(world):
        try:
            with open(marker) as f:
                found = f.read().strip()
        except OSError:
            found = "none"
        if found != LAYOUT:
            raise WorldError("%s holds a world of another layout (%s); start a new world with scripts/run -fresh"
                             % (world, found))
        return False
    peerlib.private_folder(world)
    peerlib.write_atomic(marker, LAYOUT + "\n")
    return True


def world_keys(world, protocol):
    """The world's keys, made once and kept: a returning player's saved login
    and receipts stay readable."""
    keys_dir = os.path.join(world, "keys")
    path = os.path.join(keys_dir, "keys.json")
    if not os.path.exists(path):
        os.makedirs(keys_dir, mode=0o700, exist_ok=True)
        _, keys = peer_ctl.make_keys(keys_dir, protocol)
        keys[protocol["Deployment"]["ScrambleKey"]] = secrets.token_hex(4)
        peerlib.write_atomic(path, json.dumps(keys, indent=1, sort_keys=True) + "\n")
        os.chmod(path, 0o600)
    try:
        keys = peerlib.read_state(path)
        if keys is not None:
            names = protocol["Deployment"]
            peerlib.check_shape(path, keys, {}, values=str,
                                required=[names[n] for n in ("AdKey", "AdIv", "SigningSecret", "AccountKey", "AppKey",
                                                             "AppSecret", "StoreKeyFile", "ScrambleKey")])
        return path, keys
    except peerlib.StateError as e:
        raise WorldError(str(e))


def world_scenario(kit, protocol, guided=False):
    """The game server's world: the kit's server answers, merged family by
    family, and the members that make the server keep a player's state.
    The kit's player record is a player who has played a while and
    finished every guide; with `guided` a new player starts with no guide
    progress and meets the guides from the first one."""
    answers, scenario = {}, {}
    folder = os.path.join(kit, "Server")
    for family in FAMILIES:
        with open(os.path.join(folder, family + ".json"), encoding="utf-8") as f:
            doc = json.load(f)
        for name, answer in doc.get("answers", {}).items():
            answers.setdefault(name, answer)
        for member in WORLD_MEMBERS:
            if member in doc:
                scenario.setdefault(member, doc[member])
    # The player's own record, role and balances are the world's: the kit's
    # record is the template of a new player, with every member the player
    # record must carry.
    template = answers.pop("Player", {}).get("data", {})
    # The limit table is answered to a logged-in player only (its records,
    # each player record naming its own).
    limits = answers.pop("Limits", {}).get("data", [])
    pl = protocol["Player"]
    for member in (pl["Gain1"], pl["Gain2"], pl["Gain3"], pl["ResetMark"]):
        template.setdefault(member, 0)
    # The kit's record has finished every guide: the world's veterans keep
    # that progress even where new players start on none.
    finished_guides = dict(template.get(pl["Map"], {})) if isinstance(template.get(pl["Map"]), dict) else {}
    if guided:
        template[pl["Map"]] = {}
    # The socket channel's log-in values are the server's own, for its own
    # channel. Home's banner answer names the kit's banner picture, which the
    # server answers as the address of its own download of it.
    answers.pop("SocketIdentity", None)
    answers.setdefault("HomeBanner", {"picture": HOME_BANNER})
    answers.setdefault("HelpList", help_answer(kit, protocol))
    # The configuration's server flag that the game log-in hands over (it
    # shows the extras menu's maze entry): the kit's player family names it.
    with open(os.path.join(folder, "player.json"), encoding="utf-8") as f:
        kit_player = json.load(f)
    server_flag = int(kit_player.get("server_flag", 0))
    # The world's own players who have played a while: each one's account
    # starts on its role, on the record members it has earned (a level and
    # what it opened) over the template, on its balances, on the lineup
    # positions it bought, on the spare cards it gathered beside the
    # starter collection and on the campaign's stages it has won and its
    # mazes' attempts.
    # Its friends and the friend requests waiting for it are players of the
    # kit's peer list, by id; the group it leads has players of the groups'
    # seed as its members and applicants.
    veterans = {str(v["account"]): {"role": str(v["role"]), "record": dict(v.get("record", {})),
                                    "balances": dict(v.get("balances", {})),
                                    "topped_up": int(v.get("topped_up", 0) or 0),
                                    "lineups_bought": int(v.get("lineups_bought", 0) or 0),
                                    "friends": [str(uid) for uid in v.get("friends", [])],
                                    "requests": [str(uid) for uid in v.get("requests", [])],
                                    "group": dict(v.get("group", {})),
                                    # Its spare cards: a card table id, or
                                    # {"card": id, "level": n} for one it has
                                    # played up to that level.
                                    "cards": [{"card": str(card["card"]), "level": int(card.get("level", 0))}
                                              if isinstance(card, dict) else str(card) for card in v.get("cards", [])],
                                    "campaign": dict(v.get("campaign", {})),
                                    # Its territory as it left it (a build
                                    # ended), over the scenario's start.
                                    "territory": dict(v.get("territory", {})),
                                    "server": str(v.get("server", world_accounts.SERVER_KEY)),
                                    # What the world announces to the player
                                    # (a log-in redirected to the account
                                    # notice), kept as the game server keeps it.
                                    **{k: dict(v[k]) for k in game_world.ANNOUNCED if isinstance(v.get(k), dict)}}
                for v in kit_player.get("veterans", []) if v.get("account") and v.get("role")}
    # A veteran's own guide entries (a guide it has not walked yet, at the
    # progress it stands on) go over that finished progress.
    for veteran in veterans.values():
        own = veteran["record"].get(pl["Map"])
        veteran["record"][pl["Map"]] = dict(finished_guides, **(own if isinstance(own, dict) else {}))
    # The experience each level takes and the top level: the kit's constants.
    constants = read_kit(kit, "Tables", "constants.json")
    levels = {str(row["level"]): int(row["exp"]) for row in constants.get("levels", []) if "level" in row and "exp" in row}
    # The limit table: every limit record, each player record naming its own
    # (checked here, so that a kit's bad table stops the start with one line).
    try:
        game_world.check_limits(protocol, limits,
                                [template] + [v["record"] for v in veterans.values()])
    except ValueError as e:
        raise WorldError("%s: %s" % (os.path.join(folder, "player.json"), e))
    scenario.setdefault("player", {"template": template, "server_flag": server_flag, "veterans": veterans,
                                   "levels": levels, "top_level": int(constants.get("maxLevel", 0) or 0),
                                   "limits": limits})
    for name in ("RoleCreate", "AccountLogin"):
        answers.pop(name, None)
    # The server keeps each player's friends, requests and mails: the kit's
    # mail list is every new player's mailbox, and the routes the friends
    # world answers lose their fixed answers. The socket channel's log-in
    # values are the server's own, for its own channel.
    mails = answers.pop("MailList", {}).get("data", [])
    # The kit's players (the peers, who send its mails) are every new
    # player's suggested players, whom the player list and search show.
    f = protocol["Friends"]
    # Each keeps the portrait the kit gives it.
    candidates = [dict({f["Uid"]: str(peer.get("id", "")), f["Name"]: str(peer.get("name", "")), f["Level"]: int(peer.get("level", 1)),
                        f["Wins"]: 0, f["Losses"]: 0},
                       **({f["PortraitId"]: str(peer[f["PortraitId"]]), f["PortraitPrefix"]: str(peer.get(f["PortraitPrefix"], ""))}
                          if peer.get(f["PortraitId"]) not in (None, "") else {}))
                  for peer in answers.get("Peers", {}).get("data", {}).get("list", []) if peer.get("id")]
    scenario.setdefault("friends", {"mails": mails, "candidates": candidates})
    for name in list(answers):
        if name in game_friends.ROUTES or name == "SocketIdentity":
            answers.pop(name)
    # The reward log's pages are the rewards world's, ten rows a request:
    # the kit's fixed page (the friends family's) would answer the reward
    # log with rows it cannot show.
    answers.pop("Page", None)
    for member, value in player_worlds(kit, protocol, answers, template).items():
        scenario.setdefault(member, value)
    # The balances are each player's shops' (the player answer shows them
    # over the record): the record a new player starts from keeps no second
    # figure of them once they have seeded the shops.
    for member in ("gems", protocol["Screens"]["Coins"], protocol["Player"]["Currency"], protocol["Shops"]["ThirdCurrency"]):
        template.pop(member, None)
    if "groups" in scenario:
        scenario["groups"] = group_rules(kit, protocol, scenario["groups"])
    # The side status (the feature menu's and the map's exit request) is
    # the activity world's, which reads the player's own record: the kit's
    # fixed answer of the territory scenario gives way to it.
    if "activity" in scenario:
        answers.pop("TerritoryExit", None)
    # The spots and regions are each player's own (game_regions.py): their
    # routes, the spot and region battles among them, give way to them, so
    # a won battle moves the spot, the feature level and the balances the
    # world keeps.
    if "regions" in scenario:
        for name in game_regions.ROUTES:
            answers.pop(name, None)
    scenario["answers"] = answers
    return scenario


def group_rules(kit, protocol, seed):
    """The groups' seed with the rules of the kit's constants table, the
    table the game reads them from too: the levels to create and to join,
    the creation fee in gems, the highest group level, the transfer limit,
    the exchange's speed-up steps and price, and the level table (each level's raise and its price in gems); a creation the balance does not cover is refused with the game's
    own text of the level and the fee (its base locale)."""
    g = protocol["Groups"]
    constants = read_kit(kit, "Tables", "constants.json")
    seed = dict(seed)
    for member, key in (("create_level", g["ConstGroupCreateLevel"]), ("join_level", g["ConstGroupJoinLevel"]),
                        ("fee", g["ConstGroupFee"]), ("max_level", g["ConstGroupMaxLevel"]),
                        ("transfer_limit", g["ConstTransferLimit"])):
        if key in constants:
            seed[member] = int(constants[key])
    if isinstance(constants.get(g["LevelTable"]), dict):
        seed["level_table"] = constants[g["LevelTable"]]
    # The exchange's speed-up is priced by the steps the game prices it by.
    exchange = dict(seed.get("exchange", {}))
    for member, key in (("speedup_minutes", g["ConstSpeedUpMinutes"]), ("speedup_price", g["ConstSpeedUpPrice"])):
        if key in constants:
            exchange[member] = int(constants[key])
    # Each offered card costs its points in the kit's card table, the figure
    # the exchange's card shows as its price: an offer at another price
    # stops the start with one line.
    rows = protocol["DataTables"]["AnswerRows"]
    points = protocol["CardTemplate"]["M07"]
    cards = {str(row["id"]): row for row in read_kit(kit, "Tables", "cards.json")[rows]}
    for offer in exchange.get("offers", []):
        shown = cards.get(str(offer.get("card")), {}).get(points)
        if shown != offer.get("funds"):
            raise WorldError("%s: the exchange's card %s costs %s funds, but %s gives it %s points"
                             % (os.path.join(kit, "Server", "groups.json"), offer.get("card"), offer.get("funds"),
                                os.path.join(kit, "Tables", "cards.json"), shown))
    seed["exchange"] = exchange
    text = read_kit(kit, "Texts", "strings_en.json").get(g["CreateLevelKey"])
    if text:
        seed["fee_refusal"] = text.replace("$0", str(seed.get("create_level", 0))).replace("$1", str(seed.get("fee", 0)))
    return seed


def help_answer(kit, protocol):
    """The help list the world answers: the kit's help topics of its base
    locale, each a title and a body."""
    s = protocol["Screens"]
    topics = read_kit(kit, "Texts", "localhelp_en.json").get(s["LocalHelpTopics"], [])
    return {"data": {s["HelpListMember"]: [{s["HelpTitle"]: str(title), s["HelpBody"]: str(body)}
                                           for title, body in topics]}}


def world_content(world, kit, bundles=None):
    """The game server's content folder: its tables/ is the kit's Tables
    folder (linked anew at each start, so the world serves the kit's current
    tables, which the game's readers take), its texts/ the kit's Texts
    folder (the skill table's names), its bundles/ the game data's bundles
    when given."""
    content = os.path.join(world, "content")
    os.makedirs(content, exist_ok=True)
    tables = os.path.join(content, "tables")
    if os.path.islink(tables) or os.path.isfile(tables):
        os.remove(tables)
    elif os.path.isdir(tables):
        shutil.rmtree(tables)
    os.symlink(os.path.abspath(os.path.join(kit, "Tables")), tables)
    # The kit's texts, in which the skill table's names are read.
    texts = os.path.join(content, "texts")
    if os.path.islink(texts) or os.path.isfile(texts):
        os.remove(texts)
    elif os.path.isdir(texts):
        shutil.rmtree(texts)
    os.symlink(os.path.abspath(os.path.join(kit, "Texts")), texts)
    link = os.path.join(content, "bundles")
    if os.path.islink(link):
        os.remove(link)
    if bundles:
        os.symlink(os.path.abspath(bundles), link)
    return content


def kit_frames(kit):
    """The framed pictures the kit's picture files describe ("frame NAME W H
    BORDER edge-rgba fill-rgba" lines): name -> (w, h, border, edge, fill)."""
    frames = {}
    folder = os.path.join(kit, "Pictures")
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".pictures"):
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            for line in f:
                words = line.split()
                if len(words) == 13 and words[0] == "frame" and all(w.isdigit() for w in words[2:]):
                    n = [int(w) for w in words[2:]]
                    frames.setdefault(words[1], (n[0], n[1], n[2], bytes(n[3:7]), bytes(n[7:11])))
    return frames


def frame_png(width, height, border, edge, fill):
    """An RGBA PNG of a framed picture: the edge colour round a fill."""
    rows = []
    for y in range(height):
        if y < border or y >= height - border:
            line = edge * width
        else:
            line = edge * border + fill * (width - 2 * border) + edge * border
        rows.append(b"\x00" + line)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))


# The kit's picture that home's banner shows, and the plain frame the world
# serves for it when it is started without the data builder's pictures
# (no --bundles): the banner's size in the kit's button colours.
HOME_BANNER = "HomeBanner"
HOME_BANNER_FRAME = (300, 30, 3, bytes((120, 40, 20, 255)), bytes((240, 170, 60, 255)))


def shop_pictures(kit, content, built=None):
    """The pictures the card shop's entries name and home's banner, served
    below the content folder's shop pictures: each drawn as the kit's
    picture files describe it, a framed one here, another as the data
    builder drew it into built (its "pictures" folder), written anew at each
    start, so they follow the kit. Returns the names written; a name drawn
    by neither is reported."""
    frames = kit_frames(kit)
    if not (built and os.path.isfile(os.path.join(built, HOME_BANNER + ".png"))):
        frames.setdefault(HOME_BANNER, HOME_BANNER_FRAME)
        # Given the builder's pictures, a banner missing from them is a data
        # folder built without it: home's banner is then a plain frame in the
        # button colours, which the road's probe of its first star reads as
        # orange, so the start says which picture the frame stands in for.
        if built:
            print("world: %s has no %s.png; home's banner is a plain frame" % (built, HOME_BANNER), file=sys.stderr)
    shop = read_kit(kit, "Server", "shops.json").get("answers", {}).get("CardShop", {}).get("data", {})
    folder = os.path.join(content, "pictures")
    os.makedirs(folder, exist_ok=True)
    written = []
    for row in shop.get("special", []) + shop.get("regular", []) + [{"picture": HOME_BANNER}]:
        name = str(row.get("picture", ""))
        if not name or name in written:
            continue
        drawn = os.path.join(built, name + ".png") if built else None
        if not re.fullmatch(r"[A-Za-z0-9_]+", name) or (name not in frames and not (drawn and os.path.isfile(drawn))):
            print("world: the shop picture %r is none the kit draws" % name, file=sys.stderr)
            continue
        if name in frames:
            data = frame_png(*frames[name])
        else:
            with open(drawn, "rb") as f:
                data = f.read()
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        written.append(name)
    return written


def event_pictures(kit, content, events):
    """The event board's pictures the world's events name, served below the
    content folder's pictures/events/: each drawn as the kit's frame of the
    picture's name without its ".png" (Pictures/EventBoard.pictures),
    written anew at each start. Returns the names written; a name the kit
    draws no frame for is reported, and its entry keeps its placeholder."""
    frames = kit_frames(kit)
    folder = os.path.join(content, "pictures", "events")
    os.makedirs(folder, exist_ok=True)
    written = []
    for event in events or ():
        name = str(event.get("pic", "")) if isinstance(event, dict) else ""
        if not name or name in written:
            continue
        stem = name[:-len(".png")] if name.endswith(".png") else name
        if not re.fullmatch(r"[A-Za-z0-9_]+", stem) or stem not in frames:
            print("world: the event picture %r is none the kit draws" % name, file=sys.stderr)
            continue
        with open(os.path.join(folder, name), "wb") as f:
            f.write(frame_png(*frames[stem]))
        written.append(name)
    return written


def event_pages(kit):
    """The web pages the event board's entries open (the kit's "pages" of
    Server/rewards.json: {path: {"title": text}}), for the world's page
    peer."""
    with open(os.path.join(kit, "Server", "rewards.json"), encoding="utf-8") as f:
        pages = json.load(f).get("pages", {})
    if not isinstance(pages, dict) or not all(str(path).startswith("/") and isinstance(page, dict)
                                              for path, page in pages.items()):
        raise WorldError("%s: its pages are {path: page} with paths from /" % os.path.join(kit, "Server", "rewards.json"))
    return pages


def link_events(scenario, address, pages):
    """Each event link that names a page of the page peer by its path
    becomes that page's whole address; a path the peer has no page for is
    reported and left empty, so its entry stays a picture alone."""
    for event in scenario.get("activity", {}).get("events", []) or ():
        link = str(event.get("link", "")) if isinstance(event, dict) else ""
        if not link.startswith("/"):
            continue
        if link in pages:
            event["link"] = address + link
        else:
            print("world: the event link %r names no page of the kit" % link, file=sys.stderr)
            event["link"] = ""


def read_kit(kit, *parts):
    with open(os.path.join(kit, *parts), encoding="utf-8") as f:
        return json.load(f)


# The gems an evolve operation costs, and the evolve stones a new player
# starts with (one goes with each operation).
EVOLVE_COST = 100
EVOLVE_STONES = 3

# The kit's gem goods: their store products and the gems each credits.
GEM_GOODS = (("gem.10", "10 gems", "6", 10), ("gem.60", "60 gems", "30", 60))
# The payment platform's pay group of the gem goods (the goods' group).
GEM_GROUP = "gems"
# The special goods, bought with a prepaid card: their products and the
# gems each credits, and their pay group, named with the special keyword the
# top-up's card tab takes.
CARD_GOODS = (("card.30", "30 gems by card", "30", 30), ("card.100", "100 gems by card", "100", 100))
CARD_GROUP = "cards"
# The name is ten characters, so that the second tab the shop's tab set-up
# shows for it is named by the special tab name (its position twice, then
# the name) and draws the special look under the special locale.
CARD_GROUP_NAME = "cardpvCard"


def payment_scenario(protocol):
    """The payment platform's answers of the world: two pay groups, the gem
    goods' group named for the store and the special goods' group named for
    the prepaid card (the shop's tabs take the groups whose names hold their
    keywords), and each group's products (the receipts are checked by the
    peer itself)."""
    ps = protocol["PlatformService"]
    groups = ((GEM_GROUP, "App Store", "AppStore", GEM_GOODS), (CARD_GROUP, CARD_GROUP_NAME, "Card", CARD_GOODS))
    channels = [{ps["ChannelId"]: key, "pcName": name, "payType": kind, "pcState": "1"} for key, name, kind, _ in groups]
    cases = {}
    for key, _, _, goods in groups:
        products = [{"productId": product, "productName": caption, "productPrice": cost, ps["ChannelId"]: key,
                     "productCount": "1", "productState": "1"} for product, caption, cost, _ in goods]
        cases[key] = {"code": "0", "msg": "ok", "data": {"products": json.dumps(products)}}
    return {"answers": {
        ps["ChannelService"]: {"code": "0", "msg": "ok", "data": {"payChannels": json.dumps(channels)}},
        ps["ChannelProductService"]: {"by": ps["ChannelId"], "cases": cases}}}


# The strengthen screen's factors by stars: a card material's experience in
# tenths, and the fee per ten experience of a card or item target (the game
# keeps the same tables).
CARD_EXP_FACTOR_TENTHS = (10, 12, 15, 20, 30)
CARD_FEE_FACTORS = (1, 3, 5, 8, 10)
ITEM_FEE_FACTORS = (2, 4, 6, 8, 10)
# The level a card that has not passed it by its growth reaches at most
# (the game refuses a card answered above it).
CARD_BASE_LEVEL_CAP = 10


def store_script():
    """The device store's script of the world: it sells the gem goods, and
    every payment goes through."""
    return "".join("product %s %s %s\n" % (product, cost, caption) for product, caption, cost, _ in GEM_GOODS)


def player_worlds(kit, protocol, answers, template):
    """The members that make each player's own worlds, from the kit: the
    starter cards and gear (the kit's card and item answers, read against
    its card and gear tables), a first lineup of the first three cards, the
    card shop's entries and the balances of the player template, the gem
    goods of the top-up and their credit through the world's payment peer.
    The fixed answers these worlds replace are dropped from answers."""
    rec, col, c, sh = protocol["Records"], protocol["Collections"], protocol["Cards"], protocol["Shops"]
    kit_cards = answers.pop("Cards", {}).get("data", {}).get("cards", [])
    kit_items = answers.pop("Items", {}).get("data", {}).get("items", [])
    rows = protocol["DataTables"]["AnswerRows"]
    card_table = {str(row["id"]): row for row in read_kit(kit, "Tables", "cards.json")[rows]}
    gear_table = {str(row["id"]): row for row in read_kit(kit, "Tables", "items.json")[rows]}
    # A starter card's optional count (the kit's "opt_a") comes with it: a
    # card that has one asks for a typed code before it is sold.
    cards = [dict({rec["CardId"]: str(card["id"]), rec["TemplateId"]: str(card["template"]),
                   rec["Level"]: int(card.get("level", 1)), "exp": int(card.get("exp", 0))},
                  **({rec["OptionA"]: int(card[rec["OptionA"]])} if int(card.get(rec["OptionA"], 0) or 0) else {}))
             for card in kit_cards if str(card.get("template")) in card_table]
    items = []
    for item in kit_items:
        if str(item.get("id")) in gear_table:
            for n in range(int(item.get("count", 1))):
                items.append({rec["ItemId"]: "%s.%d" % (item["id"], n + 1), rec["TemplateId"]: str(item["id"]),
                              rec["Level"]: 0, "exp": 0})
    # Experience by level: each template's own table of the kit (element k
    # the total experience at which level k starts), which the game's
    # screens read the same figures from.
    table = protocol["CardTemplate"]["ArrayC"]

    def levels(row):
        return [int(value) for value in row.get(table, [])] or [0]

    # The strengthen screen's star factors, by the template's grade (its
    # stars): a strengthen costs what the screen shows.
    s = protocol["Strengthen"]
    grade = protocol["CardTemplate"]["Grade"]

    def factor(factors, row):
        return factors[min(max(int(row.get(grade, 1) or 1) - 1, 0), len(factors) - 1)]
    # The evolve screen's options are the kit's first three skills, at a
    # price in gems and one of the player's evolve stones each.
    skill_rows = read_kit(kit, "Tables", "skills.json")[rows]
    inventory = {"gold": int(template.get("gold", 0)), "cards": cards, "items": items,
                 "options": [str(row["skill_key"]) for row in skill_rows[:3]], "cost": EVOLVE_COST, "stones": EVOLVE_STONES,
                 "card_templates": {key: {"exp": levels(row), "material_exp": int(row.get(s["CardBaseExp"], 0) or 0),
                                          "exp_factor": factor(CARD_EXP_FACTOR_TENTHS, row), "fee_factor": factor(CARD_FEE_FACTORS, row),
                                          "sale": 100 * int(row.get("star", 1)), "cost": int(row.get("cost", 0) or 0),
                                          "stars": int(row.get(grade, 1) or 1),
                                          # The game's level cap: the base cap, which a card of
                                          # growth kind 1 passes by its own optional count.
                                          "max_level": CARD_BASE_LEVEL_CAP,
                                          "growth": int(row.get(s["CardGrowth"], 0) or 0),
                                          # The evolve screen's rule: the materials'
                                          # template and count.
                                          "evolve_rule": str(row.get(s["CardEvolveRule"], "") or "")}
                                    for key, row in card_table.items()},
                 "item_templates": {key: {"exp": levels(row), "material_exp": int(row.get(s["RuneBaseExp"], 0) or 0),
                                          "fee_factor": factor(ITEM_FEE_FACTORS, row), "sale": 80}
                                    for key, row in gear_table.items()}}
    # The material screen's offers: the kit's materials, each player's
    # progress starting on the kit's figures and kept by the inventory.
    kit_materials = answers.pop("Materials", {}).get("data", {})
    answers.pop("MaterialUse", None)
    inventory["material_offers"] = [{"template_id": str(m[c["MaterialTemplate"]]), "cost": int(m.get(c["MaterialCost"], 0) or 0),
                                     "current": int(m.get(c["MaterialCurrent"], 0) or 0),
                                     "maximum": int(m.get(c["MaterialMaximum"], 0) or 0)}
                                    for m in kit_materials.get(c["MaterialList"], [])
                                    if str(m.get(c["MaterialTemplate"])) in card_table]
    inventory["material_steps"] = {key: int(kit_materials[c[name]]) for key, name in game_inventory.Inventory.STEP_MEMBERS
                                   if c[name] in kit_materials}
    # A further lineup is for sale at the kit's price (the game offers it
    # from level 35).
    lineups = {c["LineupList"]: [{c["LineupKey"]: "L1", c["LineupName"]: "Main",
                                  c["LineupCards"]: [card[rec["CardId"]] for card in cards[:3]], c["LineupGear"]: []}],
               col["StoreCards"]: cards, col["StoreItems"]: items,
               c["LineupPrice"]: int(read_kit(kit, "Server", "lineups.json").get("lineup_price", 0))}
    shop_answer = answers.pop("CardShop", {}).get("data", {})
    kit_shops = read_kit(kit, "Server", "shops.json")
    bought = answers.pop("CardShopBuy", {}).get("data", {}).get("cards", [])
    prices = (("gold", protocol["Screens"]["Coins"]), ("gem", protocol["Player"]["Currency"]), ("third", sh["ThirdCurrency"]))

    def entry(row):
        out = {sh["EntryId"]: str(row["shop_id"]), sh["EntryName"]: row.get("name", ""),
               sh["EntryAmount"]: row.get("amount", ""), sh["EntryPicture"]: row.get("picture", ""),
               sh["EntryBought"]: str(row.get("bought", 0)), sh["EntryStep"]: str(row.get("step", 0))}
        for kit_member, member in prices:
            if int(row.get(kit_member, 0) or 0) > 0:
                out[member] = str(row[kit_member])
        return out
    # The points card shop: the kit's offers, paid in the third currency,
    # whose starting balance is the kit's points balance.
    points = answers.pop("CardShop18", {}).get("data", {})
    answers.pop("CardShopBuy18", None)
    shop = {"balances": {"coins": int(template.get("gold", 0)), "gems": int(template.get("gems", 0)),
                         "third": int(points.get(sh["PointBalance"], 0) or 0)},
            "points": [{sh["PointCard"]: str(o.get(sh["PointCard"], "")), sh["PointPrice"]: str(o.get(sh["PointPrice"], "0"))}
                       for o in points.get(sh["PointEntries"], [])],
            "featured": [entry(row) for row in shop_answer.get("special", [])],
            "normal": [entry(row) for row in shop_answer.get("regular", [])],
            # What a purchase gives: the entry's own cards where the kit
            # names them, else the kit's purchase answer's cards.
            "rewards": {str(row["shop_id"]): "_".join(str(b) for b in row.get("cards", bought))
                        for row in shop_answer.get("special", []) + shop_answer.get("regular", [])},
            "gems_per_product": {product: gems for product, _, _, gems in GEM_GOODS + CARD_GOODS},
            # The kit's prepaid cards, each paying once, and its top-up levels.
            "cards": {"accept": kit_shops.get("prepaid_cards", [])},
            "topup_levels": kit_shops.get("topup_levels", {})}
    # The goods shop's banner picture is none the world serves: no banner.
    answers["GoodsShop"] = {"data": {sh["GoodsList"]: [
        {sh["GoodsGroupMember"]: GEM_GROUP, sh["GoodsCaption"]: caption, sh["GoodsCost"]: cost,
         sh["GoodsIdMember"]: product, sh["GoodsEntry"]: product, sh["GoodsCount"]: "0"}
        for product, caption, cost, _ in GEM_GOODS]}}
    return {"inventory": inventory, "lineups": lineups, "shop": shop}


def running_peer(pid, peer):
    """Whether pid is a live process of that peer's script (not a zombie, not
    another program that took the pid since)."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            command = f.read().split(b"\0")
    except OSError:
        return False
    script = peer_ctl.PEERS[peer].encode()
    return peer_ctl.running(pid) and any(part.endswith(b"/" + script) for part in command)


def read_pids(world):
    pids = []
    try:
        with open(os.path.join(world, "pids")) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 2 and parts[1].isdigit() and parts[0] in peer_ctl.PEERS:
                    pids.append((parts[0], int(parts[1])))
    except OSError:
        pass
    return pids


def signal_peer(pid, sig):
    try:
        os.kill(pid, sig)
    except ProcessLookupError:
        pass


def stop_world(world):
    # Every peer is asked to end first and awaited after, so the peers end
    # side by side; each still has its three seconds before it is killed.
    ending = [(peer, pid) for peer, pid in read_pids(world) if running_peer(pid, peer)]
    # A peer that ends on its own between the check and the signal is
    # passed over, so the peers after it are still stopped.
    for peer, pid in ending:
        signal_peer(pid, signal.SIGTERM)
    deadline = time.monotonic() + 3
    for peer, pid in ending:
        while running_peer(pid, peer) and time.monotonic() < deadline:
            time.sleep(0.02)
        if running_peer(pid, peer):
            signal_peer(pid, signal.SIGKILL)
    try:
        os.remove(os.path.join(world, "pids"))
    except OSError:
        pass


def start_world(args):
    world = os.path.abspath(args.world)
    # Peers of an earlier run that did not end (a killed run command, or a
    # run still going) go first; a fresh world's go before the folder that
    # records them is removed.
    if args.fresh:
        stop_world(world)
    new = check_layout(world, args.fresh)
    stop_world(world)
    # The world is its user's alone; a writer killed mid-write left its
    # temporary file, which goes now that no peer writes.
    os.chmod(world, 0o700)
    # Only the world's own files: a player's home below it is the device's.
    left = peerlib.remove_temporaries(world, below=False) + sum(
        peerlib.remove_temporaries(os.path.join(world, folder)) for folder in PEERS + ("keys", "tls")
        if os.path.isdir(os.path.join(world, folder)))
    if left:
        print("world: removed %d temporary file%s a killed writer left" % (left, "" if left == 1 else "s"))
    kept_ports = read_ports(world)
    protocol = peerlib.load_protocol(args.protocol)
    # The world's own test CA, or the shared one of --tls (a test's world
    # takes the build folder's, which the fixtures share).
    shared_tls = os.path.abspath(args.tls) if getattr(args, "tls", None) else None
    tls = shared_tls or os.path.join(world, "tls")
    paths = peerlib.make_test_ca(tls)
    keys_file, keys = world_keys(world, protocol)
    scenario_file = os.path.join(world, "scenario.json")
    scenario = world_scenario(args.kit, protocol, getattr(args, "guided", False))
    # Top-up credits: the receipts the world's payment peer confirmed.
    scenario["shop"]["payment_state"] = os.path.join(world, "payment")
    # A held path: its first request is carried out and its answer held
    # back (a player killed while it waits), the later ones answered.
    for name in getattr(args, "hold", None) or ():
        scenario["answers"][name] = [{"check": True, "fault": "delay", "seconds": HOLD_SECONDS}, {"check": True}]
    # A path whose server is down for its first request: that request is not
    # carried out and gets a 503 at once, as a gateway answers for a server
    # that is down (a reset connection would be sent again by the client's
    # transport), the later ones answered by the world's rules.
    for name in getattr(args, "down", None) or ():
        scenario["answers"][name] = [{"fault": "status", "status": 503}, {"check": True}]
    payment_file = os.path.join(world, "payment.json")
    peerlib.write_atomic(payment_file, json.dumps(payment_scenario(protocol), indent=1) + "\n")
    peerlib.write_atomic(os.path.join(world, STORE_SCRIPT), store_script())
    accounts = os.path.join(world, "accounts.json")
    content = world_content(world, args.kit, getattr(args, "bundles", None))
    bundles = getattr(args, "bundles", None)
    shop_pictures(args.kit, content, os.path.join(os.path.dirname(os.path.abspath(bundles)), "pictures") if bundles else None)
    event_pictures(args.kit, content, scenario.get("activity", {}).get("events"))
    # A new verification picture at each start: the registration types it.
    try:
        world_accounts.write_picture(protocol, accounts, content, getattr(args, "picture_code", None))
    except ValueError as e:
        raise WorldError(str(e))
    try:
        write_veterans(world, protocol, accounts, scenario["player"].get("veterans", {}))
    except peerlib.StateError as e:
        raise WorldError(str(e))
    names = protocol["Deployment"]
    doc = dict(keys)
    doc.update({names["AllowedHosts"]: ["127.0.0.1"], names["CaFile"]: paths["ca.pem"]})
    started = []
    # The peers are all started first and their ports awaited after: none
    # waits for another, and each takes a moment to write its port. The
    # game server's scenario names the page peer's address (the event
    # board's links name its pages by path, which the scenario gives as
    # whole addresses): the world binds the page peer's listening socket
    # itself, on its kept port where that is free, and hands it over.
    waiting = []
    ports = {}
    pages = event_pages(args.kit)
    pages_file = os.path.join(world, "pages.json")
    peerlib.write_atomic(pages_file, json.dumps({"pages": pages}, indent=1, ensure_ascii=False) + "\n")
    pages_socket = None

    def await_port(entry):
        peer, state, process, log, logged = entry
        try:
            port = peerlib.wait_for_port(os.path.join(state, "port"), process=process)
        except peerlib.PeerError as e:
            # The peer's own last line says why (an unreadable state
            # file is named there, with -fresh).
            raise peerlib.PeerError(last_line(log, logged) or str(e))
        peer_ctl.add_address(doc, protocol, peer, port)
        ports[peer] = port
        if peer == "game_server":
            ports[SOCKET_PORT] = peerlib.wait_for_port(os.path.join(state, "socket_port"), process=process)

    try:
        if args.dead != "pages":
            pages_socket = listening_socket(kept_ports.get("pages"))
            ports["pages"] = pages_socket.getsockname()[1]
        for peer in ("pages",) + tuple(p for p in PEERS if p != "pages"):
            state = os.path.join(world, peer)
            peerlib.private_folder(state)
            for stale in ("port", "pid", "socket_port"):
                if os.path.exists(os.path.join(state, stale)):
                    os.remove(os.path.join(state, stale))
            if peer == "payment":
                shutil.copyfile(os.path.join(world, "keys", "store.public.pem"),
                                os.path.join(state, "store.public.pem"))
            command = peer_ctl.peer_command(peer) + ["--state", state, "--protocol", args.protocol, "--tls", tls]
            if peer in ("ad_event", "social", "payment"):
                command += ["--keys", keys_file]
            if peer in ("game_server", "payment"):
                command += ["--accounts", accounts]
            if peer == "payment":
                command += ["--scenario", payment_file]
            if peer == "pages" and pages_socket is not None:
                command += ["--scenario", pages_file, "--listen-fd", str(pages_socket.fileno())]
            if peer == "game_server":
                if ports.get("pages"):
                    link_events(scenario, "https://127.0.0.1:%d" % ports["pages"], pages)
                # Written once the links are whole, and without indents: an
                # indented dump takes Python's own encoder, several times
                # slower than the compact one on the world's largest file.
                peerlib.write_atomic(scenario_file, json.dumps(scenario, ensure_ascii=False) + "\n")
                command += ["--scenario", scenario_file, "--content", content, "--bound"]
                if kept_ports.get(SOCKET_PORT):
                    command += ["--socket-port", str(kept_ports[SOCKET_PORT])]
            if kept_ports.get(peer) and peer != "pages":
                command += ["--port", str(kept_ports[peer])]
            if args.dead == peer:
                # A dead peer: its address is taken and closed again, so the
                # player meets a refused connection there.
                port = peer_port_closed()
            else:
                log = os.path.join(state, "peer.stderr")
                # The peer's own lines are bounded as its request record is:
                # past the limit the last run's go to "peer.stderr.1".
                if os.path.exists(log) and os.path.getsize(log) > peerlib.RequestLog.LIMIT:
                    os.replace(log, log + ".1")
                logged = os.path.getsize(log) if os.path.exists(log) else 0
                handed = (pages_socket.fileno(),) if peer == "pages" else ()
                with open(os.open(log, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600), "a") as err:
                    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=err, stderr=err,
                                               start_new_session=True, close_fds=True, pass_fds=handed)
                if handed:
                    # The page peer holds it now; the world's copy goes.
                    pages_socket.close()
                started.append((peer, process.pid))
                with open(os.path.join(world, "pids"), "a") as f:
                    f.write("%s %d\n" % (peer, process.pid))
                waiting.append((peer, state, process, log, logged))
                continue
            peer_ctl.add_address(doc, protocol, peer, port)
        for entry in waiting:
            await_port(entry)
    except (peerlib.PeerError, OSError) as e:
        if pages_socket is not None:
            pages_socket.close()
        stop_world(world)
        raise WorldError("a peer did not start: %s" % e)
    for name, port in sorted(ports.items()):
        if kept_ports.get(name) and kept_ports[name] != port:
            print("world: %s's kept port %d is busy; it answers on %d now (a running player does not find it)"
                  % (name, kept_ports[name], port))
    peerlib.write_atomic(os.path.join(world, PORTS_FILE), json.dumps(ports, indent=1, sort_keys=True) + "\n")
    # The platform library checks certificates against host names only: the
    # payment platform is named "localhost" (the test certificate names it).
    for key in ("PlatformAddress", "PaymentTestAddress", "PaymentReleaseAddress", "PaymentOtherAddress"):
        if doc.get(names[key], "").startswith("https://127.0.0.1:"):
            doc[names[key]] = doc[names[key]].replace("https://127.0.0.1:", "https://localhost:", 1)
    try:
        trust_store(world, paths["ca.pem"], shared_tls)
    except (OSError, subprocess.CalledProcessError) as e:
        stop_world(world)
        raise WorldError("the world's certificate store cannot be made: %s" % e)
    deployment = os.path.join(world, "deployment.json")
    peerlib.write_atomic(deployment, json.dumps(doc, indent=1, sort_keys=True) + "\n")
    os.chmod(deployment, 0o600)
    print("world: %s world in %s: %s" % ("a new" if new else "the kept", world,
                                         ", ".join("%s (pid %d)" % s for s in started)))
    return deployment


def read_ports(world):
    """The ports the world's peers answered on in its last run ({} without
    a record, or one that cannot be read: the peers then take free ones)."""
    try:
        kept = peerlib.read_state(os.path.join(world, PORTS_FILE)) or {}
    except peerlib.StateError:
        return {}
    return {name: port for name, port in kept.items()
            if isinstance(port, int) and not isinstance(port, bool) and 0 < port < 65536}


def last_line(path, offset):
    """The last line a peer wrote to its log after offset, or None."""
    try:
        with open(path, "rb") as f:
            f.seek(offset)
            lines = [line.strip() for line in f.read().decode("utf-8", "replace").splitlines() if line.strip()]
    except OSError:
        return None
    return lines[-1] if lines else None


def write_veterans(world, protocol, accounts_file, veterans):
    """Gives each of the world's own players a password drawn anew at this
    start, kept only as its hash in the account store; the passwords are in
    DIR/veterans.json (mode 0600: account -> {"password", "role"}), where a
    person or a walk that plays one of them reads it."""
    store = world_accounts.PlatformAccounts(protocol, accounts_file)
    kept, entries = {}, []
    for account, veteran in sorted(veterans.items()):
        password = secrets.token_urlsafe(12)
        entries.append((account, password, veteran.get("server")))
        kept[account] = {"password": password, "role": veteran["role"]}
    store.set_passwords(entries)
    path = os.path.join(world, VETERANS_FILE)
    # Made private before a password is in it, then put in place whole.
    fd = os.open(path + ".tmp", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    os.fchmod(fd, 0o600)
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        f.write(json.dumps(kept, indent=1, sort_keys=True) + "\n")
    os.replace(path + ".tmp", path)


def config_home(world):
    """The player's XDG_CONFIG_HOME on this world: Mono's certificate store
    below it trusts the world's CA."""
    return os.path.join(world, "config", ".config")


def trust_store(world, ca, shared_tls=None):
    """Mono's certificate store of the world (below config_home), trusting
    the world's CA: the platform library's managed HTTPS reads it. The
    marker holds the digest of the CA the store trusts: a CA made anew (the
    old one running out) replaces the store's, which is made again from
    the new CA alone, so the store never trusts a CA the world left. With a
    shared CA (--tls), the store made from it is kept in the CA's folder
    once (it holds the CA's certificate only) and copied into each world:
    cert-sync, a Mono process, was a fifth of a test world's start."""
    config = os.path.join(world, "config")
    marker = os.path.join(config, ".trusted")
    with open(ca, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    try:
        with open(marker) as f:
            if f.read().strip() == digest:
                return
    except OSError:
        pass
    store = os.path.join(config_home(world), ".mono")
    if os.path.isdir(store):
        shutil.rmtree(store)
    peerlib.private_folder(config)
    peerlib.private_folder(config_home(world))
    if shared_tls:
        digest = copy_shared_store(shared_tls, ca, store)
    else:
        sync_store(config, ca)
    peerlib.write_atomic(marker, digest + "\n")


def sync_store(config, ca):
    """cert-sync's user store below `config` (HOME) trusting the CA alone."""
    env = dict(os.environ, HOME=config, XDG_CONFIG_HOME=os.path.join(config, ".config"))
    subprocess.run(["cert-sync", "--quiet", "--user", ca], env=env, stdout=subprocess.DEVNULL, check=True)


def copy_shared_store(tls, ca, store):
    """Copies the Mono store trusting the shared CA to `store` and returns
    the CA's digest. The store is made once in the CA's folder (made aside
    and renamed, so it is never seen half made), and the stores of CAs made
    before go; all of it, the CA's digest and the copy under the CA's lock,
    so a world starting beside one that finds a renewed CA neither copies a
    store being removed nor marks the new CA's store with the old digest."""
    with open(os.path.join(tls, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        with open(ca, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        kept = os.path.join(tls, "store-" + digest)
        if not os.path.isdir(kept):
            making = kept + ".new"
            if os.path.isdir(making):
                shutil.rmtree(making)
            peerlib.private_folder(making)
            sync_store(making, ca)
            os.rename(os.path.join(making, ".config", ".mono"), kept)
            shutil.rmtree(making)
            for name in os.listdir(tls):
                if name.startswith("store-") and name != os.path.basename(kept):
                    shutil.rmtree(os.path.join(tls, name), True)
        shutil.copytree(kept, store)
    return digest


def listening_socket(kept_port):
    """A listening socket on 127.0.0.1 for a peer the world hands it to: on
    the port kept from the last run, a free one (with a line) when another
    program holds that."""
    import socket
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        # As the peers' own servers bind: a port left in TIME_WAIT by the
        # last run is taken again.
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        peerlib.bind_kept_port(lambda port: s.bind(("127.0.0.1", port)), kept_port or 0, "page peer")
        s.listen(128)
    except OSError:
        s.close()
        raise
    return s


def peer_port_closed():
    import socket
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def add_account(args):
    with open(args.password_file) as f:
        password = f.read().strip()
    store = world_accounts.PlatformAccounts(peerlib.load_protocol(args.protocol),
                                            os.path.join(os.path.abspath(args.world), "accounts.json"))
    code, _ = store.register(args.name, password)
    if code != "0":
        print("world: the account %s is not registered (code %s)" % (args.name, code), file=sys.stderr)
        return 1
    print("world: account %s registered" % args.name)
    return 0


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = ap.add_subparsers(dest="command", required=True)
    s = sub.add_parser("start")
    s.add_argument("--world", required=True)
    s.add_argument("--protocol", required=True)
    s.add_argument("--kit", required=True, help="the content kit (its Server/ scenarios and Tables/)")
    s.add_argument("--fresh", action="store_true", help="start a new world")
    s.add_argument("--tls", help="folder of a test CA shared with other worlds and fixtures (default: the world's "
                                 "own, DIR/tls)")
    s.add_argument("--dead", choices=PEERS, help="leave this peer out: its address answers nothing")
    s.add_argument("--bundles", help="the game data's bundles folder, downloaded from the game server")
    s.add_argument("--guided", action="store_true",
                   help="a new player starts with no guide progress and meets the guides (else a new player starts "
                        "on the kit's record, which has finished them)")
    s.add_argument("--hold", action="append", metavar="NAME",
                   help="the game server carries out the first request of this registry path name and holds its "
                        "answer back (a server that does not answer); may be given more than once")
    s.add_argument("--down", action="append", metavar="NAME",
                   help="the game server is down for the first request of this registry path name: it is not carried "
                        "out and gets a 503 at once; the later ones are answered; may be given more than once")
    t = sub.add_parser("stop")
    t.add_argument("--world", required=True)
    a = sub.add_parser("account")
    a.add_argument("--world", required=True)
    a.add_argument("--protocol", required=True)
    a.add_argument("name")
    a.add_argument("password_file")
    args = ap.parse_args(argv)
    try:
        if args.command == "start":
            start_world(args)
            return 0
        if args.command == "account":
            return add_account(args)
        stop_world(os.path.abspath(args.world))
        return 0
    except WorldError as e:
        print("world: %s" % e, file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
