using GameJson;
using KorvaEngine;
using A = ProtocolNames.Activity;

// Shared pieces of the activity pages: child clearing, placing a clone, the
// message popup and loading a picture into a widget.
public static class ActivityViews
{
    public static GameObject Place(GameObject prefab, Transform parent, Vector3 position)
    {
        GameObject clone = prefab != null ? KorvaEngine.Object.Instantiate(prefab) as GameObject : null;
        if (clone == null)
            return null;
        clone.transform.parent = parent;
        clone.transform.localPosition = position;
        clone.transform.localScale = Vector3.one;
        return clone;
    }

    public static void ClearChildren(Transform parent)
    {
        if (parent == null)
            return;
        for (int i = parent.childCount - 1; i >= 0; --i)
        {
            Transform child = parent.GetChild(i);
            KorvaEngine.Object.Destroy(child.gameObject);
            child.parent = null;
        }
    }

    public static void Show(Component c, bool shown)
    {
        if (c != null)
            c.gameObject.SetActive(shown);
    }

    public static void Show(GameObject o, bool shown)
    {
        if (o != null)
            o.SetActive(shown);
    }

    public static void SetText(UITextWidget label, string text)
    {
        if (label != null)
            label.SetText(text ?? "");
    }

    public static void SetImage(UIImageWidget image, string name)
    {
        if (image != null)
            image.SetImageName(name);
    }

    // True for an id the icon paths can read: a whole number.
    internal static bool IsWholeId(string id)
    {
        int n;
        return !string.IsNullOrEmpty(id) && int.TryParse(id, System.Globalization.NumberStyles.None,
                                                         System.Globalization.CultureInfo.InvariantCulture, out n);
    }

    // The icon of a card id, the picture of a gear id; null for an id from
    // an answer that is no whole number.
    internal static string CardIcon(string id) { return IsWholeId(id) ? IconPath.ForId(id) : null; }
    internal static string GearIcon(string id) { return IsWholeId(id) ? IconPath.GearPicture(id) : null; }

    // Loads a picture by resource path into the widget: a 2D texture, or null
    // (logged with the id) when the asset is missing or no texture, or when
    // there is no path.
    public static void LoadPicture(UIWidget picture, string path, string id)
    {
        if (picture == null)
            return;
        if (path == null)
        {
            picture.SetTexture(null);
            DebugConsole.Log(A.NoPictureLog + id);
            return;
        }
        AssetLoader.Instance().LoadAsync(path, asset => {
            if (picture == null)
                return;
            picture.SetTexture(asset as Texture2D);
            if (picture.GetTexture() == null)
                DebugConsole.Log(A.NoPictureLog + id);
        });
    }

    // The common message popup filled with a key and the shared title key.
    public static void Message(string key, SimpleCallback after)
    {
        ScreenStack.Instance().OpenAtDepth(TextTable.MessagePopupPath, -1200, popup => {
            TwoLabelPanel panel = popup != null ? popup.GetComponent<TwoLabelPanel>() : null;
            if (panel != null)
                panel.SetTexts(key, ProtocolNames.TextKeys.ButtonOk);
            if (after != null)
                after();
        });
    }
}

public class RewardCenterScreen : MonoBehaviour
{
    public GameObject cellTemplate;
    public UIChildLayout grid;
    public GameObject[] cells;

    public void OnScreenOpen(ScreenOptions args) { OnScreenOpened(args); }
    public void OnScreenOpened(ScreenOptions args)
    {
        if (args != null)
            args.animate = true;
        Request();
    }

