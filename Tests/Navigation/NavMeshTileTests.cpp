#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Navigation/MeshRuntime/NavQuery.h"
#include "Runtime/Navigation/MeshRuntime/RuntimeNavMesh.h"
#include "Tests/Navigation/NavTestMesh.h"

namespace
{
RuntimeNavMesh* NavTileTestsMesh(int maxTiles, int maxPolys, int slots)
{
    RuntimeNavMesh* mesh = RuntimeNavMesh::Create();
    EXPECT_EQ(kNavSuccess, mesh->Init(NavTestGridParams(maxTiles, maxPolys, 2.0f), slots));
    return mesh;
}

int NavTileTestsLinkCount(const NavMeshTile* tile, int poly)
{
    int n = 0;
    for (uint32_t i = tile->polygons[poly].firstLink; i != 0xFFFFFFFFu; i = tile->links[i].next)
        ++n;
    return n;
}
} // namespace

// The writer's one-cell tile, checked byte for byte against the layout: a
// 2 x 2 quad on a polygon surface with four border edges and room for two links.
TEST(NavMeshTile, HandCheckedOneCellTileBytes)
{
    NavTestTileSpec spec;
    spec.cells = 1;
    spec.tileSize = 2.0f;
    spec.detail = false;
    spec.tree = false;
    spec.linkCapacity = 2;
    const std::vector<uint8_t> tile = WriteNavTestTile(spec);
    const uint8_t expected[] = {
        0x56, 0x41, 0x4E, 0x44, 0x0D, 0, 0, 0, // magic 'DNAV', version 13
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    // grid x, grid y, layer
        0, 0, 0, 0,                            // user value
        1, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0,    // polygons, vertices, link capacity
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    // detail meshes, vertices, triangles
        0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,    // tree nodes, off-mesh links, off-mesh base
        1, 0, 0, 0,                            // flags: polygon surface
        0, 0, 0, 0x40, 0, 0, 0, 0x3F, 0x66, 0x66, 0x66, 0x3F, // agent height 2, radius 0.5, climb 0.9
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    // bounds minimum
        0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0x40, // bounds maximum (2, 0, 2)
        0, 0, 0xFA, 0x43,                      // quantisation 500
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    // vertex (0, 0, 0)
        0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, // vertex (2, 0, 0)
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, // vertex (0, 0, 2)
        0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0x40, // vertex (2, 0, 2)
        0xFF, 0xFF, 0xFF, 0xFF,                // first link: none
        0, 0, 2, 0, 3, 0, 1, 0, 0, 0, 0, 0,    // vertex indices
        0x04, 0x80, 0x02, 0x80, 0x00, 0x80, 0x06, 0x80, 0, 0, 0, 0, // border sides 4, 2, 0, 6
        1, 0, 0, 0, 4, 0, 0, 0,                // flags, vertex count 4, area 0, padding
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    // two links
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    };
    ASSERT_EQ(sizeof(expected), tile.size());
    EXPECT_EQ(0, std::memcmp(expected, tile.data(), tile.size()));

    RuntimeNavMesh* mesh = NavTileTestsMesh(4, 8, 4);
    std::vector<uint8_t> data(expected, expected + sizeof(expected));
    PolygonRef ref = 0;
    ASSERT_EQ(kNavSuccess, mesh->AddTile(data.data(), int32_t(data.size()), 0, 0, &ref));
    const NavMeshTile* t;
    const NavMeshPoly* p;
    ASSERT_EQ(kNavSuccess, mesh->GetTileAndPoly(ref, &t, &p));
    EXPECT_EQ(4, p->vertexCount);
    EXPECT_EQ(0, NavTileTestsLinkCount(t, 0));
    RuntimeNavMesh::Destroy(mesh);
}

