using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using GameJson;
using KorvaTest;
using T = ProtocolNames.Territory;

namespace AssemblyCSharp.Tests
{
    // The territory's rules without the engine: the action gates and buys,
    // finish-now, countdown texts, plot levels, surplus and neighbours, the
    // picker's amount, the offer's lines, and the checks a record and every
    // push pass before the map changes.
    public class TerritoryTests
    {
        static readonly string[] Sides = TerritoryRules.SideKeys;

        // A record answer's data: 33 plots (changeable by the callback), four
        // actions, four cooldowns and the board's integers.
        static string RecordText(Action<Dictionary<string, string>> change)
        {
            Dictionary<string, string> parts = new Dictionary<string, string>();
            StringBuilder plots = new StringBuilder("{");
            for (int id = 1; id <= 33; ++id)
            {
                if (id > 1)
                    plots.Append(',');
                string near = id < 33 ? (id + 1).ToString(CultureInfo.InvariantCulture) : "1";
                plots.AppendFormat(CultureInfo.InvariantCulture,
                                   "\"{0}\":{{\"owner\":\"{1}\",\"flag\":0,\"capacity\":100,\"name\":\"P{0}\",\"stock\":{{\"1\":1,\"2\":2,\"3\":3,\"4\":4}},\"neighbours\":\"{2}\"}}",
                                   id, 1 + id % 5, near);
            }
            plots.Append('}');
            parts["plots"] = plots.ToString();
            parts["slots"] = "[" + string.Join(",", new[] { Slot("A", 11), Slot("B", 12), Slot("C", 13), Slot("D", 14) }) + "]";
            parts["cooldowns"] = "[0,30,90,0]";
            parts["side"] = "\"2\"";
            parts["first"] = "{\"1\":12,\"2\":8,\"3\":5,\"4\":8}";
            if (change != null)
                change(parts);
            return "{\"board_no\":\"41\",\"first\":" + parts["first"] + ",\"second\":{\"1\":{\"left\":5}},\"third\":" + parts["plots"] +
                   ",\"slots\":" + parts["slots"] + ",\"cooldowns\":" + parts["cooldowns"] +
                   ",\"b01\":\"2\",\"b02\":\"7\",\"b03\":\"1\",\"b04\":\"3\",\"b05\":\"125\",\"b06\":\"140\",\"b07\":\"9\",\"b08\":\"3\",\"b10\":" +
                   parts["side"] + "}";
        }

        static string Slot(string name, int id)
        {
            return string.Format(CultureInfo.InvariantCulture, "{{\"name\":\"{0}\",\"type\":\"{1}\",\"v2\":\"20\",\"v3\":\"40\",\"v4\":\"60\",\"v5\":\"0\",\"v6\":\"0\"}}", name, id);
        }

        static TerritoryRecord Build(string text, out string why)
        {
            Action<string> saved = PlayerLog.engine;
            PlayerLog.engine = line => { };
            try
            {
                JsonData data = JsonText.Parse(text);
                return TerritoryRecord.Build(RecordBoard.Parse(data), data, out why);
            }
            finally
            {
                PlayerLog.engine = saved;
            }
        }

        [Test]
        public void TheOptionGatesOpenAboveTheirBalances()
        {
            // panel, balance, option A on, option B on (panels 1 and 2 have no B)
            object[,] cases = {
                {1, 150, false, false}, {1, 151, true, false}, {2, 150, false, false}, {2, 151, true, false},
                {3, 160, false, false}, {3, 161, false, true}, {3, 300, false, true}, {3, 301, true, true},
                {4, 161, false, true}, {4, 301, true, true}, {4, 0, false, false},
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                int panel = (int)cases[i, 0], balance = (int)cases[i, 1];
                string label = "panel " + panel + " at " + balance;
                Assert.AreEqual(cases[i, 2], TerritoryRules.OptionAOn(panel, balance), label + ", A");
                Assert.AreEqual(cases[i, 3], TerritoryRules.OptionBOn(panel, balance), label + ", B");
            }
            Assert.IsFalse(TerritoryRules.HasOptionB(2));
            Assert.IsTrue(TerritoryRules.HasOptionB(3));
        }

