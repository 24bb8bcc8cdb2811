/*
 * Tests how polygon outlines become convex Box2D fixtures, and how the physics manager's line, ray
 * and overlap queries find, filter and order colliders. The polygon half writes paths into a
 * collider, rebuilds it and compares the summed fixture area with the area worked out by hand. The
 * query half places colliders at known positions and depths and checks names, counts and
 * fractions. Line and ray hits are ordered along the cast, overlaps by depth. Tests that change
 * the global trigger setting put it back themselves.
 */
#include <cmath>
#include <limits>

#include "Tests/Physics2D/Physics2DTestSupport.h"

namespace
{
// Adds the cross products of neighbouring corners and halves the sum, so a unit square gives 2 *
// 0.5 = 1. The modulo closes the outline from the last corner to the first, and the absolute value
// makes the winding irrelevant.
float PolygonArea(const b2PolygonShape& p)
{
    float area = 0;
    for (int i = 0; i < p.m_count; ++i)
    {
        const b2Vec2& a = p.m_vertices[i];
        const b2Vec2& b = p.m_vertices[(i + 1) % p.m_count];
        area += a.x * b.y - a.y * b.x;
    }
    return std::fabs(area) * 0.5f;
}

// The sum equals the outline's area only if the pieces neither overlap nor leave gaps, which is
// what the callers test with it. The checks inside are EXPECTs because a fatal ASSERT cannot be
// used in a function that returns a value.
float FixtureArea(const Collider2D& c)
{
    float area = 0;
    for (b2Fixture* f : c.GetFixtures())
    {
        EXPECT_EQ(f->GetType(), b2Shape::e_polygon);
        const b2PolygonShape& p = *static_cast<const b2PolygonShape*>(f->GetShape());
        // Eight is Box2D's usual limit for the corners of one polygon, so larger pieces must have
        // been split further.
        EXPECT_LE(p.m_count, 8);
        area += PolygonArea(p);
    }
    return area;
}

// Corners run counterclockwise from the lower left. The size is half a side, so Square(2) covers
// 16 units of area.
std::vector<Vector2f> Square(float half, float cx = 0, float cy = 0)
{
    return {Vector2f(cx - half, cy - half), Vector2f(cx + half, cy - half), Vector2f(cx + half, cy + half),
            Vector2f(cx - half, cy + half)};
}

std::vector<Vector2f> Outline(int vertices, float inner, float outer)
{
    // A star: alternating radii make every other vertex a reflex one.
    std::vector<Vector2f> points;
    // Even corners take the outer radius and odd ones the inner. Equal radii give a regular
    // polygon, and a star needs an even count so that the alternation also holds where the outline
    // closes.
    for (int i = 0; i < vertices; ++i)
    {
        const float a = 6.2831853f * float(i) / float(vertices);
        const float r = (i % 2) ? inner : outer;
        points.push_back(Vector2f(r * std::cos(a), r * std::sin(a)));
    }
    return points;
}

// The path count is set before the paths so that each index exists when it is written. The
// fixtures are then rebuilt from the complete outline.
PolygonCollider2D& Polygon(Physics2DFixture& f, Korva::GameObject& go, const std::vector<std::vector<Vector2f>>& paths)
{
    PolygonCollider2D& poly = f.Add<PolygonCollider2D>(go);
    Polygon2D& outline = poly.GetPolygonForEdit();
    outline.SetPathCount(int(paths.size()));
    for (size_t i = 0; i < paths.size(); ++i)
        outline.SetPath(int(i), paths[i]);
    poly.RecreateCollider();
    return poly;
}

const float kInf = std::numeric_limits<float>::infinity();
} // namespace

TEST_F(Physics2DFixture, ConcaveOutlineSplitsIntoConvexPieces)
{
    Korva::GameObject& go = Make("L", Vector3f(0, 0, 0));
    // A 2 by 2 square without its upper right unit square, so its area is 3. The point (0.5, 1.5)
    // lies in the upright arm and (1.5, 1.5) in the notch, which a convex hull would wrongly fill.
    const std::vector<Vector2f> l = {Vector2f(0, 0), Vector2f(2, 0), Vector2f(2, 1),
                                     Vector2f(1, 1), Vector2f(1, 2), Vector2f(0, 2)};
    PolygonCollider2D& poly = Polygon(*this, go, {l});
    EXPECT_GE(poly.GetShapeCount(), 2);
    EXPECT_EQ(size_t(poly.GetShapeCount()), poly.GetFixtures().size());
    EXPECT_NEAR(FixtureArea(poly), 3.0f, 1e-3f);
    EXPECT_TRUE(poly.OverlapPoint(Vector2f(0.5f, 1.5f)));
    EXPECT_FALSE(poly.OverlapPoint(Vector2f(1.5f, 1.5f)));
}

