using GameJson;
using KorvaEngine;
using G = ProtocolNames.Groups;

// The player's own group: name, funds, level, counts, emblem, kind and the
// announcement. The leader edits the announcement in place, renames, picks
// emblem and kind, starts the daily action and the upgrade, and opens the
// level upgrade popup from the level's button.
public class GroupInfoPanel : MonoBehaviour
{
    public const float Lift = 180f;

    public GameObject renamePrefab;
    public GameObject nameLabel;
    public GameObject thirdLabel;
    public GameObject levelLabel;
    public GameObject countLabel;
    public GameObject announcementText;
    public GameObject announcementLabel;
    public GameObject secondCountLabel;
    public GameObject editButtonImage;
    public GameObject leaderObjectA;
    public GameObject leaderObjectB;
    public GameObject kindImage;
    public GameObject emblemImage;
    public GameObject emblemPickerPrefab;
    public GameObject actionPopupPrefab;
    public GameObject kindPickerPrefab;
    public GameObject[] leaderButtons = new GameObject[3];
    public string editedText = "";
    public GameObject hubObject;
    public string editMode = ProtocolNames.Codes.Code0;
    public GameObject keyboardHideObject;
    public GameObject renameInstance;
    public GameObject upgradeMark;
    public UITextEntry announcementInput;
    public int requestMode;
    // The level upgrade popup's template and the leader's button beside the
    // level that opens it.
    public GameObject levelPopupPrefab;
    public GameObject levelButton;

    public static JsonData OwnGroup()
    {
        GroupPage page = GroupHubScreen.Page();
        JsonData own = page != null ? page.OwnGroup() : null;
        return own != null && own.IsObject() ? own : null;
    }

    static bool IsLeader()
    {
        SessionExtra group = GroupHubScreen.GroupRecord();
        return group != null && group.IsManaging();
    }

    internal static int GroupLevel()
    {
        int level;
        return RecordRead.TryParseInt(RecordRead.TextOrEmpty(OwnGroup(), G.Level), out level) ? level : 0;
    }

    void Awake() { FindSceneObjects(); }

    public void FindSceneObjects()
    {
        keyboardHideObject = GameObject.Find(G.HiddenWhileTyping);
        upgradeMark = GameObject.Find(G.UpgradeMark);
    }

    void Update() { KeepAboveKeyboard(); }

    public void KeepAboveKeyboard() { GroupScreens.KeepAboveKeyboard(transform, announcementInput, keyboardHideObject, Lift); }

    static void SetActive(GameObject o, bool on)
    {
        if (o != null)
            o.SetActive(on);
    }

    static void SetEditable(GameObject text, bool on)
    {
        Collider collider = text != null && text.transform.parent != null ? text.transform.parent.GetComponent<Collider>() : null;
        if (collider != null)
            collider.enabled = on;
    }

    public void Show(GameObject hub)
    {
        PlayerSession session = PlayerSession.Instance();
        Debug.Log(G.InfoLog + (session.GroupMembers != null ? JsonText.Write(session.GroupMembers.node) : ""));
        PlayerSession.RequestFriendList();
        hubObject = hub;
        JsonData own = OwnGroup();
        GroupScreens.SetPlainTextOf(nameLabel, RecordRead.TextOrEmpty(own, G.Name));
        GroupScreens.SetTextOf(thirdLabel, RecordRead.TextOrEmpty(own, G.Funds));
        GroupScreens.SetTextOf(levelLabel, RecordRead.TextOrEmpty(own, G.Level));
        GroupScreens.SetTextOf(countLabel, own != null && own.HasKey(G.Count4) ? RecordRead.TextOrEmpty(own, G.Count4) : ProtocolNames.Codes.Code0);
        GroupScreens.SetTextOf(secondCountLabel, RecordRead.TextOrEmpty(own, G.SecondCount));
        string announcement = RecordRead.TextOrEmpty(own, G.Announcement);
        GroupScreens.SetPlainTextOf(announcementText, announcement);
        GroupScreens.SetPlainTextOf(announcementLabel, announcement);
        SetEditable(announcementText, false);
        GroupScreens.SetPicture(kindImage, G.KindPrefix + RecordRead.TextOrEmpty(own, G.Kind));
        GroupScreens.SetPicture(emblemImage, G.EmblemPrefix + RecordRead.TextOrEmpty(own, G.Emblem));
        bool leader = IsLeader();
        if (!leader)
        {
            SetActive(leaderObjectA, false);
            SetActive(leaderObjectB, false);
            foreach (GameObject b in leaderButtons)
                SetActive(b, false);
            SetActive(levelButton, false);
        }
        else if (RecordRead.TextOrEmpty(own, G.Status) == ProtocolNames.Codes.Code1)
            MarkActionDone(ActionButton());
        Debug.Log(G.LeaderLog + leader);
        SetActive(upgradeMark, false);
        if (leader && GroupLevel() < GameConstants.Instance().GetGroupMaxLevel())
            SetActive(upgradeMark, true);
    }

