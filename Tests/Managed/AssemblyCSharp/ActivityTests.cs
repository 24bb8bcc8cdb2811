using System;
using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using KorvaTest;
using A = ProtocolNames.Activity;

namespace AssemblyCSharp.Tests
{
    // The activity pages' decisions without the engine: the reward centre's
    // cells and claim states, the task boxes, the calendar's cells, marks and
    // check, the tab row and scroll moves, the web view's margins, and the
    // checks on server addresses, picture names and the picture cache.
    public class ActivityTests
    {
        static JsonData Json(string text) { return JsonText.Parse(text.Replace('\'', '"')); }

        static void SameList<T>(T[] expected, T[] actual, string message = null)
        {
            Assert.IsNotNull(actual, message);
            Assert.AreEqual(expected.Length, actual.Length, message);
            for (int i = 0; i < expected.Length; ++i)
                Assert.AreEqual(expected[i], actual[i], (message ?? "") + " at " + i);
        }

        static List<string> Warnings()
        {
            List<string> lines = new List<string>();
            ActivityRules.warn = lines.Add;
            ActivityRules.allowList = () => new HostAllowList(new[] { "pictures.example.test", "127.0.0.1" });
            return lines;
        }

        [Test]
        public void TheRewardCentreShowsOneCellOfAOneOfBAndAllOfC()
        {
            JsonData a = Json("[null, {'sort': 1905}, {'sort': 1906}]");
            JsonData b = Json("[{'sort': 1, 'state': '0'}, null, {'sort': 2}, {'sort': 3}]");
            Assert.AreEqual(1, ActivityRules.PickSectionA(a), "the first non-null element");
            Assert.AreEqual(2, ActivityRules.PickSectionB(b), "the first element without a state");
            Assert.AreEqual(-1, ActivityRules.PickSectionA(Json("[null]")));
            Assert.AreEqual(-1, ActivityRules.PickSectionB(Json("[{'state': '1'}]")));
            Assert.AreEqual(-1, ActivityRules.PickSectionA(Json("{}")), "a section that is no array shows nothing");
            Assert.AreEqual(A.CellPrefix + "005", ActivityRules.CellName(A.SectionA, 1905));
            Assert.AreEqual(A.CellPrefix + "1905", ActivityRules.CellName(A.SectionB, 1905));
            Assert.AreEqual("1905", ActivityRules.CellName(A.SectionC, 1905));
            Assert.AreEqual(3, ActivityRules.SectionCode(A.SectionA));
            Assert.AreEqual(2, ActivityRules.SectionCode(A.SectionB));
            Assert.AreEqual(1, ActivityRules.SectionCode(A.SectionC));
            Assert.AreEqual(0, ActivityRules.SectionCode("other"));
        }

        [Test]
        public void ClaimStatesFollowTheSectionTheCountdownTheMarkerAndTheLevel()
        {
            // section, item, countdown, marker, level, state
            object[,] cases = {
                {A.SectionA, "{}", 0, A.Unclaimed, 1, 1},
                {A.SectionA, "{}", 0, A.Claimed, 1, 2},
                {A.SectionA, "{}", -1, A.Unclaimed, 1, 2},
                {A.SectionA, "{}", 30, A.Unclaimed, 1, 0},
                {A.SectionB, "{'need_level': '12'}", 0, A.Unclaimed, 12, 1},
                {A.SectionB, "{'need_level': '12'}", 0, A.Unclaimed, 11, 0},
                {A.SectionB, "{'need_level': 'x'}", 0, A.Unclaimed, 99, 0},
                {A.SectionC, "{'state': '2'}", 0, A.Unclaimed, 1, 2},
                {A.SectionC, "{'state': '0'}", 0, A.Unclaimed, 1, 0},
                {A.SectionC, "{'state': '7'}", 0, A.Unclaimed, 1, -1},
                {A.SectionC, "{}", 0, A.Unclaimed, 1, -1},
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 5], ActivityRules.CellState((string)cases[i, 0], Json((string)cases[i, 1]), (int)cases[i, 2],
                                                                     (string)cases[i, 3], (int)cases[i, 4]), "case " + i);
        }

