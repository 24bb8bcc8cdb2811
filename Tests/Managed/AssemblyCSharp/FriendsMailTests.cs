using System;
using System.Collections.Generic;
using GameJson;
using KorvaTest;
using F = ProtocolNames.Friends;

namespace AssemblyCSharp.Tests
{
    // The friend records and table, the rows' texts, the recycling window
    // of the friend list, the two-answer join, the accept gate and the
    // mailbox's rules, without the engine.
    public class FriendsMailTests
    {
        static readonly List<string> s_Warnings = new List<string>();

        static void CatchWarnings()
        {
            s_Warnings.Clear();
            FriendLog.warn = s_Warnings.Add;
        }

        [Test]
        public void TheTableKeepsFriendsByExactIdAndLeavesOutBadElements()
        {
            CatchWarnings();
            FriendTable table = FriendTable.FromList(JsonText.Parse(
                "[{\"uid\": \"f1\", \"nickname\": \"Ann\", \"level\": \"12\", \"wins\": 3, \"losses\": 1, \"can_claim\": true, \"can_send\": 0}," +
                " 7, {\"nickname\": \"no id\"}, {\"uid\": \"f1\", \"nickname\": \"again\"}," +
                " {\"uid\": \"F1\", \"nickname\": \"Upper\", \"level\": \"x\", \"can_claim\": \"true\", \"can_send\": 1}]"));
            Assert.AreEqual(2, table.Count());
            Assert.AreEqual(3, s_Warnings.Count, string.Join("|", s_Warnings.ToArray()));
            FriendRecord ann = table.Find("f1");
            Assert.AreEqual("Ann", ann.GetName(), "a repeated id keeps the first record");
            Assert.AreEqual("Upper", table.Find("F1").GetName(), "ids are compared as exact texts");
            Assert.IsNull(table.Find("f 1"));
            Assert.IsNull(table.Find(null));
            Assert.AreEqual(12, ann.GetLevel());
            Assert.AreEqual(0, table.Find("F1").GetLevel(), "a level that is no number reads 0");
            Assert.IsTrue(ann.CanClaim());
            Assert.IsFalse(ann.CanSend());
            Assert.IsTrue(table.Find("F1").CanClaim() && table.Find("F1").CanSend());
            ann.SetCanClaim(false);
            Assert.IsFalse(table.Find("f1").CanClaim(), "the flag is written to the record the table holds");
            Assert.AreEqual(0, FriendTable.FromList(null).Count());

            int[,] rates = { { 0, 0, 0 }, { 3, 1, 75 }, { 2, 1, 66 }, { 0, 5, 0 }, { int.MaxValue, int.MaxValue, 50 } };
            for (int i = 0; i < rates.GetLength(0); ++i)
                Assert.AreEqual((float)rates[i, 2], FriendText.WinRate(rates[i, 0], rates[i, 1]), "rate case " + i);
        }

        [Test]
        public void RowsAndPanelShowEscapedNamesRatesAndPlaceholders()
        {
            JsonData entry = JsonText.Parse("{\"uid\": \"p1\", \"nickname\": \"[ff0000]Bo[-]\", \"level\": \"9\", \"rank_no\": \"~\", \"wins\": 3, \"losses\": 1, \"face\": \"12\"}");
            string[] player = PlayerRow.Texts(entry);
            Assert.AreEqual("75" + F.RateSuffix, player[0]);
            Assert.AreEqual(F.Placeholder, player[1], "the none-marker shows the placeholder");
            Assert.AreEqual(F.LevelPrefix + "9", player[2]);
            AssertShownUntagged("[ff0000]Bo[-]", player[3]);
            Assert.AreEqual(F.NoRate, PlayerRow.Texts(JsonText.Parse("{\"wins\": 0, \"losses\": 0}"))[0]);
            Assert.AreEqual(IconPath.ForId("12"), PlayerRow.PortraitPath(entry), "no prefix member: the default prefix");
            Assert.AreEqual(IconPath.Resolve("12", "3"), PlayerRow.PortraitPath(JsonText.Parse("{\"face\": \"12\", \"face_kind\": \"3\"}")));
            // An entry without a portrait id, or with one that is no number,
            // gets no portrait instead of raising out of the list's answer.
            Assert.IsNull(PlayerRow.PortraitPath(JsonText.Parse("{\"nickname\": \"x\"}")));
            Assert.IsNull(PlayerRow.PortraitPath(JsonText.Parse("{\"face\": \"../x\"}")));

            FriendRecord friend = new FriendRecord(JsonText.Parse("{\"uid\": \"f9\", \"nickname\": \"Cy[00ff00]\", \"level\": 4, \"rank_no\": \"17\", \"friend_count\": 3, \"friend_limit\": 30, \"group_name\": \"\", \"motto\": \"[-]m\"}"));
            string[] row = FriendRow.Texts(friend);
            Assert.AreEqual("0" + F.RateSuffix, row[0], "the row shows a zero rate with the suffix");
            Assert.AreEqual("17", row[1]);
            Assert.AreEqual(F.LevelPrefix + "4", row[2]);
            AssertShownUntagged("Cy[00ff00]", row[3]);
            Assert.AreEqual(F.Placeholder, FriendText.PanelRate(friend.GetWinRate()), "the panel shows the placeholder for no games");
            Assert.AreEqual("66" + F.RateSuffix, FriendText.PanelRate(66f));
            string[] details = FriendProfilePanel.Details(friend, "no group");
            Assert.AreEqual("3" + F.Separator + "30", details[0]);
            Assert.AreEqual("no group", details[1], "an empty group name shows the text table's text");
            AssertShownUntagged("[-]m", details[3]);
        }

