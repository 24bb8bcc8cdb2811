using GameJson;
using KorvaEngine;
using F = ProtocolNames.Friends;

// Finding new friends: the server's candidates, or the players found by a
// typed name, as player rows; a friend request for the selected one.
public class FriendSearchScreen : MonoBehaviour
{
    public GameObject rowPrefab;
    public GameObject rowParent;
    public GameObject countLabel;
    public UITextEntry searchInput;
    public GameTextLabel titleLabel;
    public GameObject owner;
    public string selectedId;
    public GameObject selectedRow;
    public GameObject[] rows;
    public UIChildLayout layout;
    public GameObject listHolder;

    static ScreenCallback NoticeSelf;
    static ScreenCallback NoticeNothingSelected;
    static ScreenCallback NoticeSent;

    public void SetOwner(GameObject listObject) { owner = listObject; }

    public void OnScreenOpen(ScreenOptions options) { OnOpened(options); }
    public void OnOpened(ScreenOptions options)
    {
        if (titleLabel != null)
            titleLabel.SetTextKey(ProtocolNames.TextKeys.FriendTitle);
        if (options != null)
            options.animate = true;
        layout = rowParent != null ? rowParent.GetComponent<UIChildLayout>() : null;
        HttpRequester.Instance().Send(ProtocolNames.Paths.FriendCandidates, null, OnCandidates);
    }

    public void OnCandidates(Response answer)
    {
        // An answer that arrives after the screen was closed changes nothing.
        if (this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        PlayerProfile profile = PlayerSession.Profile;
        FriendTable table = PlayerSession.Friends;
        if (answer.IsEmpty() || !answer.IsSuccess() || profile == null || table == null)
        {
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        FriendButtons.SetText(countLabel, FriendText.CountAndLimit(table.Count(), profile.GetFriendLimit()));
        BuildRows(FriendBook.ListOf(answer.GetData(), F.CandidateMember));
        ScreenStack.Instance().ShowTopOnly(gameObject);
        GameConfig.Instance.Delay(ReapplyScroll);
    }

    void BuildRows(JsonData list)
    {
        int count = list != null ? list.Count() : 0;
        rows = new GameObject[count];
        for (int i = 0; i < count && rowPrefab != null && rowParent != null; ++i)
        {
            GameObject row = Instantiate(rowPrefab) as GameObject;
            row.transform.parent = rowParent.transform;
            row.transform.localScale = Vector3.one;
            PlayerRow playerRow = row.GetComponent<PlayerRow>();
            rows[i] = playerRow != null ? playerRow.Show(i, list.ItemAt(i), F.KindSearch, gameObject) : row;
        }
        if (layout != null)
            layout.ArrangeChildren();
    }

    public void ReapplyScroll()
    {
        UIScrollArea area = layout != null && layout.transform.parent != null ? layout.transform.parent.GetComponent<UIScrollArea>() : null;
        if (area != null)
            area.ReapplyOffsets();
    }

    void ClearList()
    {
        if (rows != null)
            foreach (GameObject row in rows)
                if (row != null)
                    Destroy(row);
        rows = null;
        selectedId = null;
        selectedRow = null;
    }

    // The typed name goes to the server exactly as typed.
    public void Search()
    {
        ClearList();
        string typed = searchInput != null ? searchInput.GetText() : "";
        FriendButtons.SendOneField(ProtocolNames.Paths.FriendSearch, ProtocolNames.Fields.SearchName, typed, OnSearchAnswer, gameObject);
    }

    public void OnSearchAnswer(Response answer)
    {
        // An answer that arrives after the screen was closed changes nothing.
        if (this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (!answer.IsSuccess() || answer.IsEmpty())
        {
            DebugConsole.Log(F.SearchFailed);
            return;
        }
        JsonData list = FriendBook.ListOf(answer.GetData(), F.ListMember);
        if (list == null || list.Count() == 0)
            return;
        DebugConsole.Log(F.SearchFound + list.Count());
        DebugConsole.Log(JsonText.Write(answer.GetData()));
        BuildRows(list);
    }

    public void Refresh()
    {
        ClearList();
        HttpRequester.Instance().Send(ProtocolNames.Paths.FriendCandidates, null, OnCandidates);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void Select(string playerId, GameObject rowObject)
    {
        if (selectedRow != null && selectedRow != rowObject)
            PlayerRow.DeselectObject(selectedRow);
        selectedId = playerId;
        selectedRow = rowObject;
    }

    public void AddSelected()
    {
        PlayerProfile profile = PlayerSession.Profile;
        if (!string.IsNullOrEmpty(selectedId) && profile != null && selectedId == profile.GetUserId())
        {
            FriendButtons.NoticeOnce(ref NoticeSelf, ProtocolNames.TextKeys.FriendSearchSelf);
            return;
        }
        if (string.IsNullOrEmpty(selectedId))
        {
            FriendButtons.NoticeOnce(ref NoticeNothingSelected, ProtocolNames.TextKeys.FriendSearchNone);
            return;
        }
        PlayerRow.DeselectObject(selectedRow);
        FriendButtons.SendOneField(ProtocolNames.Paths.FriendRequest, ProtocolNames.Fields.Uid, selectedId, OnAddAnswer, gameObject);
    }

    public void OnAddAnswer(Response answer)
    {
        // An answer that arrives after the screen was closed changes nothing.
        if (this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (answer.IsSuccess() && !answer.IsEmpty())
        {
            FriendListScreen.MarkForReload(owner);
            selectedId = null;
            selectedRow = null;
            FriendButtons.NoticeOnce(ref NoticeSent, ProtocolNames.TextKeys.FriendSent);
            return;
        }
        DebugConsole.Log(F.SearchFailed);
    }

    void Update() { KeepListAligned(); }

    public void KeepListAligned()
    {
        if (listHolder == null)
            return;
        Vector3 p = listHolder.transform.localPosition;
        if (p.x != 0f)
            listHolder.transform.localPosition = new Vector3(0f, p.y, p.z);
    }

    public void Close() { ScreenStack.Instance().Back(gameObject); }
}
