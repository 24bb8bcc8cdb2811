using System.Collections.Generic;
using KorvaTest;

namespace AssemblyCSharp.Tests
{
    // The platform front's language table and the goods catalogue message's
    // reading, without the engine.
    public class PlatformFrontTests
    {
        [Test]
        public void LocalesMapToThePlatformsLanguageNumbers()
        {
            object[,] cases = {
                {ProtocolNames.Locales.Default, 3}, {ProtocolNames.Locales.Base, 1}, {ProtocolNames.Locales.Locale1, 8},
                {ProtocolNames.Locales.Locale4, 5}, {ProtocolNames.Locales.RightToLeft, 1}, {"EN", 1}, {"", 1}, {null, 1},
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 1], PlatformFront.LanguageNumber((string)cases[i, 0]), "locale " + cases[i, 0]);
        }

        // The deployment's platform settings that keep the library from
        // working are named at set-up instead of failing every call silently.
        [Test]
        public void UnusablePlatformSettingsAreNamed()
        {
            object[,] cases = {
                {"https://pay.example:8443", "k", ""},
                {"http://localhost:80", "k", ""},
                {"", "k", "no platform address"},
                {null, null, "no platform address|no platform account key"},
                {"pay.example", "k", "not an http or https address"},
                {"ftp://pay.example", "k", "not an http or https address"},
                {"https://127.0.0.1:8443", "k", "names the IP address 127.0.0.1"},
                {"https://[::1]:8443", "", "names the IP address|no platform account key"},
                {"http://127.0.0.1:8080", "k", ""},
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                List<string> problems = PlatformFront.DeploymentProblems((string)cases[i, 0], (string)cases[i, 1]);
                string[] expected = ((string)cases[i, 2]).Length > 0 ? ((string)cases[i, 2]).Split('|') : new string[0];
                Assert.AreEqual(expected.Length, problems.Count, "problems of " + cases[i, 0] + ": " + string.Join("; ", problems.ToArray()));
                for (int k = 0; k < expected.Length; ++k)
                    Assert.IsTrue(problems[k].Contains(expected[k]), problems[k]);
            }
        }

        static string Entry(string id, string group)
        {
            return "{\"" + ProtocolNames.Records.GoodsId + "\": " + id + ", \"" + ProtocolNames.Records.GoodsGroup + "\": " + group + "}";
        }

        [Test]
        public void TheCatalogueMessageIsCheckedWhole()
        {
            string refusal;
            List<GoodsData> goods = MainMenuScreen.ReadGoodsCatalogue("[" + Entry("\"g1\"", "\"gems\"") + ", " + Entry("7", "\"\"") + ", " +
                                                                      Entry("\"g1\"", "\"coins\"") + "]", out refusal);
            Assert.IsNotNull(goods, refusal);
            Assert.AreEqual("g1 gems|7 |g1 coins", string.Join("|", goods.ConvertAll(g => g.goodsId + " " + g.group).ToArray()));
            Assert.AreEqual(0, MainMenuScreen.ReadGoodsCatalogue("[]", out refusal).Count, "an empty array is an empty catalogue");
            string[] refused = {
                null, "", "not json", "{}", "[1]", "[" + Entry("\"g1\"", "\"a\"") + ", {\"" + ProtocolNames.Records.GoodsId + "\": \"g2\"}]",
                "[" + Entry("\"\"", "\"a\"") + "]", "[" + Entry("\"g1\"", "\"a\"") + ", null]",
                "[" + Entry("null", "\"a\"") + "]", "[" + Entry("\"g1\"", "null") + "]",
            };
            foreach (string text in refused)
                Assert.IsNull(MainMenuScreen.ReadGoodsCatalogue(text, out refusal), "refused: " + text);
            System.Text.StringBuilder many = new System.Text.StringBuilder("[");
            for (int i = 0; i <= MainMenuScreen.MaxCatalogueEntries; ++i)
                many.Append(i > 0 ? "," : "").Append(Entry("\"g" + i + "\"", "\"a\""));
            Assert.IsNull(MainMenuScreen.ReadGoodsCatalogue(many.Append("]").ToString(), out refusal), "too many entries");
            Assert.IsTrue(refusal.Contains("entries"), refusal);
        }
    }
}
