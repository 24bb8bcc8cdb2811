#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Geometry/Utilities/BoundsGeometry.h"

namespace
{
const AABB kUnit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
}

TEST(BoundsGeometryTest, BoxOverlapIsStrictOrInclusive)
{
    const AABB touching(Vector3f(2, 0, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(IntersectAABBAABB(kUnit, touching));
    EXPECT_TRUE(IntersectAABBAABBInclusive(kUnit, touching));
    EXPECT_TRUE(IntersectAABBAABB(kUnit, AABB(Vector3f(1.5f, 0.5f, 0), Vector3f(1, 1, 1))));
    // A sphere touching the surface (squared distance == r^2) does not intersect.
    EXPECT_FALSE(IntersectAABBSphere(Sphere{Vector3f(3, 0, 0), 2.0f}, kUnit));
    EXPECT_TRUE(IntersectAABBSphere(Sphere{Vector3f(3, 0, 0), 2.01f}, kUnit));

    Vector3f closest;
    float d2;
    ClosestPointOnAABB(Vector3f(3, -4, 0.5f), kUnit, closest, d2);
    EXPECT_EQ(closest.x, 1.0f);
    EXPECT_EQ(closest.y, -1.0f);
    EXPECT_EQ(closest.z, 0.5f);
    EXPECT_EQ(d2, 4.0f + 9.0f);
    EXPECT_TRUE(AABBContains(kUnit, Vector3f(1, -1, 0)));
    EXPECT_FALSE(AABBContains(kUnit, Vector3f(1.001f, 0, 0)));

    AABB box = kUnit;
    AABBEncapsulate(box, Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(box.m_Extent.x, 1.0f);
    EXPECT_EQ(box.m_Center.x, 0.0f);
    AABBEncapsulate(box, Vector3f(3, 0, 0));
    EXPECT_EQ(box.GetMax().x, 3.0f);
    EXPECT_EQ(box.GetMin().x, -1.0f);

    EXPECT_FALSE(CombineMinMaxAABB(MinMaxAABB(), MinMaxAABB()).IsValid());
    MinMaxAABB combined = CombineMinMaxAABB(MinMaxAABB(), MinMaxAABB(kUnit));
    EXPECT_EQ(combined.m_Max.y, 1.0f);
}

TEST(BoundsGeometryTest, TransformsKeepExtentPositive)
{
    const AABB box(Vector3f(1, 0, 0), Vector3f(2, 1, 0.5f));
    Matrix4x4f rot;
    rot.SetTR(Vector3f(0, 0, 0), Quaternionf(0, 0, std::sqrt(0.5f), std::sqrt(0.5f))); // 90 deg about z
    AABB r = TransformAABB(box, rot);
    EXPECT_NEAR(r.m_Extent.x, 1.0f, 1e-5f);
    EXPECT_NEAR(r.m_Extent.y, 2.0f, 1e-5f);
    EXPECT_NEAR(r.m_Center.y, 1.0f, 1e-5f);
    Matrix4x4f mirror;
    mirror.SetScale(Vector3f(-1, 1, 1));
    AABB m = TransformAABB(box, mirror);
    EXPECT_EQ(m.m_Extent.x, 2.0f);
    EXPECT_EQ(m.m_Center.x, -1.0f);

    const Quaternionf q(0, 0, std::sqrt(0.5f), std::sqrt(0.5f));
    AABB moved = TransformAABB(box, Vector3f(5, 0, 0), q);
    AABB back = InverseTransformAABB(AABB(moved.m_Center, box.m_Extent), Vector3f(5, 0, 0), q);
    EXPECT_NEAR(back.m_Center.x, 1.0f, 1e-5f);
    AABB corners = TransformAABBByCorners(box, rot);
    EXPECT_NEAR(corners.m_Extent.y, 2.0f, 1e-5f);

    Vector3f c[8];
    AABBGetCorners(kUnit, c);
    EXPECT_EQ(c[1].x, 1.0f);
    EXPECT_EQ(c[1].y, -1.0f);
    EXPECT_EQ(c[6].x, -1.0f);
    EXPECT_EQ(c[6].z, 1.0f);
}

TEST(BoundsGeometryTest, RaysSegmentsAndPlanes)
{
    float tmin, tmax;
    EXPECT_TRUE(IntersectRayAABB(Ray{Vector3f(0, 0, 0), Vector3f(1, 0, 0)}, kUnit, tmin, tmax));
    EXPECT_LT(tmin, 0.0f);
    EXPECT_GT(tmax, 0.0f);
    EXPECT_FALSE(IntersectRayAABB(Ray{Vector3f(5, 0, 0), Vector3f(1, 0, 0)}, kUnit, tmin, tmax));
    EXPECT_TRUE(IntersectRayAABB(Ray{Vector3f(-5, 0.5f, 0), Vector3f(2, 0, 0)}, kUnit, tmin));
    EXPECT_EQ(tmin, 2.0f);

    const Plane ground{Vector3f(0, 1, 0), 0.0f};
    float t;
    EXPECT_FALSE(IntersectRayPlane(Ray{Vector3f(0, 1, 0), Vector3f(1, 1e-7f, 0)}, ground, t));
    EXPECT_FALSE(IntersectRayPlane(Ray{Vector3f(0, 0, 0), Vector3f(0, -1, 0)}, ground, t)); // t == 0
    EXPECT_TRUE(IntersectRayPlane(Ray{Vector3f(0, 2, 0), Vector3f(0, -1, 0)}, ground, t));
    EXPECT_EQ(t, 2.0f);
    Vector3f p;
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(0, 0, 0), Vector3f(0, -1, 0), ground, p));
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 3, 0), Vector3f(0, 1, 0), ground, p));

    Plane planes[2] = {{Vector3f(1, 0, 0), -5.0f}, {Vector3f(0, 1, 0), -1.5f}};
    EXPECT_FALSE(IntersectAABBPlanes(planes, 2, kUnit));
    EXPECT_TRUE(IntersectAABBPlanes(planes, 0, kUnit));
    EXPECT_TRUE(IntersectAABBPlaneBoundsMasked(kUnit, planes, 0));
    Plane straddle{Vector3f(1, 0, 0), -0.5f};
    EXPECT_TRUE(IntersectAABBPlanes(&straddle, 1, kUnit));
    EXPECT_EQ(SmallestDistanceBehindPlanes(Vector3f(0, 0, 0), planes, 2), 1.5f);
    EXPECT_EQ(SmallestDistanceBehindPlanes(Vector3f(9, 9, 0), planes, 2), 0.0f);
    EXPECT_EQ(TriangleArea(Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 3, 0)), 3.0f);
}

