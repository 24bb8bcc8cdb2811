using System.Collections;
using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using G = ProtocolNames.Groups;

// One row of the member list and the position in the list it shows now.
public class RowSlot
{
    public GameObject row;
    public int index;

    public RowSlot(GameObject r, int i)
    {
        row = r;
        index = i;
    }
}

// The ordered slots of a recycled list: a row that arrives late (rows load
// one by one from bundles) goes to the place of its index, so the list's
// order never depends on the order the loads finish in.
public static class RowSlots
{
    public static int InsertByIndex(List<RowSlot> slots, RowSlot slot)
    {
        int at = slots.Count;
        while (at > 0 && slots[at - 1].index > slot.index)
            --at;
        slots.Insert(at, slot);
        return at;
    }

    // Which slots move in one recycling step, as the list scrolled from lastY
    // to y with row pitch h from startY. Returns the moved count.
    public static int Recycle(List<RowSlot> slots, float startY, float lastY, float y, float h, System.Action<RowSlot> place)
    {
        if (slots.Count < 2 || h == 0f)
            return 0;
        int k = (int)((y - startY) / h);
        int moved = 0;
        if (lastY > y)
            while (k + 8 < slots[slots.Count - 1].index)
            {
                RowSlot last = slots[slots.Count - 1];
                slots.RemoveAt(slots.Count - 1);
                last.index = slots[0].index - 1;
                slots.Insert(0, last);
                place(last);
                ++moved;
            }
        else if (lastY < y)
            while (slots[0].index < k - 2)
            {
                RowSlot first = slots[0];
                slots.RemoveAt(0);
                first.index = slots[slots.Count - 1].index + 1;
                slots.Add(first);
                place(first);
                ++moved;
            }
        return moved;
    }
}

// The members of the player's group in a recycled list, with the controls
// of the player's role, the description, the friend request, the
// applications and the leave check.
public class GroupMemberPanel : MonoBehaviour
{
    public UIChildLayout grid;
    public JsonData memberData;
    public GameObject roleObjectA;
    public GameObject roleObjectB;
    public GameObject editButtonImage;
    public GameObject roleObjectC;
    public GameObject roleObjectD;
    public GameObject descriptionText;
    public GameObject hiddenOnOpen;
    public GameObject leaveDialogPrefab;
    public GameObject flagObject;
    public GameObject applicationBadge;
    public string editedText = "";
    public string selectedId;
    public string selectedName;
    public string editMode = ProtocolNames.Codes.Code0;
    public List<RowSlot> rowSlots = new List<RowSlot>();
    public Transform clipMotion;
    public UIScrollArea scrollArea;
    public GameObject hubObject;
    public Collider descriptionEditor;
    public float startY;
    public float lastY;
    public bool markHubForReload;
    public int requestMode;
    // Answers the list has taken: a row that loads after a newer answer is
    // dropped instead of joining the newer list.
    public int listGeneration;

    void Awake() { gameObject.name = G.MemberPanelObject; }

    static void SetActive(GameObject o, bool on)
    {
        if (o != null)
            o.SetActive(on);
    }

    static JsonData OwnGroup() { return GroupInfoPanel.OwnGroup(); }

    // The role's controls; a role outside the table changes nothing and is
    // logged.
    void SetRoleControls(bool all)
    {
        SessionExtra group = GroupHubScreen.GroupRecord();
        int role = group != null ? group.GetState() : 0;
        if (role == 1)
        {
            SetActive(roleObjectA, true);
            SetActive(roleObjectB, true);
            if (all)
            {
                SetActive(roleObjectC, true);
                SetActive(roleObjectD, false);
            }
        }
        else if (role == 2)
        {
            SetActive(roleObjectA, false);
            SetActive(roleObjectB, true);
        }
        else if (role >= 3 && role <= 5)
        {
            SetActive(roleObjectA, false);
            SetActive(roleObjectB, false);
            if (all)
            {
                SetActive(roleObjectC, false);
                SetActive(roleObjectD, true);
            }
        }
        else
            Debug.LogWarning(G.BadRole + (group != null ? group.GetRoleText() : ""));
    }

    public void Open(GameObject hub)
    {
        SetActive(hiddenOnOpen, false);
        PlayerProfile profile = PlayerSession.Profile;
        SetActive(applicationBadge, profile != null && profile.GetSideDecorationGate() >= 1);
        selectedId = null;
        selectedName = null;
        SetActive(flagObject, RecordRead.TextOrEmpty(OwnGroup(), G.FlagMember) != ProtocolNames.Codes.Code0);
        SetRoleControls(true);
        hubObject = hub;
        RequestList();
        scrollArea = grid != null && grid.transform.parent != null ? grid.transform.parent.GetComponent<UIScrollArea>() : null;
        clipMotion = scrollArea != null ? scrollArea.transform : null;
        // The leader's text: shown to every member as it is, never as markup.
        GroupScreens.SetPlainTextOf(descriptionText, RecordRead.TextOrEmpty(OwnGroup(), G.Description));
    }

