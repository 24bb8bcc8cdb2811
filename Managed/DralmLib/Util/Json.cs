using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Text;

namespace Dralm
{
    // The library's JSON reader and writer. Objects read as dictionaries from
    // text to value, arrays as lists, numbers as 64-bit integers (no period)
    // or doubles (with a period). The reader is lenient: malformed input gives
    // null or a partial value rather than an error, except for a bad "\u"
    // escape. It stops at a fixed nesting depth so that hostile input cannot
    // exhaust the stack: anything nested deeper reads as null as a whole.
    public static class Json
    {
        public const int MaxDepth = 64;

        public static object Deserialize(string text)
        {
            if (text == null)
                return null;
            return JsonReader.Parse(text);
        }

        public static string Serialize(object value)
        {
            StringBuilder builder = new StringBuilder();
            JsonWriter.WriteValue(builder, value);
            return builder.ToString();
        }

        sealed class TooDeep : Exception {}

        sealed class JsonReader : IDisposable
        {
            enum Token { None, ObjectOpen, ObjectClose, ArrayOpen, ArrayClose, Colon, Comma, String, Number, True, False, Null }

            const string WordBreaks = "{}[],:\"";
            // Numbers follow one fixed culture, never the device's.
            static readonly CultureInfo s_Culture = CultureInfo.GetCultureInfo("en-US");

            StringReader m_Reader;
            int m_Depth;

            JsonReader(string text) { m_Reader = new StringReader(text); }

            public static object Parse(string text)
            {
                using (JsonReader reader = new JsonReader(text))
                {
                    try
                    {
                        return reader.ReadValue();
                    }
                    catch (TooDeep)
                    {
                        return null;
                    }
                }
            }

            public void Dispose()
            {
                m_Reader.Dispose();
                m_Reader = null;
            }

            int Peek() { return m_Reader.Peek(); }
            bool AtEnd { get { return m_Reader.Peek() == -1; } }
            char Next() { return (char)m_Reader.Read(); }

            static bool IsWordBreak(char c) { return char.IsWhiteSpace(c) || WordBreaks.IndexOf(c) >= 0; }

            string ReadWord()
            {
                StringBuilder word = new StringBuilder();
                while (!AtEnd && !IsWordBreak((char)Peek()))
                    word.Append(Next());
                return word.ToString();
            }

            Token NextToken()
            {
                while (!AtEnd && char.IsWhiteSpace((char)Peek()))
                    m_Reader.Read();
                if (AtEnd)
                    return Token.None;
                char c = (char)Peek();
                switch (c)
                {
                case '{': return Token.ObjectOpen;
                case '}': m_Reader.Read(); return Token.ObjectClose;
                case '[': return Token.ArrayOpen;
                case ']': m_Reader.Read(); return Token.ArrayClose;
                case ',': m_Reader.Read(); return Token.Comma;
                case '"': return Token.String;
                case ':': return Token.Colon;
                }
                if (c == '-' || (c >= '0' && c <= '9'))
                    return Token.Number;
                switch (ReadWord())
                {
                case "false": return Token.False;
                case "true": return Token.True;
                case "null": return Token.Null;
                }
                return Token.None;
            }

            object ReadValue() { return ReadByToken(NextToken()); }

            object ReadByToken(Token token)
            {
                switch (token)
                {
                case Token.String: return ReadString();
                case Token.Number: return ReadNumber();
                case Token.ObjectOpen: return ReadObject();
                case Token.ArrayOpen: return ReadArray();
                case Token.True: return true;
                case Token.False: return false;
                }
                return null;
            }

            void Enter()
            {
                if (++m_Depth > MaxDepth)
                    throw new TooDeep();
            }

            Dictionary<string, object> ReadObject()
            {
                Enter();
                try { return ReadObjectMembers(); }
                finally { --m_Depth; }
            }

            Dictionary<string, object> ReadObjectMembers()
            {
                m_Reader.Read();
                Dictionary<string, object> members = new Dictionary<string, object>();
                while (true)
                {
                    Token token = NextToken();
                    switch (token)
                    {
                    case Token.None:
                        return null;
                    case Token.Comma:
                        continue;
                    case Token.ObjectClose:
                        return members;
                    }
                    string name = ReadString();
                    if (NextToken() != Token.Colon)
                        return null;
                    m_Reader.Read();
                    members[name] = ReadValue();
                }
            }

            List<object> ReadArray()
            {
                Enter();
                try { return ReadArrayItems(); }
                finally { --m_Depth; }
            }

            List<object> ReadArrayItems()
            {
                m_Reader.Read();
                List<object> items = new List<object>();
                while (true)
                {
                    Token token = NextToken();
                    switch (token)
                    {
                    case Token.None:
                        return null;
                    case Token.ArrayClose:
                        return items;
                    case Token.Comma:
                        continue;
                    }
                    // A stray colon is consumed here and gives a null element.
                    if (token == Token.Colon)
                        m_Reader.Read();
                    items.Add(ReadByToken(token));
                }
            }

