using KorvaEngine;

// The toolkit's text input field. Touching its object selects it through
// the UI camera; while selected the player types, on the device through the
// on-screen keyboard, elsewhere through the camera's typed text and the
// input method's composition. The label (a text widget below it) shows the
// text with a caret, or the default text in the default colour while empty;
// the text can be masked, limited in length and filtered by a validator;
// changes and the final submit are reported.
public class UITextEntry : MonoBehaviour
{
    public delegate char Validator(string text, char c);
    public delegate void SubmitHandler(string text);

    public const string DefaultSubmitMessage = "EntrySubmitted";
    public const string TextChangedMessage = "EntryTextChanged";
    public const string DefaultCaret = "|";
    public const string LineBreakText = "\n";
    public const int KeyLeftControl = 306, KeyRightControl = 305;

    public UITextWidget label;
    public string caret = DefaultCaret;
    public Validator validator;
    public GameObject eventReceiver;
    public string submitMessage = DefaultSubmitMessage;
    public SubmitHandler submitCallback;
    public string text = "";
    public string defaultText = "";
    // The default text as the label shows it (see ShowsDefaultText).
    string shownDefaultText;
    public TouchScreenKeyboard keyboard;
    public int maxLength;
    public int keyboardType;
    public bool password;
    public bool autocorrect;
    public bool takeLabelText;
    public Color activeColour = Color.white;
    public Color defaultColour = Color.white;
    public int labelOrigin = (int)UIWidget.Origin.Left;
    public float labelX;
    public bool needsInitialisation = true;

    // The entry whose submit callback and message are running.
    public static UITextEntry submitting;

    static bool OnScreenKeyboardPlatform()
    {
        int p = Application.platform;
        return p == 8 || p == 11;
    }

    bool Usable() { return enabled && UIToolbox.IsActive(gameObject); }

    public virtual string GetText()
    {
        if (needsInitialisation)
            Initialize();
        return text;
    }

    public virtual void SetText(string value)
    {
        if (needsInitialisation)
            Initialize();
        text = value ?? "";
        if (keyboard != null)
            keyboard.text = GetText();
        if (label == null)
            return;
        string shown = string.IsNullOrEmpty(value) ? defaultText : value;
        bool selected = IsSelected();
        MaskLabel(selected);
        label.SetEncoding(false);
        label.SetText(selected ? shown + caret : shown);
        label.ShowLastPasswordChar = selected;
        label.SetColor(!selected && shown == defaultText ? defaultColour : activeColour);
    }

    public string GetDefaultText() { return defaultText; }

    public void SetDefaultText(string value)
    {
        bool showing = label != null && ShowsDefaultText();
        defaultText = value ?? "";
        if (showing)
        {
            label.SetText(value);
            shownDefaultText = label.Text;
            MaskLabel(IsSelected());
        }
    }

    // The label holds the prompt: the default text as given, or as the label
    // shows it (in the right-to-left locale the label keeps its text shaped
    // for display, which differs from the text it was given).
    bool ShowsDefaultText()
    {
        string shown = label.Text ?? "";
        return string.CompareOrdinal(shown, defaultText) == 0 ||
               (shownDefaultText != null && string.CompareOrdinal(shown, shownDefaultText) == 0);
    }

    // A password entry's label masks what the entry holds, and what is
    // typed while it is selected, and shows its prompt in clear.
    void MaskLabel(bool selected)
    {
        if (password)
            label.Password = selected || !string.IsNullOrEmpty(text);
    }

    public bool IsSelected() { return UICamera.Selection() == gameObject; }

    public void SetSelected(bool on)
    {
        if (on)
            UICamera.SetSelection(gameObject);
        else if (IsSelected())
            UICamera.SetSelection(null);
    }

    public void Initialize()
    {
        needsInitialisation = false;
        if (label == null)
            label = GetComponentInChildren<UITextWidget>();
        if (label == null)
        {
            enabled = false;
            return;
        }
        if (takeLabelText)
            text = label.Text ?? "";
        defaultText = label.Text ?? "";
        shownDefaultText = defaultText;
        defaultColour = label.GetColor();
        label.SetEncoding(false);
        label.Password = password;
        labelOrigin = (int)label.GetOrigin();
        labelX = label.transform.localPosition.x;
    }

