#!/usr/bin/env python3
"""A client of the game server's socket channel that proves its wire format:
the six-byte Heart and its answer, the login with the values the login-data
request handed out, the 21-byte targeted line, channel lines, split packets,
a lone trailing byte, and bad lengths. Its framing is written here from the
wire format, apart from the peer's.

Needs the fixture's state folder in PEER_STATE and PROTOCOL_JSON.
"""
import http.client
import json
import os
import socket
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Tools", "Peers"))
import peerlib  # noqa: E402

# A peer this process starts ends with it, however it ends (the peers'
# KORVA_PEER_OWNER).
os.environ.setdefault("KORVA_PEER_OWNER", str(os.getpid()))

STATE = os.environ.get("PEER_STATE", "")
PEER_CTL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Tools", "Peers", "peer_ctl.py")
PROTOCOL = peerlib.load_protocol(os.environ["PROTOCOL_JSON"]) if "PROTOCOL_JSON" in os.environ else None


def string(text):
    data = text.encode("utf-8")
    return struct.pack("<i", len(data)) + data


def frame(message_id, body=b""):
    return struct.pack("<iH", 2 + len(body), message_id) + body


class Channel:
    def __init__(self, host, port, ca):
        raw = socket.create_connection((host, port), timeout=5)
        self.sock = peerlib.client_context(ca).wrap_socket(raw, server_hostname=host)
        self.buffer = b""

    def send(self, data):
        self.sock.sendall(data)

    def packet(self):
        """The next whole packet, however the stream was cut."""
        while True:
            if len(self.buffer) >= 4:
                (length,) = struct.unpack_from("<i", self.buffer)
                if len(self.buffer) >= 4 + length:
                    data, self.buffer = self.buffer[:4 + length], self.buffer[4 + length:]
                    return data
            piece = self.sock.recv(65536)
            if not piece:
                return None
            self.buffer += piece

    def close(self):
        self.sock.close()


