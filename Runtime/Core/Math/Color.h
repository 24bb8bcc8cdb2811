#pragma once

#include <cstdint>

struct ColorRGBA32;

// Float colour (r, g, b, a).
struct ColorRGBAf
{
    float r, g, b, a;

    ColorRGBAf() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}

    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r", 1);
        transfer.Transfer(g, "g", 1);
        transfer.Transfer(b, "b", 1);
        transfer.Transfer(a, "a", 1);
    }

    bool operator==(const ColorRGBAf& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBAf& c) const { return !(*this == c); }

    // The packed colour: each channel clamped to 0..1 (NaN gives 0), times
    // 255, plus 0.5, truncated.
    ColorRGBA32 ToColorRGBA32() const;
};

// Packed 8-bit colour, bytes in memory order r, g, b, a. As one 32-bit word
// (GetUInt32, and the persistent "rgba" field) r is the lowest 8 bits.
struct ColorRGBA32
{
    uint8_t r, g, b, a;

    ColorRGBA32() : r(0), g(0), b(0), a(0) {}
    ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}
    explicit ColorRGBA32(uint32_t word) { SetUInt32(word); }

    uint32_t GetUInt32() const { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24; }
    void SetUInt32(uint32_t word)
    {
        r = uint8_t(word);
        g = uint8_t(word >> 8);
        b = uint8_t(word >> 16);
        a = uint8_t(word >> 24);
    }

    uint8_t& operator[](int i) { return (&r)[i]; }
    const uint8_t& operator[](int i) const { return (&r)[i]; }

    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        uint32_t rgba = GetUInt32();
        transfer.Transfer(rgba, "rgba");
        SetUInt32(rgba);
    }

    bool operator==(const ColorRGBA32& c) const { return GetUInt32() == c.GetUInt32(); }
    bool operator!=(const ColorRGBA32& c) const { return !(*this == c); }
};

inline ColorRGBA32 ColorRGBAf::ToColorRGBA32() const
{
    auto byte = [](float v) -> uint8_t
    {
        if (!(v > 0.0f))
            return 0;
        if (v > 1.0f)
            return 255;
        return uint8_t(v * 255.0f + 0.5f);
    };
    return ColorRGBA32(byte(r), byte(g), byte(b), byte(a));
}
