using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Text;
using System.Text.RegularExpressions;
using KorvaEngine;
using static ProbeSteps;

// A crawler of the game's screens by taps in the playable world. With
// KORVA_CRAWL_PLAYER ("account password role") the player logs in, creates
// its role, gets the tables and opens home; then, depth first, every widget
// that is the top hit at its own centre on the notice slot, the front popup
// or the top screen is tapped by a finger (the press and the release fed
// into the UI camera's own touch handling). A tap that opens a screen or a
// popup is followed into it and then undone (the popup closed, the screen
// left by the stack's back); a tap that changes nothing on the screen (its
// stack, its popups, its shown texts and pictures, where its touch areas
// lie) is a dead
// tap. Each widget is touched once, once the front has come to rest (no
// answer awaited, no transition, no panel moving); a dead tap is looked at
// again after an answer still awaited has come, and touched once more only
// when it landed while the front still awaited an answer or its transition
// ("TapCrawl tapped again <front> <widget> after it landed on [<why>]").
// A dead tap the list below does not know logs its state ("TapCrawl dead
// state <front> <widget> [<why>] <battle>", the shown battle's mode,
// result, hand play, move and replay). The buttons that leave a front
// (its back, close and answer buttons) are tapped last, but for a battle's
// Auto, after them: it hands the battle to the machine, whose Confirm then
// has no move to send; a battle's Confirm and Auto wait for the round's
// replay to end, as a player does before choosing. A stage's battle, which
// the server plays to its result at once, is watched to its result before
// the crawl leaves it ("TapCrawl watched <front> to <result>"), whose
// close applies it to the stage (the next stage's toast), once for each
// stage at each place. At most
// KORVA_CRAWL_TAPS taps (300 by default) and KORVA_CRAWL_DEPTH levels (6);
// with KORVA_CRAWL_PER_FRONT at most that many taps on one front above the
// first and above home (home's widgets are all tapped, also where the
// server's notice came over it first) besides its leaving buttons;
// KORVA_CRAWL_FRONT_TAPS ("front=n,front=n") gives named fronts their own
// such bound instead (a crawl that only needs what a front's first taps
// show there, the group hub's members tab in the crawl's locale).
// It logs "TapCrawl at <front> depth <d> widgets <n>" as it enters a front,
// then "TapCrawl reached <n> [<screen>]...", "TapCrawl taps <t> dead <d>
// exceptions <e>", one "TapCrawl dead <where> <widget>" a dead tap and one
// "TapCrawl exception at <front>: <message>" an exception (the front the
// player stood on when it was raised), one "TapCrawl covered <front>
// <widget> by <what>" a touch area of the last front never tapped because
// something else lies over its centre, then "TapCrawl done".
// With KORVA_CRAWL_AFTER_WALK=1 the crawler logs in by no code of its own:
// it starts where the social walk's road from the title (KORVA_LAUNCH_WALK,
// on the same probe object) leaves the player, on home. The fronts the
// walk's taps met on that road (the title, the log-in forms, the loading
// screen) count as reached, and are named apart: "TapCrawl walk met <n>
// [<front>]...". A road's step "crawl N" (the launch screen before the
// log-in) crawls from the road's front with at most N taps of the budget
// ("TapCrawl on the road at <front> taps <n>"), not leaving that front (no
// back key, no leaving button on it); the road goes on after it. With
// KORVA_CRAWL_EXPECT ("name name ...", the fronts' names, each may be
// "<name>:<prefab>") it also logs "TapCrawl unreached <n> [<name>]..." for
// the expected fronts the crawl never met; a name whose prefab the crawl
// met as a screen under another name counts as met ("TapCrawl same screen
// <name> as <met>"), and so does a name whose prefab's instance it saw
// shown inside a front or beside the fronts ("TapCrawl part <name> shown
// at <front> as <object>", with KORVA_CRAWL_PREFAB_PATHS "<prefab>=<path>
// ...": see ReachParts). With KORVA_CRAWL_NO_OPS (a file of lines "<kind> <front>
// <widget>  # reason", '*' matching any run of characters within one name
// of the path, the widget's
// path below the UI camera) a dead tap that a line of kind "no-op" (a tap
// that has nothing to do in that state) or "open" (a dead button known and
// still to be mended) matches is logged as "TapCrawl no-op <front>
// <widget>: <reason>" or "TapCrawl open ...", and only the others as dead;
// a line without its reason is logged as "TapCrawl unreasoned <line>".
// With KORVA_CRAWL_ENTRIES ("name,name,...") the crawler taps only the
// named widgets of those home shows when the crawl first stands on it
// ("(back key)" its back key), and crawls what they open or bring onto
// home as it would otherwise; an entry "<front>><widget>" does the same
// for the widgets another front shows when the crawl first stands on it.
// Its cost is logged as "TapCrawl cpu <u> user s <s> system s" (the
// player's processor time since it started) and in frames as "TapCrawl
// frames <n> after taps <f> in
// <w> waits, <k> to the limit" (the frames drawn while the taps came to
// rest, and the waits that ran to their longest), with "TapCrawl settle
// frames <why> <n>..." (the settling frames by what kept the screen from
// resting) and one "TapCrawl settle limit <front> <why> <n>" for each
// front whose settling ran to its limit.
// With KORVA_CRAWL_BACK_KEY=1 the crawler also presses the device's back
// key once on every front (on a screen before its leaving buttons, on a
// popup after them, first on the stack's first screen): it logs "TapCrawl back key <n>." and the player's input file
// (the test's -input, one back key gated by each such line) presses the
// key, which reaches the screens through the player's own back-key path.
// Its widget in the log and in the list of known taps is "(back key)"; the
// presses are counted apart from the taps ("TapCrawl back keys <n>").
// A tap that selects a text entry is followed by typing into it what a
// person would ("TapCrawl typed <entry> [<text>]"): a short number, which a
// code's entry refuses (a wrong code) and a name's or a search's takes.
// A tap that changes the front without leaving it (a tab, a panel slid in,
// a list filled) makes the crawler look for the widgets it brought. Back
// on a front from a screen that changed what it shows and brought it other
// touch areas (the tiles of cards picked on a list it opened), the crawler
// taps the front's action buttons once more ("TapCrawl again <front> <n>
// buttons after <widget>"), once per front: a sale's button that had
// nothing to sell may ask about the cards picked since. A front that one
// of its own taps closed while widgets of it were still untried (a menu
// whose choice closes it) is opened again by the widget that opened it
// ("TapCrawl reopen <front> <widget>", at most four times a widget), so
// that its other widgets are tapped too. A popup that came over the screen
// a tap opened (a failed answer's error dialog), once its own button has
// closed it, leaves that screen to be crawled as well ("TapCrawl beneath
// <popup> at <front>").
public class TapCrawlProbe : MonoBehaviour
{
    static void Log(string line) { Console.WriteLine("TapCrawl " + line); }

    static bool s_Crawling;
    // The widgets of the first front the crawl taps, by name (null: all):
    // a crawl given a few of home's entries crawls only what lies behind
    // them, so that crawls of the other entries can run beside it. An entry
    // "<front>><widget>" chooses so among another front's first widgets
    // (the hub's letters): a front with entries of its own has only those
    // of its first widgets tapped, so that one crawl takes the letters
    // behind which the others' taps run out.
    HashSet<string> m_Entries;
    readonly Dictionary<string, HashSet<string>> m_FrontEntries = new Dictionary<string, HashSet<string>>();
    // Each front's entries in their given order, which is the order they are
    // tapped in (the group hub's Info panel before its Settings tab, which
    // takes the panel away).
    readonly Dictionary<string, List<string>> m_FrontEntryOrder = new Dictionary<string, List<string>>();
    // The first widgets of home and of each front with entries, by path.
    readonly Dictionary<string, HashSet<string>> m_FirstWidgets = new Dictionary<string, HashSet<string>>();
    const string HomeEntries = "";
    int m_Budget = 300;
    int m_Depth = 6;
    // The taps one front takes at most (0: no bound), so that a crawl of a
    // few taps spreads over the screens instead of spending them all on
    // the first one's widgets.
    int m_PerFront;
    // The fronts' own bounds on their taps (KORVA_CRAWL_FRONT_TAPS).
    readonly Dictionary<string, int> m_FrontBounds = new Dictionary<string, int>();
    readonly Dictionary<string, int> m_FrontTaps = new Dictionary<string, int>();
    int m_Taps;
    string m_Scene;
    // The widgets tapped, each under the front it stood on and the front
    // that front was opened from ("<from>> <front> <widget>"): a screen met
    // again from another one (a card picker of the sale after the
    // strengthen screen's) is tapped through again, as its opener gives it
    // other things to act on. And each front's widgets tapped from anywhere.
    readonly HashSet<string> m_Tried = new HashSet<string>();
    readonly HashSet<string> m_TappedAnywhere = new HashSet<string>();
    // The taps that changed nothing, by their key without the front the
    // crawl came from.
    readonly HashSet<string> m_Unchanged = new HashSet<string>();
    // The names of the widgets tapped on each front.
    readonly Dictionary<string, HashSet<string>> m_TappedNames = new Dictionary<string, HashSet<string>>();
    // The taps made once more after their front changed: one that changes
    // nothing now is no dead tap (it did something before).
    readonly HashSet<string> m_Again = new HashSet<string>();
    // The action buttons tapped on each front (its widgets but the rows of
    // its lists, its links and the buttons that leave it), and the fronts
    // whose buttons were tapped once more after a screen above them changed
    // what they show (cards picked for a sale): a button that had nothing
    // to act on before may act now, once per front.
    readonly Dictionary<string, List<string>> m_Actions = new Dictionary<string, List<string>>();
    readonly HashSet<string> m_Retried = new HashSet<string>();
    // The taps after which the crawl watched its front change by itself,
    // and how long it watches at most.
    readonly HashSet<string> m_Watched = new HashSet<string>();
    // The stage battles watched to their result, each by the front it was
    // opened from, its own front and its stage: one met again there is
    // left as other battles are (its replay was watched once).
    readonly HashSet<string> m_WatchedBattles = new HashSet<string>();
    const double WatchSeconds = 8;
    // Set by a level whose front was closed by one of its own taps while
    // widgets of it were still untried (a menu whose choice closes it): the
    // level above taps the widget that opened it once more, at most
    // ReopenLimit times, to come back to the rest.
    bool m_CutShort;
    readonly Dictionary<string, int> m_Reopened = new Dictionary<string, int>();
    const int ReopenLimit = 4;
    readonly SortedDictionary<string, int> m_Reached = new SortedDictionary<string, int>();
    // The fronts seen while the walk from the title went on, before the
    // crawl's first tap: a finger's taps brought them too.
    readonly SortedDictionary<string, int> m_WalkMet = new SortedDictionary<string, int>();
    bool m_WatchWalk;
    bool m_OnRoad;
    // The fronts met as the stack's top screen (no popup or notice above).
    readonly HashSet<string> m_ReachedScreens = new HashSet<string>(StringComparer.OrdinalIgnoreCase);
    readonly List<string> m_Dead = new List<string>();
    // The known taps that change nothing: the pattern over "<front> <widget
    // path>", its kind ("no-op" or "open") and its reason.
    readonly List<KeyValuePair<Regex, string[]>> m_Known = new List<KeyValuePair<Regex, string[]>>();
    readonly List<string> m_Allowed = new List<string>();
    int m_NoOps, m_Open;
    bool m_BackKey;
    int m_BackKeys;
    // Set by the frame in which the player's input pressed the back key.
    static bool s_BackKeySeen;
    // What the crawler types into a text entry it selected.
    public const string Typed = "1234";
    public const string BackKeyWidget = "(back key)";
    static readonly List<string> s_Exceptions = new List<string>();

