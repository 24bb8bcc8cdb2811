#!/usr/bin/env python3
"""Starts and stops one local peer for a CTest fixture.

  peer_ctl.py start PEER --state DIR --protocol protocol.json [--scenario FILE]
                                  [--content DIR]  (game_server: its content folder)
  peer_ctl.py stop --state DIR

start empties the state folder, makes the test CA (in DIR/tls, or the shared
folder --tls names, once), writes a
deployment file for the client (DIR/deployment.json: the peer's address, the
CA file, freshly generated keys), starts the peer in its own session and
returns once the peer has written its port (within a second on a quiet
machine; a minute at most). stop ends the peer whose pid the state folder holds,
and only that process.
"""
import argparse
import json
import os
import secrets
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import peerlib  # noqa: E402

PEERS = {"game_server": "game_server.py", "ad_event": "ad_event.py", "social": "social.py", "payment": "payment.py",
         "pages": "pages.py"}


def peer_command(peer):
    """The command that starts a peer (its arguments follow): its script
    run by launch.py, which imports it, so that its compiled code is kept
    between starts; the script's path is on the command line, where a stop
    finds it."""
    return peerlib.python_command() + [os.path.join(HERE, "launch.py"), os.path.join(HERE, PEERS[peer])]


def make_keys(state, protocol):
    """Fresh per fixture: no key or secret is fixed anywhere. The peer reads
    them from keys.json, the client from the deployment file."""
    names = protocol["Deployment"]
    keys = {
        names["AdKey"]: secrets.token_hex(12),  # 24 ASCII characters
        names["AdIv"]: secrets.token_hex(4),  # 8 ASCII characters
        names["SigningSecret"]: secrets.token_hex(16),
        names["AccountKey"]: secrets.token_hex(16),
        names["AppKey"]: "app" + secrets.token_hex(4),
        names["AppSecret"]: secrets.token_hex(16),
    }
    # The store's receipt key: the private half for the store layer, the
    # public half for the payment platform. Made by openssl, as the test CA
    # is: loading the cryptography package for it was a third of a peer
    # fixture's own start.
    private_pem = peerlib.openssl_output("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256")
    private_file = os.path.join(state, "store.private.pem")
    with open(os.open(private_file, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "wb") as f:
        f.write(private_pem)
    with open(os.path.join(state, "store.public.pem"), "wb") as f:
        f.write(peerlib.openssl_output("pkey", "-pubout", input=private_pem))
    keys[names["StoreKeyFile"]] = private_file
    path = os.path.join(state, "keys.json")
    peerlib.write_atomic(path, json.dumps(keys, indent=1, sort_keys=True) + "\n")
    return path, keys


def add_address(doc, protocol, peer, port):
    """Adds the addresses a client reaches the peer on to a deployment."""
    names = protocol["Deployment"]
    address = "https://127.0.0.1:%d" % port
    if peer == "game_server":
        doc[names["ServerAddress"]] = address
        doc[names["DownloadAddress"]] = address + peerlib.SECOND_FORM_BASE
    elif peer == "ad_event":
        doc[names["AdEventAddress"]] = address + protocol["AdEvent"]["Path"]
    elif peer == "social":
        doc[names["SocialAddress"]] = address
    elif peer == "payment":
        doc[names["PlatformAddress"]] = address
        # The native payment's three server pairs all lead to this peer.
        for pair in ("PaymentTestAddress", "PaymentReleaseAddress", "PaymentOtherAddress"):
            doc[names[pair]] = address
    elif peer == "pages":
        doc[names["PageAddress"]] = address


def write_deployment(state, protocol, peer, port, ca_file, keys):
    names = protocol["Deployment"]
    doc = dict(keys)
    doc.update({names["AllowedHosts"]: ["127.0.0.1"], names["CaFile"]: ca_file})
    add_address(doc, protocol, peer, port)
    peerlib.write_atomic(os.path.join(state, "deployment.json"), json.dumps(doc, indent=1, sort_keys=True) + "\n")


def start(args):
    try:
        peerlib.require_loopback(args.host)
    except peerlib.PeerError as e:
        print("peer_ctl: %s" % e, file=sys.stderr)
        return 1
    state = peerlib.fresh_state(os.path.abspath(args.state))
    tls = os.path.abspath(args.tls) if args.tls else os.path.join(state, "tls")
    paths = peerlib.make_test_ca(tls)
    protocol = peerlib.load_protocol(args.protocol)
    keys_file, keys = make_keys(state, protocol)
    command = peer_command(args.peer) + ["--state", state, "--protocol", args.protocol, "--tls", tls, "--host",
                                         args.host]
    if args.peer in ("ad_event", "social", "payment"):
        command += ["--keys", keys_file]
    if args.scenario:
        command += ["--scenario", os.path.abspath(args.scenario)]
    if args.content:
        if args.peer != "game_server":
            print("peer_ctl: only the game server serves a content folder", file=sys.stderr)
            return 1
        command += ["--content", os.path.abspath(args.content)]
    with open(os.path.join(state, "peer.stderr"), "w") as err:
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=err, stderr=err,
                                   start_new_session=True, close_fds=True)
    try:
        port = peerlib.wait_for_port(os.path.join(state, "port"), process=process)
    except peerlib.PeerError as e:
        process.kill()
        with open(os.path.join(state, "peer.stderr")) as f:
            print("peer_ctl: %s\n%s" % (e, f.read()), file=sys.stderr)
        return 1
    write_deployment(state, protocol, args.peer, port, paths["ca.pem"], keys)
    print("peer_ctl: %s on 127.0.0.1:%d (pid %d)" % (args.peer, port, process.pid))
    return 0


