#!/usr/bin/env python3
"""The peers' common ground and the protocol registry's generator."""
import json
import re
import os
import signal
import subprocess
import sys
import shutil
import tempfile
import textwrap
import time
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(ROOT, "Tools", "Peers"))
import peerlib  # noqa: E402

# A peer this process starts ends with it, however it ends (the peers'
# KORVA_PEER_OWNER).
os.environ.setdefault("KORVA_PEER_OWNER", str(os.getpid()))

GENERATOR = os.path.join(ROOT, "Tools", "Protocol", "protocol_tables.py")
REGISTRY = os.path.join(ROOT, "Managed", "Assembly-CSharp", "PROTOCOL.md")
ROW_HEAD = "| name | text | length | alias / notes |\n|---|---|---|---|\n"


def run_generator(registry_text):
    with tempfile.TemporaryDirectory() as folder:
        registry = os.path.join(folder, "PROTOCOL.md")
        with open(registry, "w") as f:
            f.write(registry_text)
        result = subprocess.run(peerlib.python_command() + [GENERATOR, registry, "--cs", os.path.join(folder, "N.cs"),
                                 "--json", os.path.join(folder, "p.json"), "--cpp", os.path.join(folder, "N.h")],
                                capture_output=True, text=True)
        outputs = {}
        for name in ("N.cs", "p.json", "N.h"):
            path = os.path.join(folder, name)
            if os.path.exists(path):
                with open(path) as f:
                    outputs[name] = f.read()
        return result, outputs


def write_protocol(folder):
    """The registry's JSON table, generated into `folder`."""
    with open(REGISTRY) as f:
        _, outputs = run_generator(f.read())
    protocol = os.path.join(folder, "protocol.json")
    with open(protocol, "w") as f:
        f.write(outputs["p.json"])
    return protocol


