#pragma once

#include <map>
#include <string>
#include <vector>

// The application's Info.plist, kept as a plain text file "Info.plist" in the
// application folder. One entry per line:
//
//   Key = text
//   Key = [item, item, item]
//
// Blank lines and lines starting with '#' are skipped; spaces around keys,
// values and array items are trimmed. Booleans are written true/false
// (YES/NO and 1/0 are accepted too), integers in decimal.
class InfoPlist
{
public:
    // Reads a file; a missing file gives an empty list. A malformed line is
    // reported (file and line number) in error and skipped.
    bool LoadFile(const std::string& path, std::string* error);
    // Parses text; same rules as LoadFile.
    bool Parse(const std::string& text, std::string* error);

    bool Has(const std::string& key) const;
    std::string GetString(const std::string& key, const std::string& fallback = "") const;
    // The integer value; the fallback when the key is missing or not a number.
    int GetInt(const std::string& key, int fallback) const;
    bool GetBool(const std::string& key, bool fallback) const;
    // The items of an array value; a plain text value is a one-item array.
    std::vector<std::string> GetArray(const std::string& key) const;

    // The Info.plist of the main bundle, read once on first use.
    static const InfoPlist& Main();
    // Re-reads the main bundle's file (after the bundle path changed).
    static void ReloadMain();

private:
    struct Value
    {
        bool isArray = false;
        std::string text;
        std::vector<std::string> items;
    };
    std::map<std::string, Value> m_Values;
};
