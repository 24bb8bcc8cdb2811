using System;
using System.Collections.Generic;
using System.Text;
using KorvaEngine;

public enum UITextEffect
{
    None = 0,
    Shadow = 1,
    Outline = 2
}

// The toolkit's label: a widget that shows a text in a font, wrapped to a
// line width, limited to a number of lines, optionally masked as a password,
// shrunk until it fits, drawn with a shadow or an outline, and shaped for
// right-to-left display when the game's language asks for it. The layout is
// lazy: setters mark the label changed, and the text is laid out again when
// the panel next asks for its size or geometry.
public class UITextWidget : UIWidget
{
    // The escape a text writes for a line break, the break it becomes, and
    // the password mask character.
    public const string LineBreakEscape = "\\n";
    public const string LineBreak = "\n";
    public const char MaskCharacter = '*';
    // Right-to-left shaping breaks lines of about this many pixels per character.
    public const int PixelsPerShapedCharacter = 12;

    [SerializeField] UIFontAsset m_Font;
    [SerializeField] string m_Text = "";
    [NonSerialized] string m_LaidOutText;
    [NonSerialized] string m_LastText = "";
    [SerializeField] int m_LineWidth;
    [SerializeField] bool m_Encoding = true;
    [SerializeField] int m_MaxLines;
    [SerializeField] bool m_Password;
    [SerializeField] bool m_ShowLastChar;
    [SerializeField] UITextEffect m_Effect = UITextEffect.None;
    [SerializeField] Color m_EffectColor = Color.black;
    [SerializeField] UISymbolMode m_SymbolMode = UISymbolMode.Plain;
    [SerializeField] Vector2 m_EffectOffset = Vector2.one;
    [SerializeField] bool m_AutoResize;
    [SerializeField] bool m_RightToLeft = true;
    [SerializeField] float m_LegacyLineWidth;
    [SerializeField] bool m_LineLimitUpgraded = true;
    [NonSerialized] bool m_Changed = true;
    [NonSerialized] Vector3 m_LastScale = Vector3.one;
    [NonSerialized] int m_LastLineWidth;
    [NonSerialized] bool m_LastEncoding = true;
    [NonSerialized] int m_LastMaxLines;
    [NonSerialized] bool m_LastPassword;
    [NonSerialized] bool m_LastShowLastChar;
    [NonSerialized] UITextEffect m_LastEffect = UITextEffect.None;
    [NonSerialized] Vector2 m_UnitSize = Vector2.zero;
    [NonSerialized] bool m_Premultiplied;
    [NonSerialized] bool m_LastRightToLeft;

    // The whole lines of the last layout by lines (see LayOutByLines): the
    // source they were cut from, and what they were laid out with.
    sealed class LaidOutLine
    {
        public int start, length;
        public string laidOut;
        public int widest, height;
        // Whether the layout is the line itself (nothing was broken).
        public bool unbroken;
    }
    [NonSerialized] string m_LinesSource;
    [NonSerialized] List<LaidOutLine> m_Lines, m_SpareLines;
    [NonSerialized] UIFontAsset m_LinesFont;
    [NonSerialized] int m_LinesVersion;
    [NonSerialized] float m_LinesWidth;
    [NonSerialized] bool m_LinesEncoding;
    [NonSerialized] UISymbolMode m_LinesSymbols;

    // --- properties ---

    public UIFontAsset Font
    {
        get { return m_Font; }
        set { SetFont(value); }
    }

    public void SetFont(UIFontAsset font)
    {
        if (m_Font == font)
            return;
        m_Font = font;
        m_Lines = null;
        SetMaterial(font != null ? font.GetMaterial() : null);
        m_Dirty = true;
        MarkChanged(true);
        Invalidate();
    }

    public string Text
    {
        get { return m_Text; }
        set { SetText(value); }
    }

    public void SetText(string value)
    {
        if (string.IsNullOrEmpty(value))
        {
            // Also when it was empty already: the panel rebuilds the geometry.
            if (!string.IsNullOrEmpty(m_Text))
                m_Text = "";
            MarkChanged(true);
            return;
        }
        if (string.Equals(value, m_Text, StringComparison.Ordinal))
            return;
        if (m_RightToLeft && string.Equals(GameConfig.GetLocale(), GameConfig.RightToLeftLocale, StringComparison.Ordinal))
            m_Text = RtlShaper.Shape(value, true, false, false, m_LineWidth / PixelsPerShapedCharacter);
        else
            m_Text = value;
        MarkChanged(true);
        if (m_AutoResize)
            SnapToPixels();
    }

