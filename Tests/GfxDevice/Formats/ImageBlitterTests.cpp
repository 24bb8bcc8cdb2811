/*
 * Runs the blitter, clear, flip and size helpers on small in-memory images and compares the bytes
 * they leave behind. Conversions are judged in two ways: against a separate reference model built
 * from channel masks, and against byte lists worked out by hand. Surfaces are views onto the
 * tests' own vectors, so each result is read straight from the destination vector after the call.
 * Destinations are usually filled with a marker byte first, so that a stray write or a missing one
 * shows up. Refusals are checked through captured console text together with an unchanged
 * destination.
 */
#include "Runtime/GfxDevice/Formats/ImageBlitter.h"
#include "Runtime/GfxDevice/Formats/ImageReference.h"
#include "Runtime/GfxDevice/Formats/KnownBlitFormats.h"
#include "Runtime/GfxDevice/Formats/TextureFormatNumbers.h"
#include "Tests/Core/Logging/ConsoleCapture.h"
#include "Tests/GfxDevice/Formats/BlitReference.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
// Each number here needs a case in ReferenceOf. Format 6, the float format, is absent because
// converting or scaling it is refused, which has its own test.
const int kImageFormats[] = {1, 2, 3, 4, 5, 7, 8, 13, 37};

// States the expected layout independently of GetBlitPixelFormat, so a wrong mask in the
// production table shows up as a mismatch. Colour masks are given in the order red, green, blue,
// alpha and apply to the pixel read as one little-endian word; format 5, with bytes A R G B,
// therefore has red at 0xFF00.
blitref::Format ReferenceOf(int textureFormat)
{
    switch (textureFormat)
    {
    case 1:
        return blitref::MakeGrey(1, 0, 0xFF);
    case 2:
        return blitref::MakeColour(2, 0x0F00, 0x00F0, 0x000F, 0xF000, kKnownBlitA4R4G4B4);
    case 3:
    // Both formats are expected to keep red in the lowest byte, so 8 must convert exactly as 3
    // does.
    case 8:
        return blitref::MakeColour(3, 0xFF, 0xFF00, 0xFF0000, 0);
    case 4:
        return blitref::MakeColour(4, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u);
    case 5:
        return blitref::MakeColour(4, 0xFF00, 0xFF0000, 0xFF000000u, 0xFF);
    case 7:
        return blitref::MakeColour(2, 0xF800, 0x07E0, 0x001F, 0, kKnownBlitR5G6B5);
    case 13:
        return blitref::MakeColour(2, 0xF000, 0x0F00, 0x00F0, 0x000F);
    case 37:
        return blitref::MakeColour(4, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, kKnownBlitA8R8G8B8);
    }
    // Reached only for a number without a case; the empty layout describes no real format, so
    // extend the switch together with kImageFormats.
    return blitref::Format();
}

// Edge values for a pixel of the given size: zero, all ones, each byte alone
// at its extremes, alternating bits, and a few fixed arbitrary values.
std::vector<uint32_t> EdgePixels(int bytes)
{
    // Four bytes are handled apart because shifting a 32-bit value by 32 is undefined. For three
    // bytes the shift gives 0x1000000 - 1 = 0xFFFFFF.
    const uint32_t all = bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1u;
    std::vector<uint32_t> v = {0,
                               all,
                               0x55555555u & all,
                               0xAAAAAAAAu & all,
                               0x12345678u & all,
                               0x89ABCDEFu & all,
                               0x80808080u & all,
                               0x7F7F7F7Fu & all,
                               0x01010101u & all};
    for (int b = 0; b < bytes; ++b)
    {
        // For two bytes and b = 1 this pair adds 0xFF00 and 0x00FF: one byte full with the rest
        // empty, then the reverse.
        v.push_back(0xFFu << (8 * b));
        v.push_back(all & ~(0xFFu << (8 * b)));
    }
    // Single bits expose a mask or shift that is off by one place. A two-byte format ends up with
    // 9 + 4 + 16 = 29 values, a four-byte one with 9 + 8 + 32 = 49.
    for (int bit = 0; bit < 8 * bytes; ++bit)
        v.push_back(1u << bit);
    return v;
}