            string ReadString()
            {
                StringBuilder text = new StringBuilder();
                m_Reader.Read();
                while (!AtEnd)
                {
                    char c = Next();
                    if (c == '"')
                        break;
                    if (c != '\\')
                    {
                        text.Append(c);
                        continue;
                    }
                    if (AtEnd)
                        break;
                    c = Next();
                    switch (c)
                    {
                    case '"':
                    case '\\':
                    case '/': text.Append(c); break;
                    case 'b': text.Append('\b'); break;
                    case 'f': text.Append('\f'); break;
                    case 'n': text.Append('\n'); break;
                    case 'r': text.Append('\r'); break;
                    case 't': text.Append('\t'); break;
                    case 'u':
                        char[] hex = new char[4];
                        for (int i = 0; i < 4; ++i)
                        {
                            if (AtEnd)
                                throw new FormatException("the input ends inside a \\u escape");
                            hex[i] = Next();
                        }
                        // Four hexadecimal digits only: the platform's
                        // conversion would also take a sign (with an
                        // argument error) or a base prefix (as a value).
                        foreach (char h in hex)
                            if (!((h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') || (h >= 'A' && h <= 'F')))
                                throw new FormatException("the \\u escape \"" + new string(hex) + "\" is not hexadecimal");
                        text.Append((char)Convert.ToInt32(new string(hex), 16));
                        break;
                    }
                }
                return text.ToString();
            }

            object ReadNumber()
            {
                string word = ReadWord();
                if (word.IndexOf('.') < 0)
                {
                    long whole;
                    if (long.TryParse(word, NumberStyles.Any, s_Culture, out whole))
                        return whole;
                    // An exponent form of a whole number (1e3) that the
                    // integer parser does not take.
                    double value;
                    // 2^63 itself is out of range: (double)long.MaxValue
                    // rounds up to it, so the upper bound is exclusive.
                    if (double.TryParse(word, NumberStyles.Any, s_Culture, out value) && value == Math.Floor(value) &&
                        value >= -9223372036854775808.0 && value < 9223372036854775808.0)
                        return (long)value;
                    return 0L;
                }
                double number;
                return double.TryParse(word, NumberStyles.Any, s_Culture, out number) ? number : 0.0;
            }
        }

        static class JsonWriter
        {
            public static void WriteValue(StringBuilder b, object value)
            {
                if (value == null)
                    b.Append("null");
                else if (value is string)
                    WriteString(b, (string)value);
                else if (value is bool)
                    b.Append((bool)value ? "true" : "false");
                else if (value is IList)
                    WriteArray(b, (IList)value);
                else if (value is IDictionary)
                    WriteObject(b, (IDictionary)value);
                else if (value is char)
                    WriteString(b, new string((char)value, 1));
                else if (value is float)
                    b.Append(((float)value).ToString("R", CultureInfo.InvariantCulture));
                else if (value is int || value is uint || value is long || value is sbyte || value is byte ||
                         value is short || value is ushort || value is ulong)
                    b.Append(Convert.ToString(value, CultureInfo.InvariantCulture));
                else if (value is double || value is decimal)
                    b.Append(Convert.ToDouble(value, CultureInfo.InvariantCulture).ToString("R", CultureInfo.InvariantCulture));
                else
                    WriteString(b, value.ToString());
            }

            static void WriteObject(StringBuilder b, IDictionary members)
            {
                bool first = true;
                b.Append('{');
                foreach (object key in members.Keys)
                {
                    if (!first)
                        b.Append(',');
                    first = false;
                    WriteString(b, key.ToString());
                    b.Append(':');
                    WriteValue(b, members[key]);
                }
                b.Append('}');
            }

            static void WriteArray(StringBuilder b, IList items)
            {
                b.Append('[');
                for (int i = 0; i < items.Count; ++i)
                {
                    if (i > 0)
                        b.Append(',');
                    WriteValue(b, items[i]);
                }
                b.Append(']');
            }

            static void WriteString(StringBuilder b, string text)
            {
                b.Append('"');
                foreach (char c in text)
                {
                    switch (c)
                    {
                    case '"': b.Append("\\\""); break;
                    case '\\': b.Append("\\\\"); break;
                    case '\b': b.Append("\\b"); break;
                    case '\f': b.Append("\\f"); break;
                    case '\n': b.Append("\\n"); break;
                    case '\r': b.Append("\\r"); break;
                    case '\t': b.Append("\\t"); break;
                    default:
                        if (c >= ' ' && c <= '~')
                            b.Append(c);
                        else
                            b.Append("\\u").Append(((int)c).ToString("x4", CultureInfo.InvariantCulture));
                        break;
                    }
                }
                b.Append('"');
            }
        }
    }
}
