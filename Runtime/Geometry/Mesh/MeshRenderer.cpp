/*
 * Draws a game object's mesh, alone or batched with neighbouring items. The reference comes from
 * the mesh filter; RefreshMesh resolves it into a cached one and subscribes to the mesh's
 * messages, which later mark derived data stale. GetMeshForRendering picks what a draw uses: the
 * cached mesh, or a private copy with a non-uniform scale baked in. RenderMultiple gathers runs of
 * compatible items, submits each as a static or dynamic batch and falls back to single draws when
 * no batch can be formed.
 */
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
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Player/Settings/BuildSettings.h"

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
    // A bounds change takes the same path as a change of the mesh itself, so it also makes the
    // scaled copy stale.
    RegisterMessageHandler(GetClassIDStatic(), kDidModifyBounds, &MeshRendererMeshModified,
                           kDidModifyBounds.parameterClassID);
    RegisterMessageHandler(GetClassIDStatic(), kDidDeleteMesh, &MeshRendererMeshDeleted,
                           kDidDeleteMesh.parameterClassID);
}

MeshRenderer::~MeshRenderer()
{
    // The mesh keeps this renderer in its list of users, so it must be taken out before the
    // renderer is gone. Dereferencing by id yields null if the mesh went first.
    if (Mesh* mesh = m_CachedMesh.Dereference())
        mesh->RemoveMessageUser(this);
    DropScaledMesh();
}

bool MeshRenderer::GetRendererMesh(Korva::GameObject& go, PPtr<Mesh>& out)
{
    // When the object has no mesh renderer, out keeps the value the caller gave it.
    MeshRenderer* r = CastToClass<MeshRenderer>(go.FindComponentExact(GetClassIDStatic()));
    if (!r)
        return false;
    out = r->GetSharedMesh();
    return true;
}

void MeshRenderer::SetRendererMesh(Korva::GameObject& go, PPtr<Mesh> mesh)
{
    if (MeshRenderer* r = CastToClass<MeshRenderer>(go.FindComponentExact(GetClassIDStatic())))
        r->SetSharedMesh(mesh);
}

void MeshRenderer::PostLoad(int mode)
{
    // The filter holds the mesh reference; take it before joining the scene
    // so the first bounds are the mesh's.
    if (Korva::GameObject* go = GetGameObjectPtr())
        if (MeshFilter* filter = CastToClass<MeshFilter>(go->FindComponentExact(MeshFilter::GetClassIDStatic())))
            m_Mesh = filter->GetSharedMesh();
    Super::PostLoad(mode);
    // The reference was assigned directly rather than through SetSharedMesh, so it still has to be
    // resolved and the renderer entered as a user of the mesh.
    RefreshMesh();
}


void MeshRenderer::DropScaledMesh()
{
    // The copy belongs to this renderer alone, so it is deleted here. Clearing the reference makes
    // the next non-uniformly scaled draw build a new one.
    if (Mesh* copy = m_ScaledMesh.Dereference())
        DeleteObject(copy);
    m_ScaledMesh = PPtr<Mesh>();
}

