#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"
#include "Runtime/Navigation/MeshRuntime/NavQuery.h"
#include "Runtime/Navigation/MeshRuntime/RuntimeNavMesh.h"
#include "Tests/Navigation/NavTestMesh.h"

namespace
{
struct NavQueryTestsQuery
{
    NavQuery* query;
    explicit NavQueryTestsQuery(const RuntimeNavMesh* mesh, int nodes = 2048) : query(NavQuery::Create(mesh, nodes)) {}
    ~NavQueryTestsQuery() { NavQuery::Destroy(query); }
    NavQuery* operator->() { return query; }
};

NavQueryFilter NavQueryTestsFilter()
{
    NavQueryFilter f;
    f.SetDefaults();
    return f;
}

PolygonRef NavQueryTestsLocate(NavQuery* q, float x, float z, float* snapped = nullptr)
{
    const float c[3] = {x, 0, z}, e[3] = {1, 2, 1};
    float p[3];
    const NavQueryFilter f = NavQueryTestsFilter();
    const PolygonRef r = q->LocateNearestPolygon(c, e, f, p);
    if (snapped)
        NavVecCopy(snapped, p);
    return r;
}

// Whether `from` has a tile link or an extra link to `to`.
bool NavQueryTestsLinked(const RuntimeNavMesh* mesh, PolygonRef from, PolygonRef to)
{
    const NavMeshTile* tile = mesh->ResolveTile(from);
    if (!tile)
        return false;
    for (const PolyLink* l = mesh->GetFirstExtraLink(tile, from); l; l = mesh->GetNextExtraLink(tile, l))
        if (l->target == to)
            return true;
    const NavMeshTile* t;
    const NavMeshPoly* p;
    if (!NavStatusSucceeded(mesh->GetTileAndPoly(from, &t, &p)))
        return false;
    for (uint32_t i = p->firstLink; i != 0xFFFFFFFFu; i = t->links[i].next)
        if (t->links[i].target == to)
            return true;
    return false;
}

NavStatus NavQueryTestsFindPath(NavQuery* q, PolygonRef s, PolygonRef e, const float* sp, const float* ep,
                                const NavQueryFilter& f, std::vector<PolygonRef>& path, int maximum = 256)
{
    NavStatus st = q->BeginPathSearch(s, e, sp, ep, &f);
    while (NavStatusInProgress(st))
        st = q->ContinuePathSearch(64, nullptr);
    path.assign(size_t(maximum), 0);
    int n = 0;
    st = q->FinishPathSearch(path.data(), &n, maximum);
    path.resize(size_t(n));
    return st;
}

// Holes in column 2 of a single 4 x 4 tile split it into two islands.
void NavQueryTestsSplitColumn(NavTestTileSpec& s)
{
    s.holes.assign(16, false);
    for (int z = 0; z < 4; ++z)
        s.holes[size_t(z * 4 + 2)] = true;
}
} // namespace

// Random start and goal pairs over a 3 x 3-tile grid: every path runs from
// the start polygon to the goal polygon through consecutively linked
// polygons, and its straight path starts and ends at the asked points.
TEST(NavPathSearch, PathsAreLinkedConsecutively)
{
    NavTestMesh m;
    ASSERT_EQ(kNavSuccess, m.Build(3, 4, 10.0f, [](NavTestTileSpec& s) {
        s.holes.assign(16, false);
        s.holes[5] = s.holes[10] = true;
    }));
    NavQueryTestsQuery q(m.mesh);
    const NavQueryFilter f = NavQueryTestsFilter();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(0.2f, 29.8f);
    int checked = 0;
    for (int i = 0; i < 60; ++i)
    {
        float sp[3], ep[3];
        const PolygonRef s = NavQueryTestsLocate(q.query, coord(rng), coord(rng), sp);
        const PolygonRef e = NavQueryTestsLocate(q.query, coord(rng), coord(rng), ep);
        if (!s || !e)
            continue;
        std::vector<PolygonRef> path;
        const NavStatus st = NavQueryTestsFindPath(q.query, s, e, sp, ep, f, path);
        ASSERT_TRUE(NavStatusSucceeded(st));
        EXPECT_FALSE(NavStatusHas(st, kNavPartialResult));
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(s, path.front());
        EXPECT_EQ(e, path.back());
        for (size_t k = 0; k + 1 < path.size(); ++k)
            EXPECT_TRUE(NavQueryTestsLinked(m.mesh, path[k], path[k + 1])) << "step " << k;
        float corners[16 * 3];
        uint8_t flags[16];
        int n = 0;
        ASSERT_TRUE(NavStatusSucceeded(q->BuildStraightPath(sp, ep, path.data(), int(path.size()), corners, flags,
                                                            nullptr, &n, 16)));
        ASSERT_GE(n, 1);
        EXPECT_EQ(1, flags[0]);
        EXPECT_FLOAT_EQ(sp[0], corners[0]);
        if (n > 1 || !NavVecEqual(sp, ep))
        {
            EXPECT_EQ(2, flags[n - 1]);
            EXPECT_FLOAT_EQ(ep[0], corners[(n - 1) * 3]);
            EXPECT_FLOAT_EQ(ep[2], corners[(n - 1) * 3 + 2]);
        }
        ++checked;
    }
    EXPECT_GT(checked, 40);
}

