using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using Sh = ProtocolNames.Shops;

// The shop screens in the running player, on the kit's prefabs against the
// game-server peer: the kit's goods shop with its tab buttons, its tabs, 30
// variant items, the selection and the sale badges, the card form and the
// card purchase, the top-up level bar, the card shop's purchases at the due
// price with the balances the server answers, the result order, the small
// list components on the kit's card shop rows, the action menu from the
// kit's player list and the purchase receiver's credit. Only records and
// answers are made here. Logs "ShopsProbe <what>" lines and a screenshot of
// the goods shop (shop.png).
public class ShopsProbe : MonoBehaviour
{
    public string suite = "screens";

    static void Log(string line) { Console.WriteLine("ShopsProbe " + line); }

    void Start() { StartCoroutine(suite == "screens" ? Screens() : suite == "topup" ? TopUpPurchase() : suite == "topupagain" ? TopUpAgain() : Purchase()); }

    // Waits for an answer or a screen: until the condition holds, at most two
    // minutes of wall time. Each frame it waits lasts 5 ms longer, so the
    // frames move on little while the peers answer and the input file's
    // taps, at fixed frames, come after the answers.
    static IEnumerator Until(Func<bool> condition, double seconds = 120)
    {
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (!condition() && clock.Elapsed.TotalSeconds < seconds)
        {
            System.Threading.Thread.Sleep(5);
            yield return null;
        }
    }

    // Waits for a tap of the input file: frames at full speed until the
    // condition holds, at most two minutes of wall time.
    static IEnumerator UntilTapped(Func<bool> condition)
    {
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (!condition() && clock.Elapsed.TotalSeconds < 120)
            yield return null;
    }

    // The frames from the input file's Buy tap to the frame after its last
    // tap (a second Buy 60 frames after the first).
    public int lastTapAfterBuy = 70;

    // The input file's taps that the probe said it was ready for: each of
    // them waits for the probe's "ShopsProbe tap <n> ready" line.
    int tapsReady;

    // Says the probe is ready for the input file's next tap, once a tap at
    // the point (pixels from the top left) is taken; it says so after two
    // seconds of frames at the latest (the tap then comes at its frame).
    IEnumerator ReadyForTap(Vector3 at)
    {
        int start = Time.frameCount;
        yield return StartCoroutine(ProbeSteps.UntilSettledAt(at.x, at.y, () => Time.frameCount > start + 120));
        Log("tap " + tapsReady++ + " ready at frame " + Time.frameCount);
    }

