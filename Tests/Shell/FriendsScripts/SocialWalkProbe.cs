using System;
using System.Collections;
using System.Collections.Generic;
using KorvaEngine;
using static ProbeSteps;

// Walks of the game's screens by taps in the playable world. With
// KORVA_WALK_PLAYER ("account password role") and KORVA_TAP_WALK
// ("step;step;...") the player logs in, creates its role and opens home,
// then goes from home by taps (on across a log-out's level load to the
// title); each step is logged ("SocialWalk tap <n> <step> -> <result> top
// <name>").
// With KORVA_LAUNCH_WALK ("step;step;...") the same steps start on the
// title, before any log-in (the probe lives on across the level loads).
// After a step that can change the screen the walk goes on once the screen
// has settled (ProbeSteps.Settle), within a few frames set per step.
// The steps:
//   tap NAME     a tap through the UI camera's raycast at the active object
//                of that name (with a collider) on the notice slot, the front popup or the
//                top screen; the result names what the ray hit
//   wait NAME    until an active object of that name, or a component of
//                that class, is on the front popup or the top screen
//   gone NAME    until no such active object is there
//   timeout NAME as `wait`, for an object that a time-out brings (a request
//                the world never answers, sent at an earlier step): the
//                requester's time-out is cut to HeldRequestSeconds while
//                it waits, so that the held request ends now rather than
//                after the rest of its own time-out; the wait's frames
//                sleep longer once it has lasted, as it awaits the wall
//                clock
//   shot NAME    the screenshot NAME.png and "SocialWalk shot NAME top <top>
//                gems <gems> label [<highest label>]", then "SocialWalk shown
//                NAME [<text>]..." with every shown text of the front popup
//                or top screen and "SocialWalk rect NAME:title <l t r b>
//                [<title>]" where its title (its label named Title, else
//                its highest label) is drawn
//   rect NAME    "SocialWalk rect NAME <l t r b>" of the named object's box
//                collider (of its unit quad without one)
//   text NAME    "SocialWalk text NAME [<its label's text>]" (a text label's,
//                else a game text label's)
//   reads NAME TEXT  until the label NAME (as `text` finds it) reads TEXT
//   shown NAME   "SocialWalk shown NAME [<its game text label as drawn>]"
//                (the placeholders filled)
//   (a NAME of the form PARENT/CHILD names the first shown CHILD below the
//   first PARENT)
//   type TEXT    the text put into the last tapped text entry, as a
//                finished keyboard entry leaves it
//   seen TEXT    until a label or rich-text line on the front popup or the
//                top screen shows the text; "SocialWalk seen TEXT at <l t r
//                b>" with the screen rectangle round that line's origin
//   typeshown NAME  the number the label NAME shows last (a typed code's
//                prompt) put into the last tapped text entry, as typed
//   press NAME   a tap like `tap` at once, without waiting for the screen
//                stack's transition to end (a tap while the game waits)
//   backkey      the device's back key pressed once (the stack's handling
//                of the frame it goes down); its result is "ignored" when
//                the stack takes the scene for the login road's
//   frames N     N frames pass
//   seconds N    N seconds of real time pass
//   timescale N  the game's time scale set to N (0 stops the game's time)
//   waiting      "SocialWalk waiting <overlay up> sign <its sign shown>"
//   signed       until the waiting overlay's sign shows
//   release      the text entry's selection ends (the keyboard closes), as a
//                tap beside it ends it
//   click NAME   a tap through the raycast like `tap`, whose hit object gets
//                the UI camera's click (what a tick box flips on)
//   drawn NAME   "SocialWalk drawn NAME [<what its label lays out>]": the
//                text entry's label as drawn (a password's as its mask)
//   ticked NAME  "SocialWalk ticked NAME <True|False> mark <alpha>": the tick
//                box's state and its check mark's drawn alpha
//   touch NAME   a finger's tap at the centre of the object's box collider
//                through the UI camera's own pointer handling (the press,
//                the release and the click the camera makes of them, which
//                also reach a scroll area the object relays to), then until
//                a carousel's spring has settled
//   aim NAME     a touch of NAME at once, without waiting for NAME to take
//                taps; its result names what the ray there hits (what
//                covers a covered button)
//   drag NAME DX a finger pressed at the object's centre, moved DX pixels
//                across over a dozen frames and lifted, the same way; then
//                until the carousel has snapped and its spring settled
//   locale CODE  the build's locale setting (GameConfig's current locale)
//                set to CODE, for what reads it at once (the tabs' looks);
//                the text table stays the one loaded
//   carousel     "SocialWalk carousel elements <n> views <m> inview [<name>]...
//                centre [<name>] picked [<name>]...": the front's card
//                carousel, the names of the cards drawn inside its view
//                (left to right), the centred card and the picked ones
//   crawl N      the tap crawler of the same probe object (TapCrawlProbe)
//                taps at most N widgets from the front the road stands on
//                (the launch screen, before the log-in); the road goes on
//                from where the crawl left the player
//   (a NAME "card:TEXT" names the card of the front whose name label
//   shows TEXT and that is drawn inside its carousel's view: a card is
//   picked by what the player sees; a NAME "link:TEXT" names the first
//   shown link of a rich-text line whose link text starts with TEXT: a
//   chat line's card or player link)
public class SocialWalkProbe : MonoBehaviour
{
    static void Log(string line) { Console.WriteLine("SocialWalk " + line); }

    static bool s_Walking;
    // The tap crawler's crawl of the road's front, given the taps it may
    // make; set by a crawler on the same object.
    public static Func<int, IEnumerator> RoadCrawl;

