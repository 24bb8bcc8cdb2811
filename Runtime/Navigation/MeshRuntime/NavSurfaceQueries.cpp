/*
 * Walks from polygon to polygon through the links and neighbour codes stored in the mesh tiles,
 * starting from a polygon the caller already knows. The two ray casts keep their state in locals
 * and follow a single chain of polygons. Sliding and local collection spread breadth first through
 * m_SmallPool and a fixed queue, while the nearest-wall search runs best first on m_LargePool and
 * m_Heap. These three clear the pool they use on entry, so nodes from an earlier search there are
 * lost. One edge numbering is shared throughout: edge j runs from vertex j to the next vertex, and
 * links name their edge by it.
 */
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"
#include "Runtime/Navigation/MeshRuntime/NavQuery.h"
#include "Runtime/Navigation/MeshRuntime/RuntimeNavMesh.h"

// Local questions about the walkable surface: ray walks, sliding, the
// polygons around a point, a polygon's walls and portals, the nearest wall.

namespace
{
// Counts polygons ever queued in one search, not those waiting: head only moves forward and slots
// are not reused.
const int kNavLocalQueueSize = 48;
const int kNavMaxPortalIntervals = 16;

// A stretch of a border edge in 1/255 steps of its length. A zero reference marks a stretch that
// leads nowhere.
struct NavPortalInterval
{
    PolygonRef reference;
    // Signed 16 bits, because the end markers -1 and 256 used by GetPolygonEdges do not fit in a
    // byte.
    int16_t minimum;
    int16_t maximum;
};

// Keeps the list sorted by placing the new interval before the first one that starts at or after
// its end. With 0..51 and 102..255 stored, 51..102 passes the first (0 < 102), stops at the second
// (102 < 102 is false) and lands at index 1.
void NavSurfaceInsertInterval(NavPortalInterval* list, int& count, int16_t minimum, int16_t maximum, PolygonRef ref)
{
    // An interval that arrives when the list is full is dropped without notice.
    if (count + 1 > kNavMaxPortalIntervals)
        return;
    int index = 0;
    while (index < count && list[index].minimum < maximum)
        ++index;
    for (int i = count; i > index; --i)
        list[i] = list[i - 1];
    list[index] = NavPortalInterval{ref, minimum, maximum};
    ++count;
}

void NavSurfaceNormalXZ(float* normal, float x, float z)
{
    const float len = std::sqrt(x * x + z * z);
    // A zero-length input stays a zero vector instead of being divided by zero.
    if (len > 0.0f)
    {
        x /= len;
        z /= len;
    }
    NavVecSet(normal, x, 0.0f, z);
}

// The parameter is found on the XZ plane but applied to all three coordinates, so out takes the
// edge's own height at that point.
void NavSurfaceClosestOnEdge(float* out, const float* position, const float* a, const float* b)
{
    float t;
    PointSegmentDistanceSqrXZ(position, a, b, t);
    NavVecLerp(out, a, b, t);
}
} // namespace

