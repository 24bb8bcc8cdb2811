/*
 * Checks that a text is one well-formed JSON value and notes facts about its root, decodes single
 * JSON strings, and pulls quoted texts out of a markdown table. The checker is a recursive descent
 * over one shared cursor: each parse method starts at the cursor, moves it past what it accepts,
 * and on a mismatch writes the error and returns false, which callers pass straight up. No tree is
 * built; only root members and row ids are kept. The string decoder serves both the checker and
 * the table reader, so both accept the same escapes.
 */
#include "Tools/DataBuilder/JsonCheck.h"

#include <cstdint>
#include <sstream>

namespace
{
// Holds references to the caller's text, result and error, so all three must outlive it. One
// object serves one run, as the cursor is never rewound.
class JsonChecker
{
public:
    JsonChecker(const std::string& text, JsonCheckResult& result, std::string& error)
        : m_Text(text), m_Result(result), m_Error(error)
    {
    }

    bool Run()
    {
        SkipSpace();
        if (!Value(0))
            return false;
        SkipSpace();
        if (m_Pos != m_Text.size())
            return Fail("text after the value");
        return true;
    }

private:
    bool Fail(const std::string& message)
    {
        int line = 1, column = 1;
        for (size_t i = 0; i < m_Pos && i < m_Text.size(); ++i)
        {
            if (m_Text[i] == '\n')
            {
                ++line;
                column = 1;
            }
            else
                ++column;
        }
        m_Error = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
        return false;
    }

    void SkipSpace()
    {
        while (m_Pos < m_Text.size() &&
               (m_Text[m_Pos] == ' ' || m_Text[m_Pos] == '\t' || m_Text[m_Pos] == '\n' || m_Text[m_Pos] == '\r'))
            ++m_Pos;
    }

    // Matches only the word's own letters. In "truex" the word passes and the caller then fails on
    // the "x", where it wants a comma, a closing bracket or the end.
    bool Literal(const char* word)
    {
        const std::string w(word);
        if (m_Text.compare(m_Pos, w.size(), w) != 0)
            return Fail("unexpected character");
        m_Pos += w.size();
        return true;
    }

    bool Number()
    {
        const size_t start = m_Pos;
        if (m_Pos < m_Text.size() && m_Text[m_Pos] == '-')
            ++m_Pos;
        // Consumes a run of digits and returns its length, so a result of 0 means that a required
        // digit is missing.
        auto digits = [&]()
        {
            const size_t from = m_Pos;
            while (m_Pos < m_Text.size() && m_Text[m_Pos] >= '0' && m_Text[m_Pos] <= '9')
                ++m_Pos;
            return m_Pos - from;
        };
        // A leading zero stands alone as the integer part. For "012" the cursor stops after the 0,
        // and the caller rejects the "12" as stray text.
        if (m_Pos < m_Text.size() && m_Text[m_Pos] == '0')
            ++m_Pos;
        else if (digits() == 0)
            return Fail("a number needs digits");
        if (m_Pos < m_Text.size() && m_Text[m_Pos] == '.')
        {
            ++m_Pos;
            if (digits() == 0)
                return Fail("a fraction needs digits");
        }
        if (m_Pos < m_Text.size() && (m_Text[m_Pos] == 'e' || m_Text[m_Pos] == 'E'))
        {
            ++m_Pos;
            if (m_Pos < m_Text.size() && (m_Text[m_Pos] == '+' || m_Text[m_Pos] == '-'))
                ++m_Pos;
            if (digits() == 0)
                return Fail("an exponent needs digits");
        }
        return m_Pos > start;
    }

    bool String(std::string& out)
    {
        if (!DecodeJsonString(m_Text, m_Pos, out))
            return Fail("a text is broken (unclosed, a control character or a bad escape)");
        return true;
    }

