#include "Runtime/Core/Math/Gradient.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// The stable exchange sort the gradient uses everywhere: step back after a
// swap, forward otherwise. `swapAt(i)` exchanges entries i and i + 1.
template <class Greater, class Swap> void ExchangeSort(int n, Greater greaterAt, Swap swapAt)
{
    int i = 0;
    while (i + 1 < n)
    {
        if (greaterAt(i))
        {
            swapAt(i);
            if (i > 0)
                --i;
        }
        else
            ++i;
    }
}

// One fixed-point blend: c0 + ((c1 - c0) * w >> 8) with an arithmetic shift,
// low 8 bits kept.
inline uint8_t BlendByte(uint8_t c0, uint8_t c1, int w)
{
    const int d = (int(c1) - int(c0)) * w;
    // Right shift of a negative value floors on every compiler this engine
    // targets; written as a division towards minus infinity to say so.
    const int shifted = d >= 0 ? d >> 8 : -((-d + 255) >> 8);
    return uint8_t(int(c0) + shifted);
}

// Index of the first key i >= 1 whose time is not below t, and the weight
// 0..256 of key i against key i - 1.
inline void FindSpan(const uint16_t* times, int count, uint32_t t, int* index, int* weight)
{
    uint32_t tc = t;
    if (tc < times[0])
        tc = times[0];
    if (tc > times[count - 1])
        tc = times[count - 1];
    int i = 1;
    while (i < count - 1 && tc > times[i])
        ++i;
    const uint32_t t0 = times[i - 1], t1 = times[i];
    const uint32_t span = t1 > t0 ? t1 - t0 : 1;
    const uint32_t f = ((tc - t0) * 65536u) / span;
    *index = i;
    *weight = int(f >> 8);
}
} // namespace

Gradient::Gradient()
{
    for (int i = 0; i < kMaxKeys; ++i)
    {
        m_Keys[i] = ColorRGBA32(0u);
        m_ColorTimes[i] = 0;
        m_AlphaTimes[i] = 0;
    }
    m_Keys[0] = m_Keys[1] = ColorRGBA32(0xFFFFFFFFu);
    m_ColorTimes[1] = kTimeOne;
    m_AlphaTimes[1] = kTimeOne;
    m_NumColorKeys = 2;
    m_NumAlphaKeys = 2;
}

uint8_t Gradient::ChannelToByte(float x)
{
    if (std::isnan(x))
        return 0;
    const float scaled = x > 1.0f ? 255.0f : std::fmax(0.0f, x) * 255.0f;
    return uint8_t(unsigned(scaled + 0.5f));
}

uint16_t Gradient::TimeToFixed(float x)
{
    if (std::isnan(x))
        return 0;
    const float scaled = x > 1.0f ? 65535.0f : std::fmax(0.0f, x) * 65535.0f;
    return uint16_t(unsigned(scaled + 0.5f));
}

void Gradient::RepairColorKeys()
{
    m_NumColorKeys = 2;
    m_Keys[1].r = m_Keys[0].r;
    m_Keys[1].g = m_Keys[0].g;
    m_Keys[1].b = m_Keys[0].b;
    m_ColorTimes[0] = 0;
    m_ColorTimes[1] = kTimeOne;
}

void Gradient::RepairAlphaKeys()
{
    m_NumAlphaKeys = 2;
    m_Keys[1].a = m_Keys[0].a;
    m_AlphaTimes[0] = 0;
    m_AlphaTimes[1] = kTimeOne;
}

void Gradient::SetColorKeys(const GradientColorKey* keys, size_t count)
{
    const int n = int(count < size_t(kMaxKeys) ? count : size_t(kMaxKeys));
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].r = ChannelToByte(keys[i].color.r);
        m_Keys[i].g = ChannelToByte(keys[i].color.g);
        m_Keys[i].b = ChannelToByte(keys[i].color.b);
        m_ColorTimes[i] = TimeToFixed(keys[i].time);
    }
    m_NumColorKeys = uint8_t(n);
    if (n >= 2)
    {
        ExchangeSort(
            n, [this](int i) { return m_ColorTimes[i] > m_ColorTimes[i + 1]; },
            [this](int i)
            {
                std::swap(m_Keys[i].r, m_Keys[i + 1].r);
                std::swap(m_Keys[i].g, m_Keys[i + 1].g);
                std::swap(m_Keys[i].b, m_Keys[i + 1].b);
                std::swap(m_ColorTimes[i], m_ColorTimes[i + 1]);
            });
    }
    else
        RepairColorKeys();
}

