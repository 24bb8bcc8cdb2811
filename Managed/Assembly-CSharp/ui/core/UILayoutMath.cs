using System;
using KorvaEngine;

// The arithmetic the toolkit shares: widget corners and bounds, pixel and
// texture-coordinate rectangles, the half-pixel correction of some
// platforms, frame-rate independent spring steps, the screen-space hit test
// of a widget's quadrilateral, and colour and hexadecimal conversions.
public static class UILayoutMath
{
    // ToHexText's format and ToBitText's separator between bytes.
    public const string HexFormat = "X6";
    public const string BitSeparator = " ";

    // --- scalars ---

    public static float Blend(float from, float to, float f) { return from * (1f - f) + to * f; }

    public static int ClampToRange(int i, int count)
    {
        if (i < 0)
            return 0;
        if (i >= count)
            return count - 1;
        return i;
    }

    public static int WrapIndex(int i, int count)
    {
        if (count < 1)
            return 0;
        while (i < 0)
            i += count;
        while (i >= count)
            i -= count;
        return i;
    }

    public static float NormalizeAngle(float degrees)
    {
        while (degrees > 180f)
            degrees -= 360f;
        while (degrees < -180f)
            degrees += 360f;
        return degrees;
    }

    public static float Fraction(float v) { return v - Mathf.FloorToInt(v); }

    public static float TurnTowards(float from, float to, float maxStep)
    {
        float d = NormalizeAngle(to - from);
        if (Mathf.Abs(d) > maxStep)
            d = maxStep * (d >= 0f ? 1f : -1f);
        return from + d;
    }

    // --- colours and hexadecimal text ---

