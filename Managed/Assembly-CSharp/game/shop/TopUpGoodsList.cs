using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using Sh = ProtocolNames.Shops;

// The goods list of the top-up screen: it works like the goods shop, but
// builds its own catalogue from the shop answer, shows the goods of count 7
// in a featured view, has its own banner layout and reports the selection
// through the screen stack's messaging.
public class TopUpGoodsList : ShopGoodsList
{
    public const int FeaturedCount = 7;

    public Component hiddenOnOpen;
    public GoodsItemView featuredView;
    public int featuredValue;

    public static string specialGroup;
    public static readonly string[] variantTexts = ShopRules.VariantTexts;
    public static Dictionary<int, GoodsData> goodsByIndex = new Dictionary<int, GoodsData>();
    public static Dictionary<string, GoodsData> goodsById = new Dictionary<string, GoodsData>();
    public static Dictionary<int, GoodsData> spareGoods = new Dictionary<int, GoodsData>();
    public static GameObject itemPrefab;

    protected override string SpecialGroup { get { return specialGroup; } set { specialGroup = value; } }
    protected override GameObject IndexedItemPrefab { get { return itemPrefab; } set { itemPrefab = value; } }

    public void Open()
    {
        saleShown = false;
        LoadItemPrefab();
        HttpRequester.Instance().Send(ProtocolNames.Paths.GoodsShop, null, OnShopAnswer);
        if (hiddenOnOpen != null)
            hiddenOnOpen.gameObject.SetActive(false);
    }

    public void OnShopAnswer(Response answer)
    {
        // An answer after the screen was left: the stack's wait is another
        // screen's by now and is left alone, and nothing is built.
        if (this == null)
            return;
        Debug.Log(Sh.ListLog + (answer != null ? answer.ToText() : ""));
        if (answer == null || !answer.IsSuccess())
            return;
        featuredValue = ShopRules.IntOf(answer.GetData(), Sh.FeaturedMember);
        FillCatalogue(answer.GetData());
        string bannerName = BannerName(answer);
        if (!string.IsNullOrEmpty(bannerName))
        {
            saleShown = true;
            if (banner != null)
                banner.gameObject.SetActive(true);
            transform.Translate(Vector3.down * 0.4f, RelativeSpace.Self);
            if (listSpring != null)
                listSpring.Begin(0f, -18f, 1265f, 360f);
            if (banner != null)
            {
                banner.transform.localPosition = new Vector3(-460f, 96f, 0f);
                banner.transform.localScale = new Vector3(0.9f, 1f, 1f);
            }
            HttpRequester.Instance().FetchFromServer(Sh.BannerPrefix + bannerName, OnBannerLoaded);
        }
        else
            ShowPlainLayout();
        ShowIndexedGoods();
    }

    // The catalogue of one shop answer, by position and by goods id. A goods
    // id given twice keeps the later record, with a log line, instead of
    // ending the answer half-read.
    internal static void FillCatalogue(JsonData data)
    {
        goodsByIndex.Clear();
        goodsById.Clear();
        JsonData list = data != null && data.IsObject() && data.HasKey(Sh.GoodsList) ? data.Find(Sh.GoodsList) : null;
        if (list == null || !list.IsArray())
            return;
        for (int i = 0; i < list.Count(); ++i)
        {
            JsonData e = list.ItemAt(i);
            GoodsData goods = new GoodsData {index = i, group = ShopRules.TextOf(e, Sh.GoodsGroupMember), caption = ShopRules.TextOf(e, Sh.GoodsCaption),
                                             price = ShopRules.TextOf(e, Sh.GoodsCost), goodsId = ShopRules.TextOf(e, Sh.GoodsIdMember),
                                             marker = Sh.ListMarker, listEntry = ShopRules.TextOf(e, Sh.GoodsEntry),
                                             count = ShopRules.IntOf(e, Sh.GoodsCount)};
            goodsByIndex[i] = goods;
            if (goodsById.ContainsKey(goods.goodsId))
                Debug.LogWarning(Sh.ListLog + "goods id given twice: " + goods.goodsId);
            goodsById[goods.goodsId] = goods;
        }
    }

    public void OnBannerLoaded(WWW download)
    {
        if (this != null)
            ShowBanner(download, false);
    }

    public void ShowIndexedGoods()
    {
        // The featured view shows only while a goods of count 7 was set up
        // in it: each goods hides it first, as the list's top moves up.
        bool featured = false;
        foreach (GoodsData goods in goodsByIndex.Values)
        {
            if (featuredView != null)
                featuredView.gameObject.SetActive(false);
            if (grid != null)
            {
                Vector3 p = grid.transform.localPosition;
                grid.transform.localPosition = new Vector3(p.x, 150f, p.z);
            }
            if (goods.count == FeaturedCount)
            {
                if (featuredView != null)
                {
                    featuredView.count = featuredValue;
                    featuredView.Setup(goods);
                }
                featured = true;
                continue;
            }
            MakeIndexedItem(goods);
        }
        if (featured && featuredView != null)
            featuredView.gameObject.SetActive(true);
        if (grid != null)
            grid.relayoutPending = true;
    }

    protected override void OnPlainItem(GoodsData goods)
    {
        if (goods.count == 0 && featuredView != null && featuredView.gameObject.activeSelf)
        {
            featuredView.gameObject.SetActive(false);
            if (grid != null)
            {
                Vector3 p = grid.transform.localPosition;
                grid.transform.localPosition = new Vector3(p.x, 150f, p.z);
            }
        }
    }

    internal void OnShopItemSelected(int position) { SelectItem(position); }

    public void SelectItem(int position)
    {
        Messaging.Broadcast(ProtocolNames.Messages.ItemHighlight, position);
        selectedItem = position;
        Debug.Log(Sh.ListLog + "selected " + position);
    }
}
