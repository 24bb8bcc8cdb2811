#include "Runtime/Player/Startup/PlayerInitialization.h"

#include <cstdlib>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/PersistentManagerServices.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Core/Utilities/StartupShutdownTable.h"
#include "Runtime/Player/Bundles/BundleDiskCache.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Loading/LevelLoading.h"
#include "Runtime/Player/Loading/WWW.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Player/Startup/PlayerClassRegistration.h"
#include "Runtime/Player/Startup/PlayerRuntimeServices.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Player/Utilities/ScreenShot.h"

namespace
{
PlayerRuntimeServices s_RuntimeServices = {};

int s_RunState = kPlayerRunning;
int s_TargetFrameRate = -1;
bool s_RuntimeInitialized = false;
bool s_RuntimeCleanedUp = false;
bool s_EngineGraphicsInitialized = false;

inline void CallRuntimeStep(void (*service)())
{
    if (service)
        service();
}

void SendPauseMessage(bool pausing)
{
    MessageArgument data = MessageArgument::FromBool(pausing);
    SendMessageToAllActiveGameObjects(kApplicationPause, data);
}

void SendQuitMessage()
{
    MessageArgument data;
    SendMessageToAllActiveGameObjects(kApplicationQuit, data);
}

// Lowers A to Z only, as the file names in serialised files are compared.
std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}
} // namespace

PlayerRuntimeServices& GetPlayerRuntimeServices()
{
    return s_RuntimeServices;
}

const char* GetEngineVersionText()
{
    return "4.3.1f1 (a61e0b52d7c4)";
}

void RuntimeInitialize()
{
    if (s_RuntimeInitialized)
        return;
    s_RuntimeInitialized = true;
    s_RuntimeCleanedUp = false;
    RecordMainThread();
    AttachMainThreadMemory();
    RunStartupFunctions();
    // The player's classes join the engine's class list.
    RegisterPlayerClassModule();
    std::atexit(&RuntimeCleanup);
}

void RuntimeCleanup()
{
    if (!s_RuntimeInitialized || s_RuntimeCleanedUp)
        return;
    s_RuntimeCleanedUp = true;
    RunShutdownFunctions();
    CallRuntimeStep(s_RuntimeServices.clearDataFolder);
    if (s_RuntimeServices.memoryFrameMaintenance)
        s_RuntimeServices.memoryFrameMaintenance(1);
    DetachMainThreadMemory();
}

void RegisterBuiltinResourcePaths(const std::string& applicationFolder)
{
    if (!s_RuntimeServices.mapBuiltinResourcePath)
        return;
    const std::string defaults = applicationFolder + "/" + "Data/korva default resources";
    s_RuntimeServices.mapBuiltinResourcePath("library/korva default resources", defaults.c_str());
    const std::string extra = "Resources/korva_builtin_extra";
    s_RuntimeServices.mapBuiltinResourcePath(LowerAscii(extra).c_str(), extra.c_str());
}

