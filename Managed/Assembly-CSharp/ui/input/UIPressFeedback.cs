using KorvaEngine;

// Tints a target (a widget, a renderer's material or a light) with a hover
// colour and a press colour when the UI camera reports hover and press
// changes for this object, and back to the target's rest colour otherwise.
public class UIPressTint : MonoBehaviour
{
    public const string NothingToTint = ": UIPressTint has no widget, renderer or light to tint; it is switched off";

    public GameObject tintTarget;
    public Color hoverColor = new Color(0.6f, 1f, 0.2f, 1f);
    public Color pressColor = new Color(0.5f, 0.5f, 0.5f, 1f);
    public float fadeTime = 0.2f;

    protected Color restColor;
    protected bool hasStarted;
    protected bool isHovered;

    public Color GetRestColor()
    {
        if (!hasStarted)
            CaptureRestColor();
        return restColor;
    }

    public void SetRestColor(Color c) { restColor = c; }

    void Start()
    {
        if (!hasStarted)
        {
            CaptureRestColor();
            hasStarted = true;
        }
    }

    protected void CaptureRestColor()
    {
        if (tintTarget == null)
            tintTarget = gameObject;
        UIWidget widget = tintTarget.GetComponent<UIWidget>();
        Renderer r = tintTarget.GetComponent<Renderer>();
        Light light = tintTarget.GetComponent<Light>();
        if (widget != null)
            restColor = widget.GetColor();
        else if (r != null)
            restColor = r.material.color;
        else if (light != null)
            restColor = light.color;
        else
        {
            Debug.LogWarning(UIToolbox.HierarchyPath(gameObject) + NothingToTint, this);
            enabled = false;
        }
        OnEnable();
    }

    void OnEnable() { OnEnabled(); }
    protected virtual void OnEnabled()
    {
        if (hasStarted && isHovered)
            HoverChanged(UICamera.HasHighlight(gameObject));
    }

    void OnDisable()
    {
        if (!hasStarted || tintTarget == null)
            return;
        UIColorTween tween = tintTarget.GetComponent<UIColorTween>();
        if (tween != null)
        {
            tween.SetCurrent(restColor);
            tween.enabled = false;
        }
    }

    protected virtual void HoverChanged(bool over)
    {
        if (!enabled)
            return;
        if (!hasStarted)
            Start();
        UIColorTween.Launch(tintTarget, fadeTime, over ? hoverColor : restColor);
        isHovered = over;
    }

    protected virtual void PressChanged(bool pressed)
    {
        if (!enabled)
            return;
        if (!hasStarted)
            Start();
        Color goal = pressed ? pressColor : (UICamera.HasHighlight(gameObject) ? hoverColor : restColor);
        UIColorTween.Launch(tintTarget, fadeTime, goal);
    }
}

// A press tint that can be switched off: off, its collider is disabled (so
// it gets no pointer events) and it shows a disabled colour.
public class UIStateTint : UIPressTint
{
    public const float StateFadeTime = 0.15f;

    public Color disabledColor = new Color(0.5f, 0.5f, 0.5f, 1f);

    public bool IsClickable()
    {
        Collider c = GetComponent<Collider>();
        return c != null && c.enabled;
    }

    public void SetClickable(bool on)
    {
        Collider c = GetComponent<Collider>();
        if (c != null && c.enabled != on)
        {
            c.enabled = on;
            ApplyState(on, false);
        }
    }

    public void ApplyState(bool clickable, bool immediate)
    {
        if (tintTarget == null)
            return;
        if (!hasStarted)
        {
            hasStarted = true;
            CaptureRestColor();
        }
        Color c = clickable ? GetRestColor() : disabledColor;
        UIColorTween tween = UIColorTween.Launch(tintTarget, StateFadeTime, c);
        if (immediate)
        {
            tween.SetCurrent(c);
            tween.enabled = false;
        }
    }

    protected override void OnEnabled()
    {
        if (IsClickable())
            base.OnEnabled();
        else
            ApplyState(false, true);
    }

    protected override void HoverChanged(bool over)
    {
        if (IsClickable())
            base.HoverChanged(over);
    }

    protected override void PressChanged(bool pressed)
    {
        if (IsClickable())
            base.PressChanged(pressed);
    }
}

// The hover and press glue of the pose feedbacks below (shift, turn, grow):
// the target's rest pose is taken when the feedback starts; hover and press
// tween it to their poses and back, and switching the feedback off puts it
// back at rest at once.
public abstract class UIPressPose<T> : MonoBehaviour
{
    T restPose;
    bool hasStarted;
    bool isHovered;

    protected abstract Transform PoseTarget { get; set; }