def running(pid):
    # A peer whose parent has gone may stay a zombie until its new parent
    # reaps it: that counts as ended.
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def is_peer(pid):
    """Whether pid is a live process running one of the peers' scripts: a pid
    file left by a peer that has ended may name a process that took the pid
    since, which is never signalled."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            command = f.read().split(b"\0")
    except OSError:
        return False
    scripts = [("/" + script).encode() for script in PEERS.values()]
    return running(pid) and any(part.endswith(script) for part in command for script in scripts)


def stop(args):
    pid_file = os.path.join(os.path.abspath(args.state), "pid")
    try:
        with open(pid_file) as f:
            text = f.read().strip()
    except FileNotFoundError:
        print("peer_ctl: no peer recorded in %s" % pid_file)
        return 0
    except OSError as e:
        print("peer_ctl: %s cannot be read (%s); no peer is stopped" % (pid_file, e.strerror), file=sys.stderr)
        return 1
    if not text.isdigit() or int(text) <= 1:
        # Never a guess at which process to signal.
        print("peer_ctl: %s holds no pid (%r); no peer is stopped" % (pid_file, text[:40]), file=sys.stderr)
        return 1
    pid = int(text)
    if not is_peer(pid):
        print("peer_ctl: the pid %d of %s is no running peer; nothing is stopped" % (pid, pid_file))
        os.remove(pid_file)
        return 0
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return 0
    deadline = time.monotonic() + 3
    while time.monotonic() < deadline:
        if not running(pid):
            break
        time.sleep(0.02)
    else:
        os.kill(pid, signal.SIGKILL)
    os.remove(pid_file)
    return 0


def main(argv):
    ap = argparse.ArgumentParser()
    sub = ap.add_subparsers(dest="command", required=True)
    s = sub.add_parser("start")
    s.add_argument("peer", choices=sorted(PEERS))
    s.add_argument("--state", required=True)
    s.add_argument("--protocol", required=True)
    s.add_argument("--scenario")
    s.add_argument("--content")
    s.add_argument("--tls", help="folder of the test CA, shared by fixtures (default: the state folder's tls/)")
    s.add_argument("--host", default="127.0.0.1")
    t = sub.add_parser("stop")
    t.add_argument("--state", required=True)
    args = ap.parse_args(argv)
    return start(args) if args.command == "start" else stop(args)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
