#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Navigation/MeshRuntime/AgentCorridor.h"
#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"
#include "Runtime/Navigation/MeshRuntime/NavQuery.h"
#include "Tests/Navigation/NavTestMesh.h"

// The three splices on small lists, including truncation at the capacity.
TEST(AgentCorridor, SplicesKeepTheSharedPolygonOnce)
{
    enum : PolygonRef { A = 1, B, C, D, E, X, Y };
    struct Case
    {
        const char* name;
        int which; // 0 visited at start, 1 visited at end, 2 shortcut at start
        std::vector<PolygonRef> path, other, expected;
        int capacity;
    } cases[] = {
        {"start moved into the next polygon", 0, {A, B, C}, {A, B}, {B, C}, 8},
        {"start moved off the path", 0, {A, B, C}, {A, X}, {X, A, B, C}, 8},
        {"start splice truncated", 0, {A, B, C}, {A, X, Y}, {Y, X, A}, 3},
        {"nothing shared", 0, {A, B, C}, {X, Y}, {A, B, C}, 8},
        {"end moved on", 1, {A, B, C}, {C, D, E}, {A, B, C, D, E}, 8},
        {"end moved back", 1, {A, B, C}, {B}, {A, B}, 8},
        {"end splice truncated", 1, {A, B, C}, {C, D, E}, {A, B, C, D}, 4},
        {"shortcut", 2, {A, B, C, D, E}, {A, X, D}, {A, X, D, E}, 8},
        {"shortcut meeting only the first", 2, {A, B, C}, {A, X}, {A, B, C}, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<PolygonRef> path(16, 0);
        std::copy(c.path.begin(), c.path.end(), path.begin());
        const int count = int(c.path.size()), n = int(c.other.size());
        int result = 0;
        if (c.which == 0)
            result = SpliceVisitedAtStart(path.data(), count, c.capacity, c.other.data(), n);
        else if (c.which == 1)
            result = SpliceVisitedAtEnd(path.data(), count, c.capacity, c.other.data(), n);
        else
            result = SpliceShortcutAtStart(path.data(), count, c.capacity, c.other.data(), n);
        path.resize(size_t(result));
        EXPECT_EQ(c.expected, path);
    }
}

// A full boundary drops its farthest wall for a nearer one; a wall as far as
// the last is appended only while there is room.
TEST(AgentBoundary, WallsStaySortedAndCapped)
{
    AgentBoundary b;
    const float p[3] = {0, 0, 0}, q[3] = {1, 0, 0};
    for (int i = 0; i < 8; ++i)
        b.InsertWall(float(i + 1), p, q);
    ASSERT_EQ(8, b.GetSegmentCount());
    b.InsertWall(8.0f, p, q);
    EXPECT_EQ(8.0f, b.GetSegment(7).distance);
    b.InsertWall(0.5f, p, q);
    EXPECT_EQ(8, b.GetSegmentCount());
    EXPECT_EQ(0.5f, b.GetSegment(0).distance);
    EXPECT_EQ(7.0f, b.GetSegment(7).distance);
    AgentBoundary small;
    small.InsertWall(2.0f, p, q);
    small.InsertWall(2.0f, p, q);
    small.InsertWall(1.0f, p, q);
    ASSERT_EQ(3, small.GetSegmentCount());
    EXPECT_EQ(1.0f, small.GetSegment(0).distance);
    small.Clear();
    EXPECT_EQ(0, small.GetSegmentCount());
    EXPECT_EQ(FLT_MAX, small.GetCentre()[0]);
}

// Following, corners and shortcuts on a real corridor.
TEST(AgentCorridor, FollowCornersAndShortcuts)
{
    NavTestMesh m;
    ASSERT_EQ(kNavSuccess, m.Build(1, 4, 10.0f, [](NavTestTileSpec& s) {
        s.holes.assign(16, false);
        for (int z = 0; z < 4; ++z)
            s.holes[size_t(z * 4 + 2)] = true;
        NavTestOffMeshLink link;
        NavVecSet(link.start, 4.0f, 0, 1.25f);
        NavVecSet(link.end, 8.0f, 0, 1.25f);
        s.links.push_back(link);
    }));
    NavQuery* q = NavQuery::Create(m.mesh, 256);
    NavQueryFilter f;
    f.SetDefaults();
    const float start[3] = {1, 0, 9}, goal[3] = {9, 0, 9}, ext[3] = {1, 2, 1};
    float sp[3], gp[3];
    const PolygonRef s = q->LocateNearestPolygon(start, ext, f, sp);
    const PolygonRef e = q->LocateNearestPolygon(goal, ext, f, gp);
    NavStatus st = q->BeginPathSearch(s, e, sp, gp, &f);
    while (NavStatusInProgress(st))
        st = q->ContinuePathSearch(100, nullptr);
    PolygonRef path[32];
    int n = 0;
    ASSERT_EQ(kNavSuccess, q->FinishPathSearch(path, &n, 32));

    AgentCorridor c;
    ASSERT_TRUE(c.Allocate(m.mesh, 256));
    c.ResetTo(s, sp);
    c.AssignPath(gp, path, n, false);
    EXPECT_TRUE(c.IsValid());
    EXPECT_FALSE(c.IsStale());

    // A move in height only changes nothing, not even the height.
    const float up[3] = {sp[0], sp[1] + 3.0f, sp[2]};
    c.FollowPosition(up, q, f);
    EXPECT_EQ(sp[1], c.GetPosition()[1]);

    // Corners stop at the link's start, the last corner of the list.
    float points[4 * 3];
    uint8_t flags[4];
    PolygonRef refs[4];
    const int corners = c.CollectCorners(points, flags, refs, 4, q);
    ASSERT_GE(corners, 1);
    EXPECT_EQ(4, flags[corners - 1]);
    EXPECT_NEAR(4.0f, points[(corners - 1) * 3], 1e-4f);
    EXPECT_NE(1, flags[0]); // the start point itself was dropped

    // Entering the link moves the position to its far end.
    float ls[3], le[3];
    EXPECT_TRUE(c.EnterOffMeshLink(refs[corners - 1], ls, le, q));
    EXPECT_NEAR(8.0f, c.GetPosition()[0], 1e-4f);
    EXPECT_FALSE(c.EnterOffMeshLink(s, ls, le, q));

    // A column of four polygons walked the long way round shortens through
    // a search of at most eight iterations.
    const float colStart[3] = {1.25f, 0, 1.25f}, colEnd[3] = {1.25f, 0, 8.75f};
    float cs[3], ce[3];
    const PolygonRef c0 = q->LocateNearestPolygon(colStart, ext, f, cs);
    const PolygonRef c3 = q->LocateNearestPolygon(colEnd, ext, f, ce);
    // Three polygons a row (column 2 is a hole): cells (0, 1), (0, 2), (1, 0), (1, 1).
    const PolygonRef c1 = c0 + 3, c2 = c0 + 6, side = c0 + 1, sideUp = c0 + 4;
    ASSERT_EQ(c0 + 9, c3);
    const PolygonRef detour[6] = {c0, side, sideUp, c1, c2, c3};
    c.ResetTo(c0, cs);
    c.AssignPath(ce, detour, 6, false);
    EXPECT_TRUE(c.ShortcutBySearch(q, f));
    EXPECT_EQ(4, c.GetPathCount());
    EXPECT_EQ(c0, c.GetPath()[0]);
    EXPECT_EQ(c1, c.GetPath()[1]);

    // A two-polygon corridor is not searched for shortcuts.
    const PolygonRef two[2] = {path[0], path[1]};
    c.ResetTo(s, sp);
    c.AssignPath(gp, two, 2, true);
    EXPECT_TRUE(c.IsPartial());
    EXPECT_FALSE(c.ShortcutBySearch(q, f));
    c.MarkStale(true);
    EXPECT_TRUE(c.IsStale());
    NavQuery::Destroy(q);
}