class Generator(unittest.TestCase):
    def test_the_registry_generates_both_outputs_from_the_same_rows(self):
        with open(REGISTRY) as f:
            result, outputs = run_generator(f.read())
        self.assertEqual(result.returncode, 0, result.stderr)
        table = json.loads(outputs["p.json"])
        self.assertEqual(table["Members"]["Code"], "code")
        for cls, rows in table.items():
            self.assertIn("namespace %s\n{" % cls, outputs["N.h"])
            for name, text in rows.items():
                # The C# literal may spell a character as an escape; what it
                # reads as must be the registry's text.
                literals = re.findall(r'public const string %s = "((?:[^"\\]|\\.)*)";' % re.escape(name), outputs["N.cs"])
                decoded = [re.sub(r'\\(u[0-9a-fA-F]{4}|.)',
                                  lambda m: chr(int(m.group(1)[1:], 16)) if m.group(1)[0] == "u" and len(m.group(1)) == 5
                                  else m.group(1), literal) for literal in literals]
                self.assertIn(text, decoded, "%s.%s" % (cls, name))

    def test_escapes_reach_the_csharp_literal(self):
        result, outputs = run_generator("## Odd (`Odd`)\n\n" + ROW_HEAD +
                                        '| `Quote` | "a\\"b\\\\c|d\\u00e9\\n" | | |\n')
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn('public const string Quote = "a\\"b\\\\c|d\\u00e9\\u000a";', outputs["N.cs"])
        self.assertIn('constexpr const char* Quote = "a\\"b\\\\c|d\\303\\251\\012";', outputs["N.h"])
        self.assertEqual(json.loads(outputs["p.json"])["Odd"]["Quote"], 'a"b\\c|d\u00e9\n')

    def test_bad_registries_fail_with_the_row(self):
        cases = [
            ("duplicate text", '| `A` | "/x" | | |\n| `B` | "/x" | | |\n',
             'PROTOCOL.md:6: the text "/x" of B is already A'),
            ("duplicate name", '| `A` | "/x" | | |\n| `A` | "/y" | | |\n', "PROTOCOL.md:6: the name A appears twice"),
            ("length mismatch", '| `A` | "/xy" | 2 | |\n', "PROTOCOL.md:5: A is 3 characters long, the row says 2"),
            ("not a JSON string", "| `A` | /x | | |\n", "PROTOCOL.md:5: the text of A must be one JSON string"),
            ("not an identifier", '| `a-b` | "/x" | | |\n', "PROTOCOL.md:5: 'a-b' is not a usable C# identifier"),
            ("missing cell", '| `A` | "/x" | 1 |\n', "PROTOCOL.md:5: a row needs 4 cells"),
        ]
        for label, rows, message in cases:
            with self.subTest(label):
                result, outputs = run_generator("## Paths (`Paths`)\n\n" + ROW_HEAD + rows)
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)
                self.assertIn("the row: " + rows.strip().split("\n")[-1], result.stderr)
                self.assertEqual(outputs, {})
        result, _ = run_generator("## Paths without a class\n\n" + ROW_HEAD)
        self.assertEqual(result.returncode, 1)
        self.assertIn("must end with its class name", result.stderr)

    def test_shared_path_table_entries_are_numbered_once_without_gaps(self):
        row = '| `%s` | "/%s" | | `RequestPaths` entry %d |\n'
        cases = [
            ("numbered 1..2", row % ("A", "a", 2) + row % ("B", "b", 1), None),
            ("number twice", row % ("A", "a", 1) + row % ("B", "b", 1), "entry 1 is already A (line 5)"),
            ("gap", row % ("A", "a", 1) + row % ("B", "b", 3), "entries 2 are missing"),
        ]
        for label, rows, message in cases:
            with self.subTest(label):
                result, outputs = run_generator("## Paths (`Paths`)\n\n" + ROW_HEAD + rows)
                if message is None:
                    self.assertEqual(result.returncode, 0, result.stderr)
                else:
                    self.assertEqual(result.returncode, 1)
                    self.assertIn(message, result.stderr)
                    self.assertEqual(outputs, {})

    def test_a_row_said_to_share_another_rows_text_must_share_it(self):
        other = "## B (`B`)\n\n" + ROW_HEAD + '| `Y` | "id" | | |\n'
        cases = [('"id"', None), ('"uid"', 'A.X is "uid", not the same text as B.Y ("id")')]
        for text, message in cases:
            with self.subTest(text=text):
                result, _ = run_generator("## A (`A`)\n\n" + ROW_HEAD + '| `X` | %s | | the same text as `B.Y` |\n\n'
                                          % text + other)
                if message is None:
                    self.assertEqual(result.returncode, 0, result.stderr)
                else:
                    self.assertEqual(result.returncode, 1)
                    self.assertIn(message, result.stderr)
        result, _ = run_generator("## A (`A`)\n\n" + ROW_HEAD + '| `X` | "id" | | the same text as `B.Z` |\n\n' + other)
        self.assertIn("names B.Z, which is no row", result.stderr)

    def test_a_text_may_repeat_across_tables(self):
        result, _ = run_generator("## A (`A`)\n\n" + ROW_HEAD + '| `X` | "id" | | |\n\n'
                                  "## B (`B`)\n\n" + ROW_HEAD + '| `X` | "id" | | |\n')
        self.assertEqual(result.returncode, 0, result.stderr)


class RegistryLiterals(unittest.TestCase):
    """The literals of the platform front, the social bridge and the platform
    client are registry rows, generated into the scripts' names and the
    peers' table, never copies of their own."""

    FILES = ("game/platform/PlatformFront.cs", "game/social/BridgeSocialnet.cs", "game/services/PlatformClient.cs")
    TABLES = ("Paths", "Members", "PlatformCalls", "Shops", "Social")

    def test_their_protocol_literals_come_from_the_registry(self):
        with open(REGISTRY) as f:
            result, outputs = run_generator(f.read())
        self.assertEqual(result.returncode, 0, result.stderr)
        tables = json.loads(outputs["p.json"])
        registry_texts = {text for name in self.TABLES for text in tables[name].values()}
        for table, name, text in (("Shops", "PayResultKeyPrefix", "pay_result_"),
                                  ("Social", "BridgeKeyText", "key_text"),
                                  ("Social", "BridgeCallbackId", "callback_id")):
            self.assertEqual(tables[table][name], text)
            self.assertIn('%s = "%s"' % (name, text), outputs["N.cs"])
        for relative in self.FILES:
            with open(os.path.join(ROOT, "Managed", "Assembly-CSharp", relative)) as f:
                source = f.read()
            for text in re.findall(r'const string \w+ = "([^"]*)"', source):
                with self.subTest(file=relative, text=text):
                    self.assertNotIn(text, registry_texts, "a copy of a registry row's text")
                    self.assertIsNone(re.fullmatch(r"[a-z0-9]*[_/][a-z0-9_/]*", text),
                                      "a protocol literal outside the registry")


