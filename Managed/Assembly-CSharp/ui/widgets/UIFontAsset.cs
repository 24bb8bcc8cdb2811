using System;
using System.Collections.Generic;
using KorvaEngine;
using System.Text;

public enum UITextAlignment
{
    Left = 0,
    Center = 1,
    Right = 2
}

public enum UISymbolMode
{
    // Symbols are not drawn.
    None = 0,
    // Symbol quads are white with the text's alpha.
    Plain = 1,
    // Symbol quads take the text colour.
    Colored = 2
}

// The toolkit's font, shared by every label that names it: either a bitmap
// font (a glyph table over one texture, the font's own or one region of an
// atlas) or a dynamic engine font that renders glyphs on request. A font can
// forward everything to a replacement font, so one link swaps the look of
// every text that uses it. Symbols print atlas regions in place of character
// sequences.
public class UIFontAsset : MonoBehaviour
{
    // The sample whose glyph 'j' (it reaches lowest) places dynamic glyphs on the line.
    public const string BaseLineSample = "j";
    public const string NoGlyphsError = "UIFontAsset: a font without glyphs printed";
    public const string ReplacementCycleError = "UIFontAsset: the replacement fonts lead back to this font; the link is refused: ";
    public const string ChainCycleError = "UIFontAsset: the replacement chain repeats; it ends before the repeat: ";

    [SerializeField] Material m_Material;
    [SerializeField] UIBitmapFontData m_BitmapFont = new UIBitmapFontData();
    [SerializeField] UIImageAtlas m_Atlas;
    [SerializeField] UIFontAsset m_Replacement;
    [SerializeField] List<UIFontSymbol> m_Symbols = new List<UIFontSymbol>();
    [SerializeField] Font m_DynamicFont;
    [NonSerialized] UIImageAtlas.Region m_ResolvedRegion;
    [NonSerialized] GrowList<Color> m_ColourStack = new GrowList<Color>();
    [SerializeField] Rect m_TextureRect = new Rect(0f, 0f, 1f, 1f);
    [SerializeField] int m_HorizontalSpacing;
    [SerializeField] int m_VerticalSpacing;
    [SerializeField] float m_PixelSize = 1f;
    [SerializeField] int m_DynamicSize = 16;
    [SerializeField] FontStyle m_DynamicStyle = FontStyle.Normal;
    [NonSerialized] float m_DynamicBaseLine;
    [NonSerialized] int m_PremultipliedCache = -1;
    [NonSerialized] bool m_RegionResolved;

    [NonSerialized] UITextLayout m_Layout;
    // Counts this font's changes, so that lines a label laid out with an
    // earlier state are laid out again.
    [NonSerialized] int m_LayoutVersion;
    [NonSerialized] Font.FontTextureRebuildCallback m_RebuildCallback;

    // The chain walk's scratch list: which fonts were passed already.
    static readonly List<UIFontAsset> s_Chain = new List<UIFontAsset>();

    // --- the replacement chain ---

    // The font at the end of the replacement chain: every forwarded
    // operation runs there. A chain that leads back to a font it passed (only
    // saved data can hold one; the setter refuses them) ends before the repeat.
    UIFontAsset ChainEnd()
    {
        if (m_Replacement == null)
            return this;
        s_Chain.Clear();
        UIFontAsset f = this;
        while (true)
        {
            s_Chain.Add(f);
            UIFontAsset next = f.m_Replacement;
            if (next == null)
                break;
            if (s_Chain.Contains(next))
            {
                Debug.LogError(ChainCycleError + name);
                break;
            }
            f = next;
        }
        s_Chain.Clear();
        return f;
    }

    // Whether following other's replacement links reaches target (other
    // itself included).
    static bool ChainReaches(UIFontAsset from, UIFontAsset target)
    {
        int steps = 0;
        for (UIFontAsset f = from; f != null; f = f.m_Replacement)
        {
            if (f == target)
                return true;
            // A repeating chain is passed once at most.
            if (++steps > 1024)
                return false;
        }
        return false;
    }

    public UIFontAsset Replacement { get { return m_Replacement; } }

    public void SetReplacementFont(UIFontAsset other)
    {
        if (other == this)
            other = null;
        if (m_Replacement == other)
            return;
        if (other != null && other.m_Replacement == this)
            other.SetReplacementFont(null);
        // A longer chain that leads back here would forward for ever.
        if (other != null && ChainReaches(other.m_Replacement, this))
        {
            Debug.LogError(ReplacementCycleError + other.name);
            return;
        }
        if (m_Replacement != null)
            MarkFontChanged();
        m_Replacement = other;
        MarkFontChanged();
    }

