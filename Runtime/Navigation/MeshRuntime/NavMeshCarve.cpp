/*
 * Cuts obstacle boxes out of a baked tile and puts the rebuilt tile back in its slot. CarveTile
 * drives the work: it turns obstacles into plane hulls, loads the tile into a CarveMesh around the
 * tile centre, cuts the polygons hull by hull, links the neighbours and writes a new data block. A
 * cut clips the polygon to the hull, fills the area around the clipped part with triangles and
 * merges those into larger convex pieces. Rings share one winding, the one that gives
 * PassesAreaTest a positive sum, and corners are snapped to a 0.01 grid so that shared corners
 * compare equal.
 */
#include "Runtime/Navigation/MeshRuntime/NavMeshCarve.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "Runtime/Navigation/MeshRuntime/NavMemory.h"
#include "Runtime/Navigation/MeshRuntime/RuntimeNavMesh.h"

namespace
{
// Compared with a squared length, so it rejects axes shorter than 0.0001.
const float kCarveAxisEpsilon = 1e-8f;
const float kCarveWorldAxisCos = 0.9848077f; // cos 10°
// One step of the snapping grid, which lets a border vertex still match the bounds after snapping
// has moved it by up to half a step.
const float kCarveBorderTolerance = 0.01f;
// Vertex indices of a tile are 16-bit.
const int64_t kCarveMaxVertices = 0xFFFF;
// Neighbour slots hold polygon index + 1 below the border bit.
const int64_t kCarveMaxPolygons = 0x7FFF;

float CarveSign(float v)
{
    return v < 0.0f ? -1.0f : 1.0f;
}

float CarveDot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Does not check for room; BuildCarveHull adds at most twelve planes, two for each of three box
// axes and two for each of three world axes.
void CarveAddPlane(CarvePlanes& hull, float nx, float ny, float nz, float d)
{
    CarvePlane& p = hull.planes[hull.count++];
    p.normal[0] = nx;
    p.normal[1] = ny;
    p.normal[2] = nz;
    p.distance = d;
}

// Negative is inside the hull, positive outside; with the unit normals used here the value is a
// true distance.
float CarvePlaneDistance(const CarvePlane& plane, const CarvePoint& p)
{
    return plane.normal[0] * p.x + plane.normal[1] * p.y + plane.normal[2] * p.z + plane.distance;
}

CarvePoint CarveBlend(const CarvePoint& a, const CarvePoint& b, float o)
{
    // a × o + b × (1 − o)
    return CarvePoint{a.x * o + b.x * (1.0f - o), a.y * o + b.y * (1.0f - o), a.z * o + b.z * (1.0f - o)};
}

// Positive when the ring turns the way a valid ring does at cur, zero when the three points lie on
// one line in x-z.
float CarveTurn(const CarvePoint& prev, const CarvePoint& cur, const CarvePoint& next)
{
    return (cur.z - prev.z) * (next.x - prev.x) - (next.z - prev.z) * (cur.x - prev.x);
}

// Emits the triangle when it passes the area test both before and after its
// clip-region corners are snapped; `snapMask` marks those corners.
bool CarveEmitTriangle(const CarvePoint& a, const CarvePoint& b, const CarvePoint& c, int snapMask,
                       std::vector<CarveRing>& out)
{
    CarvePoint tri[3] = {a, b, c};
    if (!PassesAreaTest(tri, 3))
        return false;
    for (int k = 0; k < 3; ++k)
        if (snapMask & (1 << k))
            tri[k] = CarveSnapPoint(tri[k]);
    // Moving corners to the grid can flatten or flip a thin triangle, so the test is repeated on
    // the positions that will be stored.
    if (!PassesAreaTest(tri, 3))
        return false;
    out.push_back(CarveRing(tri, tri + 3));
    return true;
}

bool CarveNear(float a, float b)
{
    return std::fabs(a - b) <= kCarveBorderTolerance;
}

// Equal points give equal keys (both zeros count as one); points holding a
// NaN equal nothing and are never indexed.
bool CarveVertexKey(const CarvePoint& p, uint64_t& key)
{
    if (p.x != p.x || p.y != p.y || p.z != p.z)
        return false;
    uint32_t b[3];
    // Negative zero equals zero but has other bits, so it is replaced before the bits are mixed.
    // Different points can still share a key, which is why FindOrAddVertex compares positions as
    // well.
    const float v[3] = {p.x == 0.0f ? 0.0f : p.x, p.y == 0.0f ? 0.0f : p.y, p.z == 0.0f ? 0.0f : p.z};
    std::memcpy(b, v, sizeof(b));
    key = (uint64_t(b[0]) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(b[1]) * 0xC2B2AE3D27D4EB4Full) ^
          (uint64_t(b[2]) * 0x165667B19E3779F9ull);
    return true;
}

// Whether the ring lies wholly outside the hull's reach box.
bool CarveOutOfReach(const CarveRing& ring, const CarvePlanes& hull)
{
    // Reads the first corner straight away, so the ring must not be empty. The second entry of the
    // arrays is z, as in reachMin and reachMax.
    float lo[2] = {ring[0].x, ring[0].z}, hi[2] = {ring[0].x, ring[0].z};
    for (const CarvePoint& p : ring)
    {
        lo[0] = std::fmin(lo[0], p.x);
        hi[0] = std::fmax(hi[0], p.x);
        lo[1] = std::fmin(lo[1], p.z);
        hi[1] = std::fmax(hi[1], p.z);
    }
    return lo[0] > hull.reachMax[0] || hi[0] < hull.reachMin[0] || lo[1] > hull.reachMax[1] ||
           hi[1] < hull.reachMin[1];
}
} // namespace

