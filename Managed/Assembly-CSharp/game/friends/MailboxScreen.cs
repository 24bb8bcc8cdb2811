using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using M = ProtocolNames.Friends;

// The mailbox's own rules without the engine: the preview text and the
// unread count, which falls only when the server confirmed a mark-read or
// a delete.
public static class MailRules
{
    public const int PreviewKeep = 55;

    public static string Preview(string sender, string content)
    {
        string text = (sender ?? "") + M.MailSeparator + (content ?? "");
        return text.Length > PreviewKeep - 1 ? text.Substring(0, PreviewKeep) + M.MailMore : text;
    }

    // The preview as its row shows it. In the right-to-left locale the
    // preview is cut in reading order and then shaped whole for display, so
    // the row keeps the sender and the message's first words (the shaped
    // message cut from its left end would keep its last ones) and reads
    // from its right end: the sender, the separator, the message.
    public static string ShownPreview(string sender, string content, bool rightToLeft)
    {
        string preview = Preview(sender, content);
        return rightToLeft ? RtlShaper.Shape(preview, true, false, false, 999) : preview;
    }

    public static bool IsUnread(JsonData mail) { return RecordRead.TextOrEmpty(mail, ProtocolNames.Mail.State) == ProtocolNames.Codes.MailUnread; }

    public static int CountUnread(JsonData list)
    {
        int n = 0;
        for (int i = 0; list != null && i < list.Count(); ++i)
            if (IsUnread(list.ItemAt(i)))
                ++n;
        return n;
    }

    // The gems the mail carries for its receiver to claim, 0 for none or an
    // unreadable member.
    public static int RewardGems(JsonData mail)
    {
        int gems;
        return int.TryParse(RecordRead.TextOrEmpty(mail, ProtocolNames.Mail.RewardGems), NumberStyles.Integer, CultureInfo.InvariantCulture,
                            out gems) && gems > 0 ? gems : 0;
    }

    public static bool IsClaimed(JsonData mail) { return RecordRead.TextOrEmpty(mail, ProtocolNames.Mail.Claimed) == "1"; }

    public static string Detail(string content)
    {
        return (content ?? "").Replace(M.MailBreakFrom, M.MailBreakTo).Replace(M.MailTabFrom, M.MailTabTo);
    }
}

// The player's mails: a list of rows, a detail view, marking read (one by
// one when opened, or all at once), deleting the opened mail and a compose
// panel. A row shows read, and the unread count falls, only after the
// server's success answer.
public class MailboxScreen : MonoBehaviour
{
    public GameObject mailPrefab;
    public UIChildLayout mailGrid;
    public GameObject listView;
    public GameObject detailFrame;
    public GameObject detailView;
    public UITextWidget contentLabel;
    public UITextWidget senderLabel;
    public GameObject widthReference;
    public GameObject composePrefab;
    public UIImageWidget detailIcon;
    public UIScrollArea scrollArea;
    // The detail view's reward line and its claim button (shown while the
    // opened mail carries a reward not yet claimed).
    public UITextWidget rewardLabel;
    public GameObject claimButton;
    public MailEntry current;
    public GameObject[] mailObjects;
    public Component listMark;
    public int unreadCount;
    // The list answer arrived: only then does the unread count stand for
    // the mailbox (before it, or without it, the profile keeps its own).
    public bool listArrived;

    // The ids whose mark-read request is on its way: each is sent once.
    public readonly HashSet<string> marking = new HashSet<string>();
    public bool deleting;
    public bool claiming;

    public void OnScreenOpen(ScreenOptions options) { OnScreenShown(options); }
    public void OnScreenShown(ScreenOptions options)
    {
        if (listMark != null)
            listMark.gameObject.SetActive(true);
        if (PlayerSession.openComposer)
            DeleteOrCompose();
        else
        {
            if (options != null)
                options.animate = true;
            HttpRequester.Instance().Send(ProtocolNames.Paths.MailList, null, OnMailAnswer);
        }
        Transform hidden = transform.Find(M.MailHiddenChild);
        if (hidden != null)
            hidden.gameObject.SetActive(false);
    }

