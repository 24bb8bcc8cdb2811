/*
 * Connects the renderer classes to the engine by filling callback tables, so the callers need not
 * know the classes themselves. One call registers each class, gives the mesh filter its way to the
 * renderer, and installs the per-frame skinning pass and the batch routines.
 */
#include "Runtime/Geometry/Mesh/MeshRendererClasses.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/Geometry/Mesh/MeshFilter.h"
#include "Runtime/Geometry/Mesh/MeshRenderer.h"
#include "Runtime/Geometry/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Geometry/Renderers/LineRenderer.h"
#include "Runtime/Geometry/Renderers/SpriteRenderer.h"
#include "Runtime/Geometry/Renderers/TrailRenderer.h"
#include "Runtime/Geometry/Text/TextMesh.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"

void RegisterMeshRendererClasses()
{
    // The class info and start callbacks are given for every class; a null last argument marks a
    // class that registers no cleanup function.
    RegisterClassCallbacks(MeshRenderer::GetClassIDStatic(), &MeshRenderer::RegisterClassInfo,
                           &MeshRenderer::InitializeClass, nullptr, nullptr);
    RegisterClassCallbacks(SkinnedMeshRenderer::GetClassIDStatic(), &SkinnedMeshRenderer::RegisterClassInfo,
                           &SkinnedMeshRenderer::InitializeClass, nullptr, &SkinnedMeshRenderer::CleanupClass);
    RegisterClassCallbacks(TextMesh::GetClassIDStatic(), &TextMesh::RegisterClassInfo, &TextMesh::InitializeClass,
                           nullptr, &TextMesh::CleanupClass);
    RegisterClassCallbacks(SpriteRenderer::GetClassIDStatic(), &SpriteRenderer::RegisterClassInfo,
                           &SpriteRenderer::InitializeClass, nullptr, &SpriteRenderer::CleanupClass);
    RegisterClassCallbacks(LineRenderer::GetClassIDStatic(), &LineRenderer::RegisterClassInfo,
                           &LineRenderer::InitializeClass, nullptr, nullptr);
    RegisterClassCallbacks(TrailRenderer::GetClassIDStatic(), &TrailRenderer::RegisterClassInfo,
                           &TrailRenderer::InitializeClass, nullptr, nullptr);
    // Both hooks are installed together because MeshFilter::PushMesh does nothing unless it has
    // the getter and the setter.
    MeshFilter::RendererHooks hooks;
    hooks.getRendererMesh = &MeshRenderer::GetRendererMesh;
    hooks.setRendererMesh = &MeshRenderer::SetRendererMesh;
    MeshFilter::SetRendererHooks(hooks);
    // Once a frame, before the cameras draw, every skinned renderer a camera
    // saw is deformed into its own vertex buffer.
    GetPlayerFrameServices().skinVisibleMeshes = &SkinnedMeshRenderer::SkinAllVisible;
    // The device's draw collector hands runs of mesh and sprite draws to
    // their classes' batch routines.
    BatchRendererServices batch = GetBatchRendererServices();
    // The current services were read first and only these two entries are replaced, so others
    // already installed survive the write-back. The channel map is dereferenced here, so callers
    // must pass a valid pointer.
    batch.drawMeshBatch = [](const BatchEntry* entries, int count, const VertexChannelMap* channels)
    { MeshRenderer::RenderMultiple(entries, count, *channels); };
    batch.drawSpriteBatch = [](const BatchEntry* entries, int count, const VertexChannelMap* channels)
    { SpriteRenderer::RenderMultiple(entries, count, *channels); };
    SetBatchRendererServices(batch);
}
