/*
 * Defines the status words that navigation calls return and the records that make up a tile. A
 * NavMeshTile ties the records together: its header gives the array lengths, and each polygon
 * names a first link from which further links are followed by index. PolygonRef values connect
 * polygons across that structure, with target in a link naming the polygon it leads to. The small
 * helpers unpack status bits, polygon bytes and tile sides.
 */
#pragma once

#include <cstdint>

// Polygon references, result words and the record layouts of the tile set
// ('MSET', version 1) and tile ('DNAV', version 13) blobs. Blobs are
// little-endian; the records below are read in place from the tile data, so
// their sizes and field order are the blob's.

typedef uint32_t PolygonRef;
// The outcome sits in the top bits and details in the low 28, so one word can carry several facts:
// 0x40000050 is success with a partial result and a buffer that was too small.
typedef uint32_t NavStatus;

enum : uint32_t
{
    kNavFailure = 0x80000000u,
    kNavSuccess = 0x40000000u,
    kNavInProgress = 0x20000000u,
    kNavStatusDetailMask = 0x0FFFFFFFu,
    kNavWrongMagic = 0x1,
    kNavWrongVersion = 0x2,
    kNavOutOfMemory = 0x4,
    kNavInvalidParam = 0x8,
    kNavBufferTooSmall = 0x10,
    kNavOutOfNodes = 0x20,
    kNavPartialResult = 0x40,
};

inline bool NavStatusFailed(NavStatus s) { return (s & kNavFailure) != 0; }
inline bool NavStatusSucceeded(NavStatus s) { return (s & kNavSuccess) != 0; }
inline bool NavStatusInProgress(NavStatus s) { return (s & kNavInProgress) != 0; }
// True when at least one of the requested bits is set, not only when all of them are.
inline bool NavStatusHas(NavStatus s, uint32_t detail) { return (s & detail) != 0; }

enum : uint32_t
{
    kNavTileSetMagic = 0x4D534554u, // 'MSET'
    kNavTileSetVersion = 1,
    kNavTileMagic = 0x444E4156u, // 'DNAV'
    kNavTileVersion = 13,
};

enum
{
    kNavMaxPolyVerts = 6,
    // Stored in an unsigned 32-bit index this becomes 0xFFFFFFFF, the value at which the path
    // search stops following a link chain.
    kNavNullLink = -1,
    kNavBorderEdge = 0x8000,
    kNavPolyTypeGround = 0,
    kNavPolyTypeOffMeshLink = 1,
    kNavTileFlagPolygonSurface = 1,
    kNavTileOwnsData = 1,
    kNavOffMeshBidirectional = 1,
    kNavInsideTile = 0xFF,
    kNavAreaCount = 32,
};

struct NavMeshGridParams
{
    float origin[3];
    float tileWidth;
    float tileDepth;
    int32_t maxTileCount;
    int32_t maxPolygonsPerTile;
};

struct NavMeshTileHeader
{
    uint32_t magic;
    uint32_t version;
    int32_t x;
    int32_t y;
    int32_t layer;
    uint32_t userValue;
    int32_t polygonCount;
    int32_t vertexCount;
    int32_t linkCapacity;
    int32_t detailMeshCount;
    int32_t detailVertexCount;
    int32_t detailTriangleCount;
    int32_t treeNodeCount;
    int32_t offMeshLinkCount;
    int32_t offMeshBase;
    uint32_t flags;
    float agentHeight;
    float agentRadius;
    float agentClimb;
    float boundsMin[3];
    float boundsMax[3];
    float quantFactor;
};

struct NavMeshPoly
{
    // Index into the tile's links; the chain continues through PolyLink::next.
    uint32_t firstLink;
    uint16_t vertices[kNavMaxPolyVerts];
    uint16_t neighbours[kNavMaxPolyVerts];
    uint32_t flags;
    uint8_t vertexCount;
    uint8_t areaAndType;
    // Spells out the two bytes that bring the record to a multiple of four, 36 in total.
    uint8_t padding[2];

    // The area takes the low six bits and the type the top two: 0x43 is area 3, type 1, an
    // off-mesh link.
    int GetArea() const { return areaAndType & 0x3F; }
    int GetType() const { return areaAndType >> 6; }
    bool IsOffMeshLink() const { return GetType() == kNavPolyTypeOffMeshLink; }
};

struct PolyLink
{
    PolygonRef target;
    uint32_t next;
    uint8_t edge;
    uint8_t side;
    uint8_t portalMin;
    uint8_t portalMax;
};

struct DetailSubMesh
{
    uint32_t firstVertex;
    uint32_t firstTriangle;
    uint16_t vertexCount;
    uint16_t triangleCount;
};

struct BoundsTreeNode
{
    uint16_t minimum[3];
    uint16_t maximum[3];
    int32_t value;
};

struct StaticOffMeshLink
{
    float start[3];
    float end[3];
    float radius;
    float costOverride;
    uint16_t polygon;
    uint8_t flags;
    uint8_t endSide;
    uint32_t userId;
};

// A resized field stops the build here, but swapping two fields of equal size does not, so order
// has to be kept by hand.
static_assert(sizeof(NavMeshGridParams) == 28, "grid params record");
static_assert(sizeof(NavMeshTileHeader) == 104, "tile header record");
static_assert(sizeof(NavMeshPoly) == 36, "polygon record");
static_assert(sizeof(PolyLink) == 12, "link record");
static_assert(sizeof(DetailSubMesh) == 12, "detail sub-mesh record");
static_assert(sizeof(BoundsTreeNode) == 16, "bounds-tree node record");
static_assert(sizeof(StaticOffMeshLink) == 40, "off-mesh link record");

// One tile slot of the run-time mesh; every array points into the tile data.
struct NavMeshTile
{
    uint32_t salt;
    int32_t firstFreeLink;
    NavMeshTileHeader* header;
    NavMeshPoly* polygons;
    float* vertices;
    PolyLink* links;
    DetailSubMesh* detailMeshes;
    float* detailVertices;
    uint16_t* detailTriangles;
    BoundsTreeNode* tree;
    StaticOffMeshLink* offMeshLinks;
    uint8_t* data;
    int32_t dataSize;
    uint32_t flags;
    NavMeshTile* next;
};

// Sides are numbered 0 to 7 around the tile, and the mask wraps the half turn: side 6 gives (6 +
// 4) & 7 = 2.
inline int NavOppositeSide(int side) { return (side + 4) & 7; }
