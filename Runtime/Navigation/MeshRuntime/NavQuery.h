/*
 * Declares the mesh query together with its polygon filter, node pool and open-list heap. The pool
 * owns the nodes and finds them by polygon reference, while the heap holds bare pointers to nodes
 * and orders them by total. NavQuery owns two pools and one heap, and borrows the mesh and an
 * optional height query. A path search is split into begin, continue and finish calls, with its
 * state kept in the query between them. Objects are made with Create and ended with Destroy.
 */
#pragma once

#include <cstdint>

#include "Runtime/Navigation/MeshRuntime/NavMeshTypes.h"

class RuntimeNavMesh;

// The surface height under a point for one polygon, installed by the owner
// of a mesh that carries a finer height mesh than the detail triangles.
class NavHeightQuery
{
public:
    // Virtual so that an implementation can be deleted through this base.
    virtual ~NavHeightQuery() {}
    // Callers use the height only when the status is a success, and pass a failure on unchanged.
    virtual NavStatus GetHeight(const NavMeshTile* tile, const NavMeshPoly* poly, const float* position,
                                float* height) const = 0;
};

// 32 area costs per unit length, then the include mask: a polygon passes
// when its flags share a bit with the mask.
struct NavQueryFilter
{
    // Looked up with area & 31, so the table must keep at least 32 entries.
    float areaCosts[kNavAreaCount];
    uint32_t includeMask;

    void SetDefaults()
    {
        for (int i = 0; i < kNavAreaCount; ++i)
            areaCosts[i] = 1.0f;
        includeMask = 0xFFFFFFFFu;
    }
    // One shared bit is enough: mask 6 passes flags 2 but not 1. A polygon with no flags fails
    // even under the default mask.
    bool Passes(uint32_t flags) const { return (includeMask & flags) != 0; }
};

// Splits one 32-bit word: the low 30 bits hold the parent index, the top two hold the open and
// closed marks. The three masks must not overlap.
enum : uint32_t
{
    kSearchNodeParentMask = 0x3FFFFFFFu,
    kSearchNodeOpen = 0x40000000u,
    kSearchNodeClosed = 0x80000000u,
};

// Nodes live in a SearchNodePool array and are linked by index, not by pointer. Pool memory is
// zeroed as raw bytes, so the struct has to stay plain data.
struct SearchNode
{
    float position[3];
    float cost;
    float total;
    uint32_t parentAndFlags;
    PolygonRef reference;

    uint32_t Parent() const { return parentAndFlags & kSearchNodeParentMask; }
    // Replaces the index and keeps the open and closed bits, so a node can get a new parent
    // without changing its state.
    void SetParent(uint32_t p) { parentAndFlags = (parentAndFlags & ~kSearchNodeParentMask) | (p & kSearchNodeParentMask); }
    bool IsOpen() const { return (parentAndFlags & kSearchNodeOpen) != 0; }
    bool IsClosed() const { return (parentAndFlags & kSearchNodeClosed) != 0; }
};

// Search nodes hashed by polygon reference; indices are 16-bit.
class SearchNodePool
{
public:
    // Sets aside all storage at once. The arrays never grow, so node pointers stay put until the
    // next Init or Release.
    bool Init(int capacity, int bucketCount);
    void Release();
    void Clear();
    SearchNode* Acquire(PolygonRef reference);
    SearchNode* Lookup(PolygonRef reference) const;
    // Parent links are pool index + 1; 0 means none.
    uint32_t IndexOf(const SearchNode* node) const { return node ? uint32_t(node - m_Nodes) + 1 : 0; }
    // Undoes IndexOf: slot 0 is stored as 1, and 0 gives null. The index is not checked against
    // the count, so it must come from this pool.
    SearchNode* AtIndex(uint32_t index) const { return index ? &m_Nodes[index - 1] : nullptr; }
    int GetCapacity() const { return m_Capacity; }
    int GetCount() const { return m_Count; }

private:
    // The three arrays are owned, yet there is no destructor, so the holder must call Release. A
    // copied pool would share them.
    SearchNode* m_Nodes = nullptr;
    // Holds the first node index of each chain, or 0xFFFF for an empty bucket.
    uint16_t* m_Buckets = nullptr;
    // Runs parallel to m_Nodes and gives the next index in the same chain, with 0xFFFF at the end.
    uint16_t* m_Next = nullptr;
    int m_Capacity = 0;
    int m_BucketCount = 0;
    int m_Count = 0;
};

