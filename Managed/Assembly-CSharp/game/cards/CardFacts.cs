using System.Globalization;
using GameJson;
using KorvaEngine;

// What the card screens read of a card template, read once and checked: a
// template whose members are missing or no numbers gives none (with a log
// line), never an exception in the middle of filling a view. The roles are:
// the key (id), the name, the grade (the star count), the type text, the
// cost, the copy limit (text; 0 or missing means unlimited), the two
// per-level stat arrays A and B, the slot text, the experience table
// (array C) and the three skill lists (missing lists are empty).
public class CardFace
{
    public string slotText;
    public int[] expTable;
    public string skillListA;
    public string skillListB;
    public string skillListC;
    public string id;
    public string name;
    public string type;
    public int cost;
    public int stars;
    public int copyLimit;
    public int[] statsA;
    public int[] statsB;
    // The template's record, which names the card in the picture's failure
    // line.
    public JsonData record;

    public static CardFace Find(string templateId)
    {
        if (templateId == null)
            return null;
        return Of(DataTable.Instance().Find(templateId));
    }

    public static CardFace Of(CardInfo info)
    {
        if (info == null)
            return null;
        try
        {
            CardFace face = new CardFace();
            face.id = info.GetKey();
            face.record = info.node;
            face.name = info.GetName();
            face.type = info.GetTypeCode();
            face.cost = info.GetCost();
            face.stars = info.GetGrade();
            face.copyLimit = CopyLimitOf(info);
            face.statsA = info.valuesA;
            face.statsB = info.valuesB;
            face.slotText = info.GetSlotText();
            face.expTable = info.valuesC;
            face.skillListA = info.GetSkillListA();
            face.skillListB = info.GetSkillListB();
            face.skillListC = info.GetSkillListC();
            return face;
        }
        catch (DataRecordError error)
        {
            CardLog.Warn(ProtocolNames.Cards.BadTemplate + error.Message);
            return null;
        }
    }

    internal static string OptionalText(JsonData row, string name)
    {
        JsonData member = DataMember.Node(row, name);
        string text = member != null ? member.ToText() : null;
        return text ?? "";
    }

    // The copy limit's text parsed; a missing member or the one-character
    // missing mark count as 0 (unlimited).
    static int CopyLimitOf(CardInfo info)
    {
        string text = info.GetCopyLimit();
        if (text == ProtocolNames.Codes.NoneMarker)
            return 0;
        return DataMember.ParseInt(text, ProtocolNames.CardTemplate.M12);
    }

    // The stat of a level, or none when the level lies outside the table.
    internal static bool TryStat(int[] stats, int level, out int value)
    {
        value = 0;
        if (stats == null || level < 0 || level >= stats.Length)
            return false;
        value = stats[level];
        return true;
    }
}

// What the gear screens read of a gear template (a rune record): key, name,
// grade as stars and type text.
public class GearFace
{
    public string id;
    public string name;
    public string type;
    public int stars;
    public string description;
    public int[] expTable;
    // The skill lists of gear levels 0 to 4.
    public string[] skillLists;
    // The rune record, which names the gear in the picture's failure line.
    public JsonData record;

    public static GearFace Find(string templateId)
    {
        if (templateId == null)
            return null;
        RuneInfo info = ItemTemplateTable.Instance().Find(templateId);
        if (info == null)
            return null;
        try
        {
            GearFace face = new GearFace();
            face.id = info.GetKey();
            face.record = info.node;
            face.name = info.GetName();
            face.type = info.GetTypeCode();
            face.stars = info.GetGrade();
            face.expTable = info.values;
            face.skillLists = new[] {
                info.GetSkillList0(), info.GetSkillList1(), info.GetSkillList2(), info.GetSkillList3(), info.GetSkillList4(),
            };
            face.description = GearDescription.Of(info);
            return face;
        }
        catch (DataRecordError error)
        {
            CardLog.Warn(ProtocolNames.Cards.BadTemplate + error.Message);
            return null;
        }
    }
}

// A description member that is missing leaves the gear description empty.
public static class GearDescription
{
    public static string Of(RuneInfo info)
    {
        try
        {
            return info.GetDescription();
        }
        catch (DataRecordError)
        {
            return "";
        }
    }
}

