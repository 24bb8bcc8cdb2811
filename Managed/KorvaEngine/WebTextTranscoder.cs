using System;
using System.IO;
using System.Text;

namespace KorvaEngine
{
    // Byte-level escaping for web requests: URL escaping (percent escapes
    // with lower-case hex, plus for space), quoted-printable escaping (equals
    // escapes with upper-case hex, underscore for space), their inverses and
    // the seven-bit test.
    public class WebTextTranscoder
    {
        private static byte[] ucHexChars;
        private static byte[] lcHexChars;
        private static byte urlEscapeChar;
        private static byte urlSpace;
        private static byte[] urlForbidden;
        private static byte qpEscapeChar;
        private static byte qpSpace;
        private static byte[] qpForbidden;

        static WebTextTranscoder()
        {
            ucHexChars = WWW.DefaultEncoding.GetBytes("0123456789ABCDEF");
            lcHexChars = WWW.DefaultEncoding.GetBytes("0123456789abcdef");
            urlEscapeChar = 0x25;
            urlSpace = 0x2B;
            urlForbidden = WWW.DefaultEncoding.GetBytes("@&;:<>=?\"'/\\!#%+$,{}|^[]`");
            qpEscapeChar = 0x3D;
            qpSpace = 0x5F;
            qpForbidden = WWW.DefaultEncoding.GetBytes("=\"'_?(),;");
        }

        public static string URLEncode(string toEncode)
        {
            return URLEncode(toEncode, Encoding.UTF8);
        }

        public static string URLEncode(string toEncode, Encoding e)
        {
            byte[] encoded = Encode(e.GetBytes(toEncode), urlEscapeChar, urlSpace, urlForbidden, false);
            return WWW.DefaultEncoding.GetString(encoded, 0, encoded.Length);
        }

        public static byte[] URLEncode(byte[] toEncode)
        {
            return Encode(toEncode, urlEscapeChar, urlSpace, urlForbidden, false);
        }

        public static string QPEncode(string toEncode)
        {
            return QPEncode(toEncode, Encoding.UTF8);
        }

        public static string QPEncode(string toEncode, Encoding e)
        {
            byte[] encoded = Encode(e.GetBytes(toEncode), qpEscapeChar, qpSpace, qpForbidden, true);
            return WWW.DefaultEncoding.GetString(encoded, 0, encoded.Length);
        }

        public static byte[] QPEncode(byte[] toEncode)
        {
            return Encode(toEncode, qpEscapeChar, qpSpace, qpForbidden, true);
        }

        public static string URLDecode(string toEncode)
        {
            return URLDecode(toEncode, Encoding.UTF8);
        }

        public static string URLDecode(string toEncode, Encoding e)
        {
            byte[] decoded = Decode(WWW.DefaultEncoding.GetBytes(toEncode), urlEscapeChar, urlSpace);
            return e.GetString(decoded, 0, decoded.Length);
        }

        public static byte[] URLDecode(byte[] toEncode)
        {
            return Decode(toEncode, urlEscapeChar, urlSpace);
        }

        public static string QPDecode(string toEncode)
        {
            return QPDecode(toEncode, Encoding.UTF8);
        }

        public static string QPDecode(string toEncode, Encoding e)
        {
            byte[] decoded = Decode(WWW.DefaultEncoding.GetBytes(toEncode), qpEscapeChar, qpSpace);
            return e.GetString(decoded, 0, decoded.Length);
        }

        public static byte[] QPDecode(byte[] toEncode)
        {
            return Decode(toEncode, qpEscapeChar, qpSpace);
        }

        public static bool SevenBitClean(string s)
        {
            return SevenBitClean(s, Encoding.UTF8);
        }

        public static bool SevenBitClean(string s, Encoding e)
        {
            return SevenBitClean(e.GetBytes(s));
        }

        public static bool SevenBitClean(byte[] input)
        {
            for (int i = 0; i < input.Length; i++)
                if (input[i] < 0x20 || input[i] > 0x7E)
                    return false;
            return true;
        }

        private static byte[] Encode(byte[] input, byte escapeChar, byte space, byte[] forbidden, bool uppercase)
        {
            MemoryStream output = new MemoryStream(input.Length * 2);
            for (int i = 0; i < input.Length; i++)
            {
                byte b = input[i];
                if (b == 0x20)
                    output.WriteByte(space);
                else if (b < 0x20 || b > 0x7E || ByteArrayContains(forbidden, b))
                {
                    output.WriteByte(escapeChar);
                    byte[] hex = Byte2Hex(b, uppercase ? ucHexChars : lcHexChars);
                    output.Write(hex, 0, 2);
                }
                else
                    output.WriteByte(b);
            }
            return output.ToArray();
        }

        private static byte[] Decode(byte[] input, byte escapeChar, byte space)
        {
            MemoryStream output = new MemoryStream(input.Length);
            for (int i = 0; i < input.Length; i++)
            {
                if (input[i] == space)
                    output.WriteByte(0x20);
                else if (input[i] == escapeChar && i + 2 < input.Length)
                {
                    output.WriteByte(Hex2Byte(input, i + 1));
                    i += 2;
                }
                else
                    output.WriteByte(input[i]);
            }
            return output.ToArray();
        }

        private static bool ByteArrayContains(byte[] array, byte b)
        {
            for (int i = 0; i < array.Length; i++)
                if (array[i] == b)
                    return true;
            return false;
        }

        private static int HexValue(byte b)
        {
            if (b >= 0x30 && b <= 0x39)
                return b - 0x30;
            if (b >= 0x41 && b <= 0x46)
                return b - 0x41 + 10;
            if (b >= 0x61 && b <= 0x66)
                return b - 0x61 + 10;
            return -1;
        }

        private static byte Hex2Byte(byte[] input, int at)
        {
            int high = HexValue(input[at]);
            int low = HexValue(input[at + 1]);
            if (high < 0 || low < 0)
                return 0x3F;
            return (byte)(high * 16 + low);
        }

        private static byte[] Byte2Hex(byte b, byte[] hexChars)
        {
            return new byte[] {hexChars[b >> 4], hexChars[b & 0x0F]};
        }
    }
}