// Steps through the polygons under the ray, each time finding the edge where it leaves and
// following the link there. The fraction is 1 when the end is reached, otherwise the part of the
// ray travelled before a wall or a rejected polygon. Optional outputs may be null.
NavStatus NavQuery::CastRay(PolygonRef start, const float* startPos, const float* endPos,
                            const NavQueryFilter& filter, float* hitFraction, float* hitNormal,
                            uint32_t* blockingFlags, float* cost, float* hitHeight) const
{
    if (start == 0 || !m_Mesh->CheckPolyRef(start))
        return kNavFailure | kNavInvalidParam;
    uint32_t blocking = 0;
    float totalCost = 0.0f, entry = 0.0f, fraction = 0.0f;
    float candidate[3] = {0, 0, 0};
    // Stays on the last polygon actually crossed, which is the one whose height is sampled at the
    // end. It is still 0 if the start itself is rejected.
    PolygonRef last = 0;
    const float d[3] = {endPos[0] - startPos[0], 0.0f, endPos[2] - startPos[2]};
    const float lenSqr = d[0] * d[0] + d[2] * d[2];
    const float len = std::sqrt(lenSqr);
    PolygonRef current = start;
    // A straight ray enters each convex polygon once; crossing more polygons
    // than the mesh holds means broken polygons send it back and forth, and
    // the walk ends there as if at a wall.
    const int64_t maxSteps = m_Mesh->GetLivePolygonCount();
    int64_t steps = 0;
    while (current)
    {
        const NavMeshTile* tile;
        const NavMeshPoly* poly;
        if (!NavStatusSucceeded(m_Mesh->GetTileAndPoly(current, &tile, &poly)))
        {
            fraction = entry;
            break;
        }
        if (++steps > maxSteps)
        {
            fraction = entry;
            break;
        }
        // The polygon was entered through the edge still held in candidate, so that edge supplies
        // the normal and entry the fraction. Rejection also reports the flags and an unpayable
        // cost; a plain wall leaves blocking at 0.
        if (!filter.Passes(poly->flags))
        {
            blocking = poly->flags;
            totalCost = FLT_MAX;
            fraction = entry;
            break;
        }
        // Stays 1 when no edge is crossed before the end of the ray, which means that the ray ends
        // in this polygon.
        float best = 1.0f;
        PolygonRef neighbour = 0;
        const int nv = poly->IsOffMeshLink() ? 2 : poly->vertexCount;
        // A ray of no length skips the edges, as the division below would be by zero. It then
        // counts as having arrived.
        for (int i = 0, j = nv - 1; i < nv && lenSqr > 0.0f; j = i++)
        {
            const float* a = &tile->vertices[poly->vertices[j] * 3];
            const float* b = &tile->vertices[poly->vertices[i] * 3];
            const float vs[3] = {a[0] - startPos[0], 0.0f, a[2] - startPos[2]};
            const float ve[3] = {b[0] - startPos[0], 0.0f, b[2] - startPos[2]};
            const float sp = NavCrossXZ(d, vs), sc = NavCrossXZ(d, ve);
            // The edge is an exit when its first vertex lies on the positive side of the ray and
            // its second does not. The second case takes a first vertex practically on the ray,
            // but then asks for a clearly negative second one, so an edge running along the ray is
            // not taken.
            const bool leaves = (sp > 0.0001f && sc <= 0.0f) || (sp >= 0.0f && sp <= 0.0001f && sc < -0.0001f);
            if (!leaves)
                continue;
            // Weights the two vertices' projections on the ray by their side values. With lenSqr
            // 100, both projections 50, sp 20 and sc -20, this gives (1000 + 1000) / (40 * 100) =
            // 0.5.
            const float t = (NavVecDotXZ(ve, d) * sp - sc * NavVecDotXZ(vs, d)) / ((sp - sc) * lenSqr);
            // When the ray goes exactly through a corner two edges can tie; one with a link then
            // replaces one without, so the ray is not stopped at a corner it can pass.
            if (t < best || (t == best && neighbour == 0))
            {
                best = t;
                neighbour = 0;
                for (uint32_t k = poly->firstLink; k != 0xFFFFFFFFu; k = tile->links[k].next)
                    if (tile->links[k].edge == j)
                    {
                        neighbour = tile->links[k].target;
                        break;
                    }
                // The edge direction turned a quarter on the XZ plane. It is normalised only once,
                // after the walk.
                NavVecSet(candidate, b[2] - a[2], 0.0f, -(b[0] - a[0]));
            }
        }
        // Charges just the stretch inside this polygon. For a ray of length 10 entered at 0.2 and
        // left at 0.5 in an area of cost 2, that is 10 * 0.3 * 2 = 6. The mask keeps the area
        // index within 0..31.
        totalCost += len * (best - entry) * filter.areaCosts[poly->GetArea() & 31];
        last = current;
        if (best > 0.9999f)
        {
            fraction = 1.0f;
            break;
        }
        // Rounding can put the first exit slightly behind the start; a negative entry would
        // overcharge the next stretch.
        entry = best > 0.0f ? best : 0.0f;
        if (!neighbour)
        {
            fraction = best;
            break;
        }
        current = neighbour;
    }
    *hitFraction = fraction;
    if (hitNormal)
    {
        if (fraction == 1.0f)
            NavVecSet(hitNormal, 0, 0, 0);
        else
            NavSurfaceNormalXZ(hitNormal, candidate[0], candidate[2]);
    }
    if (blockingFlags)
        *blockingFlags = blocking;
    if (cost)
        *cost = totalCost;
    // The output is left as it was when no polygon was crossed or the height lookup fails.
    if (hitHeight && last)
    {
        float point[3], h;
        NavVecLerp(point, startPos, endPos, fraction);
        if (NavStatusSucceeded(GetPolygonHeight(last, point, &h)))
            *hitHeight = h;
    }
    return kNavSuccess;
}

