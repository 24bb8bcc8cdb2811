/*
 * Checks the blitter's conversion and resampling loops against a slower model that works channel
 * by channel. Each format under test pairs a blitter descriptor with its model, built from the
 * same masks. Pixels are made as integers, stored as little-endian bytes, passed through the
 * blitter, then loaded back and compared with the model's result. Conversions run between distinct
 * listed formats, bilinear scaling within one format, and hand-worked cases pin down the rounding.
 * The last test has several threads start blitting at once.
 */
#include "Runtime/GfxDevice/Formats/ImageBlitter.h"
#include "Runtime/GfxDevice/Formats/KnownBlitFormats.h"
#include "Runtime/GfxDevice/Formats/TextureFormatNumbers.h"
#include "Tests/GfxDevice/Formats/BlitReference.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

namespace
{
// A format under test: the blitter's descriptor and the reference model.
struct TestFormat
{
    const char* name;
    BlitPixelFormat blit;
    blitref::Format ref;
    int filterBits; // the dedicated bilinear loop's weight bits, 0 for the generic loop
    // When set, bilinear scaling copies alpha from the upper left of the four source pixels
    // instead of mixing it.
    bool keepsAlpha;
};

// The masks go to both the descriptor and the model, so the two cannot describe different layouts.
// The bit count must be a multiple of eight, as the model works in whole bytes.
TestFormat Colour(const char* name, int bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a, int known, int filterBits,
                  bool keepsAlpha = false)
{
    TestFormat f;
    f.name = name;
    f.blit.InitColor(bits, r, g, b, a, kBlitKindInteger);
    f.ref = blitref::MakeColour(bits / 8, r, g, b, a, known);
    f.filterBits = filterBits;
    f.keepsAlpha = keepsAlpha;
    return f;
}

std::vector<TestFormat> KnownFormats()
{
    // The entries must stay in the order of the kKnownBlit constants, because the worked cases
    // index this list with them. R3G3B2 is listed but has no weight bits of its own, so its
    // bilinear scaling is held to the generic formula.
    return {
        Colour("R3G3B2", 8, 0xE0, 0x1C, 0x03, 0, kKnownBlitR3G3B2, 0),
        Colour("R5G6B5", 16, 0xF800, 0x07E0, 0x001F, 0, kKnownBlitR5G6B5, 5),
        Colour("R8G8B8", 24, 0xFF0000, 0xFF00, 0xFF, 0, kKnownBlitR8G8B8, 8),
        Colour("A1R5G5B5", 16, 0x7C00, 0x03E0, 0x001F, 0x8000, kKnownBlitA1R5G5B5, 5, true),
        Colour("A4R4G4B4", 16, 0x0F00, 0x00F0, 0x000F, 0xF000, kKnownBlitA4R4G4B4, 4),
        Colour("A8R8G8B8", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, kKnownBlitA8R8G8B8, 8),
    };
}

// Formats outside the list take the generic loops.
std::vector<TestFormat> GenericFormats()
{
    // The worked cases pick RGBA32 and RGBA4444 by position, 0 and 3, so new formats belong at the
    // end.
    std::vector<TestFormat> v = {
        Colour("RGBA32", 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u, -1, 0),
        Colour("RGB24", 24, 0xFF, 0xFF00, 0xFF0000, 0, -1, 0),
        Colour("ARGB32", 32, 0xFF00, 0xFF0000, 0xFF000000u, 0xFF, -1, 0),
        Colour("RGBA4444", 16, 0xF000, 0x0F00, 0x00F0, 0x000F, -1, 0),
    };
    TestFormat alpha8;
    alpha8.name = "Alpha8";
    // A grey mask of zero leaves alpha as the only channel.
    alpha8.blit.InitGrey(8, 0, 0xFF, kBlitKindInteger);
    alpha8.ref = blitref::MakeGrey(1, 0, 0xFF);
    alpha8.filterBits = 0;
    alpha8.keepsAlpha = false;
    v.push_back(alpha8);
    // Whole bytes with one left unused.
    v.push_back(Colour("RGBX32", 32, 0xFF, 0xFF00, 0xFF0000, 0, -1, 0));
    return v;
}

std::vector<uint32_t> RandomPixels(int count, int bytes, uint32_t seed)
{
    // A fixed seed repeats the same pixels on each run, so a failure can be reproduced.
    std::mt19937 rng(seed);
    std::vector<uint32_t> v(count);
    // Shifting a 32-bit one by 32 is undefined, so four-byte pixels get their mask written out.
    const uint32_t all = bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1u;
    for (int i = 0; i < count; ++i)
        v[i] = (uint32_t)rng() & all;
    // Edge values at the front: black, white, every bit alone.
    const uint32_t edges[] = {0, all, 0x80008000u & all, 0x7FFF7FFFu & all};
    // A short image takes as many edge values as fit: a 2x1 source holds just 0 and all bits set.
    for (size_t i = 0; i < 4 && i < v.size(); ++i)
        v[i] = edges[i];
    return v;
}

// One axis of the resampling positions in 16.16.
void AxisReference(int64_t s, int64_t d, bool filter, uint32_t* step, uint32_t* start)
{
    // Point sampling and shrinking step by s/d and start half a step in, at the centre of the
    // first target pixel. Filtering also backs up half a source pixel: 2 to 1 gives step 0x20000
    // and start 0x8000, midway between the two. Filtered growing maps the end pixels onto each
    // other instead: 2 to 4 steps by 0x10000 / 3 = 21845 from 0. The divisor is kept at 1 or more
    // for a target one pixel wide.
    if (!filter || d < s)
    {
        *step = (uint32_t)((s << 16) / d);
        *start = filter ? *step / 2 - 0x8000 : *step / 2;
    }
    else
    {
        *step = (uint32_t)(((s << 16) - 0x10000) / (d > 1 ? d - 1 : 1));
        *start = 0;
    }
}

// Bilinear reference on channel values: weightBits 0 is the generic loop (each
// channel widened or narrowed to 8 bits, 16-bit weights), otherwise the
// dedicated loop's weights in the channel's own units.
std::vector<uint32_t> FilterReference(const TestFormat& f, const std::vector<uint32_t>& src, int sw, int sh, int dw,
                                      int dh)
{
    const blitref::Format& r = f.ref;
    uint32_t stepX, startX, stepY, startY;
    AxisReference(sw, dw, true, &stepX, &startX);
    AxisReference(sh, dh, true, &stepY, &startY);
    const int bits = f.filterBits ? f.filterBits : 16;
    const uint32_t W = 1u << bits;
    std::vector<uint32_t> out(dw * dh);
    // Alpha must stay last, since the loop below recognises it by index 3.
    const blitref::Channel* channels[4] = {&r.r, &r.g, &r.b, &r.a};
    for (int yi = 0; yi < dh; ++yi)
    {
        const uint32_t y = startY + yi * stepY;
        // The neighbour is clamped to the last row, as the one to the right is to the last column,
        // so edge samples mix a pixel with itself rather than read outside the image.
        const int row = (int)(y >> 16), next = std::min(row + 1, sh - 1);
        // The dedicated loops keep only the top bits of the fraction: with 5 bits, 0x8000 becomes
        // 16 out of 32.
        const uint32_t fy = f.filterBits ? (y & 0xFFFF) >> (16 - bits) : (y & 0xFFFF);
        for (int xi = 0; xi < dw; ++xi)
        {
            const uint32_t x = startX + xi * stepX;
            const int i = (int)(x >> 16), i1 = std::min(i + 1, sw - 1);
            const uint32_t fx = f.filterBits ? (x >> (16 - bits)) & (W - 1) : (x & 0xFFFF);
            // Bits that belong to no channel stay zero, so the blitter is expected to write zero
            // into the unused byte of RGBX32.
            uint32_t pixel = 0;
            for (int c = 0; c < 4; ++c)
            {
                const blitref::Channel& ch = *channels[c];
                if (!ch.present())
                    continue;
                if (c == 3 && f.keepsAlpha)
                {
                    pixel |= blitref::Put(ch, blitref::Get(ch, src[row * sw + i]));
                    continue;
                }
                auto value = [&](uint32_t p)
                {
                    const uint32_t v = blitref::Get(ch, p);
                    return f.filterBits ? v : blitref::Align(v, ch.width, 8) & 0xFF;
                };
                // Each row is mixed and truncated before the rows are mixed together, and the
                // blitter must round in the same order. The weights add up to W, so even 255 with
                // 16-bit weights fits in 32 bits.
                const uint32_t top = (value(src[row * sw + i]) * (W - fx) + value(src[row * sw + i1]) * fx) >> bits;
                const uint32_t bottom =
                    (value(src[next * sw + i]) * (W - fx) + value(src[next * sw + i1]) * fx) >> bits;
                const uint32_t v = (top * (W - fy) + bottom * fy) >> bits;
                pixel |= blitref::Put(ch, f.filterBits ? v : blitref::Align(v, 8, ch.width));
            }
            out[yi * dw + xi] = pixel;
        }
    }
    return out;
}

std::vector<uint32_t> RunBlit(const TestFormat& d, const TestFormat& s, const std::vector<uint32_t>& src, int sw,
                              int sh, int dw, int dh, int mode)
{
    const int sb = s.ref.bytes, db = d.ref.bytes;
    // The target is filled with 0xCD and has four spare bytes, so a write just past the last pixel
    // changes a byte that can be checked.
    std::vector<uint8_t> srcBytes(sw * sh * sb), dstBytes(dw * dh * db + 4, 0xCD);
    for (int i = 0; i < sw * sh; ++i)
        blitref::Store(&srcBytes[i * sb], sb, src[i]);
    // The destination comes first. Rows are packed without padding, so the stride is the width
    // times the pixel size.
    BlitSurfaces(BlitSurface(dw, dh, dw * db, d.blit, dstBytes.data()),
                 BlitSurface(sw, sh, sw * sb, s.blit, srcBytes.data()), mode);
    EXPECT_EQ(0xCD, dstBytes[dw * dh * db]) << "wrote past the image";
    std::vector<uint32_t> out(dw * dh);
    for (int i = 0; i < dw * dh; ++i)
        out[i] = blitref::Load(&dstBytes[i * db], db);
    return out;
}
} // namespace

