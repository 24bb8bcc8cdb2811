using System;
using System.Collections;
using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using F = ProtocolNames.Friends;
using static ProbeSteps;

// One of two players of one playable world, each in a player process of its
// own (KORVA_TWO_PLAYERS names which: "first" or "second", and the accounts
// both log in with). Both log in through the platform and the game server,
// create their roles and open the home screen, whose chat logs in at the
// world's socket channel. The second player says hello in the world channel
// until the first one's friend request reaches it; the first player taps
// the sender's name in its chat line, gets the player-action popup, taps its
// friend button, then opens the popup again for the player's card. The
// second player accepts the request in the friend request screen. The first
// player creates a group; the second applies; the first accepts. Each logs
// ("TwoPlayers <what>") what it saw; the peers' records show the rest.
// Before all that the first player writes the second a mail in its
// mailbox's form (both fields typed through the run's input and the
// on-screen keyboard); the second, once the world has it, opens its mailbox from
// home and finds the mail's row. Screenshots: actions.png (the
// player-action popup), info.png (the player's card), requests.png (the
// request from the first player), friends.png (the friend list with the
// other player) and mail.png (the second player's mailbox).
public class TwoPlayersProbe : MonoBehaviour
{
    public const string GroupName = "Lantern";
    public const string Hello = "hello from Borin";
    public const string MailText = "see you at the gate";

    static void Log(string line) { Console.WriteLine("TwoPlayers " + line); }

    void Start()
    {
        string[] parts = (Environment.GetEnvironmentVariable("KORVA_TWO_PLAYERS") ?? "").Split(' ');
        if (parts.Length != 5)
        {
            Log("needs KORVA_TWO_PLAYERS=\"first|second account password role other-role\"");
            Application.Quit();
            return;
        }
        StartCoroutine(Run(parts[0] == "first", parts[1], parts[2], parts[3], parts[4]));
    }

    void Update() { Pace(); }

    // The last answer of the game server to a form, waited for (bounded):
    // its success and its data, read in the callback (the requester's
    // answer object is shared by all its answers).
    static bool succeeded;
    static JsonData answerData;

    static IEnumerator Ask(string path, params string[] fields)
    {
        MultipartForm form = new MultipartForm();
        for (int i = 0; i + 1 < fields.Length; i += 2)
            form.AddField(fields[i], fields[i + 1]);
        bool got = false;
        succeeded = false;
        answerData = null;
        HttpRequester.Instance().Send(path, form, a => {
            succeeded = a.IsSuccess();
            answerData = a.GetData();
            got = true;
        });
        return Until(() => got);
    }

    static bool Succeeded() { return succeeded; }

    static JsonData ListIn(string member)
    {
        JsonData data = answerData;
        return data != null && data.IsObject() && data.HasKey(member) ? data.Find(member) : null;
    }

    // The id of the entry of that name in a friend-record list, or null.
    static string IdOf(JsonData list, string name)
    {
        for (int i = 0; list != null && i < list.Count(); ++i)
            if (RecordRead.TextOrEmpty(list.ItemAt(i), F.Name) == name)
                return RecordRead.TextOrEmpty(list.ItemAt(i), F.Uid);
        return null;
    }

