using System;
using System.Collections.Generic;
using System.Text;
using System.Text.RegularExpressions;
using KorvaEngine;

// The game widgets' work for the benchmark, engine-free: the game label's
// wrapping and the toolkit's plain line breaking over one bitmap font, the
// banned-word mask and plain regular expressions compiled once, and the
// recycling list's window over 1,000 elements.
public static class WidgetsBenchCalls
{
    static UITextLayout s_Layout;
    static string s_Mixed;
    static string[] s_Chat;
    static Regex[] s_Plain;
    static List<RecyclingSlot> s_Slots;
    static float s_Y;
    static int s_Fills;

    // A font whose every glyph is 12 pixels wide (Latin, digits, space,
    // brackets and the ideographs used).
    static UIBitmapFontData Font(string characters)
    {
        UIBitmapFontData data = new UIBitmapFontData();
        data.fontSize = 16;
        data.textureWidth = 256;
        data.textureHeight = 256;
        foreach (char c in characters)
        {
            BMGlyph g = data.GetGlyph(c, true);
            g.advanceX = 12;
            g.rectWidth = 10;
            g.rectHeight = 14;
        }
        return data;
    }

    static int Measure(string text, int start, int length, char previous)
    {
        int width = 0;
        for (int i = start; i < start + length; ++i)
        {
            char c = text[i];
            BMGlyph g = s_Layout.bitmap.GetGlyph(c);
            if (g != null)
                width += g.advanceX + (previous != 0 ? g.GetKerning(previous) : 0);
            previous = c;
        }
        return width;
    }

    public static void PrepareWrap()
    {
        StringBuilder b = new StringBuilder();
        string[] words = { "alpha", "[FF8000]beta[-]", "一二三", "gamma", "四五", "delta1234", "[00FF00]六[-]" };
        for (int i = 0; b.Length < 10000; ++i)
            b.Append(words[i % words.Length]).Append(' ');
        s_Mixed = b.ToString(0, 10000);
        StringBuilder characters = new StringBuilder(" []-");
        foreach (char c in s_Mixed)
            if (characters.ToString().IndexOf(c) < 0)
                characters.Append(c);
        s_Layout = new UITextLayout();
        s_Layout.bitmap = Font(characters.ToString());
        s_Layout.size = 16;
    }

    static readonly GameTextWrap.Measure s_Measure = Measure;

    public static int GameWrap() { return GameTextWrap.Wrap(s_Mixed, 300, 0, true, s_Measure, null).Length; }

    public static int ToolkitBreak() { return s_Layout.BreakLines(s_Mixed, 300f / 16f, 0, true, UISymbolMode.None).Length; }

    public static void PrepareMask()
    {
        string[] lines = { "Hello everyone, ready for the raid tonight?", "you are such an IDIOT lol",
                           "selling cheap gold, visit www.example.com", "gg well played", "noooooooooo why",
                           "the moderator said that the event starts at 8" };
        s_Chat = new string[200];
        for (int i = 0; i < 200; ++i)
            s_Chat[i] = lines[i % lines.Length] + " #" + i;
        string[] patterns = { TextFilter.Pattern1, TextFilter.Pattern2, TextFilter.Pattern3, TextFilter.Pattern4,
                              TextFilter.Pattern5, TextFilter.Pattern6, TextFilter.Pattern7, TextFilter.Pattern8,
                              TextFilter.Pattern9 };
        s_Plain = new Regex[patterns.Length];
        for (int i = 0; i < patterns.Length; ++i)
            s_Plain[i] = new Regex(patterns[i], i >= 7 ? RegexOptions.IgnoreCase : RegexOptions.None);
    }

    public static int MaskChat()
    {
        int n = 0;
        foreach (string line in s_Chat)
            n += TextFilter.Mask(line).Length;
        return n;
    }

    public static int RegexChat()
    {
        int n = 0;
        foreach (string line in s_Chat)
        {
            string s = line.ToLowerInvariant();
            foreach (Regex r in s_Plain)
                s = r.Replace(s, "*");
            n += s.Length;
        }
        return n;
    }

    public static void PrepareList()
    {
        s_Slots = new List<RecyclingSlot>();
        for (int i = 0; i < 10; ++i)
            s_Slots.Add(new RecyclingSlot(null, i));
        s_Y = 0f;
        s_Fills = 0;
    }

    static void Fill(RecyclingSlot slot)
    {
        if (slot.index >= 0 && slot.index < 1000)
            ++s_Fills;
    }

    static readonly Action<RecyclingSlot> s_Fill = Fill;

    // One frame while a finger drags the list 40 pixels (one row) a frame;
    // back to the top at the end.
    public static int DragFrame()
    {
        s_Y += 40f;
        if (s_Y > 38000f)
            PrepareList();
        return RecyclingList.Recycle(s_Slots, RecyclingList.RowOf(s_Y, 0f, 40f), true, s_Fill);
    }

    // One frame of the same ten rows standing still.
    public static int StillFrame() { return RecyclingList.Recycle(s_Slots, RecyclingList.RowOf(s_Y, 0f, 40f), true, s_Fill); }
}
