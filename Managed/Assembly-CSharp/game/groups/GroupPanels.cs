using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using G = ProtocolNames.Groups;

// The check of a typed group name: masked by the banned-word filter, then
// every refused text masked too; a name whose masked form holds the mask or
// a backslash is refused. The request then carries the name as typed.
public static class GroupNameCheck
{
    // The texts no group name may hold at creation: 45 single characters,
    // one of two and one of three characters, replaced in this order.
    public static readonly string[] CreateRefused = {
        "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "/", ":", ";", "<", "=", ">", "?", "@", "[", "]", "^",
        "`", "{", "|", "}", "~", "\t", "\n", "\r", "\u00a0", "\u3000", "\u200b", "\u200e", "\u200f", "\u202e", "\ufeff",
        "\u00ad", "\u2028", "\u2029", "\u0000", "\u007f", "\u00a7", "\u00b6", "--", "...",
    };

    // The 44 single characters a new name may not hold (the page separator
    // among them).
    public static readonly string[] RenameRefused = {
        "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", G.PageSeparator, ":", ";", "<", "=", ">", "?", "@", "[",
        "]", "^", "`", "{", "|", "}", "~", "\t", "\n", "\r", "\u00a0", "\u3000", "\u200b", "\u200e", "\u200f", "\u202e",
        "\ufeff", "\u00ad", "\u2028", "\u2029", "\u0000", "\u007f", "\u00a7",
    };

    public static bool Passes(string typed, string[] refused)
    {
        string masked = TextFilter.Mask(typed ?? "");
        foreach (string text in refused)
            masked = masked.Replace(text, TextFilter.MaskText);
        return !masked.Contains(TextFilter.MaskText) && masked.IndexOf('\\') < 0;
    }

    // The first banned word of the game's word list in the text; the empty
    // text when there is none.
    internal static string FindIn(string text) { return TextTable.Filter().FindFirst(text ?? ""); }

    // The longest name the rename input takes in a locale.
    public static int RenameLimit(string locale)
    {
        if (locale == ProtocolNames.Locales.Locale1)
            return 12;
        if (locale == ProtocolNames.Locales.Base)
            return 6;
        return 28;
    }
}

// One row of a member list: the member's portrait, name, level, number and
// duty text on a two-picture background that lights when pressed.
public class GroupMemberRow : MonoBehaviour
{
    public GameObject upperBackground;
    public GameObject lowerBackground;
    public GameObject portrait;
    public GameObject nameLabel;
    public GameObject numberLabel;
    public GameObject extraLabel;
    public GameObject levelLabel;
    public BoxCollider touchAreaA;
    public BoxCollider touchAreaB;
    public JsonData entry;
    public object owner;

    public void Show(JsonData member, object ownerObject)
    {
        entry = member;
        owner = ownerObject;
        string id = RecordRead.TextOrEmpty(member, G.MemberPortrait);
        string path = member != null && member.HasKey(G.MemberPortraitPrefix)
                          ? IconPath.Resolve(id, RecordRead.TextOrEmpty(member, G.MemberPortraitPrefix))
                          : IconPath.ForId(id);
        AssetLoader.Instance().LoadAsync(path, asset => {
            if (this == null || portrait == null)
                return;
            UITextureWidget texture = portrait.GetComponent<UITextureWidget>();
            if (texture != null)
                texture.SetTexture(asset as Texture2D);
        });
        GroupScreens.SetPlainTextOf(nameLabel, RecordRead.TextOrEmpty(member, G.Name));
        GroupScreens.SetTextOf(levelLabel, RecordRead.TextOrEmpty(member, G.MemberLevel));
        GroupScreens.SetPlainTextOf(extraLabel, RecordRead.TextOrEmpty(member, G.RowExtra));
        GroupScreens.SetTextOf(numberLabel, RecordRead.TextOrEmpty(member, G.MemberNumber));
    }

    public void Highlight()
    {
        GroupScreens.SetPicture(upperBackground, G.RowLitA);
        GroupScreens.SetPicture(lowerBackground, G.RowLitB);
    }

    public void Unhighlight()
    {
        GroupScreens.SetPicture(upperBackground, G.RowNormalA);
        GroupScreens.SetPicture(lowerBackground, G.RowNormalB);
    }

    public void LogPressed(bool pressed) { Debug.Log(G.RowPressed + (pressed ? "True" : "False")); }

