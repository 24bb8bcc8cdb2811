using System.Collections.Generic;
using System.Globalization;
using Dralm;
using Dralm.Model;
using GameJson;
using KorvaEngine;
using Sh = ProtocolNames.Shops;

// The player's top-up level data of the last level answer.
public static class TopUpLevels
{
    public static int thresholdCount;
    public static int level;
    public static Dictionary<string, Dictionary<string, JsonData>> table = new Dictionary<string, Dictionary<string, JsonData>>();
    // Set to 1 where the level panel is to open with the next level answer.
    public static int pendingPanel;
}

// The screen where the player adds currency: the three balances, the top-up
// level with its bar toward the next level, the goods list of the platform's
// product groups and the card form of the special goods.
public class TopUpScreen : MonoBehaviour
{
    public TopUpGoodsList goodsList;
    public UITextWidget currency2Label;
    public UITextWidget currency1Label;
    public UITextWidget currency3Label;
    public GameObject cardForm;
    public UITextEntry amountInput;
    public UITextEntry firstCodeInput;
    public UITextEntry secondCodeInput;
    public List<string> groupKeys = new List<string>();
    public string note = "";
    public Component pageA;
    public Component pageB;
    public Component pageC;
    public GameObject levelPanel;
    public Component levelArea;
    public UIImageWidget levelIcon;
    public UIImageWidget nextLevelIcon;
    public UIImageWidget progressBar;
    public UITextWidget missingLabel;
    public UITextWidget hintLabel;
    public UITextWidget progressLabel;
    public Component nextLevelMark;
    public float formBaseY = 78f;

    public static int selectedProduct = -1;
    public static bool purchasePending;

    // Opened through the screen stack (its path is the registry's
    // TopUpScreenPath): the balances and the level request.
    public void OnScreenOpen(ScreenOptions options) { Open(); }

    public void Open()
    {
        if (cardForm != null)
            cardForm.SetActive(false);
        ShopViews.SetText(currency2Label, ShopBalances.Text(ShopBalances.Gems()));
        ShopViews.SetText(currency1Label, ShopBalances.Text(ShopBalances.Coins()));
        ShopViews.SetText(currency3Label, ShopBalances.Text(ShopBalances.Third()));
        ScreenStack.Instance().CloseTop(gameObject);
        HttpRequester.Instance().Send(ProtocolNames.Paths.TopUpLevels, null, OnLevelAnswer);
        // The goods list's tabs and goods are the platform's product groups
        // and products: their answer reaches OnGroupsReady.
        ShopChannels.QueryGroups(OnGroupsReady);
    }

