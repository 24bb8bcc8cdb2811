#!/usr/bin/env python3
"""A client of the ad-event receiver that proves its wire format: a report
enciphered by the openssl tool (triple DES, CBC, PKCS#7, Base64 without
percent-escapes) with the fixture's key and vector is deciphered by the
receiver into its members; a wrong key, a bad signature, a wrong path and a
missing prefix are refused and recorded.

Needs the fixture's state folder in PEER_STATE and PROTOCOL_JSON.
"""
import http.client
import json
import os
import subprocess
import sys
import unittest
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Tools", "Peers"))
import peerlib  # noqa: E402

STATE = os.environ.get("PEER_STATE", "")
PROTOCOL = peerlib.load_protocol(os.environ["PROTOCOL_JSON"]) if "PROTOCOL_JSON" in os.environ else None


def openssl_signature(plain, key, iv):
    result = subprocess.run(["openssl", "enc", "-des-ede3-cbc", "-K", key.encode("ascii").hex(), "-iv",
                             iv.encode("ascii").hex(), "-base64", "-A"], input=plain.encode("utf-8"),
                            capture_output=True, check=True)
    # The signature is a form value: percent-encoded, so its "+" survives.
    return urllib.parse.quote(result.stdout.decode("ascii").strip(), safe="")


class AdEventWire(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not STATE or PROTOCOL is None:
            raise unittest.SkipTest("PEER_STATE and PROTOCOL_JSON name the fixture")
        deployment = peerlib.read_deployment(STATE)
        names = PROTOCOL["Deployment"]
        cls.address = urllib.parse.urlsplit(deployment[names["AdEventAddress"]])
        cls.ca = deployment[names["CaFile"]]
        cls.key, cls.iv = deployment[names["AdKey"]], deployment[names["AdIv"]]

    def post(self, body, path=None):
        connection = http.client.HTTPSConnection(self.address.hostname, self.address.port,
                                                 context=peerlib.client_context(self.ca), timeout=5)
        connection.request("POST", path or self.address.path, body=body.encode("utf-8"),
                           headers={"Content-Type": "application/x-www-form-urlencoded"})
        answer = connection.getresponse()
        answer.read()
        connection.close()
        return answer.status, peerlib.read_log(os.path.join(STATE, "requests.jsonl"))[-1]

    def test_a_report_is_deciphered_into_its_members(self):
        report = [("os", "ios"), ("brand", "apple"), ("model", "x86_64"), ("osversion", "12.0"), ("mac", ""),
                  ("idfa", "0000-1111"), ("udid", ""), ("androidid", ""), ("gameid", "g1"),
                  ("eventName", "login"), ("uid", "u42"), ("time", "1797466548123.000000")]
        plain = "".join("%s=%s&" % pair for pair in report)
        signature = openssl_signature(plain, self.key, self.iv)
        status, record = self.post(PROTOCOL["AdEvent"]["BodyPrefix"] + signature)
        self.assertEqual(status, 200)
        self.assertEqual(record["plain"], plain)
        self.assertEqual([tuple(f) for f in record["fields"]], report)
        self.assertEqual(record["content_length"], str(len(PROTOCOL["AdEvent"]["BodyPrefix"] + signature)))

    def test_an_event_name_with_separators_arrives_unchanged(self):
        plain = "eventName=a&b=c&uid=u1&"
        status, record = self.post(PROTOCOL["AdEvent"]["BodyPrefix"] + openssl_signature(plain, self.key, self.iv))
        self.assertEqual((status, record["plain"]), (200, plain))

    def test_an_unescaped_plus_is_a_space_of_the_form(self):
        # A signature sent as it comes from Base64 loses its "+" to the form
        # decoding: the receiver cannot read it.
        plain = "eventName=x&uid=u1&"
        for n in range(64):
            raw = urllib.parse.unquote(openssl_signature(plain + "t=%d&" % n, self.key, self.iv))
            if "+" in raw:
                break
        else:
            self.skipTest("no signature with a '+' came up")
        status, record = self.post(PROTOCOL["AdEvent"]["BodyPrefix"] + raw)
        self.assertEqual((status, record["status"]), (400, 400))

    def test_refusals(self):
        prefix = PROTOCOL["AdEvent"]["BodyPrefix"]
        good = openssl_signature("uid=1&", self.key, self.iv)
        other_key = openssl_signature("uid=1&", "k" * 24, self.iv)
        cases = [
            ("wrong key", prefix + other_key, None, 400, "another key or vector"),
            ("not Base64", prefix + "!!!!", None, 400, "not Base64"),
            ("not whole blocks", prefix + "QUJD", None, 400, "8-byte blocks"),
            ("no prefix", good, None, 400, "does not start with"),
            ("wrong path", prefix + good, "/other", 404, None),
        ]
        for label, body, path, status, error in cases:
            with self.subTest(label):
                got, record = self.post(body, path)
                self.assertEqual((got, record["status"]), (status, status))
                if error:
                    self.assertIn(error, record["error"])
                self.assertNotIn("plain", record)


if __name__ == "__main__":
    unittest.main(verbosity=2)
