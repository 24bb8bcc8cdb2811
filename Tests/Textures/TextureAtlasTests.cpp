/*
 * Packs small textures into an atlas and checks where they land, how they are reduced, which
 * format results and whether the atlas is uploaded. Inputs are filled with one byte value, so a
 * single sampled byte tells which input is at a place. The returned rectangles are fractions of
 * the atlas size and have to be multiplied by its pixel size before they can index its buffer.
 * Each test sets the device's size limit before packing.
 */
#include "Tests/Textures/TextureTestSupport.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Textures/TextureAtlas.h"

namespace
{
class AtlasTest : public TextureTest
{
protected:
    Texture2D* Solid(int width, int height, int format, bool mips, uint8_t value)
    {
        Texture2D* texture = NewTexture2D();
        // EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in
        // a function that returns a pointer.
        EXPECT_TRUE(texture->InitStorage(width, height, format, mips ? Texture2D::kMipmapMask : 0, 1));
        // The complete size includes the mip chain, so the smaller levels receive the value too.
        std::memset(texture->GetRawImageData(), value, size_t(texture->GetCompleteImageSize()));
        return texture;
    }
};

bool SameRect(const Rectf& a, const Rectf& b)
{
    return std::abs(a.x - b.x) < 1e-6f && std::abs(a.y - b.y) < 1e-6f && std::abs(a.width - b.width) < 1e-6f &&
           std::abs(a.height - b.height) < 1e-6f;
}
} // namespace

TEST_F(AtlasTest, FourEqualTexturesFillTheQuartersAndDuplicatesShare)
{
    gGraphicsCaps.maxTextureSize = 4096;
    Texture2D* atlas = NewTexture2D();
    Texture2D* inputs[6];
    // The values 40, 80, 120 and 160 keep the four inputs apart.
    for (int i = 0; i < 4; ++i)
        inputs[i] = Solid(64, 64, kTexFormatARGB32, false, uint8_t(40 * (i + 1)));
    // A repeated pointer must share the rectangle of its first use instead of taking more room,
    // and a null entry must get an empty rectangle without making the call fail.
    inputs[4] = inputs[1];
    inputs[5] = nullptr;
    Rectf rects[6];
    ASSERT_TRUE(PackTextureAtlas(atlas, 2048, 6, inputs, rects, 0, false, false));
    EXPECT_EQ(128, atlas->GetPixelWidth());
    EXPECT_EQ(128, atlas->GetPixelHeight());
    EXPECT_EQ(kTexFormatARGB32, atlas->GetTextureFormat());
    std::vector<std::pair<float, float>> corners;
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(0.5f, rects[i].width);
        EXPECT_FLOAT_EQ(0.5f, rects[i].height);
        corners.push_back({rects[i].x, rects[i].y});
        // The texture's pixels are at its place in the atlas.
        const int x = int(rects[i].x * 128) + 10, y = int(rects[i].y * 128) + 20;
        EXPECT_EQ(40 * (i + 1), atlas->GetRawImageData()[(size_t(y) * 128 + x) * 4]);
    }
    // Which input gets which quarter is left open. After sorting, the corners show that all four
    // quarters are used exactly once.
    std::sort(corners.begin(), corners.end());
    const std::vector<std::pair<float, float>> quarters = {{0, 0}, {0, 0.5f}, {0.5f, 0}, {0.5f, 0.5f}};
    EXPECT_EQ(quarters, corners);
    EXPECT_TRUE(SameRect(rects[1], rects[4]));
    EXPECT_TRUE(SameRect(Rectf(0, 0, 0, 0), rects[5]));
}

