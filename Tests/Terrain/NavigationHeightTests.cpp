#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "Runtime/Core/BaseClasses/PersistentManagerServices.h"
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

float NavHeightFlat(float, float)
{
    return 0;
}

// A tile and polygon without detail triangles: the terrains are the only
// source of heights.
struct NavHeightBarePolygon
{
    NavMeshTile tile;
    NavMeshPoly poly;
    NavHeightBarePolygon()
    {
        std::memset(&tile, 0, sizeof tile);
        std::memset(&poly, 0, sizeof poly);
    }
};

// A tile of one triangle polygon (0,0)-(40,0)-(0,40) whose one detail
// triangle is the polygon itself, flat at `height`.
struct NavHeightDetailTile
{
    NavMeshTileHeader header;
    NavMeshPoly poly;
    float vertices[9];
    DetailSubMesh detail;
    uint16_t triangles[4] = {0, 1, 2, 0};
    NavMeshTile tile;

    explicit NavHeightDetailTile(float height)
    {
        std::memset(&header, 0, sizeof header);
        std::memset(&poly, 0, sizeof poly);
        std::memset(&detail, 0, sizeof detail);
        std::memset(&tile, 0, sizeof tile);
        const float v[9] = {0, height, 0, 40, height, 0, 0, height, 40};
        std::memcpy(vertices, v, sizeof v);
        header.polygonCount = 1;
        header.vertexCount = 3;
        header.detailMeshCount = 1;
        header.detailTriangleCount = 1;
        poly.vertexCount = 3;
        poly.vertices[0] = 0;
        poly.vertices[1] = 1;
        poly.vertices[2] = 2;
        detail.triangleCount = 1;
        tile.header = &header;
        tile.polygons = &poly;
        tile.vertices = vertices;
        tile.detailMeshes = &detail;
        tile.detailTriangles = triangles;
    }
};

// A persistent manager whose objects are all "on disk": a lookup from the
// main thread would load and awaken one, a worker thread must read it the
// loading thread's way.
class NavHeightDiskObjects : public PersistentManagerServices
{
public:
    void ForgetObject(int32_t, int) override {}
    Object* LoadObject(int32_t) override
    {
        ++awakeningLoads;
        return nullptr;
    }
    Object* ReadObjectOnLoadingThread(int32_t instanceID) override { return instanceID == diskID ? onDisk : nullptr; }
    bool IsInstanceIDResolvable(int32_t instanceID) override { return instanceID == diskID; }
    LocalSerializedObjectIdentifier InstanceIDToFileAndPathID(int32_t) override
    {
        return LocalSerializedObjectIdentifier();
    }
    int32_t FileAndPathIDToInstanceID(int32_t, int32_t) override { return 0; }
    void ReserveLowInstanceIDs() override {}

    int32_t diskID = 0;
    Object* onDisk = nullptr;
    int awakeningLoads = 0;
};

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
    NavHeightBarePolygon bare;

    struct Case
    {
        float x, y, z;
        NavStatus status;
        float height;
    };
    // Ground at u = 0.5 is 5 on the low terrain and 9 on the high one.
    const Case cases[] = {
        {116, 9.5f, -34, kNavSuccess, 9},   // above both: the higher
        {116, 8.5f, -34, kNavSuccess, 9},   // raised by 1 it is still above the high ground
        {116, 7.5f, -34, kNavSuccess, 5},   // the high ground is above the raised point
        {116, 3.0f, -34, kNavFailure, 3},   // under both
        {140, 20.0f, -34, kNavFailure, 20}, // beside both
    };
    for (const Case& c : cases)
    {
        const float p[3] = {c.x, c.y, c.z};
        float h = -1;
        EXPECT_EQ(c.status, query.GetHeight(&bare.tile, &bare.poly, p, &h)) << c.x << " " << c.y;
        EXPECT_NEAR(c.height, h, 1e-3f) << c.x << " " << c.y;
    }
    DeleteObject(low);
    DeleteObject(high);
}

// With both a detail triangle and a terrain under the point, the one nearer
// to the raised sample wins; at equal distance the terrain does.
TEST_F(NavigationHeightTest, TheNearerOfDetailAndTerrainWinsAndATieGoesToTheTerrain)
{
    TerrainData* flat = MakeTerrainData(33, Vector3f(32, 10, 32), &NavHeightFlat);
    std::vector<HeightmapData> maps(1);
    maps[0].position = Vector3f(0, 4, 0); // ground at 4 everywhere on it
    maps[0].terrainData = PPtr<Object>(flat);
    HeightMeshQuery query;
    query.Init(&maps, 1.0f);

    struct Case
    {
        float detail, y, height;
    };
    const Case cases[] = {
        {6, 5.5f, 6},    // sample 6.5: detail 0.5 away, terrain 2.5
        {9, 5.5f, 4},    // sample 6.5: both 2.5 away, the terrain wins
        {9.5f, 5.5f, 4}, // sample 6.5: terrain nearer
        {6, 2.5f, 6},    // sample 3.5 is under the terrain: only the detail counts
    };
    for (const Case& c : cases)
    {
        NavHeightDetailTile t(c.detail);
        const float p[3] = {10, c.y, 10};
        float h = -1;
        EXPECT_EQ(kNavSuccess, query.GetHeight(&t.tile, &t.poly, p, &h)) << c.detail << " " << c.y;
        EXPECT_EQ(c.height, h) << c.detail << " " << c.y;
    }
    // A NaN point finds neither and keeps its own height.
    NavHeightDetailTile t(6);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float p[3] = {nan, 5.5f, 10};
    float h = -1;
    EXPECT_EQ(kNavFailure, query.GetHeight(&t.tile, &t.poly, p, &h));
    EXPECT_EQ(5.5f, h);
    DeleteObject(flat);
}

// The crowd asks for heights on its worker threads: there a terrain that is
// not in memory yet is read the loading thread's way, never loaded and
// awoken on the worker.
TEST_F(NavigationHeightTest, AWorkerThreadResolvesTheTerrainTheLoadingThreadsWay)
{
    TerrainData* flat = MakeTerrainData(33, Vector3f(32, 10, 32), &NavHeightFlat);
    NavHeightDiskObjects disk;
    disk.diskID = 987654;
    disk.onDisk = flat;
    PersistentManagerServices* previous = GetPersistentManager();
    SetPersistentManager(&disk);
    std::vector<HeightmapData> maps(1);
    maps[0].position = Vector3f(0, 4, 0);
    maps[0].terrainData = PPtr<Object>(disk.diskID);
    HeightMeshQuery query;
    query.Init(&maps, 1.0f);
    NavHeightBarePolygon bare;

    NavStatus status = 0;
    float h = -1;
    std::thread worker(
        [&]
        {
            const float p[3] = {10, 5, 10};
            status = query.GetHeight(&bare.tile, &bare.poly, p, &h);
        });
    worker.join();
    SetPersistentManager(previous);
    EXPECT_EQ(kNavSuccess, status);
    EXPECT_EQ(4.0f, h);
    EXPECT_EQ(0, disk.awakeningLoads);
    DeleteObject(flat);
}
