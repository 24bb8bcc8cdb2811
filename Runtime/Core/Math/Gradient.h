#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Color.h"

// Colour key handed in from scripts; the colour's alpha is not used.
struct GradientColorKey
{
    ColorRGBAf color;
    float time;
};

// Alpha key handed in from scripts.
struct GradientAlphaKey
{
    float alpha;
    float time;
};

// Flattened form for fast sampling: the colour at every distinct key time,
// the times ascending, and 24-bit reciprocals of the spans between them.
struct GradientFastTable
{
    uint32_t colors[16];
    uint32_t times[16];
    uint32_t reciprocalSpans[16]; // entry 0 is not written
    uint32_t count;
};

// Maps a normalised time to a colour from up to eight colour keys and,
// independently, up to eight alpha keys, each interpolated linearly. All in
// fixed point: channels as bytes, times as 16-bit fractions (65535 = 1.0).
// The r, g, b bytes of key i belong to colour key i, the a byte to alpha
// key i.
class Gradient
{
public:
    enum
    {
        kMaxKeys = 8,
        kTimeOne = 65535
    };

    Gradient();
    ~Gradient() {}

    // Keeps the first eight keys, sorts them by time (stable) and repairs a
    // list of fewer than two keys into a constant over the whole range.
    void SetColorKeys(const GradientColorKey* keys, size_t count);
    void SetAlphaKeys(const GradientAlphaKey* keys, size_t count);
    void SetKeys(const GradientColorKey* colorKeys, size_t colorCount, const GradientAlphaKey* alphaKeys,
                 size_t alphaCount);

    // The colour at normalised time t (clamped to [0, 1]).
    ColorRGBA32 Evaluate(float t) const;
    void BuildFastTable(GradientFastTable& table) const;

    // The type under which objects embed a gradient.
    static const char* GetTypeString() { return "GradientNEW"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Conversions of float channels and times to fixed point: clamped to
    // [0, 1], NaN taken as 0, rounded to nearest.
    static uint8_t ChannelToByte(float x);
    static uint16_t TimeToFixed(float x);

    ColorRGBA32& GetKey(int i) { return m_Keys[i]; }
    const ColorRGBA32& GetKey(int i) const { return m_Keys[i]; }
    uint16_t GetColorTime(int i) const { return m_ColorTimes[i]; }
    uint16_t GetAlphaTime(int i) const { return m_AlphaTimes[i]; }
    int GetNumColorKeys() const { return m_NumColorKeys; }
    int GetNumAlphaKeys() const { return m_NumAlphaKeys; }

private:
    // Brings stored counts back into the format: above 8 taken as 8, below
    // 2 repaired as the setters do.
    void ValidateCounts();
    void RepairColorKeys();
    void RepairAlphaKeys();

    ColorRGBA32 m_Keys[kMaxKeys];
    uint16_t m_ColorTimes[kMaxKeys];
    uint16_t m_AlphaTimes[kMaxKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
};

template <class TransferFunction> void Gradient::Transfer(TransferFunction& transfer)
{
    // Every field node of the gradient carries meta flag 1.
    const int kFieldMetaFlags = 1;
    static const char* const kKeyNames[kMaxKeys] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
    static const char* const kColorTimeNames[kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                          "ctime4", "ctime5", "ctime6", "ctime7"};
    static const char* const kAlphaTimeNames[kMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                          "atime4", "atime5", "atime6", "atime7"};
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(m_Keys[i], kKeyNames[i], kFieldMetaFlags);
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(m_ColorTimes[i], kColorTimeNames[i], kFieldMetaFlags);
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(m_AlphaTimes[i], kAlphaTimeNames[i], kFieldMetaFlags);
    transfer.Transfer(m_NumColorKeys, "m_NumColorKeys", kFieldMetaFlags);
    transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys", kFieldMetaFlags);
    transfer.Align();
    if (transfer.IsReading())
        ValidateCounts();
}
