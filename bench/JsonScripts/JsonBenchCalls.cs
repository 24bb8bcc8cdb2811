using System;
using System.Text;
using GameJson;
using HtMarkup;

// What the JSON and markup benchmarks call: server-like answers of a given
// size, parsed by the game's reader and by the runtime's own System.Json, and
// a 5 KB markup text compiled and drawn on a back end that draws nothing.
public static class JsonBenchCalls
{
    public static string MakeAnswer(int bytes)
    {
        StringBuilder text = new StringBuilder("{\"code\":0,\"time\":1702345678901,\"cards\":[");
        for (int i = 0; text.Length < bytes; ++i)
        {
            if (i > 0)
                text.Append(',');
            text.Append("{\"id\":").Append(i).Append(",\"name\":\"Card ").Append(i)
                .Append(" \\u00e9\",\"level\":").Append(i % 60).Append(",\"rate\":").Append(i * 0.25)
                .Append(",\"locked\":").Append(i % 3 == 0 ? "true" : "false").Append(",\"skills\":[1,2,3],\"note\":null}");
        }
        return text.Append("]}").ToString();
    }

    public static int ParseGame(string text) { return JsonText.Parse(text).Find("cards").Count(); }

    public static int ParseSystemJson(string text) { return System.Json.JsonValue.Parse(text)["cards"].Count; }

    sealed class NullFont : MarkupFont
    {
        public NullFont(string face, int size, bool bold, bool italic) : base(face, size, bold, italic) { }
        public override void DrawText(string id, HtRect rect, HtColor colour, string text, bool isEffect, TextEffect effect,
            HtColor effectColour, int effectAmount, string link, object userData) { }
        public override HtSize Measure(string text) { return new HtSize(text.Length * 7, 14); }
        public override int SpaceWidth() { return 4; }
        public override int LineHeight() { return 14; }
    }

    sealed class NullImage : MarkupImage
    {
        public override void Draw(string id, HtRect rect, HtColor colour, string link, object userData) { }
        public override int Height() { return 16; }
        public override int Width() { return 16; }
    }

    sealed class NullDevice : MarkupDevice
    {
        readonly System.Collections.Generic.Dictionary<MarkupFontKey, MarkupFont> m_Fonts =
            new System.Collections.Generic.Dictionary<MarkupFontKey, MarkupFont>();
        readonly NullImage m_Image = new NullImage();
        public override void Release() { }
        public override void FillRect(HtRect rect, HtColor colour, object userData) { }
        public override MarkupImage LoadImage(string source, int framesPerSecond) { return m_Image; }

        public override MarkupFont LoadFont(string face, int size, bool bold, bool italic)
        {
            MarkupFontKey key = new MarkupFontKey(face, size, bold, italic);
            MarkupFont font;
            if (!m_Fonts.TryGetValue(key, out font))
                m_Fonts[key] = font = new NullFont(face, size, bold, italic);
            return font;
        }
    }

    static MarkupDocument s_Document;
    static string s_Markup;

    public static int PrepareMarkup()
    {
        MarkupEngine.SetDevice(new NullDevice());
        s_Document = MarkupEngine.NewDocument();
        StringBuilder text = new StringBuilder();
        string[] pieces = {
            "Plain words in a row ", "<b>bold words</b> ", "<u>underlined</u> ", "<link target=shop>a link</link> ",
            "<font color=#ff0 size=20>big yellow</font> ", "<effect name=shadow>shadow</effect> ", "<img src=icon> ",
            "\u4e00\u4e01\u4e02\u4e03\u4e04 ", "<br>"};
        for (int i = 0; text.Length < 5 * 1024; ++i)
            text.Append(pieces[i % pieces.Length]);
        s_Markup = text.ToString();
        return s_Markup.Length;
    }

    // Bytes the calling thread allocated for one compile and draw.
    public static long MarkupCompileDraw()
    {
        long before = GC.GetAllocatedBytesForCurrentThread();
        s_Document.Compile(s_Markup, 480);
        s_Document.Draw(0.016f);
        return GC.GetAllocatedBytesForCurrentThread() - before;
    }
}
