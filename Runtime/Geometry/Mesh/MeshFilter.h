#pragma once

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Geometry/Mesh/Mesh.h"

// Holds the mesh a game object shows. Scripts read either the shared mesh
// or, through GetInstantiatedMesh, a mesh of the filter's own.
class MeshFilter : public Korva::Component
{
    DECLARE_OBJECT_CLASS(MeshFilter, Korva::Component, 33, "MeshFilter", false)
public:
    MeshFilter(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()

    // Old stored names read as the current ones; the primitive maker's
    // mesh hook.
    static void InitializeClass();
    static void CleanupClass();

    // How the filter reaches the mesh renderer on its game object: the
    // renderer's module installs these when its class starts.
    struct RendererHooks
    {
        // The renderer's mesh reference; false when the object has none.
        bool (*getRendererMesh)(Korva::GameObject& go, PPtr<Mesh>& out) = nullptr;
        void (*setRendererMesh)(Korva::GameObject& go, PPtr<Mesh> mesh) = nullptr;
    };
    static void SetRendererHooks(const RendererHooks& hooks);

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Stores the mesh and hands it to the game object's mesh renderer.
    void SetSharedMesh(PPtr<Mesh> mesh);
    void SetMesh(Mesh* mesh) { SetSharedMesh(PPtr<Mesh>(mesh ? mesh->GetInstanceID() : 0)); }
    // The filter's own mesh (made from the shared one on first use), which
    // becomes its mesh.
    Mesh* GetInstantiatedMesh();
    // Hands the mesh to the game object's mesh renderer when its reference
    // differs (after loading, and whenever a component is added).
    void PushMesh();

    void PostLoad(int mode) override;

private:
    PPtr<Mesh> m_Mesh;
};
