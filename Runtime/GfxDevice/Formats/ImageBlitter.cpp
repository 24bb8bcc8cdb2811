/*
 * Copies, converts, scales, clears and flips pixel surfaces. BlitSurfaces compares formats and
 * sizes to build a set of operation bits, SetupBlitConverter turns those bits into one row
 * function plus any channel shifts it needs, and that function then runs once per destination row
 * on a BlitSpan describing the row. The generic loops work from shifts derived from the channel
 * masks, while formats found by FindKnownBlitFormat can take direct routines instead. Source
 * positions are 16.16 fixed point: the high half selects a pixel, the low half is the filter
 * weight.
 */
#include "Runtime/GfxDevice/Formats/ImageBlitter.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Formats/BlitPixelAccess.h"
#include "Runtime/GfxDevice/Formats/KnownBlitFormats.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Holds the blue, green and red contributions of each 8-bit value in bytes 0, 1 and 2 of one word,
// so a single table serves all three channels.
struct GreyWeights
{
    uint32_t entries[256];
    GreyWeights()
    {
        for (int v = 0; v < 256; ++v)
        {
            // Single-precision products, truncated toward zero.
            const uint32_t b = (uint32_t)((float)v * 0.114f);
            const uint32_t g = (uint32_t)((float)v * 0.587f);
            const uint32_t r = (uint32_t)((float)v * 0.299f);
            // Every product fits its byte. For 255 they are 29, 149 and 76, so white adds up to
            // 254, not 255.
            entries[v] = b | (g << 8) | (r << 16);
        }
    }
};

inline uint32_t Extract(const BlitChannelShift& c, uint32_t p)
{
    // The mask is applied last, in destination position, and removes the neighbouring channels
    // that were shifted along. A mask of 0 makes the channel contribute nothing.
    return ((p >> c.right) << c.left) & c.mask;
}

inline uint32_t GreyOf(const uint32_t* table, uint32_t r8, uint32_t g8, uint32_t b8)
{
    // The arguments index a 256-entry table, so they must already be 8-bit values. The sum is at
    // most 254 and needs no clamp.
    return (table[b8] & 0xFFu) + ((table[g8] >> 8) & 0xFFu) + ((table[r8] >> 16) & 0xFFu);
}

// Shifts that align a source mask at the top of a destination mask.
BlitChannelShift AlignedShift(uint32_t sourceMask, uint32_t destinationMask)
{
    BlitChannelShift c;
    if (sourceMask == 0 || destinationMask == 0)
        return c;
    // Lining up the highest bits keeps the most significant part of a channel when it narrows. Red
    // 0xF800 going to 0xFF0000 gives t = 23 - 15 = 8, a left shift of 8 and the mask 0xF80000, so
    // a full 5-bit red arrives as 0xF8 with its low bits zero.
    const int t = TopBitOfMask(destinationMask) - TopBitOfMask(sourceMask);
    if (t > 0)
        c.left = (uint32_t)t;
    else
        c.right = (uint32_t)-t;
    // Limits the mask to destination bits the source channel can really fill; otherwise bits of
    // the channel below it would leak in.
    c.mask = destinationMask & ((sourceMask >> c.right) << c.left);
    return c;
}

// Shifts that widen or narrow a source mask to an 8-bit value. The mask keeps
// the channel's own bits only, so a channel narrower than 8 bits gets zero low
// bits. An 8-bit mask of 0xFF after the shift would instead pull the bits of
// the channel below it into those low bits (green into red in R4 G4 B4 A4):
// bilinear weights would carry them up into the channel, and its average would
// depend on its neighbour. The grey conversion widens the same way.
BlitChannelShift ExpandTo8(uint32_t sourceMask)
{
    BlitChannelShift c;
    if (sourceMask == 0)
        return c;
    // Green 0x07E0 has top bit 10, so t is -3 and the channel moves right by 3 with mask 0xFC. A
    // 4-bit channel at 0x000F moves left by 4 with mask 0xF0.
    const int t = 7 - TopBitOfMask(sourceMask);
    if (t > 0)
        c.left = (uint32_t)t;
    else
        c.right = (uint32_t)-t;
    c.mask = ((sourceMask >> c.right) << c.left) & 0xFFu;
    return c;
}