    void OnEnable() { OnEnabled(); }
    void OnEnabled()
    {
        if (UICamera.HasHighlight(gameObject))
            SelectionChanged(true);
    }

    void OnDisable() { OnDisabled(); }
    void OnDisabled()
    {
        if (UICamera.HasHighlight(gameObject))
            SelectionChanged(false);
    }

    void Update() { PollKeyboard(); }

    public void SelectionChanged(bool selected)
    {
        if (needsInitialisation)
            Initialize();
        if (label == null || !Usable())
            return;
        if (!selected)
        {
            if (keyboard != null)
                keyboard.active = false;
            if (!string.IsNullOrEmpty(text))
                label.SetText(text);
            else
            {
                label.SetText(defaultText);
                shownDefaultText = label.Text;
                label.SetColor(defaultColour);
            }
            MaskLabel(false);
            label.ShowLastPasswordChar = false;
            Input.imeCompositionMode = IMECompositionMode.Off;
            RestoreLabelPlacement();
            return;
        }
        if (!takeLabelText && ShowsDefaultText())
            text = "";
        else
            text = label.Text ?? "";
        label.SetColor(activeColour);
        MaskLabel(true);
        if (OnScreenKeyboardPlatform())
        {
            if (!password)
                keyboard = TouchScreenKeyboard.Open(text, (TouchScreenKeyboardType)keyboardType, autocorrect, false, false, false);
            else
                keyboard = TouchScreenKeyboard.Open(text, (TouchScreenKeyboardType)0, false, false, true, false);
        }
        else
        {
            Input.imeCompositionMode = IMECompositionMode.On;
            Vector2 shift = label.GetOriginShift();
            Vector3 p = new Vector3(shift.x, shift.y + label.GetUnitSize().y, 0f);
            Camera cam = UICamera.activeCamera;
            if (cam != null)
            {
                Vector3 screen = cam.WorldToScreenPoint(label.transform.TransformPoint(p));
                Input.compositionCursorPos = new Vector2(screen.x, screen.y);
            }
        }
        RefreshLabel();
    }

    public void TextTyped(string input)
    {
        if (needsInitialisation)
            Initialize();
        if (IsSelected() && Usable() && !OnScreenKeyboardPlatform())
            ApplyTyped(input);
    }

    bool SingleLine() { return label != null && label.MaxLines == 1; }

    static bool ControlHeld()
    {
        return Input.GetKey((KeyCode)KeyLeftControl) || Input.GetKey((KeyCode)KeyRightControl);
    }

    static bool ReturnSubmits()
    {
        UICamera c = UICamera.activeUICamera;
        return c != null && (c.confirmKeyA == 13 || c.confirmKeyB == 13);
    }

    void Changed() { gameObject.SendMessage(TextChangedMessage, this, SendMessageOptions.DontRequireReceiver); }

    public void ApplyTyped(string input)
    {
        if (string.IsNullOrEmpty(input))
            return;
        for (int i = 0; i < input.Length; ++i)
        {
            char c = input[i];
            if (c == UICamera.DeleteMarker)
            {
                if (text.Length > 0)
                {
                    text = text.Substring(0, text.Length - 1);
                    Changed();
                }
            }
            else if (c == '\r' || c == '\n')
            {
                if (ReturnSubmits() && (SingleLine() || !ControlHeld()))
                {
                    Submit();
                    return;
                }
                char r = validator != null ? validator(text, c) : c;
                if (r != 0)
                {
                    if (r == '\r' || r == '\n')
                    {
                        if (!SingleLine())
                            text += LineBreakText;
                    }
                    else
                        text += r;
                    Changed();
                }
            }
            else if (c >= ' ')
            {
                char r = validator != null ? validator(text, c) : c;
                if (r != 0)
                {
                    text += r;
                    Changed();
                }
            }
        }
        RefreshLabel();
    }

    void CutToMaxLength()
    {
        text = CutToLength(text, maxLength);
    }

    // The first `length` characters of the text, counted as text elements:
    // a surrogate pair or a letter with its combining marks is one
    // character and is never split. A length of 0 or less keeps the text.
    internal static string CutToLength(string text, int length)
    {
        if (length <= 0 || text == null || text.Length <= length)
            return text;
        System.Globalization.StringInfo elements = new System.Globalization.StringInfo(text);
        if (elements.LengthInTextElements <= length)
            return text;
        return elements.SubstringByTextElements(0, length);
    }

