using System;
using System.Collections;
using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using KorvaTest;

namespace AssemblyCSharp.Tests
{
    // The game services' plain parts, run without the engine: the common
    // enumerator form, the vertex lists, the text, time and icon helpers, the
    // shared answer, the console's line trimming and level check, and the
    // requester's header rule.
    public class ServicesCoreTests
    {
        // Counts from its creation argument up to a limit, one value per step.
        sealed class CountUp : ScriptEnumerable<object>
        {
            public int start, limit;
            readonly int m_StartAtCreation;
            int m_Next;

            public CountUp(int start, int limit)
            {
                this.start = m_StartAtCreation = start;
                this.limit = limit;
            }

            protected override int SuspensionPoints { get { return 1; } }

            protected override ScriptEnumerable<object> CreateFresh() { return new CountUp(m_StartAtCreation, limit); }

            protected override bool Resume(int from)
            {
                if (from == 0)
                    m_Next = start;
                if (m_Next >= limit)
                    return false;
                return Suspend(1, m_Next++);
            }
        }

        // Throws at its first step; holds an inner enumerator that Dispose
        // must release first.
        sealed class Thrower : CoroutineObject
        {
            public bool innerDisposed;

            sealed class Inner : IDisposable
            {
                readonly Thrower m_Owner;
                public Inner(Thrower owner) { m_Owner = owner; }
                public void Dispose() { m_Owner.innerDisposed = true; }
            }

            public Thrower() { inner = new Inner(this); }

            protected override int SuspensionPoints { get { return 2; } }

            protected override bool Resume(int from) { throw new InvalidOperationException("body fails"); }
        }

        [Test]
        public void EnumeratorObjectsFollowTheStateTable()
        {
            GrowList<Vector3> list = new GrowList<Vector3>();
            list.Add(new Vector3(1, 2, 3));
            GrowListEnumerator<Vector3> walk = (GrowListEnumerator<Vector3>)list.GetEnumerator();
            Assert.AreEqual(0, walk.state, "created, body not started");
            Assert.IsTrue(walk.MoveNext());
            Assert.AreEqual(1, walk.state, "suspended at its point");
            Assert.AreEqual(new Vector3(1, 2, 3), walk.Current);
            list.Add(new Vector3(4, 5, 6));
            Assert.IsTrue(walk.MoveNext(), "an element added during the walk is seen");
            Assert.AreEqual(new Vector3(4, 5, 6), ((IEnumerator)walk).Current);
            Assert.IsFalse(walk.MoveNext());
            Assert.AreEqual(-1, walk.state);
            Assert.IsFalse(walk.MoveNext(), "a finished object stays finished");
            Assert.AreEqual(new Vector3(4, 5, 6), walk.Current, "the current value keeps its last content");
            Assert.Throws<NotSupportedException>(() => walk.Reset());
            Assert.IsFalse(new GrowList<Vector2>().GetEnumerator().MoveNext(), "no storage ends at once");

            Thrower thrower = new Thrower();
            Assert.Throws<InvalidOperationException>(() => thrower.MoveNext());
            Assert.AreEqual(-1, thrower.state, "a body that throws leaves the object finished");
            Assert.IsFalse(thrower.MoveNext());
            Thrower suspended = new Thrower();
            suspended.state = 2;
            suspended.Dispose();
            Assert.IsTrue(suspended.innerDisposed, "Dispose releases the inner enumerator");
            Assert.AreEqual(-1, suspended.state);
        }

        [Test]
        public void AnEnumerableHandsItselfOutOnceThenFreshObjects()
        {
            CountUp sequence = new CountUp(3, 6);
            Assert.AreEqual(-2, sequence.state);
            IEnumerator<object> first = sequence.GetEnumerator();
            Assert.IsTrue(object.ReferenceEquals(sequence, first), "the first enumeration uses the object itself");
            Assert.AreEqual(0, sequence.state);
            Assert.IsTrue(first.MoveNext());
            sequence.start = 100;
            IEnumerator second = ((IEnumerable)sequence).GetEnumerator();
            Assert.IsFalse(object.ReferenceEquals(sequence, second), "one taken while another runs is fresh");
            List<int> values = new List<int>();
            while (second.MoveNext())
                values.Add((int)second.Current);
            Assert.AreEqual("3,4,5", string.Join(",", values.ConvertAll(v => v.ToString()).ToArray()),
                            "a fresh object starts from the creation arguments");
            Assert.AreEqual(3, first.Current);
        }

