using System.Collections.Generic;
using System.Globalization;
using Dralm;
using Dralm.Model;
using GameJson;
using KorvaEngine;
using Sh = ProtocolNames.Shops;

// The purchase part of the goods shop: the balances, the platform's product
// groups as the shop's tabs, the current group's products as its goods, the
// platform purchase of the selected goods and the card form of the special
// goods. The store's confirmation does not come here: the purchase receiver
// takes it.
public class PaymentPanel : MonoBehaviour
{
    public GoodsShopScreen goodsShop;
    public UITextWidget gemsLabel;
    public UITextWidget coinsLabel;
    public UITextWidget thirdCurrencyLabel;
    public GameObject cardForm;
    public UITextEntry amountInput;
    public UITextEntry firstCodeInput;
    public UITextEntry secondCodeInput;
    public Dictionary<string, int> groupIndex = new Dictionary<string, int>();
    public string note = "";
    public float formBaseY = 78f;
    public bool spareFlag;
    public bool flagA;

    public static int selectedProduct = -1;
    public static bool purchasePending;

    // The last purchase's outcome, as the platform front reported it.
    public int lastPurchaseCode = -1;

    public static void ClearPending() { purchasePending = false; }

    // The screen stack's opening message.
    public void OnScreenOpen(ScreenOptions options) { Open(options); }

    public void Open(ScreenOptions options)
    {
        if (cardForm != null)
            cardForm.SetActive(false);
        ShopBalances.Show(coinsLabel, gemsLabel, thirdCurrencyLabel);
        if (ShopChannels.QueryGroups(OnGroupsReady))
            ScreenStack.Instance().CloseTop(gameObject);
    }

    public void OnGroupsReady(int code)
    {
        groupIndex.Clear();
        if (goodsShop != null)
            ShopChannels.GroupsReady(code, goodsShop, gameObject, (key, i) => groupIndex[key] = i);
    }

    internal void OnTabPicked(int tabIndex) { OnTabSelected(tabIndex); }

    public void OnTabSelected(int tabIndex)
    {
        if (goodsShop != null)
            ShopChannels.TabSelected(tabIndex, goodsShop, gameObject);
    }

    public void RequestGroupProducts(string group)
    {
        if (goodsShop != null)
            ShopChannels.RequestProducts(goodsShop, gameObject, group);
    }

    public void FollowSelectedInput() { ShopCardForm.Follow(cardForm, formBaseY, amountInput, firstCodeInput, secondCodeInput); }

    public void Buy()
    {
        if (ShopPurchase.Buy(goodsShop, cardForm, new[] { amountInput, firstCodeInput, secondCodeInput }, purchasePending, "PaymentPanel",
                             OnPurchaseResult))
            purchasePending = true;
    }

    // The platform front's answer to a started purchase: a failure shows its
    // notice there; nothing is credited here.
    void OnPurchaseResult(object result)
    {
        lastPurchaseCode = result is int ? (int)result : -1;
        purchasePending = false;
        if (lastPurchaseCode == 0)
            DebugConsole.Log("PaymentPanel: the purchase went through");
        else
            DebugConsole.Log("PaymentPanel: the purchase did not go through");
    }

    public void SubmitCard()
    {
        ShopCardForm.Submit(gameObject, goodsShop != null ? goodsShop.GetSelectedGoods() : null, amountInput, firstCodeInput, secondCodeInput);
    }

    // A screen left before the answer has no object to bring back.
    public void OnCardAnswer(CardPurchaseResult result) { ShopCardForm.Answered(this != null ? gameObject : null, result); }

    // A platform result text to report to the game server: its identifier
    // member goes with the account and the player.
    public void ReportPlatformResult(string text)
    {
        purchasePending = true;
        Debug.Log("PaymentPanel: platform result " + text);
        JsonData parsed = null;
        try
        {
            parsed = JsonText.Parse(text);
        }
        catch (System.Exception e)
        {
            Debug.LogWarning("PaymentPanel: the platform result is no JSON: " + e.Message);
        }
        if (parsed == null || !parsed.IsObject() || parsed.Find(Sh.ResultMember) == null)
        {
            purchasePending = false;
            Debug.LogWarning("PaymentPanel: the platform result has no " + Sh.ResultMember + "; nothing reported");
            return;
        }
        MultipartForm form = new MultipartForm();
        string account;
        try
        {
            account = PlatformFront.playerText() ?? "";
        }
        catch (System.Exception e)
        {
            // A player record without the account member: the report goes
            // without it rather than not at all.
            Debug.LogWarning("PaymentPanel: the player has no account text: " + e.Message);
            account = "";
        }
        form.AddField(Sh.ReportAccount, account);
        PlayerProfile p = PlayerSession.Profile;
        form.AddField(ProtocolNames.Player.Id, p != null ? p.GetUserId() : "");
        form.AddField(Sh.ResultMember, parsed.Find(Sh.ResultMember).ToText());
        HttpRequester.Instance().Send(ProtocolNames.Paths.PaymentReport, form, OnReportAnswer);
    }

    public void OnReportAnswer(Response answer)
    {
        purchasePending = false;
        Debug.Log("PaymentPanel: report answer " + (answer != null ? answer.ToText() : ""));
    }

    public static void OnPurchaseAnswer(Response answer)
    {
        if (answer == null || answer.GetCode() != 1)
            Debug.Log("PaymentPanel: the purchase answer is no success");
        else
            Debug.LogWarning("PaymentPanel: purchase answer " + answer.ToText());
    }

    public void Back() { ScreenStack.Instance().Back(gameObject); }
    public void HideForm() { if (cardForm != null) cardForm.SetActive(false); }
    // The purchase receiver's message after the game server credited a
    // confirmed purchase: the three balances again.
    public void OnBalancesChanged(object value)
    {
        ShopBalances.Show(coinsLabel, gemsLabel, thirdCurrencyLabel);
    }

    public void RefreshGems() { ShopViews.SetText(gemsLabel, ShopBalances.Text(ShopBalances.Gems())); }
    public void OpenLinkedScreen() { ScreenStack.Instance().OpenWithCallback(Sh.LinkedScreen, null); }
    public void MarkA() { flagA = true; }
    public void MarkB() { flagA = true; }

}
