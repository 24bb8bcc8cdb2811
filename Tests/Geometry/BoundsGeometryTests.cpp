/*
 * Checks the bounds helpers (boxes, spheres, rays, planes, frustum corners, polygon clipping and
 * shadow hulls) against small shapes whose answers can be worked out by hand. The tests share one
 * constant box, kUnit, and otherwise build their own inputs, so they can run in any order. Exact
 * comparisons are used where the arithmetic has no rounding, and tolerances where square roots or
 * matrix inverses come in. Several expectations also fix conventions that callers depend on:
 * corner numbering, whether touching counts as a hit, and what empty or degenerate input returns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Geometry/Utilities/BoundsGeometry.h"

namespace
{
// Centre and half-size, not minimum and maximum: the box runs from -1 to 1 on each axis.
const AABB kUnit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
}

TEST(BoundsGeometryTest, BoxOverlapIsStrictOrInclusive)
{
    // Spans 1 to 3 in x, so it shares only the face x = 1 with kUnit.
    const AABB touching(Vector3f(2, 0, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(IntersectAABBAABB(kUnit, touching));
    EXPECT_TRUE(IntersectAABBAABBInclusive(kUnit, touching));
    EXPECT_TRUE(IntersectAABBAABB(kUnit, AABB(Vector3f(1.5f, 0.5f, 0), Vector3f(1, 1, 1))));
    // A sphere touching the surface (squared distance == r^2) does not intersect.
    EXPECT_FALSE(IntersectAABBSphere(Sphere{Vector3f(3, 0, 0), 2.0f}, kUnit));
    // The nearest surface point is 2 away: squared distance 4 against 2.01 * 2.01 = 4.0401.
    EXPECT_TRUE(IntersectAABBSphere(Sphere{Vector3f(3, 0, 0), 2.01f}, kUnit));

    Vector3f closest;
    float d2;
    // Each coordinate is clamped on its own: 3 to 1, -4 to -1, while 0.5 is already inside. The
    // result d2 is squared, 2 * 2 + 3 * 3 = 13.
    ClosestPointOnAABB(Vector3f(3, -4, 0.5f), kUnit, closest, d2);
    EXPECT_EQ(closest.x, 1.0f);
    EXPECT_EQ(closest.y, -1.0f);
    EXPECT_EQ(closest.z, 0.5f);
    EXPECT_EQ(d2, 4.0f + 9.0f);
    // Containment includes the surface, unlike the strict overlap test above.
    EXPECT_TRUE(AABBContains(kUnit, Vector3f(1, -1, 0)));
    EXPECT_FALSE(AABBContains(kUnit, Vector3f(1.001f, 0, 0)));

    AABB box = kUnit;
    // A point already inside must leave the box as it was; the next one, at x = 3, moves only the
    // maximum, giving -1 to 3.
    AABBEncapsulate(box, Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(box.m_Extent.x, 1.0f);
    EXPECT_EQ(box.m_Center.x, 0.0f);
    AABBEncapsulate(box, Vector3f(3, 0, 0));
    EXPECT_EQ(box.GetMax().x, 3.0f);
    EXPECT_EQ(box.GetMin().x, -1.0f);

    // A default MinMaxAABB is empty: two of them combine to an invalid box, and one adds nothing
    // to a real box.
    EXPECT_FALSE(CombineMinMaxAABB(MinMaxAABB(), MinMaxAABB()).IsValid());
    MinMaxAABB combined = CombineMinMaxAABB(MinMaxAABB(), MinMaxAABB(kUnit));
    EXPECT_EQ(combined.m_Max.y, 1.0f);
}

TEST(BoundsGeometryTest, TransformsKeepExtentPositive)
{
    // Spans -1 to 3 in x and -1 to 1 in y, off centre so that a transform must move the centre as
    // well as the extent.
    const AABB box(Vector3f(1, 0, 0), Vector3f(2, 1, 0.5f));
    Matrix4x4f rot;
    rot.SetTR(Vector3f(0, 0, 0), Quaternionf(0, 0, std::sqrt(0.5f), std::sqrt(0.5f))); // 90 deg about z
    AABB r = TransformAABB(box, rot);
    // The quarter turn swaps the x and y extents and carries the centre from (1, 0, 0) to (0, 1,
    // 0).
    EXPECT_NEAR(r.m_Extent.x, 1.0f, 1e-5f);
    EXPECT_NEAR(r.m_Extent.y, 2.0f, 1e-5f);
    EXPECT_NEAR(r.m_Center.y, 1.0f, 1e-5f);
    Matrix4x4f mirror;
    mirror.SetScale(Vector3f(-1, 1, 1));
    // Mirroring negates the centre, but a negative extent would turn the box inside out, so it
    // stays 2.
    AABB m = TransformAABB(box, mirror);
    EXPECT_EQ(m.m_Extent.x, 2.0f);
    EXPECT_EQ(m.m_Center.x, -1.0f);

    const Quaternionf q(0, 0, std::sqrt(0.5f), std::sqrt(0.5f));
    // The centre goes to (5, 1, 0), rotated first and then translated; the inverse must undo these
    // in the opposite order to return to x = 1.
    AABB moved = TransformAABB(box, Vector3f(5, 0, 0), q);
    AABB back = InverseTransformAABB(AABB(moved.m_Center, box.m_Extent), Vector3f(5, 0, 0), q);
    EXPECT_NEAR(back.m_Center.x, 1.0f, 1e-5f);
    AABB corners = TransformAABBByCorners(box, rot);
    EXPECT_NEAR(corners.m_Extent.y, 2.0f, 1e-5f);

    Vector3f c[8];
    // Callers index corners by number, so the order is part of the contract: 1 is at +x, -y and 6
    // is at -x, +z.
    AABBGetCorners(kUnit, c);
    EXPECT_EQ(c[1].x, 1.0f);
    EXPECT_EQ(c[1].y, -1.0f);
    EXPECT_EQ(c[6].x, -1.0f);
    EXPECT_EQ(c[6].z, 1.0f);
}

TEST(BoundsGeometryTest, RaysSegmentsAndPlanes)
{
    float tmin, tmax;
    // From inside the box the entry lies behind the origin, hence a negative tmin with a hit still
    // reported.
    EXPECT_TRUE(IntersectRayAABB(Ray{Vector3f(0, 0, 0), Vector3f(1, 0, 0)}, kUnit, tmin, tmax));
    EXPECT_LT(tmin, 0.0f);
    EXPECT_GT(tmax, 0.0f);
    EXPECT_FALSE(IntersectRayAABB(Ray{Vector3f(5, 0, 0), Vector3f(1, 0, 0)}, kUnit, tmin, tmax));
    // The direction is not normalised, and t counts multiples of it: 4 units to the face x = -1 at
    // length 2 gives 2.
    EXPECT_TRUE(IntersectRayAABB(Ray{Vector3f(-5, 0.5f, 0), Vector3f(2, 0, 0)}, kUnit, tmin));
    EXPECT_EQ(tmin, 2.0f);

    const Plane ground{Vector3f(0, 1, 0), 0.0f};
    float t;
    EXPECT_FALSE(IntersectRayPlane(Ray{Vector3f(0, 1, 0), Vector3f(1, 1e-7f, 0)}, ground, t));
    EXPECT_FALSE(IntersectRayPlane(Ray{Vector3f(0, 0, 0), Vector3f(0, -1, 0)}, ground, t)); // t == 0
    EXPECT_TRUE(IntersectRayPlane(Ray{Vector3f(0, 2, 0), Vector3f(0, -1, 0)}, ground, t));
    EXPECT_EQ(t, 2.0f);
    Vector3f p;
    // A segment that starts on the plane counts as crossing it, whereas the ray starting there was
    // refused.
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(0, 0, 0), Vector3f(0, -1, 0), ground, p));
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 3, 0), Vector3f(0, 1, 0), ground, p));

    // A plane holds a normal and an offset, with the front where dot(normal, p) + offset is
    // positive. The box's best x gives 1 - 5 = -4, so it is wholly behind.
    Plane planes[2] = {{Vector3f(1, 0, 0), -5.0f}, {Vector3f(0, 1, 0), -1.5f}};
    EXPECT_FALSE(IntersectAABBPlanes(planes, 2, kUnit));
    EXPECT_TRUE(IntersectAABBPlanes(planes, 0, kUnit));
    // With no mask bit set neither plane is tested, so a box that both would reject passes.
    EXPECT_TRUE(IntersectAABBPlaneBoundsMasked(kUnit, planes, 0));
    Plane straddle{Vector3f(1, 0, 0), -0.5f};
    EXPECT_TRUE(IntersectAABBPlanes(&straddle, 1, kUnit));
    // The origin is 5 behind one plane and 1.5 behind the other, and the smaller counts. A point
    // in front of both gives 0, not a negative distance.
    EXPECT_EQ(SmallestDistanceBehindPlanes(Vector3f(0, 0, 0), planes, 2), 1.5f);
    EXPECT_EQ(SmallestDistanceBehindPlanes(Vector3f(9, 9, 0), planes, 2), 0.0f);
    EXPECT_EQ(TriangleArea(Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 3, 0)), 3.0f);
}

TEST(BoundsGeometryTest, FrustumCornersAndPolygonClip)
{
    // Default construction gives the identity, so the corners come out as the clip cube itself,
    // with the near face at z = -1.
    Matrix4x4f identity;
    Vector3f corners[8];
    GetFrustumCorners(identity, corners);
    EXPECT_EQ(corners[2].x, 1.0f);
    EXPECT_EQ(corners[2].y, 1.0f);
    EXPECT_EQ(corners[2].z, -1.0f);
    Matrix4x4f zeroW;
    // Every corner gets w = 0 here; the result must be zero rather than the infinity or NaN of a
    // plain division.
    zeroW.SetZero();
    GetFrustumCorners(zeroW, corners);
    EXPECT_EQ(corners[5].x, 0.0f);

    Vector3f sliced[8];
    GetFrustumCorners(identity, corners);
    // The fractions run from near to far along a depth of 2: -1 + 0.25 * 2 = -0.5 and -1 + 0.5 * 2
    // = 0. Corners 0 to 3 are the near face, 4 to 7 the far one.
    SliceFrustumCorners(corners, 0.25f, 0.5f, sliced);
    EXPECT_EQ(sliced[0].z, -0.5f);
    EXPECT_EQ(sliced[4].z, 0.0f);

    const Vector3f square[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
    // Cutting a convex polygon by one plane adds at most one vertex, so four points need room for
    // five.
    Vector3f out[5];
    int n = 0;
    ASSERT_TRUE(ClipPolygonByPlane(4, square, Plane{Vector3f(1, 0, 0), 0.0f}, out, n));
    EXPECT_EQ(n, 4);
    for (int i = 0; i < n; ++i)
        EXPECT_GE(out[i].x, 0.0f);
    // False means nothing is left to draw: here the whole square is behind x = 5, and below, two
    // points make no polygon.
    EXPECT_FALSE(ClipPolygonByPlane(4, square, Plane{Vector3f(1, 0, 0), -5.0f}, out, n));
    EXPECT_FALSE(ClipPolygonByPlane(2, square, Plane{Vector3f(1, 0, 0), 0.0f}, out, n));

    Matrix4x4f spot;
    Vector3f pyramid[5];
    GetSpotLightPyramid(10, 2, spot, pyramid);
    // The base lies at z = 10 with a half-size of 10 / 2 = 5.
    EXPECT_EQ(pyramid[1].x, -5.0f);
    EXPECT_EQ(pyramid[3].y, 5.0f);
    EXPECT_EQ(pyramid[3].z, 10.0f);
}

// Projected bounds: polygons clipped by the plane, projected with the w
// division and clamped to [-1, 1] in x and y only.
TEST(BoundsGeometryTest, ProjectedPolygonBoundsClipProjectAndClamp)
{
    // A square at z = 0 from (-3, -0.5) to (3, 0.5), and a triangle at
    // z = -1, wholly behind the plane z >= 0.
    const Vector3f v[7] = {Vector3f(-3, -0.5f, 0), Vector3f(3, -0.5f, 0), Vector3f(3, 0.5f, 0), Vector3f(-3, 0.5f, 0),
                           Vector3f(0, 0, -1),     Vector3f(1, 0, -1),    Vector3f(0, 1, -1)};
    // The vertices are consecutive in v: the first four form the square, the next three the
    // triangle.
    const uint8_t counts[2] = {4, 3};
    const Plane keepFront = {Vector3f(0, 0, 1), 0};
    Matrix4x4f scaleZ;
    scaleZ.SetScale(Vector3f(1, 1, 5));
    MinMaxAABB bounds;
    // Lying exactly on the plane keeps the square, and its x of 3 is clamped to 1. Had the
    // triangle leaked in, the maximum y would be 1 and the minimum z -5.
    CalculateProjectedPolygonBounds(v, counts, 2, keepFront, scaleZ, bounds);
    EXPECT_EQ(Vector3f(-1, -0.5f, 0), bounds.m_Min);
    EXPECT_EQ(Vector3f(1, 0.5f, 0), bounds.m_Max);
    // A polygon too large for the clip buffers is skipped, not overrun.
    std::vector<Vector3f> big(200, Vector3f(0.25f, 0.25f, 3));
    const uint8_t bigCount[1] = {200};
    MinMaxAABB untouched;
    // These points are all in front of the plane, so merging them would have made the box valid.
    CalculateProjectedPolygonBounds(big.data(), bigCount, 1, keepFront, Matrix4x4f(), untouched);
    EXPECT_FALSE(untouched.IsValid()) << "nothing merged: the box stays empty";
}

TEST(BoundsGeometryTest, FrustumSliceSphereHoldsItsCorners)
{
    struct Case
    {
        Matrix4x4f projection;
        const char* what;
    };
    Matrix4x4f wide, narrow;
    wide.SetPerspective(120, 1, 1, 2);
    narrow.SetPerspective(20, 1, 1, 50);
    for (const Case& c : {Case{wide, "wide and short"}, Case{narrow, "narrow and long"}})
    {
        SCOPED_TRACE(c.what);
        Matrix4x4f inverse;
        // The inverse projection takes the clip cube's corners back to the frustum's own space,
        // where the sphere is measured.
        ASSERT_TRUE(InvertMatrix4x4Full(c.projection, inverse));
        Vector3f corners[8];
        GetFrustumCorners(inverse, corners);
        Vector3f centre;
        float radius = 0;
        BoundingSphereOfFrustumSlice(corners, centre, radius);
        float farthest = 0;
        for (int i : {0, 3, 5, 7})
            farthest = std::max(farthest, Magnitude(corners[i] - centre));
        // The tolerance scales with the radius because the two slices differ greatly in size.
        EXPECT_LE(farthest, radius * (1 + 1e-4f));
        EXPECT_GT(radius, 0.0f);
    }
    // Four points of a regular tetrahedron take the sphere through all four.
    Vector3f t[8] = {};
    // Each of the four is sqrt(3) from the origin. The other entries stay at the origin, inside
    // that sphere, so they could not enlarge it.
    t[0] = Vector3f(1, 1, 1);
    t[3] = Vector3f(1, -1, -1);
    t[5] = Vector3f(-1, 1, -1);
    t[7] = Vector3f(-1, -1, 1);
    Vector3f centre;
    float radius = 0;
    BoundingSphereOfFrustumSlice(t, centre, radius);
    EXPECT_NEAR(0.0f, Magnitude(centre), 1e-5);
    EXPECT_NEAR(std::sqrt(3.0f), radius, 1e-5);
}

// The frustum cut to the box: every point lies in the box, and each is
// followed by its extrusion to the box's side against the light.
TEST(BoundsGeometryTest, FocusedShadowHullStaysInTheBoxAndExtrudesAgainstTheLight)
{
    Vector3f corners[8];
    // This cube encloses the box completely, so the cut should be the box itself.
    MinMaxAABB(Vector3f(-2, -2, -2), Vector3f(2, 2, 2)).GetCorners(corners);
    const MinMaxAABB box(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    std::vector<Vector3f> points;
    // The light travels down, so extrusion goes up to y = 1. Points come in pairs, the cut point
    // first and its extrusion second, hence the even count and the step of two.
    CalculateFocusedShadowHull(corners, Vector3f(0, -1, 0), box, points);
    ASSERT_FALSE(points.empty());
    ASSERT_EQ(0u, points.size() % 2);
    for (size_t i = 0; i < points.size(); i += 2)
    {
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_GE(points[i][a], -1.0f - 1e-5f);
            EXPECT_LE(points[i][a], 1.0f + 1e-5f);
        }
        EXPECT_NEAR(1.0f, points[i + 1].y, 1e-5) << "extruded up to the box's top, towards the light";
        // The light is vertical, so extrusion must not shift a point sideways.
        EXPECT_EQ(points[i].x, points[i + 1].x);
    }
    // The cut reaches the box's corners: the hull spans the whole box.
    MinMaxAABB spanned;
    for (const Vector3f& p : points)
        spanned.Encapsulate(p);
    EXPECT_NEAR(-1.0f, spanned.m_Min.x, 1e-5);
    EXPECT_NEAR(1.0f, spanned.m_Max.z, 1e-5);
}
