using System;
using System.Globalization;
using System.Text;

namespace GameJson
{
    // The JSON library's failure: a syntax error of the reader, or a collection
    // operation on a scalar value.
    public class JsonError : Exception
    {
        public const string Prefix = "JSON error: ";

        public JsonError(string text) : base(Prefix + text) { }
    }

    // Reads JSON text into values in one pass with one code unit of look-ahead,
    // and writes values back as compact text. Reading is lenient: commas are
    // optional, the null and boolean literals are not spelled out, and text
    // after the first value is never looked at.
    public static class JsonSyntax
    {
        public static int MaxLoopSteps = 100000;

        public const string UnexpectedValueMessage = "unexpected character where a value starts";
        public const string ColonExpectedMessage = "a ':' must follow the member name";
        public const string UnexpectedInObjectMessage = "unexpected character in an object";
        public const string ObjectTooLongMessage = "the object is too long";
        public const string ArrayTooLongMessage = "the array is too long";
        public const string UnterminatedStringMessage = "the string is not terminated";
        public const string BadLiteralMessage = "not a true or false literal";
        public const string ContextSeparator = " at: ";

        // The text being read, one UTF-16 code unit at a time.
        public sealed class Source
        {
            readonly string m_Text;
            int m_Position;

            public Source(string text) { m_Text = text; }

            public int Peek() { return m_Position < m_Text.Length ? m_Text[m_Position] : -1; }
            public int Read() { return m_Position < m_Text.Length ? m_Text[m_Position++] : -1; }

            public int ReadBlock(char[] buffer, int count)
            {
                int n = Math.Min(count, m_Text.Length - m_Position);
                m_Text.CopyTo(m_Position, buffer, 0, n);
                m_Position += n;
                return n;
            }
        }

        public static JsonData Parse(string text)
        {
            return ParseValue(new Source(text));
        }

        public static bool IsSkippable(int code)
        {
            return code <= 0x20 || code >= 0x7F;
        }

        static bool IsSeparator(int code)
        {
            return code == '\t' || code == '\n' || code == '\r' || code == ' ' || code == ',';
        }

        public static JsonData ParseValue(Source source)
        {
            JsonData value = new JsonData();
            while (source.Peek() != -1 && IsSkippable(source.Peek()))
                source.Read();
            int c = source.Peek();
            if (c == '"')
            {
                value.ChangeKind(JsonKind.String);
                source.Read();
                value.SetScalar(ParseString(source));
            }
            else if (c == '{')
            {
                source.Read();
                ParseObject(source, value);
            }
            else if (c == '[')
            {
                source.Read();
                ParseArray(source, value);
            }
            else if (c == 'N' || c == 'n')
            {
                value.ChangeKind(JsonKind.None);
                value.SetScalar(null);
                SkipNull(source);
            }
            else if (c == 'T' || c == 't' || c == 'F' || c == 'f')
            {
                value.ChangeKind(JsonKind.Bool);
                value.SetScalar(ParseBool(source));
            }
            else if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'))
                ParseNumber(source, value);
            else
                Fail(source, UnexpectedValueMessage);
            return value;
        }

        public static void ParseObject(Source source, JsonData value)
        {
            value.ChangeKind(JsonKind.Object);
            for (int turn = 1;; ++turn)
            {
                int c = source.Peek();
                if (IsSeparator(c))
                    source.Read();
                else if (c == '"')
                {
                    source.Read();
                    string key = ParseString(source);
                    if (source.Peek() != ':')
                        Fail(source, ColonExpectedMessage);
                    source.Read();
                    value.SetMember(key, ParseValue(source));
                }
                else if (c == '}')
                {
                    source.Read();
                    return;
                }
                else
                    Fail(source, UnexpectedInObjectMessage);
                if (turn > MaxLoopSteps)
                    Fail(source, ObjectTooLongMessage);
            }
        }

        public static void ParseArray(Source source, JsonData value)
        {
            value.ChangeKind(JsonKind.Array);
            for (int turn = 1;; ++turn)
            {
                int c = source.Peek();
                if (IsSeparator(c))
                    source.Read();
                else if (c == ']')
                {
                    source.Read();
                    return;
                }
                else
                    value.AsElements().Add(ParseValue(source));
                if (turn > MaxLoopSteps)
                    Fail(source, ArrayTooLongMessage);
            }
        }

