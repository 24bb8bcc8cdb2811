using GameJson;
using KorvaEngine;
using F = ProtocolNames.Friends;

// Whether one more friend request may be accepted: never at or past the
// limit, never while an answer is awaited, never without a selection.
public static class AcceptGate
{
    public enum Verdict { Send, AtTableLimit, AtShownLimit, NothingSelected, Busy }

    public static Verdict Check(int tableCount, int shownCount, int limit, string selectedId, bool busy)
    {
        if (busy)
            return Verdict.Busy;
        if (tableCount >= limit)
            return Verdict.AtTableLimit;
        if (shownCount >= limit)
            return Verdict.AtShownLimit;
        if (string.IsNullOrEmpty(selectedId))
            return Verdict.NothingSelected;
        return Verdict.Send;
    }
}

// The friend requests other players sent: one player row each; the player
// accepts or refuses the selected one. Accepting stops at the friend limit;
// an accepted request marks the friend list for reload.
public class FriendRequestScreen : MonoBehaviour
{
    public GameObject countLabelObject;
    public GameObject rowPrefab;
    public GameObject rowContainer;
    public GameObject acceptButton;
    public GameObject refuseButton;
    public string selectedId;
    public GameObject selectedRow;
    public GameObject[] rowObjects;
    public GameTextLabel titleLabel;
    public UIChildLayout layout;
    public GameObject friendListObject;
    public int friendCount;

    // An accept or refuse is on its way: further taps send nothing.
    public bool busy;

    static ScreenCallback s_FillEmpty;

    public void SetOwner(GameObject listObject)
    {
        friendListObject = listObject;
        ShowButtons(F.AcceptNormal, F.RefuseNormal);
    }

    void ShowButtons(string accept, string refuse)
    {
        FriendButtons.SetEnabled(acceptButton, true);
        FriendButtons.SetEnabled(refuseButton, true);
        FriendButtons.SetImage(acceptButton, accept);
        FriendButtons.SetImage(refuseButton, refuse);
    }

    public void OnScreenOpen(ScreenOptions options) { OnOpen(options); }
    public void OnOpen(ScreenOptions options)
    {
        if (titleLabel != null)
            titleLabel.SetTextKey(ProtocolNames.TextKeys.FriendRequestsTitle);
        if (options != null)
            options.animate = true;
        layout = rowContainer != null ? rowContainer.GetComponent<UIChildLayout>() : null;
        RequestList();
        FriendTable table = PlayerSession.Friends;
        friendCount = table != null ? table.Count() : 0;
        ShowCount();
    }

