using System;
using System.Collections.Generic;
using GameJson;
using KorvaTest;
using R = ProtocolNames.Rewards;

namespace AssemblyCSharp.Tests
{
    // The reward and achievement screens' rules without the engine: page
    // starts, claim states and dialogs, the ten recycled rune slots, lit
    // slots, the step ladder, the achievement page window and claim states,
    // the claim-all sums and the reward table's names; every number an
    // answer gives is checked before use.
    public class RewardsTests
    {
        static readonly List<string> s_Warnings = new List<string>();

        static void CatchWarnings()
        {
            s_Warnings.Clear();
            RewardLog.warn = s_Warnings.Add;
        }

        static JsonData J(string text) { return JsonText.Parse(text); }

        [Test]
        public void PagesOfTenFollowTheServersNextStartAndRefuseBadStarts()
        {
            CatchWarnings();
            // (answer, next start, control shown, warned)
            object[,] cases = {
                { "{\"next_start\": 10}", 10, true, false },
                { "{\"next_start\": \"20\"}", 20, true, false },
                { "{\"next_start\": 0}", 0, false, false },
                { "{\"page_rows\": []}", 0, false, false },
                { "{\"next_start\": -10}", 0, false, true },
                { "{\"next_start\": \"ten\"}", 0, false, true },
                { "{\"next_start\": 2147483648}", 0, false, true },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                s_Warnings.Clear();
                int next = RewardRules.NextStart(J((string)cases[i, 0]));
                Assert.AreEqual((int)cases[i, 1], next, "case " + i);
                Assert.AreEqual((bool)cases[i, 2], RewardRules.ShowsMore(next), "case " + i);
                Assert.AreEqual((bool)cases[i, 3], s_Warnings.Count == 1, "case " + i + ": " + string.Join("|", s_Warnings.ToArray()));
            }
            Assert.AreEqual(0, RewardRules.NextStart(null));
            Assert.AreEqual(10, RewardRules.PageSize);
        }

        [Test]
        public void ClaimStatesQualityPicturesAndAtMostThreeRewardDialogs()
        {
            CatchWarnings();
            // state -> picture, claimed mark
            Assert.AreEqual(R.StateOpenPicture, RewardRules.StatePicture(0));
            Assert.IsFalse(RewardRules.ShowsClaimedMark(0));
            Assert.IsNull(RewardRules.StatePicture(1));
            Assert.IsTrue(RewardRules.ShowsClaimedMark(1));
            Assert.AreEqual(R.StateDonePicture, RewardRules.StatePicture(-1));
            Assert.IsFalse(RewardRules.ShowsClaimedMark(-1));
            Assert.IsNull(RewardRules.StatePicture(99));
            Assert.IsFalse(RewardRules.ShowsClaimedMark(99));
            Assert.IsTrue(RewardRules.IsSpecial(J("{\"entry_kind\": 99}")));
            Assert.IsTrue(RewardRules.IsSpecial(J("{\"entry_kind\": \"99\"}")));
            Assert.IsFalse(RewardRules.IsSpecial(J("{\"entry_kind\": 9}")));
            Assert.IsFalse(RewardRules.IsSpecial(J("{}")));

            Assert.AreEqual(R.QualityPrefix + "11", RewardRules.QualityPicture(J("{\"quality\": 0}")));
            Assert.AreEqual(R.QualityPrefix + "33", RewardRules.QualityPicture(J("{\"quality\": \"2\"}")));
            Assert.AreEqual(R.QualityPrefix + "99", RewardRules.QualityPicture(J("{\"quality\": 8}")));
            s_Warnings.Clear();
            foreach (string bad in new[] { "{\"quality\": 9}", "{\"quality\": -1}", "{\"quality\": \"x\"}", "{}" })
                Assert.IsNull(RewardRules.QualityPicture(J(bad)), bad);
            Assert.AreEqual(4, s_Warnings.Count);

            List<string> all = RewardRules.DialogRewards(J(
                "{\"card_amount_reward\": [{\"card_key\": \"101\", \"card_count\": 2}], \"card_reward\": [{\"card_key\": \"101\"}]," +
                " \"text_reward\": \"50 gold\", \"other_reward\": 1}"));
            Assert.AreEqual(R.TextReward + "," + R.CardReward + "," + R.CardAmountReward, string.Join(",", all.ToArray()),
                            "text first, then card, then card with amount; unknown members open nothing");
            List<string> two = RewardRules.DialogRewards(J("{\"card_reward\": [], \"text_reward\": \"x\"}"));
            Assert.AreEqual(R.TextReward + "," + R.CardReward, string.Join(",", two.ToArray()));
            Assert.AreEqual(0, RewardRules.DialogRewards(J("{\"claimed\": 1}")).Count);
            Assert.AreEqual(0, RewardRules.DialogRewards(null).Count);

            Assert.AreEqual("101", RewardRules.FirstCard(J("[{\"card_key\": \"101\"}, {\"card_key\": \"102\"}]")).Find("card_key").ToText());
            Assert.IsNull(RewardRules.FirstCard(J("[]")), "an empty card reward has no card");
            Assert.IsNull(RewardRules.FirstCard(J("\"101\"")));
        }

