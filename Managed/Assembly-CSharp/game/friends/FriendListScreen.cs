using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using F = ProtocolNames.Friends;

// One of the friend list's ten rows and the list index it shows (negative
// or past the list: the row is hidden).
public class FriendListSlot
{
    public GameObject rowObject;
    public int dataIndex;

    public FriendListSlot(GameObject row, int index)
    {
        rowObject = row;
        dataIndex = index;
    }
}

// The recycling window over the slots: when the list moves, slots that
// leave one end move to the other end with the next index. It keeps two
// rows before the first visible position and up to eight after it.
public class FriendWindow<T> where T : FriendListSlot
{
    public readonly List<T> slots = new List<T>();
    public float startY;
    public float lastY;

    public void Reset(float y)
    {
        startY = y;
        lastY = y;
    }

    // Moves slots for the list offset y with row step c; refill is called
    // for every slot that got a new index, in the order they moved.
    public void Step(float y, float c, System.Action<T> refill)
    {
        if (slots.Count < 2 || c == 0f)
            return;
        if (y < lastY)
        {
            float d = y - startY;
            lastY = y;
            while ((int)(d / c) + 8 < slots[slots.Count - 1].dataIndex)
            {
                T last = slots[slots.Count - 1];
                slots.RemoveAt(slots.Count - 1);
                last.dataIndex = slots[0].dataIndex - 1;
                slots.Insert(0, last);
                refill(last);
            }
        }
        else if (y > lastY)
        {
            float d = y - startY;
            lastY = y;
            while (slots[0].dataIndex < (int)(d / c) - 2)
            {
                T first = slots[0];
                slots.RemoveAt(0);
                first.dataIndex = slots[slots.Count - 1].dataIndex + 1;
                slots.Add(first);
                refill(first);
            }
        }
        lastY = y;
    }
}

// The friend list's profile and list answers, which may come in either
// order: the second to arrive joins.
public class AnswerJoin
{
    public bool profileArrived;
    public bool listArrived;

    // True when this arrival completes the pair; both marks are then cleared.
    public bool Arrive(bool isProfile)
    {
        if (isProfile)
            profileArrived = true;
        else
            listArrived = true;
        if (!(profileArrived && listArrived))
            return false;
        profileArrived = listArrived = false;
        return true;
    }
}

// The player's friends: a count of friends against the limit once the
// profile and the friend list answers are both in, and ten recycled rows in
// a draggable clipped area. Screens opened from here mark the list for
// reload; it reloads when revealed again.
public class FriendListScreen : MonoBehaviour
{
    public const int RowCount = 10;

    public GameObject rowPrefab;
    public UIChildLayout grid;
    public GameObject countLabel;
    public GameObject badgeParent;
    public GameObject badgePrefab;
    public GameTextLabel titleLabel;
    public Component flaggedEntry;
    public GameObject badge;
    public UIChildLayout layout;
    public readonly FriendWindow<FriendListSlot> window = new FriendWindow<FriendListSlot>();
    public JsonData friendList;
    // The friends the rows show, in the answer's order: the table of the
    // list answer, which leaves out elements without an id and repeated
    // ids, so that a row index always names a friend.
    public FriendTable shownFriends;
    public UIWidgetPanel clipPanel;
    public UIScrollArea scrollArea;
    public readonly AnswerJoin join = new AnswerJoin();
    // The answers the screen's own load waits for. The session broadcasts
    // every profile answer (its periodic refresh among them): one the
    // screen did not ask for neither joins nor closes the list.
    public bool awaitingProfile;
    public bool awaitingList;

    public void AwaitAnswers()
    {
        awaitingProfile = awaitingList = true;
        join.profileArrived = join.listArrived = false;
    }

    // The profile's answer is broadcast by the session under its own name.
    static void RequestPlayer()
    {
        PlayerSession session = PlayerSession.Instance();
        if (session != null)
            session.RequestPlayer();
    }
    public bool needsReload;

    public List<FriendListSlot> Slots { get { return window.slots; } }