        [Test]
        public void ARefusedClaimRestoresTheStateAndOnlyASuccessfulSectionAClaimMarks()
        {
            ActivityRules.claimMarker = A.Unclaimed;
            ClaimAttempt a = new ClaimAttempt(A.SectionA, 1);
            Assert.AreEqual(2, a.SentState(), "claimed while in flight");
            Assert.AreEqual(1, a.Refused(), "claimable again after a refusal");
            Assert.AreEqual(A.Unclaimed, ActivityRules.claimMarker);
            ClaimAttempt b = new ClaimAttempt(A.SectionB, 1);
            Assert.AreEqual(1, b.SentState());
            b.Succeeded();
            Assert.AreEqual(A.Unclaimed, ActivityRules.claimMarker, "section B leaves the marker");
            a.Succeeded();
            Assert.AreEqual(A.Claimed, ActivityRules.claimMarker);
            Assert.AreEqual(2, ActivityRules.CellState(A.SectionA, Json("{}"), 0, ActivityRules.claimMarker, 1),
                            "claimed whatever the server says later");
            ActivityRules.claimMarker = A.Unclaimed;
        }

        [Test]
        public void TaskBoxesStandAt40_60_80And100()
        {
            SameList(new[] { 40, 60, 80, 100 }, ActivityRules.BoxThresholds);
            // points, boxes shown, digit images (null hidden; no array: no change)
            object[,] cases = {
                {"5", 0, new[] {"5", null, null}},
                {"35", 0, new[] {"3", "5", null}},
                {"40", 1, new[] {"4", "0", null}},
                {"65", 2, new[] {"6", "5", null}},
                {"99", 3, new[] {"9", "9", null}},
                {"100", 4, new[] {A.DigitOne, A.DigitZero, A.DigitZero}},
                {"150", 0, null},
                {"-3", 0, null},
                {"abc", 0, null},
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                string points = (string)cases[i, 0];
                Assert.AreEqual(cases[i, 1], ActivityRules.BoxesReached(points), "boxes at " + points);
                string[] digits = ActivityRules.Digits(points);
                if (cases[i, 2] == null)
                    Assert.IsNull(digits, "digits at " + points);
                else
                    SameList((string[])cases[i, 2], digits, "digits at " + points);
            }
            Assert.AreEqual(0, ActivityRules.BoxIndex(40));
            Assert.AreEqual(3, ActivityRules.BoxIndex(100));
            Assert.AreEqual(-1, ActivityRules.BoxIndex(50), "a claimed value that is no threshold marks nothing");
            Assert.AreEqual("5" + A.ProgressSeparator + "5", ActivityRules.ProgressText("7", "5"));
            Assert.AreEqual("3" + A.ProgressSeparator + "5", ActivityRules.ProgressText("3", "5"));
        }

