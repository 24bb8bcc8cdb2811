using System;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using Card = ProtocolNames.CardTemplate;
using Group = ProtocolNames.GroupDefinition;
using Param = ProtocolNames.GameParams;
using Part = ProtocolNames.StepPart;
using Rune = ProtocolNames.RuneTemplate;
using Skill = ProtocolNames.SkillTemplate;
using Step = ProtocolNames.StepDefinition;

// A table row that the record classes cannot read: a member that is missing
// where the record needs it, a number that is not a decimal 32-bit integer,
// or a position outside its list. The tables refuse the whole content that
// holds such a row, so lookups never meet a half-built record.
public class DataRecordError : FormatException
{
    public DataRecordError(string message) : base(message) { }
}

// Where the data records and tables write their lines: the engine log and
// the debug console. Kept in one place so the plain record logic also runs
// where no engine is present (the engine-free tests read the lines here).
public static class DataLog
{
    public static Action<string> engine = text => Debug.Log(text);
    public static Action<string> console = text => DebugConsole.Log(text);
    // Refusals also go to the engine log, so they are seen without a console.
    public static Action<string> consoleAlt = text => {
        Debug.LogWarning(text);
        DebugConsole.LogTimedAlt(text);
    };
}

// Typed reads of one member of a table row.
public static class DataMember
{
    public static JsonData Node(JsonData row, string name) { return row == null ? null : row.Find(name); }

    public static string Text(JsonData row, string name)
    {
        JsonData member = Node(row, name);
        if (member == null)
            throw new DataRecordError("the row has no member " + name);
        string text = member.ToText();
        if (text == null)
            throw new DataRecordError("the member " + name + " holds no value");
        return text;
    }

    public static int Int(JsonData row, string name) { return ParseInt(Text(row, name), name); }

    internal static int ParseInt(string text, string what)
    {
        int value;
        if (text == null || !int.TryParse(text, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out value))
            throw new DataRecordError("the member " + what + " is not a decimal 32-bit integer: " + Shorten(text));
        return value;
    }

    // The elements of an array member parsed as integers; none when the member
    // is missing or no array. `skipEmpty` leaves 0 in the slot of an element
    // that is missing or empty text instead of refusing it.
    internal static int[] IntArray(JsonData row, string name, bool skipEmpty)
    {
        JsonData list = Node(row, name);
        if (list == null || !list.IsArray())
            return null;
        int[] values = new int[list.Count()];
        for (int i = 0; i < values.Length; ++i)
        {
            JsonData element = list.ItemAt(i);
            string text = element != null ? element.ToText() : null;
            if (skipEmpty && string.IsNullOrEmpty(text))
                continue;
            values[i] = ParseInt(text, name + "[" + i + "]");
        }
        return values;
    }

    static string Shorten(string text)
    {
        if (text == null)
            return "(none)";
        return text.Length > 40 ? text.Substring(0, 40) + "..." : text;
    }
}

// A card template of the card table.
public class CardInfo
{
    // Class-wide values the screens read: the highest grade,
    // the level cap (set by the template with key 1), the star count, and two
    // per-grade tables (data of the build).
    public const int GradeCount = 5;
    public const int StarCount = 10;
    public const int RareGrade = 5;
    public static int levelCap;
    public static readonly int[] GradeCostTable = { 1, 2, 3, 4, 6 };
    public static readonly int[] GradeBonusTable = { 0, 5, 10, 20, 40 };
    public const string LevelCapLine = "CardInfo: level cap ";
    // The level a strengthen target reaches before it needs to be advanced,
    // and the star factors (by stars - 1) of a material card's experience,
    // in tenths, and of a target card's fee per ten experience.
    public const int MaxLevel = 10;
    public static readonly int[] ExpFactors = { 10, 12, 15, 20, 30 };
    public static readonly int[] CostFactors = { 1, 3, 5, 8, 10 };

    public readonly JsonData node;
    public readonly int[] valuesA;
    public readonly int[] valuesB;
    public readonly int[] valuesC;

