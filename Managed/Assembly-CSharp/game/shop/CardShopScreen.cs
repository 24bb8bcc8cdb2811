using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using Sh = ProtocolNames.Shops;

// The card shop: entries priced in one of the three currencies, bought for
// cards. The list comes from the game server in a featured and a normal
// list; the balance is checked against the price due now before a purchase,
// gems and the third currency ask for a confirmation, and the balances shown
// after a purchase are the ones the game server answers.
public class CardShopScreen : MonoBehaviour
{
    public Dictionary<string, CardShopEntry> entries = new Dictionary<string, CardShopEntry>();
    public Dictionary<string, CardShopEntryView> views = new Dictionary<string, CardShopEntryView>();
    public UITextWidget coinsLabel;
    public UITextWidget gemsLabel;
    public UITextWidget thirdCurrencyLabel;
    public GameObject entryPrefab;
    public GameObject featuredEntryPrefab;
    public UIChildLayout entryGrid;
    public UIChildLayout featuredGrid;
    public string selectedId = "";
    public string rewardText = "";
    public string pendingId = "";
    public int paidCoins;
    public int paidGems;
    public int paidThird;
    public bool skipRewardNotice;
    // The entry the open gem or third-currency confirmation asks about.
    string confirmId = "";

    // The entries in the order the list answer added them.
    public List<string> order = new List<string>();

    static ScreenCallback s_ChooseFirst;

    public void OnScreenOpen(ScreenOptions options) { Open(options); }

    public void Open(ScreenOptions options)
    {
        RefreshBalances(null);
        ScreenStack.Instance().CloseTop(gameObject);
        RequestList();
    }

    public void RefreshBalances(object value) { ShopBalances.Show(coinsLabel, gemsLabel, thirdCurrencyLabel); }

    public string ReportOpened()
    {
        Report(Sh.OpenedEvent);
        return Sh.OpenedEvent;
    }

    static void Report(string name)
    {
        RequestBuilder builder = RequestBuilder.Instance();
        if (builder != null)
            builder.BuildSessionBody(name);
    }

    public void RequestList()
    {
        MultipartForm form = new MultipartForm();
        form.AddField(Sh.ListField, "1");
        HttpRequester.Instance().Send(ProtocolNames.Paths.CardShop, form, OnListAnswer);
    }