// Shifts that place an 8-bit value at the top of a destination mask.
BlitChannelShift PlaceFrom8(uint32_t destinationMask)
{
    BlitChannelShift c;
    if (destinationMask == 0)
        return c;
    // For 0xF800 the value moves left by 8 and its low three bits are masked off; for 0x001F it
    // moves right by 3.
    const int t = TopBitOfMask(destinationMask) - 7;
    if (t > 0)
        c.left = (uint32_t)t;
    else
        c.right = (uint32_t)-t;
    c.mask = destinationMask & ((0xFFu >> c.right) << c.left);
    return c;
}

// ---- Generic row loops ------------------------------------------------------

template <int B> void ScaleRow(const BlitConverter&, const BlitSpan& span)
{
    const uint8_t* src = static_cast<const uint8_t*>(span.source);
    uint8_t* dst = static_cast<uint8_t*>(span.destination);
    // Nearest sampling: the fraction in the low 16 bits is carried from pixel to pixel but never
    // used as a weight. There is no clamp, so start and step must keep the position inside the
    // source row, as AxisStep arranges.
    uint32_t x = span.startX;
    for (int i = 0; i < span.count; ++i, x += span.stepX, dst += B)
        StoreBlitPixel<B>(dst, LoadBlitPixel<B>(src + (x >> 16) * B));
}

// Converts a row by moving each channel straight from its source mask to its destination mask. S
// and D are the source and destination bytes per pixel; Scale selects 16.16 stepping, and without
// it source pixel i feeds destination pixel i.
template <int S, int D, bool Scale> void ConvertRowT(const BlitConverter& c, const BlitSpan& span)
{
    const uint8_t* src = static_cast<const uint8_t*>(span.source);
    uint8_t* dst = static_cast<uint8_t*>(span.destination);
    // Local copies matter for speed: a store through a byte pointer may alias the converter, so
    // the compiler could otherwise have to reload the shifts for every pixel.
    const BlitChannelShift r = c.red, g = c.green, b = c.blue, a = c.alpha;
    const uint32_t fill = c.fillBits;
    uint32_t x = span.startX;
    for (int i = 0; i < span.count; ++i, dst += D)
    {
        uint32_t p;
        if (Scale)
        {
            p = LoadBlitPixel<S>(src + (x >> 16) * S);
            x += span.stepX;
        }
        else
            p = LoadBlitPixel<S>(src + i * S);
        // Each extracted channel stays within its own destination mask, so OR is enough to combine
        // them. The fill supplies the alpha bits when the source has none.
        StoreBlitPixel<D>(dst, fill | Extract(r, p) | Extract(g, p) | Extract(b, p) | Extract(a, p));
    }
}

// Converts a row to grey in two stages: red, green and blue are widened to 8 bits and weighted
// through the table, then the 8-bit sum is placed in the grey mask. White in 565 widens to 0xF8,
// 0xFC, 0xF8 and gives 74 + 147 + 28 = 249. Alpha skips the table and moves directly between the
// masks.
template <int S, int D, bool Scale> void ConvertRowToGreyT(const BlitConverter& c, const BlitSpan& span)
{
    const uint8_t* src = static_cast<const uint8_t*>(span.source);
    uint8_t* dst = static_cast<uint8_t*>(span.destination);
    const uint32_t* table = GetGreyWeightTable();
    const BlitChannelShift r = c.red, g = c.green, b = c.blue, a = c.alpha, grey = c.grey;
    const uint32_t fill = c.fillBits;
    uint32_t x = span.startX;
    for (int i = 0; i < span.count; ++i, dst += D)
    {
        uint32_t p;
        if (Scale)
        {
            p = LoadBlitPixel<S>(src + (x >> 16) * S);
            x += span.stepX;
        }
        else
            p = LoadBlitPixel<S>(src + i * S);
        const uint32_t v = GreyOf(table, Extract(r, p), Extract(g, p), Extract(b, p));
        StoreBlitPixel<D>(dst, Extract(grey, v) | Extract(a, p) | fill);
    }
}

inline uint32_t Lerp16(uint32_t a, uint32_t b, uint32_t f)
{
    // With a and b at most 255 and f at most 65535, the sum stays below 2^24 and cannot overflow.
    // The result is rounded down: 10 and 11 at weight 0x8000 give 10.
    return (a * (65536u - f) + b * f) >> 16;
}

