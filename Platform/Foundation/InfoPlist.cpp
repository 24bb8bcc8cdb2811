/*
 * Turns "Key = value" lines into a map that the getters read. LoadFile hands a file's whole text
 * to Parse, which stores values as text or item lists; numbers and booleans are converted only
 * when asked for, so a wrong kind of value shows up as the caller's fallback, not as a parse
 * error. Main shares one instance, which ReloadMain refills in place, so references to it stay
 * valid.
 */
#include "Platform/Foundation/InfoPlist.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Platform/Foundation/Bundle.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// Trimming '\r' lets files with CRLF line ends parse alike, as getline removes only the '\n'.
std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}
} // namespace

bool InfoPlist::LoadFile(const std::string& path, std::string* error)
{
    // Cleared before the open: a missing file returns without reaching Parse and must not leave
    // earlier values behind.
    m_Values.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return true;
    std::stringstream ss;
    ss << in.rdbuf();
    std::string parseError;
    bool ok = Parse(ss.str(), &parseError);
    if (!ok && error)
        *error = path + ": " + parseError;
    return ok;
}

// Good lines after a bad one are still stored; error keeps the first problem only.
bool InfoPlist::Parse(const std::string& text, std::string* error)
{
    m_Values.clear();
    bool ok = true;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line))
    {
        ++lineNumber;
        std::string t = Trim(line);
        if (t.empty() || t[0] == '#')
            continue;
        // Only the first '=' splits, so "a = b=c" gives key "a" and text "b=c".
        size_t eq = t.find('=');
        std::string key = eq == std::string::npos ? std::string() : Trim(t.substr(0, eq));
        if (key.empty())
        {
            if (ok && error)
                *error = "line " + std::to_string(lineNumber) + ": expected 'Key = value'";
            ok = false;
            continue;
        }
        std::string raw = Trim(t.substr(eq + 1));
        Value value;
        if (!raw.empty() && raw[0] == '[')
        {
            // A lone "[" fails here too, so raw has at least two characters when the brackets are
            // cut off below.
            if (raw.back() != ']')
            {
                if (ok && error)
                    *error = "line " + std::to_string(lineNumber) + ": array of '" + key + "' is not closed with ']'";
                ok = false;
                continue;
            }
            value.isArray = true;
            std::string inner = raw.substr(1, raw.size() - 2);
            std::istringstream items(inner);
            std::string item;
            while (std::getline(items, item, ','))
            {
                item = Trim(item);
                // Empty items are dropped: "[a, , b]" gives two items, "[]" none.
                if (!item.empty())
                    value.items.push_back(item);
            }
        }
        else
        {
            value.text = raw;
        }
        // A repeated key keeps its last well-formed value.
        m_Values[key] = value;
    }
    return ok;
}

bool InfoPlist::Has(const std::string& key) const
{
    return m_Values.count(key) != 0;
}

std::string InfoPlist::GetString(const std::string& key, const std::string& fallback) const
{
    auto it = m_Values.find(key);
    if (it == m_Values.end() || it->second.isArray)
        return fallback;
    return it->second.text;
}

int InfoPlist::GetInt(const std::string& key, int fallback) const
{
    auto it = m_Values.find(key);
    if (it == m_Values.end() || it->second.isArray || it->second.text.empty())
        return fallback;
    const char* s = it->second.text.c_str();
    char* end = nullptr;
    // strtol never resets errno, so an older error would make a good number look out of range.
    errno = 0;
    long v = std::strtol(s, &end, 10);
    // The whole text must be a number that fits an int: "12px" and "2147483648" both give the
    // fallback.
    if (errno != 0 || *end != '\0' || v < -2147483647L - 1 || v > 2147483647L)
        return fallback;
    return int(v);
}

bool InfoPlist::GetBool(const std::string& key, bool fallback) const
{
    std::string v = GetString(key, "");
    if (v == "true" || v == "YES" || v == "1")
        return true;
    if (v == "false" || v == "NO" || v == "0")
        return false;
    return fallback;
}

std::vector<std::string> InfoPlist::GetArray(const std::string& key) const
{
    auto it = m_Values.find(key);
    if (it == m_Values.end())
        return {};
    if (it->second.isArray)
        return it->second.items;
    return {it->second.text};
}

namespace
{
InfoPlist& MainPlist()
{
    static InfoPlist s_Main;
    return s_Main;
}
bool s_MainLoaded = false;
} // namespace

const InfoPlist& InfoPlist::Main()
{
    if (!s_MainLoaded)
        ReloadMain();
    return MainPlist();
}

void InfoPlist::ReloadMain()
{
    // Set whatever the outcome, so Main does not look for a missing file again on each call.
    s_MainLoaded = true;
    std::string error;
    if (!MainPlist().LoadFile(MainBundlePath() + "/Info.plist", &error))
        ConsolePrint("Info.plist: %s (the line was skipped)\n", error.c_str());
}
