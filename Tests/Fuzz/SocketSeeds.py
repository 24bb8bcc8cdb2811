"""Writes the socket codec target's seeds from the world's socket peer as it
is today: the peer's own connection answers a client's requests (heart,
login accepted and refused, entering a channel, a channel and a target
line) and sends the scripted packets of the peer's channel scenario, and
what it sends, in the order it sends it, makes each seed's stream. The
first byte of a seed is the target's piece count (1 to 4).

    python3 SocketSeeds.py PEERS_FOLDER SCENARIO FOLDER
"""
import json
import os
import shutil
import struct
import sys
import threading


class Capture:
    """What the peer's connection needs of its socket, its server and its
    record, with every byte it sends kept."""

    def __init__(self, scenario):
        self.sent = []
        self.scenario = scenario
        self.log = self
        self.logins = self

    # The server's record and login book.
    def record(self, entry):
        pass

    def accept(self, token, user, sign, stamp):
        return token == "good"

    def name_of(self, user):
        return "Name of " + user

    def broadcast(self, data, line=None):
        self.sent.append(data)

    def deliver(self, user, data, line=None):
        self.sent.append(data)

    # The connection's socket.
    def sendall(self, data):
        self.sent.append(data)

    def shutdown(self, how):
        pass


def connection(peer, capture, user):
    conn = peer.Connection.__new__(peer.Connection)
    conn.request = capture
    conn.server = capture
    conn.user = user
    conn.send_lock = threading.Lock()
    return conn


def login(peer, token, user):
    body = b"".join(peer.wire_string(t) for t in (token, user, "sign")) + struct.pack("<i", 7)
    return peer.LOGIN_REQ, body


def requests(peer):
    line = struct.pack("<i", 100)
    return [
        (peer.HEART, b""),
        login(peer, "bad", "u1"),
        (peer.ENTER_CHANNEL, peer.wire_string("world")),
        (peer.SEND_TO_CHANNEL, line + peer.wire_string("world") + peer.wire_string("hello, channel")),
        (peer.SEND_TO_TARGET, line + peer.wire_string("u2") + peer.wire_string("hello \u00e9\u4e2d")),
    ]


def main():
    peers, scenario_path, folder = sys.argv[1:4]
    sys.path.insert(0, peers)
    import game_socket as peer

    with open(scenario_path) as f:
        scenario = json.load(f).get("socket", {})
    # Written afresh, so no packet the peer no longer sends stays a seed.
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    streams = {}

    # One packet a seed for each answer, then the whole conversation.
    capture = Capture(scenario)
    conn = connection(peer, capture, "u1")
    for message_id, body in requests(peer):
        before = len(capture.sent)
        conn.dispatch(message_id, len(body) + 2, body)
        streams["answer-%d" % message_id] = b"".join(capture.sent[before:])
    streams["conversation"] = b"".join(capture.sent)

    # Each user's accepted login and what the scenario sends it after.
    users = sorted({item.get("user") for item in scenario.get("after_login", []) if item.get("user")})
    for user in users:
        capture = Capture(scenario)
        message_id, body = login(peer, "good", user)
        connection(peer, capture, None).dispatch(message_id, len(body) + 2, body)
        streams["after-login-" + user] = b"".join(capture.sent)

    capture = Capture(scenario)
    capture.sent.append(peer.territory_line(100, "u3", "u1", "the plot is taken"))
    streams["territory-line"] = b"".join(capture.sent)

    for index, (name, stream) in enumerate(sorted(streams.items())):
        if not stream:
            sys.exit("socket seeds: the peer sent nothing for " + name)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(bytes([index % 4]) + stream)


if __name__ == "__main__":
    main()
