#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Navigation/MeshRuntime/NavMemory.h"

#include "Runtime/Navigation/MeshRuntime/NavMeshTypes.h"

// A pool of records chained through their next field into a free list; it
// grows by doubling and never shrinks. Records are handed out by index.
template <class T> struct FreeListPool
{
    int32_t firstFree;
    int32_t capacity;
    T* records;
};

// A run-time off-mesh link between two surface points, owned by the slot of
// the tile holding its start.
struct DynamicOffMeshLink
{
    float askedStart[3];
    float askedEnd[3];
    float radius;
    float costOverride;
    uint16_t zero;
    uint8_t linkFlags;
    uint8_t endSide;
    uint32_t userId;
    int32_t firstLink;
    float start[3];
    float end[3];
    uint16_t linkType;
    uint32_t flags;
    uint8_t area;
    int32_t next;
    // Set while the record is on the slot's live list, so that a reference
    // to a freed record fails.
    uint8_t live;
};

// The per-slot extension holding run-time links: extra links of the tile's
// polygons and the dynamic links that start in the tile.
struct DynamicTileLinks
{
    uint32_t polygonCount;
    int32_t* firstExtraLink;
    FreeListPool<PolyLink> extraLinks;
    FreeListPool<DynamicOffMeshLink> dynamicLinks;
    int32_t liveHead;
};

// The navigation mesh at run time: tiles in slots, hashed by grid column,
// linked within and across tiles, addressed by salted polygon references.
class RuntimeNavMesh
{
public:
    static RuntimeNavMesh* Create();
    static void Destroy(RuntimeNavMesh* mesh);

    NavStatus Init(const NavMeshGridParams& params, int slotCount);
    NavStatus LoadTileSet(const uint8_t* blob, int64_t size);
    NavStatus ReloadTile(const uint8_t* blob, int64_t size, int slotIndex);
    // The data must stay alive and 4-byte aligned while the tile is in the
    // mesh; with flag kNavTileOwnsData the mesh frees it (NavMemFree).
    NavStatus AddTile(uint8_t* data, int32_t size, uint32_t flags, PolygonRef wanted, PolygonRef* result);
    NavStatus RemoveTile(PolygonRef reference, uint8_t** data, int32_t* size);

    // Lookups.
    NavMeshTile* FindTile(int x, int y, int layer) const;
    int GetColumnTiles(int x, int y, NavMeshTile** tiles, int maximum) const;
    int GetAdjacentColumnTiles(int x, int y, int side, NavMeshTile** tiles, int maximum) const;
    void GetTileCoords(const float* position, int& x, int& y) const;
    NavMeshTile* GetTileSlot(int index) { return &m_Slots[index]; }
    const NavMeshTile* GetTileSlot(int index) const { return &m_Slots[index]; }
    int GetSlotCount() const { return m_SlotCount; }
    int GetLiveTileCount() const { return m_LiveTileCount; }
    // Polygons of all live tiles: a walk over the surface that visits more
    // polygons than this is going round in circles over broken geometry.
    int64_t GetLivePolygonCount() const { return m_LivePolygonCount; }
    // The grid columns spanned by the live tiles; false without tiles.
    bool GetLiveGridBounds(int& minX, int& minY, int& maxX, int& maxY) const;
    PolygonRef GetTileReference(const NavMeshTile* tile) const;
    NavMeshTile* ResolveTile(PolygonRef reference) const;
    NavStatus GetTileAndPoly(PolygonRef reference, const NavMeshTile** tile, const NavMeshPoly** poly) const;
    void GetTileAndPolyUnchecked(PolygonRef reference, const NavMeshTile** tile, const NavMeshPoly** poly) const;
    bool CheckPolyRef(PolygonRef reference) const;

    // Per-tile operations.
    int QueryTilePolys(const NavMeshTile* tile, const float* boxMin, const float* boxMax, PolygonRef* out,
                       int maximum) const;
    void ClosestPointInTilePoly(const NavMeshTile* tile, int polyIndex, const float* position, float* closest) const;
    PolygonRef LocateNearestInTile(const NavMeshTile* tile, const float* centre, const float* halfExtents,
                                   float* nearest) const;

    // References.
    PolygonRef EncodeRef(uint32_t salt, uint32_t tile, uint32_t poly) const
    {
        return (salt << (m_PolyBits + m_TileBits)) | (tile << m_PolyBits) | poly;
    }
    uint32_t DecodeSalt(PolygonRef r) const
    {
        const uint32_t shift = m_PolyBits + m_TileBits;
        return shift >= 32 ? 0 : (r >> shift) & ((1u << m_SaltBits) - 1);
    }
    uint32_t DecodeTile(PolygonRef r) const
    {
        return m_PolyBits >= 32 ? 0 : (r >> m_PolyBits) & ((1u << m_TileBits) - 1);
    }
    uint32_t DecodePoly(PolygonRef r) const { return r & ((1u << m_PolyBits) - 1); }
    uint32_t GetSaltBits() const { return m_SaltBits; }
    uint32_t GetTileBits() const { return m_TileBits; }
    uint32_t GetPolyBits() const { return m_PolyBits; }
    uint32_t GetChangeStamp() const { return m_ChangeStamp; }