    public void Reload()
    {
        SelectionCleared();
        SetRoleControls(false);
        RequestList();
    }

    void SelectionCleared()
    {
        selectedId = null;
        selectedName = null;
    }

    void RequestList()
    {
        HttpRequester.Instance().Send(ProtocolNames.Paths.GroupMembersList, null, OnMemberListAnswer);
        ScreenStack.Instance().CloseTop(hubObject);
    }

    public static string RowPath() { return G.MemberRowPath + GameConfig.GetLocale(); }

    public void OnMemberListAnswer(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(hubObject);
        // A panel gone before the answer came has no rows to make.
        if (this == null)
            return;
        if (!Response.Succeeded(answer))
        {
            GroupHubScreen hub = hubObject != null ? hubObject.GetComponent<GroupHubScreen>() : null;
            if (hub != null)
                hub.ShowDefaultTab();
            gameObject.SetActive(false);
            return;
        }
        SelectionCleared();
        foreach (RowSlot slot in rowSlots)
            if (slot.row != null)
                Destroy(slot.row);
        rowSlots.Clear();
        if (grid != null)
            grid.transform.DetachChildren();
        JsonData data = answer.GetData();
        memberData = data != null && data.IsObject() && data.HasKey(G.MemberList) ? data.Find(G.MemberList) : null;
        if (memberData != null && !memberData.IsArray())
            memberData = null;
        int generation = ++listGeneration;
        string path = RowPath();
        int count = memberData != null ? memberData.Count() : 0;
        for (int i = 0; i < count; ++i)
        {
            JsonData element = memberData.ItemAt(i);
            if (element == null || element.Count() < 1)
                continue;
            AssetCallback place = RowCallback(i, generation, path);
            AssetLoader.Instance().LoadAsync(path, place);
        }
        if (grid != null)
            grid.ArrangeChildren();
        GroupHubScreen owner = hubObject != null ? hubObject.GetComponent<GroupHubScreen>() : null;
        if (markHubForReload && owner != null)
            owner.RequestReload();
        if (scrollArea != null)
        {
            scrollArea.transform.localPosition = Vector3.zero;
            // The clip back at the list's start, its size kept.
            UISpringMotion motion = scrollArea.GetComponent<UISpringMotion>();
            if (motion != null)
            {
                Vector4 clip = motion.GetTarget();
                motion.Begin(0f, 0f, clip.z, clip.w);
            }
        }
        startY = lastY = clipMotion != null ? clipMotion.localPosition.y : 0f;
    }

    float Pitch() { return grid != null ? grid.cellSizeY : 0f; }

    int MemberCount() { return memberData != null ? memberData.Count() : 0; }

    // The row of one member index: made under the grid, named by its index,
    // filed by index and placed by it, whatever order the loads end in; an
    // index beyond the list (or a row without its component) is kept off. A
    // load of an older list than the newest takes nothing.
    AssetCallback RowCallback(int index, int generation, string path)
    {
        AssetCallback entry = ListCallbacks.IndexedEntry(G.MemberRowMissing + path, index, G.MemberRowFormat,
            grid != null ? grid.transform : transform, memberData, MemberCount(), (row, member) => {
                MemberListRow component = row.GetComponent<MemberListRow>();
                if (component != null)
                    component.Show(member, gameObject);
                else
                    row.SetActive(false);
            }, slot => {
                RowSlots.InsertByIndex(rowSlots, new RowSlot(slot.entry, slot.index));
                slot.entry.transform.localPosition = new Vector3(0f, -slot.index * Pitch(), -1f);
            });
        return prefab => {
            if (this != null && generation == listGeneration)
                entry(prefab);
        };
    }

    public void PlaceLoadedRow(Object prefab, int index, int generation, string path)
    {
        if (this == null || generation != listGeneration)
            return;
        RowCallback(index, generation, path)(prefab);
    }

    void Update()
    {
        if (clipMotion == null)
            return;
        float y = clipMotion.localPosition.y;
        RowSlots.Recycle(rowSlots, startY, lastY, y, Pitch(), Place);
        lastY = y;
    }

