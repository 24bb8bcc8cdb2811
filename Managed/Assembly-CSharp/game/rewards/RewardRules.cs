using System;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using R = ProtocolNames.Rewards;

// Where the reward screens' plain rules write their warnings: the debug
// console in the game, a list in the tests.
public static class RewardLog
{
    public static Action<string> warn = line => DebugConsole.Log(line);
}

// The reward and achievement screens' rules without the engine: the page
// starts, claim states, the rune window, the lit slots, the step ladder,
// the sums of the reward list, the achievement page window, button states
// and credits, and the reward table's names. Every number an answer gives
// is checked here before a screen uses it as an index or a count.
public static class RewardRules
{
    public const int PageSize = 10;
    public const int RuneSlots = 10;
    public const int SlotCount = 4;
    public const int MaxRewardRows = 10;
    public const int AchievementPage = 30;
    public const int TopStep = 10;

    internal static string Decimal(int value) { return value.ToString(CultureInfo.InvariantCulture); }

    static bool TryInt(JsonData node, string member, out int value)
    {
        value = 0;
        string text = node != null && node.HasKey(member) ? RecordRead.TextOrEmpty(node, member) : null;
        return text != null && RecordRead.TryParseInt(text, out value);
    }

    // ---- paged list ----

    // The start of the next page: the answer's number when it is a whole
    // number of zero or more; anything else ends the paging (0) with a log
    // line, so a hostile start never reaches a request.
    public static int NextStart(JsonData data)
    {
        int next;
        if (!TryInt(data, R.NextStart, out next) || next < 0)
        {
            if (data != null && data.HasKey(R.NextStart))
                RewardLog.warn(R.BadPageStart + RecordRead.TextOrEmpty(data, R.NextStart));
            return 0;
        }
        return next;
    }

    public static bool ShowsMore(int nextStart) { return nextStart > 0; }

    // ---- reward entry list ----

    public const int SpecialKind = 99;

    // The quality picture: the prefix and n + 1 written twice; a quality that
    // is no number, or one outside 0..8, gets no picture (null).
    public static string QualityPicture(JsonData entry)
    {
        int n;
        if (!TryInt(entry, R.EntryQuality, out n) || n < 0 || n > 8)
        {
            RewardLog.warn(R.BadQuality + RecordRead.TextOrEmpty(entry, R.EntryQuality));
            return null;
        }
        string twice = Decimal(n + 1);
        return R.QualityPrefix + twice + twice;
    }

    public static bool IsSpecial(JsonData entry)
    {
        int kind;
        return TryInt(entry, R.EntryKind, out kind) && kind == SpecialKind;
    }

    // What a state shows: the state picture's name (null for none) and
    // whether the claimed mark is shown. 0 claimable, 1 claimed, -1 closed.
    public static string StatePicture(int state)
    {
        return state == 0 ? R.StateOpenPicture : state == -1 ? R.StateDonePicture : null;
    }

    public static bool ShowsClaimedMark(int state) { return state == 1; }

    // The reward members of a claim answer that open a dialog, in their
    // order: text, card, card with amount. Three at most.
    public static List<string> DialogRewards(JsonData data)
    {
        List<string> kinds = new List<string>();
        foreach (string member in new[] { R.TextReward, R.CardReward, R.CardAmountReward })
            if (data != null && data.HasKey(member) && data.Find(member) != null)
                kinds.Add(member);
        return kinds;
    }

    // The first element of a card reward (an array, or the one object); none
    // for anything else.
    public static JsonData FirstCard(JsonData reward)
    {
        if (reward == null)
            return null;
        if (reward.IsArray())
            return reward.Count() > 0 ? reward.ItemAt(0) : null;
        return reward.IsObject() ? reward : null;
    }

    // ---- rune pick ----

    // The runes of classes 1 to 4, class by class, each in the result's order.
    public static List<T> RunesByClass<T>(IList<T> records, Func<T, string> classOf)
    {
        List<T> runes = new List<T>();
        for (int c = 1; c <= 4; ++c)
            foreach (T r in records)
                if (classOf(r) == Decimal(c))
                    runes.Add(r);
        return runes;
    }

