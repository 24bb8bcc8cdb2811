using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using KorvaTest;

namespace AssemblyCSharp.Tests
{
    // The second-store bridge: its requests, its answer handlers, and the
    // bridge's own JSON document with its walks and binary form.
    public class SecondStoreBridgeTests
    {
        static BlackBerryIAP.JSONNode Parse(string text)
        {
            return BlackBerryIAP.JSONReader.Parse(text);
        }

        [Test]
        public void EveryRequestReportsCodeThreeThroughItsFailureEvent()
        {
            List<string> seen = new List<string>();
            Action<BlackBerryIAP.ErrorEventArgs> purchase = e => seen.Add("purchase:" + e.errorCode + ":" + e.requestId + ":" + e.errorText);
            Action<BlackBerryIAP.ErrorEventArgs> price = e => seen.Add("price:" + e.errorCode);
            Action<BlackBerryIAP.ErrorEventArgs> existing = e => seen.Add("existing:" + e.errorCode);
            Action<BlackBerryIAP.ErrorEventArgs> valid = e => seen.Add("valid:" + e.errorCode);
            Action<BlackBerryIAP.ErrorEventArgs> cancel = e => seen.Add("cancel:" + e.errorCode);
            Assert.AreEqual(0, BlackBerryIAP.RequestPrice("x")); // no subscriber: only 0
            BlackBerryIAP.PurchaseFailed += purchase;
            BlackBerryIAP.PriceFailed += price;
            BlackBerryIAP.ExistingPurchasesFailed += existing;
            BlackBerryIAP.IsSubscriptionActiveFailed += valid;
            BlackBerryIAP.CancelSubscriptionFailed += cancel;
            try
            {
                int sum = BlackBerryIAP.RequestPurchase("a", "b", "c", "d", "e", "f", "g") + BlackBerryIAP.RequestPrice("item") +
                          BlackBerryIAP.RequestExistingPurchases() + BlackBerryIAP.RequestIsSubscriptionValid("s") +
                          BlackBerryIAP.RequestCancelSubscription("s");
                BlackBerryIAP.SetConnectionMode(true);
                BlackBerryIAP.SetConnectionMode(false);
                Assert.AreEqual(0, sum);
                Assert.AreEqual("purchase:3:0:" + BlackBerryIAP.UnsupportedMessage + "|price:3|existing:3|valid:3|cancel:3",
                                string.Join("|", seen.ToArray()));
            }
            finally
            {
                BlackBerryIAP.PurchaseFailed -= purchase;
                BlackBerryIAP.PriceFailed -= price;
                BlackBerryIAP.ExistingPurchasesFailed -= existing;
                BlackBerryIAP.IsSubscriptionActiveFailed -= valid;
                BlackBerryIAP.CancelSubscriptionFailed -= cancel;
            }
        }

        [Test]
        public void HandlersFillTheirResults()
        {
            // Without a subscriber the text is not even parsed.
            BlackBerryIAP.HandlePurchaseSuccess("{\"broken");
            BlackBerryIAP.PurchaseEventArgs purchase = null;
            BlackBerryIAP.ExistingPurchasesEventArgs existing = null;
            Action<BlackBerryIAP.PurchaseEventArgs> onPurchase = e => purchase = e;
            Action<BlackBerryIAP.ExistingPurchasesEventArgs> onExisting = e => existing = e;
            BlackBerryIAP.PurchaseSucceeded += onPurchase;
            BlackBerryIAP.ExistingPurchasesSucceeded += onExisting;
            try
            {
                BlackBerryIAP.HandlePurchaseSuccess("{\"requestId\":12}");
                Assert.AreEqual(12, purchase.requestId);
                Assert.IsNull(purchase.memberB);
                Assert.AreEqual("", purchase.spareText);
                BlackBerryIAP.HandleExistingPurchasesSuccess(
                    "{\"requestId\":4,\"purchases\":[{\"purchaseId\":\"p1\",\"sku\":\"s1\"},{\"purchaseId\":\"p2\",\"digitalGoodId\":\"g2\"}]}");
                Assert.AreEqual(4, existing.requestId);
                Assert.AreEqual(2, existing.purchases.Count);
                Assert.AreEqual("p1 s1 p2 g2", existing.purchases[0].memberC + " " + existing.purchases[0].memberF + " " +
                                existing.purchases[1].memberC + " " + existing.purchases[1].memberB);
                Assert.AreEqual(0, existing.extendedPurchases.Count);
                BlackBerryIAP.HandleExistingPurchasesSuccess(
                    "{\"requestId\":5,\"subscriptions\":[{\"purchaseId\":\"q\",\"state\":7,\"endDate\":\"e\"}]}");
                Assert.AreEqual(0, existing.purchases.Count);
                Assert.AreEqual("q 7 e", existing.extendedPurchases[0].memberC + " " + existing.extendedPurchases[0].memberG +
                                " " + existing.extendedPurchases[0].memberI);
                Assert.Throws<FormatException>(() => BlackBerryIAP.HandlePurchaseSuccess("[1]"));
            }
            finally
            {
                BlackBerryIAP.PurchaseSucceeded -= onPurchase;
                BlackBerryIAP.ExistingPurchasesSucceeded -= onExisting;
            }
        }