        [Test]
        public void TheSixBuysNameTheirActionKindAndPrice()
        {
            TerritoryAction a = new TerritoryAction { costKind1 = 40, costKind2 = 15 };
            int[] actions = { 2, 3, 0, 1, 0, 1 };
            int[] kinds = { 1, 1, 1, 1, 2, 2 };
            int[] prices = { 40, 40, 40, 40, 15, 15 };
            for (int h = 0; h < 6; ++h)
            {
                Assert.AreEqual(actions[h], TerritoryRules.BuyAction[h], "handler " + (h + 1));
                Assert.AreEqual(kinds[h], TerritoryRules.BuyKind[h], "handler " + (h + 1));
                Assert.AreEqual(prices[h], TerritoryRules.BuyPrice(h, a), "handler " + (h + 1));
            }
            // An action-ready push with K1 resets the second counter, K2 the first.
            int[] counters = { 1, 0, 3, 2 };
            for (int p = 0; p < 4; ++p)
                Assert.AreEqual(counters[p], TerritoryRules.ReadyCounter[TerritoryRules.SideIndex(Sides[p])], "side " + Sides[p]);
            Assert.AreEqual(-1, TerritoryRules.SideIndex("5"));
            Assert.AreEqual(-1, TerritoryRules.SideIndex(null));
        }

        [Test]
        public void FinishNowCostsTenPerStartedMinuteAndCountdownsShowMinutesWithinTheHour()
        {
            int[,] costs = { {59, 10}, {60, 20}, {120, 30}, {1, 10}, {0, 10}, {125, 30} };
            for (int i = 0; i < costs.GetLength(0); ++i)
                Assert.AreEqual(costs[i, 1], TerritoryRules.FinishNowCost(costs[i, 0]), costs[i, 0] + " s");
            Assert.AreEqual("02:05", TerritoryRules.MinutesSeconds(3725), "62 minutes show as 02");
            Assert.AreEqual("00:00", TerritoryRules.MinutesSeconds(0));
            Assert.AreEqual("00:00", TerritoryRules.MinutesSeconds(-3));
            Assert.AreEqual("01:02:04", TerritoryRules.HoursMinutesSeconds(3724));
            Assert.AreEqual("00:59:59", TerritoryRules.HoursMinutesSeconds(89999), "the whole day is dropped");
        }

        [Test]
        public void PlotLevelsSurplusAndNeighbours()
        {
            string[,] levels = { {"57", "100", "5"}, {"100", "100", "10"}, {"99.99", "100", "9"}, {"0", "100", "0"}, {"5", "0", "0"}, {"x", "100", "0"} };
            for (int i = 0; i < levels.GetLength(0); ++i)
                Assert.AreEqual(levels[i, 2], TerritoryRules.BarLevel(levels[i, 0], levels[i, 1]).ToString(CultureInfo.InvariantCulture), levels[i, 0]);

            // Capacity 100: 70 is not above 0.7 of it, 71 is, on any side.
            Assert.IsFalse(TerritoryRules.IsRich(JsonText.Parse("{\"capacity\":100,\"stock\":{\"1\":70,\"2\":0,\"3\":70,\"4\":10}}")));
            Assert.IsTrue(TerritoryRules.IsRich(JsonText.Parse("{\"capacity\":100,\"stock\":{\"1\":70,\"2\":0,\"3\":0,\"4\":71}}")));
            Assert.IsTrue(TerritoryRules.IsRich(JsonText.Parse("{\"capacity\":\"10\",\"stock\":{\"1\":\"7.5\",\"2\":0,\"3\":0,\"4\":0}}")));

            JsonData plots = JsonText.Parse("{\"1\":{\"owner\":\"2\"},\"2\":{\"owner\":\"3\"},\"3\":{\"owner\":\"5\"},\"4\":{\"owner\":\"3\"}}");
            Assert.IsTrue(TerritoryRules.AnyNeighbourOwnedBy(plots, "2,3,1", 2), "the last entry counts");
            Assert.IsFalse(TerritoryRules.AnyNeighbourOwnedBy(plots, "2,3,4", 2));
            Assert.IsFalse(TerritoryRules.AnyNeighbourOwnedBy(plots, "9,x", 3), "ids the record lacks count as not owned");
            Assert.IsFalse(TerritoryRules.AnyNeighbourOwnedBy(plots, "", 3));
            Assert.IsTrue(TerritoryRules.AnyNeighbourOwnedBy(plots, "4", 3));

            // The side popup's slots: the three other sides, none for owner 5.
            Assert.AreEqual("1,2,4", string.Join(",", TerritoryRules.OtherSides(3)));
            Assert.AreEqual("2,3,4", string.Join(",", TerritoryRules.OtherSides(1)));
            Assert.IsNull(TerritoryRules.OtherSides(5));
            // Plot pictures by owner and flag; another owner keeps the picture.
            Assert.AreEqual(T.PlotPicture3Flag, TerritoryPlot.PictureFor(3, 1));
            Assert.AreEqual(T.PlotPicture3, TerritoryPlot.PictureFor(3, 0));
            Assert.AreEqual(T.PlotPictureNone, TerritoryPlot.PictureFor(5, 1));
            Assert.IsNull(TerritoryPlot.PictureFor(6, 0));
        }