    public void FitTouchAreas()
    {
        UIImageWidget upper = upperBackground != null ? upperBackground.GetComponent<UIImageWidget>() : null;
        UIImageWidget lower = lowerBackground != null ? lowerBackground.GetComponent<UIImageWidget>() : null;
        if (upper == null || lower == null)
            return;
        Vector3 a = upper.transform.localScale, b = lower.transform.localScale;
        TouchAreas.FitStacked(touchAreaA, touchAreaB, a.x, a.y, b.y);
    }
}

// The leader's settings tab: two texts sent together; both are needed.
public class GroupSettingsPanel : MonoBehaviour
{
    public const float Lift = 240f;

    public GameObject firstText;
    public GameObject secondText;
    public string firstValue = "";
    public string secondValue = "";
    public GameObject unused5;
    public GameObject unused6;
    public GameObject unused7;
    public GameObject backTarget;
    public GameObject unused9;
    public UITextEntry focusInput;
    public GameObject hiddenWhileTyping;
    public GameObject unused12;
    public string unused13 = "";
    public bool unused14 = true;

    void Awake() { hiddenWhileTyping = GameObject.Find(G.HiddenWhileTyping); }

    void Update() { KeepAboveKeyboard(); }

    public void KeepAboveKeyboard() { GroupScreens.KeepAboveKeyboard(transform, focusInput, hiddenWhileTyping, Lift); }

    public void SetBackTarget(GameObject target) { backTarget = target; }

    public void Submit()
    {
        firstValue = GroupScreens.TextOf(firstText);
        secondValue = GroupScreens.TextOf(secondText);
        if (firstValue.Length == 0 || secondValue.Length == 0)
        {
            ScreenStack.Instance().OpenOverlay(G.NoticePath, NoticeMissing);
            return;
        }
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.GroupFirst, firstValue);
        form.AddField(ProtocolNames.Fields.GroupSecond, secondValue);
        HttpRequester.Instance().Send(ProtocolNames.Paths.GroupSubmit, form, OnSubmitAnswer);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void OnSubmitAnswer(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (!Response.Succeeded(answer))
        {
            DebugConsole.Log(G.SettingsFailed);
            return;
        }
        ScreenStack.Instance().OpenOverlay(G.NoticePath, NoticeDone);
        GroupScreens.SetTextOf(firstText, "");
        GroupScreens.SetTextOf(secondText, "");
        firstValue = "";
        secondValue = "";
    }

    public void Close() { ScreenStack.Instance().Back(backTarget); }

    // The notice popup's open callbacks: a value missing, the settings sent.
    public void NoticeMissing(GameObject popup) { GroupScreens.FillNotice(popup, ProtocolNames.TextKeys.GroupMissing, null); }

    public void NoticeDone(GameObject popup) { GroupScreens.FillNotice(popup, ProtocolNames.TextKeys.GroupSettingsDone, null); }

    internal void Entered1(object value) { }
    internal void Entered2(object value) { }
    internal void Entered3(object value) { }
    internal void Entered4(object value) { }
}

// The create tab of a player in no group: a name, a second text and one of
// four kinds; the kind that is current already only gives a notice.
public class GroupCreateScreen : MonoBehaviour
{
    public const float Lift = 200f;

    public GameObject nameText;
    public GameObject secondText;
    public GameObject unused3;
    public GameObject kindMark1;
    public GameObject kindMark2;
    public GameObject kindMark4;
    public GameObject kindMark3;
    public GameObject unused8;
    public GameObject backTarget;
    public UITextEntry nameInput;
    public UITextEntry focusInput;
    public GameObject hiddenWhileTyping;
    public GameObject unused13;
    public string unused14 = "";
    public int selectedKind;
    public int currentKind;
    public bool unused17 = true;

    // Button name to kind, shared by every instance.
    static Dictionary<string, int> s_Kinds;

    public static int KindOf(string buttonName)
    {
        if (s_Kinds == null)
            s_Kinds = new Dictionary<string, int> {
                { G.KindButtonA, 4 }, { G.KindButtonB, 2 }, { G.KindButtonC, 1 }, { G.KindButtonD, 3 },
            };
        int kind;
        return buttonName != null && s_Kinds.TryGetValue(buttonName, out kind) ? kind : 0;
    }

    void Awake()
    {
        hiddenWhileTyping = GameObject.Find(G.HiddenWhileTyping);
        if (GameConfig.GetLocale() == ProtocolNames.Locales.Base && nameInput != null)
            nameInput.maxLength = 6;
    }

