using KorvaEngine;

// Keeps a panel's width relative to a 960-wide layout at a height of 640
// as the screen size changes, through the spring of its object.
public class ScreenWidthPanel : MonoBehaviour
{
    public const string AdaptMethod = "Adapt";
    public const float PollSeconds = 0.5f;

    public UISpringMotion spring;
    public int anchor;
    public int widthMode;
    public float baseX, baseY, baseWidth, baseHeight;
    public float lastScreenWidth, lastScreenHeight;

    public void Setup()
    {
        spring = GetComponent<UISpringMotion>();
        if (spring == null)
        {
            Destroy(this);
            return;
        }
        Vector4 t = spring.GetTarget();
        baseX = t.x;
        baseY = t.y;
        baseWidth = t.z;
        baseHeight = t.w;
        InvokeRepeating(AdaptMethod, 0f, PollSeconds);
    }

    // The panel's width for a screen. A screen narrower than the layout by
    // more than the panel's width leaves no room: the width stops at 0
    // instead of turning negative.
    public static float WidthFor(int screenWidth, int screenHeight, int widthMode, float baseWidth, float currentWidth)
    {
        int v = screenHeight != 0 ? screenWidth * 640 / screenHeight : 960;
        if (widthMode == 0)
            return baseWidth * (v / 960f);
        if (widthMode == 1)
            return Mathf.Max(v + baseWidth - 960f, 0f);
        return currentWidth;
    }

    public static float XFor(int anchor, float width)
    {
        if (anchor == 1)
            return width / 2f;
        if (anchor == 2)
            return -width * 0.5f;
        return 0f;
    }

    public void Adapt()
    {
        int sw = Screen.width, sh = Screen.height;
        if (sw == lastScreenWidth && sh == lastScreenHeight)
            return;
        lastScreenWidth = sw;
        lastScreenHeight = sh;
        Vector4 t = spring.GetTarget();
        float w = WidthFor(sw, sh, widthMode, baseWidth, t.z);
        spring.Begin(XFor(anchor, w), t.y, w, t.w);
    }
}
