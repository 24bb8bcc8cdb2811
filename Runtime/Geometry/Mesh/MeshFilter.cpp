/*
 * Keeps a game object's mesh reference and passes it to the renderer on the same object through
 * two installed function pointers, so the filter never needs the renderer's class. Setting the
 * mesh hands it over at once, while loading and a newly added component go through PushMesh, which
 * acts only on a difference. Without an installed hook or a game object the filter just stores its
 * reference.
 */
#include "Runtime/Geometry/Mesh/MeshFilter.h"

#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/FixedSizeRead.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/SerializationRenames.h"
#include "Runtime/Core/Serialize/TransferFlags.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Player/Utilities/Primitives.h"

namespace
{
MeshFilter::RendererHooks s_RendererHooks;

void MeshFilterComponentAdded(Object* receiver, int, MessageArgument&)
{
    // A renderer may join the object after the filter already got its mesh, so each added
    // component triggers another push.
    static_cast<MeshFilter*>(receiver)->PushMesh();
}

// Stored reference fields are written with this meta flag.
const uint32_t kMeshFieldMetaFlags = 0x800;

void SetPrimitiveMesh(Korva::Component* filter, Object* mesh)
{
    if (MeshFilter* f = CastToClass<MeshFilter>(filter))
        f->SetSharedMesh(PPtr<Mesh>(mesh ? mesh->GetInstanceID() : 0));
}
} // namespace

void MeshFilter::InitializeClass()
{
    // Older data needs both mappings: the field's name and its type name changed, and m_LodMesh of
    // type PPtr<LodMesh> must load into m_Mesh.
    RegisterFieldRename("MeshFilter", "m_LodMesh", "m_Mesh");
    RegisterTypeNameConversion("PPtr<LodMesh>", "PPtr<Mesh>");
    GetPrimitiveServices().setSharedMesh = &SetPrimitiveMesh;
    RegisterMessageHandler(GetClassIDStatic(), kDidAddComponent, &MeshFilterComponentAdded,
                           kDidAddComponent.parameterClassID);
}

void MeshFilter::SetRendererHooks(const RendererHooks& hooks)
{
    s_RendererHooks = hooks;
}

void MeshFilter::CleanupClass()
{
    // Cleared only while it still points at SetPrimitiveMesh, so a function installed by other
    // code stays in place.
    if (GetPrimitiveServices().setSharedMesh == &SetPrimitiveMesh)
        GetPrimitiveServices().setSharedMesh = nullptr;
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    if (Korva::GameObject* go = GetGameObjectPtr())
        if (s_RendererHooks.setRendererMesh)
            s_RendererHooks.setRendererMesh(*go, mesh);
}

void MeshFilter::PushMesh()
{
    Korva::GameObject* go = GetGameObjectPtr();
    if (!go || !s_RendererHooks.getRendererMesh || !s_RendererHooks.setRendererMesh)
        return;
    PPtr<Mesh> current;
    // Comparing instance ids spares the renderer a needless refresh when it already holds this
    // mesh. A false result means there is no renderer to update.
    if (s_RendererHooks.getRendererMesh(*go, current) && current.GetInstanceID() != m_Mesh.GetInstanceID())
        s_RendererHooks.setRendererMesh(*go, m_Mesh);
}

void MeshFilter::PostLoad(int mode)
{
    Super::PostLoad(mode);
    PushMesh();
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* instance = Mesh::GetInstanceForOwner(m_Mesh.Dereference(), *this);
    // A different id means the filter now has its own mesh, so the renderer must switch to it too.
    // A null instance leaves the reference as it was.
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
// The back link and the mesh: the same fields whatever the filter's state.
IMPLEMENT_FIXED_EXTENT_READ(MeshFilter)
