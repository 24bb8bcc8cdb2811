#include "Runtime/Terrain/TreeRenderer.h"

#include <cmath>

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/MeshFilter.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainData.h"

TreeDrawKind ClassifyTreeDistance(float distance, float billboardDistance, float crossFadeLength, float treeDistance)
{
    if (distance > treeDistance)
        return kTreeDrawNothing;
    if (distance <= billboardDistance)
        return kTreeDrawMesh;
    if (distance <= billboardDistance + crossFadeLength)
        return kTreeDrawCrossFade;
    return kTreeDrawBillboard;
}

int TreeRenderer::Render(Camera* camera, const Vector3f& cameraPosition, float billboardDistance, float treeDistance,
                         float crossFadeLength, int layer)
{
    TerrainData& data = m_Database.GetOwner();
    const Vector3f size = data.GetHeightmap().GetSize();
    std::vector<TreeInstance>& trees = m_Database.GetInstances();
    const std::vector<TreePrototype>& prototypes = m_Database.GetTreePrototypes();
    const std::vector<TreeDatabase::Prototype>& runtime = m_Database.GetPrototypes();
    m_LastKinds.assign(trees.size(), kTreeDrawNothing);
    int triangles = 0;
    for (size_t i = 0; i < trees.size(); ++i)
    {
        TreeInstance& tree = trees[i];
        const Vector3f pivot = m_Position + Vector3f(tree.position.x * size.x, tree.position.y * size.y,
                                                     tree.position.z * size.z);
        const float dx = pivot.x - cameraPosition.x, dz = pivot.z - cameraPosition.z;
        tree.temporaryDistance = dx * dx + dz * dz;
        const TreeDrawKind kind =
            ClassifyTreeDistance(std::sqrt(tree.temporaryDistance), billboardDistance, crossFadeLength, treeDistance);
        m_LastKinds[i] = kind;
        if (kind != kTreeDrawMesh && kind != kTreeDrawCrossFade)
            continue;
        if (tree.index < 0 || size_t(tree.index) >= prototypes.size())
            continue;
        if (size_t(tree.index) >= runtime.size())
            continue;
        // Mesh trees draw with the prototype's own copies of its materials.
        const TreeDatabase::Prototype& prototype = runtime[size_t(tree.index)];
        Mesh* mesh = PPtr<Mesh>(prototype.mesh).Get();
        if (!mesh)
            continue;
        Matrix4x4f matrix;
        matrix.SetTRS(pivot, Quaternionf(), Vector3f(tree.widthScale, tree.heightScale, tree.widthScale));
        for (size_t m = 0; m < prototype.meshMaterials.size(); ++m)
        {
            DrawMeshIntermediate(matrix, mesh, PPtr<Korva::Material>(prototype.meshMaterials[m]), layer, true, true,
                                 int(m), camera);
            triangles += int(mesh->GetPrimitiveCount());
        }
    }
    return triangles;
}