    public bool SupportsEncoding { get { return m_Encoding; } }

    // Whether colour codes and symbols are interpreted; turning it on turns
    // the password mask off.
    public void SetEncoding(bool value)
    {
        if (m_Encoding == value)
            return;
        m_Encoding = value;
        MarkChanged(true);
        if (value)
            m_Password = false;
    }

    internal UISymbolMode SymbolMode
    {
        get { return m_SymbolMode; }
        set
        {
            if (m_SymbolMode == value)
                return;
            m_SymbolMode = value;
            MarkChanged(true);
        }
    }

    public int LineWidth
    {
        get { return m_LineWidth; }
        set { SetLineWidth(value); }
    }

    public void SetLineWidth(int value)
    {
        if (m_LineWidth == value)
            return;
        m_LineWidth = value;
        MarkChanged(true);
        if (m_AutoResize)
            SnapToPixels();
    }

    public bool MultiLine
    {
        get { return m_MaxLines != 1; }
        set
        {
            if ((m_MaxLines != 1) == value)
                return;
            m_MaxLines = value ? 0 : 1;
            MarkChanged(true);
            if (value)
                m_Password = false;
        }
    }

    public int MaxLines { get { return m_MaxLines; } }

    // The most lines shown, 0 for no limit; a value other than 1 turns the
    // password mask off.
    public void SetMaxLines(int value)
    {
        int v = Mathf.Max(value, 0);
        if (m_MaxLines == v)
            return;
        m_MaxLines = v;
        MarkChanged(true);
        if (v != 1)
            m_Password = false;
    }

    public bool Password
    {
        get { return m_Password; }
        set
        {
            if (m_Password == value)
                return;
            if (value)
            {
                m_MaxLines = 1;
                m_Encoding = false;
            }
            m_Password = value;
            MarkChanged(true);
        }
    }

    public bool ShowLastPasswordChar
    {
        get { return m_ShowLastChar; }
        set
        {
            if (m_ShowLastChar == value)
                return;
            m_ShowLastChar = value;
            MarkChanged(true);
        }
    }

    public UITextEffect Effect { get { return m_Effect; } }

    public void SetEffectStyle(UITextEffect value)
    {
        if (m_Effect == value)
            return;
        m_Effect = value;
        MarkChanged(true);
    }

    public Color EffectColor
    {
        get { return m_EffectColor; }
        set { SetEffectTint(value); }
    }

    public void SetEffectTint(Color value)
    {
        if (m_EffectColor == value)
            return;
        m_EffectColor = value;
        if (m_Effect != UITextEffect.None)
            MarkChanged(true);
    }

    // The distance of the shadow or outline copies, in pixels.
    internal void SetEffectDistance(float x, float y)
    {
        Vector2 value = new Vector2(x, y);
        if (m_EffectOffset == value)
            return;
        m_EffectOffset = value;
        MarkChanged(true);
    }

    internal bool AutoResize
    {
        get { return m_AutoResize; }
        set { SetAutoResize(value); }
    }

    public void SetAutoResize(bool value)
    {
        if (m_AutoResize == value)
            return;
        m_AutoResize = value;
        MarkChanged(true);
    }

    public bool RightToLeft
    {
        get { return m_RightToLeft; }
        set { SetRightToLeft(value); }
    }

    public void SetRightToLeft(bool value)
    {
        if (m_RightToLeft == value)
            return;
        m_RightToLeft = value;
        MarkChanged(true);
    }

    // --- layout ---

    public void MarkChanged(bool changed)
    {
        if (changed)
        {
            m_Dirty = true;
            m_Changed = true;
            return;
        }
        m_Changed = false;
        m_LastText = m_Text;
        m_LastLineWidth = m_LineWidth;
        m_LastEncoding = m_Encoding;
        m_LastMaxLines = m_MaxLines;
        m_LastPassword = m_Password;
        m_LastShowLastChar = m_ShowLastChar;
        m_LastEffect = m_Effect;
        m_LastRightToLeft = m_RightToLeft;
    }

