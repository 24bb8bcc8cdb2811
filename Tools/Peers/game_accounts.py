"""The game server's own services: the account front (server list, picture
code, registration, game log-in and the entry request after it) and the
content it serves from a content folder (data tables, bundle files, shop
pictures).

Accounts live in the peer's state folder (accounts.json): the password only
as a salted PBKDF2 hash, the session key and sign fresh per registration.
A picture code is a 4-digit number drawn into a small grey PNG; each ticket
is good for one registration attempt.
"""
import base64
import hashlib
import json
import os
import re
import secrets
import struct
import threading
import urllib.parse
import zlib

import peerlib

# 3x5 digit shapes, one text of 15 cells per digit, row by row.
DIGITS = ["111101101101111", "010110010010111", "111001111100111", "111001111001111", "101101111001001",
          "111100111001111", "111100111101111", "111001001001001", "111101111101111", "111101111001111"]
SCALE = 4
PBKDF2_ROUNDS = 20000


def draw_code(code):
    """A grey 8-bit PNG of the code's digits: dark cells on white, each cell
    SCALE pixels square, one cell of space between digits and round the
    edge."""
    columns = len(code) * 4 + 1
    width, height = columns * SCALE, 7 * SCALE
    rows = []
    for y in range(height):
        cy = y // SCALE - 1
        line = bytearray(b"\xff" * width)
        if 0 <= cy < 5:
            for i, digit in enumerate(code):
                shape = DIGITS[int(digit)]
                for cx in range(3):
                    if shape[cy * 3 + cx] == "1":
                        x0 = (1 + i * 4 + cx) * SCALE
                        line[x0:x0 + SCALE] = b"\x00" * SCALE
        rows.append(b"\x00" + bytes(line))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))


def safe_file(root, relative):
    """The file `relative` names under `root`, or None when the name leaves
    the folder (.., absolute parts, links out) or names no regular file."""
    if not root or not relative or "\x00" in relative:
        return None
    base = os.path.realpath(root)
    target = os.path.realpath(os.path.join(base, relative.lstrip("/")))
    if os.path.commonpath([base, target]) != base or not os.path.isfile(target):
        return None
    return target


class Refusal(Exception):
    """An answer with code 0: the message and error number the server sends."""

    def __init__(self, message, errno):
        super().__init__(message)
        self.errno = errno


# The server's own check of a role name, made again whatever the client
# checked: no banned word in any letter case, none of the forbidden texts,
# no backslash and no run of eight or more of one character.
BANNED_WORDS = [
    "damn", "dammit", "darn", "crap", "crud", "bloody",
    "idiot", "idiots", "moron", "morons", "stupid", "dumb", "dumbass", "loser", "imbecile",
    "scam", "scammer", "hack", "hacker", "cheat", "cheater", "exploit", "botting",
    "gold seller", "cheap gold", "free gems", "sell account", "buy account",
    "kill yourself", "kys", "die noob", "nazi", "racist", "bigot",
    "admin", "moderator", "gamemaster", "official",
    "http://", "https://", "www.", ".com", ".net",
]
FORBIDDEN_IN_NAMES = list("!\"#$%&'()*+,/:;<=>?@[]^`{|}~\t\n\r\\") + [
    "\u00a0", "\u3000", "\u200b", "\u200e", "\u200f", "\u202e", "\ufeff", "\u00ad", "\u2028", "\u2029",
    "\u0000", "\u007f", "--", "..."]


def check_role_name(name):
    """Refuses (Refusal, 422) a role name the game does not allow."""
    if not name.strip():
        raise Refusal("the role name is empty", 422)
    lowered = name.lower()
    if any(word in lowered for word in BANNED_WORDS):
        raise Refusal("the role name holds a banned word", 422)
    if any(text in name for text in FORBIDDEN_IN_NAMES):
        raise Refusal("the role name holds a forbidden character", 422)
    if re.search(r"(.)\1{7,}", name, re.DOTALL):
        raise Refusal("the role name repeats one character", 422)


