#pragma once

#include "Runtime/GfxDevice/BatchRenderer.h"

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Geometry/Mesh/Mesh.h"


// Draws the mesh its game object's mesh filter hands it, one sub-mesh per
// material slot.
class MeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(MeshRenderer, Renderer, 23, "MeshRenderer", false)
public:
    MeshRenderer(MemLabel label, ObjectCreationMode mode) : Renderer(kRendererMesh, label, mode) {}
    ~MeshRenderer() override;
    DECLARE_OBJECT_SERIALIZE()

    static void InitializeClass();

    void PostLoad(int mode) override;
    void UpdateLocalAABB() override;
    void Render(int subsetIndex, const VertexChannelMap& channels) override;
    int GetStaticBatchIndex() const override;
    uint32_t GetMeshSortKey() const override;

    // Draws consecutive items of mesh renderers that share one draw state:
    // runs of statically batched sub-meshes of one mesh as one static
    // batch, runs of small meshes as one dynamic batch, the rest one by one.
    static void RenderMultiple(const BatchEntry* items, int count, const VertexChannelMap& channels);

    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // The mesh to draw: the shared mesh, or under a non-uniform scale a
    // private copy with that scale baked into its vertices (the world
    // matrix the renderer draws with then holds rotation and position only).
    Mesh* GetMeshForRendering();
    Mesh* GetScaledMesh() const { return m_ScaledMesh.Dereference(); }
    // The cached mesh changed or went away.
    void MeshModified();
    void MeshDeleted() { m_CachedMesh = PPtr<Mesh>(); }
    // The filter's side: the mesh reference of the renderer on `go`.
    static bool GetRendererMesh(Korva::GameObject& go, PPtr<Mesh>& out);
    static void SetRendererMesh(Korva::GameObject& go, PPtr<Mesh> mesh);

private:
    void RefreshMesh();
    void DropScaledMesh();

    PPtr<Mesh> m_CachedMesh;
    PPtr<Mesh> m_Mesh;
    // By instance id: the object table may destroy the copy first at
    // shutdown.
    PPtr<Mesh> m_ScaledMesh;
    Matrix4x4f m_ScaledMeshMatrix;
    bool m_MeshDataDirty = true;
};
