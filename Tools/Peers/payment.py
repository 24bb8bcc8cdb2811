#!/usr/bin/env python3
"""The publisher's payment platform, on loopback with TLS.

Service calls: a POST to the call path whose body is the JSON object
{"callPara": {...}, "serviceName": "..."} (sent with the form content type,
as the clients do). Answers have the platform's shape {"returnCode": "0",
"returnMsg": ..., "returnObjs": ...}, or, for a service the scenario marks
"shape": "signed", the signed clients' shape {"code": 0, "message": ...,
"data": ...}.

"inAppPurchaseJson" checks the receipt in its "token" member (Base64 of the
store's receipt text) with the store's public key: a good receipt is
confirmed (code "0"), once per transaction: uploading it again confirms it
again without a second purchase being counted; a bad one, or one for another
product than the call's productId, is refused.
The pay page (GET of the pay path) takes two routes: the native payment's
(any members, productId among them, then payment_channel=Alipay and
clientType=iosNewWindow last) and the platform library's (exactly the eight
members udid, gameRoleId, userName, gameName, productId, payment_channel,
clientType, releaseChannel in that order). Each answers a page with a new
order number and records its route and query; any other query is refused
(400). Other services answer what the scenario says ("answers": {service:
answer or list}; an answer {"by": parameter, "cases": {value: answer}}
answers the case of the call's value of that parameter, so a channel's
products are that channel's, and a value without a case is refused with
code "1"), else code "0" with empty objects; "fault" as in the game
server (status, empty, badjson, reset, and "delay" with "seconds"); an
answer with "location" sends that Location header with its status. A
scripted answer to the receipt service with "check": true checks and credits
the receipt first and then plays its fault, so a test can lose the answer of
a credited upload. Each receipt record says whether that upload credited the
purchase ("credited": only the first upload of a transaction does).
With --accounts (the playable world's account file, world_accounts.py) the
registration options, picture-code check, name check, registration and
log-in the scenario does not script answer from the accounts kept there
(the picture code is the world's, drawn at its start), and the confirmed
receipts are kept in confirmed.json of the state folder between runs (an
upload after a restart is not credited a second time), each with its buyer,
the gameRoleId of its first confirmed upload, to whom alone the game server
credits it. The password change checks the current password (a wrong one
is refused with the log-in's status, whose text the game shows) and the
reset draws a password for the account's owner (world_accounts.py). Every
request record masks the receipt token and every password member.
"""
import base64
import binascii
import html
import json
import os
import sys
import socket
import struct
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peerlib  # noqa: E402
import store_receipt  # noqa: E402
import world_accounts  # noqa: E402

RECEIPT_SERVICE = "inAppPurchaseJson"


def pay_route(p, fields):
    """Which pay page route a query takes: "native", "library" or None."""
    names = [name for name, _ in fields]
    values = dict(fields)
    library = [p[k] for k in ("PayUdid", "PayRoleId", "PayUserName", "PayGameName", "PayProductId", "PayChannel",
                              "PayClientType", "PayReleaseChannel")]
    if names == library and values[p["PayProductId"]]:
        return "library"
    tail = [(p["PayChannel"], p["NativePayChannel"]), (p["PayClientType"], p["NativeClientType"])]
    if (len(fields) > 2 and fields[-2:] == tail and len(set(names)) == len(names) and
            values.get(p["PayProductId"])):
        return "native"
    return None


# The confirmed receipts of the playable world, kept between runs:
# {transaction: {"product": p, "uploads": n}}; the game server credits from it.
CONFIRMED_FILE = "confirmed.json"


