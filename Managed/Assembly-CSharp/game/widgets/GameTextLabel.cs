using System;
using KorvaEngine;

// The game's text label: a keyed, placeholder-filled text, shaped right to
// left in the right-to-left locale, wrapped by the game's own rules (colour
// codes whole, ideographs breakable), shrunk to fit, with a shadow or an
// outline, and a scale of its own for each of the five locales. With an
// engine (dynamic) font it draws nothing itself: a twin text widget beside
// it shows the processed text.
public class GameTextLabel : UIWidget
{
    public const string FallbackText = ProtocolNames.Widgets.LabelFallback;
    public const string TwinSuffix = ProtocolNames.Widgets.TwinSuffix;
    public const string ShaderFragment = ProtocolNames.Widgets.LabelShaderFragment;
    public const string NoLocaleScaleLine = ProtocolNames.Widgets.NoLocaleScale;
    public const string MaskText = ProtocolNames.Codes.Mask;

    // The five locales, in the order of the scale table.
    public static readonly string[] ScaleLocales = {
        ProtocolNames.Locales.Locale1, ProtocolNames.Locales.Locale4, ProtocolNames.Locales.Base,
        ProtocolNames.Locales.Default, ProtocolNames.Locales.RightToLeft };

    public UIFontAsset font;
    public string text = "";
    public string processedText;
    public string lastText = "";
    public string textKey = "";
    public string lastTextKey = "";
    public UITextWidget twinLabel;
    public string[] formatArgs;
    public int lineWidth;
    public bool markupEnabled = true;
    public int maxLineCount;
    public bool isPassword;
    public bool showLastPasswordChar;
    public int effectStyle;
    public Color effectColor = Color.black;
    public int symbolStyle = 1;
    public Vector2 effectDistance = Vector2.one;
    public bool shrinkToFit;
    public bool rightToLeft = true;
    public bool shapingFlag;
    public int shapingLineLength = 35;
    public float legacyLineWidth;
    public bool legacyMigrated = true;
    public Vector2[] localeScales = new Vector2[5];
    public bool changed = true;
    public Vector3 cachedScale = Vector3.one;
    int m_LastLineWidth;
    bool m_LastMarkup = true;
    int m_LastMaxLines;
    bool m_LastPassword;
    bool m_LastShowLast;
    int m_LastEffect;
    public Vector2 printedSize = Vector2.zero;
    public bool shaderFlag;
    bool m_LastRightToLeft;
    bool m_LastShaping;

    // --- setters: compare, store, mark changed ---

    public bool GetRightToLeft() { return rightToLeft; }
    public void SetRightToLeft(bool value) { if (rightToLeft != value) { rightToLeft = value; MarkChanged(true); } }
    public bool GetShapingFlag() { return shapingFlag; }
    public void SetShapingFlag(bool value) { if (shapingFlag != value) { shapingFlag = value; MarkChanged(true); } }
    public int GetShapingLineLength() { return shapingLineLength; }
    public void SetShapingLineLength(int value) { if (shapingLineLength != value) { shapingLineLength = value; MarkChanged(true); } }

    public UIFontAsset GetFont() { return font; }

    public void SetFont(UIFontAsset value)
    {
        if (font == value)
            return;
        font = value;
        SetMaterial(value != null ? value.GetMaterial() : null);
        m_Dirty = true;
        MarkChanged(true);
        base.Invalidate();
    }

    public string GetText() { return text; }

    public void SetText(string value)
    {
        if (string.IsNullOrEmpty(value))
        {
            if (!string.IsNullOrEmpty(text))
                text = "";
            MarkChanged(true);
            return;
        }
        if (string.Equals(value, text, StringComparison.Ordinal))
            return;
        if (rightToLeft && string.Equals(GameConfig.GetLocale(), GameConfig.RightToLeftLocale, StringComparison.Ordinal))
            text = ShapeRightToLeft(value, true, shapingFlag, shapingLineLength);
        else
            text = value;
        MarkChanged(true);
        if (shrinkToFit)
            SnapToPixels();
    }

    // The right-to-left shaper that the label and the screens call: the
    // shape flag turns the paragraph base right to left, the option flag
    // turns letter joining off, and a line length above 0 breaks long
    // paragraphs into lines of that many characters first.
    internal static string ShapeRightToLeft(string value, bool shape, bool option, int lineLength)
    {
        return RtlShaper.Shape(value, shape, option, false, lineLength);
    }