        // The label shows every character of the text and reads no colour tag.
        static void AssertShownUntagged(string original, string shown)
        {
            Assert.AreEqual(original, shown.Replace(FriendText.TagBreak, ""), shown);
            Assert.AreEqual(shown, UIToolbox.RemoveColorTags(shown), "a tag is left in " + shown);
        }

        [Test]
        public void OnlyColourTagsAreBrokenAndEveryCharacterStays()
        {
            string[] texts = { "", "plain", "<b>x</b>", "[ff00ff]a", "a[-]b", "[[ff0000]]", "[zz0000]", "[ff0000", "[", "[-", "x[ABCDEF]y[-]z" };
            foreach (string text in texts)
                AssertShownUntagged(text, FriendText.Safe(text));
            Assert.AreEqual("<b>x</b>", FriendText.Safe("<b>x</b>"), "angle brackets are no markup of these labels");
            Assert.AreEqual("[zz0000]", FriendText.Safe("[zz0000]"), "a bracket that starts no tag is left");
            Assert.AreEqual("", FriendText.Safe(null));
        }

        static FriendWindow<FriendListSlot> TenSlots()
        {
            FriendWindow<FriendListSlot> window = new FriendWindow<FriendListSlot>();
            for (int i = 0; i < 10; ++i)
                window.slots.Add(new FriendListSlot(null, i));
            window.Reset(0f);
            return window;
        }

        static string Indices(FriendWindow<FriendListSlot> window)
        {
            List<string> parts = new List<string>();
            foreach (FriendListSlot s in window.slots)
                parts.Add(s.dataIndex.ToString());
            return string.Join(",", parts.ToArray());
        }

        [Test]
        public void TenSlotsServeTwentyFiveFriendsAndSeveralMoveInOneStep()
        {
            FriendWindow<FriendListSlot> window = TenSlots();
            List<FriendListSlot> original = new List<FriendListSlot>(window.slots);
            List<int> refilled = new List<int>();
            const float step = 100f;
            // Dragging towards the end one row at a time: the window keeps two
            // rows before the first visible position.
            for (int y = 0; y <= 1500; y += 50)
            {
                window.Step(y, step, s => refilled.Add(s.dataIndex));
                int first = window.slots[0].dataIndex;
                Assert.IsTrue(first >= y / 100 - 2 && first <= Math.Max(0, y / 100 - 2), "y " + y + ": " + Indices(window));
                for (int i = 1; i < 10; ++i)
                    Assert.AreEqual(window.slots[i - 1].dataIndex + 1, window.slots[i].dataIndex, "contiguous at y " + y);
            }
            Assert.AreEqual("13,14,15,16,17,18,19,20,21,22", Indices(window));
            Assert.AreEqual(13, refilled.Count, "one refill per moved slot");
            Assert.AreEqual(10, refilled[0]);
            // One frame past the end of 25 friends moves eight slots at once.
            refilled.Clear();
            window.Step(2300f, step, s => refilled.Add(s.dataIndex));
            Assert.AreEqual("21,22,23,24,25,26,27,28,29,30", Indices(window));
            Assert.AreEqual(8, refilled.Count);
            // Standing still moves nothing.
            refilled.Clear();
            window.Step(2300f, step, s => refilled.Add(s.dataIndex));
            Assert.AreEqual(0, refilled.Count);
            // Back to the start in one frame: the window runs up to eight rows
            // after the first position, the one before it is hidden (-1).
            window.Step(0f, step, s => refilled.Add(s.dataIndex));
            Assert.AreEqual("-1,0,1,2,3,4,5,6,7,8", Indices(window));
            foreach (FriendListSlot s in original)
                Assert.IsTrue(window.slots.Contains(s), "no slot was made or lost");
            // A window of one slot, or a zero row step, does nothing.
            FriendWindow<FriendListSlot> one = new FriendWindow<FriendListSlot>();
            one.slots.Add(new FriendListSlot(null, 0));
            one.Step(500f, step, s => Assert.Fail("one slot moved"));
            TenSlots().Step(500f, 0f, s => Assert.Fail("a zero step moved"));
        }

