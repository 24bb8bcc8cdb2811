/*
 * Finds a chain of polygons between two positions and, as a separate step, pulls such a chain into
 * a list of corner points. BeginPathSearch seeds m_Search, the node pool and the heap,
 * ContinuePathSearch is called while the status stays in progress, and one of the two finishing
 * calls writes the parent chain to the caller's array. These calls share the same members, so a
 * NavQuery holds one search at a time and a new begin discards the last. The filter is kept by
 * pointer and has to stay alive until the search is finished. BuildStraightPath does not read
 * m_Search and works from the polygon array it is given.
 */
#include <cfloat>
#include <cstring>

#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"
#include "Runtime/Navigation/MeshRuntime/NavQuery.h"
#include "Runtime/Navigation/MeshRuntime/RuntimeNavMesh.h"

// A* over polygons, sliced by iteration count: each polygon is represented by
// a point on the portal it was entered through, fixed when first reached.
// Run-time off-mesh links are nodes of their own.

static const float kNavHeuristicScale = 0.999f;

// Resets the search and stores its inputs under a failure status before checking them, so after a
// rejected begin ContinuePathSearch returns failure at once.
NavStatus NavQuery::BeginPathSearch(PolygonRef start, PolygonRef end, const float* startPos, const float* endPos,
                                    const NavQueryFilter* filter)
{
    std::memset(&m_Search, 0, sizeof(m_Search));
    m_Search.status = kNavFailure;
    m_Search.start = start;
    m_Search.end = end;
    NavVecCopy(m_Search.startPos, startPos);
    NavVecCopy(m_Search.endPos, endPos);
    m_Search.filter = filter;
    if (!filter || start == 0 || end == 0 || !m_Mesh->CheckPolyRef(start) || !m_Mesh->CheckPolyRef(end))
        return kNavFailure | kNavInvalidParam;
    // Only the start is tested against the filter here; neighbours are tested as they are reached.
    if (!filter->Passes(GetPolygonFlags(start)))
        return kNavFailure;
    // No node is created for this case; FinishPathSearch recognises equal ends and writes the
    // single polygon itself.
    if (start == end)
    {
        m_Search.status = kNavSuccess;
        return kNavSuccess;
    }
    if (!m_LargePool.GetCapacity())
        return kNavFailure | kNavOutOfMemory;
    m_LargePool.Clear();
    m_Heap.Clear();
    float closest[3];
    ClosestPointOnPolygon(start, endPos, closest);
    // Measured from the start polygon's closest point to the end, not from startPos, which matches
    // how neighbours are estimated later.
    const float h = NavVecDist(endPos, closest) * kNavHeuristicScale;
    SearchNode* node = m_LargePool.Acquire(start);
    NavVecCopy(node->position, startPos);
    node->cost = 0.0f;
    node->total = h;
    // The parent bits stay zero, which marks the root: the chain walk in WritePathFrom ends there.
    node->parentAndFlags = kSearchNodeOpen;
    m_Heap.Push(node);
    // The start is the first candidate for the closest node, so even a search that gets nowhere
    // has a path to return.
    m_Search.best = node;
    m_Search.bestHeuristic = h;
    m_Search.status = kNavInProgress;
    return m_Search.status;
}