// Binary min-heap on node totals.
class SearchNodeHeap
{
public:
    bool Init(int capacity);
    void Release();
    // Drops the entries but keeps the storage; the nodes themselves belong to a pool and are not
    // touched.
    void Clear() { m_Count = 0; }
    void Push(SearchNode* node);
    SearchNode* Pop();
    // Must follow a lowered total on a node already in the heap; Pop could otherwise return a node
    // that is not the smallest.
    void Modify(SearchNode* node);
    bool Empty() const { return m_Count == 0; }
    int GetCount() const { return m_Count; }

private:
    void SiftUp(int index, SearchNode* node);
    void SiftDown(int index, SearchNode* node);

    // The children of slot i sit at 2i + 1 and 2i + 2, so slot 0 holds the smallest total.
    SearchNode** m_Heap = nullptr;
    int m_Capacity = 0;
    int m_Count = 0;
};

// Searches and per-polygon questions over one mesh; used by one thread at a
// time. Search memory is allocated once at Init.
class NavQuery
{
public:
    static NavQuery* Create(const RuntimeNavMesh* mesh, int nodeCount);
    static void Destroy(NavQuery* query);
    NavStatus Init(const RuntimeNavMesh* mesh, int nodeCount);

    const RuntimeNavMesh* GetMesh() const { return m_Mesh; }
    // The pointer is kept without ownership, so the object must outlive its use here. Null goes
    // back to the detail triangles.
    void SetHeightQuery(const NavHeightQuery* heightQuery) { m_HeightQuery = heightQuery; }
    const NavHeightQuery* GetHeightQuery() const { return m_HeightQuery; }

    // Per-polygon questions.
    bool IsPolygonUsable(PolygonRef reference, const NavQueryFilter& filter) const;
    // Static because it needs just the mesh and the filter, not any search state.
    static float GetAreaCost(const RuntimeNavMesh* mesh, const NavQueryFilter& filter, PolygonRef reference);
    uint32_t GetPolygonFlags(PolygonRef reference) const;
    NavStatus ClosestPointOnPolygon(PolygonRef reference, const float* position, float* closest) const;
    NavStatus ClampToPolyBoundary(PolygonRef reference, const float* position, float* closest) const;
    NavStatus GetPolygonHeight(PolygonRef reference, const float* position, float* height) const;
    NavStatus GetPortal(PolygonRef from, PolygonRef to, float* left, float* right, int* fromType, int* toType) const;
    PolygonRef LocateNearestPolygon(const float* centre, const float* halfExtents, const NavQueryFilter& filter,
                                    float* nearest) const;

    // Path search and corners (NavPathSearch.cpp).
    NavStatus BeginPathSearch(PolygonRef start, PolygonRef end, const float* startPos, const float* endPos,
                              const NavQueryFilter* filter);
    NavStatus ContinuePathSearch(int maxIterations, int* doneIterations);
    NavStatus FinishPathSearch(PolygonRef* path, int* count, int maximum);
    NavStatus FinishPartialPathSearch(const PolygonRef* existing, int existingCount, PolygonRef* path, int* count,
                                      int maximum);
    NavStatus BuildStraightPath(const float* startPos, const float* endPos, const PolygonRef* path, int pathCount,
                                float* points, uint8_t* flags, PolygonRef* refs, int* count, int maximum) const;