    public CardInfo(JsonData row)
    {
        node = row;
        valuesA = NonEmpty(DataMember.IntArray(row, Card.ArrayA, false));
        valuesB = NonEmpty(DataMember.IntArray(row, Card.ArrayB, false));
        valuesC = NonEmpty(DataMember.IntArray(row, Card.ArrayC, true));
        string key = GetKey();
        if (DataMember.ParseInt(key, Card.Key) == 1 && valuesC != null)
        {
            if (valuesC.Length == 11 || valuesC.Length == 16)
            {
                levelCap = valuesC.Length - 1;
                DataLog.engine(LevelCapLine + levelCap + " (key " + key + ")");
            }
        }
    }

    static int[] NonEmpty(int[] values) { return values != null && values.Length > 0 ? values : null; }

    public string GetKey() { return DataMember.Text(node, Card.Key); }
    public string GetName() { return DataMember.Text(node, Card.Name); }
    // The further text the card views show under the name; the unset text
    // when the member is missing.
    public string GetSlotText()
    {
        JsonData member = DataMember.Node(node, Card.M03);
        return member != null ? member.ToText() : ProtocolNames.Codes.UnsetValue;
    }
    public int GetValue() { return DataMember.Int(node, Card.M04); }
    public int GetGrade() { return DataMember.Int(node, Card.Grade); }
    public string GetTypeCode() { return DataMember.Text(node, Card.TypeCode); }
    // The experience the card gives as strengthening material before its
    // star factor; 0 when the member is missing.
    public int GetBaseExp() { return PieceRead.Int(node, ProtocolNames.Strengthen.CardBaseExp); }
    internal int GetPoints() { return DataMember.Int(node, Card.M07); }
    internal string GetCaption() { return DataMember.Text(node, Card.M08); }
    internal string GetM09() { return DataMember.Text(node, Card.M09); }
    // The three skill lists of the card (levels 0, 5 and 10 of the detail
    // panel's rows); a card without a list has the empty text.
    public string GetSkillListA() { return OptionalText(Card.M10); }
    public string GetSkillListB() { return OptionalText(Card.M11); }
    // The number of copies a player may own, as text: the none marker when
    // the member is missing; 0 or the marker mean unlimited.
    public string GetCopyLimit()
    {
        JsonData member = DataMember.Node(node, Card.M12);
        string text = member != null ? member.ToText() : null;
        return text ?? ProtocolNames.Codes.NoneMarker;
    }
    internal string GetM13() { return DataMember.Text(node, Card.M13); }
    public string GetSkillListC() { return OptionalText(Card.M14); }
    internal int GetM15() { return DataMember.Int(node, Card.M15); }
    // The card's cost in the lineup before the evolution bonus.
    public int GetCost() { return DataMember.Int(node, Card.M16); }
    internal int GetM17() { return DataMember.Int(node, Card.M17); }
    internal int GetM18() { return DataMember.Int(node, Card.M18); }
    internal int GetM19() { return DataMember.Int(node, Card.M19); }
    internal int GetM20() { return DataMember.Int(node, Card.M20); }
    internal string GetM21() { return DataMember.Text(node, Card.M21); }
    // The evolution rule: the target template id, an underscore and the
    // required count; the empty text for a card that does not evolve.
    public string GetEvolveRule() { return OptionalText(ProtocolNames.Strengthen.CardEvolveRule); }

    string OptionalText(string name)
    {
        JsonData member = DataMember.Node(node, name);
        string text = member != null ? member.ToText() : null;
        return text ?? "";
    }

    internal bool IsRare() { return GetGrade() >= RareGrade; }
}

// Card templates by grade descending, then type code descending, then key
// descending (each step b - a).
public class CardInfoComparer : IComparer<CardInfo>
{
    public int Compare(CardInfo a, CardInfo b)
    {
        int c = b.GetGrade() - a.GetGrade();
        if (c != 0)
            return c;
        c = DataMember.ParseInt(b.GetTypeCode(), Card.TypeCode) - DataMember.ParseInt(a.GetTypeCode(), Card.TypeCode);
        if (c != 0)
            return c;
        return DataMember.ParseInt(b.GetKey(), Card.Key) - DataMember.ParseInt(a.GetKey(), Card.Key);
    }
}

