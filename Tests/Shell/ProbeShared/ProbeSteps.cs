using System;
using System.Collections;
using System.Globalization;
using GameJson;
using KorvaEngine;

// The steps that the game probes share: waiting a number of frames or for a
// condition, what a screen point hits through the UI camera's raycast, and
// the screen rectangles that the tests' pixel probes read.
public static class ProbeSteps
{
    // The longest a probe waits for one condition before it goes on (and its
    // next check fails, with what it saw).
    public const double WaitSeconds = 120;

    public static string N(float v) { return ((int)Math.Round(v)).ToString(CultureInfo.InvariantCulture); }

    // The first component of the type whose object is shown, or null.
    public static T Shown<T>() where T : Component
    {
        foreach (T found in KorvaEngine.Object.FindObjectsOfType(typeof(T)))
            if (found != null && found.gameObject.activeInHierarchy)
                return found;
        return null;
    }

    // The name of the screen stack's top screen, or "none".
    public static string TopScreen()
    {
        var screens = ScreenStack.Instance().screens;
        return screens.Count > 0 && screens[screens.Count - 1] != null ? screens[screens.Count - 1].name : "none";
    }

    // The texts of the shown labels under an object, in order, each in brackets.
    public static string ActiveTexts(GameObject root)
    {
        string texts = "";
        foreach (GameTextLabel label in root.GetComponentsInChildren<GameTextLabel>())
            if (label.gameObject.activeInHierarchy)
                texts += "[" + label.GetProcessedText() + "]";
        return texts;
    }

