using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using GameJson;
using KorvaEngine;
using A = ProtocolNames.Activity;

// Walks the activity pages by the input file's taps on their navigation
// rows: the reward page's shared bar opens the event board, the board's own
// row goes back to the reward page, whose bar opens the sign-in page; each
// tap replaces the page (Back, then Open), so the stack holds one page at a
// time. On the sign-in page it logs the card summary panel (the last day's
// card, its frame image, the stars shown) and the screen rectangles of its
// frame and stars, the calendar's card days (their stars and rectangles)
// and takes signin_summary.png; a tap on the summary opens the card's
// detail popup; the sign-in page's own row
// goes back to the reward page, whose bar's back leaves the title alone on
// the stack, and the script quits. Before each tap the
// script waits (bounded) for the page the tap needs, each frame sleeping a
// little while it waits (the peer's answers come in wall time), and logs
// whether the page came before the tap did ("ActivityNavWalk <step> ready
// True"): the test's input holds each tap until that line.
public class ActivityNavWalk : MonoBehaviour
{
    static void Log(string line) { Console.WriteLine("ActivityNavWalk " + line); }

    readonly List<int> m_TapFrames = new List<int>();
    int m_NextTap;
    bool m_Waiting;
    // The presses the input brought so far.
    int m_Presses;
    const int WaitSleepMs = 5;

    void Start() { StartCoroutine(Run()); }

    void Update()
    {
        for (int i = 0; i < Input.touchCount; ++i)
            if (Input.GetTouch(i).phase == TouchStage.Began)
                ++m_Presses;
        if (m_Waiting)
            System.Threading.Thread.Sleep(WaitSleepMs);
    }

    // The frames of the input file's presses: the file sits beside the
    // player's home folder.
    void ReadTapFrames()
    {
        string home = Environment.GetEnvironmentVariable("KORVA_HOME") ?? "";
        string path = Path.Combine(Path.GetDirectoryName(home.TrimEnd('/')), "walk.txt");
        if (!File.Exists(path))
            return;
        foreach (string line in File.ReadAllLines(path))
        {
            string[] parts = line.Split(' ');
            if (parts.Length >= 4 && parts[1] == "touch" && parts[3] == "began")
                m_TapFrames.Add(int.Parse(parts[0], CultureInfo.InvariantCulture));
        }
    }

    // Waits for the page tap n needs; it is ready in time when the page
    // came before the tap's press (the presses so far are the taps before
    // it).
    IEnumerator Before(string step, Func<bool> ready)
    {
        int n = m_NextTap;
        int tap = n < m_TapFrames.Count ? m_TapFrames[n] : -1;
        ++m_NextTap;
        m_Waiting = true;
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (!ready() && clock.Elapsed.TotalSeconds < 60)
            yield return null;
        bool inTime = ready() && m_Presses == n;
        m_Waiting = false;
        Log(step + " ready " + inTime + " frame " + Time.frameCount + " tap " + tap + " stack " + ProbeSteps.Stack());
    }

    static bool Settled() { return ProbeSteps.TransitionEnded(); }

    static string I(float v) { return ((int)Math.Round(v)).ToString(CultureInfo.InvariantCulture); }

    // A widget's rectangle on the screen (top-left origin) from its scale.
    static void LogRect(string name, Transform t)
    {
        UICamera ui = ScreenStack.Instance().uiCamera;
        Camera camera = ui != null ? ui.GetComponent<Camera>() : null;
        if (camera == null || t == null)
        {
            Log("rect " + name + " none");
            return;
        }
        Vector3 a = camera.WorldToScreenPoint(t.TransformPoint(new Vector3(-0.5f, 0.5f, 0f)));
        Vector3 b = camera.WorldToScreenPoint(t.TransformPoint(new Vector3(0.5f, -0.5f, 0f)));
        Log("rect " + name + " " + I(a.x) + " " + I(Screen.height - a.y) + " " + I(b.x) + " " + I(Screen.height - b.y));
    }

    static string Text(UITextWidget label) { return label != null ? label.Text : "none"; }

    static int Shown(ObjectList list)
    {
        int n = 0;
        if (list != null && list.objects != null)
            foreach (GameObject o in list.objects)
                n += o != null && o.activeSelf ? 1 : 0;
        return n;
    }

