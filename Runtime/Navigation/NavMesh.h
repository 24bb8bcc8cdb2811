#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/TagManager/NamedObject.h"
#include "Runtime/Navigation/MeshRuntime/NavQuery.h"

class RuntimeNavMesh;

// The answer of a surface query, laid out as the scripts' record.
struct NavMeshHit
{
    Vector3f position;
    Vector3f normal;
    float distance;
    uint32_t mask;
    int32_t hit;

    NavMeshHit() { SetNoHit(); }
    void SetNoHit();
};
static_assert(sizeof(NavMeshHit) == 36, "surface hit record");

enum NavMeshPathStatus
{
    kPathComplete = 0,
    kPathPartial = 1,
    kPathInvalid = 2,
};

// The native record behind a script's path object.
struct NavMeshPath
{
    enum { kMaxPolygons = 256 };
    uint32_t stamp = 0;
    int32_t status = kPathInvalid;
    PolygonRef polygons[kMaxPolygons];
    int32_t polygonCount = 0;
    Vector3f source = Vector3f(0, 0, 0);
    Vector3f target = Vector3f(0, 0, 0);
};

// The result lists of a triangle dump of the whole mesh.
struct NavMeshTriangulation
{
    std::vector<int32_t> areas;
    std::vector<int32_t> indices;
    std::vector<Vector3f> vertices;
};

struct HeightmapData
{
    Vector3f position = Vector3f(0, 0, 0);
    PPtr<Object> terrainData;

    static const char* GetTypeString() { return "HeightmapData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position", 0x200000);
        transfer.Transfer(terrainData, "terrainData");
    }
};

// The ground height under a point from the polygon's detail triangles and
// from the terrains the mesh was baked over (the nearer of the two).
class HeightMeshQuery : public NavHeightQuery
{
public:
    void Init(const std::vector<HeightmapData>* heightmaps, float verticalRange);
    NavStatus GetHeight(const NavMeshTile* tile, const NavMeshPoly* poly, const float* position,
                        float* height) const override;
    float GetVerticalRange() const { return m_VerticalRange; }

private:
    const std::vector<HeightmapData>* m_Heightmaps = nullptr;
    float m_VerticalRange = 0.0f;
};

// A level's baked navigation mesh: the tile set blob and the runtime mesh,
// query object and height query made from it.
class NavMesh : public NamedObject
{
    DECLARE_OBJECT_CLASS(NavMesh, NamedObject, 194, "NavMesh", false)
public:
    NavMesh(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    ~NavMesh() override;
    DECLARE_OBJECT_SERIALIZE()

    void PostLoad(int mode) override;
    void Create();
    void Cleanup();

    int CalculatePolygonPath(NavMeshPath& path, const Vector3f& source, const Vector3f& target,
                             const NavQueryFilter& filter);
    int CalculatePathCorners(Vector3f* corners, int capacity, const NavMeshPath& path) const;
    bool Raycast(NavMeshHit& hit, const Vector3f& source, const Vector3f& target, const NavQueryFilter& filter) const;
    bool SamplePosition(NavMeshHit& hit, const Vector3f& position, const NavQueryFilter& filter,
                        float maxDistance) const;
    bool DistanceToEdge(NavMeshHit& hit, const Vector3f& position, const NavQueryFilter& filter) const;
    void Triangulate(NavMeshTriangulation& result) const;

    std::vector<uint8_t>& GetMeshData() { return m_MeshData; }
    const std::vector<uint8_t>& GetMeshData() const { return m_MeshData; }
    std::vector<HeightmapData>& GetHeightmaps() { return m_Heightmaps; }
    RuntimeNavMesh* GetRuntimeMesh() const { return m_Mesh; }
    NavQuery* GetQuery() const { return m_Query; }
    HeightMeshQuery* GetHeightQuery() const { return m_HeightQuery; }
    const Vector3f& GetQueryExtents() const { return m_QueryExtents; }

private:
    Vector3f m_QueryExtents = Vector3f(0, 0, 0);
    std::vector<uint8_t> m_MeshData;
    std::vector<HeightmapData> m_Heightmaps;
    RuntimeNavMesh* m_Mesh = nullptr;
    NavQuery* m_Query = nullptr;
    HeightMeshQuery* m_HeightQuery = nullptr;
};

// The level manager naming the level's navigation mesh; loading it hands
// the mesh to the navigation manager.
class NavMeshSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(NavMeshSettings, LevelGameManager, 196, "NavMeshSettings", false)
public:
    NavMeshSettings(MemLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    ~NavMeshSettings() override;
    DECLARE_OBJECT_SERIALIZE()

    void PostLoad(int mode) override;

    // The named mesh when the reference resolves to a navigation mesh; a
    // reference to an object of any other class gives null.
    NavMesh* GetNavMesh() const { return m_NavMesh.Dereference(); }
    void SetNavMesh(NavMesh* mesh) { m_NavMesh = PPtr<NavMesh>(mesh); }
    RuntimeNavMesh* GetRuntimeNavMesh() const;
    bool SetOffMeshLinkUserId(PolygonRef link, uint32_t userId);
    void SetOffMeshLinkCostOverride(PolygonRef link, float cost);
    void SetOffMeshLinkActivated(PolygonRef link, bool activated);

private:
    PPtr<NavMesh> m_NavMesh;
};

NavMeshSettings* GetNavMeshSettings();
// The level's mesh through its settings, or null.
NavMesh* GetLevelNavMesh();

template <class TransferFunction> void NavMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_MeshData, "m_MeshData");
    transfer.Align();
    transfer.Transfer(m_Heightmaps, "m_Heightmaps");
}

template <class TransferFunction> void NavMeshSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_NavMesh, "m_NavMesh");
}
