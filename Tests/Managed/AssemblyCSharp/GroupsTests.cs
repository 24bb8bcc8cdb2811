using System;
using System.Collections.Generic;
using GameJson;
using KorvaTest;
using G = ProtocolNames.Groups;

namespace AssemblyCSharp.Tests
{
    // The group records, the name checks, the page arithmetic and the kind
    // table, without the engine.
    public class GroupsTests
    {
        static SessionExtra Record(string id, string role)
        {
            return new SessionExtra(JsonText.Parse("{\"" + G.RecordId + "\": \"" + id + "\", \"" + G.RecordRole + "\": \"" + role +
                                                   "\", \"" + G.RecordName + "\": \"Blades\", \"" + G.RecordNumber + "\": \"7\"}"));
        }

        [Test]
        public void NamesAreCheckedOnTheMaskedTextAndLimitedByLocale()
        {
            object[,] cases = {
                // typed name, passes at creation, passes a rename
                { "Blades", true, true },
                { "Blue Wolves 7", true, true },
                { "you idiot", false, false },
                { "IDIOT", false, false },
                { "Damned", false, false },
                { "a<b", false, false },
                { "a/b", false, false },
                { "one--two", false, true },
                { "wait...", false, true },
                { "back\\slash", false, false },
                { "tab\there", false, false },
                { "", true, true },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                string typed = (string)cases[i, 0];
                Assert.AreEqual(cases[i, 1], GroupNameCheck.Passes(typed, GroupNameCheck.CreateRefused), "create: " + typed);
                Assert.AreEqual(cases[i, 2], GroupNameCheck.Passes(typed, GroupNameCheck.RenameRefused), "rename: " + typed);
            }
            Assert.AreEqual(47, GroupNameCheck.CreateRefused.Length);
            Assert.AreEqual(44, GroupNameCheck.RenameRefused.Length);
            Assert.IsTrue(Array.IndexOf(GroupNameCheck.RenameRefused, G.PageSeparator) >= 0);
            Assert.AreEqual(12, GroupNameCheck.RenameLimit(ProtocolNames.Locales.Locale1));
            Assert.AreEqual(6, GroupNameCheck.RenameLimit(ProtocolNames.Locales.Base));
            Assert.AreEqual(28, GroupNameCheck.RenameLimit(ProtocolNames.Locales.Default));
            Assert.AreEqual(28, GroupNameCheck.RenameLimit(ProtocolNames.Locales.RightToLeft));
        }

        [Test]
        public void TheGroupRecordGivesMembershipRoleAndRankAndRefusesUnknownRoles()
        {
            List<string> warnings = new List<string>();
            Action<string> saved = PlayerLog.warning;
            PlayerLog.warning = warnings.Add;
            try
            {
                SessionExtra none = Record(ProtocolNames.Codes.NoneMarker, "0");
                Assert.IsFalse(none.IsMember());
                Assert.IsNull(GroupRankRecord.From(none));
                Assert.IsNull(GroupRankRecord.From(null));

                SessionExtra leader = Record("5001", G.ManagingRole);
                Assert.IsTrue(leader.IsMember());
                Assert.IsTrue(leader.IsManaging());
                Assert.AreEqual(1, leader.GetState());
                Assert.AreEqual(1, GroupRankRecord.From(leader).rank);

                SessionExtra member = Record("5001", "4");
                Assert.IsFalse(member.IsManaging());
                Assert.AreEqual(4, GroupRankRecord.From(member).rank);
                // Role 5 is one of the member panel's roles: the chat gets
                // its rank (without one it waits for a record for ever).
                Assert.AreEqual(5, GroupRankRecord.From(Record("5001", "5")).rank);
                Assert.AreEqual(0, warnings.Count);

                foreach (string bad in new[] { "6", "0", "-1", "b", "" })
                    Assert.IsNull(GroupRankRecord.From(Record("5001", bad)), "role " + bad);
                Assert.AreEqual(5, warnings.Count);
                Assert.AreEqual(G.BadRole + "6", warnings[0]);

                // A leave clears the record: identifier, number and role the
                // integer 0, no name; the player is in no group after it.
                leader.ClearMembership();
                Assert.AreEqual("{\"group_id\":0,\"role\":0,\"group_name\":\"\",\"group_number\":0}", JsonText.Write(leader.node));
                Assert.IsFalse(leader.IsMember());
                Assert.IsNull(GroupRankRecord.From(leader));
            }
            finally
            {
                PlayerLog.warning = saved;
            }
        }