float CarveSnap(float value)
{
    // Rounds to the nearest hundredth. The cast below cuts towards zero, so negative values are
    // first moved down by almost one: -1.237 becomes -123.2, then about -124.2, and is cut to
    // -124, giving -1.24.
    float y = value * 100.0f + 0.5f;
    if (y < 0.0f)
        y = y - 0.99999994f;
    // Values beyond the integer range cannot be snapped; they stay as they are.
    if (!(std::fabs(y) < 2147483648.0f))
        return value;
    return float(int32_t(y)) * 0.01f;
}

CarvePoint CarveSnapPoint(const CarvePoint& p)
{
    return CarvePoint{CarveSnap(p.x), CarveSnap(p.y), CarveSnap(p.z)};
}

// Sums a triangle fan from p[0], giving twice the signed x-z area. It must be positive, so
// reversed rings fail, and larger than 0.0001 times the greatest distance from p[0] to another
// corner, so slivers fail: with a corner 10 away the sum must exceed 0.001.
bool PassesAreaTest(const CarvePoint* p, int n)
{
    if (n < 3)
        return false;
    float sum = 0.0f;
    for (int k = 1; k + 1 < n; ++k)
    {
        const float ax = p[k].x - p[0].x, az = p[k].z - p[0].z;
        const float bx = p[k + 1].x - p[0].x, bz = p[k + 1].z - p[0].z;
        sum += az * bx - ax * bz;
    }
    float dmax = 0.0f;
    for (int k = 1; k < n; ++k)
    {
        const float dx = p[k].x - p[0].x, dy = p[k].y - p[0].y, dz = p[k].z - p[0].z;
        dmax = std::fmax(dmax, dx * dx + dy * dy + dz * dz);
    }
    return sum > 0.0f && sum * sum > dmax * 1e-8f;
}

// Describes the box as planes relative to c, grown for an agent of radius r and height a, so that
// what lies inside is where the agent can't stand. On false the hull may be partly filled and must
// be dropped.
bool BuildCarveHull(const CarveObstacleShape& shape, const float* c, float r, float a, CarvePlanes& hull)
{
    hull.count = 0;
    const float* m = shape.matrix;
    // The matrix keeps its axes in elements 0-2, 4-6 and 8-10 and its position in 12-14.
    const float p[3] = {m[12] - c[0], m[13] - c[1], m[14] - c[2]};
    float axes[3][3];
    for (int k = 0; k < 3; ++k)
    {
        const float mk[3] = {m[k * 4 + 0], m[k * 4 + 1], m[k * 4 + 2]};
        const float lengthSqr = CarveDot(mk, mk);
        // Written as a negated comparison so that a NaN axis is refused too.
        if (!(lengthSqr >= kCarveAxisEpsilon))
            return false;
        const float length = std::sqrt(lengthSqr);
        const float u[3] = {mk[0] / length, mk[1] / length, mk[2] / length};
        const float h[3] = {mk[0] * shape.extents[k], mk[1] * shape.extents[k], mk[2] * shape.extents[k]};
        std::memcpy(axes[k], u, sizeof(u));
        // The face moves outwards by r along x and z. If it looks downwards it also drops by a,
        // because ground too close beneath the obstacle leaves no headroom. A level box from
        // height 1 to 2 with a = 2 therefore cuts from -1 to 2, and its top stays in place.
        const float neg[3] = {p[0] - h[0] - r * CarveSign(u[0]), p[1] - h[1] - a * (u[1] > 0.0f ? 1.0f : 0.0f),
                              p[2] - h[2] - r * CarveSign(u[2])};
        CarveAddPlane(hull, -u[0], -u[1], -u[2], CarveDot(u, neg));
        const float pos[3] = {p[0] + h[0] + r * CarveSign(u[0]), p[1] + h[1] - a * (u[1] < 0.0f ? 1.0f : 0.0f),
                              p[2] + h[2] + r * CarveSign(u[2])};
        CarveAddPlane(hull, u[0], u[1], u[2], -CarveDot(u, pos));
    }
    // The grown faces of a turned box meet in corners that stick out far beyond the radius. Planes
    // along the world axes trim them to the obstacle's bounds plus the growth. They are left out
    // where a box axis lies within 10 degrees of the world axis, since its own two faces already
    // limit that direction.
    for (int w = 0; w < 3; ++w)
    {
        bool aligned = false;
        for (int k = 0; k < 3; ++k)
            aligned = aligned || std::fabs(axes[k][w]) > kCarveWorldAxisCos;
        if (aligned)
            continue;
        const float lo = shape.boundsMin[w] - c[w];
        const float hi = shape.boundsMax[w] - c[w];
        const float grow = w == 1 ? a : r;
        float n[3] = {0, 0, 0};
        n[w] = -1.0f;
        CarveAddPlane(hull, n[0], n[1], n[2], lo - grow);
        n[w] = 1.0f;
        // The top is not raised: ground above the obstacle stays walkable.
        CarveAddPlane(hull, n[0], n[1], n[2], w == 1 ? -hi : -(hi + grow));
    }
    // Each face moves out by at most r (|u.x| + |u.z|) < 2r sideways, so the
    // hull stays within the obstacle's bounds grown by 2r (and a margin).
    const float reach = 2.0f * r + 0.01f;
    hull.reachMin[0] = shape.boundsMin[0] - c[0] - reach;
    hull.reachMin[1] = shape.boundsMin[2] - c[2] - reach;
    hull.reachMax[0] = shape.boundsMax[0] - c[0] + reach;
    hull.reachMax[1] = shape.boundsMax[2] - c[2] + reach;
    return true;
}