// The owned cards and gear items of the session: its collections, and the
// items of its lineups while no collection has been loaded (the lineup
// screen is reached before the collection screen ever asked for one).
public static class OwnedItems
{
    // The session's card list while it has one, else the lineups' owned
    // cards (the general owned list).
    internal static CardData SessionCard(string id)
    {
        PlayerSession session = PlayerSession.Instance();
        if (session == null)
            return null;
        return session.cards != null ? PlayerSession.FindCard(session.cards, id) : PlayerSession.FindCardAny(session.lineups, id);
    }

    internal static ItemData SessionGear(string id)
    {
        PlayerSession session = PlayerSession.Instance();
        if (session == null)
            return null;
        return session.items != null ? PlayerSession.FindItem(session.items, id) : PlayerSession.FindItemAny(session.lineups, id);
    }

    // The detail popup asks the lineups first, then the collection.
    internal static CardData LineupCardFirst(string id)
    {
        PlayerSession session = PlayerSession.Instance();
        CardData card = session != null && session.lineups != null ? session.lineups.FindCard(id) : null;
        return card ?? SessionCard(id);
    }

    internal static ItemData LineupGearFirst(string id)
    {
        PlayerSession session = PlayerSession.Instance();
        ItemData gear = session != null && session.lineups != null ? session.lineups.FindGear(id) : null;
        return gear ?? SessionGear(id);
    }

    // The evolution count of an owned card: 0 when its data has none or it
    // is no number.
    public static int GetEvolution(CardData card) { return card != null ? OptionalInt(card.node, ProtocolNames.Cards.OwnedEvolution) : 0; }

    public static int GetExp(CardData card) { return card != null ? OptionalInt(card.node, ProtocolNames.Cards.OwnedExp) : 0; }

    public static int GetExtraSkill(CardData card) { return card != null ? OptionalInt(card.node, ProtocolNames.Cards.OwnedExtraSkill) : 0; }

    public static int GetExtraCount(CardData card) { return card != null ? OptionalInt(card.node, ProtocolNames.Cards.OwnedExtraCount) : 0; }

    internal static int GetExp(ItemData gear) { return gear != null ? OptionalInt(gear.node, ProtocolNames.Cards.OwnedExp) : 0; }

    // A level that is no number reads 0 for the detail popups.
    public static int Level(CardData card) { return card != null ? OptionalInt(card.node, ProtocolNames.Records.Level) : 0; }

    internal static int GearLevel(ItemData gear) { return gear != null ? OptionalInt(gear.node, ProtocolNames.Records.Level) : 0; }

    internal static int OptionalInt(JsonData node, string name)
    {
        JsonData member = node != null ? node.Find(name) : null;
        string text = member != null ? member.ToText() : null;
        int value;
        return text != null && int.TryParse(text, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out value) ? value : 0;
    }
}

// The rules the card faces share.
public static class CardRules
{
    // The card levels that unlock the second and third skill lists, and the
    // card levels an evolution adds.
    public const int secondSkillLevel = 5;
    public const int thirdSkillLevel = 10;
    public const int levelStep = 10;

    // The highest card level: the card table's level cap (10 or 15), 10
    // until the table has named one.
    public static int maxLevel { get { return CardInfo.levelCap > 0 ? CardInfo.levelCap : 10; } }

    // Evolution 5 adds 3 to the cost, 3 or 4 add 2, 1 or 2 add 1; any other
    // value adds nothing.
    internal static int EvolutionBonus(int evolution)
    {
        if (evolution == 5)
            return 3;
        if (evolution == 3 || evolution == 4)
            return 2;
        if (evolution == 1 || evolution == 2)
            return 1;
        return 0;
    }

    // The badge texture of an evolution: 0 for evolution 5, 1 for 3 or 4, 2
    // for 1 or 2, -1 for none.
    internal static int BadgeIndex(int evolution)
    {
        int bonus = EvolutionBonus(evolution);
        return bonus == 0 ? -1 : 3 - bonus;
    }

