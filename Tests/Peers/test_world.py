#!/usr/bin/env python3
"""The playable world (Tools/Peers/world.py): every peer started on one
world folder with one deployment file; an account registered at the
platform logs in there and at the game server, creates its role, and finds
it again after the world is stopped and started again; a wrong password and
a taken name are refused; a folder of another layout is refused with one
line naming -fresh; stop ends exactly the recorded peers.

Needs PROTOCOL_JSON (the registry's JSON table) and KIT (the content kit).
"""
import base64
import http.client
import http.cookies
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
PEERS = os.path.join(HERE, "..", "..", "Tools", "Peers")
sys.path.insert(0, PEERS)
sys.path.insert(0, HERE)
import game_world  # noqa: E402
import peerlib  # noqa: E402
import world as world_peers  # noqa: E402
import test_game_socket as socket_client  # noqa: E402
from test_game_socket import frame as socket_frame, string as socket_string  # noqa: E402

# A peer this process starts ends with it, however it ends (the peers'
# KORVA_PEER_OWNER).
os.environ.setdefault("KORVA_PEER_OWNER", str(os.getpid()))


def socket_texts(packet):
    """The four texts of a channel line after its head and kind."""
    texts, offset = [], 10
    for _ in range(4):
        (n,) = struct.unpack_from("<i", packet, offset)
        texts.append(packet[offset + 4:offset + 4 + n].decode())
        offset += 4 + n
    return texts

PROTOCOL_JSON = os.environ.get("PROTOCOL_JSON", "")
KIT = os.environ.get("KIT", "")
# The game data's bundles folder; the data builder's drawn pictures lie beside it.
BUNDLES = os.environ.get("BUNDLES", "")


