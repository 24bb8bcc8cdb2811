using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using A = ProtocolNames.Activity;

// Walks the activity pages of the content kit against the game-server peer
// while the scripted input file taps them, and logs ("ActivityProbe <what>")
// what each page shows: the reward centre's cells and the claim that reloads
// them, the navigation bar's Back then Open, the event board's pictures (the
// second visit from the cache), the web page an entry opens and its margins,
// the sign-in calendar's marks and the task boxes with a claim. Screenshots:
// centre.png after the claim, calendar.png, tasks.png after the box claim.
public class ActivityProbe : MonoBehaviour
{
    public string suite = "walk";
    public int firstTouchFrame = 600;
    // The walk's input file taps at firstTouchFrame plus these many halves
    // of tapGap frames.
    public int tapGap = 300;
    static readonly int[] s_TapHalves = { 0, 2, 4, 6, 7, 8, 10, 12, 14 };

    static void Log(string line) { Console.WriteLine("ActivityProbe " + line); }

    static string I(float v) { return ((int)Math.Round(v)).ToString(CultureInfo.InvariantCulture); }

    bool Walks() { return suite != "menu" && !suite.StartsWith("check", StringComparison.Ordinal); }

    void Start() { StartCoroutine(suite == "menu" ? Menu() : !Walks() ? Check() : Walk()); }

    // The menu and check runs read lines, never pixels: no camera draws
    // there, the level's nor the pages' (whose full-screen layers were most
    // of each frame's time), including the cameras the pages bring along.
    // The walk's screenshots need them all.
    void LateUpdate()
    {
        if (Walks())
            return;
        foreach (Camera c in FindObjectsOfType<Camera>())
            c.cullingMask = 0;
    }

    static Response Answer(string json)
    {
        Response r = new Response();
        r.SetRoot(json != null ? JsonText.Parse(json) : null);
        return r;
    }

    // The feature menu's status answer on each of its branches: the waiting
    // blocker it began is gone afterwards (for the first side key with the
    // territory open, once the territory record's answer is in).
    static int MenuMessages(ScreenStack stack)
    {
        int n = 0;
        foreach (GameObject popup in stack.popupQueue)
        {
            TwoLabelPanel panel = popup != null ? popup.GetComponent<TwoLabelPanel>() : null;
            GameTextLabel first = panel != null && panel.firstLabelObject != null ? panel.firstLabelObject.GetComponent<GameTextLabel>() : null;
            string key = first != null ? first.textKey : null;
            n += key == ProtocolNames.TextKeys.FeatureLowLevel || key == ProtocolNames.TextKeys.FeatureClosed ||
                 key == ProtocolNames.TextKeys.FeatureRefused ? 1 : 0;
        }
        return n;
    }

