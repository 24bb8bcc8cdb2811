using System.Collections.Generic;

// The star filter of a list: 0 passes everything, 1 to 5 exactly that many
// stars.
public enum StarFilter
{
    All = 0,
    One = 1,
    Two = 2,
    Three = 3,
    Four = 4,
    Five = 5,
}

// The card category filter: 0 passes everything, another value the cards
// whose category text reads as that number.
public enum CardCategoryFilter
{
    All = 0,
    First = 1,
    Second = 2,
    Third = 3,
    Fourth = 4,
    Special = 99,
}

// The equipment category filter, read the same way.
public enum EquipmentCategoryFilter
{
    All = 0,
    First = 1,
    Second = 2,
    Third = 3,
    Fourth = 4,
}

// The choices the card and equipment screens share while the player picks
// pieces for one operation, with the order and filters of both lists, so a
// picker opened again shows the list as the player left it. The lists are
// made once and only ever emptied, never replaced: a screen that handed the
// object to a picker reads the picker's result out of the same lists.
public class StrengthenOpData
{
    public string mainCardId;
    public readonly List<string> materialCardIds = new List<string>();
    public readonly List<string> evolveCardIds = new List<string>();
    public string mainEquipmentId;
    public readonly List<string> materialEquipmentIds = new List<string>();
    public int cardSortKind;
    public StarFilter cardStarFilter;
    public CardCategoryFilter cardCategoryFilter;
    public int equipmentSortKind;
    public StarFilter equipmentStarFilter;
    public EquipmentCategoryFilter equipmentCategoryFilter;

    public void Reset()
    {
        cardSortKind = 0;
        cardStarFilter = StarFilter.All;
        cardCategoryFilter = CardCategoryFilter.All;
        equipmentSortKind = 0;
        equipmentStarFilter = StarFilter.All;
        equipmentCategoryFilter = EquipmentCategoryFilter.All;
        ClearCards();
        ClearEquipment();
    }

    public void ClearCards()
    {
        mainCardId = null;
        materialCardIds.Clear();
        ClearEvolveCards();
    }

    public void ClearEvolveCards() { evolveCardIds.Clear(); }

    public void ClearEquipment()
    {
        mainEquipmentId = null;
        materialEquipmentIds.Clear();
    }

    public bool HasMaterialCard(string id) { return Has(materialCardIds, id); }
    public bool HasEvolveCard(string id) { return Has(evolveCardIds, id); }
    public bool HasMaterialEquipment(string id) { return Has(materialEquipmentIds, id); }

    static bool Has(List<string> ids, string id)
    {
        foreach (string x in ids)
            if (string.Equals(x, id, System.StringComparison.Ordinal))
                return true;
        return false;
    }

    // Adds an id once; a list never holds an id twice.
    internal static void AddOnce(List<string> ids, string id)
    {
        if (id != null && !Has(ids, id))
            ids.Add(id);
    }
}

// What a sort option means: option 0 keeps the collection's own order, k in
// 1..top uses criterion (k + 1) / 2; even options walk the sorted ids from
// first to last, odd ones and 0 from last to first. Anything outside 0..top
// is option 0.
public static class SortOption
{
    public const int CardTop = 8;
    public const int EquipmentTop = 4;

    internal static int Normalised(int kind, int top) { return kind >= 1 && kind <= top ? kind : 0; }

    public static int Criterion(int kind, int top)
    {
        int k = Normalised(kind, top);
        return k == 0 ? 0 : (k + 1) / 2;
    }

    public static bool Forward(int kind, int top)
    {
        int k = Normalised(kind, top);
        return k != 0 && k % 2 == 0;
    }

    // The ids in the walking order of the option.
    public static List<string> Walk(List<string> ids, int kind, int top)
    {
        List<string> walked = new List<string>(ids.Count);
        if (Forward(kind, top))
            walked.AddRange(ids);
        else
            for (int i = ids.Count - 1; i >= 0; --i)
                walked.Add(ids[i]);
        return walked;
    }
}

// The option lists of the three choice popups, in display order: each value
// is the value of the matching sort or filter field, and its key is the
// option key of that value.
public static class ChoiceOptions
{
    public static readonly int[] CardOrders = { 0, 1, 2, 3, 4, 5, 6, 7, 8 };
    public static readonly int[] EquipmentOrders = { 0, 1, 2, 3, 4 };
    public static readonly int[] Stars = { 0, 1, 2, 3, 4, 5 };
    public static readonly int[] CardCategories = { 0, 1, 2, 4, 3, 99 };
    public static readonly int[] EquipmentCategories = { 0, 1, 2, 3, 4 };

    // Option 0 of the equipment order shares the card list's key.
    internal static string CardOrderKey(int v) { return ProtocolNames.Strengthen.OrderCardPrefix + v; }
    internal static string EquipmentOrderKey(int v) { return v == 0 ? CardOrderKey(0) : ProtocolNames.Strengthen.OrderEquipmentPrefix + v; }
    internal static string StarKey(int v) { return ProtocolNames.Strengthen.StarOptionPrefix + v; }
    internal static string CardCategoryKey(int v) { return ProtocolNames.Strengthen.CardCategoryPrefix + v; }
    internal static string EquipmentCategoryKey(int v) { return ProtocolNames.Strengthen.EquipmentCategoryPrefix + v; }

    public static void Fill(ItemListBuilder list, int[] values, System.Func<int, string> keyOf, int current,
                            OptionSelectedCallback chosen)
    {
        foreach (int v in values)
            list.AddItem(keyOf(v), v);
        list.Layout(current);
        list.Show(chosen);
    }
}
