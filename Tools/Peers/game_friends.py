"""The game server's friends, friend requests and mails: a small world kept
by the peer, so that an accept, a claim, a send, a remove, a mark-read or a
delete changes the next answer.

Scenario ("friends" member of the scenario file):
  "player": id                 the player's own id (a request to it is refused)
  "limit": n                   the friend limit (default 30)
  "friends": [entry, ...]      the player's friends (friend record members)
  "requests": [entry, ...]     friend requests other players sent
  "candidates": [entry, ...]   suggested players; the name search looks here
                               and among the friends
  "mails": [mail, ...]         the mailbox (mail members)
  "owned_portraits": [id, ...] the cards the portrait list reports owned
  "taken_names": [name, ...]   names other players have (a rename to one is
                               refused, as is an empty or too long name or
                               one with a forbidden character)

Every change is written to friends.json in the state folder (atomically), so
a test reads the peer's records after the run.
"""
import copy
import json
import os
import threading

import peerlib

ROUTES = {"FriendList", "FriendRequests", "FriendRequestAnswer", "FriendAccept", "FriendRefuse", "FriendRemove",
          "FriendCandidates", "FriendSearch", "FriendRequest", "MailList", "MailRead", "MailDelete", "MailSend",
          "PlayerRename", "PortraitList", "SettingsSave"}

# The characters no player name may hold (the client checks the same), and
# the longest name.
FORBIDDEN_NAME_CHARACTERS = set("!\"#$%&'()*+,/:;<=>?@[]^`{|}~\t\n\r\u00a0\u3000\u200b\u200e\u200f\u202e\ufeff"
                                "\u00ad\u2028\u2029\u0000\u007f\u2060\\")
LONGEST_NAME = 28


class Refused(Exception):
    pass


