using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using GameJson;
using KorvaEngine;
using static ProbeSteps;
using G = ProtocolNames.Groups;

// The groups road by the input file's taps: the leader (the game's player)
// creates a group through the list's create dialog with a typed name, opens
// the members tab once the second player's application reached the peer,
// accepts it in the applications screen, edits the announcement in the info
// panel and upgrades the level through the action popup. Before each tap the
// script waits (bounded) for the state that tap needs and logs whether it
// came before the tap's press ("GroupsRoad <step> ready True"); the input
// file holds each tap until that line, however slowly the answers come, and
// while the script waits each frame sleeps a little (WaitSleepMs), so that a
// peer's answer arrives in few frames; once the state is in, they run at
// full speed again. Most waits are for a screen's motion, which frames
// bring and no sleep does: a long sleep per frame made those waits last
// seconds.
// On the way it checks the list area's clip (its region, the reset's motion)
// and, once the road is done, opens the card exchange over two cards of the
// card table. Screenshots: road_list.png before the group (ten rows, the
// last clipped), road_members.png with the two members, road_info.png with
// the leader's tabs after the upgrade.
public class GroupsRoad : MonoBehaviour
{
    static void Log(string line) { Console.WriteLine("GroupsRoad " + line); }

    // The file the second player's helper writes once its application has
    // been answered by the peer.
    public const string AppliedMarker = "second_player_applied";
    public const string GroupName = "Red Foxes";
    public const string Announcement = "Raid at nine";

    readonly List<int> m_TapFrames = new List<int>();
    int m_NextTap;
    // The input file's presses that have come so far.
    int m_Presses;
    bool m_Waiting;
    // What the current wait sees, logged while it waits long.
    Func<string> m_Status;

    const int WaitSleepMs = 5;

    void Start() { StartCoroutine(Run()); }

    void Update()
    {
        for (int i = 0; i < Input.touchCount; ++i)
            if (Input.GetTouch(i).phase == TouchStage.Began)
                ++m_Presses;
        if (m_Waiting)
            System.Threading.Thread.Sleep(WaitSleepMs);
    }

    static string Home() { return Environment.GetEnvironmentVariable("KORVA_HOME") ?? ""; }

    // The frames of the input file's presses, in order: the file sits beside
    // the player's home folder.
    void ReadTapFrames()
    {
        string path = Path.Combine(Path.GetDirectoryName(Home().TrimEnd('/')), "taps.txt");
        if (!File.Exists(path))
            return;
        foreach (string line in File.ReadAllLines(path))
        {
            string[] parts = line.Split(' ');
            if (parts.Length >= 4 && parts[1] == "touch" && parts[3] == "began")
                m_TapFrames.Add(int.Parse(parts[0], CultureInfo.InvariantCulture));
        }
    }

    // Waits for the state the next tap needs, runs what is to be done in it
    // (logs, a screenshot) and logs whether all of it came before the tap's
    // press (the earlier taps' presses all in, this one's not yet).
    IEnumerator Before(string step, Func<bool> ready, Func<IEnumerator> then = null)
    {
        int tap = m_NextTap;
        ++m_NextTap;
        m_Waiting = true;
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        int waited = 0;
        while (!ready() && clock.Elapsed.TotalSeconds < 120)
        {
            if (++waited % 500 == 0 && m_Status != null)
                Log(step + " waiting: " + m_Status());
            yield return null;
        }
        bool inTime = ready();
        if (then != null)
            yield return StartCoroutine(then());
        m_Waiting = false;
        Log(step + " ready " + (inTime && m_Presses == tap) + (inTime ? "" : " (timed out)") + " frame " + Time.frameCount + " presses " +
            m_Presses + " of " + m_TapFrames.Count);
    }

    // The object's centre in main-screen pixels from the top left.
    static string Centre(GameObject o)
    {
        Camera camera = UiCamera();
        if (camera == null || o == null)
            return "none";
        Vector3 c = camera.WorldToScreenPoint(o.transform.position);
        return (int)c.x + " " + (int)(Screen.height - c.y);
    }

