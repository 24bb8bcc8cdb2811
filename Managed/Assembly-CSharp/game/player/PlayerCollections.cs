using System;
using System.Collections.Generic;
using GameJson;

// What the card collections read of a card template: the two per-level
// arrays, values A and B, the rank and the template id as numbers.
public class CardTemplateValues
{
    public int[] arrayA;
    public int[] arrayB;
    public int valueA;
    public int valueB;
    public int rank;
    public int id;
}

// What the item collections read of an item template.
public class ItemTemplateValues
{
    public int valueB;
    public int rank;
    public int id;
}

// The template lookups of the collections: by template id, none when the
// table holds no such template or its values are no numbers.
public static class PlayerTemplates
{
    public static Func<string, CardTemplateValues> card = id => TableLookups.Card(DataTable.Instance(), id);
    public static Func<string, ItemTemplateValues> item = id => TableLookups.Item(ItemTemplateTable.Instance(), id);
}

// A card with its template looked up once for one sort or sum. A card whose
// template is missing, whose rank or id is no number or whose level lies
// outside the template's per-level arrays counts as one without a template.
struct CardSortKey
{
    public bool missing;
    public int level;
    public int arrayA;
    public int arrayB;
    public int score;
    public int rank;
    public int id;

    public static CardSortKey Of(CardData card)
    {
        CardSortKey key = new CardSortKey();
        key.level = card.GetLevel();
        CardTemplateValues t = PlayerTemplates.card(card.GetTemplateId());
        key.missing = t == null || t.arrayA == null || t.arrayB == null || key.level < 0 || key.level >= t.arrayA.Length ||
                      key.level >= t.arrayB.Length;
        if (key.missing)
            return key;
        key.arrayA = t.arrayA[key.level];
        key.arrayB = t.arrayB[key.level];
        key.score = t.valueA + OptionBonus(card.GetOptionA());
        key.rank = t.rank;
        key.id = t.id;
        return key;
    }

    internal static int OptionBonus(int optionA)
    {
        switch (optionA)
        {
            case 5: return 3;
            case 4:
            case 3: return 2;
            case 2:
            case 1: return 1;
            default: return 0;
        }
    }
}

struct ItemSortKey
{
    public bool missing;
    public int level;
    public int valueB;
    public int rank;
    public int id;

    public static ItemSortKey Of(ItemData item)
    {
        ItemSortKey key = new ItemSortKey();
        key.level = item.GetLevel();
        ItemTemplateValues t = PlayerTemplates.item(item.GetTemplateId());
        key.missing = t == null;
        if (t != null)
        {
            key.valueB = t.valueB;
            key.rank = t.rank;
            key.id = t.id;
        }
        return key;
    }
}

// A record built from an answer's data node.
public interface IAnswerRecord
{
    void Load(JsonData data);
}

// The orders of the card and item lists. Every comparer is ascending; cards
// without a template come first, two such cards tie, and ties keep the
// order in which the records were added.
public static class RecordOrder
{
    public const int ByArrayB = 1;
    public const int ByArrayA = 2;
    public const int ByScore = 3;
    public const int ByLevel = 4;
    public const int ItemsByLevel = 1;

    static int Missing(bool x, bool y)
    {
        if (x == y)
            return 0;
        return x ? -1 : 1;
    }

    static int CompareCards(int mode, ref CardSortKey x, ref CardSortKey y)
    {
        int c;
        if (mode == ByLevel && (c = x.level.CompareTo(y.level)) != 0)
            return c;
        if ((c = Missing(x.missing, y.missing)) != 0 || x.missing)
            return c;
        switch (mode)
        {
            case ByArrayA: c = x.arrayA.CompareTo(y.arrayA); break;
            case ByScore: c = x.score.CompareTo(y.score); break;
            case ByLevel: c = 0; break;
            default: c = x.arrayB.CompareTo(y.arrayB); break;
        }
        if (c != 0)
            return c;
        if ((c = x.rank.CompareTo(y.rank)) != 0)
            return c;
        return x.id.CompareTo(y.id);
    }

