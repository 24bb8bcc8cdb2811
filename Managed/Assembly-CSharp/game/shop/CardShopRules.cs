using System.Collections.Generic;
using System.Globalization;
using GameJson;
using Sh = ProtocolNames.Shops;

// One entry of the card shop: its JSON object from the list answer and
// whether it came from the featured list.
public class CardShopEntry
{
    public JsonData node;
    public bool featured;

    public CardShopEntry() { }
    public CardShopEntry(JsonData entryNode, bool isFeatured) { node = entryNode; featured = isFeatured; }

    // A member that is missing or null reads as the unset text.
    string Text(string member)
    {
        JsonData value = node != null && node.IsObject() ? node.Find(member) : null;
        return value != null ? value.ToText() : ProtocolNames.Codes.UnsetValue;
    }

    int Int(string member) { return ShopRules.IntOf(node, member); }

    public string GetId() { return Text(Sh.EntryId); }
    public string GetName() { return Text(Sh.EntryName); }
    public string GetAmountText() { return Text(Sh.EntryAmount); }
    public int GetCoinPrice() { return Int(ProtocolNames.Screens.Coins); }
    public int GetGemPrice() { return Int(ProtocolNames.Player.Currency); }
    public string GetPictureName() { return Text(Sh.EntryPicture); }
    public int GetThirdPrice() { return Int(Sh.ThirdCurrency); }
    public int GetBoughtCount() { return Int(Sh.EntryBought); }
    public int GetPriceStep() { return Int(Sh.EntryStep); }

    public void SetBoughtCount(int n)
    {
        if (node != null && node.IsObject())
            node.SetMember(Sh.EntryBought, JsonText.FromString(n.ToString(CultureInfo.InvariantCulture)));
    }

    public bool IsFeatured() { return featured; }
    public void SetFeatured(bool value) { featured = value; }
    public void SetNode(JsonData value) { node = value; }

    // The currency the entry is priced in: 0 coins, 1 gems, 2 the third
    // currency, the first with a positive price; -1 when none is.
    public int Currency()
    {
        if (GetCoinPrice() > 0)
            return 0;
        if (GetGemPrice() > 0)
            return 1;
        if (GetThirdPrice() > 0)
            return 2;
        return -1;
    }

    internal int BasePrice()
    {
        switch (Currency())
        {
            case 0: return GetCoinPrice();
            case 1: return GetGemPrice();
            case 2: return GetThirdPrice();
            default: return 0;
        }
    }

    // The price due now: the base price and one step per purchase made.
    public int DuePrice() { return BasePrice() + GetPriceStep() * GetBoughtCount(); }

    // The amounts of one purchase in coins, gems and the third currency: the
    // due price in the entry's currency.
    public int[] DueAmounts()
    {
        int[] amounts = new int[3];
        int currency = Currency();
        if (currency >= 0)
            amounts[currency] = DuePrice();
        return amounts;
    }
}

// The list rules of the card shop's result dialog.
public static class CardShopRules
{
    // Keeps its elements in the comparer's ascending order; each new element
    // is placed by binary search, after any equal one.
    public class OrderedList<T>
    {
        readonly IComparer<T> m_Comparer;
        readonly List<T> m_Items = new List<T>();

        public OrderedList(IComparer<T> comparer) { m_Comparer = comparer; }

        public int Count { get { return m_Items.Count; } }

        public void Add(T item)
        {
            int low = 0, high = m_Items.Count;
            while (low < high)
            {
                int mid = (low + high) / 2;
                if (m_Comparer.Compare(item, m_Items[mid]) < 0)
                    high = mid;
                else
                    low = mid + 1;
            }
            m_Items.Insert(low, item);
        }

        internal List<T> ToList() { return new List<T>(m_Items); }
    }


    // The ids of a reward text whose cards have more than four stars, in text order.
    public static List<string> HighStarIds(string text, System.Func<string, CardInfo> find)
    {
        List<string> ids = new List<string>();
        if (string.IsNullOrEmpty(text))
            return ids;
        foreach (string part in text.Split('_'))
        {
            CardInfo card = find(part);
            if (card != null && card.GetGrade() > 4)
                ids.Add(part);
        }
        return ids;
    }

    // Whether the type code is one of the four the type keys name.
    public static bool HasTypeKey(string typeCode) { return typeCode == "0" || typeCode == "1" || typeCode == "2" || typeCode == "3"; }

    // The type key of a card's type code: the four known codes, the first
    // key for any other.
    public static string TypeKey(string typeCode)
    {
        switch (typeCode)
        {
            case "1": return Sh.TypeKey1;
            case "2": return Sh.TypeKey2;
            case "3": return Sh.TypeKey3;
            default: return Sh.TypeKey0;
        }
    }
}