// Two tiles side by side link their border portals both ways; inner cells
// link to every inner neighbour.
TEST(NavMeshTile, FixtureTilesLinkBorderPortals)
{
    NavTestMesh m;
    ASSERT_EQ(kNavSuccess, m.Build(2, 4));
    EXPECT_EQ(4, m.mesh->GetLiveTileCount());
    const NavMeshTile* a = m.mesh->FindTile(0, 0, 0);
    const NavMeshTile* b = m.mesh->FindTile(1, 0, 0);
    ASSERT_TRUE(a && b);
    // Cell (3, 1) of tile (0, 0) touches tile (1, 0) on its east edge.
    const int poly = 1 * 4 + 3;
    bool foundPortal = false;
    for (uint32_t i = a->polygons[poly].firstLink; i != 0xFFFFFFFFu; i = a->links[i].next)
    {
        const PolyLink& link = a->links[i];
        if (link.side == 0)
        {
            foundPortal = true;
            EXPECT_EQ(m.mesh->GetTileReference(b) | uint32_t(1 * 4 + 0), link.target);
            EXPECT_EQ(2, link.edge);
            EXPECT_EQ(0, link.portalMin);
            EXPECT_EQ(255, link.portalMax);
        }
    }
    EXPECT_TRUE(foundPortal);
    // An inner cell has its four inner neighbours in ascending edge order.
    const int inner = 1 * 4 + 1;
    int edges[8], n = 0;
    for (uint32_t i = a->polygons[inner].firstLink; i != 0xFFFFFFFFu; i = a->links[i].next)
        edges[n++] = a->links[i].edge;
    ASSERT_EQ(4, n);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(i, edges[i]);

    // A half-covered border edge gets a portal range over the covered half.
    NavTestMesh half;
    ASSERT_EQ(kNavSuccess, half.Build(2, 2, 10.0f, [](NavTestTileSpec& s) {
        if (s.tileX == 1 && s.tileY == 0)
        {
            s.cells = 4;
            s.holes.assign(16, false);
            s.holes[size_t(1 * 4 + 0)] = true; // cell (0, 1): z 2.5 .. 5 of the west border
        }
    }));
    const NavMeshTile* left = half.mesh->FindTile(0, 0, 0);
    int portals = 0;
    for (uint32_t i = left->polygons[1].firstLink; i != 0xFFFFFFFFu; i = left->links[i].next)
        if (left->links[i].side == 0)
        {
            ++portals;
            // Edge 2 runs from z 5 down to z 0: tile (1, 0) covers z 0 .. 2.5 of it.
            EXPECT_EQ(127, left->links[i].portalMin);
            EXPECT_EQ(255, left->links[i].portalMax);
        }
    EXPECT_EQ(1, portals);
}

