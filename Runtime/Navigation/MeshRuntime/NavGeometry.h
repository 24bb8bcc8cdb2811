#pragma once

#include <cmath>

// The free geometry functions every navigation component computes with.
// Points are three floats (x, y, z), y up; most functions work in the x-z
// plane. The tolerances are part of the results and are kept exactly.

inline void NavVecCopy(float* d, const float* s) { d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; }
inline void NavVecSet(float* d, float x, float y, float z) { d[0] = x; d[1] = y; d[2] = z; }
inline void NavVecSub(float* d, const float* a, const float* b) { d[0] = a[0] - b[0]; d[1] = a[1] - b[1]; d[2] = a[2] - b[2]; }
inline void NavVecAdd(float* d, const float* a, const float* b) { d[0] = a[0] + b[0]; d[1] = a[1] + b[1]; d[2] = a[2] + b[2]; }
inline void NavVecScale(float* d, const float* a, float s) { d[0] = a[0] * s; d[1] = a[1] * s; d[2] = a[2] * s; }
// d = a + b * s
inline void NavVecMad(float* d, const float* a, const float* b, float s)
{
    d[0] = a[0] + b[0] * s; d[1] = a[1] + b[1] * s; d[2] = a[2] + b[2] * s;
}
// d = a + (b - a) * t
inline void NavVecLerp(float* d, const float* a, const float* b, float t)
{
    d[0] = a[0] + (b[0] - a[0]) * t; d[1] = a[1] + (b[1] - a[1]) * t; d[2] = a[2] + (b[2] - a[2]) * t;
}
inline float NavVecDot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline float NavVecDotXZ(const float* a, const float* b) { return a[0] * b[0] + a[2] * b[2]; }
inline float NavVecLenSqr(const float* a) { return NavVecDot(a, a); }
inline float NavVecLen(const float* a) { return std::sqrt(NavVecLenSqr(a)); }
inline float NavVecDistSqr(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return dx * dx + dy * dy + dz * dz;
}
inline float NavVecDist(const float* a, const float* b) { return std::sqrt(NavVecDistSqr(a, b)); }
inline float NavVecDistSqrXZ(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dz = b[2] - a[2];
    return dx * dx + dz * dz;
}
inline float NavVecDistXZ(const float* a, const float* b) { return std::sqrt(NavVecDistSqrXZ(a, b)); }
// Points count as one when their squared 3D distance is below 2^-28.
inline bool NavVecEqual(const float* a, const float* b) { return NavVecDistSqr(a, b) < 3.7252903e-9f; }
inline float NavCrossXZ(const float* a, const float* b) { return a[0] * b[2] - a[2] * b[0]; }
// The signed area used by the funnel: (c.x − a.x)(b.z − a.z) − (b.x − a.x)(c.z − a.z).
inline float NavTriArea2D(const float* a, const float* b, const float* c)
{
    return (c[0] - a[0]) * (b[2] - a[2]) - (b[0] - a[0]) * (c[2] - a[2]);
}

void ClosestPointOnTriangle(float* closest, const float* p, const float* a, const float* b, const float* c);
bool ClipSegmentToPoly2D(const float* p0, const float* p1, const float* verts, int count, float& entry, float& exit,
                         int& entryEdge, int& exitEdge);
float PointSegmentDistanceSqrXZ(const float* point, const float* p, const float* q, float& t);
bool HeightOnTriangle(const float* point, const float* a, const float* b, const float* c, float& height);
bool PointInConvexPoly2D(const float* point, const float* verts, int count);
bool PointInPolyEdgeDistances2D(const float* point, const float* verts, int count, float* distSqr, float* fractions);
void ProjectPolyOnAxis2D(const float* axis, const float* verts, int count, float& minimum, float& maximum);
bool ConvexPolysOverlap2D(const float* a, int countA, const float* b, int countB);
// Side code 0-7 of a point outside the box (x-z), 255 inside.
int ClassifyPointOutsideBounds(const float* point, const float* boxMin, const float* boxMax);
bool IsWithinLinkReach(const float* snapped, const float* asked, float climb, float radius);
