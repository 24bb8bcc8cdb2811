using System;
using System.Collections.Generic;
using System.IO;
using NodeJson;
using KorvaTest;

namespace FirstPass.Tests
{
    public class NodeJsonTests
    {
        [Test]
        public static void MissingMembersAnswerPendingNodesThatCreateOnWrite()
        {
            JSONMapNode map = new JSONMapNode();
            JSONNode missing = map.GetMember("x");
            Assert.IsTrue(JSONNode.IsSame(missing, null));
            Assert.IsTrue(missing == null, "a pending node equals null");
            Assert.AreEqual("", missing.GetText());
            Assert.AreEqual(0, missing.Count());
            Assert.IsNull(JSONNode.TextOf(missing), "TextOf a pending node is absent, not empty");
            Assert.AreEqual(0, map.Count(), "reading changes nothing");

            Assert.AreEqual(0, map.GetMember("n").GetInt());
            Assert.AreEqual("0", map.GetMember("n").GetText(), "a typed read adds the member with its default");
            map.GetMember("t").GetText();
            Assert.AreEqual(1, map.Count(), "reading a text adds nothing");

            map.GetMember("a").GetMember("b").SetInt(7);
            JSONNode a = map.GetMember("a");
            Assert.IsTrue(a is JSONMapNode, "the missing container above is created");
            Assert.AreEqual(7, a.GetMember("b").GetInt());

            JSONListNode list = new JSONListNode();
            JSONNode past = list.GetAt(3);
            Assert.IsTrue(past is JSONPendingNode);
            past.SetDouble(1.5);
            Assert.AreEqual(1, list.Count());
            Assert.AreEqual(1.5, list.GetAt(0).GetDouble());
            Assert.IsTrue(ReferenceEquals(map.GetAt(9), null), "a map's positional read past the end is absent");
        }

        [Test]
        public static void MapsKeepInsertionOrderAndMakeKeysForEmptyOnes()
        {
            JSONMapNode map = new JSONMapNode();
            map.AddMember("k", "one");
            map.AddMember("k", "two");
            Assert.AreEqual(1, map.Count());
            Assert.AreEqual("two", map.GetMember("k").GetText());
            map.AddMember("", "anon");
            string generated = null;
            foreach (KeyValuePair<string, JSONNode> member in map)
                generated = member.Key;
            Assert.AreEqual(36, generated.Length);
            Assert.IsTrue(generated == generated.ToLowerInvariant());
            map.SetMember("z", "last");
            Assert.AreEqual("last", map.GetAt(2).GetText());
            Assert.AreEqual("two", map.RemoveAt(0).GetText());
            Assert.AreEqual("anon", map.GetAt(0).GetText());
            Assert.AreEqual("last", map.GetMember("z").GetText(), "positions are kept right after a removal");
        }

        [Test]
        public static void TextNodesConvertOnDemand()
        {
            Assert.IsTrue(new JSONTextNode("0").GetBool(), "non-empty text that is not a boolean word");
            Assert.IsFalse(new JSONTextNode("  FALSE ").GetBool());
            Assert.IsFalse(new JSONTextNode("").GetBool());
            Assert.AreEqual(0, new JSONTextNode("abc").GetInt());
            Assert.AreEqual(-4, new JSONTextNode(" -4 ").GetInt());
            Assert.AreEqual(0, new JSONTextNode("x").Count());
            Assert.IsTrue(ReferenceEquals(new JSONTextNode("x").GetAt(0), null));
            Assert.AreEqual("true", new JSONTextNode(true).GetText());
            Assert.AreEqual("\"5\"", new JSONTextNode(5).ToText(), "every scalar is written quoted");
        }

        [Test]
        public static void TheReaderKeepsScalarsAsText()
        {
            JSONNode root = JSONNode.Parse("{\"a\":12, \"b\":\"two words\", \"c\":[1, true, null]}");
            Assert.AreEqual("12", root.GetMember("a").GetText());
            Assert.AreEqual("two words", root.GetMember("b").GetText());
            JSONNode c = root.GetMember("c");
            Assert.AreEqual(3, c.Count());
            Assert.AreEqual("true", c.GetAt(1).GetText());
            Assert.AreEqual("null", c.GetAt(2).GetText());

            Assert.AreEqual(0, JSONNode.Parse("{\"e\":\"\"}").Count(), "an empty value is not stored");
            JSONNode cut = JSONNode.Parse("[1,2");
            Assert.AreEqual(1, cut.Count(), "the last value needs a comma or a closing bracket");
            JSONNode inner = JSONNode.Parse("{\"o\":{\"n\":1");
            Assert.IsTrue(inner is JSONMapNode);
            Assert.AreEqual(0, inner.Count());
            Assert.IsTrue(ReferenceEquals(JSONNode.Parse("42"), null));

            Assert.AreEqual("v", JSONNode.Parse("{\" k \":[\"v\"]}").GetMember("k").GetAt(0).GetText());
            Assert.AreEqual("1", JSONNode.Parse("{\" k \":1}").GetMember("k").GetText(), "trimmed before a closing bracket");
            Assert.AreEqual("1", JSONNode.Parse("{\" k \":1,}").GetMember(" k ").GetText(), "kept before a comma");
            Assert.AreEqual("ab\nc", JSONNode.Parse("[\"a\nb\\nc\"]").GetAt(0).GetText());
        }