TEST_F(Physics2DFixture, NestedPathsMakeARing)
{
    Korva::GameObject& go = Make("Ring", Vector3f(0, 0, 0));
    // Both squares wind the same way, so the hole follows from the nesting and not from a reversed
    // inner path.
    PolygonCollider2D& poly = Polygon(*this, go, {Square(2), Square(1)});
    EXPECT_NEAR(FixtureArea(poly), 16.0f - 4.0f, 1e-3f);
    EXPECT_FALSE(poly.OverlapPoint(Vector2f(0, 0)));
    EXPECT_TRUE(poly.OverlapPoint(Vector2f(1.5f, 0)));
}

TEST_F(Physics2DFixture, UnusablePathsAreSkipped)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<Vector2f>> paths;
        float area;
    };
    // In the second row the unit square survives beside the dropped path, hence area 1. In the
    // third the same square is lost, because a first path that is too short rejects the whole
    // outline. In the last, (0.001, 0) merges into (0, 0) and a unit square remains.
    const Case cases[] = {
        {"points on one line", {{Vector2f(0, 0), Vector2f(1, 0), Vector2f(2, 0)}}, 0.0f},
        {"a far-out point drops only its path",
         {Square(0.5f), {Vector2f(5, 5), Vector2f(6, 5), Vector2f(1e6f, 1e6f)}},
         1.0f},
        {"a first path of two points disables the shape", {{Vector2f(0, 0), Vector2f(1, 0)}, Square(0.5f)}, 0.0f},
        {"repeated points are merged",
         {{Vector2f(0, 0), Vector2f(0.001f, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)}},
         1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Korva::GameObject& go = Make("P", Vector3f(0, 0, 0));
        PolygonCollider2D& poly = Polygon(*this, go, c.paths);
        EXPECT_NEAR(FixtureArea(poly), c.area, 1e-3f);
        // An unusable outline must leave no shapes at all, not shapes without area.
        EXPECT_EQ(poly.GetShapeCount() == 0, c.area == 0.0f);
    }
}

TEST_F(Physics2DFixture, PolygonsAreValidatedBeforeTheLibrarySeesThem)
{
    struct Case
    {
        const char* name;
        std::vector<Vector2f> points;
        bool valid;
    };
    // The welded row has four points, but the three near the origin collapse into one and leave
    // two, too few for a polygon. The nine points form a proper convex outline and fail on their
    // number alone.
    const Case cases[] = {
        {"triangle", {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)}, true},
        {"two points", {Vector2f(0, 0), Vector2f(1, 0)}, false},
        {"collinear", {Vector2f(0, 0), Vector2f(1, 0), Vector2f(2, 0)}, false},
        {"nine points", Outline(9, 1, 1), false},
        {"tiny area", {Vector2f(0, 0), Vector2f(1e-4f, 0), Vector2f(0, 1e-4f)}, false},
        {"points welded together", {Vector2f(0, 0), Vector2f(0.001f, 0), Vector2f(0, 0.001f), Vector2f(1, 1)}, false},
        {"not finite", {Vector2f(0, 0), Vector2f(kInf, 0), Vector2f(0, 1)}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Box2DAdapter::IsValidPolygonShape2D(c.points.data(), int(c.points.size())), c.valid);
        b2PolygonShape shape;
        // A 6 by 6 box is loaded first as a marker. Its area of 36 shows afterwards whether a
        // refused polygon wrote anything into the shape.
        shape.SetAsBox(3, 3);
        EXPECT_EQ(Box2DAdapter::SetValidatedPolygon(shape, c.points.data(), int(c.points.size())), c.valid);
        if (!c.valid)
            EXPECT_NEAR(PolygonArea(shape), 36.0f, 1e-3f) << "a refused polygon leaves the shape untouched";
    }
}

