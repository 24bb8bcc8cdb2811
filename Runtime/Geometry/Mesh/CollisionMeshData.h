#pragma once

class Mesh;

// How shapes for collision are cooked from a mesh: installed by the 3D
// physics module when it starts, cleared when it stops. Without it a mesh
// cooks nothing and its shared shapes are null.
struct MeshCollisionCooking
{
    void* (*cookTriangleMesh)(Mesh& mesh) = nullptr;
    void* (*cookConvex)(Mesh& mesh) = nullptr;
    // A shape made again from an existing one (after its mesh reloaded).
    void* (*recreateShape)(void* shape) = nullptr;
    void (*releaseShape)(void* shape) = nullptr;
};
void SetMeshCollisionCooking(const MeshCollisionCooking& cooking);
const MeshCollisionCooking& GetMeshCollisionCooking();

// Options of the mesh's stored usage flags: shapes to cook while loading.
enum
{
    kMeshUsageCookConvex = 2,
    kMeshUsageCookTriangleMesh = 4
};

// A mesh's two shared cooked shapes (triangle mesh and convex), each made
// on first request, and whether the mesh changed since one was made.
class CollisionMeshData
{
public:
    CollisionMeshData() = default;
    CollisionMeshData(const CollisionMeshData&) = delete;
    CollisionMeshData& operator=(const CollisionMeshData&) = delete;
    ~CollisionMeshData() { Destroy(); }

    // Both shapes released (the mesh unloads or goes).
    void Destroy();
    // Dirty only matters while a shape exists.
    void MarkDirty()
    {
        if (HasShape())
            m_Dirty = true;
    }
    bool IsDirty() const { return m_Dirty; }
    bool HasShape() const { return m_TriangleMesh || m_Convex; }
    // After the mesh loaded: existing shapes are dirty unless mode bit 0 is
    // set; with mode bit 1 they are made again from the old ones.
    void FinishOnMainThread(int mode);
    // The shapes the usage flags ask for, cooked on the loading thread.
    void PrepareOnLoadingThread(Mesh& mesh, int usageFlags);
    // The mesh's cached kit meshes, cooked on first use (null when cooking
    // fails); the mesh's GetSharedTriangleKitMesh and GetSharedConvexKitMesh
    // read them.
    void* GetSharedTriangleMesh(Mesh& mesh);
    void* GetSharedConvexMesh(Mesh& mesh);

private:
    void* m_TriangleMesh = nullptr;
    void* m_Convex = nullptr;
    bool m_Dirty = false;
};
