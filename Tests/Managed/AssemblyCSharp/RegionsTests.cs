using GameJson;
using KorvaEngine;
using KorvaTest;
using R = ProtocolNames.Regions;

namespace AssemblyCSharp.Tests
{
    // The spot and region screens' rules without the engine: costs, the
    // counts that show or hide reward groups, the record kinds' precedence,
    // the lock markers, the pips, the reward cells' places, the one-step
    // region advance, the balance after paid answers and the two contexts'
    // answers.
    public class RegionsTests
    {
        static Response Answer(string json)
        {
            Response r = new Response();
            r.SetRoot(JsonText.Parse(json));
            return r;
        }

        [Test]
        public void TheCooldownCostIsFivePerStartedTenMinutes()
        {
            object[,] cases = { {0, "0"}, {-3, "0"}, {1, "5"}, {600, "5"}, {601, "10"}, {1199, "10"}, {1200, "10"}, {1201, "15"} };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 1], RegionContext.CooldownCost((int)cases[i, 0]), "seconds " + cases[i, 0]);
        }

        [Test]
        public void TheSpeedUpAsksForWholeMinutes()
        {
            int[,] minutes = { {61, 2}, {60, 1}, {1, 1}, {119, 2}, {120, 2} };
            for (int i = 0; i < minutes.GetLength(0); ++i)
                Assert.AreEqual(minutes[i, 1], RegionRules.SpeedUpMinutes(minutes[i, 0]), "seconds " + minutes[i, 0]);
        }

        [Test]
        public void RewardGroupsShowOneToThreeAndOneToFiveIdsOnly()
        {
            for (int n = 0; n <= 7; ++n)
            {
                Assert.AreEqual(n >= 1 && n <= 3, RegionRules.ShowsFirstGroup(n), "first group with " + n);
                Assert.AreEqual(n >= 1 && n <= 5, RegionRules.ShowsSecondGroup(n), "second group with " + n);
            }
        }

        [Test]
        public void ARecordShowsTheFirstRewardKindPresent()
        {
            string[,] cases = {
                { "{\"card_rewards\": [{\"reward_id\": 101, \"count\": 2}], \"gems_a\": 5}", R.CardRewards },
                { "{\"gems_a\": 5, \"card_pieces\": [{\"reward_id\": 101}]}", R.CardPieces },
                { "{\"gems_c\": 1, \"gems_a\": 5, \"gems_b\": 3}", R.CurrencyB },
                { "{\"gems_c\": 1, \"gems_a\": 5}", R.CurrencyA },
                { "{\"gems_c\": 1}", R.CurrencyC },
                { "{\"other\": 1}", null },
                { "[1]", null },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 1], RegionRules.RewardKind(JsonText.Parse(cases[i, 0])), cases[i, 0]);
            Assert.IsNull(RegionRules.RewardKind(null));
        }

        [Test]
        public void OnlyTheCurrentRegionHasNoLockMarker()
        {
            int[] required = { 1, 10, 20, 30, 40, 50 };
            // Level -> the markers of regions 1 to 6.
            object[,] cases = {
                { 5, "011111" }, { 15, "101111" }, { 60, "111110" }, { 10, "101111" }, { 50, "111110" }, { 49, "111101" },
            };
            for (int c = 0; c < cases.GetLength(0); ++c)
            {
                string shown = "";
                for (int i = 0; i < required.Length; ++i)
                    shown += RegionRules.LockMarkerShown((int)cases[c, 0], required, i) ? "1" : "0";
                Assert.AreEqual(cases[c, 1], shown, "level " + cases[c, 0]);
            }
        }

        [Test]
        public void ThePipBarShowsTheAttemptsLeftInTheSeries()
        {
            // Attempts used -> the bar's value.
            int[,] values = { {0, 5}, {3, 2}, {4, 1}, {5, 5}, {10, 5}, {7, 3}, {1, 4} };
            for (int i = 0; i < values.GetLength(0); ++i)
                Assert.AreEqual(values[i, 1], RegionRules.PipValue(values[i, 0]), "attempts " + values[i, 0]);
            // Value -> which of the five pips show: values 1 to 5 the last
            // value pips, 0 all five, anything else none.
            string[] shown = { "11111", "00001", "00011", "00111", "01111", "11111", "00000", "00000", "00000", "00000", "00000" };
            for (int v = 0; v <= 10; ++v)
            {
                string pips = "";
                for (int i = 0; i < 5; ++i)
                    pips += RegionRules.PipShown(v, i) ? "1" : "0";
                Assert.AreEqual(shown[v], pips, "value " + v);
            }
            for (int i = 0; i < 5; ++i)
                Assert.IsFalse(RegionRules.PipShown(-1, i), "a negative value shows no pip " + i);
        }

        [Test]
        public void RewardCellsStandFiveARowAt132Apart()
        {
            float[,] expected = { {-315, -38}, {-183, -38}, {-51, -38}, {81, -38}, {213, -38}, {-315, -165}, {-183, -165}, {345, -165} };
            int[] index = { 0, 1, 2, 3, 4, 5, 6, 10 };
            for (int k = 0; k < index.Length; ++k)
            {
                Vector3 p = RegionRules.CellPosition(index[k]);
                Assert.AreEqual(expected[k, 0], p.x, "x of cell " + index[k]);
                Assert.AreEqual(expected[k, 1], p.y, "y of cell " + index[k]);
                Assert.AreEqual(-1f, p.z, "z of cell " + index[k]);
            }
        }

        static JsonData[] Regions(params int[] required)
        {
            JsonData[] r = new JsonData[required.Length];
            for (int i = 0; i < r.Length; ++i)
                r[i] = JsonText.Parse("{\"region_id\": \"" + (100 + i) + "\", \"required_level\": \"" + required[i] + "\", \"sites\": []}");
            return r;
        }

        [Test]
        public void AStatusAnswerMovesTheRegionOnByOneStepAtMost()
        {
            JsonData[] regions = Regions(1, 10, 20, 30, 40, 50);
            // Level 35 from region 1 (id 101): one step to index 2, not three.
            Assert.AreEqual(2, RegionRules.AdvanceIndex(regions, 101, 35));
            Assert.AreEqual(-1, RegionRules.AdvanceIndex(regions, 101, 19), "below the next requirement");
            Assert.AreEqual(2, RegionRules.AdvanceIndex(regions, 101, 20), "the requirement itself is reached");
            Assert.AreEqual(-1, RegionRules.AdvanceIndex(regions, 105, 99), "the last region goes nowhere");
            Assert.AreEqual(-1, RegionRules.AdvanceIndex(regions, 999, 99), "an unknown current region");
            Assert.AreEqual(3, RegionRules.IndexOfRegion(regions, 103));
            Assert.AreEqual(-1, RegionRules.IndexOfRegion(regions, 999));
        }

        [Test]
        public void AStatusAnswerNeedsSixRegionsOfAtMostFiveSites()
        {
            System.Collections.Generic.List<string> warnings = new System.Collections.Generic.List<string>();
            System.Action<string> engineWarn = RegionUi.warn;
            RegionUi.warn = warnings.Add;
            try
            {
                CheckCounts(warnings);
            }
            finally
            {
                RegionUi.warn = engineWarn;
            }
        }

        static void CheckCounts(System.Collections.Generic.List<string> warnings)
        {
            string five = "[{}, {}, {}, {}, {}]";
            System.Func<int, string, string> status = (count, sites) => {
                string list = "";
                for (int i = 0; i < count; ++i)
                    list += (i > 0 ? ", " : "") + "{\"region_id\": \"" + i + "\", \"sites\": " + sites + "}";
                return "{\"regions\": [" + list + "]}";
            };
            Assert.IsNotNull(RegionContext.RegionsOf(JsonText.Parse(status(6, five))));
            Assert.IsNotNull(RegionContext.RegionsOf(JsonText.Parse(status(6, "[{}, {}, {}]"))), "fewer sites are shown");
            Assert.IsNull(RegionContext.RegionsOf(JsonText.Parse(status(5, five))), "five regions");
            Assert.IsNull(RegionContext.RegionsOf(JsonText.Parse(status(7, five))), "seven regions");
            Assert.IsNull(RegionContext.RegionsOf(JsonText.Parse(status(6, "[{}, {}, {}, {}, {}, {}]"))), "six sites");
            Assert.IsNull(RegionContext.RegionsOf(JsonText.Parse(status(6, "\"x\""))), "sites that are no array");
            Assert.IsNull(RegionContext.RegionsOf(null));
            Assert.AreEqual(5, warnings.Count, "each refusal is logged");
            Assert.AreEqual(R.BadCountLine + R.RegionList + " 5", warnings[0]);
            Assert.AreEqual(R.BadCountLine + R.Sites + " 6", warnings[2]);
        }

        [Test]
        public void APaidAnswerSetsTheBalanceFromTheServer()
        {
            // balance, answer data, charge member, fallback charge -> balance after (-1 refused)
            object[,] cases = {
                { 100, "{\"balance_after\": 37, \"skip_cost\": \"10\"}", R.SkipCost, 0, 37 },
                { 100, "{\"skip_cost\": \"10\"}", R.SkipCost, 0, 90 },
                { 100, "{\"skip_cost\": \"110\"}", R.SkipCost, 0, -1 },
                { 100, "{\"skip_cost\": \"-5\"}", R.SkipCost, 0, -1 },
                { 100, "{\"skip_cost\": \"ten\"}", R.SkipCost, 0, -1 },
                { 100, "{}", null, 25, 75 },
                { 100, "{\"balance_after\": \"x\"}", null, 25, 75 },
                { 10, "{}", null, 0, 10 },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 4], RegionRules.BalanceAfter((int)cases[i, 0], JsonText.Parse((string)cases[i, 1]), (string)cases[i, 2], (int)cases[i, 3]),
                                (string)cases[i, 1]);
        }

        [Test]
        public void TheRegionContextTakesOnlySuccessfulStatusAnswers()
        {
            RegionContext context = new RegionContext();
            int maps = 0, details = 0;
            context.SetMapRefreshCallback(() => ++maps);
            context.SetDetailStatusCallback(() => ++details);
            context.OnStatusAnswer(Answer("{\"code\": 1, \"data\": {\"feature_level\": \"12\", \"cooldown_seconds\": \"300\", \"counters\": {\"attempts_used\": \"3\"}}}"));
            Assert.AreEqual(12, context.level);
            Assert.AreEqual(300, context.cooldownSeconds);
            Assert.AreEqual(3, context.attemptsUsed);
            Assert.AreEqual(1, maps);
            Assert.AreEqual(1, details);
            context.OnStatusAnswer(Answer("{\"code\": 0, \"data\": {\"feature_level\": \"40\"}}"));
            context.OnStatusAnswer(new Response());
            Assert.AreEqual(12, context.level, "a refused answer changes nothing");
            Assert.AreEqual(1, maps, "and runs no callback");
            Assert.AreEqual(6, context.regions.Length);
            int closes = 0;
            context.InvokeDetailClose();
            context.SetDetailCloseCallback(() => ++closes);
            context.InvokeDetailClose();
            Assert.AreEqual(1, closes);
        }

        [Test]
        public void TheSpotContextKeepsHeaderTextsOfSuccessfulAnswersAndStartsAtSpotEight()
        {
            SpotContext context = new SpotContext();
            Assert.AreEqual(8, context.selectedSpotId);
            int changed = 0;
            bool? shown = null;
            context.NotifyVisibility(true);
            context.NotifyHeaderChanged();
            context.SetHeaderChangedCallback(() => ++changed);
            context.SetVisibilityCallback(v => shown = v);
            context.OnHeaderAnswer(Answer("{\"code\": 1, \"data\": {\"header_first\": \"A\", \"header_second\": \"B\"}}"));
            Assert.AreEqual("A", context.headerFirstText);
            Assert.AreEqual("B", context.headerSecondText);
            Assert.AreEqual(1, changed);
            context.OnHeaderAnswer(Answer("{\"code\": 0, \"data\": {\"header_first\": \"X\"}}"));
            Assert.AreEqual("A", context.headerFirstText, "a refused answer keeps the texts");
            Assert.AreEqual(1, changed);
            context.NotifyVisibility(false);
            Assert.AreEqual(false, shown);
            context.ClearCallbacks();
            context.NotifyVisibility(true);
            Assert.AreEqual(false, shown, "no callback after clearing");
        }
    }
}