        [Test]
        public void TwentyCalendarCellsSitFivePerRowWithTakenAndTodayMarks()
        {
            Assert.AreEqual(new Vector3(0f, 0f, -1f), ActivityRules.DayPosition(0));
            Assert.AreEqual(new Vector3(464f, 0f, -1f), ActivityRules.DayPosition(4));
            Assert.AreEqual(new Vector3(0f, -118f, -1f), ActivityRules.DayPosition(5));
            Assert.AreEqual(new Vector3(464f, -354f, -1f), ActivityRules.DayPosition(19));
            // days signed in -> (taken count, today's index or -1)
            int[,] cases = { {0, 0, -1}, {1, 0, 0}, {7, 6, 6}, {20, 19, 19}, {21, 20, -1}, {-4, 0, -1} };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                int[] marks = ActivityRules.DayMarks(cases[i, 0]);
                Assert.AreEqual(20, marks.Length);
                int taken = 0, today = -1;
                for (int j = 0; j < 20; ++j)
                {
                    if (marks[j] == ActivityRules.MarkTaken)
                    {
                        ++taken;
                        Assert.IsTrue(today < 0, "taken days come before today");
                    }
                    if (marks[j] == ActivityRules.MarkToday)
                        today = j;
                }
                Assert.AreEqual(cases[i, 1], taken, "taken at " + cases[i, 0]);
                Assert.AreEqual(cases[i, 2], today, "today at " + cases[i, 0]);
            }
            // Days in answers are checked: only 1 to 20 make a cell.
            string[] refused = { "{'day': '0'}", "{'day': '21'}", "{'day': '-1'}", "{'day': 'x'}", "{}", "{'day': '99999999999'}" };
            foreach (string e in refused)
                Assert.AreEqual(-1, ActivityRules.DayIndex(Json(e)), e);
            Assert.AreEqual(0, ActivityRules.DayIndex(Json("{'day': '1'}")));
            Assert.AreEqual(19, ActivityRules.DayIndex(Json("{'day': 20}")));
        }

        [Test]
        public void TheCalendarCheckAsksAgainOnANewDayOrANewCount()
        {
            DateTime now = new DateTime(2026, 12, 17, 9, 30, 0);
            // stored date, stored count, count now, requested
            object[,] cases = {
                {"2026-12-16", "4", 4, true},
                {"2026-12-17", "4", 4, false},
                {"2026-12-17", "3", 4, true},
                {"2025-12-17", "4", 4, true},
                {"2026-11-17", "4", 4, true},
                {"17/12/2026", "4", 4, true},
                {"", "4", 4, true},
                {null, "4", 4, false},
                {"2026-12-17", null, 4, false},
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 3], ActivityRules.CalendarDue((string)cases[i, 0], (string)cases[i, 1], (int)cases[i, 2], now), "case " + i);
        }

        [Test]
        public void TheCalendarPreferencesArePerPlayer()
        {
            string a = SignInCheck.DateKey("p1"), b = SignInCheck.DateKey("p2");
            Assert.AreNotEqual(a, b);
            Assert.AreNotEqual(SignInCheck.DateKey("p1"), SignInCheck.ValueKey("p1"));
            Assert.IsTrue(a.StartsWith(ProtocolNames.Prefs.PlayerPrefix, StringComparison.Ordinal));
            // An id is escaped into the key: no slash, blank or at-sign of a
            // server id reaches the preference store's key.
            string odd = SignInCheck.ValueKey("a/b c@d");
            Assert.IsTrue(odd.IndexOfAny(new[] { '/', ' ', '@' }) < 0, odd);
        }

        [Test]
        public void NineTabsArePacked210ApartAndTheListScrollsToTheFirstMark()
        {
            Vector3 anchor = new Vector3(-300f, 200f, 0f);
            Assert.AreEqual(new Vector3(-190f, 160f, 0f), ActivityRules.TabPosition(0, anchor));
            Assert.AreEqual(new Vector3(20f, 160f, 0f), ActivityRules.TabPosition(1, anchor));
            Assert.AreEqual(new Vector3(1490f, 160f, 0f), ActivityRules.TabPosition(8, anchor));
            Assert.AreEqual(9, ActivityRules.CategoryKeys.Length);
            Assert.AreEqual(A.Category4, ActivityRules.CategoryKey(4));
            Assert.AreEqual("", ActivityRules.CategoryKey(0));
            Assert.AreEqual("", ActivityRules.CategoryKey(10));
            // marked, count -> move, reapplied
            object[,] cases = { {4, 5, 224f, false}, {2, 6, 125f, false}, {2, 3, 115f, true}, {0, 8, 115f, true}, {-1, 8, 115f, true} };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                bool reapply;
                float move = ActivityRules.ScrollMove((int)cases[i, 0], (int)cases[i, 1], 115f, out reapply);
                Assert.AreEqual(cases[i, 2], move, "move " + i);
                Assert.AreEqual(cases[i, 3], reapply, "reapply " + i);
            }
            JsonData[] list = { Json("{'mark': '0'}"), Json("{}"), Json("{'mark': '1'}"), Json("{'mark': 1}") };
            Assert.AreEqual(2, ActivityRules.FirstMarked(list));
            Assert.AreEqual(-1, ActivityRules.FirstMarked(new[] { Json("{'mark': 'x'}") }));
        }

        [Test]
        public void TheWebViewFitsTheCameraRectLessItsMargins()
        {
            SameList(new[] { 10, 51, 10, 10 }, ActivityRules.WebMargins(960, 640, new Rect(0f, 0f, 1f, 1f)));
            SameList(new[] { 10, 185, 10, 123 }, ActivityRules.WebMargins(640, 1136, new Rect(0f, 0.1f, 1f, 0.8f)));
            SameList(new[] { 106, 51, 106, 10 }, ActivityRules.WebMargins(1200, 640, new Rect(0.08f, 0f, 0.84f, 1f)));
        }

        [Test]
        public void ServerAddressesAndPictureNamesAreCheckedBeforeUse()
        {
            List<string> warnings = Warnings();
            Assert.IsTrue(ActivityRules.AddressAllowed("https://pictures.example.test/e/1.png"));
            Assert.IsTrue(ActivityRules.AddressAllowed("https://127.0.0.1:4430/content/pictures/events/a.png"));
            string[] refused = {
                "http://pictures.example.test/e/1.png", "https://evil.test/x", "https://user@pictures.example.test/x",
                "javascript:alert(1)", "file:///etc/passwd", "", null, "pictures.example.test/x"
            };
            foreach (string address in refused)
                Assert.IsFalse(ActivityRules.AddressAllowed(address), "refused " + address);
            Assert.AreEqual(refused.Length, warnings.Count, "every refusal is logged");
            Assert.IsTrue(warnings[0].StartsWith(A.RefusedLog, StringComparison.Ordinal));

            string[] plain = { "event1.png", "a_b-c.jpg", "X9" };
            foreach (string name in plain)
                Assert.IsTrue(ActivityRules.IsPlainName(name), name);
            string[] bad = { "../x.png", "a/b.png", "a\\b.png", ".hidden", "x.png?y=1", "https://h/x", "", null, "a b", new string('a', 129) };
            foreach (string name in bad)
                Assert.IsFalse(ActivityRules.IsPlainName(name), "refused name " + name);
            Assert.AreEqual("c.png", ActivityRules.LastSegment("https://h/a/b\\c.png"));
            Assert.AreEqual("", ActivityRules.LastSegment("https://h/a/"));
        }

        [Test]
        public void ThePictureCacheKeepsTheFirstPictureOfANameAndIsBounded()
        {
            PictureCache cache = new PictureCache(3);
            for (int i = 0; i < 5; ++i)
                cache.Put("p" + i, null);
            Assert.AreEqual(3, cache.Count, "bounded");
            Assert.IsFalse(cache.Contains("p0"), "the oldest goes first");
            Assert.IsFalse(cache.Contains("p1"));
            Assert.IsTrue(cache.Contains("p4"));
            cache.Put("p4", null);
            Assert.AreEqual(3, cache.Count, "a name already held is kept, not added again");
            Texture t;
            Assert.IsTrue(cache.TryGet("p2", out t));
            Assert.IsFalse(cache.TryGet(null, out t));
            Assert.IsTrue(ActivitySession.pictures.Count <= PictureCache.DefaultCap);
        }

        [Test]
        public void TheBoardCallbackIsMadeOnceAndReused()
        {
            ActivityNavBar.boardCallback = null;
            ScreenCallback first = ActivityNavBar.BoardCallback();
            Assert.IsNotNull(first);
            Assert.IsTrue(ReferenceEquals(first, ActivityNavBar.BoardCallback()));
        }

        [Test]
        public void TheBoardClockShowsTheServerTime()
        {
            Assert.AreEqual("2026" + A.DateSeparator + "03" + A.DateSeparator + "07" + A.DateTimeGap + "04" + A.TimeSeparator + "05" +
                            A.TimeSeparator + "09", ActivityRules.ClockText(new DateTime(2026, 3, 7, 4, 5, 9)));
            Assert.AreEqual(ActivityRules.ClockText(new DateTime(2027, 1, 1, 0, 0, 0)),
                            ActivityRules.ClockText(new DateTime(2026, 12, 31, 23, 59, 59).AddSeconds(1.0)), "a tick past midnight");
        }
    }
}