    public bool GetMarkupEnabled() { return markupEnabled; }

    public void SetMarkupEnabled(bool value)
    {
        if (markupEnabled == value)
            return;
        markupEnabled = value;
        if (value)
            isPassword = false;
        MarkChanged(true);
    }

    public int GetSymbolStyle() { return symbolStyle; }
    public void SetSymbolStyle(int value) { if (symbolStyle != value) { symbolStyle = value; MarkChanged(true); } }

    public int GetLineWidth() { return lineWidth; }

    // The glyph size in UI units is the transform's scale; a new size marks
    // the label changed.
    public void SetGlyphSize(Vector2 size)
    {
        Vector3 scale = transform.localScale;
        if (scale.x == size.x && scale.y == size.y)
            return;
        transform.localScale = new Vector3(size.x, size.y, scale.z);
        MarkChanged(true);
    }

    public void SetLineWidth(int value)
    {
        if (lineWidth == value)
            return;
        lineWidth = value;
        MarkChanged(true);
        if (shrinkToFit)
            SnapToPixels();
    }

    public bool GetMultiLine() { return maxLineCount != 1; }

    public void SetMultiLine(bool value)
    {
        if (GetMultiLine() == value)
            return;
        maxLineCount = value ? 0 : 1;
        if (value)
            isPassword = false;
        MarkChanged(true);
    }

    public int GetMaxLineCount() { return maxLineCount; }

    public void SetMaxLineCount(int value)
    {
        if (maxLineCount == value)
            return;
        maxLineCount = Mathf.Max(value, 0);
        if (value == 1)
            isPassword = false;
        MarkChanged(true);
    }

    public bool GetPassword() { return isPassword; }

    public void SetPassword(bool value)
    {
        if (isPassword == value)
            return;
        if (value)
        {
            maxLineCount = 1;
            markupEnabled = false;
        }
        isPassword = value;
        MarkChanged(true);
    }

    public bool GetShowLastPasswordChar() { return showLastPasswordChar; }
    public void SetShowLastPasswordChar(bool value) { if (showLastPasswordChar != value) { showLastPasswordChar = value; MarkChanged(true); } }
    public int GetEffectStyle() { return effectStyle; }
    public void SetEffectStyle(int value) { if (effectStyle != value) { effectStyle = value; MarkChanged(true); } }
    public Color GetEffectColor() { return effectColor; }

    public void SetEffectColor(Color value)
    {
        if (effectColor.r == value.r && effectColor.g == value.g && effectColor.b == value.b && effectColor.a == value.a)
            return;
        effectColor = value;
        if (effectStyle != 0)
            MarkChanged(true);
    }

    public Vector2 GetEffectDistance() { return effectDistance; }

    public void SetEffectDistance(float x, float y)
    {
        Vector2 value = new Vector2(x, y);
        if (effectDistance == value)
            return;
        effectDistance = value;
        MarkChanged(true);
    }

    public bool GetShrinkToFit() { return shrinkToFit; }
    public void SetShrinkToFit(bool value) { if (shrinkToFit != value) { shrinkToFit = value; MarkChanged(true); } }
    public string GetTextKey() { return textKey; }

    public void SetTextKey(string key)
    {
        if (string.Equals(key ?? "", textKey, StringComparison.Ordinal))
            return;
        MarkChanged(true);
        if (string.IsNullOrEmpty(key))
        {
            textKey = "";
            return;
        }
        textKey = key.Trim();
        if (textKey.Length != 0)
            SetText(LookUp(textKey));
    }

    static string LookUp(string key)
    {
        string found = TextTable.Instance().Get(key);
        return found ?? FallbackText;
    }

    public void SetExtraArray(string[] values)
    {
        if (values == null)
            throw new ArgumentNullException("values", "GameTextLabel: the placeholder values must not be null");
        string[] copy = new string[values.Length];
        Array.Copy(values, copy, values.Length);
        formatArgs = copy;
        MarkChanged(true);
    }

    public string GetProcessedText()
    {
        Vector3 scale = CachedTransform.localScale;
        if (scale != cachedScale)
        {
            cachedScale = scale;
            changed = true;
        }
        if (HasChanged())
            ProcessText();
        return processedText;
    }