        [Test]
        public void VertexListsGrowFromThirtyTwoAndShareTheirArray()
        {
            GrowList<Color32> colours = new GrowList<Color32>();
            // The first addition makes 32 slots, the 33rd 64, the 65th 128.
            int[][] steps = { new[] { 1, 32 }, new[] { 32, 32 }, new[] { 33, 64 }, new[] { 64, 64 }, new[] { 65, 128 } };
            foreach (int[] step in steps)
            {
                while (colours.count < step[0])
                    colours.Add(new Color32((byte)colours.count, 0, 0, 255));
                Assert.AreEqual(step[1], colours.items.Length, "after " + step[0] + " additions");
            }
            Assert.AreEqual(new Color32(40, 0, 0, 255), colours.GetAt(40), "growth keeps the elements");

            GrowList<Vector4> five = new GrowList<Vector4>();
            for (int i = 0; i < 5; ++i)
                five.Add(new Vector4(i, i, i, i));
            Vector4[] shared = five.ToTrimmedArray();
            Assert.AreEqual(5, shared.Length);
            Assert.IsTrue(object.ReferenceEquals(shared, five.items), "the list keeps the array it hands out");
            shared[0] = new Vector4(9, 9, 9, 9);
            Assert.AreEqual(new Vector4(9, 9, 9, 9), five.GetAt(0));
            Assert.IsNull(new GrowList<Vector3>().ToTrimmedArray());

            GrowList<Vector2> stale = new GrowList<Vector2>();
            stale.Add(new Vector2(1, 1));
            stale.Add(new Vector2(2, 2));
            stale.Clear();
            Assert.AreEqual(new Vector2(1, 1), stale.GetAt(0), "slots past the count keep stale content");
            Assert.AreEqual(Vector2.zero, stale.PopLast(), "popping an empty list gives the zero value");
            stale.SetAt(31, new Vector2(5, 5));
            Assert.Throws<IndexOutOfRangeException>(() => stale.GetAt(32));
            Assert.Throws<NullReferenceException>(() => new GrowList<Vector3>().GetAt(0));

            GrowList<Vector3> points = new GrowList<Vector3>();
            points.Add(new Vector3(1, 0, 0));
            points.Add(new Vector3(0, 1, 0));
            Assert.IsTrue(points.Contains(new Vector3(0, 1, 0)), "equality is component-wise");
            Assert.IsFalse(points.Contains(new Vector3(0, 1, 1)));
        }

        [Test]
        public void FillReplacesDigitPlaceholders()
        {
            object[][] cases = {
                new object[] { "a$0b$1", new object[] { "x", "y" }, "axby" },
                new object[] { "a$0b$1", new object[] { "x" }, "axb$1" },
                new object[] { "0$ apples", new object[] { 5 }, "5 apples" },
                new object[] { "$$0", new object[] { "z" }, "$z" },
                new object[] { "1$2", new object[] { "p", "q" }, "1$2" },
                new object[] { "$0$1", new object[] { "$1", "w" }, "$1w" },
                new object[] { "no marks", new object[0], "no marks" },
                new object[] { "end$", new object[] { "x" }, "end$" },
            };
            foreach (object[] c in cases)
                Assert.AreEqual(c[2], TextFormat.Fill((string)c[0], (object[])c[1], false), (string)c[0]);
            Assert.AreEqual(TextFormat.RightToLeftMark + "ax" + TextFormat.RightToLeftMark,
                            TextFormat.Fill("a$0", new object[] { "x" }, true));
        }

        [Test]
        public void IconPathsFoldSharedIdsAndVariants()
        {
            string[][] cases = {
                new[] { "9107", "3", IconPath.IconFolder + "9106" },
                new[] { "9125", "3", IconPath.IconFolder + "9121" },
                new[] { "9126", "3", IconPath.IconFolder + "9126" },
                new[] { "7012", "3", IconPath.IconFolder + "12" },
                new[] { "7000", "3", IconPath.IconFolder + "0_3" },
                new[] { "0", "4", IconPath.IconFolder + "0_4" },
                new[] { "70123", "3", IconPath.IconFolder + "70123" },
            };
            foreach (string[] c in cases)
                Assert.AreEqual(c[2], IconPath.Resolve(c[0], c[1]), c[0]);
            Assert.AreEqual(31, IconPath.IconFolder.Length);
            Assert.AreEqual(IconPath.IconFolder + "0_0", IconPath.ForId("0"));
            Assert.AreEqual(IconPath.LargeFolder + "12", IconPath.ResolveLarge("7012"));
            Assert.AreEqual(IconPath.LargeFolder + "9111", IconPath.ResolveLarge("9114"));
            Assert.Throws<FormatException>(() => IconPath.Resolve("card", "0"));
        }

