using System;
using System.Collections.Generic;
using GameJson;
using KorvaEngine;

// One purchasable goods entry, as the shop screens list it.
public class GoodsData
{
    public string price;
    public string marker;
    public string caption;
    public object extra;
    public string group;
    public string goodsId;
    public object listEntry;
    public int index;
    public int spare;
    public int count;
}

// The main menu screen's process-wide goods catalogue: goods by identifier,
// filled from the catalogue message.
public partial class MainMenuScreen : MonoBehaviour
{
    public const string CatalogueLogPrefix = "MainMenuScreen: goods catalogue ";
    // More entries than any catalogue holds: a longer list is refused whole.
    public const int MaxCatalogueEntries = 4096;

    static readonly Dictionary<string, GoodsData> s_Goods = new Dictionary<string, GoodsData>();

    public static Dictionary<string, GoodsData> GoodsCatalogue { get { return s_Goods; } }

    // Entered by name with the catalogue's JSON array. The whole message is
    // checked first: an unreadable text, an element that is no object, a
    // missing or empty identifier or too many entries leave the catalogue as
    // it was, with a log line. A repeated identifier keeps the later entry.
    public void LoadGoodsCatalogue(string text) { ApplyGoodsCatalogue(text); }

    internal static bool ApplyGoodsCatalogue(string text)
    {
        Debug.Log(CatalogueLogPrefix + text);
        string refusal;
        List<GoodsData> entries = ReadGoodsCatalogue(text, out refusal);
        if (entries == null)
        {
            Debug.LogWarning(CatalogueLogPrefix + "refused: " + refusal);
            return false;
        }
        s_Goods.Clear();
        foreach (GoodsData goods in entries)
        {
            s_Goods[goods.goodsId] = goods;
            Debug.Log(goods.goodsId);
        }
        return true;
    }

    public static List<GoodsData> ReadGoodsCatalogue(string text, out string refusal)
    {
        refusal = null;
        JsonData list;
        try
        {
            list = text != null ? JsonText.Parse(text) : null;
        }
        catch (Exception e)
        {
            refusal = "not JSON: " + e.Message;
            return null;
        }
        if (list == null || !list.IsArray())
        {
            refusal = "not a JSON array";
            return null;
        }
        if (list.Count() > MaxCatalogueEntries)
        {
            refusal = list.Count() + " entries, more than " + MaxCatalogueEntries;
            return null;
        }
        List<GoodsData> entries = new List<GoodsData>();
        for (int i = 0; i < list.Count(); ++i)
        {
            JsonData item = list.ItemAt(i);
            // A null identifier or group is as missing as an absent one.
            JsonData idMember = item != null ? item.Find(ProtocolNames.Records.GoodsId) : null;
            JsonData groupMember = item != null ? item.Find(ProtocolNames.Records.GoodsGroup) : null;
            if (idMember == null || groupMember == null || !item.IsObject())
            {
                refusal = "entry " + i + " is not a goods entry with an identifier and a group";
                return null;
            }
            string id = idMember.ToText();
            if (string.IsNullOrEmpty(id))
            {
                refusal = "entry " + i + " has an empty identifier";
                return null;
            }
            entries.Add(new GoodsData {group = groupMember.ToText(), goodsId = id});
        }
        return entries;
    }
}
