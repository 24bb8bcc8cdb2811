using System;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using F = ProtocolNames.Friends;

// One friend of the player: each getter reads one member of the friend's
// JSON node. A member that is missing or no number reads 0 (or the empty
// text), so a short record shows zeros instead of raising.
public class FriendRecord
{
    public readonly JsonData node;

    public FriendRecord(JsonData data) { node = data; }

    string Text(string name) { return RecordRead.TextOrEmpty(node, name); }

    int Number(string name)
    {
        int value;
        return RecordRead.TryParseInt(Text(name), out value) ? value : 0;
    }

    public string GetUid() { return Text(F.Uid); }
    public string GetName() { return Text(F.Name); }
    public int GetLevel() { return Number(F.Level); }
    internal string GetNumber() { return Text(F.Number); }
    public string GetPortraitPrefix() { return Text(F.PortraitPrefix); }
    public string GetPortraitId() { return Text(F.PortraitId); }
    public string GetDetailA() { return Text(F.DetailA); }
    public string GetGroupName() { return Text(F.GroupName); }
    public string GetDetailC() { return Text(F.DetailC); }
    public int GetFriendCount() { return Number(F.FriendCount); }
    public int GetFriendLimit() { return Number(F.FriendLimit); }
    internal int GetWins() { return Number(F.Wins); }
    internal int GetLosses() { return Number(F.Losses); }

    // wins x 100 / (wins + losses), whole-number division, 0 without games.
    public float GetWinRate() { return FriendText.WinRate(GetWins(), GetLosses()); }

    public bool CanClaim() { return Flag(F.CanClaim); }
    public void SetCanClaim(bool value) { node.SetMember(F.CanClaim, JsonText.FromBool(value)); }
    public bool CanSend() { return Flag(F.CanSend); }
    public void SetCanSend(bool value) { node.SetMember(F.CanSend, JsonText.FromBool(value)); }

    // A flag is a JSON boolean, a number (not 0 is set) or the text "true".
    bool Flag(string name)
    {
        JsonData member = node != null && node.HasKey(name) ? node.Find(name) : null;
        if (member == null)
            return false;
        object scalar = member.GetScalar();
        if (scalar is bool)
            return (bool)scalar;
        string text = member.ToText() ?? "";
        return string.Equals(text, "true", StringComparison.OrdinalIgnoreCase) || JsonText.ToNumber(member) != 0;
    }
}

// The player's friends by identifier, in the order of the answer. Ids are
// compared as ordinal texts; an element that is no object or has no id is
// left out with a warning, and a repeated id keeps its first record.
public class FriendTable
{
    readonly Dictionary<string, FriendRecord> byUid = new Dictionary<string, FriendRecord>(StringComparer.Ordinal);
    readonly List<FriendRecord> ordered = new List<FriendRecord>();

    public static FriendTable FromList(JsonData list)
    {
        FriendTable table = new FriendTable();
        int count = list != null && list.IsArray() ? list.Count() : 0;
        for (int i = 0; i < count; ++i)
        {
            JsonData element = list.ItemAt(i);
            FriendRecord record = element != null && element.IsObject() ? new FriendRecord(element) : null;
            string uid = record != null ? record.GetUid() : "";
            if (uid.Length == 0)
            {
                FriendLog.Warn("FriendTable: the friend at " + i + " has no id; left out");
                continue;
            }
            if (table.byUid.ContainsKey(uid))
            {
                FriendLog.Warn("FriendTable: the friend id " + uid + " occurs twice; the first is kept");
                continue;
            }
            table.byUid[uid] = record;
            table.ordered.Add(record);
        }
        return table;
    }

    public FriendRecord Find(string uid)
    {
        FriendRecord record;
        return uid != null && byUid.TryGetValue(uid, out record) ? record : null;
    }

    public int Count() { return ordered.Count; }

    internal FriendRecord At(int index) { return index >= 0 && index < ordered.Count ? ordered[index] : null; }
}

// Where the friend screens keep the session's friends: the friend table of
// the last friend list answer, which PlayerSession.RequestFriendList asks for.
public static class FriendBook
{
    public static FriendTable friends;
    public static JsonData lastList;

    // The list member of an answer's data, or none.
    internal static JsonData ListOf(JsonData data, string member)
    {
        JsonData list = data != null && data.IsObject() && data.HasKey(member) ? data.Find(member) : null;
        return list != null && list.IsArray() ? list : null;
    }

    public static void OnFriendList(Response answer)
    {
        if (answer.IsSuccess())
            Store(answer.GetData());
        Messaging.Broadcast(F.OnFriendList, answer);
    }

    // A successful answer replaces the table; an answer without the list
    // member gives an empty table.
    public static void Store(JsonData data)
    {
        lastList = ListOf(data, F.ListMember);
        friends = FriendTable.FromList(lastList);
    }

    public static void Reset()
    {
        friends = null;
        lastList = null;
    }
}

// The texts the friend rows and panels show.
public static class FriendText
{
    public static float WinRate(int wins, int losses)
    {
        long games = (long)wins + losses;
        return games == 0 ? 0f : (float)((long)wins * 100 / games);
    }

    internal static string Decimal(int value) { return value.ToString(CultureInfo.InvariantCulture); }

    // The float's default text form: 75 shows as "75".
    public static string Rate(float rate) { return rate.ToString(CultureInfo.InvariantCulture) + F.RateSuffix; }

    // The profile panel's win rate: the placeholder when the rate is below 1.
    public static string PanelRate(float rate) { return (int)rate != 0 ? Rate(rate) : F.Placeholder; }

