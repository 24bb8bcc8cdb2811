using System.Collections.Generic;
using GameJson;
using KorvaTest;
using C = ProtocolNames.Campaign;

namespace AssemblyCSharp.Tests
{
    // The campaign's rules without the engine: the chapter table and the
    // progress store (open stages and chapters, star sums), node positions,
    // kind images and labels, completion figures, costs and reward entries,
    // item texts and grouped notices, the opponent icons and the challenge
    // progress texts and bar.
    public class CampaignTests
    {
        const string Table = @"[
            {""id"": ""1"", ""next_chapter"": ""2"", ""scale"": 100, ""star_rewards"": [{""id"": ""r1"", ""name"": ""Chest""}],
             ""stages"": [
                {""id"": ""11"", ""name"": ""Gate"", ""code"": ""c1"", ""number"": 0, ""kind"": 0, ""x"": 480, ""y"": 320, ""next"": ""12"",
                 ""steps"": [{""cost"": 5, ""repeat_cost"": 3, ""has_reward"": 0, ""reward_text"": ""x1""},
                             {""cost"": 6, ""repeat_cost"": 3, ""has_reward"": 0, ""reward_text"": ""x2""},
                             {""cost"": 7, ""repeat_cost"": 2, ""has_reward"": 1, ""reward_text"": ""x3""}]},
                {""id"": ""12"", ""name"": ""Wall"", ""code"": ""c1"", ""number"": 1, ""kind"": 1, ""x"": 100, ""y"": 40, ""next"": ""13"",
                 ""steps"": [{""cost"": 4}]},
                {""id"": ""13"", ""name"": ""Keep"", ""code"": ""c1"", ""number"": 2, ""kind"": 2, ""x"": 900, ""y"": 600, ""steps"": []}]},
            {""id"": ""2"", ""stages"": [{""id"": ""21"", ""name"": ""Maze"", ""code"": ""b"", ""number"": 0, ""kind"": 3}]},
            {""id"": ""3"", ""star_total"": 0, ""stages"": []},
            {""name"": ""no id""}
        ]";

        static readonly List<string> warnings = new List<string>();

        static CampaignTables Tables()
        {
            warnings.Clear();
            PlayerLog.warning = text => warnings.Add(text);
            CampaignTables t = new CampaignTables();
            t.LoadText(Table);
            return t;
        }

        static ProgressStore Progress(CampaignTables t, string json) { return ProgressStore.Read(JsonText.Parse(json), t); }

        [Test]
        public void TheChapterTableAndTheProgressStoreOpenStagesAndChaptersInTurn()
        {
            CampaignTables t = Tables();
            Assert.AreEqual(3, t.Count(), "the row without an id is skipped");
            Assert.AreEqual(1, warnings.Count);
            Assert.IsTrue(warnings[0].StartsWith(C.BadChapterRow), warnings[0]);
            Assert.AreEqual(4, t.FindChapter("1").starTotal, "the steps' sum when no total is given");
            Assert.AreEqual(1, t.FindChapter("2").index);
            Assert.AreEqual("Chest", t.FindReward("r1").name);
            Assert.IsNull(t.FindStage("99"));

            ProgressStore none = Progress(t, "{}");
            Assert.IsTrue(none.IsStageOpen("11"), "the first chapter's first stage");
            Assert.IsFalse(none.IsStageOpen("12"));
            Assert.IsFalse(none.FindChapter("2").IsOpen());
            Assert.IsNull(none.FindChapter("nope"));

            ProgressStore some = Progress(t, @"{""stage_records"": [{""id"": ""11"", ""stars"": 3}, {""id"": ""11"", ""stars"": 1},
                {""id"": ""12"", ""stars"": 1}, {""stars"": 2}], ""chapter_records"": [{""id"": ""1"", ""open"": 1, ""complete"": 0}], ""flag"": 1}");
            Assert.AreEqual(1, some.flag);
            Assert.AreEqual(3, some.FindStage("11").GetStars(), "a repeated stage record is skipped");
            Assert.AreEqual(3, warnings.Count, "the repeated record and the one without an id");
            Assert.IsTrue(some.FindStage("11").IsComplete(), "the goal is the stage's step count");
            Assert.IsTrue(some.IsStageOpen("13"), "the stage after a won one");
            Assert.AreEqual(4, some.FindChapter("1").TotalStars());
            Assert.IsFalse(some.FindChapter("2").IsOpen());
            // Winning the last stage (kind 2) of chapter 1 opens chapter 2
            // and its first stage.
            StageProgress made = some.CreateStage("13");
            Assert.AreEqual(1, made.GetStars());
            Assert.IsTrue(some.FindChapter("2").IsOpen());
            Assert.IsTrue(some.IsStageOpen("21"));
            some.FindStage("11").ClearGoal();
            Assert.IsFalse(some.FindStage("11").IsComplete());

