using System;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;

// The labels of a notice backdrop. The notice window sends each part of a
// notice to its content by message name; this component takes them.
public class NoticeBackdrop : MonoBehaviour
{
    public GameTextLabel title;
    public GameTextLabel subtitle;
    public UITextWidget[] arguments = new UITextWidget[3];
    public GameTextLabel levelLabel;
    public UIWidget icon;
    public UITextWidget text;
    public UITextWidget number;
    public GameTextLabel numberCaption;
    public UITextWidget extra;
    public GameObject[] optional = new GameObject[2];
    public UIWidget picture;
    public GameObject pictureObject;
    public SixSlotCardPanel rewards;

    static void Set(UITextWidget label, object value)
    {
        if (label != null)
            label.SetText(value != null ? value.ToString() : "");
    }

    public void OnNoticeTitle(string key) { if (title != null) title.SetTextKey(key); }

    internal void OnNoticeSubtitle(string key) { if (subtitle != null) subtitle.SetTextKey(key); }

    internal void OnNoticeArgument1(string value) { Set(arguments[0], value); }

    internal void OnNoticeArgument2(string value) { Set(arguments[1], value); }

    internal void OnNoticeArgument3(string value) { Set(arguments[2], value); }

    internal void OnNoticeLevel(string[] values)
    {
        if (levelLabel != null)
        {
            levelLabel.SetTextKey(NoticeKinds.LevelKey);
            levelLabel.SetExtraArray(values);
        }
    }

    // An icon is a resource path; an empty one clears the icon.
    internal void OnNoticeIcon(string path)
    {
        if (icon == null)
            return;
        if (string.IsNullOrEmpty(path))
            icon.SetTexture(null);
        else
            AssetLoader.Instance().LoadAsync(path, StarRow.PictureOn(icon, path));
    }

    internal void OnNoticeText(string value) { Set(text, value); }

    // The number comes with its caption, which the backdrop hides until then.
    internal void OnNoticeNumber(int value)
    {
        Set(number, value.ToString(CultureInfo.InvariantCulture));
        if (numberCaption != null)
            numberCaption.gameObject.SetActive(true);
    }

    public void OnNoticeExtra(string value) { Set(extra, value); }

    public void HideOptional()
    {
        foreach (GameObject o in optional)
            if (o != null)
                o.SetActive(false);
    }
}

// One notice, read from its text: its kind and the fields its kind uses.
// A text that does not fit its kind is refused whole, with the reason.
public sealed class NoticeSpec
{
    public string text;
    public int kind;
    public string[] fields;
    // Kinds 14 and 15: the reward ids and their counts.
    public string[] ids;
    public string[] counts;

    public const int MaxRewards = 6;

    public string Field(int i) { return i < fields.Length ? fields[i] : null; }

    public static NoticeSpec Read(string text, out string refusal)
    {
        refusal = null;
        if (string.IsNullOrEmpty(text))
        {
            refusal = "an empty notice";
            return null;
        }
        string[] fields = text.Split('_');
        int kind = NoticeKinds.Find(fields[0]);
        if (kind < 0)
        {
            refusal = "an unknown notice kind";
            return null;
        }
        int needed = NoticeKinds.FieldsNeeded(kind);
        if (fields.Length < needed)
        {
            refusal = "notice kind " + kind + " needs " + needed + " fields, it has " + fields.Length;
            return null;
        }
        NoticeSpec spec = new NoticeSpec { text = text, kind = kind, fields = fields };
        int unused;
        if (kind == 2 && !int.TryParse(fields[2], NumberStyles.Integer, CultureInfo.InvariantCulture, out unused))
            refusal = "notice kind 2 needs a number";
        else if (kind == 14)
            refusal = spec.ReadIds();
        else if (kind == 15)
            refusal = spec.ReadPairs();
        return refusal == null ? spec : null;
    }

    string ReadIds()
    {
        ids = fields[1].Split('*');
        if (ids.Length > MaxRewards || Array.IndexOf(ids, "") >= 0)
            return "notice kind 14 holds " + ids.Length + " ids; 1 to " + MaxRewards + " fit";
        counts = new string[ids.Length];
        for (int i = 0; i < ids.Length; ++i)
            counts[i] = NoticeKinds.FixedCount;
        return null;
    }

