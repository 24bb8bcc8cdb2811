/*
 * Connects the engine's classes and the feature modules to the class registry. Recording comes
 * first and only stores callbacks; InitializeRecordedClasses then puts them to work, so a class
 * recorded after that call misses the bring-up. Modules take part through a process-wide list of
 * function pairs that is walked once for recording and again when scripting starts. The underlying
 * object-model state has its own setup and cleanup pair, which engine start-up and shutdown call.
 */
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"

#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/EditorExtension.h"
#include "Runtime/Core/BaseClasses/EventManager.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/TagManager/NamedObject.h"
#include "Runtime/Core/TagManager/TagManager.h"
#include "Runtime/Core/Transform/TransformRegistration.h"
#include "Runtime/Core/Utilities/StartupShutdownTable.h"

namespace
{
// The object model's process-wide state is made by engine start-up, after the
// memory system, and freed by engine shutdown before the memory system goes.
struct ObjectModelStartup
{
    // Runs during static initialisation, so it only hands over the two functions; the state itself
    // is made when start-up calls them.
    ObjectModelStartup() { RegisterStartupShutdownPair(ObjectModelStaticInitialize, ObjectModelStaticCleanup, 0); }
} s_ObjectModelStartup;

struct ModuleEntry
{
    // Either pointer may be null; the loops below skip a module that has nothing to do at that
    // point.
    ModuleCallback recordClasses;
    ModuleCallback scriptingStarted;
};
std::vector<ModuleEntry> g_Modules;

// One routine per class, each recording the callbacks the class has.
void RegisterClass_GameObject()
{
    // Of the routines in this namespace, only this one passes callbacks besides RegisterClassInfo;
    // the others pass null for what their class lacks.
    RegisterClassCallbacks(Korva::GameObject::GetClassIDStatic(), &Korva::GameObject::RegisterClassInfo,
                           &Korva::GameObject::InitializeClass, nullptr, &Korva::GameObject::CleanupClass);
}
void RegisterClass_Component()
{
    RegisterClassCallbacks(Korva::Component::GetClassIDStatic(), &Korva::Component::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
}
void RegisterClass_LevelGameManager()
{
    RegisterClassCallbacks(LevelGameManager::GetClassIDStatic(), &LevelGameManager::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
}
void RegisterClass_GlobalGameManager()
{
    RegisterClassCallbacks(GlobalGameManager::GetClassIDStatic(), &GlobalGameManager::RegisterClassInfo, nullptr,
                           nullptr, nullptr);
}
void RegisterClass_GameManager()
{
    RegisterClassCallbacks(GameManager::GetClassIDStatic(), &GameManager::RegisterClassInfo, nullptr, nullptr, nullptr);
}
void RegisterClass_EditorExtension()
{
    RegisterClassCallbacks(EditorExtension::GetClassIDStatic(), &EditorExtension::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
}
void RegisterClass_TagManager()
{
    RegisterClassCallbacks(TagManager::GetClassIDStatic(), &TagManager::RegisterClassInfo, nullptr, nullptr, nullptr);
}
void RegisterClass_NamedObject()
{
    RegisterClassCallbacks(NamedObject::GetClassIDStatic(), &NamedObject::RegisterClassInfo, nullptr, nullptr, nullptr);
}
} // namespace

void RecordAllClassEntries()
{
    // In the order of the engine's class list; classes of other areas add
    // their routine at their place in this list as they join the build.
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_LevelGameManager();
    RegisterClass_Transform();
    RegisterClass_GlobalGameManager();
    RegisterClass_GameManager();
    RegisterClass_EditorExtension();
    RegisterClass_TagManager();
    RegisterClass_NamedObject();

    // Modules come last, so their entries are recorded after all engine classes above. A module
    // must have called RegisterModuleCallbacks by now to be included.
    RegisterModuleClasses();
}

void RegisterModuleCallbacks(ModuleCallback recordClasses, ModuleCallback scriptingStarted)
{
    // The order of registration is the order of both later loops. A module registered twice is
    // called twice.
    g_Modules.push_back(ModuleEntry{recordClasses, scriptingStarted});
}

void RegisterModuleClasses()
{
    // A callback must not register or clear modules, since changing the vector would invalidate
    // this loop.
    for (const ModuleEntry& module : g_Modules)
        if (module.recordClasses)
            module.recordClasses();
}

void NotifyModulesScriptingStarted()
{
    for (const ModuleEntry& module : g_Modules)
        if (module.scriptingStarted)
            module.scriptingStarted();
}

void ClearModuleCallbacks()
{
    g_Modules.clear();
}

void ObjectModelStaticInitialize()
{
    InitializeBaseObjectRegistry();
    InitializeEventManager();
    InitializeTagAndLayerRegistries();
}

void ObjectModelStaticCleanup()
{
    // Exact reverse of the initialisation order; a step added to one function needs its
    // counterpart at the mirrored place in the other.
    CleanupTagAndLayerRegistries();
    CleanupEventManager();
    CleanupBaseObjectRegistry();
}

void InitializeRecordedClasses()
{
    // Has to come first: this runs the recorded registration callbacks, and the later steps work
    // on registered classes.
    InitializeClassRegistry();
    CreateMessageTable();
    FillManagerClassIDs();
    InitializeClasses();
    // Kept apart from the step before it, so that every class is initialised before any
    // post-initialisation runs.
    PostInitializeClasses();
    BuildMessageHandlerTable();
}