    internal GameObject ActionButton() { return leaderButtons != null && leaderButtons.Length > 1 ? leaderButtons[1] : null; }

    // The daily action's button once the action is done: no more taps.
    internal static void MarkActionDone(GameObject button)
    {
        if (button == null)
            return;
        Collider collider = button.GetComponent<Collider>();
        if (collider == null && button.transform.parent != null)
            collider = button.transform.parent.GetComponent<Collider>();
        if (collider != null)
            collider.enabled = false;
        GroupScreens.SetPicture(button, G.DonePicture);
    }

    public void SetName(string name) { GroupScreens.SetPlainTextOf(nameLabel, name); }

    // The rename's broadcast.
    internal void OnGroupNameChangedTo(string name) { SetName(name); }

    public GameObject GetHubObject() { return hubObject; }

    public void ToggleEdit()
    {
        if (editMode == ProtocolNames.Codes.Code0)
        {
            editMode = ProtocolNames.Codes.Code1;
            SetEditable(announcementText, true);
            GroupScreens.SetPicture(editButtonImage, G.SavePicture);
            SetActive(announcementLabel, false);
            return;
        }
        editMode = ProtocolNames.Codes.Code0;
        GroupScreens.SetPicture(editButtonImage, G.EditPicture);
        editedText = GroupScreens.TextOf(announcementText);
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.GroupText, editedText);
        form.AddField(ProtocolNames.Fields.TextType, ProtocolNames.Codes.Code2);
        HttpRequester.Instance().Send(ProtocolNames.Paths.GroupText, form, OnAnnouncementAnswer);
        SetActive(announcementLabel, true);
        ScreenStack.Instance().CloseTop(gameObject);
        SetEditable(announcementText, false);
    }

    public void OnAnnouncementAnswer(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (!Response.Succeeded(answer))
        {
            DebugConsole.Log(G.SettingsFailed);
            return;
        }
        GroupScreens.SetPlainTextOf(announcementText, editedText);
        GroupScreens.SetPlainTextOf(announcementLabel, editedText);
    }

    public void RequestMembers() { PlayerSession.Instance().RequestGroupMembers(); }

    public void Close() { ScreenStack.Instance().Back(hubObject); }

    GameObject Beside(GameObject prefab, Vector3 position)
    {
        GameObject made = prefab != null ? Instantiate(prefab) as GameObject : null;
        if (made == null)
            return null;
        made.transform.parent = transform.parent;
        made.transform.localPosition = position;
        made.transform.localScale = Vector3.one;
        return made;
    }

    public void OpenEmblemPicker()
    {
        GameObject picker = Beside(emblemPickerPrefab, new Vector3(0f, 100f, -50f));
        if (picker == null)
            return;
        GroupPickerBase pick = picker.GetComponent<GroupPickerBase>();
        if (pick != null)
            pick.Show(gameObject, hubObject);
        gameObject.SetActive(false);
    }

    // The check puts up no waiting overlay: a second tap while it runs
    // sends nothing (two answers would open two pickers).
    bool checking;

    public void CheckKindChange()
    {
        if (checking)
            return;
        checking = true;
        requestMode = 1;
        HttpRequester.Instance().Send(ProtocolNames.Paths.GroupPermission, new MultipartForm(), OnPermissionAnswer);
    }

    public void OnPermissionAnswer(Response answer)
    {
        checking = false;
        ScreenStack.Instance().ShowTopOnly(hubObject);
        // A panel gone before the answer came opens nothing beside it.
        if (this == null || !Response.Succeeded(answer))
            return;
        string message = GroupScreens.AnswerMessage(answer);
        Debug.Log("GroupInfoPanel: permission " + message);
        if (answer.GetCode() != 1 || requestMode != 1)
            return;
        if (message == ProtocolNames.Codes.Code3)
        {
            GameObject picker = Beside(kindPickerPrefab, new Vector3(0f, 0f, -50f));
            if (picker == null)
                return;
            GroupPickerBase pick = picker.GetComponent<GroupPickerBase>();
        if (pick != null)
            pick.Show(gameObject, hubObject);
            gameObject.SetActive(false);
        }
        else
            GroupScreens.Notice(G.KindRefusedKey);
    }

    public void RequestInfo()
    {
        HttpRequester.Instance().Send(ProtocolNames.Paths.GroupInfo, null, OnInfoAnswer);
        ScreenStack.Instance().CloseTop(hubObject);
    }

    public void OnInfoAnswer(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(hubObject);
        if (this == null || !Response.Succeeded(answer))
            return;
        JsonData data = answer.GetData();
        JsonData own = data != null && data.IsObject() && data.HasKey(G.OwnGroup) ? data.Find(G.OwnGroup) : null;
        HandleStatus(RecordRead.TextOrEmpty(own, G.Status));
    }

    // A status outside the four codes is refused with a log line.
    public void HandleStatus(string code)
    {
        if (code == ProtocolNames.Codes.Code0)
            OpenActionPopup(G.DailyMode);
        else if (code == ProtocolNames.Codes.Code1 || code == ProtocolNames.Codes.Code4)
            GroupScreens.Notice(G.DailyDoneKey);
        else if (code == ProtocolNames.Codes.Code2)
            HttpRequester.Instance().Send(ProtocolNames.Paths.GroupDaily, null, answer => { });
        else
            Debug.LogWarning("GroupInfoPanel: the status code [" + code + "] is none of the table's; nothing is done");
    }

    GroupActionPopup OpenActionPopup(string mode)
    {
        GameObject popup = Beside(actionPopupPrefab, new Vector3(0f, 0f, -50f));
        GroupActionPopup action = popup != null ? popup.GetComponent<GroupActionPopup>() : null;
        if (action != null)
            action.Setup(gameObject, hubObject, mode);
        return action;
    }

    public void OpenUpgrade()
    {
        if (GroupLevel() >= GameConstants.Instance().GetGroupMaxLevel())
            return;
        OpenActionPopup(G.UpgradeMode);
    }

    // The level upgrade popup over the hub in the panel's place: it starts
    // from the group page's own group and shows the group's emblem; the panel
    // comes back when the popup closes.
    public void OpenLevelUpgrade()
    {
        PlayerSession session = PlayerSession.Instance();
        if (levelPopupPrefab == null || session.GroupMembers == null)
        {
            Debug.LogWarning(G.NoLevelPopupLine);
            return;
        }
        GameObject popup = Instantiate(levelPopupPrefab) as GameObject;
        LevelUpgradePopup level = popup != null ? popup.GetComponent<LevelUpgradePopup>() : null;
        if (level == null)
        {
            Debug.LogWarning(G.NoLevelPopupLine);
            if (popup != null)
                Destroy(popup);
            return;
        }
        popup.transform.parent = transform.parent;
        popup.transform.localPosition = new Vector3(0f, 100f, -50f);
        popup.transform.localScale = Vector3.one;
        level.Setup(session.GroupMembers.node, gameObject, hubObject, G.EmblemPrefix + RecordRead.TextOrEmpty(OwnGroup(), G.Emblem));
        gameObject.SetActive(false);
    }

    // The group's two shops, a member's: the card exchange over the hub, and
    // the paid options spent on the member's own group (its number the
    // target). Each closes itself; the panel stays under it.
    GameObject ShopFrom(string path)
    {
        GameObject shop = Beside(AssetLoader.LoadResource(path, typeof(GameObject)) as GameObject, new Vector3(0f, 0f, -50f));
        if (shop == null)
            Debug.LogWarning(G.NoShopLine + path);
        return shop;
    }

    public void OpenCardExchange()
    {
        GameObject shop = ShopFrom(G.ExchangePath);
        CardExchangeScreen exchange = shop != null ? shop.GetComponent<CardExchangeScreen>() : null;
        if (exchange != null)
            exchange.Open(hubObject);
    }

    public void OpenPaidOptions()
    {
        SessionExtra record = PlayerSession.Instance().Group;
        int group;
        if (record == null || !RecordRead.TryParseInt(RecordRead.TextOrEmpty(record.node, G.RecordId), out group) || group <= 0)
        {
            Debug.LogWarning(G.NoShopLine + G.PaidOptionsPath);
            return;
        }
        GameObject shop = ShopFrom(G.PaidOptionsPath);
        PaidOptionsPopup paid = shop != null ? shop.GetComponent<PaidOptionsPopup>() : null;
        if (paid != null)
            paid.Setup(hubObject, group);
    }

    public void OpenRenameDialog()
    {
        Debug.Log(G.RenameLog);
        if (renamePrefab == null)
            return;
        renameInstance = Instantiate(renamePrefab) as GameObject;
        if (renameInstance == null)
            return;
        renameInstance.transform.parent = transform;
        renameInstance.transform.localScale = Vector3.one;
        renameInstance.transform.localPosition = new Vector3(0f, 0f, -20f);
        GroupRenameDialog rename = renameInstance.GetComponent<GroupRenameDialog>();
        if (rename != null)
            rename.Show(gameObject);
    }

    public void LogPressed(bool pressed) { DebugConsole.Log(G.RowPressed + (pressed ? "True" : "False")); }

    public void Nothing() { }
}

