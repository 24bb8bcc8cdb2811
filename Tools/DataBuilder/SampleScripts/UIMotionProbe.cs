using System;
using System.Collections.Generic;
using KorvaEngine;
using Object = KorvaEngine.Object;

// A test playback of a key-frame animation: named states with times, lengths
// and speeds, and a log of the plays and samples the driver asks for.
public class ProbePlayback : UIAnimationPlayback
{
    public string[] names = { "open" };
    public float[] times = { 0f };
    public float[] lengths = { 1f };
    public float[] speeds = { 1f };
    public bool playing;
    public bool componentEnabled = true;
    public int samples;
    public List<string> plays = new List<string>();

    public override bool Enabled { get { return componentEnabled; } set { componentEnabled = value; } }
    public override bool IsPlaying() { return playing; }
    public override bool IsPlaying(string clip) { return playing; }
    public override void Play() { playing = true; plays.Add("(default)"); }
    public override void Play(string clip) { playing = true; plays.Add(clip); }
    public override void Sample() { ++samples; }
    public override int StateCount { get { return names.Length; } }
    public override string StateName(int state) { return names[state]; }
    public override float GetTime(int state) { return times[state]; }
    public override void SetTime(int state, float time) { times[state] = time; }
    public override float GetLength(int state) { return lengths[state]; }
    public override float GetSpeed(int state) { return speeds[state]; }
    public override void SetSpeed(int state, float speed) { speeds[state] = speed; }
}

// Runs the UI toolkit's motion, layout and tick-box behaviours in the player
// and checks them, one suite at a time, on a virtual clock where the timing
// matters (the tweens', springs' and update manager's steps are driven with
// exact times) and over real frames at a time scale of 0 where the engine's
// own stepping matters. Prints "UIMotionProbe FAILED: ..." for each failed
// check and "UIMotionProbe suites: P passed, F failed" once at the end.
public partial class UIMotionProbe : MonoBehaviour
{
    public const int CheckFrame = 10;

    int m_Passed;
    int m_Failed;
    int m_Errors;
    List<string> m_ErrorLines = new List<string>();
    List<string> m_Trace = new List<string>();

    // Objects the later frames look at.
    UIPositionTween m_RealTween;
    UIPositionTween m_ScaledTween;
    GameObject m_DoomedLater;
    UIChildLayout m_Grid;
    UIChildLayout m_EarlyGrid;
    UITableLayout m_Table;
    int m_TableRelayouts;
    UIScreenScaler m_Scaler;
    UIScreenScaler m_LegacyScaler;
    UIScreenAnchor m_OnceAnchor;
    UIAreaFitter m_PanelFitter;
    UIAreaFitter m_CameraFitter;
    UITickBox[] m_Radio;
    UITickBox m_Loose;
    Behaviour m_EnabledByBox;
    GameObject m_ActivatedByBox;
    int m_EnablerCalls;
    float m_StartRealTime;
    float m_ScaledProgress;
    float m_ScaledTime;

    // The press feedback and trigger suites (UIMotionProbeControls.cs).
    partial void ControlSuites();
    partial void ControlChecks();

    void Check(bool condition, string what)
    {
        if (condition)
            ++m_Passed;
        else
        {
            ++m_Failed;
            Console.WriteLine("UIMotionProbe FAILED: " + what);
        }
    }

    void Near(float expected, float actual, string what)
    {
        Check(Mathf.Abs(expected - actual) < 1e-3f, what + ": expected " + expected + ", got " + actual);
    }

    void NearV(Vector3 expected, Vector3 actual, string what)
    {
        Check((expected - actual).sqrMagnitude < 1e-6f, what + ": expected " + expected + ", got " + actual);
    }

    void Same(string expected, string actual, string what)
    {
        Check(expected == actual, what + ": expected \"" + expected + "\", got \"" + actual + "\"");
    }

    string TraceText()
    {
        string s = string.Join(",", m_Trace.ToArray());
        m_Trace.Clear();
        return s;
    }

    void OnLog(string condition, string stackTrace, LogType type)
    {
        if (type == LogType.Error || type == LogType.Warning)
        {
            ++m_Errors;
            m_ErrorLines.Add(condition);
        }
    }

    int LogsContaining(string text)
    {
        int n = 0;
        for (int i = 0; i < m_ErrorLines.Count; ++i)
            if (m_ErrorLines[i].Contains(text))
                ++n;
        return n;
    }

    void RunSuite(string name, Action suite)
    {
        try
        {
            suite();
        }
        catch (Exception e)
        {
            ++m_Failed;
            Console.WriteLine("UIMotionProbe FAILED: the " + name + " suite threw " + e);
        }
    }

    static GameObject Child(GameObject parent, string name)
    {
        GameObject go = new GameObject(name);
        if (parent != null)
            go.transform.parent = parent.transform;
        go.transform.localPosition = Vector3.zero;
        go.transform.localScale = Vector3.one;
        return go;
    }

    void Start()
    {
        m_StartRealTime = Time.realtimeSinceStartup;
        Application.RegisterLogCallback(OnLog);
        RunSuite("update manager", UpdateManagerSuite);
        RunSuite("tween timing", TweenTimingSuite);
        RunSuite("tween classes", TweenClassSuite);
        RunSuite("springs", SpringSuite);
        RunSuite("animation driver", AnimationDriverSuite);
        RunSuite("engine animation driver", EngineAnimationDriverSuite);
        RunSuite("layouts", LayoutSuite);
        RunSuite("screen", ScreenSuite);
        RunSuite("tick box", TickBoxSuite);
        ControlSuites();
        RunSuite("real time", RealFramesSetUp);
    }

