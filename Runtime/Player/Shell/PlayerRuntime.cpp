/*
 * Runs the player's life cycle over state held in file-level variables: process start-up, engine
 * start without and then with graphics, frames, pause and cleanup. Work that belongs to the shell
 * or the graphics device goes through the hook table, which must be set first because class
 * registration and the graphics checks consult it. Most empty hooks are skipped, but graphics
 * start-up fails without a device check or a version text.
 */
#include "Runtime/Player/Shell/PlayerRuntime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Core/Utilities/StartupShutdownTable.h"

namespace
{
PlayerShellHooks s_Hooks;
bool s_StaticInitDone = false;
bool s_EngineStarted = false;
bool s_InPlayerLoop = false;
unsigned long s_FrameCount = 0;
int s_PauseState = 0;
int s_TargetFrameRate = -1;
bool s_QuitRequested = false;
PlayerSettings* s_PlayerSettings = nullptr;
// This is the small struct from PlayerRuntime.h, which holds only a sample count, not the manager
// with the list of levels.
QualitySettings* s_QualitySettings = nullptr;
std::string s_DataFolder;
} // namespace

void SetPlayerShellHooks(const PlayerShellHooks& hooks)
{
    // Replaces the whole table, so hooks left null in the argument are cleared, not kept.
    s_Hooks = hooks;
}

const PlayerShellHooks& GetPlayerShellHooks()
{
    return s_Hooks;
}

void EngineStaticInit()
{
    if (s_StaticInitDone)
        return;
    // Set before the work starts, so a startup function that calls back in here returns at once.
    s_StaticInitDone = true;
    RecordMainThread();
    // Memory is attached before the startup functions run; StaticDestroy goes in reverse and
    // detaches it only after the shutdown functions.
    AttachMainThreadMemory();
    RunStartupFunctions();
    std::atexit(StaticDestroy);
}

void StaticDestroy()
{
    if (!s_StaticInitDone)
        return;
    // Cleared first, so the call made at exit does nothing if StaticDestroy has already run by
    // hand.
    s_StaticInitDone = false;
    RunShutdownFunctions();
    DetachMainThreadMemory();
}

bool IsEngineStaticInitDone()
{
    return s_StaticInitDone;
}

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder)
{
    // Until serialised files are read, the engine only requires that the
    // main data file is there and can be read.
    const std::string mainData = dataFolder + "/mainData";
    struct stat info;
    std::ifstream in;
    // A directory can pass an open on some systems, so only a regular file is accepted.
    if (stat(mainData.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        in.open(mainData, std::ios::binary);
    // Opening does not prove that data can be read, so peek forces a read and bad() reports an I/O
    // error. An empty file only reaches its end, and therefore passes.
    if (!in.is_open() || (in.peek(), in.bad()))
    {
        ConsolePrint("No mainData file was found, quitting player!\n");
        return false;
    }
    s_DataFolder = dataFolder;
    if (!InitializeEngineNoGraphics())
    {
        ConsolePrint("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    return true;
}

// An empty registration hook counts as success, while one that returns false stops before any
// settings are created. Existing settings objects are kept on a repeated call, so pointers already
// handed out stay valid.
bool InitializeEngineNoGraphics()
{
    if (s_Hooks.registerEngineClasses && !s_Hooks.registerEngineClasses())
        return false;
    if (!s_PlayerSettings)
        s_PlayerSettings = new PlayerSettings;
    if (!s_QualitySettings)
        s_QualitySettings = new QualitySettings;
    return true;
}

bool InitializeEngineGraphics()
{
    return s_Hooks.gfxDeviceExists && s_Hooks.gfxDeviceExists();
}

// Takes the major version from the digits after the prefix: "OpenGL ES 3.1" gives 3 and passes,
// while "OpenGL ES-CM 1.1" already differs at the tenth character. Null is rejected.
bool IsSupportedGLVersion(const char* versionText)
{
    static const char kPrefix[] = "OpenGL ES ";
    if (!versionText || std::strncmp(versionText, kPrefix, sizeof(kPrefix) - 1) != 0)
        return false;
    const char* v = versionText + sizeof(kPrefix) - 1;
    if (*v < '0' || *v > '9')
        return false;
    // atoi stops at the dot, so "2.0" reads as 2.
    return std::atoi(v) >= 2;
}

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        ConsolePrint("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    const char* version = s_Hooks.gfxVersionText ? s_Hooks.gfxVersionText() : "";
    if (!IsSupportedGLVersion(version))
    {
        ConsolePrint("PlayerInitEngineGraphics: GPU not supported; %s\n", version ? version : "");
        return false;
    }
    s_EngineStarted = true;
    return true;
}

void PlayerLoadFirstLevel()
{
    if (s_Hooks.restartFrameTiming)
        s_Hooks.restartFrameTiming();
}

void PlayerLoop()
{
    if (s_InPlayerLoop)
    {
        ErrorString("PlayerLoop called recursively!");
        return;
    }
    s_InPlayerLoop = true;
    // Counted before the hooks run, so they see 1 during the first frame. A refused nested call is
    // not counted.
    ++s_FrameCount;
    // The resolution changes before scripts run and the frame is presented, so both work with the
    // new size.
    if (s_Hooks.applyPendingScreenResolution)
        s_Hooks.applyPendingScreenResolution();
    if (s_Hooks.sendQueuedScriptMessages)
        s_Hooks.sendQueuedScriptMessages();
    if (s_Hooks.deliverDeferredPlatformEvents)
        s_Hooks.deliverDeferredPlatformEvents();
    if (s_Hooks.presentFrame)
        s_Hooks.presentFrame();
    s_InPlayerLoop = false;
}

unsigned long GetPlayerLoopFrameCount()
{
    return s_FrameCount;
}

void SetPlayerPause(int state)
{
    // An engine pause cannot replace a platform pause: in state 2, a request for 1 is ignored.
    // Only 0 leaves state 2, after which 1 is accepted again.
    if (state == s_PauseState || (state == 1 && s_PauseState == 2))
        return;
    s_PauseState = state;
}

int GetPlayerPause()
{
    return s_PauseState;
}

bool PlayerCleanup(bool forced, bool withEngineUnload)
{
    // State 2 keeps a later engine pause from taking over. Preferences are synchronised next,
    // before the device may be destroyed.
    SetPlayerPause(2);
    if (s_Hooks.synchronisePlayerPrefs)
        s_Hooks.synchronisePlayerPrefs();
    if (withEngineUnload)
    {
        if (s_Hooks.destroyGfxDevice)
            s_Hooks.destroyGfxDevice();
        s_EngineStarted = false;
    }
    return true;
}

int GetTargetFrameRate()
{
    return s_TargetFrameRate;
}

void SetTargetFrameRate(int rate)
{
    s_TargetFrameRate = rate;
    if (s_Hooks.setDisplayLinkFrameRate)
        s_Hooks.setDisplayLinkFrameRate(rate);
}

bool GetQuitRequested()
{
    return s_QuitRequested;
}

void SetQuitRequested(bool requested)
{
    s_QuitRequested = requested;
}

PlayerSettings* GetPlayerSettingsIfExists()
{
    return s_PlayerSettings;
}

PlayerSettings& GetPlayerSettings()
{
    // Creates the settings if they are asked for before engine start; InitializeEngineNoGraphics
    // then keeps this object.
    if (!s_PlayerSettings)
        s_PlayerSettings = new PlayerSettings;
    return *s_PlayerSettings;
}

QualitySettings* GetQualitySettingsIfExists()
{
    return s_QualitySettings;
}