// Keeps the part of a convex ring on the inner side of the plane, points on the plane included.
// The result may be empty or shrink to one or two points.
void ClipPolygonByPlane(const CarveRing& ring, const CarvePlane& plane, CarveRing& out)
{
    out.clear();
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i)
    {
        const CarvePoint& prev = ring[i == 0 ? n - 1 : i - 1];
        const CarvePoint& cur = ring[i];
        const float dp = CarvePlaneDistance(plane, prev);
        const float dc = CarvePlaneDistance(plane, cur);
        // Both crossing cases blend from the outside point to the inside one. Two polygons that
        // walk a shared edge in opposite directions thus compute exactly the same crossing point.
        // With distances 3 outside and -1 inside, the outside point gets weight 1 / 4.
        if (dc < 0.0f && dp > 0.0f)
            out.push_back(CarveBlend(prev, cur, -dc / (dp - dc)));
        else if (dc > 0.0f && dp < 0.0f)
            out.push_back(CarveBlend(cur, prev, -dp / (dc - dp)));
        if (dc <= 0.0f)
            out.push_back(cur);
    }
}

void ClipPolygonByHull(const CarveRing& ring, const CarvePlanes& hull, CarveRing& out)
{
    CarveRing buffers[2];
    const CarveRing* current = &ring;
    for (int i = 0; i < hull.count && !current->empty(); ++i)
    {
        // The two buffers alternate, so a step never writes into the ring it is reading. A hull
        // without planes returns the input ring.
        CarveRing& next = buffers[i & 1];
        ClipPolygonByPlane(*current, hull.planes[i], next);
        current = &next;
    }
    out = *current;
}

// Finds the ring corner farthest on the positive side of the line from a to b, or -1 if there is
// none. On a tie the lowest index wins, because only a larger value replaces the best.
int FindOutermostVertex(const CarvePoint& a, const CarvePoint& b, const CarveRing& ring)
{
    int best = -1;
    float bestValue = 0.0f;
    for (size_t i = 0; i < ring.size(); ++i)
    {
        const CarvePoint& v = ring[i];
        const float f = (b.z - a.z) * (v.x - a.x) - (b.x - a.x) * (v.z - a.z);
        if (f > 0.0f && (best < 0 || f > bestValue))
        {
            best = int(i);
            bestValue = f;
        }
    }
    return best;
}

// Covers the part of P around Q with triangles, where Q is the piece of P inside the hull. For a 4
// by 4 square around a centred 2 by 2 square it emits four triangles on the sides of Q and four on
// the sides of P, with a total area of 12 = 16 - 4.
void SubtractHullFromPolygon(const CarveRing& P, const CarveRing& Q, std::vector<CarveRing>& pieces)
{
    pieces.clear();
    const int n = int(P.size());
    const int m = int(Q.size());
    if (n < 3 || m < 1)
        return;
    // The hull touches P in a single point, so P is split into a fan around it.
    if (m == 1)
    {
        for (int i = 0; i < n; ++i)
            CarveEmitTriangle(P[i], P[(i + 1) % n], Q[0], 4, pieces);
        return;
    }
    // For a corner e of Q, first[e] is the P corner chosen for the side ending at e, and last[e]
    // the one for the side starting there. The gap between them is filled by a fan around Q[e].
    std::vector<int> first(size_t(m), -1), last(size_t(m), -1);
    std::vector<bool> used(size_t(n), false);
    for (int i = 0; i < m; ++i)
    {
        const int d = i == 0 ? m - 1 : i - 1;
        // The side of Q is passed backwards so that the positive side points out of Q. With -1 the
        // side lies on the border of P and has nothing beyond it; if that holds for all sides, P
        // is fully covered and no piece is left.
        const int b = FindOutermostVertex(Q[i], Q[d], P);
        if (b == -1)
            continue;
        first[size_t(i)] = b;
        last[size_t(d)] = b;
        CarveEmitTriangle(Q[i], Q[d], P[b], 3, pieces);
    }
    for (int e = 0; e < m; ++e)
    {
        if (first[size_t(e)] != -1)
        {
            int pos = first[size_t(e)];
            // Walks the sides of P forwards, with used keeping a side from being covered twice. If
            // last is -1 the walk has no target; it ends at the first triangle that fails the area
            // test or after n steps.
            for (int steps = 0; pos != last[size_t(e)] && steps < n; ++steps)
            {
                if (!used[size_t(pos)])
                {
                    if (!CarveEmitTriangle(P[pos], P[(pos + 1) % n], Q[e], 4, pieces))
                        break;
                    used[size_t(pos)] = true;
                }
                pos = (pos + 1) % n;
            }
        }
        if (last[size_t(e)] != -1)
        {
            int g = last[size_t(e)];
            // The same gap walked backwards, which picks up sides the forward walk did not reach,
            // either because it stopped early or because first is -1.
            for (int steps = 0; g != first[size_t(e)] && steps < n; ++steps)
            {
                const int prev = g == 0 ? n - 1 : g - 1;
                if (!used[size_t(prev)])
                {
                    if (!CarveEmitTriangle(P[prev], P[g], Q[e], 4, pieces))
                        break;
                    used[size_t(prev)] = true;
                }
                g = prev;
            }
        }
    }
}