    // Hands the text to the submit callback and message, then deselects.
    // The length limit holds here too: characters typed in the frame of the
    // submit never reached a label refresh that would have cut them.
    void Submit()
    {
        CutToMaxLength();
        submitting = this;
        try
        {
            if (submitCallback != null)
                submitCallback(text);
            if (eventReceiver == null)
                eventReceiver = gameObject;
            eventReceiver.SendMessage(submitMessage, text, SendMessageOptions.DontRequireReceiver);
        }
        finally
        {
            submitting = null;
        }
        SetSelected(false);
    }

    public void PollKeyboard()
    {
        if (keyboard == null)
            return;
        string kt = keyboard.text ?? "";
        if (kt != text)
        {
            System.Text.StringBuilder b = new System.Text.StringBuilder(kt.Length);
            for (int i = 0; i < kt.Length; ++i)
            {
                char r = validator != null ? validator(b.ToString(), kt[i]) : kt[i];
                if (r != 0)
                    b.Append(r);
            }
            text = b.ToString();
            CutToMaxLength();
            if (text != kt)
                keyboard.text = text;
            RefreshLabel();
            Changed();
        }
        if (keyboard.done)
        {
            keyboard = null;
            Submit();
        }
    }

    static string Masked(int count)
    {
        return new string(UITextWidget.MaskCharacter, count);
    }

    public void RefreshLabel()
    {
        if (needsInitialisation)
            Initialize();
        CutToMaxLength();
        if (label == null || label.Font == null)
            return;
        bool selected = IsSelected();
        string composition = selected ? (Input.compositionString ?? "") : "";
        string shown;
        // A password's pending composition is masked too, so no part of it
        // shows in the clear.
        if (password && selected)
            shown = Masked(text.Length) + Masked(composition.Length) + caret;
        else if (selected)
            shown = text + composition + caret;
        else
            shown = text;
        label.SetEncoding(false);
        if (!label.AutoResize)
        {
            float width = label.LineWidth / Mathf.Max(label.transform.localScale.x, 1e-6f);
            if (label.MaxLines == 1)
            {
                string tail = label.Font.TailThatFits(shown, width, false, UISymbolMode.None);
                if (tail == shown)
                    RestoreLabelPlacement();
                else
                {
                    Vector3 lp = label.transform.localPosition;
                    lp.x = labelX + label.LineWidth;
                    label.transform.localPosition = lp;
                    label.SetOrigin(RightOf(label.GetOrigin()));
                    shown = tail;
                }
            }
            else
                shown = label.Font.BreakLines(shown, width, 0);
        }
        label.SetText(shown);
        label.ShowLastPasswordChar = selected;
    }

    static UIWidget.Origin RightOf(UIWidget.Origin o)
    {
        switch (o)
        {
        case UIWidget.Origin.Left: return UIWidget.Origin.Right;
        case UIWidget.Origin.TopLeft: return UIWidget.Origin.TopRight;
        case UIWidget.Origin.BottomLeft: return UIWidget.Origin.BottomRight;
        default: return o;
        }
    }

    public void RestoreLabelPlacement()
    {
        if (label == null)
            return;
        label.SetOrigin((UIWidget.Origin)labelOrigin);
        Vector3 lp = label.transform.localPosition;
        lp.x = labelX;
        label.transform.localPosition = lp;
    }
}

// A text entry whose text is kept in the player preferences under a key.
// A password entry's text is never written there.
public class UISavedTextEntry : UITextEntry
{
    public string preferenceKey = "";

    public override string GetText() { return base.GetText(); }

    public override void SetText(string value)
    {
        base.SetText(value);
        SaveText(value);
    }

    void Start() { LoadSaved(); }
    void OnApplicationQuit() { SaveCurrent(); }

    public void LoadSaved()
    {
        submitCallback = SaveText;
        if (!string.IsNullOrEmpty(preferenceKey) && !password && PlayerPrefs.HasKey(preferenceKey))
            SetText(PlayerPrefs.GetString(preferenceKey));
    }

    public void SaveText(string value)
    {
        if (string.IsNullOrEmpty(preferenceKey) || password)
            return;
        PlayerPrefs.SetString(preferenceKey, value ?? "");
    }

    public void SaveCurrent() { SaveText(GetText()); }
}
