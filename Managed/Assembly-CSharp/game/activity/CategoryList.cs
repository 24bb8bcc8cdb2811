using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using A = ProtocolNames.Activity;

// Up to nine tabs of entry lists: the tabs with entries are packed from the
// left, 210 apart; selecting one rebuilds its list and scrolls to the first
// marked entry.
public class CategoryListScreen : MonoBehaviour
{
    public GameObject listTemplate;
    public Transform listParent;
    public GameObject currentList;
    public Component tabButton1, tabButton2, tabButton3, tabButton4, tabButton5, tabButton6, tabButton7, tabButton8, tabButton9;
    public UIImageWidget tabImage1, tabImage2, tabImage3, tabImage4, tabImage5, tabImage6, tabImage7, tabImage8, tabImage9;
    public UIChildLayout layout;
    public GameObject entryTemplate;
    public Transform scrollParent;
    public UIImageWidget[] tabImages;
    public Component[] tabButtons;
    public List<Component> visibleTabs = new List<Component>();
    public Component tabAnchor;
    public JsonData[][] tabLists = new JsonData[9][];
    public GameObject[] entries;
    public float listOffset = 115f;
    public static int currentTab;

    public void CollectTabs()
    {
        tabImages = new[] { tabImage1, tabImage2, tabImage3, tabImage4, tabImage5, tabImage6, tabImage7, tabImage8, tabImage9 };
        tabButtons = new[] { tabButton1, tabButton2, tabButton3, tabButton4, tabButton5, tabButton6, tabButton7, tabButton8, tabButton9 };
    }

    public void Awake() { CollectTabs(); }