    // Surface queries (NavSurfaceQueries.cpp).
    NavStatus CastRay(PolygonRef start, const float* startPos, const float* endPos, const NavQueryFilter& filter,
                      float* hitFraction, float* hitNormal, uint32_t* blockingFlags, float* cost,
                      float* hitHeight) const;
    NavStatus CastRayCollectPolys(PolygonRef start, const float* startPos, const float* endPos,
                                  const NavQueryFilter& filter, float* hitFraction, float* hitPosition,
                                  float* hitNormal, PolygonRef* polys, int* count, int maximum) const;
    NavStatus SlideAlongSurface(PolygonRef start, const float* startPos, const float* targetPos,
                                const NavQueryFilter& filter, float* outPos, PolygonRef* visited, int* count,
                                int maximum);
    NavStatus CollectLocalPolygons(PolygonRef start, const float* centre, float radius, const NavQueryFilter& filter,
                                   PolygonRef* refs, PolygonRef* parents, int* count, int maximum);
    NavStatus GetPolygonEdges(PolygonRef reference, const NavQueryFilter& filter, float* segments,
                              PolygonRef* neighbours, int* count, int maximum) const;
    bool GetPolyEdge(PolygonRef reference, int edge, float* start, float* end) const;
    NavStatus FindClosestEdge(PolygonRef start, const float* position, const NavQueryFilter& filter,
                              uint32_t* blockingFlags, float* normal, float* hitPosition);

    // The search state, read by tests and the path request queue.
    NavStatus GetSearchStatus() const { return m_Search.status; }
    const SearchNodePool& GetLargePool() const { return m_LargePool; }

private:
    // Private constructor and destructor force creation through Create and Destroy, which pair the
    // custom allocation with its matching free.
    NavQuery() = default;
    ~NavQuery();
    void ExpandSearchNode(const PolyLink* link, PolygonRef parent, PolygonRef current, SearchNode* node);
    bool ProjectToGroundPoly(const NavMeshTile* tile, const NavMeshPoly* poly, PolygonRef reference,
                             const float* position, float* closest) const;
    NavStatus SampleDetailHeight(const NavMeshTile* tile, const NavMeshPoly* poly, const float* position,
                                 float* height) const;
    NavStatus SamplePolyFanHeight(const NavMeshTile* tile, const NavMeshPoly* poly, const float* position,
                                  float* height) const;
    NavStatus GetPortalEdge(PolygonRef from, const NavMeshTile* fromTile, const NavMeshPoly* fromPoly, PolygonRef to,
                            const NavMeshTile* toTile, const NavMeshPoly* toPoly, float* left, float* right) const;
    int WritePathFrom(SearchNode* last, PolygonRef* path, int maximum, NavStatus& status);
    void ScanTileForNearest(const NavMeshTile* tile, const float* centre, float* boxMin, float* boxMax,
                            const NavQueryFilter& filter, PolygonRef& best, float& bestDist, float* nearest) const;

    // Carries an unfinished search from one call to the next. Init wipes it with memset, so its
    // members must stay plain values and pointers.
    struct SearchState
    {
        NavStatus status;
        // Points into a node pool, so it is stale once that pool is cleared or released.
        SearchNode* best;
        float bestHeuristic;
        PolygonRef start;
        PolygonRef end;
        float startPos[3];
        float endPos[3];
        const NavQueryFilter* filter;
    };

    const RuntimeNavMesh* m_Mesh = nullptr;
    const NavHeightQuery* m_HeightQuery = nullptr;
    SearchState m_Search = {};
    // Gets a fixed 64 nodes in 32 buckets, whatever node count the caller asks for.
    SearchNodePool m_SmallPool;
    SearchNodePool m_LargePool;
    // Sized with the same node count as the large pool, so it has room for each of that pool's
    // nodes once.
    SearchNodeHeap m_Heap;
};