    // --- accessors (forwarded along the replacement chain) ---

    public UIBitmapFontData GetBitmapFont() { return ChainEnd().m_BitmapFont; }

    internal int TextureWidth { get { UIFontAsset f = ChainEnd(); return f.m_BitmapFont != null ? f.m_BitmapFont.textureWidth : 1; } }

    internal int TextureHeight { get { UIFontAsset f = ChainEnd(); return f.m_BitmapFont != null ? f.m_BitmapFont.textureHeight : 1; } }

    public bool HoldsSymbols() { return ChainEnd().m_Symbols.Count != 0; }

    internal List<UIFontSymbol> Symbols { get { return ChainEnd().m_Symbols; } }

    internal UIImageAtlas Atlas
    {
        get { return ChainEnd().m_Atlas; }
        set { SetAtlas(value); }
    }

    public Material GetMaterial()
    {
        UIFontAsset f = ChainEnd();
        if (f.m_Atlas != null)
            return f.m_Atlas.Material;
        if (f.m_Material != null)
        {
            if (f.m_DynamicFont != null)
            {
                Material engineMaterial = f.m_DynamicFont.material;
                if (engineMaterial != f.m_Material && engineMaterial != null)
                    f.m_Material.mainTexture = engineMaterial.mainTexture;
            }
            return f.m_Material;
        }
        if (f.m_DynamicFont != null)
            return f.m_DynamicFont.material;
        return null;
    }

    public void SetMaterial(Material value)
    {
        UIFontAsset f = ChainEnd();
        if (f.m_Material == value)
            return;
        f.m_PremultipliedCache = -1;
        f.m_Material = value;
        f.MarkFontChanged();
    }

    internal Material material
    {
        get { return GetMaterial(); }
        set { SetMaterial(value); }
    }

    public float PixelSize
    {
        get
        {
            UIFontAsset f = ChainEnd();
            return f.m_Atlas != null ? f.m_Atlas.PixelScale : f.m_PixelSize;
        }
        set
        {
            UIFontAsset f = ChainEnd();
            if (f.m_Atlas != null)
            {
                f.m_Atlas.SetPixelScale(value);
                return;
            }
            float v = Mathf.Clamp(value, 0.25f, 4f);
            if (f.m_PixelSize != v)
            {
                f.m_PixelSize = v;
                f.MarkFontChanged();
            }
        }
    }

    public bool IsPremultiplied
    {
        get
        {
            UIFontAsset f = ChainEnd();
            if (f.m_Atlas != null)
                return f.m_Atlas.IsPremultiplied;
            if (f.m_PremultipliedCache == -1)
            {
                Material m = f.m_Material;
                f.m_PremultipliedCache = m != null && m.shader != null && m.shader.name.Contains(UIImageAtlas.PremultipliedShaderMarker) ? 1 : 0;
            }
            return f.m_PremultipliedCache == 1;
        }
    }

    public Texture2D Texture
    {
        get
        {
            Material m = GetMaterial();
            return m != null ? m.mainTexture as Texture2D : null;
        }
    }

    public string SpriteName
    {
        get { return ChainEnd().m_BitmapFont.regionName; }
        set
        {
            UIFontAsset f = ChainEnd();
            if (!string.Equals(f.m_BitmapFont.regionName, value, StringComparison.Ordinal))
            {
                f.m_BitmapFont.regionName = value;
                f.MarkFontChanged();
            }
        }
    }

    internal int GetSpacingX() { return ChainEnd().m_HorizontalSpacing; }

    internal void SetSpacingX(int value)
    {
        UIFontAsset f = ChainEnd();
        if (f.m_HorizontalSpacing != value)
        {
            f.m_HorizontalSpacing = value;
            f.MarkFontChanged();
        }
    }

    internal int GetLineSpacing() { return ChainEnd().m_VerticalSpacing; }

    internal void SetLineSpacing(int value)
    {
        UIFontAsset f = ChainEnd();
        if (f.m_VerticalSpacing != value)
        {
            f.m_VerticalSpacing = value;
            f.MarkFontChanged();
        }
    }