    void Start()
    {
        WriteUnread();
        InvokeRepeating(M.MailFitMethod, 0.1f, 1f);
    }

    void WriteUnread()
    {
        if (!listArrived)
            return;
        PlayerProfile profile = PlayerSession.Profile;
        if (profile != null)
            profile.SetTopDecorationCount(unreadCount);
    }

    public void OnMailAnswer(Response answer)
    {
        // An answer that arrives after the screen was closed changes nothing.
        if (this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        JsonData data = answer.GetData();
        if (answer.IsEmpty() || !answer.IsSuccess() || data == null || !data.IsArray())
        {
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        listArrived = true;
        mailObjects = new GameObject[data.Count()];
        for (int i = 0; i < data.Count() && mailPrefab != null && mailGrid != null; ++i)
        {
            GameObject row = Instantiate(mailPrefab) as GameObject;
            mailObjects[i] = row;
            row.transform.parent = mailGrid.transform;
            row.transform.localScale = Vector3.one;
            row.transform.localPosition = Vector3.zero;
            row.name = i.ToString(M.MailFormat, CultureInfo.InvariantCulture);
            JsonData mail = data.ItemAt(i);
            if (MailRules.IsUnread(mail))
                ++unreadCount;
            MailEntry entry = row.GetComponent<MailEntry>();
            if (entry != null)
                entry.Init(mail, gameObject);
        }
        if (mailGrid != null)
            mailGrid.ArrangeChildren();
        RefreshLayout();
        WriteUnread();
    }

    public void RefreshLayout()
    {
        if (scrollArea != null)
            scrollArea.ReapplyOffsets();
        if (mailGrid != null)
            mailGrid.ArrangeChildren();
    }

    public void ReapplyScrolls()
    {
        ReapplyAbove(contentLabel != null ? contentLabel.transform : null);
        ReapplyAbove(mailGrid != null ? mailGrid.transform : null);
        if (mailGrid != null)
            mailGrid.ArrangeChildren();
    }

    static void ReapplyAbove(Transform t)
    {
        UIScrollArea area = t != null && t.parent != null ? t.parent.GetComponent<UIScrollArea>() : null;
        if (area != null)
            area.ReapplyOffsets();
    }

    public void MarkAllRead()
    {
        if (mailObjects == null)
            return;
        foreach (GameObject row in mailObjects)
        {
            MailEntry entry = row != null ? row.GetComponent<MailEntry>() : null;
            if (entry != null)
                MarkRead(entry);
        }
    }

    // One mark-read request for an unread mail; the answer's success shows
    // it read.
    internal void MarkRead(MailEntry entry)
    {
        string id = entry.GetMailId();
        if (entry.GetState() != ProtocolNames.Codes.MailUnread || marking.Contains(id))
            return;
        marking.Add(id);
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.MailId, id);
        bool sent = HttpRequester.Instance().Send(ProtocolNames.Paths.MailRead, form, answer => OnMarkAnswer(entry, id, answer));
        if (!sent)
            marking.Remove(id);
    }

    public void OnMarkAnswer(MailEntry entry, string id, Response answer)
    {
        if (this == null)
            return;
        marking.Remove(id);
        if (answer.IsEmpty() || !answer.IsSuccess())
        {
            Debug.LogWarning(M.MailMarkFailed + id);
            return;
        }
        if (entry != null && entry.GetState() == ProtocolNames.Codes.MailUnread)
        {
            entry.SetState(ProtocolNames.Codes.MailRead);
            --unreadCount;
            WriteUnread();
        }
    }

    public void ShowMail(MailEntry entry, string sender, string content)
    {
        current = entry;
        if (listView != null)
            listView.SetActive(false);
        if (detailView != null)
            detailView.SetActive(true);
        if (contentLabel != null)
            contentLabel.SetText(MailRules.Detail(FriendText.Safe(content)));
        if (detailIcon != null)
            detailIcon.SetImageName(M.MailDetailIcon);
        if (senderLabel != null)
            senderLabel.SetText(FriendText.Safe(sender));
        ShowReward();
        GameConfig.Instance.Delay(ReapplyScrolls);
    }

    // The opened mail's reward: its line, and the claim button while it is
    // not claimed; nothing without a reward.
    void ShowReward()
    {
        JsonData mail = current != null ? current.mail : null;
        int gems = MailRules.RewardGems(mail);
        bool claimed = MailRules.IsClaimed(mail);
        if (rewardLabel != null)
        {
            string key = claimed ? M.MailClaimedKey : M.MailRewardKey;
            rewardLabel.SetText(gems > 0 ? TextFormat.Fill(TextTable.Instance().Get(key) ?? key, new object[] { gems }) : "");
        }
        if (claimButton != null)
            claimButton.SetActive(gems > 0 && !claimed);
    }

    // By name (the claim button): asks the game server to credit the opened
    // mail's reward, once at a time.
    public void ClaimReward()
    {
        if (!InDetail() || current == null || claiming || MailRules.RewardGems(current.mail) == 0 || MailRules.IsClaimed(current.mail))
            return;
        MailEntry entry = current;
        string id = entry.GetMailId();
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.MailId, id);
        claiming = HttpRequester.Instance().Send(ProtocolNames.Paths.MailClaim, form, answer => OnClaimAnswer(entry, id, answer));
        if (claiming)
            ScreenStack.Instance().CloseTop(gameObject);
    }

