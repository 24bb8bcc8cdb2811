using GameJson;
using KorvaTest;
using S = ProtocolNames.Strengthen;

namespace AssemblyCSharp.Tests
{
    // The strengthen screen's four result forms: which piece and which
    // answer member each reads, which are previews, and the two numbers
    // each takes from an answer (a missing or broken member refuses it).
    public class StrengthenFormTests
    {
        static JsonData J(string text) { return JsonText.Parse(text.Replace('\'', '"')); }

        [Test]
        public void EachFormReadsItsPiecesLevelMemberAndOnlyThePreviewsHookTheScreen()
        {
            // card, preview -> number, card, preview, hides notify, level member
            object[][] cases = {
                new object[] { true, false, 1, true, false, false, S.NewLevelMember },
                new object[] { true, true, 2, true, true, true, S.NewLevelMember },
                new object[] { false, false, 3, false, false, false, S.NewStageMember },
                new object[] { false, true, 4, false, true, false, S.NewStageMember },
            };
            foreach (object[] c in cases)
            {
                StrengthenResultForm form = StrengthenResultForm.For((bool)c[0], (bool)c[1]);
                string at = "card " + c[0] + " preview " + c[1];
                Assert.AreEqual((int)c[2], form.number, at);
                Assert.AreEqual((bool)c[3], form.IsCard, at);
                Assert.AreEqual((bool)c[4], form.IsPreview, at);
                Assert.AreEqual((bool)c[5], form.HidesNotify, at);
                Assert.AreEqual((string)c[6], form.LevelMember, at);
            }
            Assert.AreNotEqual(S.NewLevelMember, S.NewStageMember, "the card and item answers name the new level apart");
        }

        [Test]
        public void TheValuesAreTheAnswersExperienceAndTheFormsLevelAndAMissingOrBrokenMemberRefusesThem()
        {
            string e = S.ExpMember, l = S.NewLevelMember, st = S.NewStageMember;
            // form, answer data -> read, experience, level
            object[][] cases = {
                new object[] { 1, "{'" + e + "': '305', '" + l + "': '8'}", true, 305, 8 },
                new object[] { 2, "{'" + e + "': 305, '" + l + "': 8, '" + st + "': 2}", true, 305, 8 },
                new object[] { 3, "{'" + e + "': '140', '" + st + "': '4', '" + l + "': '9'}", true, 140, 4 },
                new object[] { 4, "{'" + e + "': '0', '" + st + "': '0'}", true, 0, 0 },
                // The item forms do not read the card's member, nor the card forms the item's.
                new object[] { 3, "{'" + e + "': '140', '" + l + "': '4'}", false, 0, 0 },
                new object[] { 1, "{'" + e + "': '140', '" + st + "': '4'}", false, 0, 0 },
                new object[] { 2, "{'" + l + "': '8'}", false, 0, 0 },
                new object[] { 1, "{'" + e + "': 'many', '" + l + "': '8'}", false, 0, 0 },
                new object[] { 4, "{'" + e + "': '1.5', '" + st + "': '2'}", false, 0, 0 },
                new object[] { 2, "{}", false, 0, 0 },
                new object[] { 1, null, false, 0, 0 },
            };
            foreach (object[] c in cases)
            {
                int number = (int)c[0];
                StrengthenResultForm form = StrengthenResultForm.For(number <= 2, number % 2 == 0);
                int experience, level;
                bool read = form.TryValues(c[1] == null ? null : J((string)c[1]), out experience, out level);
                string at = "form " + number + " " + (c[1] ?? "null");
                Assert.AreEqual((bool)c[2], read, at);
                Assert.AreEqual((int)c[3], experience, at);
                Assert.AreEqual((int)c[4], level, at);
            }
        }
    }
}