class PeersEndWithTheirTest(unittest.TestCase):
    """A peer started for a test ends with the test's process, and the end of
    a run finds any peer of its build tree left and stops it."""

    def start_pages(self, folder, owner):
        os.makedirs(folder, exist_ok=True)
        env = dict(os.environ)
        env.pop("KORVA_PEER_OWNER", None)
        if owner:
            env["KORVA_PEER_OWNER"] = str(owner)
        state = os.path.join(folder, "state")
        result = subprocess.run(peerlib.python_command() + [os.path.join(ROOT, "Tools", "Peers", "peer_ctl.py"), "start", "pages",
                                 "--state", state, "--protocol", write_protocol(folder),
                                 "--tls", os.path.join(folder, "tls")], capture_output=True, text=True, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(state, "pid")) as f:
            pid = int(f.read())
        self.assertIsNotNone(peerlib.process_start_time(pid))
        return pid

    @staticmethod
    def ended_within(pid, seconds):
        deadline = time.monotonic() + seconds
        while peerlib.process_start_time(pid) is not None and time.monotonic() < deadline:
            time.sleep(0.05)
        return peerlib.process_start_time(pid) is None

    def test_a_peer_ends_when_the_process_that_owns_it_has_gone(self):
        with tempfile.TemporaryDirectory() as folder:
            owner = subprocess.Popen(["sleep", "60"])
            pid = self.start_pages(folder, owner.pid)
            try:
                time.sleep(0.5)
                self.assertIsNotNone(peerlib.process_start_time(pid), "the peer ended while its owner lives")
                owner.kill()
                owner.wait()
                self.assertTrue(self.ended_within(pid, 5), "the peer outlived the process that owns it")
            finally:
                if peerlib.process_start_time(pid) is not None:
                    os.kill(pid, signal.SIGKILL)

    @staticmethod
    def process_of_another_run():
        """A live process that no process of this run is above: started
        through a shell that ends at once, so it is handed to a process
        above this run."""
        out = subprocess.run(["sh", "-c", "sleep 60 >/dev/null 2>&1 & echo $!"], capture_output=True, text=True)
        return int(out.stdout)

    def test_the_end_of_a_run_stops_its_own_peers_left_and_leaves_another_runs_alone(self):
        check = peerlib.python_command() + [os.path.join(ROOT, "Tests", "Peers", "check_no_peer_left.py")]
        with tempfile.TemporaryDirectory() as folder:
            # Their command lines name their protocol files, in this "build tree".
            ours = self.start_pages(os.path.join(folder, "ours"), os.getpid())
            other_owner = self.process_of_another_run()
            theirs = self.start_pages(os.path.join(folder, "theirs"), other_owner)
            unowned = self.start_pages(os.path.join(folder, "unowned"), None)
            try:
                # Another tree's check, run inside that tree, leaves them all alone.
                with tempfile.TemporaryDirectory() as other:
                    elsewhere = subprocess.run(check + [other], capture_output=True, text=True, cwd=other)
                    self.assertEqual(elsewhere.returncode, 0, elsewhere.stdout + elsewhere.stderr)
                    self.assertIsNotNone(peerlib.process_start_time(ours))
                result = subprocess.run(check + [folder], capture_output=True, text=True, cwd=folder)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn("peer pid %d is still running" % ours, result.stdout)
                self.assertTrue(self.ended_within(ours, 5))
                self.assertIn("peer pid %d belongs to another run" % theirs, result.stdout)
                self.assertIn("peer pid %d has no owner" % unowned, result.stdout)
                self.assertNotIn("peer pid %d is still running" % theirs, result.stdout)
                self.assertNotIn("peer pid %d is still running" % unowned, result.stdout)
                self.assertIsNotNone(peerlib.process_start_time(theirs), "another run lost its peer")
                self.assertIsNotNone(peerlib.process_start_time(unowned))
                again = subprocess.run(check + [folder], capture_output=True, text=True)
                self.assertEqual(again.returncode, 0, again.stdout + again.stderr)
                # The other run's peer ends with its own owner.
                os.kill(other_owner, signal.SIGKILL)
                self.assertTrue(self.ended_within(theirs, 5))
            finally:
                for pid in (ours, theirs, unowned, other_owner):
                    if peerlib.process_start_time(pid) is not None:
                        os.kill(pid, signal.SIGKILL)