    // The key selected after a tap on the row of `tapped`: a second tap on
    // the selected rune clears the choice.
    public static string Select(string selected, string tapped)
    {
        return !string.IsNullOrEmpty(selected) && selected == tapped ? null : tapped;
    }

    // ---- reward collect ----

    // The lit slots of an answer: indices 0..3 of its list; any other entry
    // is left out with a log line. Returns the highest lit index, or -1.
    public static int LitSlots(JsonData data, bool[] lit)
    {
        for (int i = 0; i < lit.Length; ++i)
            lit[i] = false;
        JsonData list = data != null && data.HasKey(R.LitSlots) ? data.Find(R.LitSlots) : null;
        int highest = -1;
        for (int i = 0; list != null && list.IsArray() && i < list.Count(); ++i)
        {
            int index;
            JsonData item = list.ItemAt(i);
            if (item == null || !RecordRead.TryParseInt(item.ToText(), out index) || index < 0 || index >= lit.Length)
            {
                RewardLog.warn(R.BadSlot + (item != null ? item.ToText() : "null"));
                continue;
            }
            lit[index] = true;
            highest = Math.Max(highest, index);
        }
        return highest;
    }

    public static bool SwitchesSlot(bool[] lit, int state, int index)
    {
        return index >= 0 && index < lit.Length && lit[index] && index != state;
    }

    // ---- step status ----

    public struct StepView
    {
        public string labelKey;
        public string extra;       // null: no amount
        public string image;       // null: the step image hidden
        public bool valid;
    }

    // The status label and step image for step s of the thresholds with the
    // base amount. A step outside 0..10, or one whose next threshold the
    // answer lacks, is refused (valid false) with a log line.
    public static StepView Status(int step, int[] thresholds, int baseAmount)
    {
        StepView v = new StepView();
        int count = thresholds != null ? thresholds.Length : 0;
        if (step == TopStep)
        {
            v.labelKey = R.StepTopKey;
            v.image = R.StepTopImage;
            v.valid = true;
            return v;
        }
        if (step < 0 || step > TopStep || step + 1 >= count)
        {
            RewardLog.warn(R.BadStep + Decimal(step) + " of " + Decimal(count));
            return v;
        }
        v.valid = true;
        long needed = (long)thresholds[step + 1] - baseAmount;
        v.extra = needed.ToString(CultureInfo.InvariantCulture);
        if (step == 0)
            v.labelKey = R.StepFirstKey;
        else
        {
            v.labelKey = R.StepNextKey;
            v.image = R.StepImagePrefix + Decimal(step);
        }
        return v;
    }

    // The thresholds of an answer, or null when the member is missing, is no
    // array, is longer than the ladder, or holds an element that is no number.
    public static int[] Thresholds(JsonData data)
    {
        JsonData list = data != null && data.HasKey(R.Thresholds) ? data.Find(R.Thresholds) : null;
        if (list == null || !list.IsArray() || list.Count() > TopStep + 2)
        {
            RewardLog.warn(R.BadThresholds + (list != null ? list.ToText() : "none"));
            return null;
        }
        int[] values = new int[list.Count()];
        for (int i = 0; i < values.Length; ++i)
            if (list.ItemAt(i) == null || !RecordRead.TryParseInt(list.ItemAt(i).ToText(), out values[i]))
            {
                RewardLog.warn(R.BadThresholds + list.ToText());
                return null;
            }
        return values;
    }

    public static int NextStep(int selected, int count) { return selected < count - 1 ? selected + 1 : selected; }

    public static int PreviousStep(int selected) { return selected > 1 ? selected - 1 : selected; }

