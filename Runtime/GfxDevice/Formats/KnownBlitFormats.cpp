/*
 * Generates row loops for pairs of six fixed colour layouts at compile time and hands them out by
 * run-time index. A layout's masks are template arguments, so each shift and mask becomes a
 * constant inside its loop. The selectors at the end go through two nested switches, destination
 * first and then source, to reach the right instance. The bilinear loops stay within one layout
 * and blend several channels with a single multiplication.
 */
#include "Runtime/GfxDevice/Formats/KnownBlitFormats.h"

#include "Runtime/GfxDevice/Formats/BlitPixelAccess.h"

#include <algorithm>

namespace
{
// Index of the highest set bit, 10 for 0x07E0. The zero case is split off because the builtin is
// undefined for 0.
constexpr int Top(uint32_t m)
{
    return m == 0 ? -1 : 31 - __builtin_clz(m);
}
constexpr int Low(uint32_t m)
{
    return m == 0 ? 0 : __builtin_ctz(m);
}
// Counts from the lowest to the highest set bit, so a mask must be contiguous: 0x07E0 gives 10 - 5
// + 1 = 6.
constexpr int Width(uint32_t m)
{
    return m == 0 ? 0 : Top(m) - Low(m) + 1;
}

template <int BytesV, uint32_t R, uint32_t G, uint32_t B, uint32_t A> struct Layout
{
    static constexpr int kBytes = BytesV;
    static constexpr uint32_t kRed = R, kGreen = G, kBlue = B, kAlpha = A;
};

// These masks appear again in KnownFormatList. Both places must agree, or a format would be
// matched to a loop that reads other bits.
typedef Layout<1, 0xE0, 0x1C, 0x03, 0> R3G3B2;
typedef Layout<2, 0xF800, 0x07E0, 0x001F, 0> R5G6B5;
typedef Layout<3, 0xFF0000, 0xFF00, 0xFF, 0> R8G8B8;
typedef Layout<2, 0x7C00, 0x03E0, 0x001F, 0x8000> A1R5G5B5;
typedef Layout<2, 0x0F00, 0x00F0, 0x000F, 0xF000> A4R4G4B4;
typedef Layout<4, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u> A8R8G8B8;

// A colour channel aligned at its top bit: narrowing keeps the top bits,
// widening leaves the new low bits zero.
template <uint32_t MS, uint32_t MD> inline uint32_t MoveChannel(uint32_t p)
{
    // An empty mask has no top bit to align, so it is answered before the shift is computed.
    if constexpr (MS == 0 || MD == 0)
        return 0;
    else
    {
        // From 0xF800 to 0xFF0000 the shift is 23 - 15 = 8 and the final mask 0xF80000, so a full
        // 5-bit red of 31 becomes 248, not 255.
        constexpr int t = Top(MD) - Top(MS);
        if constexpr (t > 0)
            return (p << t) & (MD & (MS << t));
        else
            return (p >> -t) & (MD & (MS >> -t));
    }
}

// Alpha: opaque without a source alpha, the top bits when narrowing, and the
// source bits repeated downwards when widening (1 bit to all ones, a nibble
// times 17).
template <uint32_t AS, uint32_t AD> inline uint32_t MoveAlpha(uint32_t p)
{
    if constexpr (AD == 0)
        return 0;
    else if constexpr (AS == 0)
        return AD;
    else if constexpr (Width(AD) <= Width(AS))
        return MoveChannel<AS, AD>(p);
    else
    {
        constexpr int ws = Width(AS), wd = Width(AD);
        const uint32_t v = (p >> Low(AS)) & ((1u << ws) - 1u);
        uint32_t r = 0;
        // Places copies of the value from the top down. For 4 to 8 bits the shifts are 4 and 0, so
        // 0xA becomes 0xAA; for 1 to 8 bits they run from 7 to 0, and a set bit becomes 0xFF.
        for (int shift = wd - ws; shift > -ws; shift -= ws)
            r |= shift >= 0 ? v << shift : v >> -shift;
        return (r << Low(AD)) & AD;
    }
}

template <class S, class D> inline uint32_t ConvertPixel(uint32_t p)
{
    return MoveChannel<S::kRed, D::kRed>(p) | MoveChannel<S::kGreen, D::kGreen>(p) |
           MoveChannel<S::kBlue, D::kBlue>(p) | MoveAlpha<S::kAlpha, D::kAlpha>(p);
}

template <class S, class D> void DirectConvertRow(const BlitConverter&, const BlitSpan& span)
{
    const uint8_t* src = static_cast<const uint8_t*>(span.source);
    uint8_t* dst = static_cast<uint8_t*>(span.destination);
    int count = span.count;
    if constexpr (S::kBytes == 2 && D::kBytes == 2)
    {
        // Two pixels per 32-bit load and store when both rows share their
        // 4-byte alignment phase.
        const uintptr_t srcPhase = reinterpret_cast<uintptr_t>(src) & 3u;
        const uintptr_t dstPhase = reinterpret_cast<uintptr_t>(dst) & 3u;
        // Pairs need both pointers to reach a 4-byte boundary together. At phase 2 one pixel is
        // converted first to get there, so a row of 6 runs as one pixel, two pairs and one pixel.
        // Odd addresses or differing phases leave the whole row to the single-pixel loop.
        if (srcPhase == dstPhase && (srcPhase & 1u) == 0)
        {
            if (srcPhase == 2 && count > 0)
            {
                StoreBlitPixel<2>(dst, ConvertPixel<S, D>(LoadBlitPixel<2>(src)));
                src += 2;
                dst += 2;
                --count;
            }
            for (; count >= 2; count -= 2, src += 4, dst += 4)
            {
                const uint32_t pair = LoadBlitPixel<4>(src);
                // Each half returns to the half it came from, which keeps the pixel order. A
                // converted pixel stays inside the destination's 16-bit masks, so the low one
                // can't spill into its neighbour.
                StoreBlitPixel<4>(dst, ConvertPixel<S, D>(pair & 0xFFFFu) | (ConvertPixel<S, D>(pair >> 16) << 16));
            }
        }
    }
    for (; count > 0; --count, src += S::kBytes, dst += D::kBytes)
        StoreBlitPixel<D::kBytes>(dst, ConvertPixel<S, D>(LoadBlitPixel<S::kBytes>(src)));
}

template <class S, class D> void DirectConvertScaleRow(const BlitConverter&, const BlitSpan& span)
{
    const uint8_t* src = static_cast<const uint8_t*>(span.source);
    uint8_t* dst = static_cast<uint8_t*>(span.destination);
    uint32_t x = span.startX;
    const uint32_t step = span.stepX;
    // The upper 16 bits of x select the pixel: a start of 0.5 and a step of 1.5 read pixels 0, 2,
    // 3 and 5. The index isn't clamped, so start, step and count must keep it inside the source
    // row.
    for (int i = 0; i < span.count; ++i, x += step, dst += D::kBytes)
        StoreBlitPixel<D::kBytes>(dst, ConvertPixel<S, D>(LoadBlitPixel<S::kBytes>(src + (x >> 16) * S::kBytes)));
}

// Bilinear loops. Several channels sit side by side in one 32-bit value with
// enough headroom between them that one multiplication weights them all and
// each pass truncates per channel, as the per-channel formula
// h = (c(i) x (W - f) + c(i + 1) x f) >> b does.
struct Filter8888
{
    static constexpr int kBits = 8;
    static inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f)
    {
        const uint32_t g = 256 - f;
        // Masking out every other byte leaves 8 free bits above each channel. The weights add up
        // to 256, so a product sum is at most 255 x 256 = 65280 and never carries into the next
        // channel. With 100, 200 and f = 64 the result is (19200 + 12800) >> 8 = 125.
        const uint32_t rb = ((((a & 0x00FF00FFu) * g) + ((b & 0x00FF00FFu) * f)) >> 8) & 0x00FF00FFu;
        const uint32_t ag = (((((a >> 8) & 0x00FF00FFu) * g) + (((b >> 8) & 0x00FF00FFu) * f)) >> 8) & 0x00FF00FFu;
        return rb | (ag << 8);
    }
};

