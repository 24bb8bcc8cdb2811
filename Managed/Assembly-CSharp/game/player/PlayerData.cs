using System;
using GameJson;

// The signed-in player's own record: a view of the player answer's data
// object, read and changed in place (never sent back). Most setters raise
// the changed mark; the session's one-second tick turns a raised mark into
// one message to the open screens.
public class PlayerData
{
    public readonly JsonData node;
    int m_Local1 = -1;
    int m_Local2;
    int m_Local3;
    bool m_Changed = true;

    // Threshold (column 0) and value (column 1) rows, rising by threshold.
    static readonly int[,] s_Table1 = { { 0, 1 }, { 100, 2 }, { 300, 3 }, { 600, 4 }, { 1000, 5 }, { 1500, 6 }, { 2100, 7 }, { 2800, 8 } };
    static readonly int[,] s_Table2 = { { 0, 1 }, { 50, 2 }, { 150, 3 }, { 300, 4 } };
    static readonly int[,] s_Table3 = { { 0, 0 }, { 10, 1 }, { 30, 2 }, { 60, 3 } };

    public PlayerData(JsonData data)
    {
        node = data;
    }

    public bool IsChanged() { return m_Changed; }

    // Raised by the writers of other views of the same record (the home
    // screens' profile, the balances of a purchase or claim answer), so that
    // the next tick tells the open screens as it does for this record's own
    // setters.
    public void RaiseChanged() { m_Changed = true; }

    void StoreInt(string name, int value, bool mark)
    {
        RecordRead.SetInt(node, name, value);
        if (mark)
            m_Changed = true;
    }

    void CompareInt(string name, int current, int value, bool mark)
    {
        if (current != value)
            StoreInt(name, value, mark);
    }

    void CompareText(string name, string current, string value, bool mark)
    {
        if (string.Equals(current, value, StringComparison.Ordinal))
            return;
        RecordRead.SetText(node, name, value);
        if (mark)
            m_Changed = true;
    }

    // The comparison uses the value as given; a negative one is stored as 0.
    void CompareClamped(string name, int current, int value)
    {
        if (current != value)
            StoreInt(name, value < 0 ? 0 : value, true);
    }

    void StoreSentinel(string name, int current, int value)
    {
        if (current == value)
            return;
        if (value == -1)
            RecordRead.SetText(node, name, ProtocolNames.Player.Sentinel);
        else
            RecordRead.SetInt(node, name, value);
        m_Changed = true;
    }

