using System;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using F = ProtocolNames.Friends;

// The name rules of the name change: the banned-word filter and 44
// forbidden texts (43 single characters of the role name's list and one
// more), a backslash refused, and a name sent exactly as it was checked.
public static class NameRules
{
    public static readonly string[] Forbidden = {
        "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "/", ":", ";", "<", "=", ">", "?", "@", "[", "]", "^",
        "`", "{", "|", "}", "~", "\t", "\n", "\r", "\u00a0", "\u3000", "\u200b", "\u200e", "\u200f", "\u202e", "\ufeff",
        "\u00ad", "\u2028", "\u2029", "\u0000", "\u007f", "\u2060"
    };

    public enum Verdict { Valid, Empty, Invalid }

    // An empty typed text is empty; a text the filter masks, that holds a
    // forbidden text or a backslash, or that the filter changes in any other
    // way than case, is invalid.
    public static Verdict Check(string typed)
    {
        if (string.IsNullOrEmpty(typed))
            return Verdict.Empty;
        string masked = TextFilter.Mask(typed);
        foreach (string text in Forbidden)
            masked = masked.Replace(text, TextFilter.MaskText);
        if (masked.Contains(TextFilter.MaskText) || masked.IndexOf('\\') >= 0 || masked != typed.ToLowerInvariant())
            return Verdict.Invalid;
        return Verdict.Valid;
    }

    public static int MaxLength(string locale) { return locale == ProtocolNames.Locales.Locale1 ? 12 : 28; }
}

// The three switches of the settings screen. Switches 1 and 2 are the two
// stored sound levels (music and effects: 1 on, 0 off), kept in the
// preferences and applied at once by the sound settings; switch 3 is the
// player's own option, read from the preferences when the screen starts
// and written per player when it is left (the store writes its file
// atomically).
public class PlayerSwitches
{
    public readonly bool[] on = { true, true, true };

    public static string OptionKey(string playerId) { return PlayerSession.PlayerKey(playerId, F.Switch3Suffix); }

    public static PlayerSwitches Load(string playerId)
    {
        PlayerSwitches switches = new PlayerSwitches();
        switches.on[0] = SoundSettings.GetMusicVolume() > 0f;
        switches.on[1] = SoundSettings.GetEffectVolume() > 0f;
        switches.on[2] = PlayerSession.GetOption3(playerId);
        return switches;
    }

    // A sound level takes effect at once.
    internal static void ApplyLevel(int index, bool on)
    {
        SoundSettings sound = SoundSettings.Instance();
        if (sound == null)
        {
            Debug.LogWarning("PlayerSwitches: no sound settings; switch " + (index + 1) + " is not applied");
            return;
        }
        if (index == 0)
            sound.SetMusicVolume(on ? 1f : 0f);
        else if (index == 1)
            sound.SetEffectVolume(on ? 1f : 0f);
    }

    public void Save(string playerId)
    {
        PlayerSession.SetOption3(playerId, on[2]);
        PlayerPrefs.Save();
    }
}

// The player's settings: the portrait, three switches and the name change
// and portrait picker panels. Leaving it saves the player's option and
// sends the chosen portrait.
public class PlayerSettingsScreen : MonoBehaviour
{
    public GameObject portraitPanelPrefab;
    public GameObject namePanelPrefab;
    public GameObject openPanel;
    public UITextureWidget portraitPicture;
    public UIImageWidget switch1OnImage, switch1OffImage;
    public UIImageWidget switch2OnImage, switch2OffImage;
    public UIImageWidget switch3OnImage, switch3OffImage;
    public UIWidget hiddenOnStart;
    public PlayerSwitches switches = new PlayerSwitches();

    static ScreenCallback FillNotice;

    static string PlayerId()
    {
        PlayerProfile profile = PlayerSession.Profile;
        return profile != null ? profile.GetUserId() : "";
    }

    static string Variant()
    {
        PlayerProfile profile = PlayerSession.Profile;
        return FriendText.Decimal(profile != null ? profile.GetPortraitVariant() : 0);
    }

    void Start()
    {
        PlayerProfile profile = PlayerSession.Profile;
        ShowPortrait(profile != null ? profile.GetPortraitId() : "");
        switches = PlayerSwitches.Load(PlayerId());
        if (switches.on[0]) Switch1On(); else Switch1Off();
        if (switches.on[1]) Switch2On(); else Switch2Off();
        if (switches.on[2]) Switch3On(); else Switch3Off();
        if (hiddenOnStart != null)
            hiddenOnStart.gameObject.SetActive(false);
    }

