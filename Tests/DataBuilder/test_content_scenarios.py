#!/usr/bin/env python3
"""The content kit's server data on the game-server peer: each scenario (one
per screen family, and the hostile variants kept beside this test) is served
by a peer of its own, and every path the scenario names answers with the
envelope and the scenario's data as written. The built data folder holds
none of the hostile variants.

Needs PROTOCOL_JSON (the registry's JSON table), PEERS_TLS (the shared test
CA folder), KIT_SCENARIOS and HOSTILE_SCENARIOS (the two folders), STATE_ROOT
(a folder for the peers' state) and GAME_DATA (the built data folder). The
hostile content fixtures (tables, texts, word lists, help topics and bundle
indexes with negative and huge counts, unknown kinds, over-long texts and
out-of-range indices, for the game's loaders to refuse) lie beside this test
too, and none of them is in the built data folder either.
"""
import http.client
import json
import os
import subprocess
import urllib.parse
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
PEERS = os.path.join(HERE, "..", "..", "Tools", "Peers")
sys.path.insert(0, PEERS)
import peerlib  # noqa: E402

# A peer this process starts ends with it, however it ends (the peers'
# KORVA_PEER_OWNER).
os.environ.setdefault("KORVA_PEER_OWNER", str(os.getpid()))

HOSTILE_CONTENT = os.path.join(HERE, "HostileContent")
# The one hostile content fixture that is no JSON at all (a cut-off index).
BROKEN_CONTENT = {"bundle_index_truncated.json"}
ENV = {k: os.environ.get(k, "") for k in
       ("PROTOCOL_JSON", "PEERS_TLS", "KIT_SCENARIOS", "HOSTILE_SCENARIOS", "STATE_ROOT", "GAME_DATA")}
HOSTILE_MARKER = "hostile fixture"
# The screen families with server data of their own, one scenario each.
FAMILIES = sorted(["player", "cards", "lineups", "friends", "groups", "mail", "shops", "territory", "rewards",
                   "battle"])


def scenario_files(folder):
    return sorted(os.path.join(folder, name) for name in os.listdir(folder) if name.endswith(".json"))


