#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "Runtime/Terrain/PatchMeshes.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainPatchRenderer.h"
#include "Tests/Terrain/TerrainTestSupport.h"

namespace
{
float PatchTestHills(float u, float v)
{
    return 0.4f + 0.3f * std::sin(u * 11.0f) * std::sin(v * 9.0f);
}

// One continuous surface over a 2 x 2 grid of tiles (x and y in tiles).
float PatchTestWorldHills(float x, float y)
{
    return 0.5f + 0.4f * std::sin(x * 17.0f) * std::sin(y * 13.0f);
}

struct PatchRendererTest : ::testing::Test
{
    void SetUp() override { StartTerrainEngine(); }
    void TearDown() override { DestroyTerrainTestObjects(); }
};

int PatchTestEdgeOf(int vertex, int direction)
{
    const int a = vertex / 17, b = vertex % 17;
    switch (direction)
    {
    case 0:
        return a == 0 ? b : -1;
    case 1:
        return a == 16 ? b : -1;
    case 2:
        return b == 16 ? a : -1;
    default:
        return b == 0 ? a : -1;
    }
}
} // namespace

TEST(PatchMeshes, EveryMaskCoversThePatchOnceWithStitchedEvenEdges)
{
    for (int mask = 0; mask < 16; ++mask)
    {
        const std::vector<uint32_t> list = BuildPatchTriangleList(mask);
        const int stitched = 4 - __builtin_popcount(unsigned(mask));
        ASSERT_EQ(size_t(3 * (512 - 8 * stitched)), list.size()) << mask;
        double area = 0;
        for (size_t t = 0; t < list.size(); t += 3)
        {
            const int p[3][2] = {{int(list[t] / 17), int(list[t] % 17)},
                                 {int(list[t + 1] / 17), int(list[t + 1] % 17)},
                                 {int(list[t + 2] / 17), int(list[t + 2] % 17)}};
            const int cross = (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[1][1] - p[0][1]) * (p[2][0] - p[0][0]);
            EXPECT_LT(cross, 0) << "mask " << mask << " triangle " << t / 3; // one winding
            area += -0.5 * cross;
            for (int k = 0; k < 3; ++k)
                for (int d = 0; d < 4; ++d)
                    if (!(mask & (1 << d)))
                    {
                        const int along = PatchTestEdgeOf(int(list[t + k]), d);
                        EXPECT_TRUE(along < 0 || along % 2 == 0) << "mask " << mask << " edge " << d;
                    }
        }
        EXPECT_DOUBLE_EQ(256.0, area) << mask;
        EXPECT_EQ(list.size(), GetPatchIndices(mask).size());
    }
}

TEST_F(PatchRendererTest, SelectionLimitsAndBaseMapDistance)
{
    TerrainData* data = MakeTerrainData(129, Vector3f(256, 60, 256), &PatchTestHills);
    TerrainPatchRenderer renderer(PPtr<TerrainData>(data), Vector3f(0, 0, 0), -1);
    TerrainCameraView view;
    view.position = Vector3f(128, 200, 128);
    std::vector<TerrainPatchDraw> draws;
    struct Case
    {
        int maxLod;
        float pixelError;
        float baseMap;
        int expectLevel; // every draw at this level (-1: not checked)
        bool splat;
    };
    const Case cases[] = {
        {0, 0.0f, 1e9f, 0, true},    // zero pixel error: full detail everywhere
        {-3, 0.0f, 0.0f, 0, false},  // negative max LOD acts as 0; base map distance 0: all base map
        {99, 1e9f, 1e9f, 3, true},   // max LOD above the level count: the root only
    };
    for (const Case& c : cases)
    {
        draws.clear();
        renderer.SelectPatches(view, c.maxLod, c.pixelError, c.baseMap);
        renderer.BalanceWithNeighbors();
        renderer.Render(draws);
        ASSERT_FALSE(draws.empty());
        for (const TerrainPatchDraw& d : draws)
        {
            EXPECT_EQ(c.expectLevel, renderer.GetNodes()[size_t(d.node)].level);
            EXPECT_EQ(c.splat, d.splat);
        }
        const size_t expected = size_t(1) << (2 * (3 - c.expectLevel));
        EXPECT_EQ(expected, draws.size());
    }
    DeleteObject(data);
}