    public int GetSize()
    {
        UIFontAsset f = ChainEnd();
        return f.m_DynamicFont != null ? f.m_DynamicSize : f.m_BitmapFont.fontSize;
    }

    public Font DynamicFont
    {
        get { return ChainEnd().m_DynamicFont; }
        set
        {
            UIFontAsset f = ChainEnd();
            if (f.m_DynamicFont == value)
                return;
            if (f.m_DynamicFont != null)
                f.SetMaterial(null);
            f.m_DynamicFont = value;
            f.MarkFontChanged();
        }
    }

    public int DynamicSize
    {
        get { return ChainEnd().m_DynamicSize; }
        set
        {
            UIFontAsset f = ChainEnd();
            int v = Mathf.Clamp(value, 4, 128);
            if (f.m_DynamicSize != v)
            {
                f.m_DynamicSize = v;
                f.MarkFontChanged();
            }
        }
    }

    internal FontStyle DynamicStyle
    {
        get { return ChainEnd().m_DynamicStyle; }
        set
        {
            UIFontAsset f = ChainEnd();
            if (f.m_DynamicStyle != value)
            {
                f.m_DynamicStyle = value;
                f.MarkFontChanged();
            }
        }
    }

    internal Texture DynamicTexture
    {
        get
        {
            UIFontAsset f = ChainEnd();
            if (f.m_DynamicFont == null)
                return null;
            Material m = f.m_DynamicFont.material;
            return m != null ? m.mainTexture : null;
        }
    }

    // Not forwarded: this font's own data.
    public bool UsesEngineFont() { return m_DynamicFont != null; }

    public bool CanPrint() { return m_DynamicFont != null || (m_BitmapFont != null && m_BitmapFont.glyphList.Count > 0); }

    // --- atlas, region and texture rectangle ---

    public void SetAtlas(UIImageAtlas value)
    {
        UIFontAsset f = ChainEnd();
        if (f.m_Atlas == value)
            return;
        if (value == null && f.m_Atlas != null)
        {
            // The font keeps drawing with the atlas's material and the glyph
            // sheet's place in it.
            f.m_Material = f.m_Atlas.Material;
            if (f.ResolveRegion() != null)
                f.m_TextureRect = f.GetTextureRect();
        }
        f.m_PremultipliedCache = -1;
        f.m_Atlas = value;
        f.MarkFontChanged();
    }

    public UIImageAtlas.Region ResolveRegion()
    {
        UIFontAsset f = ChainEnd();
        if (!f.m_RegionResolved)
            f.m_ResolvedRegion = null;
        if (f.m_ResolvedRegion == null && f.m_Atlas != null && !string.IsNullOrEmpty(f.m_BitmapFont.regionName))
        {
            f.m_ResolvedRegion = f.m_Atlas.FindRegion(f.m_BitmapFont.regionName);
            if (f.m_ResolvedRegion == null)
                f.m_ResolvedRegion = f.m_Atlas.FindRegion(f.name);
            f.m_RegionResolved = true;
            // A region that is not there is not looked for again.
            if (f.m_ResolvedRegion == null)
                f.m_BitmapFont.regionName = null;
        }
        if (f.m_ResolvedRegion == null)
        {
            for (int i = 0; i < f.m_Symbols.Count; ++i)
                f.m_Symbols[i].MarkChanged();
        }
        return f.m_ResolvedRegion;
    }

    public Rect GetTextureRect()
    {
        UIFontAsset f = ChainEnd();
        if (f.m_Atlas != null && f.m_ResolvedRegion == null && f.ResolveRegion() != null && f.m_Atlas.Texture != null)
        {
            UIImageAtlas.Region region = f.m_ResolvedRegion;
            Rect r = region.outerRect;
            if (f.m_Atlas.Units == UIImageAtlas.RectUnits.InPixels)
            {
                Texture t = f.m_Atlas.Texture;
                r = UILayoutMath.PixelRectToUV(r, t.width, t.height);
            }
            if (region.HasPadding)
            {
                float w = r.width, h = r.height;
                r.xMin -= region.marginLeft * w;
                r.yMin -= region.marginBottom * h;
                r.xMax += region.marginRight * w;
                r.yMax += region.marginTop * h;
            }
            f.m_TextureRect = r;
            if (region.HasPadding)
                f.TrimGlyphsToRegion();
        }
        return f.m_TextureRect;
    }

