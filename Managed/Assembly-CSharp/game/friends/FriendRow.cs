using KorvaEngine;
using F = ProtocolNames.Friends;

// One row of the friend list: the friend's portrait, win rate, number,
// level and name, and the two action buttons as the record's flags say. A
// click opens the friend's profile panel.
public class FriendRow : MonoBehaviour
{
    public GameObject portrait;
    public GameObject winRateLabel;
    public GameObject numberLabel;
    public GameObject levelLabel;
    public GameObject nameLabel;
    public GameObject claimImage;
    public GameObject sendImage;
    public GameObject extraObjectA;
    public GameObject extraObjectB;
    public GameObject background;
    public BoxCollider touchAreaA;
    public BoxCollider touchAreaB;
    public GameObject owner;
    public string friendUid;

    // The texts a row shows for a friend: win rate, number, level, name.
    public static string[] Texts(FriendRecord record)
    {
        return new[] {
            FriendText.Rate(record.GetWinRate()),
            FriendText.Number(record.GetNumber()),
            FriendText.Level(FriendText.Decimal(record.GetLevel())),
            FriendText.Safe(record.GetName()),
        };
    }

    public void Show(string uid, GameObject ownerObject)
    {
        owner = ownerObject;
        friendUid = uid;
        FriendTable table = PlayerSession.Friends;
        FriendRecord record = table != null ? table.Find(uid) : null;
        if (record == null)
            return;
        FriendButtons.LoadPortrait(portrait, FriendButtons.PortraitPath(record.GetPortraitId(), record.GetPortraitPrefix(), true));
        string[] texts = Texts(record);
        FriendButtons.SetText(winRateLabel, texts[0]);
        FriendButtons.SetText(numberLabel, texts[1]);
        FriendButtons.SetText(levelLabel, texts[2]);
        FriendButtons.SetText(nameLabel, texts[3]);
        ShowAction(claimImage, record.CanClaim(), F.ClaimActive, F.ClaimDone);
        ShowAction(sendImage, record.CanSend(), F.SendActive, F.SendDone);
        FriendButtons.SnapSmallLabels(gameObject);
    }

    static void ShowAction(GameObject image, bool available, string active, string done)
    {
        FriendButtons.SetImage(image, available ? active : done);
        if (image != null && image.transform.parent != null)
            FriendButtons.SetEnabled(image.transform.parent.gameObject, available);
    }

    public string GetUid() { return friendUid; }

    public void OpenProfile() { ScreenStack.Instance().OpenWithCallback(F.ProfilePanelPath, SetupProfile); }

    public void SetupProfile(GameObject panel)
    {
        FriendProfilePanel profile = panel != null ? panel.GetComponent<FriendProfilePanel>() : null;
        if (profile != null)
            profile.Show(owner, friendUid);
    }

    public void ShowActions()
    {
        if (claimImage != null)
            claimImage.SetActive(true);
        if (sendImage != null)
            sendImage.SetActive(true);
        if (extraObjectA != null)
            extraObjectA.SetActive(false);
        if (extraObjectB != null)
            extraObjectB.SetActive(false);
    }

    public void LogPressed(bool pressed) { DebugConsole.Log(F.PressedLog + pressed); }

    public void FitTouchAreas() { FriendButtons.FitRow(background, touchAreaA, touchAreaB); }

    void Start() { FitTouchAreas(); }
}

// A friend row's action button: one request with the friend's id; on
// success a notice naming the friend, the flag cleared, the done picture
// and the button disabled. A failure only logs, so the player may retry.
public abstract class FriendRowButton : MonoBehaviour
{
    public GameObject rowObject;
    public GameObject doneImage;
    public FriendRow row;
    public FriendRow cachedRow;

    protected abstract string RequestPath { get; }
    protected abstract string NoticeKey { get; }
    protected abstract string DonePicture { get; }
    protected abstract string FailureLog { get; }
    protected abstract void Apply(FriendRecord record);

    // A click that sends is remembered until its answer, so that a second
    // click in between sends nothing more.
    public bool pending;

    void Awake() { cachedRow = rowObject != null ? rowObject.GetComponent<FriendRow>() : null; }

    public void OnClick()
    {
        if (pending || !FriendButtons.IsEnabled(gameObject) || row == null)
            return;
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.FriendUid, row.friendUid ?? "");
        pending = HttpRequester.Instance().Send(RequestPath, form, OnAnswer);
        ScreenStack.Instance().CloseTop(null);
    }

    public void OnAnswer(Response answer)
    {
        // An answer that arrives after the screen was closed changes nothing.
        if (this == null)
            return;
        pending = false;
        ScreenStack.Instance().ShowTopOnly(null);
        if (!answer.IsSuccess() || answer.IsEmpty())
        {
            DebugConsole.Log(FailureLog);
            return;
        }
        FriendTable table = PlayerSession.Friends;
        FriendRecord record = table != null && row != null ? table.Find(row.friendUid) : null;
        if (record == null)
            return;
        FriendButtons.Notice(FriendButtons.NoticeOf(NoticeKey, FriendText.Safe(record.GetName())));
        Apply(record);
        FriendButtons.SetImage(doneImage, DonePicture);
        FriendButtons.SetEnabled(gameObject, false);
    }
}

// Claims the friend's gift: the player's energy rises by 1.
public class FriendClaimButton : FriendRowButton
{
    protected override string RequestPath { get { return ProtocolNames.Paths.FriendAccept; } }
    protected override string NoticeKey { get { return F.ClaimNotice; } }
    protected override string DonePicture { get { return F.ClaimDone; } }
    protected override string FailureLog { get { return F.ClaimFailed; } }

    protected override void Apply(FriendRecord record)
    {
        PlayerProfile profile = PlayerSession.Profile;
        if (profile != null)
            profile.SetEnergy(profile.GetEnergy() + 1);
        record.SetCanClaim(false);
    }
}

// Sends the friend a gift.
public class FriendSendButton : FriendRowButton
{
    protected override string RequestPath { get { return ProtocolNames.Paths.FriendRefuse; } }
    protected override string NoticeKey { get { return F.SendNotice; } }
    protected override string DonePicture { get { return F.SendDone; } }
    protected override string FailureLog { get { return F.SendFailed; } }

    protected override void Apply(FriendRecord record) { record.SetCanSend(false); }
}