    // --- the update manager on a virtual clock ---

    class Recorder
    {
        public List<string> trace;
        public string name;
        public void Call(float elapsed) { trace.Add(name); }
    }

    Action<float> Recorded(string name)
    {
        Recorder r = new Recorder();
        r.trace = m_Trace;
        r.name = name;
        return r.Call;
    }

    void UpdateManagerSuite()
    {
        UpdateManager m = UpdateManager.Shared;
        Check(m != null && m.gameObject.name == UpdateManager.ObjectName, "the manager makes its own object on first use");
        GameObject owners = Child(null, "Owners");
        Behaviour a = owners.AddComponent<UIChildLayout>();
        Behaviour b = owners.AddComponent<UITableLayout>();
        Action<float> five = Recorded("5"), one = Recorded("1"), three = Recorded("3"), zero = Recorded("0");
        UpdateManager.RegisterRealTime(a, 5, five);
        UpdateManager.RegisterRealTime(a, 1, one);
        UpdateManager.RegisterRealTime(b, 3, three);
        UpdateManager.RegisterRealTime(a, 3, three);
        Check(m.RealTimeCount == 3, "the same callback twice keeps one entry: " + m.RealTimeCount);
        // Virtual times ahead of the real clock; the manager's own start (in
        // the next frame) takes the real clock up again.
        float t = 100f;
        m.RealtimeTickAt(t);
        Same("1,3,5", TraceText(), "orders 5, 1 and 3 run as 1, 3, 5");
        m.RealtimeTickAt(t + 0.0009f);
        Same("", TraceText(), "steps closer than 1 ms do nothing");
        m.RealtimeTickAt(t + 0.0011f);
        Same("1,3,5", TraceText(), "a step 1.1 ms later runs");
        Near(t + 0.0011f, m.LastRealTime, "the last real time");
        // Order 0 is appended without sorting: it runs first.
        UpdateManager.RegisterRealTime(a, 0, zero);
        m.RealtimeTickAt(t + 1f);
        Same("0,1,3,5", TraceText(), "an order-0 entry runs before the sorted ones");
        b.enabled = false;
        m.RealtimeTickAt(t + 2f);
        Same("0,1,5", TraceText(), "a disabled owner is skipped");
        Check(m.RealTimeCount == 4, "and kept");
        b.enabled = true;
        Object.DestroyImmediate(b);
        m.RealtimeTickAt(t + 3f);
        Same("0,1,5", TraceText(), "a destroyed owner's entry is gone");
        Check(m.RealTimeCount == 3, "and removed: " + m.RealTimeCount);
        // An owner-less entry always runs; a late update is its own list.
        UpdateManager.RegisterLateUpdate(null, 0, Recorded("late"));
        Check(m.LateUpdateCount == 1 && m.RealTimeCount == 3, "late updates go to their own list");
        Object.DestroyImmediate(owners);
        m.RealtimeTickAt(t + 4f);
        Same("", TraceText(), "every owned entry went with its owner");
        Check(m.RealTimeCount == 0, "the real-time list is empty");

        // A callback that runs a step of its own inside the run removes the
        // entries of owners it destroyed; the outer run then skips the
        // indices past the list's new end instead of failing, and goes on
        // with the entries still below them (here the callback itself).
        GameObject doomed = Child(null, "DoomedOwners");
        Behaviour d1 = doomed.AddComponent<UIChildLayout>();
        Behaviour d2 = doomed.AddComponent<UITableLayout>();
        GameObject killerOwner = Child(null, "KillerOwner");
        Behaviour k = killerOwner.AddComponent<UIChildLayout>();
        UpdateManager.RegisterRealTime(d1, 0, Recorded("d1"));
        UpdateManager.RegisterRealTime(d2, 0, Recorded("d2"));
        bool nested = false;
        Action<float> killer = delegate(float elapsed) {
            m_Trace.Add("killer");
            if (nested)
                return;
            nested = true;
            Object.DestroyImmediate(doomed);
            m.RealtimeTickAt(t + 5.5f);
        };
        UpdateManager.RegisterRealTime(k, 0, killer);
        m.RealtimeTickAt(t + 5f);
        Same("killer,killer,killer", TraceText(),
             "outer run, inner run, then the outer run's index 0, where the killer now stands");
        Check(m.RealTimeCount == 1, "the destroyed owners' entries are gone: " + m.RealTimeCount);
        Object.DestroyImmediate(killerOwner);
        m.RealtimeTickAt(t + 6f);
        Check(m.RealTimeCount == 0 && TraceText() == "", "and the killer's goes with its owner");

        // A delayed destroy waits for real time, also at a time scale of 0
        // (checked over real frames).
        m_DoomedLater = Child(null, "DoomedLater");
        UpdateManager.DestroyLater(m_DoomedLater, 0.05f);
        Check(m.DestroyCount == 1, "a positive delay queues the destroy");
        GameObject now = Child(null, "DoomedNow");
        UpdateManager.DestroyLater(now, 0f);
        Check(m.DestroyCount == 1, "no delay destroys through the deferred destroy");
        UpdateManager.DestroyLater(null, 1f);
        Check(m.DestroyCount == 1, "a null object is ignored");
    }

    // --- the tween base on a virtual clock ---

    void OnProbeTweenFinished(UITweener t) { m_Trace.Add("message " + t.GetType().Name); }

