using System;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using T = ProtocolNames.Territory;

// The territory's rules without the engine: side keys, countdown texts,
// prices, the action panels' gates and buys, plot levels, surplus and
// neighbours, the amount picker's amount and the checks every record and
// push passes before the map changes.
public static class TerritoryRules
{
    public const int PlotCount = 33;
    public const int SideCount = 4;
    public const int Unowned = 5;
    public const int NoCountdown = 9999;
    public const int MaxOfferEvents = 7;
    public const double SurplusShare = 0.7;

    public static readonly string[] SideKeys = {
        ProtocolNames.Codes.Side1, ProtocolNames.Codes.Side2, ProtocolNames.Codes.Side3, ProtocolNames.Codes.Side4,
    };

    // The side key's position 0-3, or -1 for any other text (ordinal).
    public static int SideIndex(string key)
    {
        for (int i = 0; i < SideKeys.Length; ++i)
            if (string.Equals(SideKeys[i], key, StringComparison.Ordinal))
                return i;
        return -1;
    }

    internal static string Decimal(int value) { return value.ToString(CultureInfo.InvariantCulture); }

    internal static string Decimal(long value) { return value.ToString(CultureInfo.InvariantCulture); }

    internal static bool TryInt(string text, out int value)
    {
        return int.TryParse(text, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out value);
    }

    internal static int IntOr(string text, int fallback)
    {
        int value;
        return TryInt(text, out value) ? value : fallback;
    }

    public static string Text(JsonData node) { return node != null ? node.ToText() : null; }

    public static string MemberText(JsonData node, string member)
    {
        return node != null && node.IsObject() ? Text(node.Find(member)) : null;
    }

    // Minutes within the hour and seconds, each two digits, joined by the
    // separator (3725 s shows 02:05).
    public static string MinutesSeconds(int seconds)
    {
        TimeSpan span = TimeSpan.FromSeconds(Math.Max(0, seconds));
        return span.Minutes.ToString(T.ClockFormat, CultureInfo.InvariantCulture) + T.ClockSeparator +
               span.Seconds.ToString(T.ClockFormat, CultureInfo.InvariantCulture);
    }

    // Hours of the time of day, minutes and seconds; whole days are dropped
    // (89999 s shows 00:59:59).
    public static string HoursMinutesSeconds(int seconds)
    {
        TimeSpan span = TimeSpan.FromSeconds(Math.Max(0, seconds));
        return span.Hours.ToString(T.ClockFormat, CultureInfo.InvariantCulture) + T.ClockSeparator +
               span.Minutes.ToString(T.ClockFormat, CultureInfo.InvariantCulture) + T.ClockSeparator +
               span.Seconds.ToString(T.ClockFormat, CultureInfo.InvariantCulture);
    }

    // The map's finish-now price: 10 for every started minute, a whole
    // minute counting as started (59 s: 10, 60 s: 20, 120 s: 30).
    public static int FinishNowCost(int secondsLeft) { return (secondsLeft / 60 + 1) * 10; }

    // Which options of panel k (1-4) are on at balance v: A on panels 1 and
    // 2 above 150; on panels 3 and 4 B above 160 and A above 300.
    public static bool OptionAOn(int panel, int balance) { return panel <= 2 ? balance > 150 : balance > 300; }

    public static bool HasOptionB(int panel) { return panel >= 3; }

    public static bool OptionBOn(int panel, int balance) { return HasOptionB(panel) && balance > 160; }

    // The six buy handlers: action index and payment kind; kind 2 takes the
    // second price off the shown balance, kind 1 the first.
    public static readonly int[] BuyAction = { 2, 3, 0, 1, 0, 1 };
    public static readonly int[] BuyKind = { 1, 1, 1, 1, 2, 2 };

    public static int BuyPrice(int handler, TerritoryAction action)
    {
        return BuyKind[handler] == 2 ? action.costKind2 : action.costKind1;
    }