// Doubles the pixel into both halves and keeps each channel in one of them, so that at least 5
// free bits lie above it for the 5-bit weight. With 0x07E0F81F green stays in the upper half, red
// and blue in the lower; Pack folds them together again.
template <uint32_t Spread> struct Filter16
{
    static constexpr int kBits = 5;
    static inline uint32_t SpreadPixel(uint32_t p) { return (p | (p << 16)) & Spread; }
    static inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) { return ((a * (32 - f) + b * f) >> 5) & Spread; }
    static inline uint32_t Pack(uint32_t v) { return (v | (v >> 16)) & 0xFFFFu; }
};

struct Filter4444
{
    static constexpr int kBits = 4;
    // Gives each nibble a byte of its own: the nibbles at bits 4 and 12 move up by 12 to bits 16
    // and 24. A weighted sum is at most 15 x 16 = 240, which still fits its byte.
    static inline uint32_t SpreadPixel(uint32_t p) { return (p & 0x0F0Fu) | ((p & 0xF0F0u) << 12); }
    static inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f)
    {
        return ((a * (16 - f) + b * f) >> 4) & 0x0F0F0F0Fu;
    }
    static inline uint32_t Pack(uint32_t v) { return (v & 0x0F0Fu) | ((v >> 12) & 0xF0F0u); }
};

