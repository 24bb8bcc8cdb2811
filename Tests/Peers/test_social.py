#!/usr/bin/env python3
"""A client of the social network's stand-in that proves an OAuth 2 round
trip (RFC 6749): the code grant (authorisation page, code in the redirect,
access-token request with the client secret) and the implicit grant (token
in the redirect's fragment), then the token check, the profile and a post;
and the refusals a safe server owes: a wrong secret, a code used twice or
for another redirect address, an unknown token.

Needs the fixture's state folder in PEER_STATE and PROTOCOL_JSON.
"""
import http.client
import json
import os
import sys
import unittest
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Tools", "Peers"))
import peerlib  # noqa: E402

STATE = os.environ.get("PEER_STATE", "")
PROTOCOL = peerlib.load_protocol(os.environ["PROTOCOL_JSON"]) if "PROTOCOL_JSON" in os.environ else None
REDIRECT = "korva-game://signed-in"


class SocialWire(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not STATE or PROTOCOL is None:
            raise unittest.SkipTest("PEER_STATE and PROTOCOL_JSON name the fixture")
        deployment = peerlib.read_deployment(STATE)
        names = PROTOCOL["Deployment"]
        cls.base = urllib.parse.urlsplit(deployment[names["SocialAddress"]])
        cls.ca = deployment[names["CaFile"]]
        cls.app_key, cls.app_secret = deployment[names["AppKey"]], deployment[names["AppSecret"]]
        cls.p = PROTOCOL["Social"]

    def request(self, method, path, fields):
        connection = http.client.HTTPSConnection(self.base.hostname, self.base.port,
                                                 context=peerlib.client_context(self.ca), timeout=5)
        text = urllib.parse.urlencode(fields)
        if method == "GET":
            connection.request("GET", path + "?" + text)
        else:
            connection.request("POST", path, body=text,
                               headers={"Content-Type": "application/x-www-form-urlencoded"})
        answer = connection.getresponse()
        body = answer.read()
        connection.close()
        return answer.status, answer.getheader("Location"), json.loads(body) if body else None

    def authorise(self, response_type, redirect=REDIRECT):
        p = self.p
        return self.request("GET", p["AuthorisePath"], {p["ClientId"]: self.app_key, p["RedirectUri"]: redirect,
                                                         p["ResponseType"]: response_type})

    def exchange(self, code, secret=None, redirect=REDIRECT):
        p = self.p
        return self.request("POST", p["TokenPath"], {p["ClientId"]: self.app_key,
                                                     p["ClientSecret"]: secret or self.app_secret,
                                                     p["GrantType"]: p["CodeGrant"], p["CodeMember"]: code,
                                                     p["RedirectUri"]: redirect})

    def code_of(self, location):
        marker = "?" + self.p["CodeMember"] + "="
        self.assertTrue(location.startswith(REDIRECT + marker), location)
        return location[len(REDIRECT + marker):]

    def test_code_grant_round_trip_then_check_profile_and_post(self):
        p = self.p
        status, location, _ = self.authorise("code")
        self.assertEqual(status, 302)
        status, _, doc = self.exchange(self.code_of(location))
        self.assertEqual(status, 200)
        token, user = doc[p["AccessToken"]], doc[p["UserId"]]
        self.assertEqual(doc[p["Lifetime"]], "3600")
        self.assertEqual(self.request("GET", p["CheckPath"], {p["AccessToken"]: token})[2][p["UserId"]], user)
        self.assertEqual(self.request("GET", p["ProfilePath"], {p["AccessToken"]: token})[2][p["UserId"]], user)
        status, _, doc = self.request("POST", p["SharePath"], {p["AccessToken"]: token, p["Text"]: "won a battle"})
        self.assertEqual((status, doc["posts"]), (200, 1))
        # The secret never reaches the record.
        with open(os.path.join(STATE, "requests.jsonl")) as f:
            self.assertNotIn(self.app_secret, f.read())

    def test_implicit_grant_puts_the_token_in_the_fragment(self):
        p = self.p
        status, location, _ = self.authorise("token")
        self.assertEqual(status, 302)
        address, _, fragment = location.partition("#")
        self.assertEqual(address, REDIRECT)
        values = dict(urllib.parse.parse_qsl(fragment))
        self.assertEqual(values[p["Lifetime"]], "3600")
        status, _, doc = self.request("GET", p["ProfilePath"], {p["AccessToken"]: values[p["AccessToken"]]})
        self.assertEqual((status, doc[p["UserId"]]), (200, values[p["UserId"]]))

    def test_the_state_goes_back_unchanged_and_only_when_sent(self):
        # RFC 6749, 4.1.2 and 4.2.2: a client that sends a state gets it back
        # with the code or the token; a client that sends none (the native
        # social glue) gets the answer it always had.
        p = self.p
        for response_type, mark in (("code", "?"), ("token", "#")):
            status, location, _ = self.request("GET", p["AuthorisePath"], {
                p["ClientId"]: self.app_key, p["RedirectUri"]: REDIRECT, p["ResponseType"]: response_type,
                p["State"]: "s 1&x=y"})
            self.assertEqual(status, 302)
            values = dict(urllib.parse.parse_qsl(location.partition(mark)[2]))
            self.assertEqual(values[p["State"]], "s 1&x=y", location)
            plain = self.authorise(response_type)[1]
            self.assertNotIn(p["State"] + "=", plain)
        self.assertEqual(self.exchange(self.code_of(self.authorise("code")[1]))[0], 200)

    def test_refusals(self):
        p = self.p
        code = self.code_of(self.authorise("code")[1])
        self.assertEqual(self.exchange(code, secret="wrong")[0], 401)
        self.assertEqual(self.exchange(code, redirect="korva-game://elsewhere")[0], 400)
        # The code was spent by the refused attempt with the right secret.
        self.assertEqual(self.exchange(code)[0], 400)
        code = self.code_of(self.authorise("code")[1])
        self.assertEqual(self.exchange(code)[0], 200)
        status, _, doc = self.exchange(code)
        self.assertEqual((status, doc[p["Error"]]["code"]), (400, "invalid_grant"))
        self.assertEqual(self.request("GET", p["ProfilePath"], {p["AccessToken"]: "forged"})[0], 401)
        status, _, doc = self.request("GET", p["AuthorisePath"], {p["ClientId"]: "other", p["RedirectUri"]: REDIRECT,
                                                                   p["ResponseType"]: "code"})
        self.assertEqual((status, doc[p["ErrorCode"]]), (400, "invalid_client"))

    def test_codes_and_tokens_never_reach_the_record(self):
        # Codes and tokens are credentials: the record keeps markers, in the
        # fields and in the redirect address alike.
        p = self.p
        code = self.code_of(self.authorise("code")[1])
        token = self.exchange(code)[2][p["AccessToken"]]
        self.request("GET", p["ProfilePath"], {p["AccessToken"]: token})
        implicit = self.authorise("token")[1].partition("#")[2]
        with open(os.path.join(STATE, "requests.jsonl"), encoding="utf-8") as record:
            text = record.read()
        for credential in (code, token, implicit, self.app_secret):
            self.assertNotIn(credential, text)
        self.assertIn("(secret)", text)

    def test_the_batch_check_names_the_tokens_user_and_application(self):
        # A development login's check: the user, then the application the
        # token was issued to, each as JSON text in its element's body; an
        # unknown call gets its own 404 element; an unknown token, no list.
        p = self.p
        status, location, _ = self.authorise("token")
        token = dict(urllib.parse.parse_qsl(location.partition("#")[2]))[p["AccessToken"]]
        user = self.request("GET", p["CheckPath"], {p["AccessToken"]: token})[2][p["UserId"]]
        status, _, doc = self.request("POST", p["BatchPath"], {
            p["AccessToken"]: token, p["BatchCalls"]: p["BatchCallsValue"] + ",nothing",
            p["BatchFormat"]: p["BatchFormatValue"]})
        self.assertEqual(status, 200)
        self.assertEqual([e[p["BatchStatus"]] for e in doc], [200, 200, 404])
        self.assertEqual(json.loads(doc[0][p["BatchBody"]])[p["UserId"]], user)
        self.assertEqual(json.loads(doc[1][p["BatchBody"]])[p["AppIdMember"]], self.app_key)
        for fields, expected in (({p["AccessToken"]: "forged", p["BatchCalls"]: p["BatchCallsValue"],
                                   p["BatchFormat"]: p["BatchFormatValue"]}, 401),
                                 ({p["AccessToken"]: token, p["BatchCalls"]: p["BatchCallsValue"]}, 400)):
            status, _, doc = self.request("POST", p["BatchPath"], fields)
            self.assertEqual(status, expected)
            self.assertIn(p["Error"], doc)
        with open(os.path.join(STATE, "requests.jsonl"), encoding="utf-8") as record:
            self.assertNotIn(token, record.read())

    def test_a_token_request_with_an_unusable_length_is_refused(self):
        # A length that is no number, negative or past the body limit gets
        # its own answer and closes the connection, so no unread body is
        # taken for the next request.
        p = self.p
        # (The over-long body is not sent: the answer comes before it.)
        for length, body, status in (("abc", b"", 400), ("-5", b"", 400), ("70000", b"", 413)):
            connection = http.client.HTTPSConnection(self.base.hostname, self.base.port,
                                                     context=peerlib.client_context(self.ca), timeout=5)
            connection.putrequest("POST", p["TokenPath"])
            connection.putheader("Content-Length", length)
            connection.putheader("Content-Type", "application/x-www-form-urlencoded")
            connection.endheaders(body)
            answer = connection.getresponse()
            doc = json.loads(answer.read())
            self.assertEqual((answer.status, answer.getheader("Connection")), (status, "close"), length)
            self.assertIn(p["Error"], doc)
            connection.close()

if __name__ == "__main__":
    unittest.main(verbosity=2)