    public void OnListAnswer(Response answer)
    {
        // An answer after the screen was left: the stack's wait is another
        // screen's by now and is left alone, and nothing is built.
        if (this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (answer == null || answer.root == null || !answer.IsSuccess())
        {
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        DebugConsole.Log(answer.ToText());
        entries.Clear();
        order.Clear();
        JsonData data = answer.GetData();
        AddList(data, Sh.FeaturedList, true);
        AddList(data, Sh.NormalList, false);
        BuildViews();
    }

    // An entry whose id is already listed is skipped with a log line; the
    // rest of the list is still read.
    void AddList(JsonData data, string member, bool featured)
    {
        JsonData list = data != null && data.IsObject() && data.HasKey(member) ? data.Find(member) : null;
        if (list == null || !list.IsArray())
            return;
        for (int i = 0; i < list.Count(); ++i)
        {
            CardShopEntry entry = new CardShopEntry(list.ItemAt(i), featured);
            string id = entry.GetId();
            if (entries.ContainsKey(id))
            {
                Debug.LogWarning("CardShopScreen: the entry " + id + " is listed twice");
                continue;
            }
            entries[id] = entry;
            order.Add(id);
        }
    }

    public void BuildViews()
    {
        foreach (CardShopEntryView old in views.Values)
            if (old != null)
                Destroy(old.gameObject);
        views.Clear();
        int featuredCount = 0;
        foreach (string id in order)
        {
            CardShopEntry entry = entries[id];
            GameObject prefab = entry.featured ? featuredEntryPrefab : entryPrefab;
            Component parent = entry.featured ? (Component)featuredGrid : entryGrid;
            GameObject item = prefab != null ? Object.Instantiate(prefab) as GameObject : null;
            if (item == null)
                continue;
            // Each row named by its place in the shop's order and its entry
            // id, so the rows keep that order in a grid laid out by name and
            // each can be told from the others.
            item.name = views.Count.ToString("D2", CultureInfo.InvariantCulture) + "_" + id;
            if (parent != null)
                item.transform.parent = parent.transform;
            item.transform.localPosition = Vector3.zero;
            item.transform.localScale = Vector3.one;
            CardShopEntryView view = item.GetComponent<CardShopEntryView>();
            if (view == null)
                continue;
            if (entry.featured)
            {
                view.FetchBanner(entry.GetPictureName());
                ++featuredCount;
            }
            view.Setup(entry);
            views[id] = view;
        }
        if (entryGrid != null)
        {
            entryGrid.transform.localPosition = new Vector3(20f, 140f - 160f * featuredCount, 0f);
            entryGrid.relayoutPending = true;
        }
        if (featuredGrid != null)
            featuredGrid.relayoutPending = true;
    }

    // The select message of the entry views.
    internal void SelectCardShopEntry(string id) { SelectEntry(id); }

    public void SelectEntry(string id)
    {
        if (!string.IsNullOrEmpty(selectedId) && selectedId == id)
            return;
        CardShopEntryView old;
        if (!string.IsNullOrEmpty(selectedId) && views.TryGetValue(selectedId, out old) && old != null)
            old.SetSelected(false);
        selectedId = id;
    }

    // The buy message of the entry views.
    internal void BuyShopEntry(string id) { BuyEntry(id); }

    public void BuyEntry(string id)
    {
        selectedId = id;
        BuySelected();
    }

    public void BuySelected()
    {
        Report(Sh.BuyEvent);
        CardShopEntry entry;
        if (string.IsNullOrEmpty(selectedId) || !entries.TryGetValue(selectedId, out entry))
        {
            if (s_ChooseFirst == null)
                s_ChooseFirst = popup => CardShopDialogs.FillNotice(popup, Sh.ChooseFirst, "");
            ScreenStack.Instance().OpenOverlay(TextTable.MessagePopupPath, s_ChooseFirst);
            return;
        }
        confirmId = entry.GetId();
        CardShopDialogs.Ask(entry, () => Purchase(entry), ConfirmGems, ConfirmThird);
    }

    // Reports the entry and sends its purchase at the price due now.
    void Purchase(CardShopEntry entry)
    {
        Report(entry.GetName());
        int[] due = entry.DueAmounts();
        SendPurchase(entry.GetId(), due[0], due[1], due[2]);
    }

    // The answer of the gem confirmation: 1 buys the entry it was asked for.
    public void ConfirmGems(int n) { Confirmed(n, "gem"); }

    // The answer of the third-currency confirmation: 1 buys the entry it was
    // asked for.
    public void ConfirmThird(int n) { Confirmed(n, "third-currency"); }

    void Confirmed(int n, string currency)
    {
        if (n != 1)
        {
            Debug.Log("CardShopScreen: the " + currency + " purchase was not confirmed");
            return;
        }
        CardShopEntry entry = Find(confirmId);
        if (entry != null)
            Purchase(entry);
    }

    public void PromptAnswered(int n)
    {
        if (n != 1)
            Debug.Log("CardShopScreen: the prompt was not confirmed");
    }

    // The purchase of one entry: the amounts are the price due now, which
    // the balance check used too.
    public void SendPurchase(string id, int coins, int gems, int third)
    {
        paidCoins = coins;
        paidGems = gems;
        paidThird = third;
        pendingId = id;
        MultipartForm form = new MultipartForm();
        form.AddField(Sh.EntryId, id);
        ScreenStack.Instance().CloseTop(gameObject);
        HttpRequester.Instance().Send(ProtocolNames.Paths.CardShopBuy, form, OnPurchaseAnswer);
    }

    public void OnPurchaseAnswer(Response answer)
    {
        // Left before the answer: the balances the server reports are the
        // player's all the same; the stack and the views are left alone.
        if (this == null)
        {
            if (answer != null && answer.IsSuccess())
                CardShopDialogs.ApplyBalances(answer);
            return;
        }
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (answer == null || !answer.IsSuccess())
            return;
        CardShopDialogs.ApplyBalances(answer);
        RefreshBalances(null);
        MarkBought(pendingId);
        rewardText = JsonText.ToDisplayString(answer.GetData());
        if (skipRewardNotice)
            OpenResultDialog();
        else
            ScreenOpener.OpenRewardNotice(rewardText, OnRewardNoticeClosed);
    }

    public void OnRewardNoticeClosed(object sender, int value)
    {
        if (value == 3)
            skipRewardNotice = true;
        OpenResultDialog();
    }

    void OpenResultDialog() { ScreenStack.Instance().OpenWithCallback(Sh.ResultDialog, SetupResultDialog); }

    // The result dialog of the entry that was bought.
    public void SetupResultDialog(GameObject screen)
    {
        CardShopResultDialog dialog = screen != null ? screen.GetComponentInChildren<CardShopResultDialog>() : null;
        CardShopEntry entry;
        if (dialog == null || !entries.TryGetValue(pendingId, out entry))
            return;
        dialog.Init(this, rewardText, entry.GetId(), entry.GetCoinPrice(), entry.GetGemPrice(), entry.GetThirdPrice());
    }

    public CardShopEntry Find(string id)
    {
        CardShopEntry entry;
        return id != null && entries.TryGetValue(id, out entry) ? entry : null;
    }

    public void MarkBought(string id)
    {
        CardShopEntry entry = Find(id);
        if (entry == null)
            return;
        entry.SetBoughtCount(entry.GetBoughtCount() + 1);
        entries[id] = entry;
        gameObject.BroadcastMessage(Sh.MarkBoughtMessage, entry, SendMessageOptions.DontRequireReceiver);
    }

    public void OpenLinkedScreen1()
    {
        Debug.Log("CardShopScreen: linked screen 1");
        PlayerSession.NavigationMode = 3;
        ScreenStack.Instance().Open(Sh.LinkedScreen1);
    }

    public void OpenLinkedScreen2() { ScreenStack.Instance().Open(Sh.LinkedScreen2); }
    public void Close() { ScreenStack.Instance().Back(gameObject); }
    public bool GetSkipRewardNotice() { return skipRewardNotice; }
    public void SetSkipRewardNotice(bool value) { skipRewardNotice = value; }
}

// The dialogs of a card purchase, shared by the shop and its result dialog:
// the short-balance notices, the recharge prompt and the confirmations.
public static class CardShopDialogs
{
    public static void FillNotice(GameObject popup, string first, string second)
    {
        TwoLabelPanel panel = popup != null ? popup.GetComponentInChildren<TwoLabelPanel>() : null;
        if (panel != null)
            panel.SetTexts(first, second);
    }

    // Checks the balance against the price due now and, where it suffices,
    // runs `buy` at once (coins) or after the confirmation (gems, the third
    // currency). A short balance opens its notice or the recharge prompt and
    // sends nothing; so does an entry with no positive price, whose notice
    // says it cannot be bought.
    public static void Ask(CardShopEntry entry, SimpleCallback buy) { Ask(entry, buy, null, null); }

    // The same, with the result callbacks of the gem and third-currency
    // confirmations given by the caller (null: 1 runs `buy`).
    public static void Ask(CardShopEntry entry, SimpleCallback buy, ChoiceCallback confirmGems, ChoiceCallback confirmThird)
    {
        int due = entry.DuePrice();
        ScreenStack stack = ScreenStack.Instance();
        switch (entry.Currency())
        {
            case 0:
                if (ShopBalances.Coins() >= due)
                    buy();
                else
                    stack.OpenOverlay(TextTable.MessagePopupPath, popup => FillNotice(popup, Sh.CoinsShort, ""));
                break;
            case 1:
                if (ShopBalances.Gems() < due)
                    stack.OpenOverlay(Sh.RechargePrompt, popup => {
                        ChoicePopup prompt = popup != null ? popup.GetComponentInChildren<ChoicePopup>() : null;
                        if (prompt != null)
                            prompt.SetTextKey(ProtocolNames.TextKeys.ShopRecharge);
                    });
                else
                    Confirm(Sh.GemsConfirm, entry.GetName(), buy, confirmGems);
                break;
            case 2:
                if (ShopBalances.Third() < due)
                    stack.OpenOverlay(TextTable.MessagePopupPath, popup => FillNotice(popup, Sh.ThirdShort, TextTable.MessageSecondKey));
                else
                    Confirm(Sh.ThirdConfirm, entry.GetName(), buy, confirmThird);
                break;
            default:
                // No positive price: the entry cannot be bought, and the
                // notice says so rather than leaving the tap unanswered.
                Debug.Log("CardShop: the entry " + entry.GetId() + " has no price and cannot be bought");
                stack.OpenOverlay(TextTable.MessagePopupPath, popup => FillNotice(popup, Sh.NotForSale, ""));
                break;
        }
    }

    static void Confirm(string key, string name, SimpleCallback buy, ChoiceCallback answered)
    {
        ScreenStack.Instance().OpenOverlay(Sh.ConfirmDialog, popup => {
            LabelHolder holder = popup != null ? popup.GetComponentInChildren<LabelHolder>() : null;
            if (holder == null)
                return;
            holder.SetTextAndArray(key, new[] { name });
            if (answered != null)
            {
                holder.SetResultCallback(answered);
                return;
            }
            holder.SetResultCallback(n => {
                if (n == 1)
                    buy();
                else
                    Debug.Log("CardShop: the purchase was not confirmed");
            });
        });
    }

    // The balances after a purchase are those the answer reports; an answer
    // without them asks the game server for the player record again rather
    // than guessing from the amounts paid.
    public static void ApplyBalances(Response answer)
    {
        JsonData balances = answer.root != null && answer.root.IsObject() && answer.root.HasKey(Sh.BalancesMember)
                                ? answer.root.Find(Sh.BalancesMember) : null;
        if (ShopBalances.ApplyAnswer(balances))
            return;
        Debug.LogWarning("CardShop: the purchase answer reports no balances; the player record is asked again");
        PlayerSession session = PlayerSession.Instance();
        if (session != null)
            session.RequestPlayer();
    }

    public delegate void NoticeClosed(object sender, int value);

    // The card ids of a purchase's reward text that have an icon: an id that
    // is no card number is left out with a log line.
    public static string[] CardIds(string rewardText)
    {
        List<string> ids = new List<string>();
        if (string.IsNullOrEmpty(rewardText))
            return ids.ToArray();
        foreach (string id in rewardText.Split('_'))
        {
            int number;
            if (int.TryParse(id, NumberStyles.Integer, CultureInfo.InvariantCulture, out number))
                ids.Add(id);
            else
                Debug.LogWarning("CardShop: the reward holds no card number \"" + id + "\"; it has no icon");
        }
        return ids.ToArray();
    }
}

// The card shop's help page (its second linked screen): how the shop's
// entries are bought; its button goes back to the shop.
public class CardShopHelpScreen : MonoBehaviour
{
    public void Back() { ScreenStack.Instance().Back(gameObject); }
}