// Channel c of the pixel pair (i, i1) of two rows, 8-bit, bilinear with
// 16-bit weights, packed back into the channel's mask.
inline uint32_t FilterChannel(const BlitChannelShift& c, uint32_t packMask, uint32_t p00, uint32_t p01, uint32_t p10,
                              uint32_t p11, uint32_t fx, uint32_t fy)
{
    // Blends along both rows first and then between them; each of the three blends rounds down.
    const uint32_t top = Lerp16(Extract(c, p00), Extract(c, p01), fx);
    const uint32_t bottom = Lerp16(Extract(c, p10), Extract(c, p11), fx);
    const uint32_t v = Lerp16(top, bottom, fy);
    // The expansion shifted left by c.left and right by c.right; packing
    // reverses it.
    return ((v >> c.left) << c.right) & packMask;
}

inline uint32_t PackMask(const BlitChannelShift& c, uint32_t mask)
{
    // Bits of the channel that an 8-bit value can restore. A 10-bit mask 0x3FF is expanded with a
    // right shift of 2, so its pack mask is 0x3FC and the two lowest bits come out zero.
    return mask & ((0xFFu >> c.left) << c.right);
}

// Bilinear scaling of a row within one format: each channel is widened to 8 bits, blended from
// four source pixels and packed back into the same mask. For grey formats the grey channel takes
// the place of red, and green and blue are skipped.
template <int B, bool Grey> void FilterScaleRowT(const BlitConverter& c, const BlitSpan& span)
{
    const uint8_t* src = static_cast<const uint8_t*>(span.source);
    const uint8_t* next = static_cast<const uint8_t*>(span.nextSource);
    uint8_t* dst = static_cast<uint8_t*>(span.destination);
    const BlitPixelFormat& f = c.sourceFormat;
    const BlitChannelShift r = Grey ? c.grey : c.red, g = c.green, b = c.blue, a = c.alpha;
    const uint32_t rPack = PackMask(r, Grey ? f.GetGreyMask() : f.redMask);
    const uint32_t gPack = Grey ? 0 : PackMask(g, f.greenMask);
    const uint32_t bPack = Grey ? 0 : PackMask(b, f.blueMask);
    const uint32_t aPack = PackMask(a, f.alphaMask);
    const uint32_t last = (uint32_t)std::max(span.sourceWidth - 1, 0);
    const uint32_t fy = span.rowFraction & 0xFFFFu;
    uint32_t x = span.startX;
    for (int n = 0; n < span.count; ++n, x += span.stepX, dst += B)
    {
        const uint32_t i = x >> 16;
        // At the last column the right neighbour is the pixel itself, so nothing past the row is
        // read. Only the neighbour is clamped; i depends on the span being in range.
        const uint32_t i1 = std::min(i + 1, last);
        const uint32_t fx = x & 0xFFFFu;
        const uint32_t p00 = LoadBlitPixel<B>(src + i * B), p01 = LoadBlitPixel<B>(src + i1 * B);
        const uint32_t p10 = LoadBlitPixel<B>(next + i * B), p11 = LoadBlitPixel<B>(next + i1 * B);
        uint32_t out =
            FilterChannel(r, rPack, p00, p01, p10, p11, fx, fy) | FilterChannel(a, aPack, p00, p01, p10, p11, fx, fy);
        if (!Grey)
            out |= FilterChannel(g, gPack, p00, p01, p10, p11, fx, fy) |
                   FilterChannel(b, bPack, p00, p01, p10, p11, fx, fy);
        StoreBlitPixel<B>(dst, out);
    }
}

// Whether every channel of a 4-byte colour format is one whole byte (or
// absent): its filtered scale then works on each byte alike.
bool HasWholeByteChannels(const BlitPixelFormat& f)
{
    const uint32_t masks[4] = {f.redMask, f.greenMask, f.blueMask, f.alphaMask};
    uint32_t used = 0;
    for (uint32_t m : masks)
    {
        if (m == 0)
            continue;
        // A second channel on a byte already taken is refused as well as any mask that is not one
        // full byte.
        if ((m != 0xFFu && m != 0xFF00u && m != 0xFF0000u && m != 0xFF000000u) || (used & m))
            return false;
        used |= m;
    }
    // A format with no channels at all does not qualify.
    return used != 0;
}

// The rounded-down mean of each byte of two words: the bits they share plus
// half of those they do not, no carry crossing a byte.
inline uint32_t ByteMeans(uint32_t a, uint32_t b)
{
    // Masking with 0x7F in each byte removes the bit shifted in from the byte above. For 3 and 6
    // the shared bits are 2 and half the differing bits is 2, giving 4, the rounded-down 4.5.
    return (a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu);
}

