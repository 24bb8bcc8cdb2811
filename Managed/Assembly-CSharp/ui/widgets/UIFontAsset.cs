using System;
using System.Collections.Generic;
using KorvaEngine;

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
    // Shaders whose names carry this text expect premultiplied-alpha colours.
    public const string PremultipliedMarker = "Premultiplied";
    // The sample whose glyph 'j' (it reaches lowest) places dynamic glyphs on the line.
    public const string BaseLineSample = "j";
    public const string NoGlyphsError = "UIFontAsset: a font without glyphs printed";
    public const string ReplacementCycleError = "UIFontAsset: the replacement fonts lead back to this font; the link is refused: ";
    public const string ChainCycleError = "UIFontAsset: the replacement chain repeats; it ends before the repeat: ";

    [SerializeField] Material fontMaterial;
    [SerializeField] UIBitmapFontData bitmapFont = new UIBitmapFontData();
    [SerializeField] UIImageAtlas atlas;
    [SerializeField] UIFontAsset replacement;
    [SerializeField] List<UIFontSymbol> symbols = new List<UIFontSymbol>();
    [SerializeField] Font dynamicFont;
    [NonSerialized] UIImageAtlas.Region resolvedRegion;
    [NonSerialized] List<Color> colourStack = new List<Color>();
    [SerializeField] Rect textureRect = new Rect(0f, 0f, 1f, 1f);
    [SerializeField] int horizontalSpacing;
    [SerializeField] int verticalSpacing;
    [SerializeField] float pixelSize = 1f;
    [SerializeField] int dynamicSize = 16;
    [SerializeField] FontStyle dynamicStyle = FontStyle.Normal;
    [NonSerialized] float dynamicBaseLine;
    [NonSerialized] int premultipliedCache = -1;
    [NonSerialized] bool regionResolved;

    [NonSerialized] UITextLayout layout;
    [NonSerialized] Font.FontTextureRebuildCallback rebuildCallback;

    // The chain walk's scratch list: which fonts were passed already.
    static readonly List<UIFontAsset> s_Chain = new List<UIFontAsset>();

    // --- the replacement chain ---

    // The font at the end of the replacement chain: every forwarded
    // operation runs there. A chain that leads back to a font it passed (only
    // saved data can hold one; the setter refuses them) ends before the repeat.
    UIFontAsset ChainEnd()
    {
        if (replacement == null)
            return this;
        s_Chain.Clear();
        UIFontAsset f = this;
        while (true)
        {
            s_Chain.Add(f);
            UIFontAsset next = f.replacement;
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
        for (UIFontAsset f = from; f != null; f = f.replacement)
        {
            if (f == target)
                return true;
            // A repeating chain is passed once at most.
            if (++steps > 1024)
                return false;
        }
        return false;
    }

    public UIFontAsset Replacement { get { return replacement; } }

    public void SetReplacementFont(UIFontAsset other)
    {
        if (other == this)
            other = null;
        if (replacement == other)
            return;
        if (other != null && other.replacement == this)
            other.SetReplacementFont(null);
        // A longer chain that leads back here would forward for ever.
        if (other != null && ChainReaches(other.replacement, this))
        {
            Debug.LogError(ReplacementCycleError + other.name);
            return;
        }
        if (replacement != null)
            MarkFontChanged();
        replacement = other;
        MarkFontChanged();
    }

    // --- accessors (forwarded along the replacement chain) ---

    public UIBitmapFontData GetBitmapFont() { return ChainEnd().bitmapFont; }

    public int TextureWidth { get { UIFontAsset f = ChainEnd(); return f.bitmapFont != null ? f.bitmapFont.textureWidth : 1; } }

    public int TextureHeight { get { UIFontAsset f = ChainEnd(); return f.bitmapFont != null ? f.bitmapFont.textureHeight : 1; } }

    public bool HoldsSymbols() { return ChainEnd().symbols.Count != 0; }

    public List<UIFontSymbol> Symbols { get { return ChainEnd().symbols; } }

    public UIImageAtlas Atlas
    {
        get { return ChainEnd().atlas; }
        set { SetAtlas(value); }
    }

    public Material GetMaterial()
    {
        UIFontAsset f = ChainEnd();
        if (f.atlas != null)
            return f.atlas.Material;
        if (f.fontMaterial != null)
        {
            if (f.dynamicFont != null)
            {
                Material engineMaterial = f.dynamicFont.material;
                if (engineMaterial != f.fontMaterial && engineMaterial != null)
                    f.fontMaterial.mainTexture = engineMaterial.mainTexture;
            }
            return f.fontMaterial;
        }
        if (f.dynamicFont != null)
            return f.dynamicFont.material;
        return null;
    }

    public void SetMaterial(Material value)
    {
        UIFontAsset f = ChainEnd();
        if (f.fontMaterial == value)
            return;
        f.premultipliedCache = -1;
        f.fontMaterial = value;
        f.MarkFontChanged();
    }

    public Material material
    {
        get { return GetMaterial(); }
        set { SetMaterial(value); }
    }

    public float PixelSize
    {
        get
        {
            UIFontAsset f = ChainEnd();
            return f.atlas != null ? f.atlas.PixelScale : f.pixelSize;
        }
        set
        {
            UIFontAsset f = ChainEnd();
            if (f.atlas != null)
            {
                f.atlas.SetPixelScale(value);
                return;
            }
            float v = Mathf.Clamp(value, 0.25f, 4f);
            if (f.pixelSize != v)
            {
                f.pixelSize = v;
                f.MarkFontChanged();
            }
        }
    }

    public bool IsPremultiplied
    {
        get
        {
            UIFontAsset f = ChainEnd();
            if (f.atlas != null)
                return f.atlas.IsPremultiplied;
            if (f.premultipliedCache == -1)
            {
                Material m = f.fontMaterial;
                f.premultipliedCache = m != null && m.shader != null && m.shader.name.Contains(PremultipliedMarker) ? 1 : 0;
            }
            return f.premultipliedCache == 1;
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
        get { return ChainEnd().bitmapFont.regionName; }
        set
        {
            UIFontAsset f = ChainEnd();
            if (!string.Equals(f.bitmapFont.regionName, value, StringComparison.Ordinal))
            {
                f.bitmapFont.regionName = value;
                f.MarkFontChanged();
            }
        }
    }

    public int HorizontalSpacing
    {
        get { return ChainEnd().horizontalSpacing; }
        set
        {
            UIFontAsset f = ChainEnd();
            if (f.horizontalSpacing != value)
            {
                f.horizontalSpacing = value;
                f.MarkFontChanged();
            }
        }
    }

    public int VerticalSpacing
    {
        get { return ChainEnd().verticalSpacing; }
        set
        {
            UIFontAsset f = ChainEnd();
            if (f.verticalSpacing != value)
            {
                f.verticalSpacing = value;
                f.MarkFontChanged();
            }
        }
    }

    public int GetSize()
    {
        UIFontAsset f = ChainEnd();
        return f.dynamicFont != null ? f.dynamicSize : f.bitmapFont.fontSize;
    }

    public Font DynamicFont
    {
        get { return ChainEnd().dynamicFont; }
        set
        {
            UIFontAsset f = ChainEnd();
            if (f.dynamicFont == value)
                return;
            if (f.dynamicFont != null)
                f.SetMaterial(null);
            f.dynamicFont = value;
            f.MarkFontChanged();
        }
    }

    public int DynamicSize
    {
        get { return ChainEnd().dynamicSize; }
        set
        {
            UIFontAsset f = ChainEnd();
            int v = Mathf.Clamp(value, 4, 128);
            if (f.dynamicSize != v)
            {
                f.dynamicSize = v;
                f.MarkFontChanged();
            }
        }
    }

    public FontStyle DynamicStyle
    {
        get { return ChainEnd().dynamicStyle; }
        set
        {
            UIFontAsset f = ChainEnd();
            if (f.dynamicStyle != value)
            {
                f.dynamicStyle = value;
                f.MarkFontChanged();
            }
        }
    }

    public Texture DynamicTexture
    {
        get
        {
            UIFontAsset f = ChainEnd();
            if (f.dynamicFont == null)
                return null;
            Material m = f.dynamicFont.material;
            return m != null ? m.mainTexture : null;
        }
    }

    // Not forwarded: this font's own data.
    public bool UsesEngineFont() { return dynamicFont != null; }

    public bool CanPrint() { return dynamicFont != null || (bitmapFont != null && bitmapFont.glyphList.Count > 0); }

    // --- atlas, region and texture rectangle ---

    public void SetAtlas(UIImageAtlas value)
    {
        UIFontAsset f = ChainEnd();
        if (f.atlas == value)
            return;
        if (value == null && f.atlas != null)
        {
            // The font keeps drawing with the atlas's material and the glyph
            // sheet's place in it.
            f.fontMaterial = f.atlas.Material;
            if (f.ResolveRegion() != null)
                f.textureRect = f.GetTextureRect();
        }
        f.premultipliedCache = -1;
        f.atlas = value;
        f.MarkFontChanged();
    }

    public UIImageAtlas.Region ResolveRegion()
    {
        UIFontAsset f = ChainEnd();
        if (!f.regionResolved)
            f.resolvedRegion = null;
        if (f.resolvedRegion == null && f.atlas != null && !string.IsNullOrEmpty(f.bitmapFont.regionName))
        {
            f.resolvedRegion = f.atlas.FindRegion(f.bitmapFont.regionName);
            if (f.resolvedRegion == null)
                f.resolvedRegion = f.atlas.FindRegion(f.name);
            f.regionResolved = true;
            // A region that is not there is not looked for again.
            if (f.resolvedRegion == null)
                f.bitmapFont.regionName = null;
        }
        if (f.resolvedRegion == null)
        {
            for (int i = 0; i < f.symbols.Count; ++i)
                f.symbols[i].MarkChanged();
        }
        return f.resolvedRegion;
    }

    public Rect GetTextureRect()
    {
        UIFontAsset f = ChainEnd();
        if (f.atlas != null && f.resolvedRegion == null && f.ResolveRegion() != null && f.atlas.Texture != null)
        {
            UIImageAtlas.Region region = f.resolvedRegion;
            Rect r = region.outerRect;
            if (f.atlas.Units == UIImageAtlas.RectUnits.InPixels)
            {
                Texture t = f.atlas.Texture;
                r = UILayoutMath.PixelRectToUV(r, t.width, t.height);
            }
            if (region.HasPadding)
            {
                float w = r.width, h = r.height;
                r.xMin -= region.paddingLeft * w;
                r.yMin -= region.paddingBottom * h;
                r.xMax += region.paddingRight * w;
                r.yMax += region.paddingTop * h;
            }
            f.textureRect = r;
            if (region.HasPadding)
                f.TrimGlyphsToRegion();
        }
        return f.textureRect;
    }

    public void SetTextureRect(Rect value)
    {
        UIFontAsset f = ChainEnd();
        if (f.ResolveRegion() != null)
            return;
        if (f.textureRect != value)
        {
            f.textureRect = value;
            f.MarkFontChanged();
        }
    }

    // Cuts the glyph rectangles to the region's unpadded area.
    public void TrimGlyphsToRegion()
    {
        if (atlas == null || resolvedRegion == null)
            return;
        Texture atlasTexture = atlas.Texture;
        if (atlasTexture == null)
            return;
        Rect r1 = UILayoutMath.UVRectToPixels(textureRect, TextureWidth, TextureHeight, true);
        Rect r2 = resolvedRegion.outerRect;
        if (atlas.Units == UIImageAtlas.RectUnits.InTextureSpace)
            r2 = UILayoutMath.UVRectToPixels(r2, atlasTexture.width, atlasTexture.height, false);
        bitmapFont.TrimGlyphs(Mathf.RoundToInt(r2.x - r1.x), Mathf.RoundToInt(r2.y - r1.y),
                              Mathf.RoundToInt(r2.x + r2.width - r1.x), Mathf.RoundToInt(r2.y + r2.height - r1.y));
    }

    // --- changes ---

    public void MarkFontChanged()
    {
        // The end of the chain first, then every font on the way back here.
        s_Chain.Clear();
        for (UIFontAsset f = this; f != null; f = f.replacement)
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
        RefreshDynamicBaseLine();
        resolvedRegion = null;
        RefreshLabels();
        for (int i = 0; i < symbols.Count; ++i)
            symbols[i].MarkChanged();
    }

    // Every enabled label of an active object that draws from this font's
    // source lays its text out again with the font's current material.
    void RefreshLabels()
    {
        Object[] labels = FindObjectsOfType(typeof(UITextWidget));
        if (labels == null)
            return;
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
            }
        }
    }

    // Whether the dynamic base line changed.
    bool RefreshDynamicBaseLine()
    {
        if (dynamicFont == null)
            return false;
        dynamicFont.RequestCharactersInTexture(BaseLineSample, dynamicSize, dynamicStyle);
        CharacterInfo info;
        dynamicFont.GetCharacterInfo('j', out info, dynamicSize, dynamicStyle);
        float baseLine = dynamicSize + (info.vert.y + info.vert.height);
        if (baseLine == dynamicBaseLine)
            return false;
        dynamicBaseLine = baseLine;
        return true;
    }

    public static bool SharesSource(UIFontAsset a, UIFontAsset b)
    {
        if (a == null || b == null)
            return false;
        if (a.dynamicFont != null && b.dynamicFont != null)
        {
            string[] an = a.dynamicFont.fontNames, bn = b.dynamicFont.fontNames;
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
        for (int i = 0; i < symbols.Count; ++i)
        {
            if (string.Equals(symbols[i].sequence, sequence, StringComparison.Ordinal))
                return symbols[i];
        }
        if (!create)
            return null;
        UIFontSymbol symbol = new UIFontSymbol();
        symbol.sequence = sequence;
        symbols.Add(symbol);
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
            symbols.Remove(symbol);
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
        List<UIFontSymbol> list = f.symbols;
        for (int i = 0; i < list.Count; ++i)
        {
            UIFontSymbol symbol = list[i];
            int n = symbol.GetSequenceLength();
            if (n == 0 || offset + n > textLength)
                continue;
            if (string.CompareOrdinal(text, offset, symbol.sequence, 0, n) != 0)
                continue;
            if (symbol.Resolve(f.atlas))
                return symbol;
        }
        return null;
    }

    // --- text operations (Part of the text layout) ---

    // Asks the engine font to render the text's characters; a texture
    // rebuild inside the request marks this font changed.
    void RequestCharacters(string text)
    {
        if (dynamicFont == null || string.IsNullOrEmpty(text))
            return;
        if (rebuildCallback == null)
            rebuildCallback = MarkFontChanged;
        dynamicFont.textureRebuildCallback = rebuildCallback;
        dynamicFont.RequestCharactersInTexture(text, dynamicSize, dynamicStyle);
        dynamicFont.textureRebuildCallback = null;
    }

    // The layout with this font's metrics (call on the chain's end).
    UITextLayout PrepareLayout(bool encoding, UISymbolMode symbolMode, bool printing)
    {
        if (layout == null)
            layout = new UITextLayout();
        UITextLayout l = layout;
        l.bitmap = bitmapFont;
        l.isDynamic = dynamicFont != null;
        l.dynamicFont = l.isDynamic ? dynamicFont : null;
        l.size = l.isDynamic ? dynamicSize : bitmapFont.fontSize;
        l.dynamicSize = dynamicSize;
        l.dynamicStyle = dynamicStyle;
        l.horizontalSpacing = horizontalSpacing;
        l.verticalSpacing = verticalSpacing;
        l.dynamicBaseLine = dynamicBaseLine;
        bool symbolsOn = encoding && symbolMode != UISymbolMode.None && symbols.Count != 0;
        l.symbolFont = symbolsOn ? this : null;
        l.symbolsPrintable = printing && symbolsOn && ResolveRegion() != null;
        if (printing && !l.isDynamic)
            l.textureRect = GetTextureRect();
        if (colourStack == null)
            colourStack = new List<Color>();
        l.colourStack = colourStack;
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
}
