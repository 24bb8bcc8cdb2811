#!/usr/bin/env python3
"""The peers' kept state files: every store reads back the file an earlier
run wrote, starts a new state without one, and refuses one it cannot read
(no JSON, not UTF-8, empty, of the wrong shape, a folder in its place) with
one error naming the file and -fresh, leaving the file as it was: a store
never carries on from an empty state and then writes it over the kept one.

Needs the registry's JSON table in PROTOCOL_JSON.
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

PEERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Tools", "Peers")
sys.path.insert(0, PEERS)
import game_accounts  # noqa: E402
import game_friends  # noqa: E402
import game_groups  # noqa: E402
import game_regions  # noqa: E402
import game_server  # noqa: E402
import game_territory  # noqa: E402
import game_world  # noqa: E402
import payment  # noqa: E402
import peerlib  # noqa: E402
import world as world_peers  # noqa: E402
import world_accounts  # noqa: E402

# A peer this process starts ends with it, however it ends (the peers'
# KORVA_PEER_OWNER).
os.environ.setdefault("KORVA_PEER_OWNER", str(os.getpid()))

PROTOCOL = peerlib.load_protocol(os.environ["PROTOCOL_JSON"]) if "PROTOCOL_JSON" in os.environ else None


def server(folder):
    return game_server.GameServerState(PROTOCOL, {"player": {}}, folder, None, os.path.join(folder, "accounts.json"))


def own_server(folder):
    """A game server of the second form's accounts (no world of players)."""
    os.makedirs(folder, exist_ok=True)
    return game_server.GameServerState(PROTOCOL, {}, folder)


def platform(folder):
    store = world_accounts.PlatformAccounts(PROTOCOL, os.path.join(folder, "accounts.json"))
    # A registration on an unreadable file must not write a new one over it.
    return store.register("newcomer", "a long password")


def confirmed(folder):
    payment.State(PROTOCOL, {}, None).keep_confirmed(os.path.join(folder, "payment", "confirmed.json"))


# Each store: the file it keeps (below the state folder) and how it is
# opened on that folder.
STORES = (
    ("players", "players.json", lambda d: game_world.Players(PROTOCOL, {}, d)),
    ("a player's cards", os.path.join("players", "1001", "inventory.json"), server),
    ("a player's shops", os.path.join("players", "1001", "shop_state.json"), server),
    ("a player's campaign", os.path.join("players", "1001", "campaign.json"), server),
    ("a player's lineups", os.path.join("players", "1001", "lineups.json"), server),
    ("a player's mazes", os.path.join("players", "1001", "mazes.json"), server),
    ("a player's rewards", os.path.join("players", "1001", "rewards.json"), server),
    ("a player's activity", os.path.join("players", "1001", "activity.json"), server),
    ("a player's spots and regions", os.path.join("players", "1001", "regions.json"), server),
    ("a player's territory", os.path.join("players", "1001", "territory.json"), server),
    ("a player's single requests", os.path.join("players", "1001", "services.json"), server),
    ("store credits", "credits.json", server),
    ("platform accounts at the game server", "accounts.json", server),
    ("the game server's own accounts", os.path.join("server", "accounts.json"),
     lambda d: own_server(os.path.join(d, "server"))),
    ("platform accounts", "accounts.json", platform),
    ("confirmed receipts", os.path.join("payment", "confirmed.json"), confirmed),
    ("groups", "groups.json", lambda d: game_groups.Groups(PROTOCOL, None, d)),
    ("friends and mail", "friends.json", lambda d: game_friends.FriendWorld(PROTOCOL, {"player": "me"}, d)),
    ("picture code", "picture.json", lambda d: world_accounts.read_picture(os.path.join(d, "accounts.json"))),
    ("world keys", os.path.join("keys", "keys.json"), lambda d: world_peers.world_keys(d, PROTOCOL)),
    ("spots and regions", "regions.json", lambda d: game_regions.Regions(PROTOCOL, {}, d)),
    ("territory", "territory.json", lambda d: game_territory.Territory(PROTOCOL, {}, d)),
)

BAD_CONTENTS = (
    ("broken JSON", b"{bad"),
    ("empty", b""),
    ("not UTF-8", b"\xff\xfe{}"),
    ("an array", b"[1, 2]"),
    ("a number", b"7"),
)

