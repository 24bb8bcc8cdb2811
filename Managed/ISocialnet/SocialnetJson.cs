using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Text;

namespace Socialnet
{
    // The SDK's JSON codec: text to plain containers (maps from text to
    // values, lists, texts, 64-bit integers, doubles, Booleans, null) and back
    // to compact text. Numbers are read with one fixed culture's format, so
    // parsing does not depend on the device's settings.
    public static class SocialnetJson
    {
        // The culture that supplies the reading number format (decimal point).
        internal static readonly NumberFormatInfo NumberFormat = new CultureInfo("en-US").NumberFormat;

        // Containers nested deeper than this read as null: a hostile answer
        // cannot exhaust the stack.
        public const int MaxDepth = 64;

        public static object Parse(string json)
        {
            if (json == null)
                return null;
            using (SocialnetJsonParser parser = new SocialnetJsonParser(json))
                return parser.ParseValue();
        }

        public static string Write(object value)
        {
            SocialnetJsonWriter writer = new SocialnetJsonWriter();
            writer.WriteValue(value, 0);
            return writer.ToString();
        }
    }

    public enum SocialnetJsonToken
    {
        None = 0,
        ObjectOpen = 1,
        ObjectClose = 2,
        ArrayOpen = 3,
        ArrayClose = 4,
        Colon = 5,
        Comma = 6,
        String = 7,
        Number = 8,
        True = 9,
        False = 10,
        Null = 11,
    }

    // Reads one text; disposed after each parse.
    public sealed class SocialnetJsonParser : IDisposable
    {
        StringReader m_Reader;
        int m_Depth;
        // Set once a container nests too deep: every enclosing container,
        // and so the whole text, then reads as null.
        bool m_TooDeep;

        public SocialnetJsonParser(string json)
        {
            m_Reader = new StringReader(json);
        }

        public void Dispose()
        {
            m_Reader.Dispose();
            m_Reader = null;
        }

        static bool IsWhite(int c)
        {
            return c == ' ' || c == '\t' || c == '\n' || c == '\r';
        }

        static bool IsWordBreak(int c)
        {
            return IsWhite(c) || c == '{' || c == '}' || c == '[' || c == ']' || c == ',' || c == ':' || c == '"';
        }

        void SkipWhite()
        {
            while (IsWhite(m_Reader.Peek()))
                m_Reader.Read();
        }

        string NextWord()
        {
            StringBuilder word = new StringBuilder();
            while (m_Reader.Peek() != -1 && !IsWordBreak(m_Reader.Peek()))
                word.Append((char)m_Reader.Read());
            return word.ToString();
        }

        internal SocialnetJsonToken NextToken()
        {
            SkipWhite();
            int c = m_Reader.Peek();
            if (c == -1)
                return SocialnetJsonToken.None;
            switch (c)
            {
                case '{': return SocialnetJsonToken.ObjectOpen;
                case '[': return SocialnetJsonToken.ArrayOpen;
                case '"': return SocialnetJsonToken.String;
                case ':': return SocialnetJsonToken.Colon;
                case '}': m_Reader.Read(); return SocialnetJsonToken.ObjectClose;
                case ']': m_Reader.Read(); return SocialnetJsonToken.ArrayClose;
                case ',': m_Reader.Read(); return SocialnetJsonToken.Comma;
            }
            if (c == '-' || (c >= '0' && c <= '9'))
                return SocialnetJsonToken.Number;
            switch (NextWord())
            {
                case "false": return SocialnetJsonToken.False;
                case "true": return SocialnetJsonToken.True;
                case "null": return SocialnetJsonToken.Null;
            }
            return SocialnetJsonToken.None;
        }

        internal object ParseValue()
        {
            return ParseByToken(NextToken());
        }

        object ParseByToken(SocialnetJsonToken token)
        {
            switch (token)
            {
                case SocialnetJsonToken.String: return ParseString();
                case SocialnetJsonToken.Number: return ParseNumber();
                case SocialnetJsonToken.ObjectOpen: return Nested(true);
                case SocialnetJsonToken.ArrayOpen: return Nested(false);
                case SocialnetJsonToken.True: return true;
                case SocialnetJsonToken.False: return false;
                default: return null;
            }
        }

        object Nested(bool isObject)
        {
            if (m_Depth >= SocialnetJson.MaxDepth)
            {
                m_TooDeep = true;
                return null;
            }
            m_Depth++;
            try
            {
                return isObject ? (object)ParseObject() : ParseArray();
            }
            finally
            {
                m_Depth--;
            }
        }

        object ParseNumber()
        {
            string word = NextWord();
            if (word.IndexOf('.') == -1)
                return long.Parse(word, NumberStyles.Integer, SocialnetJson.NumberFormat);
            return double.Parse(word, NumberStyles.Float, SocialnetJson.NumberFormat);
        }