template <int Bytes> void DirectFilterScaleRow8(const BlitConverter&, const BlitSpan& span)
{
    const uint8_t* src = static_cast<const uint8_t*>(span.source);
    const uint8_t* next = static_cast<const uint8_t*>(span.nextSource);
    uint8_t* dst = static_cast<uint8_t*>(span.destination);
    const uint32_t last = (uint32_t)std::max(span.sourceWidth - 1, 0);
    // The row fraction must be below 0x10000, or the weight would exceed 255 and 256 - f would no
    // longer be a valid share. A fraction of 0x8000 gives 128, an even mix of both rows.
    const uint32_t fy = span.rowFraction >> 8;
    uint32_t x = span.startX;
    for (int n = 0; n < span.count; ++n, x += span.stepX, dst += Bytes)
    {
        const uint32_t i = x >> 16;
        // At the right edge the neighbour is the last pixel itself, so the blend repeats it and
        // doesn't read past the row. The left index i isn't clamped and must already lie inside.
        const uint32_t i1 = std::min(i + 1, last);
        const uint32_t fx = (x >> 8) & 0xFFu;
        const uint32_t top =
            Filter8888::Lerp(LoadBlitPixel<Bytes>(src + i * Bytes), LoadBlitPixel<Bytes>(src + i1 * Bytes), fx);
        const uint32_t bottom =
            Filter8888::Lerp(LoadBlitPixel<Bytes>(next + i * Bytes), LoadBlitPixel<Bytes>(next + i1 * Bytes), fx);
        StoreBlitPixel<Bytes>(dst, Filter8888::Lerp(top, bottom, fy));
    }
}

// KeepAlpha: the 1-bit alpha is not interpolated; pixel i of the source row
// gives it.
template <class F, uint32_t KeepAlpha> void DirectFilterScaleRow16(const BlitConverter&, const BlitSpan& span)
{
    const uint8_t* src = static_cast<const uint8_t*>(span.source);
    const uint8_t* next = static_cast<const uint8_t*>(span.nextSource);
    uint8_t* dst = static_cast<uint8_t*>(span.destination);
    const uint32_t last = (uint32_t)std::max(span.sourceWidth - 1, 0);
    constexpr int shift = 16 - F::kBits;
    constexpr uint32_t weightMask = (1u << F::kBits) - 1u;
    const uint32_t fy = span.rowFraction >> shift;
    uint32_t x = span.startX;
    for (int n = 0; n < span.count; ++n, x += span.stepX, dst += 2)
    {
        const uint32_t i = x >> 16;
        const uint32_t i1 = std::min(i + 1, last);
        // Takes the highest fraction bits as the weight. With 5 bits the shift is 11, so x =
        // 0x2C000 (2.75) gives pixel 2 and weight 24 of 32.
        const uint32_t fx = (x >> shift) & weightMask;
        const uint32_t p00 = LoadBlitPixel<2>(src + i * 2);
        const uint32_t top = F::Lerp(F::SpreadPixel(p00), F::SpreadPixel(LoadBlitPixel<2>(src + i1 * 2)), fx);
        const uint32_t bottom = F::Lerp(F::SpreadPixel(LoadBlitPixel<2>(next + i * 2)),
                                        F::SpreadPixel(LoadBlitPixel<2>(next + i1 * 2)), fx);
        StoreBlitPixel<2>(dst, F::Pack(F::Lerp(top, bottom, fy)) | (p00 & KeepAlpha));
    }
}

typedef Filter16<0x07E0F81Fu> Filter565;
// Leaves out bit 15, the alpha bit, which is why this filter is paired with a KeepAlpha of 0x8000.
typedef Filter16<0x03E07C1Fu> Filter1555;

template <class D, bool Scale> BlitRowFunction ForSource(int sourceIndex)
{
    switch (sourceIndex)
    {
    case kKnownBlitR3G3B2:
        return Scale ? &DirectConvertScaleRow<R3G3B2, D> : &DirectConvertRow<R3G3B2, D>;
    case kKnownBlitR5G6B5:
        return Scale ? &DirectConvertScaleRow<R5G6B5, D> : &DirectConvertRow<R5G6B5, D>;
    case kKnownBlitR8G8B8:
        return Scale ? &DirectConvertScaleRow<R8G8B8, D> : &DirectConvertRow<R8G8B8, D>;
    case kKnownBlitA1R5G5B5:
        return Scale ? &DirectConvertScaleRow<A1R5G5B5, D> : &DirectConvertRow<A1R5G5B5, D>;
    case kKnownBlitA4R4G4B4:
        return Scale ? &DirectConvertScaleRow<A4R4G4B4, D> : &DirectConvertRow<A4R4G4B4, D>;
    case kKnownBlitA8R8G8B8:
        return Scale ? &DirectConvertScaleRow<A8R8G8B8, D> : &DirectConvertRow<A8R8G8B8, D>;
    default:
        return nullptr;
    }
}

