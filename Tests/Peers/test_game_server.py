#!/usr/bin/env python3
"""A client of the game-server peer that proves its main request form:
address = server + path + request number + query string, GET or POST,
the echo header, the answer envelope, the codes 1314 and 10006, faults and
hostile answers, and the record of every request.

Needs the fixture's state folder in PEER_STATE (peer_ctl.py start) and the
registry's JSON table in PROTOCOL_JSON.
"""
import http.client
import json
import os
import socket
import ssl
import sys
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Tools", "Peers"))
import peerlib  # noqa: E402

STATE = os.environ.get("PEER_STATE", "")
PROTOCOL = peerlib.load_protocol(os.environ["PROTOCOL_JSON"]) if "PROTOCOL_JSON" in os.environ else None


class GameServerWire(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not STATE or PROTOCOL is None:
            raise unittest.SkipTest("PEER_STATE and PROTOCOL_JSON name the fixture")
        with open(os.path.join(STATE, "deployment.json")) as f:
            cls.deployment = json.load(f)
        keys = PROTOCOL["Deployment"]
        cls.base = urllib.parse.urlsplit(cls.deployment[keys["ServerAddress"]])
        cls.second_base = urllib.parse.urlsplit(cls.deployment[keys["DownloadAddress"]]).path
        cls.ca = cls.deployment[keys["CaFile"]]
        cls.paths = PROTOCOL["Paths"]
        cls.m = PROTOCOL["Members"]
        cls.h = PROTOCOL["Headers"]
        cls.number = 4711

    def connect(self):
        return http.client.HTTPSConnection(self.base.hostname, self.base.port,
                                           context=peerlib.client_context(self.ca), timeout=5)

    def address(self, name):
        # As the requester builds it: path, request number, query string.
        q = PROTOCOL["Query"]
        GameServerWire.number += 1
        return (self.paths[name] + q["RequestNumberPrefix"] + str(self.number) + q["GamePart"] + "g1" +
                q["LocalePart"] + "en" + q["ChannelPart"] + "c7" + q["StampPart"] +
                urllib.parse.quote("2026-12-17 10:00:00"))

    def send(self, name, form=None, echo=None, raw_path=None):
        connection = self.connect()
        headers = {self.h["Content"]: PROTOCOL["HeaderValues"]["Content"]}
        if echo:
            headers[self.h["EchoRequest"]] = echo
        body = urllib.parse.urlencode(form) if form is not None else None
        connection.request("POST" if body else "GET", raw_path or self.address(name), body=body, headers=headers)
        answer = connection.getresponse()
        data = answer.read()
        connection.close()
        return answer, data

    def last_record(self):
        return peerlib.read_log(os.path.join(STATE, "requests.jsonl"))[-1]

    def test_every_registry_path_answers_with_the_envelope(self):
        for name in sorted(self.paths):
            if name in ("Items", "Materials", "StepSave", "Peers", "Progress"):
                continue  # scripted answers, each checked by its own test
            with self.subTest(path=name):
                answer, data = self.send(name)
                self.assertEqual(answer.status, 200)
                doc = json.loads(data)
                self.assertEqual(doc[self.m["Code"]], 1)
                self.assertIn(self.m["Data"], doc)
                self.assertIsInstance(doc[self.m["Time"]], int)
                parts = doc[self.m["ServerTime"]].split("-")
                self.assertEqual(len(parts), 6)
                self.assertTrue(all(p.isdigit() for p in parts))
                record = self.last_record()
                self.assertEqual((record["name"], record["method"], record["request_number"]),
                                 (name, "GET", self.number))
                self.assertEqual(record["query"]["started"], "2026-12-17 10:00:00")

    def test_post_form_fields_are_recorded_in_order_and_echo_header_round_trips(self):
        fields = PROTOCOL["Fields"]
        answer, _ = self.send("Page", form=[(fields["Start"], "10"), (fields["Count"], "10")])
        echo = answer.getheader(self.h["EchoAnswer"])
        self.assertTrue(echo)
        record = self.last_record()
        self.assertEqual(record["method"], "POST")
        self.assertEqual(record["form"], [[fields["Start"], "10"], [fields["Count"], "10"]])
        self.assertEqual(record["content_type"], PROTOCOL["HeaderValues"]["Content"])
        self.assertIsNone(record["echo"])
        self.send("Cards", echo=echo)
        self.assertEqual(self.last_record()["echo"], echo)

    def test_refusals_and_error_number_1314(self):
        _, data = self.send("Items")
        doc = json.loads(data)
        self.assertEqual((doc[self.m["Code"]], doc[self.m["Message"]], doc[self.m["ErrorNumber"]]),
                         (0, "no items today", "77"))
        first = json.loads(self.send("StepSave")[1])
        self.assertEqual((first[self.m["Code"]], first[self.m["ErrorNumber"]]), (0, "1314"))
        second = json.loads(self.send("StepSave")[1])
        self.assertEqual(second[self.m["Code"]], 1)

    def test_a_claim_changes_the_next_reward_list(self):
        ids = lambda: [row["id"] for row in json.loads(self.send("RewardList")[1])[self.m["Data"]]]
        before = ids()
        self.assertIn(2, before)
        claim = json.loads(self.send("RewardClaim", form=[(PROTOCOL["Fields"]["Id"], "2")])[1])
        self.assertEqual(claim[self.m["Code"]], 1)
        self.assertEqual(ids(), [i for i in before if i != 2])

    def test_second_form_uses_its_own_code_and_10006(self):
        path = self.second_base + self.paths["Cards"]
        doc = json.loads(self.send(None, raw_path=path)[1])
        self.assertEqual(doc[self.m["Code2"]], 0)
        self.assertNotIn(self.m["Code"], doc)
        doc = json.loads(self.send(None, raw_path=path)[1])
        self.assertEqual(doc[self.m["Code2"]], 10006)
        self.assertEqual(self.last_record()["form_kind"], 2)

    def test_notices_version_and_kind(self):
        doc = json.loads(self.send("Progress")[1])
        self.assertEqual(doc[self.m["Notices"]], [{"msg": "maintenance at noon"}])
        self.assertEqual(doc[self.m["Version"]], {"tables": 7})
        self.assertEqual(doc[self.m["Kind"]], "daily")

    def test_faults_play_in_turn(self):
        answer, data = self.send("Materials")
        self.assertEqual((answer.status, data), (200, b""))
        answer, data = self.send("Materials")
        self.assertRaises(ValueError, json.loads, data)
        answer, data = self.send("Materials")
        self.assertEqual(answer.status, 500)
        answer, _ = self.send("Materials")
        self.assertEqual((answer.status, answer.getheader("Location")), (302, self.paths["Cards"]))
        with self.assertRaises((ConnectionError, http.client.RemoteDisconnected, ssl.SSLError)):
            self.send("Materials")
        started = time.monotonic()
        answer, _ = self.send("Materials")
        self.assertGreaterEqual(time.monotonic() - started, 0.25)
        self.assertEqual(answer.status, 200)

    def test_hostile_answer_is_sent_as_scripted(self):
        doc = json.loads(self.send("Peers")[1])
        data = doc[self.m["Data"]]
        self.assertEqual((data["count"], data["index"], data["name"]), (-5, 99999, "../../etc/passwd"))

    def test_unknown_path_is_404_and_recorded(self):
        answer, data = self.send(None, raw_path="/no/such/path?rid=1")
        self.assertEqual(answer.status, 404)
        self.assertEqual(json.loads(data)[self.m["Code"]], 0)
        self.assertEqual(self.last_record()["status"], 404)

    def test_tls_is_verified_against_the_test_ca_only(self):
        # The system's own trust store does not know the test CA.
        connection = http.client.HTTPSConnection(self.base.hostname, self.base.port,
                                                 context=ssl.create_default_context(), timeout=5)
        with self.assertRaises(ssl.SSLCertVerificationError):
            connection.request("GET", self.address("Player"))
        connection.close()
        # Nor does a plain-text client get an answer.
        with socket.create_connection((self.base.hostname, self.base.port), timeout=5) as plain:
            plain.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n\r\n")
            try:
                reply = plain.recv(100)
            except ConnectionResetError:
                reply = b""
            self.assertFalse(reply.startswith(b"HTTP/"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
