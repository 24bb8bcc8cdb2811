/*
 * Turns JSON text into a tree of PlatformJson values and back. Parsing runs a recursive reader
 * with one cursor over the text, builds the tree in a local value and hands it over only when the
 * whole text was consumed. Writing recurses over the tree in the same way into a local string, so
 * a failure in either direction leaves the caller's output as it was. Both directions count
 * nesting from 1 against the same limit, so a tree that was parsed is never too deep to write.
 * Object members keep their insertion order and are looked up by linear search.
 */
#include "Assets/Plugins/iOS/PlatformJson.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// Bounds the recursion, and with it the stack that nested input can use. The outermost value is
// level 1, so 32 nested arrays are accepted and a value at level 33 fails the whole parse or
// write.
const int kPlatformJsonMaxDepth = 32;

// A cursor over text it does not own: the string must outlive the reader. After a method returns
// false the position may lie anywhere in the failed value, so the callers give up instead of
// trying another reading; Literal and Hex4 are the exceptions and move only on success.
struct PlatformJsonReader
{
    const std::string& s;
    size_t at = 0;

    void Space()
    {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r'))
            ++at;
    }
    // Matches a prefix and does not look at what follows: in "truex" it takes "true", and the
    // stray x is refused later, where a comma, a closing bracket or the end of the text is
    // expected.
    bool Literal(const char* word)
    {
        const std::string w(word);
        if (s.compare(at, w.size(), w) != 0)
            return false;
        at += w.size();
        return true;
    }
    // Splits the code point into six-bit groups behind a lead byte that tells the length. For
    // example U+00E9 gives 0xC3 (0xE9 >> 6 is 3) and 0xA9 (the low six bits, 0x29, with 0x80).
    static void AppendUtf8(std::string& out, unsigned code)
    {
        if (code < 0x80)
            out.push_back((char)code);
        else if (code < 0x800)
        {
            out.push_back((char)(0xC0 | (code >> 6)));
            out.push_back((char)(0x80 | (code & 0x3F)));
        }
        else if (code < 0x10000)
        {
            out.push_back((char)(0xE0 | (code >> 12)));
            out.push_back((char)(0x80 | ((code >> 6) & 0x3F)));
            out.push_back((char)(0x80 | (code & 0x3F)));
        }
        else
        {
            out.push_back((char)(0xF0 | (code >> 18)));
            out.push_back((char)(0x80 | ((code >> 12) & 0x3F)));
            out.push_back((char)(0x80 | ((code >> 6) & 0x3F)));
            out.push_back((char)(0x80 | (code & 0x3F)));
        }
    }
    bool Hex4(unsigned* code)
    {
        if (at + 4 > s.size())
            return false;
        unsigned v = 0;
        for (int i = 0; i < 4; ++i)
        {
            const char c = s[at + i];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= c - '0';
            else if (c >= 'a' && c <= 'f')
                v |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                v |= c - 'A' + 10;
            else
                return false;
        }
        at += 4;
        *code = v;
        return true;
    }
    // Appends to the output without clearing it, so callers pass an empty string; on failure it
    // holds the part decoded so far. Bytes from 0x80 up are copied unchanged.
    bool String(std::string* out)
    {
        if (at >= s.size() || s[at] != '"')
            return false;
        ++at;
        while (at < s.size())
        {
            const unsigned char c = (unsigned char)s[at++];
            if (c == '"')
                return true;
            // Raw control characters are refused inside a string; they have to arrive escaped, as
            // PlatformJsonQuote writes them.
            if (c < 0x20)
                return false;
            if (c != '\\')
            {
                out->push_back((char)c);
                continue;
            }
            if (at >= s.size())
                return false;
            const char e = s[at++];
            switch (e)
            {
            case '"': out->push_back('"'); break;
            case '\\': out->push_back('\\'); break;
            case '/': out->push_back('/'); break;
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
                if (code >= 0xD800 && code < 0xDC00)
                {
                    unsigned low;
                    if (!Literal("\\u") || !Hex4(&low) || low < 0xDC00 || low >= 0xE000)
                        return false;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                else if (code >= 0xDC00 && code < 0xE000)
                    return false;
                AppendUtf8(*out, code);
                break;
            }
            default: return false;
            }
        }
        return false;
    }
    // Checks the JSON grammar but converts nothing: the digits are kept as text, so a long id or
    // "1.50" is written back exactly as it was read, without rounding.
    bool Number(std::string* out)
    {
        const size_t start = at;
        if (at < s.size() && s[at] == '-')
            ++at;
        const size_t digits = at;
        while (at < s.size() && isdigit((unsigned char)s[at]))
            ++at;
        // At least one digit is needed and a leading zero must stand alone: "0", "-0" and "0.5"
        // pass, "-" and "01" fail.
        if (at == digits || (s[digits] == '0' && at - digits > 1))
            return false;
        if (at < s.size() && s[at] == '.')
        {
            const size_t fraction = ++at;
            while (at < s.size() && isdigit((unsigned char)s[at]))
                ++at;
            if (at == fraction)
                return false;
        }
        if (at < s.size() && (s[at] == 'e' || s[at] == 'E'))
        {
            ++at;
            if (at < s.size() && (s[at] == '+' || s[at] == '-'))
                ++at;
            const size_t exponent = at;
            while (at < s.size() && isdigit((unsigned char)s[at]))
                ++at;
            if (at == exponent)
                return false;
        }
        *out = s.substr(start, at - start);
        return true;
    }
    // Expects a freshly constructed value, because items and text are appended to it. The first
    // character after the white space picks the kind; whatever matches no other kind goes to
    // Number, which refuses it if it is not one.
    bool Value(PlatformJson* v, int depth)
    {
        if (depth > kPlatformJsonMaxDepth)
            return false;
        Space();
        if (at >= s.size())
            return false;
        const char c = s[at];
        if (c == '{')
        {
            v->kind = PlatformJson::kObject;
            ++at;
            Space();
            if (at < s.size() && s[at] == '}')
                return ++at, true;
            for (;;)
            {
                Space();
                std::string name;
                if (!String(&name))
                    return false;
                Space();
                if (at >= s.size() || s[at++] != ':')
                    return false;
                PlatformJson member;
                if (!Value(&member, depth + 1))
                    return false;
                // Set replaces a member of the same name, so for a repeated name the last value
                // wins in the first one's place: {"a":1,"b":2,"a":3} becomes a = 3, b = 2.
                v->Set(name, member);
                Space();
                if (at < s.size() && s[at] == ',')
                {
                    ++at;
                    // After a comma another member must follow, so a trailing comma fails at the
                    // next String call. The array loop below gets the same result from Value.
                    continue;
                }
                return at < s.size() && s[at++] == '}';
            }
        }
        if (c == '[')
        {
            v->kind = PlatformJson::kArray;
            ++at;
            Space();
            if (at < s.size() && s[at] == ']')
                return ++at, true;
            for (;;)
            {
                PlatformJson item;
                if (!Value(&item, depth + 1))
                    return false;
                v->items.push_back(std::move(item));
                Space();
                if (at < s.size() && s[at] == ',')
                {
                    ++at;
                    continue;
                }
                return at < s.size() && s[at++] == ']';
            }
        }
        if (c == '"')
        {
            v->kind = PlatformJson::kString;
            return String(&v->text);
        }
        if (Literal("true") || Literal("false"))
        {
            v->kind = PlatformJson::kBool;
            // The cursor is already past the word, so its last two letters tell which one matched:
            // "ue" for true, "se" for false.
            v->boolean = s[at - 1] == 'e' && s[at - 2] == 'u';
            return true;
        }
        if (Literal("null"))
        {
            v->kind = PlatformJson::kNull;
            return true;
        }
        v->kind = PlatformJson::kNumber;
        return Number(&v->text);
    }
};