// Packs the values without padding, pixel i at byte i * bytes, which is the row stride Surface
// assumes by default.
std::vector<uint8_t> PixelRow(const std::vector<uint32_t>& values, int bytes)
{
    std::vector<uint8_t> row(values.size() * bytes);
    for (size_t i = 0; i < values.size(); ++i)
        blitref::Store(&row[i * bytes], bytes, values[i]);
    return row;
}

// Wraps the vector without copying it, so the vector must outlive the surface and must not be
// resized meanwhile. A rowBytes of 0 means tightly packed rows: format 4 at width 3 gives 12.
BlitSurface Surface(int textureFormat, int width, int height, std::vector<uint8_t>& pixels, int rowBytes = 0)
{
    BlitPixelFormat f;
    GetBlitPixelFormat(&f, textureFormat);
    if (rowBytes == 0)
        rowBytes = width * (int)f.GetBytesPerPixel();
    return BlitSurface(width, height, rowBytes, f, pixels.data());
}
} // namespace

// Every pair of image formats, unscaled and point-scaled, on edge values:
// each destination pixel equals the reference conversion of its source.
TEST(ImageBlitter, EveryFormatPairConvertsLikeTheReference)
{
    for (int sf : kImageFormats)
        for (int df : kImageFormats)
        {
            const blitref::Format s = ReferenceOf(sf), d = ReferenceOf(df);
            // Two different tagged formats are expected to take a dedicated conversion, whose
            // results can differ from the generic one. White in format 2 becomes alpha 0xFF in
            // format 37 (both tagged) but alpha 0xF0 in format 4 (untagged).
            const bool direct = s.known >= 0 && d.known >= 0 && s.known != d.known;
            const std::vector<uint32_t> values = EdgePixels(s.bytes);
            std::vector<uint8_t> src = PixelRow(values, s.bytes);
            const int n = (int)values.size();
            for (int scale = 0; scale < 2; ++scale)
            {
                // Scaled: twice as wide, so every source pixel appears twice.
                const int dn = scale ? 2 * n : n;
                // The eight extra bytes lie behind the last pixel as a guard, so an overrun lands
                // in the vector and can be seen.
                std::vector<uint8_t> dst(dn * d.bytes + 8, 0xCD);
                BlitSurfaces(Surface(df, dn, 1, dst), Surface(sf, n, 1, src), scale ? BlitModePoint : BlitModeCopy);
                for (int i = 0; i < dn; ++i)
                {
                    const uint32_t p = values[scale ? i / 2 : i];
                    // An assertion, not an expectation: the first wrong pixel ends the test
                    // instead of printing every later mismatch across 81 format pairs.
                    ASSERT_EQ(blitref::Convert(d, s, p, direct), blitref::Load(&dst[i * d.bytes], d.bytes))
                        << "format " << sf << " -> " << df << " scale " << scale << " pixel 0x" << std::hex << p;
                }
                EXPECT_EQ(0xCD, dst[dn * d.bytes]) << "wrote past the row, " << sf << " -> " << df;
            }
        }
}