    void ShowPortrait(string id)
    {
        int number;
        FriendButtons.LoadPortrait(portraitPicture != null ? portraitPicture.gameObject : null,
                                   RecordRead.TryParseInt(id, out number) ? IconPath.Resolve(id, Variant()) : null);
    }

    void Show(int index, bool on, UIImageWidget onImage, UIImageWidget offImage)
    {
        switches.on[index] = on;
        PlayerSwitches.ApplyLevel(index, on);
        if (onImage != null)
            onImage.SetImageName(on ? F.SwitchOnA : F.SwitchOffA);
        if (offImage != null)
            offImage.SetImageName(on ? F.SwitchOnB : F.SwitchOffB);
    }

    public void Switch1On() { Show(0, true, switch1OnImage, switch1OffImage); }
    public void Switch1Off() { Show(0, false, switch1OnImage, switch1OffImage); }
    public void Switch2On() { Show(1, true, switch2OnImage, switch2OffImage); }
    public void Switch2Off() { Show(1, false, switch2OnImage, switch2OffImage); }
    public void Switch3On() { Show(2, true, switch3OnImage, switch3OffImage); }
    public void Switch3Off() { Show(2, false, switch3OnImage, switch3OffImage); }

    public void ChangePortrait(string id)
    {
        ShowPortrait(id);
        PlayerProfile profile = PlayerSession.Profile;
        if (profile != null && profile.GetPortraitId() != id)
        {
            profile.SetPortraitId(id);
            profile.record.NotifyChanged();
        }
    }

    // One panel is open over the screen at a time: the other panel's
    // button, tapped beside it, puts its own panel in the open one's place
    // (a panel of the same kind already open stays as it is).
    T OpenOver<T>(GameObject prefab) where T : Component
    {
        if (prefab == null || (openPanel != null && openPanel.GetComponent<T>() != null))
            return null;
        if (openPanel != null)
            Destroy(openPanel);
        openPanel = Instantiate(prefab) as GameObject;
        openPanel.transform.parent = transform;
        openPanel.transform.localScale = Vector3.one;
        openPanel.transform.localPosition = new Vector3(0f, 0f, -10f);
        return openPanel.GetComponent<T>();
    }

    public void OpenPortraitPicker()
    {
        PortraitPanel panel = OpenOver<PortraitPanel>(portraitPanelPrefab);
        if (panel != null)
            panel.Open(gameObject);
    }

    public void OpenNamePanel()
    {
        NameChangePanel panel = OpenOver<NameChangePanel>(namePanelPrefab);
        if (panel != null)
            panel.Open(gameObject);
    }

    public void OnBack()
    {
        if (openPanel != null)
        {
            Destroy(openPanel);
            openPanel = null;
            return;
        }
        switches.Save(PlayerId());
        PlayerProfile profile = PlayerSession.Profile;
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Portrait, profile != null ? profile.GetPortraitId() : "");
        HttpRequester.Instance().Send(ProtocolNames.Paths.SettingsSave, form, OnSaveAnswer);
        ScreenStack.Instance().Back(gameObject);
    }

    public void OnSaveAnswer(Response answer) { }

    public void OpenNotice()
    {
        FriendButtons.NoticeOnce(ref FillNotice, ProtocolNames.TextKeys.SettingsNameTaken);
    }

    public void LogNumber(int n) { DebugConsole.Log(F.NumberLog + n); }
}

// Typing a new name: checked by the filter and the forbidden texts,
// confirmed, then sent exactly as it was checked.
public class NameChangePanel : MonoBehaviour
{
    public GameObject owner;
    public UITextWidget currentNameLabel;
    public UITextWidget typedNameLabel;
    public UITextEntry nameInput;
    // Serialised with the panel; the panel reads none of them.
    public string spareText = "";
    public float spareValue = 20f;
    public int spareCount = 1;

    // The name that passed the checks and is being confirmed or sent.
    public string checkedName;
    public bool sending;

    static ScreenCallback FillInvalidNotice;
    static ScreenCallback FillEmptyNotice;

    public void Open(GameObject ownerObject)
    {
        PlayerProfile profile = PlayerSession.Profile;
        if (currentNameLabel != null)
            currentNameLabel.SetText(FriendText.Safe(profile != null ? profile.GetName() : ""));
        owner = ownerObject;
        if (nameInput != null)
            nameInput.maxLength = NameRules.MaxLength(GameConfig.GetLocale());
    }

