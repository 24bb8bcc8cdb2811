using System;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using A = ProtocolNames.Activity;

// The activity pages' decisions without the engine: which reward cells show
// and in which state, the task boxes, the calendar's cells and marks, the
// sign-in check, the tab row and scroll offsets, the web view's margins, and
// the checks every server text passes before it names an address or a file.
public static class ActivityRules
{
    // --- reading answers ---------------------------------------------------

    public static string Text(JsonData node, string member)
    {
        JsonData value = node != null && node.IsObject() && node.HasKey(member) ? node.Find(member) : null;
        return value != null ? JsonText.ToDisplayString(value) ?? "" : "";
    }

    internal static bool Has(JsonData node, string member) { return node != null && node.IsObject() && node.HasKey(member); }

    // An integer member; false when it is absent or no decimal integer.
    internal static bool TryInt(JsonData node, string member, out int value)
    {
        value = 0;
        return Has(node, member) && RecordRead.TryParseInt(Text(node, member), out value);
    }

    internal static int IntOr(JsonData node, string member, int fallback)
    {
        int value;
        return TryInt(node, member, out value) ? value : fallback;
    }

    internal static string Decimal(int value) { return value.ToString(CultureInfo.InvariantCulture); }

    // --- reward centre -----------------------------------------------------

    public const int SectionCodeC = 1, SectionCodeB = 2, SectionCodeA = 3;

    // The claim marker: unclaimed until a section-A claim succeeds in this run.
    public static string claimMarker = A.Unclaimed;

    // Section A: the first non-null element; -1 when there is none.
    public static int PickSectionA(JsonData list)
    {
        if (list == null || !list.IsArray())
            return -1;
        for (int i = 0; i < list.Count(); ++i)
            if (list.ItemAt(i) != null)
                return i;
        return -1;
    }

    // Section B: the first non-null element without a state member.
    public static int PickSectionB(JsonData list)
    {
        if (list == null || !list.IsArray())
            return -1;
        for (int i = 0; i < list.Count(); ++i)
        {
            JsonData e = list.ItemAt(i);
            if (e != null && !Has(e, A.State))
                return i;
        }
        return -1;
    }

    // Section A cells are named after (sort - 1900), B after the sort number,
    // both with the prefix; C without it.
    public static string CellName(string section, int sort)
    {
        if (section == A.SectionA)
            return A.CellPrefix + (sort - 1900).ToString(A.NumberFormat, CultureInfo.InvariantCulture);
        if (section == A.SectionB)
            return A.CellPrefix + sort.ToString(A.NumberFormat, CultureInfo.InvariantCulture);
        return sort.ToString(A.NumberFormat, CultureInfo.InvariantCulture);
    }

    // The claim button's state: 0 not available, 1 claimable, 2 claimed; -1
    // (no change) for a section C state outside 0 to 2.
    public static int CellState(string section, JsonData item, int countdown, string marker, int level)
    {
        if (section == A.SectionC)
        {
            int state;
            return TryInt(item, A.State, out state) && state >= 0 && state <= 2 ? state : -1;
        }
        if (section == A.SectionA)
        {
            if (countdown == 0 && marker == A.Unclaimed)
                return 1;
            return countdown == -1 || marker == A.Claimed ? 2 : 0;
        }
        int required;
        // A required level that is no number is never reached.
        if (!TryInt(item, A.RequiredLevel, out required))
            return 0;
        return level >= required ? 1 : 0;
    }

    public static int SectionCode(string section)
    {
        if (section == A.SectionC)
            return SectionCodeC;
        if (section == A.SectionB)
            return SectionCodeB;
        return section == A.SectionA ? SectionCodeA : 0;
    }

    // --- event board -------------------------------------------------------

    public static string ClockText(DateTime t)
    {
        CultureInfo c = CultureInfo.InvariantCulture;
        return t.Year.ToString(c) + A.DateSeparator + t.Month.ToString(A.TwoDigits, c) + A.DateSeparator +
               t.Day.ToString(A.TwoDigits, c) + A.DateTimeGap + t.Hour.ToString(A.TwoDigits, c) + A.TimeSeparator +
               t.Minute.ToString(A.TwoDigits, c) + A.TimeSeparator + t.Second.ToString(A.TwoDigits, c);
    }

    // The last segment of an address, split at every slash and backslash.
    public static string LastSegment(string address)
    {
        if (address == null)
            return "";
        string[] parts = address.Split('/', '\\');
        return parts[parts.Length - 1];
    }

