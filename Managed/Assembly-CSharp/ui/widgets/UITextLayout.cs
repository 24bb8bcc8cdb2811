using System.Text;
using KorvaEngine;

// The text algorithms of a font: measuring, line breaking, the tail that
// fits a line and the glyph quads. A font (UIFontAsset) fills in its metrics
// before each operation, after following its replacement chain and
// requesting a dynamic font's characters. All lengths are whole font pixels;
// results are scaled by 1 / font size.
public sealed class UITextLayout
{
    // The metrics of the font being laid out.
    public UIBitmapFontData bitmap;
    public Font dynamicFont;
    public bool isDynamic;
    public int size;
    public int dynamicSize;
    public FontStyle dynamicStyle;
    public int horizontalSpacing;
    public int verticalSpacing;
    public float dynamicBaseLine;
    public Rect textureRect = new Rect(0f, 0f, 1f, 1f);
    // The font whose symbols take part; null when it has none.
    public UIFontAsset symbolFont;
    // Whether the glyph sheet's region resolves, which printing symbols needs.
    public bool symbolsPrintable;
    public GrowList<Color> colourStack = new GrowList<Color>();

    // The scratch glyph record the dynamic paths read metrics into.
    static CharacterInfo s_Info;

    bool DynamicInfo(char c)
    {
        return dynamicFont.GetCharacterInfo(c, out s_Info, dynamicSize, dynamicStyle);
    }

    UIFontSymbol SymbolAt(string text, int offset, int length, bool encoding, UISymbolMode symbols)
    {
        if (!encoding || symbols == UISymbolMode.None || (object)symbolFont == null)
            return null;
        return symbolFont.SymbolAt(text, offset, length);
    }

    // A bracket group is a colour code when its six characters, read as a
    // colour and written back, equal themselves upper-cased.
    static bool IsColorCode(string text, int bracket) { return UIToolbox.ReadColorTag(text, bracket, null, false) == 8; }

    // --- measuring ---

    public Vector2 MeasureText(string text, bool encoding, UISymbolMode symbols)
    {
        if (!isDynamic && (bitmap == null || !bitmap.IsValid() || string.IsNullOrEmpty(text)))
            return Vector2.zero;
        int widest, height;
        MeasurePixels(text, encoding, symbols, out widest, out height);
        return PixelsToSize(widest, height);
    }

    // The measured size of a text whose widest line and line-break height
    // (in whole font pixels) are known.
    public Vector2 PixelsToSize(int widest, int height)
    {
        float scale = size < 1 ? 1f : 1f / size;
        return new Vector2(scale * widest, scale * (height + size + verticalSpacing));
    }

    // The widest line of a text and the height its line breaks add, in whole
    // font pixels. A line break starts a line afresh (no kerning, colour
    // codes and symbols end before it), so the figures of a text made of
    // whole lines are the widest and the sum of its lines' figures.
    public void MeasurePixels(string text, bool encoding, UISymbolMode symbols, out int widestLine, out int height)
    {
        if (text == null)
            text = "";
        if (encoding)
            text = UIToolbox.RemoveColorTags(text);
        int lineHeight = size + verticalSpacing;
        int x = 0, widest = 0, y = 0, previous = 0;
        int length = text.Length;
        for (int i = 0; i < length; ++i)
        {
            char c = text[i];
            if (c == '\n')
            {
                if (x > widest)
                    widest = x;
                y += lineHeight;
                x = 0;
                previous = 0;
                continue;
            }
            if (c < ' ')
            {
                previous = 0;
                continue;
            }
            if (isDynamic)
            {
                if (DynamicInfo(c))
                    x += (int)(horizontalSpacing + s_Info.width);
                continue;
            }
            UIFontSymbol symbol = SymbolAt(text, i, length, encoding, symbols);
            if (symbol != null)
            {
                x += horizontalSpacing + symbol.PixelWidth;
                i += symbol.GetSequenceLength() - 1;
                previous = 0;
                continue;
            }
            BMGlyph glyph = bitmap.GetGlyph(c);
            if (glyph != null)
            {
                x += horizontalSpacing + glyph.advanceX;
                if (previous != 0)
                    x += glyph.GetKerning(previous);
                previous = c;
            }
        }
        widestLine = x > widest ? x : widest;
        height = y;
    }

