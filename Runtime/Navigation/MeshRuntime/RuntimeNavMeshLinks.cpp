/*
 * Adds and removes links between two surface points while the mesh is running, and answers queries
 * about these links and the static ones stored in tile data. A new link snaps both points to
 * polygons, takes its records from the slots' pools, and threads them into two kinds of chain: one
 * on the link, naming its end polygons, and one on each polygon from which it can be entered.
 * Removal follows the link's own chain to find the polygon chains to clean. Chains hold pool
 * indices rather than pointers, because a growing pool can move its array. The query and setter
 * methods that serve both kinds of link try the run-time record first and then fall back to the
 * static link.
 */
#include <cfloat>
#include <cstring>

#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"
#include "Runtime/Navigation/MeshRuntime/NavMemory.h"
#include "Runtime/Navigation/MeshRuntime/RuntimeNavMesh.h"

// Run-time off-mesh links: records per tile slot beside the tile data,
// referenced like polygons past the tile's polygon count, and joined to the
// surface through extra links kept outside the tile data.

static void RuntimeNavMeshLinksClearLive(FreeListPool<DynamicOffMeshLink>& pool)
{
    // Runs over the whole capacity, free records included, because FreeListPoolReset rewrites only
    // the next fields and would leave old live marks behind.
    for (int32_t i = 0; i < pool.capacity; ++i)
        pool.records[i].live = 0;
}

// Gives the record limit for a slot's link pool. With 10 polygon bits and 100 polygons the room is
// 1024 - 100 = 924 records, named by polygon indices 100 to 1023.
int32_t RuntimeNavMesh::MaxDynamicLinks(int slot) const
{
    // Dynamic link references use the polygon indices above the tile's
    // polygons; the pool never grows past what the polygon bits can name.
    const int64_t room = (int64_t(1) << (m_PolyBits < 31 ? m_PolyBits : 31)) - int64_t(m_DynamicLinks[slot].polygonCount);
    // With 31 or more polygon bits and no polygons the room is 2^31, one more than int32_t holds,
    // hence the upper clamp. A negative room becomes 0, so the pool cannot grow.
    return room > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(room < 0 ? 0 : room);
}

// Prepares a slot for a tile with the given polygon count: all polygon chains empty and all pool
// records free. The pools keep the capacity they have already reached.
void RuntimeNavMesh::ResetDynamicTileLinks(int slot, int polygonCount)
{
    DynamicTileLinks& d = m_DynamicLinks[slot];
    NavMemFree(d.firstExtraLink);
    d.polygonCount = uint32_t(polygonCount);
    // At least one element is requested, so a tile without polygons still gets an array; a null
    // firstExtraLink makes AddDynamicOffMeshLink refuse the tile.
    d.firstExtraLink = static_cast<int32_t*>(NavMemAlloc(sizeof(int32_t) * size_t(polygonCount > 0 ? polygonCount : 1)));
    // Without the array the tile stays usable; it just takes no run-time links.
    if (d.firstExtraLink)
        for (int i = 0; i < polygonCount; ++i)
            d.firstExtraLink[i] = -1;
    FreeListPoolReset(d.extraLinks);
    RuntimeNavMeshLinksClearLive(d.dynamicLinks);
    FreeListPoolReset(d.dynamicLinks);
    d.liveHead = -1;
}

// Splits a reference into slot and record index, and leaves both outputs untouched on failure.
// With 100 polygons in the tile, polygon index 103 means record 3, while index 99 is an ordinary
// polygon and fails.
bool RuntimeNavMesh::DecodeDynamicOffMeshLinkRef(PolygonRef reference, int& slot, int& record) const
{
    if (reference == 0 || !m_Slots)
        return false;
    const uint32_t index = DecodeTile(reference);
    if (index >= uint32_t(m_SlotCount))
        return false;
    const NavMeshTile& tile = m_Slots[index];
    // The salt must match the tile now in the slot, so a reference made under a different salt
    // fails even if its record index is in use.
    if (!tile.header || tile.salt != DecodeSalt(reference))
        return false;
    const DynamicTileLinks& d = m_DynamicLinks[index];
    const uint32_t poly = DecodePoly(reference);
    if (poly < d.polygonCount)
        return false;
    const uint32_t r = poly - d.polygonCount;
    if (r >= uint32_t(d.dynamicLinks.capacity) || !d.dynamicLinks.records[r].live)
        return false;
    slot = int(index);
    record = int(r);
    return true;
}