    void Start() { HttpRequester.Instance().Send(ProtocolNames.Paths.GroupKinds, null, OnKindAnswer); }

    void Update() { KeepAboveKeyboard(); }

    public void KeepAboveKeyboard() { GroupScreens.KeepAboveKeyboard(transform, focusInput, hiddenWhileTyping, Lift); }

    public void SetBackTarget(GameObject target) { backTarget = target; }

    public void OnKindAnswer(Response answer)
    {
        if (!Response.Succeeded(answer))
            return;
        int kind;
        if (RecordRead.TryParseInt(RecordRead.TextOrEmpty(answer.GetData(), G.KindMember), out kind))
            currentKind = kind;
        else
            Debug.LogWarning("GroupCreateScreen: the kind answer holds no kind number");
    }

    public void SelectKind(GameObject button)
    {
        Debug.Log("GroupCreateScreen: current kind " + currentKind);
        int kind = KindOf(button != null ? button.name : null);
        if (kind == 0)
            return;
        if (kind == currentKind)
        {
            ScreenStack.Instance().OpenOverlay(G.NoticePath, NoticeSameKind);
            return;
        }
        selectedKind = kind;
        SetActive(kindMark1, kind == 1);
        SetActive(kindMark2, kind == 2);
        SetActive(kindMark3, kind == 3);
        SetActive(kindMark4, kind == 4);
    }

    static void SetActive(GameObject mark, bool on)
    {
        if (mark != null)
            mark.SetActive(on);
    }

    // The notice popup's open callbacks: a refused name, the kind already chosen.
    public void NoticeInvalidName(GameObject popup) { GroupScreens.FillNotice(popup, ProtocolNames.TextKeys.SettingsBadName, null); }

    public void NoticeSameKind(GameObject popup) { GroupScreens.FillNotice(popup, ProtocolNames.TextKeys.GroupSameKind, null); }

    // The name that passed the checks: the one the confirmation sends.
    public string checkedName;

    public void ValidateName()
    {
        string typed = GroupScreens.TextOf(nameText);
        checkedName = null;
        if (!GroupNameCheck.Passes(typed, GroupNameCheck.CreateRefused))
        {
            ScreenStack.Instance().OpenOverlay(G.NoticePath, NoticeInvalidName);
            return;
        }
        checkedName = typed;
        ScreenStack.Instance().OpenOverlay(G.ConfirmPath, SetupConfirm);
    }

    public void SetupConfirm(GameObject dialog)
    {
        ConfirmPopup confirm = dialog != null ? dialog.GetComponent<ConfirmPopup>() : null;
        if (confirm == null)
        {
            Debug.LogWarning("GroupCreateScreen: no confirmation dialog");
            return;
        }
        confirm.SetTextKey(ProtocolNames.TextKeys.GroupCreateAsk);
        confirm.SetResultCallback(SendCreate);
    }

    public void SendCreate(int result)
    {
        if (result != 1 || checkedName == null)
            return;
        MultipartForm form = new MultipartForm();
        form.AddField(G.Name, checkedName);
        form.AddField(ProtocolNames.Fields.GroupKind, selectedKind);
        form.AddField(ProtocolNames.Fields.GroupSecondText, GroupScreens.TextOf(secondText));
        HttpRequester.Instance().Send(ProtocolNames.Paths.GroupCreate, form, OnCreateAnswer);
        ScreenStack.Instance().CloseTop(backTarget);
    }

    // The fee is taken only when the server created the group.
    public void OnCreateAnswer(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(backTarget);
        if (!Response.Succeeded(answer))
            return;
        GroupFees.TakeCreationFee();
        GameObject hub = GameObject.Find(G.HubObject);
        GroupHubScreen screen = hub != null ? hub.GetComponent<GroupHubScreen>() : null;
        if (screen != null)
            screen.Refresh();
        else
            Debug.LogWarning("GroupCreateScreen: no group hub to refresh");
    }

    public void Close()
    {
        Transform parent = transform.parent;
        ScreenStack.Instance().Back(parent != null ? parent.gameObject : null);
    }
}

// The creation fee, taken from the player's gems when the server agreed.
public static class GroupFees
{
    internal static void TakeCreationFee()
    {
        PlayerProfile profile = PlayerSession.Profile;
        if (profile == null)
        {
            Debug.LogWarning("group screens: no player record to take the fee from");
            return;
        }
        profile.SetGems(profile.GetGems() - GameConstants.Instance().GetGroupFee());
    }
}
