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
import json
import os
import re
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from world_client import KIT, WorldTestCase  # noqa: E402

# Paths the walk leaves out: each ends or replaces the session it is sent
# with, after which the walk would only read the no-session refusal.
SESSION_ENDERS = ("Logout", "AccountLogin", "AccountLoginFull", "PassportLogin", "LoginFollowUp", "ServerLogin")


class WorldRefusals(WorldTestCase):
    PREFIX = "korva-refusals-"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.texts = {}
        for locale in sorted(set(cls.p["Locales"].values())):
            with open(os.path.join(KIT, "Texts", "strings_%s.json" % locale), encoding="utf-8") as f:
                cls.texts[locale] = set(v for v in json.load(f).values() if isinstance(v, str))
        # The texts with values to fill in ($0, $1, ...) among a sentence's
        # letters ("$0 ($1)" is no refusal's text), each as the pattern of
        # the text filled in: made once, not for every message of the walk.
        cls.filled = {locale: [re.compile(re.sub(r"\\\$\d", ".+", re.escape(text)), re.S) for text in sorted(texts)
                               if "$" in text and len(re.sub(r"\$\d|\W", "", text)) >= 6]
                      for locale, texts in cls.texts.items()}

    def is_kit_text(self, message, locale):
        """Whether the message is a text of the locale's table, its $0, $1,
        ... filled in with some values."""
        return message in self.texts[locale] or any(pattern.fullmatch(message) for pattern in self.filled[locale])

    def send(self, name, form=(), session=None, locale=None):
        """The answer document of a request (None for a 404)."""
        status, doc = self.post(name, form, session, locale)
        return None if status == 404 else doc

    def log_in(self, name, password):
        doc = self.send("AccountLogin", self.login_fields(name, password))
        self.assertEqual(1, doc[self.p["Members"]["Code"]])
        return self.cookie

    def new_player(self, number):
        name, password = "refused%d" % number, "pw-refused-%d" % number
        self.register(name, password)
        session = self.log_in(name, password)
        doc = self.send("RoleCreate", [(self.p["Role"]["NameField"], "Refused%d" % number)], session)
        self.assertEqual(1, doc[self.p["Members"]["Code"]])
        return session

    def test_every_refusal_of_the_walk_is_a_kit_text_of_the_requests_locale(self):
        m = self.p["Members"]
        captain = self.log_in("captain", self.veteran_password("captain"))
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
