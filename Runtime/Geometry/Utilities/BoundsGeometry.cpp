/*
 * Geometry on boxes, planes, rays, polygons and frusta, kept as free functions without state
 * between calls. A box is either centre plus extent, which suits transforms and overlap tests, or
 * minimum plus maximum, which suits growing by points. A plane holds the points where Dot(normal,
 * p) + distance is zero, and a negative distance counts as outside. ClipPolygonByPlane serves both
 * the projected polygon bounds and the shadow hull. Frustum functions share one corner order, with
 * corners i and i + 4 at the two ends of an edge, so their arrays can be passed from one to the
 * next.
 */
#include "Runtime/Geometry/Utilities/BoundsGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

inline float Axis(const Vector3f& v, int i)
{
    // An index other than 0 or 1 reads z.
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}
inline Vector3f MinV(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
}
inline Vector3f MaxV(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
}

// Centre by the affine 3x4 part, extent by the absolute 3x3 part.
AABB TransformByRows(const AABB& box, const float m[9], const Vector3f& translation)
{
    // The nine values are stored by column: m[0] to m[2] are where the box's x axis goes.
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    Vector3f center(m[0] * c.x + m[3] * c.y + m[6] * c.z + translation.x,
                    m[1] * c.x + m[4] * c.y + m[7] * c.z + translation.y,
                    m[2] * c.x + m[5] * c.y + m[8] * c.z + translation.z);
    // Absolute values add up the furthest reach of the corners along each axis, whatever the signs
    // in the matrix. Extent (1, 1, 1) turned 45 degrees about z becomes about (1.41, 1.41, 1), so
    // repeated transforms can keep enlarging a box.
    Vector3f extent(std::fabs(m[0] * e.x) + std::fabs(m[3] * e.y) + std::fabs(m[6] * e.z),
                    std::fabs(m[1] * e.x) + std::fabs(m[4] * e.y) + std::fabs(m[7] * e.z),
                    std::fabs(m[2] * e.x) + std::fabs(m[5] * e.y) + std::fabs(m[8] * e.z));
    return AABB(center, extent);
}

// Column-major 3x3 of a unit quaternion.
void RotationMatrix(const Quaternionf& q, float m[9])
{
    // For 90 degrees about z, z and w are about 0.7071, so m[0] is 0 and m[1] is 1: the x axis
    // turns onto y.
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    m[0] = 1 - 2 * (y * y + z * z);
    m[1] = 2 * (x * y + w * z);
    m[2] = 2 * (x * z - w * y);
    m[3] = 2 * (x * y - w * z);
    m[4] = 1 - 2 * (x * x + z * z);
    m[5] = 2 * (y * z + w * x);
    m[6] = 2 * (x * z + w * y);
    m[7] = 2 * (y * z - w * x);
    m[8] = 1 - 2 * (x * x + y * y);
}

Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& p)
{
    const float* d = m.m_Data;
    const float x = d[0] * p.x + d[4] * p.y + d[8] * p.z + d[12];
    const float y = d[1] * p.x + d[5] * p.y + d[9] * p.z + d[13];
    const float z = d[2] * p.x + d[6] * p.y + d[10] * p.z + d[14];
    const float w = d[3] * p.x + d[7] * p.y + d[11] * p.z + d[15];
    // A w near zero would send the point to infinity, so the origin is returned instead. A
    // negative w is still divided.
    if (std::fabs(w) > 1e-7f)
        return Vector3f(x / w, y / w, z / w);
    return Vector3f(0, 0, 0);
}
} // namespace

// An empty box is inside out, so the first encapsulated point becomes both its minimum and its
// maximum.
MinMaxAABB::MinMaxAABB() : m_Min(kInf, kInf, kInf), m_Max(-kInf, -kInf, -kInf) {}

bool MinMaxAABB::IsValid() const
{
    return !(m_Min.x == kInf && m_Min.y == kInf && m_Min.z == kInf) &&
           !(m_Max.x == -kInf && m_Max.y == -kInf && m_Max.z == -kInf);
}

