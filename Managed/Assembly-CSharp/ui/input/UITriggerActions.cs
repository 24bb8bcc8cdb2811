using System;
using KorvaEngine;

// What starts a trigger's animation or tweens.
public enum UIPlayTrigger
{
    Click = 0,
    HoverAny = 1,
    PressAny = 2,
    HoverIn = 3,
    HoverOut = 4,
    PressDown = 5,
    PressUp = 6,
    ToggleAny = 7,
    ToggleOn = 8,
    ToggleOff = 9,
    DoubleClick = 10,
    SelectAny = 11,
    SelectGained = 12,
    SelectLost = 13
}

// The moments the message and sound triggers share (their When values 0 to
// 4: a click, the pointer coming or going, a press, a release) and what
// each one does at its moment.
public abstract class UIMomentTrigger : MonoBehaviour
{
    bool isHovered;

    protected bool IsHovered { get { return isHovered; } }

    // The trigger's When value.
    protected abstract int Moment { get; }

    protected abstract void Act();

    protected void HoverChanged(bool over)
    {
        if (!enabled)
            return;
        if ((over && Moment == 1) || (!over && Moment == 2))
            Act();
        isHovered = over;
    }

    protected void PressChanged(bool down)
    {
        if (enabled && ((down && Moment == 3) || (!down && Moment == 4)))
            Act();
    }

    protected void Clicked()
    {
        if (enabled && Moment == 0)
            Act();
    }
}

// Sends a named message to a target (or to the target and every object
// below it) when its trigger occurs; the argument is this object.
public class UITriggerMessage : UIMomentTrigger
{
    public enum When
    {
        Click = 0,
        HoverIn = 1,
        HoverOut = 2,
        Press = 3,
        Release = 4,
        DoubleClick = 5
    }

    public GameObject messageTarget;
    public string messageName;
    public When when = When.Click;
    public bool toChildren;

    bool hasStarted;

    protected override int Moment { get { return (int)when; } }

    protected override void Act() { Send(); }

    void Start() { hasStarted = true; }

    // A pointer still over the object when it comes back on counts as
    // arriving again.
    void OnEnable()
    {
        if (hasStarted && IsHovered)
            HoverChanged(UICamera.HasHighlight(gameObject));
    }

    void DoubleClicked()
    {
        if (enabled && when == When.DoubleClick)
            Send();
    }

    public void Send()
    {
        if (string.IsNullOrEmpty(messageName))
            return;
        if (messageTarget == null)
            messageTarget = gameObject;
        if (toChildren)
        {
            Transform[] all = messageTarget.GetComponentsInChildren<Transform>();
            for (int i = 0; i < all.Length; ++i)
                all[i].gameObject.SendMessage(messageName, gameObject, SendMessageOptions.DontRequireReceiver);
        }
        else
            messageTarget.SendMessage(messageName, gameObject, SendMessageOptions.DontRequireReceiver);
    }
}

// Plays a short sound through the toolbox (at the effects volume) when its
// trigger occurs: a click, the pointer coming or going, a press or release.
public class UITriggerSound : UIMomentTrigger
{
    public enum When
    {
        Click = 0,
        HoverIn = 1,
        HoverOut = 2,
        Press = 3,
        Release = 4
    }

    public AudioClip clip;
    public When when = When.Click;
    public float volume = 1f;
    public float pitch = 1f;

    protected override int Moment { get { return (int)when; } }

    protected override void Act() { Play(); }

    // The source that plays the sound, or null when the toolbox declines.
    public AudioSource Play() { return UIToolbox.PlayClip(clip, volume, pitch); }
}

// Shared trigger rules of the animation and tween triggers.
public static class UIPlayTriggers
{
    public static bool OnHover(UIPlayTrigger when, bool over)
    {
        return when == UIPlayTrigger.HoverAny || (when == UIPlayTrigger.HoverIn && over) ||
               (when == UIPlayTrigger.HoverOut && !over);
    }

    public static bool OnPress(UIPlayTrigger when, bool down)
    {
        return when == UIPlayTrigger.PressAny || (when == UIPlayTrigger.PressDown && down) ||
               (when == UIPlayTrigger.PressUp && !down);
    }

    public static bool OnSelect(UIPlayTrigger when, bool sel)
    {
        return when == UIPlayTrigger.SelectAny || (when == UIPlayTrigger.SelectGained && sel) ||
               (when == UIPlayTrigger.SelectLost && !sel);
    }

    public static bool OnToggle(UIPlayTrigger when, bool on)
    {
        return when == UIPlayTrigger.ToggleAny || (when == UIPlayTrigger.ToggleOn && on) ||
               (when == UIPlayTrigger.ToggleOff && !on);
    }
}

// The input the animation and tween triggers share: each of the toolkit's
// messages fires the trigger when its PlayWhen says so, forward or back.
public abstract class UIPlayTriggerBehaviour : MonoBehaviour
{
    bool hasStarted;
    bool isHovered;

    protected abstract UIPlayTrigger PlayWhen { get; }

    public abstract void Fire(bool forward);

    protected virtual void Start() { hasStarted = true; }

    // A pointer still over the object when it comes back on counts as
    // arriving again.
    void OnEnable()
    {
        if (hasStarted && isHovered)
            HoverChanged(UICamera.HasHighlight(gameObject));
    }

    void HoverChanged(bool over)
    {
        if (!enabled)
            return;
        if (UIPlayTriggers.OnHover(PlayWhen, over))
            Fire(over);
        isHovered = over;
    }

