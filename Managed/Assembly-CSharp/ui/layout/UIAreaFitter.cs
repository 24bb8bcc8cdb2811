using KorvaEngine;

// Sets its object's local scale so that the object covers an area: the
// clipped region of a panel, the rectangle of a widget, or the view of a
// camera; stretching one or both axes, sizing from the area's height, or
// keeping an aspect ratio while covering or fitting into the area.
public class UIAreaFitter : MonoBehaviour
{
    public enum Style
    {
        Off = 0,
        Width = 1,
        Height = 2,
        WidthAndHeight = 3,
        FromHeight = 4,
        Cover = 5,
        Contain = 6
    }

    public Camera viewCamera;
    public UIWidget fitWidget;
    public UIWidgetPanel fitPanel;
    public Style fitStyle = Style.Off;
    public Vector2 sizeRatio = Vector2.one;
    public Vector2 contentSize = Vector2.one;

    Transform cachedTransform;
    UIScreenScaler rootScaler;
    Animation guardAnimation;
    Rect areaRect;

    internal Rect AreaRect { get { return areaRect; } }

    void Awake() { OnAwake(); }
    void OnAwake()
    {
        guardAnimation = GetComponent<Animation>();
        areaRect = new Rect(0f, 0f, 0f, 0f);
        cachedTransform = transform;
    }

    void Start() { OnStarted(); }
    void OnStarted()
    {
        if (viewCamera == null)
            viewCamera = UIToolbox.CameraDrawingLayer(gameObject.layer);
        rootScaler = UIToolbox.FindInAncestors<UIScreenScaler>(gameObject);
        Refit();
    }

    void Update() { Refit(); }

    // The rectangle of a widget in its parent's space.
    public static Rect WidgetRect(UIWidget w)
    {
        Transform t = w.CachedTransform;
        Vector3 s = t.localScale, p = t.localPosition;
        Vector2 u = w.GetUnitSize(), o = w.GetOriginShift();
        return new Rect(p.x + o.x * u.x * s.x, p.y + (o.y - 1f) * u.y * s.y, u.x * s.x, u.y * s.y);
    }

    // The panel's clip area, or the whole screen centred on the origin when
    // the panel does not clip.
    internal static Rect PanelRect(UIWidgetPanel panel, float screenWidth, float screenHeight)
    {
        if (panel.GetClipMode() != UIBatchRenderer.ClipMode.None)
        {
            Vector4 c = panel.GetClipRect();
            return new Rect(c.x - c.z * 0.5f, c.y - c.w * 0.5f, c.z, c.w);
        }
        return new Rect(-screenWidth * 0.5f, -screenHeight * 0.5f, screenWidth, screenHeight);
    }

    // The scale that fits an area of w x h by the style, from the current
    // scale (its z never changes).
    public static Vector3 FittedScale(Style style, Vector3 scale, float w, float h, Vector2 sizeRatio, Vector2 contentSize)
    {
        Vector3 t = scale;
        float a = w / h, c = contentSize.x / contentSize.y;
        switch (style)
        {
            case Style.FromHeight:
                t.x = sizeRatio.x * h;
                t.y = sizeRatio.y * h;
                break;
            case Style.Cover:
                if (c >= a)
                {
                    t.x = contentSize.x * (h / contentSize.y);
                    t.y = h;
                }
                else
                {
                    t.x = w;
                    t.y = contentSize.y * (w / contentSize.x);
                }
                break;
            case Style.Contain:
                if (a >= c)
                {
                    t.x = contentSize.x * (h / contentSize.y);
                    t.y = h;
                }
                else
                {
                    t.x = w;
                    t.y = contentSize.y * (w / contentSize.x);
                }
                break;
            case Style.Width:
                t.x = sizeRatio.x * w;
                break;
            case Style.Height:
                t.y = sizeRatio.y * h;
                break;
            case Style.WidthAndHeight:
                t.x = sizeRatio.x * w;
                t.y = sizeRatio.y * h;
                break;
        }
        return t;
    }

    public void Refit()
    {
        if (UIAnimationPlayback.IsPlaying(guardAnimation) || fitStyle == Style.Off)
            return;
        float adjust = 1f;
        if (fitPanel != null)
            areaRect = PanelRect(fitPanel, Screen.width, Screen.height);
        else if (fitWidget != null)
            areaRect = WidgetRect(fitWidget);
        else if (viewCamera != null)
        {
            areaRect = viewCamera.pixelRect;
            if (rootScaler != null)
                adjust = rootScaler.GetVirtualPixelFactor();
        }
        else
            return;
        float w = areaRect.width, h = areaRect.height;
        if (adjust != 1f && h > 1f)
        {
            float f = rootScaler.GetActiveHeight() / h;
            w *= f;
            h *= f;
        }
        if (cachedTransform == null)
            cachedTransform = transform;
        Vector3 current = cachedTransform.localScale;
        Vector3 t = FittedScale(fitStyle, current, w, h, sizeRatio, contentSize);
        if (current != t)
            cachedTransform.localScale = t;
    }
}
