using KorvaEngine;

// Keeps its object pinned to one of nine points of a reference rectangle
// (the view of a camera, the clip area of a panel, or a widget's rectangle)
// plus an offset relative to that rectangle's size; every frame, or once.
public class UIScreenAnchor : MonoBehaviour
{
    public enum Point
    {
        LowerLeft = 0,
        LeftEdge = 1,
        UpperLeft = 2,
        TopEdge = 3,
        UpperRight = 4,
        RightEdge = 5,
        LowerRight = 6,
        BottomEdge = 7,
        Centre = 8
    }

    public Camera viewCamera;
    public UIWidget referenceWidget;
    public UIWidgetPanel panelContainer;
    public Point anchorPoint = Point.Centre;
    public bool applyHalfPixel = true;
    public bool runOnce;
    public Vector2 offsetFraction = Vector2.zero;

    Transform cachedTransform;
    Animation cachedAnimation;
    UIScreenScaler screenRoot;
    bool halfPixelNeeded;
    Rect workRect;

    public bool HalfPixelNeeded { get { return halfPixelNeeded; } }

    // Whether a platform needs the half-pixel shift: codes 2, 5, 7 and 10,
    // with a shader level below 40.
    public static bool NeedsHalfPixel(int platform, int shaderLevel)
    {
        return (platform == 2 || platform == 10 || platform == 5 || platform == 7) && shaderLevel < 40;
    }

    // The anchor point (before the offset) of a rectangle.
    public static Vector2 PointOf(Rect r, Point point)
    {
        float cx = (r.xMin + r.xMax) * 0.5f, cy = (r.yMin + r.yMax) * 0.5f;
        if (point == Point.Centre)
            return new Vector2(cx, cy);
        float x, y;
        if (point == Point.RightEdge || point == Point.UpperRight || point == Point.LowerRight)
            x = r.xMax;
        else if (point == Point.TopEdge || point == Point.BottomEdge)
            x = cx;
        else
            x = r.xMin;
        if (point == Point.TopEdge || point == Point.UpperRight || point == Point.UpperLeft)
            y = r.yMax;
        else if (point == Point.LeftEdge || point == Point.RightEdge)
            y = cy;
        else
            y = r.yMin;
        return new Vector2(x, y);
    }

    // The point with its offset as a fraction of the rectangle's size.
    public static Vector2 AnchoredPoint(Rect r, Point point, Vector2 offsetFraction)
    {
        Vector2 v = PointOf(r, point);
        v.x += offsetFraction.x * r.width;
        v.y += offsetFraction.y * r.height;
        return v;
    }

    // The panel's clip area, or (without clipping) the screen in the units
    // of the scaler's active height.
    internal static Rect PanelRect(UIWidgetPanel panel, UIScreenScaler root, float screenWidth, float screenHeight)
    {
        if (panel.GetClipMode() == UIBatchRenderer.ClipMode.None)
        {
            float s = root != null ? (root.GetActiveHeight() / screenHeight) * 0.5f : 0.5f;
            return Rect.MinMaxRect(-screenWidth * s, -screenHeight * s, screenWidth * s, screenHeight * s);
        }
        Vector4 c = panel.GetClipRect();
        return new Rect(c.x - c.z * 0.5f, c.y - c.w * 0.5f, c.z, c.w);
    }

    void Awake()
    {
        cachedTransform = transform;
        cachedAnimation = GetComponent<Animation>();
    }

    void Start()
    {
        screenRoot = UIToolbox.FindInAncestors<UIScreenScaler>(gameObject);
        halfPixelNeeded = NeedsHalfPixel((int)Application.platform, SystemInfo.graphicsShaderLevel);
        if (viewCamera == null)
            viewCamera = UIToolbox.CameraDrawingLayer(gameObject.layer);
        PlaceOnReference();
    }

    void Update() { PlaceOnReference(); }

    public void PlaceOnReference()
    {
        if (cachedAnimation != null && cachedAnimation.enabled && UIAnimationPlayback.IsPlaying(cachedAnimation))
            return;
        if (cachedTransform == null)
            cachedTransform = transform;
        bool cameraPath = false;
        Transform space = null;
        if (panelContainer != null)
        {
            workRect = PanelRect(panelContainer, screenRoot, Screen.width, Screen.height);
            space = panelContainer.CachedTransform;
        }
        else if (referenceWidget != null)
        {
            workRect = UIAreaFitter.WidgetRect(referenceWidget);
            space = referenceWidget.CachedTransform.parent;
        }
        else if (viewCamera != null)
        {
            workRect = viewCamera.pixelRect;
            cameraPath = true;
        }
        else
            return;
        Vector2 a = AnchoredPoint(workRect, anchorPoint, offsetFraction);
        Vector3 v = new Vector3(a.x, a.y, 0f);
        Vector3 world = cachedTransform.position;
        if (cameraPath)
        {
            if (viewCamera.orthographic)
            {
                v.x = Mathf.Round(v.x);
                v.y = Mathf.Round(v.y);
                if (applyHalfPixel && halfPixelNeeded)
                {
                    v.x -= 0.5f;
                    v.y += 0.5f;
                }
            }
            v.z = viewCamera.WorldToScreenPoint(world).z;
            v = viewCamera.ScreenToWorldPoint(v);
        }
        else
        {
            v.x = Mathf.Round(v.x);
            v.y = Mathf.Round(v.y);
            if (space != null)
                v = space.TransformPoint(v);
            v.z = world.z;
        }
        if (world != v)
            cachedTransform.position = v;
        if (runOnce && Application.isPlaying)
            Object.Destroy(this);
    }
}