TEST(BoundsGeometryTest, FrustumCornersAndPolygonClip)
{
    Matrix4x4f identity;
    Vector3f corners[8];
    GetFrustumCorners(identity, corners);
    EXPECT_EQ(corners[2].x, 1.0f);
    EXPECT_EQ(corners[2].y, 1.0f);
    EXPECT_EQ(corners[2].z, -1.0f);
    Matrix4x4f zeroW;
    zeroW.SetZero();
    GetFrustumCorners(zeroW, corners);
    EXPECT_EQ(corners[5].x, 0.0f);

    Vector3f sliced[8];
    GetFrustumCorners(identity, corners);
    SliceFrustumCorners(corners, 0.25f, 0.5f, sliced);
    EXPECT_EQ(sliced[0].z, -0.5f);
    EXPECT_EQ(sliced[4].z, 0.0f);

    const Vector3f square[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
    Vector3f out[5];
    int n = 0;
    ASSERT_TRUE(ClipPolygonByPlane(4, square, Plane{Vector3f(1, 0, 0), 0.0f}, out, n));
    EXPECT_EQ(n, 4);
    for (int i = 0; i < n; ++i)
        EXPECT_GE(out[i].x, 0.0f);
    EXPECT_FALSE(ClipPolygonByPlane(4, square, Plane{Vector3f(1, 0, 0), -5.0f}, out, n));
    EXPECT_FALSE(ClipPolygonByPlane(2, square, Plane{Vector3f(1, 0, 0), 0.0f}, out, n));

    Matrix4x4f spot;
    Vector3f pyramid[5];
    GetSpotLightPyramid(10, 2, spot, pyramid);
    EXPECT_EQ(pyramid[1].x, -5.0f);
    EXPECT_EQ(pyramid[3].y, 5.0f);
    EXPECT_EQ(pyramid[3].z, 10.0f);
}
