using System;
using System.Globalization;

namespace HtMarkup
{
    public enum MarkupLogLevel
    {
        Debug = 0,
        Info = 1,
        Warning = 2,
        Error = 3,
    }

    // What the engine needs of whatever draws it: fills, images and fonts.
    public abstract class MarkupDevice
    {
        public abstract void Release();
        public abstract void FillRect(HtRect rect, HtColor colour, object userData);
        public abstract MarkupImage LoadImage(string source, int framesPerSecond);
        public abstract MarkupFont LoadFont(string face, int size, bool bold, bool italic);
    }

    public abstract class MarkupFont
    {
        public string Face { get; set; }
        public int Size { get; set; }
        internal bool Bold { get; set; }
        internal bool Italic { get; set; }

        protected MarkupFont(string face, int size, bool bold, bool italic)
        {
            Face = face;
            Size = size;
            Bold = bold;
            Italic = italic;
        }

        public abstract void DrawText(string id, HtRect rect, HtColor colour, string text, bool isEffect, TextEffect effect,
            HtColor effectColour, int effectAmount, string link, object userData);
        public abstract HtSize Measure(string text);
        public abstract int SpaceWidth();
        public abstract int LineHeight();

        // Face, size and the bold and italic markers: also the key under which
        // back ends cache their fonts.
        public static string TextOf(string face, int size, bool bold, bool italic)
        {
            return string.Format(CultureInfo.InvariantCulture, "{0}{1}{2}{3}", face, size,
                bold ? TagToken.Bold : "", italic ? TagToken.Italic : "");
        }

        public override string ToString() { return TextOf(Face, Size, Bold, Italic); }
    }

    // A font's face, size and style as one value: back ends cache their fonts
    // under it, so looking a font up again makes no garbage.
    public struct MarkupFontKey : IEquatable<MarkupFontKey>
    {
        public readonly string Face;
        public readonly int Size;
        public readonly bool Bold;
        public readonly bool Italic;

        public MarkupFontKey(string face, int size, bool bold, bool italic)
        {
            Face = face;
            Size = size;
            Bold = bold;
            Italic = italic;
        }

        public bool Equals(MarkupFontKey other)
        {
            return Size == other.Size && Bold == other.Bold && Italic == other.Italic &&
                   string.Equals(Face, other.Face, StringComparison.Ordinal);
        }

        public override bool Equals(object other) { return other is MarkupFontKey && Equals((MarkupFontKey)other); }

        public override int GetHashCode()
        {
            return ((Face == null ? 0 : Face.GetHashCode()) * 31 + Size) * 4 + (Bold ? 2 : 0) + (Italic ? 1 : 0);
        }
    }

    public abstract class MarkupImage
    {
        public abstract void Draw(string id, HtRect rect, HtColor colour, string link, object userData);
        public abstract int Height();
        public abstract int Width();
    }

    public abstract class MarkupLogger
    {
        public abstract void Log(MarkupLogLevel level, string message);
    }

    // The engine's settings: the current back end and the default styles.
    public static class MarkupEngine
    {
        static MarkupDevice s_Device = new ConsoleMarkupDevice();
        static MarkupLogger s_Logger = new ConsoleMarkupLogger();

        public static int MinimumLogLevel = 0;
        public static HtColor DefaultTextColor = HtColor.White;
        public static HtColor ToolkitAccentColor = HtColor.Yellow;
        public static float ToolkitFactor = 0.6f;
        public static string ToolkitText = "...";
        public static string DefaultFontFace = "Default";
        public static int DefaultFontSize = 16;
        public static HtColor LinkColor = HtColor.Cyan;
        // How a drawn link reacts: its hover colour, the factor its colour is
        // multiplied by while pressed, and the message a click sends to the
        // label's object.
        public static HtColor LinkHoverColor = HtColor.Yellow;
        public static float LinkPressFactor = 0.5f;
        public static string LinkMessageName = ProtocolNames.Widgets.RichLinkMessage;

        public static MarkupDevice Device { get { return s_Device; } }
        public static MarkupLogger Logger { get { return s_Logger; } }

        public static void SetDevice(MarkupDevice device)
        {
            if (s_Device != null)
                s_Device.Release();
            s_Device = device;
        }

        public static void SetLogger(MarkupLogger logger) { s_Logger = logger; }

        public static MarkupDocument NewDocument() { return ObjectPool<MarkupDocument>.Get(); }

        public static void Log(MarkupLogLevel level, string format, params object[] arguments)
        {
            string message = arguments == null || arguments.Length == 0
                ? format
                : string.Format(CultureInfo.InvariantCulture, format, arguments);
            if (s_Logger != null)
                s_Logger.Log(level, message);
        }
    }

    // The back end in force until a real one is installed: it prints what it
    // is asked to do.
    public sealed class ConsoleMarkupDevice : MarkupDevice
    {
        public override void Release() { Console.WriteLine("markup device released"); }

        public override void FillRect(HtRect rect, HtColor colour, object userData)
        {
            Console.WriteLine("markup fill {0} {1} {2}", rect, colour, userData);
        }

        public override MarkupImage LoadImage(string source, int framesPerSecond) { return new ConsoleMarkupImage(); }

        public override MarkupFont LoadFont(string face, int size, bool bold, bool italic)
        {
            return new ConsoleMarkupFont(face, size, bold, italic);
        }
    }

    public sealed class ConsoleMarkupFont : MarkupFont
    {
        public ConsoleMarkupFont(string face, int size, bool bold, bool italic) : base(face, size, bold, italic) { }

        public override void DrawText(string id, HtRect rect, HtColor colour, string text, bool isEffect, TextEffect effect,
            HtColor effectColour, int effectAmount, string link, object userData)
        {
            Console.WriteLine("markup text {0}: {1} {2} {3} \"{4}\" {5} {6} {7} {8} {9} {10}", this, id, rect, colour, text,
                isEffect, effect, effectColour, effectAmount, link, userData);
        }

        public override HtSize Measure(string text) { return new HtSize(text.Length * SpaceWidth(), Size); }
        public override int SpaceWidth() { return Size / 2; }
        public override int LineHeight() { return Size; }
    }

    public sealed class ConsoleMarkupImage : MarkupImage
    {
        public override void Draw(string id, HtRect rect, HtColor colour, string link, object userData)
        {
            Console.WriteLine("markup image {0} {1} {2} {3} {4}", id, rect, colour, link, userData);
        }

        public override int Height() { return 32; }
        public override int Width() { return 32; }
    }

    public sealed class ConsoleMarkupLogger : MarkupLogger
    {
        public override void Log(MarkupLogLevel level, string message) { Console.WriteLine("markup {0}: {1}", level, message); }
    }
}