def world(*args):
    """world.py's command, run as the test support runs it (by the peers'
    launcher, which keeps its compiled code)."""
    return subprocess.run(peerlib.python_command() + [os.path.join(PEERS, "launch.py"), os.path.join(PEERS, "world.py")] + list(args),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


class WorldCase(unittest.TestCase):
    """The requests of a test of the playable world; each class decides which
    world its cases play on."""

    @classmethod
    def setUpClass(cls):
        if not PROTOCOL_JSON or not KIT:
            raise unittest.SkipTest("PROTOCOL_JSON and KIT name the registry and the kit")
        cls.p = peerlib.load_protocol(PROTOCOL_JSON)

    def start(self, *extra):
        result = world("start", "--world", self.folder, "--protocol", PROTOCOL_JSON, "--kit", KIT, *extra)
        self.assertEqual(0, result.returncode, result.stderr)
        with open(os.path.join(self.folder, "deployment.json")) as f:
            self.deployment = json.load(f)
        return result

    def https(self, address_key, method, path, body=None, content_type=None):
        names = self.p["Deployment"]
        address = urllib.parse.urlsplit(self.deployment[names[address_key]])
        connection = http.client.HTTPSConnection(
            address.hostname, address.port, context=peerlib.client_context(self.deployment[names["CaFile"]]),
            timeout=10)
        headers = {"Content-Type": content_type} if content_type else {}
        if address_key == "ServerAddress" and getattr(self, "jar", None):
            headers["Cookie"] = "%s=%s" % (game_world.SESSION_COOKIE, self.jar)
        connection.request(method, path, body=body, headers=headers)
        answer = connection.getresponse()
        doc = json.loads(answer.read())
        connection.close()
        return doc

    def platform(self, service, **parameters):
        s = self.p["PlatformService"]
        body = json.dumps({s["ParameterMember"]: parameters, s["ServiceMember"]: service})
        doc = self.https("PlatformAddress", "POST", s["CallPath"], body, "application/x-www-form-urlencoded")
        return doc[s["ResultCode"]], doc[s["ResultObjects"]]

    def game(self, name, form=(), session=None, path=None, locale=None):
        """The game server's code and data; the request sends the session
        cookie back as the player's URL loading does: the session given,
        else the one the last log-in set ("" sends none); with locale, the
        locale part of the game's query names it."""
        q = self.p["Query"]
        path = (path or self.p["Paths"][name]) + q["RequestNumberPrefix"] + "1"
        if locale is not None:
            path += q["LocalePart"] + urllib.parse.quote(locale)
        names = self.p["Deployment"]
        address = urllib.parse.urlsplit(self.deployment[names["ServerAddress"]])
        connection = http.client.HTTPSConnection(
            address.hostname, address.port, context=peerlib.client_context(self.deployment[names["CaFile"]]),
            timeout=10)
        headers = {"Content-Type": "application/x-www-form-urlencoded"}
        if session is None:
            session = getattr(self, "jar", None)
        if session:
            headers["Cookie"] = "%s=%s" % (game_world.SESSION_COOKIE, session)
        connection.request("POST", path, body=urllib.parse.urlencode(list(form)), headers=headers)
        answer = connection.getresponse()
        cookie = http.cookies.SimpleCookie(answer.getheader("Set-Cookie") or "")
        self.cookie = cookie[game_world.SESSION_COOKIE].value if game_world.SESSION_COOKIE in cookie else None
        if self.cookie:
            self.jar = self.cookie
        doc = json.loads(answer.read())
        connection.close()
        m = self.p["Members"]
        return doc[m["Code"]], doc[m["Data"]]

    def game_answer(self, name, form=(), session=None):
        """The game server's code and whole answer (its root members)."""
        q = self.p["Query"]
        names = self.p["Deployment"]
        address = urllib.parse.urlsplit(self.deployment[names["ServerAddress"]])
        connection = http.client.HTTPSConnection(
            address.hostname, address.port, context=peerlib.client_context(self.deployment[names["CaFile"]]),
            timeout=10)
        headers = {"Content-Type": "application/x-www-form-urlencoded"}
        if session is None:
            session = getattr(self, "jar", None)
        if session:
            headers["Cookie"] = "%s=%s" % (game_world.SESSION_COOKIE, session)
        connection.request("POST", self.p["Paths"][name] + q["RequestNumberPrefix"] + "1", body=urllib.parse.urlencode(list(form)),
                           headers=headers)
        doc = json.loads(connection.getresponse().read())
        connection.close()
        return doc[self.p["Members"]["Code"]], doc

    def register(self, name, password, **picture):
        """A registration at the world's platform, with the world's picture
        key and digits unless others are given: its code."""
        calls, a = self.p["PlatformCalls"], self.p["Accounts"]
        record = world_peers.world_accounts.read_picture(os.path.join(self.folder, "accounts.json"))
        fields = {calls["User"]: name, calls["Password"]: password, a["CodeKeyField"]: record["key"],
                  calls["Code"]: record["code"]}
        fields.update(picture)
        return self.platform(calls["Register"], **fields)[0]

    def fetch(self, path):
        """The status and bytes of a GET of the game server's."""
        names = self.p["Deployment"]
        address = urllib.parse.urlsplit(self.deployment[names["ServerAddress"]])
        connection = http.client.HTTPSConnection(
            address.hostname, address.port, context=peerlib.client_context(self.deployment[names["CaFile"]]),
            timeout=10)
        connection.request("GET", path)
        answer = connection.getresponse()
        body = answer.read()
        connection.close()
        return answer.status, body

    def log_in(self, name, password, session=""):
        """The game log-in of a platform account, from a device of its own
        (no session sent) unless a session is given."""
        calls, lg = self.p["PlatformCalls"], self.p["Login"]
        code, account = self.platform(calls["Login"], **{calls["User"]: name, calls["Password"]: password})
        self.assertEqual("0", code)
        code, data = self.game("AccountLogin", [(lg["FieldUid"], account[lg["AccountRequired"]]),
                                                (lg["FieldSession"], account[lg["AccountSecond"]]),
                                                (lg["FieldSign"], account[lg["AccountThird"]])], session)
        self.assertEqual(1, code, data)
        return data

    def player(self, name, password, role):
        """A new account of the world with its role: its session value and
        its player id."""
        self.assertEqual("0", self.register(name, password))
        self.log_in(name, password)
        session = self.cookie
        self.assertTrue(session, "the log-in sets the session cookie")
        self.assertEqual(1, self.game("RoleCreate", [(self.p["Role"]["NameField"], role)], session)[0])
        code, record = self.game("Player", (), session)
        self.assertEqual((1, role), (code, record[self.p["Records"]["PeerName"]]))
        return session, record[self.p["Records"]["OwnerId"]]

    def veteran(self, account):
        """A session of one of the world's own players, logged in with the
        password the world drew at its start."""
        with open(os.path.join(self.folder, world_peers.VETERANS_FILE)) as f:
            password = json.load(f)[account]["password"]
        self.log_in(account, password)
        self.assertTrue(self.cookie)
        return self.cookie

    def channel(self, session, uid):
        """The socket channel of a player, logged in with the values its own
        session was handed."""
        m = self.p["Members"]
        code, data = self.game("SocketIdentity", (), session)
        self.assertEqual(1, code, data)
        channel = socket_client.Channel("127.0.0.1", data[m["SocketPort"]], self.deployment[
            self.p["Deployment"]["CaFile"]])
        channel.send(socket_frame(100, socket_string(data[m["SocketTextA"]]) + socket_string(uid) +
                                  socket_string(data[m["SocketTextB"]]) + struct.pack("<i", int(data[m["SocketNumber"]]))))
        self.assertEqual(struct.pack("<iHi", 6, 101, 1), channel.packet())
        return channel

    def answer(self, name, form=()):
        """The whole envelope of a game server answer."""
        q = self.p["Query"]
        return self.https("ServerAddress", "POST", self.p["Paths"][name] + q["RequestNumberPrefix"] + "1",
                          urllib.parse.urlencode(list(form)), "application/x-www-form-urlencoded")

    def top_up(self, transaction, product, buyer=None):
        """A store receipt uploaded to the world's payment platform, as the
        game's payment service does, naming its buyer (the player's id, by
        default the player of the last log-in's session)."""
        if buyer is None:
            buyer = self.game("Player")[1][self.p["Records"]["OwnerId"]]
        text = "transaction=%s&product=%s&quantity=1&date=1797466548123" % (transaction, product)
        der = subprocess.run(["openssl", "dgst", "-sha256", "-sign", self.deployment[self.p["Deployment"]["StoreKeyFile"]]],
                             input=text.encode(), capture_output=True, check=True).stdout
        receipt = text + "&signature=" + base64.b64encode(der).decode()
        code, _ = self.platform("inAppPurchaseJson", productId=product, token=base64.b64encode(receipt.encode()).decode(),
                                **{self.p["PlatformService"]["PayRoleId"]: buyer})
        self.assertEqual("0", code)

    def balances(self):
        sh, m = self.p["Shops"], self.p["Members"]
        doc = self.answer("Player")
        self.assertEqual(1, doc[m["Code"]], doc)
        record = doc[m["Data"]]
        return int(record[self.p["Screens"]["Coins"]]), int(record[self.p["Player"]["Currency"]])

    def raw(self, address_key, method, path, body=b"", headers=None):
        """The status and body of one request to a peer of the world, as an
        outside program sends it; a dropped connection fails the test."""
        names = self.p["Deployment"]
        address = urllib.parse.urlsplit(self.deployment[names[address_key]])
        connection = http.client.HTTPSConnection(
            address.hostname, address.port, context=peerlib.client_context(self.deployment[names["CaFile"]]),
            timeout=20)
        try:
            connection.request(method, path, body=body, headers=dict(headers or {}))
            answer = connection.getresponse()
            return answer.status, answer.read()
        finally:
            connection.close()

    MANAGED_POST = r"""
using System; using System.IO; using System.Net; using System.Text;
class Post {
    static int Main(string[] a) {
        try {
            HttpWebRequest r = (HttpWebRequest)WebRequest.Create(a[0]);
            r.Method = "POST";
            r.ContentType = "application/x-www-form-urlencoded";
            byte[] body = Encoding.UTF8.GetBytes(a[1]);
            using (Stream s = r.GetRequestStream()) s.Write(body, 0, body.Length);
            using (WebResponse answer = r.GetResponse())
            using (StreamReader reader = new StreamReader(answer.GetResponseStream()))
                Console.WriteLine(reader.ReadToEnd());
            return 0;
        } catch (WebException e) { Console.WriteLine("failed: " + e.Status + ": " + e.Message); return 1; }
    }
}
"""

    def managed_post(self, address, body):
        """The answer of a POST by Mono's managed HTTPS, which trusts what the
        world's certificate store holds (the platform library's road)."""
        program = os.path.join(os.path.dirname(self.folder), "post.exe")
        if not os.path.exists(program):
            source = program[:-4] + ".cs"
            with open(source, "w") as f:
                f.write(self.MANAGED_POST)
            subprocess.run(["mcs", "-nologo", "-out:" + program, source], check=True, capture_output=True)
        env = dict(os.environ, HOME=os.path.join(self.folder, "config"),
                   XDG_CONFIG_HOME=world_peers.config_home(self.folder))
        return subprocess.run(["mono", program, address, body], env=env, capture_output=True, text=True, timeout=120)


class World(WorldCase):
    """The cases that need a world of their own: one started with other
    options, or one whose files or whose own players (their levels,
    balances and groups) the case changes or counts, or whose lists of all
    players a case reads whole."""

    def setUp(self):
        root = tempfile.mkdtemp(prefix="korva-world-")
        # The folder goes once its world has stopped (the cleanups run last
        # first).
        self.addCleanup(shutil.rmtree, root, True)
        self.folder = os.path.join(root, "World")
        # Stopped in this process: the stop command's own run is a case of
        # its own.
        self.addCleanup(world_peers.stop_world, self.folder)

    def test_two_players_in_one_world_befriend_each_other_share_a_group_and_chat(self):
        self.start()
        f, fl, g = self.p["Friends"], self.p["Fields"], self.p["Groups"]
        ann, ann_id = self.player("ann", "pw-ann-1", "Annika")
        bo, bo_id = self.player("bo", "pw-bo-1", "Borin")
        self.assertNotEqual(ann, bo)
        # Each session value acts for its own account, whoever logged in last.
        self.assertEqual("Annika", self.game("Player", (), ann)[1][self.p["Records"]["PeerName"]])
        # Every new player finds the kit's mails; a read changes only its own.
        mails = self.game("MailList", (), ann)[1]
        self.assertTrue(mails)
        first = mails[0][self.p["Mail"]["Id"]]
        self.assertEqual(1, self.game("MailRead", [(fl["MailId"], first)], ann)[0])
        self.assertNotEqual(self.game("MailList", (), ann)[1], self.game("MailList", (), bo)[1])
        # A mail's reward is claimed once: its gems reach the player's
        # balance; a second claim, or one of a mail without a reward, is
        # refused and credits nothing; the other player's stays to claim.
        ml, gems = self.p["Mail"], self.p["Player"]["Currency"]
        rewarded = [m[ml["Id"]] for m in mails if m.get(ml["RewardGems"])]
        plain = [m[ml["Id"]] for m in mails if not m.get(ml["RewardGems"])]
        self.assertTrue(rewarded and plain, mails)
        before = int(self.game("Player", (), ann)[1][gems])
        code, claimed = self.game("MailClaim", [(fl["MailId"], rewarded[0])], ann)
        self.assertEqual((1, 50), (code, claimed[ml["RewardGems"]]))
        self.assertEqual(before + 50, int(self.game("Player", (), ann)[1][gems]))
        self.assertEqual(0, self.game("MailClaim", [(fl["MailId"], rewarded[0])], ann)[0])
        self.assertEqual(0, self.game("MailClaim", [(fl["MailId"], plain[0])], ann)[0])
        self.assertEqual(before + 50, int(self.game("Player", (), ann)[1][gems]))
        self.assertEqual("1", [m for m in self.game("MailList", (), ann)[1] if m[ml["Id"]] == rewarded[0]][0][ml["Claimed"]])
        self.assertNotIn(ml["Claimed"], [m for m in self.game("MailList", (), bo)[1] if m[ml["Id"]] == rewarded[0]][0])
        # The player list: the own record first, then the other player, the
        # world's own players (on their roles and levels before they have
        # ever played) and the kit's players; the profile: the own name,
        # level and cards.
        listed = self.game("PlayerList", (), ann)[1][self.p["PlayerLists"]["PlayerListMember"]]
        self.assertEqual("Annika", listed[0][f["Name"]])
        others = {e[f["Name"]]: e for e in listed[1:]}
        self.assertTrue({"Borin", "Sable", "Maren", "Bela", "Cato"} <= set(others), listed)
        self.assertEqual((18, 46), (others["Sable"][f["Level"]], others["Maren"][f["Level"]]))
        self.assertEqual(len(listed) - 1, len(others), "each player once")
        # A friend request to a world's player who has not played yet waits
        # for it: its first log-in finds it beside the requests it starts with.
        maren = others["Maren"][f["Uid"]]
        self.assertEqual(1, self.game("FriendRequest", [(fl["Uid"], maren)], ann)[0])
        # The list's action menu asks by the same rules.
        self.assertEqual(1, self.game("ActionRequestPath", [(self.p["Player"]["Id"], others["Sable"][f["Uid"]])], ann)[0])
        elder = self.veteran("elder")
        self.assertEqual(maren, self.game("Player", (), elder)[1][self.p["Records"]["OwnerId"]])
        self.assertEqual({"Annika", "Cato"}, {r[f["Name"]] for r in self.game("FriendRequests", (), elder)[1][f["RequestMember"]]})
        listed = self.game("PlayerList", (), ann)[1][self.p["PlayerLists"]["PlayerListMember"]]
        self.assertEqual(1, [e[f["Name"]] for e in listed].count("Maren"), "once it has played too")
        # Each listed player's challenge names a battle the server plays, and
        # the server answers it.
        target = self.p["PlayerLists"]["BattleTarget"]
        self.assertEqual({self.p["Paths"]["BattleRevenge"]}, {e.get(target) for e in listed[1:]}, listed)
        self.assertEqual(1, self.game("BattleRevenge", (), ann)[0])
        code, profile = self.game("Profile", [(fl["Common"], "1")], ann)
        self.assertEqual((1, "Annika"), (code, profile[f["ProfilePlayer"]][f["Name"]]))
        self.assertTrue(profile[f["ProfileCards"]], profile)

        # Ann finds Bo by name and asks through the chat's player popup; Bo
        # sees the request and accepts it: each is the other's friend.
        found = self.game("FriendSearch", [(fl["SearchName"], "Borin")], ann)[1][f["ListMember"]]
        self.assertEqual([bo_id], [e[f["Uid"]] for e in found])
        self.assertEqual(1, self.game("ChatFriendRequest", [(self.p["Screens"]["FriendRequestKey"], bo_id)], ann,
                                      self.p["Screens"]["FriendRequest"])[0])
        self.assertEqual(0, self.game("FriendRequest", [(fl["Uid"], ann_id)], ann)[0], "no request to oneself")
        requests = self.game("FriendRequests", (), bo)[1][f["RequestMember"]]
        self.assertEqual([(ann_id, "Annika")], [(r[f["Uid"]], r[f["Name"]]) for r in requests])
        self.assertEqual([], self.game("FriendRequests", (), ann)[1][f["RequestMember"]])
        self.assertEqual(1, self.game("FriendRequestAnswer", [(fl["PlayerIdField"], ann_id),
                                                              (fl["Action"], fl["AcceptValue"])], bo)[0])
        self.assertEqual([ann_id], [e[f["Uid"]] for e in self.game("FriendList", (), bo)[1][f["ListMember"]]])
        self.assertEqual([bo_id], [e[f["Uid"]] for e in self.game("FriendList", (), ann)[1][f["ListMember"]]])

        # A mail from Ann to Bo by his name reaches Bo's mailbox, unread,
        # with her name and text; Ann's own mailbox does not change. A mail
        # to a name no player has is refused and lands nowhere.
        ann_mails = self.game("MailList", (), ann)[1]
        self.assertEqual(1, self.game("MailSend", [(fl["Receiver"], "Borin"), (fl["MailContent"], "see you at the gate")], ann)[0])
        self.assertEqual(0, self.game("MailSend", [(fl["Receiver"], "Nobody"), (fl["MailContent"], "lost")], ann)[0])
        arrived = [m for m in self.game("MailList", (), bo)[1] if m[ml["Content"]] == "see you at the gate"]
        self.assertEqual([("Annika", self.p["Codes"]["MailUnread"])], [(m[ml["Sender"]], m[ml["State"]]) for m in arrived])
        self.assertEqual(ann_mails, self.game("MailList", (), ann)[1])
        self.assertEqual(1, self.game("MailRead", [(fl["MailId"], arrived[0][ml["Id"]])], bo)[0])
        self.assertEqual(self.p["Codes"]["MailRead"], [m for m in self.game("MailList", (), bo)[1]
                                                       if m[ml["Id"]] == arrived[0][ml["Id"]]][0][ml["State"]])

        # The world's groups: in none yet (the record's group number is 0).
        self.assertEqual(0, self.game("Player", (), bo)[1][self.p["Screens"]["GroupId"]])
        # A group costs the kit's fee (100 gems): Ann's 90 do not cover it,
        # and the creation is refused with the game's own text, taking
        # nothing and making no group.
        code, refused = self.game_answer("GroupCreate", [(g["Name"], "Lantern"), (fl["GroupKind"], "1")], ann)
        self.assertEqual((0, "Creating a group needs level 10 and 100 gems."), (code, refused.get(self.p["Members"]["Message"])))
        self.assertEqual(before + 50, int(self.game("Player", (), ann)[1][gems]))
        self.assertEqual(0, self.game("Player", (), ann)[1][self.p["Screens"]["GroupId"]])
        # The world's own level-18 player has the gems: the creation takes
        # 100 of them; Bo applies, and the leader accepts: Bo is a member.
        sable = self.veteran("veteran")
        sable_gems = int(self.game("Player", (), sable)[1][gems])
        code, made = self.game("GroupCreate", [(g["Name"], "Lantern"), (fl["GroupKind"], "1")], sable)
        self.assertEqual(1, code, made)
        self.assertEqual(sable_gems - 100, int(self.game("Player", (), sable)[1][gems]))
        group = made[g["RecordId"]]
        self.assertEqual(1, self.game("GroupJoin", [(fl["GroupId"], group)], bo)[0])
        self.assertEqual(1, self.game("GroupApplication", [(fl["Applicant"], bo_id),
                                                           (fl["TextType"], self.p["Codes"]["Code1"])], sable)[0])
        mine = self.game("GroupMine", (), bo)[1]
        self.assertEqual((group, "Lantern"), (mine[g["RecordId"]], mine[g["RecordName"]]))
        # The player records carry the group's number (home's group entry
        # reads it): both are in Lantern now.
        for session in (sable, bo):
            self.assertEqual(int(group), self.game("Player", (), session)[1][self.p["Screens"]["GroupId"]])

        # The settings: a rename to another player's role name is refused
        # (a world player's who has not played yet too), a free one becomes
        # the role's name; a saved portrait is the record's; the portraits
        # owned are the player's own cards.
        self.assertEqual(0, self.game("PlayerRename", [(fl["NewName"], "annika")], bo)[0])
        self.assertEqual(0, self.game("PlayerRename", [(fl["NewName"], "wren")], bo)[0])
        self.assertEqual(1, self.game("PlayerRename", [(fl["NewName"], "Boris")], bo)[0])
        self.assertEqual("Boris", self.game("Player", (), bo)[1][self.p["Records"]["PeerName"]])
        self.assertEqual(1, self.game("SettingsSave", [(fl["Portrait"], "102")], bo)[0])
        self.assertEqual("102", self.game("Player", (), bo)[1][self.p["Screens"]["Portrait"]])
        owned = self.game("PortraitList", (), bo)[1][f["OwnedMember"]]
        self.assertIn("101", owned)
        self.assertEqual(len(owned), len(set(owned)))
        self.assertEqual("Annika", self.game("Player", (), ann)[1][self.p["Records"]["PeerName"]])

        # A world line from Ann reaches Bo's channel with her id, name and text.
        channels = [self.channel(session, uid) for session, uid in ((ann, ann_id), (bo, bo_id))]
        world_key = self.p["Chat"]["World"]
        channels[0].send(socket_frame(110, struct.pack("<i", 101) + socket_string(world_key) +
                                      socket_string("hello Borin")))
        # The world's own chat lines (its players' lines with links) come
        # first, once each log-in is accepted.
        seeded = [socket_texts(channels[1].packet())[:2] for _ in range(2)]
        self.assertEqual([["p2", "Bela"], ["p3", "Cato"]], seeded)
        line = channels[1].packet()
        self.assertEqual(struct.unpack_from("<iHi", line)[1:], (112, 101))
        self.assertEqual([ann_id, "Annika", world_key, "hello Borin"], socket_texts(line))
        for channel in channels:
            channel.close()

    def test_the_worlds_own_player_starts_at_level_18_and_enters_the_territory(self):
        """The world's level-18 player (its password drawn at each start,
        kept only in a private file and as a hash) comes home on its role
        and record; its side status opens the territory, whose record the
        world answers; a new player at level 12 is refused the record."""
        self.start()
        path = os.path.join(self.folder, world_peers.VETERANS_FILE)
        self.assertEqual(0o600, os.stat(path).st_mode & 0o777)
        with open(path) as f:
            first = json.load(f)["veteran"]["password"]
        with open(os.path.join(self.folder, "accounts.json")) as f:
            self.assertNotIn(first, f.read())
        pl, a, fl = self.p["Player"], self.p["Activity"], self.p["Fields"]
        data = self.log_in("veteran", first)
        self.assertEqual(0, data[self.p["Launch"]["NewPlayerMember"]], "the role is there already")
        sable = self.cookie
        record = self.game("Player", (), sable)[1]
        # A request without a session of its own gets no socket player, not
        # the one whose record was served last.
        self.assertEqual(0, self.game("SocketIdentity", (), "")[0])
        self.assertEqual(1, self.game("SocketIdentity", (), sable)[0])
        self.assertEqual(("Sable", 18, 1), (record[self.p["Records"]["PeerName"]], int(record[pl["Level"]]),
                                            int(record[a["UnlockValue"]])))
        self.assertEqual(300, int(record[pl["Currency"]]))
        # The side status: the first side key, which opens the territory.
        m = self.p["Members"]
        status = self.game_answer("TerritoryExit", [(fl["Common"], "1")], sable)[1]
        self.assertEqual(self.p["Codes"]["Side1"], status.get(m["Kind"]))
        self.assertEqual(1, self.game("RecordRefresh", [(fl["Kind"], "1")], sable)[0])
        young, _ = self.player("young", "pw-young-1", "Wren")
        self.assertEqual(0, self.game("RecordRefresh", [(fl["Kind"], "1")], young)[0])
        # The sides' members are the world's players with a role, each on
        # its own territory's side (both on the second, where a territory
        # starts), the higher level first, with its level; the other sides
        # list none, and no name the world has no player of.
        t = self.p["Territory"]
        code, sides = self.game("SideBoard", [(fl["Common"], "1")], sable)
        self.assertEqual(1, code, sides)
        members = {e[t["SideCode"]]: [(m[t["PlotName"]], m[t["MemberValue"]]) for m in e[t["SideMembers"]]]
                   for e in sides[t["SideEntries"]]}
        self.assertEqual({"1": [], "2": [("Sable", "18"), ("Wren", str(int(self.game("Player", (), young)[1][pl["Level"]])))],
                          "3": [], "4": []}, members)
        # A new start draws a new password; the old one no longer logs in.
        world("stop", "--world", self.folder)
        self.start()
        with open(path) as f:
            second = json.load(f)["veteran"]["password"]
        self.assertNotEqual(first, second)
        calls = self.p["PlatformCalls"]
        self.assertEqual("7", self.platform(calls["Login"], **{calls["User"]: "veteran", calls["Password"]: first})[0])
        self.log_in("veteran", second)
        self.assertEqual(18, int(self.game("Player", (), self.cookie)[1][pl["Level"]]))

    def test_a_veterans_own_territory_goes_over_the_start_and_its_kept_territory_over_that(self):
        """The elder comes to the territory with its build ended (its own
        countdown of 0 over the scenario's), so its map asks before it is
        left; the level-18 veteran, who has none of its own, finds the
        scenario's build running. A leave is kept, and a new start of the
        world reads the kept territory, not the veteran's start, again."""
        self.start()
        fl, b = self.p["Fields"], self.p["Board"]
        countdown, plot = b["Value05"], b["Value02"]
        # (The map's refresh: kind 2, the territory's board.)
        refresh = [(fl["Kind"], "2")]
        elder = self.veteran("elder")
        code, record = self.game("RecordRefresh", refresh, elder)
        self.assertEqual(1, code, record)
        self.assertEqual("0", record[countdown])
        code, other = self.game("RecordRefresh", refresh, self.veteran("veteran"))
        self.assertEqual(1, code, other)
        self.assertGreater(int(other[countdown]), 0)
        t = self.p["Territory"]
        elder = self.veteran("elder")
        self.assertEqual(1, self.game("TerritoryLeave", [(t["PlotId"], record[plot])], elder)[0])
        world("stop", "--world", self.folder)
        self.start()
        record = self.game("RecordRefresh", refresh, self.veteran("elder"))[1]
        self.assertEqual(("0", "0"), (record[countdown], record[plot]))

    def test_in_a_guided_world_a_new_player_starts_on_the_guides_and_the_veterans_have_finished_them(self):
        """A world that starts new players on the first guide leaves its own
        players, who have played a while, with every guide finished (the
        kit's progress), so a returning level-18 player never meets the
        first guide again, but for the guides one of them has still to walk
        (the novice's cards and battle guides); a new player starts on no
        guide progress."""
        self.start("--guided")
        member = self.p["Player"]["Map"]
        with open(os.path.join(KIT, "Server", "player.json"), encoding="utf-8") as f:
            finished = json.load(f)["answers"]["Player"]["data"][member]
        session, _ = self.player("fresh", "pw-fresh-1", "Fresh")
        self.assertEqual({}, self.game("Player", (), session)[1][member])
        for account in ("veteran", "captain"):
            record = self.game("Player", (), self.veteran(account))[1]
            self.assertEqual(finished, record[member], account)
            self.assertEqual("21", record[member][self.p["Guides"]["Key1"]])
        novice = self.game("Player", (), self.veteran("novice"))[1]
        self.assertEqual(dict(finished, **{self.p["Guides"]["Key2"]: "0", self.p["Guides"]["Key3"]: "0"}), novice[member])
        self.assertEqual(7, int(novice[self.p["Player"]["Level"]]))

    def test_the_exchange_prices_each_card_at_its_points_and_refuses_another_price(self):
        """The group exchange's offers cost the points the kit's card table
        gives their cards (the price the exchange's card shows); a kit whose
        offer names another price stops the start with a line naming the
        card."""
        with open(os.path.join(KIT, "Server", "groups.json"), encoding="utf-8") as f:
            seed = json.load(f)["groups"]
        with open(os.path.join(KIT, "Tables", "cards.json"), encoding="utf-8") as f:
            rows = json.load(f)[self.p["DataTables"]["AnswerRows"]]
        points = {row["id"]: row[self.p["CardTemplate"]["M07"]] for row in rows}
        offers = world_peers.group_rules(KIT, self.p, seed)["exchange"]["offers"]
        self.assertTrue(offers)
        for offer in offers:
            self.assertGreater(offer["funds"], 0, offer)
            self.assertEqual(points[offer["card"]], offer["funds"], offer)
        for wrong in ({"card": "101", "funds": points["101"] + 1}, {"card": "101"}, {"card": "999", "funds": 100}):
            with self.subTest(offer=wrong):
                with self.assertRaises(world_peers.WorldError) as refused:
                    world_peers.group_rules(KIT, self.p, dict(seed, exchange=dict(seed["exchange"], offers=[wrong])))
                self.assertIn("card %s " % wrong["card"], str(refused.exception))

    def test_a_limit_table_that_breaks_its_rules_is_refused_with_the_record_it_names(self):
        c = self.p["Collections"]
        key, grade = c["LimitKey"], c["GradeLimit"]
        good = [{key: "a", grade: 3}]
        for limits, records, named in (
                ({key: "a"}, [], "no list"),
                ([{key: "", grade: 3}], [], "limit record 0"),
                ([{key: "a", grade: "3"}], [], "limit record 0"),
                ([{key: "a", grade: True}], [], "limit record 0"),
                ([{key: "a", grade: 3}, {key: "a", grade: 4}], [], "occurs twice"),
                (good, [{key: "b"}], "'b' has no limit record")):
            with self.subTest(limits=limits, records=records):
                with self.assertRaises(ValueError) as refused:
                    game_world.check_limits(self.p, limits, records)
                self.assertIn(named, str(refused.exception))
        self.assertEqual(good, game_world.check_limits(self.p, good, [{key: "a"}, {}]))

    def test_a_new_player_sees_the_extras_pays_the_timed_challenges_speed_up_in_gems_and_ranks_in_the_event(self):
        self.start()
        scr, b, m = self.p["Screens"], self.p["Battle"], self.p["Members"]
        self.player("cal", "pw-world-4", "Calla")
        # The log-in's configuration flag and the record's three members show
        # the extras menu's entries.
        data = self.log_in("cal", "pw-world-4")
        self.assertEqual(1, data[self.p["Accounts"]["FlagMember"]])
        self.assertEqual(1, data[self.p["Launch"]["FeatureMember"]])
        record = self.game("Player")[1]
        self.assertEqual([1, 1, 1], [record[scr[k]] for k in ("SideCount", "SideGate", "ExtraState")])

        def cooldown():
            code, data = self.game("ChallengeList")
            self.assertEqual(1, code, data)
            return data[b["CooldownMember"]]

        self.assertEqual(0, cooldown())
        gems = self.balances()[1]
        self.assertGreaterEqual(gems, 10)
        # Each challenge battle starts the ten-minute cooldown; its speed-up
        # costs a gem a started minute, ends it and is taken from the
        # balance, until the balance is short: then it is refused, nothing is
        # taken and the cooldown runs on.
        while True:
            self.assertEqual(1, self.game("FightMode8", [(b["TextField"], "5")])[0])
            self.assertTrue(590 <= cooldown() <= 600)
            doc = self.answer("FinishNow4")
            if gems < 10:
                break
            self.assertEqual(1, doc[m["Code"]], doc)
            self.assertEqual("10", doc[m["Data"]][b["CostMember"]])
            gems -= 10
            self.assertEqual(gems, self.balances()[1])
            self.assertEqual(0, cooldown())
        self.assertEqual(0, doc[m["Code"]], doc)
        self.assertEqual(gems, self.balances()[1])
        self.assertGreater(cooldown(), 0)
        # The event ranking is the world's players' (a second one, who
        # fought no event fight, ranks below), each event fight scores 100,
        # and the event's state names the player's own standing.
        self.player("dov", "pw-world-5", "Dov")
        self.log_in("cal", "pw-world-4")
        self.assertEqual(1, self.game("FightEvent")[0])
        code, page = self.game("Ranking", [(b["StartField"], "1"), (b["CountField"], "10")])
        self.assertEqual(1, code, page)
        self.assertEqual([("1", "Calla", "100"), ("2", "Dov", "0")],
                         [(e[b["RankMember"]], e[b["FighterName"]], e[b["ScoreMember"]]) for e in page[b["ListMember"]]])
        self.assertEqual("1", page[b["OwnRankMember"]])
        self.assertEqual("1", self.game("EventBattleState")[1][b["StandingMember"]])
        self.assertEqual(0, self.game("Ranking", [(b["StartField"], "x")])[0], "a page that is no number")

    def test_lineups_are_sold_from_level_35_for_gems_and_the_rankings_and_albums_are_the_worlds(self):
        """A further lineup is for sale at the kit's price: a new player at
        level 12 is refused it and keeps its gems; the world's level-35
        player buys it, the price comes off its one balance of gems and the
        lineups answer counts it, until the gems run short. The ranking list
        ranks the world's opponents and its players by wins; its friends
        form only the asking player and its friends. The albums name the
        templates the player owns."""
        self.start()
        c, b, sh, m = self.p["Cards"], self.p["Battle"], self.p["Shops"], self.p["Members"]
        gems_member = self.p["Player"]["Currency"]
        newcomer, _ = self.player("nia", "pw-world-9", "Nia")
        gems = int(self.game("Player", (), newcomer)[1][gems_member])
        self.assertEqual(80, self.game("Lineups", (), newcomer)[1][c["LineupPrice"]])
        self.assertEqual(0, self.game("LineupBuy", (), newcomer)[0])
        self.assertEqual(gems, int(self.game("Player", (), newcomer)[1][gems_member]))
        captain = self.veteran("captain")
        record = self.game("Player", (), captain)[1]
        self.assertEqual((35, 500), (record[self.p["Player"]["Level"]], int(record[gems_member])))
        for bought in range(1, 7):
            code, doc = self.game_answer("LineupBuy", (), captain)
            self.assertEqual(1, code, doc)
            self.assertEqual(500 - 80 * bought, int(doc[sh["BalancesMember"]][gems_member]))
            self.assertEqual(bought, self.game("Lineups", (), captain)[1][c["LineupExtra"]])
        # 20 gems left: the seventh is refused and takes nothing.
        code, doc = self.game_answer("LineupBuy", (), captain)
        self.assertEqual(0, code, doc)
        self.assertEqual(20, int(self.game("Player", (), captain)[1][gems_member]))
        self.assertEqual(6, self.game("Lineups", (), captain)[1][c["LineupExtra"]])

        def ranked(name, session):
            code, data = self.game(name, (), session)
            self.assertEqual(1, code, data)
            return [(e[b["EntryNumber"]], e[b["FighterName"]]) for e in data[b["ListMember"]]]
        self.assertEqual([("1", "Bo"), ("2", "Cy"), ("3", "Corin"), ("4", "Di"), ("5", "Nia")], ranked("RankingFirst", captain))
        self.assertEqual([("1", "Corin")], ranked("RankingSecond", captain))
        # The albums: the starter cards' and items' templates, each once.
        cards = self.game("AlbumOwned", (), newcomer)[1][c["AlbumCards"]]
        self.assertEqual(sorted(set(cards)), sorted(cards))
        self.assertIn("101", cards)
        self.assertTrue(self.game("AlbumOwnedOther", (), newcomer)[1][c["AlbumItems"]])

    def test_every_card_and_gear_item_lies_inside_its_level_of_the_kits_tables_also_after_a_strengthen(self):
        """The card and gear screens show a piece's experience within its
        level against its template's table (element k the total experience
        at which level k starts): every piece the world gives, buys and
        strengthens has T[level] <= exp < T[level + 1], within the cap."""
        self.start()
        col, rec, s, sh, m = self.p["Collections"], self.p["Records"], self.p["Strengthen"], self.p["Shops"], self.p["Members"]
        rows, ct = self.p["DataTables"]["AnswerRows"], self.p["CardTemplate"]
        cards_table = {row[ct["Key"]]: row[ct["ArrayC"]] for row in world_peers.read_kit(KIT, "Tables", "cards.json")[rows]}
        gear_table = {row[self.p["RuneTemplate"]["Key"]]: row[self.p["RuneTemplate"]["Values"]]
                      for row in world_peers.read_kit(KIT, "Tables", "items.json")[rows]}
        # Every table rises from 0; the card tables have the sixteen levels
        # the key-1 template's table gives the cap of 15, the gear tables
        # the five levels 0 to 4.
        for key, table in list(cards_table.items()) + list(gear_table.items()):
            self.assertEqual(0, table[0], key)
            self.assertTrue(all(a < b for a, b in zip(table, table[1:])), (key, table))
        self.assertEqual({16}, {len(t) for t in cards_table.values()})
        self.assertEqual({5}, {len(t) for t in gear_table.values()})

        def inside(pieces, tables):
            for piece in pieces:
                table, level, exp = tables[piece[rec["TemplateId"]]], int(piece[rec["Level"]]), int(piece["exp"])
                self.assertTrue(0 <= level < len(table), piece)
                if level + 1 < len(table):
                    self.assertTrue(table[level] <= exp < table[level + 1], (piece, table))
        # The captain strengthens a card, the veteran a gear item.
        with open(os.path.join(self.folder, world_peers.VETERANS_FILE)) as f:
            veterans = json.load(f)
        self.log_in("captain", veterans["captain"]["password"])
        cards = self.game("Cards")[1][col["StoreCards"]]
        items = self.game("Items")[1][col["StoreItems"]]
        inside(cards, cards_table)
        inside(items, gear_table)
        self.assertEqual({(0, 0)}, {(i[rec["Level"]], i["exp"]) for i in items}, "the starter gear is new")
        # A card bought is new: level 0, no experience.
        entry = [e for e in self.answer("CardShop")[m["Data"]][sh["NormalList"]] if e.get(self.p["Screens"]["Coins"])][0]
        self.assertEqual(1, self.answer("CardShopBuy", [(sh["EntryId"], entry[sh["EntryId"]])])[m["Code"]])
        bought = self.game("Cards")[1][col["StoreCards"]][len(cards):]
        self.assertTrue(bought)
        self.assertEqual({(0, 0)}, {(c[rec["Level"]], c["exp"]) for c in bought})
        # The second card strengthened with the first one bought (the
        # starter cards stand in the captain's lineup, and a material a
        # lineup holds is refused), the first gear item with the second:
        # each answer and each piece kept lie inside their new level.
        ct_rows = {row[ct["Key"]]: row for row in world_peers.read_kit(KIT, "Tables", "cards.json")[rows]}
        self.assertEqual(1, int(ct_rows[bought[0][rec["TemplateId"]]][ct["Grade"]]), bought[0])
        target, materials = cards[1][rec["CardId"]], [bought[0][rec["CardId"]]]
        coins, gems = self.balances()
        # The lineup's first card as material is refused whole: nothing paid,
        # no card gone.
        held = self.game("Lineups")[1][self.p["Cards"]["LineupList"]][0][self.p["Cards"]["LineupCards"]][0]
        self.assertEqual(0, self.game("StrengthenCard", [(s["CardTargetField"], target), (s["CardMaterialsField"], held)])[0])
        self.assertEqual(((coins, gems), len(cards) + len(bought)), (self.balances(), len(self.game("Cards")[1][col["StoreCards"]])))
        code, answer = self.game("StrengthenCard", [(s["CardTargetField"], target),
                                                    (s["CardMaterialsField"], s["MaterialSeparator"].join(materials))])
        self.assertEqual(1, code, answer)
        # The fee taken is the one the strengthen screen shows, in coins: the
        # bought card's base experience and its own, at its one star's factor
        # 1.0, times the two-star target's fee factor 3 / 10, in whole tens.
        # The gems stay.
        worth = int(ct_rows[bought[0][rec["TemplateId"]]][s["CardBaseExp"]]) + int(bought[0]["exp"])
        self.assertEqual((worth * 3 // 10 * 10, 0, str(int(cards[1]["exp"]) + worth)),
                         (coins - self.balances()[0], gems - self.balances()[1], answer[s["ExpMember"]]))
        self.assertEqual(str(worth * 3 // 10 * 10), answer[self.p["Screens"]["Coins"]])
        table = cards_table[cards[1][rec["TemplateId"]]]
        level, exp = int(answer[s["NewLevelMember"]]), int(answer[s["ExpMember"]])
        self.assertGreater(level, int(cards[1][rec["Level"]]))
        self.assertTrue(table[level] <= exp < table[level + 1], (answer, table))
        inside(self.game("Cards")[1][col["StoreCards"]], cards_table)
        self.log_in("veteran", veterans["veteran"]["password"])
        # Beside the starter five the veteran owns two spare plain cards,
        # which no lineup holds: a strengthen's materials.
        spare = self.game("Cards")[1][col["StoreCards"]][5:]
        held = self.game("Lineups")[1][self.p["Cards"]["LineupList"]][0][self.p["Cards"]["LineupCards"]]
        self.assertEqual(["101", "101"], [card[rec["TemplateId"]] for card in spare])
        self.assertFalse({card[rec["CardId"]] for card in spare} & set(held))
        code, answer = self.game("StrengthenItem", [(s["ItemTargetField"], items[0][rec["ItemId"]]),
                                                    (s["ItemMaterialsField"], items[1][rec["ItemId"]])])
        self.assertEqual(1, code, answer)
        inside(self.game("Items")[1][col["StoreItems"]], gear_table)

    def test_a_region_speed_up_and_a_territory_finish_now_move_the_balance_home_shows(self):
        """The regions' gold and the territory's balance are the player
        record's currency, the shops' gems: what a spot speed-up and the
        territory's finish-now charge is gone from the balance the player
        answer carries, a spot's collected gold joins it, and neither store
        keeps a figure of its own; a file of theirs kept before (with its
        own figure) still reads, and the shops' balance stays the truth."""
        self.start()
        pl, f, r, m = self.p["Player"], self.p["Fields"], self.p["Regions"], self.p["Members"]
        with open(os.path.join(self.folder, world_peers.VETERANS_FILE)) as fh:
            password = json.load(fh)["veteran"]["password"]
        self.log_in("veteran", password)
        sable = self.cookie
        gems = lambda: int(self.game("Player", (), sable)[1][pl["Currency"]])
        self.assertEqual(300, gems())
        self.assertEqual(1, self.game("SpotDetail", [(f["SpotId"], "3")], sable)[0])
        code, data = self.game("SpotSpeedUp", (), sable)
        self.assertEqual((1, 30, 270), (code, int(data[r["SpeedUpCharge"]]), int(data[r["BalanceMember"]])))
        self.assertEqual(270, gems())
        code, data = self.game("SpotAction", [(f["SpotId"], "2")], sable)
        self.assertEqual((1, 280, 280), (code, int(data[r["BalanceMember"]]), gems()))
        code, data = self.game("RecordClaim", (), sable)
        self.assertEqual((1, 30), (code, int(data[pl["Currency"]])))
        self.assertEqual(250, gems())
        uid = self.game("Player", (), sable)[1][self.p["Records"]["OwnerId"]]
        folder = os.path.join(self.folder, "game_server", "players", str(uid))
        for name, member in (("regions.json", "gold"), ("territory.json", "balance")):
            with open(os.path.join(folder, name)) as fh:
                self.assertNotIn(member, json.load(fh), name)
        # A start reads the kept files and writes no figure back into them.
        self.assertEqual(0, world("stop", "--world", self.folder).returncode)
        self.start()
        for name, member in (("regions.json", "gold"), ("territory.json", "balance")):
            with open(os.path.join(folder, name)) as fh:
                self.assertNotIn(member, json.load(fh), name)
        # Files kept before, each with its own figure: they read, and the
        # figure gives way to the shops' balance.
        self.assertEqual(0, world("stop", "--world", self.folder).returncode)
        for name, member in (("regions.json", "gold"), ("territory.json", "balance")):
            path = os.path.join(folder, name)
            with open(path) as fh:
                kept = json.load(fh)
            kept[member] = 999
            with open(path, "w") as fh:
                json.dump(kept, fh)
        self.start()
        with open(os.path.join(self.folder, world_peers.VETERANS_FILE)) as fh:
            self.log_in("veteran", json.load(fh)["veteran"]["password"])
        sable = self.cookie
        self.assertEqual(250, gems())
        # The territory's third action (above a balance of 150, 60 paid).
        self.assertEqual(1, self.game("RecordBuy", [(f["BuyMode"], "1"), (f["BuyId"], "13")], sable)[0])
        self.assertEqual(190, gems())

    def test_a_world_of_another_layout_is_refused_until_fresh(self):
        os.makedirs(self.folder)
        with open(os.path.join(self.folder, "layout"), "w") as f:
            f.write("korva-world 0\n")
        result = world("start", "--world", self.folder, "--protocol", PROTOCOL_JSON, "--kit", KIT)
        self.assertEqual(1, result.returncode)
        self.assertEqual(1, len(result.stderr.strip().splitlines()), result.stderr)
        self.assertIn("-fresh", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.folder, "pids")), "no peer was started")
        self.start("--fresh")
        self.assertIn("korva-world 1", open(os.path.join(self.folder, "layout")).read())
        # A fresh start over a world whose peers still run ends them before
        # their folder goes, so none is left running without a record.
        with open(os.path.join(self.folder, "pids")) as f:
            first = [line.split() for line in f]
        self.assertEqual(5, len(first))
        self.start("--fresh")
        for peer, pid in first:
            self.assertFalse(world_peers.running_peer(int(pid), peer), peer)

    def test_home_shows_the_kits_banner_and_counts_down_the_rest_of_the_worlds_day(self):
        if not BUNDLES:
            self.skipTest("BUNDLES names the game data's bundles folder")
        self.start("--bundles", BUNDLES)
        session, _ = self.player("hana", "pw-hana-1", "Hana")
        code, address = self.game("HomeBanner", (), session)
        self.assertEqual(1, code)
        base = self.deployment[self.p["Deployment"]["ServerAddress"]]
        self.assertEqual(base + self.p["Content"]["PictureBase"] + "HomeBanner", address)
        status, png = self.fetch(urllib.parse.urlsplit(address).path)
        self.assertEqual((200, b"\x89PNG"), (status, png[:4]))
        # The picture the data builder drew from the kit's banner description.
        with open(os.path.join(os.path.dirname(BUNDLES), "pictures", "HomeBanner.png"), "rb") as f:
            self.assertEqual(f.read(), png)
        self.assertEqual((300, 30), struct.unpack(">II", png[16:24]))
        # The main menu's countdown: the seconds to the next midnight UTC.
        before = time.time()
        code, record = self.game("Player", (), session)
        left = record[self.p["Screens"]["TimerSeconds"]]
        self.assertTrue(1 <= left <= 86400, left)
        end = (before + left) % 86400
        self.assertLessEqual(min(end, 86400 - end), 2, "the count ends at midnight UTC")

    def test_a_bundles_folder_without_the_builders_banner_is_named_at_the_start(self):
        # Bundles whose data folder holds no banner picture: the start says
        # so, and the banner served is the plain frame in its stead.
        bundles = os.path.join(os.path.dirname(self.folder), "GameData", "bundles")
        os.makedirs(bundles)
        result = world("start", "--world", self.folder, "--protocol", PROTOCOL_JSON, "--kit", KIT, "--bundles", bundles)
        self.assertEqual(0, result.returncode, result.stderr)
        self.assertIn("world: %s has no HomeBanner.png; home's banner is a plain frame" %
                      os.path.join(os.path.dirname(bundles), "pictures"), result.stderr)
        with open(os.path.join(self.folder, "content", "pictures", "HomeBanner"), "rb") as f:
            png = f.read()
        self.assertEqual(png, world_peers.frame_png(*world_peers.HOME_BANNER_FRAME))

    def test_a_world_with_an_unreadable_file_is_refused_with_one_line_and_the_file_kept(self):
        self.start()
        world("stop", "--world", self.folder)
        for relative in (os.path.join("game_server", "players.json"), "accounts.json",
                         os.path.join("game_server", "groups.json"), os.path.join("payment", "confirmed.json")):
            with self.subTest(file=relative):
                path = os.path.join(self.folder, relative)
                kept = None
                if os.path.exists(path):
                    with open(path, "rb") as f:
                        kept = f.read()
                with open(path, "w") as f:
                    f.write("{bad")
                result = world("start", "--world", self.folder, "--protocol", PROTOCOL_JSON, "--kit", KIT)
                self.assertEqual(1, result.returncode)
                lines = result.stderr.strip().splitlines()
                self.assertEqual(1, len(lines), result.stderr)
                self.assertIn(path, lines[0])
                self.assertIn("-fresh", lines[0])
                with open(path) as f:
                    self.assertEqual("{bad", f.read())
                self.assertFalse(os.path.exists(os.path.join(self.folder, "pids")), "every started peer was stopped")
                if kept is None:
                    os.remove(path)
                else:
                    with open(path, "wb") as f:
                        f.write(kept)
        self.start()


class SharedWorld(WorldCase):
    """The cases that play a world of the kit as it starts, each on accounts
    of its own: one world for the class, started once (five peers cost a
    second and a half of CPU at each start). A case that restarts the world
    restarts this one; its ports and files are the class's."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.root = tempfile.mkdtemp(prefix="korva-world-")
        cls.folder = os.path.join(cls.root, "World")

    @classmethod
    def tearDownClass(cls):
        world_peers.stop_world(cls.folder)
        shutil.rmtree(cls.root, True)

    def setUp(self):
        # The first case starts the world; one that failed while the world
        # was stopped leaves it to the next case to start again. A restart
        # may have moved a port: each case reads the deployment anew.
        if not os.path.exists(os.path.join(self.folder, "pids")):
            self.start()
        with open(os.path.join(self.folder, "deployment.json")) as f:
            self.deployment = json.load(f)

    def test_the_limit_table_is_the_kits_and_each_player_record_names_its_own_limit_record(self):
        """Home's limit table: the kit's limit records, answered to a player
        who has logged in and refused before any log-in; a new player's
        record names the novice record, the world's level-35 player the
        seasoned one."""
        c = self.p["Collections"]
        code, data = self.game("Limits")
        self.assertEqual(0, code, "no log-in yet: the table is refused")
        with open(os.path.join(KIT, "Server", "player.json"), encoding="utf-8") as f:
            kit_limits = json.load(f)["answers"]["Limits"]["data"]
        session, _ = self.player("lim", "pw-limit-1", "Limmy")
        code, table = self.game("Limits", (), session)
        self.assertEqual((1, kit_limits), (code, table))
        grades = {row[c["LimitKey"]]: row[c["GradeLimit"]] for row in table}
        record = self.game("Player", (), session)[1]
        self.assertEqual(("novice", 4), (record[c["LimitKey"]], grades[record[c["LimitKey"]]]))
        with open(os.path.join(self.folder, world_peers.VETERANS_FILE)) as f:
            password = json.load(f)["captain"]["password"]
        self.log_in("captain", password)
        record = self.game("Player", (), self.cookie)[1]
        self.assertEqual(("seasoned", 5), (record[c["LimitKey"]], grades[record[c["LimitKey"]]]))

    def test_an_account_and_its_role_live_on_across_a_restart(self):
        names = self.p["Deployment"]
        for key in ("ServerAddress", "PlatformAddress", "PageAddress", "AdEventAddress", "SocialAddress", "CaFile",
                    "ScrambleKey", "StoreKeyFile"):
            self.assertTrue(self.deployment.get(names[key]), key)
        calls, a = self.p["PlatformCalls"], self.p["Accounts"]
        code, options = self.platform(a["OptionsService"])
        self.assertEqual("0", code)
        self.assertIn(options[a["DefaultServerMember"]],
                      [s[a["ServerKeyMember"]] for s in json.loads(options[a["ServerListMember"]])])
        self.assertEqual(a["NameFreeStatus"], self.platform(calls["CheckAccount"], **{calls["User"]: "ria"})[0])
        # The registration's verification picture: its page names its key,
        # the game server serves its picture, and only its digits pass the
        # code check and the registration.
        self.assertEqual(a["PictureModeRequired"], options[a["PictureModeMember"]])
        picture = world_peers.world_accounts.read_picture(os.path.join(self.folder, "accounts.json"))
        status, page = self.fetch(a["PicturePagePath"])
        self.assertEqual((200, a["PictureStartMarker"] + picture["key"] + a["PictureEndMarker"]),
                         (status, page.decode("utf-8").strip()))
        status, png = self.fetch(a["PictureImagePrefix"] + picture["key"])
        self.assertEqual((200, b"\x89PNG"), (status, png[:4]))
        wrong = "%04d" % ((int(picture["code"]) + 1) % 10000)
        for key, digits, expected in ((picture["key"], picture["code"], "0"), (picture["key"], wrong, "5"),
                                      ("verify_other.png", picture["code"], "5"), ("", "", "5")):
            self.assertEqual(expected, self.platform(a["CheckCodeService"], **{a["CodeKeyField"]: key,
                                                                               calls["Code"]: digits})[0], key + digits)
        self.assertNotEqual("0", self.register("ria", "pw-world-1", **{calls["Code"]: wrong}))
        self.assertEqual(a["NameFreeStatus"], self.platform(calls["CheckAccount"], **{calls["User"]: "ria"})[0],
                         "a refused registration makes no account")
        self.assertEqual("0", self.register("ria", "pw-world-1"))
        # A taken name: the name check's zero text (the registration shows
        # its name-taken message), and a second registration is refused.
        self.assertEqual("0", self.platform(calls["CheckAccount"], **{calls["User"]: "ria"})[0])
        self.assertEqual("3", self.register("ria", "x"))
        self.assertNotEqual("0", self.platform(calls["Login"], **{calls["User"]: "ria", calls["Password"]: "wrong"})[0])
        # A session the platform never handed out is refused by the game.
        self.assertEqual(0, self.game("AccountLogin", [(self.p["Login"]["FieldUid"], "u0")])[0])
        new_player = self.p["Launch"]["NewPlayerMember"]
        self.assertEqual(1, self.log_in("ria", "pw-world-1")[new_player], "no role yet: role creation")
        self.assertEqual(1, self.game("RoleCreate", [(self.p["Role"]["NameField"], "Riala")])[0])
        code, record = self.game("Player")
        self.assertEqual((1, "Riala"), (code, record[self.p["Records"]["PeerName"]]))
        # A mail's reward claimed before the restart stays claimed after it.
        ml, mail_id = self.p["Mail"], self.p["Fields"]["MailId"]
        rewarded = [m[ml["Id"]] for m in self.game("MailList")[1] if m.get(ml["RewardGems"])][0]
        self.assertEqual(1, self.game("MailClaim", [(mail_id, rewarded)])[0])
        gems = self.game("Player")[1][self.p["Player"]["Currency"]]
        with open(os.path.join(self.folder, "accounts.json")) as f:
            self.assertNotIn("pw-world-1", f.read(), "only a hash of the password is kept")
        with open(os.path.join(self.folder, "pids")) as f:
            pids = [line.split() for line in f]
        self.assertEqual(5, len(pids))
        self.assertEqual(0, world("stop", "--world", self.folder).returncode)
        for peer, pid in pids:
            self.assertFalse(world_peers.running_peer(int(pid), peer), peer)
        # The kept world: the same keys, the account and its role.
        keys = dict(self.deployment)
        self.assertIn("the kept world", self.start().stdout)
        self.assertEqual(keys[names["ScrambleKey"]], self.deployment[names["ScrambleKey"]])
        self.assertEqual(0, self.log_in("ria", "pw-world-1")[new_player], "a returning player goes home")
        self.assertEqual("Riala", self.game("Player")[1][self.p["Records"]["PeerName"]])
        self.assertEqual(0, self.game("MailClaim", [(mail_id, rewarded)])[0], "claimed before the restart")
        self.assertEqual(gems, self.game("Player")[1][self.p["Player"]["Currency"]])
        # A second role for the account keeps the first.
        self.game("RoleCreate", [(self.p["Role"]["NameField"], "Other")])
        self.assertEqual("Riala", self.game("Player")[1][self.p["Records"]["PeerName"]])

    def test_the_challenge_lists_wait_and_the_event_queues_wait_are_sped_up_for_gems_the_world_prices(self):
        c, b, m, cur = self.p["Campaign"], self.p["Battle"], self.p["Members"], self.p["Player"]["Currency"]
        self.player("sam", "pw-world-6", "Sami")
        self.log_in("sam", "pw-world-6")

        def list_seconds():
            code, data = self.game("Challenges")
            self.assertEqual(1, code, data)
            return data[c["ListSecondsMember"]]

        # The list's two-minute wait runs on the clock; its speed-up costs 5
        # a started ten minutes, is taken from the gems and ends the wait.
        self.assertTrue(115 <= list_seconds() <= 120)
        gems = self.balances()[1]
        doc = self.answer("FinishNow1", [(cur, "5")])
        self.assertEqual(1, doc[m["Code"]], doc)
        self.assertEqual("5", doc[m["Data"]][cur])
        self.assertEqual(gems - 5, self.balances()[1])
        self.assertEqual(0, list_seconds())
        # With no wait left it costs nothing.
        self.assertEqual("0", self.answer("FinishNow1", [(cur, "0")])[m["Data"]][cur])
        self.assertEqual(gems - 5, self.balances()[1])
        # The event queue's twenty seconds cost 10 (a started minute); once
        # paid the next poll finds the fight.
        self.assertEqual("20", self.game("EventBattleJoin")[1][b["WaitSecondsMember"]])
        doc = self.answer("FinishNow2", [(cur, "10")])
        self.assertEqual(1, doc[m["Code"]], doc)
        self.assertEqual("10", doc[m["Data"]][cur])
        self.assertEqual(gems - 15, self.balances()[1])
        self.assertEqual(2, self.game("EventBattlePoll")[1][b["PollStatusMember"]])
        # A balance short of the price is refused and nothing is taken.
        while self.balances()[1] >= 10:
            self.game("EventBattleJoin")
            self.assertEqual(1, self.answer("FinishNow2")[m["Code"]])
        short = self.balances()[1]
        self.game("EventBattleJoin")
        self.assertEqual(0, self.answer("FinishNow2")[m["Code"]])
        self.assertEqual(short, self.balances()[1])
        self.assertEqual(1, self.game("EventBattlePoll")[1][b["PollStatusMember"]])
        # A battle's sides are the player's role and the challenger fought.
        code, fight = self.game("FightMode8", [(b["TextField"], "rank-1")])
        self.assertEqual(1, code, fight)
        self.assertEqual(("Sami", "Fay"), (fight[b["FirstSideMember"]][b["FighterName"]], fight[b["SecondSideMember"]][b["FighterName"]]))

    def test_each_player_keeps_their_own_cards_lineups_balances_and_credits_across_a_restart(self):
        calls, c, rec, sh = self.p["PlatformCalls"], self.p["Cards"], self.p["Records"], self.p["Shops"]
        m = self.p["Members"]
        for name in ("kay", "kit"):
            self.assertEqual("0", self.register(name, "pw-" + name))
        # Every fixed answer of the world is a success: no route refuses what
        # the player did not cause.
        with open(os.path.join(self.folder, "scenario.json")) as f:
            for name, answers in json.load(f)["answers"].items():
                for answer in answers if isinstance(answers, list) else [answers]:
                    self.assertEqual(1, answer.get("code", 1), name)
                    self.assertNotIn("fault", answer, name)
        self.log_in("kay", "pw-kay")
        self.game("RoleCreate", [(self.p["Role"]["NameField"], "Annika")])
        # The data tables are the kit's, with the members the game's tables
        # read; the asset base is the server's own address.
        ct, rows = self.p["CardTemplate"], self.p["DataTables"]["AnswerRows"]
        code, table = self.game("CardTable")
        self.assertEqual(1, code)
        self.assertTrue(all(set(row) >= {ct["Key"], ct["Name"], ct["Grade"], ct["TypeCode"]} for row in table[rows]))
        self.assertIsInstance(self.game("ProgressTable")[1], list)
        address = self.game("AssetAddress")[1][self.p["Loading"]["AssetAddressMember"]]
        self.assertEqual(self.deployment[self.p["Deployment"]["ServerAddress"]].rstrip("/") + "/", address)
        record = self.game("Player")[1]
        for member in ("Gain1", "Gain2", "Gain3", "ResetMark", "Id", "Name", "Level"):
            self.assertIn(self.p["Player"][member], record)
        # The starter collection: the cards and gear carry the registry's members.
        code, cards = self.game("Cards")
        owned = cards[self.p["Collections"]["StoreCards"]]
        self.assertEqual((1, 5), (code, len(owned)))
        self.assertTrue(all(card[rec["CardId"]] and card[rec["TemplateId"]] for card in owned))
        self.assertTrue(self.game("Items")[1][self.p["Collections"]["StoreItems"]])
        code, lineups = self.game("Lineups")
        self.assertEqual([["101", "102", "103"]], [l[c["LineupCards"]] for l in lineups[c["LineupList"]]])
        self.assertEqual((5000, 40), self.balances())
        # The top-up can be tapped: the platform's first pay group is the gem
        # goods' group, its products are the goods, and the device store's
        # script sells them; the second is the prepaid card's group, named
        # with the special keyword, with goods of its own.
        ps = self.p["PlatformService"]
        goods = self.answer("GoodsShop")[m["Data"]][sh["GoodsList"]]
        ids = sorted(g[sh["GoodsIdMember"]] for g in goods)
        code, channels = self.platform(ps["ChannelService"], gameName="p0")
        groups = json.loads(channels["payChannels"])
        self.assertEqual(["AppStore", "Card"], [g["payType"] for g in groups])
        self.assertEqual(("0", {g[sh["GoodsGroupMember"]] for g in goods}), (code, {groups[0][ps["ChannelId"]]}))
        self.assertIn(sh["SpecialKeyword"], groups[1]["pcName"])
        code, products = self.platform(ps["ChannelProductService"], **{ps["ChannelId"]: groups[0][ps["ChannelId"]]})
        self.assertEqual(("0", ids), (code, sorted(p["productId"] for p in json.loads(products["products"]))))
        code, products = self.platform(ps["ChannelProductService"], **{ps["ChannelId"]: groups[1][ps["ChannelId"]]})
        self.assertEqual(("0", ["card.100", "card.30"]), (code, sorted(p["productId"] for p in json.loads(products["products"]))))
        self.assertEqual("1", self.platform(ps["ChannelProductService"], **{ps["ChannelId"]: "none"})[0])
        with open(os.path.join(self.folder, "store.txt")) as f:
            self.assertEqual(ids, sorted(line.split()[1] for line in f if line.startswith("product ")))
        # A card shop purchase in coins, a lineup saved, a top-up credited once.
        shop = self.answer("CardShop")
        entry = [e for e in shop[m["Data"]][sh["NormalList"]] if e.get(self.p["Screens"]["Coins"])][0]
        price = int(entry[self.p["Screens"]["Coins"]])
        bought = self.answer("CardShopBuy", [(sh["EntryId"], entry[sh["EntryId"]])])
        self.assertEqual(1, bought[m["Code"]])
        # The cards the purchase gives join the collection.
        given = [t for t in bought[m["Data"]].split("_") if t]
        self.assertTrue(given)
        owned_now = self.game("Cards")[1][self.p["Collections"]["StoreCards"]]
        self.assertEqual(5 + len(given), len(owned_now))
        self.assertEqual(given, [card[rec["TemplateId"]] for card in owned_now[5:]])
        # An entry that names its own cards gives those: the rune bag's, in
        # the third currency, holds a five-star card, which joins the
        # collection with the bag's other cards.
        bag = [e for e in shop[m["Data"]][sh["NormalList"]] if e.get(sh["ThirdCurrency"])][0]
        opened = self.answer("CardShopBuy", [(sh["EntryId"], bag[sh["EntryId"]])])
        self.assertEqual((1, "112_102_102"), (opened[m["Code"]], opened[m["Data"]]))
        owned_now = self.game("Cards")[1][self.p["Collections"]["StoreCards"]]
        self.assertEqual(["112", "102", "102"], [card[rec["TemplateId"]] for card in owned_now[5 + len(given):]])
        self.assertEqual(1, self.game("LineupSave", [(c["SaveCardsField"], "104," + owned_now[5][rec["CardId"]])])[0])
        # The lineup answer's own cards are the player's: the bought card the
        # saved lineup names is among them, so the game reads that lineup.
        lineups = self.game("Lineups")[1]
        self.assertEqual([card[rec["CardId"]] for card in owned_now],
                         [card[rec["CardId"]] for card in lineups[self.p["Collections"]["StoreCards"]]])
        self.top_up("t-ann-1", "gem.10")
        confirm = [(sh["ConfirmedTransaction"], "t-ann-1"), (sh["ConfirmedProduct"], "gem.10")]
        self.assertEqual(1, self.game("ConfirmedPath", confirm)[1][sh["CreditedMember"]])
        self.assertEqual(0, self.game("ConfirmedPath", confirm)[1][sh["CreditedMember"]], "credited once")
        self.assertEqual((5000 - price, 50), self.balances())
        # Another player starts from the kit's starter state.
        self.log_in("kit", "pw-kit")
        self.assertEqual((5000, 40), self.balances())
        self.assertEqual(1, len(self.game("Lineups")[1][c["LineupList"]]))
        # A confirmation of another player's transaction credits nothing here.
        self.game("ConfirmedPath", confirm)
        self.assertEqual((5000, 40), self.balances())
        # After a restart ann finds her purchase, lineup and gems again.
        self.assertEqual(0, world("stop", "--world", self.folder).returncode)
        self.start()
        self.log_in("kay", "pw-kay")
        self.assertEqual((5000 - price, 50), self.balances())
        self.assertEqual(2, len(self.game("Lineups")[1][c["LineupList"]]))
        self.assertEqual(5 + len(given) + 3, len(self.game("Cards")[1][self.p["Collections"]["StoreCards"]]))
        self.assertEqual(0, self.game("ConfirmedPath", confirm)[1][sh["CreditedMember"]], "credited once, also after a restart")

    def test_the_cards_a_stage_win_pays_join_the_players_collection_and_stay_across_a_restart(self):
        b, rec, col, c = self.p["Battle"], self.p["Records"], self.p["Collections"], self.p["Cards"]
        session, _ = self.player("cleo", "pw-world-12", "Cleo")
        owned = lambda: self.game("Cards", (), session)[1][col["StoreCards"]]
        self.assertEqual(5, len(owned()))
        # The first stage's win pays the plain card; the second stage's first
        # win the plain card and the kit's five-star "Dawn Cleric" (105).
        for stage in ("11", "12"):
            code, fight = self.game("FightMode0", [(b["OpponentField"], stage)], session)
            self.assertEqual((1, "1"), (code, fight[b["ResultMember"]]), fight)
        cards = owned()
        self.assertEqual(["101", "101", "105"], [card[rec["TemplateId"]] for card in cards[5:]])
        self.assertEqual(len(cards), len({card[rec["CardId"]] for card in cards}))
        self.assertEqual(8, self.game("Player", (), session)[1][c["PlayerCounterA"]])
        self.assertEqual(0, world("stop", "--world", self.folder).returncode)
        self.start()
        self.log_in("cleo", "pw-world-12")
        self.assertEqual(cards, self.game("Cards", (), self.cookie)[1][col["StoreCards"]])

    def test_a_claimed_entrys_card_joins_the_collection_once(self):
        """The kit's star gift gives a five-star card: the claim's answer
        names it, the player's cards then hold it, and a second claim is
        refused and gives none."""
        col, rec, r, f = self.p["Collections"], self.p["Records"], self.p["Rewards"], self.p["Fields"]
        self.player("gus", "pw-world-15", "Gus")
        templates = lambda: [c[rec["TemplateId"]] for c in self.game("Cards")[1][col["StoreCards"]]]
        before = templates()
        code, data = self.game("RewardClaim", [(f["Id"], "5")])
        self.assertEqual((1, [{r["CardKey"]: "105"}]), (code, data[r["CardReward"]]))
        self.assertEqual(before + ["105"], templates())
        self.assertEqual(0, self.game("RewardClaim", [(f["Id"], "5")])[0])
        self.assertEqual(before + ["105"], templates())

    def test_claimed_rewards_and_coins_spent_move_the_one_balance_the_player_sees(self):
        sh, m, r = self.p["Shops"], self.p["Members"], self.p["Rewards"]
        third = lambda: int(self.answer("Player")[m["Data"]][sh["ThirdCurrency"]])
        self.player("eve", "pw-world-6", "Evra")
        # The third currency starts at the kit's points balance: the points
        # card shop lists it as the player's points.
        self.assertEqual(((5000, 40), 300), (self.balances(), third()))
        self.assertEqual("300", self.answer("CardShop18")[m["Data"]][sh["PointBalance"]])
        # The reward list (40 coins, 7 gems, 3 of the third currency and a
        # card) claimed at once: the balances the record shows take them,
        # and the claim's answer carries them.
        self.assertEqual(4, len(self.game("RewardListAll")[1][r["ListMember"]]))
        claim = self.answer("RewardClaimAll")
        self.assertEqual(1, claim[m["Code"]], claim)
        self.assertEqual({self.p["Screens"]["Coins"]: "5040", self.p["Player"]["Currency"]: "47",
                          sh["ThirdCurrency"]: "303"}, claim[sh["BalancesMember"]])
        self.assertEqual(((5040, 47), 303), (self.balances(), third()))
        self.assertEqual(0, self.answer("RewardClaimAll")[m["Code"]], "claimed once")
        self.assertEqual((5040, 47), self.balances())
        # Coins spent in the card shop are gone from the same balance, and no
        # other kept file holds a second figure of it.
        shop = self.answer("CardShop")
        entry = [e for e in shop[m["Data"]][sh["NormalList"]] if e.get(self.p["Screens"]["Coins"])][0]
        price = int(entry[self.p["Screens"]["Coins"]])
        self.assertEqual(1, self.answer("CardShopBuy", [(sh["EntryId"], entry[sh["EntryId"]])])[m["Code"]])
        self.assertEqual((5040 - price, 47), self.balances())
        uid = self.game("Player")[1][self.p["Records"]["OwnerId"]]
        folder = os.path.join(self.folder, "game_server", "players", str(uid))
        with open(os.path.join(folder, "inventory.json")) as f:
            self.assertNotIn("gold", json.load(f))
        with open(os.path.join(self.folder, "game_server", "players.json")) as f:
            record = json.load(f)["eve"]["record"]
        self.assertEqual([], [k for k in ("gems", self.p["Screens"]["Coins"], self.p["Player"]["Currency"]) if k in record])
        with open(os.path.join(folder, "rewards.json")) as f:
            self.assertEqual({}, {k: v for k, v in json.load(f)["balances"].items()
                                  if k in (self.p["Screens"]["Coins"], self.p["Player"]["Currency"], r["ThirdCurrency"])})
        # After a restart the balance is the same one.
        self.assertEqual(0, world("stop", "--world", self.folder).returncode)
        self.start()
        self.log_in("eve", "pw-world-6")
        self.assertEqual(((5040 - price, 47), 303), (self.balances(), third()))

    def test_the_card_screens_bar_shows_the_players_own_experience_counts_and_lineup_cost(self):
        """The figures of the player bar come from the player's own world:
        the experience span of the record's level (the kit's level table,
        the top level with none), the numbers of cards and gear owned, and
        each lineup's card cost and gear count, which follow a save."""
        c, col, rec = self.p["Cards"], self.p["Collections"], self.p["Records"]
        self.player("lia", "pw-world-9", "Lia")
        costs = {row["id"]: int(row.get("cost", 0))
                 for row in world_peers.read_kit(KIT, "Tables", "cards.json")[self.p["DataTables"]["AnswerRows"]]}
        levels = {row["level"]: row["exp"] for row in world_peers.read_kit(KIT, "Tables", "constants.json")["levels"]}
        record = self.game("Player")[1]
        cards = self.game("Cards")[1][col["StoreCards"]]
        items = self.game("Items")[1][col["StoreItems"]]
        self.assertEqual((0, levels[int(record[self.p["Player"]["Level"]])], len(cards), len(items)),
                         (record[c["PlayerLevelExp"]], record[c["PlayerNextExp"]], record[c["PlayerCounterA"]],
                          record[c["PlayerCounterB"]]))
        template = {card[rec["CardId"]]: card[rec["TemplateId"]] for card in cards}
        lineup = self.game("Lineups")[1][c["LineupList"]][0]
        self.assertEqual((sum(costs[template[i]] for i in lineup[c["LineupCards"]]), 0),
                         (lineup[c["LineupCardValue"]], lineup[c["LineupGearValue"]]))
        # A save of four cards and a gear item: the next answer's values.
        four = [card[rec["CardId"]] for card in cards[:4]]
        gear = items[0][rec["ItemId"]]
        self.assertEqual(1, self.game("LineupSave", [(c["LineupKey"], lineup[c["LineupKey"]]),
                                                      (c["SaveCardsField"], c["IdSeparator"].join(four)),
                                                      (c["SaveGearField"], gear)])[0])
        lineup = self.game("Lineups")[1][c["LineupList"]][0]
        self.assertEqual((sum(costs[template[i]] for i in four), 1), (lineup[c["LineupCardValue"]], lineup[c["LineupGearValue"]]))
        # The record names the active lineup from the first answer on (the
        # bar finds its cost there); an activation moves it, a restart keeps
        # it, and a player kept before the world named one gets the first.
        self.assertEqual(lineup[c["LineupKey"]], record[c["PlayerActiveLineup"]])
        self.assertEqual(1, self.game("LineupSave", [(c["SaveCardsField"], four[0])])[0])
        second = self.game("Lineups")[1][c["LineupList"]][1][c["LineupKey"]]
        self.assertEqual(1, self.game("LineupActivate", [(c["LineupKey"], second)])[0])
        self.assertEqual(second, self.game("Player")[1][c["PlayerActiveLineup"]])
        uid = record[rec["OwnerId"]]
        kept = os.path.join(self.folder, "game_server", "players", str(uid), "lineups.json")
        self.assertEqual(0, world("stop", "--world", self.folder).returncode)
        self.start()
        self.log_in("lia", "pw-world-9")
        self.assertEqual(second, self.game("Player")[1][c["PlayerActiveLineup"]])
        self.assertEqual(0, world("stop", "--world", self.folder).returncode)
        with open(kept) as f:
            older = json.load(f)
        older.pop("active")
        with open(kept, "w") as f:
            json.dump(older, f)
        self.start()
        self.log_in("lia", "pw-world-9")
        self.assertEqual(lineup[c["LineupKey"]], self.game("Player")[1][c["PlayerActiveLineup"]])
        # The world's level-18 player's span, and the top level's: none next.
        with open(os.path.join(self.folder, world_peers.VETERANS_FILE)) as f:
            self.log_in("veteran", json.load(f)["veteran"]["password"])
        self.assertEqual(levels[18], self.game("Player", (), self.cookie)[1][c["PlayerNextExp"]])
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder, True)
        players = game_world.Players(self.p, {"levels": {"19": 5, "20": 9}, "top_level": 20}, folder)
        top = self.p["Player"]["Sentinel"]
        self.assertEqual([5, top, top], [players.experience_span({self.p["Player"]["Level"]: n})[c["PlayerNextExp"]]
                                       for n in (19, 20, 7)])

    def test_a_prepaid_card_pays_once_and_counts_toward_the_top_up_level(self):
        calls, sh, a = self.p["PlatformCalls"], self.p["Shops"], self.p["Activity"]
        self.assertEqual("0", self.register("cara", "pw-cara"))
        self.log_in("cara", "pw-cara")
        self.game("RoleCreate", [(self.p["Role"]["NameField"], "Cara")])
        code, levels = self.game("TopUpLevels")
        self.assertEqual((1, "0", "0"), (code, levels[sh["LevelAmount"]], levels[sh["LevelMember"]]))
        self.assertEqual(11, len(levels[sh["LevelThresholds"]]))
        self.assertTrue(levels[sh["LevelTable"]])
        # The record's privilege is the top-up level: none yet, so the
        # battle's speed button and the paid tries stay hidden.
        privilege = self.p["Battle"]["PlayerPrivilege"]
        self.assertEqual(0, self.game("Player")[1][privilege])
        self.assertEqual(0, self.game("ChallengeBuy")[0], "no try is sold without privilege")
        self.assertEqual(40, self.balances()[1])
        with open(os.path.join(KIT, "Server", "shops.json")) as f:
            number, pin, value = json.load(f)["prepaid_cards"][0]

        def card(amount, goods="card.30", first=number, second=pin):
            return self.game("CardPurchasePath", [(sh["CardFirstField"], first), (sh["CardSecondField"], second),
                                                  (sh["CardAmountField"], amount), (sh["CardGoodsField"], goods),
                                                  (sh["CardEntryField"], "vr_one")])
        # A wrong amount or an unknown card pays nothing; the card pays once.
        self.assertEqual(0, card(str(value + 1))[0])
        self.assertEqual(0, card(str(value), second="0000")[0])
        self.assertEqual(40, self.balances()[1])
        self.assertEqual(1, card(str(value))[0])
        self.assertEqual(70, self.balances()[1])
        self.assertEqual(0, card(str(value))[0], "a card pays once")
        self.assertEqual(70, self.balances()[1])
        code, levels = self.game("TopUpLevels")
        self.assertEqual(("30", "1"), (levels[sh["LevelAmount"]], levels[sh["LevelMember"]]))
        self.assertEqual(1, self.game("Player")[1][privilege], "the record's privilege follows the top-up level")
        # With privilege a try is sold for the world's price in gems, and the
        # record keeps the raised count.
        count = self.p["Battle"]["ChallengeCount"]
        tries = self.game("Player")[1][count]
        code, bought = self.game("ChallengeBuy")
        self.assertEqual((1, "20"), (code, bought[self.p["Battle"]["PriceMember"]]))
        self.assertEqual(50, self.balances()[1])
        self.assertEqual(tries + 1, self.game("Player")[1][count])
        # The activity pages have the kit's content and leave the player's
        # own record as it stands: the new player's level, the territory
        # closed.
        with open(os.path.join(KIT, "Server", "player.json")) as f:
            level = json.load(f)["answers"]["Player"]["data"][self.p["Player"]["Level"]]
        record = self.game("Player")[1]
        self.assertEqual((level, 0), (record[self.p["Player"]["Level"]], record.get(a["UnlockValue"], 0)))
        self.assertTrue(self.game("TaskPoints")[1][a["Tasks"]])
        self.assertTrue(self.game("Categories")[1][a["Category1"]])
        self.assertTrue(self.game("SignIn")[1])
        self.assertTrue(self.game("EventBoard")[1])
        self.assertTrue(self.game("RewardCenter")[1][a["SectionB"]])

    def test_a_new_players_home_shows_a_kit_portrait_and_help_lists_the_kits_topics(self):
        scr = self.p["Screens"]
        self.player("dee", "pw-world-5", "Deela")
        # The record's portrait id names a picture of the kit's resources.
        portrait = self.game("Player")[1][scr["Portrait"]]
        with open(os.path.join(KIT, "GameData.txt"), encoding="utf-8") as f:
            self.assertIn('["textures/icons/itemicons/small/%s", ref' % portrait, f.read())
        # The help list: the kit's help topics, each its title and body.
        code, data = self.game("HelpList")
        self.assertEqual(1, code, data)
        with open(os.path.join(KIT, "Texts", "localhelp_en.json"), encoding="utf-8") as f:
            topics = json.load(f)[scr["LocalHelpTopics"]]
        self.assertTrue(topics)
        self.assertEqual([{scr["HelpTitle"]: t, scr["HelpBody"]: b} for t, b in topics], data[scr["HelpListMember"]])

    def test_the_spots_texts_are_in_the_requests_locale_and_the_battles_coins_join_the_kept_balance(self):
        # A held spot's collected gems and a won spot battle's coins, in the
        # texts of the locale the game sends (the default locale's for one it
        # does not know); the battle's coins, and an event fight's, join the
        # player's one coins balance the player answer carries.
        r, b, f = self.p["Regions"], self.p["Battle"], self.p["Fields"]
        coins_member = self.p["Screens"]["Coins"]

        def texts(locale):
            with open(os.path.join(KIT, "Texts", "strings_%s.json" % locale), encoding="utf-8") as fh:
                return json.load(fh)

        rows = [("en", "en"), ("fr", "fr"), ("he", "he"), ("ja", "ja"), ("zh-TW", "zh-TW"), ("../fr", "en")]
        for i, (locale, expected) in enumerate(rows):
            with self.subTest(locale=locale):
                session, _ = self.player("spotter%d" % i, "pw-spot-%d" % i, "Spotter%d" % i)
                coins = lambda: int(self.game("Player", (), session)[1][coins_member])
                before = coins()
                code, data = self.game("SpotAction", [(f["SpotId"], "2")], session, locale=locale)
                self.assertEqual(1, code, data)
                self.assertEqual([texts(expected)["spot.collected.gems"].replace("$0", "10")], data[r["ResultTexts"]])
                code, data = self.game("FightMode11", [(b["NumberField"], "1")], session, locale=locale)
                self.assertEqual(1, code, data)
                info = data[b["ResultInfoMember"]]
                paid = int(info[b["RewardMember"]][b["RewardA"]])
                self.assertGreater(paid, 0)
                self.assertEqual([texts(expected)["spot.battle.coins"].replace("$0", str(paid))], info[r["RewardTexts"]])
                self.assertEqual(before + paid, coins())
        # The event fight: its result's amounts carry the coins the game
        # adds, and the world keeps them.
        session, _ = self.player("eventer", "pw-event-1", "Eventer")
        before = int(self.game("Player", (), session)[1][coins_member])
        code, data = self.game("FightEvent", (), session)
        self.assertEqual(1, code, data)
        paid = int(data[b["ResultInfoMember"]][b["AmountsMember"]][b["RewardA"]])
        self.assertGreater(paid, 0)
        self.assertEqual(before + paid, int(self.game("Player", (), session)[1][coins_member]))
        # A refused spot battle (its progress spent) pays nothing.
        for _ in range(3):
            self.game("FightMode11", [(b["NumberField"], "1")], session)
        kept = int(self.game("Player", (), session)[1][coins_member])
        self.assertEqual(0, self.game("FightMode11", [(b["NumberField"], "1")], session)[0])
        self.assertEqual(kept, int(self.game("Player", (), session)[1][coins_member]))

    def test_the_card_skill_and_item_tables_name_their_rows_in_the_requests_locale(self):
        # The kit's card and skill tables keep text keys; the world answers
        # each skill's name and description (each card's name) in the texts
        # of the locale the game sends, the default locale's for none or one the game does not know.
        skill = self.p["SkillTemplate"]
        rows = self.p["DataTables"]["AnswerRows"]

        def texts(locale):
            with open(os.path.join(KIT, "Texts", "strings_%s.json" % locale), encoding="utf-8") as f:
                return json.load(f)

        for locale, expected in (("fr", "fr"), ("he", "he"), ("zh-TW", "zh-TW"), (None, "en"), ("../fr", "en"), ("xx", "en")):
            with self.subTest(locale=locale):
                code, data = self.game("SkillTable", locale=locale)
                self.assertEqual(1, code, data)
                first = {row[skill["Key"]]: row for row in data[rows]}["1"]
                self.assertEqual(texts(expected)["skill.0"], first[skill["M02"]])
                self.assertEqual(texts(expected)["skill.0.text"], first[skill["M11"]])
        # The item table's names the same way; a rune's plain name stays.
        item = self.p["RuneTemplate"]
        code, data = self.game("ItemTable", locale="ja")
        self.assertEqual(1, code, data)
        items = {row[item["Key"]]: row for row in data[rows]}
        self.assertEqual((texts("ja")["gear.0"], texts("ja")["gear.0.text"]), (items["201"][item["Name"]], items["201"][item["Description"]]))
        self.assertEqual("Flame Rune", items["5001"][item["Name"]])
        # The card table's names too.
        card = self.p["CardTemplate"]
        for locale in ("he", "ja"):
            code, data = self.game("CardTable", locale=locale)
            self.assertEqual(1, code, data)
            cards = {row[card["Key"]]: row for row in data[rows]}
            self.assertEqual(texts(locale)["card.name.101"], cards["101"][card["Name"]])
            self.assertNotEqual(texts("en")["card.name.101"], cards["101"][card["Name"]])
            self.assertEqual(texts(locale)["card.kind.fire"], cards["101"][card["M03"]])
        # The kit's own table is left as it is.
        with open(os.path.join(KIT, "Tables", "skills.json"), encoding="utf-8") as f:
            self.assertEqual("skill.0", json.load(f)[rows][0][skill["M02"]])

    def test_the_kits_notice_mails_and_goods_read_in_the_requests_locale(self):
        # The kit's seeds hold text keys; each answer gives their texts in
        # the locale the request names (the default locale's for none).

        def texts(locale):
            with open(os.path.join(KIT, "Texts", "strings_%s.json" % locale), encoding="utf-8") as f:
                return json.load(f)

        session, _ = self.player("noa", "pw-ann-1", "Annika")
        body = self.p["Mail"]["Content"]
        for locale, expected in (("he", "he"), ("ja", "ja"), (None, "en")):
            with self.subTest(locale=locale):
                t = texts(expected)
                code, notice = self.game("HomeNotice", (), session, locale=locale)
                self.assertEqual(1, code, notice)
                self.assertIn(t["world.notice.headline"], notice.values())
                mails = [m[body] for m in self.game("MailList", (), session, locale=locale)[1]]
                self.assertIn(t["world.mail.2"], mails)
                shop = json.dumps(self.game("CardShop", (), session, locale=locale)[1], ensure_ascii=False)
                self.assertIn(json.dumps(t["world.goods.fire_pack"], ensure_ascii=False), shop)
                self.assertNotIn('"world.', shop)

    def test_the_card_shops_pictures_are_served_as_the_kit_draws_them(self):
        with open(os.path.join(KIT, "Server", "shops.json")) as f:
            shop = json.load(f)["answers"]["CardShop"]["data"]
        names = sorted({row["picture"] for row in shop["special"] + shop["regular"]})
        self.assertIn("CardFire", names)
        for name in names:
            with self.subTest(picture=name):
                status, png = self.fetch(self.p["Content"]["PictureBase"] + name)
                self.assertEqual((200, b"\x89PNG"), (status, png[:4]))
                width, height = struct.unpack(">II", png[16:24])
                self.assertGreater(width * height, 0)
        self.assertEqual(404, self.fetch(self.p["Content"]["PictureBase"] + "NoSuchPicture")[0])

    def test_two_players_of_different_levels_at_once_each_meet_their_own_activity_gates(self):
        self.player("ada", "pw-ann-1", "Annika")
        self.player("ben", "pw-bo-1", "Borin")
        world("stop", "--world", self.folder)
        # Bo is past the territory's level and has it unlocked; Ann is not.
        a, level = self.p["Activity"], self.p["Player"]["Level"]
        path = os.path.join(self.folder, "game_server", "players.json")
        with open(path) as f:
            players = json.load(f)
        players["ben"]["record"].update({level: 30, a["UnlockValue"]: 1})
        players["ada"]["record"].update({level: 5, a["UnlockValue"]: 1})
        with open(path, "w") as f:
            json.dump(players, f)
        self.start()
        sessions = {}
        for name, password in (("ada", "pw-ann-1"), ("ben", "pw-bo-1")):
            self.log_in(name, password)
            sessions[name] = self.cookie
        kind = [(self.p["Fields"]["Kind"], "1")]
        codes = {"ada": [], "ben": []}

        def ask(name):
            for _ in range(8):
                codes[name].append(self.game("RecordRefresh", kind, sessions[name])[0])
        threads = [threading.Thread(target=ask, args=(name,)) for name in ("ada", "ben", "ada", "ben")]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual([0] * 16, codes["ada"], "level 5 stays below the territory's level")
        self.assertEqual([1] * 16, codes["ben"], "level 30 with the territory unlocked")

    def test_a_request_without_a_session_or_with_the_test_header_is_refused_and_sessions_ports_outlive_a_restart(self):
        m, rec = self.p["Members"], self.p["Records"]
        ann, ann_id = self.player("sia", "pw-ann-9", "Annika")
        path = self.p["Paths"]["Player"] + self.p["Query"]["RequestNumberPrefix"] + "1"
        form = {"Content-Type": "application/x-www-form-urlencoded"}
        cookie = lambda value: dict(form, Cookie="%s=%s" % (game_world.SESSION_COOKIE, value))
        for label, headers in (("no session", form), ("a made-up session", cookie("0" * 32)),
                               ("the test header", dict(form, **{"Korva-Peer-Player": ann_id})),
                               ("a session and the test header", dict(cookie(ann), **{"Korva-Peer-Player": ann_id}))):
            status, body = self.raw("ServerAddress", "POST", path, b"", headers)
            doc = json.loads(body)
            self.assertEqual((200, 0), (status, doc[m["Code"]]), label)
            self.assertNotIn("Annika", body.decode(), label)
        # The same path in the second request form (its 0 is a success): no
        # session, or the test header, is refused with a code of its own,
        # and with a session the form no rule answers is no path (a 404),
        # never an empty success.
        second = peerlib.SECOND_FORM_BASE + path
        for label, headers, want in (("no session", form, 401), ("the test header", dict(form, **{"Korva-Peer-Player": ann_id}), 403)):
            status, body = self.raw("ServerAddress", "POST", second, b"", headers)
            self.assertEqual((200, want), (status, json.loads(body)[m["Code2"]]), "second form, " + label)
        rename = peerlib.SECOND_FORM_BASE + self.p["Paths"]["PlayerRename"] + "?rid=1"
        status, body = self.raw("ServerAddress", "POST", rename, urllib.parse.urlencode(
            [(self.p["Role"]["NameField"], "Hijack")]).encode(), cookie(ann))
        self.assertEqual(404, status, body)
        self.assertEqual("Annika", self.game("Player", (), ann)[1][rec["PeerName"]])
        # A device that logs out and in to another account ends the session
        # it carried: a copy of it taken before reads nothing after. A log-in
        # to the same account keeps it.
        self.log_in("sia", "pw-ann-9", ann)
        self.assertEqual(1, self.game("Player", (), ann)[0])
        bob, _ = self.player("sib", "pw-bob-9", "Bobby")
        self.log_in("sib", "pw-bob-9", ann)
        doc = json.loads(self.raw("ServerAddress", "POST", path, b"", cookie(ann))[1])
        self.assertEqual((0, "401"), (doc[m["Code"]], doc[m["ErrorNumber"]]))
        self.assertEqual(1, self.game("Player", (), bob)[0])
        self.log_in("sia", "pw-ann-9")
        ann = self.jar
        # The game's own refusal of a request without a session: the message
        # its error dialog shows, and the player logs in again.
        doc = json.loads(self.raw("ServerAddress", "POST", path, b"", form)[1])
        self.assertEqual(("Your session has ended. Please log in again.", "401"), (doc[m["Message"]], doc[m["ErrorNumber"]]))
        # A header naming a player does nothing in that player's name: no
        # group is joined, no gems are spent.
        gems = int(self.game("Player", (), ann)[1][self.p["Player"]["Currency"]])
        g, fl = self.p["Groups"], self.p["Fields"]
        status, body = self.raw("ServerAddress", "POST", self.p["Paths"]["GroupCreate"] + "?rid=1",
                                urllib.parse.urlencode([(g["Name"], "Hijack"), (fl["GroupKind"], "1")]).encode(),
                                dict(form, **{"Korva-Peer-Player": ann_id}))
        self.assertEqual(0, json.loads(body)[m["Code"]])
        self.assertEqual(gems, int(self.game("Player", (), ann)[1][self.p["Player"]["Currency"]]))
        # The content a player reads before it logs in is answered without
        # a session; no player's folder is made for such a request.
        self.assertEqual(1, self.game("CardTable", (), "")[0])
        self.assertFalse(os.path.exists(os.path.join(self.folder, "game_server", "players", "none")))
        # The session and every peer's port live on across a restart, so a
        # player that ran on finds its server and is still logged in.
        before = dict(self.deployment)
        self.assertEqual(0, world("stop", "--world", self.folder).returncode)
        self.start()
        for key in ("ServerAddress", "PlatformAddress", "PageAddress", "AdEventAddress", "SocialAddress"):
            self.assertEqual(before[self.p["Deployment"][key]], self.deployment[self.p["Deployment"][key]], key)
        self.assertEqual((1, "Annika"), (lambda c, d: (c, d.get(rec["PeerName"])))(*self.game("Player", (), ann)))
        with open(os.path.join(self.folder, "game_server", game_world.SESSIONS_FILE)) as f:
            self.assertNotIn(ann, f.read(), "the world keeps a session's digest only")
        # A kept port another program holds: the peer takes another, and
        # the start says so.
        self.assertEqual(0, world("stop", "--world", self.folder).returncode)
        import socket
        holder = socket.socket()
        holder.bind(("127.0.0.1", urllib.parse.urlsplit(before[self.p["Deployment"]["ServerAddress"]]).port))
        holder.listen(1)
        self.addCleanup(holder.close)
        said = self.start().stdout
        self.assertIn("game_server's kept port", said)
        self.assertNotEqual(before[self.p["Deployment"]["ServerAddress"]], self.deployment[self.p["Deployment"]["ServerAddress"]])
        self.assertEqual(1, self.game("Player", (), ann)[0])

    def test_a_purchase_is_credited_only_to_the_buyer_the_platform_recorded(self):
        sh = self.p["Shops"]
        ann, ann_id = self.player("pia", "pw-ann-8", "Annika")
        bo, bo_id = self.player("pib", "pw-bo-8", "Borin")
        gems = lambda session: int(self.game("Player", (), session)[1][self.p["Player"]["Currency"]])
        ann_gems, bo_gems = gems(ann), gems(bo)
        self.top_up("t-ann-9", "gem.10", buyer=ann_id)
        with open(os.path.join(self.folder, "payment", "confirmed.json")) as f:
            self.assertEqual(ann_id, json.load(f)["t-ann-9"]["buyer"])
        confirm = [(sh["ConfirmedTransaction"], "t-ann-9"), (sh["ConfirmedProduct"], "gem.10")]
        # Bo read the transaction id; his confirmation is refused, and it
        # leaves the purchase to its buyer, also after a restart.
        code, _ = self.game("ConfirmedPath", confirm, bo)
        self.assertEqual(0, code)
        self.assertEqual(bo_gems, gems(bo))
        self.assertEqual(0, world("stop", "--world", self.folder).returncode)
        self.start()
        self.assertEqual(0, self.game("ConfirmedPath", confirm, bo)[0])
        self.assertEqual(0, self.game("ConfirmedPath", confirm, "")[0], "no session, no credit")
        code, data = self.game("ConfirmedPath", confirm, ann)
        self.assertEqual((1, 1), (code, data[sh["CreditedMember"]]))
        self.assertEqual((ann_gems + 10, bo_gems), (gems(ann), gems(bo)))
        self.assertEqual(0, self.game("ConfirmedPath", confirm, ann)[1][sh["CreditedMember"]], "credited once")
        # A later upload of the same receipt naming Bo does not move it.
        self.top_up("t-ann-9", "gem.10", buyer=bo_id)
        self.assertEqual(0, self.game("ConfirmedPath", confirm, bo)[0])
        # A receipt uploaded without a buyer goes to no player.
        self.top_up("t-none-9", "gem.10", buyer="")
        self.assertEqual(0, self.game("ConfirmedPath", [(sh["ConfirmedTransaction"], "t-none-9"),
                                                       (sh["ConfirmedProduct"], "gem.10")], ann)[0])
        self.assertEqual(ann_gems + 10, gems(ann))

    def test_a_kept_world_whose_ca_runs_out_renews_it_with_its_trust_store_and_still_sells(self):
        if shutil.which("mono") is None or shutil.which("mcs") is None:
            self.skipTest("Mono's managed HTTPS is not installed")
        _, ann_id = self.player("cai", "pw-ann-7", "Annika")
        self.assertEqual(0, world("stop", "--world", self.folder).returncode)
        # The world as a day later: its CA has less than a day to run, and
        # its certificate store trusts that CA alone.
        tls = os.path.join(self.folder, "tls")
        for name in ("ca.pem", "server.pem"):
            os.remove(os.path.join(tls, name))
        kept_days = peerlib.VALIDITY_DAYS
        peerlib.VALIDITY_DAYS = 1
        try:
            peerlib.make_test_ca(tls)
        finally:
            peerlib.VALIDITY_DAYS = kept_days
        with open(os.path.join(tls, "ca.pem")) as f:
            old_ca = f.read()
        world_peers.trust_store(self.folder, os.path.join(tls, "ca.pem"))
        self.start()
        with open(os.path.join(tls, "ca.pem")) as f:
            self.assertNotEqual(old_ca, f.read(), "the CA is made anew")
        # The platform library's managed HTTPS reaches the payment platform
        # on the new CA: the top-up screen's goods come (the gem group's
        # products), and the top-up the device uploads is credited.
        s = self.p["PlatformService"]
        address = self.deployment[self.p["Deployment"]["PlatformAddress"]] + s["CallPath"]
        answer = self.managed_post(address, json.dumps({s["ServiceMember"]: s["ChannelProductService"],
                                                        s["ParameterMember"]: {s["ChannelId"]: world_peers.GEM_GROUP}}))
        self.assertEqual(0, answer.returncode, answer.stdout + answer.stderr)
        goods = json.loads(answer.stdout)
        self.assertEqual("0", goods[s["ResultCode"]])
        self.assertIn("gem.10", [g["productId"] for g in json.loads(goods[s["ResultObjects"]]["products"])])
        self.log_in("cai", "pw-ann-7")
        self.top_up("t-ann-7", "gem.10", buyer=ann_id)
        sh = self.p["Shops"]
        code, data = self.game("ConfirmedPath", [(sh["ConfirmedTransaction"], "t-ann-7"), (sh["ConfirmedProduct"], "gem.10")])
        self.assertEqual((1, 1), (code, data[sh["CreditedMember"]]))

    def test_secret_files_are_private_while_written_and_a_killed_writers_temporary_files_go(self):
        seen, stop = {}, threading.Event()

        def watch():
            # Every file of the account store, the sessions and the request
            # records, as another user's program would find them mid-write.
            folders = [self.folder, os.path.join(self.folder, "game_server"), os.path.join(self.folder, "payment")]
            while not stop.is_set():
                for folder in folders:
                    try:
                        names = os.listdir(folder)
                    except OSError:
                        continue
                    for name in names:
                        if name.startswith(("accounts.json", "sessions.json", "players.json", "requests.jsonl",
                                            "confirmed.json", "deployment.json")):
                            try:
                                mode = os.stat(os.path.join(folder, name)).st_mode & 0o777
                            except OSError:
                                continue
                            seen.setdefault((name.split(".")[0], mode), 0)
                            seen[(name.split(".")[0], mode)] += 1
        watcher = threading.Thread(target=watch)
        watcher.start()
        try:
            self.assertEqual("0", self.register("sec", "pw-ann-6"))
            for _ in range(40):
                self.log_in("sec", "pw-ann-6")
        finally:
            stop.set()
            watcher.join()
        self.assertTrue(seen)
        self.assertEqual({0o600}, {mode for _, mode in seen}, seen)
        # A player's own folders (its kept state) are private too, the
        # folder of all players' folders with them.
        self.player("seb", "pw-bea-6", "Bea")
        players = [os.path.join("game_server", "players")]
        players += [os.path.join(players[0], name) for name in os.listdir(os.path.join(self.folder, players[0]))]
        self.assertGreater(len(players), 1)
        for folder in ["", "game_server", "payment", "keys"] + players:
            self.assertEqual(0o700, os.stat(os.path.join(self.folder, folder)).st_mode & 0o777, folder)
        for name in ("accounts.json", "deployment.json", "picture.json", world_peers.VETERANS_FILE,
                     os.path.join("keys", "keys.json"), os.path.join("game_server", game_world.SESSIONS_FILE)):
            self.assertEqual(0o600, os.stat(os.path.join(self.folder, name)).st_mode & 0o777, name)
        # A writer killed between its temporary file and the rename: the next
        # start removes what it left, and says so.
        self.assertEqual(0, world("stop", "--world", self.folder).returncode)
        left = [os.path.join(self.folder, "accounts.json.4242.17.tmp"),
                os.path.join(self.folder, "game_server", "players.json.4242.18.tmp"),
                os.path.join(self.folder, world_peers.VETERANS_FILE + ".tmp")]
        for path in left:
            with open(path, "w") as f:
                f.write("{\"half\": ")
        said = self.start().stdout
        self.assertIn("removed 3 temporary files", said)
        self.assertEqual([], [path for path in left if os.path.exists(path)])

    def test_the_platform_changes_and_resets_a_password_and_its_record_keeps_no_secret(self):
        calls = self.p["PlatformCalls"]
        self.assertEqual("0", self.register("pwa", "first-pw"))
        change = lambda current, new: self.platform(calls["ChangePassword"], **{
            calls["User"]: "pwa", calls["Password"]: current, calls["NewPassword"]: new})[0]
        login = lambda password: self.platform(calls["Login"], **{calls["User"]: "pwa", calls["Password"]: password})[0]
        # A wrong current password is refused with the status of the game's
        # "wrong name or password" text, an empty new one with its "enter a
        # password" text; neither changes anything.
        self.assertEqual(("7", "4"), (change("not-it", "second-pw"), change("first-pw", "")))
        self.assertEqual("0", login("first-pw"))
        self.assertEqual("0", change("first-pw", "second-pw"))
        self.assertEqual(("7", "0"), (login("first-pw"), login("second-pw")))
        # A reset of an unknown account is refused; one of ann's hands its
        # drawn password to the account's owner only (a private file): a
        # log-in with it makes it the password. A reset asked in another's
        # name locks no one out: a log-in with the password ends it.
        self.assertEqual("7", self.platform(calls["ResetPassword"], **{calls["User"]: "nobody"})[0])
        resets = os.path.join(self.folder, world_peers.world_accounts.RESETS_FILE)

        def reset():
            self.assertEqual("0", self.platform(calls["ResetPassword"], **{calls["User"]: "pwa"})[0])
            self.assertEqual(0o600, os.stat(resets).st_mode & 0o777)
            with open(resets) as f:
                return json.load(f)["pwa"]
        drawn = reset()
        self.assertEqual("0", login(drawn))
        self.assertEqual(("7", "0"), (login("second-pw"), login(drawn)))
        ignored = reset()
        self.assertEqual(("0", "7"), (login(drawn), login(ignored)))
        # A top-up's receipt and every password stay out of the records.
        self.log_in("pwa", drawn)
        self.top_up("t-rec-1", "gem.10")
        for peer in ("payment", "game_server"):
            with open(os.path.join(self.folder, peer, "requests.jsonl")) as f:
                text = f.read()
            for secret in ("first-pw", "second-pw", drawn, ignored):
                self.assertNotIn(secret, text, peer)
        with open(os.path.join(self.folder, "payment", "requests.jsonl")) as f:
            uploads = [e for e in map(json.loads, f) if e.get("service") == "inAppPurchaseJson"]
        self.assertEqual([peerlib.SECRET_TEXT], [e["parameters"][self.p["PlatformService"]["ReceiptToken"]] for e in uploads])

    def test_every_peer_answers_a_malformed_body_with_an_error_status(self):
        s = self.p["PlatformService"]
        # 100,000 deep for the platform, whose bodies may be that long; within
        # their body limits for the others (a body past a limit is refused
        # before it is read, and the connection ends while it is still sent).
        deep = b"[" * 100000 + b"]" * 100000
        deep_short = b"[" * 30000 + b"]" * 30000
        json_type = {"Content-Type": "application/x-www-form-urlencoded"}
        too_long = {"Content-Length": str(64 * 1024 * 1024)}
        cases = [
            ("PlatformAddress", s["CallPath"], deep, json_type),
            ("PlatformAddress", s["CallPath"], b'{"%s": [], "%s": 5}' % (s["ParameterMember"].encode(), s["ServiceMember"].encode()), json_type),
            ("PlatformAddress", s["CallPath"], b"\xff\xfe not text", json_type),
            ("PlatformAddress", s["CallPath"], b"", too_long),
            ("ServerAddress", self.p["Paths"]["Player"], b"", too_long),
            ("AdEventAddress", self.p["AdEvent"]["Path"], deep_short, json_type),
            ("AdEventAddress", self.p["AdEvent"]["Path"], b"", too_long),
            ("SocialAddress", "/", b"", too_long),
            # The pages take no posts: refused before any body is read.
            ("PageAddress", "/", b"[" * 1000, json_type),
        ]
        for key, path, body, headers in cases:
            status, _ = self.raw(key, "POST", path, body if "Content-Length" not in headers else None, headers)
            self.assertGreaterEqual(status, 400, (key, path, body[:20], headers))
        # Members of kinds the platform did not expect: refused as a log-in
        # of no account, never a dropped connection.
        calls = self.p["PlatformCalls"]
        body = json.dumps({s["ServiceMember"]: calls["Login"], s["ParameterMember"]: {calls["User"]: {"a": [1]},
                                                                                      calls["Password"]: [None]}})
        status, answer = self.raw("PlatformAddress", "POST", s["CallPath"], body.encode(), json_type)
        self.assertEqual((200, "7"), (status, json.loads(answer)[s["ResultCode"]]))

    def test_the_worlds_veterans_start_with_their_own_friends_requests_group_and_level(self):
        """Each veteran's book and group are seeded from the kit's player list
        at its first play and are its own: the captain has a friend, the
        level-46 elder a friend, a request it can accept, a group it leads
        with a member and an applicant and the lineup position it bought; a
        new player starts with none."""
        f, g, fl = self.p["Friends"], self.p["Groups"], self.p["Fields"]
        ids = lambda entries, member: sorted(e[member] for e in entries)
        captain = self.veteran("captain")
        self.assertEqual(["p3"], ids(self.game("FriendList", (), captain)[1][f["ListMember"]], f["Uid"]))
        self.assertEqual("", self.game("GroupMine", (), captain)[1][g["RecordName"]])
        elder = self.veteran("elder")
        self.assertEqual(46, self.game("Player", (), elder)[1][self.p["Player"]["Level"]])
        self.assertEqual(["p2"], ids(self.game("FriendList", (), elder)[1][f["ListMember"]], f["Uid"]))
        self.assertEqual(["p3"], ids(self.game("FriendRequests", (), elder)[1][f["RequestMember"]], f["Uid"]))
        mine = self.game("GroupMine", (), elder)[1]
        self.assertEqual(("Silver Oaks", "1"), (mine[g["RecordName"]], mine[g["RecordRole"]]))
        members = self.game("GroupMembersList", (), elder)[1][g["MemberList"]]
        self.assertEqual(2, len(members), members)
        self.assertIn("p5", ids(members, g["MemberId"]))
        self.assertEqual(["p6"], ids(self.game("GroupApplies", (), elder)[1][g["ApplicantList"]], g["MemberId"]))
        # Its spare cards are its own: the Fire Knight it played up to
        # level 10 is one of its cards at that level, beside the plain ones.
        rec = self.p["Records"]
        spares = [(c[rec["TemplateId"]], c[rec["Level"]]) for c in self.game("Cards", (), elder)[1][self.p["Collections"]["StoreCards"]]]
        self.assertIn(("101", 10), spares)
        self.assertIn(("111", 0), spares)
        # Its evolve follows the Fire Knight's rule (its template's growth
        # kind 1 from level 10, one Ember Lord) on its own cards: another
        # card, other materials or another player's session are refused
        # whole in the text the evolve screen shows, and the evolve done is
        # kept.
        s, st = self.p["Strengthen"], self.p["Collections"]["StoreCards"]
        with open(os.path.join(KIT, "Texts", "strings_en.json"), encoding="utf-8") as fh:
            texts = json.load(fh)
        owned = lambda: {c[rec["CardId"]]: c for c in self.game("Cards", (), elder)[1][st]}
        of = lambda template, level: [k for k, c in owned().items() if (c[rec["TemplateId"]], c[rec["Level"]]) == (template, level)]
        knight, plain, lord = of("101", 10)[0], of("101", 0)[0], of("111", 0)[0]
        lineup = self.game("Lineups", (), elder)[1][self.p["Cards"]["LineupList"]][0][self.p["Cards"]["LineupCards"]]
        sep = s["EvolveSeparator"]

        def evolve(main, materials, session=None):
            return self.game_answer("StrengthenOperation", [(s["KindField"], "2"), (s["MainCardField"], main),
                                                            (s["MaterialsField"], sep.join(materials) + sep * (len(materials) == 1)),
                                                            (s["SkillField"], "0")], session or elder)
        gems = lambda: int(self.game("Player", (), elder)[1][self.p["Player"]["Currency"]])
        stones = lambda: int(self.game("Player", (), elder)[1][s["SecondaryMember"]])
        before, cards_before, stones_before = gems(), owned(), stones()
        captain = self.veteran("captain")
        for main, materials, session, key in ((plain, [lord], elder, "evolve.not_ready"),  # level 0
                                              (lord, [plain], elder, "evolve.not_ready"),  # no growth kind
                                              (knight, [plain], elder, "strengthen.refused"),  # not the rule's template
                                              (knight, [lord, plain], elder, "evolve.wrong_count"),
                                              (knight, [lineup[0]], elder, "strengthen.refused"),  # a lineup's card
                                              (knight, [lord], captain, "evolve.need_main")):  # the elder's cards
            with self.subTest(main=main, materials=materials, own=session == elder):
                code, doc = evolve(main, materials, session)
                self.assertEqual((0, texts[key]), (code, doc.get(self.p["Members"]["Message"])), doc)
        elder = self.veteran("elder")
        self.assertEqual((before, cards_before, stones_before), (gems(), owned(), stones()))
        # The Ember Lord marked is kept out of the evolve its rule names,
        # in the evolve screen's text for it; the card list shows the mark
        # (which the screen reads), and with the mark off the evolve goes.
        rec_id = self.p["Records"]["CardId"]
        self.assertEqual(1, self.game("CardMark", [(rec_id, lord)], elder)[0])
        self.assertEqual(1, owned()[lord].get(s["MarkedMember"]))
        code, doc = evolve(knight, [lord])
        self.assertEqual((0, texts["evolve.marked"]), (code, doc.get(self.p["Members"]["Message"])), doc)
        self.assertEqual((before, stones_before), (gems(), stones()))
        self.assertEqual(1, self.game("CardUnmark", [(rec_id, lord)], elder)[0])
        self.assertNotIn(s["MarkedMember"], owned()[lord])
        code, doc = evolve(knight, [lord])
        self.assertEqual(1, code, doc)
        # The answer's stones are those the player record shows from now on.
        self.assertEqual(("1", str(stones_before - 1)), (doc[self.p["Members"]["Data"]][s["EvolutionMember"]],
                                                          doc[self.p["Members"]["Data"]][s["SecondaryMember"]]))
        self.assertEqual(stones_before - 1, stones())
        cost = int(self.game("StrengthenOptions", [(s["MainCardField"], knight)], elder)[1][s["CostMember"]])
        self.assertEqual(before - cost, gems())
        elder = self.veteran("elder")
        self.assertEqual((1, False), (int(owned()[knight].get(self.p["Cards"]["OwnedEvolution"], 0)), lord in owned()))
        # The elder bought a further lineup position in earlier play.
        extra = self.p["Cards"]["LineupExtra"]
        self.assertEqual((1, 0), (self.game("Lineups", (), elder)[1].get(extra, 0), self.game("Lineups", (), captain)[1].get(extra, 0)))
        # The seeded request is answered like any other, and stays answered
        # at the next log-in (the seed is not laid again).
        self.assertEqual(1, self.game("FriendRequestAnswer", [(fl["PlayerIdField"], "p3"), (fl["Action"], fl["AcceptValue"])], elder)[0])
        elder = self.veteran("elder")
        self.assertEqual(["p2", "p3"], ids(self.game("FriendList", (), elder)[1][f["ListMember"]], f["Uid"]))
        self.assertEqual([], self.game("FriendRequests", (), elder)[1][f["RequestMember"]])
        newcomer, _ = self.player("seedless", "pw-seed-1", "Seedy")
        self.assertEqual([], self.game("FriendList", (), newcomer)[1][f["ListMember"]])
        self.assertEqual([], self.game("FriendRequests", (), newcomer)[1][f["RequestMember"]])
        self.assertEqual("", self.game("GroupMine", (), newcomer)[1][g["RecordName"]])

    def test_a_veterans_earlier_top_ups_give_its_privilege_and_the_paid_tries(self):
        """The elder topped up 10 gems in earlier play: top-up level 1, so its
        record's privilege is 1 and the timed challenge sells it a try for
        gems; the captain topped up nothing and is sold none."""
        sh, b = self.p["Shops"], self.p["Battle"]
        elder = self.veteran("elder")
        levels = self.game("TopUpLevels", (), elder)[1]
        self.assertEqual(("10", "1"), (levels[sh["LevelAmount"]], levels[sh["LevelMember"]]))
        self.assertEqual(1, self.game("Player", (), elder)[1][b["PlayerPrivilege"]])
        tries = self.game("Player", (), elder)[1][b["ChallengeCount"]]
        code, bought = self.game("ChallengeBuy", (), elder)
        self.assertEqual(1, code, bought)
        self.assertEqual(tries + 1, self.game("Player", (), elder)[1][b["ChallengeCount"]])
        captain = self.veteran("captain")
        self.assertEqual(0, self.game("Player", (), captain)[1][b["PlayerPrivilege"]])
        self.assertEqual(0, self.game("ChallengeBuy", (), captain)[0])

    def test_the_worlds_veterans_start_on_the_campaign_they_played_and_a_new_player_on_none(self):
        """The elder has won chapter 1 and one step of chapter 2's first
        stage, and has no maze attempt left; the captain's
        maze has a free attempt. A quick run of the elder's half-won stage
        is answered with its record and charged, and the next log-in keeps
        what it changed (the seed is not laid again)."""
        c, fl = self.p["Campaign"], self.p["Fields"]
        stars = lambda session: {r[c["RowId"]]: r[c["ProgressStars"]]
                                 for r in self.game("CampaignProgress", (), session)[1][c["ProgressStages"]]}
        attempts = lambda session: self.game("StageState", [(c["StageCodeField"], "b")], session)[1]
        elder = self.veteran("elder")
        self.assertEqual({"11": 3, "12": 3, "13": 3, "21": 1}, stars(elder))
        state = attempts(elder)
        self.assertEqual((1, 0, 0), (state[c["EntryFlag"]], state[c["FreeCount"]], state[c["PayAllowed"]]))
        energy = self.game("Player", (), elder)[1][self.p["Screens"]["Energy"]]
        code, run = self.game("StageRun", [(c["StageIdField"], "21"), (c["RunModeField"], "1")], elder)
        self.assertEqual((1, "3"), (code, run[c["RecordMember"]][c["RecordCount"]]))
        # The stage's runs give its prize card, a card above grade 4.
        self.assertIn(c["CardPrefix"] + "_105", run[c["ItemList"]])
        self.assertLess(run[c["EnergyMember"]], energy)
        # Stage 22, open and never won, has nothing to repeat: its runs
        # are refused in the text that says so, not the stage's general
        # one (its Fight plays it).
        with open(os.path.join(KIT, "Texts", "strings_en.json"), encoding="utf-8") as fh:
            texts = json.load(fh)
        for many in ((), ((c["RunModeField"], "1"),)):
            code, doc = self.game_answer("StageRun", ((c["StageIdField"], "22"),) + many, self.veteran("elder"))
            self.assertEqual((0, texts["world.refused.run"]), (code, doc.get(self.p["Members"]["Message"])), doc)
        self.assertEqual(run[c["EnergyMember"]], self.game("Player", (), self.veteran("elder"))[1][self.p["Screens"]["Energy"]])
        self.assertEqual(1, attempts(self.veteran("captain"))[c["FreeCount"]])
        newcomer, _ = self.player("unplayed", "pw-unplayed-1", "Newt")
        self.assertEqual({}, stars(newcomer))

    def test_the_worlds_groups_survive_a_restart(self):
        g, fl = self.p["Groups"], self.p["Fields"]
        sable = self.veteran("veteran")
        code, made = self.game("GroupCreate", [(g["Name"], "Lantern"), (fl["GroupKind"], "1")], sable)
        self.assertEqual(1, code, made)
        self.assertEqual(0, world("stop", "--world", self.folder).returncode)
        self.start()
        sable = self.veteran("veteran")
        mine = self.game("GroupMine", (), sable)[1]
        self.assertEqual((made[g["RecordId"]], "Lantern"), (mine[g["RecordId"]], mine[g["RecordName"]]))
        self.assertEqual(int(made[g["RecordId"]]), self.game("Player", (), sable)[1][self.p["Screens"]["GroupId"]])


if __name__ == "__main__":
    unittest.main()