        [Test]
        public void ErrorAnswersRaiseOnlyForPendingRequests()
        {
            List<string> seen = new List<string>();
            Action<BlackBerryIAP.ErrorEventArgs> price = e => seen.Add(e.requestId + ":" + e.errorCode + ":" + e.errorText);
            BlackBerryIAP.PriceFailed += price;
            try
            {
                BlackBerryIAP.HandleRequestError("{\"requestId\":901,\"errorCode\":9,\"errorText\":\"no\"}");
                Assert.AreEqual(0, seen.Count);
                BlackBerryIAP.AddPendingRequest(901, BlackBerryIAP.RequestTypes.Price, "gem");
                BlackBerryIAP.HandleRequestError("{\"requestId\":901,\"errorCode\":9,\"errorText\":\"no\"}");
                BlackBerryIAP.HandleRequestError("{\"requestId\":901,\"errorCode\":9,\"errorText\":\"again\"}");
                Assert.AreEqual("901:9:no", string.Join("|", seen.ToArray()));
                Assert.IsFalse(BlackBerryIAP.IsPricePending(901));
            }
            finally
            {
                BlackBerryIAP.PriceFailed -= price;
            }
        }

        [Test]
        public void ParsesAndWritesText()
        {
            BlackBerryIAP.JSONNode doc = Parse("{\"a\":\"x\",\"b\":{\"c\":\"1\"}}");
            Assert.AreEqual("{\"a\":\"x\",\"b\":{\"c\":\"1\"}}", doc.ToString());
            Assert.AreEqual("{\n  \"a\":\"x\",\n  \"b\":{\n    \"c\":\"1\"\n  }\n}", doc.ToString(""));
            Assert.AreEqual("{\"n\":\"123\",\"t\":\"true\",\"z\":\"null\"}", Parse("{\"n\":123,\"t\":true,\"z\":null}").ToString());
            Assert.AreEqual("{}", Parse("{\"a\":\"\"}").ToString());
            Assert.IsNull((object)Parse(""));
            Assert.AreEqual("{\"k\":\"1\"}", Parse("{\" k \":\"1\"}").ToString());
            Assert.AreEqual("{\" k \":\"1\",\"m\":\"2\"}", Parse("{\" k \":\"1\",\"m\":\"2\"}").ToString());
            Assert.AreEqual("[\"a\\tb\\u0001\",\"\\\\\\\"\"]", Parse("[\"a\\tb\\u0001\",\"\\\\\\\"\"]").ToString().Replace("\u0001", "\\u0001"));
            Assert.Throws<Exception>(() => Parse("[1]]"));
            Assert.Throws<Exception>(() => Parse("[\"open]"));
            Assert.Throws<FormatException>(() => Parse("[\"\\uzzzz\"]"));
            Assert.Throws<ArgumentOutOfRangeException>(() => Parse("[\"\\u12"));
            // A text cut right after a backslash is the parser's own refusal,
            // not a read past the text.
            foreach (string cut in new[] {"[\"\\", "{\"a\":\"x\\"})
            {
                Exception error = Assert.Throws<Exception>(() => Parse(cut));
                Assert.AreEqual(typeof(Exception), error.GetType(), cut);
                Assert.AreEqual("The JSON text ends inside an escape.", error.Message, cut);
            }
            Assert.Throws<Exception>(() => Parse(new string('[', 100000)));
            // Half a surrogate pair, read from a u escape, saves in the binary
            // form as the replacement character instead of failing the save.
            BlackBerryIAP.JSONNode lone = Parse("{\"k\\ud800\":\"v\\udc00w\"}");
            BlackBerryIAP.JSONNode saved = BlackBerryIAP.JSONNode.LoadFromBase64(lone.SaveToBase64());
            Assert.AreEqual("{\"k\ufffd\":\"v\ufffdw\"}", saved.ToString());
            BlackBerryIAP.JSONNode back = Parse(doc.ToString(""));
            Assert.AreEqual(doc.ToString(), back.ToString());
        }