class GameSocketWire(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not STATE or PROTOCOL is None:
            raise unittest.SkipTest("PEER_STATE and PROTOCOL_JSON name the fixture")
        deployment = peerlib.read_deployment(STATE)
        keys = PROTOCOL["Deployment"]
        cls.ca = deployment[keys["CaFile"]]
        cls.http_port = int(deployment[keys["ServerAddress"]].rsplit(":", 1)[1])
        cls.m = PROTOCOL["Members"]

    def log(self):
        return [e for e in peerlib.read_log(os.path.join(STATE, "requests.jsonl")) if e.get("channel") == "socket"]

    def login_values(self, player="u1"):
        """The login values the login-data request hands out to `player`
        (the peer's player header names the requesting player)."""
        connection = http.client.HTTPSConnection("127.0.0.1", self.http_port,
                                                 context=peerlib.client_context(self.ca), timeout=5)
        connection.request("GET", PROTOCOL["Paths"]["SocketIdentity"] + PROTOCOL["Query"]["RequestNumberPrefix"] + "1",
                           headers={"Korva-Peer-Player": player})
        doc = json.loads(connection.getresponse().read())
        connection.close()
        self.assertEqual(doc[self.m["Code"]], 1)
        return doc[self.m["Data"]]

    def login_answer(self, data, user):
        """Logs in with the values `data` as `user`; the LoginAck's result."""
        channel = Channel(data[self.m["SocketHost"]], data[self.m["SocketPort"]], self.ca)
        channel.send(frame(100, string(data[self.m["SocketTextA"]]) + string(user) +
                           string(data[self.m["SocketTextB"]]) + struct.pack("<i", int(data[self.m["SocketNumber"]]))))
        ack = channel.packet()
        self.assertEqual(struct.unpack_from("<iH", ack), (6, 101))
        return channel, struct.unpack_from("<i", ack, 6)[0]

    def open_logged_in(self, user):
        channel, accepted = self.login_answer(self.login_values(user), user)
        self.assertEqual(accepted, 1)
        return channel

    def test_heart_is_six_bytes_and_gets_its_answer(self):
        data = self.login_values()
        channel = Channel("127.0.0.1", data[self.m["SocketPort"]], self.ca)
        heart = bytes.fromhex("020000000100")
        self.assertEqual(frame(1), heart)
        channel.send(heart)
        self.assertEqual(channel.packet(), bytes.fromhex("020000000200"))
        channel.close()
        record = [e for e in self.log() if e["dir"] == "C" and e["id"] == 1][-1]
        self.assertEqual((record["length"], record["bytes"]), (2, 6))

    def test_a_login_with_values_never_handed_out_is_refused(self):
        data = self.login_values()
        channel = Channel("127.0.0.1", data[self.m["SocketPort"]], self.ca)
        channel.send(frame(100, string("forged") + string("u1") + string("forged") + struct.pack("<i", 5)))
        self.assertEqual(channel.packet(), struct.pack("<iHi", 6, 101, 0))
        channel.close()

    def test_login_values_are_the_players_they_were_issued_to_for_one_login(self):
        # Values issued to player 1001 do not log in player 2002, and are
        # spent by that attempt: 1001 cannot use them afterwards either.
        data = self.login_values("1001")
        channel, accepted = self.login_answer(data, "2002")
        self.assertEqual(accepted, 0)
        channel.close()
        channel, accepted = self.login_answer(data, "1001")
        self.assertEqual(accepted, 0, "values already presented once")
        channel.close()
        # Fresh values log 1001 in once; the same values again are refused.
        data = self.login_values("1001")
        first, accepted = self.login_answer(data, "1001")
        self.assertEqual(accepted, 1)
        again, accepted = self.login_answer(data, "1001")
        self.assertEqual(accepted, 0, "values are good for one login")
        first.close()
        again.close()
        records = [e for e in self.log() if e["dir"] == "C" and e["id"] == 100][-4:]
        self.assertEqual([(e["user_id"], e["accepted"]) for e in records],
                         [("2002", False), ("1001", False), ("1001", True), ("1001", False)])

    def test_login_values_go_to_no_request_without_a_player(self):
        connection = http.client.HTTPSConnection("127.0.0.1", self.http_port,
                                                 context=peerlib.client_context(self.ca), timeout=5)
        connection.request("GET", PROTOCOL["Paths"]["SocketIdentity"] + PROTOCOL["Query"]["RequestNumberPrefix"] + "1")
        doc = json.loads(connection.getresponse().read())
        connection.close()
        self.assertEqual(doc[self.m["Code"]], 0)
        self.assertNotIn(self.m["SocketTextA"], json.dumps(doc))

    def test_the_21_byte_targeted_line_reaches_its_target(self):
        target = self.open_logged_in("ab")
        sender = self.open_logged_in("zz")
        line = frame(111, struct.pack("<i", 101) + string("ab") + string("c"))
        self.assertEqual(len(line), 21)
        self.assertEqual(struct.unpack_from("<iHi", line), (17, 111, 101))
        sender.send(line)
        got = target.packet()
        self.assertEqual(struct.unpack_from("<iHi", got)[1:], (113, 101))
        texts, offset = [], 10
        for _ in range(4):
            (n,) = struct.unpack_from("<i", got, offset)
            texts.append(got[offset + 4:offset + 4 + n].decode())
            offset += 4 + n
        self.assertEqual(offset, len(got))
        # The sender's id and shown name (its id at a peer without players),
        # the target, the text.
        self.assertEqual(texts, ["zz", "zz", "ab", "c"])
        record = [e for e in self.log() if e["dir"] == "C" and e["id"] == 111][-1]
        self.assertEqual((record["bytes"], record["length"], record["kind"], record["to"], record["text"]),
                         (21, 17, 101, "ab", "c"))
        target.close()
        sender.close()

    def test_scripted_packets_split_and_trailing_byte(self):
        channel = self.open_logged_in("u7")
        notice = channel.packet()
        self.assertEqual(struct.unpack_from("<iHi", notice)[1:], (112, 100))
        self.assertIn("maintenance at noon".encode(), notice)
        ban = channel.packet()
        self.assertEqual(struct.unpack_from("<iHi", ban), (2 + 4 + 3, 117, 3))
        self.assertEqual(ban[10:], b"300")
        empty_target = channel.packet()
        self.assertEqual(len(empty_target), 26)  # four empty strings
        self.assertEqual(struct.unpack_from("<iH", empty_target), (22, 113))
        # One lone byte follows the last packet: less than any head.
        while not channel.buffer:
            channel.buffer += channel.sock.recv(100)
        self.assertEqual(channel.buffer, b"\x07")
        notes = [e.get("note") for e in self.log() if e["dir"] == "S"]
        self.assertIn("split", notes)
        self.assertIn("trailing byte", notes)
        channel.close()

    def test_hostile_string_counts_are_sent_in_whole_packets(self):
        channel = self.open_logged_in("u8")
        negative = channel.packet()
        self.assertEqual(struct.unpack_from("<iHii", negative)[1:], (112, 101, -1))
        self.assertEqual(len(negative), 10 + 4 + 3 * 4)
        past_end = channel.packet()
        (length, message_id, kind, count) = struct.unpack_from("<iHii", past_end)
        self.assertEqual((message_id, kind, count), (113, 101, 1000))
        self.assertEqual(length + 4, len(past_end))
        self.assertLess(len(past_end) - 14, count, "the count runs past the packet's end")
        channel.close()

    def test_bad_lengths_close_the_connection(self):
        for length in (1, -4, 131064):
            with self.subTest(length=length):
                data = self.login_values()
                channel = Channel("127.0.0.1", data[self.m["SocketPort"]], self.ca)
                channel.send(struct.pack("<iH", length, 1))
                self.assertIsNone(channel.packet())
                channel.close()
                self.assertEqual(self.log()[-1].get("error"), "bad length")


class SilentHeartbeat(unittest.TestCase):
    """A peer of its own (fresh state folder) whose scenario leaves Heart
    unanswered: the packet is recorded, no answer comes, and the
    connection still serves the next request."""

    @classmethod
    def setUpClass(cls):
        if PROTOCOL is None:
            raise unittest.SkipTest("PROTOCOL_JSON names the registry's table")
        cls.folder = tempfile.TemporaryDirectory()
        cls.state = os.path.join(cls.folder.name, "state")
        scenario = os.path.join(cls.folder.name, "silent.json")
        with open(scenario, "w") as f:
            json.dump({"socket": {"no_heartbeat_answer": True}}, f)
        started = subprocess.run(peerlib.python_command() + [PEER_CTL, "start", "game_server", "--state", cls.state,
                                  "--protocol", os.environ["PROTOCOL_JSON"], "--scenario", scenario,
                                  "--tls", os.path.join(cls.folder.name, "tls")],
                                 capture_output=True, text=True, timeout=60)
        if started.returncode != 0:
            cls.folder.cleanup()
            raise AssertionError("the peer did not start: " + started.stderr)

    @classmethod
    def tearDownClass(cls):
        subprocess.run(peerlib.python_command() + [PEER_CTL, "stop", "--state", cls.state], capture_output=True, timeout=30)
        cls.folder.cleanup()

    def test_heart_gets_no_answer_and_the_channel_stays_open(self):
        ca = peerlib.read_deployment(self.state)[PROTOCOL["Deployment"]["CaFile"]]
        with open(os.path.join(self.state, "socket_port")) as f:
            port = int(f.read())
        channel = Channel("127.0.0.1", port, ca)
        channel.send(frame(1))
        channel.sock.settimeout(0.5)
        with self.assertRaises(socket.timeout):
            channel.packet()
        channel.sock.settimeout(5)
        channel.send(frame(100, string("forged") + string("u1") + string("forged") + struct.pack("<i", 5)))
        self.assertEqual(channel.packet(), struct.pack("<iHi", 6, 101, 0))
        channel.close()
        log = peerlib.read_log(os.path.join(self.state, "requests.jsonl"))
        hearts = [e for e in log if e.get("channel") == "socket" and e["id"] == 1]
        self.assertEqual([e["dir"] for e in hearts], ["C"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