class ContentScenarios(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not all(ENV.values()):
            raise unittest.SkipTest("the environment names the registry, the CA and the folders")
        cls.protocol = peerlib.load_protocol(ENV["PROTOCOL_JSON"])
        cls.members = cls.protocol["Members"]

    def serve(self, scenario):
        """Starts a peer on the scenario; returns its state folder."""
        state = os.path.join(ENV["STATE_ROOT"], os.path.basename(os.path.dirname(scenario)) + "-" +
                             os.path.splitext(os.path.basename(scenario))[0])
        subprocess.run(peerlib.python_command() + [os.path.join(PEERS, "peer_ctl.py"), "start", "game_server", "--state", state,
                        "--protocol", ENV["PROTOCOL_JSON"], "--tls", ENV["PEERS_TLS"], "--scenario", scenario],
                       check=True, stdout=subprocess.DEVNULL)
        self.addCleanup(subprocess.run, peerlib.python_command() + [os.path.join(PEERS, "peer_ctl.py"), "stop", "--state", state],
                        stdout=subprocess.DEVNULL)
        return state

    def ask(self, state, name):
        with open(os.path.join(state, "deployment.json")) as f:
            deployment = json.load(f)
        keys = self.protocol["Deployment"]
        address = urllib.parse.urlsplit(deployment[keys["ServerAddress"]])
        q = self.protocol["Query"]
        path = (self.protocol["Paths"][name] + q["RequestNumberPrefix"] + "1" + q["GamePart"] + "g1" + q["LocalePart"] +
                "en" + q["ChannelPart"] + "c1" + q["StampPart"] + "20261217100000")
        connection = http.client.HTTPSConnection(address.hostname, address.port,
                                                 context=peerlib.client_context(deployment[keys["CaFile"]]), timeout=10)
        connection.request("GET", path)
        answer = connection.getresponse()
        body = answer.read()
        connection.close()
        return answer.status, json.loads(body)

    def check_scenario(self, scenario):
        with open(scenario, encoding="utf-8") as f:
            doc = json.load(f)
        answers = doc["answers"]
        self.assertTrue(answers, scenario)
        for name in answers:
            self.assertIn(name, self.protocol["Paths"], "%s names a path the registry lacks" % scenario)
        state = self.serve(scenario)
        for name, answer in answers.items():
            with self.subTest(scenario=os.path.basename(scenario), path=name):
                status, envelope = self.ask(state, name)
                self.assertEqual(status, 200)
                self.assertEqual(envelope[self.members["Code"]], answer.get("code", 1))
                self.assertEqual(envelope[self.members["Data"]], answer["data"])

    def test_every_family_scenario_is_answered_as_written(self):
        files = scenario_files(ENV["KIT_SCENARIOS"])
        self.assertEqual(sorted(os.path.splitext(os.path.basename(f))[0] for f in files), FAMILIES)
        for scenario in files:
            self.check_scenario(scenario)

    def test_the_mail_scenario_speaks_the_registry_names(self):
        # Every mail of the list answer has the registry's members (the
        # reward members only when it carries a reward, none claimed yet),
        # its state is one of the two registry codes, and one mail carries a
        # reward to claim.
        with open(os.path.join(ENV["KIT_SCENARIOS"], "mail.json"), encoding="utf-8") as f:
            mails = json.load(f)["answers"]["MailList"]["data"]
        mail = self.protocol["Mail"]
        codes = self.protocol["Codes"]
        self.assertTrue(mails)
        optional = {mail["RewardGems"], mail["Claimed"]}
        for item in mails:
            self.assertEqual(set(mail.values()) - optional, set(item) - optional, item)
            self.assertNotIn(mail["Claimed"], item, item)
            if mail["RewardGems"] in item:
                self.assertIsInstance(item[mail["RewardGems"]], int, item)
                self.assertGreater(item[mail["RewardGems"]], 0, item)
            self.assertIn(item[mail["State"]], (codes["MailRead"], codes["MailUnread"]), item)
        self.assertEqual({codes["MailRead"], codes["MailUnread"]}, {item[mail["State"]] for item in mails})
        self.assertTrue([item for item in mails if mail["RewardGems"] in item])

    def test_every_hostile_variant_is_answered_as_written(self):
        files = scenario_files(ENV["HOSTILE_SCENARIOS"])
        self.assertEqual([os.path.basename(f) for f in files],
                         [os.path.basename(f) for f in scenario_files(ENV["KIT_SCENARIOS"])],
                         "one hostile variant per family")
        for scenario in files:
            with open(scenario, encoding="utf-8") as f:
                self.assertIn(HOSTILE_MARKER, json.load(f)["about"])
            self.check_scenario(scenario)

    def test_the_hostile_content_fixtures_read_as_json_but_the_cut_off_one(self):
        names = sorted(os.listdir(HOSTILE_CONTENT))
        self.assertGreaterEqual(len(names), 10)
        for name in names:
            with self.subTest(fixture=name), open(os.path.join(HOSTILE_CONTENT, name), encoding="utf-8") as f:
                text = f.read()
                if name in BROKEN_CONTENT:
                    self.assertRaises(ValueError, json.loads, text)
                else:
                    json.loads(text)

    def test_the_built_data_folder_and_the_kit_hold_no_hostile_variant(self):
        fixtures = []
        for name in sorted(os.listdir(HOSTILE_CONTENT)):
            with open(os.path.join(HOSTILE_CONTENT, name), "rb") as f:
                fixtures.append((name, f.read().strip()))
        for folder in (ENV["GAME_DATA"], os.path.join(HERE, "..", "..", "Tools", "DataBuilder", "GameContent")):
            self.assertTrue(os.path.isdir(folder), folder)
            for root, _, names in os.walk(folder):
                for name in names:
                    with open(os.path.join(root, name), "rb") as f:
                        data = f.read()
                    self.assertNotIn(HOSTILE_MARKER.encode(), data, os.path.join(root, name))
                    for fixture, text in fixtures:
                        self.assertNotIn(text, data, "%s holds %s" % (os.path.join(root, name), fixture))


if __name__ == "__main__":
    unittest.main()
