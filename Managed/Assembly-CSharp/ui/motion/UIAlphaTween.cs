using KorvaEngine;

// Fades the alpha of its object's panel, or of its widget when the object
// has no panel.
public class UIAlphaTween : UITweener
{
    public float fromValue = 1f;
    public float toValue = 1f;

    UIWidget cachedWidget;
    UIWidgetPanel cachedPanel;

    void Awake()
    {
        cachedPanel = GetComponent<UIWidgetPanel>();
        if (cachedPanel == null)
            cachedWidget = GetComponentInChildren<UIWidget>();
    }

    public float Current
    {
        get
        {
            if (cachedWidget != null)
                return cachedWidget.GetAlpha();
            if (cachedPanel != null)
                return cachedPanel.GetAlpha();
            return 0f;
        }
    }

    public void SetCurrent(float alpha)
    {
        if (cachedWidget != null)
            cachedWidget.SetAlpha(alpha);
        else if (cachedPanel != null)
            cachedPanel.SetAlpha(alpha);
    }

    public override void ApplyFactor(float v, bool finished)
    {
        SetCurrent(fromValue + (toValue - fromValue) * Mathf.Clamp01(v));
    }

    public static UIAlphaTween Launch(GameObject go, float duration, float alpha)
    {
        UIAlphaTween t = StartOn<UIAlphaTween>(go, duration);
        t.fromValue = t.Current;
        t.toValue = alpha;
        if (duration <= 0f)
        {
            t.ApplyAtProgress(1f, true);
            t.enabled = false;
        }
        return t;
    }
}