    // A player row's rate: whole-number percent, or the no-games text.
    internal static string PlayerRate(int wins, int losses)
    {
        return wins == 0 && losses == 0 ? F.NoRate : Decimal((int)WinRate(wins, losses)) + F.RateSuffix;
    }

    public static string Number(string text) { return text == ProtocolNames.Codes.NoneMarker ? F.Placeholder : Safe(text); }

    public static string Level(string level) { return F.LevelPrefix + Safe(level); }

    internal static string CountAndLimit(int count, int limit) { return Decimal(count) + F.Separator + Decimal(limit); }

    // Server and player texts reach labels that read colour tags ("[rrggbb]",
    // "[-]"): a zero-width space after the bracket of each tag keeps every
    // character shown and stops the label reading it, so a name cannot
    // recolour a label or the text after it.
    public const string TagBreak = "\u200B";

    public static string Safe(string text)
    {
        if (string.IsNullOrEmpty(text) || text.IndexOf('[') < 0)
            return text ?? "";
        System.Text.StringBuilder safe = new System.Text.StringBuilder(text.Length + 8);
        for (int i = 0; i < text.Length; ++i)
        {
            safe.Append(text[i]);
            if (text[i] == '[' && UIToolbox.ReadColorTag(text, i, null, false) > 0)
                safe.Append(TagBreak);
        }
        return safe.ToString();
    }
}

// Warnings of the friend screens go to the engine log; the debug console
// only shows lines while one exists.
public static class FriendLog
{
    public static Action<string> warn = Debug.LogWarning;

    public static void Warn(string line) { warn(line); }
}

// A button's enabled state: the UI toolkit's input reaches a button only
// while its collider is enabled.
public static class FriendButtons
{
    public static bool IsEnabled(GameObject button)
    {
        Collider c = button != null ? button.GetComponent<Collider>() : null;
        return c != null && c.enabled;
    }

    public static void SetEnabled(GameObject button, bool on)
    {
        Collider c = button != null ? button.GetComponent<Collider>() : null;
        if (c != null)
            c.enabled = on;
    }

    public static void SetImage(GameObject holder, string picture)
    {
        UIImageWidget image = holder != null ? holder.GetComponent<UIImageWidget>() : null;
        if (image != null)
            image.SetImageName(picture);
    }

    public static void SetText(GameObject holder, string text)
    {
        UITextWidget label = holder != null ? holder.GetComponent<UITextWidget>() : null;
        if (label != null)
            label.SetText(text ?? "");
    }

    // The portrait's resource path; none for an id that is no decimal
    // number, which names no portrait (the icon paths are numbered).
    internal static string PortraitPath(string id, string prefix, bool hasPrefix)
    {
        int number;
        if (!RecordRead.TryParseInt(id, out number) || number < 0)
            return null;
        return hasPrefix ? IconPath.Resolve(id, prefix ?? "") : IconPath.ForId(id);
    }

    // The portrait at the path goes to the texture widget on the holder
    // when it loads as a texture; anything else clears it. Without a path
    // the widget keeps no texture.
    public static void LoadPortrait(GameObject holder, string path)
    {
        if (path == null)
        {
            UIWidget none = holder != null ? holder.GetComponent<UITextureWidget>() : null;
            if (none != null)
                none.SetTexture(null);
            return;
        }
        // The portrait goes through the shared texture apply, which takes
        // only a 2D texture and logs a portrait gone before its load.
        UIWidget widget = holder != null ? holder.GetComponent<UITextureWidget>() : null;
        if (widget == null)
            return;
        AssetLoader.Instance().LoadAsync(path, new TextureApply { widget = widget, path = path }.Callback());
    }

    // Labels of the small font are snapped to whole pixels.
    internal static void SnapSmallLabels(GameObject root)
    {
        if (root == null)
            return;
        foreach (Component c in root.GetComponentsInChildren(typeof(UITextWidget)))
        {
            UITextWidget label = (UITextWidget)c;
            if (label.Font != null && label.Font.name == ProtocolNames.Objects.SnapFont)
                label.SnapToPixels();
        }
    }

    public static void Notice(ScreenCallback fill) { ScreenStack.Instance().OpenOverlay(TextTable.MessagePopupPath, fill); }

    // A notice of one key whose callback is made once and kept.
    internal static void NoticeOnce(ref ScreenCallback cached, string key)
    {
        if (cached == null)
            cached = NoticeOf(key, null);
        Notice(cached);
    }

    // One request with a one-field form behind the waiting overlay.
    internal static void SendOneField(string path, string field, string value, ResponseCallback callback, GameObject waiting)
    {
        MultipartForm form = new MultipartForm();
        form.AddField(field, value ?? "");
        HttpRequester.Instance().Send(path, form, callback);
        ScreenStack.Instance().CloseTop(waiting);
    }

    // A row's two touch areas from its background's scale.
    internal static void FitRow(GameObject background, BoxCollider a, BoxCollider b)
    {
        if (background == null || a == null || b == null)
            return;
        Vector3 s = background.transform.localScale;
        TouchAreas.FitRow(a, b, s.x, s.y);
    }

    // A notice of the friend screens: the key and the common title key,
    // and the one argument when given.
    internal static ScreenCallback NoticeOf(string key, string argument)
    {
        return popup => {
            TwoLabelPanel panel = popup != null ? popup.GetComponentInChildren<TwoLabelPanel>() : null;
            if (panel == null)
                return;
            panel.SetTexts(key, ProtocolNames.TextKeys.FriendNoticeTitle);
            if (argument != null)
                panel.SetFirstArray(new[] { argument });
        };
    }
}