    internal void SetTextureRect(Rect value)
    {
        UIFontAsset f = ChainEnd();
        if (f.ResolveRegion() != null)
            return;
        if (f.m_TextureRect != value)
        {
            f.m_TextureRect = value;
            f.MarkFontChanged();
        }
    }

    // Cuts the glyph rectangles to the region's unpadded area.
    public void TrimGlyphsToRegion()
    {
        if (m_Atlas == null || m_ResolvedRegion == null)
            return;
        Texture atlasTexture = m_Atlas.Texture;
        if (atlasTexture == null)
            return;
        Rect r1 = UILayoutMath.UVRectToPixels(m_TextureRect, TextureWidth, TextureHeight, true);
        Rect r2 = m_ResolvedRegion.outerRect;
        if (m_Atlas.Units == UIImageAtlas.RectUnits.InTextureSpace)
            r2 = UILayoutMath.UVRectToPixels(r2, atlasTexture.width, atlasTexture.height, false);
        m_BitmapFont.TrimGlyphs(Mathf.RoundToInt(r2.x - r1.x), Mathf.RoundToInt(r2.y - r1.y),
                              Mathf.RoundToInt(r2.x + r2.width - r1.x), Mathf.RoundToInt(r2.y + r2.height - r1.y));
    }

    // --- changes ---

    public void MarkFontChanged()
    {
        // The end of the chain first, then every font on the way back here.
        s_Chain.Clear();
        for (UIFontAsset f = this; f != null; f = f.m_Replacement)
        {
            if (s_Chain.Contains(f))
                break;
            s_Chain.Add(f);
        }
        UIFontAsset[] chain = s_Chain.ToArray();
        s_Chain.Clear();
        for (int i = chain.Length - 1; i >= 0; --i)
            chain[i].MarkChangedHere();
    }

    void MarkChangedHere()
    {
        ++m_LayoutVersion;
        RefreshDynamicBaseLine();
        m_ResolvedRegion = null;
        RefreshLabels();
        for (int i = 0; i < m_Symbols.Count; ++i)
            m_Symbols[i].MarkChanged();
    }

    // Every enabled label of an active object that draws from this font's
    // source lays its text out again with the font's current material. The
    // panels of those labels are told, so that one which has already filled
    // this frame's batches (with the glyph places from before a refill of
    // the font texture) fills them again before the frame is drawn.
    void RefreshLabels()
    {
        KorvaEngine.Object[] labels = FindObjectsOfType(typeof(UITextWidget));
        if (labels == null)
            return;
        // A local list: a panel's refill may refill the texture once more
        // and come back here.
        List<UIWidgetPanel> panels = null;
        for (int i = 0; i < labels.Length; ++i)
        {
            UITextWidget label = labels[i] as UITextWidget;
            if (label == null || !label.enabled || !label.gameObject.activeInHierarchy)
                continue;
            UIFontAsset font = label.Font;
            if (SharesSource(font, this))
            {
                label.SetFont(null);
                label.SetFont(font);
                UIWidgetPanel panel = label.GetPanel();
                if (panel == null)
                    continue;
                if (panels == null)
                    panels = new List<UIWidgetPanel>();
                if (!panels.Contains(panel))
                    panels.Add(panel);
            }
        }
        if (panels == null)
            return;
        for (int i = 0; i < panels.Count; ++i)
            if (panels[i] != null)
                panels[i].RefillAfterGlyphsMoved();
    }

    // Whether the dynamic base line changed.
    bool RefreshDynamicBaseLine()
    {
        if (m_DynamicFont == null)
            return false;
        m_DynamicFont.RequestCharactersInTexture(BaseLineSample, m_DynamicSize, m_DynamicStyle);
        CharacterInfo info;
        m_DynamicFont.GetCharacterInfo('j', out info, m_DynamicSize, m_DynamicStyle);
        float baseLine = m_DynamicSize + (info.vert.y + info.vert.height);
        if (baseLine == m_DynamicBaseLine)
            return false;
        m_DynamicBaseLine = baseLine;
        return true;
    }

    public static bool SharesSource(UIFontAsset a, UIFontAsset b)
    {
        if (a == null || b == null)
            return false;
        if (a.m_DynamicFont != null && b.m_DynamicFont != null)
        {
            string[] an = a.m_DynamicFont.fontNames, bn = b.m_DynamicFont.fontNames;
            if (an != null && bn != null && an.Length > 0 && bn.Length > 0 &&
                string.Equals(an[0], bn[0], StringComparison.Ordinal))
                return true;
        }
        if (a == b)
            return true;
        return ChainReaches(a, b) || ChainReaches(b, a);
    }

