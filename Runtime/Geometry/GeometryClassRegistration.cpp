#include "Runtime/Geometry/GeometryClassRegistration.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/MeshFilter.h"
#include "Runtime/Geometry/Mesh/MeshRenderer.h"
#include "Runtime/Geometry/Renderers/LineRenderer.h"
#include "Runtime/Geometry/Renderers/SpriteRenderer.h"
#include "Runtime/Geometry/Renderers/TrailRenderer.h"
#include "Runtime/Geometry/Text/Font.h"
#include "Runtime/Geometry/Utilities/SpriteOutline.h"
#include "Runtime/Geometry/Text/TextMesh.h"

namespace
{
bool s_ModuleRegistered = false;
} // namespace

void RecordGeometryClasses()
{
    RegisterClassCallbacks(Mesh::GetClassIDStatic(), &Mesh::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(MeshFilter::GetClassIDStatic(), &MeshFilter::RegisterClassInfo, &MeshFilter::InitializeClass,
                           nullptr, &MeshFilter::CleanupClass);
    RegisterClassCallbacks(MeshRenderer::GetClassIDStatic(), &MeshRenderer::RegisterClassInfo,
                           &MeshRenderer::InitializeClass, nullptr, nullptr);
    RegisterClassCallbacks(Font::GetClassIDStatic(), &Font::RegisterClassInfo, &Font::InitializeClass, nullptr,
                           &Font::CleanupClass);
    RegisterClassCallbacks(TextMesh::GetClassIDStatic(), &TextMesh::RegisterClassInfo, &TextMesh::InitializeClass,
                           nullptr, &TextMesh::CleanupClass);
    RegisterClassCallbacks(SpriteRenderer::GetClassIDStatic(), &SpriteRenderer::RegisterClassInfo,
                           &SpriteRenderer::InitializeClass, nullptr, &SpriteRenderer::CleanupClass);
    RegisterClassCallbacks(LineRenderer::GetClassIDStatic(), &LineRenderer::RegisterClassInfo,
                           &LineRenderer::InitializeClass, nullptr, nullptr);
    RegisterClassCallbacks(TrailRenderer::GetClassIDStatic(), &TrailRenderer::RegisterClassInfo,
                           &TrailRenderer::InitializeClass, nullptr, nullptr);
    // Sprites with a tight mesh trace and triangulate their outlines here.
    InstallSpriteOutlineFunctions();
}

void RegisterGeometryClassModule()
{
    if (s_ModuleRegistered)
        return;
    s_ModuleRegistered = true;
    RegisterModuleCallbacks(&RecordGeometryClasses, nullptr);
}