TEST(DirectBlitLoops, TheListMatchesTextureFormats)
{
    BlitPixelFormat f;
    GetBlitPixelFormat(&f, kTexFormatRGB565);
    EXPECT_EQ(kKnownBlitR5G6B5, FindKnownBlitFormat(f));
    GetBlitPixelFormat(&f, kTexFormatARGB4444);
    EXPECT_EQ(kKnownBlitA4R4G4B4, FindKnownBlitFormat(f));
    GetBlitPixelFormat(&f, kTexFormatBGRA32);
    EXPECT_EQ(kKnownBlitA8R8G8B8, FindKnownBlitFormat(f));
    // These texture formats are not on the list, and the search reports that as -1.
    for (int other : {1, 3, 4, 5, 6, 8, 13})
    {
        GetBlitPixelFormat(&f, other);
        EXPECT_EQ(-1, FindKnownBlitFormat(f)) << other;
    }
    // Each known format is found by its own descriptor, whatever the derived
    // words hold.
    for (const TestFormat& k : KnownFormats())
    {
        BlitPixelFormat copy = k.blit;
        copy.bitCounts = 0x12345678;
        EXPECT_EQ(k.ref.known, FindKnownBlitFormat(copy)) << k.name;
    }
}

// All 30 ordered pairs, unscaled (with every alignment phase of the two rows
// and odd lengths) and point-scaled, against the reference with the dedicated
// loops' alpha widening.
TEST(DirectBlitLoops, EveryPairConvertsLikeTheReference)
{
    const std::vector<TestFormat> formats = KnownFormats();
    for (const TestFormat& s : formats)
        for (const TestFormat& d : formats)
        {
            // The model's alpha widening applies between two distinct listed formats, so a format
            // is not paired with itself.
            if (s.ref.known == d.ref.known)
                continue;
            // 37 is one more than a multiple of four, so a loop that takes pixels in groups of two
            // or four has a remainder to finish.
            const int n = 37;
            const std::vector<uint32_t> values = RandomPixels(n, s.ref.bytes, 17 + s.ref.known * 8 + d.ref.known);
            for (int srcOffset = 0; srcOffset < 4; ++srcOffset)
                for (int dstOffset = 0; dstOffset < 4; ++dstOffset)
                {
                    // Eight spare bytes leave room for the largest offset of 3 and for a guard
                    // byte after the row.
                    std::vector<uint8_t> src(n * s.ref.bytes + 8), dst(n * d.ref.bytes + 8, 0xCD);
                    for (int i = 0; i < n; ++i)
                        blitref::Store(&src[srcOffset + i * s.ref.bytes], s.ref.bytes, values[i]);
                    BlitSurfaces(BlitSurface(n, 1, n * d.ref.bytes, d.blit, &dst[dstOffset]),
                                 BlitSurface(n, 1, n * s.ref.bytes, s.blit, &src[srcOffset]), 0);
                    // Bytes before the row must survive as well, in case a loop aligns its target
                    // by writing from an earlier address.
                    for (int i = 0; i < dstOffset; ++i)
                        ASSERT_EQ(0xCD, dst[i]);
                    ASSERT_EQ(0xCD, dst[dstOffset + n * d.ref.bytes]) << s.name << " -> " << d.name;
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ(blitref::Convert(d.ref, s.ref, values[i], true),
                                  blitref::Load(&dst[dstOffset + i * d.ref.bytes], d.ref.bytes))
                            << s.name << " -> " << d.name << " offsets " << srcOffset << "/" << dstOffset << " pixel "
                            << i;
                }
            // Point-scaled 37 -> 50 and 37 -> 20 pixels.
            for (int dw : {50, 20})
            {
                const std::vector<uint32_t> out = RunBlit(d, s, values, n, 1, dw, 1, BlitModePoint);
                uint32_t step, start;
                AxisReference(n, dw, false, &step, &start);
                // The top 16 bits of the position select the source pixel. For 37 to 50 the step
                // is 48496 and the start 24248, so target 1 reads pixel 72744 >> 16 = 1 and target
                // 49 reads pixel 36, the last.
                for (int i = 0; i < dw; ++i)
                    ASSERT_EQ(blitref::Convert(d.ref, s.ref, values[(start + i * step) >> 16], true), out[i])
                        << s.name << " -> " << d.name << " width " << dw << " pixel " << i;
            }
        }
}