            // Star counts from the answer are drawn one icon each: a count
            // above the stage's steps is the steps' count, with a log line.
            warnings.Clear();
            ProgressStore many = Progress(t, @"{""stage_records"": [{""id"": ""11"", ""stars"": 1000000}, {""id"": ""12"", ""stars"": 1},
                {""id"": ""99"", ""stars"": 7}]}");
            Assert.AreEqual(3, many.FindStage("11").GetStars());
            Assert.AreEqual(1, many.FindStage("12").GetStars(), "within its one step");
            Assert.AreEqual(7, many.FindStage("99").GetStars(), "a stage the table lacks has no icons to draw");
            Assert.AreEqual(4, many.FindChapter("1").TotalStars());
            Assert.AreEqual(1, warnings.Count);
            Assert.IsTrue(warnings[0].StartsWith(C.StarsAboveStepsLine), warnings[0]);
        }

        [Test]
        public void NodesSitAtTheirMapPositionsWithTheirKindImagesAndLabels()
        {
            object[,] positions = { {480f, 320f, 0f, 0f}, {0f, 0f, -480f, 320f}, {960f, 640f, 480f, -320f}, {100f, 40f, -380f, 280f} };
            for (int i = 0; i < positions.GetLength(0); ++i)
            {
                KorvaEngine.Vector3 p = StageNode.MapPosition((float)positions[i, 0], (float)positions[i, 1], -2f);
                Assert.AreEqual((float)positions[i, 2], p.x, "x of case " + i);
                Assert.AreEqual((float)positions[i, 3], p.y, "y of case " + i);
                Assert.AreEqual(-2f, p.z, "z stays");
            }
            Assert.AreEqual(C.KindImage0, StageNode.KindImage(0));
            Assert.IsNull(StageNode.KindImage(1));
            Assert.AreEqual(C.KindImage2, StageNode.KindImage(2));
            Assert.AreEqual(C.KindImage3, StageNode.KindImage(3));
            Assert.IsNull(StageNode.KindImage(7));
            CampaignTables t = Tables();
            Assert.AreEqual("Gate", StageNode.LabelText(t.FindStage("11"), "en"));
            Assert.AreEqual("Wall c1-2", StageNode.LabelText(t.FindStage("12"), "en"));
            Assert.AreEqual("Keep c1-3", StageNode.LabelText(t.FindStage("13"), "en"));
            Assert.AreEqual("Maze", StageNode.LabelText(t.FindStage("21"), "en"));
        }

        [Test]
        public void FiguresCostsAndEntriesReadOnlyWhatThereIs()
        {
            CampaignTables t = Tables();
            ProgressStore p = Progress(t, @"{""stage_records"": [{""id"": ""11"", ""stars"": 2}, {""id"": ""12"", ""stars"": 0}]}");
            bool complete;
            Assert.AreEqual("50", ChapterMapScreen.CompletionText(t.FindChapter("1"), p.FindChapter("1"), out complete), "2 x 100 / 4");
            Assert.IsFalse(complete);
            // A chapter with no stars at all: no division by zero.
            Assert.AreEqual("0", ChapterMapScreen.CompletionText(t.FindChapter("3"), p.FindChapter("3"), out complete));
            p.FindChapter("1").complete = true;
            Assert.AreEqual(C.CompleteText, ChapterMapScreen.CompletionText(t.FindChapter("1"), p.FindChapter("1"), out complete));
            Assert.IsTrue(complete);

            StageRecord gate = t.FindStage("11");
            object[,] costs = { {0, 5}, {1, 6}, {2, 7}, {3, 2}, {9, 2} };
            for (int i = 0; i < costs.GetLength(0); ++i)
                Assert.AreEqual((int)costs[i, 1], StagePopup.ShownCost(gate, (int)costs[i, 0]), "stars " + costs[i, 0]);
            Assert.AreEqual(0, StagePopup.ShownCost(t.FindStage("13"), 0), "a stage without steps");
            // The result's entry: stars - 1, but a record of 0 stars reads entry 0.
            Assert.AreEqual(6, ChapterMapScreen.CostEntry(gate, p.FindStage("11")).cost);
            Assert.AreEqual(4, ChapterMapScreen.CostEntry(t.FindStage("12"), p.FindStage("12")).cost);
            Assert.AreEqual(5, ChapterMapScreen.CostEntry(gate, null).cost);
            Assert.IsNull(ChapterMapScreen.CostEntry(t.FindStage("13"), null));
            Assert.IsNull(gate.Entry(3));
            Assert.AreEqual("stage___c1_2", StagePopupBase.PictureName(t.FindStage("12")));
        }

        [Test]
        public void ItemTextsAndGroupedNoticesFollowTheNoticeFormat()
        {
            Assert.AreEqual(100, CampaignRewards.ItemNumber("coin_100"));
            foreach (string bad in new[] { "coin100", "coin_x", "coin_" })
            {
                bool raised = false;
                try { CampaignRewards.ItemNumber(bad); }
                catch (System.FormatException) { raised = true; }
                Assert.IsTrue(raised, bad);
            }
            List<string> thirteen = new List<string>();
            for (int i = 0; i < 13; ++i)
                thirteen.Add("1" + i.ToString("00"));
            List<string> groups = CampaignRewards.Groups(thirteen, C.ItemNoticePrefix, C.ItemSeparator);
            Assert.AreEqual(3, groups.Count);
            Assert.AreEqual(C.ItemNoticePrefix + "100*101*102*103*104*105", groups[0]);
            Assert.AreEqual(C.ItemNoticePrefix + "112", groups[2]);
            Assert.AreEqual(0, CampaignRewards.Groups(new List<string>(), "p", "*").Count);
            string refusal;
            foreach (string notice in new[] { groups[0], groups[2], CampaignRewards.SummaryNotice(30, 12), C.CardNotice + "101",
                                              C.PairNoticePrefix + "201*2" + C.PartSeparator + "202*1" })
                Assert.IsNotNull(NoticeSpec.Read(notice, out refusal), notice + ": " + refusal);

            // A card of a grade above 4 is the featured card and raises the
            // highest recorded grade; a lower one does not.
            CardInfo rare = new CardInfo(JsonText.Parse(@"{""key"": ""101"", ""grade"": ""5""}"));
            CardInfo common = new CardInfo(JsonText.Parse(@"{""key"": ""102"", ""grade"": ""4""}"));
            // The stubbed card look-up and the grade go back after the test, for
            // the tests that run after it.
            System.Func<string, CardInfo> saved = CampaignRewards.findCard;
            int savedGrade = CampaignSession.highestGrade;
            CampaignRewards.findCard = id => id == "101" ? rare : id == "102" ? common : null;
            try
            {
                CampaignSession.highestGrade = 0;
                // One run: the last coin and experience items, the others one notice each.
                List<string> notices;
                int coins, exp;
                CardInfo featured = StagePopup.ReadRunItems(JsonText.Parse(@"[""coin_10"", ""exp_5"", ""coin_30"", ""card_101"", ""notice.text_a""]"), false,
                                                            out coins, out exp, out notices);
                Assert.AreEqual(rare, featured);
                Assert.AreEqual(5, CampaignSession.highestGrade);
                Assert.AreEqual(30, coins);
                Assert.AreEqual(5, exp);
                Assert.AreEqual(string.Join("|", new[] { CampaignRewards.SummaryNotice(30, 5), C.CardNotice + "101", "notice.text_a" }), string.Join("|", notices.ToArray()));
                Assert.IsNull(StagePopup.ReadRunItems(JsonText.Parse(@"[""card_102""]"), false, out coins, out exp, out notices), "grade 4 is no featured card");
                Assert.AreEqual(0, coins, "one run without coin items: the default amount");
                // Several runs: sums, cards and pairs grouped.
                StagePopup.ReadRunItems(JsonText.Parse(@"[""coin_10"", ""exp_5"", ""coin_30"", ""card_101"", ""card_102"", ""cardpair_201_2""]"), true,
                                        out coins, out exp, out notices);
                Assert.AreEqual(string.Join("|", new[] { CampaignRewards.SummaryNotice(40, 5), C.ItemNoticePrefix + "101*102", C.PairNoticePrefix + "201*2" }), string.Join("|", notices.ToArray()));
                List<string> items, pairs;
                AttemptStagePopup.ReadRuns(JsonText.Parse(@"[{""reward"": {""exp_"": 10, ""coin"": 20, ""cards"": [""101""], ""pair"": [""201"", ""3""]},
                                                              ""extra"": {""got"": 1, ""card_id"": ""102"", ""coin"": 5}},
                                                             {""reward"": {""exp_"": 1, ""coin"": 2}, ""extra"": {""got"": 0, ""card_id"": ""103"", ""coin"": 50}}]"),
                                           out coins, out exp, out items, out pairs);
                Assert.AreEqual(27, coins, "20 + 5 + 2: a second part without its flag adds nothing");
                Assert.AreEqual(11, exp);
                Assert.AreEqual(string.Join("|", new[] { "102", "101" }), string.Join("|", items.ToArray()));
                Assert.AreEqual(string.Join("|", new[] { "201*3" }), string.Join("|", pairs.ToArray()));
            }
            finally
            {
                CampaignRewards.findCard = saved;
                CampaignSession.highestGrade = savedGrade;
            }
        }

        [Test]
        public void OpponentIconsAndChallengeProgress()
        {
            object[,] icons = { {3, 5, 3}, {6, 5, 5}, {5, 5, 5}, {1, 5, 1}, {-1, 5, 0}, {2, 0, 0} };
            for (int i = 0; i < icons.GetLength(0); ++i)
                Assert.AreEqual((int)icons[i, 2], StageOpponentEntry.IconsKept((int)icons[i, 0], (int)icons[i, 1]), "case " + i);
            Assert.AreEqual(C.ProgressColourA + "3" + C.ProgressClose + "10", ChallengeProgress.Format(3, 10));
            Assert.AreEqual(C.ProgressColourB + "2" + C.ProgressClose + "10", ChallengeProgress.Format(2, 10));
            Assert.AreEqual(C.ProgressColourB + "0" + C.ProgressClose + "10", ChallengeProgress.Format(0, 10));
            Assert.AreEqual("5" + C.ProgressSeparator + "10", ChallengeProgress.Format(5, 10));
            Assert.AreEqual("3" + C.ProgressSeparator + "0", ChallengeProgress.Format(3, 0));
            Assert.AreEqual(0f, ChallengeDetailScreen.BarWidth(200f, 0, 5));
            Assert.AreEqual(80f, ChallengeDetailScreen.BarWidth(200f, 2, 5));
            Assert.AreEqual(200f, ChallengeDetailScreen.BarWidth(200f, 9, 5), "capped");
            Assert.AreEqual(0f, ChallengeDetailScreen.BarWidth(200f, 3, 0));
            ChallengeRecord r = new ChallengeRecord(JsonText.Parse(@"{""cid"": ""ch1"", ""done_count"": ""2"", ""max_count"": 4}"));
            Assert.AreEqual("ch1", r.GetId());
            Assert.AreEqual(2, r.GetCount());
            Assert.AreEqual(C.ChallengeNoNote, r.GetNote());
            Assert.AreEqual(0, new ChallengeList(null).Count());
        }
    }
}
