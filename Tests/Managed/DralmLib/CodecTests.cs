using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using System.Threading;
using Dralm;
using Dralm.Plugin;
using KorvaTest;

namespace DralmLib.Tests
{
    // The library's JSON reader and writer, its URL codec and the request
    // signer, with Python's urllib and hmac as the oracles where one exists.
    public class CodecTests
    {
        static string Show(object value)
        {
            if (value == null)
                return "null";
            if (value is string)
                return "s:" + value;
            if (value is long)
                return "l:" + ((long)value).ToString(CultureInfo.InvariantCulture);
            if (value is double)
                return "d:" + ((double)value).ToString("R", CultureInfo.InvariantCulture);
            if (value is bool)
                return "b:" + value;
            List<object> list = value as List<object>;
            if (list != null)
            {
                List<string> items = new List<string>();
                foreach (object item in list)
                    items.Add(Show(item));
                return "[" + string.Join(",", items.ToArray()) + "]";
            }
            Dictionary<string, object> members = value as Dictionary<string, object>;
            if (members != null)
            {
                List<string> items = new List<string>();
                foreach (KeyValuePair<string, object> m in members)
                    items.Add(m.Key + "=" + Show(m.Value));
                return "{" + string.Join(",", items.ToArray()) + "}";
            }
            return "?" + value.GetType().Name;
        }

        [Test]
        public void TheReaderMapsAndToleratesAsSpecified()
        {
            string[,] cases = {
                {"", "null"}, {"   ", "null"}, {"{}", "{}"}, {"[]", "[]"},
                {"12", "l:12"}, {"-7", "l:-7"}, {"12.5", "d:12.5"}, {"1e3", "l:1000"}, {"abc", "null"},
                {"true", "b:True"}, {" false ", "b:False"}, {"null", "null"},
                {"{\"a\":1,\"a\":2}", "{a=l:2}"}, {"{\"a\" 1}", "null"}, {"[1,:,2]", "[l:1,null,l:2]"},
                {"\"open", "s:open"}, {"\"a\\u4e2D\\n\\/\\q\"", "s:a\u4e2d\n/"},
                {"{\"x\":[1,{\"y\":null}],\"z\":\"t\"} trailing", "{x=[l:1,{y=null}],z=s:t}"},
                {"[1,2", "null"}, {"{\"a\":", "null"}, {"12x", "l:0"},
                // Whole numbers past 64 bits do not wrap to the other sign.
                {"9223372036854775807", "l:9223372036854775807"}, {"9223372036854775808", "l:0"}, {"1e19", "l:0"},
                {"-9223372036854775808", "l:-9223372036854775808"},
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 1], Show(Json.Deserialize(cases[i, 0])), "reading " + cases[i, 0]);
            Assert.IsNull(Json.Deserialize(null));
            Assert.Throws<FormatException>(() => Json.Deserialize("\"\\uzzzz\""));
            Assert.Throws<FormatException>(() => Json.Deserialize("\"\\u12"));
            // A sign or a base prefix in the four digits is the same refusal,
            // not another exception or a value.
            foreach (string escape in new[] {"-12a", "+12a", "0x41", " 41 "})
                Assert.Throws<FormatException>(() => Json.Deserialize("\"\\u" + escape + "\""));
        }

        [Test]
        public void NumbersReadTheSameUnderAnyCulture()
        {
            CultureInfo before = Thread.CurrentThread.CurrentCulture;
            try
            {
                Thread.CurrentThread.CurrentCulture = CultureInfo.GetCultureInfo("de-DE");
                Assert.AreEqual("[d:12.5,l:1000]", Show(Json.Deserialize("[12.5,1e3]")));
                Assert.AreEqual("[0.25,1.5]", Json.Serialize(new object[] {0.25f, 1.5}));
            }
            finally
            {
                Thread.CurrentThread.CurrentCulture = before;
            }
        }

        [Test]
        public void TheReaderStopsAtAFixedDepth()
        {
            string deep = new string('[', 100000) + new string(']', 100000);
            Assert.IsNull(Json.Deserialize(deep), "too deep reads as null, without exhausting the stack");
            string ok = new string('[', Json.MaxDepth) + new string(']', Json.MaxDepth);
            Assert.IsNotNull(Json.Deserialize(ok), "the limit itself is read");
            Assert.IsNull(Json.Deserialize("[" + ok + "]"), "one past the limit is not");
            StringBuilder broken = new StringBuilder("[");
            for (int i = 0; i < 2 * Json.MaxDepth; ++i)
                broken.Append("{\"a\" 1},");
            Assert.IsNotNull(Json.Deserialize(broken.Append("[1]]").ToString()), "an unreadable object does not leave its depth counted");
        }

