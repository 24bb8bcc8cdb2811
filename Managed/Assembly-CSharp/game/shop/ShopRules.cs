using System;
using System.Collections.Generic;
using System.Globalization;
using Dralm;
using Dralm.Model;
using GameJson;
using Sh = ProtocolNames.Shops;

// The arithmetic and list rules of the shop screens, kept apart from the
// components so that they are the same for every screen that lists goods.
public static class ShopRules
{
    // The special group's 15 variants, in this order.
    public static readonly string[] VariantTexts = { "vr_one", "vr_two_", "vr_thr", "vr_four", "vr_fiv", "vr_six", "vr_seven",
                                                     "vr_8", "vr_nine_", "vr_ten_", "vr_elv", "vr_twel", "v13", "vr_14_", "vr_fift" };
    public const int VariantCount = 15;

    // The count badge's text while the sale banner shows: the price halved,
    // in the number's default text form; a price that is no number shows
    // the prefix alone.
    public static string HalfPriceText(string price)
    {
        double value;
        if (!double.TryParse(price, NumberStyles.Float, CultureInfo.InvariantCulture, out value))
            return Sh.HalfPricePrefix;
        return Sh.HalfPricePrefix + (value / 2).ToString(CultureInfo.InvariantCulture);
    }

    // A copy of a special-group goods for one variant.
    internal static GoodsData VariantCopy(GoodsData source, int index, int variant)
    {
        return new GoodsData {index = index, listEntry = VariantTexts[variant], group = source.group, marker = source.marker,
                              caption = source.caption, goodsId = source.goodsId, price = source.price};
    }

    // The goods at a list position: in the special group each goods stands
    // for 15 positions, one per variant.
    public static GoodsData SelectedGoods(List<GoodsData> list, int selected, bool special)
    {
        if (list == null || selected < 0)
            return null;
        if (special)
        {
            int source = selected / VariantCount;
            if (source >= list.Count)
                return null;
            GoodsData copy = VariantCopy(list[source], list[source].index, selected % VariantCount);
            return copy;
        }
        return selected < list.Count ? list[selected] : null;
    }

    // The goods of one platform product, filed under the group it was asked for.
    internal static GoodsData FromProduct(PayProductRecord product, string group)
    {
        return new GoodsData {group = group, price = product.price, marker = product.icon, caption = product.name,
                              goodsId = product.productId, listEntry = product.description};
    }

    // The goods of one channel product as the channel goods lists file it.
    internal static GoodsData FromChannelProduct(PayProductRecord product, string channel)
    {
        return new GoodsData {price = product.sort, marker = product.price, caption = product.icon, group = channel,
                              goodsId = product.productId, listEntry = product.channelId, count = 0};
    }

    // The integer of a JSON member's text; 0 when it is missing or no number.
    internal static int IntOf(JsonData node, string member)
    {
        JsonData value = node != null && node.IsObject() && node.HasKey(member) ? node.Find(member) : null;
        int number;
        return value != null && int.TryParse(value.ToText(), NumberStyles.Integer, CultureInfo.InvariantCulture, out number) ? number : 0;
    }

    public static string TextOf(JsonData node, string member)
    {
        JsonData value = node != null && node.IsObject() && node.HasKey(member) ? node.Find(member) : null;
        return value != null ? value.ToText() : "";
    }

    public static bool IsDecimalInteger(string text)
    {
        long number;
        return !string.IsNullOrEmpty(text) && long.TryParse(text, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out number);
    }

    // The last piece of a download address, split at both slashes.
    public static string FileNameOf(string address)
    {
        if (address == null)
            return "";
        string[] parts = address.Split('/', '\\');
        return parts[parts.Length - 1];
    }
}

// What the top-up level bar shows for a level, an amount and the thresholds.
public struct LevelBar
{
    public bool valid;
    public int level;
    public float fill;
    public string progress;
    public bool missingShown;
    public int missing;
    public int threshold;
    public string levelImage;
    public string nextImage;

    // The thresholds are checked against the table: a level outside 0..10 or
    // a table without the threshold the level needs gives an invalid bar, so
    // the screen keeps what it showed instead of reading past the list.
    public static LevelBar Compute(int level, int amount, int[] thresholds)
    {
        LevelBar bar = new LevelBar {level = level};
        int top = int.Parse(Sh.TopLevel, CultureInfo.InvariantCulture);
        if (thresholds == null || level < 0 || level > top)
            return bar;
        if (level == 0)
        {
            if (thresholds.Length < 2)
                return bar;
            bar.threshold = thresholds[1];
            bar.fill = 0f;
            bar.progress = Sh.LevelZeroPrefix + thresholds[1].ToString(CultureInfo.InvariantCulture);
            bar.missingShown = true;
            bar.missing = thresholds[1];
            bar.nextImage = Sh.FirstLevelImage;
        }
        else if (level == top)
        {
            if (thresholds.Length <= top)
                return bar;
            bar.threshold = thresholds[top];
            bar.fill = 1f;
            bar.progress = thresholds[top].ToString(CultureInfo.InvariantCulture) + Sh.LevelSeparator + thresholds[top].ToString(CultureInfo.InvariantCulture);
            bar.levelImage = Sh.TopLevelImage;
        }
        else
        {
            if (thresholds.Length <= level + 1)
                return bar;
            int next = thresholds[level + 1];
            bar.threshold = next;
            bar.fill = next != 0 ? (float)amount / next : 0f;
            bar.progress = amount.ToString(CultureInfo.InvariantCulture) + Sh.LevelSeparator + next.ToString(CultureInfo.InvariantCulture);
            bar.missingShown = true;
            bar.missing = next - amount;
            bar.levelImage = Sh.LevelImagePrefix + level.ToString(CultureInfo.InvariantCulture);
            bar.nextImage = Sh.LevelImagePrefix + (level + 1).ToString(CultureInfo.InvariantCulture);
        }
        bar.valid = true;
        return bar;
    }
}