// The pointer goes into the pool's array, so it must not be kept across AddDynamicOffMeshLink,
// which may reallocate that array.
DynamicOffMeshLink* RuntimeNavMesh::GetDynamicOffMeshLink(PolygonRef reference) const
{
    int slot, record;
    if (!DecodeDynamicOffMeshLinkRef(reference, slot, record))
        return nullptr;
    return &m_DynamicLinks[slot].dynamicLinks.records[record];
}

// Returns the head of the extra chain of either a polygon or a run-time link; both chains live in
// the tile's extraLinks pool. The tile must be the one the reference belongs to, since the polygon
// branch uses only the polygon bits of the reference.
const PolyLink* RuntimeNavMesh::GetFirstExtraLink(const NavMeshTile* tile, PolygonRef reference) const
{
    if (!tile || !m_DynamicLinks)
        return nullptr;
    const DynamicTileLinks& d = m_DynamicLinks[TileIndex(tile)];
    const uint32_t poly = DecodePoly(reference);
    int32_t first = -1;
    if (poly < d.polygonCount)
    {
        if (!d.firstExtraLink)
            return nullptr;
        first = d.firstExtraLink[poly];
    }
    else
    {
        const DynamicOffMeshLink* link = GetDynamicOffMeshLink(reference);
        if (!link)
            return nullptr;
        first = link->firstLink;
    }
    if (first < 0 || first >= d.extraLinks.capacity)
        return nullptr;
    return &d.extraLinks.records[first];
}

// The tile must be the one the link was obtained from, because next is an index into that slot's
// pool.
const PolyLink* RuntimeNavMesh::GetNextExtraLink(const NavMeshTile* tile, const PolyLink* link) const
{
    if (!tile || !link || link->next == 0xFFFFFFFFu)
        return nullptr;
    const DynamicTileLinks& d = m_DynamicLinks[TileIndex(tile)];
    if (link->next >= uint32_t(d.extraLinks.capacity))
        return nullptr;
    return &d.extraLinks.records[link->next];
}

// Fills a record and makes it the new head of a chain. The head is passed by reference and may be
// a polygon's entry or a link's firstLink; -1 there becomes the 0xFFFFFFFF end mark in the record.
static void RuntimeNavMeshLinksPush(PolyLink& link, int32_t& head, int32_t index, PolygonRef target, uint8_t edge,
                                    uint8_t side)
{
    link.target = target;
    link.edge = edge;
    link.side = side;
    link.portalMin = 0;
    link.portalMax = 0;
    link.next = head < 0 ? 0xFFFFFFFFu : uint32_t(head);
    head = index;
}

