using System.Collections.Generic;
using GameJson;
using KorvaTest;
using D = ProtocolNames.Dialogs;
using K = ProtocolNames.TextKeys;

namespace AssemblyCSharp.Tests
{
    // What the opened screens and popups are handed: the goods confirmation's
    // seven values (also after the shared answer is reset), the answer
    // list's rows, the player card's own-id rule and the item action
    // dialogs' texts and hooks.
    public class DialogSetupTests
    {
        static JsonData J(string text) { return JsonText.Parse(text.Replace('\'', '"')); }

        static readonly List<string> s_Log = new List<string>();

        static void Setup()
        {
            s_Log.Clear();
            PlayerLog.engine = text => s_Log.Add(text);
            PlayerLog.warning = text => s_Log.Add(text);
        }

        static Response Answer(string data)
        {
            Response answer = new Response();
            answer.SetRoot(J("{'" + ProtocolNames.Members.Code + "': 1, '" + ProtocolNames.Members.Data + "': " + data + "}"));
            return answer;
        }

        static string Row(ConfirmValues v)
        {
            return v.title + "|" + v.name + "|" + v.value + "|" + v.price + "|" + v.flag + "|" + v.count;
        }

        [Test]
        public void AGoodsConfirmationShowsTheItemsMembersTheOwnersTextsAndACountOnlyWhenItIsANumber()
        {
            Setup();
            string n = D.GoodsName, p = D.GoodsPrice, c = D.GoodsCount;
            string[][] cases = {
                new[] { "{'" + n + "': 'Gem pack', '" + p + "': 120, '" + c + "': 3}", "Shop|Gem pack|note|120|True|3" },
                new[] { "{'" + n + "': 'Gem pack', '" + p + "': '99', '" + c + "': '7'}", "Shop|Gem pack|note|99|True|7" },
                new[] { "{'" + n + "': 'Gem pack'}", "Shop|Gem pack|note||True|0" },
                new[] { "{'" + c + "': 'many'}", "Shop||note||True|0" },
                new[] { null, "Shop||note||True|0" },
            };
            foreach (string[] row in cases)
                Assert.AreEqual(row[1], Row(ScreenOpenCallbacks.ConfirmFromItemValues(row[0] == null ? null : J(row[0]), "note", "Shop")), row[0] ?? "none");
        }

        [Test]
        public void AGoodsConfirmationFromAnAnswerKeepsTheAnswersMembersAfterTheSharedAnswerIsReset()
        {
            Setup();
            Response answer = Answer("{'" + D.GoodsName + "': 'Card pack', '" + D.GoodsPrice + "': 300}");
            JsonData item = J("{'" + D.GoodsName + "': 'ignored', '" + D.GoodsCount + "': 2}");
            ConfirmValues values = ScreenOpenCallbacks.ConfirmFromAnswerValues(answer, item, "x2", "Shop");
            answer.SetFailure(null);
            Assert.AreEqual("Shop|Card pack|x2|300|True|2", Row(values));
            Assert.IsTrue(s_Log.Count == 1 && s_Log[0].StartsWith(D.ConfirmAnswerLine) && s_Log[0].Contains("Card pack"), string.Join(";", s_Log.ToArray()));

            // A refused answer gives empty members, not a failure.
            Response refused = new Response();
            refused.SetRoot(J("{'" + ProtocolNames.Members.Code + "': 0}"));
            Assert.AreEqual("Shop||x2||True|2", Row(ScreenOpenCallbacks.ConfirmFromAnswerValues(refused, item, "x2", "Shop")));
        }

        [Test]
        public void TheAnswerListShowsOneRowPerElementOfItsMember()
        {
            Setup();
            string r = D.AnswerRows, name = D.AnswerRowName;
            string[][] cases = {
                new[] { "{'" + r + "': [{'" + name + "': 'Ama'}, {'" + name + "': 'Bo'}]}", "Ama,Bo" },
                new[] { "{'" + r + "': ['one', 2, {'other': 1}]}", "one,2," },
                new[] { "{'" + r + "': []}", "" },
            };
            foreach (string[] row in cases)
                Assert.AreEqual(row[1], string.Join(",", AnswerList.RowsOf(J(row[0]), r).ToArray()), row[0]);
            Assert.AreEqual(0, s_Log.Count, string.Join(";", s_Log.ToArray()));

            // No list: no rows and a log line naming the member.
            foreach (string bad in new[] { "{'" + r + "': 'text'}", "{'other': []}" })
                Assert.AreEqual(0, AnswerList.RowsOf(J(bad), r).Count, bad);
            Assert.AreEqual(0, AnswerList.RowsOf(null, r).Count);
            Assert.AreEqual(3, s_Log.Count);
            Assert.AreEqual(D.NoAnswerRowsLine + r, s_Log[0]);
        }