    void Place(RowSlot slot)
    {
        slot.row.transform.localPosition = new Vector3(0f, -slot.index * Pitch(), 0f);
        if (slot.index < 0 || slot.index >= MemberCount())
        {
            slot.row.SetActive(false);
            return;
        }
        slot.row.SetActive(true);
        MemberListRow row = slot.row.GetComponent<MemberListRow>();
        if (row == null)
            return;
        row.Show(memberData.ItemAt(slot.index), gameObject);
        if (row.GetId() != selectedId)
            row.Unhighlight();
        else
            row.Highlight();
    }

    public GameObject FindRow(string id)
    {
        if (string.IsNullOrEmpty(id))
            return null;
        foreach (RowSlot slot in rowSlots)
        {
            MemberListRow row = slot.row != null ? slot.row.GetComponent<MemberListRow>() : null;
            if (row != null && row.GetId() == id)
                return slot.row;
        }
        return null;
    }

    static string OwnId()
    {
        PlayerProfile profile = PlayerSession.Profile;
        return profile != null ? profile.GetUserId() : "";
    }

    public void SelectMember(string id, string name, GameObject rowObject, string id2, string name2)
    {
        selectedId = id;
        selectedName = name;
        if (id2 == OwnId())
            return;
        ScreenStack.Instance().OpenWithCallback(G.MemberDetailPath, screen => {
            MemberDetailPanel detail = screen != null ? screen.GetComponentInChildren<MemberDetailPanel>() : null;
            if (detail != null)
                detail.Show(this, rowObject, id, name2);
        });
    }

    public void ToggleEdit()
    {
        if (descriptionEditor != null)
            descriptionEditor.enabled = true;
        GroupScreens.SetPicture(editButtonImage, G.SavePicture);
        if (editMode == ProtocolNames.Codes.Code0)
        {
            editMode = ProtocolNames.Codes.Code1;
            return;
        }
        editMode = ProtocolNames.Codes.Code0;
        GroupScreens.SetPicture(editButtonImage, G.EditPicture);
        editedText = GroupScreens.TextOf(descriptionText);
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.GroupText, editedText);
        form.AddField(ProtocolNames.Fields.TextType, ProtocolNames.Codes.Code1);
        HttpRequester.Instance().Send(ProtocolNames.Paths.GroupText, form, OnDescriptionAnswer);
        ScreenStack.Instance().CloseTop(gameObject);
        PlayerSession.Instance().RequestGroup();
        if (descriptionEditor != null)
            descriptionEditor.enabled = false;
    }

    public void OnDescriptionAnswer(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (!Response.Succeeded(answer))
            DebugConsole.Log(G.SettingsFailed);
    }

    public void AddFriend()
    {
        if (string.IsNullOrEmpty(selectedId))
        {
            GroupScreens.Notice(G.NoPickKey);
            return;
        }
        if (selectedId == OwnId())
        {
            GroupScreens.Notice(G.SelfKey);
            return;
        }
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Uid, selectedId);
        HttpRequester.Instance().Send(ProtocolNames.Paths.FriendRequest, form, OnFriendAnswer);
        ScreenStack.Instance().CloseTop(hubObject);
    }

    public void OnFriendAnswer(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(hubObject);
        if (Response.Succeeded(answer))
            GroupScreens.Notice(ProtocolNames.TextKeys.FriendSent);
    }

    // The check puts up no waiting overlay: a second tap while it runs
    // sends nothing (two answers would open two leave questions).
    bool checking;

    public void CheckLeave()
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
        Debug.Log("GroupMemberPanel: permission " + message);
        if (answer.GetCode() != 1 || requestMode != 1)
            return;
        if (message != ProtocolNames.Codes.Code3)
        {
            GroupScreens.Notice(G.LeaveRefusedKey);
            return;
        }
        GameObject dialog = leaveDialogPrefab != null ? Instantiate(leaveDialogPrefab) as GameObject : null;
        if (dialog == null)
            return;
        dialog.transform.parent = transform.parent;
        dialog.transform.localPosition = new Vector3(0f, 0f, -200f);
        dialog.transform.localScale = Vector3.one;
        GroupLeaveDialog leave = dialog.GetComponent<GroupLeaveDialog>();
        if (leave != null)
            leave.SetObjects(gameObject, hubObject);
    }

    public void OpenApplications()
    {
        SetActive(applicationBadge, false);
        PlayerProfile profile = PlayerSession.Profile;
        if (profile != null)
            profile.SetSideDecorationGate(0);
        ScreenStack.Instance().OpenWithCallback(G.ApplicationsPath, screen => {
            GroupApplicationPanel panel = screen != null ? screen.GetComponentInChildren<GroupApplicationPanel>() : null;
            if (panel != null)
                panel.Open(this);
        });
    }

    public void OnKickConfirmed(int answer)
    {
        if (answer != 1)
            return;
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Member, selectedId ?? "");
        HttpRequester.Instance().Send(ProtocolNames.Paths.GroupKick, form, OnKickAnswer);
        ScreenStack.Instance().CloseTop(hubObject);
    }

    public void OnKickAnswer(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(hubObject);
        if (!Response.Succeeded(answer))
            return;
        GroupScreens.Notice(ProtocolNames.TextKeys.GroupMemberRemoved);
        RequestList();
    }

    public void OnAnswerMarkHub(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(hubObject);
        GroupHubScreen hub = hubObject != null ? hubObject.GetComponent<GroupHubScreen>() : null;
        if (Response.Succeeded(answer) && markHubForReload && hub != null)
            hub.RequestReload();
    }

    // A request without a form whose answer the panel does not read.
    public void SendPlainRequest() { HttpRequester.Instance().Send(ProtocolNames.Paths.GroupMemberRequest, null, answer => { }); }

    public void Close() { ScreenStack.Instance().Back(hubObject); }
}