        [Test]
        public void ThePickersAmountIsTheMinimumPlusTheTruncatedShare()
        {
            object[,] cases = { {0.5f, 175}, {1.0f, 250}, {0.999f, 249}, {0f, 100}, {-0.5f, 100}, {1.5f, 250}, {0.01f, 101} };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 1], TerritoryRules.PickerAmount(100, 250, (float)cases[i, 0]), "v " + cases[i, 0]);
            Assert.AreEqual(7, TerritoryRules.PickerAmount(7, 7, 0.6f), "min equal to max");
        }

        [Test]
        public void TheOfferShowsSevenEventsAndAK2EventStopsThePolls()
        {
            StringBuilder events = new StringBuilder("[");
            for (int i = 0; i < 10; ++i)
                events.Append(i > 0 ? "," : "").Append("{\"kind\":\"").Append(i == 2 ? "2" : i == 0 ? "1" : "k" + i).Append("\",\"first\":\"f")
                      .Append(i).Append("\",\"second\":\"s").Append(i).Append("\"}");
            events.Append(']');
            Func<string, string> lookup = key => key == T.OfferEventKey1 ? "one {a}" : key == T.OfferEventKey2 ? "two {a} {b}" : null;
            bool stops;
            List<string> lines = OfferRules.EventLines(JsonText.Parse(events.ToString()), lookup, out stops);
            Assert.AreEqual("one f0|k1|two f2 s2|k3|k4|k5|k6", string.Join("|", lines), "seven lines; the ones after the K2 event still");
            Assert.IsTrue(stops);
            lines = OfferRules.EventLines(JsonText.Parse("[{\"kind\":\"1\",\"first\":\"x\"}]"), lookup, out stops);
            Assert.IsFalse(stops);
            Assert.AreEqual(0, OfferRules.EventLines(null, lookup, out stops).Count);

            string[,] states = { {"0", null}, {"2", T.OfferStateKeyA}, {"3", T.OfferStateKeyA}, {T.OfferStateText, T.OfferStateKeyB},
                                 {"1", T.OfferStateKeyC}, {"4", T.OfferStateKeyD}, {"open", T.OfferStateKeyD} };
            for (int i = 0; i < states.GetLength(0); ++i)
                Assert.AreEqual(states[i, 1], OfferRules.StateKey(states[i, 0]), "state " + states[i, 0]);
        }

        [Test]
        public void ARecordIsBuiltOnlyWhenItsCountsHold()
        {
            string why;
            TerritoryRecord r = Build(RecordText(null), out why);
            Assert.IsNull(why);
            Assert.IsNotNull(r);
            Assert.AreEqual(2, r.sideNumber);
            Assert.AreEqual(7, r.currentPlotId);
            Assert.AreEqual(125, r.countdownSeconds);
            Assert.AreEqual(2, r.extraSlotCount);
            Assert.AreEqual("140,9,3", r.value1 + "," + r.value2 + "," + r.value3);
            Assert.AreEqual(13, r.actions[2].actionId);
            Assert.AreEqual(40, r.actions[2].costKind1);
            Assert.AreEqual(20, r.actions[2].costKind2);
            Assert.AreEqual(60, r.actions[2].cooldown);
            Assert.AreEqual(90, r.Cooldown(2));
            Assert.AreEqual("P33", r.Plot(33).Find(T.PlotName).ToText());

            // Each bad count or number refuses the record.
            Action<Dictionary<string, string>>[] bad = {
                p => p["plots"] = p["plots"].Replace(",\"33\":", ",\"34\":"),
                p => p["plots"] = p["plots"].Substring(0, p["plots"].IndexOf(",\"33\":", StringComparison.Ordinal)) + "}",
                p => p["plots"] = p["plots"].Replace("\"owner\":\"2\"", "\"owner\":\"6\""),
                p => p["plots"] = p["plots"].Replace("\"capacity\":100,\"name\":\"P4\"", "\"capacity\":0,\"name\":\"P4\""),
                p => p["plots"] = p["plots"].Replace("\"neighbours\":\"5\"", "\"neighbours\":\"5,40\""),
                p => p["plots"] = p["plots"].Replace("\"stock\":{\"1\":1,\"2\":2,\"3\":3,\"4\":4}", "\"stock\":{\"1\":1,\"2\":2,\"3\":3}"),
                p => p["slots"] = "[" + Slot("A", 1) + "," + Slot("B", 2) + "," + Slot("C", 3) + "]",
                p => p["cooldowns"] = "[0,30,90]",
                p => p["cooldowns"] = "[0,30,90,-1]",
                p => p["side"] = "\"5\"",
                p => p["side"] = "\"0\"",
                p => p["first"] = "{\"1\":12,\"2\":8,\"3\":5}",
            };
            for (int i = 0; i < bad.Length; ++i)
            {
                Assert.IsNull(Build(RecordText(bad[i]), out why), "case " + i);
                Assert.IsNotNull(why, "case " + i + " names its reason");
            }
        }

        static JsonData SideEntries(string entries, bool success)
        {
            Response answer = new Response();
            answer.root = JsonText.Parse("{\"" + ProtocolNames.Members.Code + "\":" + (success ? "1" : "0") + ",\"" + ProtocolNames.Members.Data +
                                         "\":{\"" + T.SideEntries + "\":" + entries + "}}");
            Action<string> saved = PlayerLog.warning;
            PlayerLog.warning = line => { };
            try
            {
                JsonData data;
                return SideAnswer.Entries(answer, out data);
            }
            finally
            {
                PlayerLog.warning = saved;
            }
        }

        [Test]
        public void TheSideAnswerHoldsExactlyFourObjectEntries()
        {
            string entry = "{\"" + T.SideCode + "\":\"1\",\"" + T.SideMembers + "\":[{},{}]}";
            string four = "[" + entry + "," + entry + "," + entry + "," + entry + "]";
            JsonData list = SideEntries(four, true);
            Assert.IsNotNull(list);
            Assert.AreEqual(2, SideAnswer.Members(list.ItemAt(0)).Count());
            Assert.IsNull(SideAnswer.Members(JsonText.Parse("{\"" + T.SideMembers + "\":\"3\"}")), "a member list that is no array counts none");
            string[] bad = { "[" + entry + "," + entry + "," + entry + "]",
                             "[" + entry + "," + entry + "," + entry + "," + entry + "," + entry + "]", "[" + entry + "," + entry + "," + entry + ",3]",
                             "{}", "[]" };
            foreach (string b in bad)
                Assert.IsNull(SideEntries(b, true), b);
            Assert.IsNull(SideEntries(four, false), "a refused answer fills nothing");
        }

        [Test]
        public void PushesAreCheckedBeforeTheMapChanges()
        {
            string why;
            string[] goodOwners = { "[{\"id\":\"7\",\"owner\":\"2\"}]", "[]", "[{\"id\":\"33\",\"owner\":\"5\"},{\"id\":\"1\",\"owner\":\"4\"}]" };
            foreach (string text in goodOwners)
                Assert.IsNull(TerritoryRules.CheckOwnersPush(TerritoryRules.ParsePush(text, out why)), text);
            string[] badOwners = {
                "[{\"id\":\"34\",\"owner\":\"2\"}]", "[{\"id\":\"0\",\"owner\":\"2\"}]", "[{\"id\":\"07\",\"owner\":\"2\"}]",
                "[{\"id\":\"7\",\"owner\":\"0\"}]", "[{\"id\":\"7\",\"owner\":\"6\"}]", "[{\"id\":\"7\"}]", "{\"id\":\"7\",\"owner\":\"2\"}",
                "[{\"id\":\"7\",\"owner\":\"2\"},{\"id\":\"../1\",\"owner\":\"2\"}]", "[7]",
            };
            foreach (string text in badOwners)
                Assert.IsNotNull(TerritoryRules.CheckOwnersPush(TerritoryRules.ParsePush(text, out why)), text);
            StringBuilder many = new StringBuilder("[");
            for (int i = 0; i < 34; ++i)
                many.Append(i > 0 ? "," : "").Append("{\"id\":\"1\",\"owner\":\"2\"}");
            Assert.IsNotNull(TerritoryRules.CheckOwnersPush(JsonText.Parse(many.Append(']').ToString())), "34 elements");

            Assert.IsNull(TerritoryRules.ParsePush("[{\"id\":", out why));
            Assert.IsNotNull(why, "no JSON");
            Assert.IsNull(TerritoryRules.ParsePush("", out why));
            Assert.IsNotNull(why);

            Assert.IsNull(TerritoryRules.CheckStockPush(JsonText.Parse("{\"id\":\"3\",\"stock\":{\"1\":1,\"2\":2,\"3\":0,\"4\":9.5}}")));
            Assert.IsNotNull(TerritoryRules.CheckStockPush(JsonText.Parse("{\"id\":\"3\",\"stock\":{\"1\":1,\"2\":2,\"3\":0}}")));
            Assert.IsNotNull(TerritoryRules.CheckStockPush(JsonText.Parse("{\"id\":\"3\",\"stock\":{\"1\":1,\"2\":2,\"3\":0,\"4\":-1}}")));
            Assert.IsNotNull(TerritoryRules.CheckStockPush(JsonText.Parse("{\"id\":\"40\",\"stock\":{\"1\":1,\"2\":2,\"3\":0,\"4\":1}}")));

            Assert.IsNull(TerritoryRules.CheckValuesPush(JsonText.Parse("{\"countdown\":\"30\",\"extra_slots\":3}")));
            Assert.IsNotNull(TerritoryRules.CheckValuesPush(JsonText.Parse("{\"extra_slots\":4}")));
            Assert.IsNotNull(TerritoryRules.CheckValuesPush(JsonText.Parse("{\"value1\":\"x\"}")));
            Assert.IsNull(TerritoryRules.CheckSideValues(JsonText.Parse("{\"1\":1,\"2\":2,\"3\":3,\"4\":4}")));
            Assert.IsNotNull(TerritoryRules.CheckSideValues(JsonText.Parse("{\"1\":1,\"2\":2,\"3\":3,\"5\":4}")));
            Assert.IsNotNull(TerritoryRules.CheckSideValues(JsonText.Parse("{\"1\":1,\"2\":2,\"3\":3,\"4\":4,\"5\":5}")));
        }

        [Test]
        public void TerritoryLinesReachTheMapOnlyFromTheServersSender()
        {
            ChatCenter center = (ChatCenter)System.Runtime.Serialization.FormatterServices.GetUninitializedObject(typeof(ChatCenter));
            List<string> log = new List<string>();
            center.engineLog = log.Add;
            center.consoleLog = line => { };
            List<string> sent = new List<string>();
            Action<string, object> saved = ChatEvents.broadcast;
            ChatEvents.broadcast = (name, argument) => sent.Add(name + "(" + argument + ")");
            try
            {
                Protocol.ServerToTarget line = new Protocol.ServerToTarget();
                string[] messages = { ProtocolNames.Messages.OnTargetKind203, ProtocolNames.Messages.OnTargetKind204, ProtocolNames.Messages.OnTargetKind205,
                                      ProtocolNames.Messages.OnTargetKind206, ProtocolNames.Messages.OnTargetKind207, ProtocolNames.Messages.OnTargetKind208 };
                for (int kind = 203; kind <= 208; ++kind)
                {
                    sent.Clear();
                    line.kind = kind;
                    line.text4 = "[]";
                    line.text1 = T.PushSender;
                    line.text2 = T.PushSender;
                    ChatEvents.OnTargetLine(center, line);
                    Assert.AreEqual(messages[kind - 203] + "([])", string.Join(",", sent), "kind " + kind);
                    sent.Clear();
                    line.text1 = "u9";
                    ChatEvents.OnTargetLine(center, line);
                    line.text1 = T.PushSender;
                    line.text2 = "Bea";
                    ChatEvents.OnTargetLine(center, line);
                    Assert.AreEqual("", string.Join(",", sent), "kind " + kind + " from a player");
                }
                Assert.IsTrue(log.Exists(l => l.StartsWith(T.PushRefused, StringComparison.Ordinal)));
            }
            finally
            {
                ChatEvents.broadcast = saved;
            }
        }
    }
}
