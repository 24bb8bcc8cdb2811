using System;
using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using C = ProtocolNames.Cards;

// One lineup of the player: its key, name, the card and gear ids in slot
// order (null for an empty slot) and its two shown values.
public class Lineup
{
    public string key;
    public string name;
    public string[] cardIds;
    public string[] gearIds;
    public int cardValue;
    public int gearValue;

    public string[] CardIds() { return cardIds; }
    public string[] GearIds() { return gearIds; }

    public string HasCard(string id) { return Array.IndexOf(cardIds, id) >= 0 ? id : null; }
    public string HasGear(string id) { return Array.IndexOf(gearIds, id) >= 0 ? id : null; }
}

// The lineups answer: the lineups in their order, the owned cards and gear
// items they use, the default lineup's key and the price of a further
// lineup. The lists are checked against each other when read: a key that
// occurs twice, a lineup entry that names no owned item or an item of the
// other kind, or more slots than the open slots refuse the whole answer.
public class LineupStore
{
    // The player's lineups as last read; none until they arrive.
    public static LineupStore current;

    public List<Lineup> lineups = new List<Lineup>();
    public Dictionary<string, Lineup> byKey = new Dictionary<string, Lineup>();
    public CardStore cards = new CardStore();
    public ItemStore items = new ItemStore();
    public string defaultKey = ProtocolNames.Codes.NoneMarker;
    public int price;

    // Raises RecordError with the reason when the answer does not read whole.
    public static LineupStore Read(JsonData data, int openCardSlots, int openGearSlots)
    {
        if (data == null || !data.IsObject())
            throw new RecordError("the lineup answer is no object");
        LineupStore store = new LineupStore();
        store.cards.Load(data);
        store.items.Load(data);
        store.defaultKey = RecordText(data, C.LineupDefault) ?? ProtocolNames.Codes.NoneMarker;
        store.price = OwnedItems.OptionalInt(data, C.LineupPrice);
        JsonData list = data.Find(C.LineupList);
        if (list == null || !list.IsArray())
            throw new RecordError("the lineup answer has no lineup list");
        for (int i = 0; i < list.Count(); ++i)
        {
            JsonData entry = list.ItemAt(i);
            if (entry == null || !entry.IsObject())
                throw new RecordError("element " + i + " of the lineup list is no object");
            Lineup lineup = new Lineup();
            lineup.key = RecordText(entry, C.LineupKey);
            if (string.IsNullOrEmpty(lineup.key))
                throw new RecordError("element " + i + " of the lineup list has no key");
            if (store.byKey.ContainsKey(lineup.key))
                throw new RecordError("the lineup key " + lineup.key + " occurs twice in the answer");
            lineup.name = RecordText(entry, C.LineupName) ?? "";
            lineup.cardIds = Ids(entry, C.LineupCards, openCardSlots, lineup.key, id => store.cards.GetCard(id) != null);
            lineup.gearIds = Ids(entry, C.LineupGear, openGearSlots, lineup.key, id => store.items.GetItem(id) != null);
            lineup.cardValue = OwnedItems.OptionalInt(entry, C.LineupCardValue);
            lineup.gearValue = OwnedItems.OptionalInt(entry, C.LineupGearValue);
            store.byKey.Add(lineup.key, lineup);
            store.lineups.Add(lineup);
        }
        return store;
    }

    static string RecordText(JsonData node, string name)
    {
        JsonData member = node.Find(name);
        return member != null ? member.ToText() : null;
    }

    static string[] Ids(JsonData entry, string name, int open, string key, Func<string, bool> owned)
    {
        JsonData list = entry.Find(name);
        if (list == null)
            return new string[0];
        if (!list.IsArray())
            throw new RecordError("the " + name + " of lineup " + key + " is no list");
        if (list.Count() > open)
            throw new RecordError("lineup " + key + " fills " + list.Count() + " " + name + " slots of " + open + " open");
        string[] ids = new string[list.Count()];
        HashSet<string> seen = new HashSet<string>();
        for (int i = 0; i < ids.Length; ++i)
        {
            JsonData item = list.ItemAt(i);
            string id = item != null ? item.ToText() : null;
            if (string.IsNullOrEmpty(id) || id == ProtocolNames.Codes.NoneMarker)
                continue;
            if (!owned(id))
                throw new RecordError("lineup " + key + " names " + id + ", which is no owned item of its kind");
            if (!seen.Add(id))
                throw new RecordError("lineup " + key + " names " + id + " twice");
            ids[i] = id;
        }
        return ids;
    }

    // An owned card of the current lineups, else of the session's collection.
    internal static CardData CurrentCard(string id)
    {
        CardData card = current != null ? current.FindCard(id) : null;
        return card ?? OwnedItems.SessionCard(id);
    }

    internal static ItemData CurrentGear(string id)
    {
        ItemData gear = current != null ? current.FindGear(id) : null;
        return gear ?? OwnedItems.SessionGear(id);
    }

    public Lineup Find(string key) { Lineup l; return key != null && byKey.TryGetValue(key, out l) ? l : null; }
    public CardData FindCard(string id) { return id != null ? cards.GetCard(id) : null; }
    public ItemData FindGear(string id) { return id != null ? items.GetItem(id) : null; }
    public int CardValue(string key) { Lineup l = Find(key); return l != null ? l.cardValue : 0; }
    public int GearValue(string key) { Lineup l = Find(key); return l != null ? l.gearValue : 0; }

    // Whether any of the lineups holds the card (or the gear item): a piece
    // the server keeps whole, never sold or used up as material.
    public bool HoldsCard(string id) { return Holds(id, true); }
    public bool HoldsGear(string id) { return Holds(id, false); }

    bool Holds(string id, bool card)
    {
        foreach (Lineup l in lineups)
            if (l != null && (card ? l.HasCard(id) : l.HasGear(id)) != null)
                return true;
        return false;
    }

    public List<string> Keys()
    {
        List<string> keys = new List<string>(lineups.Count);
        foreach (Lineup l in lineups)
            keys.Add(l.key);
        return keys;
    }
}

// The open lineup positions of a player level: one card slot more every ten
// levels from three, up to six; gear slots follow the same steps from one.
public static class LevelTable
{
    public const int MaxCardSlots = 6;

    public static int CardSlots(int level)
    {
        int slots = 3 + (level < 0 ? 0 : level / 10);
        return slots > MaxCardSlots ? MaxCardSlots : slots;
    }

    public static int GearSlots(int level) { return CardSlots(level) - 2; }

    // The level at which the next slot opens; 0 once all are open.
    internal static int NextCardSlotLevel(int level)
    {
        if (CardSlots(level) >= MaxCardSlots)
            return 0;
        return (level < 0 ? 0 : level / 10 + 1) * 10;
    }

    internal static int NextGearSlotLevel(int level) { return NextCardSlotLevel(level); }
}
