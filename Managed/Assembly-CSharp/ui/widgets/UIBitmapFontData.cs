using System;
using System.Collections.Generic;
using KorvaEngine;

// The glyph table of a bitmap font: every glyph's rectangle in one texture
// (usually one region of an image atlas) and the font's size. The glyph list
// is what is saved; the lookup table is rebuilt from it on first use.
[Serializable]
public class UIBitmapFontData
{
    public string regionName;
    public List<BMGlyph> glyphList = new List<BMGlyph>();
    [NonSerialized]
    Dictionary<int, BMGlyph> glyphTable = new Dictionary<int, BMGlyph>();
    public int fontSize;
    // Kept with the data for its accessors only.
    public int baseAdjust;
    public int textureWidth;
    public int textureHeight;

    public bool IsValid() { return glyphList.Count > 0; }

    public int FontSize { get { return fontSize; } set { fontSize = value; } }
    public int BaseAdjust { get { return baseAdjust; } set { baseAdjust = value; } }
    public int TextureWidth { get { return textureWidth; } set { textureWidth = value; } }
    public int TextureHeight { get { return textureHeight; } set { textureHeight = value; } }
    public string RegionName { get { return regionName; } set { regionName = value; } }

    public int GlyphCount() { return IsValid() ? glyphList.Count : 0; }

    public BMGlyph GetGlyph(int code) { return GetGlyph(code, false); }

    // The glyph of a character code; with create set, a missing one is added
    // with every value zero.
    public BMGlyph GetGlyph(int code, bool create)
    {
        // A record the engine read from saved data was made without running
        // the field initialisers.
        if (glyphTable == null)
            glyphTable = new Dictionary<int, BMGlyph>();
        if (glyphTable.Count == 0)
        {
            for (int i = 0; i < glyphList.Count; ++i)
            {
                BMGlyph listed = glyphList[i];
                if (listed != null)
                    glyphTable[listed.charCode] = listed;
            }
        }
        BMGlyph glyph;
        if (glyphTable.TryGetValue(code, out glyph))
            return glyph;
        if (!create)
            return null;
        glyph = new BMGlyph();
        glyph.charCode = code;
        glyphList.Add(glyph);
        glyphTable[code] = glyph;
        return glyph;
    }

    public void Clear()
    {
        if (glyphTable != null)
            glyphTable.Clear();
        glyphList.Clear();
    }

    public void TrimGlyphs(int xMin, int yMin, int xMax, int yMax)
    {
        if (!IsValid())
            return;
        for (int i = 0; i < glyphList.Count; ++i)
        {
            BMGlyph glyph = glyphList[i];
            if (glyph != null)
                glyph.ClipToRect(xMin, yMin, xMax, yMax);
        }
    }
}

// One glyph of a bitmap font, in pixels of the font's texture.
[Serializable]
public class BMGlyph
{
    // Flat pairs: the previous character's code, then the adjustment.
    public List<int> kerningPairs;
    public int charCode;
    public int rectX;
    public int rectY;
    public int rectWidth;
    public int rectHeight;
    public int drawOffsetX;
    public int drawOffsetY;
    public int advanceX;
    // The texture channel that holds the glyph (1, 2, 4, 8), or 0 / 15 for a
    // full-colour glyph.
    public int channelMask;

    public int GetKerning(int previousCode)
    {
        if (kerningPairs == null)
            return 0;
        for (int i = 0; i + 1 < kerningPairs.Count; i += 2)
        {
            if (kerningPairs[i] == previousCode)
                return kerningPairs[i + 1];
        }
        return 0;
    }

    public void SetKerning(int previousCode, int amount)
    {
        if (kerningPairs == null)
            kerningPairs = new List<int>();
        for (int i = 0; i + 1 < kerningPairs.Count; i += 2)
        {
            if (kerningPairs[i] == previousCode)
            {
                kerningPairs[i + 1] = amount;
                return;
            }
        }
        kerningPairs.Add(previousCode);
        kerningPairs.Add(amount);
    }

    // Moves the left and top edges in to the clip rectangle (the draw offset
    // follows, so the glyph stays where it was drawn), then pulls the right
    // and bottom edges in.
    public void ClipToRect(int xMin, int yMin, int xMax, int yMax)
    {
        int x = rectX, y = rectY, w = rectWidth, h = rectHeight;
        if (x < xMin)
        {
            rectX = xMin;
            rectWidth -= xMin - x;
            drawOffsetX += xMin - x;
        }
        if (y < yMin)
        {
            rectY = yMin;
            rectHeight -= yMin - y;
            drawOffsetY += yMin - y;
        }
        if (x + w > xMax)
            rectWidth -= (x + w) - xMax;
        if (y + h > yMax)
            rectHeight -= (y + h) - yMax;
    }
}

// A character sequence (an emoticon code, say) that prints as an atlas region.
[Serializable]
public class UIFontSymbol
{
    public string sequence;
    public string regionName;
    [NonSerialized]
    UIImageAtlas.Region cachedSprite;
    [NonSerialized]
    bool isResolved;
    [NonSerialized]
    int sequenceLength;
    [NonSerialized]
    int drawOffsetX;
    [NonSerialized]
    int drawOffsetY;
    [NonSerialized]
    int pixelWidth;
    [NonSerialized]
    int pixelHeight;
    [NonSerialized]
    int advanceX;
    [NonSerialized]
    Rect textureArea;

    public int DrawOffsetX { get { return drawOffsetX; } }
    public int DrawOffsetY { get { return drawOffsetY; } }
    public int PixelWidth { get { return pixelWidth; } }
    public int PixelHeight { get { return pixelHeight; } }
    public int AdvanceX { get { return advanceX; } }
    internal Rect TextureArea { get { return textureArea; } }

    // An empty sequence is counted again on every call.
    public int GetSequenceLength()
    {
        if (sequenceLength == 0 && sequence != null)
            sequenceLength = sequence.Length;
        return sequenceLength;
    }

    // Forgets the cached length together with the region: a changed sequence
    // is counted again.
    public void ResetSequenceLength() { sequenceLength = 0; }

    public void MarkChanged() { isResolved = false; }

    // Looks the region up in the atlas and caches its place and pixel
    // metrics; whether the symbol has a region to print.
    public bool Resolve(UIImageAtlas atlas)
    {
        if (atlas == null)
            return false;
        if (isResolved)
            return cachedSprite != null;
        if (string.IsNullOrEmpty(regionName))
            return false;
        cachedSprite = atlas.FindRegion(regionName);
        if (cachedSprite == null)
            return false;
        Texture texture = atlas.Texture;
        if (texture == null)
        {
            cachedSprite = null;
            return false;
        }
        Rect outer = cachedSprite.outerRect;
        Rect pixels;
        if (atlas.Units == UIImageAtlas.RectUnits.InPixels)
        {
            textureArea = UILayoutMath.PixelRectToUV(outer, texture.width, texture.height);
            pixels = outer;
        }
        else
        {
            textureArea = outer;
            pixels = UILayoutMath.UVRectToPixels(outer, texture.width, texture.height, true);
        }
        float w = pixels.width, h = pixels.height;
        // Math.Round: halves go to the even neighbour.
        drawOffsetX = Mathf.RoundToInt(cachedSprite.marginLeft * w);
        drawOffsetY = Mathf.RoundToInt(cachedSprite.marginTop * h);
        pixelWidth = Mathf.RoundToInt(w);
        pixelHeight = Mathf.RoundToInt(h);
        advanceX = Mathf.RoundToInt(w + (cachedSprite.marginRight + cachedSprite.marginLeft) * w);
        isResolved = true;
        return true;
    }
}
