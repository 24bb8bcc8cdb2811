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

        // The input that followed the failure point. It is kept out of the
        // message: answers can carry personal data, and messages get logged.
        public readonly string Context;

        public JsonError(string text) : base(Prefix + text) { }

        public JsonError(string text, string context) : base(Prefix + text) { Context = context; }
    }

    // Reads JSON text into values in one pass with one code unit of look-ahead,
    // and writes values back as compact text. Reading is lenient: commas are
    // optional, the null and boolean literals are not spelled out, and text
    // after the first value is never looked at.
    public static class JsonSyntax
    {
        public static int MaxLoopSteps = 100000;
        // Objects and arrays nest at most this deep; deeper text fails instead
        // of running the reader out of stack.
        public const int MaxDepth = 512;

        public const string UnexpectedValueMessage = "unexpected character where a value starts";
        public const string ColonExpectedMessage = "a ':' must follow the member name";
        public const string UnexpectedInObjectMessage = "unexpected character in an object";
        public const string ObjectTooLongMessage = "the object is too long";
        public const string ArrayTooLongMessage = "the array is too long";
        public const string UnterminatedStringMessage = "the string is not terminated";
        public const string BadLiteralMessage = "not a true or false literal";
        public const string TooDeepMessage = "objects and arrays nest too deeply";
        public const string NotFiniteMessage = "NaN and infinite numbers have no JSON text";

        // The text being read, one UTF-16 code unit at a time.
        public sealed class Source
        {
            readonly string m_Text;
            int m_Position;

            public Source(string text) { m_Text = text; }

            internal int Peek() { return m_Position < m_Text.Length ? m_Text[m_Position] : -1; }
            internal int Read() { return m_Position < m_Text.Length ? m_Text[m_Position++] : -1; }

            internal int ReadBlock(char[] buffer, int count)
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

        public static JsonData ParseValue(Source source) { return ParseValue(source, 0); }

        public static bool IsSkippable(int code)
        {
            return code <= 0x20 || code >= 0x7F;
        }

        static bool IsSeparator(int code)
        {
            return code == '\t' || code == '\n' || code == '\r' || code == ' ' || code == ',';
        }

        static JsonData ParseValue(Source source, int depth)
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
            else if (c == '{' || c == '[')
            {
                if (depth >= MaxDepth)
                    Fail(source, TooDeepMessage);
                source.Read();
                if (c == '{')
                    ParseObject(source, value, depth + 1);
                else
                    ParseArray(source, value, depth + 1);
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

        // Separators are not counted against the loop bound: long answers laid
        // out with much white space are valid JSON and read in full.
        public static void ParseObject(Source source, JsonData value) { ParseObject(source, value, 1); }

        static void ParseObject(Source source, JsonData value, int depth)
        {
            value.ChangeKind(JsonKind.Object);
            for (int turn = 0;;)
            {
                int c = source.Peek();
                if (IsSeparator(c))
                {
                    source.Read();
                    continue;
                }
                if (c == '"')
                {
                    source.Read();
                    string key = ParseString(source);
                    // White space before the colon is valid JSON and accepted.
                    while (IsSeparator(source.Peek()) && source.Peek() != ',')
                        source.Read();
                    if (source.Peek() != ':')
                        Fail(source, ColonExpectedMessage);
                    source.Read();
                    value.SetMember(key, ParseValue(source, depth));
                }
                else if (c == '}')
                {
                    source.Read();
                    return;
                }
                else
                    Fail(source, UnexpectedInObjectMessage);
                if (++turn > MaxLoopSteps)
                    Fail(source, ObjectTooLongMessage);
            }
        }

        public static void ParseArray(Source source, JsonData value) { ParseArray(source, value, 1); }

        static void ParseArray(Source source, JsonData value, int depth)
        {
            value.ChangeKind(JsonKind.Array);
            for (int turn = 0;;)
            {
                int c = source.Peek();
                if (IsSeparator(c))
                {
                    source.Read();
                    continue;
                }
                if (c == ']')
                {
                    source.Read();
                    return;
                }
                value.AsElements().Add(ParseValue(source, depth));
                if (++turn > MaxLoopSteps)
                    Fail(source, ArrayTooLongMessage);
            }
        }

        // One buffer per thread for the texts of strings and numbers.
        [ThreadStatic] static StringBuilder t_Text;

        static StringBuilder Buffer()
        {
            StringBuilder text = t_Text ?? (t_Text = new StringBuilder(64));
            text.Length = 0;
            return text;
        }

        public static string ParseString(Source source)
        {
            StringBuilder text = Buffer();
            bool afterBackslash = false;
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
                            char[] block = new char[4];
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
            StringBuilder text = Buffer();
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
                // Whole numbers beyond 32 bits (millisecond times, large ids)
                // are valid JSON: they are kept as doubles, exact up to 2^53.
                int small;
                long large;
                string digits = text.ToString();
                if (int.TryParse(digits, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out small))
                {
                    value.ChangeKind(JsonKind.Int);
                    value.SetScalar(small);
                }
                else if (long.TryParse(digits, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out large))
                {
                    value.ChangeKind(JsonKind.Double);
                    value.SetScalar((double)large);
                }
                else
                {
                    value.ChangeKind(JsonKind.Int);
                    value.SetScalar(int.Parse(digits, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture));
                }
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
            throw new JsonError(message, new string(context, 0, n));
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
                    // JSON has no text for NaN or the infinities: writing one is an error.
                    double number = JsonText.ToDouble(value);
                    if (double.IsNaN(number) || double.IsInfinity(number))
                        throw new JsonError(NotFiniteMessage);
                    buffer.Append(number.ToString("R", CultureInfo.InvariantCulture));
                    break;
                case JsonKind.Bool:
                    buffer.Append(JsonText.ToBool(value) ? "true" : "false");
                    break;
            }
        }

        // The backslash goes first: the later escapes contain one. Control
        // characters without a short escape go out as \u escapes, so every
        // written string is valid JSON and reads back unchanged.
        public static void WriteString(StringBuilder buffer, string text)
        {
            string escaped = (text ?? "").Replace("\\", "\\\\").Replace("\"", "\\\"").Replace("\b", "\\b")
                .Replace("\f", "\\f").Replace("\n", "\\n").Replace("\r", "\\r").Replace("\t", "\\t");
            buffer.Append('"');
            foreach (char c in escaped)
            {
                if (c < 0x20)
                    buffer.Append("\\u").Append(((int)c).ToString("x4", CultureInfo.InvariantCulture));
                else
                    buffer.Append(c);
            }
            buffer.Append('"');
        }
    }
}