// Start and goal in one polygon; a goal on a disconnected island gives a
// partial path to the polygon nearest to it; a path of exactly the maximum
// length reports the buffer as too small.
TEST(NavPathSearch, SamePolygonPartialAndBufferLimits)
{
    NavTestMesh m;
    ASSERT_EQ(kNavSuccess, m.Build(1, 4, 10.0f, NavQueryTestsSplitColumn));
    NavQueryTestsQuery q(m.mesh);
    const NavQueryFilter f = NavQueryTestsFilter();
    float a[3], b[3];
    const PolygonRef s = NavQueryTestsLocate(q.query, 1, 1, a);
    const PolygonRef t = NavQueryTestsLocate(q.query, 1.5f, 1.5f, b);
    ASSERT_EQ(s, t);
    EXPECT_EQ(kNavSuccess, q->BeginPathSearch(s, t, a, b, &f));
    PolygonRef path[16];
    int n = 0;
    EXPECT_EQ(kNavSuccess, q->FinishPathSearch(path, &n, 16));
    ASSERT_EQ(1, n);
    EXPECT_EQ(s, path[0]);

    // Goal at cell (3, 3), beyond the hole column: the search ends with the
    // polygon nearest to it, cell (1, 3).
    const PolygonRef goal = NavQueryTestsLocate(q.query, 9, 9, b);
    std::vector<PolygonRef> p;
    const NavStatus st = NavQueryTestsFindPath(q.query, s, goal, a, b, f, p);
    EXPECT_TRUE(NavStatusSucceeded(st));
    EXPECT_TRUE(NavStatusHas(st, kNavPartialResult));
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(NavQueryTestsLocate(q.query, 4, 9), p.back());

    // Cell (0, 0) to cell (1, 3): five polygons.
    const PolygonRef far = NavQueryTestsLocate(q.query, 4, 9, b);
    ASSERT_EQ(kNavSuccess, NavQueryTestsFindPath(q.query, s, far, a, b, f, p));
    const size_t length = p.size();
    ASSERT_EQ(5u, length);
    NavStatus exact = NavQueryTestsFindPath(q.query, s, far, a, b, f, p, int(length));
    EXPECT_TRUE(NavStatusHas(exact, kNavBufferTooSmall));
    EXPECT_EQ(length, p.size());
    exact = NavQueryTestsFindPath(q.query, s, far, a, b, f, p, int(length) + 1);
    EXPECT_FALSE(NavStatusHas(exact, kNavBufferTooSmall));

    // Bad calls.
    EXPECT_EQ(kNavFailure | kNavInvalidParam, q->BeginPathSearch(0, far, a, b, &f));
    NavQueryFilter none = f;
    none.includeMask = 0;
    EXPECT_EQ(kNavFailure, q->BeginPathSearch(s, far, a, b, &none));
}

// A pool smaller than the search reports out-of-nodes and still ends with
// the best path it holds.
TEST(NavPathSearch, PoolExhaustionReportsOutOfNodes)
{
    NavTestMesh m;
    ASSERT_EQ(kNavSuccess, m.Build(1, 8));
    NavQueryTestsQuery q(m.mesh, 8);
    const NavQueryFilter f = NavQueryTestsFilter();
    float a[3], b[3];
    const PolygonRef s = NavQueryTestsLocate(q.query, 0.5f, 0.5f, a);
    const PolygonRef e = NavQueryTestsLocate(q.query, 9.5f, 9.5f, b);
    NavStatus st = q->BeginPathSearch(s, e, a, b, &f);
    while (NavStatusInProgress(st))
        st = q->ContinuePathSearch(10, nullptr);
    EXPECT_TRUE(NavStatusHas(st, kNavOutOfNodes));
    PolygonRef path[64];
    int n = 0;
    st = q->FinishPathSearch(path, &n, 64);
    EXPECT_TRUE(NavStatusSucceeded(st));
    EXPECT_TRUE(NavStatusHas(st, kNavOutOfNodes | kNavPartialResult));
    EXPECT_GE(n, 1);
    EXPECT_EQ(s, path[0]);
}

// Removing a tile while a sliced search runs fails that search at the next
// slice; the finish then reports failure and an empty path.
TEST(NavPathSearch, TileRemovedDuringSlicedSearchFailsIt)
{
    NavTestMesh m;
    ASSERT_EQ(kNavSuccess, m.Build(2, 4));
    NavQueryTestsQuery q(m.mesh);
    const NavQueryFilter f = NavQueryTestsFilter();
    float a[3], b[3];
    const PolygonRef s = NavQueryTestsLocate(q.query, 1, 1, a);
    const PolygonRef e = NavQueryTestsLocate(q.query, 19, 19, b);
    ASSERT_EQ(kNavInProgress, q->BeginPathSearch(s, e, a, b, &f));
    int done = 0;
    EXPECT_EQ(kNavInProgress, q->ContinuePathSearch(2, &done));
    EXPECT_EQ(2, done);
    ASSERT_EQ(kNavSuccess, m.mesh->RemoveTile(m.mesh->GetTileReference(m.mesh->FindTile(1, 1, 0)), nullptr, nullptr));
    EXPECT_EQ(kNavFailure, q->ContinuePathSearch(100, nullptr));
    PolygonRef path[8];
    int n = 5;
    EXPECT_EQ(kNavFailure, q->FinishPathSearch(path, &n, 8));
    EXPECT_EQ(0, n);
}

