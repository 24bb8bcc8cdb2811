using System;
using System.Text;
using KorvaEngine;

// What the text layout benchmark calls: a bitmap font of the printable ASCII
// characters (advances 6 to 13 pixels, a few kerning pairs) at size 20, and a
// 10,000-character text of words with colour codes, broken to a 300-pixel
// line and emitted as quads into lists that are reused between passes.
public static class TextLayoutBenchCalls
{
    static UITextLayout s_Layout;
    static string s_Text;
    static string s_Broken;
    static readonly GrowList<Vector3> s_Verts = new GrowList<Vector3>();
    static readonly GrowList<Vector2> s_Uvs = new GrowList<Vector2>();
    static readonly GrowList<Color32> s_Colours = new GrowList<Color32>();

    public static int Prepare(int characters)
    {
        UIBitmapFontData data = new UIBitmapFontData();
        data.fontSize = 20;
        data.textureWidth = 256;
        data.textureHeight = 256;
        for (int c = 32; c < 127; ++c)
        {
            BMGlyph g = data.GetGlyph(c, true);
            int i = c - 32;
            g.rectX = (i % 16) * 16;
            g.rectY = (i / 16) * 20;
            g.rectWidth = c == 32 ? 0 : 6 + i % 7;
            g.rectHeight = 16;
            g.drawOffsetY = 2;
            g.advanceX = 6 + i % 8;
        }
        data.GetGlyph('V', false).SetKerning('A', -2);
        data.GetGlyph('o', false).SetKerning('T', -1);
        s_Layout = new UITextLayout();
        s_Layout.bitmap = data;
        s_Layout.size = data.fontSize;
        s_Layout.horizontalSpacing = 1;
        string[] words = { "The", "quick", "[FFD700]golden[-]", "card", "AVATAR", "Tower", "of", "battle", "draws", "7" };
        StringBuilder text = new StringBuilder(characters + 16);
        for (int i = 0; text.Length < characters; ++i)
            text.Append(words[(i * 7) % words.Length]).Append(' ');
        text.Length = characters;
        s_Text = text.ToString();
        s_Broken = s_Layout.BreakLines(s_Text, 300f / data.fontSize, 0, true, UISymbolMode.None);
        return s_Text.Length;
    }

    public static long Break()
    {
        long before = GC.GetTotalMemory(false);
        s_Broken = s_Layout.BreakLines(s_Text, 300f / 20f, 0, true, UISymbolMode.None);
        return GC.GetTotalMemory(false) - before;
    }

    public static long Emit()
    {
        s_Verts.Clear();
        s_Uvs.Clear();
        s_Colours.Clear();
        long before = GC.GetTotalMemory(false);
        s_Layout.EmitGlyphs(s_Broken, new Color32(255, 255, 255, 255), s_Verts, s_Uvs, s_Colours, true, UISymbolMode.None,
                            UITextAlignment.Center, 300, false);
        long allocated = GC.GetTotalMemory(false) - before;
        return s_Verts.count > 0 ? allocated : -1;
    }
}