    static void Aim(string name, GameObject o) { Log("aim " + name + " " + Centre(o)); }

    // The rectangle of a widget of w x h kit units round the object's centre.
    static string ScreenRect(GameObject o, float w, float h)
    {
        Camera camera = UiCamera();
        if (camera == null || o == null)
            return "0 0 0 0";
        Vector3 c = camera.WorldToScreenPoint(o.transform.position);
        float sx = w * Screen.height / 960f / 2f, sy = h * Screen.height / 960f / 2f;
        return (int)(c.x - sx) + " " + (int)(Screen.height - c.y - sy) + " " + (int)(c.x + sx) + " " + (int)(Screen.height - c.y + sy);
    }

    static GameObject Child(GameObject o, string name)
    {
        Transform t = o != null ? o.transform.Find(name) : null;
        return t != null ? t.gameObject : null;
    }

    static int ShownCount(ObjectList list)
    {
        int n = 0;
        if (list != null && list.objects != null)
            foreach (GameObject o in list.objects)
                n += o != null && o.activeSelf ? 1 : 0;
        return list != null ? n : -1;
    }

    static string Shown(GameObject o) { return o != null && o.activeSelf ? "1" : "0"; }

    static string Tabs(GroupHubScreen hub)
    {
        return "list " + Shown(hub.tabList) + " create " + Shown(hub.tabCreate) + " members " + Shown(hub.tabMembers) + " info " +
               Shown(hub.tabInfo) + " rewards " + Shown(hub.tabRewards) + " settings " + Shown(hub.tabSettings) + " current " +
               (hub.currentTab != null ? hub.currentTab.name : "none");
    }

    static string Members(GroupMemberPanel members)
    {
        string text = "";
        foreach (RowSlot slot in members.rowSlots)
        {
            MemberListRow row = slot.row != null ? slot.row.GetComponent<MemberListRow>() : null;
            text += slot.index + ":" + (row != null ? row.GetId() + ":" + GroupScreens.TextOf(row.nameLabel) : "-") + " ";
        }
        return text.Trim();
    }

    static T Find<T>() where T : Component { return FindObjectOfType(typeof(T)) as T; }

