using GameJson;
using KorvaEngine;
using G = ProtocolNames.Groups;

// The screen of the player's group: six panels behind six tabs. A player in
// no group sees the list and create tabs; a member sees list, members,
// information and rewards, and the leader also the settings.
public class GroupHubScreen : MonoBehaviour
{
    static readonly Vector3 s_Shown = new Vector3(0f, 0f, -10f);
    static readonly Vector3 s_Parked = new Vector3(0f, 0f, 100f);

    public GameObject tabList;
    public GameObject tabCreate;
    public GameObject tabMembers;
    public GameObject tabInfo;
    public GameObject tabRewards;
    public GameObject tabSettings;
    public GameObject listPanelPrefab;
    public GameObject settingsPanelPrefab;
    public GameObject membersPanelPrefab;
    public GameObject rewardsPanelPrefab;
    public GameObject createPanelPrefab;
    public GameObject noticeMark;
    public string unusedText = "tab";
    public GameObject listPanel;
    public GameObject membersPanel;
    public GameObject infoPanel;
    public GameObject rewardsPanel;
    public GameObject settingsPanel;
    public GameObject createPanel;
    public GameObject currentTab;
    public bool reloadFlag;

    static ScreenCallback s_NoticeLeft;

    internal static SessionExtra GroupRecord()
    {
        PlayerSession session = PlayerSession.Instance();
        return session != null ? session.Group : null;
    }

    public static GroupPage Page()
    {
        PlayerSession session = PlayerSession.Instance();
        return session != null ? session.GroupMembers : null;
    }

    static bool IsMember()
    {
        SessionExtra group = GroupRecord();
        return group != null && group.IsMember();
    }

    // The screen stack's opening message: the hub waits for the group record
    // and then the group page.
    public void OnScreenOpen(ScreenOptions options) { OnOpened(options); }
    public void OnOpened(ScreenOptions options)
    {
        options.animate = true;
        options.localize = false;
        Setup();
        SetShown(tabMembers, false);
        SetShown(tabInfo, false);
        SetShown(tabRewards, false);
        SetShown(tabSettings, false);
        SetShown(tabCreate, false);
        PlayerSession.Instance().RequestGroup();
        ScreenStack.Instance().CloseTop(gameObject);
        PlayerProfile profile = PlayerSession.Profile;
        SessionExtra group = GroupRecord();
        SetShown(noticeMark, profile != null && profile.GetSideDecorationGate() > 0 && group != null && group.GetState() == 1);
    }

    static void SetShown(GameObject o, bool shown)
    {
        if (o != null)
            o.SetActive(shown);
    }

    GameObject Place(GameObject prefab)
    {
        GameObject made = prefab != null ? Instantiate(prefab) as GameObject : null;
        if (made == null)
            return null;
        made.transform.parent = transform;
        made.transform.localPosition = s_Parked;
        made.transform.localScale = Vector3.one;
        made.SetActive(false);
        return made;
    }

    internal static string InfoPanelPath() { return G.InfoPathA + G.InfoPathB + GameConfig.GetLocale(); }

    public void Setup()
    {
        listPanel = Place(listPanelPrefab);
        string path = InfoPanelPath();
        // The info panel is parked like the others: its own object is the
        // one that waits hidden until its tab shows it.
        AssetCallback place = ListCallbacks.PrefabPlace(path, G.InfoMissing, transform, made => {
            infoPanel = made;
            made.SetActive(false);
        }, null);
        AssetLoader.Instance().LoadAsync(path, asset => {
            if (this != null)
                place(asset);
        });
        settingsPanel = Place(settingsPanelPrefab);
        membersPanel = Place(membersPanelPrefab);
        rewardsPanel = Place(rewardsPanelPrefab);
        createPanel = Place(createPanelPrefab);
        // The hub's own create panel waits and refreshes through the hub; the
        // prefab is left as it is, so a second hub starts from a clean one.
        GroupCreateScreen create = createPanel != null ? createPanel.GetComponent<GroupCreateScreen>() : null;
        if (create != null)
            create.SetBackTarget(gameObject);
    }

    void ShowOnly(GameObject shown)
    {
        foreach (GameObject panel in new[] { listPanel, createPanel, membersPanel, infoPanel, rewardsPanel, settingsPanel })
        {
            if (panel == null)
                continue;
            bool on = panel == shown;
            panel.transform.localPosition = on ? s_Shown : s_Parked;
            panel.SetActive(on);
        }
    }

    void ReloadIfAsked()
    {
        if (!reloadFlag)
            return;
        PlayerSession.Instance().RequestGroup();
        ScreenStack.Instance().CloseTop(gameObject);
        reloadFlag = false;
    }

    static T On<T>(GameObject o) where T : Component { return o != null ? o.GetComponent<T>() : null; }

    public void ShowListTab()
    {
        if (currentTab != null && currentTab == tabList)
            return;
        ReloadIfAsked();
        ShowOnly(listPanel);
        GroupListPanel list = On<GroupListPanel>(listPanel);
        SessionExtra group = GroupRecord();
        Debug.Log(G.RoleLog + (group != null ? group.GetRoleText() : ""));
        if (IsMember())
        {
            SetMemberTabs();
            if (list != null)
                list.HideHint();
        }
        else
        {
            SetShown(tabMembers, false);
            SetShown(tabInfo, false);
            SetShown(tabRewards, false);
            SetShown(tabSettings, false);
            SetShown(tabCreate, true);
            if (list != null)
                list.ShowHint();
        }
        HighlightTab(tabList);
        if (list != null)
            list.StartReapply();
    }

