#pragma once

#include <cstdint>
#include <algorithm>
#include <initializer_list>
#include <utility>
#include <unordered_map>
#include <vector>

#include "Runtime/Navigation/MeshRuntime/NavMeshTypes.h"

class RuntimeNavMesh;

// Cutting obstacle boxes out of one tile's ground polygons. Every obstacle
// becomes a convex hull of planes grown by the agent's size, each hull is
// subtracted from every polygon, the pieces are merged back into convex
// polygons of at most six vertices, and a complete new tile takes the old
// one's slot. All geometry is relative to the tile centre and every carved
// vertex lies on a 0.01 grid, so neighbouring pieces weld by exact equality.

struct CarvePoint
{
    float x, y, z;
    bool operator==(const CarvePoint& o) const { return x == o.x && y == o.y && z == o.z; }
};

// A point p is inside a plane when normal · p + distance ≤ 0.
struct CarvePlane
{
    float normal[3];
    float distance;
};

struct CarvePlanes
{
    enum { kMaxPlanes = 12 };
    CarvePlane planes[kMaxPlanes];
    int count = 0;
    // A box in x-z (relative to the tile centre) that holds the whole hull:
    // polygons wholly outside it cannot be cut.
    float reachMin[2] = {0, 0};
    float reachMax[2] = {0, 0};
};

// One obstacle as the carving update hands it over: its local-to-world
// matrix (column-major, scale included), its half sizes in that space and
// its world bounds.
struct CarveObstacleShape
{
    float matrix[16];
    float extents[3];
    float boundsMin[3];
    float boundsMax[3];
};

struct CarvePolygon
{
    uint16_t neighbours[kNavMaxPolyVerts];
    uint16_t vertices[kNavMaxPolyVerts];
    uint32_t vertexCount;
    uint32_t carved;
};

// A vertex ring of fixed room: a polygon of at most six vertices clipped by
// at most twelve planes gains at most one vertex a plane. Kept off the heap,
// since every polygon of every hull makes several.
class CarveRing
{
public:
    enum { kCapacity = 32 };
    CarveRing() = default;
    // Copies move only the points in use.
    CarveRing(const CarveRing& other) : m_Count(other.m_Count)
    {
        std::copy(other.m_Points, other.m_Points + other.m_Count, m_Points);
    }
    CarveRing& operator=(const CarveRing& other)
    {
        m_Count = other.m_Count;
        std::copy(other.m_Points, other.m_Points + other.m_Count, m_Points);
        return *this;
    }
    CarveRing(std::initializer_list<CarvePoint> points)
    {
        for (const CarvePoint& p : points)
            push_back(p);
    }
    CarveRing(const CarvePoint* first, const CarvePoint* last)
    {
        for (; first != last; ++first)
            push_back(*first);
    }
    // A point beyond the room is dropped; convex input never gets there.
    void push_back(const CarvePoint& p)
    {
        if (m_Count < kCapacity)
            m_Points[m_Count++] = p;
    }
    void clear() { m_Count = 0; }
    bool empty() const { return m_Count == 0; }
    size_t size() const { return size_t(m_Count); }
    const CarvePoint* data() const { return m_Points; }
    const CarvePoint* begin() const { return m_Points; }
    const CarvePoint* end() const { return m_Points + m_Count; }
    CarvePoint& operator[](size_t i) { return m_Points[i]; }
    const CarvePoint& operator[](size_t i) const { return m_Points[i]; }
    void swap(CarveRing& other)
    {
        CarveRing held(other);
        other = *this;
        *this = held;
    }

private:
    CarvePoint m_Points[kCapacity];
    int m_Count = 0;
};

float CarveSnap(float value);
CarvePoint CarveSnapPoint(const CarvePoint& p);
bool PassesAreaTest(const CarvePoint* ring, int count);
inline bool PassesAreaTest(const CarveRing& ring) { return PassesAreaTest(ring.data(), int(ring.size())); }

// False when an axis of the matrix is degenerate: the obstacle is skipped.
bool BuildCarveHull(const CarveObstacleShape& shape, const float* centre, float agentRadius, float agentHeight,
                    CarvePlanes& hull);
void ClipPolygonByPlane(const CarveRing& ring, const CarvePlane& plane, CarveRing& out);
void ClipPolygonByHull(const CarveRing& ring, const CarvePlanes& hull, CarveRing& out);
int FindOutermostVertex(const CarvePoint& a, const CarvePoint& b, const CarveRing& ring);
void SubtractHullFromPolygon(const CarveRing& ring, const CarveRing& clip, std::vector<CarveRing>& pieces);
bool MergeConvexPair(const CarveRing& a, const CarveRing& b, CarveRing& merged);
void MergeConvexPieces(std::vector<CarveRing>& pieces);

// The editable polygon mesh of one tile.
class CarveMesh
{
public:
    void LoadTile(const NavMeshTile& tile, const float* centre);
    bool Carve(const std::vector<CarvePlanes>& hulls);
    void Finalize();
    // The new tile's data (navigation memory, zeroed then filled), or null
    // when it cannot be allocated or its counts do not fit the tile format
    // or the mesh's polygon references.
    uint8_t* BuildCarvedTileData(const NavMeshTile& baked, const float* centre, uint32_t polyBits,
                                 int32_t* size) const;

    void AddPolygon(const CarveRing& ring, uint16_t source, uint32_t carved);
    uint16_t FindOrAddVertex(const CarvePoint& p);
    void RemovePolygon(size_t index);
    void RemoveDegeneratePolygons();
    void ConnectNeighbours();
    CarveRing RingOf(size_t index) const;

    const std::vector<CarvePoint>& Vertices() const { return m_Vertices; }
    const std::vector<CarvePolygon>& Polygons() const { return m_Polygons; }
    const std::vector<uint16_t>& Sources() const { return m_Sources; }

private:
    void IndexVertex(size_t index);

    std::vector<CarvePoint> m_Vertices;
    std::vector<CarvePolygon> m_Polygons;
    std::vector<uint16_t> m_Sources;
    // The first vertex at each exact position, for welding without a scan.
    std::unordered_map<uint64_t, std::vector<uint32_t>> m_VertexIndex;
    // Set when a piece found no room among the 16-bit vertex indices.
    bool m_TooManyVertices = false;
};

// Rebuilds the tile in the slot with the obstacles cut out; the baked tile
// stays when nothing overlaps or the new tile cannot be built.
void CarveTile(RuntimeNavMesh& mesh, int slot, int obstacleCount, const CarveObstacleShape* obstacles);
