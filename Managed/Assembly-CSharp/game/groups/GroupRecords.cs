using System;
using System.Globalization;
using GameJson;
using KorvaEngine;
using G = ProtocolNames.Groups;

// The player's group membership as the server's group answer gives it: the
// group's identifier (the none-marker without a group), the player's role
// number as decimal text, the group's name and number. Screens may change
// the members in the node (a leave clears them).
public class SessionExtra
{
    // The role numbers the game knows: 1 the leader (who may change the
    // settings) to 5 (the member panel's table gives 3, 4 and 5 the same
    // controls); anything else is refused where a role is read.
    public const int FirstRole = 1;
    public const int LastRole = 5;

    public readonly JsonData node;

    public SessionExtra(JsonData data) { node = data; }

    public string GetId() { return RecordRead.TextOrEmpty(node, G.RecordId); }

    public string GetRoleText() { return RecordRead.TextOrEmpty(node, G.RecordRole); }

    public string GetName() { return RecordRead.TextOrEmpty(node, G.RecordName); }

    // A member: the record's identifier is neither empty nor the none-marker
    // (a leave writes the integer 0, which also means no group).
    public bool IsMember()
    {
        string id = GetId();
        return id.Length > 0 && id != ProtocolNames.Codes.NoneMarker && id != "0";
    }

    // The role as an integer; 0 for a role that is no decimal number.
    public int GetState()
    {
        int value;
        return RecordRead.TryParseInt(GetRoleText(), out value) ? value : 0;
    }

    public bool IsManaging() { return GetRoleText() == G.ManagingRole; }

    // The role number when it is one of the table's, else none (logged: the
    // server sent a code the screens cannot show).
    public int? GetRank()
    {
        if (!IsMember())
            return null;
        int role = GetState();
        if (role < FirstRole || role > LastRole)
        {
            PlayerLog.warning(G.BadRole + GetRoleText());
            return null;
        }
        return role;
    }

    public int GetBonusPercent()
    {
        int value;
        return RecordRead.TryParseInt(RecordRead.TextOrEmpty(node, G.RecordBonus), out value) ? value : 0;
    }

    // What a leave leaves behind: identifier, number and role 0, no name.
    public void ClearMembership()
    {
        RecordRead.SetInt(node, G.RecordId, 0);
        RecordRead.SetText(node, G.RecordName, "");
        RecordRead.SetInt(node, G.RecordNumber, 0);
        RecordRead.SetInt(node, G.RecordRole, 0);
    }
}

// The last group page answer: the page of groups, the player's own group
// (an empty container without a group) and one more member.
public class GroupPage
{
    public readonly JsonData node;

    public GroupPage(JsonData data) { node = data; }

    public JsonData OwnGroup() { return node != null && node.HasKey(G.OwnGroup) ? node.Find(G.OwnGroup) : null; }

    public int OwnGroupCount() { return JsonText.ToNumber(OwnGroup()); }

    public int TotalCount()
    {
        int value;
        return RecordRead.TryParseInt(RecordRead.TextOrEmpty(node, G.PageCount), out value) ? value : 0;
    }

    public JsonData List()
    {
        JsonData list = node != null && node.HasKey(G.PageList) ? node.Find(G.PageList) : null;
        return list != null && list.IsArray() ? list : null;
    }

    // Ten groups to a page; an empty list is still one page.
    public static int PageCountFor(int total)
    {
        if (total < 1)
            return 1;
        return total / 10 + (total % 10 != 0 ? 1 : 0);
    }

    public void ClearOwnGroup()
    {
        if (node == null || !node.IsObject())
            return;
        node.SetMember(G.OwnGroup, JsonText.Parse(G.EmptyNode));
        node.SetMember(G.PageExtra, JsonText.Parse(G.EmptyNode));
    }
}

// The page the group list asks for next, shared by the list and the
// session's paged request.
public class GroupPageState
{
    static GroupPageState s_Shared;

    public int page = 1;
    public int value2;

    public static GroupPageState Shared()
    {
        if (s_Shared == null)
            s_Shared = new GroupPageState();
        return s_Shared;
    }
}

// The game constants the group screens read, from the game-data record (the
// constants table). A member that is missing or no number reads 0.
public class GameConstants
{
    static GameConstants s_Instance;

    public JsonData root;

    public GameConstants(JsonData data) { root = data; }

    // Loaded on first use from the constants resource; an unreadable table
    // is logged and reads as empty.
    public static GameConstants Instance()
    {
        if (s_Instance != null)
            return s_Instance;
        JsonData data = null;
        TextAsset text = AssetLoader.LoadResource(G.ConstantsPath, typeof(TextAsset)) as TextAsset;
        if (text == null)
            Debug.LogWarning("GameConstants: no resource " + G.ConstantsPath + "; every constant reads 0");
        else
            try
            {
                data = JsonText.Parse(text.text);
            }
            catch (JsonError e)
            {
                Debug.LogWarning("GameConstants: the constants are no JSON (" + e.Message + "); every constant reads 0");
            }
        s_Instance = new GameConstants(data);
        return s_Instance;
    }

    public static void Use(GameConstants constants) { s_Instance = constants; }

    int Get(string name)
    {
        int value;
        return root != null && root.IsObject() && RecordRead.TryParseInt(RecordRead.TextOrEmpty(root, name), out value) ? value : 0;
    }

