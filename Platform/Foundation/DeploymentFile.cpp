/*
 * Loads a deployment file into a flat store of named texts and lists of texts, and quotes texts
 * for JSON output. DeploymentFile::Read takes in the whole file and hands it to
 * FlatJsonObject::Parse, which walks the top-level members with a DeploymentJsonReader. Members of
 * other kinds are checked and dropped. Parsing is all or nothing: an error anywhere leaves the
 * store empty. The lookups return an empty result for an unknown name, so a caller cannot tell a
 * missing entry from an empty one.
 */
#include "Platform/Foundation/DeploymentFile.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Runtime/Core/Files/ApplicationFolders.h"

namespace
{
// A strict reader of the one JSON object: texts, lists of texts, and other
// values skipped over.
struct DeploymentJsonReader
{
    // A reference, so the text must outlive the reader.
    const std::string& s;
    // The next unread byte. A failed method does not put it back; Parse saves its own position
    // where it needs to return.
    size_t i = 0;

    void Space()
    {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
            ++i;
    }
    // Skips white space even when the character is not there, which does no harm between tokens
    // but would lose text inside a string.
    bool Take(char c)
    {
        Space();
        if (i < s.size() && s[i] == c)
        {
            ++i;
            return true;
        }
        return false;
    }
    // Expects a whole code point, with surrogates already joined or refused by String. 0x20AC
    // becomes E2 82 AC.
    static void Utf8(unsigned code, std::string* out)
    {
        if (code < 0x80)
            out->push_back(static_cast<char>(code));
        else if (code < 0x800)
        {
            out->push_back(static_cast<char>(0xC0 | (code >> 6)));
            out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else if (code < 0x10000)
        {
            out->push_back(static_cast<char>(0xE0 | (code >> 12)));
            out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else
        {
            out->push_back(static_cast<char>(0xF0 | (code >> 18)));
            out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    // Reads exactly four digits in either case, so "00e9" gives 0xE9. On a bad digit the position
    // is already past it, and the parse is given up.
    bool Hex4(unsigned* code)
    {
        if (i + 4 > s.size())
            return false;
        *code = 0;
        for (int k = 0; k < 4; ++k)
        {
            const char c = s[i++];
            *code <<= 4;
            if (c >= '0' && c <= '9')
                *code |= c - '0';
            else if (c >= 'a' && c <= 'f')
                *code |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                *code |= c - 'A' + 10;
            else
                return false;
        }
        return true;
    }
    // Appends to the output without clearing it, and on failure leaves there what was read so far.
    // Reaching the end of the input before the closing quote is a failure.
    bool String(std::string* out)
    {
        if (!Take('"'))
            return false;
        while (i < s.size())
        {
            const char c = s[i++];
            if (c == '"')
                return true;
            // JSON wants control characters escaped. Without the cast, UTF-8 bytes from 0x80 up
            // would be negative where char is signed, and would be refused too.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\')
            {
                out->push_back(c);
                continue;
            }
            if (i >= s.size())
                return false;
            const char e = s[i++];
            switch (e)
            {
            case '"': case '\\': case '/': out->push_back(e); break;
            case 'b': out->push_back('\b'); break;
            case 'f': out->push_back('\f'); break;
            case 'n': out->push_back('\n'); break;
            case 'r': out->push_back('\r'); break;
            case 't': out->push_back('\t'); break;
            case 'u':
            {
                unsigned code;
                if (!Hex4(&code))
                    return false;
                // A high surrogate must be followed at once by an escaped low one: D83D and DE00
                // give 0x1F600. A half on its own, high or low, fails the parse.
                if (code >= 0xD800 && code < 0xDC00)
                {
                    unsigned low;
                    if (i + 2 > s.size() || s[i] != '\\' || s[i + 1] != 'u')
                        return false;
                    i += 2;
                    if (!Hex4(&low) || low < 0xDC00 || low >= 0xE000)
                        return false;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                else if (code >= 0xDC00 && code < 0xE000)
                    return false;
                Utf8(code, out);
                break;
            }
            default: return false;
            }
        }
        return false;
    }
    // Any other value, skipped (bounded nesting).
    bool Skip(int depth)
    {
        Space();
        // The depth limit bounds the recursion, so deeply nested input fails instead of using up
        // the stack.
        if (depth > 32 || i >= s.size())
            return false;
        std::string ignored;
        const char c = s[i];
        if (c == '"')
            return String(&ignored);
        if (c == '{' || c == '[')
        {
            const char close = c == '{' ? '}' : ']';
            ++i;
            if (Take(close))
                return true;
            do
            {
                // An object differs from an array only in the name and colon before each value;
                // names are checked and thrown away.
                if (c == '{' && (!String(&ignored) || !Take(':')))
                    return false;
                // After a comma another value has to follow, so a trailing comma, as in [1,],
                // fails here on the empty word.
                if (!Skip(depth + 1))
                    return false;
            } while (Take(','));
            return Take(close);
        }
        const size_t start = i;
        while (i < s.size() && (isalnum(static_cast<unsigned char>(s[i])) || s[i] == '-' || s[i] == '+' || s[i] == '.'))
            ++i;
        const std::string word = s.substr(start, i - start);
        if (word == "true" || word == "false" || word == "null")
            return true;
        char* end = nullptr;
        std::strtod(word.c_str(), &end);
        // The number must use up the whole word: "12abc" stops at the "a" and is refused. The
        // empty test covers a character that cannot start a value.
        return !word.empty() && end && *end == '\0';
    }
};
} // namespace

std::string DeploymentFile::DefaultPath()
{
    // A variable that is set but empty is treated as not set.
    if (const char* named = std::getenv("KORVA_DEPLOYMENT_FILE"))
        if (*named)
            return named;
    const std::string library = GetApplicationLibraryFolder();
    // Without a library folder the path is empty, which Read reports as "(none)".
    return library.empty() ? std::string() : library + "/deployment.json";
}

// Writes the error text only on failure. If the file cannot be opened, the settings keep their
// earlier content; if it does not parse, they end up empty.
bool DeploymentFile::Read(const std::string& path, FlatJsonObject* settings, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in)
    {
        *error = "the deployment file " + (path.empty() ? std::string("(none)") : path) + " cannot be read";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!settings->Parse(text.str()))
    {
        *error = "the deployment file " + path + " is not one JSON object";
        return false;
    }
    return true;
}

// Clears earlier content first, so parsing again replaces the store instead of adding to it.
bool FlatJsonObject::Parse(const std::string& s)
{
    m_Texts.clear();
    m_Lists.clear();
    DeploymentJsonReader r{s};
    bool ok = r.Take('{');
    if (ok && !r.Take('}'))
    {
        do
        {
            std::string name;
            if (!r.String(&name) || !r.Take(':'))
            {
                ok = false;
                break;
            }
            r.Space();
            // Looks at the quote without taking it, because String expects to take it itself.
            if (r.i < s.size() && s[r.i] == '"')
            {
                std::string value;
                ok = r.String(&value);
                // A repeated name keeps its last text. A failed String may store a partial one
                // here, which the cleanup at the end removes.
                m_Texts[name] = value;
            }
            else if (r.i < s.size() && s[r.i] == '[')
            {
                // A list of texts; a list holding anything else is skipped.
                const size_t start = r.i;
                std::vector<std::string> values;
                ++r.i;
                bool texts = true;
                // An empty list is kept as an empty list and not skipped.
                if (!r.Take(']'))
                {
                    do
                    {
                        std::string value;
                        r.Space();
                        if (!r.String(&value))
                        {
                            texts = false;
                            break;
                        }
                        values.push_back(value);
                    } while (r.Take(','));
                    texts = texts && r.Take(']');
                }
                if (texts)
                    m_Lists[name] = values;
                else
                {
                    // Goes back to the opening bracket so that Skip can judge the whole list. A
                    // list like ["a", 1] is dropped and parsing goes on, while ["a" 1] is
                    // malformed and fails the parse.
                    r.i = start;
                    ok = r.Skip(0);
                }
            }
            else
                ok = r.Skip(0);
        } while (ok && r.Take(','));
        ok = ok && r.Take('}');
    }
    // White space may follow the closing brace, but any other text after it fails the parse.
    r.Space();
    if (!ok || r.i != s.size())
    {
        m_Texts.clear();
        m_Lists.clear();
        return false;
    }
    return true;
}

std::string FlatJsonObject::Text(const std::string& name) const
{
    auto it = m_Texts.find(name);
    return it == m_Texts.end() ? std::string() : it->second;
}

std::vector<std::string> FlatJsonObject::Texts(const std::string& name) const
{
    auto it = m_Lists.find(name);
    return it == m_Lists.end() ? std::vector<std::string>() : it->second;
}

std::string JsonQuote(const std::string& text)
{
    std::string out = "\"";
    // Going through unsigned bytes keeps UTF-8 bytes from 0x80 up out of the control-character
    // case, so they are copied as they are.
    for (unsigned char c : text)
    {
        if (c == '"' || c == '\\')
        {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        }
        else if (c < 0x20)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        }
        else
            out.push_back(static_cast<char>(c));
    }
    return out + "\"";
}
