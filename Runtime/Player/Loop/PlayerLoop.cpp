/*
 * Drives one frame by calling function slots in a fixed order, with the script lists and delayed
 * calls run in between. Subsystems fill the two slot tables through GetPlayerLoopHooks and
 * GetPlayerFrameServices, and PlayerLoop reads them anew at each step, so an empty slot drops just
 * its own step. The order matters: input comes before scripts, scripts before rendering, and
 * rendering before present. All state is static and unguarded by locks, so the tables and the loop
 * belong to one thread.
 */
#include "Runtime/Player/Loop/PlayerLoop.h"

#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/Behaviour/BehaviourManager.h"
#include "Runtime/Player/DelayedCalls/DelayedCallManager.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
PlayerLoopHooks s_Hooks = {};
PlayerFrameServices s_Services = {};
bool s_InsidePlayerLoop = false;
int s_FrameCount = 0;

inline void Call(PlayerLoopHook hook)
{
    if (hook)
        hook();
}

// The second argument is the answer for an empty slot, so each caller picks the value that lets
// the frame carry on.
inline bool Ask(bool (*query)(), bool otherwise)
{
    return query ? query() : otherwise;
}

void RunDelayedCalls(int mask)
{
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->Update(mask);
}

template <class Manager> void RunList(Manager& (*get)())
{
    // The accessor is called only once the managers exist.
    if (BehaviourManagersExist())
        get().RunList();
}

// The device counts as valid while no device is attached: the steps that
// need one check their own slots.
bool DeviceIsValid()
{
    return Ask(s_Services.isDeviceValid, true);
}
} // namespace

PlayerLoopHooks& GetPlayerLoopHooks()
{
    return s_Hooks;
}

PlayerFrameServices& GetPlayerFrameServices()
{
    return s_Services;
}

int GetPlayerLoopFrameCount()
{
    return s_FrameCount;
}

void UpdateCursorInsideScreen()
{
    const PlayerFrameServices& s = s_Services;
    if (!s.getMousePosition || !s.getScreenSize || !s.setCursorInsideScreen)
        return;
    float x = 0, y = 0;
    int width = 0, height = 0;
    // If either query fails, the setter is not called and the last reported state stands. The
    // edges count as inside: at width 800, x = 800 is inside and x = -1 is not.
    if (!s.getMousePosition(&x, &y) || !s.getScreenSize(&width, &height))
        return;
    s.setCursorInsideScreen(x >= 0 && x <= float(width) && y >= 0 && y <= float(height));
}

void PresentFrame()
{
    Call(s_Services.presentFrame);
}

// Repeats until the device is usable: it opens a frame if none is open, tests the state, and after
// a successful recovery starts again, as the recovery may have closed the frame. With empty device
// slots the first pass leaves the loop at once.
void RenderFrame()
{
    const PlayerFrameServices& s = s_Services;
    for (;;)
    {
        if (!Ask(s.deviceIsInsideFrame, true))
            Call(s.deviceBeginFrame);
        if (!Ask(s.deviceIsInvalidState, false))
            break;
        if (!Ask(s.deviceHandleInvalidState, false))
        {
            EmitLogMessage("Skipped rendering frame because GfxDevice is in invalid state (device lost)", 0, "",
                           __LINE__, kLogModeLog, 0, 0);
            return;
        }
    }
    Call(s.renderOffscreenCameras);
    Call(s.renderOnscreenCameras);
    Call(s.guiRepaint);
}