    public bool HasLayoutChanged()
    {
        return m_Changed || !string.Equals(m_Text, m_LastText, StringComparison.Ordinal) || m_LineWidth != m_LastLineWidth ||
               m_Encoding != m_LastEncoding || m_MaxLines != m_LastMaxLines || m_Password != m_LastPassword ||
               m_ShowLastChar != m_LastShowLastChar || m_Effect != m_LastEffect || m_RightToLeft != m_LastRightToLeft;
    }

    public string GetLayoutText()
    {
        Vector3 scale = CachedTransform.localScale;
        if (scale != m_LastScale)
        {
            m_LastScale = scale;
            m_Changed = true;
        }
        if (HasLayoutChanged())
            RebuildLayout();
        return m_LaidOutText;
    }

    internal string LayoutText { get { return GetLayoutText(); } }

    string MaskedText()
    {
        int n = m_Text.Length;
        StringBuilder mask = new StringBuilder(n);
        if (m_ShowLastChar && n > 0)
        {
            mask.Append(MaskCharacter, n - 1);
            mask.Append(m_Text[n - 1]);
        }
        else
        {
            mask.Append(MaskCharacter, n);
        }
        return mask.ToString();
    }

    void RebuildLayout()
    {
        m_Dirty = true;
        MarkChanged(false);
        m_LastText = m_Text;
        // The escapes become line breaks in what is broken and printed. A
        // text without a backslash has none: a long label laid out again for
        // each line it gains (the game's console) skips the replace's copy.
        string source = m_Text.IndexOf(LineBreakEscape[0]) < 0 ? m_Text : m_Text.Replace(LineBreakEscape, LineBreak);
        m_LaidOutText = source;
        if (m_Font == null)
        {
            m_UnitSize = Vector2.one;
            return;
        }
        Transform t = CachedTransform;
        float scale = Mathf.Abs(t.localScale.x);
        int fontSize = m_Font.GetSize();
        // The height the line limit allows, in the pixels the laid-out
        // height times the scale gives: that many lines of the font at the
        // size pixel snapping draws it (the font's size times its pixel
        // size). A font drawn at another size than its own (the kit's
        // fonts rasterise at 32 pixels and draw at 11 to 30) would
        // otherwise let a 12-pixel label of two lines show five, unshrunk.
        float maxHeight = m_MaxLines * fontSize * m_Font.PixelSize;
        if (!(scale > 0f))
        {
            m_UnitSize.x = 1f;
            t.localScale = new Vector3(0.01f, 0.01f, 1f);
            m_LaidOutText = "";
        }
        else if (!m_AutoResize && !m_Password && m_MaxLines == 0 && source.Length != 0 && m_Font.LaysOutByLines())
        {
            LayOutByLines(source, m_LineWidth > 0 ? m_LineWidth / scale : 0f);
            m_UnitSize.x = Mathf.Max(m_UnitSize.x, m_LineWidth / scale);
        }
        else
        {
            m_Lines = null;
            // With auto-resize, the scale shrinks one step at a time until
            // the text fits the line limit.
            while (true)
            {
                if (m_Password)
                    m_LaidOutText = m_Font.BreakLines(MaskedText(), m_LineWidth / scale, m_MaxLines, false, UISymbolMode.None);
                else if (m_LineWidth > 0)
                    m_LaidOutText = m_Font.BreakLines(source, m_LineWidth / scale, m_AutoResize ? 0 : m_MaxLines,
                                                      m_Encoding, m_SymbolMode);
                else if (!m_AutoResize && m_MaxLines > 0)
                    m_LaidOutText = m_Font.BreakLines(source, 100000f, m_MaxLines, m_Encoding, m_SymbolMode);
                else
                    m_LaidOutText = source;
                m_UnitSize = !string.IsNullOrEmpty(m_LaidOutText) ? m_Font.MeasureText(m_LaidOutText, m_Encoding, m_SymbolMode)
                                                                 : Vector2.one;
                if (!m_AutoResize)
                    break;
                if (m_MaxLines <= 0 || m_UnitSize.y * scale <= maxHeight)
                    break;
                scale = Mathf.Round(scale - 1f);
                if (scale <= 1f)
                    break;
            }
            if (m_AutoResize)
            {
                if (m_LineWidth > 0)
                {
                    float fit = m_LineWidth / scale;
                    if (m_UnitSize.x * scale > fit)
                        scale = Mathf.Min(scale, fit / m_UnitSize.x * scale);
                }
                scale = Mathf.Round(scale);
                t.localScale = new Vector3(scale, scale, 1f);
            }
            m_UnitSize.x = Mathf.Max(m_UnitSize.x, m_LineWidth / scale);
        }
        m_UnitSize.y = Mathf.Max(m_UnitSize.y, 1f);
    }