    // The image names of a number: one name for 0 to 9 (tens and units
    // null), else the tens and units names of its first two characters.
    internal static void DigitNames(int n, out string single, out string tens, out string units)
    {
        string text = n.ToString(CultureInfo.InvariantCulture);
        single = tens = units = null;
        if (n >= 0 && n <= 9)
        {
            single = ProtocolNames.Cards.DigitPrefix + text;
            return;
        }
        if (text.Length < 2)
        {
            // A negative one-digit number has no digit images: its sign and
            // digit are shown as the two characters.
            text = text.PadLeft(2, '0');
        }
        tens = ProtocolNames.Cards.DigitPrefix + text[0];
        units = ProtocolNames.Cards.DigitPrefix + text[1];
    }

    // A name longer than the limit is cut to one character less with the
    // suffix. Characters are text elements: a surrogate pair or a letter
    // with its combining marks counts once and is never split.
    internal static string CutName(string name, int limit)
    {
        if (name == null || limit <= 0)
            return name;
        string whole = UITextEntry.CutToLength(name, limit);
        if (whole.Length == name.Length)
            return name;
        string kept = limit > 1 ? UITextEntry.CutToLength(name, limit - 1) : "";
        return kept + ProtocolNames.Cards.NameSuffix;
    }
}

public static class CardLog
{
    public static System.Action<string> warning = text => Debug.LogWarning(text);

    public static void Warn(string text) { warning(text); }
}

// The resource paths and image names of card and gear pictures and types:
// the icon paths of the card screens.
public static partial class IconPath
{
    // The icon path of an item id from an answer or a table; an id that is
    // no decimal 32-bit number has no icon (the path rules read it as one).
    internal static string IconFor(string id, string variant)
    {
        int value;
        if (!int.TryParse(id, NumberStyles.None, CultureInfo.InvariantCulture, out value))
        {
            CardLog.Warn(ProtocolNames.Cards.NoIcon + (id ?? "none"));
            return null;
        }
        return IconPath.Resolve(id, variant);
    }

    public static string CardPicture(string templateId) { return ProtocolNames.Cards.CardPictureFolder + templateId; }

    public static string GearPicture(string templateId) { return ProtocolNames.Cards.GearPictureFolder + templateId; }

    public static string GearViewPicture(string templateId) { return ProtocolNames.Cards.GearViewPictureFolder + templateId; }

    // The icon of an equipment template in the strengthen screens' tiles.
    public static string ForEquipment(string definitionId) { return ProtocolNames.Strengthen.EquipIconPrefix + definitionId; }

    // The type images of the eight card types; from level 10 on the second
    // set; any other type text gets the default image.
    public static string TypeImage(string type, int level)
    {
        int index = TypeIndex(type);
        if (index < 0)
            return ProtocolNames.Cards.TypeImageDefault;
        return (level >= 10 ? ProtocolNames.Cards.TypeImageHigh : ProtocolNames.Cards.TypeImageLow) + (index + 1).ToString(CultureInfo.InvariantCulture);
    }

    public static string TypeIcon(string type)
    {
        int index = TypeIndex(type);
        return index < 0 ? ProtocolNames.Cards.TypeImageDefault : ProtocolNames.Cards.TypeImageLow + (index + 1).ToString(CultureInfo.InvariantCulture);
    }

    static readonly string[] s_TypeTexts = {
        ProtocolNames.Cards.Type1, ProtocolNames.Cards.Type2, ProtocolNames.Cards.Type3, ProtocolNames.Cards.Type4,
        ProtocolNames.Cards.Type5, ProtocolNames.Cards.Type6, ProtocolNames.Cards.Type7, ProtocolNames.Cards.Type8,
    };

    // The position of a type among the eight type texts, -1 for another text.
    internal static int TypeIndex(string type)
    {
        for (int i = 0; i < s_TypeTexts.Length; ++i)
            if (string.Equals(type, s_TypeTexts[i], System.StringComparison.Ordinal))
                return i;
        return -1;
    }
}

// The rules the gear faces share: a gear piece's level count (its stages and
// skill lists).
public static class GearRules
{
    public const int levelCount = 5;
}
