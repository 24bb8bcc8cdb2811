/*
 * Exercises the cutting of box obstacles out of navigation tiles at two levels, the geometry
 * helpers alone and CarveTile on a built mesh. Helpers make a rotated box and measure a tile by
 * polygon count and by ground area, so a hole is checked by the area it removes and not by an
 * exact polygon layout. The tile tests read their baseline, carve, fetch the slot again and
 * compare. The last test also runs the stages by hand, in the order load, carve, finalize and
 * build, to show why a tile was left unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Navigation/MeshRuntime/NavMeshCarve.h"
#include "Runtime/Navigation/MeshRuntime/NavQuery.h"
#include "Tests/Navigation/NavTestMesh.h"

namespace
{
// An obstacle box of half sizes (hx, hy, hz) at (x, y, z), turned about y
// by `degrees`, with its world bounds.
CarveObstacleShape CarveTestBox(float x, float y, float z, float hx, float hy, float hz, float degrees = 0.0f)
{
    CarveObstacleShape s = {};
    const float a = degrees * 3.14159265f / 180.0f, c = std::cos(a), sn = std::sin(a);
    // Each group of four floats is one transformed axis and the last group is the position, so
    // elements 0 to 2 hold the box's x axis. A positive angle turns that axis toward negative z.
    const float m[16] = {c, 0, -sn, 0, 0, 1, 0, 0, sn, 0, c, 0, x, y, z, 1};
    std::memcpy(s.matrix, m, sizeof(m));
    s.extents[0] = hx;
    s.extents[1] = hy;
    s.extents[2] = hz;
    // The world half sizes are the rotated half sizes projected on x and z. With hx = hz = 1 at 45
    // degrees both come to about 1.414.
    const float ex = std::fabs(c) * hx + std::fabs(sn) * hz, ez = std::fabs(sn) * hx + std::fabs(c) * hz;
    const float lo[3] = {x - ex, y - hy, z - ez}, hi[3] = {x + ex, y + hy, z + ez};
    std::memcpy(s.boundsMin, lo, sizeof(lo));
    std::memcpy(s.boundsMax, hi, sizeof(hi));
    return s;
}

int CarveTestGroundPolys(const NavMeshTile& tile)
{
    int n = 0;
    for (int i = 0; i < tile.header->polygonCount; ++i)
        n += tile.polygons[i].IsOffMeshLink() ? 0 : 1;
    return n;
}

// Sums a triangle fan from each polygon's first vertex, which holds for convex polygons. Only x
// and z enter, so a slope counts by its footprint, and the absolute value makes the winding
// irrelevant.
float CarveTestGroundArea(const NavMeshTile& tile)
{
    float area = 0;
    for (int i = 0; i < tile.header->polygonCount; ++i)
    {
        const NavMeshPoly& p = tile.polygons[i];
        if (p.IsOffMeshLink())
            continue;
        for (int k = 1; k + 1 < p.vertexCount; ++k)
        {
            const float* a = &tile.vertices[p.vertices[0] * 3];
            const float* b = &tile.vertices[p.vertices[k] * 3];
            const float* c = &tile.vertices[p.vertices[k + 1] * 3];
            area += std::fabs((b[0] - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (b[2] - a[2])) * 0.5f;
        }
    }
    return area;
}
} // namespace

TEST(NavCarveGeometry, HullPlaneCountsAndAreaTest)
{
    const float centre[3] = {0, 0, 0};
    CarvePlanes hull;
    ASSERT_TRUE(BuildCarveHull(CarveTestBox(1, 0, 1, 1, 1, 1), centre, 0.5f, 2.0f, hull));
    EXPECT_EQ(hull.count, 6);
    // The same hull object is filled again, so the count is that of this call alone: 10, not 6 +
    // 10.
    ASSERT_TRUE(BuildCarveHull(CarveTestBox(1, 0, 1, 1, 1, 1, 45.0f), centre, 0.5f, 2.0f, hull));
    EXPECT_EQ(hull.count, 10);
    // A flattened axis cannot make a hull.
    CarveObstacleShape flat = CarveTestBox(0, 0, 0, 1, 1, 1);
    flat.matrix[0] = flat.matrix[1] = flat.matrix[2] = 0.0f;
    EXPECT_FALSE(BuildCarveHull(flat, centre, 0.5f, 2.0f, hull));

    // The hull grows by the agent radius sideways and the agent height below.
    ASSERT_TRUE(BuildCarveHull(CarveTestBox(0, 0, 0, 1, 1, 1), centre, 0.5f, 2.0f, hull));
    // Normals point outward, so one positive plane distance puts a point outside. Points are
    // relative to the hull's centre, which equals world space here because the centre is the
    // origin.
    auto inside = [&](float x, float y, float z) {
        for (int i = 0; i < hull.count; ++i)
        {
            const CarvePlane& p = hull.planes[i];
            if (p.normal[0] * x + p.normal[1] * y + p.normal[2] * z + p.distance > 0)
                return false;
        }
        return true;
    };
    // Sideways the limit is 1 + 0.5 = 1.5. Below, it is -1 - 2 = -3, while the top stays at 1, so
    // 1.1 is already outside.
    EXPECT_TRUE(inside(1.4f, 0, 0));
    EXPECT_FALSE(inside(1.6f, 0, 0));
    EXPECT_TRUE(inside(0, -2.9f, 0));
    EXPECT_FALSE(inside(0, 1.1f, 0));

    const CarvePoint collinear[3] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}};
    EXPECT_FALSE(PassesAreaTest(collinear, 3));
    const CarvePoint turning[3] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    EXPECT_TRUE(PassesAreaTest(turning, 3));
    EXPECT_FALSE(PassesAreaTest(turning, 2));

    // Snapping goes to the nearest hundredth; cutting off digits would turn -1.236 into -1.23.
    EXPECT_FLOAT_EQ(CarveSnap(1.234f), 1.23f);
    EXPECT_FLOAT_EQ(CarveSnap(-1.236f), -1.24f);
}

TEST(NavCarveGeometry, MergeKeepsReflexJointsApart)
{
    // Two triangles forming a convex quad merge; an L-shaped pair does not.
    const CarveRing a = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    const CarveRing b = {{0, 0, 0}, {1, 0, 1}, {1, 0, 0}};
    CarveRing merged;
    ASSERT_TRUE(MergeConvexPair(a, b, merged));
    // The triangles run their shared edge in opposite directions. Its two end points are counted
    // once, so 3 + 3 - 2 = 4.
    EXPECT_EQ(merged.size(), 4u);
    const CarveRing left = {{0, 0, 0}, {0, 0, 2}, {1, 0, 2}, {1, 0, 0}};
    // This ring touches only z 0 to 1 of the other's side, which runs from 0 to 2. Joined, they
    // would have a reflex corner at (1, 0, 1).
    const CarveRing foot = {{1, 0, 0}, {1, 0, 1}, {3, 0, 1}, {3, 0, 0}};
    EXPECT_FALSE(MergeConvexPair(left, foot, merged));
}

TEST(NavCarveTile, ObstacleIsCutOutAndPathsGoAround)
{
    NavTestMesh m;
    ASSERT_FALSE(NavStatusFailed(m.Build(1, 4)));
    const float before = CarveTestGroundArea(*m.mesh->GetTileSlot(0));
    const CarveObstacleShape box = CarveTestBox(5, 0, 5, 1, 1, 1);
    CarveTile(*m.mesh, 0, 1, &box);
    const NavMeshTile& tile = *m.mesh->GetTileSlot(0);
    ASSERT_NE(tile.header, nullptr);
    // The hole is the box grown by the agent radius: 3 x 3.
    EXPECT_NEAR(before - CarveTestGroundArea(tile), 9.0f, 0.05f);
    // The carved tile has no tree nodes, so the queries below must find its polygons without them.
    EXPECT_EQ(tile.header->treeNodeCount, 0);

    NavQuery* query = NavQuery::Create(m.mesh, 512);
    NavQueryFilter filter;
    filter.SetDefaults();
    const float ext[3] = {0.1f, 1, 0.1f}, centre[3] = {5, 0, 5};
    float nearest[3];
    // Finding no polygon is also a pass. A point that is found must lie on the hole's rim at 1.5
    // from the centre, less 0.01 of slack.
    if (query->LocateNearestPolygon(centre, ext, filter, nearest))
        EXPECT_TRUE(std::fabs(nearest[0] - 5) >= 1.49f || std::fabs(nearest[2] - 5) >= 1.49f)
            << "nothing is left inside the hole";
    const float a[3] = {5, 0, 2}, b[3] = {5, 0, 8}, big[3] = {1, 1, 1};
    float pa[3], pb[3];
    const PolygonRef ra = query->LocateNearestPolygon(a, big, filter, pa);
    const PolygonRef rb = query->LocateNearestPolygon(b, big, filter, pb);
    ASSERT_NE(ra, 0u);
    ASSERT_NE(rb, 0u);
    PolygonRef path[64];
    int count = 0;
    ASSERT_FALSE(NavStatusFailed(query->BeginPathSearch(ra, rb, pa, pb, &filter)));
    query->ContinuePathSearch(10000, nullptr);
    ASSERT_EQ(query->FinishPathSearch(path, &count, 64), kNavSuccess) << "a complete path around the hole";
    float corners[16 * 3];
    int cornerCount = 0;
    query->BuildStraightPath(pa, pb, path, count, corners, nullptr, nullptr, &cornerCount, 16);
    // Start and end alone give two corners, so a third proves a turn.
    ASSERT_GE(cornerCount, 3) << "the straight line is blocked, so the path turns";
    for (int i = 0; i < cornerCount; ++i)
    {
        const float* c = &corners[i * 3];
        EXPECT_FALSE(std::fabs(c[0] - 5) < 1.49f && std::fabs(c[2] - 5) < 1.49f) << "corner inside the hole";
    }
    NavQuery::Destroy(query);
}

TEST(NavCarveTile, CoveredPolygonsVanishAndLinksAndHeightMeshSurvive)
{
    // A box covering one whole 2.5-unit cell removes it and leaves no piece.
    NavTestMesh m;
    ASSERT_FALSE(NavStatusFailed(m.Build(1, 4, 10.0f, [](NavTestTileSpec& s) {
        s.links.resize(3);
        for (int i = 0; i < 3; ++i)
        {
            const float start[3] = {1.0f + i, 0, 9}, end[3] = {1.0f + i, 0, 6};
            std::memcpy(s.links[size_t(i)].start, start, sizeof(start));
            std::memcpy(s.links[size_t(i)].end, end, sizeof(end));
        }
    })));
    const CarveObstacleShape box = CarveTestBox(1.25f, 0, 1.25f, 1.25f, 1, 1.25f);
    CarveTile(*m.mesh, 0, 1, &box);
    const NavMeshTile& tile = *m.mesh->GetTileSlot(0);
    // The grown box spans -0.5 to 3 on both axes, but the tile starts at 0, so only 3 x 3 is lost
    // and 91 remains.
    EXPECT_NEAR(CarveTestGroundArea(tile), 100.0f - (2.5f + 0.5f) * (2.5f + 0.5f), 0.05f);
    ASSERT_EQ(tile.header->offMeshLinkCount, 3);
    for (int i = 0; i < 3; ++i)
    {
        const StaticOffMeshLink& link = tile.offMeshLinks[i];
        const NavMeshPoly& poly = tile.polygons[link.polygon];
        EXPECT_TRUE(poly.IsOffMeshLink());
        // Carving changes the number of ground polygons, so each link must point at its polygon's
        // new index, with the links still in their old order.
        EXPECT_EQ(link.polygon, tile.header->offMeshBase + i);
        EXPECT_FLOAT_EQ(tile.vertices[poly.vertices[0] * 3 + 0], 1.0f + i);
        EXPECT_FLOAT_EQ(tile.vertices[poly.vertices[1] * 3 + 2], 6.0f);
    }

    // A polygon-surface tile keeps its source's height triangles for every piece.
    NavTestMesh surface;
    ASSERT_FALSE(NavStatusFailed(surface.Build(1, 4, 10.0f, [](NavTestTileSpec& s) { s.detail = true; })));
    NavMeshTile* st = surface.mesh->GetTileSlot(0);
    // The flag has to be set before carving, since it is what marks this tile as a polygon
    // surface.
    st->header->flags |= kNavTileFlagPolygonSurface;
    const CarveObstacleShape middle = CarveTestBox(5, 0, 5, 0.5f, 1, 0.5f);
    CarveTile(*surface.mesh, 0, 1, &middle);
    st = surface.mesh->GetTileSlot(0);
    // The uncut grid has 4 x 4 = 16 ground polygons; more than that proves there are pieces to
    // check.
    ASSERT_GT(CarveTestGroundPolys(*st), 16);
    EXPECT_EQ(st->header->detailMeshCount, CarveTestGroundPolys(*st));
    for (int i = 0; i < st->header->detailMeshCount; ++i)
        EXPECT_EQ(st->detailMeshes[i].triangleCount, 2) << "piece " << i;
}

TEST(NavCarveTile, TileThatCannotHoldThePiecesKeepsItsBakedForm)
{
    // Polygon references of 5 bits leave room for 31 polygons: carving many
    // holes into a 4 x 4 tile needs more, so the baked tile stays.
    NavTestMesh m;
    ASSERT_FALSE(NavStatusFailed(m.Build(1, 4, 10.0f, nullptr, 20)));
    ASSERT_EQ(m.mesh->GetPolyBits(), 5u);
    // Kept as an address: finding the same pointer afterwards shows that the tile's data was not
    // swapped for a new block.
    const uint8_t* before = m.mesh->GetTileSlot(0)->data;
    std::vector<CarveObstacleShape> boxes;
    for (int z = 0; z < 4; ++z)
        for (int x = 0; x < 4; ++x)
            boxes.push_back(CarveTestBox(1.25f + 2.5f * x, 0, 1.25f + 2.5f * z, 0.05f, 1, 0.05f, 20.0f));
    CarveTile(*m.mesh, 0, int(boxes.size()), boxes.data());
    const NavMeshTile& tile = *m.mesh->GetTileSlot(0);
    ASSERT_NE(tile.header, nullptr) << "the slot keeps a tile";
    EXPECT_EQ(tile.data, before);
    EXPECT_EQ(tile.header->polygonCount, 16);

    CarveMesh carve;
    const float c[3] = {5, 0, 5};
    carve.LoadTile(tile, c);
    std::vector<CarvePlanes> hulls;
    for (const CarveObstacleShape& b : boxes)
    {
        CarvePlanes h;
        // Hulls and loaded tile must share one centre, because both are expressed relative to it.
        ASSERT_TRUE(BuildCarveHull(b, c, 0.5f, 2.0f, h));
        hulls.push_back(h);
    }
    ASSERT_TRUE(carve.Carve(hulls));
    carve.Finalize();
    // Starting at -1 shows that a failed build writes 0 itself.
    int32_t size = -1;
    EXPECT_GT(carve.Polygons().size(), 31u);
    EXPECT_EQ(carve.BuildCarvedTileData(tile, c, 5, &size), nullptr);
    EXPECT_EQ(size, 0);
    // The same carved polygons fit with 16 bits, so the polygon limit alone caused the refusal.
    // The caller owns the returned block and releases it with NavMemFree.
    uint8_t* data = carve.BuildCarvedTileData(tile, c, 16, &size);
    ASSERT_NE(data, nullptr);
    EXPECT_GT(size, 104);
    NavMemFree(data);
}
