/*
 * Follows one terrain's splat data through a series of states and checks how layer colours and
 * alphamap weights are blended into the base map. The layers are single-colour textures, so an
 * expected pixel can be worked out from one colour and one weight. The steps build on each other:
 * resolutions, layers, weights, then recalculation, and later checks rely on weights written
 * earlier.
 */
#include <gtest/gtest.h>

#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Terrain/TerrainTestSupport.h"

namespace
{
Texture2D* SplatTestSolid(const ColorRGBA32& color)
{
    Texture2D* t = static_cast<Texture2D*>(
        CreateObjectFromClassID(Texture2D::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
    t->Reset();
    t->InitStorage(8, 8, kTexFormatRGBA32, Texture2D::kMipmapMask, 1);
    // 64 equal pixels fill the 8 x 8 top level, so the result does not depend on which texel the
    // blend samples.
    std::vector<ColorRGBA32> pixels(64, color);
    t->SetPixels32(0, pixels.data(), 64);
    t->ApplyPixelsWithMips();
    return t;
}

ColorRGBA32 SplatTestBasePixel(SplatDatabase& splats, int x, int y)
{
    const int b = splats.GetBaseMapResolution();
    // Rows are b texels of 4 bytes: with b = 16, pixel (5, 5) starts at byte (5 * 16 + 5) * 4 =
    // 340. Nothing checks the range, so x and y must be below b.
    const uint8_t* p = splats.GetBasemap()->GetRawImageData() + (size_t(y) * size_t(b) + size_t(x)) * 4;
    return ColorRGBA32(p[0], p[1], p[2], p[3]);
}

struct SplatDatabaseTest : ::testing::Test
{
    void SetUp() override { StartTerrainEngine(); }
};
} // namespace

TEST_F(SplatDatabaseTest, TwoLayerBaseMapBlendsByTheAlphamap)
{
    TerrainData* data = MakeTerrainData(33, Vector3f(64, 10, 64), nullptr);
    SplatDatabase& splats = data->GetSplatDatabase();
    splats.SetAlphamapResolution(16);
    splats.SetBaseMapResolution(16);
    // No layers: white and opaque.
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), SplatTestBasePixel(splats, 3, 7));

    Texture2D* grass = SplatTestSolid(ColorRGBA32(40, 200, 60, 255));
    Texture2D* rock = SplatTestSolid(ColorRGBA32(120, 110, 100, 255));
    std::vector<SplatPrototype> layers(2);
    layers[0].texture = PPtr<Texture2D>(grass);
    layers[1].texture = PPtr<Texture2D>(rock);
    splats.SetSplatPrototypes(layers);
    ASSERT_EQ(1, splats.GetAlphaTextureCount());
    // The first control texture starts as layer 0 everywhere.
    EXPECT_EQ(ColorRGBA32(39, 199, 59, 0), SplatTestBasePixel(splats, 5, 5));

    // Left half grass, right half rock, one row half and half.
    std::vector<float> weights(16 * 16 * 2);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            float g = x < 8 ? 1.0f : 0.0f;
            if (y == 12)
                g = 0.5f;
            // The two layers' weights lie side by side for each texel: texel (13, 3) uses entries
            // (3 * 16 + 13) * 2 = 122 and 123.
            weights[size_t((y * 16 + x) * 2)] = g;
            weights[size_t((y * 16 + x) * 2 + 1)] = 1 - g;
        }
    splats.SetAlphamaps(0, 0, 16, 16, weights.data());
    EXPECT_TRUE(splats.IsBasemapDirty());
    EXPECT_TRUE(splats.RecalculateBasemapIfDirty());
    EXPECT_FALSE(splats.RecalculateBasemapIfDirty());
    // Each channel is (texel * weight) >> 8 per layer; alpha stays 0.
    EXPECT_EQ(ColorRGBA32(39, 199, 59, 0), SplatTestBasePixel(splats, 2, 3));
    // Full weight is 255, so red is 120 * 255 >> 8 = 119.
    EXPECT_EQ(ColorRGBA32(119, 109, 99, 0), SplatTestBasePixel(splats, 13, 3));
    const ColorRGBA32 mixed = SplatTestBasePixel(splats, 4, 12);
    // Half of each layer gives (40 + 120) / 2 = 80 and (200 + 110) / 2 = 155; the tolerance covers
    // the rounding of weights and products.
    EXPECT_NEAR(80, mixed.r, 2);
    EXPECT_NEAR(155, mixed.g, 2);
    EXPECT_NEAR(80, mixed.b, 2);

    // Read back what was written, layer by layer.
    std::vector<float> back(4 * 2);
    splats.GetAlphamaps(7, 12, 2, 1, back.data());
    EXPECT_NEAR(0.5f, back[0], 0.01f);
    EXPECT_NEAR(0.5f, back[1], 0.01f);
    splats.GetAlphamaps(9, 2, 1, 1, back.data());
    EXPECT_EQ(0.0f, back[0]);
    EXPECT_EQ(1.0f, back[1]);

    // A missing layer texture counts as white.
    layers[1].texture = PPtr<Texture2D>();
    splats.SetSplatPrototypes(layers);
    // White at full weight gives 255 * 255 >> 8 = 254, which also shows that the weights survived
    // the change of layers.
    EXPECT_EQ(ColorRGBA32(254, 254, 254, 0), SplatTestBasePixel(splats, 13, 3));

    // Five layers need two control textures; shrinking back deletes one.
    splats.SetSplatPrototypes(std::vector<SplatPrototype>(5));
    EXPECT_EQ(2, splats.GetAlphaTextureCount());
    splats.SetSplatPrototypes(layers);
    EXPECT_EQ(1, splats.GetAlphaTextureCount());
    splats.SetAlphamapResolution(8);
    EXPECT_EQ(16, splats.GetAlphamapResolution());
    splats.SetBaseMapResolution(5000);
    // The resolution was 16 before, so 2048 shows that an oversized request is cut down and not
    // ignored.
    EXPECT_EQ(2048, splats.GetBaseMapResolution());
    DeleteObject(data);
    DeleteObject(grass);
    DeleteObject(rock);
}
