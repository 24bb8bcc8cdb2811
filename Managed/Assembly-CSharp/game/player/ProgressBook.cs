using System;
using System.Collections.Generic;
using GameJson;

// What the progress book reads of a group definition.
public class ProgressGroupInfo
{
    public string key;
    public int stepCount;
    // The position of the group's first step within the group.
    public int firstPosition;
    // The group that must be started (and reach the total) first; none for
    // a group without one.
    public string prerequisiteKey;
    public int requiredTotal;
}

// What the progress book reads of a step definition.
public class ProgressStepInfo
{
    public string key;
    public string groupKey;
    public int position;
    public bool opensGroup;
    // The previous step's key; none for a step without one.
    public string previousKey;
    public bool previousMustComplete;
    public int completingCount;
}

// The progress definition as the book reads it: the group definitions in
// table order and lookups by key, none for a key the table does not hold.
public static class ProgressDefinitions
{
    public static Func<IEnumerable<ProgressGroupInfo>> groups = () => TableLookups.Groups(SharedInstance<ProgressTable>.Instance());
    public static Func<string, ProgressGroupInfo> group = key =>
        key != null ? TableLookups.Group(SharedInstance<ProgressTable>.Instance().FindGroup(key)) : null;
    public static Func<string, ProgressStepInfo> step = key => TableLookups.Step(SharedInstance<ProgressTable>.Instance(), key);
}

// The steps of one group, each at its position in the group.
public class ProgressGroup
{
    public readonly string key;
    public readonly ProgressRecord[] slots;

    public ProgressGroup(string groupKey)
    {
        key = groupKey;
        ProgressGroupInfo info = ProgressDefinitions.group(groupKey);
        slots = new ProgressRecord[info != null && info.stepCount > 0 ? info.stepCount : 0];
    }

    public string GetKey() { return key; }

    // A record whose step has no definition or whose position lies outside
    // the group is not placed (false).
    public bool Put(ProgressRecord record)
    {
        ProgressStepInfo step = ProgressDefinitions.step(record.GetKey());
        if (step == null || step.position < 0 || step.position >= slots.Length)
            return false;
        slots[step.position] = record;
        return true;
    }

    public int SumProgress()
    {
        long sum = 0;
        foreach (ProgressRecord record in slots)
            if (record != null)
                sum += record.GetProgress();
        return (int)Math.Max(int.MinValue, Math.Min(int.MaxValue, sum));
    }

    public bool HeadStarted()
    {
        ProgressGroupInfo info = ProgressDefinitions.group(key);
        int first = info != null ? info.firstPosition : 0;
        if (first < 0 || first >= slots.Length)
            return false;
        return slots[first] != null && slots[first].GetProgress() > 0;
    }

    static ProgressBook SessionBook() { return PlayerSession.Instance().GetProgress(); }

    public bool PrerequisiteStarted() { return PrerequisiteStartedIn(SessionBook()); }

    public bool PrerequisiteComplete() { return PrerequisiteCompleteIn(SessionBook()); }

    // The same tests against a given book rather than the session's.
    public bool PrerequisiteStartedIn(ProgressBook book)
    {
        bool none;
        ProgressGroup p = PrerequisiteOf(book, out none);
        return none || (p != null && p.HeadStarted());
    }

    public bool PrerequisiteCompleteIn(ProgressBook book)
    {
        bool none;
        ProgressGroup p = PrerequisiteOf(book, out none);
        if (none)
            return true;
        ProgressGroupInfo info = ProgressDefinitions.group(key);
        return p != null && p.HeadStarted() && p.SumProgress() >= info.requiredTotal;
    }

    // The prerequisite group in the book; `none` when the table has no
    // prerequisite group for this one.
    ProgressGroup PrerequisiteOf(ProgressBook book, out bool none)
    {
        ProgressGroupInfo info = ProgressDefinitions.group(key);
        string p = info != null ? info.prerequisiteKey : null;
        none = p == null || ProgressDefinitions.group(p) == null;
        return none || book == null ? null : book.GetGroup(p);
    }

    public bool AnyDue()
    {
        foreach (ProgressRecord record in slots)
            if (record != null && record.IsDue())
                return true;
        return false;
    }
}

// The player's progress through the steps of the progress definition: the
// records of the progress answer by step key, placed into their groups.
public class ProgressBook : IAnswerRecord
{
    public JsonData node;
    public Dictionary<string, ProgressRecord> records;
    public Dictionary<string, ProgressGroup> groups;
    public int stamp;

    // A step key that occurs twice is an error of the answer; a record whose
    // group or step the definition does not hold, or whose position lies
    // outside its group, is kept by key but placed in no group (logged).
    public void Load(JsonData data)
    {
        node = data;
        records = new Dictionary<string, ProgressRecord>();
        groups = new Dictionary<string, ProgressGroup>();
        foreach (ProgressGroupInfo info in ProgressDefinitions.groups())
            if (info != null && info.key != null && !groups.ContainsKey(info.key))
                groups.Add(info.key, new ProgressGroup(info.key));
        if (data == null || !data.IsArray())
            return;
        for (int i = 0; i < data.Count(); ++i)
        {
            ProgressRecord record = new ProgressRecord(RecordOrder.ObjectAt(data, i, "progress"));
            RecordOrder.AddUnique(records, record.GetKey(), record, "step key");
            Place(record);
        }
    }

    void Place(ProgressRecord record)
    {
        ProgressGroup group = GetGroup(record.GetGroupKey());
        if (group == null || !group.Put(record))
            PlayerLog.warning("ProgressBook: the step " + record.GetKey() + " has no place in its group");
    }

    public ProgressRecord GetRecord(string key) { return CardGroup.Find(records, key); }
    public ProgressGroup GetGroup(string groupKey) { return CardGroup.Find(groups, groupKey); }
    public int GetCount() { return node != null && node.IsArray() ? node.Count() : 0; }

    public bool IsAvailable(string key)
    {
        if (key != null && records.ContainsKey(key))
            return true;
        ProgressStepInfo step = ProgressDefinitions.step(key);
        if (step == null)
            return false;
        ProgressGroup g = GetGroup(step.groupKey);
        if (step.opensGroup)
            return g != null && g.HeadStarted();
        if (step.previousKey == null)
            return false;
        ProgressStepInfo pd = ProgressDefinitions.step(step.previousKey);
        ProgressRecord pr = GetRecord(step.previousKey);
        if (step.previousMustComplete)
            return pr != null && pd != null && pr.GetProgress() >= pd.completingCount;
        if (pd == null)
            return true;
        return pr != null && pr.GetProgress() > 0;
    }

    // Starts a step locally before the next answer: progress 1, no due time.
    // The answer's node is left alone, so the count does not change. A key
    // without a definition adds nothing (false).
    public bool AddRecord(string key)
    {
        ProgressStepInfo step = ProgressDefinitions.step(key);
        if (step == null || records.ContainsKey(key))
            return false;
        JsonData fresh = JsonData.SetKind(JsonKind.Object);
        RecordRead.SetText(fresh, ProtocolNames.Records.StepKey, key);
        RecordRead.SetText(fresh, ProtocolNames.Records.GroupKey, step.groupKey);
        RecordRead.SetInt(fresh, ProtocolNames.Records.Progress, 1);
        RecordRead.SetInt(fresh, ProtocolNames.Records.DueTime, 0);
        ProgressRecord record = new ProgressRecord(fresh);
        records.Add(key, record);
        Place(record);
        return true;
    }
}