// Returns the new link's reference, or 0 with no link added when the area is out of range, an end
// finds no tile or polygon, a snapped point is out of reach, or a record cannot be had.
PolygonRef RuntimeNavMesh::AddDynamicOffMeshLink(const float* start, const float* end, uint32_t userId,
                                                 int bidirectional, int area)
{
    if (m_LiveTileCount <= 0 || area < 0 || area >= kNavAreaCount)
        return 0;
    int tx, ty;
    GetTileCoords(start, tx, ty);
    NavMeshTile* startTile = FindTile(tx, ty, 0);
    if (!startTile)
        return 0;
    // A result of 255 is treated as the end lying in the start tile; other values select the
    // neighbouring column to search, where only a layer 0 tile is accepted.
    const int side = ClassifyPointOutsideBounds(end, startTile->header->boundsMin, startTile->header->boundsMax);
    NavMeshTile* endTile = nullptr;
    if (side == 255)
        endTile = startTile;
    else
    {
        NavMeshTile* column[32];
        const int n = GetAdjacentColumnTiles(startTile->header->x, startTile->header->y, side, column, 32);
        for (int i = 0; i < n && !endTile; ++i)
            if (column[i]->header->layer == 0)
                endTile = column[i];
        if (!endTile)
            return 0;
    }
    const float radius = startTile->header->agentRadius;
    const float climb = startTile->header->agentClimb;
    const float extents[3] = {radius, climb, radius};
    float snappedStart[3], snappedEnd[3];
    const PolygonRef startPoly = LocateNearestInTile(startTile, start, extents, snappedStart);
    const PolygonRef endPoly = LocateNearestInTile(endTile, end, extents, snappedEnd);
    if (!startPoly || !endPoly)
        return 0;
    // The nearest polygon alone is not enough: the snapped points must also pass the reach test
    // against the points asked for.
    if (!IsWithinLinkReach(snappedStart, start, climb, radius) || !IsWithinLinkReach(snappedEnd, end, climb, radius))
        return 0;

    const int startSlot = int(TileIndex(startTile));
    const int endSlot = int(TileIndex(endTile));
    DynamicTileLinks& s = m_DynamicLinks[startSlot];
    DynamicTileLinks& e = m_DynamicLinks[endSlot];
    if (!s.firstExtraLink || !e.firstExtraLink)
        return 0;
    // Only the value 1 makes the link two-way; other values give a one-way link, although the
    // value itself is kept in linkFlags.
    const bool twoWay = bidirectional == 1;
    // Take every record first so that a pool that cannot grow changes nothing.
    const int32_t record = FreeListPoolAllocate(s.dynamicLinks, MaxDynamicLinks(startSlot));
    // Each allocation may move the pool's array, so only indices are held until the last one is
    // done. When both ends share a tile, s and e are the same slot, and fromEnd comes from the
    // pool used here.
    const int32_t toStart = FreeListPoolAllocate(s.extraLinks, 0x7FFFFFFF);
    const int32_t toEnd = FreeListPoolAllocate(s.extraLinks, 0x7FFFFFFF);
    const int32_t fromStart = FreeListPoolAllocate(s.extraLinks, 0x7FFFFFFF);
    // A one-way link needs no record at its end polygon. The 0 merely passes the failure test
    // below, and the twoWay check there keeps record 0 from being released by mistake.
    const int32_t fromEnd = twoWay ? FreeListPoolAllocate(e.extraLinks, 0x7FFFFFFF) : 0;
    if (record < 0 || toStart < 0 || toEnd < 0 || fromStart < 0 || fromEnd < 0)
    {
        if (fromEnd >= 0 && twoWay)
            FreeListPoolRelease(e.extraLinks, fromEnd);
        if (fromStart >= 0)
            FreeListPoolRelease(s.extraLinks, fromStart);
        if (toEnd >= 0)
            FreeListPoolRelease(s.extraLinks, toEnd);
        if (toStart >= 0)
            FreeListPoolRelease(s.extraLinks, toStart);
        if (record >= 0)
            FreeListPoolRelease(s.dynamicLinks, record);
        return 0;
    }
    DynamicOffMeshLink& link = s.dynamicLinks.records[record];
    NavVecCopy(link.askedStart, start);
    NavVecCopy(link.askedEnd, end);
    link.radius = radius;
    // Matches what SetOffMeshLinkCostOverride stores for a negative cost.
    link.costOverride = -1.0f;
    link.zero = 0;
    link.linkFlags = uint8_t(bidirectional);
    link.endSide = uint8_t(side);
    link.userId = userId;
    link.firstLink = -1;
    NavVecCopy(link.start, snappedStart);
    NavVecCopy(link.end, snappedEnd);
    link.linkType = 0;
    // One bit per area, so area 3 gives flags 8.
    link.flags = 1u << area;
    link.area = uint8_t(area);
    // While a link is live, next chains the slot's live list; once released, the same field chains
    // the free list.
    link.next = s.liveHead;
    link.live = 1;
    s.liveHead = record;

    // The record index is placed after the tile's polygons, which DecodeDynamicOffMeshLinkRef
    // undoes by subtracting polygonCount.
    const PolygonRef reference = EncodeRef(startTile->salt, uint32_t(startSlot), s.polygonCount + uint32_t(record));
    // The link's own chain names both end polygons even when it is one-way: edge 0 marks the start
    // and edge 1 the end. GetOffMeshLinkEndPoints needs them to tell the direction, and removal
    // needs them to find the polygon chains.
    RuntimeNavMeshLinksPush(s.extraLinks.records[toStart], link.firstLink, toStart, startPoly, 0, kNavInsideTile);
    RuntimeNavMeshLinksPush(s.extraLinks.records[toEnd], link.firstLink, toEnd, endPoly, 1, kNavInsideTile);
    RuntimeNavMeshLinksPush(s.extraLinks.records[fromStart], s.firstExtraLink[DecodePoly(startPoly)], fromStart,
                            reference, 0, kNavInsideTile);
    // The direction of travel is decided here: without this record the end polygon has no way into
    // the link. Across tiles the side points back towards the start tile, which is how
    // DetachDynamicLinksOfTile finds the record when the start tile goes.
    if (twoWay)
        RuntimeNavMeshLinksPush(e.extraLinks.records[fromEnd], e.firstExtraLink[DecodePoly(endPoly)], fromEnd,
                                reference, 1, side == 255 ? uint8_t(kNavInsideTile) : uint8_t(NavOppositeSide(side)));
    BumpChangeStamp();
    return reference;
}