        static RuneWindow TenSlots()
        {
            RuneWindow window = new RuneWindow();
            for (int i = 0; i < RewardRules.RuneSlots; ++i)
                window.slots.Add(new RunePickSlot(null, i));
            return window;
        }

        static string Indices(RuneWindow window)
        {
            List<string> parts = new List<string>();
            foreach (RunePickSlot s in window.slots)
                parts.Add(s.index.ToString());
            return string.Join(",", parts.ToArray());
        }

        [Test]
        public void TenRecycledRuneSlotsShowEveryRuneInOrder()
        {
            const int runes = 25;
            const float step = 100f;
            RuneWindow window = TenSlots();
            List<RunePickSlot> original = new List<RunePickSlot>(window.slots);
            HashSet<int> shown = new HashSet<int>();
            for (int i = 0; i < 10; ++i)
                shown.Add(i);
            int moves = 0;
            for (int y = 0; y <= 1800; y += 30)
            {
                window.Step(y, step, s => { ++moves; if (s.index < runes) shown.Add(s.index); });
                for (int i = 1; i < window.slots.Count; ++i)
                    Assert.AreEqual(window.slots[i - 1].index + 1, window.slots[i].index, "contiguous at y " + y + ": " + Indices(window));
                Assert.AreEqual(Math.Max(0, y / 100 - 1), window.slots[0].index, "y " + y);
            }
            Assert.AreEqual(runes, shown.Count, "every rune shown once scrolled to the end");
            Assert.AreEqual("17,18,19,20,21,22,23,24,25,26", Indices(window), "indices past the list are kept (and hidden)");
            Assert.AreEqual(17, moves, "one move per slot that left the view");
            foreach (RunePickSlot s in original)
                Assert.IsTrue(window.slots.Contains(s), "the same ten slot objects");
            // A jump back to the top moves the slots back in one step.
            window.Step(0f, step, s => { });
            Assert.AreEqual("0,1,2,3,4,5,6,7,8,9", Indices(window));
            // Fewer than two slots, or no slot height, move nothing.
            RuneWindow one = new RuneWindow();
            one.slots.Add(new RunePickSlot(null, 0));
            one.Step(500f, step, s => Assert.Fail("moved"));
            TenSlots().Step(500f, 0f, s => Assert.Fail("moved without a height"));
        }