    IEnumerator Menu()
    {
        ScreenStack stack = ScreenStack.Instance();
        PlayerSession session = PlayerSession.Instance();
        session.player = new PlayerData(JsonText.Parse("{\"id\": \"1001\", \"level\": 17, \"" + A.UnlockValue + "\": 0}"));
        // The kit's feature menu, the screen the event board's exit opens.
        stack.Open(A.SecondExitPath);
        yield return StartCoroutine(Until(() => ProbeSteps.Top<FeatureMenu>() != null && ProbeSteps.TransitionEnded(), 900));
        FeatureMenu menu = ProbeSteps.Top<FeatureMenu>();
        string[] cases = { "none", "refused", "side3", "side2", "side4", "side1 low", "side1 closed", "side1 open" };
        foreach (string c in cases)
        {
            if (c == "side1 closed")
                RecordRead.SetInt(session.player.node, ProtocolNames.Player.Level, 18);
            if (c == "side1 open")
                RecordRead.SetInt(session.player.node, A.UnlockValue, 1);
            stack.CloseTop(menu.gameObject);
            bool waiting = stack.IsTransitionRunning();
            string kind = c == "side3" ? ProtocolNames.Codes.Side3 : c == "side2" ? ProtocolNames.Codes.Side2 : c == "side4" ? ProtocolNames.Codes.Side4
                          : ProtocolNames.Codes.Side1;
            Response answer = c == "none" ? Answer(null) : c == "refused" ? Answer("{\"code\": 0}")
                              : Answer("{\"code\": 1, \"data\": {}, \"" + ProtocolNames.Members.Kind + "\": \"" + kind + "\"}");
            menu.OnStatusAnswer(answer);
            bool after = stack.IsTransitionRunning();
            // The open territory: the menu's wait lasts until the record's
            // answer, which opens the territory map (a screen with requests
            // and a wait of its own).
            if (c == "side1 open")
                yield return StartCoroutine(Until(() => ProbeSteps.Top<TerritoryMapScreen>() != null, 900));
            for (int i = 0; i < 3; ++i)
                yield return null;
            string end = c == "side1 open" ? " opened " + (ProbeSteps.Top<TerritoryMapScreen>() != null ? stack.Top().name : "nothing")
                                            : " after " + stack.IsTransitionRunning();
            // The menu's own messages: a screen it opened (home, after the
            // third side key) may queue popups of its own as its answers come.
            Log("menu " + c + " waiting " + waiting + " at once " + after + end + " popups " + MenuMessages(stack) + " stack " + ProbeSteps.Stack());
            while (stack.popupQueue.Count > 0)
            {
                GameObject front = stack.popupQueue.Peek();
                stack.ClosePopup(front);
                yield return null;
            }
        }

        // The category list: the non-empty tabs 4 and 8 packed from the
        // left, tab 4 selected and scrolled by the list offset (its mark on
        // the third of three entries); tab 8's mark on its last of five
        // entries moves the list by (4 - 2) x 120 - 16.
        stack.Back(stack.Top());
        stack.Open(A.RewardPagePath);
        CategoryListScreen categories = null;
        yield return StartCoroutine(Until(() => (categories = ProbeSteps.Top<CategoryListScreen>()) != null && categories.visibleTabs.Count > 0, 900));
        if (categories == null)
        {
            Log("no categories");
            yield break;
        }
        yield return null;
        List<string> tabs = new List<string>();
        foreach (Component t in categories.visibleTabs)
            tabs.Add(t.name + "@" + I(t.transform.localPosition.x) + "," + I(t.transform.localPosition.y));
        List<string> lit = new List<string>();
        for (int k = 0; k < 9; ++k)
            if (categories.tabImages[k].GetImageName() == A.TabLit)
                lit.Add((k + 1).ToString(CultureInfo.InvariantCulture));
        float y0 = categories.listParent.localPosition.y;
        Log("categories tabs " + string.Join(" ", tabs.ToArray()) + " current " + CategoryListScreen.currentTab + " lit " + string.Join(",", lit.ToArray()) +
            " entries " + categories.entries.Length + " moved " + I(y0 - 200f) + " marker " + (categories.entries.Length > 2 ? categories.entries[2].GetComponent<CategoryListEntry>().markerImage.GetImageName() : "none"));
        categories.OnTab8Pressed();
        yield return null;
        lit.Clear();
        for (int k = 0; k < 9; ++k)
            if (categories.tabImages[k].GetImageName() == A.TabLit)
                lit.Add((k + 1).ToString(CultureInfo.InvariantCulture));
        // The kit's picture pages (the gallery's first screen): entries 1 to
        // 6 take pages 2 to 7, each replacing what its widget showed; entry
        // 0 is left unset by the kit. The message button reaches the
        // receiver above it.
        stack.Open(A.NavFirstPath);
        PicturePagesScreen pagesScreen = null;
        yield return StartCoroutine(Until(() => (pagesScreen = ProbeSteps.Top<PicturePagesScreen>()) != null && ProbeSteps.TransitionEnded(), 900));
        List<string> pageStates = new List<string>();
        if (pagesScreen != null)
        {
            Texture2D mine = new Texture2D(4, 4);
            foreach (UIWidget w in pagesScreen.pictures)
                if (w != null)
                    w.SetTexture(mine);
            pagesScreen.LoadPictures();
            for (int i = 0; i < 5; ++i)
                yield return null;
            foreach (UIWidget w in pagesScreen.pictures)
                pageStates.Add(w == null ? "unset" : w.GetTexture() == null ? "none" : w.GetTexture() == mine ? "kept" : "loaded");
            UpReceiver receiver = pagesScreen.gameObject.AddComponent<UpReceiver>();
            GameObject button = new GameObject("Up Button");
            button.transform.parent = pagesScreen.pictures[3].transform;
            button.AddComponent<MessageUpButton>().OnClick();
            Log("pages " + string.Join(" ", pageStates.ToArray()) + " up " + receiver.count);
            stack.Back(pagesScreen.gameObject);
            yield return StartCoroutine(Until(() => ProbeSteps.TransitionEnded(), 300));
        }
        else
            Log("pages none");
        Log("categories tab 8 entries " + categories.entries.Length + " moved " + I(categories.listParent.localPosition.y - y0) + " lit " +
            string.Join(",", lit.ToArray()) + " current " + CategoryListScreen.currentTab);

        // Answers that arrive after their page was closed: the page below
        // has begun a wait of its own, which the late answer leaves alone,
        // and nothing is built into the closed page.
        // Two taps on a task box before its answer send one claim.
        TaskPointsScreen tasks = null;
        stack.OpenOverlay(A.TaskPath, popup => tasks = popup != null ? popup.GetComponent<TaskPointsScreen>() : null);
        yield return StartCoroutine(Until(() => tasks != null, 300));
        if (tasks != null)
        {
            tasks.boxes[1].Claim();
            tasks.boxes[1].Claim();
            for (int i = 0; i < 60; ++i)
                yield return null;
            Log("tasks twice sent");
            stack.ClosePopup(tasks.gameObject);
            for (int i = 0; i < 3; ++i)
                yield return null;
        }
        while (stack.screens.Count > 1)
        {
            stack.Back(stack.Top());
            for (int i = 0; i < 3; ++i)
                yield return null;
        }
        string centreData = "{\"code\": 1, \"data\": {\"" + A.SectionA + "\": [{\"" + A.Sort + "\": 1901, \"" + A.Type + "\": \"3\"}], \"" +
                            A.SectionB + "\": [], \"" + A.SectionC + "\": [{\"" + A.Sort + "\": 7, \"" + A.Type + "\": \"3\", \"" + A.State + "\": \"1\"}]}}";
        yield return StartCoroutine(Late<RewardCenterScreen>("centre", A.PageAPath, c => () => c.OnListAnswer(Answer(centreData))));
        yield return StartCoroutine(Late<RewardCenterScreen>("centre claim", A.PageAPath, c => {
            RewardCenterCell cell = c.GetComponentInChildren<RewardCenterCell>();
            if (cell == null)
                return () => Log("late centre claim no cell");
            return () => cell.OnActionAnswer(Answer("{\"code\": 1, \"data\": {}}"));
        }));
        yield return StartCoroutine(Late<EventBoardScreen>("board", A.BoardPath, b => () => b.OnBoardAnswer(Answer("{\"code\": 1, \"data\": [{\"" + A.Link + "\": \"x\"}]}"))));
        yield return StartCoroutine(Late<SignInScreen>("signin", A.PageCPath, c => () => c.OnRewardsAnswer(Answer("{\"code\": 1, \"data\": []}"))));
        yield return StartCoroutine(Late<CategoryListScreen>("categories", A.RewardPagePath, c => () => c.OnListAnswer(Answer("{\"code\": 1, \"data\": {}}"))));
        yield return StartCoroutine(Late<CategoryListScreen>("category tab", A.RewardPagePath, c => () => c.OnTabAnswer(Answer("{\"code\": 1, \"data\": []}"))));

        // Broken answers to open pages: members of the wrong shape, numbers
        // that are no numbers, days and sorts out of range. Each page takes
        // its wait down and nothing throws.
        string q = "\"";
        yield return StartCoroutine(Broken<RewardCenterScreen>("centre", A.PageAPath, c => () => c.OnListAnswer(Answer(
            "{\"code\": 1, \"data\": {" + q + A.SectionA + q + ": {}, " + q + A.SectionB + q + ": [7, null, \"x\"], " + q + A.SectionC + q +
            ": [null, 3, {" + q + A.Sort + q + ": \"abc\", " + q + A.Type + q + ": \"9\", " + q + A.State + q + ": \"-5\"}, {" + q + A.Sort + q + ": 9, " + q + A.Type + q +
            ": \"1\", " + q + A.State + q + ": \"1\", " + q + A.TemplateId + q + ": \"../x\"}]}}"))));
        yield return StartCoroutine(Broken<EventBoardScreen>("board", A.BoardPath, b => () => b.OnBoardAnswer(Answer(
            "{\"code\": 1, \"data\": [null, 5, {" + q + A.Picture + q + ": 12, " + q + A.Link + q + ": [1]}, {" + q + A.Picture + q + ": \"\"}]}"))));
        yield return StartCoroutine(Broken<SignInScreen>("signin", A.PageCPath, c => () => c.OnRewardsAnswer(Answer(
            "{\"code\": 1, \"data\": [null, {" + q + A.Day + q + ": \"-3\", " + q + A.Type + q + ": \"4\"}, {" + q + A.Day + q + ": \"x\"}, 8]}"))));
        yield return StartCoroutine(Broken<CategoryListScreen>("categories", A.RewardPagePath, c => () => c.OnListAnswer(Answer(
            "{\"code\": 1, \"data\": {" + q + ActivityRules.CategoryKey(1) + q + ": \"x\", " + q + ActivityRules.CategoryKey(2) + q + ": [null, 4, {" + q +
            A.Mark + q + ": \"y\"}]}}"))));
        Log("done");
        // The frame count is only a cap: the run ends once the walk is over.
        Application.Quit();
    }