        [Test]
        public void PendingNodesAttachOnWrite()
        {
            BlackBerryIAP.JSONNode array = Parse("[\"1\",\"2\"]");
            BlackBerryIAP.JSONNode missing = array[5];
            Assert.IsTrue(missing == null);
            Assert.IsTrue(missing.Equals(null));
            Assert.AreEqual(0, missing.AsInt);
            Assert.AreEqual("[\"1\",\"2\",\"0\"]", array.ToString());

            BlackBerryIAP.JSONNode obj = Parse("{}");
            Assert.AreEqual(0, obj["count"].AsInt);
            Assert.AreEqual("{\"count\":\"0\"}", obj.ToString());
            obj["a"]["b"].AsInt = 7;
            Assert.AreEqual("{\"count\":\"0\",\"a\":{\"b\":\"7\"}}", obj.ToString());
            Assert.IsNull((string)obj["nothing"]);
            Assert.AreEqual("{\"count\":\"0\",\"a\":{\"b\":\"7\"}}", obj.ToString()); // a text read attaches nothing

            BlackBerryIAP.JSONObject bag = new BlackBerryIAP.JSONObject();
            bag.Add("", new BlackBerryIAP.JSONValue("v"));
            foreach (KeyValuePair<string, BlackBerryIAP.JSONNode> member in bag)
                Assert.IsTrue(Guid.Parse(member.Key) != Guid.Empty);
            Assert.IsTrue(new BlackBerryIAP.JSONValue("0").AsBool);
            Assert.IsFalse(new BlackBerryIAP.JSONValue("").AsBool);
        }

        [Test]
        public void NodeWalks()
        {
            BlackBerryIAP.JSONNode doc = Parse("{\"a\":[\"1\",\"2\"],\"b\":\"3\",\"c\":[]}");
            List<string> seen = new List<string>();
            foreach (BlackBerryIAP.JSONNode n in doc["a"].Children)
                seen.Add(n.Value);
            foreach (object n in (BlackBerryIAP.JSONArray)doc["a"])
                seen.Add(((BlackBerryIAP.JSONNode)n).Value);
            foreach (BlackBerryIAP.JSONNode n in doc.Children)
                seen.Add(n.ToString());
            foreach (object pair in (BlackBerryIAP.JSONObject)doc)
                seen.Add(((KeyValuePair<string, BlackBerryIAP.JSONNode>)pair).Key);
            foreach (BlackBerryIAP.JSONNode n in doc["b"].Children)
                seen.Add("text child");
            foreach (BlackBerryIAP.JSONNode n in doc["c"].Children)
                seen.Add("empty child");
            Assert.AreEqual("1,2,1,2,[\"1\",\"2\"],\"3\",[],a,b,c", string.Join(",", seen.ToArray()));

            IEnumerator<BlackBerryIAP.JSONNode> walk = doc["a"].Children.GetEnumerator();
            Assert.IsTrue(walk.MoveNext());
            walk.Dispose();
            Assert.IsFalse(walk.MoveNext());
        }

