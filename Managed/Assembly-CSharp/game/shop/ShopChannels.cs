using System;
using System.Collections.Generic;
using System.Globalization;
using Dralm;
using Dralm.Model;
using KorvaEngine;
using Sh = ProtocolNames.Shops;

// The platform's product groups and products as the shop screens use them,
// through the platform front: the groups are the pay channels, the products
// a channel's products. Answers are checked before lists are built from them.
public static class ShopChannels
{
    public const string LogPrefix = "ShopChannels: ";

    // The usable groups of the last channel answer: a channel without an id
    // is skipped with a log line.
    public static List<PayChannelRecord> Groups()
    {
        List<PayChannelRecord> groups = new List<PayChannelRecord>();
        PlatformFront front = PlatformFront.Instance();
        List<PayChannelRecord> channels = front.paymentService != null ? front.paymentService.payChannels : null;
        if (channels == null)
            return groups;
        foreach (PayChannelRecord channel in channels.ToArray())
        {
            if (channel == null || string.IsNullOrEmpty(channel.channelId))
            {
                Debug.LogWarning(LogPrefix + "a pay channel without an id is skipped");
                continue;
            }
            groups.Add(channel);
        }
        return groups;
    }

    // Asks for the groups; false when the platform service is missing.
    public static bool QueryGroups(Action<int> callback)
    {
        return PlatformFront.Instance().LoadChannels(code => callback(CodeOf(code)));
    }

    static int CodeOf(object code) { return code is int ? (int)code : 0; }

    // The usable products of a group: a product without a product id has no
    // goods to list and is skipped with a log line.
    internal static List<PayProductRecord> Products(string group)
    {
        List<PayProductRecord> products = new List<PayProductRecord>();
        foreach (PayChannelRecord channel in Groups())
        {
            if (channel.channelId != group || channel.products == null || channel.products.Count == 0)
                continue;
            foreach (PayProductRecord product in channel.products.ToArray())
            {
                if (product == null || string.IsNullOrEmpty(product.productId))
                {
                    Debug.LogWarning(LogPrefix + "a product without goods in group " + group + " is skipped");
                    continue;
                }
                products.Add(product);
            }
            break;
        }
        return products;
    }

    internal static PayProductRecord FindProduct(string group, string productId)
    {
        foreach (PayProductRecord product in Products(group))
            if (product.productId == productId)
                return product;
        return null;
    }

    // The groups' answer for a goods list: a failure shows its notice and
    // brings the owner back; otherwise each group becomes a tab (`added`
    // hears its key and position) and the current tab's products are asked.
    internal static void GroupsReady(int code, ShopGoodsList list, GameObject owner, Action<string, int> added)
    {
        // The list's screen was left before the answer: its wait is another
        // screen's by now, and its tabs are gone.
        if (owner == null)
            return;
        list.SetCurrentTab(0);
        if (code != 0)
        {
            ShopNotice.ShowError(code.ToString(CultureInfo.InvariantCulture));
            ScreenStack.Instance().ShowTopOnly(owner);
            return;
        }
        List<PayChannelRecord> groups = Groups();
        for (int i = 0; i < groups.Count; ++i)
        {
            list.AddTabs(groups[i].name, groups[i].channelId);
            added(groups[i].channelId, i);
        }
        list.RequestTabLayout();
        if (list.GetCurrentTab() != -1)
            RequestProducts(list, owner, list.GetTabGroup(list.GetCurrentTab()));
        else
            ScreenStack.Instance().ShowTopOnly(owner);
    }

    // A tab picked in a goods list: its group's products, behind the waiting overlay.
    public static void TabSelected(int tabIndex, ShopGoodsList list, GameObject owner)
    {
        string group = list.GetTabGroup(tabIndex);
        if (string.IsNullOrEmpty(group))
            return;
        list.SetCurrentTab(tabIndex);
        ScreenStack.Instance().CloseTop(owner);
        RequestProducts(list, owner, group);
    }

    internal static void RequestProducts(ShopGoodsList list, GameObject owner, string group)
    {
        // The answer replaces the group's goods: a tab picked again lists its
        // products once, not once more per pick.
        QueryProducts(group, owner, () => list.ForgetGroupGoods(group), goods => list.AddGoods(goods), () => list.ShowCurrentTab());
    }

    // Asks for a group's products; on success `begin` runs, each usable
    // product becomes a goods of that group for `add`, then `done` runs and
    // the listing is logged (the rows a tap picks from stand from then on:
    // they come from the platform's answer, in its own time, after the
    // screen has opened). A failure code shows its error notice and adds
    // nothing.
    internal static void QueryProducts(string group, GameObject owner, Action begin, Action<GoodsData> add, Action done)
    {
        // A group no loaded channel has (none at all when the platform has
        // no groups) would never be answered: the owner comes back at once
        // rather than stay behind its wait.
        if (PlatformFront.Instance().paymentService != null && !Groups().Exists(c => c.channelId == group))
        {
            Debug.LogWarning(LogPrefix + "no pay group " + (group ?? "(none)") + ": no products are asked");
            ScreenStack.Instance().ShowTopOnly(owner);
            return;
        }
        bool asked = PlatformFront.Instance().LoadChannelProducts(group, result => {
            // The list's screen was left before the answer: its wait is
            // another screen's by now, and its list is gone.
            if (owner == null)
                return;
            ScreenStack.Instance().ShowTopOnly(owner);
            int code = CodeOf(result);
            if (code != 0)
            {
                ShopNotice.ShowError(code.ToString(CultureInfo.InvariantCulture));
                return;
            }
            begin();
            int listed = 0;
            foreach (PayProductRecord product in Products(group))
            {
                add(ShopRules.FromProduct(product, group));
                ++listed;
            }
            done();
            Debug.Log(Sh.ProductsListedLine + group + ": " + listed.ToString(CultureInfo.InvariantCulture));
        });
        if (!asked)
        {
            Debug.LogWarning(LogPrefix + "no platform service: no products for " + group);
            ScreenStack.Instance().ShowTopOnly(owner);
        }
    }
}