// The filtered scale of a 4-byte format of whole-byte channels. A halving
// (the mip chain's every level) samples each destination pixel at the middle
// of a 2x2 block, where every weight of the bilinear filter is one half: its
// result per byte is then mean(mean(p00, p01), mean(p10, p11)), each mean
// rounded down, which is what the general filter's arithmetic gives at
// those weights, four pixels at a time. Any other span goes through the
// general filter.
void FilterScaleRowWholeBytes4(const BlitConverter& c, const BlitSpan& span)
{
    // The shortcut needs a step of exactly 2, a start of 0.5 and a row weight of one half. The
    // width test matters because the loops below read source pixels 2n and 2n + 1 without a clamp.
    // The choice is made per row: where the width halves but the height stays 1, the row weight is
    // 0 and the general filter runs.
    if (span.stepX != 0x20000u || span.startX != 0x8000u || (span.rowFraction & 0xFFFFu) != 0x8000u ||
        span.sourceWidth < 2 * span.count)
    {
        FilterScaleRowT<4, false>(c, span);
        return;
    }
    const BlitPixelFormat& f = c.sourceFormat;
    // Bytes that belong to no channel are written as zero, as the general filter does.
    const uint32_t keep = f.redMask | f.greenMask | f.blueMask | f.alphaMask;
    const uint8_t* src = static_cast<const uint8_t*>(span.source);
    const uint8_t* next = static_cast<const uint8_t*>(span.nextSource);
    uint8_t* dst = static_cast<uint8_t*>(span.destination);
    int n = 0;
#if defined(__SSE2__)
    const __m128i low7 = _mm_set1_epi8(0x7F);
    const __m128i keepVector = _mm_set1_epi32(int(keep));
    // SSE2 has no per-byte shift, so 16-bit lanes are shifted and low7 clears the bit that crosses
    // between bytes. This is ByteMeans on sixteen bytes at once.
    const auto means = [low7](__m128i a, __m128i b)
    { return _mm_add_epi8(_mm_and_si128(a, b), _mm_and_si128(_mm_srli_epi16(_mm_xor_si128(a, b), 1), low7)); };
    // The even and the odd pixels of eight.
    const auto evenOdd = [](const uint8_t* p, __m128i& even, __m128i& odd)
    {
        // The casts to float vectors only reinterpret the bits, so that the shuffle can pick whole
        // 32-bit pixels from two registers: 0, 2, 4, 6 go to even and 1, 3, 5, 7 to odd.
        const __m128 a = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        const __m128 b = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
        even = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        odd = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    };
    // Each turn reads eight source pixels from both rows and writes four. Horizontal means must be
    // taken before the vertical one to round the same way as the general filter.
    for (; n + 4 <= span.count; n += 4)
    {
        __m128i te, to, be, bo;
        evenOdd(src + size_t(n) * 8, te, to);
        evenOdd(next + size_t(n) * 8, be, bo);
        const __m128i v = _mm_and_si128(means(means(te, to), means(be, bo)), keepVector);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + size_t(n) * 4), v);
    }
#endif
    // Finishes the up to three pixels left by the vector loop, or does the whole row where SSE2 is
    // not available.
    for (; n < span.count; ++n)
    {
        const size_t i = size_t(n) * 8;
        const uint32_t top = ByteMeans(LoadBlitPixel<4>(src + i), LoadBlitPixel<4>(src + i + 4));
        const uint32_t bottom = ByteMeans(LoadBlitPixel<4>(next + i), LoadBlitPixel<4>(next + i + 4));
        StoreBlitPixel<4>(dst + size_t(n) * 4, ByteMeans(top, bottom) & keep);
    }
}

template <int B> void FillRowMasked(uint8_t* row, int count, uint32_t value, uint32_t keepMask)
{
    // Existing bits under keepMask survive. The value must have no bits there, since it is merged
    // by OR; ClearSurface masks it beforehand.
    for (int i = 0; i < count; ++i, row += B)
        StoreBlitPixel<B>(row, value | (LoadBlitPixel<B>(row) & keepMask));
}