// Joins two rings along one shared side if the result is strictly convex and fits the corner
// limit. Joining drops two corners, so two triangles give 3 + 3 - 2 = 4. On false merged is not
// changed.
bool MergeConvexPair(const CarveRing& A, const CarveRing& B, CarveRing& merged)
{
    const int na = int(A.size()), nb = int(B.size());
    if (na < 3 || nb < 3 || na + nb - 2 > kNavMaxPolyVerts)
        return false;
    int ia = -1, jb = -1;
    for (int i = 0; i < na && ia < 0; ++i)
        for (int j = 0; j < nb; ++j)
            if (A[i] == B[(j + 1) % nb] && A[(i + 1) % na] == B[j])
            {
                ia = i;
                jb = j;
                break;
            }
    if (ia < 0)
        return false;
    auto a = [&](int k) -> const CarvePoint& { return A[((k % na) + na) % na]; };
    auto b = [&](int k) -> const CarvePoint& { return B[((k % nb) + nb) % nb]; };
    // Cheap check of the two corners where the rings meet, before the new ring is built. A
    // straight corner is refused as well.
    if (!(CarveTurn(a(ia - 1), a(ia), b(jb + 2)) > 0.0f) || !(CarveTurn(b(jb - 1), a(ia + 1), a(ia + 2)) > 0.0f))
        return false;
    CarveRing ring;
    // Runs from the end of the shared side around A, then around B, so each of the two shared
    // corners is taken once.
    for (int k = 1; k < na; ++k)
        ring.push_back(a(ia + k));
    for (int k = 1; k < nb; ++k)
        ring.push_back(b(jb + k));
    const int n = int(ring.size());
    for (int k = 0; k < n; ++k)
        if (!(CarveTurn(ring[size_t((k + n - 1) % n)], ring[size_t(k)], ring[size_t((k + 1) % n)]) > 0.0f))
            return false;
    merged.swap(ring);
    return true;
}

void MergeConvexPieces(std::vector<CarveRing>& pieces)
{
    CarveRing merged;
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        CarveRing current = pieces[i];
        // Going from the back keeps the indices still to be visited valid when a piece is erased.
        // The grown ring is used for the remaining tests, so one pass can absorb several pieces.
        for (size_t j = pieces.size() - 1; j > i; --j)
            if (MergeConvexPair(current, pieces[j], merged))
            {
                current.swap(merged);
                pieces.erase(pieces.begin() + std::ptrdiff_t(j));
            }
        pieces[i].swap(current);
    }
}

void CarveMesh::LoadTile(const NavMeshTile& tile, const float* c)
{
    const NavMeshTileHeader& h = *tile.header;
    m_Vertices.clear();
    m_Polygons.clear();
    m_Sources.clear();
    m_VertexIndex.clear();
    m_TooManyVertices = false;
    m_Vertices.reserve(size_t(h.vertexCount));
    m_Polygons.reserve(size_t(h.polygonCount));
    for (int i = 0; i < h.vertexCount; ++i)
    {
        const float* v = &tile.vertices[i * 3];
        // Every vertex is stored, duplicates included, so the indices in the baked polygons remain
        // valid here.
        m_Vertices.push_back(CarveSnapPoint(CarvePoint{v[0] - c[0], v[1] - c[1], v[2] - c[2]}));
        IndexVertex(m_Vertices.size() - 1);
    }
    for (int i = 0; i < h.polygonCount; ++i)
    {
        const NavMeshPoly& poly = tile.polygons[i];
        // The area takes the low six bits, so 64 and above means type bits are set. Such polygons
        // are not carved.
        if (poly.areaAndType >= 64)
            continue;
        CarvePolygon p = {};
        for (int k = 0; k < poly.vertexCount && k < kNavMaxPolyVerts; ++k)
            p.vertices[k] = poly.vertices[k];
        p.vertexCount = poly.vertexCount;
        m_Polygons.push_back(p);
        // Remembers the baked polygon this one comes from; area and detail mesh are looked up
        // through it later.
        m_Sources.push_back(uint16_t(i));
    }
}

