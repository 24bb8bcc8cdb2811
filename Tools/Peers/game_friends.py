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
  "mails": [mail, ...]         the mailbox (mail members); a mail with a
                               reward (its RewardGems member) is claimed
                               once: the claim marks it claimed and answers
                               the gems, which the server credits
  "owned_portraits": [id, ...] the cards the portrait list reports owned
  "taken_names": [name, ...]   names other players have (a rename to one is
                               refused, as is an empty or too long name or
                               one with a forbidden character)

Every player of the server has a book of its own: the scenario's lists are
the book of the scenario's player and the start of every other player's
book (a new player of the playable world finds the kit's mails). A friend
request to another player of the server joins that player's requests; an
accept makes the two players friends of each other. A mail sent to a
player of the server by name lands in that player's mailbox, unread, with
the sender's name. The requests of the
chat's player popup (the registry's Screens.FriendRequest path, its id in
Screens.FriendRequestKey) are friend requests like the player list's.

Every change is written to friends.json in the state folder (atomically):
the scenario player's book at the top level, every other player's book
under "players", so a test reads the peer's records after the run; a server
started again on that folder goes on with those books.
"""
import copy
import json
import os
import threading

import peerlib

ROUTES = {"FriendList", "FriendRequests", "FriendRequestAnswer", "FriendAccept", "FriendRefuse", "FriendRemove",
          "FriendCandidates", "FriendSearch", "FriendRequest", "MailList", "MailRead", "MailDelete", "MailSend", "MailClaim", "PlayerList",
          "PlayerRename", "PortraitList", "SettingsSave", "ChatFriendRequest"}

# The lists of a player's book, and the scenario members they start from.
BOOK_LISTS = ("friends", "requests", "candidates", "mails")
BOOK_RECORDS = ("sent_requests", "sent_mails", "claims", "mail_claims", "gifts", "renames", "portrait_saves")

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
        self.chat_key = protocol["Screens"]["FriendRequestKey"]
        self.protocol_lists = protocol["PlayerLists"]
        # A listed player's challenge is a return match the server plays.
        self.challenge_path = protocol["Paths"]["BattleRevenge"]
        self.lock = threading.Lock()
        self.path = os.path.join(state_folder or ".", "friends.json")
        self.player = str(scenario.get("player", ""))
        self.limit = int(scenario.get("limit", 30))
        self.seed = {name: copy.deepcopy(scenario.get(name, [])) for name in BOOK_LISTS}
        self.owned_portraits = list(scenario.get("owned_portraits", []))
        self.taken_names = {str(n).lower() for n in scenario.get("taken_names", [])}
        self.books = self.restored()
        self.book(self.player)
        # The ids of players the server shows beyond the books and its own
        # players (the groups' seed players, the ranking's rows): the
        # server sets a callable giving them.
        self.known_elsewhere = lambda: set()
        self.save()

    def restored(self):
        """The books friends.json holds from an earlier start of the server on
        this state folder (a mail claimed then stays claimed), none without
        the file."""
        doc = peerlib.read_state(self.path)
        if doc is None:
            return {}
        others = doc.pop("players", {})
        if not isinstance(others, dict):
            raise peerlib.state_refusal(self.path, "its players member is no JSON object")
        if not all(isinstance(book, dict) for book in others.values()):
            raise peerlib.state_refusal(self.path, "a player's book in its players member is no JSON object")
        books = dict(others)
        books[self.player] = doc
        for book in books.values():
            peerlib.check_shape(self.path, book, {name: list for name in BOOK_LISTS + BOOK_RECORDS})
            for name in BOOK_LISTS + BOOK_RECORDS:
                book.setdefault(name, [])
        return books

    def book(self, uid):
        """The player's book, made from the scenario's lists on first use."""
        if uid not in self.books:
            book = copy.deepcopy(self.seed)
            book.update({name: [] for name in BOOK_RECORDS})
            self.books[uid] = book
        return self.books[uid]

    def friend_ids(self, uid):
        """The ids of the player's friends."""
        with self.lock:
            return {self.uid(e) for e in self.book(str(uid)).get("friends", [])}

    def seed_book(self, uid, friends, requests):
        """A world player's first friends and the friend requests waiting
        for it, from the suggested players by id (an id no suggested player
        has is left out); a book that already lists a player keeps it once."""
        with self.lock:
            book = self.book(str(uid))
            known = {self.uid(e): e for e in self.seed["candidates"]}
            for other in friends:
                if other in known:
                    self.befriend(book, known[other])
            for other in requests:
                if other in known and self.find(book["requests"], other) is None:
                    book["requests"].append(dict(known[other]))
            self.save()

    def save(self):
        doc = dict(self.books[self.player])
        others = {uid: book for uid, book in self.books.items() if uid != self.player}
        if others:
            doc["players"] = others
        peerlib.write_atomic(self.path, json.dumps(doc, ensure_ascii=False, indent=1))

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

    def answer(self, name, form, uid=None, directory=None):
        """The route's answer for the player uid (the scenario's player when
        None): {"data": ...} or a refusal {"code": 0, "msg": ...}.
        directory() gives the server's players, uid -> their entry as the
        lists show it."""
        with self.lock:
            self.me = self.player if uid is None else str(uid)
            self.mine = self.book(self.me)
            self.players = directory() if directory is not None else {}
            try:
                data = getattr(self, "on_" + name)(form)
            except Refused as refusal:
                return {"code": 0, "msg": str(refusal), "errno": 1}
            self.save()
            return {"data": data}

    def on_FriendList(self, form):
        return {self.f["ListMember"]: self.mine["friends"]}

    def on_FriendRequests(self, form):
        return {self.f["RequestMember"]: self.mine["requests"]}

    def on_FriendRequestAnswer(self, form):
        uid = self.value(form, self.fields["PlayerIdField"])
        action = self.value(form, self.fields["Action"])
        request = self.find(self.mine["requests"], uid)
        if request is None:
            raise Refused("no friend request from %s" % uid)
        if action == self.fields["AcceptValue"]:
            if len(self.mine["friends"]) >= self.limit:
                raise Refused("the friend limit is reached")
            self.befriend(self.mine, request)
            # A player of the server has the accepting player as a friend too.
            if uid in self.players and self.me in self.players:
                self.befriend(self.book(uid), self.players[self.me])
        elif action != self.f["RefuseValue"]:
            raise Refused("unknown action %r" % action)
        self.mine["requests"].remove(request)
        return {}

    def befriend(self, book, entry):
        if self.find(book["friends"], self.uid(entry)) is None:
            friend = dict(entry)
            friend.setdefault(self.f["CanClaim"], False)
            friend.setdefault(self.f["CanSend"], True)
            book["friends"].append(friend)

    def others(self):
        """The server's other players who are not friends yet."""
        return [e for uid, e in sorted(self.players.items())
                if uid != self.me and self.find(self.mine["friends"], uid) is None]

    def flagged(self, form, flag, record):
        uid = self.value(form, self.fields["FriendUid"])
        friend = self.find(self.mine["friends"], uid)
        if friend is None:
            raise Refused("%s is no friend" % uid)
        if not friend.get(flag):
            raise Refused("already done for %s" % uid)
        friend[flag] = False
        record.append(uid)
        return friend

    def on_FriendAccept(self, form):
        self.flagged(form, self.f["CanClaim"], self.mine["claims"])
        return {}

    def on_FriendRefuse(self, form):
        self.flagged(form, self.f["CanSend"], self.mine["gifts"])
        return {}

    def on_FriendRemove(self, form):
        uid = self.value(form, self.fields["Uid"])
        friend = self.find(self.mine["friends"], uid)
        if friend is None:
            raise Refused("%s is no friend" % uid)
        self.mine["friends"].remove(friend)
        return {}

    def on_FriendCandidates(self, form):
        return {self.f["CandidateMember"]: [c for c in self.mine["candidates"] if self.find(self.mine["friends"], self.uid(c)) is None]
                + self.others()}

    def on_PlayerList(self, form):
        """The player list: the player's own record first, then the players
        who are not friends yet (the suggested ones, then the server's),
        each with its games and type."""
        pl = self.protocol_lists

        def listed(entry):
            record = dict(entry)
            wins = int(record.get(self.f["Wins"], 0) or 0)
            record.setdefault(pl["Games"], wins + int(record.get(self.f["Losses"], 0) or 0))
            record.setdefault(pl["Kind"], "1")
            return record
        def challenged(entry):
            record = listed(entry)
            record.setdefault(pl["BattleTarget"], self.challenge_path)
            return record
        own = self.players.get(self.me, {self.f["Uid"]: self.me, self.f["Name"]: "", self.f["Level"]: 1})
        others = [c for c in self.mine["candidates"]
                  if self.find(self.mine["friends"], self.uid(c)) is None and self.uid(c) not in self.players] + self.others()
        return {pl["PlayerListMember"]: [listed(own)] + [challenged(e) for e in others]}

    def on_FriendSearch(self, form):
        name = self.value(form, self.fields["SearchName"])
        found = [e for e in self.mine["candidates"] + self.mine["friends"] + self.others()
                 if str(e.get(self.f["Name"], "")) == name]
        return {self.f["ListMember"]: found}

    # The refusal of a request that still waits (the kit's text).
    SENT_ALREADY = "You have asked this player already."

    def on_FriendRequest(self, form, field=None):
        """A friend request to a player the server knows: one of its
        players, a player of the books (suggested players, friends, those
        who asked) or one the server shows elsewhere. A request to oneself,
        to a friend, to an id nobody has or one that still waits is
        refused and records nothing."""
        uid = self.value(form, field or self.fields["Uid"])
        if uid == self.me:
            raise Refused("You cannot add yourself.")
        if self.find(self.mine["friends"], uid) is not None:
            raise Refused("%s is a friend already" % uid)
        known = set(self.players) | set(self.known_elsewhere()) | \
            {self.uid(e) for name in ("candidates", "requests") for e in self.mine[name]}
        if uid not in known:
            raise Refused("no player is named %r" % uid)
        # A request to a player of the server waits in that player's
        # requests until an answer takes it out; to another it stays sent.
        waiting = self.find(self.book(uid)["requests"], self.me) is not None if uid in self.players \
            else uid in self.mine["sent_requests"]
        if waiting:
            raise Refused(self.SENT_ALREADY)
        self.mine["sent_requests"].append(uid)
        if uid in self.players and self.me in self.players:
            self.book(uid)["requests"].append(dict(self.players[self.me]))
        return {}

    def on_ChatFriendRequest(self, form):
        return self.on_FriendRequest(form, self.chat_key)

    def on_MailList(self, form):
        return self.mine["mails"]

    def mail_of(self, form):
        mail_id = self.value(form, self.fields["MailId"])
        for mail in self.mine["mails"]:
            if str(mail.get(self.mail["Id"], "")) == mail_id:
                return mail
        raise Refused("no mail %s" % mail_id)

    def on_MailRead(self, form):
        self.mail_of(form)[self.mail["State"]] = self.codes["MailRead"]
        return {}

    def on_MailDelete(self, form):
        self.mine["mails"].remove(self.mail_of(form))
        return {}

    def on_MailClaim(self, form):
        """Marks the mail's reward claimed and answers the gems it gives; a
        mail without a reward, or one already claimed, is refused."""
        mail = self.mail_of(form)
        try:
            gems = int(mail.get(self.mail["RewardGems"], 0))
        except (TypeError, ValueError):
            gems = 0
        if gems <= 0:
            raise Refused("the mail carries no reward")
        if str(mail.get(self.mail["Claimed"], "")) == "1":
            raise Refused("the mail's reward is claimed already")
        mail[self.mail["Claimed"]] = "1"
        self.mine.setdefault("mail_claims", []).append(str(mail.get(self.mail["Id"], "")))
        return {self.mail["RewardGems"]: gems}

    def on_MailSend(self, form):
        """Records the mail among the sender's sent mails and, on a server
        with players, puts it in the mailbox of the player whose name is the
        receiver: unread, with the sender's name and the text. A receiver
        no player of the server is named is refused, and nothing is kept."""
        receiver = self.value(form, self.fields["Receiver"])
        content = self.value(form, self.fields["MailContent"])
        if not receiver.strip() or not content.strip():
            raise Refused("a mail needs a receiver and a text")
        if self.players:
            name = self.f["Name"]
            found = [uid for uid, entry in self.players.items() if str(entry.get(name, "")) == receiver]
            if not found:
                raise Refused("no player is named %s" % receiver)
            sender = str(self.players.get(self.me, {}).get(name, self.me))
            mailbox = self.book(found[0])["mails"]
            # An id no mail of the receiver's has: the sender's id and a
            # number past every mail sent from it.
            number = len(self.mine["sent_mails"]) + 1
            ids = {str(m.get(self.mail["Id"], "")) for m in mailbox}
            while "%s-%d" % (self.me, number) in ids:
                number += 1
            mailbox.append({self.mail["Id"]: "%s-%d" % (self.me, number), self.mail["Sender"]: sender,
                            self.mail["Content"]: content, self.mail["State"]: self.codes["MailUnread"]})
        self.mine["sent_mails"].append({self.mail["Sender"]: receiver, self.mail["Content"]: content})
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
        self.mine["renames"].append(name)
        return {}

    def on_PortraitList(self, form):
        return {self.f["OwnedMember"]: self.owned_portraits}

    def on_SettingsSave(self, form):
        self.mine["portrait_saves"].append(self.value(form, self.fields["Portrait"]))
        return {}