    // The claim's answer: on success the mail shows its reward claimed and
    // the balances become those the answer reports (the player record is
    // asked again when it reports none); a refusal leaves the reward to
    // claim.
    public void OnClaimAnswer(MailEntry entry, string id, Response answer)
    {
        if (this == null)
            return;
        claiming = false;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (answer.IsEmpty() || !answer.IsSuccess())
        {
            Debug.LogWarning(M.MailClaimRefused + id);
            return;
        }
        if (entry != null && entry.mail != null)
            RecordRead.SetText(entry.mail, ProtocolNames.Mail.Claimed, "1");
        JsonData balances = answer.root != null && answer.root.IsObject() && answer.root.HasKey(ProtocolNames.Shops.BalancesMember)
                                ? answer.root.Find(ProtocolNames.Shops.BalancesMember) : null;
        if (!ShopBalances.ApplyAnswer(balances))
        {
            PlayerSession session = PlayerSession.Instance();
            if (session != null)
                session.RequestPlayer();
        }
        Debug.Log(M.MailClaimedLog + MailRules.RewardGems(entry != null ? entry.mail : null).ToString(CultureInfo.InvariantCulture) + " " + id);
        if (entry == current)
            ShowReward();
    }

    bool InDetail() { return detailView != null && detailView.activeSelf; }

    public void FitDetail()
    {
        if (!InDetail() || widthReference == null || contentLabel == null)
            return;
        float w = widthReference.transform.localScale.x;
        contentLabel.SetLineWidth((int)(w - contentLabel.transform.localPosition.x - 10f));
        BoxCollider box = contentLabel.GetComponent<BoxCollider>();
        Vector3 scale = contentLabel.transform.localScale;
        if (box != null && scale.x != 0f)
        {
            float x = w / scale.x;
            float y = contentLabel.GetUnitSize().y * scale.y;
            box.size = new Vector3(x, y, box.size.z);
            box.center = new Vector3(x / 2f, -y / 2f, box.center.z);
        }
        if (detailFrame != null)
        {
            Vector3 s = detailFrame.transform.localScale;
            detailFrame.transform.localScale = new Vector3(w, s.y, s.z);
        }
    }

    void ShowList()
    {
        if (listView != null)
            listView.SetActive(true);
        if (detailView != null)
            detailView.SetActive(false);
        if (detailIcon != null)
            detailIcon.SetImageName(M.MailListIcon);
        if (contentLabel != null)
            contentLabel.SetText("");
        if (senderLabel != null)
            senderLabel.SetText("");
        if (rewardLabel != null)
            rewardLabel.SetText("");
        if (claimButton != null)
            claimButton.SetActive(false);
    }

