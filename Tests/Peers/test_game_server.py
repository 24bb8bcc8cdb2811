#!/usr/bin/env python3
"""A client of the game-server peer that proves its main request form:
address = server + path + request number + query string, GET or POST,
the echo header, the answer envelope, the codes 1314 and 10006, faults and
hostile answers, and the record of every request.

Needs the fixture's state folder in PEER_STATE (peer_ctl.py start) and the
registry's JSON table in PROTOCOL_JSON.
"""
import base64
import http.client
import json
import os
import socket
import ssl
import struct
import sys
import time
import unittest
import urllib.parse
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Tools", "Peers"))
import peerlib  # noqa: E402

# A peer this process starts ends with it, however it ends (the peers'
# KORVA_PEER_OWNER).
os.environ.setdefault("KORVA_PEER_OWNER", str(os.getpid()))

STATE = os.environ.get("PEER_STATE", "")
CONTENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "content")
PROTOCOL = peerlib.load_protocol(os.environ["PROTOCOL_JSON"]) if "PROTOCOL_JSON" in os.environ else None


class WireClient(unittest.TestCase):
    number = 4711

    @classmethod
    def setUpClass(cls):
        if not STATE or PROTOCOL is None:
            raise unittest.SkipTest("PEER_STATE and PROTOCOL_JSON name the fixture")
        cls.deployment = peerlib.read_deployment(STATE)
        keys = PROTOCOL["Deployment"]
        cls.base = urllib.parse.urlsplit(cls.deployment[keys["ServerAddress"]])
        cls.second_base = urllib.parse.urlsplit(cls.deployment[keys["DownloadAddress"]]).path
        cls.ca = cls.deployment[keys["CaFile"]]
        cls.paths = PROTOCOL["Paths"]
        cls.m = PROTOCOL["Members"]
        cls.h = PROTOCOL["Headers"]


    def connect(self):
        return http.client.HTTPSConnection(self.base.hostname, self.base.port,
                                           context=peerlib.client_context(self.ca), timeout=5)

    def address(self, name):
        # As the requester builds it: path, request number, query string.
        q = PROTOCOL["Query"]
        WireClient.number += 1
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


class GameServerWire(WireClient):
    def test_every_registry_path_answers_with_the_envelope(self):
        for name in sorted(self.paths):
            if name in ("Items", "Materials", "StepSave", "Peers", "Progress"):
                continue  # scripted answers, each checked by its own test
            with self.subTest(path=name):
                answer, data = self.send(name)
                self.assertEqual(answer.status, 200)
                doc = json.loads(data)
                # The account services and the role creation refuse a
                # request without its form; the fixture's content folder
                # holds no skill table. A battle move without the token of a
                # started battle is refused too.
                if name in ("Register", "AccountLogin", "RoleCreate", "SkillTable", "FightMove", "FightMove2", "FightMove7",
                            "FightMove10"):
                    self.assertEqual(doc[self.m["Code"]], 0)
                # The mazes refuse a request without its maze and floor
                # (test_game_maze.py has them).
                elif name in ("MazeFloor", "MazeCell"):
                    self.assertEqual(doc[self.m["Code"]], 0)
                # The group services, the group's card exchange among them,
                # refuse a request without its form or from a player in no
                # group (test_game_groups.py has them).
                elif (name.startswith("Group") or name.startswith("Exchange")) and name not in (
                        "GroupMine", "GroupInfo", "GroupKinds", "GroupPermission", "GroupChange", "GroupEntry"):
                    self.assertEqual(doc[self.m["Code"]], 0)
                # The campaign refuses a request that names no stage or
                # challenge of the player's (test_game_campaign.py has them).
                elif name in ("CampaignOpponents", "ChallengeRefresh", "ChallengeReset", "StageRun", "StageState",
                              "StageAttempt", "StageMultiRun"):
                    self.assertEqual(doc[self.m["Code"]], 0)
                elif name != "GameEntry":
                    self.assertEqual(doc[self.m["Code"]], 1)
                self.assertEqual(doc[self.m["Code"]], self.last_record()["code"])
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

    def test_hostile_answers_play_in_turn(self):
        data = lambda: json.loads(self.send("Peers")[1])[self.m["Data"]]
        self.assertEqual(data(), {"count": -1, "list": [1, 2, 3]})
        huge = data()["list"]
        self.assertEqual((len(huge), huge[0], huge[-1]), (250000, 0, 249999))
        self.assertEqual(data(), {"index": 2 ** 31, "list": [5]})
        name = data()["picture"]
        self.assertTrue(name.startswith("../") and name.count("..") >= 4, name)
        raw = data()
        self.assertEqual((raw["count"], raw["index"], raw["name"]), (-5, 99999, "../../etc/passwd"))

    def test_unknown_path_is_404_and_recorded(self):
        answer, data = self.send(None, raw_path="/no/such/path?rid=1")
        self.assertEqual(answer.status, 404)
        self.assertEqual(json.loads(data)[self.m["Code"]], 0)
        self.assertEqual(self.last_record()["status"], 404)

    def test_an_unusable_length_closes_the_connection(self):
        # The bytes after a refused length are never read as a request of
        # their own: the refusal ends the connection.
        context = peerlib.client_context(self.ca)
        for length in (b"99999999999", b"-1", b"many"):
            with context.wrap_socket(socket.create_connection((self.base.hostname, self.base.port), timeout=5),
                                     server_hostname=self.base.hostname) as tls:
                tls.sendall(b"POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: " + length +
                            b"\r\n\r\nGET /smuggled HTTP/1.1\r\nHost: a\r\n\r\n")
                answer = b""
                while True:
                    chunk = tls.recv(65536)
                    if not chunk:
                        break
                    answer += chunk
            self.assertEqual(answer.count(b"HTTP/1.1 "), 1, answer)
            self.assertIn(b"HTTP/1.1 400", answer)
        self.assertNotIn("/smuggled", [entry["path"] for entry in
                                       peerlib.read_log(os.path.join(STATE, "requests.jsonl"))])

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


