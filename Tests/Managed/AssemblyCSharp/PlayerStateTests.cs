using System;
using System.Collections.Generic;
using GameJson;
using KorvaTest;

namespace AssemblyCSharp.Tests
{
    // The player's records and collections on canned answers: read and write
    // shapes, indexes, sums and orders, the progress book's availability
    // rule, the record board, the session's pure rules (costs, pages,
    // preference keys, amounts) and hostile answers through every reader.
    public class PlayerStateTests
    {
        static JsonData J(string text) { return JsonText.Parse(text.Replace('\'', '"')); }

        static readonly List<string> s_Log = new List<string>();

        // Log lines go to a list; card templates 1 to 4 and item templates
        // 10 to 12 are looked up from fixed records.
        static void Setup()
        {
            s_Log.Clear();
            PlayerLog.engine = text => s_Log.Add(text);
            PlayerLog.warning = text => s_Log.Add(text);
            PlayerLog.notify = text => s_Log.Add(text);
            Dictionary<string, CardTemplateValues> cards = new Dictionary<string, CardTemplateValues>();
            cards["1"] = Card(new[] { 10, 20, 30 }, new[] { 5, 50, 500 }, 7, 40, 2, 1);
            cards["2"] = Card(new[] { 15, 25, 35 }, new[] { 5, 60, 600 }, 7, 90, 1, 2);
            cards["3"] = Card(new[] { 1, 2, 300 }, new[] { 5, 50, 500 }, 4, 10, 2, 3);
            cards["4"] = Card(new[] { 10, 20, 30 }, new[] { 5, 50, 500 }, 7, 40, 2, 4);
            PlayerTemplates.card = id => {
                CardTemplateValues t;
                return id != null && cards.TryGetValue(id, out t) ? t : null;
            };
            Dictionary<string, ItemTemplateValues> items = new Dictionary<string, ItemTemplateValues>();
            items["10"] = new ItemTemplateValues { valueB = 30, rank = 1, id = 10 };
            items["11"] = new ItemTemplateValues { valueB = 10, rank = 1, id = 11 };
            items["12"] = new ItemTemplateValues { valueB = 10, rank = 1, id = 12 };
            PlayerTemplates.item = id => {
                ItemTemplateValues t;
                return id != null && items.TryGetValue(id, out t) ? t : null;
            };
        }

        static CardTemplateValues Card(int[] a, int[] b, int valueA, int valueB, int rank, int id)
        {
            return new CardTemplateValues { arrayA = a, arrayB = b, valueA = valueA, valueB = valueB, rank = rank, id = id };
        }

        static string CardJson(string id, string template, int level, int optionA = -1)
        {
            return "{'" + ProtocolNames.Records.CardId + "': '" + id + "', '" + ProtocolNames.Records.TemplateId + "': '" + template +
                   "', '" + ProtocolNames.Records.Level + "': " + level +
                   (optionA >= 0 ? ", '" + ProtocolNames.Records.OptionA + "': " + optionA : "") + "}";
        }

        static string ItemJson(string id, string template, int level)
        {
            return "{'" + ProtocolNames.Records.ItemId + "': '" + id + "', '" + ProtocolNames.Records.TemplateId + "': '" + template +
                   "', '" + ProtocolNames.Records.Level + "': " + level + ", '" + ProtocolNames.Records.Value2 + "': 0}";
        }

        static string Join(List<string> ids) { return string.Join(",", ids.ToArray()); }

        static PlayerData Player(string members) { return new PlayerData(J("{" + members + "}")); }

        [Test]
        public void ThePlayerRecordsSettersMarkOnlyWhatChanged()
        {
            Setup();
            PlayerData p = Player("'" + ProtocolNames.Player.Name + "': 'ann', '" + ProtocolNames.Player.Level + "': 3, '" +
                                  ProtocolNames.Player.Member29 + "': 0, '" + ProtocolNames.Player.NextLevelExp + "': '" +
                                  ProtocolNames.Player.Sentinel + "', '" + ProtocolNames.Player.Member25 + "': 'x'");
            Assert.IsTrue(p.IsChanged(), "a new record is changed");
            p.NotifyChanged();
            p.NotifyChanged();
            Assert.AreEqual(ProtocolNames.Messages.OnPlayerChanged, string.Join("|", s_Log.ToArray()), "one message per raised mark");
            p.SetName("ann");
            p.SetLevel(3);
            Assert.IsFalse(p.IsChanged(), "the same values mark nothing");
            p.SetLevel(4);
            Assert.IsTrue(p.IsChanged());
            Assert.AreEqual(4, p.GetLevel());
            p.NotifyChanged();
            p.SetLevel(4);
            Assert.IsFalse(p.IsChanged(), "a second set to the new value changes nothing");

            // The clamping setter compares before clamping: -5 against 0 stores 0 and marks.
            p.SetMember29(-5);
            Assert.AreEqual(0, p.GetMember29());
            Assert.IsTrue(p.IsChanged());
            p.NotifyChanged();
            p.SetLocal2(-3);
            Assert.AreEqual(0, p.GetLocal2());
            Assert.IsTrue(p.IsChanged(), "local values clamp like the clamping setter");

            Assert.AreEqual(-1, p.GetNextLevelExp(), "the top-level text reads -1");
            p.SetNextLevelExp(7);
            Assert.AreEqual(7, p.GetNextLevelExp());
            p.SetNextLevelExp(-1);
            Assert.AreEqual(ProtocolNames.Player.Sentinel, p.node.Find(ProtocolNames.Player.NextLevelExp).ToText());

            p.NotifyChanged();
            p.SetMember25("y");
            Assert.AreEqual("y", p.GetMember25());
            Assert.IsFalse(p.IsChanged(), "a no-mark setter stores without marking");

            Assert.AreEqual(0, p.GetSubValue(), "no sub-object reads 0");
            p.SetSubValue(9);
            Assert.AreEqual(9, p.GetSubValue());
        }