TEST_F(Physics2DFixture, PrimitivesStartAboveTheOffsetAndRunClockwise)
{
    Korva::GameObject& go = Make("Prim", Vector3f(0, 0, 0));
    PolygonCollider2D& poly = Add<PolygonCollider2D>(go);
    // The default outline is a pentagon whose first corner lies straight above the centre.
    poly.Reset();
    ASSERT_EQ(poly.GetPolygon().GetPathCount(), 1);
    EXPECT_EQ(poly.GetPolygon().GetPath(0).size(), 5u);
    EXPECT_NEAR(poly.GetPolygon().GetPath(0)[0].y, 1.0f, 1e-6f);
    // Three corners start at 90 degrees and go on in steps of -120, then are scaled by (2, 1). The
    // second lies at -30 degrees: (2 * 0.866, -0.5) = (1.732, -0.5).
    poly.CreatePrimitive(3, Vector2f(2, 1), Vector2f(0, 0));
    const std::vector<Vector2f>& tri = poly.GetPolygon().GetPath(0);
    ASSERT_EQ(tri.size(), 3u);
    EXPECT_NEAR(tri[0].x, 0.0f, 1e-5f);
    EXPECT_NEAR(tri[0].y, 1.0f, 1e-5f);
    EXPECT_NEAR(tri[1].x, 1.7320508f, 1e-5f);
    EXPECT_NEAR(tri[1].y, -0.5f, 1e-5f);
    EXPECT_NEAR(tri[2].x, -1.7320508f, 1e-5f);
    EXPECT_NEAR(tri[2].y, -0.5f, 1e-5f);
    EXPECT_EQ(poly.GetShapeCount(), 1);
}

// Queries.

TEST_F(Physics2DFixture, LinecastOrdersHitsAndReportsEachColliderOnce)
{
    Korva::GameObject& near = Make("Near", Vector3f(2, 0, 0));
    Add<BoxCollider2D>(near);
    Korva::GameObject& far = Make("Far", Vector3f(6, 0, 0));
    // An L of several fixtures is one collider.
    Polygon(*this, far,
            {{Vector2f(-1, -1), Vector2f(1, -1), Vector2f(1, 0), Vector2f(0, 0), Vector2f(0, 1), Vector2f(-1, 1)}});
    Korva::GameObject& start = Make("Start", Vector3f(0, 0, 0));
    Add<CircleCollider2D>(start);
    std::vector<RaycastHit2DRecord> hits;
    Physics2DManager& m = *GetPhysics2DManager();
    // The line is ten units long. It starts inside the circle, giving 0, meets Near's left side at
    // 1.5, giving 0.15, and Far's left side at 5, giving 0.5.
    ASSERT_EQ(m.LinecastAll(Vector2f(0, 0), Vector2f(10, 0), -1, -kInf, kInf, hits), 3);
    EXPECT_EQ(hits[0].collider->GetGameObject().GetName(), std::string("Start"));
    EXPECT_FLOAT_EQ(hits[0].fraction, 0.0f);
    EXPECT_EQ(hits[0].point, Vector2f(0, 0));
    EXPECT_NEAR(hits[0].normal.x, -1.0f, 1e-6f) << "pointing back from end to start";
    EXPECT_EQ(hits[1].collider->GetGameObject().GetName(), std::string("Near"));
    EXPECT_NEAR(hits[1].fraction, 0.15f, 1e-3f);
    EXPECT_EQ(hits[2].collider->GetGameObject().GetName(), std::string("Far"));
    EXPECT_NEAR(hits[2].fraction, 0.5f, 1e-3f) << "the smallest fraction of its fixtures";

    // A buffer with room for two gets the two nearest.
    RaycastHit2DRecord buffer[2];
    // Cast from the other end, the line meets Far first. Start would come third and finds no room,
    // so the count returned is what was written, not what was hit.
    EXPECT_EQ(m.Linecast(Vector2f(10, 0), Vector2f(0, 0), -1, -kInf, kInf, buffer, 2), 2);
    EXPECT_EQ(buffer[0].collider->GetGameObject().GetName(), std::string("Far"));
    EXPECT_EQ(buffer[1].collider->GetGameObject().GetName(), std::string("Near"));
    EXPECT_EQ(m.Linecast(Vector2f(10, 0), Vector2f(0, 0), -1, -kInf, kInf, buffer, 0), 0);

    // A zero-length line reports only what holds its start, with no normal.
    hits.clear();
    // The start lies inside Near. With no length there is no direction from which to derive a
    // normal, so it stays zero.
    ASSERT_EQ(m.LinecastAll(Vector2f(2, 0), Vector2f(2, 0), -1, -kInf, kInf, hits), 1);
    EXPECT_EQ(hits[0].normal, Vector2f(0, 0));
}