def read_picture_code(png):
    """Reads the digits back from the picture-code PNG: 8-bit grey, rows
    without filters, 3x5 cells of 4 pixels per digit, one blank cell
    between digits and round the edge."""
    assert png.startswith(b"\x89PNG\r\n\x1a\n")
    offset, chunks = 8, {}
    while offset < len(png):
        (length,) = struct.unpack(">I", png[offset:offset + 4])
        kind = png[offset + 4:offset + 8]
        chunks[kind] = chunks.get(kind, b"") + png[offset + 8:offset + 8 + length]
        offset += 12 + length
    width, height = struct.unpack(">II", chunks[b"IHDR"][:8])
    raw = zlib.decompress(chunks[b"IDAT"])
    rows = [raw[y * (width + 1) + 1:(y + 1) * (width + 1)] for y in range(height)]
    shapes = {}
    for digit, shape in enumerate(["111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                   "101101111001001", "111100111001111", "111100111101111", "111001001001001",
                                   "111101111101111", "111101111001111"]):
        shapes[shape] = str(digit)
    code = ""
    for i in range((width // 4 - 1) // 4):
        cells = "".join("1" if rows[(cy + 1) * 4 + 1][(1 + i * 4 + cx) * 4 + 1] < 128 else "0"
                        for cy in range(5) for cx in range(3))
        code += shapes[cells]
    return code


class AccountsAndContent(WireClient):
    """The server's own services, for the paths the scenario leaves open."""

    def post(self, name, fields):
        return json.loads(self.send(name, form=fields)[1])

    def picture(self):
        data = self.post("PictureCode", [])[self.m["Data"]]
        return data[self.m["Ticket"]], read_picture_code(base64.b64decode(data[self.m["Picture"]]))

    def register(self, name, password="correct horse"):
        f = PROTOCOL["Fields"]
        ticket, code = self.picture()
        return self.post("Register", [(f["Name"], name), (f["Password"], password), (f["Ticket"], ticket),
                                      (f["PictureCode"], code)])

    def test_registration_needs_the_code_its_picture_shows_once(self):
        f = PROTOCOL["Fields"]
        ticket, code = self.picture()
        self.assertRegex(code, r"^[0-9]{4}$")
        wrong = "%04d" % ((int(code) + 1) % 10000)
        form = [(f["Name"], "ana"), (f["Password"], "pw-ana"), (f["Ticket"], ticket)]
        refused = self.post("Register", form + [(f["PictureCode"], wrong)])
        self.assertEqual((refused[self.m["Code"]], refused[self.m["ErrorNumber"]]), (0, "403"))
        # The ticket was spent by the failed attempt.
        again = self.post("Register", form + [(f["PictureCode"], code)])
        self.assertEqual((again[self.m["Code"]], again[self.m["ErrorNumber"]]), (0, "403"))
        done = self.register("ana", "pw-ana")
        self.assertEqual(done[self.m["Code"]], 1, done)
        account = done[self.m["Data"]]
        lg = PROTOCOL["Login"]
        self.assertEqual(account[lg["AccountFirst"]], "ana")
        self.assertEqual(account[self.m["Server"]], self.deployment[PROTOCOL["Deployment"]["ServerAddress"]])
        self.assertTrue(account[lg["AccountRequired"]] and account[lg["AccountThird"]])
        taken = self.register("ana")
        self.assertEqual((taken[self.m["Code"]], taken[self.m["ErrorNumber"]]), (0, "409"))
        missing = self.post("Register", [(f["Name"], "bo")])
        self.assertEqual((missing[self.m["Code"]], missing[self.m["ErrorNumber"]]), (0, "400"))
        with open(os.path.join(STATE, "accounts.json")) as stored:
            self.assertNotIn("pw-ana", stored.read())
        with open(os.path.join(STATE, "requests.jsonl")) as record:
            self.assertNotIn("pw-ana", record.read())

    def test_game_login_takes_only_the_values_the_registration_issued(self):
        lg = PROTOCOL["Login"]
        account = self.register("cy")[self.m["Data"]]
        form = [(lg["FieldDevice"], "dev1"), (lg["FieldAccount"], account[lg["AccountFirst"]]),
                (lg["FieldSession"], account[lg["AccountSecond"]]), (lg["FieldGame"], "g1"),
                (lg["FieldUid"], account[lg["AccountRequired"]]), (lg["FieldSign"], account[lg["AccountThird"]]),
                (lg["FieldExtra"], "")]
        login = self.post("AccountLogin", form)
        self.assertEqual(login[self.m["Code"]], 1, login)
        self.assertEqual(login[self.m["Data"]][lg["AccountId"]], account[lg["AccountId"]])
        self.assertEqual([k for k, _ in self.last_record()["form"]], [k for k, _ in form])
        recorded = dict(self.last_record()["form"])
        self.assertEqual((recorded[lg["FieldSession"]], recorded[lg["FieldSign"]]), ("(secret)", "(secret)"))
        entry = json.loads(self.send("GameEntry")[1])
        self.assertEqual(entry[self.m["Code"]], 1)
        self.assertRegex(entry[self.m["Data"]][lg["EntryValue"]], r"^[0-9a-f]{16}$")
        forged = [(k, v + "x" if k == lg["FieldSign"] else v) for k, v in form]
        refused = self.post("AccountLogin", forged)
        self.assertEqual((refused[self.m["Code"]], refused[self.m["ErrorNumber"]]), (0, "401"))

    def test_role_names_are_checked_again_by_the_server(self):
        r = PROTOCOL["Role"]
        cases = [("Aren", 1), ("BigDAMNer", 0), ("dAmN", 0), ("Ann\\Lee", 0), ("a--b", 0), ("x@y", 0), ("zzzzzzzz", 0),
                 ("  ", 0), ("\u30a2\u30ec\u30f3", 1)]
        for name, code in cases:
            with self.subTest(name=name):
                answer = self.post("RoleCreate", [(r["NameField"], name), (r["ExtraField"], "000000"),
                                                  (r["GenderField"], "0")])
                self.assertEqual(answer[self.m["Code"]], code, answer)
                if code == 0:
                    self.assertEqual(answer[self.m["ErrorNumber"]], "422")
                self.assertEqual(self.last_record()["code"], code)

    def test_server_list_names_this_server(self):
        servers = json.loads(self.send("ServerList")[1])[self.m["Data"]]
        self.assertEqual([s[self.m["ServerAddressMember"]] for s in servers],
                         [self.deployment[PROTOCOL["Deployment"]["ServerAddress"]]])
        self.assertEqual(servers[0][self.m["ServerState"]], 1)

    def test_content_folder_tables_bundles_and_pictures(self):
        table = json.loads(self.send("CardTable")[1])
        self.assertEqual(table[self.m["Code"]], 1)
        with open(os.path.join(CONTENT, "tables", "cards.json")) as f:
            self.assertEqual(table[self.m["Data"]], json.load(f))
        missing = json.loads(self.send("SkillTable")[1])
        self.assertEqual((missing[self.m["Code"]], missing[self.m["ErrorNumber"]]), (0, "404"))
        c = PROTOCOL["Content"]
        index = c["IndexPrefix"] + c["PlatformFolder"] + c["BundleSuffix"]
        bundle_path = self.second_base + "/" + c["BundleFolder"] + c["PlatformFolder"] + "/" + index
        answer, data = self.send(None, raw_path=bundle_path)
        with open(os.path.join(CONTENT, "bundles", c["PlatformFolder"], index), "rb") as f:
            self.assertEqual((answer.status, data), (200, f.read()))
        answer, data = self.send(None, raw_path=c["PictureBase"] + "gem.png")
        with open(os.path.join(CONTENT, "pictures", "gem.png"), "rb") as f:
            self.assertEqual((answer.status, data), (200, f.read()))
        # Names that would leave the content folder, and files it lacks.
        for path in (self.second_base + "/" + c["BundleFolder"] + "../tables/cards.json",
                     self.second_base + "/" + c["BundleFolder"] + "%2e%2e/tables/cards.json",
                     c["PictureBase"] + "..%2f..%2fgame_server_main_form.json",
                     c["PictureBase"] + "none.png"):
            with self.subTest(path=path):
                answer, _ = self.send(None, raw_path=path)
                self.assertEqual(answer.status, 404)

    def test_a_battle_keeps_its_moves_and_its_next_answer_plays_them(self):
        b = PROTOCOL["Battle"]
        answer, data = self.send("FightMode7", {PROTOCOL["Fields"]["Common"]: "1"})
        first = json.loads(data)[self.m["Data"]]
        token = first[b["TokenMember"]]
        self.assertEqual(first[b["ResultMember"]], "0")
        kinds = {int(e[b["EventType"]]) for step in first[b["LogMember"]] for e in step[b["StepEvents"]]
                 if e[b["EventType"]].isdigit()}
        for kind in (1001, 1002, 1003, 1004, 1005, 1006, 1007, 1020, 1021, 1022, 1023, 1030, 1050, 1060, 1101):
            self.assertIn(kind, kinds)
        played = []
        for keys in ("a_c8,", "a_c9,"):
            answer, data = self.send("FightMove7", {PROTOCOL["Fields"]["Token"]: token, b["KeysField"]: keys})
            move = json.loads(data)[self.m["Data"]]
            played.append([e[b["EventActor"]] for e in move[b["LogMember"]][0][b["StepEvents"]] if e[b["EventType"]] == "1002"])
        self.assertEqual(played, [["a_c8"], ["a_c9"]])
        self.assertEqual(move[b["ResultMember"]], "1")
        self.assertEqual(move[b["TokenMember"]], token)
        # A move for a battle the server did not start is refused.
        answer, data = self.send("FightMove7", {PROTOCOL["Fields"]["Token"]: "forged", b["KeysField"]: "a_c1,"})
        self.assertEqual(json.loads(data)[self.m["Code"]], 0)
        # Auto (the manual flag off) hands the rest to the server: its first
        # move's answer plays the remaining rounds and brings the result; a
        # move by hand goes on.
        for manual, field, result, steps in (("0", b["ManualField"], "1", 4), ("0", b["ManualField2"], "1", 4),
                                             ("1", b["ManualField"], "0", 2)):
            answer, data = self.send("FightMode7", {PROTOCOL["Fields"]["Common"]: "1"})
            token = json.loads(data)[self.m["Data"]][b["TokenMember"]]
            answer, data = self.send("FightMove7", {PROTOCOL["Fields"]["Token"]: token, b["KeysField"]: "a_c8,", field: manual})
            move = json.loads(data)[self.m["Data"]]
            self.assertEqual((result, steps), (move[b["ResultMember"]], len(move[b["LogMember"]])), (manual, field))


if __name__ == "__main__":
    unittest.main(verbosity=2)