    // The calendar check across two runs of the player on one home: the
    // first record of a player requests nothing and keeps its keys; in the
    // next run a new day count requests the calendar, which opens as an
    // overlay; another player with no keys requests nothing.
    IEnumerator Check()
    {
        PlayerSession session = PlayerSession.Instance();
        Func<string, int, Response> record = (id, days) => Answer("{\"code\": 1, \"data\": {\"id\": \"" + id +
            "\", \"level\": 5, \"gain1\": 0, \"gain2\": 0, \"gain3\": 0, \"reset_mark\": 0, \"" + A.SignInDays + "\": " + days + "}}");
        yield return null;
        if (suite == "check1")
        {
            Log("check1 keys before " + PlayerPrefs.HasKey(SignInCheck.ValueKey("1001")));
            session.OnPlayer(record("1001", 3));
            session.OnPlayer(record("1001", 3));
            Log("check1 keys after " + PlayerPrefs.HasKey(SignInCheck.DateKey("1001")) + " " + PlayerPrefs.GetString(SignInCheck.ValueKey("1001"), ""));
            for (int i = 0; i < 60; ++i)
                yield return null;
            Log("check1 calendar " + (FindObjectOfType(typeof(SignInCalendar)) != null));
            Log("done");
        // The frame count is only a cap: the run ends once the walk is over.
        Application.Quit();
            yield break;
        }
        Log("check2 keys before " + PlayerPrefs.GetString(SignInCheck.ValueKey("1001"), "none"));
        session.OnPlayer(record("2002", 9));
        session.OnPlayer(record("1001", 4));
        SignInCalendar calendar = null;
        yield return StartCoroutine(Until(() => (calendar = (SignInCalendar)FindObjectOfType(typeof(SignInCalendar))) != null && calendar.dayCells != null, 900));
        yield return null;
        if (calendar == null)
        {
            Log("check2 no calendar");
            yield break;
        }
        List<string> marks = new List<string>();
        foreach (GameObject o in calendar.dayCells)
        {
            CalendarDayCell c = o.GetComponent<CalendarDayCell>();
            Behaviour anim = c.Animation();
            marks.Add(!c.IsTaken() ? "-" : anim != null && anim.enabled ? "T" : "x");
        }
        Log("check2 calendar mode " + calendar.mode + " marks " + string.Join("", marks.ToArray()) + " kept " + PlayerPrefs.GetString(SignInCheck.ValueKey("1001"), ""));
        calendar.OnClose();
        for (int i = 0; i < 3; ++i)
            yield return null;
        Log("check2 closed " + (FindObjectOfType(typeof(SignInCalendar)) == null));
        Log("done");
        // The frame count is only a cap: the run ends once the walk is over.
        Application.Quit();
    }