        [Test]
        public void BinaryFormRoundTripsAndChecksEveryCount()
        {
            BlackBerryIAP.JSONNode doc = Parse("{\"i\":\"5\",\"f\":\"1.5\",\"t\":\"abc\",\"b\":\"true\",\"l\":[\"-3\",\"x\"]}");
            MemoryStream stream = new MemoryStream();
            doc.SaveToStream(stream);
            byte[] bytes = stream.ToArray();
            Assert.AreEqual(2, (int)bytes[0]);                 // object tag
            Assert.AreEqual(5, BitConverter.ToInt32(bytes, 1)); // member count
            Assert.AreEqual(4, (int)bytes[7]);                  // "5": integer tag after the key "i"
            Assert.AreEqual(7, (int)bytes[14]);                 // "1.5": single tag after the key "f"
            BlackBerryIAP.JSONNode back = BlackBerryIAP.JSONNode.LoadFromBase64(doc.SaveToBase64());
            Assert.AreEqual(doc.ToString(), back.ToString());

            // A cut form fails at every length, and so does a forged count or
            // length, before it is read.
            for (int cut = 0; cut < bytes.Length; cut++)
            {
                byte[] part = new byte[cut];
                Array.Copy(bytes, part, cut);
                Assert.Throws<Exception>(() => BlackBerryIAP.JSONNode.LoadFromStream(new MemoryStream(part)));
            }
            byte[] hugeCount = { 1, 0xff, 0xff, 0xff, 0x7f };
            byte[] negativeCount = { 2, 0xff, 0xff, 0xff, 0xff };
            byte[] hugeText = { 3, 0xff, 0xff, 0xff, 0xff, 0x07, (byte)'a' };
            byte[] badTag = { 9 };
            foreach (byte[] forged in new[] { hugeCount, negativeCount, hugeText, badTag })
                Assert.Throws<Exception>(() => BlackBerryIAP.JSONNode.LoadFromStream(new MemoryStream(forged)));
            List<byte> deep = new List<byte>();
            for (int i = 0; i < 1000; i++)
                deep.AddRange(new byte[] { 1, 1, 0, 0, 0 });
            Assert.Throws<Exception>(() => BlackBerryIAP.JSONNode.LoadFromStream(new MemoryStream(deep.ToArray())));
            Assert.Throws<Exception>(() => doc.SaveToCompressedBase64());

            // A stream that cannot tell its length (a pipe, a download): a
            // text cut short is refused, not read as a shorter text.
            for (int cut = 0; cut < bytes.Length; cut++)
            {
                byte[] part = new byte[cut];
                Array.Copy(bytes, part, cut);
                Assert.Throws<Exception>(() => BlackBerryIAP.JSONNode.LoadFromStream(new OneWayStream(part)));
            }
            byte[] longText = { 3, 0xc0, 0x84, 0x3d, (byte)'a' }; // a million bytes announced, one there
            Assert.Throws<Exception>(() => BlackBerryIAP.JSONNode.LoadFromStream(new OneWayStream(longText)));
            Assert.AreEqual(doc.ToString(), BlackBerryIAP.JSONNode.LoadFromStream(new OneWayStream(bytes)).ToString());
        }

        // Reads its bytes once, front to back, and cannot seek.
        class OneWayStream : Stream
        {
            readonly MemoryStream inner;
            public OneWayStream(byte[] bytes) { inner = new MemoryStream(bytes); }
            public override bool CanRead { get { return true; } }
            public override bool CanSeek { get { return false; } }
            public override bool CanWrite { get { return false; } }
            public override long Length { get { throw new NotSupportedException(); } }
            public override long Position
            {
                get { throw new NotSupportedException(); }
                set { throw new NotSupportedException(); }
            }
            public override void Flush() { }
            public override int Read(byte[] buffer, int offset, int count) { return inner.Read(buffer, offset, count); }
            public override long Seek(long offset, SeekOrigin origin) { throw new NotSupportedException(); }
            public override void SetLength(long value) { throw new NotSupportedException(); }
            public override void Write(byte[] buffer, int offset, int count) { throw new NotSupportedException(); }
        }
    }
}