    static int CompareItems(int mode, ref ItemSortKey x, ref ItemSortKey y)
    {
        int c;
        if (mode == ItemsByLevel && (c = x.level.CompareTo(y.level)) != 0)
            return c;
        if ((c = Missing(x.missing, y.missing)) != 0 || x.missing)
            return c;
        if (mode != ItemsByLevel && (c = x.valueB.CompareTo(y.valueB)) != 0)
            return c;
        if ((c = x.rank.CompareTo(y.rank)) != 0)
            return c;
        return x.id.CompareTo(y.id);
    }

    // The records in the comparer's order, each template looked up once;
    // records that compare equal keep the order they were added in.
    static List<R> StableSort<R, K>(ICollection<R> records, Func<R, K> keyOf, Comparison<K> compare)
    {
        R[] all = new R[records.Count];
        records.CopyTo(all, 0);
        K[] keys = new K[all.Length];
        int[] order = new int[all.Length];
        for (int i = 0; i < all.Length; ++i)
        {
            keys[i] = keyOf(all[i]);
            order[i] = i;
        }
        Array.Sort(order, (a, b) => {
            int c = compare(keys[a], keys[b]);
            return c != 0 ? c : a.CompareTo(b);
        });
        List<R> ordered = new List<R>(all.Length);
        foreach (int i in order)
            ordered.Add(all[i]);
        return ordered;
    }

    public static List<CardData> SortCards(ICollection<CardData> cards, int mode)
    {
        return StableSort(cards, c => CardSortKey.Of(c), (x, y) => CompareCards(mode, ref x, ref y));
    }

    public static List<ItemData> SortItems(ICollection<ItemData> items, int mode)
    {
        return StableSort(items, i => ItemSortKey.Of(i), (x, y) => CompareItems(mode, ref x, ref y));
    }

    // The sums over cards with a template, in index order.
    public static int SumArrayB(IEnumerable<CardData> cards) { return Sum(cards, 0); }
    public static int SumArrayA(IEnumerable<CardData> cards) { return Sum(cards, 1); }
    public static int SumValueA(IEnumerable<CardData> cards) { return Sum(cards, 2); }

    static int Sum(IEnumerable<CardData> cards, int what)
    {
        int sum = 0;
        foreach (CardData card in cards)
        {
            if (what == 2)
            {
                CardTemplateValues t = PlayerTemplates.card(card.GetTemplateId());
                if (t != null)
                    sum += t.valueA;
                continue;
            }
            CardSortKey key = CardSortKey.Of(card);
            if (!key.missing)
                sum += what == 0 ? key.arrayB : key.arrayA;
        }
        return sum;
    }

    // The largest value B of the cards' templates, from `start` up.
    internal static int TopValueB(IEnumerable<CardData> cards, int start)
    {
        int top = start;
        foreach (CardData card in cards)
        {
            if (card == null)
                continue;
            CardTemplateValues t = PlayerTemplates.card(card.GetTemplateId());
            if (t != null && t.valueB > top)
                top = t.valueB;
        }
        return top;
    }

    // Ids in index order while the mode is 0, else in the order of the view.
    public static List<string> Ids<T>(int mode, Dictionary<string, T> index, List<T> ordered, Func<T, string> idOf)
    {
        List<string> ids = new List<string>();
        if (mode == 0 || ordered == null)
            ids.AddRange(index.Keys);
        else
            foreach (T record in ordered)
                ids.Add(idOf(record));
        return ids;
    }

    // An array member's elements as objects. Anything else in the list (a
    // number, a text, a list) is an error of the answer.
    internal static JsonData ObjectAt(JsonData list, int i, string what)
    {
        JsonData element = list.ItemAt(i);
        if (element == null || !element.IsObject())
            throw new RecordError("element " + i + " of the " + what + " list is no object");
        return element;
    }

    // The records of a list member, each an object, indexed by their key.
    internal static T[] ReadList<T>(JsonData list, string what, Func<JsonData, T> make, Func<T, string> keyOf,
                                  Dictionary<string, T> index)
    {
        T[] records = new T[list.Count()];
        for (int i = 0; i < records.Length; ++i)
        {
            T record = make(ObjectAt(list, i, what));
            AddUnique(index, keyOf(record), record, what + " id");
            records[i] = record;
        }
        return records;
    }

    // A key that occurs twice in one answer is an error of the answer.
    internal static void AddUnique<T>(Dictionary<string, T> index, string key, T record, string what)
    {
        if (key == null || index.ContainsKey(key))
            throw new RecordError("the " + what + " " + (key ?? "(none)") + " occurs twice in the answer");
        index.Add(key, record);
    }
}

