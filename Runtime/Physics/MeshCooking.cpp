#include "Runtime/Physics/MeshCooking.h"

#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/CollisionMeshData.h"

namespace
{
// "KCM1": our cooked-mesh format: magic, convex flag, vertex count, index
// count, the positions, the 32-bit indices.
const uint32_t kCookedMeshMagic = 0x314D434Bu;
} // namespace

bool ExtractCollisionMeshData(Mesh& mesh, std::vector<Vector3f>& vertices, std::vector<uint32_t>& indices)
{
    if (mesh.GetVertexCount() == 0)
        return false;
    if (!mesh.m_IsReadable)
    {
        ErrorStringObject("CollisionMeshData couldn't be created because the mesh has been marked as non-accessible",
                          mesh.GetInstanceID());
        return false;
    }
    vertices.resize(mesh.GetVertexCount());
    mesh.GetVertices(vertices.data());
    indices.clear();
    for (uint32_t i = 0; i < mesh.GetSubMeshCount(); ++i)
    {
        const int topology = mesh.GetSubMesh(i).topology;
        if (topology != kPrimitiveTriangles && topology != kPrimitiveTriangleStrip)
        {
            ErrorString("Failed to extract collision data: non-triangle mesh.");
            return false;
        }
        std::vector<uint32_t> triangles;
        mesh.GetTriangles(triangles, int(i));
        indices.insert(indices.end(), triangles.begin(), triangles.end());
    }
    return true;
}

bool CookMesh(Mesh& mesh, bool convex, const Matrix4x4f& matrix, int options, MemoryStream& stream)
{
    std::vector<Vector3f> vertices;
    std::vector<uint32_t> indices;
    if (!ExtractCollisionMeshData(mesh, vertices, indices))
        return false;
    if (options != 0)
        for (Vector3f& v : vertices)
            v = matrix.MultiplyPoint3(v);
    if (indices.size() == 3)
        indices.insert(indices.end(), indices.begin(), indices.end());
    // A triangle mesh needs triangles; a hull needs only points.
    if (!convex && indices.empty())
        return false;
    stream.StoreDword(kCookedMeshMagic).StoreDword(convex ? 1 : 0);
    stream.StoreDword(uint32_t(vertices.size())).StoreDword(uint32_t(indices.size()));
    stream.StoreBuffer(vertices.data(), uint32_t(vertices.size() * sizeof(Vector3f)));
    stream.StoreBuffer(indices.data(), uint32_t(indices.size() * sizeof(uint32_t)));
    return true;
}

KitMesh* CreateKitMeshFromStream(bool convex, MemoryStream& stream)
{
    if (stream.ReadDword() != kCookedMeshMagic || stream.ReadFailed())
        return nullptr;
    const uint32_t storedConvex = stream.ReadDword();
    const uint32_t vertexCount = stream.ReadDword();
    const uint32_t indexCount = stream.ReadDword();
    if (stream.ReadFailed() || storedConvex != (convex ? 1u : 0u))
        return nullptr;
    // Counts come from the data: they must fit in what the stream holds.
    const uint64_t needed = uint64_t(vertexCount) * sizeof(Vector3f) + uint64_t(indexCount) * sizeof(uint32_t);
    if (needed > uint64_t(stream.GetSize() - stream.GetPosition()))
        return nullptr;
    std::vector<Vector3f> vertices(vertexCount);
    std::vector<uint32_t> indices(indexCount);
    if (vertexCount)
        stream.ReadBuffer(vertices.data(), vertexCount * uint32_t(sizeof(Vector3f)));
    if (indexCount)
        stream.ReadBuffer(indices.data(), indexCount * uint32_t(sizeof(uint32_t)));
    if (stream.ReadFailed())
        return nullptr;
    return KitCreateMesh(vertices, indices, convex);
}

KitMesh* CreateKitMeshFromMesh(Mesh& mesh, bool convex, const Matrix4x4f& matrix, int options)
{
    MemoryStream stream(0);
    if (!CookMesh(mesh, convex, matrix, options, stream))
        return nullptr;
    stream.Rewind();
    return CreateKitMeshFromStream(convex, stream);
}

namespace
{
void* CookShared(Mesh& mesh, bool convex)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    return CreateKitMeshFromMesh(mesh, convex, identity, 0);
}

void* RecreateShared(void* shape)
{
    KitRetainMesh(static_cast<KitMesh*>(shape));
    return shape;
}
} // namespace

void InstallMeshCollisionCooking()
{
    MeshCollisionCooking cooking;
    cooking.cookTriangleMesh = [](Mesh& mesh) { return CookShared(mesh, false); };
    cooking.cookConvex = [](Mesh& mesh) { return CookShared(mesh, true); };
    cooking.recreateShape = &RecreateShared;
    cooking.releaseShape = [](void* shape) { KitReleaseMesh(static_cast<KitMesh*>(shape)); };
    SetMeshCollisionCooking(cooking);
}

void RemoveMeshCollisionCooking()
{
    SetMeshCollisionCooking(MeshCollisionCooking());
}