    void Start()
    {
        string[] player = (Environment.GetEnvironmentVariable("KORVA_WALK_PLAYER") ?? "").Split(' ');
        string taps = Environment.GetEnvironmentVariable("KORVA_TAP_WALK") ?? "";
        string launch = Environment.GetEnvironmentVariable("KORVA_LAUNCH_WALK") ?? "";
        if (launch.Length > 0)
        {
            // A log-out loads the start scene, and its probe again: the
            // walk that lives on goes on alone.
            if (s_Walking)
            {
                Destroy(gameObject);
                return;
            }
            s_Walking = true;
            // The walk starts on the title, logged out, and lives on across
            // the level loads of the log-in road.
            DontDestroyOnLoad(gameObject);
            StartCoroutine(RunFromTitle(launch.Split(';')));
            return;
        }
        if (player.Length == 3 && taps.Length > 0)
        {
            // A walk that logs out goes on from the title the log-out loads:
            // the start scene's new probe leaves the walk to this one.
            if (s_Walking)
            {
                Destroy(gameObject);
                return;
            }
            s_Walking = true;
            DontDestroyOnLoad(gameObject);
            StartCoroutine(Run(player[0], player[1], player[2], taps.Split(';')));
            return;
        }
        Log("needs KORVA_WALK_PLAYER=\"account password role\" and KORVA_TAP_WALK, or KORVA_LAUNCH_WALK");
        Application.Quit();
    }

    void Update() { Pace(); }