// Confirms the daily action or the upgrade with its cost; on success the
// info panel's labels follow the answer. One request at a time.
public class GroupActionPopup : MonoBehaviour
{
    public GameObject panelObject;
    public GameObject hubObject;
    public string[] costArgs;
    public GameObject dailyOnlyObject;
    public string mode;
    public UITextWidget messageLabel;

    bool sending;

    static string Member(JsonData own, string name) { return RecordRead.TextOrEmpty(own, name); }

    void ShowMessage(string key)
    {
        if (messageLabel != null)
            messageLabel.Text = TextFormat.Fill(TextTable.Instance().Get(key) ?? "", costArgs);
    }

    public void Setup(GameObject panel, GameObject hub, string setupMode)
    {
        mode = setupMode;
        if (mode == G.DailyMode)
        {
            HttpRequester.Instance().Send(ProtocolNames.Paths.GroupInfo, null, OnCostAnswer);
            ScreenStack.Instance().CloseTop(hub);
        }
        else if (mode == G.UpgradeMode)
        {
            costArgs = new[] { Member(GroupInfoPanel.OwnGroup(), G.UpgradeCost) };
            ShowMessage(G.UpgradeAskKey);
            if (dailyOnlyObject != null)
                dailyOnlyObject.SetActive(false);
        }
        panelObject = panel;
        hubObject = hub;
    }