    // --- line breaking ---


    public string BreakLines(string text, float width, int maxLines, bool encoding, UISymbolMode symbols)
    {
        int lineWidth = Mathf.RoundToInt(width * size);
        if (lineWidth < 1 || text == null)
            return text;
        int length = text.Length;
        StringBuilder output = new StringBuilder(length + 8);
        int remaining = lineWidth;
        int start = 0, offset = 0, previous = 0;
        bool lineIsEmpty = true;
        bool multiLine = maxLines != 1;
        int lineCount = 1;
        for (; offset < length; ++offset)
        {
            char c = text[offset];
            if (c == '\n')
            {
                if (!multiLine || lineCount == maxLines)
                    break;
                remaining = lineWidth;
                if (start < offset)
                    output.Append(text, start, offset - start + 1);
                else
                    output.Append('\n');
                lineIsEmpty = true;
                ++lineCount;
                start = offset + 1;
                previous = 0;
                continue;
            }
            if (c == ' ' && previous != ' ' && start < offset)
            {
                output.Append(text, start, offset - start + 1);
                lineIsEmpty = false;
                start = offset + 1;
                previous = ' ';
            }
            if (encoding && c == '[' && offset + 2 < length)
            {
                if (text[offset + 1] == '-' && text[offset + 2] == ']')
                {
                    offset += 2;
                    continue;
                }
                if (offset + 7 < length && text[offset + 7] == ']' && IsColorCode(text, offset))
                {
                    offset += 7;
                    continue;
                }
            }
            UIFontSymbol symbol = isDynamic ? null : SymbolAt(text, offset, length, encoding, symbols);
            int w = horizontalSpacing;
            if (isDynamic)
            {
                if (DynamicInfo(c))
                    w += Mathf.RoundToInt(s_Info.width);
            }
            else if (symbol != null)
            {
                w += symbol.AdvanceX;
            }
            else
            {
                BMGlyph glyph = bitmap.GetGlyph(c);
                if (glyph == null)
                    continue;
                w += glyph.advanceX;
                if (previous != 0)
                    w += glyph.GetKerning(previous);
            }
            remaining -= w;
            previous = c;
            if (remaining < 0)
            {
                if (!lineIsEmpty && multiLine && lineCount != maxLines)
                {
                    // The word that did not fit starts the next line.
                    while (start < length && text[start] == ' ')
                        ++start;
                    lineIsEmpty = true;
                    remaining = lineWidth;
                    offset = start - 1;
                    previous = 0;
                    ++lineCount;
                    UIFontAsset.TerminateLine(output);
                    continue;
                }
                // A word wider than the line is cut at the overflowing character.
                if (offset > start)
                    output.Append(text, start, offset - start);
                if (!multiLine || lineCount == maxLines)
                {
                    start = offset;
                    break;
                }
                UIFontAsset.TerminateLine(output);
                lineIsEmpty = true;
                ++lineCount;
                if (c == ' ')
                {
                    start = offset + 1;
                    remaining = lineWidth;
                }
                else
                {
                    start = offset;
                    remaining = lineWidth - w;
                }
                previous = 0;
            }
            if (symbol != null)
            {
                offset += symbol.GetSequenceLength() - 1;
                previous = 0;
            }
        }
        if (start < offset)
            output.Append(text, start, offset - start);
        return output.ToString();
    }

