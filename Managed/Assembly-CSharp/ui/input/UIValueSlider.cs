using System.Collections.Generic;
using KorvaEngine;

// A value control from 0 to 1, continuous or in steps. It shows the value by
// stretching a fill object (or by the fill ratio of a partially filled
// image) and by moving a knob to the fill's end. Pressing or dragging on its
// collider or its knob sets the value, and so do the arrow keys while it is
// selected; every change goes to a message by name and to callbacks.
public class UIValueSlider : UIRealTimeBehaviour
{
    public enum Orientation
    {
        Horizontal = 0,
        Vertical = 1
    }

    public delegate void SlideHandler(float value);

    public const string DefaultMessageName = "OnSliderChanged";
    public const string NoFillWarning = "UIValueSlider: neither a fill target nor a box collider gives the slider's size: ";
    public const string SweepKnobWarning = "UIValueSlider: a knob cannot follow a swept fill; it stays where it is: ";

    public Transform fillTarget;
    public Transform knob;
    public GameObject messageTarget;
    public string messageName = DefaultMessageName;
    public List<SlideHandler> onSlide = new List<SlideHandler>();
    public BoxCollider ownCollider;
    public Transform ownTransform;
    public Transform fillTransform;
    public UIWidget fillWidget;
    public UIImageWidget fillImage;
    public Orientation orientation = Orientation.Horizontal;
    public int stepCount;
    public float unsteppedValue = 1f;
    public bool initialised;
    public Vector2 fillFullSize = Vector2.zero;
    public Vector2 fillCentre = Vector2.zero;

    // The slider whose message and callbacks are being delivered.
    public static UIValueSlider activeSlider;

    public float GetValue()
    {
        if (stepCount < 2)
            return unsteppedValue;
        return Mathf.Round(unsteppedValue * (stepCount - 1)) / (stepCount - 1);
    }

    public void SetValue(float v) { Apply(v, false); }

    public Vector2 GetFullSize() { return fillFullSize; }

    public void SetFullSize(Vector2 size)
    {
        if (size == fillFullSize)
            return;
        fillFullSize = size;
        Refresh();
    }

    public void Refresh() { Apply(unsteppedValue, true); }

    void Awake()
    {
        ownTransform = transform;
        ownCollider = GetComponent<Collider>() as BoxCollider;
    }

    void Start()
    {
        BeginRealTime();
        Init();
        if (Application.isPlaying && knob != null && knob.GetComponent<Collider>() != null)
        {
            UIEventCallbacks c = UIEventCallbacks.For(knob.gameObject);
            c.whenPressChanged += OnKnobPress;
            c.whenDragged += OnKnobDrag;
        }
        Apply(unsteppedValue, true);
    }

    public void Init()
    {
        initialised = true;
        if (fillTarget != null)
        {
            fillWidget = fillTarget.GetComponent<UIWidget>();
            fillImage = fillWidget as UIImageWidget;
            fillTransform = fillTarget.transform;
            Vector3 s = fillTarget.localScale;
            if (fillFullSize == Vector2.zero)
                fillFullSize = new Vector2(s.x, s.y);
            if (fillCentre == Vector2.zero)
            {
                Vector3 p = fillTarget.localPosition + s * 0.5f;
                fillCentre = new Vector2(p.x, p.y);
            }
        }
        else if (ownCollider != null)
        {
            if (fillFullSize == Vector2.zero)
                fillFullSize = new Vector2(ownCollider.size.x, ownCollider.size.y);
            if (fillCentre == Vector2.zero)
                fillCentre = new Vector2(ownCollider.center.x, ownCollider.center.y);
        }
        else
            Debug.LogWarning(NoFillWarning + name);
    }

    bool PartialFill()
    {
        return fillImage != null && fillImage.GetImageType() == UIImageWidget.ImageType.Partial;
    }

