using System.Globalization;
using GameJson;
using KorvaEngine;
using S = ProtocolNames.Screens;

// The two help screens' shared pages: a list of titled rows and a detail
// page with a title and a scrolling body.
public abstract class HelpPagesScreen : MonoBehaviour
{
    public GameObject itemPrefab;
    public UIChildLayout itemGrid;
    public GameObject listPage;
    public GameObject detailPage;
    public UITextWidget bodyLabel;
    public UITextWidget titleLabel;
    public GameObject viewFrame;

    // One row under the grid, named by its index.
    protected T AddRow<T>(int index, string format) where T : Component
    {
        if (itemPrefab == null || itemGrid == null)
            return null;
        GameObject go = Instantiate(itemPrefab) as GameObject;
        if (go == null)
            return null;
        go.transform.parent = itemGrid.transform;
        go.transform.localScale = Vector3.one;
        go.transform.localPosition = Vector3.zero;
        go.name = index.ToString(format, CultureInfo.InvariantCulture);
        return go.GetComponent<T>();
    }

    protected void ShowPages(string body, string title)
    {
        if (listPage != null)
            listPage.SetActive(false);
        if (detailPage != null)
            detailPage.SetActive(true);
        if (bodyLabel != null)
            bodyLabel.SetText(body ?? "");
        if (titleLabel != null)
            titleLabel.SetText(title ?? "");
    }

    public abstract void ShowTopic(string body, string title);

    protected bool DetailShown() { return detailPage != null && detailPage.activeSelf; }

    // The detail page goes back to the list, the list leaves the screen.
    public void Back()
    {
        if (DetailShown())
        {
            if (listPage != null)
                listPage.SetActive(true);
            detailPage.SetActive(false);
            if (bodyLabel != null)
                bodyLabel.SetText("");
            if (titleLabel != null)
                titleLabel.SetText("");
            return;
        }
        ScreenStack.Instance().Back(gameObject);
    }

    public void OnBack() { Back(); }

    // The body's collider covers the text from its top-left corner, for
    // dragging.
    public void FitDetail()
    {
        if (!DetailShown() || bodyLabel == null || viewFrame == null)
            return;
        FitLineWidth();
        BoxCollider box = bodyLabel.GetComponent<BoxCollider>();
        if (box == null)
            return;
        Vector3 scale = bodyLabel.transform.localScale;
        float x = scale.x != 0f ? viewFrame.transform.localScale.x / scale.x : 0f;
        float y = bodyLabel.GetUnitSize().y * scale.y;
        box.size = new Vector3(x, y, box.size.z);
        box.center = new Vector3(x / 2f, -y * 0.5f, box.center.z);
    }

    protected virtual void FitLineWidth() { }

    public void ReapplyScroll()
    {
        UIScrollArea area = bodyLabel != null && bodyLabel.transform.parent != null ? bodyLabel.transform.parent.GetComponent<UIScrollArea>() : null;
        if (area != null)
            area.ReapplyOffsets();
    }
}

// A help topic row: its title, its body and the screen it belongs to.
public class HelpRow : MonoBehaviour
{
    public UITextWidget titleLabel;
    public string body;
    public GameObject owner;

    public void Init(string title, string text, GameObject screen)
    {
        owner = screen;
        if (titleLabel != null)
            titleLabel.SetText(title ?? "");
        body = text ?? "";
    }

    public void OnClick()
    {
        HelpPagesScreen screen = owner != null ? owner.GetComponent<HelpPagesScreen>() : null;
        if (screen != null)
            screen.ShowTopic(body, titleLabel != null ? titleLabel.Text : "");
    }
}

public class LocalHelpItem : HelpRow
{
    // A topic element is an array of the title and the body.
    public void Init(JsonData entry, GameObject screen)
    {
        string[] parts = Parts(entry);
        Init(parts[0], parts[1], screen);
    }

    // The title and the body of a topic element; a part the element lacks
    // (it is shorter, or no array) is empty.
    public static string[] Parts(JsonData entry)
    {
        string[] parts = { "", "" };
        int count = entry != null && entry.IsArray() ? entry.Count() : 0;
        for (int i = 0; i < parts.Length && i < count; ++i)
        {
            JsonData part = entry.ItemAt(i);
            parts[i] = part != null ? JsonText.ToDisplayString(part) ?? "" : "";
        }
        return parts;
    }
}