// One member of the list: portrait, name and the member's values; the
// leader's row carries a mark. Other players' texts are shown as plain text.
public class MemberListRow : MonoBehaviour
{
    public GameObject background;
    public GameObject portrait;
    public GameObject nameLabel;
    public GameObject tenCharLabel;
    public GameObject gameTextLabel;
    public GameObject eightCharLabel;
    public GameObject thirteenCharLabel;
    public GameObject fiveCharLabel;
    public GameObject leaderMark;
    public UITextWidget fourCharLabel;
    public JsonData record;
    public GameObject panelObject;

    internal static string PortraitPath(JsonData member)
    {
        string id = RecordRead.TextOrEmpty(member, G.MemberAvatar);
        return member != null && member.HasKey(G.MemberVariant) ? IconPath.Resolve(id, RecordRead.TextOrEmpty(member, G.MemberVariant))
                                                                 : IconPath.ForId(id);
    }

    public void Show(JsonData member, GameObject panel)
    {
        record = member;
        panelObject = panel;
        AssetLoader.Instance().LoadAsync(PortraitPath(member), asset => {
            if (this == null || portrait == null || record != member)
                return;
            UITextureWidget texture = portrait.GetComponent<UITextureWidget>();
            if (texture != null && asset is Texture2D)
                texture.SetTexture(asset as Texture2D);
        });
        GroupScreens.SetPlainTextOf(nameLabel, RecordRead.TextOrEmpty(member, G.MemberName));
        GroupScreens.SetPlainTextOf(fiveCharLabel, RecordRead.TextOrEmpty(member, G.MemberTitle));
        GroupScreens.SetTextOf(thirteenCharLabel, RecordRead.TextOrEmpty(member, G.MemberContribution));
        GroupScreens.SetTextOf(tenCharLabel, RecordRead.TextOrEmpty(member, G.MemberLastSeen));
        GameTextLabel six = gameTextLabel != null ? gameTextLabel.GetComponent<GameTextLabel>() : null;
        if (six != null)
            six.SetText(RecordRead.TextOrEmpty(member, G.MemberPosition));
        GroupScreens.SetTextOf(eightCharLabel, RecordRead.TextOrEmpty(member, G.MemberPower));
        if (fourCharLabel != null)
            fourCharLabel.Text = RecordRead.TextOrEmpty(member, G.MemberVip);
        // Rows are refilled for other members as the list scrolls: the mark
        // follows the member shown, so a recycled leader's row loses it.
        if (leaderMark != null)
            leaderMark.SetActive(RecordRead.TextOrEmpty(member, G.RecordRole) == G.ManagingRole);
    }

    public string GetId()
    {
        return record != null && record.HasKey(G.MemberId) ? RecordRead.TextOrEmpty(record, G.MemberId) : null;
    }

    public string GetName() { return GroupScreens.TextOf(nameLabel); }

    public void Highlight() { GroupScreens.SetPicture(background, G.ListRowNormal); }

    public void Unhighlight() { GroupScreens.SetPicture(background, G.ListRowSelected); }

    public void OnClick()
    {
        GroupMemberPanel panel = panelObject != null ? panelObject.GetComponent<GroupMemberPanel>() : null;
        if (panel == null)
            return;
        string id = RecordRead.TextOrEmpty(record, G.MemberId), name = RecordRead.TextOrEmpty(record, G.MemberName);
        panel.SelectMember(id, name, gameObject, id, name);
    }