    void Start()
    {
        string[] player = (Environment.GetEnvironmentVariable("KORVA_CRAWL_PLAYER") ?? "").Split(' ');
        if (s_Crawling)
        {
            Destroy(gameObject);
            return;
        }
        bool afterWalk = Environment.GetEnvironmentVariable("KORVA_CRAWL_AFTER_WALK") == "1";
        if (player.Length != 3 && !afterWalk)
        {
            Log("needs KORVA_CRAWL_PLAYER=\"account password role\"");
            Application.Quit();
            return;
        }
        int n;
        if (int.TryParse(Environment.GetEnvironmentVariable("KORVA_CRAWL_TAPS") ?? "", out n) && n > 0)
            m_Budget = n;
        if (int.TryParse(Environment.GetEnvironmentVariable("KORVA_CRAWL_DEPTH") ?? "", out n) && n > 0)
            m_Depth = n;
        if (int.TryParse(Environment.GetEnvironmentVariable("KORVA_CRAWL_PER_FRONT") ?? "", out n) && n > 0)
            m_PerFront = n;
        foreach (string bound in (Environment.GetEnvironmentVariable("KORVA_CRAWL_FRONT_TAPS") ?? "").Split(new[] { ',' }, StringSplitOptions.RemoveEmptyEntries))
        {
            int at = bound.LastIndexOf('=');
            if (at > 0 && int.TryParse(bound.Substring(at + 1), out n) && n > 0)
                m_FrontBounds[bound.Substring(0, at)] = n;
            else
                Log("unreasoned front bound " + bound);
        }
        LoadKnown(Environment.GetEnvironmentVariable("KORVA_CRAWL_NO_OPS") ?? "");
        m_BackKey = Environment.GetEnvironmentVariable("KORVA_CRAWL_BACK_KEY") == "1";
        string entries = Environment.GetEnvironmentVariable("KORVA_CRAWL_ENTRIES") ?? "";
        foreach (string entry in entries.Split(new[] { ',' }, StringSplitOptions.RemoveEmptyEntries))
        {
            int on = entry.IndexOf('>');
            string front = on > 0 ? entry.Substring(0, on) : HomeEntries;
            HashSet<string> named;
            if (!m_FrontEntries.TryGetValue(front, out named))
                m_FrontEntries[front] = named = new HashSet<string>();
            named.Add(entry.Substring(on + 1));
            if (on > 0)
            {
                List<string> order;
                if (!m_FrontEntryOrder.TryGetValue(front, out order))
                    m_FrontEntryOrder[front] = order = new List<string>();
                order.Add(entry.Substring(on + 1));
            }
        }
        m_FrontEntries.TryGetValue(HomeEntries, out m_Entries);
        s_Crawling = true;
        DontDestroyOnLoad(gameObject);
        Application.RegisterLogCallback(OnLog);
        m_WatchWalk = afterWalk;
        if (afterWalk)
        {
            SocialWalkProbe.RoadCrawl = CrawlOnRoad;
            StartCoroutine(RunAfterWalk());
        }
        else
            StartCoroutine(Run(player[0], player[1], player[2]));
    }

    void LoadKnown(string file)
    {
        if (file.Length == 0)
            return;
        foreach (string raw in File.ReadAllLines(file))
        {
            string line = raw.Trim();
            if (line.Length == 0 || line[0] == '#')
                continue;
            int hash = line.IndexOf(" #", StringComparison.Ordinal);
            string reason = hash >= 0 ? line.Substring(hash + 2).Trim() : "";
            string[] parts = (hash >= 0 ? line.Substring(0, hash) : line).Trim().Split(new[] { ' ' }, 3);
            if (reason.Length == 0 || parts.Length != 3 || (parts[0] != "no-op" && parts[0] != "open"))
            {
                Log("unreasoned " + line);
                continue;
            }
            string pattern = "^" + Regex.Escape(parts[1] + " " + parts[2].Trim()).Replace("\\*", "[^/]*") + "$";
            m_Known.Add(new KeyValuePair<Regex, string[]>(new Regex(pattern), new[] { parts[0], reason }));
        }
        Log("known lines " + m_Known.Count);
    }

    // A dead tap the list knows, kept with its kind and reason; false for
    // one it does not know.
    bool Known(string where, Transform widget)
    {
        string path = widget != null ? PathOf(widget, widget.root) : BackKeyWidget;
        Camera camera = UiCamera();
        string below = camera != null ? PathOf(camera.transform, camera.transform.root) + "/" : "";
        if (below.Length > 1 && path.StartsWith(below, StringComparison.Ordinal))
            path = path.Substring(below.Length);
        string key = where + " " + path + (widget != null ? LinkOf(widget) : "");
        foreach (KeyValuePair<Regex, string[]> known in m_Known)
            if (known.Key.IsMatch(key))
            {
                if (known.Value[0] == "open")
                    ++m_Open;
                else
                    ++m_NoOps;
                m_Allowed.Add(known.Value[0] + " " + key + ": " + known.Value[1]);
                return true;
            }
        return false;
    }

    static void OnLog(string condition, string stackTrace, LogType type)
    {
        if (type == LogType.Exception)
            s_Exceptions.Add("at " + (ScreenStack.Instance() != null ? Front() : "none") + ": " + condition);
    }

    // The crawl from where the walk from the title left the player.
    IEnumerator RunAfterWalk()
    {
        yield return StartCoroutine(Until(() => SocialWalkProbe.WalkEnded));
        HomeScreen home = null;
        yield return StartCoroutine(Until(() => (home = Top<HomeScreen>()) != null && home.LoadDone));
        yield return StartCoroutine(Settle(30));
        m_WatchWalk = false;
        foreach (KeyValuePair<string, int> met in m_WalkMet)
            m_Reached[met.Key] = met.Value;
        yield return StartCoroutine(CrawlAndReport());
    }

    // The crawl of the front the walk's road stands on (the launch screen
    // and the account forms it opens, before the log-in), with at most
    // `taps` taps of the budget; what it meets counts as the crawl's own.
    IEnumerator CrawlOnRoad(int taps)
    {
        yield return StartCoroutine(Settle(30));
        m_WatchWalk = false;
        m_Scene = Application.loadedLevelName;
        int budget = m_Budget, before = m_Taps;
        m_Budget = Math.Min(budget, m_Taps + taps);
        Log("on the road at " + Front() + " taps " + taps);
        Reach();
        m_OnRoad = true;
        yield return StartCoroutine(Crawl(0, ""));
        m_OnRoad = false;
        // A tap that left the scene (a log-in) spent the road's taps only.
        if (Application.loadedLevelName != m_Scene)
            m_Taps = Math.Max(before, Math.Min(m_Taps, m_Budget));
        m_Budget = budget;
        m_WatchWalk = true;
    }

