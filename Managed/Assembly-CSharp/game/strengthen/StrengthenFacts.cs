using System.Globalization;
using GameJson;
using KorvaEngine;
using S = ProtocolNames.Strengthen;

// What the strengthen, picker and sell screens read of one owned card and its
// template, read once and checked. A missing number member of the template
// reads as 0 and a missing text as empty, so a template with fewer roles
// still lists; a card without a template has no facts.
public class CardPiece
{
    public CardData record;
    public string id;
    public string templateId;
    public int level;
    public int exp;
    public int extraCount;
    public int optionB;
    public int optionC;
    public string name;
    public int stars;
    public string category;
    public int growth;
    public int sale;
    public int baseExp;
    public string evolveRule;
    public string skillAt5;
    public string skillAt10;
    public int[] expTable;
    public int[] firstStats;
    public int[] secondStats;

    // The card level limit of the tables (10 or 15).
    internal static int LevelLimit() { return CardRules.maxLevel; }

    public static CardData FindOwned(string id)
    {
        PlayerSession session = PlayerSession.Instance();
        if (id == null || session == null)
            return null;
        if (session.cards != null)
            return session.cards.GetCard(id);
        return session.cardGroups != null ? session.cardGroups.GetCard(id) : null;
    }

    public static CardPiece Find(string id)
    {
        CardData record = FindOwned(id);
        return record != null ? Of(record) : null;
    }

    public static CardPiece Of(CardData record)
    {
        CardInfo info = DataTable.Instance().Find(record.GetTemplateId());
        if (info == null)
            return null;
        CardPiece p = new CardPiece();
        p.record = record;
        p.id = record.GetId();
        p.templateId = record.GetTemplateId();
        p.level = record.GetLevel();
        p.exp = OwnedItems.GetExp(record);
        p.extraCount = record.GetOptionA();
        p.optionB = record.GetOptionB();
        p.optionC = record.GetOptionC();
        JsonData row = info.node;
        p.name = PieceRead.Text(row, ProtocolNames.CardTemplate.Name);
        p.stars = PieceRead.Int(row, ProtocolNames.CardTemplate.Grade);
        p.category = PieceRead.Text(row, ProtocolNames.CardTemplate.TypeCode);
        p.growth = PieceRead.Int(row, S.CardGrowth);
        p.sale = PieceRead.Int(row, S.CardSale);
        p.baseExp = info.GetBaseExp();
        p.evolveRule = info.GetEvolveRule();
        p.skillAt5 = PieceRead.Text(row, S.CardSkillAt5);
        p.skillAt10 = PieceRead.Text(row, S.CardSkillAt10);
        p.expTable = info.valuesC;
        p.firstStats = info.valuesA;
        p.secondStats = info.valuesB;
        return p;
    }

    // A card without a template: only its own record's values.
    public static CardPiece Bare(CardData record)
    {
        return new CardPiece { record = record, id = record.GetId(), templateId = record.GetTemplateId(), level = record.GetLevel(),
                               exp = OwnedItems.GetExp(record), extraCount = record.GetOptionA(), name = "", category = "", evolveRule = "",
                               skillAt5 = "", skillAt10 = "" };
    }

    // The highest level this card may reach: the base cap, raised by the
    // extra count for a card of growth kind 1.
    internal int LevelCap() { return CardInfo.MaxLevel + (growth == 1 ? extraCount : 0); }

    internal int CategoryNumber() { return PieceRead.ParseOr(category, int.MinValue); }

    // The evolve rule's target template and required count; false when the
    // rule is not of the form id_count.
    internal bool TryEvolveRule(out string target, out int count)
    {
        target = null;
        count = 0;
        if (string.IsNullOrEmpty(evolveRule))
            return false;
        string[] parts = evolveRule.Split('_');
        target = parts[0];
        return parts.Length >= 2 && int.TryParse(parts[1], NumberStyles.None, CultureInfo.InvariantCulture, out count);
    }
}

// The same for one owned item (an equipment piece).
public class ItemPiece
{
    public ItemData record;
    public string id;
    public string templateId;
    public int level;
    public int exp;
    public string name;
    public int stars;
    public string category;
    public int sale;
    public int baseExp;
    public int[] expTable;
    // The effect ids of stages 0 to 4 (empty for none).
    public string[] effects;

    internal static ItemData FindOwned(string id)
    {
        PlayerSession session = PlayerSession.Instance();
        if (id == null || session == null)
            return null;
        if (session.items != null)
            return session.items.GetItem(id);
        return session.cardGroups != null ? session.cardGroups.GetItem(id) : null;
    }

    public static ItemPiece Find(string id)
    {
        ItemData record = FindOwned(id);
        return record != null ? Of(record) : null;
    }