        [Test]
        public void RunesOfClassesOneToFourInClassOrderAndTheSecondTapClears()
        {
            string[] classes = { "3", "1", "0", "2", "1", "5", "4", "x", "3" };
            List<int> records = new List<int>();
            for (int i = 0; i < classes.Length; ++i)
                records.Add(i);
            List<int> runes = RewardRules.RunesByClass(records, i => classes[i]);
            Assert.AreEqual("1,4,3,0,8,6", string.Join(",", runes.ConvertAll(i => i.ToString()).ToArray()));

            // (selected, tapped, selected after)
            string[,] taps = { { null, "a", "a" }, { "a", "a", null }, { "a", "b", "b" }, { "", "a", "a" } };
            for (int i = 0; i < taps.GetLength(0); ++i)
                Assert.AreEqual(taps[i, 2], RewardRules.Select(taps[i, 0], taps[i, 1]), "tap " + i);
        }

        [Test]
        public void LitSlotsAreTheAnswersIndicesZeroToThree()
        {
            CatchWarnings();
            bool[] lit = new bool[RewardRules.SlotCount];
            Assert.AreEqual(2, RewardRules.LitSlots(J("{\"lit\": [0, 2]}"), lit));
            Assert.AreEqual("True,False,True,False", string.Join(",", Array.ConvertAll(lit, b => b.ToString())));
            Assert.AreEqual(0, s_Warnings.Count);
            Assert.AreEqual(3, RewardRules.LitSlots(J("{\"lit\": [\"3\", 4, -1, \"x\", 2147483648]}"), lit));
            Assert.AreEqual("False,False,False,True", string.Join(",", Array.ConvertAll(lit, b => b.ToString())), "the earlier lit slots are cleared");
            Assert.AreEqual(4, s_Warnings.Count, string.Join("|", s_Warnings.ToArray()));
            Assert.AreEqual(-1, RewardRules.LitSlots(J("{\"lit\": []}"), lit));
            Assert.AreEqual(-1, RewardRules.LitSlots(J("{\"count\": 1}"), lit));

            RewardRules.LitSlots(J("{\"lit\": [1, 3]}"), lit);
            Assert.IsFalse(RewardRules.SwitchesSlot(lit, 3, 0), "an unlit slot");
            Assert.IsFalse(RewardRules.SwitchesSlot(lit, 3, 3), "the current slot");
            Assert.IsTrue(RewardRules.SwitchesSlot(lit, 3, 1));
            Assert.IsFalse(RewardRules.SwitchesSlot(lit, 3, 4));
            Assert.IsFalse(RewardRules.SwitchesSlot(lit, 3, -1));
        }