class Accounts:
    def __init__(self, protocol, state_folder, server_address):
        self.p = protocol
        self.file = os.path.join(state_folder, "accounts.json")
        self.lock = threading.Lock()
        self.tickets = {}
        self.server_address = server_address
        # The accounts an earlier run registered here are kept: a new one is
        # added to them, never written over them.
        self.accounts = peerlib.read_state(self.file) or {}
        for name, account in self.accounts.items():
            if not isinstance(account, dict) or not all(isinstance(account.get(k), str) for k in ("salt", "hash", "id")):
                raise peerlib.state_refusal(self.file, "the account %r is incomplete" % name)
        self.sessions = {}
        # The account answer's one-time log-in tickets: ticket -> (name, id).
        self.login_tickets = {}

    # The record of a picture code the tests read: the ticket and its digits
    # go to the state folder, never into an answer.
    def picture_code(self):
        code = "".join(secrets.choice("0123456789") for _ in range(4))
        ticket = secrets.token_hex(8)
        with self.lock:
            self.tickets[ticket] = code
        m = self.p["Members"]
        return {m["Ticket"]: ticket, m["Picture"]: base64.b64encode(draw_code(code)).decode("ascii")}

    def register(self, form, socket_port):
        f = self.p["Fields"]
        values = dict(form)
        name = str(values.get(f["Name"], "")).strip()
        password = str(values.get(f["Password"], ""))
        ticket = str(values.get(f["Ticket"], ""))
        code = str(values.get(f["PictureCode"], ""))
        if not name or not password or not ticket:
            raise Refusal("name, password and picture ticket are required", 400)
        with self.lock:
            expected = self.tickets.pop(ticket, None)  # one attempt per ticket
            if expected is None or not secrets.compare_digest(expected, code):
                raise Refusal("the picture code does not match", 403)
            if name in self.accounts:
                raise Refusal("the account name is taken", 409)
            salt = secrets.token_bytes(16)
            account = {
                "salt": salt.hex(),
                "hash": hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), salt, PBKDF2_ROUNDS).hex(),
                "id": str(len(self.accounts) + 1001),
                "uid": "u" + secrets.token_hex(6),
                "session": secrets.token_hex(12),
                "sign": secrets.token_hex(12),
            }
            self.accounts[name] = account
            peerlib.write_atomic(self.file, json.dumps(self.accounts, indent=1, sort_keys=True) + "\n")
        return self.platform_account(name, account, socket_port)

    def platform_account(self, name, account, socket_port):
        lg, m = self.p["Login"], self.p["Members"]
        return {
            lg["AccountFirst"]: name,
            lg["AccountSecond"]: account["session"],
            lg["AccountRequired"]: account["uid"],
            lg["AccountThird"]: account["sign"],
            lg["AccountId"]: account["id"],
            lg["AccountServerId"]: "1",
            m["Server"]: self.server_address,
            m["SocketHost"]: "127.0.0.1",
            m["SocketPort"]: socket_port,
        }

    def issue_ticket(self, name, account_id):
        """A new one-time log-in ticket of the account, which the account
        answer hands out: the server choice and the log-in that follow it
        name the account by it."""
        ticket = secrets.token_hex(16)
        with self.lock:
            self.login_tickets[ticket] = (name, account_id)
        return ticket

    def ticket_owner(self, ticket, name, spend=False):
        """The (name, id) the ticket was issued to, when it was issued to the
        account `name`; spent by a log-in (spend). Raises Refusal: 401
        without a ticket the world issued, 403 for another account's."""
        ticket, name = str(ticket or ""), str(name or "")
        with self.lock:
            owner = self.login_tickets.get(ticket) if ticket else None
            if owner is None:
                raise Refusal("no log-in ticket of the world", 401)
            if not secrets.compare_digest(owner[0], name):
                raise Refusal("the ticket is another account's", 403)
            if spend:
                del self.login_tickets[ticket]
        return owner

    def game_login(self, form, platform=None):
        """The game log-in of an account registered here, or (with the
        world's platform accounts) of a session the platform handed out, or
        of the form the account answer built (its one-time ticket in the
        identifier fields, the account's name beside it), which logs in
        only an account whose kept server is open; returns the answer's
        data and the account's (name, id)."""
        lg = self.p["Login"]
        values = dict(form)
        if lg["LoginIdCopy1"] in values:
            ticket = str(values.get(lg["LoginIdCopy1"], ""))
            copies = {str(values.get(lg[k], "")) for k in ("FieldAccount", "LoginIdCopy2", "LoginIdCopy3")}
            if copies != {ticket}:
                raise Refusal("the log-in form's identifier fields differ", 400)
            name = str(values.get(lg["LoginNick"], ""))
            self.ticket_owner(ticket, name)
            if platform is not None and platform.must_choose(name):
                raise Refusal("the account has no open server chosen", 409)
            found = self.ticket_owner(ticket, name, spend=True)
            with self.lock:
                entry = secrets.token_hex(8)
                self.sessions[entry] = found[0]
                self.last_entry = entry
            return {lg["AccountId"]: found[1], lg["AccountFirst"]: found[0]}, found
        uid, session, sign = (str(values.get(lg[k], "")) for k in ("FieldUid", "FieldSession", "FieldSign"))
        with self.lock:
            found = None
            for name, account in self.accounts.items():
                if (secrets.compare_digest(account["uid"], uid) and secrets.compare_digest(account["session"], session)
                        and secrets.compare_digest(account["sign"], sign)):
                    found = (name, account["id"])
            if found is None and platform is not None:
                found = platform.session(uid, session, sign)
            if found is not None:
                entry = secrets.token_hex(8)
                self.sessions[entry] = found[0]
                self.last_entry = entry
                return {lg["AccountId"]: found[1], lg["AccountFirst"]: found[0]}, found
        raise Refusal("unknown account or session", 401)

    def logged_in_player(self):
        """The player id of the account of the last game log-in, or None."""
        with self.lock:
            entry = getattr(self, "last_entry", None)
            name = self.sessions.get(entry) if entry is not None else None
            return self.accounts[name]["id"] if name in self.accounts else None

    def game_entry(self):
        # The value the platform's call 7 reports after the game log-in.
        with self.lock:
            entry = getattr(self, "last_entry", None)
        if entry is None:
            raise Refusal("no game log-in yet", 401)
        return {self.p["Login"]["EntryValue"]: entry}

    def server_list(self):
        m = self.p["Members"]
        return [{m["ServerEntryId"]: 1, m["ServerName"]: "Loopback 1", m["ServerAddressMember"]: self.server_address,
                 m["ServerState"]: 1}]


