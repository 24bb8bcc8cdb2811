using KorvaEngine;

// Swaps an image widget's image by its button's state: normal, highlighted,
// pressed or disabled. The button is enabled while its collider is.
public class UIStateImage : MonoBehaviour
{
    public UIImageWidget targetImage;
    public string normalImage;
    public string highlightImage;
    public string pressedImage;
    public string disabledImage;

    public bool IsButtonEnabled()
    {
        Collider c = GetComponent<Collider>();
        return c != null && c.enabled;
    }

    public void SetButtonEnabled(bool on)
    {
        Collider c = GetComponent<Collider>();
        if (c != null && c.enabled != on)
        {
            c.enabled = on;
            Refresh();
        }
    }

    void Awake()
    {
        if (targetImage == null)
            targetImage = GetComponentInChildren<UIImageWidget>();
    }

    void OnEnable() { Refresh(); }

    void Show(string image)
    {
        targetImage.SetImageName(image);
        targetImage.SnapToPixels();
    }

    public void Refresh()
    {
        if (targetImage == null)
            return;
        if (!IsButtonEnabled())
            Show(disabledImage);
        else
            Show(UICamera.HasHighlight(gameObject) ? highlightImage : normalImage);
    }

    void HoverChanged(bool over)
    {
        if (IsButtonEnabled() && targetImage != null)
            Show(over ? highlightImage : normalImage);
    }

    void PressChanged(bool pressed)
    {
        if (pressed)
        {
            if (targetImage != null)
                Show(pressedImage);
        }
        else
            Refresh();
    }
}

// Decides, character by character, what may be typed into the text entry
// on its object.
public class UIInputFilter : MonoBehaviour
{
    public enum Mode
    {
        Off = 0,
        WholeNumber = 1,
        DecimalNumber = 2,
        LettersAndDigits = 3,
        LoginName = 4,
        PersonName = 5
    }

    public const string FullStop = ".";
    public const string Apostrophe = "'";

    public Mode filterMode = Mode.Off;

    void Start()
    {
        UITextEntry entry = GetComponent<UITextEntry>();
        if (entry != null)
            entry.validator = Filter;
    }

    static bool Digit(char c) { return c >= '0' && c <= '9'; }
    static bool Lower(char c) { return c >= 'a' && c <= 'z'; }
    static bool Upper(char c) { return c >= 'A' && c <= 'Z'; }

    public char Filter(string text, char c)
    {
        if (filterMode == Mode.Off || !enabled)
            return c;
        text = text ?? "";
        switch (filterMode)
        {
        case Mode.WholeNumber:
            return Digit(c) || (c == '-' && text.Length == 0) ? c : (char)0;
        case Mode.DecimalNumber:
            if (Digit(c) || (c == '-' && text.Length == 0))
                return c;
            return c == '.' && !text.Contains(FullStop) ? c : (char)0;
        case Mode.LettersAndDigits:
            return Upper(c) || Lower(c) || Digit(c) ? c : (char)0;
        case Mode.LoginName:
            if (Upper(c))
                return (char)(c + 32);
            return Lower(c) || Digit(c) ? c : (char)0;
        case Mode.PersonName:
        {
            char p = text.Length > 0 ? text[text.Length - 1] : ' ';
            if (Lower(c))
                return p == ' ' ? (char)(c - 32) : c;
            if (Upper(c))
                return p == ' ' || p == '\'' ? c : (char)(c + 32);
            if (c == '\'')
                return p != ' ' && p != '\'' && !text.Contains(Apostrophe) ? c : (char)0;
            if (c == ' ')
                return p != ' ' && p != '\'' ? c : (char)0;
            return (char)0;
        }
        }
        return (char)0;
    }
}