// Tables indexed by [source bytes - 1][destination bytes - 1].
template <bool Scale> BlitRowFunction ConvertRowFor(int s, int d)
{
    static const BlitRowFunction table[4][4] = {
        {&ConvertRowT<1, 1, Scale>, &ConvertRowT<1, 2, Scale>, &ConvertRowT<1, 3, Scale>, &ConvertRowT<1, 4, Scale>},
        {&ConvertRowT<2, 1, Scale>, &ConvertRowT<2, 2, Scale>, &ConvertRowT<2, 3, Scale>, &ConvertRowT<2, 4, Scale>},
        {&ConvertRowT<3, 1, Scale>, &ConvertRowT<3, 2, Scale>, &ConvertRowT<3, 3, Scale>, &ConvertRowT<3, 4, Scale>},
        {&ConvertRowT<4, 1, Scale>, &ConvertRowT<4, 2, Scale>, &ConvertRowT<4, 3, Scale>, &ConvertRowT<4, 4, Scale>},
    };
    // There is no range check: both sizes must be 1 to 4, which SetupBlitConverter ensures before
    // any table is used.
    return table[s - 1][d - 1];
}

template <bool Scale> BlitRowFunction ConvertRowToGreyFor(int s, int d)
{
    static const BlitRowFunction table[4][4] = {
        {&ConvertRowToGreyT<1, 1, Scale>, &ConvertRowToGreyT<1, 2, Scale>, &ConvertRowToGreyT<1, 3, Scale>,
         &ConvertRowToGreyT<1, 4, Scale>},
        {&ConvertRowToGreyT<2, 1, Scale>, &ConvertRowToGreyT<2, 2, Scale>, &ConvertRowToGreyT<2, 3, Scale>,
         &ConvertRowToGreyT<2, 4, Scale>},
        {&ConvertRowToGreyT<3, 1, Scale>, &ConvertRowToGreyT<3, 2, Scale>, &ConvertRowToGreyT<3, 3, Scale>,
         &ConvertRowToGreyT<3, 4, Scale>},
        {&ConvertRowToGreyT<4, 1, Scale>, &ConvertRowToGreyT<4, 2, Scale>, &ConvertRowToGreyT<4, 3, Scale>,
         &ConvertRowToGreyT<4, 4, Scale>},
    };
    return table[s - 1][d - 1];
}

BlitRowFunction ScaleRowFor(int b)
{
    static const BlitRowFunction table[4] = {&ScaleRow<1>, &ScaleRow<2>, &ScaleRow<3>, &ScaleRow<4>};
    return table[b - 1];
}

BlitRowFunction FilterScaleRowFor(int b, bool grey)
{
    static const BlitRowFunction colour[4] = {&FilterScaleRowT<1, false>, &FilterScaleRowT<2, false>,
                                              &FilterScaleRowT<3, false>, &FilterScaleRowT<4, false>};
    static const BlitRowFunction greys[4] = {&FilterScaleRowT<1, true>, &FilterScaleRowT<2, true>,
                                             &FilterScaleRowT<3, true>, &FilterScaleRowT<4, true>};
    return grey ? greys[b - 1] : colour[b - 1];
}

// Generic conversion shifts for a colour or grey destination.
void SetupConversionShifts(BlitConverter* c, const BlitPixelFormat& d, const BlitPixelFormat& s)
{
    const bool greySource = s.IsGrey();
    // A grey source offers its one mask as red, green and blue alike, so a colour destination
    // receives the same level in all three.
    const uint32_t sr = greySource ? s.GetGreyMask() : s.redMask;
    const uint32_t sg = greySource ? s.GetGreyMask() : s.greenMask;
    const uint32_t sb = s.blueMask; // the grey mask in a grey source
    if (d.IsGrey())
    {
        // These widen to 8 bits because the weight table is indexed by 8-bit values; the grey
        // shift then applies to the weighted sum, not to the source pixel.
        c->red = ExpandTo8(sr);
        c->green = ExpandTo8(sg);
        c->blue = ExpandTo8(sb);
        c->grey = PlaceFrom8(d.GetGreyMask());
    }
    else
    {
        c->red = AlignedShift(sr, d.redMask);
        c->green = AlignedShift(sg, d.greenMask);
        c->blue = AlignedShift(sb, d.blueMask);
    }
    c->alpha = AlignedShift(s.alphaMask, d.alphaMask);
    // A source without alpha becomes fully opaque: RGB565 to RGBA32 ORs 0xFF000000 into every
    // pixel.
    c->fillBits = s.alphaMask == 0 ? d.alphaMask : 0;
}

