#include "Runtime/Geometry/Mesh/MeshRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Mesh/MeshFilter.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"

namespace
{
void MeshRendererMeshModified(Object* receiver, int, MessageArgument&)
{
    static_cast<MeshRenderer*>(receiver)->MeshModified();
}

void MeshRendererMeshDeleted(Object* receiver, int, MessageArgument&)
{
    static_cast<MeshRenderer*>(receiver)->MeshDeleted();
}
} // namespace

void MeshRenderer::InitializeClass()
{
    RegisterMessageHandler(GetClassIDStatic(), kDidModifyMesh, &MeshRendererMeshModified,
                           kDidModifyMesh.parameterClassID);
    RegisterMessageHandler(GetClassIDStatic(), kDidModifyBounds, &MeshRendererMeshModified,
                           kDidModifyBounds.parameterClassID);
    RegisterMessageHandler(GetClassIDStatic(), kDidDeleteMesh, &MeshRendererMeshDeleted,
                           kDidDeleteMesh.parameterClassID);
}

void MeshRenderer::PostLoad(int mode)
{
    // The filter holds the mesh reference; take it before joining the scene
    // so the first bounds are the mesh's.
    if (Korva::GameObject* go = GetGameObjectPtr())
        if (MeshFilter* filter = dynamic_korva_cast<MeshFilter>(go->FindComponentExact(MeshFilter::GetClassIDStatic())))
            m_Mesh = filter->GetSharedMesh();
    Super::PostLoad(mode);
    RefreshMesh();
}

MeshRenderer::~MeshRenderer()
{
    DropScaledMesh();
}

void MeshRenderer::DropScaledMesh()
{
    if (Mesh* copy = m_ScaledMesh.Get())
        DeleteObject(copy);
    m_ScaledMesh = PPtr<Mesh>();
}

Mesh* MeshRenderer::GetMeshForRendering()
{
    Mesh* mesh = m_CachedMesh.Get();
    if (!mesh)
        return nullptr;
    Mesh* copy = m_ScaledMesh.Get();
    if (IsStaticBatched())
        return copy ? copy : mesh;
    // The transform cache is refreshed before every cull, so its kind tells
    // whether the draw's world matrix left the scale out.
    if (!(m_TransformInfo.transformType & kNonUniformScaleTransform) || !mesh->GetVertexData().GetDataPtr())
    {
        DropScaledMesh();
        m_MeshDataDirty = false;
        return mesh;
    }
    Transform* t = GetRenderTransform();
    if (!t)
        return mesh;
    Matrix4x4f world, scaleOnly;
    float uniform = 1.0f;
    t->ComputeWorldMatrixAndScale(world, scaleOnly, uniform);
    if (copy && !m_MeshDataDirty)
    {
        bool same = true;
        for (int i = 0; i < 16 && same; ++i)
            same = std::fabs(m_ScaledMeshMatrix.m_Data[i] - scaleOnly.m_Data[i]) <= 0.00001f;
        if (same)
            return copy;
    }
    if (!copy)
    {
        copy = static_cast<Mesh*>(
            CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemGeometry, kCreateObjectDefault));
        if (!copy)
            return mesh;
        copy->Reset();
        copy->PostLoad(4);
        copy->SetHideFlags(13);
        m_ScaledMesh = PPtr<Mesh>(copy);
    }
    m_MeshDataDirty = false;
    m_ScaledMeshMatrix = scaleOnly;
    copy->CopyTransformed(*mesh, scaleOnly);
    return copy;
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    RefreshMesh();
}

void MeshRenderer::RefreshMesh()
{
    Mesh* mesh = m_Mesh.Get();
    if (mesh == m_CachedMesh.Get() && !m_CachedMesh.IsNull())
        return;
    if (!m_CachedMesh.IsNull() && IsStaticBatched())
        ClearSubsetIndices();
    m_CachedMesh = PPtr<Mesh>(mesh);
    m_MeshDataDirty = true;
    TransformChanged();
}

void MeshRenderer::MeshModified()
{
    m_MeshDataDirty = true;
    TransformChanged();
}

void MeshRenderer::UpdateLocalAABB()
{
    Mesh* mesh = m_CachedMesh.Get();
    if (!mesh)
    {
        m_TransformInfo.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    if (!IsStaticBatched())
    {
        m_TransformInfo.localAABB = mesh->GetLocalAABB();
        return;
    }
    // A statically batched renderer covers the sub-meshes its slots use.
    const int slots = GetMaterialCount();
    bool first = true;
    Vector3f lo(0, 0, 0), hi(0, 0, 0);
    for (int i = 0; i < std::max(slots, 1); ++i)
    {
        const int subset = GetSubsetIndex(i);
        if (subset < 0 || uint32_t(subset) >= mesh->GetSubMeshCount())
            continue;
        const AABB& b = mesh->GetSubMesh(uint32_t(subset)).localAABB;
        const Vector3f mn = b.m_Center - b.m_Extent, mx = b.m_Center + b.m_Extent;
        if (first)
        {
            lo = mn;
            hi = mx;
            first = false;
        }
        else
        {
            lo = Vector3f(std::min(lo.x, mn.x), std::min(lo.y, mn.y), std::min(lo.z, mn.z));
            hi = Vector3f(std::max(hi.x, mx.x), std::max(hi.y, mx.y), std::max(hi.z, mx.z));
        }
    }
    m_TransformInfo.localAABB = AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

void MeshRenderer::Render(int subsetIndex, const VertexChannelMap& channels)
{
    Mesh* mesh = GetMeshForRendering();
    if (!mesh)
        return;
    if (m_CustomProperties && IsGfxDevice())
        GetGfxDevice().SetCustomProperties(*m_CustomProperties);
    mesh->DrawSubMesh(channels, channels.sourceMask, subsetIndex);
}

int MeshRenderer::GetStaticBatchIndex() const
{
    return IsStaticBatched() ? m_CachedMesh.GetInstanceID() : 0;
}

uint32_t MeshRenderer::GetMeshSortKey() const
{
    Mesh* mesh = m_CachedMesh.Get();
    return mesh ? mesh->GetMeshID() : 0;
}

template <class TransferFunction> void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(MeshRenderer)
