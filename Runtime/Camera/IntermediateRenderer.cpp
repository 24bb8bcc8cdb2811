/*
 * Makes mesh draws that last one frame, in blocks from a fixed-block pool, and queues them for the
 * scene or for one camera. DrawMeshIntermediate creates and fills a renderer and adds it to a
 * list, which owns it from then on and destroys it in Resize. Destroy returns the block to the
 * pool, so the pool has to outlive the lists that still hold renderers.
 */
#include "Runtime/Camera/IntermediateRenderer.h"

#include <new>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Memory/FixedBlockPool.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Textures/ImmediateDrawing.h"

namespace
{
FixedBlockPool* s_Pool = nullptr;
IntermediateRenderers* s_SceneList = nullptr;

} // namespace

void InitializeIntermediateRendererPool()
{
    // Create calls this too, so a repeated call must keep the existing pool.
    if (!s_Pool)
        s_Pool = new FixedBlockPool(true, "MeshIntermediateRenderer", int(sizeof(MeshIntermediateRenderer)), 65536,
                                    kMemRenderer);
}

void CleanupIntermediateRendererPool()
{
    // The list goes first: its destructor destroys the remaining renderers, which still need the
    // pool to take their blocks.
    if (s_SceneList)
    {
        delete s_SceneList;
        s_SceneList = nullptr;
    }
    delete s_Pool;
    s_Pool = nullptr;
}

IntermediateRenderers& GetSceneIntermediateRenderers()
{
    if (!s_SceneList)
        s_SceneList = new IntermediateRenderers();
    return *s_SceneList;
}

void IntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localAABB, PPtr<Korva::Material> material,
                                      int layer, bool castShadows, bool receiveShadows)
{
    m_Material = material;
    // GetLayerMask shifts 1 by this value, so it has to stay within 0 to 31; 32 and -1 both become
    // 0.
    m_Layer = layer >= 0 && layer <= 31 ? layer : 0;
    m_CastShadows = castShadows;
    m_ReceiveShadows = receiveShadows;
    m_TransformInfo.worldMatrix = matrix;
    float scale = 1.0f;
    m_TransformInfo.transformType = int(ClassifyMatrixScale(matrix, scale, 1e-5f));
    // A scale of 2 is stored as 0.5.
    m_TransformInfo.invScale = 1.0f / scale;
    m_TransformInfo.localAABB = localAABB;
    m_TransformInfo.worldAABB = TransformAABB(localAABB, matrix);
    BecameVisible();
    // Nothing is left to recompute, as UpdateTransformInfo does nothing for this class.
    m_TransformDirty = false;
    m_BoundsDirty = false;
}

void IntermediateRenderer::SetPropertyBlock(const MaterialPropertyBlock& block)
{
    m_Properties = block;
    // Points at the member copy, so the caller's block may go away. The hash follows last because
    // it has to cover the new values.
    m_CustomProperties = &m_Properties;
    UpdateCustomPropertiesHash();
}

MeshIntermediateRenderer* MeshIntermediateRenderer::Create()
{
    InitializeIntermediateRendererPool();
    void* block = s_Pool->AllocateBlock();
    // Built in place in pool storage, so it must end through Destroy and not through delete.
    return block ? new (block) MeshIntermediateRenderer() : nullptr;
}

void MeshIntermediateRenderer::Destroy()
{
    this->~MeshIntermediateRenderer();
    s_Pool->Deallocate(this);
}

MeshIntermediateRenderer::~MeshIntermediateRenderer()
{
    // The node lies inside this renderer; left linked, the mesh's list would lead into a block the
    // pool has reused.
    m_MeshUser.Unlink();
    // The block points at this renderer's own copy, which goes with it.
    m_CustomProperties = nullptr;
}

void MeshIntermediateRenderer::Initialize(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localAABB,
                                          PPtr<Korva::Material> material, int layer, bool castShadows,
                                          bool receiveShadows, int subMeshIndex)
{
    m_Mesh = mesh;
    if (mesh)
    {
        // The mesh's changes and its deletion reach the renderer through
        // the mesh's user list.
        mesh->GetObjectUsers().Add(m_MeshUser);
        if (subMeshIndex < 0 || uint32_t(subMeshIndex) >= mesh->GetSubMeshCount())
            subMeshIndex = 0;
    }
    m_SubMeshIndex = subMeshIndex;
    IntermediateRenderer::Initialize(matrix, localAABB, material, layer, castShadows, receiveShadows);
}

void MeshIntermediateRenderer::Render(int, const VertexChannelMap& channels)
{
    if (!m_Mesh)
        return;
    if (m_CustomProperties && IsGfxDevice())
        GetGfxDevice().SetCustomProperties(*m_CustomProperties);
    DrawMeshSubMesh(channels, *m_Mesh, m_SubMeshIndex);
}

void MeshIntermediateRenderer::OnUsedObjectDeleted()
{
    // The renderer itself stays in its list until the next Resize, and Render then skips it.
    m_Mesh = nullptr;
}

void IntermediateRenderers::Add(IntermediateRenderer* renderer, int layer)
{
    RendererNode node;
    node.renderer = renderer;
    node.layer = layer;
    m_Nodes.push_back(node);
    // The bounds are copied now, so the renderer must be initialized before it is added. Both
    // vectors grow together to keep index i the same draw in each.
    m_Bounds.push_back(renderer->GetWorldAABB());
}

void IntermediateRenderers::Resize(size_t count)
{
    // Only ever shrinks: with five entries, Resize(2) destroys entries 2, 3 and 4, and Resize(8)
    // does nothing.
    if (m_Nodes.size() <= count)
        return;
    for (size_t i = count; i < m_Nodes.size(); ++i)
        if (IntermediateRenderer* r = static_cast<IntermediateRenderer*>(m_Nodes[i].renderer))
            r->Destroy();
    m_Nodes.resize(count);
    m_Bounds.resize(count);
}

MeshIntermediateRenderer* DrawMeshIntermediate(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Korva::Material> material,
                                               int layer, bool castShadows, bool receiveShadows, int subMeshIndex,
                                               Camera* camera)
{
    MeshIntermediateRenderer* renderer = MeshIntermediateRenderer::Create();
    if (!renderer)
        return nullptr;
    const AABB bounds = mesh ? mesh->GetLocalAABB() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    renderer->Initialize(matrix, mesh, bounds, material, layer, castShadows, receiveShadows, subMeshIndex);
    IntermediateRenderers& list = camera ? camera->GetIntermediateRenderers() : GetSceneIntermediateRenderers();
    // Takes the renderer's layer, not the argument, so an out-of-range layer is listed as the 0
    // that was stored.
    list.Add(renderer, renderer->GetLayer());
    return renderer;
}
