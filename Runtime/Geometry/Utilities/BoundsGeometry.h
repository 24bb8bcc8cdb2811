#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

// Value-type geometry shared by renderers, culling and lights. Free
// functions on plain records; nothing here allocates or keeps state.

// Box by minimum and maximum; the invalid box is +inf / -inf.
struct MinMaxAABB
{
    Vector3f m_Min;
    Vector3f m_Max;

    MinMaxAABB();
    MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
    explicit MinMaxAABB(const AABB& box) : m_Min(box.GetMin()), m_Max(box.GetMax()) {}
    AABB ToAABB() const { return AABB((m_Min + m_Max) * 0.5f, (m_Max - m_Min) * 0.5f); }
    bool IsValid() const;
    void Encapsulate(const Vector3f& p);
    // Frustum corner order: near face then far face, each counter-clockwise.
    void GetCorners(Vector3f out[8]) const;
};

// A point p is inside when Dot(normal, p) + distance >= 0.
struct Plane
{
    Vector3f normal;
    float distance;
    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
};

struct Ray
{
    Vector3f origin;
    Vector3f direction; // used as given, not normalised
};

struct Sphere
{
    Vector3f center;
    float radius;
};

float SqrDistancePointAABB(const Vector3f& point, const AABB& box);
void ClosestPointOnAABB(const Vector3f& point, const AABB& box, Vector3f& closest, float& sqrDistance);
bool AABBContains(const AABB& box, const Vector3f& point);
void AABBEncapsulate(AABB& box, const Vector3f& point);
// x changes fastest: (-,-,-), (+,-,-), (-,+,-), (+,+,-), then the same at +z.
void AABBGetCorners(const AABB& box, Vector3f out[8]);
MinMaxAABB CombineMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b);
AABB TransformAABB(const AABB& box, const Matrix4x4f& matrix);
AABB TransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation);
AABB InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation);
AABB TransformAABBByCorners(const AABB& box, const Matrix4x4f& matrix);

bool IntersectAABBAABB(const AABB& a, const AABB& b);
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
bool IntersectAABBSphere(const Sphere& sphere, const AABB& box);
bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int count);
bool IntersectAABBFrustum(const AABB& box, const Plane planes[6]);
bool IntersectAABBPlaneBoundsMasked(const AABB& box, const Plane* planes, uint32_t mask);
// Up to 31 planes by mask; a longer list is tested plane by plane.
bool IntersectAABBPlanes(const Plane* planes, int count, const AABB& box);
// Whether the box lies wholly behind the plane: the test every box-planes
// call above makes, inline for loops over many boxes.
inline bool BoxBehindPlane(const AABB& box, const Plane& p)
{
    const Vector3f& n = p.normal;
    const Vector3f& e = box.m_Extent;
    return Dot(n, box.m_Center) + p.distance + (std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z) <
           0.0f;
}
bool IntersectRayAABB(const Ray& ray, const AABB& box, float& tmin, float& tmax);
bool IntersectRayAABB(const Ray& ray, const AABB& box, float& tmin);
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t);
bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& point);
float SmallestDistanceBehindPlanes(const Vector3f& point, const Plane* planes, int count);
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);

void GetFrustumCorners(const Matrix4x4f& inverseViewProjection, Vector3f out[8]);
void SliceFrustumCorners(const Vector3f in[8], float nearFraction, float farFraction, Vector3f out[8]);
void GetSpotLightPyramid(float range, float divisor, const Matrix4x4f& matrix, Vector3f out[5]);
// Sutherland-Hodgman clip of a convex polygon; `out` holds count + 1 vertices.
bool ClipPolygonByPlane(int count, const Vector3f* vertices, const Plane& plane, Vector3f* out, int& outCount);
// Clips each polygon (vertex counts in `counts`, vertices one polygon after
// another) by the plane, projects the surviving vertices by the matrix with
// the w division and merges them into `bounds`; x and y end clamped to
// [-1, 1]. Polygons of more than 127 vertices are skipped.
void CalculateProjectedPolygonBounds(const Vector3f* vertices, const uint8_t* counts, int polygonCount,
                                     const Plane& plane, const Matrix4x4f& matrix, MinMaxAABB& bounds);
// The frustum (8 corners) cut down to the box, each remaining vertex
// followed by its extrusion against the light direction to the box's far
// side.
void CalculateFocusedShadowHull(const Vector3f corners[8], const Vector3f& lightDirection, const MinMaxAABB& box,
                                std::vector<Vector3f>& points);
// The sphere around a frustum slice's corners 0, 3, 5 and 7.
void BoundingSphereOfFrustumSlice(const Vector3f corners[8], Vector3f& centre, float& radius);