void Gradient::SetAlphaKeys(const GradientAlphaKey* keys, size_t count)
{
    const int n = int(count < size_t(kMaxKeys) ? count : size_t(kMaxKeys));
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].a = ChannelToByte(keys[i].alpha);
        m_AlphaTimes[i] = TimeToFixed(keys[i].time);
    }
    m_NumAlphaKeys = uint8_t(n);
    if (n >= 2)
    {
        ExchangeSort(
            n, [this](int i) { return m_AlphaTimes[i] > m_AlphaTimes[i + 1]; },
            [this](int i)
            {
                std::swap(m_Keys[i].a, m_Keys[i + 1].a);
                std::swap(m_AlphaTimes[i], m_AlphaTimes[i + 1]);
            });
    }
    else
        RepairAlphaKeys();
}

void Gradient::SetKeys(const GradientColorKey* colorKeys, size_t colorCount, const GradientAlphaKey* alphaKeys,
                       size_t alphaCount)
{
    SetColorKeys(colorKeys, colorCount);
    SetAlphaKeys(alphaKeys, alphaCount);
}

void Gradient::ValidateCounts()
{
    if (m_NumColorKeys > kMaxKeys)
        m_NumColorKeys = kMaxKeys;
    if (m_NumAlphaKeys > kMaxKeys)
        m_NumAlphaKeys = kMaxKeys;
    if (m_NumColorKeys < 2)
        RepairColorKeys();
    if (m_NumAlphaKeys < 2)
        RepairAlphaKeys();
}

ColorRGBA32 Gradient::Evaluate(float time) const
{
    // A side with fewer than two keys has no span to blend: it keeps the
    // white, opaque start value (and never reads outside its keys).
    ColorRGBA32 result(0xFFFFFFFFu);
    const uint32_t t = TimeToFixed(time);

    int i, w;
    if (m_NumColorKeys >= 2)
    {
        FindSpan(m_ColorTimes, std::min<int>(m_NumColorKeys, kMaxKeys), t, &i, &w);
        const ColorRGBA32& c0 = m_Keys[i - 1];
        const ColorRGBA32& c1 = m_Keys[i];
        // The a byte is the alpha side's alone.
        for (int ch = 0; ch < 3; ++ch)
            result[ch] = BlendByte(c0[ch], c1[ch], w);
    }

    if (m_NumAlphaKeys >= 2)
    {
        FindSpan(m_AlphaTimes, std::min<int>(m_NumAlphaKeys, kMaxKeys), t, &i, &w);
        result.a = BlendByte(m_Keys[i - 1].a, m_Keys[i].a, w);
    }
    return result;
}

void Gradient::BuildFastTable(GradientFastTable& table) const
{
    int count = 0;
    for (int i = 0; i < std::min<int>(m_NumColorKeys, kMaxKeys); ++i)
        table.times[count++] = m_ColorTimes[i];
    for (int i = 0; i < std::min<int>(m_NumAlphaKeys, kMaxKeys); ++i)
        table.times[count++] = m_AlphaTimes[i];

    // Drop duplicates: a later equal time is replaced by the current last
    // one, which is then compared again.
    for (int j = 0; j < count; ++j)
    {
        int k = j + 1;
        while (k < count)
        {
            if (table.times[k] == table.times[j])
            {
                std::swap(table.times[k], table.times[count - 1]);
                --count;
            }
            else
                ++k;
        }
    }

    ExchangeSort(
        count, [&table](int i) { return table.times[i] > table.times[i + 1]; },
        [&table](int i) { std::swap(table.times[i], table.times[i + 1]); });

    for (int k = 0; k < count; ++k)
        table.colors[k] = Evaluate(float(table.times[k]) / 65535.0f).GetUInt32();
    table.count = uint32_t(count);
    for (int k = 1; k < count; ++k)
    {
        const uint32_t span = table.times[k] - table.times[k - 1];
        table.reciprocalSpans[k] = 0x1000000u / (span != 0 ? span : 1u) + 1u;
    }
}