    public int GetMember01() { return RecordRead.IntOrZeroIfZero(node, ProtocolNames.Player.Member01); }
    public string GetId() { return RecordRead.Text(node, ProtocolNames.Player.Id); }
    public int GetMember04() { return RecordRead.IntOrZeroIfZero(node, ProtocolNames.Player.Member04); }
    internal void SetMember04(int value) { StoreInt(ProtocolNames.Player.Member04, value, true); }
    public string GetName() { return RecordRead.Text(node, ProtocolNames.Player.Name); }
    public void SetName(string value) { CompareText(ProtocolNames.Player.Name, GetName(), value, true); }
    public int GetMember06() { return RecordRead.IntOrZeroIfAbsent(node, ProtocolNames.Player.Member06); }
    internal void SetMember06(int value) { CompareInt(ProtocolNames.Player.Member06, GetMember06(), value, true); }
    internal string GetMotto() { return RecordRead.Text(node, ProtocolNames.Player.Motto); }
    internal void SetMotto(string value) { CompareText(ProtocolNames.Player.Motto, GetMotto(), value, true); }
    internal int GetMember08() { return RecordRead.IntOrZeroIfAbsent(node, ProtocolNames.Player.Member08); }
    internal void SetMember08(int value) { CompareInt(ProtocolNames.Player.Member08, GetMember08(), value, true); }
    public int GetCountA() { return RecordRead.Int(node, ProtocolNames.Player.CountA); }
    public int GetCountB() { return RecordRead.Int(node, ProtocolNames.Player.CountB); }
    public int GetLevel() { return RecordRead.Int(node, ProtocolNames.Player.Level); }
    public void SetLevel(int value) { CompareInt(ProtocolNames.Player.Level, GetLevel(), value, true); }
    public int GetMember12() { return RecordRead.IntUnlessPresent(node, ProtocolNames.Player.Member12); }
    public int GetMember13() { return RecordRead.IntUnlessPresent(node, ProtocolNames.Player.Member13); }
    internal string GetMember14() { return RecordRead.Text(node, ProtocolNames.Player.Member14); }
    internal string GetMember15() { return RecordRead.Text(node, ProtocolNames.Player.Member15); }
    public int GetValue2() { return RecordRead.Int(node, ProtocolNames.Player.Value2); }
    public void SetValue2(int value) { CompareInt(ProtocolNames.Player.Value2, GetValue2(), value, true); }
    internal int GetMember17() { return RecordRead.Int(node, ProtocolNames.Player.Member17); }
    internal void SetMember17(int value) { CompareInt(ProtocolNames.Player.Member17, GetMember17(), value, true); }
    internal int GetMember18() { return RecordRead.Int(node, ProtocolNames.Player.Member18); }
    internal void SetMember18(int value) { CompareInt(ProtocolNames.Player.Member18, GetMember18(), value, true); }
    internal int GetMember19() { return RecordRead.Int(node, ProtocolNames.Player.Member19); }
    internal void SetMember19(int value) { CompareInt(ProtocolNames.Player.Member19, GetMember19(), value, true); }
    internal int GetMember21() { return RecordRead.IntOrZeroIfAbsent(node, ProtocolNames.Player.Member21); }
    internal void SetMember21(int value) { CompareInt(ProtocolNames.Player.Member21, GetMember21(), value, true); }
    internal int GetMember22() { return RecordRead.Int(node, ProtocolNames.Player.Member22); }
    internal void SetMember22(int value) { CompareInt(ProtocolNames.Player.Member22, GetMember22(), value, true); }
    public int GetCurrency() { return RecordRead.Int(node, ProtocolNames.Player.Currency); }
    public void SetCurrency(int value) { CompareInt(ProtocolNames.Player.Currency, GetCurrency(), value, true); }
    internal int GetMember24() { return RecordRead.Int(node, ProtocolNames.Player.Member24); }
    internal void SetMember24(int value) { CompareInt(ProtocolNames.Player.Member24, GetMember24(), value, true); }
    public string GetMember25() { return RecordRead.Text(node, ProtocolNames.Player.Member25); }
    public void SetMember25(string value) { CompareText(ProtocolNames.Player.Member25, GetMember25(), value, false); }
    internal int GetMember26() { return RecordRead.Int(node, ProtocolNames.Player.Member26); }
    internal void SetMember26(int value) { CompareInt(ProtocolNames.Player.Member26, GetMember26(), value, false); }
    public int GetMember29() { return RecordRead.Int(node, ProtocolNames.Player.Member29); }
    public void SetMember29(int value) { CompareClamped(ProtocolNames.Player.Member29, GetMember29(), value); }
    internal int GetMember30() { return RecordRead.Int(node, ProtocolNames.Player.Member30); }
    internal int GetMember31() { return RecordRead.Int(node, ProtocolNames.Player.Member31); }
    internal int GetMember32() { return RecordRead.Int(node, ProtocolNames.Player.Member32); }
    internal void SetMember32(int value) { CompareInt(ProtocolNames.Player.Member32, GetMember32(), value, true); }
    internal int GetMember33() { return RecordRead.Int(node, ProtocolNames.Player.Member33); }
    internal void SetMember33(int value) { CompareInt(ProtocolNames.Player.Member33, GetMember33(), value, true); }
    public int GetGain1() { return RecordRead.Int(node, ProtocolNames.Player.Gain1); }
    internal int GetMember35() { return RecordRead.Int(node, ProtocolNames.Player.Member35); }
    internal void SetMember35(int value) { CompareInt(ProtocolNames.Player.Member35, GetMember35(), value, true); }
    internal int GetMember36() { return RecordRead.IntOrZeroIfAbsent(node, ProtocolNames.Player.Member36); }
    internal void SetMember36(int value) { CompareInt(ProtocolNames.Player.Member36, GetMember36(), value, true); }
    public int GetGain3() { return RecordRead.Int(node, ProtocolNames.Player.Gain3); }
    internal int GetMember38() { return RecordRead.Int(node, ProtocolNames.Player.Member38); }
    internal void SetMember38(int value) { CompareInt(ProtocolNames.Player.Member38, GetMember38(), value, true); }
    public int GetGain2() { return RecordRead.Int(node, ProtocolNames.Player.Gain2); }
    internal void SetGain2(int value) { CompareInt(ProtocolNames.Player.Gain2, GetGain2(), value, true); }
    public int GetKind() { return RecordRead.Int(node, ProtocolNames.Player.Kind); }
    public int GetResetMark() { return RecordRead.Int(node, ProtocolNames.Player.ResetMark); }
    internal int GetMember42() { return RecordRead.Int(node, ProtocolNames.Player.Member42); }
    internal void SetMember42(int value) { CompareInt(ProtocolNames.Player.Member42, GetMember42(), value, true); }
    internal string GetMember43() { return RecordRead.Text(node, ProtocolNames.Player.Member43); }
    internal string GetMember44() { return RecordRead.Text(node, ProtocolNames.Player.Member44); }
    internal int GetMember45() { return RecordRead.Int(node, ProtocolNames.Player.Member45); }
    internal void SetMember45(int value) { CompareInt(ProtocolNames.Player.Member45, GetMember45(), value, true); }
    internal int GetMember46() { return RecordRead.Int(node, ProtocolNames.Player.Member46); }
    internal bool GetMember47() { return RecordRead.Flag(node, ProtocolNames.Player.Member47); }
    internal void SetMember47(bool value) { StoreInt(ProtocolNames.Player.Member47, value ? 1 : 0, true); }
    internal bool GetMember48() { return RecordRead.Flag(node, ProtocolNames.Player.Member48); }
    internal void SetMember48(bool value) { StoreInt(ProtocolNames.Player.Member48, value ? 1 : 0, true); }
    internal string GetMember49() { return RecordRead.Text(node, ProtocolNames.Player.Member49); }
    internal void SetMember49(string value) { RecordRead.SetText(node, ProtocolNames.Player.Member49, value); }