    public void OnScreenOpen(ScreenOptions options) { OnOpened(options); }
    public void OnOpened(ScreenOptions options)
    {
        if (titleLabel != null)
            titleLabel.SetTextKey(ProtocolNames.TextKeys.FriendTitle);
        if (options != null)
            options.animate = true;
        layout = grid;
        AwaitAnswers();
        RequestPlayer();
        PlayerSession.RequestFriendList();
        FindScrollParts();
        if (flaggedEntry != null)
        {
            flaggedEntry.gameObject.SetActive(false);
            if (GameConfig.Instance.serverFlag)
                flaggedEntry.gameObject.SetActive(true);
        }
    }

    // The draggable area is the grid's parent; its clipping panel's local y
    // is the list's offset.
    public void FindScrollParts()
    {
        layout = grid;
        scrollArea = grid != null && grid.transform.parent != null ? grid.transform.parent.GetComponent<UIScrollArea>() : null;
        clipPanel = scrollArea != null ? scrollArea.GetComponent<UIWidgetPanel>() : null;
    }

    // The profile's answer, broadcast by the session.
    public void OnPlayer(Response answer) { OnBadgeAnswer(answer); }
    public void OnBadgeAnswer(Response answer)
    {
        if (!awaitingProfile)
            return;
        awaitingProfile = false;
        if (answer.IsEmpty() || !answer.IsSuccess())
        {
            Leave();
            return;
        }
        PlayerProfile profile = PlayerSession.Profile;
        if (profile == null)
        {
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        // The badge is made once: a reload's profile answer does not add a
        // second one.
        if (profile.GetSideDecorationCount() >= 1 && badge == null && badgePrefab != null && badgeParent != null)
        {
            badge = Instantiate(badgePrefab) as GameObject;
            if (badge != null)
            {
                badge.transform.parent = badgeParent.transform;
                badge.transform.localScale = Vector3.one;
                badge.transform.localPosition = new Vector3(0f, 0f, -1f);
            }
        }
        if (join.Arrive(true))
            JoinAnswers();
    }

    public void OnFriendList(Response answer) { OnListAnswer(answer); }
    public void OnListAnswer(Response answer)
    {
        if (!awaitingList)
            return;
        awaitingList = false;
        if (answer.IsEmpty() || !answer.IsSuccess())
        {
            Leave();
            return;
        }
        friendList = FriendBook.ListOf(answer.GetData(), F.ListMember);
        shownFriends = PlayerSession.Friends;
        BuildRows();
        if (join.Arrive(false))
            JoinAnswers();
    }

    void Leave()
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        ScreenStack.Instance().Back(gameObject);
    }

    public int ListCount() { return shownFriends != null ? shownFriends.Count() : 0; }

    void BuildRows()
    {
        ClearRows();
        int friends = ListCount();
        for (int i = 0; i < RowCount && rowPrefab != null && grid != null; ++i)
        {
            GameObject row = Instantiate(rowPrefab) as GameObject;
            if (row == null)
                continue;
            row.transform.parent = grid.transform;
            row.transform.localScale = Vector3.one;
            row.transform.localPosition = new Vector3(0f, 0f, -1f);
            row.name = i.ToString(F.RowFormat, CultureInfo.InvariantCulture);
            if (i < friends)
                ShowRow(row, UidAt(i));
            else
                row.SetActive(false);
            Slots.Add(new FriendListSlot(row, i));
        }
        if (layout != null)
            layout.ArrangeChildren();
        if (scrollArea != null)
            scrollArea.transform.localPosition = Vector3.zero;
        if (clipPanel != null)
        {
            UISpringMotion spring = clipPanel.GetComponent<UISpringMotion>();
            Vector4 clip = clipPanel.GetClipRect();
            if (spring != null)
                spring.Begin(0f, 0f, clip.z, clip.w);
        }
        window.Reset(ClipY());
    }

