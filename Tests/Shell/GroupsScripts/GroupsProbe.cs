using System;
using System.Collections;
using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using G = ProtocolNames.Groups;

// Logs in at the game-server peer and walks the content kit's group hub as
// a player in no group would, logging ("GroupsProbe <what>") what the hub
// shows: the list's pages, a join, the create tab's refusals and the created
// group, the member tabs and the leader's settings, a rename, a member row's
// two looks and the leave. Screenshots: hub_list.png before the group
// exists, hub_member.png with the leader's tabs.
public class GroupsProbe : MonoBehaviour
{
    static void Log(string line) { Console.WriteLine("GroupsProbe " + line); }

    public string suite = "hub";
    // The frame of the input file's first tap (the create tab).
    public const int CreateTapFrame = 600;
    public int benchRows = 200;

    void Start() { StartCoroutine(suite == "bench" ? Bench() : Run()); }

    // Waits for an answer or a screen: until the condition holds, at most two
    // minutes of wall time. Each frame it waits lasts 5 ms longer, so the
    // frames move on little while the peer answers and the input file's
    // taps, at fixed frames, come after the hub is up.
    static IEnumerator Until(Func<bool> condition)
    {
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (!condition() && clock.Elapsed.TotalSeconds < 120)
        {
            System.Threading.Thread.Sleep(5);
            yield return null;
        }
    }

    // Waits for a tap of the input file: frames at full speed until the
    // condition holds, at most two minutes of wall time.
    static IEnumerator UntilTapped(Func<bool> condition)
    {
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (!condition() && clock.Elapsed.TotalSeconds < 120)
            yield return null;
    }

