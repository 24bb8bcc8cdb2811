using System;
using GameJson;
using KorvaTest;

namespace AssemblyCSharp.Tests
{
    public class JsonTextTests
    {
        static void FailsWith(string text, string message)
        {
            JsonError error = Assert.Throws<JsonError>(() => JsonText.Parse(text));
            Assert.IsTrue(error.Message.StartsWith(JsonError.Prefix + message), error.Message);
        }

        [Test]
        public static void EmptyTextIsNullAndWhiteSpaceFails()
        {
            Assert.IsNull(JsonText.Parse(null));
            Assert.IsNull(JsonText.Parse(""));
            FailsWith("   ", JsonSyntax.UnexpectedValueMessage);
            FailsWith("[1,", JsonSyntax.UnexpectedValueMessage);
            FailsWith("@", JsonSyntax.UnexpectedValueMessage);
        }

        [Test]
        public static void TheReaderIsLenientAboutCommasAndLiterals()
        {
            Assert.AreEqual("{\"a\":1,\"b\":2}", JsonText.Write(JsonText.Parse("{\"a\":1 \"b\":2,,}")));
            Assert.AreEqual("[1,2]", JsonText.Write(JsonText.Parse("[1,,2,]")));
            JsonData withNull = JsonText.Parse("[1,null]");
            Assert.AreEqual(2, withNull.Count());
            Assert.AreEqual(JsonKind.None, withNull.AsElements()[1].GetKind());
            // Literals are taken by their first letter and length, unchecked.
            Assert.AreEqual("[null,2]", JsonText.Write(JsonText.Parse("[nxyz,2]")));
            Assert.AreEqual("[true,false]", JsonText.Write(JsonText.Parse("[tabc,Fwxyz]")));
            // The four code units after n swallow the closing bracket.
            FailsWith("[n]]", JsonSyntax.UnexpectedValueMessage);
            Assert.AreEqual(123, JsonText.ToInt(JsonText.Parse("123abc")));
            Assert.AreEqual("{\"k\":\"v\"}", JsonText.Write(JsonText.Parse("{\"k\": \"v\"}")));
        }

        [Test]
        public static void SyntaxErrorsNameTheStepAndKeepWhatFollowsOutOfTheMessage()
        {
            FailsWith("{\"k\" x:1}", JsonSyntax.ColonExpectedMessage);
            FailsWith("{\"k\":1 x}", JsonSyntax.UnexpectedInObjectMessage);
            FailsWith("{\"k\":1", JsonSyntax.UnexpectedInObjectMessage);
            FailsWith("{\"k\":\"open", JsonSyntax.UnterminatedStringMessage);
            JsonError error = Assert.Throws<JsonError>(() => JsonText.Parse("{\"k\" secret" + new string('z', 200)));
            Assert.AreEqual("secret" + new string('z', 93), error.Context, "99 code units of context");
            Assert.IsFalse(error.Message.Contains("secret"), "answer text stays out of the message");
            // White space before the colon is valid JSON.
            Assert.AreEqual(1, JsonText.ToInt(JsonText.Parse("{\"k\" \t:1}").Find("k")));
        }

        [Test]
        public static void NestingIsBounded()
        {
            string deep = new string('[', JsonSyntax.MaxDepth) + new string(']', JsonSyntax.MaxDepth);
            Assert.AreEqual(1, JsonText.Parse(deep).Count());
            FailsWith("[" + deep + "]", JsonSyntax.TooDeepMessage);
            FailsWith(new string('[', 100000), JsonSyntax.TooDeepMessage);
        }

        [Test]
        public static void NumbersAreIntsOrDoubles()
        {
            JsonData d = JsonText.Parse("1.5e3");
            Assert.AreEqual(JsonKind.Double, d.GetKind());
            Assert.AreEqual(1500.0, JsonText.ToDouble(d));
            Assert.AreEqual(JsonKind.Double, JsonText.Parse("1e5").GetKind());
            Assert.AreEqual(-42, JsonText.ToInt(JsonText.Parse("-42")));
            // Whole numbers beyond 32 bits are kept as doubles.
            JsonData time = JsonText.Parse("1702345678901");
            Assert.AreEqual(JsonKind.Double, time.GetKind());
            Assert.AreEqual("1702345678901", JsonText.Write(time));
            Assert.Throws<OverflowException>(() => JsonText.Parse("99999999999999999999"));
            Assert.Throws<FormatException>(() => JsonText.Parse("-"));
            Assert.Throws<FormatException>(() => JsonText.Parse("1-2"));
        }

        [Test]
        public static void StringEscapes()
        {
            string[,] cases = {
                {"\"a\\qb\"", "a\\qb"},
                {"\"\\u0041\"", "A"},
                {"\"x\\\\\"", "x\\"},
                {"\"\\\"q\\/\\b\\f\\n\\r\\t\"", "\"q/\b\f\n\r\t"},
                {"\"\u00e9\u4e2d\"", "\u00e9\u4e2d"},
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 1], JsonText.ToDisplayString(JsonText.Parse(cases[i, 0])), cases[i, 0]);
            Assert.Throws<FormatException>(() => JsonText.Parse("\"\\uzz12\""));
        }