// The cards and items of one card group.
public class CardGroup : IAnswerRecord
{
    public CardData[] cards;
    public Dictionary<string, CardData> cardIndex = new Dictionary<string, CardData>();
    public ItemData[] items;
    public Dictionary<string, ItemData> itemIndex = new Dictionary<string, ItemData>();
    public List<CardData> orderedCards;
    public List<ItemData> orderedItems;
    public JsonData node;
    public int topValueB;
    public int cardSortMode;
    public int itemSortMode;

    public void Load(JsonData data)
    {
        node = data;
        JsonData list = RecordRead.NonEmptyArray(data, ProtocolNames.Collections.GroupCards);
        if (list != null)
        {
            cards = new CardData[list.Count()];
            for (int i = 0; i < cards.Length; ++i)
            {
                JsonData element = list.ItemAt(i);
                if (JsonText.ToNumber(element) == 0)
                    continue;
                element = RecordOrder.ObjectAt(list, i, "group card");
                CardData card = new CardData(element);
                RecordOrder.AddUnique(cardIndex, card.GetId(), card, "card id");
                cards[i] = card;
            }
            topValueB = RecordOrder.TopValueB(cards, topValueB);
        }
        list = RecordRead.NonEmptyArray(data, ProtocolNames.Collections.GroupItems);
        if (list != null)
        {
            items = RecordOrder.ReadList(list, "group item", n => new ItemData(n), r => r.GetId(), itemIndex);
        }
    }

    public string GetKey() { return RecordRead.Text(node, ProtocolNames.Collections.GroupKey); }
    internal string GetTitle() { return RecordRead.Text(node, ProtocolNames.Collections.GroupTitle); }
    public string GetNote() { return RecordRead.Text(node, ProtocolNames.Collections.GroupNote); }
    public int GetTopValueB() { return topValueB; }

    public CardData GetCard(string id) { return Find(cardIndex, id); }
    public ItemData GetItem(string id) { return Find(itemIndex, id); }
    public int GetCardCount() { return cardIndex.Count; }
    public int GetItemCount() { return itemIndex.Count; }
    public List<string> GetCardIds() { return RecordOrder.Ids(cardSortMode, cardIndex, orderedCards, c => c.GetId()); }
    public List<string> GetItemIds() { return RecordOrder.Ids(itemSortMode, itemIndex, orderedItems, i => i.GetId()); }

    public int SumArrayB() { return RecordOrder.SumArrayB(cardIndex.Values); }
    public int SumArrayA() { return RecordOrder.SumArrayA(cardIndex.Values); }
    public int SumValueA() { return RecordOrder.SumValueA(cardIndex.Values); }

    public void SortCards(int mode)
    {
        cardSortMode = mode;
        orderedCards = RecordOrder.SortCards(cardIndex.Values, mode);
    }

    public void SortItems(int mode)
    {
        itemSortMode = mode;
        orderedItems = RecordOrder.SortItems(itemIndex.Values, mode);
    }

    public void UpdateCardLevelPair(string id, int level, int value2)
    {
        CardData card = GetCard(id);
        if (card != null)
            card.SetLevelPair(id, level, value2);
    }

    public void UpdateCardOptions(string id, int a, int b, int c)
    {
        CardData card = GetCard(id);
        if (card != null)
            card.SetOptions(id, a, b, c);
    }

    public void UpdateItemLevelPair(string id, int level, int value2)
    {
        ItemData item = GetItem(id);
        if (item != null)
            item.SetLevelPair(id, level, value2);
    }

    public static T Find<T>(Dictionary<string, T> index, string key) where T : class
    {
        T found;
        return key != null && index.TryGetValue(key, out found) ? found : null;
    }
}

// Every card group of the player, with indexes over all groups.
public class CardGroupSet : IAnswerRecord
{
    public CardGroup[] groups;
    public Dictionary<string, CardGroup> groupIndex = new Dictionary<string, CardGroup>();
    public Dictionary<string, CardData> cardIndex = new Dictionary<string, CardData>();
    public Dictionary<string, ItemData> itemIndex = new Dictionary<string, ItemData>();
    public List<CardData> orderedCards;
    public List<ItemData> orderedItems;
    public JsonData node;
    public string label = ProtocolNames.Collections.SetLabelDefault;
    public int value1;
    public int value2;
    public int cardSortMode;
    public int itemSortMode;

