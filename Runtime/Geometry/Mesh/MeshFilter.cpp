#include "Runtime/Geometry/Mesh/MeshFilter.h"

#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Geometry/Mesh/MeshRenderer.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/SerializationRenames.h"
#include "Runtime/Core/Serialize/TransferFlags.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Player/Utilities/Primitives.h"

namespace
{
// Stored reference fields are written with this meta flag.
const uint32_t kMeshFieldMetaFlags = 0x800;

void SetPrimitiveMesh(Korva::Component* filter, Object* mesh)
{
    if (MeshFilter* f = dynamic_korva_cast<MeshFilter>(filter))
        f->SetSharedMesh(PPtr<Mesh>(mesh ? mesh->GetInstanceID() : 0));
}
} // namespace

void MeshFilter::InitializeClass()
{
    RegisterFieldRename("MeshFilter", "m_LodMesh", "m_Mesh");
    RegisterTypeNameConversion("PPtr<LodMesh>", "PPtr<Mesh>");
    GetPrimitiveServices().setSharedMesh = &SetPrimitiveMesh;
}

void MeshFilter::CleanupClass()
{
    if (GetPrimitiveServices().setSharedMesh == &SetPrimitiveMesh)
        GetPrimitiveServices().setSharedMesh = nullptr;
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    if (Korva::GameObject* go = GetGameObjectPtr())
        if (MeshRenderer* r = dynamic_korva_cast<MeshRenderer>(go->FindComponentExact(MeshRenderer::GetClassIDStatic())))
            r->SetSharedMesh(mesh);
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* instance = Mesh::GetInstanceForOwner(m_Mesh.Get(), *this);
    if (instance && instance->GetInstanceID() != m_Mesh.GetInstanceID())
        SetSharedMesh(PPtr<Mesh>(instance->GetInstanceID()));
    return instance;
}

template <class TransferFunction> void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", kMeshFieldMetaFlags);
}

IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)
