using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Text;

// Plain JSON: text to dynamically typed values (maps, lists, texts, 64-bit
// integers, doubles, booleans, null) and back to compact text.
public static class PlainJson
{
    public static object Read(string text)
    {
        if (text == null)
            return null;
        using (PlainJsonReader reader = new PlainJsonReader(text))
        {
            try
            {
                return reader.ReadValue();
            }
            catch (PlainJsonReader.TooDeep)
            {
                return null;
            }
        }
    }

    public static string Write(object value)
    {
        PlainJsonWriter writer = new PlainJsonWriter();
        writer.WriteValue(value);
        return writer.Text;
    }
}

public enum PlainJsonToken
{
    None = 0,
    LeftBrace = 1,
    RightBrace = 2,
    LeftBracket = 3,
    RightBracket = 4,
    Colon = 5,
    Comma = 6,
    String = 7,
    Number = 8,
    True = 9,
    False = 10,
    Null = 11,
}

public sealed class PlainJsonReader : IDisposable
{
    public const string ColonInArrayMessage = "Plain JSON: a ':' stands where an array element is expected";
    public const string CutUnicodeEscapeMessage = "Plain JSON: a \\u escape is cut off by the end of the text";
    public const string BadUnicodeEscapeMessage = "Plain JSON: a \\u escape needs four hexadecimal digits";

    // Containers nested deeper than this read as absent, like any other
    // text the reader cannot use; the reader never runs out of stack.
    public const int MaxDepth = 512;

    internal sealed class TooDeep : Exception
    {
    }

    static Dictionary<string, PlainJsonToken> s_Words;
    StringReader m_Reader;
    int m_Depth;

    public PlainJsonReader(string text) { m_Reader = new StringReader(text); }

    public void Dispose()
    {
        if (m_Reader != null)
            m_Reader.Dispose();
        m_Reader = null;
    }

    static bool IsWordBreak(int c)
    {
        return char.IsWhiteSpace((char)c) || c == '{' || c == '}' || c == '[' || c == ']' || c == ',' || c == ':' ||
               c == '"';
    }

    void SkipWhiteSpace()
    {
        while (m_Reader.Peek() != -1 && char.IsWhiteSpace((char)m_Reader.Peek()))
            m_Reader.Read();
    }

    string NextWord()
    {
        StringBuilder word = new StringBuilder();
        while (m_Reader.Peek() != -1 && !IsWordBreak(m_Reader.Peek()))
            word.Append((char)m_Reader.Read());
        return word.ToString();
    }

    PlainJsonToken NextToken()
    {
        SkipWhiteSpace();
        int c = m_Reader.Peek();
        switch (c)
        {
            case -1: return PlainJsonToken.None;
            case '{': return PlainJsonToken.LeftBrace;
            case '[': return PlainJsonToken.LeftBracket;
            case '}': m_Reader.Read(); return PlainJsonToken.RightBrace;
            case ']': m_Reader.Read(); return PlainJsonToken.RightBracket;
            case ',': m_Reader.Read(); return PlainJsonToken.Comma;
            case ':': return PlainJsonToken.Colon;
            case '"': return PlainJsonToken.String;
        }
        if (c == '-' || (c >= '0' && c <= '9'))
            return PlainJsonToken.Number;
        if (s_Words == null)
            s_Words = new Dictionary<string, PlainJsonToken> {
                {"true", PlainJsonToken.True}, {"false", PlainJsonToken.False}, {"null", PlainJsonToken.Null}};
        PlainJsonToken token;
        return s_Words.TryGetValue(NextWord(), out token) ? token : PlainJsonToken.None;
    }

    internal object ReadValue() { return ReadByToken(NextToken()); }

    object ReadByToken(PlainJsonToken token)
    {
        switch (token)
        {
            case PlainJsonToken.LeftBrace:
            case PlainJsonToken.LeftBracket:
                if (m_Depth >= MaxDepth)
                    throw new TooDeep();
                ++m_Depth;
                try
                {
                    return token == PlainJsonToken.LeftBrace ? (object)ReadObject() : ReadArray();
                }
                finally
                {
                    --m_Depth;
                }
            case PlainJsonToken.String: return ReadString();
            case PlainJsonToken.Number: return ReadNumber();
            case PlainJsonToken.True: return true;
            case PlainJsonToken.False: return false;
            default: return null;
        }
    }

    Dictionary<string, object> ReadObject()
    {
        m_Reader.Read();
        Dictionary<string, object> map = new Dictionary<string, object>();
        for (;;)
        {
            PlainJsonToken token = NextToken();
            if (token == PlainJsonToken.None)
                return null;
            if (token == PlainJsonToken.Comma)
                continue;
            if (token == PlainJsonToken.RightBrace)
                return map;
            string key = ReadString();
            if (key == null)
                return null;
            if (NextToken() != PlainJsonToken.Colon)
                return null;
            m_Reader.Read();
            map[key] = ReadValue();
        }
    }

    List<object> ReadArray()
    {
        m_Reader.Read();
        List<object> list = new List<object>();
        for (;;)
        {
            PlainJsonToken token = NextToken();
            if (token == PlainJsonToken.None)
                return null;
            if (token == PlainJsonToken.Comma)
                continue;
            if (token == PlainJsonToken.RightBracket)
                return list;
            // A colon is never consumed where a value is expected: reading on
            // would make no progress.
            if (token == PlainJsonToken.Colon)
                throw new FormatException(ColonInArrayMessage);
            list.Add(ReadByToken(token));
        }
    }

