using System;
using System.Collections.Generic;
using GameJson;
using KorvaTest;
using S = ProtocolNames.Screens;

namespace AssemblyCSharp.Tests
{
    // The chat line's markup and links, the chat screen's channel rules and
    // tag expansion, the home screen's join, the level gates, the main
    // menu's refresh steps and the top bar's sums, without the engine.
    public class HomeChatTests
    {
        // Two cards and an item; display texts are their keys in braces.
        static void UseFixtureTables()
        {
            Dictionary<string, string> cards = new Dictionary<string, string> { { "101", "Blade" }, { "102", "Shield <b>" } };
            Dictionary<string, string> items = new Dictionary<string, string> { { "501", "Potion" } };
            ChatLineText.cardByKey = k => k != null && cards.ContainsKey(k) ? new[] { k, cards[k] } : null;
            ChatLineText.itemByKey = k => k != null && items.ContainsKey(k) ? new[] { k, items[k] } : null;
            ChatLineText.cardByName = n => {
                foreach (KeyValuePair<string, string> c in cards)
                    if (c.Value == n)
                        return new[] { c.Key, c.Value };
                return null;
            };
            ChatLineText.itemByName = n => {
                foreach (KeyValuePair<string, string> c in items)
                    if (c.Value == n)
                        return new[] { c.Key, c.Value };
                return null;
            };
            ChatLineText.display = key => "{" + key + "}";
            ChatLineText.ownId = () => "Me01";
        }

        static string CardRef(string key, string name) { return ProtocolNames.Chat.CardOpen + key + ProtocolNames.Chat.CardMiddle + name + ProtocolNames.Chat.CardClose; }
        static string PlayerRef(string id, string name) { return ProtocolNames.Chat.PlayerOpen + id + ProtocolNames.Chat.PlayerMiddle + name + ProtocolNames.Chat.PlayerClose; }

        static ChatMessage Line(string tab, string id, string name, string text)
        {
            return new ChatMessage { tab = tab, senderId = id, senderName = name, text = text, showFlag = true };
        }

        [Test]
        public void OtherPlayersTextAndNamesAreMaskedAndEscapedAndOnlyCheckedReferencesLink()
        {
            UseFixtureTables();
            string[,] cases = {
                // content, what the markup holds
                { "<b>hi</b>", "&lt;b&gt;hi&lt;/b&gt;" },
                { "<link target=main>x</link>", "&lt;link target=main&gt;x&lt;/link&gt;" },
                { "you idiot", "you *" },
                { "abc\u202Edef", "abc*def" },
                { "look " + CardRef("101", "<i>fake</i>"), "look <link target=card_detail:101>Blade</link>" },
                { CardRef("102", "x"), "<link target=card_detail:102>Shield &lt;b&gt;</link>" },
                { CardRef("999", "Ghost"), "[key=999] [b][Ghost" },
                { CardRef("10 1", "Blade"), "[url=card::]" },
                { ProtocolNames.Chat.ItemOpen + "501" + ProtocolNames.Chat.CardMiddle + "?" + ProtocolNames.Chat.CardClose, "<link target=item_detail:501>Potion</link>" },
                { PlayerRef("Ann_2", "<b>Ann</b>"), "<link target=player_actions:Ann_2>&lt;b&gt;Ann&lt;/b&gt;</link>" },
                { PlayerRef("a>b", "Ann"), ProtocolNames.Chat.PlayerOpen + "a&gt;b" },
                { CardRef("101", "unclosed").Replace(ProtocolNames.Chat.CardClose, ""), "[url=card::]" },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                string markup = ChatLineText.Build(Line(ProtocolNames.Chat.TabWorld, "P7", "Bob", cases[i, 0]), null, null);
                Assert.IsTrue(markup.Contains(cases[i, 1]), "case " + i + ": " + markup);
                int links = markup.Split(new[] { "<link " }, StringSplitOptions.None).Length - 1;
                int expected = 1 + (cases[i, 1].StartsWith("<link") || cases[i, 1].Contains(" <link") ? 1 : 0);
                Assert.AreEqual(expected, links, "case " + i + " has only the sender's link and its own: " + markup);
                Assert.IsFalse(markup.Contains("<b>") || markup.Contains("<i>"), "case " + i + " opens no tag of the text");
            }
            // The sender's name is escaped inside its link; an id that is no
            // plain id gets no link at all.
            string named = ChatLineText.Build(Line(ProtocolNames.Chat.TabWorld, "P7", "<font color=red>Bob</font>", "x"), null, null);
            Assert.IsTrue(named.StartsWith("[{tag.chan.b}] <link target=player_actions:P7>&lt;font color=red&gt;Bob&lt;/font&gt;</link> x"), named);
            string badId = ChatLineText.Build(Line(ProtocolNames.Chat.TabWorld, "P 7>", "Bob", "x"), null, null);
            Assert.AreEqual("[{tag.chan.b}] Bob x", badId);
        }