# Contents that are JSON objects but not what the store keeps.
BAD_SHAPES = (
    ("players", "players.json", b'{"Walker": 3}'),
    ("players", "players.json", b'{"walker": {"role": "Walker", "login": {}}}'),
    ("platform accounts", "accounts.json", b'{"walker": {"id": "1001"}}'),
    ("confirmed receipts", os.path.join("payment", "confirmed.json"), b'{"t1": "uploaded"}'),
    ("groups", "groups.json", b'{"players": [], "groups": {}}'),
    ("friends and mail", "friends.json", b'{"players": []}'),
    ("friends and mail", "friends.json", b'{"friends": 5, "mails": "none"}'),
    ("friends and mail", "friends.json", b'{"players": {"p2": {"claims": {}}}}'),
    ("friends and mail", "friends.json", b'{"players": {"p2": 3}}'),
    ("world keys", os.path.join("keys", "keys.json"), b'{"x": "5"}'),
    ("a player's activity", os.path.join("players", "1001", "activity.json"), b'{"centre": 5, "claimed": "x"}'),
    ("picture code", "picture.json", b'{"key": 4}'),
    ("spots and regions", "regions.json", b'{"gold": 5, "level": 15, "attempts_used": 0, "cooldown": 0, "spots": 3}'),
    ("territory", "territory.json", b'{"plots": [], "side": 2}'),
    ("a player's cards", os.path.join("players", "1001", "inventory.json"), b'{"cards": "x", "gold": "lots"}'),
    ("a player's cards", os.path.join("players", "1001", "inventory.json"), b'{"cards": [{"level": 1}], "items": []}'),
    ("store credits", "credits.json", b'{"t": [1]}'),
    ("a player's lineups", os.path.join("players", "1001", "lineups.json"), b'{"lineups": 3}'),
    ("a player's shops", os.path.join("players", "1001", "shop_state.json"),
     b'{"balances": {"coins": "many", "gems": 1, "third": 0}, "entries": [], "credited": []}'),
    ("a player's campaign", os.path.join("players", "1001", "campaign.json"), b'{"1001": {"energy": "full"}}'),
    ("a player's mazes", os.path.join("players", "1001", "mazes.json"), b'{"1001": 4}'),
    ("a player's rewards", os.path.join("players", "1001", "rewards.json"), b'{"balances": {"coins": "x"}}'),
    ("a player's single requests", os.path.join("players", "1001", "services.json"), b'{"codes": "KORVAGEMS1"}'),
    # An object of members the store does not keep at all.
    ("friends and mail", "friends.json", b'{"x": 5}'),
    ("a player's activity", os.path.join("players", "1001", "activity.json"), b'{"x": 5}'),
    ("a player's rewards", os.path.join("players", "1001", "rewards.json"), b'{"x": 5}'),
    ("a player's spots and regions", os.path.join("players", "1001", "regions.json"), b'{"x": 5}'),
    ("a player's territory", os.path.join("players", "1001", "territory.json"), b'{"x": 5}'),
    ("a player's spots and regions", os.path.join("players", "1001", "regions.json"), b'{"gold": "x"}'),
    ("a player's territory", os.path.join("players", "1001", "territory.json"), b'{"plots": {}, "cooldowns": 3}'),
)


