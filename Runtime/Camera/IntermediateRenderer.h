#pragma once

#include <vector>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ObjectUserList.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"

class Mesh;

// A draw request that lives for one frame: this mesh with this material at
// this matrix. Not an engine object: no instance id, never saved. Its
// transform is fixed when it is made, so culling never recomputes it.
class IntermediateRenderer : public BaseRenderer, public ObjectUser
{
public:
    IntermediateRenderer() : BaseRenderer(kRendererIntermediate) {}
    ~IntermediateRenderer() override = default;

    // The material, the layer (over 31 stores 0), the shadow flags, the
    // matrix with its scale kind, and the bounds; it is visible at once.
    void Initialize(const Matrix4x4f& matrix, const AABB& localAABB, PPtr<Korva::Material> material, int layer,
                    bool castShadows, bool receiveShadows);
    // A private copy of the block becomes the renderer's overrides.
    void SetPropertyBlock(const MaterialPropertyBlock& block);

    void UpdateTransformInfo() override {}
    AABB GetWorldAABB() override { return m_TransformInfo.worldAABB; }
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Korva::Material> GetMaterial(int) const override { return m_Material; }
    bool IsIntermediateRenderer() const override { return true; }
    uint32_t GetLayerMask() const { return 1u << m_Layer; }

    // The object it draws was deleted or changed.
    void OnUsedObjectDeleted() override = 0;
    void OnUsedObjectChanged() override {}

    // Returns the renderer's storage the way it was taken.
    virtual void Destroy() = 0;

protected:
    PPtr<Korva::Material> m_Material;
    int m_Layer = 0;
    MaterialPropertyBlock m_Properties;
};

// Draws one sub-mesh of a mesh; a mesh deleted before the draw leaves it
// drawing nothing.
class MeshIntermediateRenderer : public IntermediateRenderer
{
public:
    ~MeshIntermediateRenderer() override;

    // Sub-mesh indices outside the mesh's become 0 (unchanged without a
    // mesh).
    void Initialize(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localAABB, PPtr<Korva::Material> material,
                    int layer, bool castShadows, bool receiveShadows, int subMeshIndex);
    void Render(int subsetIndex, const VertexChannelMap& channels) override;
    void OnUsedObjectDeleted() override;
    void Destroy() override;

    Mesh* GetMesh() const { return m_Mesh; }
    int GetSubMeshIndex() const { return m_SubMeshIndex; }

    // Taken from the renderers' fixed-block pool.
    static MeshIntermediateRenderer* Create();

protected:
    // Kinds kept by their owner (not taken from the pool) derive from it.
    MeshIntermediateRenderer() = default;

private:
    Mesh* m_Mesh = nullptr;
    // The renderer's place in its mesh's user list.
    ObjectUserNode m_MeshUser{this};
    int m_SubMeshIndex = 0;
};

// One list of one-frame draws: the scene's (drawn by every camera of the
// frame) or a camera's own; nodes and world bounds in parallel.
class IntermediateRenderers
{
public:
    IntermediateRenderers() = default;
    IntermediateRenderers(const IntermediateRenderers&) = delete;
    IntermediateRenderers& operator=(const IntermediateRenderers&) = delete;
    ~IntermediateRenderers() { Resize(0); }

    void Add(IntermediateRenderer* renderer, int layer);
    // Deletes the renderers from count on; Resize(0) empties the list.
    void Resize(size_t count);
    const RendererNode* GetNodes() const { return m_Nodes.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }
    size_t GetCount() const { return m_Nodes.size(); }
    RendererNodeSet GetNodeSet() const { return {m_Bounds.data(), m_Nodes.data(), int(m_Nodes.size())}; }

private:
    std::vector<RendererNode> m_Nodes;
    std::vector<AABB> m_Bounds;
};

// Draws the mesh's sub-mesh with the material at the matrix this frame: in
// the camera's list when a camera is given, else in the scene's.
MeshIntermediateRenderer* DrawMeshIntermediate(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Korva::Material> material,
                                               int layer, bool castShadows, bool receiveShadows, int subMeshIndex,
                                               class Camera* camera);

// The scene's list of one-frame draws.
IntermediateRenderers& GetSceneIntermediateRenderers();

// The pool's start-up and shutdown.
void InitializeIntermediateRendererPool();
void CleanupIntermediateRendererPool();