TEST_F(Physics2DFixture, RaycastDistanceLayersTriggersAndDepth)
{
    Korva::GameObject& a = Make("A", Vector3f(3, 0, 1));
    Add<BoxCollider2D>(a);
    Korva::GameObject& b = Make("B", Vector3f(5, 0, 2));
    b.SetLayer(2);
    Add<BoxCollider2D>(b).Recreate(nullptr);
    Korva::GameObject& t = Make("T", Vector3f(7, 0, 3));
    Add<BoxCollider2D>(t).SetIsTrigger(true);
    Physics2DManager& m = *GetPhysics2DManager();
    std::vector<RaycastHit2DRecord> hits;
    // Infinite distance: the fractions read as distances.
    ASSERT_EQ(m.RaycastAll(Vector2f(0, 0), Vector2f(2, 0), kInf, -5, -kInf, kInf, hits), 2);
    EXPECT_NEAR(hits[0].fraction, 2.5f, 1e-2f);
    EXPECT_NEAR(hits[1].fraction, 6.5f, 1e-2f);
    hits.clear();
    ASSERT_EQ(m.RaycastAll(Vector2f(0, 0), Vector2f(1, 0), 10.0f, -1, -kInf, kInf, hits), 3);
    // With a finite distance the fraction is relative to it: 2.5 / 10 = 0.25.
    EXPECT_NEAR(hits[0].fraction, 0.25f, 1e-3f);
    // Ignoring triggers removes T and leaves A and B. The setting is shared, so it is switched
    // back before the depth checks.
    GetPhysics2DSettings()->SetRaycastsHitTriggers(false);
    hits.clear();
    EXPECT_EQ(m.RaycastAll(Vector2f(0, 0), Vector2f(1, 0), 10.0f, -1, -kInf, kInf, hits), 2);
    GetPhysics2DSettings()->SetRaycastsHitTriggers(true);
    // The depth window, also given the wrong way round.
    for (const std::pair<float, float>& window : {std::make_pair(2.0f, 2.0f), std::make_pair(2.5f, 1.5f)})
    {
        hits.clear();
        ASSERT_EQ(m.RaycastAll(Vector2f(0, 0), Vector2f(1, 0), 10.0f, -1, window.first, window.second, hits), 1);
        EXPECT_EQ(hits[0].collider->GetGameObject().GetName(), std::string("B"));
    }
}

TEST_F(Physics2DFixture, OverlapQueriesSortByDepthAndTreatEdgesByTheirFirstSegment)
{
    Korva::GameObject& deep = Make("Deep", Vector3f(0, 0, 5));
    Add<CircleCollider2D>(deep);
    Korva::GameObject& shallow = Make("Shallow", Vector3f(0.2f, 0, -5));
    Add<BoxCollider2D>(shallow);
    Korva::GameObject& edgeGo = Make("Edge", Vector3f(0, 10, 0));
    EdgeCollider2D& edge = Add<EdgeCollider2D>(edgeGo);
    // Two segments at height 10 in the world: the first from x = -1 to 0, the second from 0 to 5.
    // The queries below aim at one or the other.
    const Vector2f points[] = {Vector2f(-1, 0), Vector2f(0, 0), Vector2f(5, 0)};
    edge.SetPoints(points, 3);
    Physics2DManager& m = *GetPhysics2DManager();
    std::vector<Collider2D*> found;
    // The point lies inside both colliders. Shallow was made second but comes first, because its
    // depth of -5 is below Deep's 5.
    ASSERT_EQ(m.OverlapPointAll(Vector2f(0.1f, 0), -1, -kInf, kInf, found), 2);
    EXPECT_EQ(found[0]->GetGameObject().GetName(), std::string("Shallow"));
    EXPECT_EQ(found[1]->GetGameObject().GetName(), std::string("Deep"));
    Collider2D* one[1] = {nullptr};
    // With room for one collider the buffer must get the one of lowest depth, not whichever the
    // search met first.
    EXPECT_EQ(m.OverlapCircle(Vector2f(0.1f, 0), 0.0f, -1, -kInf, kInf, one, 1), 1);
    EXPECT_EQ(one[0]->GetGameObject().GetName(), std::string("Shallow")) << "radius 0 is the point query";
    EXPECT_EQ(m.OverlapCircle(Vector2f(50, 50), 1.0f, -1, -kInf, kInf, one, 1), 0);

    EXPECT_EQ(m.OverlapCircleAll(Vector2f(-0.5f, 10.1f), 0.2f, -1, -kInf, kInf, found), 1);
    // The circle reaches the second segment but is not reported, since overlap queries test an
    // edge by its first segment. The area query below behaves alike, while the line cast at x = 3
    // does hit that segment.
    EXPECT_EQ(m.OverlapCircleAll(Vector2f(3, 10.1f), 0.2f, -1, -kInf, kInf, found), 0) << "second segment";
    EXPECT_EQ(m.OverlapAreaAll(Vector2f(2, 9.9f), Vector2f(4, 10.1f), -1, -kInf, kInf, found), 0);
    EXPECT_EQ(m.OverlapPointAll(Vector2f(-0.5f, 10), -1, -kInf, kInf, found), 0) << "an edge holds no point";
    std::vector<RaycastHit2DRecord> hits;
    EXPECT_EQ(m.LinecastAll(Vector2f(3, 11), Vector2f(3, 9), -1, -kInf, kInf, hits), 1) << "any segment";

    EXPECT_EQ(m.OverlapAreaAll(Vector2f(-1, -1), Vector2f(1, 1), -1, -kInf, kInf, found), 2);
    // A corner that is not a number must give an empty result instead of reaching the search.
    EXPECT_EQ(m.OverlapAreaAll(Vector2f(std::nanf(""), -1), Vector2f(1, 1), -1, -kInf, kInf, found), 0);
}

