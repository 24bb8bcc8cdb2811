"""The playable world's accounts, one file shared by the payment platform's
account services (registration options, name check, registration, log-in)
and the game server's game log-in, which accepts the session the platform
handed out.

Passwords are kept only as salted PBKDF2 hashes; each log-in hands out a
fresh session key and sign. A password change needs the current password
(a wrong one is refused with the log-in's status, the game's text of a
wrong name or password); a reset draws a password that the world hands the
account's owner in a private file (RESETS_FILE) as a platform would mail
it, and which becomes the password at its first log-in, while the old one
holds until then (a log-in with it ends the reset). The file is written atomically under a lock, and
read again on every call, as two peer processes share it.

The registration's verification picture: the world draws one picture code
at each start (write_picture: the page naming its key and the picture in
the game server's content folder, the key and digits in picture.json beside
the accounts, mode 0600, which the road reads to type them). While it
exists the registration options demand a picture code, the code check
answers whether key and digits match, and a registration without them is
refused.
"""
import fcntl
import hashlib
import json
import os
import secrets

import game_accounts
import peerlib

PBKDF2_ROUNDS = 20000
# The world's one game server, as the registration options list it: two
# entries (key, name) that are both served by it and share its accounts, so
# the registration's server list has a choice; the first is the default. An
# account keeps the key it registered on.
SERVER_KEY = "srv-0001"
SERVER_NAME = "Loopback"
SERVERS = ((SERVER_KEY, SERVER_NAME), ("srv-0002", "Loopback 2"))
# Every server of the world as the account answer lists it (key, name, state
# code of the server list's six): the two open ones above and one that has
# closed, which no registration offers; an account whose kept server is
# closed must choose another before it logs in.
SERVER_STATES = ((SERVER_KEY, SERVER_NAME, "1"), ("srv-0002", "Loopback 2", "2"), ("srv-0003", "Old Loopback", "4"))
# The state codes a player may enter a server in (the list's green ones).
OPEN_STATES = frozenset(("1", "2", "3"))
# The verification picture's record beside the account file.
PICTURE_FILE = "picture.json"
# The password resets the world hands out (reset_password), beside the
# account file.
RESETS_FILE = "password_resets.json"
# The code check's status for digits that do not match the picture (any
# status other than the zero text is a refusal with its own message, the
# text of "account.status.<status>"; a registration of a taken name is
# refused with 3, one without a name or password with 4).
CODE_REFUSED = "5"


def write_picture(protocol, accounts_file, content_folder, digits=None):
    """Draws a new picture code: its page and picture below the content
    folder's shop pictures, its key and digits in the picture record.
    digits, when given (four decimal digits), are the code the picture
    shows: a replayed road types the code it recorded; the check itself
    is the same (the typed digits against the picture's). Returns the
    record."""
    a = protocol["Accounts"]
    key = "verify_%s.png" % secrets.token_hex(6)
    if digits is None:
        digits = "".join(secrets.choice("0123456789") for _ in range(4))
    elif not (len(digits) == 4 and digits.isascii() and digits.isdigit()):
        raise ValueError("a picture code is four decimal digits, not %r" % digits)
    folder = os.path.join(content_folder, "pictures")
    os.makedirs(folder, exist_ok=True)
    for stale in os.listdir(folder):
        if stale.startswith("verify_") and stale.endswith(".png"):
            os.remove(os.path.join(folder, stale))
    page = os.path.join(folder, a["PicturePagePath"][len(protocol["Content"]["PictureBase"]):])
    peerlib.write_atomic(page, "%s%s%s\n" % (a["PictureStartMarker"], key, a["PictureEndMarker"]))
    with open(os.path.join(folder, key), "wb") as f:
        f.write(game_accounts.draw_code(digits))
    record = {"key": key, "code": digits}
    path = os.path.join(os.path.dirname(accounts_file) or ".", PICTURE_FILE)
    peerlib.write_atomic(path, json.dumps(record) + "\n")
    os.chmod(path, 0o600)
    return record


def read_picture(accounts_file):
    """The picture record of the world, or None."""
    path = os.path.join(os.path.dirname(accounts_file) or ".", PICTURE_FILE)
    record = peerlib.read_state(path)
    if record is None:
        return None
    if not (isinstance(record.get("key"), str) and isinstance(record.get("code"), str)):
        raise peerlib.state_refusal(path, "no key and code")
    return record


