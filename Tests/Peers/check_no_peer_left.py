#!/usr/bin/env python3
"""The end of a test run: no peer of this build tree is left running.

  check_no_peer_left.py BUILD_DIR

A peer of this tree is a process running one of the peers' scripts
(Tools/Peers) with a command line that names a path in BUILD_DIR (the
protocol registry every peer is given lies there), other than the run
command's playable world (BUILD_DIR/World), which a person may be playing
while the tests run. Each one found is named,
stopped by its pid (SIGTERM, then SIGKILL after three seconds) so that the
next run starts clean, and the check fails.
"""
import os
import signal
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "Tools", "Peers"))
import peer_ctl  # noqa: E402
import peerlib  # noqa: E402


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


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    left = peers_of(argv[1])
    if not left:
        print("check_no_peer_left: no peer of %s is running" % argv[1])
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
