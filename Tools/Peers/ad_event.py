#!/usr/bin/env python3
"""The ad-event receiver, on loopback with TLS.

A report is a POST of the form field "signature=" + Base64 (standard
alphabet, form-encoded like every form value, so "+" arrives as "%2B") of the triple-DES CBC cipher text (PKCS#7 padding) of the
plain text "name=value&" repeated for every member. The receiver decodes and
deciphers it with its own library (python3-cryptography) and the key and
vector of its keys file (24 and 8 ASCII characters, made fresh per fixture),
and records the plain text and its members. The answer is only logged by the
client: the receiver answers a small JSON object, or what the scenario says
("answer": {"status": n, "body": text}).
"""
import base64
import binascii
import json
import os
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peerlib  # noqa: E402


def _cipher(key, iv):
    """The cipher and its padding, from the cryptography package, loaded at
    the first signature: the package was a third of the peer's start, and
    most runs send no ad event."""
    peerlib.site_packages()
    from cryptography.hazmat.primitives import padding
    from cryptography.hazmat.primitives.ciphers import Cipher, modes
    try:  # newer releases keep the old ciphers apart
        from cryptography.hazmat.decrepit.ciphers.algorithms import TripleDES
    except ImportError:  # pragma: no cover - the Debian release
        from cryptography.hazmat.primitives.ciphers.algorithms import TripleDES
    return Cipher(TripleDES(key), modes.CBC(iv)), padding.PKCS7(64)


def decipher(signature, key, iv):
    """The plain text of a signature; raises ValueError when it is not one."""
    try:
        data = base64.b64decode(signature.encode("ascii"), validate=True)
    except (binascii.Error, UnicodeEncodeError) as e:
        raise ValueError("the signature is not Base64: %s" % e)
    if not data or len(data) % 8:
        raise ValueError("the cipher text is not a whole number of 8-byte blocks")
    cipher, padding = _cipher(key, iv)
    decryptor = cipher.decryptor()
    padded = decryptor.update(data) + decryptor.finalize()
    unpadder = padding.unpadder()
    try:
        plain = unpadder.update(padded) + unpadder.finalize()
    except ValueError:
        raise ValueError("the padding is wrong (another key or vector?)")
    # Another key's cipher text ends in a valid padding now and then; its
    # plain text is then noise, which is rarely UTF-8.
    try:
        return plain.decode("utf-8")
    except UnicodeDecodeError:
        raise ValueError("the plain text is not UTF-8 (another key or vector?)")


def encipher(plain, key, iv):
    """The client's side, for tests: the signature of a plain text."""
    cipher, padding = _cipher(key, iv)
    padder = padding.padder()
    padded = padder.update(plain.encode("utf-8")) + padder.finalize()
    encryptor = cipher.encryptor()
    return base64.b64encode(encryptor.update(padded) + encryptor.finalize()).decode("ascii")


def members(plain):
    """The members in order. Names and values are not escaped, so a value
    holding '&' or '=' cannot be told apart: each piece up to '&' is split at
    its first '='."""
    pieces = plain.split("&")
    if pieces and pieces[-1] == "":
        pieces.pop()
    return [piece.split("=", 1) if "=" in piece else [piece, None] for piece in pieces]


class Handler(peerlib.PeerHandler):
    server_version = "KorvaAdEventPeer"

    def reply(self, status, body, content_type="application/json"):
        self.send_body(status, body.encode("utf-8"), [("Content-Type", content_type)])

    def do_GET(self):
        self.server.log.record({"method": "GET", "path": self.path, "status": 405})
        self.reply(405, '{"error": "reports are posted"}')

    def do_POST(self):
        protocol = self.server.protocol["AdEvent"]
        entry = {"method": "POST", "path": self.path, "content_type": self.headers.get("Content-Type"),
                 "content_length": self.headers.get("Content-Length")}
        try:
            length = int(self.headers.get("Content-Length", ""))
        except ValueError:
            length = -1
        if length < 0 or length > 64 * 1024:
            peerlib.refuse_length(self)
            entry.update(status=411, error="no usable Content-Length")
            self.server.log.record(entry)
            self.reply(411, '{"error": "length required"}')
            return
        body = self.rfile.read(length).decode("utf-8", errors="replace")
        entry["body"] = body
        if self.path != protocol["Path"]:
            entry.update(status=404)
            self.server.log.record(entry)
            self.reply(404, '{"error": "unknown path"}')
            return
        if not body.startswith(protocol["BodyPrefix"]):
            entry.update(status=400, error="the body does not start with " + protocol["BodyPrefix"])
            self.server.log.record(entry)
            self.reply(400, '{"error": "no signature"}')
            return
        try:
            plain = decipher(urllib.parse.unquote_plus(body[len(protocol["BodyPrefix"]):]), self.server.key,
                             self.server.iv)
        except (ValueError, UnicodeDecodeError) as e:
            entry.update(status=400, error=str(e))
            self.server.log.record(entry)
            self.reply(400, json.dumps({"error": str(e)}))
            return
        answer = self.server.scenario.get("answer", {})
        entry.update(status=answer.get("status", 200), plain=plain, fields=members(plain))
        self.server.log.record(entry)
        self.reply(int(answer.get("status", 200)), answer.get("body", '{"result": "recorded"}'))


def main(argv):
    ap = peerlib.argument_parser(__doc__.split("\n")[0])
    ap.add_argument("--keys", required=True, help="JSON file with the ad key and vector")
    args = peerlib.parse_arguments(ap, argv, "ad-event peer")
    if args is None:
        return 2
    protocol = peerlib.load_protocol(args.protocol)
    with open(args.keys) as f:
        keys = json.load(f)
    names = protocol["Deployment"]
    key, iv = keys[names["AdKey"]].encode("ascii"), keys[names["AdIv"]].encode("ascii")
    if len(key) != 24 or len(iv) != 8:
        print("ad-event peer: the key needs 24 and the vector 8 ASCII characters", file=sys.stderr)
        return 2
    server = peerlib.HttpsServer(args.host, peerlib.server_context(peerlib.make_test_ca(args.tls)), Handler, port=args.port,
                                 protocol=protocol, scenario=peerlib.load_scenario(args.scenario), key=key, iv=iv,
                                 log=peerlib.RequestLog(os.path.join(args.state, "requests.jsonl")))
    return peerlib.serve(server, args.state)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