        [Test]
        public void ThePlayerCardOpensOnlyForAnotherPlayer()
        {
            object[][] cases = {
                new object[] { "p1", "1001", true },
                new object[] { "1001", "1001", false },
                new object[] { "", "1001", false },
                new object[] { null, "1001", false },
                new object[] { "p1", null, true },
                new object[] { "1001 ", "1001", true },
            };
            foreach (object[] c in cases)
                Assert.AreEqual((bool)c[2], DialogSetups.OpensPlayerCard((string)c[0], (string)c[1]), (c[0] ?? "none") + " against " + (c[1] ?? "none"));
        }

        [Test]
        public void TheItemActionDialogsSetTheirTextsAndReportToTheirHandlers()
        {
            string[][] expected = {
                new[] { "TextPanel", K.ItemActionFirst, "", "", "OnChoiceA" },
                new[] { "LabelHolder", K.ItemActionDescribe, "", "Rune of fire", "OnChoiceB" },
                new[] { "TwoLabelPanel", K.ItemActionThird, K.PopupTitle, "", "OnChoiceA" },
                new[] { "LabelHolder", K.ItemActionFourth, "", "", "OnChoiceC" },
            };
            for (int dialog = 1; dialog <= 4; ++dialog)
            {
                DialogFill fill = DialogSetups.ItemActionFill(dialog, "Rune of fire");
                string[] got = { fill.panel, fill.textKey, fill.secondKey ?? "", fill.args != null ? string.Join("|", fill.args) : "", fill.hook };
                Assert.AreEqual(string.Join(" ", expected[dialog - 1]), string.Join(" ", got), "dialog " + dialog);
            }
            Assert.IsNull(DialogSetups.ItemActionFill(0, "x"));
            Assert.IsNull(DialogSetups.ItemActionFill(5, "x"));

            // The message screen's question: its key and a copy of the owner's
            // arguments, reporting to the owner's choice handler.
            string[] args = { "a", "b" };
            DialogFill message = DialogSetups.MessageFill(args);
            args[0] = "changed";
            Assert.AreEqual("LabelHolder " + K.MessageBody + " a|b OnChoice", message.panel + " " + message.textKey + " " + string.Join("|", message.args) + " " + message.hook);
        }

        [Test]
        public void TheConfirmationsAskTheirOwnKeyOverTheCommonTitleWithTheOwnersArguments()
        {
            string[] args = { "Aria", "3" };
            DialogFill first = DialogSetups.ConfirmationFill(false, args);
            DialogFill second = DialogSetups.ConfirmationFill(true, new[] { "Gem pack" });
            DialogFill none = DialogSetups.ConfirmationFill(false, null);
            DialogFill formA = DialogSetups.FormConfirmationFill(false);
            DialogFill formB = DialogSetups.FormConfirmationFill(true);
            // The owner may change its array after asking: the question keeps
            // the arguments it was asked with.
            args[0] = "changed";
            string[][] cases = {
                new[] { Show(first), "TwoLabelPanel " + K.ConfirmFirst + " " + K.PopupTitle + " Aria|3" },
                new[] { Show(second), "TwoLabelPanel " + K.ConfirmSecond + " " + K.PopupTitle + " Gem pack" },
                new[] { Show(none), "TwoLabelPanel " + K.ConfirmFirst + " " + K.PopupTitle + " -" },
                new[] { Show(formA), "TwoLabelPanel " + K.ConfirmFormFirst + " " + K.PopupTitle + " -" },
                new[] { Show(formB), "TwoLabelPanel " + K.ConfirmFormSecond + " " + K.PopupTitle + " -" },
            };
            foreach (string[] c in cases)
                Assert.AreEqual(c[1], c[0]);
            // The five keys are distinct texts.
            HashSet<string> keys = new HashSet<string> { K.ConfirmFirst, K.ConfirmSecond, K.ConfirmFormFirst, K.ConfirmFormSecond, K.PopupTitle };
            Assert.AreEqual(5, keys.Count);
            // None of them hooks a handler of its own: the owners hook theirs.
            foreach (DialogFill fill in new[] { first, second, formA, formB })
                Assert.IsNull(fill.hook, fill.textKey);
        }

        static string Show(DialogFill fill)
        {
            return fill.panel + " " + fill.textKey + " " + fill.secondKey + " " + (fill.args != null ? string.Join("|", fill.args) : "-");
        }