    public void OnCostAnswer(Response answer)
    {
        // A refused cost answer still takes down the waiting overlay (the
        // hub took no taps again); the message stays empty and the daily
        // action cannot be confirmed without its cost.
        if (!Response.Succeeded(answer))
        {
            Debug.LogWarning("GroupActionPopup: the daily cost did not come; the daily action is not offered");
            ScreenStack.Instance().ShowTopOnly(hubObject);
            return;
        }
        JsonData data = answer.GetData();
        JsonData own = data != null && data.IsObject() && data.HasKey(G.OwnGroup) ? data.Find(G.OwnGroup) : null;
        costArgs = new[] { Member(own, G.DailyCost) };
        ShowMessage(G.DailyAskKey);
        ScreenStack.Instance().ShowTopOnly(hubObject);
    }

    public void OnConfirmClick()
    {
        if (sending || mode == G.DailyMode && (costArgs == null || costArgs.Length == 0))
            return;
        sending = true;
        if (mode == G.DailyMode)
        {
            ScreenStack.Instance().CloseTop(hubObject);
            HttpRequester.Instance().Send(ProtocolNames.Paths.GroupDaily, null, OnDailyAnswer);
        }
        else
        {
            HttpRequester.Instance().Send(ProtocolNames.Paths.GroupUpgrade, null, OnUpgradeAnswer);
            ScreenStack.Instance().CloseTop(hubObject);
        }
    }

