#include "Tests/Textures/TextureTestSupport.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/DXTDecoder.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/TextureDecompression.h"

namespace
{
void PutBlock(uint8_t* block, uint32_t modulation, uint32_t colour)
{
    for (int i = 0; i < 4; ++i)
    {
        block[i] = uint8_t(modulation >> (8 * i));
        block[4 + i] = uint8_t(colour >> (8 * i));
    }
}

// Opaque colour words: A = red (5-bit red 31), B = blue (5-bit blue 31).
const uint32_t kRedA = 0x8000u | (31u << 10);
const uint32_t kBlueB = (0x8000u | 31u) << 16;

std::vector<uint8_t> UniformBlocks(int count, uint32_t modulation, uint32_t colour)
{
    std::vector<uint8_t> data(size_t(count) * 8);
    for (int i = 0; i < count; ++i)
        PutBlock(&data[size_t(i) * 8], modulation, colour);
    return data;
}

void ExpectAllTexels(const std::vector<uint8_t>& out, int count, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(r, out[i * 4]);
        EXPECT_EQ(g, out[i * 4 + 1]);
        EXPECT_EQ(b, out[i * 4 + 2]);
        EXPECT_EQ(a, out[i * 4 + 3]);
    }
}
} // namespace

TEST(PVRTCDecoder, ModulationPicksColourAOrB)
{
    // A 4x4 image at 4 bits per pixel is read from a 2x2-block grid; the
    // same colours in every block leave nothing to interpolate.
    struct Case
    {
        int format, width, height;
        uint32_t modulation;
        uint8_t r, b;
    } cases[] = {
        {kTexFormatPVRTC_RGB4, 4, 4, 0x00000000u, 255, 0},  // weight 0: colour A
        {kTexFormatPVRTC_RGBA4, 4, 4, 0xFFFFFFFFu, 0, 255}, // weight 8: colour B
        {kTexFormatPVRTC_RGB2, 8, 4, 0x00000000u, 255, 0},
        {kTexFormatPVRTC_RGBA2, 16, 8, 0xFFFFFFFFu, 0, 255},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        ASSERT_EQ(4 * 8, CalculateImageSize(c.width, c.height, c.format));
        std::vector<uint8_t> data = UniformBlocks(4, c.modulation, kRedA | kBlueB);
        std::vector<uint8_t> out(size_t(c.width) * c.height * 4, 0);
        ASSERT_TRUE(DecompressTextureBlocks(c.format, c.width, c.height, data.data(), c.width, c.height, out.data()));
        ExpectAllTexels(out, c.width * c.height, c.r, 0, c.b, 255);
    }
}

TEST(PVRTCDecoder, PunchThroughAndMixing)
{
    // Mode flag set, every modulation value 2: punch-through alpha 0 with the
    // colour half way between A and B.
    std::vector<uint8_t> data = UniformBlocks(4, 0xAAAAAAAAu, kRedA | kBlueB | 1u);
    std::vector<uint8_t> out(16 * 4);
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatPVRTC_RGBA4, 4, 4, data.data(), 4, 4, out.data()));
    ExpectAllTexels(out, 16, 127, 0, 127, 0);

    // Without the flag value 1 weighs 3 of 8 towards B.
    data = UniformBlocks(4, 0x55555555u, kRedA | kBlueB);
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatPVRTC_RGBA4, 4, 4, data.data(), 4, 4, out.data()));
    ExpectAllTexels(out, 16, (255 * 5) >> 3, 0, (255 * 3) >> 3, 255);

    // 2 bits per pixel with the flag: stored texels weigh 8 (value 3), the
    // others are the means of their neighbours, so B everywhere.
    data = UniformBlocks(4, 0xFFFFFFFEu, kRedA | kBlueB | 1u);
    std::vector<uint8_t> out2(16 * 8 * 4);
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatPVRTC_RGB2, 16, 8, data.data(), 16, 8, out2.data()));
    ExpectAllTexels(out2, 16 * 8, 0, 0, 255, 255);
}