        [Test]
        public void TheScreensNamedMembersReadZeroWhileMissingAndTheirSettersMarkAChange()
        {
            Setup();
            PlayerData empty = Player("");
            Assert.AreEqual("", empty.GetActiveLineup());
            Assert.AreEqual("", empty.GetAvatarId());
            Assert.AreEqual(0, empty.GetExp());
            Assert.AreEqual(0, empty.GetNextLevelExp(), "a missing next-level member is no top level");
            Assert.AreEqual(0, empty.GetClaimCountdown());
            Assert.AreEqual(0, empty.GetSecondaryCount());
            Assert.IsTrue(empty.GetAvatarFlag(), "no title flag: the avatar flag is set");
            Assert.IsFalse(empty.IsEventActive());
            Assert.IsNull(empty.GetTrackingList());

            PlayerData p = Player("'" + ProtocolNames.Cards.PlayerActiveLineup + "': 'L1', '" + ProtocolNames.Screens.Coins + "': '30', '" +
                                  ProtocolNames.Cards.OwnedExp + "': 'lots', '" + ProtocolNames.Player.Kind + "': '1', '" +
                                  ProtocolNames.Battle.TrackingMember + "': [1, 2], '" + ProtocolNames.Activity.SignInDays + "': 4");
            Assert.AreEqual("L1", p.GetActiveLineup());
            Assert.AreEqual(30, p.GetCurrencyA());
            Assert.AreEqual(0, p.GetExp(), "a member that holds no number reads 0");
            Assert.AreEqual(1, p.GetTitleFlag());
            Assert.IsFalse(p.GetAvatarFlag());
            Assert.AreEqual(2, p.GetTrackingList().Count());
            Assert.AreEqual(4, p.GetSignInDays());

            p.NotifyChanged();
            p.SetActiveLineup("L1");
            p.SetCurrencyA(30);
            Assert.IsFalse(p.IsChanged(), "the same values mark nothing");
            var sets = new List<KeyValuePair<string, System.Action>> {
                new KeyValuePair<string, System.Action>("lineup", () => p.SetActiveLineup("L2")),
                new KeyValuePair<string, System.Action>("coins", () => p.SetCurrencyA(31)),
                new KeyValuePair<string, System.Action>("experience", () => p.SetExp(5)),
                new KeyValuePair<string, System.Action>("level start", () => p.SetLevelStartExp(0)),
                new KeyValuePair<string, System.Action>("challenges", () => p.SetChallengeCount(2)),
                new KeyValuePair<string, System.Action>("secondary", () => p.SetSecondaryCount(3)),
                new KeyValuePair<string, System.Action>("event", () => p.SetEventActive(true)),
            };
            foreach (var set in sets)
            {
                p.NotifyChanged();
                set.Value();
                Assert.IsTrue(p.IsChanged(), set.Key + " marks the record changed");
            }
            Assert.AreEqual("L2", p.GetActiveLineup());
            Assert.AreEqual(5, p.GetExp());
            Assert.AreEqual(0, p.GetLevelStartExp());
            Assert.IsTrue(p.IsEventActive());
            p.SetNextLevelExp(-1);
            Assert.AreEqual(ProtocolNames.Player.Sentinel, p.node.Find(ProtocolNames.Player.NextLevelExp).ToText(),
                            "the top level is stored as its text, also where the member was missing");
            p.SetCurrentGroup("g7");
            Assert.AreEqual("g7", p.node.Find(ProtocolNames.Shops.CurrentGroupMember).ToText());
        }

        [Test]
        public void GuardedReadsAnswerZeroAndPlainReadsRefuseWhatIsMissing()
        {
            PlayerData p = Player("'" + ProtocolNames.Player.Member01 + "': 0, '" + ProtocolNames.Player.Member04 + "': '12', '" +
                                  ProtocolNames.Player.Member12 + "': 5, '" + ProtocolNames.Player.Level + "': 'twelve'");
            Assert.AreEqual(0, p.GetMember01());
            Assert.AreEqual(12, p.GetMember04());
            Assert.AreEqual(0, p.GetMember06(), "0 if absent");
            Assert.AreEqual(5, p.GetMember12());
            Assert.AreEqual(0, p.GetMember13(), "0 unless present");
            Assert.Throws<RecordError>(() => p.GetLevel());
            Assert.Throws<RecordError>(() => p.GetCurrency());
            Assert.Throws<RecordError>(() => p.GetName());
        }

        [Test]
        public void TheMapOnlyRisesAndTheTierTablesWalkTheirRows()
        {
            Setup();
            PlayerData p = Player("'" + ProtocolNames.Player.Map + "': {}");
            p.NotifyChanged();
            p.RaiseMapValue("g1", 3);
            Assert.AreEqual(3, p.GetMapValue("g1"));
            Assert.AreEqual("3", p.GetMap().Find("g1").ToText(), "kept as text");
            p.RaiseMapValue("g1", 2);
            Assert.AreEqual(3, p.GetMapValue("g1"));
            p.RaiseMapValue("g1", 5);
            Assert.AreEqual(5, p.GetMapValue("g1"));
            Assert.AreEqual(0, p.GetMapValue("other"));
            Assert.IsFalse(p.IsChanged(), "the map never marks");

            int[,] table = { { 0, 11 }, { 100, 22 }, { 300, 33 } };
            int[][] tiers = { new[] { 99, 11 }, new[] { 100, 22 }, new[] { -1, 0 }, new[] { 5000, 33 } };
            foreach (int[] c in tiers)
                Assert.AreEqual(c[1], PlayerData.TierOf(table, c[0]), "tier of " + c[0]);
            int[][] next = { new[] { 0, 100 }, new[] { 99, 100 }, new[] { 100, 300 }, new[] { 299, 300 }, new[] { 300, int.MaxValue }, new[] { -5, int.MaxValue } };
            foreach (int[] c in next)
                Assert.AreEqual(c[1], PlayerData.NextThreshold(table, c[0], int.MaxValue), "next of " + c[0]);
            Assert.AreEqual(0, PlayerData.NextThreshold(table, 300, table[0, 0]), "the second walk gives the first threshold beyond the last");
        }