    GroupInfoPanel Panel() { return panelObject != null ? panelObject.GetComponent<GroupInfoPanel>() : null; }

    static int Number(string text)
    {
        int value;
        return RecordRead.TryParseInt(text, out value) ? value : 0;
    }

    static void AddTo(GameObject label, int delta)
    {
        GroupScreens.SetTextOf(label, GroupScreens.Decimal(Number(GroupScreens.TextOf(label)) + delta));
    }

    public void OnDailyAnswer(Response answer)
    {
        sending = false;
        ScreenStack.Instance().ShowTopOnly(hubObject);
        if (!Response.Succeeded(answer))
            return;
        GroupInfoPanel panel = Panel();
        if (panel != null)
        {
            panel.HandleStatus(ProtocolNames.Codes.Code4);
            GroupInfoPanel.MarkActionDone(panel.ActionButton());
            AddTo(panel.thirdLabel, -Number(costArgs != null && costArgs.Length > 0 ? costArgs[0] : ""));
        }
        Destroy(gameObject);
    }

    public void OnUpgradeAnswer(Response answer)
    {
        sending = false;
        ScreenStack.Instance().ShowTopOnly(hubObject);
        if (!Response.Succeeded(answer))
            return;
        JsonData data = answer.GetData();
        Debug.Log(data != null ? JsonText.Write(data) : "");
        GroupInfoPanel panel = Panel();
        if (panel != null)
        {
            AddTo(panel.levelLabel, 1);
            JsonData own = data != null && data.IsObject() && data.HasKey(G.OwnGroup) ? data.Find(G.OwnGroup) : null;
            AddTo(panel.thirdLabel, -Number(Member(own, G.UpgradeCost)));
        }
        PlayerSession.Instance().RequestGroupMembers();
        Destroy(gameObject);
    }

    public void Close() { Destroy(gameObject); }
}

// Raises the group's level one step per request, showing the level table's
// row for the next step; the level is the number the record holds.
public class LevelUpgradePopup : MonoBehaviour
{
    public GameObject screen;
    public GameObject hiddenObject;
    public GameObject upgradeButton;
    public GameObject currentImage;
    public GameObject nextImage;
    public GameObject levelLabel;
    public GameObject rowLabel;
    public GameObject iconA;
    public GameObject iconB;

    // The level now shown; the pictures follow it.
    public int level;
    bool sending;

    static ScreenCallback s_Raised;

    static JsonData Table()
    {
        JsonData root = GameConstants.Instance().root;
        JsonData table = root != null && root.IsObject() && root.HasKey(G.LevelTable) ? root.Find(G.LevelTable) : null;
        return table != null && table.IsObject() ? table : null;
    }

    static int RowCount()
    {
        JsonData table = Table();
        return table != null ? table.Count() : 0;
    }