    void TweenTimingSuite()
    {
        // A 0.4 s tween with a 0.3 s start delay, stepped in whole
        // milliseconds: nothing before 0.3 s, then 0.4 s of movement.
        GameObject go = Child(null, "Timed");
        UIPositionTween t = go.AddComponent<UIPositionTween>();
        t.startDelay = 0.3f;
        t = UIPositionTween.Launch(go, 0.4f, new Vector3(100f, 0f, 0f));
        Check(t.enabled && t.startDelay == 0.3f, "launch keeps the delay and enables the tween");
        t.finishCallback = delegate(UITweener w) { m_Trace.Add("callback"); };
        t.finishReceiver = gameObject;
        t.finishMessage = "OnProbeTweenFinished";
        // (elapsed, time) pairs: at the fixed start 20.3 it moves by its own
        // millisecond, 0.3 s in the tween stands at 75, 0.399 s in at 99.75,
        // and the step past 0.4 s ends it.
        float delay = t.startDelay;
        float[] steps = { 0f, 0.299f, 0.001f, 0.1f, 0.199f, 0.099f, 0.002f };
        float[] times = { 20f, 20.299f, 20f + delay, 20.4f, 20.6f, 20.7f, 20.71f };
        for (int i = 0; i < steps.Length; ++i)
        {
            t.Advance(steps[i], times[i]);
            m_Trace.Add(Mathf.Round(go.transform.localPosition.x * 4f) / 4f + (t.enabled ? "" : " off"));
        }
        Same("0,0,0.25,25.25,75,99.75,callback,message UIPositionTween,100 off", TraceText(),
             "the 0.3 s delay against the 0.4 s pass");
        Check(t.MoveStartTime == 20f + delay, "the move starts at the fixed time: " + t.MoveStartTime);

        // A reversed tween whose duration changes runs forwards again.
        t.Run(false);
        Check(t.RunSign == -1, "run backwards");
        t.passDuration = 2f;
        Check(t.StepPerSecond == 0.5f && t.RunSign == 1, "a new duration runs forwards");

        // Back and forth turns at the ends; repeat wraps.
        t.playStyle = UITweener.PlayStyle.BackAndForth;
        t.passDuration = 1f;
        t.Rewind();
        Check(t.Progress == 0f && !t.StartFixed, "rewind goes back to the start");
        t.Advance(0f, 50f);
        t.Advance(1.25f, 51.25f);
        Check(t.Progress == 0.75f && t.RunSign == -1, "back and forth at 1.25 comes to 0.75 and turns: " + t.Progress);
        t.Flip();
        Check(t.RunSign == 1 && t.enabled, "flip turns a moving tween round");

        // A duration of 0 ends in the first step with any time.
        t = UIPositionTween.Launch(go, 1f, new Vector3(10f, 0f, 0f));
        t.passDuration = 0f;
        t.startDelay = 0f;
        t.Advance(0f, 60f);
        Check(t.enabled, "no time, no end");
        t.Advance(0.002f, 60.002f);
        Check(!t.enabled && go.transform.localPosition.x == 10f, "duration 0 ends in the first step with time");

        // Easing and the curve are applied on the way.
        t = UIPositionTween.Launch(go, 1f, new Vector3(100f, 0f, 0f));
        t.fromValue = Vector3.zero;
        t.easing = UITweener.Easing.SlowStart;
        t.ApplyAtProgress(0.5f, false);
        Near(29.289f, go.transform.localPosition.x, "slow start at half way");
        t.curve = AnimationCurve.Linear(0f, 0f, 1f, 0.5f);
        t.ApplyAtProgress(1f, false);
        Near(50f, go.transform.localPosition.x, "the curve after the easing");
        t.curve = null;
        t.easing = UITweener.Easing.Straight;
        t.ApplyAtProgress(0.25f, false);
        Near(25f, go.transform.localPosition.x, "no curve: the eased value itself");
        Object.DestroyImmediate(go);
    }

    // --- the tween classes ---