    // The counter an action-ready push resets, by the side key's position:
    // K1 the second, K2 the first, K3 the fourth, K4 the third.
    public static readonly int[] ReadyCounter = { 1, 0, 3, 2 };

    // A bar's level: trunc(stock / capacity x 10), both read as single
    // precision, computed in double precision (57/100: 5, 99.99/100: 9).
    public static int BarLevel(string stock, string capacity)
    {
        float s, c;
        if (!float.TryParse(stock, NumberStyles.Float, CultureInfo.InvariantCulture, out s) ||
            !float.TryParse(capacity, NumberStyles.Float, CultureInfo.InvariantCulture, out c) || c <= 0f)
            return 0;
        double level = (double)s / (double)c * 10.0;
        if (double.IsNaN(level) || level < 0)
            return 0;
        return (int)Math.Min(level, 10.0);
    }

    // Rich: some side's stock (K1 to K4 in order) is above 0.7 of the
    // capacity.
    public static bool IsRich(JsonData node)
    {
        double capacity;
        if (!TryDouble(MemberText(node, T.PlotCapacity), out capacity))
            return false;
        JsonData stock = node.Find(T.PlotStock);
        foreach (string key in SideKeys)
        {
            double s;
            if (TryDouble(MemberText(stock, key), out s) && s > capacity * SurplusShare)
                return true;
        }
        return false;
    }

    internal static bool TryDouble(string text, out double value)
    {
        return double.TryParse(text, NumberStyles.Float, CultureInfo.InvariantCulture, out value);
    }

    public static int Owner(JsonData node) { return IntOr(MemberText(node, T.PlotOwner), 0); }

    // Whether a plot of the list (ids joined by commas) is owned by the side;
    // ids the record does not hold count as not owned.
    public static bool AnyNeighbourOwnedBy(JsonData plots, string list, int side)
    {
        if (plots == null || string.IsNullOrEmpty(list))
            return false;
        foreach (string id in list.Split(','))
        {
            JsonData node = plots.IsObject() ? plots.Find(id.Trim()) : null;
            if (node != null && Owner(node) == side)
                return true;
        }
        return false;
    }

    // The picker's amount: min + trunc((max - min) x v), v clamped to 0..1.
    public static int PickerAmount(int minimum, int maximum, float value)
    {
        double v = Math.Max(0.0, Math.Min(1.0, (double)value));
        return minimum + (int)Math.Truncate((double)(maximum - minimum) * v);
    }

    // The side popup's slots for owner t: the three side keys other than the
    // t-th in ascending order; none for any other owner.
    public static string[] OtherSides(int owner)
    {
        if (owner < 1 || owner > SideCount)
            return null;
        List<string> keys = new List<string>();
        for (int i = 0; i < SideCount; ++i)
            if (i != owner - 1)
                keys.Add(SideKeys[i]);
        return keys.ToArray();
    }

    // A plot id text of the 33: "1" to "33", decimal without sign or zeros.
    internal static bool IsPlotId(string text)
    {
        int id;
        return text != null && TryInt(text, out id) && id >= 1 && id <= PlotCount && Decimal(id) == text;
    }

    internal static bool IsOwner(string text)
    {
        int o;
        return text != null && TryInt(text, out o) && o >= 1 && o <= Unowned && Decimal(o) == text;
    }

    // A stock object: exactly the four side keys, each a number of at least 0.
    internal static string CheckStock(JsonData stock)
    {
        if (stock == null || !stock.IsObject() || stock.Count() != SideCount)
            return "the stock holds no four sides";
        foreach (string key in SideKeys)
        {
            double s;
            if (!TryDouble(MemberText(stock, key), out s) || s < 0 || double.IsInfinity(s))
                return "the stock of side " + key + " is no number";
        }
        return null;
    }