    public void OnLevelAnswer(Response answer)
    {
        // An answer after the screen was left: the stack's wait is another
        // screen's by now and is left alone, and nothing is built.
        if (this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (answer == null || !answer.IsSuccess())
            return;
        Debug.Log("TopUpScreen: level answer " + answer.ToText());
        JsonData data = answer.GetData();
        int amount = ShopRules.IntOf(data, Sh.LevelAmount);
        JsonData list = data != null && data.IsObject() && data.HasKey(Sh.LevelThresholds) ? data.Find(Sh.LevelThresholds) : null;
        int[] thresholds = new int[list != null && list.IsArray() ? list.Count() : 0];
        // A threshold that is missing or no number reads 0.
        for (int i = 0; i < thresholds.Length; ++i)
        {
            JsonData threshold = list.ItemAt(i);
            if (threshold != null)
                int.TryParse(threshold.ToText(), NumberStyles.Integer, CultureInfo.InvariantCulture, out thresholds[i]);
        }
        int level = ShopRules.IntOf(data, Sh.LevelMember);
        TopUpLevels.thresholdCount = thresholds.Length;
        TopUpLevels.level = level;
        bool rightToLeft = GameConfig.GetLocale() == GameConfig.RightToLeftLocale;
        if (rightToLeft)
        {
            if (nextLevelMark != null)
                nextLevelMark.transform.localPosition = new Vector3(460f, 47.7f, -1f);
            if (missingLabel != null)
                missingLabel.transform.localPosition = new Vector3(650.28f, 47.7f, -1f);
        }
        ShowLevel(LevelBar.Compute(level, amount, thresholds));
        if (rightToLeft)
            ShopViews.Show(hintLabel, false);
        TopUpLevels.table.Clear();
        JsonData table = data != null && data.IsObject() && data.HasKey(Sh.LevelTable) ? data.Find(Sh.LevelTable) : null;
        if (table != null && table.IsObject())
            foreach (string k in table.Keys())
            {
                Dictionary<string, JsonData> entries = new Dictionary<string, JsonData>();
                JsonData row = table.Find(k);
                if (row != null && row.IsObject())
                    foreach (string j in row.Keys())
                    {
                        JsonData value = new JsonData();
                        value.ChangeKind(JsonKind.Object);
                        value.SetMember(Sh.LevelValue, row.Find(j));
                        entries[j] = value;
                    }
                TopUpLevels.table[k] = entries;
            }
        ShopViews.Show(levelArea, true);
        if (TopUpLevels.pendingPanel == 1)
        {
            TopUpLevels.pendingPanel = 0;
            ShowLevelPanel();
        }
    }

    // The level bar of a computed level; a level the thresholds do not
    // cover is logged and leaves the bar as it was.
    internal void ShowLevel(LevelBar bar)
    {
        if (!bar.valid)
        {
            Debug.LogWarning("TopUpScreen: the thresholds do not cover level " + bar.level);
            return;
        }
        string missingText = TextTable.Instance().Get(Sh.MissingKey) + Sh.CaptionSeparator;
        if (bar.levelImage == null)
            ShopViews.Show(levelIcon, false);
        else
        {
            ShopViews.Show(levelIcon, true);
            levelIcon.SetImageName(bar.levelImage);
        }
        if (progressBar != null)
            progressBar.SetFillRatio(bar.fill);
        ShopViews.SetText(progressLabel, bar.progress);
        ShopViews.Show(missingLabel, bar.missingShown);
        ShopViews.Show(hintLabel, bar.missingShown);
        ShopViews.Show(nextLevelIcon, bar.nextImage != null);
        ShopViews.Show(nextLevelMark, bar.nextImage != null);
        if (bar.missingShown)
        {
            ShopViews.SetText(missingLabel, missingText + bar.missing.ToString(CultureInfo.InvariantCulture));
            ShopViews.SetText(hintLabel, TextTable.Instance().Get(Sh.HintKey));
        }
        if (bar.nextImage != null && nextLevelIcon != null)
            nextLevelIcon.SetImageName(bar.nextImage);
    }

    public void ShowLevelPanel()
    {
        if (levelPanel != null)
            levelPanel.SetActive(true);
        PlayerProfile p = PlayerSession.Profile;
        TopUpLevels.level = p != null ? p.GetCountValue() : 0;
        Messaging.Send(ProtocolNames.Messages.LevelShown);
    }

    public void HideLevelPanel()
    {
        if (levelPanel != null)
            levelPanel.SetActive(false);
    }

    public void ShowGoodsPage()
    {
        ShopViews.Show(pageA, false);
        ShopViews.Show(pageB, false);
        ShopViews.Show(pageC, false);
        if (levelPanel != null)
            levelPanel.SetActive(false);
        ShopViews.Show(levelArea, false);
        ShopViews.Show(pageA, true);
        ShopViews.Show(pageC, true);
        if (goodsList != null)
            goodsList.ShowCurrentTab();
    }

    public void OnGroupsReady(int code)
    {
        groupKeys.Clear();
        if (goodsList != null)
            ShopChannels.GroupsReady(code, goodsList, gameObject, (key, i) => groupKeys.Add(key));
    }

    // The tab-selected message of the tab buttons.
    internal void OnTabPicked(int tabIndex) { OnTabSelected(tabIndex); }

    public void OnTabSelected(int tabIndex)
    {
        if (goodsList != null)
            ShopChannels.TabSelected(tabIndex, goodsList, gameObject);
    }

    public void RequestGroupProducts(string group)
    {
        if (goodsList != null)
            ShopChannels.RequestProducts(goodsList, gameObject, group);
    }

    public void FollowSelectedInput() { ShopCardForm.Follow(cardForm, formBaseY, amountInput, firstCodeInput, secondCodeInput); }

    public void SubmitCard()
    {
        ShopCardForm.Submit(gameObject, goodsList != null ? goodsList.GetSelectedGoods() : null, amountInput, firstCodeInput, secondCodeInput);
    }

    // A screen left before the answer has no object to bring back.
    public void OnCardAnswer(CardPurchaseResult result) { ShopCardForm.Answered(this != null ? gameObject : null, result); }

    // The buy button: the selected goods' platform purchase (the special
    // group's opens the card form); the purchase receiver credits what the
    // store confirms and its balances message refreshes the labels.
    public void Buy()
    {
        if (ShopPurchase.Buy(goodsList, cardForm, new[] { amountInput, firstCodeInput, secondCodeInput }, purchasePending, "TopUpScreen",
                             OnPurchaseResult))
            purchasePending = true;
    }

    // The platform front's answer to a started purchase: a failure shows its
    // notice there; nothing is credited here.
    void OnPurchaseResult(object result)
    {
        purchasePending = false;
        int code = result is int ? (int)result : -1;
        DebugConsole.Log(code == 0 ? "TopUpScreen: the purchase went through" : "TopUpScreen: the purchase did not go through");
    }

    // The balances message of a credit: the labels show the new balances,
    // and the level is asked again, since the credit counts toward it (the
    // level shown at opening would stay behind until the screen opened
    // again).
    public void OnBalancesChanged(object value)
    {
        ShopBalances.Show(currency1Label, currency2Label, currency3Label);
        if (this != null && gameObject.activeInHierarchy)
            HttpRequester.Instance().Send(ProtocolNames.Paths.TopUpLevels, null, OnLevelAnswer);
    }

    public void RefreshCurrency2() { ShopViews.SetText(currency2Label, ShopBalances.Text(ShopBalances.Gems())); }
    public void Back() { ScreenStack.Instance().Back(gameObject); }
    public void HideForm() { if (cardForm != null) cardForm.SetActive(false); }
    public void OpenLinkedScreen() { ScreenStack.Instance().OpenWithCallback(Sh.LinkedScreen, null); }

    // The platform purchase of the goods chosen for payment.
    public static void StartPlatformPurchase()
    {
        GoodsData goods;
        if (!TopUpGoodsList.goodsByIndex.TryGetValue(selectedProduct, out goods))
        {
            Debug.LogWarning("TopUpScreen: no goods at position " + selectedProduct);
            return;
        }
        Debug.Log("TopUpScreen: platform purchase of " + goods.goodsId);
        PayProductRecord product = ShopChannels.FindProduct(goods.group, goods.goodsId);
        if (product == null)
        {
            ShopNotice.Show(Sh.ProductMissing);
            return;
        }
        PlatformFront.Instance().Pay(product, code => { });
        PlayerProfile p = PlayerSession.Profile;
        vesk_adv_lib.IosHelper.ReportAdEvent(Sh.PayEventName, p != null ? p.GetUserId() : "");
    }

    public static void OnPurchaseAnswer(Response answer)
    {
        if (answer == null || answer.GetCode() != 1)
            Debug.Log("TopUpScreen: the purchase answer is no success");
        else
            Debug.LogWarning("TopUpScreen: purchase answer " + answer.ToText());
    }

    public static void OnPurchaseFailed(string text)
    {
        purchasePending = false;
        Debug.Log("TopUpScreen: the purchase failed " + text);
    }


}