    // Opens the page, closes it once it is filled, begins a wait on the
    // page below, then hands the closed page (or the part of it that
    // prepare picked while it was open) a late answer.
    IEnumerator Late<T>(string name, string path, Func<T, Action> prepare) where T : Component
    {
        ScreenStack stack = ScreenStack.Instance();
        GameObject below = stack.Top();
        stack.Open(path);
        T page = null;
        yield return StartCoroutine(Until(() => (page = ProbeSteps.Top<T>()) != null && ProbeSteps.TransitionEnded(), 900));
        for (int i = 0; i < 30; ++i)
            yield return null;
        if (page == null)
        {
            Log("late " + name + " never opened");
            yield break;
        }
        Action answer = prepare(page);
        stack.Back(stack.Top());
        for (int i = 0; i < 3; ++i)
            yield return null;
        stack.CloseTop(below);
        bool threw = false;
        try
        {
            answer();
        }
        catch (Exception e)
        {
            threw = true;
            Console.WriteLine("ActivityProbe late " + name + " exception " + e.GetType().Name + ": " + e.Message);
        }
        for (int i = 0; i < 3; ++i)
            yield return null;
        Log("late " + name + " waiting " + stack.IsTransitionRunning() + " threw " + threw + " top " + (stack.Top() != null ? stack.Top().name : "none"));
        stack.ShowTopOnly(below);
        for (int i = 0; i < 3; ++i)
            yield return null;
    }