    public void Load(JsonData data)
    {
        node = data;
        if (data.HasKey(ProtocolNames.Collections.SetLabel))
            label = RecordRead.Text(data, ProtocolNames.Collections.SetLabel);
        value1 = RecordRead.IntOrZeroIfAbsent(data, ProtocolNames.Collections.SetValue1);
        value2 = RecordRead.IntOrZeroIfAbsent(data, ProtocolNames.Collections.SetValue2);
        JsonData list = RecordRead.NonEmptyArray(data, ProtocolNames.Collections.Groups);
        if (list == null)
            return;
        groups = new CardGroup[list.Count()];
        for (int i = 0; i < groups.Length; ++i)
        {
            CardGroup group = new CardGroup();
            group.Load(RecordOrder.ObjectAt(list, i, "group"));
            groups[i] = group;
            RecordOrder.AddUnique(groupIndex, group.GetKey(), group, "group key");
            foreach (string id in group.GetCardIds())
                RecordOrder.AddUnique(cardIndex, id, group.GetCard(id), "card id");
            foreach (string id in group.GetItemIds())
                RecordOrder.AddUnique(itemIndex, id, group.GetItem(id), "item id");
        }
    }

    public CardGroup GetGroup(string key) { return CardGroup.Find(groupIndex, key); }
    public CardData GetCard(string id) { return CardGroup.Find(cardIndex, id); }
    public ItemData GetItem(string id) { return CardGroup.Find(itemIndex, id); }
    public List<string> GetGroupKeys() { return new List<string>(groupIndex.Keys); }

    // Before any sort the ordered ids are empty.
    public List<string> GetOrderedCardIds() { return OrderedIds(orderedCards, c => c.GetId()); }
    public List<string> GetOrderedItemIds() { return OrderedIds(orderedItems, i => i.GetId()); }

    static List<string> OrderedIds<T>(List<T> ordered, Func<T, string> idOf)
    {
        List<string> ids = new List<string>();
        if (ordered != null)
            foreach (T record in ordered)
                ids.Add(idOf(record));
        return ids;
    }

    public int SumArrayB(string key)
    {
        CardGroup group = GetGroup(key);
        return group != null ? group.SumArrayB() : 0;
    }

    public int SumArrayA(string key)
    {
        CardGroup group = GetGroup(key);
        return group != null ? group.SumArrayA() : 0;
    }

    public int SumValueA(string key)
    {
        CardGroup group = GetGroup(key);
        return group != null ? group.SumValueA() : 0;
    }

    public void SortCards(int mode)
    {
        PlayerLog.engine(ProtocolNames.Collections.SortLog);
        cardSortMode = mode;
        orderedCards = RecordOrder.SortCards(cardIndex.Values, mode);
    }

    public void SortItems(int mode)
    {
        itemSortMode = mode;
        orderedItems = RecordOrder.SortItems(itemIndex.Values, mode);
    }

    // Every group's copy first, then the set's own: a shared record is
    // written twice with the same values.
    public void UpdateCardLevelPair(string id, int level, int value2)
    {
        foreach (CardGroup group in groupIndex.Values)
            group.UpdateCardLevelPair(id, level, value2);
        CardData card = GetCard(id);
        if (card != null)
            card.SetLevelPair(id, level, value2);
    }

    public void UpdateCardOptions(string id, int a, int b, int c)
    {
        foreach (CardGroup group in groupIndex.Values)
            group.UpdateCardOptions(id, a, b, c);
        CardData card = GetCard(id);
        if (card != null)
            card.SetOptions(id, a, b, c);
    }

    public void UpdateItemLevelPair(string id, int level, int value2)
    {
        foreach (CardGroup group in groupIndex.Values)
            group.UpdateItemLevelPair(id, level, value2);
        ItemData item = GetItem(id);
        if (item != null)
            item.SetLevelPair(id, level, value2);
    }
}

// The player's card store.
public class CardStore : IAnswerRecord
{
    public CardData[] cards;
    public Dictionary<string, CardData> cardIndex = new Dictionary<string, CardData>();
    public List<CardData> orderedCards;
    public JsonData node;
    public int topValueB;
    public int cardSortMode;

