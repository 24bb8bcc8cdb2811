using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using Sh = ProtocolNames.Shops;

// The goods shop's list screen: a tab per goods group and the selected
// group's goods as a grid of item views. The payment panel hands over the
// platform's products group by group; the special group is shown once per
// variant. A banner named by the shop answer moves the panels and halves
// the count badges.
public class GoodsShopScreen : ShopGoodsList
{
    public UISpringMotion bannerSpring;
    public Transform bannerFrame;

    public static string specialGroup;
    public static readonly string[] variantTexts = ShopRules.VariantTexts;
    public static Dictionary<int, GoodsData> indexedGoods = new Dictionary<int, GoodsData>();
    public static Dictionary<string, GoodsData> goodsById = new Dictionary<string, GoodsData>();
    public static Dictionary<int, GoodsData> goodsByIndex = new Dictionary<int, GoodsData>();
    public static GameObject itemPrefab;

    protected override string SpecialGroup { get { return specialGroup; } set { specialGroup = value; } }
    protected override GameObject IndexedItemPrefab { get { return itemPrefab; } set { itemPrefab = value; } }

    // The screen stack's opening message.
    public void OnScreenOpen(ScreenOptions options) { Open(); }

    public void Open()
    {
        saleShown = false;
        LoadItemPrefab();
        HttpRequester.Instance().Send(ProtocolNames.Paths.GoodsShop, null, OnShopAnswer);
        Debug.Log(Sh.ShopLog + "open");
        ClearGrid();
        if (tabs == null)
            return;
        foreach (ShopTabButton tab in tabs)
            if (tab != null)
                tab.gameObject.SetActive(false);
        if (tabs.Length > 0)
        {
            currentTab = -1;
            selectedItem = -1;
        }
    }

    public void OnShopAnswer(Response answer)
    {
        // An answer after the screen was left: the stack's wait is another
        // screen's by now and is left alone, and nothing is built.
        if (this == null)
            return;
        Debug.Log(Sh.ShopLog + "answer " + (answer != null ? answer.ToText() : ""));
        if (answer == null || !answer.IsSuccess())
            return;
        string bannerName = BannerName(answer);
        if (!string.IsNullOrEmpty(bannerName))
        {
            Debug.Log(Sh.ShopLog + "banner " + bannerName);
            saleShown = true;
            if (banner != null)
                banner.gameObject.SetActive(true);
            if (bannerFrame != null)
            {
                bannerFrame.localScale = new Vector3(790f, 130f, 1f);
                bannerFrame.localPosition = new Vector3(30f, 115f, 0f);
            }
            transform.Translate(Vector3.down * 0.565f, RelativeSpace.Self);
            if (tabBar != null)
                tabBar.transform.Translate(Vector3.up * 0.565f, RelativeSpace.Self);
            if (bannerSpring != null)
                bannerSpring.Begin(0f, 354f, 1265f, 68f);
            if (listSpring != null)
            {
                listSpring.Begin(0f, 27f, 1265f, 268f);
                listSpring.transform.localPosition = new Vector3(0f, -30f, 0f);
            }
            HttpRequester.Instance().FetchFromServer(Sh.BannerPrefix + bannerName, OnBannerLoaded);
        }
        else
            ShowPlainLayout();
        ShowIndexedGoods();
    }

    public void OnBannerLoaded(WWW download)
    {
        if (this != null)
            ShowBanner(download, true);
    }

    protected override void LogTab(string groupText, ShopTabButton tab)
    {
        DebugConsole.Log(groupText + " | " + tab.keyword + " | " + (tabs != null ? tabs.Length : 0));
    }

    protected override void LogItem(int tabIndex) { Debug.Log(Sh.ShopLog + "item of tab " + tabIndex); }

    // The item-selected message of the item views.
    internal void OnShopItemSelected(int position) { SelectItem(position); }

    public void SelectItem(int position)
    {
        if (grid != null)
            grid.gameObject.BroadcastMessage(ProtocolNames.Messages.ItemHighlight, position, SendMessageOptions.DontRequireReceiver);
        selectedItem = position;
        Debug.Log(Sh.ShopLog + "selected " + position);
    }

    public void ShowIndexedGoods()
    {
        Debug.Log(Sh.ShopLog + "indexed goods " + indexedGoods.Count);
        foreach (GoodsData goods in indexedGoods.Values)
        {
            if (goods == null || goods.goodsId == null || !MainMenuScreen.GoodsCatalogue.ContainsKey(goods.goodsId))
                continue;
            if (MakeIndexedItem(goods) != null)
                Debug.Log(Sh.ShopLog + "listed " + goods.goodsId);
        }
        if (grid != null)
            grid.relayoutPending = true;
    }
}