    void PressChanged(bool down)
    {
        if (enabled && UIPlayTriggers.OnPress(PlayWhen, down))
            Fire(down);
    }

    void Clicked()
    {
        if (enabled && PlayWhen == UIPlayTrigger.Click)
            Fire(true);
    }

    void DoubleClicked()
    {
        if (enabled && PlayWhen == UIPlayTrigger.DoubleClick)
            Fire(true);
    }

    void SelectionChanged(bool sel)
    {
        if (enabled && UIPlayTriggers.OnSelect(PlayWhen, sel))
            Fire(true);
    }

    void ToggleChanged(bool on)
    {
        if (enabled && UIPlayTriggers.OnToggle(PlayWhen, on))
            Fire(on);
    }
}

// Plays a key-frame animation clip through the animation driver when its
// trigger occurs.
public class UITriggerAnimation : UIPlayTriggerBehaviour
{
    public Animation animationTarget;
    public string clipToPlay;
    public GameObject finishReceiver;
    public string finishMessage;
    public Action<ActiveAnimation> finishCallback;
    public UIPlayTrigger when = UIPlayTrigger.Click;
    public int runDirection = 1;
    public bool rewindOnPlay;
    public bool clearSelection;
    public int activateBeforePlay;
    public int deactivateWhenDone;

    protected override UIPlayTrigger PlayWhen { get { return when; } }

    public override void Fire(bool forward)
    {
        if (animationTarget == null)
            animationTarget = GetComponentInChildren<Animation>();
        if (animationTarget == null)
            return;
        if (clearSelection && UICamera.Selection() == gameObject)
            UICamera.SetSelection(null);
        int d = forward ? runDirection : -runDirection;
        ActiveAnimation a = ActiveAnimation.Launch(animationTarget, clipToPlay, (ActiveAnimation.Direction)d,
                                                   (ActiveAnimation.StartRule)activateBeforePlay,
                                                   (ActiveAnimation.EndRule)deactivateWhenDone);
        if (a == null)
            return;
        if (rewindOnPlay)
            a.ResetToStart();
        a.finishCallback = finishCallback;
        if (finishReceiver != null && !string.IsNullOrEmpty(finishMessage))
        {
            a.finishReceiver = finishReceiver;
            a.finishMessage = finishMessage;
        }
        else
            a.finishReceiver = null;
    }
}

// Runs, reverses or toggles the tweens of a target object (of one group)
// when its trigger occurs, and can deactivate the target once they finish.
public class UITriggerTween : UIPlayTriggerBehaviour
{
    public GameObject tweenedObject;
    public GameObject finishReceiver;
    public string finishMessage;
    public Action<UITweener> finishCallback;
    public int tweenSetId;
    public UIPlayTrigger when = UIPlayTrigger.Click;
    public int runDirection = 1;
    public bool rewindOnPlay;
    public int activateBeforePlay;
    public int deactivateWhenDone;
    public bool toChildren;

    UITweener[] foundTweens;

    public UITweener[] FoundTweens { get { return foundTweens; } }

    protected override UIPlayTrigger PlayWhen { get { return when; } }

    protected override void Start()
    {
        base.Start();
        if (tweenedObject == null)
            tweenedObject = gameObject;
    }

    public override void Fire(bool forward)
    {
        GameObject go = tweenedObject != null ? tweenedObject : gameObject;
        if (!UIToolbox.IsActive(go))
        {
            if (activateBeforePlay != 1)
                return;
            UIToolbox.SetBranchActive(go, true);
        }
        foundTweens = toChildren ? go.GetComponentsInChildren<UITweener>() : go.GetComponents<UITweener>();
        if (foundTweens.Length == 0)
        {
            if (deactivateWhenDone != 0 && tweenedObject != null)
                UIToolbox.SetBranchActive(tweenedObject, false);
            return;
        }
        bool activated = false;
        for (int i = 0; i < foundTweens.Length; ++i)
        {
            UITweener t = foundTweens[i];
            if (t.group != tweenSetId)
                continue;
            if (!activated && !UIToolbox.IsActive(go))
            {
                UIToolbox.SetBranchActive(go, true);
                activated = true;
            }
            if (runDirection != 0)
                t.Run(runDirection == -1 ? !forward : forward);
            else
                t.Flip();
            if (rewindOnPlay)
                t.Rewind();
            t.finishCallback = finishCallback;
            if (finishReceiver != null && !string.IsNullOrEmpty(finishMessage))
            {
                t.finishReceiver = finishReceiver;
                t.finishMessage = finishMessage;
            }
        }
    }

    void Update()
    {
        if (deactivateWhenDone == 0 || foundTweens == null)
            return;
        bool allInDirection = true;
        for (int i = 0; i < foundTweens.Length; ++i)
        {
            UITweener t = foundTweens[i];
            if (t == null || t.group != tweenSetId)
                continue;
            if (t.enabled)
                return;
            if (t.RunSign != deactivateWhenDone)
                allInDirection = false;
        }
        if (allInDirection && tweenedObject != null)
            UIToolbox.SetBranchActive(tweenedObject, false);
        foundTweens = null;
    }
}

// Activates or deactivates an object when clicked.
public class UIClickActivator : MonoBehaviour
{
    public GameObject activateTarget;
    public bool activeState = true;

    void Clicked()
    {
        if (activateTarget != null)
            UIToolbox.SetBranchActive(activateTarget, activeState);
    }
}