    public void Load(JsonData data)
    {
        node = data;
        JsonData list = RecordRead.NonEmptyArray(data, ProtocolNames.Collections.StoreCards);
        if (list == null)
            return;
        cards = RecordOrder.ReadList(list, "card", n => new CardData(n), c => c.GetId(), cardIndex);
        topValueB = RecordOrder.TopValueB(cards, topValueB);
    }

    public CardData GetCard(string id) { return CardGroup.Find(cardIndex, id); }
    public int GetCardCount() { return cardIndex.Count; }
    public List<string> GetCardIds() { return RecordOrder.Ids(cardSortMode, cardIndex, orderedCards, c => c.GetId()); }
    public int GetTopValueB() { return topValueB; }

    public void RaiseTopValueB(int value)
    {
        if (value > topValueB)
            topValueB = value;
    }

    public void SortCards(int mode)
    {
        cardSortMode = mode;
        orderedCards = RecordOrder.SortCards(cardIndex.Values, mode);
    }

    // The view is rebuilt with the stored mode; a store never sorted keeps
    // mode 0, so its id lists still follow the index.
    public void UpdateCardLevelPair(string id, int level, int value2)
    {
        CardData card = GetCard(id);
        if (card != null)
            card.SetLevelPair(id, level, value2);
        orderedCards = RecordOrder.SortCards(cardIndex.Values, cardSortMode);
    }

    public void UpdateCardOptions(string id, int a, int b, int c)
    {
        CardData card = GetCard(id);
        if (card != null)
            card.SetOptions(id, a, b, c);
    }
}

// The player's item store.
public class ItemStore : IAnswerRecord
{
    public ItemData[] items;
    public Dictionary<string, ItemData> itemIndex = new Dictionary<string, ItemData>();
    public List<ItemData> orderedItems;
    public JsonData node;
    public int itemSortMode;

    public void Load(JsonData data)
    {
        node = data;
        JsonData list = RecordRead.NonEmptyArray(data, ProtocolNames.Collections.StoreItems);
        if (list == null)
            return;
        items = RecordOrder.ReadList(list, "item", n => new ItemData(n), r => r.GetId(), itemIndex);
    }

    public ItemData GetItem(string id) { return CardGroup.Find(itemIndex, id); }
    public int GetItemCount() { return itemIndex.Count; }
    public List<string> GetItemIds() { return RecordOrder.Ids(itemSortMode, itemIndex, orderedItems, i => i.GetId()); }

    public void SortItems(int mode)
    {
        itemSortMode = mode;
        orderedItems = RecordOrder.SortItems(itemIndex.Values, mode);
    }

    public void UpdateItemLevelPair(string id, int level, int value2)
    {
        ItemData item = GetItem(id);
        if (item != null)
            item.SetLevelPair(id, level, value2);
        orderedItems = RecordOrder.SortItems(itemIndex.Values, itemSortMode);
    }
}

// The other players listed for this one.
public class PeerList : IAnswerRecord
{
    public JsonData node;
    public PeerData[] peers;
    public Dictionary<string, PeerData> peerIndex = new Dictionary<string, PeerData>();

    public void Load(JsonData data)
    {
        node = data;
        JsonData list = RecordRead.NonEmptyArray(data, ProtocolNames.Collections.Peers);
        if (list == null)
            return;
        peers = RecordOrder.ReadList(list, "peer", n => new PeerData(n), p => p.GetId(), peerIndex);
    }

    public PeerData GetPeer(string id) { return CardGroup.Find(peerIndex, id); }

    JsonData List() { return node != null ? node.Find(ProtocolNames.Collections.Peers) : null; }

    public int GetCount()
    {
        JsonData list = List();
        return list != null && list.IsArray() ? list.Count() : 0;
    }

    // The i-th peer's element, read directly; none outside the list.
    internal PeerData At(int i)
    {
        JsonData list = List();
        if (list == null || !list.IsArray() || i < 0 || i >= list.Count())
            return null;
        JsonData element = list.ItemAt(i);
        return element != null && element.IsObject() ? new PeerData(element) : null;
    }