void MinMaxAABB::Encapsulate(const Vector3f& p)
{
    m_Min = MinV(m_Min, p);
    m_Max = MaxV(m_Max, p);
}

// Goes round the low z face and then the high z face in the same order, so corner i + 4 lies
// straight across from corner i. AABBGetCorners numbers its corners by bits instead: corner 2 has
// high x here but low x there, so the two orders can't be swapped.
void MinMaxAABB::GetCorners(Vector3f out[8]) const
{
    const Vector3f& a = m_Min;
    const Vector3f& b = m_Max;
    out[0] = Vector3f(a.x, a.y, a.z);
    out[1] = Vector3f(b.x, a.y, a.z);
    out[2] = Vector3f(b.x, b.y, a.z);
    out[3] = Vector3f(a.x, b.y, a.z);
    out[4] = Vector3f(a.x, a.y, b.z);
    out[5] = Vector3f(b.x, a.y, b.z);
    out[6] = Vector3f(b.x, b.y, b.z);
    out[7] = Vector3f(a.x, b.y, b.z);
}

// Adds up only the axes on which the point lies outside, so a point in or on the box gives 0. For
// a box at the origin with extent 1, the point (3, 2, 0) gives 4 + 1 = 5.
float SqrDistancePointAABB(const Vector3f& point, const AABB& box)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float lo = Axis(box.m_Center, i) - Axis(box.m_Extent, i);
        const float hi = Axis(box.m_Center, i) + Axis(box.m_Extent, i);
        const float p = Axis(point, i);
        if (p < lo)
            sum += (lo - p) * (lo - p);
        else if (p > hi)
            sum += (p - hi) * (p - hi);
    }
    return sum;
}

void ClosestPointOnAABB(const Vector3f& point, const AABB& box, Vector3f& closest, float& sqrDistance)
{
    const Vector3f lo = box.GetMin(), hi = box.GetMax();
    // Clamping leaves a point inside the box where it is, with a squared distance of 0.
    closest = MinV(MaxV(point, lo), hi);
    sqrDistance = SqrDistancePointAABB(point, box);
}

bool AABBContains(const AABB& box, const Vector3f& point)
{
    for (int i = 0; i < 3; ++i)
    {
        const float d = Axis(point, i) - Axis(box.m_Center, i);
        // Points exactly on a face count as contained.
        if (d < -Axis(box.m_Extent, i) || d > Axis(box.m_Extent, i))
            return false;
    }
    return true;
}

void AABBEncapsulate(AABB& box, const Vector3f& point)
{
    MinMaxAABB mm(box);
    mm.Encapsulate(point);
    box = mm.ToAABB();
}

void AABBGetCorners(const AABB& box, Vector3f out[8])
{
    const Vector3f lo = box.GetMin(), hi = box.GetMax();
    for (int i = 0; i < 8; ++i)
        out[i] = Vector3f(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
}

// An empty box adds nothing, and two empty boxes give an empty result that still fails IsValid.
MinMaxAABB CombineMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b)
{
    MinMaxAABB result;
    if (a.IsValid())
        result = a;
    if (b.IsValid())
    {
        result.m_Min = MinV(result.m_Min, b.m_Min);
        result.m_Max = MaxV(result.m_Max, b.m_Max);
    }
    return result;
}

AABB TransformAABB(const AABB& box, const Matrix4x4f& matrix)
{
    const float* d = matrix.m_Data;
    // Skips every fourth value, the bottom row of the matrix, so the transform is treated as
    // affine and no perspective divide takes place.
    const float m[9] = {d[0], d[1], d[2], d[4], d[5], d[6], d[8], d[9], d[10]};
    return TransformByRows(box, m, Vector3f(d[12], d[13], d[14]));
}

AABB TransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    float m[9];
    RotationMatrix(rotation, m);
    return TransformByRows(box, m, position);
}