TEST_F(AtlasTest, OversizeTexturesHalveBelowTheLimit)
{
    // 300 halves to 150, still above 128, then to 75.
    gGraphicsCaps.maxTextureSize = 4096;
    Texture2D* atlas = NewTexture2D();
    Texture2D* wide = Solid(300, 10, kTexFormatDXT1, false, 0);
    Rectf rect;
    ASSERT_TRUE(PackTextureAtlas(atlas, 128, 1, &wide, &rect, 0, false, false));
    EXPECT_EQ(kTexFormatARGB32, atlas->GetTextureFormat()) << "a reduced texture is blitted";
    // The atlas width is not fixed by this test beyond its upper limit, so the expected fraction
    // is worked out from the actual width.
    EXPECT_FLOAT_EQ(75.0f / atlas->GetPixelWidth(), rect.width);
    EXPECT_LE(atlas->GetPixelWidth(), 128);

    // A single 30x30 texture with padding 2 fits a 32x32 atlas whole.
    Texture2D* small = Solid(30, 30, kTexFormatARGB32, false, 7);
    // 30 pixels plus padding of 2 make 32. The rectangle leaves the padding out, giving 30 / 32 =
    // 0.9375 on each side. The atlas object from the first packing is reused and must take the new
    // size.
    ASSERT_TRUE(PackTextureAtlas(atlas, 2048, 1, &small, &rect, 2, false, false));
    EXPECT_EQ(32, atlas->GetPixelWidth());
    EXPECT_EQ(32, atlas->GetPixelHeight());
    EXPECT_TRUE(SameRect(Rectf(0, 0, 30.0f / 32, 30.0f / 32), rect));
}

TEST_F(AtlasTest, CompressedInputsChooseTheAtlasFormat)
{
    gGraphicsCaps.maxTextureSize = 4096;
    struct Case
    {
        bool secondIsDXT5, secondHasMips;
        int expectedFormat;
    } cases[] = {
        {true, true, kTexFormatDXT5},    // DXT1 + DXT5, both with mips
        {false, true, kTexFormatDXT1},   // two DXT1
        {false, false, kTexFormatARGB32} // mip chains on one only
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expectedFormat);
        Texture2D* atlas = NewTexture2D();
        Texture2D* inputs[2] = {Solid(16, 16, kTexFormatDXT1, true, 0),
                                Solid(16, 16, c.secondIsDXT5 ? kTexFormatDXT5 : kTexFormatDXT1, c.secondHasMips, 0)};
        // The DXT1 texture: one colour block repeated (white, all indices 0).
        const uint8_t white[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
        // The step is the size of one DXT1 block. The 16x16 chain has 16 + 4 + 1 + 1 + 1 = 23
        // blocks, 184 bytes, and every level is filled.
        for (int i = 0; i < inputs[0]->GetCompleteImageSize(); i += 8)
            std::memcpy(inputs[0]->GetRawImageData() + i, white, 8);
        Rectf rects[2];
        ASSERT_TRUE(PackTextureAtlas(atlas, 2048, 2, inputs, rects, 0, false, false));
        EXPECT_EQ(c.expectedFormat, atlas->GetTextureFormat());
        if (c.expectedFormat != kTexFormatDXT5)
            continue;
        EXPECT_TRUE(atlas->HasMipChain());
        // The DXT1 blocks became DXT5 blocks with an opaque alpha block.
        const int bx = int(rects[0].x * atlas->GetPixelWidth()) / 4, by = int(rects[0].y * atlas->GetPixelHeight()) / 4;
        const uint8_t* block = atlas->GetRawImageData() + (size_t(by) * (atlas->GetPixelWidth() / 4) + bx) * 16;
        // The first 8 bytes of a DXT5 block hold alpha, beginning with an endpoint value, and the
        // last 8 hold colour in the DXT1 layout. The source block can therefore be copied over
        // unchanged.
        EXPECT_EQ(255, block[0]);
        EXPECT_EQ(0, std::memcmp(block + 8, white, 8));
    }
}

TEST_F(AtlasTest, UploadsTheAtlasAndCanDropItsCopy)
{
    gGraphicsCaps.maxTextureSize = 4096;
    gGraphicsCaps.npotSupport = 2;
    Texture2D* atlas = NewTexture2D();
    Texture2D* input = Solid(8, 8, kTexFormatARGB32, false, 200);
    Rectf rect;
    ASSERT_TRUE(PackTextureAtlas(atlas, 2048, 1, &input, &rect, 0, true, true));
    EXPECT_TRUE(atlas->IsUploaded());
    EXPECT_EQ(nullptr, atlas->GetRawImageData()) << "not readable any more";
    // The CPU buffer is gone, so the result can only be checked on the device. All four channels
    // of the input are 200, which makes the check independent of channel order.
    std::vector<uint8_t> pixels = ReadTexture(GLuint(device->GetNativeTextureID(atlas->GetTextureID())), 8, 8);
    EXPECT_EQ(200, pixels[3 * 4]);
}