// Every field the run-time reads is checked when a tile is added; a bad
// tile is refused with its status and the mesh keeps nothing of it.
TEST(NavMeshTile, BadTilesAreRefusedAtAdd)
{
    NavTestTileSpec spec;
    spec.cells = 2;
    spec.links.push_back({{1, 0, 1}, {3, 0, 3}});
    const std::vector<uint8_t> good = WriteNavTestTile(spec);
    const int vertexBytes = (9 + 2) * 12;
    const int poly0 = 104 + vertexBytes;
    const int polyCount = 5;
    const int linkCap = 4 * 8 + 6;
    const int details = poly0 + polyCount * 36 + linkCap * 12;
    const int tris = details + 4 * 12;
    const int tree = tris + 8 * 8;
    const int offMesh = tree + 4 * 16;
    struct Case
    {
        const char* name;
        int offset;
        int width;
        int64_t value;
        NavStatus status;
    } cases[] = {
        {"wrong magic", 0, 4, 0x12345678, kNavFailure | kNavWrongMagic},
        {"wrong version", 4, 4, 12, kNavFailure | kNavWrongVersion},
        {"negative polygon count", 24, 4, -1, kNavFailure | kNavInvalidParam},
        {"vertices past the blob", 28, 4, 100000, kNavFailure | kNavInvalidParam},
        {"negative link capacity", 32, 4, -5, kNavFailure | kNavInvalidParam},
        {"off-mesh base past the polygons", 56, 4, 5, kNavFailure | kNavInvalidParam},
        {"vertex index out of range", poly0 + 4, 2, 11, kNavFailure | kNavInvalidParam},
        {"neighbour index out of range", poly0 + 16 + 2, 2, 6, kNavFailure | kNavInvalidParam},
        {"border side out of range", poly0 + 16, 2, 0x8009, kNavFailure | kNavInvalidParam},
        {"vertex count below 3", poly0 + 32, 1, 2, kNavFailure | kNavInvalidParam},
        {"area beyond the 32 costs", poly0 + 33, 1, 40, kNavFailure | kNavInvalidParam},
        {"detail vertex past its sub-mesh", tris + 2, 2, 9, kNavFailure | kNavInvalidParam},
        {"detail triangles past the array", details + 4, 4, 7, kNavFailure | kNavInvalidParam},
        {"tree leaf past the polygons", tree + 12, 4, 9, kNavFailure | kNavInvalidParam},
        {"tree skip past the nodes", tree + 12, 4, -9, kNavFailure | kNavInvalidParam},
        {"off-mesh link naming a ground polygon", offMesh + 32, 2, 1, kNavFailure | kNavInvalidParam},
        {"off-mesh end side out of range", offMesh + 35, 1, 9, kNavFailure | kNavInvalidParam},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bad = good;
        std::memcpy(&bad[size_t(c.offset)], &c.value, size_t(c.width));
        RuntimeNavMesh* mesh = NavTileTestsMesh(4, 16, 4);
        EXPECT_EQ(c.status, mesh->AddTile(bad.data(), int32_t(bad.size()), 0, 0, nullptr));
        EXPECT_EQ(0, mesh->GetLiveTileCount());
        EXPECT_EQ(nullptr, mesh->FindTile(0, 0, 0));
        // The good tile still goes into the same mesh afterwards.
        std::vector<uint8_t> copy = good;
        EXPECT_EQ(kNavSuccess, mesh->AddTile(copy.data(), int32_t(copy.size()), 0, 0, nullptr));
        RuntimeNavMesh::Destroy(mesh);
    }
    // A blob one byte short of its arrays.
    RuntimeNavMesh* mesh = NavTileTestsMesh(4, 16, 4);
    std::vector<uint8_t> copy = good;
    EXPECT_EQ(kNavFailure | kNavInvalidParam, mesh->AddTile(copy.data(), int32_t(copy.size() - 1), 0, 0, nullptr));
    RuntimeNavMesh::Destroy(mesh);
    // More polygons than the reference's polygon bits can name.
    mesh = NavTileTestsMesh(4, 4, 4);
    EXPECT_EQ(kNavFailure | kNavInvalidParam, mesh->AddTile(copy.data(), int32_t(copy.size()), 0, 0, nullptr));
    RuntimeNavMesh::Destroy(mesh);
    // A link polygon (polygon 4) claiming a third vertex that does not exist:
    // walks over its vertices would read past the vertex array.
    mesh = NavTileTestsMesh(4, 16, 4);
    copy = good;
    const int linkPoly = poly0 + 4 * 36;
    copy[size_t(linkPoly + 32)] = 3;
    const uint16_t missing = 11;
    std::memcpy(&copy[size_t(linkPoly + 4 + 2 * 2)], &missing, 2);
    EXPECT_EQ(kNavFailure | kNavInvalidParam, mesh->AddTile(copy.data(), int32_t(copy.size()), 0, 0, nullptr));
    RuntimeNavMesh::Destroy(mesh);
}

// Grid parameters that leave fewer than 10 salt bits, or more slots than
// the tile bits can name, fail Init.
TEST(NavMeshTile, InitChecksBitWidths)
{
    RuntimeNavMesh* mesh = RuntimeNavMesh::Create();
    EXPECT_EQ(kNavFailure | kNavInvalidParam, mesh->Init(NavTestGridParams(1 << 12, 1 << 11), 4));
    EXPECT_EQ(kNavSuccess, mesh->Init(NavTestGridParams(1 << 12, 1 << 10), 4));
    EXPECT_EQ(10u, mesh->GetSaltBits());
    EXPECT_EQ(kNavFailure | kNavInvalidParam, mesh->Init(NavTestGridParams(4, 16), 5));
    EXPECT_EQ(kNavSuccess, mesh->Init(NavTestGridParams(0, 0), 1));
    EXPECT_EQ(31u, mesh->GetSaltBits());
    RuntimeNavMesh::Destroy(mesh);
}