    void SetMemberTabs()
    {
        SessionExtra group = GroupRecord();
        SetShown(tabMembers, true);
        SetShown(tabInfo, true);
        SetShown(tabRewards, true);
        SetShown(tabSettings, group != null && group.IsManaging());
        SetShown(tabCreate, false);
    }

    public void ShowCreateTab()
    {
        if (currentTab != null && currentTab == tabCreate)
            return;
        ShowOnly(createPanel);
        HighlightTab(tabCreate);
    }

    // The member tabs: a player in no group is shown the list instead.
    bool MemberTab(GameObject tab)
    {
        if (!IsMember())
        {
            ShowListTab();
            return false;
        }
        return currentTab == null || currentTab != tab;
    }

    public void ShowMembersTab()
    {
        SetShown(noticeMark, false);
        if (!MemberTab(tabMembers))
            return;
        ReloadIfAsked();
        GroupMemberPanel members = On<GroupMemberPanel>(membersPanel);
        if (members != null)
            members.Open(gameObject);
        ShowOnly(membersPanel);
        HighlightTab(tabMembers);
    }

    public void ShowInfoTab()
    {
        if (!MemberTab(tabInfo))
            return;
        ReloadIfAsked();
        ShowOnly(infoPanel);
        SetMemberTabs();
        HighlightTab(tabInfo);
    }

    public void ShowRewardsTab()
    {
        if (!MemberTab(tabRewards))
            return;
        ReloadIfAsked();
        ShowOnly(rewardsPanel);
        HighlightTab(tabRewards);
    }

    public void ShowSettingsTab()
    {
        if (!MemberTab(tabSettings))
            return;
        ReloadIfAsked();
        GroupSettingsPanel settings = On<GroupSettingsPanel>(settingsPanel);
        if (settings != null)
            settings.backTarget = gameObject;
        ShowOnly(settingsPanel);
        HighlightTab(tabSettings);
    }

    static UIImageWidget TabImage(GameObject tab)
    {
        UIStateImage state = On<UIStateImage>(tab);
        if (state != null && state.targetImage != null)
            return state.targetImage;
        return On<UIImageWidget>(tab);
    }

    public void HighlightTab(GameObject tab)
    {
        UIImageWidget image = TabImage(currentTab);
        if (image != null)
            image.SetImageName(G.TabNormal);
        currentTab = tab;
        image = TabImage(tab);
        if (image != null)
            image.SetImageName(G.TabSelected);
    }

    // The session's broadcast of the group record answer, by its message name.
    internal void OnGroupRecord(Response answer) { OnGroupAnswer(answer); }
    internal void OnGroupAnswer(Response answer)
    {
        if (Response.Succeeded(answer))
        {
            PlayerSession.Instance().RequestGroupMembers();
            return;
        }
        ScreenStack.Instance().ShowTopOnly(gameObject);
        ScreenStack.Instance().Back(gameObject);
    }

    public void OnGroupPage(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (!Response.Succeeded(answer))
        {
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        GroupListPanel list = On<GroupListPanel>(listPanel);
        if (list != null)
            list.Open(gameObject);
        GroupPage page = Page();
        int own = page != null ? page.OwnGroupCount() : 0;
        if (own != 0)
        {
            GroupInfoPanel info = On<GroupInfoPanel>(infoPanel);
            if (info != null)
                info.Show(gameObject);
            RewardClaimList rewards = On<RewardClaimList>(rewardsPanel);
            if (rewards != null)
                rewards.Fill(gameObject);
        }
        if (currentTab == null)
        {
            if (own != 0)
                ShowInfoTab();
            else
                ShowListTab();
        }
    }

    // The page is asked for when the record has arrived (the record's answer
    // asks for it), so the panels always fill from the new record: asking
    // for both at once let the page come first and fill from the old one.
    public void Refresh()
    {
        ScreenStack.Instance().CloseTop(gameObject);
        PlayerSession.Instance().RequestGroup();
    }

    public void ReloadPage()
    {
        ScreenStack.Instance().CloseTop(gameObject);
        PlayerSession.Instance().RequestGroupMembers();
        HighlightTab(null);
    }

    public void ClearGroupPage()
    {
        GroupPage page = Page();
        if (page != null)
            page.ClearOwnGroup();
        HighlightTab(null);
        ShowListTab();
    }

    public void OnLeftGroup()
    {
        SessionExtra group = GroupRecord();
        if (group != null)
        {
            group.ClearMembership();
            RecordStore.Instance().SetGroup(null);
        }
        else
        {
            DebugConsole.Log(G.LeftNoRecord);
            ScreenStack.Instance().Back(gameObject);
        }
        GroupPage page = Page();
        if (page != null)
            page.ClearOwnGroup();
        ShowListTab();
        if (s_NoticeLeft == null)
            s_NoticeLeft = NoticeLeft;
        ScreenStack.Instance().OpenOverlay(G.NoticePath, s_NoticeLeft);
    }

    // The notice that the player has left the group.
    static void NoticeLeft(GameObject popup)
    {
        TwoLabelPanel panel = popup != null ? popup.GetComponent<TwoLabelPanel>() : null;
        if (panel != null)
            panel.SetTexts(ProtocolNames.TextKeys.GroupLeft, ProtocolNames.TextKeys.FriendNoticeTitle);
    }

    public void ShowDefaultTab()
    {
        if (IsMember())
            ShowInfoTab();
        else
            ShowListTab();
    }

    public void RemoveGroupRow(string groupId)
    {
        GroupListPanel list = On<GroupListPanel>(listPanel);
        if (list != null)
            list.RemoveRow(groupId);
    }

    public void RequestReload() { reloadFlag = true; }

    public bool GetReloadFlag() { return reloadFlag; }
}