        public static string ParseString(Source source)
        {
            StringBuilder text = new StringBuilder();
            bool afterBackslash = false;
            char[] block = new char[4];
            for (;;)
            {
                int c = source.Read();
                if (c == -1)
                    Fail(source, UnterminatedStringMessage);
                if (afterBackslash)
                {
                    afterBackslash = false;
                    char replacement;
                    switch (c)
                    {
                        case '"': replacement = '"'; break;
                        case '/': replacement = '/'; break;
                        case '\\': replacement = '\\'; break;
                        case 'b': replacement = '\b'; break;
                        case 'f': replacement = '\f'; break;
                        case 'n': replacement = '\n'; break;
                        case 'r': replacement = '\r'; break;
                        case 't': replacement = '\t'; break;
                        case 'u':
                            int n = source.ReadBlock(block, 4);
                            replacement = (char)int.Parse(new string(block, 0, n), NumberStyles.AllowHexSpecifier,
                                CultureInfo.InvariantCulture);
                            break;
                        default:
                            text.Append((char)c);
                            continue;
                    }
                    text[text.Length - 1] = replacement;
                    continue;
                }
                if (c == '"')
                    return text.ToString();
                text.Append((char)c);
                afterBackslash = c == '\\';
            }
        }

        public static void ParseNumber(Source source, JsonData value)
        {
            StringBuilder text = new StringBuilder();
            bool fractional = false;
            for (;;)
            {
                int c = source.Peek();
                if (c == '+' || c == '-' || (c >= '0' && c <= '9'))
                    text.Append((char)source.Read());
                else if (c == '.' || c == 'E' || c == 'e')
                {
                    text.Append((char)source.Read());
                    fractional = true;
                }
                else
                    break;
            }
            if (fractional)
            {
                value.ChangeKind(JsonKind.Double);
                value.SetScalar(double.Parse(text.ToString(), NumberStyles.Float, CultureInfo.InvariantCulture));
            }
            else
            {
                value.ChangeKind(JsonKind.Int);
                value.SetScalar(int.Parse(text.ToString(), NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture));
            }
        }

        public static bool ParseBool(Source source)
        {
            int c = source.Peek();
            char[] block = new char[5];
            if (c == 'F' || c == 'f')
            {
                source.ReadBlock(block, 5);
                return false;
            }
            if (c == 'T' || c == 't')
            {
                source.ReadBlock(block, 4);
                return true;
            }
            Fail(source, BadLiteralMessage);
            return false;
        }

        public static void SkipNull(Source source)
        {
            source.ReadBlock(new char[4], 4);
        }

        public static void Fail(Source source, string message)
        {
            char[] context = new char[100];
            int n = source.ReadBlock(context, 99);
            throw new JsonError(message + ContextSeparator + new string(context, 0, n));
        }

        public static string Write(JsonData value)
        {
            StringBuilder buffer = new StringBuilder();
            WriteValue(value, buffer);
            return buffer.ToString();
        }

        public static void WriteValue(JsonData value, StringBuilder buffer)
        {
            JsonKind kind = value == null ? JsonKind.None : value.GetKind();
            switch (kind)
            {
                case JsonKind.None:
                    buffer.Append("null");
                    break;
                case JsonKind.Object:
                    buffer.Append('{');
                    bool first = true;
                    foreach (string key in value.Keys())
                    {
                        if (!first)
                            buffer.Append(',');
                        first = false;
                        WriteString(buffer, key);
                        buffer.Append(':');
                        WriteValue(value.Find(key), buffer);
                    }
                    buffer.Append('}');
                    break;
                case JsonKind.Array:
                    buffer.Append('[');
                    int count = value.Count();
                    for (int i = 0; i < count; ++i)
                    {
                        if (i > 0)
                            buffer.Append(',');
                        WriteValue(value.ItemAt(i), buffer);
                    }
                    buffer.Append(']');
                    break;
                case JsonKind.String:
                    WriteString(buffer, value.ToText());
                    break;
                case JsonKind.Int:
                    buffer.Append(JsonText.ToInt(value).ToString(CultureInfo.InvariantCulture));
                    break;
                case JsonKind.Double:
                    // The reader has no literal for NaN or the infinities ("NaN" would
                    // read as null and swallow the next code unit): they go out as null.
                    double number = JsonText.ToDouble(value);
                    if (double.IsNaN(number) || double.IsInfinity(number))
                        buffer.Append("null");
                    else
                        buffer.Append(number.ToString("R", CultureInfo.InvariantCulture));
                    break;
                case JsonKind.Bool:
                    buffer.Append(JsonText.ToBool(value) ? "true" : "false");
                    break;
            }
        }

        // The backslash goes first: the later escapes contain one.
        public static void WriteString(StringBuilder buffer, string text)
        {
            string escaped = (text ?? "").Replace("\\", "\\\\").Replace("\"", "\\\"").Replace("\b", "\\b")
                .Replace("\f", "\\f").Replace("\n", "\\n").Replace("\r", "\\r").Replace("\t", "\\t");
            buffer.Append('"').Append(escaped).Append('"');
        }
    }
}