public class HelpListItem : HelpRow
{
    public void Init(JsonData entry, GameObject screen)
    {
        Init(Member(entry, S.HelpTitle), Member(entry, S.HelpBody), screen);
    }

    static string Member(JsonData entry, string name)
    {
        JsonData m = entry != null && entry.IsObject() && entry.HasKey(name) ? entry.Find(name) : null;
        return m != null ? JsonText.ToDisplayString(m) ?? "" : "";
    }
}

// Help topics from a text asset of the configured locale; no request.
public class LocalHelpScreen : HelpPagesScreen
{
    public void OnScreenOpen(ScreenOptions options) { OnScreenShown(options); }
    public void OnScreenShown(ScreenOptions options)
    {
        AssetLoader.Instance().LoadAsync(S.LocalHelpPrefix + GameConfig.GetLocale(), OnTopicsLoaded);
    }

    // The topic array of a topics text; null when the text is no JSON
    // object with that array.
    public static JsonData Topics(string text)
    {
        JsonData root;
        try
        {
            root = JsonText.Parse(text ?? "");
        }
        catch (JsonError)
        {
            return null;
        }
        JsonData topics = root != null && root.IsObject() && root.HasKey(S.LocalHelpTopics) ? root.Find(S.LocalHelpTopics) : null;
        return topics != null && topics.IsArray() ? topics : null;
    }

    public void OnTopicsLoaded(KorvaEngine.Object asset)
    {
        TextAsset text = asset as TextAsset;
        if (text == null)
            return;
        JsonData topics = Topics(text.text);
        Resources.UnloadAsset(text);
        if (topics == null)
        {
            Debug.LogWarning("LocalHelpScreen: the topics are no list; no rows");
            return;
        }
        for (int i = 0; i < topics.Count(); ++i)
        {
            LocalHelpItem row = AddRow<LocalHelpItem>(i, S.LocalHelpFormat);
            if (row != null)
                row.Init(topics.ItemAt(i), gameObject);
        }
        if (itemGrid != null)
            itemGrid.ArrangeChildren();
    }

    public override void ShowTopic(string body, string title)
    {
        ShowPages(body, title);
        GameConfig.Instance.Delay(ReapplyScroll);
    }
}

// Help entries from the game server.
public class HelpListScreen : HelpPagesScreen
{
    public GameObject baseLocaleObject;

    public void OnScreenOpen(ScreenOptions options) { OnOpen(options); }
    public void OnOpen(ScreenOptions options)
    {
        HttpRequester.Instance().Send(ProtocolNames.Paths.HelpList, null, OnList);
        if (options != null)
            options.animate = true;
        string locale = GameConfig.GetLocale();
        if (baseLocaleObject != null)
        {
            if (locale == ProtocolNames.Locales.Base)
                baseLocaleObject.SetActive(true);
            else if (locale == ProtocolNames.Locales.Locale1)
                baseLocaleObject.SetActive(false);
        }
    }

    public void OnList(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (answer.IsEmpty() || !answer.IsSuccess())
        {
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        JsonData data = answer.GetData();
        JsonData list = data != null && data.IsObject() && data.HasKey(S.HelpListMember) ? data.Find(S.HelpListMember) : null;
        int count = list != null && list.IsArray() ? list.Count() : 0;
        for (int i = 0; i < count; ++i)
        {
            HelpListItem row = AddRow<HelpListItem>(i, S.HelpFormat);
            if (row != null)
                row.Init(list.ItemAt(i), gameObject);
        }
        if (itemGrid != null)
            itemGrid.ArrangeChildren();
    }

    public static string BodyText(string body) { return (body ?? "").Replace(S.HelpBreakFrom, S.HelpBreakTo); }

    public override void ShowTopic(string body, string title) { ShowDetail(body, title); }
    public void ShowDetail(string body, string title) { ShowPages(BodyText(body), title); }

    protected override void FitLineWidth()
    {
        bodyLabel.SetLineWidth((int)(viewFrame.transform.localScale.x - bodyLabel.transform.localPosition.x - 10f));
    }
}