    public static int HexDigitValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return 15;
    }

    public static char HexDigitChar(int n)
    {
        if (n < 10)
            return (char)('0' + n);
        if (n < 16)
            return (char)('A' + n - 10);
        return 'F';
    }

    public static string ToHexText(int n) { return (n & 0xFFFFFF).ToString(HexFormat); }

    public static int PackColor(Color c)
    {
        int packed = Mathf.RoundToInt(c.r * 255f) << 24;
        packed |= Mathf.RoundToInt(c.g * 255f) << 16;
        packed |= Mathf.RoundToInt(c.b * 255f) << 8;
        packed |= Mathf.RoundToInt(c.a * 255f);
        return packed;
    }

    public static Color UnpackColor(int n) { return UnpackColorUnsigned((uint)n); }

    public static Color UnpackColorUnsigned(uint n)
    {
        const float inv = 0.003921569f;
        return new Color(((n >> 24) & 0xFF) * inv, ((n >> 16) & 0xFF) * inv, ((n >> 8) & 0xFF) * inv, (n & 0xFF) * inv);
    }

    public static string ToBitText(int n, int bits)
    {
        if (bits <= 0)
            return "";
        System.Text.StringBuilder text = new System.Text.StringBuilder(bits + 4);
        for (int remaining = bits; remaining > 0; --remaining)
        {
            if (remaining == 24 || remaining == 16 || remaining == 8)
                text.Append(BitSeparator);
            text.Append(((n >> (remaining - 1)) & 1) != 0 ? '1' : '0');
        }
        return text.ToString();
    }

    // --- rectangles ---

    public static Rect PixelRectToUV(Rect rect, int width, int height)
    {
        if (width == 0 || height == 0)
            return rect;
        Rect uv = new Rect();
        uv.xMin = rect.xMin / width;
        uv.xMax = rect.xMax / width;
        uv.yMin = 1f - rect.yMax / height;
        uv.yMax = 1f - rect.yMin / height;
        return uv;
    }

    public static Rect UVRectToPixels(Rect rect, int width, int height, bool round)
    {
        Rect pixels = new Rect();
        pixels.xMin = rect.xMin * width;
        pixels.xMax = rect.xMax * width;
        pixels.yMin = (1f - rect.yMax) * height;
        pixels.yMax = (1f - rect.yMin) * height;
        return round ? RoundRect(pixels) : pixels;
    }

    public static Rect RoundRect(Rect rect)
    {
        Rect rounded = new Rect();
        rounded.xMin = Mathf.RoundToInt(rect.xMin);
        rounded.yMin = Mathf.RoundToInt(rect.yMin);
        rounded.xMax = Mathf.RoundToInt(rect.xMax);
        rounded.yMax = Mathf.RoundToInt(rect.yMax);
        return rounded;
    }

    public static Rect SnapUVRect(Rect rect, int width, int height)
    {
        return PixelRectToUV(RoundRect(UVRectToPixels(rect, width, height, true)), width, height);
    }

    // The offset that moves the rectangle (minRect, maxRect) inside the area;
    // an area narrower than the rectangle is first widened on both sides.
    public static Vector2 OffsetToFit(Vector2 minRect, Vector2 maxRect, Vector2 minArea, Vector2 maxArea)
    {
        float dx = (maxRect.x - minRect.x) - (maxArea.x - minArea.x);
        if (dx > 0f)
        {
            minArea.x -= dx;
            maxArea.x += dx;
        }
        float dy = (maxRect.y - minRect.y) - (maxArea.y - minArea.y);
        if (dy > 0f)
        {
            minArea.y -= dy;
            maxArea.y += dy;
        }
        Vector2 offset = Vector2.zero;
        if (minRect.x < minArea.x)
            offset.x += minArea.x - minRect.x;
        if (maxRect.x > maxArea.x)
            offset.x -= maxRect.x - maxArea.x;
        if (minRect.y < minArea.y)
            offset.y += minArea.y - minRect.y;
        if (maxRect.y > maxArea.y)
            offset.y -= maxRect.y - maxArea.y;
        return offset;
    }

    // --- half-pixel correction (platforms whose pixel centres sit on half coordinates) ---

    internal static bool NeedsHalfPixelShift(int platform) { return platform == 2 || platform == 5 || platform == 7 || platform == 10; }

    public static Vector3 HalfPixelShift(Vector3 position)
    {
        if (!NeedsHalfPixelShift(Application.platform))
            return position;
        return new Vector3(position.x - 0.5f, position.y + 0.5f, position.z);
    }

    public static Vector3 HalfPixelShiftForSize(Vector3 position, Vector3 scale)
    {
        if (!NeedsHalfPixelShift(Application.platform))
            return position;
        int w = Mathf.RoundToInt(scale.x);
        int h = Mathf.RoundToInt(scale.y);
        if (w == Mathf.RoundToInt(scale.x * 0.5f) * 2)
            position.x -= 0.5f;
        if (h == Mathf.RoundToInt(scale.y * 0.5f) * 2)
            position.y += 0.5f;
        return position;
    }

    // --- widget geometry ---

    // The margined rectangle's corners (top-left, bottom-left, bottom-right,
    // top-right) in world space.
    public static Vector3[] WorldCorners(UIWidget widget)
    {
        Vector2 s = widget.GetUnitSize();
        Vector2 o = widget.GetOriginShift();
        Vector4 m = widget.GetMargins();
        float x0 = o.x * s.x - m.x;
        float y0 = o.y * s.y + m.y;
        float x1 = x0 + s.x + m.x + m.z;
        float y1 = y0 - s.y - m.y - m.w;
        Transform t = widget.CachedTransform;
        return new Vector3[] {
            t.TransformPoint(x0, y0, 0f), t.TransformPoint(x0, y1, 0f), t.TransformPoint(x1, y1, 0f),
            t.TransformPoint(x1, y0, 0f)
        };
    }

    // The unmargined rectangle's centre and half size in the widget's space.
    static void UnmarginedRect(UIWidget widget, out Vector2 centre, out Vector2 half)
    {
        Vector2 s = widget.GetUnitSize();
        Vector2 o = widget.GetOriginShift();
        centre = new Vector2((o.x + 0.5f) * s.x, (o.y - 0.5f) * s.y);
        half = s * 0.5f;
    }

    static void AddUnmarginedCorners(UIWidget widget, bool toRoot, Matrix4x4 worldToRoot, ref Vector3 min, ref Vector3 max)
    {
        Vector2 c, h;
        UnmarginedRect(widget, out c, out h);
        Transform t = widget.CachedTransform;
        for (int i = 0; i < 4; ++i)
        {
            float x = i < 2 ? c.x - h.x : c.x + h.x;
            float y = (i & 1) == 0 ? c.y - h.y : c.y + h.y;
            Vector3 p = t.TransformPoint(x, y, 0f);
            if (toRoot)
                p = worldToRoot.MultiplyPoint3x4(p);
            max = Vector3.Max(p, max);
            min = Vector3.Min(p, min);
        }
    }

    static Bounds BoundsFromExtremes(Vector3 min, Vector3 max)
    {
        Bounds b = new Bounds(min, Vector3.zero);
        b.Encapsulate(max);
        return b;
    }

    public static Bounds WorldBoundsOfWidgets(Transform t)
    {
        UIWidget[] widgets = t.GetComponentsInChildren<UIWidget>();
        if (widgets.Length == 0)
            return new Bounds(t.position, Vector3.zero);
        Vector3 min = new Vector3(float.MaxValue, float.MaxValue, float.MaxValue);
        Vector3 max = -min;
        for (int i = 0; i < widgets.Length; ++i)
            AddUnmarginedCorners(widgets[i], false, Matrix4x4.identity, ref min, ref max);
        return BoundsFromExtremes(min, max);
    }

    public static Bounds BoundsOfWidgetsIn(Transform root, Transform child)
    {
        UIWidget[] widgets = child.GetComponentsInChildren<UIWidget>();
        if (widgets.Length == 0)
            return new Bounds(Vector3.zero, Vector3.zero);
        Matrix4x4 worldToRoot = root.worldToLocalMatrix;
        Vector3 min = new Vector3(float.MaxValue, float.MaxValue, float.MaxValue);
        Vector3 max = -min;
        for (int i = 0; i < widgets.Length; ++i)
            AddUnmarginedCorners(widgets[i], true, worldToRoot, ref min, ref max);
        return BoundsFromExtremes(min, max);
    }

    public static Bounds LocalBoundsOfWidgets(Transform t) { return BoundsOfWidgetsIn(t, t); }

    // A bordered (nine-slice) widget's rectangle shrunk by its border, in root's
    // space; any other widget gives the bounds of the widgets below it.
    public static Bounds InnerBoundsIn(Transform root, UIWidget widget)
    {
        if (!widget.HasBorder())
            return BoundsOfWidgetsIn(root, widget.CachedTransform);
        Vector4 b = widget.GetBorder();
        Transform t = widget.CachedTransform;
        Vector3 scale = t.localScale;
        if (scale.x != 0f)
        {
            b.x /= scale.x;
            b.z /= scale.x;
        }
        if (scale.y != 0f)
        {
            b.y /= scale.y;
            b.w /= scale.y;
        }
        Vector2 c, h;
        UnmarginedRect(widget, out c, out h);
        float left = c.x - h.x + b.x;
        float right = c.x + h.x - b.z;
        float bottom = c.y - h.y + b.y;
        float top = c.y + h.y - b.w;
        Matrix4x4 worldToRoot = root.worldToLocalMatrix;
        Bounds bounds = new Bounds(worldToRoot.MultiplyPoint3x4(t.TransformPoint(left, bottom, 0f)), Vector3.zero);
        bounds.Encapsulate(worldToRoot.MultiplyPoint3x4(t.TransformPoint(left, top, 0f)));
        bounds.Encapsulate(worldToRoot.MultiplyPoint3x4(t.TransformPoint(right, top, 0f)));
        bounds.Encapsulate(worldToRoot.MultiplyPoint3x4(t.TransformPoint(right, bottom, 0f)));
        return bounds;
    }

    // --- spring steps: the strength acts once per whole millisecond ---

    static int SpringMilliseconds(float dt) { return Mathf.RoundToInt(Mathf.Min(dt, 1f) * 1000f); }

    public static float SpringFactor(float strength, float dt)
    {
        int ms = SpringMilliseconds(dt);
        float f = 0f;
        float step = strength * 0.001f;
        for (int i = 0; i < ms; ++i)
            f = Mathf.Lerp(f, 1f, step);
        return f;
    }

    public static float SpringApproach(float from, float to, float strength, float dt)
    {
        int ms = SpringMilliseconds(dt);
        float step = strength * 0.001f;
        for (int i = 0; i < ms; ++i)
            from = Mathf.Lerp(from, to, step);
        return from;
    }

    public static Vector2 SpringApproach2D(Vector2 from, Vector2 to, float strength, float dt)
    {
        return Vector2.Lerp(from, to, SpringFactor(strength, dt));
    }

    public static Vector3 SpringApproach3D(Vector3 from, Vector3 to, float strength, float dt)
    {
        return Vector3.Lerp(from, to, SpringFactor(strength, dt));
    }

    public static Quaternion SpringApproachRotation(Quaternion from, Quaternion to, float strength, float dt)
    {
        return Quaternion.Slerp(from, to, SpringFactor(strength, dt));
    }

    public static Vector3 SpringDecay(ref Vector3 velocity, float strength, float dt)
    {
        int ms = SpringMilliseconds(dt);
        float keep = 1f - strength * 0.001f;
        Vector3 offset = Vector3.zero;
        for (int i = 0; i < ms; ++i)
        {
            offset += velocity * 0.06f;
            velocity *= keep;
        }
        return offset;
    }

    public static Vector2 SpringDecay2D(ref Vector2 velocity, float strength, float dt)
    {
        int ms = SpringMilliseconds(dt);
        float keep = 1f - strength * 0.001f;
        Vector2 offset = Vector2.zero;
        for (int i = 0; i < ms; ++i)
        {
            offset += velocity * 0.06f;
            velocity *= keep;
        }
        return offset;
    }

    // --- hit testing ---

    public static float DistanceToSegment(Vector2 p, Vector2 a, Vector2 b)
    {
        Vector2 ab = b - a;
        float l = ab.sqrMagnitude;
        if (l == 0f)
            return (p - a).magnitude;
        float t = Vector2.Dot(p - a, ab) / l;
        if (t < 0f)
            return (p - a).magnitude;
        if (t > 1f)
            return (p - b).magnitude;
        return (p - (a + ab * t)).magnitude;
    }

    // 0 inside the quadrilateral (crossing test), else the distance to its
    // nearest edge.
    public static float ScreenDistanceToQuad(Vector2[] q, Vector2 p)
    {
        bool inside = false;
        int j = 4;
        for (int i = 0; i <= 4; ++i)
        {
            Vector2 u = q[i & 3];
            Vector2 w = q[j & 3];
            if ((p.y < u.y) != (p.y < w.y) && p.x < (w.x - u.x) * (p.y - u.y) / (w.y - u.y) + u.x)
                inside = !inside;
            j = i;
        }
        if (inside)
            return 0f;
        float d = -1f;
        for (int i = 0; i < 4; ++i)
        {
            float e = DistanceToSegment(p, q[i], q[(i + 1) & 3]);
            if (e < d || d < 0f)
                d = e;
        }
        return d;
    }

    public static float ScreenDistanceToCorners(Vector3[] worldPoints, Vector2 p, Camera camera)
    {
        Vector2[] screen = new Vector2[4];
        for (int i = 0; i < 4; ++i)
        {
            Vector3 s = camera.WorldToScreenPoint(worldPoints[i]);
            screen[i] = new Vector2(s.x, s.y);
        }
        return ScreenDistanceToQuad(screen, p);
    }
}