template <bool Scale> BlitRowFunction ForPair(int destinationIndex, int sourceIndex)
{
    // Equal layouts have no conversion loop; a caller has to treat this null as a case for another
    // path, not as a failure.
    if (destinationIndex == sourceIndex)
        return nullptr;
    switch (destinationIndex)
    {
    case kKnownBlitR3G3B2:
        return ForSource<R3G3B2, Scale>(sourceIndex);
    case kKnownBlitR5G6B5:
        return ForSource<R5G6B5, Scale>(sourceIndex);
    case kKnownBlitR8G8B8:
        return ForSource<R8G8B8, Scale>(sourceIndex);
    case kKnownBlitA1R5G5B5:
        return ForSource<A1R5G5B5, Scale>(sourceIndex);
    case kKnownBlitA4R4G4B4:
        return ForSource<A4R4G4B4, Scale>(sourceIndex);
    case kKnownBlitA8R8G8B8:
        return ForSource<A8R8G8B8, Scale>(sourceIndex);
    default:
        return nullptr;
    }
}

struct KnownFormatList
{
    // Indexed by KnownBlitFormatIndex, so the entries follow the enum and not the order of
    // assignment.
    BlitPixelFormat formats[kKnownBlitFormatCount];
    KnownFormatList()
    {
        formats[kKnownBlitR3G3B2].InitColor(8, 0xE0, 0x1C, 0x03, 0, kBlitKindInteger);
        formats[kKnownBlitR5G6B5].InitColor(16, 0xF800, 0x07E0, 0x001F, 0, kBlitKindInteger);
        formats[kKnownBlitR8G8B8].InitColor(24, 0xFF0000, 0xFF00, 0xFF, 0, kBlitKindInteger);
        formats[kKnownBlitA1R5G5B5].InitColor(16, 0x7C00, 0x03E0, 0x001F, 0x8000, kBlitKindInteger);
        formats[kKnownBlitA4R4G4B4].InitColor(16, 0x0F00, 0x00F0, 0x000F, 0xF000, kBlitKindInteger);
        formats[kKnownBlitA8R8G8B8].InitColor(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, kBlitKindInteger);
    }
};

const KnownFormatList& GetList()
{
    // A function-local static is initialised exactly once, also under
    // concurrent first calls.
    static const KnownFormatList s_List;
    return s_List;
}
} // namespace

const BlitPixelFormat& GetKnownBlitFormat(int index)
{
    // The index isn't checked and must be from 0 to 5. The reference stays valid because the list
    // is a static object.
    return GetList().formats[index];
}

int FindKnownBlitFormat(const BlitPixelFormat& format)
{
    const KnownFormatList& list = GetList();
    for (int i = 0; i < kKnownBlitFormatCount; ++i)
        if (PixelFormatsEqual(list.formats[i], format))
            return i;
    return -1;
}

BlitRowFunction GetDirectConvertRow(int destinationIndex, int sourceIndex)
{
    return ForPair<false>(destinationIndex, sourceIndex);
}

BlitRowFunction GetDirectConvertScaleRow(int destinationIndex, int sourceIndex)
{
    return ForPair<true>(destinationIndex, sourceIndex);
}

BlitRowFunction GetDirectFilterScaleRow(int index)
{
    switch (index)
    {
    case kKnownBlitR5G6B5:
        return &DirectFilterScaleRow16<Filter565, 0>;
    case kKnownBlitR8G8B8:
        // The byte-wise filter treats its channels alike, so one loop serves 3 and 4 bytes per
        // pixel, and 8-bit alpha is interpolated like a colour.
        return &DirectFilterScaleRow8<3>;
    case kKnownBlitA1R5G5B5:
        return &DirectFilterScaleRow16<Filter1555, 0x8000u>;
    case kKnownBlitA4R4G4B4:
        return &DirectFilterScaleRow16<Filter4444, 0>;
    case kKnownBlitA8R8G8B8:
        return &DirectFilterScaleRow8<4>;
    default:
        return nullptr;
    }
}