// Tries to reach the link's target from currentNode, and records the new route if the target is
// fresh or the route is cheaper than the one it has.
void NavQuery::ExpandSearchNode(const PolyLink* link, PolygonRef parent, PolygonRef current, SearchNode* currentNode)
{
    const PolygonRef neighbour = link->target;
    // Skipping the parent avoids stepping straight back through the portal just crossed.
    if (neighbour == 0 || neighbour == parent || !IsPolygonUsable(neighbour, *m_Search.filter))
        return;
    SearchNode* node = m_LargePool.Acquire(neighbour);
    // A full pool does not stop the search: nodes already held go on being improved and expanded,
    // and the detail bit tells the caller that the result may fall short.
    if (!node)
    {
        m_Search.status |= kNavOutOfNodes;
        return;
    }
    // A node that is neither open nor closed is new and needs its position; later arrivals keep
    // the first one, so costs already built on it stay consistent.
    if (!node->IsOpen() && !node->IsClosed())
    {
        float left[3], right[3];
        if (!NavStatusSucceeded(GetPortal(current, neighbour, left, right, nullptr, nullptr)))
            return;
        float edge[3], toCurrent[3];
        NavVecSub(edge, right, left);
        const float lenSqr = NavVecLenSqr(edge);
        // A portal no longer than 0.01 has no useful direction and would make the division below
        // unstable, so its left end stands for it.
        if (lenSqr > 0.0001f)
        {
            NavVecSub(toCurrent, currentNode->position, left);
            float t = NavVecDot(toCurrent, edge) / lenSqr;
            // Keeps the point off the portal's corners. On a portal 10 long, a current point that
            // projects to 12 gives t = 1.2, clamped to 0.95, and the node lands 9.5 from the left
            // end.
            t = t < 0.05f ? 0.05f : (t > 0.95f ? 0.95f : t);
            NavVecMad(node->position, left, edge, t);
        }
        else
            NavVecCopy(node->position, left);
    }
    // The step crosses the current polygon, so it is that polygon's area cost that weights it.
    float cost = currentNode->cost +
                 NavVecDist(node->position, currentNode->position) * GetAreaCost(m_Mesh, *m_Search.filter, current);
    float heuristic = 0.0f;
    // The last leg inside the end polygon is added as real cost with a zero heuristic, so routes
    // that enter it through different neighbours compare by their full length.
    if (neighbour == m_Search.end)
        cost += NavVecDist(m_Search.endPos, node->position) * GetAreaCost(m_Mesh, *m_Search.filter, neighbour);
    else
    {
        float closest[3];
        if (NavStatusSucceeded(ClosestPointOnPolygon(neighbour, m_Search.endPos, closest)))
            heuristic = NavVecDist(m_Search.endPos, closest) * kNavHeuristicScale;
        else if (const DynamicOffMeshLink* dynamic = m_Mesh->GetDynamicOffMeshLink(neighbour))
        {
            // A run-time link has no surface to measure from, so the nearer of its two ends
            // counts: distances 8 and 3 give 3.
            const float a = NavVecDist(m_Search.endPos, dynamic->askedStart);
            const float b = NavVecDist(m_Search.endPos, dynamic->askedEnd);
            heuristic = a < b ? a : b;
        }
    }
    // Remembers the node nearest the end by estimate, which becomes the path's last polygon when
    // the end is not reached.
    if (heuristic < m_Search.bestHeuristic)
    {
        m_Search.bestHeuristic = heuristic;
        m_Search.best = node;
    }
    const float total = cost + heuristic;
    // The heuristic depends only on the polygon and the end position, so comparing totals compares
    // costs. Ties keep the older parent.
    if ((node->IsOpen() || node->IsClosed()) && total >= node->total)
        return;
    const bool wasOpen = node->IsOpen();
    // Replaces the parent and drops the closed bit but leaves the open bit, so a closed node that
    // got cheaper is pushed and expanded again.
    node->parentAndFlags = (node->parentAndFlags & ~(kSearchNodeClosed | kSearchNodeParentMask)) |
                           (m_LargePool.IndexOf(currentNode) & kSearchNodeParentMask);
    node->reference = neighbour;
    node->cost = cost;
    node->total = total;
    // An open node is already in the heap and only needs its place corrected; pushing it again
    // would enter it twice.
    if (wasOpen)
        m_Heap.Modify(node);
    else
    {
        node->parentAndFlags |= kSearchNodeOpen;
        m_Heap.Push(node);
    }
}