    public void LogPressed(bool pressed) { DebugConsole.Log(G.RowPressed + (pressed ? "True" : "False")); }
}

// One member's detail: a copy of the member's row, the friend request and,
// for the leader, remove and hand-over.
public class MemberDetailPanel : MonoBehaviour
{
    public Transform cardParent;
    public GameObject leaderButtonA;
    public GameObject leaderButtonB;
    public GameObject confirmPrefab;
    public GameObject confirmInstance;
    public string memberId;
    public string memberName;
    public GroupMemberPanel memberPanel;

    internal static bool PlayerLeads()
    {
        SessionExtra group = GroupHubScreen.GroupRecord();
        return group != null && group.GetState() == 1;
    }

    public void Show(GroupMemberPanel panel, GameObject rowObject, string id, string name)
    {
        memberPanel = panel;
        memberId = id;
        memberName = name;
        if (rowObject != null && cardParent != null)
        {
            GameObject copy = Instantiate(rowObject) as GameObject;
            copy.transform.parent = cardParent;
            copy.transform.localScale = rowObject.transform.localScale;
            copy.transform.localPosition = rowObject.transform.localPosition;
            Collider touch = copy.transform.childCount > 0 ? copy.transform.GetChild(0).GetComponent<Collider>() : null;
            if (touch != null)
                touch.enabled = false;
            UIChildLayout layout = cardParent.GetComponent<UIChildLayout>();
            if (layout != null)
                layout.ArrangeChildren();
        }
        bool leads = PlayerLeads();
        if (leaderButtonA != null)
            leaderButtonA.SetActive(leads);
        if (leaderButtonB != null)
            leaderButtonB.SetActive(leads);
    }

    public void AddFriend()
    {
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Uid, memberId ?? "");
        HttpRequester.Instance().Send(ProtocolNames.Paths.FriendRequest, form, OnFriendAnswer);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void OnFriendAnswer(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (Response.Succeeded(answer))
            GroupScreens.Notice(ProtocolNames.TextKeys.FriendSent);
    }

    MemberActionConfirm OpenConfirm(string mode)
    {
        confirmInstance = confirmPrefab != null ? Instantiate(confirmPrefab) as GameObject : null;
        if (confirmInstance == null)
            return null;
        confirmInstance.transform.parent = transform;
        confirmInstance.transform.localPosition = confirmPrefab.transform.localPosition;
        confirmInstance.transform.localScale = confirmPrefab.transform.localScale;
        MemberActionConfirm confirm = confirmInstance.GetComponent<MemberActionConfirm>();
        if (confirm != null)
            confirm.Show(this, memberId, memberName, mode);
        return confirm;
    }

    public MemberActionConfirm OpenRemoveConfirm() { return OpenConfirm(G.RemoveMode); }

    public MemberActionConfirm OpenHandOverConfirm() { return OpenConfirm(G.HandOverMode); }

    public void ReloadMemberPanel()
    {
        if (memberPanel != null)
            memberPanel.Reload();
    }

    public void Close() { ScreenStack.Instance().Back(gameObject); }
}

// Confirms the leader's remove or hand-over and sends it.
public class MemberActionConfirm : MonoBehaviour
{
    public GameTextLabel questionLabel;
    public GameTextLabel warningLabel;
    public MemberDetailPanel owner;
    public string mode;
    public string memberId;

    public void Show(MemberDetailPanel detail, string id, string name, string confirmMode)
    {
        owner = detail;
        mode = confirmMode;
        memberId = id;
        // The member's name goes into a label that reads colour tags: its
        // tags are broken so the name is shown as typed and recolours nothing.
        string[] args = { FriendText.Safe(name ?? "") };
        bool big = GameConfig.GetLocale() == ProtocolNames.Locales.Base;
        if (mode == G.RemoveMode)
        {
            if (questionLabel != null)
            {
                questionLabel.SetTextKey(G.RemoveAskKey);
                questionLabel.SetExtraArray(args);
                if (big)
                {
                    Debug.LogWarning(G.BigLabelLog);
                    questionLabel.transform.localScale = new Vector3(40f, 40f, 0f);
                }
            }
            if (warningLabel != null)
                warningLabel.gameObject.SetActive(false);
        }
        else if (mode == G.HandOverMode)
        {
            if (questionLabel != null)
            {
                questionLabel.SetTextKey(G.HandOverAskKey);
                questionLabel.SetExtraArray(args);
                if (big)
                {
                    Debug.LogWarning(G.BigLabelLog);
                    questionLabel.transform.localScale = new Vector3(40f, 40f, 0f);
                }
            }
            if (warningLabel != null)
            {
                warningLabel.gameObject.SetActive(true);
                warningLabel.SetTextKey(G.HandOverWarnKey);
            }
        }
    }