// A baked link across the hole column carries the path; the corner before
// it enters the link (flag 4) with the link polygon's reference.
TEST(NavPathSearch, PathCrossesStaticOffMeshLink)
{
    NavTestMesh m;
    ASSERT_EQ(kNavSuccess, m.Build(1, 4, 10.0f, [](NavTestTileSpec& s) {
        NavQueryTestsSplitColumn(s);
        NavTestOffMeshLink link;
        NavVecSet(link.start, 4.0f, 0, 1.25f);
        NavVecSet(link.end, 8.0f, 0, 1.25f);
        link.userId = 77;
        s.links.push_back(link);
    }));
    NavQueryTestsQuery q(m.mesh);
    const NavQueryFilter f = NavQueryTestsFilter();
    float a[3], b[3];
    const PolygonRef s = NavQueryTestsLocate(q.query, 1, 9, a);
    const PolygonRef e = NavQueryTestsLocate(q.query, 9, 9, b);
    std::vector<PolygonRef> path;
    const NavStatus st = NavQueryTestsFindPath(q.query, s, e, a, b, f, path);
    ASSERT_EQ(kNavSuccess, st);
    const NavMeshTile* tile = m.mesh->FindTile(0, 0, 0);
    const PolygonRef linkRef = m.mesh->GetTileReference(tile) | uint32_t(tile->header->offMeshBase);
    ASSERT_NE(path.end(), std::find(path.begin(), path.end(), linkRef));
    float corners[8 * 3];
    uint8_t flags[8];
    PolygonRef refs[8];
    int n = 0;
    ASSERT_TRUE(NavStatusSucceeded(
        q->BuildStraightPath(a, b, path.data(), int(path.size()), corners, flags, refs, &n, 8)));
    int linkCorner = -1;
    for (int i = 0; i < n; ++i)
        if (flags[i] == 4)
            linkCorner = i;
    ASSERT_GE(linkCorner, 1);
    EXPECT_EQ(linkRef, refs[linkCorner]);
    EXPECT_NEAR(4.0f, corners[linkCorner * 3], 1e-4f);

    // Static link accessors: cost override, activation, user id, end points.
    EXPECT_FLOAT_EQ(1.0f, NavQuery::GetAreaCost(m.mesh, f, linkRef));
    const uint32_t stamp = m.mesh->GetChangeStamp();
    EXPECT_EQ(kNavSuccess, m.mesh->SetOffMeshLinkCostOverride(linkRef, 2.5f));
    NavQueryFilter costly = f;
    costly.areaCosts[2] = 9.0f;
    EXPECT_FLOAT_EQ(2.5f, NavQuery::GetAreaCost(m.mesh, costly, linkRef));
    EXPECT_EQ(kNavSuccess, m.mesh->SetOffMeshLinkActive(linkRef, 0));
    EXPECT_EQ(kNavSuccess, m.mesh->SetOffMeshLinkActive(linkRef, 0));
    EXPECT_EQ(0u, q->GetPolygonFlags(linkRef));
    EXPECT_EQ(stamp + 3, m.mesh->GetChangeStamp());
    uint32_t id = 0;
    int type = 0;
    bool active = true;
    EXPECT_TRUE(m.mesh->GetOffMeshLinkInfo(linkRef, &id, &type, &active));
    EXPECT_EQ(77u, id);
    EXPECT_EQ(7, type);
    EXPECT_FALSE(active);
    const NavStatus blocked = NavQueryTestsFindPath(q.query, s, e, a, b, f, path);
    EXPECT_TRUE(NavStatusHas(blocked, kNavPartialResult));
    EXPECT_EQ(kNavFailure, m.mesh->SetOffMeshLinkActive(s, 1)); // a ground polygon
    EXPECT_EQ(stamp + 3, m.mesh->GetChangeStamp());
}