    // The root has depth 0 and each nested value one more. The limit is tested before anything is
    // read, which bounds the recursion and so the stack used by deeply nested input.
    bool Value(int depth)
    {
        if (depth > kMaxJsonDepth)
            return Fail("nested deeper than " + std::to_string(kMaxJsonDepth));
        if (m_Pos >= m_Text.size())
            return Fail("a value is missing");
        const char c = m_Text[m_Pos];
        if (c == '{')
            return Object(depth);
        if (c == '[')
        {
            // Set before the elements are parsed, because Object reads this flag to recognise rows
            // while the array is still open.
            if (depth == 0)
                m_Result.rootIsArray = true;
            ++m_Pos;
            SkipSpace();
            if (m_Pos < m_Text.size() && m_Text[m_Pos] == ']')
            {
                ++m_Pos;
                return true;
            }
            // A comma always leads back to Value, so "[1,]" fails: the "]" cannot start a value.
            for (;;)
            {
                SkipSpace();
                if (!Value(depth + 1))
                    return false;
                SkipSpace();
                if (m_Pos < m_Text.size() && m_Text[m_Pos] == ',')
                {
                    ++m_Pos;
                    continue;
                }
                if (m_Pos < m_Text.size() && m_Text[m_Pos] == ']')
                {
                    ++m_Pos;
                    return true;
                }
                return Fail("expected ',' or ']'");
            }
        }
        if (c == '"')
        {
            // The decoded text is dropped, but decoding still checks the escapes and control
            // characters.
            std::string ignored;
            return String(ignored);
        }
        if (c == 't')
            return Literal("true");
        if (c == 'f')
            return Literal("false");
        if (c == 'n')
            return Literal("null");
        if (c == '-' || (c >= '0' && c <= '9'))
            return Number();
        return Fail("unexpected character");
    }

    // Called with the cursor on the opening brace. Names and texts are recorded for the root
    // object, and ids for objects directly inside a root array; deeper objects are only checked
    // for form.
    bool Object(int depth)
    {
        const bool root = depth == 0;
        if (root)
            m_Result.rootIsObject = true;
        ++m_Pos;
        SkipSpace();
        if (m_Pos < m_Text.size() && m_Text[m_Pos] == '}')
        {
            ++m_Pos;
            return true;
        }
        for (;;)
        {
            SkipSpace();
            if (m_Pos >= m_Text.size() || m_Text[m_Pos] != '"')
                return Fail("a member needs a \"name\"");
            std::string name;
            if (!String(name))
                return false;
            SkipSpace();
            if (m_Pos >= m_Text.size() || m_Text[m_Pos] != ':')
                return Fail("expected ':'");
            ++m_Pos;
            SkipSpace();
            const bool isText = m_Pos < m_Text.size() && m_Text[m_Pos] == '"';
            // The id of a row of a root array.
            const bool rowId = depth == 1 && m_Result.rootIsArray && name == "id";
            std::string text;
            const size_t valueStart = m_Pos;
            // A text that will be recorded is decoded here, since Value would discard it. Every
            // other value goes through Value and leaves `text` empty.
            if ((root || rowId) && isText)
            {
                if (!String(text))
                    return false;
            }
            else if (!Value(depth + 1))
                return false;
            // A text id is stored decoded, any other value as its raw source slice: {"id": 7}
            // gives "7". A row without an id adds nothing, so an index into rowIds need not be the
            // row's index.
            if (rowId)
                m_Result.rowIds.push_back(isText ? text : m_Text.substr(valueStart, m_Pos - valueStart));
            if (root)
            {
                for (const auto& member : m_Result.members)
                    if (member.first == name)
                        return Fail("the member \"" + name + "\" is given twice");
                m_Result.members.push_back({name, text});
                // Pushed together with the member so that both lists share indexes. The flag tells
                // an empty text from a value that is no text, as both store "".
                m_Result.memberIsText.push_back(isText);
            }
            SkipSpace();
            if (m_Pos < m_Text.size() && m_Text[m_Pos] == ',')
            {
                ++m_Pos;
                continue;
            }
            if (m_Pos < m_Text.size() && m_Text[m_Pos] == '}')
            {
                ++m_Pos;
                return true;
            }
            return Fail("expected ',' or '}'");
        }
    }

    const std::string& m_Text;
    JsonCheckResult& m_Result;
    std::string& m_Error;
    // Never passes the end of the text, because each step forward follows a bounds check or a
    // match.
    size_t m_Pos = 0;
};

// Writes one to four bytes by the size of the code; 0xE9 becomes C3 A9 and 0x20AC becomes E2 82
// AC. The caller passes no lone surrogates and nothing above 0x10FFFF, so four bytes are enough.
void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80)
        out.push_back(char(code));
    else if (code < 0x800)
    {
        out.push_back(char(0xC0 | (code >> 6)));
        out.push_back(char(0x80 | (code & 0x3F)));
    }
    else if (code < 0x10000)
    {
        out.push_back(char(0xE0 | (code >> 12)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    }
    else
    {
        out.push_back(char(0xF0 | (code >> 18)));
        out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    }
}

bool ReadHex4(const std::string& text, size_t at, uint32_t& value)
{
    // Exactly four digits must remain. On a bad digit `value` is left half built, so it counts
    // only when true is returned.
    if (at + 4 > text.size())
        return false;
    value = 0;
    for (size_t i = at; i < at + 4; ++i)
    {
        const char c = text[i];
        value <<= 4;
        if (c >= '0' && c <= '9')
            value |= uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            value |= uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value |= uint32_t(c - 'A' + 10);
        else
            return false;
    }
    return true;
}
} // namespace