        [Test]
        public void TheTwoAnswersJoinInEitherOrderOnce()
        {
            AnswerJoin join = new AnswerJoin();
            Assert.IsFalse(join.Arrive(true));
            Assert.IsTrue(join.Arrive(false), "profile then list");
            Assert.IsFalse(join.Arrive(false));
            Assert.IsTrue(join.Arrive(true), "list then profile");
            Assert.IsFalse(join.Arrive(true));
            Assert.IsFalse(join.Arrive(true), "two profile answers without a list do not join");
            Assert.IsTrue(join.Arrive(false));
        }

        [Test]
        public void AcceptingStopsAtTheLimitWhileBusyAndWithoutASelection()
        {
            object[,] cases = {
                // table count, shown count, limit, selected, busy, verdict
                { 2, 2, 3, "r1", false, AcceptGate.Verdict.Send },
                { 3, 3, 3, "r1", false, AcceptGate.Verdict.AtTableLimit },
                { 4, 4, 3, "r1", false, AcceptGate.Verdict.AtTableLimit },
                { 2, 3, 3, "r1", false, AcceptGate.Verdict.AtShownLimit },
                { 2, 2, 3, "", false, AcceptGate.Verdict.NothingSelected },
                { 2, 2, 3, null, false, AcceptGate.Verdict.NothingSelected },
                { 2, 2, 3, "r1", true, AcceptGate.Verdict.Busy },
                { 0, 0, 0, "r1", false, AcceptGate.Verdict.AtTableLimit },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 5], AcceptGate.Check((int)cases[i, 0], (int)cases[i, 1], (int)cases[i, 2], (string)cases[i, 3], (bool)cases[i, 4]), "case " + i);
        }

        [Test]
        public void NamesAreCheckedByFilterForbiddenTextsAndBackslashAndCellsNamedInOrder()
        {
            object[,] cases = {
                { "", NameRules.Verdict.Empty },
                { "   ", NameRules.Verdict.Valid },
                { "Ann Smith", NameRules.Verdict.Valid },
                { "you idiot", NameRules.Verdict.Invalid },
                { "a\\b", NameRules.Verdict.Invalid },
                { "semi;colon", NameRules.Verdict.Invalid },
                { "joined\u2060word", NameRules.Verdict.Invalid },
                { "a--b", NameRules.Verdict.Valid },
                { "a...b", NameRules.Verdict.Valid },
                { "a&bs;b", NameRules.Verdict.Invalid },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 1], NameRules.Check((string)cases[i, 0]), "name case " + i);
            Assert.AreEqual(44, NameRules.Forbidden.Length);
            Assert.AreEqual(12, NameRules.MaxLength(ProtocolNames.Locales.Locale1));
            Assert.AreEqual(28, NameRules.MaxLength(ProtocolNames.Locales.RightToLeft));
            Assert.AreNotEqual(PlayerSwitches.OptionKey("p1"), PlayerSwitches.OptionKey("p2"), "the player's option is kept per player");