    void TweenClassSuite()
    {
        GameObject w = Child(null, "AlphaWidget");
        UIWidget widget = w.AddComponent<UIWidget>();
        int callbacks = 0;
        UIAlphaTween alpha = UIAlphaTween.Launch(w, 0f, 0f);
        alpha.finishCallback = delegate(UITweener x) { ++callbacks; };
        Check(widget.GetAlpha() == 0f && !alpha.enabled && callbacks == 0,
              "an alpha launch of duration 0 sets the alpha at once and stays off");
        GameObject p = Child(null, "AlphaPanel");
        UIWidgetPanel panel = p.AddComponent<UIWidgetPanel>();
        Child(p, "Below").AddComponent<UIWidget>();
        UIAlphaTween.Launch(p, 0f, 0.25f);
        Check(panel.GetAlpha() == 0.25f, "an alpha tween on a panel fades the panel");

        GameObject lit = Child(null, "Lit");
        UIWidget litWidget = lit.AddComponent<UIWidget>();
        Light light = lit.AddComponent<Light>();
        UIColorTween colour = UIColorTween.Launch(lit, 0f, new Color(0.25f, 0.5f, 1f, 1f));
        Check(litWidget.GetColor() == new Color(0.25f, 0.5f, 1f, 1f) && light.color == new Color(0.25f, 0.5f, 1f, 1f) &&
                  light.enabled,
              "a colour tween writes both the widget and the light");
        colour.SetCurrent(new Color(0.003f, 0.003f, 0.003f, 1f));
        Check(!light.enabled, "an all but black colour switches the light off");
        colour.SetCurrent(Color.red);
        Check(light.enabled, "and a colour switches it on again");

        GameObject turn = Child(null, "Turn");
        UIRotationTween rot = UIRotationTween.Launch(turn, 1f, Quaternion.Euler(0f, 0f, 90f));
        rot.ApplyAtProgress(0.5f, false);
        Near(45f, turn.transform.localRotation.eulerAngles.z, "rotation half way");
        UIScaleTween grow = UIScaleTween.Launch(turn, 1f, new Vector3(2f, 2f, 2f));
        grow.relayoutParent = true;
        grow.ApplyAtProgress(0.5f, false);
        NearV(new Vector3(1.5f, 1.5f, 1.5f), turn.transform.localScale, "scale half way");
        Check(!grow.relayoutParent, "no table above: the scale tween stops asking for a relayout");

        GameObject tableRoot = Child(null, "GrowTable");
        UITableLayout table = tableRoot.AddComponent<UITableLayout>();
        GameObject cell = Child(tableRoot, "Cell");
        UIScaleTween cellGrow = UIScaleTween.Launch(cell, 1f, new Vector3(2f, 2f, 1f));
        cellGrow.relayoutParent = true;
        cellGrow.ApplyAtProgress(1f, false);
        Check(cellGrow.relayoutParent && table.relayoutPending, "a table above is asked to relayout");

        GameObject cam = Child(null, "TweenCamera");
        Camera camera = cam.AddComponent<Camera>();
        camera.cullingMask = 0;
        camera.fieldOfView = 40f;
        UIFieldOfViewTween fov = UIFieldOfViewTween.Launch(cam, 1f, 60f);
        fov.ApplyAtProgress(0.5f, false);
        Near(50f, camera.fieldOfView, "field of view half way");
        camera.orthographicSize = 2f;
        UIOrthoSizeTween.Launch(cam, 0f, 4f);
        Near(4f, camera.orthographicSize, "orthographic size at once");

        GameObject from = Child(null, "From"), to = Child(null, "To"), mover = Child(null, "Mover");
        from.transform.position = new Vector3(0f, 0f, 0f);
        to.transform.position = new Vector3(10f, 20f, 0f);
        to.transform.localScale = new Vector3(3f, 3f, 3f);
        UITransformTween tt = UITransformTween.Launch(mover, 1f, from.transform, to.transform);
        tt.parentWhenFinished = true;
        tt.ApplyAtProgress(0.5f, false);
        NearV(new Vector3(5f, 10f, 0f), mover.transform.position, "transform tween half way");
        NearV(new Vector3(2f, 2f, 2f), mover.transform.localScale, "transform tween scale half way");
        tt.ApplyAtProgress(1f, true);
        Check(mover.transform.parent == to.transform, "finished, it is parented under the end transform");

        int before = LogsContaining("UIVolumeTween: the object has no audio source");
        GameObject mute = Child(null, "NoSource");
        UIVolumeTween vol = UIVolumeTween.Launch(mute, 1f, 0.5f);
        vol.ApplyAtProgress(0.5f, false);
        Check(!vol.enabled && LogsContaining("UIVolumeTween: the object has no audio source") == before + 1,
              "a volume tween without an audio source logs one error and stops");

        Object.DestroyImmediate(w);
        Object.DestroyImmediate(p);
        Object.DestroyImmediate(lit);
        Object.DestroyImmediate(turn);
        Object.DestroyImmediate(tableRoot);
        Object.DestroyImmediate(cam);
        Object.DestroyImmediate(from);
        Object.DestroyImmediate(to);
        Object.DestroyImmediate(mute);
    }

    // --- springs ---