    // Opens the page, begins a wait on it as its request would, and hands
    // it a broken answer.
    IEnumerator Broken<T>(string name, string path, Func<T, Action> prepare) where T : Component
    {
        ScreenStack stack = ScreenStack.Instance();
        stack.Open(path);
        T page = null;
        yield return StartCoroutine(Until(() => (page = ProbeSteps.Top<T>()) != null && ProbeSteps.TransitionEnded(), 900));
        for (int i = 0; i < 30; ++i)
            yield return null;
        if (page == null)
        {
            Log("broken " + name + " never opened");
            yield break;
        }
        stack.CloseTop(page.gameObject);
        bool threw = false;
        try
        {
            prepare(page)();
        }
        catch (Exception e)
        {
            threw = true;
            Console.WriteLine("ActivityProbe broken " + name + " exception " + e.GetType().Name + ": " + e.Message);
        }
        for (int i = 0; i < 3; ++i)
            yield return null;
        Log("broken " + name + " waiting " + stack.IsTransitionRunning() + " threw " + threw);
        while (stack.screens.Count > 1)
        {
            stack.Back(stack.Top());
            for (int i = 0; i < 3; ++i)
                yield return null;
        }
    }

    static IEnumerator Until(Func<bool> condition, int frames)
    {
        for (int i = 0; i < frames && !condition(); ++i)
            yield return null;
    }