// A run-time link across the same gap: the path crosses it; its reference
// carries the slot's salt and its pool index, so it fails once removed, once
// its tile is replaced, and past the pool; a one-way link is entered only
// from its start.
TEST(NavOffMeshLinks, DynamicLinksAreSaltedAndBounded)
{
    NavTestMesh m;
    ASSERT_EQ(kNavSuccess, m.Build(1, 4, 10.0f, NavQueryTestsSplitColumn));
    NavQueryTestsQuery q(m.mesh);
    const NavQueryFilter f = NavQueryTestsFilter();
    const float from[3] = {4.0f, 0, 1.25f}, to[3] = {8.0f, 0, 1.25f};
    const uint32_t stamp = m.mesh->GetChangeStamp();
    const PolygonRef link = m.mesh->AddDynamicOffMeshLink(from, to, 5, 1, 3);
    ASSERT_NE(0u, link);
    EXPECT_EQ(stamp + 1, m.mesh->GetChangeStamp());
    EXPECT_FALSE(m.mesh->CheckPolyRef(link));
    EXPECT_TRUE(q->IsPolygonUsable(link, f));
    float a[3], b[3];
    const PolygonRef s = NavQueryTestsLocate(q.query, 1, 9, a);
    const PolygonRef e = NavQueryTestsLocate(q.query, 9, 9, b);
    std::vector<PolygonRef> path;
    ASSERT_EQ(kNavSuccess, NavQueryTestsFindPath(q.query, s, e, a, b, f, path));
    auto at = std::find(path.begin(), path.end(), link);
    ASSERT_NE(path.end(), at);
    ASSERT_NE(path.begin(), at);
    float ls[3], le[3];
    EXPECT_EQ(kNavSuccess, m.mesh->GetOffMeshLinkEndPoints(*(at - 1), link, ls, le));
    EXPECT_NEAR(4.0f, ls[0], 1e-4f);
    EXPECT_NEAR(8.0f, le[0], 1e-4f);
    // Back the other way the same link is walked from its end.
    std::vector<PolygonRef> back;
    ASSERT_EQ(kNavSuccess, NavQueryTestsFindPath(q.query, e, s, b, a, f, back));
    EXPECT_NE(back.end(), std::find(back.begin(), back.end(), link));
    float corners[8 * 3];
    uint8_t flags[8];
    PolygonRef refs[8];
    int n = 0;
    ASSERT_TRUE(NavStatusSucceeded(
        q->BuildStraightPath(a, b, path.data(), int(path.size()), corners, flags, refs, &n, 8)));
    bool linkCorner = false;
    for (int i = 0; i < n; ++i)
        linkCorner = linkCorner || (flags[i] == 4 && refs[i] == link);
    EXPECT_TRUE(linkCorner);

    EXPECT_EQ(kNavSuccess, m.mesh->SetOffMeshLinkCostOverride(link, -5.0f));
    EXPECT_FLOAT_EQ(-1.0f, m.mesh->GetDynamicOffMeshLink(link)->costOverride);
    NavQueryFilter costly = f;
    costly.areaCosts[3] = 4.0f;
    EXPECT_FLOAT_EQ(4.0f, NavQuery::GetAreaCost(m.mesh, costly, link));

    // Past the pool's records and on a freed record the reference names nothing.
    const PolygonRef pastPool = link + 1000;
    EXPECT_EQ(nullptr, m.mesh->GetDynamicOffMeshLink(pastPool));
    m.mesh->RemoveDynamicOffMeshLink(link);
    EXPECT_EQ(nullptr, m.mesh->GetDynamicOffMeshLink(link));
    EXPECT_FALSE(q->IsPolygonUsable(link, f));
    EXPECT_EQ(kNavFailure, m.mesh->SetOffMeshLinkCostOverride(link, 1.0f));
    const NavStatus gone = NavQueryTestsFindPath(q.query, s, e, a, b, f, path);
    EXPECT_TRUE(NavStatusHas(gone, kNavPartialResult));

    // One-way: no extra link on the end polygon, so no way back.
    const PolygonRef oneWay = m.mesh->AddDynamicOffMeshLink(from, to, 6, 0, 3);
    ASSERT_NE(0u, oneWay);
    ASSERT_EQ(kNavSuccess, NavQueryTestsFindPath(q.query, s, e, a, b, f, path));
    EXPECT_TRUE(NavStatusHas(NavQueryTestsFindPath(q.query, e, s, b, a, f, back), kNavPartialResult));

    // The tile goes and comes back under the same reference: the old link
    // reference fails rather than read the reset pool.
    const NavMeshTile* tile = m.mesh->FindTile(0, 0, 0);
    const PolygonRef tileRef = m.mesh->GetTileReference(tile);
    uint8_t* data = nullptr;
    int32_t size = 0;
    std::vector<uint8_t> copy(tile->data, tile->data + tile->dataSize);
    ASSERT_EQ(kNavSuccess, m.mesh->RemoveTile(tileRef, &data, &size));
    ASSERT_EQ(kNavSuccess, m.mesh->AddTile(copy.data(), int32_t(copy.size()), 0, tileRef, nullptr));
    EXPECT_EQ(nullptr, m.mesh->GetDynamicOffMeshLink(oneWay));
    EXPECT_FALSE(q->IsPolygonUsable(oneWay, f));

    // An end outside every neighbouring tile fails the add.
    const float outside[3] = {15.0f, 0, 1.25f};
    EXPECT_EQ(0u, m.mesh->AddDynamicOffMeshLink(from, outside, 1, 1, 3));
    EXPECT_EQ(0u, m.mesh->AddDynamicOffMeshLink(from, to, 1, 1, 40)); // area beyond the 32 costs
    m.mesh->RemoveTile(tileRef + (1u << (m.mesh->GetPolyBits() + m.mesh->GetTileBits())), nullptr, nullptr);
}