    void SpringSuite()
    {
        GameObject go = Child(null, "Spring");
        SpringPosition sp = SpringPosition.Launch(go, new Vector3(500f, 0f, 0f), 10f);
        int arrivals = 0;
        sp.finishCallback = delegate(SpringPosition s) { ++arrivals; };
        sp.Step(0.016f);
        Near(0.5f, sp.SettleDistance, "the settle distance is a thousandth of the way");
        float lastGap = 500f;
        bool sawGapAboveSettle = false;
        for (int i = 0; i < 2000 && sp.enabled; ++i)
        {
            lastGap = 500f - go.transform.localPosition.x;
            if (lastGap > 0.5f)
                sawGapAboveSettle = true;
            sp.Step(0.016f);
        }
        Check(!sp.enabled && go.transform.localPosition.x == 500f && arrivals == 1 && sawGapAboveSettle,
              "a spring 500 away lands exactly on its goal and stops: " + go.transform.localPosition.x);
        // A relaunch while moving keeps the first journey's settle distance.
        go.transform.localPosition = Vector3.zero;
        sp = SpringPosition.Launch(go, new Vector3(100f, 0f, 0f), 10f);
        sp.Step(0.016f);
        float settle = sp.SettleDistance;
        sp.finishCallback = delegate(SpringPosition x) { ++arrivals; };
        sp = SpringPosition.Launch(go, new Vector3(1000f, 0f, 0f), 10f);
        Check(sp.SettleDistance == settle && sp.finishCallback == null, "a relaunch keeps the settle distance and clears the callback");
        sp.enabled = false;

        // The panel's eased keep-inside springs the content inside on real
        // time; the immediate one moves it and stops the spring.
        GameObject pgo = Child(null, "ClipPanel");
        UIWidgetPanel panel = pgo.AddComponent<UIWidgetPanel>();
        panel.SetClipMode(UIBatchRenderer.ClipMode.HardClip);
        panel.SetClipRect(new Vector4(0f, 0f, 100f, 100f));
        GameObject content = Child(pgo, "Content");
        Bounds bounds = new Bounds(new Vector3(80f, 0f, 0f), new Vector3(20f, 20f, 0f));
        Check(panel.KeepInsideClip(content.transform, ref bounds, false), "content outside the clip must move");
        SpringPosition pull = content.GetComponent<SpringPosition>();
        Check(pull != null && pull.enabled && pull.useRealTime && !pull.inWorldSpace && pull.pull == 13f &&
                  (pull.goal - new Vector3(-40f, 0f, 0f)).sqrMagnitude < 1e-6f && content.transform.localPosition == Vector3.zero,
              "the eased form launches a real-time spring towards the inside");
        bounds = new Bounds(new Vector3(80f, 0f, 0f), new Vector3(20f, 20f, 0f));
        Check(panel.KeepInsideClip(content.transform, ref bounds, true), "immediate moves too");
        NearV(new Vector3(-40f, 0f, 0f), content.transform.localPosition, "the immediate move");
        Check(!pull.enabled && Mathf.Abs(bounds.center.x - 40f) < 1e-4f, "and stops the spring and moves the bounds");

        // The scroll spring moves the panel and its clip the other way.
        pgo.transform.localPosition = Vector3.zero;
        UIScrollSpring scroll = UIScrollSpring.Launch(pgo, new Vector3(200f, 0f, 0f), 10f);
        int arrived = 0;
        scroll.onArrived = delegate { ++arrived; };
        Vector3 before = pgo.transform.localPosition;
        Vector4 clipBefore = panel.GetClipRect();
        scroll.Step(0.016f);
        Vector3 moved = pgo.transform.localPosition - before;
        Vector4 clipAfter = panel.GetClipRect();
        Near(1f, scroll.ArriveDistance, "the arrive distance is half a percent of the journey");
        Near(-moved.x, clipAfter.x - clipBefore.x, "the clip centre moves against the panel");
        for (int i = 0; i < 2000 && scroll.enabled; ++i)
            scroll.Step(0.016f);
        Check(!scroll.enabled && pgo.transform.localPosition.x == 200f && arrived == 1,
              "a 200-unit scroll lands exactly and arrives once");
        Near(-200f, panel.GetClipRect().x, "the clip window stayed in place on screen");
        scroll = UIScrollSpring.Launch(pgo, pgo.transform.localPosition, 10f);
        Check(scroll.onArrived == null, "a launch clears the callback of the earlier journey");
        scroll.onArrived = delegate { ++arrived; };
        scroll.Step(0.016f);
        Check(!scroll.enabled && arrived == 2, "a start on the target arrives at once");

        // The alpha applier writes the widget and the panel.
        GameObject both = Child(null, "Both");
        UIWidgetPanel bothPanel = both.AddComponent<UIWidgetPanel>();
        UIWidget bothWidget = both.AddComponent<UIWidget>();
        UIAlphaApplier applier = both.AddComponent<UIAlphaApplier>();
        applier.alpha = 0.5f;
        applier.Apply();
        Check(bothPanel.GetAlpha() == 0.5f && bothWidget.GetAlpha() == 0.5f, "the alpha applier writes widget and panel");
        UIColorApplier tint = both.AddComponent<UIColorApplier>();
        tint.colour = Color.green;
        tint.Apply();
        Check(bothWidget.GetColor() == Color.green, "the colour applier writes the widget");
        Object.DestroyImmediate(go);
        Object.DestroyImmediate(pgo);
        Object.DestroyImmediate(both);
    }

    // --- the animation driver over a test playback ---

    void OnProbeAnimationEnded(ActiveAnimation a) { m_Trace.Add("ended " + (a != null)); }

    void AnimationDriverSuite()
    {
        GameObject go = Child(null, "Animated");
        ProbePlayback pb = new ProbePlayback();
        pb.times[0] = 1f;
        ActiveAnimation a = ActiveAnimation.LaunchOn(go, null, pb, "open", ActiveAnimation.Direction.Onward,
                                                     ActiveAnimation.StartRule.IgnoreInactive,
                                                     ActiveAnimation.EndRule.DeactivateAfterBackward);
        Check(a != null && a.enabled && !pb.componentEnabled && pb.times[0] == 0f && pb.samples == 1,
              "onward from the end restarts at 0, takes the animation over and samples");
        a.finishCallback = delegate(ActiveAnimation x) { m_Trace.Add("callback"); };
        a.finishReceiver = gameObject;
        a.finishMessage = "OnProbeAnimationEnded";
        a.Step(0f);
        Check(pb.samples == 1, "a step of 0 changes nothing, not even the sampling");
        a.Step(0.5f);
        Check(a.enabled && pb.times[0] == 0.5f && a.IsPlaying(), "half way");
        a.Step(0.6f);
        Same("callback,ended True", TraceText(), "the end is reported once, with the driver as argument");
        Check(!a.enabled && pb.times[0] == 1f && UIToolbox.IsActive(go), "ended onward: stays active");
        a.Step(0.1f);
        Same("", TraceText(), "not reported twice");
        a.PlayClip("open", ActiveAnimation.Direction.Opposite);
        Check(a.PlayedDirection == ActiveAnimation.Direction.Backward && pb.speeds[0] == -1f, "opposite after onward is backward");
        a.Step(1f);
        Check(!UIToolbox.IsActive(go), "ended backward with deactivate-after-backward: deactivated");
        a.PlayClip(null, ActiveAnimation.Direction.Opposite);
        Check(a.PlayedDirection == ActiveAnimation.Direction.Onward && pb.times[0] == 0f, "opposite twice is onward again, from 0");
        Check(ActiveAnimation.LaunchOn(go, null, pb, null, ActiveAnimation.Direction.Onward,
                                       ActiveAnimation.StartRule.IgnoreInactive, ActiveAnimation.EndRule.KeepActive) == null,
              "an inactive object with ignore-inactive plays nothing");
        Check(ActiveAnimation.LaunchOn(go, null, pb, null, ActiveAnimation.Direction.Onward,
                                       ActiveAnimation.StartRule.ActivateFirst, ActiveAnimation.EndRule.KeepActive) != null &&
                  UIToolbox.IsActive(go),
              "activate-first activates the object and plays");
        Object.DestroyImmediate(go);
    }

