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

// Moves a target by a hover amount and a press amount.
public class UIPressShift : MonoBehaviour
{
    public Transform shiftTarget;
    public Vector3 hoverShift = Vector3.zero;
    public Vector3 pressShift = new Vector3(2f, -2f, 0f);
    public float shiftTime = 0.2f;

    Vector3 restPosition;
    bool hasStarted;
    bool isHovered;

    void Start() { Init(); }

    public void Init()
    {
        if (hasStarted)
            return;
        hasStarted = true;
        if (shiftTarget == null)
            shiftTarget = transform;
        restPosition = shiftTarget.localPosition;
    }

    void OnEnable()
    {
        if (hasStarted && isHovered)
            HoverChanged(UICamera.HasHighlight(gameObject));
    }

    void OnDisable()
    {
        if (!hasStarted || shiftTarget == null)
            return;
        UIPositionTween tween = shiftTarget.GetComponent<UIPositionTween>();
        if (tween != null)
        {
            tween.SetCurrent(restPosition);
            tween.enabled = false;
        }
    }

    void MoveTo(Vector3 goal) { UIPositionTween.Launch(shiftTarget.gameObject, shiftTime, goal).easing = UITweener.Easing.SlowBoth; }

    void PressChanged(bool pressed)
    {
        if (!enabled)
            return;
        Init();
        MoveTo(pressed ? restPosition + pressShift
                       : (UICamera.HasHighlight(gameObject) ? restPosition + hoverShift : restPosition));
    }

    void HoverChanged(bool over)
    {
        if (!enabled)
            return;
        Init();
        MoveTo(over ? restPosition + hoverShift : restPosition);
        isHovered = over;
    }
}

// Turns a target by a hover angle and a press angle.
public class UIPressTurn : MonoBehaviour
{
    public Transform turnTarget;
    public Vector3 hoverTurn = Vector3.zero;
    public Vector3 pressTurn = Vector3.zero;
    public float turnTime = 0.2f;

    Quaternion restRotation;
    bool hasStarted;
    bool isHovered;

    void Start() { Init(); }

    public void Init()
    {
        if (hasStarted)
            return;
        hasStarted = true;
        if (turnTarget == null)
            turnTarget = transform;
        restRotation = turnTarget.localRotation;
    }

    void OnEnable()
    {
        if (hasStarted && isHovered)
            HoverChanged(UICamera.HasHighlight(gameObject));
    }

    void OnDisable()
    {
        if (!hasStarted || turnTarget == null)
            return;
        UIRotationTween tween = turnTarget.GetComponent<UIRotationTween>();
        if (tween != null)
        {
            tween.SetCurrent(restRotation);
            tween.enabled = false;
        }
    }

    void TurnTo(Quaternion goal) { UIRotationTween.Launch(turnTarget.gameObject, turnTime, goal).easing = UITweener.Easing.SlowBoth; }

    void PressChanged(bool pressed)
    {
        if (!enabled)
            return;
        Init();
        TurnTo(pressed ? restRotation * Quaternion.Euler(pressTurn)
                       : (UICamera.HasHighlight(gameObject) ? restRotation * Quaternion.Euler(hoverTurn) : restRotation));
    }

    void HoverChanged(bool over)
    {
        if (!enabled)
            return;
        Init();
        TurnTo(over ? restRotation * Quaternion.Euler(hoverTurn) : restRotation);
        isHovered = over;
    }
}

// Scales a target by a hover factor and a press factor.
public class UIPressGrow : MonoBehaviour
{
    public Transform growTarget;
    public Vector3 hoverScale = new Vector3(1.1f, 1.1f, 1.1f);
    public Vector3 pressScale = new Vector3(1.05f, 1.05f, 1.05f);
    public float growTime = 0.2f;

    Vector3 restScale;
    bool hasStarted;
    bool isHovered;

    void Start() { Init(); }

    public void Init()
    {
        if (hasStarted)
            return;
        hasStarted = true;
        if (growTarget == null)
            growTarget = transform;
        restScale = growTarget.localScale;
    }

    void OnEnable()
    {
        if (hasStarted && isHovered)
            HoverChanged(UICamera.HasHighlight(gameObject));
    }

    void OnDisable()
    {
        if (!hasStarted || growTarget == null)
            return;
        UIScaleTween tween = growTarget.GetComponent<UIScaleTween>();
        if (tween != null)
        {
            tween.SetCurrent(restScale);
            tween.enabled = false;
        }
    }

    void GrowTo(Vector3 goal) { UIScaleTween.Launch(growTarget.gameObject, growTime, goal).easing = UITweener.Easing.SlowBoth; }

    void PressChanged(bool pressed)
    {
        if (!enabled)
            return;
        Init();
        GrowTo(pressed ? Vector3.Scale(restScale, pressScale)
                       : (UICamera.HasHighlight(gameObject) ? Vector3.Scale(restScale, hoverScale) : restScale));
    }

    void HoverChanged(bool over)
    {
        if (!enabled)
            return;
        Init();
        GrowTo(over ? Vector3.Scale(restScale, hoverScale) : restScale);
        isHovered = over;
    }
}