// An item (rune) template of the item table.
public class RuneInfo
{
    public const int GradeCount = 5;
    public static readonly int[] GradeValueTable = { 1, 2, 4, 8, 16 };
    // An item's stage count (stages 0 to 4), and the star factors (by
    // stars - 1) of a target item's fee per ten experience.
    public const int MaxLevel = 5;
    public static readonly int[] CostFactors = { 2, 4, 6, 8, 10 };

    public readonly JsonData node;
    public readonly int[] values;

    public RuneInfo(JsonData row)
    {
        node = row;
        values = DataMember.IntArray(row, Rune.Values, false);
        // The key is the table's index and the comparer's last step: a row
        // without a decimal key is refused here, not at the first sort.
        DataMember.ParseInt(GetKey(), Rune.Key);
    }

    public string GetKey() { return DataMember.Text(node, Rune.Key); }
    public string GetName() { return DataMember.Text(node, Rune.Name); }
    public int GetGrade() { return DataMember.Int(node, Rune.Grade); }
    public string GetTypeCode() { return DataMember.Text(node, Rune.TypeCode); }
    // The experience the item gives as strengthening material; 0 when the
    // member is missing.
    public int GetBaseExp() { return PieceRead.Int(node, ProtocolNames.Strengthen.RuneBaseExp); }
    // The skill ids of gear levels 0 to 4, joined by underscores; a level
    // without skills has the empty text.
    public string GetSkillList0() { return OptionalText(Rune.M05); }
    public string GetSkillList1() { return OptionalText(Rune.M06); }
    internal string GetM07() { return DataMember.Text(node, Rune.M07); }
    public string GetSkillList2() { return OptionalText(Rune.M08); }
    public string GetSkillList3() { return OptionalText(Rune.M09); }
    internal int GetM10() { return DataMember.Int(node, Rune.M10); }
    public int GetM12() { return DataMember.Int(node, Rune.M12); }
    internal int GetM13() { return DataMember.Int(node, Rune.M13); }
    public string GetSkillList4() { return OptionalText(Rune.M14); }

    string OptionalText(string name)
    {
        JsonData member = DataMember.Node(node, name);
        string text = member != null ? member.ToText() : null;
        return text ?? "";
    }

    // The description: the localised template filled with the description
    // member, the display name and accessor 10.
    public string GetDescription()
    {
        string template = TextTable.Instance().Get(ProtocolNames.TextKeys.RuneDescription) ?? ProtocolNames.TextKeys.RuneDescription;
        return DescribeWith(template);
    }

    internal string DescribeWith(string template)
    {
        return TextFormat.Fill(template, new object[] {
            DataMember.Text(node, Rune.Description), GetName(), GetM10().ToString(CultureInfo.InvariantCulture) });
    }
}

// Item templates ascending by (grade, type, key) folded into one number.
public class RuneInfoComparer : IComparer<RuneInfo>
{
    public int Compare(RuneInfo a, RuneInfo b)
    {
        long d = (long)(a.GetGrade() - b.GetGrade()) * 100000 +
                 (long)(DataMember.ParseInt(a.GetTypeCode(), Rune.TypeCode) - DataMember.ParseInt(b.GetTypeCode(), Rune.TypeCode)) * 1000 +
                 (DataMember.ParseInt(a.GetKey(), Rune.Key) - DataMember.ParseInt(b.GetKey(), Rune.Key));
        // Only the sign counts; a difference past 32 bits keeps its sign.
        return d > 0 ? 1 : d < 0 ? -1 : 0;
    }
}

// A skill of the skill table.
public class SkillData
{
    public readonly JsonData node;

    public SkillData(JsonData row) { node = row; }