CarveRing CarveMesh::RingOf(size_t index) const
{
    const CarvePolygon& p = m_Polygons[index];
    CarveRing ring;
    for (uint32_t k = 0; k < p.vertexCount; ++k)
        ring.push_back(m_Vertices[p.vertices[k]]);
    return ring;
}

// Applies the hulls one after another, so pieces left by one hull are cut again by the next.
// Returns whether any polygon was replaced.
bool CarveMesh::Carve(const std::vector<CarvePlanes>& hulls)
{
    bool changed = false;
    CarveRing clipped;
    std::vector<CarveRing> pieces;
    for (const CarvePlanes& hull : hulls)
    {
        // New pieces are appended beyond limit and are not tested against the hull that made them.
        // With five polygons and one cut into three pieces, limit drops to 4 and the pieces take
        // places 4 to 6.
        size_t limit = m_Polygons.size();
        size_t j = 0;
        while (j < limit)
        {
            const CarveRing ring = RingOf(j);
            if (ring.empty() || CarveOutOfReach(ring, hull))
            {
                ++j;
                continue;
            }
            ClipPolygonByHull(ring, hull, clipped);
            if (clipped.empty())
            {
                ++j;
                continue;
            }
            SubtractHullFromPolygon(ring, clipped, pieces);
            MergeConvexPieces(pieces);
            // Must be read before the removal, which shifts the following entries down. For the
            // same reason j stays where it is afterwards.
            const uint16_t source = m_Sources[j];
            RemovePolygon(j);
            --limit;
            for (const CarveRing& piece : pieces)
                AddPolygon(piece, source, 1);
            changed = true;
        }
    }
    return changed;
}

void CarveMesh::IndexVertex(size_t index)
{
    uint64_t key;
    if (CarveVertexKey(m_Vertices[index], key))
        m_VertexIndex[key].push_back(uint32_t(index));
}

// Reuses an equal vertex so that touching pieces share indices, which ConnectNeighbours needs to
// pair their sides. The caller makes sure the index fits 16 bits.
uint16_t CarveMesh::FindOrAddVertex(const CarvePoint& p)
{
    uint64_t key;
    if (CarveVertexKey(p, key))
    {
        auto found = m_VertexIndex.find(key);
        if (found != m_VertexIndex.end())
            for (uint32_t i : found->second)
                if (m_Vertices[i] == p)
                    return uint16_t(i);
    }
    m_Vertices.push_back(p);
    IndexVertex(m_Vertices.size() - 1);
    return uint16_t(m_Vertices.size() - 1);
}

void CarveMesh::AddPolygon(const CarveRing& ring, uint16_t source, uint32_t carved)
{
    if (ring.size() < 3 || ring.size() > size_t(kNavMaxPolyVerts) || !PassesAreaTest(ring))
        return;
    // Indices are 16-bit: a tile that runs out of them cannot be built and
    // keeps its baked form (BuildCarvedTileData refuses it).
    if (m_Vertices.size() + ring.size() > size_t(kCarveMaxVertices))
    {
        m_TooManyVertices = true;
        return;
    }
    CarvePolygon p = {};
    CarvePoint welded[kNavMaxPolyVerts];
    for (size_t k = 0; k < ring.size(); ++k)
    {
        p.vertices[k] = FindOrAddVertex(ring[k]);
        welded[k] = m_Vertices[p.vertices[k]];
    }
    p.vertexCount = uint32_t(ring.size());
    p.carved = carved;
    // The final test uses the stored positions, as these are what the tile will contain.
    if (!PassesAreaTest(welded, int(ring.size())))
        return;
    m_Polygons.push_back(p);
    m_Sources.push_back(source);
}

// Both arrays must shrink together, and the order of the rest must hold because Carve relies on
// it.
void CarveMesh::RemovePolygon(size_t index)
{
    m_Polygons.erase(m_Polygons.begin() + std::ptrdiff_t(index));
    m_Sources.erase(m_Sources.begin() + std::ptrdiff_t(index));
}

void CarveMesh::RemoveDegeneratePolygons()
{
    for (size_t i = m_Polygons.size(); i-- > 0;)
        if (m_Polygons[i].vertexCount < 3 || !PassesAreaTest(RingOf(i)))
            RemovePolygon(i);
}