    string Typed()
    {
        if (nameInput != null)
            return nameInput.GetText() ?? "";
        return typedNameLabel != null ? typedNameLabel.Text ?? "" : "";
    }

    public void Submit()
    {
        string typed = Typed();
        NameRules.Verdict verdict = NameRules.Check(typed);
        if (verdict == NameRules.Verdict.Empty)
        {
            FriendButtons.NoticeOnce(ref FillEmptyNotice, F.NameEmptyKey);
            return;
        }
        if (verdict == NameRules.Verdict.Invalid)
        {
            FriendButtons.NoticeOnce(ref FillInvalidNotice, F.NameInvalidKey);
            return;
        }
        checkedName = typed;
        ScreenStack.Instance().OpenOverlay(F.ConfirmDialogPath, FillConfirm);
    }

    public void FillConfirm(GameObject dialog)
    {
        LabelHolder holder = dialog != null ? dialog.GetComponentInChildren<LabelHolder>() : null;
        if (holder == null)
            return;
        holder.SetTextKey(F.NameAskKey);
        holder.SetResultCallback(OnConfirmChoice);
    }

    // The confirmed name goes out as it was checked: not shaped, trimmed or
    // masked, so the server checks the same text.
    public void OnConfirmChoice(int choice)
    {
        if (choice != 1 || sending || string.IsNullOrEmpty(checkedName))
            return;
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.NewName, checkedName);
        sending = HttpRequester.Instance().Send(ProtocolNames.Paths.PlayerRename, form, OnRenameAnswer);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void OnRenameAnswer(Response answer)
    {
        // An answer that arrives after the screen was closed changes nothing.
        if (this == null)
            return;
        sending = false;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (answer.IsEmpty() || !answer.IsSuccess())
        {
            DebugConsole.Log(F.RenameFailed + answer.GetMessage());
            return;
        }
        // The profile shows the new name at once; the session refreshes.
        PlayerProfile profile = PlayerSession.Profile;
        if (profile != null)
            RecordRead.SetText(profile.record.node, ProtocolNames.Player.Name, checkedName);
        PlayerSession.RequestFriendList();
        Destroy(gameObject);
    }

    public void OnIgnored(Response answer) { }

    public void Close() { Destroy(gameObject); }
}

// The portrait picker: the player's default portrait first, then one cell
// per card of the five portrait types; the cards the server reports owned
// show their pictures and are the only ones a tap selects.
public class PortraitPanel : MonoBehaviour
{
    public static readonly string[] TypeCodes = { F.PortraitType1, F.PortraitType2, F.PortraitType3, F.PortraitType4, F.PortraitType99 };

    public GameObject owner;
    public GameObject cellPrefab;
    public UIChildLayout grid;
    public UITextureWidget currentPicture;

    public void Open(GameObject ownerObject)
    {
        owner = ownerObject;
        HttpRequester.Instance().Send(ProtocolNames.Paths.PortraitList, null, OnList);
        ScreenStack.Instance().CloseTop(owner);
        PlayerProfile profile = PlayerSession.Profile;
        ShowPortrait(profile != null ? profile.GetPortraitId() : F.DefaultPortrait);
    }

    // The cell name of a card: type, stars and the id as a ten-digit number,
    // so that the names order the cells; none for an id that is no number.
    public static string CellName(CardInfo card)
    {
        long id;
        if (card == null || !long.TryParse(card.GetKey(), NumberStyles.None, CultureInfo.InvariantCulture, out id))
            return null;
        return card.GetTypeCode() + F.CellSeparator + FriendText.Decimal(card.GetGrade()) + F.CellSeparator +
               id.ToString(F.CellNumberFormat, CultureInfo.InvariantCulture);
    }

    public static bool IsPortraitType(string typeCode) { return Array.IndexOf(TypeCodes, typeCode) >= 0; }

    GameObject AddCell(string name)
    {
        GameObject cell = Instantiate(cellPrefab) as GameObject;
        cell.transform.parent = grid.transform;
        cell.transform.localPosition = Vector3.zero;
        cell.transform.localScale = Vector3.one;
        cell.name = name;
        return cell;
    }