        [Test]
        public void TheStepLadderShowsTheAmountStillNeededAndRefusesStepsOutsideIt()
        {
            CatchWarnings();
            int[] five = { 0, 100, 250, 400, 600 };
            RewardRules.StepView first = RewardRules.Status(0, five, 30);
            Assert.IsTrue(first.valid);
            Assert.AreEqual(R.StepFirstKey, first.labelKey);
            Assert.AreEqual("70", first.extra, "step 0 shows what step 1 still needs");
            Assert.IsNull(first.image, "step 0 hides the step image");
            RewardRules.StepView third = RewardRules.Status(3, five, 30);
            Assert.AreEqual(R.StepNextKey, third.labelKey);
            Assert.AreEqual("570", third.extra);
            Assert.AreEqual(R.StepImagePrefix + "3", third.image);
            RewardRules.StepView top = RewardRules.Status(10, five, 30);
            Assert.IsTrue(top.valid);
            Assert.AreEqual(R.StepTopKey, top.labelKey);
            Assert.IsNull(top.extra, "the top step shows no amount");
            Assert.AreEqual(R.StepTopImage, top.image);
            // A step whose next threshold the answer lacks, or one outside the
            // ladder, is refused instead of reading past the thresholds.
            foreach (int bad in new[] { 4, 5, 9, 11, -1 })
                Assert.IsFalse(RewardRules.Status(bad, five, 30).valid, "step " + bad);
            Assert.AreEqual(5, s_Warnings.Count);
            Assert.AreEqual("-4294967295", RewardRules.Status(0, new[] { 0, int.MinValue }, int.MaxValue).extra,
                            "the amount is worked out without overflow");

            s_Warnings.Clear();
            Assert.AreEqual(5, RewardRules.Thresholds(J("{\"thresholds\": [0, \"100\", 250, 400, 600]}")).Length);
            Assert.IsNull(RewardRules.Thresholds(J("{\"thresholds\": [0, \"x\"]}")));
            Assert.IsNull(RewardRules.Thresholds(J("{\"thresholds\": [0,1,2,3,4,5,6,7,8,9,10,11,12]}")), "longer than the ladder");
            Assert.IsNull(RewardRules.Thresholds(J("{\"thresholds\": 5}")));
            Assert.IsNull(RewardRules.Thresholds(J("{}")));
            Assert.AreEqual(4, s_Warnings.Count);

            // With five thresholds the detail panel moves within 1 and 4.
            Assert.AreEqual(4, RewardRules.NextStep(3, 5));
            Assert.AreEqual(4, RewardRules.NextStep(4, 5), "next stops at step count - 1");
            Assert.AreEqual(1, RewardRules.PreviousStep(1), "previous stops at 1");
            Assert.AreEqual(2, RewardRules.PreviousStep(3));

            Dictionary<string, Dictionary<string, JsonData>> map = new Dictionary<string, Dictionary<string, JsonData>>();
            map["b"] = new Dictionary<string, JsonData> { { "2", J("{\"text\": \"b2\"}") }, { "q", J("{\"text\": \"bq\"}") } };
            map["a"] = new Dictionary<string, JsonData> { { "1", J("{\"text\": \"a1\"}") }, { "2", J("{\"text\": \"a2\"}") } };
            List<string> order = new List<string> { "a", "b", "c" };
            s_Warnings.Clear();
            Assert.AreEqual("a2,b2", string.Join(",", RewardRules.StepLines(map, order, 2).ToArray()), "in the map's order");
            Assert.AreEqual(1, s_Warnings.Count, "the step key that is no number");
            Assert.AreEqual(0, RewardRules.StepLines(map, order, 3).Count, "no entry for the step adds no line");

            Assert.IsNull(SplitEntryPanel.Joined(new[] { "ab", "", "cd", "ef" }), "an empty part sends nothing");
            Assert.IsNull(SplitEntryPanel.Joined(new[] { "ab", null, "cd", "ef" }));
            Assert.AreEqual("abcdefgh", SplitEntryPanel.Joined(new[] { "ab", "cd", "ef", "gh" }));
        }

        [Test]
        public void AchievementPagesOfThirtyTabsButtonStatesAndCredits()
        {
            // Page 3 keeps 61 to 90.
            int[,] window = { { 60, 0 }, { 61, 1 }, { 90, 1 }, { 91, 0 }, { 1, 0 } };
            for (int i = 0; i < window.GetLength(0); ++i)
                Assert.AreEqual(window[i, 1] == 1, RewardRules.InPageWindow(window[i, 0], 3), "id " + window[i, 0]);
            Assert.IsTrue(RewardRules.InPageWindow(1, 1));
            Assert.IsTrue(RewardRules.InPageWindow(30, 1));
            Assert.IsFalse(RewardRules.InPageWindow(31, 1));
            Assert.IsFalse(RewardRules.InPageWindow(int.MaxValue, int.MaxValue / 30 + 2), "no overflow past the last page");

            // (progress, target, claimed, state)
            object[,] states = {
                { 10, "10", "", RewardRules.Claimable }, { 10, "10", R.FlagText, RewardRules.Claimed },
                { 9, "10", "", RewardRules.BelowTarget }, { 11, "10", "n", RewardRules.Claimable },
                { 10, R.FlagText, "", RewardRules.BelowTarget },
            };
            for (int i = 0; i < states.GetLength(0); ++i)
                Assert.AreEqual((int)states[i, 3], RewardRules.ButtonState((int)states[i, 0], (string)states[i, 1], (string)states[i, 2]), "state " + i);

            // Tab C (mode 2) twice returns to mode 1; another tab takes over.
            Assert.AreEqual(2, RewardRules.PressTab(1, 2));
            Assert.AreEqual(1, RewardRules.PressTab(2, 2));
            Assert.AreEqual(4, RewardRules.PressTab(2, 4));

            Assert.AreEqual(ProtocolNames.Player.Currency, RewardRules.CreditMember(R.TypeGems));
            Assert.AreEqual(ProtocolNames.Screens.Coins, RewardRules.CreditMember(R.FlagText));
            Assert.AreEqual(ProtocolNames.Screens.Energy, RewardRules.CreditMember(R.TypeEnergy));
            Assert.AreEqual(R.ThirdCurrency, RewardRules.CreditMember(R.TypeThird));
            Assert.IsNull(RewardRules.CreditMember("z"), "an unknown type credits nothing");
            Assert.IsNull(RewardRules.CreditMember(""));
        }