    // A plot node: owner 1-5, a positive capacity, a name, a stock and the
    // neighbours naming plots of the 33. Null when it passes, else why not.
    internal static string CheckPlot(JsonData node)
    {
        if (node == null || !node.IsObject())
            return "a plot is no object";
        if (!IsOwner(MemberText(node, T.PlotOwner)))
            return "a plot's owner is no side";
        double capacity;
        if (!TryDouble(MemberText(node, T.PlotCapacity), out capacity) || capacity <= 0 || double.IsInfinity(capacity))
            return "a plot's capacity is no positive number";
        if (MemberText(node, T.PlotName) == null)
            return "a plot has no name";
        int flag;
        if (node.HasKey(T.PlotFlag) && !TryInt(MemberText(node, T.PlotFlag), out flag))
            return "a plot's flag is no integer";
        string stock = CheckStock(node.Find(T.PlotStock));
        if (stock != null)
            return stock;
        string neighbours = MemberText(node, T.PlotNeighbours) ?? "";
        if (neighbours.Length > 0)
            foreach (string id in neighbours.Split(','))
                if (!IsPlotId(id))
                    return "a plot's neighbours name no plot";
        return null;
    }

    // The plots object: exactly the ids 1 to 33, each a plot node.
    internal static string CheckPlots(JsonData plots)
    {
        if (plots == null || !plots.IsObject() || plots.Count() != PlotCount)
            return "the record holds no 33 plots";
        for (int id = 1; id <= PlotCount; ++id)
        {
            string why = CheckPlot(plots.Find(Decimal(id)));
            if (why != null)
                return "plot " + id + ": " + why;
        }
        return null;
    }

    // A side values object: the four side keys, each a decimal integer.
    public static string CheckSideValues(JsonData sides)
    {
        if (sides == null || !sides.IsObject() || sides.Count() != SideCount)
            return "the side values hold no four sides";
        foreach (string key in SideKeys)
        {
            int v;
            if (!TryInt(MemberText(sides, key), out v))
                return "side " + key + "'s value is no integer";
        }
        return null;
    }

    // The owners push: a list of up to 33 elements, each a plot id of the 33
    // and a new owner 1-5; null when it passes.
    public static string CheckOwnersPush(JsonData list)
    {
        if (list == null || !list.IsArray())
            return "the owners push is no list";
        if (list.Count() > PlotCount)
            return "the owners push names more than 33 plots";
        for (int i = 0; i < list.Count(); ++i)
        {
            JsonData e = list.ItemAt(i);
            if (!IsPlotId(MemberText(e, T.PlotId)))
                return "an owners push names no plot of the 33";
            if (!IsOwner(MemberText(e, T.PlotOwner)))
                return "an owners push names no side";
        }
        return null;
    }

    public static string CheckStockPush(JsonData push)
    {
        if (push == null || !push.IsObject())
            return "the stock push is no object";
        if (!IsPlotId(MemberText(push, T.PlotId)))
            return "the stock push names no plot of the 33";
        return CheckStock(push.Find(T.PlotStock));
    }

    public static readonly string[] ValueKeys = { T.ValueThird, T.ValueCountdown, T.ValueExtraSlots, T.ValueSecond, T.ValueFirst };

    public static string CheckValuesPush(JsonData push)
    {
        if (push == null || !push.IsObject())
            return "the values push is no object";
        foreach (string key in ValueKeys)
        {
            if (!push.HasKey(key))
                continue;
            int v;
            if (!TryInt(MemberText(push, key), out v))
                return "the values push's " + key + " is no integer";
            if (key == T.ValueExtraSlots && (v < 0 || v > 3))
                return "the values push's extra slot count is not 0 to 3";
            if (key == T.ValueCountdown && v < -1)
                return "the values push's countdown is below -1";
        }
        return null;
    }

    // Parses a pushed text as JSON; null (with the reason) when it is none.
    public static JsonData ParsePush(string text, out string why)
    {
        why = null;
        try
        {
            JsonData value = JsonText.Parse(text);
            if (value == null)
                why = "the push is empty";
            return value;
        }
        catch (Exception)
        {
            why = "the push is no JSON";
            return null;
        }
    }
}