// Does the same kind of walk by clipping the ray against whole polygons and lists those it passes.
// Unlike CastRay, it reports FLT_MAX when the end is reached, and polygons that fail the filter
// act as plain walls. The start polygon is not put through the filter.
NavStatus NavQuery::CastRayCollectPolys(PolygonRef start, const float* startPos, const float* endPos,
                                        const NavQueryFilter& filter, float* hitFraction, float* hitPosition,
                                        float* hitNormal, PolygonRef* polys, int* count, int maximum) const
{
    *hitFraction = 0.0f;
    *count = 0;
    if (start == 0 || !m_Mesh->CheckPolyRef(start))
        return kNavFailure | kNavInvalidParam;
    NavStatus status = kNavSuccess;
    float fraction = 0.0f;
    int n = 0;
    PolygonRef current = start;
    // Preset for a ray that reaches its end; the wall case below overwrites both outputs.
    NavVecCopy(hitPosition, endPos);
    NavVecSet(hitNormal, 0, 0, 0);
    // Bounded like CastRay: broken polygons must not keep the walk going.
    const int64_t maxSteps = m_Mesh->GetLivePolygonCount();
    int64_t steps = 0;
    while (current)
    {
        const NavMeshTile* tile;
        const NavMeshPoly* poly;
        if (!NavStatusSucceeded(m_Mesh->GetTileAndPoly(current, &tile, &poly)))
            break;
        if (++steps > maxSteps)
        {
            NavVecLerp(hitPosition, startPos, endPos, fraction);
            break;
        }
        float verts[kNavMaxPolyVerts * 3];
        const int nv = poly->vertexCount;
        for (int i = 0; i < nv; ++i)
            NavVecCopy(&verts[i * 3], &tile->vertices[poly->vertices[i] * 3]);
        float tmin, tmax;
        int segMin, segMax;
        const bool meets = ClipSegmentToPoly2D(startPos, endPos, verts, nv, tmin, tmax, segMin, segMax);
        if (!meets && segMax != -1)
            break;
        // The fraction only ever grows, so a degenerate clip cannot move the hit point backwards.
        if (tmax > fraction)
            fraction = tmax;
        // A full buffer costs only the list: the walk goes on, so fraction, position and normal do
        // not depend on maximum.
        if (n < maximum)
            polys[n++] = current;
        else
            status |= kNavBufferTooSmall;
        // No exit edge means that the ray ends inside this polygon.
        if (segMax == -1)
        {
            fraction = FLT_MAX;
            break;
        }
        const float* va = &verts[segMax * 3];
        const float* vb = &verts[((segMax + 1) % nv) * 3];
        PolygonRef next = 0;
        for (uint32_t k = poly->firstLink; k != 0xFFFFFFFFu && !next; k = tile->links[k].next)
        {
            const PolyLink& link = tile->links[k];
            if (link.edge != segMax)
                continue;
            const NavMeshTile* nt;
            const NavMeshPoly* np;
            if (!NavStatusSucceeded(m_Mesh->GetTileAndPoly(link.target, &nt, &np)) || np->IsOffMeshLink() ||
                !filter.Passes(np->flags))
                continue;
            // A link inside the tile, or a portal over the full 0..255 range, covers the whole
            // edge and needs no position test.
            if (link.side == kNavInsideTile || (link.portalMin == 0 && link.portalMax == 255))
            {
                next = link.target;
                break;
            }
            // Sides 0 and 4 are compared along z, sides 2 and 6 along x. Links with other side
            // values are passed over.
            int axis = -1;
            if (link.side == 0 || link.side == 4)
                axis = 2;
            else if (link.side == 2 || link.side == 6)
                axis = 0;
            if (axis < 0)
                continue;
            // Turns the portal limits into coordinates along the edge. On an edge from 0 to 10,
            // limits 51 and 102 give 2 and 4.
            float lo = va[axis] + (vb[axis] - va[axis]) * (link.portalMin / 255.0f);
            float hi = va[axis] + (vb[axis] - va[axis]) * (link.portalMax / 255.0f);
            // An edge may run towards smaller coordinates, which turns the limits round.
            if (lo > hi)
            {
                const float s = lo;
                lo = hi;
                hi = s;
            }
            // One edge can hold several portals to different polygons, so the link is chosen by
            // where the ray crosses the edge.
            const float p = startPos[axis] + (endPos[axis] - startPos[axis]) * tmax;
            if (p >= lo && p <= hi)
                next = link.target;
        }
        if (!next)
        {
            NavSurfaceNormalXZ(hitNormal, vb[2] - va[2], -(vb[0] - va[0]));
            NavVecLerp(hitPosition, startPos, endPos, fraction);
            // The ray's own height means little at the wall, so y is taken from the nearest point
            // of the edge instead.
            float t;
            PointSegmentDistanceSqrXZ(hitPosition, va, vb, t);
            hitPosition[1] = va[1] + (vb[1] - va[1]) * t;
            break;
        }
        current = next;
    }
    *hitFraction = fraction;
    *count = n;
    return status;
}

