using System.Globalization;
using GameJson;
using KorvaEngine;
using Sh = ProtocolNames.Shops;

// The three currency balances of the player record as the shop screens
// show and change them; a missing member reads 0.
public static class ShopBalances
{
    public static int Coins() { PlayerProfile p = PlayerSession.Profile; return p != null ? p.GetCoins() : 0; }
    public static int Gems() { PlayerProfile p = PlayerSession.Profile; return p != null ? p.GetGems() : 0; }
    public static int Third() { PlayerProfile p = PlayerSession.Profile; return p != null ? p.GetThirdCurrency() : 0; }

    public static string Text(int value) { return value.ToString(CultureInfo.InvariantCulture); }

    public static void Show(UITextWidget coins, UITextWidget gems, UITextWidget third)
    {
        if (coins != null)
            coins.SetText(Text(Coins()));
        if (gems != null)
            gems.SetText(Text(Gems()));
        if (third != null)
            third.SetText(Text(Third()));
    }

    // The balances the game server reports in a purchase answer's data; a
    // balance the answer does not carry keeps its shown value.
    internal static bool ApplyAnswer(JsonData data)
    {
        PlayerProfile p = PlayerSession.Profile;
        if (p == null || data == null || !data.IsObject())
            return false;
        bool any = false;
        string[] members = { ProtocolNames.Screens.Coins, ProtocolNames.Player.Currency, Sh.ThirdCurrency };
        foreach (string member in members)
        {
            if (!data.HasKey(member))
                continue;
            JsonData shown = data.Find(member);
            int value;
            if (shown == null || !int.TryParse(shown.ToText(), NumberStyles.Integer, CultureInfo.InvariantCulture, out value))
                continue;
            p.Write(member, value);
            any = true;
        }
        return any;
    }
}

// The result of a card purchase: whether it went through and the answer's data.
public class CardPurchaseResult
{
    public bool success;
    public JsonData data;
}

public delegate void CardPurchaseCallback(CardPurchaseResult result);

// The card purchase of the special goods: the two codes, the amount and the
// goods go to the game server. The codes are a prepaid card's secret: they
// are sent, never logged.
public partial class GameConfig
{
    public const string CardPurchaseLogPrefix = "CardPurchase: goods ";

    public static bool SendCardPurchase(string firstCode, string secondCode, string amount, string goodsId, object listEntry, CardPurchaseCallback callback)
    {
        Debug.Log(CardPurchaseLogPrefix + goodsId + " entry " + listEntry + " amount " + amount);
        MultipartForm form = new MultipartForm();
        form.AddField(Sh.CardFirstField, firstCode ?? "");
        form.AddField(Sh.CardSecondField, secondCode ?? "");
        form.AddField(Sh.CardAmountField, amount ?? "");
        form.AddField(Sh.CardGoodsField, goodsId ?? "");
        form.AddField(Sh.CardEntryField, listEntry != null ? listEntry.ToString() : "");
        return HttpRequester.Instance().Send(ProtocolNames.Paths.CardPurchasePath, form, answer => {
            CardPurchaseResult result = new CardPurchaseResult();
            result.success = answer != null && answer.IsSuccess();
            result.data = answer != null && answer.root != null && answer.root.IsObject() && answer.root.HasKey(ProtocolNames.Members.Data)
                              ? answer.root.Find(ProtocolNames.Members.Data) : null;
            if (callback != null)
                callback(result);
            // The gems a card credited: the balances the game server answers
            // reach the player record and the screens that show them.
            JsonData balances = result.success && answer.root != null && answer.root.IsObject() && answer.root.HasKey(Sh.BalancesMember)
                                    ? answer.root.Find(Sh.BalancesMember) : null;
            if (balances != null && ShopBalances.ApplyAnswer(balances))
                Messaging.Broadcast(PurchaseReceiver.BalancesMessage, 0);
        });
    }
}

// Notices of the shop screens: the common message popup with one key and
// the common second key; callbacks are made once per key and kept.
public static class ShopNotice
{
    static readonly System.Collections.Generic.Dictionary<string, ScreenCallback> s_Fills =
        new System.Collections.Generic.Dictionary<string, ScreenCallback>();

    public static void Show(string key) { Show(key, TextTable.MessageSecondKey); }

    public static void Show(string key, string second)
    {
        string both = key + "\n" + second;
        ScreenCallback fill;
        if (!s_Fills.TryGetValue(both, out fill))
        {
            fill = popup => {
                TwoLabelPanel panel = popup != null ? popup.GetComponentInChildren<TwoLabelPanel>() : null;
                if (panel != null)
                    panel.SetTexts(key, second);
            };
            s_Fills[both] = fill;
        }
        Debug.Log("ShopNotice: " + key);
        ScreenStack.Instance().OpenOverlay(TextTable.MessagePopupPath, fill);
    }

    // The error notice of a platform or card result code.
    internal static void ShowError(string code) { TextTable.GetOrDefault(Sh.ErrorKeyPrefix + code); }
}

// Small widget helpers of the shop views: a text on a label that may be
// missing, a component's object shown or hidden.
public static class ShopViews
{
    public static void SetText(UITextWidget label, string text)
    {
        if (label != null)
            label.SetText(text ?? "");
    }

    public static void Show(Component c, bool on)
    {
        if (c != null)
            c.gameObject.SetActive(on);
    }
}