class State:
    def __init__(self, protocol, scenario, store_key):
        self.p = protocol["PlatformService"]
        self.scenario = scenario
        self.store_key = store_key
        self.lock = threading.Lock()
        self.turns = {}
        self.confirmed = {}  # transaction -> upload count
        self.products = {}  # transaction -> product
        self.buyers = {}  # transaction -> the gameRoleId of its first confirmed upload
        self.confirmed_file = None
        self.orders = 0
        self.accounts = None


    def keep_confirmed(self, path):
        self.confirmed_file = path
        kept = peerlib.read_state(path) or {}
        try:
            confirmed = {t: int(record.get("uploads", 1)) for t, record in kept.items()}
        except (AttributeError, TypeError, ValueError):
            raise peerlib.state_refusal(path, "a receipt's record is no object with a whole upload count")
        for transaction, record in kept.items():
            self.confirmed[transaction] = confirmed[transaction]
            self.products[transaction] = record.get("product")
            if isinstance(record.get("buyer"), str):
                self.buyers[transaction] = record["buyer"]

    def write_confirmed(self):
        if self.confirmed_file is not None:
            peerlib.write_atomic(self.confirmed_file, json.dumps(
                {t: dict({"product": self.products.get(t), "uploads": n},
                         **({"buyer": self.buyers[t]} if t in self.buyers else {}))
                 for t, n in self.confirmed.items()}, sort_keys=True) + "\n")
    def account_answer(self, protocol, service, parameters):
        """The account store's answer to an account service, or None."""
        if self.accounts is None or service in self.scenario.get("answers", {}):
            return None
        calls = protocol["PlatformCalls"]
        user, password = str(parameters.get(calls["User"], "")), str(parameters.get(calls["Password"], ""))
        if service == protocol["Accounts"]["OptionsService"]:
            code, data = self.accounts.options()
        elif service == calls["CheckAccount"]:
            code, data = self.accounts.check(user)
        elif service == protocol["Accounts"]["CheckCodeService"]:
            code, data = self.accounts.check_code(parameters.get(protocol["Accounts"]["CodeKeyField"]),
                                                  parameters.get(calls["Code"]))
        elif service == calls["Register"]:
            # With the world's verification picture on, a registration
            # carries its key and digits (the code check alone can be skipped).
            if not self.accounts.picture_matches(parameters.get(protocol["Accounts"]["CodeKeyField"]),
                                                 parameters.get(calls["Code"])):
                code, data = world_accounts.CODE_REFUSED, {}
            else:
                code, data = self.accounts.register(user, password, parameters.get(protocol["Accounts"]["ServerCodeField"]))
        elif service == calls["Login"]:
            code, data = self.accounts.login(user, password)
        elif service == calls["ChangePassword"]:
            code, data = self.accounts.change_password(user, password, str(parameters.get(calls["NewPassword"], "")))
        elif service == calls["ResetPassword"]:
            code, data = self.accounts.reset_password(user)
        else:
            return None
        return {"code": code, "data": data}

    def next_answer(self, service, parameters=None):
        answers = self.scenario.get("answers", {}).get(service)
        if answers is None:
            return {}
        if isinstance(answers, dict) and "by" in answers:
            value = str((parameters or {}).get(answers["by"], ""))
            case = answers.get("cases", {}).get(value)
            if case is None:
                return {"code": "1", "msg": "no %s %s" % (answers["by"], value or "(none)")}
            return case
        if isinstance(answers, dict):
            return answers
        with self.lock:
            turn = self.turns.get(service, 0)
            self.turns[service] = turn + 1
        return answers[min(turn, len(answers) - 1)] if answers else {}


