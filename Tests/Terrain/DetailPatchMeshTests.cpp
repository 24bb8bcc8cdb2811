#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Terrain/TerrainTestSupport.h"

namespace
{
float DetailTestSlope(float u, float v)
{
    return 0.2f + 0.1f * u + 0.05f * std::sin(v * 6);
}

// A registered RGBA texture filled with one colour.
Texture2D* DetailTestColoredTexture(int width, int height, const ColorRGBAf& color)
{
    Texture2D* texture = static_cast<Texture2D*>(
        CreateObjectFromClassID(Texture2D::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
    texture->Reset();
    texture->InitStorage(width, height, kTexFormatRGBA32, 0, 1);
    const std::vector<ColorRGBAf> fill(size_t(width) * size_t(height), color);
    texture->SetPixels(0, 0, width, height, int(fill.size()), fill.data(), 0, 0);
    return texture;
}

struct DetailPatchMeshTest : ::testing::Test
{
    TerrainData* data = nullptr;
    Texture2D* texture = nullptr;

    void SetUp() override
    {
        StartTerrainEngine();
        data = MakeTerrainData(65, Vector3f(64, 20, 64), &DetailTestSlope);
        texture = static_cast<Texture2D*>(
            CreateObjectFromClassID(Texture2D::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
        texture->Reset();
        texture->InitStorage(4, 4, kTexFormatRGBA32, 0, 1);
        DetailDatabase& details = data->GetDetailDatabase();
        details.SetDetailResolution(32, 8); // 4 x 4 patches of 8 x 8 cells
        DetailPrototype grass;
        grass.prototypeTexture = PPtr<Texture2D>(texture);
        grass.renderMode = 0;
        DetailPrototype rotated = grass;
        rotated.renderMode = 2;
        rotated.minWidth = rotated.maxWidth = 3;
        details.SetDetailPrototypes({grass, rotated});
        details.RefreshPrototypes();
    }
    void TearDown() override
    {
        DeleteObject(data);
        DeleteObject(texture);
    }
    void Fill(int layer, int count)
    {
        std::vector<int> cells(8 * 8, count);
        data->GetDetailDatabase().SetLayers(8, 8, 8, 8, layer, cells.data()); // patch (1, 1)
    }
};
} // namespace

TEST_F(DetailPatchMeshTest, CountsFollowDensityThroughTheDither)
{
    DetailDatabase& details = data->GetDetailDatabase();
    DetailPatchGeometry g;
    EXPECT_FALSE(details.BuildPatchGeometry(1, 1, 64, 64, 0, 1, g)); // empty patch
    Fill(0, 3);
    ASSERT_TRUE(details.BuildPatchGeometry(1, 1, 64, 64, 0, 1, g));
    EXPECT_EQ(size_t(64 * 3 * 4), g.positions.size()); // three quads a cell
    EXPECT_EQ(size_t(64 * 3 * 6), g.indices.size());
    // Half density and one object a cell: one wherever the dither entry is
    // above 32, which is half of the 8 x 8 cells.
    Fill(0, 1);
    ASSERT_TRUE(details.BuildPatchGeometry(1, 1, 64, 64, 0, 0.5f, g));
    EXPECT_EQ(size_t(32 * 4), g.positions.size());
    // Another render mode has nothing in this patch.
    EXPECT_FALSE(details.BuildPatchGeometry(1, 1, 64, 64, 1, 1, g));
}

TEST_F(DetailPatchMeshTest, BuiltTwiceIdenticalAndPlacedOnTheGround)
{
    DetailDatabase& details = data->GetDetailDatabase();
    Fill(0, 2);
    Fill(1, 1);
    DetailPatchGeometry a, b, other;
    ASSERT_TRUE(details.BuildPatchGeometry(1, 1, 64, 64, 0, 1, a));
    // Something else generated in between leaves the patch unchanged.
    ASSERT_TRUE(details.BuildPatchGeometry(1, 1, 64, 64, 2, 1, other));
    ASSERT_TRUE(details.BuildPatchGeometry(1, 1, 64, 64, 0, 1, b));
    ASSERT_EQ(a.positions.size(), b.positions.size());
    for (size_t i = 0; i < a.positions.size(); ++i)
    {
        EXPECT_EQ(a.positions[i], b.positions[i]);
        EXPECT_EQ(a.colors[i], b.colors[i]);
        EXPECT_EQ(a.tangents[i].x, b.tangents[i].x);
        EXPECT_EQ(a.tangents[i].y, b.tangents[i].y);
    }
    const Heightmap& map = data->GetHeightmap();
    for (size_t i = 0; i < a.positions.size(); ++i)
    {
        const Vector2f uv = a.uv1[i];
        // Patch (1, 1) of a 4 x 4 grid covers a quarter of each axis.
        EXPECT_GE(uv.x, 0.25f);
        EXPECT_LE(uv.x, 0.5f);
        EXPECT_GE(uv.y, 0.25f);
        EXPECT_LE(uv.y, 0.5f);
        EXPECT_NEAR(map.GetInterpolatedHeight(uv.x, uv.y), a.positions[i].y, 1e-4f);
        EXPECT_FLOAT_EQ(uv.x * 64, a.positions[i].x);
    }
    // A quad's four vertices share one position; its corners are in the
    // tangents, the bottom two with alpha 0.
    EXPECT_EQ(a.positions[0], a.positions[3]);
    EXPECT_LT(a.tangents[0].x, 0.0f);
    EXPECT_GT(a.tangents[1].y, 0.0f);
    EXPECT_EQ(0, a.colors[0].a);
    EXPECT_GT(a.colors[1].a, 0);
    // The rotated mode spreads the quad itself: 3 units wide.
    EXPECT_NEAR(3.0f, Magnitude(other.positions[3] - other.positions[0]), 1e-4f);

    Mesh* mesh = details.CreatePatchMesh(1, 1, 64, 64, 0, 1);
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(uint32_t(a.positions.size()), mesh->GetVertexCount());
    // The bounds take in the grass height the shader adds.
    EXPECT_GE(mesh->GetLocalAABB().GetMax().y, a.positions[0].y + a.largestHeight - 1e-4f);
    DeleteObject(mesh);
}

TEST_F(DetailPatchMeshTest, VertexCapStopsAtFiftyThousand)
{
    DetailDatabase& details = data->GetDetailDatabase();
    // 64 cells x 255 objects x 4 vertices is beyond the cap.
    Fill(0, 255);
    DetailPatchGeometry g;
    ASSERT_TRUE(details.BuildPatchGeometry(1, 1, 64, 64, 0, 1, g));
    EXPECT_LE(g.positions.size(), size_t(DetailDatabase::kMaxPatchVertices));
    EXPECT_GE(g.positions.size(), size_t(DetailDatabase::kMaxPatchVertices - 4 * 255));
    for (uint16_t index : g.indices)
        ASSERT_LT(size_t(index), g.positions.size());
}

// A patch stores its layers as bytes: a layer past 255 is refused rather
// than written over the layer it would wrap to.
TEST_F(DetailPatchMeshTest, LayersPastAByteAreRefused)
{
    DetailDatabase& details = data->GetDetailDatabase();
    details.SetDetailPrototypes(std::vector<DetailPrototype>(257, details.GetDetailPrototypes()[0]));
    std::vector<int> cells(8 * 8, 5);
    details.SetLayers(8, 8, 8, 8, 256, cells.data());
    std::vector<int> layer0(8 * 8, 0);
    details.GetLayer(8, 8, 8, 8, 0, layer0.data());
    EXPECT_EQ(std::vector<int>(8 * 8, 0), layer0);
}

// The layers a block supports are those of every patch it touches, even
// where its own cells hold none, in ascending order.
TEST_F(DetailPatchMeshTest, SupportedLayersAreThoseOfTheTouchedPatches)
{
    DetailDatabase& details = data->GetDetailDatabase();
    std::vector<int> cells(8 * 8, 0);
    cells[63] = 2; // one cell at the far corner of patch (1, 1)
    details.SetLayers(8, 8, 8, 8, 1, cells.data());
    details.SetLayers(8, 8, 8, 8, 0, cells.data());
    EXPECT_EQ((std::vector<int>{0, 1}), details.GetSupportedLayers(8, 8, 1, 1)) << "cells of the block hold none";
    EXPECT_EQ(std::vector<int>(), details.GetSupportedLayers(24, 24, 4, 4)) << "a patch without layers";
    EXPECT_EQ((std::vector<int>{0, 1}), details.GetSupportedLayers(0, 0, 31, 31)) << "the whole map";
}

// The prototypes' textures are packed into one atlas; each grass quad's
// texture coordinates land on its own texture's texels there.
TEST_F(DetailPatchMeshTest, PrototypeTexturesShareOneAtlas)
{
    Texture2D* colored[2] = {};
    const ColorRGBAf colors[2] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 1)};
    std::vector<DetailPrototype> prototypes(2);
    for (int i = 0; i < 2; ++i)
    {
        colored[i] = DetailTestColoredTexture(8, 8, colors[i]);
        prototypes[size_t(i)].prototypeTexture = PPtr<Texture2D>(colored[i]);
    }
    DetailDatabase& details = data->GetDetailDatabase();
    details.SetDetailPrototypes(prototypes);
    details.RefreshPrototypes();
    Texture2D* atlas = details.GetAtlasTexture();
    ASSERT_NE(nullptr, atlas);
    EXPECT_EQ(13, int(atlas->GetHideFlags()));
    for (int i = 0; i < 2; ++i)
    {
        const std::vector<Vector2f>& uvs = details.GetPrototypeGeometry()[size_t(i)].uvs;
        ASSERT_EQ(4u, uvs.size());
        // The middle of the quad's texture rectangle.
        const Vector2f mid = (uvs[0] + uvs[2]) * 0.5f;
        ColorRGBAf texel;
        ASSERT_TRUE(atlas->GetPixels(int(mid.x * atlas->GetPixelWidth()), int(mid.y * atlas->GetPixelHeight()), 1,
                                     1, 0, &texel, 0));
        EXPECT_NEAR(colors[i].r, texel.r, 0.01f) << i;
        EXPECT_NEAR(colors[i].b, texel.b, 0.01f) << i;
    }
    // Refreshing again reuses the atlas.
    details.RefreshPrototypes();
    EXPECT_EQ(atlas, details.GetAtlasTexture());
    DeleteObject(colored[0]);
    DeleteObject(colored[1]);
}

// Loaded on the loading thread: the prototypes' textures are packed there
// into an atlas that stays unregistered (and is not uploaded) until the
// main thread's post-load registers it, moves each prototype's texture
// coordinates into its rectangle and uploads it.
TEST_F(DetailPatchMeshTest, AnAtlasPackedWhileLoadingIsRegisteredOnTheMainThread)
{
    Texture2D* colored[2] = {};
    const ColorRGBAf colors[2] = {ColorRGBAf(0, 1, 0, 1), ColorRGBAf(1, 0, 1, 1)};
    std::vector<DetailPrototype> prototypes(2);
    DetailDatabase& details = data->GetDetailDatabase();
    details.GetPreloadTextureAtlasData().clear();
    for (int i = 0; i < 2; ++i)
    {
        colored[i] = DetailTestColoredTexture(8, 16, colors[i]);
        prototypes[size_t(i)].prototypeTexture = PPtr<Texture2D>(colored[i]);
        details.GetPreloadTextureAtlasData().push_back(PPtr<Texture2D>(colored[i]));
    }
    details.SetDetailPrototypes(prototypes);
    Texture2D* mainThreadAtlas = details.GetAtlasTexture();
    ASSERT_NE(nullptr, mainThreadAtlas);
    const int32_t mainThreadAtlasID = mainThreadAtlas->GetInstanceID();

    std::thread loader([&] { data->PostLoadOnLoadingThread(2); });
    loader.join();
    Texture2D* threaded = details.GetThreadedAtlas();
    ASSERT_NE(nullptr, threaded);
    EXPECT_EQ(0, threaded->GetInstanceID());
    EXPECT_EQ(mainThreadAtlas, details.GetAtlasTexture()) << "nothing registered on the loading thread";
    EXPECT_TRUE(details.IsDirty());

    data->PostLoad(2);
    EXPECT_EQ(nullptr, details.GetThreadedAtlas());
    Texture2D* atlas = details.GetAtlasTexture();
    ASSERT_EQ(threaded, atlas);
    EXPECT_NE(0, atlas->GetInstanceID());
    EXPECT_EQ(atlas, ObjectFromInstanceID(atlas->GetInstanceID()));
    EXPECT_EQ(nullptr, ObjectFromInstanceID(mainThreadAtlasID)) << "the atlas it replaces is deleted";
    EXPECT_EQ(13, int(atlas->GetHideFlags()));
    EXPECT_FALSE(details.IsDirty());
    for (int i = 0; i < 2; ++i)
    {
        const std::vector<Vector2f>& uvs = details.GetPrototypeGeometry()[size_t(i)].uvs;
        ASSERT_EQ(4u, uvs.size());
        EXPECT_GT(uvs[2].x - uvs[0].x, 0.0f);
        const Vector2f mid = (uvs[0] + uvs[2]) * 0.5f;
        ColorRGBAf texel;
        ASSERT_TRUE(atlas->GetPixels(int(mid.x * atlas->GetPixelWidth()), int(mid.y * atlas->GetPixelHeight()), 1,
                                     1, 0, &texel, 0));
        EXPECT_NEAR(colors[i].r, texel.r, 0.01f) << i;
        EXPECT_NEAR(colors[i].g, texel.g, 0.01f) << i;
    }
    // A later refresh keeps the registered atlas.
    details.RefreshPrototypes();
    EXPECT_EQ(atlas, details.GetAtlasTexture());

    // A preload texture that is not readable (the main thread's upload drops
    // its pixels) or not loaded leaves the atlas to the main thread.
    colored[0]->SetIsReadable(false);
    std::thread unreadable([&] { data->PostLoadOnLoadingThread(2); });
    unreadable.join();
    EXPECT_EQ(nullptr, details.GetThreadedAtlas()) << "a texture that is not readable";
    colored[0]->SetIsReadable(true);
    DeleteObject(colored[1]);
    std::thread second([&] { data->PostLoadOnLoadingThread(2); });
    second.join();
    EXPECT_EQ(nullptr, details.GetThreadedAtlas());
    DeleteObject(colored[0]);
}

#include "Runtime/Terrain/DetailRenderer.h"

// Billboard grass (mode 0) is drawn only while its shader is supported; the
// other modes draw either way.
TEST_F(DetailPatchMeshTest, BillboardGrassNeedsASupportedShader)
{
    Fill(0, 4); // billboard grass
    Fill(1, 4); // rotated mesh grass
    DetailRenderer renderer(PPtr<TerrainData>(data), Vector3f(0, 0, 0), -1);
    const int queued = renderer.Render(nullptr, Vector3f(24, 0, 24), 200, 0, 1);
    // Without a graphics device no shader here is supported.
    EXPECT_EQ(1, queued);
    // Only the other two modes were looked at (the vertex-lit one is empty).
    EXPECT_EQ(2u, renderer.GetCachedPatchCount());
}