    string ReadPairs()
    {
        int n = fields.Length - 1;
        if (n > MaxRewards)
            return "notice kind 15 holds " + n + " rewards; 1 to " + MaxRewards + " fit";
        ids = new string[n];
        counts = new string[n];
        for (int i = 0; i < n; ++i)
        {
            string[] pair = fields[i + 1].Split('*');
            if (pair.Length != 2 || pair[0].Length == 0 || pair[1].Length == 0)
                return "reward " + (i + 1) + " of notice kind 15 is not an id and a count";
            ids[i] = pair[0];
            counts[i] = pair[1];
        }
        return null;
    }
}

// The sixteen notice kinds: their names in notice texts, the backdrop each
// fills and the fields each reads.
public static class NoticeKinds
{
    public const string FixedCount = ProtocolNames.Popups.NoticeFixedCount;
    public const string LevelKey = ProtocolNames.TextKeys.NoticeLevel;

    static readonly string[] Names = {
        ProtocolNames.Popups.Notice0, ProtocolNames.Popups.Notice1, ProtocolNames.Popups.Notice2,
        ProtocolNames.Popups.Notice3, ProtocolNames.Popups.Notice4, ProtocolNames.Popups.Notice5,
        ProtocolNames.Popups.Notice6, ProtocolNames.Popups.Notice7, ProtocolNames.Popups.Notice8,
        ProtocolNames.Popups.Notice9, ProtocolNames.Popups.Notice10, ProtocolNames.Popups.Notice11,
        ProtocolNames.Popups.Notice12, ProtocolNames.Popups.Notice13, ProtocolNames.Popups.Notice14,
        ProtocolNames.Popups.Notice15 };
    static readonly int[] Needed = { 3, 4, 3, 2, 3, 3, 2, 2, 2, 2, 2, 2, 2, 3, 2, 2 };

    static Dictionary<string, int> table;

    public static int Count { get { return Names.Length; } }

    public static string Name(int kind) { return Names[kind]; }

    public static int Find(string name)
    {
        if (table == null)
        {
            table = new Dictionary<string, int>(16, StringComparer.Ordinal);
            for (int i = 0; i < Names.Length; ++i)
                table[Names[i]] = i;
        }
        int kind;
        return name != null && table.TryGetValue(name, out kind) ? kind : -1;
    }

    internal static int FieldsNeeded(int kind) { return Needed[kind]; }

    internal static string Backdrop(int kind)
    {
        if (kind <= 2)
            return ProtocolNames.Popups.Backdrop1;
        if (kind == 3)
            return ProtocolNames.Popups.Backdrop2;
        if (kind == 4)
            return ProtocolNames.Popups.Backdrop3;
        if (kind <= 12)
            return ProtocolNames.Popups.Backdrop4;
        return kind == 13 ? ProtocolNames.Popups.Backdrop5 : ProtocolNames.Popups.Backdrop6;
    }
}

// Fills a notice window from its notice once the window has its backdrop.
public static class NoticeFill
{
    static readonly string[] TextKeysOf10 = { ProtocolNames.TextKeys.Notice12, ProtocolNames.TextKeys.Notice13,
                                              ProtocolNames.TextKeys.Notice14 };
    static readonly string[] SubtitlesOf10 = { ProtocolNames.TextKeys.Notice15, ProtocolNames.TextKeys.Notice16,
                                               ProtocolNames.TextKeys.Notice17 };

    static void Send(PrefabFactory window, string message, object value) { window.SendToContent(message, value); }

    static string Lookup(string key) { return PopupText.Lookup(key); }