// A reference kept from before RemoveTile no longer resolves once the slot
// is reused; a salt that wraps past its bits becomes 1, never 0.
TEST(NavMeshTile, StaleReferencesFailAndSaltWraps)
{
    NavTestTileSpec spec;
    spec.cells = 2;
    std::vector<uint8_t> data = WriteNavTestTile(spec);
    RuntimeNavMesh* mesh = NavTileTestsMesh(4, 16, 4);
    PolygonRef first = 0;
    ASSERT_EQ(kNavSuccess, mesh->AddTile(data.data(), int32_t(data.size()), 0, 0, &first));
    const PolygonRef poly = first | 3;
    EXPECT_TRUE(mesh->CheckPolyRef(poly));
    uint8_t* back = nullptr;
    int32_t size = 0;
    ASSERT_EQ(kNavSuccess, mesh->RemoveTile(first, &back, &size));
    EXPECT_EQ(data.data(), back);
    EXPECT_EQ(int32_t(data.size()), size);
    EXPECT_EQ(kNavFailure | kNavInvalidParam, mesh->RemoveTile(first, nullptr, nullptr));
    PolygonRef second = 0;
    ASSERT_EQ(kNavSuccess, mesh->AddTile(data.data(), int32_t(data.size()), 0, 0, &second));
    EXPECT_EQ(mesh->DecodeTile(first), mesh->DecodeTile(second));
    EXPECT_NE(first, second);
    EXPECT_FALSE(mesh->CheckPolyRef(poly));
    const NavMeshTile* t;
    const NavMeshPoly* p;
    EXPECT_EQ(kNavFailure | kNavInvalidParam, mesh->GetTileAndPoly(poly, &t, &p));
    EXPECT_EQ(kNavFailure, mesh->GetTileAndPoly(0, &t, &p));
    EXPECT_EQ(nullptr, mesh->ResolveTile(first));
    EXPECT_TRUE(mesh->CheckPolyRef(second | 3));
    EXPECT_FALSE(mesh->CheckPolyRef(second | 4)); // past the polygon count

    // Wanted reference with the largest salt: removal wraps it to 1.
    ASSERT_EQ(kNavSuccess, mesh->RemoveTile(second, nullptr, nullptr));
    const uint32_t maxSalt = (1u << mesh->GetSaltBits()) - 1;
    const PolygonRef wanted = mesh->EncodeRef(maxSalt, 2, 0);
    PolygonRef got = 0;
    ASSERT_EQ(kNavSuccess, mesh->AddTile(data.data(), int32_t(data.size()), 0, wanted, &got));
    EXPECT_EQ(wanted, got);
    ASSERT_EQ(kNavSuccess, mesh->RemoveTile(got, nullptr, nullptr));
    EXPECT_EQ(1u, mesh->GetTileSlot(2)->salt);
    EXPECT_EQ(nullptr, mesh->ResolveTile(got));
    RuntimeNavMesh::Destroy(mesh);
}