// A buy tap on a goods list, shared by the payment panel and the top-up
// screen: nothing selected shows its notice, the special group opens the
// card form, a tap while a purchase is under way is refused (it would start
// and charge a second one), and otherwise the selected goods' platform
// product is bought. True when a purchase was started and `done` will hear
// its outcome.
public static class ShopPurchase
{
    public static bool Buy(ShopGoodsList list, GameObject cardForm, UITextEntry[] inputs, bool underWay, string owner, Action<object> done)
    {
        GoodsData goods = list != null ? list.GetSelectedGoods() : null;
        if (goods == null)
        {
            ShopNotice.Show(Sh.ChooseFirst);
            return false;
        }
        if (list.IsSpecialTabShown())
        {
            ShopCardForm.Clear(inputs);
            if (cardForm != null)
                cardForm.SetActive(true);
            return false;
        }
        if (underWay)
        {
            Debug.Log(owner + Sh.UnderWayLine);
            return false;
        }
        string group = list.GetTabGroup(list.GetCurrentTab());
        DebugConsole.Log(owner + ": buy in group " + group + " goods " + goods.index.ToString(CultureInfo.InvariantCulture));
        PayProductRecord product = ShopChannels.FindProduct(group, goods.goodsId);
        if (product == null)
        {
            ShopNotice.Show(Sh.ProductMissing);
            return false;
        }
        RequestBuilder builder = RequestBuilder.Instance();
        if (builder != null)
            builder.BuildSessionBody(product.description);
        PlatformFront front = PlatformFront.Instance();
        // Without the payment service the front logs and never answers, so
        // nothing is left pending then.
        bool started = front.paymentService != null;
        front.Pay(product, done);
        return started;
    }
}

// The card form of the special goods, shared by the payment panel and the
// top-up screen.
public static class ShopCardForm
{
    // The form follows the selected input above the keyboard.
    internal static void Follow(GameObject form, float baseY, UITextEntry amount, UITextEntry first, UITextEntry second)
    {
        if (form == null)
            return;
        float y = 0f;
        if (amount != null && amount.IsSelected())
            y = baseY;
        else if (first != null && first.IsSelected())
            y = baseY + 100f;
        else if (second != null && second.IsSelected())
            y = baseY + 200f;
        Vector3 p = form.transform.localPosition;
        form.transform.localPosition = new Vector3(p.x, y, p.z);
    }

    public static void Clear(params UITextEntry[] inputs)
    {
        foreach (UITextEntry input in inputs)
            if (input != null)
            {
                input.SetDefaultText("");
                input.SetText("");
            }
    }

    // Whether the form may be submitted: the first empty or wrong input stops
    // it with its hint.
    public static bool Check(UITextEntry amount, UITextEntry first, UITextEntry second)
    {
        if (amount == null || first == null || second == null)
            return false;
        if (string.IsNullOrEmpty(amount.GetText()))
        {
            amount.SetDefaultText(TextTable.Instance().Get(ProtocolNames.TextKeys.PayAmountMissing));
            return false;
        }
        if (!ShopRules.IsDecimalInteger(amount.GetText()))
        {
            TextTable.GetOrDefault(ProtocolNames.TextKeys.PayNotNumber);
            return false;
        }
        if (string.IsNullOrEmpty(first.GetText()))
        {
            first.SetDefaultText(TextTable.Instance().Get(ProtocolNames.TextKeys.PayFirstCode));
            return false;
        }
        if (string.IsNullOrEmpty(second.GetText()))
        {
            second.SetDefaultText(TextTable.Instance().Get(ProtocolNames.TextKeys.PaySecondCode));
            return false;
        }
        return true;
    }

    // Submits the form for the selected goods: the inputs are checked first,
    // and with nothing selected the form is refused with the choose-first
    // notice instead of failing.
    public static void Submit(GameObject owner, GoodsData goods, UITextEntry amount, UITextEntry first, UITextEntry second)
    {
        if (!Check(amount, first, second))
            return;
        if (goods == null)
        {
            ShopNotice.Show(Sh.ChooseFirst);
            return;
        }
        Debug.Log(owner.name + ": card purchase of " + goods.goodsId);
        ScreenStack.Instance().CloseTop(owner);
        GameConfig.SendCardPurchase(first.GetText(), second.GetText(), amount.GetText(), goods.goodsId, goods.listEntry, result => Answered(owner, result));
    }

    internal static void Answered(GameObject owner, CardPurchaseResult result)
    {
        // The outcome is shown whatever screen is up; the wait is ended only
        // while the form's screen is still there, as it is no longer its own
        // once that screen was left.
        if (owner != null)
            ScreenStack.Instance().ShowTopOnly(owner);
        if (result != null && result.success)
        {
            ShopNotice.Show(Sh.CardDone);
            return;
        }
        GameJson.JsonData error = result != null && result.data != null && result.data.IsObject() && result.data.HasKey(Sh.CardError)
                                      ? result.data.Find(Sh.CardError) : null;
        if (error != null && error.SameAs(GameJson.JsonText.FromString(ProtocolNames.Codes.Code0)))
            TextTable.GetOrDefault(ProtocolNames.TextKeys.PayCodesSame);
        else
            ShopNotice.ShowError(error != null ? error.ToText() : "");
    }
}
