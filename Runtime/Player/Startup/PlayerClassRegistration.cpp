/*
 * Connects the player's engine classes to the class registry in two stages.
 * RegisterPlayerClassModule only hands a callback to the module list; when that callback runs, it
 * records the class ID and lifecycle functions of each class. The split lets the module be added
 * early, while the entries are recorded when the registry calls for them.
 */
#include "Runtime/Player/Startup/PlayerClassRegistration.h"

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Player/Behaviour/Behaviour.h"
#include "Runtime/Player/Bundles/AssetBundle.h"
#include "Runtime/Player/DelayedCalls/DelayedCallManager.h"
#include "Runtime/Player/GameObjects/ComponentRequirements.h"
#include "Runtime/Player/Loading/PreloadData.h"
#include "Runtime/Player/Resources/ResourceManager.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
// Keeps a second call from adding the module, and with it all the class entries, twice.
bool s_ModuleRegistered = false;

// The registry entry takes a single cleanup function, so this one joins two steps: the Behaviour
// class is cleaned up first, then the component requirements.
void CleanupBehaviourClass()
{
    Behaviour::CleanupClass();
    CleanupComponentRequirements();
}
} // namespace

void RecordPlayerClassEntries()
{
    // The arguments after the class ID go by position: registration, initialisation, a step after
    // initialisation, and cleanup. Null marks a step the class does not need, so a function put in
    // the wrong place could still compile but would run at the wrong time.
    RegisterClassCallbacks(Behaviour::GetClassIDStatic(), &Behaviour::RegisterClassInfo, &Behaviour::InitializeClass,
                           nullptr, &CleanupBehaviourClass);
    RegisterClassCallbacks(TimeManager::GetClassIDStatic(), &TimeManager::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(DelayedCallManager::GetClassIDStatic(), &DelayedCallManager::RegisterClassInfo, nullptr,
                           nullptr, nullptr);
    RegisterClassCallbacks(BuildSettings::GetClassIDStatic(), &BuildSettings::RegisterClassInfo,
                           &BuildSettings::InitializeClass, nullptr, &BuildSettings::CleanupClass);
    // The initialisation place is used to register field renames, and this is the only class here
    // with a step after initialisation.
    RegisterClassCallbacks(PlayerSettings::GetClassIDStatic(), &PlayerSettings::RegisterClassInfo,
                           &PlayerSettings::RegisterFieldRenames, &PlayerSettings::ApplyDefaultCursorAfterInit,
                           nullptr);
    RegisterClassCallbacks(QualitySettings::GetClassIDStatic(), &QualitySettings::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    // InputManager supplies RegisterClass where the other classes pass RegisterClassInfo.
    RegisterClassCallbacks(InputManager::GetClassIDStatic(), &InputManager::RegisterClass, nullptr, nullptr,
                           &InputManager::CleanupClass);
    RegisterClassCallbacks(GraphicsSettings::GetClassIDStatic(), &GraphicsSettings::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(ResourceManager::GetClassIDStatic(), &ResourceManager::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(PreloadData::GetClassIDStatic(), &PreloadData::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(AssetBundle::GetClassIDStatic(), &AssetBundle::RegisterClassInfo, nullptr, nullptr, nullptr);
}

void RegisterPlayerClassModule()
{
    if (s_ModuleRegistered)
        return;
    s_ModuleRegistered = true;
    // Only the address is passed on here; no class is recorded by this call itself. The null
    // second argument means this module supplies no other callback.
    RegisterModuleCallbacks(&RecordPlayerClassEntries, nullptr);
}
