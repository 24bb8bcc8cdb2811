using System;
using System.Text;

using HtMarkup;
using HtMarkup.Core;

// Feeds one input to the game's markup: the first two bytes give the layout
// width (a little below zero up to about 4000 pixels), the rest is the text.
// The text is compiled, drawn, hit-tested and compiled again at another
// width (the path that reuses its tokens). The markup refuses nothing: it
// logs what it does not understand, so any exception is a finding (and a
// text it never finishes laying out, the driver's time limit).
public static class MarkupFuzzHarness
{
    // Fixed metrics, as a back end with every code unit 6 pixels wide,
    // spaces 4 and lines 10 high; drawing draws nothing.
    sealed class FuzzFont : MarkupFont
    {
        public FuzzFont(string face, int size, bool bold, bool italic) : base(face, size, bold, italic) { }

        public override void DrawText(string id, HtRect rect, HtColor colour, string text, bool isEffect,
            TextEffect effect, HtColor effectColour, int effectAmount, string link, object userData) { }
        public override HtSize Measure(string text) { return new HtSize((text ?? "").Length * 6, 10); }
        public override int SpaceWidth() { return 4; }
        public override int LineHeight() { return 10; }
    }

    sealed class FuzzImage : MarkupImage
    {
        public override void Draw(string id, HtRect rect, HtColor colour, string link, object userData) { }
        public override int Height() { return 20; }
        public override int Width() { return 30; }
    }

    sealed class FuzzDevice : MarkupDevice
    {
        public override void Release() { }
        public override void FillRect(HtRect rect, HtColor colour, object userData) { }
        public override MarkupImage LoadImage(string source, int framesPerSecond) { return new FuzzImage(); }
        public override MarkupFont LoadFont(string face, int size, bool bold, bool italic)
        {
            return new FuzzFont(face, size, bold, italic);
        }
    }

    sealed class QuietLogger : MarkupLogger
    {
        public override void Log(MarkupLogLevel level, string message) { }
    }

    static bool s_Started;

    // The game's own markup as its scripts hold it today, each at the width
    // of the kit's rich-text labels: the rich-text panel's samples and a chat
    // link to each screen a link may open.
    public static byte[][] Seeds()
    {
        const int labelWidth = 560;
        var texts = new System.Collections.Generic.List<string>(RichTextDemoPanel.Samples);
        foreach (string screen in RichTextLinks.Screens)
            texts.Add("Look: " + ChatLineText.Link(screen, "1101", "<b>Fire</b> and <i>ice</i>") + " now");
        var seeds = new byte[texts.Count][];
        for (int i = 0; i < texts.Count; ++i)
        {
            byte[] text = Encoding.UTF8.GetBytes(texts[i]);
            int width = labelWidth + 64;
            seeds[i] = new byte[text.Length + 2];
            seeds[i][0] = (byte)(width & 0xFF);
            seeds[i][1] = (byte)(width >> 8);
            Array.Copy(text, 0, seeds[i], 2, text.Length);
        }
        return seeds;
    }

    // Null when the text was laid out soundly; otherwise what went wrong.
    public static string Run(byte[] input)
    {
        try
        {
            return Feed(input);
        }
        catch (Exception e)
        {
            return e.ToString();
        }
    }

    static string Feed(byte[] input)
    {
        if (!s_Started)
        {
            s_Started = true;
            MarkupEngine.SetDevice(new FuzzDevice());
            MarkupEngine.SetLogger(new QuietLogger());
        }
        if (input.Length < 2)
            return null;
        int width = (input[0] | input[1] << 8) % 4096 - 64;
        string text = Encoding.UTF8.GetString(input, 2, input.Length - 2);
        MarkupDocument document = MarkupEngine.NewDocument();
        try
        {
            document.Compile(text, width);
            document.Draw(0.016f);
            for (int y = 0; y <= Math.Min(document.Height, 4096); y += 7)
                document.GetLinkAt(width / 2, y);
            document.Compile(text, width / 2 + 1);
            document.Draw(0.5f);
        }
        finally
        {
            document.Release();
        }
        return null;
    }
}