// Finds the reachable point nearest to the target on the XZ plane by spreading out from the start
// polygon, and returns the chain of polygons leading to it. The height in outPos comes from the
// target or from an edge; it is not sampled from the surface.
NavStatus NavQuery::SlideAlongSurface(PolygonRef start, const float* startPos, const float* targetPos,
                                      const NavQueryFilter& filter, float* outPos, PolygonRef* visited, int* count,
                                      int maximum)
{
    *count = 0;
    if (start == 0 || !m_Mesh->CheckPolyRef(start))
        return kNavFailure | kNavInvalidParam;
    if (!filter.Passes(GetPolygonFlags(start)))
        return kNavFailure;
    m_SmallPool.Clear();
    SearchNode* startNode = m_SmallPool.Acquire(start);
    startNode->parentAndFlags = kSearchNodeClosed;
    SearchNode* queue[kNavLocalQueueSize];
    int head = 0, tail = 0;
    queue[tail++] = startNode;
    float bestPos[3];
    NavVecCopy(bestPos, startPos);
    float bestDist = FLT_MAX;
    SearchNode* bestNode = nullptr;
    float centre[3];
    NavVecLerp(centre, startPos, targetPos, 0.5f);
    // Only edges touching the circle that spans start and target are crossed. A move of 4 gives a
    // radius of 2.001; the small margin keeps edges reachable when the move is tiny or an edge
    // just touches the circle.
    const float r = NavVecDist(startPos, targetPos) * 0.5f + 0.001f;
    const float radiusSqr = r * r;

    while (head < tail)
    {
        SearchNode* current = queue[head++];
        const NavMeshTile* tile;
        const NavMeshPoly* poly;
        if (!NavStatusSucceeded(m_Mesh->GetTileAndPoly(current->reference, &tile, &poly)))
            continue;
        const int nv = poly->vertexCount;
        float verts[kNavMaxPolyVerts * 3];
        for (int i = 0; i < nv; ++i)
            NavVecCopy(&verts[i * 3], &tile->vertices[poly->vertices[i] * 3]);
        // A target inside a reached polygon beats any edge point, so the search ends at once.
        if (PointInConvexPoly2D(targetPos, verts, nv))
        {
            NavVecCopy(bestPos, targetPos);
            bestNode = current;
            break;
        }
        const PolygonRef base = m_Mesh->GetTileReference(tile);
        for (int i = 0, j = nv - 1; i < nv; j = i++)
        {
            PolygonRef neighbours[8];
            int nn = 0;
            const uint16_t code = poly->neighbours[j];
            // Border edges can lead to several polygons and find them through links. Other edges
            // store the neighbour's index plus one, with 0 for a wall: code 5 means polygon 4 of
            // this tile.
            if (code & kNavBorderEdge)
            {
                for (uint32_t k = poly->firstLink; k != 0xFFFFFFFFu && nn < 8; k = tile->links[k].next)
                {
                    const PolyLink& link = tile->links[k];
                    if (link.edge == j && link.target && filter.Passes(GetPolygonFlags(link.target)) &&
                        m_Mesh->CheckPolyRef(link.target))
                        neighbours[nn++] = link.target;
                }
            }
            else if (code)
            {
                const PolygonRef ref = base | uint32_t(code - 1);
                if (filter.Passes(tile->polygons[code - 1].flags))
                    neighbours[nn++] = ref;
            }
            const float* vj = &verts[j * 3];
            const float* vi = &verts[i * 3];
            float t;
            const float dist = PointSegmentDistanceSqrXZ(targetPos, vj, vi, t);
            // Shared edges compete as well as walls, so bestPos is sound even if the search cannot
            // go further. On equal distance the polygon found first is kept.
            if (dist < bestDist)
            {
                bestDist = dist;
                NavVecLerp(bestPos, vj, vi, t);
                bestNode = current;
            }
            for (int k = 0; k < nn; ++k)
            {
                SearchNode* node = m_SmallPool.Acquire(neighbours[k]);
                if (!node || node->IsClosed())
                    continue;
                float tc;
                if (PointSegmentDistanceSqrXZ(centre, vj, vi, tc) > radiusSqr)
                    continue;
                // The node is left unclosed here, since closed is meant to say that it has been
                // queued.
                if (tail >= kNavLocalQueueSize)
                    continue;
                node->parentAndFlags = kSearchNodeClosed | m_SmallPool.IndexOf(current);
                queue[tail++] = node;
            }
        }
    }

    NavStatus status = kNavSuccess;
    if (bestNode)
    {
        // Parents are themselves queued nodes, so a chain has at most kNavLocalQueueSize entries
        // and fits.
        PolygonRef chain[64];
        int length = 0;
        for (SearchNode* node = bestNode; node && length < 64; node = m_SmallPool.AtIndex(node->Parent()))
            chain[length++] = node->reference;
        int n = 0;
        // The chain was gathered from the far end, so it is written backwards to begin at the
        // start polygon. If maximum is too small, the far end is what gets cut off.
        for (int i = length - 1; i >= 0; --i)
        {
            if (n >= maximum)
            {
                status |= kNavBufferTooSmall;
                break;
            }
            visited[n++] = chain[i];
        }
        *count = n;
    }
    NavVecCopy(outPos, bestPos);
    return status;
}