    // Each front the player sees while the walk taps its road, once a frame,
    // from when the walk itself starts (the text table loaded): the stack
    // is not made earlier than the game makes it.
    void WatchWalk()
    {
        if (TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) == null)
            return;
        ScreenStack stack = ScreenStack.Instance();
        if (stack == null)
            return;
        if (m_Parts == null)
            LoadParts();
        if (Time.frameCount % 10 == 0)
            ReachParts(true);
        foreach (GameObject front in Fronts())
            if (front != null && front.activeInHierarchy && !m_WalkMet.ContainsKey(front.name))
                m_WalkMet[front.name] = 1;
        // A guide's hint stands over the screen it points into, outside the
        // stack's fronts (under the UI camera itself): shown, it is met too.
        GameObject hint = GuideHints.Panel();
        if (hint != null && hint.activeInHierarchy && !m_WalkMet.ContainsKey(hint.name))
            m_WalkMet[hint.name] = 1;
    }

    void Update()
    {
        if (m_WatchWalk)
            WatchWalk();
        // A popup that opens and closes by itself between two taps (a
        // request's dialog, shown while its request runs) is met in the
        // frames it shows, once the crawl has started.
        GameObject shown = m_StartFrame > 0 && ScreenStack.Instance() != null && ScreenStack.Instance().popupQueue.Count > 0
                               ? ScreenStack.Instance().popupQueue.Peek() : null;
        if (shown != null && shown.activeInHierarchy && !m_Reached.ContainsKey(shown.name))
        {
            m_Reached[shown.name] = 1;
            if (m_Shots)
                Application.CaptureScreenshot("crawl_" + shown.name.Replace('/', '_') + ".png");
        }
        if (Input.GetKeyDown(KeyCode.Escape))
            s_BackKeySeen = true;
        if (m_StartFrame > 0 || m_WatchWalk)
            ReachParts(false);
        Pace();
    }

    IEnumerator Run(string account, string password, string role)
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null));
        LoadParts();
        yield return StartCoroutine(LogInWithRole(account, password, role));
        yield return StartCoroutine(DownloadTables());
        ScreenStack.Instance().Open(ProtocolNames.Screens.HomeScreen);
        HomeScreen home = null;
        yield return StartCoroutine(Until(() => (home = Top<HomeScreen>()) != null && home.LoadDone));
        yield return StartCoroutine(Settle(30));
        CloseFront(0);
        yield return StartCoroutine(Settle(30));
        yield return StartCoroutine(CrawlAndReport());
    }

    IEnumerator CrawlAndReport()
    {
        m_Scene = Application.loadedLevelName;
        m_StartFrame = Time.frameCount;
        Log("screen " + Screen.width + " by " + Screen.height);
        Reach();
        // A crawl ends where a tap closed the front it stood on (a popup's
        // own button); the crawl goes on from where that left the player
        // while it still finds widgets it has not tapped.
        for (int round = 0; round < 20 && m_Taps < m_Budget; ++round)
        {
            int before = m_Tried.Count;
            yield return StartCoroutine(Crawl(0, ""));
            if (m_Tried.Count == before)
                break;
        }
        StringBuilder reached = new StringBuilder();
        foreach (string name in m_Reached.Keys)
            reached.Append('[').Append(name).Append(']');
        Log("reached " + m_Reached.Count + " " + reached);
        if (m_WalkMet.Count > 0)
        {
            StringBuilder walked = new StringBuilder();
            foreach (string name in m_WalkMet.Keys)
                walked.Append('[').Append(name).Append(']');
            Log("walk met " + m_WalkMet.Count + " " + walked);
        }
        Log("taps " + m_Taps + " dead " + m_Dead.Count + " exceptions " + s_Exceptions.Count);
        Log("allowed no-ops " + m_NoOps + " open " + m_Open);
        Log("back keys " + m_BackKeys);
        System.Diagnostics.Process self = System.Diagnostics.Process.GetCurrentProcess();
        Log("cpu " + self.UserProcessorTime.TotalSeconds.ToString("0.0") + " user s " + self.PrivilegedProcessorTime.TotalSeconds.ToString("0.0") + " system s");
        int limits = 0;
        foreach (int n in m_SettleLimits.Values)
            limits += n;
        Log("frames " + (Time.frameCount - m_StartFrame) + " after taps " + m_AfterTapFrames + " in " + m_AfterTaps + " waits, " + limits +
            " to the limit, " + m_BackKeyFrames + " awaiting the back key, " + m_RoundFrames + " a battle's round");
        StringBuilder settling = new StringBuilder();
        foreach (KeyValuePair<string, int> by in settleFrames)
            settling.Append(" ").Append(by.Key.Length > 0 ? by.Key : "least").Append(' ').Append(by.Value);
        Log("settle frames" + settling + " of " + Time.frameCount);
        foreach (KeyValuePair<string, int> limit in m_SettleLimits)
            Log("settle limit " + limit.Key + " " + limit.Value);
        foreach (string dead in m_Dead)
            Log("dead " + dead);
        foreach (string allowed in m_Allowed)
            Log(allowed);
        foreach (string e in s_Exceptions)
            Log("exception " + e);
        LogCovered();
        string expected = Environment.GetEnvironmentVariable("KORVA_CRAWL_EXPECT") ?? "";
        if (expected.Trim().Length > 0)
        {
            // The kit's paths and the code's may differ in case only.
            HashSet<string> met = new HashSet<string>(m_Reached.Keys, StringComparer.OrdinalIgnoreCase);
            // An expected name may carry its prefab ("<name>:<prefab>"): the
            // kit opens one screen under several paths (the hub's letters,
            // home's long names, the screen's own), and a screen met under
            // one of them is the same screen under the others. Only a front
            // met as the stack's top screen counts so: a popup's prefab
            // serves many messages, each its own front.
            string[] names = expected.Split(new[] { ' ' }, StringSplitOptions.RemoveEmptyEntries);
            Dictionary<string, string> screenMet = new Dictionary<string, string>();
            foreach (string entry in names)
            {
                int colon = entry.IndexOf(':');
                if (colon > 0 && m_ReachedScreens.Contains(entry.Substring(0, colon)) && !screenMet.ContainsKey(entry.Substring(colon + 1)))
                    screenMet[entry.Substring(colon + 1)] = entry.Substring(0, colon);
            }
            StringBuilder missed = new StringBuilder();
            int count = 0;
            foreach (string entry in names)
            {
                int colon = entry.IndexOf(':');
                string name = colon > 0 ? entry.Substring(0, colon) : entry;
                string seenAs;
                if (met.Contains(name))
                    continue;
                if (colon > 0 && screenMet.TryGetValue(entry.Substring(colon + 1), out seenAs))
                {
                    Log("same screen " + name + " as " + seenAs);
                    continue;
                }
                missed.Append('[').Append(name).Append(']');
                ++count;
            }
            Log("unreached " + count + " " + missed);
        }
        Log("done");
        Application.Quit();
    }

    // The touch areas of the front the crawl ended on that it never tapped
    // because something else lies over their centre, each with what a
    // finger there touches instead.
    void LogCovered()
    {
        Camera camera = UiCamera();
        if (camera == null || ScreenStack.Instance() == null)
            return;
        string where = Front();
        foreach (GameObject front in Fronts())
            foreach (BoxCollider box in front.GetComponentsInChildren<BoxCollider>())
            {
                if (!box.enabled || !box.gameObject.activeInHierarchy || TopHit(box) || m_TappedAnywhere.Contains(where + " " + PathOf(box.transform, box.transform.root)))
                    continue;
                Vector3 p = camera.WorldToScreenPoint(box.transform.TransformPoint(box.center));
                if (p.x < 0 || p.y < 0 || p.x > Screen.width || p.y > Screen.height)
                    continue;
                RaycastHit hit;
                Log("covered " + where + " " + PathOf(box.transform, box.transform.root) + " by " +
                    (UICamera.CastPointerRay(p, out hit) ? PathOf(hit.collider.transform, hit.collider.transform.root) : "nothing"));
            }
    }

    // What the player sees: the back key's question whether to leave the
    // game (above everything, outside the popups' queue), the front popup's
    // or the notice's name, else the top screen's.
    static string Front()
    {
        ScreenStack stack = ScreenStack.Instance();
        if (stack.exitPopup != null)
            return stack.exitPopup.name;
        if (stack.noticeObject != null && stack.noticeObject.activeInHierarchy)
            return stack.noticeObject.name;
        if (stack.popupQueue.Count > 0 && stack.popupQueue.Peek() != null)
            return stack.popupQueue.Peek().name;
        return stack.Top() != null ? stack.Top().name : "none";
    }

    static IEnumerable<GameObject> Fronts()
    {
        ScreenStack stack = ScreenStack.Instance();
        if (stack.exitPopup != null)
            yield return stack.exitPopup;
        if (stack.noticeObject != null)
            yield return stack.noticeObject;
        if (stack.popupQueue.Count > 0 && stack.popupQueue.Peek() != null)
            yield return stack.popupQueue.Peek();
        if (stack.Top() != null)
            yield return stack.Top();
    }

    void Reach()
    {
        ReachParts(true);
        string name = Front();
        int seen;
        m_Reached.TryGetValue(name, out seen);
        m_Reached[name] = seen + 1;
        ScreenStack stack = ScreenStack.Instance();
        if (stack.exitPopup == null && stack.noticeObject == null && stack.popupQueue.Count == 0 && stack.Top() != null)
            m_ReachedScreens.Add(name);
        if (seen == 0 && m_Fill)
            LogFill(name);
        // With KORVA_CRAWL_SHOTS=1 the first sight of each front is kept as
        // "crawl_<front>.png" (in the player's folder), to look at by hand.
        if (seen == 0 && m_Shots)
            Application.CaptureScreenshot("crawl_" + name.Replace('/', '_') + ".png");
    }

    readonly bool m_Shots = Environment.GetEnvironmentVariable("KORVA_CRAWL_SHOTS") == "1";

    // With KORVA_CRAWL_FILL=1, what each front's frame fills, as the UI
    // builds it: the screen areas its drawn widgets cover (each quad of
    // their geometry clipped to the screen, in screens), in all and by the
    // object below the UI camera they belong to, with the quads that lie
    // beyond the camera's far plane (parked there, clipped before any fill).
    bool m_Fill = Environment.GetEnvironmentVariable("KORVA_CRAWL_FILL") == "1";

    static void LogFill(string where)
    {
        Camera camera = UiCamera();
        if (camera == null)
            return;
        GrowList<Vector3> v = new GrowList<Vector3>();
        GrowList<Vector2> uv = new GrowList<Vector2>();
        GrowList<Color32> c = new GrowList<Color32>();
        GrowList<Vector3> n = new GrowList<Vector3>();
        GrowList<Vector4> tg = new GrowList<Vector4>();
        SortedDictionary<string, float> by = new SortedDictionary<string, float>();
        float total = 0f, screen = (float)Screen.width * Screen.height;
        int parked = 0, quads = 0;
        StringBuilder large = new StringBuilder();
        foreach (UIWidget w in KorvaEngine.Object.FindObjectsOfType(typeof(UIWidget)))
        {
            UIWidgetPanel panel = w != null ? w.GetPanel() : null;
            if (panel == null || !w.gameObject.activeInHierarchy || !w.IsDrawable())
                continue;
            v.count = uv.count = c.count = n.count = tg.count = 0;
            w.AppendGeometry(v, uv, c, n, tg);
            Matrix4x4 toWorld = panel.transform.localToWorldMatrix;
            Transform top = w.transform;
            while (top.parent != null && top.parent != camera.transform)
                top = top.parent;
            for (int q = 0; q + 3 < v.count; q += 4)
            {
                ++quads;
                float x0 = float.MaxValue, y0 = float.MaxValue, x1 = float.MinValue, y1 = float.MinValue;
                bool beyond = false;
                for (int k = 0; k < 4; ++k)
                {
                    Vector3 p = camera.WorldToScreenPoint(toWorld.MultiplyPoint3x4(v[q + k]));
                    beyond |= p.z > camera.farClipPlane || p.z < camera.nearClipPlane;
                    x0 = Math.Min(x0, p.x); y0 = Math.Min(y0, p.y); x1 = Math.Max(x1, p.x); y1 = Math.Max(y1, p.y);
                }
                if (beyond)
                {
                    ++parked;
                    continue;
                }
                float area = Math.Max(0f, Math.Min(x1, Screen.width) - Math.Max(x0, 0f)) * Math.Max(0f, Math.Min(y1, Screen.height) - Math.Max(y0, 0f)) / screen;
                total += area;
                float had;
                by.TryGetValue(top.name, out had);
                by[top.name] = had + area;
                if (area >= 0.5f)
                    large.Append(" [").Append(PathOf(w.transform, top)).Append(' ').Append(area.ToString("0.00")).Append(']');
            }
        }
        StringBuilder b = new StringBuilder();
        foreach (KeyValuePair<string, float> e in by)
            if (e.Value >= 0.05f)
                b.Append(' ').Append(e.Key).Append(' ').Append(e.Value.ToString("0.00"));
        Log("fill " + where + " " + total.ToString("0.00") + " screens in " + quads + " quads, " + parked + " parked;" + b + "; half a screen or more:" + large);
    }

    // The kit's prefabs whose instances count as reached when shown inside
    // a front or beside the fronts, not only as a front: a panel a screen
    // places inside itself (the group hub's tabs, the launch screen's
    // server log-in), the rows a list clones, a dialog placed over a panel,
    // the popups' backdrop, the stack's blocker and its toast. An instance
    // does not know its prefab, so it is told by its root's first script
    // (or, for a root without a script, by its names: the prefab's, its
    // copy's "(Clone)" and the stack's name, its path's last part) and by
    // the prefab's shape: every node of the prefab at its path below the
    // root, with the prefab's components. An instance has the shapes of
    // the prefabs it is built of too (a popup made of the message popup),
    // so it counts only for the one kit prefab of its root's kind with the
    // most nodes whose shape it has; of two such prefabs of one shape, for
    // none. Shown means active, and a drawn widget of it with a text, a
    // picture or a texture on the screen (not parked beyond the camera's
    // planes). A prefab stands for the one screen name that names it; a
    // prefab of several names only for the name of the game's locale among
    // its per-locale variants (the rows and the panels the game loads for
    // its locale), else for none: a popup's prefab serves many messages,
    // each met as its own front.
    sealed class Shape
    {
        public string prefab, name;
        public Type rootType;
        // (The stack's paths and the kit's may differ in case.)
        public readonly HashSet<string> rootNames = new HashSet<string>(StringComparer.OrdinalIgnoreCase);
        public readonly List<KeyValuePair<string, Type[]>> nodes = new List<KeyValuePair<string, Type[]>>();
    }

    // Every kit prefab's shape, and the ones of a screen name not reached yet.
    List<Shape> m_Shapes;
    List<Shape> m_Parts;
    // The kit prefab each instance was told as (null: none), by its id.
    readonly Dictionary<int, Shape> m_PrefabOfInstance = new Dictionary<int, Shape>();
    // The variants' mark before their locale in a screen name.
    const string LocaleMark = "_locale_";

    void LoadParts()
    {
        m_Shapes = new List<Shape>();
        m_Parts = new List<Shape>();
        Dictionary<string, List<string>> names = new Dictionary<string, List<string>>();
        foreach (string entry in (Environment.GetEnvironmentVariable("KORVA_CRAWL_EXPECT") ?? "").Split(new[] { ' ' }, StringSplitOptions.RemoveEmptyEntries))
        {
            int colon = entry.IndexOf(':');
            if (colon <= 0)
                continue;
            List<string> of;
            if (!names.TryGetValue(entry.Substring(colon + 1), out of))
                names[entry.Substring(colon + 1)] = of = new List<string>();
            of.Add(entry.Substring(0, colon));
        }
        string locale = GameConfig.GetLocale();
        DateTime began = DateTime.UtcNow;
        foreach (string entry in (Environment.GetEnvironmentVariable("KORVA_CRAWL_PREFAB_PATHS") ?? "").Split(new[] { ' ' }, StringSplitOptions.RemoveEmptyEntries))
        {
            int eq = entry.IndexOf('=');
            if (eq <= 0)
                continue;
            string path = entry.Substring(eq + 1);
            GameObject prefab = Resources.Load(path) as GameObject;
            if (prefab == null)
                continue;
            Shape shape = new Shape();
            shape.prefab = entry.Substring(0, eq);
            foreach (Component c in prefab.GetComponents(typeof(MonoBehaviour)))
                if (c != null)
                {
                    shape.rootType = c.GetType();
                    break;
                }
            shape.rootNames.Add(prefab.name);
            shape.rootNames.Add(prefab.name + "(Clone)");
            shape.rootNames.Add(ScreenStack.NameOf(path));
            // The prefab's nodes breadth first, each at its path below the
            // root with its components' classes.
            Queue<KeyValuePair<string, Transform>> open = new Queue<KeyValuePair<string, Transform>>();
            open.Enqueue(new KeyValuePair<string, Transform>("", prefab.transform));
            while (open.Count > 0)
            {
                KeyValuePair<string, Transform> at = open.Dequeue();
                List<Type> types = new List<Type>();
                foreach (Component c in at.Value.GetComponents(typeof(Component)))
                    if (c != null && !(c is Transform))
                        types.Add(c.GetType());
                shape.nodes.Add(new KeyValuePair<string, Type[]>(at.Key, types.ToArray()));
                for (int i = 0; i < at.Value.childCount; ++i)
                {
                    Transform child = at.Value.GetChild(i);
                    open.Enqueue(new KeyValuePair<string, Transform>(at.Key.Length > 0 ? at.Key + "/" + child.name : child.name, child));
                }
            }
            m_Shapes.Add(shape);
            List<string> of;
            if (!names.TryGetValue(shape.prefab, out of))
                continue;
            shape.name = of.Count == 1 ? of[0]
                         : of.TrueForAll(n => n.IndexOf(LocaleMark, StringComparison.Ordinal) > 0)
                             ? of.Find(n => n.EndsWith(LocaleMark + locale, StringComparison.OrdinalIgnoreCase)) : null;
            if (shape.name != null && !m_Reached.ContainsKey(shape.name))
                m_Parts.Add(shape);
        }
        Log("parts watched " + m_Parts.Count + " of " + m_Shapes.Count + " prefabs in " + (DateTime.UtcNow - began).TotalSeconds.ToString("0.00") + " s");
    }

    // Whether the object has the prefab's shape: each of the prefab's nodes
    // at its path, with its components.
    static bool HasShape(Shape shape, Transform t)
    {
        foreach (KeyValuePair<string, Type[]> node in shape.nodes)
        {
            Transform at = node.Key.Length > 0 ? t.Find(node.Key) : t;
            if (at == null)
                return false;
            foreach (Type type in node.Value)
                if (at.GetComponent(type) == null)
                    return false;
        }
        return true;
    }

    static bool OfKind(Shape shape, Transform t)
    {
        return shape.rootType != null ? t.GetComponent(shape.rootType) != null : shape.rootNames.Contains(t.name);
    }

    // The kit prefab the instance is one of: of the prefabs of its root's
    // kind whose shape it has, the one with the most nodes, if only one has
    // that many.
    Shape PrefabOfInstance(Transform t)
    {
        Shape best;
        if (m_PrefabOfInstance.TryGetValue(t.GetInstanceID(), out best))
            return best;
        bool tie = false;
        foreach (Shape shape in m_Shapes)
        {
            if (!OfKind(shape, t) || (best != null && shape.nodes.Count < best.nodes.Count) || !HasShape(shape, t))
                continue;
            tie = best != null && shape.nodes.Count == best.nodes.Count;
            if (!tie)
                best = shape;
        }
        if (tie)
            best = null;
        m_PrefabOfInstance[t.GetInstanceID()] = best;
        return best;
    }

    // Whether the object is shown with content: active, and a drawn widget
    // of it shows a text, a picture or a texture on the screen.
    static bool ShownWithContent(GameObject go, Camera camera)
    {
        if (go == null || !go.activeInHierarchy || camera == null)
            return false;
        foreach (UIWidget w in go.GetComponentsInChildren<UIWidget>())
        {
            if (!w.enabled || !w.IsDrawable())
                continue;
            UITextWidget text = w as UITextWidget;
            UIImageWidget image = w as UIImageWidget;
            UITextureWidget texture = w as UITextureWidget;
            bool content = (text != null && !string.IsNullOrEmpty(text.Text)) || (image != null && !string.IsNullOrEmpty(image.GetImageName())) ||
                           (texture != null && texture.GetTexture() != null);
            if (!content)
                continue;
            Vector3 p = camera.WorldToScreenPoint(w.transform.position);
            if (p.x >= 0 && p.y >= 0 && p.x <= Screen.width && p.y <= Screen.height && p.z >= camera.nearClipPlane && p.z <= camera.farClipPlane)
                return true;
        }
        return false;
    }

    // Counts the parts shown now: the UI camera's own objects that are no
    // screen or popup of the stack, by their names (the stack's blocker and
    // toast, each frame), and with `deep` also the objects inside the
    // fronts, by their root's script or names (once a front rests).
    void ReachParts(bool deep)
    {
        ScreenStack stack = ScreenStack.Instance();
        if (m_Parts == null || m_Parts.Count == 0 || stack == null)
            return;
        Camera camera = UiCamera();
        if (camera == null)
            return;
        List<Transform> beside = new List<Transform>();
        Transform below = camera.transform;
        for (int i = 0; i < below.childCount; ++i)
        {
            Transform t = below.GetChild(i);
            if (t.gameObject.activeInHierarchy && !stack.screens.Contains(t.gameObject) && !stack.popupQueue.Contains(t.gameObject) &&
                t.gameObject != stack.noticeObject && t.gameObject != stack.exitPopup)
                beside.Add(t);
        }
        List<GameObject> fronts = deep ? new List<GameObject>(Fronts()) : new List<GameObject>();
        List<Transform> inside = new List<Transform>();
        foreach (GameObject front in fronts)
            if (front != null)
                foreach (Transform t in front.GetComponentsInChildren<Transform>())
                    if (t != front.transform)
                        inside.Add(t);
        for (int k = m_Parts.Count - 1; k >= 0; --k)
        {
            Shape part = m_Parts[k];
            List<Transform> of = beside.FindAll(t => part.rootNames.Contains(t.name));
            if (part.rootType != null)
            {
                foreach (GameObject front in fronts)
                    if (front != null)
                        foreach (Component c in front.GetComponentsInChildren(part.rootType))
                            if (c.transform != front.transform)
                                of.Add(c.transform);
            }
            else
                of.AddRange(inside.FindAll(t => part.rootNames.Contains(t.name)));
            foreach (Transform t in of)
            {
                if (PrefabOfInstance(t) != part || !ShownWithContent(t.gameObject, camera))
                    continue;
                int seen;
                m_Reached.TryGetValue(part.name, out seen);
                m_Reached[part.name] = seen + 1;
                Log("part " + part.name + " shown at " + Front() + " as " + PathOf(t, t.root));
                m_Parts.RemoveAt(k);
                break;
            }
        }
    }

    // Where the crawl stands: the stack's screens, the popups and the notice.
    static string State()
    {
        ScreenStack stack = ScreenStack.Instance();
        return Stack() + "|" + stack.popupQueue.Count + "|" + (stack.noticeObject != null ? stack.noticeObject.name : "") +
               (stack.exitPopup != null ? "|" + stack.exitPopup.name : "");
    }

    // What the screen shows and what the player did: the state, every shown
    // text of the fronts (their labels and the inputs' own texts), the
    // pictures they show, where their touch areas lie (a panel that slides
    // in moves them, one shown or hidden by its depth, as home's chat is,
    // moves them nearer or beyond the camera's reach), the input being
    // typed in and the count of the requests sent (a tap that only asks the
    // game server is no dead tap).
    static string Looks()
    {
        StringBuilder b = new StringBuilder(State());
        HttpRequester requester = HttpRequester.Instance();
        b.Append("|sent ").Append(requester != null ? requester.requestCounter : 0);
        GameObject typing = UICamera.Selection();
        b.Append("|typing ").Append(typing != null && typing.GetComponent<UITextEntry>() != null ? typing.name : "");
        Camera camera = UiCamera();
        foreach (GameObject front in Fronts())
        {
            b.Append('|').Append(ActiveTexts(front));
            foreach (UITextWidget text in front.GetComponentsInChildren<UITextWidget>())
                if (text.gameObject.activeInHierarchy && text.enabled)
                    b.Append('{').Append(text.Text).Append('}');
            // Each picture with its node's name: a mark that moves from one
            // choice to another shows the same picture on another node.
            foreach (UIImageWidget image in front.GetComponentsInChildren<UIImageWidget>())
                if (image.gameObject.activeInHierarchy && image.enabled)
                    b.Append('<').Append(image.name).Append(':').Append(image.GetImageName()).Append('>');
            // A loaded picture (a portrait, a card's art) shows which texture
            // it holds.
            foreach (UITextureWidget picture in front.GetComponentsInChildren<UITextureWidget>())
                if (picture.gameObject.activeInHierarchy && picture.enabled)
                    b.Append('(').Append(picture.GetTexture() != null ? picture.GetTexture().GetInstanceID() : 0).Append(')');
            if (camera != null)
                foreach (BoxCollider box in front.GetComponentsInChildren<BoxCollider>())
                    if (box.enabled && box.gameObject.activeInHierarchy)
                    {
                        Vector3 p = camera.WorldToScreenPoint(box.transform.TransformPoint(box.center));
                        b.Append(' ').Append(N(p.x)).Append(',').Append(N(p.y)).Append(',').Append(N(p.z));
                    }
        }
        return b.ToString();
    }

    // What the front shows, without the count of the requests sent (a
    // screen that asked the server on its way back shows the same).
    static string Shown(string looks) { return Regex.Replace(looks, @"\|sent \d+", ""); }

    static string PathOf(Transform t, Transform root)
    {
        string path = t.name;
        for (Transform up = t.parent; up != null && up != root.parent; up = up.parent)
            path = up.name + "/" + path;
        return path;
    }

    // The widgets the player can tap now: the active colliders of the fronts
    // that the ray at their own centre reaches first.
    static List<Transform> Tappable()
    {
        List<Transform> found = new List<Transform>();
        Camera camera = UiCamera();
        if (camera == null)
            return found;
        foreach (GameObject front in Fronts())
            foreach (BoxCollider box in front.GetComponentsInChildren<BoxCollider>())
                if (TopHit(box) && !found.Contains(box.transform))
                    found.Add(box.transform);
        // The rich-text links go first (a line sent or a list refilled by
        // the front's other widgets may move them out of view), the buttons
        // that leave the front last, so the rest of it is tapped before the
        // crawl leaves it.
        List<Transform> ordered = found.FindAll(t => t.GetComponent<RichTextLink>() != null);
        ordered.AddRange(found.FindAll(t => t.GetComponent<RichTextLink>() == null && !Leaving(t) && !Late(t.name) && !Last(t.name)));
        List<Transform> late = found.FindAll(t => t.GetComponent<RichTextLink>() == null && Late(t.name));
        ordered.AddRange(late.FindAll(t => !LeavesToAList(t.name)));
        ordered.AddRange(late.FindAll(t => LeavesToAList(t.name)));
        ordered.AddRange(found.FindAll(t => t.GetComponent<RichTextLink>() == null && t.name == LogOutButton));
        ordered.AddRange(found.FindAll(t => t.GetComponent<RichTextLink>() == null && Leaving(t) && t.name != LogOutButton));
        ordered.AddRange(found.FindAll(t => t.GetComponent<RichTextLink>() == null && Last(t.name)));
        return ordered;
    }

    // Whether the touch area is the first the ray at its own centre meets:
    // what a finger there would touch.
    static bool TopHit(BoxCollider box)
    {
        Camera camera = UiCamera();
        if (camera == null || box == null || !box.enabled || !box.gameObject.activeInHierarchy)
            return false;
        Vector3 p = camera.WorldToScreenPoint(box.transform.TransformPoint(box.center));
        if (p.x < 0 || p.y < 0 || p.x > Screen.width || p.y > Screen.height)
            return false;
        RaycastHit hit;
        return UICamera.CastPointerRay(p, out hit) && hit.collider == box;
    }

    static readonly string[] s_Leaving = { "Back", "Close", "OK", "No", "Cancel", "Yes", "Confirm", "LogOut" };

    // The buttons tapped after the front's other widgets, yet before its
    // back key and leaving buttons: a stage popup's Start starts a battle,
    // which takes the popup down, so its quick runs and its opponents'
    // list go before it, and its Challenges opens the stage's challenge
    // list over the map, so the quick runs go before that too; the event
    // battle's Join starts the search for an opponent, so its rewards and
    // its ranking go before it.
    // Its Challenges takes the popup down to the challenge list, and back
    // from there the map shows no popup: it leaves as a leaving button does,
    // so it goes after the Start (the Start's warning after the quick runs,
    // a card above the grade limit, is met so), and the popup opened again
    // gives it its tap.
    static readonly string[] s_Late = { "Start", "Join", "Challenges" };

    static bool Late(string name) { return Array.IndexOf(s_Late, name) >= 0; }

    static bool LeavesToAList(string name) { return name == "Challenges"; }

    // A button that leaves its front: one named so, but for a list's row
    // whose touch area carries such a name (the group members' rows are
    // touched on their backdrop, "Back"), which opens its row's detail.
    static bool Leaving(Transform widget) { return Array.IndexOf(s_Leaving, widget.name) >= 0 && !InListRow(widget); }

    // Moves the live widgets `chosen` picks to the list's head, in their
    // order, and gives them.
    static List<Transform> ToFront(List<Transform> widgets, Predicate<Transform> chosen)
    {
        List<Transform> picked = widgets.FindAll(w => (object)w != null && w != null && chosen(w));
        widgets.RemoveAll(w => picked.Contains(w));
        widgets.InsertRange(0, picked);
        return picked;
    }

    // Whether the button answers a dialog that holds one of the text
    // entries given (the entry beside it).
    static bool AnswersEntry(Transform button, List<Transform> widgets)
    {
        return widgets.Exists(w => w != null && w.parent == button.parent && w.GetComponent<UITextEntry>() != null);
    }

    // The answers that take what a dialog holds: before one of them the
    // dialog's empty entries are typed into, as a person fills a form
    // before its OK; and on a question whose No was tapped at an earlier
    // meeting they go first (a person's second try).
    static readonly string[] s_Affirmative = { "OK", "Yes", "Confirm" };
    static readonly string[] s_Negative = { "No", "Cancel" };

    static bool Affirmative(string name) { return Array.IndexOf(s_Affirmative, name) >= 0; }

    // The questions answered No (or Cancel), each by its popup and what it
    // says: one popup asks many questions (a spot's speed-up and a region's
    // skip), and only the same question met again is a second try.
    readonly HashSet<string> m_SaidNo = new HashSet<string>();

    static string QuestionKey()
    {
        StringBuilder b = new StringBuilder(Front());
        foreach (GameObject front in Fronts())
        {
            foreach (UITextWidget text in front.GetComponentsInChildren<UITextWidget>())
                if (text.enabled)
                    b.Append('|').Append(text.Text);
            break;
        }
        return b.ToString();
    }

    // Types into each empty text entry beside the answer (selected by a
    // finger's tap, which is part of the answer's and counts no tap of its
    // own).
    // (Asked first, as a coroutine started costs its caller a frame even
    // when it ends at once: in that frame a battle's result may come over
    // the answer.)
    static List<Transform> EmptyEntriesBeside(Transform answer)
    {
        List<Transform> empty = new List<Transform>();
        if (answer == null || answer.parent == null || !Affirmative(answer.name))
            return empty;
        for (int i = 0; i < answer.parent.childCount; ++i)
        {
            Transform t = answer.parent.GetChild(i);
            UITextEntry entry = t.GetComponent<UITextEntry>();
            if (entry != null && t.gameObject.activeInHierarchy && string.IsNullOrEmpty(entry.GetText()) && TopHit(t.GetComponent<BoxCollider>()))
                empty.Add(t);
        }
        return empty;
    }

    IEnumerator FillEmptyEntries(Transform answer, List<Transform> empty)
    {
        foreach (Transform t in empty)
        {
            yield return StartCoroutine(Press(t));
            if (Application.loadedLevelName != m_Scene)
                yield break;
            Log("filled " + t.name + " before " + Front() + " " + answer.name);
        }
    }

    // The card list (a picker's cards) the widget is a row of, or null.
    static CardLoop CardListOf(Transform widget)
    {
        for (Transform up = widget; up != null; up = up.parent)
        {
            CardLoop list = up.GetComponent<CardLoop>();
            if (list != null)
                return list;
        }
        return null;
    }

    // Whether a shown row of the card list the widget is a row of is picked.
    static bool PickedInList(Transform widget)
    {
        CardLoop list = CardListOf(widget);
        if (list != null)
            foreach (CardView view in list.GetComponentsInChildren<CardView>())
                if (view.picked && view.gameObject.activeInHierarchy)
                    return true;
        return false;
    }

    // The enabled scripts of the top screen.
    static IEnumerable<MonoBehaviour> ScriptsOnTop()
    {
        ScreenStack stack = ScreenStack.Instance();
        if (stack.Top() != null)
            foreach (MonoBehaviour script in stack.Top().GetComponentsInChildren<MonoBehaviour>())
                if (script != null && script.enabled)
                    yield return script;
    }

    // The shown scripts of the top screen (their instance ids).
    static HashSet<int> ShownOnTop()
    {
        HashSet<int> shown = new HashSet<int>();
        foreach (MonoBehaviour script in ScriptsOnTop())
            shown.Add(script.GetInstanceID());
        return shown;
    }

    // Whether a script of the top screen that was not shown before (one of
    // the parts a tap brought, as a result panel) waits on a timer of its
    // own (an invoke to come); a clock the screen showed all along ticks
    // on whatever the crawl does.
    static bool TimedOnTop(HashSet<int> shownBefore)
    {
        if (!OnScreen())
            return false;
        foreach (MonoBehaviour script in ScriptsOnTop())
            if (!shownBefore.Contains(script.GetInstanceID()) && script.IsInvoking())
                return true;
        return false;
    }

    // The scripts of the top screen that wait on a timer, by name.
    static string TimersOnTop()
    {
        StringBuilder b = new StringBuilder();
        foreach (MonoBehaviour script in ScriptsOnTop())
            if (script.IsInvoking())
                b.Append(b.Length > 0 ? "," : "").Append(script.GetType().Name).Append('@').Append(script.gameObject.name);
        return b.ToString();
    }

    static bool InListRow(Transform widget)
    {
        for (Transform up = widget.parent; up != null; up = up.parent)
            if (up.GetComponent<UIChildLayout>() != null)
                return true;
        return false;
    }

    // The buttons tapped after the leaving ones: a battle's Auto hands the
    // rest of the battle to the machine, after which its Confirm has no
    // move of the player's to send, so the battle is played by hand first
    // (its cards and its Confirm), as a player who tries both controls
    // would.
    static readonly string[] s_Last = { "Auto" };
    const string ConfirmButton = "Confirm";

    static bool Last(string name) { return Array.IndexOf(s_Last, name) >= 0; }

    // A battle's Confirm acts on the round shown: while the round's replay
    // still runs it has nothing to act on yet. Waits (bounded, in wall time,
    // each frame paced) until a running battle's replay has ended, as a
    // player waits for the round before choosing; at once for any other
    // widget or a battle that is over.
    // (Asked first, as a coroutine started costs its caller a frame even
    // when it ends at once.)
    static bool RoundStillShown(Transform widget)
    {
        if (widget.name != ConfirmButton && !Last(widget.name))
            return false;
        FightController fight = Shown<FightController>();
        FightStepPlayer replay = fight != null ? fight.GetComponent<FightStepPlayer>() : null;
        bool control = fight != null && ((fight.confirmButton != null && fight.confirmButton.transform == widget) ||
                                         (fight.autoButton != null && fight.autoButton.transform == widget));
        return control && replay != null && fight.IsRunning() && !replay.finished && !replay.paused;
    }

    IEnumerator UntilRoundShown()
    {
        FightController fight = Shown<FightController>();
        FightStepPlayer replay = fight.GetComponent<FightStepPlayer>();
        int start = Time.frameCount;
        yield return StartCoroutine(UntilWallClock(() => fight == null || replay.finished || replay.paused || !fight.IsRunning(), 30));
        m_RoundFrames += Time.frameCount - start;
    }

    // The hub's log-out button is tapped first of the buttons that leave its
    // front (before the back key and Back, which take the hub down): it opens
    // the log-out question, whose No closes it again. Its Yes is never
    // tapped: the log-out restarts the game and would end the run.
    const string LogOutButton = "LogOut";
    const string LogOutQuestion = "LogOutDialog";

    static bool EndsRun(string where, Transform widget) { return where == LogOutQuestion && widget.name == "Yes"; }

    // A finger's press and release at the widget's centre, one a frame.
    const int Finger = 9;
    static readonly Queue<KeyValuePair<Vector2, TouchStage>> s_Touches = new Queue<KeyValuePair<Vector2, TouchStage>>();

    // What the last finger was aimed at and what its press went to, for
    // the tap's log line.
    static string s_Aimed = "", s_Pressed = "none";

    static void FeedTouch()
    {
        if (s_Touches.Count == 0 || UICamera.activeUICamera == null)
            return;
        KeyValuePair<Vector2, TouchStage> touch = s_Touches.Dequeue();
        // The release clicks the object the press went to: named before the
        // click, which may take the object away (a screen's Back).
        string clicked = "none";
        if (touch.Value == TouchStage.Ended)
        {
            UICamera.MouseOrTouch finger;
            if (UICamera.touchPointers.TryGetValue(Finger, out finger) && finger.pressTarget != null)
                clicked = Handlers(finger.pressTarget);
        }
        UICamera.activeUICamera.ProcessTouch(Finger, touch.Key, touch.Value, 1);
        if (touch.Value == TouchStage.Began)
        {
            UICamera.MouseOrTouch finger;
            s_Pressed = UICamera.touchPointers.TryGetValue(Finger, out finger) && finger.pressTarget != null
                            ? PathOf(finger.pressTarget.transform, finger.pressTarget.transform.root) : "none";
        }
        else if (touch.Value == TouchStage.Ended)
        {
            Log("touch " + s_Aimed + " pressed " + s_Pressed + " clicked " + clicked);
        }
    }

    // The scripts on the object that handle the toolkit's click, each with
    // the method it reaches: a trigger names its target and message.
    static string Handlers(GameObject go)
    {
        StringBuilder b = new StringBuilder();
        foreach (MonoBehaviour script in go.GetComponents<MonoBehaviour>())
        {
            if (script == null || !script.enabled)
                continue;
            UITriggerMessage trigger = script as UITriggerMessage;
            if (trigger != null)
            {
                GameObject to = trigger.messageTarget != null ? trigger.messageTarget : go;
                b.Append(' ').Append("UITriggerMessage->").Append(to.name).Append('.').Append(trigger.messageName);
                continue;
            }
            Type type = script.GetType();
            if (type.GetMethod(UICamera.ClickedMessage, System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.Public |
                                                          System.Reflection.BindingFlags.NonPublic, null, Type.EmptyTypes, null) != null)
                b.Append(' ').Append(type.Name).Append('.').Append(UICamera.ClickedMessage);
        }
        return go.name + (b.Length > 0 ? b.ToString() : " (no handler)");
    }

    static void Touch(Transform target)
    {
        BoxCollider box = target.GetComponent<BoxCollider>();
        Vector3 p = UiCamera().WorldToScreenPoint(target.TransformPoint(box != null ? box.center : Vector3.zero));
        RaycastHit hit;
        s_Aimed = Front() + " " + target.name + " hit " +
                  (UICamera.CastPointerRay(p, out hit) ? PathOf(hit.collider.transform, hit.collider.transform.root) : "nothing");
        s_Pressed = "none";
        UICamera.customInputHook = FeedTouch;
        s_Touches.Enqueue(new KeyValuePair<Vector2, TouchStage>(new Vector2(p.x, p.y), TouchStage.Began));
        s_Touches.Enqueue(new KeyValuePair<Vector2, TouchStage>(new Vector2(p.x, p.y), TouchStage.Ended));
    }

    // What a tap set going has come to rest: its touches fed, the requests
    // it sent answered (on a loaded machine a screen's own request may still
    // be on its way when a slow frame rate has passed the frames below, and
    // the screen then takes no tap yet), its transition ended.
    IEnumerator AfterTap()
    {
        int start = Time.frameCount;
        yield return StartCoroutine(Until(() => s_Touches.Count == 0, 5));
        int settling = Time.frameCount;
        yield return StartCoroutine(Settle(90));
        if (Time.frameCount - settling >= 90)
            CountSettleLimit();
        // (Waits in wall time: one that lasts, as an event battle's search
        // for an opponent holds the transition for its polls, draws few
        // frames. Each is started only when its condition is unmet, as a
        // coroutine started costs its caller a frame even when it ends at
        // once.)
        if (RequestRoutine.InFlight != 0)
            yield return StartCoroutine(UntilWallClock(() => RequestRoutine.InFlight == 0, 20));
        if (!TransitionEnded())
            yield return StartCoroutine(UntilWallClock(() => TransitionEnded(), 10));
        yield return StartCoroutine(Settle(30));
        if (!RowsArrived())
        {
            // A list whose rows are cloned from prefabs loaded one by one
            // after its answer (the group hub's members) rests before they
            // come: the crawl waits for them, a bounded count of frames.
            int waited = 0;
            for (; waited < RowsWaitFrames && !RowsArrived(); ++waited)
                yield return null;
            Log("rows at " + Front() + " waited " + waited + " frames" + (RowsArrived() ? "" : ", still short"));
            yield return StartCoroutine(Settle(30));
        }
        ReachParts(true);
        m_AfterTapFrames += Time.frameCount - start;
        ++m_AfterTaps;
        if (Time.frameCount - start > SlowRest)
            Log("slow rest at " + Front() + " after " + s_Aimed + ": " + (Time.frameCount - start) + " frames" +
                (Unsettled().Length > 0 ? ", still " + Unsettled() : ""));
    }

    // The frames the crawl waits at most for a list's rows to arrive.
    const int RowsWaitFrames = 60;

    // Whether every shown member list of the fronts has made a row for each
    // member of its answer (the rows load in the background, which no
    // rest of the screen tells).
    static bool RowsArrived()
    {
        foreach (GameObject front in Fronts())
            foreach (GroupMemberPanel panel in front.GetComponentsInChildren<GroupMemberPanel>())
            {
                if (!panel.gameObject.activeInHierarchy || panel.memberData == null || !panel.memberData.IsArray())
                    continue;
                int members = 0;
                for (int i = 0, n = panel.memberData.Count(); i < n; ++i)
                    if (panel.memberData.ItemAt(i) != null && panel.memberData.ItemAt(i).Count() >= 1)
                        ++members;
                if (panel.rowSlots.Count < members)
                    return false;
            }
        return true;
    }

    // Nothing the front awaits: no answer on its way, no transition, no
    // input blocker.
    static bool Rested()
    {
        return RequestRoutine.InFlight == 0 && TransitionEnded() && ScreenStack.Instance().inputBlocker == null;
    }

    // The shown battle's state, for a dead tap's log line: its mode, its
    // result (-1 before the answer), whether the player plays it by hand,
    // whether it awaits the player's move and whether its replay runs.
    static string FightState()
    {
        FightController fight = Shown<FightController>();
        if (fight == null)
            return "";
        FightStepPlayer replay = fight.GetComponent<FightStepPlayer>();
        return "battle mode " + fight.GetMode() + " result " + fight.result + " manual " + fight.IsManual() + " move ready " + fight.moveReady +
               " replay " + (replay == null ? "none" : replay.finished ? "finished" : replay.paused ? "paused" : "running");
    }

    // What the crawl's taps cost in frames (each one drawn in full): the
    // frames spent coming to rest after taps, their count, and the waits
    // that ran to their limit, by front and by what kept it from resting.
    int m_AfterTapFrames, m_AfterTaps, m_StartFrame;
    // The frames spent waiting for the player's input to press the back
    // key, and for a battle's round to be shown before its Confirm.
    int m_BackKeyFrames, m_RoundFrames;
    // A tap whose rest took more frames than this is logged ("TapCrawl slow
    // rest ..."): each frame is drawn in full, so those are the crawl's
    // dearest taps.
    const int SlowRest = 150;
    readonly SortedDictionary<string, int> m_SettleLimits = new SortedDictionary<string, int>();

    void CountSettleLimit()
    {
        string key = Front() + " " + Unsettled();
        int seen;
        m_SettleLimits.TryGetValue(key, out seen);
        m_SettleLimits[key] = seen + 1;
    }

    // Closes the popups and the notice above the given count of popups.
    static void CloseFront(int popups)
    {
        ScreenStack stack = ScreenStack.Instance();
        // The question whether to leave the game closes as its back key
        // closes it: as a no.
        if (stack.exitPopup != null)
            stack.exitPopup.SendMessage(ScreenStack.CloseMessage, SendMessageOptions.DontRequireReceiver);
        if (stack.noticeObject != null)
        {
            Destroy(stack.noticeObject);
            stack.noticeObject = null;
        }
        for (int i = 0; i < 10 && stack.popupQueue.Count > popups; ++i)
        {
            GameObject front = stack.popupQueue.Peek();
            PopupPanel panel = front != null ? front.GetComponentInChildren<PopupPanel>() : null;
            if (panel != null)
                panel.OnBackKey(false);
            else
                stack.ClosePopup(front);
        }
    }

    // Back to the state before a tap: its popups closed, the screens above
    // it left by the stack's back. False when that state is not met again.
    IEnumerator Restore(string state, int screens, int popups, Action<bool> done)
    {
        ScreenStack stack = ScreenStack.Instance();
        for (int i = 0; i < 6 && State() != state && Application.loadedLevelName == m_Scene; ++i)
        {
            if (stack.popupQueue.Count > popups || stack.noticeObject != null || stack.exitPopup != null)
                CloseFront(popups);
            else if (stack.screens.Count > screens && stack.Top() != null)
            {
                // A screen that came up under its own popups (a quick run's
                // record under the runs' notices) is met once they are gone.
                Reach();
                stack.Back(stack.Top());
            }
            else
                break;
            yield return StartCoroutine(AfterTap());
        }
        done(State() == state);
    }

    // The inputs of the front: its tappable widgets, with the back key
    // (a null entry): on a screen after the other widgets and before the
    // leaving buttons (it goes back as the screen's Back does), on a popup
    // last (it answers as a cancel would, so the popup's own answers come
    // first); on the stack's first screen, which the back key does not
    // leave (it asks whether to leave the game), first. The screen the crawl
    // started on is not left by it (a probe that opened home over the
    // title would find the title beneath, where no crawl goes back from).
    List<Transform> Inputs(int depth)
    {
        List<Transform> widgets = Tappable();
        // A widget named as one already tapped on this front (the second
        // row's Detail after the first's) most likely opens what that one
        // opened: it waits until the front's other widgets are tapped, so a
        // front's bounded taps reach the widgets that open something new
        // (a list's links below its rows) first.
        HashSet<string> tapped;
        if (m_TappedNames.TryGetValue(Front(), out tapped))
        {
            int end = widgets.FindIndex(t => Late(t.name) || Leaving(t));
            if (end < 0)
                end = widgets.Count;
            List<Transform> repeats = widgets.GetRange(0, end).FindAll(t => t.GetComponent<RichTextLink>() == null && tapped.Contains(t.name));
            widgets.RemoveAll(t => repeats.Contains(t));
            widgets.InsertRange(end - repeats.Count, repeats);
        }
        List<string> entryOrder;
        if (!OnHome() && m_FrontEntryOrder.TryGetValue(Front(), out entryOrder))
        {
            List<Transform> named = widgets.FindAll(t => entryOrder.Contains(t.name) && !Leaving(t));
            named.Sort((a, b) => entryOrder.IndexOf(a.name).CompareTo(entryOrder.IndexOf(b.name)));
            widgets.RemoveAll(t => named.Contains(t));
            widgets.InsertRange(0, named);
        }
        // A question met again whose No (or Cancel) was tapped before gets
        // its Yes (or OK) first this time.
        if (!OnScreen() && m_SaidNo.Contains(QuestionKey()))
        {
            int no = widgets.FindIndex(t => Leaving(t) && Array.IndexOf(s_Negative, t.name) >= 0);
            List<Transform> yes = no >= 0 ? widgets.FindAll(t => Leaving(t) && Affirmative(t.name) && widgets.IndexOf(t) > no) : new List<Transform>();
            widgets.RemoveAll(t => yes.Contains(t));
            if (no >= 0)
                widgets.InsertRange(no, yes);
            if (yes.Count > 0)
                Log("second try at " + Front() + ": " + yes[0].name + " before " + widgets[no + yes.Count].name);
        }
        if (m_BackKey)
        {
            ScreenStack stack = ScreenStack.Instance();
            bool onScreen = stack.exitPopup == null && stack.noticeObject == null && stack.popupQueue.Count == 0;
            bool first = onScreen && stack.Top() != null && stack.Top() == stack.First();
            int leaving = widgets.FindIndex(t => Leaving(t) && t.name != LogOutButton);
            if (onScreen && stack.Top() != null && m_Choosing.Contains(Front()))
            {
                int confirm = widgets.FindIndex(t => t != null && t.name == ConfirmButton && Leaving(t));
                if (confirm > leaving && leaving >= 0)
                {
                    Transform c = widgets[confirm];
                    widgets.RemoveAt(confirm);
                    widgets.Insert(leaving, c);
                }
                if (leaving >= 0 && confirm >= 0)
                    ++leaving;
            }
            if (first || !onScreen || depth > 0)
                widgets.Insert(first ? 0 : onScreen && leaving >= 0 ? leaving : widgets.Count, null);
        }
        return widgets;
    }

    // A tap's key: the front it lands on and the widget (its path below its
    // root and its link), or the back key (no widget).
    static string TapKey(string where, Transform widget)
    {
        return where + " " + ((object)widget == null ? BackKeyWidget : PathOf(widget, widget.root) + LinkOf(widget));
    }

    // A tap's key with the front the crawl came from: a front reached from
    // another one is tried again there.
    static string Tried(string from, string key) { return from + "> " + key; }

    // Whether a widget after the i-th of the front's inputs, other than the
    // back key and the buttons that leave the front, is still untried.
    bool UntriedAfter(List<Transform> widgets, int i, string from, string where)
    {
        for (int j = i + 1; j < widgets.Count; ++j)
        {
            Transform w = widgets[j];
            if ((object)w != null && w != null && w.gameObject.activeInHierarchy && !Leaving(w) &&
                !m_Tried.Contains(Tried(from, TapKey(where, w))))
                return true;
        }
        return false;
    }

    // Whether the front is home: no screen, popup, notice or question
    // whether to leave the game is over it.
    static bool OnHome()
    {
        ScreenStack stack = ScreenStack.Instance();
        return stack.exitPopup == null && (stack.noticeObject == null || !stack.noticeObject.activeInHierarchy) && stack.popupQueue.Count == 0 &&
               Top<HomeScreen>() != null;
    }

    // Whether the front is the question whether to leave the game: its
    // answers are not tapped (the one that leaves ends the run), the back
    // key takes it down as a person would.
    static bool ExitQuestion() { return ScreenStack.Instance().exitPopup != null; }

    // A rich-text link's own text: the links of one label share their
    // node's path, each one opens what its text names.
    static string LinkOf(Transform widget)
    {
        RichTextLink link = widget.GetComponent<RichTextLink>();
        return link != null && link.linkText != null ? " link " + link.linkText : "";
    }

    // One press of the device's back key: the line that lets the player's
    // input press it, then the frame it came in.
    IEnumerator PressBackKey()
    {
        s_BackKeySeen = false;
        ++m_BackKeys;
        s_Aimed = Front() + " " + BackKeyWidget;
        Debug.Log("TapCrawl back key " + m_BackKeys + ".");
        int asked = Time.frameCount;
        yield return StartCoroutine(Until(() => s_BackKeySeen, 20));
        m_BackKeyFrames += Time.frameCount - asked;
        if (!s_BackKeySeen)
        {
            Log("no back key came after line " + m_BackKeys + ": the crawl goes on without it");
            m_BackKey = false;
        }
        yield return StartCoroutine(AfterTap());
        Log("back key at " + s_Aimed + " -> " + Front());
    }

    // A tap on the widget (the back key for null), and the typing into the
    // text entry it selected.
    IEnumerator Press(Transform widget)
    {
        GameObject selected = UICamera.Selection();
        if ((object)widget == null)
            yield return StartCoroutine(PressBackKey());
        else
        {
            Touch(widget);
            yield return StartCoroutine(AfterTap());
        }
        GameObject typing = UICamera.Selection();
        UITextEntry entry = typing != null ? typing.GetComponent<UITextEntry>() : null;
        if (entry != null && typing != selected && Application.loadedLevelName == m_Scene)
        {
            string had = entry.GetText();
            // On a device the entry opened the on-screen keyboard: the keys
            // typed leave their text in it, and the entry takes it from
            // there; elsewhere the camera hands the selected object the
            // text typed in a frame.
            string typed = TypedHere();
            if (entry.keyboard != null)
                entry.keyboard.text = typed;
            else
                typing.SendMessage(UICamera.TextTypedMessage, typed, SendMessageOptions.DontRequireReceiver);
            yield return StartCoroutine(Settle(10));
            Log("typed " + typing.name + " [" + entry.GetText() + "]" + (entry.GetText() == had ? " (the entry took none of it)" : ""));
        }
    }

    // What a person types into the entry selected: the code a question
    // shows (its prompt and the number) when it confirms a choice the crawl
    // made on a picker (the screen under it is one a picker handed its
    // choice to), else a short number, which a code's entry takes as a
    // wrong code.
    string TypedHere()
    {
        ScreenStack stack = ScreenStack.Instance();
        string prompt = TextTable.Instance().Get(ProtocolNames.TextKeys.CodePrompt);
        if (stack.popupQueue.Count == 0 || stack.Top() == null || !m_Choosing.Contains(stack.Top().name) || string.IsNullOrEmpty(prompt))
            return Typed;
        // The question is the first front (the popup over the screen). The
        // label wraps a long prompt onto lines of its width (a Japanese one
        // in the middle of a word): the prompt is looked for with the breaks
        // and spaces left out.
        string asked = Regex.Replace(prompt, @"\s+", "");
        foreach (GameObject front in Fronts())
        {
            foreach (UITextWidget text in front.GetComponentsInChildren<UITextWidget>())
            {
                string shown = Regex.Replace(text.enabled && text.gameObject.activeInHierarchy ? text.Text ?? "" : "", @"\s+", "");
                int at = shown.IndexOf(asked, StringComparison.Ordinal);
                Match code = at >= 0 ? Regex.Match(shown.Substring(at + asked.Length), @"(\d+)") : Match.Empty;
                if (code.Success)
                {
                    Log("code shown at " + Front() + " [" + code.Groups[1].Value + "]");
                    return code.Groups[1].Value;
                }
            }
            break;
        }
        return Typed;
    }

    // The kit's prefab of each screen name that stands for one prefab only
    // (KORVA_CRAWL_EXPECT's "<name>:<prefab>"), and the name each prefab was
    // crawled under as the top screen: the same screen opened under another
    // path (the activity menus' rewards page as the events' one) shows the
    // same widgets, and is counted but not crawled through again.
    Dictionary<string, string> m_PrefabOf;
    readonly Dictionary<string, string> m_CrawledPrefabs = new Dictionary<string, string>();
    // The front each prefab was first crawled from, and the fronts that
    // hand a choice back: a picker (a screen with a Confirm) met under its
    // prefab's other name from another screen is crawled there (the card
    // picker the evolve screen opens, crawled first as the card menu's
    // advance), as its opener gives it another choice to make, and its
    // Confirm goes before its back key; a screen such a picker handed its
    // choice to confirms it before its back key too, with the code its
    // question shows.
    readonly Dictionary<string, string> m_CrawledFrom = new Dictionary<string, string>();
    readonly HashSet<string> m_Choosing = new HashSet<string>(StringComparer.OrdinalIgnoreCase);
    readonly HashSet<string> m_Pickers = new HashSet<string>(StringComparer.OrdinalIgnoreCase);

    string PrefabOf(string name)
    {
        if (m_PrefabOf == null)
        {
            m_PrefabOf = new Dictionary<string, string>(StringComparer.OrdinalIgnoreCase);
            foreach (string entry in (Environment.GetEnvironmentVariable("KORVA_CRAWL_EXPECT") ?? "").Split(' '))
                if (entry.IndexOf(':') > 0)
                    m_PrefabOf[entry.Substring(0, entry.IndexOf(':'))] = entry.Substring(entry.IndexOf(':') + 1);
        }
        string prefab;
        return m_PrefabOf.TryGetValue(name, out prefab) ? prefab : null;
    }

    static bool OnScreen()
    {
        ScreenStack stack = ScreenStack.Instance();
        return stack.exitPopup == null && stack.noticeObject == null && stack.popupQueue.Count == 0 && stack.Top() != null;
    }

    // The name the front's screen was crawled under before, when that was
    // another name of its prefab; null for a front to crawl.
    string CrawledAs(string opener)
    {
        string name = Front(), prefab = OnScreen() ? PrefabOf(name) : null, crawled, from;
        if (prefab == null || !m_CrawledPrefabs.TryGetValue(prefab, out crawled) || string.Equals(crawled, name, StringComparison.OrdinalIgnoreCase))
            return null;
        if (opener != null && m_CrawledFrom.TryGetValue(prefab, out from) && from != opener && Tappable().Exists(t => t.name == ConfirmButton))
        {
            m_Pickers.Add(name);
            if (m_Choosing.Add(name))
                Log("picker " + name + " crawled as " + crawled + " from " + from + ", here from " + opener);
            return null;
        }
        return crawled;
    }

    // The notices of one result that the crawl closes at most, one by one.
    const int NoticeChain = 8;

    // Closes each next notice of the same result by its closing button (the
    // one that closed the first, else a leaving one), then crawls what the
    // last one's close brought over the level's screens (a popup or a
    // screen), if anything.
    IEnumerator CloseNextNotices(int depth, string where, int screens, string closer)
    {
        ScreenStack stack = ScreenStack.Instance();
        int closed = 0;
        while (closed < NoticeChain && m_Taps < m_Budget && stack.popupQueue.Count > 0 && stack.noticeObject == null && Front() == where)
        {
            List<Transform> shown = Tappable();
            Transform close = shown.Find(t => t.name == closer) ?? shown.Find(t => Leaving(t));
            if (close == null)
                break;
            int before = stack.popupQueue.Count;
            ++m_Taps;
            yield return StartCoroutine(Press(close));
            if (Application.loadedLevelName != m_Scene)
                yield break;
            ++closed;
            if (stack.popupQueue.Count >= before && Front() == where)
                break;
        }
        Log("closed " + closed + " next notices of " + where + " -> " + Front());
        if (closed == 0 || Front() == where || (stack.popupQueue.Count == 0 && stack.screens.Count <= screens))
            yield break;
        Reach();
        if (depth + 1 < m_Depth && CrawledAs(where) == null)
        {
            yield return StartCoroutine(Crawl(depth + 1, where));
            m_CutShort = false;
        }
    }

    IEnumerator Crawl(int depth, string from)
    {
        string state = State();
        if (OnScreen() && PrefabOf(Front()) != null && !m_CrawledPrefabs.ContainsKey(PrefabOf(Front())))
        {
            m_CrawledPrefabs[PrefabOf(Front())] = Front();
            m_CrawledFrom[PrefabOf(Front())] = from;
        }
        // A picker is a new choice at each opening (the main card, then its
        // materials): its rows and its Confirm are tapped each time.
        if (OnScreen() && m_Pickers.Contains(Front()))
            m_Tried.RemoveWhere(k => k.StartsWith(Tried(from, Front() + " "), StringComparison.Ordinal));
        int screens = ScreenStack.Instance().screens.Count, popups = ScreenStack.Instance().popupQueue.Count;
        string where = Front();
        bool exitQuestion = ExitQuestion();
        List<Transform> widgets = Inputs(depth);
        // The widgets the last change in place brought (a tab's page): they
        // stay first when a screen one of them opened is left again, so the
        // page's other buttons are tapped before the next tab replaces it.
        List<Transform> broughtHere = new List<Transform>();
        // The answers of a dialog a change in place brought (its OK and its
        // Cancel beside its entry), kept after the widgets it brought until
        // they are tapped.
        List<Transform> dialogAnswers = new List<Transform>();
        // The tap that brought a panel's button that leaves to a list in
        // place (a stage node its popup with the Start and the Challenges),
        // and the button's keys:
        // when a screen the Start opened took the panel down before the
        // Challenges had its tap, the same tap brings the panel again.
        string bringer = null;
        List<string> broughtLate = new List<string>();
        Log("at " + where + " depth " + depth + " widgets " + widgets.Count);
        for (int i = 0; i < widgets.Count && m_Taps < m_Budget; ++i)
        {
            // The front the crawl taps on now: a popup that came after the
            // tap that took the level's own front down (a wrong code's
            // notice after its question) is met here.
            if (!m_Reached.ContainsKey(Front()))
                Reach();
            Transform widget = widgets[i];
            bool backKey = (object)widget == null;
            if (!backKey && widget != null && RoundStillShown(widget))
            {
                yield return StartCoroutine(UntilRoundShown());
                // The round's end lit the battle's Confirm, which was off
                // while the front's widgets were listed: it goes before the
                // Auto that would take the battle out of the player's hands.
                List<Transform> lit = Inputs(depth);
                if (Last(widget.name) && lit.Exists(w => (object)w != null && w != null && w.name == ConfirmButton && !widgets.Contains(w)))
                {
                    widgets = lit;
                    i = -1;
                    continue;
                }
            }
            // A tap that changed this front without leaving it (a detail
            // shown over its list) may have covered the widgets after it:
            // those a finger cannot reach now wait for a later visit.
            if (!backKey && (widget == null || !widget.gameObject.activeInHierarchy || !TopHit(widget.GetComponent<BoxCollider>())))
                continue;
            if (!backKey && exitQuestion && Leaving(widget))
                continue;
            // (What lies over the first screen, as the server's notice
            // does over home, is answered as in any crawl.)
            string entriesOf = m_Entries != null && OnHome() ? HomeEntries : !OnHome() && m_FrontEntries.ContainsKey(where) ? where : null;
            if (entriesOf != null)
            {
                // A front's entries are among the widgets it showed first:
                // what an entry brings onto it (home's chat tabs and lines)
                // is crawled as any front's widgets are.
                string path = backKey ? BackKeyWidget : PathOf(widget, widget.root);
                HashSet<string> shownFirst;
                if (!m_FirstWidgets.TryGetValue(entriesOf, out shownFirst))
                {
                    m_FirstWidgets[entriesOf] = shownFirst = new HashSet<string>();
                    foreach (Transform w in widgets)
                        shownFirst.Add((object)w == null ? BackKeyWidget : w != null ? PathOf(w, w.root) : "");
                }
                if (shownFirst.Contains(path) && !m_FrontEntries[entriesOf].Contains(backKey ? BackKeyWidget : widget.name))
                    continue;
            }
            if (!backKey && EndsRun(where, widget))
                continue;
            // A picker met again under its other name makes its choice: its
            // list's rows and its Confirm; its sorting, filters and detail
            // were tapped where it was crawled first.
            if (!backKey && m_Pickers.Contains(where) && widget.name != ConfirmButton && CardListOf(widget) == null)
                continue;
            // There a person picks the first row the list lets them pick
            // and confirms: once a row of its list is picked, the rows after
            // it are left alone (a later row would take the pick over in a
            // one-choice list, and the screen the choice goes back to acts
            // on the card picked: its evolve needs the materials of that
            // card's rule).
            if (!backKey && m_Pickers.Contains(where) && CardListOf(widget) != null && PickedInList(widget))
                continue;
            // A crawl on the road leaves the road's own front where the
            // road's next steps expect it.
            if (depth == 0 && m_OnRoad && (backKey || Leaving(widget)))
                continue;
            string key = TapKey(where, widget);
            int tapsHere;
            m_FrontTaps.TryGetValue(where, out tapsHere);
            int bound;
            if (!m_FrontBounds.TryGetValue(where, out bound))
                bound = m_PerFront;
            if (depth > 0 && bound > 0 && tapsHere >= bound && !backKey && !Leaving(widget) && !OnHome())
                continue;
            string tried = Tried(from, key);
            if (!m_Tried.Add(tried))
                continue;
            // A tap that changed nothing on this front once is not made
            // again when the front is met from elsewhere (a popup's backdrop,
            // a card view with nothing to pick): only a front's own change
            // (its buttons tapped once more) tries it again.
            if (m_Unchanged.Contains(key) && !m_Again.Contains(tried))
                continue;
            m_TappedAnywhere.Add(key);
            if (!backKey)
            {
                HashSet<string> names;
                if (!m_TappedNames.TryGetValue(where, out names))
                    m_TappedNames[where] = names = new HashSet<string>();
                names.Add(widget.name);
            }
            m_FrontTaps[where] = tapsHere + 1;
            bool more = UntriedAfter(widgets, i, from, where);
            if (!backKey && !Leaving(widget) && LinkOf(widget) == "" && key.IndexOf("(Clone)", StringComparison.Ordinal) < 0)
            {
                List<string> actions;
                if (!m_Actions.TryGetValue(where, out actions))
                    m_Actions[where] = actions = new List<string>();
                actions.Add(tried);
            }
            string before = Looks();
            int areas = Tappable().Count;
            HashSet<int> shownBefore = ShownOnTop();
            // A back key is no tap: it mostly takes the front down where the
            // crawl would have closed it after its taps anyway.
            if (!backKey)
                ++m_Taps;
            string unrested = Unsettled();
            // (Named before the tap, which may take the widget away.)
            string widgetName = backKey ? null : widget.name;
            List<Transform> emptyEntries = !backKey && Leaving(widget) ? EmptyEntriesBeside(widget) : null;
            if (emptyEntries != null && emptyEntries.Count > 0)
            {
                yield return StartCoroutine(FillEmptyEntries(widget, emptyEntries));
                if (Application.loadedLevelName != m_Scene)
                {
                    m_Taps = m_Budget;
                    yield break;
                }
                before = Looks();
                areas = Tappable().Count;
            }
            if (!backKey && !OnScreen() && Leaving(widget) && Array.IndexOf(s_Negative, widget.name) >= 0)
                m_SaidNo.Add(QuestionKey());
            yield return StartCoroutine(Press(widget));
            if (Application.loadedLevelName != m_Scene)
            {
                // A tap that leaves the game's scene (a log-out, a restart)
                // ends the crawl here.
                Log("left the scene by " + key);
                m_Taps = m_Budget;
                yield break;
            }
            string after = Looks();
            if (after == before && backKey && !m_BackKey)
                continue;
            if (after == before)
            {
                // The tap's rest (AfterTap) has waited for the answers it
                // asked for, the stack's transition and the panels' motion:
                // what may still come is an answer later than that wait on a
                // loaded machine, looked for once more without a second
                // touch. Only a tap that landed while the front was not at
                // rest (a transition, the input blocker or an answer still
                // awaited) is made once more, now that it rests.
                if (!Rested())
                {
                    yield return StartCoroutine(UntilWallClock(Rested, 30));
                    yield return StartCoroutine(Settle(30));
                    after = Looks();
                }
                if (after == before && unrested != "" && unrested != "geometry")
                {
                    yield return StartCoroutine(Press(widget));
                    if (Application.loadedLevelName != m_Scene)
                    {
                        Log("left the scene by " + key);
                        m_Taps = m_Budget;
                        yield break;
                    }
                    after = Looks();
                    Log("tapped again " + key + " after it landed on [" + unrested + "]: " + (after == before ? "unchanged" : "changed"));
                }
            }
            if (after == before)
            {
                m_Unchanged.Add(key);
                if (m_Again.Contains(tried))
                    Log("again unchanged " + key);
                else if (!Known(where, widget))
                {
                    m_Dead.Add(key);
                    Log("dead state " + key + " [" + unrested + "] " + FightState());
                }
                continue;
            }
            if (State() == state)
            {
                // The front changed in place (a tab, a panel shown, a list
                // filled, or a popup that gave way to another one, as a
                // menu's choice opens its popup): its widgets again, the
                // ones it brought with them.
                if (Front() != where)
                    Reach();
                // The widgets the change brought go first: a tab's page is
                // tapped before the next tab takes its place.
                List<Transform> had = widgets;
                widgets = Inputs(depth);
                broughtHere = ToFront(widgets, w => !had.Contains(w) && !Leaving(w) && !Late(w.name) && !Last(w.name));
                List<Transform> lateHere = widgets.FindAll(w => (object)w != null && w != null && !had.Contains(w) && LeavesToAList(w.name));
                if (lateHere.Count > 0)
                {
                    bringer = key;
                    broughtLate = lateHere.ConvertAll(w => TapKey(where, w));
                }
                // A dialog the change placed over the front (a name's entry
                // with its OK and its Cancel) is answered right after its
                // entry, before the widgets beneath it: a tab there would
                // take the dialog away unanswered.
                List<Transform> answering = dialogAnswers;
                dialogAnswers = widgets.FindAll(w => (object)w != null && w != null && Leaving(w) && (AnswersEntry(w, broughtHere) || answering.Contains(w)) &&
                                                     !m_Tried.Contains(Tried(from, TapKey(where, w))));
                widgets.RemoveAll(w => dialogAnswers.Contains(w));
                widgets.InsertRange(Math.Min(broughtHere.Count, widgets.Count), dialogAnswers);
                i = -1;
                continue;
            }
            Reach();
            ScreenStack now = ScreenStack.Instance();
            if (now.screens.Count < screens || now.popupQueue.Count < popups || (exitQuestion && now.exitPopup == null))
            {
                // The tap closed the front this level stood on: the level
                // above goes on from there. A result's notices come one
                // after another: the next one of the same kind is closed
                // too, as a person closes each, and what the last leads to
                // (a featured card) is crawled.
                if (!exitQuestion && popups > 0 && now.popupQueue.Count == popups - 1 && now.noticeObject == null && Front() == where)
                    yield return StartCoroutine(CloseNextNotices(depth, where, screens, widgetName));
                m_CutShort = more;
                yield break;
            }
            bool cut = false;
            string crawledAs = CrawledAs(where);
            if (crawledAs != null)
                Log("same screen " + Front() + " crawled as " + crawledAs);
            bool picker = crawledAs == null && m_Choosing.Contains(Front());
            if (depth + 1 < m_Depth && crawledAs == null)
            {
                m_CutShort = false;
                string opened = Front();
                bool overScreen = !OnScreen() && ScreenStack.Instance().screens.Count > screens;
                yield return StartCoroutine(Crawl(depth + 1, where));
                cut = m_CutShort;
                m_CutShort = false;
                // The tap opened a screen and a popup came over it (a failed
                // answer's error dialog over the screen that asked), which
                // its own button closed: the screen beneath is crawled too,
                // as a person goes on with it once the popup is gone.
                if (overScreen && OnScreen() && Front() != opened && Front() != where && ScreenStack.Instance().screens.Count > screens &&
                    m_Taps < m_Budget && Application.loadedLevelName == m_Scene)
                {
                    Log("beneath " + opened + " at " + Front());
                    Reach();
                    yield return StartCoroutine(Crawl(depth + 1, where));
                    cut = cut || m_CutShort;
                    m_CutShort = false;
                }
            }
            bool back = false;
            yield return StartCoroutine(Restore(state, screens, popups, b => back = b));
            if (picker && OnScreen() && m_Choosing.Add(where))
                Log("chosen on " + where + " by " + key);
            int reopened;
            m_Reopened.TryGetValue(tried, out reopened);
            if (cut && reopened < ReopenLimit)
            {
                // The front it opened closed before all its widgets were
                // tapped: this widget opens it again for the rest.
                m_Reopened[tried] = reopened + 1;
                m_Tried.Remove(tried);
                Log("reopen " + key);
            }
            if (!back)
            {
                // The front this level stood on is gone (a popup that its
                // own button closed): the level above goes on.
                m_CutShort = more;
                if (ScreenStack.Instance().screens.Count > screens || ScreenStack.Instance().popupQueue.Count > popups)
                    Log("could not go back to " + where + " after " + key + " (now " + State() + ")");
                yield break;
            }
            // Back on a front that the tap left with fewer parts to touch
            // while a part it brought is about to change by itself on a
            // timer (a result's animation over the screen's work, with its
            // popup at its end): a person watches it through, and what it
            // opens is crawled. Once for each tap, a bounded wait. (A clock
            // ticking on the front as it was is no such change.)
            if (Tappable().Count < areas && TimedOnTop(shownBefore) && m_Watched.Add(tried))
            {
                System.Diagnostics.Stopwatch watch = System.Diagnostics.Stopwatch.StartNew();
                yield return StartCoroutine(UntilWallClock(() => !TimedOnTop(shownBefore) || State() != state, WatchSeconds));
                string timers = TimersOnTop();
                yield return StartCoroutine(AfterTap());
                Log("watched " + where + " after " + key + " -> " + Front() + " in " + watch.Elapsed.TotalSeconds.ToString("0.0") + " s" +
                    (timers != "" ? ", still timed: " + timers : ""));
                // (With KORVA_CRAWL_SHOTS=1 what the watch ended on is kept
                // as "crawl_watched_<front>.png".)
                if (m_Shots)
                    Application.CaptureScreenshot("crawl_watched_" + Front().Replace('/', '_') + ".png");
                if (State() != state && Application.loadedLevelName == m_Scene && depth + 1 < m_Depth)
                {
                    Reach();
                    yield return StartCoroutine(Crawl(depth + 1, where));
                    m_CutShort = false;
                    yield return StartCoroutine(Restore(state, screens, popups, b => back = b));
                    if (!back)
                    {
                        m_CutShort = more;
                        yield break;
                    }
                }
            }
            // Back from a screen that changed what this front shows and
            // brought it other touch areas (the tiles of the rows picked on a
            // list it opened): its action buttons once more.
            if (depth > 0 && Tappable().Count != areas && Shown(Looks()) != Shown(before) && m_Actions.ContainsKey(where) && m_Retried.Add(where))
            {
                int again = 0;
                foreach (string action in m_Actions[where])
                    if (action != tried && m_Tried.Remove(action))
                    {
                        m_Again.Add(action);
                        ++again;
                    }
                m_FrontTaps[where] = Math.Max(0, m_FrontTaps[where] - again);
                Log("again " + where + " " + again + " buttons after " + key);
            }
            // The widgets of this state again: what the tap opened and
            // closed may have rebuilt them. Buttons tapped once more go
            // before the rows the change brought (a sale's tile takes its
            // card back out of the sale).
            widgets = Inputs(depth);
            ToFront(widgets, w => dialogAnswers.Contains(w) && !m_Tried.Contains(Tried(from, TapKey(where, w))));
            ToFront(widgets, w => broughtHere.Contains(w));
            if (bringer != null && broughtLate.Exists(k => !m_Tried.Contains(Tried(from, k))) &&
                !widgets.Exists(w => (object)w != null && w != null && broughtLate.Contains(TapKey(where, w))))
            {
                string again = Tried(from, bringer);
                int times;
                m_Reopened.TryGetValue(again, out times);
                List<Transform> opener = widgets.FindAll(w => (object)w != null && w != null && TapKey(where, w) == bringer);
                if (times < ReopenLimit && opener.Count > 0)
                {
                    m_Reopened[again] = times + 1;
                    m_Tried.Remove(again);
                    ToFront(widgets, w => opener.Contains(w));
                    Log("reopen in place " + bringer);
                }
                bringer = null;
            }
            ToFront(widgets, w => m_Again.Contains(Tried(from, TapKey(where, w))));
            i = -1;
        }
        // A stage's battle, which the server played to its result at its
        // start, is watched to the end of its replay before the crawl
        // leaves it, as a person watches it: its result comes up, and the
        // result's close leaves the battle the game's own way, with what
        // the result brings to the stage (its stars, the next stage's and
        // the star reward's notices). (Other battles the server plays, the
        // records' replays and return matches, are left as before: their
        // replays are long, and the result popup they end on is the one a
        // stage's battle shows.) Once for each stage at each place: a
        // battle met again there is not waited for again.
        if (m_Taps < m_Budget && depth + 1 < m_Depth && Front() == where && StageBattleReplaysToItsResult() &&
            m_WatchedBattles.Add(Tried(from, where) + " " + Shown<FightController>().opponentKey))
        {
            int start = Time.frameCount;
            yield return StartCoroutine(UntilWallClock(() => !StageBattleReplaysToItsResult(), 30));
            m_RoundFrames += Time.frameCount - start;
            yield return StartCoroutine(AfterTap());
            if (State() != state && Application.loadedLevelName == m_Scene)
            {
                Log("watched " + where + " to " + Front());
                Reach();
                yield return StartCoroutine(Crawl(depth + 1, where));
                m_CutShort = false;
            }
        }
    }

    // Whether the front shows a stage's battle (modes 0 and 1) that is over
    // (its answer held the whole battle) and whose replay still runs: the
    // result comes at its end.
    static bool StageBattleReplaysToItsResult()
    {
        FightController fight = Shown<FightController>();
        FightStepPlayer replay = fight != null ? fight.GetComponent<FightStepPlayer>() : null;
        return fight != null && (fight.GetMode() == 0 || fight.GetMode() == 1) && fight.IsOver() && replay != null && !replay.finished &&
               !replay.paused;
    }
}
