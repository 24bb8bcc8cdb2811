using System;
using System.Collections.Generic;
using System.Globalization;

namespace HtMarkup
{
    // A colour of four bytes.
    public struct HtColor
    {
        public byte R, G, B, A;

        public const char HexPrefix = '#';

        public HtColor(byte r, byte g, byte b) : this(r, g, b, 255) { }

        public HtColor(byte r, byte g, byte b, byte a)
        {
            R = r;
            G = g;
            B = b;
            A = a;
        }

        public bool IsTransparent() { return A == 0; }

        public static readonly HtColor Transparent = new HtColor(0, 0, 0, 0);
        public static readonly HtColor Invalid = new HtColor(255, 0, 0, 255);

        // The named colours; every one but the transparent one is given as hexadecimal text.
        static readonly string[,] s_NamedHex = {
            {"white", "#FFFFFF"}, {"black", "#000000"}, {"red", "#FF0000"}, {"green", "#008000"},
            {"blue", "#0000FF"}, {"yellow", "#FFFF00"}, {"cyan", "#00FFFF"}, {"magenta", "#FF00FF"},
            {"gray", "#808080"}, {"silver", "#C0C0C0"}, {"maroon", "#800000"}, {"olive", "#808000"},
            {"navy", "#000080"}, {"purple", "#800080"}, {"teal", "#008080"}, {"orange", "#FFA500"},
            {"lime", "#00FF00"},
        };

        static Dictionary<string, HtColor> s_Named;

        static Dictionary<string, HtColor> Named
        {
            get
            {
                if (s_Named == null)
                {
                    Dictionary<string, HtColor> named = new Dictionary<string, HtColor>(StringComparer.Ordinal);
                    named["transparent"] = Transparent;
                    for (int i = 0; i < s_NamedHex.GetLength(0); ++i)
                        named[s_NamedHex[i, 0]] = ParseHex(s_NamedHex[i, 1], Invalid);
                    s_Named = named;
                }
                return s_Named;
            }
        }

        public static HtColor White { get { return Named["white"]; } }
        public static HtColor Yellow { get { return Named["yellow"]; } }
        public static HtColor Cyan { get { return Named["cyan"]; } }

        public static HtColor Parse(string text) { return Parse(text, Invalid); }

        public static HtColor Parse(string text, HtColor fallback)
        {
            if (string.IsNullOrEmpty(text))
                return fallback;
            if (text[0] == HexPrefix)
                return ParseHex(text, fallback);
            HtColor named;
            return Named.TryGetValue(text, out named) ? named : fallback;
        }

        static int HexDigit(char c)
        {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            if (c >= 'A' && c <= 'F')
                return c - 'A' + 10;
            return -1;
        }

        // Two characters read as one hexadecimal byte; white space around the
        // digits is allowed. Reads in place, so parsing makes no garbage.
        static bool Pair(char a, char b, out byte value)
        {
            value = 0;
            int digits = 0, result = 0;
            bool trailing = false;
            for (int k = 0; k < 2; ++k)
            {
                char c = k == 0 ? a : b;
                if (char.IsWhiteSpace(c))
                {
                    trailing = digits > 0;
                    continue;
                }
                int d = HexDigit(c);
                if (d < 0 || trailing)
                    return false;
                result = result * 16 + d;
                ++digits;
            }
            if (digits == 0)
                return false;
            value = (byte)result;
            return true;
        }

        static HtColor ParseHex(string text, HtColor fallback)
        {
            byte r, g, b, a = 255;
            switch (text.Length)
            {
                case 4:
                    if (!Pair(text[1], text[1], out r) || !Pair(text[2], text[2], out g) || !Pair(text[3], text[3], out b))
                        return fallback;
                    break;
                case 7:
                case 9:
                    if (!Pair(text[1], text[2], out r) || !Pair(text[3], text[4], out g) || !Pair(text[5], text[6], out b))
                        return fallback;
                    if (text.Length == 9 && !Pair(text[7], text[8], out a))
                        return fallback;
                    break;
                default:
                    return fallback;
            }
            return new HtColor(r, g, b, a);
        }

        public override string ToString() { return string.Format("HtColor({0}, {1}, {2}, {3})", R, G, B, A); }
    }

    public struct HtPoint
    {
        public int X, Y;

        public HtPoint(int x, int y)
        {
            X = x;
            Y = y;
        }

        public override string ToString() { return string.Format(CultureInfo.InvariantCulture, "({0}, {1})", X, Y); }
    }

    // Integer pixels, origin top left, y downwards.
    public struct HtRect
    {
        public int X, Y, Width, Height;

        public HtRect(int x, int y, int width, int height)
        {
            X = x;
            Y = y;
            Width = width;
            Height = height;
        }

        internal int Left { get { return X; } }
        internal int Right { get { return X + Width; } }
        internal int Top { get { return Y; } }
        internal int Bottom { get { return Y + Height; } }

        public HtRect Offset(int dx, int dy) { return new HtRect(X + dx, Y + dy, Width, Height); }

        public override string ToString()
        {
            return string.Format(CultureInfo.InvariantCulture, "({0}, {1}, {2} x {3})", X, Y, Width, Height);
        }
    }

    public struct HtSize
    {
        public int Width, Height;

        public HtSize(int width, int height)
        {
            Width = width;
            Height = height;
        }

        public override string ToString() { return string.Format(CultureInfo.InvariantCulture, "{0} x {1}", Width, Height); }
    }
}
