#pragma once

#include <string>

// The player runtime as the shell sees it: engine start-up, one frame, pause
// and shutdown. These are the least forms the shell needs; the player runtime
// proper (serialised files, managers, the ordered frame steps) takes their
// place behind the same names.

// Hooks through which the player reaches the shell, registered by the shell
// before the engine starts (the player never includes shell headers).
struct PlayerShellHooks
{
    bool (*registerEngineClasses)() = nullptr;
    // Applies a resolution the scripts requested, at the start of a frame.
    void (*applyPendingScreenResolution)() = nullptr;
    void (*sendQueuedScriptMessages)() = nullptr;
    void (*deliverDeferredPlatformEvents)() = nullptr;
    void (*setDisplayLinkFrameRate)(int rate) = nullptr;
    void (*synchronisePlayerPrefs)() = nullptr;
    // The graphics device, reached the same way.
    bool (*gfxDeviceExists)() = nullptr;
    const char* (*gfxVersionText)() = nullptr;
    void (*presentFrame)() = nullptr;
    void (*restartFrameTiming)() = nullptr;
    void (*destroyGfxDevice)() = nullptr;
};
void SetPlayerShellHooks(const PlayerShellHooks& hooks);
const PlayerShellHooks& GetPlayerShellHooks();

// Process-wide start-up: records the main thread, sets up main-thread memory
// and installs StaticDestroy at exit. Runs once; later calls do nothing.
void EngineStaticInit();
void StaticDestroy();
bool IsEngineStaticInitDone();

// Needs a readable "mainData" in the data folder.
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder);
bool PlayerInitEngineGraphics();
bool InitializeEngineNoGraphics();
bool InitializeEngineGraphics();
// The GPU check of the graphics start-up: an OpenGL ES 2 (or later) context,
// from its version text ("OpenGL ES 2.0 ...").
bool IsSupportedGLVersion(const char* versionText);
void PlayerLoadFirstLevel();

// One frame of the player; refuses to nest.
void PlayerLoop();
unsigned long GetPlayerLoopFrameCount();

// 0 running, 1 paused by the engine, 2 paused by the platform.
void SetPlayerPause(int state);
int GetPlayerPause();

bool PlayerCleanup(bool forced, bool withEngineUnload);

int GetTargetFrameRate();
void SetTargetFrameRate(int rate);

// The scripts' quit request (the input manager's flag).
bool GetQuitRequested();
void SetQuitRequested(bool requested);

// The player settings the shell reads.
struct PlayerSettings
{
    int defaultScreenOrientation = 0;
    int targetResolution = 0;
    int accelerometerFrequency = 60;
    int iosShowActivityIndicatorOnLoading = -1;
    bool useOSAutorotation = true;
    bool use32BitDisplayBuffer = true;
    bool use24BitDepthBuffer = true;
    bool enableHWStatistics = false;
    // Allowed auto-rotation orientations.
    bool allowedAutorotateToPortrait = true;
    bool allowedAutorotateToPortraitUpsideDown = true;
    bool allowedAutorotateToLandscapeRight = true;
    bool allowedAutorotateToLandscapeLeft = true;
};
// Null until the engine has started without graphics.
PlayerSettings* GetPlayerSettingsIfExists();
PlayerSettings& GetPlayerSettings();

// The anti-aliasing sample count of the current quality level.
struct QualitySettings
{
    int antiAliasing = 0;
};
QualitySettings* GetQualitySettingsIfExists();
