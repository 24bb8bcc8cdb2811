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