        [Test]
        public void RecordsShareTheirNodeAndComputeTheirValues()
        {
            Setup();
            float[][] percents = { new[] { 3f, 1f, 75f }, new[] { 1f, 2f, 33f }, new[] { 0f, 0f, 0f },
                                   new[] { (float)int.MaxValue, (float)int.MaxValue, 50f } };
            foreach (float[] c in percents)
                Assert.AreEqual(c[2], PeerData.Percent((int)c[0], (int)c[1]), c[0] + " and " + c[1]);
            Assert.AreEqual("2" + ProtocolNames.Records.PairSeparator + "9", PeerData.PairText(2, 9));

            ProgressRecord step = new ProgressRecord(J("{'" + ProtocolNames.Records.DueTime + "': 0}"));
            Assert.IsFalse(step.IsDueAt(long.MaxValue), "due time 0 is never due");
            step.SetDueTime(1000);
            Assert.IsTrue(step.IsDueAt(1001));
            Assert.IsTrue(step.IsDueAt(1000));
            Assert.IsFalse(step.IsDueAt(999));
            step.ClearDueUnless(true);
            Assert.AreEqual(1000, step.GetDueTime());
            step.ClearDueUnless(false);
            Assert.AreEqual(0, step.GetDueTime());

            ListedEntry empty = new ListedEntry(J("{'" + ProtocolNames.Records.EntryTexts + "': []}"));
            Assert.IsNull(empty.GetTextList(), "an empty list gives none");
            Assert.AreEqual(ProtocolNames.Records.EntryNoteDefault, empty.GetNote());
            ListedEntry texts = new ListedEntry(J("{'" + ProtocolNames.Records.EntryTexts + "': ['a', 'b']}"));
            Assert.AreEqual("a|b", string.Join("|", texts.GetTextList()));
            Assert.AreEqual(1, s_Log.Count, "the list's JSON goes to the engine log");

            CardData card = new CardData(J(CardJson("c1", "1", 0)));
            Assert.AreEqual("", card.GetOptionText());
            Assert.AreEqual(0, card.GetOptionA());
            card.SetOptions("ignored", 1, 2, 3);
            Assert.AreEqual("1 2 3", card.GetOptionA() + " " + card.GetOptionB() + " " + card.GetOptionC());
        }

        static string Member(string name, string value) { return "'" + name + "': " + value; }

        [Test]
        public void CardCollectionsIndexSumAndSortWithTiesInTheirOrder()
        {
            Setup();
            // c3 has no template (9), c5's level lies outside its template's arrays.
            string list = "[" + CardJson("c1", "1", 1) + ", " + CardJson("c2", "2", 1) + ", " + CardJson("c3", "9", 2) + ", " +
                          CardJson("c4", "4", 1) + ", " + CardJson("c5", "3", 7) + ", " + CardJson("c6", "3", 0) + "]";
            CardStore store = new CardStore();
            store.Load(J("{" + Member(ProtocolNames.Collections.StoreCards, list) + "}"));
            Assert.AreEqual(6, store.GetCardCount());
            Assert.AreEqual("c1,c2,c3,c4,c5,c6", Join(store.GetCardIds()), "mode 0 follows the index");
            Assert.AreEqual(90, store.GetTopValueB(), "the largest template value B");
            Assert.AreEqual("c2", store.GetCard("c2").GetId());
            Assert.IsNull(store.GetCard("nope"));

            string[][] orders = {
                new[] { "1", "c3,c5,c6,c1,c4,c2" },  // array B: 5; 50, 50 (rank 2, ids 1 and 4 keep ...), 60
                new[] { "2", "c3,c5,c6,c1,c4,c2" },  // array A: 1; 20, 20; 25
                new[] { "3", "c3,c5,c6,c1,c4,c2" },  // score: 4; 7, 7; 7 with rank 1 first? see below
                new[] { "4", "c6,c1,c2,c4,c3,c5" },  // level first: 0; 1, 1, 1; 2; 7
                new[] { "99", "c3,c5,c6,c1,c4,c2" }, // any other mode: array B
            };
            foreach (string[] c in orders)
            {
                int mode = int.Parse(c[0]);
                store.SortCards(mode);
                if (mode == 3)
                    // Score 7 for c1, c2 and c4: rank 1 (c2) before rank 2, then template id 1 before 4.
                    Assert.AreEqual("c3,c5,c6,c2,c1,c4", Join(store.GetCardIds()), "mode 3");
                else if (mode == 4)
                    // Level 1: c2 has rank 1, then c1 and c4 by template id.
                    Assert.AreEqual("c6,c2,c1,c4,c3,c5", Join(store.GetCardIds()), "mode 4");
                else
                    Assert.AreEqual(c[1], Join(store.GetCardIds()), "mode " + mode);
            }

            // Updating a card re-sorts with the stored mode: c6 climbs to the end.
            store.SortCards(2);
            store.UpdateCardLevelPair("c6", 2, 0);
            Assert.AreEqual("c3,c5,c1,c4,c2,c6", Join(store.GetCardIds()));

            // Two cards of one template, option A 5 and 2: the 2 first.
            CardStore pair = new CardStore();
            pair.Load(J("{" + Member(ProtocolNames.Collections.StoreCards, "[" + CardJson("x5", "1", 0, 5) + ", " + CardJson("x2", "1", 0, 2) + "]") + "}"));
            pair.SortCards(3);
            Assert.AreEqual("x2,x5", Join(pair.GetCardIds()));

            // Equal records keep the order they were added in, whatever the sort does inside.
            StringBuilderList many = new StringBuilderList();
            for (int i = 0; i < 200; ++i)
                many.Add(CardJson("t" + i, "1", 1));
            CardStore ties = new CardStore();
            ties.Load(J("{" + Member(ProtocolNames.Collections.StoreCards, many.ToArrayText()) + "}"));
            ties.SortCards(1);
            List<string> expected = new List<string>();
            for (int i = 0; i < 200; ++i)
                expected.Add("t" + i);
            Assert.AreEqual(Join(expected), Join(ties.GetCardIds()));
        }

        // A JSON array text built element by element.
        class StringBuilderList
        {
            readonly List<string> m_Items = new List<string>();
            public void Add(string item) { m_Items.Add(item); }
            public string ToArrayText() { return "[" + string.Join(", ", m_Items.ToArray()) + "]"; }
        }