class PlatformAccounts:
    def __init__(self, protocol, path):
        self.p = protocol
        self.path = path

    def _locked(self, change):
        """Runs change(accounts) under the file's lock; writes when it says so."""
        os.makedirs(os.path.dirname(self.path) or ".", exist_ok=True)
        with os.fdopen(os.open(self.path + ".lock", os.O_WRONLY | os.O_CREAT, 0o600), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            accounts = self._read()
            result, changed = change(accounts)
            if changed:
                # Made 0600 before a byte is written (write_atomic).
                peerlib.write_atomic(self.path, json.dumps(accounts, indent=1, sort_keys=True) + "\n")
            return result

    def _read(self):
        """The accounts the file holds, none without it; an unreadable file
        is refused (peerlib.StateError), never written over."""
        accounts = peerlib.read_state(self.path) or {}
        for name, account in accounts.items():
            if not isinstance(account, dict) or not all(isinstance(account.get(k), str) for k in ("salt", "hash", "id")):
                raise peerlib.state_refusal(self.path, "the account %r is incomplete" % name)
        return accounts

    def check_file(self):
        """Reads the file once (a peer's start): refuses an unreadable one."""
        self._locked(lambda accounts: (None, False))

    @staticmethod
    def _hash(password, salt):
        return hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), salt, PBKDF2_ROUNDS).hex()

    def _answer(self, name, account):
        lg = self.p["Login"]
        return {lg["AccountId"]: account["id"], lg["AccountFirst"]: name, lg["AccountSecond"]: account["session"],
                lg["AccountRequired"]: account["uid"], lg["AccountThird"]: account["sign"]}

    @staticmethod
    def _new_session(account):
        account["session"] = secrets.token_hex(12)
        account["sign"] = secrets.token_hex(12)

    def options(self):
        a = self.p["Accounts"]
        servers = [{a["ServerKeyMember"]: key, a["ServerNameMember"]: name} for key, name in SERVERS]
        options = {a["DefaultServerMember"]: SERVER_KEY, a["ServerListMember"]: json.dumps(servers)}
        if read_picture(self.path) is not None:
            options[a["PictureModeMember"]] = a["PictureModeRequired"]
        return "0", options

    def picture_matches(self, key, code):
        """Whether key and digits are the world's picture code's (true when
        the world draws none)."""
        record = read_picture(self.path)
        if record is None:
            return True
        return (secrets.compare_digest(str(key or ""), record["key"]) and
                secrets.compare_digest(str(code or ""), record["code"]))

    def check_code(self, key, code):
        """The code check: the zero text when the digits match the picture."""
        return ("0" if self.picture_matches(key, code) else CODE_REFUSED), {}

    def check(self, name):
        """The name check: free, or taken (the zero text, which the
        registration answers with its name-taken message and a new picture)."""
        a = self.p["Accounts"]
        taken = self._locked(lambda accounts: (name in accounts, False))
        return ("0" if taken else a["NameFreeStatus"]), {}

    def register(self, name, password, server=None):
        """A new account of that name; it keeps the server key it chose
        when the key is one of the world's servers, else the default."""
        name = (name or "").strip()
        if not name or not password:
            return "4", {}
        server = str(server or "")
        if server not in dict(SERVERS):
            server = SERVER_KEY

        def change(accounts):
            if name in accounts:
                return ("3", {}), False
            salt = secrets.token_bytes(16)
            account = {"salt": salt.hex(), "hash": self._hash(password, salt), "id": str(len(accounts) + 1001),
                       "uid": "u" + secrets.token_hex(6), "server": server}
            self._new_session(account)
            accounts[name] = account
            return ("0", self._answer(name, account)), True
        return self._locked(change)

    def set_password(self, name, password, server=None):
        """Registers the account, or gives the one of that name a new
        password (the world's own players, whose password is drawn anew at
        each start). An account without a kept server keeps `server` (the
        default server when none is given); a kept one stays, so a server
        the player chose survives the world's restarts."""
        self.set_passwords([(name, password, server)])

    def set_passwords(self, entries):
        """set_password for each (name, password, server) in order, under
        one lock and with one write of the store (the world's start sets
        every veteran's)."""
        def change(accounts):
            for name, password, server in entries:
                salt = secrets.token_bytes(16)
                account = accounts.get(name)
                if account is None:
                    account = {"id": str(len(accounts) + 1001), "uid": "u" + secrets.token_hex(6)}
                    self._new_session(account)
                    accounts[name] = account
                account.update({"salt": salt.hex(), "hash": self._hash(password, salt)})
                account.setdefault("server", str(server or SERVER_KEY))
            return None, bool(entries)
        return self._locked(change)

    @staticmethod
    def server_records(protocol):
        """The world's servers as the account answer lists them: name, state
        code and identifier."""
        s = protocol["Servers"]
        return [{s["IdMember"]: key, s["NameMember"]: name, s["StateMember"]: state} for key, name, state in SERVER_STATES]

    @staticmethod
    def server_open(key):
        return any(k == key and state in OPEN_STATES for k, _, state in SERVER_STATES)

    def kept_server(self, name):
        """The server the account keeps (its registration's or its last
        choice), or None."""
        def read(accounts):
            account = accounts.get(name or "")
            server = account.get("server") if isinstance(account, dict) else None
            return (str(server) if server else None), False
        return self._locked(read)

    def must_choose(self, name):
        """Whether the account's log-in stops for a server choice: it keeps
        no server and the world has more than one open, or the one it keeps
        is not open."""
        kept = self.kept_server(name)
        if kept is None:
            return sum(1 for _, _, state in SERVER_STATES if state in OPEN_STATES) > 1
        return not self.server_open(kept)

    def choose_server(self, name, key):
        """Keeps `key` as the account's server; False for an unknown account."""
        def change(accounts):
            account = accounts.get(name or "")
            if not isinstance(account, dict):
                return False, False
            account["server"] = str(key)
            return True, True
        return self._locked(change)

    def _matches(self, account, password):
        return secrets.compare_digest(account["hash"], self._hash(password or "", bytes.fromhex(account["salt"])))

    def _reset_matches(self, account, password):
        """Whether the password is the account's pending reset password."""
        reset = account.get("reset")
        return (isinstance(reset, dict) and isinstance(reset.get("salt"), str) and isinstance(reset.get("hash"), str)
                and secrets.compare_digest(reset["hash"], self._hash(password or "", bytes.fromhex(reset["salt"]))))

    def login(self, name, password):
        """The log-in: the account's password, or its pending reset password,
        which becomes the password by this log-in."""
        def change(accounts):
            account = accounts.get(name or "")
            if account is None:
                return ("7", {}), False
            if not self._matches(account, password):
                if not self._reset_matches(account, password):
                    return ("7", {}), False
                account["salt"], account["hash"] = account["reset"]["salt"], account["reset"]["hash"]
            account.pop("reset", None)
            self._new_session(account)
            return ("0", self._answer(name, account)), True
        return self._locked(change)

    def change_password(self, name, current, new):
        """The password change: refused with the log-in's own status (the
        game's text of a wrong name or password) unless the current password
        is the account's; refused with the registration's status of a
        missing password when the new one is empty; else the new password
        is the account's (a pending reset ends) and the old one is refused
        from now on."""
        if not new:
            return "4", {}

        def change(accounts):
            account = accounts.get(name or "")
            if account is None or not self._matches(account, current):
                return ("7", {}), False
            salt = secrets.token_bytes(16)
            account.update({"salt": salt.hex(), "hash": self._hash(new, salt)})
            account.pop("reset", None)
            return ("0", {}), True
        return self._locked(change)

    def reset_password(self, name):
        """The password reset: a password drawn for the account, which this
        world hands to its owner in the private file of resets beside the
        account file (RESETS_FILE, mode 0600: account -> password) as a
        platform would mail it. The account's password still holds, so a
        reset asked in another's name locks no one out; the first log-in
        with the drawn one makes it the password. An unknown account is
        refused with the log-in's status."""
        drawn = secrets.token_urlsafe(9)

        def change(accounts):
            account = accounts.get(name or "")
            if account is None:
                return ("7", {}), False
            salt = secrets.token_bytes(16)
            account["reset"] = {"salt": salt.hex(), "hash": self._hash(drawn, salt)}
            path = os.path.join(os.path.dirname(self.path) or ".", RESETS_FILE)
            resets = peerlib.read_state(path) or {}
            resets[name] = drawn
            peerlib.write_atomic(path, json.dumps(resets, indent=1, sort_keys=True) + "\n")
            return ("0", {}), True
        return self._locked(change)

    def account_ids(self):
        """Every account's id: name -> id."""
        return self._locked(lambda accounts: ({name: account["id"] for name, account in accounts.items()}, False))

    def session(self, uid, session, sign):
        """The (name, id) of the account that holds this session, or None."""
        def find(accounts):
            for name, account in accounts.items():
                if (secrets.compare_digest(account["uid"], uid) and secrets.compare_digest(account["session"], session)
                        and secrets.compare_digest(account["sign"], sign)):
                    return (name, account["id"]), False
            return None, False
        return self._locked(find)
