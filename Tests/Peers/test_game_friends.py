#!/usr/bin/env python3
"""A client of the game-server peer's friend world: accepting a request up to
the limit, claiming and sending once per flag, removing, the candidates and
the name search, the friend request's refusals, and the mailbox's mark-read,
delete and send; each change shows in the next answer and in friends.json.

Needs the fixture's state folder in PEER_STATE and the registry in
PROTOCOL_JSON.
"""
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_game_server import PROTOCOL, STATE, WireClient  # noqa: E402


class FriendWorldWire(WireClient):
    def call(self, name, form=None):
        answer, data = self.send(name, form)
        self.assertEqual(200, answer.status)
        doc = json.loads(data)
        return doc[self.m["Code"]], doc.get(self.m["Data"])

    def friends(self):
        code, data = self.call("FriendList")
        self.assertEqual(1, code)
        return {e["uid"]: e for e in data[PROTOCOL["Friends"]["ListMember"]]}

    def record(self):
        with open(os.path.join(STATE, "friends.json"), encoding="utf-8") as f:
            return json.load(f)

    def test_the_world_changes_with_every_operation(self):
        fl, fd = PROTOCOL["Friends"], PROTOCOL["Fields"]
        # Accept r1 (three friends: the limit), then r2 is refused at the
        # limit and stays a request; refusing it removes it.
        self.assertEqual(1, self.call("FriendRequestAnswer", {fd["PlayerIdField"]: "r1", fd["Action"]: fd["AcceptValue"]})[0])
        self.assertIn("r1", self.friends())
        self.assertEqual(0, self.call("FriendRequestAnswer", {fd["PlayerIdField"]: "r2", fd["Action"]: fd["AcceptValue"]})[0])
        self.assertEqual(["r2"], [e["uid"] for e in self.call("FriendRequests")[1][fl["RequestMember"]]])
        self.assertEqual(0, self.call("FriendRequestAnswer", {fd["PlayerIdField"]: "zz", fd["Action"]: fl["RefuseValue"]})[0])
        self.assertEqual(1, self.call("FriendRequestAnswer", {fd["PlayerIdField"]: "r2", fd["Action"]: fl["RefuseValue"]})[0])
        self.assertEqual([], self.call("FriendRequests")[1][fl["RequestMember"]])

        # One claim per flag; a second claim and a claim at f2 (no flag) are refused.
        self.assertEqual(1, self.call("FriendAccept", {fd["FriendUid"]: "f1"})[0])
        self.assertEqual(0, self.call("FriendAccept", {fd["FriendUid"]: "f1"})[0])
        self.assertEqual(0, self.call("FriendAccept", {fd["FriendUid"]: "f2"})[0])
        self.assertEqual(1, self.call("FriendRefuse", {fd["FriendUid"]: "f2"})[0])
        now = self.friends()
        self.assertFalse(now["f1"][fl["CanClaim"]])
        self.assertFalse(now["f2"][fl["CanSend"]])
        self.assertTrue(now["f1"][fl["CanSend"]])

        # Candidates leave out friends; the search is by the exact name.
        self.assertEqual(["c1"], [e["uid"] for e in self.call("FriendCandidates")[1][fl["CandidateMember"]]])
        self.assertEqual(["c1"], [e["uid"] for e in self.call("FriendSearch", {fd["SearchName"]: "Eve"})[1][fl["ListMember"]]])
        self.assertEqual([], self.call("FriendSearch", {fd["SearchName"]: "Eve "})[1][fl["ListMember"]])
        self.assertEqual(0, self.call("FriendRequest", {fd["Uid"]: "1001"})[0])
        self.assertEqual(0, self.call("FriendRequest", {fd["Uid"]: "f1"})[0])
        self.assertEqual(1, self.call("FriendRequest", {fd["Uid"]: "c1"})[0])

        # Remove f2; removing it again is refused.
        self.assertEqual(1, self.call("FriendRemove", {fd["Uid"]: "f2"})[0])
        self.assertEqual(0, self.call("FriendRemove", {fd["Uid"]: "f2"})[0])
        self.assertNotIn("f2", self.friends())

        # Mails: mark-read, delete, an unknown id refused, a send recorded.
        self.assertEqual(1, self.call("MailRead", {fd["MailId"]: "m1"})[0])
        self.assertEqual(0, self.call("MailDelete", {fd["MailId"]: "m9"})[0])
        self.assertEqual(1, self.call("MailDelete", {fd["MailId"]: "m2"})[0])
        mails = self.call("MailList")[1]
        self.assertEqual([("m1", PROTOCOL["Codes"]["MailRead"])], [(m["mail_id_text"], m["status"]) for m in mails])
        self.assertEqual(0, self.call("MailSend", {fd["Receiver"]: "Ann", fd["MailContent"]: " "})[0])
        self.assertEqual(1, self.call("MailSend", {fd["Receiver"]: "Ann", fd["MailContent"]: "hi <b>"})[0])

        # Renames: the peer checks the name again.
        for refused in ["", "   ", "a\\b", "x" * 29, "Taken", "semi;colon"]:
            self.assertEqual(0, self.call("PlayerRename", {fd["NewName"]: refused})[0], refused)
        self.assertEqual(1, self.call("PlayerRename", {fd["NewName"]: "New Name"})[0])
        self.assertEqual(["101"], self.call("PortraitList")[1][fl["OwnedMember"]])
        self.assertEqual(1, self.call("SettingsSave", {fd["Portrait"]: "101"})[0])

        record = self.record()
        self.assertEqual(["New Name"], record["renames"])
        self.assertEqual(["101"], record["portrait_saves"])
        self.assertEqual(["f1"], record["claims"])
        self.assertEqual(["f2"], record["gifts"])
        self.assertEqual(["c1"], record["sent_requests"])
        self.assertEqual([{"to_user": "Ann", "body_": "hi <b>"}], record["sent_mails"])
        self.assertEqual(sorted(["f1", "r1"]), sorted(e["uid"] for e in record["friends"]))


if __name__ == "__main__":
    unittest.main()