    static IEnumerator Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            yield return null;
    }

    static string Names(Transform t)
    {
        List<string> names = new List<string>();
        for (int i = 0; i < t.childCount; ++i)
            names.Add(t.GetChild(i).name);
        return string.Join(",", names.ToArray());
    }

    static int Popups() { return ScreenStack.Instance().popupQueue.Count; }

    // How many message popups with this text key wait in the popup queue.
    static int MessagesQueued(string key)
    {
        int n = 0;
        foreach (GameObject popup in ScreenStack.Instance().popupQueue)
        {
            TwoLabelPanel message = popup != null ? popup.GetComponentInChildren<TwoLabelPanel>() : null;
            GameTextLabel first = message != null && message.firstLabelObject != null ? message.firstLabelObject.GetComponent<GameTextLabel>() : null;
            if (first != null && first.textKey == key)
                ++n;
        }
        return n;
    }

    static bool MessageQueued(string key) { return MessagesQueued(key) > 0; }

    // Closes the notices the earlier checks left open, front first, so that
    // the next popup is the one shown.
    static void ClearPopups()
    {
        ScreenStack stack = ScreenStack.Instance();
        while (stack.popupQueue.Count > 0)
            stack.ClosePopup(stack.popupQueue.Peek());
    }

    // A world point as screen pixels (top-left origin) on a probe line.
    static void LogAt(string what, Vector3 world)
    {
        Camera camera = Camera.main != null ? Camera.main : FindObjectOfType(typeof(Camera)) as Camera;
        Vector3 at = camera.WorldToScreenPoint(world);
        Log(what + " " + (int)at.x + " " + (int)(Screen.height - at.y));
    }

    // The message popups up (a notice, a refusal) are answered: they draw
    // in front of the screen whose pixels a shot is for.
    static IEnumerator AnswerMessages()
    {
        foreach (TwoLabelPanel message in FindObjectsOfType(typeof(TwoLabelPanel)))
            message.OnConfirm();
        for (int i = 0; i < 3; ++i)
            yield return null;
    }

    // Confirms the message popups queued, front first, until none is left
    // and the screen stack's transition has ended (at most two minutes). The
    // notices the earlier steps asked for are each awaited where they are
    // asked (a notice's popup loads some frames after it is asked), so none
    // comes after this. A confirmation the stack refuses leaves the popup at
    // the front, where it is confirmed again on the next frame; a popup that
    // is no message is closed.
    IEnumerator AnswerMessagesUntilNone()
    {
        ScreenStack stack = ScreenStack.Instance();
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while ((stack.popupQueue.Count > 0 || !ProbeSteps.TransitionEnded()) && clock.Elapsed.TotalSeconds < 120)
        {
            GameObject front = stack.popupQueue.Count > 0 ? stack.popupQueue.Peek() : null;
            TwoLabelPanel message = front != null ? front.GetComponentInChildren<TwoLabelPanel>() : null;
            if (message != null)
                message.OnConfirm();
            else if (stack.popupQueue.Count > 0)
                stack.ClosePopup(front);
            yield return null;
        }
    }

    static IEnumerator Shot(string name)
    {
        Application.CaptureScreenshot(name);
        for (int i = 0; i < 3; ++i)
            yield return null;
    }


    IEnumerator LogIn()
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null));
        DataTable.Instance().Fill(JsonText.Parse(
            "[{\"key\": \"12\", \"name\": \"Twelve\", \"grade\": 3, \"type\": \"1\"}, {\"key\": \"112\", \"name\": \"Wave Sage\", \"grade\": 5, \"type\": \"2\"}," +
            " {\"key\": \"30\", \"name\": \"Thirty\", \"grade\": 3, \"type\": \"2\"}]"));
        yield return StartCoroutine(ProbeSteps.LogInTestAccount());
        PlayerSession.Instance().RequestPlayer();
        // The log-in may have stored a player already: the record asked here
        // is the one with the server's balances.
        yield return StartCoroutine(Until(() => ShopBalances.Coins() > 0));
        PlayerData shown = PlayerSession.Instance().GetPlayer();
        Console.WriteLine("ShopsProbe player record " + (shown != null && shown.node != null ? JsonText.Write(shown.node) : "none"));
        Log("balances " + ShopBalances.Coins() + " " + ShopBalances.Gems() + " " + ShopBalances.Third());
    }

    IEnumerator Screens()
    {
        yield return StartCoroutine(LogIn());
        Transform root = ScreenStack.Instance().uiRoot.transform;

        // The kit's goods shop: two tabs by keyword, the special group as 30 items.
        ScreenStack.Instance().Open(ProtocolNames.Shops.GoodsShopScreen);
        GoodsShopScreen shop = null;
        yield return StartCoroutine(Until(() => (shop = FindObjectOfType(typeof(GoodsShopScreen)) as GoodsShopScreen) != null));
        PaymentPanel panel = shop.GetComponent<PaymentPanel>();
        yield return StartCoroutine(Until(() => shop.saleShown));
        yield return StartCoroutine(Frames(10));
        Log("shop open sale " + shop.saleShown + " tabs shown " + shop.tabs[0].gameObject.activeSelf + " " + shop.tabs[1].gameObject.activeSelf);
        yield return StartCoroutine(TabButtons(shop));
        shop.AddTabs("App Store gems", "ch12");
        shop.AddTabs("cardpvCard", "sp");
        Log("tabs " + shop.tabs[0].gameObject.name + " " + shop.tabs[0].index + " " + shop.tabs[1].gameObject.name + " " + shop.tabs[1].index +
            " current " + shop.GetCurrentTab() + " special " + GoodsShopScreen.specialGroup);
        string[] prices = { "5", "10", "20" };
        for (int i = 0; i < 3; ++i)
            shop.AddGoods(new GoodsData {group = "ch12", goodsId = "gem." + i, price = prices[i], caption = "Gems " + i, marker = "GEM", listEntry = "entry" + i});
        shop.AddGoods(new GoodsData {group = "sp", goodsId = "card.a", price = "30", caption = "A", marker = "x", listEntry = "a"});
        shop.AddGoods(new GoodsData {group = "sp", goodsId = "card.b", price = "60", caption = "B", marker = "x", listEntry = "b"});
        TabLooks(shop);
        yield return StartCoroutine(SpecialGroupFirst());
        shop.ShowTab(1);
        Transform grid = shop.grid.transform;
        Log("special grid " + grid.childCount + " first " + grid.GetChild(0).name + " last " + grid.GetChild(grid.childCount - 1).name);
        GoodsItemView seventeen = grid.Find("17" + Sh.ItemSuffix).GetComponent<GoodsItemView>();
        seventeen.OnClick();
        yield return StartCoroutine(Frames(2));
        GoodsData picked = shop.GetSelectedGoods();
        Log("picked " + shop.selectedItem + " goods " + picked.goodsId + " entry " + picked.listEntry + " payment " + PaymentPanel.selectedProduct +
            " topup " + TopUpScreen.selectedProduct + " frame " + seventeen.frameImage.GetImageName() + " other " +
            grid.Find("16" + Sh.ItemSuffix).GetComponent<GoodsItemView>().selected + " variant icon " + seventeen.variantIcon.GetImageName() +
            " shown " + seventeen.variantIcon.gameObject.activeSelf + " name " + seventeen.entryLabel.GetText() + " price shown " +
            seventeen.priceText.gameObject.activeSelf);
        // Buying a special goods opens the card form instead of a purchase.
        panel.Buy();
        Log("special buy form " + panel.cardForm.activeSelf + " pending " + PaymentPanel.purchasePending);
        // The plain tab under the sale banner: half prices in the count badges.
        shop.ShowTab(0);
        yield return StartCoroutine(Frames(2));
        List<string> badges = new List<string>();
        List<string> captions = new List<string>();
        for (int i = 0; i < grid.childCount; ++i)
        {
            GoodsItemView view = grid.GetChild(i).GetComponent<GoodsItemView>();
            badges.Add(view.countBadge.GetText());
            captions.Add(view.captionText.Text);
        }
        Log("plain grid " + grid.childCount + " badges " + string.Join(",", badges.ToArray()) + " captions " + string.Join("|", captions.ToArray()));
        Log("nothing picked " + (shop.GetSelectedGoods() == null));
        Application.CaptureScreenshot("shop.png");
        yield return StartCoroutine(Frames(3));
        int popups = Popups();
        int chooseFirst = MessagesQueued(Sh.ChooseFirst);
        panel.Buy();
        // Its notice, once its popup is loaded; then a few frames, in which
        // no second popup may come.
        yield return StartCoroutine(Until(() => MessagesQueued(Sh.ChooseFirst) > chooseFirst));
        yield return StartCoroutine(Frames(10));
        Log("buy without a pick popups +" + (Popups() - popups));

        // The card form: each empty or wrong input stops it; the codes are
        // sent, never logged.
        UITextEntry amount = panel.amountInput;
        UITextEntry code1 = panel.firstCodeInput;
        UITextEntry code2 = panel.secondCodeInput;
        shop.ShowTab(1);
        shop.SelectItem(3);
        string[][] forms = { new[] { "", "", "" }, new[] { "12a", "", "" }, new[] { "50", "", "" }, new[] { "50", "918273", "" } };
        foreach (string[] f in forms)
        {
            amount.SetText(f[0]);
            code1.SetText(f[1]);
            code2.SetText(f[2]);
            panel.SubmitCard();
        }
        Log("form defaults " + amount.GetDefaultText() + " | " + code1.GetDefaultText() + " | " + code2.GetDefaultText());
        amount.SetText("50");
        code1.SetText("918273");
        code2.SetText("645321");
        // The card's answer comes from the server some frames later: its own
        // notice is waited for, as a count of popups is also met by the
        // wrong forms' late notices and the answer's notice would then open
        // over a later screen.
        panel.SubmitCard();
        yield return StartCoroutine(Until(() => MessageQueued(Sh.CardDone)));
        Log("card purchase answered notice " + Sh.CardDone);
        shop.selectedItem = -1;
        chooseFirst = MessagesQueued(Sh.ChooseFirst);
        panel.SubmitCard();
        // Its choose-first notice comes some frames later: awaited here, as
        // it would otherwise open over a later screen's shot.
        yield return StartCoroutine(Until(() => MessagesQueued(Sh.ChooseFirst) > chooseFirst));
        Log("card form without a pick refused notice " + (MessagesQueued(Sh.ChooseFirst) > chooseFirst));
        // Only a platform result with its identifier is reported.
        panel.ReportPlatformResult("just a product id");
        panel.ReportPlatformResult("{\"" + Sh.ResultMember + "\": \"o-9\"}");
        yield return StartCoroutine(Until(() => !PaymentPanel.purchasePending));
        Log("platform result reported pending " + PaymentPanel.purchasePending);

        // The kit's top-up screen, opened through the screen stack: the level
        // bar from the server's level answer.
        ClearPopups();
        ScreenStack.Instance().Open(Sh.TopUpScreenPath);
        TopUpScreen topUp = null;
        // (The shot waits out the stack's transition, which takes its time
        // whatever the frames cost.)
        yield return StartCoroutine(Until(() => (topUp = FindObjectOfType(typeof(TopUpScreen)) as TopUpScreen) != null &&
                                                topUp.progressLabel.Text.Length > 0 && ProbeSteps.TransitionEnded()));
        yield return StartCoroutine(Frames(3));
        Log("level " + TopUpLevels.level + " of " + TopUpLevels.thresholdCount + " bar " + topUp.progressBar.GetFillRatio().ToString("0.00", CultureInfo.InvariantCulture) +
            " progress " + topUp.progressLabel.Text + " missing " + topUp.missingLabel.Text + " icons " + topUp.levelIcon.GetImageName() + " " +
            topUp.nextLevelIcon.GetImageName() + " coins " + topUp.currency1Label.Text + " table " + TopUpLevels.table.Count + " form " +
            topUp.cardForm.activeSelf);
        // Where the bar's filled part ends: the probes look on both sides.
        Vector3 barLeft = topUp.progressBar.transform.TransformPoint(new Vector3(-0.5f, 0, 0));
        Vector3 barRight = topUp.progressBar.transform.TransformPoint(new Vector3(0.5f, 0, 0));
        LogAt("top-up bar from", barLeft);
        LogAt("top-up bar to", barRight);
        LogAt("top-up progress at", topUp.progressLabel.transform.position);
        LogAt("top-up level icon at", topUp.levelIcon.transform.position);
        LogAt("top-up next icon at", topUp.nextLevelIcon.transform.position);
        yield return StartCoroutine(AnswerMessagesUntilNone());
        Log("top-up shot popups " + Popups());
        yield return StartCoroutine(Shot("topup.png"));

        yield return StartCoroutine(TopUpList(topUp));
        yield return StartCoroutine(PointShop(root));
        yield return StartCoroutine(CardShop(root));
        yield return StartCoroutine(SmallComponents(root));

        yield return StartCoroutine(ActionMenuRoad(root));

        // The card group purchase's answer: a failure changes nothing, a
        // success keeps the group and asks for the card groups again.
        Response refused = new Response();
        refused.SetRoot(JsonText.Parse("{\"" + ProtocolNames.Members.Code + "\": 0}"));
        RequestChains.CardGroupPurchase("g7")(refused);
        JsonData record = PlayerSession.Instance().GetPlayer().node;
        string afterRefusal = record.HasKey(Sh.CurrentGroupMember) ? record.Find(Sh.CurrentGroupMember).ToText() : "none";
        Response taken = new Response();
        taken.SetRoot(JsonText.Parse("{\"" + ProtocolNames.Members.Code + "\": 1, \"" + ProtocolNames.Members.Data + "\": {}}"));
        RequestChains.CardGroupPurchase("g7")(taken);
        record = PlayerSession.Instance().GetPlayer().node;
        Log("card group after refusal " + afterRefusal + " after success " +
            (record.HasKey(Sh.CurrentGroupMember) ? record.Find(Sh.CurrentGroupMember).ToText() : "none"));
        yield return StartCoroutine(Frames(30));

        // The receiver exists from the start under its name; a confirmation
        // of a transaction shows the balances the server credited, once per
        // transaction: the replay credits nothing and is taken all the same.
        GameObject holder = GameObject.Find(ProtocolNames.Objects.RechargeReceiver);
        PurchaseReceiver receiver = holder != null ? holder.GetComponent<PurchaseReceiver>() : null;
        Log("receiver " + (receiver != null));
        int before = ShopBalances.Gems();
        receiver.Ask("t-1", "gem.10");
        yield return StartCoroutine(Until(() => ShopBalances.Gems() != before));
        int afterFirst = ShopBalances.Gems();
        receiver.Ask("t-1", "gem.10");
        yield return StartCoroutine(Until(() => receiver.credited == 2));
        yield return StartCoroutine(Frames(30));
        Log("credited gems " + before + " " + afterFirst + " " + ShopBalances.Gems() + " credited " + receiver.credited + " refusals " +
            receiver.refusals);
        yield return StartCoroutine(LateAnswers());
        yield return StartCoroutine(BrokenAnswers());
        Log("done");
        Application.Quit();
    }

    static Response Answer(string text)
    {
        Response answer = new Response();
        answer.SetRoot(JsonText.Parse(text));
        return answer;
    }

    // Answers that arrive after their screen was left: the screen below has
    // begun a wait of its own, which the late answer leaves up, nothing
    // throws, and a purchase's balances still reach the player record.
    IEnumerator LateAnswers()
    {
        ClearPopups();
        ScreenStack.Instance().BackToFirst();
        yield return StartCoroutine(Frames(5));
        string code = "\"" + ProtocolNames.Members.Code + "\": 1, \"" + ProtocolNames.Members.Data + "\": ";
        Response list = Answer("{" + code + "{\"" + Sh.PointBalance + "\": 900, \"" + Sh.PointEntries + "\": [{\"" + Sh.PointCard + "\": \"12\"}]}}");
        yield return StartCoroutine(Late<PointCardShopScreen>("points list", Sh.PointShopScreen, s => () => s.OnList(list)));
        yield return StartCoroutine(Late<PointCardShopScreen>("points bought", Sh.PointShopScreen, s => () => s.OnBought(Answer("{" + code + "{}}"))));
        yield return StartCoroutine(Late<CardShopScreen>("card shop list", Sh.CardShopScreen, s => () => s.OnListAnswer(Answer("{" + code + "{}}"))));
        string bought = "{" + code + "[\"112\"], \"" + Sh.BalancesMember + "\": {\"" + ProtocolNames.Screens.Coins + "\": 77}}";
        yield return StartCoroutine(Late<CardShopScreen>("card shop bought", Sh.CardShopScreen, s => () => s.OnPurchaseAnswer(Answer(bought))));
        Log("late card shop bought coins " + ShopBalances.Coins());
        yield return StartCoroutine(Late<TopUpScreen>("top-up level", Sh.TopUpScreenPath, s => () => s.OnLevelAnswer(Answer("{" + code + "{\"" +
            Sh.LevelMember + "\": 3, \"" + Sh.LevelAmount + "\": 320, \"" + Sh.LevelThresholds + "\": [0, 100, 200, 300, 500]}}"))));
        yield return StartCoroutine(Late<TopUpScreen>("top-up card", Sh.TopUpScreenPath, s => () => s.OnCardAnswer(new CardPurchaseResult())));
        yield return StartCoroutine(Late<GoodsShopScreen>("goods shop", Sh.GoodsShopScreen, s => () => s.OnShopAnswer(Answer("{" + code + "{}, \"" +
            Sh.BannerMember + "\": \"sale.png\"}"))));
        yield return StartCoroutine(Late<PaymentPanel>("goods groups", Sh.GoodsShopScreen, s => () => s.OnGroupsReady(7)));
        string again = "{" + code + "[\"112\"], \"" + Sh.BalancesMember + "\": {\"" + ProtocolNames.Screens.Coins + "\": 66}}";
        yield return StartCoroutine(Late<CardShopResultDialog>("result dialog", Sh.ResultDialog, d => () => d.OnBuyAgainAnswer(Answer(again))));
        Log("late result dialog coins " + ShopBalances.Coins());
        ClearPopups();
    }

    // Broken answers to open screens: members of the wrong shape, lists
    // holding nulls and numbers, numbers that are no numbers. Each screen
    // takes its wait down, nothing throws, and the balances keep their
    // values where the answer's are no numbers.
    IEnumerator BrokenAnswers()
    {
        ClearPopups();
        ScreenStack.Instance().BackToFirst();
        yield return StartCoroutine(Frames(5));
        string q = "\"";
        string code = q + ProtocolNames.Members.Code + q + ": 1, " + q + ProtocolNames.Members.Data + q + ": ";
        yield return StartCoroutine(Broken<PointCardShopScreen>("points list", Sh.PointShopScreen, s => () => s.OnList(Answer("{" + code + "{" + q +
            Sh.PointBalance + q + ": {}, " + q + Sh.PointEntries + q + ": [null, 5, {" + q + Sh.PointCard + q + ": [1], " + q + Sh.PointPrice + q + ": \"x\"}]}}"))));
        yield return StartCoroutine(Broken<CardShopScreen>("card shop list", Sh.CardShopScreen, s => () => s.OnListAnswer(Answer("{" + code + "{" + q +
            Sh.FeaturedList + q + ": {}, " + q + Sh.NormalList + q + ": [null, 3, {" + q + Sh.EntryId + q + ": \"e9\", " + q + ProtocolNames.Screens.Coins + q +
            ": \"abc\"}, {" + q + Sh.EntryId + q + ": [2]}]}}"))));
        yield return StartCoroutine(Broken<CardShopScreen>("card shop bought", Sh.CardShopScreen, s => () => s.OnPurchaseAnswer(Answer("{" + code +
            "\"x_12__7\"}"))));
        yield return StartCoroutine(Broken<TopUpScreen>("top-up level", Sh.TopUpScreenPath, s => () => s.OnLevelAnswer(Answer("{" + code + "{" + q +
            Sh.LevelMember + q + ": \"x\", " + q + Sh.LevelAmount + q + ": [], " + q + Sh.LevelThresholds + q + ": [null, \"a\", {}], " + q + Sh.LevelTable + q +
            ": {\"k\": 5, \"j\": {\"a\": null}}}}"))));
        yield return StartCoroutine(Broken<TopUpScreen>("top-up level ten", Sh.TopUpScreenPath, s => () => s.OnLevelAnswer(Answer("{" + code + "{" + q +
            Sh.LevelMember + q + ": 10, " + q + Sh.LevelThresholds + q + ": [0, 100]}}"))));
        // The platform answers no groups: the shop asks no products and
        // takes its wait down.
        Dralm.PayService service = PlatformFront.Instance().paymentService;
        yield return StartCoroutine(Broken<PaymentPanel>("goods no groups", Sh.GoodsShopScreen, p => () => {
            PlatformFront.Instance().paymentService = new Dralm.PayService();
            p.OnGroupsReady(0);
        }));
        PlatformFront.Instance().paymentService = service;
        yield return StartCoroutine(Broken<GoodsShopScreen>("goods shop", Sh.GoodsShopScreen, s => () => s.OnShopAnswer(Answer("{" + code + "[], " + q +
            Sh.BannerMember + q + ": {\"a\": 1}}"))));
        // The balances of a purchase answer that are no numbers, and a
        // confirmation answer whose balances are a list.
        int coins = ShopBalances.Coins(), gems = ShopBalances.Gems();
        bool threw = false;
        try
        {
            CardShopDialogs.ApplyBalances(Answer("{" + code + "[], " + q + Sh.BalancesMember + q + ": {" + q + ProtocolNames.Screens.Coins + q + ": \"abc\", " +
                                                 q + ProtocolNames.Player.Currency + q + ": null}}"));
            PurchaseReceiver.Ensure().OnConfirmedAnswer(Answer("{" + code + "{}, " + q + Sh.BalancesMember + q + ": [1, 2]}"));
        }
        catch (Exception e)
        {
            threw = true;
            Console.WriteLine("ShopsProbe broken balances exception " + e.GetType().Name + ": " + e.Message);
        }
        yield return StartCoroutine(Frames(5));
        Log("broken balances threw " + threw + " kept " + (ShopBalances.Coins() == coins && ShopBalances.Gems() == gems));
        ClearPopups();
    }

    // Opens the screen, begins a wait on it as its request would, and hands
    // it a broken answer.
    IEnumerator Broken<T>(string name, string path, Func<T, Action> prepare) where T : Component
    {
        ScreenStack stack = ScreenStack.Instance();
        if (!stack.IsTop(path))
            stack.Open(path);
        T page = null;
        yield return StartCoroutine(Until(() => (page = ProbeSteps.Top<T>()) != null));
        yield return StartCoroutine(Frames(60));
        if (page == null)
        {
            Log("broken " + name + " never opened");
            yield break;
        }
        stack.CloseTop(page.gameObject);
        bool threw = false;
        try
        {
            prepare(page)();
        }
        catch (Exception e)
        {
            threw = true;
            Console.WriteLine("ShopsProbe broken " + name + " exception " + e.GetType().Name + ": " + e.Message + " " + e.StackTrace);
        }
        yield return StartCoroutine(Frames(3));
        RewardPopup notice = FindObjectOfType(typeof(RewardPopup)) as RewardPopup;
        if (notice != null)
            Log("broken " + name + " notice icons " + notice.iconContainer.transform.childCount);
        Log("broken " + name + " waiting " + stack.IsTransitionRunning() + " threw " + threw);
        stack.ShowTopOnly(stack.Top());
        ClearPopups();
        yield return StartCoroutine(Frames(3));
    }

    // Opens the screen, leaves it, begins a wait on the screen below as its
    // own request would, and hands the left screen its answer.
    IEnumerator Late<T>(string name, string path, Func<T, Action> prepare) where T : Component
    {
        ScreenStack stack = ScreenStack.Instance();
        GameObject below = stack.Top();
        stack.Open(path);
        T page = null;
        yield return StartCoroutine(Until(() => (page = ProbeSteps.Top<T>()) != null));
        // The screen's own request is answered first, so that only the
        // late answer below reaches the left screen.
        yield return StartCoroutine(Frames(60));
        stack.ShowTopOnly(stack.Top());
        if (page == null)
        {
            Log("late " + name + " never opened");
            yield break;
        }
        Action answer = prepare(page);
        stack.Back(stack.Top());
        yield return StartCoroutine(Frames(3));
        stack.CloseTop(below);
        bool threw = false;
        try
        {
            answer();
        }
        catch (Exception e)
        {
            threw = true;
            Console.WriteLine("ShopsProbe late " + name + " exception " + e.GetType().Name + ": " + e.Message);
        }
        yield return StartCoroutine(Frames(3));
        Log("late " + name + " waiting " + stack.IsTransitionRunning() + " threw " + threw + " top " + (stack.Top() == below));
        stack.ShowTopOnly(below);
        ClearPopups();
        yield return StartCoroutine(Frames(3));
    }

    // The kit's goods shop's tab buttons, before the shop's tabs are set
    // up: the number goes in front of the whole name. (The shop's set-up
    // names its tabs afresh.)
    IEnumerator TabButtons(GoodsShopScreen shop)
    {
        ShopTabButton tab = shop.tabs[0];
        tab.Setup(2, "g");
        string first = tab.gameObject.name;
        tab.Setup(0, "g");
        Log("tab names " + first + " " + tab.gameObject.name);
        yield return null;
    }

    // The tabs' looks as the shop's own tab set-up leaves them: each tab
    // shown (the special tab selected, then the first), under the special
    // locale and under the default one; each tab's picture as named and
    // as its atlas holds it.
    void TabLooks(GoodsShopScreen shop)
    {
        string saved = GameConfig.Instance.localeCode1;
        List<string> looks = new List<string>();
        foreach (string locale in new[] { Sh.SpecialTabLocale, ProtocolNames.Locales.Default })
        {
            GameConfig.Instance.localeCode1 = locale;
            foreach (int shown in new[] { 1, 0 })
            {
                shop.ShowTab(shown);
                foreach (ShopTabButton tab in shop.tabs)
                    looks.Add(tab.image.GetImageName() + (tab.image.GetSprite() != null ? "" : "(missing)"));
            }
        }
        GameConfig.Instance.localeCode1 = saved;
        Log("tab looks " + shop.tabs[1].gameObject.name + " " + string.Join(",", looks.ToArray()));
    }

    // A second kit goods shop whose platform lists the special group first:
    // its tab is named for the first position, and still shows the special
    // look under the special locale, selected and not.
    IEnumerator SpecialGroupFirst()
    {
        GoodsShopScreen shop = ProbeSteps.KitScreen<GoodsShopScreen>(ProtocolNames.Shops.GoodsShopScreen, "SpecialFirstProbe");
        if (shop == null)
            yield break;
        yield return null;
        shop.AddTabs("cardpvCard", "sp");
        shop.AddTabs("App Store gems", "ch12");
        string saved = GameConfig.Instance.localeCode1;
        GameConfig.Instance.localeCode1 = Sh.SpecialTabLocale;
        List<string> looks = new List<string>();
        foreach (int shown in new[] { 0, 1 })
        {
            shop.ShowTab(shown);
            foreach (ShopTabButton tab in shop.tabs)
                looks.Add(tab.gameObject.name + "=" + tab.image.GetImageName());
        }
        GameConfig.Instance.localeCode1 = saved;
        Log("special group first: " + string.Join(",", looks.ToArray()));
        KorvaEngine.Object.Destroy(shop.gameObject);
        yield return null;
    }

    // The top-up list builds its catalogue from the shop answer; the goods
    // of count 7 goes to the featured view only.
    IEnumerator TopUpList(TopUpScreen topUp)
    {
        // The kit's top-up screen's own goods list.
        TopUpGoodsList list = topUp.goodsList;
        float y = list.transform.position.y;
        list.Open();
        yield return StartCoroutine(Until(() => TopUpGoodsList.goodsByIndex.Count > 0 && list.grid.transform.childCount > 0));
        yield return StartCoroutine(Frames(2));
        Log("top-up list catalogue " + TopUpGoodsList.goodsByIndex.Count + " by id " + TopUpGoodsList.goodsById.Count + " grid " +
            Names(list.grid.transform) + " featured " + list.featuredView.gameObject.activeSelf + " " + list.featuredView.goods.goodsId +
            " count " + list.featuredView.count + " badge " + list.featuredView.countBadge.gameObject.activeSelf + " moved " +
            (list.transform.position.y - y).ToString("0.0", CultureInfo.InvariantCulture) + " grid y " + list.grid.transform.localPosition.y +
            " marker " + TopUpGoodsList.goodsByIndex[0].marker);
    }

    // The points card shop: its list, one selection at a time, and the
    // balance the purchase answer reports.
    IEnumerator PointShop(Transform root)
    {
        // The kit's points shop, opened through the screen stack.
        ScreenStack.Instance().Open(Sh.PointShopScreen);
        PointCardShopScreen points = null;
        yield return StartCoroutine(Until(() => (points = FindObjectOfType(typeof(PointCardShopScreen)) as PointCardShopScreen) != null &&
                                                points.entryCount > 0));
        yield return StartCoroutine(Frames(3));
        int popups = Popups();
        points.AskBuy();
        points.Select(0);
        points.Select(1);
        Log("points list " + points.entryCount + " balance " + points.balanceLabel.Text + " names " + points.entries[0].nameLabel.Text + "," +
            points.entries[1].nameLabel.Text + " highlights " + points.entries[0].highlight.GetImageName() + "," +
            points.entries[1].highlight.GetImageName() + " selected " + points.selected + " asked without a pick +" + (Popups() - popups) +
            " captions " + points.entries[0].captionLabel.Text + "|" + points.entries[1].captionLabel.Text);
        LogAt("points balance at", points.balanceLabel.transform.position);
        yield return StartCoroutine(AnswerMessages());
        yield return StartCoroutine(Shot("points.png"));
        // Buy asks through the kit's confirmation; its yes buys the selection.
        points.AskBuy();
        ConfirmPopup confirm = null;
        yield return StartCoroutine(Until(() => (confirm = FindObjectOfType(typeof(ConfirmPopup)) as ConfirmPopup) != null));
        Log("points question " + (confirm != null ? confirm.label.GetTextKey() : "none"));
        if (confirm != null)
            confirm.OnConfirm();
        yield return StartCoroutine(Until(() => points.balanceLabel.Text != "500"));
        Log("points bought balance " + points.balanceLabel.Text);
    }

    IEnumerator CardShop(Transform root)
    {
        // The kit's card shop, opened through the screen stack.
        ClearPopups();
        ScreenStack.Instance().Open(ProtocolNames.Shops.CardShopScreen);
        CardShopScreen cards = null;
        yield return StartCoroutine(Until(() => (cards = FindObjectOfType(typeof(CardShopScreen)) as CardShopScreen) != null && cards.views.Count > 0));
        CardShopEntryView e1 = cards.views["e1"];
        Log("card shop views " + cards.views.Count + " grid y " + cards.entryGrid.transform.localPosition.y + " e1 price " + e1.priceLabel.Text +
            " icon " + e1.currencyIcon.GetImageName() + " e2 icon " + cards.views["e2"].currencyIcon.GetImageName() + " coins " + cards.coinsLabel.Text);
        // Coins: due 100 + 10 x 2 = 120 of 125, no confirmation.
        e1.OnBuyClick();
        yield return StartCoroutine(Until(() => cards.coinsLabel.Text != "125"));
        yield return StartCoroutine(Frames(5));
        Log("bought e1 coins " + cards.coinsLabel.Text + " bought " + cards.Find("e1").GetBoughtCount() + " price " + e1.priceLabel.Text +
            " reward " + cards.rewardText + " pending " + cards.pendingId);
        // The kit's reward notice of the purchase: a line and one icon per card.
        RewardPopup reward = null;
        yield return StartCoroutine(Until(() => (reward = FindObjectOfType(typeof(RewardPopup)) as RewardPopup) != null));
        yield return StartCoroutine(Frames(3));
        GameTextLabel rewardLine = reward.firstLabelObject.GetComponent<GameTextLabel>();
        Log("reward notice " + rewardLine.GetTextKey() + " icons " + reward.iconContainer.transform.childCount + " depth " + reward.depth);
        LogAt("reward line at", rewardLine.transform.position);
        // The second entry row's name, which the notice covers.
        LogAt("reward covered row at", cards.views["e2"].nameLabel.transform.position);
        yield return StartCoroutine(Shot("reward.png"));
        GameTextLabel rewardSecond = reward.secondLabelObject.GetComponent<GameTextLabel>();
        Log("reward second " + rewardSecond.GetTextKey() + " [" + rewardSecond.GetText() + "]");
        // Its confirmation opens the kit's result dialog: the best cards
        // first, and a notice for the card above four stars.
        reward.OnConfirm();
        CardShopResultDialog dialog = null;
        yield return StartCoroutine(Until(() => (dialog = FindObjectOfType(typeof(CardShopResultDialog)) as CardShopResultDialog) != null &&
                                                dialog.cardList.transform.childCount > 0));
        HighStarCardNotice high = null;
        yield return StartCoroutine(Until(() => (high = FindObjectOfType(typeof(HighStarCardNotice)) as HighStarCardNotice) != null));
        yield return StartCoroutine(Frames(3));
        List<string> order = new List<string>();
        for (int i = 0; i < dialog.cardList.transform.childCount; ++i)
            order.Add(dialog.cardList.transform.GetChild(i).GetComponent<CardShopCardPanel>().cardId + ":" +
                      dialog.cardList.transform.GetChild(i).GetComponent<CardShopCardPanel>().cardNameLabel.Text);
        Log("result order " + string.Join(",", order.ToArray()));
        Log("high star " + high.cardPanel.cardId + " " + high.cardPanel.cardNameLabel.Text + " notices " +
            FindObjectsOfType(typeof(HighStarCardNotice)).Length + " result coins " + dialog.coinsLabel.Text);
        LogAt("high star name at", high.cardPanel.cardNameLabel.transform.position);
        // The card's picture: the kit's icon of the card, loaded by its id.
        // (the kit's stand-in is 64 x 64, the type artwork 32 x 32).
        UIWidget picture = high.cardPanel.pictureWidget;
        Texture art = picture != null ? picture.GetTexture() : null;
        Log("high star picture " + (art != null ? art.width + "x" + art.height : "none"));
        Log("rect high star picture " + ProbeSteps.ScreenRect(picture != null ? picture.transform : null));
        LogAt("result coins at", dialog.coinsLabel.transform.position);
        yield return StartCoroutine(Shot("result.png"));
        high.OnConfirm();
        // Buying again asks the price due now (130 coins of 5): the short
        // notice, nothing sent.
        int beforeAgain = Popups();
        dialog.BuyAgain();
        yield return StartCoroutine(Frames(10));
        Log("buy again popups +" + (Popups() - beforeAgain) + " coins " + ShopBalances.Coins());
        // Due 130 now: the short notice, nothing sent.
        int popups = Popups();
        cards.BuyEntry("e1");
        yield return StartCoroutine(Frames(10));
        Log("short coins popups +" + (Popups() - popups));
        // Gems: due 40 equals the balance: asked first, bought on yes.
        int gems = ShopBalances.Gems();
        cards.BuyEntry("e2");
        LabelHolder question = null;
        yield return StartCoroutine(Until(() => (question = FindObjectOfType(typeof(LabelHolder)) as LabelHolder) != null));
        Log("gems question " + (question != null) + " key " + (question != null ? question.label.GetTextKey() : "") + " gems " + gems);
        if (question != null)
            question.OnButton1();
        yield return StartCoroutine(Until(() => ShopBalances.Gems() != gems));
        Log("bought e2 gems " + ShopBalances.Gems() + " label " + cards.gemsLabel.Text);
        // Gems short now: the recharge prompt, in front of the rows below it.
        ClearPopups();
        cards.BuyEntry("e2");
        ChoicePopup prompt = null;
        yield return StartCoroutine(Until(() => (prompt = FindObjectOfType(typeof(ChoicePopup)) as ChoicePopup) != null, 30));
        yield return StartCoroutine(Frames(5));
        Transform promptYes = prompt != null ? prompt.transform.Find("Yes/Label") : null;
        Transform promptNo = prompt != null ? prompt.transform.Find("No/Label") : null;
        if (promptYes != null && promptNo != null)
        {
            LogAt("recharge ok at", promptYes.position);
            LogAt("recharge cancel at", promptNo.position);
        }
        // The result dialog's last card row, which the prompt covers.
        Transform lastCard = dialog.cardList.transform.GetChild(dialog.cardList.transform.childCount - 1);
        LogAt("recharge covered row at", lastCard.position);
        yield return StartCoroutine(Shot("recharge.png"));
    }

    // The kit's action menu opened from a player list row: "send a request"
    // sends the row's player id and shows the request-sent notice; "details"
    // shows the row's player card. Each choice closes the menu.
    IEnumerator ActionMenuRoad(Transform root)
    {
        ClearPopups();
        // The kit's player list, its rows made from the kit's row prefab by
        // its own list answer: the player's own record, then Bo's.
        PlayerListScreen list = ProbeSteps.KitScreen<PlayerListScreen>(ProtocolNames.Friends.RelatedScreenPath, "ShopsPlayerListProbe");
        string q = "\"";
        list.OnListAnswer(Answer("{" + q + ProtocolNames.Members.Code + q + ": 1, " + q + ProtocolNames.Members.Data + q + ": {" + q +
                                 ProtocolNames.PlayerLists.PlayerListMember + q + ": [{" + q + ProtocolNames.Friends.Uid + q + ": " + q + "1001" + q +
                                 ", " + q + ProtocolNames.Friends.Name + q + ": " + q + "Ann" + q + "}, {" + q + ProtocolNames.Friends.Uid + q + ": " + q +
                                 "p9" + q + ", " + q + ProtocolNames.Friends.Name + q + ": " + q + "Bo" + q + ", " + q + ProtocolNames.Friends.Level + q +
                                 ": " + q + "4" + q + "}]}}"));
        yield return null;
        PlayerListEntry row = list.entries.Length == 1 ? list.entries[0] : null;
        Log("player list rows " + list.entries.Length + " row " + (row != null ? row.name + " " + row.nameLabel.Text : "none"));
        List<string> seen = new List<string>();
        foreach (int choice in new[] { 2, 3, 4 })
        {
            ClearPopups();
            row.OpenActions();
            ActionMenu menu = null;
            yield return StartCoroutine(Until(() => (menu = FindObjectOfType(typeof(ActionMenu)) as ActionMenu) != null && menu.choiceCallback != null));
            menu.SendMessage("OnChoice" + choice);
            if (choice == 2)
            {
                yield return StartCoroutine(Until(() => Popups() > 0 && FindObjectOfType(typeof(ActionMenu)) == null));
                seen.Add("2 popups " + Popups());
            }
            else if (choice == 4)
            {
                // The request dialog asks for the row's player record and
                // closes itself once the answer is in.
                RequestDialog dialog = null;
                yield return StartCoroutine(Until(() => (dialog = FindObjectOfType(typeof(RequestDialog)) as RequestDialog) != null));
                string sent = dialog.sentFields;
                yield return StartCoroutine(Until(() => FindObjectOfType(typeof(RequestDialog)) == null));
                seen.Add("4 dialog " + sent + " closed True");
            }
            else
            {
                PlayerCardPanel card = null;
                yield return StartCoroutine(Until(() => (card = FindObjectOfType(typeof(PlayerCardPanel)) as PlayerCardPanel) != null));
                yield return StartCoroutine(Frames(2));
                seen.Add("3 card " + (card != null ? card.nameLabel.Text : "none"));
            }
            seen.Add("menu open " + (FindObjectOfType(typeof(ActionMenu)) != null));
        }
        Log("action menu " + string.Join(" ", seen.ToArray()));
        // The list left before the request's answer: the answer shows its
        // notice, leaves the wait of the screen up now alone and throws nothing.
        ClearPopups();
        row.OpenActions();
        ActionMenu last = null;
        yield return StartCoroutine(Until(() => (last = FindObjectOfType(typeof(ActionMenu)) as ActionMenu) != null && last.choiceCallback != null));
        last.SendMessage("OnChoice2");
        Destroy(list.gameObject);
        yield return null;
        ScreenStack.Instance().CloseTop(null);
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (Popups() == 0 && clock.Elapsed.TotalSeconds < 10)
            yield return null;
        Log("action menu left list notice " + (Popups() > 0) + " waiting " + ScreenStack.Instance().IsTransitionRunning());
        ScreenStack.Instance().ShowTopOnly(ScreenStack.Instance().Top());
        ClearPopups();
    }

    // The two small list components on a kit card shop of their own, its
    // rows the kit's row prefab made by the shop's own list answer (three
    // regular entries): the fitter on a row's frame sizes the row's touch
    // area from the frame's scale, the same when it fits twice; the
    // deselector on the entry grid clears every row's selection and passes
    // over a child that is no entry view (a kit goods item there), and on
    // the empty featured grid does nothing.
    IEnumerator SmallComponents(Transform root)
    {
        CardShopScreen shop = ProbeSteps.KitScreen<CardShopScreen>(Sh.CardShopScreen, "ShopsSmallComponentsProbe");
        string q = "\"";
        string rows = "";
        for (int i = 0; i < 3; ++i)
            rows += (i > 0 ? ", " : "") + "{" + q + Sh.EntryId + q + ": " + q + "s" + i + q + ", " + q + ProtocolNames.Screens.Coins + q + ": " + q + "10" + q + "}";
        shop.OnListAnswer(Answer("{" + q + ProtocolNames.Members.Code + q + ": 1, " + q + ProtocolNames.Members.Data + q + ": {" + q + Sh.NormalList + q +
                                 ": [" + rows + "]}}"));
        yield return null;
        CardShopEntryView first = shop.views.ContainsKey("s0") ? shop.views["s0"] : null;
        Transform frame = first != null ? first.transform.Find("Frame") : null;
        BoxCollider box = first != null ? first.GetComponent<BoxCollider>() : null;
        if (frame == null || box == null)
        {
            Log("fit the kit's row has no frame or touch area");
            yield break;
        }
        PaddedParentColliderFitter fitter = frame.gameObject.AddComponent<PaddedParentColliderFitter>();
        fitter.Fit();
        string once = box.size + " " + box.center.x;
        fitter.Fit();
        Log("fit row " + frame.localScale + " " + once + " twice " + box.size + " " + box.center.x);

        EntryViewDeselector empty = shop.featuredGrid.gameObject.AddComponent<EntryViewDeselector>();
        empty.DeselectAll();
        GameObject goodsItem = Resources.Load(Sh.ItemPrefab) as GameObject;
        GameObject plain = goodsItem != null ? (GameObject)Instantiate(goodsItem) : null;
        if (plain != null)
            plain.transform.parent = shop.entryGrid.transform;
        List<CardShopEntryView> views = new List<CardShopEntryView>(shop.views.Values);
        foreach (CardShopEntryView view in views)
            view.SetSelected(true);
        EntryViewDeselector deselector = shop.entryGrid.gameObject.AddComponent<EntryViewDeselector>();
        deselector.DeselectAll();
        Log("deselected " + views.Count + " views " + views.TrueForAll(v => !v.selected) + " children " + shop.entryGrid.transform.childCount +
            " featured " + shop.featuredGrid.transform.childCount);
        Destroy(shop.gameObject);
        yield return null;
    }

    // The gems the shop shows once the purchase is credited
    // (SHOPS_PROBE_GEMS, 50 by default: 40 and the ten of gem.10).
    static int CreditedGems()
    {
        string text = Environment.GetEnvironmentVariable("SHOPS_PROBE_GEMS");
        int gems;
        return !string.IsNullOrEmpty(text) && int.TryParse(text, NumberStyles.Integer, CultureInfo.InvariantCulture, out gems) ? gems : 50;
    }

    // Waits (at most two minutes) until the shop shows the credited gems,
    // then logs what it shows under `what` and takes the screenshot
    // credited.png, and quits.
    IEnumerator ShowCredited(string what, PaymentPanel panel, PurchaseReceiver receiver)
    {
        int expected = CreditedGems();
        // The shown gems alone do not end the wait: after a restart the
        // player record already brings the gems an earlier run's credit
        // added, while this run's confirmation of the same purchase is still
        // on its way. The receiver's answered credit ends it.
        yield return StartCoroutine(Until(() => ShopBalances.Gems() >= expected && panel.gemsLabel.Text == ShopBalances.Text(expected) &&
                                                receiver.credited > 0));
        yield return StartCoroutine(Frames(30));
        Log(what + " gems " + ShopBalances.Gems() + " label " + panel.gemsLabel.Text + " confirmations " + receiver.confirmations +
            " credited " + receiver.credited + " refusals " + receiver.refusals);
        Camera camera = Camera.main != null ? Camera.main : FindObjectOfType(typeof(Camera)) as Camera;
        Vector3 at = camera.WorldToScreenPoint(panel.gemsLabel.transform.position);
        Log("gems label at " + (int)at.x + " " + (int)(Screen.height - at.y));
        yield return StartCoroutine(AnswerMessages());
        Application.CaptureScreenshot("credited.png");
        yield return StartCoroutine(Frames(5));
        Log("done");
        Application.Quit();
    }

    // The purchase road: the payment peer's channels become the shop's tabs
    // and its products the grid; Buy reaches the store with the selected
    // product. Suites:
    //   buy1     stops 4 s after the tap (the platform's answer held back);
    //   buyheld  the same, but stays up to 90 s, for a test that kills the
    //            player at a step of the purchase;
    //   buy2     the next run: waits until the shop shows the credited gems
    //            and this run's confirmation is answered (the store delivers
    //            the transaction again, or the purchase kept from the earlier
    //            run is credited);
    //   buy3     buys and waits until the shop shows the credited gems, in
    //            the same run (a confirmation the game server refused once).
    IEnumerator Purchase()
    {
        yield return StartCoroutine(LogIn());
        ScreenStack.Instance().Open(ProtocolNames.Shops.GoodsShopScreen);
        GoodsShopScreen shop = null;
        yield return StartCoroutine(Until(() => (shop = FindObjectOfType(typeof(GoodsShopScreen)) as GoodsShopScreen) != null));
        PaymentPanel panel = shop.GetComponent<PaymentPanel>();
        PurchaseReceiver receiver = GameObject.Find(ProtocolNames.Objects.RechargeReceiver).GetComponent<PurchaseReceiver>();
        if (suite == "buy2")
        {
            // The purchase of the earlier run is credited at start, often
            // before the log-in: the balance is the server's either way.
            yield return StartCoroutine(ShowCredited("after restart", panel, receiver));
            yield break;
        }
        Transform grid = shop.grid.transform;
        yield return StartCoroutine(Until(() => grid.childCount > 0));
        yield return StartCoroutine(Frames(5));
        Log("platform tabs " + shop.tabs[0].gameObject.activeSelf + " " + shop.GetTabGroup(0) + " " + shop.tabs[1].gameObject.activeSelf +
            " grid " + Names(grid));
        // The tab picked again lists the group's products once.
        GameObject shownItem = grid.GetChild(0).gameObject;
        panel.OnTabSelected(0);
        System.Diagnostics.Stopwatch again = System.Diagnostics.Stopwatch.StartNew();
        while (again.Elapsed.TotalSeconds < 10 && (grid.childCount == 0 || grid.GetChild(0).gameObject == shownItem))
        {
            System.Threading.Thread.Sleep(5);
            yield return null;
        }
        yield return StartCoroutine(Frames(5));
        Log("tab again grid " + Names(grid) + " goods " + shop.GetGroupGoods(shop.GetTabGroup(0)).Count);
        // The scripted input taps the first item, then the buy button.
        Camera camera1 = Camera.main != null ? Camera.main : FindObjectOfType(typeof(Camera)) as Camera;
        Vector3 item = camera1.WorldToScreenPoint(grid.GetChild(0).position);
        Log("first item at " + (int)item.x + " " + (int)(Screen.height - item.y) + " frame " + Time.frameCount);
        yield return StartCoroutine(ReadyForTap(ProbeSteps.ScreenPoint(grid.GetChild(0))));
        yield return StartCoroutine(UntilTapped(() => shop.GetSelectedGoods() != null));
        Log("buying " + (shop.GetSelectedGoods() != null ? shop.GetSelectedGoods().goodsId : "none") + " gems " + ShopBalances.Gems() +
            " frame " + Time.frameCount);
        yield return StartCoroutine(ReadyForTap(ProbeSteps.ScreenPoint(shop.transform.Find("Buy"))));
        yield return StartCoroutine(UntilTapped(() => PaymentPanel.purchasePending || receiver.confirmations > 0 || receiver.failures > 0));
        // The input file's later taps come as many frames after Buy as
        // their frames name.
        int lastTapFrame = Time.frameCount + lastTapAfterBuy;
        Log("buy tapped pending " + PaymentPanel.purchasePending);
        if (suite == "buy3")
        {
            yield return StartCoroutine(ShowCredited("after credit", panel, receiver));
            yield break;
        }
        // Four seconds for the store (frames 10 ms longer meanwhile), and at
        // least until the frame after the input file's last tap, so that a
        // second Buy tap comes however slow the frames run.
        System.Diagnostics.Stopwatch wall = System.Diagnostics.Stopwatch.StartNew();
        double stay = suite == "buyheld" ? 90 : 4;
        while (wall.Elapsed.TotalSeconds < stay || Time.frameCount < lastTapFrame)
        {
            if (wall.Elapsed.TotalSeconds < stay)
                System.Threading.Thread.Sleep(10);
            yield return null;
        }
        Log("stopping confirmations " + receiver.confirmations + " failures " + receiver.failures + " gems " + ShopBalances.Gems());
        Application.Quit();
    }

    // The public object fields of the game's scripts on a screen's root
    // that are not set, as "Class.field" names.
    // The button below the root whose trigger sends the message.
    static Transform TriggerFor(GameObject root, string message)
    {
        if (root != null)
            foreach (UITriggerMessage trigger in root.GetComponentsInChildren(typeof(UITriggerMessage)))
                if (trigger.messageName == message && trigger.gameObject.activeInHierarchy)
                    return trigger.transform;
        return null;
    }

    // The screen's title: its child named so, else its topmost shown label
    // with a text (or a text key).
    static Transform TitleOf(GameObject screen)
    {
        Transform title = screen.transform.Find("Title");
        if (title != null && title.gameObject.activeInHierarchy)
            return title;
        Transform top = null;
        foreach (Component c in screen.GetComponentsInChildren(typeof(UIWidget)))
        {
            GameTextLabel key = c as GameTextLabel;
            UITextWidget plain = c as UITextWidget;
            bool text = key != null ? !string.IsNullOrEmpty(key.GetText()) || !string.IsNullOrEmpty(key.GetTextKey())
                                    : plain != null && !string.IsNullOrEmpty(plain.Text);
            if (text && c.gameObject.activeInHierarchy && (top == null || c.transform.position.y > top.position.y))
                top = c.transform;
        }
        return top;
    }

    // The list drawn through its clip: the grid scrolled up by 150 pixels
    // puts its first row above the clip's top edge, where it must not be
    // drawn; the shot, then the grid back where it was. The row's second
    // goods is logged (the first is the selected one, drawn highlighted).
    IEnumerator ClippedShot(string what, UIChildLayout grid, string shot)
    {
        Transform g = grid.transform;
        Vector3 was = g.localPosition;
        g.localPosition = was + new Vector3(0f, 150f, 0f);
        yield return StartCoroutine(Frames(2));
        Vector3 row = ProbeSteps.ScreenPoint(g.GetChild(1));
        Log(what + " scrolled row at " + (int)row.x + " " + (int)row.y + " shown " + g.GetChild(1).gameObject.activeInHierarchy);
        yield return StartCoroutine(Shot(shot));
        g.localPosition = was;
        yield return StartCoroutine(Frames(2));
    }

    static string UnsetFields(GameObject screen)
    {
        List<string> unset = new List<string>();
        foreach (Component c in screen.GetComponents(typeof(MonoBehaviour)))
        {
            Type type = c.GetType();
            if (type.Assembly != typeof(TopUpScreen).Assembly)
                continue;
            foreach (System.Reflection.FieldInfo field in type.GetFields(System.Reflection.BindingFlags.Public | System.Reflection.BindingFlags.Instance))
                if (typeof(KorvaEngine.Object).IsAssignableFrom(field.FieldType) && (field.GetValue(c) as KorvaEngine.Object) == null)
                    unset.Add(type.Name + "." + field.Name);
        }
        return unset.Count == 0 ? "none" : string.Join(",", unset.ToArray());
    }

    // Logs in and opens the kit's top-up screen from its path, until the
    // platform's goods are listed; the screen and the purchase receiver are
    // left in topUpScreen and topUpReceiver.
    TopUpScreen topUpScreen;
    PurchaseReceiver topUpReceiver;
    IEnumerator OpenTopUp()
    {
        yield return StartCoroutine(LogIn());
        topUpReceiver = GameObject.Find(ProtocolNames.Objects.RechargeReceiver).GetComponent<PurchaseReceiver>();
        ScreenStack.Instance().Open(Sh.TopUpScreenPath);
        yield return StartCoroutine(Until(() => (topUpScreen = FindObjectOfType(typeof(TopUpScreen)) as TopUpScreen) != null &&
                                                topUpScreen.goodsList.grid.transform.childCount > 0));
        yield return StartCoroutine(Frames(5));
    }

    // The top-up screen's Buy taken again once the store has ended a
    // purchase: the first goods and Buy by the input file's taps, then Buy
    // tapped through the screen once the store confirmed or refused; each
    // round waits until the store's refusal or the game server's credit of
    // the confirmed purchase has come.
    IEnumerator TopUpAgain()
    {
        yield return StartCoroutine(OpenTopUp());
        PurchaseReceiver receiver = topUpReceiver;
        TopUpScreen topUp = topUpScreen;
        yield return StartCoroutine(ReadyForTap(ProbeSteps.ScreenPoint(topUp.goodsList.grid.transform.GetChild(0))));
        yield return StartCoroutine(UntilTapped(() => topUp.goodsList.GetSelectedGoods() != null));
        Log("top-up again picked " + (topUp.goodsList.GetSelectedGoods() != null ? topUp.goodsList.GetSelectedGoods().goodsId : "none"));
        for (int round = 1; round <= 2; ++round)
        {
            int answered = receiver.confirmations + receiver.failures;
            int credited = receiver.credited;
            int failed = receiver.failures;
            if (round == 1)
            {
                yield return StartCoroutine(ReadyForTap(ProbeSteps.ScreenPoint(topUp.transform.Find("Buy"))));
                yield return StartCoroutine(UntilTapped(() => TopUpScreen.purchasePending || receiver.confirmations + receiver.failures > answered));
            }
            else
            {
                // The store's refusal notice is closed first, as a player would.
                ClearPopups();
                yield return StartCoroutine(Frames(5));
                Log("top-up again buy " + ProbeSteps.TapThrough(TriggerFor(topUp.gameObject, "Buy")) + " pending " + TopUpScreen.purchasePending);
            }
            yield return StartCoroutine(Until(() => receiver.failures > failed || receiver.credited > credited, 30));
            yield return StartCoroutine(Frames(5));
            Log("top-up again round " + round + " confirmations " + receiver.confirmations + " failures " + receiver.failures + " credited " +
                receiver.credited + " gems " + ShopBalances.Gems() + " pending " + TopUpScreen.purchasePending);
        }
        Application.Quit();
    }

    // The top-up road by taps: the platform's goods in the kit's top-up
    // screen, a tap on the first goods and on Buy, the store's purchase
    // credited by the game server and shown; then the card shop's gem entry
    // bought by taps, which spends them. Then every screen of the shops,
    // strengthen, activity and reward area opened from its path, drawn and
    // checked for unset fields.
    IEnumerator TopUpPurchase()
    {
        yield return StartCoroutine(OpenTopUp());
        PurchaseReceiver receiver = topUpReceiver;
        TopUpScreen topUp = topUpScreen;
        Transform grid = topUp.goodsList.grid.transform;
        Vector3 item = ProbeSteps.ScreenPoint(grid.GetChild(0));
        Vector3 buy = ProbeSteps.ScreenPoint(topUp.transform.Find("Buy"));
        Log("top-up goods " + Names(grid) + " gems " + topUp.currency2Label.Text);
        Log("top-up first item at " + (int)item.x + " " + (int)item.y + " buy at " + (int)buy.x + " " + (int)buy.y + " frame " + Time.frameCount);
        yield return StartCoroutine(Shot("walk_topup_goods.png"));
        yield return StartCoroutine(ReadyForTap(item));
        yield return StartCoroutine(UntilTapped(() => topUp.goodsList.GetSelectedGoods() != null));
        Log("top-up picked " + (topUp.goodsList.GetSelectedGoods() != null ? topUp.goodsList.GetSelectedGoods().goodsId : "none"));
        yield return StartCoroutine(ReadyForTap(buy));
        yield return StartCoroutine(UntilTapped(() => TopUpScreen.purchasePending || receiver.confirmations > 0 || receiver.failures > 0));
        yield return StartCoroutine(Until(() => receiver.confirmations > 0 && topUp.currency2Label.Text != "40"));
        yield return StartCoroutine(Frames(10));
        Log("top-up credited gems " + ShopBalances.Gems() + " label " + topUp.currency2Label.Text + " confirmations " + receiver.confirmations);
        LogAt("top-up gems at", topUp.currency2Label.transform.position);
        yield return StartCoroutine(Shot("walk_topup_credited.png"));
        LogAt("top-up second item now at", grid.GetChild(1).position);
        yield return StartCoroutine(ClippedShot("top-up", topUp.goodsList.grid, "walk_topup_clipped.png"));

        // The card shop's gem entry: its buy button, then the question's yes.
        ClearPopups();
        ScreenStack.Instance().Open(Sh.CardShopScreen);
        CardShopScreen cards = null;
        yield return StartCoroutine(Until(() => (cards = FindObjectOfType(typeof(CardShopScreen)) as CardShopScreen) != null && cards.views.Count > 0));
        yield return StartCoroutine(Frames(5));
        Vector3 entryBuy = ProbeSteps.ScreenPoint(cards.views["e2"].transform.Find("Buy"));
        Log("card shop buy at " + (int)entryBuy.x + " " + (int)entryBuy.y + " gems " + cards.gemsLabel.Text + " frame " + Time.frameCount);
        yield return StartCoroutine(ReadyForTap(entryBuy));
        yield return StartCoroutine(UntilTapped(() => ScreenStack.Instance().popupQueue.Count > 0));
        yield return StartCoroutine(Frames(5));
        GameObject front = ScreenStack.Instance().popupQueue.Count > 0 ? ScreenStack.Instance().popupQueue.Peek() : null;
        Vector3 yes = front != null && front.transform.Find("Yes") != null ? ProbeSteps.ScreenPoint(front.transform.Find("Yes")) : Vector3.zero;
        Log("card shop question " + (front != null ? front.name : "none") + " yes at " + (int)yes.x + " " + (int)yes.y);
        yield return StartCoroutine(Shot("walk_cardshop_question.png"));
        string shown = cards.gemsLabel.Text;
        yield return StartCoroutine(ReadyForTap(yes));
        yield return StartCoroutine(UntilTapped(() => cards.gemsLabel.Text != shown));
        yield return StartCoroutine(Frames(10));
        Log("card shop bought gems " + ShopBalances.Gems() + " label " + cards.gemsLabel.Text);
        ClearPopups();
        yield return StartCoroutine(Frames(5));
        yield return StartCoroutine(Shot("walk_cardshop_bought.png"));

        // A goods-shop purchase from home by taps: home's shop button, the
        // first goods, Buy; the store's purchase confirmed by the payment
        // peer and credited by the game server, the new balance on the shop.
        ScreenStack homeStack = ScreenStack.Instance();
        homeStack.Open(ProtocolNames.Screens.HomeScreen);
        HomeScreen home = null;
        yield return StartCoroutine(Until(() => (home = ProbeSteps.Top<HomeScreen>()) != null && home.LoadDone && ProbeSteps.TransitionEnded(), 60));
        // The server notice home opens is closed, as a player would.
        ServerNoticePopup notice = null;
        yield return StartCoroutine(ProbeSteps.AwaitHomeNotice(home, n => notice = n));
        if (notice != null)
        {
            notice.OnConfirm();
            yield return StartCoroutine(Until(() => homeStack.Top() == home.gameObject && ProbeSteps.TransitionEnded(), 30));
        }
        yield return StartCoroutine(Frames(5));
        ClearPopups();
        Transform shopButton = null;
        if (home != null)
            foreach (UITriggerMessage trigger in home.GetComponentsInChildren(typeof(UITriggerMessage)))
                if (trigger.messageName == "OnPlain2")
                    shopButton = trigger.transform;
        Vector3 shopAt = ProbeSteps.ScreenPoint(shopButton);
        Log("home shop at " + (int)shopAt.x + " " + (int)shopAt.y + " hits " + ProbeSteps.HitAt(shopAt.x, shopAt.y) + " frame " + Time.frameCount);
        yield return StartCoroutine(Shot("walk_home.png"));
        GoodsShopScreen goods = null;
        yield return StartCoroutine(ReadyForTap(shopAt));
        yield return StartCoroutine(UntilTapped(() => (goods = ProbeSteps.Top<GoodsShopScreen>()) != null));
        yield return StartCoroutine(Until(() => goods != null && goods.grid.transform.childCount > 0 && ProbeSteps.TransitionEnded(), 30));
        yield return StartCoroutine(Frames(5));
        PaymentPanel panel = goods != null ? goods.GetComponent<PaymentPanel>() : null;
        Vector3 goodsAt = ProbeSteps.ScreenPoint(goods.grid.transform.GetChild(0));
        Vector3 goodsBuy = ProbeSteps.ScreenPoint(goods.transform.Find("Buy"));
        Log("goods shop first item at " + (int)goodsAt.x + " " + (int)goodsAt.y + " buy at " + (int)goodsBuy.x + " " + (int)goodsBuy.y + " gems " +
            panel.gemsLabel.Text + " frame " + Time.frameCount);
        yield return StartCoroutine(ReadyForTap(goodsAt));
        yield return StartCoroutine(UntilTapped(() => goods.GetSelectedGoods() != null));
        Log("goods shop picked " + (goods.GetSelectedGoods() != null ? goods.GetSelectedGoods().goodsId : "none"));
        int credited = receiver.confirmations;
        string gemsBefore = panel.gemsLabel.Text;
        yield return StartCoroutine(ReadyForTap(goodsBuy));
        yield return StartCoroutine(UntilTapped(() => PaymentPanel.purchasePending || receiver.confirmations > credited || receiver.failures > 0));
        yield return StartCoroutine(Until(() => receiver.confirmations > credited && panel.gemsLabel.Text != gemsBefore));
        yield return StartCoroutine(Frames(10));
        Log("goods shop credited gems " + ShopBalances.Gems() + " label " + panel.gemsLabel.Text + " confirmations " + receiver.confirmations);
        LogAt("goods shop gems at", panel.gemsLabel.transform.position);
        yield return StartCoroutine(Shot("walk_goods_credited.png"));
        LogAt("goods shop second item now at", goods.grid.transform.GetChild(1).position);
        yield return StartCoroutine(ClippedShot("goods shop", goods.grid, "walk_goods_clipped.png"));

        // From home by taps to the card menu and its screens: the goods
        // shop's back button, home's first feature (the hub), the hub's
        // cards button; in the kit's card menu sell and advance, each shown
        // with its title and left by its back button; evolve at level 12
        // shows the level notice.
        ScreenStack road = ScreenStack.Instance();
        Log("card road shop back " + ProbeSteps.TapThrough(TriggerFor(goods.gameObject, "Back")));
        yield return StartCoroutine(Until(() => ProbeSteps.Top<HomeScreen>() != null && ProbeSteps.TransitionEnded(), 30));
        Log("card road home hub " + ProbeSteps.TapThrough(TriggerFor(ScreenStack.Instance().Top(), "OnFirstFeature")));
        yield return StartCoroutine(Until(() => ProbeSteps.Top<MenuHubScreen>() != null && ProbeSteps.TransitionEnded(), 30));
        yield return StartCoroutine(Frames(3));
        Log("card road hub cards " + ProbeSteps.TapThrough(TriggerFor(road.Top(), "OpenScreenA")));
        CardMenu cardMenu = null;
        yield return StartCoroutine(Until(() => (cardMenu = ProbeSteps.Top<CardMenu>()) != null && ProbeSteps.TransitionEnded(), 30));
        yield return StartCoroutine(Frames(3));
        foreach (string link in new[] { "OnFirstLinkClick", "OnSecondLinkClick" })
        {
            GameObject menuScreen = road.Top();
            Log("card road menu " + link + " " + (cardMenu != null ? ProbeSteps.TapThrough(TriggerFor(cardMenu.gameObject, link)) : "no menu"));
            yield return StartCoroutine(Until(() => road.Top() != menuScreen && ProbeSteps.TransitionEnded(), 30));
            yield return StartCoroutine(Frames(3));
            GameObject opened = road.Top();
            Transform title = opened != null ? TitleOf(opened) : null;
            Vector3 at = ProbeSteps.ScreenPoint(title);
            Log("card road " + link + " top " + (opened != null ? opened.name : "none") + " shown " +
                (opened != null && opened.transform.localPosition.z == 0f) + " title at " + (int)at.x + " " + (int)at.y);
            yield return StartCoroutine(Shot("walk_card_road_" + (opened != null ? opened.name : "none") + ".png"));
            string back = link == "OnFirstLinkClick" ? "OnBackClick" : "OnConfirmClick";
            Log("card road " + link + " back " + (opened != null ? ProbeSteps.TapThrough(TriggerFor(opened, back)) : "none"));
            yield return StartCoroutine(Until(() => road.Top() == menuScreen && ProbeSteps.TransitionEnded(), 30));
            yield return StartCoroutine(Frames(3));
        }
        int notices = road.popupQueue.Count;
        Log("card road menu evolve " + ProbeSteps.TapThrough(TriggerFor(cardMenu.gameObject, "OnGatedLinkClick")));
        yield return StartCoroutine(Until(() => road.popupQueue.Count > notices, 10));
        GameObject gate = road.popupQueue.Count > notices ? road.popupQueue.Peek() : null;
        TwoLabelPanel gatePanel = gate != null ? gate.GetComponent<TwoLabelPanel>() : null;
        GameTextLabel gateKey = gatePanel != null && gatePanel.firstLabelObject != null ? gatePanel.firstLabelObject.GetComponent<GameTextLabel>() : null;
        Log("card road evolve notice " + (gateKey != null ? gateKey.GetTextKey() : "none"));
        ClearPopups();
        yield return StartCoroutine(Frames(3));
        // Back through the hub to home.
        Log("card road menu back " + ProbeSteps.TapThrough(TriggerFor(cardMenu.gameObject, "OnBackClick")));
        yield return StartCoroutine(Until(() => ProbeSteps.Top<MenuHubScreen>() != null && ProbeSteps.TransitionEnded(), 30));
        yield return StartCoroutine(Frames(3));
        Log("card road hub back " + ProbeSteps.TapThrough(TriggerFor(road.Top(), "OnBack")));
        yield return StartCoroutine(Until(() => ProbeSteps.Top<HomeScreen>() != null && ProbeSteps.TransitionEnded(), 30));
        yield return StartCoroutine(Frames(3));

        Log("done");
        Application.Quit();
    }
}
