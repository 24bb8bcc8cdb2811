#!/usr/bin/env python3
"""The end of a test run: no peer of this run is left running.

  check_no_peer_left.py BUILD_DIR

A peer of this tree is a process running one of the peers' scripts
(Tools/Peers) with a command line that names a path in BUILD_DIR (the
protocol registry every peer is given lies there), other than the run
command's playable world (BUILD_DIR/World), which a person may be playing
while the tests run.

Of those, the check stops only the ones of its own run: a peer whose owner
(KORVA_PEER_OWNER in its environment: the test process that started it, or
the CTest run itself for a fixture's peer) is this run or one of its
processes, and a peer whose owner has ended but which has not ended with it
(no running test can be using it). This run is the nearest CTest process
above the check, else the check's parent. A peer owned by a process of
another run (a second CTest run in the same build folder) and a peer with no
owner (started by hand) are named and left alone. Each peer of this run is
named, stopped by its pid (SIGTERM, then SIGKILL after three seconds) so
that the next run starts clean, and the check fails.
"""
import os
import signal
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "Tools", "Peers"))
import peer_ctl  # noqa: E402
import peerlib  # noqa: E402


# A peer ends within a quarter of a second of its owner (peerlib's
# watch_owner); one whose owner has ended is given this long to do so.
OWNER_GONE_GRACE = 2.0


def stat_fields(pid):
    """The fields of /proc/<pid>/stat after the command name, None for no
    such process."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()
    except (OSError, IndexError):
        return None


def parent_of(pid):
    fields = stat_fields(pid)
    return int(fields[1]) if fields and len(fields) > 1 else 0


def command_name(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return ""


def ancestors(pid):
    """pid and every process above it, nearest first."""
    chain = []
    while pid > 0 and pid not in chain:
        chain.append(pid)
        pid = parent_of(pid)
    return chain


def this_run():
    """The run this check ends: the nearest CTest process above it, else the
    process that started it."""
    for pid in ancestors(os.getppid()):
        if command_name(pid) == "ctest":
            return pid
    return os.getppid()


def owner_of(pid):
    """The pid KORVA_PEER_OWNER gave the peer, None when it has none."""
    try:
        with open("/proc/%d/environ" % pid, "rb") as f:
            entries = f.read().split(b"\0")
    except OSError:
        return None
    for entry in entries:
        if entry.startswith(b"KORVA_PEER_OWNER="):
            text = entry.split(b"=", 1)[1]
            return int(text) if text.isdigit() and int(text) > 1 else None
    return None


def owner_alive(owner, peer_born):
    """Whether the owner still runs: a process by that pid that started
    after the peer took the pid since the owner ended."""
    born = peerlib.process_start_time(owner)
    return born is not None and int(born) <= int(peer_born)


def peers_of(build):
    build = os.path.realpath(build).encode() + b"/"
    scripts = [("/" + script).encode() for script in peer_ctl.PEERS.values()]
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) == os.getpid():
            continue
        try:
            with open("/proc/%s/cmdline" % name, "rb") as f:
                command = [part for part in f.read().split(b"\0") if part]
        except OSError:
            continue
        if not any(part.endswith(script) for part in command for script in scripts):
            continue
        # Only absolute paths count: a relative one would be read against
        # this check's own folder, which may lie in the tree.
        paths = [part if part.startswith(build) else os.path.realpath(part.decode(errors="replace")).encode()
                 for part in command if part.startswith(b"/")]
        if not any(path.startswith(build) for path in paths):
            continue
        # The playable world of the run command (BUILD_DIR/World) is a
        # person's, never a test's.
        if any(path.startswith(build + b"World/") for path in paths):
            continue
        born = peerlib.process_start_time(int(name))
        if born is not None:
            found.append((int(name), born, b" ".join(command).decode(errors="replace")))
    return found


def of_this_run(found, run):
    """The peers of `found` that belong to this run; the others are named
    and left alone. A peer whose owner has ended is waited for a moment
    first, as it ends by itself."""
    ours, orphans = [], []
    for pid, born, command in found:
        owner = owner_of(pid)
        if owner is None:
            print("check_no_peer_left: peer pid %d has no owner (started by hand?); left alone: %s" % (pid, command))
        elif not owner_alive(owner, born):
            orphans.append((pid, born, command))
        elif run in ancestors(owner):
            ours.append((pid, born, command))
        else:
            print("check_no_peer_left: peer pid %d belongs to another run (its owner %d is still running); "
                  "left alone" % (pid, owner))
    deadline = time.monotonic() + OWNER_GONE_GRACE
    for pid, born, command in orphans:
        while peerlib.process_start_time(pid) == born and time.monotonic() < deadline:
            time.sleep(0.05)
        if peerlib.process_start_time(pid) == born:
            ours.append((pid, born, command + " (its owner has ended)"))
    return ours


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    left = of_this_run(peers_of(argv[1]), this_run())
    if not left:
        print("check_no_peer_left: no peer of this run in %s is running" % argv[1])
        return 0
    # A pid is signalled only while it is still the process found (its start
    # time unchanged), never one that took the pid since.
    def signal_peer(pid, born, sig):
        if peerlib.process_start_time(pid) == born:
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass

    for pid, born, command in left:
        print("check_no_peer_left: peer pid %d is still running: %s" % (pid, command))
        signal_peer(pid, born, signal.SIGTERM)
    deadline = time.monotonic() + 3
    for pid, born, _ in left:
        while peerlib.process_start_time(pid) == born and time.monotonic() < deadline:
            time.sleep(0.05)
        signal_peer(pid, born, signal.SIGKILL)
    print("check_no_peer_left: %d peer(s) were left running; stopped now" % len(left))
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
