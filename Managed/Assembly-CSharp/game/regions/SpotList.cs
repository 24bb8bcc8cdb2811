using GameJson;
using KorvaEngine;
using R = ProtocolNames.Regions;

// What the spot screens share: the selected spot, the two header texts and
// the open list's two callbacks.
public class SpotContext
{
    static SpotContext s_Instance;

    public ToggleCallback visibilityCallback;
    public SimpleCallback headerChangedCallback;
    public string headerFirstText = "";
    public string headerSecondText = "";
    public bool reopenListOnFailure;
    public int selectedSpotId = 8;

    public static SpotContext Instance()
    {
        if (s_Instance == null)
            s_Instance = new SpotContext();
        return s_Instance;
    }

    public void SetVisibilityCallback(ToggleCallback callback) { visibilityCallback = callback; }

    public void SetHeaderChangedCallback(SimpleCallback callback) { headerChangedCallback = callback; }

    public void NotifyVisibility(bool show)
    {
        if (visibilityCallback != null)
            visibilityCallback(show);
    }

    public void NotifyHeaderChanged()
    {
        if (headerChangedCallback != null)
            headerChangedCallback();
    }

    public void RefreshHeader() { HttpRequester.Instance().Send(ProtocolNames.Paths.SpotList, null, OnHeaderAnswer); }

    public void OnHeaderAnswer(Response answer)
    {
        if (!Response.Succeeded(answer))
            return;
        JsonData data = answer.GetData();
        headerFirstText = RegionRules.Text(data, R.HeaderFirst);
        headerSecondText = RegionRules.Text(data, R.HeaderSecond);
        NotifyHeaderChanged();
    }

    public void ClearCallbacks()
    {
        visibilityCallback = null;
        headerChangedCallback = null;
    }
}

// The spot list screen: one entry per spot of the server's list, and the
// two header texts. An empty list closes the screen and opens another.
public class SpotList : MonoBehaviour
{
    public UITextWidget headerSecondLabel;
    public UITextWidget headerFirstLabel;
    public UIChildLayout grid;
    public GameObject itemTemplate;
    public UIScrollArea scrollView;
    public GameObject[] items;
    public bool backOnFailure;

    void Start()
    {
        SpotContext.Instance().SetVisibilityCallback(OnVisibilityChanged);
        SpotContext.Instance().SetHeaderChangedCallback(OnHeaderChanged);
    }

    public void OnScreenOpen(ScreenOptions options)
    {
        RegionUi.Animate(options);
        backOnFailure = true;
        RequestList();
    }

    public void RequestList()
    {
        RegionUi.RequestHidden(gameObject, ProtocolNames.Paths.SpotList, OnListAnswer);
    }

    public void RequestListQuietly()
    {
        backOnFailure = false;
        RequestList();
    }

    public void OnListAnswer(Response answer)
    {
        // A list closed before its answer came takes nothing from it.
        if (this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (!Response.Succeeded(answer))
        {
            if (backOnFailure)
                ScreenStack.Instance().Back(gameObject);
            return;
        }
        JsonData data = answer.GetData();
        DebugConsole.Log(data != null ? JsonText.Write(data) : "");
        JsonData spots = data != null && data.IsObject() ? data.Find(R.Spots) : null;
        int count = spots != null && spots.IsArray() ? spots.Count() : 0;
        if (count == 0)
        {
            ScreenStack.Instance().Back(gameObject);
            ScreenStack.Instance().Open(R.NoSpotsPath);
            return;
        }
        ClearItems();
        items = new GameObject[count];
        for (int i = 0; i < count; ++i)
        {
            items[i] = RegionUi.Place(itemTemplate, grid != null ? grid.transform : transform, Vector3.zero, RegionUi.Name(i));
            SpotItem item = items[i] != null ? items[i].GetComponent<SpotItem>() : null;
            if (item != null)
                item.Fill(spots.ItemAt(i));
        }
        if (grid != null)
            grid.ArrangeChildren();
        if (scrollView != null)
            scrollView.ReapplyOffsets();
        RegionUi.SetText(headerFirstLabel, RegionRules.Text(data, R.HeaderFirst));
        RegionUi.SetText(headerSecondLabel, RegionRules.Text(data, R.HeaderSecond));
    }

    void ClearItems()
    {
        if (items == null)
            return;
        foreach (GameObject o in items)
            if (o != null)
            {
                o.SetActive(false);
                Destroy(o);
            }
        items = null;
    }

    public void OnHeaderChanged()
    {
        if (this == null)
            return;
        RegionUi.SetText(headerFirstLabel, SpotContext.Instance().headerFirstText);
        RegionUi.SetText(headerSecondLabel, SpotContext.Instance().headerSecondText);
    }

    public void OnVisibilityChanged(bool show)
    {
        if (this == null)
            return;
        if (show)
        {
            RequestListQuietly();
            gameObject.SetActive(true);
        }
        else
            gameObject.SetActive(false);
    }

    public void OnFirstLinkClick() { ScreenStack.Instance().Open(R.SpotShopPath); }

    public void OnSecondLinkClick() { ScreenStack.Instance().Open(R.SpotRecordPath); }

    public void OnBackClick()
    {
        ScreenStack.Instance().Back(gameObject);
        SpotContext.Instance().ClearCallbacks();
    }
}

// One spot of the list: its texts, status caption, countdown and icon, the
// detail button and the direct action.
public class SpotItem : MonoBehaviour
{
    public UITextWidget titleLabel;
    public UITextWidget nameLabel;
    public UITextWidget progressLabel;
    public UITextWidget subtitleLabel;
    public UITextWidget remarkLabel;
    public GameTextLabel levelLabel;
    public UITextureWidget iconTexture;
    public CountdownLabel countdown;
    public GameTextLabel statusLabel;
    public Component marker;
    public int detailSpotId;
    public int actionSpotId;

