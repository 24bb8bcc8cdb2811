/*
 * Holds the search storage of a mesh query and answers questions about single polygons, the
 * portals between them and the polygon nearest to a point. References are resolved through the
 * mesh to a tile and polygon, and several methods then try a run-time off-mesh link when that
 * fails. Surface heights go through GetPolygonHeight, which prefers an installed height query over
 * the detail triangles. LocateNearestPolygon hands tiles to ScanTileForNearest, and the two share
 * a running best and a shrinking box. Init has to succeed first, because the other methods use the
 * mesh pointer unchecked.
 */
#include "Runtime/Navigation/MeshRuntime/NavQuery.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"
#include "Runtime/Navigation/MeshRuntime/NavMemory.h"
#include "Runtime/Navigation/MeshRuntime/RuntimeNavMesh.h"

namespace
{
// Stirs high bits into low ones, since the pool keeps just the low bits of the result as a bucket
// number.
uint32_t NavQueryHashRef(uint32_t r)
{
    r += ~(r << 15);
    r ^= (r >> 10);
    r += (r << 3);
    r ^= (r >> 6);
    r += ~(r << 11);
    r ^= (r >> 16);
    return r;
}

// Copies the highest set bit of v - 1 into the bits below it, then adds one. 250 becomes 249,
// fills to 255 and gives 256; 256 stays 256 thanks to the first decrement. Zero wraps round and
// comes back as zero.
uint32_t NavQueryNextPow2(uint32_t v)
{
    v--;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

void NavQueryPolyVerts(const NavMeshTile* tile, const NavMeshPoly* poly, float* verts)
{
    for (int i = 0; i < poly->vertexCount; ++i)
        NavVecCopy(&verts[i * 3], &tile->vertices[poly->vertices[i] * 3]);
}
} // namespace

// ---- Node pool and heap ----

bool SearchNodePool::Init(int capacity, int bucketCount)
{
    // Earlier arrays go first, so a repeated Init does not leak them and a refused one leaves the
    // pool empty.
    Release();
    // Indices are 16-bit and 0xFFFF ends a chain, so the capacity must stay below that value. The
    // bucket count also has to be a power of two, because lookups mask the hash with the count
    // minus one: 32 buckets give the mask 31.
    if (capacity <= 0 || capacity >= 65535 || bucketCount <= 0)
        return false;
    m_Nodes = static_cast<SearchNode*>(NavMemAlloc(sizeof(SearchNode) * size_t(capacity)));
    m_Next = static_cast<uint16_t*>(NavMemAlloc(sizeof(uint16_t) * size_t(capacity)));
    m_Buckets = static_cast<uint16_t*>(NavMemAlloc(sizeof(uint16_t) * size_t(bucketCount)));
    if (!m_Nodes || !m_Next || !m_Buckets)
    {
        Release();
        return false;
    }
    std::memset(m_Nodes, 0, sizeof(SearchNode) * size_t(capacity));
    std::memset(m_Next, 0xFF, sizeof(uint16_t) * size_t(capacity));
    m_Capacity = capacity;
    m_BucketCount = bucketCount;
    Clear();
    return true;
}

void SearchNodePool::Release()
{
    NavMemFree(m_Nodes);
    NavMemFree(m_Next);
    NavMemFree(m_Buckets);
    m_Nodes = nullptr;
    m_Next = nullptr;
    m_Buckets = nullptr;
    m_Capacity = m_BucketCount = m_Count = 0;
}

// Forgets the nodes by emptying the buckets alone. Old chain links stay behind, which is enough
// because Acquire rewrites m_Next before a slot can be reached again. Node pointers handed out
// earlier are stale afterwards.
void SearchNodePool::Clear()
{
    if (m_Buckets)
        std::memset(m_Buckets, 0xFF, sizeof(uint16_t) * size_t(m_BucketCount));
    m_Count = 0;
}

// Walks one bucket chain and never adds a node, so null means the polygon has had no node since
// the last Clear.
SearchNode* SearchNodePool::Lookup(PolygonRef reference) const
{
    if (!m_Buckets)
        return nullptr;
    const uint32_t bucket = NavQueryHashRef(reference) & uint32_t(m_BucketCount - 1);
    for (uint16_t i = m_Buckets[bucket]; i != 0xFFFF; i = m_Next[i])
        if (m_Nodes[i].reference == reference)
            return &m_Nodes[i];
    return nullptr;
}

// An existing node comes back with its cost, parent and flags intact; a new one has them zeroed
// and is neither open nor closed. The position of a new node keeps whatever the slot held, so the
// caller has to fill it in. Null means the pool is full or not initialised.
SearchNode* SearchNodePool::Acquire(PolygonRef reference)
{
    if (!m_Buckets)
        return nullptr;
    const uint32_t bucket = NavQueryHashRef(reference) & uint32_t(m_BucketCount - 1);
    for (uint16_t i = m_Buckets[bucket]; i != 0xFFFF; i = m_Next[i])
        if (m_Nodes[i].reference == reference)
            return &m_Nodes[i];
    if (m_Count >= m_Capacity)
        return nullptr;
    const uint16_t index = uint16_t(m_Count++);
    SearchNode& node = m_Nodes[index];
    node.cost = 0.0f;
    node.total = 0.0f;
    node.parentAndFlags = 0;
    node.reference = reference;
    // The old chain head must be saved in m_Next before the bucket is overwritten, or the rest of
    // the chain would be lost.
    m_Next[index] = m_Buckets[bucket];
    m_Buckets[bucket] = index;
    return &node;
}

bool SearchNodeHeap::Init(int capacity)
{
    Release();
    // One slot more than the capacity, to match Push, which still accepts a node when the count
    // equals the capacity.
    m_Heap = static_cast<SearchNode**>(NavMemAlloc(sizeof(SearchNode*) * size_t(capacity + 1)));
    if (!m_Heap)
        return false;
    m_Capacity = capacity;
    m_Count = 0;
    return true;
}

void SearchNodeHeap::Release()
{
    NavMemFree(m_Heap);
    m_Heap = nullptr;
    m_Capacity = m_Count = 0;
}

// Moves a hole up from index, pulling larger parents down into it, and stores the node where it
// stops. With totals 5 in slot 0 and 9 in slot 1, a node of total 3 starting at slot 3 pushes 9 to
// slot 3 and 5 to slot 1, then lands in slot 0.
void SearchNodeHeap::SiftUp(int index, SearchNode* node)
{
    while (index > 0)
    {
        const int parent = (index - 1) / 2;
        if (m_Heap[parent]->total > node->total)
        {
            m_Heap[index] = m_Heap[parent];
            index = parent;
        }
        else
            break;
    }
    m_Heap[index] = node;
}

// Sinks the hole to a leaf by raising the smaller child at each level, without comparing against
// the node. The closing SiftUp then lifts the node to its proper height, so the order holds only
// once that call is done.
void SearchNodeHeap::SiftDown(int index, SearchNode* node)
{
    int child = 2 * index + 1;
    while (child < m_Count)
    {
        if (child + 1 < m_Count && m_Heap[child]->total > m_Heap[child + 1]->total)
            ++child;
        m_Heap[index] = m_Heap[child];
        index = child;
        child = 2 * index + 1;
    }
    SiftUp(index, node);
}

void SearchNodeHeap::Push(SearchNode* node)
{
    // A node that finds no slot left is dropped without a report.
    if (m_Count > m_Capacity)
        return;
    ++m_Count;
    SiftUp(m_Count - 1, node);
}

SearchNode* SearchNodeHeap::Pop()
{
    if (m_Count == 0)
        return nullptr;
    SearchNode* top = m_Heap[0];
    // The count drops first, so m_Heap[m_Count] is the last entry, which then refills the hole at
    // the root.
    --m_Count;
    if (m_Count > 0)
        SiftDown(0, m_Heap[m_Count]);
    return top;
}

// Restores the order after a node's total has gone down. Nodes move only towards the root here, so
// a raised total is not covered. The slot is found by a linear scan, and a node outside the heap
// is ignored.
void SearchNodeHeap::Modify(SearchNode* node)
{
    for (int i = 0; i < m_Count; ++i)
        if (m_Heap[i] == node)
        {
            SiftUp(i, node);
            return;
        }
}

// ---- Query object ----

NavQuery* NavQuery::Create(const RuntimeNavMesh* mesh, int nodeCount)
{
    // The object is built in place in memory from NavMemAlloc, so it has to go back through
    // Destroy and not through delete.
    void* block = NavMemAlloc(sizeof(NavQuery));
    if (!block)
        return nullptr;
    NavQuery* query = new (block) NavQuery();
    // Init can fail with part of the storage already allocated; Destroy runs the destructor, which
    // releases that part too.
    if (NavStatusFailed(query->Init(mesh, nodeCount)))
    {
        Destroy(query);
        return nullptr;
    }
    return query;
}

void NavQuery::Destroy(NavQuery* query)
{
    if (!query)
        return;
    query->~NavQuery();
    NavMemFree(query);
}

// Frees the search storage alone. The mesh and the height query are borrowed and left untouched.
NavQuery::~NavQuery()
{
    m_SmallPool.Release();
    m_LargePool.Release();
    m_Heap.Release();
}

NavStatus NavQuery::Init(const RuntimeNavMesh* mesh, int nodeCount)
{
    m_Mesh = mesh;
    // A bytewise clear, so SearchState must stay a plain struct without members that need
    // construction.
    std::memset(&m_Search, 0, sizeof(m_Search));
    if (!m_SmallPool.Init(64, 32))
        return kNavFailure | kNavOutOfMemory;
    m_LargePool.Release();
    m_Heap.Release();
    // Zero nodes is a valid request: the query then has its small pool, while the large pool and
    // the heap stay empty.
    if (nodeCount <= 0)
        return kNavSuccess;
    if (nodeCount >= 65535)
        return kNavFailure | kNavInvalidParam;
    // Aims at about four nodes per bucket: 2048 nodes give 512 buckets, and 1000 give 250, rounded
    // up to 256.
    if (!m_LargePool.Init(nodeCount, int(NavQueryNextPow2(uint32_t(nodeCount / 4)))) || !m_Heap.Init(nodeCount))
        return kNavFailure | kNavOutOfMemory;
    return kNavSuccess;
}

bool NavQuery::IsPolygonUsable(PolygonRef reference, const NavQueryFilter& filter) const
{
    const NavMeshTile* tile;
    const NavMeshPoly* poly;
    if (NavStatusSucceeded(m_Mesh->GetTileAndPoly(reference, &tile, &poly)))
        return filter.Passes(poly->flags);
    // For a run-time link the area number picks the mask bit: area 5 tests 1 << 5, that is 32. A
    // negative firstLink also makes the link unusable.
    if (const DynamicOffMeshLink* link = m_Mesh->GetDynamicOffMeshLink(reference))
        return (filter.includeMask & (1u << (link->area & 31))) != 0 && link->firstLink >= 0;
    return false;
}

// A link's own override comes before the filter's area cost. The value -1.0 marks a link without
// one, so an override of 0 still counts. A reference that resolves to nothing costs FLT_MAX.
float NavQuery::GetAreaCost(const RuntimeNavMesh* mesh, const NavQueryFilter& filter, PolygonRef reference)
{
    const NavMeshTile* tile;
    const NavMeshPoly* poly;
    if (NavStatusSucceeded(mesh->GetTileAndPoly(reference, &tile, &poly)))
    {
        if (poly->IsOffMeshLink())
        {
            const StaticOffMeshLink* link;
            if (mesh->GetStaticOffMeshLink(reference, &link, nullptr) && link->costOverride != -1.0f)
                return link->costOverride;
        }
        return filter.areaCosts[poly->GetArea() & 31];
    }
    if (const DynamicOffMeshLink* link = mesh->GetDynamicOffMeshLink(reference))
        return link->costOverride != -1.0f ? link->costOverride : filter.areaCosts[link->area & 31];
    return FLT_MAX;
}

// A reference that does not resolve to a tile polygon yields 0xFFFF, so that value is no proof
// that the polygon exists.
uint32_t NavQuery::GetPolygonFlags(PolygonRef reference) const
{
    const NavMeshTile* tile;
    const NavMeshPoly* poly;
    if (!NavStatusSucceeded(m_Mesh->GetTileAndPoly(reference, &tile, &poly)))
        return 0xFFFF;
    return poly->flags;
}

// Finds the closest point in plan view, then takes y from the surface. Expects a ground polygon;
// both callers deal with off-mesh links beforehand. When no height source answers, y stays that of
// the position or of the interpolated edge point.
bool NavQuery::ProjectToGroundPoly(const NavMeshTile* tile, const NavMeshPoly* poly, PolygonRef reference,
                                   const float* position, float* closest) const
{
    float verts[kNavMaxPolyVerts * 3], dist[kNavMaxPolyVerts], frac[kNavMaxPolyVerts];
    NavQueryPolyVerts(tile, poly, verts);
    const int nv = poly->vertexCount;
    if (PointInPolyEdgeDistances2D(position, verts, nv, dist, frac))
        NavVecCopy(closest, position);
    else
    {
        // The nearest edge wins, the lowest index on a tie. Edge best runs to vertex best + 1, and
        // the modulo closes the ring: in a quad, edge 3 ends at vertex 0.
        int best = 0;
        for (int i = 1; i < nv; ++i)
            if (dist[i] < dist[best])
                best = i;
        NavVecLerp(closest, &verts[best * 3], &verts[((best + 1) % nv) * 3], frac[best]);
    }
    float h;
    // Without a height query this fails on polygon-surface tiles, because SampleDetailHeight
    // refuses them; the fan below covers that case.
    if (NavStatusSucceeded(GetPolygonHeight(reference, closest, &h)))
        closest[1] = h;
    else if ((tile->header->flags & kNavTileFlagPolygonSurface) &&
             NavStatusSucceeded(SamplePolyFanHeight(tile, poly, closest, &h)))
        closest[1] = h;
    return true;
}

NavStatus NavQuery::ClosestPointOnPolygon(PolygonRef reference, const float* position, float* closest) const
{
    const NavMeshTile* tile;
    const NavMeshPoly* poly;
    if (!NavStatusSucceeded(m_Mesh->GetTileAndPoly(reference, &tile, &poly)))
        return kNavFailure | kNavInvalidParam;
    if (poly->IsOffMeshLink())
    {
        // A link has no surface, so the result snaps to the nearer end in 3D, the second end when
        // both are equally far.
        const float* v0 = &tile->vertices[poly->vertices[0] * 3];
        const float* v1 = &tile->vertices[poly->vertices[1] * 3];
        NavVecCopy(closest, NavVecDistSqr(position, v0) < NavVecDistSqr(position, v1) ? v0 : v1);
        return kNavSuccess;
    }
    ProjectToGroundPoly(tile, poly, reference, position, closest);
    return kNavSuccess;
}

// Unlike ClosestPointOnPolygon, this samples no height: an inside point is copied whole, and an
// outside one takes its y from the edge.
NavStatus NavQuery::ClampToPolyBoundary(PolygonRef reference, const float* position, float* closest) const
{
    const NavMeshTile* tile;
    const NavMeshPoly* poly;
    if (!NavStatusSucceeded(m_Mesh->GetTileAndPoly(reference, &tile, &poly)))
        return kNavFailure | kNavInvalidParam;
    float verts[kNavMaxPolyVerts * 3], dist[kNavMaxPolyVerts], frac[kNavMaxPolyVerts];
    // A link is handled as a polygon of two vertices, so the same edge code runs along its
    // segment.
    const int nv = poly->IsOffMeshLink() ? 2 : poly->vertexCount;
    for (int i = 0; i < nv; ++i)
        NavVecCopy(&verts[i * 3], &tile->vertices[poly->vertices[i] * 3]);
    if (PointInPolyEdgeDistances2D(position, verts, nv, dist, frac))
        NavVecCopy(closest, position);
    else
    {
        int best = 0;
        for (int i = 1; i < nv; ++i)
            if (dist[i] < dist[best])
                best = i;
        NavVecLerp(closest, &verts[best * 3], &verts[((best + 1) % nv) * 3], frac[best]);
    }
    return kNavSuccess;
}

NavStatus NavQuery::SampleDetailHeight(const NavMeshTile* tile, const NavMeshPoly* poly, const float* position,
                                       float* height) const
{
    if (tile->header->flags & kNavTileFlagPolygonSurface)
        return kNavFailure;
    // Detail meshes run parallel to the polygons, so the pointer difference is the index. It is
    // valid only if poly lies in this tile's own array.
    const DetailSubMesh& sub = tile->detailMeshes[poly - tile->polygons];
    for (int t = 0; t < sub.triangleCount; ++t)
    {
        const uint16_t* tri = &tile->detailTriangles[(sub.firstTriangle + t) * 4];
        const float* v[3];
        // Indices below vertexCount name the polygon's own corners, higher ones the extra detail
        // vertices. With 4 corners and firstVertex 100, index 5 reads detail vertex 101. Triangles
        // are four values apart, of which three are read.
        for (int k = 0; k < 3; ++k)
            v[k] = tri[k] < poly->vertexCount
                       ? &tile->vertices[poly->vertices[tri[k]] * 3]
                       : &tile->detailVertices[(sub.firstVertex + tri[k] - poly->vertexCount) * 3];
        float h;
        if (HeightOnTriangle(position, v[0], v[1], v[2], h))
        {
            if (height)
                *height = h;
            return kNavSuccess;
        }
    }
    return kNavFailure | kNavInvalidParam;
}

// Splits the polygon into triangles around vertex 0, so a quad gives 0-1-2 and 0-2-3. The first
// triangle that holds the point sets the height.
NavStatus NavQuery::SamplePolyFanHeight(const NavMeshTile* tile, const NavMeshPoly* poly, const float* position,
                                        float* height) const
{
    const float* v0 = &tile->vertices[poly->vertices[0] * 3];
    for (int i = 2; i < poly->vertexCount; ++i)
    {
        float h;
        if (HeightOnTriangle(position, v0, &tile->vertices[poly->vertices[i - 1] * 3],
                             &tile->vertices[poly->vertices[i] * 3], h))
        {
            if (height)
                *height = h;
            return kNavSuccess;
        }
    }
    return kNavFailure;
}

NavStatus NavQuery::GetPolygonHeight(PolygonRef reference, const float* position, float* height) const
{
    const NavMeshTile* tile;
    const NavMeshPoly* poly;
    if (!NavStatusSucceeded(m_Mesh->GetTileAndPoly(reference, &tile, &poly)))
        return kNavFailure | kNavInvalidParam;
    if (poly->IsOffMeshLink())
    {
        const float* v0 = &tile->vertices[poly->vertices[0] * 3];
        const float* v1 = &tile->vertices[poly->vertices[1] * 3];
        const float d0 = NavVecDist(position, v0), d1 = NavVecDist(position, v1);
        // Blends by distance to the two ends: heights 0 and 10 at distances 1 and 3 give 10 * 1 /
        // 4 = 2.5. The sum is tested first to avoid dividing by zero.
        if (height)
            *height = d0 + d1 > 0.0f ? v0[1] + (v1[1] - v0[1]) * d0 / (d0 + d1) : v0[1];
        return kNavSuccess;
    }
    if (m_HeightQuery)
    {
        // The local keeps the caller's height unchanged on failure. A failed height query is final
        // here; the detail triangles are not tried after it.
        float h = 0.0f;
        const NavStatus status = m_HeightQuery->GetHeight(tile, poly, position, &h);
        if (height && NavStatusSucceeded(status))
            *height = h;
        return status;
    }
    return SampleDetailHeight(tile, poly, position, height);
}

NavStatus NavQuery::GetPortalEdge(PolygonRef from, const NavMeshTile* fromTile, const NavMeshPoly* fromPoly,
                                  PolygonRef to, const NavMeshTile* toTile, const NavMeshPoly* toPoly, float* left,
                                  float* right) const
{
    if (fromPoly && toPoly)
    {
        // The first link to the target is taken, even if the chain holds several.
        const PolyLink* link = nullptr;
        for (uint32_t i = fromPoly->firstLink; i != 0xFFFFFFFFu; i = fromTile->links[i].next)
            if (fromTile->links[i].target == to)
            {
                link = &fromTile->links[i];
                break;
            }
        if (!link)
            return kNavFailure | kNavInvalidParam;
        if (fromPoly->IsOffMeshLink())
        {
            const float* v = &fromTile->vertices[fromPoly->vertices[link->edge & 1] * 3];
            NavVecCopy(left, v);
            NavVecCopy(right, v);
            return kNavSuccess;
        }
        if (toPoly->IsOffMeshLink())
        {
            // The forward link's edge belongs to the ground polygon, so the end of the off-mesh
            // link has to be read from its own link back. Without such a link there is no portal.
            for (uint32_t i = toPoly->firstLink; i != 0xFFFFFFFFu; i = toTile->links[i].next)
                if (toTile->links[i].target == from)
                {
                    const float* v = &toTile->vertices[toPoly->vertices[toTile->links[i].edge & 1] * 3];
                    NavVecCopy(left, v);
                    NavVecCopy(right, v);
                    return kNavSuccess;
                }
            return kNavFailure | kNavInvalidParam;
        }
        const int nv = fromPoly->vertexCount;
        if (link->edge >= nv)
            return kNavFailure | kNavInvalidParam;
        const float* va = &fromTile->vertices[fromPoly->vertices[link->edge] * 3];
        const float* vb = &fromTile->vertices[fromPoly->vertices[(link->edge + 1) % nv] * 3];
        NavVecCopy(left, va);
        NavVecCopy(right, vb);
        // A link across tiles may open just part of the edge, stored as bytes from 0 to 255.
        // Limits 51 and 204 scale to about 0.2 and 0.8, so the portal covers the middle of the
        // edge.
        if (link->side != kNavInsideTile && !(link->portalMin == 0 && link->portalMax == 255))
        {
            float tmin = link->portalMin * 0.003921569f, tmax = link->portalMax * 0.003921569f;
            tmin = tmin < 0.0f ? 0.0f : tmin;
            tmax = tmax > 1.0f ? 1.0f : tmax;
            NavVecLerp(left, va, vb, tmin);
            NavVecLerp(right, va, vb, tmax);
        }
        return kNavSuccess;
    }
    // One side is a run-time link: its extra link names the end it enters or leaves by.
    for (const PolyLink* l = m_Mesh->GetFirstExtraLink(fromTile, from); l; l = m_Mesh->GetNextExtraLink(fromTile, l))
    {
        if (l->target != to)
            continue;
        // A null fromPoly means the path is leaving the run-time link; otherwise it is entering
        // one, and the target names it.
        const DynamicOffMeshLink* link = m_Mesh->GetDynamicOffMeshLink(fromPoly ? to : from);
        if (!link)
            return kNavFailure;
        const float* v = l->edge == 0 ? link->askedStart : link->askedEnd;
        NavVecCopy(left, v);
        NavVecCopy(right, v);
        return kNavSuccess;
    }
    return kNavFailure;
}

NavStatus NavQuery::GetPortal(PolygonRef from, PolygonRef to, float* left, float* right, int* fromType,
                              int* toType) const
{
    const NavMeshTile *fromTile = nullptr, *toTile = nullptr;
    const NavMeshPoly *fromPoly = nullptr, *toPoly = nullptr;
    if (!NavStatusSucceeded(m_Mesh->GetTileAndPoly(from, &fromTile, &fromPoly)))
    {
        // Null marks a run-time link for GetPortalEdge, whatever the failed call left here. The
        // tile is still needed, as the extra links are looked up through it.
        fromPoly = nullptr;
        fromTile = m_Mesh->ResolveTile(from);
        if (!fromTile || !fromTile->header)
            return kNavFailure | kNavInvalidParam;
    }
    if (!NavStatusSucceeded(m_Mesh->GetTileAndPoly(to, &toTile, &toPoly)))
    {
        toPoly = nullptr;
        toTile = m_Mesh->ResolveTile(to);
        if (!toTile || !toTile->header)
            return kNavFailure | kNavInvalidParam;
    }
    if (fromType)
        *fromType = fromPoly ? fromPoly->GetType() : kNavPolyTypeOffMeshLink;
    if (toType)
        *toType = toPoly ? toPoly->GetType() : kNavPolyTypeOffMeshLink;
    return GetPortalEdge(from, fromTile, fromPoly, to, toTile, toPoly, left, right);
}

void NavQuery::ScanTileForNearest(const NavMeshTile* tile, const float* centre, float* boxMin, float* boxMax,
                                  const NavQueryFilter& filter, PolygonRef& best, float& bestDist,
                                  float* nearest) const
{
    const NavMeshTileHeader* h = tile->header;
    // References are formed by OR-ing the polygon index into the tile reference, which relies on
    // its low bits being clear.
    const PolygonRef base = m_Mesh->GetTileReference(tile);
    auto visit = [&](int index) {
        const NavMeshPoly* poly = &tile->polygons[index];
        if (poly->IsOffMeshLink() || !filter.Passes(poly->flags))
            return;
        float point[3];
        ProjectToGroundPoly(tile, poly, base | uint32_t(index), centre, point);
        const float d = NavVecDistSqr(centre, point);
        // The strict comparison keeps the first polygon found on a tie, so the order in which
        // tiles are scanned matters.
        if (d < bestDist)
        {
            bestDist = d;
            best = base | uint32_t(index);
            NavVecCopy(nearest, point);
        }
    };
    if (tile->tree)
    {
        uint16_t qmin[3], qmax[3];
        for (int k = 0; k < 3; ++k)
        {
            // Clamping to the tile bounds first keeps a huge or infinite box from overflowing the
            // integer conversion.
            const float lo = boxMin[k] < h->boundsMin[k] ? h->boundsMin[k] : (boxMin[k] > h->boundsMax[k] ? h->boundsMax[k] : boxMin[k]);
            const float hi = boxMax[k] < h->boundsMin[k] ? h->boundsMin[k] : (boxMax[k] > h->boundsMax[k] ? h->boundsMax[k] : boxMax[k]);
            // Rounds outwards so that truncation cannot lose a touching node: a scaled 7.6 becomes
            // 6 as a minimum and 9 as a maximum.
            qmin[k] = uint16_t(int(h->quantFactor * (lo - h->boundsMin[k]))) & 0xFFFE;
            qmax[k] = uint16_t(int(h->quantFactor * (hi - h->boundsMin[k]) + 1)) | 1;
        }
        int i = 0;
        while (i < h->treeNodeCount)
        {
            const BoundsTreeNode& node = tile->tree[i];
            const bool overlap = node.minimum[0] <= qmax[0] && node.maximum[0] >= qmin[0] &&
                                 node.minimum[1] <= qmax[1] && node.maximum[1] >= qmin[1] &&
                                 node.minimum[2] <= qmax[2] && node.maximum[2] >= qmin[2];
            const bool leaf = node.value >= 0;
            if (leaf && overlap)
                visit(node.value);
            // Nodes are stored parent first. A missed inner node holds the negated size of its
            // subtree, so -5 jumps five entries ahead; otherwise the walk steps to the next entry.
            if (overlap || leaf)
                ++i;
            else
                i += -node.value;
        }
    }
    else
    {
        for (int i = 0; i < h->polygonCount; ++i)
            visit(i);
    }
    // Nothing farther than the best hit can win, so the box closes in to that distance on each
    // side. It never grows, and later tiles are tested against the smaller box.
    if (best)
    {
        const float r = std::sqrt(bestDist);
        for (int k = 0; k < 3; ++k)
        {
            if (centre[k] - r > boxMin[k])
                boxMin[k] = centre[k] - r;
            if (centre[k] + r < boxMax[k])
                boxMax[k] = centre[k] + r;
        }
    }
}

PolygonRef NavQuery::LocateNearestPolygon(const float* centre, const float* halfExtents, const NavQueryFilter& filter,
                                          float* nearest) const
{
    float boxMin[3], boxMax[3], point[3] = {0, 0, 0};
    NavVecSub(boxMin, centre, halfExtents);
    NavVecAdd(boxMax, centre, halfExtents);
    PolygonRef best = 0;
    float bestDist = FLT_MAX;
    if (m_Mesh->GetSlotCount() == 0)
        return 0;
    int cx, cy;
    // The centre's own column goes first, because an early close hit shrinks the box before its
    // corners are turned into columns below.
    m_Mesh->GetTileCoords(centre, cx, cy);
    NavMeshTile* tiles[32];
    int n = m_Mesh->GetColumnTiles(cx, cy, tiles, 32);
    for (int i = 0; i < n; ++i)
        ScanTileForNearest(tiles[i], centre, boxMin, boxMax, filter, best, bestDist, point);
    int x0, y0, x1, y1;
    m_Mesh->GetTileCoords(boxMin, x0, y0);
    m_Mesh->GetTileCoords(boxMax, x1, y1);
    if (!(x0 == x1 && y0 == y1))
    {
        // A box wider than the mesh (huge or infinite extents) only walks
        // the columns that can hold tiles, in the same row order.
        int64_t bx0 = x0, by0 = y0, bx1 = x1, by1 = y1;
        if (double(bx1 - bx0 + 1) * double(by1 - by0 + 1) > double(m_Mesh->GetSlotCount()))
        {
            int tx0 = 1, ty0 = 1, tx1 = 0, ty1 = 0;
            // If the bounds are not available, the limits 1 and 0 make the x range empty and the
            // loops do nothing.
            if (!m_Mesh->GetLiveGridBounds(tx0, ty0, tx1, ty1))
                tx0 = 1, tx1 = 0;
            bx0 = bx0 > tx0 ? bx0 : tx0;
            by0 = by0 > ty0 ? by0 : ty0;
            bx1 = bx1 < tx1 ? bx1 : tx1;
            by1 = by1 < ty1 ? by1 : ty1;
        }
        for (int64_t y = by0; y <= by1; ++y)
            for (int64_t x = bx0; x <= bx1; ++x)
            {
                if (x == cx && y == cy)
                    continue;
                n = m_Mesh->GetColumnTiles(int(x), int(y), tiles, 32);
                for (int i = 0; i < n; ++i)
                    ScanTileForNearest(tiles[i], centre, boxMin, boxMax, filter, best, bestDist, point);
            }
    }
    // With no polygon found this writes the origin, so callers must check the returned reference
    // for zero. A mesh without slots returns earlier and leaves the output alone.
    if (nearest)
        NavVecCopy(nearest, point);
    return best;
}
