/*
 * Puts the navigation classes into the engine's class registry. RegisterNavigationModule hands
 * over a recorder function, and running it registers the callbacks of each class, including those
 * that create and destroy the navigation manager.
 */
#include "Runtime/Navigation/NavigationModule.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/OffMeshLink.h"

namespace
{
bool s_NavigationModuleRegistered = false;

// Fills the second callback that RegisterModuleCallbacks takes; this module has nothing to do
// there.
void NavigationModuleNothing() {}
} // namespace

void RecordNavigationClasses()
{
    RegisterClassCallbacks(NavMeshLayers::GetClassIDStatic(), &NavMeshLayers::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(NavMesh::GetClassIDStatic(), &NavMesh::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(NavMeshAgent::GetClassIDStatic(), &NavMeshAgent::RegisterClassInfo,
                           &NavMeshAgent::InitializeClass, nullptr, nullptr);
    // The manager's lifetime hangs on this class: its callbacks create the manager and its
    // player-loop hook, and later delete both. Dropping this entry would leave GetNavMeshManager
    // returning null.
    RegisterClassCallbacks(NavMeshSettings::GetClassIDStatic(), &NavMeshSettings::RegisterClassInfo,
                           &InitializeNavMeshManager, nullptr, &CleanupNavMeshManager);
    RegisterClassCallbacks(OffMeshLink::GetClassIDStatic(), &OffMeshLink::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(NavMeshObstacle::GetClassIDStatic(), &NavMeshObstacle::RegisterClassInfo,
                           &NavMeshObstacle::InitializeClass, nullptr, nullptr);
}

void RegisterNavigationModule()
{
    // A second call returns here, so the recorder is not added twice.
    if (s_NavigationModuleRegistered)
        return;
    s_NavigationModuleRegistered = true;
    RegisterModuleCallbacks(&RecordNavigationClasses, &NavigationModuleNothing);
}