TEST_F(Physics2DFixture, OverlapQueriesFilterLayersTriggersAndDepthAndNameEachColliderOnce)
{
    // Four colliders around the origin, at depths 1 to 4: a star of many
    // fixtures, one on layer 2, a trigger and a plain box.
    Korva::GameObject& star = Make("Star", Vector3f(0, 0, 4));
    // The check for more than one shape matters: with a single fixture the star could not show
    // that repeated finds are merged.
    ASSERT_GT(Polygon(*this, star, {Outline(12, 1.0f, 2.0f)}).GetShapeCount(), 1);
    Korva::GameObject& layered = Make("Layered", Vector3f(0.5f, 0, 2));
    layered.SetLayer(2);
    Add<BoxCollider2D>(layered).Recreate(nullptr);
    Korva::GameObject& trigger = Make("Trigger", Vector3f(-0.5f, 0, 3));
    Add<BoxCollider2D>(trigger).SetIsTrigger(true);
    Korva::GameObject& plain = Make("Plain", Vector3f(0, 0.5f, 1));
    Add<BoxCollider2D>(plain);
    Physics2DManager& m = *GetPhysics2DManager();
    std::vector<Collider2D*> found;
    // Reads the vector as the latest query left it. The calls below do not clear it in between, so
    // the expected names also show that a query replaces earlier results.
    auto names = [&found]() {
        std::string all;
        for (Collider2D* c : found)
            all += std::string(all.empty() ? "" : " ") + c->GetGameObject().GetName();
        return all;
    };
    ASSERT_EQ(m.OverlapCircleAll(Vector2f(0, 0), 1.5f, -1, -kInf, kInf, found), 4);
    EXPECT_EQ(names(), "Plain Layered Trigger Star") << "nearest depth first, the star once";
    // The mask clears the bit of layer 2, so Layered drops out and the others keep their order.
    EXPECT_EQ(m.OverlapAreaAll(Vector2f(-1, -1), Vector2f(1, 1), ~(1 << 2), -kInf, kInf, found), 3);
    EXPECT_EQ(names(), "Plain Trigger Star");
    // The small area lies inside all four colliders, so depth alone decides. The window from 1.5
    // to 3.5 keeps depths 2 and 3 and drops Plain at 1 and Star at 4.
    EXPECT_EQ(m.OverlapAreaAll(Vector2f(-0.2f, -0.2f), Vector2f(0.2f, 0.2f), -1, 3.5f, 1.5f, found), 2);
    EXPECT_EQ(names(), "Layered Trigger") << "the depth window, given the wrong way round";
    GetPhysics2DSettings()->SetRaycastsHitTriggers(false);
    EXPECT_EQ(m.OverlapCircleAll(Vector2f(0, 0), 1.5f, -1, -kInf, kInf, found), 3);
    EXPECT_EQ(names(), "Plain Layered Star");
    GetPhysics2DSettings()->SetRaycastsHitTriggers(true);
}

