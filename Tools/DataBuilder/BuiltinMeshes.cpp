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