    static IEnumerator Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            yield return null;
    }

    static string Shown(GameObject o) { return o != null && o.activeSelf ? "1" : "0"; }

    static string Tabs(GroupHubScreen hub)
    {
        return "list " + Shown(hub.tabList) + " create " + Shown(hub.tabCreate) + " members " + Shown(hub.tabMembers) + " info " +
               Shown(hub.tabInfo) + " rewards " + Shown(hub.tabRewards) + " settings " + Shown(hub.tabSettings) + " current " +
               (hub.currentTab != null ? hub.currentTab.name : "none");
    }

    static string Picture(GameObject o)
    {
        UIImageWidget image = o != null ? o.GetComponent<UIImageWidget>() : null;
        return image != null ? image.GetImageName() : "-";
    }

    static string ScreenRect(GameObject o, float w, float h)
    {
        Camera camera = ScreenStack.Instance().uiCamera != null ? ScreenStack.Instance().uiCamera.GetComponent<Camera>() : null;
        if (camera == null || o == null)
            return "0 0 0 0";
        Vector3 c = camera.WorldToScreenPoint(o.transform.position);
        float sx = w * Screen.height / 960f / 2f, sy = h * Screen.height / 960f / 2f;
        return (int)(c.x - sx) + " " + (int)(Screen.height - c.y - sy) + " " + (int)(c.x + sx) + " " + (int)(Screen.height - c.y + sy);
    }

    // The notice or confirmation that the last step opened: its name and
    // first key; the popup is closed again.
    static string TakeOverlay()
    {
        ScreenStack stack = ScreenStack.Instance();
        GameObject top = null;
        foreach (GameObject p in stack.popupQueue)
            top = p;
        if (top == null)
            return "none";
        string first = "-";
        TwoLabelPanel panel = top.GetComponentInChildren<TwoLabelPanel>();
        if (panel != null && panel.firstLabelObject != null)
            first = panel.firstLabelObject.GetComponent<GameTextLabel>().GetTextKey();
        ConfirmPopup confirm = top.GetComponentInChildren<ConfirmPopup>();
        if (confirm != null && confirm.label != null)
            first = confirm.label.GetTextKey();
        string name = top.name + " " + first;
        return name;
    }

    static IEnumerator CloseOverlays()
    {
        ScreenStack stack = ScreenStack.Instance();
        int n = 0;
        while (stack.popupQueue.Count > 0 && n++ < 10)
        {
            GameObject front = stack.popupQueue.Peek();
            PopupPanel panel = front != null ? front.GetComponentInChildren<PopupPanel>() : null;
            if (panel != null)
                panel.OnBackKey(false);
            else
                stack.ClosePopup(front);
            yield return null;
        }
    }

    static string Slots(GroupMemberPanel members)
    {
        string text = "";
        foreach (RowSlot slot in members.rowSlots)
            text += slot.index + ":" + slot.row.name + ":" + slot.row.GetComponent<MemberListRow>().GetId() + ":" +
                    GroupScreens.TextOf(slot.row.GetComponent<MemberListRow>().nameLabel) + " ";
        return text.Trim();
    }

    static string Applicants(GroupApplicationPanel apps)
    {
        string text = "";
        foreach (GameObject row in apps.rows)
            text += row.name + " ";
        return text.Trim();
    }

    // The list's column captions, each with whether it stands over the
    // row's figure of the same name.
    static string Columns(GroupListPanel list, GroupListRow row)
    {
        Transform columns = list.transform.Find("Columns");
        if (columns == null || !columns.gameObject.activeInHierarchy)
            return "none";
        List<string> shown = new List<string>();
        foreach (GameTextLabel caption in columns.GetComponentsInChildren<GameTextLabel>(false))
        {
            Transform figure = row.transform.Find(caption.gameObject.name);
            bool over = figure != null && Mathf.Abs(figure.localPosition.x - caption.transform.localPosition.x) < 1f;
            shown.Add(caption.gameObject.name + "[" + caption.GetText() + "]" + (over ? "" : " astray"));
        }
        return string.Join(" ", shown.ToArray());
    }

    static int Rows(GroupListPanel list)
    {
        int n = 0;
        if (list.rows != null)
            foreach (GameObject r in list.rows)
                n += r != null ? 1 : 0;
        return n;
    }

    static JsonData Members(int count)
    {
        System.Text.StringBuilder list = new System.Text.StringBuilder();
        for (int i = 0; i < count; ++i)
            list.Append(i > 0 ? ", " : "").Append("{\"" + G.MemberId + "\": \"m" + i + "\", \"" + G.MemberName + "\": \"Member " + i + "\", \"" +
                                                  G.MemberAvatar + "\": \"101\", \"" + G.RecordRole + "\": \"4\"}");
        return JsonText.Parse("[" + list + "]");
    }

    static GroupMemberPanel BenchPanel(string name)
    {
        GameObject o = new GameObject(name);
        GroupMemberPanel panel = o.AddComponent<GroupMemberPanel>();
        GameObject grid = new GameObject("Grid");
        grid.transform.parent = o.transform;
        panel.grid = grid.AddComponent<UIChildLayout>();
        panel.grid.perLine = 1;
        panel.grid.cellSizeY = 70f;
        return panel;
    }

    // The rounds of the bench's pair: one in the test command's single run
    // (KORVA_BENCH_ONCE=1; AlternatedRounds.Rounds), which only shows that
    // every figure is measured.
    static readonly int BenchRounds = AlternatedRounds.Rounds(9);

    // One member list through the game's loader, timed until its last row
    // is placed; its rows and whether they stand in index order.
    IEnumerator LoadedRows(JsonData answerRoot, Action<double> took, Action<int, bool> rows)
    {
        GroupMemberPanel loaded = BenchPanel("Loaded");
        Response answer = new Response();
        answer.SetRoot(answerRoot);
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        loaded.OnMemberListAnswer(answer);
        while (loaded.rowSlots.Count < benchRows && clock.Elapsed.TotalSeconds < 30)
            yield return null;
        took(clock.Elapsed.TotalMilliseconds);
        bool ordered = true;
        for (int i = 0; i < loaded.rowSlots.Count; ++i)
            ordered &= loaded.rowSlots[i].index == i;
        rows(loaded.rowSlots.Count, ordered);
        Destroy(loaded.gameObject);
        yield return null;
    }

    // The floor: the same rows from the prefab loaded once, placed directly.
    IEnumerator DirectRows(JsonData members, Action<double> took, Action<int> rows)
    {
        GroupMemberPanel direct = BenchPanel("Direct");
        direct.memberData = members;
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        KorvaEngine.Object prefab = AssetLoader.LoadResource(GroupMemberPanel.RowPath(), typeof(GameObject));
        for (int i = 0; i < benchRows; ++i)
            direct.PlaceLoadedRow(prefab, i, direct.listGeneration, "");
        took(clock.Elapsed.TotalMilliseconds);
        rows(direct.rowSlots.Count);
        Destroy(direct.gameObject);
        yield return null;
    }

    // The member list of benchRows rows through the game's loader (one load
    // per row, placed by index as each arrives) against the same rows made
    // from the prefab loaded once and instantiated directly (the floor), the
    // two alternated in rounds of a random order (AlternatedRounds): each
    // side's median and the median of the rounds' ratios.
    IEnumerator Bench()
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null));
        JsonData members = Members(benchRows);
        JsonData answerRoot = JsonText.Parse("{\"" + ProtocolNames.Members.Code + "\": 1, \"" + ProtocolNames.Members.Data + "\": {}}");
        answerRoot.Find(ProtocolNames.Members.Data).SetMember(G.MemberList, members);
        int loadedRows = 0, directRows = 0;
        bool ordered = true;
        AlternatedRounds.Side loadedSide = took => LoadedRows(answerRoot, took, (rows, inOrder) => { loadedRows = rows; ordered &= inOrder; });
        AlternatedRounds.Side directSide = took => DirectRows(members, took, rows => directRows = rows);
        AlternatedRounds rounds = new AlternatedRounds();
        yield return StartCoroutine(rounds.Run(this, loadedSide, directSide, BenchRounds));
        Console.WriteLine("GroupsBench loaded_ms " + rounds.FirstMs.ToString(System.Globalization.CultureInfo.InvariantCulture));
        Console.WriteLine("GroupsBench direct_ms " + rounds.SecondMs.ToString(System.Globalization.CultureInfo.InvariantCulture));
        rounds.Print("GroupsBench", "loaded_over_direct");
        Console.WriteLine("GroupsBench rows " + loadedRows + " ordered " + ordered + " direct " + directRows);
        Log("done");
        Application.Quit();
    }

    // The walk's steps in order: each logs its name first, so a check that
    // fails, or a wait that never ends, is placed by the last step line.
    KeyValuePair<string, Func<IEnumerator>>[] Steps()
    {
        return new[] {
            new KeyValuePair<string, Func<IEnumerator>>("log in", LogInStep),
            new KeyValuePair<string, Func<IEnumerator>>("hub", HubStep),
            new KeyValuePair<string, Func<IEnumerator>>("tab taps", TabTapsStep),
            new KeyValuePair<string, Func<IEnumerator>>("pages", PagesStep),
            new KeyValuePair<string, Func<IEnumerator>>("join", JoinStep),
            new KeyValuePair<string, Func<IEnumerator>>("create", CreateStep),
            new KeyValuePair<string, Func<IEnumerator>>("announcement", AnnouncementStep),
            new KeyValuePair<string, Func<IEnumerator>>("upgrade", UpgradeStep),
            new KeyValuePair<string, Func<IEnumerator>>("daily action", DailyActionStep),
            new KeyValuePair<string, Func<IEnumerator>>("pickers", PickersStep),
            new KeyValuePair<string, Func<IEnumerator>>("rewards", RewardsStep),
            new KeyValuePair<string, Func<IEnumerator>>("paid options", PaidOptionsStep),
            new KeyValuePair<string, Func<IEnumerator>>("card exchange", CardExchangeStep),
            new KeyValuePair<string, Func<IEnumerator>>("settings", SettingsStep),
            new KeyValuePair<string, Func<IEnumerator>>("text dialog", TextDialogStep),
            new KeyValuePair<string, Func<IEnumerator>>("rename", RenameStep),
            new KeyValuePair<string, Func<IEnumerator>>("level popup", LevelPopupStep),
            new KeyValuePair<string, Func<IEnumerator>>("member row", MemberRowStep),
            new KeyValuePair<string, Func<IEnumerator>>("member list", MemberListStep),
            new KeyValuePair<string, Func<IEnumerator>>("applications", ApplicationsStep),
            new KeyValuePair<string, Func<IEnumerator>>("remove member", RemoveMemberStep),
            new KeyValuePair<string, Func<IEnumerator>>("leave check", LeaveCheckStep),
            new KeyValuePair<string, Func<IEnumerator>>("leader leave", LeaderLeaveStep),
            new KeyValuePair<string, Func<IEnumerator>>("leave", LeaveStep),
            new KeyValuePair<string, Func<IEnumerator>>("hand over", HandOverStep),
            new KeyValuePair<string, Func<IEnumerator>>("create dialog", CreateDialogStep),
            new KeyValuePair<string, Func<IEnumerator>>("late answers", LateAnswersStep),
            new KeyValuePair<string, Func<IEnumerator>>("kit dialogs", KitDialogsStep)
        };
    }

    bool stopped;

    // What the steps hand on to the later ones.
    PlayerSession session;
    ScreenStack stack;
    GroupHubScreen hub;
    GroupListPanel list;
    GroupInfoPanel info;
    GroupAnswerCounter answers;
    RewardClaimList rewards;
    RewardClaimRow earlier;
    GroupMemberPanel members;

    // A step that cannot go on ends the walk with its line.
    void Stop(string line)
    {
        Log(line);
        stopped = true;
        Application.Quit();
    }

    IEnumerator Run()
    {
        foreach (KeyValuePair<string, Func<IEnumerator>> step in Steps())
        {
            Log("step " + step.Key);
            yield return StartCoroutine(step.Value());
            if (stopped)
                yield break;
        }
        Log("done");
        Application.Quit();
    }

    IEnumerator LogInStep()
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null));
        yield return StartCoroutine(ProbeSteps.LogInTestAccount());
        session = PlayerSession.Instance();
        session.RequestPlayer();
        yield return StartCoroutine(Until(() => session.GetPlayer() != null));
        PlayerProfile profile = PlayerSession.Profile;
        Log("player level " + profile.GetLevel() + " gems " + profile.GetGems());
    }

    IEnumerator HubStep()
    {
        stack = ScreenStack.Instance();
        GroupPageState.Shared().page = 1;
        stack.Open(G.HubObject);
        hub = null;
        yield return StartCoroutine(Until(() => (hub = FindObjectOfType(typeof(GroupHubScreen)) as GroupHubScreen) != null && hub.currentTab != null));
        if (hub == null || hub.currentTab == null)
        {
            Stop("no hub");
            yield break;
        }
        Log("record member " + session.Group.IsMember() + " rank " + (ChatScreen.groupRank() == null ? "none" : "some"));
        Log("tabs " + Tabs(hub));
        list = hub.listPanel.GetComponent<GroupListPanel>();
        Log("page rows " + Rows(list) + " label " + GroupScreens.TextOf(list.pageLabel) + " hint " + Shown(list.hintObject));
        UISpringMotion clip = list.listArea.transform.GetChild(0).GetComponent<UISpringMotion>();
        float filledClip = clip != null ? clip.GetTarget().w : -1f;
        list.ResetListArea();
        Log("list clip " + filledClip + " reset " + (clip != null ? clip.GetTarget().w : -1f));
        GroupListRow first = list.rows[0].GetComponent<GroupListRow>();
        Log("first row " + list.rows[0].name + " id " + first.groupId + " name [" + GroupScreens.TextOf(first.nameLabel) + "] emblem " +
            Picture(first.emblemImage) + " kind " + Picture(first.kindImage));
        yield return StartCoroutine(Frames(3));
        Log("list columns " + Columns(list, first));
        Log("rect tablist " + ScreenRect(hub.tabList, 96, 56));
        Log("rect tabmembers " + ScreenRect(hub.tabMembers, 96, 56));
        Log("rect tabinfo " + ScreenRect(hub.tabInfo, 96, 56));
        Log("rect row0 " + ScreenRect(list.rows[0], 600, 58));
        Application.CaptureScreenshot("hub_list.png");
        yield return null;
    }

    IEnumerator TabTapsStep()
    {
        // Two taps of the input file on the kit's tabs: the create tab, then
        // the list tab again; each comes as soon as the probe says it is
        // ready for it, once a tap at its point is taken.
        yield return StartCoroutine(ProbeSteps.UntilSettledAt(280, 60, () => Time.frameCount >= CreateTapFrame - 3));
        Log("ready for the tab taps " + (Time.frameCount < CreateTapFrame));
        Log("frame before the tab taps " + Time.frameCount);
        yield return StartCoroutine(UntilTapped(() => hub.currentTab == hub.tabCreate));
        Log("tapped the create tab: current " + hub.currentTab.name + " create panel shown " + hub.createPanel.activeSelf);
        int created = Time.frameCount;
        yield return StartCoroutine(ProbeSteps.UntilSettledAt(178, 60, () => Time.frameCount > created + 120));
        Log("ready for the list tab tap");
        yield return StartCoroutine(UntilTapped(() => hub.currentTab == hub.tabList));
        Log("tapped the list tab: current " + hub.currentTab.name + " list panel shown " + hub.listPanel.activeSelf);
    }

    IEnumerator PagesStep()
    {
        // Pressing a member tab without a group shows the list again.
        hub.ShowMembersTab();
        Log("members tab without a group: current " + hub.currentTab.name);

        // Page two, then back: the first page refuses a previous one.
        list.NextPage();
        yield return StartCoroutine(Until(() => GroupScreens.TextOf(list.pageLabel) == "2/2"));
        Log("page 2 rows " + Rows(list) + " label " + GroupScreens.TextOf(list.pageLabel));
        list.NextPage();
        yield return null;
        Log("next on the last page " + TakeOverlay());
        yield return StartCoroutine(CloseOverlays());
        list.PreviousPage();
        yield return StartCoroutine(Until(() => GroupScreens.TextOf(list.pageLabel) == "1/2"));
        list.PreviousPage();
        yield return null;
        Log("previous on the first page " + TakeOverlay());
        yield return StartCoroutine(CloseOverlays());
    }

    IEnumerator JoinStep()
    {
        // Joining: the closed group refuses before any request; an open one
        // gets the application.
        list.rows[1].GetComponent<GroupListRow>().OnClick();
        list.Join();
        yield return null;
        Log("join closed " + TakeOverlay());
        yield return StartCoroutine(CloseOverlays());
        list.rows[0].GetComponent<GroupListRow>().OnClick();
        Log("selection pictures " + Picture(list.rows[0].GetComponent<GroupListRow>().background) + " " +
            Picture(list.rows[1].GetComponent<GroupListRow>().background));
        list.Join();
        yield return StartCoroutine(Until(() => stack.popupQueue.Count > 0));
        Log("join open " + TakeOverlay());
        yield return StartCoroutine(CloseOverlays());
    }

    IEnumerator CreateStep()
    {
        // The create tab: refused names give the notice and send nothing.
        hub.ShowCreateTab();
        GroupCreateScreen create = hub.createPanel.GetComponent<GroupCreateScreen>();
        yield return StartCoroutine(Until(() => create.currentKind != 0));
        Log("create back target is the hub " + (create.backTarget == hub.gameObject) + " prefab's is empty " +
            (hub.createPanelPrefab.GetComponent<GroupCreateScreen>().backTarget == null) + " current kind " + create.currentKind);
        create.SelectKind(GameObject.Find(G.KindButtonA) ?? new GameObject(G.KindButtonA));
        yield return null;
        Log("same kind " + TakeOverlay() + " selected " + create.selectedKind);
        yield return StartCoroutine(CloseOverlays());
        create.SelectKind(GameObject.Find(G.KindButtonD) ?? new GameObject(G.KindButtonD));
        Log("kind 3 selected " + create.selectedKind + " marks " + Shown(create.kindMark1) + Shown(create.kindMark2) + Shown(create.kindMark3) +
            Shown(create.kindMark4));
        foreach (string bad in new[] { "you IDIOT", "a<b", "back\\slash" })
        {
            GroupScreens.SetTextOf(create.nameText, bad);
            create.ValidateName();
            yield return null;
            Log("refused [" + bad + "] " + TakeOverlay());
            yield return StartCoroutine(CloseOverlays());
        }
        GroupScreens.SetTextOf(create.nameText, "Blue Wolves");
        GroupScreens.SetTextOf(create.secondText, "We <b>win</b>");
        create.ValidateName();
        yield return StartCoroutine(Until(() => stack.popupQueue.Count > 0));
        Log("confirm " + TakeOverlay());
        ConfirmPopup confirm = stack.popupQueue.Peek().GetComponentInChildren<ConfirmPopup>();
        // The name is sent as it was checked, whatever the input holds now.
        GroupScreens.SetTextOf(create.nameText, "Blue\\Wolves");
        confirm.OnConfirm();
        yield return StartCoroutine(Until(() => session.Group != null && session.Group.IsMember()));
        yield return StartCoroutine(Until(() => session.GroupMembers != null && session.GroupMembers.OwnGroupCount() > 0));
        yield return StartCoroutine(Frames(3));
        Log("created gems " + PlayerSession.Profile.GetGems() + " role " + session.Group.GetRoleText() + " chat rank " + ChatScreen.groupRank());
        hub.ShowListTab();
        Log("member tabs " + Tabs(hub) + " hint " + Shown(list.hintObject));
        hub.ShowInfoTab();
        Log("info tab " + hub.currentTab.name);
        info = hub.infoPanel.GetComponent<GroupInfoPanel>();
        Log("info name [" + GroupScreens.TextOf(info.nameLabel) + "] level " + GroupScreens.TextOf(info.levelLabel) + " funds " +
            GroupScreens.TextOf(info.thirdLabel) + " count " + GroupScreens.TextOf(info.countLabel) + " leader objects " +
            Shown(info.leaderObjectA) + Shown(info.leaderButtons[1]));
    }

    IEnumerator AnnouncementStep()
    {
        // The leader edits the announcement in place.
        info.ToggleEdit();
        Log("editing " + info.editMode + " button " + Picture(info.editButtonImage) + " label shown " + Shown(info.announcementLabel));
        GroupScreens.SetTextOf(info.announcementText, "Raid at [b]nine[/b]");
        info.ToggleEdit();
        yield return StartCoroutine(Until(() => GroupScreens.TextOf(info.announcementLabel) == "Raid at [b]nine[/b]"));
        Log("announced [" + GroupScreens.TextOf(info.announcementLabel) + "] mode " + info.editMode + " button " + Picture(info.editButtonImage));
    }

    IEnumerator UpgradeStep()
    {
        // The upgrade: the cost is shown before any request; the answer moves
        // the level and the funds.
        // From here the upgrade asks for a fresh page, and the kind picker
        // asks for the record twice (on opening and after the change), each
        // record answer for a page: every page answer fills the rewards anew.
        answers = GroupAnswerCounter.Under(ScreenStack.Instance().uiRoot);
        rewards = hub.rewardsPanel.GetComponent<RewardClaimList>();
        earlier = rewards.rows[1].GetComponent<RewardClaimRow>();
        info.OpenUpgrade();
        GroupActionPopup action = FindObjectOfType(typeof(GroupActionPopup)) as GroupActionPopup;
        Log("upgrade asks [" + (action != null ? action.messageLabel.Text : "none") + "]");
        action.OnConfirmClick();
        action.OnConfirmClick();
        yield return StartCoroutine(Until(() => action == null));
        Log("upgraded level " + GroupScreens.TextOf(info.levelLabel) + " funds " + GroupScreens.TextOf(info.thirdLabel));
        info.HandleStatus("z");
        yield return null;
        Log("unknown status opens " + TakeOverlay());
    }

    IEnumerator DailyActionStep()
    {
        // The daily action: a refused cost answer takes the waiting overlay
        // down and leaves nothing to confirm; the peer's own cost answer
        // then fills the message.
        info.HandleStatus(ProtocolNames.Codes.Code0);
        GroupActionPopup daily = FindObjectOfType(typeof(GroupActionPopup)) as GroupActionPopup;
        Response refusedCost = new Response();
        refusedCost.SetRoot(JsonText.Parse("{\"" + ProtocolNames.Members.Code + "\": 0, \"" + ProtocolNames.Members.Message + "\": \"down\"}"));
        daily.OnCostAnswer(refusedCost);
        bool overlayAfterRefusal = ScreenStack.Instance().IsTransitionRunning();
        daily.OnConfirmClick();
        yield return StartCoroutine(Until(() => daily.messageLabel.Text.Length > 0));
        Log("refused daily cost overlay " + overlayAfterRefusal + " then [" + daily.messageLabel.Text + "]");
        daily.Close();
        yield return null;
    }

    IEnumerator PickersStep()
    {
        // The emblem picker's fifty cells, the first selected; emblem 12 at
        // the peer. The kind picker offers the kinds but the current one.
        info.OpenEmblemPicker();
        GroupEmblemPicker emblems = FindObjectOfType(typeof(GroupEmblemPicker)) as GroupEmblemPicker;
        Log("emblems " + emblems.grid.transform.childCount + " first " + emblems.selectedCell.name + " info shown " + info.gameObject.activeSelf);
        GroupPickerCell twelve = emblems.grid.transform.Find(GroupEmblemPicker.CellName(12)).GetComponent<GroupPickerCell>();
        twelve.OnClick();
        emblems.Confirm();
        yield return StartCoroutine(Until(() => emblems == null));
        Log("emblem now " + Picture(info.emblemImage) + " info shown " + info.gameObject.activeSelf + " " + TakeOverlay());
        yield return StartCoroutine(CloseOverlays());
        info.CheckKindChange();
        info.CheckKindChange();
        GroupKindPicker kinds = null;
        yield return StartCoroutine(Until(() => (kinds = FindObjectOfType(typeof(GroupKindPicker)) as GroupKindPicker) != null));
        yield return StartCoroutine(Until(() => kinds.currentKindLabel.Text.Length > 0));
        yield return StartCoroutine(Frames(10));
        Log("kind pickers open " + FindObjectsOfType(typeof(GroupKindPicker)).Length);
        string offered = "";
        foreach (Transform cell in kinds.grid.transform)
            offered += cell.GetComponent<GroupPickerCell>().value + " ";
        Log("kinds offered " + offered.Trim() + " text [" + kinds.currentKindLabel.Text + "]");
        kinds.Confirm();
        GroupPickerCell four = null;
        foreach (Transform cell in kinds.grid.transform)
            if (cell.GetComponent<GroupPickerCell>().value == 4)
                four = cell.GetComponent<GroupPickerCell>();
        four.OnClick();
        kinds.Confirm();
        kinds.Confirm();
        yield return StartCoroutine(Until(() => kinds == null));
        Log("kind now " + Picture(info.kindImage) + " " + TakeOverlay());
        yield return StartCoroutine(CloseOverlays());
    }

    IEnumerator RewardsStep()
    {
        // The group's rewards: only the claimable one is sent, once. The
        // rows are taken once the three page answers have filled the list:
        // on a loaded machine they come well after the picker has gone, and
        // a fill after the claim would leave it on a row that is gone.
        yield return StartCoroutine(Until(() => answers.records >= 2 && answers.pages >= 3));
        yield return null;
        Log("page answers since the upgrade " + answers.pages + " record answers " + answers.records);
        // An answer that reaches a row an earlier fill removed changes nothing
        // and throws nothing.
        Response claimedLate = new Response();
        claimedLate.SetRoot(JsonText.Parse("{\"" + ProtocolNames.Members.Code + "\": 1}"));
        earlier.OnClaimAnswer(claimedLate);
        Log("late claim answer on a removed row: removed " + (earlier == null) + " state " + earlier.state);
        hub.ShowRewardsTab();
        string states = "";
        foreach (GameObject r in rewards.rows)
            states += r.GetComponent<RewardClaimRow>().state + ":" + r.GetComponent<RewardClaimRow>().stateImage.GetImageName() + " ";
        Log("rewards " + states.Trim());
        RewardClaimRow claimable = rewards.rows[1].GetComponent<RewardClaimRow>();
        rewards.rows[0].GetComponent<RewardClaimRow>().OnClaimClick();
        claimable.OnClaimClick();
        claimable.OnClaimClick();
        yield return StartCoroutine(Until(() => claimable.state == ProtocolNames.Codes.Code2));
        Log("claimed " + claimable.state + " " + claimable.stateImage.GetImageName());
        claimable.OnClaimClick();
    }

    IEnumerator PaidOptionsStep()
    {
        // The paid options on the player's own group (the peer refuses any
        // other target): 100 and 20 gems; coins in steps of 1000 up to the
        // limit.
        GameObject paidObject = Instantiate(AssetLoader.LoadResource("groups/paid_options", typeof(GameObject))) as GameObject;
        paidObject.transform.parent = hub.transform;
        PaidOptionsPopup paid = paidObject.GetComponent<PaidOptionsPopup>();
        paid.Setup(hub.gameObject, int.Parse(RecordRead.TextOrEmpty(PlayerSession.Instance().Group.node, G.RecordId)));
        Log("paid text [" + paid.textA.Text.Replace("\n", "|") + "] breaks " + paid.textA.Text.Contains("\n"));
        foreach (int option in new[] { 1, 2 })
        {
            int before = PlayerSession.Profile.GetGems();
            if (option == 1)
                paid.OnOption1Click();
            else
                paid.OnOption2Click();
            yield return StartCoroutine(Until(() => stack.popupQueue.Count > 0));
            stack.popupQueue.Peek().GetComponentInChildren<ConfirmPopup>().OnConfirm();
            yield return StartCoroutine(Until(() => PlayerSession.Profile.GetGems() != before));
            Log("option " + option + " gems " + before + " -> " + PlayerSession.Profile.GetGems() + " " + TakeOverlay());
            Log("option " + option + " waiting overlay " + stack.IsTransitionRunning());
            yield return StartCoroutine(CloseOverlays());
        }
        paid.OpenAmountPopup();
        AmountEntryPopup amount = FindObjectOfType(typeof(AmountEntryPopup)) as AmountEntryPopup;
        string steps = "";
        for (int i = 0; i < 4; ++i)
        {
            amount.OnPlusClick();
            steps += GroupScreens.TextOf(amount.amountField) + " ";
        }
        int coins = PlayerSession.Profile.GetCoins();
        // Four steps pass the limit (3000): the submit is refused with the
        // over-limit notice and sends nothing; the limit button's amount goes.
        int requests = HttpRequester.Instance().requestCounter;
        amount.OnSubmitClick();
        yield return StartCoroutine(Until(() => stack.popupQueue.Count > 0));
        string overLimit = TakeOverlay() + " requests " + (HttpRequester.Instance().requestCounter - requests);
        yield return StartCoroutine(CloseOverlays());
        amount.OnMaxClick();
        string max = GroupScreens.TextOf(amount.amountField);
        amount.OnSubmitClick();
        amount.OnSubmitClick();
        yield return StartCoroutine(Until(() => PlayerSession.Profile.GetCoins() != coins));
        Log("amount steps " + steps.Trim() + " over the limit " + overLimit + " max " + max + " coins " + coins + " -> " +
            PlayerSession.Profile.GetCoins());
        Log("amount waiting overlay " + stack.IsTransitionRunning());
        yield return StartCoroutine(CloseOverlays());
        Destroy(amount.gameObject);
        Destroy(paidObject);
    }

    IEnumerator CardExchangeStep()
    {
        // The card exchange: five cards and three empty cells, the two
        // clocks counting down, and the wait ended for its price.
        DataTable.Instance().Fill(JsonText.Parse("[{\"key\": \"101\", \"name\": \"Flame Knight\", \"grade\": 3, \"type\": \"2\", " +
                                                                  "\"values_a\": [1200, 1300], \"values_b\": [800]}, " +
                                                                  "{\"key\": \"102\", \"name\": \"Plain\", \"grade\": 1, \"type\": \"1\"}]"));
        GameObject exchangeObject = Instantiate(AssetLoader.LoadResource("groups/card_exchange", typeof(GameObject))) as GameObject;
        exchangeObject.transform.parent = hub.transform;
        CardExchangeScreen exchange = exchangeObject.GetComponent<CardExchangeScreen>();
        exchange.Open(hub.gameObject);
        yield return StartCoroutine(Until(() => exchange.items != null && exchange.items.Length > 0));
        CardExchangeItem firstItem = exchange.items[0].GetComponent<CardExchangeItem>();
        Log("exchange items " + exchange.items.Length + " fillers " + exchange.fillers.Length + " wait " + exchange.waitLabel.Text + " refresh " +
            exchange.refreshLabel.Text + " first [" + firstItem.nameLabel.Text + "] " + firstItem.frame.GetImageName() + " price " + exchange.SpeedUpPrice());
        CardExchangeItem plainItem = exchange.items[1].GetComponent<CardExchangeItem>();
        Log("exchange stats [" + firstItem.statALabel.Text + "][" + firstItem.statBLabel.Text + "] without arrays [" + plainItem.statALabel.Text +
            "][" + plainItem.statBLabel.Text + "]");
        float tickStart = Time.time;
        while (Time.time - tickStart < 2.5f)
            yield return null;
        Log("after two ticks wait " + exchange.waitLabel.Text + " refresh " + exchange.refreshLabel.Text);
        int gemsBefore = PlayerSession.Profile.GetGems();
        exchange.OnSpeedUpClick();
        yield return StartCoroutine(Until(() => stack.popupQueue.Count > 0));
        ConfirmPopup ask = stack.popupQueue.Peek().GetComponentInChildren<ConfirmPopup>();
        Log("speed up asks " + ask.label.GetTextKey() + " [" + string.Join(",", ask.label.formatArgs ?? new string[0]) + "]");
        ask.OnConfirm();
        yield return StartCoroutine(Until(() => exchange.waitLabel.Text == G.ReadyText));
        Log("sped up gems " + gemsBefore + " -> " + PlayerSession.Profile.GetGems() + " wait " + exchange.waitLabel.Text);
        yield return StartCoroutine(CloseOverlays());
        Destroy(exchangeObject);
    }

    IEnumerator SettingsStep()
    {
        // The leader's settings: both texts are needed; a sent pair empties
        // the inputs.
        hub.ShowSettingsTab();
        GroupSettingsPanel settings = hub.settingsPanel.GetComponent<GroupSettingsPanel>();
        Log("settings back target is the hub " + (settings.backTarget == hub.gameObject));
        GroupScreens.SetTextOf(settings.firstText, "Welcome all");
        settings.Submit();
        yield return null;
        Log("settings one text " + TakeOverlay());
        yield return StartCoroutine(CloseOverlays());
        GroupScreens.SetTextOf(settings.secondText, "Raid at nine");
        settings.Submit();
        yield return StartCoroutine(Until(() => stack.popupQueue.Count > 0));
        Log("settings sent " + TakeOverlay() + " texts [" + GroupScreens.TextOf(settings.firstText) + "][" +
            GroupScreens.TextOf(settings.secondText) + "]");
        yield return StartCoroutine(CloseOverlays());
    }

    IEnumerator TextDialogStep()
    {
        // The text dialog: an empty text does nothing, a banned word gives
        // the notice, a good text is sent once however often it is tapped.
        // No screen of the game opens the dialog, so the kit has none: the
        // script on an object of its own, its input a text widget.
        GameObject textObject = new GameObject("Text Dialog");
        textObject.transform.parent = hub.transform;
        GroupTextDialog textDialog = textObject.AddComponent<GroupTextDialog>();
        textDialog.textInput = new GameObject("Input");
        textDialog.textInput.transform.parent = textObject.transform;
        textDialog.textInput.AddComponent<UITextWidget>();
        textDialog.Show("", 3);
        textDialog.Confirm();
        yield return null;
        string emptyText = TakeOverlay();
        textDialog.Show("no badword here", 3);
        textDialog.Confirm();
        yield return StartCoroutine(Until(() => stack.popupQueue.Count > 0));
        Log("text dialog empty " + emptyText + " banned " + TakeOverlay() + " value " + textDialog.value);
        yield return StartCoroutine(CloseOverlays());
        textDialog.Show("Hello all", 3);
        textDialog.Confirm();
        textDialog.Confirm();
        yield return StartCoroutine(Until(() => textDialog == null));
        Log("text dialog sent, gone " + (textDialog == null) + " " + TakeOverlay());
        yield return StartCoroutine(CloseOverlays());
        yield return StartCoroutine(Frames(3));
        Log("rect tabsettings " + ScreenRect(hub.tabSettings, 96, 56));
        Log("rect tablist " + ScreenRect(hub.tabList, 96, 56));
        Application.CaptureScreenshot("hub_member.png");
        yield return null;
    }

    IEnumerator RenameStep()
    {
        // The rename: a backslash is refused; a good name goes to the peer
        // and is told to the screens.
        // The information panel's own rename dialog, from its prefab.
        GameObject renameObject = Instantiate(hub.infoPanel.GetComponent<GroupInfoPanel>().renamePrefab) as GameObject;
        renameObject.transform.parent = hub.transform;
        GroupRenameDialog rename = renameObject.GetComponent<GroupRenameDialog>();
        rename.Show(hub.gameObject);
        Log("rename current [" + rename.currentNameLabel.Text + "] limit " + rename.nameInputField.maxLength);
        rename.nameText.Text = "Wolves\\2";
        rename.Confirm();
        yield return null;
        Log("rename refused " + TakeOverlay());
        yield return StartCoroutine(CloseOverlays());
        rename.nameText.Text = "Grey Wolves";
        rename.Confirm();
        yield return null;
        yield return StartCoroutine(CloseOverlays());
        rename.nameText.Text = "Wolves\\2";
        rename.OnConfirmAnswer(1);
        yield return StartCoroutine(Until(() => rename == null));
        Log("renamed, dialog gone " + (rename == null) + " hub still open " + (stack.Top() == hub.gameObject) + " overlay " + stack.IsTransitionRunning());
    }

    IEnumerator LevelPopupStep()
    {
        // The level popup counts levels as numbers: from 9 two steps reach
        // 11, and the table's last row leads to the top state. The row shown
        // is the shown level's own, the price of its next raise, after a
        // raise as at the start.
        GameConstants saved = GameConstants.Instance();
        string rows = "";
        for (int i = 1; i <= 10; ++i)
            rows += (i > 1 ? ", " : "") + "\"" + i + "\": {\"cost\": \"" + (i * 10) + "\", \"bonus_\": \"1\", \"member_cap\": \"2\", \"perks\": \"3\"}";
        GameConstants.Use(new GameConstants(JsonText.Parse("{\"" + G.LevelTable + "\": {" + rows + "}}")));
        // The information panel's own level popup, from its prefab.
        GameObject levelObject = Instantiate(hub.infoPanel.GetComponent<GroupInfoPanel>().levelPopupPrefab) as GameObject;
        levelObject.transform.parent = hub.transform;
        LevelUpgradePopup levels = levelObject.GetComponent<LevelUpgradePopup>();
        GameTextLabel rowText = levels.rowLabel.GetComponent<GameTextLabel>();
        levels.Setup(JsonText.Parse("{\"" + G.OwnGroup + "\": {\"" + G.Level + "\": \"9\"}}"), null, hub.gameObject, "embl_1");
        string at9 = Picture(levels.currentImage) + " " + Picture(levels.nextImage) + " button " + Shown(levels.upgradeButton) + " cost " +
                     rowText.formatArgs[0];
        levels.Refresh();
        string at10 = Picture(levels.currentImage) + " " + Picture(levels.nextImage) + " button " + Shown(levels.upgradeButton) + " cost " +
                      rowText.formatArgs[0];
        levels.Refresh();
        Log("level popup " + at9 + " | " + at10 + " | " + Picture(levels.currentImage) + " level " + levels.level + " button " +
            Shown(levels.upgradeButton));
        GameConstants.Use(saved);
        Destroy(levelObject);
        // Nothing here waits for a frame.
        yield break;
    }

    IEnumerator MemberRowStep()
    {
        // A member row's two looks.
        GameObject rowObject = new GameObject("Member Row");
        GroupMemberRow row = rowObject.AddComponent<GroupMemberRow>();
        row.upperBackground = new GameObject("Upper");
        row.upperBackground.AddComponent<UIImageWidget>();
        row.lowerBackground = new GameObject("Lower");
        row.lowerBackground.AddComponent<UIImageWidget>();
        row.nameLabel = new GameObject("Name");
        row.nameLabel.AddComponent<UITextWidget>();
        row.Show(JsonText.Parse("{\"name\": \"[ff0000]Ann\", \"level\": \"9\", \"number\": \"1001\", \"portrait\": \"101\"}"), this);
        row.Highlight();
        string lit = Picture(row.upperBackground) + " " + Picture(row.lowerBackground);
        row.Unhighlight();
        Log("member row lit " + lit + " normal " + Picture(row.upperBackground) + " " + Picture(row.lowerBackground) + " name [" +
            GroupScreens.TextOf(row.nameLabel) + "] markup " + row.nameLabel.GetComponent<UITextWidget>().SupportsEncoding);
        // Nothing here waits for a frame.
        yield break;
    }

    IEnumerator MemberListStep()
    {
        // The member list: the leader's row; the applications of the peer's
        // second players are accepted and rejected; a member is removed.
        hub.ShowMembersTab();
        members = hub.membersPanel.GetComponent<GroupMemberPanel>();
        yield return StartCoroutine(Until(() => members.rowSlots.Count == 1));
        Log("members " + Slots(members) + " roles " + Shown(members.roleObjectA) + Shown(members.roleObjectB) + Shown(members.roleObjectC) +
            Shown(members.roleObjectD));
        Log("members description markup " + members.descriptionText.GetComponent<UITextWidget>().SupportsEncoding);
        MemberListRow leaderRow = members.rowSlots[0].row.GetComponent<MemberListRow>();
        string leaderMarked = Shown(leaderRow.leaderMark);
        JsonData leaderRecord = leaderRow.record;
        leaderRow.Show(Members(1).ItemAt(0), members.gameObject);
        string memberMarked = Shown(leaderRow.leaderMark);
        leaderRow.Show(leaderRecord, members.gameObject);
        Log("leader mark " + leaderMarked + " recycled to a member " + memberMarked + " back " + Shown(leaderRow.leaderMark));
        // Broken member lists: no list, a list that is a number, elements
        // that are no records. No row is made and nothing throws.
        string broken = "";
        foreach (string data in new[] { "{}", "{\"" + G.MemberList + "\": 5}", "{\"" + G.MemberList + "\": [5, \"x\", null, {}, []]}" })
        {
            Response bad = new Response();
            bad.SetRoot(JsonText.Parse("{\"" + ProtocolNames.Members.Code + "\": 1, \"" + ProtocolNames.Members.Data + "\": " + data + "}"));
            members.OnMemberListAnswer(bad);
            yield return StartCoroutine(Frames(5));
            broken += members.rowSlots.Count + " ";
        }
        Log("broken member lists rows " + broken.Trim() + " panel shown " + members.gameObject.activeSelf);
    }

    IEnumerator ApplicationsStep()
    {
        members.OpenApplications();
        GroupApplicationPanel apps = null;
        yield return StartCoroutine(Until(() => (apps = FindObjectOfType(typeof(GroupApplicationPanel)) as GroupApplicationPanel) != null &&
                                                apps.rows != null && apps.rows.Length == 3));
        Log("applicants " + Applicants(apps) + " accept " + Picture(apps.acceptButton) + " reject " + Picture(apps.rejectButton));
        Log("applications buttons " + Relays(apps.gameObject) + " captions " + ProbeSteps.ActiveTexts(apps.gameObject));
        stack.CloseTop(apps.gameObject);
        Response refusedList = new Response();
        refusedList.SetRoot(JsonText.Parse("{\"" + ProtocolNames.Members.Code + "\": 0, \"" + ProtocolNames.Members.Message + "\": \"down\"}"));
        apps.OnListAnswer(refusedList);
        Log("refused applicant list overlay " + stack.IsTransitionRunning() + " rows " + apps.rows.Length);
        apps.Accept();
        // The mark follows the server: it changes when the toggle's answer
        // came back, and a refused answer leaves the list as it was.
        yield return StartCoroutine(Until(() => !apps.closedMark.activeSelf));
        bool markBefore = apps.closedMark.activeSelf;
        string toggled = "";
        yield return StartCoroutine(TapWhenReady(() => apps.transform.Find("Toggle"), hit => toggled = hit));
        bool markAtOnce = apps.closedMark.activeSelf;
        yield return StartCoroutine(Until(() => apps.closedMark.activeSelf != markBefore));
        Log("toggle mark " + markBefore + " " + markAtOnce + " " + apps.closedMark.activeSelf + " " + toggled);
        apps.Select("ghost");
        apps.Accept();
        // The refused answer takes the waiting overlay down; only then does
        // the panel take the next answer (it sends one at a time).
        yield return StartCoroutine(Until(() => ProbeSteps.TransitionEnded()));
        yield return StartCoroutine(Frames(30));
        Log("refused accept keeps rows " + apps.rows.Length + " selected " + apps.selectedId);
        apps.rows[0].GetComponent<ApplicationRow>().OnClick();
        Log("picked " + apps.selectedId + " accept " + Picture(apps.acceptButton) + " rows " +
            apps.rows[0].GetComponent<ApplicationRow>().background.GetImageName() + " " + apps.rows[1].GetComponent<ApplicationRow>().background.GetImageName());
        apps.Accept();
        yield return StartCoroutine(Until(() => apps.rows.Length == 2));
        apps.rows[0].GetComponent<ApplicationRow>().OnClick();
        apps.Reject();
        yield return StartCoroutine(Until(() => apps.rows.Length == 1));
        apps.rows[0].GetComponent<ApplicationRow>().OnClick();
        apps.Accept();
        yield return StartCoroutine(Until(() => apps.rows.Length == 0));
        Log("applications left " + apps.rows.Length);
        apps.Close();
        yield return StartCoroutine(Until(() => members.rowSlots.Count == 3));
        Log("members " + Slots(members));
    }

    IEnumerator RemoveMemberStep()
    {
        // The member rows on screen: the leader's row carries the mark, the
        // others not.
        yield return StartCoroutine(CloseOverlays());
        yield return StartCoroutine(Frames(3));
        Log("rect member0 " + ScreenRect(members.rowSlots[0].row, 580, 64));
        Log("rect member1 " + ScreenRect(members.rowSlots[1].row, 580, 64));
        Log("rect leader0 " + ScreenRect(members.rowSlots[0].row.GetComponent<MemberListRow>().leaderMark, 30, 30));
        Log("rect leader1 " + ScreenRect(members.rowSlots[1].row.GetComponent<MemberListRow>().leaderMark, 30, 30));
        Application.CaptureScreenshot("hub_members.png");
        yield return null;
        members.FindRow("p2").GetComponent<MemberListRow>().OnClick();
        MemberDetailPanel detail = null;
        yield return StartCoroutine(Until(() => (detail = FindObjectOfType(typeof(MemberDetailPanel)) as MemberDetailPanel) != null));
        Log("detail " + detail.memberId + " leader buttons " + Shown(detail.leaderButtonA) + Shown(detail.leaderButtonB));
        Log("detail buttons " + Relays(detail.gameObject) + " captions " + Captions(detail.gameObject, "Friend", "Remove", "HandOver", "Close"));
        // The leader's Remove asks first; the question's Cancel takes it
        // away and sends nothing; Remove asks again.
        string taps = "";
        yield return StartCoroutine(TapWhenReady(() => detail.transform.Find("Remove"), hit => taps += hit + " "));
        GameObject firstAsk = detail.confirmInstance;
        string asked = firstAsk != null ? Relays(firstAsk) + " captions " + Captions(firstAsk, "Confirm", "Cancel") : "none";
        yield return StartCoroutine(TapWhenReady(() => firstAsk != null ? firstAsk.transform.Find("Cancel") : null, hit => taps += hit + " "));
        yield return null;
        Log("remove question buttons " + asked + " cancelled gone " + (firstAsk == null));
        yield return StartCoroutine(TapWhenReady(() => detail.transform.Find("Remove"), hit => taps += hit + " "));
        MemberActionConfirm remove = detail.confirmInstance != null ? detail.confirmInstance.GetComponent<MemberActionConfirm>() : null;
        if (remove == null)
        {
            Stop("remove question none after taps " + taps);
            yield break;
        }
        Log("remove asks " + remove.questionLabel.GetTextKey() + " warning shown " + Shown(remove.warningLabel.gameObject));
        // Another player's name in the question keeps its brackets shown.
        remove.Show(detail, detail.memberId, "[ff0000]Bo[-]", G.RemoveMode);
        Log("remove question name [" + remove.questionLabel.formatArgs[0].Replace("\u200B", "|") + "]");
        remove.Show(detail, detail.memberId, detail.memberName, G.RemoveMode);
        yield return StartCoroutine(TapWhenReady(() => remove.transform.Find("Confirm"), hit => taps += hit + " "));
        yield return StartCoroutine(Until(() => members.rowSlots.Count == 2));
        Log("removed " + TakeOverlay() + " members " + Slots(members) + " taps " + taps.Trim());
        yield return StartCoroutine(CloseOverlays());
    }

    IEnumerator LeaveCheckStep()
    {
        // The leave check at the peer: the leader of two may not leave; a
        // second tap while the check runs sends nothing.
        members.CheckLeave();
        members.CheckLeave();
        yield return StartCoroutine(Until(() => stack.popupQueue.Count > 0));
        yield return StartCoroutine(Frames(20));
        Log("leave check as the leader of two " + TakeOverlay() + " notices " + stack.popupQueue.Count + " dialogs " +
            FindObjectsOfType(typeof(GroupLeaveDialog)).Length);
        yield return StartCoroutine(CloseOverlays());
    }

    IEnumerator LeaderLeaveStep()
    {
        // The leader's leave question waits five seconds for its button.
        GroupLeaveDialog leave = PlaceLeaveDialog();
        GameObject leaveObject = leave.gameObject;
        yield return null;
        float began = Time.time;
        string seen = "";
        while (!leave.confirmButton.activeSelf && Time.time - began < 10f)
        {
            string shown = leave.countdownLabel.gameObject.activeSelf ? (leave.countdownLabel.formatArgs != null && leave.countdownLabel.formatArgs.Length > 0 ? leave.countdownLabel.formatArgs[0] : "") : "";
            if (!seen.EndsWith(shown + " "))
                seen += shown + " ";
            yield return null;
        }
        Log("leader leave " + leave.questionLabel.GetTextKey() + " countdown " + seen + "button after " + Math.Round(Time.time - began) + " s");
        Log("leave buttons " + Relays(leaveObject) + " captions " + Captions(leaveObject, "Confirm", "Cancel"));
        string hit = "";
        yield return StartCoroutine(TapWhenReady(() => leaveObject != null ? leaveObject.transform.Find("Cancel") : null, h => hit = h));
        yield return null;
        Log("leave cancel " + hit + " dialog gone " + (leaveObject == null) + " member " + session.Group.IsMember());
        if (leaveObject != null)
            Destroy(leaveObject);
    }

    IEnumerator LeaveStep()
    {
        // Leaving: the record and the page are cleared and the list shows.
        hub.OnLeftGroup();
        yield return null;
        Log("left " + TakeOverlay() + " id " + JsonText.Write(session.Group.node.Find(G.RecordId)) + " own " +
            session.GroupMembers.OwnGroupCount() + " chat rank " + (ChatScreen.groupRank() == null ? "none" : "some") + " tabs " + Tabs(hub));
        yield return StartCoroutine(CloseOverlays());
    }

    IEnumerator HandOverStep()
    {
        // The leadership goes to p4 at the peer; as a member the player may
        // leave at once.
        session.RequestGroup();
        yield return StartCoroutine(Until(() => session.Group.IsMember()));
        members.FindRow("p4").GetComponent<MemberListRow>().OnClick();
        MemberDetailPanel detail = null;
        yield return StartCoroutine(Until(() => (detail = FindObjectOfType(typeof(MemberDetailPanel)) as MemberDetailPanel) != null));
        string taps = "";
        yield return StartCoroutine(TapWhenReady(() => detail.transform.Find("HandOver"), hit => taps += hit + " "));
        MemberActionConfirm handOver = detail.confirmInstance != null ? detail.confirmInstance.GetComponent<MemberActionConfirm>() : null;
        if (handOver == null)
        {
            Stop("hand-over question none after taps " + taps);
            yield break;
        }
        Log("hand-over asks " + handOver.questionLabel.GetTextKey() + " warning " + handOver.warningLabel.GetTextKey());
        yield return StartCoroutine(TapWhenReady(() => handOver.transform.Find("Confirm"), hit => taps += hit + " "));
        yield return StartCoroutine(Until(() => stack.popupQueue.Count > 0));
        Log("handed over " + TakeOverlay());
        yield return StartCoroutine(CloseOverlays());
        session.RequestGroup();
        yield return StartCoroutine(Until(() => session.Group.GetRoleText() == "4"));
        GroupLeaveDialog leave = PlaceLeaveDialog();
        yield return null;
        Log("member leave " + leave.questionLabel.GetTextKey() + " button " + Shown(leave.confirmButton));
        yield return StartCoroutine(TapWhenReady(() => leave != null ? leave.transform.Find("Confirm") : null, hit => taps += hit + " "));
        Log("hand-over and leave taps " + taps.Trim());
        yield return StartCoroutine(Until(() => leave == null));
        yield return StartCoroutine(Until(() => !session.Group.IsMember()));
        Log("after leaving member " + session.Group.IsMember());
    }

    IEnumerator CreateDialogStep()
    {
        // The create dialog over the list: the level and fee shown, a banned
        // word refused before any request; the peer refuses the create (77
        // gems for a fee of 100): no fee taken, the dialog stays, one request
        // for two taps.
        GameObject createObject = new GameObject("Create Dialog");
        createObject.transform.parent = hub.transform;
        GroupCreateDialog createDialog = createObject.AddComponent<GroupCreateDialog>();
        GameObject cost = new GameObject("Cost");
        createDialog.costLabel = cost;
        cost.AddComponent<GameTextLabel>();
        createDialog.nameInput = new GameObject("Name").AddComponent<UITextEntry>();
        createDialog.parentObject = hub.gameObject;
        yield return null;
        Log("create dialog cost [" + string.Join(",", cost.GetComponent<GameTextLabel>().formatArgs ?? new string[0]) + "]");
        createDialog.nameInput.SetText("cheat pack");
        createDialog.Confirm();
        yield return StartCoroutine(Until(() => stack.popupQueue.Count > 0));
        Log("create dialog banned " + TakeOverlay());
        yield return StartCoroutine(CloseOverlays());
        int gemsBeforeCreate = PlayerSession.Profile.GetGems();
        createDialog.nameInput.SetText("Red Foxes");
        createDialog.Confirm();
        createDialog.Confirm();
        yield return StartCoroutine(Until(() => ProbeSteps.TransitionEnded()));
        yield return StartCoroutine(Frames(10));
        Log("create dialog refused gems " + gemsBeforeCreate + " -> " + PlayerSession.Profile.GetGems() + " open " + (createDialog != null) +
            " member " + session.Group.IsMember());
        yield return StartCoroutine(CloseOverlays());
        Destroy(createObject);
    }

    IEnumerator LateAnswersStep()
    {
        // Answers that come after their panel was destroyed build nothing.
        GroupListPanel goneList = new GameObject("Gone List").AddComponent<GroupListPanel>();
        GroupMemberPanel goneMembers = BenchPanel("Gone Members");
        Destroy(goneList.gameObject);
        Destroy(goneMembers.gameObject);
        yield return null;
        Response late = new Response();
        late.SetRoot(JsonText.Parse("{\"" + ProtocolNames.Members.Code + "\": 1, \"" + ProtocolNames.Members.Data + "\": {\"" + G.PageList +
                                    "\": [{}], \"" + G.MemberList + "\": [{\"" + G.MemberId + "\": \"m1\"}]}}"));
        goneList.OnSearchAnswer(late);
        goneMembers.OnMemberListAnswer(late);
        Log("late answers after the panels closed: nothing built");
    }

    IEnumerator KitDialogsStep()
    {
        // The kit's dialogs and settings panel: each member the scripts read
        // is wired to a widget, and each button relays its tap by name.
        yield return StartCoroutine(KitDialogs(hub));
    }

    // The kit's resource paths of the group dialogs and the settings panel.
    const string KitCreateDialogPath = "screens/groups/dialogs/create_dialog";
    const string KitRenameDialogPath = "screens/groups/dialogs/rename_dialog";
    const string KitSettingsPanelPath = "screens/groups/settings_panel";

    static string Relays(GameObject root)
    {
        System.Collections.Generic.List<string> names = new System.Collections.Generic.List<string>();
        foreach (UITriggerMessage trigger in root.GetComponentsInChildren<UITriggerMessage>(true))
            names.Add(trigger.gameObject.name + ">" + trigger.messageName + (trigger.messageTarget == root ? "" : "(elsewhere)") +
                      (trigger.GetComponent<BoxCollider>() != null ? "" : "(no collider)"));
        names.Sort(string.CompareOrdinal);
        return string.Join(" ", names.ToArray());
    }

    // The captions the named buttons under the root show, each in brackets.
    static string Captions(GameObject root, params string[] buttons)
    {
        string shown = "";
        foreach (string name in buttons)
        {
            Transform button = root.transform.Find(name);
            shown += button != null ? ProbeSteps.ActiveTexts(button.gameObject) : "[no " + name + "]";
        }
        return shown;
    }

    // The leave question where the member panel's check puts it: beside the
    // panel, in front of it.
    GroupLeaveDialog PlaceLeaveDialog()
    {
        GameObject dialog = Instantiate(members.leaveDialogPrefab) as GameObject;
        dialog.transform.parent = members.transform.parent;
        dialog.transform.localPosition = new Vector3(0f, 0f, -200f);
        dialog.transform.localScale = Vector3.one;
        GroupLeaveDialog leave = dialog.GetComponent<GroupLeaveDialog>();
        leave.SetObjects(members.gameObject, hub.gameObject);
        return leave;
    }

    // A tap on the button once it takes taps (shown, its collider on, no
    // transition, the first thing the UI camera's ray meets at its centre),
    // through the raycast and the trigger the ray reaches; "hits <name>"
    // or why there was none.
    static IEnumerator TapWhenReady(Func<Transform> button, Action<string> hit)
    {
        yield return StartWait(ProbeSteps.UntilTakesTaps(button, 30));
        Transform target = button();
        hit(target == null ? "no button" : ProbeSteps.TakesTaps(target) ? ProbeSteps.TapThrough(target) : "covered " + target.name);
        yield return null;
    }

    static IEnumerator StartWait(IEnumerator wait)
    {
        while (wait.MoveNext())
            yield return wait.Current;
    }

    static GameObject KitInstance(string path, Transform parent)
    {
        GameObject made = Instantiate(AssetLoader.LoadResource(path, typeof(GameObject))) as GameObject;
        if (made != null)
            made.transform.parent = parent;
        return made;
    }

    IEnumerator KitDialogs(GroupHubScreen hub)
    {
        GameObject created = KitInstance(KitCreateDialogPath, hub.transform);
        GroupCreateDialog create = created != null ? created.GetComponent<GroupCreateDialog>() : null;
        yield return null;
        GameTextLabel cost = create != null && create.costLabel != null ? create.costLabel.GetComponent<GameTextLabel>() : null;
        Log("kit create dialog cost [" + (cost != null ? cost.GetTextKey() + " " + string.Join(",", cost.formatArgs ?? new string[0]) : "none") +
            "] input " + (create != null && create.nameInput != null) + " buttons " + (created != null ? Relays(created) : "none"));

        GameObject renamed = KitInstance(KitRenameDialogPath, hub.transform);
        GroupRenameDialog rename = renamed != null ? renamed.GetComponent<GroupRenameDialog>() : null;
        bool wired = rename != null && rename.currentNameLabel != null && rename.nameText != null && rename.nameInputField != null;
        if (wired)
            rename.Show(hub.gameObject);
        Log("kit rename dialog wired " + wired + " limit " + (wired ? rename.nameInputField.maxLength : 0) + " buttons " +
            (renamed != null ? Relays(renamed) : "none"));

        GameObject settingsObject = KitInstance(KitSettingsPanelPath, hub.transform);
        GroupSettingsPanel settings = settingsObject != null ? settingsObject.GetComponent<GroupSettingsPanel>() : null;
        bool inputs = settings != null && settings.firstText != null && settings.secondText != null && settings.focusInput != null &&
                      settings.firstText.transform.parent.gameObject == settings.focusInput.gameObject &&
                      settings.secondText.transform.parent.GetComponent<UITextEntry>() != null;
        Log("kit settings inputs " + inputs + " buttons " + (settingsObject != null ? Relays(settingsObject) : "none"));

        GroupListPanel list = hub.listPanel != null ? hub.listPanel.GetComponent<GroupListPanel>() : null;
        GroupInfoPanel info = hub.infoPanel != null ? hub.infoPanel.GetComponent<GroupInfoPanel>() : null;
        Log("kit openers create " + (list != null && list.createDialogPrefab != null && list.createDialogPrefab.GetComponent<GroupCreateDialog>() != null) +
            " rename " + (info != null && info.renamePrefab != null && info.renamePrefab.GetComponent<GroupRenameDialog>() != null));
        Log("kit list buttons " + (list != null ? Relays(list.gameObject) : "none") + " | info buttons " + (info != null ? Relays(info.gameObject) : "none") +
            " announcement entry " + (info != null && info.announcementInput != null && info.announcementText != null &&
                                      info.announcementText.transform.parent.gameObject == info.announcementInput.gameObject));
        GameObject popupObject = info != null && info.actionPopupPrefab != null ? Instantiate(info.actionPopupPrefab) as GameObject : null;
        Log("kit action popup buttons " + (popupObject != null ? Relays(popupObject) : "none"));
        if (popupObject != null)
            Destroy(popupObject);
        foreach (GameObject o in new[] { created, renamed, settingsObject })
            if (o != null)
                Destroy(o);
        yield return null;
    }
}

// Counts the group record and page answers the session broadcasts to
// the screens, from the moment it is placed under the UI root.
public class GroupAnswerCounter : MonoBehaviour
{
    public int records;
    public int pages;

    public static GroupAnswerCounter Under(Component root)
    {
        GameObject holder = new GameObject("Group Answer Counter");
        holder.transform.parent = root.transform;
        return holder.AddComponent<GroupAnswerCounter>();
    }

    void OnGroupRecord(Response answer) { ++records; }
    void OnGroupPage(Response answer) { ++pages; }
}