        [Test]
        public void TagsFollowTheChannelTheSystemFlagAndTheOwnGroupRank()
        {
            UseFixtureTables();
            object[,] cases = {
                { ProtocolNames.Chat.TabSystem, false, null, "[{tag.wrld}]" },
                { ProtocolNames.Chat.TabWorld, false, null, "[{tag.chan.b}]" },
                { ProtocolNames.Chat.TabGroup, false, null, "[{tag.chan.c.x}]" },
                { ProtocolNames.Chat.TabBoard, false, 1, "[{r1}]" },
                { ProtocolNames.Chat.TabBoard, false, 4, "[{r4}]" },
                { ProtocolNames.Chat.TabBoard, false, 7, "[{7}]" },
                { ProtocolNames.Chat.TabBoard, false, null, "" },
                { ProtocolNames.Chat.TabGroup, true, null, "[{tag.wrld}]" },
                { "", false, null, "" },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                ChatMessage m = Line((string)cases[i, 0], "P7", "Bob", "hello");
                m.system = (bool)cases[i, 1];
                string markup = ChatLineText.Build(m, (int?)cases[i, 2], null);
                string prefix = (string)cases[i, 3];
                Assert.IsTrue(markup.StartsWith(prefix), "case " + i + ": " + markup);
                if (prefix.Length == 0)
                    Assert.IsFalse(markup.StartsWith("["), "case " + i + " has no tag: " + markup);
            }
            ChatMessage untagged = Line(ProtocolNames.Chat.TabWorld, "P7", "Bob", "hello");
            untagged.showFlag = false;
            Assert.AreEqual("<link target=player_actions:P7>Bob</link> hello", ChatLineText.Build(untagged, null, null));
            ChatMessage system = Line(ProtocolNames.Chat.TabSystem, "", "", "notice <b>");
            system.system = true;
            Assert.AreEqual("[{tag.wrld}] notice &lt;b&gt;", ChatLineText.Build(system, null, null));
        }

        [Test]
        public void PrivateLinesNameTheTargetOrTheSenderAndCardNoticesLinkTheirCards()
        {
            UseFixtureTables();
            ChatLineText.display = key => key == S.ChatTo ? "To $0:" : key == S.ChatSays ? " says " : key == S.ChatNotice ? "$0 drew $1 and $2" : key;
            Dictionary<string, string> names = new Dictionary<string, string> { { "T9", "Tess<" } };
            ChatMessage own = Line(ProtocolNames.Chat.TabPrivate, "Me01", "Me", "hi");
            own.channel = "T9";
            Assert.AreEqual("To <link target=player_actions:T9>Tess&lt;</link>:hi", ChatLineText.Build(own, null, names));
            own.channel = "U1";
            Assert.AreEqual("To <link target=player_actions:U1></link>:hi", ChatLineText.Build(own, null, names), "an unknown target has no name");
            // The player's own id is told by id, never by name or case.
            ChatMessage upper = Line(ProtocolNames.Chat.TabPrivate, "ME01", "Me01", "hi");
            Assert.IsTrue(ChatLineText.Build(upper, null, names).Contains(" says hi"), "ME01 is another player");
            ChatMessage incoming = Line(ProtocolNames.Chat.TabPrivate, "T9", "Tess", "psst");
            Assert.AreEqual("[tag.priv] <link target=player_actions:T9>Tess</link> says psst", ChatLineText.Build(incoming, null, names));
            ChatMessage notice = Line(ProtocolNames.Chat.TabWorld, "", "", "x_Bob<_101_999");
            notice.kind = 103;
            Assert.AreEqual("Bob&lt; drew <link target=card_detail:101>Blade</link> and 999", ChatLineText.Build(notice, null, null));
        }

