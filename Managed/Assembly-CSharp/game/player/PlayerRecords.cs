using System;
using GameJson;

// Thin views of one JSON object each: every accessor reads or writes its
// member of the shared node, so a change made through one record or
// collection is seen by every other one holding the same node.
public abstract class NodeRecord
{
    public readonly JsonData node;

    protected NodeRecord(JsonData data)
    {
        node = data;
    }

    protected string Text(string name) { return RecordRead.Text(node, name); }
    protected int Int(string name) { return RecordRead.Int(node, name); }
}

// One entry of the entry book.
public class ListedEntry : NodeRecord
{
    public ListedEntry(JsonData data) : base(data) { }

    public string GetKey() { return Text(ProtocolNames.Records.EntryKey); }
    internal string GetText1() { return Text(ProtocolNames.Player.Kind); }
    internal string GetText2() { return Text(ProtocolNames.Player.Motto); }
    public string GetText3() { return Text(ProtocolNames.Records.EntryText3); }
    public string GetOwnerId() { return Text(ProtocolNames.Records.OwnerId); }
    public string GetName() { return Text(ProtocolNames.Records.PeerName); }
    internal int GetInt1() { return Int(ProtocolNames.Records.EntryInt1); }
    internal int GetInt2() { return Int(ProtocolNames.Records.EntryInt2); }
    public int GetState() { return Int(ProtocolNames.Records.EntryState); }
    public bool IsStateTwo() { return GetState() == 2; }
    public bool IsStateZero() { return GetState() == 0; }
    internal string GetText4() { return Text(ProtocolNames.Records.EntryText4); }
    internal string GetText5() { return Text(ProtocolNames.Records.EntryText5); }
    internal string GetText6() { return Text(ProtocolNames.Records.EntryText6); }

    public string GetNote()
    {
        return node.HasKey(ProtocolNames.Records.EntryNote) ? Text(ProtocolNames.Records.EntryNote) : ProtocolNames.Records.EntryNoteDefault;
    }

    // The texts of the list member in order; none for an empty list.
    public string[] GetTextList()
    {
        JsonData list = node.Find(ProtocolNames.Records.EntryTexts);
        if (list == null || list.Count() <= 0)
            return null;
        string[] texts = new string[list.Count()];
        for (int i = 0; i < texts.Length; ++i)
            texts[i] = JsonText.ToDisplayString(list.ItemAt(i));
        PlayerLog.engine(JsonText.Write(list));
        return texts;
    }

    internal int GetInt3() { return Int(ProtocolNames.Records.EntryInt3); }
    internal int GetInt4() { return Int(ProtocolNames.Records.EntryInt4); }
    public int GetMode() { return Int(ProtocolNames.Records.EntryMode); }
    public bool IsModeTwo() { return GetMode() == 2; }
    internal int GetInt5() { return Int(ProtocolNames.Records.EntryInt5); }
}

// An owned card.
public class CardData : NodeRecord
{
    public CardData(JsonData data) : base(data) { }

    public string GetId() { return Text(ProtocolNames.Records.CardId); }
    public string GetTemplateId() { return Text(ProtocolNames.Records.TemplateId); }
    public string GetOwnerId() { return Text(ProtocolNames.Records.OwnerId); }
    public int GetLevel() { return Int(ProtocolNames.Records.Level); }
    public int GetOptionA() { return RecordRead.IntUnlessPresent(node, ProtocolNames.Records.OptionA); }
    public int GetOptionB() { return RecordRead.IntUnlessPresent(node, ProtocolNames.Records.OptionB); }
    public string GetOptionText() { return RecordRead.TextOrEmpty(node, ProtocolNames.Records.OptionText); }
    public int GetOptionC() { return RecordRead.IntUnlessPresent(node, ProtocolNames.Records.OptionC); }
    public int GetValue2() { return RecordRead.IntOrZeroIfAbsent(node, ProtocolNames.Records.Value2); }

    public void SetLevelPair(string id, int level, int value2)
    {
        RecordRead.SetInt(node, ProtocolNames.Records.Level, level);
        RecordRead.SetInt(node, ProtocolNames.Records.Value2, value2);
    }

    public void SetOptions(string id, int a, int b, int c)
    {
        RecordRead.SetInt(node, ProtocolNames.Records.OptionB, b);
        RecordRead.SetInt(node, ProtocolNames.Records.OptionA, a);
        RecordRead.SetInt(node, ProtocolNames.Records.OptionC, c);
    }
}

// An owned item.
public class ItemData : NodeRecord
{
    public ItemData(JsonData data) : base(data) { }

