using System;
using System.Collections.Generic;
using com.attribution.sdk;
using KorvaTest;

namespace FirstPass.Tests
{
    public class ResponseDataTests
    {
        [Test]
        public static void ReadsKindFlagsAndTexts()
        {
            ResponseData data = ResponseData.FromText("{\"kind\":\"event\",\"ok\":\"0\",\"message\":42,\"body\":true}");
            Assert.AreEqual(ResponseData.ActivityKind.Event, data.Kind.Value);
            Assert.AreEqual("event", data.KindText);
            Assert.IsTrue(data.Success.Value, "the text 0 is a non-empty text, so true");
            Assert.IsFalse(data.WillRetry.HasValue, "a missing flag is not present");
            Assert.AreEqual("42", data.Message);
            Assert.AreEqual("true", data.Body);
            Assert.IsNull(data.DeviceId);
        }

        [Test]
        public static void UnknownKindsArraysAndBracketlessTexts()
        {
            ResponseData noKind = ResponseData.FromText("{\"ok\":\"true\"}");
            Assert.AreEqual(ResponseData.ActivityKind.Unknown, noKind.Kind.Value);
            Assert.AreEqual("unknown", noKind.KindText);
            Assert.AreEqual(ResponseData.ActivityKind.Unknown, ResponseData.KindOf("Event"), "case-sensitive");

            ResponseData array = ResponseData.FromText("[\"event\"]");
            Assert.AreEqual(ResponseData.ActivityKind.Unknown, array.Kind.Value);
            Assert.IsFalse(array.Success.HasValue);
            Assert.IsNull(array.Message);

            ResponseData none = ResponseData.FromText("no brackets");
            Assert.IsFalse(none.Kind.HasValue);
            Assert.IsNull(none.KindText);
            Assert.Throws<Exception>(() => ResponseData.FromText("]"));
        }
    }

    public class PlainJsonTests
    {
        [Test]
        public static void ReadsPlainValues()
        {
            Assert.IsNull(PlainJson.Read(null));
            Assert.IsNull(PlainJson.Read(""));
            Assert.IsNull(PlainJson.Read("   "));
            Dictionary<string, object> map = (Dictionary<string, object>)PlainJson.Read("{\"a\":1,\"b\":[2.5,true]}");
            Assert.AreEqual(1L, map["a"]);
            List<object> b = (List<object>)map["b"];
            Assert.AreEqual(2.5, b[0]);
            Assert.AreEqual(true, b[1]);
            Assert.AreEqual(0L, PlainJson.Read("1e5"));
            Assert.AreEqual(1500.0, PlainJson.Read("1.5e3"));
            Assert.IsNull(PlainJson.Read("[1, nope]"));
            Assert.IsNull(PlainJson.Read("{\"a\":1"), "cut off");
            Dictionary<string, object> unquoted = (Dictionary<string, object>)PlainJson.Read("{9key\":1}");
            Assert.IsTrue(unquoted.ContainsKey("key"), "the first character of a key is taken as its quote");
            Assert.IsNull(PlainJson.Read("{key\":1}"), "a key starting with a letter is a word that is no JSON word");
            Assert.AreEqual("A\u00e9", PlainJson.Read("\"\\u0041\u00e9\""));
            Assert.Throws<FormatException>(() => PlainJson.Read("[1 : 2]"));
            Assert.IsNull(PlainJson.Read(new string('[', 100000)), "runaway nesting reads as absent");
            Assert.IsNotNull(PlainJson.Read(new string('[', 500) + new string(']', 500)));
            Assert.Throws<FormatException>(() => PlainJson.Read("\"\\u00zz\""));
            // A sign or a base prefix is no hexadecimal digit either: the
            // same conversion error, not another kind of failure or a value.
            foreach (string notHex in new[] {"\"\\u-123\"", "\"\\u0x41\"", "\"\\u 123\""})
                Assert.Throws<FormatException>(() => PlainJson.Read(notHex));
            Assert.Throws<FormatException>(() => PlainJson.Read("\"\\u00"));
        }

        [Test]
        public static void WritesCompactText()
        {
            Assert.AreEqual("[\"a\\\"b\",7,null]", PlainJson.Write(new List<object> {"a\"b", 7, null}));
            Assert.AreEqual("\"\\u0100\\u007f/\"", PlainJson.Write("\u0100\u007f/"));
            Assert.AreEqual(3L, PlainJson.Read(PlainJson.Write(3.0)), "an integral double reads back as an integer");
            Assert.AreEqual(0.25, PlainJson.Read(PlainJson.Write(0.25f)));
            Assert.AreEqual("{\"k\":\"x\"}", PlainJson.Write(new Dictionary<string, object> {{"k", 'x'}}));
            Assert.AreEqual("\"" + typeof(PlainJsonTests).ToString() + "\"", PlainJson.Write(typeof(PlainJsonTests)));
        }

        // The writer's exponent forms keep a decimal point, so the reader,
        // which reads a number without one as an integer, reads them back as
        // the same double.
        [Test]
        public static void EveryFiniteDoubleSurvivesTheWriterAndTheReader()
        {
            double[] numbers = {1e-5, 1e-7, 3e-10, 0.1, 123.456, 1e20, 1.5e300, double.MaxValue, 2.2250738585072014e-308,
                                1e-310, double.Epsilon, -1e-5, -3e-10, -1e20, -double.MaxValue, -double.Epsilon, 1e15, 0.0};
            foreach (double number in numbers)
            {
                string text = PlainJson.Write(number);
                object read = PlainJson.Read(text);
                Assert.IsNotNull(read, text);
                Assert.AreEqual(number, Convert.ToDouble(read), number.ToString("R") + " written as " + text);
                if (number != Math.Floor(number) || Math.Abs(number) >= 1e15)
                    Assert.IsTrue(read is double, text + " reads back as a double");
            }
            foreach (float number in new[] {1e-5f, -3e-10f, 1e20f, float.Epsilon, float.MaxValue})
            {
                string text = PlainJson.Write(number);
                Assert.AreEqual(number, (float)Convert.ToDouble(PlainJson.Read(text)), text);
            }
            List<object> list = (List<object>)PlainJson.Read(PlainJson.Write(new List<object> {1e-5, -1e-7}));
            Assert.AreEqual(2, list.Count);
            Assert.AreEqual(1e-5, list[0]);
            Assert.AreEqual(-1e-7, list[1]);
        }

        [Test]
        public static void NumbersAreCultureFreeAndFinite()
        {
            // JSON numbers take a point whatever the thread's culture uses.
            System.Globalization.CultureInfo saved = System.Threading.Thread.CurrentThread.CurrentCulture;
            System.Threading.Thread.CurrentThread.CurrentCulture = new System.Globalization.CultureInfo("de-DE");
            try
            {
                Assert.AreEqual("[2.5,-0.125,12345678]", PlainJson.Write(new List<object> {2.5, -0.125f, 12345678}));
                List<object> read = (List<object>)PlainJson.Read("[2.5,1234]");
                Assert.AreEqual(2.5, read[0]);
                Assert.AreEqual(1234L, read[1]);
            }
            finally
            {
                System.Threading.Thread.CurrentThread.CurrentCulture = saved;
            }
            // NaN and the infinities have no JSON text: writing one is refused.
            foreach (object number in new object[] {double.NaN, float.PositiveInfinity, double.NegativeInfinity})
                Assert.Throws<ArgumentException>(() => PlainJson.Write(new List<object> {number}));
        }
    }
}
