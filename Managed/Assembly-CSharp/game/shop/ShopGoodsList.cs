using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using Sh = ProtocolNames.Shops;

// What the goods shop and the top-up goods list share: group tabs, goods
// filed by group, the special group expanded into its variants, the sale
// banner's half prices and the selected item.
public abstract class ShopGoodsList : MonoBehaviour
{
    public UISpringMotion listSpring;
    public ShopTabButton[] tabs;
    public UIChildLayout tabBar;
    public UIChildLayout grid;
    public UITextureWidget banner;
    public Dictionary<string, List<GoodsData>> goodsByGroup = new Dictionary<string, List<GoodsData>>();
    public int tabCount;
    public int currentTab = -1;
    public int selectedItem = -1;
    public bool saleShown;

    protected abstract string SpecialGroup { get; set; }
    protected abstract GameObject IndexedItemPrefab { get; set; }

    public int GetCurrentTab() { return currentTab; }
    public void SetCurrentTab(int tab) { currentTab = tab; }

    protected void LoadItemPrefab()
    {
        if (IndexedItemPrefab == null)
            IndexedItemPrefab = Resources.Load(Sh.ItemPrefab) as GameObject;
    }

    public void AddTabs(string groupText, string groupKey)
    {
        if (tabs == null)
            return;
        for (int i = 0; i < tabs.Length; ++i)
        {
            ShopTabButton tab = tabs[i];
            if (tab == null)
                continue;
            LogTab(groupText, tab);
            if (groupText != null && !string.IsNullOrEmpty(tab.keyword) && groupText.IndexOf(tab.keyword, System.StringComparison.Ordinal) >= 0)
            {
                tab.gameObject.name = tabCount.ToString(CultureInfo.InvariantCulture) + groupText;
                tab.gameObject.SetActive(true);
                tab.Setup(tabCount, groupKey);
                if (currentTab == -1)
                    currentTab = tabCount;
                ++tabCount;
            }
            if (string.IsNullOrEmpty(SpecialGroup) && groupText != null && groupText.IndexOf(Sh.SpecialKeyword, System.StringComparison.Ordinal) >= 0)
                SpecialGroup = groupKey;
        }
    }

    protected virtual void LogTab(string groupText, ShopTabButton tab) { }

    public void AddGoods(GoodsData goods)
    {
        List<GoodsData> list;
        if (goodsByGroup.TryGetValue(goods.group ?? "", out list))
            list.Add(goods);
        else
            goodsByGroup[goods.group ?? ""] = new List<GoodsData> { goods };
    }

    internal void ForgetGroupGoods(string groupKey) { goodsByGroup.Remove(groupKey ?? ""); }

    public List<GoodsData> GetGroupGoods(string groupKey)
    {
        List<GoodsData> list;
        return groupKey != null && goodsByGroup.TryGetValue(groupKey, out list) ? list : null;
    }

    public string GetTabGroup(int tabIndex)
    {
        if (tabs == null)
            return null;
        foreach (ShopTabButton tab in tabs)
            if (tab != null && tab.index == tabIndex)
                return tab.groupKey;
        return null;
    }

    public bool IsSpecialTabShown()
    {
        string group = GetTabGroup(currentTab);
        return !string.IsNullOrEmpty(group) && !string.IsNullOrEmpty(SpecialGroup) && group == SpecialGroup;
    }

    public GoodsData GetSelectedGoods()
    {
        string group = GetTabGroup(currentTab);
        if (string.IsNullOrEmpty(group))
            return null;
        bool special = !string.IsNullOrEmpty(SpecialGroup) && SpecialGroup == group;
        return ShopRules.SelectedGoods(GetGroupGoods(group), selectedItem, special);
    }

    public void ShowCurrentTab() { ShowTab(currentTab); }

    public void RequestTabLayout()
    {
        if (tabBar != null)
            tabBar.relayoutPending = true;
    }

    public void ClearGrid()
    {
        if (grid == null)
            return;
        Transform t = grid.transform;
        if (t.childCount > 0 && t.parent != null)
        {
            UIScrollArea area = t.parent.GetComponent<UIScrollArea>();
            if (area != null)
                area.ReapplyOffsets();
        }
        for (int i = 0; i < t.childCount; ++i)
            Destroy(t.GetChild(i).gameObject);
        t.DetachChildren();
    }

    // The tab-selected message of the tab buttons.
    internal void OnTabPicked(int tabIndex) { ShowTab(tabIndex); }