    public string GetKey() { return DataMember.Text(node, Skill.Key); }
    public string GetName() { return DataMember.Text(node, Skill.M02); }
    internal int GetM03() { return DataMember.Int(node, Skill.M03); }
    // The number of the skill's icon picture.
    public int GetIconNumber() { return DataMember.Int(node, Skill.M04); }
    internal int GetM05() { return DataMember.Int(node, Skill.M05); }
    internal int GetM06() { return DataMember.Int(node, Skill.M06); }
    internal int GetM07() { return DataMember.Int(node, Skill.M07); }
    internal int GetM08() { return DataMember.Int(node, Skill.M08); }
    internal int GetM09() { return DataMember.Int(node, Skill.M09); }
    internal int GetM10() { return DataMember.Int(node, Skill.M10); }
    // The skill's description; the empty text when the skill has none.
    public string GetDescription()
    {
        JsonData member = node != null ? DataMember.Node(node, Skill.M11) : null;
        string text = member != null ? member.ToText() : null;
        return text ?? "";
    }
    // The grade that colours the skill in the strengthen options; 0 when the
    // skill has no grade number.
    public int GetGrade()
    {
        JsonData member = node != null ? DataMember.Node(node, ProtocolNames.Strengthen.SkillGrade) : null;
        string text = member != null ? member.ToText() : null;
        int value;
        return text != null && int.TryParse(text, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out value) ? value : 0;
    }
    public int GetM12() { return node != null && node.HasKey(Skill.M12) ? DataMember.Int(node, Skill.M12) : 0; }
    internal int GetM13() { return DataMember.Int(node, Skill.M13); }
}

// One part of a progress step; positions are 1-based in the data.
public class StepPart
{
    public readonly JsonData node;

    public StepPart(JsonData row) { node = row; }

    public string GetKey() { return DataMember.Text(node, Part.Key); }
    internal int GetPosition() { return DataMember.Int(node, Part.Position); }
    internal int GetM03() { return DataMember.Int(node, Part.M03); }
    public string GetM04() { return DataMember.Text(node, Part.M04); }
    internal string GetM05() { return DataMember.Text(node, Part.M05); }
    internal string GetM06() { return DataMember.Text(node, Part.M06); }
    internal string GetM07() { return DataMember.Text(node, Part.M07); }
    internal int GetM08() { return DataMember.Int(node, Part.M08); }
    internal int GetM09() { return DataMember.Int(node, Part.M09); }
    internal string GetM10() { return DataMember.Text(node, Part.M10); }
    internal string GetM11() { return DataMember.Text(node, Part.M11); }
    internal string GetM12() { return DataMember.Text(node, Part.M12); }
    internal string GetM13() { return DataMember.Text(node, Part.M13); }
    internal string GetHint() { return DataMember.Text(node, Part.M14); }
    internal string GetTip() { return DataMember.Text(node, Part.M15); }

    public bool HasText13() { return !string.IsNullOrEmpty(GetM13()); }
}

// Places list elements by a position member; a position outside the list,
// or two elements on one position, refuses the row.
static class DataPositions
{
    public static void Place<T>(T[] slots, int position, T item, string what) where T : class
    {
        if (position < 0 || position >= slots.Length)
            throw new DataRecordError(what + " position " + position + " lies outside the list of " + slots.Length);
        if (slots[position] != null)
            throw new DataRecordError(what + " position " + position + " is taken twice");
        slots[position] = item;
    }

    public static JsonData List(JsonData row, string name)
    {
        JsonData list = DataMember.Node(row, name);
        if (list != null && !list.IsArray())
            throw new DataRecordError("the member " + name + " is not a list");
        return list;
    }
}

// One step of a progress group, with its parts.
public class StepDefinition
{
    public readonly StepPart[] parts;
    public readonly JsonData node;

    public StepDefinition(JsonData row)
    {
        node = row;
        JsonData list = DataPositions.List(row, Step.Parts);
        if (list == null)
            return;
        parts = new StepPart[list.Count()];
        for (int i = 0; i < parts.Length; ++i)
        {
            StepPart part = new StepPart(list.ItemAt(i));
            DataPositions.Place(parts, part.GetPosition() - 1, part, "part");
        }
    }