// Tile-set loading: an empty set, skipped records, a truncated blob, an
// occupied position, wanted references, a reload into the same slot, and
// sets refused for a count or a record that lies.
TEST(NavMeshTile, TileSetLoadingAndReload)
{
    const NavMeshGridParams params = NavTestGridParams(4, 16);
    RuntimeNavMesh* mesh = RuntimeNavMesh::Create();
    std::vector<uint8_t> empty = WriteNavTestTileSet(params, {});
    EXPECT_EQ(kNavSuccess, mesh->LoadTileSet(empty.data(), int64_t(empty.size())));
    EXPECT_EQ(0, mesh->GetSlotCount());
    EXPECT_EQ(0, mesh->GetLiveTileCount());
    RuntimeNavMesh::Destroy(mesh);

    NavTestTileSpec a, b;
    a.cells = b.cells = 2;
    b.tileX = 1;
    const uint32_t refOf1 = (1u << 6) | (1u << 4); // salt 1, slot 1 with 2 tile bits and 4 polygon bits
    std::vector<uint8_t> set = WriteNavTestTileSet(
        params, {{0, WriteNavTestTile(a)}, {refOf1, WriteNavTestTile(b)}, {refOf1 + 64, {}}, {0, {}}});
    mesh = RuntimeNavMesh::Create();
    ASSERT_EQ(kNavSuccess, mesh->LoadTileSet(set.data(), int64_t(set.size())));
    EXPECT_EQ(1, mesh->GetLiveTileCount());
    EXPECT_EQ(refOf1, mesh->GetTileReference(mesh->FindTile(1, 0, 0)));
    EXPECT_EQ(nullptr, mesh->FindTile(0, 0, 0));

    // The same position twice fails and changes nothing.
    std::vector<uint8_t> again = WriteNavTestTile(b);
    EXPECT_EQ(kNavFailure, mesh->AddTile(again.data(), int32_t(again.size()), 0, 0, nullptr));
    EXPECT_EQ(1, mesh->GetLiveTileCount());

    // Reload puts record 1 back into slot 1 with the next salt.
    ASSERT_EQ(kNavSuccess, mesh->ReloadTile(set.data(), int64_t(set.size()), 1));
    const NavMeshTile* reloaded = mesh->FindTile(1, 0, 0);
    ASSERT_NE(nullptr, reloaded);
    EXPECT_EQ(1u, mesh->DecodeTile(mesh->GetTileReference(reloaded)));
    EXPECT_EQ(2u, reloaded->salt);
    EXPECT_EQ(kNavFailure, mesh->ReloadTile(set.data(), int64_t(set.size()), 4));
    EXPECT_EQ(kNavFailure, mesh->ReloadTile(set.data(), int64_t(set.size()), 0)); // empty record
    RuntimeNavMesh::Destroy(mesh);

    // A set cut inside a record is refused, not read past its end.
    mesh = RuntimeNavMesh::Create();
    EXPECT_EQ(kNavFailure | kNavInvalidParam, mesh->LoadTileSet(set.data(), 40 + 8 + 10));
    std::vector<uint8_t> wrong = set;
    wrong[4] = 2;
    EXPECT_EQ(kNavFailure | kNavWrongVersion, mesh->LoadTileSet(wrong.data(), int64_t(wrong.size())));
    wrong[0] = 0;
    EXPECT_EQ(kNavFailure | kNavWrongMagic, mesh->LoadTileSet(wrong.data(), int64_t(wrong.size())));
    RuntimeNavMesh::Destroy(mesh);

    // A bare header that claims 4,194,304 tiles (every record takes at least
    // 8 bytes) is refused before any slot is made, and a mesh loaded before
    // keeps its tiles.
    std::vector<uint8_t> claim = WriteNavTestTileSet(NavTestGridParams(1 << 22, 1), {});
    ASSERT_EQ(40u, claim.size());
    const int32_t claimed = 1 << 22;
    std::memcpy(&claim[8], &claimed, 4);
    mesh = RuntimeNavMesh::Create();
    ASSERT_EQ(kNavSuccess, mesh->LoadTileSet(set.data(), int64_t(set.size())));
    EXPECT_EQ(kNavFailure | kNavInvalidParam, mesh->LoadTileSet(claim.data(), int64_t(claim.size())));
    EXPECT_EQ(4, mesh->GetSlotCount());
    EXPECT_EQ(1, mesh->GetLiveTileCount());
    RuntimeNavMesh::Destroy(mesh);

    // A count the blob can hold with a record that lies (two records of 8
    // bytes, the first claiming 1 MB of data) is refused before the live mesh
    // is touched: the mesh loaded before keeps its slots and its tile.
    mesh = RuntimeNavMesh::Create();
    ASSERT_EQ(kNavSuccess, mesh->LoadTileSet(set.data(), int64_t(set.size())));
    ASSERT_EQ(1, mesh->GetLiveTileCount());
    const int slots = mesh->GetSlotCount();
    std::vector<uint8_t> lying = WriteNavTestTileSet(params, {});
    const int32_t two = 2;
    std::memcpy(&lying[8], &two, 4);
    const uint32_t record[4] = {1, 1u << 20, 0, 0};
    lying.insert(lying.end(), reinterpret_cast<const uint8_t*>(record), reinterpret_cast<const uint8_t*>(record) + 16);
    EXPECT_EQ(kNavFailure | kNavInvalidParam, mesh->LoadTileSet(lying.data(), int64_t(lying.size())));
    EXPECT_EQ(slots, mesh->GetSlotCount());
    EXPECT_EQ(1, mesh->GetLiveTileCount());
    RuntimeNavMesh::Destroy(mesh);

    // An empty set loaded over a full mesh empties it: the old tile is no
    // longer findable nor resolvable, and the new grid origin applies.
    mesh = RuntimeNavMesh::Create();
    ASSERT_EQ(kNavSuccess, mesh->LoadTileSet(set.data(), int64_t(set.size())));
    ASSERT_NE(nullptr, mesh->FindTile(1, 0, 0));
    NavMeshGridParams moved = params;
    moved.origin[0] = 100.0f;
    std::vector<uint8_t> emptyMoved = WriteNavTestTileSet(moved, {});
    ASSERT_EQ(40u, emptyMoved.size());
    EXPECT_EQ(kNavSuccess, mesh->LoadTileSet(emptyMoved.data(), int64_t(emptyMoved.size())));
    EXPECT_EQ(0, mesh->GetLiveTileCount());
    EXPECT_EQ(0, mesh->GetSlotCount());
    EXPECT_EQ(nullptr, mesh->FindTile(1, 0, 0));
    EXPECT_EQ(nullptr, mesh->ResolveTile(refOf1));
    const float onOldTile[3] = {15.0f, 0.0f, 5.0f};
    int tx = 0, ty = 0;
    mesh->GetTileCoords(onOldTile, tx, ty);
    EXPECT_EQ(-9, tx);
    // The emptied mesh takes a full set again.
    ASSERT_EQ(kNavSuccess, mesh->LoadTileSet(set.data(), int64_t(set.size())));
    EXPECT_EQ(refOf1, mesh->GetTileReference(mesh->FindTile(1, 0, 0)));
    RuntimeNavMesh::Destroy(mesh);

    // A well-framed set whose grid leaves fewer than 10 salt bits (12 tile
    // bits and 12 polygon bits) is refused and the mesh loaded before keeps
    // its slots and its tile.
    mesh = RuntimeNavMesh::Create();
    ASSERT_EQ(kNavSuccess, mesh->LoadTileSet(set.data(), int64_t(set.size())));
    std::vector<uint8_t> saltless = WriteNavTestTileSet(NavTestGridParams(1 << 12, 1 << 12), {{0, WriteNavTestTile(a)}});
    EXPECT_EQ(kNavFailure | kNavInvalidParam, mesh->LoadTileSet(saltless.data(), int64_t(saltless.size())));
    EXPECT_EQ(4, mesh->GetSlotCount());
    EXPECT_EQ(1, mesh->GetLiveTileCount());
    EXPECT_EQ(refOf1, mesh->GetTileReference(mesh->FindTile(1, 0, 0)));
    EXPECT_EQ(mesh->FindTile(1, 0, 0), mesh->ResolveTile(refOf1));
    RuntimeNavMesh::Destroy(mesh);
}

