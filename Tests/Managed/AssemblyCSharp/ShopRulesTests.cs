using System.Collections.Generic;
using Dralm;
using Dralm.Model;
using GameJson;
using KorvaEngine;
using KorvaTest;
using Sh = ProtocolNames.Shops;

namespace AssemblyCSharp.Tests
{
    // The shop screens' rules without the engine: variants and selection,
    // half prices, the level bar, due prices, the result order, the channel
    // goods callbacks and the request chains on a table of answers.
    public class ShopRulesTests
    {
        static GoodsData Goods(string id, string group, string price)
        {
            return new GoodsData {goodsId = id, group = group, price = price, caption = "c" + id, marker = "m", listEntry = "e" + id};
        }

        [Test]
        public void TheSpecialGroupStandsForFifteenVariantsPerGoods()
        {
            List<GoodsData> list = new List<GoodsData> { Goods("g1", "sp", "5"), Goods("g2", "sp", "7") };
            list[0].index = 0;
            list[1].index = 1;
            // Item 17 is the second goods in the third variant.
            GoodsData picked = ShopRules.SelectedGoods(list, 17, true);
            Assert.AreEqual("g2", picked.goodsId);
            Assert.AreEqual(ShopRules.VariantTexts[2], picked.listEntry);
            Assert.AreEqual("sp", picked.group);
            Assert.AreEqual("7", picked.price);
            Assert.IsFalse(ReferenceEquals(list[1], picked), "a copy, not the listed goods");
            Assert.AreEqual(ShopRules.VariantTexts[14], ShopRules.SelectedGoods(list, 29, true).listEntry);
            object[,] none = { {-1, true}, {30, true}, {-1, false}, {2, false} };
            for (int i = 0; i < none.GetLength(0); ++i)
                Assert.IsNull(ShopRules.SelectedGoods(list, (int)none[i, 0], (bool)none[i, 1]), "position " + none[i, 0]);
            Assert.AreEqual("g2", ShopRules.SelectedGoods(list, 1, false).goodsId);
            Assert.IsNull(ShopRules.SelectedGoods(null, 0, false));
            // Fifteen variant texts, all different, of the given lengths.
            int[] lengths = { 6, 7, 6, 7, 6, 6, 8, 4, 8, 7, 6, 7, 3, 6, 7 };
            Assert.AreEqual(15, ShopRules.VariantTexts.Length);
            for (int i = 0; i < 15; ++i)
            {
                Assert.AreEqual(lengths[i], ShopRules.VariantTexts[i].Length, "variant " + i);
                Assert.AreEqual(i, System.Array.IndexOf(ShopRules.VariantTexts, ShopRules.VariantTexts[i]), "variant " + i + " is unique");
            }
        }