    public void OnScreenOpen(ScreenOptions args) { OnScreenOpened(args); }
    public void OnScreenOpened(ScreenOptions args)
    {
        if (args != null)
            args.animate = true;
        HttpRequester.Instance().Send(RequestPaths.Categories, null, OnListAnswer);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    static bool Usable(Response response) { return response != null && !response.IsEmpty() && response.IsSuccess(); }

    public void OnListAnswer(Response response)
    {
        DebugConsole.Log(response != null ? response.ToText() : "");
        // The screen was closed meanwhile: nothing to fill, no wait to end.
        if (this == null)
            return;
        // The waiting blocker goes before the screen does on a failed answer
        // too; left in place it would hold every later screen.
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (!Usable(response))
        {
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        ResetTabs();
        JsonData data = response.GetData();
        for (int k = 1; k <= 9; ++k)
        {
            string key = ActivityRules.CategoryKey(k);
            JsonData list = data != null && data.IsObject() && data.HasKey(key) ? data.Find(key) : null;
            if (list == null || !list.IsArray())
                continue;
            JsonData[] items = new JsonData[list.Count()];
            for (int i = 0; i < items.Length; ++i)
                items[i] = list.ItemAt(i);
            tabLists[k - 1] = items;
        }
        for (int k = 1; k <= 9; ++k)
        {
            if (tabLists[k - 1].Length == 0)
                continue;
            visibleTabs.Add(tabButtons[k - 1]);
            if (visibleTabs.Count == 1)
                SelectTab(k);
        }
        LayoutTabs();
    }

    public void SelectTab(int tab)
    {
        if (currentList != null)
            KorvaEngine.Object.Destroy(currentList);
        currentList = listTemplate != null ? KorvaEngine.Object.Instantiate(listTemplate) as GameObject : null;
        if (currentList == null)
            return;
        currentList.transform.parent = listParent;
        currentList.transform.localScale = listTemplate.transform.localScale;
        currentList.transform.localPosition = listTemplate.transform.localPosition;
        layout = currentList.GetComponent<UIChildLayout>();
        scrollParent = layout != null ? layout.transform.parent : null;
        currentTab = tab;
        if (tab >= 1 && tab <= 9)
        {
            JsonData[] list = tabLists[tab - 1] ?? new JsonData[0];
            entries = new GameObject[list.Length];
            for (int i = 0; i < list.Length; ++i)
                entries[i] = MakeEntry(list[i], i);
            ScrollToFlagged(list);
        }
        if (layout != null)
            layout.ArrangeChildren();
        HighlightCurrentTab();
    }

    GameObject MakeEntry(JsonData item, int i)
    {
        GameObject o = ActivityViews.Place(entryTemplate, layout != null ? layout.transform : currentList.transform, Vector3.zero);
        if (o == null)
            return null;
        o.name = (i + 1).ToString(A.TwoDigits, CultureInfo.InvariantCulture);
        CategoryListEntry entry = o.GetComponent<CategoryListEntry>();
        if (entry != null)
            entry.Setup(item);
        return o;
    }

    public void OnTab1Pressed() { Press(1); }
    public void OnTab2Pressed() { Press(2); }
    public void OnTab3Pressed() { Press(3); }
    public void OnTab4Pressed() { Press(4); }
    public void OnTab5Pressed() { Press(5); }
    public void OnTab6Pressed() { Press(6); }
    public void OnTab7Pressed() { Press(7); }
    public void OnTab8Pressed() { Press(8); }
    public void OnTab9Pressed() { Press(9); }

    void Press(int tab)
    {
        ResetTabImages();
        SelectTab(tab);
    }

    public void ReselectTab() { Press(currentTab); }

    public void RequestCurrentTab()
    {
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Common, ActivityRules.CategoryKey(currentTab));
        HttpRequester.Instance().Send(RequestPaths.Category, form, OnTabAnswer);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void OnTabAnswer(Response response)
    {
        DebugConsole.Log(response != null && response.GetData() != null ? JsonText.Write(response.GetData()) : "");
        if (this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (!Usable(response))
        {
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        if (entries != null)
        {
            foreach (GameObject o in entries)
                if (o != null)
                {
                    o.SetActive(false);
                    KorvaEngine.Object.Destroy(o);
                }
            entries = null;
        }
        JsonData data = response.GetData();
        int count = data != null && data.IsArray() ? data.Count() : 0;
        entries = new GameObject[count];
        if (currentList != null)
            for (int i = 0; i < count; ++i)
                entries[i] = MakeEntry(data.ItemAt(i), i);
        if (layout != null)
        {
            Vector3 p = layout.transform.localPosition;
            layout.transform.localPosition = new Vector3(p.x, listOffset, p.z);
            layout.ArrangeChildren();
        }
        GameConfig.Instance.Delay(ReapplyScroll);
    }

    public void OnBackPressed() { ScreenStack.Instance().Back(gameObject); }

    public void ResetTabImages()
    {
        if (tabImages == null)
            CollectTabs();
        foreach (UIImageWidget image in tabImages)
            ActivityViews.SetImage(image, A.TabNormal);
    }

    public void ResetTabs()
    {
        if (tabImages == null)
            CollectTabs();
        for (int k = 0; k < 9; ++k)
        {
            ActivityViews.Show(tabButtons[k], false);
            ActivityViews.SetImage(tabImages[k], A.TabNormal);
            tabLists[k] = new JsonData[0];
        }
    }

    public void HighlightCurrentTab()
    {
        if (currentTab >= 1 && currentTab <= 9 && tabImages != null)
            ActivityViews.SetImage(tabImages[currentTab - 1], A.TabLit);
    }

    public void LayoutTabs()
    {
        Vector3 anchor = tabAnchor != null ? tabAnchor.transform.localPosition : Vector3.zero;
        for (int i = 0; i < visibleTabs.Count; ++i)
        {
            if (visibleTabs[i] == null)
                continue;
            visibleTabs[i].gameObject.SetActive(true);
            visibleTabs[i].transform.localPosition = ActivityRules.TabPosition(i, anchor);
        }
        HighlightCurrentTab();
    }

    public int FindFirstFlagged(JsonData[] list) { return ActivityRules.FirstMarked(list); }

    public void ScrollToFlagged(JsonData[] list)
    {
        bool reapply;
        float dy = ActivityRules.ScrollMove(FindFirstFlagged(list), list.Length, listOffset, out reapply);
        UIScrollArea area = scrollParent != null ? scrollParent.GetComponent<UIScrollArea>() : null;
        if (area != null)
            area.ShiftBy(new Vector3(0f, dy, 0f));
        if (reapply)
            GameConfig.Instance.Delay(ReapplyScroll);
    }

    public void ReapplyScroll()
    {
        Transform parent = layout != null ? layout.transform.parent : null;
        UIScrollArea area = parent != null ? parent.GetComponent<UIScrollArea>() : null;
        if (area != null)
            area.ReapplyOffsets();
    }
}

public class CategoryListEntry : MonoBehaviour
{
    public UITextWidget nameLabel;
    public GameTextLabel firstLevelLabel;
    public GameTextLabel secondLevelLabel;
    public UITextWidget secondTextLabel;
    public UITextWidget descriptionLabel;
    public UITextWidget detailLabel;
    public UIImageWidget markerImage;
    public UIImageWidget secondNumberImage;
    public UIImageWidget firstNumberImage;
    public Component iconFrame;
    public UIWidget iconPicture;
    public Component tabSevenExtra;

    public void Setup(JsonData item)
    {
        ActivityViews.SetText(nameLabel, ActivityRules.Text(item, A.TaskName));
        ActivityViews.SetText(secondTextLabel, ActivityRules.Text(item, A.SecondText));
        ActivityViews.Show(secondNumberImage, false);
        ActivityViews.Show(firstNumberImage, false);
        ActivityViews.Show(iconFrame, false);
        ActivityViews.Show(iconPicture, false);
        string[] args = { ActivityRules.Text(item, A.SectionB) };
        ActivityViews.Show(firstLevelLabel, false);
        ActivityViews.Show(secondLevelLabel, false);
        int first;
        if (ActivityRules.TryInt(item, A.FirstNumber, out first) && first > 0)
        {
            ActivityViews.Show(secondLevelLabel, true);
            if (secondLevelLabel != null)
                secondLevelLabel.SetExtraArray(args);
            ShowDigitPair(first, ActivityRules.IntOr(item, A.SecondNumber, 0));
        }
        else
        {
            ActivityViews.Show(firstLevelLabel, true);
            if (firstLevelLabel != null)
                firstLevelLabel.SetExtraArray(args);
            ShowIconPair(ActivityRules.IntOr(item, A.IconId, 0), ActivityRules.IntOr(item, A.IconVariant, 0));
        }
        ActivityViews.SetText(detailLabel, "");
        if (ActivityRules.Has(item, A.DetailSwitch) && ActivityRules.Text(item, A.DetailSwitch).Length > 0)
            ActivityViews.SetText(detailLabel, ActivityRules.Text(item, A.Detail));
        else if (descriptionLabel != null)
            descriptionLabel.SetLineWidth(425);
        if (ActivityRules.Has(item, A.Description))
            ActivityViews.SetText(descriptionLabel, ActivityRules.Text(item, A.Description));
        ActivityViews.SetImage(markerImage, ActivityRules.IntOr(item, A.Mark, 0) == 1 ? A.MarkerLit : A.MarkerNormal);
        if (detailLabel != null)
            detailLabel.transform.localPosition = new Vector3(125f, -30f, -1f);
        ActivityViews.Show(tabSevenExtra, false);
        if (CategoryListScreen.currentTab == 7)
        {
            ActivityViews.Show(tabSevenExtra, true);
            if (detailLabel != null)
                detailLabel.transform.localPosition = new Vector3(175f, -30f, -1f);
            ActivityViews.SetText(descriptionLabel, "");
            ActivityViews.SetText(detailLabel, ActivityRules.Text(item, A.Description));
            if (ActivityRules.Has(item, A.ExtraLevel))
            {
                if (firstLevelLabel != null)
                    firstLevelLabel.SetText("");
                if (secondLevelLabel != null)
                    secondLevelLabel.SetText("");
                if (firstLevelLabel != null)
                    firstLevelLabel.SetText(ActivityRules.Text(item, A.ExtraLevel));
            }
        }
    }

    public void ShowDigitPair(int a, int b)
    {
        ActivityViews.Show(firstNumberImage, true);
        ActivityViews.Show(secondNumberImage, true);
        ActivityViews.SetImage(firstNumberImage, A.NumberPrefixA + ActivityRules.Decimal(a));
        ActivityViews.SetImage(secondNumberImage, A.NumberPrefixB + ActivityRules.Decimal(b));
    }

    public void ShowIconPair(int a, int b)
    {
        ActivityViews.Show(iconFrame, true);
        ActivityViews.Show(iconPicture, true);
        AssetLoader.Instance().LoadAsync(IconPath.Resolve(ActivityRules.Decimal(a), ActivityRules.Decimal(b)), OnIconLoaded);
    }

    public void OnIconLoaded(KorvaEngine.Object asset)
    {
        if (iconPicture != null)
            iconPicture.SetTexture(asset as Texture2D);
    }

    public void LogValue(int value) { DebugConsole.Log(A.ValueLog + value); }
    public void OnPressed() { }
    internal void OnReleased() { }
}