    public static void Fill(PrefabFactory window, NoticeSpec notice)
    {
        int kind = notice.kind;
        switch (kind)
        {
        case 0:
        case 1:
        case 2:
            Send(window, ProtocolNames.Popups.MsgTitle, kind == 2 ? ProtocolNames.TextKeys.Notice2 : ProtocolNames.TextKeys.Notice1);
            Send(window, ProtocolNames.Popups.MsgArgument1, notice.Field(1));
            Send(window, ProtocolNames.Popups.MsgArgument2, notice.Field(2));
            if (kind == 1)
            {
                Send(window, ProtocolNames.Popups.MsgArgument3, notice.Field(3));
                window.CloseLater();
            }
            if (kind == 2 && int.Parse(notice.Field(2), CultureInfo.InvariantCulture) == 0)
            {
                NoticeBackdrop backdrop = BackdropOf(window);
                if (backdrop != null)
                    backdrop.HideOptional();
            }
            break;
        case 3:
            Send(window, ProtocolNames.Popups.MsgTitle, ProtocolNames.TextKeys.Notice3);
            Send(window, ProtocolNames.Popups.MsgSubtitle, ProtocolNames.TextKeys.Notice4);
            Send(window, ProtocolNames.Popups.MsgText, notice.Field(1));
            break;
        case 4:
            FillLevel(window, notice);
            break;
        case 5:
        case 6:
        case 7:
        {
            Send(window, ProtocolNames.Popups.MsgTitle, kind == 7 ? ProtocolNames.TextKeys.Notice9 : ProtocolNames.TextKeys.Notice8);
            CardFacts card = PopupRecords.FindCard(notice.Field(1));
            SendItem(window, card.found ? IconPath.ForId(card.key) : "", card);
            if (kind == 5)
                Send(window, ProtocolNames.Popups.MsgExtra, notice.Field(2));
            break;
        }
        case 8:
        case 9:
        {
            Send(window, ProtocolNames.Popups.MsgTitle, kind == 8 ? ProtocolNames.TextKeys.Notice10 : ProtocolNames.TextKeys.Notice11);
            CardFacts rune = PopupRecords.FindRune(notice.Field(1));
            SendItem(window, rune.found ? IconPath.InFolderB(rune.key) : "", rune);
            break;
        }
        case 10:
        case 11:
        case 12:
            Send(window, ProtocolNames.Popups.MsgTitle, ProtocolNames.TextKeys.Notice1);
            Send(window, ProtocolNames.Popups.MsgText, Lookup(TextKeysOf10[kind - 10]) + notice.Field(1));
            Send(window, ProtocolNames.Popups.MsgSubtitle, SubtitlesOf10[kind - 10]);
            break;
        case 13:
            FillPicture(window, notice);
            break;
        default:
            FillRewards(window, notice);
            break;
        }
    }

    static NoticeBackdrop BackdropOf(PrefabFactory window)
    {
        return window.content != null ? window.content.GetComponent<NoticeBackdrop>() : null;
    }

    static void SendItem(PrefabFactory window, string icon, CardFacts item)
    {
        Send(window, ProtocolNames.Popups.MsgIcon, icon);
        Send(window, ProtocolNames.Popups.MsgText, item.found ? item.name : "");
        Send(window, ProtocolNames.Popups.MsgNumber, item.found ? item.grade : 0);
    }

    static void FillLevel(PrefabFactory window, NoticeSpec notice)
    {
        Send(window, ProtocolNames.Popups.MsgTitle, ProtocolNames.TextKeys.Notice5);
        Send(window, ProtocolNames.Popups.MsgLevel,
             new string[] { PopupRecords.PlayerLevel().ToString(CultureInfo.InvariantCulture) });
        Send(window, ProtocolNames.Popups.MsgIcon,
             IconPath.Resolve(PopupRecords.PlayerIcon(), PopupRecords.PlayerKind().ToString(CultureInfo.InvariantCulture)));
        string text = TextFormat.Fill(ProtocolNames.Popups.LevelPrefix + notice.Field(1) + ProtocolNames.Popups.LevelSeparator +
                                      Lookup(ProtocolNames.TextKeys.Notice6), new object[] { notice.Field(2) });
        if (notice.fields.Length >= 4)
            text = TextFormat.Fill(text + ProtocolNames.Popups.LevelSeparator + Lookup(ProtocolNames.TextKeys.Notice7),
                                   new object[] { notice.Field(3) });
        Send(window, ProtocolNames.Popups.MsgText, text);
    }

