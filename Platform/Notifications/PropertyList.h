#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A property-list value as the platform keeps user info and payloads in:
// a dictionary (string keys, in insertion order), an array, a string, a byte
// buffer, a date (seconds since 2001-01-01 00:00 UTC) or a number with its C
// type code ("c" bool, "i" int, "q" long long, "f" float, "d" double).
// Values copy deeply, so a copy never shares state with its source.
struct PlistValue
{
    enum Kind
    {
        kDictionary,
        kArray,
        kString,
        kData,
        kDate,
        kNumber
    };
    Kind kind = kDictionary;
    std::string text; // string text or data bytes
    double real = 0;  // date seconds, or the value of an "f"/"d" number
    int64_t integer = 0;
    std::string typeCode;
    std::vector<std::pair<std::string, PlistValue>> entries;
    std::vector<PlistValue> items;

    static PlistValue Dictionary() { return PlistValue(); }
    static PlistValue Array();
    static PlistValue String(std::string text);
    static PlistValue Data(std::string bytes);
    static PlistValue Date(double secondsSinceReferenceDate);
    static PlistValue Integer(int64_t value, const char* typeCode = "q");
    static PlistValue Real(double value, const char* typeCode = "d");
    static PlistValue Bool(bool value);

    // Dictionary access; Set replaces an existing key in place.
    const PlistValue* Find(const std::string& key) const;
    void Set(const std::string& key, PlistValue value);
    // A number's value whatever its type code (0 for other kinds).
    int64_t AsInteger() const;
    bool AsBool() const { return AsInteger() != 0 || (kind == kNumber && real != 0); }

    bool operator==(const PlistValue& other) const;
    bool operator!=(const PlistValue& other) const { return !(*this == other); }
};