    public static IEnumerator Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            yield return null;
    }

    // The frame in which a UI panel last rebuilt its batches (its geometry
    // changed: a list filled, a label's text, a tween moved or faded a
    // widget), and the panels whose rebuilds are watched.
    static int geometryFrame = -1;
    static readonly System.Collections.Generic.HashSet<int> watchedPanels = new System.Collections.Generic.HashSet<int>();
    static readonly Action noteGeometry = () => geometryFrame = Time.frameCount;

    // The shown panels when they were last looked at: their count and the
    // sum of their ids.
    static long shownPanels = -1;

    // Watches the rebuilds of every panel not yet watched. A panel seen for
    // the first time counts as a rebuild (its first batches may have been
    // made before it was watched), and so does a change in the panels shown
    // (one hidden draws nothing, without a rebuild).
    static void WatchPanels()
    {
        long shown = 0;
        foreach (UIWidgetPanel panel in KorvaEngine.Object.FindObjectsOfType(typeof(UIWidgetPanel)))
        {
            if (panel == null || !panel.gameObject.activeInHierarchy)
                continue;
            int id = panel.GetInstanceID();
            shown += ((long)1 << 32) + id;
            if (watchedPanels.Add(id))
            {
                panel.onGeometryChanged = (Action)Delegate.Combine(panel.onGeometryChanged, noteGeometry);
                geometryFrame = Time.frameCount;
            }
        }
        if (shown != shownPanels)
        {
            shownPanels = shown;
            geometryFrame = Time.frameCount;
        }
    }

    // The screen has come to rest: no screen transition runs, no input
    // blocker is up, no request awaits its answer, and no UI panel rebuilt
    // its batches in the frame last drawn (the panels rebuild in their late
    // update, after the probes' steps).
    public static bool ScreenSettled()
    {
        WatchPanels();
        return TransitionEnded() && ScreenStack.Instance().inputBlocker == null && RequestRoutine.InFlight == 0 &&
               geometryFrame < Time.frameCount - 1;
    }

    // What keeps the screen from resting now ("" when it rests): the
    // transition, the input blocker, a request awaited or a panel rebuilt.
    public static string Unsettled()
    {
        WatchPanels();
        return !TransitionEnded() ? "transition" : ScreenStack.Instance().inputBlocker != null ? "blocker" :
               RequestRoutine.InFlight != 0 ? "request" : geometryFrame >= Time.frameCount - 1 ? "geometry" : "";
    }

    // The frames a step leaves the screen after it: at least two, then
    // until the screen has settled, and never more than `most`.
    public const int SettleLeast = 2;

    public static IEnumerator Settle(int most)
    {
        WatchPanels();
        for (int i = 0; i < most; ++i)
        {
            string why = Unsettled();
            if (i >= SettleLeast && why.Length == 0)
                yield break;
            int n;
            settleFrames.TryGetValue(why, out n);
            settleFrames[why] = n + 1;
            // An answer awaited or the stack's transition (which ends on a
            // screen's own timing) comes in wall time: frames drawn while
            // they run are spent for nothing, so they sleep (see Pace).
            if (why == "request" || why == "transition" || why == "blocker")
                Waiting();
            yield return null;
        }
    }

    // The frames the settling waits drew, by what kept the screen from
    // resting ("" for the least frames of each wait).
    public static readonly System.Collections.Generic.SortedDictionary<string, int> settleFrames =
        new System.Collections.Generic.SortedDictionary<string, int>();

    public static IEnumerator Until(Func<bool> condition)
    {
        return Until(condition, WaitSeconds);
    }

    // Waits for the condition, at most the given wall-clock seconds. Each
    // frame it is still unmet marks the probe as waiting (see Pace).
    public static IEnumerator Until(Func<bool> condition, double seconds)
    {
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (!condition() && clock.Elapsed.TotalSeconds < seconds)
        {
            waitFrame = Time.frameCount;
            yield return null;
        }
    }

    // The screen stack's opening or closing motion has ended, and with it
    // its transition blocker: a tap now reaches the screens, not the
    // blocker. Every wait for a screen to be ready for taps ends on this.
    public static bool TransitionEnded()
    {
        return !ScreenStack.Instance().IsTransitionRunning();
    }

    // The button takes taps: it is shown, its collider is on, no transition
    // runs, and the UI camera's ray at its centre reaches its collider
    // first (no popup, blocker or other widget lies over it). A button that
    // turns its collider on later (the title's start button, after the
    // screen's follow-up) is awaited with UntilTakesTaps.
    public static bool TakesTaps(Transform button)
    {
        if (button == null || !button.gameObject.activeInHierarchy || !TransitionEnded())
            return false;
        Collider collider = button.GetComponent<Collider>();
        Camera camera = UiCamera();
        if (collider == null || !collider.enabled || camera == null)
            return false;
        // The ray goes through the collider's centre, as a tap aimed at the
        // button does.
        BoxCollider box = collider as BoxCollider;
        Vector3 centre = box != null ? button.TransformPoint(box.center) : button.position;
        RaycastHit hit;
        return UICamera.CastPointerRay(camera.WorldToScreenPoint(centre), out hit) && hit.collider == collider;
    }

    // Frames in a row that a tap's point must hit the same collider before
    // it is taken to be ready for the tap.
    const int SteadyFrames = 3;

    // Waits until a tap at the screen point (pixels from the top left) is
    // taken: no screen transition runs, no input blocker is up and the UI
    // camera's ray at the point has hit the same collider, not a popup's
    // modal background, some frames in a row (a popup that slides in, a
    // list that fills, has come to rest); or until `late` holds.
    public static IEnumerator UntilSettledAt(float x, float y, Func<bool> late)
    {
        string modalBackground = ScreenStack.NameOf(ScreenStack.ModalBackgroundPath);
        string last = null;
        int steady = 0;
        while (!late())
        {
            string hit = HitAt(x, y);
            bool idle = TransitionEnded() && ScreenStack.Instance().inputBlocker == null && hit != "nothing" && hit != modalBackground;
            steady = idle && hit == last ? steady + 1 : idle ? 1 : 0;
            last = hit;
            if (steady >= SteadyFrames)
                yield break;
            yield return null;
        }
    }

    // Waits until the button the finder gives takes taps (at most the given
    // wall-clock seconds); the finder is asked again each frame, as the
    // button may come with a screen still loading.
    public static IEnumerator UntilTakesTaps(Func<Transform> button, double seconds)
    {
        return Until(() => TakesTaps(button()), seconds);
    }

    // The component of the screen on top of the stack, or null.
    public static T Top<T>() where T : Component
    {
        GameObject top = ScreenStack.Instance().Top();
        return top != null ? top.GetComponentInChildren<T>() : null;
    }

    // The names of the stack's screens, bottom first.
    public static string Stack()
    {
        System.Collections.Generic.List<string> names = new System.Collections.Generic.List<string>();
        foreach (GameObject o in ScreenStack.Instance().screens)
            names.Add(o != null ? o.name : "null");
        return string.Join(",", names.ToArray());
    }

    // The test account the game-server peer seeds (player 1001).
    public static JsonData TestAccount()
    {
        return JsonText.Parse("{\"" + ProtocolNames.Login.AccountRequired + "\": \"1001\", \"" + ProtocolNames.Login.AccountId + "\": \"1001\", \"" +
                              ProtocolNames.Login.AccountFirst + "\": \"t\"}");
    }

    // Logs the test account in at the game-server peer's game-login route
    // and stores it as the account, waiting (bounded) for the answer; hands
    // over the answer, null when none came.
    public static IEnumerator LogInTestAccount(Action<PlatformResult> done)
    {
        PlatformResult login = null;
        JsonData account = TestAccount();
        PlatformClient.GameLogin(account, "", "", "", r => login = r);
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (login == null && clock.Elapsed.TotalSeconds < WaitSeconds)
        {
            waitFrame = Time.frameCount;
            yield return null;
        }
        AccountStore.account = account;
        if (login == null || !login.IsSuccess())
            Console.WriteLine("ProbeSteps: the test account's log-in failed: " +
                (login == null ? "no answer in " + WaitSeconds + " s" : "code " + login.code + " " + login.message));
        done(login);
    }

    // A world player's log-in through the platform client and its role
    // (made, or kept when the player has one), each waited for (bounded);
    // hands over the log-in's answer, null when none came.
    public static IEnumerator LogInWithRole(string account, string password, string role, Action<PlatformResult> done = null)
    {
        PlatformResult login = null;
        PlatformClient.LoginFlow(account, password, "", r => login = r);
        for (IEnumerator wait = Until(() => login != null); wait.MoveNext();)
            yield return wait.Current;
        bool made = false;
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Role.NameField, role);
        HttpRequester.Instance().Send(ProtocolNames.Paths.RoleCreate, form, a => made = true);
        for (IEnumerator wait = Until(() => made); wait.MoveNext();)
            yield return wait.Current;
        if (done != null)
            done(login);
    }

    // The card, item and skill tables, as the loading screen downloads them
    // before home (the portrait picker and the profile read the cards, the
    // rune pick lists the item table's runes, evolve offers the skills the
    // table knows), waited for (bounded).
    public static IEnumerator DownloadTables()
    {
        bool cards = false, items = false, skills = false;
        DataTable.Instance().Download(a => cards = true);
        ItemTemplateTable.Instance().Download(a => items = true);
        SharedInstance<SkillTable>.Instance().Download(a => skills = true);
        for (IEnumerator wait = Until(() => cards && items && skills); wait.MoveNext();)
            yield return wait.Current;
    }

    // The same log-in for a walk that reads its outcome from the session
    // (a failed one is logged above).
    public static IEnumerator LogInTestAccount()
    {
        return LogInTestAccount(r => { });
    }

    // The last frame in which a wait's condition was unmet, and the last
    // frame of a wall-clock wait that had lasted long (see UntilWallClock).
    static int waitFrame = -1;
    static int longWaitFrame = -1;

    // Marks this frame as one of a wait that a probe loops itself.
    public static void Waiting() { waitFrame = Time.frameCount; }

    // How long a frame sleeps while the probe waits: a peer's answer comes
    // in wall time, so frames drawn while it is awaited are spent for
    // nothing; a short sleep each lets it arrive in few frames.
    const int WaitSleepMs = 5;

    // A wall-clock wait that has lasted this long sleeps longer each frame.
    const double LongWaitSeconds = 2;
    const int LongWaitSleepMs = 100;

    // Waits, at most the given wall-clock seconds, for a condition that the
    // wall clock brings and no number of frames does (a peer that never
    // answers, a request's time-out): once the wait has lasted two seconds
    // each of its frames sleeps a tenth of a second, so that a time-out of
    // tens of seconds draws a few hundred frames rather than thousands.
    public static IEnumerator UntilWallClock(Func<bool> condition, double seconds)
    {
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (!condition() && clock.Elapsed.TotalSeconds < seconds)
        {
            Waiting();
            if (clock.Elapsed.TotalSeconds >= LongWaitSeconds)
                longWaitFrame = Time.frameCount;
            yield return null;
        }
    }

    // Called from a probe's Update: sleeps briefly when the probe's wait was
    // still unmet in the previous frame, and not otherwise, so that steps
    // that count frames run at full speed; longer in a wall-clock wait that
    // has lasted.
    public static void Pace()
    {
        if (waitFrame >= Time.frameCount - 1)
            System.Threading.Thread.Sleep(longWaitFrame >= Time.frameCount - 1 ? LongWaitSleepMs : WaitSleepMs);
    }

    // The home screen opens its server notice in the first frame after its
    // load is in, when the notice answer held one: waits for that frame and
    // then, when the answer held a notice, for the popup (at most 30 s);
    // hands over the notice, or null when none opens.
    public static IEnumerator AwaitHomeNotice(HomeScreen home, Action<ServerNoticePopup> shown)
    {
        ServerNoticePopup notice = null;
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (home != null && home.loaded && clock.Elapsed.TotalSeconds < 30)
        {
            waitFrame = Time.frameCount;
            yield return null;
        }
        if (home != null && home.noticeData != null)
        {
            // (A coroutine's nested waits are loops here: the player's
            // coroutines run an IEnumerator only through StartCoroutine.)
            ScreenStack stack = ScreenStack.Instance();
            clock = System.Diagnostics.Stopwatch.StartNew();
            while ((notice = stack.Top() != null ? stack.Top().GetComponentInChildren<ServerNoticePopup>() : null) == null &&
                   clock.Elapsed.TotalSeconds < 30)
            {
                waitFrame = Time.frameCount;
                yield return null;
            }
        }
        shown(notice);
    }

    // The kit's prefab of a screen path, placed as the screen stack places
    // its screens (see PlaceKitScreen) but without the stack's opening (the
    // case drives the screen itself), or null with a log line when the kit
    // has no prefab of the type there. Its name should end in "Probe", so
    // that a kit walk retires it.
    public static T KitScreen<T>(string path, string name) where T : Component
    {
        GameObject prefab = Resources.Load((ScreenStack.ScreenFolder + path).ToLowerInvariant()) as GameObject;
        if (prefab == null || prefab.GetComponent<T>() == null)
        {
            Console.WriteLine("ProbeSteps: the kit has no " + typeof(T).Name + " at " + path);
            return null;
        }
        return PlaceKitPrefab(prefab, name).GetComponent<T>();
    }

    // The kit's prefab of a screen path, made and placed as the screen stack
    // places its screens (under the UI camera, whose root scales the
    // screen's pixels to the camera's units) but without the stack's opening,
    // whose requests the caller leaves out; null with a log line when the kit
    // has no prefab there. A screen left at the scene's root is drawn
    // unscaled, each of its pixels a whole camera unit: a label near the
    // centre then fills the screen at every frame.
    public static GameObject PlaceKitScreen(string path, string name)
    {
        GameObject prefab = Resources.Load((ScreenStack.ScreenFolder + path).ToLowerInvariant()) as GameObject;
        if (prefab == null)
        {
            Console.WriteLine("ProbeSteps: the kit has no prefab at " + path);
            return null;
        }
        return PlaceKitPrefab(prefab, name);
    }

    // A copy of a kit prefab the caller has loaded, placed as the screen
    // stack places its screens (see PlaceKitScreen).
    public static GameObject PlaceKitPrefab(KorvaEngine.Object prefab, string name)
    {
        ScreenStack stack = ScreenStack.Instance();
        if (stack.uiCamera == null)
            Console.WriteLine("ProbeSteps: no UI camera for the kit screen " + name + "; it stands at the scene's root");
        return stack.Place(prefab, name, 0f);
    }

    // How many UI batches are drawing and how many of them stand off the UI
    // root's scale (a batch at another scale draws its screen's pixels as
    // camera units), as "batches B off the root's scale N".
    public static string BatchScales()
    {
        UICamera ui = ScreenStack.Instance().uiCamera;
        float rootScale = ui != null ? ui.transform.lossyScale.x : 0f;
        int batches = 0, unscaled = 0;
        foreach (KorvaEngine.Object found in KorvaEngine.Object.FindObjectsOfType(typeof(UIBatchRenderer)))
        {
            ++batches;
            unscaled += Mathf.Abs(((UIBatchRenderer)found).transform.lossyScale.x - rootScale) > rootScale * 0.01f ? 1 : 0;
        }
        return "batches " + (batches > 0) + " off the root's scale " + unscaled;
    }

    // The screen's title: its shown label on an object named "Title" (or
    // its twin, or just below one) nearest the screen's root (a row's own
    // title lies deeper), else its highest label with a text.
    public static UITextWidget TitleLabel(GameObject screen)
    {
        if (screen == null)
            return null;
        UITextWidget best = null;
        int bestDepth = int.MaxValue;
        foreach (UITextWidget label in screen.GetComponentsInChildren<UITextWidget>())
        {
            if (!label.gameObject.activeInHierarchy || string.IsNullOrEmpty(label.Text))
                continue;
            // A keyed label draws through a twin beside it, named after it.
            Transform named = label.name == "Title" || label.name == "Title" + GameTextLabel.TwinSuffix ? label.transform
                              : label.transform.parent != null && label.transform.parent.name == "Title" ? label.transform.parent : null;
            if (named == null)
                continue;
            int depth = 0;
            for (Transform t = named; t != null && t != screen.transform; t = t.parent)
                ++depth;
            if (depth < bestDepth)
            {
                best = label;
                bestDepth = depth;
            }
        }
        return best != null ? best : HighestLabel(screen);
    }

    // The first label of the screen with a text, the highest on the screen.
    public static UITextWidget HighestLabel(GameObject screen)
    {
        if (screen == null)
            return null;
        // Of labels at one height the one nearer the middle wins: a title
        // beside its Back button, whichever of the two the hierarchy lists
        // first (a keyed label's drawing widget is made at its first frame).
        // The caption of the screen's Back or Close button, in the top left
        // corner above a title lower down, is never the title.
        UITextWidget best = null;
        float middle = screen.transform.position.x;
        foreach (UITextWidget label in screen.GetComponentsInChildren<UITextWidget>())
            if (label.gameObject.activeInHierarchy && !string.IsNullOrEmpty(label.Text) && label.Text.Trim().Length > 1 && !OnLeavingButton(label.transform, screen.transform) &&
                (best == null || label.transform.position.y > best.transform.position.y ||
                 (label.transform.position.y == best.transform.position.y &&
                  Mathf.Abs(label.transform.position.x - middle) < Mathf.Abs(best.transform.position.x - middle))))
                best = label;
        return best;
    }

    static bool OnLeavingButton(Transform label, Transform screen)
    {
        for (Transform t = label.parent; t != null && t != screen; t = t.parent)
            if (t.name == "Back" || t.name == "Close")
                return true;
        return false;
    }

    // Where a label's laid-out text is drawn on the screen, "left top right
    // bottom" (top-left origin), or "none".
    public static string TextBox(UITextWidget label)
    {
        Camera camera = UiCamera();
        if (label == null || camera == null)
            return "none";
        float left = float.MaxValue, right = float.MinValue, top = float.MaxValue, bottom = float.MinValue;
        foreach (Vector3 corner in UILayoutMath.WorldCorners(label))
        {
            Vector3 p = camera.WorldToScreenPoint(corner);
            left = Mathf.Min(left, p.x);
            right = Mathf.Max(right, p.x);
            top = Mathf.Min(top, Screen.height - p.y);
            bottom = Mathf.Max(bottom, Screen.height - p.y);
        }
        return N(left) + " " + N(top) + " " + N(right) + " " + N(bottom);
    }

    // "rect <shot>:title <l t r b> [<text>]": where the screen's title is
    // drawn and its text, for the screenshot of that name.
    public static string TitleLine(string shot, GameObject screen)
    {
        UITextWidget title = TitleLabel(screen);
        return "rect " + shot + ":title " + TextBox(title) + " [" + (title != null ? title.Text.Replace("\n", "|") : "") + "]";
    }

    public static Camera UiCamera()
    {
        ScreenStack stack = ScreenStack.Instance();
        return stack.uiCamera != null ? stack.uiCamera.GetComponent<Camera>() : null;
    }

    // The name of what the UI camera's raycast hits at the screen point
    // (pixels from the top left), or "nothing".
    public static string HitAt(float x, float y)
    {
        RaycastHit hit;
        return UICamera.CastPointerRay(new Vector3(x, Screen.height - y, 0f), out hit) ? hit.collider.gameObject.name : "nothing";
    }

    // A tap at the widget's place through the engine's raycast: the trigger
    // of the collider the ray hits is sent, as the input would send it.
    // "hits <name>" with what was hit.
    public static string TapThrough(Transform widget)
    {
        Camera camera = UiCamera();
        if (camera == null || widget == null)
            return "no widget";
        RaycastHit hit;
        if (!UICamera.CastPointerRay(camera.WorldToScreenPoint(widget.position), out hit))
            return "hits nothing";
        // The name first: the trigger may close what it was on.
        string name = hit.collider.gameObject.name;
        UITriggerMessage trigger = hit.collider.GetComponent<UITriggerMessage>();
        if (trigger != null)
            trigger.Send();
        return "hits " + name;
    }

    // The screen point (pixels from the top left) of a transform's position.
    public static Vector3 ScreenPoint(Transform t)
    {
        Camera camera = UiCamera();
        Vector3 p = camera != null && t != null ? camera.WorldToScreenPoint(t.position) : Vector3.zero;
        return new Vector3(p.x, Screen.height - p.y, 0f);
    }

    // "left top right bottom" on the screen (top-left origin) of a widget's
    // unit quad from its centre and scale, or "none".
    public static string ScreenRect(Transform t)
    {
        Camera camera = UiCamera();
        if (camera == null || t == null)
            return "none";
        Vector3 a = camera.WorldToScreenPoint(t.TransformPoint(new Vector3(-0.5f, 0.5f, 0f)));
        Vector3 b = camera.WorldToScreenPoint(t.TransformPoint(new Vector3(0.5f, -0.5f, 0f)));
        return N(a.x) + " " + N(Screen.height - a.y) + " " + N(b.x) + " " + N(Screen.height - b.y);
    }

    // "left top right bottom" of a rectangle of the given size round a
    // transform's screen point.
    public static string ScreenRectAround(Transform t, int width, int height)
    {
        Vector3 p = ScreenPoint(t);
        int x = (int)Math.Round(p.x), y = (int)Math.Round(p.y);
        return (x - width / 2) + " " + (y - height / 2) + " " + (x + width / 2) + " " + (y + height / 2);
    }
}