    void Request()
    {
        HttpRequester.Instance().Send(RequestPaths.RewardCenter, null, OnListAnswer);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void Refresh()
    {
        ActivityViews.ClearChildren(grid != null ? grid.transform : null);
        Request();
    }

    public void OnListAnswer(Response response)
    {
        // An answer after the screen was closed builds nothing, and leaves
        // the wait of whatever screen is up now alone.
        if (this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        JsonData data = response != null && !response.IsEmpty() && response.IsSuccess() ? response.GetData() : null;
        if (data == null || !data.IsObject())
        {
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        DebugConsole.Log(A.CentreLog + JsonText.Write(data));
        BuildSection(data, A.SectionA, ActivityRules.PickSectionA(data.Find(A.SectionA)));
        BuildSection(data, A.SectionB, ActivityRules.PickSectionB(data.Find(A.SectionB)));
        JsonData c = data.Find(A.SectionC);
        if (c != null && c.IsArray())
        {
            cells = new GameObject[c.Count()];
            for (int i = 0; i < c.Count(); ++i)
                if (c.ItemAt(i) != null)
                    CreateCell(c.ItemAt(i), i, A.SectionC);
        }
        if (grid != null)
            grid.ArrangeChildren();
    }

    void BuildSection(JsonData data, string section, int index)
    {
        JsonData list = data.Find(section);
        if (list == null || !list.IsArray())
            return;
        cells = new GameObject[list.Count()];
        if (index >= 0)
            CreateCell(list.ItemAt(index), index, section);
    }

    void CreateCell(JsonData item, int index, string section)
    {
        GameObject cell = ActivityViews.Place(cellTemplate, grid != null ? grid.transform : transform, new Vector3(0f, 0f, -1f));
        if (cell == null)
            return;
        cells[index] = cell;
        cell.name = ActivityRules.CellName(section, ActivityRules.IntOr(item, A.Sort, 0));
        RewardCenterCell c = cell.GetComponent<RewardCenterCell>();
        if (c != null)
            c.Setup(item, index, section, this);
    }

    public void GoToPageA() { ActivityNavBar.ToPageA(gameObject); }
    public void GoToBoard() { ActivityNavBar.ToBoard(gameObject); }
    public void GoToPageC() { ActivityNavBar.ToPageC(gameObject); }
    public void GoBack() { ScreenStack.Instance().Back(gameObject); }
    internal void OnNothing() { }
}

public class RewardCenterCell : MonoBehaviour
{
    public UIImageWidget typeIcon;
    public UIWidget picture;
    public Behaviour starBehaviour;
    public GameTextLabel nameLabel;
    public UITextWidget descriptionLabel;
    public Collider buttonCollider;
    public UIImageWidget buttonImage;
    public Component secondButton;
    public Transform starContainer;
    public JsonData item;
    public string sectionKey;
    public RewardCenterScreen owner;
    public bool busy;
    // The state shown before a claim was sent, restored when it fails.
    public int shownState = -1;

    static string[] s_KindImages = { null, null, null, A.KindImage3, A.KindImage4, A.KindImage5 };

    public void Setup(JsonData reward, int index, string section, RewardCenterScreen screen)
    {
        item = reward;
        sectionKey = section;
        owner = screen;
        int state = ActivityRules.CellState(section, reward, (ActivitySession.Record() != null ? ActivitySession.Record().GetClaimCountdown() : 0),
                                            ActivityRules.claimMarker, ActivitySession.Level());
        SetState(state);
        int kind = ActivityRules.IntOr(reward, A.Type, 0);
        string template = ActivityRules.Text(reward, A.TemplateId);
        if (kind >= 3 && kind <= 5)
        {
            ActivityViews.SetImage(typeIcon, s_KindImages[kind]);
            if (typeIcon != null && typeIcon.transform.parent != null)
                typeIcon.transform.parent.gameObject.SetActive(true);
            if (nameLabel != null)
                nameLabel.SetText(ActivityRules.Text(reward, A.Amount));
            ActivityViews.Show(typeIcon, true);
        }
        else if (kind == 1)
        {
            ActivityViews.LoadPicture(picture, ActivityViews.CardIcon(template), template);
            CardFace card = CardFace.Find(template);
            if (starContainer != null && card != null)
                for (int i = 0; i < starContainer.childCount && i < card.stars; ++i)
                    starContainer.GetChild(i).gameObject.SetActive(true);
            if (starBehaviour != null)
                starBehaviour.enabled = true;
            ActivityViews.Show(picture, true);
            if (nameLabel != null)
                nameLabel.SetText(card != null ? card.name : "");
        }
        else if (kind == 2)
        {
            ActivityViews.LoadPicture(picture, ActivityViews.GearIcon(template), template);
            GearFace gear = GearFace.Find(template);
            ActivityViews.Show(picture, true);
            if (nameLabel != null)
            {
                nameLabel.SetTextKey(ProtocolNames.TextKeys.GearName);
                nameLabel.SetExtraArray(new[] { gear != null ? gear.name : "" });
            }
        }
        ActivityViews.SetText(descriptionLabel, ActivityRules.Text(reward, A.Description));
    }

    public int GetState() { return shownState; }

    public void SetState(int state)
    {
        string image = state == 0 ? A.ButtonOff : state == 1 ? A.ButtonOn : state == 2 ? A.ButtonDone : null;
        if (image == null)
            return;
        shownState = state;
        ActivityViews.SetImage(buttonImage, image);
        if (buttonCollider != null)
            buttonCollider.enabled = state == 1;
    }

    public void ShowButton()
    {
        ActivityViews.Show(buttonImage, true);
        ActivityViews.Show(secondButton, false);
    }

    public void OnAction()
    {
        ScreenStack.Instance().CloseTop(gameObject);
        if (busy)
            return;
        int code = ActivityRules.SectionCode(sectionKey);
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Sort, ActivityRules.IntOr(item, A.Sort, 0));
        form.AddField(ProtocolNames.Fields.Section, code);
        attempt = new ClaimAttempt(sectionKey, shownState);
        SetState(attempt.SentState());
        busy = true;
        HttpRequester.Instance().Send(RequestPaths.RewardCenterClaim, form, OnActionAnswer);
    }

    ClaimAttempt attempt;

    public void OnActionAnswer(Response response)
    {
        // The screen was closed meanwhile: a claim the server took still
        // marks section A, but nothing is shown and no wait is touched.
        if (this == null)
        {
            if (attempt != null && response != null && !response.IsEmpty() && response.IsSuccess())
                attempt.Succeeded();
            return;
        }
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (response == null || response.IsEmpty() || !response.IsSuccess())
        {
            // A refused claim takes nothing: the button shows its state from
            // before the send again and the marker stays unclaimed.
            if (attempt != null)
                SetState(attempt.Refused());
            busy = false;
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        if (owner != null)
            owner.Refresh();
        ScreenStack.Instance().ShowTopOnly(gameObject);
        PlayerSession.Instance().RequestPlayer();
        int kind = ActivityRules.IntOr(item, A.Type, 0);
        if (kind >= 1 && kind <= 5)
        {
            Texture shown = picture != null ? picture.GetTexture() : null;
            string amount = ActivityRules.Text(item, A.Amount);
            ScreenStack.Instance().OpenAtDepth(A.ResultFramePath, -1200, frame => FillResult(frame, kind, amount, shown));
        }
        if (attempt != null)
            attempt.Succeeded();
    }

    static void FillResult(GameObject frame, int kind, string amount, Texture shown)
    {
        PrefabFactory factory = frame != null ? frame.GetComponent<PrefabFactory>() : null;
        if (factory == null)
            return;
        factory.LoadByName(A.ResultContent);
        RewardResultPanel panel = frame.GetComponentInChildren<RewardResultPanel>();
        if (panel == null)
            return;
        ActivityViews.SetText(panel.amountLabel, amount);
        if (kind == 1 || kind == 2)
        {
            if (panel.picture != null)
                panel.picture.SetTexture(shown);
            if (panel.typeIcon != null)
                panel.typeIcon.enabled = false;
        }
        else
            ActivityViews.SetImage(panel.typeIcon, kind == 3 ? A.KindImage3 : kind == 4 ? A.KindImage4 : A.ResultImage5);
    }

    public void OnShowDetail()
    {
        string template = ActivityRules.Text(item, A.TemplateId);
        int level, grade, a, b;
        if (ActivityRules.TryInt(item, A.DetailLevel, out level) && ActivityRules.TryInt(item, A.DetailGrade, out grade) &&
            ActivityRules.TryInt(item, A.DetailA, out a) && ActivityRules.TryInt(item, A.DetailB, out b))
            ScreenOpener.OpenWithMoreArgs(template, level, 0, grade, a, b, null, null, null, false);
        else
            ScreenOpener.Open(template, null, null, null, false);
    }

    public void LogValue(int value) { DebugConsole.Log(A.ValueLog + value); }
}

// The result frame's content panel: the amount, the picture and the icon.
public class RewardResultPanel : MonoBehaviour
{
    public UITextWidget amountLabel;
    public UIWidget picture;
    public UIImageWidget typeIcon;
}