// Pairs polygon sides that use the same two vertices. Neighbour slots hold positions in
// m_Polygons, so no polygon may be removed afterwards.
void CarveMesh::ConnectNeighbours()
{
    struct Side
    {
        int first = -1, firstEdge = -1, second = -1, secondEdge = -1;
    };
    std::vector<Side> entries;
    std::unordered_map<uint32_t, std::vector<size_t>> byKey;
    for (size_t i = 0; i < m_Polygons.size(); ++i)
    {
        const CarvePolygon& p = m_Polygons[i];
        const int n = int(p.vertexCount);
        if (n < 3 || !PassesAreaTest(RingOf(i)))
            continue;
        for (int step = 0; step < n; ++step)
        {
            const int k = step == 0 ? n - 1 : step - 1;
            const uint16_t va = p.vertices[k], vb = p.vertices[(k + 1) % n];
            // Puts the smaller index in the upper half so that direction doesn't matter: 7 to 3
            // and 3 to 7 both give 3 * 65536 + 7 = 196615.
            const uint32_t key = va < vb ? (uint32_t(va) << 16 | vb) : (uint32_t(vb) << 16 | va);
            std::vector<size_t>& list = byKey[key];
            bool paired = false;
            for (size_t e : list)
                if (entries[e].second < 0)
                {
                    entries[e].second = int(i);
                    entries[e].secondEdge = k;
                    paired = true;
                    break;
                }
            if (!paired)
            {
                Side s;
                s.first = int(i);
                s.firstEdge = k;
                list.push_back(entries.size());
                entries.push_back(s);
            }
        }
    }
    for (const Side& s : entries)
        if (s.first >= 0 && s.second >= 0)
        {
            // Stored as index + 1 because 0 means no neighbour. The cast could only wrap with more
            // polygons than BuildCarvedTileData accepts.
            m_Polygons[size_t(s.first)].neighbours[s.firstEdge] = uint16_t(s.second + 1);
            m_Polygons[size_t(s.second)].neighbours[s.secondEdge] = uint16_t(s.first + 1);
        }
}

void CarveMesh::Finalize()
{
    // Has to come first, since removing polygons later would shift the indices the neighbour links
    // hold.
    RemoveDegeneratePolygons();
    ConnectNeighbours();
}