        [Test]
        public void TimeTextsAndUnixTime()
        {
            Assert.AreEqual("01:00:00", TimeFormat.FormatClock(90000), "a day wraps into the hidden date");
            Assert.AreEqual("00:00:00", TimeFormat.FormatClock(-5));
            Assert.AreEqual("1d1h1m", TimeFormat.FormatDuration(90061, "d:h:m"));
            Assert.AreEqual("2h", TimeFormat.FormatDuration(7230, "d:h:m"));
            Assert.AreEqual("", TimeFormat.FormatDuration(59, "d:h:m"));
            Assert.Throws<IndexOutOfRangeException>(() => TimeFormat.FormatDuration(60, "d:h"));

            DateTime read = Common.FromUnixText("86400");
            Assert.AreEqual(DateTimeKind.Local, read.Kind);
            Assert.AreEqual(new DateTime(1970, 1, 2, 0, 0, 0, DateTimeKind.Utc), read.ToUniversalTime());
            Assert.AreEqual(86400, Common.ToUnixSeconds(read), "a local time converts back through UTC");
            Assert.AreEqual(3600, Common.ToUnixSeconds(new DateTime(1970, 1, 1, 1, 0, 0, DateTimeKind.Utc)));
            long now = Common.UnixNow();
            long expected = (long)(DateTime.UtcNow - new DateTime(1970, 1, 1, 0, 0, 0, DateTimeKind.Utc)).TotalSeconds;
            Assert.IsTrue(Math.Abs(now - expected) <= 2, now + " against " + expected);

            Assert.AreEqual("", Common.ShortCode(Common.NoShortCode));
            Assert.AreEqual("011", Common.ShortCode("36"));
            Assert.AreEqual("4MP", Common.ShortCode("5694"));
            Assert.AreEqual(Common.ShortCode("5694"), Common.ShortCode("12345694"), "only the last four digits count");
            Assert.Throws<FormatException>(() => Common.ShortCode("12ab"));
        }

        [Test]
        public void MarkupScannerFindsTheLeadingElementsEnd()
        {
            Assert.AreEqual(0, MarkupScanner.FindElementEnd("plain <b>x</b>"));
            string text = "<b>bold</b> rest";
            Assert.AreEqual(11, MarkupScanner.FindElementEnd(text));
            Assert.AreEqual("bold", MarkupScanner.GetInnerText());
            string quoted = "<font face=\"a>b\">in</font>!";
            Assert.AreEqual(quoted.Length - 1, MarkupScanner.FindElementEnd(quoted), "a quoted '>' does not end the tag");
            Assert.AreEqual("in", MarkupScanner.GetInnerText());
            string nested = "<b><i>x</i>y</b>z";
            Assert.AreEqual(16, MarkupScanner.FindElementEnd(nested));
            Assert.AreEqual("xy", MarkupScanner.GetInnerText());
            Assert.AreEqual(0, MarkupScanner.FindElementEnd("<u>x</u>"), "an unknown tag closes nothing");
        }

        static JsonData Answer(string json) { return JsonText.Parse(json); }