class KeptState(unittest.TestCase):
    def setUp(self):
        if PROTOCOL is None:
            raise unittest.SkipTest("PROTOCOL_JSON names the registry's table")
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def place(self, relative, content):
        path = os.path.join(self.folder.name, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)
        return path

    def assertRefused(self, opener, path):
        with self.assertRaises((peerlib.StateError, world_peers.WorldError)) as caught:
            opener(self.folder.name)
        message = str(caught.exception)
        self.assertIn(path, message)
        self.assertIn("-fresh", message)
        self.assertEqual(1, len(message.splitlines()), message)
        # A missing member is named as such, never as a bare quoted key.
        self.assertNotRegex(message, r"\('[^']*'\)")

    def test_every_store_refuses_an_unreadable_file_and_leaves_it_as_it_was(self):
        for label, relative, opener in STORES:
            for kind, content in BAD_CONTENTS:
                with self.subTest(store=label, content=kind):
                    path = self.place(relative, content)
                    self.assertRefused(opener, path)
                    with open(path, "rb") as f:
                        self.assertEqual(content, f.read())
                    os.remove(path)

    def test_a_kept_file_of_the_wrong_shape_is_refused(self):
        openers = {label: opener for label, _, opener in STORES}
        for label, relative, content in BAD_SHAPES:
            with self.subTest(store=label):
                path = self.place(relative, content)
                self.assertRefused(openers[label], path)
                with open(path, "rb") as f:
                    self.assertEqual(content, f.read())
                os.remove(path)

    def test_a_folder_in_place_of_the_file_is_refused(self):
        for label, relative, opener in STORES:
            with self.subTest(store=label):
                path = os.path.join(self.folder.name, relative)
                os.makedirs(path)
                self.assertRefused(opener, path)
                self.assertTrue(os.path.isdir(path))
                os.rmdir(path)

    def test_without_the_files_every_store_starts_a_new_state(self):
        for label, _, opener in STORES:
            with self.subTest(store=label):
                with tempfile.TemporaryDirectory() as folder:
                    opener(folder)

    def test_a_players_world_killed_while_it_starts_keeps_every_kept_file(self):
        """The stores are made first and then handed what was kept: a world
        killed in between (here the first hand-over fails) must leave every
        kept file as it was, not the new stores' first states."""
        from unittest import mock
        import game_inventory
        scenario = {"player": {}, "inventory": {"cards": []}, "lineups": {}, "activity": {},
                    "rewards": {"awaiting": [{"kind": "1", "amount": "20"}]}}
        world = game_server.PlayerWorld(PROTOCOL, scenario, self.folder.name, None, None, restore=True)
        # What the player had: the awaiting reward claimed, and every store's
        # file written by its own store.
        world.rewards.awaiting = []
        world.rewards.save()
        kept = {}
        for name in sorted(os.listdir(self.folder.name)):
            with open(os.path.join(self.folder.name, name), "rb") as f:
                kept[name] = f.read()
        self.assertEqual(["activity.json", "inventory.json", "lineups.json", "rewards.json"], sorted(kept))
        with mock.patch.object(game_inventory.Inventory, "restore", side_effect=SystemExit("killed")):
            with self.assertRaises(SystemExit):
                game_server.PlayerWorld(PROTOCOL, scenario, self.folder.name, None, None, restore=True)
        for name, content in kept.items():
            with self.subTest(file=name), open(os.path.join(self.folder.name, name), "rb") as f:
                self.assertEqual(content, f.read())
        again = game_server.PlayerWorld(PROTOCOL, scenario, self.folder.name, None, None, restore=True)
        self.assertEqual([], again.rewards.awaiting, "the claimed reward stays claimed")

    def test_the_game_servers_own_accounts_are_read_back_and_a_new_one_is_added(self):
        f, m = PROTOCOL["Fields"], PROTOCOL["Members"]

        def register(accounts, name):
            ticket = accounts.picture_code()[m["Ticket"]]
            form = [(f["Name"], name), (f["Password"], "a long password"), (f["Ticket"], ticket),
                    (f["PictureCode"], accounts.tickets[ticket])]
            return accounts.register(form, 0)
        register(game_accounts.Accounts(PROTOCOL, self.folder.name, ""), "ann")
        again = game_accounts.Accounts(PROTOCOL, self.folder.name, "")
        with self.assertRaises(game_accounts.Refusal):
            register(again, "ann")
        register(again, "bo")
        with open(os.path.join(self.folder.name, "accounts.json")) as kept:
            self.assertEqual(["ann", "bo"], sorted(json.load(kept)))

    def test_a_players_record_kept_whole_is_read_back(self):
        players = game_world.Players(PROTOCOL, {"template": {"level": 3}}, self.folder.name)
        players.logged_in("walker", "1001")
        again = game_world.Players(PROTOCOL, {}, self.folder.name)
        self.assertEqual(3, again.record("walker")["data"]["level"])
        self.assertEqual(["players.json"], [n for n in os.listdir(self.folder.name) if n.startswith("players")],
                         "no temporary file is left beside the kept one")


    def test_a_guides_progress_is_kept_in_the_players_record_raised_only_and_read_back(self):
        players = game_world.Players(PROTOCOL, {"template": {"level": 3, "map": {}}}, self.folder.name)
        self.assertEqual(401, players.save_guide([("guide", "guide_first:3")], "walker")["errno"])
        players.logged_in("walker", "1001")
        for text, code, kept in (("guide_first:3", 1, "3"), ("guide_first:21", 1, "21"),
                                 # Never lowered; an unknown guide, a value that
                                 # is no plain number or no field changes nothing.
                                 ("guide_first:5", 1, "21"), ("guide_elsewhere:9", 0, "21"), ("guide_first:-4", 0, "21"),
                                 ("guide_first:2x", 0, "21"), ("guide_first", 0, "21"), ("", 0, "21")):
            answer = players.save_guide([("guide", text)] if text else [], "walker")
            self.assertEqual(code, answer.get("code", 1), text)
            self.assertEqual({"guide_first": kept}, players.record("walker")["data"]["map"], text)
        players.save_guide([("guide", "guide_group:4")], "walker")
        again = game_world.Players(PROTOCOL, {}, self.folder.name)
        self.assertEqual({"guide_first": "21", "guide_group": "4"}, again.record("walker")["data"]["map"])

    def test_the_kits_player_has_finished_every_guide_and_a_guided_world_starts_new_players_on_none(self):
        kit = os.path.join(PEERS, "..", "DataBuilder", "GameContent")
        member = PROTOCOL["Player"]["Map"]
        keys = {v for k, v in PROTOCOL["Guides"].items() if k.startswith("Key") and k[3:].isdigit()}
        returning = world_peers.world_scenario(kit, PROTOCOL)["player"]["template"][member]
        self.assertEqual(keys, set(returning))
        self.assertEqual({}, world_peers.world_scenario(kit, PROTOCOL, guided=True)["player"]["template"][member])

    def test_a_player_kept_with_only_its_announcements_is_read_and_logs_in(self):
        self.place("players.json", b'{"walker": {"login": {"redirect": 1}}}')
        players = game_world.Players(PROTOCOL, {"template": {"level": 3}}, self.folder.name)
        self.assertIsNone(players.uid_of("walker"))
        self.assertEqual({"redirect": 1}, players.login_members("walker"))
        players.logged_in("walker", "1001")
        self.assertEqual(3, players.record("walker")["data"]["level"])
        self.assertEqual({"redirect": 1}, players.login_members("walker"))

    def test_the_regions_and_the_territory_are_read_back(self):
        regions = game_regions.Regions(PROTOCOL, {"gold": 100}, self.folder.name)
        regions.gold, regions.level = 37, 16
        regions.bought.add(301)
        regions.spots[0]["holder"] = "Me"
        regions.save()
        again = game_regions.Regions(PROTOCOL, {"gold": 100}, self.folder.name)
        self.assertEqual((37, 16, {301}, "Me"), (again.gold, again.level, again.bought, again.spots[0]["holder"]))

        territory = game_territory.Territory(PROTOCOL, {}, self.folder.name)
        plot = next(iter(territory.plots))
        territory.plots[plot][territory.t["PlotOwner"]] = 3
        territory.balance, territory.current_plot = 123, 9
        territory.write()
        again = game_territory.Territory(PROTOCOL, {}, self.folder.name)
        self.assertEqual((3, 123, 9), (again.plots[plot][again.t["PlotOwner"]], again.balance, again.current_plot))