    IEnumerator Run(string account, string password, string role, string[] taps)
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null));
        PlatformResult login = null;
        yield return StartCoroutine(LogInWithRole(account, password, role, r => login = r));
        yield return StartCoroutine(DownloadTables());
        ScreenStack stack = ScreenStack.Instance();
        stack.Open(ProtocolNames.Screens.HomeScreen);
        HomeScreen home = null;
        yield return StartCoroutine(Until(() => (home = Top<HomeScreen>()) != null && home.LoadDone));
        yield return StartCoroutine(Settle(10));
        CloseAllPopups();
        Log("home " + (home != null && home.LoadDone) + " login " + (login != null ? login.code.ToString() : "none"));
        for (int i = 0; i < taps.Length; ++i)
            yield return StartCoroutine(Step(i, taps[i].Trim()));
        Log("done");
        Application.Quit();
    }

    IEnumerator RunFromTitle(string[] taps)
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null));
        for (int i = 0; i < taps.Length; ++i)
            yield return StartCoroutine(Step(i, taps[i].Trim()));
        Log("done");
        // With KORVA_CRAWL_AFTER_WALK=1 the tap crawler goes on from where
        // the walk left the player (its road from the title), and ends the
        // run itself.
        if (Environment.GetEnvironmentVariable("KORVA_CRAWL_AFTER_WALK") == "1")
        {
            WalkEnded = true;
            yield break;
        }
        Application.Quit();
    }

    // True once a walk from the title has gone through its steps.
    public static bool WalkEnded;

    static void CloseAllPopups()
    {
        ScreenStack stack = ScreenStack.Instance();
        for (int i = 0; i < 10 && stack.popupQueue.Count > 0; ++i)
        {
            GameObject front = stack.popupQueue.Peek();
            PopupPanel panel = front != null ? front.GetComponentInChildren<PopupPanel>() : null;
            if (panel != null)
                panel.OnBackKey(false);
            else
                stack.ClosePopup(front);
        }
    }

    // Where a tap walk looks: the front popup, then the top screen.
    static IEnumerable<GameObject> Fronts()
    {
        ScreenStack stack = ScreenStack.Instance();
        // The notice slot (a guide's dialog) lies in front of everything.
        if (stack.noticeObject != null)
            yield return stack.noticeObject;
        if (stack.popupQueue.Count > 0 && stack.popupQueue.Peek() != null)
            yield return stack.popupQueue.Peek();
        if (stack.Top() != null)
            yield return stack.Top();
    }

    // The first shown link of a rich-text line on the fronts whose link
    // text starts with the given text (its screen, then its argument).
    static Transform ShownLink(string text)
    {
        foreach (GameObject front in Fronts())
            foreach (RichTextLink link in front.GetComponentsInChildren<RichTextLink>())
                if (link.gameObject.activeInHierarchy && link.linkText != null && link.linkText.StartsWith(text, StringComparison.Ordinal))
                    return link.transform;
        return null;
    }

    // The active object of the name (one with a collider first, for a tap),
    // or the object of an active component of that class.
    static Transform Find(string name, bool tappable)
    {
        if (name.StartsWith("card:"))
            return ShownCard(name.Substring(5));
        if (name.StartsWith("link:"))
            return ShownLink(name.Substring(5));
        // "PARENT/CHILD": the first shown CHILD below the first PARENT (a
        // label of a name other screens have too).
        int slash = name.IndexOf('/');
        if (slash > 0)
        {
            // The guide's hint panel stands over the screens, outside the
            // stack's fronts: named by its path, it is looked below too.
            string parent = name.Substring(0, slash);
            GameObject hint = GuideHints.Panel();
            if (hint != null && hint.activeInHierarchy && parent == hint.name)
                return FindBelow(hint.transform, name.Substring(slash + 1));
            return FindBelow(Find(parent, false), name.Substring(slash + 1));
        }
        foreach (GameObject front in Fronts())
        {
            Transform any = null;
            foreach (Transform t in front.GetComponentsInChildren<Transform>())
            {
                if (!t.gameObject.activeInHierarchy)
                    continue;
                bool named = t.name == name;
                if (!named)
                    foreach (MonoBehaviour b in t.GetComponents<MonoBehaviour>())
                        if (b != null && b.GetType().Name == name)
                            named = true;
                if (!named)
                    continue;
                if (!tappable || t.GetComponent<Collider>() != null)
                    return t;
                if (any == null)
                    any = t;
            }
            if (any != null)
                return any;
        }
        // A notice opened above the screens (outside the stack's lists): a
        // button of the name that the ray at its centre reaches.
        if (tappable)
            foreach (KorvaEngine.Object o in KorvaEngine.Object.FindObjectsOfType(typeof(UITriggerMessage)))
            {
                UITriggerMessage trigger = o as UITriggerMessage;
                if (trigger != null && trigger.name == name && trigger.gameObject.activeInHierarchy && RayReaches(trigger.transform))
                    return trigger.transform;
            }
        return null;
    }

    // The name a carousel's view shows (a card's or a gear item's), or null.
    static string ViewName(Transform view)
    {
        CardView card = view.GetComponent<CardView>();
        if (card != null)
            return card.nameLabel != null ? card.nameLabel.Text : "";
        GearView gear = view.GetComponent<GearView>();
        if (gear != null)
            return gear.nameLabel != null ? gear.nameLabel.Text : "";
        return null;
    }

    // The screen point at the centre of the object's box collider.
    static Vector2 BoxCentre(Transform target)
    {
        Camera camera = UiCamera();
        BoxCollider box = target.GetComponent<BoxCollider>();
        Vector3 p = camera.WorldToScreenPoint(target.TransformPoint(box != null ? box.center : Vector3.zero));
        return new Vector2(p.x, p.y);
    }

    // Whether the centre of the view lies inside the clip of the panel
    // above it (the carousel's view), on the screen.
    static bool InView(Transform view)
    {
        Camera camera = UiCamera();
        UIWidgetPanel panel = null;
        for (Transform up = view; up != null && panel == null; up = up.parent)
            panel = up.GetComponent<UIWidgetPanel>();
        if (camera == null || panel == null)
            return false;
        Vector4 clip = panel.GetClipRect();
        Transform t = panel.transform;
        Vector3 a = camera.WorldToScreenPoint(t.TransformPoint(new Vector3(clip.x - clip.z / 2f, clip.y - clip.w / 2f, 0f)));
        Vector3 b = camera.WorldToScreenPoint(t.TransformPoint(new Vector3(clip.x + clip.z / 2f, clip.y + clip.w / 2f, 0f)));
        Vector2 c = BoxCentre(view);
        return c.x >= Mathf.Min(a.x, b.x) && c.x <= Mathf.Max(a.x, b.x) && c.y >= Mathf.Min(a.y, b.y) && c.y <= Mathf.Max(a.y, b.y);
    }

    // The front's first shown carousel.
    static CardLoop FrontLoop()
    {
        foreach (GameObject front in Fronts())
            foreach (CardLoop loop in front.GetComponentsInChildren<CardLoop>())
                if (loop.gameObject.activeInHierarchy)
                    return loop;
        return null;
    }

    // The carousel's views in their places, left to right.
    static List<Transform> Views(CardLoop loop)
    {
        List<Transform> views = new List<Transform>();
        foreach (CardLoopSlot slot in loop.slots)
            if (slot.view != null && slot.view.gameObject.activeInHierarchy)
                views.Add(slot.view);
        views.Sort((x, y) => BoxCentre(x).x.CompareTo(BoxCentre(y).x));
        return views;
    }

    // The card of the front carousel that shows the name and is drawn in
    // its view, or null.
    static Transform ShownCard(string text)
    {
        CardLoop loop = FrontLoop();
        if (loop == null || UiCamera() == null)
            return null;
        foreach (Transform view in Views(loop))
            if (ViewName(view) == text && InView(view))
                return view;
        return null;
    }

    static string Carousel(CardLoop loop)
    {
        if (loop == null)
            return "none";
        System.Text.StringBuilder inView = new System.Text.StringBuilder();
        string centre = "", picked = "";
        List<Transform> views = Views(loop);
        foreach (Transform view in views)
        {
            if (InView(view))
                inView.Append("[").Append(ViewName(view)).Append("]");
            if (view.gameObject == loop.focusedElement)
                centre = ViewName(view);
        }
        foreach (CardLoop.CardElementStruct element in loop.elements.Values)
            if (element.picked)
                foreach (Transform view in views)
                    if ((view.GetComponent<CardView>() != null && view.GetComponent<CardView>().GetCardId() == element.id) ||
                        (view.GetComponent<GearView>() != null && view.GetComponent<GearView>().GetGearId() == element.id))
                        picked += "[" + ViewName(view) + "]";
        return "elements " + loop.elements.Count + " views " + views.Count + " inview " + inView + " centre [" + centre + "] picked " + picked;
    }

    // The requester's time-out during a `timeout` step: well past the time
    // any request the local world answers takes on two loaded cores (a
    // request in flight beside the held one must not end with it), far
    // short of the 30 seconds a held request would otherwise leave the walk
    // waiting.
    const float HeldRequestSeconds = 4f;

    // The touches a finger makes, fed to the UI camera's pointer handling
    // one a frame (its input hook runs in its own frame step).
    const int TouchFinger = 7;
    static readonly Queue<KeyValuePair<Vector2, TouchStage>> s_Touches = new Queue<KeyValuePair<Vector2, TouchStage>>();

    static void FeedTouch()
    {
        if (s_Touches.Count == 0 || UICamera.activeUICamera == null)
            return;
        KeyValuePair<Vector2, TouchStage> touch = s_Touches.Dequeue();
        UICamera.activeUICamera.ProcessTouch(TouchFinger, touch.Key, touch.Value, 1);
    }

    // A finger on the centre of AIMED's box (moved DX across in MOVES steps);
    // answers what the ray there hits, or "no NAME" when there is nothing to
    // aim at.
    static string FingerOn(Transform aimed, string name, float dx, int moves)
    {
        if (aimed == null || UiCamera() == null)
            return "no " + name;
        Vector2 at = BoxCentre(aimed);
        RaycastHit hit;
        string hits = UICamera.CastPointerRay(new Vector3(at.x, at.y, 0f), out hit) ? "hits " + hit.collider.gameObject.name : "hits nothing";
        QueueFinger(at, dx, moves);
        return hits;
    }

    static void QueueFinger(Vector2 from, float dx, int moves)
    {
        UICamera.customInputHook = FeedTouch;
        s_Touches.Enqueue(new KeyValuePair<Vector2, TouchStage>(from, TouchStage.Began));
        for (int i = 1; i <= moves; ++i)
            s_Touches.Enqueue(new KeyValuePair<Vector2, TouchStage>(from + new Vector2(dx * i / moves, 0f), TouchStage.Moved));
        s_Touches.Enqueue(new KeyValuePair<Vector2, TouchStage>(from + new Vector2(dx, 0f), TouchStage.Ended));
    }

    // Until the finger's touches are all made and the front carousel (if
    // any) has snapped and its spring has come to rest.
    static bool Settled()
    {
        if (s_Touches.Count > 0)
            return false;
        CardLoop loop = FrontLoop();
        if (loop == null || loop.scrollArea == null)
            return true;
        SpringPosition spring = loop.scrollArea.GetComponent<SpringPosition>();
        return !loop.snapPending && !loop.scrollArea.isPressed && loop.scrollArea.GetGlide().magnitude <= loop.stopSpeed &&
               (spring == null || !spring.enabled);
    }

    // The shown object of the name below the parent, or null: a direct
    // child first (a screen's own button of a name its list rows have too),
    // else the first one deeper down.
    static Transform FindBelow(Transform parent, string name)
    {
        if (parent == null)
            return null;
        foreach (Transform t in parent)
            if (t.name == name && t.gameObject.activeInHierarchy)
                return t;
        foreach (Transform t in parent.GetComponentsInChildren<Transform>())
            if (t != parent && t.name == name && t.gameObject.activeInHierarchy)
                return t;
        return null;
    }

    // Whether the ray at the centre of the object's box collider hits it.
    static bool RayReaches(Transform target)
    {
        Camera camera = UiCamera();
        BoxCollider box = target.GetComponent<BoxCollider>();
        RaycastHit hit;
        return camera != null && box != null &&
               UICamera.CastPointerRay(camera.WorldToScreenPoint(target.TransformPoint(box.center)), out hit) && hit.collider.transform == target;
    }

    // The label or rich-text line of the fronts that shows the text, or null.
    static Transform Shows(string text)
    {
        foreach (GameObject front in Fronts())
        {
            foreach (UITextWidget label in front.GetComponentsInChildren<UITextWidget>())
                if (label.gameObject.activeInHierarchy && label.Text != null && label.Text.Contains(text))
                    return label.transform;
            foreach (UIRichTextLabel line in front.GetComponentsInChildren<UIRichTextLabel>())
                if (line.gameObject.activeInHierarchy && line.Text != null && line.Text.Contains(text))
                    return line.transform;
        }
        return null;
    }

    // A tap through the raycast at the centre of the object's box collider
    // (a row's box lies right of its origin), as TapThrough taps.
    static string TapCentre(Transform target)
    {
        Camera camera = UiCamera();
        BoxCollider box = target.GetComponent<BoxCollider>();
        if (camera == null || box == null)
            return TapThrough(target);
        RaycastHit hit;
        if (!UICamera.CastPointerRay(camera.WorldToScreenPoint(target.TransformPoint(box.center)), out hit))
            return "hits nothing";
        string hitName = hit.collider.gameObject.name;
        UITriggerMessage trigger = hit.collider.GetComponent<UITriggerMessage>();
        if (trigger != null)
            trigger.Send();
        return "hits " + hitName;
    }

    // A click through the raycast at the centre of the object's box
    // collider: the hit object gets the UI camera's click message.
    static string ClickCentre(Transform target)
    {
        Camera camera = UiCamera();
        BoxCollider box = target.GetComponent<BoxCollider>();
        RaycastHit hit;
        if (camera == null || box == null || !UICamera.CastPointerRay(camera.WorldToScreenPoint(target.TransformPoint(box.center)), out hit))
            return "hits nothing";
        hit.collider.gameObject.SendMessage(UICamera.ClickedMessage, SendMessageOptions.DontRequireReceiver);
        return "hits " + hit.collider.gameObject.name;
    }

    // The screen rectangle of the object's box collider, or of its unit quad
    // without one.
    static string BoxRect(Transform target)
    {
        BoxCollider box = target != null ? target.GetComponent<BoxCollider>() : null;
        Camera camera = UiCamera();
        if (box == null || camera == null)
            return ScreenRect(target);
        Vector3 a = camera.WorldToScreenPoint(target.TransformPoint(box.center + new Vector3(-box.size.x / 2f, box.size.y / 2f, 0f)));
        Vector3 b = camera.WorldToScreenPoint(target.TransformPoint(box.center + new Vector3(box.size.x / 2f, -box.size.y / 2f, 0f)));
        return N(a.x) + " " + N(Screen.height - a.y) + " " + N(b.x) + " " + N(Screen.height - b.y);
    }

    // The object the walk's last tap was aimed at.
    Transform lastTapped;

    IEnumerator Step(int n, string step)
    {
        int space = step.IndexOf(' ');
        string verb = space < 0 ? step : step.Substring(0, space);
        string name = space < 0 ? "" : step.Substring(space + 1).Trim();
        ScreenStack stack = ScreenStack.Instance();
        string result = "";
        if (verb == "tap")
        {
            // A button with a collider of its own is tapped once it takes
            // taps (the title's start button turns its collider on after the
            // title's follow-up).
            yield return StartCoroutine(Until(() => {
                Transform found = Find(name, true);
                return found != null && ProbeSteps.TransitionEnded() && (found.GetComponent<Collider>() == null || TakesTaps(found));
            }, 30));
            Transform target = Find(name, true);
            result = target != null ? TapCentre(target) : "no " + name;
            lastTapped = target;
            yield return StartCoroutine(Settle(5));
            yield return StartCoroutine(Until(() => ProbeSteps.TransitionEnded(), 30));
        }
        else if (verb == "touch" || verb == "drag")
        {
            // "drag NAME DX": the last word is the distance across.
            float dx = 0f;
            string target = name;
            if (verb == "drag")
            {
                int cut = name.LastIndexOf(' ');
                float.TryParse(cut > 0 ? name.Substring(cut + 1) : "", System.Globalization.NumberStyles.Float,
                               System.Globalization.CultureInfo.InvariantCulture, out dx);
                target = cut > 0 ? name.Substring(0, cut) : name;
            }
            yield return StartCoroutine(Until(() => {
                Transform found = Find(target, true);
                return found != null && ProbeSteps.TransitionEnded() && Settled() && (found.GetComponent<Collider>() == null || TakesTaps(found));
            }, 30));
            Transform aimed = Find(target, true);
            result = FingerOn(aimed, target, dx, verb == "drag" ? 12 : 0);
            if (aimed != null && UiCamera() != null)
                lastTapped = aimed;
            yield return StartCoroutine(Settle(5));
            yield return StartCoroutine(Until(() => Settled() && ProbeSteps.TransitionEnded(), 30));
            yield return StartCoroutine(Settle(3));
        }
        else if (verb == "aim")
        {
            // "aim NAME": a finger on the centre of NAME's box at once, not
            // waiting for NAME to take taps; logged: what the ray there
            // hits, so a button something covers names what covers it.
            result = FingerOn(Find(name, true), name, 0f, 0);
            yield return StartCoroutine(Settle(5));
            yield return StartCoroutine(Until(() => Settled() && ProbeSteps.TransitionEnded(), 30));
            yield return StartCoroutine(Settle(3));
        }
        else if (verb == "locale")
        {
            GameConfig.Instance.localeCode1 = name;
            result = "ok " + GameConfig.GetLocale();
        }
        else if (verb == "carousel")
        {
            Log("carousel " + Carousel(FrontLoop()));
            result = FrontLoop() != null ? "ok" : "none";
        }
        else if (verb == "press")
        {
            // A tap at once, while the stack may be waiting: what the ray
            // hits (the waiting overlay takes it while it is up).
            Transform target = Find(name, true);
            result = target != null ? TapCentre(target) : "no " + name;
            yield return StartCoroutine(Frames(5));
        }
        else if (verb == "backkey")
        {
            // The device's back key: what the stack does in the frame the
            // key goes down; "ignored" when the stack takes the scene for
            // the login road's.
            result = ScreenStack.BackKeyIgnored() ? "ignored" : "ok";
            stack.OnBackKey();
            yield return StartCoroutine(Frames(5));
        }
        else if (verb == "crawl")
        {
            int count;
            if (RoadCrawl != null && int.TryParse(name, out count))
            {
                yield return StartCoroutine(RoadCrawl(count));
                result = "ok";
            }
            else
                result = "no crawler";
        }
        else if (verb == "frames")
        {
            int count;
            yield return StartCoroutine(Frames(int.TryParse(name, out count) ? count : 0));
            result = "ok";
        }
        else if (verb == "seconds")
        {
            float seconds;
            float.TryParse(name, System.Globalization.NumberStyles.Float, System.Globalization.CultureInfo.InvariantCulture, out seconds);
            yield return StartCoroutine(Until(() => false, seconds));
            result = "ok";
        }
        else if (verb == "timescale")
        {
            float scale;
            float.TryParse(name, System.Globalization.NumberStyles.Float, System.Globalization.CultureInfo.InvariantCulture, out scale);
            Time.timeScale = scale;
            result = "ok " + Time.timeScale.ToString(System.Globalization.CultureInfo.InvariantCulture);
        }
        else if (verb == "signed")
        {
            // Until the waiting overlay's sign shows (it comes after its
            // moment of real time, however slowly frames are drawn).
            yield return StartCoroutine(Until(() => {
                GameObject blocker = stack.transitionBlocker;
                WaitingSign shown = blocker != null ? blocker.GetComponent<WaitingSign>() : null;
                return shown != null && shown.Shown;
            }, 20));
            GameObject overlay = stack.transitionBlocker;
            WaitingSign sign = overlay != null ? overlay.GetComponent<WaitingSign>() : null;
            result = sign != null && sign.Shown ? "ok" : "timed out";
            yield return StartCoroutine(Frames(3));
        }
        else if (verb == "waiting")
        {
            // The screen stack's waiting overlay and whether its sign shows.
            GameObject overlay = stack.transitionBlocker;
            WaitingSign sign = overlay != null ? overlay.GetComponent<WaitingSign>() : null;
            Log("waiting " + (overlay != null) + " sign " + (sign != null && sign.Shown));
            result = "ok";
        }
        else if (verb == "stack")
        {
            // The stack's screens, first to top.
            System.Text.StringBuilder names = new System.Text.StringBuilder();
            foreach (GameObject screen in stack.screens)
                names.Append(names.Length > 0 ? " " : "").Append(screen != null ? screen.name : "none");
            Log("stack [" + names + "]");
            result = "ok";
        }
        else if (verb == "wait" || verb == "gone")
        {
            bool present = verb != "gone";
            Func<bool> met = () => (Find(name, false) != null) == present && ProbeSteps.TransitionEnded();
            yield return StartCoroutine(Until(met, 60));
            result = (Find(name, false) != null) == present ? "ok" : "timed out";
            yield return StartCoroutine(Settle(10));
        }
        else if (verb == "timeout")
        {
            // Until the object shows that the time-out of a request held
            // since an earlier step brings. The wait lasts no longer than
            // the time-out itself does: the requester's time-out is cut to
            // HeldRequestSeconds for it (a request held since before this
            // step ends on the next frame, one answered at once is not
            // touched), and is the requester's own again after it.
            HttpRequester requester = HttpRequester.Instance();
            float kept = requester != null ? requester.timeoutSeconds : 0f;
            if (requester != null)
                requester.timeoutSeconds = HeldRequestSeconds;
            Func<bool> met = () => Find(name, false) != null && ProbeSteps.TransitionEnded();
            yield return StartCoroutine(UntilWallClock(met, 60));
            if (requester != null)
                requester.timeoutSeconds = kept;
            result = Find(name, false) != null ? "ok" : "timed out";
            yield return StartCoroutine(Settle(10));
        }
        else if (verb == "shot")
        {
            GameObject top = stack.Top();
            GameObject front = stack.popupQueue.Count > 0 ? stack.popupQueue.Peek() : top;
            UITextWidget label = HighestLabel(front);
            PlayerProfile profile = PlayerSession.Profile;
            Log("shot " + name + " top " + (top != null ? top.name : "none") + " gems " + (profile != null ? profile.GetGems().ToString() : "none") +
                " label [" + (label != null ? label.Text.Replace("\n", "|") : "") + "]");
            // What the shot shows, read back from the front's labels: every
            // shown text, and where its title is drawn.
            Log("shown " + name + " " + ShownTexts(front));
            Log(TitleLine(name, front));
            Application.CaptureScreenshot(name + ".png");
            yield return StartCoroutine(Settle(3));
            result = "taken";
        }
        else if (verb == "rect")
        {
            // "rect Parent/Child": the first shown object named Child below
            // the object named Parent (rows of one prefab share their names).
            Transform target = Find(name, false);
            Log("rect " + name + " " + BoxRect(target));
            result = target != null ? "ok" : "none";
        }
        else if (verb == "iteminfo")
        {
            // What the open detail popup shows: an owned piece's instance id
            // or a template's id.
            Transform target = Find("ItemInfoPopup", false);
            ItemInfoPopup popup = target != null ? target.GetComponent<ItemInfoPopup>() : null;
            Log("iteminfo [" + (popup != null ? popup.itemId : "") + "]");
            result = popup != null ? "ok" : "none";
        }
        else if (verb == "textbox")
        {
            // Where the first text under the object is drawn: its laid-out
            // text's corners on the screen, "rect <name>:text ...".
            Transform target = Find(name, false);
            UITextWidget label = target != null ? target.GetComponentInChildren<UITextWidget>() : null;
            if (label != null && UiCamera() != null)
                Log("rect " + name + ":text " + TextBox(label) + " [" + label.Text + "]");
            result = label != null ? "ok" : "none";
        }
        else if (verb == "glyphs")
        {
            // Where each character of the first text under the object is
            // drawn: the label's own glyph quads (the last ones it fills,
            // after any effect copies) on the screen, "glyphs <name> [text]
            // <char> left right top bottom; ..." with top-left origin.
            Transform target = Find(name, false);
            UITextWidget label = target != null ? target.GetComponentInChildren<UITextWidget>() : null;
            Camera camera = UiCamera();
            if (label != null && camera != null)
            {
                GrowList<Vector3> verts = new GrowList<Vector3>();
                GrowList<Vector2> uvs = new GrowList<Vector2>();
                GrowList<Color32> colours = new GrowList<Color32>();
                label.FillGeometry(verts, uvs, colours);
                string printed = label.GetLayoutText().Replace("\n", "");
                Vector2 s = label.GetUnitSize();
                Vector2 o = label.GetOriginShift();
                Transform t = label.CachedTransform;
                string line = "glyphs " + name + " [" + printed + "]";
                int first = verts.count / 4 - printed.Length;
                for (int c = 0; first >= 0 && c < printed.Length; ++c)
                {
                    float left = float.MaxValue, right = float.MinValue, top = float.MaxValue, bottom = float.MinValue;
                    for (int k = 0; k < 4; ++k)
                    {
                        Vector3 v = verts.items[(first + c) * 4 + k];
                        Vector3 p = camera.WorldToScreenPoint(t.TransformPoint(v.x + o.x * s.x, v.y + o.y * s.y, 0f));
                        left = Mathf.Min(left, p.x);
                        right = Mathf.Max(right, p.x);
                        top = Mathf.Min(top, Screen.height - p.y);
                        bottom = Mathf.Max(bottom, Screen.height - p.y);
                    }
                    line += " " + printed[c] + " " + F(left) + " " + F(right) + " " + F(top) + " " + F(bottom) + ";";
                }
                Log(first >= 0 ? line : line + " (fewer quads than characters)");
            }
            result = label != null ? "ok" : "none";
        }
        else if (verb == "console")
        {
            // The debug console's kept lines, shown or not: how many, and
            // whether one holds the named text.
            DebugConsole console = DebugConsole.Instance();
            if (console != null)
                console.Flush();
            UITextWidget kept = console != null ? console.label : null;
            string all = kept != null ? kept.Text ?? "" : "";
            int count = all.Split(new char[] { '\n' }, System.StringSplitOptions.RemoveEmptyEntries).Length;
            Log("console lines " + count + " window " + (console != null && console.panel != null && console.panel.gameObject.activeSelf) +
                " holds " + name + " " + all.Contains(name));
            result = kept != null ? "ok" : "none";
        }
        else if (verb == "text")
        {
            Transform target = Find(name, false);
            UITextWidget label = target != null ? target.GetComponentInChildren<UITextWidget>() : null;
            // A game text label (a keyed text) shows its own text.
            GameTextLabel keyed = label == null && target != null ? target.GetComponentInChildren<GameTextLabel>() : null;
            string shown = label != null ? label.Text : keyed != null ? keyed.GetText() : "";
            Log("text " + name + " [" + (shown ?? "").Replace("\n", "|") + "]");
            result = label != null || keyed != null ? "ok" : "none";
        }
        else if (verb == "reads")
        {
            // "reads NAME TEXT": until the label NAME (as `text` finds it)
            // reads exactly TEXT, at most a minute of real time.
            int split = name.IndexOf(' ');
            string labelName = split < 0 ? name : name.Substring(0, split);
            string wanted = split < 0 ? "" : name.Substring(split + 1);
            Func<string> reading = () => {
                Transform target = Find(labelName, false);
                UITextWidget label = target != null ? target.GetComponentInChildren<UITextWidget>() : null;
                GameTextLabel keyed = label == null && target != null ? target.GetComponentInChildren<GameTextLabel>() : null;
                return label != null ? label.Text : keyed != null ? keyed.GetText() : null;
            };
            yield return StartCoroutine(Until(() => reading() == wanted, 60));
            result = reading() == wanted ? "ok" : "timed out [" + (reading() ?? "none") + "]";
            yield return StartCoroutine(Settle(3));
        }
        else if (verb == "shown")
        {
            // A game text label's text as it is drawn: its placeholders
            // filled with the values it was given.
            Transform target = Find(name, false);
            GameTextLabel keyed = target != null ? target.GetComponentInChildren<GameTextLabel>() : null;
            Log("shown " + name + " [" + (keyed != null ? (keyed.GetProcessedText() ?? "").Replace("\n", "|") : "") + "]");
            result = keyed != null ? "ok" : "none";
        }
        else if (verb == "coins")
        {
            // The record's coins, the balance home shows.
            PlayerProfile profile = PlayerSession.Profile;
            Log("coins " + name + " " + (profile != null ? profile.GetCoins().ToString() : "none"));
            result = profile != null ? "ok" : "none";
        }
        else if (verb == "image")
        {
            // The picture an image shows (the level pictures, the marks).
            Transform target = Find(name, false);
            UIImageWidget image = target != null ? target.GetComponent<UIImageWidget>() : null;
            Log("image " + name + " [" + (image != null ? image.GetImageName() : "") + "]");
            result = image != null ? "ok" : "none";
        }
        else if (verb == "typeblanks")
        {
            // A typed text of blanks only (a step's name is trimmed).
            UITextEntry entry = lastTapped != null ? lastTapped.GetComponent<UITextEntry>() : null;
            if (entry != null)
                entry.SetText("   ");
            result = entry != null ? "typed blanks into " + entry.name : "no entry tapped";
            yield return StartCoroutine(Settle(3));
        }
        else if (verb == "type")
        {
            // The walk's taps reach a text entry's trigger, not the pointer
            // press that opens the keyboard: the text is put into the tapped
            // entry as a finished keyboard entry leaves it.
            UITextEntry entry = lastTapped != null ? lastTapped.GetComponent<UITextEntry>() : null;
            if (entry != null)
                entry.SetText(name);
            result = entry != null ? "typed into " + entry.name + " [" + entry.GetText() + "]" : "no entry tapped";
            yield return StartCoroutine(Settle(3));
        }
        else if (verb == "typeshown")
        {
            // The number a label of the front shows (a typed code's prompt
            // ends with it), put into the tapped entry as the player types
            // what they read.
            Transform target = Find(name, false);
            UITextWidget label = target != null ? target.GetComponentInChildren<UITextWidget>() : null;
            GameTextLabel keyed = label == null && target != null ? target.GetComponentInChildren<GameTextLabel>() : null;
            string shown = label != null ? label.Text : keyed != null ? keyed.GetText() : "";
            int end = (shown ?? "").Length;
            while (end > 0 && !char.IsDigit(shown[end - 1]))
                --end;
            int start = end;
            while (start > 0 && char.IsDigit(shown[start - 1]))
                --start;
            string digits = end > start ? shown.Substring(start, end - start) : "";
            UITextEntry entry = lastTapped != null ? lastTapped.GetComponent<UITextEntry>() : null;
            if (entry != null && digits.Length > 0)
                entry.SetText(digits);
            result = entry == null ? "no entry tapped" : digits.Length == 0 ? "no number shown by " + name : "typed into " + entry.name + " [" + entry.GetText() + "]";
            yield return StartCoroutine(Settle(3));
        }
        else if (verb == "seen")
        {
            yield return StartCoroutine(Until(() => Shows(name) != null, 60));
            yield return StartCoroutine(Settle(3));
            Transform line = Shows(name);
            result = line != null ? "ok" : "timed out";
            if (line != null)
                Log("seen " + name + " at " + ScreenRectAround(line, 0, 0));
        }
        else if (verb == "richlines")
        {
            // How the rich text that holds the named text is laid out: each
            // line's chunks as text@x+width, lines parted by '|'.
            UIRichTextLabel rich = null;
            foreach (GameObject front in Fronts())
                foreach (UIRichTextLabel label in front.GetComponentsInChildren<UIRichTextLabel>())
                    if (rich == null && label.gameObject.activeInHierarchy && label.Text != null && label.Text.Contains(name))
                        rich = label;
            List<string> rows = new List<string>();
            if (rich != null && rich.layout != null)
                foreach (HtMarkup.MarkupLine laid in rich.layout.Lines)
                {
                    List<string> chunks = new List<string>();
                    foreach (HtMarkup.MarkupChunk chunk in laid.Chunks)
                        chunks.Add(chunk + "@" + chunk.X + "+" + chunk.Width);
                    rows.Add(string.Join(" ", chunks.ToArray()));
                }
            Log("richlines " + name + " [" + string.Join("|", rows.ToArray()) + "]");
            result = rich != null ? "ok" : "none";
        }
        else if (verb == "click")
        {
            yield return StartCoroutine(Until(() => Find(name, true) != null && ProbeSteps.TransitionEnded(), 30));
            Transform target = Find(name, true);
            result = target != null ? ClickCentre(target) : "no " + name;
            yield return StartCoroutine(Settle(20));
        }
        else if (verb == "drawn")
        {
            Transform target = Find(name, false);
            UITextEntry entry = target != null ? target.GetComponent<UITextEntry>() : null;
            UITextWidget label = entry != null ? entry.label : target != null ? target.GetComponentInChildren<UITextWidget>() : null;
            Log("drawn " + name + " [" + (label != null ? (label.GetLayoutText() ?? "").Replace("\n", "|") : "") + "]");
            result = label != null ? "ok" : "none";
        }
        else if (verb == "ticked")
        {
            Transform target = Find(name, false);
            UITickBox box = target != null ? target.GetComponent<UITickBox>() : null;
            Log("ticked " + name + " " + (box != null ? box.IsChecked.ToString() : "none") + " mark " +
                (box != null && box.checkMark != null ? N(box.checkMark.GetAlpha()) : "none"));
            result = box != null ? "ok" : "none";
        }
        else if (verb == "opentwice")
        {
            // Two opens of one screen path in one frame, as two quick taps
            // on its button make them while its bundle still downloads:
            // the loader's index names the screen in a bundle held in its
            // download for a few frames, after which the loader takes the
            // kit's prefab from the built-in resources, as it does for a
            // bundle that brought nothing. Logged: whether the first was
            // still loading when the second came, the copies of the screen
            // the stack holds once both are answered, and whether both
            // answers name the one screen.
            AssetLoader loader = AssetLoader.Instance();
            string key = AssetLoader.KeyPrefix + ScreenStack.ScreenFolder + name;
            BundleRecord held = new BundleRecord();
            held.name = "held_download";
            held.downloading = true;
            BundleTypeEntry heldEntry = new BundleTypeEntry();
            heldEntry.bundleName = held.name;
            heldEntry.kind = typeof(GameObject).FullName;
            BundleAssetEntry entry = new BundleAssetEntry();
            entry.Add(heldEntry);
            loader.bundles[held.name] = held;
            loader.assetIndex[key] = entry;
            int source = GameConfig.Instance.assetSource;
            GameConfig.Instance.assetSource = 2;
            GameObject first = null, second = null;
            bool firstCalled = false, secondCalled = false;
            stack.OpenWithCallback(name, s => { first = s; firstCalled = true; });
            stack.OpenWithCallback(name, s => { second = s; secondCalled = true; });
            bool loadingThen = !firstCalled && !secondCalled;
            yield return StartCoroutine(Frames(3));
            held.downloading = false;
            yield return StartCoroutine(Until(() => firstCalled && secondCalled, 30));
            loader.assetIndex.Remove(key);
            loader.bundles.Remove(held.name);
            GameConfig.Instance.assetSource = source;
            yield return StartCoroutine(Until(() => ProbeSteps.TransitionEnded(), 30));
            yield return StartCoroutine(Settle(10));
            string screenName = name.Substring(name.LastIndexOfAny(new[] { '/', '\\' }) + 1);
            int copies = 0;
            foreach (GameObject screen in stack.screens)
                if (screen != null && screen.name == screenName)
                    ++copies;
            Log("opened twice " + screenName + " loading " + loadingThen + " answered " + (firstCalled && secondCalled) + " copies " + copies +
                " same " + (first != null && first == second));
            result = firstCalled && secondCalled ? "ok" : "timed out";
        }
        else if (verb == "release")
        {
            UICamera.SetSelection(null);
            yield return StartCoroutine(Settle(5));
            result = "ok";
        }
        else
            result = "unknown step";
        GameObject now = stack.Top();
        Log("tap " + n + " " + step + " -> " + result + " top " + (now != null ? now.name : "none"));
    }

    // The texts the shown labels and rich-text lines under an object show,
    // each in brackets (line breaks as "|"). A text entry's label is left
    // out: it holds what was typed (a password, a card's codes), which is
    // never logged.
    static string ShownTexts(GameObject root)
    {
        if (root == null)
            return "";
        HashSet<UITextWidget> typed = new HashSet<UITextWidget>();
        foreach (UITextEntry entry in root.GetComponentsInChildren<UITextEntry>())
            if (entry.label != null)
                typed.Add(entry.label);
        System.Text.StringBuilder texts = new System.Text.StringBuilder();
        foreach (UITextWidget label in root.GetComponentsInChildren<UITextWidget>())
            if (label.gameObject.activeInHierarchy && !string.IsNullOrEmpty(label.Text) && !typed.Contains(label))
                texts.Append("[").Append(label.Text.Replace("\n", "|")).Append("]");
        foreach (UIRichTextLabel line in root.GetComponentsInChildren<UIRichTextLabel>())
            if (line.gameObject.activeInHierarchy && !string.IsNullOrEmpty(line.Text))
                texts.Append("[").Append(line.Text.Replace("\n", "|")).Append("]");
        return texts.ToString();
    }

    // A screen coordinate with one decimal.
    static string F(float v) { return v.ToString("F1", System.Globalization.CultureInfo.InvariantCulture); }
}