BlitRowFunction ChooseConvertRow(BlitConverter* c, int knownDestination, int knownSource, bool scale)
{
    // Returns before the shifts are computed, so a direct routine cannot rely on them being in the
    // converter.
    if (knownDestination >= 0 && knownSource >= 0)
        return scale ? GetDirectConvertScaleRow(knownDestination, knownSource)
                     : GetDirectConvertRow(knownDestination, knownSource);
    const BlitPixelFormat& d = c->destinationFormat;
    const BlitPixelFormat& s = c->sourceFormat;
    SetupConversionShifts(c, d, s);
    const int sb = (int)s.GetBytesPerPixel(), db = (int)d.GetBytesPerPixel();
    if (d.IsGrey())
        return scale ? ConvertRowToGreyFor<true>(sb, db) : ConvertRowToGreyFor<false>(sb, db);
    return scale ? ConvertRowFor<true>(sb, db) : ConvertRowFor<false>(sb, db);
}

// 16.16 step and start on one axis; computed in 64 bits so that sizes of
// 32768 and more do not overflow the shift.
void AxisStep(int64_t s, int64_t d, bool filter, uint32_t* step, uint32_t* start)
{
    if (!filter)
    {
        // Point sampling starts half a step in, at the middle of the first destination pixel.
        // Going from 4 pixels to 2, the step is 0x20000 and the start 0x10000, so columns 1 and 3
        // are read.
        const int64_t st = (s << 16) / d;
        *step = (uint32_t)st;
        *start = (uint32_t)(st / 2);
    }
    else if (d < s)
    {
        // The filter blends pixel i with i + 1, whose centres lie half a pixel further on, hence
        // the 0x8000 taken off. From 4 to 2 the start is 0x8000, an even blend of pixels 0 and 1.
        // The step is at least one pixel here, so the start cannot go negative.
        const int64_t st = (s << 16) / d;
        *step = (uint32_t)st;
        *start = (uint32_t)(st / 2 - 0x8000);
    }
    else
    {
        // Enlarging, or an unchanged axis, maps first pixel to first and last to last. From 2 to 4
        // the step is 0x10000 / 3 = 0x5555, and the last position, 0xFFFF, stays just short of
        // pixel 1. A single destination pixel would make the divisor zero, so 1 is used.
        const int64_t st = ((s << 16) - 0x10000) / (d == 1 ? 1 : d - 1);
        *step = (uint32_t)st;
        *start = 0;
    }
}

void SwapRows(uint8_t* a, uint8_t* b, size_t bytes)
{
    // Swapping in pieces of up to 256 bytes handles any row length without an allocation. The two
    // rows must not overlap.
    uint8_t buffer[256];
    while (bytes > 0)
    {
        const size_t n = std::min(bytes, sizeof(buffer));
        std::memcpy(buffer, a, n);
        std::memcpy(a, b, n);
        std::memcpy(b, buffer, n);
        a += n;
        b += n;
        bytes -= n;
    }
}
} // namespace

const uint32_t* GetGreyWeightTable()
{
    // Built on first use; a concurrent first caller waits for the whole table.
    static const GreyWeights s_Table;
    return s_Table.entries;
}

// Fills the converter for one combination of operations. Formats over 32 bits or under one byte,
// and combinations without a case, end with no row function chosen, which callers have to test
// for.
void SetupBlitConverter(BlitConverter* c, const BlitPixelFormat& destinationFormat, const BlitPixelFormat& sourceFormat,
                        uint32_t operations)
{
    *c = BlitConverter();
    const uint32_t db = destinationFormat.GetBytesPerPixel(), sb = sourceFormat.GetBytesPerPixel();
    // Besides refusing wide formats and the all-zero descriptor, this keeps both byte counts
    // within 1 to 4, the range the function tables are indexed by.
    if (destinationFormat.GetBitsPerPixel() > 32 || sourceFormat.GetBitsPerPixel() > 32 || db < 1 || sb < 1)
        return;
    c->destinationFormat = destinationFormat;
    c->sourceFormat = sourceFormat;
    c->operations = operations;
    const int knownDestination = FindKnownBlitFormat(destinationFormat);
    const int knownSource = FindKnownBlitFormat(sourceFormat);
    switch (operations)
    {
    // Point scaling moves whole pixels unchanged, so only their size matters, not their channels.
    case BlitOpScale:
        c->rowFunction = ScaleRowFor((int)sb);
        break;
    case BlitOpConvert:
        c->rowFunction = ChooseConvertRow(c, knownDestination, knownSource, false);
        break;
    case BlitOpConvert | BlitOpScale:
        c->rowFunction = ChooseConvertRow(c, knownDestination, knownSource, true);
        break;
    case BlitOpScale | BlitOpFilter:
    {
        // A known format may still have no direct filter routine; a null result falls through to
        // the generic setup.
        BlitRowFunction direct = knownSource >= 0 ? GetDirectFilterScaleRow(knownSource) : nullptr;
        if (direct)
        {
            c->rowFunction = direct;
            break;
        }
        // Filtering never changes the format, so the source masks serve both for widening and for
        // packing back.
        const BlitPixelFormat& f = sourceFormat;
        if (f.IsGrey())
            c->grey = ExpandTo8(f.GetGreyMask());
        else
        {
            c->red = ExpandTo8(f.redMask);
            c->green = ExpandTo8(f.greenMask);
            c->blue = ExpandTo8(f.blueMask);
        }
        c->alpha = ExpandTo8(f.alphaMask);
        c->rowFunction = sb == 4 && !f.IsGrey() && HasWholeByteChannels(f) ? &FilterScaleRowWholeBytes4
                                                                           : FilterScaleRowFor((int)sb, f.IsGrey());
        break;
    }
    default:
        break;
    }
}