        [Test]
        public void AnItemIsDescribedByItsTemplatesNameAsPlainTextOrByItsId()
        {
            string id = ProtocolNames.Records.ItemId, t = ProtocolNames.Records.TemplateId;
            ItemData item = new ItemData(J("{'" + id + "': '77', '" + t + "': '10'}"));
            Assert.AreEqual("77", ItemActionScreen.Describe(item, null));
            Assert.AreEqual("", ItemActionScreen.Describe(null, null));
            Assert.AreEqual("", ItemActionScreen.Describe(new ItemData(J("{}")), null));
            RuneInfo named = new RuneInfo(J("{'" + ProtocolNames.RuneTemplate.Key + "': '10', '" + ProtocolNames.RuneTemplate.Name + "': '[ff0000]Fire'}"));
            Assert.AreEqual(FriendText.Safe("[ff0000]Fire"), ItemActionScreen.Describe(item, named));
            Assert.AreNotEqual("[ff0000]Fire", ItemActionScreen.Describe(item, named));
        }

        [Test]
        public void TheRequestDialogsThreeFormsSendTheirFieldsInOrder()
        {
            object[][] cases = {
                new object[] { RequestDialog.FormForRecord, "p21", 0, null,
                               D.RecordIdField + "=p21," + D.RecordNumberField + "=0," + D.RecordTypeField + "=" + D.RecordTypeText },
                new object[] { RequestDialog.FormForRecord, null, 3, "p7",
                               D.RecordIdField + "=," + D.RecordNumberField + "=3," + D.RecordTypeField + "=" + D.RecordTypeText },
                new object[] { RequestDialog.FormPlain, "12", 9, "p7", D.RecordIdField + "=12" },
                new object[] { RequestDialog.FormForId, "12", 0, "p7", D.RecordIdField + "=12," + D.PlayerIdField + "=p7" },
                new object[] { RequestDialog.FormForId, "12", 0, null, D.RecordIdField + "=12," + D.PlayerIdField + "=" },
            };
            foreach (object[] c in cases)
            {
                List<string> shown = new List<string>();
                foreach (string[] field in RequestDialog.FormFields((int)c[0], (string)c[1], (int)c[2], (string)c[3]))
                    shown.Add(field[0] + "=" + field[1]);
                Assert.AreEqual((string)c[4], string.Join(",", shown.ToArray()), "form " + c[0]);
            }
            Assert.IsNull(RequestDialog.FormFields(3, "12", 0, "p7"));
        }

        [Test]
        public void AResultViewTakesTheAnswersRecordAndNumberAsCopiesOrNothingWhenTheyDoNotFit()
        {
            string r = D.ResultRecord, n = D.ResultNumber, name = D.ResultName;
            // answer data, the record's name and the number shown, or what is missing
            string[][] cases = {
                new[] { "{'" + r + "': {'" + name + "': 'Silver chest'}, '" + n + "': 3}", "Silver chest 3" },
                new[] { "{'" + r + "': {'" + name + "': 'Gold'}, '" + n + "': '-12'}", "Gold -12" },
                new[] { "{'" + r + "': {}, '" + n + "': 0}", " 0" },
                new[] { "{'" + r + "': {'" + name + "': 'Gold'}, '" + n + "': '7x'}", "missing number" },
                new[] { "{'" + r + "': {'" + name + "': 'Gold'}, '" + n + "': 2.5}", "missing number" },
                new[] { "{'" + r + "': {'" + name + "': 'Gold'}}", "missing number" },
                new[] { "{'" + r + "': 'Gold', '" + n + "': 1}", "missing record" },
                new[] { "{'" + n + "': [1]}", "missing record number" },
                new[] { "[]", "missing record number" },
                new[] { null, "missing record number" },
            };
            foreach (string[] c in cases)
            {
                int number;
                string missing;
                AnswerRecord record = RecordFills.ResultOf(c[0] == null ? null : J(c[0]), out number, out missing);
                string got = record != null ? ResultView.NameOf(record) + " " + number : "missing " + missing;
                Assert.AreEqual(c[1], got, c[0] ?? "none");
            }

            // The record is the view's own: a change to the answer after it was
            // taken does not reach it.
            JsonData data = J("{'" + r + "': {'" + name + "': 'Silver chest'}, '" + n + "': 3}");
            int kept;
            string none;
            AnswerRecord copy = RecordFills.ResultOf(data, out kept, out none);
            data.Find(r).SetMember(name, new JsonData("changed"));
            Assert.AreEqual("Silver chest", ResultView.NameOf(copy));
            Assert.AreEqual("", ResultView.NameOf(null));
        }

        static CardFacts FindCard(string key)
        {
            switch (key)
            {
            case "101": return new CardFacts { found = true, key = key, name = "Flame Knight", grade = 5 };
            case "103": return new CardFacts { found = true, key = key, name = "Storm Queen", grade = 7 };
            case "102": return new CardFacts { found = true, key = key, name = "Tide Mage", grade = 2 };
            }
            return new CardFacts();
        }