// The scripted taps of a run, as the test passes them to the probe: their
// frames ("1500,2700") and points ("x y;x y", pixels from the top left).
// The input file taps at these frames at the latest; an input whose taps
// wait for the probe's "ready for tap <n> True" line brings each tap
// forward to the frame after that line, and the taps after it by as many
// frames. The probe sees each tap's press come (Input's touches) and
// counts the later taps' frames as the input does. A probe that is not yet
// ready for its next tap (still waiting for a peer's answer or a screen)
// while that tap's latest frame comes near holds the frames back: Pace(),
// called from the probe's Update, sleeps then for a bounded time. A probe
// that is ready runs its frames up to the tap at full speed.
public sealed class ScriptedTaps
{
    // How many frames before a tap the probe holds while not ready for it,
    // and how long each held frame sleeps: a short sleep first, a long one in
    // the last frames, about six seconds at most for each tap.
    const int HoldFrames = 150;
    const int LongHoldFrames = 50;
    const int ShortSleepMs = 10;
    const int LongSleepMs = 100;
    readonly int[] frames;
    readonly int[] came;
    readonly string[] points;
    int reached = -1;
    // Taps whose press came, and how many frames the last of them came
    // before its named frame (0 or less).
    int seen;
    int shift;
    int observedFrame = -1;