    public string TailThatFits(string text, float width, bool encoding, UISymbolMode symbols)
    {
        int remaining = Mathf.RoundToInt(width * size);
        if (remaining < 1 || text == null)
            return text;
        int length = text.Length;
        int index = length;
        BMGlyph right = null;
        while (index > 0 && remaining > 0)
        {
            char c = text[--index];
            int w = horizontalSpacing;
            if (isDynamic)
            {
                if (DynamicInfo(c))
                    w += (int)s_Info.width;
            }
            else
            {
                UIFontSymbol symbol = SymbolAt(text, index, length, encoding, symbols);
                if (symbol != null)
                {
                    w += symbol.AdvanceX;
                    right = null;
                }
                else
                {
                    BMGlyph glyph = bitmap.GetGlyph(c);
                    if (glyph == null)
                    {
                        right = null;
                        continue;
                    }
                    w += glyph.advanceX;
                    if (right != null)
                        w += right.GetKerning(c);
                    right = glyph;
                }
            }
            remaining -= w;
        }
        if (remaining < 0)
            ++index;
        return text.Substring(index);
    }

    // --- glyph geometry ---

    public void AlignLine(GrowList<Vector3> verts, int firstVertex, UITextAlignment alignment, int lineEnd, int lineWidth)
    {
        if (alignment == UITextAlignment.Left || size < 1)
            return;
        int padding = lineWidth - lineEnd;
        float shift;
        if (alignment == UITextAlignment.Right)
        {
            shift = Mathf.Max(0, padding) / (float)size;
        }
        else
        {
            // Half the padding, halves going to the even neighbour.
            shift = Mathf.Max(0, Mathf.RoundToInt(padding * 0.5f)) / (float)size;
            if ((lineWidth & 1) != 0)
                shift += 0.5f / size;
        }
        Vector3[] v = verts.items;
        for (int i = firstVertex; i < verts.count; ++i)
            v[i].x += shift;
    }