// Expands at most maxIterations nodes, one per pop, and returns with the status still in progress
// if the heap has more. When no search is in progress it returns the stored status unchanged.
NavStatus NavQuery::ContinuePathSearch(int maxIterations, int* doneIterations)
{
    if (doneIterations)
        *doneIterations = 0;
    if (!NavStatusInProgress(m_Search.status))
        return m_Search.status;
    // Tiles can be replaced between slices, so both ends are checked again before any stored
    // reference is followed.
    if (!m_Mesh->CheckPolyRef(m_Search.start) || !m_Mesh->CheckPolyRef(m_Search.end))
    {
        m_Search.status = kNavFailure;
        return m_Search.status;
    }
    int iterations = 0;
    while (iterations < maxIterations && !m_Heap.Empty())
    {
        SearchNode* best = m_Heap.Pop();
        ++iterations;
        best->parentAndFlags = (best->parentAndFlags & ~kSearchNodeOpen) | kSearchNodeClosed;
        const PolygonRef reference = best->reference;
        // The search ends when the end polygon is popped, not when it is first seen, because a
        // cheaper way in may still turn up while it waits in the heap.
        if (reference == m_Search.end)
        {
            m_Search.best = best;
            // Swaps in progress for success but keeps the details: running out of nodes on the way
            // gives 0x40000020.
            m_Search.status = kNavSuccess | (m_Search.status & kNavStatusDetailMask);
            if (doneIterations)
                *doneIterations = iterations;
            return m_Search.status;
        }
        const NavMeshTile* tile = nullptr;
        const NavMeshPoly* poly = nullptr;
        if (!NavStatusSucceeded(m_Mesh->GetTileAndPoly(reference, &tile, &poly)))
        {
            poly = nullptr;
            // A run-time off-mesh link is no polygon of a tile, so it has a tile but a null poly,
            // and only the extra links below are followed from it.
            tile = m_Mesh->GetDynamicOffMeshLink(reference) ? m_Mesh->ResolveTile(reference) : nullptr;
        }
        if (!tile)
        {
            m_Search.status = kNavFailure;
            if (doneIterations)
                *doneIterations = iterations;
            return m_Search.status;
        }
        const SearchNode* parentNode = m_LargePool.AtIndex(best->Parent());
        const PolygonRef parent = parentNode ? parentNode->reference : 0;
        // Run-time links are accepted by their own lookup first; any other parent that no longer
        // resolves fails the whole search, since the chain would run through a stale reference.
        if (parent && !m_Mesh->GetDynamicOffMeshLink(parent) && !m_Mesh->CheckPolyRef(parent))
        {
            m_Search.status = kNavFailure;
            if (doneIterations)
                *doneIterations = iterations;
            return m_Search.status;
        }
        for (const PolyLink* l = m_Mesh->GetFirstExtraLink(tile, reference); l; l = m_Mesh->GetNextExtraLink(tile, l))
            ExpandSearchNode(l, parent, reference, best);
        if (poly)
            for (uint32_t i = poly->firstLink; i != 0xFFFFFFFFu; i = tile->links[i].next)
                ExpandSearchNode(&tile->links[i], parent, reference, best);
    }
    // An exhausted heap also counts as success: the end was not reached, and FinishPathSearch
    // reports the route to the best node as partial.
    if (m_Heap.Empty())
        m_Search.status = kNavSuccess | (m_Search.status & kNavStatusDetailMask);
    if (doneIterations)
        *doneIterations = iterations;
    return m_Search.status;
}

// Writes the chain that ends at last in travel order, at most maximum entries, and returns how
// many. Parents lead backwards, so they are first turned around in place, which leaves the pool
// unfit for continuing the same search.
int NavQuery::WritePathFrom(SearchNode* last, PolygonRef* path, int maximum, NavStatus& status)
{
    // Reverse the parent chain so that it runs from the start toward `last`.
    SearchNode* previous = nullptr;
    SearchNode* node = last;
    do
    {
        SearchNode* next = m_LargePool.AtIndex(node->Parent());
        // The next node has to be read before this line overwrites the parent. For A, B, C with C
        // last, C becomes the root, then B points to C and A to B.
        node->SetParent(m_LargePool.IndexOf(previous));
        previous = node;
        node = next;
    } while (node);
    int n = 0;
    node = previous;
    do
    {
        path[n++] = node->reference;
        // The detail is set as soon as the buffer is full, so a three-polygon path in a buffer of
        // three carries it too. Truncation drops the far end and keeps the start.
        if (n >= maximum)
        {
            status |= kNavBufferTooSmall;
            break;
        }
        node = m_LargePool.AtIndex(node->Parent());
    } while (node);
    return n;
}

// May be called before the search has completed, in which case it gives the route to the best node
// so far. The stored search is cleared on success and on failure, so a result can be fetched once.
NavStatus NavQuery::FinishPathSearch(PolygonRef* path, int* count, int maximum)
{
    *count = 0;
    if (NavStatusFailed(m_Search.status) || maximum < 1)
    {
        std::memset(&m_Search, 0, sizeof(m_Search));
        return kNavFailure;
    }
    NavStatus status = m_Search.status;
    if (m_Search.start == m_Search.end)
    {
        path[0] = m_Search.start;
        *count = 1;
    }
    else if (m_Search.best)
    {
        if (m_Search.best->reference != m_Search.end)
            status |= kNavPartialResult;
        *count = WritePathFrom(m_Search.best, path, maximum, status);
    }
    std::memset(&m_Search, 0, sizeof(m_Search));
    return kNavSuccess | (status & kNavStatusDetailMask);
}