// Surface queries: rays, slides, local polygons, edges and the closest edge.
TEST(NavSurfaceQueries, RaysSlidesEdgesAndClosestEdge)
{
    NavTestMesh m;
    ASSERT_EQ(kNavSuccess, m.Build(1, 4, 10.0f, [](NavTestTileSpec& s) {
        s.areas.assign(16, 0);
        s.areas[size_t(0 * 4 + 2)] = 5; // cell (2, 0) is excluded below
    }));
    NavQueryTestsQuery q(m.mesh);
    NavQueryFilter f = NavQueryTestsFilter();
    f.includeMask = ~(1u << 5);
    float a[3];
    const PolygonRef s = NavQueryTestsLocate(q.query, 1, 1, a);
    float fraction = -1, normal[3] = {9, 9, 9}, cost = 0;
    uint32_t blocking = 7;
    const float inside[3] = {2, 0, 2};
    ASSERT_EQ(kNavSuccess, q->CastRay(s, a, inside, f, &fraction, normal, &blocking, &cost, nullptr));
    EXPECT_EQ(1.0f, fraction);
    EXPECT_EQ(0.0f, normal[0]);
    EXPECT_EQ(0.0f, normal[2]);
    EXPECT_EQ(0u, blocking);

    const float east[3] = {9, 0, 1};
    ASSERT_EQ(kNavSuccess, q->CastRay(s, a, east, f, &fraction, normal, &blocking, &cost, nullptr));
    EXPECT_EQ(1u << 5, blocking);
    EXPECT_EQ(FLT_MAX, cost);
    EXPECT_NEAR(0.5f, fraction, 1e-4f); // x 5 of the walk from 1 to 9
    EXPECT_NEAR(-1.0f, normal[0], 1e-4f); // facing back toward the start

    // A ray to the tile's edge hits the wall there; one ending inside has no hit.
    const float north[3] = {1, 0, 12};
    ASSERT_EQ(kNavSuccess, q->CastRay(s, a, north, f, &fraction, normal, &blocking, &cost, nullptr));
    EXPECT_NEAR(9.0f / 11.0f, fraction, 1e-4f);
    PolygonRef polys[8];
    int n = 0;
    float hit[3];
    ASSERT_EQ(kNavSuccess, q->CastRayCollectPolys(s, a, inside, f, &fraction, hit, normal, polys, &n, 8));
    EXPECT_EQ(FLT_MAX, fraction);
    EXPECT_EQ(1, n);
    ASSERT_EQ(kNavSuccess, q->CastRayCollectPolys(s, a, north, f, &fraction, hit, normal, polys, &n, 8));
    EXPECT_EQ(4, n);
    EXPECT_NEAR(10.0f, hit[2], 1e-4f);
    EXPECT_EQ(kNavSuccess | kNavBufferTooSmall,
              q->CastRayCollectPolys(s, a, north, f, &fraction, hit, normal, polys, &n, 2));

    // Slides: a target in a reachable polygon comes back exactly; one in the
    // excluded cell stops at its border.
    float out[3];
    PolygonRef visited[16];
    const float target[3] = {3.5f, 0, 6.0f};
    ASSERT_EQ(kNavSuccess, q->SlideAlongSurface(s, a, target, f, out, visited, &n, 16));
    EXPECT_EQ(target[0], out[0]);
    EXPECT_EQ(target[2], out[2]);
    EXPECT_EQ(s, visited[0]);
    EXPECT_EQ(NavQueryTestsLocate(q.query, 3.5f, 6.0f), visited[n - 1]);
    const float blockedTarget[3] = {6.0f, 0, 1.0f};
    const PolygonRef next = NavQueryTestsLocate(q.query, 4, 1);
    const float start2[3] = {4, 0, 1};
    ASSERT_EQ(kNavSuccess, q->SlideAlongSurface(next, start2, blockedTarget, f, out, visited, &n, 16));
    EXPECT_NEAR(5.0f, out[0], 1e-4f);

    // Local polygons within 3 of the centre of cell (0, 0).
    PolygonRef local[16], parents[16];
    ASSERT_EQ(kNavSuccess, q->CollectLocalPolygons(s, a, 3.0f, f, local, parents, &n, 16));
    EXPECT_EQ(4, n); // cells (0,0), (1,0), (0,1), (1,1)
    EXPECT_EQ(0u, parents[0]);
    EXPECT_EQ(kNavSuccess | kNavBufferTooSmall, q->CollectLocalPolygons(s, a, 3.0f, f, local, parents, &n, 2));
    EXPECT_EQ(2, n);

    // Edges of cell (1, 0): without references the walls and the excluded
    // neighbour's edge; with references all four.
    float segs[18 * 6];
    PolygonRef neis[18];
    ASSERT_EQ(kNavSuccess, q->GetPolygonEdges(next, f, segs, nullptr, &n, 18));
    EXPECT_EQ(2, n); // the south border and the east edge to the excluded cell
    ASSERT_EQ(kNavSuccess, q->GetPolygonEdges(next, f, segs, neis, &n, 18));
    EXPECT_EQ(4, n);
    EXPECT_EQ(kNavSuccess | kNavBufferTooSmall, q->GetPolygonEdges(next, f, segs, neis, &n, 3));

    // Closest edge from inside cell (1, 0) near the excluded cell.
    const float near[3] = {4.8f, 0, 1.0f};
    float hitNormal[3], hitPos[3];
    ASSERT_EQ(kNavSuccess, q->FindClosestEdge(next, near, f, &blocking, hitNormal, hitPos));
    EXPECT_EQ(1u << 5, blocking);
    EXPECT_NEAR(5.0f, hitPos[0], 1e-4f);
    EXPECT_NEAR(1.0f, hitPos[2], 1e-4f);
    const PolygonRef excluded = NavQueryTestsLocate(q.query, 6, 1);
    EXPECT_EQ(kNavFailure, q->FindClosestEdge(excluded, near, f, &blocking, hitNormal, hitPos));
}