    void RequestList()
    {
        HttpRequester.Instance().Send(ProtocolNames.Paths.FriendRequests, null, OnList);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    static int Limit()
    {
        PlayerProfile profile = PlayerSession.Profile;
        return profile != null ? profile.GetFriendLimit() : 0;
    }

    void ShowCount() { FriendButtons.SetText(countLabelObject, FriendText.CountAndLimit(friendCount, Limit())); }

    public void OnList(Response answer)
    {
        // An answer that arrives after the screen was closed changes nothing.
        if (this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (answer.IsEmpty() || !answer.IsSuccess() || PlayerSession.Profile == null || PlayerSession.Friends == null)
        {
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        JsonData list = FriendBook.ListOf(answer.GetData(), F.RequestMember);
        if (list == null || list.Count() == 0)
        {
            if (s_FillEmpty == null)
                s_FillEmpty = FillEmptyNotice;
            FriendButtons.Notice(s_FillEmpty);
            return;
        }
        rowObjects = new GameObject[list.Count()];
        for (int i = 0; i < list.Count() && rowPrefab != null && rowContainer != null; ++i)
        {
            GameObject row = Instantiate(rowPrefab) as GameObject;
            row.transform.parent = rowContainer.transform;
            row.transform.localScale = Vector3.one;
            row.transform.localPosition = new Vector3(0f, 0f, -1f);
            PlayerRow playerRow = row.GetComponent<PlayerRow>();
            rowObjects[i] = playerRow != null ? playerRow.Show(i, list.ItemAt(i), F.KindRequests, gameObject) : row;
        }
        if (layout != null)
            layout.ArrangeChildren();
        GameConfig.Instance.Delay(AfterLayout);
    }

    public void AfterLayout()
    {
        UIScrollArea area = rowContainer != null && rowContainer.transform.parent != null ? rowContainer.transform.parent.GetComponent<UIScrollArea>() : null;
        if (area != null)
            area.ReapplyOffsets();
        if (layout != null)
            layout.ArrangeChildren();
    }

    // The empty notice leaves the screen when it is confirmed.
    public static void FillEmptyNotice(GameObject notice)
    {
        TwoLabelPanel panel = notice != null ? notice.GetComponentInChildren<TwoLabelPanel>() : null;
        if (panel == null)
            return;
        panel.SetTexts(ProtocolNames.TextKeys.FriendRequestsNone, ProtocolNames.TextKeys.FriendNoticeTitle);
        panel.SetResultCallback(CloseFromNotice);
    }

    public static void CloseFromNotice(int choice)
    {
        GameObject top = ScreenStack.Instance().Top();
        if (top != null && top.GetComponent<FriendRequestScreen>() != null)
            ScreenStack.Instance().Back(top);
    }

    public void Select(string id, GameObject rowObject)
    {
        if (selectedRow != null && selectedRow != rowObject)
            PlayerRow.DeselectObject(selectedRow);
        ShowButtons(F.AcceptOn, F.RefuseOn);
        selectedId = id;
        selectedRow = rowObject;
    }

    public void Accept()
    {
        FriendTable table = PlayerSession.Friends;
        if (PlayerSession.Profile == null || table == null)
            return;
        AcceptGate.Verdict verdict = AcceptGate.Check(table.Count(), friendCount, Limit(), selectedId, busy);
        if (verdict == AcceptGate.Verdict.AtTableLimit)
            DebugConsole.Log(F.AtLimitLog);
        if (verdict != AcceptGate.Verdict.Send)
            return;
        Answer(ProtocolNames.Fields.AcceptValue, OnAcceptAnswer);
    }

    public void Refuse()
    {
        if (busy || string.IsNullOrEmpty(selectedId))
            return;
        Answer(F.RefuseValue, OnRefuseAnswer);
    }

    void Answer(string action, ResponseCallback callback)
    {
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.PlayerIdField, selectedId);
        form.AddField(ProtocolNames.Fields.Action, action);
        busy = HttpRequester.Instance().Send(ProtocolNames.Paths.FriendRequestAnswer, form, callback);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    void ClearList()
    {
        if (rowObjects != null)
            foreach (GameObject row in rowObjects)
                if (row != null)
                    Destroy(row);
        rowObjects = null;
        selectedId = null;
        selectedRow = null;
    }

    public void OnAcceptAnswer(Response answer)
    {
        // An answer that arrives after the screen was closed changes nothing.
        if (this == null)
            return;
        busy = false;
        if (answer.IsEmpty() || !answer.IsSuccess())
        {
            ScreenStack.Instance().ShowTopOnly(gameObject);
            DebugConsole.Log(F.AcceptFailed);
            return;
        }
        ClearList();
        FriendListScreen.MarkForReload(friendListObject);
        ++friendCount;
        ShowCount();
        HttpRequester.Instance().Send(ProtocolNames.Paths.FriendRequests, null, OnList);
    }

    public void OnRefuseAnswer(Response answer)
    {
        // An answer that arrives after the screen was closed changes nothing.
        if (this == null)
            return;
        busy = false;
        if (answer.IsEmpty() || !answer.IsSuccess())
        {
            ScreenStack.Instance().ShowTopOnly(gameObject);
            DebugConsole.Log(F.RefuseFailed);
            return;
        }
        ClearList();
        ShowButtons(F.AcceptNormal, F.RefuseNormal);
        HttpRequester.Instance().Send(ProtocolNames.Paths.FriendRequests, null, OnList);
    }

    public void OnBack() { ScreenStack.Instance().Back(gameObject); }
}