        [Test]
        public void TheRareCardOfAnAnswerIsTheLastOneAtTheRareGrade()
        {
            string rare = D.RareCard;
            string[][] single = {
                new[] { "{'" + rare + "': '101'}", "101" },
                new[] { "{'" + rare + "': 103}", "103" },
                new[] { "{'" + rare + "': '102'}", "102" },   // the card, not rare: the announcement skips it
                new[] { "{'" + rare + "': '999'}", "" },      // unknown to the tables
                new[] { "{'" + rare + "': ''}", "" },
                new[] { "{'" + rare + "': {'k': 1}}", "" },
                new[] { "{}", "" },
            };
            foreach (string[] c in single)
                Assert.AreEqual(c[1], RecordFills.RareOf(J(c[0]), FindCard).key ?? "", c[0]);
            Assert.IsFalse(NoticeFollowUp.IsRare(RecordFills.RareOf(J("{'" + rare + "': '102'}"), FindCard)));

            string[][] lists = {
                new[] { "['101', '102', '103', '102']", "103" },
                new[] { "['103', '101']", "101" },
                new[] { "['102', '999']", "" },
                new[] { "[['101'], {'k': '103'}, '101']", "101" },
                new[] { "[]", "" },
                new[] { "'101'", "" },
            };
            foreach (string[] c in lists)
                Assert.AreEqual(c[1], RecordFills.LastRare(J(c[0]), FindCard).key ?? "", c[0]);
            Assert.AreEqual("", RecordFills.LastRare(null, FindCard).key ?? "");
        }

        [Test]
        public void AnOpenedRecordGoesToItsDetailItsFirstOrItsSecondPanel()
        {
            // due, type, id: the step (0 detail, 1 first, 2 second template) and whether the guided step runs
            object[][] cases = {
                new object[] { true, 3, D.FirstRecordId, 0, false },
                new object[] { true, 1, "12", 0, false },
                new object[] { false, 1, "12", 1, false },
                new object[] { false, 2, D.FirstRecordId, 1, false },
                new object[] { false, 3, "12", 2, false },
                new object[] { false, 3, D.FirstRecordId, 2, true },
            };
            foreach (object[] c in cases)
            {
                bool flow;
                int step = UnlockScreen.NextStep((bool)c[0], (int)c[1], (string)c[2], out flow);
                string what = "due " + c[0] + " type " + c[1] + " id " + c[2];
                Assert.AreEqual((int)c[3], step, what);
                Assert.AreEqual((bool)c[4], flow, what);
            }

            // The record's notices: only without progress, when there are any,
            // and above the highest id announced.
            JsonData notices = J("[{'content': 'welcome'}]");
            object[][] queues = {
                new object[] { false, notices, "12", 10, true },
                new object[] { true, notices, "12", 10, false },
                new object[] { false, J("[]"), "12", 10, false },
                new object[] { false, null, "12", 10, false },
                new object[] { false, J("{'content': 'x'}"), "12", 10, false },
                new object[] { false, notices, "12", 12, false },
                new object[] { false, notices, "9", 12, false },
                new object[] { false, notices, "x12", 0, false },
            };
            foreach (object[] q in queues)
                Assert.AreEqual((bool)q[4], UnlockScreen.QueuesNotices((bool)q[0], (JsonData)q[1], (string)q[2], (int)q[3]),
                                "progress " + q[0] + " id " + q[2] + " highest " + q[3]);
        }

        [Test]
        public void ABoughtRecordsPriceLeavesTheCurrencyOnlyWhenThePlayerRecordHasOne()
        {
            string gold = ProtocolNames.Player.Currency;
            // the player record, the price: taken, the currency after (or none)
            object[][] cases = {
                new object[] { "{'" + gold + "': 500}", 50, true, "450" },
                new object[] { "{'" + gold + "': '80'}", 80, true, "0" },
                new object[] { "{'" + gold + "': 500}", 0, true, "500" },
                new object[] { "{'" + gold + "': 500}", -20, true, "500" },
                new object[] { "{'level': 3}", 50, false, "none" },
                new object[] { "[]", 50, false, "none" },
            };
            foreach (object[] c in cases)
            {
                PlayerData player = new PlayerData(J((string)c[0]));
                string what = c[0] + " price " + c[1];
                Assert.AreEqual((bool)c[2], RecordFills.TakePrice(player, (int)c[1]), what);
                bool has = player.node.IsObject() && player.node.HasKey(gold);
                Assert.AreEqual((string)c[3], has ? player.GetCurrency().ToString() : "none", what);
            }
            Assert.IsFalse(RecordFills.TakePrice(null, 5));
        }
    }
}