        [Test]
        public void TheSaleBannerHalvesThePrice()
        {
            object[,] cases = { {"5", "$2.5"}, {"10", "$5"}, {"0.99", "$0.495"}, {"abc", "$"}, {null, "$"} };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 1], ShopRules.HalfPriceText((string)cases[i, 0]), "price " + cases[i, 0]);
            System.Threading.Thread.CurrentThread.CurrentCulture = new System.Globalization.CultureInfo("de-DE");
            try
            {
                Assert.AreEqual("$2.5", ShopRules.HalfPriceText("5"), "the same under a comma culture");
            }
            finally
            {
                System.Threading.Thread.CurrentThread.CurrentCulture = System.Globalization.CultureInfo.InvariantCulture;
            }
        }

        [Test]
        public void TheLevelBarFollowsTheThresholds()
        {
            int[] t = { 0, 100, 200, 300, 500, 800, 1200, 1600, 2000, 3000, 5000 };
            LevelBar zero = LevelBar.Compute(0, 30, t);
            Assert.IsTrue(zero.valid);
            Assert.AreEqual(0f, zero.fill);
            Assert.AreEqual("0/100", zero.progress);
            Assert.AreEqual(100, zero.missing);
            Assert.AreEqual(Sh.FirstLevelImage, zero.nextImage);
            Assert.IsNull(zero.levelImage);

            LevelBar three = LevelBar.Compute(3, 320, t);
            Assert.AreApproximatelyEqual(0.64, three.fill, 1e-6);
            Assert.AreEqual("320/500", three.progress);
            Assert.AreEqual(180, three.missing);
            Assert.AreEqual("vip_level3", three.levelImage);
            Assert.AreEqual("vip_level4", three.nextImage);

            LevelBar top = LevelBar.Compute(10, 9999, t);
            Assert.AreEqual(1f, top.fill);
            Assert.AreEqual("5000/5000", top.progress);
            Assert.IsFalse(top.missingShown);
            Assert.IsNull(top.nextImage);
            Assert.AreEqual(Sh.TopLevelImage, top.levelImage);

            for (int level = 1; level <= 9; ++level)
                Assert.IsTrue(LevelBar.Compute(level, 0, t).valid, "level " + level);
            // A table too short for the level, a level outside 0..10 and no
            // table give no bar instead of reading past the list.
            object[,] refused = { {9, new[] {0, 1, 2}}, {10, new[] {0, 1}}, {0, new[] {0}}, {11, t}, {-1, t}, {3, null} };
            for (int i = 0; i < refused.GetLength(0); ++i)
                Assert.IsFalse(LevelBar.Compute((int)refused[i, 0], 5, (int[])refused[i, 1]).valid, "case " + i);
        }

        static CardShopEntry Entry(int coins, int gems, int third, int step, int bought)
        {
            JsonData node = JsonText.Parse("{\"" + Sh.EntryId + "\": \"e1\", \"" + ProtocolNames.Screens.Coins + "\": \"" + coins + "\", \"" +
                                           ProtocolNames.Player.Currency + "\": \"" + gems + "\", \"" + Sh.ThirdCurrency + "\": \"" + third +
                                           "\", \"" + Sh.EntryStep + "\": \"" + step + "\", \"" + Sh.EntryBought + "\": \"" + bought + "\"}");
            return new CardShopEntry(node, false);
        }

        [Test]
        public void TheDuePriceIsTheBasePriceAndOneStepPerPurchase()
        {
            // coins, gems, third, step, bought -> currency, due, amounts
            int[,] cases = {
                {100, 0, 0, 10, 2, 0, 120, 120, 0, 0},
                {0, 50, 0, 5, 2, 1, 60, 0, 60, 0},
                {0, 0, 30, 1, 0, 2, 30, 0, 0, 30},
                {0, 0, 0, 7, 3, -1, 21, 0, 0, 0},
                {-5, 40, 9, 0, 0, 1, 40, 0, 40, 0},
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                CardShopEntry e = Entry(cases[i, 0], cases[i, 1], cases[i, 2], cases[i, 3], cases[i, 4]);
                Assert.AreEqual(cases[i, 5], e.Currency(), "currency of case " + i);
                Assert.AreEqual(cases[i, 6], e.DuePrice(), "due price of case " + i);
                int[] amounts = e.DueAmounts();
                for (int k = 0; k < 3; ++k)
                    Assert.AreEqual(cases[i, 7 + k], amounts[k], "amount " + k + " of case " + i);
            }
            CardShopEntry bought = Entry(100, 0, 0, 10, 2);
            bought.SetBoughtCount(3);
            Assert.AreEqual(3, bought.GetBoughtCount());
            Assert.AreEqual(130, bought.DuePrice());
            // Missing members: the unset text and 0.
            CardShopEntry empty = new CardShopEntry(JsonText.Parse("{}"), true);
            Assert.AreEqual(ProtocolNames.Codes.UnsetValue, empty.GetName());
            Assert.AreEqual(0, empty.GetPriceStep());
            // A member that is a JSON null reads as missing.
            CardShopEntry nulls = new CardShopEntry(JsonText.Parse("{\"" + Sh.EntryName + "\": null, \"" + Sh.EntryId + "\": null}"), false);
            Assert.AreEqual(ProtocolNames.Codes.UnsetValue, nulls.GetName());
            Assert.AreEqual(ProtocolNames.Codes.UnsetValue, nulls.GetId());
        }

        static CardInfo Card(string id, int grade, string type)
        {
            return new CardInfo(JsonText.Parse("{\"" + ProtocolNames.CardTemplate.Key + "\": \"" + id + "\", \"" + ProtocolNames.CardTemplate.Grade +
                                               "\": \"" + grade + "\", \"" + ProtocolNames.CardTemplate.TypeCode + "\": \"" + type + "\"}"));
        }

        [Test]
        public void TheResultListsTheBestCardsFirst()
        {
            Dictionary<string, CardInfo> table = new Dictionary<string, CardInfo> {
                {"12", Card("12", 3, "1")}, {"7", Card("7", 5, "2")}, {"30", Card("30", 3, "2")}, {"4", Card("4", 4, "1")},
            };
            System.Func<string, CardInfo> find = id => { CardInfo c; return table.TryGetValue(id, out c) ? c : null; };
            Assert.AreEqual("7,30,12", string.Join(",", CardShopResultDialog.SortIds("12_7_30", find)));
            // Equal cards keep a place each; an unknown id keeps its place after the known ones.
            Assert.AreEqual("7,30,12,12,99", string.Join(",", CardShopResultDialog.SortIds("12_99_7_12_30", find)));
            Assert.AreEqual(0, CardShopResultDialog.SortIds("", find).Length);
            // Only cards above four stars get a notice, in text order.
            Assert.AreEqual("7", string.Join(",", CardShopRules.HighStarIds("4_12_7_99", find).ToArray()));
            Assert.AreEqual("7,7", string.Join(",", CardShopRules.HighStarIds("7_4_7", find).ToArray()));
            object[,] types = { {"0", Sh.TypeKey0}, {"1", Sh.TypeKey1}, {"2", Sh.TypeKey2}, {"3", Sh.TypeKey3}, {"9", Sh.TypeKey0}, {"", Sh.TypeKey0} };
            for (int i = 0; i < types.GetLength(0); ++i)
                Assert.AreEqual(types[i, 1], CardShopRules.TypeKey((string)types[i, 0]), "type " + types[i, 0]);
        }

        [Test]
        public void SmallTextRules()
        {
            Assert.AreEqual("pic.png", ShopRules.FileNameOf("http://h/a/b\\c/pic.png"));
            Assert.AreEqual("x", ShopRules.FileNameOf("x"));
            object[,] numbers = { {"12", true}, {"-3", true}, {"", false}, {"1.5", false}, {"12a", false}, {" 1", false}, {null, false} };
            for (int i = 0; i < numbers.GetLength(0); ++i)
                Assert.AreEqual(numbers[i, 1], ShopRules.IsDecimalInteger((string)numbers[i, 0]), "text " + numbers[i, 0]);
        }

        // Effects recorded in order, in place of the screens and the platform.
        class RecordedEffects : ChainEffects
        {
            public readonly List<string> seen = new List<string>();
            public readonly List<SimpleCallback> later = new List<SimpleCallback>();
            public PlatformAnswerCallback pending;
            public ScreenCallback opened;
            public override void ShowOwner(GameObject owner) { seen.Add("show"); }
            public override void CloseTop(GameObject owner) { seen.Add("close"); }
            public override void Notice(string key) { seen.Add("notice " + key); }
            public override void ErrorNotice(string key) { seen.Add("error " + key); }
            public override void Later(SimpleCallback callback) { seen.Add("later"); later.Add(callback); }
            public override void Log(string line) { seen.Add("log " + line); }
            public override void OpenOverlay(string path, ScreenCallback o) { seen.Add("overlay " + path); opened = o; }
            public override void OpenScreen(string path, ScreenCallback o) { seen.Add("screen " + path); opened = o; }
            public override void Verify(string stored, string input, PlatformAnswerCallback answer) { seen.Add("verify " + stored + " " + input); pending = answer; }
            public override void Bind(string body, PlatformAnswerCallback answer) { seen.Add("bind " + body); pending = answer; }
            public ResponseCallback sent;
            public override void Send(string path, string field, string value, ResponseCallback answer) { seen.Add("send " + path + " " + field + "=" + value); sent = answer; }
        }

        class GoodsOwner : IChannelGoodsOwner
        {
            public readonly List<GoodsData> goods = new List<GoodsData>();
            public int refreshed;
            public GameObject OwnerObject() { return null; }
            public void Add(GoodsData g) { goods.Add(g); }
            public void Refresh() { ++refreshed; }
        }

        static PayChannelRecord Channel(string id, params string[] products)
        {
            PayChannelRecord c = new PayChannelRecord {channelId = id, products = new List<PayProductRecord>()};
            foreach (string p in products)
                c.products.Add(new PayProductRecord {channel = c, name = "n" + p, description = "d" + p, price = "1.99", icon = "ic", productId = p,
                                                     channelId = id, sort = "s" + p, count = "1", state = "0"});
            return c;
        }

        [Test]
        public void ChannelGoodsComeFromEveryChannelOfTheId()
        {
            ChainEffects saved = ChainEffects.current;
            try
            {
                RecordedEffects fx = new RecordedEffects();
                GoodsOwner owner = new GoodsOwner();
                List<PayChannelRecord> channels = new List<PayChannelRecord> { Channel("a", "p1", "p2"), Channel("b", "q1"), Channel("a", "p3", "") };
                ChannelGoodsCallbacks.ApplyChannelLoaded(0, "a", channels, owner, fx);
                Assert.AreEqual(3, owner.goods.Count, "both channels of the id, first channel first; the product without id skipped");
                Assert.AreEqual("p1,p2,p3", string.Join(",", owner.goods.ConvertAll(g => g.goodsId).ToArray()));
                GoodsData first = owner.goods[0];
                Assert.AreEqual("sp1", first.price);
                Assert.AreEqual("1.99", first.marker);
                Assert.AreEqual("ic", first.caption);
                Assert.AreEqual("a", first.group);
                Assert.AreEqual("a", first.listEntry);
                Assert.AreEqual(0, first.count);
                Assert.AreEqual(1, owner.refreshed);
                Assert.AreEqual("show", fx.seen[0]);
                Assert.IsTrue(fx.seen[1].StartsWith("log "), "the skipped product is logged");

                GoodsOwner failed = new GoodsOwner();
                fx.seen.Clear();
                ChannelGoodsCallbacks.ApplyChannelLoaded(7, "a", channels, failed, fx);
                Assert.AreEqual("show|error " + Sh.ChannelError + "7", string.Join("|", fx.seen.ToArray()));
                Assert.AreEqual(0, failed.goods.Count);
                Assert.AreEqual(0, failed.refreshed);

                GoodsOwner unknown = new GoodsOwner();
                ChannelGoodsCallbacks.ApplyChannelLoaded(0, "zz", channels, unknown, fx);
                Assert.AreEqual(0, unknown.goods.Count);
                Assert.AreEqual(1, unknown.refreshed, "an unknown channel still refreshes the list");

                fx.seen.Clear();
                ChannelGoodsCallbacks.LogPayment(0, fx);
                ChannelGoodsCallbacks.LogPayment(3, fx);
                Assert.AreEqual("log " + Sh.PaidLine + "|log " + Sh.NotPaidLine, string.Join("|", fx.seen.ToArray()));
            }
            finally
            {
                ChainEffects.current = saved;
            }
        }

        class BindOwner : IBindOwner
        {
            public bool verification = true;
            public string input = "1234";
            public readonly List<string> calls = new List<string>();
            public GameObject OwnerObject() { return null; }
            public string StoredValue() { return "stored"; }
            public string InputText() { return input; }
            public bool VerificationOn() { return verification; }
            public void OnBound() { calls.Add("bound"); }
            public void SendAlternative(string body, string first, string second, string stored, string typed)
            {
                calls.Add("alternative " + body + " " + first + " " + second + " " + stored + " " + typed);
            }
        }

        static PlatformResult Answer(int code, string status)
        {
            return new PlatformResult(code, status == null ? null : JsonText.Parse("{\"" + Sh.StatusMember + "\": \"" + status + "\"}"));
        }

        [Test]
        public void TheBindingChainFollowsEachAnswer()
        {
            ChainEffects saved = ChainEffects.current;
            try
            {
                // answer code and status of the binding -> effects, owner calls
                object[,] cases = {
                    {0, Sh.StatusSuccess, "log " + Sh.ContinueLine + "|bind body|show", "bound"},
                    {0, Sh.StatusSecondRoute, "log " + Sh.ContinueLine + "|bind body", "alternative body t1 t2 stored 1234"},
                    {0, Sh.StatusConfirm, "log " + Sh.ContinueLine + "|bind body|show|overlay " + Sh.ConfirmDialog, ""},
                    {0, "9999", "log " + Sh.ContinueLine + "|bind body|show|notice " + Sh.NetworkErrorKey, ""},
                    {5, null, "log " + Sh.ContinueLine + "|bind body|show|notice " + Sh.NetworkErrorKey, ""},
                };
                for (int i = 0; i < cases.GetLength(0); ++i)
                {
                    RecordedEffects fx = new RecordedEffects();
                    ChainEffects.current = fx;
                    BindOwner owner = new BindOwner();
                    RequestChains.BindContinuation(owner, "body", "t1", "t2")();
                    fx.pending(Answer((int)cases[i, 0], (string)cases[i, 1]));
                    Assert.AreEqual(cases[i, 2], string.Join("|", fx.seen.ToArray()), "effects of case " + i);
                    Assert.AreEqual(cases[i, 3], string.Join("|", owner.calls.ToArray()), "owner of case " + i);
                }
                // The confirmation: 1 closes the top and takes the second
                // route with the input of that moment; 0 returns to the owner.
                RecordedEffects confirm = new RecordedEffects();
                ChainEffects.current = confirm;
                BindOwner asked = new BindOwner();
                asked.input = "later";
                RequestChains.BindConfirmed(asked, "body", "t1", "t2")(1);
                RequestChains.BindConfirmed(asked, "body", "t1", "t2")(0);
                Assert.AreEqual("close|show", string.Join("|", confirm.seen.ToArray()));
                Assert.AreEqual("alternative body t1 t2 stored later", string.Join("|", asked.calls.ToArray()));
            }
            finally
            {
                ChainEffects.current = saved;
            }
        }

        [Test]
        public void TheVerificationRunsTheContinuationOnALaterFrame()
        {
            ChainEffects saved = ChainEffects.current;
            try
            {
                int continued = 0;
                SimpleCallback next = () => ++continued;
                // Verification off: no request, the continuation later.
                RecordedEffects off = new RecordedEffects();
                ChainEffects.current = off;
                RequestChains.Verify(new BindOwner {verification = false}, next);
                Assert.AreEqual("later", string.Join("|", off.seen.ToArray()));
                Assert.AreEqual(0, continued, "not on this frame");
                off.later[0]();
                Assert.AreEqual(1, continued);
                // An empty input only returns to the owner.
                RecordedEffects empty = new RecordedEffects();
                ChainEffects.current = empty;
                RequestChains.Verify(new BindOwner {input = ""}, next);
                Assert.AreEqual("show", string.Join("|", empty.seen.ToArray()));
                // The verification answers: success, another status, a failed request.
                object[,] cases = { {0, Sh.StatusSuccess, "verify stored 1234|later"}, {0, "9999", "verify stored 1234|show"},
                                    {2, null, "verify stored 1234|show|notice " + Sh.NetworkErrorKey} };
                for (int i = 0; i < cases.GetLength(0); ++i)
                {
                    RecordedEffects fx = new RecordedEffects();
                    ChainEffects.current = fx;
                    RequestChains.Verify(new BindOwner(), next);
                    fx.pending(Answer((int)cases[i, 0], (string)cases[i, 1]));
                    Assert.AreEqual(cases[i, 2], string.Join("|", fx.seen.ToArray()), "case " + i);
                }
            }
            finally
            {
                ChainEffects.current = saved;
            }
        }

        class MenuOwner : IActionMenuOwner
        {
            public readonly List<string> shown = new List<string>();
            public GameObject OwnerObject() { return null; }
            public void ShowPlayer(string id, object second) { shown.Add(id + " " + second); }
        }

        class Buyer : IGoodsBuyer
        {
            public readonly List<string> bought = new List<string>();
            public bool option;
            public void Buy(int first, int second, bool opt) { bought.Add(first + " " + second + " " + opt); }
            public bool OptionActive() { return option; }
        }

        [Test]
        public void TheActionMenuAndTheConfirmationActOnTheirChoices()
        {
            ChainEffects saved = ChainEffects.current;
            try
            {
                object[,] cases = { {0, "", ""}, {1, "", ""}, {2, "send " + ProtocolNames.Paths.ActionRequestPath + " " + ProtocolNames.Player.Id + "=p9|close", ""}, {3, "", "p9 v"},
                                    {4, "overlay " + ProtocolNames.Dialogs.RequestDialogPath, ""}, {5, "", ""} };
                for (int i = 0; i < cases.GetLength(0); ++i)
                {
                    RecordedEffects fx = new RecordedEffects();
                    ChainEffects.current = fx;
                    MenuOwner owner = new MenuOwner();
                    RequestChains.ActionMenuClosed(owner, "p9", "v")((int)cases[i, 0]);
                    Assert.AreEqual(cases[i, 1], string.Join("|", fx.seen.ToArray()), "effects of choice " + cases[i, 0]);
                    Assert.AreEqual(cases[i, 2], string.Join("|", owner.shown.ToArray()), "owner of choice " + cases[i, 0]);
                }
                Buyer buyer = new Buyer {option = true};
                RequestChains.ConfirmationClosed(buyer, 4, 6)(0);
                RequestChains.ConfirmationClosed(buyer, 4, 6)(1);
                Assert.AreEqual("4 6 True", string.Join("|", buyer.bought.ToArray()));
            }
            finally
            {
                ChainEffects.current = saved;
            }
        }

        static Response ServerAnswer(string root)
        {
            if (root == null)
                return null;
            Response answer = new Response();
            answer.SetRoot(JsonText.Parse(root));
            return answer;
        }

        [Test]
        public void TheActionMenusRequestAnswerIsShownAlikeAndLoggedWhenItFailed()
        {
            ChainEffects saved = ChainEffects.current;
            try
            {
                string ok = "show|notice " + Sh.RequestSentKey;
                string failed = "show|log " + Sh.MenuRequestFailed + "|notice " + Sh.RequestSentKey;
                // the server's answer -> what follows the request
                string[,] cases = {
                    {"{\"" + ProtocolNames.Members.Code + "\": 1, \"" + ProtocolNames.Members.Data + "\": {}}", ok},
                    {"{\"" + ProtocolNames.Members.Code + "\": 0}", failed},
                    {"{}", failed},
                    {null, failed},
                };
                for (int i = 0; i < cases.GetLength(0); ++i)
                {
                    RecordedEffects fx = new RecordedEffects();
                    ChainEffects.current = fx;
                    MenuOwner owner = new MenuOwner();
                    RequestChains.ActionMenuClosed(owner, "p9", "v")(2);
                    Assert.IsNotNull(fx.sent, "case " + i + " sent its request");
                    fx.seen.Clear();
                    fx.sent(ServerAnswer(cases[i, 0]));
                    Assert.AreEqual(cases[i, 1], string.Join("|", fx.seen.ToArray()), "answer " + (cases[i, 0] ?? "none"));
                    Assert.AreEqual(0, owner.shown.Count, "case " + i);
                }
                // A menu without its controller binds nothing and says so.
                RecordedEffects missing = new RecordedEffects();
                ChainEffects.current = missing;
                Assert.IsFalse(RequestChains.BindActionMenu(null, new MenuOwner(), "p9", "v"));
                Assert.AreEqual("log " + Sh.ActionMenuMissing, string.Join("|", missing.seen.ToArray()));
            }
            finally
            {
                ChainEffects.current = saved;
            }
        }
    }
}