    IEnumerator Run()
    {
        ReadTapFrames();
        Log("taps " + m_TapFrames.Count);
        m_Waiting = true;
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null));
        yield return StartCoroutine(ProbeSteps.LogInTestAccount());
        PlayerSession session = PlayerSession.Instance();
        session.RequestPlayer();
        yield return StartCoroutine(Until(() => session.GetPlayer() != null));
        ScreenStack stack = ScreenStack.Instance();
        GroupPageState.Shared().page = 1;
        stack.Open(G.HubObject);

        GroupHubScreen hub = null;
        GroupListPanel list = null;
        yield return StartCoroutine(Before("create button", () => (hub = Find<GroupHubScreen>()) != null && hub.currentTab == hub.tabList &&
                                                                   (list = hub.listPanel != null ? hub.listPanel.GetComponent<GroupListPanel>() : null) != null &&
                                                                   list.rows != null && list.rows.Length > 0 && stack.popupQueue.Count == 0,
                                           () => ListShot(hub, list)));
        if (hub == null || list == null)
        {
            Log("no hub");
            Application.Quit();
            yield break;
        }

        // The create dialog: the name typed into its input, then Confirm.
        GroupCreateDialog dialog = null;
        yield return StartCoroutine(Before("name input", () => (dialog = Find<GroupCreateDialog>()) != null && dialog.nameInput != null,
                                           () => Aimed("name input", dialog != null ? dialog.nameInput.gameObject : null)));
        yield return StartCoroutine(Before("create confirm", () => dialog != null && dialog.nameInput.GetText() == GroupName,
                                           () => Aimed("create confirm", Child(dialog.gameObject, "Confirm"))));
        Log("typed [" + (dialog != null ? dialog.nameInput.GetText() : "") + "]");

        // The hub keeps its tabs while it is on the list: the player goes to
        // the create tab and back to the list, which shows the member tabs.
        yield return StartCoroutine(Before("create tab", () => session.Group != null && session.Group.IsMember() && dialog == null && stack.popupQueue.Count == 0,
                                           () => Aimed("create tab", hub.tabCreate)));
        Log("after the create answer " + Tabs(hub));
        Log("list clip after the reset " + ClipSize(m_ListClip));
        yield return StartCoroutine(Before("list tab", () => hub.currentTab == hub.tabCreate, () => Aimed("list tab", hub.tabList)));

        // The members tab once the second player's application is at the
        // peer.
        string marker = Path.Combine(Home(), AppliedMarker);
        m_Status = () => "member " + (session.Group != null && session.Group.IsMember()) + " members tab " + hub.tabMembers.activeSelf + " dialog gone " +
                         (dialog == null) + " overlays " + stack.popupQueue.Count + " applied " + File.Exists(marker);
        yield return StartCoroutine(Before("members tab", () => session.Group != null && session.Group.IsMember() && hub.tabMembers.activeSelf &&
                                                                 hub.currentTab == hub.tabList && stack.popupQueue.Count == 0 && File.Exists(marker),
                                           () => Aimed("members tab", hub.tabMembers)));
        m_Status = null;
        Log("created gems " + PlayerSession.Profile.GetGems() + " role " + (session.Group != null ? session.Group.GetRoleText() : "none") + " tabs " + Tabs(hub));

        GroupMemberPanel members = null;
        yield return StartCoroutine(Before("applications button", () => hub.currentTab == hub.tabMembers &&
                                                                          (members = hub.membersPanel != null ? hub.membersPanel.GetComponent<GroupMemberPanel>() : null) != null &&
                                                                          members.rowSlots.Count == 1,
                                           () => Aimed("applications button", Child(members.gameObject, "Applications"))));
        Log("members before " + Members(members));

        GroupApplicationPanel apps = null;
        yield return StartCoroutine(Before("applicant row", () => (apps = Find<GroupApplicationPanel>()) != null && apps.rows != null && apps.rows.Length == 1 &&
                                                                   apps.rows[0] != null && stack.popupQueue.Count == 0,
                                           () => Aimed("applicant row", apps.rows[0])));
        Log("applicants " + apps.rows[0].name + " [" + GroupScreens.TextOf(apps.rows[0].GetComponent<ApplicationRow>().nameLabel) + "]");
        // The applicant's portrait from the world's portrait number, once
        // its picture has loaded.
        ApplicationRow applicant = apps.rows[0].GetComponent<ApplicationRow>();
        yield return StartCoroutine(Frames(10));
        Log("applicant portrait " + (applicant.portrait != null && applicant.portrait.GetTexture() != null));
        yield return StartCoroutine(Before("accept", () => apps != null && apps.selectedId == "p2", () => Aimed("accept", apps.acceptButton)));

        // The accept's answer in: the member list holds both, the applicant
        // list is empty again.
        yield return StartCoroutine(Before("close applications", () => apps != null && apps.rows != null && apps.rows.Length == 0 && members.rowSlots.Count == 2,
                                           () => Aimed("close applications", Child(apps.gameObject, "Close"))));
        Log("members after " + Members(members));

        yield return StartCoroutine(Before("info tab", () => apps == null && members.rowSlots.Count == 2 && hub.membersPanel.activeSelf,
                                           () => MembersShot(hub, members)));

        GroupInfoPanel info = null;
        yield return StartCoroutine(Before("edit button", () => hub.currentTab == hub.tabInfo &&
                                                                 (info = hub.infoPanel != null ? hub.infoPanel.GetComponent<GroupInfoPanel>() : null) != null &&
                                                                 GroupScreens.TextOf(info.nameLabel) == GroupName,
                                           () => Aimed("edit button", Child(info.gameObject, "EditButton"))));
        Log("info name [" + GroupScreens.TextOf(info.nameLabel) + "] level " + GroupScreens.TextOf(info.levelLabel) + " funds " +
            GroupScreens.TextOf(info.thirdLabel));
        yield return StartCoroutine(Before("announcement input", () => info.editMode == ProtocolNames.Codes.Code1,
                                           () => Aimed("announcement input", info.announcementInput != null ? info.announcementInput.gameObject : null)));
        // While the keyboard is up the panel stands lifted above it; the save
        // tap waits for the typing to end and the panel to come down.
        m_Waiting = true;
        yield return StartCoroutine(Until(() => GroupScreens.TextOf(info.announcementText) == Announcement));
        Log("typing lifts the panel by " + Mathf.RoundToInt(info.transform.localPosition.y));
        yield return StartCoroutine(Before("save button", () => GroupScreens.TextOf(info.announcementText) == Announcement &&
                                                                 !info.announcementInput.IsSelected() && info.transform.localPosition.y == 0f,
                                           () => Aimed("save button", Child(info.gameObject, "EditButton"))));
        yield return StartCoroutine(Before("upgrade", () => GroupScreens.TextOf(info.announcementLabel) == Announcement && info.editMode == ProtocolNames.Codes.Code0 &&
                                                             stack.popupQueue.Count == 0,
                                           () => Aimed("upgrade", Child(info.gameObject, "Upgrade"))));
        Log("announced [" + GroupScreens.TextOf(info.announcementLabel) + "]");

        GroupActionPopup action = null;
        yield return StartCoroutine(Before("action confirm", () => (action = Find<GroupActionPopup>()) != null && action.messageLabel != null &&
                                                                    action.messageLabel.Text.Length > 0,
                                           () => Aimed("action confirm", Child(action.gameObject, "Confirm"))));
        Log("upgrade asks [" + action.messageLabel.Text + "]");

        m_Waiting = true;
        yield return StartCoroutine(Until(() => action == null && GroupScreens.TextOf(info.levelLabel) == "2"));
        yield return StartCoroutine(Frames(3));
        m_Waiting = false;
        Log("upgraded level " + GroupScreens.TextOf(info.levelLabel) + " funds " + GroupScreens.TextOf(info.thirdLabel) + " tabs " + Tabs(hub));
        Log("rect upgraded_info " + ScreenRect(hub.tabInfo, 96, 56));
        Log("rect upgraded_members " + ScreenRect(hub.tabMembers, 96, 56));
        Log("rect upgraded_list " + ScreenRect(hub.tabList, 96, 56));
        Application.CaptureScreenshot("road_info.png");
        yield return StartCoroutine(Frames(2));

        // The card exchange over the card table's records: the stats from
        // the two arrays and the points where the record has them.
        DataTable.Instance().Fill(JsonText.Parse("[{\"key\": \"101\", \"name\": \"Flame Knight\", \"grade\": 3, \"type\": \"2\", \"" +
                                                                  ProtocolNames.CardTemplate.M07 + "\": 45, \"values_a\": [1200, 1300], \"values_b\": [800]}, " +
                                                                  "{\"key\": \"102\", \"name\": \"Plain\", \"grade\": 1, \"type\": \"1\"}]"));
        GameObject exchangeObject = Instantiate(AssetLoader.LoadResource("groups/card_exchange", typeof(GameObject))) as GameObject;
        exchangeObject.transform.parent = hub.transform;
        CardExchangeScreen exchange = exchangeObject.GetComponent<CardExchangeScreen>();
        exchange.Open(hub.gameObject);
        m_Waiting = true;
        yield return StartCoroutine(Until(() => exchange.items != null && exchange.items.Length == 2));
        m_Waiting = false;
        foreach (GameObject item in exchange.items ?? new GameObject[0])
        {
            CardExchangeItem cell = item.GetComponent<CardExchangeItem>();
            Log("exchange card " + cell.cardId + " [" + cell.nameLabel.Text + "] stats [" + cell.statALabel.Text + "][" + cell.statBLabel.Text + "] points [" +
                (cell.pointsLabel != null ? cell.pointsLabel.Text : "no label") + "] frame " + cell.frame.GetImageName() +
                " stars " + ShownCount(cell.stars));
        }
        Log("done frame " + Time.frameCount);
        Application.Quit();
    }

    IEnumerator Aimed(string name, GameObject o)
    {
        Aim(name, o);
        yield break;
    }

    IEnumerator ListShot(GroupHubScreen hub, GroupListPanel list)
    {
        Log("tabs " + Tabs(hub));
        Aim("create button", Child(hub.listPanel, "CreateButton"));
        yield return StartCoroutine(Frames(3));
        Log("rect tablist " + ScreenRect(hub.tabList, 96, 56));
        Log("rect tabmembers " + ScreenRect(hub.tabMembers, 96, 56));
        Log("rect tabinfo " + ScreenRect(hub.tabInfo, 96, 56));
        // The list area's clip: the page's first rows inside it, the last
        // one below it.
        Transform scroll = list.listArea != null && list.listArea.transform.childCount > 0 ? list.listArea.transform.GetChild(0) : null;
        UIWidgetPanel clip = scroll != null ? scroll.GetComponent<UIWidgetPanel>() : null;
        Vector4 region = clip != null ? clip.GetClipRect() : Vector4.zero;
        Log("list rows " + list.rows.Length + " clip " + (clip != null ? clip.GetClipMode().ToString() : "none") + " size " + Mathf.RoundToInt(region.z) + " " +
            Mathf.RoundToInt(region.w));
        Log("rect row0 " + ScreenRect(list.rows[0], 600, 58));
        Log("rect lastrow " + ScreenRect(list.rows[list.rows.Length - 1], 600, 58));
        Application.CaptureScreenshot("road_list.png");
        yield return null;
        // Reset by name: the clip's height moves towards 307 over frames.
        list.gameObject.SendMessage("ResetListArea");
        yield return StartCoroutine(Frames(3));
        float height = clip != null ? clip.GetClipRect().w : 0f;
        UISpringMotion spring = scroll != null ? scroll.GetComponent<UISpringMotion>() : null;
        Log("list reset moving " + (height > 307.5f && height < 379.5f) + " target " + (spring != null ? spring.GetTarget().w : 0f));
        m_ListClip = clip;
    }

    UIWidgetPanel m_ListClip;

    static string ClipSize(UIWidgetPanel clip)
    {
        return clip != null ? Mathf.RoundToInt(clip.GetClipRect().z) + " " + Mathf.RoundToInt(clip.GetClipRect().w) : "none";
    }

    IEnumerator MembersShot(GroupHubScreen hub, GroupMemberPanel members)
    {
        yield return StartCoroutine(Frames(3));
        Log("rect member0 " + ScreenRect(members.rowSlots[0].row, 580, 64));
        Log("rect member1 " + ScreenRect(members.rowSlots[1].row, 580, 64));
        Log("rect leader0 " + ScreenRect(members.rowSlots[0].row.GetComponent<MemberListRow>().leaderMark, 30, 30));
        Log("rect leader1 " + ScreenRect(members.rowSlots[1].row.GetComponent<MemberListRow>().leaderMark, 30, 30));
        MemberListRow first = members.rowSlots[0].row.GetComponent<MemberListRow>();
        UITextureWidget portrait = first.portrait != null ? first.portrait.GetComponent<UITextureWidget>() : null;
        Log("member portrait " + (portrait != null && portrait.GetTexture() != null) + " position label " +
            (first.gameTextLabel != null && first.gameTextLabel.GetComponent<GameTextLabel>() != null));
        Log("rect portrait0 " + ScreenRect(first.portrait, 44, 44));
        Application.CaptureScreenshot("road_members.png");
        yield return null;
        Aim("info tab", hub.tabInfo);
    }
}