class Framework(unittest.TestCase):
    def test_only_loopback_addresses_are_accepted(self):
        for host in ("127.0.0.1", "::1", "127.5.5.5"):
            self.assertEqual(peerlib.require_loopback(host), host)
        for host in ("0.0.0.0", "::", "192.168.1.2", "localhost", "example.org", ""):
            with self.subTest(host=host):
                self.assertRaises(peerlib.PeerError, peerlib.require_loopback, host)

    def test_a_peer_asked_for_another_address_exits_without_a_port(self):
        with tempfile.TemporaryDirectory() as state:
            protocol = write_protocol(state)
            result = subprocess.run(peerlib.python_command() + [os.path.join(ROOT, "Tools", "Peers", "peer_ctl.py"), "start",
                                     "game_server", "--state", os.path.join(state, "s"), "--protocol", protocol,
                                     "--host", "0.0.0.0", "--tls", os.path.join(state, "tls")],
                                    capture_output=True, text=True, timeout=30)
            self.assertEqual(result.returncode, 1)
            self.assertIn("loopback address only", result.stderr)
            self.assertFalse(os.path.exists(os.path.join(state, "s", "port")))

    def test_a_scenario_with_an_unknown_fault_or_path_fails_the_start(self):
        with tempfile.TemporaryDirectory() as state:
            protocol = write_protocol(state)
            cases = [({"answers": {"Cards": {"fault": "explode"}}}, "unknown fault 'explode'"),
                     ({"answers": {"Cards": [{}, {"hostile": "giant"}]}}, "unknown hostile kind 'giant'"),
                     ({"answers": {"NoSuchPath": {}}}, "'NoSuchPath', which is no registry path name"),
                     ({"answers": {"Cards": {"fault": "redirect", "to": "Nowhere"}}}, "a redirect names"),
                     ({"socket": {"after_login": [{"id": 112, "hostile": "odd"}]}}, "socket: unknown hostile kind")]
            for scenario, message in cases:
                with self.subTest(message):
                    scenario_file = os.path.join(state, "scenario.json")
                    with open(scenario_file, "w") as f:
                        json.dump(scenario, f)
                    result = subprocess.run(peerlib.python_command() + [os.path.join(ROOT, "Tools", "Peers", "peer_ctl.py"),
                                             "start", "game_server", "--state", os.path.join(state, "s"),
                                             "--protocol", protocol, "--scenario", scenario_file,
                                             "--tls", os.path.join(state, "tls")],
                                            capture_output=True, text=True, timeout=30)
                    self.assertEqual(result.returncode, 1)
                    self.assertIn(message, result.stderr)
                    self.assertFalse(os.path.exists(os.path.join(state, "s", "port")))

    def test_fresh_state_empties_the_folder_and_the_log_records_in_order(self):
        with tempfile.TemporaryDirectory() as root:
            folder = os.path.join(root, "state")
            os.makedirs(folder)
            with open(os.path.join(folder, "old"), "w") as f:
                f.write("x")
            peerlib.fresh_state(folder)
            self.assertEqual(os.listdir(folder), [])
            log = peerlib.RequestLog(os.path.join(folder, "requests.jsonl"))
            log.record({"path": "/a"})
            log.record({"path": "/b"})
            self.assertEqual([(e["seq"], e["path"]) for e in peerlib.read_log(log.path)], [(1, "/a"), (2, "/b")])

    def test_the_test_ca_is_made_anew_when_it_runs_out_within_a_day_and_kept_otherwise(self):
        with tempfile.TemporaryDirectory() as folder:
            paths = peerlib.make_test_ca(folder)

            def contents():
                return [open(paths[n], "rb").read() for n in ("ca.pem", "server.key", "server.pem")]

            kept = contents()
            self.assertEqual(peerlib.make_test_ca(folder), paths)
            self.assertEqual(contents(), kept, "a CA with more than a day left is kept")
            # A server certificate that has only a day left (as one made two
            # days ago would) is replaced together with its CA.
            subprocess.run(["openssl", "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                            "-CAcreateserial", "-out", "server.pem", "-days", "1", "-extfile", "server.ext"],
                           cwd=folder, check=True, capture_output=True)
            self.assertFalse(peerlib.certificate_lasts(paths["server.pem"], peerlib.RENEW_SECONDS))
            peerlib.make_test_ca(folder)
            renewed = contents()
            self.assertNotEqual(renewed[0], kept[0])
            self.assertNotEqual(renewed[2], kept[2])
            for name in ("ca.pem", "server.pem"):
                self.assertTrue(peerlib.certificate_lasts(paths[name], peerlib.RENEW_SECONDS), name)
            # The renewed pair still verifies: the server certificate is the new CA's.
            verified = subprocess.run(["openssl", "verify", "-CAfile", paths["ca.pem"], paths["server.pem"]],
                                      capture_output=True, text=True)
            self.assertEqual(verified.returncode, 0, verified.stderr)
            # A file that is no certificate at all is made anew too.
            with open(paths["ca.pem"], "w") as f:
                f.write("not a certificate")
            peerlib.make_test_ca(folder)
            self.assertTrue(peerlib.certificate_lasts(paths["ca.pem"], peerlib.RENEW_SECONDS))

    def test_a_state_file_is_private_before_its_first_byte_whatever_the_umask(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder, True)
        path = os.path.join(folder, "accounts.json")
        modes = []
        real_fsync = os.fsync

        def fsync(fd):
            # Mid-write: the text is in the temporary file, not yet renamed.
            modes.append(os.fstat(fd).st_mode & 0o777)
            real_fsync(fd)
        kept = os.umask(0o022)
        try:
            peerlib.os.fsync = fsync
            peerlib.write_atomic(path, "{\"secret\": 1}\n")
            peerlib.write_atomic(path, "{}\n")
        finally:
            peerlib.os.fsync = real_fsync
            os.umask(kept)
        self.assertEqual([0o600, 0o600], modes)
        self.assertEqual(0o600, os.stat(path).st_mode & 0o777)
        self.assertEqual(["accounts.json"], os.listdir(folder))
        # What a killed writer leaves goes at the next start, nothing else.
        for name in ("accounts.json.77.88.tmp", "veterans.json.tmp", "notes.tmp.txt"):
            open(os.path.join(folder, name), "w").close()
        self.assertEqual(2, peerlib.remove_temporaries(folder))
        self.assertEqual(["accounts.json", "notes.tmp.txt"], sorted(os.listdir(folder)))

    def test_the_request_record_masks_secrets_cuts_long_texts_and_stays_bounded(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder, True)
        path = os.path.join(folder, "requests.jsonl")
        log = peerlib.RequestLog(path, secrets=("token",), limit=4000)
        self.assertEqual(0o600, os.stat(path).st_mode & 0o777)
        log.record({"parameters": {"token": "receipt-text", "newPassword": "pw-new", "userName": "ann",
                                   "nested": [{"password": "pw-old"}]}, "form": "x" * 100000})
        with open(path) as f:
            text = f.read()
        for secret in ("receipt-text", "pw-new", "pw-old"):
            self.assertNotIn(secret, text)
        entry = peerlib.read_log(path)[0]
        self.assertEqual(("ann", peerlib.SECRET_TEXT), (entry["parameters"]["userName"], entry["parameters"]["token"]))
        self.assertLess(len(entry["form"]), 5000)
        for n in range(200):
            log.record({"n": n, "text": "y" * 100})
        # The record holds the newest entries within the limit, the ones
        # before them in the one older file, and no more.
        self.assertLessEqual(os.path.getsize(path), 4000)
        self.assertLessEqual(os.path.getsize(path + ".1"), 4000)
        self.assertEqual(["requests.jsonl", "requests.jsonl.1"], sorted(os.listdir(folder)))
        self.assertEqual(199, peerlib.read_log(path)[-1]["n"])
        self.assertEqual(peerlib.read_log(path)[0]["n"] - 1, peerlib.read_log(path + ".1")[-1]["n"])

    def test_scenario_files_are_objects(self):
        with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
            f.write("[1, 2]")
        try:
            self.assertRaises(peerlib.PeerError, peerlib.load_scenario, f.name)
        finally:
            os.remove(f.name)
        self.assertEqual(peerlib.load_scenario(None), {})


if __name__ == "__main__":
    unittest.main(verbosity=2)