class FriendWorld:
    def __init__(self, protocol, scenario, state_folder):
        self.f = protocol["Friends"]
        self.fields = protocol["Fields"]
        self.mail = protocol["Mail"]
        self.codes = protocol["Codes"]
        self.lock = threading.Lock()
        self.path = os.path.join(state_folder or ".", "friends.json")
        self.player = str(scenario.get("player", ""))
        self.limit = int(scenario.get("limit", 30))
        self.friends = copy.deepcopy(scenario.get("friends", []))
        self.requests = copy.deepcopy(scenario.get("requests", []))
        self.candidates = copy.deepcopy(scenario.get("candidates", []))
        self.mails = copy.deepcopy(scenario.get("mails", []))
        self.owned_portraits = list(scenario.get("owned_portraits", []))
        self.taken_names = {str(n).lower() for n in scenario.get("taken_names", [])}
        self.renames = []
        self.portrait_saves = []
        self.sent_requests = []
        self.sent_mails = []
        self.claims = []
        self.gifts = []
        self.save()

    def save(self):
        peerlib.write_atomic(self.path, json.dumps({
            "friends": self.friends, "requests": self.requests, "mails": self.mails,
            "sent_requests": self.sent_requests, "sent_mails": self.sent_mails,
            "claims": self.claims, "gifts": self.gifts, "renames": self.renames,
            "portrait_saves": self.portrait_saves}, ensure_ascii=False, indent=1))

    def uid(self, entry):
        return str(entry.get(self.f["Uid"], ""))

    def find(self, entries, uid):
        for entry in entries:
            if self.uid(entry) == uid:
                return entry
        return None

    @staticmethod
    def value(form, name):
        values = [v for k, v in form if k == name]
        if len(values) != 1 or not isinstance(values[0], str):
            raise Refused("the form needs exactly one %s" % name)
        return values[0]

    def answer(self, name, form):
        """The route's answer: {"data": ...} or a refusal {"code": 0, "msg": ...}."""
        with self.lock:
            try:
                data = getattr(self, "on_" + name)(form)
            except Refused as refusal:
                return {"code": 0, "msg": str(refusal), "errno": 1}
            self.save()
            return {"data": data}

    def on_FriendList(self, form):
        return {self.f["ListMember"]: self.friends}

    def on_FriendRequests(self, form):
        return {self.f["RequestMember"]: self.requests}

    def on_FriendRequestAnswer(self, form):
        uid = self.value(form, self.fields["PlayerIdField"])
        action = self.value(form, self.fields["Action"])
        request = self.find(self.requests, uid)
        if request is None:
            raise Refused("no friend request from %s" % uid)
        if action == self.fields["AcceptValue"]:
            if len(self.friends) >= self.limit:
                raise Refused("the friend limit is reached")
            friend = dict(request)
            friend.setdefault(self.f["CanClaim"], False)
            friend.setdefault(self.f["CanSend"], True)
            self.friends.append(friend)
        elif action != self.f["RefuseValue"]:
            raise Refused("unknown action %r" % action)
        self.requests.remove(request)
        return {}

    def flagged(self, form, flag, record):
        uid = self.value(form, self.fields["FriendUid"])
        friend = self.find(self.friends, uid)
        if friend is None:
            raise Refused("%s is no friend" % uid)
        if not friend.get(flag):
            raise Refused("already done for %s" % uid)
        friend[flag] = False
        record.append(uid)
        return friend

    def on_FriendAccept(self, form):
        self.flagged(form, self.f["CanClaim"], self.claims)
        return {}

    def on_FriendRefuse(self, form):
        self.flagged(form, self.f["CanSend"], self.gifts)
        return {}

    def on_FriendRemove(self, form):
        uid = self.value(form, self.fields["Uid"])
        friend = self.find(self.friends, uid)
        if friend is None:
            raise Refused("%s is no friend" % uid)
        self.friends.remove(friend)
        return {}

    def on_FriendCandidates(self, form):
        return {self.f["CandidateMember"]: [c for c in self.candidates if self.find(self.friends, self.uid(c)) is None]}

    def on_FriendSearch(self, form):
        name = self.value(form, self.fields["SearchName"])
        found = [e for e in self.candidates + self.friends if str(e.get(self.f["Name"], "")) == name]
        return {self.f["ListMember"]: found}

    def on_FriendRequest(self, form):
        uid = self.value(form, self.fields["Uid"])
        if uid == self.player:
            raise Refused("a request to oneself")
        if self.find(self.friends, uid) is not None:
            raise Refused("%s is a friend already" % uid)
        self.sent_requests.append(uid)
        return {}

    def on_MailList(self, form):
        return self.mails

    def mail_of(self, form):
        mail_id = self.value(form, self.fields["MailId"])
        for mail in self.mails:
            if str(mail.get(self.mail["Id"], "")) == mail_id:
                return mail
        raise Refused("no mail %s" % mail_id)

    def on_MailRead(self, form):
        self.mail_of(form)[self.mail["State"]] = self.codes["MailRead"]
        return {}

    def on_MailDelete(self, form):
        self.mails.remove(self.mail_of(form))
        return {}

    def on_MailSend(self, form):
        receiver = self.value(form, self.fields["Receiver"])
        content = self.value(form, self.fields["MailContent"])
        if not receiver.strip() or not content.strip():
            raise Refused("a mail needs a receiver and a text")
        self.sent_mails.append({self.mail["Sender"]: receiver, self.mail["Content"]: content})
        return {}

    def on_PlayerRename(self, form):
        name = self.value(form, self.fields["NewName"])
        if not name.strip():
            raise Refused("an empty name")
        if len(name) > LONGEST_NAME:
            raise Refused("a name longer than %d characters" % LONGEST_NAME)
        if any(c in FORBIDDEN_NAME_CHARACTERS for c in name):
            raise Refused("a forbidden character in the name")
        if name.lower() in self.taken_names:
            raise Refused("the name is taken")
        self.renames.append(name)
        return {}

    def on_PortraitList(self, form):
        return {self.f["OwnedMember"]: self.owned_portraits}

    def on_SettingsSave(self, form):
        self.portrait_saves.append(self.value(form, self.fields["Portrait"]))
        return {}
