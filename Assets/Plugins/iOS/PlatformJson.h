#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The native plug-ins' JSON: a value that keeps an object's members in the
// order they came in (the platform's calls send them in that order), numbers
// as the text they were written as, and strings as UTF-8.
struct PlatformJson
{
    enum Kind
    {
        kNull,
        kBool,
        kNumber,
        kString,
        kArray,
        kObject
    };
    Kind kind = kNull;
    bool boolean = false;
    std::string text; // a number's literal or a string's UTF-8 bytes
    std::vector<PlatformJson> items;
    std::vector<std::pair<std::string, PlatformJson>> members;

    static PlatformJson String(const std::string& value);
    static PlatformJson Object();

    bool IsObject() const { return kind == kObject; }
    // The member's value, or null when there is none (or this is no object).
    const PlatformJson* Find(const std::string& name) const;
    // The member's text when it is a string, else "".
    std::string TextOf(const std::string& name) const;
    // Replaces the member's value, or appends the member.
    void Set(const std::string& name, const PlatformJson& value);
    bool Remove(const std::string& name);

    // Compact text: no whitespace, members in their order. False (and the
    // output unchanged) past 32 levels of nesting.
    bool Write(std::string* out) const;
    std::string Write() const;
    // The value of a whole text (at most 32 levels deep); false with nothing
    // kept when the text is not one JSON value.
    static bool Parse(const std::string& text, PlatformJson* out);
};

// A JSON string literal of a UTF-8 text, quotes included.
std::string PlatformJsonQuote(const std::string& text);