        [Test]
        public void ClickedLinksOpenOnlyTheChatScreensWithCheckedArguments()
        {
            UseFixtureTables();
            object[,] cases = {
                { "card_detail:101", true, "card_detail", "101" },
                { "card_detail:999", false, null, null },
                { "item_detail:501", true, "item_detail", "501" },
                { "item_detail:101", false, null, null },
                { "player_actions:AbC_9", true, "player_actions", "AbC_9" },
                { "player_actions:a b", false, null, null },
                { "player_actions:", false, null, null },
                { "main:x", false, null, null },
                { "card_detail", false, null, null },
                { "", false, null, null },
                { null, false, null, null },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                string screen, argument;
                Assert.AreEqual(cases[i, 1], ChatLineText.ReadLink((string)cases[i, 0], out screen, out argument), "case " + i);
                Assert.AreEqual(cases[i, 2], screen, "case " + i);
                Assert.AreEqual(cases[i, 3], argument, "case " + i + " keeps the id's case");
            }
            // The rich-text device makes the chat's links clickable.
            Assert.IsTrue(RichTextLinks.IsAllowed("card_detail:101") && RichTextLinks.IsAllowed("player_actions:AbC_9"));
        }

        [Test]
        public void SentTextEscapesTagsAndExpandsKnownBracketedNames()
        {
            UseFixtureTables();
            string[,] cases = {
                { "see [Blade]!", "see " + CardRef("101", "Blade") + "!" },
                { "[Potion][Blade]", ProtocolNames.Chat.ItemOpen + "501" + ProtocolNames.Chat.CardMiddle + "Potion" + ProtocolNames.Chat.CardClose + CardRef("101", "Blade") },
                { "[] and [Nope]", "[] and [Nope]" },
                { "[a[Blade] b", "[a" + CardRef("101", "Blade") + " b" },
                { "[Blade", "[Blade" },
                { "a<b>c", "a&lt;b&gt;c" },
                { "", "" },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 1], ChatChannels.Outgoing(cases[i, 0]), "case " + i);
            // What one client sends, another shows as a link and as text.
            string shown = ChatLineText.Build(Line(ProtocolNames.Chat.TabWorld, "P7", "Bob", ChatChannels.Outgoing("<[Blade]>")), null, null);
            Assert.IsTrue(shown.EndsWith(" &lt;<link target=card_detail:101>Blade</link>&gt;"), shown);
            Assert.AreEqual("hello", ChatChannels.WithoutPrefix("To Tess: hello", "To Tess: "));
        }

        [Test]
        public void ChannelsShowTheirOwnLinesAndTheWorldOnlyUnderAll()
        {
            string[] tabs = { ChatChannels.World, ChatChannels.ChannelB, ChatChannels.ChannelC, ChatChannels.Private, ChatChannels.Group };
            foreach (string tab in tabs)
            {
                ChatMessage m = new ChatMessage { tab = tab };
                Assert.IsTrue(ChatChannels.Shows(ChatChannels.All, m), tab + " under all");
                foreach (string channel in tabs)
                    Assert.AreEqual(channel == tab && tab != ChatChannels.World, ChatChannels.Shows(channel, m), tab + " under " + channel);
            }
        }

        [Test]
        public void TheJoinCompletesOnceOnItsOwnEightAnswersInAnyOrder()
        {
            LoadJoin join = new LoadJoin();
            int load = join.Begin();
            int[] order = { 7, 2, 0, 5, 3, 6, 1 };
            foreach (int request in order)
                Assert.IsFalse(join.Answer(load, request), "answer " + request + " leaves the screen waiting");
            Assert.IsFalse(join.Answer(load, 2), "a second answer to one request does not count");
            Assert.IsFalse(join.Answer(load - 1, 4), "an answer of an earlier load does not count");
            Assert.IsFalse(join.Answer(load, 8) || join.Answer(load, -1), "no request of this load");
            Assert.AreEqual(1, join.pending);
            Assert.IsFalse(join.loadDone);
            Assert.IsTrue(join.Answer(load, 4), "the eighth answer finishes the load");
            Assert.IsTrue(join.loadDone);
            Assert.IsFalse(join.Answer(load, 4), "the ninth changes nothing");
            // A new load waits for its own eight again; the old load's late
            // answers do not count for it.
            int second = join.Begin();
            Assert.IsFalse(join.loadDone);
            for (int r = 0; r < 8; ++r)
                Assert.IsFalse(join.Answer(load, r));
            Assert.AreEqual(8, join.pending);
            for (int r = 7; r > 0; --r)
                join.Answer(second, r);
            Assert.IsTrue(join.Answer(second, 0));
        }