// Removes from one polygon's extra chain each record that leads to the target. Does nothing if the
// polygon's tile cannot be resolved or the reference is past the tile's polygons.
void RuntimeNavMesh::UnlinkExtraLinksTo(PolygonRef polygon, PolygonRef target)
{
    const NavMeshTile* tile = ResolveTile(polygon);
    if (!tile || !tile->header)
        return;
    DynamicTileLinks& d = m_DynamicLinks[TileIndex(tile)];
    const uint32_t poly = DecodePoly(polygon);
    if (poly >= d.polygonCount || !d.firstExtraLink)
        return;
    int32_t previous = -1;
    int32_t index = d.firstExtraLink[poly];
    while (index >= 0)
    {
        PolyLink& link = d.extraLinks.records[index];
        // Read before the release, which overwrites next with the head of the free list.
        const int32_t next = FreeListPoolNext(link);
        if (link.target == target)
        {
            if (previous < 0)
                d.firstExtraLink[poly] = next;
            else
                FreeListPoolSetNext(d.extraLinks.records[previous], next);
            FreeListPoolRelease(d.extraLinks, index);
        }
        else
            previous = index;
        index = next;
    }
}

// Undoes AddDynamicOffMeshLink; a reference that does not decode to a live link is ignored.
void RuntimeNavMesh::RemoveDynamicOffMeshLink(PolygonRef reference)
{
    int slot, record;
    if (!DecodeDynamicOffMeshLinkRef(reference, slot, record))
        return;
    DynamicTileLinks& d = m_DynamicLinks[slot];
    DynamicOffMeshLink& link = d.dynamicLinks.records[record];
    // The polygon chains are cleaned first, while the link's own chain is still whole. For a
    // one-way link the pass over the end polygon usually finds nothing to remove.
    for (int32_t index = link.firstLink; index >= 0;)
    {
        const PolyLink& own = d.extraLinks.records[index];
        UnlinkExtraLinksTo(own.target, reference);
        index = FreeListPoolNext(own);
    }
    // A second pass releases the link's own records, again saving next before each release.
    for (int32_t index = link.firstLink; index >= 0;)
    {
        const int32_t next = FreeListPoolNext(d.extraLinks.records[index]);
        FreeListPoolRelease(d.extraLinks, index);
        index = next;
    }
    link.firstLink = -1;
    int32_t previous = -1;
    // The live list is singly linked, so it is searched from its head for the predecessor. This
    // must come before the release, which reuses link.next for the free list.
    for (int32_t index = d.liveHead; index >= 0; previous = index, index = d.dynamicLinks.records[index].next)
    {
        if (index != record)
            continue;
        if (previous < 0)
            d.liveHead = link.next;
        else
            d.dynamicLinks.records[previous].next = link.next;
        break;
    }
    link.live = 0;
    FreeListPoolRelease(d.dynamicLinks, record);
    BumpChangeStamp();
}

// Drops the records with the given side from each polygon chain of a slot, whichever link they
// lead to.
void RuntimeNavMesh::UnlinkExtraLinksBySide(int slot, int side)
{
    DynamicTileLinks& d = m_DynamicLinks[slot];
    if (!d.firstExtraLink)
        return;
    for (uint32_t poly = 0; poly < d.polygonCount; ++poly)
    {
        int32_t previous = -1;
        int32_t index = d.firstExtraLink[poly];
        while (index >= 0)
        {
            PolyLink& link = d.extraLinks.records[index];
            const int32_t next = FreeListPoolNext(link);
            if (link.side == side)
            {
                if (previous < 0)
                    d.firstExtraLink[poly] = next;
                else
                    FreeListPoolSetNext(d.extraLinks.records[previous], next);
                FreeListPoolRelease(d.extraLinks, index);
            }
            else
                previous = index;
            index = next;
        }
    }
}