Mesh* MeshRenderer::GetMeshForRendering()
{
    Mesh* mesh = m_CachedMesh.Dereference();
    if (!mesh)
        return nullptr;
    Mesh* copy = m_ScaledMesh.Dereference();
    // A statically batched renderer never builds a copy here; it uses one only if it already
    // exists.
    if (IsStaticBatched())
        return copy ? copy : mesh;
    // The transform cache is refreshed before every cull, so its kind tells
    // whether the draw's world matrix left the scale out.
    if (!(m_TransformInfo.transformType & kNonUniformScaleTransform) || !mesh->GetVertexData().GetDataPtr())
    {
        // Without a non-uniform scale, or without vertex data to transform, the copy has no use.
        // Clearing the dirty flag is harmless, because a later copy starts from nothing and is
        // filled whatever the flag says.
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
    // An existing copy is reused while the mesh is unchanged and each matrix element is within
    // 0.00001 of the matrix it was built with. A scale going from 2 to 2.1 rebuilds it. The
    // comparison is with the last build, not the last frame, so slow drift also triggers a rebuild
    // once it adds up.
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
        // If no object can be made, the draw goes on with the unscaled mesh instead of being
        // dropped.
        if (!copy)
            return mesh;
        copy->Reset();
        copy->PostLoad(4);
        copy->SetHideFlags(13);
        m_ScaledMesh = PPtr<Mesh>(copy);
    }
    // The flag and the matrix are recorded together with the rebuild, so the next call can tell
    // whether the copy is still current. MeshModified and RefreshMesh set the flag again.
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
    Mesh* mesh = m_Mesh.Dereference();
    // Setting the mesh already in use stops here, which keeps the subscription single and the
    // static subset indices intact. With an empty cached reference the work goes on even if the
    // new mesh is null, so TransformChanged still runs.
    if (mesh == m_CachedMesh.Dereference() && !m_CachedMesh.IsNull())
        return;
    Mesh* old = m_CachedMesh.Dereference();
    // The subset indices select sub-meshes of the old mesh and mean nothing in another one.
    if (old && IsStaticBatched())
        ClearSubsetIndices();
    // The mesh tells its users when it changes or goes away.
    if (old)
        old->RemoveMessageUser(this);
    // The old mesh must be left before this line overwrites the only reference used to reach it.
    m_CachedMesh = PPtr<Mesh>(mesh);
    if (mesh)
        mesh->AddMessageUser(this);
    // Any scaled copy was made from the previous mesh and must not pass the reuse test.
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
    Mesh* mesh = m_CachedMesh.Dereference();
    if (!mesh)
    {
        // Without a mesh the bounds shrink to a point at the local origin.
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
    // A renderer with no material slots still looks at slot 0, so its box is not left empty for
    // that reason alone.
    for (int i = 0; i < std::max(slots, 1); ++i)
    {
        const int subset = GetSubsetIndex(i);
        // Slots that point at no existing sub-mesh add nothing to the box.
        if (subset < 0 || uint32_t(subset) >= mesh->GetSubMeshCount())
            continue;
        const AABB& b = mesh->GetSubMesh(uint32_t(subset)).localAABB;
        const Vector3f mn = b.m_Center - b.m_Extent, mx = b.m_Center + b.m_Extent;
        // The first box seeds both corners; merging it with the zero start values would stretch
        // the result to the origin. Boxes spanning x 2 to 4 and 6 to 8 give lo 2 and hi 8.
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
    // Turns the corners back into centre and half size: 2 and 8 become centre 5 and extent 3. If
    // no slot was valid, both corners are still zero and the box is a point.
    m_TransformInfo.localAABB = AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

void MeshRenderer::Render(int subsetIndex, const VertexChannelMap& channels)
{
    Mesh* mesh = GetMeshForRendering();
    if (!mesh)
        return;
    // The renderer's own properties have to reach the device before the draw that uses them.
    if (m_CustomProperties && IsGfxDevice())
        GetGfxDevice().SetCustomProperties(*m_CustomProperties);
    mesh->DrawSubMesh(channels, channels.sourceMask, subsetIndex);
}

int MeshRenderer::GetStaticBatchIndex() const
{
    // Renderers batched into the same combined mesh return the same id, which RenderMultiple
    // compares to find runs. Zero stands for not statically batched.
    return IsStaticBatched() ? m_CachedMesh.GetInstanceID() : 0;
}

uint32_t MeshRenderer::GetMeshSortKey() const
{
    Mesh* mesh = m_CachedMesh.Dereference();
    return mesh ? mesh->GetMeshID() : 0;
}

namespace
{
// Dynamic batching limits: per sub-mesh, and per batch.
const uint32_t kMaxBatchedSubMeshVertices = 300;
// Vertices times requested channels. With three channels both limits meet at 300 vertices; with
// five, this one already stops at 180.
const uint32_t kMaxBatchedSubMeshAttributes = 900;
const uint32_t kMaxBatchVertices = 65536;
const uint32_t kMaxBatchIndices = 32000;

// What one item draws: its mesh, the mesh's buffer and its sub-mesh.
struct BatchDraw
{
    MeshRenderer* renderer = nullptr;
    Mesh* mesh = nullptr;
    VBO* vbo = nullptr;
    const SubMesh* subMesh = nullptr;
    uint32_t channels = 0;
};

bool ResolveBatchDraw(const BatchEntry& item, const VertexChannelMap& request, BatchDraw& out)
{
    MeshRenderer* renderer = static_cast<MeshRenderer*>(item.renderer);
    // The cast relies on the item holding a mesh renderer. This call may also build or refresh the
    // scaled copy, so resolving an item can do real work.
    Mesh* mesh = renderer ? renderer->GetMeshForRendering() : nullptr;
    if (!mesh || mesh->GetSubMeshCount() == 0)
        return false;
    VBO* vbo = mesh->GetSharedVBO(request.sourceMask);
    if (!vbo)
        return false;
    const uint32_t count = mesh->GetSubMeshCount();
    const int subset = item.subsetIndex;
    out.renderer = renderer;
    out.mesh = mesh;
    out.vbo = vbo;
    // A negative or too large index falls back to the last sub-mesh: with three sub-meshes, both
    // -1 and 5 select number 2.
    out.subMesh = &mesh->GetSubMesh(subset >= 0 && uint32_t(subset) < count ? uint32_t(subset) : count - 1);
    // Only channels that are both uploaded and requested count. Runs require this mask to be
    // equal, so all meshes of a batch supply the same data.
    out.channels = mesh->GetUploadedChannels() & request.sourceMask;
    return true;
}

int CountBits(uint32_t mask)
{
    int n = 0;
    // Each round clears the lowest set bit, so binary 1011 goes to 1010, 1000 and 0, giving 3.
    for (; mask; mask &= mask - 1)
        ++n;
    return n;
}

bool QualifiesForDynamicBatch(const BatchDraw& d, const VertexChannelMap& request)
{
    // A dynamic batch is fed from the mesh's own vertex and index data, so compressed streams or
    // an empty index buffer rule it out.
    if (d.mesh->m_StreamCompression != 0 || d.mesh->GetIndexBuffer().empty())
        return false;
    const uint32_t vertices = d.subMesh->vertexCount;
    // For example, 150 vertices with six channels make 900 and pass, while 151 make 906 and are
    // drawn singly.
    return d.subMesh->topology != kPrimitiveLineStrip && d.subMesh->indexCount < kMaxBatchIndices &&
           vertices <= kMaxBatchedSubMeshVertices &&
           vertices * uint32_t(CountBits(request.sourceMask)) <= kMaxBatchedSubMeshAttributes;
}

// Strips join with degenerate indices.
uint32_t JoinedIndexCount(const SubMesh& s, bool first)
{
    // A strip of 10 indices counts as 11 at the start of a run and 13 after that; other topologies
    // count as they are.
    return s.indexCount + (s.topology == kPrimitiveTriangleStrip ? (first ? 1u : 3u) : 0u);
}

void DrawOne(const BatchEntry& item, const BatchDraw& d, const VertexChannelMap& request)
{
    GfxDevice& device = GetGfxDevice();
    if (const MaterialPropertyBlock* block = d.renderer->GetCustomProperties())
        device.SetCustomProperties(*block);
    device.SetWorldMatrixAndType(item.matrix, item.transformType);
    const SubMesh& s = *d.subMesh;
    // The device state is set even for an empty sub-mesh, but no draw is issued.
    if (s.indexCount != 0)
        d.vbo->DrawVBO(request, s.firstByte, s.indexCount, s.topology, s.firstVertex, s.vertexCount);
}
} // namespace

void MeshRenderer::RenderMultiple(const BatchEntry* items, int count, const VertexChannelMap& request)
{
    if (!items || count <= 0 || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const BuildSettings* build = GetBuildSettingsPtr();
    // Without build settings dynamic batching stays on.
    const bool dynamicBatching = !build || build->enableDynamicBatching;
    int i = 0;
    while (i < count)
    {
        BatchDraw first;
        // An item with nothing to draw is stepped over; the index must move on here or the loop
        // would never end.
        if (!ResolveBatchDraw(items[i], request, first))
        {
            ++i;
            continue;
        }
        const bool staticBatched = first.renderer->IsStaticBatched();
        // The run stays parallel to the items: run[k] belongs to items[i + k], and end is one past
        // the last accepted item. Each break below leaves end on the rejected item, which then
        // starts the next run.
        std::vector<BatchDraw> run(1, first);
        int end = i + 1;
        if (staticBatched)
        {
            uint32_t indices = JoinedIndexCount(*first.subMesh, true);
            for (; end < count; ++end)
            {
                BatchDraw next;
                // The cheap type comparison comes first, so an item of another transform kind is
                // not resolved for nothing. The rest must match because the whole run is drawn
                // from one buffer with one topology and one matrix.
                if (items[end].transformType != items[i].transformType || !ResolveBatchDraw(items[end], request, next) ||
                    next.renderer->GetStaticBatchIndex() != first.renderer->GetStaticBatchIndex() ||
                    next.subMesh->topology != first.subMesh->topology || next.vbo != first.vbo ||
                    next.channels != first.channels)
                    break;
                const uint32_t more = JoinedIndexCount(*next.subMesh, false);
                if (indices + more > uint32_t(GfxDevice::MaxStaticBatchIndices()))
                    break;
                indices += more;
                run.push_back(next);
            }
            IndexBufferData indexData;
            first.mesh->GetIndexBufferData(indexData);
            // A single item or a mesh without readable indices gains nothing here; the run then
            // falls through to the single draws at the end of the loop.
            if (run.size() >= 2 && indexData.indices)
            {
                if (const MaterialPropertyBlock* block = first.renderer->GetCustomProperties())
                    device.SetCustomProperties(*block);
                device.BeginStaticBatching(request, first.subMesh->topology);
                for (const BatchDraw& d : run)
                    device.StaticBatchMesh(d.subMesh->firstVertex, d.subMesh->vertexCount, indexData,
                                           int(d.subMesh->firstByte), int(d.subMesh->indexCount));
                // The first item's matrix and transform type stand for the whole run.
                device.EndStaticBatching(*first.vbo, items[i].matrix, items[i].transformType,
                                         int(first.mesh->GetAvailableChannels()), 0);
                i = end;
                continue;
            }
        }
        else if (dynamicBatching && QualifiesForDynamicBatch(first, request))
        {
            uint32_t vertices = first.subMesh->vertexCount;
            uint32_t indices = JoinedIndexCount(*first.subMesh, true);
            for (; end < count; ++end)
            {
                BatchDraw next;
                // Unlike a static run, the meshes and buffers may differ here, since the vertices
                // are gathered into a new batch. A statically batched item ends the run and gets
                // its own attempt afterwards.
                if (items[end].transformType != items[i].transformType || !ResolveBatchDraw(items[end], request, next) ||
                    next.renderer->IsStaticBatched() || next.subMesh->topology != first.subMesh->topology ||
                    !QualifiesForDynamicBatch(next, request) || next.channels != first.channels)
                    break;
                const uint32_t moreIndices = JoinedIndexCount(*next.subMesh, false);
                // The vertex total must stay below 65536, while the index total may reach exactly
                // 32000.
                if (vertices + next.subMesh->vertexCount >= kMaxBatchVertices ||
                    indices + moreIndices > kMaxBatchIndices)
                    break;
                vertices += next.subMesh->vertexCount;
                indices += moreIndices;
                run.push_back(next);
            }
            // Nothing in the run would produce output, so all of it is skipped.
            if (vertices == 0 || indices == 0)
            {
                i = end;
                continue;
            }
            // The device can refuse the batch; the run is then drawn one by one.
            if (run.size() >= 2 &&
                device.BeginDynamicBatching(request, first.channels, vertices, indices, first.subMesh->topology))
            {
                if (const MaterialPropertyBlock* block = first.renderer->GetCustomProperties())
                    device.SetCustomProperties(*block);
                for (size_t k = 0; k < run.size(); ++k)
                {
                    // Each mesh goes in with its own item's matrix, which is what lets objects at
                    // different places share one draw.
                    const BatchDraw& d = run[k];
                    VertexBufferData vertexData;
                    d.mesh->GetVertexBufferData(vertexData, request.sourceMask);
                    IndexBufferData indexData;
                    d.mesh->GetIndexBufferData(indexData);
                    device.DynamicBatchMesh(items[i + int(k)].matrix, vertexData, d.subMesh->firstVertex,
                                            d.subMesh->vertexCount, indexData, int(d.subMesh->firstByte),
                                            int(d.subMesh->indexCount));
                }
                device.SetObjectScaleParam(1.0f);
                // The batch's vertices are in world space: a uniform scale
                // no longer leaves the normals at unit length.
                int kind = items[end - 1].transformType;
                // The low two bits hold the scale kind, and the others are kept. Every item of the
                // run has the same transform type, so the last one speaks for all.
                if ((kind & 3) == kUniformScaleTransform)
                    kind = (kind & ~3) | kNonUniformScaleTransform;
                device.EndDynamicBatching(kind);
                i = end;
                continue;
            }
        }
        // Drawn one by one.
        for (size_t k = 0; k < run.size(); ++k)
            DrawOne(items[i + int(k)], run[k], request);
        // Advances past exactly the items just drawn. If neither batching path was taken, the run
        // holds one item.
        i += int(run.size());
    }
}

template <class TransferFunction> void MeshRenderer::Transfer(TransferFunction& transfer)
{
    // The mesh reference is not stored here: the filter keeps it, and PostLoad fetches it from
    // there.
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(MeshRenderer)