        [Test]
        public void CardGroupsShareTheirRecordsAndRefuseAnIdInTwoGroups()
        {
            Setup();
            string g1 = "{" + Member(ProtocolNames.Collections.GroupKey, "'g1'") + ", " + Member(ProtocolNames.Collections.GroupCards,
                        "[" + CardJson("c1", "1", 1) + ", {}, " + CardJson("c2", "9", 0) + "]") + ", " +
                        Member(ProtocolNames.Collections.GroupItems, "[" + ItemJson("i1", "10", 1) + "]") + "}";
            string g2 = "{" + Member(ProtocolNames.Collections.GroupKey, "'g2'") + ", " + Member(ProtocolNames.Collections.GroupCards,
                        "[" + CardJson("c3", "2", 2) + "]") + "}";
            CardGroupSet set = new CardGroupSet();
            set.Load(J("{" + Member(ProtocolNames.Collections.Groups, "[" + g1 + ", " + g2 + "]") + ", " +
                       Member(ProtocolNames.Collections.SetValue1, "4") + "}"));
            Assert.AreEqual("g1,g2", Join(set.GetGroupKeys()));
            Assert.AreEqual(ProtocolNames.Collections.SetLabelDefault, set.label);
            Assert.AreEqual(4, set.value1);
            CardGroup first = set.GetGroup("g1");
            Assert.AreEqual(3, first.cards.Length);
            Assert.IsNull(first.cards[1], "an empty object leaves its slot empty");
            Assert.AreEqual(2, first.GetCardCount());
            Assert.AreEqual(50, set.SumArrayB("g1"), "the card without a template is skipped");
            Assert.AreEqual(20, set.SumArrayA("g1"));
            Assert.AreEqual(7, set.SumValueA("g1"));
            Assert.AreEqual(0, set.SumArrayB("none"));
            Assert.AreEqual(40, first.GetTopValueB());
            Assert.IsTrue(ReferenceEquals(first.GetCard("c1"), set.GetCard("c1")), "one record in the group and the set");
            Assert.AreEqual("", Join(set.GetOrderedCardIds()), "nothing before a sort");
            set.UpdateCardLevelPair("c1", 2, 5);
            Assert.AreEqual(2, first.GetCard("c1").GetLevel());
            set.SortCards(1);
            Assert.AreEqual("c2,c1,c3", Join(set.GetOrderedCardIds()));
            Assert.AreEqual(ProtocolNames.Collections.SortLog, s_Log[s_Log.Count - 1]);

            CardGroupSet twice = new CardGroupSet();
            string g3 = "{" + Member(ProtocolNames.Collections.GroupKey, "'g3'") + ", " + Member(ProtocolNames.Collections.GroupCards,
                        "[" + CardJson("c1", "1", 1) + "]") + "}";
            Assert.Throws<RecordError>(() => twice.Load(J("{" + Member(ProtocolNames.Collections.Groups, "[" + g1 + ", " + g3 + "]") + "}")));

            CardGroupSet none = new CardGroupSet();
            none.Load(J("{}"));
            Assert.IsNull(none.groups);
            Assert.AreEqual(0, none.GetGroupKeys().Count);
            Assert.IsNull(none.GetCard("c1"));
        }

        [Test]
        public void ItemStoresSortByLevelInModeOneAndByValueOtherwise()
        {
            Setup();
            ItemStore store = new ItemStore();
            store.Load(J("{" + Member(ProtocolNames.Collections.StoreItems, "[" + ItemJson("a", "10", 1) + ", " + ItemJson("b", "11", 3) +
                         ", " + ItemJson("c", "12", 2) + ", " + ItemJson("d", "77", 5) + "]") + "}"));
            store.SortItems(1);
            Assert.AreEqual("a,c,b,d", Join(store.GetItemIds()));
            store.SortItems(2);
            Assert.AreEqual("d,b,c,a", Join(store.GetItemIds()), "missing template first, then value B, rank, id");
            store.SortItems(0);
            Assert.AreEqual("a,b,c,d", Join(store.GetItemIds()));
            ItemStore never = new ItemStore();
            never.Load(J("{" + Member(ProtocolNames.Collections.StoreItems, "[" + ItemJson("a", "10", 1) + ", " + ItemJson("b", "11", 3) + "]") + "}"));
            never.UpdateItemLevelPair("a", 4, 1);
            Assert.AreEqual("a,b", Join(never.GetItemIds()), "a store never sorted keeps following its index");
            Assert.AreEqual(4, never.GetItem("a").GetLevel());
        }

        [Test]
        public void SessionFindsOwnedRecordsInTheListItIsGiven()
        {
            Setup();
            CardStore cards = new CardStore();
            cards.Load(J("{" + Member(ProtocolNames.Collections.StoreCards, "[" + CardJson("c1", "1", 1) + "]") + "}"));
            ItemStore items = new ItemStore();
            items.Load(J("{" + Member(ProtocolNames.Collections.StoreItems, "[" + ItemJson("i1", "10", 1) + "]") + "}"));
            LineupStore owned = new LineupStore();
            owned.cards.Load(J("{" + Member(ProtocolNames.Collections.StoreCards, "[" + CardJson("c2", "2", 3) + "]") + "}"));
            owned.items.Load(J("{" + Member(ProtocolNames.Collections.StoreItems, "[" + ItemJson("i2", "11", 2) + "]") + "}"));

            Assert.AreEqual("c1", PlayerSession.FindCard(cards, "c1").GetId());
            Assert.AreEqual("c2", PlayerSession.FindCardAny(owned, "c2").GetId());
            Assert.AreEqual("i1", PlayerSession.FindItem(items, "i1").GetId());
            Assert.AreEqual("i2", PlayerSession.FindItemAny(owned, "i2").GetId());
            // Each looks in its own list only; an absent list or id finds nothing.
            Assert.IsNull(PlayerSession.FindCard(cards, "c2"));
            Assert.IsNull(PlayerSession.FindCardAny(owned, "c1"));
            Assert.IsNull(PlayerSession.FindItem(items, "i2"));
            Assert.IsNull(PlayerSession.FindItemAny(owned, "i1"));
            Assert.IsNull(PlayerSession.FindCard(null, "c1"));
            Assert.IsNull(PlayerSession.FindCardAny(null, "c2"));
            Assert.IsNull(PlayerSession.FindItem(null, "i1"));
            Assert.IsNull(PlayerSession.FindItemAny(null, "i2"));
            Assert.IsNull(PlayerSession.FindCard(cards, null));
            Assert.IsNull(PlayerSession.FindItemAny(owned, null));
        }

