/*
 * Checks the format tables and the plain image arithmetic: sizes, mip chains, block copies,
 * padding, clipping and reformatting. The tests need no graphics device; they work on small
 * buffers whose results can be followed by hand. Many cases sit on a boundary, such as an image
 * smaller than one block, a zero size or a format code just outside a valid range. Buffers are
 * often filled with a marker value first, so bytes that were not written can be told from bytes
 * that were cleared.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/TextureFormat.h"

TEST(TextureFormatTest, ClassificationAndQueries)
{
    EXPECT_EQ(40, RowBytesForFormat(10, kTexFormatBGRA32));
    // A block format has no rows of single pixels, so the row size is 0.
    EXPECT_EQ(0, RowBytesForFormat(10, kTexFormatDXT5));
    struct Case
    {
        int format;
        bool valid, compressed;
        int block, granularity;
    };
    // Invalid codes still report 1 for block size and granularity, so dividing by either stays
    // defined. The two values can differ for a valid format: code 30 has block 1 but granularity
    // 16. Code 37 is uncompressed between compressed neighbours, so a plain range check would
    // misjudge it.
    const Case cases[] = {
        {0, false, false, 1, 1},  {1, true, false, 1, 1},   {13, true, false, 1, 1}, {14, false, false, 1, 1},
        {29, false, false, 1, 1}, {10, true, true, 4, 4},   {12, true, true, 4, 4},  {30, true, true, 1, 16},
        {33, true, true, 1, 8},   {34, true, true, 4, 4},   {36, true, true, 4, 4},  {37, true, false, 1, 1},
        {38, true, true, 1, 1},   {41, true, true, 4, 4},   {47, true, true, 4, 4},  {48, true, true, 1, 1},
        {59, true, true, 1, 1},   {60, false, false, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(c.valid, IsValidTextureFormat(c.format));
        EXPECT_EQ(c.compressed, IsCompressedTextureFormat(c.format));
        EXPECT_EQ(c.block, GetTextureFormatBlockSize(c.format));
        EXPECT_EQ(c.granularity, GetDecompressionGranularity(c.format));
    }
    EXPECT_EQ(16, GetMaxBytesPerPixel());
    EXPECT_TRUE(IsDepthRTFormat(1));
    EXPECT_TRUE(IsDepthRTFormat(3));
    EXPECT_FALSE(IsDepthRTFormat(0));
    for (int f : {1, 2, 3, 13, 15})
        EXPECT_TRUE(NeedsFilterSupportRTFormat(f)) << f;
    for (int f : {0, 4, 11, 14, 16, 20})
        EXPECT_FALSE(NeedsFilterSupportRTFormat(f)) << f;
    EXPECT_EQ(16, GetBytesFromRenderTextureFormat(11));
    EXPECT_EQ(1, GetBytesFromRenderTextureFormat(16));
    EXPECT_EQ(4, GetBytesFromRenderTextureFormat(20));
    // A code past the last known one gives 0 bytes instead of reading outside the table.
    EXPECT_EQ(0, GetBytesFromRenderTextureFormat(21));
    EXPECT_EQ(4, GetBytesFromDepthFormat(2));
}

TEST(ImageArithmeticTest, MipCountsAndSizes)
{
    EXPECT_EQ(9, CalculateMipMapCount3D(256, 256, 1));
    // Odd sizes round down at each step: 255, 127, 63, 31, 15, 7, 3, 1 makes 8 levels.
    EXPECT_EQ(8, CalculateMipMapCount3D(255, 1, 1));
    EXPECT_EQ(1, CalculateMipMapCount3D(1, 1, 1));
    // An empty image has no levels at all, unlike 1 x 1 x 1, which has one.
    EXPECT_EQ(0, CalculateMipMapCount3D(0, 0, 0));
    // Sizes count whole blocks: one texel still takes a full 8-byte DXT1 block, and 6 x 6 in
    // format 45 takes 2 x 2 blocks, 32 bytes. Both PVRTC formats have a minimum of 32 bytes.
    EXPECT_EQ(8, CalculateImageSize(1, 1, kTexFormatDXT1));
    EXPECT_EQ(32, CalculateImageSize(1, 1, kTexFormatPVRTC_RGB2));
    EXPECT_EQ(32, CalculateImageSize(1, 1, kTexFormatPVRTC_RGB4));
    EXPECT_EQ(32, CalculateImageSize(6, 6, 45));
    // 6x3 RGB24: 6x3, 3x1, 1x1.
    EXPECT_EQ(3, CalculateMipMapCount3D(6, 3, 1));
    EXPECT_EQ((18 + 3 + 1) * 3, CalculateFullMipChainSize(6, 3, kTexFormatRGB24));
    EXPECT_EQ(18 * 3, CalculateMipMapOffset(6, 3, kTexFormatRGB24, 1));
    // A zero width or zero levels gives 0 bytes; neither is raised to 1.
    EXPECT_EQ(0, CalculateImageMipMapSize(0, 4, kTexFormatRGBA32, 3));
    EXPECT_EQ(0, CalculateImageMipMapSize(4, 4, kTexFormatRGBA32, 0));
}

TEST(ImageArithmeticTest, MipChainHalvesBilinearly)
{
    // A 2x2 RGBA32 image averages into one pixel; a 4x1 Alpha8 row to 2x1.
    std::vector<uint8_t> rgba(CalculateFullMipChainSize(2, 2, kTexFormatRGBA32), 0);
    const uint8_t level0[16] = {0, 0, 0, 0, 100, 100, 100, 100, 200, 200, 200, 200, 100, 100, 100, 100};
    std::memcpy(rgba.data(), level0, 16);
    CreateMipMap(rgba.data(), 2, 2, 1, kTexFormatRGBA32);
    // Level 1 starts right after the 16 bytes of level 0. The mean is (0 + 100 + 200 + 100) / 4 =
    // 100, with one step allowed for rounding.
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(100, rgba[16 + c], 1);

    // A volume of depth 3 halves to depth 1: the average of slices 0 and 1.
    std::vector<uint8_t> volume(1 * 1 * 3 + 1 + 16, 0);
    // (10 + 30) / 2 = 20. The third slice is made very different so that it would show: including
    // it would give about 97.
    volume[0] = 10;
    volume[1] = 30;
    volume[2] = 250;
    CreateMipMap(volume.data(), 1, 1, 3, kTexFormatAlpha8);
    EXPECT_EQ(20, volume[3]);
}

TEST(ImageArithmeticTest, CompressedBlockRowsSpanPartialBlocks)
{
    // A 6-pixel-wide DXT1 image has two blocks per row (not max(6/4, 1) = 1).
    std::vector<uint8_t> source(2 * 2 * 8);
    // Starts at 1 so that no source byte is 0 and copied data cannot be mistaken for cleared data.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i + 1);
    // Filled with 0xEE so that the zeros found later must have been written by the copy.
    std::vector<uint8_t> destination(3 * 3 * 8, 0xEE);
    // Source rows are 2 blocks, 16 bytes, and destination rows are 3 blocks, 24 bytes. The third
    // block of each row and the whole third row, bytes 48 to 71, have to be cleared.
    CopyCompressedBlocks(kTexFormatDXT1, source.data(), 6, 6, destination.data(), 12, 12, true);
    for (int row = 0; row < 2; ++row)
    {
        EXPECT_EQ(0, std::memcmp(&destination[row * 24], &source[row * 16], 16)) << row;
        for (int b = 16; b < 24; ++b)
            EXPECT_EQ(0, destination[row * 24 + b]);
    }
    for (int b = 48; b < 72; ++b)
        EXPECT_EQ(0, destination[b]);
}

TEST(ImageArithmeticTest, PaddingAndClipping)
{
    // 2x2 content in a 4x3 Alpha8 image.
    uint8_t pixels[12] = {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0};
    ImageReference image(kTexFormatAlpha8, 4, 3, 4, pixels);
    // Repeats the last content column to the right, then the last content row downwards. The
    // bottom row is 3, 4, 4, 4, so it includes the columns just filled in.
    PadImageEdges(image, 2, 2);
    const uint8_t expected[12] = {1, 2, 2, 2, 3, 4, 4, 4, 3, 4, 4, 4};
    EXPECT_EQ(0, std::memcmp(expected, pixels, 12));

    // A negative x moves to 0 without shortening the width, which stays 3. The height is cut from
    // 10 to the 2 rows left below y = 1, and the data pointer moves down one row of 4 bytes.
    ImageReference clipped = ClipImage(image, -5, 1, 3, 10);
    EXPECT_EQ(3, clipped.width);
    EXPECT_EQ(2, clipped.height);
    EXPECT_EQ(pixels + 4, clipped.data);
    ImageReference right = ClipImage(image, 3, 0, 5, 1);
    EXPECT_EQ(1, right.width);

    uint8_t block[16] = {};
    // An image reference gives no access to block formats: data is null although a valid buffer
    // was passed.
    EXPECT_EQ(nullptr, ImageReference(kTexFormatDXT5, 4, 4, 0, block).data);

    Image owned(3, 2, kTexFormatRGB24);
    ASSERT_NE(nullptr, owned.data);
    // 3 pixels of 3 bytes, with no padding to a multiple of 4.
    EXPECT_EQ(9, owned.rowBytes);
    void* before = owned.data;
    // The new image needs 12 bytes and the old buffer was made for 18, so the buffer is kept and
    // the pointer stays the same.
    owned.ReformatImage(2, 2, kTexFormatRGB24, false);
    EXPECT_EQ(before, owned.data);
    owned.ReformatImage(2, 2, kTexFormatDXT1, false);
    EXPECT_EQ(nullptr, owned.data);
}

TEST(ImageArithmeticTest, DXT1ToDXT5AndReformatting)
{
    // A 6x4 DXT1 image (two blocks) into an 8-wide DXT5 image.
    uint8_t dxt1[16];
    for (int i = 0; i < 16; ++i)
        dxt1[i] = uint8_t(i + 1);
    uint8_t dxt5[32] = {};
    // A width of 6 still covers two source blocks. Each 8-byte block grows to 16: eight 0xFF
    // bytes, which decode to alpha 255 throughout, followed by the colour block unchanged.
    ConvertDXT1BlocksToDXT5(dxt1, 6, 4, dxt5, 8);
    for (int block = 0; block < 2; ++block)
    {
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(0xFF, dxt5[block * 16 + i]);
        EXPECT_EQ(0, std::memcmp(dxt5 + block * 16 + 8, dxt1 + block * 8, 8));
    }

    // An RGB24 image converted (and scaled) into RGBA32 keeps its pixels.
    Image image(2, 1, kTexFormatRGB24);
    uint8_t* p = static_cast<uint8_t*>(image.data);
    const uint8_t rgb[6] = {10, 20, 30, 40, 50, 60};
    std::memcpy(p, rgb, 6);
    // Each pixel grows from 3 to 4 bytes and the added alpha is 255. The checks read image.data
    // again, as the old buffer was made for 6 bytes and 8 are now needed.
    image.ReformatImage(2, 1, kTexFormatRGBA32, 0);
    ASSERT_EQ(kTexFormatRGBA32, image.format);
    EXPECT_EQ(8, image.rowBytes);
    const uint8_t rgba[8] = {10, 20, 30, 255, 40, 50, 60, 255};
    EXPECT_EQ(0, std::memcmp(rgba, image.data, 8));
    image.ReformatImage(4, 1, kTexFormatRGBA32, 1);
    EXPECT_EQ(4, image.width);
    // Byte 12 is the red of the fourth pixel, which must keep the 40 of the last source pixel, so
    // scaling up does not blend in anything beyond the edge.
    EXPECT_EQ(40, static_cast<uint8_t*>(image.data)[12]);
}
