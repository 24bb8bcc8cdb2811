#pragma once

#include <string>
#include <string_view>
#include <utility>

// The key of a loaded or installed face: family name (byte order), then
// engine style bits.
typedef std::pair<std::string, unsigned> FontFaceKey;

// The same key over a family name held elsewhere: look-ups build no string.
struct FontFaceKeyRef
{
    std::string_view family;
    unsigned style;
};

// Orders keys and key references alike, as the pair's own order does.
struct FontFaceKeyLess
{
    typedef void is_transparent;
    template <class A, class B> bool operator()(const A& a, const B& b) const
    {
        const int c = Family(a).compare(Family(b));
        return c < 0 || (c == 0 && Style(a) < Style(b));
    }

private:
    static std::string_view Family(const FontFaceKey& k) { return k.first; }
    static std::string_view Family(const FontFaceKeyRef& k) { return k.family; }
    static unsigned Style(const FontFaceKey& k) { return k.second; }
    static unsigned Style(const FontFaceKeyRef& k) { return k.style; }
};