// A border edge half covered by the neighbouring tile gives one portal and
// one wall segment.
TEST(NavSurfaceQueries, HalfCoveredBorderEdge)
{
    NavTestMesh m;
    ASSERT_EQ(kNavSuccess, m.Build(2, 2, 10.0f, [](NavTestTileSpec& s) {
        if (s.tileX == 1 && s.tileY == 0)
        {
            s.cells = 4;
            s.holes.assign(16, false);
            s.holes[4] = true;
        }
    }));
    NavQueryTestsQuery q(m.mesh);
    const NavQueryFilter f = NavQueryTestsFilter();
    const PolygonRef cell = NavQueryTestsLocate(q.query, 7.5f, 2.5f);
    float segs[18 * 6];
    PolygonRef neis[18];
    int n = 0;
    ASSERT_EQ(kNavSuccess, q->GetPolygonEdges(cell, f, segs, neis, &n, 18));
    int portals = 0, walls = 0;
    for (int i = 0; i < n; ++i)
    {
        if (segs[i * 6] != 10.0f || segs[i * 6 + 3] != 10.0f)
            continue;
        if (neis[i])
        {
            ++portals;
            EXPECT_NEAR(2.5f, std::max(segs[i * 6 + 2], segs[i * 6 + 5]), 0.03f);
        }
        else
            ++walls;
    }
    EXPECT_EQ(1, portals);
    EXPECT_EQ(1, walls);
}

// Per-polygon questions and a query without search nodes.
TEST(NavQueryObject, PolygonQuestionsAndNodelessQuery)
{
    NavTestMesh m;
    ASSERT_EQ(kNavSuccess, m.Build(1, 4, 10.0f, [](NavTestTileSpec& s) {
        s.height = [](float x, float) { return x * 0.1f; };
    }));
    NavQueryTestsQuery q(m.mesh, 0);
    const NavQueryFilter f = NavQueryTestsFilter();
    const float c[3] = {3.0f, 5.0f, 3.0f}, e[3] = {1, 10, 1};
    float p[3];
    const PolygonRef r = q->LocateNearestPolygon(c, e, f, p);
    ASSERT_NE(0u, r);
    EXPECT_EQ(3.0f, p[0]);
    EXPECT_EQ(3.0f, p[2]);
    EXPECT_NEAR(0.3f, p[1], 1e-5f);
    float closest[3];
    ASSERT_EQ(kNavSuccess, q->ClosestPointOnPolygon(r, c, closest));
    EXPECT_EQ(3.0f, closest[0]);
    EXPECT_NEAR(0.3f, closest[1], 1e-5f);
    const float far[3] = {50, 0, 50};
    EXPECT_EQ(0u, q->LocateNearestPolygon(far, e, f, p));
    EXPECT_EQ(0xFFFFu, q->GetPolygonFlags(r + 100));
    EXPECT_EQ(kNavFailure | kNavInvalidParam, q->ClosestPointOnPolygon(r + 100, c, closest));

    // Without nodes local searches still run; a path search cannot.
    float out[3];
    PolygonRef visited[4];
    int n = 0;
    const float to[3] = {4, 0, 4};
    EXPECT_EQ(kNavSuccess, q->SlideAlongSurface(r, p, to, f, out, visited, &n, 4));
    EXPECT_TRUE(NavStatusFailed(q->BeginPathSearch(r, r + 1, p, to, &f)));
}

// The geometry functions' tolerances.
TEST(NavGeometry, TolerancesAndBorderCases)
{
    const float square[12] = {0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0};
    float t0, t1;
    int e0, e1;
    const float p0[3] = {0.2f, 0, 0.2f}, p1[3] = {0.8f, 0, 0.7f};
    EXPECT_TRUE(ClipSegmentToPoly2D(p0, p1, square, 4, t0, t1, e0, e1));
    EXPECT_EQ(0.0f, t0);
    EXPECT_EQ(1.0f, t1);
    EXPECT_EQ(-1, e1);
    const float q0[3] = {-1, 0, 2}, q1[3] = {2, 0, 2};
    EXPECT_FALSE(ClipSegmentToPoly2D(q0, q1, square, 4, t0, t1, e0, e1));
    const float a[3] = {0, 0, 0}, b[3] = {0, 0, 1}, c[3] = {1, 2, 0};
    float h = 0;
    const float justOut[3] = {-0.00005f, 0, 0.5f};
    EXPECT_TRUE(HeightOnTriangle(justOut, a, b, c, h));
    const float farOut[3] = {-0.01f, 0, 0.5f};
    EXPECT_FALSE(HeightOnTriangle(farOut, a, b, c, h));
    float t = 5;
    const float pt[3] = {3, 0, 4};
    EXPECT_EQ(25.0f, PointSegmentDistanceSqrXZ(pt, a, a, t));
    EXPECT_EQ(0.0f, t);
    const float lo[3] = {0, 0, 0}, hi[3] = {10, 0, 10};
    const float onMax[3] = {10, 0, 5}, corner[3] = {-1, 0, -1}, in[3] = {5, 0, 5};
    EXPECT_EQ(0, ClassifyPointOutsideBounds(onMax, lo, hi));
    EXPECT_EQ(5, ClassifyPointOutsideBounds(corner, lo, hi));
    EXPECT_EQ(255, ClassifyPointOutsideBounds(in, lo, hi));
    float cp[3];
    const float above[3] = {0.25f, 5, 0.25f};
    ClosestPointOnTriangle(cp, above, a, b, c);
    EXPECT_TRUE(PointInConvexPoly2D(cp, square, 4));
}