// Writes the carved mesh into one block laid out as a tile. Returns null, with outSize at 0, if a
// count doesn't fit or memory runs out; otherwise the caller owns the block and frees it with
// NavMemFree.
uint8_t* CarveMesh::BuildCarvedTileData(const NavMeshTile& baked, const float* c, uint32_t polyBits,
                                        int32_t* outSize) const
{
    *outSize = 0;
    const NavMeshTileHeader& bh = *baked.header;
    const int64_t P = int64_t(m_Polygons.size());
    const int64_t V = int64_t(m_Vertices.size());
    const int64_t L = bh.offMeshLinkCount;
    const bool polygonSurface = (bh.flags & kNavTileFlagPolygonSurface) != 0;

    // Null when the baked tile has no detail mesh for the source polygon.
    auto sourceDetail = [&](size_t i) -> const DetailSubMesh* {
        const int s = m_Sources[i];
        return s < bh.detailMeshCount ? &baked.detailMeshes[s] : nullptr;
    };
    // D, T and K are the totals of detail vertices, detail triangles and links. K allows one link
    // per polygon side and four per off-mesh link.
    int64_t D = 0, T = 0, K = 4 * L;
    for (size_t i = 0; i < m_Polygons.size(); ++i)
    {
        const CarvePolygon& p = m_Polygons[i];
        K += p.vertexCount;
        const DetailSubMesh* src = sourceDetail(i);
        // A carved polygon gets a plain fan of vertexCount - 2 triangles here, while others, and
        // all polygons of a polygon-surface tile, take over the detail mesh of their source. The
        // writing loop below must choose the same way or the offsets no longer fit the sizes.
        if (!polygonSurface && p.carved)
            T += p.vertexCount - 2;
        else if (src)
        {
            D += src->vertexCount;
            T += src->triangleCount;
        }
    }
    // Every count must fit its field and the mesh's references before
    // anything is written: 16-bit vertex and neighbour indices, polygon
    // indices below the reference's polygon bits, 32-bit detail offsets.
    const int64_t polyLimit = polyBits >= 31 ? kCarveMaxPolygons : std::min<int64_t>(kCarveMaxPolygons, (int64_t(1) << polyBits) - 1);
    if (m_TooManyVertices || V + 2 * L > kCarveMaxVertices || P + L > polyLimit || L > baked.header->polygonCount || D > 0xFFFFFFFFll ||
        T > 0xFFFFFFFFll || D + P > 0x7FFFFFFF / 16)
        return nullptr;
    if (L > 0 && (bh.offMeshBase < 0 || bh.offMeshBase + L > bh.polygonCount || 2 * L > bh.vertexCount))
        return nullptr;
    // Computed in 64 bits so that the check below sees the true size. The factors must match the
    // structures and the cursor steps below. Two carved triangles sharing a side, with four
    // vertices and no links, need 104 + 48 + 72 + 72 + 24 + 16 = 336 bytes.
    const int64_t size = 104 + 12 * (V + 2 * L) + 36 * (P + L) + 12 * K + 12 * P + 12 * D + 8 * T + 40 * L;
    if (size > 0x7FFFFFFF)
        return nullptr;
    uint8_t* data = static_cast<uint8_t*>(NavMemAlloc(size_t(size)));
    if (!data)
        return nullptr;
    // Later code relies on the zeros: unused vertex and neighbour slots and the counts of empty
    // detail meshes are not written again.
    std::memset(data, 0, size_t(size));

    uint8_t* cursor = data;
    NavMeshTileHeader* header = reinterpret_cast<NavMeshTileHeader*>(cursor);
    cursor += sizeof(NavMeshTileHeader);
    float* verts = reinterpret_cast<float*>(cursor);
    cursor += 12 * (V + 2 * L);
    NavMeshPoly* polys = reinterpret_cast<NavMeshPoly*>(cursor);
    cursor += 36 * (P + L);
    // The link space is only reserved and stays zero here.
    cursor += 12 * K;
    DetailSubMesh* details = reinterpret_cast<DetailSubMesh*>(cursor);
    cursor += 12 * P;
    float* detailVerts = reinterpret_cast<float*>(cursor);
    cursor += 12 * D;
    uint16_t* detailTris = reinterpret_cast<uint16_t*>(cursor);
    cursor += 8 * T;
    StaticOffMeshLink* links = reinterpret_cast<StaticOffMeshLink*>(cursor);

    for (int64_t i = 0; i < V; ++i)
    {
        // Undoes the shift of LoadTile, so c must be the same point in both calls.
        verts[i * 3 + 0] = m_Vertices[size_t(i)].x + c[0];
        verts[i * 3 + 1] = m_Vertices[size_t(i)].y + c[1];
        verts[i * 3 + 2] = m_Vertices[size_t(i)].z + c[2];
    }
    for (int64_t i = 0; i < P; ++i)
    {
        const CarvePolygon& cp = m_Polygons[size_t(i)];
        NavMeshPoly& poly = polys[i];
        poly.firstLink = 0xFFFFFFFFu;
        for (uint32_t k = 0; k < cp.vertexCount; ++k)
        {
            poly.vertices[k] = cp.vertices[k];
            poly.neighbours[k] = cp.neighbours[k];
        }
        poly.vertexCount = uint8_t(cp.vertexCount);
        const int area = baked.polygons[m_Sources[size_t(i)]].areaAndType & 0x3F;
        poly.areaAndType = uint8_t(area);
        // One flag bit per area: area 3 gives 8. Areas from 32 up have no bit in the mask and get
        // 0.
        poly.flags = area < 32 ? (1u << area) : 0u;
        const int n = int(cp.vertexCount);
        for (int k = 0; k < n; ++k)
        {
            // Only sides without a neighbour inside the tile can be border sides.
            if (poly.neighbours[k] != 0)
                continue;
            const float* a = &verts[poly.vertices[k] * 3];
            const float* b = &verts[poly.vertices[(k + 1) % n] * 3];
            // A side belongs to a border when both ends lie on it. The low bits give the side with
            // the numbering of ClassifyPointOutsideBounds: 0 for +x, 2 for +z, 4 for -x and 6 for
            // -z.
            if (CarveNear(a[0], bh.boundsMax[0]) && CarveNear(b[0], bh.boundsMax[0]))
                poly.neighbours[k] = 0x8000;
            else if (CarveNear(a[2], bh.boundsMax[2]) && CarveNear(b[2], bh.boundsMax[2]))
                poly.neighbours[k] = 0x8002;
            else if (CarveNear(a[0], bh.boundsMin[0]) && CarveNear(b[0], bh.boundsMin[0]))
                poly.neighbours[k] = 0x8004;
            else if (CarveNear(a[2], bh.boundsMin[2]) && CarveNear(b[2], bh.boundsMin[2]))
                poly.neighbours[k] = 0x8006;
        }
    }

    uint32_t vertexOffset = 0, triangleOffset = 0;
    for (int64_t i = 0; i < P; ++i)
    {
        const CarvePolygon& cp = m_Polygons[size_t(i)];
        const DetailSubMesh* src = sourceDetail(size_t(i));
        DetailSubMesh& dm = details[i];
        if (!polygonSurface && cp.carved)
        {
            const int triangles = int(cp.vertexCount) - 2;
            // The fan uses the polygon's own corners, so no detail vertices are stored and
            // vertexOffset doesn't move.
            dm.firstVertex = 0;
            dm.firstTriangle = triangleOffset;
            dm.vertexCount = 0;
            dm.triangleCount = uint16_t(triangles);
            for (int k = 0; k < triangles; ++k)
            {
                uint16_t* t = &detailTris[(triangleOffset + uint32_t(k)) * 4];
                t[0] = 0;
                t[1] = uint16_t(k + 1);
                t[2] = uint16_t(k + 2);
                // The value depends on the place in the fan. Five corners give the triangles
                // (0,1,2), (0,2,3) and (0,3,4) with 5, 4 and 20; a single triangle is first and
                // last at once and gets 21, which is 5 | 20.
                t[3] = triangles == 1 ? 21 : k == 0 ? 5 : k == triangles - 1 ? 20 : 4;
            }
            triangleOffset += uint32_t(triangles);
            continue;
        }
        dm.firstVertex = vertexOffset;
        dm.firstTriangle = triangleOffset;
        // Leaves an empty detail mesh whose offsets are still in range order.
        if (!src)
            continue;
        dm.vertexCount = src->vertexCount;
        dm.triangleCount = src->triangleCount;
        // The source's ranges were checked against the baked tile when it
        // was added, so these copies stay inside it.
        std::memcpy(&detailVerts[vertexOffset * 3], &baked.detailVertices[src->firstVertex * 3],
                    size_t(src->vertexCount) * 12);
        // Detail vertices are numbered after the polygon's corners, so their indices move when a
        // piece has another corner count. From six corners down to four the shift is -2, and index
        // 6, the first detail vertex, becomes 4. Without the polygon-surface flag this branch sees
        // uncarved polygons, whose corners are unchanged.
        const int shift = polygonSurface ? int(cp.vertexCount) - int(baked.polygons[m_Sources[size_t(i)]].vertexCount) : 0;
        for (uint32_t k = 0; k < src->triangleCount; ++k)
        {
            const uint16_t* s = &baked.detailTriangles[(src->firstTriangle + k) * 4];
            uint16_t* t = &detailTris[(triangleOffset + k) * 4];
            for (int q = 0; q < 3; ++q)
                t[q] = uint16_t(int(s[q]) + shift);
            t[3] = polygonSurface ? 0 : s[3];
        }
        vertexOffset += src->vertexCount;
        triangleOffset += src->triangleCount;
    }

    for (int64_t i = 0; i < L; ++i)
    {
        NavMeshPoly& poly = polys[P + i];
        // Off-mesh polygons are taken over whole and then pointed at their new places. With V = 10
        // and P = 4, the second link uses vertices 12 and 13 and polygon 5.
        poly = baked.polygons[bh.offMeshBase + i];
        poly.firstLink = 0xFFFFFFFFu;
        poly.vertices[0] = uint16_t(V + 2 * i);
        poly.vertices[1] = uint16_t(V + 2 * i + 1);
        links[i] = baked.offMeshLinks[i];
        links[i].polygon = uint16_t(P + i);
    }
    // The end points are copied from the baked tile, not from m_Vertices, so they keep their exact
    // positions. They are the last 2 * L vertices in both tiles.
    if (L > 0)
        std::memcpy(&verts[V * 3], &baked.vertices[(bh.vertexCount - 2 * L) * 3], size_t(2 * L) * 12);

    // Copying the whole header keeps bounds, flags and agent sizes; the counts that differ are
    // replaced afterwards.
    std::memcpy(header, &bh, sizeof(NavMeshTileHeader));
    header->polygonCount = int32_t(P + L);
    header->vertexCount = int32_t(V + 2 * L);
    header->linkCapacity = int32_t(K);
    header->detailMeshCount = int32_t(P);
    header->detailVertexCount = int32_t(D);
    header->detailTriangleCount = int32_t(T);
    // The new block contains no tree nodes, so the baked count must not survive.
    header->treeNodeCount = 0;
    header->offMeshLinkCount = int32_t(L);
    header->offMeshBase = int32_t(P);
    *outSize = int32_t(size);
    return data;
}

