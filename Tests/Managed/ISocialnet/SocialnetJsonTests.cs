using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Threading;
using KorvaTest;
using Socialnet;

namespace ISocialnet.Tests
{
    // The SDK codec: what it reads, what it refuses, and what it writes.
    public class SocialnetJsonTests
    {
        // A value's kind and content in one text, so a table can hold both.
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
                return "b:" + ((bool)value ? "true" : "false");
            List<object> list = value as List<object>;
            if (list != null)
            {
                List<string> items = new List<string>();
                foreach (object item in list)
                    items.Add(Show(item));
                return "[" + string.Join(",", items.ToArray()) + "]";
            }
            Dictionary<string, object> map = (Dictionary<string, object>)value;
            List<string> members = new List<string>();
            foreach (KeyValuePair<string, object> m in map)
                members.Add(m.Key + "=" + Show(m.Value));
            return "{" + string.Join(",", members.ToArray()) + "}";
        }

        [Test]
        public void ParsesTheDocumentModel()
        {
            string[,] cases = {
                { "12", "l:12" },
                { "-7", "l:-7" },
                { "1.5", "d:1.5" },
                { "-0.25", "d:-0.25" },
                { "9223372036854775807", "l:9223372036854775807" },
                { "-9223372036854775808", "l:-9223372036854775808" },
                { "true", "b:true" },
                { " \t\r\nfalse", "b:false" },
                { "null", "null" },
                { "\"a\\\"b\\\\c\\/d\"", "s:a\"b\\c/d" },
                { "\"\\b\\f\\n\\r\\t\"", "s:\b\f\n\r\t" },
                { "\"\\u00e9\\u00C9\"", "s:\u00e9\u00c9" },
                { "\"a\\qb\"", "s:ab" },       // an unknown escape drops both characters
                { "\"open", "s:open" },        // the end of the text ends a string
                { "\"tail\\", "s:tail" },      // so does a backslash at the end
                { "{\"a\":1,\"a\":2}", "{a=l:2}" },
                { "{\"a\":[1,\"x\",null,{}],\"b\":{\"c\":true}}", "{a=[l:1,s:x,null,{}],b={c=b:true}}" },
                { "{,,\"a\":1,}", "{a=l:1}" },
                { "[1,,2,]", "[l:1,l:2]" },
                { "[1:2]", "[l:1,null,l:2]" },  // a stray colon appends null
                { "{\"a\",1}", "null" },        // a comma in place of the colon
                { "{\"a\":1", "null" },         // an early end
                { "[1,2", "null" },
                { "{1:2}", "null" },            // a member name that is not a string
                { "nope", "null" },
                { "[nope]", "null" },          // an unknown word ends the array as none
                { "7 trailing", "l:7" },        // text after the value is ignored
                { "", "null" },
            };
            for (int i = 0; i < cases.GetLength(0); i++)
                Assert.AreEqual(cases[i, 1], Show(SocialnetJson.Parse(cases[i, 0])), "parse of " + cases[i, 0]);
            Assert.IsNull(SocialnetJson.Parse(null));
        }

        [Test]
        public void RefusesNumbersAndEscapesThePlatformCannotRead()
        {
            foreach (string text in new[] { "1e3", "-", "12x", "1.2.3", "\"\\u00zz\"" })
                Assert.Throws<FormatException>(() => SocialnetJson.Parse(text));
            Assert.Throws<OverflowException>(() => SocialnetJson.Parse("9223372036854775808"));
            Assert.Throws<EndOfStreamException>(() => SocialnetJson.Parse("\"\\u00e"));
        }

        [Test]
        public void StopsAtAFixedDepth()
        {
            string deep = new string('[', 10000) + new string(']', 10000);
            Assert.IsNull(SocialnetJson.Parse(deep));
            string within = new string('[', SocialnetJson.MaxDepth) + new string(']', SocialnetJson.MaxDepth);
            Assert.IsNotNull(SocialnetJson.Parse(within));
            List<object> nested = new List<object>();
            for (int i = 0; i < SocialnetJson.MaxDepth + 1; i++)
                nested = new List<object> { nested };
            Assert.Throws<ArgumentException>(() => SocialnetJson.Write(nested));
        }

        [Test]
        public void WritesCompactText()
        {
            Dictionary<string, object> map = new Dictionary<string, object>();
            map["a"] = true;
            Assert.AreEqual("{\"a\":true}", SocialnetJson.Write(map));
            Assert.AreEqual("\"\\u00e9\"", SocialnetJson.Write("\u00e9"));
            Assert.AreEqual("\"\\u000b\\u0001\\u007f\"", SocialnetJson.Write("\u000b\u0001\u007f"));
            Assert.AreEqual("\"q\\\"b\\\\ \\b\\f\\n\\r\\t/\"", SocialnetJson.Write("q\"b\\ \b\f\n\r\t/"));
            Assert.AreEqual("null", SocialnetJson.Write(null));
            Assert.AreEqual("\"c\"", SocialnetJson.Write('c'));
            Assert.AreEqual("[1,-2,3,4,5,6,7,8,1.5,2.25,0.5]", SocialnetJson.Write(new List<object> {
                (sbyte)1, (short)-2, (ushort)3, 4, 5u, 6L, 7UL, (byte)8, 1.5f, 2.25, 0.5m }));
            Assert.AreEqual("\"" + new DateTime(2026, 1, 2).ToString() + "\"", SocialnetJson.Write(new DateTime(2026, 1, 2)));
        }

        [Test]
        public void WritesNumbersWithAPointWhateverTheCulture()
        {
            CultureInfo saved = Thread.CurrentThread.CurrentCulture;
            try
            {
                Thread.CurrentThread.CurrentCulture = new CultureInfo("de-DE");
                Assert.AreEqual("1.5", SocialnetJson.Write(1.5));
                Assert.AreEqual("[1234567.25]", SocialnetJson.Write(new List<object> { 1234567.25 }));
                Assert.AreEqual("d:2.5", Show(SocialnetJson.Parse("2.5")));
            }
            finally
            {
                Thread.CurrentThread.CurrentCulture = saved;
            }
        }

        [Test]
        public void WrittenTextParsesBackToTheSameValue()
        {
            Dictionary<string, object> inner = new Dictionary<string, object>();
            inner["x"] = long.MinValue;
            inner["y"] = new List<object> { "", "\u0000\u2603\"", -0.125, false, null };
            Dictionary<string, object> map = new Dictionary<string, object>();
            map["big"] = long.MaxValue;
            map["inner"] = inner;
            map["\u00e9 key"] = "v";
            string text = SocialnetJson.Write(map);
            Assert.AreEqual(Show(map), Show(SocialnetJson.Parse(text)));
            Assert.AreEqual(text, SocialnetJson.Write(SocialnetJson.Parse(text)));
        }
    }
}
