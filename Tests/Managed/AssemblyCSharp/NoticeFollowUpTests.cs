using System.Collections.Generic;
using GameJson;
using KorvaTest;

namespace AssemblyCSharp.Tests
{
    // The notice follow-ups without the engine: the marked announcement of a
    // rare card, the player's own record mark (which only grows), and the
    // level check that reloads the player only for a level above theirs,
    // read from the answer when the continuation is made.
    public class NoticeFollowUpTests
    {
        // The player, their preferences, the announcement popup and the
        // reload, recorded in the order the follow-ups reach them.
        sealed class RecordingWorld : NoticeFollowUp.IWorld
        {
            public string playerId = "p7";
            public int level = 12;
            public readonly Dictionary<string, int> marks = new Dictionary<string, int>();
            public readonly List<string> events = new List<string>();

            public string PlayerId() { return playerId; }

            public int PlayerLevel() { return level; }

            public int HighestAnnounced(string id)
            {
                int mark;
                return marks.TryGetValue(id, out mark) ? mark : 0;
            }

            public void StoreMark(string id, int mark) { marks[id] = mark; }

            public void OpenAnnouncement(CardFacts rare) { events.Add("announce " + rare.key); }

            public void RequestPlayer() { events.Add("reload"); }

            public void Warn(string line) { events.Add("warn " + line); }

            public string Events() { return string.Join(", ", events.ToArray()); }
        }

        static RecordingWorld Use()
        {
            RecordingWorld world = new RecordingWorld();
            NoticeFollowUp.world = world;
            NoticeFollowUp.markedAnnouncement = false;
            return world;
        }

        static void Restore() { NoticeFollowUp.world = new NoticeFollowUp.GameWorld(); }

        static CardFacts Card(string key, int grade) { return new CardFacts { found = true, key = key, name = "Card " + key, grade = grade }; }

        [Test]
        public void AMarkedAnnouncementComesForEveryRareCardAndLeavesTheRecordMarkAlone()
        {
            // card key, grade, announced
            object[][] cases = {
                new object[] { "101", 5, true },
                new object[] { "150", 9, true },
                new object[] { "90", 5, true },    // below the record mark: announced all the same
                new object[] { "200", 4, false },  // grade 4 is not rare
                new object[] { "x9", 5, true },    // a key that is no number is still a card
            };
            try
            {
                foreach (object[] c in cases)
                {
                    RecordingWorld world = Use();
                    world.marks["p7"] = 100;
                    string what = c[0] + " grade " + c[1];
                    Assert.AreEqual(c[2], NoticeFollowUp.AnnounceMarked(Card((string)c[0], (int)c[1])), what);
                    Assert.AreEqual((bool)c[2] ? "announce " + c[0] : "", world.Events(), what);
                    Assert.AreEqual(100, world.HighestAnnounced("p7"), "the record mark is not the cards': " + what);
                    Assert.AreEqual(c[2], NoticeFollowUp.markedAnnouncement, "the flag only with an announcement: " + what);
                }
                RecordingWorld none = Use();
                Assert.IsFalse(NoticeFollowUp.AnnounceMarked(new CardFacts()), "a card the tables do not know");
                Assert.AreEqual("", none.Events());

                // The same card given twice is announced twice, and a record
                // opened afterwards below the card's key still raises the
                // mark (its notices would be lost otherwise).
                RecordingWorld twice = Use();
                NoticeFollowUp.AnnounceMarked(Card("101", 5));
                NoticeFollowUp.AnnounceMarked(Card("101", 5));
                int next = 0;
                NoticeFollowUp.RaiseMarkAfterNotices("63", () => ++next)(1);
                Assert.AreEqual("announce 101, announce 101", twice.Events());
                Assert.AreEqual(63, twice.HighestAnnounced("p7"));
                Assert.AreEqual(1, next);
            }
            finally
            {
                Restore();
            }
        }

        [Test]
        public void TheRecordMarkIsThePlayersOwnAndOnlyGrows()
        {
            try
            {
                RecordingWorld world = Use();
                NoticeFollowUp.RaiseMarkAfterNotices("63", null)(1);
                world.playerId = "p8";
                NoticeFollowUp.RaiseMarkAfterNotices("40", null)(1);
                NoticeFollowUp.RaiseMarkAfterNotices("12", null)(1);
                Assert.AreEqual(63, world.HighestAnnounced("p7"));
                Assert.AreEqual(40, world.HighestAnnounced("p8"), "another player's mark, not lowered by a smaller id");
                NoticeFollowUp.RaiseMarkAfterNotices("r5", null)(1);
                Assert.AreEqual("warn " + ProtocolNames.Popups.RecordNotNumber + "r5", world.Events());
            }
            finally
            {
                Restore();
            }
        }

        [Test]
        public void TheLevelCheckReloadsThePlayerOnlyForALevelAboveTheirs()
        {
            // answer data, the player's level, what the check did
            object[][] cases = {
                new object[] { "{\"level\": 13}", 12, "reload" },
                new object[] { "{\"level\": \"14\"}", 12, "reload" },
                new object[] { "{\"level\": 12}", 12, "" },
                new object[] { "{\"level\": 3}", 12, "" },
                new object[] { "{\"level\": \"ten\"}", 12, "warn " + ProtocolNames.Popups.LevelNotNumber + "ten" },
                new object[] { "{\"other\": 40}", 12, "warn " + ProtocolNames.Popups.LevelNotNumber + "(none)" },
                new object[] { "[13]", 12, "warn " + ProtocolNames.Popups.LevelNotNumber + "(none)" },
            };
            try
            {
                foreach (object[] c in cases)
                {
                    RecordingWorld world = Use();
                    world.level = (int)c[1];
                    ChoiceCallback check = NoticeFollowUp.LevelCheckAfterNotices(JsonText.Parse((string)c[0]), "level");
                    Assert.AreEqual("", world.Events(), "nothing before the notices are gone: " + c[0]);
                    check(1);
                    Assert.AreEqual(c[2], world.Events(), (string)c[0]);
                }
            }
            finally
            {
                Restore();
            }
        }

        [Test]
        public void TheLevelIsTakenWhenTheContinuationIsMadeNotWhenTheSharedAnswerIsLaterReset()
        {
            try
            {
                RecordingWorld world = Use();
                JsonData data = JsonText.Parse("{\"level\": 13}");
                ChoiceCallback check = NoticeFollowUp.LevelCheckAfterNotices(data, "level");
                data.SetMember("level", JsonText.Parse("1"));
                check(1);
                Assert.AreEqual("reload", world.Events());
            }
            finally
            {
                Restore();
            }
        }
    }
}