TEST_F(PatchRendererTest, TwoByTwoTilesBalanceAndShareTheirEdges)
{
    // Four tiles of one continuous surface; a camera low over one corner of
    // the middle makes fine patches there and coarse ones far off.
    TerrainCameraView view;
    view.position = Vector3f(4, 30, 4);
    view.pixelHeight = 600;
    TerrainTileGrid grid(200, &PatchTestWorldHills, view, 40.0f);
    TerrainPatchRenderer* const* renderers = grid.renderers;
    const std::vector<TerrainPatchDraw>* draws = grid.draws;

    // Rasterise every drawn patch's level into a grid of level-0 cells and
    // check that touching patches differ by at most one level.
    const int cells = 2 * 4; // 4 level-0 patches per tile side
    std::vector<int> level(size_t(cells * cells), -1);
    std::set<int> levelsSeen;
    for (int i = 0; i < 4; ++i)
        for (const TerrainPatchDraw& d : draws[i])
        {
            const QuadTreeNode& n = renderers[i]->GetNodes()[size_t(d.node)];
            levelsSeen.insert(n.level);
            const int span = 1 << n.level;
            for (int y = 0; y < span; ++y)
                for (int x = 0; x < span; ++x)
                {
                    const int gx = (i % 2) * 4 + n.x * span + x, gy = (i / 2) * 4 + n.y * span + y;
                    EXPECT_EQ(-1, level[size_t(gy * cells + gx)]) << "covered twice";
                    level[size_t(gy * cells + gx)] = n.level;
                }
        }
    EXPECT_GT(levelsSeen.size(), 1u);
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x)
        {
            ASSERT_NE(-1, level[size_t(y * cells + x)]) << "a hole at " << x << "," << y;
            if (x + 1 < cells)
                EXPECT_LE(std::abs(level[size_t(y * cells + x)] - level[size_t(y * cells + x + 1)]), 1);
            if (y + 1 < cells)
                EXPECT_LE(std::abs(level[size_t(y * cells + x)] - level[size_t((y + 1) * cells + x)]), 1);
        }

    // Seams: along the border between tiles 0 and 1 every vertex a coarse
    // patch draws (even ones where stitched) lies on the fine neighbour's
    // surface, and shared corners match exactly, normals included.
    std::vector<float> left, right;
    const QuadTreeNode* a = renderers[0]->FindNode(3, 0, 0);
    const QuadTreeNode* b = renderers[1]->FindNode(0, 0, 0);
    renderers[0]->BuildNodeVertices(*a, left);
    renderers[1]->BuildNodeVertices(*b, right);
    for (int j = 0; j < 17; ++j)
    {
        const float* l = &left[size_t((17 * 16 + j) * 8)];
        const float* r = &right[size_t(j * 8)];
        EXPECT_FLOAT_EQ(l[0], r[0] + 64.0f);
        EXPECT_FLOAT_EQ(l[1], r[1]);
        EXPECT_FLOAT_EQ(l[2], r[2]);
        for (int k = 3; k < 6; ++k)
            EXPECT_NEAR(l[k], r[k], 1e-5f) << "normal across the tile border";
    }
    // Inside one tile: vertex (16, 16) of a patch is vertex (0, 0) of its
    // diagonal neighbour.
    std::vector<float> p00, p11;
    renderers[3]->BuildNodeVertices(*renderers[3]->FindNode(0, 0, 1), p00);
    renderers[3]->BuildNodeVertices(*renderers[3]->FindNode(1, 1, 1), p11);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(p00[size_t(288 * 8 + k)], p11[size_t(k)]);
}