    public void Fill(JsonData spot)
    {
        detailSpotId = RegionRules.Int(spot, R.SpotId);
        RegionUi.SetText(titleLabel, RegionRules.Text(spot, R.Title));
        RegionUi.SetPlainText(nameLabel, RegionRules.Text(spot, R.HolderName));
        RegionUi.SetText(progressLabel, RegionRules.Text(spot, R.Progress) + R.Separator + RegionRules.Text(spot, R.ProgressMax));
        RegionUi.SetText(subtitleLabel, RegionRules.Text(spot, R.Subtitle));
        string remark = RegionRules.Text(spot, R.Remark);
        RegionUi.SetText(remarkLabel, remark.Length == 0 ? R.RemarkPlaceholder : remark);
        RegionUi.SetKey(levelLabel, R.LevelCaptionKey, new[] { RegionRules.Text(spot, R.SpotLevel) });
        RegionUi.Show(marker, false);
        RegionUi.Show(statusLabel, false);
        if (countdown != null)
            countdown.SetSeconds(RegionRules.Int(spot, R.RemainSeconds));
        if (RegionRules.Int(spot, R.Status) == 2)
        {
            RegionUi.Show(statusLabel, true);
            if (statusLabel != null)
                statusLabel.SetTextKey(R.StatusTwoKey);
            RegionUi.Show(countdown, false);
            if (RegionRules.Int(spot, R.MarkFlag) == 1)
                RegionUi.Show(marker, true);
        }
        else
        {
            RegionUi.Show(statusLabel, true);
            if (statusLabel != null)
                statusLabel.SetTextKey(R.StatusOtherKey);
            RegionUi.Show(countdown, true);
        }
        AssetLoader.Instance().LoadAsync(IconPath.ForId(RegionRules.Text(spot, R.IconId)), OnIconLoaded);
        actionSpotId = detailSpotId;
    }

    public void OnIconLoaded(Object asset)
    {
        if (this != null)
            RegionUi.SetTexture(iconTexture, asset);
    }

    public void OnDetailClick()
    {
        SpotContext context = SpotContext.Instance();
        context.reopenListOnFailure = true;
        context.selectedSpotId = detailSpotId;
        context.NotifyVisibility(false);
        ScreenStack.Instance().Open(R.SpotDetailPath);
    }

    public void OnActionClick()
    {
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.SpotId, actionSpotId);
        DebugConsole.Log(R.SpotActionLine + actionSpotId);
        HttpRequester.Instance().Send(ProtocolNames.Paths.SpotAction, form, OnActionAnswer);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void OnActionAnswer(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(this != null ? gameObject : null);
        if (!Response.Succeeded(answer))
            return;
        if (this != null)
            RegionUi.Show(marker, false);
        SpotContext.Instance().RefreshHeader();
        JsonData data = answer.GetData();
        DebugConsole.Log(data != null ? JsonText.Write(data) : "");
        SpotResultDialog.Open(data);
    }

    public static string[] ShapeTexts(string[] texts) { return RegionUi.Shaped(texts); }
}

// The result dialog of a spot action: the sliding notice window with the
// answer's result texts.
public static class SpotResultDialog
{
    public static void Open(JsonData data)
    {
        string[] texts = ResultTexts(data);
        ScreenStack.Instance().OpenAtDepth(R.ResultDialogPath, -1200, popup => {
            PrefabFactory window = popup != null ? popup.GetComponentInChildren<PrefabFactory>() : null;
            if (window == null)
                return;
            window.LoadByName(R.ResultContent, () => {
                window.SendToContent(ProtocolNames.Popups.MsgTitle, R.ResultTitleKey);
                window.SendToContent(ProtocolNames.Popups.MsgText, string.Join("\n", SpotItem.ShapeTexts(texts)));
            });
        });
    }

    public static string[] ResultTexts(JsonData data)
    {
        JsonData list = data != null && data.IsObject() ? data.Find(R.ResultTexts) : null;
        int n = list != null && list.IsArray() ? list.Count() : 0;
        string[] texts = new string[n];
        for (int i = 0; i < n; ++i)
            texts[i] = list.ItemAt(i) != null ? list.ItemAt(i).ToText() ?? "" : "";
        return texts;
    }
}