            CardInfo card = new CardInfo(JsonText.Parse("{\"key\": \"101\", \"grade\": 5, \"type\": \"99\"}"));
            Assert.AreEqual("99" + F.CellSeparator + "5" + F.CellSeparator + "0000000101", PortraitPanel.CellName(card));
            Assert.IsNull(PortraitPanel.CellName(null), "an owned id the table does not know names no cell");
            Assert.IsTrue(string.CompareOrdinal(F.OwnCellName, PortraitPanel.CellName(card)) < 0, "the own portrait's cell comes first");
            string[] types = { "1", "2", "3", "4", "99", "5", "0", "" };
            bool[] portrait = { true, true, true, true, true, false, false, false };
            for (int i = 0; i < types.Length; ++i)
                Assert.AreEqual(portrait[i], PortraitPanel.IsPortraitType(types[i]), "type " + types[i]);
        }

        [Test]
        public void PlayerListRatesFiltersRowsAndProfileCardPlaces()
        {
            Assert.AreEqual("66" + F.RateSuffix, PlayerListScreen.Rate(2, 3));
            Assert.AreEqual(F.NoRate, PlayerListScreen.Rate(0, 0));
            Assert.AreEqual(F.NoRate, PlayerListScreen.Rate(5, 0), "wins without games divide by nothing");
            Assert.AreEqual("100" + F.RateSuffix, PlayerListScreen.Rate(int.MaxValue, int.MaxValue));
            // Only the own record: the header stays and no row is made (no
            // array of a negative size); none at all gives none either.
            Assert.AreEqual(0, PlayerListScreen.RowCount(JsonText.Parse("[{\"uid\": \"me\"}]")));
            Assert.AreEqual(0, PlayerListScreen.RowCount(JsonText.Parse("[]")));
            Assert.AreEqual(0, PlayerListScreen.RowCount(null));
            Assert.AreEqual(3, PlayerListScreen.RowCount(JsonText.Parse("[1, 2, 3, 4]")));
            string[] types = { "1", "2", "2", "3", "" };
            bool[] underTwo = { false, true, true, false, false };
            for (int i = 0; i < types.Length; ++i)
            {
                Assert.IsTrue(PlayerListScreen.Passes(0, types[i]), "filter 0 shows every row");
                Assert.AreEqual(underTwo[i], PlayerListScreen.Passes(2, types[i]), "filter 2, type " + types[i]);
            }
            Assert.AreEqual("", PlayerListEntry.DateText("soon"));
            Assert.AreEqual("", PlayerListEntry.DateText("-5"));
            Assert.AreEqual("", PlayerListEntry.DateText("99999999999999"), "a time past the calendar gives no date instead of raising");
            Assert.AreEqual("yyyy-MM-dd HH:mm".Length, PlayerListEntry.DateText("0").Length);
            float[] xs = { -25f, 145f, 315f };
            for (int i = 0; i < xs.Length; ++i)
                Assert.AreEqual(xs[i], ProfileRecord.CardX(i), "card " + i);
        }

        [Test]
        public void MailPreviewsCutPastFiftyFourCharactersAndUnreadIsCounted()
        {
            string sender = "Ann";
            int prefix = sender.Length + F.MailSeparator.Length;
            string of54 = new string('a', 54 - prefix);
            Assert.AreEqual(sender + F.MailSeparator + of54, MailRules.Preview(sender, of54));
            string of55 = new string('b', 55 - prefix);
            Assert.AreEqual(sender + F.MailSeparator + of55 + F.MailMore, MailRules.Preview(sender, of55), "55 characters keep every character");
            string of60 = new string('c', 60 - prefix);
            Assert.AreEqual(55 + F.MailMore.Length, MailRules.Preview(sender, of60).Length);
            Assert.AreEqual(F.MailSeparator, MailRules.Preview(null, null));
            // In the right-to-left locale a long Hebrew mail is cut in
            // reading order: its row keeps the sender at its right end and
            // the message's first word, drops its last one and shows the
            // continuation at the left end, where the reading ends.
            string hebrew = "ראשון " + "באמצע באמצע באמצע באמצע באמצע באמצע באמצע באמצע באמצע באמצע" + " אחרון";
            string shown = MailRules.ShownPreview("Bela", hebrew, true);
            Assert.IsTrue(shown.EndsWith(F.MailSeparator + "Bela"), "the sender reads first: " + shown);
            Assert.IsTrue(shown.Contains("ןושאר"), "the first word is kept: " + shown);
            Assert.IsFalse(shown.Contains("ןורחא"), "the last word is cut: " + shown);
            Assert.IsTrue(shown.StartsWith(F.MailMore), "the continuation ends the reading: " + shown);
            Assert.AreEqual(MailRules.Preview("Bela", hebrew), MailRules.ShownPreview("Bela", hebrew, false));
            JsonData mails = JsonText.Parse("[{\"status\": \"u\"}, {\"status\": \"r\"}, {\"status\": \"u\"}, {}, 5]");
            Assert.AreEqual(2, MailRules.CountUnread(mails));
            Assert.AreEqual(0, MailRules.CountUnread(null));
            Assert.AreEqual("a" + F.MailBreakTo + "b" + F.MailTabTo + "c", MailRules.Detail("a" + F.MailBreakFrom + "b" + F.MailTabFrom + "c"));
        }
    }
}
