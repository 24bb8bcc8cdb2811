using System;
using KorvaEngine;

// The base of the toolkit's tweens: behaviours that move one property of
// their object from a start value to an end value over a duration. The base
// owns the timing (start delay, pass duration, play style, direction, real
// or scaled time), the easing, an optional curve applied after easing, and
// the finish notification; each tween class writes its property in
// ApplyFactor.
public abstract class UITweener : UIRealTimeBehaviour
{
    public enum Easing
    {
        Straight = 0,
        SlowStart = 1,
        SlowEnd = 2,
        SlowBoth = 3,
        BounceStart = 4,
        BounceEnd = 5
    }

    public enum PlayStyle
    {
        Single = 0,
        Repeat = 1,
        BackAndForth = 2
    }

    public Action<UITweener> finishCallback;
    public AnimationCurve curve = DefaultCurve();
    public GameObject finishReceiver;
    public string finishMessage;
    public Easing easing = Easing.Straight;
    public PlayStyle playStyle = PlayStyle.Single;
    public bool useRealTime = true;
    public float startDelay;
    public float passDuration = 1f;
    public bool sharpEasing;
    public int group;

    bool startFixed;
    float moveStartTime;
    float stepForDuration;
    float stepPerSecond = 1f;
    float progress;

    // The straight line from (0, 0) to (1, 1).
    internal static AnimationCurve DefaultCurve()
    {
        return new AnimationCurve(new Keyframe(0f, 0f, 0f, 1f), new Keyframe(1f, 1f, 1f, 0f));
    }

    public float StepPerSecond
    {
        get
        {
            // A new duration drops the sign: the tween then runs forwards.
            if (passDuration != stepForDuration)
            {
                stepForDuration = passDuration;
                stepPerSecond = UITweenMath.StepFor(passDuration);
            }
            return stepPerSecond;
        }
    }

    public float Progress { get { return progress; } }

    public bool StartFixed { get { return startFixed; } }

    public float MoveStartTime { get { return moveStartTime; } }

    public int RunSign { get { return stepPerSecond < 0f ? -1 : 1; } }

    public abstract void ApplyFactor(float value, bool finished);

    public void ApplyAtProgress(float at, bool finished)
    {
        float v = UITweenMath.Ease(at, easing, sharpEasing);
        ApplyFactor(curve != null ? curve.Evaluate(v) : v, finished);
    }

    public void Run(bool forward)
    {
        stepPerSecond = Mathf.Abs(StepPerSecond);
        if (!forward)
            stepPerSecond = -stepPerSecond;
        enabled = true;
    }

    public void Rewind()
    {
        startFixed = false;
        progress = stepPerSecond < 0f ? 1f : 0f;
        ApplyAtProgress(progress, false);
    }

    public void Flip()
    {
        if (progress > 0f)
            stepPerSecond = -StepPerSecond;
        else
            stepPerSecond = Mathf.Abs(StepPerSecond);
        enabled = true;
    }

    // The object's tween of class T (added when it has none), reset for a
    // fresh single forward pass; easing, delay, time base and group stay.
    internal static T StartOn<T>(GameObject go, float duration) where T : UITweener
    {
        T t = go.GetComponent<T>();
        if (t == null)
            t = go.AddComponent<T>();
        t.startFixed = false;
        t.passDuration = duration;
        t.progress = 0f;
        t.stepPerSecond = Mathf.Abs(t.stepPerSecond);
        t.playStyle = PlayStyle.Single;
        t.curve = DefaultCurve();
        t.finishReceiver = null;
        t.finishMessage = null;
        t.finishCallback = null;
        t.enabled = true;
        return t;
    }

    void Start()
    {
        BeginRealTime();
        Update();
    }

    void Update()
    {
        float elapsed = useRealTime ? AdvanceRealTime() : Time.deltaTime;
        float now = useRealTime ? GetRealTime() : Time.time;
        Advance(elapsed, now);
    }

    void OnDisable() { startFixed = false; }

    // One frame of the tween at the given time and step (what the update
    // runs with the real-time or the game clock).
    public void Advance(float elapsed, float now)
    {
        if (!startFixed)
        {
            startFixed = true;
            moveStartTime = now + startDelay;
        }
        if (now < moveStartTime)
            return;
        float step = StepPerSecond;
        if (UITweenMath.StepProgress(ref progress, ref stepPerSecond, step, elapsed, playStyle))
        {
            ApplyAtProgress(progress, true);
            if (finishCallback != null)
                finishCallback(this);
            if (finishReceiver != null && !string.IsNullOrEmpty(finishMessage))
                finishReceiver.SendMessage(finishMessage, this, SendMessageOptions.DontRequireReceiver);
            if ((progress == 1f && stepPerSecond > 0f) || (progress == 0f && stepPerSecond < 0f))
                enabled = false;
        }
        else
            ApplyAtProgress(progress, false);
    }
}