    // The driver over the engine's own Animation component: a clip made by
    // the script moves the object along x from 0 to 10 in one second.
    void EngineAnimationDriverSuite()
    {
        TraceText(); // what the suites before left
        GameObject go = Child(null, "Engine Animated");
        Animation animation = go.AddComponent<Animation>();
        AnimationClip clip = new AnimationClip();
        clip.SetCurve("", typeof(Transform), "localPosition.x", AnimationCurve.Linear(0f, 0f, 1f, 10f));
        animation.AddClip(clip, "slide");
        Check(UIAnimationPlayback.For(animation) != null, "an engine animation has a playback");
        ActiveAnimation a = ActiveAnimation.Launch(animation, "slide", ActiveAnimation.Direction.Onward);
        Check(a != null && a.enabled && !animation.enabled && animation.IsPlaying("slide"),
              "the driver takes the animation over and plays the clip");
        Check(UIAnimationPlayback.IsPlaying(animation), "the layouts see it play");
        a.finishCallback = delegate(ActiveAnimation x) { m_Trace.Add("engine ended"); };
        a.Step(0.5f);
        Near(5f, go.transform.localPosition.x, "half way through the clip");
        a.Step(0.6f);
        Same("engine ended", TraceText(), "the end is reported once");
        Near(10f, go.transform.localPosition.x, "the clip's end is sampled");
        a.PlayClip("slide", ActiveAnimation.Direction.Backward);
        a.Step(0.25f);
        Near(7.5f, go.transform.localPosition.x, "backward from the end");
        Check(ActiveAnimation.Launch((Animation)null, ActiveAnimation.Direction.Onward) == null, "no animation, no driver");
        Object.DestroyImmediate(go);
    }

    // --- child layouts (arranged at their start, checked later) ---

    void LayoutSuite()
    {
        GameObject grid = Child(null, "Grid");
        for (int i = 0; i < 7; ++i)
            Child(grid, "Cell" + i).transform.localPosition = new Vector3(0f, 0f, i);
        m_Grid = grid.AddComponent<UIChildLayout>();
        m_Grid.perLine = 3;

        GameObject early = Child(null, "EarlyGrid");
        for (int i = 0; i < 3; ++i)
            Child(early, "E" + (2 - i)).transform.localPosition = new Vector3(7f, 7f, 0f);
        Child(early, "Hidden").SetActive(false);
        m_EarlyGrid = early.AddComponent<UIChildLayout>();
        m_EarlyGrid.sortByName = true;
        m_EarlyGrid.ArrangeChildren();
        Check(m_EarlyGrid.relayoutPending && early.transform.GetChild(0).localPosition == new Vector3(7f, 7f, 0f),
              "an arrangement before start only asks for one");

        GameObject table = Child(null, "Table");
        for (int i = 0; i < 3; ++i)
            Child(table, "T" + i);
        m_Table = table.AddComponent<UITableLayout>();
        m_Table.cellMargin = new Vector2(4f, 3f);
        m_Table.onRelayout = delegate { ++m_TableRelayouts; };
    }

    void LayoutChecks()
    {
        float[] x = { 0, 200, 400, 0, 200, 400, 0 }, y = { 0, 0, 0, -200, -200, -200, -400 };
        Transform g = m_Grid.transform;
        bool ok = true;
        for (int i = 0; i < 7; ++i)
            ok &= g.GetChild(i).localPosition == new Vector3(x[i], y[i], i);
        Check(ok, "seven children three to a line fill the grid rows, keeping their z");
        m_Grid.perLine = 0;
        m_Grid.fillOrder = UIChildLayout.FillOrder.FillColumns;
        g.GetChild(1).gameObject.SetActive(false);
        m_Grid.ArrangeChildren();
        Check(g.GetChild(6).localPosition == new Vector3(0f, -1000f, 6f) && g.GetChild(1).localPosition == new Vector3(200f, 0f, 1f),
              "one endless column; an inactive child keeps its place and takes no cell");
        m_Grid.skipInactive = false;
        m_Grid.ArrangeChildren();
        Check(g.GetChild(6).localPosition == new Vector3(0f, -1200f, 6f) && g.GetChild(1).localPosition == new Vector3(0f, -200f, 1f),
              "without the filter it takes a cell like any other");

        Transform e = m_EarlyGrid.transform;
        Check(!m_EarlyGrid.relayoutPending && e.Find("E0").localPosition == Vector3.zero &&
                  e.Find("E1").localPosition == new Vector3(200f, 0f, 0f) && e.Find("E2").localPosition == new Vector3(400f, 0f, 0f),
              "the pending arrangement happened at start, in name order");

        bool piled = true;
        for (int i = 0; i < 3; ++i)
            piled &= m_Table.transform.GetChild(i).localPosition == new Vector3(4f + 8f * i, -3f, 0f);
        Check(piled, "a table of widget-less children piles the cells at the margins in one row");
        Check(m_TableRelayouts == 1, "the table called its relayout callback: " + m_TableRelayouts);
    }

    // --- screen scaler, anchor and area fitter ---