class PeerStop(unittest.TestCase):
    def test_a_pid_file_without_a_pid_stops_nothing_and_says_so(self):
        with tempfile.TemporaryDirectory() as folder:
            for content in ("", "abc", "-1", "1", "12 13"):
                with self.subTest(pid=content):
                    with open(os.path.join(folder, "pid"), "w") as f:
                        f.write(content)
                    result = subprocess.run(peerlib.python_command() + [os.path.join(PEERS, "peer_ctl.py"), "stop", "--state",
                                             folder], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                    self.assertEqual(1, result.returncode)
                    self.assertIn("no peer is stopped", result.stderr)
            os.remove(os.path.join(folder, "pid"))
            result = subprocess.run(peerlib.python_command() + [os.path.join(PEERS, "peer_ctl.py"), "stop", "--state", folder],
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            self.assertEqual(0, result.returncode, "no pid file: nothing to stop")

    def test_a_pid_file_naming_a_process_that_is_no_peer_leaves_it_running(self):
        # A peer that ended left its pid file; another program took the pid.
        other = subprocess.Popen(peerlib.python_command() + ["-c", "import time; time.sleep(60)"])
        self.addCleanup(other.kill)
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "pid"), "w") as f:
                f.write(str(other.pid))
            result = subprocess.run(peerlib.python_command() + [os.path.join(PEERS, "peer_ctl.py"), "stop", "--state", folder],
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            self.assertEqual(0, result.returncode, result.stderr)
            self.assertIn("no running peer", result.stdout)
            self.assertIsNone(other.poll(), "the other program was signalled")
            self.assertFalse(os.path.exists(os.path.join(folder, "pid")))


if __name__ == "__main__":
    unittest.main()