        [Test]
        public void HostileAnswersGiveNoneThroughEveryReader()
        {
            Setup();
            string dup = "[" + CardJson("c1", "1", 0) + ", " + CardJson("c1", "2", 0) + "]";
            Action[] refused = {
                () => new CardStore().Load(J("{" + Member(ProtocolNames.Collections.StoreCards, dup) + "}")),
                () => new CardStore().Load(J("{" + Member(ProtocolNames.Collections.StoreCards, "[7, 8]") + "}")),
                () => new CardStore().Load(J("{" + Member(ProtocolNames.Collections.StoreCards, "[{'" + ProtocolNames.Records.TemplateId + "': '1'}]") + "}")),
                () => new ItemStore().Load(J("{" + Member(ProtocolNames.Collections.StoreItems, "[[1], {}]") + "}")),
                () => new PeerList().Load(J("{" + Member(ProtocolNames.Collections.Peers, "[{'" + ProtocolNames.Records.OwnerId + "': 'p'}, {'" + ProtocolNames.Records.OwnerId + "': 'p'}]") + "}")),
                () => new EntryBook().Load(J("{" + Member(ProtocolNames.Collections.Entries, "['a']") + "}")),
                () => new CardGroupSet().Load(J("{" + Member(ProtocolNames.Collections.Groups, "[{}]") + "}")),
            };
            for (int i = 0; i < refused.Length; ++i)
                Assert.Throws<RecordError>(refused[i]);

            // Counts, members and indexes of the wrong kind or out of range.
            PeerList peers = new PeerList();
            peers.Load(J("{" + Member(ProtocolNames.Collections.Peers, "-1") + "}"));
            Assert.AreEqual(0, peers.GetCount());
            Assert.IsNull(peers.GetIdAt(0));
            PeerList one = new PeerList();
            one.Load(J("{" + Member(ProtocolNames.Collections.Peers, "[{'" + ProtocolNames.Records.OwnerId + "': 'p', '" +
                       ProtocolNames.Records.PeerCountA + "': 3, '" + ProtocolNames.Records.PeerCountB + "': 1}]") + "}"));
            Assert.AreEqual(1, one.GetCount());
            Assert.AreEqual("p", one.GetIdAt(0));
            Assert.AreEqual(75f, one.GetPercentAt(0));
            foreach (int i in new[] { -1, 1, int.MaxValue, int.MinValue })
            {
                Assert.IsNull(one.GetIdAt(i), "peer " + i);
                Assert.AreEqual(0, one.GetCountAAt(i));
                one.SetFlagAAt(i, true);
            }
            EntryBook entries = new EntryBook();
            entries.Load(J("{" + Member(ProtocolNames.Collections.Entries, "{'a': 1}") + "}"));
            Assert.AreEqual(0, entries.GetCount());
            Assert.IsNull(entries.GetEntryAt(0));
            Assert.IsNull(entries.GetEntryAt(-1));

            // A level past every template array sorts and sums as a card without a template.
            CardStore far = new CardStore();
            far.Load(J("{" + Member(ProtocolNames.Collections.StoreCards, "[" + CardJson("a", "1", 2) + ", " + CardJson("b", "1", 2147483647) +
                       ", " + CardJson("c", "1", -4) + "]") + "}"));
            far.SortCards(1);
            Assert.AreEqual("b,c,a", Join(far.GetCardIds()));
            Assert.AreEqual(500, RecordOrder.SumArrayB(far.cardIndex.Values));
            Assert.Throws<RecordError>(() => new CardData(J(CardJson("x", "1", 0).Replace(": 0", ": 2147483648"))).GetLevel());
        }

        static string Limit(string key, string grade)
        {
            return "{'" + ProtocolNames.Collections.LimitKey + "': " + key + ", '" + ProtocolNames.Collections.GradeLimit + "': " + grade + "}";
        }

        [Test]
        public void TheLimitTableFindsEachRecordByItsKeyAndRefusesABrokenTable()
        {
            Setup();
            LimitTable table = new LimitTable();
            table.Load(J("[" + Limit("'novice'", "4") + ", " + Limit("'seasoned'", "'5'") + "]"));
            Assert.AreEqual(2, table.Count());
            Assert.AreEqual(4, table.Find("novice").GetGradeLimit());
            Assert.AreEqual(5, table.Find("seasoned").GetGradeLimit());
            foreach (string unknown in new[] { "Novice", "", null, "novice " })
                Assert.IsNull(table.Find(unknown), "key [" + unknown + "]");
            // No list, an element that is no object, a record without its key
            // or grade limit, an empty key, a grade that is no integer, a key
            // twice.
            foreach (string broken in new[] {
                         "{}", "[1]", "[{'" + ProtocolNames.Collections.GradeLimit + "': 4}]", "[{'" + ProtocolNames.Collections.LimitKey + "': 'a'}]",
                         "[" + Limit("''", "4") + "]", "[" + Limit("'a'", "'four'") + "]", "[" + Limit("'a'", "4.5") + "]",
                         "[" + Limit("'a'", "4") + ", " + Limit("'a'", "5") + "]" })
            {
                bool refused = false;
                try
                {
                    new LimitTable().Load(J(broken));
                }
                catch (RecordError)
                {
                    refused = true;
                }
                Assert.IsTrue(refused, "refused: " + broken);
            }
            LimitTable empty = new LimitTable();
            empty.Load(J("[]"));
            Assert.AreEqual(0, empty.Count());
            Assert.IsNull(empty.Find("novice"));
        }

