using System.Collections.Generic;
using GameJson;
using KorvaTest;

namespace AssemblyCSharp.Tests
{
    // What happens once a claim's notices are shown, without the engine: the
    // marked announcement of a rare card only above the player's own
    // high-water mark (which only grows), and the level check that reloads
    // the player only for a level above theirs, read from the answer when
    // the continuation is made.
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
        public void AMarkedAnnouncementComesOnlyForARareCardAboveThePlayersMarkAndRaisesIt()
        {
            // card key, grade, the player's mark before, announced, mark after
            object[][] cases = {
                new object[] { "101", 5, 0, true, 101 },
                new object[] { "150", 9, 101, true, 150 },
                new object[] { "101", 5, 101, false, 101 },  // the same card again
                new object[] { "90", 5, 101, false, 101 },   // a lower id never lowers the mark
                new object[] { "200", 4, 0, false, 0 },      // grade 4 is not rare
                new object[] { "x9", 5, 0, false, 0 },       // an id that is no number
            };
            try
            {
                foreach (object[] c in cases)
                {
                    RecordingWorld world = Use();
                    world.marks["p7"] = (int)c[2];
                    string what = c[0] + " grade " + c[1] + " over " + c[2];
                    Assert.AreEqual(c[3], NoticeFollowUp.AnnounceMarked(Card((string)c[0], (int)c[1])), what);
                    Assert.AreEqual(c[4], world.HighestAnnounced("p7"), what);
                    Assert.AreEqual((bool)c[3] ? "announce " + c[0] : (string)c[0] == "x9" ? "warn " + ProtocolNames.Popups.RecordNotNumber + "x9" : "",
                                    world.Events(), what);
                    Assert.IsTrue(NoticeFollowUp.markedAnnouncement, what);
                }
                RecordingWorld none = Use();
                Assert.IsFalse(NoticeFollowUp.AnnounceMarked(new CardFacts()), "a card the tables do not know");
                Assert.AreEqual("", none.Events());
            }
            finally
            {
                Restore();
            }
        }

        [Test]
        public void TheMarkIsThePlayersOwn()
        {
            try
            {
                RecordingWorld world = Use();
                Assert.IsTrue(NoticeFollowUp.AnnounceMarked(Card("101", 5)));
                world.playerId = "p8";
                Assert.IsTrue(NoticeFollowUp.AnnounceMarked(Card("101", 5)), "another player on the device is told too");
                Assert.IsFalse(NoticeFollowUp.AnnounceMarked(Card("101", 5)));
                Assert.AreEqual(101, world.HighestAnnounced("p7"));
                Assert.AreEqual(101, world.HighestAnnounced("p8"));
                Assert.AreEqual("announce 101, announce 101", world.Events());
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

        [Test]
        public void AClaimsContinuationAnnouncesTheRareCardThenChecksTheLevel()
        {
            // card, answer data, what the continuation did
            object[][] cases = {
                new object[] { Card("101", 5), "{\"level\": 21}", "announce 101, reload" },
                new object[] { Card("101", 2), "{\"level\": 21}", "reload" },
                new object[] { new CardFacts(), "{\"level\": 21}", "reload" },
                new object[] { Card("101", 5), "{\"level\": 12}", "announce 101" },
                // A claim that reports no level changes none and says nothing.
                new object[] { Card("101", 5), "{\"text_reward\": \"50 gold\"}", "announce 101" },
                new object[] { new CardFacts(), "{}", "" },
            };
            try
            {
                foreach (object[] c in cases)
                {
                    RecordingWorld world = Use();
                    ChoiceCallback after = NoticeFollowUp.AfterClaimNotices((CardFacts)c[0], JsonText.Parse((string)c[1]), "level");
                    after(1);
                    Assert.AreEqual(c[2], world.Events(), (string)c[1]);
                }
                // A second claim of the same card after the first was
                // announced is not announced again.
                RecordingWorld again = Use();
                NoticeFollowUp.AfterClaimNotices(Card("101", 5), null, "level")(1);
                NoticeFollowUp.AfterClaimNotices(Card("101", 5), null, "level")(1);
                Assert.AreEqual("announce 101", again.Events());
            }
            finally
            {
                Restore();
            }
        }
    }
}