    // Run-time off-mesh links (RuntimeNavMeshLinks.cpp).
    PolygonRef AddDynamicOffMeshLink(const float* start, const float* end, uint32_t userId, int bidirectional,
                                     int area);
    void RemoveDynamicOffMeshLink(PolygonRef reference);
    void ClearDynamicLinks();
    void DetachDynamicLinksOfTile(int slot);
    DynamicOffMeshLink* GetDynamicOffMeshLink(PolygonRef reference) const;
    bool DecodeDynamicOffMeshLinkRef(PolygonRef reference, int& slot, int& record) const;
    const PolyLink* GetFirstExtraLink(const NavMeshTile* tile, PolygonRef reference) const;
    const PolyLink* GetNextExtraLink(const NavMeshTile* tile, const PolyLink* link) const;
    bool GetStaticOffMeshLink(PolygonRef reference, const StaticOffMeshLink** link, const NavMeshPoly** poly) const;
    NavStatus GetOffMeshLinkEndPoints(PolygonRef previous, PolygonRef link, float* start, float* end) const;
    NavStatus SetOffMeshLinkActive(PolygonRef reference, int active);
    NavStatus SetOffMeshLinkCostOverride(PolygonRef reference, float cost);
    NavStatus SetOffMeshLinkUserId(PolygonRef reference, uint32_t userId);
    NavStatus GetOffMeshLinkUserId(PolygonRef reference, uint32_t* userId) const;
    bool GetOffMeshLinkInfo(PolygonRef reference, uint32_t* userId, int* linkType, bool* activated) const;
    bool IsLinkedTo(PolygonRef polygon, PolygonRef link) const;
    const DynamicTileLinks& GetDynamicTileLinks(int slot) const { return m_DynamicLinks[slot]; }

private:
    RuntimeNavMesh() = default;
    ~RuntimeNavMesh();
    NavStatus ValidateTile(const uint8_t* data, int32_t size) const;
    void FreeAll();
    int32_t AllocLink(NavMeshTile* tile);
    void FreeLink(NavMeshTile* tile, uint32_t index);
    void LinkInternalEdges(NavMeshTile* tile);
    void LinkTileOffMeshLinks(NavMeshTile* tile);
    void LinkTileEdges(NavMeshTile* tile, NavMeshTile* target, int side);
    void LinkNeighbourOffMeshLinks(NavMeshTile* tile, NavMeshTile* target, int side);
    void UnlinkTileEdges(NavMeshTile* tile, NavMeshTile* target);
    int FindEdgeNeighbours(const float* va, const float* vb, const NavMeshTile* target, int side, PolygonRef* refs,
                           float* ranges, int maximum) const;
    uint32_t TileIndex(const NavMeshTile* tile) const { return uint32_t(tile - m_Slots); }
    void BumpChangeStamp();
    void ResetDynamicTileLinks(int slot, int polygonCount);
    void UnlinkExtraLinksTo(PolygonRef polygon, PolygonRef target);
    void UnlinkExtraLinksBySide(int slot, int side);
    int32_t MaxDynamicLinks(int slot) const;

    DynamicTileLinks* m_DynamicLinks = nullptr;
    float m_Origin[3] = {0, 0, 0};
    float m_TileWidth = 0;
    float m_TileDepth = 0;
    int m_SlotCount = 0;
    int m_HashSize = 0;
    int m_HashMask = 0;
    int m_LiveTileCount = 0;
    int64_t m_LivePolygonCount = 0;
    NavMeshTile** m_Hash = nullptr;
    NavMeshTile* m_FreeSlots = nullptr;
    NavMeshTile* m_Slots = nullptr;
    uint32_t m_SaltBits = 0;
    uint32_t m_TileBits = 0;
    uint32_t m_PolyBits = 0;
    uint32_t m_ChangeStamp = 1;
};

inline int32_t FreeListPoolNext(const PolyLink& r) { return r.next == 0xFFFFFFFFu ? -1 : int32_t(r.next); }
inline void FreeListPoolSetNext(PolyLink& r, int32_t n) { r.next = n < 0 ? 0xFFFFFFFFu : uint32_t(n); }
inline int32_t FreeListPoolNext(const DynamicOffMeshLink& r) { return r.next; }
inline void FreeListPoolSetNext(DynamicOffMeshLink& r, int32_t n) { r.next = n; }

// Every record back on the free list in index order.
template <class T> void FreeListPoolReset(FreeListPool<T>& pool)
{
    for (int32_t i = 0; i < pool.capacity; ++i)
        FreeListPoolSetNext(pool.records[i], i + 1 < pool.capacity ? i + 1 : -1);
    pool.firstFree = pool.capacity > 0 ? 0 : -1;
}

// Pops a free record (its next field zeroed), doubling the pool (4 when
// empty) while it stays at or below `limit` records; -1 when none is left.
template <class T> int32_t FreeListPoolAllocate(FreeListPool<T>& pool, int32_t limit)
{
    if (pool.firstFree < 0)
    {
        int64_t grown = pool.capacity ? int64_t(pool.capacity) * 2 : 4;
        if (grown > limit)
            grown = limit;
        if (grown > pool.capacity)
        {
            T* records = static_cast<T*>(NavMemRealloc(pool.records, sizeof(T) * size_t(grown)));
            if (records)
            {
                for (int32_t i = pool.capacity; i < int32_t(grown); ++i)
                {
                    std::memset(&records[i], 0, sizeof(T));
                    FreeListPoolSetNext(records[i], i + 1 < int32_t(grown) ? i + 1 : -1);
                }
                pool.firstFree = pool.capacity;
                pool.capacity = int32_t(grown);
                pool.records = records;
            }
        }
        if (pool.firstFree < 0)
            return -1;
    }
    const int32_t index = pool.firstFree;
    pool.firstFree = FreeListPoolNext(pool.records[index]);
    FreeListPoolSetNext(pool.records[index], 0);
    return index;
}

template <class T> void FreeListPoolRelease(FreeListPool<T>& pool, int32_t index)
{
    FreeListPoolSetNext(pool.records[index], pool.firstFree);
    pool.firstFree = index;
}

template <class T> void FreeListPoolFree(FreeListPool<T>& pool)
{
    NavMemFree(pool.records);
    pool.records = nullptr;
    pool.capacity = 0;
    pool.firstFree = -1;
}