    public void Confirm()
    {
        MultipartForm form = new MultipartForm();
        if (mode == G.RemoveMode)
        {
            form.AddField(ProtocolNames.Fields.Member, memberId ?? "");
            HttpRequester.Instance().Send(ProtocolNames.Paths.GroupKick, form, OnRemoveAnswer);
        }
        else if (mode == G.HandOverMode)
        {
            form.AddField(ProtocolNames.Fields.HandOver, memberId ?? "");
            HttpRequester.Instance().Send(ProtocolNames.Paths.GroupHandOver, form, OnHandOverAnswer);
        }
        else
            return;
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void OnRemoveAnswer(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (!Response.Succeeded(answer))
        {
            Destroy(gameObject);
            return;
        }
        MemberDetailPanel detail = owner;
        ScreenStack.Instance().OpenOverlay(G.NoticePath, popup => {
            TwoLabelPanel panel = popup != null ? popup.GetComponent<TwoLabelPanel>() : null;
            if (panel != null)
                panel.SetTexts(ProtocolNames.TextKeys.GroupMemberRemoved, ProtocolNames.TextKeys.FriendNoticeTitle);
            if (detail != null)
            {
                detail.ReloadMemberPanel();
                detail.Close();
            }
        });
    }

    public void OnHandOverAnswer(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (!Response.Succeeded(answer))
            return;
        MemberDetailPanel detail = owner;
        ScreenStack.Instance().OpenOverlay(G.NoticePath, popup => {
            TwoLabelPanel panel = popup != null ? popup.GetComponent<TwoLabelPanel>() : null;
            if (panel != null)
                panel.SetTexts(G.HandedOverKey, ProtocolNames.TextKeys.FriendNoticeTitle);
            if (detail != null)
                detail.Close();
            GameObject members = GameObject.Find(G.MemberPanelObject);
            GroupMemberPanel memberPanel = members != null ? members.GetComponent<GroupMemberPanel>() : null;
            if (memberPanel != null)
                memberPanel.Close();
        });
    }

    public void Cancel() { Destroy(gameObject); }
}

// Asks whether to leave the group; the leader's confirm button shows only
// after a five-second countdown.
public class GroupLeaveDialog : MonoBehaviour
{
    public const int CountdownSeconds = 5;

    public GameObject ownerObject;
    public GameObject hubObject;
    public GameObject confirmButton;
    public GameTextLabel questionLabel;
    public GameTextLabel countdownLabel;

    bool sending;

    void Start() { Prepare(); }

    public void SetObjects(GameObject owner, GameObject hub)
    {
        ownerObject = owner;
        hubObject = hub;
    }

    public void Prepare()
    {
        if (MemberDetailPanel.PlayerLeads())
        {
            if (questionLabel != null)
                questionLabel.SetTextKey(G.LeaderLeaveKey);
            if (confirmButton != null)
                confirmButton.SetActive(false);
            if (countdownLabel != null)
                countdownLabel.gameObject.SetActive(true);
            StartCoroutine(Countdown());
        }
        else
        {
            if (confirmButton != null)
                confirmButton.SetActive(true);
            if (countdownLabel != null)
                countdownLabel.gameObject.SetActive(false);
            if (questionLabel != null)
                questionLabel.SetTextKey(G.MemberLeaveKey);
        }
    }

    public static string CountdownText(int seconds, bool rightToLeft)
    {
        string n = GroupScreens.Decimal(seconds);
        return rightToLeft ? n : G.CountdownMark + n + G.CountdownMark;
    }

    public IEnumerator Countdown()
    {
        for (int left = CountdownSeconds; left > 0; --left)
        {
            if (countdownLabel != null)
            {
                countdownLabel.SetTextKey(G.CountdownKey);
                countdownLabel.SetExtraArray(new[] { CountdownText(left, GameConfig.GetLocale() == GameConfig.RightToLeftLocale) });
            }
            yield return new WaitForSeconds(1f);
        }
        if (confirmButton != null)
            confirmButton.SetActive(true);
        if (countdownLabel != null)
            countdownLabel.gameObject.SetActive(false);
    }

    public void Confirm()
    {
        if (sending)
            return;
        sending = true;
        HttpRequester.Instance().Send(ProtocolNames.Paths.GroupLeave, null, OnLeaveAnswer);
        ScreenStack.Instance().CloseTop(hubObject);
    }

