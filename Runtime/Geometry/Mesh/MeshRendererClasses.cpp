#include "Runtime/Geometry/Mesh/MeshRendererClasses.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Geometry/Mesh/MeshFilter.h"
#include "Runtime/Geometry/Mesh/MeshRenderer.h"
#include "Runtime/Geometry/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"

void RegisterMeshRendererClasses()
{
    RegisterClassCallbacks(MeshRenderer::GetClassIDStatic(), &MeshRenderer::RegisterClassInfo,
                           &MeshRenderer::InitializeClass, nullptr, nullptr);
    RegisterClassCallbacks(SkinnedMeshRenderer::GetClassIDStatic(), &SkinnedMeshRenderer::RegisterClassInfo,
                           &SkinnedMeshRenderer::InitializeClass, nullptr, &SkinnedMeshRenderer::CleanupClass);
    MeshFilter::RendererHooks hooks;
    hooks.getRendererMesh = &MeshRenderer::GetRendererMesh;
    hooks.setRendererMesh = &MeshRenderer::SetRendererMesh;
    MeshFilter::SetRendererHooks(hooks);
    // Once a frame, before the cameras draw, every skinned renderer a camera
    // saw is deformed into its own vertex buffer.
    GetPlayerFrameServices().skinVisibleMeshes = &SkinnedMeshRenderer::SkinAllVisible;
}