// Leaves the tile as it is when there are no obstacles, the slot is out of range or empty, no hull
// meets a polygon, or the new data can't be built.
void CarveTile(RuntimeNavMesh& mesh, int slot, int obstacleCount, const CarveObstacleShape* obstacles)
{
    if (obstacleCount <= 0 || slot < 0 || slot >= mesh.GetSlotCount())
        return;
    const NavMeshTile* tile = mesh.GetTileSlot(slot);
    if (!tile->header)
        return;
    const NavMeshTileHeader& h = *tile->header;
    // Coordinates around the tile centre stay small, which leaves floats enough precision for the
    // 0.01 grid far from the world origin.
    const float c[3] = {(h.boundsMin[0] + h.boundsMax[0]) * 0.5f, (h.boundsMin[1] + h.boundsMax[1]) * 0.5f,
                        (h.boundsMin[2] + h.boundsMax[2]) * 0.5f};
    const float a = h.agentHeight, r = h.agentRadius;
    std::vector<CarvePlanes> hulls;
    hulls.reserve(size_t(obstacleCount));
    for (int i = 0; i < obstacleCount; ++i)
    {
        CarvePlanes hull;
        // An obstacle with a collapsed axis is skipped and the others still cut.
        if (BuildCarveHull(obstacles[i], c, r, a, hull))
            hulls.push_back(hull);
    }
    CarveMesh carve;
    carve.LoadTile(*tile, c);
    if (!carve.Carve(hulls))
        return;
    carve.Finalize();
    int32_t size = 0;
    uint8_t* data = carve.BuildCarvedTileData(*tile, c, mesh.GetPolyBits(), &size);
    // Without new data the restored baked tile stays in its slot.
    if (!data)
        return;
    // The new block is complete by now, which matters because building it reads the baked tile
    // that RemoveTile takes out. The reference is also read first and handed on to AddTile.
    const PolygonRef reference = mesh.GetTileReference(tile);
    mesh.RemoveTile(reference, nullptr, nullptr);
    // The mesh takes over the block only if adding succeeds; after a failure it still belongs to
    // this function and is freed here.
    if (NavStatusFailed(mesh.AddTile(data, size, kNavTileOwnsData, reference, nullptr)))
        NavMemFree(data);
}