AABB InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    float m[9];
    // Negating x, y and z inverts a unit quaternion. The position is subtracted before the
    // rotation, the reverse of TransformAABB, which is why no translation is left to add.
    RotationMatrix(Quaternionf(-rotation.x, -rotation.y, -rotation.z, rotation.w), m);
    return TransformByRows(AABB(box.m_Center - position, box.m_Extent), m, Vector3f(0, 0, 0));
}

AABB TransformAABBByCorners(const AABB& box, const Matrix4x4f& matrix)
{
    Vector3f corners[8];
    AABBGetCorners(box, corners);
    MinMaxAABB mm;
    for (const Vector3f& c : corners)
        mm.Encapsulate(matrix.MultiplyPoint3(c));
    return mm.ToAABB();
}

// Boxes that merely touch do not intersect: with extents of 1 and centres 2 apart, 2 < 2 fails.
// The inclusive variant below accepts that case. Writing the test as a negated comparison also
// makes a NaN report no intersection.
bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(Axis(a.m_Center, i) - Axis(b.m_Center, i)) < Axis(a.m_Extent, i) + Axis(b.m_Extent, i)))
            return false;
    return true;
}

bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(Axis(a.m_Center, i) - Axis(b.m_Center, i)) <= Axis(a.m_Extent, i) + Axis(b.m_Extent, i)))
            return false;
    return true;
}

bool IntersectAABBSphere(const Sphere& sphere, const AABB& box)
{
    // Strict, so a sphere that only touches the box misses it, and a radius of 0 never hits.
    return SqrDistancePointAABB(sphere.center, box) < sphere.radius * sphere.radius;
}

// One plane with the box behind it is enough to reject. The planes are tested one at a time, so
// true does not prove an overlap: a box outside near a frustum corner can pass. With no planes the
// answer is true.
bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
        if (BoxBehindPlane(box, planes[i]))
            return false;
    return true;
}

bool IntersectAABBFrustum(const AABB& box, const Plane planes[6])
{
    return IntersectAABBPlaneBounds(box, planes, 6);
}

bool IntersectAABBPlaneBoundsMasked(const AABB& box, const Plane* planes, uint32_t mask)
{
    int i = 0;
    // Bit i selects planes[i], so a mask of 5 tests planes 0 and 2, and the array must reach the
    // highest set bit. The counter has 64 bits because a 32-bit one would wrap to 0 after bit 31
    // and never exceed the mask.
    for (uint64_t bit = 1; bit <= mask; bit <<= 1, ++i)
        if ((mask & bit) && BoxBehindPlane(box, planes[i]))
            return false;
    return true;
}

bool IntersectAABBPlanes(const Plane* planes, int count, const AABB& box)
{
    if (count <= 0)
        return true;
    // A 32-bit mask holds 31 planes; a longer list is tested in full.
    if (count > 31)
        return IntersectAABBPlaneBounds(box, planes, count);
    // Sets the lowest count bits, one for each plane: a count of 4 gives 15.
    const uint32_t mask = count == 6 ? 63u : ((1u << count) - 1u);
    return IntersectAABBPlaneBoundsMasked(box, planes, mask);
}

