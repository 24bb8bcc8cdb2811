using System.Globalization;
using KorvaEngine;

// A bar with its number: the value as text (with an optional prefix and
// suffix), coloured by how full the bar is, and a fill image. AnimateTo runs
// the shown value to a new one over real seconds and then calls its done
// callbacks. A bar that already shows the value, or a concealed bar, calls
// them on the next frame: a caller that counts its reports (the battle's
// event replay) must hear from every bar exactly once, and calling back
// inside AnimateTo would report before the caller has counted the start.
public class ValueBar : MonoBehaviour
{
    public int maximum;
    public UITextWidget label;
    public UIImageWidget fill;
    public Color overColor = new Color(0.4f, 1f, 0.4f, 1f);
    public Color lowColor = new Color(1f, 0.8f, 0.2f, 1f);
    public Color criticalColor = new Color(1f, 0.2f, 0.2f, 1f);
    public Color spareColor = Color.white;
    public string prefix = "";
    public string suffix = "";
    public bool concealed;
    public int value;

    bool hasStartColor;
    Color startColor;
    bool animating;
    int fromValue;
    int toValue;
    float startTime;
    float seconds;
    SimpleCallback done;

    public int GetValue() { return value; }

    internal bool IsAnimating() { return animating; }

    public void SetValue(int newValue)
    {
        if (concealed)
            return;
        value = newValue;
        Show(newValue);
    }

    void Show(int shown)
    {
        if (label != null)
        {
            if (!hasStartColor)
            {
                hasStartColor = true;
                startColor = label.GetColor();
            }
            label.SetText(prefix + shown.ToString(CultureInfo.InvariantCulture) + suffix);
            float ratio = maximum != 0 ? (float)shown / maximum : 1f;
            label.SetColor(ratio > 1f ? overColor : ratio > 0.3f ? startColor : ratio > 0.15f ? lowColor : criticalColor);
        }
        if (fill != null && maximum != 0)
            fill.SetFillRatio(Mathf.Clamp01((float)shown / maximum));
    }

    public static void AnimateTo(ValueBar bar, int target, float duration, SimpleCallback callback)
    {
        if (bar == null)
        {
            ReportLater(callback);
            return;
        }
        bar.Animate(target, duration, callback);
    }

    internal void Animate(int target, float duration, SimpleCallback callback)
    {
        if (concealed || (!animating && target == value))
        {
            ReportLater(callback);
            return;
        }
        if (callback != null)
            done = (SimpleCallback)System.Delegate.Combine(done, callback);
        fromValue = value;
        toValue = target;
        startTime = Time.realtimeSinceStartup;
        seconds = duration;
        animating = true;
        if (duration <= 0f)
            Finish();
    }

    static void ReportLater(SimpleCallback callback)
    {
        if (callback != null)
            GameConfig.Instance.Delay(callback);
    }

    void Update()
    {
        if (!animating)
            return;
        float t = (Time.realtimeSinceStartup - startTime) / seconds;
        if (t >= 1f)
        {
            Finish();
            return;
        }
        Show(Mathf.RoundToInt(fromValue + (toValue - fromValue) * t));
    }

    void Finish()
    {
        animating = false;
        value = toValue;
        Show(toValue);
        SimpleCallback callbacks = done;
        done = null;
        if (callbacks != null)
            callbacks();
    }

    public void Conceal()
    {
        concealed = true;
        if (label != null)
            label.SetText(ProtocolNames.Battle.ConcealedText);
        if (fill != null)
            fill.SetFillRatio(1f);
    }
}