    public ScriptedTaps(string frameList, string pointList)
    {
        string[] parts = (frameList ?? "").Split(new[] { ',' }, StringSplitOptions.RemoveEmptyEntries);
        frames = new int[parts.Length];
        for (int i = 0; i < parts.Length; ++i)
            frames[i] = int.Parse(parts[i].Trim(), CultureInfo.InvariantCulture);
        came = new int[frames.Length];
        points = string.IsNullOrEmpty(pointList) ? new string[0] : pointList.Split(';');
    }

    public int Count { get { return frames.Length; } }

    // Whether the input holds each tap until the probe's ready line (a wait
    // line, not a when): a tap whose press has not come is still ahead
    // however late the probe is ready for it, no frames are held for it,
    // and the waits for its point and its press are bounded by wall time.
    public bool held;

    // The longest a held tap's point is awaited to settle.
    const double SettleSeconds = 10;

    // The frame of tap n: the frame its press came in, or, before it came,
    // the latest it comes (its named frame, moved as the last tap moved).
    public int Frame(int n)
    {
        Observe();
        return n < seen ? came[n] : frames[n] + shift;
    }

    public float X(int n) { return float.Parse(points[n].Trim().Split(' ')[0], CultureInfo.InvariantCulture); }

    public float Y(int n) { return float.Parse(points[n].Trim().Split(' ')[1], CultureInfo.InvariantCulture); }