        static PlayerProfile Profile(string json) { return new PlayerProfile(new PlayerData(JsonText.Parse(json))); }

        [Test]
        public void FeaturesOpenAboveTheirLevels()
        {
            int[,] gates = { { 10, 10, 0 }, { 10, 11, 1 }, { 6, 6, 0 }, { 6, 7, 1 }, { 20, 20, 0 }, { 20, 21, 1 }, { 17, 17, 0 }, { 17, 18, 1 } };
            for (int i = 0; i < gates.GetLength(0); ++i)
                Assert.AreEqual(gates[i, 2] == 1, PlayerProfile.Opens(Profile("{\"level\": \"" + gates[i, 1] + "\"}"), gates[i, 0]), "gate " + i);
            Assert.IsFalse(PlayerProfile.Opens(null, 0), "no player opens nothing");
            Assert.IsFalse(PlayerProfile.Opens(Profile("{\"level\": \"x\"}"), 0), "a level that is no number is 0");
            bool[] shown = ExtrasMenu.Shown(Profile("{\"side_count\": 1, \"side_gate\": 1, \"extra_state\": 2}"), false);
            Assert.AreEqual("True False False", shown[0] + " " + shown[1] + " " + shown[2]);
            shown = ExtrasMenu.Shown(Profile("{\"side_count\": 0, \"side_gate\": 3, \"extra_state\": 1}"), true);
            Assert.AreEqual("False True True", shown[0] + " " + shown[1] + " " + shown[2]);
        }

        [Test]
        public void TheProfileSettersMarkOnlyARealChangeAndTheProfileLastsWithItsRecord()
        {
            PlayerProfile p = Profile("{\"side_count\": 2, \"top_count\": \"3\"}");
            p.SetSideDecorationCount(2);
            p.SetTopDecorationCount(3);
            Assert.AreEqual(0, p.changedFlag, "storing the value already held is no change");
            p.SetSideDecorationGate(0);
            Assert.AreEqual(1, p.changedFlag, "a member that was missing is stored, even as 0");
            p.SetBattleLimit(-1);
            p.SetSideDecorationCount(0);
            Assert.AreEqual("0 0 3 -1", p.GetSideDecorationCount() + " " + p.GetSideDecorationGate() + " " + p.GetTopDecorationCount() + " " +
                            p.Read(ProtocolNames.Maze.BattleLimit));

            Func<PlayerData> saved = PlayerProfile.current;
            PlayerData first = new PlayerData(JsonText.Parse("{\"level\": 3}"));
            PlayerData record = first;
            PlayerProfile.current = () => record;
            try
            {
                PlayerSession.Profile.hintState = -1;
                Assert.AreEqual(-1, PlayerSession.Profile.hintState, "the same record keeps its profile and its fields");
                record = new PlayerData(JsonText.Parse("{\"level\": 4}"));
                Assert.AreEqual("0 4", PlayerSession.Profile.hintState + " " + PlayerSession.Profile.GetLevel(), "a new record starts a new profile");
                record = null;
                Assert.IsNull(PlayerSession.Profile);
            }
            finally
            {
                PlayerProfile.current = saved;
            }
        }

        static MenuRefreshPlan Plan(string json, MenuRefreshPlan.State state) { return MenuRefreshPlan.Make(Profile(json), state); }

