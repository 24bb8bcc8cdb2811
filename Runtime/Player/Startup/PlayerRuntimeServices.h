#pragma once

#include "Runtime/Core/Containers/EngineString.h"

// What start-up, pause and shutdown call on the other subsystems: the
// persistent manager and manager loading, the class registry and object
// table, the graphics device, audio, input, the screen manager, the GUI,
// preloading, the managed runtime and the shell. Each subsystem fills its
// slots when it is linked in; an empty slot is skipped (a query answers its
// neutral value, a loader that yields text answers "nothing went wrong").
struct PlayerRuntimeServices
{
    // Process.
    void (*memoryFrameMaintenance)(int final);
    void (*setDataFolder)(const char* folder);
    void (*clearDataFolder)();

    // Engine without graphics.
    void (*createPersistentManager)();
    void (*destroyPersistentManager)();
    void (*mapBuiltinResourcePath)(const char* nameInFiles, const char* path);
    void (*registerEngineClasses)();
    void (*createInstanceIDTable)();
    void (*fillManagerClassIDs)();
    void (*createEngineServices)(); // render-texture pool, screen manager, GUI manager
    void (*runClassPostInitializations)();
    // Loaders fill `error` with a text on failure and leave it empty otherwise.
    void (*preloadSettingsManagers)(EngineString& error);

    // Engine with graphics.
    void (*createJobScheduler)();
    void (*initializeRendererState)();
    void (*runClassGraphicsInitializations)();
    void (*buildMessageDispatchTable)();
    void (*markBuiltinResourcesReady)();
    void (*createDefaultShader)();
    void (*runGraphicsCallbacks)();
    void (*startHardwareStatistics)();
    void (*releaseHardwareStatistics)();
    void (*loadGlobalManagers)(EngineString& error);
    void (*setDefaultGUIFont)();

    // First level.
    void (*resetLevelState)();
    void (*reregisterManagers)();
    void (*loadFirstLevelAndWait)();
    // Around the reads of a loading thread: scripts and script components
    // build their managed side while they are read, so the thread enters the
    // managed runtime first and leaves it after.
    void (*attachLoadingThread)();
    void (*detachLoadingThread)();

    // Pause and quit.
    bool (*audioExists)();
    void (*audioSetPaused)(bool paused);
    void (*screenCursorLeftAndUnlocked)();
    void (*setQuitFlag)(bool quit);
    bool (*getQuitFlag)();
    void (*audioReleaseVideoTextures)();
    void (*networkQuit)();
    void (*screenReleaseCursorSettings)();
    void (*stopPreloadThread)();
    void (*destroyPreloadManager)();
    void (*synchronizePlayerPrefs)();
    void (*resetTouches)();
    void (*shutdownManagedRuntime)();
    void (*setDisplayFrameInterval)(int targetFrameRate);

    // Engine clean-up, in its order.
    void (*gfxFinishPendingWork)();
    void (*flushTextMeshes)();
    void (*releasePooledRenderTextures)();
    void (*releaseMessageDispatchTable)();
    void (*releaseClassCallbacks)();
    void (*releaseRendererState)();
    void (*releaseRenderTexturePool)();
    void (*releaseGUIManager)();
    void (*releaseJobScheduler)();
    void (*releaseInstanceIDTableExtras)();
    void (*releaseScreenManager)();
    void (*releaseEngineCaches)();
};

PlayerRuntimeServices& GetPlayerRuntimeServices();