    public void Back()
    {
        DebugConsole.Log(M.MailBackLog);
        if (InDetail())
        {
            DebugConsole.Log(M.MailDetailLog + detailView.name);
            ShowList();
            if (current != null)
                MarkRead(current);
            current = null;
            return;
        }
        WriteUnread();
        ScreenStack.Instance().Back(gameObject);
    }

    public void Close()
    {
        CancelInvoke(M.MailFitMethod);
        ScreenStack.Instance().Back(gameObject);
    }

    public void DeleteOrCompose()
    {
        if (InDetail())
        {
            if (current == null || deleting)
                return;
            MultipartForm form = new MultipartForm();
            form.AddField(ProtocolNames.Fields.MailId, current.GetMailId());
            deleting = HttpRequester.Instance().Send(ProtocolNames.Paths.MailDelete, form, OnDeleteAnswer);
            ScreenStack.Instance().CloseTop(gameObject);
            return;
        }
        if (composePrefab == null)
            return;
        GameObject panel = Instantiate(composePrefab) as GameObject;
        panel.transform.parent = transform;
        panel.transform.localScale = Vector3.one;
        panel.transform.localPosition = new Vector3(0f, 0f, -15f);
    }

    public void OnDeleteAnswer(Response answer)
    {
        // An answer that arrives after the screen was closed changes nothing.
        if (this == null)
            return;
        deleting = false;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (answer.IsEmpty() || !answer.IsSuccess())
        {
            Debug.LogWarning(M.MailDeleteRefused + (current != null ? current.GetMailId() : ""));
            return;
        }
        DebugConsole.Log(M.MailDeleteLog);
        DebugConsole.Log((listView != null ? listView.name : "") + M.MailDeletedLog);
        ShowList();
        for (int i = 0; mailObjects != null && i < mailObjects.Length; ++i)
            if (current != null && mailObjects[i] == current.gameObject)
            {
                if (current.GetState() == ProtocolNames.Codes.MailUnread)
                    --unreadCount;
                Destroy(mailObjects[i]);
                mailObjects[i] = null;
            }
        current = null;
        WriteUnread();
        GameConfig.Instance.Delay(ReapplyScrolls);
    }

    // The rows still shown, for the probes and the count.
    public int RowCount()
    {
        int n = 0;
        for (int i = 0; mailObjects != null && i < mailObjects.Length; ++i)
            if (mailObjects[i] != null)
                ++n;
        return n;
    }
}

// One mail row: the sender, the start of the text and the read mark.
public class MailEntry : MonoBehaviour
{
    public UITextWidget previewLabel;
    public UIImageWidget stateImage;
    public JsonData mail;
    public GameObject mailbox;

    public void Init(JsonData record, GameObject owner)
    {
        mail = record;
        mailbox = owner;
        string content = RecordRead.TextOrEmpty(mail, ProtocolNames.Mail.Content);
        bool rightToLeft = GameConfig.GetLocale() == ProtocolNames.Locales.RightToLeft;
        if (previewLabel != null)
        {
            // The row shapes its preview itself: the label shows it as it is
            // instead of shaping the shaped text back.
            previewLabel.SetRightToLeft(false);
            previewLabel.SetText(FriendText.Safe(MailRules.ShownPreview(RecordRead.TextOrEmpty(mail, ProtocolNames.Mail.Sender),
                                                                         content, rightToLeft)));
        }
        ShowState();
    }

    void ShowState()
    {
        if (stateImage == null)
            return;
        string state = GetState();
        if (state == ProtocolNames.Codes.MailRead)
            stateImage.SetImageName(M.MailReadPicture);
        else if (state == ProtocolNames.Codes.MailUnread)
            stateImage.SetImageName(M.MailUnreadPicture);
        stateImage.SnapToPixels();
    }

    public string GetState() { return RecordRead.TextOrEmpty(mail, ProtocolNames.Mail.State); }

    public void SetState(string state)
    {
        if (mail == null)
            return;
        RecordRead.SetText(mail, ProtocolNames.Mail.State, state);
        ShowState();
    }

    public string GetMailId()
    {
        string id = RecordRead.TextOrEmpty(mail, ProtocolNames.Mail.Id);
        Debug.Log(M.MailIdLog + id);
        return id;
    }