    public string GetKey() { return DataMember.Text(node, Step.Key); }
    public string GetInfoText() { return DataMember.Text(node, Step.InfoText); }
    public string GetId() { return DataMember.Text(node, Step.Id); }
    internal int GetPosition() { return DataMember.Int(node, Step.Position); }
    public new int GetType() { return DataMember.Int(node, Step.Type); }
    internal string GetM06() { return DataMember.Text(node, Step.M06); }
    internal string GetM07() { return DataMember.Text(node, Step.M07); }
    internal string GetM08() { return DataMember.Text(node, Step.M08); }
    internal int GetM09() { return DataMember.Int(node, Step.M09); }
    internal int GetM10() { return DataMember.Int(node, Step.M10); }
    internal string GetM11() { return DataMember.Text(node, Step.M11); }
    internal string GetM12() { return DataMember.Text(node, Step.M12); }
    internal string GetM13() { return DataMember.Text(node, Step.M13); }
    public JsonData GetNotices() { return DataMember.Node(node, Step.Notices); }
    public JsonData GetFollowUpNotices() { return DataMember.Node(node, Step.FollowUpNotices); }

    public bool IsType0() { return GetType() == 0; }
    public bool IsType2() { return GetType() == 2; }
    public bool IsType3() { return GetType() == 3; }
    public bool IsType1Or2() { int type = GetType(); return type == 1 || type == 2; }

    public int GetPartCount() { return parts == null ? 0 : parts.Length; }
    public bool HasParts() { return GetPartCount() != 0; }

    public StepPart GetPart(int i) { return parts == null || i < 0 || i >= parts.Length ? null : parts[i]; }
}

// A progress group: its steps placed by their position member.
public class GroupDefinition
{
    public readonly StepDefinition[] steps;
    public readonly JsonData node;
    public readonly int lastSpecial = -1;
    public readonly int partTotal;

    public GroupDefinition(JsonData row)
    {
        node = row;
        JsonData list = DataPositions.List(row, Group.Steps);
        steps = new StepDefinition[list == null ? 0 : list.Count()];
        for (int i = 0; i < steps.Length; ++i)
        {
            StepDefinition step = new StepDefinition(list.ItemAt(i));
            int position = step.GetPosition();
            DataPositions.Place(steps, position, step, "step");
            if (step.GetType() == 2)
                lastSpecial = position;
            partTotal += step.GetPartCount();
        }
    }

    public string GetId() { return DataMember.Text(node, Group.Id); }
    public string GetInfoText() { return DataMember.Text(node, Group.InfoText); }
    internal int GetPosition() { return DataMember.Int(node, Group.Position); }
    internal int GetM04() { return DataMember.Int(node, Group.M04); }
    internal int GetM05() { return DataMember.Int(node, Group.M05); }
    internal int GetM06() { return DataMember.Int(node, Group.M06); }
    internal string GetM07() { return DataMember.Text(node, Group.M07); }
    internal string GetM08() { return DataMember.Text(node, Group.M08); }

    public StepDefinition GetStep(int i) { return steps == null || i < 0 || i >= steps.Length ? null : steps[i]; }
    public StepDefinition GetLastStep() { return steps == null || steps.Length == 0 ? null : steps[steps.Length - 1]; }
    public StepDefinition GetLastSpecial() { return GetStep(lastSpecial); }
    public int GetStepCount() { return steps == null ? 0 : steps.Length; }
    public int GetPartTotal() { return partTotal; }
}

// A list that keeps its elements ordered by the comparer given at
// construction; an element equal to one met in the search goes right after it.
public class SortedRecordList<T> : List<T>
{
    readonly IComparer<T> comparer;

    public SortedRecordList(IComparer<T> comparer) { this.comparer = comparer; }

    public new void Add(T item)
    {
        if (Count == 0)
        {
            base.Add(item);
            return;
        }
        int lo = 0, hi = Count;
        while (lo != hi)
        {
            int mid = (lo + hi) / 2;
            int c = comparer.Compare(item, this[mid]);
            if (c > 0)
                lo = mid + 1;
            else if (c < 0)
                hi = mid;
            else
                lo = hi = mid + 1;
        }
        if (lo >= Count)
            base.Add(item);
        else
            Insert(lo, item);
    }
}