    // A picture file name from the server is used only as a plain name: a
    // few letters, digits, '.', '_' and '-', no dot first, so that it can
    // neither climb out of the picture folder nor carry a query or a host.
    public static bool IsPlainName(string name)
    {
        if (string.IsNullOrEmpty(name) || name.Length > 128 || name[0] == '.')
            return false;
        foreach (char ch in name)
        {
            bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '.' ||
                      ch == '_' || ch == '-';
            if (!ok)
                return false;
        }
        return true;
    }

    // The deployment's allow-list; a test may put its own.
    public static Func<HostAllowList> allowList = () => GameConfig.Instance.AllowedHostList();

    // Where refusals are written (the engine's warning log).
    public static Action<string> warn = text => Debug.LogWarning(text);

    // True when a link or picture address from server text may be opened or
    // fetched: https on the allow-list. A refused one is logged.
    public static bool AddressAllowed(string address)
    {
        string reason;
        if (allowList().AllowsAddress(address, out reason))
            return true;
        warn(A.RefusedLog + (address ?? "") + " (" + reason + ")");
        return false;
    }

    // --- task points -------------------------------------------------------

    public static readonly int[] BoxThresholds = { 40, 60, 80, 100 };

    // The index of a claimed threshold's box, -1 for any other value.
    public static int BoxIndex(int threshold) { return Array.IndexOf(BoxThresholds, threshold); }

    // How many boxes the total reaches (the boxes that get Show): 0 below 40
    // and for totals the screen does not show (negative, above 100 or no
    // number).
    public static int BoxesReached(string pointsText)
    {
        int n;
        if (!RecordRead.TryParseInt(pointsText, out n) || n < 0)
            return 0;
        if (pointsText == A.MaxPoints)
            return 4;
        if (n >= 100)
            return 0;
        int count = 0;
        for (int i = 0; i < 3; ++i)
            if (n >= BoxThresholds[i])
                ++count;
        return count;
    }

    // The digit images' names (null for a hidden digit), or null when the
    // total changes no digit.
    public static string[] Digits(string pointsText)
    {
        int n;
        if (!RecordRead.TryParseInt(pointsText, out n) || n < 0)
            return null;
        if (n < 10)
            return new[] { pointsText, null, null };
        if (n < 100)
            return new[] { pointsText.Substring(0, 1), pointsText.Substring(1, 1), null };
        if (pointsText == A.MaxPoints)
            return new[] { A.DigitOne, A.DigitZero, A.DigitZero };
        return null;
    }

    public static string ProgressText(string progress, string target)
    {
        int p, t;
        bool reached = RecordRead.TryParseInt(progress, out p) && RecordRead.TryParseInt(target, out t) && p >= t;
        return (reached ? target : progress) + A.ProgressSeparator + target;
    }

    // --- calendar ----------------------------------------------------------

    public const int CalendarDays = 20;

    public static Vector3 DayPosition(int j) { return new Vector3((j % 5) * 116f, (j / 5) * -118f, -1f); }

    // A day's cell index 0 to 19; -1 for a day outside 1 to 20 or no number.
    public static int DayIndex(JsonData element)
    {
        int day;
        if (!TryInt(element, A.Day, out day) || day < 1 || day > CalendarDays)
            return -1;
        return day - 1;
    }

    public const int MarkNone = 0, MarkTaken = 1, MarkToday = 2;

    // The marks of the 20 cells for a sign-in day count.
    public static int[] DayMarks(int n)
    {
        int[] marks = new int[CalendarDays];
        if (n > CalendarDays)
        {
            for (int i = 0; i < CalendarDays; ++i)
                marks[i] = MarkTaken;
            return marks;
        }
        for (int i = 0; i <= n - 2; ++i)
            marks[i] = MarkTaken;
        if (n >= 1)
            marks[n - 1] = MarkToday;
        return marks;
    }

    // The calendar check: stored date and day count against the record now.
    public static bool CalendarDue(string storedDate, string storedDays, int days, DateTime now)
    {
        if (storedDate == null || storedDays == null)
            return false;
        if (storedDays != Decimal(days))
            return true;
        DateTime then;
        if (!DateTime.TryParseExact(storedDate, A.DateFormat, CultureInfo.InvariantCulture, DateTimeStyles.None, out then))
            return true;
        return then.Year != now.Year || then.Month != now.Month || then.Day != now.Day;
    }

    // --- category list -----------------------------------------------------