// Cuts a slot's links loose from the surrounding tiles and empties the slot's extension. It reads
// the grid position from the tile header, so neighbours are cleaned only while the header is still
// set.
void RuntimeNavMesh::DetachDynamicLinksOfTile(int slot)
{
    const NavMeshTile& tile = m_Slots[slot];
    if (tile.header)
    {
        // A two-way link from this tile towards some direction left a record in the neighbour
        // marked with the opposite side, so each neighbour is searched for exactly that side.
        for (int direction = 0; direction < 8; ++direction)
        {
            NavMeshTile* column[32];
            const int n = GetAdjacentColumnTiles(tile.header->x, tile.header->y, direction, column, 32);
            for (int i = 0; i < n; ++i)
                UnlinkExtraLinksBySide(int(TileIndex(column[i])), NavOppositeSide(direction));
        }
    }
    DynamicTileLinks& d = m_DynamicLinks[slot];
    d.polygonCount = 0;
    NavMemFree(d.firstExtraLink);
    d.firstExtraLink = nullptr;
    // The free lists are not rebuilt here; ResetDynamicTileLinks does that when it prepares the
    // slot again.
    RuntimeNavMeshLinksClearLive(d.dynamicLinks);
    d.liveHead = -1;
}

// Empties every slot at once, so no chain has to be unpicked record by record. The polygon heads
// must be reset along with the pools, or they would point at free records.
void RuntimeNavMesh::ClearDynamicLinks()
{
    for (int slot = 0; slot < m_SlotCount; ++slot)
    {
        DynamicTileLinks& d = m_DynamicLinks[slot];
        FreeListPoolReset(d.extraLinks);
        RuntimeNavMeshLinksClearLive(d.dynamicLinks);
        FreeListPoolReset(d.dynamicLinks);
        d.liveHead = -1;
        if (d.firstExtraLink)
            for (uint32_t i = 0; i < d.polygonCount; ++i)
                d.firstExtraLink[i] = -1;
    }
}

// Finds the link data behind a static link polygon. Link polygons are numbered from offMeshBase,
// so with a base of 40 polygon 42 is link 2. Either output may be null if the caller does not need
// it.
bool RuntimeNavMesh::GetStaticOffMeshLink(PolygonRef reference, const StaticOffMeshLink** link,
                                          const NavMeshPoly** poly) const
{
    const NavMeshTile* tile;
    const NavMeshPoly* p;
    if (!NavStatusSucceeded(GetTileAndPoly(reference, &tile, &p)) || !p->IsOffMeshLink())
        return false;
    const int index = int(DecodePoly(reference)) - tile->header->offMeshBase;
    if (index < 0 || index >= tile->header->offMeshLinkCount)
        return false;
    if (link)
        *link = &tile->offMeshLinks[index];
    if (poly)
        *poly = p;
    return true;
}

// Gives the end points in the order of travel, judged by the polygon the path comes from.
NavStatus RuntimeNavMesh::GetOffMeshLinkEndPoints(PolygonRef previous, PolygonRef link, float* start,
                                                  float* end) const
{
    if (const DynamicOffMeshLink* dynamic = GetDynamicOffMeshLink(link))
    {
        const NavMeshTile* tile = ResolveTile(link);
        // The record whose target is the previous polygon tells which end is entered: edge 0 keeps
        // the stored order and edge 1 swaps it. A previous polygon that the link does not name is
        // a failure.
        for (const PolyLink* l = GetFirstExtraLink(tile, link); l; l = GetNextExtraLink(tile, l))
        {
            if (l->target != previous)
                continue;
            if (l->edge == 0)
            {
                NavVecCopy(start, dynamic->start);
                NavVecCopy(end, dynamic->end);
                return kNavSuccess;
            }
            if (l->edge == 1)
            {
                NavVecCopy(start, dynamic->end);
                NavVecCopy(end, dynamic->start);
                return kNavSuccess;
            }
            return kNavFailure;
        }
        return kNavFailure;
    }
    const NavMeshTile* tile;
    const NavMeshPoly* poly;
    if (!NavStatusSucceeded(GetTileAndPoly(link, &tile, &poly)) || !poly->IsOffMeshLink())
        return kNavFailure;
    const PolyLink* first = nullptr;
    // For a static link only the edge 0 record is consulted. If it leads to the previous polygon,
    // or there is none, the order is forward; any other previous polygon gives the reverse order
    // rather than a failure.
    for (uint32_t i = poly->firstLink; i != 0xFFFFFFFFu; i = tile->links[i].next)
        if (tile->links[i].edge == 0)
        {
            first = &tile->links[i];
            break;
        }
    const float* v0 = &tile->vertices[poly->vertices[0] * 3];
    const float* v1 = &tile->vertices[poly->vertices[1] * 3];
    const bool forward = !first || first->target == previous;
    NavVecCopy(start, forward ? v0 : v1);
    NavVecCopy(end, forward ? v1 : v0);
    return kNavSuccess;
}