    internal static string[] RowValues(int row)
    {
        JsonData table = Table();
        JsonData r = table != null && table.HasKey(GroupScreens.Decimal(row)) ? table.Find(GroupScreens.Decimal(row)) : null;
        return new[] { RecordRead.TextOrEmpty(r, G.RowCost), RecordRead.TextOrEmpty(r, G.RowBonus), RecordRead.TextOrEmpty(r, G.RowCap),
                       RecordRead.TextOrEmpty(r, G.RowPerks) };
    }

    static GameTextLabel Label(GameObject o) { return o != null ? o.GetComponent<GameTextLabel>() : null; }

    public void Setup(JsonData data, GameObject hidden, GameObject screenObject, string picture)
    {
        hiddenObject = hidden;
        screen = screenObject;
        GroupScreens.SetPicture(iconA, picture);
        GroupScreens.SetPicture(iconB, picture);
        JsonData own = data != null && data.IsObject() && data.HasKey(G.OwnGroup) ? data.Find(G.OwnGroup) : null;
        string text = RecordRead.TextOrEmpty(own, G.Level);
        int.TryParse(text, out level);
        GroupScreens.SetPicture(currentImage, G.LevelPicture + text);
        DebugConsole.Log("LevelUpgradePopup: level " + level + " rows " + RowCount());
        ShowLevel(true);
        GroupScreens.SnapLabels(gameObject);
    }

    void ShowLevel(bool fromSetup)
    {
        if (level == RowCount() + 1)
        {
            GameTextLabel row = Label(rowLabel);
            if (row != null)
            {
                row.SetTextKey("");
                row.SetText("");
            }
            GameTextLabel top = Label(levelLabel);
            if (top != null)
                top.SetTextKey(G.TopLevelKey);
            if (upgradeButton != null)
                upgradeButton.SetActive(false);
            if (fromSetup)
                GroupScreens.SetPicture(nextImage, G.LevelPicture + GroupScreens.Decimal(level));
            return;
        }
        GroupScreens.SetPicture(nextImage, G.LevelPicture + GroupScreens.Decimal(level + 1));
        GameTextLabel levelText = Label(levelLabel);
        if (levelText != null)
            levelText.SetExtraArray(new[] { GroupScreens.Decimal(level) });
        GameTextLabel rowText = Label(rowLabel);
        if (rowText != null)
            rowText.SetExtraArray(RowValues(level));
    }

    public void OnUpgradeClick()
    {
        if (sending)
            return;
        sending = true;
        HttpRequester.Instance().Send(ProtocolNames.Paths.GroupLevelUp, null, OnUpgradeAnswer);
        ScreenStack.Instance().CloseTop(screen);
    }

    public void OnUpgradeAnswer(Response answer)
    {
        sending = false;
        if (!Response.Succeeded(answer))
        {
            ScreenStack.Instance().ShowTopOnly(screen);
            return;
        }
        Refresh();
        if (s_Raised == null)
            s_Raised = popup => {
                TwoLabelPanel panel = popup != null ? popup.GetComponent<TwoLabelPanel>() : null;
                if (panel != null)
                    panel.SetTexts(G.RaisedKey, ProtocolNames.TextKeys.FriendNoticeTitle);
            };
        ScreenStack.Instance().OpenOverlay(G.NoticePath, s_Raised);
        int cost;
        JsonData data = answer.GetData();
        if (RecordRead.TryParseInt(RecordRead.TextOrEmpty(data, G.RowCost), out cost) && cost >= 0)
        {
            PlayerProfile profile = PlayerSession.Profile;
            if (profile != null)
                profile.SetGems(profile.GetGems() - cost);
        }
        else
            Debug.LogWarning("LevelUpgradePopup: the answer names no cost; the gems are left as they are");
        PlayerSession.Instance().RequestGroupMembers();
    }

    // One level on: the shown level is a number, so levels of 10 and more
    // go on counting.
    public void Refresh()
    {
        GroupScreens.SetPicture(currentImage, G.LevelPicture + GroupScreens.Decimal(level + 1));
        level += 1;
        ShowLevel(false);
    }

    public void Close()
    {
        if (hiddenObject != null)
            hiddenObject.SetActive(true);
        Destroy(gameObject);
    }
}
