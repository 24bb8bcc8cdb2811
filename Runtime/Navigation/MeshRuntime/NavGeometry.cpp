/*
 * Answers point, segment and convex polygon questions on raw float arrays, keeping no state and
 * passing results back through return values and out parameters. The loops that run i with j
 * behind it walk the edges from vertex j to vertex i, so a result stored under j belongs to the
 * edge that starts at vertex j. Segment clipping and the convex point test expect the same
 * winding: inside is where e.z * w.x - e.x * w.z is not negative, for edge e and offset w from its
 * start. The polygon overlap test is built on the axis projection.
 */
#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"

// Works in full 3D by finding which part of the triangle faces p: a corner, an edge or the
// interior. The tests run in a fixed order and later ones reuse the dot products of earlier ones,
// so they can't be moved around freely.
void ClosestPointOnTriangle(float* closest, const float* p, const float* a, const float* b, const float* c)
{
    float ab[3], ac[3], ap[3];
    NavVecSub(ab, b, a);
    NavVecSub(ac, c, a);
    NavVecSub(ap, p, a);
    const float d1 = NavVecDot(ab, ap), d2 = NavVecDot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
    {
        NavVecCopy(closest, a);
        return;
    }
    float bp[3];
    NavVecSub(bp, p, b);
    const float d3 = NavVecDot(ab, bp), d4 = NavVecDot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3)
    {
        NavVecCopy(closest, b);
        return;
    }
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
    {
        // Here d1 - d3 equals the squared length of ab, so the quotient is the position along the
        // edge. With a (0,0,0), b (4,0,0), c (0,0,4) and p (1,0,-2), d1 is 4 and d3 is -12, which
        // gives 4 / 16 = 0.25 and the point (1,0,0).
        NavVecMad(closest, a, ab, d1 / (d1 - d3));
        return;
    }
    float cp[3];
    NavVecSub(cp, p, c);
    const float d5 = NavVecDot(ab, cp), d6 = NavVecDot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6)
    {
        NavVecCopy(closest, c);
        return;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
    {
        NavVecMad(closest, a, ac, d2 / (d2 - d6));
        return;
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
    {
        float bc[3];
        NavVecSub(bc, c, b);
        NavVecMad(closest, b, bc, (d4 - d3) / ((d4 - d3) + (d5 - d6)));
        return;
    }
    // Past the corner and edge cases, va, vb and vc are the unnormalised weights of a, b and c.
    // Dividing by their sum makes them add up to 1, so the weight of a need not be computed.
    const float denom = 1.0f / (va + vb + vc);
    const float v = vb * denom, w = vc * denom;
    closest[0] = a[0] + ab[0] * v + ac[0] * w;
    closest[1] = a[1] + ab[1] * v + ac[1] * w;
    closest[2] = a[2] + ab[2] * v + ac[2] * w;
}

// Narrows the range [0, 1] of the segment edge by edge. For the square (0,0), (0,4), (4,4), (4,0)
// in x-z and a segment from (-2,2) to (6,2), entry becomes 0.25 on edge 0 and exit 0.75 on edge 2.
// An edge index left at -1 means the segment starts or ends without crossing an edge there.
bool ClipSegmentToPoly2D(const float* p0, const float* p1, const float* verts, int count, float& entry, float& exit,
                         int& entryEdge, int& exitEdge)
{
    entry = 0.0f;
    exit = 1.0f;
    entryEdge = -1;
    exitEdge = -1;
    float d[3];
    NavVecSub(d, p1, p0);
    for (int i = 0, j = count - 1; i < count; j = i++)
    {
        float e[3], w[3];
        NavVecSub(e, &verts[i * 3], &verts[j * 3]);
        NavVecSub(w, p0, &verts[j * 3]);
        const float n = e[2] * w[0] - e[0] * w[2];
        const float den = d[2] * e[0] - d[0] * e[2];
        // A segment nearly parallel to the edge has no usable crossing; it is rejected when it
        // starts outside this edge, otherwise the edge puts no limit on it.
        if (std::fabs(den) < 1e-8f)
        {
            if (n < 0.0f)
                return false;
            continue;
        }
        const float t = n / den;
        // The signed side along the segment is n - t * den, so a negative den means the segment is
        // moving inwards across this edge and t can only raise entry.
        if (den < 0.0f)
        {
            if (t > entry)
            {
                entry = t;
                entryEdge = j;
                if (entry > exit)
                    return false;
            }
        }
        else if (t < exit)
        {
            exitEdge = j;
            if (t < entry)
                return false;
            exit = t;
        }
    }
    return true;
}

float PointSegmentDistanceSqrXZ(const float* point, const float* p, const float* q, float& t)
{
    const float pqx = q[0] - p[0], pqz = q[2] - p[2];
    float dx = point[0] - p[0], dz = point[2] - p[2];
    const float lenSqr = pqx * pqx + pqz * pqz;
    // A segment without length in x-z would divide by zero below, so it is treated as the point p.
    if (lenSqr == 0.0f)
    {
        t = 0.0f;
        return dx * dx + dz * dz;
    }
    t = (pqx * dx + pqz * dz) / lenSqr;
    if (t < 0.0f)
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    dx = p[0] + t * pqx - point[0];
    dz = p[2] + t * pqz - point[2];
    return dx * dx + dz * dz;
}

// Solves for the x-z weights of point along ac (u) and ab (v), then applies them to the heights.
// The small slack accepts points on a shared edge that rounding puts just outside; height is not
// written when the result is false.
bool HeightOnTriangle(const float* point, const float* a, const float* b, const float* c, float& height)
{
    float e0[3], e1[3], e2[3];
    NavVecSub(e0, c, a);
    NavVecSub(e1, b, a);
    NavVecSub(e2, point, a);
    const float dot00 = NavVecDotXZ(e0, e0), dot01 = NavVecDotXZ(e0, e1), dot02 = NavVecDotXZ(e0, e2);
    const float dot11 = NavVecDotXZ(e1, e1), dot12 = NavVecDotXZ(e1, e2);
    const float inv = 1.0f / (dot00 * dot11 - dot01 * dot01);
    const float u = (dot11 * dot02 - dot01 * dot12) * inv;
    const float v = (dot00 * dot12 - dot01 * dot02) * inv;
    if (u >= -0.0001f && v >= -0.0001f && (u + v) <= 1.0001f)
    {
        height = a[1] + u * e0[1] + v * e1[1];
        return true;
    }
    return false;
}

// Points on an edge count as inside, because the comparison is strict.
bool PointInConvexPoly2D(const float* point, const float* verts, int count)
{
    for (int i = 0, j = count - 1; i < count; j = i++)
    {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        if ((vi[2] - vj[2]) * (point[0] - vj[0]) < (vi[0] - vj[0]) * (point[2] - vj[2]))
            return false;
    }
    return true;
}

// Counts crossings of a ray towards +x, so either winding works. Both output arrays need room for
// count entries and are filled even when the point is outside.
bool PointInPolyEdgeDistances2D(const float* point, const float* verts, int count, float* distSqr, float* fractions)
{
    bool inside = false;
    for (int i = 0, j = count - 1; i < count; j = i++)
    {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        // The first half holds only when the edge spans the point's z, so the division by vj[2] -
        // vi[2] is never by zero.
        if (((point[2] < vj[2]) != (point[2] < vi[2])) &&
            (point[0] < vi[0] + (point[2] - vi[2]) * (vj[0] - vi[0]) / (vj[2] - vi[2])))
            inside = !inside;
        distSqr[j] = PointSegmentDistanceSqrXZ(point, vj, vi, fractions[j]);
    }
    return inside;
}

void ProjectPolyOnAxis2D(const float* axis, const float* verts, int count, float& minimum, float& maximum)
{
    // Starting from vertex 0 means count must be at least 1.
    minimum = maximum = axis[0] * verts[0] + axis[2] * verts[2];
    for (int i = 1; i < count; ++i)
    {
        const float d = axis[0] * verts[i * 3] + axis[2] * verts[i * 3 + 2];
        if (d < minimum)
            minimum = d;
        if (d > maximum)
            maximum = d;
    }
}

static bool NavGeometrySeparated(const float* edgeOwner, int ownerCount, const float* a, int countA, const float* b,
                                 int countB)
{
    for (int i = 0, j = ownerCount - 1; i < ownerCount; j = i++)
    {
        const float* va = &edgeOwner[j * 3];
        const float* vb = &edgeOwner[i * 3];
        // The edge turned by 90 degrees in x-z. It is not normalised, so the 0.0001 margin below
        // applies to distances scaled by the edge length.
        const float axis[3] = {vb[2] - va[2], 0.0f, -(vb[0] - va[0])};
        float minA, maxA, minB, maxB;
        ProjectPolyOnAxis2D(axis, a, countA, minA, maxA);
        ProjectPolyOnAxis2D(axis, b, countB, minB, maxB);
        // The margin makes polygons that merely touch count as separated, for instance two squares
        // sharing a full side.
        if (minA + 0.0001f > maxB || minB > maxA - 0.0001f)
            return true;
    }
    return false;
}

bool ConvexPolysOverlap2D(const float* a, int countA, const float* b, int countB)
{
    if (NavGeometrySeparated(a, countA, a, countA, b, countB))
        return false;
    // The edges of both polygons must be tried, since the separating direction may belong to
    // either one.
    if (NavGeometrySeparated(b, countB, a, countA, b, countB))
        return false;
    return true;
}

int ClassifyPointOutsideBounds(const float* point, const float* boxMin, const float* boxMax)
{
    // The upper limits are outside and the lower ones inside, so a point on the border between two
    // boxes in a row falls into just one of them.
    const bool xp = point[0] >= boxMax[0], zp = point[2] >= boxMax[2];
    const bool xm = point[0] < boxMin[0], zm = point[2] < boxMin[2];
    const int code = (xp ? 1 : 0) | (zp ? 2 : 0) | (xm ? 4 : 0) | (zm ? 8 : 0);
    // Sides are numbered from +x (0) through +z (2), -x (4) and -z (6), with the corners on the
    // odd numbers between.
    switch (code)
    {
    case 1: return 0;
    case 1 | 2: return 1;
    case 2: return 2;
    case 4 | 2: return 3;
    case 4: return 4;
    case 4 | 8: return 5;
    case 8: return 6;
    case 1 | 8: return 7;
    default: return 255;
    }
}

// The reach is an upright cylinder around the asked point: radius in x-z, climb up and down, both
// limits included.
bool IsWithinLinkReach(const float* snapped, const float* asked, float climb, float radius)
{
    if (NavVecDistSqrXZ(snapped, asked) > radius * radius)
        return false;
    return std::fabs(snapped[1] - asked[1]) <= climb;
}