class Content:
    """Files of the content folder: tables/<file> as the data of the table
    requests (texts/ holds the text tables the skill table's keys are read
    in), bundles/... and pictures/... as they are."""

    TABLES = {"CardTable", "ItemTable", "SkillTable", "ProgressTable", "GameParams"}

    def __init__(self, protocol, folder):
        self.p = protocol
        self.folder = folder
        # Each locale's text table as last read, by the file's identity and
        # change time: most answers and every refusal look texts up, and
        # reading the table anew was most of a refusal's time. A file that
        # changes (a kit edited while the world runs) is read again.
        self._texts = {}

    def table(self, name, locale=None):
        """The table's data; the card table's names and kinds and the skill and item
        tables' names and descriptions in the texts of the request's locale
        where the kit keeps text keys there (a text that is no key stays as
        it is)."""
        path = safe_file(os.path.join(self.folder, "tables"), self.p["Paths"][name].rsplit("/", 1)[1])
        if path is None:
            raise Refusal("no such table", 404)
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        named = {"CardTable": (self.p["CardTemplate"]["Name"], self.p["CardTemplate"]["M03"]),
                 "SkillTable": (self.p["SkillTemplate"]["M02"], self.p["SkillTemplate"]["M11"]),
                 "ItemTable": (self.p["RuneTemplate"]["Name"], self.p["RuneTemplate"]["Description"])}
        if name in named:
            texts = self.texts(locale)
            members = named[name]
            for row in data.get(self.p["DataTables"]["AnswerRows"], []) if isinstance(data, dict) else []:
                for member in members:
                    if isinstance(row, dict) and isinstance(row.get(member), str) and row[member] in texts:
                        row[member] = texts[row[member]]
        return data

    # The prefix of the text keys that the kit's world seeds (its notice,
    # mails and goods) hold in place of a text of one locale.
    SEED_TEXT_PREFIX = "world."

    def localise(self, doc, locale):
        """The answer with each seed text key (a text that is a key of the
        seeds' prefix in the text tables) replaced by its text in the
        request's locale; every other text stays as it is (a player's own
        text that is exactly such a key reads as its text). The answer
        itself is left unchanged."""
        if not self.folder:
            return doc
        texts = None

        def walk(value):
            nonlocal texts
            if isinstance(value, str):
                if not value.startswith(self.SEED_TEXT_PREFIX):
                    return value
                if texts is None:
                    texts = self.texts(locale)
                text = texts.get(value)
                return text if isinstance(text, str) else value
            if isinstance(value, dict):
                return {k: walk(v) for k, v in value.items()}
            if isinstance(value, list):
                return [walk(v) for v in value]
            return value

        return walk(doc)

    def texts(self, locale):
        """The content folder's text table of a locale the game knows (the
        default locale for any other or none); empty without one."""
        known = set(self.p["Locales"].values())
        code = locale if locale in known else self.p["Locales"]["Default"]
        path = safe_file(os.path.join(self.folder, "texts"), "strings_%s.json" % code)
        if path is None:
            return {}
        try:
            info = os.stat(path)
        except OSError:
            return {}
        seen = (info.st_dev, info.st_ino, info.st_size, info.st_mtime_ns)
        kept = self._texts.get(path)
        if kept is None or kept[0] != seen:
            with open(path, encoding="utf-8") as f:
                texts = json.load(f)
            kept = self._texts[path] = (seen, texts if isinstance(texts, dict) else {})
        # A copy: a caller may fill in or change what it was given.
        return dict(kept[1])

    def file_for(self, path):
        """(whether the path is a content download, its file or None when
        there is no such file or the name leaves the folder)."""
        c = self.p["Content"]
        bundles = "/" + c["BundleFolder"]
        for prefix, folder in ((bundles, "bundles"), (c["PictureBase"], "pictures")):
            if path.startswith(prefix):
                if not self.folder:
                    return True, None
                return True, safe_file(os.path.join(self.folder, folder), urllib.parse.unquote(path[len(prefix):]))
        return False, None