    static void FillPicture(PrefabFactory window, NoticeSpec notice)
    {
        NoticeBackdrop backdrop = BackdropOf(window);
        UITextWidget line = backdrop != null ? backdrop.text : null;
        CardFacts card = PopupRecords.FindCard(notice.Field(1));
        if (card.found)
        {
            if (line != null)
                line.SetText(Lookup(ProtocolNames.TextKeys.Notice18) + card.name + notice.Field(2));
            if (backdrop != null && backdrop.picture != null)
            {
                string icon = IconPath.ForId(card.key);
                AssetLoader.Instance().LoadAsync(icon, StarRow.PictureOn(backdrop.picture, icon));
            }
        }
        if (backdrop != null && backdrop.pictureObject != null)
            backdrop.pictureObject.SetActive(true);
    }

    static void FillRewards(PrefabFactory window, NoticeSpec notice)
    {
        NoticeBackdrop backdrop = BackdropOf(window);
        SixSlotCardPanel rewards = backdrop != null ? backdrop.rewards : null;
        if (rewards == null && window.content != null)
            rewards = window.content.GetComponent<SixSlotCardPanel>();
        if (rewards == null)
        {
            PopupLog.Warn(ProtocolNames.Popups.NoticeNoRewards + notice.kind);
            return;
        }
        rewards.Reset(false);
        for (int i = 0; i < notice.ids.Length; ++i)
            rewards.SetSlot(i, notice.ids[i], notice.counts[i]);
        DebugConsole.Log(ProtocolNames.Popups.NoticeRewardCount + notice.ids.Length);
    }
}

// Notices the game wants to tell the player: queued while answers are read,
// then shown in one go, one popup each, in the screen stack's popup queue
// (so they appear one after another).
public static class NoticeQueue
{
    public const string PopupPath = ProtocolNames.Popups.NoticePopup;
    public const int Depth = -500;

    static readonly Queue<string> notices = new Queue<string>();

    public static int Count { get { return notices.Count; } }

    public static void Push(string text) { notices.Enqueue(text); }

    // Forgets the notices not shown yet: they were the last player's.
    public static void Clear() { notices.Clear(); }

    public static void Show(ChoiceCallback callback) { Enqueue(Depth, callback); }

    // Opens a window per queued notice. The caller's callback goes to the
    // window of the last notice of this call only, so the caller hears once,
    // after that window closes, whenever the windows arrive. A notice that
    // does not fit its kind is dropped with a log line; when none is left to
    // show, the callback hears 1 at once.
    public static void Enqueue(int depth, ChoiceCallback callback)
    {
        List<NoticeSpec> shown = new List<NoticeSpec>();
        while (notices.Count > 0)
        {
            string text = notices.Dequeue();
            string refusal;
            NoticeSpec spec = NoticeSpec.Read(text, out refusal);
            if (spec == null)
                PopupLog.Warn(ProtocolNames.Popups.NoticeDropped + refusal);
            else
                shown.Add(spec);
        }
        if (shown.Count == 0)
        {
            if (callback != null)
                callback(1);
            return;
        }
        for (int i = 0; i < shown.Count; ++i)
        {
            NoticeSpec spec = shown[i];
            ChoiceCallback own = i == shown.Count - 1 ? callback : null;
            ScreenStack.Instance().OpenAtDepth(PopupPath, depth, popup => Opened(popup, spec, own));
        }
    }

    // Fills the window once its backdrop has arrived (at once from the
    // resources, a frame or more later from a bundle).
    static void Opened(GameObject popup, NoticeSpec notice, ChoiceCallback callback)
    {
        PrefabFactory window = popup != null ? popup.GetComponent<PrefabFactory>() : null;
        if (window == null)
        {
            PopupLog.Warn(ProtocolNames.Popups.NoticeNoWindow);
            if (callback != null)
                callback(1);
            return;
        }
        window.SetResultCallback(callback);
        window.LoadByName(NoticeKinds.Backdrop(notice.kind), () => {
            if (window == null)
                return;
            NoticeFill.Fill(window, notice);
            // Up and filled now: a scripted run's taps may follow this line.
            Debug.Log(ProtocolNames.Popups.NoticeShownLine + notice.kind.ToString(CultureInfo.InvariantCulture));
        });
    }
}