        [Test]
        public void TheSharedAnswerReadsItsMembers()
        {
            Response r = new Response();
            r.SetRoot(Answer("{\"code\":1,\"data\":{\"n\":2},\"msg\":\"ok\",\"time\":77,\"path\":\"/p\",\"" +
                             ProtocolNames.Members.Extra + "\":\"sale\"}"));
            Assert.IsTrue(r.IsSuccess());
            Assert.AreEqual("sale", r.GetExtra());
            Assert.AreEqual("2", r.GetData().Find("n").ToText());
            Assert.IsNull(r.GetMessage(), "a success has no message");
            Assert.AreEqual(77, r.GetTime());
            Assert.AreEqual("/p", r.GetPathText());
            r.handled = true;
            Assert.IsFalse(r.IsSuccess(), "a handled answer is no success");
            Assert.IsNull(r.GetData());

            r.SetRoot(Answer("{\"code\":0,\"msg\":\"refused\",\"errno\":\"1314\",\"" + ProtocolNames.Members.Extra + "\":\"sale\"}"));
            Assert.IsFalse(r.IsSuccess());
            Assert.IsNull(r.GetExtra(), "a failed answer has no extra text");
            Assert.IsNull(r.GetData());
            Assert.AreEqual("refused", r.GetMessage());
            Assert.AreEqual("1314", r.GetErrorNumberText());

            object[][] codes = {
                new object[] { "{\"msg\":\"no code\"}", 0 }, new object[] { "{\"code\":\"x\"}", 0 },
                new object[] { "{\"code\":[1]}", 0 }, new object[] { "{\"code\":\"1\"}", 1 }, new object[] { "[1]", 0 },
            };
            foreach (object[] c in codes)
            {
                r.SetFailure(null);
                r.SetRoot(Answer((string)c[0]));
                Assert.AreEqual(c[1], r.GetCode(), (string)c[0]);
            }

            r.SetFailure("timed out");
            Assert.IsTrue(r.IsEmpty());
            Assert.AreEqual("timed out", r.GetMessage());
            Assert.IsNull(r.GetErrorNumberText());

            r.SetRoot(Answer("{\"code\":1,\"server_time\":\"2026-12-17-10-30-05\",\"version\":{\"v\":3},\"notices\":[]}"));
            Assert.AreEqual(new DateTime(2026, 12, 17, 10, 30, 5), r.GetServerTime());
            Assert.IsNotNull(r.GetVersionInfo());
            Assert.AreEqual(0, r.GetNotices().Count());
            r.SetRoot(Answer("{\"code\":1,\"server_time\":\"2026-12\"}"));
            Assert.IsTrue(Math.Abs((r.GetServerTime() - DateTime.Now).TotalSeconds) < 5, "too few parts give the device time");
            r.SetRoot(Answer("{\"code\":1}"));
            Assert.IsTrue(Math.Abs((r.GetServerTime() - DateTime.Now).TotalSeconds) < 5);
            Assert.IsNull(r.GetVersionInfo());

            Response2 second = new Response2();
            second.SetRoot(Answer("{\"status\":0}"));
            Assert.IsTrue(second.IsSuccess());
            second.SetRoot(Answer("{\"status\":10006}"));
            Assert.AreEqual(10006, second.GetCode());
            Assert.IsFalse(second.IsSuccess());
            second.SetFailure("down");
            Assert.IsFalse(second.IsSuccess());
            // A code that is there but no number is a failure, though it reads 0.
            object[][] seconds = {
                new object[] { "{\"status\":\"0\"}", true }, new object[] { "{\"other\":1}", true },
                new object[] { "{\"status\":\"refused\"}", false }, new object[] { "{\"status\":[0]}", false },
                new object[] { "{\"status\":{}}", false },
            };
            foreach (object[] c in seconds)
            {
                second.SetRoot(Answer((string)c[0]));
                Assert.AreEqual(c[1], second.IsSuccess(), (string)c[0]);
                Assert.AreEqual(0, second.GetCode(), (string)c[0]);
            }
        }

        [Test]
        public void ConsoleTrimsToItsLastDisplayLinesAndRefusesBadLevels()
        {
            System.Text.StringBuilder text = new System.Text.StringBuilder();
            for (int i = 0; i < 150; ++i)
                text.Append("line " + i + "\n");
            string kept = DebugConsole.TrimToLines(text.ToString(), text.ToString(), 100);
            Assert.IsTrue(kept.StartsWith("line 50\n", StringComparison.Ordinal), kept.Substring(0, 20));
            Assert.IsTrue(kept.EndsWith("line 149\n", StringComparison.Ordinal));
            // A long line the label wrapped counts as two display lines.
            string wrapped = "first long line\nsecond\nthird\n";
            Assert.AreEqual("third\n", DebugConsole.TrimToLines(wrapped, "first long\nline\nsecond\nthird\n", 1));
            Assert.AreEqual("a\n", DebugConsole.TrimToLines("  a\n", "a\n", 100), "leading blanks go");
            // Empty lines are no display lines; the last line needs no break.
            Assert.AreEqual("b\n", DebugConsole.TrimToLines("a\n\n\nb\n", "a\n\n\nb\n", 1));
            Assert.AreEqual("a\n\n\nb\n", DebugConsole.TrimToLines("a\n\n\nb\n", "\na\n\n\nb\n\n", 2));
            Assert.AreEqual("c", DebugConsole.TrimToLines("a\nb\nc", "a\nb\nc", 1));

            int level;
            Assert.AreEqual(DebugConsole.MissingLevelText, DebugConsole.ParseLevel(new[] { "level" }, 3, out level));
            Assert.AreEqual(22, DebugConsole.MissingLevelText.Length);
            Assert.AreEqual(15, DebugConsole.BadLevelText.Length);
            string[] bad = { "3", "-1", "x", "99999999999" };
            foreach (string word in bad)
                Assert.AreEqual(DebugConsole.BadLevelText, DebugConsole.ParseLevel(new[] { "level", word }, 3, out level), word);
            Assert.IsNull(DebugConsole.ParseLevel(new[] { "level", "2" }, 3, out level));
            Assert.AreEqual(2, level);
        }