    IEnumerator Run()
    {
        ReadTapFrames();
        m_Waiting = true;
        PlayerSession.Instance().player = new PlayerData(JsonText.Parse("{\"id\": \"1001\", \"name\": \"Ann\", \"level\": 20}"));
        ActivitySession.announcementPending = false;
        // The card table's record of the last sign-in day's card.
        DataTable.Instance().Fill(JsonText.Parse("[{\"key\": \"102\", \"name\": \"Storm Archer\", \"grade\": 2, \"type\": \"2\", \"" +
                                                                  ProtocolNames.CardTemplate.M16 + "\": 4, \"values_a\": [1500, 1600], \"values_b\": [900]}]"));
        ScreenStack stack = ScreenStack.Instance();
        stack.Open(A.RewardPagePath);

        CategoryListScreen categories = null;
        yield return StartCoroutine(Before("reward page bar board",
                                           () => (categories = ProbeSteps.Top<CategoryListScreen>()) != null && categories.currentList != null &&
                                                 ProbeSteps.Top<ActivityNavBar>() != null && Settled()));
        // The board's row leaves for the reward page only once the board is
        // filled (an unfilled board leaves for the feature menu).
        EventBoardScreen board = null;
        yield return StartCoroutine(Before("board row rewards", () => (board = ProbeSteps.Top<EventBoardScreen>()) != null && board.entries != null && Settled()));
        yield return StartCoroutine(Before("reward page bar page c",
                                           () => (categories = ProbeSteps.Top<CategoryListScreen>()) != null && categories.currentList != null &&
                                                 Settled()));

        // The sign-in page with its card summary, the stars and the frame
        // drawn before the screenshot.
        SignInScreen signIn = null;
        SignInCardPanel panel = null;
        m_Waiting = true;
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (clock.Elapsed.TotalSeconds < 60 &&
               !((signIn = ProbeSteps.Top<SignInScreen>()) != null && signIn.cardPanel != null &&
                 (panel = signIn.cardPanel.GetComponent<SignInCardPanel>()) != null && panel.cardId != null && Settled()))
            yield return null;
        m_Waiting = false;
        if (panel == null)
        {
            Log("no card summary stack " + ProbeSteps.Stack());
            Application.Quit();
            yield break;
        }
        Log("signin stack " + ProbeSteps.Stack() + " under anchor " + (panel.transform.parent == signIn.cardPanelAnchor.transform));
        Log("summary card " + panel.cardId + " frame " + (panel.typeImage != null ? panel.typeImage.GetImageName() : "none") + " stars " +
            Shown(panel.stars) + " name [" + Text(panel.nameLabel) + "] stats [" + Text(panel.firstStatLabel) + "][" + Text(panel.secondStatLabel) + "] cost [" +
            Text(panel.costLabel) + "]");
        LogRect("frame", panel.typeImage != null ? panel.typeImage.transform : null);
        // The card summary on the same panel: the card's record and the
        // day of its reward on the disc in the picture's corner.
        CardSummaryPanel summary = panel.GetComponent<CardSummaryPanel>();
        Log("summary panel " + (summary != null ? "card " + summary.cardId + " given [" + Text(summary.givenLabel) + "] number [" +
            Text(summary.numberLabel) + "] frame " + (summary.typeFrame != null ? summary.typeFrame.GetImageName() : "none") : "none"));
        LogRect("day", summary != null && summary.givenLabel != null ? summary.givenLabel.transform.parent.Find("Back") : null);
        for (int i = 0; i < 5; ++i)
            LogRect("star " + (i + 1), panel.stars != null && panel.stars.objects.Length > i ? panel.stars.objects[i].transform : null);
        // The calendar's card days: each cell's card view and its stars.
        SignInCalendar calendar = signIn.GetComponentInChildren<SignInCalendar>();
        for (int day = 2; day <= 3; ++day)
        {
            GameObject cell = calendar != null && calendar.dayCells != null ? calendar.dayCells[day - 1] : null;
            CardStarsView view = cell != null ? cell.GetComponentInChildren<CardStarsView>() : null;
            Log("day " + day + " card view " + (view != null ? "stars " + Shown(view.stars) : "none"));
            for (int i = 0; i < 3; ++i)
                LogRect("day " + day + " star " + (i + 1), view != null && view.stars != null && view.stars.objects.Length > i ? view.stars.objects[i].transform : null);
        }
        for (int i = 0; i < 3; ++i)
            yield return null;
        // The reward rows' texts, as drawn, against every row's icon: a text
        // that runs into an icon counts once.
        Transform grid = signIn.rowGrid != null ? signIn.rowGrid.transform : null;
        RewardRow[] rows = grid != null ? grid.GetComponentsInChildren<RewardRow>() : new RewardRow[0];
        int overlaps = 0;
        foreach (RewardRow row in rows)
            foreach (UIWidget text in new UIWidget[] { row.dayLabel, row.nameLabel })
            {
                Bounds t = UILayoutMath.BoundsOfWidgetsIn(grid, text.transform);
                foreach (RewardRow other in rows)
                {
                    Bounds icon = UILayoutMath.BoundsOfWidgetsIn(grid, other.kindIcon.transform);
                    if (t.min.x < icon.max.x && icon.min.x < t.max.x && t.min.y < icon.max.y && icon.min.y < t.max.y)
                        ++overlaps;
                }
            }
        Log("signin rows " + rows.Length + " texts over icons " + overlaps);
        Log(ProbeSteps.TitleLine("signin_summary", signIn.gameObject));
        Application.CaptureScreenshot("signin_summary.png");
        yield return null;
        Log("summary taken");

        // A tap on the summary opens the card's detail popup, which the
        // script then closes.
        yield return StartCoroutine(Before("summary tap", () => ProbeSteps.Top<SignInScreen>() != null && Settled()));
        ItemInfoPopup detail = null;
        m_Waiting = true;
        clock = System.Diagnostics.Stopwatch.StartNew();
        while (clock.Elapsed.TotalSeconds < 60 && (detail = (ItemInfoPopup)FindObjectOfType(typeof(ItemInfoPopup))) == null)
            yield return null;
        m_Waiting = false;
        Log("summary tap opens " + (detail != null ? "card " + detail.itemId : "nothing"));
        if (detail != null)
            ScreenStack.Instance().ClosePopup(detail.gameObject);
        yield return null;

        // The sign-in page's own reward-page button, then the bar's back:
        // the reward page closes and no page is left above the title.
        yield return StartCoroutine(Before("sign-in row rewards", () => ProbeSteps.Top<SignInScreen>() != null && Settled()));
        yield return StartCoroutine(Before("reward page bar back",
                                           () => (categories = ProbeSteps.Top<CategoryListScreen>()) != null && categories.currentList != null &&
                                                 Settled()));
        m_Waiting = true;
        clock = System.Diagnostics.Stopwatch.StartNew();
        while (clock.Elapsed.TotalSeconds < 60 && !(ProbeSteps.Top<CategoryListScreen>() == null && Settled()))
            yield return null;
        m_Waiting = false;
        Log("after back stack " + ProbeSteps.Stack());
        Log("done frame " + Time.frameCount);
        Application.Quit();
    }
}