// A scrolling message from the server.
public class MarqueeMessage
{
    public string spare;
    public string message;
    public string firstName;
    public string firstId;
    public string secondName;
    public string secondId;
}

// The popup component of a marquee message.
public class StoryWindow : PopupBase
{
    public UITextWidget line;
    public MarqueeMessage shown;

    public virtual void Show(MarqueeMessage message)
    {
        shown = message;
        if (line == null)
            return;
        string name = message.firstName ?? message.secondName ?? "";
        line.SetText(name.Length > 0 ? name + ProtocolNames.Popups.OutcomeTipSeparator + message.message : message.message);
    }

    public void OnFinished() { if (choiceCallback != null) choiceCallback(1); }
}

// The server's scrolling messages, shown one at a time in the stack's
// notice slot; each one, when finished, starts the next.
public static class MarqueeQueue
{
    public const string PopupPath = ProtocolNames.Popups.MarqueePopup;

    static readonly Queue<MarqueeMessage> messages = new Queue<MarqueeMessage>();
    static GameObject current;

    public static int Count { get { return messages.Count; } }

    public static GameObject Current { get { return current; } }

    public static void Push(MarqueeMessage message) { messages.Enqueue(message); }

    static string Member(JsonData element, string key)
    {
        return element != null && element.IsObject() && element.HasKey(key) && element.Find(key) != null
                   ? element.Find(key).ToText()
                   : null;
    }

    // An element without its message, kind, name or id is skipped with a
    // log line; the others are queued in order.
    public static void Load(JsonData list) { Load(list, false); }

    // As Load; with `keyed` each message is a text key of the locale table,
    // shown in the player's language (a message the table lacks is shown as
    // it stands), as the content kit's own dialogue lines are.
    public static void Load(JsonData list, bool keyed)
    {
        int count = list != null && list.IsArray() ? list.Count() : 0;
        for (int i = 0; i < count; ++i)
        {
            JsonData element = list.ItemAt(i);
            string text = Member(element, ProtocolNames.Popups.MarqueeText);
            string kindText = Member(element, ProtocolNames.Popups.MarqueeKind);
            string name = Member(element, ProtocolNames.Popups.MarqueeName);
            string id = Member(element, ProtocolNames.Popups.MarqueeId);
            int kind;
            if (text == null || name == null || id == null ||
                !int.TryParse(kindText, NumberStyles.Integer, CultureInfo.InvariantCulture, out kind))
            {
                PopupLog.Warn(ProtocolNames.Popups.MarqueeSkipped + i);
                continue;
            }
            if (id == ProtocolNames.Popups.MarqueeSelf)
            {
                name = (PopupRecords.PlayerTitleFlag() ? ProtocolNames.Popups.MarqueePrefixB : ProtocolNames.Popups.MarqueePrefixA) + name;
                id = PopupRecords.PlayerName();
            }
            if (keyed)
                text = TextTable.Instance().Get(text) ?? text;
            MarqueeMessage message = new MarqueeMessage { message = text };
            if (kind == 1)
            {
                message.firstName = name;
                message.firstId = id;
            }
            else
            {
                message.secondName = name;
                message.secondId = id;
            }
            messages.Enqueue(message);
        }
    }

    public static void ShowNext(ChoiceCallback callback)
    {
        if (current != null)
            ScreenStack.Instance().CloseNotice(current);
        current = null;
        if (messages.Count == 0)
        {
            if (callback != null)
                callback(1);
            return;
        }
        MarqueeMessage next = messages.Dequeue();
        ScreenStack.Instance().OpenNotice(PopupPath, popup => {
            if (popup == null)
            {
                PopupLog.Warn(ProtocolNames.Popups.MarqueeNoWindow);
                if (callback != null)
                    callback(1);
                return;
            }
            current = popup;
            StoryWindow window = popup.GetComponent<StoryWindow>();
            if (window == null)
                return;
            window.Show(next);
            window.SetResultCallback(choice => ShowNext(callback));
        });
    }
}