        [Test]
        public static void LoopTurnsAreBounded()
        {
            int saved = JsonSyntax.MaxLoopSteps;
            try
            {
                Assert.AreEqual(100000, saved);
                JsonSyntax.MaxLoopSteps = 3;
                // Members and elements count; white space and commas do not.
                Assert.AreEqual(3, JsonText.Parse("{\"a\":1, \"b\":2,,  \"c\":3     }").Count());
                FailsWith("{\"a\":1,\"b\":2,\"c\":3,\"d\":4}", JsonSyntax.ObjectTooLongMessage);
                Assert.AreEqual(3, JsonText.Parse("[1,2,3,,,   ]").Count());
                FailsWith("[1,2,3,4]", JsonSyntax.ArrayTooLongMessage);
            }
            finally
            {
                JsonSyntax.MaxLoopSteps = saved;
            }
            Assert.AreEqual(0, JsonText.Parse("{" + new string(' ', 300000) + "}").Count(), "long white space is read");
        }

        [Test]
        public static void WriterIsCompactAndReadsBack()
        {
            JsonData body = new JsonData();
            body.SetMember("a", JsonText.FromInt(1));
            body.SetMember("b", JsonText.FromString("x"));
            body.SetMember("c", new JsonData());
            body.SetMember("d", null);
            Assert.AreEqual("{\"a\":1,\"b\":\"x\",\"c\":null,\"d\":null}", JsonText.Write(body));
            Assert.AreEqual("{}", JsonText.Write(JsonData.SetKind(JsonKind.Object)));
            Assert.AreEqual("[]", JsonText.Write(JsonData.SetKind(JsonKind.Array)));
            Assert.AreEqual("null", JsonText.Write(null));

            JsonData two = JsonText.Parse(JsonText.Write(JsonText.FromDouble(2)));
            Assert.AreEqual(JsonKind.Int, two.GetKind());
            JsonData half = JsonText.Parse(JsonText.Write(JsonText.FromDouble(0.5)));
            Assert.AreEqual(JsonKind.Double, half.GetKind());
            Assert.AreEqual(0.1 + 0.2, JsonText.ToDouble(JsonText.Parse(JsonText.Write(JsonText.FromDouble(0.1 + 0.2)))));

            string awkward = "q\"b\\s/\b\f\n\r\t\u0001\u00e9";
            Assert.AreEqual(awkward, JsonText.ToDisplayString(JsonText.Parse(JsonText.Write(JsonText.FromString(awkward)))));
        }

        [Test]
        public static void NonFiniteDoublesAreRefusedAndControlCharactersEscaped()
        {
            foreach (double bad in new[] {double.NaN, double.PositiveInfinity, double.NegativeInfinity})
            {
                JsonData list = new JsonData();
                list.Append(JsonText.FromDouble(bad));
                JsonError error = Assert.Throws<JsonError>(() => JsonText.Write(list));
                Assert.IsTrue(error.Message.EndsWith(JsonSyntax.NotFiniteMessage));
            }
            Assert.AreEqual("\"a\\u0001\\u001f\\n\"", JsonText.Write(JsonText.FromString("a\u0001\u001f\n")));
        }

        [Test]
        public static void ScalarConversions()
        {
            Assert.IsTrue(JsonText.ToBool(JsonText.FromString("0")));
            Assert.IsFalse(JsonText.ToBool(JsonText.FromInt(0)));
            Assert.IsFalse(JsonText.ToBool(JsonText.Parse("[]")));
            Assert.IsTrue(JsonText.ToBool(JsonText.Parse("[0]")));
            Assert.IsFalse(JsonText.ToBool(null));
            Assert.IsFalse(JsonText.ToBool(new JsonData()));
            Assert.AreEqual(0, JsonText.ToInt(JsonText.Parse("{\"a\":1}")));
            Assert.AreEqual(12, JsonText.ToInt(JsonText.FromString("12")));
            Assert.AreEqual(2, JsonText.ToInt(JsonText.FromDouble(2.5)));
            Assert.AreEqual(4, JsonText.ToInt(JsonText.FromDouble(3.5)));
            Assert.AreEqual(1, JsonText.ToInt(JsonText.FromBool(true)));
            Assert.AreEqual(0, JsonText.ToInt(new JsonData()));
            Assert.Throws<FormatException>(() => JsonText.ToInt(JsonText.FromString("twelve")));
            Assert.AreEqual("True", JsonText.ToDisplayString(JsonText.FromBool(true)));
            Assert.AreEqual("1.5", JsonText.ToDisplayString(JsonText.FromDouble(1.5)));
            Assert.AreEqual(JsonData.ArrayText, JsonText.ToDisplayString(JsonText.Parse("[]")));
            Assert.IsNull(JsonText.ToDisplayString(null));
        }
    }
}
