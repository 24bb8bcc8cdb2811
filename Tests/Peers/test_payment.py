#!/usr/bin/env python3
"""A client of the payment platform that proves its wire format: service
calls as {"callPara", "serviceName"} posts with both answer shapes, the
receipt upload of a purchase whose receipt the openssl tool signed with the
fixture's store key (confirmed, and confirmed again on a second upload
without a second purchase), a forged or altered receipt refused, the pay
page, and scripted faults.

Needs the fixture's state folder in PEER_STATE and PROTOCOL_JSON.
"""
import base64
import http.client
import json
import os
import subprocess
import sys
import unittest
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Tools", "Peers"))
import peerlib  # noqa: E402

STATE = os.environ.get("PEER_STATE", "")
PROTOCOL = peerlib.load_protocol(os.environ["PROTOCOL_JSON"]) if "PROTOCOL_JSON" in os.environ else None


class PaymentWire(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not STATE or PROTOCOL is None:
            raise unittest.SkipTest("PEER_STATE and PROTOCOL_JSON name the fixture")
        deployment = peerlib.read_deployment(STATE)
        names = PROTOCOL["Deployment"]
        cls.base = urllib.parse.urlsplit(deployment[names["PlatformAddress"]])
        cls.ca = deployment[names["CaFile"]]
        cls.store_key = deployment[names["StoreKeyFile"]]
        cls.p = PROTOCOL["PlatformService"]

    def connect(self):
        return http.client.HTTPSConnection(self.base.hostname, self.base.port,
                                           context=peerlib.client_context(self.ca), timeout=5)

    def call(self, service, parameters):
        # As the clients write it: "callPara" first, then "serviceName".
        body = '{"%s":%s,"%s":"%s"}' % (self.p["ParameterMember"], json.dumps(parameters, separators=(",", ":")),
                                        self.p["ServiceMember"], service)
        connection = self.connect()
        connection.request("POST", self.p["CallPath"], body=body.encode("utf-8"),
                           headers={"Content-Type": "application/x-www-form-urlencoded"})
        answer = connection.getresponse()
        data = answer.read()
        connection.close()
        return answer.status, data

    def signed_receipt(self, transaction, product="gems.60"):
        text = "transaction=%s&product=%s&quantity=1&date=1797466548123" % (transaction, product)
        der = subprocess.run(["openssl", "dgst", "-sha256", "-sign", self.store_key], input=text.encode(),
                             capture_output=True, check=True).stdout
        return text + "&signature=" + base64.b64encode(der).decode()

    def upload(self, receipt):
        token = base64.b64encode(receipt.encode()).decode()
        status, data = self.call("inAppPurchaseJson", {"productId": "gems.60", "token": token, "currency": "\u00a5"})
        self.assertEqual(status, 200)
        return json.loads(data)

    def last(self):
        return peerlib.read_log(os.path.join(STATE, "requests.jsonl"))[-1]

    def test_a_signed_receipt_is_confirmed_once_per_transaction(self):
        p = self.p
        receipt = self.signed_receipt("t-1")
        doc = self.upload(receipt)
        self.assertEqual(doc[p["ResultCode"]], p["SuccessCode"])
        self.assertEqual(doc[p["ResultObjects"]], {"transaction": "t-1", "product": "gems.60", "uploads": 1})
        record = self.last()
        self.assertEqual(record["members"], [p["ParameterMember"], p["ServiceMember"]])
        self.assertEqual(record["parameters"]["currency"], "\u00a5")
        again = self.upload(receipt)
        self.assertEqual((again[p["ResultCode"]], again[p["ResultObjects"]]["uploads"]), ("0", 2))

    def test_forged_and_altered_receipts_are_refused(self):
        receipt = self.signed_receipt("t-2")
        for label, bad in (("altered", receipt.replace("quantity=1", "quantity=5")),
                           ("unsigned", "transaction=t-3&product=p&quantity=1&date=1&signature=AAAA"),
                           ("no signature", "transaction=t-4&product=p&quantity=1&date=1")):
            with self.subTest(label):
                doc = self.upload(bad)
                self.assertEqual(doc[self.p["ResultCode"]], "1")
                self.assertTrue(self.last()["receipt"].startswith("refused"))

    def test_a_receipt_for_another_product_is_refused_and_credits_nothing(self):
        p = self.p
        cheap = self.signed_receipt("t-5", product="gems.6")
        doc = self.upload(cheap)
        self.assertEqual(doc[p["ResultCode"]], "1")
        self.assertEqual(self.last()["receipt"], "refused: the receipt is for another product")
        self.assertNotIn("credited", self.last())
        # The transaction was not counted: its own product's upload is the first.
        token = base64.b64encode(cheap.encode()).decode()
        status, data = self.call("inAppPurchaseJson", {"productId": "gems.6", "token": token, "currency": "\u00a5"})
        self.assertEqual((status, json.loads(data)[p["ResultObjects"]]["uploads"]), (200, 1))
        self.assertTrue(self.last()["credited"])

    def test_both_result_shapes_and_faults(self):
        p = self.p
        status, data = self.call("getPayChannel", {"gameName": "g", "udid": "d"})
        doc = json.loads(data)
        self.assertEqual((status, doc[p["ResultCode"]], doc[p["ResultObjects"]]["channels"][0]["pcId"]), (200, "0", 3))
        self.assertEqual(self.call("getPayChannel", {})[0], 500)
        doc = json.loads(self.call("getPayChannelProduct", {"pcId": "3"})[1])
        self.assertEqual(doc, {"code": 7, "message": "no products", "data": []})
        self.assertEqual(self.call("unionPurchaseJson", {})[1], b"")
        self.assertRaises(ValueError, json.loads, self.call("unionPurchaseJson", {})[1])
        doc = json.loads(self.call("unionPurchaseJson", {})[1])
        self.assertEqual(doc[p["ResultObjects"]]["TN"], "201612170001")

    def test_a_body_that_is_not_a_call_is_refused(self):
        connection = self.connect()
        connection.request("POST", self.p["CallPath"], body=b"callPara=1")
        answer = connection.getresponse()
        answer.read()
        connection.close()
        self.assertEqual(answer.status, 400)
        self.assertIn("not a service call", self.last()["error"])

    def test_a_password_never_reaches_the_record(self):
        # The log-in call's password, in a call and in a body that is no call.
        secret = self.p["ParamSecret"]
        self.call(self.p["Service1"], {"name": "ana", secret: "pw-in-a-call"})
        self.assertEqual(self.last()["parameters"], {"name": "ana", secret: "(secret)"})
        connection = self.connect()
        connection.request("POST", self.p["CallPath"], body=('{"%s": "pw-in-no-call"' % secret).encode())
        connection.getresponse().read()
        connection.close()
        with open(os.path.join(STATE, "requests.jsonl"), encoding="utf-8") as record:
            text = record.read()
        self.assertNotIn("pw-in-a-call", text)
        self.assertNotIn("pw-in-no-call", text)

    def pay_page(self, query):
        connection = self.connect()
        connection.request("GET", self.p["PayPath"] + "?" + query)
        answer = connection.getresponse()
        page = answer.read().decode("utf-8")
        connection.close()
        return answer.status, page

    def test_both_pay_page_routes_open_an_order_and_anything_else_is_refused(self):
        # The native payment's route: its members, then the fixed two.
        status, page = self.pay_page("productId=gems.60&merchantOrderId=o%2F1&payment_channel=Alipay&"
                                     "clientType=iosNewWindow")
        self.assertEqual(status, 200)
        record = self.last()
        self.assertEqual((record["route"], record["status"]), ("native", 200))
        self.assertIn(["merchantOrderId", "o/1"], record["query"])
        self.assertIn('<p id="order">%s</p>' % record["order"], page)
        # The platform library's route: eight members in their order.
        library = ("udid=d1&gameRoleId=r7&userName=ana&gameName=korva&productId=%3Cgems%3E&payment_channel=card&"
                   "clientType=Iphone&releaseChannel=AppStore")
        status, page = self.pay_page(library)
        second = self.last()
        self.assertEqual((status, second["route"]), (200, "library"))
        self.assertNotEqual(second["order"], record["order"])
        self.assertIn('<p id="product">&lt;gems&gt;</p>', page)
        refused = [
            "productId=gems.60",                                        # no channel pair
            "payment_channel=Alipay&clientType=iosNewWindow",           # no product
            "productId=a&clientType=iosNewWindow&payment_channel=Alipay",  # pair out of order
            "productId=a&productId=b&payment_channel=Alipay&clientType=iosNewWindow",
            library.replace("udid=d1&gameRoleId=r7", "gameRoleId=r7&udid=d1"),
            library.replace("productId=%3Cgems%3E", "productId="),
        ]
        for query in refused:
            with self.subTest(query=query):
                status, _ = self.pay_page(query)
                self.assertEqual((status, self.last()["route"]), (400, None))

if __name__ == "__main__":
    unittest.main(verbosity=2)