    public void MarkChanged(bool value)
    {
        if (value)
        {
            m_Dirty = true;
            changed = true;
            return;
        }
        changed = false;
        lastText = text;
        m_LastLineWidth = lineWidth;
        m_LastMarkup = markupEnabled;
        m_LastMaxLines = maxLineCount;
        m_LastPassword = isPassword;
        m_LastShowLast = showLastPasswordChar;
        m_LastEffect = effectStyle;
        lastTextKey = textKey;
        m_LastRightToLeft = rightToLeft;
        m_LastShaping = shapingFlag;
    }

    public bool HasChanged()
    {
        return changed || !string.Equals(lastText, text, StringComparison.Ordinal) || m_LastLineWidth != lineWidth ||
               m_LastMarkup != markupEnabled || m_LastMaxLines != maxLineCount || m_LastPassword != isPassword ||
               m_LastShowLast != showLastPasswordChar || m_LastEffect != effectStyle ||
               !string.Equals(lastTextKey, textKey, StringComparison.Ordinal) || m_LastShaping != shapingFlag ||
               m_LastRightToLeft != rightToLeft;
    }

    // --- the widget's virtual operations ---

    public override void Invalidate()
    {
        MarkChanged(true);
        base.Invalidate();
    }

    public override Material GetMaterial()
    {
        Material m = base.GetMaterial();
        if (m == null)
        {
            m = font != null ? font.GetMaterial() : null;
            SetMaterial(m);
        }
        return m;
    }

    public override Vector2 GetUnitSize()
    {
        if (font == null)
            return Vector2.one;
        if (HasChanged())
            ProcessText();
        return printedSize;
    }

    protected override void OnStartHook()
    {
        if (!string.Equals(GameConfig.GetLocale(), ProtocolNames.Locales.Base, StringComparison.Ordinal))
        {
            Vector2 s = GetLocaleScale();
            if (s != Vector2.zero)
                CachedTransform.localScale = new Vector3(s.x, s.y, 0f);
        }
        if (legacyLineWidth > 0f)
        {
            lineWidth = Mathf.RoundToInt(legacyLineWidth);
            legacyLineWidth = 0f;
        }
        if (!legacyMigrated)
        {
            maxLineCount = 1;
            legacyMigrated = true;
        }
        Material fontMaterial = font != null ? font.GetMaterial() : null;
        shaderFlag = fontMaterial != null && fontMaterial.shader != null && fontMaterial.shader.name.Contains(ShaderFragment);
        if (!string.IsNullOrEmpty(textKey))
            SetText(LookUp(textKey));
        MarkChanged(true);
    }

    public override void SnapToPixels()
    {
        if (font == null)
        {
            base.SnapToPixels();
            return;
        }
        float p = font.PixelSize;
        Transform t = CachedTransform;
        float size = font.GetSize() * p;
        t.localScale = new Vector3(size, size, 1f);
        Vector3 position = t.localPosition;
        position.x = (Mathf.CeilToInt(position.x / p * 4f) >> 2) * p;
        position.y = (Mathf.CeilToInt(position.y / p * 4f) >> 2) * p;
        position.z = Mathf.RoundToInt(position.z);
        t.localPosition = position;
        if (shrinkToFit)
            ProcessText();
    }

    // --- locale scales ---

    public void FillLocaleScales()
    {
        // Stored data may hold fewer entries than the five locales.
        if (localeScales == null || localeScales.Length < ScaleLocales.Length)
        {
            Vector2[] all = new Vector2[ScaleLocales.Length];
            if (localeScales != null)
                Array.Copy(localeScales, all, localeScales.Length);
            localeScales = all;
        }
        Vector3 s = CachedTransform.localScale;
        for (int i = 0; i < localeScales.Length; ++i)
            if (localeScales[i] == Vector2.zero)
                localeScales[i] = new Vector2(s.x, s.y);
    }

    public static int LocaleIndex(string locale)
    {
        for (int i = 0; i < ScaleLocales.Length; ++i)
            if (string.Equals(ScaleLocales[i], locale, StringComparison.Ordinal))
                return i;
        return -1;
    }

    public Vector2 GetLocaleScale()
    {
        FillLocaleScales();
        string locale = GameConfig.GetLocale();
        int i = LocaleIndex(locale);
        if (i < 0)
        {
            DebugConsole.LogTimedAlt(NoLocaleScaleLine + locale);
            return Vector2.zero;
        }
        return localeScales[i];
    }