        [Test]
        public static void ReaderErrors()
        {
            string[] bad = {"]", "{\"a\":\"open", "[\"\\u12zz\"]", "[\"\\", "[\"\\u12", new string('[', 600)};
            foreach (string text in bad)
                Assert.Throws<Exception>(() => JSONNode.Parse(text));
        }

        [Test]
        public static void TextFormsReadBack()
        {
            JSONMapNode map = new JSONMapNode();
            map.SetMember("q", "say \"hi\"\\");
            JSONListNode list = new JSONListNode();
            list.Append("1");
            list.Append("2");
            map.SetMember("l", list);
            Assert.AreEqual("{\"q\":\"say \\\"hi\\\"\\\\\", \"l\":[ \"1\", \"2\" ]}", map.ToText());
            foreach (string text in new[] {map.ToText(), map.ToIndentedText("")})
            {
                JSONNode back = JSONNode.Parse(text);
                Assert.AreEqual("say \"hi\"\\", back.GetMember("q").GetText(), text);
                Assert.AreEqual("2", back.GetMember("l").GetAt(1).GetText(), text);
            }
            Assert.AreEqual("{ \n   \"k\":  \"v\"\n}", MapOf("k", "v").ToIndentedText(""));
            Assert.AreEqual("a\\tb\u0001", JSONNode.Escape("a\tb\u0001"));
        }

        static JSONMapNode MapOf(string key, string value)
        {
            JSONMapNode map = new JSONMapNode();
            map.SetMember(key, value);
            return map;
        }

        static byte[] Bytes(JSONNode node)
        {
            MemoryStream stream = new MemoryStream();
            node.SaveBinary(stream);
            return stream.ToArray();
        }

        [Test]
        public static void BinaryFormPicksTheTypedFormThatReproducesTheText()
        {
            CollectionsEqual(new byte[] {4, 12, 0, 0, 0}, Bytes(new JSONTextNode("12")));
            CollectionsEqual(new byte[] {7, 0, 0, 0xC0, 0x3F}, Bytes(new JSONTextNode("1.5")));
            CollectionsEqual(new byte[] {3, 4, (byte)'T', (byte)'r', (byte)'u', (byte)'e'}, Bytes(new JSONTextNode("True")));
            CollectionsEqual(new byte[] {6, 1}, Bytes(new JSONTextNode("true")));
            CollectionsEqual(new byte[] {2, 1, 0, 0, 0, 1, (byte)'k', 1, 1, 0, 0, 0, 4, 3, 0, 0, 0},
                Bytes(MapOf("k", null).AsMap().Also(m => { JSONListNode l = new JSONListNode(); l.Append("3"); m.SetMember("k", l); })));

            JSONNode back = JSONNode.LoadBase64(Convert.ToBase64String(Bytes(JSONNode.Parse("{\"a\":[\"x\", 2.25]}"))));
            Assert.AreEqual("x", back.GetMember("a").GetAt(0).GetText());
            Assert.AreEqual(2.25, back.GetMember("a").GetAt(1).GetDouble());
            Exception bad = Assert.Throws<Exception>(() => JSONNode.LoadBinary(new MemoryStream(new byte[] {9})));
            Assert.IsTrue(bad.Message.EndsWith("9"), bad.Message);
            Assert.Throws<EndOfStreamException>(() => JSONNode.LoadBinary(new MemoryStream(new byte[] {4, 1, 0})));
            // Counts and lengths beyond the bytes left, and runaway nesting, fail before any allocation.
            byte[][] damaged = {
                new byte[] {1, 0xFF, 0xFF, 0xFF, 0x7F}, new byte[] {2, 0, 0, 0, 0x80}, new byte[] {3, 0xFF, 0xFF, 0xFF, 0xFF, 0x07},
                new byte[] {3, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}};
            foreach (byte[] bytes in damaged)
                Assert.Throws<FormatException>(() => JSONNode.LoadBinary(new MemoryStream(bytes)));
            byte[] deep = new byte[5 * 600];
            for (int i = 0; i < 600; ++i)
                deep[i * 5] = 1;
            for (int i = 0; i < 600; ++i)
                deep[i * 5 + 1] = 1;
            Assert.Throws<FormatException>(() => JSONNode.LoadBinary(new MemoryStream(deep)));
            Assert.Throws<NotSupportedException>(() => JSONNode.LoadCompressed(new MemoryStream()));
        }

        static void CollectionsEqual(byte[] expected, byte[] actual)
        {
            Assert.AreEqual(BitConverter.ToString(expected), BitConverter.ToString(actual));
        }
    }

    static class NodeTestExtensions
    {
        public static JSONMapNode Also(this JSONMapNode map, Action<JSONMapNode> change)
        {
            change(map);
            return map;
        }
    }
}