// None of the formats in kImageFormats has a grey channel, so the grey layouts are built by hand
// with InitGrey, which takes the pixel bits, the grey mask and the alpha mask.
TEST(ImageBlitter, GreyDestinationUsesTheWeightTable)
{
    BlitPixelFormat grey8;
    grey8.InitGrey(8, 0xFF, 0, kBlitKindInteger);
    BlitPixelFormat grey16a;
    grey16a.InitGrey(16, 0xFF00, 0x00FF, kBlitKindInteger);
    const blitref::Format refGrey8 = blitref::MakeGrey(1, 0xFF, 0), refGrey16a = blitref::MakeGrey(2, 0xFF00, 0xFF);

    const uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
    uint8_t out = 0;
    BlitPixelFormat rgb24;
    GetBlitPixelFormat(&rgb24, kTexFormatRGB24);
    // White is expected to give 254 rather than 255, so the grey result must not be assumed to
    // reach full scale. The cast drops const only because the surface holds a writable pointer;
    // the source is just read.
    BlitSurfaces(BlitSurface(1, 1, 1, grey8, &out), BlitSurface(1, 1, 3, rgb24, (void*)white), 0);
    EXPECT_EQ(254, out);
    BlitSurfaces(BlitSurface(1, 1, 1, grey8, &out), BlitSurface(1, 1, 3, rgb24, (void*)black), 0);
    EXPECT_EQ(0, out);

    for (int sf : kImageFormats)
    {
        const blitref::Format s = ReferenceOf(sf);
        const std::vector<uint32_t> values = EdgePixels(s.bytes);
        std::vector<uint8_t> src = PixelRow(values, s.bytes);
        const int n = (int)values.size();
        std::vector<uint8_t> g8(n), g16(2 * n);
        // The strides are spelled out because these layouts have no texture format number for
        // Surface to look up: n bytes for one-byte pixels, 2 * n for two-byte ones.
        BlitSurfaces(BlitSurface(n, 1, n, grey8, g8.data()), Surface(sf, n, 1, src), 0);
        BlitSurfaces(BlitSurface(n, 1, 2 * n, grey16a, g16.data()), Surface(sf, n, 1, src), 0);
        for (int i = 0; i < n; ++i)
        {
            // The last argument is false since a hand-built grey layout carries no tag and so has
            // no dedicated conversion.
            EXPECT_EQ(blitref::Convert(refGrey8, s, values[i], false), g8[i]) << sf << " 0x" << std::hex << values[i];
            EXPECT_EQ(blitref::Convert(refGrey16a, s, values[i], false), blitref::Load(&g16[2 * i], 2))
                << sf << " 0x" << std::hex << values[i];
        }
    }
}

// The worked values: (source format, source bytes, destination format,
// expected destination bytes).
TEST(ImageBlitter, WorkedConversions)
{
    struct Case
    {
        int from;
        std::vector<uint8_t> source;
        int to;
        std::vector<uint8_t> expected;
    };
    // Bytes are in memory order, so 16-bit pixels appear low byte first. In the third row 565
    // white has five set bits for red, shifted up by 3 to 0xF8, and six for green, shifted up by 2
    // to 0xFC. In the row from 37 to 2, alpha 0xB7 keeps its top nibble 0xB in bits 12 to 15,
    // giving word 0xB000 and bytes 00 B0.
    const Case cases[] = {
        {2, {0xFF, 0xFF}, 4, {0xF0, 0xF0, 0xF0, 0xF0}},             // generic: every nibble to 0xF0
        {2, {0xFF, 0xFF}, 37, {0xF0, 0xF0, 0xF0, 0xFF}},            // dedicated: alpha nibble repeated
        {7, {0xFF, 0xFF}, 37, {0xF8, 0xFC, 0xF8, 0xFF}},            // 565 white, no bit replication
        {3, {0x11, 0x22, 0x33}, 4, {0x11, 0x22, 0x33, 0xFF}},       // no source alpha: opaque
        {4, {0x11, 0x22, 0x33, 0x44}, 3, {0x11, 0x22, 0x33}},       // alpha dropped
        {1, {0x80}, 4, {0x00, 0x00, 0x00, 0x80}},                   // alpha-only source
        {4, {0x11, 0x22, 0x33, 0x44}, 1, {0x44}},                   // keeps the alpha byte
        {3, {0x11, 0x22, 0x33}, 1, {0xFF}},                         // no source alpha
        {5, {0x44, 0x11, 0x22, 0x33}, 4, {0x11, 0x22, 0x33, 0x44}}, // ARGB bytes to RGBA
        {37, {0x33, 0x22, 0x11, 0x44}, 4, {0x11, 0x22, 0x33, 0x44}},
        {37, {0x00, 0x00, 0x00, 0xB7}, 2, {0x00, 0xB0}}, // dedicated: top four alpha bits
        {4, {0x12, 0x34, 0x56, 0x78}, 13, {0x57, 0x13}}, // R4 G4 B4 A4 word 0x1357
    };
    for (const Case& c : cases)
    {
        // Surface needs a writable vector and the case is const, hence the copy.
        std::vector<uint8_t> src = c.source;
        std::vector<uint8_t> dst(c.expected.size(), 0xCD);
        BlitSurfaces(Surface(c.to, 1, 1, dst), Surface(c.from, 1, 1, src), 0);
        EXPECT_EQ(c.expected, dst) << c.from << " -> " << c.to;
    }
    // The same with scaling: BGRA32 into format 2 keeps the top alpha bits.
    std::vector<uint8_t> src = {0, 0, 0, 0xB7, 0, 0, 0, 0x48};
    std::vector<uint8_t> dst(8);
    // Two pixels stretch to four, so each appears twice: 0xB7 becomes 0xB0 and 0x48 becomes 0x40.
    // No value between the two appears, although the filter mode was asked for.
    BlitSurfaces(Surface(2, 4, 1, dst), Surface(37, 2, 1, src), BlitModeFilter);
    EXPECT_EQ((std::vector<uint8_t>{0, 0xB0, 0, 0xB0, 0, 0x40, 0, 0x40}), dst);
}