    public string GetId() { return Text(ProtocolNames.Records.ItemId); }
    public string GetTemplateId() { return Text(ProtocolNames.Records.TemplateId); }
    public string GetOwnerId() { return Text(ProtocolNames.Records.OwnerId); }
    public int GetLevel() { return Int(ProtocolNames.Records.Level); }
    public int GetValue2() { return Int(ProtocolNames.Records.Value2); }

    public void SetLevelPair(string id, int level, int value2)
    {
        RecordRead.SetInt(node, ProtocolNames.Records.Level, level);
        RecordRead.SetInt(node, ProtocolNames.Records.Value2, value2);
    }
}

// Another player as the peer list shows them.
public class PeerData : NodeRecord
{
    public PeerData(JsonData data) : base(data) { }

    public string GetId() { return Text(ProtocolNames.Records.OwnerId); }
    public string GetName() { return Text(ProtocolNames.Records.PeerName); }
    public int GetLevel() { return Int(ProtocolNames.Records.Level); }
    internal int GetInt1() { return Int(ProtocolNames.Records.PeerInt1); }
    internal string GetText1() { return Text(ProtocolNames.Player.Kind); }
    internal string GetText2() { return Text(ProtocolNames.Player.Motto); }
    public string GetText3() { return Text(ProtocolNames.Records.PeerText3); }
    internal string GetText4() { return Text(ProtocolNames.Records.PeerText4); }
    internal string GetText5() { return Text(ProtocolNames.Player.Member22); }
    public int GetPairFirst() { return Int(ProtocolNames.Records.PairFirst); }
    public int GetPairSecond() { return Int(ProtocolNames.Records.PairSecond); }
    public int GetCountA() { return Int(ProtocolNames.Records.PeerCountA); }
    public int GetCountB() { return Int(ProtocolNames.Records.PeerCountB); }
    public bool GetFlagA() { return RecordRead.Flag(node, ProtocolNames.Records.PeerFlagA); }
    public bool GetFlagB() { return RecordRead.Flag(node, ProtocolNames.Records.PeerFlagB); }
    public void SetFlagA(bool value) { RecordRead.SetInt(node, ProtocolNames.Records.PeerFlagA, value ? 1 : 0); }
    public void SetFlagB(bool value) { RecordRead.SetInt(node, ProtocolNames.Records.PeerFlagB, value ? 1 : 0); }

    public string GetPairText() { return PairText(GetPairFirst(), GetPairSecond()); }

    public float GetPercent() { return Percent(GetCountA(), GetCountB()); }

    public static string PairText(int first, int second)
    {
        return RecordRead.Decimal(first) + ProtocolNames.Records.PairSeparator + RecordRead.Decimal(second);
    }

    // The integer share of count A in both counts; 0 when both are 0. The
    // sum is taken in 64 bits so that large counts cannot overflow.
    public static float Percent(int countA, int countB)
    {
        long total = (long)countA + countB;
        if (total == 0)
            return 0f;
        return (float)(100L * countA / total);
    }
}

// What the socket channel's request builders read.
public class SocketIdentity : NodeRecord
{
    public SocketIdentity(JsonData data) : base(data) { }

    public int GetUserNumber() { return Int(ProtocolNames.Records.UserNumber); }
    public string GetText() { return Text(ProtocolNames.Records.PeerText4); }
    public int GetValue1() { return Int(ProtocolNames.Records.IdentityValue1); }
    public int GetValue2() { return Int(ProtocolNames.Records.IdentityValue2); }
}

// One step of the player's progress.
public class ProgressRecord : NodeRecord
{
    public ProgressRecord(JsonData data) : base(data) { }

    public virtual string GetKey() { return Text(ProtocolNames.Records.StepKey); }
    public string GetGroupKey() { return Text(ProtocolNames.Records.GroupKey); }
    public int GetProgress() { return Int(ProtocolNames.Records.Progress); }
    public void SetProgress(int value) { RecordRead.SetInt(node, ProtocolNames.Records.Progress, value); }
    public int GetDueTime() { return Int(ProtocolNames.Records.DueTime); }
    public void SetDueTime(int value) { RecordRead.SetInt(node, ProtocolNames.Records.DueTime, value); }

    public bool IsDue() { return IsDueAt(Common.UnixNow()); }

    public bool IsDueAt(long now)
    {
        int due = GetDueTime();
        return due > 0 && now >= due;
    }

    public void ClearDueUnless(bool keep)
    {
        if (!keep)
            SetDueTime(0);
    }
}