    // The texts of the detail lines of the step: for each map key in order,
    // each entry whose step key is the step's decimal number. A step key that
    // is no number is an error of the answer: logged and left out.
    public static List<string> StepLines(Dictionary<string, Dictionary<string, JsonData>> map, List<string> order, int step)
    {
        List<string> lines = new List<string>();
        foreach (string k in order)
        {
            Dictionary<string, JsonData> entries;
            if (!map.TryGetValue(k, out entries))
                continue;
            foreach (KeyValuePair<string, JsonData> pair in entries)
            {
                int at;
                if (!int.TryParse(pair.Key, NumberStyles.None, CultureInfo.InvariantCulture, out at))
                {
                    RewardLog.warn(R.BadStepKey + pair.Key);
                    continue;
                }
                if (at == step)
                    lines.Add(RecordRead.TextOrEmpty(pair.Value, R.LineMember));
            }
        }
        return lines;
    }

    // ---- reward list ----

    // The summed amounts of the three resource kinds; other kinds add
    // nothing, and an amount that is no number (or a sum that would leave
    // 32 bits) is logged and left out.
    public static int[] Sums(JsonData list)
    {
        int[] sums = new int[3];
        string[] codes = { R.KindResource1, R.KindResource2, R.KindResource3 };
        for (int i = 0; list != null && list.IsArray() && i < list.Count(); ++i)
        {
            JsonData entry = list.ItemAt(i);
            int k = Array.IndexOf(codes, RecordRead.TextOrEmpty(entry, R.ListKind));
            if (k < 0)
                continue;
            int amount;
            if (!RecordRead.TryParseInt(RecordRead.TextOrEmpty(entry, R.ListAmount), out amount) || amount < 0 ||
                (long)sums[k] + amount > int.MaxValue)
            {
                RewardLog.warn(R.BadAmount + RecordRead.TextOrEmpty(entry, R.ListAmount));
                continue;
            }
            sums[k] += amount;
        }
        return sums;
    }

    public static int Add(int balance, int amount)
    {
        long sum = (long)balance + amount;
        return sum > int.MaxValue ? int.MaxValue : sum < int.MinValue ? int.MinValue : (int)sum;
    }

    // ---- achievements ----

    public static bool InPageWindow(int id, int page)
    {
        long first = (long)AchievementPage * (page - 1) + 1, last = (long)AchievementPage * page;
        return id >= first && id <= last;
    }

    public const int BelowTarget = 0, Claimable = 1, Claimed = 2;

    public static int ButtonState(int progress, string targetText, string claimedText)
    {
        int target;
        if (!RecordRead.TryParseInt(targetText, out target))
            target = int.MaxValue;
        if (progress < target)
            return BelowTarget;
        return claimedText != R.FlagText ? Claimable : Claimed;
    }

    // The tab press: the new mode (a second press of the current tab gives
    // mode 1).
    public static int PressTab(int mode, int tabMode) { return mode == tabMode ? 1 : tabMode; }

    // The profile member an achievement's reward type credits, or null.
    public static string CreditMember(string type)
    {
        if (type == R.TypeGems)
            return ProtocolNames.Player.Currency;
        if (type == R.FlagText)
            return ProtocolNames.Screens.Coins;
        if (type == R.TypeEnergy)
            return ProtocolNames.Screens.Energy;
        if (type == R.TypeThird)
            return R.ThirdCurrency;
        return null;
    }

    // ---- reward table ----

    // The item's object name: the order member in the three-digit format;
    // an order that is no number, or one outside 0..999, gets the position.
    public static string TableName(JsonData entry, int position)
    {
        int order;
        if (!RecordRead.TryParseInt(RecordRead.TextOrEmpty(entry, R.TableOrder), out order) || order < 0 || order > 999)
        {
            RewardLog.warn(R.BadOrder + RecordRead.TextOrEmpty(entry, R.TableOrder));
            order = position;
        }
        return order.ToString(R.TableFormat, CultureInfo.InvariantCulture);
    }

    // A star count within the star row (0..children).
    public static int Stars(int stars, int children) { return Math.Max(0, Math.Min(stars, children)); }

    // An icon path for an id that must be a whole number (IconPath reads it
    // as one); null for anything else.
    public static string IconFor(string id)
    {
        int n;
        if (string.IsNullOrEmpty(id) || !int.TryParse(id, NumberStyles.None, CultureInfo.InvariantCulture, out n))
            return null;
        return IconPath.ForId(id);
    }
}