TEST(PVRTCDecoder, BlendsBetweenNeighbouringBlocks)
{
    // Left column of blocks red, right column blue (colour A, modulation 0):
    // texels between the block centres blend, so the row is not two flat
    // halves and stays within the two colours.
    const uint32_t blueA = 0x8000u | (15u << 1);
    std::vector<uint8_t> data(4 * 8);
    // Grid 2x2 addressed with y in bit 0 and x in bit 1.
    PutBlock(&data[0], 0, kRedA);
    PutBlock(&data[8], 0, kRedA);
    PutBlock(&data[16], 0, blueA);
    PutBlock(&data[24], 0, blueA);
    std::vector<uint8_t> out(8 * 8 * 4);
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatPVRTC_RGB4, 8, 8, data.data(), 8, 8, out.data()));
    EXPECT_EQ(255, out[2 * 4]) << "texel 2 sits on the red block's centre";
    EXPECT_EQ(255, out[6 * 4 + 2]) << "texel 6 sits on the blue block's centre";
    EXPECT_GT(out[4 * 4], 0);
    EXPECT_GT(out[4 * 4 + 2], 0);
}

TEST(PVRTCDecoder, NonPowerOfTwoGridStaysInsideItsData)
{
    // A 12x12 image has a 3x3 grid: interleaved addresses reach 15 while the
    // data holds 9 blocks. The data ends at a page that cannot be read.
    const int size = CalculateImageSize(12, 12, kTexFormatPVRTC_RGBA4);
    ASSERT_EQ(9 * 8, size);
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    void* mapping = mmap(nullptr, page * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(MAP_FAILED, mapping);
    uint8_t* base = static_cast<uint8_t*>(mapping);
    ASSERT_EQ(0, mprotect(base + page, page, PROT_NONE));
    uint8_t* data = base + page - size;
    for (int i = 0; i < 9; ++i)
        PutBlock(data + i * 8, 0, kRedA);
    std::vector<uint8_t> out(12 * 12 * 4);
    EXPECT_TRUE(DecompressTextureBlocks(kTexFormatPVRTC_RGBA4, 12, 12, data, 12, 12, out.data()));
    EXPECT_EQ(255, out[(5 * 12 + 5) * 4]);
    munmap(mapping, page * 2);
}

TEST_F(TextureTest, SmallPVRTCLevelsReadBackThroughTheTexture)
{
    // Level 5 of a 64x64 texture is 2x2 texels, decoded from a 2x2-block grid
    // into a larger scratch image and cut to the level's size.
    Texture2D* texture = NewTexture2D();
    ASSERT_TRUE(texture->InitStorage(64, 64, kTexFormatPVRTC_RGBA4, Texture2D::kMipmapMask, 1));
    uint8_t* data = texture->GetRawImageData();
    for (int i = 0; i + 8 <= texture->GetCompleteImageSize(); i += 8)
        PutBlock(data + i, 0, kRedA);
    std::vector<ColorRGBA32> level(4);
    ASSERT_TRUE(texture->GetPixels32(5, level.data()));
    for (const ColorRGBA32& c : level)
    {
        EXPECT_EQ(255, c.r);
        EXPECT_EQ(0, c.b);
        EXPECT_EQ(255, c.a);
    }
}

TEST(SoftwareDecoders, WriteOnlyTheImageIntoExactlySizedRows)
{
    // A 6x6 image of DXT1 or ETC2 blocks into a 6x6 destination (the
    // device's software path): the edge blocks' outer texels stay unwritten.
    for (int format : {int(kTexFormatDXT1), int(kTexFormatDXT5), 45, 47})
    {
        SCOPED_TRACE(format);
        const std::vector<uint8_t> blocks(size_t(CalculateImageSize(6, 6, format)), 0x5A);
        std::vector<uint8_t> out(6 * 6 * 4 + 64, 0xEE);
        ASSERT_TRUE(DecodeTextureLevelForDevice(format, 6, 6, blocks.data(), 6, 6, out.data()));
        for (size_t i = 6 * 6 * 4; i < out.size(); ++i)
            ASSERT_EQ(0xEE, out[i]) << "written past the image at byte " << i;
    }
}