// Appends compact text without spaces. On failure the output keeps a partial document, which is
// why PlatformJson::Write passes a local string.
bool WritePlatformJson(const PlatformJson& v, std::string* out, int depth)
{
    if (depth > kPlatformJsonMaxDepth)
        return false;
    switch (v.kind)
    {
    case PlatformJson::kNull: *out += "null"; return true;
    case PlatformJson::kBool: *out += v.boolean ? "true" : "false"; return true;
    // Number text goes out unchecked, so code that builds a number by hand must supply valid JSON
    // digits.
    case PlatformJson::kNumber: *out += v.text; return true;
    case PlatformJson::kString: *out += PlatformJsonQuote(v.text); return true;
    case PlatformJson::kArray:
        out->push_back('[');
        for (size_t i = 0; i < v.items.size(); ++i)
        {
            if (i)
                out->push_back(',');
            if (!WritePlatformJson(v.items[i], out, depth + 1))
                return false;
        }
        out->push_back(']');
        return true;
    case PlatformJson::kObject:
        out->push_back('{');
        for (size_t i = 0; i < v.members.size(); ++i)
        {
            if (i)
                out->push_back(',');
            *out += PlatformJsonQuote(v.members[i].first);
            out->push_back(':');
            if (!WritePlatformJson(v.members[i].second, out, depth + 1))
                return false;
        }
        out->push_back('}');
        return true;
    }
    return false;
}
} // namespace