    protected abstract T ReadPose(Transform target);

    protected abstract T HoverPose(T rest);

    protected abstract T PressPose(T rest);

    // Tweens the target to the pose.
    protected abstract void MoveTo(T goal);

    // Stops the target's tween, if it has one, at the pose.
    protected abstract void StopAt(T rest);

    void Start() { Init(); }

    public void Init()
    {
        if (hasStarted)
            return;
        hasStarted = true;
        if (PoseTarget == null)
            PoseTarget = transform;
        restPose = ReadPose(PoseTarget);
    }

    void OnEnable()
    {
        if (hasStarted && isHovered)
            HoverChanged(UICamera.HasHighlight(gameObject));
    }

    void OnDisable()
    {
        if (hasStarted && PoseTarget != null)
            StopAt(restPose);
    }

    void PressChanged(bool pressed)
    {
        if (!enabled)
            return;
        Init();
        MoveTo(pressed ? PressPose(restPose) : (UICamera.HasHighlight(gameObject) ? HoverPose(restPose) : restPose));
    }

    void HoverChanged(bool over)
    {
        if (!enabled)
            return;
        Init();
        MoveTo(over ? HoverPose(restPose) : restPose);
        isHovered = over;
    }
}

// Moves a target by a hover amount and a press amount.
public class UIPressShift : UIPressPose<Vector3>
{
    public Transform shiftTarget;
    public Vector3 hoverShift = Vector3.zero;
    public Vector3 pressShift = new Vector3(2f, -2f, 0f);
    public float shiftTime = 0.2f;

    protected override Transform PoseTarget { get { return shiftTarget; } set { shiftTarget = value; } }

    protected override Vector3 ReadPose(Transform target) { return target.localPosition; }

    protected override Vector3 HoverPose(Vector3 rest) { return rest + hoverShift; }

    protected override Vector3 PressPose(Vector3 rest) { return rest + pressShift; }

    protected override void MoveTo(Vector3 goal) { UIPositionTween.Launch(shiftTarget.gameObject, shiftTime, goal).easing = UITweener.Easing.SlowBoth; }

    protected override void StopAt(Vector3 rest)
    {
        UIPositionTween tween = shiftTarget.GetComponent<UIPositionTween>();
        if (tween != null)
        {
            tween.SetCurrent(rest);
            tween.enabled = false;
        }
    }
}

// Turns a target by a hover angle and a press angle.
public class UIPressTurn : UIPressPose<Quaternion>
{
    public Transform turnTarget;
    public Vector3 hoverTurn = Vector3.zero;
    public Vector3 pressTurn = Vector3.zero;
    public float turnTime = 0.2f;

    protected override Transform PoseTarget { get { return turnTarget; } set { turnTarget = value; } }

    protected override Quaternion ReadPose(Transform target) { return target.localRotation; }

    protected override Quaternion HoverPose(Quaternion rest) { return rest * Quaternion.Euler(hoverTurn); }

    protected override Quaternion PressPose(Quaternion rest) { return rest * Quaternion.Euler(pressTurn); }

    protected override void MoveTo(Quaternion goal) { UIRotationTween.Launch(turnTarget.gameObject, turnTime, goal).easing = UITweener.Easing.SlowBoth; }

    protected override void StopAt(Quaternion rest)
    {
        UIRotationTween tween = turnTarget.GetComponent<UIRotationTween>();
        if (tween != null)
        {
            tween.SetCurrent(rest);
            tween.enabled = false;
        }
    }
}

// Scales a target by a hover factor and a press factor.
public class UIPressGrow : UIPressPose<Vector3>
{
    public Transform growTarget;
    public Vector3 hoverScale = new Vector3(1.1f, 1.1f, 1.1f);
    public Vector3 pressScale = new Vector3(1.05f, 1.05f, 1.05f);
    public float growTime = 0.2f;

    protected override Transform PoseTarget { get { return growTarget; } set { growTarget = value; } }

    protected override Vector3 ReadPose(Transform target) { return target.localScale; }

    protected override Vector3 HoverPose(Vector3 rest) { return Vector3.Scale(rest, hoverScale); }

    protected override Vector3 PressPose(Vector3 rest) { return Vector3.Scale(rest, pressScale); }

    protected override void MoveTo(Vector3 goal) { UIScaleTween.Launch(growTarget.gameObject, growTime, goal).easing = UITweener.Easing.SlowBoth; }

    protected override void StopAt(Vector3 rest)
    {
        UIScaleTween tween = growTarget.GetComponent<UIScaleTween>();
        if (tween != null)
        {
            tween.SetCurrent(rest);
            tween.enabled = false;
        }
    }
}