// Blits the source onto the destination, converting when the formats differ. When sizes differ,
// the point and filter modes stretch the whole source over the whole destination; any other mode
// leaves the scale bits unset and handles just the area common to both, from the first row and
// column.
void BlitSurfaces(const BlitSurface& destination, const BlitSurface& source, int mode)
{
    GetGreyWeightTable();
    if (destination.IsEmpty() || source.IsEmpty())
        return;
    uint32_t operations = 0;
    if (!PixelFormatsEqual(destination.format, source.format))
        operations |= BlitOpConvert;
    if (destination.width != source.width || destination.height != source.height)
    {
        if (mode == BlitModePoint)
            operations |= BlitOpScale;
        else if (mode == BlitModeFilter)
            operations |= BlitOpScale | BlitOpFilter;
    }

    const int rows = std::min(destination.height, source.height);
    const int columns = std::min(destination.width, source.width);
    uint8_t* dst = static_cast<uint8_t*>(destination.data);
    const uint8_t* src = static_cast<const uint8_t*>(source.data);

    // Comes before the integer test, so surfaces of equal float formats can still be copied.
    // memmove allows source and destination to overlap within a row.
    if (operations == 0)
    {
        const size_t bytes = (size_t)columns * source.format.GetBytesPerPixel();
        for (int y = 0; y < rows; ++y, dst += destination.rowBytes, src += source.rowBytes)
            std::memmove(dst, src, bytes);
        return;
    }
    if (!destination.format.IsInteger() || !source.format.IsInteger())
    {
        ErrorString("Float blitting is not supported in the standalone player");
        return;
    }
    // The converting loops sample single pixels only, and SetupBlitConverter has no case for
    // converting with a filter. Dropping the bit turns such a blit into a point-sampled one
    // instead of one without a row function.
    if (operations & BlitOpConvert)
        operations &= ~(uint32_t)BlitOpFilter;
    // Source columns and rows are addressed as the integer part of a 16.16
    // position.
    if ((operations & BlitOpScale) && (source.width > 0xFFFF || source.height > 0xFFFF))
    {
        ErrorString("Image too large to scale (source larger than 65535 pixels)");
        return;
    }

    BlitConverter converter;
    SetupBlitConverter(&converter, destination.format, source.format, operations);
    if (!converter.rowFunction)
        return;

    BlitSpan span;
    span.sourceWidth = source.width;
    // Only a plain conversion gets here. Its generic loops index pixels directly and ignore the
    // start and step.
    if (!(operations & BlitOpScale))
    {
        span.count = columns;
        span.stepX = 0x10000;
        for (int y = 0; y < rows; ++y, dst += destination.rowBytes, src += source.rowBytes)
        {
            span.destination = dst;
            span.source = src;
            span.nextSource = src;
            converter.rowFunction(converter, span);
        }
        return;
    }

    const bool filter = (operations & BlitOpFilter) != 0;
    uint32_t stepY = 0, startY = 0;
    AxisStep(source.width, destination.width, filter, &span.stepX, &span.startX);
    AxisStep(source.height, destination.height, filter, &stepY, &startY);
    // Scaling covers the full destination, not the smaller common area used above.
    span.count = destination.width;
    uint32_t y = startY;
    for (int row = 0; row < destination.height; ++row, dst += destination.rowBytes, y += stepY)
    {
        const int index = (int)(y >> 16);
        // Widening before the multiplication keeps the offset of a large image from being computed
        // in int.
        const uint8_t* sourceRow = src + (ptrdiff_t)index * source.rowBytes;
        span.destination = dst;
        span.source = sourceRow;
        // The last source row is paired with itself, the vertical counterpart of the column clamp
        // in the filter.
        span.nextSource = index + 1 < source.height ? sourceRow + source.rowBytes : sourceRow;
        span.rowFraction = y & 0xFFFFu;
        converter.rowFunction(converter, span);
    }
}

