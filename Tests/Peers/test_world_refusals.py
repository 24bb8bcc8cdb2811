#!/usr/bin/env python3
"""Every refusal the playable world sends a player is the game's own text in
the request's locale: a walk sends every path of the registry as a new
player and as the world's player of level 35, with no form and with a form
of made-up values, in each of the game's locales, and finds no refused
answer whose message is not a text of the kit's table of that locale (the
error dialog shows the message as it stands). A request without a session is
refused in that text too.

Needs PROTOCOL_JSON (the registry's JSON table) and KIT (the content kit).
"""
import http.client
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
PEERS = os.path.join(HERE, "..", "..", "Tools", "Peers")
sys.path.insert(0, PEERS)
import game_world  # noqa: E402
import peerlib  # noqa: E402
import world_accounts  # noqa: E402

# A peer this process starts ends with it, however it ends (the peers'
# KORVA_PEER_OWNER).
os.environ.setdefault("KORVA_PEER_OWNER", str(os.getpid()))

PROTOCOL_JSON = os.environ.get("PROTOCOL_JSON", "")
KIT = os.environ.get("KIT", "")

# Paths the walk leaves out: each ends or replaces the session it is sent
# with, after which the walk would only read the no-session refusal.
SESSION_ENDERS = ("Logout", "AccountLogin", "AccountLoginFull", "PassportLogin", "LoginFollowUp", "ServerLogin")


def world(*args):
    return subprocess.run([sys.executable, os.path.join(PEERS, "world.py")] + list(args), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)