    // Outside the list every accessor answers none, 0 or false.
    public string GetIdAt(int i) { PeerData p = At(i); return p != null ? p.GetId() : null; }
    internal string GetLevelTextAt(int i) { PeerData p = At(i); return p != null ? RecordRead.Text(p.node, ProtocolNames.Records.Level) : null; }
    internal string GetNameAt(int i) { PeerData p = At(i); return p != null ? p.GetName() : null; }
    internal int GetInt1At(int i) { PeerData p = At(i); return p != null ? p.GetInt1() : 0; }
    public int GetCountAAt(int i) { PeerData p = At(i); return p != null ? p.GetCountA() : 0; }
    internal int GetCountBAt(int i) { PeerData p = At(i); return p != null ? p.GetCountB() : 0; }
    public float GetPercentAt(int i) { PeerData p = At(i); return p != null ? p.GetPercent() : 0f; }
    internal bool GetFlagAAt(int i) { PeerData p = At(i); return p != null && p.GetFlagA(); }
    internal bool GetFlagBAt(int i) { PeerData p = At(i); return p != null && p.GetFlagB(); }

    public void SetFlagAAt(int i, bool value)
    {
        PeerData p = At(i);
        if (p != null)
            p.SetFlagA(value);
    }

    internal void SetFlagBAt(int i, bool value)
    {
        PeerData p = At(i);
        if (p != null)
            p.SetFlagB(value);
    }

    internal string GetText1At(int i) { PeerData p = At(i); return p != null ? p.GetText1() : null; }
    internal string GetText2At(int i) { PeerData p = At(i); return p != null ? p.GetText2() : null; }
    internal string GetText3At(int i) { PeerData p = At(i); return p != null ? p.GetText3() : null; }
    internal string GetText4At(int i) { PeerData p = At(i); return p != null ? p.GetText4() : null; }
    internal string GetText5At(int i) { PeerData p = At(i); return p != null ? p.GetText5() : null; }
    internal string GetPairTextAt(int i) { PeerData p = At(i); return p != null ? p.GetPairText() : null; }
}

// The listed entries, by key.
public class EntryBook : IAnswerRecord
{
    public ListedEntry[] entries;
    public Dictionary<string, ListedEntry> entryIndex = new Dictionary<string, ListedEntry>();
    public JsonData node;

    public void Load(JsonData data)
    {
        node = data;
        JsonData list = RecordRead.NonEmptyArray(data, ProtocolNames.Collections.Entries);
        if (list == null)
            return;
        entries = RecordOrder.ReadList(list, "entry", n => new ListedEntry(n), e => e.GetKey(), entryIndex);
    }

    public ListedEntry GetEntry(string key) { return CardGroup.Find(entryIndex, key); }

    public ListedEntry GetEntryAt(int i) { return entries == null || i < 0 || i >= entries.Length ? null : entries[i]; }

    public int GetCount()
    {
        JsonData list = node != null ? node.Find(ProtocolNames.Collections.Entries) : null;
        return list != null && list.IsArray() ? list.Count() : 0;
    }

    public int GetNumber() { return RecordRead.Int(node, ProtocolNames.Collections.EntryNumber); }
}

// One limit record: its key and its grade limit, the highest card grade the
// stage popup starts a battle without a warning for.
public class LimitRecord
{
    public readonly string key;
    public readonly int gradeLimit;
    public readonly JsonData node;

    public LimitRecord(JsonData data)
    {
        node = data;
        key = RecordRead.Text(data, ProtocolNames.Collections.LimitKey);
        if (key.Length == 0)
            throw new RecordError("a limit record has an empty key");
        gradeLimit = RecordRead.Int(data, ProtocolNames.Collections.GradeLimit);
    }

    public int GetGradeLimit() { return gradeLimit; }
}

// The limit table: every limit record of the answer, by key. The answer's
// data is the list of records; a record without a key or without an integer
// grade limit, or a key that occurs twice, refuses the whole answer.
public class LimitTable : IAnswerRecord
{
    public LimitRecord[] records = new LimitRecord[0];
    public Dictionary<string, LimitRecord> recordIndex = new Dictionary<string, LimitRecord>(StringComparer.Ordinal);

    public void Load(JsonData data)
    {
        if (data == null || !data.IsArray())
            throw new RecordError("the limit table is no list");
        records = RecordOrder.ReadList(data, "limit", n => new LimitRecord(n), r => r.key, recordIndex);
    }

    // The record under the key; none for an unknown or empty key.
    public LimitRecord Find(string key) { return key != null ? CardGroup.Find(recordIndex, key) : null; }

    public int Count() { return records.Length; }
}