        [Test]
        public void PagesHoldTenGroupsAndAClearedPageHasNoOwnGroup()
        {
            int[,] cases = { { -3, 1 }, { 0, 1 }, { 1, 1 }, { 10, 1 }, { 11, 2 }, { 20, 2 }, { 21, 3 } };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 1], GroupPage.PageCountFor(cases[i, 0]), "total " + cases[i, 0]);

            GroupPage page = new GroupPage(JsonText.Parse("{\"" + G.PageCount + "\": \"11\", \"" + G.PageList + "\": [{}, {}], \"" +
                                                          G.OwnGroup + "\": {\"name\": \"Blades\"}, \"" + G.PageExtra + "\": [1]}"));
            Assert.AreEqual(11, page.TotalCount());
            Assert.AreEqual(2, page.List().Count());
            Assert.AreEqual(1, page.OwnGroupCount());
            page.ClearOwnGroup();
            Assert.AreEqual(0, page.OwnGroupCount());
            Assert.AreEqual(0, JsonText.ToNumber(page.node.Find(G.PageExtra)));
            Assert.AreEqual(0, new GroupPage(JsonText.Parse("{\"" + G.PageCount + "\": \"x\"}")).TotalCount());
            Assert.IsNull(new GroupPage(JsonText.Parse("{\"" + G.PageList + "\": 3}")).List());
        }

        [Test]
        public void KindButtonsAndConstantsReadTheirTables()
        {
            Assert.AreEqual(4, GroupCreateScreen.KindOf(G.KindButtonA));
            Assert.AreEqual(2, GroupCreateScreen.KindOf(G.KindButtonB));
            Assert.AreEqual(1, GroupCreateScreen.KindOf(G.KindButtonC));
            Assert.AreEqual(3, GroupCreateScreen.KindOf(G.KindButtonD));
            Assert.AreEqual(0, GroupCreateScreen.KindOf("Other"));
            Assert.AreEqual(0, GroupCreateScreen.KindOf(null));

            GameConstants c = new GameConstants(JsonText.Parse("{\"" + G.ConstGroupFee + "\": 100, \"" + G.ConstGroupJoinLevel + "\": \"5\", \"" +
                                                               G.ConstTransferLimit + "\": \"lots\"}"));
            Assert.AreEqual(100, c.GetGroupFee());
            Assert.AreEqual(5, c.GetGroupJoinLevel());
            Assert.AreEqual(0, c.GetTransferLimit(), "no number reads 0");
            Assert.AreEqual(0, c.GetGroupMaxLevel(), "a missing member reads 0");
            Assert.AreEqual(0, new GameConstants(null).GetGroupFee());
        }
    
        static string Order(List<RowSlot> slots)
        {
            string text = "";
            foreach (RowSlot slot in slots)
                text += slot.index + " ";
            return text.Trim();
        }

        [Test]
        public void LateRowsTakeThePlaceOfTheirIndexAndRecyclingMovesRowsToTheOtherEnd()
        {
            // Loads that finish out of order still give the list order.
            List<RowSlot> slots = new List<RowSlot>();
            foreach (int arrived in new[] { 3, 0, 4, 1, 2 })
                RowSlots.InsertByIndex(slots, new RowSlot(null, arrived));
            Assert.AreEqual("0 1 2 3 4", Order(slots));

            // Twelve rows of pitch 10; scrolling 50 towards the end moves the
            // rows more than two above the view to the end, one by one.
            slots.Clear();
            for (int i = 0; i < 12; ++i)
                slots.Add(new RowSlot(null, i));
            List<int> placed = new List<int>();
            Assert.AreEqual(3, RowSlots.Recycle(slots, 0f, 0f, 50f, 10f, s => placed.Add(s.index)));
            Assert.AreEqual("3 4 5 6 7 8 9 10 11 12 13 14", Order(slots));
            Assert.AreEqual("12 13 14", string.Join(" ", placed));
            // Back to the start: rows more than eight below come to the front,
            // down to negative indices (k = -1 here), which the panel hides.
            placed.Clear();
            Assert.AreEqual(7, RowSlots.Recycle(slots, 0f, 50f, -10f, 10f, s => placed.Add(s.index)));
            Assert.AreEqual("-4 -3 -2 -1 0 1 2 3 4 5 6 7", Order(slots));
            // No movement, one slot, or no pitch: nothing moves.
            Assert.AreEqual(0, RowSlots.Recycle(slots, 0f, -10f, -10f, 10f, s => Assert.Fail("moved")));
            Assert.AreEqual(0, RowSlots.Recycle(new List<RowSlot> { new RowSlot(null, 0) }, 0f, 0f, 90f, 10f, s => Assert.Fail("moved")));
            Assert.AreEqual(0, RowSlots.Recycle(slots, 0f, 0f, 90f, 0f, s => Assert.Fail("moved")));
        }

        [Test]
        public void TheLeaveCountdownKeepsItsMarksOutsideTheRightToLeftLocale()
        {
            Assert.AreEqual(G.CountdownMark + "5" + G.CountdownMark, GroupLeaveDialog.CountdownText(5, false));
            Assert.AreEqual("5", GroupLeaveDialog.CountdownText(5, true));
        }
    
        [Test]
        public void TheExchangeClockPriceAndEmptyCellsFollowTheirSums()
        {
            object[,] clocks = { { 3725, "01:02:05" }, { 65, "01:05" }, { 0, "00:00" }, { 59, "00:59" }, { 36000, "10:00:00" },
                                 { 359999, "99:59:59" }, { 360000, "00:00" } };
            for (int i = 0; i < clocks.GetLength(0); ++i)
                Assert.AreEqual(clocks[i, 1], CardExchangeScreen.FormatClock((int)clocks[i, 0]), "seconds " + clocks[i, 0]);
            Assert.AreEqual(3, GroupSums.SpeedUpPrice(61, 5, 3), "61 s: 2 minutes, one step of 5");
            Assert.AreEqual(9 * 2, GroupSums.SpeedUpPrice(3600, 7, 2), "60 minutes are 9 steps of 7");
            Assert.AreEqual(0, GroupSums.SpeedUpPrice(0, 5, 3));
            Assert.AreEqual(0, GroupSums.SpeedUpPrice(61, 0, 3), "no step length, no steps");
            int[,] fills = { { 5, 3 }, { 8, 0 }, { 0, 0 }, { 1, 3 }, { 7, 1 } };
            for (int i = 0; i < fills.GetLength(0); ++i)
                Assert.AreEqual(fills[i, 1], GroupSums.FillerCount(fills[i, 0]), "cards " + fills[i, 0]);
        }

        [Test]
        public void TheAmountStepsByAThousandWithNoCap()
        {
            Assert.AreEqual(1000, GroupSums.PlusStep(""));
            Assert.AreEqual(1000, GroupSums.PlusStep(null));
            Assert.AreEqual(2000, GroupSums.PlusStep("1000"));
            Assert.AreEqual(6000, GroupSums.PlusStep("5000"), "a step past the limit is taken; submit refuses it");
            Assert.AreEqual(1000, GroupSums.PlusStep("-20"), "no amount starts again");
            Assert.AreEqual(2147483647, GroupSums.PlusStep("2147483000"), "the step cannot wrap");
        }

        [Test]
        public void PickersNameTheirCellsAndOfferTheKindsOtherThanTheCurrent()
        {
            Assert.AreEqual(G.EmblemCellShort + "9", GroupEmblemPicker.CellName(9));
            Assert.AreEqual(G.EmblemCellLong + "10", GroupEmblemPicker.CellName(10));
            Assert.AreEqual(G.EmblemCellLong + "50", GroupEmblemPicker.CellName(50));
            Assert.AreEqual("-250 150", GroupEmblemPicker.CellPosition(0).x + " " + GroupEmblemPicker.CellPosition(0).y);
            Assert.AreEqual("250 150", GroupEmblemPicker.CellPosition(5).x + " " + GroupEmblemPicker.CellPosition(5).y);
            Assert.AreEqual("-150 -650", GroupEmblemPicker.CellPosition(49).x + " " + GroupEmblemPicker.CellPosition(49).y, "the ninth row");
            Assert.AreEqual("1 2 4", string.Join(" ", Array.ConvertAll(GroupKindPicker.Offered("3"), k => k.ToString())));
            Assert.AreEqual("1 2 3 4", string.Join(" ", Array.ConvertAll(GroupKindPicker.Offered("7"), k => k.ToString())));
            Assert.AreEqual("1 2 3 4", string.Join(" ", Array.ConvertAll(GroupKindPicker.Offered(""), k => k.ToString())));
        }
    }
}