    void ScreenSuite()
    {
        GameObject root = Child(null, "ScreenRoot");
        m_Scaler = root.AddComponent<UIScreenScaler>();
        Check(UIScreenScaler.All.Contains(m_Scaler), "an awake scaler is in the list");
        Check(m_Scaler.ActiveHeightFor(640) == 720 && Mathf.Abs(m_Scaler.GetVirtualPixelFactorForHeight(640) - 1.125f) < 1e-6f,
              "the fixed default on 640 pixels: 720 and 1.125");
        m_Scaler.mode = UIScreenScaler.Mode.ScreenClamped;
        int[] heights = { 240, 768, 2048, 0, 1 };
        int[] active = { 320, 768, 1536, 320, 320 };
        float[] factor = { 320f / 240f, 1f, 0.75f, 160f, 160f };
        for (int i = 0; i < heights.Length; ++i)
        {
            Check(m_Scaler.ActiveHeightFor(heights[i]) == active[i], "active height at " + heights[i]);
            Near(factor[i], m_Scaler.GetVirtualPixelFactorForHeight(heights[i]), "virtual pixel factor at " + heights[i]);
        }
        m_Scaler.mode = UIScreenScaler.Mode.FixedHeight;
        Check(m_Scaler.GetVirtualPixelFactorForHeight(1) == 360f, "a height of 1 counts as 2");
        Check(UIScreenScaler.VirtualPixelFactorFor(Child(null, "Orphan")) == 1f, "no scaler above: factor 1");

        GameObject legacy = new GameObject("LegacyRoot");
        legacy.SetActive(false);
        m_LegacyScaler = legacy.AddComponent<UIScreenScaler>();
        m_LegacyScaler.legacyAuto = true;
        legacy.SetActive(true);
        Check(m_LegacyScaler.mode == UIScreenScaler.Mode.ScreenClamped && !m_LegacyScaler.legacyAuto,
              "a legacy automatic scaler is screen-clamped from its wake-up");

        int errors = LogsContaining(UIScreenScaler.NullArgumentError);
        UIScreenScaler.BroadcastToAllWithArgument("OnProbeBroadcast", null);
        Check(LogsContaining(UIScreenScaler.NullArgumentError) == errors + 1, "a null broadcast argument is refused aloud");

        // A camera size fitter below the scaler is switched off at start.
        GameObject fitted = Child(root, "FittedCamera");
        Camera fc = fitted.AddComponent<Camera>();
        fc.cullingMask = 0;
        fc.orthographicSize = 5f;
        fitted.AddComponent<UICameraSizeFitter>();

        // The anchor on a panel without clipping below the root; the area
        // fitters on a panel and on a camera.
        GameObject pgo = Child(root, "AnchorPanel");
        UIWidgetPanel panel = pgo.AddComponent<UIWidgetPanel>();
        GameObject pinned = Child(pgo, "Pinned");
        m_OnceAnchor = pinned.AddComponent<UIScreenAnchor>();
        m_OnceAnchor.panelContainer = panel;
        m_OnceAnchor.anchorPoint = UIScreenAnchor.Point.UpperRight;
        m_OnceAnchor.runOnce = true;
        GameObject fill = Child(pgo, "Fill");
        m_PanelFitter = fill.AddComponent<UIAreaFitter>();
        m_PanelFitter.fitPanel = panel;
        m_PanelFitter.fitStyle = UIAreaFitter.Style.WidthAndHeight;
        GameObject camFill = Child(root, "CameraFill");
        m_CameraFitter = camFill.AddComponent<UIAreaFitter>();
        m_CameraFitter.viewCamera = fc;
        m_CameraFitter.fitStyle = UIAreaFitter.Style.WidthAndHeight;
    }

    void ScreenChecks()
    {
        float s = 2f / 720f;
        Check(m_Scaler.transform.localScale == new Vector3(s, s, s), "the root is scaled to 2 / the active height");
        Camera fc = m_Scaler.transform.Find("FittedCamera").GetComponent<Camera>();
        Check(!fc.GetComponent<UICameraSizeFitter>().enabled && fc.orthographicSize == 1f && LogsContaining("UIScreenScaler: a camera size fitter") == 1,
              "the fitter below the scaler is off with one warning, the camera at size 1");
        // The non-clipping panel spans the screen in the root's virtual
        // pixels (active height 720).
        float h = 720f, w = Screen.width * 720f / Screen.height;
        Check(m_OnceAnchor == null, "a run-once anchor removes itself after placing");
        Transform pinned = m_Scaler.transform.Find("AnchorPanel/Pinned");
        NearV(new Vector3(Mathf.Round(w * 0.5f), 360f, 0f), pinned.localPosition, "pinned to the upper right of the panel");
        NearV(new Vector3(Screen.width, Screen.height, 1f), m_PanelFitter.transform.localScale,
              "a panel without clipping: the fitter covers the screen");
        NearV(new Vector3(w, h, 1f), m_CameraFitter.transform.localScale, "a camera area in the root's virtual pixels");
    }

    // --- tick boxes ---

    void ToggleChanged(bool on) { m_Trace.Add((UITickBox.current != null ? UITickBox.current.name : "?") + ":" + on); }