        [Test]
        public void EveryRequestPathIsARegistryPath()
        {
            HashSet<string> registry = new HashSet<string>();
            foreach (System.Reflection.FieldInfo f in typeof(ProtocolNames.Paths).GetFields())
                registry.Add((string)f.GetRawConstantValue());
            System.Reflection.FieldInfo[] entries = typeof(RequestPaths).GetFields();
            Assert.AreEqual(35, entries.Length, "the table holds the server's 35 shared operations");
            HashSet<string> texts = new HashSet<string>();
            foreach (System.Reflection.FieldInfo f in entries)
            {
                Assert.IsTrue(registry.Contains((string)f.GetValue(null)), f.Name);
                Assert.IsTrue(texts.Add((string)f.GetValue(null)), "one entry a path: " + f.Name);
            }
        }

        [Test]
        public void TheEchoValueGoesBackOnlyToTheHostThatSetIt()
        {
            Hashtable shared = new Hashtable();
            shared[ProtocolNames.Headers.EchoRequest] = "session-1";
            shared[ProtocolNames.Headers.Content] = ProtocolNames.HeaderValues.Content;
            string[][] cases = {
                new[] { "https://127.0.0.1:4430/api/cards?rid=1000", "yes" },
                new[] { "https://127.0.0.1:5000/other", "yes" },
                new[] { "https://elsewhere.example/api/cards", "no" },
                new[] { "https://127.0.0.1.elsewhere.example/api", "no" },
                new[] { "not an address", "no" },
            };
            foreach (string[] c in cases)
            {
                Hashtable sent = HttpRequester.HeadersFor(shared, "127.0.0.1", c[0]);
                Assert.AreEqual(c[1] == "yes", sent.ContainsKey(ProtocolNames.Headers.EchoRequest), c[0]);
                Assert.AreEqual(ProtocolNames.HeaderValues.Content, sent[ProtocolNames.Headers.Content], c[0]);
            }
            Assert.IsTrue(shared.ContainsKey(ProtocolNames.Headers.EchoRequest), "the shared table keeps its entries");
            Assert.AreEqual("127.0.0.1", HttpRequester.HostOf("https://127.0.0.1:4430/x"));
        }

        // The bridge document's value search: the first member equal to the
        // node is removed, a pending member counting as null; no match
        // removes nothing.
        [Test]
        public void AnObjectNodeRemovesTheFirstMemberEqualToTheNode()
        {
            BlackBerryIAP.JSONObject holder = new BlackBerryIAP.JSONObject();
            BlackBerryIAP.JSONNode value = new BlackBerryIAP.JSONValue("v");
            holder.Add("a", new BlackBerryIAP.JSONValue("other"));
            holder.Add("b", value);
            Assert.IsTrue((object)holder.Remove((BlackBerryIAP.JSONNode)value) == (object)value);
            Assert.AreEqual(1, holder.Count);
            Assert.IsTrue((object)holder.Remove((BlackBerryIAP.JSONNode)new BlackBerryIAP.JSONValue("v")) == null, "an equal text is another node");
            Assert.IsTrue((object)holder.Remove((BlackBerryIAP.JSONNode)null) == null, "no member is pending");
            Assert.AreEqual(1, holder.Count);

            holder.Add("pending", new BlackBerryIAP.JSONPendingNode(null));
            BlackBerryIAP.JSONNode removed = holder.Remove((BlackBerryIAP.JSONNode)null);
            Assert.IsTrue(removed is BlackBerryIAP.JSONPendingNode, "the pending member matches null");
            Assert.AreEqual(1, holder.Count);
            Assert.AreEqual("other", (string)holder["a"]);
        }
    }
}
