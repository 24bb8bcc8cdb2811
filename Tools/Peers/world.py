#!/usr/bin/env python3
"""Starts and stops the local peers of the playable world: every peer the
game talks to, on loopback with ports they choose, their state kept in one
world folder between runs.

  world.py start --world DIR --protocol protocol.json --kit GameContent [--fresh]
  world.py stop --world DIR
  world.py account --world DIR --protocol protocol.json NAME PASSWORD_FILE

start checks the folder's layout (DIR/layout; a folder of another layout is
refused with one line naming -fresh; --fresh empties it first), keeps the
keys, the test CA and each peer's state (DIR/<peer>/) from earlier runs,
writes the game server's world (DIR/scenario.json) from the kit's server
scenarios and links its content folder's tables to the kit's
(DIR/content/tables), starts the peers, records their pids (DIR/pids, one "<peer>
<pid>" a line) and writes the one deployment file of the player
(DIR/deployment.json: every peer's address, the keys, the CA file, the
scramble key of the saved login). stop ends exactly the recorded processes
(each checked to be that peer before it is signalled). account registers an
account at the platform peer's account store, as the registration screen
does, with the password read from a file.
"""
import argparse
import json
import os
import secrets
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import game_friends  # noqa: E402
import peer_ctl  # noqa: E402
import peerlib  # noqa: E402
import world_accounts  # noqa: E402

# The world folder's layout: a folder written by another layout is refused.
LAYOUT = "korva-world 1"
# Started in this order; the game server's socket channel runs in its process.
PEERS = ("game_server", "payment", "pages", "ad_event", "social")
# The kit's server scenarios that make the game server's world, in the order
# their answers are merged (a later family never overrides an earlier path).
FAMILIES = ("player", "cards", "lineups", "battle", "shops", "friends", "mail", "groups", "territory", "rewards")
# The scenario members that turn on the game server's own stateful worlds.
WORLD_MEMBERS = ("player", "friends", "groups", "rewards", "territory", "lineups", "shop", "campaign", "maze",
                 "regions", "activity", "inventory")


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
    os.makedirs(world, exist_ok=True)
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
    with open(path) as f:
        return path, json.load(f)


def world_scenario(kit, protocol):
    """The game server's world: the kit's server answers, merged family by
    family, and the members that make the server keep a player's state."""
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
    # record is the template of a new player.
    template = answers.pop("Player", {}).get("data", {})
    scenario.setdefault("player", {"template": template})
    for name in ("RoleCreate", "AccountLogin"):
        answers.pop(name, None)
    # The server keeps each player's friends, requests and mails: the kit's
    # mail list is every new player's mailbox, and the routes the friends
    # world answers lose their fixed answers. The socket channel's log-in
    # values are the server's own, for its own channel.
    mails = answers.pop("MailList", {}).get("data", [])
    scenario.setdefault("friends", {"mails": mails})
    for name in list(answers):
        if name in game_friends.ROUTES or name == "SocketIdentity":
            answers.pop(name)
    scenario["answers"] = answers
    return scenario


def world_content(world, kit):
    """The game server's content folder: its tables/ is the kit's Tables
    folder (linked anew at each start, so the world serves the kit's current
    tables, which the game's readers take)."""
    content = os.path.join(world, "content")
    os.makedirs(content, exist_ok=True)
    tables = os.path.join(content, "tables")
    if os.path.islink(tables) or os.path.isfile(tables):
        os.remove(tables)
    elif os.path.isdir(tables):
        shutil.rmtree(tables)
    os.symlink(os.path.abspath(os.path.join(kit, "Tables")), tables)
    return content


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


def stop_world(world):
    for peer, pid in read_pids(world):
        if not running_peer(pid, peer):
            continue
        os.kill(pid, signal.SIGTERM)
        deadline = time.monotonic() + 3
        while running_peer(pid, peer) and time.monotonic() < deadline:
            time.sleep(0.02)
        if running_peer(pid, peer):
            os.kill(pid, signal.SIGKILL)
    try:
        os.remove(os.path.join(world, "pids"))
    except OSError:
        pass


def start_world(args):
    world = os.path.abspath(args.world)
    new = check_layout(world, args.fresh)
    # Peers of an earlier run that did not end (a killed run command) go first.
    stop_world(world)
    protocol = peerlib.load_protocol(args.protocol)
    tls = os.path.join(world, "tls")
    paths = peerlib.make_test_ca(tls)
    keys_file, keys = world_keys(world, protocol)
    scenario_file = os.path.join(world, "scenario.json")
    peerlib.write_atomic(scenario_file, json.dumps(world_scenario(args.kit, protocol), indent=1,
                                                   ensure_ascii=False) + "\n")
    accounts = os.path.join(world, "accounts.json")
    names = protocol["Deployment"]
    doc = dict(keys)
    doc.update({names["AllowedHosts"]: ["127.0.0.1"], names["CaFile"]: paths["ca.pem"]})
    started = []
    try:
        for peer in PEERS:
            state = os.path.join(world, peer)
            os.makedirs(state, exist_ok=True)
            for stale in ("port", "pid", "socket_port"):
                if os.path.exists(os.path.join(state, stale)):
                    os.remove(os.path.join(state, stale))
            if peer == "payment":
                shutil.copyfile(os.path.join(world, "keys", "store.public.pem"),
                                os.path.join(state, "store.public.pem"))
            command = [sys.executable, os.path.join(HERE, peer_ctl.PEERS[peer]), "--state", state, "--protocol",
                       args.protocol, "--tls", tls]
            if peer in ("ad_event", "social", "payment"):
                command += ["--keys", keys_file]
            if peer in ("game_server", "payment"):
                command += ["--accounts", accounts]
            if peer == "game_server":
                command += ["--scenario", scenario_file, "--content", world_content(world, args.kit)]
            if args.dead == peer:
                # A dead peer: its address is taken and closed again, so the
                # player meets a refused connection there.
                port = peer_port_closed()
            else:
                with open(os.path.join(state, "peer.stderr"), "a") as err:
                    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=err, stderr=err,
                                               start_new_session=True, close_fds=True)
                started.append((peer, process.pid))
                with open(os.path.join(world, "pids"), "a") as f:
                    f.write("%s %d\n" % (peer, process.pid))
                port = peerlib.wait_for_port(os.path.join(state, "port"), process=process)
            peer_ctl.add_address(doc, protocol, peer, port)
    except (peerlib.PeerError, OSError) as e:
        stop_world(world)
        raise WorldError("a peer did not start: %s" % e)
    deployment = os.path.join(world, "deployment.json")
    peerlib.write_atomic(deployment, json.dumps(doc, indent=1, sort_keys=True) + "\n")
    os.chmod(deployment, 0o600)
    print("world: %s world in %s: %s" % ("a new" if new else "the kept", world,
                                         ", ".join("%s (pid %d)" % s for s in started)))
    return deployment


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
    s.add_argument("--dead", choices=PEERS, help="leave this peer out: its address answers nothing")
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