class WorldRefusals(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not PROTOCOL_JSON or not KIT:
            raise unittest.SkipTest("PROTOCOL_JSON and KIT name the registry and the kit")
        cls.p = peerlib.load_protocol(PROTOCOL_JSON)
        cls.root = tempfile.mkdtemp(prefix="korva-refusals-")
        cls.folder = os.path.join(cls.root, "World")
        result = world("start", "--world", cls.folder, "--protocol", PROTOCOL_JSON, "--kit", KIT)
        if result.returncode != 0:
            shutil.rmtree(cls.root, True)
            raise AssertionError(result.stderr)
        with open(os.path.join(cls.folder, "deployment.json")) as f:
            cls.deployment = json.load(f)
        cls.texts = {}
        for locale in sorted(set(cls.p["Locales"].values())):
            with open(os.path.join(KIT, "Texts", "strings_%s.json" % locale), encoding="utf-8") as f:
                cls.texts[locale] = set(v for v in json.load(f).values() if isinstance(v, str))

    def is_kit_text(self, message, locale):
        """Whether the message is a text of the locale's table, its $0, $1,
        ... filled in with some values (a text of a sentence's letters
        around them: "$0 ($1)" is no refusal's text)."""
        return any(message == text or ("$" in text and len(re.sub(r"\$\d|\W", "", text)) >= 6 and re.fullmatch(
            re.sub(r"\\\$\d", ".+", re.escape(text)), message, re.S)) for text in self.texts[locale])

    @classmethod
    def tearDownClass(cls):
        world("stop", "--world", cls.folder)
        shutil.rmtree(cls.root, True)

    def connection(self, key):
        address = urllib.parse.urlsplit(self.deployment[self.p["Deployment"][key]])
        return http.client.HTTPSConnection(address.hostname, address.port, timeout=30,
                                           context=peerlib.client_context(self.deployment[self.p["Deployment"]["CaFile"]]))

    def send(self, name, form=(), session=None, locale=None):
        """The answer document of a request (None for a 404)."""
        q = self.p["Query"]
        target = self.p["Paths"][name] + q["RequestNumberPrefix"] + "1"
        if locale:
            target += q["LocalePart"] + locale
        headers = {"Content-Type": "application/x-www-form-urlencoded"}
        if session:
            headers["Cookie"] = "%s=%s" % (game_world.SESSION_COOKIE, session)
        connection = self.connection("ServerAddress")
        connection.request("POST", target, body=urllib.parse.urlencode(list(form)), headers=headers)
        answer = connection.getresponse()
        cookie = answer.getheader("Set-Cookie") or ""
        doc = json.loads(answer.read())
        connection.close()
        self.cookie = cookie.split(";")[0].split("=", 1)[1] if cookie.startswith(game_world.SESSION_COOKIE + "=") else None
        return None if answer.status == 404 else doc

    def platform(self, service, **parameters):
        s = self.p["PlatformService"]
        connection = self.connection("PlatformAddress")
        connection.request("POST", s["CallPath"], body=json.dumps({s["ParameterMember"]: parameters, s["ServiceMember"]: service}),
                           headers={"Content-Type": "application/x-www-form-urlencoded"})
        doc = json.loads(connection.getresponse().read())
        connection.close()
        return doc[s["ResultCode"]], doc[s["ResultObjects"]]

    def log_in(self, name, password):
        calls, lg = self.p["PlatformCalls"], self.p["Login"]
        code, account = self.platform(calls["Login"], **{calls["User"]: name, calls["Password"]: password})
        self.assertEqual("0", code)
        doc = self.send("AccountLogin", [(lg["FieldUid"], account[lg["AccountRequired"]]),
                                         (lg["FieldSession"], account[lg["AccountSecond"]]),
                                         (lg["FieldSign"], account[lg["AccountThird"]])])
        self.assertEqual(1, doc[self.p["Members"]["Code"]])
        return self.cookie

    def new_player(self, number):
        name, password = "refused%d" % number, "pw-refused-%d" % number
        calls, a = self.p["PlatformCalls"], self.p["Accounts"]
        picture = world_accounts.read_picture(os.path.join(self.folder, "accounts.json"))
        self.assertEqual("0", self.platform(calls["Register"], **{calls["User"]: name, calls["Password"]: password,
                                                                  a["CodeKeyField"]: picture["key"],
                                                                  calls["Code"]: picture["code"]})[0])
        session = self.log_in(name, password)
        doc = self.send("RoleCreate", [(self.p["Role"]["NameField"], "Refused%d" % number)], session)
        self.assertEqual(1, doc[self.p["Members"]["Code"]])
        return session

    def test_every_refusal_of_the_walk_is_a_kit_text_of_the_requests_locale(self):
        m = self.p["Members"]
        with open(os.path.join(self.folder, "veterans.json")) as f:
            captain = self.log_in("captain", json.load(f)["captain"]["password"])
        # Made-up values for every form field the registry names: ids of
        # nothing, names and amounts the rules refuse.
        made_up = [(field, "nothing9") for field in sorted(set(v for v in self.p["Fields"].values()
                                                                 if isinstance(v, str) and v.strip("_:")))]
        raw, refusals = set(), 0
        for number, locale in enumerate(sorted(self.texts), 1):
            for session in (self.new_player(number), captain):
                for name in sorted(set(self.p["Paths"]) - set(SESSION_ENDERS)):
                    for form in ((), made_up):
                        doc = self.send(name, form, session, locale)
                        if doc is None or doc.get(m["Code"]) not in (0, "0") or m["Message"] not in doc:
                            continue
                        refusals += 1
                        if not self.is_kit_text(doc[m["Message"]], locale):
                            raw.add("%s %s%s: %r" % (locale, name, " (made-up form)" if form else "",
                                                     doc[m["Message"]]))
        self.assertEqual(set(), raw, "refusals whose message is not a kit text of the request's locale")
        # The walk does reach the rules' refusals (else it proves nothing).
        self.assertGreater(refusals, 50)
        # A request without a session: refused in the locale's own text,
        # the player's error number for logging in again kept.
        for locale in sorted(self.texts):
            doc = self.send("Player", (), None, locale)
            self.assertEqual(0, doc[m["Code"]], locale)
            self.assertIn(doc[m["Message"]], self.texts[locale], locale)
        with open(os.path.join(KIT, "Texts", "strings_fr.json"), encoding="utf-8") as f:
            self.assertEqual(json.load(f)["world.session.ended"], self.send("Player", (), None, "fr")[m["Message"]])


if __name__ == "__main__":
    unittest.main()
