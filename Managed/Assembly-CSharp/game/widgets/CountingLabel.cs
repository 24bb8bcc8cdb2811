using System.Globalization;
using KorvaEngine;

// A whole number in a text widget, with a prefix and a suffix, coloured by
// its ratio to a maximum, with an optional fill bar; it can count to a
// target over a time and then run its callbacks.
public class CountingLabel : MonoBehaviour
{
    public const string FixedText = ProtocolNames.Widgets.CountingFixedText;

    public string prefix;
    public string suffix;
    public UIImageWidget fillBar;
    public UITextWidget label;
    public SimpleCallback onFinished;
    public Color overColor = new Color(0.1f, 1f, 0.1f, 1f);
    public Color lowColor = new Color(1f, 1f, 0f, 1f);
    public Color criticalColor = new Color(1f, 0f, 0f, 1f);
    public Color normalColor;
    public int delta;
    public int value;
    public int target;
    public int maxValue;
    public bool counting;
    public float countStart;
    public float countDuration;
    public bool initialised;
    public bool fixedText;

    // Which of the four colours a number shows: 0 over, 1 normal, 2 low,
    // 3 critical. Without a maximum there is no ratio (it would be NaN or
    // infinite): the label shows the empty state, ratio 0.
    public static int ColorBand(int n, int max)
    {
        if (max == 0)
            return 3;
        float r = (float)n / max;
        if (r > 1f)
            return 0;
        if (r > 0.3f)
            return 1;
        if (r > 0.15f)
            return 2;
        return 3;
    }

    // The number shown at a time into a count.
    public static int CountValue(int delta, int target, float elapsed, float duration)
    {
        if (elapsed >= duration)
            return target;
        return (int)(delta * elapsed / duration) + target - delta;
    }

    public static string TextOf(string prefix, int n, string suffix)
    {
        string s = n.ToString(CultureInfo.InvariantCulture);
        if (!string.IsNullOrEmpty(prefix))
            s = prefix + s;
        if (!string.IsNullOrEmpty(suffix))
            s += suffix;
        return s;
    }

    void Init()
    {
        if (initialised)
            return;
        initialised = true;
        if (label == null)
            label = GetComponent<UITextWidget>();
        if (label != null)
            normalColor = label.GetColor();
        else
            Destroy(this);
    }

    public void SetValue(int n)
    {
        Init();
        if (fixedText || label == null)
            return;
        value = n;
        Color[] colours = { overColor, normalColor, lowColor, criticalColor };
        label.SetColor(colours[ColorBand(n, maxValue)]);
        label.SetText(TextOf(prefix, n, suffix));
        if (fillBar != null)
            fillBar.SetFillRatio(maxValue != 0 ? (float)n / maxValue : 0f);
    }

    public CountingLabel SetMax(int n)
    {
        maxValue = n;
        return this;
    }

    public void CountTo(int n, float seconds, SimpleCallback onDone)
    {
        if (n == value)
            return;
        onFinished += onDone;
        counting = true;
        target = n;
        delta = n - value;
        countDuration = seconds;
        countStart = Time.realtimeSinceStartup;
    }

    public void Tick()
    {
        if (!counting)
            return;
        float elapsed = Time.realtimeSinceStartup - countStart;
        if (elapsed < countDuration)
        {
            SetValue(CountValue(delta, target, elapsed, countDuration));
            return;
        }
        SetValue(target);
        counting = false;
        if (onFinished != null)
            GameConfig.Instance.Delay(onFinished);
        onFinished = null;
    }

    public void ShowFixedText()
    {
        Init();
        fixedText = true;
        if (label != null)
            label.SetText(FixedText);
        if (fillBar != null)
            fillBar.SetFillRatio(1f);
    }
}