    // The members the screens read and change by name. The server leaves
    // most of them out of a new player's record, so each reads 0 (or the
    // empty text) while it is missing or holds no decimal integer.
    int Optional(string name) { return OwnedItems.OptionalInt(node, name); }
    string OptionalText(string name) { return RecordRead.TextOrEmpty(node, name); }
    void Compare(string name, int value) { if (!node.HasKey(name) || Optional(name) != value) StoreInt(name, value, true); }

    public string GetAccountName() { return OptionalText(ProtocolNames.Login.AccountFirst); }
    public string GetAvatarId() { return OptionalText(ProtocolNames.Cards.PlayerAvatar); }
    public string GetActiveLineup() { return OptionalText(ProtocolNames.Cards.PlayerActiveLineup); }
    public void SetActiveLineup(string key) { CompareText(ProtocolNames.Cards.PlayerActiveLineup, node.HasKey(ProtocolNames.Cards.PlayerActiveLineup) ? GetActiveLineup() : null, key ?? "", true); }
    public string GetNoticePicture() { return OptionalText(ProtocolNames.Activity.NoticePicture); }
    public string GetNoticeLink() { return OptionalText(ProtocolNames.Activity.NoticeLink); }
    public int GetExp() { return Optional(ProtocolNames.Cards.OwnedExp); }
    public void SetExp(int value) { Compare(ProtocolNames.Cards.OwnedExp, value); }
    public int GetLevelStartExp() { return Optional(ProtocolNames.Cards.PlayerLevelExp); }
    public void SetLevelStartExp(int value) { Compare(ProtocolNames.Cards.PlayerLevelExp, value); }

    // The experience at which the next level starts; the top level keeps the
    // fixed top-level text, which reads -1.
    public int GetNextLevelExp()
    {
        string text = OptionalText(ProtocolNames.Player.NextLevelExp);
        return text == ProtocolNames.Player.Sentinel ? -1 : Optional(ProtocolNames.Player.NextLevelExp);
    }

    public void SetNextLevelExp(int value)
    {
        if (node.HasKey(ProtocolNames.Player.NextLevelExp))
            StoreSentinel(ProtocolNames.Player.NextLevelExp, GetNextLevelExp(), value);
        else
            StoreSentinel(ProtocolNames.Player.NextLevelExp, value == -1 ? 0 : -1, value);
    }

    public int GetCostLimit() { return Optional(ProtocolNames.Cards.PlayerCostLimit); }
    public int GetCounterA() { return Optional(ProtocolNames.Cards.PlayerCounterA); }
    public int GetCounterB() { return Optional(ProtocolNames.Cards.PlayerCounterB); }
    // Currency A is the coins balance; currency B, the gems, is GetCurrency.
    public int GetCurrencyA() { return Optional(ProtocolNames.Screens.Coins); }
    public void SetCurrencyA(int value) { Compare(ProtocolNames.Screens.Coins, value); }
    public int GetChallengeCount() { return Optional(ProtocolNames.Battle.ChallengeCount); }
    public void SetChallengeCount(int value) { Compare(ProtocolNames.Battle.ChallengeCount, value); }
    public int GetPrivilege() { return Optional(ProtocolNames.Battle.PlayerPrivilege); }
    public int GetSecondaryCount() { return Optional(ProtocolNames.Strengthen.SecondaryMember); }
    public void SetSecondaryCount(int value) { Compare(ProtocolNames.Strengthen.SecondaryMember, value); }
    public int GetSignInDays() { return Optional(ProtocolNames.Activity.SignInDays); }
    public int GetNewItemCount() { return Optional(ProtocolNames.Screens.NewItemCount); }
    public int GetClaimCountdown() { return Optional(ProtocolNames.Activity.ClaimCountdown); }
    public int GetNoticeFlag() { return Optional(ProtocolNames.Activity.NoticeFlag); }
    // The title flag is the kind member: it picks the second name prefix of
    // the marquee and the avatar's variant; the avatar flag is its opposite.
    public int GetTitleFlag() { return Optional(ProtocolNames.Player.Kind); }
    public bool GetAvatarFlag() { return GetTitleFlag() == 0; }
    public bool IsEventActive() { return Optional(ProtocolNames.Battle.EventActiveMember) == 1; }
    public void SetEventActive(bool active) { StoreInt(ProtocolNames.Battle.EventActiveMember, active ? 1 : 0, true); }