        string ParseString()
        {
            m_Reader.Read();
            StringBuilder text = new StringBuilder();
            while (true)
            {
                int c = m_Reader.Read();
                if (c == -1 || c == '"')
                    return text.ToString();
                if (c != '\\')
                {
                    text.Append((char)c);
                    continue;
                }
                int e = m_Reader.Read();
                if (e == -1)
                    return text.ToString();
                switch (e)
                {
                    case '"':
                    case '\\':
                    case '/':
                        text.Append((char)e);
                        break;
                    case 'b': text.Append('\b'); break;
                    case 'f': text.Append('\f'); break;
                    case 'n': text.Append('\n'); break;
                    case 'r': text.Append('\r'); break;
                    case 't': text.Append('\t'); break;
                    case 'u':
                    {
                        char[] hex = new char[4];
                        for (int i = 0; i < 4; i++)
                        {
                            int h = m_Reader.Read();
                            if (h == -1)
                                throw new EndOfStreamException("The \\u escape is cut off by the end of the text.");
                            hex[i] = (char)h;
                        }
                        text.Append((char)Convert.ToInt32(ParseHex(new string(hex)), 16));
                        break;
                    }
                    default:
                        break; // an unknown escape drops both characters
                }
            }
        }

        static string ParseHex(string hex)
        {
            foreach (char h in hex)
            {
                bool ok = (h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') || (h >= 'A' && h <= 'F');
                if (!ok)
                    throw new FormatException("The \\u escape \"" + hex + "\" is not hexadecimal.");
            }
            return hex;
        }

        Dictionary<string, object> ParseObject()
        {
            m_Reader.Read();
            Dictionary<string, object> members = new Dictionary<string, object>();
            while (true)
            {
                SocialnetJsonToken token = NextToken();
                switch (token)
                {
                    case SocialnetJsonToken.None:
                        return null;
                    case SocialnetJsonToken.Comma:
                        continue;
                    case SocialnetJsonToken.ObjectClose:
                        return members;
                }
                // A member name must be a string; anything else makes the
                // object null (a bare word was consumed by the token read).
                if (token != SocialnetJsonToken.String)
                    return null;
                string name = ParseString();
                if (NextToken() != SocialnetJsonToken.Colon)
                    return null;
                m_Reader.Read();
                members[name] = ParseValue();
                if (m_TooDeep)
                    return null;
            }
        }

        List<object> ParseArray()
        {
            m_Reader.Read();
            List<object> items = new List<object>();
            while (true)
            {
                SocialnetJsonToken token = NextToken();
                switch (token)
                {
                    case SocialnetJsonToken.None:
                        return null;
                    case SocialnetJsonToken.Comma:
                        continue;
                    case SocialnetJsonToken.ArrayClose:
                        return items;
                }
                if (token == SocialnetJsonToken.Colon)
                    m_Reader.Read(); // a stray colon appends null and moves on
                items.Add(ParseByToken(token));
                if (m_TooDeep)
                    return null;
            }
        }
    }

    // Writes compact JSON into one text builder.
    public sealed class SocialnetJsonWriter
    {
        readonly StringBuilder m_Builder = new StringBuilder();

        public override string ToString()
        {
            return m_Builder.ToString();
        }

        internal void WriteValue(object value, int depth)
        {
            if (depth > SocialnetJson.MaxDepth)
                throw new ArgumentException("The value nests deeper than " + SocialnetJson.MaxDepth + " containers.");
            if (value == null)
            {
                m_Builder.Append("null");
                return;
            }
            string text = value as string;
            if (text != null)
            {
                WriteString(text);
                return;
            }
            if (value is bool)
            {
                m_Builder.Append((bool)value ? "true" : "false");
                return;
            }
            IList list = value as IList;
            if (list != null)
            {
                m_Builder.Append('[');
                bool first = true;
                foreach (object item in list)
                {
                    if (!first)
                        m_Builder.Append(',');
                    first = false;
                    WriteValue(item, depth + 1);
                }
                m_Builder.Append(']');
                return;
            }
            IDictionary map = value as IDictionary;
            if (map != null)
            {
                m_Builder.Append('{');
                bool first = true;
                foreach (object key in map.Keys)
                {
                    if (!first)
                        m_Builder.Append(',');
                    first = false;
                    WriteString(key.ToString());
                    m_Builder.Append(':');
                    WriteValue(map[key], depth + 1);
                }
                m_Builder.Append('}');
                return;
            }
            if (value is char)
            {
                WriteString(new string((char)value, 1));
                return;
            }
            if (value is sbyte || value is byte || value is short || value is ushort || value is int || value is uint ||
                value is long || value is ulong || value is float || value is double || value is decimal)
            {
                m_Builder.Append(((IFormattable)value).ToString(null, CultureInfo.InvariantCulture));
                return;
            }
            WriteString(value.ToString());
        }

        void WriteString(string text)
        {
            m_Builder.Append('"');
            foreach (char c in text)
            {
                switch (c)
                {
                    case '"': m_Builder.Append("\\\""); break;
                    case '\\': m_Builder.Append("\\\\"); break;
                    case '\b': m_Builder.Append("\\b"); break;
                    case '\f': m_Builder.Append("\\f"); break;
                    case '\n': m_Builder.Append("\\n"); break;
                    case '\r': m_Builder.Append("\\r"); break;
                    case '\t': m_Builder.Append("\\t"); break;
                    default:
                        if (c >= 32 && c <= 126)
                            m_Builder.Append(c);
                        else
                            m_Builder.Append("\\u").Append(((int)c).ToString("x4", CultureInfo.InvariantCulture));
                        break;
                }
            }
            m_Builder.Append('"');
        }
    }
}