TEST(ImageBlitter, CopyWithoutScalingTouchesOnlyTheOverlap)
{
    // Equal formats and sizes copy bytes, also for the float format.
    std::vector<uint8_t> f(2 * 2 * 16), g(2 * 2 * 16, 0);
    // Because 7 is odd, the 64 products differ modulo 256, so no two bytes are equal and a shifted
    // copy cannot pass.
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = (uint8_t)(i * 7 + 1);
    BlitSurfaces(Surface(6, 2, 2, g), Surface(6, 2, 2, f), 0);
    EXPECT_EQ(f, g);

    // 3x3 source into a 2x2 destination: its top-left rectangle.
    std::vector<uint8_t> src(9 * 3);
    // Each byte holds its own offset, so the expected list reads as source positions: the second
    // row starts at 9, the source stride, not at 6.
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = (uint8_t)i;
    std::vector<uint8_t> small(4 * 3, 0xEE);
    BlitSurfaces(Surface(3, 2, 2, small), Surface(3, 3, 3, src), 0);
    EXPECT_EQ((std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 14}), small);

    // 2x2 source into a 3x3 destination: the rest keeps its bytes.
    std::vector<uint8_t> big(9 * 3, 0xEE);
    std::vector<uint8_t> src2(small);
    BlitSurfaces(Surface(3, 3, 3, big), Surface(3, 2, 2, src2), 0);
    std::vector<uint8_t> expected(9 * 3, 0xEE);
    // Two rows of two 3-byte pixels move from stride 6 to stride 9; the third column and the third
    // row keep 0xEE.
    for (int y = 0; y < 2; ++y)
        for (int b = 0; b < 6; ++b)
            expected[y * 9 + b] = src2[y * 6 + b];
    EXPECT_EQ(expected, big);

    // A row stride wider than the pixels: only the pixels are written.
    std::vector<uint8_t> padded(2 * 8, 0xEE);
    // The source is the 3x3 image seen as one pixel per row with stride 9, so the rows start at
    // bytes 0 and 9. Four of each eight destination bytes are pixel, the other four padding.
    BlitSurfaces(Surface(4, 1, 2, padded, 8), Surface(3, 1, 2, src, 9), 0);
    EXPECT_EQ((std::vector<uint8_t>{0, 1, 2, 0xFF, 0xEE, 0xEE, 0xEE, 0xEE, 9, 10, 11, 0xFF, 0xEE, 0xEE, 0xEE, 0xEE}),
              padded);
}

TEST(ImageBlitter, PointSamplingPicksSourceColumns)
{
    std::vector<uint8_t> two = {10, 20};
    std::vector<uint8_t> four(4);
    BlitSurfaces(Surface(1, 4, 1, four), Surface(1, 2, 1, two), BlitModePoint);
    EXPECT_EQ((std::vector<uint8_t>{10, 10, 20, 20}), four);

    std::vector<uint8_t> three = {10, 20, 30}, out(2);
    // Samples are taken from the middle of each step. The step is 3 / 2 = 1.5, so the positions
    // are 0.75 and 2.25, that is columns 0 and 2. Starting at 0 would pick column 1 for the second
    // pixel.
    BlitSurfaces(Surface(1, 2, 1, out), Surface(1, 3, 1, three), BlitModePoint);
    EXPECT_EQ((std::vector<uint8_t>{10, 30}), out);

    // Different formats in mode 2 are point-sampled, not filtered.
    std::vector<uint8_t> rgb = {0, 0, 0, 255, 255, 255};
    std::vector<uint8_t> rgba(4 * 4);
    BlitSurfaces(Surface(4, 4, 1, rgba), Surface(3, 2, 1, rgb), BlitModeFilter);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255}), rgba);

    // Mode 0 never resamples; an unknown mode acts as mode 0.
    std::vector<uint8_t> kept(4, 0xEE);
    // The two overlapping pixels are copied and the other two stay, where a scaling mode would
    // have filled all four.
    BlitSurfaces(Surface(1, 4, 1, kept), Surface(1, 2, 1, two), 7);
    EXPECT_EQ((std::vector<uint8_t>{10, 20, 0xEE, 0xEE}), kept);
}

