/*
 * Keeps a navigation mesh as a fixed array of tile slots and decodes, checks, stitches together
 * and queries the tiles held in them. A reference packs salt, slot index and polygon index into 32
 * bits, so Init must fix the bit split before a reference is made or read. AddTile validates a
 * blob, points the slot's arrays straight into it, hashes the slot by grid column and links its
 * polygons to each other and to neighbouring tiles; RemoveTile undoes this and changes the salt,
 * so old references stop matching. A slot sits either in the free list or in a hash chain, both
 * threaded through the same next field. Linking and lookups share QueryTilePolys and
 * LocateNearestInTile, which work inside one tile.
 */
#include "Runtime/Navigation/MeshRuntime/RuntimeNavMesh.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"
#include "Runtime/Navigation/MeshRuntime/NavMemory.h"

namespace
{
// Bytes before the first record of a tile set: magic, version and count at offsets 0, 4 and 8,
// then the grid parameters from offset 12.
const int kTileSetHeadSize = 40;
// Size of the stack arrays that collect the tiles of one column while linking and unlinking; a
// longer column is cut off at this many.
const int kColumnTileMax = 32;

// Smears the highest set bit of v - 1 downwards and adds one. 100 becomes 99, then 127, then 128;
// 128 stays 128 because of the decrement. 0 wraps to all ones and comes back as 0, which callers
// must expect.
uint32_t RuntimeNavMeshNextPow2(uint32_t v)
{
    v--;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

// Counts shifts until one bit is left, so it rounds down; 0 and 1 both give 0.
uint32_t RuntimeNavMeshLog2(uint32_t v)
{
    uint32_t r = 0;
    while (v > 1)
    {
        v >>= 1;
        ++r;
    }
    return r;
}

// Multiplies as unsigned so negative coordinates wrap in a defined way. The mask must be a power
// of two less one, and layer is left out so that all tiles of a column share a bucket.
uint32_t RuntimeNavMeshBucket(int x, int y, int mask)
{
    const uint32_t h = uint32_t(x) * 0x8DA6B343u + uint32_t(y) * 0xD8163841u;
    return h & uint32_t(mask);
}

// False when the neighbouring column lies past the range of grid coordinates.
bool RuntimeNavMeshNeighbourColumn(int x, int y, int side, int& nx, int& ny)
{
    // Side 0 is +x and the numbers go round in eighths of a turn, with 2 as +y, 4 as -x and 6 as
    // -y; opposite sides are 4 apart.
    static const int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    static const int kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    // The sum is taken in 64 bits because x + 1 at INT32_MAX would overflow an int.
    const int64_t wx = int64_t(x) + kDx[side & 7], wy = int64_t(y) + kDy[side & 7];
    if (wx < INT32_MIN || wx > INT32_MAX || wy < INT32_MIN || wy > INT32_MAX)
        return false;
    nx = int(wx);
    ny = int(wy);
    return true;
}

// floor() as a grid coordinate, clamped to the int range; not a number gives
// the lowest coordinate.
int RuntimeNavMeshGridCoord(float offset, float cellSize)
{
    // Rounding down instead of towards zero keeps cells left of the origin apart: offset -0.5 with
    // cell size 10 gives -0.05 and so cell -1, where a plain cast would give 0.
    const double v = std::floor(double(offset) / double(cellSize));
    // Written as a negated comparison because every comparison with NaN is false, so NaN takes
    // this branch too. Converting an out-of-range double to int is undefined, hence both clamps
    // come before the cast.
    if (!(v > double(INT32_MIN)))
        return INT32_MIN;
    if (v >= double(INT32_MAX))
        return INT32_MAX;
    return int(v);
}
} // namespace

// Builds the object by placement new in a block from NavMemAlloc, so it must be released through
// Destroy and not through delete. Returns null when the block cannot be had.
RuntimeNavMesh* RuntimeNavMesh::Create()
{
    void* block = NavMemAlloc(sizeof(RuntimeNavMesh));
    if (!block)
        return nullptr;
    return new (block) RuntimeNavMesh();
}

void RuntimeNavMesh::Destroy(RuntimeNavMesh* mesh)
{
    if (!mesh)
        return;
    // Placement new has no matching delete, so the destructor is called by hand before the memory
    // goes back.
    mesh->~RuntimeNavMesh();
    NavMemFree(mesh);
}

RuntimeNavMesh::~RuntimeNavMesh()
{
    FreeAll();
}

// Returns the mesh to its empty state and can be called again in that state. Hash size and mask
// keep their old values, which is harmless to lookups because they test m_Hash for null first.
void RuntimeNavMesh::FreeAll()
{
    if (m_DynamicLinks)
    {
        // These pools hang off the per-slot array and are counted by m_SlotCount, so they must go
        // before the array is freed and the count is cleared.
        for (int i = 0; i < m_SlotCount; ++i)
        {
            NavMemFree(m_DynamicLinks[i].firstExtraLink);
            FreeListPoolFree(m_DynamicLinks[i].extraLinks);
            FreeListPoolFree(m_DynamicLinks[i].dynamicLinks);
        }
    }
    if (m_Slots)
    {
        for (int i = 0; i < m_SlotCount; ++i)
            if (m_Slots[i].header && (m_Slots[i].flags & kNavTileOwnsData))
                NavMemFree(m_Slots[i].data);
    }
    NavMemFree(m_DynamicLinks);
    NavMemFree(m_Slots);
    NavMemFree(m_Hash);
    m_DynamicLinks = nullptr;
    m_Slots = nullptr;
    m_Hash = nullptr;
    m_FreeSlots = nullptr;
    m_SlotCount = 0;
    m_LiveTileCount = 0;
    m_LivePolygonCount = 0;
}

// Splits the 32 reference bits between tile index, polygon index and salt, then replaces the whole
// mesh by slotCount empty slots. References handed out earlier must not be used afterwards, as
// both the bit split and the salts start anew.
NavStatus RuntimeNavMesh::Init(const NavMeshGridParams& params, int slotCount)
{
    // Everything that can refuse the new grid is checked, and every new
    // block taken, before the live mesh is freed: a refused init leaves the
    // mesh loaded before as it was.
    if (slotCount <= 0 || params.maxTileCount < 0 || params.maxPolygonsPerTile < 0)
        return kNavFailure | kNavInvalidParam;
    // Limits are rounded up to whole bits: 100 tiles need 7 bits and 1000 polygons need 10, which
    // leaves 15 for the salt.
    const uint32_t tileBits = RuntimeNavMeshLog2(RuntimeNavMeshNextPow2(uint32_t(params.maxTileCount)));
    const uint32_t polyBits = RuntimeNavMeshLog2(RuntimeNavMeshNextPow2(uint32_t(params.maxPolygonsPerTile)));
    const int saltBits = 32 - int(tileBits) - int(polyBits);
    // A short salt would soon repeat as a slot is reused, and a stale reference would then match a
    // new tile, so fewer than 10 bits are refused.
    if (saltBits < 10)
        return kNavFailure | kNavInvalidParam;
    // Every slot needs a tile index of its own: more slots than the tile bits
    // can name would give two tiles the same references.
    if (tileBits < 31 && uint32_t(slotCount) > (1u << tileBits))
        return kNavFailure | kNavInvalidParam;

    // About one bucket for every four slots: 100 slots give 25, rounded up to 32. Below four slots
    // the division gives 0, which the power-of-two step keeps at 0, so one bucket is forced.
    int hashSize = int(RuntimeNavMeshNextPow2(uint32_t(slotCount / 4)));
    if (hashSize < 1)
        hashSize = 1;
    DynamicTileLinks* dynamicLinks =
        static_cast<DynamicTileLinks*>(NavMemAlloc(sizeof(DynamicTileLinks) * size_t(slotCount)));
    NavMeshTile* slots = static_cast<NavMeshTile*>(NavMemAlloc(sizeof(NavMeshTile) * size_t(slotCount)));
    NavMeshTile** hash = static_cast<NavMeshTile**>(NavMemAlloc(sizeof(NavMeshTile*) * size_t(hashSize)));
    if (!dynamicLinks || !slots || !hash)
    {
        NavMemFree(dynamicLinks);
        NavMemFree(slots);
        NavMemFree(hash);
        return kNavFailure | kNavOutOfMemory;
    }

    FreeAll();
    NavVecCopy(m_Origin, params.origin);
    m_TileWidth = params.tileWidth;
    m_TileDepth = params.tileDepth;
    m_SlotCount = slotCount;
    m_HashSize = hashSize;
    m_HashMask = m_HashSize - 1;
    m_DynamicLinks = dynamicLinks;
    m_Slots = slots;
    m_Hash = hash;
    // The arrays come as raw memory with no constructors run, so each field is set here; -1 stands
    // for an empty list head.
    for (int i = 0; i < slotCount; ++i)
    {
        DynamicTileLinks& d = m_DynamicLinks[i];
        d.polygonCount = 0;
        d.firstExtraLink = nullptr;
        d.extraLinks = FreeListPool<PolyLink>{-1, 0, nullptr};
        d.dynamicLinks = FreeListPool<DynamicOffMeshLink>{-1, 0, nullptr};
        d.liveHead = -1;
    }
    std::memset(m_Slots, 0, sizeof(NavMeshTile) * size_t(slotCount));
    std::memset(m_Hash, 0, sizeof(NavMeshTile*) * size_t(m_HashSize));
    m_FreeSlots = nullptr;
    // Pushing from the last slot down leaves slot 0 at the head, so slots are handed out in
    // ascending order. The salt starts at 1 because 0 is kept out of use: slot 0, polygon 0 with
    // salt 0 would encode as the null reference.
    for (int i = slotCount - 1; i >= 0; --i)
    {
        m_Slots[i].salt = 1;
        m_Slots[i].next = m_FreeSlots;
        m_FreeSlots = &m_Slots[i];
    }
    m_TileBits = tileBits;
    m_PolyBits = polyBits;
    // With no tile or polygon bits the salt would take all 32, and RemoveTile's shift of 1u by 32
    // would be undefined; 31 is the most it can handle.
    m_SaltBits = saltBits > 31 ? 31 : uint32_t(saltBits);
    m_LiveTileCount = 0;
    return kNavSuccess;
}

// Works in two passes: the first only walks the record heads to prove that everything fits, the
// second copies and adds the tiles. Once Init has run the old mesh is gone, so a later failure
// returns with the tiles added so far still in place.
NavStatus RuntimeNavMesh::LoadTileSet(const uint8_t* blob, int64_t size)
{
    if (!blob || size < kTileSetHeadSize)
        return kNavFailure | kNavInvalidParam;
    uint32_t magic, version;
    int32_t count;
    NavMeshGridParams params;
    std::memcpy(&magic, blob, 4);
    std::memcpy(&version, blob + 4, 4);
    std::memcpy(&count, blob + 8, 4);
    std::memcpy(&params, blob + 12, sizeof(params));
    if (magic != kNavTileSetMagic)
        return kNavFailure | kNavWrongMagic;
    if (version != kNavTileSetVersion)
        return kNavFailure | kNavWrongVersion;
    // Every record takes at least its 8-byte head: a count the blob cannot
    // hold is refused before any slot is allocated.
    if (count < 0 || int64_t(count) > (size - kTileSetHeadSize) / 8)
        return kNavFailure | kNavInvalidParam;
    // Every record must fit the blob before the live mesh is touched: a set
    // refused for its framing leaves the mesh loaded before as it was.
    for (int64_t i = 0, offset = kTileSetHeadSize; i < count; ++i)
    {
        if (size - offset < 8)
            return kNavFailure | kNavInvalidParam;
        // Each record is a 4-byte reference, a 4-byte size and then that many bytes of tile data.
        // Fields are read with memcpy because a record can start at an unaligned offset.
        uint32_t dataSize;
        std::memcpy(&dataSize, blob + offset + 4, 4);
        offset += 8;
        // Compared with the bytes left instead of adding to offset first. The upper limit matters
        // because AddTile takes the size as an int32_t.
        if (int64_t(dataSize) > size - offset || dataSize > 0x7FFFFFFFu)
            return kNavFailure | kNavInvalidParam;
        offset += dataSize;
    }
    // An empty set loads as an empty mesh: the tiles of a set loaded before
    // are freed (a live count of 0 with old tiles still findable would leave
    // the queries walking tiles the mesh no longer counts) and the new grid
    // origin and tile size apply.
    if (count == 0)
    {
        FreeAll();
        NavVecCopy(m_Origin, params.origin);
        m_TileWidth = params.tileWidth;
        m_TileDepth = params.tileDepth;
        return kNavSuccess;
    }
    NavStatus status = Init(params, count);
    if (NavStatusFailed(status))
        return status;
    int64_t offset = kTileSetHeadSize;
    for (int i = 0; i < count; ++i)
    {
        uint32_t reference, dataSize;
        std::memcpy(&reference, blob + offset, 4);
        std::memcpy(&dataSize, blob + offset + 4, 4);
        offset += 8;
        const uint8_t* source = blob + offset;
        offset += dataSize;
        // A blank record adds no tile; its slot stays in the free list.
        if (reference == 0 || dataSize == 0)
            continue;
        // The tile needs a private, writable copy: linking fills the link records and moves link
        // end vertices inside the data, while the incoming blob is const and need not outlive this
        // call.
        uint8_t* copy = static_cast<uint8_t*>(NavMemAlloc(dataSize));
        if (!copy)
            return kNavFailure | kNavOutOfMemory;
        std::memcpy(copy, source, dataSize);
        // Passing the stored reference puts the tile in the slot, and under the salt, it was saved
        // with, so polygon references saved alongside it resolve again.
        status = AddTile(copy, int32_t(dataSize), kNavTileOwnsData, reference, nullptr);
        if (NavStatusFailed(status))
        {
            // AddTile takes ownership only when it succeeds, and its refusals all come before the
            // slot is touched for good, so the copy is still ours to free.
            NavMemFree(copy);
            return status;
        }
    }
    return kNavSuccess;
}

// Replaces one tile from a tile set while the rest of the mesh stays loaded. slotIndex serves both
// as the slot to empty and as the position of the record in the blob.
NavStatus RuntimeNavMesh::ReloadTile(const uint8_t* blob, int64_t size, int slotIndex)
{
    if (!blob || size < kTileSetHeadSize)
        return kNavFailure | kNavInvalidParam;
    uint32_t magic, version;
    int32_t count;
    std::memcpy(&magic, blob, 4);
    std::memcpy(&version, blob + 4, 4);
    std::memcpy(&count, blob + 8, 4);
    if (magic != kNavTileSetMagic)
        return kNavFailure | kNavWrongMagic;
    if (version != kNavTileSetVersion)
        return kNavFailure | kNavWrongVersion;
    if (slotIndex < 0 || slotIndex >= count || slotIndex >= m_SlotCount)
        return kNavFailure;
    RemoveTile(EncodeRef(m_Slots[slotIndex].salt, uint32_t(slotIndex), 0), nullptr, nullptr);
    int64_t offset = kTileSetHeadSize;
    // The loop needs no bound of its own: slotIndex is below count, each step checks the bytes
    // left, and the pass with i equal to slotIndex always returns.
    for (int i = 0;; ++i)
    {
        if (size - offset < 8)
            return kNavFailure | kNavInvalidParam;
        uint32_t reference, dataSize;
        std::memcpy(&reference, blob + offset, 4);
        std::memcpy(&dataSize, blob + offset + 4, 4);
        offset += 8;
        if (int64_t(dataSize) > size - offset || dataSize > 0x7FFFFFFFu)
            return kNavFailure | kNavInvalidParam;
        if (i < slotIndex)
        {
            offset += dataSize;
            continue;
        }
        if (reference == 0 || dataSize == 0)
            return kNavFailure;
        uint8_t* copy = static_cast<uint8_t*>(NavMemAlloc(dataSize));
        if (!copy)
            return kNavFailure | kNavOutOfMemory;
        std::memcpy(copy, blob + offset, dataSize);
        // No slot is asked for. When the removal succeeded, its slot is at the head of the free
        // list, so AddTile takes that one again, now with the next salt; references to the old
        // tile no longer match.
        const NavStatus status = AddTile(copy, int32_t(dataSize), kNavTileOwnsData, 0, nullptr);
        if (NavStatusFailed(status))
            NavMemFree(copy);
        return status;
    }
}

// Everything the run-time reads from a tile is checked here once, so that no
// later read leaves the blob: counts, the array sizes against the blob's
// end, and every index a record holds.
NavStatus RuntimeNavMesh::ValidateTile(const uint8_t* data, int32_t size) const
{
    const NavStatus bad = kNavFailure | kNavInvalidParam;
    // The arrays are read in place as floats and 32-bit integers, so the data must start on a
    // 4-byte boundary.
    if ((reinterpret_cast<uintptr_t>(data) & 3) != 0 || size < int32_t(sizeof(NavMeshTileHeader)))
        return bad;
    const NavMeshTileHeader* h = reinterpret_cast<const NavMeshTileHeader*>(data);
    // Negative counts go first, since one could cancel out another in the sum below and let an
    // array run past the end.
    if (h->polygonCount < 0 || h->vertexCount < 0 || h->linkCapacity < 0 || h->detailMeshCount < 0 ||
        h->detailVertexCount < 0 || h->detailTriangleCount < 0 || h->treeNodeCount < 0 || h->offMeshLinkCount < 0 ||
        h->offMeshBase < 0)
        return bad;
    // The summands follow the order of the arrays in the blob, with the byte size of one record of
    // each. Products are 64-bit because a count near INT32_MAX times 40 does not fit in 32 bits.
    // Trailing bytes are accepted.
    const int64_t total = int64_t(sizeof(NavMeshTileHeader)) + int64_t(h->vertexCount) * 12 +
                          int64_t(h->polygonCount) * 36 + int64_t(h->linkCapacity) * 12 +
                          int64_t(h->detailMeshCount) * 12 + int64_t(h->detailVertexCount) * 12 +
                          int64_t(h->detailTriangleCount) * 8 + int64_t(h->treeNodeCount) * 16 +
                          int64_t(h->offMeshLinkCount) * 40;
    if (total > int64_t(size))
        return bad;
    // Polygon indices share the reference with run-time links, which need at
    // least one index of their own above the polygons.
    if (m_PolyBits < 31 && int64_t(h->polygonCount) >= (int64_t(1) << m_PolyBits))
        return bad;
    // Off-mesh link polygons form one block inside the polygon array, starting at offMeshBase; the
    // loop below holds every polygon to that split.
    if (int64_t(h->offMeshBase) + h->offMeshLinkCount > h->polygonCount)
        return bad;

    // This walk must step exactly as the one in AddTile does, or the checks would cover other
    // bytes than the ones used later.
    const uint8_t* p = data + sizeof(NavMeshTileHeader) + int64_t(h->vertexCount) * 12;
    const NavMeshPoly* polys = reinterpret_cast<const NavMeshPoly*>(p);
    p += int64_t(h->polygonCount) * 36 + int64_t(h->linkCapacity) * 12;
    const DetailSubMesh* details = reinterpret_cast<const DetailSubMesh*>(p);
    p += int64_t(h->detailMeshCount) * 12 + int64_t(h->detailVertexCount) * 12;
    const uint16_t* tris = reinterpret_cast<const uint16_t*>(p);
    p += int64_t(h->detailTriangleCount) * 8;
    const BoundsTreeNode* nodes = reinterpret_cast<const BoundsTreeNode*>(p);
    p += int64_t(h->treeNodeCount) * 16;
    const StaticOffMeshLink* links = reinterpret_cast<const StaticOffMeshLink*>(p);
    // With the polygon-surface flag set, heights come from the polygons themselves and the detail
    // arrays are not consulted, so they are not checked either.
    const bool useDetail = (h->flags & kNavTileFlagPolygonSurface) == 0;

    for (int i = 0; i < h->polygonCount; ++i)
    {
        const NavMeshPoly& poly = polys[i];
        if (poly.GetArea() >= kNavAreaCount)
            return bad;
        const bool offMesh = poly.IsOffMeshLink();
        const bool inLinkRange = i >= h->offMeshBase && i < h->offMeshBase + h->offMeshLinkCount;
        if (offMesh != inLinkRange)
            return bad;
        const int nv = poly.vertexCount;
        // Six is the upper limit for both kinds; a surface polygon needs three corners, a link
        // polygon only its two ends.
        if (offMesh ? (nv < 2 || nv > 6) : (nv < 3 || nv > 6))
            return bad;
        // Several walks take every polygon's vertex count as it stands, link
        // polygons included, so every counted vertex must exist.
        for (int j = 0; j < nv; ++j)
            if (poly.vertices[j] >= h->vertexCount)
                return bad;
        for (int j = 0; j < (offMesh ? 0 : nv); ++j)
        {
            // Neighbour codes have three forms: 0 for no neighbour, the border bit plus a side
            // from 0 to 7, or the index of a polygon in this tile plus one.
            const uint16_t code = poly.neighbours[j];
            if (code & kNavBorderEdge)
            {
                if ((code & 0x7FFF) > 7)
                    return bad;
            }
            else if (code != 0 && int(code) - 1 >= h->polygonCount)
                return bad;
        }
        if (!offMesh && useDetail)
        {
            // Detail meshes run parallel to the polygons, so polygon i uses entry i and that entry
            // must exist.
            if (i >= h->detailMeshCount)
                return bad;
            const DetailSubMesh& d = details[i];
            if (int64_t(d.firstVertex) + d.vertexCount > h->detailVertexCount ||
                int64_t(d.firstTriangle) + d.triangleCount > h->detailTriangleCount)
                return bad;
            // Triangle records hold four 16-bit values, of which the first three are corners. A
            // corner below nv names a polygon vertex, a higher one a detail vertex: with nv 5 and
            // 3 detail vertices, 7 is the last valid corner.
            for (int t = 0; t < d.triangleCount; ++t)
            {
                const uint16_t* tri = &tris[(int64_t(d.firstTriangle) + t) * 4];
                for (int k = 0; k < 3; ++k)
                    if (tri[k] >= nv && int(tri[k]) - nv >= d.vertexCount)
                        return bad;
            }
        }
    }
    for (int i = 0; i < h->treeNodeCount; ++i)
    {
        // A value of 0 or more is a leaf's polygon; a negative one says how many nodes to skip. In
        // a tree of 8, node 5 may hold -3, which lands on 8 and ends the walk, but not -4.
        // INT32_MIN is refused because it cannot be negated.
        const int32_t v = nodes[i].value;
        if (v >= 0 ? v >= h->polygonCount : (v == INT32_MIN || int64_t(i) - v > h->treeNodeCount))
            return bad;
    }
    for (int i = 0; i < h->offMeshLinkCount; ++i)
    {
        const StaticOffMeshLink& link = links[i];
        // Fixing link i to polygon offMeshBase + i means neither table can point at a wrong or
        // shared partner.
        if (link.polygon != h->offMeshBase + i)
            return bad;
        if (link.endSide > 7 && link.endSide != kNavInsideTile)
            return bad;
    }
    return kNavSuccess;
}

// All refusals come before the slot is hashed or filled, so a failed call leaves the mesh and the
// blob unchanged and the blob with the caller. On success the mesh keeps pointers into data, which
// must stay valid until the tile is removed. A wanted of 0 takes any free slot; otherwise the slot
// and salt are taken from the reference.
NavStatus RuntimeNavMesh::AddTile(uint8_t* data, int32_t size, uint32_t flags, PolygonRef wanted, PolygonRef* result)
{
    if (!m_Slots || !data || size < int32_t(sizeof(NavMeshTileHeader)))
        return kNavFailure | kNavInvalidParam;
    NavMeshTileHeader* header = reinterpret_cast<NavMeshTileHeader*>(data);
    uint32_t magic, version;
    std::memcpy(&magic, data, 4);
    std::memcpy(&version, data + 4, 4);
    if (magic != kNavTileMagic)
        return kNavFailure | kNavWrongMagic;
    if (version != kNavTileVersion)
        return kNavFailure | kNavWrongVersion;
    const NavStatus valid = ValidateTile(data, size);
    if (NavStatusFailed(valid))
        return valid;
    // One tile for each x, y and layer: a second one could never be found by FindTile, which stops
    // at the first match.
    if (FindTile(header->x, header->y, header->layer))
        return kNavFailure;

    NavMeshTile* tile = nullptr;
    if (wanted == 0)
    {
        if (!m_FreeSlots)
            return kNavFailure | kNavOutOfMemory;
        tile = m_FreeSlots;
        m_FreeSlots = tile->next;
        tile->next = nullptr;
    }
    else
    {
        // Only a slot in the free list may be claimed, and walking the list both proves that and
        // yields the predecessor needed to unhook it. An occupied slot is reported as out of
        // memory.
        const uint32_t index = DecodeTile(wanted);
        if (index >= uint32_t(m_SlotCount))
            return kNavFailure | kNavOutOfMemory;
        NavMeshTile* target = &m_Slots[index];
        NavMeshTile* previous = nullptr;
        NavMeshTile* walk = m_FreeSlots;
        while (walk && walk != target)
        {
            previous = walk;
            walk = walk->next;
        }
        if (!walk)
            return kNavFailure | kNavOutOfMemory;
        if (previous)
            previous->next = walk->next;
        else
            m_FreeSlots = walk->next;
        tile = walk;
        tile->next = nullptr;
        // The salt is forced away from 0 here as well, to keep references to slot 0 distinct from
        // the null reference.
        tile->salt = DecodeSalt(wanted);
        if (tile->salt == 0)
            tile->salt = 1;
    }

    // The next field, free after leaving the free list, now chains the slot into its bucket.
    const uint32_t bucket = RuntimeNavMeshBucket(header->x, header->y, m_HashMask);
    tile->next = m_Hash[bucket];
    m_Hash[bucket] = tile;

    // Lays the slot's arrays over the blob without copying, in the order ValidateTile has
    // measured.
    uint8_t* p = data + sizeof(NavMeshTileHeader);
    tile->vertices = reinterpret_cast<float*>(p);
    p += int64_t(header->vertexCount) * 12;
    tile->polygons = reinterpret_cast<NavMeshPoly*>(p);
    p += int64_t(header->polygonCount) * 36;
    tile->links = reinterpret_cast<PolyLink*>(p);
    p += int64_t(header->linkCapacity) * 12;
    tile->detailMeshes = reinterpret_cast<DetailSubMesh*>(p);
    p += int64_t(header->detailMeshCount) * 12;
    tile->detailVertices = reinterpret_cast<float*>(p);
    p += int64_t(header->detailVertexCount) * 12;
    tile->detailTriangles = reinterpret_cast<uint16_t*>(p);
    p += int64_t(header->detailTriangleCount) * 8;
    // A null tree makes QueryTilePolys fall back to testing each polygon.
    tile->tree = header->treeNodeCount ? reinterpret_cast<BoundsTreeNode*>(p) : nullptr;
    p += int64_t(header->treeNodeCount) * 16;
    tile->offMeshLinks = reinterpret_cast<StaticOffMeshLink*>(p);

    // Chains all link records into a free list, overwriting whatever the blob held there. The end
    // is 0xFFFFFFFF inside a record but -1 in firstFreeLink, and AllocLink and FreeLink convert
    // between the two.
    tile->firstFreeLink = header->linkCapacity > 0 ? 0 : -1;
    for (int i = 0; i < header->linkCapacity; ++i)
        tile->links[i].next = i + 1 < header->linkCapacity ? uint32_t(i + 1) : 0xFFFFFFFFu;

    // Setting the header marks the slot as occupied. It must come before linking, which reads
    // counts through it, and before the column lookup, which passes over slots without one.
    tile->header = header;
    tile->data = data;
    tile->dataSize = size;
    tile->flags = flags;

    // Internal edges go first because that pass resets every polygon's list head; run later, it
    // would drop the links already pushed.
    LinkInternalEdges(tile);
    LinkTileOffMeshLinks(tile);

    NavMeshTile* neighbours[kColumnTileMax];
    // The new tile is already in the hash, so its own column lists it too and it has to be
    // skipped. The side -1 stands for tiles stacked in the same column.
    int n = GetColumnTiles(header->x, header->y, neighbours, kColumnTileMax);
    for (int i = 0; i < n; ++i)
    {
        if (neighbours[i] == tile)
            continue;
        LinkTileEdges(tile, neighbours[i], -1);
        LinkTileEdges(neighbours[i], tile, -1);
        LinkNeighbourOffMeshLinks(tile, neighbours[i], -1);
        LinkNeighbourOffMeshLinks(neighbours[i], tile, -1);
    }
    // Each pair is linked in both directions, since a link is stored in the tile it leaves from.
    // The neighbour sees this tile on the opposite side.
    for (int side = 0; side < 8; ++side)
    {
        n = GetAdjacentColumnTiles(header->x, header->y, side, neighbours, kColumnTileMax);
        for (int i = 0; i < n; ++i)
        {
            LinkTileEdges(tile, neighbours[i], side);
            LinkTileEdges(neighbours[i], tile, NavOppositeSide(side));
            LinkNeighbourOffMeshLinks(tile, neighbours[i], side);
            LinkNeighbourOffMeshLinks(neighbours[i], tile, NavOppositeSide(side));
        }
    }
    if (result)
        *result = GetTileReference(tile);
    ResetDynamicTileLinks(int(TileIndex(tile)), header->polygonCount);
    ++m_LiveTileCount;
    m_LivePolygonCount += header->polygonCount;
    return kNavSuccess;
}

// Takes a tile out of the hash, cuts the links neighbours hold to it and frees the slot. A blob
// the mesh owns is freed and reported as null and 0; any other is handed back through data and
// size, both of which may be null.
NavStatus RuntimeNavMesh::RemoveTile(PolygonRef reference, uint8_t** data, int32_t* size)
{
    if (reference == 0 || !m_Slots)
        return kNavFailure | kNavInvalidParam;
    const uint32_t index = DecodeTile(reference);
    if (index >= uint32_t(m_SlotCount))
        return kNavFailure | kNavInvalidParam;
    NavMeshTile* tile = &m_Slots[index];
    // An empty slot can carry a matching salt, so the header is tested as well.
    if (tile->salt != DecodeSalt(reference) || !tile->header)
        return kNavFailure | kNavInvalidParam;

    // Runs first, while the header, the polygons and the neighbours' links are all still in place.
    DetachDynamicLinksOfTile(int(index));
    m_LivePolygonCount -= tile->header->polygonCount;

    const uint32_t bucket = RuntimeNavMeshBucket(tile->header->x, tile->header->y, m_HashMask);
    NavMeshTile* previous = nullptr;
    for (NavMeshTile* walk = m_Hash[bucket]; walk; previous = walk, walk = walk->next)
    {
        if (walk == tile)
        {
            if (previous)
                previous->next = walk->next;
            else
                m_Hash[bucket] = walk->next;
            break;
        }
    }

    // Neighbours are found through the header's coordinates, so this has to finish before the blob
    // is released. The tile's own links need no unlinking because they lie in its blob.
    NavMeshTile* neighbours[kColumnTileMax];
    int n = GetColumnTiles(tile->header->x, tile->header->y, neighbours, kColumnTileMax);
    for (int i = 0; i < n; ++i)
        if (neighbours[i] != tile)
            UnlinkTileEdges(neighbours[i], tile);
    for (int side = 0; side < 8; ++side)
    {
        n = GetAdjacentColumnTiles(tile->header->x, tile->header->y, side, neighbours, kColumnTileMax);
        for (int i = 0; i < n; ++i)
            UnlinkTileEdges(neighbours[i], tile);
    }

    if (tile->flags & kNavTileOwnsData)
    {
        NavMemFree(tile->data);
        if (data)
            *data = nullptr;
        if (size)
            *size = 0;
    }
    else
    {
        if (data)
            *data = tile->data;
        if (size)
            *size = tile->dataSize;
    }
    // Saved because the memset, which marks the slot empty by clearing its header, wipes the salt
    // too.
    const uint32_t salt = tile->salt;
    std::memset(tile, 0, sizeof(NavMeshTile));
    // Moves to the next salt so that older references to this slot fail. With 10 bits, 1023 + 1 is
    // masked to 0 and then raised to 1.
    tile->salt = (salt + 1) & ((1u << m_SaltBits) - 1);
    if (tile->salt == 0)
        tile->salt = 1;
    // Pushed at the head, so the next AddTile without a wanted reference reuses this slot;
    // ReloadTile relies on that.
    tile->next = m_FreeSlots;
    m_FreeSlots = tile;
    --m_LiveTileCount;
    return kNavSuccess;
}

NavMeshTile* RuntimeNavMesh::FindTile(int x, int y, int layer) const
{
    if (!m_Hash)
        return nullptr;
    // Different columns can share a bucket, so the coordinates are compared in full.
    for (NavMeshTile* t = m_Hash[RuntimeNavMeshBucket(x, y, m_HashMask)]; t; t = t->next)
        if (t->header && t->header->x == x && t->header->y == y && t->header->layer == layer)
            return t;
    return nullptr;
}

// Collects the tiles of all layers at one grid position, in bucket order with the newest first,
// and stops without notice at maximum.
int RuntimeNavMesh::GetColumnTiles(int x, int y, NavMeshTile** tiles, int maximum) const
{
    if (!m_Hash)
        return 0;
    int n = 0;
    for (NavMeshTile* t = m_Hash[RuntimeNavMeshBucket(x, y, m_HashMask)]; t && n < maximum; t = t->next)
        if (t->header && t->header->x == x && t->header->y == y)
            tiles[n++] = t;
    return n;
}

int RuntimeNavMesh::GetAdjacentColumnTiles(int x, int y, int side, NavMeshTile** tiles, int maximum) const
{
    int nx, ny;
    if (!RuntimeNavMeshNeighbourColumn(x, y, side, nx, ny))
        return 0;
    return GetColumnTiles(nx, ny, tiles, maximum);
}

// Grid y runs along world z; the height, position[1], plays no part. Both tile sizes are divisors
// here.
void RuntimeNavMesh::GetTileCoords(const float* position, int& x, int& y) const
{
    x = RuntimeNavMeshGridCoord(position[0] - m_Origin[0], m_TileWidth);
    y = RuntimeNavMeshGridCoord(position[2] - m_Origin[2], m_TileDepth);
}

// Scans every slot for the smallest box of grid cells around the loaded tiles. With no tile loaded
// it returns false and leaves the outputs unwritten.
bool RuntimeNavMesh::GetLiveGridBounds(int& minX, int& minY, int& maxX, int& maxY) const
{
    bool any = false;
    for (int i = 0; i < m_SlotCount; ++i)
    {
        const NavMeshTileHeader* h = m_Slots[i].header;
        if (!h)
            continue;
        // The first live tile sets all four bounds because any is still false, so the caller's
        // values are never read.
        if (!any || h->x < minX)
            minX = h->x;
        if (!any || h->y < minY)
            minY = h->y;
        if (!any || h->x > maxX)
            maxX = h->x;
        if (!any || h->y > maxY)
            maxY = h->y;
        any = true;
    }
    return any;
}

// The polygon part is 0, which lets callers OR a polygon index into the result. The same value
// therefore also names the tile's polygon 0.
PolygonRef RuntimeNavMesh::GetTileReference(const NavMeshTile* tile) const
{
    if (!tile)
        return 0;
    return EncodeRef(tile->salt, TileIndex(tile), 0);
}

// Matches slot and salt only. It does not look at the header, so a caller that needs tile contents
// has to check that itself.
NavMeshTile* RuntimeNavMesh::ResolveTile(PolygonRef reference) const
{
    if (reference == 0)
        return nullptr;
    const uint32_t index = DecodeTile(reference);
    if (index >= uint32_t(m_SlotCount))
        return nullptr;
    NavMeshTile* tile = &m_Slots[index];
    if (tile->salt != DecodeSalt(reference))
        return nullptr;
    return tile;
}

// Full check of a reference: slot in range, salt unchanged, slot occupied, polygon in range. The
// outputs are written only on success.
NavStatus RuntimeNavMesh::GetTileAndPoly(PolygonRef reference, const NavMeshTile** tile,
                                         const NavMeshPoly** poly) const
{
    if (reference == 0)
        return kNavFailure;
    const uint32_t index = DecodeTile(reference);
    if (index >= uint32_t(m_SlotCount))
        return kNavFailure | kNavInvalidParam;
    const NavMeshTile* t = &m_Slots[index];
    if (t->salt != DecodeSalt(reference) || !t->header)
        return kNavFailure | kNavInvalidParam;
    const uint32_t p = DecodePoly(reference);
    if (p >= uint32_t(t->header->polygonCount))
        return kNavFailure | kNavInvalidParam;
    *tile = t;
    *poly = &t->polygons[p];
    return kNavSuccess;
}

// Skips every check, so the reference must already have passed GetTileAndPoly or come from the
// live mesh with no tile removed since.
void RuntimeNavMesh::GetTileAndPolyUnchecked(PolygonRef reference, const NavMeshTile** tile,
                                             const NavMeshPoly** poly) const
{
    const NavMeshTile* t = &m_Slots[DecodeTile(reference)];
    *tile = t;
    *poly = &t->polygons[DecodePoly(reference)];
}

bool RuntimeNavMesh::CheckPolyRef(PolygonRef reference) const
{
    const NavMeshTile* tile;
    const NavMeshPoly* poly;
    return NavStatusSucceeded(GetTileAndPoly(reference, &tile, &poly));
}

// Pops a record from the tile's own fixed pool. Once linkCapacity records are in use it gives -1,
// and callers then leave that link out instead of failing.
int32_t RuntimeNavMesh::AllocLink(NavMeshTile* tile)
{
    const int32_t index = tile->firstFreeLink;
    if (index < 0)
        return -1;
    const uint32_t next = tile->links[index].next;
    tile->firstFreeLink = next == 0xFFFFFFFFu ? -1 : int32_t(next);
    return index;
}

// Overwrites next, so whoever walks a polygon's list must read that field before freeing the
// record.
void RuntimeNavMesh::FreeLink(NavMeshTile* tile, uint32_t index)
{
    tile->links[index].next = tile->firstFreeLink < 0 ? 0xFFFFFFFFu : uint32_t(tile->firstFreeLink);
    tile->firstFreeLink = int32_t(index);
}

// Puts the link at the head of the polygon's list. The index must be fresh from AllocLink, which
// has already moved the free list past it; next is reused here for the polygon's chain.
static void RuntimeNavMeshPushLink(NavMeshPoly& poly, PolyLink* links, int32_t index, PolygonRef target, uint8_t edge,
                                   uint8_t side, uint8_t portalMin, uint8_t portalMax)
{
    PolyLink& link = links[index];
    link.target = target;
    link.edge = edge;
    link.side = side;
    link.portalMin = portalMin;
    link.portalMax = portalMax;
    link.next = poly.firstLink;
    poly.firstLink = uint32_t(index);
}

void RuntimeNavMesh::LinkInternalEdges(NavMeshTile* tile)
{
    const PolygonRef base = GetTileReference(tile);
    for (int i = 0; i < tile->header->polygonCount; ++i)
    {
        NavMeshPoly& poly = tile->polygons[i];
        // Set before the link polygon test so that off-mesh polygons also start with an empty
        // list.
        poly.firstLink = 0xFFFFFFFFu;
        if (poly.IsOffMeshLink())
            continue;
        // Links are pushed at the head, so going backwards leaves the finished list in ascending
        // edge order.
        for (int j = poly.vertexCount - 1; j >= 0; --j)
        {
            const uint16_t code = poly.neighbours[j];
            if (code == 0 || (code & kNavBorderEdge))
                continue;
            const int32_t index = AllocLink(tile);
            if (index < 0)
                continue;
            // Neighbour codes are one-based, hence code - 1; base has no polygon bits set, so OR
            // joins the two. No portal range is needed, as an internal edge is shared in full.
            RuntimeNavMeshPushLink(poly, tile->links, index, base | uint32_t(code - 1), uint8_t(j), kNavInsideTile, 0, 0);
        }
    }
}

// Attaches off-mesh links to the ground polygons of their own tile. The start always belongs here;
// the end does so only when endSide says it lies inside, otherwise LinkNeighbourOffMeshLinks
// handles it.
void RuntimeNavMesh::LinkTileOffMeshLinks(NavMeshTile* tile)
{
    const PolygonRef base = GetTileReference(tile);
    for (int i = 0; i < tile->header->offMeshLinkCount; ++i)
    {
        const StaticOffMeshLink& link = tile->offMeshLinks[i];
        NavMeshPoly& linkPoly = tile->polygons[link.polygon];
        const float extents[3] = {link.radius, tile->header->agentClimb, link.radius};
        for (int end = 0; end < 2; ++end)
        {
            if (end == 1 && link.endSide != kNavInsideTile)
                continue;
            const float* point = end == 0 ? link.start : link.end;
            float nearest[3];
            const PolygonRef found = LocateNearestInTile(tile, point, extents, nearest);
            if (!found)
                continue;
            // The search used a box, whose corners reach further than the radius, so the
            // horizontal distance is checked again as a circle.
            if (NavVecDistSqrXZ(nearest, point) > link.radius * link.radius)
                continue;
            // Moves the link polygon's end onto the surface found. This writes into the tile's
            // blob.
            NavVecCopy(&tile->vertices[linkPoly.vertices[end] * 3], nearest);
            int32_t index = AllocLink(tile);
            if (index >= 0)
                RuntimeNavMeshPushLink(linkPoly, tile->links, index, found, uint8_t(end), kNavInsideTile, 0, 0);
            // The way from ground to link always exists at the start, but at the far end only for
            // two-way links. Edge 0xFF marks a link that does not leave through an edge of the
            // polygon.
            if (end == 0 || (link.flags & kNavOffMeshBidirectional))
            {
                index = AllocLink(tile);
                if (index >= 0)
                    RuntimeNavMeshPushLink(tile->polygons[DecodePoly(found)], tile->links, index,
                                           base | link.polygon, 0xFF, kNavInsideTile, 0, 0);
            }
        }
    }
}

// Finds polygons of target whose border edges face side and overlap the edge va-vb, and stores for
// each its reference and the shared stretch along the border. Only the four straight sides have a
// common border line; diagonal ones give 0.
int RuntimeNavMesh::FindEdgeNeighbours(const float* va, const float* vb, const NavMeshTile* target, int side,
                                       PolygonRef* refs, float* ranges, int maximum) const
{
    int along, fixed;
    // Sides 0 and 4 border along x, so x is fixed and edges run along z; for 2 and 6 it is the
    // other way round.
    if (side == 0 || side == 4)
    {
        along = 2;
        fixed = 0;
    }
    else if (side == 2 || side == 6)
    {
        along = 0;
        fixed = 2;
    }
    else
        return 0;
    // Each edge as a slab: (along, height) at both ends, ordered by along.
    float a0[2], a1[2];
    if (va[along] < vb[along])
    {
        a0[0] = va[along]; a0[1] = va[1]; a1[0] = vb[along]; a1[1] = vb[1];
    }
    else
    {
        a0[0] = vb[along]; a0[1] = vb[1]; a1[0] = va[along]; a1[1] = va[1];
    }
    const float climb = target->header->agentClimb;
    // Heights may differ by up to twice the climb: with a climb of 0.5 the limit is 1.0. It is
    // kept squared so that the sign of the difference does not matter.
    const float climbSqr = (2.0f * climb) * (2.0f * climb);
    const PolygonRef base = GetTileReference(target);
    const uint16_t wanted = uint16_t(kNavBorderEdge | side);
    int n = 0;
    for (int i = 0; i < target->header->polygonCount && n < maximum; ++i)
    {
        const NavMeshPoly& poly = target->polygons[i];
        if (poly.IsOffMeshLink())
            continue;
        for (int j = 0; j < poly.vertexCount; ++j)
        {
            if (poly.neighbours[j] != wanted)
                continue;
            const float* vc = &target->vertices[poly.vertices[j] * 3];
            const float* vd = &target->vertices[poly.vertices[(j + 1) % poly.vertexCount] * 3];
            // Both edges must lie on the same border line, give or take 0.01.
            if (std::fabs(vc[fixed] - va[fixed]) > 0.01f)
                continue;
            float b0[2], b1[2];
            if (vc[along] < vd[along])
            {
                b0[0] = vc[along]; b0[1] = vc[1]; b1[0] = vd[along]; b1[1] = vd[1];
            }
            else
            {
                b0[0] = vd[along]; b0[1] = vd[1]; b1[0] = vc[along]; b1[1] = vc[1];
            }
            const float lo = (a0[0] > b0[0] ? a0[0] : b0[0]);
            const float hi = (a1[0] < b1[0] ? a1[0] : b1[0]);
            // Pulling both ends in by 0.01 rejects edges that merely touch at a corner: a shared
            // stretch shorter than 0.02 is no connection.
            const float minimum = lo + 0.01f, maximum2 = hi - 0.01f;
            if (minimum > maximum2)
                continue;
            const float da = a1[0] - a0[0], db = b1[0] - b0[0];
            // Height gained per unit along the border; an edge with no extent gets 0 to avoid
            // dividing by it.
            const float sa = da != 0.0f ? (a1[1] - a0[1]) / da : 0.0f;
            const float sb = db != 0.0f ? (b1[1] - b0[1]) / db : 0.0f;
            // Height difference between the two edges at each end of the shared stretch. Opposite
            // signs mean the edges cross in between, which connects them even when both ends are
            // too far apart.
            const float dmin = (a0[1] + (minimum - a0[0]) * sa) - (b0[1] + (minimum - b0[0]) * sb);
            const float dmax = (a0[1] + (maximum2 - a0[0]) * sa) - (b0[1] + (maximum2 - b0[0]) * sb);
            if (dmin * dmax < 0.0f || dmin * dmin <= climbSqr || dmax * dmax <= climbSqr)
            {
                refs[n] = base | uint32_t(i);
                // The full overlap is stored, not the shortened one, so that portals reach to the
                // real ends.
                ranges[n * 2] = lo;
                ranges[n * 2 + 1] = hi;
                ++n;
                // One match is enough for a polygon; going on could list it twice.
                break;
            }
        }
    }
    return n;
}

static uint8_t RuntimeNavMeshPortalByte(float t)
{
    if (t < 0.0f)
        return 0;
    if (t > 1.0f)
        return 255;
    // The clamps above keep the product within 0 to 255; the cast then drops the fraction, so 0.25
    // gives 63.
    return uint8_t(t * 255.0f);
}

// Creates the links that leave tile's border edges towards target; the caller makes a second call
// with the tiles swapped for the way back. A side of -1 accepts edges of every direction, as for
// tiles in one column.
void RuntimeNavMesh::LinkTileEdges(NavMeshTile* tile, NavMeshTile* target, int side)
{
    for (int i = 0; i < tile->header->polygonCount; ++i)
    {
        NavMeshPoly& poly = tile->polygons[i];
        if (poly.IsOffMeshLink())
            continue;
        for (int j = 0; j < poly.vertexCount; ++j)
        {
            const uint16_t code = poly.neighbours[j];
            if (!(code & kNavBorderEdge))
                continue;
            const int direction = code & 0xFF;
            if (side != -1 && direction != side)
                continue;
            const float* va = &tile->vertices[poly.vertices[j] * 3];
            const float* vb = &tile->vertices[poly.vertices[(j + 1) % poly.vertexCount] * 3];
            PolygonRef refs[4];
            float ranges[8];
            // The edge faces direction, so the partner edges in target face the opposite way. At
            // most four neighbours are linked for one edge.
            const int n = FindEdgeNeighbours(va, vb, target, NavOppositeSide(direction), refs, ranges, 4);
            for (int k = 0; k < n; ++k)
            {
                const int32_t index = AllocLink(tile);
                if (index < 0)
                    break;
                uint8_t pmin = 0, pmax = 0;
                // Picks the axis the border runs along, the same choice FindEdgeNeighbours makes.
                const int coord = (direction == 0 || direction == 4) ? 2 : (direction == 2 || direction == 6) ? 0 : -1;
                if (coord >= 0)
                {
                    const float span = vb[coord] - va[coord];
                    if (span != 0.0f)
                    {
                        // Turns the shared stretch into fractions of this edge. For an edge from 0
                        // to 10 and a stretch from 2.5 to 7.5 they are 0.25 and 0.75, stored as 63
                        // and 191. An edge running from 10 to 0 yields them in reverse, hence the
                        // swap.
                        float t0 = (ranges[k * 2] - va[coord]) / span;
                        float t1 = (ranges[k * 2 + 1] - va[coord]) / span;
                        if (t0 > t1)
                        {
                            const float s = t0;
                            t0 = t1;
                            t1 = s;
                        }
                        pmin = RuntimeNavMeshPortalByte(t0);
                        pmax = RuntimeNavMeshPortalByte(t1);
                    }
                    else
                        pmax = 255;
                }
                RuntimeNavMeshPushLink(poly, tile->links, index, refs[k], uint8_t(j), uint8_t(direction), pmin, pmax);
            }
        }
    }
}

// Connects the far ends of target's off-mesh links that land in tile. Here target owns the links
// and tile supplies the ground, so the forward link comes from target's pool and the return link
// from tile's.
void RuntimeNavMesh::LinkNeighbourOffMeshLinks(NavMeshTile* tile, NavMeshTile* target, int side)
{
    // side is where target lies as seen from tile, while endSide is seen from target, so the
    // opposite is compared.
    const int opposite = side == -1 ? kNavInsideTile : NavOppositeSide(side);
    const PolygonRef targetBase = GetTileReference(target);
    for (int i = 0; i < target->header->offMeshLinkCount; ++i)
    {
        const StaticOffMeshLink& link = target->offMeshLinks[i];
        if (link.endSide != opposite)
            continue;
        NavMeshPoly& linkPoly = target->polygons[link.polygon];
        const float extents[3] = {link.radius, target->header->agentClimb, link.radius};
        float nearest[3];
        const PolygonRef found = LocateNearestInTile(tile, link.end, extents, nearest);
        // The same circle test as for links within one tile; when it fails the far end stays
        // unconnected.
        if (!found || NavVecDistSqrXZ(nearest, link.end) > link.radius * link.radius)
            continue;
        NavVecCopy(&target->vertices[linkPoly.vertices[1] * 3], nearest);
        int32_t index = AllocLink(target);
        if (index >= 0)
            RuntimeNavMeshPushLink(linkPoly, target->links, index, found, 1, uint8_t(opposite), 0, 0);
        if (link.flags & kNavOffMeshBidirectional)
        {
            index = AllocLink(tile);
            if (index >= 0)
                RuntimeNavMeshPushLink(tile->polygons[DecodePoly(found)], tile->links, index, targetBase | link.polygon,
                                       0xFF, uint8_t(side & 0xFF), 0, 0);
        }
    }
}

// Drops links in tile that lead to target and returns their records to tile's own pool. Only the
// slot index of target is needed, not its contents.
void RuntimeNavMesh::UnlinkTileEdges(NavMeshTile* tile, NavMeshTile* target)
{
    const uint32_t targetIndex = TileIndex(target);
    for (int i = 0; i < tile->header->polygonCount; ++i)
    {
        NavMeshPoly& poly = tile->polygons[i];
        uint32_t previous = 0xFFFFFFFFu;
        uint32_t index = poly.firstLink;
        while (index != 0xFFFFFFFFu)
        {
            PolyLink& link = tile->links[index];
            // Read ahead because FreeLink reuses the field for the free list.
            const uint32_t next = link.next;
            if (link.side != kNavInsideTile && DecodeTile(link.target) == targetIndex)
            {
                if (previous == 0xFFFFFFFFu)
                    poly.firstLink = next;
                else
                    tile->links[previous].next = next;
                FreeLink(tile, index);
            }
            else
                previous = index;
            // After a removal previous stays where it is, so that two matching links in a row are
            // both cut out correctly.
            index = next;
        }
    }
}

// Gathers references of polygons whose bounds overlap the box, at most maximum of them. This is a
// coarse test: a hit says nothing about the exact shape, so callers measure distances afterwards.
int RuntimeNavMesh::QueryTilePolys(const NavMeshTile* tile, const float* boxMin, const float* boxMax, PolygonRef* out,
                                   int maximum) const
{
    const NavMeshTileHeader* h = tile->header;
    const PolygonRef base = GetTileReference(tile);
    int n = 0;
    if (tile->tree)
    {
        const float* tmin = h->boundsMin;
        const float* tmax = h->boundsMax;
        const float factor = h->quantFactor;
        uint16_t qmin[3], qmax[3];
        for (int k = 0; k < 3; ++k)
        {
            // Clamping to the tile's bounds keeps the offsets from going negative before they are
            // converted to unsigned 16-bit steps.
            float lo = boxMin[k] < tmin[k] ? tmin[k] : (boxMin[k] > tmax[k] ? tmax[k] : boxMin[k]);
            float hi = boxMax[k] < tmin[k] ? tmin[k] : (boxMax[k] > tmax[k] ? tmax[k] : boxMax[k]);
            // The box is rounded outwards so quantising cannot lose a polygon: the low end goes
            // down to an even step, the high end up to an odd one. With a factor of 10, offsets
            // 1.57 and 2.55 give 15 and 26, widened to 14 and 27.
            qmin[k] = uint16_t(int(factor * (lo - tmin[k]))) & 0xFFFE;
            qmax[k] = uint16_t(int(factor * (hi - tmin[k]) + 1)) | 1;
        }
        int i = 0;
        const int count = h->treeNodeCount;
        while (i < count)
        {
            const BoundsTreeNode& node = tile->tree[i];
            const bool overlap = node.minimum[0] <= qmax[0] && node.maximum[0] >= qmin[0] &&
                                 node.minimum[1] <= qmax[1] && node.maximum[1] >= qmin[1] &&
                                 node.minimum[2] <= qmax[2] && node.maximum[2] >= qmin[2];
            const bool leaf = node.value >= 0;
            if (leaf && overlap && n < maximum)
                out[n++] = base | uint32_t(node.value);
            // Nodes lie in depth-first order, so no stack is needed. An overlapping inner node
            // steps into its first child, a leaf steps to whatever follows, and a missed inner
            // node jumps over its subtree by -value.
            if (overlap || leaf)
                ++i;
            else
                i += -node.value;
        }
        return n;
    }
    for (int i = 0; i < h->polygonCount && n < maximum; ++i)
    {
        const NavMeshPoly& poly = tile->polygons[i];
        if (poly.IsOffMeshLink())
            continue;
        float pmin[3], pmax[3];
        // Starts the bounds at the first vertex, which validation guarantees, and widens them with
        // the others.
        NavVecCopy(pmin, &tile->vertices[poly.vertices[0] * 3]);
        NavVecCopy(pmax, pmin);
        for (int j = 1; j < poly.vertexCount; ++j)
        {
            const float* v = &tile->vertices[poly.vertices[j] * 3];
            for (int k = 0; k < 3; ++k)
            {
                pmin[k] = v[k] < pmin[k] ? v[k] : pmin[k];
                pmax[k] = v[k] > pmax[k] ? v[k] : pmax[k];
            }
        }
        if (pmin[0] <= boxMax[0] && pmax[0] >= boxMin[0] && pmin[1] <= boxMax[1] && pmax[1] >= boxMin[1] &&
            pmin[2] <= boxMax[2] && pmax[2] >= boxMin[2])
            out[n++] = base | uint32_t(i);
    }
    return n;
}

void RuntimeNavMesh::ClosestPointInTilePoly(const NavMeshTile* tile, int polyIndex, const float* position,
                                            float* closest) const
{
    const NavMeshPoly& poly = tile->polygons[polyIndex];
    const float* v0 = &tile->vertices[poly.vertices[0] * 3];
    // Gives the output a defined value even if the polygon turns out to have no detail triangles.
    NavVecCopy(closest, v0);
    // A link polygon has no surface, so the nearer of its two ends is the answer.
    if (poly.IsOffMeshLink())
    {
        const float* v1 = &tile->vertices[poly.vertices[1] * 3];
        NavVecCopy(closest, NavVecDistSqr(position, v0) < NavVecDistSqr(position, v1) ? v0 : v1);
        return;
    }
    float best = FLT_MAX;
    float point[3];
    if (tile->header->flags & kNavTileFlagPolygonSurface)
    {
        // The polygon is split into a fan around vertex 0: five vertices give triangles 0-1-2,
        // 0-2-3 and 0-3-4.
        for (int i = 1; i + 1 < poly.vertexCount; ++i)
        {
            ClosestPointOnTriangle(point, position, v0, &tile->vertices[poly.vertices[i] * 3],
                                   &tile->vertices[poly.vertices[i + 1] * 3]);
            const float d = NavVecDistSqr(position, point);
            if (d < best)
            {
                best = d;
                NavVecCopy(closest, point);
            }
        }
        return;
    }
    const DetailSubMesh& sub = tile->detailMeshes[polyIndex];
    for (int t = 0; t < sub.triangleCount; ++t)
    {
        const uint16_t* tri = &tile->detailTriangles[(sub.firstTriangle + t) * 4];
        const float* v[3];
        // Corners below the polygon's vertex count are its own vertices, the rest count on into
        // its detail vertices: with 5 vertices, corner 7 is detail vertex firstVertex + 2.
        for (int k = 0; k < 3; ++k)
            v[k] = tri[k] < poly.vertexCount ? &tile->vertices[poly.vertices[tri[k]] * 3]
                                             : &tile->detailVertices[(sub.firstVertex + tri[k] - poly.vertexCount) * 3];
        ClosestPointOnTriangle(point, position, v[0], v[1], v[2]);
        const float d = NavVecDistSqr(position, point);
        if (d < best)
        {
            best = d;
            NavVecCopy(closest, point);
        }
    }
}

// Measures the true distance to each polygon the box query returns and keeps the closest; on a tie
// the first one stays. It returns 0 when the query finds none and then leaves nearest unwritten,
// so callers must test the result before using the point.
PolygonRef RuntimeNavMesh::LocateNearestInTile(const NavMeshTile* tile, const float* centre, const float* halfExtents,
                                               float* nearest) const
{
    float bmin[3], bmax[3];
    NavVecSub(bmin, centre, halfExtents);
    NavVecAdd(bmax, centre, halfExtents);
    // Bounds the search: no more than 128 candidates from the box query are compared.
    PolygonRef polys[128];
    const int n = QueryTilePolys(tile, bmin, bmax, polys, 128);
    PolygonRef best = 0;
    float bestDist = FLT_MAX;
    for (int i = 0; i < n; ++i)
    {
        float point[3];
        ClosestPointInTilePoly(tile, int(DecodePoly(polys[i])), centre, point);
        const float d = NavVecDistSqr(centre, point);
        if (d < bestDist)
        {
            bestDist = d;
            best = polys[i];
            if (nearest)
                NavVecCopy(nearest, point);
        }
    }
    return best;
}

void RuntimeNavMesh::BumpChangeStamp()
{
    ++m_ChangeStamp;
    // Skips 0 when the counter wraps, so the stamp is never 0 after a change.
    if (m_ChangeStamp == 0)
        m_ChangeStamp = 1;
}
