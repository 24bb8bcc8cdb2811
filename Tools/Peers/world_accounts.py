"""The playable world's accounts, one file shared by the payment platform's
account services (registration options, name check, registration, log-in)
and the game server's game log-in, which accepts the session the platform
handed out.

Passwords are kept only as salted PBKDF2 hashes; each log-in hands out a
fresh session key and sign. The file is written atomically under a lock, and
read again on every call, as two peer processes share it.
"""
import fcntl
import hashlib
import json
import os
import secrets

import peerlib

PBKDF2_ROUNDS = 20000
# The world's one game server, as the registration options list it.
SERVER_KEY = "srv-0001"
SERVER_NAME = "Loopback"


class PlatformAccounts:
    def __init__(self, protocol, path):
        self.p = protocol
        self.path = path

    def _locked(self, change):
        """Runs change(accounts) under the file's lock; writes when it says so."""
        os.makedirs(os.path.dirname(self.path) or ".", exist_ok=True)
        with open(self.path + ".lock", "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            try:
                with open(self.path, encoding="utf-8") as f:
                    accounts = json.load(f)
            except (OSError, ValueError):
                accounts = {}
            result, changed = change(accounts)
            if changed:
                peerlib.write_atomic(self.path, json.dumps(accounts, indent=1, sort_keys=True) + "\n")
                os.chmod(self.path, 0o600)
            return result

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
        servers = [{a["ServerKeyMember"]: SERVER_KEY, a["ServerNameMember"]: SERVER_NAME}]
        return "0", {a["DefaultServerMember"]: SERVER_KEY, a["ServerListMember"]: json.dumps(servers)}

    def check(self, name):
        """The name check: free, or taken (the platform's status texts)."""
        a = self.p["Accounts"]
        taken = self._locked(lambda accounts: (name in accounts, False))
        return ("3" if taken else a["NameFreeStatus"]), {}

    def register(self, name, password):
        name = (name or "").strip()
        if not name or not password:
            return "4", {}

        def change(accounts):
            if name in accounts:
                return ("3", {}), False
            salt = secrets.token_bytes(16)
            account = {"salt": salt.hex(), "hash": self._hash(password, salt), "id": str(len(accounts) + 1001),
                       "uid": "u" + secrets.token_hex(6)}
            self._new_session(account)
            accounts[name] = account
            return ("0", self._answer(name, account)), True
        return self._locked(change)

    def login(self, name, password):
        def change(accounts):
            account = accounts.get(name or "")
            if account is None or not secrets.compare_digest(
                    account["hash"], self._hash(password or "", bytes.fromhex(account["salt"]))):
                return ("7", {}), False
            self._new_session(account)
            return ("0", self._answer(name, account)), True
        return self._locked(change)

    def session(self, uid, session, sign):
        """The (name, id) of the account that holds this session, or None."""
        def find(accounts):
            for name, account in accounts.items():
                if (secrets.compare_digest(account["uid"], uid) and secrets.compare_digest(account["session"], session)
                        and secrets.compare_digest(account["sign"], sign)):
                    return (name, account["id"]), False
            return None, False
        return self._locked(find)