// A tile without room for all its links links what fits and still loads;
// a box query on a tile without a tree never returns off-mesh link polygons.
TEST(NavMeshTile, LinkExhaustionAndBoxQueries)
{
    NavTestTileSpec spec;
    spec.cells = 3;
    spec.linkCapacity = 5;
    spec.tree = false;
    spec.links.push_back({{1, 0, 1}, {8, 0, 8}});
    std::vector<uint8_t> data = WriteNavTestTile(spec);
    RuntimeNavMesh* mesh = NavTileTestsMesh(4, 16, 4);
    ASSERT_EQ(kNavSuccess, mesh->AddTile(data.data(), int32_t(data.size()), 0, 0, nullptr));
    const NavMeshTile* tile = mesh->FindTile(0, 0, 0);
    int total = 0;
    for (int i = 0; i < tile->header->polygonCount; ++i)
        total += NavTileTestsLinkCount(tile, i);
    EXPECT_EQ(5, total);
    EXPECT_EQ(-1, tile->firstFreeLink);

    const float lo[3] = {-100, -100, -100}, hi[3] = {100, 100, 100};
    PolygonRef refs[32];
    const int n = mesh->QueryTilePolys(tile, lo, hi, refs, 32);
    EXPECT_EQ(9, n);
    for (int i = 0; i < n; ++i)
        EXPECT_LT(mesh->DecodePoly(refs[i]), 9u);
    RuntimeNavMesh::Destroy(mesh);
}