// Ends the route at a polygon of the caller's existing path instead of at the best node, so that
// the new result leads along a path already in use.
NavStatus NavQuery::FinishPartialPathSearch(const PolygonRef* existing, int existingCount, PolygonRef* path,
                                            int* count, int maximum)
{
    *count = 0;
    if (existingCount <= 0 || maximum < 1)
        return kNavFailure;
    if (NavStatusFailed(m_Search.status))
    {
        std::memset(&m_Search, 0, sizeof(m_Search));
        return kNavFailure;
    }
    NavStatus status = m_Search.status;
    if (m_Search.start == m_Search.end)
    {
        path[0] = m_Search.start;
        *count = 1;
    }
    else
    {
        SearchNode* node = nullptr;
        // Runs from the far end, so the furthest polygon the search has a node for wins. With
        // existing path A, B, C, D and nodes for A and B only, the route ends at B.
        for (int i = existingCount - 1; i >= 0 && !node; --i)
            node = m_LargePool.Lookup(existing[i]);
        if (!node)
            return kNavFailure;
        *count = WritePathFrom(node, path, maximum, status);
    }
    std::memset(&m_Search, 0, sizeof(m_Search));
    return kNavSuccess | (status & kNavStatusDetailMask);
}

namespace
{
// Output cursor over the caller's arrays; flags and refs may be null, points may not.
struct NavStraightPathWriter
{
    float* points;
    uint8_t* flags;
    PolygonRef* refs;
    int count;
    int maximum;

    void Write(int index, const float* point, uint8_t flag, PolygonRef ref)
    {
        NavVecCopy(&points[index * 3], point);
        if (flags)
            flags[index] = flag;
        if (refs)
            refs[index] = ref;
    }
    // Appends a funnel corner (or replaces the last one when it is the same
    // point); true when the path is complete.
    bool Corner(const float* point, PolygonRef ref, int type)
    {
        // Flag 2 marks the end of the path and 4 the entry to an off-mesh link. A zero ref occurs
        // only for the end position, since every real portal carries the polygon behind it.
        const uint8_t flag = ref == 0 ? 2 : (type == kNavPolyTypeOffMeshLink ? 4 : 0);
        // Several portals can share one vertex; replacing the entry keeps the point once, with the
        // ref and flag of the latest portal.
        if (count > 0 && NavVecEqual(&points[(count - 1) * 3], point))
        {
            if (flags)
                flags[count - 1] = flag;
            if (refs)
                refs[count - 1] = ref;
            return false;
        }
        Write(count++, point, flag, ref);
        // True also when the buffer has just filled up, and callers tell the two apart by count.
        return flag == 2 || count >= maximum;
    }
};
} // namespace