class Handler(peerlib.PeerHandler):
    server_version = "KorvaPaymentPeer"

    def reply(self, status, body, content_type="application/json; charset=utf-8", location=None):
        headers = [("Content-Type", content_type)]
        if location:
            headers.append(("Location", location))
        self.send_body(status, body.encode("utf-8"), headers)

    def do_GET(self):
        s = self.server.state
        target = urllib.parse.urlsplit(self.path)
        if target.path != s.p["PayPath"]:
            self.server.log.record({"method": "GET", "path": target.path, "status": 404})
            self.reply(404, "{}")
            return
        fields = urllib.parse.parse_qsl(target.query, keep_blank_values=True)
        route = pay_route(s.p, fields)
        entry = {"method": "GET", "path": target.path, "query": fields, "route": route}
        if route is None:
            entry["status"] = 400
            self.server.log.record(entry)
            self.reply(400, "<html><body><p>not a pay page query</p></body></html>", "text/html; charset=utf-8")
            return
        with s.lock:
            s.orders += 1
            order = "P%06d" % s.orders
        entry.update(status=200, order=order)
        self.server.log.record(entry)
        product = html.escape(dict(fields)[s.p["PayProductId"]])
        self.reply(200, "<html><body><p>Pay page</p><p id=\"order\">%s</p><p id=\"product\">%s</p></body></html>" %
                   (order, product), "text/html; charset=utf-8")

    def do_POST(self):
        s = self.server.state
        p = s.p
        try:
            length = int(self.headers.get("Content-Length", ""))
        except ValueError:
            length = -1
        entry = {"method": "POST", "path": self.path, "content_type": self.headers.get("Content-Type")}
        if length < 0 or length > 256 * 1024:
            peerlib.refuse_length(self)
            entry.update(status=411)
            self.server.log.record(entry)
            self.reply(411, "{}")
            return
        text = self.rfile.read(length).decode("utf-8", errors="replace")
        if self.path != p["CallPath"]:
            entry.update(status=404)
            self.server.log.record(entry)
            self.reply(404, "{}")
            return
        try:
            body = json.loads(text)
            service, parameters = body[p["ServiceMember"]], body[p["ParameterMember"]]
            if not isinstance(service, str) or not isinstance(parameters, dict):
                raise ValueError("the members have the wrong types")
            members = list(body)
        except (ValueError, KeyError, TypeError, RecursionError) as e:
            # A body nested too deep for the reader is refused as any other
            # body that is no service call. The body itself may hold a password: only its size is kept.
            entry.update(status=400, error="not a service call: %s" % e, body_bytes=len(text))
            self.server.log.record(entry)
            self.reply(400, json.dumps({p["ResultCode"]: "-3", p["ResultMessage"]: "not a service call"}))
            return
        # The record masks the passwords and the receipt (RequestLog).
        entry.update(service=service, parameters=parameters, members=members)
        answer = s.account_answer(self.server.protocol, service, parameters) or dict(s.next_answer(service, parameters))
        fault = answer.get("fault")
        if service == RECEIPT_SERVICE and (not answer or answer.get("check")):
            checked = self.check_receipt(parameters, entry)
            checked.update({k: v for k, v in answer.items() if k != "check"})
            answer = checked
        entry["status"] = int(answer.get("status", 200))
        self.server.log.record(entry)
        if fault == "delay":
            time.sleep(float(answer.get("seconds", 1.0)))
        if fault == "reset":
            # An abortive close: the client sees the connection reset.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.close_connection = True
        elif fault == "empty":
            self.reply(200, "")
        elif fault == "badjson":
            self.reply(200, '{"returnCode": "0", "returnObjs": {')
        elif answer.get("shape") == "signed":
            self.reply(entry["status"], json.dumps({"code": answer.get("code", 0), "message": answer.get("msg", ""),
                                                    "data": answer.get("data", {})}))
        else:
            self.reply(entry["status"], json.dumps({p["ResultCode"]: str(answer.get("code", "0")),
                                                    p["ResultMessage"]: answer.get("msg", "ok"),
                                                    p["ResultObjects"]: answer.get("data", {})}),
                       location=answer.get("location"))

    def check_receipt(self, parameters, entry):
        s = self.server.state
        try:
            receipt = base64.b64decode(str(parameters.get("token", "")).encode("ascii"), validate=True).decode("utf-8")
            fields = store_receipt.check(receipt, s.store_key)
        except (binascii.Error, UnicodeError, store_receipt.ReceiptError) as e:
            entry["receipt"] = "refused: %s" % e
            return {"code": "1", "msg": "the receipt does not hold"}
        # A receipt credits only the product the purchase names: a receipt of
        # a cheaper product cannot pay for another one.
        named = parameters.get(s.p["PayProductId"])
        if named is not None and named != fields["product"]:
            entry["receipt"] = "refused: the receipt is for another product"
            return {"code": "1", "msg": "the receipt is for another product"}
        # The buyer is the player the upload names (its gameRoleId), taken
        # from the first confirmed upload: a later upload of the same receipt
        # naming another player does not move the purchase to that player.
        buyer = parameters.get(s.p["PayRoleId"])
        buyer = str(buyer) if isinstance(buyer, (str, int)) and not isinstance(buyer, bool) and str(buyer) else None
        with s.lock:
            count = s.confirmed.get(fields["transaction"], 0) + 1
            s.confirmed[fields["transaction"]] = count
            s.products[fields["transaction"]] = fields["product"]
            if buyer is not None:
                s.buyers.setdefault(fields["transaction"], buyer)
            buyer = s.buyers.get(fields["transaction"])
            s.write_confirmed()
        if buyer is not None:
            entry["buyer"] = buyer
        entry["receipt"] = "confirmed"
        entry["uploads"] = count
        entry["credited"] = count == 1
        entry["transaction"] = fields["transaction"]
        entry["product"] = fields["product"]
        return {"code": "0", "msg": "confirmed",
                "data": {"transaction": fields["transaction"], "product": fields["product"], "uploads": count}}


def main(argv):
    ap = peerlib.argument_parser(__doc__.split("\n")[0])
    ap.add_argument("--keys", required=True)
    ap.add_argument("--accounts", help="the world's account file")
    args = peerlib.parse_arguments(ap, argv, "payment peer")
    if args is None:
        return 2
    protocol = peerlib.load_protocol(args.protocol)
    state = State(protocol, peerlib.load_scenario(args.scenario),
                  store_receipt.load_public_key(os.path.join(args.state, "store.public.pem")))
    if args.accounts:
        state.accounts = world_accounts.PlatformAccounts(protocol, args.accounts)
        try:
            state.accounts.check_file()
            # The playable world keeps its confirmed receipts between runs.
            state.keep_confirmed(os.path.join(args.state, CONFIRMED_FILE))
        except peerlib.StateError as e:
            print("payment peer: %s" % e, file=sys.stderr)
            return 3
    server = peerlib.HttpsServer(args.host, peerlib.server_context(peerlib.make_test_ca(args.tls)), Handler, port=args.port,
                                 state=state, protocol=protocol, log=peerlib.RequestLog(os.path.join(args.state, "requests.jsonl"),
                                                        secrets=(protocol["PlatformService"]["ReceiptToken"],)))
    return peerlib.serve(server, args.state)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
