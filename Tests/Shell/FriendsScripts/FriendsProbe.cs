using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using F = ProtocolNames.Friends;
using static ProbeSteps;

// Logs in at the game-server peer, opens the home screen (whose chat logs in
// at the peer's socket channel), then the content kit's friend list, the
// friend request screen, the friend profile panel and the mailbox through
// the screen stack, and logs ("FriendsProbe <what>") what they show. The
// test's scripted input taps a claim button, a request row and the accept
// button, and a mail row, the back button, the row again and the delete
// button: the probe waits for each tap's frame and logs what it changed,
// holding the frames back only while it waits before a tap.
// Screenshots: friends.png (the rows), mail.png (the unread marks),
// mailread.png (after the mark-read) and filter.png (the player list's
// filter menu).
public class FriendsProbe : MonoBehaviour
{
    public string taps = "";
    public string points = "";
    public string suite = "road";

    ScriptedTaps tapList;

    static void Log(string line) { Console.WriteLine("FriendsProbe " + line.Replace("\u200B", "\\u200B")); }

    void Start()
    {
        tapList = new ScriptedTaps(taps, points);
        StartCoroutine(suite == "failing" ? Failing() : suite == "settings" ? Settings() : suite == "more" ? More() : suite == "broken" ? Broken() : Road());
    }

    void Update() { tapList.Pace(); }

    // Waits for the scripted tap n: logs that the screen was ready before
    // it, then waits two frames past it and for the condition.
    IEnumerator AfterTap(int n, Func<bool> done)
    {
        // The tap comes as soon as the probe says it is ready for it: once
        // the tap's point takes it.
        yield return StartCoroutine(tapList.Settle(n));
        Log("ready for tap " + n + " " + tapList.Reach(n));
        Log("frame before tap " + n + " " + Time.frameCount + " of " + tapList.Frame(n));
        Log("tap " + n + " hits " + HitAt(tapList.X(n), tapList.Y(n)));
        yield return StartCoroutine(tapList.Past(n));
        yield return StartCoroutine(Until(done));
    }

    static KorvaEngine.Object EngineObjectOf(Type type) { return KorvaEngine.Object.FindObjectOfType(type); }

    // A tap at the widget's place through the engine's raycast: the trigger
    // of the collider the ray hits is sent, as the input would send it.
    static string HitName(Transform widget)
    {
        Camera camera = UiCamera();
        RaycastHit hit;
        if (camera == null || widget == null || !UICamera.CastPointerRay(camera.WorldToScreenPoint(widget.position), out hit))
            return null;
        return hit.collider.gameObject.name;
    }

    static T Find<T>() where T : Component
    {
        GameObject top = ScreenStack.Instance().Top();
        return top != null ? top.GetComponent<T>() : null;
    }

    // A widget's rectangle on the screen (top-left origin) from its centre
    // and scale.
    static void LogRect(string what, GameObject widget)
    {
        Log("rect " + what + " " + ScreenRect(widget != null ? widget.transform : null));
    }

    // A label's rectangle on the screen round its centre, of the given size.
    static void LogTextRect(string what, GameObject label, int width, int height)
    {
        Log("rect " + what + " " + ScreenRectAround(label != null ? label.transform : null, width, height));
    }

    static void LogPoint(string what, Transform t)
    {
        Vector3 p = ScreenPoint(t);
        Log("point " + what + " " + N(p.x) + " " + N(p.y));
    }

    static string Text(GameObject o)
    {
        UITextWidget w = o != null ? o.GetComponent<UITextWidget>() : null;
        return w != null ? w.Text : "(none)";
    }

    static string Image(GameObject o)
    {
        UIImageWidget w = o != null ? o.GetComponent<UIImageWidget>() : null;
        return w != null ? w.GetImageName() : "(none)";
    }

    // The option list the screen stack shows last, if any.
    static ItemListBuilder OpenMenu()
    {
        ItemListBuilder found = null;
        foreach (GameObject popup in ScreenStack.Instance().popupQueue)
            if (popup != null && popup.GetComponent<ItemListBuilder>() != null)
                found = popup.GetComponent<ItemListBuilder>();
        return found;
    }

    // An option list's rows: value, the text its caption's twin draws and
    // the twin's size.
    static string MenuRows(ItemListBuilder menu)
    {
        List<string> rows = new List<string>();
        foreach (Transform t in menu.rowContainer.transform)
        {
            ItemListRow row = t.GetComponent<ItemListRow>();
            GameTextLabel caption = t.GetComponent<GameTextLabel>();
            UITextWidget shown = caption != null ? caption.twinLabel : null;
            rows.Add((row != null ? row.GetValue().ToString() : "(no row " + t.name + ")") + ":[" + (shown != null ? shown.Text : "(no caption)") +
                     "]@" + (shown != null ? N(shown.transform.localScale.y) : "0") + (row != null && row.caption == caption ? "" : " (caption unset)"));
        }
        return string.Join(" ", rows.ToArray());
    }

    void DismissPopups()
    {
        ScreenStack stack = ScreenStack.Instance();
        int dismissed = 0;
        while (stack.popupQueue.Count > 0 && dismissed++ < 10)
        {
            GameObject front = stack.popupQueue.Peek();
            PopupPanel panel = front != null ? front.GetComponentInChildren<PopupPanel>() : null;
            if (panel != null)
                panel.OnBackKey(false);
            else
                stack.ClosePopup(front);
        }
        foreach (TwoLabelPanel notice in FindObjectsOfType(typeof(TwoLabelPanel)))
            if (notice != null && notice.transform.parent != null)
            {
                GameTextLabel first = notice.firstLabelObject != null ? notice.firstLabelObject.GetComponent<GameTextLabel>() : null;
                Log("notice [" + (first != null ? first.GetProcessedText() : "") + "]");
                Destroy(notice.gameObject);
            }
    }