    IEnumerator Run(bool first, string account, string password, string role, string other)
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null));
        PlatformResult login = null;
        PlatformClient.LoginFlow(account, password, "", r => login = r);
        yield return StartCoroutine(Until(() => login != null));
        Log("login " + (login != null ? login.code.ToString() : "none"));
        yield return StartCoroutine(Ask(ProtocolNames.Paths.RoleCreate, ProtocolNames.Role.NameField, role));
        Log("role " + Succeeded());
        ScreenStack stack = ScreenStack.Instance();
        stack.Open(ProtocolNames.Screens.HomeScreen);
        HomeScreen home = null;
        yield return StartCoroutine(Until(() => (home = Top<HomeScreen>()) != null && home.LoadDone));
        yield return StartCoroutine(Until(() => ChatCenter.Instance().loggedIn));
        ServerNoticePopup notice = null;
        yield return StartCoroutine(AwaitHomeNotice(home, n => notice = n));
        if (notice != null)
            notice.OnConfirm();
        yield return StartCoroutine(Frames(10));
        // Popups the home screen put up (a notice, an error) are closed as a
        // player would close them.
        for (int i = 0; i < 10 && stack.popupQueue.Count > 0; ++i)
        {
            GameObject front = stack.popupQueue.Peek();
            PopupPanel panel = front != null ? front.GetComponentInChildren<PopupPanel>() : null;
            Log("closed popup " + (front != null ? front.name : "none"));
            if (panel != null)
                panel.OnBackKey(false);
            else
                stack.ClosePopup(front);
            yield return null;
        }
        PlayerProfile profile = PlayerSession.Profile;
        Log("home " + (home != null && home.LoadDone) + " chat " + ChatCenter.Instance().loggedIn + " name " +
            (profile != null ? RecordRead.TextOrEmpty(profile.record.node, ProtocolNames.Records.PeerName) : "(no profile)"));
        home.chat.ShowPanel();
        if (first)
            yield return StartCoroutine(First(home, other));
        else
            yield return StartCoroutine(Second(home, other));
        Log("done");
        Application.Quit();
    }

    // --- the first player ---------------------------------------------------

    IEnumerator First(HomeScreen home, string other)
    {
        ChatScreen chat = home.chat;
        yield return StartCoroutine(SendMail(home, other));
        chat.ShowPanel();
        ChatLine line = null;
        RichTextLink link = null;
        yield return StartCoroutine(Until(() => (line = LineFrom(chat, other, out link)) != null));
        Log("line from " + other + " " + (line != null ? line.message.text + " sender " + line.message.senderName : "none"));
        if (line == null)
            yield break;
        string otherId = line.message.senderId;

        // The tap on the sender's name opens the player-action popup.
        yield return StartCoroutine(OpenActions(line, link));
        PlayerActionsPopup actions = Popup<PlayerActionsPopup>();
        Log("actions " + (actions != null) + " name [" + (actions != null ? actions.nameLabel.Text : "") + "] labels " + Labels(actions));
        if (actions == null)
            yield break;
        LogRect("actions.friend", actions.transform.Find("Friend/Frame"));
        LogRect("actions.panel", actions.transform.Find("Panel"));
        yield return null;
        Application.CaptureScreenshot("actions.png");
        yield return null;
        Log("friend tap " + TapThrough(actions.transform.Find("Friend")));
        yield return StartCoroutine(Until(() => Popup<PlayerActionsPopup>() == null && ProbeSteps.TransitionEnded()));

        // The player's card, through the popup's third button.
        yield return StartCoroutine(OpenActions(line, link));
        actions = Popup<PlayerActionsPopup>();
        Log("info tap " + (actions != null ? TapThrough(actions.transform.Find("Info")) : "no popup"));
        PlayerCardPanel card = null;
        yield return StartCoroutine(Until(() => (card = Popup<PlayerCardPanel>()) != null));
        yield return null;
        Log("card " + (card != null ? "[" + card.nameLabel.Text + "] [" + card.idLabel.Text + "] id " + (card.idLabel.Text == otherId) : "none"));
        if (card != null)
        {
            LogRect("info.panel", card.transform.Find("Panel"));
            GameTextLabel idCaption = card.transform.Find("IdCaption") != null ? card.transform.Find("IdCaption").GetComponent<GameTextLabel>() : null;
            Log("card id caption [" + (idCaption != null ? idCaption.GetText() : "") + "]");
            LogRect("info.idcaption", card.transform.Find("IdCaption"));
            Application.CaptureScreenshot("info.png");
            yield return null;
            Log("card close " + TapThrough(card.transform.Find("OK")));
        }

        // The other player accepts: the friend list shows it.
        yield return StartCoroutine(PollFriends(other));
        ScreenStack.Instance().Open(F.ListScreenPath);
        FriendListScreen list = null;
        yield return StartCoroutine(Until(() => (list = Top<FriendListScreen>()) != null && list.Slots.Count > 0 &&
                                                 list.Slots[0].rowObject.activeSelf &&
                                                 !string.IsNullOrEmpty(list.Slots[0].rowObject.GetComponent<FriendRow>().friendUid) &&
                                                 ProbeSteps.TransitionEnded()));
        yield return null;
        FriendRow row = list != null ? list.Slots[0].rowObject.GetComponent<FriendRow>() : null;
        Log("friend row " + (row != null ? row.friendUid + " [" + Text(row.nameLabel) + "] other " + (row.friendUid == otherId) : "none"));
        if (row != null)
            Log("rect friends.name " + ScreenRectAround(row.nameLabel.transform, 160, 26));
        Application.CaptureScreenshot("friends.png");
        yield return null;
        ScreenStack.Instance().Back(list.gameObject);

        // A group of the first player, made by taps: the main menu's Group,
        // the hub's create tab, the name typed, a kind, Create and the
        // question's Yes. The second player's application is accepted, once
        // it came, in the applications screen of the members tab.
        GroupHubScreen hub = null;
        yield return StartCoroutine(OpenGroupHub(h => hub = h));
        Log("create tab " + TapThrough(Deep(hub != null ? hub.transform : null, "TabCreate")));
        Transform nameEntry = null;
        yield return StartCoroutine(Until(() => (nameEntry = Deep(hub != null ? hub.transform : null, "Name", typeof(UITextEntry))) != null && ProbeSteps.TransitionEnded(), 20));
        Log("name tap " + TapThrough(nameEntry));
        if (nameEntry != null)
            nameEntry.GetComponent<UITextEntry>().SetText(GroupName);
        yield return StartCoroutine(Frames(3));
        Log("kind tap " + TapThrough(Deep(hub != null ? hub.transform : null, ProtocolNames.Groups.KindButtonB)));
        Log("create tap " + TapThrough(Deep(hub != null ? hub.transform : null, "Create", typeof(UITriggerMessage))));
        Transform yes = null;
        yield return StartCoroutine(Until(() => (yes = FrontNamed("Yes")) != null && ProbeSteps.TransitionEnded(), 20));
        Log("yes tap " + TapThrough(yes));
        SessionExtra record = null;
        yield return StartCoroutine(Until(() => (record = PlayerSession.Instance().Group) != null && record.node != null &&
                                                 RecordRead.TextOrEmpty(record.node, ProtocolNames.Groups.RecordName) == GroupName &&
                                                 ProbeSteps.TransitionEnded(), 30));
        Log("group created " + (record != null && RecordRead.TextOrEmpty(record.node, ProtocolNames.Groups.RecordName) == GroupName));
        // The application reaches the peer from the other process.
        bool applied = false;
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (!applied && clock.Elapsed.TotalSeconds < WaitSeconds)
        {
            yield return StartCoroutine(Ask(ProtocolNames.Paths.GroupApplies));
            JsonData askers = ListIn(ProtocolNames.Groups.ApplicantList);
            applied = askers != null && askers.Count() > 0;
            for (int i = 0; i < 20 && !applied; ++i)
            {
                Waiting();
                yield return null;
            }
        }
        // The list tab shows the member's tabs (the create tab stays the
        // current one after the hub's reload).
        Log("list tab " + TapThrough(Deep(hub != null ? hub.transform : null, "TabList")));
        yield return StartCoroutine(Until(() => Deep(hub != null ? hub.transform : null, "TabMembers") != null && ProbeSteps.TransitionEnded(), 20));
        yield return StartCoroutine(Frames(10));
        Log("members tap " + TapThrough(Deep(hub != null ? hub.transform : null, "TabMembers")));
        Transform applications = null;
        yield return StartCoroutine(Until(() => (applications = Deep(hub != null ? hub.transform : null, "Applications")) != null && ProbeSteps.TransitionEnded(), 20));
        yield return StartCoroutine(Frames(10));
        Log("applications tap " + TapThrough(applications));
        GroupApplicationPanel panel = null;
        yield return StartCoroutine(Until(() => (panel = Top<GroupApplicationPanel>()) != null && panel.rowGrid != null &&
                                                 panel.rowGrid.transform.childCount > 0 && ProbeSteps.TransitionEnded(), 30));
        yield return StartCoroutine(Frames(10));
        Transform applicant = panel != null && panel.rowGrid.transform.childCount > 0 ? panel.rowGrid.transform.GetChild(0) : null;
        Log("applicant tap " + TapThrough(applicant));
        yield return StartCoroutine(Frames(5));
        Log("accept tap " + TapThrough(panel != null ? panel.acceptButton.transform : null));
        bool accepted = false;
        clock = System.Diagnostics.Stopwatch.StartNew();
        while (!accepted && clock.Elapsed.TotalSeconds < WaitSeconds)
        {
            yield return StartCoroutine(Ask(ProtocolNames.Paths.GroupMembersList));
            JsonData members = ListIn(ProtocolNames.Groups.MemberList);
            for (int i = 0; members != null && i < members.Count(); ++i)
                accepted |= RecordRead.TextOrEmpty(members.ItemAt(i), ProtocolNames.Groups.MemberId) == otherId;
            for (int i = 0; i < 20 && !accepted; ++i)
            {
                Waiting();
                yield return null;
            }
        }
        Log("application accepted " + accepted);
    }

    // The mailbox from home's mail button; the list view's Back leaves it.
    IEnumerator OpenMailbox(HomeScreen home, Action<MailboxScreen> opened)
    {
        if (home.chat != null && home.chat.IsShown())
            home.chat.HidePanel();
        yield return StartCoroutine(Until(() => Deep(home.transform, "Tabs") != null && ProbeSteps.TransitionEnded(), 20));
        yield return StartCoroutine(Frames(10));
        Log("mail tap " + TapThrough(Deep(home.transform, "Tabs")));
        MailboxScreen mailbox = null;
        yield return StartCoroutine(Until(() => (mailbox = FindObjectOfType(typeof(MailboxScreen)) as MailboxScreen) != null &&
                                                 mailbox.mailObjects != null && ProbeSteps.TransitionEnded(), 20));
        yield return StartCoroutine(Frames(10));
        opened(mailbox);
    }

    // The mailbox's row of a mail from the player of that name, or null.
    static MailEntry MailRowFrom(MailboxScreen mailbox, string name)
    {
        foreach (GameObject o in mailbox != null && mailbox.mailObjects != null ? mailbox.mailObjects : new GameObject[0])
        {
            MailEntry entry = o != null && o.activeInHierarchy ? o.GetComponent<MailEntry>() : null;
            if (entry != null && RecordRead.TextOrEmpty(entry.mail, ProtocolNames.Mail.Sender) == name)
                return entry;
        }
        return null;
    }

    // The screen's own Back button (each mail row has a backdrop of that
    // name too).
    static Transform MailboxBack(MailboxScreen mailbox)
    {
        return mailbox != null ? mailbox.transform.Find("Back") : null;
    }

    IEnumerator LeaveMailbox(MailboxScreen mailbox)
    {
        // Once the rows are laid out the ray at Back reaches it.
        yield return StartCoroutine(UntilTakesTaps(() => MailboxBack(mailbox), 20));
        Log("mailbox back " + TapThrough(MailboxBack(mailbox)));
        yield return StartCoroutine(Until(() => Top<HomeScreen>() != null && ProbeSteps.TransitionEnded(), 20));
        yield return StartCoroutine(Frames(10));
    }

    // A mail to the other player by its name, written in the mailbox's
    // form and sent by its Send, as a player writes one.
    IEnumerator SendMail(HomeScreen home, string other)
    {
        MailboxScreen mailbox = null;
        yield return StartCoroutine(OpenMailbox(home, m => mailbox = m));
        Log("compose tap " + TapThrough(Deep(mailbox != null ? mailbox.transform : null, "Delete")));
        MailComposePanel form = null;
        yield return StartCoroutine(Until(() => (form = FindObjectOfType(typeof(MailComposePanel)) as MailComposePanel) != null, 20));
        yield return StartCoroutine(Frames(5));
        // The two fields are typed as a player types them: the run's input
        // taps each field where its box lies (the box is logged for the
        // test to check the taps' point), the on-screen keyboard comes up,
        // the input types the text and presses Done. The form's lines say
        // when the input may go on.
        LogBox("mail.receiver", form.receiverCollider);
        LogBox("mail.content", form.contentCollider);
        Log("compose form up");
        yield return StartCoroutine(TypedByKeyboard(form.receiverInput, "receiver"));
        yield return StartCoroutine(TypedByKeyboard(form.contentInput, "content"));
        yield return StartCoroutine(Frames(5));
        Log("mail typed [" + form.receiverInput.GetText() + "] [" + form.contentInput.GetText() + "]");
        Log("send mail tap " + TapThrough(Deep(form.transform, "Send")));
        Transform ok = null;
        yield return StartCoroutine(Until(() => (ok = FrontNamed("OK")) != null && Popup<TwoLabelPanel>() != null && ProbeSteps.TransitionEnded(), 20));
        yield return StartCoroutine(Frames(5));
        Log("mail sent " + (ok != null) + " " + Labels(Popup<TwoLabelPanel>()));
        Log("mail sent tap " + TapThrough(ok));
        yield return StartCoroutine(Until(() => FindObjectOfType(typeof(MailComposePanel)) == null && Popup<TwoLabelPanel>() == null, 20));
        yield return StartCoroutine(LeaveMailbox(mailbox));
    }

    // Until the entry's on-screen keyboard is up (the input's tap on the
    // field) and then done (the input's text typed and its Done pressed),
    // each logged: "<what> keyboard up <True|False>", "<what> typed [text]".
    IEnumerator TypedByKeyboard(UITextEntry entry, string what)
    {
        yield return StartCoroutine(Until(() => entry.IsSelected() && entry.keyboard != null, 30));
        Log(what + " keyboard up " + (entry.IsSelected() && entry.keyboard != null));
        yield return StartCoroutine(Until(() => !entry.IsSelected(), 30));
        yield return StartCoroutine(Frames(3));
        Log(what + " typed [" + entry.GetText() + "]");
    }

    // "rect <what> <l t r b>": the box collider's screen rectangle (top-left
    // origin), where a tap reaches it.
    static void LogBox(string what, BoxCollider box)
    {
        Camera camera = UiCamera();
        if (box == null || camera == null)
        {
            Log("rect " + what + " none");
            return;
        }
        Transform t = box.transform;
        Vector3 a = camera.WorldToScreenPoint(t.TransformPoint(box.center + new Vector3(-box.size.x / 2f, box.size.y / 2f, 0f)));
        Vector3 b = camera.WorldToScreenPoint(t.TransformPoint(box.center + new Vector3(box.size.x / 2f, -box.size.y / 2f, 0f)));
        Log("rect " + what + " " + N(Mathf.Min(a.x, b.x)) + " " + N(Screen.height - Mathf.Max(a.y, b.y)) + " " + N(Mathf.Max(a.x, b.x)) + " " +
            N(Screen.height - Mathf.Min(a.y, b.y)));
    }

    // The other player's mail in the mailbox: its row, unread, with the
    // sender's name and the text.
    IEnumerator ReadMail(HomeScreen home, string other)
    {
        bool arrived = false;
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (!arrived && clock.Elapsed.TotalSeconds < WaitSeconds)
        {
            yield return StartCoroutine(Ask(ProtocolNames.Paths.MailList));
            for (int i = 0; answerData != null && answerData.IsArray() && i < answerData.Count(); ++i)
                arrived |= RecordRead.TextOrEmpty(answerData.ItemAt(i), ProtocolNames.Mail.Sender) == other;
            for (int i = 0; i < 20 && !arrived; ++i)
            {
                Waiting();
                yield return null;
            }
        }
        Log("mail at the world " + arrived);
        MailboxScreen mailbox = null;
        yield return StartCoroutine(OpenMailbox(home, m => mailbox = m));
        MailEntry entry = null;
        yield return StartCoroutine(Until(() => (entry = MailRowFrom(mailbox, other)) != null, 20));
        string row = "none";
        if (entry != null)
        {
            row = "[" + (entry.previewLabel != null ? entry.previewLabel.Text.Replace("\n", "|") : "") + "] " +
                  (entry.GetState() == ProtocolNames.Codes.MailUnread ? "unread" : "read") + " " +
                  (entry.stateImage != null ? entry.stateImage.GetImageName() : "");
            // The preview's text starts at its point and runs right.
            if (entry.previewLabel != null)
            {
                Vector3 p = ScreenPoint(entry.previewLabel.transform);
                Log("rect mail.row " + (int)p.x + " " + ((int)p.y - 12) + " " + ((int)p.x + 220) + " " + ((int)p.y + 12));
            }
        }
        Log("mail from " + other + " " + row);
        Application.CaptureScreenshot("mail.png");
        yield return StartCoroutine(Frames(3));
        yield return StartCoroutine(LeaveMailbox(mailbox));
        home.chat.ShowPanel();
    }

    // The group hub by taps from home: the main menu, its Group.
    IEnumerator OpenGroupHub(Action<GroupHubScreen> opened)
    {
        yield return StartCoroutine(Until(() => Top<HomeScreen>() != null && ProbeSteps.TransitionEnded(), 20));
        // A notice left over home (the friend accept's) is closed as a
        // player closes it.
        ScreenStack stack = ScreenStack.Instance();
        for (int i = 0; i < 10 && stack.popupQueue.Count > 0; ++i)
        {
            GameObject front = stack.popupQueue.Peek();
            PopupPanel panel = front != null ? front.GetComponentInChildren<PopupPanel>() : null;
            Transform ok = front != null ? Deep(front.transform, "OK") : null;
            if (ok != null)
                Log("popup tap " + TapThrough(ok));
            else if (panel != null)
                panel.OnBackKey(false);
            else
                stack.ClosePopup(front);
            yield return StartCoroutine(Frames(10));
        }
        HomeScreen home = Top<HomeScreen>();
        if (home != null && home.chat != null && home.chat.IsShown())
            home.chat.HidePanel();
        yield return StartCoroutine(Until(() => Deep(home != null ? home.transform : null, "Hub") != null, 20));
        yield return StartCoroutine(Frames(20));
        Log("menu tap " + TapThrough(Deep(home != null ? home.transform : null, "Hub")));
        MenuHubScreen menu = null;
        yield return StartCoroutine(Until(() => (menu = Top<MenuHubScreen>()) != null && ProbeSteps.TransitionEnded(), 20));
        Log("group tap " + TapThrough(Deep(menu != null ? menu.transform : null, "ScreenG")));
        GroupHubScreen hub = null;
        yield return StartCoroutine(Until(() => (hub = Top<GroupHubScreen>()) != null && hub.currentTab != null &&
                                                 ProbeSteps.TransitionEnded(), 30));
        yield return StartCoroutine(Frames(10));
        opened(hub);
    }

    // The first active object of that name below root (with a component of
    // the type, when given), or null.
    static Transform Deep(Transform root, string name, Type component = null)
    {
        if (root == null)
            return null;
        foreach (Transform t in root.GetComponentsInChildren<Transform>())
            if (t.name == name && t.gameObject.activeInHierarchy && (component == null || t.GetComponent(component) != null))
                return t;
        return null;
    }

    // The active object of that name on the front popup, or null.
    static Transform FrontNamed(string name)
    {
        ScreenStack stack = ScreenStack.Instance();
        GameObject front = stack.popupQueue.Count > 0 ? stack.popupQueue.Peek() : null;
        Transform found = Deep(front != null ? front.transform : null, name);
        return found != null ? found : Deep(stack.Top() != null ? stack.Top().transform : null, name);
    }

    IEnumerator PollFriends(string other)
    {
        bool found = false;
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (!found && clock.Elapsed.TotalSeconds < WaitSeconds)
        {
            yield return StartCoroutine(Ask(ProtocolNames.Paths.FriendList));
            found = IdOf(ListIn(F.ListMember), other) != null;
            for (int i = 0; i < 20 && !found; ++i)
            {
                Waiting();
                yield return null;
            }
        }
        Log("friends with " + other + " " + found);
    }

    // A line of the chat from the player of that name, and its player link.
    static ChatLine LineFrom(ChatScreen chat, string name, out RichTextLink link)
    {
        link = null;
        if (chat == null || chat.lines == null)
            return null;
        foreach (ChatLine line in chat.lines)
            if (line != null && line.message != null && line.message.senderName == name)
                foreach (RichTextLink l in line.GetComponentsInChildren<RichTextLink>())
                    if (l.linkText.StartsWith(ProtocolNames.Screens.LinkPlayer))
                    {
                        link = l;
                        return line;
                    }
        return null;
    }

    // A tap through the raycast at the sender's name link of the line
    // ("link tap hits <what>"), whose click sends the label its link
    // message; until the player-action popup is up (bounded).
    IEnumerator OpenActions(ChatLine line, RichTextLink link)
    {
        yield return StartCoroutine(Until(() => ProbeSteps.TransitionEnded(), 20));
        Log("link tap " + TapThrough(link.transform));
        yield return StartCoroutine(Until(() => Popup<PlayerActionsPopup>() != null, 20));
        yield return null;
    }

    static T Popup<T>() where T : Component
    {
        foreach (GameObject popup in ScreenStack.Instance().popupQueue)
            if (popup != null && popup.GetComponentInChildren<T>() != null)
                return popup.GetComponentInChildren<T>();
        return null;
    }

    static string Labels(Component popup)
    {
        if (popup == null)
            return "";
        List<string> texts = new List<string>();
        foreach (GameTextLabel label in popup.GetComponentsInChildren<GameTextLabel>())
            texts.Add("[" + label.GetProcessedText() + "]");
        return string.Join(" ", texts.ToArray());
    }

    // The number of drawn labels below the component and the names of those
    // whose stored texture coordinates differ from the same label laid out now.
    static string StaleGlyphs(Component screen)
    {
        if (screen == null)
            return "0 labels, stale [no screen]";
        int drawn = 0;
        List<string> stale = new List<string>();
        foreach (UITextWidget label in screen.GetComponentsInChildren<UITextWidget>())
        {
            GrowList<Vector2> held = label.FillBuffer.uvs;
            if (!label.FillBuffer.HasGeometry())
                continue;
            ++drawn;
            GrowList<Vector2> uvs = new GrowList<Vector2>();
            label.FillGeometry(new GrowList<Vector3>(), uvs, new GrowList<Color32>());
            bool same = uvs.count == held.count;
            for (int i = 0; same && i < uvs.count; ++i)
                same = uvs[i] == held[i];
            if (!same)
                stale.Add(label.Text);
        }
        return drawn + " labels, stale [" + string.Join("|", stale.ToArray()) + "]";
    }

    static string Text(GameObject o)
    {
        UITextWidget w = o != null ? o.GetComponent<UITextWidget>() : null;
        return w != null ? w.Text : "(none)";
    }

    static void LogRect(string what, Transform t) { Log("rect " + what + " " + ScreenRect(t)); }

    // --- the second player --------------------------------------------------

    IEnumerator Second(HomeScreen home, string other)
    {
        // Hello in the world channel until the other player's request is in:
        // the line goes into the entry of home's chat panel (shown over home
        // by then) and the panel's Send sends it, as a player sends one.
        ChatScreen chat = home.chat;
        Log("chat shown " + chat.isShown);
        // A line of blanks typed and sent is an empty message: Send sends
        // nothing and the entry keeps what was typed.
        chat.input.SetText("   ");
        string blankTap = TapThrough(chat.transform.Find("Send"));
        yield return null;
        Log("blank send " + blankTap + " entry [" + chat.input.GetText() + "]");
        string otherId = null;
        string sendTap = "";
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (otherId == null && clock.Elapsed.TotalSeconds < WaitSeconds)
        {
            chat.input.SetText(Hello);
            string tap = TapThrough(chat.transform.Find("Send"));
            if (sendTap.Length == 0)
                sendTap = tap + " entry [" + chat.input.GetText() + "]";
            yield return StartCoroutine(Ask(ProtocolNames.Paths.FriendRequests));
            otherId = IdOf(ListIn(F.RequestMember), other);
            for (int i = 0; i < 40 && otherId == null; ++i)
            {
                Waiting();
                yield return null;
            }
        }
        Log("chat send " + sendTap);
        Log("request from " + other + " " + (otherId != null));
        // The other player's mail, sent before its request.
        yield return StartCoroutine(ReadMail(home, other));

        // The friend table as the friend list loads it, then the request
        // screen: the row of the other player, then accept.
        PlayerSession.RequestFriendList();
        yield return StartCoroutine(Until(() => PlayerSession.Friends != null));
        ScreenStack.Instance().Open(F.RequestScreenPath);
        FriendRequestScreen requests = null;
        yield return StartCoroutine(Until(() => (requests = Top<FriendRequestScreen>()) != null && requests.rowObjects != null &&
                                                 requests.rowObjects.Length > 0 && ProbeSteps.TransitionEnded()));
        yield return null;
        PlayerRow row = requests != null ? requests.rowObjects[0].GetComponent<PlayerRow>() : null;
        Log("request row " + (row != null ? "[" + Text(row.nameLabel) + "]" : "none"));
        if (row != null)
            Log("rect requests.name " + ScreenRectAround(row.nameLabel.transform, 160, 26));
        Application.CaptureScreenshot("requests.png");
        // At the end of the shot's frame every drawn label of the screen
        // holds the glyph places the font has now (a font texture refill in
        // that frame must not leave it drawing the old ones).
        yield return new WaitForEndOfFrame();
        Log("requests glyphs " + StaleGlyphs(requests));
        yield return null;
        if (requests == null)
            yield break;
        Log("row tap " + TapThrough(row.background.transform));
        yield return StartCoroutine(Until(() => requests.selectedId == otherId));
        Log("accept tap " + TapThrough(requests.acceptButton.transform));
        // An accepted request clears the selection and the rows.
        yield return StartCoroutine(Until(() => requests == null || requests.selectedId == null));
        yield return StartCoroutine(Ask(ProtocolNames.Paths.FriendList));
        Log("friends with " + other + " " + (IdOf(ListIn(F.ListMember), other) != null));
        if (requests != null)
            ScreenStack.Instance().Back(requests.gameObject);

        // The other player's group: once it is at the peer, the main menu's
        // Group shows it in the hub's list; a tap selects its row and Join
        // applies; the other player accepts.
        string group = null;
        clock = System.Diagnostics.Stopwatch.StartNew();
        while (group == null && clock.Elapsed.TotalSeconds < WaitSeconds)
        {
            yield return StartCoroutine(Ask(ProtocolNames.Paths.GroupFind, ProtocolNames.Fields.GroupSearch, GroupName));
            JsonData rows = ListIn(ProtocolNames.Groups.PageList);
            if (rows != null && rows.Count() > 0)
                group = RecordRead.TextOrEmpty(rows.ItemAt(0), ProtocolNames.Groups.RecordId);
            for (int i = 0; i < 20 && group == null; ++i)
            {
                Waiting();
                yield return null;
            }
        }
        GroupHubScreen hub = null;
        yield return StartCoroutine(OpenGroupHub(h => hub = h));
        GroupListRow listed = null;
        if (hub != null)
            foreach (GroupListRow r in hub.GetComponentsInChildren<GroupListRow>())
                if (r.GetGroupId() == group)
                    listed = r;
        Log("listed " + (listed != null ? "[" + Text(listed.nameLabel) + "]" : "none"));
        Log("group row tap " + TapThrough(listed != null ? listed.transform : null));
        yield return StartCoroutine(Frames(5));
        Log("join tap " + TapThrough(Deep(hub != null ? hub.transform : null, "Join")));
        Transform ok = null;
        yield return StartCoroutine(Until(() => (ok = FrontNamed("OK")) != null && Popup<TwoLabelPanel>() != null && ProbeSteps.TransitionEnded(), 20));
        TwoLabelPanel sent = Popup<TwoLabelPanel>();
        GameTextLabel body = sent != null ? sent.transform.Find("Body").GetComponent<GameTextLabel>() : null;
        Log("applied " + (body != null && body.GetText() == TextTable.Instance().Get(ProtocolNames.Groups.AppliedKey)));
        Log("notice tap " + TapThrough(ok));
        string mine = "";
        clock = System.Diagnostics.Stopwatch.StartNew();
        while (mine != group && clock.Elapsed.TotalSeconds < WaitSeconds)
        {
            yield return StartCoroutine(Ask(ProtocolNames.Paths.GroupMine));
            mine = Succeeded() ? RecordRead.TextOrEmpty(answerData, ProtocolNames.Groups.RecordId) : "";
            for (int i = 0; i < 20 && mine != group; ++i)
            {
                Waiting();
                yield return null;
            }
        }
        Log("member of " + GroupName + " " + (group != null && mine == group));
    }
}
