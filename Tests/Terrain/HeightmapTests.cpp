/*
 * Checks how a terrain heightmap picks its size, stores samples, measures patch error and reports
 * slope. Each test builds its own TerrainData, works on the heightmap inside it and deletes the
 * object at the end, so no heights carry over between tests. Samples go in through SetHeights as
 * fractions of the terrain's height and come back either as raw integers or scaled to world units.
 * Its last argument decides whether patch errors are refreshed at once or left for
 * RecomputeInvalidPatches.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Terrain/TerrainTestSupport.h"

namespace
{
// Stays within 0 to 0.6, so no sample is clamped on the way in, and curves in both directions, so
// coarse patches have a real error to measure.
float HeightmapTestRidges(float u, float v)
{
    return 0.3f + 0.3f * std::sin(u * 13.0f + v * 5.0f) * std::sin(v * 11.0f);
}

struct HeightmapTest : ::testing::Test
{
    void SetUp() override { StartTerrainEngine(); }
};
} // namespace

TEST_F(HeightmapTest, ResolutionTable)
{
    TerrainData* data = MakeTerrainData(33, Vector3f(32, 10, 32), nullptr);
    Heightmap& map = data->GetHeightmap();
    // Columns are request, expected side and expected levels. The side is 16 * 2^levels + 1, for
    // example 16 * 2^4 + 1 = 257. Pairs such as 50 and 51 pin the request at which the next size
    // takes over.
    const int cases[][3] = {{0, 33, 1},    {33, 33, 1},   {50, 33, 1},   {51, 65, 2},   {84, 65, 2},
                            {85, 129, 3},  {152, 129, 3}, {153, 257, 4}, {288, 257, 4}, {289, 513, 5},
                            {560, 513, 5}, {-7, 33, 1},
                            // Requests past the largest map get the largest map.
                            {4097, 4097, 8}, {100000, 4097, 8}, {0x7fffffff, 4097, 8}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c[1], Heightmap::GetAdjustedSize(c[0])) << c[0];
        // Takes the unadjusted request. One map goes through every case, so it also has to shrink
        // correctly, as from 513 back to 33 for the request of -7.
        map.SetResolution(c[0]);
        EXPECT_EQ(c[1], map.GetWidth()) << c[0];
        EXPECT_EQ(c[1], map.GetHeight()) << c[0];
        EXPECT_EQ(c[2], map.GetLevels()) << c[0];
        EXPECT_EQ(size_t(c[1]) * size_t(c[1]), map.GetRawHeights().size());
    }
    DeleteObject(data);
}

TEST_F(HeightmapTest, QuantisationAndClamping)
{
    TerrainData* data = MakeTerrainData(33, Vector3f(32, 600, 32), nullptr);
    Heightmap& map = data->GetHeightmap();
    const struct
    {
        float in;
        int stored;
    } cases[] = {{1.0f, 32766}, {1.2f, 32766}, {-0.1f, 0}, {0.5f, 16383}, {0.0f, 0}, {1.0f / 32766, 1},
                 // Values past any integer still clamp to the full height or to zero.
                 {1e10f, 32766}, {INFINITY, 32766}, {-1e10f, 0}, {-INFINITY, 0}, {NAN, 0}};
    for (const auto& c : cases)
    {
        map.SetHeights(3, 4, 1, 1, &c.in, false);
        EXPECT_EQ(c.stored, map.GetRawSample(3, 4)) << c.in;
    }
    // 0.5 * 32766 is exactly 16383, so this value survives the round trip without loss and can be
    // compared for equality.
    const float half = 0.5f;
    map.SetHeights(0, 0, 1, 1, &half, false);
    float back = 0;
    map.GetHeights(0, 0, 1, 1, &back);
    EXPECT_EQ(0.5f, back);
    // Clamped queries and the far corner.
    EXPECT_EQ(map.GetHeight(0, 10), map.GetHeight(-5, 10));
    // Sample 32 is the last of 33, which is where u = v = 1 lands; full height there reads back as
    // 600.
    const float top = 1.0f;
    map.SetHeights(32, 32, 1, 1, &top, false);
    EXPECT_FLOAT_EQ(600.0f, map.GetInterpolatedHeight(1, 1));
    DeleteObject(data);
}

TEST_F(HeightmapTest, PatchErrorsMatchABruteForceComputation)
{
    TerrainData* data = MakeTerrainData(65, Vector3f(128, 50, 128), &HeightmapTestRidges);
    const Heightmap& map = data->GetHeightmap();
    // Independent: the coarse grid's bilinear surface in double precision
    // against every fine sample of the patch.
    for (int level = 0; level <= map.GetLevels(); ++level)
    {
        // A patch has 16 cells a side, each s samples wide. With 65 samples, level 0 has 4 x 4
        // patches and level 2 a single one with s = 4.
        const int s = 1 << level, count = 1 << (map.GetLevels() - level);
        for (int py = 0; py < count; ++py)
            for (int px = 0; px < count; ++px)
            {
                double worst = 0;
                for (int a = 0; a <= 16 * s; ++a)
                    for (int b = 0; b <= 16 * s; ++b)
                    {
                        // On the far edge a / s is 16; holding the cell at 15 makes fu 1 there, so
                        // the lookup ends on the patch's last vertex instead of running past it.
                        const int i0 = std::min(a / s, 15), j0 = std::min(b / s, 15);
                        const double fu = double(a) / s - i0, fv = double(b) / s - j0;
                        auto h = [&](int i, int j) { return double(map.GetHeight(16 * s * px + i * s, 16 * s * py + j * s)); };
                        const double bilinear = (1 - fu) * (1 - fv) * h(i0, j0) + fu * (1 - fv) * h(i0 + 1, j0) +
                                                (1 - fu) * fv * h(i0, j0 + 1) + fu * fv * h(i0 + 1, j0 + 1);
                        worst = std::max(worst, std::fabs(double(map.GetHeight(16 * s * px + a, 16 * s * py + b)) -
                                                          bilinear));
                    }
                EXPECT_NEAR(worst, map.GetPatchError(px, py, level), 1e-3) << px << "," << py << "," << level;
            }
    }
    // Keeps the comparison above from passing merely because both sides are zero.
    EXPECT_GT(map.GetPatchError(0, 0, map.GetLevels()), 0.0f);
    DeleteObject(data);
}

TEST_F(HeightmapTest, DeferredChangesWaitForRecomputation)
{
    TerrainData* data = MakeTerrainData(65, Vector3f(64, 20, 64), nullptr);
    Heightmap& map = data->GetHeightmap();
    std::vector<float> block(4 * 4, 0.75f);
    // With true, the touched patches report an infinite error until they are recomputed.
    map.SetHeights(2, 2, 4, 4, block.data(), true);
    EXPECT_EQ(std::numeric_limits<float>::infinity(), map.GetPatchError(0, 0, 1));
    EXPECT_EQ(0.0f, map.GetPatchError(3, 3, 0)); // away from the block
    // The height range is current at once.
    EXPECT_NEAR(0.75f * 20.0f, map.GetPatchBounds(0, 0, 1).GetMax().y, 1e-3f);
    const std::vector<int> recomputed = map.RecomputeInvalidPatches();
    EXPECT_FALSE(recomputed.empty());
    EXPECT_TRUE(std::is_sorted(recomputed.begin(), recomputed.end()));
    // Level 1 keeps every second sample. Sample (5, 5) is about 15 high, but its cell has only
    // corner (4, 4) raised and interpolates to about 3.75, so the error cannot be zero.
    EXPECT_GT(map.GetPatchError(0, 0, 1), 0.0f);
    EXPECT_LT(map.GetPatchError(0, 0, 1), std::numeric_limits<float>::infinity());
    DeleteObject(data);
}

TEST_F(HeightmapTest, NormalsAndSteepness)
{
    TerrainData* data = MakeTerrainData(33, Vector3f(32, 10, 32), nullptr);
    Heightmap& map = data->GetHeightmap();
    EXPECT_EQ(0.0f, map.GetSteepness(0.3f, 0.6f));
    EXPECT_EQ(Vector3f(0, 1, 0), map.GetInterpolatedNormal(0.5f, 0.5f));
    // A ramp rising along x by one unit per unit: 45 degrees.
    std::vector<float> ramp(33 * 33);
    // Each column adds 0.1, which is 1 unit at height 10, and columns are 32 / 32 = 1 unit apart.
    for (int r = 0; r < 33; ++r)
        for (int c = 0; c < 33; ++c)
            ramp[size_t(r * 33 + c)] = float(c) / 32.0f * 3.2f;
    TerrainData* steep = MakeTerrainData(33, Vector3f(32, 10, 32), nullptr);
    steep->GetHeightmap().SetSize(Vector3f(32, 10, 32));
    std::vector<float> clipped(ramp.begin(), ramp.end());
    // The ramp reaches 1 at column 10 and is flat from there on.
    for (float& v : clipped)
        v = std::min(v, 1.0f);
    steep->GetHeightmap().SetHeights(0, 0, 33, 33, clipped.data(), false);
    // u = 0.1 falls at column 3.2, well inside the rising part; past column 10 the slope would be
    // zero.
    EXPECT_NEAR(45.0f, steep->GetHeightmap().GetSteepness(0.1f, 0.5f), 0.5f);
    DeleteObject(steep);
    DeleteObject(data);
}