    public void OnClick()
    {
        MailboxScreen screen = mailbox != null ? mailbox.GetComponent<MailboxScreen>() : null;
        if (screen != null)
            screen.ShowMail(this, RecordRead.TextOrEmpty(mail, ProtocolNames.Mail.Sender), RecordRead.TextOrEmpty(mail, ProtocolNames.Mail.Content));
    }
}

// Writing a mail to another player: receiver and text, sent as typed.
public class MailComposePanel : MonoBehaviour
{
    public UITextWidget contentInputLabel;
    public UITextEntry contentInput;
    public UITextWidget receiverInputLabel;
    public UITextEntry receiverInput;
    public GameObject contentBackground;
    public GameObject receiverBackground;
    public Behaviour shiftedWidget;
    public BoxCollider contentCollider;
    public BoxCollider receiverCollider;

    static ScreenCallback s_Sent;
    bool sending;

    void Start() { FriendButtons.SnapSmallLabels(gameObject); }

    void Update() { FitLayout(); }

    public void FitLayout()
    {
        if (shiftedWidget != null && receiverInput != null)
        {
            bool focus = receiverInput.IsSelected();
            shiftedWidget.enabled = !focus;
            Vector3 p = shiftedWidget.transform.localPosition;
            shiftedWidget.transform.localPosition = new Vector3(p.x, focus ? 100f : 0f, p.z);
        }
        if (receiverBackground == null || receiverInputLabel == null || receiverCollider == null || contentBackground == null ||
            contentInputLabel == null || contentCollider == null)
            return;
        Vector3 r = receiverBackground.transform.localScale;
        receiverInputLabel.SetLineWidth((int)(r.x - receiverInputLabel.transform.localPosition.x - 10f));
        receiverCollider.size = new Vector3(r.x, r.y, receiverCollider.size.z);
        receiverCollider.center = new Vector3(r.x / 2f, receiverCollider.center.y, receiverCollider.center.z);
        Vector3 c = contentBackground.transform.localScale;
        contentBackground.transform.localScale = new Vector3(r.x, c.y, c.z);
        float wc = r.x;
        contentInputLabel.SetLineWidth((int)(wc - contentInputLabel.transform.localPosition.x - 20f));
        contentCollider.size = new Vector3(wc - 10f, c.y, contentCollider.size.z);
        contentCollider.center = new Vector3((wc - 10f) / 2f, contentCollider.center.y, contentCollider.center.z);
    }

    GameObject Parent() { return transform.parent != null ? transform.parent.gameObject : null; }

    public void Send()
    {
        if (sending)
            return;
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Receiver, receiverInput != null ? receiverInput.GetText() : "");
        form.AddField(ProtocolNames.Fields.MailContent, contentInput != null ? contentInput.GetText() : "");
        sending = HttpRequester.Instance().Send(ProtocolNames.Paths.MailSend, form, OnSendAnswer);
        ScreenStack.Instance().CloseTop(Parent());
    }

    public void OnSendAnswer(Response answer)
    {
        // An answer that arrives after the screen was closed changes nothing.
        if (this == null)
            return;
        sending = false;
        ScreenStack.Instance().ShowTopOnly(Parent());
        if (answer.IsEmpty())
            return;
        if (!answer.IsSuccess())
        {
            // The server's reason is for the log, in its own words; the error
            // notice that the answer handler opens after this callback shows
            // the game's text in the player's language. The typed form stays.
            Debug.LogWarning(M.MailSendRefused + (answer.GetMessage() ?? ""));
            string own = TextTable.Instance().Get(M.MailSendRefusedKey);
            if (!string.IsNullOrEmpty(own) && answer.root != null && answer.root.IsObject())
                answer.root.SetMember(ProtocolNames.Members.Message, new JsonData(own));
            return;
        }
        FriendButtons.NoticeOnce(ref s_Sent, M.MailSentKey);
        Finish();
    }

    public void Finish()
    {
        Destroy(gameObject);
        if (PlayerSession.openComposer)
            Messaging.Send(M.MailComposedMessage);
    }
}