    void TickBoxSuite()
    {
        GameObject group = Child(null, "Radio");
        m_Radio = new UITickBox[3];
        for (int i = 0; i < 3; ++i)
        {
            GameObject b = Child(group, "Box" + (i + 1));
            UIWidget mark = Child(b, "Mark").AddComponent<UIWidget>();
            b.SetActive(false);
            m_Radio[i] = b.AddComponent<UITickBox>();
            m_Radio[i].groupWithParent = true;
            m_Radio[i].startChecked = i == 0;
            m_Radio[i].checkMark = mark;
            m_Radio[i].instantMark = i == 2;
            m_Radio[i].notifyTarget = gameObject;
            b.SetActive(true);
        }
        Check(m_Radio[1].groupRoot == group.transform && !m_Radio[1].groupWithParent, "the older setting groups with the parent");
        Check(m_Radio[1].checkMark.GetAlpha() == 0f && m_Radio[0].checkMark.GetAlpha() == 1f, "the marks show the start state at wake-up");
        Check(m_Radio[0].IsChecked && !m_Radio[1].IsChecked && !m_Radio[2].IsChecked,
              "before start each box reads the state it starts in");

        GameObject loose = Child(null, "Loose");
        GameObject target = Child(null, "ActivatedByBox");
        GameObject enabledObject = Child(null, "EnabledByBox");
        m_EnabledByBox = enabledObject.AddComponent<UIChildLayout>();
        m_ActivatedByBox = target;
        loose.SetActive(false);
        m_Loose = loose.AddComponent<UITickBox>();
        m_Loose.startChecked = false;
        UITickBoxEnabler enabler = loose.AddComponent<UITickBoxEnabler>();
        enabler.enableTarget = m_EnabledByBox;
        UITickBoxActivator activator = loose.AddComponent<UITickBoxActivator>();
        activator.activateTarget = target;
        activator.inverted = true;
        loose.SetActive(true);
        Check(!m_Loose.IsChecked && target.activeSelf,
              "a box set to start unchecked reads unchecked before start, and the inverted activator switched on with it keeps its own on");
        m_Loose.onToggled += delegate(bool on) { ++m_EnablerCalls; };
    }

    void TickBoxChecks()
    {
        TraceText();
        m_Radio[1].SendMessage("Clicked");
        Same("Box1:False,Box2:True", TraceText(), "a radio group announces in order: the old one unchecks first");
        Check(!m_Radio[0].IsChecked && m_Radio[1].IsChecked && !m_Radio[2].IsChecked, "exactly one is checked");
        m_Radio[1].SendMessage("Clicked");
        Same("", TraceText(), "clicking the checked member does nothing");
        m_Radio[1].allowNoneInGroup = true;
        m_Radio[1].SendMessage("Clicked");
        Same("Box2:False", TraceText(), "unless none is allowed");
        m_Radio[2].SendMessage("Clicked");
        Check(m_Radio[2].checkMark.GetAlpha() == 1f, "an instant mark shows at once");
        UIAlphaTween fade = m_Radio[1].checkMark.GetComponent<UIAlphaTween>();
        Check(fade != null && fade.passDuration == UITickBox.FadeTime && fade.toValue == 0f, "the others fade their marks in 0.15 s");
        TraceText();

        m_EnablerCalls = 0;
        m_EnabledByBox.enabled = false;
        m_Loose.SendMessage("Clicked");
        Check(m_Loose.IsChecked && m_EnabledByBox.enabled && !m_ActivatedByBox.activeSelf,
              "checked: the enabler switches its target on, the inverted activator deactivates its own");
        m_Loose.SendMessage("Clicked");
        Check(!m_EnabledByBox.enabled && m_ActivatedByBox.activeSelf && m_EnablerCalls == 2,
              "unchecked: both undo it, the loose box may be unchecked");
    }

    // --- real frames at a time scale of 0 ---

    void RealFramesSetUp()
    {
        Time.timeScale = 0f;
        GameObject real = Child(null, "RealTween");
        m_RealTween = UIPositionTween.Launch(real, 0.05f, new Vector3(50f, 0f, 0f));
        GameObject scaled = Child(null, "ScaledTween");
        scaled.AddComponent<UIPositionTween>().useRealTime = false;
        m_ScaledTween = UIPositionTween.Launch(scaled, 0.05f, new Vector3(50f, 0f, 0f));
    }

    void RealFrameChecks()
    {
        Console.WriteLine("UIMotionProbe real time passed " + (Time.realtimeSinceStartup - m_StartRealTime).ToString("0.###") + " s");
        Check(m_RealTween.transform.localPosition.x == 50f && !m_RealTween.enabled, "a real-time tween runs at time scale 0");
        float d = m_RealTween.GetRealDelta() * 1000f;
        Check(Mathf.Abs(d - Mathf.Round(d)) < 1e-3f, "its steps are whole milliseconds: " + d);
        Check(m_ScaledTween.enabled && m_ScaledTween.Progress == m_ScaledProgress && Time.time == m_ScaledTime,
              "a scaled-time tween stands still at time scale 0: progress " + m_ScaledTween.Progress + " against " +
                  m_ScaledProgress);
        Check(m_DoomedLater == null, "a delayed destroy happened on real time at time scale 0");
        Time.timeScale = 1f;
    }

    void Update()
    {
        if (Time.frameCount == 2)
            Check(m_DoomedLater != null, "the delayed destroy waits for its delay");
        if (Time.frameCount == 3)
        {
            // The frame of the launch may still carry game time; from here
            // on the game clock stands.
            m_ScaledProgress = m_ScaledTween.Progress;
            m_ScaledTime = Time.time;
        }
        if (Time.frameCount != CheckFrame)
            return;
        RunSuite("layout checks", LayoutChecks);
        RunSuite("screen checks", ScreenChecks);
        RunSuite("tick box checks", TickBoxChecks);
        RunSuite("real time checks", RealFrameChecks);
        ControlChecks();
        Application.RegisterLogCallback(null);
        Console.WriteLine("UIMotionProbe suites: " + m_Passed + " passed, " + m_Failed + " failed");
    }
}