// Sizes whose 16.16 step needs more than 32 bits before the division.
TEST(ImageBlitter, ScalingLargeSourcesComputesStepsInAWiderType)
{
    // 40000 * 65536 is 2,621,440,000, above the signed 32-bit maximum of 2,147,483,647. Divided by
    // the width of 2 the step fits again: 20000 columns, sampled at 10000 and 30000.
    const int width = 40000;
    std::vector<uint8_t> wide(width);
    // The remainder by 251 makes neighbouring columns differ, so being one column off fails. The
    // two expected values are 211 and 131.
    for (int i = 0; i < width; ++i)
        wide[i] = (uint8_t)(i % 251);
    std::vector<uint8_t> out(2);
    BlitSurfaces(Surface(1, 2, 1, out), Surface(1, width, 1, wide), BlitModePoint);
    EXPECT_EQ(wide[10000], out[0]);
    EXPECT_EQ(wide[30000], out[1]);

    // Columns past 65535 cannot be addressed in 16.16: refused with an error.
    std::vector<uint8_t> tooWide(70000, 1);
    std::vector<uint8_t> kept(2, 0xEE);
    ConsoleCapture capture;
    BlitSurfaces(Surface(1, 2, 1, kept), Surface(1, 70000, 1, tooWide), BlitModePoint);
    EXPECT_EQ((std::vector<uint8_t>{0xEE, 0xEE}), kept);
    EXPECT_TRUE(capture.Contains("Image too large to scale"));
}

// The first call changes only the format and the second only the size; either is enough for a
// refusal, while an equal-size float copy is allowed.
TEST(ImageBlitter, FloatFormatsRefuseConversionAndScaling)
{
    std::vector<uint8_t> f(4 * 16, 0x3F), rgba(4 * 4, 0xEE), f2(8 * 16, 0xEE);
    ConsoleCapture capture;
    BlitSurfaces(Surface(4, 4, 1, rgba), Surface(6, 4, 1, f), 0);
    EXPECT_EQ(std::vector<uint8_t>(16, 0xEE), rgba);
    EXPECT_TRUE(capture.Contains("Float blitting is not supported in the standalone player"));
    // Without clearing, the first message would satisfy the second check too.
    capture.Clear();
    BlitSurfaces(Surface(6, 8, 1, f2), Surface(6, 4, 1, f), BlitModeFilter);
    EXPECT_EQ(std::vector<uint8_t>(8 * 16, 0xEE), f2);
    EXPECT_TRUE(capture.Contains("Float blitting is not supported in the standalone player"));
}

TEST(ImageBlitter, EmptySurfacesAreLeftAlone)
{
    std::vector<uint8_t> src = {1, 2, 3, 4}, dst(4, 0xEE);
    ConsoleCapture capture;
    BlitSurfaces(Surface(4, 0, 1, dst), Surface(4, 1, 1, src), 0);
    // This source is also a float image, whose conversion is normally refused with a message. The
    // empty console text at the end shows that emptiness is tested before the format.
    BlitSurfaces(Surface(4, 1, 1, dst), Surface(6, 1, 0, src), 0);
    // Width and height stay 1, so the null pointer alone has to stop the blit.
    BlitSurface nullData = Surface(4, 1, 1, src);
    nullData.data = nullptr;
    BlitSurfaces(Surface(4, 1, 1, dst), nullData, 0);
    EXPECT_EQ(std::vector<uint8_t>(4, 0xEE), dst);
    EXPECT_EQ("", capture.Text());
}

