using KorvaEngine;

// One tooltip box next to the pointer: a caption on a backdrop sized round
// it. Showing a text fades the box in (and grows it into place); an empty
// text fades it out. The latest woken instance is the current tooltip.
public class UIPointerTooltip : MonoBehaviour
{
    public Camera viewCamera;
    public UITextWidget caption;
    public UIWidget backdrop;
    public Transform cachedTransform;
    public UIWidget[] fadedWidgets = new UIWidget[0];
    public float fadeRate = 10f;
    public bool growEffect = true;
    public float targetLevel;
    public float currentLevel;
    public Vector3 anchorPos;
    public Vector3 boxSize;

    public static UIPointerTooltip current;

    void Awake() { OnAwake(); }
    void OnAwake() { current = this; }

    void OnDestroy() { OnDestroyed(); }
    void OnDestroyed()
    {
        if (current == this)
            current = null;
    }

    void Start() { OnStarted(); }
    void OnStarted()
    {
        cachedTransform = transform;
        fadedWidgets = GetComponentsInChildren<UIWidget>();
        anchorPos = cachedTransform.localPosition;
        boxSize = cachedTransform.localScale;
        if (viewCamera == null)
            viewCamera = UIToolbox.CameraDrawingLayer(gameObject.layer);
        SetAlphaAll(0f);
    }

    void Update() { OnFrame(); }
    void OnFrame()
    {
        if (currentLevel != targetLevel)
            Animate(Time.deltaTime);
    }

    // One step of the fade over dt seconds.
    public void Animate(float dt)
    {
        currentLevel = Mathf.Lerp(currentLevel, targetLevel, dt * fadeRate);
        if (Mathf.Abs(currentLevel - targetLevel) < 0.001f)
            currentLevel = targetLevel;
        SetAlphaAll(currentLevel * currentLevel);
        if (growEffect)
        {
            Vector3 offset = boxSize * 0.25f;
            offset.y = -offset.y;
            Transform t = cachedTransform != null ? cachedTransform : transform;
            t.localPosition = Vector3.Lerp(anchorPos - offset, anchorPos, currentLevel);
            t.localScale = Vector3.one * (1.5f - 0.5f * currentLevel);
        }
    }

    public static void Show(string text)
    {
        if (current != null)
            current.ShowText(text);
    }

    public void SetAlphaAll(float alpha)
    {
        for (int i = 0; i < fadedWidgets.Length; ++i)
        {
            UIWidget w = fadedWidgets[i];
            if (w == null)
                continue;
            Color c = w.GetColor();
            c.a = alpha;
            w.SetColor(c);
        }
    }

    public void ShowText(string text)
    {
        if (caption == null || string.IsNullOrEmpty(text))
        {
            targetLevel = 0f;
            return;
        }
        targetLevel = 1f;
        caption.SetText(text);
        Vector3 p = Input.mousePosition;
        ShowAt(p, Screen.width, Screen.height);
    }

    // Sizes the box and places it by the pointer p on a screen of w x h.
    public void ShowAt(Vector3 p, float w, float h)
    {
        if (backdrop != null)
        {
            Transform ct = caption.transform;
            Vector3 l = ct.localPosition, s = ct.localScale;
            Vector2 u = caption.GetUnitSize();
            // Borders are (left, top, right, bottom).
            Vector4 b = backdrop.GetBorder();
            boxSize = new Vector3(u.x * s.x + b.x + b.z + (l.x - b.x) * 2f, u.y * s.y + b.y + b.w + (-l.y - b.y) * 2f, 1f);
            backdrop.transform.localScale = boxSize;
        }
        Transform t = cachedTransform != null ? cachedTransform : transform;
        if (viewCamera != null)
        {
            Vector3 v = new Vector3(Mathf.Clamp01(p.x / w), Mathf.Clamp01(p.y / h), p.z);
            float parentScale = t.parent != null ? t.parent.lossyScale.y : 1f;
            float k = viewCamera.orthographicSize / parentScale;
            float perUnit = h * 0.5f / k;
            Vector2 extent = new Vector2(perUnit * boxSize.x / w, perUnit * boxSize.y / h);
            v.x = Mathf.Min(v.x, 1f - extent.x);
            v.y = Mathf.Max(v.y, extent.y);
            t.position = viewCamera.ViewportToWorldPoint(v);
            Vector3 local = t.localPosition;
            local.x = Mathf.Round(local.x);
            local.y = Mathf.Round(local.y);
            t.localPosition = local;
            anchorPos = local;
        }
        else
        {
            if (p.x + boxSize.x > w)
                p.x = w - boxSize.x;
            if (p.y - boxSize.y < 0f)
                p.y = boxSize.y;
            anchorPos = new Vector3(p.x - w * 0.5f, p.y - h * 0.5f, p.z);
        }
    }
}

// A behaviour with nothing to do: attaching it has no effect.
public class UIIdleBehaviour : MonoBehaviour
{
    void Start() { }
    void Update() { }
}
