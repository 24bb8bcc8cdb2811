using System;
using System.Collections;
using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using static ProbeSteps;

// Logs in at the game-server peer, opens the content kit's home screen
// through the screen stack and logs ("HomeProbe <what>") how it waits for
// its eight answers, then the chat lines its panel shows from the peer's
// socket lines. It moves the card link of the world line to a fixed screen
// point, which the test's scripted input taps, and logs the screen the tap
// opened. Screenshots: notice.png with the server notice, chat.png with
// the lines, card.png after the tap.
public class HomeProbe : MonoBehaviour
{
    public string suite = "home";
    public int tapFrame = 2500;
    public float tapX = 320f, tapY = 700f;

    static void Log(string line) { Console.WriteLine("HomeProbe " + line); }

    static string F(float v) { return ((int)Math.Round(v)).ToString(System.Globalization.CultureInfo.InvariantCulture); }

    void Start() { StartCoroutine(suite == "units" ? Units() : Run()); }

    // Frames sleep briefly only while the probe waits for an answer or a
    // screen.
    void Update() { Pace(); }


    IEnumerator Run()
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null));
        Log("screen " + Screen.width + "x" + Screen.height);
        DataTable.Instance().Fill(JsonText.Parse("[{\"key\": \"101\", \"name\": \"Flame Knight\", \"grade\": 5, \"type\": \"1\"}]"));

        PlatformResult login = null;
        yield return StartCoroutine(LogInTestAccount(r => login = r));
        Log("logged in " + (login != null));

        ScreenStack stack = ScreenStack.Instance();
        stack.Open(ProtocolNames.Screens.HomeScreen);
        float openedAt = Time.time;
        HomeScreen home = null;
        yield return StartCoroutine(Until(() => (home = FindHome()) != null));
        if (home == null)
        {
            Log("no home screen");
            Application.Quit();
            yield break;
        }
        // While answers are missing the screen stays behind the waiting
        // overlay; each change of the count is logged once.
        int lastPending = -1;
        bool hiddenWhileWaiting = true;
        System.Diagnostics.Stopwatch wall = System.Diagnostics.Stopwatch.StartNew();
        while (!home.LoadDone && wall.Elapsed.TotalSeconds < 30)
        {
            if (home.Pending != lastPending)
            {
                lastPending = home.Pending;
                Log("waiting pending " + lastPending + " overlay " + stack.IsTransitionRunning() + " z " + F(home.transform.localPosition.z));
            }
            hiddenWhileWaiting &= stack.IsTransitionRunning();
            Waiting();
            yield return null;
        }
        Log("joined " + home.LoadDone + " pending " + home.Pending + " hidden while waiting " + hiddenWhileWaiting + " overlay now " +
            stack.IsTransitionRunning() + " z " + F(home.transform.localPosition.z));
        // The player's limit record from the session's limit table, and the
        // status the session kept.
        PlayerSession session = PlayerSession.Instance();
        LimitRecord limit = session.FindPlayerLimit();
        Log("limit " + PlayerSession.Profile.GetLimitKey() + " grade " + (limit != null ? limit.GetGradeLimit().ToString() : "none") + " of " +
            (session.GetLimits() != null ? session.GetLimits().Count() : 0) + " records; status kept " + (session.socketIdentity != null));
        ChatCenter center = ChatCenter.Instance();
        yield return StartCoroutine(Until(() => center.loggedIn));
        Log("chat logged in " + center.loggedIn);
        // The badge check first runs two seconds of game time after the
        // opening; on a loaded machine the join can end sooner than that.
        while (Time.time - openedAt < 2.2f && Time.frameCount < tapFrame - 100)
            yield return null;

        // The server notice opens once the load is in, with the notice's
        // texts and the server's date; its button goes back home.
        yield return StartCoroutine(Until(() => stack.Top() != null && stack.Top().GetComponentInChildren<ServerNoticePopup>() != null));
        ServerNoticePopup notice = stack.Top() != null ? stack.Top().GetComponentInChildren<ServerNoticePopup>() : null;
        Log("server notice " + (notice != null ? stack.Top().name + " [" + notice.titleLabel.GetText() + "] [" + notice.bodyLabel.GetText() +
                                                     "] date " + (notice.timeLabel.GetText().Length == 10) : "none"));
        // Two frames for the popup to draw, then notice.png.
        yield return null;
        yield return null;
        Application.CaptureScreenshot("notice.png");
        yield return null;
        if (notice != null)
            notice.OnConfirm();
        yield return StartCoroutine(Until(() => FindHome() != null));
        Log("after the notice top " + (stack.Top() != null ? stack.Top().name : "none"));

        // The refused answer's error dialog is dismissed, as a player would.
        int dismissed = 0;
        while (stack.popupQueue.Count > 0 && dismissed < 10)
        {
            GameObject front = stack.popupQueue.Peek();
            PopupPanel panel = front != null ? front.GetComponentInChildren<PopupPanel>() : null;
            Log("dismiss " + (front != null ? front.name : "none"));
            if (panel != null)
                panel.OnBackKey(false);
            else
                stack.ClosePopup(front);
            ++dismissed;
            yield return null;
        }
        ChatScreen chat = home.chat;
        chat.ShowPanel();
        yield return StartCoroutine(Until(() => chat.lines != null && chat.lines.Count >= 3));
        // A frame for the labels to draw.
        yield return null;
        yield return null;
        Camera camera = stack.uiCamera != null ? stack.uiCamera.GetComponent<Camera>() : null;
        RichTextLink cardLink = null;
        foreach (ChatLine line in chat.lines)
        {
            UIRichTextLabel label = line.GetComponent<UIRichTextLabel>();
            Log("line " + line.message.tab + " [" + label.Text.Replace("\n", "|") + "]");
            foreach (RichTextLink link in line.GetComponentsInChildren<RichTextLink>())
            {
                Log("link " + link.linkText);
                if (link.linkText.StartsWith(ProtocolNames.Screens.LinkCard))
                    cardLink = link;
            }
        }
        if (cardLink == null || camera == null)
        {
            Log("no card link");
            Application.Quit();
            yield break;
        }
        // The lines move so that the card link's centre is at the tap point.
        Vector3 at = camera.WorldToScreenPoint(cardLink.transform.position);
        Vector3 target = camera.ScreenToWorldPoint(new Vector3(tapX, Screen.height - tapY, at.z));
        Vector3 shift = target - cardLink.transform.position;
        chat.lineContainer.position += new Vector3(shift.x, shift.y, 0f);
        yield return null;
        foreach (ChatLine line in chat.lines)
        {
            UIRichTextLabel label = line.GetComponent<UIRichTextLabel>();
            Vector3 topLeft = camera.WorldToScreenPoint(line.transform.position);
            Vector3 bottomRight = camera.WorldToScreenPoint(line.transform.TransformPoint(new Vector3(label.maxWidth, -line.GetHeight(), 0f)));
            Log("rect " + line.message.tab + " " + F(topLeft.x) + " " + F(Screen.height - topLeft.y) + " " + F(bottomRight.x) + " " +
                F(Screen.height - bottomRight.y));
        }
        RaycastHit hit;
        bool hits = UICamera.CastPointerRay(new Vector3(tapX, Screen.height - tapY, 0f), out hit);
        Log("tap point hits " + (hits ? hit.collider.gameObject.name + " " + (hit.collider.GetComponent<RichTextLink>() != null ? hit.collider.GetComponent<RichTextLink>().linkText : "-") : "nothing"));
        // Each drawn line has its box, as wide as its text, centred on its
        // own plane; a tap on the line away from its links reaches the line.
        foreach (ChatLine line in chat.lines)
        {
            BoxCollider box = line.GetComponent<BoxCollider>();
            Log("line box " + line.message.tab + " " + (box == null ? "none" :
                "width " + F(box.size.x) + " of " + F(line.GetContentSize()) + " centre half " + (box.center.x == box.size.x / 2f) +
                " z " + F(box.center.z) + " depth " + F(box.size.z)));
        }
        ChatLine cardLine = UIToolbox.FindInAncestors<ChatLine>(cardLink.gameObject);
        // The plain text just after the card link has no box of its own: a
        // point 20 pixels right of the link's box.
        Transform linkAt = cardLink.transform;
        BoxCollider linkBox = cardLink.GetComponent<BoxCollider>();
        Vector3 linkRight = linkBox != null ? linkAt.TransformPoint(linkBox.center + new Vector3(linkBox.size.x / 2f, 0f, 0f))
                                            : cardLine.transform.TransformPoint(linkAt.localPosition + new Vector3(linkAt.localScale.x / 2f, 0f, 0f));
        Vector3 lineEnd = camera.WorldToScreenPoint(linkRight) + new Vector3(20f, 0f, 0f);
        RaycastHit endHit;
        bool endHits = UICamera.CastPointerRay(new Vector3(lineEnd.x, lineEnd.y, 0f), out endHit);
        Log("beside the link " + F(lineEnd.x) + " " + F(Screen.height - lineEnd.y) + " hits " +
            (endHits ? (endHit.collider.gameObject == cardLine.gameObject ? "its line" : endHit.collider.gameObject.name) : "nothing"));
        Vector3 moved = camera.WorldToScreenPoint(cardLink.transform.position);
        Log("card link at " + F(moved.x) + " " + F(Screen.height - moved.y));
        Log("badge shown " + (home.badge != null && home.badge.activeSelf) + " intro shown " + (home.hiddenAtOpen != null && home.hiddenAtOpen.activeSelf) +
            " at " + F(Time.time) + " s invoking " + home.IsInvoking(ProtocolNames.Screens.CheckBadge) + " state " +
            new PlayerProfile(PlayerSession.Instance().GetPlayer()).GetBadgeState());
        Application.CaptureScreenshot("chat.png");
        yield return null;
        Log("ready before the tap " + (Time.frameCount < tapFrame) + " frame " + Time.frameCount);
        while (Time.frameCount < tapFrame + 40 && (stack.popupQueue.Count == 0 || stack.popupQueue.Peek() == null ||
                                                   stack.popupQueue.Peek().name != ProtocolNames.Screens.LinkCard))
            yield return null;
        yield return null;
        yield return null;
        GameObject cardPopup = stack.popupQueue.Count > 0 ? stack.popupQueue.Peek() : null;
        Log("top popup " + (cardPopup != null ? cardPopup.name : "none") + " over " + (stack.Top() != null ? stack.Top().name : "none"));
        Application.CaptureScreenshot("card.png");
        yield return null;

        // Balances that change while another screen covers home (written
        // into the record as a claim's or a purchase's answer writes them,
        // and by a setter) reach home's bar through the record's changed
        // message: back on home the bar shows them.
        MainMenuScreen bar = home.GetComponentInChildren<MainMenuScreen>();
        PlayerProfile profile = PlayerSession.Profile;
        string before = bar != null ? bar.gemsText.Text + " " + bar.coinsText.Text : "no bar";
        profile.Write(ProtocolNames.Player.Currency, profile.GetGems() + 50);
        profile.SetCoins(profile.GetCoins() + 7);
        // The session's tick (its first ten seconds of the game clock after
        // the start, then every second) sends the record's changed message:
        // the game clock is stepped a tenth of a second a frame until it has,
        // under the card screen still.
        Time.captureFramerate = 10;
        PlayerData record = PlayerSession.Instance().GetPlayer();
        float changedAt = Time.time;
        while (record != null && record.IsChanged() && Time.time - changedAt < 15f)
            yield return null;
        Time.captureFramerate = 0;
        yield return StartCoroutine(Seconds(2.5f));
        if (cardPopup != null)
            stack.ClosePopup(cardPopup);
        yield return StartCoroutine(Until(() => FindHome() != null));
        if (home.chat != null)
            home.chat.HidePanel();
        yield return null;
        yield return null;
        Application.CaptureScreenshot("bar.png");
        yield return null;
        yield return null;
        yield return null;
        Log("bar before [" + before + "] back on home gems [" + (bar != null ? bar.gemsText.Text : "-") + "] coins [" +
            (bar != null ? bar.coinsText.Text : "-") + "]");
        Log("done");
        Application.Quit();
    }

    // --- the units suite: one behaviour at a time, on the kit's screens ---

    static GameObject Child(GameObject parent, string name)
    {
        GameObject go = new GameObject(name);
        if (parent != null)
            go.transform.parent = parent.transform;
        return go;
    }

    static string FrontPopup()
    {
        Queue<GameObject> q = ScreenStack.Instance().popupQueue;
        return q.Count > 0 && q.Peek() != null ? q.Peek().name : "none";
    }

    static void CloseFrontPopups()
    {
        ScreenStack stack = ScreenStack.Instance();
        for (int i = 0; i < 10 && stack.popupQueue.Count > 0; ++i)
        {
            GameObject front = stack.popupQueue.Peek();
            PopupPanel panel = front != null ? front.GetComponentInChildren<PopupPanel>() : null;
            if (panel != null)
                panel.OnBackKey(false);
            else
                stack.ClosePopup(front);
        }
    }

    static IEnumerator Seconds(float seconds)
    {
        float start = Time.time;
        while (Time.time - start < seconds)
            yield return null;
    }

    // The kit's screen of a path, made from its prefab as the screen stack
    // makes it but not opened (no opening message, no request of its own):
    // the suite drives its handlers. `kitObject` holds it afterwards.
    GameObject kitObject;

    IEnumerator Kit(string path)
    {
        kitObject = null;
        bool done = false;
        AssetLoader.Instance().LoadAsync(ScreenStack.ScreenFolder + path, prefab => {
            kitObject = prefab != null ? KorvaEngine.Object.Instantiate(prefab) as GameObject : null;
            // The suite reads the screen's scripts, not its pixels: it stays
            // hidden, as the stack keeps a screen below the top (made outside
            // the UI root, it is drawn unscaled, and each frame of the suite
            // cost several times a frame of the game's own screens).
            ScreenStack.Instance().HideScreen(kitObject);
            done = true;
        });
        yield return StartCoroutine(Until(() => done));
        if (kitObject == null)
            Log("no kit screen " + path);
    }

    IEnumerator Units()
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null));
        PlayerSession.Instance().RequestPlayer();
        yield return StartCoroutine(Until(() => PlayerSession.Profile != null));
        PlayerProfile profile = PlayerSession.Profile;
        Log("profile level " + (profile != null ? profile.GetLevel() : -1));

        // The kit's home screen, unopened: its chat panel, main menu, point
        // pool and chat indicator are the ones the player meets.
        yield return StartCoroutine(Kit(ProtocolNames.Screens.HomeScreen));
        GameObject homeObject = kitObject;
        HomeScreen home = homeObject != null ? homeObject.GetComponent<HomeScreen>() : null;
        if (home == null)
        {
            Log("no kit home screen");
            Application.Quit();
            yield break;
        }
        // A frame for the screen's scripts to start.
        yield return null;

        // The chat screen: a private chat's prefix alone sends nothing and
        // shows the empty-message notice; the selected channel's lines stay
        // when it is selected again; the group channel waits for its record.
        ChatScreen chat = home.chat;
        UITextEntry input = chat.input;
        ChatCenter center = ChatCenter.Instance();
        center.AddMessage(new ChatMessage { tab = ProtocolNames.Chat.TabPrivate, senderId = "u2", senderName = "Ann", channel = "1001", text = "hi" });
        chat.SetPrivateTarget("u2", "Ann");
        yield return StartCoroutine(Until(() => chat.lines.Count >= 1));
        Log("private prefix [" + chat.privatePrefix + "] input [" + input.GetText() + "] channel " + chat.channel + " shown " + chat.IsShown() +
            " lines " + chat.lines.Count);
        input.SetText("To");
        yield return null;
        Log("prefix guard input [" + input.GetText() + "]");
        chat.OnSend();
        yield return null;
        yield return null;
        Log("prefix only sends nothing: input [" + input.GetText() + "] notice " + FrontPopup());
        CloseFrontPopups();
        ChatLine kept = chat.lines[0];
        chat.SelectChannel(ChatChannels.Private);
        yield return null;
        Log("same channel keeps lines " + (chat.lines.Count == 1 && chat.lines[0] == kept));
        chat.SelectChannel(ChatChannels.All);
        Log("another channel clears lines " + chat.lines.Count);
        ChatScreen.groupRank = () => null;
        chat.OpenGroupChannel();
        yield return StartCoroutine(Seconds(2.5f));
        Log("group channel without a record " + chat.channel);
        ChatScreen.groupRank = () => 3;
        yield return StartCoroutine(Seconds(1.2f));
        Log("group channel after the record " + chat.channel + " rank code " + chat.groupRankCode);
        chat.HidePanel();

        // The home screen's resume schedules two more player requests.
        homeObject.SendMessage("OnApplicationPause", false);
        Log("resume refreshes later " + home.IsInvoking(ProtocolNames.Screens.RefreshPlayer));
        home.CancelInvoke(ProtocolNames.Screens.RefreshPlayer);

        // The relays: a parent that takes the message, and none.
        GameObject parent = Child(null, "Relay Parent");
        parent.AddComponent<HomeProbeRelayTarget>();
        GameObject relay = Child(parent, "Relay");
        relay.AddComponent<ClickRelayA>().OnClick();
        GameObject lone = Child(null, "Lone Relay");
        lone.AddComponent<ClickRelayB>().OnClick();
        Log("relay B without a receiver went on");
        Destroy(parent);
        Destroy(lone);

        // The point pool of home's main menu: bar, label and a refill at the
        // peer.
        PointBar pointBar = homeObject.GetComponentInChildren<PointBar>();
        PointLabel pointLabel = homeObject.GetComponentInChildren<PointLabel>();
        UIImageWidget fill = pointBar.fillImage;
        UITextWidget text = pointLabel.text;
        pointBar.Refresh();
        pointLabel.Refresh();
        Log("points fill " + fill.GetFillRatio().ToString("0.00") + " label [" + text.Text + "]");
        PointRefillButton.OnChoice(1);
        int energy = profile.GetEnergy();
        yield return StartCoroutine(Until(() => PlayerSession.Profile.GetEnergy() != energy));
        pointBar.Refresh();
        pointLabel.Refresh();
        Log("refilled gems " + PlayerSession.Profile.GetGems() + " fill " + fill.GetFillRatio().ToString("0.00") + " label [" + text.Text +
            "] cost " + PlayerSession.Profile.GetRefillCost());

        // Home's chat indicator pulses its own image while lines are unread.
        ChatNoticeIndicator indicator = homeObject.GetComponentInChildren<ChatNoticeIndicator>();
        UIImageWidget pulse = indicator.GetComponent<UIImageWidget>();
        if (pulse == null)
        {
            Log("the chat indicator has no image of its own");
            Application.Quit();
            yield break;
        }
        center.SetUnread(true);
        string seen = "";
        float last = -1f;
        float started = Time.time;
        while (Time.time - started < 2f)
        {
            float now = pulse.GetFillRatio();
            if (now != last)
                seen += now.ToString("0.00") + " ";
            last = now;
            yield return null;
        }
        center.SetUnread(false);
        yield return null;
        yield return null;
        Log("pulse " + seen + "stopped " + !indicator.pulsing + " rests " + pulse.GetFillRatio().ToString("0.00"));

        Destroy(homeObject);

        // The kit's hub keeps one badge while items are new.
        yield return StartCoroutine(Kit(ProtocolNames.Screens.HomeFeature1));
        MenuHubScreen hub = kitObject.GetComponent<MenuHubScreen>();
        yield return null;
        int before = hub.badgeParent.transform.childCount;
        PlayerSession.Profile.Write(ProtocolNames.Screens.NewItemCount, 2);
        hub.RefreshBadge();
        hub.RefreshBadge();
        Log("hub badges " + (hub.badgeParent.transform.childCount - before));
        PlayerSession.Profile.Write(ProtocolNames.Screens.NewItemCount, 0);
        hub.RefreshBadge();
        yield return null;
        Log("hub badges after " + (hub.badgeParent.transform.childCount - before));
        Destroy(kitObject);

        // The kit's extras menu: level 12 shows the locked notice.
        yield return StartCoroutine(Kit(ProtocolNames.Screens.HomeBadgeFeature));
        ExtrasMenu extras = kitObject.GetComponent<ExtrasMenu>();
        extras.OpenLevelLocked();
        yield return StartCoroutine(Until(() => FrontPopup() != "none"));
        Log("extras at level " + PlayerSession.Profile.GetLevel() + " notice " + FrontPopup());
        // The shown entries take the menu's slots from the top: a hidden one
        // leaves no hole above the ranking entry.
        List<string> slots = new List<string>();
        foreach (Transform entry in new[] { extras.entryA.transform, extras.entryB.transform, extras.entryC.transform, extras.rankingsEntry })
            if (entry.gameObject.activeSelf)
                slots.Add(entry.name + " " + entry.localPosition.y);
        Log("extras entries " + string.Join(", ", slots.ToArray()));
        CloseFrontPopups();
        Destroy(kitObject);

        // The kit's help list from the peer, its detail page and its back
        // button.
        yield return StartCoroutine(Kit(ProtocolNames.Screens.HomeList));
        HelpListScreen help = kitObject.GetComponent<HelpListScreen>();
        help.OnScreenOpen(new ScreenOptions());
        yield return StartCoroutine(Until(() => help.itemGrid.transform.childCount >= 2));
        Transform grid = help.itemGrid.transform;
        Log("help rows " + grid.childCount + " " + grid.GetChild(0).name + " " + grid.GetChild(1).name);
        grid.GetChild(0).GetComponent<HelpListItem>().OnClick();
        Log("help detail " + help.detailPage.activeSelf + " title [" + help.titleLabel.Text + "] body [" + help.bodyLabel.Text.Replace("\n", "|") + "]");
        help.OnBack();
        Log("help back list " + help.listPage.activeSelf + " detail " + help.detailPage.activeSelf + " labels [" + help.titleLabel.Text +
            help.bodyLabel.Text + "]");
        Destroy(kitObject);

        // The kit's local help from the topics of the configured locale.
        yield return StartCoroutine(Kit(ProtocolNames.Screens.HomeFeature21));
        LocalHelpScreen local = kitObject.GetComponent<LocalHelpScreen>();
        local.OnScreenOpen(new ScreenOptions());
        yield return StartCoroutine(Until(() => local.itemGrid.transform.childCount >= 1));
        grid = local.itemGrid.transform;
        Log("local help " + GameConfig.GetLocale() + " rows " + grid.childCount + " " + (grid.childCount > 0 ? grid.GetChild(0).name : "-") +
            " first [" + (grid.childCount > 0 ? grid.GetChild(0).GetComponent<LocalHelpItem>().titleLabel.Text : "") + "]");
        if (grid.childCount > 0)
            grid.GetChild(0).GetComponent<LocalHelpItem>().OnClick();
        Log("local help detail " + local.detailPage.activeSelf + " title [" + local.titleLabel.Text + "] body [" + local.bodyLabel.Text + "]");
        Destroy(kitObject);

        // The main menu of a fresh copy of the kit's home screen: its
        // countdown runs once and writes its clock.
        yield return StartCoroutine(Kit(ProtocolNames.Screens.HomeScreen));
        homeObject = kitObject;
        MainMenuScreen menu = homeObject.GetComponentInChildren<MainMenuScreen>();
        menu.Refresh();
        yield return StartCoroutine(Seconds(2.5f));
        Log("menu level [" + menu.levelText.Text + "] clock [" + menu.timerText.Text + "] started " + menu.timerStarted);
        PlayerSession.Profile.Write(ProtocolNames.Screens.TimerSeconds, 0);
        menu.Refresh();
        Log("menu idle clock [" + menu.timerText.Text + "]");
        yield return StartCoroutine(Seconds(1.2f));
        Log("menu countdown goes on [" + menu.timerText.Text + "]");
        Destroy(homeObject);

        Log("done");
        Application.Quit();
    }

    static HomeScreen FindHome()
    {
        GameObject top = ScreenStack.Instance().Top();
        return top != null ? top.GetComponent<HomeScreen>() : null;
    }
}

// Takes the first relay's message.
public class HomeProbeRelayTarget : MonoBehaviour
{
    public void OnRelayedClickA1() { Console.WriteLine("HomeProbe relay A reached its parent"); }
}