    // A text without a line limit, shrinking or mask breaks and measures the
    // same line by line (a line break starts a line afresh, and a line's
    // layout depends on its own characters only): a line of the text that
    // the last layout holds too, in the same order, keeps its layout, and
    // only the others are laid out. A long text that gains lines at its end
    // and loses some at its start costs the changed lines only. The result is
    // the layout of the whole text.
    void LayOutByLines(string source, float width)
    {
        if (m_Lines == null || m_LinesFont != m_Font.LineLayoutFont() || m_LinesVersion != m_Font.LineLayoutVersion() ||
            m_LinesWidth != width || m_LinesEncoding != m_Encoding || m_LinesSymbols != m_SymbolMode)
        {
            m_Lines = null;
            m_LinesSource = "";
        }
        string old = m_LinesSource;
        List<LaidOutLine> oldLines = m_Lines;
        int oldCount = oldLines != null ? oldLines.Count : 0;
        // The two lists take turns, so a layout allocates only what changed.
        List<LaidOutLine> lines = m_SpareLines ?? new List<LaidOutLine>();
        lines.Clear();
        int next = 0, widest = 0, height = 0;
        for (int start = 0; start < source.Length;)
        {
            int brk = source.IndexOf('\n', start);
            int length = (brk < 0 ? source.Length : brk + 1) - start;
            LaidOutLine line = null;
            for (int i = next; i < oldCount; ++i)
            {
                LaidOutLine candidate = oldLines[i];
                if (candidate.length == length && string.CompareOrdinal(source, start, old, candidate.start, length) == 0)
                {
                    line = candidate;
                    next = i + 1;
                    break;
                }
            }
            if (line == null)
            {
                line = new LaidOutLine();
                line.length = length;
                string text = source.Substring(start, length);
                line.laidOut = m_Font.LayOutLine(text, width, m_Encoding, m_SymbolMode, out line.widest, out line.height);
                line.unbroken = string.Equals(line.laidOut, text, StringComparison.Ordinal);
            }
            line.start = start;
            lines.Add(line);
            widest = Math.Max(widest, line.widest);
            height += line.height;
            start += length;
        }
        // A text whose lines were all left unbroken is its own layout.
        bool unbroken = true;
        for (int i = 0; i < lines.Count && unbroken; ++i)
            unbroken = lines[i].unbroken;
        if (unbroken)
            m_LaidOutText = source;
        else
        {
            string[] pieces = new string[lines.Count];
            for (int i = 0; i < lines.Count; ++i)
                pieces[i] = lines[i].laidOut;
            m_LaidOutText = string.Concat(pieces);
        }
        m_UnitSize = m_Font.LinesToSize(widest, height);
        if (oldLines != null)
            oldLines.Clear();
        m_SpareLines = oldLines;
        m_Lines = lines;
        m_LinesSource = source;
        m_LinesFont = m_Font.LineLayoutFont();
        m_LinesVersion = m_Font.LineLayoutVersion();
        m_LinesWidth = width;
        m_LinesEncoding = m_Encoding;
        m_LinesSymbols = m_SymbolMode;
    }

    // --- widget overrides ---

    public override Vector2 GetUnitSize()
    {
        if (m_Font == null)
            return Vector2.one;
        if (HasLayoutChanged())
            RebuildLayout();
        return m_UnitSize;
    }

    public override void Invalidate()
    {
        m_Lines = null;
        MarkChanged(true);
        base.Invalidate();
    }

    public override Material GetMaterial()
    {
        if (m_Material == null)
            SetMaterial(m_Font != null ? m_Font.GetMaterial() : null);
        return m_Material;
    }