// Gathers the polygons around a point breadth first and leaves out those that would lie over one
// another on the XZ plane, so the result can be treated as flat. If given, parents holds for each
// entry the polygon it was reached from, with 0 for the start.
NavStatus NavQuery::CollectLocalPolygons(PolygonRef start, const float* centre, float radius,
                                         const NavQueryFilter& filter, PolygonRef* refs, PolygonRef* parents,
                                         int* count, int maximum)
{
    *count = 0;
    if (start == 0 || !m_Mesh->CheckPolyRef(start))
        return kNavFailure | kNavInvalidParam;
    m_SmallPool.Clear();
    SearchNode* startNode = m_SmallPool.Acquire(start);
    startNode->parentAndFlags = kSearchNodeClosed;
    if (maximum < 1)
        return kNavSuccess | kNavBufferTooSmall;
    NavStatus status = kNavSuccess;
    int n = 0;
    refs[n] = start;
    if (parents)
        parents[n] = 0;
    ++n;
    SearchNode* queue[kNavLocalQueueSize];
    int head = 0, tail = 0;
    queue[tail++] = startNode;
    const float radiusSqr = radius * radius;
    while (head < tail)
    {
        SearchNode* current = queue[head++];
        const PolygonRef currentRef = current->reference;
        const NavMeshTile* tile;
        const NavMeshPoly* poly;
        if (!NavStatusSucceeded(m_Mesh->GetTileAndPoly(currentRef, &tile, &poly)))
            continue;
        for (uint32_t k = poly->firstLink; k != 0xFFFFFFFFu; k = tile->links[k].next)
        {
            const PolygonRef target = tile->links[k].target;
            if (!target)
                continue;
            SearchNode* node = m_SmallPool.Acquire(target);
            if (!node || node->IsClosed())
                continue;
            const NavMeshTile* nt;
            const NavMeshPoly* np;
            if (!NavStatusSucceeded(m_Mesh->GetTileAndPoly(target, &nt, &np)) || np->IsOffMeshLink() ||
                !filter.Passes(np->flags))
                continue;
            float left[3], right[3];
            if (!NavStatusSucceeded(GetPortalEdge(currentRef, tile, poly, target, nt, np, left, right)))
                continue;
            float t;
            // The portal itself must come within the radius; a polygon that is near but entered
            // through a distant portal is not taken from this side.
            if (PointSegmentDistanceSqrXZ(centre, left, right, t) > radiusSqr)
                continue;
            // Closed before the overlap test, so a polygon rejected there is not tried again from
            // another neighbour.
            node->parentAndFlags = kSearchNodeClosed | m_SmallPool.IndexOf(current);
            float verts[kNavMaxPolyVerts * 3];
            for (int i = 0; i < np->vertexCount; ++i)
                NavVecCopy(&verts[i * 3], &nt->vertices[np->vertices[i] * 3]);
            bool overlaps = false;
            for (int r = 0; r < n && !overlaps; ++r)
            {
                // Collected polygons that the current one links to are exempt from the overlap
                // test, as neighbours around the same polygon may touch along their borders.
                bool connected = false;
                for (uint32_t m = poly->firstLink; m != 0xFFFFFFFFu; m = tile->links[m].next)
                    if (tile->links[m].target == refs[r])
                    {
                        connected = true;
                        break;
                    }
                if (connected)
                    continue;
                const NavMeshTile* ot;
                const NavMeshPoly* op;
                if (!NavStatusSucceeded(m_Mesh->GetTileAndPoly(refs[r], &ot, &op)))
                    continue;
                float other[kNavMaxPolyVerts * 3];
                for (int i = 0; i < op->vertexCount; ++i)
                    NavVecCopy(&other[i * 3], &ot->vertices[op->vertices[i] * 3]);
                overlaps = ConvexPolysOverlap2D(verts, np->vertexCount, other, op->vertexCount);
            }
            if (overlaps)
                continue;
            // When refs is full the search still goes on, but overlap is tested only against the
            // entries stored.
            if (n < maximum)
            {
                refs[n] = target;
                if (parents)
                    parents[n] = currentRef;
                ++n;
            }
            else
                status |= kNavBufferTooSmall;
            // With the queue full the polygon stays in the result, but nothing is explored beyond
            // it.
            if (tail < kNavLocalQueueSize)
                queue[tail++] = node;
        }
    }
    *count = n;
    return status;
}