    // The code unit of a u escape's four hexadecimal digits. Anything else
    // (a sign, a blank, a "0x" prefix, which the platform's base-16
    // conversion would take or fail on with another error) is a conversion
    // error of the read.
    static char HexCodeUnit(char[] hex)
    {
        int code = 0;
        foreach (char h in hex)
        {
            int digit = h >= '0' && h <= '9' ? h - '0'
                : h >= 'a' && h <= 'f' ? h - 'a' + 10
                : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
            if (digit < 0)
                throw new FormatException(BadUnicodeEscapeMessage);
            code = code * 16 + digit;
        }
        return (char)code;
    }

    string ReadString()
    {
        m_Reader.Read();
        StringBuilder text = new StringBuilder();
        for (;;)
        {
            int c = m_Reader.Read();
            if (c == -1 || c == '"')
                return text.ToString();
            if (c != '\\')
            {
                text.Append((char)c);
                continue;
            }
            c = m_Reader.Read();
            switch (c)
            {
                case -1: return text.ToString();
                case '"':
                case '/':
                case '\\': text.Append((char)c); break;
                case 'b': text.Append('\b'); break;
                case 'f': text.Append('\f'); break;
                case 'n': text.Append('\n'); break;
                case 'r': text.Append('\r'); break;
                case 't': text.Append('\t'); break;
                case 'u':
                    char[] hex = new char[4];
                    if (m_Reader.ReadBlock(hex, 0, 4) < 4)
                        throw new FormatException(CutUnicodeEscapeMessage);
                    text.Append(HexCodeUnit(hex));
                    break;
            }
        }
    }

    object ReadNumber()
    {
        string word = NextWord();
        if (word.IndexOf('.') < 0)
        {
            long integer;
            return long.TryParse(word, NumberStyles.Integer, CultureInfo.InvariantCulture, out integer) ? integer : 0L;
        }
        double number;
        return double.TryParse(word, NumberStyles.Float, CultureInfo.InvariantCulture, out number) ? number : 0.0;
    }
}

// Numbers are written in the invariant culture, as JSON has them whatever the
// player's culture; NaN and the infinities have no JSON text and are refused.
public sealed class PlainJsonWriter
{
    public const string NotFiniteMessage = "Plain JSON: NaN and infinite numbers have no JSON text";

    readonly StringBuilder m_Text = new StringBuilder();

    static float Finite(float number)
    {
        if (float.IsNaN(number) || float.IsInfinity(number))
            throw new ArgumentException(NotFiniteMessage);
        return number;
    }

    static double Finite(double number)
    {
        if (double.IsNaN(number) || double.IsInfinity(number))
            throw new ArgumentException(NotFiniteMessage);
        return number;
    }

    // A round-trip number text whose exponent form has no decimal point
    // ("1E-05") gets one ("1.0E-05"): the reader reads a number without a
    // point as an integer, and an exponent form as an integer is 0.
    static string WithPoint(string number)
    {
        int exponent = number.IndexOfAny(new[] {'E', 'e'});
        if (exponent < 0 || number.IndexOf('.') >= 0)
            return number;
        return number.Substring(0, exponent) + ".0" + number.Substring(exponent);
    }

    public string Text { get { return m_Text.ToString(); } }

    public void WriteValue(object value)
    {
        if (value == null)
            m_Text.Append("null");
        else if (value is string)
            WriteString((string)value);
        else if (value is bool)
            m_Text.Append((bool)value ? "true" : "false");
        else if (value is IList)
        {
            m_Text.Append('[');
            bool first = true;
            foreach (object element in (IList)value)
            {
                if (!first)
                    m_Text.Append(',');
                first = false;
                WriteValue(element);
            }
            m_Text.Append(']');
        }
        else if (value is IDictionary)
        {
            m_Text.Append('{');
            bool first = true;
            foreach (DictionaryEntry member in (IDictionary)value)
            {
                if (!first)
                    m_Text.Append(',');
                first = false;
                WriteString(member.Key.ToString());
                m_Text.Append(':');
                WriteValue(member.Value);
            }
            m_Text.Append('}');
        }
        else if (value is char)
            WriteString(new string((char)value, 1));
        else if (value is float)
            m_Text.Append(WithPoint(Finite((float)value).ToString("R", CultureInfo.InvariantCulture)));
        else if (value is int || value is uint || value is long || value is sbyte || value is byte || value is short ||
                 value is ushort || value is ulong)
            m_Text.Append(Convert.ToString(value, CultureInfo.InvariantCulture));
        else if (value is double || value is decimal)
            m_Text.Append(WithPoint(Finite(Convert.ToDouble(value, CultureInfo.InvariantCulture)).ToString("R", CultureInfo.InvariantCulture)));
        else
            WriteString(value.ToString());
    }

    void WriteString(string text)
    {
        m_Text.Append('"');
        foreach (char c in text)
        {
            switch (c)
            {
                case '"': m_Text.Append("\\\""); break;
                case '\\': m_Text.Append("\\\\"); break;
                case '\b': m_Text.Append("\\b"); break;
                case '\t': m_Text.Append("\\t"); break;
                case '\n': m_Text.Append("\\n"); break;
                case '\f': m_Text.Append("\\f"); break;
                case '\r': m_Text.Append("\\r"); break;
                default:
                    if (c >= 0x20 && c <= 0x7E)
                        m_Text.Append(c);
                    else
                        m_Text.Append("\\u").Append(((int)c).ToString("x4"));
                    break;
            }
        }
        m_Text.Append('"');
    }
}