    // Waits for what the walk's tap `tap` (-1: none, the probe's own
    // request) brings: frames at full speed until that tap is in, then each
    // frame 5 ms longer while the condition does not hold yet, so the
    // frames move on little while the peer answers and the next tap comes
    // after the answer; at most two minutes of wall time.
    IEnumerator AfterTap(int tap, Func<bool> condition)
    {
        int tapped = tap < 0 ? 0 : firstTouchFrame + s_TapHalves[tap] * tapGap / 2 + 2;
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (!condition() && clock.Elapsed.TotalSeconds < 120)
        {
            if (Time.frameCount > tapped)
                System.Threading.Thread.Sleep(5);
            yield return null;
        }
    }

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
        Vector3 s = t.localScale;
        Vector3 a = camera.WorldToScreenPoint(t.TransformPoint(new Vector3(-0.5f, 0.5f, 0f)));
        Vector3 b = camera.WorldToScreenPoint(t.TransformPoint(new Vector3(0.5f, -0.5f, 0f)));
        Log("rect " + name + " " + I(a.x) + " " + I(Screen.height - a.y) + " " + I(b.x) + " " + I(Screen.height - b.y) + " scale " + I(s.x));
    }

    static string Cells(RewardCenterScreen screen)
    {
        List<string> names = new List<string>();
        foreach (RewardCenterCell c in screen.grid.GetComponentsInChildren<RewardCenterCell>())
            names.Add(c.gameObject.name + ":" + c.GetState());
        names.Sort(StringComparer.Ordinal);
        return string.Join(" ", names.ToArray());
    }

    static RewardCenterCell Cell(RewardCenterScreen screen, string name)
    {
        foreach (RewardCenterCell c in screen.grid.GetComponentsInChildren<RewardCenterCell>())
            if (c.gameObject.name == name)
                return c;
        return null;
    }

    static string Pictures(EventBoardScreen board)
    {
        List<string> shown = new List<string>();
        foreach (EventBoardEntry e in board.grid.GetComponentsInChildren<EventBoardEntry>())
            shown.Add(e.gameObject.name + ":" + (e.picture.gameObject.activeSelf ? "picture" : "placeholder"));
        shown.Sort(StringComparer.Ordinal);
        return string.Join(" ", shown.ToArray());
    }

    IEnumerator Walk()
    {
        PlayerSession.Instance().player = new PlayerData(JsonText.Parse(
            "{\"id\": \"1001\", \"name\": \"Ann\", \"level\": 20, \"" + A.ClaimCountdown + "\": 0, \"" + A.SignInDays + "\": 3}"));
        ActivitySession.announcementPending = false;
        ScreenStack stack = ScreenStack.Instance();

        // Page A: the reward centre, one cell of A, one of B, all of C.
        stack.Open(A.PageAPath);
        RewardCenterScreen centre = null;
        yield return StartCoroutine(AfterTap(-1, () => (centre = ProbeSteps.Top<RewardCenterScreen>()) != null && Cell(centre, "a001") != null));
        if (centre == null)
        {
            Log("no reward centre");
            yield break;
        }
        yield return null;
        Log("centre ready " + (Time.frameCount < firstTouchFrame) + " stack " + ProbeSteps.Stack() + " cells " + Cells(centre));
        LogRect("claim a001", Cell(centre, "a001").buttonImage.transform);

        // The tap on a001's claim: the claim reloads the grid, which shows
        // the cell claimed.
        RewardCenterCell before = Cell(centre, "a001");
        yield return StartCoroutine(AfterTap(0, () => before == null));
        yield return StartCoroutine(AfterTap(0, () => Cell(centre, "a001") != null));
        yield return null;
        yield return null;
        // The claim's result in the sliding frame: the amount and the kind 3
        // icon; the frame is closed so the next tap reaches the page.
        RewardResultPanel result = null;
        yield return StartCoroutine(AfterTap(0, () => (result = (RewardResultPanel)FindObjectOfType(typeof(RewardResultPanel))) != null));
        Log("centre result " + (result != null ? result.amountLabel.Text + " " + result.typeIcon.GetImageName() : "none") + " popups " +
            ScreenStack.Instance().popupQueue.Count);
        while (ScreenStack.Instance().popupQueue.Count > 0)
        {
            ScreenStack.Instance().ClosePopup(ScreenStack.Instance().popupQueue.Peek());
            yield return null;
        }
        Log("centre reloaded cells " + Cells(centre) + " marker " + ActivityRules.claimMarker);
        LogRect("claimed a001", Cell(centre, "a001").buttonImage.transform);
        Log(ProbeSteps.TitleLine("centre", centre.gameObject));
        Application.CaptureScreenshot("centre.png");
        yield return null;

        // The board button: Back, then the board opened and filled.
        EventBoardScreen board = null;
        yield return StartCoroutine(AfterTap(1, () => (board = ProbeSteps.Top<EventBoardScreen>()) != null && board.entries != null));
        if (board == null)
        {
            Log("no board");
            yield break;
        }
        Log("board stack " + ProbeSteps.Stack());
        yield return StartCoroutine(AfterTap(1, () => ActivitySession.pictures.Count >= 2));
        yield return null;
        yield return null;
        Log("board pictures " + Pictures(board) + " cached " + ActivitySession.pictures.Count + " clock " + board.clockLabel.Text);

        // The first entry's tap opens its page in the web view.
        WebPageScreen page = null;
        yield return StartCoroutine(AfterTap(2, () => (page = ProbeSteps.Top<WebPageScreen>()) != null && page.webView != null));
        yield return null;
        Rect r = Camera.main != null ? Camera.main.rect : new Rect(0f, 0f, 1f, 1f);
        GameObject cam = GameObject.Find(ProtocolNames.WebPage.UiCamera);
        if (cam != null && cam.GetComponent<Camera>() != null)
            r = cam.GetComponent<Camera>().rect;
        int[] m = ActivityRules.WebMargins(Screen.width, Screen.height, r);
        Log("web page screen " + Screen.width + "x" + Screen.height + " rect " + r.x + " " + r.y + " " + r.width + " " + r.height + " margins " + m[0] + " " +
            m[1] + " " + m[2] + " " + m[3] + " view " + page.webView.gameObject.name + " stack " + ProbeSteps.Stack());

        // Back on the board, then page C.
        yield return StartCoroutine(AfterTap(3, () => ProbeSteps.Top<WebPageScreen>() == null));
        yield return StartCoroutine(Until(() => GameObject.Find(ProtocolNames.WebPage.ViewObject) == null, 60));
        Log("web page closed view " + (GameObject.Find(ProtocolNames.WebPage.ViewObject) == null ? "gone" : "kept") + " stack " + ProbeSteps.Stack());
        SignInScreen signIn = null;
        yield return StartCoroutine(AfterTap(5, () => (signIn = ProbeSteps.Top<SignInScreen>()) != null && signIn.GetComponentInChildren<SignInCalendar>() != null &&
                                                 signIn.GetComponentInChildren<SignInCalendar>().dayCells != null));
        if (signIn == null)
        {
            Log("no sign-in");
            yield break;
        }
        yield return null;
        yield return null;
        SignInCalendar calendar = signIn.GetComponentInChildren<SignInCalendar>();
        List<string> marks = new List<string>();
        for (int i = 0; i < calendar.dayCells.Length; ++i)
        {
            CalendarDayCell c = calendar.dayCells[i] != null ? calendar.dayCells[i].GetComponent<CalendarDayCell>() : null;
            Behaviour anim = c != null ? c.Animation() : null;
            marks.Add(c == null ? "?" : !c.IsTaken() ? "-" : anim != null && anim.enabled ? "T" : "x");
        }
        Log("signin stack " + ProbeSteps.Stack() + " page mode " + ActivitySession.pageMode + " rows " + signIn.rows.Length + " cells " +
            calendar.dayCells.Length + " marks " + string.Join("", marks.ToArray()) + " at " + I(calendar.dayCells[5].transform.localPosition.x) + "," +
            I(calendar.dayCells[5].transform.localPosition.y) + " " + I(calendar.dayCells[19].transform.localPosition.x) + "," +
            I(calendar.dayCells[19].transform.localPosition.y));
        List<string> rowTexts = new List<string>();
        foreach (GameObject o in signIn.rows)
        {
            RewardRow row = o != null ? o.GetComponent<RewardRow>() : null;
            if (row != null)
                rowTexts.Add(row.dayLabel.GetProcessedText() + "|" + row.nameLabel.GetProcessedText() + "|" + row.nameLabel.GetTextKey());
        }
        Log("signin rows " + string.Join(" ; ", rowTexts.ToArray()));
        for (int i = 0; i < 4; ++i)
            LogRect("day " + (i + 1), calendar.dayCells[i].GetComponent<CalendarDayCell>().takenMarker.transform);
        Log(ProbeSteps.TitleLine("calendar", calendar.gameObject));
        Application.CaptureScreenshot("calendar.png");
        yield return null;

        // The board again: every picture from the cache at once.
        yield return StartCoroutine(AfterTap(6, () => (board = ProbeSteps.Top<EventBoardScreen>()) != null && board.entries != null));
        yield return null;
        Log("board again " + Pictures(board) + " stack " + ProbeSteps.Stack());

        // Page A again: the claimed cell stays claimed.
        yield return StartCoroutine(AfterTap(7, () => (centre = ProbeSteps.Top<RewardCenterScreen>()) != null && Cell(centre, "a001") != null));
        yield return null;
        Log("centre again cells " + Cells(centre) + " stack " + ProbeSteps.Stack());

        // The task overlay: points 65, boxes 40 and 60 claimable; a tap
        // claims box 40.
        TaskPointsScreen tasks = null;
        stack.OpenOverlay(A.TaskPath, popup => {
            tasks = popup != null ? popup.GetComponent<TaskPointsScreen>() : null;
            if (tasks != null)
                tasks.Refresh();
        });
        yield return StartCoroutine(AfterTap(-1, () => tasks != null && tasks.entries.Count > 0));
        yield return null;
        Log("tasks " + Boxes(tasks) + " entries " + tasks.entries.Count);
        LogRect("box 40", tasks.boxes[0].transform.Find("Frame"));
        LogRect("box 80", tasks.boxes[2].transform.Find("Frame"));
        Log(ProbeSteps.TitleLine("tasks", tasks.gameObject));
        Application.CaptureScreenshot("tasks.png");
        yield return null;
        // The claim's answer shows the box claimed, and its notice closes the
        // overlay to come into view.
        GameObject overlay = tasks.gameObject;
        yield return StartCoroutine(AfterTap(8, () => overlay == null));
        yield return null;
        Log("tasks claimed overlay " + (overlay == null ? "closed" : "open") + " notice " + stack.IsPopupShown());
        // The overlay's three help buttons, each tapped through the UI
        // camera: its caption, the message it opens and whether the overlay
        // made way for it.
        List<string> helps = new List<string>();
        for (int n = 1; n <= 3; ++n)
        {
            // What the last step left (the claim's notice, the message just
            // read) goes first: the overlay is then the front popup.
            for (int left = 0; stack.popupQueue.Count > 0 && left < 10; ++left)
            {
                stack.ClosePopup(stack.popupQueue.Peek());
                for (int i = 0; i < 3; ++i)
                    yield return null;
            }
            TaskPointsScreen shown = null;
            stack.OpenOverlay(A.TaskPath, popup => shown = popup != null ? popup.GetComponent<TaskPointsScreen>() : null);
            yield return StartCoroutine(Until(() => shown != null && ProbeSteps.TransitionEnded(), 300));
            for (int i = 0; i < 5; ++i)
                yield return null;
            if (shown == null)
            {
                helps.Add("none");
                continue;
            }
            Transform help = shown.transform.Find("Help" + n);
            GameObject helpOverlay = shown.gameObject;
            string caption = help != null ? ProbeSteps.ActiveTexts(help.gameObject) : "[none]";
            // A finger's press and release at the button's centre, through
            // the toolkit's touch handling.
            UICamera touch = FindObjectOfType(typeof(UICamera)) as UICamera;
            Camera camera = ProbeSteps.UiCamera() ?? (touch != null ? touch.GetComponent<Camera>() : null);
            if (help == null || camera == null || touch == null)
            {
                helps.Add(caption + " no " + (help == null ? "button" : camera == null ? "camera" : "touch"));
                continue;
            }
            Vector3 at = camera.WorldToScreenPoint(help.position);
            RaycastHit ray;
            string hit = UICamera.CastPointerRay(at, out ray) ? "hits " + ray.collider.gameObject.name : "hits nothing";
            touch.ProcessTouch(1, new Vector2(at.x, at.y), TouchStage.Began, 1);
            yield return null;
            touch.ProcessTouch(1, new Vector2(at.x, at.y), TouchStage.Ended, 1);
            yield return null;
            TwoLabelPanel message = null;
            yield return StartCoroutine(Until(() => (message = ProbeSteps.Shown<TwoLabelPanel>()) != null && helpOverlay == null, 300));
            GameTextLabel first = message != null && message.firstLabelObject != null ? message.firstLabelObject.GetComponent<GameTextLabel>() : null;
            helps.Add(caption + " " + hit + " " + (first != null ? first.GetTextKey() : "no message") + " overlay " + (helpOverlay == null ? "closed" : "open"));
        }
        Log("task help " + string.Join("; ", helps.ToArray()));
        Log("done");
        // The frame count is only a cap: the run ends once the walk is over.
        Application.Quit();
    }

    static string Boxes(TaskPointsScreen tasks)
    {
        List<string> s = new List<string>();
        foreach (PointsRewardBox b in tasks.boxes)
            s.Add(b.threshold + ":" + (b.marker.activeSelf ? "claimable" : b.statusLabel.Text));
        return string.Join(" ", s.ToArray());
    }
}

// Counts the message the up button sends.
public class UpReceiver : MonoBehaviour
{
    public int count;

    public void OnMessageUp() { ++count; }
}