// A polygon wound the wrong way round sends a ray back through the edge it
// came in by; the ray walks stop instead of going back and forth for ever.
TEST(NavSurfaceQueries, RaysOverBackwardPolygonsEnd)
{
    NavTestMesh m;
    ASSERT_EQ(kNavSuccess, m.Build(1, 2));
    std::vector<uint8_t> set = m.set;
    const size_t tileAt = 48;
    int32_t vertexCount;
    std::memcpy(&vertexCount, &set[tileAt + 28], 4);
    // Polygon 1 is the cell at x 5..10, z 0..5, next to polygon 0 across x = 5.
    NavMeshPoly poly;
    const size_t polyAt = tileAt + 104 + size_t(vertexCount) * 12 + 36;
    std::memcpy(&poly, &set[polyAt], sizeof(poly));
    const int n = poly.vertexCount;
    NavMeshPoly reversed = poly;
    for (int i = 0; i < n; ++i)
    {
        reversed.vertices[i] = poly.vertices[n - 1 - i];
        reversed.neighbours[i] = poly.neighbours[(2 * n - 2 - i) % n];
    }
    std::memcpy(&set[polyAt], &reversed, sizeof(reversed));
    RuntimeNavMesh* mesh = RuntimeNavMesh::Create();
    ASSERT_EQ(kNavSuccess, mesh->LoadTileSet(set.data(), int64_t(set.size())));
    {
        NavQueryTestsQuery q(mesh);
        const NavQueryFilter f = NavQueryTestsFilter();
        float from[3];
        const PolygonRef start = NavQueryTestsLocate(q.query, 2.5f, 2.5f, from);
        ASSERT_NE(0u, start);
        const float to[3] = {7.5f, 0.0f, 2.5f};
        float t = -1, normal[3], cost, height;
        uint32_t blocking;
        EXPECT_EQ(kNavSuccess, q->CastRay(start, from, to, f, &t, normal, &blocking, &cost, &height));
        EXPECT_NEAR(0.5f, t, 1e-5f);
        PolygonRef polys[64];
        int count = -1;
        float hit[3];
        q->CastRayCollectPolys(start, from, to, f, &t, hit, normal, polys, &count, 64);
        EXPECT_LE(count, 4);
    }
    RuntimeNavMesh::Destroy(mesh);
}

// Portals through a vertex that is not a number leave the funnel unable to
// move on; the corners end at the path's end instead of repeating for ever.
TEST(NavPathSearch, StraightPathOverNonFiniteVertexEnds)
{
    NavTestMesh m;
    ASSERT_EQ(kNavSuccess, m.Build(1, 3));
    std::vector<uint8_t> set = m.set;
    // Vertex 5 is the grid corner at (10/3, 10/3) shared by cells 0, 1, 3 and 4.
    const float nan = NAN;
    std::memcpy(&set[48 + 104 + 5 * 12], &nan, 4);
    RuntimeNavMesh* mesh = RuntimeNavMesh::Create();
    ASSERT_EQ(kNavSuccess, mesh->LoadTileSet(set.data(), int64_t(set.size())));
    {
        NavQueryTestsQuery q(mesh);
        const PolygonRef base = mesh->GetTileReference(mesh->GetTileSlot(0));
        const PolygonRef path[5] = {base | 6, base | 3, base | 0, base | 1, base | 2};
        const float start[3] = {5.0f / 3.0f, 0, 5.0f / 3.0f}, end[3] = {22.0f / 3.0f, 0, 7.0f / 3.0f};
        float points[16 * 3];
        uint8_t flags[16];
        PolygonRef refs[16];
        int count = 0;
        const NavStatus status = q->BuildStraightPath(start, end, path, 5, points, flags, refs, &count, 16);
        EXPECT_TRUE(NavStatusSucceeded(status));
        ASSERT_GE(count, 2);
        EXPECT_LT(count, 16);
        EXPECT_EQ(2, flags[count - 1]);
        EXPECT_EQ(end[0], points[(count - 1) * 3]);
        EXPECT_EQ(end[2], points[(count - 1) * 3 + 2]);
    }
    RuntimeNavMesh::Destroy(mesh);
}

// Boxes far wider than the mesh, infinite or not a number, and tiles at the
// edge of the grid's coordinate range: the nearest-polygon search ends with
// the same answer a fitting box gives, or with none.
TEST(NavQueryObject, NearestPolygonWithHugeOrBrokenBoxes)
{
    NavTestMesh m;
    ASSERT_EQ(kNavSuccess, m.Build(2, 2));
    NavQueryTestsQuery q(m.mesh);
    const NavQueryFilter f = NavQueryTestsFilter();
    // The centre lies off the mesh, so the box is not shrunk before the
    // columns around it are walked.
    const float centre[3] = {-300.0f, 0.0f, -300.0f}, fitting[3] = {400, 400, 400};
    float p[3];
    const PolygonRef expected = q->LocateNearestPolygon(centre, fitting, f, p);
    ASSERT_NE(0u, expected);
    const float huge[3] = {1e9f, 1e9f, 1e9f}, infinite[3] = {INFINITY, INFINITY, INFINITY};
    EXPECT_EQ(expected, q->LocateNearestPolygon(centre, huge, f, p));
    EXPECT_EQ(expected, q->LocateNearestPolygon(centre, infinite, f, p));
    const float nanCentre[3] = {NAN, 0.0f, NAN};
    EXPECT_EQ(0u, q->LocateNearestPolygon(nanCentre, fitting, f, p));

    // A lone tile at the largest grid coordinates still loads; its
    // neighbouring columns lie past the range and are simply empty.
    NavTestTileSpec spec;
    spec.tileX = INT32_MAX;
    spec.tileY = INT32_MIN;
    spec.cells = 1;
    std::vector<NavTestTileSetEntry> entries{{1u << 8, WriteNavTestTile(spec)}};
    const std::vector<uint8_t> set = WriteNavTestTileSet(NavTestGridParams(1, 16), entries);
    RuntimeNavMesh* edge = RuntimeNavMesh::Create();
    EXPECT_EQ(kNavSuccess, edge->LoadTileSet(set.data(), int64_t(set.size())));
    EXPECT_EQ(1, edge->GetLiveTileCount());
    RuntimeNavMesh::Destroy(edge);
}

