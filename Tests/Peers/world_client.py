"""A test class's own playable world and a player's requests to it: the
world started once for the class in a fresh folder (world.py start) and
stopped with it, the game server's requests with the session cookie, the
payment platform's account calls, and a new account's registration with the
verification picture the world drew (world_accounts.read_picture).

Needs PROTOCOL_JSON (the registry's JSON table) and KIT (the content kit);
without them the class is skipped.
"""
import http.client
import json
import os
import shutil
import ssl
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


def world(*args):
    """world.py's command, run as the test support runs it (by the peers'
    launcher, which keeps its compiled code)."""
    return subprocess.run(peerlib.python_command() + [os.path.join(PEERS, "launch.py"), os.path.join(PEERS, "world.py")] + list(args),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


class WorldTestCase(unittest.TestCase):
    """One world for the class (its folder's name starts with PREFIX)."""

    PREFIX = "korva-world-"

    @classmethod
    def setUpClass(cls):
        if not PROTOCOL_JSON or not KIT:
            raise unittest.SkipTest("PROTOCOL_JSON and KIT name the registry and the kit")
        cls.p = peerlib.load_protocol(PROTOCOL_JSON)
        cls.root = tempfile.mkdtemp(prefix=cls.PREFIX)
        cls.folder = os.path.join(cls.root, "World")
        result = world("start", "--world", cls.folder, "--protocol", PROTOCOL_JSON, "--kit", KIT)
        if result.returncode != 0:
            shutil.rmtree(cls.root, True)
            raise AssertionError(result.stderr)
        with open(os.path.join(cls.folder, "deployment.json")) as f:
            cls.deployment = json.load(f)
        # The class's open connection to each peer (by deployment key).
        cls.open_connections = {}

    @classmethod
    def tearDownClass(cls):
        for connection in cls.open_connections.values():
            connection.close()
        world("stop", "--world", cls.folder)
        shutil.rmtree(cls.root, True)

    def connection(self, key):
        names = self.p["Deployment"]
        address = urllib.parse.urlsplit(self.deployment[names[key]])
        return http.client.HTTPSConnection(address.hostname, address.port,
                                           context=peerlib.client_context(self.deployment[names["CaFile"]]), timeout=30)

    def exchange(self, key, target, body, headers):
        """The status, Set-Cookie header and body of a POST to a peer, on the
        class's open connection to it: the peers speak HTTP/1.1 and keep a
        connection between requests, so a class's thousands of requests make
        one TLS handshake per peer, not one each. A connection the peer ends
        after an answer is opened anew by the next request; one the peer
        ended while it stood idle drops the next request unread, which then
        goes once more on a new connection."""
        kept = self.open_connections
        for attempt in (1, 2):
            connection = kept.get(key)
            reused = connection is not None and connection.sock is not None
            if connection is None:
                connection = kept[key] = self.connection(key)
            try:
                connection.request("POST", target, body=body, headers=headers)
                answer = connection.getresponse()
                return answer.status, answer.getheader("Set-Cookie") or "", answer.read()
            except (http.client.RemoteDisconnected, ConnectionResetError, BrokenPipeError, ssl.SSLEOFError,
                    ssl.SSLZeroReturnError):
                connection.close()
                del kept[key]
                if not reused or attempt == 2:
                    raise

    def post(self, name, form=(), session=None, locale=None):
        """The game server's HTTP status and answer document of a request;
        the session its answer sets (or None) is left in self.cookie."""
        q = self.p["Query"]
        target = self.p["Paths"][name] + q["RequestNumberPrefix"] + "1"
        if locale:
            target += q["LocalePart"] + locale
        headers = {"Content-Type": "application/x-www-form-urlencoded"}
        if session:
            headers["Cookie"] = "%s=%s" % (game_world.SESSION_COOKIE, session)
        status, cookie, body = self.exchange("ServerAddress", target, urllib.parse.urlencode(list(form)), headers)
        doc = json.loads(body)
        self.cookie = cookie.split(";")[0].split("=", 1)[1] if cookie.startswith(game_world.SESSION_COOKIE + "=") else None
        return status, doc

    def platform(self, service, **parameters):
        """The payment platform's result code and objects of a service call."""
        s = self.p["PlatformService"]
        _, _, body = self.exchange("PlatformAddress", s["CallPath"],
                                   json.dumps({s["ParameterMember"]: parameters, s["ServiceMember"]: service}),
                                   {"Content-Type": "application/x-www-form-urlencoded"})
        doc = json.loads(body)
        return doc[s["ResultCode"]], doc[s["ResultObjects"]]

    def veteran_password(self, name):
        """The password the world drew for one of its own players."""
        with open(os.path.join(self.folder, "veterans.json")) as f:
            return json.load(f)[name]["password"]

    def login_fields(self, name, password):
        """The game log-in's form of a fresh platform log-in."""
        calls, lg = self.p["PlatformCalls"], self.p["Login"]
        code, account = self.platform(calls["Login"], **{calls["User"]: name, calls["Password"]: password})
        self.assertEqual("0", code)
        return [(lg["FieldUid"], account[lg["AccountRequired"]]), (lg["FieldSession"], account[lg["AccountSecond"]]),
                (lg["FieldSign"], account[lg["AccountThird"]])]

    def register(self, name, password):
        """A new platform account, registered with the world's picture code."""
        calls, a = self.p["PlatformCalls"], self.p["Accounts"]
        picture = world_accounts.read_picture(os.path.join(self.folder, "accounts.json"))
        self.assertEqual("0", self.platform(calls["Register"], **{calls["User"]: name, calls["Password"]: password,
                                                                  a["CodeKeyField"]: picture["key"],
                                                                  calls["Code"]: picture["code"]})[0])