TEST_F(PatchRendererTest, RecordsAreFreedAfterTheIdleFramesOnly)
{
    TerrainData* data = MakeTerrainData(33, Vector3f(32, 10, 32), &PatchTestHills);
    Korva::GameObject& go = MakeTerrainTestObject("Terrain", Vector3f(0, 0, 0));
    TerrainInstance instance(&go);
    instance.m_TerrainData = PPtr<TerrainData>(data);
    int cameraA = 0, cameraB = 0;
    ASSERT_NE(nullptr, instance.GetRenderersForCamera(&cameraA, 10));
    ASSERT_NE(nullptr, instance.GetRenderersForCamera(&cameraB, 10));
    instance.GetRenderersForCamera(&cameraB, 60);
    instance.GarbageCollectRenderers(110); // A idle 100 frames: kept
    EXPECT_EQ(2u, instance.GetRecordCount());
    instance.GarbageCollectRenderers(111); // A idle 101 frames: freed; B still drawing
    EXPECT_EQ(1u, instance.GetRecordCount());
    EXPECT_NE(nullptr, instance.FindPatchRendererForCamera(&cameraB));
    EXPECT_EQ(nullptr, instance.FindPatchRendererForCamera(&cameraA));
    // Frame counts that wrap still measure the idle time.
    instance.GetRenderersForCamera(&cameraB, 0xFFFFFFF0u);
    instance.GarbageCollectRenderers(0x10u);
    EXPECT_EQ(1u, instance.GetRecordCount());
    // ReloadAll flushes; other changes wait for the next cull.
    instance.OnTerrainChanged(kDetailPatchesDirty | kReloadAll);
    EXPECT_EQ(0u, instance.GetRecordCount());
    EXPECT_EQ(0, instance.m_PendingChanges);
    instance.OnTerrainChanged(kTreesChanged);
    EXPECT_EQ(kTreesChanged, instance.m_PendingChanges);
    instance.SetDetailObjectDensity(-2);
    EXPECT_EQ(0.0f, instance.GetDetailObjectDensity());
    instance.SetDetailObjectDensity(7);
    EXPECT_EQ(1.0f, instance.GetDetailObjectDensity());
    DeleteObject(data);
}

TEST_F(PatchRendererTest, ManagerHeightsAndActiveTerrain)
{
    TerrainData* data = MakeTerrainData(33, Vector3f(32, 10, 32), &PatchTestHills);
    TerrainManager* manager = GetTerrainManager();
    ASSERT_NE(nullptr, manager);
    const Vector3f p(100, 5, -50);
    float h = 0;
    EXPECT_TRUE(manager->GetInterpolatedHeight(data, p, Vector3f(132, 0, -18), h)); // far edge, u = v = 1
    EXPECT_FLOAT_EQ(5 + data->GetHeightmap().GetInterpolatedHeight(1, 1), h);
    EXPECT_FALSE(manager->GetInterpolatedHeight(data, p, Vector3f(132.01f, 0, -30), h));
    EXPECT_FALSE(manager->GetInterpolatedHeight(&data->GetHeightmap() ? nullptr : nullptr, p, p, h));
    // A NaN coordinate is outside the terrain, not a sample lookup.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    h = 123;
    EXPECT_FALSE(manager->GetInterpolatedHeight(data, p, Vector3f(nan, 0, -30), h));
    EXPECT_FALSE(manager->GetInterpolatedHeight(data, p, Vector3f(110, 0, nan), h));
    EXPECT_EQ(123.0f, h);

    Korva::GameObject& goA = MakeTerrainTestObject("A", Vector3f(0, 0, 0));
    Korva::GameObject& goB = MakeTerrainTestObject("B", Vector3f(0, 0, 0));
    TerrainInstance a(&goA), b(&goB);
    manager->AddTerrainAndSetActive(&a);
    manager->AddTerrainAndSetActive(&b);
    EXPECT_EQ(&b, manager->GetActiveTerrain());
    manager->RemoveTerrain(&b);
    EXPECT_EQ(nullptr, manager->GetActiveTerrain());
    manager->AddTerrainAndSetActive(&a);
    EXPECT_EQ(&a, manager->GetActiveTerrain());
    EXPECT_EQ(1u, manager->GetActiveTerrains().size());
    manager->RemoveTerrain(&a);

    // A neighbour that goes away leaves no link behind.
    TerrainInstance* c = new TerrainInstance(&goB);
    a.SetNeighbors(c, nullptr, c, &b);
    delete c;
    EXPECT_EQ(nullptr, a.GetNeighbor(0));
    EXPECT_EQ(nullptr, a.GetNeighbor(1));
    EXPECT_EQ(&b, a.GetNeighbor(3));
    DeleteObject(data);
}
