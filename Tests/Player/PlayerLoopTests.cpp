/*
 * Checks frames of PlayerLoop by comparing the text trace they leave behind. RegisterEveryStep
 * fills the hook and service slots with stubs, most of which append their own name to g_Trace;
 * test behaviours and delayed calls append to the same vector, so a single list shows how they
 * interleave. The stubs are plain functions and captureless lambdas, which is why the state they
 * share lives in globals that SetUp resets before each test. Time comes from a virtual clock:
 * Frame clears the trace, advances the clock, runs the loop once and hands back what was recorded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "Runtime/Player/DelayedCalls/DelayedCallManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Tests/Player/PlayerObjectTest.h"
#include "Tests/Player/TestBehaviour.h"
#include "Tests/Player/VirtualClock.h"

namespace
{
std::vector<std::string> g_Trace;
// The guiDispatchInput stub sets this and only SetUp clears it, so with the stubs registered it is
// already true when a test's second frame starts.
bool g_InputConsumed = false;
// Copy of the fixture's target, for callbacks that are plain functions and cannot capture the
// fixture.
int32_t g_Target = 0;
// Read by both isDeviceValid and deviceIsInvalidState, so the two stubs cannot contradict each
// other.
bool g_DeviceInvalid = false;
bool g_DeviceRecovers = false;
int g_MouseUsedByGUI = 0;

// The stringised function name becomes the trace entry, so the strings in the expected lists must
// be spelled exactly like these functions.
#define TRACE_FN(name)                                                                                                 \
    void name()                                                                                                        \
    {                                                                                                                  \
        g_Trace.push_back(#name);                                                                                      \
    }
TRACE_FN(kinvoraFixedStepEnd)
TRACE_FN(kinvoraUpdateEnd)
TRACE_FN(kinvoraUpdateBegin)
TRACE_FN(kinvoraFixedStepBegin)
TRACE_FN(physicsFixedStep)
TRACE_FN(physicsAfterFixedSteps)
TRACE_FN(physicsWhilePaused)
TRACE_FN(physicsBeforeRender)
TRACE_FN(physicsBeforeFixedSteps)
TRACE_FN(physics2DAfterFixedSteps)
TRACE_FN(physics2DFixedStep)
TRACE_FN(physics2DBeforeFixedSteps)
TRACE_FN(navigationUpdate)
TRACE_FN(animationReserved)
TRACE_FN(animationUpdate)
TRACE_FN(proceduralTextureUpdate)
TRACE_FN(webStreamsUpdate)
TRACE_FN(updatePreloading)
TRACE_FN(sceneVisibilityUpdate)
TRACE_FN(renderTexturePoolUpdate)
TRACE_FN(guiCacheUpdate)
TRACE_FN(processInput)
TRACE_FN(deliverDeferredPlatformEvents)
TRACE_FN(audioFixedUpdate)
TRACE_FN(networkManagersUpdate)
TRACE_FN(particlesBeginUpdate)
TRACE_FN(audioUpdate)
TRACE_FN(legacyParticlesUpdate)
TRACE_FN(particlesEndUpdateAndPrepareRenderers)
TRACE_FN(skinVisibleMeshes)
TRACE_FN(sendScriptMessages)
TRACE_FN(audioUpdateVideoTextures)
TRACE_FN(deviceBeginFrame)
TRACE_FN(renderOffscreenCameras)
TRACE_FN(renderOnscreenCameras)
TRACE_FN(guiRepaint)
TRACE_FN(deviceEndFrame)
TRACE_FN(presentFrame)
TRACE_FN(sceneEndFrame)
TRACE_FN(screenManagerApplyRequests)
TRACE_FN(inputEndFrame)
TRACE_FN(inputResetAll)
TRACE_FN(deliverGameCenterResult)
TRACE_FN(deviceResetFrameStats)
#undef TRACE_FN

void setCursorInsideScreen(bool inside)
{
    g_Trace.push_back(inside ? "cursorInside" : "cursorOutside");
}
// Both arguments go into the entry, which lets a test tell sendMouseEvents(0,1) from
// sendMouseEvents(1,1).
void sendMouseEvents(int usedByGUI, int second)
{
    g_Trace.push_back("sendMouseEvents(" + std::to_string(usedByGUI) + "," + std::to_string(second) + ")");
}
void memoryFrameMaintenance(int final)
{
    g_Trace.push_back("memoryFrameMaintenance(" + std::to_string(final) + ")");
}
// The text is read only when the call runs, so the pointer must stay valid until then; the tests
// pass string literals, which live as long as the program.
void TraceDelayed(Object*, void* text)
{
    g_Trace.push_back(static_cast<const char*>(text));
}

void RegisterEveryStep()
{
    PlayerLoopHooks& h = GetPlayerLoopHooks();
    // Initialised by position: each function lands in the field at the same place in
    // PlayerLoopHooks. The functions share one signature, so the compiler would not notice if that
    // struct's fields were reordered.
    h = PlayerLoopHooks{kinvoraFixedStepEnd,      kinvoraUpdateEnd,    kinvoraUpdateBegin,
                        kinvoraFixedStepBegin,    physicsFixedStep,    physicsAfterFixedSteps,
                        physicsWhilePaused,       physicsBeforeRender, physicsBeforeFixedSteps,
                        physics2DAfterFixedSteps, physics2DFixedStep,  physics2DBeforeFixedSteps,
                        navigationUpdate,         animationReserved,   animationUpdate};
    PlayerFrameServices& s = GetPlayerFrameServices();
    s.proceduralTextureUpdate = proceduralTextureUpdate;
    // The x of 10 lies within the width of 640, but the y of 700 is beyond the height of 480, so
    // the frame has to trace cursorOutside. The unary plus turns the lambda into a plain function
    // pointer.
    s.getMousePosition = +[](float* x, float* y)
    {
        *x = 10;
        *y = 700;
        return true;
    };
    s.getScreenSize = +[](int* w, int* h)
    {
        *w = 640;
        *h = 480;
        return true;
    };
    s.setCursorInsideScreen = setCursorInsideScreen;
    s.webStreamsUpdate = webStreamsUpdate;
    s.updatePreloading = updatePreloading;
    s.sceneVisibilityUpdate = sceneVisibilityUpdate;
    s.renderTexturePoolUpdate = renderTexturePoolUpdate;
    s.guiCacheUpdate = guiCacheUpdate;
    s.processInput = processInput;
    s.deliverDeferredPlatformEvents = deliverDeferredPlatformEvents;
    s.audioFixedUpdate = audioFixedUpdate;
    s.getInputConsumed = +[] { return g_InputConsumed; };
    // Switches the flag in the middle of the frame. In a first frame it is false at the start and
    // true after this call, and that change is what makes inputResetAll run; a flag that was true
    // from the start does not.
    s.guiDispatchInput = +[]
    {
        g_Trace.push_back("guiDispatchInput");
        g_InputConsumed = true; // a GUI script used the input this frame
    };
    s.getMouseUsedByGUI = +[] { return g_MouseUsedByGUI != 0; };
    s.sendMouseEvents = sendMouseEvents;
    s.networkManagersUpdate = networkManagersUpdate;
    s.particlesBeginUpdate = particlesBeginUpdate;
    s.audioUpdate = audioUpdate;
    s.legacyParticlesUpdate = legacyParticlesUpdate;
    s.isDeviceValid = +[] { return !g_DeviceInvalid; };
    s.particlesEndUpdateAndPrepareRenderers = particlesEndUpdateAndPrepareRenderers;
    s.skinVisibleMeshes = skinVisibleMeshes;
    s.sendScriptMessages = sendScriptMessages;
    s.audioUpdateVideoTextures = audioUpdateVideoTextures;
    s.deviceIsInsideFrame = +[] { return false; };
    s.deviceBeginFrame = deviceBeginFrame;
    s.deviceIsInvalidState = +[] { return g_DeviceInvalid; };
    // The entry is added before the outcome is decided, so a failed recovery is traced too. On
    // success the invalid flag is cleared before returning, so later device checks in the same
    // frame see a valid device.
    s.deviceHandleInvalidState = +[]
    {
        g_Trace.push_back("deviceHandleInvalidState");
        if (g_DeviceRecovers)
            g_DeviceInvalid = false;
        return g_DeviceRecovers;
    };
    s.renderOffscreenCameras = renderOffscreenCameras;
    s.renderOnscreenCameras = renderOnscreenCameras;
    s.guiRepaint = guiRepaint;
    s.deviceEndFrame = deviceEndFrame;
    s.presentFrame = presentFrame;
    s.sceneEndFrame = sceneEndFrame;
    s.screenManagerApplyRequests = screenManagerApplyRequests;
    s.inputEndFrame = inputEndFrame;
    s.inputResetAll = inputResetAll;
    s.memoryFrameMaintenance = memoryFrameMaintenance;
    s.deliverGameCenterResult = deliverGameCenterResult;
    s.deviceResetFrameStats = deviceResetFrameStats;
}

class PlayerLoopTest : public PlayerObjectTest
{
protected:
    // Keeps the virtual clock in force for the lifetime of the fixture, so elapsed time depends on
    // Frame's argument and not on how fast the test runs.
    VirtualClockScope clock;
    TimeManager* timeManager = nullptr;
    DelayedCallManager* delayed = nullptr;
    BuildSettings* buildSettings = nullptr;
    Korva::GameObject* go = nullptr;
    // The object the test's delayed calls belong to.
    int32_t target = 0;

    void SetUp() override
    {
        PlayerObjectTest::SetUp();
        g_Trace.clear();
        g_InputConsumed = false;
        g_DeviceInvalid = false;
        g_DeviceRecovers = false;
        g_MouseUsedByGUI = 0;
        // The slot tables are global. Starting from empty ones means a test sees only the stubs it
        // registers itself.
        GetPlayerLoopHooks() = PlayerLoopHooks{};
        GetPlayerFrameServices() = PlayerFrameServices{};
        timeManager = MakeManager<TimeManager>(kTimeManager);
        delayed = MakeManager<DelayedCallManager>(kDelayedCallManager);
        buildSettings = MakeManager<BuildSettings>(kBuildSettings);
        go = MakeGameObject("Player");
        target = go->GetInstanceID();
        // Has to follow the creation of the game object, because the instance id exists only from
        // then on.
        g_Target = target;
    }
    void TearDown() override
    {
        // Emptied before the base class takes the object model down, so no stub of this test stays
        // reachable afterwards.
        GetPlayerLoopHooks() = PlayerLoopHooks{};
        GetPlayerFrameServices() = PlayerFrameServices{};
        PlayerObjectTest::TearDown();
    }
    TimeManager& Time() { return *timeManager; }

    // The behaviour writes into g_Trace as well; its entries are a letter and the name, such as
    // F:a for the fixed update, U:a for the update and L:a for the late update.
    TestBehaviour* MakeBehaviour(const char* name) { return AddTestBehaviour(*go, name, &g_Trace); }
    // Runs one frame that starts the given number of seconds after the previous one. The result is
    // a copy, so a later call does not change a trace a test has kept.
    std::vector<std::string> Frame(double seconds)
    {
        g_Trace.clear();
        VirtualClock::Advance(seconds);
        PlayerLoop();
        return g_Trace;
    }
    static int Count(const std::vector<std::string>& trace, const std::string& item)
    {
        return int(std::count(trace.begin(), trace.end(), item));
    }
};
} // namespace

TEST_F(PlayerLoopTest, OneFrameRunsEveryStepInOrder)
{
    RegisterEveryStep();
    Time().SetTimeScale(0.0f); // the paused-physics hook runs too
    TestBehaviour* b = MakeBehaviour("a");
    // All four calls have no delay and are due in this frame; only the mode differs, and it alone
    // decides at which point of the frame each one runs.
    delayed->Schedule(TraceDelayed, target, 0.0f, (void*)"delayed(4)", 0, nullptr, kRunStartupFrame);
    delayed->Schedule(TraceDelayed, target, 0.0f, (void*)"delayed(1)", 0, nullptr, kRunFixedFrameRate);
    delayed->Schedule(TraceDelayed, target, 0.0f, (void*)"delayed(2)", 0, nullptr, kRunDynamicFrameRate);
    delayed->Schedule(TraceDelayed, target, 0.0f, (void*)"delayed(32)", 0, nullptr, kEndOfFrame);
    // Scheduled from LateUpdate: shows the second after-list pass.
    b->onLateUpdate = [&] {
        delayed->Schedule(TraceDelayed, target, 0.0f, (void*)"delayed(2) after late", 0, nullptr, kRunDynamicFrameRate);
    };
    // Compared as a difference, because this counter belongs to the loop and not to an object made
    // by SetUp. The time manager is new for each test, so its own count can be checked against 1.
    const int framesBefore = GetPlayerLoopFrameCount();

    // animationUpdate is listed twice, once inside the fixed step and once between
    // kinvoraUpdateBegin and kinvoraUpdateEnd. animationReserved is registered but not listed, so
    // a call to it would fail the comparison.
    const std::vector<std::string> expected = {
        "proceduralTextureUpdate", "cursorOutside", "webStreamsUpdate", "updatePreloading", "sceneVisibilityUpdate",
        "renderTexturePoolUpdate", "guiCacheUpdate", "processInput", "delayed(4)", "physicsWhilePaused",
        "deliverDeferredPlatformEvents",
        // the one fixed step of the first frame
        "physicsBeforeFixedSteps", "physics2DBeforeFixedSteps", "audioFixedUpdate", "F:a", "kinvoraFixedStepBegin",
        "animationUpdate", "physicsFixedStep", "physics2DFixedStep", "kinvoraFixedStepEnd", "delayed(1)",
        "physicsAfterFixedSteps", "physics2DAfterFixedSteps", "guiDispatchInput", "sendMouseEvents(0,1)",
        "navigationUpdate", "U:a", "delayed(2)", "kinvoraUpdateBegin", "animationUpdate", "kinvoraUpdateEnd",
        "networkManagersUpdate", "particlesBeginUpdate", "L:a", "delayed(2) after late", "audioUpdate",
        "legacyParticlesUpdate", "physicsBeforeRender", "particlesEndUpdateAndPrepareRenderers", "skinVisibleMeshes",
        "sendScriptMessages", "audioUpdateVideoTextures", "deviceBeginFrame", "renderOffscreenCameras",
        "renderOnscreenCameras", "guiRepaint", "delayed(32)", "deviceEndFrame", "presentFrame", "sceneEndFrame",
        "screenManagerApplyRequests", "inputEndFrame", "inputResetAll", "memoryFrameMaintenance(0)",
        "deliverGameCenterResult", "deviceResetFrameStats"};
    EXPECT_EQ(Frame(0.0), expected);
    EXPECT_EQ(GetPlayerLoopFrameCount(), framesBefore + 1);
    EXPECT_EQ(Time().GetFrameCount(), 1);
}

TEST_F(PlayerLoopTest, ConditionalStepsFollowTheirConditions)
{
    RegisterEveryStep();
    MakeBehaviour("a");
    // The first frame runs a fixed step even with no time passed, and the second uses up a full
    // step of 0.02. The 0.001 of the next frame is then too short for another one, which is why
    // F:a must be missing there.
    Frame(0.0);
    Frame(0.02);

    // Input was already consumed at the start of the frame: no reset; the
    // scripts do not use mouse events; the device is lost and stays lost.
    g_InputConsumed = true;
    buildSettings->usesOnMouseEvents = false;
    g_DeviceInvalid = true;
    ::testing::internal::CaptureStdout();
    const auto trace = Frame(0.001);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Skipped rendering frame because GfxDevice is in invalid state (device lost)"),
              std::string::npos);
    for (const char* absent :
         {"inputResetAll", "physicsBeforeRender", "skinVisibleMeshes", "audioUpdateVideoTextures",
          "renderOnscreenCameras", "guiRepaint", "physicsWhilePaused", "physicsBeforeFixedSteps", "F:a"})
        EXPECT_EQ(Count(trace, absent), 0) << absent;
    // The GUI has not used the mouse at this point, so an unwanted call would carry 0 as its first
    // argument.
    EXPECT_EQ(Count(trace, "sendMouseEvents(0,1)"), 0);
    // Everything that does not need the device still ran.
    for (const char* present : {"U:a", "L:a", "presentFrame", "deviceHandleInvalidState", "deviceResetFrameStats"})
        EXPECT_EQ(Count(trace, present), 1) << present;

    // A device that recovers renders after all; the GUI's use of the mouse
    // reaches the mouse events.
    g_DeviceRecovers = true;
    buildSettings->usesOnMouseEvents = true;
    g_MouseUsedByGUI = 1;
    // The device is still marked invalid when this frame starts; the stub clears the flag during
    // the frame, and rendering goes on in that same frame.
    const auto recovered = Frame(0.001);
    EXPECT_EQ(Count(recovered, "renderOnscreenCameras"), 1);
    EXPECT_EQ(Count(recovered, "sendMouseEvents(1,1)"), 1);
}

TEST_F(PlayerLoopTest, EmptySlotsStillRunTimeBehavioursAndDelayedCalls)
{
    MakeBehaviour("a");
    // Due in the first frame, whose trace is dropped. The exact list for the second frame then
    // shows that the call does not run again.
    delayed->Schedule(TraceDelayed, target, 0.0f, (void*)"delayed", 0, nullptr, kRunDynamicFrameRate);
    Frame(0.0);
    const auto trace = Frame(0.02);
    EXPECT_EQ(trace, (std::vector<std::string>{"F:a", "U:a", "L:a"}));
    EXPECT_NEAR(Time().GetCurTime(), 0.02, 1e-6);
    const auto first = Frame(0.0); // not a whole fixed step later: none runs
    EXPECT_EQ(Count(first, "F:a"), 0);
}

TEST_F(PlayerLoopTest, TwoSecondHitchRunsOnlyTheCappedFixedSteps)
{
    GetPlayerLoopHooks().physicsFixedStep = physicsFixedStep;
    MakeBehaviour("a");
    Frame(0.0);
    Frame(0.02);
    // Taken before the long frame, since the number of steps follows from the gap between this
    // fixed time and the new current time.
    const double fixedBefore = Time().GetFixedTime();
    // Without a cap, 2.0 seconds would need about 100 steps of 0.02.
    const auto trace = Frame(2.0);
    const int steps = Count(trace, "F:a");
    EXPECT_EQ(steps, Count(trace, "physicsFixedStep"));
    EXPECT_LE(steps, 17);
    // The steps must use up exactly the time the frame was granted: a gap of 0.33 gives 16.5 and
    // so 16 steps. The 1e-6 keeps a quotient that rounding left just under a whole number from
    // losing a step.
    EXPECT_EQ(steps, int((Time().GetCurTime() - fixedBefore) / 0.02 + 1e-6));
    EXPECT_GE(steps, 16);
}

TEST_F(PlayerLoopTest, NestedCallIsRefusedAndTheFrameGoesOn)
{
    TestBehaviour* a = MakeBehaviour("a");
    MakeBehaviour("b");
    int attempts = 0;
    a->onUpdate = [&]
    {
        attempts++;
        // A refused call still returns true, so the return value does not reveal the refusal; only
        // the log message does.
        EXPECT_TRUE(PlayerLoop());
        EXPECT_TRUE(PlayerLoop());
    };
    ::testing::internal::CaptureStdout();
    const auto trace = Frame(0.0);
    const std::string log = ::testing::internal::GetCapturedStdout();
    size_t count = 0;
    for (size_t at = log.find("PlayerLoop called recursively!"); at != std::string::npos;
         at = log.find("PlayerLoop called recursively!", at + 1))
        count++;
    // Had a nested call run a frame, this update would have been entered again and the count would
    // be above 1.
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(trace, (std::vector<std::string>{"F:a", "F:b", "U:a", "U:b", "L:a", "L:b"}));
    // The flag was cleared: the next frame runs.
    a->onUpdate = nullptr;
    EXPECT_EQ(Count(Frame(0.02), "U:b"), 1);
}

TEST_F(PlayerLoopTest, ZeroDelayCallFromUpdateRunsRightAfterTheUpdateList)
{
    TestBehaviour* a = MakeBehaviour("a");
    bool scheduled = false;
    // Runs on each update, so the flag limits it to scheduling one call.
    a->onUpdate = [&]
    {
        if (scheduled)
            return;
        scheduled = true;
        // The callback is a captureless lambda, so it reaches the manager and the target through
        // globals instead of the fixture's members.
        delayed->Schedule(
            +[](Object*, void*)
            {
                g_Trace.push_back("outer");
                GetDelayedCallManager().Schedule(TraceDelayed, g_Target, 0.0f, (void*)"inner", 0, nullptr,
                                                 kRunDynamicFrameRate);
            },
            target, 0.0f, nullptr, 0, nullptr, kRunDynamicFrameRate);
    };
    // The call made during the update runs in the pass before the late update. The call made from
    // inside that pass is not picked up by it and waits for the pass after the late update, still
    // in the same frame.
    EXPECT_EQ(Frame(0.0), (std::vector<std::string>{"F:a", "U:a", "outer", "L:a", "inner"}));
}