    public void OnList(Response answer)
    {
        // An answer that arrives after the screen was closed changes nothing.
        if (this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(owner);
        if (answer.IsEmpty() || !answer.IsSuccess() || cellPrefab == null || grid == null)
        {
            Destroy(gameObject);
            return;
        }
        JsonData data = answer.GetData();
        DebugConsole.Log(data != null ? JsonText.Write(data) : "");
        PortraitCell own = AddCell(F.OwnCellName).GetComponent<PortraitCell>();
        if (own != null)
            own.Init(owner, null, this);
        DataTable cards = DataTable.Instance();
        Dictionary<string, PortraitCell> cells = new Dictionary<string, PortraitCell>(StringComparer.Ordinal);
        foreach (CardInfo card in cards.Query(4095))
        {
            string name = CellName(card);
            if (name == null || !IsPortraitType(card.GetTypeCode()))
                continue;
            PortraitCell cell = AddCell(name).GetComponent<PortraitCell>();
            if (cell == null)
                continue;
            cell.Init(owner, card, this);
            if (!cells.ContainsKey(name))
                cells[name] = cell;
        }
        JsonData owned = data != null && data.IsObject() && data.HasKey(F.OwnedMember) ? data.Find(F.OwnedMember) : null;
        for (int i = 0; owned != null && owned.IsArray() && i < owned.Count(); ++i)
        {
            // An element that is null or no scalar names no card.
            JsonData element = owned.ItemAt(i);
            CardInfo card = element != null && !element.IsObject() && !element.IsArray() ? cards.Find(element.ToText()) : null;
            string name = CellName(card);
            PortraitCell cell;
            if (name != null && cells.TryGetValue(name, out cell))
                cell.ShowOwned(card);
        }
        grid.sortByName = true;
        grid.ArrangeChildren();
    }

    public void ShowPortrait(string id)
    {
        PlayerProfile profile = PlayerSession.Profile;
        string current = profile != null ? profile.GetPortraitId() : F.DefaultPortrait;
        int number;
        if (!RecordRead.TryParseInt(id, out number))
        {
            FriendButtons.LoadPortrait(currentPicture != null ? currentPicture.gameObject : null, null);
            return;
        }
        string path = current != F.DefaultPortrait ? IconPath.ForId(id)
                                                   : IconPath.Resolve(id, FriendText.Decimal(profile != null ? profile.GetPortraitVariant() : 0));
        FriendButtons.LoadPortrait(currentPicture != null ? currentPicture.gameObject : null, path);
    }
}

// One portrait cell: a card's picture and type frame, or the player's own
// default portrait; only a cell with a portrait id reacts to a tap.
public class PortraitCell : MonoBehaviour
{
    public static readonly string[] Frames = { F.PortraitFrame1, F.PortraitFrame2, F.PortraitFrame3, F.PortraitFrame4, F.PortraitFrame99 };

    public GameObject owner;
    public UITextureWidget picture;
    public UIImageWidget frame;
    public PortraitPanel panel;
    public string portraitId = "";

    public void Init(GameObject ownerObject, CardInfo card, PortraitPanel madeBy)
    {
        owner = ownerObject;
        panel = madeBy;
        if (card != null)
        {
            int type = Array.IndexOf(PortraitPanel.TypeCodes, card.GetTypeCode());
            if (frame != null)
            {
                if (type >= 0)
                    frame.SetImageName(Frames[type]);
                frame.gameObject.SetActive(true);
            }
            return;
        }
        portraitId = F.DefaultPortrait;
        PlayerProfile profile = PlayerSession.Profile;
        Load(IconPath.Resolve(F.DefaultPortrait, FriendText.Decimal(profile != null ? profile.GetPortraitVariant() : 0)));
        if (frame != null)
            frame.gameObject.SetActive(false);
        if (picture != null)
            picture.gameObject.SetActive(true);
    }

    void Load(string path) { FriendButtons.LoadPortrait(picture != null ? picture.gameObject : null, path); }

    public void ShowOwned(CardInfo card)
    {
        portraitId = card.GetKey();
        Load(IconPath.ForId(portraitId));
        if (picture != null)
            picture.gameObject.SetActive(true);
        if (frame != null)
            frame.gameObject.SetActive(false);
    }

    public void ShowOwnedFramed(CardInfo card)
    {
        portraitId = "";
        Load(IconPath.ForId(card.GetKey()));
        if (picture != null)
            picture.gameObject.SetActive(true);
    }

    public void OnClick()
    {
        if (string.IsNullOrEmpty(portraitId))
            return;
        PlayerSettingsScreen settings = owner != null ? owner.GetComponent<PlayerSettingsScreen>() : null;
        if (settings != null)
            settings.ChangePortrait(portraitId);
        if (panel != null)
            panel.ShowPortrait(portraitId);
    }

    public void LogNumber(int n) { DebugConsole.Log(F.NumberLog + n); }
}