    public void EmitGlyphs(string text, Color32 colour, GrowList<Vector3> verts, GrowList<Vector2> uvs,
                           GrowList<Color32> colours, bool encoding, UISymbolMode symbols, UITextAlignment alignment,
                           int lineWidth, bool premultiply)
    {
        colourStack.Clear();
        colourStack.Add(colour);
        Color32 current = colour;
        float invX = size < 1 ? 1f : 1f / size;
        float invY = invX;
        int lineHeight = size + verticalSpacing;
        int firstVertex = verts.count;
        int x = 0, y = 0, previous = 0;
        Rect rect = textureRect;
        float sx = 0f, sy = 0f;
        if (!isDynamic)
        {
            sx = rect.width / (bitmap.textureWidth != 0 ? bitmap.textureWidth : 1);
            sy = rect.height / (bitmap.textureHeight != 0 ? bitmap.textureHeight : 1);
        }
        bool drawSymbols = symbolsPrintable;
        int length = text.Length;
        for (int i = 0; i < length; ++i)
        {
            char c = text[i];
            if (c == '\n')
            {
                if (alignment != UITextAlignment.Left)
                {
                    AlignLine(verts, firstVertex, alignment, x, lineWidth);
                    firstVertex = verts.count;
                }
                x = 0;
                y += lineHeight;
                previous = 0;
                continue;
            }
            if (c < ' ')
            {
                previous = 0;
                continue;
            }
            if (encoding && c == '[')
            {
                int n = UIToolbox.ReadColorTag(text, i, colourStack, premultiply);
                if (n > 0)
                {
                    current = colourStack[colourStack.count - 1];
                    i += n - 1;
                    continue;
                }
            }
            if (isDynamic)
            {
                if (!DynamicInfo(c))
                    continue;
                Rect vert = s_Info.vert, uv = s_Info.uv;
                float dx0 = invX * (x + vert.x);
                float dy0 = -invY * (y - (vert.y + vert.height) + dynamicBaseLine);
                float dx1 = dx0 + invX * vert.width;
                float dy1 = dy0 - invY * vert.height;
                float ux0 = uv.x, uy0 = uv.y, ux1 = uv.x + uv.width, uy1 = uv.y + uv.height;
                x += horizontalSpacing + (int)s_Info.width;
                // The pen position after the glyph: the printed line's width so far.
                TextTailMarker.LastPrintedWidth = x;
                colours.Add(current);
                colours.Add(current);
                colours.Add(current);
                colours.Add(current);
                if (s_Info.flipped)
                {
                    uvs.Add(new Vector2(ux0, uy1));
                    uvs.Add(new Vector2(ux0, uy0));
                    uvs.Add(new Vector2(ux1, uy0));
                    uvs.Add(new Vector2(ux1, uy1));
                }
                else
                {
                    uvs.Add(new Vector2(ux1, uy0));
                    uvs.Add(new Vector2(ux0, uy0));
                    uvs.Add(new Vector2(ux0, uy1));
                    uvs.Add(new Vector2(ux1, uy1));
                }
                verts.Add(new Vector3(dx1, dy0, 0f));
                verts.Add(new Vector3(dx0, dy0, 0f));
                verts.Add(new Vector3(dx0, dy1, 0f));
                verts.Add(new Vector3(dx1, dy1, 0f));
                continue;
            }
            float x0, y0, x1, y1;
            Vector2 u0, u1;
            Color32 corner;
            UIFontSymbol symbol = drawSymbols ? SymbolAt(text, i, length, encoding, symbols) : null;
            if (symbol != null)
            {
                x0 = invX * (x + symbol.DrawOffsetX);
                y0 = -invY * (y + symbol.DrawOffsetY);
                x1 = x0 + invX * symbol.PixelWidth;
                y1 = y0 - invY * symbol.PixelHeight;
                Rect area = symbol.TextureArea;
                u0 = new Vector2(area.x, area.y + area.height);
                u1 = new Vector2(area.x + area.width, area.y);
                x += horizontalSpacing + symbol.AdvanceX;
                i += symbol.GetSequenceLength() - 1;
                previous = 0;
                corner = symbols == UISymbolMode.Colored ? current : new Color32(255, 255, 255, current.a);
            }
            else
            {
                BMGlyph glyph = bitmap.GetGlyph(c);
                if (glyph == null)
                    continue;
                if (previous != 0)
                    x += glyph.GetKerning(previous);
                previous = c;
                if (c == ' ')
                {
                    x += horizontalSpacing + glyph.advanceX;
                    continue;
                }
                x0 = invX * (x + glyph.drawOffsetX);
                y0 = -invY * (y + glyph.drawOffsetY);
                x1 = x0 + invX * glyph.rectWidth;
                y1 = y0 - invY * glyph.rectHeight;
                u0 = new Vector2(rect.x + sx * glyph.rectX, rect.y + rect.height - sy * glyph.rectY);
                u1 = new Vector2(u0.x + sx * glyph.rectWidth, u0.y - sy * glyph.rectHeight);
                x += horizontalSpacing + glyph.advanceX;
                corner = ChannelColour(current, glyph.channelMask);
            }
            TextTailMarker.LastPrintedWidth = x;
            verts.Add(new Vector3(x1, y0, 0f));
            verts.Add(new Vector3(x1, y1, 0f));
            verts.Add(new Vector3(x0, y1, 0f));
            verts.Add(new Vector3(x0, y0, 0f));
            uvs.Add(new Vector2(u1.x, u0.y));
            uvs.Add(new Vector2(u1.x, u1.y));
            uvs.Add(new Vector2(u0.x, u1.y));
            uvs.Add(new Vector2(u0.x, u0.y));
            colours.Add(corner);
            colours.Add(corner);
            colours.Add(corner);
            colours.Add(corner);
        }
        if (alignment != UITextAlignment.Left && verts.count > firstVertex)
            AlignLine(verts, firstVertex, alignment, x, lineWidth);
    }

    // The vertex colour of a glyph packed into one texture channel: the text
    // colour at 0.49 with that channel raised by 0.51, which the font shaders
    // read as the channel to sample.
    static Color32 ChannelColour(Color32 current, int mask)
    {
        if (mask == 0 || mask == 15)
            return current;
        Color c = (Color)current * 0.49f;
        switch (mask)
        {
        case 1:
            c.b += 0.51f;
            break;
        case 2:
            c.g += 0.51f;
            break;
        case 4:
            c.r += 0.51f;
            break;
        case 8:
            c.a += 0.51f;
            break;
        }
        return c;
    }
}