// Narrows the interval [tmin, tmax] to the part of the ray within each pair of faces. On x, origin
// -5, direction 1 and a box of extent 1 at 0 give c = 5, so t1 = 6 and t2 = 4 and the interval is
// 4 to 6. An origin inside the box gives a negative tmin. After a miss both outputs hold partial
// results.
bool IntersectRayAABB(const Ray& ray, const AABB& box, float& tmin, float& tmax)
{
    tmin = -kInf;
    tmax = kInf;
    for (int i = 0; i < 3; ++i)
    {
        // A zero component gives an infinity here. An origin strictly between the two faces then
        // leaves the interval unchanged, while one outside them pushes it out to infinity.
        const float inv = 1.0f / Axis(ray.direction, i);
        const float c = Axis(box.m_Center, i) - Axis(ray.origin, i);
        const float e = Axis(box.m_Extent, i);
        const float t1 = (c + e) * inv;
        const float t2 = (c - e) * inv;
        tmin = std::max(tmin, std::min(t1, t2));
        tmax = std::min(tmax, std::max(t1, t2));
        // An empty interval is a miss; a negative tmax means the box lies wholly behind the
        // origin.
        if (tmax < tmin || tmax < 0.0f)
            return false;
    }
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float& tmin)
{
    float tmax;
    return IntersectRayAABB(ray, box, tmin, tmax);
}

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t)
{
    const float denom = Dot(plane.normal, ray.direction);
    if (std::fabs(denom) < 1e-6f)
        return false;
    // In multiples of the direction's length. It is written even when the plane is behind the
    // origin and the result is false, but not for a parallel ray.
    t = (-Dot(plane.normal, ray.origin) - plane.distance) / denom;
    return t > 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& point)
{
    const Vector3f d = b - a;
    // The direction is not normalised, so the cutoff for parallel depends on the segment's length
    // as well as its angle.
    const float denom = Dot(plane.normal, d);
    if (std::fabs(denom) < 1e-6f)
        return false;
    const float t = (-Dot(plane.normal, a) - plane.distance) / denom;
    // Both end points count as hits. On a miss the output point is left untouched.
    if (t < 0.0f || t > 1.0f)
        return false;
    point = a + d * t;
    return true;
}

float SmallestDistanceBehindPlanes(const Vector3f& point, const Plane* planes, int count)
{
    float best = -kInf;
    bool any = false;
    for (int i = 0; i < count; ++i)
    {
        const float e = planes[i].GetDistanceToPoint(point);
        // Of the negative distances, the one closest to zero wins: -3, -1 and 2 give 1. A point
        // behind no plane gives 0.
        if (e < 0.0f && e > best)
        {
            best = e;
            any = true;
        }
    }
    return any ? -best : 0.0f;
}

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return Magnitude(Cross(b - a, c - a)) * 0.5f;
}