    public virtual void ShowTab(int tabIndex)
    {
        if (tabs == null || tabIndex < 0 || tabIndex >= tabs.Length)
            return;
        ClearGrid();
        currentTab = tabIndex;
        selectedItem = -1;
        ShopTabButton shown = null;
        foreach (ShopTabButton tab in tabs)
            if (tab != null && tab.index == tabIndex)
            {
                shown = tab;
                break;
            }
        if (shown == null)
            return;
        List<GoodsData> list = GetGroupGoods(shown.groupKey);
        if (list != null)
        {
            string special = SpecialGroup;
            for (int i = 0; i < list.Count; ++i)
            {
                GoodsData goods = list[i];
                if (string.IsNullOrEmpty(special) || goods.group != special)
                {
                    LogItem(tabIndex);
                    goods.index = i;
                    GameObject item = shown.MakeItem(goods);
                    Place(item, i);
                    SetBadge(item, goods);
                    OnPlainItem(goods);
                }
                else
                    AddVariants(i, tabIndex, goods, shown);
            }
            if (grid != null)
                grid.relayoutPending = true;
        }
        foreach (ShopTabButton tab in tabs)
            if (tab != null)
                tab.ShowSelection(tabIndex);
    }

    protected virtual void LogItem(int tabIndex) { }
    protected virtual void OnPlainItem(GoodsData goods) { }

    public void AddVariants(int i, int tabIndex, GoodsData goods, ShopTabButton tab)
    {
        for (int k = 0; k < ShopRules.VariantCount; ++k)
        {
            GoodsData copy = ShopRules.VariantCopy(goods, k + i * ShopRules.VariantCount, k);
            GameObject item = tab.MakeItem(copy);
            Place(item, copy.index);
        }
    }

    protected void Place(GameObject item, int index)
    {
        if (item == null || grid == null)
            return;
        Transform t = item.transform;
        t.parent = grid.transform;
        t.localPosition = Vector3.zero;
        t.localScale = Vector3.one;
        item.name = index.ToString(CultureInfo.InvariantCulture) + Sh.ItemSuffix;
    }

    protected void SetBadge(GameObject item, GoodsData goods)
    {
        GoodsItemView view = item != null ? item.GetComponent<GoodsItemView>() : null;
        if (view != null && view.countBadge != null)
            view.countBadge.SetText(saleShown ? ShopRules.HalfPriceText(goods.price) : "");
    }

    // An indexed goods as an item of the static item prefab.
    protected GameObject MakeIndexedItem(GoodsData goods)
    {
        GameObject item = IndexedItemPrefab != null ? Object.Instantiate(IndexedItemPrefab) as GameObject : null;
        if (item == null)
            return null;
        GoodsItemView view = item.GetComponent<GoodsItemView>();
        if (view != null)
            view.Setup(goods);
        Place(item, goods.index);
        SetBadge(item, goods);
        return item;
    }

    // The plain layout of both lists: no banner, the list at its full height.
    protected void ShowPlainLayout()
    {
        saleShown = false;
        if (banner != null)
            banner.gameObject.SetActive(false);
        transform.localPosition = Vector3.zero;
        if (listSpring != null)
        {
            listSpring.Begin(0f, -40f, 1265f, 400f);
            listSpring.transform.localPosition = new Vector3(0f, -64f, 0f);
        }
    }

    protected static string BannerName(Response answer)
    {
        return answer != null ? answer.GetExtra() ?? "" : "";
    }

    // The downloaded banner, kept by its file name and shown.
    protected bool ShowBanner(WWW download, bool logName)
    {
        if (!string.IsNullOrEmpty(download.error))
        {
            Debug.Log(Sh.ShopLog + "the banner download failed: " + download.error);
            return false;
        }
        Texture2D texture = download.texture;
        if (texture == null)
            return false;
        if (logName)
            Debug.Log(texture.name + " got");
        ShopPictures.Keep(ShopRules.FileNameOf(download.url), texture);
        if (banner != null)
            banner.SetTexture(texture);
        else
            DebugConsole.Log("the shop screen has no banner");
        return true;
    }
}

// Downloaded shop pictures by file name, for the session's lifetime.
public static class ShopPictures
{
    static readonly Dictionary<string, Texture> s_Pictures = new Dictionary<string, Texture>();

    public static void Keep(string name, Texture texture) { s_Pictures[name ?? ""] = texture; }

    public static Texture Find(string name)
    {
        Texture texture;
        return name != null && s_Pictures.TryGetValue(name, out texture) ? texture : null;
    }
}
