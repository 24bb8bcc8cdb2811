#pragma once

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

    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    Mesh* GetMeshForRendering() const { return m_CachedMesh.Get(); }
    // The cached mesh changed or went away.
    void MeshModified();
    void MeshDeleted() { m_CachedMesh = PPtr<Mesh>(); }
    // The filter's side: the mesh reference of the renderer on `go`.
    static bool GetRendererMesh(Korva::GameObject& go, PPtr<Mesh>& out);
    static void SetRendererMesh(Korva::GameObject& go, PPtr<Mesh> mesh);

private:
    void RefreshMesh();

    PPtr<Mesh> m_CachedMesh;
    PPtr<Mesh> m_Mesh;
};
