#pragma once

#include <memory>
#include <vector>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/Terrain/TreeBatchHierarchy.h"
#include "Runtime/Terrain/TreeImposterAtlas.h"

class Camera;
class Light;
class TreeDatabase;
namespace Korva
{
class Material;
}

// How a tree at a given distance from the camera is drawn: as its mesh up
// to the billboard distance, cross-faded over the fade length beyond it,
// and as a billboard out to the tree distance; nothing farther.
enum TreeDrawKind
{
    kTreeDrawNothing = 0,
    kTreeDrawMesh = 1,
    kTreeDrawCrossFade = 2,
    kTreeDrawBillboard = 3,
};
TreeDrawKind ClassifyTreeDistance(float distance, float billboardDistance, float crossFadeLength, float treeDistance);

// Draws one submesh of one tree's mesh. Made once per tree and kept; its
// memory belongs to the tree renderer's blocks, so destroying it returns
// nothing.
class TreeMeshIntermediateRenderer : public MeshIntermediateRenderer
{
public:
    TreeMeshIntermediateRenderer() = default;
    void Destroy() override { this->~TreeMeshIntermediateRenderer(); }
    void SetLayer(int layer) { m_Layer = layer; }
    void SetShadows(bool cast, bool receive)
    {
        m_CastShadows = cast;
        m_ReceiveShadows = receive;
    }
};

// The per-tree values the mesh-tree shaders get: the bend matrix from the
// wind and the fade, and the squash of the cross-fade.
Quaternionf TreeBendRotation(const Vector4f& wind, float fade, float bendFactor);
float TreeSquashAmount(float fade);
// 1 up to the billboard start, 0 at the end of the cross-fade, smooth
// between; 1 without a cross-fade.
float TreeFadeFactor(float start, float fade, float cameraDistance);

// Draws a terrain's trees for one camera: near trees as their meshes (kept
// renderers handed to the camera's culling), far trees as camera-facing
// billboards cut from the image atlas, and a cross-fade zone between in
// which the mesh trees are squashed towards a plane facing the camera.
class TreeRenderer
{
public:
    TreeRenderer(TreeDatabase& database, const Vector3f& position, int lightmapIndex);
    ~TreeRenderer();
    TreeRenderer(const TreeRenderer&) = delete;
    TreeRenderer& operator=(const TreeRenderer&) = delete;

    // The frame's work for the camera; returns the triangles it queued
    // (billboards) or handed over (mesh trees).
    int Render(Camera& camera, const std::vector<Light*>& lights, float billboardDistance, float treeDistance,
               float crossFadeLength, int layer);
    // The scene nodes and world bounds of this frame's mesh trees.
    void CollectTreeRenderers(std::vector<RendererNode>& nodes, std::vector<AABB>& bounds) const;
    // The database's newest instance was just added.
    void InjectTree();
    // Everything that depends on the instance list again.
    void ReloadTrees();
    void SetLightmapIndex(int index) { m_LightmapIndex = index; }

    bool IsEmpty() const { return m_Database == nullptr; }
    const TreeBatchNode* GetBatchHierarchy() const { return m_Hierarchy.get(); }
    const std::vector<int>& GetMeshTrees() const { return m_MeshTrees; }
    const std::vector<TreeBatchNode*>& GetBillboardLeaves() const { return m_BillboardLeaves; }
    const std::vector<int>& GetFarTrees() const { return m_FarTrees; }
    Mesh* GetFarTreeMesh() const;
    TreeImposterAtlas* GetAtlas() const { return m_Atlas.get(); }
    Korva::Material* GetBillboardMaterial() const;
    float GetFadeEndSquared() const { return m_FadeEndSquared; }
    float GetTreeDistanceSquared() const { return m_TreeDistanceSquared; }
    // The kept renderers of a tree (none for a tree without a mesh).
    std::vector<TreeMeshIntermediateRenderer*> GetTreeRenderers(int tree) const;

    // The per-frame walk of the hierarchy and the billboard meshes.
    void CullNode(TreeBatchNode* node, const Plane planes[6], std::vector<int>& farTrees, const Vector3f& camera);
    void GenerateBillboardMesh(Mesh& mesh, const std::vector<int>& trees, bool withIndices) const;
    void PrepareLeafMesh(TreeBatchNode& leaf);

private:
    void CreateRenderers(int tree);
    void DestroyRenderers();
    void* AllocateRenderer();
    void BuildHierarchy();
    void SetLights(const std::vector<Light*>& lights);
    void DrawBillboardMesh(Mesh* mesh, Camera& camera, int layer);
    int DrawMeshTrees(const Vector3f& forward, int layer);

    MaterialPropertyBlock m_Properties;
    TreeDatabase* m_Database = nullptr;
    int32_t m_BillboardMaterial = 0;
    Vector3f m_TerrainSize = Vector3f(0, 0, 0);
    Vector3f m_Position;
    std::unique_ptr<TreeBatchNode> m_Hierarchy;
    float m_TreeDistanceSquared = 0;
    float m_CrossFadeLength = 0;
    float m_FadeStart = 0;
    float m_FadeEndSquared = 0;
    int m_LightmapIndex = -1;
    int32_t m_FarTreeMesh = 0;
    std::vector<int> m_MeshTrees;
    std::vector<TreeBatchNode*> m_BillboardLeaves;
    std::vector<int> m_FarTrees;
    std::unique_ptr<TreeImposterAtlas> m_Atlas;
    // Fixed 8192-byte blocks holding every mesh-tree renderer, used from the
    // first onwards and rewound together.
    std::vector<std::unique_ptr<char[]>> m_Blocks;
    size_t m_BlockUsed = 0;
    size_t m_CurrentBlock = 0;
    std::vector<TreeMeshIntermediateRenderer*> m_Renderers;
    std::vector<RendererNode> m_SceneNodes;
    std::vector<AABB> m_SceneBounds;
    std::vector<std::pair<int, int>> m_TreeRanges;
};