    public void Apply(float input, bool force)
    {
        if (!initialised)
            Init();
        float v = Mathf.Clamp01(input);
        if (v < 0.001f)
            v = 0f;
        float before = GetValue();
        unsteppedValue = v;
        float after = GetValue();
        if (!force && before == after)
            return;
        Vector3 s = new Vector3(fillFullSize.x, fillFullSize.y, 0f);
        if (orientation == Orientation.Horizontal)
            s.x *= after;
        else
            s.y *= after;
        if (PartialFill())
            fillImage.SetFillRatio(after);
        else if (fillTarget != null)
        {
            fillTransform.localScale = s;
            if (fillWidget != null)
            {
                if (after > 0.001f)
                {
                    fillWidget.enabled = true;
                    fillWidget.Invalidate();
                }
                else
                    fillWidget.enabled = false;
            }
        }
        if (knob != null)
        {
            Vector3 p = knob.localPosition;
            if (PartialFill())
            {
                UIImageWidget.FillMode mode = fillImage.GetFillMode();
                if (mode == UIImageWidget.FillMode.Horizontal)
                    p.x = fillImage.GetFillReversed() ? fillFullSize.x - s.x : s.x;
                else if (mode == UIImageWidget.FillMode.Vertical)
                    p.y = fillImage.GetFillReversed() ? fillFullSize.y - s.y : s.y;
                else
                    Debug.LogWarning(SweepKnobWarning + name);
            }
            else if (orientation == Orientation.Horizontal)
                p.x = s.x;
            else
                p.y = s.y;
            knob.localPosition = p;
        }
        activeSlider = this;
        try
        {
            if (messageTarget != null && !string.IsNullOrEmpty(messageName) && Application.isPlaying)
                messageTarget.SendMessage(messageName, after, SendMessageOptions.DontRequireReceiver);
            for (int i = 0; i < onSlide.Count; ++i)
                if (onSlide[i] != null)
                    onSlide[i](after);
        }
        finally
        {
            activeSlider = null;
        }
    }

    void PressChanged(bool pressed)
    {
        if (pressed && UICamera.activePointerId != UICamera.ControllerPointerId)
            FollowPointer();
    }

    void Dragged(Vector2 delta) { FollowPointer(); }

    public void OnKnobPress(GameObject go, bool pressed)
    {
        if (pressed)
            FollowPointer();
    }

    public void OnKnobDrag(GameObject go, Vector2 delta) { FollowPointer(); }

    public void FollowPointer()
    {
        Camera cam = UICamera.activeCamera;
        UICamera.MouseOrTouch p = UICamera.activePointer;
        if (ownCollider == null || cam == null || p == null)
            return;
        p.clickReport = UICamera.ClickReport.Never;
        Ray ray = cam.ScreenPointToRay(new Vector3(p.position.x, p.position.y, 0f));
        Plane plane = new Plane(ownTransform.rotation * new Vector3(0f, 0f, -1f), ownTransform.position);
        float enter;
        if (!plane.Raycast(ray, out enter))
            return;
        Vector3 q = ownTransform.InverseTransformPoint(ray.GetPoint(enter));
        Vector2 d = new Vector2(q.x, q.y) + (fillFullSize * 0.5f - fillCentre);
        if (orientation == Orientation.Horizontal)
            Apply(fillFullSize.x != 0f ? d.x / fillFullSize.x : 0f, false);
        else
            Apply(fillFullSize.y != 0f ? d.y / fillFullSize.y : 0f, false);
    }

    void KeyNavigated(int key)
    {
        float step = stepCount > 1 ? 1f / (stepCount - 1) : 0.125f;
        if (orientation == Orientation.Horizontal)
        {
            if (key == UICamera.KeyRight)
                Apply(unsteppedValue + step, false);
            else if (key == UICamera.KeyLeft)
                Apply(unsteppedValue - step, false);
        }
        else
        {
            if (key == UICamera.KeyUp)
                Apply(unsteppedValue + step, false);
            else if (key == UICamera.KeyDown)
                Apply(unsteppedValue - step, false);
        }
    }
}

// Tints a widget along a colour ramp by its slider's value.
public class UIValueSliderTint : MonoBehaviour
{
    public UIWidget targetWidget;
    public Color[] colorStops = new Color[] { Color.red, Color.yellow, Color.green };
    public UIValueSlider slider;

    void Start()
    {
        slider = GetComponent<UIValueSlider>();
        UpdateColor();
    }

    // The slider's value message reaches the tint on the same object by name.
    void OnSliderChanged(float value) { UpdateColor(); }

    public void UpdateColor()
    {
        if (targetWidget == null || colorStops == null || colorStops.Length == 0 || slider == null)
            return;
        float x = slider.GetValue() * (colorStops.Length - 1);
        int i = Mathf.FloorToInt(x);
        Color c = colorStops[0];
        if (i >= 0)
        {
            if (i + 1 < colorStops.Length)
                c = Color.Lerp(colorStops[i], colorStops[i + 1], x - i);
            else if (i < colorStops.Length)
                c = colorStops[i];
            else
                c = colorStops[colorStops.Length - 1];
        }
        c.a = targetWidget.GetColor().a;
        targetWidget.SetColor(c);
    }
}

// Binds a slider to the toolkit's stored effects volume.
public class UIEffectsVolumeSlider : MonoBehaviour
{
    public UIValueSlider slider;

    void Start()
    {
        slider = GetComponent<UIValueSlider>();
        if (slider == null)
            return;
        slider.SetValue(UIToolbox.GetEffectsVolume());
        slider.messageTarget = gameObject;
    }

    void OnSliderChanged(float value) { OnSlide(value); }
    void OnSlide(float value) { UIToolbox.SetEffectsVolume(value); }
}