// Funnel walk: from the apex, a left and a right side are narrowed portal by portal until one
// crosses the other, and the crossed side's point becomes the next corner and the new apex. Points
// are written as triples, the first being startPos with flag 1.
NavStatus NavQuery::BuildStraightPath(const float* startPos, const float* endPos, const PolygonRef* path,
                                      int pathCount, float* points, uint8_t* flags, PolygonRef* refs, int* count,
                                      int maximum) const
{
    *count = 0;
    if (pathCount < 1 || !path || path[0] == 0 || maximum < 1)
        return kNavFailure | kNavInvalidParam;
    NavStraightPathWriter out{points, flags, refs, 0, maximum};
    out.Write(out.count++, startPos, 1, path[0]);
    if (out.count >= maximum)
    {
        *count = out.count;
        return kNavSuccess | kNavBufferTooSmall;
    }
    if (pathCount > 1)
    {
        float apex[3], leftPt[3], rightPt[3];
        NavVecCopy(apex, startPos);
        NavVecCopy(leftPt, startPos);
        NavVecCopy(rightPt, startPos);
        PolygonRef leftRef = path[0], rightRef = path[0];
        int leftType = kNavPolyTypeGround, rightType = kNavPolyTypeGround;
        int leftIndex = 0, rightIndex = 0;
        // A restart at the index of the previous one finds the funnel exactly
        // as it was (broken portals, such as from non-finite vertices) and
        // would repeat for ever: the walk stops and the end is appended.
        int lastRestart = -1;
        for (int i = 0; i < pathCount; ++i)
        {
            float left[3], right[3];
            int type = kNavPolyTypeGround;
            if (i + 1 < pathCount)
            {
                int fromType;
                // The chain is broken between these two polygons, so the path ends at the point of
                // the last connected polygon's boundary nearest the end, and the result is marked
                // partial.
                if (!NavStatusSucceeded(GetPortal(path[i], path[i + 1], left, right, &fromType, &type)))
                {
                    float clamped[3];
                    if (!NavStatusSucceeded(ClampToPolyBoundary(path[i], endPos, clamped)))
                        return kNavFailure | kNavInvalidParam;
                    if (out.count < maximum)
                        out.Write(out.count++, clamped, 0, path[i]);
                    *count = out.count;
                    return kNavSuccess | kNavPartialResult | (out.count >= maximum ? uint32_t(kNavBufferTooSmall) : 0u);
                }
                // A start within 0.001 of the first portal already lies on it, and the sides would
                // have no usable direction from there, so that portal is skipped.
                if (i == 0)
                {
                    float t;
                    if (PointSegmentDistanceSqrXZ(apex, left, right, t) < 1e-6f)
                        continue;
                }
            }
            else
            {
                // The end position acts as a last portal of zero width, which forces any corner
                // still pending to be found.
                NavVecCopy(left, endPos);
                NavVecCopy(right, endPos);
            }
            const PolygonRef nextRef = i + 1 < pathCount ? path[i + 1] : 0;

            if (NavTriArea2D(apex, rightPt, right) <= 0.0f)
            {
                // While apex and side coincide the funnel has no width yet and takes any point.
                // Otherwise the new right point narrows the funnel only if it has not crossed the
                // left side.
                if (NavVecEqual(apex, rightPt) || NavTriArea2D(apex, leftPt, right) > 0.0f)
                {
                    NavVecCopy(rightPt, right);
                    rightRef = nextRef;
                    rightType = type;
                    rightIndex = i;
                }
                else
                {
                    // The right side passed over the left, so the path must bend around the left
                    // point.
                    NavVecCopy(apex, leftPt);
                    if (out.Corner(apex, leftRef, leftType))
                    {
                        *count = out.count;
                        return kNavSuccess | (out.count >= maximum ? uint32_t(kNavBufferTooSmall) : 0u);
                    }
                    NavVecCopy(leftPt, apex);
                    NavVecCopy(rightPt, apex);
                    rightIndex = leftIndex;
                    if (leftIndex <= lastRestart)
                        break;
                    lastRestart = leftIndex;
                    // The walk resumes just after the portal that gave the corner, because later
                    // portals were judged from the old apex. With leftIndex 2 and a crossing found
                    // at 5, the loop's increment makes 3 the next portal.
                    i = leftIndex;
                    continue;
                }
            }
            // Mirror image of the right side, with the signs reversed.
            if (NavTriArea2D(apex, leftPt, left) >= 0.0f)
            {
                if (NavVecEqual(apex, leftPt) || NavTriArea2D(apex, rightPt, left) < 0.0f)
                {
                    NavVecCopy(leftPt, left);
                    leftRef = nextRef;
                    leftType = type;
                    leftIndex = i;
                }
                else
                {
                    NavVecCopy(apex, rightPt);
                    if (out.Corner(apex, rightRef, rightType))
                    {
                        *count = out.count;
                        return kNavSuccess | (out.count >= maximum ? uint32_t(kNavBufferTooSmall) : 0u);
                    }
                    NavVecCopy(leftPt, apex);
                    NavVecCopy(rightPt, apex);
                    leftIndex = rightIndex;
                    if (rightIndex <= lastRestart)
                        break;
                    lastRestart = rightIndex;
                    i = rightIndex;
                    continue;
                }
            }
        }
    }
    // Drops a last corner that equals the end so that the end is written once, with flag 2 and ref
    // 0: start, corner, end-as-corner goes from three points to two and back to three.
    if (out.count > 0 && NavVecEqual(&points[(out.count - 1) * 3], endPos))
        --out.count;
    if (out.count < maximum)
        out.Write(out.count++, endPos, 2, 0);
    *count = out.count;
    return kNavSuccess | (out.count >= maximum ? uint32_t(kNavBufferTooSmall) : 0u);
}
