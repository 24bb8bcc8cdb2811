/*
 * Hooks the terrain classes into the engine's class registration. RegisterTerrainModule hands
 * RecordTerrainClasses over as a callback, with a flag that makes repeated calls do nothing, and
 * that callback records three classes and installs the texture coordinate hook for terrain
 * raycasts.
 */
#include "Runtime/Terrain/TerrainModule.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Terrain/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Tree.h"

namespace
{
bool s_TerrainModuleRegistered = false;

void TerrainModuleNothing() {}
} // namespace

void RecordTerrainClasses()
{
    // Terrain data passes a cleanup callback too; the other two records pass null there.
    RegisterClassCallbacks(TerrainData::GetClassIDStatic(), &TerrainData::RegisterClassInfo,
                           &TerrainData::InitializeClass, nullptr, &TerrainData::CleanupClass);
    RegisterClassCallbacks(Tree::GetClassIDStatic(), &Tree::RegisterClassInfo, &Tree::InitializeClass, nullptr, nullptr);
    RegisterClassCallbacks(TerrainCollider::GetClassIDStatic(), &TerrainCollider::RegisterClassInfo,
                           &TerrainCollider::InitializeClass, nullptr, nullptr);
    SetTerrainRaycastTexCoordHook(&TerrainRaycastTexCoord);
}

void RegisterTerrainModule()
{
    if (s_TerrainModuleRegistered)
        return;
    s_TerrainModuleRegistered = true;
    RegisterModuleCallbacks(&RecordTerrainClasses, &TerrainModuleNothing);
}