    string UidAt(int index)
    {
        FriendRecord record = shownFriends != null ? shownFriends.At(index) : null;
        return record != null ? record.GetUid() : "";
    }

    void ShowRow(GameObject row, string uid)
    {
        FriendRow friendRow = row.GetComponent<FriendRow>();
        if (friendRow != null)
            friendRow.Show(uid, gameObject);
    }

    float ClipY() { return clipPanel != null ? clipPanel.transform.localPosition.y : 0f; }

    void JoinAnswers()
    {
        ShowCount();
        ScreenStack.Instance().ShowTopOnly(gameObject);
    }

    public void ShowCount()
    {
        FriendTable table = PlayerSession.Friends;
        PlayerProfile profile = PlayerSession.Profile;
        FriendButtons.SetText(countLabel, FriendText.CountAndLimit(table != null ? table.Count() : 0, profile != null ? profile.GetFriendLimit() : 0));
    }

    public float RowStep() { return grid != null ? grid.cellSizeY : 0f; }

    void Update() { UpdateRows(); }

    public void UpdateRows() { window.Step(ClipY(), RowStep(), Refill); }

    // Rows refilled by the recycling so far (the benchmark's figure).
    public int refills;

    void Refill(FriendListSlot slot)
    {
        ++refills;
        GameObject row = slot.rowObject;
        if (row == null)
            return;
        row.transform.localPosition = new Vector3(0f, -slot.dataIndex * RowStep(), 0f);
        if (slot.dataIndex < 0 || slot.dataIndex >= ListCount())
        {
            row.SetActive(false);
            return;
        }
        row.SetActive(true);
        ShowRow(row, UidAt(slot.dataIndex));
    }

    void ClearRows()
    {
        foreach (FriendListSlot slot in Slots)
            if (slot.rowObject != null)
            {
                slot.rowObject.transform.parent = null;
                Destroy(slot.rowObject);
            }
        Slots.Clear();
    }

    public void OnScreenReveal(ScreenOptions options) { OnRevealed(options); }
    public void OnRevealed(ScreenOptions options)
    {
        if (!needsReload)
            return;
        ClearRows();
        if (grid != null)
            grid.transform.DetachChildren();
        DebugConsole.Log(F.ReloadLog);
        AwaitAnswers();
        PlayerSession.RequestFriendList();
        RequestPlayer();
        needsReload = false;
        if (options != null)
            options.animate = true;
    }

    public void SetNeedsReload(bool value) { needsReload = value; }

    // The profile panel's message button: the home screen's chat opens the
    // private channel to the friend.
    internal void OnWhisperRequest(string uid) { FriendWhisper.ToFriend(uid); }

    public void OpenRelated() { ScreenStack.Instance().Open(F.RelatedScreenPath); }

    public void OpenSearch() { ScreenStack.Instance().OpenWithCallback(F.SearchScreenPath, SetSearchOwner); }

    public void SetSearchOwner(GameObject screen)
    {
        FriendSearchScreen search = screen != null ? screen.GetComponent<FriendSearchScreen>() : null;
        if (search != null)
            search.SetOwner(gameObject);
    }

    public void OpenRequests()
    {
        if (badge != null)
            Destroy(badge);
        badge = null;
        PlayerProfile profile = PlayerSession.Profile;
        if (profile != null)
            profile.SetSideDecorationCount(0);
        ScreenStack.Instance().OpenWithCallback(F.RequestScreenPath, SetRequestsOwner);
    }

    public void SetRequestsOwner(GameObject screen)
    {
        FriendRequestScreen requests = screen != null ? screen.GetComponent<FriendRequestScreen>() : null;
        if (requests != null)
            requests.SetOwner(gameObject);
    }

    public void Close() { ScreenStack.Instance().Back(gameObject); }

    // Marks the friend list on the object for reload.
    internal static void MarkForReload(GameObject listObject)
    {
        FriendListScreen list = listObject != null ? listObject.GetComponent<FriendListScreen>() : null;
        if (list != null)
            list.SetNeedsReload(true);
    }
}