// Mutated copies of a tile set (random bytes, odd counts, non-finite floats,
// cut short) either fail to load with a failure status or load into a mesh
// whose queries all end with bounded results.
TEST(NavQueryObject, MutatedTileSetsLoadOrFailCleanly)
{
    NavTestMesh m;
    ASSERT_EQ(kNavSuccess, m.Build(2, 3, 10.0f, [](NavTestTileSpec& s) {
        s.tree = s.tileX == 0;
        s.detail = s.tileY == 0;
        if (s.tileX == 0 && s.tileY == 0)
        {
            NavTestOffMeshLink link;
            const float a[3] = {2, 0, 2}, b[3] = {12, 0, 2};
            std::memcpy(link.start, a, sizeof(a));
            std::memcpy(link.end, b, sizeof(b));
            link.endSide = 0;
            s.links.push_back(link);
        }
    }));
    const std::vector<uint8_t>& base = m.set;
    const int32_t odd[] = {0, -1, 1, 5, 6, 7, 255, 0x7FFF, 0x8000, 65535, 0x7FFFFFFF, INT32_MIN};
    const float oddFloats[] = {NAN, INFINITY, -INFINITY, 1e30f};
    std::mt19937 rng(20261217);
    const NavQueryFilter f = NavQueryTestsFilter();
    for (int it = 0; it < 2000; ++it)
    {
        std::vector<uint8_t> b = base;
        for (int k = 1 + int(rng() % 6); k > 0; --k)
        {
            const size_t at = (rng() % (b.size() - 4)) & ~size_t(3);
            switch (rng() % 4)
            {
            case 0: b[at + rng() % 4] = uint8_t(rng()); break;
            case 1: std::memcpy(&b[at], &odd[rng() % 12], 4); break;
            case 2: std::memcpy(&b[at], &oddFloats[rng() % 4], 4); break;
            default: if (at > 48) b.resize(at); break;
            }
        }
        RuntimeNavMesh* mesh = RuntimeNavMesh::Create();
        const NavStatus loaded = mesh->LoadTileSet(b.data(), int64_t(b.size()));
        EXPECT_TRUE(NavStatusFailed(loaded) || loaded == kNavSuccess) << it;
        {
            NavQueryTestsQuery q(mesh, 256);
            for (int k = 0; k < 4; ++k)
            {
                const float c0[3] = {float(rng() % 200) / 10.0f, 0, float(rng() % 200) / 10.0f};
                const float c1[3] = {float(rng() % 200) / 10.0f, 0, float(rng() % 200) / 10.0f};
                const float e[3] = {2, 2, 2};
                float p0[3], p1[3];
                const PolygonRef a = q->LocateNearestPolygon(c0, e, f, p0);
                const PolygonRef z = q->LocateNearestPolygon(c1, e, f, p1);
                if (!a || !z)
                    continue;
                PolygonRef path[32];
                int count = 0;
                q->BeginPathSearch(a, z, p0, p1, &f);
                q->ContinuePathSearch(1000, nullptr);
                q->FinishPathSearch(path, &count, 32);
                EXPECT_LE(count, 32);
                float points[8 * 3], t, normal[3], cost, height, hit[3];
                uint8_t flags[8];
                PolygonRef refs[8], crossed[16];
                int corners = 0, n = 0;
                if (count > 0)
                {
                    q->BuildStraightPath(p0, p1, path, count, points, flags, refs, &corners, 8);
                    EXPECT_LE(corners, 8);
                }
                uint32_t blocking;
                q->CastRay(a, p0, p1, f, &t, normal, &blocking, &cost, &height);
                q->CastRayCollectPolys(a, p0, p1, f, &t, hit, normal, crossed, &n, 16);
                EXPECT_LE(n, 16);
                q->SlideAlongSurface(a, p0, p1, f, hit, crossed, &n, 16);
                EXPECT_LE(n, 16);
                q->FindClosestEdge(a, p0, f, &blocking, normal, hit);
            }
        }
        for (int i = 0; i < mesh->GetSlotCount(); ++i)
            if (mesh->GetTileSlot(i)->header)
                EXPECT_EQ(kNavSuccess, mesh->RemoveTile(mesh->GetTileReference(mesh->GetTileSlot(i)), nullptr, nullptr));
        EXPECT_EQ(0, mesh->GetLiveTileCount());
        RuntimeNavMesh::Destroy(mesh);
    }
}