TEST(DirectBlitLoops, WorkedAlphaCases)
{
    const std::vector<TestFormat> k = KnownFormats();
    const TestFormat &rgb888 = k[kKnownBlitR8G8B8], &argb1555 = k[kKnownBlitA1R5G5B5],
                     &argb4444 = k[kKnownBlitA4R4G4B4];
    // A single alpha bit is repeated to fill four, so 1 becomes 15 rather than the 8 that a plain
    // shift would give.
    EXPECT_EQ(0xF000u, RunBlit(argb4444, argb1555, {0x8000}, 1, 1, 1, 1, 0)[0]);
    // Clear alpha stays 0 while each colour channel narrows from 31 to 15.
    EXPECT_EQ(0x0FFFu, RunBlit(argb4444, argb1555, {0x7FFF}, 1, 1, 1, 1, 0)[0]);
    // A source without alpha converts to fully opaque.
    EXPECT_EQ(0x8000u, RunBlit(argb1555, rgb888, {0x000000}, 1, 1, 1, 1, 0)[0]);
    // Each pixel keeps its own alpha, whatever the alignment of the rows.
    for (int offset = 0; offset < 4; offset += 2)
    {
        // Two pixels, 0x0000 and 0x8000, sit between two bytes of padding on each side. The source
        // stays at offset 2 while the target moves between 0 and 2, so the rows are tried both in
        // and out of step.
        std::vector<uint8_t> src = {0, 0, 0x00, 0x00, 0x00, 0x80, 0, 0};
        std::vector<uint8_t> dst(8, 0xCD);
        BlitSurfaces(BlitSurface(2, 1, 4, argb4444.blit, &dst[offset]), BlitSurface(2, 1, 4, argb1555.blit, &src[2]),
                     0);
        EXPECT_EQ(0x0000u, blitref::Load(&dst[offset], 2));
        EXPECT_EQ(0xF000u, blitref::Load(&dst[offset + 2], 2));
    }
}