    // --- symbols (this font's own list) ---

    public UIFontSymbol FindSymbol(string sequence, bool create)
    {
        for (int i = 0; i < m_Symbols.Count; ++i)
        {
            if (string.Equals(m_Symbols[i].sequence, sequence, StringComparison.Ordinal))
                return m_Symbols[i];
        }
        if (!create)
            return null;
        UIFontSymbol symbol = new UIFontSymbol();
        symbol.sequence = sequence;
        m_Symbols.Add(symbol);
        return symbol;
    }

    public void DefineSymbol(string sequence, string regionName)
    {
        FindSymbol(sequence, true).regionName = regionName;
        MarkFontChanged();
    }

    public void DeleteSymbol(string sequence)
    {
        UIFontSymbol symbol = FindSymbol(sequence, false);
        if (symbol != null)
            m_Symbols.Remove(symbol);
        MarkFontChanged();
    }

    public void ChangeSymbolSequence(string sequence, string newSequence)
    {
        UIFontSymbol symbol = FindSymbol(sequence, false);
        if (symbol != null)
        {
            symbol.sequence = newSequence;
            symbol.ResetSequenceLength();
        }
        MarkFontChanged();
    }

    public bool ReferencesSprite(string regionName)
    {
        if (string.IsNullOrEmpty(regionName))
            return false;
        if (string.Equals(SpriteName, regionName, StringComparison.Ordinal))
            return true;
        List<UIFontSymbol> list = Symbols;
        for (int i = 0; i < list.Count; ++i)
        {
            if (string.Equals(list[i].regionName, regionName, StringComparison.Ordinal))
                return true;
        }
        return false;
    }

    // The first symbol of the list whose sequence stands in the text at the
    // offset, ends before textLength and resolves in the font's atlas.
    public UIFontSymbol SymbolAt(string text, int offset, int textLength)
    {
        UIFontAsset f = ChainEnd();
        List<UIFontSymbol> list = f.m_Symbols;
        for (int i = 0; i < list.Count; ++i)
        {
            UIFontSymbol symbol = list[i];
            int n = symbol.GetSequenceLength();
            if (n == 0 || offset + n > textLength)
                continue;
            if (string.CompareOrdinal(text, offset, symbol.sequence, 0, n) != 0)
                continue;
            if (symbol.Resolve(f.m_Atlas))
                return symbol;
        }
        return null;
    }

    // --- text operations (Part of the text layout) ---

    // Asks the engine font to render the text's characters; a texture
    // rebuild inside the request marks this font changed.
    void RequestCharacters(string text)
    {
        if (m_DynamicFont == null || string.IsNullOrEmpty(text))
            return;
        if (m_RebuildCallback == null)
            m_RebuildCallback = MarkFontChanged;
        m_DynamicFont.textureRebuildCallback = m_RebuildCallback;
        m_DynamicFont.RequestCharactersInTexture(text, m_DynamicSize, m_DynamicStyle);
        m_DynamicFont.textureRebuildCallback = null;
    }

    // The layout with this font's metrics (call on the chain's end).
    UITextLayout PrepareLayout(bool encoding, UISymbolMode symbolMode, bool printing)
    {
        if (m_Layout == null)
            m_Layout = new UITextLayout();
        UITextLayout l = m_Layout;
        l.bitmap = m_BitmapFont;
        l.isDynamic = m_DynamicFont != null;
        l.dynamicFont = l.isDynamic ? m_DynamicFont : null;
        l.size = l.isDynamic ? m_DynamicSize : m_BitmapFont.fontSize;
        l.dynamicSize = m_DynamicSize;
        l.dynamicStyle = m_DynamicStyle;
        l.horizontalSpacing = m_HorizontalSpacing;
        l.verticalSpacing = m_VerticalSpacing;
        l.dynamicBaseLine = m_DynamicBaseLine;
        bool symbolsOn = encoding && symbolMode != UISymbolMode.None && m_Symbols.Count != 0;
        l.symbolFont = symbolsOn ? this : null;
        l.symbolsPrintable = printing && symbolsOn && ResolveRegion() != null;
        if (printing && !l.isDynamic)
            l.textureRect = GetTextureRect();
        if (m_ColourStack == null)
            m_ColourStack = new GrowList<Color>();
        l.colourStack = m_ColourStack;
        return l;
    }