    protected override void OnStartHook()
    {
        if (m_LegacyLineWidth > 0f)
        {
            m_LineWidth = Mathf.RoundToInt(m_LegacyLineWidth);
            m_LegacyLineWidth = 0f;
        }
        if (!m_LineLimitUpgraded)
        {
            m_MaxLines = 1;
            m_LineLimitUpgraded = true;
        }
        Material m = m_Font != null ? m_Font.GetMaterial() : null;
        m_Premultiplied = m != null && m.shader != null && m.shader.name.Contains(UIImageAtlas.PremultipliedShaderMarker);
    }

    public override void SnapToPixels()
    {
        if (m_Font == null)
        {
            base.SnapToPixels();
            return;
        }
        float pixel = m_Font.PixelSize;
        float size = m_Font.GetSize() * pixel;
        Transform t = CachedTransform;
        t.localScale = new Vector3(size, size, 1f);
        Vector3 p = t.localPosition;
        p.x = (Mathf.CeilToInt(p.x / pixel * 4f) >> 2) * pixel;
        p.y = (Mathf.CeilToInt(p.y / pixel * 4f) >> 2) * pixel;
        p.z = Mathf.RoundToInt(p.z);
        t.localPosition = p;
        if (m_AutoResize)
            RebuildLayout();
    }

    float PanelAlpha()
    {
        UIWidgetPanel panel = GetPanel();
        return panel != null ? panel.GetAlpha() : 1f;
    }

    public override void FillGeometry(GrowList<Vector3> verts, GrowList<Vector2> uvs, GrowList<Color32> colours)
    {
        if (m_Font == null)
            return;
        Color colour = m_Color;
        colour.a *= PanelAlpha();
        if (m_Font.IsPremultiplied)
            colour = UIToolbox.PremultiplyColor(colour);
        int start = verts.count;
        string text = GetLayoutText();
        UITextAlignment alignment;
        int lineWidth = 0;
        if (m_Origin == Origin.TopLeft || m_Origin == Origin.Left || m_Origin == Origin.BottomLeft)
        {
            alignment = UITextAlignment.Left;
        }
        else
        {
            alignment = IsRightColumn(m_Origin) ? UITextAlignment.Right : UITextAlignment.Center;
            lineWidth = Mathf.RoundToInt(GetUnitSize().x * m_Font.GetSize());
        }
        m_Font.EmitGlyphs(text, colour, verts, uvs, colours, m_Encoding, m_SymbolMode, alignment, lineWidth, m_Premultiplied);
        if (m_Effect == UITextEffect.None)
            return;
        int end = verts.count;
        float pixel = 1f / m_Font.GetSize();
        float dx = pixel * m_EffectOffset.x;
        float dy = pixel * m_EffectOffset.y;
        AddEffectCopy(verts, uvs, colours, start, end, dx, -dy);
        if (m_Effect == UITextEffect.Outline)
        {
            int from = end;
            int count = verts.count;
            AddEffectCopy(verts, uvs, colours, from, count, -dx, dy);
            from = count;
            count = verts.count;
            AddEffectCopy(verts, uvs, colours, from, count, dx, dy);
            from = count;
            count = verts.count;
            AddEffectCopy(verts, uvs, colours, from, count, -dx, -dy);
        }
    }

    // Copies the quads from start to end to the end of the lists and turns
    // the originals into the effect's offset copy, so the clean text is
    // drawn last, on top.
    void AddEffectCopy(GrowList<Vector3> verts, GrowList<Vector2> uvs, GrowList<Color32> colours, int start, int end,
                       float x, float y)
    {
        Color c = m_EffectColor;
        c.a *= m_Color.a * PanelAlpha();
        if (m_Font.IsPremultiplied)
            c = UIToolbox.PremultiplyColor(c);
        Color32 effect = c;
        for (int i = start; i < end; ++i)
        {
            verts.Add(verts.items[i]);
            uvs.Add(uvs.items[i]);
            colours.Add(colours.items[i]);
            Vector3 v = verts.items[i];
            v.x += x;
            v.y += y;
            verts.items[i] = v;
            colours.items[i] = effect;
        }
    }
}