// In the channel argument bit 0 selects colour and bit 1 alpha: 1 keeps the old alpha, 2 keeps the
// old colour, 3 writes both and 0 writes nothing.
TEST(ImageBlitter, ClearWritesTheSelectedChannelsOnly)
{
    const uint8_t colour[4] = {0x33, 0x22, 0x11, 0x99}; // blue, green, red, alpha
    struct Case
    {
        int format;
        int channels;
        std::vector<uint8_t> before;
        std::vector<uint8_t> after;
    };
    // A selected channel that the format lacks changes nothing, as for alpha in format 3 or colour
    // in format 1. For packed pixels the old word is merged: in format 2, 0x1234 takes the top
    // nibble of alpha 0x99 and becomes 0x9234; in format 13, 0x000F takes nibbles 1, 2, 3 and
    // keeps its alpha, giving 0x123F.
    const Case cases[] = {
        {3, 3, {1, 2, 3, 4, 5, 6}, {0x11, 0x22, 0x33, 0x11, 0x22, 0x33}},
        {3, 2, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {4, 1, {1, 2, 3, 4}, {0x11, 0x22, 0x33, 4}},
        {4, 0, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {4, 2, {1, 2, 3, 4}, {1, 2, 3, 0x99}},
        {5, 3, {1, 2, 3, 4}, {0x99, 0x11, 0x22, 0x33}},
        {37, 3, {1, 2, 3, 4}, {0x33, 0x22, 0x11, 0x99}},
        {1, 1, {7, 8}, {7, 8}},
        {1, 2, {7, 8}, {0x99, 0x99}},
        {7, 1, {0, 0}, {0x06, 0x11}}, // red 0x11 >> 3, green 0x22 >> 2, blue 0x33 >> 3: 0x1106
        {2, 2, {0x34, 0x12}, {0x34, 0x92}},
        {13, 1, {0x0F, 0x00}, {0x3F, 0x12}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> pixels = c.before;
        const int bytes = GetBytesFromTextureFormat(c.format);
        ClearSurface(Surface(c.format, (int)pixels.size() / bytes, 1, pixels), colour, c.channels);
        EXPECT_EQ(c.after, pixels) << "format " << c.format << " channels " << c.channels;
    }

    // A grey format with a grey mask: the weighted grey of the colour.
    BlitPixelFormat grey;
    grey.InitGrey(16, 0x00FF, 0xFF00, kBlitKindInteger);
    const uint8_t white[4] = {255, 255, 255, 0x40};
    uint8_t g[2] = {0, 0};
    // Grey sits in the low byte and alpha in the high one, so g[0] gets the same 254 for white as
    // a blit does and g[1] gets the alpha unchanged.
    ClearSurface(BlitSurface(1, 1, 2, grey, g), white, 3);
    EXPECT_EQ(254, g[0]);
    EXPECT_EQ(0x40, g[1]);

    // Float images are refused.
    std::vector<uint8_t> f(16, 0xEE);
    ConsoleCapture capture;
    ClearSurface(Surface(6, 1, 1, f), colour, 3);
    EXPECT_EQ(std::vector<uint8_t>(16, 0xEE), f);
    EXPECT_TRUE(capture.Contains("Clearing float images not supported in player"));
}

TEST(ImageBlitter, ClearImageTakesTheColourAsRGBA)
{
    std::vector<uint8_t> pixels(3 * 2, 0);
    // ClearSurface takes its bytes blue first while ColorRGBA32 is built red first, so the order
    // has to be turned round on the way. Format 3 has no alpha, so 0x44 leaves no trace.
    ClearImage(ImageReference(3, 2, 1, 6, pixels.data()), ColorRGBA32(0x11, 0x22, 0x33, 0x44), 3);
    EXPECT_EQ((std::vector<uint8_t>{0x11, 0x22, 0x33, 0x11, 0x22, 0x33}), pixels);
}

TEST(ImageBlitter, FlipReversesRows)
{
    std::vector<uint8_t> one = {1, 2, 3};
    FlipSurfaceVertically(Surface(3, 1, 1, one));
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), one);

    // With an odd row count the middle row, bytes 3 and 4, must stay where it is.
    std::vector<uint8_t> three = {1, 2, 3, 4, 5, 6};
    FlipSurfaceVertically(Surface(7, 1, 3, three));
    EXPECT_EQ((std::vector<uint8_t>{5, 6, 3, 4, 1, 2}), three);

    // Float rows (16 bytes per pixel) and a stride wider than the pixels.
    std::vector<uint8_t> f(2 * 20);
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = (uint8_t)i;
    std::vector<uint8_t> expected = f;
    // Only the 16 pixel bytes of each 20-byte row change places; bytes 16 to 19 and 36 to 39 are
    // padding and stay with their row position.
    std::copy(f.begin(), f.begin() + 16, expected.begin() + 20);
    std::copy(f.begin() + 20, f.begin() + 36, expected.begin());
    FlipSurfaceVertically(Surface(6, 1, 2, f, 20));
    EXPECT_EQ(expected, f);

    // Through the image view, four rows of RGBA32.
    std::vector<uint8_t> img(4 * 4);
    for (int r = 0; r < 4; ++r)
        std::fill(img.begin() + r * 4, img.begin() + r * 4 + 4, (uint8_t)r);
    FlipImage(ImageReference(4, 1, 4, 4, img.data()));
    EXPECT_EQ((std::vector<uint8_t>{3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0}), img);
}

// A null data pointer is how a view says that it cannot be blitted; format 12, format 9 and a zero
// width all lead to it, even though a valid pointer was passed in.
TEST(ImageBlitter, ImageViewsCarryDataOnlyForPixelFormats)
{
    uint8_t byte = 0;
    EXPECT_EQ(&byte, ImageReference(37, 1, 1, 4, &byte).data);
    EXPECT_EQ(nullptr, ImageReference(12, 4, 4, 0, &byte).data);
    EXPECT_EQ(nullptr, ImageReference(9, 1, 1, 2, &byte).data);
    EXPECT_EQ(nullptr, ImageReference(4, 0, 1, 4, &byte).data);
    // A blit from a view without data leaves the destination alone.
    std::vector<uint8_t> dst(4, 0xEE);
    BlitImage(ImageReference(4, 1, 1, 4, dst.data()), ImageReference(12, 4, 4, 0, &byte), 0);
    EXPECT_EQ(std::vector<uint8_t>(4, 0xEE), dst);
}

// Block formats round up to whole blocks: 6x6 in DXT5 is 2 x 2 blocks of 16 bytes, and one DXT1
// texel still costs 8. The PVRTC sizes have a floor of 32 bytes. The clamped case would need 65536
// * 65536 * 4 = 2^34 bytes.
TEST(TextureFormatSizes, ImageAndRowSizes)
{
    EXPECT_EQ(40, RowBytesForFormat(10, 37));
    EXPECT_EQ(0, RowBytesForFormat(10, 12));
    EXPECT_EQ(8, GetImageSize(1, 1, kTexFormatDXT1));
    EXPECT_EQ(16 * 2 * 2, GetImageSize(6, 6, kTexFormatDXT5));
    EXPECT_EQ(32, GetImageSize(1, 1, kTexFormatPVRTC_RGB2));
    EXPECT_EQ(32, GetImageSize(1, 1, kTexFormatPVRTC_RGBA4));
    EXPECT_EQ(32, GetImageSize(6, 6, 45));
    EXPECT_EQ(8, GetImageSize(2, 2, kTexFormatETC_RGB4));
    EXPECT_EQ(16 * 4, GetImageSize(16, 16, 51)); // ASTC 8x8
    EXPECT_EQ(0, GetImageSize(64, 64, 39));
    EXPECT_EQ(3 * 5 * 7, GetImageSize(5, 7, kTexFormatRGB24));
    EXPECT_EQ(16 * 4, GetImageSize(2, 2, kTexFormatARGBFloat));
    // Sizes beyond the int32 range are clamped, not wrapped.
    EXPECT_EQ(INT32_MAX, GetImageSize(65536, 65536, kTexFormatRGBA32));
}