    public void OnLeaveAnswer(Response answer)
    {
        sending = false;
        ScreenStack.Instance().ShowTopOnly(hubObject);
        if (!Response.Succeeded(answer))
            return;
        PlayerSession.Instance().RequestGroup();
        GameObject hubFound = GameObject.Find(G.HubObject);
        GroupHubScreen hub = hubFound != null ? hubFound.GetComponent<GroupHubScreen>() : null;
        if (hub != null)
        {
            hub.ShowListTab();
            foreach (GameObject tab in new[] { hub.tabInfo, hub.tabMembers, hub.tabSettings, hub.tabRewards })
                if (tab != null)
                    tab.SetActive(false);
            if (hub.tabCreate != null)
                hub.tabCreate.SetActive(true);
        }
        Destroy(gameObject);
    }

    public void Close() { Destroy(gameObject); }
}

// The leader's applications: select one, accept or reject it; a mark and a
// toggle for whether the group takes applications.
public class GroupApplicationPanel : MonoBehaviour
{
    public GameObject acceptButton;
    public GameObject rejectButton;
    public GameObject rowPrefab;
    public GroupMemberPanel memberPanel;
    public UIChildLayout rowGrid;
    public GameObject[] rows;
    public string selectedId = "";
    public GameObject closedMark;
    public UIScrollRelay dragLink;

    bool sending;

    public void Open(GroupMemberPanel panel)
    {
        SetButtons(false);
        memberPanel = panel;
        ScreenStack.Instance().CloseTop(gameObject);
        HttpRequester.Instance().Send(ProtocolNames.Paths.GroupInfo, null, OnInfoAnswer);
        HttpRequester.Instance().Send(ProtocolNames.Paths.GroupApplies, null, OnListAnswer);
        if (dragLink != null && transform.parent != null)
            dragLink.scrollArea = transform.parent.GetComponent<UIScrollArea>();
    }

    static void SetButton(GameObject button, bool enabled, string on, string off)
    {
        if (button == null)
            return;
        Collider collider = button.GetComponent<Collider>();
        if (collider != null)
            collider.enabled = enabled;
        GroupScreens.SetPicture(button, enabled ? on : off);
    }

    public void SetButtons(bool enabled)
    {
        SetButton(acceptButton, enabled, G.AcceptOn, G.AcceptOff);
        SetButton(rejectButton, enabled, G.RejectOn, G.RejectOff);
    }

    public void OnListAnswer(Response answer)
    {
        // A panel closed before its list came has nothing left to fill.
        if (this == null)
            return;
        // A refused list still takes the waiting overlay down: the panel
        // stays usable (it can be closed) with the rows it had.
        if (!Response.Succeeded(answer))
        {
            ScreenStack.Instance().ShowTopOnly(gameObject);
            DebugConsole.Log(G.SettingsFailed);
            return;
        }
        JsonData data = answer.GetData();
        JsonData list = data != null && data.IsObject() && data.HasKey(G.ApplicantList) ? data.Find(G.ApplicantList) : null;
        int count = list != null && list.IsArray() ? list.Count() : 0;
        rows = new GameObject[count];
        DebugConsole.Log("GroupApplicationPanel: applicants " + count);
        for (int i = 0; i < count; ++i)
        {
            GameObject row = rowPrefab != null ? Instantiate(rowPrefab) as GameObject : null;
            if (row == null)
                continue;
            row.name = RecordRead.TextOrEmpty(list.ItemAt(i), G.MemberId);
            row.transform.parent = rowGrid != null ? rowGrid.transform : transform;
            row.transform.localPosition = new Vector3(0f, 0f, -1f);
            row.transform.localScale = Vector3.one;
            ApplicationRow component = row.GetComponent<ApplicationRow>();
            if (component != null)
                component.Show(list.ItemAt(i), gameObject);
            row.SetActive(true);
            rows[i] = row;
        }
        if (rowGrid != null)
            rowGrid.ArrangeChildren();
        ScreenStack.Instance().ShowTopOnly(gameObject);
    }

    // A join flag outside the two codes leaves the mark as it is.
    public void OnInfoAnswer(Response answer)
    {
        if (this == null || closedMark == null || !Response.Succeeded(answer))
            return;
        JsonData data = answer.GetData();
        JsonData own = data != null && data.IsObject() && data.HasKey(G.OwnGroup) ? data.Find(G.OwnGroup) : null;
        string flag = RecordRead.TextOrEmpty(own, G.JoinFlag);
        if (flag == ProtocolNames.Codes.Code1)
            closedMark.SetActive(false);
        else if (flag == ProtocolNames.Codes.Code2)
            closedMark.SetActive(true);
        else
            Debug.LogWarning("GroupApplicationPanel: the join flag [" + flag + "] is none of the table's; the mark stays");
    }

