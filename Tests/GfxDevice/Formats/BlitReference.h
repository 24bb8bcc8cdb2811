#pragma once

// A per-pixel model of the pixel-format conversions, written from the
// channel values and their bit widths rather than from masks and shifts, so
// that it checks the blitter's loops independently.

#include <cstdint>
#include <cstring>
#include <vector>

namespace blitref
{
struct Channel
{
    int low = 0;
    int width = 0; // 0: the format has no such channel
    bool present() const { return width > 0; }
};

inline Channel ChannelOf(uint32_t mask)
{
    Channel c;
    if (!mask)
        return c;
    c.low = __builtin_ctz(mask);
    c.width = 32 - __builtin_clz(mask) - c.low;
    return c;
}

struct Format
{
    int bytes = 0;
    bool grey = false;
    Channel r, g, b, a; // b is the grey channel of a grey format
    int known = -1;     // index in the dedicated-loop list, or -1
};

inline Format MakeColour(int bytes, uint32_t r, uint32_t g, uint32_t b, uint32_t a, int known = -1)
{
    Format f;
    f.bytes = bytes;
    f.r = ChannelOf(r);
    f.g = ChannelOf(g);
    f.b = ChannelOf(b);
    f.a = ChannelOf(a);
    f.known = known;
    return f;
}

inline Format MakeGrey(int bytes, uint32_t grey, uint32_t a)
{
    Format f;
    f.bytes = bytes;
    f.grey = true;
    f.b = ChannelOf(grey);
    f.a = ChannelOf(a);
    return f;
}

inline uint32_t Get(const Channel& c, uint32_t p)
{
    return c.present() ? (p >> c.low) & ((1u << c.width) - 1u) : 0;
}
inline uint32_t Put(const Channel& c, uint32_t v)
{
    return c.present() ? (v & ((1u << c.width) - 1u)) << c.low : 0;
}

// Top-aligned: keep the top bits when narrowing, zeros below when widening.
inline uint32_t Align(uint32_t v, int from, int to)
{
    return to >= from ? v << (to - from) : v >> (from - to);
}

// The source bits repeated downwards to fill a wider channel.
inline uint32_t Replicate(uint32_t v, int from, int to)
{
    uint32_t r = 0;
    int filled = 0;
    while (filled < to)
    {
        const int shift = to - filled - from;
        r |= shift >= 0 ? v << shift : v >> -shift;
        filled += from;
    }
    return r & ((1u << to) - 1u);
}

inline uint32_t Load(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= (uint32_t)p[i] << (8 * i);
    return v;
}
inline void Store(uint8_t* p, int bytes, uint32_t v)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = (uint8_t)(v >> (8 * i));
}

inline uint32_t GreyWeight(uint32_t v, float w)
{
    return (uint32_t)((float)v * w);
}

inline uint32_t Grey8(uint32_t r, uint32_t g, uint32_t b)
{
    return GreyWeight(b, 0.114f) + GreyWeight(g, 0.587f) + GreyWeight(r, 0.299f);
}

inline uint32_t ConvertAlpha(const Format& d, const Format& s, uint32_t p, bool direct)
{
    if (!d.a.present())
        return 0;
    const uint32_t allOnes = (1u << d.a.width) - 1u;
    if (!s.a.present())
        return allOnes;
    const uint32_t v = Get(s.a, p);
    if (direct && d.a.width > s.a.width)
        return Replicate(v, s.a.width, d.a.width);
    return Align(v, s.a.width, d.a.width);
}

// One pixel of s converted into d. direct selects the dedicated loops' alpha
// widening (both formats in the list and distinct).
inline uint32_t Convert(const Format& d, const Format& s, uint32_t p, bool direct)
{
    const Channel& sr = s.grey ? s.b : s.r;
    const Channel& sg = s.grey ? s.b : s.g;
    const Channel& sb = s.b;
    uint32_t out = Put(d.a, ConvertAlpha(d, s, p, direct));
    if (d.grey)
    {
        auto to8 = [&](const Channel& c) { return c.present() ? Align(Get(c, p), c.width, 8) & 0xFF : 0u; };
        const uint32_t grey = Grey8(to8(sr), to8(sg), to8(sb));
        if (d.b.present())
            out |= Put(d.b, Align(grey, 8, d.b.width));
        return out;
    }
    auto colour = [&](const Channel& dc, const Channel& sc)
    { return dc.present() && sc.present() ? Put(dc, Align(Get(sc, p), sc.width, dc.width)) : 0u; };
    return out | colour(d.r, sr) | colour(d.g, sg) | colour(d.b, sb);
}
} // namespace blitref
