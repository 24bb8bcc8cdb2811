using System;
using System.Text;

namespace Dralm
{
    // Percent-escapes texts for URL query strings and undoes it. ASCII
    // letters, digits and the marks - _ . ! ~ * ' ( ) stay; every other
    // character is escaped (non-ASCII as its UTF-8 bytes). The decoder also
    // reads the %uXXXX form.
    public sealed class UrlCodec
    {
        // Values of the hexadecimal digit characters; lowercase digits read
        // like uppercase ones, every other character as 0.
        static readonly byte[] s_DigitValues = MakeDigitValues();

        readonly string[] m_Hex = new string[256];
        readonly byte[] m_DigitValues = new byte[256];

        public UrlCodec()
        {
            for (int i = 0; i < 256; ++i)
                m_Hex[i] = i.ToString("X2");
            Buffer.BlockCopy(s_DigitValues, 0, m_DigitValues, 0, 256);
        }

        static byte[] MakeDigitValues()
        {
            byte[] values = new byte[256];
            for (int c = '0'; c <= '9'; ++c)
                values[c] = (byte)(c - '0');
            for (int c = 'A'; c <= 'F'; ++c)
            {
                values[c] = (byte)(c - 'A' + 10);
                values[c + ('a' - 'A')] = (byte)(c - 'A' + 10);
            }
            return values;
        }

        static bool IsKept(char c)
        {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                   c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' || c == '(' || c == ')';
        }

        public string Encode(string text)
        {
            if (text == null)
                throw new ArgumentNullException("text");
            StringBuilder b = new StringBuilder(text.Length * 3);
            foreach (char c in text)
            {
                if (IsKept(c))
                    b.Append(c);
                else if (c <= 0x7F)
                    b.Append('%').Append(m_Hex[c]);
                else
                    b.Append(KorvaEngine.WWW.EscapeURL(new string(c, 1), Encoding.UTF8).ToUpperInvariant());
            }
            return b.ToString();
        }

        public string Decode(string text)
        {
            if (text == null)
                throw new ArgumentNullException("text");
            StringBuilder b = new StringBuilder(text.Length);
            for (int i = 0; i < text.Length; ++i)
            {
                char c = text[i];
                if (IsKept(c))
                {
                    b.Append(c);
                }
                else if (c == '%')
                {
                    if (text[i + 1] == 'u')
                    {
                        int unit = 0;
                        for (int k = 0; k < 4; ++k)
                            unit = unit * 16 + Digit(text[i + 2 + k]);
                        b.Append((char)unit);
                        i += 5;
                    }
                    else
                    {
                        b.Append((char)(Digit(text[i + 1]) * 16 + Digit(text[i + 2])));
                        i += 2;
                    }
                }
                // Any other character (a plus sign, a space, a slash) is dropped.
            }
            return b.ToString();
        }

        int Digit(char c) { return c < 256 ? m_DigitValues[c] : 0; }
    }
}