    // Notes a press that came this frame once the probe was ready for a tap
    // whose press has not come: it is that tap's (a press before the probe
    // was ready is no tap it waits for; a tap it was late for came at its
    // latest frame).
    void Observe()
    {
        if (observedFrame == Time.frameCount)
            return;
        observedFrame = Time.frameCount;
        bool pressed = false;
        for (int i = 0; i < Input.touchCount; ++i)
            pressed = pressed || Input.GetTouch(i).phase == TouchStage.Began;
        if (!pressed || reached < seen)
            return;
        for (; seen < reached; ++seen)
            came[seen] = frames[seen] + shift;
        came[seen] = Time.frameCount;
        shift = came[seen] - frames[seen];
        ++seen;
    }

    // Waits until tap n's point takes a tap (see ProbeSteps.UntilSettledAt),
    // at most until just before the tap's latest frame.
    public IEnumerator Settle(int n)
    {
        if (held)
        {
            System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
            return ProbeSteps.UntilSettledAt(X(n), Y(n), () => clock.Elapsed.TotalSeconds >= SettleSeconds);
        }
        return ProbeSteps.UntilSettledAt(X(n), Y(n), () => Time.frameCount >= Frame(n) - 3);
    }

    // The probe is ready for tap n: true when the tap has not come yet (its
    // latest frame is still ahead). From here on the frames run free up to
    // the tap.
    public bool Reach(int n)
    {
        if (n > reached)
            reached = n;
        return n >= seen && (held || Time.frameCount < Frame(n));
    }

    // Waits until two frames past tap n, when its press and release are in.
    public IEnumerator Past(int n)
    {
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (held ? (n >= seen || Time.frameCount <= came[n] + 2) && clock.Elapsed.TotalSeconds < ProbeSteps.WaitSeconds
                    : Time.frameCount <= Frame(n) + 2)
        {
            Observe();
            yield return null;
        }
    }

    // Called from the probe's Update: holds the frames while the probe has
    // not reached its next tap and that tap's frame is near. Frames up to a
    // tap the probe is ready for are counted, not awaited, and run at full
    // speed; otherwise the frames are paced as any waiting probe's are.
    public void Pace()
    {
        Observe();
        if (held)
        {
            ProbeSteps.Pace();
            return;
        }
        if (reached >= 0 && Time.frameCount <= Frame(reached) + 2)
            return;
        int next = reached + 1;
        int left = next < frames.Length ? Frame(next) - Time.frameCount : 0;
        if (left > 0 && left <= HoldFrames)
            System.Threading.Thread.Sleep(left <= LongHoldFrames ? LongSleepMs : ShortSleepMs);
        else
            ProbeSteps.Pace();
    }
}