// Writes six floats per segment, start point then end point. Without a neighbours array only the
// walls are written; with one, passages are written too and walls carry reference 0.
NavStatus NavQuery::GetPolygonEdges(PolygonRef reference, const NavQueryFilter& filter, float* segments,
                                    PolygonRef* neighbours, int* count, int maximum) const
{
    *count = 0;
    const NavMeshTile* tile;
    const NavMeshPoly* poly;
    if (!NavStatusSucceeded(m_Mesh->GetTileAndPoly(reference, &tile, &poly)))
        return kNavFailure | kNavInvalidParam;
    NavStatus status = kNavSuccess;
    int n = 0;
    auto write = [&](const float* a, const float* b, float t0, float t1, PolygonRef ref) {
        if (n >= maximum)
        {
            status |= kNavBufferTooSmall;
            return;
        }
        float* seg = &segments[n * 6];
        NavVecLerp(seg, a, b, t0);
        NavVecLerp(seg + 3, a, b, t1);
        if (neighbours)
            neighbours[n] = ref;
        ++n;
    };
    // Off-mesh links have no area and so no walls; zero edges gives an empty, successful result.
    const int nv = poly->IsOffMeshLink() ? 0 : poly->vertexCount;
    const PolygonRef base = m_Mesh->GetTileReference(tile);
    for (int i = 0, j = nv - 1; i < nv; j = i++)
    {
        const float* vj = &tile->vertices[poly->vertices[j] * 3];
        const float* vi = &tile->vertices[poly->vertices[i] * 3];
        const uint16_t code = poly->neighbours[j];
        if (!(code & kNavBorderEdge))
        {
            const PolygonRef neighbour = code ? (base | uint32_t(code - 1)) : 0;
            if (!neighbours)
            {
                if (neighbour && filter.Passes(tile->polygons[code - 1].flags))
                    continue;
                write(vj, vi, 0.0f, 1.0f, 0);
            }
            else
                write(vj, vi, 0.0f, 1.0f, neighbour);
            continue;
        }
        NavPortalInterval intervals[kNavMaxPortalIntervals];
        int ni = 0;
        // Gathers the open stretches of a border edge. Links to unusable polygons are left out, so
        // their stretches turn into wall below.
        for (uint32_t k = poly->firstLink; k != 0xFFFFFFFFu; k = tile->links[k].next)
        {
            const PolyLink& link = tile->links[k];
            if (link.edge != j || !link.target || !IsPolygonUsable(link.target, filter))
                continue;
            NavSurfaceInsertInterval(intervals, ni, int16_t(link.portalMin), int16_t(link.portalMax), link.target);
        }
        // Empty markers just outside both ends let the loop treat the edge's ends like any other
        // gap. Without them, wall before the first portal and after the last would be missed.
        NavSurfaceInsertInterval(intervals, ni, -1, 0, 0);
        NavSurfaceInsertInterval(intervals, ni, 255, 256, 0);
        // Gaps between neighbouring intervals are walls. A single portal 51..102 gives the passage
        // 0.2 to 0.4, then the wall 0 to 0.2, then the wall 0.4 to 1. A portal over 0..255 leaves
        // no gap and so no wall.
        for (int k = 1; k < ni; ++k)
        {
            const NavPortalInterval& previous = intervals[k - 1];
            const NavPortalInterval& current = intervals[k];
            if (neighbours && current.reference)
                write(vj, vi, current.minimum / 255.0f, current.maximum / 255.0f, current.reference);
            if (previous.maximum != current.minimum)
                write(vj, vi, previous.maximum / 255.0f, current.minimum / 255.0f, 0);
        }
    }
    *count = n;
    return status;
}