// Expects `position` on the opening quote and moves it past the closing one only on success. After
// a failure it still marks the start of the string, which is the place the checker reports, while
// `out` may hold a partial text.
bool DecodeJsonString(const std::string& text, size_t& position, std::string& out)
{
    size_t at = position;
    if (at >= text.size() || text[at] != '"')
        return false;
    ++at;
    out.clear();
    while (at < text.size())
    {
        // Unsigned, because bytes of 0x80 and above could be negative as plain char and would then
        // fail the control character test below. They are copied through unchanged.
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c == '"')
        {
            position = at + 1;
            return true;
        }
        if (c < 0x20)
            return false;
        if (c != '\\')
        {
            out.push_back(char(c));
            ++at;
            continue;
        }
        if (++at >= text.size())
            return false;
        const char e = text[at++];
        switch (e)
        {
        case '"':
            out.push_back('"');
            break;
        case '\\':
            out.push_back('\\');
            break;
        case '/':
            out.push_back('/');
            break;
        case 'b':
            out.push_back('\b');
            break;
        case 'f':
            out.push_back('\f');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'u':
        {
            uint32_t code = 0;
            if (!ReadHex4(text, at, code))
                return false;
            at += 4;
            if (code >= 0xD800 && code < 0xDC00)
            {
                uint32_t low = 0;
                if (at + 1 >= text.size() || text[at] != '\\' || text[at + 1] != 'u' || !ReadHex4(text, at + 2, low) ||
                    low < 0xDC00 || low >= 0xE000)
                    return false;
                at += 6;
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            }
            else if (code >= 0xDC00 && code < 0xE000)
                return false;
            AppendUtf8(out, code);
            break;
        }
        default:
            return false;
        }
    }
    return false;
}

bool CheckJsonText(const std::string& text, JsonCheckResult& result, std::string& error)
{
    // Clears what an earlier check left in `result`. After a failure it holds whatever was
    // gathered before the error; `error` is written only on failure.
    result = JsonCheckResult();
    JsonChecker checker(text, result, error);
    return checker.Run();
}

// Appends to `texts` without clearing it, and rows read before a broken one stay there. A table
// that is not found is no error: the result is true with nothing added.
bool ReadRegistryTableTexts(const std::string& markdown, const std::string& tableName, std::vector<std::string>& texts,
                            std::string& error)
{
    std::istringstream in(markdown);
    std::string line;
    const std::string heading = "(`" + tableName + "`)";
    bool inside = false;
    int number = 0;
    while (std::getline(in, line))
    {
        ++number;
        // Trailing carriage returns and spaces would defeat the comparison with the end of the
        // heading.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.rfind("## ", 0) == 0)
        {
            // Each second-level heading opens or closes the section, depending on whether it ends
            // with the table's name in backticks and brackets. Deeper headings such as "### " do
            // not match the prefix and leave the state alone.
            inside = line.size() >= heading.size() &&
                     line.compare(line.size() - heading.size(), heading.size(), heading) == 0;
            continue;
        }
        if (!inside || line.empty() || line[0] != '|')
            continue;
        // | `Name` | "text" | ...: the second column, a JSON string.
        const size_t bar = line.find('|', 1);
        if (bar == std::string::npos)
            continue;
        size_t at = line.find_first_not_of(' ', bar + 1);
        if (at == std::string::npos || line[at] != '"')
            continue; // the header and separator rows
        std::string text;
        // Decoding runs from the quote to its closing quote, so a "|" inside the text does not cut
        // it short.
        if (!DecodeJsonString(line, at, text))
        {
            error = "line " + std::to_string(number) + ": the text of a " + tableName + " row is no JSON text";
            return false;
        }
        texts.push_back(text);
    }
    return true;
}