    public void SetLocaleScale(float x, float y)
    {
        FillLocaleScales();
        string locale = GameConfig.GetLocale();
        int i = LocaleIndex(locale);
        if (i < 0)
        {
            DebugConsole.LogTimedAlt(NoLocaleScaleLine + locale);
            return;
        }
        Vector2 entry = localeScales[i];
        Transform t = CachedTransform;
        if (entry != Vector2.zero && (entry.x != t.localScale.x || entry.y != t.localScale.y))
            t.localScale = new Vector3(entry.x, entry.y, 0f);
        Vector2 given = new Vector2(x, y);
        if (entry != given)
            localeScales[i] = given;
    }

    // --- processing ---

    bool IsDynamic() { return font != null && font.UsesEngineFont(); }

    public void ProcessText()
    {
        if (IsDynamic())
            CreateTwinLabel();
        m_Dirty = true;
        MarkChanged(false);
        lastText = text;
        Transform t = CachedTransform;
        float s = Mathf.Abs(t.localScale.x);
        int fontSize = font != null ? font.GetSize() : 1;
        float h = fontSize * maxLineCount;
        if (s <= 0f)
        {
            printedSize.x = 1f;
            t.localScale = new Vector3(0.01f, 0.01f, 1f);
            processedText = "";
        }
        else
        {
            while (true)
            {
                processedText = text;
                if (formatArgs != null && formatArgs.Length > 0)
                    processedText = TextFormat.Fill(text, formatArgs);
                if (font != null && !IsDynamic())
                    processedText = Common.ReplaceMissingGlyphs(processedText, "*", font);
                if (isPassword)
                {
                    processedText = PasswordText(text, showLastPasswordChar);
                    processedText = WrapText(processedText, lineWidth / s, maxLineCount, false, 0);
                }
                else if (lineWidth > 0)
                {
                    float width = lineWidth / s;
                    int lines = shrinkToFit ? 0 : maxLineCount;
                    if (string.Equals(GameConfig.GetLocale(), GameConfig.RightToLeftLocale, StringComparison.Ordinal))
                        processedText = WrapDisplayLines(processedText, lines,
                                                         line => WrapText(line, width, lines, markupEnabled, symbolStyle));
                    else
                        processedText = WrapText(processedText, width, lines, markupEnabled, symbolStyle);
                }
                else if (!shrinkToFit && maxLineCount > 0)
                    processedText = WrapText(processedText, 100000f, maxLineCount, markupEnabled, symbolStyle);
                printedSize = string.IsNullOrEmpty(processedText) || font == null
                    ? Vector2.one
                    : font.MeasureText(processedText, markupEnabled, (UISymbolMode)symbolStyle);
                if (!shrinkToFit)
                    break;
                if (maxLineCount >= 1 && h < printedSize.y * s)
                {
                    s = Mathf.Round(s - 1f);
                    if (s > 1f)
                        continue;
                }
                if (lineWidth > 0)
                    s = Mathf.Min(s, FittedScale(lineWidth, s, printedSize.x));
                s = Mathf.Round(s);
                t.localScale = new Vector3(s, s, 1f);
                break;
            }
        }
        printedSize.x = Mathf.Max(printedSize.x, s > 0f ? lineWidth / s : 1f);
        printedSize.y = Mathf.Max(printedSize.y, 1f);
        if (Application.isPlaying && IsDynamic() && twinLabel != null)
        {
            HandSettingsToTwin();
            twinLabel.SetText(processedText);
        }
    }

    // The scale at which a text of the printed width (in font sizes) fits
    // the line width, never above the current scale.
    public static float FittedScale(int lineWidth, float s, float printedWidth)
    {
        if (lineWidth / s >= printedWidth * s)
            return s;
        return lineWidth / s / printedWidth * s;
    }

    public static string PasswordText(string text, bool showLast)
    {
        if (string.IsNullOrEmpty(text))
            return "";
        if (!showLast)
            return Repeat(MaskText, text.Length);
        return Repeat(MaskText, text.Length - 1) + text[text.Length - 1];
    }

    static string Repeat(string piece, int count)
    {
        System.Text.StringBuilder b = new System.Text.StringBuilder(piece.Length * Math.Max(count, 0));
        for (int i = 0; i < count; ++i)
            b.Append(piece);
        return b.ToString();
    }