std::string PlatformJsonQuote(const std::string& text)
{
    std::string out = "\"";
    // The unsigned type matters: as negative chars, UTF-8 bytes from 0x80 up would pass the c <
    // 0x20 test and be escaped one by one.
    for (unsigned char c : text)
    {
        switch (c)
        {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20)
            {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            }
            else
                out.push_back((char)c);
        }
    }
    return out + "\"";
}

PlatformJson PlatformJson::String(const std::string& value)
{
    PlatformJson v;
    v.kind = kString;
    v.text = value;
    return v;
}

PlatformJson PlatformJson::Object()
{
    PlatformJson v;
    v.kind = kObject;
    return v;
}

// The pointer refers into the member list and is good only until a member is added or removed.
// Null means the name is absent, while a member holding JSON null gives a valid pointer.
const PlatformJson* PlatformJson::Find(const std::string& name) const
{
    for (const auto& m : members)
        if (m.first == name)
            return &m.second;
    return nullptr;
}

// A missing member, one of another kind and an empty string all give the same empty result; a
// number is not converted. Use Find where the difference matters.
std::string PlatformJson::TextOf(const std::string& name) const
{
    const PlatformJson* v = Find(name);
    return v && v->kind == kString ? v->text : std::string();
}

void PlatformJson::Set(const std::string& name, const PlatformJson& value)
{
    for (auto& m : members)
        if (m.first == name)
        {
            m.second = value;
            return;
        }
    members.emplace_back(name, value);
}

bool PlatformJson::Remove(const std::string& name)
{
    for (auto it = members.begin(); it != members.end(); ++it)
        if (it->first == name)
        {
            members.erase(it);
            return true;
        }
    return false;
}

bool PlatformJson::Write(std::string* out) const
{
    std::string text;
    if (!WritePlatformJson(*this, &text, 1))
        return false;
    *out = std::move(text);
    return true;
}

// Returns an empty string when the tree cannot be written. No written value is empty, so that
// result is unambiguous.
std::string PlatformJson::Write() const
{
    std::string text;
    Write(&text);
    return text;
}

bool PlatformJson::Parse(const std::string& text, PlatformJson* out)
{
    PlatformJsonReader reader{text};
    PlatformJson value;
    if (!reader.Value(&value, 1))
        return false;
    reader.Space();
    // Only white space may follow the value: "{} x" is refused although its object was read.
    if (reader.at != text.size())
        return false;
    *out = std::move(value);
    return true;
}