        [Test]
        public void TheWriterSpellsValuesAsSpecified()
        {
            Dictionary<string, object> doc = new Dictionary<string, object>();
            doc["list"] = new List<object> {1, "a/b", 'c'};
            doc["flag"] = true;
            doc["none"] = null;
            doc["text"] = "\u4e2d\"\\\b\f\n\r\t~\u007f";
            doc["n"] = new object[] {(byte)7, (short)-3, 4000000000u, long.MinValue, 0.1f, 2.5m, 1e21};
            Assert.AreEqual("{\"list\":[1,\"a/b\",\"c\"],\"flag\":true,\"none\":null," +
                            "\"text\":\"\\u4e2d\\\"\\\\\\b\\f\\n\\r\\t~\\u007f\"," +
                            "\"n\":[7,-3,4000000000,-9223372036854775808,0.1,2.5,1E+21]}", Json.Serialize(doc));
            Assert.AreEqual("\"" + Guid.Empty + "\"", Json.Serialize(Guid.Empty), "other values as their text");
            Assert.AreEqual(1e21, (double)Json.Deserialize("1.0e21"), "a written double reads back");
        }

        [Test]
        public void TheUrlCodecEncodesAndDecodesAsSpecified()
        {
            UrlCodec codec = new UrlCodec();
            string[,] encode = {
                {"a b&c", "a%20b%26c"}, {"Az09-_.!~*'()", "Az09-_.!~*'()"}, {"\u4e2d", "%E4%B8%AD"}, {"+/=?%", "%2B%2F%3D%3F%25"},
                {"\u00e9", "%C3%A9"},
            };
            for (int i = 0; i < encode.GetLength(0); ++i)
                Assert.AreEqual(encode[i, 1], codec.Encode(encode[i, 0]), "encoding " + encode[i, 0]);
            string[,] decode = {
                {"a%20b", "a b"}, {"%u4E2D", "\u4e2d"}, {"a+b c/d", "abcd"}, {"%E4%B8%AD", "\u00e4\u00b8\u00ad"}, {"%4a%4A", "JJ"},
            };
            for (int i = 0; i < decode.GetLength(0); ++i)
                Assert.AreEqual(decode[i, 1], codec.Decode(decode[i, 0]), "decoding " + decode[i, 0]);
            foreach (string cut in new[] {"%", "%4", "%u12"})
                Assert.Throws<IndexOutOfRangeException>(() => codec.Decode(cut));
            // Python's quote with the same kept marks is the oracle for texts of every kind.
            string sample = "Gr\u00fc\u00dfe, \u4e16\u754c! 1+1=2 & ~x*y 'q' (z) /p?";
            Assert.AreEqual(Support.Python("import sys, json, urllib.parse; print(urllib.parse.quote(json.load(open(sys.argv[1])), safe=\"-_.!~*'()\"))", sample),
                            codec.Encode(sample));
        }

        [Test]
        public void TimestampsAreWholeUtcSeconds()
        {
            Assert.AreEqual("1000000000", RequestSigner.Timestamp(new DateTime(2001, 9, 9, 1, 46, 40, DateTimeKind.Utc)));
            Assert.AreEqual("0", RequestSigner.Timestamp(new DateTime(1970, 1, 1, 0, 0, 0, 999, DateTimeKind.Utc)));
        }

        // The oracle builds the OAuth 1.0 base text on its own: pairs sorted by
        // code point, values trimmed, escaped with the codec's kept marks
        // except "*", then HMAC-SHA1 keyed with the secret and "&".
        const string SignOracle =
            "import sys, json, hmac, hashlib, base64, urllib.parse\n" +
            "address, secret, params = json.load(open(sys.argv[1]))\n" +
            "enc = lambda s: urllib.parse.quote(s, safe=\"-_.!~'()\")\n" +
            "text = '&'.join(enc(k) + '=' + enc((v or '').strip()) for k, v in sorted(params.items()))\n" +
            "base = 'POST' + enc(address) + '&' + enc(text)\n" +
            "mac = hmac.new((secret + '&').encode(), base.encode(), hashlib.sha1).digest()\n" +
            "print(enc(base64.b64encode(mac).decode()))";

        [Test]
        public void TheSignatureIsTheHmacOfTheSortedParameters()
        {
            string address = "https://localhost:1/api/signed?x=1";
            string secret = "s3cr\u00e9t";
            Dictionary<string, string> forward = new Dictionary<string, string>();
            forward["b"] = "  two words ";
            forward["a*"] = "\u4e2d&=+~";
            forward["A"] = null;
            forward["Zed"] = "(x)!'*";
            forward["a"] = "1";
            Dictionary<string, string> backward = new Dictionary<string, string>();
            foreach (string key in new[] {"a", "Zed", "A", "a*", "b"})
                backward[key] = forward[key];
            string signature = RequestSigner.Sign(address, secret, forward);
            Assert.IsNotNull(signature);
            Assert.AreEqual(signature, RequestSigner.Sign(address, secret, backward), "the order of adding does not matter");
            CultureInfo before = Thread.CurrentThread.CurrentCulture;
            try
            {
                // A culture whose text comparison orders letters differently.
                Thread.CurrentThread.CurrentCulture = CultureInfo.GetCultureInfo("tr-TR");
                Assert.AreEqual(signature, RequestSigner.Sign(address, secret, forward), "the same under another culture");
            }
            finally
            {
                Thread.CurrentThread.CurrentCulture = before;
            }
            Dictionary<string, object> input = new Dictionary<string, object>();
            foreach (KeyValuePair<string, string> p in forward)
                input[p.Key] = p.Value;
            string oracle = Support.Python(SignOracle, new List<object> {address, secret, input});
            Assert.AreEqual(oracle, signature);
            Assert.AreEqual("", RequestSigner.PercentEncode(null));
        }
    }
}