bool InitializeEngine()
{
    RecordMainThread();
    CallRuntimeStep(s_RuntimeServices.registerEngineClasses);
    CallRuntimeStep(s_RuntimeServices.createInstanceIDTable);
    CallRuntimeStep(s_RuntimeServices.fillManagerClassIDs);
    CallRuntimeStep(s_RuntimeServices.createEngineServices);
    CallRuntimeStep(s_RuntimeServices.runClassPostInitializations);
    return true;
}

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder)
{
    if (!IsRegularFile(dataFolder + "/" + "mainData"))
    {
        ConsolePrint("No mainData file was found, quitting player!\n");
        return false;
    }
    CallRuntimeStep(s_RuntimeServices.createPersistentManager);
    if (s_RuntimeServices.setDataFolder)
        s_RuntimeServices.setDataFolder(dataFolder.c_str());
    RegisterBuiltinResourcePaths(applicationFolder);
    InitializeEngine();

    EngineString error;
    if (s_RuntimeServices.preloadSettingsManagers)
        s_RuntimeServices.preloadSettingsManagers(error);
    if (!error.empty())
    {
        ConsolePrint("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool InitializeEngineGraphics()
{
    if (s_EngineGraphicsInitialized)
        return true;
    ConsolePrint("Initialize engine version: %s\n", GetEngineVersionText());
    CallRuntimeStep(s_RuntimeServices.createJobScheduler);
    CallRuntimeStep(s_RuntimeServices.initializeRendererState);
    CallRuntimeStep(s_RuntimeServices.runClassGraphicsInitializations);
    CallRuntimeStep(s_RuntimeServices.buildMessageDispatchTable);
    CallRuntimeStep(s_RuntimeServices.markBuiltinResourcesReady);
    CallRuntimeStep(s_RuntimeServices.createDefaultShader);
    s_EngineGraphicsInitialized = true;
    CallRuntimeStep(s_RuntimeServices.runGraphicsCallbacks);
    return true;
}

bool PlayerInitEngineGraphics()
{
    InitializeEngineGraphics();
    CallRuntimeStep(s_RuntimeServices.startHardwareStatistics);
    EngineString error;
    if (s_RuntimeServices.loadGlobalManagers)
        s_RuntimeServices.loadGlobalManagers(error);
    if (!error.empty())
    {
        ConsolePrint("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    // The loaded quality level reaches the texture and LOD settings again now
    // that the device exists.
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->ApplySettings(-1, false);
    CallRuntimeStep(s_RuntimeServices.setDefaultGUIFont);
    return true;
}

void PlayerLoadFirstLevel()
{
    CallRuntimeStep(s_RuntimeServices.resetLevelState);
    CallRuntimeStep(s_RuntimeServices.reregisterManagers);
    CallRuntimeStep(s_RuntimeServices.loadFirstLevelAndWait);
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime();
}

void SetPlayerPause(int state)
{
    if (state == s_RunState)
        return;
    // Before the build settings exist the engine is not up: nothing to pause.
    if (!GetBuildSettingsPtr())
        return;
    const bool pausing = state != kPlayerRunning;
    if (s_RuntimeServices.audioSetPaused && (!s_RuntimeServices.audioExists || s_RuntimeServices.audioExists()))
        s_RuntimeServices.audioSetPaused(pausing);
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetPause();
    if (pausing)
        CallRuntimeStep(s_RuntimeServices.screenCursorLeftAndUnlocked);
    s_RunState = state;
    SendPauseMessage(pausing);
}

int GetPlayerPause()
{
    return s_RunState;
}

void NotifyPlayerQuit()
{
    if (!GetPlayerSettingsPtr())
        return;
    if (s_RuntimeServices.setQuitFlag)
        s_RuntimeServices.setQuitFlag(true);
    SendQuitMessage();
    CallRuntimeStep(s_RuntimeServices.audioReleaseVideoTextures);
    CallRuntimeStep(s_RuntimeServices.networkQuit);
    CallRuntimeStep(s_RuntimeServices.screenReleaseCursorSettings);
    CallRuntimeStep(s_RuntimeServices.stopPreloadThread);
}

void CleanupEngine()
{
    const PlayerRuntimeServices& s = s_RuntimeServices;
    // A screen shot still being written finishes before the engine goes.
    WaitForScreenShotStore();
    CallRuntimeStep(s.gfxFinishPendingWork);
    CallRuntimeStep(s.flushTextMeshes);
    CleanupAllObjects();
    CallRuntimeStep(s.releaseMessageDispatchTable);
    CallRuntimeStep(s.releaseClassCallbacks);
    CallRuntimeStep(s.releaseRendererState);
    CallRuntimeStep(s.releaseRenderTexturePool);
    CallRuntimeStep(s.releaseGUIManager);
    CallRuntimeStep(s.releaseJobScheduler);
    CallRuntimeStep(s.releaseInstanceIDTableExtras);
    CallRuntimeStep(s.releaseScreenManager);
    CallRuntimeStep(s.releaseEngineCaches);
    s_EngineGraphicsInitialized = false;
}

namespace
{
void DestroyGameObjectsWhere(bool (*select)(Korva::GameObject&))
{
    dynamic_array<int32_t> ids;
    FindObjectIDsOfClass(Korva::GameObject::GetClassIDStatic(), &ids, true);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        // A game object can be gone already, destroyed with its parent.
        Korva::GameObject* go = CastToClass<Korva::GameObject>(FindObjectLocked(ids[i]));
        if (go && select(*go))
            DestroyObjectChecked(go, false);
    }
}
} // namespace

void CleanupAllObjects()
{
    DestroyGameObjectsWhere(+[](Korva::GameObject& go)
                            { return !go.IsPersistent() && (go.GetHideFlags() & kHideFlagDontSave) == 0; });
    DestroyGameObjectsWhere(+[](Korva::GameObject& go) { return !go.IsPersistent(); });

    // Deleting an object drops its persistence, under the persistent
    // manager's lock: that lock is taken ahead of the object table's, in the
    // order every load takes them, so that the cleanup never holds the
    // table while it waits for the manager.
    PersistentManager* persistentManager = GetPersistentManagerInstance();
    if (persistentManager)
        persistentManager->Lock();
    LockObjectTable();
    CallRuntimeStep(s_RuntimeServices.flushTextMeshes);
    CallRuntimeStep(s_RuntimeServices.releasePooledRenderTextures);

    dynamic_array<int32_t> ids;
    FindObjectIDsOfClass(0, &ids, true);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        Object* object = FindObjectUnlocked(ids[i]);
        if (object && !object->IsDerivedFrom(GameManager::GetClassIDStatic()))
            DeleteObjectUnlocked(object);
    }

    for (int index = kManagerCount - 1; index >= 1; --index)
    {
        Object* manager = GetGameManagerOrNull(index);
        if (!manager)
            continue;
        if (PersistentManagerServices* persistent = GetPersistentManager())
            persistent->ForgetObject(manager->GetInstanceID(), 0);
        SetGameManagerAtIndex(index, nullptr);
        DeleteObjectUnlocked(manager);
    }

    ids.clear();
    FindObjectIDsOfClass(0, &ids, true);
    for (size_t i = 0; i < ids.size(); ++i)
        if (Object* object = FindObjectUnlocked(ids[i]))
        {
            if (object == GetGameManagerOrNull(kPlayerSettings))
                SetGameManagerAtIndex(kPlayerSettings, nullptr);
            DeleteObjectUnlocked(object);
        }
    UnlockObjectTable();
    if (persistentManager)
        persistentManager->Unlock();
}

void PlayerCleanup()
{
    s_RunState = kPlayerPaused;
    NotifyPlayerQuit();
    CallRuntimeStep(s_RuntimeServices.destroyPreloadManager);
    CallRuntimeStep(s_RuntimeServices.synchronizePlayerPrefs);
    CallRuntimeStep(s_RuntimeServices.resetTouches);
    CleanupEngine();
    CallRuntimeStep(s_RuntimeServices.shutdownManagedRuntime);
    CallRuntimeStep(s_RuntimeServices.releaseHardwareStatistics);
    // With the scripts and the statistics' request gone, a web request
    // still alive has no holder left (a script's request whose managed
    // object was never finalised, a release queued for a turn of the main
    // loop that never comes): it is freed now, while the allocators it came
    // from still stand, and its web stream's thread is stopped and joined
    // before the disk cache that stream may write into goes.
    WWW::ReleaseLiveRequests();
    // The bundle disk cache goes after the engine's objects and the scripts
    // that used it: its folder scan, a thread of its own started with the
    // cache, is stopped and joined here rather than left running into the
    // process's exit, which tears down the memory that thread allocates
    // from.
    DestroyBundleDiskCache();
    CallRuntimeStep(s_RuntimeServices.destroyPersistentManager);
}

int GetTargetFrameRate()
{
    return s_TargetFrameRate;
}

void SetTargetFrameRate(int rate)
{
    s_TargetFrameRate = rate;
    if (s_RuntimeServices.setDisplayFrameInterval)
        s_RuntimeServices.setDisplayFrameInterval(rate);
}

bool GetRunInBackground()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings && settings->runInBackground;
}

void SetRunInBackground(bool run)
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    if (!settings || settings->runInBackground == run)
        return;
    settings->runInBackground = run;
    if (run)
        SetPlayerPause(kPlayerRunning);
}
