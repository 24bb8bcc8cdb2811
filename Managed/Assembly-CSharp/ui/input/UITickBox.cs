using System;
using KorvaEngine;

// The toolkit's check box and radio button: a click flips its state, a
// check mark fades in or out, and the tick boxes that share a group root
// form a radio group. Each change is announced by callback, by a message
// with the new state, and by an optional animation.
public class UITickBox : MonoBehaviour
{
    public const string DefaultMessage = "ToggleChanged";
    public const float FadeTime = 0.15f;

    public static UITickBox current;

    public UIWidget checkMark;
    public Animation tickAnimation;
    public Transform groupRoot;
    public GameObject notifyTarget;
    public string notifyMessage = DefaultMessage;
    public Action<bool> onToggled;
    public bool instantMark;
    public bool startChecked = true;
    public bool allowNoneInGroup;
    public bool groupWithParent;

    Transform ownTransform;
    bool checkedState = true;
    bool hasStarted;

    // Before start the box reads the state it will start in: the start
    // announces that state, and a reader (a screen filling itself, an
    // activator switched on first) must not see the field's default.
    public bool IsChecked { get { return hasStarted ? checkedState : startChecked; } }

    internal bool HasStarted { get { return hasStarted; } }

    public void SetChecked(bool value)
    {
        // A started radio button cannot be unchecked directly.
        if (groupRoot != null && !value && !allowNoneInGroup && hasStarted)
            return;
        Apply(value);
    }

    void Awake()
    {
        ownTransform = transform;
        if (checkMark != null)
            checkMark.SetAlpha(startChecked ? 1f : 0f);
        if (groupWithParent)
        {
            groupWithParent = false;
            if (groupRoot == null)
                groupRoot = ownTransform.parent;
        }
    }

    void Start()
    {
        if (notifyTarget == null)
            notifyTarget = gameObject;
        // The opposite first, so that the start announces the initial state.
        checkedState = !startChecked;
        hasStarted = true;
        Apply(startChecked);
    }

    void Clicked()
    {
        if (enabled)
            SetChecked(!checkedState);
    }

    public void Apply(bool state)
    {
        if (!hasStarted)
        {
            checkedState = state;
            startChecked = state;
            if (checkMark != null)
                checkMark.SetAlpha(state ? 1f : 0f);
            return;
        }
        if (state == checkedState)
            return;
        if (groupRoot != null && state)
        {
            UITickBox[] boxes = groupRoot.GetComponentsInChildren<UITickBox>(true);
            for (int i = 0; i < boxes.Length; ++i)
            {
                UITickBox other = boxes[i];
                if (other != this && other.groupRoot == groupRoot)
                    other.Apply(false);
            }
        }
        checkedState = state;
        if (checkMark != null)
        {
            if (instantMark)
                checkMark.SetAlpha(checkedState ? 1f : 0f);
            else
                UIAlphaTween.Launch(checkMark.gameObject, FadeTime, checkedState ? 1f : 0f);
        }
        current = this;
        if (onToggled != null)
            onToggled(checkedState);
        if (notifyTarget != null && !string.IsNullOrEmpty(notifyMessage))
            notifyTarget.SendMessage(notifyMessage, checkedState, SendMessageOptions.DontRequireReceiver);
        current = null;
        if (tickAnimation != null)
            ActiveAnimation.Launch(tickAnimation, state ? ActiveAnimation.Direction.Onward : ActiveAnimation.Direction.Backward);
    }
}

// Switches a behaviour on or off with a tick box: through the box's callback
// when the box is on the same object, else through its message.
public class UITickBoxEnabler : MonoBehaviour
{
    public Behaviour enableTarget;
    public bool inverted;

    bool viaCallback;

    void Start()
    {
        UITickBox box = GetComponent<UITickBox>();
        if (box != null)
        {
            viaCallback = true;
            box.onToggled += Apply;
        }
    }

    public void Apply(bool on)
    {
        if (enabled && enableTarget != null)
            enableTarget.enabled = inverted ? !on : on;
    }

    void ToggleChanged(bool on)
    {
        if (!viaCallback)
            Apply(on);
    }
}

// Activates or deactivates an object with a tick box.
public class UITickBoxActivator : MonoBehaviour
{
    public GameObject activateTarget;
    public bool inverted;

    void OnEnable()
    {
        UITickBox box = GetComponent<UITickBox>();
        if (box != null)
            Apply(box.IsChecked);
    }

    public void Apply(bool on)
    {
        if (activateTarget == null)
            return;
        UIToolbox.SetBranchActive(activateTarget, inverted ? !on : on);
        UIWidgetPanel panel = activateTarget.GetComponent<UIWidgetPanel>();
        if (panel != null)
            panel.RefreshAll();
    }

    void ToggleChanged(bool on) { Apply(on); }
}
