#!/usr/bin/env python3
"""The game server's group rules, straight on its group state: pages of ten,
the join gates, the create refusals and the fee, and the leader's rights.

Needs the registry's JSON table in PROTOCOL_JSON.
"""
import contextlib
import io
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Tools", "Peers"))
import game_groups  # noqa: E402
import peerlib  # noqa: E402

PROTOCOL = peerlib.load_protocol(os.environ["PROTOCOL_JSON"]) if "PROTOCOL_JSON" in os.environ else None


def seed(count, **extra):
    groups = [{"id": str(100 + i), "name": "G%02d" % i, "leader": "lead%d" % i, "members": ["lead%d" % i]}
              for i in range(count)]
    players = [{"uid": "lead%d" % i, "name": "L%d" % i, "level": 20} for i in range(count)]
    players.append({"uid": "low", "name": "Low", "level": 2})
    s = {"player": {"uid": "me", "name": "Me", "level": 20, "gems": 150}, "players": players, "groups": groups,
         "create_level": 10, "join_level": 5, "fee": 100}
    s.update(extra)
    return s


class GroupRules(unittest.TestCase):
    def setUp(self):
        if PROTOCOL is None:
            raise unittest.SkipTest("PROTOCOL_JSON names the registry's table")
        self.folder = tempfile.TemporaryDirectory()
        self.g, self.f = PROTOCOL["Groups"], PROTOCOL["Fields"]

    def tearDown(self):
        self.folder.cleanup()

    def groups(self, **extra):
        return game_groups.Groups(PROTOCOL, seed(11, **extra), self.folder.name)

    def refused(self, state, name, uid, form, errno):
        with self.assertRaises(game_groups.Refusal) as caught:
            state.answer(name, uid, form)
        self.assertEqual(caught.exception.errno, errno)

    def test_eleven_groups_make_two_pages(self):
        state = self.groups()
        first = state.answer("GroupInfo", None, [[self.g["PageField"], "1"]])
        second = state.answer("GroupInfo", None, [[self.g["PageField"], "2"]])
        self.assertEqual(first[self.g["PageCount"]], "11")
        self.assertEqual(len(first[self.g["PageList"]]), 10)
        self.assertEqual([r[self.g["Name"]] for r in second[self.g["PageList"]]], ["G10"])
        self.assertEqual(first[self.g["OwnGroup"]], {})
        self.refused(state, "GroupInfo", None, [[self.g["PageField"], "x"]], 400)

    def test_create_refusals_and_the_fee(self):
        state = self.groups()
        for name in ["", "a" * 29, "back\\slash", "G03"]:
            self.refused(state, "GroupCreate", None, [[self.g["Name"], name]], 409 if name == "G03" else 422)
        self.assertEqual(state.players["me"]["gems"], 150)
        data = state.answer("GroupCreate", None, [[self.g["Name"], "a" * 28], [self.f["GroupKind"], "3"]])
        self.assertEqual(data[PROTOCOL["Player"]["Currency"]], "100")
        self.assertEqual(state.players["me"]["gems"], 50)
        mine = state.answer("GroupMine", None, [])
        self.assertEqual(mine[self.g["RecordRole"]], "1")
        self.assertEqual(mine[self.g["RecordName"]], "a" * 28)
        # In a group now, and too poor for a second one either way.
        self.refused(state, "GroupCreate", None, [[self.g["Name"], "Other"]], 409)

    def test_create_needs_level_and_gems(self):
        self.refused(self.groups(create_level=30), "GroupCreate", None, [[self.g["Name"], "New"]], 403)
        self.refused(self.groups(fee=151), "GroupCreate", None, [[self.g["Name"], "New"]], 402)

    def test_join_gates_by_level_membership_and_the_closed_flag(self):
        state = self.groups()
        form = [[self.f["GroupId"], "100"]]
        self.refused(state, "GroupJoin", "low", form, 403)
        self.refused(state, "GroupJoin", "lead1", form, 409)
        self.refused(state, "GroupJoin", None, [[self.f["GroupId"], "999"]], 404)
        state.groups["101"]["open"] = PROTOCOL["Codes"]["Code2"]
        self.refused(state, "GroupJoin", None, [[self.f["GroupId"], "101"]], 403)
        state.answer("GroupJoin", None, form)
        self.assertEqual(state.groups["100"]["applications"], ["me"])
        self.refused(state, "GroupJoin", "stranger", form, 401)

    def test_a_join_flag_neither_open_nor_closed_is_read_as_open_with_one_line(self):
        codes = PROTOCOL["Codes"]
        made = seed(3)
        made["groups"][0]["open"] = codes["Code0"]
        made["groups"][1]["open"] = codes["Code2"]
        with contextlib.redirect_stderr(io.StringIO()) as err:
            state = game_groups.Groups(PROTOCOL, made, self.folder.name)
        # A group without a flag is open; the closed one stays closed.
        self.assertEqual([codes["Code1"], codes["Code2"], codes["Code1"]], [state.groups[g]["open"] for g in ("100", "101", "102")])
        self.assertEqual(1, err.getvalue().count("\n"), err.getvalue())
        self.assertIn("the group 100 (G00) has the join flag %r" % codes["Code0"], err.getvalue())
        state.answer("GroupJoin", None, [[self.f["GroupId"], "100"]])
        self.assertEqual(["me"], state.groups["100"]["applications"])
        # A kept state of an older world is read the same way, and kept so.
        path = os.path.join(self.folder.name, "groups.json")
        with open(path) as f:
            kept = json.load(f)
        kept["groups"]["102"]["open"] = "x"
        with open(path, "w") as f:
            json.dump(kept, f)
        with contextlib.redirect_stderr(io.StringIO()) as err:
            again = game_groups.Groups(PROTOCOL, made, self.folder.name)
        self.assertIn(path, err.getvalue())
        self.assertIn("the group 102 (G02) has the join flag 'x'", err.getvalue())
        self.assertEqual(codes["Code1"], again.groups["102"]["open"])
        with open(path) as f:
            self.assertEqual(codes["Code1"], json.load(f)["groups"]["102"]["open"])

    def test_a_world_player_leads_its_seeded_group_with_members_and_applications_kept_once(self):
        # lead1 already leads G01, so it is left out; "nobody" is no player.
        made = seed(3)
        made["players"] += [{"uid": "m1", "name": "M1", "level": 8}, {"uid": "a1", "name": "A1", "level": 6}]
        group = {"name": "Oaks", "desc": "Old hands", "members": ["m1", "lead1", "nobody"], "applicants": ["a1"]}
        state = game_groups.Groups(PROTOCOL, made, self.folder.name)
        state.seed_led_group("vet", "Vet", 40, group)
        mine = state.answer("GroupMine", "vet", [])
        self.assertEqual(("Oaks", "1"), (mine[self.g["RecordName"]], mine[self.g["RecordRole"]]))
        listed = state.answer("GroupMembersList", "vet", [])[self.g["MemberList"]]
        self.assertEqual(["vet", "m1"], [m[self.g["MemberId"]] for m in listed])
        self.assertEqual(["a1"], [a[self.g["MemberId"]] for a in state.answer("GroupApplies", "vet", [])[self.g["ApplicantList"]]])
        self.assertEqual("101", state.group_of("lead1")["id"])
        # The leader answers the seeded application like any other.
        state.answer("GroupApplication", "vet", [[self.f["Applicant"], "a1"], [self.f["TextType"], PROTOCOL["Codes"]["Code1"]]])
        self.assertEqual([], state.answer("GroupApplies", "vet", [])[self.g["ApplicantList"]])
        # The group is kept: a later start reads it back, and seeding again
        # makes no second group for a player already in one.
        again = game_groups.Groups(PROTOCOL, made, self.folder.name)
        again.seed_led_group("vet", "Vet", 40, group)
        self.assertEqual(1, sum(1 for g in again.groups.values() if g["leader"] == "vet"))
        self.assertIn("a1", again.group_of("vet")["roles"])

    def test_the_member_list_names_each_members_position_in_the_requests_texts(self):
        state = self.groups()
        state.answer("GroupJoin", None, [[self.f["GroupId"], "100"]])
        state.answer("GroupApplication", "lead0", [[self.f["Applicant"], "me"], [self.f["TextType"], PROTOCOL["Codes"]["Code1"]]])
        s = PROTOCOL["Screens"]
        texts = {s["Rank1"]: "Chef", s["Rank4"]: "Membre"}
        listed = state.answer("GroupMembersList", None, [], texts=texts)[self.g["MemberList"]]
        self.assertEqual([("lead0", "Chef"), ("me", "Membre")], [(m[self.g["MemberId"]], m[self.g["MemberPosition"]]) for m in listed])
        # Without a text table the rank's key stands in.
        listed = state.answer("GroupMembersList", None, [])[self.g["MemberList"]]
        self.assertEqual([s["Rank1"], s["Rank4"]], [m[self.g["MemberPosition"]] for m in listed])

    def test_a_group_that_admits_takes_the_applicant_in_at_once(self):
        state = self.groups()
        state.groups["100"]["admits"] = True
        state.answer("GroupJoin", None, [[self.f["GroupId"], "100"]])
        self.assertEqual(state.groups["100"]["roles"]["me"], game_groups.MEMBER)
        self.assertEqual(state.groups["100"]["applications"], [])
        self.assertEqual(state.answer("GroupMine", None, [])[self.g["RecordId"]], "100")
        # In a group now: a second join is refused, and a group of a playing
        # account still only takes the application.
        self.refused(state, "GroupJoin", None, [[self.f["GroupId"], "101"]], 409)
        state.add_player("p9", "Nine", 20)
        state.answer("GroupJoin", "p9", [[self.f["GroupId"], "101"]])
        self.assertEqual(state.groups["101"]["applications"], ["p9"])
        self.assertNotIn("p9", state.groups["101"]["roles"])

    def test_the_state_of_an_earlier_run_is_read_back_and_an_unreadable_one_is_refused_and_kept(self):
        state = self.groups()
        state.answer("GroupCreate", None, [[self.g["Name"], "Kept"], [self.f["GroupKind"], "2"]])
        made = state.answer("GroupMine", None, [])[self.g["RecordId"]]
        again = self.groups()
        self.assertEqual(again.answer("GroupMine", None, [])[self.g["RecordId"]], made)
        self.assertEqual(again.groups[made]["name"], "Kept")
        self.assertEqual(again.players["me"]["gems"], 50)
        # A group made after the restart takes a number of its own.
        self.assertGreaterEqual(again.next_id, int(made))
        path = os.path.join(self.folder.name, "groups.json")
        with open(path, "w") as f:
            f.write("{broken")
        with self.assertRaises(peerlib.StateError) as caught:
            self.groups()
        self.assertIn(path, str(caught.exception))
        self.assertIn("-fresh", str(caught.exception))
        with open(path) as f:
            self.assertEqual("{broken", f.read(), "the seed is never saved over the kept state")

    def test_only_the_leader_changes_settings_and_name(self):
        state = self.groups()
        texts = [[self.f["GroupFirst"], "a"], [self.f["GroupSecond"], "b"]]
        self.refused(state, "GroupSubmit", None, texts, 403)
        state.answer("GroupSubmit", "lead0", texts)
        self.assertEqual(state.groups["100"]["settings"], {"first": "a", "second": "b"})
        self.refused(state, "GroupSubmit", "lead0", texts[:1], 400)
        self.refused(state, "GroupRename", None, [[self.g["Name"], "X"]], 403)
        state.answer("GroupRename", "lead0", [[self.g["Name"], "Renamed"]])
        self.assertEqual(state.groups["100"]["name"], "Renamed")
        found = state.answer("GroupFind", None, [[self.f["GroupSearch"], "Ren"]])
        self.assertEqual([r[self.g["RecordId"]] for r in found[self.g["PageList"]]], ["100"])

    def test_applications_kick_hand_over_and_leave_follow_the_leader(self):
        state = self.groups(auto_apply=["lead0", "low", "p9"])
        state.players["p9"] = {"uid": "p9", "name": "P9", "level": 9}
        state.answer("GroupCreate", None, [[self.g["Name"], "Mine"]])
        applicants = state.answer("GroupApplies", None, [])[self.g["ApplicantList"]]
        # A player in a group already does not apply; the others do.
        self.assertEqual([a[self.g["MemberId"]] for a in applicants], ["low", "p9"])
        # The info panel's count is the applications waiting, as a number.
        waiting = lambda: state.answer("GroupInfo", None, [[self.g["PageField"], "1"]])[self.g["OwnGroup"]][self.g["Count4"]]
        self.assertEqual("2", waiting())
        self.refused(state, "GroupApplies", "low", [], 403)
        answer = lambda uid, code: [[self.f["Applicant"], uid], [self.f["TextType"], PROTOCOL["Codes"][code]]]
        self.refused(state, "GroupApplication", None, answer("low", "Code3"), 400)
        # An applicant who is in a group meanwhile cannot be taken in; the
        # refused answer leaves the application for the leader to decline.
        state.groups["100"]["roles"]["low"] = game_groups.MEMBER
        self.refused(state, "GroupApplication", None, answer("low", "Code1"), 409)
        self.assertEqual("2", waiting())
        state.answer("GroupApplication", None, answer("low", "Code2"))
        self.assertEqual("1", waiting())
        state.answer("GroupApplication", None, answer("p9", "Code1"))
        self.assertEqual("0", waiting())
        self.refused(state, "GroupApplication", None, answer("p9", "Code1"), 404)
        listed = state.answer("GroupMembersList", None, [])[self.g["MemberList"]]
        self.assertEqual([(m[self.g["MemberId"]], m[self.g["RecordRole"]]) for m in listed], [("me", "1"), ("p9", "4")])
        # The leader may not leave a group with members; a member may.
        self.assertEqual(state.answer("GroupPermission", None, [])[1], PROTOCOL["Codes"]["Code4"])
        self.refused(state, "GroupLeave", None, [], 409)
        self.refused(state, "GroupKick", "p9", [[self.f["Member"], "me"]], 403)
        self.refused(state, "GroupKick", None, [[self.f["Member"], "me"]], 404)
        state.answer("GroupHandOver", None, [[self.f["HandOver"], "p9"]])
        self.assertEqual(state.answer("GroupMine", None, [])[self.g["RecordRole"]], "4")
        self.refused(state, "GroupHandOver", None, [[self.f["HandOver"], "p9"]], 403)
        self.assertEqual(state.answer("GroupPermission", None, [])[1], PROTOCOL["Codes"]["Code3"])
        state.answer("GroupLeave", None, [])
        self.assertEqual(state.answer("GroupMine", None, [])[self.g["RecordId"]], PROTOCOL["Codes"]["NoneMarker"])
        # The last member leaving ends the group.
        state.answer("GroupLeave", "p9", [])
        self.assertNotIn("Mine", [x["name"] for x in state.groups.values()])

    def test_upgrade_and_announcement_belong_to_the_leader_and_stop_at_the_top(self):
        state = self.groups(max_level=2)
        state.answer("GroupCreate", None, [[self.g["Name"], "Mine"]])
        text = lambda kind: [[self.f["GroupText"], "hello"], [self.f["TextType"], PROTOCOL["Codes"][kind]]]
        state.answer("GroupText", None, text("Code2"))
        self.refused(state, "GroupText", None, text("Code0"), 400)
        data = state.answer("GroupUpgrade", None, [])
        self.assertEqual(data[self.g["RowCost"]], "100")
        self.refused(state, "GroupUpgrade", None, [], 409)
        own = state.answer("GroupInfo", None, [[self.g["PageField"], "1"]])[self.g["OwnGroup"]]
        self.assertEqual((own[self.g["Level"]], own[self.g["Funds"]], own[self.g["Announcement"]]), ("2", "900", "hello"))

    def test_the_level_raise_takes_its_rows_price_in_gems_and_stops_at_the_top(self):
        rows = {str(n): {self.g["RowCost"]: str(10 * n)} for n in (1, 2)}
        # The seeded player's gems and the playing account's balance through
        # pay: a raise takes its level's price, a short balance and the top
        # level (two rows: level 3) take nothing.
        fresh = lambda: game_groups.Groups(PROTOCOL, seed(11, level_table=rows), tempfile.mkdtemp(dir=self.folder.name))
        for paid in (False, True):
            state = fresh()
            balance = {"gems": 200}
            taken = []

            def pay(amount, kind="gems"):
                if balance[kind] < amount:
                    return False
                balance[kind] -= amount
                taken.append(amount)
                return True
            use = pay if paid else None
            state.answer("GroupCreate", None, [[self.g["Name"], "Mine"]], use)
            first = state.answer("GroupLevelUp", None, [], use)
            self.assertEqual((first[self.g["RowCost"]], first[self.g["OwnGroup"]][self.g["Level"]]), ("10", "2"))
            if paid:
                balance["gems"] = 15
                with self.assertRaises(game_groups.Refusal) as short:
                    state.answer("GroupLevelUp", None, [], use)
                self.assertEqual(short.exception.errno, 402)
                balance["gems"] = 20
            state.answer("GroupLevelUp", None, [], use)
            with self.assertRaises(game_groups.Refusal) as top:
                state.answer("GroupLevelUp", None, [], use)
            self.assertEqual(top.exception.errno, 409)
            own = state.answer("GroupInfo", None, [[self.g["PageField"], "1"]])[self.g["OwnGroup"]]
            self.assertEqual(own[self.g["Level"]], "3")
            if paid:
                self.assertEqual((taken, balance["gems"]), ([100, 10, 20], 0))
            else:
                self.assertEqual(state.players["me"]["gems"], 150 - 100 - 10 - 20)
        # A player in no group has no group to raise.
        state = fresh()
        with self.assertRaises(game_groups.Refusal) as member:
            state.answer("GroupLevelUp", None, [])
        self.assertEqual(member.exception.errno, 403)

    def test_numbers_that_are_no_decimal_numbers_are_refused_not_thrown(self):
        # Python's isdigit takes digits int() cannot read ("\u00b2", "\u0663"
        # is read but is no ASCII digit); every such value is a 400 refusal.
        state = self.groups()
        self.refused(state, "GroupCreate", None, [[self.g["Name"], "Kinds"], [self.f["GroupKind"], "abc"]], 400)
        self.assertEqual(state.players["me"]["gems"], 150)
        state.answer("GroupCreate", None, [[self.g["Name"], "Kinds"], [self.f["GroupKind"], "2"]])
        for bad in ["\u00b2", "\u0663", "-1", " 3", ""]:
            self.refused(state, "GroupEmblem", None, [[self.g["Emblem"], bad]], 400)
            self.refused(state, "GroupKindChange", None, [[self.g["Kind"], bad]], 400)
            self.refused(state, "GroupAmount", None, [[self.g["AmountField"], bad]], 400)
            if bad != "-1":
                self.refused(state, "GroupOption", None, [[self.f["Target"], bad or "x"], [self.f["Option"], PROTOCOL["Codes"]["Code1"]]], 400)
        self.assertEqual((state.players["me"]["gems"], state.players["me"].get("coins", 0)), (50, 0))

    def test_the_card_exchange_takes_the_groups_funds_once_per_wait_and_the_wait_ends_for_its_price(self):
        g, codes = self.g, PROTOCOL["Codes"]
        offers = {"offers": [{"card": "101", "funds": 300}, {"card": "105", "funds": 900}], "wait": 600, "refresh": 3600,
                  "speedup_minutes": 5, "speedup_price": 3}
        state = self.groups(exchange=offers)
        clock = [10000.0]
        state.now = lambda: clock[0]
        # Not a member: every exchange route and the paid options refuse.
        for name, form in (("ExchangeList", []), ("ExchangeGo", [[g["CardId"], "101"]]), ("ExchangeSpeedUp", []),
                           ("GroupOption", [[self.f["Target"], "100"], [self.f["Option"], codes["Code1"]]])):
            self.refused(state, name, None, form, 403)
        group = state.answer("GroupCreate", None, [[g["Name"], "Traders"], [self.f["GroupKind"], "1"]])[g["RecordId"]]
        listed = state.answer("ExchangeList", None, [])
        self.assertEqual((["101", "105"], "0", str(3600 - 10000 % 3600)),
                         (listed[g["ExchangeCards"]], listed[g["ExchangeWait"]], listed[g["ExchangeRefresh"]]))
        self.assertEqual(codes["Code0"], listed[g["ExchangeBonus"]])
        # An unknown offer, then funds too low (a new group's 1000 do not
        # cover 300 + 900): refused, and the funds stay.
        self.refused(state, "ExchangeGo", None, [[g["CardId"], "999"]], 404)
        done = state.answer("ExchangeGo", None, [[g["CardId"], "101"]])
        self.assertEqual(("600", "1", "101"), (done[g["ExchangeWait"]], done[g["ExchangeCount"]], done[g["CardId"]]))
        self.assertEqual(700, state.groups[group]["funds"])
        page = state.answer("GroupInfo", None, [[g["PageField"], "1"]])
        self.assertEqual({g["ExchangeCount"]: "1"}, page[g["PageExtra"]])
        self.assertEqual("700", page[g["OwnGroup"]][g["Funds"]])
        # During the wait a second exchange is refused; 61 s later the wait
        # left is 539 s: 9 minutes, 2 steps of 5, 6 gems.
        self.refused(state, "ExchangeGo", None, [[g["CardId"], "101"]], 409)
        clock[0] += 61
        self.assertEqual("539", state.answer("ExchangeList", None, [])[g["ExchangeWait"]])
        gems = state.players["me"]["gems"]
        self.assertEqual({g["RowCost"]: "6"}, state.answer("ExchangeSpeedUp", None, []))
        self.assertEqual(gems - 6, state.players["me"]["gems"])
        self.refused(state, "ExchangeSpeedUp", None, [], 409)
        self.refused(state, "ExchangeGo", None, [[g["CardId"], "105"]], 402)
        self.assertEqual(700, state.groups[group]["funds"])
        # The paid options raise the group's funds: 20 gems give 20; an
        # amount of 1000 coins gives 10; another group's target is refused.
        state.players["me"]["coins"] = 1500
        state.answer("GroupOption", None, [[self.f["Target"], group], [self.f["Option"], codes["Code2"]]])
        state.answer("GroupOption", None, [[self.f["Target"], group], [self.f["Option"], codes["Code3"]],
                                           [g["AmountField"], "1000"]])
        self.refused(state, "GroupOption", None, [[self.f["Target"], "100"], [self.f["Option"], codes["Code1"]]], 403)
        self.assertEqual((730, gems - 6 - 20, 500), (state.groups[group]["funds"], state.players["me"]["gems"], state.players["me"]["coins"]))


if __name__ == "__main__":
    unittest.main()