        [Test]
        public void TheMainMenuRefreshWorksOutItsStepsInOrder()
        {
            MenuRefreshPlan.State fresh = new MenuRefreshPlan.State { portraitKey = "~~", hasExtra = true, extraState = 1 };
            MenuRefreshPlan plan = Plan("{\"level\": 7, \"name\": \"Ann\", \"gold\": 12, \"coins\": 340, \"portrait\": \"42\", \"portrait_set\": 2," +
                                        " \"side_count\": 1, \"side_gate\": 1, \"top_count\": 1, \"notice_a\": 1, \"notice_c\": 0," +
                                        " \"timer\": 75, \"shifted\": 1, \"notice_d\": 1, \"notice_e\": 2, \"count_value\": 3}", fresh);
            Assert.AreEqual("7 Ann 12 340", plan.level + " " + plan.name + " " + plan.gems + " " + plan.coins);
            Assert.AreEqual(IconPath.Resolve("42", "2"), plan.portraitPath);
            Assert.AreEqual("CreateSideDecoration CreateSideDecoration CreateTopDecoration HideNoticeC", string.Join(" ", plan.scheduled.ToArray()),
                            "both side rules schedule a creation; the second finds the first's instance");
            Assert.IsTrue(plan.noticeA && !plan.noticeB && plan.noticeD && !plan.noticeE);
            Assert.AreEqual(MenuRefreshPlan.Timer.Start, plan.timer);
            Assert.AreEqual(75, plan.timerSeconds);
            Assert.AreEqual(-290f, plan.shiftedY);
            Assert.AreEqual(S.MenuFeatureImage1 + " - -", plan.feature1 + " " + (plan.feature2 ?? "-") + " " + (plan.feature3 ?? "-"));
            Assert.IsTrue(plan.countShown);
            Assert.AreEqual(S.MenuCountPrefix + "3", plan.countImage);
            Assert.AreEqual(S.MenuFrameSomeA + " " + S.MenuFrameSome, string.Join(" ", plan.frameImages));

            // The same portrait is not loaded again; a started countdown is
            // never restarted; existing decorations go when the counts drop;
            // a negative notice C leaves it as it was; -1 hides the timer.
            MenuRefreshPlan.State later = new MenuRefreshPlan.State { portraitKey = "42", sideExists = true, topExists = true, hasExtra = true,
                                                                      extraState = 2, timerStarted = true };
            plan = Plan("{\"level\": 21, \"portrait\": \"42\", \"notice_c\": -3, \"timer\": 30, \"shifted\": 1}", later);
            Assert.IsNull(plan.portraitPath);
            Assert.AreEqual("DestroySideDecoration DestroySideDecoration DestroyTopDecoration", string.Join(" ", plan.scheduled.ToArray()));
            Assert.AreEqual(MenuRefreshPlan.Timer.Running, plan.timer);
            Assert.IsTrue(plan.feature1 != null && plan.feature2 != null && plan.feature3 != null, "level 21 lights all three");
            Assert.IsFalse(plan.countShown);
            Assert.AreEqual(S.MenuFrameNoneA + " " + S.MenuFrameNone, string.Join(" ", plan.frameImages));
            plan = Plan("{\"level\": 6, \"timer\": -1, \"shifted\": 1, \"notice_c\": 4}", fresh);
            Assert.AreEqual(MenuRefreshPlan.Timer.Hide, plan.timer);
            Assert.AreEqual(-200f, plan.shiftedY, "without the timer panel the shifted panel stays higher");
            Assert.IsNull(plan.feature1, "level 6 lights no feature image");
            Assert.AreEqual("ShowNoticeC", plan.scheduled[plan.scheduled.Count - 1]);
            plan = Plan("{\"timer\": 0, \"portrait\": \"7abc\"}", fresh);
            Assert.IsNull(plan.portraitPath, "an id that is no number loads no picture");
            Assert.AreEqual("7abc", plan.portraitKey);
            Assert.AreEqual(MenuRefreshPlan.Timer.Idle, plan.timer);
            Assert.IsFalse(plan.shiftedActive);

            string[,] clocks = { { "0", "00:00:00" }, { "59", "00:00:59" }, { "3661", "01:01:01" }, { "90061", "25:01:01" }, { "-5", "00:00:00" } };
            for (int i = 0; i < clocks.GetLength(0); ++i)
                Assert.AreEqual(clocks[i, 1], MenuRefreshPlan.Clock(int.Parse(clocks[i, 0])));
            bool?[] badges = { MainMenuScreen.EntryBadge(0, true, 1), MainMenuScreen.EntryBadge(2, false, 0), MainMenuScreen.EntryBadge(2, true, 2),
                               MainMenuScreen.EntryBadge(2, true, 1) };
            Assert.AreEqual("False  False True", string.Join(" ", Array.ConvertAll(badges, b => b == null ? "" : b.ToString())));
        }

