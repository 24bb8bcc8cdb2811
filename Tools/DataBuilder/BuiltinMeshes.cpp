#include "Tools/DataBuilder/BuiltinMeshes.h"

#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/PrimitiveMeshes.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace
{
// The path ids under which the player's built-in resource table finds them.
struct BuiltinMeshRow
{
    PrimitiveMeshKind kind;
    int pathID;
};

const BuiltinMeshRow kBuiltinMeshes[] = {
    {kPrimitiveMeshCube, 10202},    {kPrimitiveMeshCylinder, 10206}, {kPrimitiveMeshSphere, 10207},
    {kPrimitiveMeshCapsule, 10208}, {kPrimitiveMeshPlane, 10209},    {kPrimitiveMeshQuad, 10210},
};
} // namespace

bool IsBuiltinMeshObject(const std::string& fileName, int pathID)
{
    if (ToLowerPath(fileName) != kDefaultResourcesPath)
        return false;
    for (const BuiltinMeshRow& row : kBuiltinMeshes)
        if (row.pathID == pathID)
            return true;
    return false;
}

std::vector<Object*> MakeBuiltinMeshesForFile(const std::string& fileName)
{
    std::vector<Object*> meshes;
    if (ToLowerPath(fileName) != kDefaultResourcesPath)
        return meshes;
    for (const BuiltinMeshRow& row : kBuiltinMeshes)
    {
        Mesh* mesh = static_cast<Mesh*>(ProduceObjectForFile(Mesh::GetClassIDStatic(), fileName, row.pathID));
        if (!mesh)
        {
            ErrorString(std::string("The built-in mesh ") + GetPrimitiveMeshName(row.kind) + " could not be made.");
            continue;
        }
        BuildPrimitiveMesh(row.kind, *mesh);
        meshes.push_back(mesh);
    }
    return meshes;
}

namespace
{
const char kSampleStripFile[] = "mainData";
const int kSampleStripPathID = 130;
} // namespace

void BuildTwoBoneStrip(Mesh& mesh)
{
    mesh.SetName("Two Bone Strip");
    std::vector<Vector3f> positions, normals;
    std::vector<BoneInfluence> skin;
    for (int row = 0; row < 3; ++row)
        for (int side = 0; side < 2; ++side)
        {
            positions.push_back(Vector3f(side == 0 ? -0.2f : 0.2f, float(row), 0));
            normals.push_back(Vector3f(0, 0, -1));
            BoneInfluence influence;
            influence.boneIndex[0] = row == 2 ? 1 : 0;
            influence.boneIndex[1] = 1;
            influence.weight[0] = row == 1 ? 0.5f : 1.0f;
            influence.weight[1] = row == 1 ? 0.5f : 0.0f;
            skin.push_back(influence);
        }
    // Rows r and r + 1 as one quad wound to face -z (right, left, left, right).
    std::vector<uint32_t> indices;
    for (uint32_t row = 0; row < 2; ++row)
    {
        const uint32_t l = row * 2, r = row * 2 + 1;
        indices.insert(indices.end(), {r, l, l + 2, r, l + 2, r + 2});
    }
    mesh.SetVertices(positions.data(), int(positions.size()));
    mesh.SetNormals(normals.data(), int(normals.size()));
    mesh.SetIndices(indices.data(), int(indices.size()), 0, kPrimitiveTriangles);
    Matrix4x4f poses[2];
    poses[1].SetTranslate(Vector3f(0, -1, 0));
    mesh.SetBindposes(poses, 2);
    mesh.SetBoneWeights(skin.data(), int(skin.size()));
    mesh.RecalculateBounds();
}

bool IsSampleMeshObject(const std::string& fileName, int pathID)
{
    return fileName == kSampleStripFile && pathID == kSampleStripPathID;
}

std::vector<Object*> MakeSampleMeshesForFile(const std::string& fileName)
{
    std::vector<Object*> meshes;
    if (fileName != kSampleStripFile)
        return meshes;
    Mesh* mesh = static_cast<Mesh*>(ProduceObjectForFile(Mesh::GetClassIDStatic(), fileName, kSampleStripPathID));
    if (!mesh)
    {
        ErrorString("The sample level's skinned strip could not be made.");
        return meshes;
    }
    BuildTwoBoneStrip(*mesh);
    meshes.push_back(mesh);
    return meshes;
}