bool PlayerLoop()
{
    // The flag belongs to the outer call, so it is left set here.
    if (s_InsidePlayerLoop)
    {
        ErrorString("PlayerLoop called recursively!");
        return true;
    }
    s_InsidePlayerLoop = true;

    const PlayerLoopHooks& h = s_Hooks;
    const PlayerFrameServices& s = s_Services;
    TimeManager* time = GetTimeManagerPtr();

    Call(s.proceduralTextureUpdate);
    UpdateCursorInsideScreen();
    if (time)
        time->Update();
    Call(s.webStreamsUpdate);
    Call(s.updatePreloading);
    Call(s.sceneVisibilityUpdate);
    Call(s.renderTexturePoolUpdate);
    Call(s.guiCacheUpdate);
    Call(s.processInput);

    RunDelayedCalls(kRunStartupFrame);
    // Compares with a small tolerance instead of exact zero: a scale of 0 counts as paused, 0.01
    // does not.
    if (time && std::fabs(time->GetTimeScale()) < 0.000001f)
        Call(h.physicsWhilePaused);
    Call(s.deliverDeferredPlatformEvents);

    // The time manager may be replaced by a callback; look it up per step.
    for (int step = 0; (time = GetTimeManagerPtr()) && time->StepFixedTime(); ++step)
    {
        // The preparation hooks run once, and only in a frame that has a fixed step, while the
        // hooks after the loop run in every frame. With three steps that gives one before, three
        // steps and one after; with none, just the one after.
        if (step == 0)
        {
            Call(h.physicsBeforeFixedSteps);
            Call(h.physics2DBeforeFixedSteps);
        }
        Call(s.audioFixedUpdate);
        RunList(&GetFixedBehaviourManager);
        Call(h.kinvoraFixedStepBegin);
        Call(h.animationUpdate);
        Call(h.physicsFixedStep);
        Call(h.physics2DFixedStep);
        Call(h.kinvoraFixedStepEnd);
        RunDelayedCalls(kRunFixedFrameRate);
    }
    Call(h.physicsAfterFixedSteps);
    Call(h.physics2DAfterFixedSteps);

    // Sampled before the GUI sees the input, so that the end of the frame can tell whether it was
    // consumed during this frame.
    const bool inputConsumedBefore = Ask(s.getInputConsumed, false);
    Call(s.guiDispatchInput);
    BuildSettings* build = GetBuildSettingsPtr();
    if (build && build->usesOnMouseEvents && s.sendMouseEvents)
        s.sendMouseEvents(Ask(s.getMouseUsedByGUI, false) ? 1 : 0, 1);
    Call(h.navigationUpdate);

    RunList(&GetBehaviourManager);
    RunDelayedCalls(kRunDynamicFrameRate);
    Call(h.kinvoraUpdateBegin);
    Call(h.animationUpdate);
    Call(h.kinvoraUpdateEnd);
    Call(s.networkManagersUpdate);

    Call(s.particlesBeginUpdate);
    RunList(&GetLateBehaviourManager);
    // Second run with this mask in the frame, now after the late behaviours.
    RunDelayedCalls(kRunDynamicFrameRate);
    Call(s.audioUpdate);
    Call(s.legacyParticlesUpdate);
    // Validity is asked again before each of these steps, since the calls in between may change
    // it.
    if (DeviceIsValid())
        Call(h.physicsBeforeRender);
    Call(s.particlesEndUpdateAndPrepareRenderers);
    if (DeviceIsValid())
        Call(s.skinVisibleMeshes);
    Call(s.sendScriptMessages);
    RunList(&GetUpdateManager);
    if (DeviceIsValid())
        Call(s.audioUpdateVideoTextures);

    RenderFrame();
    // Runs after the cameras and GUI have drawn but before the device frame is closed and
    // presented.
    RunDelayedCalls(kEndOfFrame);
    Call(s.deviceEndFrame);
    PresentFrame();

    Call(s.sceneEndFrame);
    Call(s.screenManagerApplyRequests);
    Call(s.inputEndFrame);
    // Raised only after present, so code running inside the first frame still reads 0.
    s_FrameCount++;
    // Resets input only when consumption went from false to true in this frame. If it was already
    // true at the start, nothing is reset.
    if (!inputConsumedBefore && Ask(s.getInputConsumed, false))
        Call(s.inputResetAll);
    if (s.memoryFrameMaintenance)
        s.memoryFrameMaintenance(0);
    Call(s.deliverGameCenterResult);
    Call(s.deviceResetFrameStats);

    s_InsidePlayerLoop = false;
    return true;
}
