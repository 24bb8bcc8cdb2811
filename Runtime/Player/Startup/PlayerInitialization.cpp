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
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Loading/LevelLoading.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Player/Startup/PlayerClassRegistration.h"
#include "Runtime/Player/Startup/PlayerRuntimeServices.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Player/Utilities/ScreenShot.h"

namespace
{
PlayerRuntimeServices s_Services = {};

int s_RunState = kPlayerRunning;
int s_TargetFrameRate = -1;
bool s_RuntimeInitialized = false;
bool s_RuntimeCleanedUp = false;
bool s_EngineGraphicsInitialized = false;

inline void Call(void (*service)())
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
    return s_Services;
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
    Call(s_Services.clearDataFolder);
    if (s_Services.memoryFrameMaintenance)
        s_Services.memoryFrameMaintenance(1);
    DetachMainThreadMemory();
}

void RegisterBuiltinResourcePaths(const std::string& applicationFolder)
{
    if (!s_Services.mapBuiltinResourcePath)
        return;
    const std::string defaults = applicationFolder + "/" + "Data/korva default resources";
    s_Services.mapBuiltinResourcePath("library/korva default resources", defaults.c_str());
    const std::string extra = "Resources/korva_builtin_extra";
    s_Services.mapBuiltinResourcePath(LowerAscii(extra).c_str(), extra.c_str());
}

bool InitializeEngine()
{
    RecordMainThread();
    Call(s_Services.registerEngineClasses);
    Call(s_Services.createInstanceIDTable);
    Call(s_Services.fillManagerClassIDs);
    Call(s_Services.createEngineServices);
    Call(s_Services.runClassPostInitializations);
    return true;
}

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder)
{
    if (!IsRegularFile(dataFolder + "/" + "mainData"))
    {
        ConsolePrint("No mainData file was found, quitting player!\n");
        return false;
    }
    Call(s_Services.createPersistentManager);
    if (s_Services.setDataFolder)
        s_Services.setDataFolder(dataFolder.c_str());
    RegisterBuiltinResourcePaths(applicationFolder);
    InitializeEngine();

    EngineString error;
    if (s_Services.preloadSettingsManagers)
        s_Services.preloadSettingsManagers(error);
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
    Call(s_Services.createJobScheduler);
    Call(s_Services.initializeRendererState);
    Call(s_Services.runClassGraphicsInitializations);
    Call(s_Services.buildMessageDispatchTable);
    Call(s_Services.markBuiltinResourcesReady);
    Call(s_Services.createDefaultShader);
    s_EngineGraphicsInitialized = true;
    Call(s_Services.runGraphicsCallbacks);
    return true;
}

bool PlayerInitEngineGraphics()
{
    InitializeEngineGraphics();
    Call(s_Services.startHardwareStatistics);
    EngineString error;
    if (s_Services.loadGlobalManagers)
        s_Services.loadGlobalManagers(error);
    if (!error.empty())
    {
        ConsolePrint("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    // The loaded quality level reaches the texture and LOD settings again now
    // that the device exists.
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->ApplySettings(-1, false);
    Call(s_Services.setDefaultGUIFont);
    return true;
}

void PlayerLoadFirstLevel()
{
    Call(s_Services.resetLevelState);
    Call(s_Services.reregisterManagers);
    Call(s_Services.loadFirstLevelAndWait);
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
    if (s_Services.audioSetPaused && (!s_Services.audioExists || s_Services.audioExists()))
        s_Services.audioSetPaused(pausing);
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetPause();
    if (pausing)
        Call(s_Services.screenCursorLeftAndUnlocked);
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
    if (s_Services.setQuitFlag)
        s_Services.setQuitFlag(true);
    SendQuitMessage();
    Call(s_Services.audioReleaseVideoTextures);
    Call(s_Services.networkQuit);
    Call(s_Services.screenReleaseCursorSettings);
    Call(s_Services.stopPreloadThread);
}

void CleanupEngine()
{
    const PlayerRuntimeServices& s = s_Services;
    // A screen shot still being written finishes before the engine goes.
    WaitForScreenShotStore();
    Call(s.gfxFinishPendingWork);
    Call(s.flushTextMeshes);
    CleanupAllObjects();
    Call(s.releaseMessageDispatchTable);
    Call(s.releaseClassCallbacks);
    Call(s.releaseRendererState);
    Call(s.releaseRenderTexturePool);
    Call(s.releaseGUIManager);
    Call(s.releaseJobScheduler);
    Call(s.releaseInstanceIDTableExtras);
    Call(s.releaseScreenManager);
    Call(s.releaseEngineCaches);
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
        Korva::GameObject* go = dynamic_korva_cast<Korva::GameObject>(FindObjectLocked(ids[i]));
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

    LockObjectTable();
    Call(s_Services.flushTextMeshes);
    Call(s_Services.releasePooledRenderTextures);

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
}

void PlayerCleanup()
{
    s_RunState = kPlayerPaused;
    NotifyPlayerQuit();
    Call(s_Services.destroyPreloadManager);
    Call(s_Services.synchronizePlayerPrefs);
    Call(s_Services.resetTouches);
    CleanupEngine();
    Call(s_Services.shutdownManagedRuntime);
    Call(s_Services.destroyPersistentManager);
    Call(s_Services.releaseHardwareStatistics);
}

int GetTargetFrameRate()
{
    return s_TargetFrameRate;
}

void SetTargetFrameRate(int rate)
{
    s_TargetFrameRate = rate;
    if (s_Services.setDisplayFrameInterval)
        s_Services.setDisplayFrameInterval(rate);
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