// Bilinear resampling within one format, dedicated and generic loops, against
// the per-channel formula on random images, growing and shrinking.
TEST(DirectBlitLoops, BilinearMatchesThePerChannelFormula)
{
    std::vector<TestFormat> formats = KnownFormats();
    for (const TestFormat& g : GenericFormats())
        formats.push_back(g);
    // Halvings as a mip chain makes them, in runs of four pixels and past
    // them, and of one row.
    const int sizes[][4] = {{2, 1, 4, 1}, {4, 4, 2, 2}, {5, 3, 9, 7},   {9, 7, 4, 3},
                            {1, 3, 6, 2}, {7, 1, 3, 5}, {22, 6, 11, 3}, {16, 2, 8, 1}};
    for (const TestFormat& f : formats)
        for (const auto& sz : sizes)
        {
            const std::vector<uint32_t> src = RandomPixels(sz[0] * sz[1], f.ref.bytes, 99 + sz[0] * 10 + sz[2]);
            const std::vector<uint32_t> out = RunBlit(f, f, src, sz[0], sz[1], sz[2], sz[3], BlitModeFilter);
            // Each axis chooses growing or shrinking for itself: 7x1 to 3x5 shrinks across and
            // grows down.
            const std::vector<uint32_t> expected = FilterReference(f, src, sz[0], sz[1], sz[2], sz[3]);
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_EQ(expected[i], out[i])
                    << f.name << " " << sz[0] << "x" << sz[1] << " -> " << sz[2] << "x" << sz[3] << " pixel " << i;
        }
}