    public int GetGroupCreateLevel() { return Get(G.ConstGroupCreateLevel); }
    public int GetGroupJoinLevel() { return Get(G.ConstGroupJoinLevel); }
    public int GetGroupFee() { return Get(G.ConstGroupFee); }
    public int GetGroupMaxLevel() { return Get(G.ConstGroupMaxLevel); }
    public int GetTransferLimit() { return Get(G.ConstTransferLimit); }
    public int GetSpeedUpMinutes() { return Get(G.ConstSpeedUpMinutes); }
    public int GetSpeedUpPrice() { return Get(G.ConstSpeedUpPrice); }
}

// The record store's view of the player's group: the rank the chat shows
// beside the player's group lines. None while no group record arrived or the
// player is in no group.
public class GroupRankRecord
{
    public int rank;

    public GroupRankRecord(int value) { rank = value; }

    public static GroupRankRecord From(SessionExtra group)
    {
        int? rank = group != null ? group.GetRank() : null;
        return rank.HasValue ? new GroupRankRecord(rank.Value) : null;
    }
}

// Shared steps of the group screens: the notice popup with its two keys, the
// pixel snap of the small font's labels and the text of a number.
public static class GroupScreens
{
    public static void Notice(string key) { Notice(key, null); }

    // The notice popup with the message key, the common title key and, when
    // given, the placeholder values.
    public static void Notice(string key, string[] arguments)
    {
        ScreenStack.Instance().OpenOverlay(G.NoticePath, popup => FillNotice(popup, key, arguments));
    }

    // The opened notice popup's panel: the key, the common title key and
    // the placeholder values, when given.
    internal static void FillNotice(GameObject popup, string key, string[] arguments)
    {
        TwoLabelPanel panel = popup != null ? popup.GetComponent<TwoLabelPanel>() : null;
        if (panel == null)
        {
            Debug.LogWarning("group screens: no notice panel for " + key);
            return;
        }
        panel.SetTexts(key, ProtocolNames.TextKeys.FriendNoticeTitle);
        if (arguments != null)
            panel.SetFirstArray(arguments);
    }

    public static void SnapLabels(GameObject root)
    {
        if (root == null)
            return;
        foreach (UITextWidget widget in root.GetComponentsInChildren<UITextWidget>())
            if (widget.gameObject.activeInHierarchy && widget.Font != null && widget.Font.name == ProtocolNames.Objects.SnapFont)
                widget.SnapToPixels();
    }

    internal static string Decimal(int value) { return value.ToString(CultureInfo.InvariantCulture); }

    public static string TextOf(GameObject holder)
    {
        UITextWidget widget = holder != null ? holder.GetComponent<UITextWidget>() : null;
        return widget != null ? widget.Text ?? "" : "";
    }

    public static void SetTextOf(GameObject holder, string text)
    {
        UITextWidget widget = holder != null ? holder.GetComponent<UITextWidget>() : null;
        if (widget != null)
            widget.Text = text;
    }

    // Another player's text (a group or member name, a description): shown
    // as it is, its brackets never read as colour or markup codes.
    internal static void SetPlainTextOf(GameObject holder, string text)
    {
        UITextWidget widget = holder != null ? holder.GetComponent<UITextWidget>() : null;
        if (widget == null)
            return;
        widget.SetEncoding(false);
        widget.Text = text;
    }

    public static void SetPicture(GameObject holder, string name)
    {
        UIImageWidget image = holder != null ? holder.GetComponent<UIImageWidget>() : null;
        if (image != null)
            image.SetImageName(name);
    }

    // The message member of an answer, also of a successful one (the
    // permission answers carry their verdict there).
    internal static string AnswerMessage(Response answer)
    {
        JsonData member = answer != null && answer.root != null && answer.root.IsObject() ? answer.root.Find(ProtocolNames.Members.Message) : null;
        return member != null ? member.ToText() ?? "" : "";
    }

    // The panel's keyboard lift: raised while the input is selected, with
    // the named object hidden so the inputs stay in view.
    public static void KeepAboveKeyboard(Transform panel, UITextEntry input, GameObject hidden, float lift)
    {
        Vector3 p = panel.localPosition;
        bool typing = input != null && input.IsSelected();
        p.y = typing ? lift : 0f;
        if (hidden != null)
            hidden.SetActive(!typing);
        panel.localPosition = p;
    }
}

// How the session keeps the group answers: a successful answer whose data is
// an object replaces the record (and the record store's rank); anything else
// keeps the previous one.
public static class GroupSession
{
    internal static MultipartForm PageForm()
    {
        GroupPageState state = GroupPageState.Shared();
        MultipartForm form = new MultipartForm();
        form.AddField(G.PageField, GroupScreens.Decimal(state.page));
        form.AddField(G.PageValueField, GroupScreens.Decimal(state.value2));
        return form;
    }

    static JsonData ObjectData(Response answer, string what)
    {
        JsonData data = answer != null && answer.IsSuccess() ? answer.GetData() : null;
        if (data != null && data.IsObject())
            return data;
        if (answer != null && answer.IsSuccess())
            Debug.LogWarning("PlayerSession: the " + what + " answer holds no object; the previous one is kept");
        return null;
    }

    internal static SessionExtra StoreGroup(Response answer, SessionExtra previous)
    {
        JsonData data = ObjectData(answer, "group");
        if (data == null)
            return previous;
        SessionExtra group = new SessionExtra(data);
        RecordStore.Instance().SetGroup(GroupRankRecord.From(group));
        return group;
    }

    internal static GroupPage StorePage(Response answer, GroupPage previous)
    {
        JsonData data = ObjectData(answer, "group page");
        return data != null ? new GroupPage(data) : previous;
    }
}