// Edge n joins vertex n and vertex n + 1, wrapping to vertex 0 after the last. This matches the j
// index that FindClosestEdge stores.
bool NavQuery::GetPolyEdge(PolygonRef reference, int edge, float* start, float* end) const
{
    const NavMeshTile* tile;
    const NavMeshPoly* poly;
    if (!NavStatusSucceeded(m_Mesh->GetTileAndPoly(reference, &tile, &poly)))
        return false;
    if (edge < 0 || edge >= poly->vertexCount)
        return false;
    NavVecCopy(start, &tile->vertices[poly->vertices[edge] * 3]);
    NavVecCopy(end, &tile->vertices[poly->vertices[(edge + 1) % poly->vertexCount] * 3]);
    return true;
}

// Expands polygons in order of the distance from position to the edge they were reached through.
// The first node popped that cannot be entered marks the nearest wall, and its stored parent and
// edge index give that wall's position.
NavStatus NavQuery::FindClosestEdge(PolygonRef start, const float* position, const NavQueryFilter& filter,
                                    uint32_t* blockingFlags, float* normal, float* hitPosition)
{
    if (start == 0 || !m_Mesh->CheckPolyRef(start) || !m_LargePool.GetCapacity())
        return kNavFailure;
    m_LargePool.Clear();
    m_Heap.Clear();
    // The edge a node was reached through is kept in its position's x: the
    // nearest-edge search never uses node positions otherwise.
    SearchNode* startNode = m_LargePool.Acquire(start);
    NavVecCopy(startNode->position, position);
    startNode->cost = startNode->total = 0.0f;
    startNode->parentAndFlags = kSearchNodeOpen;
    m_Heap.Push(startNode);
    while (!m_Heap.Empty())
    {
        SearchNode* best = m_Heap.Pop();
        best->parentAndFlags = (best->parentAndFlags & ~kSearchNodeOpen) | kSearchNodeClosed;
        uint32_t blocking = 0;
        // Reference 0 stands for whatever lies beyond an edge without a link.
        bool stop = best->reference == 0;
        const NavMeshTile* tile = nullptr;
        const NavMeshPoly* poly = nullptr;
        if (!stop)
        {
            if (!NavStatusSucceeded(m_Mesh->GetTileAndPoly(best->reference, &tile, &poly)))
                continue;
            if (!filter.Passes(poly->flags))
            {
                // The start has no edge it was reached through, so there is no wall to report.
                if (best->reference == start)
                    return kNavFailure;
                blocking = poly->flags;
                stop = true;
            }
        }
        if (stop)
        {
            // The edge belongs to the polygon the search came from, not to the one that stopped
            // it.
            const SearchNode* parent = m_LargePool.AtIndex(best->Parent());
            float a[3], b[3];
            if (!parent || !GetPolyEdge(parent->reference, int(best->position[0]), a, b))
                return kNavFailure;
            NavSurfaceClosestOnEdge(hitPosition, position, a, b);
            NavSurfaceNormalXZ(normal, b[2] - a[2], -(b[0] - a[0]));
            *blockingFlags = blocking;
            return kNavSuccess;
        }
        const int nv = poly->vertexCount;
        for (int i = 0, j = nv - 1; i < nv; j = i++)
        {
            PolygonRef neighbour = 0;
            for (uint32_t k = poly->firstLink; k != 0xFFFFFFFFu; k = tile->links[k].next)
                if (tile->links[k].edge == j)
                    neighbour = tile->links[k].target;
            // All edges without a link share the one node for reference 0, which therefore keeps
            // the nearest of them through the update below.
            SearchNode* node = m_LargePool.Acquire(neighbour);
            if (!node || node->IsClosed())
                continue;
            float point[3];
            NavSurfaceClosestOnEdge(point, position, &tile->vertices[poly->vertices[j] * 3],
                                    &tile->vertices[poly->vertices[i] * 3]);
            // This is the plain distance from position, not a sum along the path, so equal
            // polygons rank the same however many steps away they are.
            const float cost = NavVecDist(position, point);
            if (node->IsOpen())
            {
                // A nearer edge into the same polygon replaces the parent and the edge index
                // together; they are only valid as a pair.
                if (cost < node->cost)
                {
                    node->cost = node->total = cost;
                    node->SetParent(m_LargePool.IndexOf(best));
                    node->position[0] = float(j);
                    m_Heap.Modify(node);
                }
                continue;
            }
            node->cost = node->total = cost;
            node->parentAndFlags = kSearchNodeOpen | m_LargePool.IndexOf(best);
            node->position[0] = float(j);
            m_Heap.Push(node);
        }
    }
    return kNavSuccess;
}