    // The mark changes when the server took the change, not before: a
    // refused toggle leaves the mark telling the truth.
    public void ToggleClosed()
    {
        if (sending || closedMark == null)
            return;
        bool closing = !closedMark.activeSelf;
        MultipartForm form = new MultipartForm();
        form.AddField(G.JoinFlag, closing ? ProtocolNames.Codes.Code2 : ProtocolNames.Codes.Code1);
        sending = true;
        HttpRequester.Instance().Send(ProtocolNames.Paths.GroupToggle, form, answer => {
            sending = false;
            if (this == null)
                return;
            if (Response.Succeeded(answer))
                closedMark.SetActive(closing);
            else
                DebugConsole.Log(G.SettingsFailed);
        });
    }

    public void Select(string id)
    {
        selectedId = id;
        SetButtons(true);
    }

    public void RefreshHighlight()
    {
        if (rows == null)
            return;
        foreach (GameObject row in rows)
        {
            ApplicationRow r = row != null ? row.GetComponent<ApplicationRow>() : null;
            if (r != null && r.background != null)
                r.background.SetImageName(row.name == selectedId ? G.ApplicantLit : G.ApplicantPlain);
        }
    }

    public void Accept() { Answer(ProtocolNames.Codes.Code1); }

    public void Reject() { Answer(ProtocolNames.Codes.Code2); }

    void Answer(string code)
    {
        if (string.IsNullOrEmpty(selectedId) || sending)
            return;
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Applicant, selectedId);
        form.AddField(ProtocolNames.Fields.TextType, code);
        sending = true;
        HttpRequester.Instance().Send(ProtocolNames.Paths.GroupApplication, form, OnAnswered);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    // The panel is rebuilt after a successful answer only; a refused one
    // keeps the list and the selection and is logged.
    public void OnAnswered(Response answer)
    {
        sending = false;
        if (!Response.Succeeded(answer))
        {
            ScreenStack.Instance().ShowTopOnly(gameObject);
            DebugConsole.Log(G.SettingsFailed);
            return;
        }
        if (rowGrid != null)
            foreach (Transform child in rowGrid.transform)
                Destroy(child.gameObject);
        if (memberPanel != null)
            memberPanel.Reload();
        selectedId = "";
        Open(memberPanel);
    }

    public void RemoveSelected()
    {
        if (rows != null)
            foreach (GameObject row in rows)
            {
                ApplicationRow r = row != null ? row.GetComponent<ApplicationRow>() : null;
                if (r != null && r.applicantId == selectedId)
                {
                    Destroy(row);
                    break;
                }
            }
        selectedId = "";
    }

    public void OnAnswerShow(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (!Response.Succeeded(answer))
            DebugConsole.Log(G.SettingsFailed);
    }

    public void Close() { ScreenStack.Instance().Back(gameObject); }
}

// One applicant: name, values and portrait.
public class ApplicationRow : MonoBehaviour
{
    public GameObject fiveCharLabel;
    public GameObject thirteenCharLabel;
    public GameObject nameLabel;
    public GameObject fourCharLabel;
    public UITextureWidget portrait;
    public UIImageWidget background;
    public GameObject panelObject;
    public string applicantId = "";

    public void Show(JsonData member, GameObject panel)
    {
        panelObject = panel;
        applicantId = RecordRead.TextOrEmpty(member, G.MemberId);
        GroupScreens.SetPlainTextOf(nameLabel, RecordRead.TextOrEmpty(member, G.MemberName));
        GroupScreens.SetPlainTextOf(fiveCharLabel, RecordRead.TextOrEmpty(member, G.MemberTitle));
        GroupScreens.SetTextOf(fourCharLabel, RecordRead.TextOrEmpty(member, G.MemberVip));
        GroupScreens.SetTextOf(thirteenCharLabel, RecordRead.TextOrEmpty(member, G.MemberContribution));
        AssetLoader.Instance().LoadAsync(MemberListRow.PortraitPath(member), asset => {
            if (this != null && portrait != null && asset is Texture2D)
                portrait.SetTexture(asset as Texture2D);
        });
    }

    public string GetId() { return applicantId; }

    public void OnClick()
    {
        GroupApplicationPanel panel = panelObject != null ? panelObject.GetComponent<GroupApplicationPanel>() : null;
        if (panel == null)
            return;
        panel.Select(applicantId);
        panel.RefreshHighlight();
    }

    public void LogPressed(bool pressed) { DebugConsole.Log(G.RowPressed + (pressed ? "True" : "False")); }
}
