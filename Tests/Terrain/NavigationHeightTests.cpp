#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Navigation/MeshRuntime/NavMeshTypes.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Terrain/TerrainTestSupport.h"

namespace
{
float NavHeightSlope(float u, float)
{
    return u;
}

class NavigationHeightTest : public ::testing::Test
{
protected:
    void SetUp() override { StartTerrainEngine(); }
};
} // namespace

// The navigation mesh's height query asks the terrains it was baked over for
// the ground under a point: the highest terrain strictly below the point
// raised by the vertical range; none leaves the point's own height.
TEST_F(NavigationHeightTest, HeightQueryTakesTheHighestTerrainBelowTheRaisedPoint)
{
    TerrainData* low = MakeTerrainData(33, Vector3f(32, 10, 32), &NavHeightSlope);
    TerrainData* high = MakeTerrainData(33, Vector3f(32, 10, 32), &NavHeightSlope);
    std::vector<HeightmapData> maps(2);
    maps[0].position = Vector3f(100, 0, -50);
    maps[0].terrainData = PPtr<Object>(low);
    maps[1].position = Vector3f(100, 4, -50);
    maps[1].terrainData = PPtr<Object>(high);
    HeightMeshQuery query;
    query.Init(&maps, 1.0f);
    // A tile without detail triangles: the terrains are the only source.
    NavMeshTile tile;
    std::memset(&tile, 0, sizeof tile);
    NavMeshPoly poly;
    std::memset(&poly, 0, sizeof poly);

    struct Case
    {
        float x, y, z;
        NavStatus status;
        float height;
    };
    // Ground at u = 0.5 is 5 on the low terrain and 9 on the high one.
    const Case cases[] = {
        {116, 9.5f, -34, kNavSuccess, 9},  // above both: the higher
        {116, 8.5f, -34, kNavSuccess, 9},  // raised by 1 it is still above the high ground
        {116, 7.5f, -34, kNavSuccess, 5},  // the high ground is above the raised point
        {116, 3.0f, -34, kNavFailure, 3},  // under both
        {140, 20.0f, -34, kNavFailure, 20}, // beside both
    };
    for (const Case& c : cases)
    {
        const float p[3] = {c.x, c.y, c.z};
        float h = -1;
        EXPECT_EQ(c.status, query.GetPolygonHeight(&tile, &poly, p, &h)) << c.x << " " << c.y;
        EXPECT_NEAR(c.height, h, 1e-3f) << c.x << " " << c.y;
    }
    DeleteObject(low);
    DeleteObject(high);
}