// Fills a surface with one colour, given as four bytes that form a little-endian word with blue
// lowest, then green, red and alpha. Bit 0 of channels selects the colour or grey bits and bit 1
// the alpha bits; what is not selected keeps its old content.
void ClearSurface(const BlitSurface& surface, const void* colour, int channels)
{
    if (surface.IsEmpty())
        return;
    const BlitPixelFormat& f = surface.format;
    if (!f.IsInteger())
    {
        ErrorString("Clearing float images not supported in player");
        return;
    }
    const uint32_t bytes = f.GetBytesPerPixel();
    if (bytes < 1 || bytes > 4)
        return;
    uint32_t word;
    std::memcpy(&word, colour, 4);

    uint32_t writeMask = 0, value = 0;
    if (f.IsGrey())
    {
        writeMask = ((channels & 1) ? f.GetGreyMask() : 0) | ((channels & 2) ? f.alphaMask : 0);
        // The colour is reduced with the same weights as a grey conversion, so clearing and
        // converting agree on the level.
        const uint32_t grey = GreyOf(GetGreyWeightTable(), (word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF);
        value = Extract(PlaceFrom8(f.GetGreyMask()), grey) | Extract(PlaceFrom8(f.alphaMask), word >> 24);
    }
    else
    {
        writeMask = ((channels & 1) ? (f.redMask | f.greenMask | f.blueMask) : 0) | ((channels & 2) ? f.alphaMask : 0);
        // Treats the word as a source pixel with 8-bit channels. For RGB565, red moves right by 8
        // under mask 0xF800, so 0x80 becomes 0x8000.
        value = Extract(AlignedShift(0xFF0000u, f.redMask), word) | Extract(AlignedShift(0xFF00u, f.greenMask), word) |
                Extract(AlignedShift(0xFFu, f.blueMask), word) | Extract(AlignedShift(0xFF000000u, f.alphaMask), word);
    }
    // Clearing RGBA32 with channels 1 gives the write mask 0x00FFFFFF and keeps 0xFF000000, so the
    // stored alpha survives.
    value &= writeMask;
    const uint32_t keep = ~writeMask;

    uint8_t* row = static_cast<uint8_t*>(surface.data);
    for (int y = 0; y < surface.height; ++y, row += surface.rowBytes)
    {
        switch (bytes)
        {
        case 1:
            FillRowMasked<1>(row, surface.width, value, keep);
            break;
        case 2:
            FillRowMasked<2>(row, surface.width, value, keep);
            break;
        case 3:
            FillRowMasked<3>(row, surface.width, value, keep);
            break;
        default:
            FillRowMasked<4>(row, surface.width, value, keep);
            break;
        }
    }
}

// Reverses the row order in place by swapping from both ends inwards. Float and half formats are
// accepted, since bytes are moved without being interpreted; a format of no handled kind or size
// is left untouched.
void FlipSurfaceVertically(const BlitSurface& surface)
{
    if (surface.IsEmpty())
        return;
    const BlitPixelFormat& f = surface.format;
    const size_t pixelBytes = f.GetBytesPerPixel();
    size_t rowBytes = 0;
    // Evaluated left to right, the division and multiplication round the row down to a multiple of
    // 2 bytes, or of 4 for the float kind.
    if (f.flags & kBlitKindHalf)
        rowBytes = pixelBytes * surface.width / 2 * 2;
    else if (f.flags & kBlitKindFloat)
        rowBytes = pixelBytes * surface.width / 4 * 4;
    else if (f.IsInteger() && pixelBytes >= 1 && pixelBytes <= 4)
        rowBytes = pixelBytes * surface.width;
    else
        return;
    uint8_t* top = static_cast<uint8_t*>(surface.data);
    uint8_t* bottom = top + (ptrdiff_t)(surface.height - 1) * surface.rowBytes;
    // Stops when the indices meet, so the middle row of an odd height stays in place: with 3 rows
    // only 0 and 2 are swapped. Padding beyond the pixel bytes is not moved.
    for (int a = 0, b = surface.height - 1; a < b; ++a, --b, top += surface.rowBytes, bottom -= surface.rowBytes)
        SwapRows(top, bottom, rowBytes);
}