    // The word rule of the game's line breaking: words of Latin, Greek and
    // Cyrillic letters and of digits stay together, punctuation stays with
    // the word before it, and every character of no word class (ideographs
    // and the like) is a word of its own. Right-to-left letters (Hebrew and
    // its points, Arabic) are written in words between spaces too, so they
    // are word letters as well: a Hebrew word is never broken between lines.
    public const int ClassSpace = 0;
    public const int ClassDigit = 2;
    public const int ClassLetter = 3;
    public const int ClassOther = 4;

    public static bool IsWordLetter(char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '\u0370' && c <= '\u03FF') ||
               (c >= '\u0400' && c <= '\u052F');
    }

    public static int CharClass(char c)
    {
        if (char.IsWhiteSpace(c) || char.IsPunctuation(c))
            return ClassSpace;
        if (char.IsDigit(c))
            return ClassDigit;
        if (IsWordLetter(c) || IsRightToLeftLetter(c))
            return ClassLetter;
        return ClassOther;
    }

    // Whether the current character continues the previous one's word.
    public static bool IsSameWord(char previous, char current)
    {
        if (char.IsWhiteSpace(previous) || char.IsWhiteSpace(current))
            return false;
        if (char.IsPunctuation(current))
            return !char.IsPunctuation(previous);
        int a = CharClass(previous);
        return a == CharClass(current) && a != ClassOther;
    }

    // Whether a character is a letter written right to left (Hebrew, Arabic
    // and their presentation forms).
    public static bool IsRightToLeftLetter(char c)
    {
        return (c >= '\u0590' && c <= '\u08FF') || (c >= '\uFB1D' && c <= '\uFDFF') || (c >= '\uFE70' && c <= '\uFEFF');
    }

    // 1: a word with a right-to-left letter; 2: one with a left-to-right
    // letter; 0: neither (numbers, signs, an empty word between blanks).
    static int WordDirection(string word)
    {
        bool leftToRight = false;
        foreach (char c in word)
        {
            if (IsRightToLeftLetter(c))
                return 1;
            if (char.IsLetter(c))
                leftToRight = true;
        }
        return leftToRight ? 2 : 0;
    }

    static string ReverseLetters(string word)
    {
        char[] letters = word.ToCharArray();
        Array.Reverse(letters);
        for (int i = 0; i + 1 < letters.Length; ++i)
            if (char.IsLowSurrogate(letters[i]) && char.IsHighSurrogate(letters[i + 1]))
            {
                char low = letters[i];
                letters[i] = letters[i + 1];
                letters[++i] = low;
            }
        return new string(letters);
    }

    // A right-to-left line in the other order, its words and the letters of
    // its right-to-left words turned round (display order back to reading
    // order, so a word broken between lines keeps its first letters on the
    // upper one); the words of a left-to-right run (from its first to its
    // last left-to-right word) keep their order, as shaping keeps a Latin
    // run in reading order. Turning a line twice gives it back.
    internal static string ReverseWords(string line)
    {
        string[] words = line.Split(' ');
        int[] kinds = new int[words.Length];
        for (int i = 0; i < words.Length; ++i)
            kinds[i] = WordDirection(words[i]);
        System.Collections.Generic.List<string> groups = new System.Collections.Generic.List<string>();
        int at = 0;
        while (at < words.Length)
        {
            int end = at + 1;
            if (kinds[at] == 2)
            {
                // The run reaches its last left-to-right word before a
                // right-to-left one.
                for (int k = at + 1; k < words.Length && kinds[k] != 1; ++k)
                    if (kinds[k] == 2)
                        end = k + 1;
            }
            groups.Add(kinds[at] == 1 ? ReverseLetters(words[at]) : string.Join(" ", words, at, end - at));
            at = end;
        }
        groups.Reverse();
        return string.Join(" ", groups.ToArray());
    }

    // Wraps a text in display order (shaped by the label or by its screen):
    // a line holding right-to-left letters begins, in reading order, at its
    // right end, so it is broken from there: its words are taken right to
    // left, wrapped, and each piece turned back into display order; the
    // first words read stay on the top line. Other lines wrap as they stand.
    // At most maxLines lines are kept (0: any number).
    public static string WrapDisplayLines(string text, int maxLines, Func<string, string> wrapLine)
    {
        if (string.IsNullOrEmpty(text))
            return text ?? "";
        System.Collections.Generic.List<string> lines = new System.Collections.Generic.List<string>();
        foreach (string line in text.Split('\n'))
        {
            bool rightToLeft = false;
            foreach (char c in line)
                if (IsRightToLeftLetter(c))
                {
                    rightToLeft = true;
                    break;
                }
            if (!rightToLeft)
            {
                lines.AddRange(wrapLine(line).Split('\n'));
                continue;
            }
            foreach (string piece in wrapLine(ReverseWords(line)).Split('\n'))
                lines.Add(ReverseWords(piece.Trim(' ')));
        }
        if (maxLines > 0 && lines.Count > maxLines)
            lines.RemoveRange(maxLines, lines.Count - maxLines);
        return string.Join("\n", lines.ToArray());
    }

    // Ends a line: a trailing space becomes the line feed, else one is added.
    internal static void EndLine(System.Text.StringBuilder built)
    {
        int n = built.Length;
        if (n >= 2 && built[n - 1] == ' ')
            built[n - 1] = '\n';
        else
            built.Append('\n');
    }

    // Markup off: the font's own breaking; markup on: the game's rules.
    public string WrapText(string value, float width, int maxLines, bool markup, int symbols)
    {
        if (font == null)
            return value;
        if (!markup)
            return font.BreakLines(value, width, maxLines, false, (UISymbolMode)symbols);
        UIFontAsset f = font.Replacement != null ? font.Replacement : font;
        int maxWidth = Mathf.RoundToInt(width * f.GetSize());
        if (maxWidth < 1)
            return value;
        if (f.UsesEngineFont() && !string.IsNullOrEmpty(value))
        {
            Font engineFont = f.DynamicFont;
            engineFont.textureRebuildCallback = f.MarkFontChanged;
            engineFont.RequestCharactersInTexture(value, f.DynamicSize, f.DynamicStyle);
            engineFont.textureRebuildCallback = null;
        }
        if (m_Measure == null)
            m_Measure = MeasureRange;
        return GameTextWrap.Wrap(value, maxWidth, maxLines, true, m_Measure, ReadTag);
    }

    GameTextWrap.Measure m_Measure;
    static CharacterInfo s_Info;

    static int ReadTag(string value, int i, out string shown)
    {
        int n = MarkupScanner.FindElementEnd(value.Substring(i));
        shown = n >= 1 ? MarkupScanner.GetInnerText() : null;
        return n;
    }

    // The width of a text in whole font pixels, with spacing and kerning.
    public int MeasureText(string value, char previous) { return MeasureRange(value, 0, value.Length, previous); }

    int MeasureRange(string value, int start, int length, char previous)
    {
        UIFontAsset f = font.Replacement != null ? font.Replacement : font;
        float width = 0f;
        UIBitmapFontData bitmap = f.GetBitmapFont();
        for (int i = start; i < start + length; ++i)
        {
            char c = value[i];
            width += f.GetSpacingX();
            if (f.UsesEngineFont())
            {
                if (f.DynamicFont.GetCharacterInfo(c, out s_Info, f.DynamicSize, f.DynamicStyle))
                    width += Mathf.RoundToInt(s_Info.width);
            }
            else if (bitmap != null)
            {
                BMGlyph glyph = bitmap.GetGlyph(c);
                if (glyph != null)
                    width += glyph.advanceX + (previous != 0 ? glyph.GetKerning(previous) : 0);
            }
            previous = c;
        }
        return Mathf.RoundToInt(width);
    }

    // --- the twin widget for engine fonts ---

    public void CreateTwinLabel()
    {
        if (!Application.isPlaying || twinLabel != null)
            return;
        Transform own = CachedTransform;
        GameObject go = new GameObject(CachedGameObject.name + TwinSuffix);
        go.layer = CachedGameObject.layer;
        Transform t = go.transform;
        t.parent = own.parent;
        t.localPosition = own.localPosition;
        t.localScale = own.localScale;
        t.localRotation = own.localRotation;
        twinLabel = go.AddComponent<UITextWidget>();
        HandSettingsToTwin();
    }

    // The twin is the label's drawing but lies beside it, under its parent:
    // it is switched off and on with the label and goes with it, so a label
    // switched off or destroyed leaves the screen.
    public override void OnEnabled()
    {
        base.OnEnabled();
        if (twinLabel != null)
            twinLabel.enabled = true;
    }

    protected override void OnDisabled()
    {
        base.OnDisabled();
        if (twinLabel != null)
            twinLabel.enabled = false;
    }

    protected override void OnDestroyed()
    {
        base.OnDestroyed();
        if (twinLabel != null)
            KorvaEngine.Object.Destroy(twinLabel.gameObject);
    }

    // The twin draws with the label's font, markup, symbols, effect, colour
    // and pivot; they are handed on at every processing, so a setting made
    // after the twin exists reaches it too.
    void HandSettingsToTwin()
    {
        // The label hands the twin its text shaped for display already; a
        // twin that shaped it again would turn a right-to-left text back
        // into writing order.
        twinLabel.SetRightToLeft(false);
        twinLabel.SetFont(font);
        twinLabel.SetEncoding(markupEnabled);
        twinLabel.SymbolMode = (UISymbolMode)symbolStyle;
        twinLabel.SetEffectStyle((UITextEffect)effectStyle);
        twinLabel.SetEffectTint(effectColor);
        twinLabel.SetEffectDistance(effectDistance.x, effectDistance.y);
        twinLabel.SetColor(m_Color);
        twinLabel.SetOrigin(m_Origin);
    }

    // --- drawing ---

    float PanelAlpha()
    {
        UIWidgetPanel panel = GetPanel();
        return panel != null ? panel.GetAlpha() : 1f;
    }

    public override void FillGeometry(GrowList<Vector3> verts, GrowList<Vector2> uvs, GrowList<Color32> colours)
    {
        if (font == null)
            return;
        if (Application.isPlaying && IsDynamic())
        {
            if (HasChanged())
                ProcessText();
            return;
        }
        Color colour = m_Color;
        colour.a *= PanelAlpha();
        if (font.IsPremultiplied)
            colour = UIToolbox.PremultiplyColor(colour);
        UITextAlignment alignment;
        int width = 0;
        if (m_Origin == Origin.TopLeft || m_Origin == Origin.Left || m_Origin == Origin.BottomLeft)
            alignment = UITextAlignment.Left;
        else
        {
            alignment = IsRightColumn(m_Origin) ? UITextAlignment.Right : UITextAlignment.Center;
            width = Mathf.RoundToInt(GetUnitSize().x * font.GetSize());
        }
        int start = verts.count;
        font.EmitGlyphs(GetProcessedText(), colour, verts, uvs, colours, markupEnabled, (UISymbolMode)symbolStyle,
                        alignment, width, shaderFlag);
        if (effectStyle == 0)
            return;
        Color shadow = effectColor;
        shadow.a *= m_Color.a * PanelAlpha();
        if (font.IsPremultiplied)
            shadow = UIToolbox.PremultiplyColor(shadow);
        float pixel = 1f / font.GetSize();
        AddEffects(verts, uvs, colours, start, effectStyle, pixel * effectDistance.x, pixel * effectDistance.y, shadow);
    }

    // The shadow (style 1) or the outline (style 2, four copies) of the
    // vertices from start on: the copies go first, the text itself last.
    public static void AddEffects(GrowList<Vector3> verts, GrowList<Vector2> uvs, GrowList<Color32> colours, int start,
                                  int style, float dx, float dy, Color32 shadow)
    {
        int end = verts.count;
        ApplyShadow(verts, uvs, colours, start, end, dx, -dy, shadow);
        if (style != 2)
            return;
        int from = end;
        int count = verts.count;
        ApplyShadow(verts, uvs, colours, from, count, -dx, dy, shadow);
        from = count;
        count = verts.count;
        ApplyShadow(verts, uvs, colours, from, count, dx, dy, shadow);
        from = count;
        count = verts.count;
        ApplyShadow(verts, uvs, colours, from, count, -dx, -dy, shadow);
    }

    public static void ApplyShadow(GrowList<Vector3> verts, GrowList<Vector2> uvs, GrowList<Color32> colours, int from,
                                   int to, float x, float y, Color32 shadow)
    {
        for (int i = from; i < to; ++i)
        {
            verts.Add(verts.items[i]);
            uvs.Add(uvs.items[i]);
            colours.Add(colours.items[i]);
            Vector3 v = verts.items[i];
            v.x += x;
            v.y += y;
            verts.items[i] = v;
            colours.items[i] = shadow;
        }
    }
}