        [Test]
        public void ClaimAllAddsOnlyTheThreeResourceSums()
        {
            CatchWarnings();
            int[] sums = RewardRules.Sums(J(
                "[{\"kind_code\": \"c\", \"amount_txt\": \"10\"}, {\"kind_code\": \"m\", \"amount_txt\": 5}," +
                " {\"kind_code\": \"p\", \"amount_txt\": \"3\"}, {\"kind_code\": \"c\", \"amount_txt\": \"7\"}," +
                " {\"kind_code\": \"k\", \"amount_txt\": \"101\"}, {\"kind_code\": \"i\", \"amount_txt\": \"5001\"}," +
                " {\"kind_code\": \"f\", \"amount_txt\": \"9\"}, {\"kind_code\": \"c\", \"amount_txt\": \"x\"}," +
                " {\"kind_code\": \"m\", \"amount_txt\": \"-4\"}, {\"kind_code\": \"p\", \"amount_txt\": \"2147483647\"}]"));
            Assert.AreEqual("17,5,3", string.Join(",", Array.ConvertAll(sums, v => v.ToString())),
                            "cards, items and other kinds add nothing; a bad, negative or overflowing amount is left out");
            Assert.AreEqual(3, s_Warnings.Count, string.Join("|", s_Warnings.ToArray()));
            Assert.AreEqual("0,0,0", string.Join(",", Array.ConvertAll(RewardRules.Sums(J("[]")), v => v.ToString())));
            Assert.AreEqual("0,0,0", string.Join(",", Array.ConvertAll(RewardRules.Sums(null), v => v.ToString())));
            Assert.AreEqual(int.MaxValue, RewardRules.Add(int.MaxValue - 1, 5), "a balance saturates instead of wrapping");
            Assert.AreEqual(57, RewardRules.Add(40, 17));
        }

        [Test]
        public void RewardTableItemsAreNamedByTheirOrderAndStarsStayWithinTheRow()
        {
            CatchWarnings();
            Assert.AreEqual("003", RewardRules.TableName(J("{\"no\": 3}"), 0));
            Assert.AreEqual("012", RewardRules.TableName(J("{\"no\": \"12\"}"), 1));
            Assert.AreEqual("007", RewardRules.TableName(J("{\"no\": 7}"), 2));
            Assert.AreEqual(0, s_Warnings.Count);
            Assert.AreEqual("004", RewardRules.TableName(J("{\"no\": \"x\"}"), 4), "an order that is no number takes the position");
            Assert.AreEqual("005", RewardRules.TableName(J("{\"no\": 5000}"), 5));
            Assert.AreEqual("006", RewardRules.TableName(J("{\"no\": -1}"), 6));
            Assert.AreEqual(3, s_Warnings.Count);
            Assert.AreEqual(4, RewardRules.Stars(4, 10));
            Assert.AreEqual(5, RewardRules.Stars(9, 5));
            Assert.AreEqual(0, RewardRules.Stars(-2, 5));
            Assert.IsNull(RewardRules.IconFor("../x"), "an id that is no number makes no icon path");
            Assert.IsNull(RewardRules.IconFor(""));
            Assert.AreEqual(IconPath.ForId("101"), RewardRules.IconFor("101"));
        }
    }
}
