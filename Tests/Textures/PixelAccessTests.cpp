/*
 * Runs the free pixel functions and the DXT decoder on small hand-built byte arrays, so expected
 * values can be worked out by hand. Bytes folds a pixel read back into one number and SolidDXT1
 * builds single-colour blocks whose position in an image can then be told from the colour.
 * Refusals are checked from two sides: the console text caught by a ConsoleCapture, and the return
 * value or the bytes left unchanged. The capture has to be constructed before the call whose
 * message it looks for.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/DXTDecoder.h"
#include "Runtime/Textures/PixelAccess.h"
#include "Tests/Core/Logging/ConsoleCapture.h"

namespace
{
// Puts red in the top byte and alpha in the lowest, so an expected literal reads in channel order
// whatever the machine's byte order: r 1, g 2, b 3, a 4 gives 0x01020304.
uint32_t Bytes(const ColorRGBA32& c)
{
    // The casts come before the shifts because a uint8_t promotes to signed int, and a red of 128
    // or more shifted by 24 would not fit in one.
    return uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | c.a;
}

// A DXT1 block of one opaque 565 colour.
void SolidDXT1(uint8_t* block, uint16_t color)
{
    // The endpoint is stored low byte first: 0xF800 becomes 0x00, 0xF8.
    block[0] = uint8_t(color), block[1] = uint8_t(color >> 8);
    block[2] = 0, block[3] = 0; // c0 > c1: four-colour mode, index 0 everywhere
    // Four bytes hold sixteen two-bit indices, and zero selects c0 for each pixel.
    std::memset(block + 4, 0, 4);
}
} // namespace

// Table-driven: stored bytes against the colour read, then a colour against the bytes written. The
// set of writable formats is smaller than the readable one, which the last part pins down.
TEST(PixelAccessTest, EachFormatReadsAndWritesItsLayout)
{
    struct Case
    {
        int format;
        std::vector<uint8_t> stored;
        uint32_t read; // 0xRRGGBBAA
    };
    // Sixteen-bit formats are stored low byte first, so {0x21, 0x43} is 0x4321. As ARGB4444 that
    // is a 4, r 3, g 2, b 1; green and alpha sit in high nibbles and read 0x20 and 0x40, red and
    // blue sit in low nibbles and read 0x33 and 0x11.
    const Case reads[] = {
        {kTexFormatAlpha8, {0x40}, 0xFFFFFF40},
        {kTexFormatARGB4444, {0xFF, 0xFF}, 0xFFF0FFF0}, // the high nibbles stay, the low ones widen
        {kTexFormatARGB4444, {0x21, 0x43}, 0x33201140},
        {kTexFormatRGBA4444, {0x21, 0x43}, 0x40332011},
        {kTexFormatRGB24, {1, 2, 3}, 0x010203FF},
        {kTexFormatRGBA32, {1, 2, 3, 4}, 0x01020304},
        {kTexFormatARGB32, {4, 1, 2, 3}, 0x01020304},
        {kTexFormatBGRA32, {3, 2, 1, 4}, 0x01020304},
        {kTexFormatRGB565, {0xFF, 0xFF}, 0xFFFFFFFF},
        {kTexFormatRGB565, {0x00, 0xF8}, 0xFF0000FF},
    };
    for (const Case& c : reads)
    {
        // The loop shares one assertion line, so the format number in the trace tells which row
        // failed.
        SCOPED_TRACE(c.format);
        EXPECT_EQ(c.read, Bytes(GetImagePixel(c.stored.data(), 1, 1, c.format, 0, 0, true)));
    }

    // Writes: 1.5 -> 255, -0.2 -> 0, 0.5 -> 128; RGB565 by 31/63.
    const ColorRGBAf colour(1.5f, -0.2f, 0.5f, 0.25f);
    // Alpha 0.25 * 255 = 63.75 rounds to 64. For RGB565, 31 << 11 | 16 is 0xF810, stored as 0x10,
    // 0xF8.
    struct Write
    {
        int format;
        std::vector<uint8_t> expected;
    } writes[] = {
        {kTexFormatAlpha8, {64}},
        {kTexFormatRGB24, {255, 0, 128}},
        {kTexFormatRGBA32, {255, 0, 128, 64}},
        {kTexFormatARGB32, {64, 255, 0, 128}},
        {kTexFormatRGB565, {0x10, 0xF8}}, // r 31, g 0, b 16
    };
    for (const Write& w : writes)
    {
        SCOPED_TRACE(w.format);
        // The 0xAA filler occurs in no expected value, so a byte the write skipped shows up as a
        // mismatch.
        std::vector<uint8_t> pixel(w.expected.size(), 0xAA);
        SetImagePixel(pixel.data(), 1, 1, w.format, 0, 0, true, colour);
        EXPECT_EQ(w.expected, pixel);
    }

    // ARGB4444 can be read but not written: the buffer must keep its 7.
    ConsoleCapture console;
    uint8_t pixel[2] = {7, 7};
    SetImagePixel(pixel, 1, 1, kTexFormatARGB4444, 0, 0, true, colour);
    EXPECT_EQ(7, pixel[0]);
    EXPECT_TRUE(console.Contains("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"));
    // A refused read still returns a colour, opaque white. Its message names more formats than the
    // write message, since BGRA32 and DXT can only be read.
    EXPECT_EQ(0xFFFFFFFFu, Bytes(GetImagePixel(pixel, 1, 1, kTexFormatPVRTC_RGB4, 0, 0, true)));
    EXPECT_TRUE(console.Contains("needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8 or DXT"));
}

// The last argument picks the mode: false wraps, true clamps. Distinct values in the row identify
// which column was really read.
TEST(PixelAccessTest, AddressingWrapsOrClamps)
{
    const uint8_t row[4] = {10, 20, 30, 40};
    EXPECT_EQ(40, GetImagePixel(row, 4, 1, kTexFormatAlpha8, -1, 0, false).a);
    EXPECT_EQ(10, GetImagePixel(row, 4, 1, kTexFormatAlpha8, -1, 0, true).a);
    // Wrapping takes 9 modulo 4 = 1, hence 20.
    EXPECT_EQ(20, GetImagePixel(row, 4, 1, kTexFormatAlpha8, 9, 0, false).a);
    // Both coordinates are clamped: (9, 3) becomes (3, 0) in this image of one row.
    EXPECT_EQ(40, GetImagePixel(row, 4, 1, kTexFormatAlpha8, 9, 3, true).a);
    // In C++ -6 % 4 is -2, so wrapping has to add the width back to reach column 2.
    EXPECT_EQ(30, GetImagePixel(row, 4, 1, kTexFormatAlpha8, -6, 0, false).a);
}

// Coordinates are scaled by the image size without a half-texel shift, so u = 0 hits texel 0
// exactly.
TEST(PixelAccessTest, BilinearSamples)
{
    const uint8_t pixels[8] = {0, 0, 0, 0, 200, 100, 50, 255};
    ColorRGBAf at0 = GetImagePixelBilinear(pixels, 2, 1, kTexFormatRGBA32, true, 0, 0);
    EXPECT_FLOAT_EQ(0, at0.r);
    // u = 0.25 on a width of 2 is position 0.5, halfway between the texels: red (0 + 200) / 2 =
    // 100, alpha 127.5.
    ColorRGBAf half = GetImagePixelBilinear(pixels, 2, 1, kTexFormatRGBA32, true, 0.5f / 2, 0);
    EXPECT_NEAR(100.0f / 255, half.r, 1e-5);
    EXPECT_NEAR(127.5f / 255, half.a, 1e-5);
    ConsoleCapture console;
    // GetImagePixel reads RGB565, but the bilinear sampler refuses it and returns white.
    ColorRGBAf refused = GetImagePixelBilinear(pixels, 1, 1, kTexFormatRGB565, true, 0, 0);
    EXPECT_FLOAT_EQ(1, refused.r);
    EXPECT_TRUE(console.Contains("Alpha8 or DXT"));
}

// Block copies must reject a bad request as a whole. A single write before the check would leave a
// non-zero byte in the image compared after the loop.
TEST(PixelAccessTest, RectanglesAreCheckedBeforeAnyAccess)
{
    std::vector<uint8_t> image(4 * 4 * 4, 0);
    std::vector<ColorRGBAf> colors(16, ColorRGBAf(1, 0, 0, 1));
    // The first row is wrong in both format and width, and the format must be reported. In the
    // fifth, 0x7FFFFFF0 + 0x20 exceeds a 32-bit int, so a plain x + w > width test could wrap to a
    // negative sum and pass; its huge array size gets it past the size check.
    struct Case
    {
        int format, x, y, w, h, arraySize;
        const char* message;
    } sets[] = {
        {kTexFormatDXT5, 0, 0, -1, 1, 16, "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"},
        {kTexFormatRGBA32, 0, 0, 0, 1, 16, "Width and height must be positive"},
        {kTexFormatRGBA32, 0, 0, 4, 4, 15, "Array size must be at least width*height"},
        {kTexFormatRGBA32, 2, 0, 4, 1, 16, "Texture rectangle is out of bounds"},
        {kTexFormatRGBA32, 0x7FFFFFF0, 0, 0x20, 1, 1 << 30, "Texture rectangle is out of bounds"},
        {kTexFormatBGRA32, 0, 0, 1, 1, 16, "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"},
    };
    for (const Case& c : sets)
    {
        SCOPED_TRACE(c.message);
        ConsoleCapture console;
        EXPECT_FALSE(SetImagePixelBlock(image.data(), 4, 4, c.format, c.x, c.y, c.w, c.h, c.arraySize, colors.data()));
        EXPECT_TRUE(console.Contains(c.message)) << console.Text();
    }
    EXPECT_EQ(std::vector<uint8_t>(64, 0), image);

    ConsoleCapture console;
    // The read takes no array size, so the caller must provide room for width * height colours.
    EXPECT_FALSE(GetImagePixelBlock(image.data(), 4, 4, kTexFormatRGBA32, 2, 0, 4, 1, colors.data()));
    EXPECT_TRUE(console.Contains("Texture rectangle is out of bounds (2 + 4 > 4)"));
    EXPECT_FALSE(GetImagePixelBlock(image.data(), 4, 4, kTexFormatRGBA32, -3, 0, 1, 1, colors.data()));
    EXPECT_TRUE(console.Contains("Texture rectangle is out of bounds (-3 < 0)"));

    // Writes pixels (1, 2) and (2, 2). Row 2 starts at pixel 8, so their red bytes are at 36 and
    // 40, and byte 44 belongs to the untouched neighbour.
    ASSERT_TRUE(SetImagePixelBlock(image.data(), 4, 4, kTexFormatRGBA32, 1, 2, 2, 1, 2, colors.data()));
    EXPECT_EQ(255, image[(2 * 4 + 1) * 4]);
    EXPECT_EQ(255, image[(2 * 4 + 2) * 4]);
    EXPECT_EQ(0, image[(2 * 4 + 3) * 4]);
    std::vector<ColorRGBAf> out(2);
    // Starts on the second written pixel and runs one past it, so the output is one red and one
    // still zero.
    ASSERT_TRUE(GetImagePixelBlock(image.data(), 4, 4, kTexFormatRGBA32, 2, 2, 2, 1, out.data()));
    EXPECT_FLOAT_EQ(1, out[0].r);
    EXPECT_FLOAT_EQ(0, out[1].r);
}

TEST(PixelAccessTest, DXTRowsOfPartialBlocksAddressTheRightBlock)
{
    // A 6x4 DXT1 image: two blocks per row, red then blue. Sizing rows by
    // max(6 / 4, 1) = 1 block would read past the first row's blocks.
    uint8_t blocks[16];
    SolidDXT1(blocks, 0xF800);
    SolidDXT1(blocks + 8, 0x001F);
    EXPECT_EQ(0xFF0000FFu, Bytes(GetImagePixel(blocks, 6, 4, kTexFormatDXT1, 1, 1, true)));
    // Column 5 / 4 = 1 selects the second block.
    EXPECT_EQ(0x0000FFFFu, Bytes(GetImagePixel(blocks, 6, 4, kTexFormatDXT1, 5, 3, true)));
    std::vector<ColorRGBAf> out(4);
    // Columns 3 and 4 lie on either side of the block border, so one row of the result holds both
    // colours.
    ASSERT_TRUE(GetImagePixelBlock(blocks, 6, 4, kTexFormatDXT1, 3, 0, 2, 2, out.data()));
    EXPECT_FLOAT_EQ(1, out[0].r);
    EXPECT_FLOAT_EQ(1, out[1].b);
    // 3.5 / 6 * 6 lands midway between columns 3 and 4, giving half red and half blue. The rows
    // are alike, so v has no influence.
    ColorRGBAf mid = GetImagePixelBilinear(blocks, 6, 4, kTexFormatDXT1, true, 3.5f / 6, 0.25f);
    EXPECT_NEAR(0.5f, mid.r, 1e-5);
    EXPECT_NEAR(0.5f, mid.b, 1e-5);

    // DXT5 alpha: eight-value mode between 255 and 0, index 1 (a1) everywhere.
    uint8_t dxt5[16] = {255, 0, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24};
    // In DXT5 the colour block follows the eight alpha bytes.
    SolidDXT1(dxt5 + 8, 0xFFFF);
    EXPECT_EQ(0, GetImagePixel(dxt5, 4, 4, kTexFormatDXT5, 2, 2, true).a);
    std::vector<uint8_t> decoded(8 * 4 * 4, 0);
    // The output is 8 pixels wide although the image is 6, so rows must advance by the output
    // width.
    ASSERT_TRUE(DecodeDXTBlocks(kTexFormatDXT1, 6, 4, blocks, 8, 4, decoded.data()));
    // Pixel (5, 3) in rows of 8; offset 2 is blue in the RGBA output.
    EXPECT_EQ(255, decoded[(3 * 8 + 5) * 4 + 2]);
    EXPECT_FALSE(DecodeDXTBlocks(kTexFormatETC_RGB4, 4, 4, blocks, 4, 4, decoded.data()));
}