    // The confirmation dialog at the front of the popup queue, once it is up.
    LabelHolder dialog;

    IEnumerator AwaitDialog()
    {
        dialog = null;
        ScreenStack stack = ScreenStack.Instance();
        yield return StartCoroutine(Until(() => stack.popupQueue.Count > 0 && stack.popupQueue.Peek() != null &&
                                                 (dialog = stack.popupQueue.Peek().GetComponentInChildren<LabelHolder>()) != null));
        yield return null;
        Log("dialog [" + (dialog != null ? dialog.label.GetTextKey() : "none") + "]");
    }

    IEnumerator LogIn()
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null));
        Log("screen " + Screen.width + "x" + Screen.height);
        yield return StartCoroutine(ProbeSteps.LogInTestAccount());
        ScreenStack stack = ScreenStack.Instance();
        stack.Open(ProtocolNames.Screens.HomeScreen);
        HomeScreen home = null;
        yield return StartCoroutine(Until(() => (home = Find<HomeScreen>()) != null && home.LoadDone));
        yield return StartCoroutine(Until(() => ChatCenter.Instance().loggedIn));
        // The home screen becomes the bottom screen, as after the login road.
        GameObject bottom = stack.First();
        if (home != null && bottom != null && bottom != home.gameObject)
            stack.RemoveScreen(bottom);
        Log("home " + (home != null && home.LoadDone) + " chat " + ChatCenter.Instance().loggedIn + " bottom home " +
            (home != null && stack.First() == home.gameObject));
        // The home screen's server notice opens once the load is in; it is
        // confirmed as a player would.
        ServerNoticePopup notice = null;
        yield return StartCoroutine(AwaitHomeNotice(home, n => notice = n));
        if (notice != null)
        {
            notice.OnConfirm();
            yield return StartCoroutine(Until(() => stack.Top() == home.gameObject));
        }
        DismissPopups();
    }

    IEnumerator OpenList()
    {
        ScreenStack.Instance().Open(F.ListScreenPath);
        FriendListScreen list = null;
        yield return StartCoroutine(Until(() => (list = Find<FriendListScreen>()) != null && list.Slots.Count == FriendListScreen.RowCount &&
                                                 Text(list.countLabel).Length > 0 && ProbeSteps.TransitionEnded()));
        yield return null;
    }

    IEnumerator Road()
    {
        yield return StartCoroutine(LogIn());
        ScreenStack stack = ScreenStack.Instance();
        yield return StartCoroutine(OpenList());
        FriendListScreen list = Find<FriendListScreen>();
        int shown = 0;
        foreach (FriendListSlot s in list.Slots)
            shown += s.rowObject.activeSelf ? 1 : 0;
        Log("list rows " + list.Slots.Count + " shown " + shown + " count [" + Text(list.countLabel) + "] badge " + (list.badge != null) +
            " overlay " + stack.IsTransitionRunning());
        for (int i = 0; i < 2; ++i)
        {
            FriendRow row = list.Slots[i].rowObject.GetComponent<FriendRow>();
            Log("row " + i + " " + row.friendUid + " [" + Text(row.nameLabel) + "] [" + Text(row.levelLabel) + "] [" + Text(row.winRateLabel) + "] [" +
                Text(row.numberLabel) + "] claim " + Image(row.claimImage) + " " + FriendButtons.IsEnabled(row.claimImage.transform.parent.gameObject) +
                " send " + Image(row.sendImage) + " " + FriendButtons.IsEnabled(row.sendImage.transform.parent.gameObject));
            LogRect("claim" + i, row.claimImage);
            LogTextRect("name" + i, row.nameLabel, 150, 22);
            LogRect("send" + i, row.sendImage);
        }
        FriendRow first = list.Slots[0].rowObject.GetComponent<FriendRow>();
        LogPoint("claim0", first.claimImage.transform);
        Application.CaptureScreenshot("friends.png");
        yield return null;

        // Tap 0: the claim button of the first row.
        PlayerProfile profile = PlayerSession.Profile;
        int energy = profile.GetEnergy();
        FriendClaimButton claim = first.claimImage.transform.parent.GetComponent<FriendClaimButton>();
        yield return StartCoroutine(AfterTap(0, () => !FriendButtons.IsEnabled(claim.gameObject)));
        Log("claimed energy " + energy + " -> " + PlayerSession.Profile.GetEnergy() + " claim " + Image(first.claimImage) + " " +
            FriendButtons.IsEnabled(claim.gameObject) + " flag " + PlayerSession.Friends.Find(first.friendUid).CanClaim());
        yield return null;
        DismissPopups();
        claim.OnClick();
        Log("second claim pending " + claim.pending);
        // The second row's send button, by its click message.
        FriendRow second = list.Slots[1].rowObject.GetComponent<FriendRow>();
        FriendSendButton send = second.sendImage.transform.parent.GetComponent<FriendSendButton>();
        send.OnClick();
        yield return StartCoroutine(Until(() => !send.pending));
        yield return null;
        DismissPopups();
        Log("sent " + Image(second.sendImage) + " " + FriendButtons.IsEnabled(send.gameObject) + " energy " + PlayerSession.Profile.GetEnergy());

        // Dragging by five rows in one frame moves five slots; back again.
        Transform panel = list.clipPanel.transform;
        Vector3 rest = panel.localPosition;
        panel.localPosition = rest + new Vector3(0f, 5 * list.RowStep(), 0f);
        yield return null;
        yield return null;
        List<string> indices = new List<string>();
        foreach (FriendListSlot s in list.Slots)
            indices.Add(s.dataIndex + (s.rowObject.activeSelf ? "" : "h"));
        FriendRow moved = list.Slots[list.Slots.Count - 1].rowObject.GetComponent<FriendRow>();
        Log("dragged slots " + string.Join(",", indices.ToArray()) + " last " + moved.friendUid + " [" + Text(moved.nameLabel) + "] children " +
            list.grid.transform.childCount);
        panel.localPosition = rest;
        yield return null;
        yield return null;
        indices.Clear();
        foreach (FriendListSlot s in list.Slots)
            indices.Add(s.dataIndex + (s.rowObject.activeSelf ? "" : "h"));
        Log("back slots " + string.Join(",", indices.ToArray()));

        // A reload keeps the one badge.
        list.SetNeedsReload(true);
        list.OnScreenReveal(new ScreenOptions());
        yield return StartCoroutine(Until(() => list.Slots.Count == FriendListScreen.RowCount && !list.join.profileArrived && !list.join.listArrived &&
                                                 list.needsReload == false));
        yield return StartCoroutine(Until(() => list.Slots.Count == FriendListScreen.RowCount));
        yield return null;
        yield return null;
        Log("reload badges " + list.badgeParent.transform.childCount + " rows " + list.Slots.Count + " children " + list.grid.transform.childCount +
            " count [" + Text(list.countLabel) + "]");

        // The requests: tap 1 selects the first request, tap 2 accepts it.
        list.OpenRequests();
        FriendRequestScreen requests = null;
        yield return StartCoroutine(Until(() => (requests = Find<FriendRequestScreen>()) != null && requests.rowObjects != null &&
                                                 ProbeSteps.TransitionEnded()));
        yield return null;
        Log("requests " + requests.rowObjects.Length + " count [" + Text(requests.countLabelObject) + "] badge after " + (list.badge != null) +
            " side count " + PlayerSession.Profile.GetSideDecorationCount());
        LogPoint("request0", requests.rowObjects[0].transform);
        yield return StartCoroutine(AfterTap(1, () => requests.selectedId != null));
        PlayerRow picked = requests.selectedRow.GetComponent<PlayerRow>();
        Log("selected " + requests.selectedId + " background " + Image(picked.background) + " accept " + Image(requests.acceptButton));
        yield return StartCoroutine(AfterTap(2, () => requests.rowObjects != null && requests.rowObjects.Length == 1 && requests.friendCount == 26));
        Log("accepted count [" + Text(requests.countLabelObject) + "] rows " + requests.rowObjects.Length + " reload " + list.needsReload);
        // At the limit: selecting the second request and accepting sends nothing.
        requests.rowObjects[0].GetComponent<PlayerRow>().OnClick();
        requests.Accept();
        Log("at the limit busy " + requests.busy);
        requests.OnBack();
        yield return StartCoroutine(Until(() => Find<FriendListScreen>() != null && Text(list.countLabel) == "26" + F.Separator + "26" &&
                                                 ProbeSteps.TransitionEnded()));
        Log("reloaded count [" + Text(list.countLabel) + "] rows " + list.Slots.Count + " children " + list.grid.transform.childCount +
            " badges " + list.badgeParent.transform.childCount);

        // The profile of the second friend, then a line to that friend.
        FriendRow bob = list.Slots[1].rowObject.GetComponent<FriendRow>();
        bob.OpenProfile();
        FriendProfilePanel profilePanel = null;
        yield return StartCoroutine(Until(() => (profilePanel = Find<FriendProfilePanel>()) != null && profilePanel.friendUid != null));
        GameTextLabel group = profilePanel.groupLabel.GetComponent<GameTextLabel>();
        Log("profile " + profilePanel.friendUid + " [" + Text(profilePanel.nameLabel) + "] [" + Text(profilePanel.winRateLabel) + "] [" +
            Text(profilePanel.levelLabel) + "] group [" + group.GetProcessedText() + "]");
        profilePanel.SendMessageToFriend();
        yield return null;
        HomeScreen home = Find<HomeScreen>();
        Log("whisper top home " + (home != null) + " target " + (home != null ? home.chat.privateTargetId : ""));
        if (home != null && home.chat.privateTargetId.Length > 0)
            ChatCenter.Instance().SendToTarget(home.chat.privateTargetId, "hello friend");

        // The mailbox: taps 3 to 6 open the first mail, go back (marking it
        // read), open it again and delete it.
        stack.Open(F.MailboxScreenPath);
        MailboxScreen mailbox = null;
        yield return StartCoroutine(Until(() => (mailbox = Find<MailboxScreen>()) != null && mailbox.mailObjects != null && ProbeSteps.TransitionEnded()));
        yield return null;
        yield return null;
        MailEntry firstMail = mailbox.mailObjects[0].GetComponent<MailEntry>();
        Log("mails " + mailbox.RowCount() + " unread " + mailbox.unreadCount + " profile " + PlayerSession.Profile.GetTopDecorationCount() +
            " preview [" + firstMail.previewLabel.Text + "] state " + firstMail.stateImage.GetImageName());
        LogRect("mail0", firstMail.stateImage.gameObject);
        LogRect("mail1", mailbox.mailObjects[1].GetComponent<MailEntry>().stateImage.gameObject);
        LogPoint("mail0row", mailbox.mailObjects[0].transform);
        Application.CaptureScreenshot("mail.png");
        yield return StartCoroutine(AfterTap(3, () => mailbox.current != null));
        Log("opened [" + mailbox.senderLabel.Text + "] [" + mailbox.contentLabel.Text.Replace("\n", "|") + "] icon " + mailbox.detailIcon.GetImageName());
        yield return StartCoroutine(AfterTap(4, () => mailbox.current == null && mailbox.marking.Count == 0));
        yield return null;
        Log("after back unread " + mailbox.unreadCount + " state " + firstMail.stateImage.GetImageName() + " profile " +
            PlayerSession.Profile.GetTopDecorationCount());
        Application.CaptureScreenshot("mailread.png");
        yield return StartCoroutine(AfterTap(5, () => mailbox.current != null));
        yield return StartCoroutine(AfterTap(6, () => mailbox.RowCount() == 2 && !mailbox.deleting));
        Log("deleted rows " + mailbox.RowCount() + " unread " + mailbox.unreadCount + " detail " + mailbox.detailView.activeSelf);
        // A mark-read the server refuses (a mail it does not know) leaves
        // that mail unread; the other is read after its success answer.
        MailEntry unknown = null;
        foreach (GameObject row in mailbox.mailObjects)
            if (row != null && row.GetComponent<MailEntry>().GetState() == ProtocolNames.Codes.MailUnread)
                unknown = row.GetComponent<MailEntry>();
        RecordRead.SetText(unknown.mail, ProtocolNames.Mail.Id, "m9");
        mailbox.MarkAllRead();
        Log("marking " + mailbox.marking.Count + " state before the answer " + unknown.stateImage.GetImageName());
        yield return StartCoroutine(Until(() => mailbox.marking.Count == 0));
        Log("refused read unread " + mailbox.unreadCount + " state " + unknown.stateImage.GetImageName() + " profile " +
            PlayerSession.Profile.GetTopDecorationCount());
        RecordRead.SetText(unknown.mail, ProtocolNames.Mail.Id, "m3");
        mailbox.MarkAllRead();
        yield return StartCoroutine(Until(() => mailbox.marking.Count == 0));
        Log("all read unread " + mailbox.unreadCount + " profile " + PlayerSession.Profile.GetTopDecorationCount());

        // A mail composed to a friend reaches the peer: the list view's
        // button opens the compose panel.
        mailbox.DeleteOrCompose();
        MailComposePanel compose = mailbox.GetComponentInChildren<MailComposePanel>();
        GameObject composer = compose != null ? compose.gameObject : null;
        yield return null;
        Log("compose panel " + (compose != null) + " receiver input " + (compose != null && compose.receiverInput != null));
        // While the receiver is typed the content's frame steps aside (hidden,
        // lifted); it is back in its place once the receiver loses the focus.
        compose.receiverInput.SetSelected(true);
        yield return null;
        yield return null;
        string typing = compose.shiftedWidget.enabled + " " + compose.shiftedWidget.transform.localPosition.y;
        compose.receiverInput.SetSelected(false);
        yield return null;
        yield return null;
        Log("compose frame typing " + typing + " left " + compose.shiftedWidget.enabled + " " + compose.shiftedWidget.transform.localPosition.y);
        compose.receiverInput.SetText("Bob");
        compose.contentInput.SetText("see you <b>soon</b>");
        compose.Send();
        yield return StartCoroutine(Until(() => composer == null));
        Log("composed sent " + (composer == null));
        Log("done");
        Application.Quit();
    }

    static string SwitchImages(PlayerSettingsScreen s)
    {
        return s.switch1OnImage.GetImageName() + "/" + s.switch1OffImage.GetImageName() + " " + s.switch2OnImage.GetImageName() + "/" +
               s.switch2OffImage.GetImageName() + " " + s.switch3OnImage.GetImageName() + "/" + s.switch3OffImage.GetImageName();
    }

    // The settings screen: the first run turns switches 1 and 3 off, picks
    // the owned portrait and renames the player (refusals first); the second
    // run, on the same preferences, shows the switches as they were left.
    IEnumerator Settings()
    {
        yield return StartCoroutine(LogIn());
        ScreenStack stack = ScreenStack.Instance();
        bool second = PlayerPrefs.HasKey(PlayerSwitches.OptionKey("1001"));
        DataTable.Instance().Fill(JsonText.Parse(
            "[{\"key\": \"101\", \"name\": \"A\", \"grade\": 3, \"type\": \"1\"}, {\"key\": \"102\", \"name\": \"B\", \"grade\": 2, \"type\": \"2\"}," +
            " {\"key\": \"103\", \"name\": \"C\", \"grade\": 2, \"type\": \"5\"}, {\"key\": \"104\", \"name\": \"D\", \"grade\": 4, \"type\": \"99\"}]"));
        stack.Open(F.SettingsScreenPath);
        PlayerSettingsScreen settings = null;
        yield return StartCoroutine(Until(() => (settings = Find<PlayerSettingsScreen>()) != null && ProbeSteps.TransitionEnded()));
        yield return null;
        Log("switches " + (second ? "second" : "first") + " " + SwitchImages(settings) + " hint " + settings.hiddenOnStart.gameObject.activeSelf);
        // Each switch's two sides carry their names, the kit's texts.
        Log("switch sides [" + settings.switch1OnImage.GetComponentInChildren<GameTextLabel>().GetText() + "][" +
            settings.switch3OffImage.GetComponentInChildren<GameTextLabel>().GetText() + "]");
        if (second)
        {
            Log("done");
            Application.Quit();
            yield break;
        }
        settings.Switch1Off();
        settings.Switch3Off();
        // The sound levels act at once; the player's option when left.
        Log("at once music " + SoundSettings.GetMusicVolume() + " effects " + SoundSettings.GetEffectVolume() + " option stored " +
            PlayerPrefs.HasKey(PlayerSwitches.OptionKey("1001")));

        // The portrait picker: the own cell and the four cards of portrait
        // types; only the owned card and the own portrait take a tap.
        settings.OpenPortraitPicker();
        PortraitPanel picker = settings.openPanel.GetComponent<PortraitPanel>();
        yield return StartCoroutine(Until(() => picker.grid.transform.childCount > 0));
        yield return null;
        List<string> cells = new List<string>();
        for (int i = 0; i < picker.grid.transform.childCount; ++i)
        {
            Transform t = picker.grid.transform.GetChild(i);
            PortraitCell cell = t.GetComponent<PortraitCell>();
            cells.Add(t.name + "=" + (cell.portraitId.Length > 0 ? cell.portraitId : "-") + (cell.frame.gameObject.activeSelf ? "/" + cell.frame.GetImageName() : ""));
        }
        cells.Sort(string.CompareOrdinal);
        Log("cells " + string.Join(" ", cells.ToArray()));
        foreach (PortraitCell cell in picker.GetComponentsInChildren<PortraitCell>())
            if (cell.name.StartsWith("2" + F.CellSeparator))
                cell.OnClick();
        Log("unowned tap portrait " + PlayerSession.Profile.GetPortraitId());
        foreach (PortraitCell cell in picker.GetComponentsInChildren<PortraitCell>())
            if (cell.portraitId == "101")
                cell.OnClick();
        Log("owned tap portrait " + PlayerSession.Profile.GetPortraitId());
        settings.OnBack();
        yield return null;
        Log("back closes the picker " + (settings.openPanel == null) + " screen open " + (Find<PlayerSettingsScreen>() != null));

        // The name change: a backslash and an empty name are refused here, a
        // taken name by the peer (the panel stays), then a good name.
        settings.OpenNamePanel();
        NameChangePanel names = settings.openPanel.GetComponent<NameChangePanel>();
        yield return null;
        Log("name panel max " + names.nameInput.maxLength + " current [" + names.currentNameLabel.Text + "]");
        string[] typed = { "", "a\\b", "you idiot" };
        foreach (string t in typed)
        {
            names.nameInput.SetText(t);
            names.Submit();
            yield return null;
            yield return null;
            Log("submit [" + t + "] checked " + (string.IsNullOrEmpty(names.checkedName) ? "none" : names.checkedName));
            DismissPopups();
        }
        names.nameInput.SetText("Taken");
        names.Submit();
        yield return StartCoroutine(AwaitDialog());
        dialog.OnButton1();
        yield return StartCoroutine(Until(() => !names.sending));
        yield return null;
        Log("taken panel open " + (names != null) + " name " + PlayerSession.Profile.GetName());
        DismissPopups();
        names.nameInput.SetText(" New Name ");
        names.Submit();
        yield return StartCoroutine(AwaitDialog());
        dialog.OnButton1();
        names.OnConfirmChoice(1);
        yield return StartCoroutine(Until(() => names == null));
        Log("renamed panel closed " + (names == null) + " name [" + PlayerSession.Profile.GetName() + "]");

        // The portrait button beside the open name panel puts the picker in
        // the name panel's place; a second tap keeps the picker it opened.
        settings.OpenNamePanel();
        GameObject namePanel = settings.openPanel;
        settings.OpenPortraitPicker();
        GameObject pickerPanel = settings.openPanel;
        settings.OpenPortraitPicker();
        PortraitPanel swapped = pickerPanel != null ? pickerPanel.GetComponent<PortraitPanel>() : null;
        if (swapped != null)
            yield return StartCoroutine(Until(() => swapped == null || swapped.grid.transform.childCount > 0));
        yield return null;
        Log("portrait beside the name panel picker " + (swapped != null) + " name panel gone " + (namePanel == null) + " kept " +
            (settings.openPanel == pickerPanel));
        settings.OnBack();
        yield return null;
        settings.OnBack();
        yield return null;
        Log("left " + (Find<PlayerSettingsScreen>() == null) + " music " + SoundSettings.GetMusicVolume() + " effects " +
            SoundSettings.GetEffectVolume() + " option " + PlayerPrefs.GetInt(PlayerSwitches.OptionKey("1001"), -1));
        Log("done");
        Application.Quit();
    }

    static string RowNames(GameObject[] rows)
    {
        List<string> names = new List<string>();
        foreach (GameObject row in rows ?? new GameObject[0])
        {
            PlayerRow r = row != null ? row.GetComponent<PlayerRow>() : null;
            names.Add(r != null ? r.playerId + ":" + Text(r.nameLabel) + ":" + Text(r.winRateLabel) : "-");
        }
        return string.Join(" ", names.ToArray());
    }

    // The friend search, the profile panel's remove and battle, the player
    // list and the profile screen.
    IEnumerator More()
    {
        yield return StartCoroutine(LogIn());
        ScreenStack stack = ScreenStack.Instance();
        yield return StartCoroutine(OpenList());
        FriendListScreen list = Find<FriendListScreen>();

        // The search screen's candidates; the own entry and nothing selected
        // send nothing; a candidate gets a friend request.
        list.OpenSearch();
        FriendSearchScreen search = null;
        yield return StartCoroutine(Until(() => (search = Find<FriendSearchScreen>()) != null && search.rows != null && ProbeSteps.TransitionEnded()));
        yield return null;
        Log("search owner " + (search.owner == list.gameObject) + " count [" + Text(search.countLabel) + "] rows " + RowNames(search.rows));
        search.AddSelected();
        yield return null;
        yield return null;
        DismissPopups();
        PlayerRow self = null, eve = null;
        foreach (GameObject row in search.rows)
        {
            PlayerRow r = row.GetComponent<PlayerRow>();
            if (r.playerId == "1001") self = r;
            if (r.playerId == "c1") eve = r;
        }
        self.OnClick();
        search.AddSelected();
        yield return null;
        yield return null;
        DismissPopups();
        eve.OnClick();
        Log("selected " + search.selectedId + " self background " + Image(self.background) + " eve background " + Image(eve.background));
        search.AddSelected();
        yield return StartCoroutine(Until(() => search.selectedId == null || search.selectedId.Length == 0));
        yield return null;
        yield return null;
        DismissPopups();
        Log("added reload " + list.needsReload + " eve background " + Image(eve.background));
        search.searchInput.SetText("Eve ");
        search.Search();
        yield return StartCoroutine(Until(() => ProbeSteps.TransitionEnded()));
        yield return new WaitForSeconds(0.5f);
        Log("search [Eve ] rows " + (search.rows == null ? 0 : search.rows.Length));
        search.searchInput.SetText("Eve");
        search.Search();
        yield return StartCoroutine(Until(() => search.rows != null && search.rows.Length > 0));
        Log("search [Eve] rows " + RowNames(search.rows));
        search.Close();
        yield return StartCoroutine(Until(() => Find<FriendListScreen>() != null && !list.needsReload && Text(list.countLabel).Length > 0 &&
                                                 ProbeSteps.TransitionEnded()));
        yield return null;

        // The profile panel: a dialog answer of 0 sends nothing, 1 removes
        // the friend and the list reloads without them.
        FriendRow bob = list.Slots[1].rowObject.GetComponent<FriendRow>();
        bob.OpenProfile();
        FriendProfilePanel panel = null;
        yield return StartCoroutine(Until(() => (panel = Find<FriendProfilePanel>()) != null && panel.friendUid != null && panel.friendUid.Length > 0));
        panel.AskRemove();
        yield return StartCoroutine(AwaitDialog());
        dialog.OnButton0();
        yield return null;
        Log("remove 0 sends " + panel.removing);
        panel.AskRemove();
        yield return StartCoroutine(AwaitDialog());
        dialog.OnButton1();
        panel.SendRemove(1);
        yield return StartCoroutine(Until(() => Find<FriendListScreen>() != null && ProbeSteps.TransitionEnded() && Text(list.countLabel) == "24" + F.Separator + "26"));
        yield return null;
        Log("removed count [" + Text(list.countLabel) + "] second row " + list.Slots[1].rowObject.GetComponent<FriendRow>().friendUid);

        // The battle: the friend's profile starts one against the friend on
        // the battle screen; it is left at once.
        FriendRow ann = list.Slots[0].rowObject.GetComponent<FriendRow>();
        ann.OpenProfile();
        yield return StartCoroutine(Until(() => (panel = Find<FriendProfilePanel>()) != null && panel.friendUid == "f1"));
        panel.StartBattle();
        FightController fight = null;
        yield return StartCoroutine(Until(() => (fight = Find<FightController>()) != null && fight.mode == 7));
        Log("battle screen " + (fight != null) + " mode " + (fight != null ? fight.mode : -1));
        if (fight != null)
            fight.Leave();
        yield return StartCoroutine(Until(() => Find<FightController>() == null && ProbeSteps.TransitionEnded()));
        if ((panel = Find<FriendProfilePanel>()) != null)
            panel.Close();
        yield return StartCoroutine(Until(() => Find<FriendListScreen>() != null && ProbeSteps.TransitionEnded()));

        // The player list's filter on the kit's option list: three rows with
        // their captions; the list moved by two rows (as a drag does) and
        // its settling centre the third, whose tap keeps the rows of type 2.
        list.OpenRelated();
        PlayerListScreen filtered = null;
        yield return StartCoroutine(Until(() => (filtered = Find<PlayerListScreen>()) != null && filtered.entries != null &&
                                                 filtered.entries.Length > 0 && ProbeSteps.TransitionEnded()));
        // A tap on a row's portrait shows that player's card; a tap on the
        // header's (the player's own) shows none.
        // The screen's blocker stays until its opening has settled.
        yield return StartCoroutine(Until(() => HitName(filtered.entries[0].transform.Find("CardTap")) == "CardTap"));
        Log("card tap " + TapThrough(filtered.entries[0].transform.Find("CardTap")));
        PlayerCardPanel shownCard = null;
        yield return StartCoroutine(Until(() => (shownCard = (PlayerCardPanel)EngineObjectOf(typeof(PlayerCardPanel))) != null));
        yield return null;
        Log("player card " + (shownCard != null ? "[" + shownCard.nameLabel.Text + "] [" + shownCard.levelLabel.Text + "] [" + shownCard.idLabel.Text + "] owner " +
                                                 (shownCard.owner == (object)filtered) : "none"));
        yield return StartCoroutine(Until(() => shownCard == null || HitName(shownCard.transform.Find("OK")) == "OK"));
        Log("card ok " + (shownCard != null ? TapThrough(shownCard.transform.Find("OK")) : "none"));
        yield return StartCoroutine(Frames(3));
        Log("card closed " + (EngineObjectOf(typeof(PlayerCardPanel)) == null));
        // A tap on a row's action button opens the kit's action menu about
        // that row's player: its details choice shows the player's card, its
        // close choice only closes the menu.
        List<string> actions = new List<string>();
        foreach (string choice in new[] { "Show", "Close" })
        {
            yield return StartCoroutine(Until(() => HitName(filtered.entries[0].transform.Find("Actions")) == "Actions"));
            actions.Add(TapThrough(filtered.entries[0].transform.Find("Actions")));
            ActionMenu actionMenu = null;
            yield return StartCoroutine(Until(() => (actionMenu = (ActionMenu)EngineObjectOf(typeof(ActionMenu))) != null));
            yield return StartCoroutine(Until(() => actionMenu == null || HitName(actionMenu.transform.Find(choice)) == choice));
            actions.Add("menu " + (actionMenu != null) + " " + (actionMenu != null ? TapThrough(actionMenu.transform.Find(choice)) : "none"));
            yield return StartCoroutine(Frames(3));
            actions.Add("open " + (EngineObjectOf(typeof(ActionMenu)) != null));
            if (choice == "Show")
            {
                PlayerCardPanel detail = null;
                yield return StartCoroutine(Until(() => (detail = (PlayerCardPanel)EngineObjectOf(typeof(PlayerCardPanel))) != null));
                yield return null;
                actions.Add("card " + (detail != null ? "[" + detail.nameLabel.Text + "]" : "none"));
                if (detail != null)
                    detail.OnConfirm();
                yield return StartCoroutine(Frames(3));
            }
        }
        Log("row actions " + string.Join(" ", actions.ToArray()));
        yield return StartCoroutine(Until(() => HitName(filtered.transform.Find("Own/CardTap")) == "CardTap"));
        Log("own card tap " + TapThrough(filtered.transform.Find("Own/CardTap")));
        yield return StartCoroutine(Frames(10));
        Log("own card shown " + (EngineObjectOf(typeof(PlayerCardPanel)) != null));
        filtered.OpenFilter();
        ItemListBuilder menu = null;
        yield return StartCoroutine(Until(() => (menu = OpenMenu()) != null && menu.rowContainer.transform.childCount == 3));
        yield return null;
        yield return null;
        Log("filter menu " + MenuRows(menu) + " band " + menu.pressTarget.enabled);
        Transform third = menu.rowContainer.transform.GetChild(2);
        third.GetComponent<ItemListRow>().OnPress(true);
        menu.scrollArea.ShiftBy(new Vector3(0f, 2f * menu.rowContainer.cellSizeY, 0f));
        UIChildCentering centring = menu.rowContainer.GetComponent<UIChildCentering>();
        centring.Recentre();
        yield return StartCoroutine(Frames(30));
        Camera camera = UiCamera();
        Vector3 at = camera.WorldToScreenPoint(menu.pressTarget.transform.position);
        RaycastHit hit;
        bool hits = UICamera.CastPointerRay(at, out hit);
        Log("filter centred " + (centring.CentredObject() != null ? centring.CentredObject().GetComponent<ItemListRow>().GetValue().ToString() : "none") +
            " band " + menu.pressTarget.enabled + " tap hits " + (hits ? hit.collider.transform.parent.GetComponent<ItemListRow>().GetValue() + "/" + hit.collider.name : "nothing"));
        Application.CaptureScreenshot("filter.png");
        yield return null;
        LogRect("filterband", menu.pressTarget.gameObject);
        yield return null;
        menu.rowContainer.transform.GetChild(0).Find("Tap").GetComponent<ItemListRowButton>().OnClick();
        yield return null;
        bool stillOpen = OpenMenu() != null;
        third.Find("Tap").GetComponent<ItemListRowButton>().OnClick();
        yield return StartCoroutine(Frames(3));
        List<string> shownRows = new List<string>();
        foreach (PlayerListEntry e in filtered.entries)
            shownRows.Add(e.GetUid() + ":" + e.gameObject.activeSelf);
        Log("filtered rows " + string.Join(" ", shownRows.ToArray()) + " menu open after an uncentred tap " + stillOpen + " after the tap " +
            (OpenMenu() != null));
        filtered.Close();
        yield return StartCoroutine(Until(() => Find<FriendListScreen>() != null && ProbeSteps.TransitionEnded()));

        // A player list left before its answer arrives: the late answer
        // changes nothing.
        list.OpenRelated();
        PlayerListScreen players = null;
        yield return StartCoroutine(Until(() => (players = Find<PlayerListScreen>()) != null));
        players.Close();
        yield return new WaitForSeconds(1f);
        Log("left early top " + stack.Top().name);

        // The player list with only the own record: the header, no rows.
        list.OpenRelated();
        yield return StartCoroutine(Until(() => (players = Find<PlayerListScreen>()) != null && players.ownNameLabel.Text.Length > 0));
        yield return null;
        Log("players header [" + players.ownNameLabel.Text + "] [" + players.ownLevelLabel.Text + "] [" + players.ownRateLabel.Text + "] rows " +
            players.entries.Length + " children " + players.entryGrid.transform.childCount);
        players.Close();
        yield return StartCoroutine(Until(() => Find<FriendListScreen>() != null && ProbeSteps.TransitionEnded()));

        // The profile screen and its row of cards.
        stack.Open(F.ProfileScreenPath);
        ProfileScreen profile = null;
        yield return StartCoroutine(Until(() => (profile = Find<ProfileScreen>()) != null && profile.cards != null && ProbeSteps.TransitionEnded()));
        List<string> placed = new List<string>();
        foreach (GameObject card in profile.cards)
            placed.Add(card.name + "@" + N(card.transform.localPosition.x) + "," + N(card.transform.localPosition.y) + "[" +
                       card.GetComponent<ProfileCard>().nameLabel.Text + "]");
        // A second answer replaces the cards of the first.
        profile.Refresh();
        yield return StartCoroutine(Until(() => ProbeSteps.TransitionEnded()));
        yield return new WaitForSeconds(0.5f);
        int profileCards = 0;
        foreach (ProfileCard c in profile.GetComponentsInChildren<ProfileCard>())
            ++profileCards;
        Log("profile again cards " + profileCards);
        Log("profile [" + profile.nameLabel.Text + "] [" + profile.textALabel.Text + "] emblem " + profile.typeEmblem.GetImageName() + " content " +
            profile.contentC.activeSelf + " cards " + string.Join(" ", placed.ToArray()));

        // The profile's two screens: the share reward screen over it; then,
        // from a profile opened on the first screen, the player's settings.
        profile.OpenSecond();
        yield return StartCoroutine(Until(() => Find<ShareRewardScreen>() != null && ProbeSteps.TransitionEnded()));
        Log("profile second top " + stack.Top().name);
        stack.BackToFirst();
        yield return StartCoroutine(Until(() => stack.screens.Count == 1 && ProbeSteps.TransitionEnded()));
        stack.Open(F.ProfileScreenPath);
        yield return StartCoroutine(Until(() => (profile = Find<ProfileScreen>()) != null && ProbeSteps.TransitionEnded()));
        profile.OpenFirst();
        yield return StartCoroutine(Until(() => Find<PlayerSettingsScreen>() != null && ProbeSteps.TransitionEnded()));
        Log("profile first top " + stack.Top().name + " below " + stack.screens[stack.screens.Count - 2].name);
        Log("done");
        Application.Quit();
    }

    // Broken answers at the peer: a friend list with bad elements, a
    // mailbox shown for composing only, a refused delete, a portrait list
    // with elements that name no card; then the session's reset.
    IEnumerator Broken()
    {
        yield return StartCoroutine(LogIn());
        ScreenStack stack = ScreenStack.Instance();
        yield return StartCoroutine(OpenList());
        FriendListScreen list = Find<FriendListScreen>();
        List<string> shown = new List<string>();
        foreach (FriendListSlot slot in list.Slots)
        {
            FriendRow row = slot.rowObject.GetComponent<FriendRow>();
            shown.Add(slot.rowObject.activeSelf ? row.friendUid + ":" + Text(row.nameLabel) : "h");
        }
        Log("bad list count [" + Text(list.countLabel) + "] rows " + string.Join(" ", shown.ToArray()));
        // A profile answer the list did not ask for (the session's periodic
        // refresh, refused) neither closes it nor joins a later load early.
        Response refusedProfile = new Response();
        refusedProfile.SetRoot(JsonText.Parse("{\"" + ProtocolNames.Members.Code + "\": 0, \"" + ProtocolNames.Members.Message + "\": \"down\"}"));
        Messaging.Broadcast(ProtocolNames.Messages.OnPlayer, refusedProfile);
        yield return StartCoroutine(Frames(10));
        bool open = list != null && stack.Top() == list.gameObject;
        Log("unasked profile list open " + open + " joined " + (open && list.join.profileArrived));
        if (!open)
        {
            Log("done");
            Application.Quit();
            yield break;
        }
        list.Close();
        yield return StartCoroutine(Until(() => Find<FriendListScreen>() == null && ProbeSteps.TransitionEnded()));

        // Shown only to compose, the mailbox loads no list: the profile's
        // unread count stays as the server gave it.
        int before = PlayerSession.Profile.GetTopDecorationCount();
        PlayerSession.openComposer = true;
        stack.Open(F.MailboxScreenPath);
        MailboxScreen mailbox = null;
        yield return StartCoroutine(Until(() => (mailbox = Find<MailboxScreen>()) != null && mailbox.GetComponentInChildren<MailComposePanel>() != null));
        yield return null;
        yield return null;
        int shownCompose = PlayerSession.Profile.GetTopDecorationCount();
        mailbox.Back();
        yield return StartCoroutine(Until(() => Find<MailboxScreen>() == null && ProbeSteps.TransitionEnded()));
        PlayerSession.openComposer = false;
        Log("compose only unread " + before + " -> " + shownCompose + " -> " + PlayerSession.Profile.GetTopDecorationCount());

        // A delete the server refuses keeps the mail and is not logged as
        // done.
        stack.Open(F.MailboxScreenPath);
        yield return StartCoroutine(Until(() => (mailbox = Find<MailboxScreen>()) != null && mailbox.mailObjects != null && ProbeSteps.TransitionEnded()));
        mailbox.mailObjects[0].GetComponent<MailEntry>().OnClick();
        yield return null;
        mailbox.DeleteOrCompose();
        yield return StartCoroutine(Until(() => !mailbox.deleting && ProbeSteps.TransitionEnded()));
        Log("refused delete rows " + mailbox.RowCount() + " detail " + mailbox.detailView.activeSelf);
        mailbox.Close();
        yield return StartCoroutine(Until(() => Find<MailboxScreen>() == null && ProbeSteps.TransitionEnded()));

        // Owned portraits that are null, objects or arrays name no card.
        DataTable.Instance().Fill(JsonText.Parse(
            "[{\"key\": \"101\", \"name\": \"A\", \"grade\": 3, \"type\": \"1\"}, {\"key\": \"102\", \"name\": \"B\", \"grade\": 2, \"type\": \"2\"}]"));
        stack.Open(F.SettingsScreenPath);
        PlayerSettingsScreen settings = null;
        yield return StartCoroutine(Until(() => (settings = Find<PlayerSettingsScreen>()) != null && ProbeSteps.TransitionEnded()));
        settings.OpenPortraitPicker();
        PortraitPanel picker = settings.openPanel.GetComponent<PortraitPanel>();
        yield return StartCoroutine(Until(() => picker.grid.transform.childCount > 0 && ProbeSteps.TransitionEnded()));
        yield return null;
        List<string> cells = new List<string>();
        foreach (PortraitCell cell in picker.GetComponentsInChildren<PortraitCell>())
            cells.Add(cell.name + "=" + (cell.portraitId.Length > 0 ? cell.portraitId : "-"));
        cells.Sort(string.CompareOrdinal);
        Log("bad portraits cells " + string.Join(" ", cells.ToArray()) + " arranged " + picker.grid.sortByName);
        settings.OnBack();
        settings.OnBack();
        yield return StartCoroutine(Until(() => Find<PlayerSettingsScreen>() == null && ProbeSteps.TransitionEnded()));

        // A reset session keeps none of this player's friends.
        PlayerSession.Instance().Reset();
        Log("reset friends " + (PlayerSession.Friends == null ? "none" : PlayerSession.Friends.Count().ToString()));
        Log("done");
        Application.Quit();
    }

    // A friend list whose list answer fails closes again.
    IEnumerator Failing()
    {
        yield return StartCoroutine(LogIn());
        ScreenStack.Instance().Open(F.ListScreenPath);
        yield return StartCoroutine(Until(() => Find<FriendListScreen>() != null));
        yield return StartCoroutine(Until(() => Find<FriendListScreen>() == null));
        GameObject top = ScreenStack.Instance().Top();
        Log("after the failed list top " + (top != null ? top.name : "none") + " overlay " + ScreenStack.Instance().IsTransitionRunning());
        Log("done");
        Application.Quit();
    }
}