    public Vector2 MeasureText(string text, bool encoding, UISymbolMode symbolMode)
    {
        UIFontAsset f = ChainEnd();
        f.RequestCharacters(text);
        return f.PrepareLayout(encoding, symbolMode, false).MeasureText(text, encoding, symbolMode);
    }

    public string BreakLines(string text, float width, int maxLines, bool encoding, UISymbolMode symbolMode)
    {
        UIFontAsset f = ChainEnd();
        f.RequestCharacters(text);
        return f.PrepareLayout(encoding, symbolMode, false).BreakLines(text, width, maxLines, encoding, symbolMode);
    }

    // --- laying a text out one whole line at a time ---

    // With an engine font, a line break starts a line afresh for breaking
    // and measuring alike (pen, kerning, colour codes), so a label can keep
    // the lines of its last layout and lay out only the lines that changed.
    // The font whose metrics a line was laid out with, and its change count:
    // a line laid out under the same pair is laid out the same way again.
    internal bool LaysOutByLines() { return ChainEnd().m_DynamicFont != null; }

    internal UIFontAsset LineLayoutFont() { return ChainEnd(); }

    internal int LineLayoutVersion() { return ChainEnd().m_LayoutVersion; }

    // One whole line of a text (up to and with its line break, or the last
    // line), broken at the width as BreakLines breaks it (no break for a
    // width of 0) and measured as MeasureText measures it, in whole font
    // pixels: the widest line and the height its line breaks add.
    internal string LayOutLine(string line, float width, bool encoding, UISymbolMode symbolMode, out int widest,
                               out int height)
    {
        UIFontAsset f = ChainEnd();
        f.RequestCharacters(line);
        UITextLayout l = f.PrepareLayout(encoding, symbolMode, false);
        string laidOut = width > 0f ? l.BreakLines(line, width, 0, encoding, symbolMode) : line;
        l.MeasurePixels(laidOut, encoding, symbolMode, out widest, out height);
        return laidOut;
    }

    // The size MeasureText gives a text of these figures.
    internal Vector2 LinesToSize(int widest, int height)
    {
        return ChainEnd().PrepareLayout(false, UISymbolMode.None, false).PixelsToSize(widest, height);
    }

    public string BreakLines(string text, float width, int maxLines, bool encoding)
    {
        return BreakLines(text, width, maxLines, encoding, UISymbolMode.None);
    }

    public string BreakLines(string text, float width, int maxLines)
    {
        return BreakLines(text, width, maxLines, false, UISymbolMode.None);
    }

    public string TailThatFits(string text, float width, bool encoding, UISymbolMode symbolMode)
    {
        UIFontAsset f = ChainEnd();
        f.RequestCharacters(text);
        return f.PrepareLayout(encoding, symbolMode, false).TailThatFits(text, width, encoding, symbolMode);
    }

    public void AlignLine(GrowList<Vector3> verts, int firstVertex, UITextAlignment alignment, int lineEnd, int lineWidth)
    {
        UIFontAsset f = ChainEnd();
        f.PrepareLayout(false, UISymbolMode.None, false).AlignLine(verts, firstVertex, alignment, lineEnd, lineWidth);
    }

    public void EmitGlyphs(string text, Color32 colour, GrowList<Vector3> verts, GrowList<Vector2> uvs,
                           GrowList<Color32> colours, bool encoding, UISymbolMode symbolMode, UITextAlignment alignment,
                           int lineWidth, bool premultiply)
    {
        UIFontAsset f = ChainEnd();
        if (text == null)
            return;
        if (!f.CanPrint())
        {
            Debug.LogError(NoGlyphsError);
            return;
        }
        f.RequestCharacters(text);
        f.PrepareLayout(encoding, symbolMode, true)
            .EmitGlyphs(text, colour, verts, uvs, colours, encoding, symbolMode, alignment, lineWidth, premultiply);
    }

    // A line ends on the builder: a trailing blank becomes the line feed.
    internal static void TerminateLine(StringBuilder output)
    {
        int n = output.Length;
        if (n >= 2 && output[n - 1] == ' ')
            output[n - 1] = '\n';
        else
            output.Append('\n');
    }
}