        [Test]
        public void ThePointPoolShowsItsShareTextAndRefillAndTheIndicatorCycles()
        {
            object[,] fills = { { 0, 100, 0f }, { 1, 100, 0.05f }, { 50, 100, 0.5f }, { 150, 100, 1f }, { 3, 0, 1f } };
            for (int i = 0; i < fills.GetLength(0); ++i)
                Assert.AreApproximatelyEqual((float)fills[i, 2], PointPool.Fill((int)fills[i, 0], (int)fills[i, 1]), 1e-6, "fill " + i);
            Assert.AreEqual("100" + S.PointSuffix + S.PointSeparator + "100", PointPool.Label(100, 100), "no prefix at the cap");
            Assert.AreEqual(S.PointOverCap + "101" + S.PointSuffix + S.PointSeparator + "100", PointPool.Label(101, 100));

            int stage = 4;
            string shown = "";
            for (int i = 0; i < 8; ++i)
            {
                float fill;
                stage = PointPool.NextStage(stage, out fill);
                shown += fill.ToString(System.Globalization.CultureInfo.InvariantCulture) + " ";
            }
            Assert.AreEqual("1 0 0.33 0.65 1 0 0.33 0.65 ", shown);
            float none;
            Assert.AreEqual(9, PointPool.NextStage(9, out none));

            PlayerProfile p = Profile("{\"gold\": 50, \"energy\": 5, \"refill_cost\": 10}");
            List<string> warnings = new List<string>();
            Action<string> saved = PlayerLog.warning;
            PlayerLog.warning = warnings.Add;
            try
            {
                Assert.IsFalse(PointRefillButton.Apply(p, JsonText.Parse("{\"cost\": 3}")));
            }
            finally
            {
                PlayerLog.warning = saved;
            }
            Assert.AreEqual(PointRefillButton.RefusedLine, warnings.Count == 1 ? warnings[0] : null);
            PlayerLog.warning = warnings.Add;
            Assert.IsFalse(PointRefillButton.Apply(p, JsonText.Parse("{\"cost\": \"x\", \"refill_counter\": 1, \"next_fee\": 20}")));
            PlayerLog.warning = saved;
            Assert.AreEqual("50 5 10", p.GetGems() + " " + p.GetEnergy() + " " + p.GetRefillCost(), "a refused answer changes nothing");
            Assert.IsTrue(PointRefillButton.Apply(p, JsonText.Parse("{\"cost\": 10, \"refill_counter\": 1, \"next_fee\": 20}")));
            Assert.AreEqual("40 25 20", p.GetGems() + " " + p.GetEnergy() + " " + p.GetRefillCost());
        }

        [Test]
        public void HelpTopicsAndBodiesAreReadWithChecks()
        {
            Assert.IsNull(LocalHelpScreen.Topics("not json"));
            Assert.IsNull(LocalHelpScreen.Topics("{\"tips\": 3}"));
            Assert.IsNull(LocalHelpScreen.Topics(""));
            Assert.AreEqual(2, LocalHelpScreen.Topics("{\"tips\": [[\"a\", \"b\"], [\"c\", \"d\"]]}").Count());
            Assert.AreEqual("one\n\n  two", HelpListScreen.BodyText("one\\ntwo"));
            // A topic shorter than its two parts, or no array, builds its
            // row with the missing parts empty instead of failing the list.
            string[][] topicCases = {
                new[] { "[\"Cards\", \"Play them.\"]", "Cards|Play them." },
                new[] { "[\"Title only\"]", "Title only|" },
                new[] { "[]", "|" },
                new[] { "{\"title\": \"x\"}", "|" },
                new[] { "[7, \"b\", \"extra\"]", "7|b" },
            };
            foreach (string[] c in topicCases)
                Assert.AreEqual(c[1], string.Join("|", LocalHelpItem.Parts(JsonText.Parse(c[0]))), c[0]);
            Assert.AreEqual("|", string.Join("|", LocalHelpItem.Parts(null)));
        }

        [Test]
        public void TheServerNoticeReadsItsTextsAndTheServersDate()
        {
            JsonData notice = JsonText.Parse("{\"headline\": \"Welcome\", \"body\": 12, \"other\": {\"headline\": \"no\"}}");
            Assert.AreEqual("Welcome", ServerNoticePopup.MemberText(notice, S.NoticeTitle));
            Assert.AreEqual("12", ServerNoticePopup.MemberText(notice, S.NoticeText));
            Assert.AreEqual("", ServerNoticePopup.MemberText(notice, "missing"));
            Assert.AreEqual("", ServerNoticePopup.MemberText(notice, "other"));
            Assert.AreEqual("", ServerNoticePopup.MemberText(JsonText.Parse("[\"headline\"]"), S.NoticeTitle));
            Assert.AreEqual("", ServerNoticePopup.MemberText(null, S.NoticeTitle));
            Assert.AreEqual("2026-03-04", ServerNoticePopup.DateText(new DateTime(2026, 3, 4, 23, 59, 0)));
        }
    }
}