void GetFrustumCorners(const Matrix4x4f& inverseViewProjection, Vector3f out[8])
{
    // The unprojected cube runs from -1 to 1 in depth too, so the matrix must belong to a
    // projection with that z range.
    MinMaxAABB cube(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    Vector3f corners[8];
    cube.GetCorners(corners);
    for (int i = 0; i < 8; ++i)
        out[i] = ProjectPoint(inverseViewProjection, corners[i]);
}

void SliceFrustumCorners(const Vector3f in[8], float a, float b, Vector3f out[8])
{
    for (int i = 0; i < 4; ++i)
    {
        // Both ends are copied before writing, and each pass touches only corners i and i + 4, so
        // the input and output may be the same array. The values a and b are fractions along the
        // edges: 0 and 0.5 keep the first half.
        const Vector3f n = in[i], f = in[i + 4];
        out[i] = n * (1 - a) + f * a;
        out[i + 4] = n * (1 - b) + f * b;
    }
}

void GetSpotLightPyramid(float range, float divisor, const Matrix4x4f& matrix, Vector3f out[5])
{
    const Vector3f apex = matrix.GetPosition();
    const Vector3f X = matrix.GetAxis(0), Y = matrix.GetAxis(1), Z = matrix.GetAxis(2);
    // Half the side of the base. With unit axes, range 10 and divisor 2 give a 10 by 10 square 10
    // units from the apex.
    const float s = range / divisor;
    const Vector3f far = apex + Z * range;
    out[0] = apex;
    out[1] = far + (-X - Y) * s;
    out[2] = far + (X - Y) * s;
    out[3] = far + (X + Y) * s;
    out[4] = far + (-X + Y) * s;
}

// Walks the edges and outputs each edge's end point if it is inside, plus the crossing point where
// the edge changes side. A square with one corner outside becomes five points, so a convex polygon
// needs room for count + 1. The output must not overlap the input, which is still being read.
// Points on the plane count as inside.
bool ClipPolygonByPlane(int count, const Vector3f* v, const Plane& plane, Vector3f* out, int& outCount)
{
    outCount = 0;
    if (count <= 2)
        return false;
    for (int j = 0; j < count; ++j)
    {
        const Vector3f& a = v[j];
        const Vector3f& b = v[(j + 1) % count];
        const bool aOut = plane.GetDistanceToPoint(a) < 0.0f;
        const bool bOut = plane.GetDistanceToPoint(b) < 0.0f;
        Vector3f hit;
        if (!aOut && !bOut)
            out[outCount++] = b;
        else if (!aOut && bOut)
        {
            // An edge that crosses the plane almost parallel to it gives no hit, and that point is
            // left out.
            if (IntersectSegmentPlane(a, b, plane, hit))
                out[outCount++] = hit;
        }
        else if (aOut && !bOut)
        {
            if (IntersectSegmentPlane(a, b, plane, hit))
                out[outCount++] = hit;
            out[outCount++] = b;
        }
    }
    return outCount > 0;
}

void CalculateProjectedPolygonBounds(const Vector3f* vertices, const uint8_t* counts, int polygonCount,
                                     const Plane& plane, const Matrix4x4f& matrix, MinMaxAABB& bounds)
{
    const int kMaxClipped = 128;
    Vector3f clipped[kMaxClipped];
    for (int p = 0; p < polygonCount; ++p)
    {
        const int count = counts[p];
        const Vector3f* polygon = vertices;
        // Polygons are packed end to end, so the pointer moves on before either continue;
        // otherwise a skipped polygon would shift those after it.
        vertices += count;
        // A clipped polygon has at most one vertex more than it had.
        if (count + 1 > kMaxClipped)
            continue;
        int outCount = 0;
        if (!ClipPolygonByPlane(count, polygon, plane, clipped, outCount))
            continue;
        for (int i = 0; i < outCount; ++i)
            bounds.Encapsulate(ProjectPoint(matrix, clipped[i]));
    }
    // Only x and y are limited to the -1 to 1 range; z stays as projected. Bounds that received no
    // point keep their infinities and remain invalid.
    bounds.m_Min.x = std::max(bounds.m_Min.x, -1.0f);
    bounds.m_Min.y = std::max(bounds.m_Min.y, -1.0f);
    bounds.m_Max.x = std::min(bounds.m_Max.x, 1.0f);
    bounds.m_Max.y = std::min(bounds.m_Max.y, 1.0f);
}

namespace
{
// The ray's slab interval through the box; false when it misses.
bool RaySlabs(const Vector3f& origin, const Vector3f& direction, const MinMaxAABB& box, float& tNear, float& tFar)
{
    tNear = -1e30f;
    tFar = 1e30f;
    for (int a = 0; a < 3; ++a)
    {
        // Parallel axes are settled by position alone, which avoids dividing by almost zero.
        // Unlike IntersectRayAABB, this accepts a box behind the origin and leaves the signs to
        // the caller.
        if (std::fabs(direction[a]) <= 1e-10f)
        {
            if (origin[a] < box.m_Min[a] || origin[a] > box.m_Max[a])
                return false;
            continue;
        }
        float t1 = (box.m_Min[a] - origin[a]) / direction[a];
        float t2 = (box.m_Max[a] - origin[a]) / direction[a];
        if (t1 > t2)
            std::swap(t1, t2);
        tNear = std::max(tNear, t1);
        tFar = std::min(tFar, t2);
        if (tNear > tFar)
            return false;
    }
    return true;
}

// The points where a pass's plane cut the polygon edges, without repeats
// (each cut edge belongs to two faces), in order around their centre so
// that they form the convex polygon closing the cut.
std::vector<Vector3f> ClosingPolygon(std::vector<Vector3f> cut, const Vector3f& normal)
{
    std::vector<Vector3f> unique;
    for (const Vector3f& p : cut)
    {
        bool seen = false;
        // The limit is on the squared distance, so points within about 1e-6 of each other merge.
        for (const Vector3f& q : unique)
            seen = seen || SqrMagnitude(p - q) <= 1e-12f;
        if (!seen)
            unique.push_back(p);
    }
    if (unique.size() < 3)
        return {};
    Vector3f centre(0, 0, 0);
    for (const Vector3f& p : unique)
        centre += p;
    centre = centre / float(unique.size());
    // u and v span the cutting plane, so each point gets an angle around the centre. The next
    // clipping pass reads neighbours as edges, so the points must follow the outline.
    const Vector3f u = Normalize(unique[0] - centre);
    const Vector3f v = Cross(normal, u);
    std::sort(unique.begin(), unique.end(),
              [&](const Vector3f& a, const Vector3f& b) {
                  return std::atan2(Dot(a - centre, v), Dot(a - centre, u)) <
                         std::atan2(Dot(b - centre, v), Dot(b - centre, u));
              });
    return unique;
}
} // namespace

// Cuts the frustum down to the part inside the box, then appends each remaining vertex and the
// point where a line from it towards the light leaves the box. The added points take in the space
// between the visible part and the light. Vertices shared by faces appear more than once, and
// existing entries in points are kept.
void CalculateFocusedShadowHull(const Vector3f corners[8], const Vector3f& lightDirection, const MinMaxAABB& box,
                                std::vector<Vector3f>& points)
{
    // Each row lists one face in outline order, using the corner numbering of GetFrustumCorners.
    static const int kFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 4, 5, 1},
                                     {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}};
    std::vector<std::vector<Vector3f>> polygons;
    for (const auto& f : kFaces)
        polygons.push_back({corners[f[0]], corners[f[1]], corners[f[2]], corners[f[3]]});
    // The normals point into the box. With a minimum y of -2 the first plane has distance 2, so y
    // = -3 gives -1 and is cut away.
    const Plane planes[6] = {
        {Vector3f(0, 1, 0), -box.m_Min.y}, {Vector3f(0, -1, 0), box.m_Max.y}, {Vector3f(1, 0, 0), -box.m_Min.x},
        {Vector3f(-1, 0, 0), box.m_Max.x}, {Vector3f(0, 0, 1), -box.m_Min.z}, {Vector3f(0, 0, -1), box.m_Max.z},
    };
    for (const Plane& plane : planes)
    {
        std::vector<std::vector<Vector3f>> next;
        std::vector<Vector3f> cut;
        for (const std::vector<Vector3f>& polygon : polygons)
        {
            std::vector<Vector3f> out(polygon.size() + 1);
            int outCount = 0;
            if (!ClipPolygonByPlane(int(polygon.size()), polygon.data(), plane, out.data(), outCount))
                continue;
            out.resize(size_t(outCount));
            // Finds the crossings again because the clipped polygon does not say which of its
            // points lie on the cut.
            for (size_t j = 0; j < polygon.size(); ++j)
            {
                const Vector3f& a = polygon[j];
                const Vector3f& b = polygon[(j + 1) % polygon.size()];
                Vector3f hit;
                if ((plane.GetDistanceToPoint(a) < 0.0f) != (plane.GetDistanceToPoint(b) < 0.0f) &&
                    IntersectSegmentPlane(a, b, plane, hit))
                    cut.push_back(hit);
            }
            next.push_back(out);
        }
        // Each cut must be closed before the next plane, or the volume stays open and later cuts
        // lose part of their outline. When the box lies wholly inside the frustum, the final faces
        // come from these closing polygons alone.
        std::vector<Vector3f> closing = ClosingPolygon(cut, plane.normal);
        if (!closing.empty())
            next.push_back(closing);
        polygons.swap(next);
    }
    size_t total = 0;
    for (const std::vector<Vector3f>& polygon : polygons)
        total += polygon.size();
    points.reserve(points.size() + total * 2);
    const Vector3f towardsLight = -lightDirection;
    for (const std::vector<Vector3f>& polygon : polygons)
        for (const Vector3f& p : polygon)
        {
            points.push_back(p);
            float tNear, tFar;
            if (!RaySlabs(p, towardsLight, box, tNear, tFar))
                continue;
            if (tFar >= 0)
                points.push_back(p + towardsLight * tFar);
            else if (tNear >= 0)
                points.push_back(p + towardsLight * tNear);
        }
}