// Switches a static link through its polygon flags, written straight into the tile's data.
NavStatus RuntimeNavMesh::SetOffMeshLinkActive(PolygonRef reference, int active)
{
    const NavMeshPoly* poly;
    if (!GetStaticOffMeshLink(reference, nullptr, &poly))
        return kNavFailure;
    NavMeshPoly* writable = const_cast<NavMeshPoly*>(poly);
    // Switching on rebuilds the flag from the low six bits of areaAndType, so area 2 gives flags
    // 4; flags set to something else before are not restored. Values other than 1 switch the link
    // off.
    if (active == 1)
        writable->flags = 1u << (writable->areaAndType & 0x3F);
    else if (writable->flags != 0)
        writable->flags = 0;
    BumpChangeStamp();
    return kNavSuccess;
}

NavStatus RuntimeNavMesh::SetOffMeshLinkCostOverride(PolygonRef reference, float cost)
{
    // Zero is kept as a real cost. Negative values, and NaN because its comparison is false, are
    // stored as -1.
    const float stored = cost >= 0.0f ? cost : -1.0f;
    if (DynamicOffMeshLink* dynamic = GetDynamicOffMeshLink(reference))
        dynamic->costOverride = stored;
    else
    {
        const StaticOffMeshLink* link;
        if (!GetStaticOffMeshLink(reference, &link, nullptr))
            return kNavFailure;
        const_cast<StaticOffMeshLink*>(link)->costOverride = stored;
    }
    BumpChangeStamp();
    return kNavSuccess;
}

// Works on static links only; the id of a run-time link is fixed when it is added.
NavStatus RuntimeNavMesh::SetOffMeshLinkUserId(PolygonRef reference, uint32_t userId)
{
    const StaticOffMeshLink* link;
    if (!GetStaticOffMeshLink(reference, &link, nullptr))
        return kNavFailure;
    const_cast<StaticOffMeshLink*>(link)->userId = userId;
    return kNavSuccess;
}

NavStatus RuntimeNavMesh::GetOffMeshLinkUserId(PolygonRef reference, uint32_t* userId) const
{
    if (const DynamicOffMeshLink* dynamic = GetDynamicOffMeshLink(reference))
    {
        *userId = dynamic->userId;
        return kNavSuccess;
    }
    const StaticOffMeshLink* link;
    if (!GetStaticOffMeshLink(reference, &link, nullptr))
        return kNavFailure;
    *userId = link->userId;
    return kNavSuccess;
}

// The outputs are written only on success. A run-time link is reported as activated whenever it
// exists.
bool RuntimeNavMesh::GetOffMeshLinkInfo(PolygonRef reference, uint32_t* userId, int* linkType, bool* activated) const
{
    if (const DynamicOffMeshLink* dynamic = GetDynamicOffMeshLink(reference))
    {
        *userId = dynamic->userId;
        *linkType = dynamic->linkType;
        *activated = true;
        return true;
    }
    // A static link counts as activated while its polygon flags are non-zero, the state
    // SetOffMeshLinkActive changes. Its type is read from vertices[5], a slot the end points in
    // vertices[0] and vertices[1] do not use.
    const StaticOffMeshLink* link;
    const NavMeshPoly* poly;
    if (!GetStaticOffMeshLink(reference, &link, &poly))
        return false;
    *userId = link->userId;
    *linkType = poly->vertices[5];
    *activated = poly->flags != 0;
    return true;
}

// Tells whether a run-time link can be entered from a polygon. For a one-way link between
// different polygons the start polygon gives true and the end polygon false.
bool RuntimeNavMesh::IsLinkedTo(PolygonRef polygon, PolygonRef link) const
{
    // A reference past its tile's polygons names a run-time link, live or not.
    const NavMeshTile* linkTile = ResolveTile(link);
    const bool linkIsDynamic =
        linkTile && linkTile->header && DecodePoly(link) >= m_DynamicLinks[TileIndex(linkTile)].polygonCount;
    // Only run-time links are checked; for any other reference the answer is true, so true alone
    // does not prove that a connection exists.
    if (!linkIsDynamic)
        return true;
    const NavMeshTile* tile = ResolveTile(polygon);
    if (!tile || !tile->header || DecodePoly(polygon) >= m_DynamicLinks[TileIndex(tile)].polygonCount)
        return true;
    // A removed link has been taken out of the polygon chains, so the search ends without a match
    // and the result is false.
    for (const PolyLink* l = GetFirstExtraLink(tile, polygon); l; l = GetNextExtraLink(tile, l))
        if (l->target == link)
            return true;
    return false;
}
