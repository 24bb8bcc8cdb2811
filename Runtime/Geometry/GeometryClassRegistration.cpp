/*
 * Hands the class registry the callbacks of Mesh, MeshFilter and Font, and installs the sprite
 * outline functions along with them. Registration merely passes RecordGeometryClasses on as a
 * module callback; the recording is done when that callback is called.
 */
#include "Runtime/Geometry/GeometryClassRegistration.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/MeshFilter.h"
#include "Runtime/Geometry/Text/Font.h"
#include "Runtime/Geometry/Utilities/SpriteOutline.h"

namespace
{
bool s_ModuleRegistered = false;
} // namespace

void RecordGeometryClasses()
{
    // Mesh passes null where the other two pass InitializeClass and CleanupClass.
    RegisterClassCallbacks(Mesh::GetClassIDStatic(), &Mesh::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(MeshFilter::GetClassIDStatic(), &MeshFilter::RegisterClassInfo, &MeshFilter::InitializeClass,
                           nullptr, &MeshFilter::CleanupClass);
    RegisterClassCallbacks(Font::GetClassIDStatic(), &Font::RegisterClassInfo, &Font::InitializeClass, nullptr,
                           &Font::CleanupClass);
    // Sprites with a tight mesh trace and triangulate their outlines here.
    InstallSpriteOutlineFunctions();
}

void RegisterGeometryClassModule()
{
    // A repeated call returns here, so the module callback is entered once.
    if (s_ModuleRegistered)
        return;
    s_ModuleRegistered = true;
    RegisterModuleCallbacks(&RecordGeometryClasses, nullptr);
}