    // The tracking list (only its element count is read), or none.
    public JsonData GetTrackingList()
    {
        JsonData list = node.Find(ProtocolNames.Battle.TrackingMember);
        return list != null && list.IsArray() ? list : null;
    }

    // The card group the player bought last, kept as the id's text.
    public void SetCurrentGroup(string groupId)
    {
        RecordRead.SetText(node, ProtocolNames.Shops.CurrentGroupMember, groupId ?? "");
    }

    public bool IsKindZero() { return GetKind() == 0; }
    public bool IsKindOne() { return GetKind() == 1; }

    // Member 27: an integer inside a sub-object; 0 while the sub-object is
    // missing, which the setter creates.
    public int GetSubValue()
    {
        JsonData sub = node.Find(ProtocolNames.Player.SubValue);
        return sub == null ? 0 : RecordRead.Int(sub, ProtocolNames.Player.SubValueMember);
    }

    public void SetSubValue(int value)
    {
        if (GetSubValue() == value)
            return;
        JsonData sub = node.Find(ProtocolNames.Player.SubValue);
        if (sub == null || !sub.IsObject())
        {
            sub = JsonData.SetKind(JsonKind.Object);
            node.SetMember(ProtocolNames.Player.SubValue, sub);
        }
        RecordRead.SetInt(sub, ProtocolNames.Player.SubValueMember, value);
        m_Changed = true;
    }

    // Member 28: names to integers held as texts.
    public JsonData GetMap() { return node.Find(ProtocolNames.Player.Map); }

    public int GetMapValue(string name)
    {
        JsonData map = GetMap();
        if (map == null || map.Count() == 0 || !map.HasKey(name))
            return 0;
        return RecordRead.ParseInt(JsonText.ToDisplayString(map.Find(name)), name);
    }

    // Raises a map value, never lowers it, and leaves the changed mark.
    public void RaiseMapValue(string name, int value)
    {
        JsonData map = GetMap();
        if (map == null || map.Count() == 0)
            node.SetMember(ProtocolNames.Player.Map, JsonText.Parse(ProtocolNames.Player.MapInitial));
        if (GetMapValue(name) < value)
            GetMap().SetMember(name, JsonText.FromString(RecordRead.Decimal(value)));
    }

    internal int GetLocal1() { return m_Local1; }

    internal void SetLocal1(int value)
    {
        m_Local1 = value;
        m_Changed = true;
    }

    public int GetLocal2() { return m_Local2; }
    public void SetLocal2(int value) { SetLocal(ref m_Local2, value); }
    internal int GetLocal3() { return m_Local3; }
    internal void SetLocal3(int value) { SetLocal(ref m_Local3, value); }

    void SetLocal(ref int field, int value)
    {
        if (field == value)
            return;
        field = value < 0 ? 0 : value;
        m_Changed = true;
    }

    // One message to the open screens per raised mark.
    public void NotifyChanged()
    {
        if (!m_Changed)
            return;
        PlayerLog.notify(ProtocolNames.Messages.OnPlayerChanged);
        m_Changed = false;
    }

    public static int TierOf1(int value) { return TierOf(s_Table1, value); }
    public static int TierOf2(int value) { return TierOf(s_Table2, value); }
    public static int TierOf3(int value) { return TierOf(s_Table3, value); }
    public static int NextThreshold1(int value) { return NextThreshold(s_Table1, value, int.MaxValue); }
    public static int NextThreshold2(int value) { return NextThreshold(s_Table2, value, s_Table2[0, 0]); }

    public static int TierOf(int[,] table, int value)
    {
        int result = 0;
        for (int i = 0; i < table.GetLength(0); ++i)
        {
            if (table[i, 0] > value)
                break;
            result = table[i, 1];
        }
        return result;
    }

    // The threshold after the highest one the value reached; `beyond` when it
    // reached the last (or, on a table that does not start low, none).
    public static int NextThreshold(int[,] table, int value, int beyond)
    {
        int rows = table.GetLength(0);
        if (value >= table[rows - 1, 0])
            return beyond;
        for (int i = rows - 2; i >= 0; --i)
            if (value >= table[i, 0])
                return table[i + 1, 0];
        return beyond;
    }
}
