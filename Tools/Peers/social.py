#!/usr/bin/env python3
"""The social network's stand-in, on loopback with TLS: the OAuth 2
authorisation page (RFC 6749) with the code grant and the implicit grant,
the token endpoint of the code grant, a token check, the player's profile
and posting a text, the batch check of a development login, and the landing page a client without a browser of its
own names as its redirect address.

The one registered client is the keys file's app key (the game's client
identifier) with its secret; codes are single-use, bound to their client
and redirect address, and expire after a minute; tokens are checked on
every call. The scenario can cancel the next sign-in ("cancel": true) and
issue tokens before the run ("tokens": {token: user}).
"""
import json
import os
import secrets
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peerlib  # noqa: E402

CODE_LIFETIME = 60
TOKEN_LIFETIME = 3600


class State:
    def __init__(self, protocol, scenario, client_id, client_secret):
        self.p = protocol["Social"]
        self.scenario = scenario
        self.client_id = client_id
        self.client_secret = client_secret
        self.lock = threading.Lock()
        self.codes = {}  # code -> (redirect, user, expiry)
        # token -> user; a scenario may hand out tokens before the run (a
        # developer's pasted token), "tokens": {token: user}.
        self.tokens = dict(scenario.get("tokens", {}))
        self.posts = []


# The largest posted form the network reads.
MAX_BODY = 64 * 1024

# What the record keeps in place of a secret, a code or a token.
SECRET = "(secret)"


def recorded_location(location, secret):
    """A redirect address as the record keeps it: the values of the members
    named in `secret`, in its query and its fragment, become markers."""
    if not location:
        return location
    out, rest = "", location
    for mark in ("?", "#"):
        head, found, tail = rest.partition(mark)
        if not found:
            continue
        members = tail.split("#", 1) if mark == "?" else [tail]
        pairs = []
        for pair in members[0].split("&"):
            name, eq, _ = pair.partition("=")
            pairs.append(name + eq + SECRET if eq and urllib.parse.unquote(name) in secret else pair)
        out += head + mark + "&".join(pairs)
        rest = "#" + members[1] if len(members) > 1 else ""
    return out + rest if out else location