TEST(DirectBlitLoops, WorkedBilinearCases)
{
    const std::vector<TestFormat> k = KnownFormats();
    const std::vector<TestFormat> g = GenericFormats();
    // 2 -> 4 of one channel 0 and 255: the same on both loops.
    const std::vector<uint32_t> bgra =
        RunBlit(k[kKnownBlitA8R8G8B8], k[kKnownBlitA8R8G8B8], {0, 0xFF}, 2, 1, 4, 1, BlitModeFilter);
    // Positions 0, 21845, 43690 and 65535 give 8-bit weights 0, 85, 170 and 255. 255 * 85 >> 8 is
    // 84, and the last sample ends at 254 because its position falls just short of the second
    // pixel.
    EXPECT_EQ((std::vector<uint32_t>{0, 84, 169, 254}), bgra);
    const std::vector<uint32_t> rgba = RunBlit(g[0], g[0], {0, 0xFF}, 2, 1, 4, 1, BlitModeFilter);
    // The 16-bit weights are finer, but truncation brings them to the same values: 255 * 21845 >>
    // 16 is also 84.
    EXPECT_EQ((std::vector<uint32_t>{0, 84, 169, 254}), rgba);
    // 2x2 -> 1x1 on the generic loop: 10, 20 over 30, 41 gives 25.
    EXPECT_EQ(25u, RunBlit(g[0], g[0], {10, 20, 30, 41}, 2, 2, 1, 1, BlitModeFilter)[0]);
    // 565 halving works in 5-bit units: red 0 and 31 give 15.
    const uint32_t red31 = 31u << 11;
    EXPECT_EQ(15u << 11,
              RunBlit(k[kKnownBlitR5G6B5], k[kKnownBlitR5G6B5], {0, red31, 0, red31}, 2, 2, 1, 1, BlitModeFilter)[0]);
    // Each generic channel is averaged on its own bits: in R4 G4 B4 A4, red 0
    // and 1 halve to 0 whatever green holds, and likewise green beside blue
    // and blue beside alpha.
    const struct
    {
        uint32_t a, b, halved;
    } alone[] = {{0x0000, 0x1000, 0x0000},
                 {0x0FFF, 0x1FFF, 0x0FFF},
                 {0xF0FF, 0xF1FF, 0xF0FF},
                 {0xFF0F, 0xFF1F, 0xFF0F},
                 {0x0000, 0x0010, 0x0000}};
    // Both rows are alike, so only the horizontal mix matters. Red 0 and 1 widen to 0 and 16,
    // average to 8, and narrow back to 0. A half carried over into the channel below would change
    // its bits.
    for (const auto& c : alone)
        EXPECT_EQ(c.halved, RunBlit(g[3], g[3], {c.a, c.b, c.a, c.b}, 2, 2, 1, 1, BlitModeFilter)[0])
            << std::hex << c.b;
    // A one-pixel-wide source repeats its pixel at any width.
    const std::vector<uint32_t> wide = RunBlit(g[0], g[0], {0x11223344u}, 1, 1, 5, 1, BlitModeFilter);
    // With one source pixel the step is zero and the right neighbour is the pixel itself, so its
    // value comes through exactly.
    EXPECT_EQ(std::vector<uint32_t>(5, 0x11223344u), wide);
}

TEST(DirectBlitLoops, FirstUseFromManyThreadsSeesWholeTables)
{
    // The one-time tables are built by whichever thread comes first; every
    // thread must see the finished ones.
    std::vector<std::thread> threads;
    // Each thread writes its own int. A vector of bool packs its elements into shared words, and
    // writing neighbours at once would be a data race.
    std::vector<int> ok(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [t, &ok]
            {
                BlitPixelFormat bgra, grey;
                GetBlitPixelFormat(&bgra, kTexFormatBGRA32);
                grey.InitGrey(8, 0xFF, 0, kBlitKindInteger);
                uint8_t white[4] = {255, 255, 255, 255}, out = 0;
                BlitSurfaces(BlitSurface(1, 1, 1, grey, &out), BlitSurface(1, 1, 4, bgra, white), 0);
                // White gives 254, not 255, because each weight is truncated on its own: 29 for
                // blue, 149 for green and 76 for red. The table entry packs the same three values,
                // blue lowest.
                ok[t] = out == 254 && FindKnownBlitFormat(bgra) == kKnownBlitA8R8G8B8 &&
                        GetGreyWeightTable()[255] == (29u | 149u << 8 | 76u << 16);
            });
    for (std::thread& t : threads)
        t.join();
    // Read only after the joins, so each result is complete, and a thread that failed shows as a 0
    // at its index.
    EXPECT_EQ(std::vector<int>(8, 1), ok);
}