        // Steps: group A (s0 opens it, s1 after s0, s2 after s1 when complete
        // with count 3); group B (prerequisite A with total 4; t0 opens it,
        // t1 after a step u without definition, t2 complete-after s2 with 0).
        static void SetupProgress()
        {
            Setup();
            Dictionary<string, ProgressGroupInfo> groups = new Dictionary<string, ProgressGroupInfo>();
            groups["A"] = new ProgressGroupInfo { key = "A", stepCount = 3 };
            groups["B"] = new ProgressGroupInfo { key = "B", stepCount = 3, prerequisiteKey = "A", requiredTotal = 4 };
            groups["C"] = new ProgressGroupInfo { key = "C", stepCount = 1, prerequisiteKey = "none" };
            Dictionary<string, ProgressStepInfo> steps = new Dictionary<string, ProgressStepInfo>();
            steps["s0"] = new ProgressStepInfo { key = "s0", groupKey = "A", position = 0, opensGroup = false, completingCount = 1 };
            steps["s1"] = new ProgressStepInfo { key = "s1", groupKey = "A", position = 1, previousKey = "s0", completingCount = 3 };
            steps["s2"] = new ProgressStepInfo { key = "s2", groupKey = "A", position = 2, previousKey = "s1", previousMustComplete = true, completingCount = 0 };
            steps["t0"] = new ProgressStepInfo { key = "t0", groupKey = "B", position = 0, opensGroup = true };
            steps["t1"] = new ProgressStepInfo { key = "t1", groupKey = "B", position = 1, previousKey = "u" };
            steps["t2"] = new ProgressStepInfo { key = "t2", groupKey = "B", position = 2, previousKey = "s2", previousMustComplete = true };
            steps["far"] = new ProgressStepInfo { key = "far", groupKey = "A", position = 9 };
            ProgressDefinitions.groups = () => groups.Values;
            ProgressDefinitions.group = key => {
                ProgressGroupInfo g;
                return key != null && groups.TryGetValue(key, out g) ? g : null;
            };
            ProgressDefinitions.step = key => {
                ProgressStepInfo s;
                return key != null && steps.TryGetValue(key, out s) ? s : null;
            };
        }

        static string Step(string key, string group, int progress)
        {
            return "{'" + ProtocolNames.Records.StepKey + "': '" + key + "', '" + ProtocolNames.Records.GroupKey + "': '" + group + "', '" +
                   ProtocolNames.Records.Progress + "': " + progress + ", '" + ProtocolNames.Records.DueTime + "': 0}";
        }

        static ProgressBook Book(params string[] records)
        {
            ProgressBook book = new ProgressBook();
            book.Load(J("[" + string.Join(", ", records) + "]"));
            return book;
        }

        [Test]
        public void TheProgressBooksAvailabilityRuleOnATableOfCases()
        {
            SetupProgress();
            object[][] cases = {
                // records, step, available
                new object[] { new string[0], "s0", false },                                  // no previous step, not opening
                new object[] { new[] { Step("s0", "A", 0) }, "s0", true },                    // a record makes it available
                new object[] { new string[0], "s1", false },                                  // previous record missing
                new object[] { new[] { Step("s0", "A", 0) }, "s1", false },                   // previous progress 0
                new object[] { new[] { Step("s0", "A", 1) }, "s1", true },
                new object[] { new[] { Step("s1", "A", 2) }, "s2", false },                   // completion needs 3
                new object[] { new[] { Step("s1", "A", 3) }, "s2", true },
                new object[] { new[] { Step("s2", "A", 0) }, "t2", true },                    // completing count 0, progress 0
                new object[] { new string[0], "t2", false },
                new object[] { new string[0], "t1", true },                                   // previous step has no definition
                new object[] { new string[0], "t0", false },                                  // opens its group: head not started
                new object[] { new[] { Step("t0", "B", 0) }, "t1", true },                    // t1's previous has no definition
                new object[] { new string[0], "unknown", false },
                new object[] { new string[0], null, false },
            };
            foreach (object[] c in cases)
            {
                ProgressBook book = Book((string[])c[0]);
                Assert.AreEqual(c[2], book.IsAvailable((string)c[1]), (string)c[1] + " with " + ((string[])c[0]).Length + " records");
            }

            // A step that opens its group follows the group's first slot; an added record counts as started.
            ProgressBook opening = Book(Step("t1", "B", 0));
            Assert.IsFalse(opening.IsAvailable("t0"));
            Assert.IsTrue(opening.AddRecord("t0"));
            Assert.IsTrue(opening.IsAvailable("t0"));
            Assert.AreEqual(1, opening.GetCount(), "an added record leaves the answer's node alone");
            Assert.AreEqual(1, opening.GetRecord("t0").GetProgress());
            Assert.IsFalse(opening.AddRecord("nothing"));

            ProgressBook prerequisites = Book();
            Assert.IsFalse(prerequisites.GetGroup("B").PrerequisiteStartedIn(prerequisites), "the prerequisite exists but has no records");
            Assert.IsFalse(prerequisites.GetGroup("B").PrerequisiteCompleteIn(prerequisites));
            Assert.IsTrue(prerequisites.GetGroup("A").PrerequisiteStartedIn(prerequisites), "no prerequisite group");
            Assert.IsTrue(prerequisites.GetGroup("C").PrerequisiteCompleteIn(prerequisites), "a prerequisite the table does not hold");
            ProgressBook started = Book(Step("s0", "A", 1), Step("s1", "A", 2));
            Assert.IsTrue(started.GetGroup("B").PrerequisiteStartedIn(started));
            Assert.IsFalse(started.GetGroup("B").PrerequisiteCompleteIn(started), "total 3 below 4");
            ProgressBook complete = Book(Step("s0", "A", 1), Step("s1", "A", 3));
            Assert.IsTrue(complete.GetGroup("B").PrerequisiteCompleteIn(complete));
            Assert.AreEqual(4, complete.GetGroup("A").SumProgress());
        }

        [Test]
        public void ProgressRecordsOutsideTheirGroupAreKeptButNotPlaced()
        {
            SetupProgress();
            ProgressBook book = Book(Step("far", "A", 1), Step("s0", "Z", 1), Step("ghost", "A", 1));
            Assert.AreEqual(3, book.records.Count);
            Assert.AreEqual(3, s_Log.Count, string.Join("; ", s_Log.ToArray()));
            foreach (ProgressRecord slot in book.GetGroup("A").slots)
                Assert.IsNull(slot);
            Assert.Throws<RecordError>(() => Book(Step("s0", "A", 1), Step("s0", "A", 2)));
            Assert.Throws<RecordError>(() => Book("3"));
        }