    public static ItemPiece Of(ItemData record)
    {
        RuneInfo info = ItemTemplateTable.Instance().Find(record.GetTemplateId());
        if (info == null)
            return null;
        ItemPiece p = new ItemPiece();
        p.record = record;
        p.id = record.GetId();
        p.templateId = record.GetTemplateId();
        p.level = record.GetLevel();
        p.exp = OwnedItems.GetExp(record);
        JsonData row = info.node;
        p.name = PieceRead.Text(row, ProtocolNames.RuneTemplate.Name);
        p.stars = PieceRead.Int(row, ProtocolNames.RuneTemplate.Grade);
        p.category = PieceRead.Text(row, ProtocolNames.RuneTemplate.TypeCode);
        p.sale = PieceRead.Int(row, S.RuneSale);
        p.baseExp = info.GetBaseExp();
        p.expTable = info.values;
        p.effects = new string[] {
            PieceRead.Text(row, ProtocolNames.RuneTemplate.M05), PieceRead.Text(row, ProtocolNames.RuneTemplate.M06),
            PieceRead.Text(row, ProtocolNames.RuneTemplate.M08), PieceRead.Text(row, ProtocolNames.RuneTemplate.M09),
            PieceRead.Text(row, ProtocolNames.RuneTemplate.M14),
        };
        return p;
    }

    internal int CategoryNumber() { return PieceRead.ParseOr(category, int.MinValue); }

    public static ItemPiece Bare(ItemData record)
    {
        return new ItemPiece { record = record, id = record.GetId(), templateId = record.GetTemplateId(), level = record.GetLevel(),
                               name = "", category = "", effects = new string[] { "", "", "", "", "" } };
    }
}

public static class PieceRead
{
    // Stores a strengthened piece's new level and experience in the
    // session's copy, then orders the store again by its current criterion.
    public static void SetProgress(CardStore cards, string id, int level, int exp)
    {
        CardData card = cards != null ? cards.GetCard(id) : null;
        if (card == null)
            return;
        RecordRead.SetInt(card.node, ProtocolNames.Records.Level, level);
        RecordRead.SetInt(card.node, ProtocolNames.Cards.OwnedExp, exp);
        cards.SortCards(cards.cardSortMode);
    }

    public static void SetProgress(ItemStore items, string id, int level, int exp)
    {
        ItemData item = items != null ? items.GetItem(id) : null;
        if (item == null)
            return;
        RecordRead.SetInt(item.node, ProtocolNames.Records.Level, level);
        RecordRead.SetInt(item.node, ProtocolNames.Cards.OwnedExp, exp);
        items.SortItems(items.itemSortMode);
    }

    public static string Text(JsonData row, string name)
    {
        JsonData member = row != null ? row.Find(name) : null;
        string text = member != null ? member.ToText() : null;
        return text ?? "";
    }

    public static int Int(JsonData row, string name) { return ParseOr(Text(row, name), 0); }

    internal static int ParseOr(string text, int fallback)
    {
        int value;
        return int.TryParse(text, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out value) ? value : fallback;
    }

    internal static string Decimal(int value) { return value.ToString(CultureInfo.InvariantCulture); }

    // The progress within level `level` of a cumulative table: false when the
    // table has no threshold for the level or the next one.
    internal static bool TryProgress(int[] table, int level, int exp, out int within, out int span)
    {
        within = 0;
        span = 0;
        if (table == null || level < 0 || level + 1 >= table.Length)
            return false;
        within = exp - table[level];
        span = table[level + 1] - table[level];
        return true;
    }

    // The bar's fill ratio for a progress (0 for an empty span).
    internal static float Ratio(int within, int span) { return span > 0 ? (float)within / (float)span : 0f; }

    public static void SetText(UITextWidget label, string text)
    {
        if (label != null)
            label.SetText(text);
    }

    public static void Show(Component c, bool shown)
    {
        if (c != null)
            c.gameObject.SetActive(shown);
    }

    public static void Show(GameObject o, bool shown)
    {
        if (o != null)
            o.SetActive(shown);
    }

    // The bar and its text for a piece: full with the full text when `full`,
    // else the progress within the level; a level beyond the table shows the
    // full text too (the table has no next threshold to measure against).
    internal static void ShowBar(UIImageWidget bar, UITextWidget label, int[] table, int level, int exp, bool full)
    {
        int within, span;
        if (full || !TryProgress(table, level, exp, out within, out span))
        {
            if (bar != null)
                bar.SetFillRatio(1f);
            SetText(label, S.FullText);
            return;
        }
        if (bar != null)
            bar.SetFillRatio(Ratio(within, span));
        SetText(label, Decimal(within) + S.ValueSeparator + Decimal(span));
    }

    // Ids joined by a separator with nothing before the first.
    public static string Join(System.Collections.Generic.List<string> ids, string separator)
    {
        return string.Join(separator, ids.ToArray());
    }
}