// The overlap queries keep what they read of each candidate from one query
// to the next: every change between two queries shows in the second.
TEST_F(Physics2DFixture, OverlapQueriesSeeEveryChangeMadeSinceTheLastQuery)
{
    Korva::GameObject& a = Make("A", Vector3f(0, 0, 1));
    BoxCollider2D& aBox = Add<BoxCollider2D>(a);
    Korva::GameObject& b = Make("B", Vector3f(0.2f, 0, 2));
    Add<CircleCollider2D>(b);
    Physics2DManager& m = *GetPhysics2DManager();
    std::vector<Collider2D*> found;
    // Runs the same query every time, so a different answer can come only from a change in the
    // scene. The mask leaves out layer 3, which B enters and leaves below.
    auto names = [&]() {
        found.clear();
        m.OverlapCircleAll(Vector2f(0, 0), 1.0f, ~(1 << 3), -kInf, kInf, found);
        std::string all;
        for (Collider2D* c : found)
            all += std::string(all.empty() ? "" : " ") + c->GetGameObject().GetName();
        return all;
    };
    ASSERT_EQ(names(), "A B");
    // A new depth reorders them.
    static_cast<Transform*>(b.GetTransformPtr())->SetPosition(Vector3f(0.2f, 0, -1));
    EXPECT_EQ(names(), "B A");
    // A layer the mask leaves out.
    b.SetLayer(3);
    EXPECT_EQ(names(), "A");
    b.SetLayer(0);
    EXPECT_EQ(names(), "B A");
    // A collider destroyed and another made in its place, on another
    // object: the new fixture may take the old one's memory and proxy.
    ASSERT_TRUE(DestroyObjectChecked(&aBox, false));
    Korva::GameObject& c = Make("C", Vector3f(0, 0, 5));
    Add<BoxCollider2D>(c);
    EXPECT_EQ(names(), "B C");
    // An object switched off, then on.
    c.SetActive(false);
    EXPECT_EQ(names(), "B");
    c.SetActive(true);
    EXPECT_EQ(names(), "B C");
}

TEST_F(Physics2DFixture, RayIntersectionPicksThroughDepth)
{
    Korva::GameObject& front = Make("Front", Vector3f(0, 0, -1));
    Add<BoxCollider2D>(front);
    Korva::GameObject& back = Make("Back", Vector3f(0, 0, 3));
    Add<BoxCollider2D>(back);
    Physics2DManager& m = *GetPhysics2DManager();
    std::vector<RaycastHit2DRecord> hits;
    // The ray runs along z and meets each collider in the plane of its depth. From -10 that is 9
    // units to Front at -1 and 13 to Back at 3, and infinite distance reports these lengths
    // directly.
    ASSERT_EQ(m.GetRayIntersectionAll(Vector3f(0, 0, -10), Vector3f(0, 0, 1), kInf, -1, hits), 2);
    EXPECT_EQ(hits[0].collider->GetGameObject().GetName(), std::string("Front"));
    EXPECT_NEAR(hits[0].fraction, 9.0f, 1e-3f);
    // From the other side Back is nearer, 7 units against 11, so the order follows the ray and not
    // the depth value.
    ASSERT_EQ(m.GetRayIntersectionAll(Vector3f(0, 0, 10), Vector3f(0, 0, -1), kInf, -1, hits), 2);
    EXPECT_EQ(hits[0].collider->GetGameObject().GetName(), std::string("Back"));
    EXPECT_EQ(m.GetRayIntersectionAll(Vector3f(0, 0, 0), Vector3f(1, 0, 0), kInf, -1, hits), 0) << "parallel";
    RaycastHit2DRecord nearest[1];
    EXPECT_EQ(m.GetRayIntersection(Vector3f(0, 0, 10), Vector3f(0, 0, -1), 20.0f, -1, nearest, 1), 1);
    // With a finite distance the 7 units to Back become 7 / 20 = 0.35, and the single slot holds
    // the nearest hit.
    EXPECT_NEAR(nearest[0].fraction, 7.0f / 20.0f, 1e-4f);
}