        static string Entry(string text, params object[] ints)
        {
            string[] names = { ProtocolNames.Board.SlotKind, ProtocolNames.Board.SlotValue2, ProtocolNames.Board.SlotValue3,
                               ProtocolNames.Board.SlotValue4, ProtocolNames.Board.SlotValue5, ProtocolNames.Board.SlotValue6 };
            string s = "{'" + ProtocolNames.Board.SlotText + "': '" + text + "'";
            for (int i = 0; i < ints.Length; ++i)
                s += ", '" + names[i] + "': " + ints[i];
            return s + "}";
        }

        [Test]
        public void TheBoardReadsFourSlotsAndChecksEveryNumber()
        {
            Setup();
            string data = "{'" + ProtocolNames.Board.Entries + "': [" + Entry("a", 1, 2, 3, 4, 5, 6) + ", " + Entry("b", "'7'", 0, 0, 0, 0, -1) +
                          ", " + Entry("c", 1, 2, 3) + ", " + Entry("d", 2147483648, 0, 0, 0, 0, 0) + ", " + Entry("e", 1, 1, 1, 1, 1, 1) +
                          "], '" + ProtocolNames.Board.First + "': {'x': 1}, '" + ProtocolNames.Board.Value01 + "': 9, '" +
                          ProtocolNames.Board.Value02 + "': 'nine', '" + ProtocolNames.Board.Value13 + "': 99999999999}";
            RecordBoard board = RecordBoard.Parse(J(data));
            Assert.AreEqual("a 6", board.slots[0].text + " " + board.slots[0].value6);
            Assert.AreEqual(7, board.slots[1].value1, "a decimal text is a number");
            Assert.IsNull(board.slots[2], "an entry without all six integers");
            Assert.IsNull(board.slots[3], "an integer past 32 bits");
            Assert.AreEqual(4, board.slots.Length, "the fifth entry is not read");
            Assert.IsNotNull(board.first);
            Assert.IsNull(board.second);
            Assert.AreEqual(9, board.values[0]);
            Assert.AreEqual(0, board.values[1]);
            Assert.AreEqual(0, board.values[12]);
            Assert.IsTrue(s_Log[0].StartsWith(ProtocolNames.Board.LogPrefix));
            Assert.IsNull(board.GetSlot(4));
            Assert.IsNull(board.GetSlot(-1));

            string[] thin = { "{}", "{'" + ProtocolNames.Board.Entries + "': -1}", "{'" + ProtocolNames.Board.Entries + "': [" + Entry("a", 1, 2, 3, 4, 5, 6) + "]}",
                              "{'" + ProtocolNames.Board.Entries + "': [1, 'x', [], null]}" };
            foreach (string text in thin)
            {
                RecordBoard b = RecordBoard.Parse(J(text));
                for (int i = text.Contains("'a'") ? 1 : 0; i < 4; ++i)
                    Assert.IsNull(b.slots[i], text + " slot " + i);
            }
        }

        [Test]
        public void SessionRulesCostsPagesKeysAndAmounts()
        {
            int[][] costs = {
                // seconds, kind 0, kind 1, kind 2, kind 3
                new[] { 0, 0, 0, 0, 0 }, new[] { 601, 10, 110, 55, 11 }, new[] { 61, 5, 20, 10, 2 }, new[] { 600, 5, 100, 50, 10 },
                new[] { 60, 5, 10, 5, 1 }, new[] { 1, 5, 10, 5, 1 }, new[] { -30, 0, 0, 0, 0 },
            };
            foreach (int[] c in costs)
            {
                Assert.AreEqual(c[1], PlayerSession.FinishNowCost1(c[0]), "kind 0 at " + c[0]);
                Assert.AreEqual(c[2], PlayerSession.FinishNowCost2(c[0]), "kind 1 at " + c[0]);
                Assert.AreEqual(c[3], PlayerSession.FinishNowCost3(c[0]), "kind 2 at " + c[0]);
                Assert.AreEqual(c[4], PlayerSession.FinishNowCost4(c[0]), "kind 3 at " + c[0]);
            }

            int[][] pages = { new[] { 1, 10, 1, 0, 10 }, new[] { 3, 10, 1, 20, 10 }, new[] { 0, 10, 0 }, new[] { 1, 0, 0 },
                              new[] { int.MaxValue, 10, 0 }, new[] { -2, 10, 0 } };
            foreach (int[] c in pages)
            {
                PageCursor cursor = new PageCursor { page = c[0], size = c[1] };
                int start, count;
                bool ok = cursor.TryGetRange(out start, out count);
                Assert.AreEqual(c[2] == 1, ok, "page " + c[0] + " size " + c[1]);
                if (ok)
                    Assert.AreEqual(c[3] + " " + c[4], start + " " + count);
            }

            string seen = PlayerSession.LastSeenKey("42");
            Assert.AreEqual(ProtocolNames.Prefs.PlayerPrefix + "42" + ProtocolNames.Prefs.LastSeenSuffix, seen);
            string[] ids = { "42", "account", "a/b", "a b", "../x", "42.seen", "" };
            HashSet<string> keys = new HashSet<string>();
            foreach (string id in ids)
            {
                Assert.IsTrue(keys.Add(PlayerSession.LastSeenKey(id)), id);
                Assert.IsTrue(keys.Add(PlayerSession.ResetMarkKey(id)), id);
                Assert.IsTrue(PlayerSession.LastSeenKey(id).StartsWith(ProtocolNames.Prefs.PlayerPrefix));
            }
            Assert.IsFalse(PlayerSession.LastSeenKey("a b").Contains(" "));

            object[][] amounts = { new object[] { "'12'", true, 12 }, new object[] { "12", true, 12 }, new object[] { "-5", false, 0 },
                                   new object[] { "'abc'", false, 0 }, new object[] { "2147483648", false, 0 }, new object[] { null, false, 0 } };
            foreach (object[] c in amounts)
            {
                Response answer = new Response();
                string member = c[0] == null ? "" : "'" + ProtocolNames.Player.Currency + "': " + c[0];
                answer.root = J("{'" + ProtocolNames.Members.Code + "': 1, '" + ProtocolNames.Members.Data + "': {" + member + "}}");
                int amount;
                Assert.AreEqual(c[1], PlayerSession.TryAnswerAmount(answer, out amount), "amount " + c[0]);
                Assert.AreEqual(c[2], amount);
            }
            Response refused = new Response();
            refused.root = J("{'" + ProtocolNames.Members.Code + "': 0, '" + ProtocolNames.Members.Data + "': {'" + ProtocolNames.Player.Currency + "': 3}}");
            int none;
            Assert.IsFalse(PlayerSession.TryAnswerAmount(refused, out none), "a refused answer deducts nothing");
        }