    public static readonly string[] CategoryKeys = {
        A.Category1, A.Category2, A.Category3, A.Category4, A.Category5, A.Category6, A.Category7, A.Category8, A.Category9
    };

    public static string CategoryKey(int tab) { return tab >= 1 && tab <= 9 ? CategoryKeys[tab - 1] : ""; }

    public static Vector3 TabPosition(int i, Vector3 anchor) { return new Vector3(210f * i + anchor.x + 110f, anchor.y - 40f, 0f); }

    public static int FirstMarked(JsonData[] list)
    {
        if (list == null)
            return -1;
        for (int i = 0; i < list.Length; ++i)
            if (IntOr(list[i], A.Mark, 0) == 1)
                return i;
        return -1;
    }

    // The scroll move that brings the first marked entry into view; reapply
    // tells whether the offsets are re-applied one frame later.
    public static float ScrollMove(int marked, int count, float listOffset, out bool reapply)
    {
        reapply = false;
        if (marked <= 0 || count <= 3)
        {
            reapply = true;
            return listOffset;
        }
        if (marked == count - 1)
            return (marked - 2) * 120 - 16;
        return (marked - 1) * 120 + 5;
    }

    // --- web page ----------------------------------------------------------

    // Left, top, right and bottom margins of the web view inside the camera's
    // viewport r on a screen of the given size.
    public static int[] WebMargins(int width, int height, Rect r)
    {
        int top = (int)(height * (1f - r.height) / 2f);
        int side = (int)(width * (1f - r.width) / 2f);
        return new[] { side + 10, (int)(height * r.height * 0.08f + top), side + 10, top + 10 };
    }
}

// One claim of a reward cell: the button shows claimed while a section-A
// claim is in flight; a refused claim shows the state from before the send
// again and leaves the marker unclaimed; only a successful section-A claim
// changes the marker.
public sealed class ClaimAttempt
{
    public readonly string section;
    public readonly int before;

    public ClaimAttempt(string sectionKey, int shownBefore)
    {
        section = sectionKey;
        before = shownBefore;
    }

    public int SentState() { return section == A.SectionA ? 2 : before; }

    public int Refused() { return before; }

    public void Succeeded()
    {
        if (section == A.SectionA)
            ActivityRules.claimMarker = A.Claimed;
    }
}

// The pictures the event board downloaded this run, by file name. Bounded:
// past the cap the oldest picture is let go, so a board of many events or a
// long session cannot grow it without end.
public class PictureCache
{
    public const int DefaultCap = 128;

    readonly int m_Cap;
    readonly Dictionary<string, Texture> m_Pictures = new Dictionary<string, Texture>(StringComparer.Ordinal);
    readonly Queue<string> m_Order = new Queue<string>();

    public PictureCache(int cap) { m_Cap = cap > 0 ? cap : DefaultCap; }

    public int Count { get { return m_Pictures.Count; } }

    public bool TryGet(string name, out Texture texture) { return m_Pictures.TryGetValue(name ?? "", out texture); }

    public bool Contains(string name) { return m_Pictures.ContainsKey(name ?? ""); }

    // Stores the picture unless the name is present.
    public void Put(string name, Texture texture)
    {
        if (name == null || m_Pictures.ContainsKey(name))
            return;
        while (m_Pictures.Count >= m_Cap && m_Order.Count > 0)
            m_Pictures.Remove(m_Order.Dequeue());
        m_Pictures[name] = texture;
        m_Order.Enqueue(name);
    }
}

// What the activity pages keep for the whole run: the picture cache, the
// announcement-pending flag the board and the calendar share, and the page
// mode a page sets before it opens page C.
public static class ActivitySession
{
    public static PictureCache pictures = new PictureCache(PictureCache.DefaultCap);
    public static bool announcementPending;
    public static int pageMode;

    public static JsonData Player()
    {
        PlayerSession session = PlayerSession.Instance();
        PlayerData player = session != null ? session.GetPlayer() : null;
        return player != null ? player.node : null;
    }

    internal static int PlayerInt(string member)
    {
        return ActivityRules.IntOr(Player(), member, 0);
    }

    public static int Level() { return PlayerInt(ProtocolNames.Player.Level); }

    // The player record's unlock member, which the feature menu tests.
    internal static int GetUnlockValue() { return PlayerInt(ProtocolNames.Activity.UnlockValue); }

    // The signed-in player's record, or none before the player answer.
    internal static PlayerData Record()
    {
        PlayerSession session = PlayerSession.Instance();
        return session != null ? session.GetPlayer() : null;
    }
}