class Handler(peerlib.PeerHandler):
    server_version = "KorvaSocialPeer"

    def reply(self, status, doc, extra=()):
        body = json.dumps(doc).encode("utf-8") if doc is not None else b""
        self.send_body(status, body, list(extra) + [("Content-Type", "application/json")])

    def fields(self):
        """The request's path and fields; None (after an answer that closes
        the connection) when a posted body's length is no number, negative
        or past the limit, so an unread body is never taken for the next
        request."""
        target = urllib.parse.urlsplit(self.path)
        fields = dict(urllib.parse.parse_qsl(target.query, keep_blank_values=True))
        if self.command == "POST":
            text = self.headers.get("Content-Length", "0") or "0"
            length = int(text) if text.isdigit() else -1
            if length < 0 or length > MAX_BODY:
                status = 413 if length > MAX_BODY else 400
                self.server.log.record({"method": self.command, "path": target.path, "status": status,
                                        "error": "unusable Content-Length"})
                peerlib.refuse_length(self)
                _, doc, _ = self.error(status, "invalid_request", "the body's length is unusable")
                self.reply(status, doc)
                return None
            fields.update(urllib.parse.parse_qsl(self.rfile.read(length).decode("utf-8", errors="replace"),
                                                 keep_blank_values=True))
        return target.path, fields

    def do_GET(self):
        self.route()

    def do_POST(self):
        self.route()

    def route(self):
        s = self.server.state
        p = s.p
        request = self.fields()
        if request is None:
            return
        path, fields = request
        secret = {p["ClientSecret"], p["CodeMember"], p["AccessToken"]}
        entry = {"method": self.command, "path": path,
                 "fields": {k: (SECRET if k in secret else v) for k, v in fields.items()}}
        status, doc, extra = self.answer(path, fields)
        entry["status"] = status
        entry["location"] = recorded_location(dict(extra).get("Location"), secret)
        self.server.log.record(entry)
        self.reply(status, doc, extra)

    def error(self, status, code, text):
        p = self.server.state.p
        return status, {p["Error"]: {"code": code, "message": text}, p["ErrorCode"]: code}, ()

    def user_of(self, fields):
        s = self.server.state
        with s.lock:
            return s.tokens.get(fields.get(s.p["AccessToken"], ""))

    def answer(self, path, fields):
        s = self.server.state
        p = s.p
        if path == p["AuthorisePath"]:
            if fields.get(p["ClientId"]) != s.client_id:
                return self.error(400, "invalid_client", "unknown client")
            redirect = fields.get(p["RedirectUri"], "")
            if not redirect:
                return self.error(400, "invalid_request", "no redirect address")
            user = "u" + secrets.token_hex(4)
            # The client's state goes back unchanged with every answer
            # (RFC 6749, 4.1.2 and 4.2.2), so the client can tell its own
            # sign-in from a forged redirect.
            state = fields.get(p["State"])
            back = "&" + urllib.parse.urlencode({p["State"]: state}) if state is not None else ""
            if s.scenario.get("cancel"):
                return 302, None, [("Location", redirect + "?" + p["CancelMarker"] + back)]
            kind = fields.get(p["ResponseType"])
            if kind == "code":
                code = secrets.token_urlsafe(12)
                with s.lock:
                    s.codes[code] = (redirect, user, time.time() + CODE_LIFETIME)
                return 302, None, [("Location", redirect + "?" + p["CodeMember"] + "=" + code + back)]
            if kind == "token":
                token = secrets.token_urlsafe(16)
                with s.lock:
                    s.tokens[token] = user
                fragment = urllib.parse.urlencode({p["AccessToken"]: token, p["Lifetime"]: TOKEN_LIFETIME,
                                                   p["UserId"]: user}) + back
                return 302, None, [("Location", redirect + "#" + fragment)]
            return self.error(400, "unsupported_response_type", "response type code or token")
        if path == p["LandingPath"]:
            # The network's own landing page: an in-process client reads the
            # code (or the refusal) from the address it was sent on to.
            return 200, {"message": "return to the game"}, ()
        if path == p["TokenPath"] and self.command == "POST":
            if fields.get(p["ClientId"]) != s.client_id or fields.get(p["ClientSecret"]) != s.client_secret:
                return self.error(401, "invalid_client", "the client is not known by that secret")
            if fields.get(p["GrantType"]) != p["CodeGrant"]:
                return self.error(400, "unsupported_grant_type", "only the authorisation-code grant")
            with s.lock:
                found = s.codes.pop(fields.get(p["CodeMember"], ""), None)  # single use
            if not found or found[2] < time.time() or found[0] != fields.get(p["RedirectUri"]):
                return self.error(400, "invalid_grant", "the code is unknown, used, expired or for another address")
            token = secrets.token_urlsafe(16)
            with s.lock:
                s.tokens[token] = found[1]
            return 200, {p["AccessToken"]: token, p["Lifetime"]: str(TOKEN_LIFETIME), p["UserId"]: found[1]}, ()
        if path == p["CheckPath"]:
            user = self.user_of(fields)
            return (200, {p["UserId"]: user}, ()) if user else self.error(401, "invalid_token", "unknown token")
        if path == p["ProfilePath"]:
            user = self.user_of(fields)
            if not user:
                return self.error(401, "invalid_token", "unknown token")
            return 200, {p["UserId"]: user, "name": "Player " + user}, ()
        if path == p["BatchPath"] and self.command == "POST":
            # The token check of a development login: several calls in one
            # request, each answered as JSON text in its element's body.
            user = self.user_of(fields)
            if not user:
                return self.error(401, "invalid_token", "unknown token")
            if fields.get(p["BatchFormat"]) != p["BatchFormatValue"]:
                return self.error(400, "invalid_request", "answers are given as text only")
            answers = {"user": {p["UserId"]: user, "name": "Player " + user}, "app": {p["AppIdMember"]: s.client_id}}
            out = []
            for call in fields.get(p["BatchCalls"], "").split(","):
                known = answers.get(call)
                out.append({p["BatchStatus"]: 200 if known else 404,
                            p["BatchBody"]: json.dumps(known if known else {p["Error"]: "unknown call " + call})})
            return 200, out, ()
        if path == p["SharePath"] and self.command == "POST":
            user = self.user_of(fields)
            if not user:
                return self.error(401, "invalid_token", "unknown token")
            with s.lock:
                s.posts.append((user, fields.get(p["Text"], "")))
                count = len([1 for u, _ in s.posts if u == user])
            return 200, {p["UserId"]: user, "posts": count}, ()
        return self.error(404, "not_found", "unknown path")


def main(argv):
    ap = peerlib.argument_parser(__doc__.split("\n")[0])
    ap.add_argument("--keys", required=True)
    args = peerlib.parse_arguments(ap, argv, "social peer")
    if args is None:
        return 2
    protocol = peerlib.load_protocol(args.protocol)
    with open(args.keys) as f:
        keys = json.load(f)
    names = protocol["Deployment"]
    state = State(protocol, peerlib.load_scenario(args.scenario), keys[names["AppKey"]], keys[names["AppSecret"]])
    server = peerlib.HttpsServer(args.host, peerlib.server_context(peerlib.make_test_ca(args.tls)), Handler, port=args.port,
                                 state=state, log=peerlib.RequestLog(os.path.join(args.state, "requests.jsonl")))
    return peerlib.serve(server, args.state)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
