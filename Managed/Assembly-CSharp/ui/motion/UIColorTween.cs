using KorvaEngine;

// Tints whatever its object carries: its widget, the material of its
// renderer and its light (a light is switched off while the colour is all
// but black).
public class UIColorTween : UITweener
{
    public Color fromValue = Color.white;
    public Color toValue = Color.white;

    UIWidget cachedWidget;
    Material cachedMaterial;
    Light cachedLight;

    void Awake()
    {
        cachedWidget = GetComponentInChildren<UIWidget>();
        Renderer r = GetComponent<Renderer>();
        if (r != null)
            cachedMaterial = r.material;
        cachedLight = GetComponent<Light>();
    }

    public Color Current
    {
        get
        {
            if (cachedWidget != null)
                return cachedWidget.GetColor();
            if (cachedLight != null)
                return cachedLight.color;
            if (cachedMaterial != null)
                return cachedMaterial.color;
            return Color.black;
        }
    }

    public void SetCurrent(Color c)
    {
        if (cachedWidget != null)
            cachedWidget.SetColor(c);
        if (cachedMaterial != null)
            cachedMaterial.color = c;
        if (cachedLight != null)
        {
            cachedLight.color = c;
            cachedLight.enabled = c.r + c.g + c.b > 0.01f;
        }
    }

    public override void ApplyFactor(float v, bool finished)
    {
        SetCurrent(Color.Lerp(fromValue, toValue, Mathf.Clamp01(v)));
    }

    public static UIColorTween Launch(GameObject go, float duration, Color color)
    {
        UIColorTween t = StartOn<UIColorTween>(go, duration);
        t.fromValue = t.Current;
        t.toValue = color;
        if (duration <= 0f)
        {
            t.ApplyAtProgress(1f, true);
            t.enabled = false;
        }
        return t;
    }
}