        [Test]
        public void TheLevelChangeTextShowsTheGainsAndTheThirdOnlyWhenItRose()
        {
            Func<int, int, int, PlayerData> gains = (a, b, c) => Player("'" + ProtocolNames.Player.Gain1 + "': " + a + ", '" +
                                                                        ProtocolNames.Player.Gain2 + "': " + b + ", '" +
                                                                        ProtocolNames.Player.Gain3 + "': " + c);
            string s = ProtocolNames.Session.LevelText;
            string sep = ProtocolNames.Session.LevelSeparator;
            Assert.AreEqual(s + "5" + sep + "2" + sep + "1", PlayerSession.LevelChangeText(gains(10, 20, 3), gains(15, 22, 4)));
            Assert.AreEqual(s + "5" + sep + "2", PlayerSession.LevelChangeText(gains(10, 20, 3), gains(15, 22, 3)));
            Assert.AreEqual(s + "-5" + sep + "-2", PlayerSession.LevelChangeText(gains(15, 22, 4), gains(10, 20, 3)));
        }
        [Test]
        public void TheCollectionsReadTheRealTemplateAndProgressTables()
        {
            Setup();
            DataLog.engine = text => s_Log.Add(text);
            DataLog.console = text => s_Log.Add(text);
            DataLog.consoleAlt = text => s_Log.Add(text);
            string c = "'" + ProtocolNames.CardTemplate.Key + "': '$K', '" + ProtocolNames.CardTemplate.Name + "': 'n', '" +
                       ProtocolNames.CardTemplate.M04 + "': 7, '" + ProtocolNames.CardTemplate.M07 + "': $B, '" +
                       ProtocolNames.CardTemplate.M08 + "': '$R', '" + ProtocolNames.CardTemplate.ArrayA + "': [1, 2], '" +
                       ProtocolNames.CardTemplate.ArrayB + "': [3, 4]";
            DataTable cards = new DataTable(("[{" + c.Replace("$K", "5").Replace("$B", "40").Replace("$R", "2") + "}, {" +
                                             c.Replace("$K", "6").Replace("$B", "90").Replace("$R", "x") + "}]").Replace('\'', '"'));
            CardTemplateValues five = TableLookups.Card(cards, "5");
            Assert.AreEqual("7 40 2 5 4", five.valueA + " " + five.valueB + " " + five.rank + " " + five.id + " " + five.arrayB[1]);
            Assert.IsNull(TableLookups.Card(cards, "6"), "a rank that is no number counts as no template");
            Assert.IsNull(TableLookups.Card(cards, "7"));

            string g = "[{'" + ProtocolNames.GroupDefinition.Id + "': 'A', '" + ProtocolNames.GroupDefinition.Position + "': 0, '" +
                       ProtocolNames.GroupDefinition.Steps + "': [" + StepRow("a0", "A", 0, 0) + ", " + StepRow("a1", "A", 1, 2) + "]}, {'" +
                       ProtocolNames.GroupDefinition.Id + "': 'B', '" + ProtocolNames.GroupDefinition.Position + "': 1, '" +
                       ProtocolNames.GroupDefinition.M07 + "': 'A', '" + ProtocolNames.GroupDefinition.M04 + "': 3, '" +
                       ProtocolNames.GroupDefinition.Steps + "': [" + StepRow("b0", "B", 0, 3) + "]}]";
            ProgressTable table = new ProgressTable(g.Replace('\'', '"'));
            ProgressStepInfo a1 = TableLookups.Step(table, "a1");
            Assert.AreEqual("A 1 a0 True False", a1.groupKey + " " + a1.position + " " + a1.previousKey + " " + a1.previousMustComplete + " " + a1.opensGroup);
            Assert.IsTrue(TableLookups.Step(table, "b0").opensGroup);
            Assert.IsNull(TableLookups.Step(table, "zz"));
            ProgressGroupInfo b = TableLookups.Group(table.FindGroup("B"));
            Assert.AreEqual("A 3 1", b.prerequisiteKey + " " + b.requiredTotal + " " + b.stepCount);
            Assert.IsNull(TableLookups.Group(table.FindGroup("A")).prerequisiteKey);
        }

        static string StepRow(string key, string group, int position, int type)
        {
            return "{'" + ProtocolNames.StepDefinition.Key + "': '" + key + "', '" + ProtocolNames.StepDefinition.Id + "': '" + group +
                   "', '" + ProtocolNames.StepDefinition.Position + "': " + position + ", '" + ProtocolNames.StepDefinition.Type + "': " + type + "}";
        }
        [Test]
        public void TheGroupPopupsKeysFollowTheIdentity()
        {
            string u = ProtocolNames.Records.UserNumber, v = ProtocolNames.Records.IdentityValue2;
            string[][] cases = {
                new[] { null, ProtocolNames.TextKeys.IdentityNoGroup },
                new[] { "{'" + u + "': 0, '" + v + "': 1}", ProtocolNames.TextKeys.IdentityNoGroup },
                new[] { "{'" + u + "': 0, '" + v + "': 5}", ProtocolNames.TextKeys.IdentityNoGroup },
                new[] { "{'" + u + "': 3, '" + v + "': 1}", ProtocolNames.TextKeys.IdentityLeader },
                new[] { "{'" + u + "': 3, '" + v + "': 2}", ProtocolNames.TextKeys.IdentityMember },
                new[] { "{'" + u + "': 3}", ProtocolNames.TextKeys.IdentityMember },
                new[] { "{'" + u + "': 'x', '" + v + "': 1}", ProtocolNames.TextKeys.IdentityNoGroup },
            };
            foreach (string[] c in cases)
                Assert.AreEqual(c[1], ScreenOpenCallbacks.IdentityTitleKey(c[0] == null ? null : new SocketIdentity(J(c[0]))), c[0] ?? "none");
        }
    }
}