namespace
{
double Det3(double a, double b, double c, double d, double e, double f, double g, double h, double i)
{
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}
} // namespace

void BoundingSphereOfFrustumSlice(const Vector3f corners[8], Vector3f& centre, float& radius)
{
    // Corners 0 and 3 share an edge of the first face; 5 and 7 are opposite corners of the second.
    // The other four corners are not read, so they are covered only if the slice is symmetric.
    const Vector3f p[4] = {corners[0], corners[3], corners[5], corners[7]};
    // The sphere on the diagonal of one face pair, when it holds the others.
    const int pairs[2][4] = {{2, 3, 0, 1}, {0, 1, 2, 3}};
    for (const auto& pair : pairs)
    {
        const Vector3f c = (p[pair[0]] + p[pair[1]]) * 0.5f;
        // The first candidate is centred between corners 5 and 7. For a slice from (±1, ±1, 1) to
        // (±3, ±3, 3) the centre is (0, 0, 3) and r2 is 18; corner 0 is only 6 away squared, so
        // this sphere is taken.
        const float r2 = SqrMagnitude(p[pair[0]] - c);
        if (r2 >= SqrMagnitude(p[pair[2]] - c) && r2 >= SqrMagnitude(p[pair[3]] - c))
        {
            centre = c;
            radius = std::sqrt(r2);
            return;
        }
    }
    // The sphere through the four points: x^2 + y^2 + z^2 + Dx + Ey + Fz + G = 0
    // solved by cofactors of the 4 x 4 system.
    double m[4][5];
    for (int i = 0; i < 4; ++i)
    {
        // Column 0 is the squared length, followed by x, y, z and 1, so that det4 can form each
        // determinant by choosing columns.
        m[i][0] = double(p[i].x) * p[i].x + double(p[i].y) * p[i].y + double(p[i].z) * p[i].z;
        m[i][1] = p[i].x;
        m[i][2] = p[i].y;
        m[i][3] = p[i].z;
        m[i][4] = 1.0;
    }
    // Determinant of the 4 x 4 matrix built from columns a, b, c, d of m.
    auto det4 = [&](int a, int b, int c, int d)
    {
        const int col[4] = {a, b, c, d};
        double sum = 0;
        // Expands down the first chosen column; r collects the three rows other than k for the
        // minor.
        for (int k = 0; k < 4; ++k)
        {
            int r[3], n = 0;
            for (int i = 0; i < 4; ++i)
                if (i != k)
                    r[n++] = i;
            const double minor =
                Det3(m[r[0]][col[1]], m[r[0]][col[2]], m[r[0]][col[3]], m[r[1]][col[1]], m[r[1]][col[2]],
                     m[r[1]][col[3]], m[r[2]][col[1]], m[r[2]][col[2]], m[r[2]][col[3]]);
            sum += (k % 2 ? -1.0 : 1.0) * m[k][col[0]] * minor;
        }
        return sum;
    };
    const double base = det4(1, 2, 3, 4);
    if (std::fabs(base) < 1e-20)
    {
        // Coplanar corners: the midpoint sphere of the first pair.
        centre = (p[2] + p[3]) * 0.5f;
        radius = std::sqrt(std::max(SqrMagnitude(p[0] - centre), SqrMagnitude(p[2] - centre)));
        return;
    }
    const double cx = det4(0, 2, 3, 4) * 0.5 / base;
    // The minus sign makes up for the column order: putting the squared lengths in place of y and
    // then moving them to the front takes one swap.
    const double cy = -det4(0, 1, 3, 4) * 0.5 / base;
    const double cz = det4(0, 1, 2, 4) * 0.5 / base;
    const double constant = det4(0, 1, 2, 3);
    centre = Vector3f(float(cx), float(cy), float(cz));
    const double r2 = cx * cx + cy * cy + cz * cz - constant / base;
    // Rounding can push r2 slightly below zero, and the clamp keeps the square root from returning
    // NaN.
    radius = float(std::sqrt(std::max(r2, 0.0)));
}
