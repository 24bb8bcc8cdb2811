using KorvaEngine;
using F = ProtocolNames.Friends;

// One friend of the player, from the session's friend table: name, win
// rate, level, number, portrait and four detail lines; close, message,
// remove (after a confirmation) and battle.
public class FriendProfilePanel : MonoBehaviour
{
    public GameObject nameLabel;
    public GameObject winRateLabel;
    public GameObject levelLabel;
    public GameObject numberLabel;
    public GameObject portrait;
    public GameObject detailALabel;
    public GameObject groupLabel;
    public GameObject detailCLabel;
    public GameObject friendCountLabel;
    public GameObject opener;
    public string friendUid;

    // The remove request is on its way: a second confirmation sends nothing.
    public bool removing;

    FriendRecord Friend()
    {
        FriendTable table = PlayerSession.Friends;
        return table != null ? table.Find(friendUid) : null;
    }

    // The four detail arguments in the order they are given out: friend
    // count and limit, group name (or the no-group text), detail C, detail A.
    public static string[] Details(FriendRecord record, string noGroupText)
    {
        string group = record.GetGroupName();
        return new[] {
            FriendText.CountAndLimit(record.GetFriendCount(), record.GetFriendLimit()),
            FriendText.Safe(group.Length == 0 ? noGroupText : group),
            FriendText.Safe(record.GetDetailC()),
            FriendText.Safe(record.GetDetailA()),
        };
    }

    public void Show(GameObject listObject, string uid)
    {
        opener = listObject;
        friendUid = uid;
        FriendRecord record = Friend();
        if (record == null)
            return;
        FriendButtons.SetText(nameLabel, FriendText.Safe(record.GetName()));
        FriendButtons.SetText(winRateLabel, FriendText.PanelRate(record.GetWinRate()));
        FriendButtons.SetText(levelLabel, FriendText.Level(FriendText.Decimal(record.GetLevel())));
        FriendButtons.SetText(numberLabel, FriendText.Safe(record.GetNumber()));
        FriendButtons.LoadPortrait(portrait, FriendButtons.PortraitPath(record.GetPortraitId(), record.GetPortraitPrefix(), true));
        string[] details = Details(record, TextTable.Instance().Get(ProtocolNames.TextKeys.FriendNoMotto) ?? "");
        GameObject[] labels = { friendCountLabel, groupLabel, detailCLabel, detailALabel };
        for (int i = 0; i < labels.Length; ++i)
        {
            GameTextLabel label = labels[i] != null ? labels[i].GetComponent<GameTextLabel>() : null;
            if (label != null)
                label.SetExtraArray(new[] { details[i] });
        }
    }

    public void Close() { ScreenStack.Instance().Back(gameObject); }

    public void SendMessageToFriend()
    {
        FriendRecord record = Friend();
        if (record == null)
            return;
        Messaging.Broadcast(F.WhisperMessage, record.GetUid());
        ScreenStack.Instance().BackToFirst();
    }

    public void AskRemove() { ScreenStack.Instance().OpenOverlay(F.ConfirmDialogPath, SetupRemoveDialog); }

    public void SetupRemoveDialog(GameObject dialog)
    {
        LabelHolder holder = dialog != null ? dialog.GetComponentInChildren<LabelHolder>() : null;
        if (holder == null)
            return;
        holder.SetTextKey(ProtocolNames.TextKeys.FriendRemove);
        holder.SetResultCallback(SendRemove);
    }

    public void SendRemove(int result)
    {
        FriendRecord record = Friend();
        if (record == null || result == 0 || removing)
            return;
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Uid, record.GetUid());
        removing = HttpRequester.Instance().Send(ProtocolNames.Paths.FriendRemove, form, OnRemoveAnswer);
    }

    public void OnRemoveAnswer(Response answer)
    {
        // An answer that arrives after the screen was closed changes nothing.
        if (this == null)
            return;
        removing = false;
        if (!answer.IsEmpty() && answer.IsSuccess())
        {
            FriendListScreen.MarkForReload(opener);
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        DebugConsole.Log(F.RemoveFailed + answer.GetMessage());
    }

    // A battle against the friend: the battle screen's controller starts it
    // in its player-versus-player mode; its result passes through.
    public void StartBattle()
    {
        FriendRecord record = Friend();
        if (record == null)
            return;
        string uid = record.GetUid();
        Debug.Log(F.BattleLog + uid);
        FightController.OpenBattle(c => c.StartMode7((won, info) => PassThrough(won, info), uid, false));
    }

    public object PassThrough(object a, object b) { return b; }

    public void LogPressed(bool pressed) { DebugConsole.Log(F.PressedLog + pressed); }
}

// A line to a friend: the chat of the lowest open screen that has one (the
// home screen's) opens its private channel to the friend, whose line then
// goes through the chat centre's channel.
public static class FriendWhisper
{
    internal static bool ToFriend(string uid)
    {
        FriendTable table = PlayerSession.Friends;
        FriendRecord record = table != null ? table.Find(uid) : null;
        ChatScreen chat = null;
        foreach (GameObject screen in ScreenStack.Instance().screens)
            if (chat == null && screen != null)
                chat = screen.GetComponentInChildren<ChatScreen>();
        if (record == null || chat == null)
        {
            DebugConsole.Log("FriendWhisper: no chat or no friend " + uid);
            return false;
        }
        chat.WhisperTo(record.GetUid(), FriendText.Safe(record.GetName()));
        return true;
    }
}
