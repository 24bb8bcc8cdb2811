#pragma once

// Slots through which physics (3D and 2D), both animation systems and
// navigation take part in the frame. Each is written once by its subsystem
// when it registers; the loop skips an empty slot.
typedef void (*PlayerLoopHook)();

struct PlayerLoopHooks
{
    PlayerLoopHook kinvoraFixedStepEnd;
    PlayerLoopHook kinvoraUpdateEnd;
    PlayerLoopHook kinvoraUpdateBegin;
    PlayerLoopHook kinvoraFixedStepBegin;
    PlayerLoopHook physicsFixedStep;
    PlayerLoopHook physicsAfterFixedSteps;
    PlayerLoopHook physicsWhilePaused;
    PlayerLoopHook physicsBeforeRender;
    PlayerLoopHook physicsBeforeFixedSteps;
    PlayerLoopHook physics2DAfterFixedSteps;
    PlayerLoopHook physics2DFixedStep;
    PlayerLoopHook physics2DBeforeFixedSteps;
    PlayerLoopHook navigationUpdate;
    PlayerLoopHook animationReserved;
    PlayerLoopHook animationUpdate;
};

PlayerLoopHooks& GetPlayerLoopHooks();

// The other services a frame calls: the shell, the graphics device, input
// and the GUI, audio, particles, rendering, loading and networking. Each
// subsystem fills its slots when it starts; an empty slot is skipped (a
// query answers its neutral value).
struct PlayerFrameServices
{
    // Start of the frame.
    void (*proceduralTextureUpdate)();
    // Mouse position and screen size for the cursor-inside-screen test.
    bool (*getMousePosition)(float* x, float* y);
    bool (*getScreenSize)(int* width, int* height);
    void (*setCursorInsideScreen)(bool inside);
    void (*webStreamsUpdate)();
    void (*updatePreloading)();
    void (*sceneVisibilityUpdate)();
    void (*renderTexturePoolUpdate)();
    void (*guiCacheUpdate)();
    void (*processInput)();
    void (*deliverDeferredPlatformEvents)();
    // Fixed steps.
    void (*audioFixedUpdate)();
    // Input and scripts.
    bool (*getInputConsumed)();
    void (*guiDispatchInput)();
    bool (*getMouseUsedByGUI)();
    void (*sendMouseEvents)(int mouseUsedByGUI, int second);
    void (*networkManagersUpdate)();
    // Late frame.
    void (*particlesBeginUpdate)();
    void (*audioUpdate)();
    void (*legacyParticlesUpdate)();
    bool (*isDeviceValid)();
    void (*particlesEndUpdateAndPrepareRenderers)();
    void (*skinVisibleMeshes)();
    void (*sendScriptMessages)();
    void (*audioUpdateVideoTextures)();
    // Rendering and present.
    bool (*deviceIsInsideFrame)();
    void (*deviceBeginFrame)();
    bool (*deviceIsInvalidState)();
    bool (*deviceHandleInvalidState)();
    void (*renderOffscreenCameras)();
    void (*renderOnscreenCameras)();
    void (*guiRepaint)();
    void (*deviceEndFrame)();
    void (*presentFrame)();
    // End of frame.
    void (*sceneEndFrame)();
    void (*screenManagerApplyRequests)();
    void (*inputEndFrame)();
    void (*inputResetAll)();
    void (*memoryFrameMaintenance)(int final);
    void (*deliverGameCenterResult)();
    void (*deviceResetFrameStats)();
};

PlayerFrameServices& GetPlayerFrameServices();
