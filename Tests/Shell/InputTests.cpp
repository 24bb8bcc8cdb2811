/*
 * Drives the shell's input layer from the platform side and checks what a game would read. Touches
 * enter through ProcessTouches, which binds them to slots; UpdateTouchFrame then publishes the
 * frame's touch records and feeds the emulated mouse, whose keys appear in the input manager and
 * whose events wait in a queue. Controllers are read in the same frame update, while acceleration,
 * heading and location arrive through calls of their own. Platform points count y from the top in
 * a 320 x 480 view, whereas record positions are pixels counted from the bottom of a 640 x 960
 * screen. Much of this state is global, so the tests reset or restore what they change.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "Classes/KorvaAppController.h"
#include "Classes/KorvaView.h"
#include "Classes/MotionSensors.h"
#include "Classes/MouseEmulation.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Classes/TouchInput.h"
#include "Platform/Input/GameController.h"
#include "Platform/Input/LocationManager.h"
#include "Platform/Input/PlatformTouch.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Player/Startup/PlayerClassRegistration.h"
#include "Tests/Core/Objects/ObjectTestSupport.h"

namespace
{
// A real input manager and screen manager (640 x 960 pixels) and a
// 320 x 480 point main view; the touch layer starts reset.
class ShellInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetExtraClassRecorder(&RecordPlayerClassEntries);
        StartObjectEngineWithClass(InputManager::GetClassIDStatic());
        input = static_cast<InputManager*>(
            CreateObjectFromClassID(InputManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
        input->Reset();
        // The touch layer is never handed this object. It finds it through the manager table, so
        // the checks on input work only after this registration.
        SetGameManagerAtIndex(kInputManager, input);
        CreateScreenManager().SetSystemScreenSize(640, 960);
        view = app.korvaView() ? app.korvaView() : static_cast<KorvaView*>(app.InitKorvaView());
        // Slots, frame number and emulated buttons live outside the fixture and would otherwise
        // carry over from the test before.
        ResetTouchInput();
        ResetMouseEmulation();
    }
    void TearDown() override
    {
        // Cleared before the objects are destroyed, so the table never points at a dead manager.
        SetGameManagerAtIndex(kInputManager, nullptr);
        DestroyAllObjects();
    }

    // Makes a touch on the main view. The fixture owns it through a unique_ptr, so the returned
    // pointer stays valid while the vector grows.
    PlatformTouch* Touch(int phase, float x, float y, double time)
    {
        touches.emplace_back(new PlatformTouch);
        PlatformTouch* t = touches.back().get();
        t->view = view;
        Move(t, phase, x, y, time);
        return t;
    }
    // Steps a touch as the platform would: the old location becomes the previous one before it is
    // overwritten. At a begin both are the new point, so a new touch starts with no movement.
    static void Move(PlatformTouch* t, int phase, float x, float y, double time)
    {
        t->previousLocation[0] = phase == PlatformTouch::kBegan ? x : t->location[0];
        t->previousLocation[1] = phase == PlatformTouch::kBegan ? y : t->location[1];
        t->location[0] = x;
        t->location[1] = y;
        t->phase = phase;
        t->timestamp = time;
    }
    // One platform callback with one changed touch.
    void Callback(const PlatformTouch* t, const PlatformTouchSet& all) { ProcessTouches({t}, all); }
    TouchRecord Record(unsigned i)
    {
        TouchRecord r = {};
        // A failed lookup marks the test as failed and returns a zeroed record, so the caller can
        // go on.
        EXPECT_TRUE(GetTouchRecord(i, &r)) << i;
        return r;
    }
    struct Posted
    {
        int type, button;
        float x, y;
    };
    // Takes the queue's contents, so a second call returns only what was posted since the first.
    // Tests also call it just to empty the queue.
    std::vector<Posted> Events()
    {
        std::vector<Posted> out;
        for (const InputEventRecord& e : TakeQueuedInputEvents())
            out.push_back({e.type, e.button, e.mousePosition[0], e.mousePosition[1]});
        return out;
    }

    KorvaAppController app;
    KorvaView* view = nullptr;
    InputManager* input = nullptr;
    std::vector<std::unique_ptr<PlatformTouch>> touches;
};

TEST_F(ShellInputTest, ATapWithinOneFrameShowsBeganThenEndedAndItsMouseClick)
{
    EXPECT_EQ(0u, GetTouchCount());
    TouchRecord none;
    EXPECT_FALSE(GetTouchRecord(0, &none));

    PlatformTouch* t = Touch(PlatformTouch::kBegan, 160, 120, 10.0);
    Callback(t, {t});
    // Begin and end both arrive before the frame update. Neither may be lost, so the begin is
    // shown in this frame and the end in the next.
    Move(t, PlatformTouch::kEnded, 160, 120, 10.05);
    Callback(t, {t});
    UpdateTouchFrame();
    // One update after the reset gives 2, so counting starts from 1.
    EXPECT_EQ(2u, GetInputFrameNumber());

    ASSERT_EQ(1u, GetTouchCount());
    TouchRecord r = Record(0);
    EXPECT_EQ(0, r.fingerId);
    EXPECT_EQ(PlatformTouch::kBegan, r.phase);
    EXPECT_EQ(1, r.tapCount);
    // 160 / 320 * 640 and 960 * (1 - 120 / 480).
    EXPECT_FLOAT_EQ(320.0f, r.position[0]);
    EXPECT_FLOAT_EQ(720.0f, r.position[1]);
    EXPECT_FLOAT_EQ(160.0f, r.rawPosition[0]);
    EXPECT_FLOAT_EQ(120.0f, r.rawPosition[1]);
    // The delta reaches to the end event, 10.05 - 10.0, although the phase shown is still began.
    EXPECT_NEAR(0.05f, r.timeDelta, 1e-3f);
    EXPECT_TRUE(input->GetKeyDown(kKeyCodeMouse0));
    EXPECT_FLOAT_EQ(320.0f, input->mousePosition[0]);
    // The pointer comes from (0, 0): one move, then the press, y from the top.
    std::vector<Posted> events = Events();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(kInputMouseMove, events[0].type);
    EXPECT_EQ(kInputMouseDown, events[1].type);
    EXPECT_EQ(0, events[1].button);
    EXPECT_FLOAT_EQ(320.0f, events[1].x);
    // Queued events count y from the top: 960 - 720 = 240. The record above has 720 for the same
    // point.
    EXPECT_FLOAT_EQ(240.0f, events[1].y);
    input->InputEndFrame();

    // The next frame shows the end; the button goes up with the far-away up.
    UpdateTouchFrame();
    ASSERT_EQ(1u, GetTouchCount());
    EXPECT_EQ(PlatformTouch::kEnded, Record(0).phase);
    EXPECT_FLOAT_EQ(0.0f, Record(0).positionDelta[0]);
    EXPECT_TRUE(input->GetKeyUp(kKeyCodeMouse0));
    events = Events();
    // The button produces two ups, one where the finger was and one at FLT_MAX, which lies outside
    // anything on screen.
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(kInputMouseUp, events[0].type);
    EXPECT_FLOAT_EQ(320.0f, events[0].x);
    EXPECT_EQ(kInputMouseUp, events[1].type);
    EXPECT_EQ(FLT_MAX, events[1].x);
    EXPECT_EQ(FLT_MAX, events[1].y);

    // Gone from the list at the frame after; its slot frees at the next
    // callback, and the next finger takes id 0 again.
    UpdateTouchFrame();
    EXPECT_EQ(0u, GetTouchCount());
    // The slot still holds the ended touch although the list is empty. Slots are released by
    // callbacks, not by frame updates.
    EXPECT_EQ(t, GetTouchSlot(0).touch);
    PlatformTouch* next = Touch(PlatformTouch::kBegan, 10, 10, 11.0);
    Callback(next, {next});
    EXPECT_EQ(next, GetTouchSlot(0).touch);
    // The new finger has only been bound to its slot; mouse events come from a frame update, and
    // none has run since.
    EXPECT_TRUE(Events().empty());
}

TEST_F(ShellInputTest, TheSeventeenthFingerIsIgnoredUntilASlotFreesAndThenBindsMidGesture)
{
    PlatformTouchSet all;
    for (int i = 0; i < 17; ++i)
    {
        // Finger i starts at x = 10 * i. The whole set so far goes along with each callback,
        // because a bound touch missing from it would count as stale.
        all.push_back(Touch(PlatformTouch::kBegan, float(10 * i), 100, 1.0));
        ProcessTouches({all.back()}, all);
    }
    UpdateTouchFrame();
    ASSERT_EQ(16u, GetTouchCount());
    for (unsigned i = 0; i < 16; ++i)
    {
        EXPECT_EQ(int(i), Record(i).fingerId);
        EXPECT_EQ(all[i], GetTouchSlot(int(i)).touch);
    }
    // With more than two fingers down, the third mouse button is held.
    EXPECT_TRUE(input->GetKey(kKeyCodeMouse0 + 2));

    // Finger 5 lifts; in a later frame the 17th moves and takes slot 5.
    PlatformTouch* lifted = touches[5].get();
    // The ending touch is still part of the reported set in its last callback and leaves it only
    // afterwards.
    Move(lifted, PlatformTouch::kEnded, 50, 100, 1.1);
    ProcessTouches({lifted}, all);
    all.erase(all.begin() + 5);
    // Shows the end of finger 5. Its slot becomes free in the next callback, the same one that
    // brings the 17th finger's move.
    UpdateTouchFrame();
    // The index is still 16, since only the reported set was shortened and the fixture's own list
    // was not.
    PlatformTouch* late = touches[16].get();
    Move(late, PlatformTouch::kMoved, 170, 110, 1.2);
    ProcessTouches({late}, all);
    UpdateTouchFrame();
    EXPECT_EQ(late, GetTouchSlot(5).touch);
    // The finger id is the slot number. The phase is moved with no began before it, so readers of
    // the records cannot count on seeing a begin.
    const TouchRecord r = GetTouchSlot(5).record;
    EXPECT_EQ(5, r.fingerId);
    EXPECT_EQ(PlatformTouch::kMoved, r.phase);
    EXPECT_EQ(16u, GetTouchCount());
}

TEST_F(ShellInputTest, AStaleTouchIsCancelledLoggedAndDropsOut)
{
    PlatformTouch* a = Touch(PlatformTouch::kBegan, 50, 50, 1.0);
    Callback(a, {a});
    UpdateTouchFrame();
    // The platform stops reporting `a`: the next callback cancels it.
    PlatformTouch* b = Touch(PlatformTouch::kBegan, 200, 200, 1.1);
    // Capturing has to start before the callback, which is where the message is printed.
    testing::internal::CaptureStdout();
    Callback(b, {b});
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, log.find("Stale touch detected!")) << log;
    EXPECT_NE(std::string::npos, log.find("Line: 311")) << log;
    // The callback itself cancels the slot, with no frame update needed.
    EXPECT_EQ(PlatformTouch::kCancelled, GetTouchSlot(0).record.phase);
    UpdateTouchFrame();
    // It had no event this frame: only b is shown, and a's slot frees next.
    ASSERT_EQ(1u, GetTouchCount());
    // b has id 1 because the cancelled touch still held slot 0 when b was bound.
    EXPECT_EQ(1, Record(0).fingerId);
    Move(b, PlatformTouch::kMoved, 210, 200, 1.2);
    Callback(b, {b});
    EXPECT_EQ(nullptr, GetTouchSlot(0).touch);
}

TEST_F(ShellInputTest, DeltasSumOverAFramesEventsAndPhasesFollowTheFirstEvent)
{
    PlatformTouch* t = Touch(PlatformTouch::kBegan, 100, 100, 1.0);
    Callback(t, {t});
    // A move after the begin in the same frame keeps began but adds its step.
    Move(t, PlatformTouch::kMoved, 110, 100, 1.01);
    Callback(t, {t});
    UpdateTouchFrame();
    EXPECT_EQ(PlatformTouch::kBegan, Record(0).phase);
    // The step from 100 to 110 is 10 points, or 20 pixels at two pixels per point. The later event
    // adds its step without replacing the phase.
    EXPECT_FLOAT_EQ(20.0f, Record(0).positionDelta[0]);
    // Emptied here so that the check in the quiet frame below sees only that frame's events.
    Events();
    input->InputEndFrame();

    // A frame without events: stationary, delta 0, no mouse events.
    UpdateTouchFrame();
    EXPECT_EQ(PlatformTouch::kStationary, Record(0).phase);
    EXPECT_FLOAT_EQ(0.0f, Record(0).positionDelta[0]);
    EXPECT_TRUE(Events().empty());
    input->InputEndFrame();

    // Two moves in one frame: both steps, time since the last event.
    Move(t, PlatformTouch::kMoved, 120, 100, 1.05);
    Callback(t, {t});
    Move(t, PlatformTouch::kMoved, 130, 90, 1.07);
    Callback(t, {t});
    UpdateTouchFrame();
    const TouchRecord r = Record(0);
    EXPECT_EQ(PlatformTouch::kMoved, r.phase);
    // Two steps of 10 points, 110 to 120 to 130, make 40 pixels. Moving up from 100 to 90 gives a
    // positive 20, as y grows upward in records.
    EXPECT_FLOAT_EQ(40.0f, r.positionDelta[0]);
    EXPECT_FLOAT_EQ(20.0f, r.positionDelta[1]);
    // Measured from the last event of an earlier frame: 1.07 - 1.01. The quiet frame between them
    // does not restart the clock.
    EXPECT_NEAR(0.06f, r.timeDelta, 1e-4f);
    // Held with movement after the press: a drag.
    const std::vector<Posted> events = Events();
    // Two moves in one frame collapse into a single drag event carrying the whole distance.
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(kInputMouseDrag, events[0].type);
    EXPECT_FLOAT_EQ(40.0f, input->mouseDelta[0]);
}

TEST_F(ShellInputTest, TwoFingersPressTwoButtonsAtTheirMidpointAndReleaseBoth)
{
    PlatformTouch* a = Touch(PlatformTouch::kBegan, 80, 240, 1.0);
    PlatformTouch* b = Touch(PlatformTouch::kBegan, 240, 240, 1.0);
    ProcessTouches({a, b}, {a, b});
    UpdateTouchFrame();
    EXPECT_TRUE(input->GetKey(kKeyCodeMouse0));
    EXPECT_TRUE(input->GetKey(kKeyCodeMouse0 + 1));
    EXPECT_FALSE(input->GetKey(kKeyCodeMouse0 + 2));
    // The midpoint of x 80 and 240 is 160 points, or 320 pixels; y is 960 * (1 - 240 / 480) = 480.
    EXPECT_FLOAT_EQ(320.0f, input->mousePosition[0]);
    EXPECT_FLOAT_EQ(480.0f, input->mousePosition[1]);
    std::vector<Posted> events = Events();
    // One move to the midpoint comes first, then one press per button.
    ASSERT_EQ(3u, events.size());
    EXPECT_EQ(kInputMouseDown, events[1].type);
    EXPECT_EQ(0, events[1].button);
    EXPECT_EQ(kInputMouseDown, events[2].type);
    EXPECT_EQ(1, events[2].button);
    input->InputEndFrame();

    Move(a, PlatformTouch::kEnded, 80, 240, 1.1);
    Move(b, PlatformTouch::kEnded, 240, 240, 1.1);
    ProcessTouches({a, b}, {a, b});
    UpdateTouchFrame();
    EXPECT_FALSE(input->GetKey(kKeyCodeMouse0));
    EXPECT_FALSE(input->GetKey(kKeyCodeMouse0 + 1));
    events = Events();
    ASSERT_EQ(4u, events.size());
    // Each button gives an up at the midpoint and a far-away one. The far-away up carries button 0
    // even when button 1 was released.
    const int buttons[] = {0, 0, 1, 0};
    const float xs[] = {320.0f, FLT_MAX, 320.0f, FLT_MAX};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(kInputMouseUp, events[i].type) << i;
        EXPECT_EQ(buttons[i], events[i].button) << i;
        EXPECT_EQ(xs[i], events[i].x) << i;
    }
}

TEST_F(ShellInputTest, TouchesOnAnIgnoredViewNeverEnterASlot)
{
    PlatformView banner(PlatformRect{0, 0, 320, 50});
    // The setting is kept per view and looked up through the touch's view, so a touch on the
    // banner is dropped before it can take a slot.
    SetViewTouchProcessing(&banner, TouchProcessingIgnore);
    PlatformTouch* t = Touch(PlatformTouch::kBegan, 10, 10, 1.0);
    t->view = &banner;
    Callback(t, {t});
    UpdateTouchFrame();
    EXPECT_EQ(0u, GetTouchCount());
    EXPECT_EQ(nullptr, GetTouchSlot(0).touch);
    ClearViewTouchProcessing(&banner);
    // The same touch is accepted once the setting is cleared, which shows that the refusal was not
    // remembered for the touch.
    Move(t, PlatformTouch::kBegan, 10, 10, 1.1);
    Callback(t, {t});
    EXPECT_EQ(t, GetTouchSlot(0).touch);
}

TEST_F(ShellInputTest, AViewRoutedToTheMainViewIsMeasuredInTheMainView)
{
    PlatformView banner(PlatformRect{0, 0, 320, 50});
    banner.frameOrigin[1] = 430;
    view->AddSubview(&banner);
    SetViewTouchProcessing(&banner, TouchProcessingMainView);
    // Window point (0, 430): the banner's top left.
    PlatformTouch* t = Touch(PlatformTouch::kBegan, 0, 430, 1.0);
    t->view = &banner;
    Callback(t, {t});
    UpdateTouchFrame();
    EXPECT_FLOAT_EQ(0.0f, Record(0).position[0]);
    // This is 100 pixels from the bottom. Measured in the banner itself, the same point would be
    // at y 0 and give 960.
    EXPECT_FLOAT_EQ(960.0f * (1.0f - 430.0f / 480.0f), Record(0).position[1]);
    // The banner is a local, so it leaves the view tree and the settings before it is destroyed.
    banner.RemoveFromSuperview();
    ClearViewTouchProcessing(&banner);
}

TEST_F(ShellInputTest, AccelerationSamplesCarryTheirDeltasAndStayUntilANewFramesSample)
{
    AppendAccelerationSample(0.1f, 0.2f, -1.0f, 5.0);
    AppendAccelerationSample(0.2f, 0.2f, -1.0f, 5.25);
    ASSERT_EQ(2u, GetAccelerationEventCount());
    AccelerationEvent e;
    GetAccelerationEvent(0, &e);
    // The first sample has nothing to measure from, so its delta is 0 and not its timestamp.
    EXPECT_EQ(0.0f, e.deltaTime);
    GetAccelerationEvent(1, &e);
    EXPECT_FLOAT_EQ(0.25f, e.deltaTime);
    EXPECT_FLOAT_EQ(0.2f, GetLastAcceleration().x);
    // No sample in the next frame: the list stays; the first new one
    // replaces it and measures from the last sample.
    UpdateTouchFrame();
    EXPECT_EQ(2u, GetAccelerationEventCount());
    AppendAccelerationSample(0.3f, 0.0f, -1.0f, 5.5);
    ASSERT_EQ(1u, GetAccelerationEventCount());
    GetAccelerationEvent(0, &e);
    // The old list is gone, but the time of its last sample is kept: 5.5 - 5.25.
    EXPECT_FLOAT_EQ(0.25f, e.deltaTime);
    // An index past the end must overwrite the record with zeros; it still holds the sample just
    // read.
    GetAccelerationEvent(7, &e);
    EXPECT_EQ(0.0f, e.x + e.y + e.z + e.deltaTime);
    ClearAccelerationBuffer();
    EXPECT_EQ(0u, GetAccelerationEventCount());
    EXPECT_EQ(0.0f, GetLastAcceleration().x);
}

// Clearing forgets the last sample's time too: a sample after a clear (the
// touch layer's reset or shutdown) measures no delta from one before it, in
// this frame or a later one.
TEST_F(ShellInputTest, ASampleAfterAClearMeasuresNoDeltaFromTheSamplesBeforeIt)
{
    AppendAccelerationSample(0.1f, 0.0f, -1.0f, 1.0);
    ClearAccelerationBuffer();
    AppendAccelerationSample(0.2f, 0.0f, -1.0f, 3.0);
    ASSERT_EQ(1u, GetAccelerationEventCount());
    AccelerationEvent e;
    GetAccelerationEvent(0, &e);
    EXPECT_EQ(0.0f, e.deltaTime);
    EXPECT_FLOAT_EQ(0.2f, e.x);

    // The reset has to forget the time as well. The sample at 7.0 starts afresh, and only the one
    // at 7.5 has a delta.
    ResetTouchInput();
    UpdateTouchFrame();
    AppendAccelerationSample(0.3f, 0.0f, -1.0f, 7.0);
    AppendAccelerationSample(0.4f, 0.0f, -1.0f, 7.5);
    ASSERT_EQ(2u, GetAccelerationEventCount());
    GetAccelerationEvent(0, &e);
    EXPECT_EQ(0.0f, e.deltaTime);
    GetAccelerationEvent(1, &e);
    EXPECT_FLOAT_EQ(0.5f, e.deltaTime);
}

TEST_F(ShellInputTest, SensorCompensationFollowsTheContentOrientation)
{
    struct Case
    {
        int orientation;
        Vector3Value expected;
        float heading;
    };
    // Orientation 2 negates x and y and adds 180 degrees; 3 maps (x, y) to (-y, x) and adds 90; 4
    // maps it to (y, -x) and adds 270. z, the axis out of the screen, never changes.
    const Case cases[] = {{1, {1, 2, 3}, 10}, {2, {-1, -2, 3}, 190}, {3, {-2, 1, 3}, 100}, {4, {2, -1, 3}, 280}};
    for (const Case& c : cases)
    {
        SetContentOrientation(c.orientation);
        const Vector3Value v = CompensateVector({1, 2, 3});
        EXPECT_EQ(c.expected.x, v.x) << c.orientation;
        EXPECT_EQ(c.expected.y, v.y) << c.orientation;
        EXPECT_EQ(c.expected.z, v.z) << c.orientation;
        EXPECT_FLOAT_EQ(c.heading, CompensateHeading(10)) << c.orientation;
    }
    // Landscape left turns (1, 0, 0) into (0, 1, 0) in the buffer too.
    SetContentOrientation(3);
    OnAccelerometerData(1, 0, 0, 1.0);
    EXPECT_EQ(0.0f, GetLastAcceleration().x);
    EXPECT_EQ(1.0f, GetLastAcceleration().y);
    // A quarter turn about z has a half angle of 45 degrees, hence 0.7071 in both parts. Negating
    // all four parts would describe the same rotation, but the checks fix this sign.
    const QuaternionValue q = CompensateAttitude({0, 0, 0, 1});
    EXPECT_FLOAT_EQ(0.70710677f, q.z);
    EXPECT_FLOAT_EQ(-0.70710677f, q.w);
    SetCompensateSensors(false);
    // The orientation is still 3 here, so the unchanged values come from the switch alone.
    EXPECT_EQ(1.0f, CompensateVector({1, 0, 0}).x);
    EXPECT_EQ(10.0f, CompensateHeading(10));
    // Both settings are global; later tests expect compensation on and orientation 1.
    SetCompensateSensors(true);
    SetContentOrientation(1);
}

TEST_F(ShellInputTest, GyroscopeIntervalIsClampedOnceAMotionManagerExists)
{
    // Before the sensors are started the value is dropped, not kept for later, and the getter
    // reports 0.
    SetGyroUpdateInterval(0.5f);
    EXPECT_EQ(0.0f, GetGyroUpdateInterval());
    StartMotionSensors();
    SetGyroUpdateInterval(0.001f);
    // The interval is held between 1/60 second and 1 second: 0.001 is raised to the lower limit
    // and 5 is cut to the upper.
    EXPECT_EQ(0.016666668f, GetGyroUpdateInterval());
    SetGyroUpdateInterval(5);
    EXPECT_EQ(1.0f, GetGyroUpdateInterval());
    EXPECT_FALSE(IsGyroActive());
    StopMotionSensors();
}

TEST_F(ShellInputTest, ControllersReportTheirProfilesAxesButtonsAndPause)
{
    GameController extended, basic;
    extended.extendedProfile = true;
    extended.attachedToDevice = true;
    extended.vendorName = "Acme";
    extended.leftThumbstick[1] = 0.5f;
    extended.rightTrigger = true;
    extended.buttonA = true;
    basic.vendorName = "Pad";
    basic.dpad[0] = 1.0f;
    basic.leftTrigger = true; // a basic controller has no triggers
    // The list holds the addresses of locals, so it is emptied at the end of the test.
    ConnectedGameControllers() = {&extended, &basic};
    LoadGameControllerClass();

    std::vector<std::string> names;
    CollectJoystickNames(names);
    ASSERT_EQ(2u, names.size());
    EXPECT_EQ("[extended,wired] joystick 1 by Acme", names[0]);
    EXPECT_EQ("[basic,wireless] joystick 2 by Pad", names[1]);
    char unknown[128];
    // The index counts from 0 while the names count from 1, so 2 is one past the last controller.
    GetGameControllerName(2, unknown, sizeof(unknown));
    EXPECT_STREQ("unknown", unknown);

    UpdateTouchFrame();
    auto key = [](const char* name) { return InputManager::GetKeyCodeByName(name); };
    // The vertical axis is negated: stick up at 0.5 reads as -0.5.
    EXPECT_FLOAT_EQ(-0.5f, input->GetJoystickPosition(1, 1));
    EXPECT_TRUE(input->GetKey(key("joystick 1 button 11")));
    EXPECT_TRUE(input->GetKey(key("joystick 1 button 14")));
    // The name without a number answers for the press made on joystick 1.
    EXPECT_TRUE(input->GetKey(key("joystick button 14")));
    // A basic controller has no thumbstick, so its d-pad drives the axes instead.
    EXPECT_FLOAT_EQ(1.0f, input->GetJoystickPosition(2, 0));
    EXPECT_FALSE(input->GetKey(key("joystick 2 button 10")));
    EXPECT_FALSE(input->GetKey(key("joystick 1 button 0")));

    // One pause press shows as button 0 for a frame; two cancel out.
    ASSERT_TRUE(extended.pauseHandler != nullptr);
    extended.PressPause();
    // The frame is closed before the next update, so that the press is judged as belonging to the
    // new frame.
    input->InputEndFrame();
    UpdateTouchFrame();
    EXPECT_TRUE(input->GetKey(key("joystick 1 button 0")));
    input->InputEndFrame();
    UpdateTouchFrame();
    EXPECT_FALSE(input->GetKey(key("joystick 1 button 0")));
    extended.PressPause();
    extended.PressPause();
    input->InputEndFrame();
    UpdateTouchFrame();
    EXPECT_FALSE(input->GetKey(key("joystick 1 button 0")));
    // Two presses within one frame must not leave even a key-down behind.
    EXPECT_FALSE(input->GetKeyDown(key("joystick 1 button 0")));
    ConnectedGameControllers().clear();
}
TEST_F(ShellInputTest, LocationStartsStopsOnlyWhenRunningAndFailsBothServices)
{
    EXPECT_EQ(0, GetLocationServiceStatus());
    SetLocationDesiredAccuracy(10);
    SetLocationDistanceFilter(25);
    StartLocationService();
    // The status is 0 when stopped, 1 while initializing, 2 when running and 3 after a failure.
    EXPECT_EQ(1, GetLocationServiceStatus());
    LocationManager* manager = GetLocationManager();
    ASSERT_NE(nullptr, manager);
    // Both values were set before the service started and have to reach the manager all the same.
    EXPECT_EQ(10.0, manager->desiredAccuracy);
    EXPECT_EQ(25.0, manager->distanceFilter);
    // A stop while initializing leaves the updates running.
    StopLocationService();
    // Only a running service can be stopped. The first fix below makes it running, and the same
    // call then works.
    EXPECT_TRUE(manager->IsUpdatingLocation());
    LocationFix fix;
    fix.timestamp = 1.7e9;
    fix.latitude = 60.17;
    fix.longitude = 24.94;
    manager->DeliverLocation(fix);
    EXPECT_EQ(2, GetLocationServiceStatus());
    EXPECT_FLOAT_EQ(60.17f, GetLastLocation().latitude);
    EXPECT_EQ(1.7e9, GetLastLocation().timestamp);
    StopLocationService();
    EXPECT_EQ(0, GetLocationServiceStatus());
    EXPECT_FALSE(manager->IsUpdatingLocation());

    // Headings are compensated (landscape left: +90 degrees).
    SetContentOrientation(3);
    SetHeadingEnabled(true);
    EXPECT_EQ(1, GetHeadingStatus());
    HeadingReading heading;
    heading.magneticHeading = 10;
    heading.trueHeading = 20;
    heading.x = 1;
    manager->DeliverHeading(heading);
    EXPECT_TRUE(IsHeadingRunning());
    EXPECT_FLOAT_EQ(100.0f, GetLastHeading().magneticHeading);
    EXPECT_FLOAT_EQ(110.0f, GetLastHeading().trueHeading);
    // The raw vector is turned like the other sensors: x = 1 becomes y = 1. The true heading goes
    // from 20 to 110.
    EXPECT_FLOAT_EQ(1.0f, GetLastHeading().raw[1]);
    SetContentOrientation(1);

    // An error fails both and keeps the last records.
    StartLocationService();
    manager->DeliverError();
    EXPECT_EQ(3, GetLocationServiceStatus());
    EXPECT_EQ(3, GetHeadingStatus());
    EXPECT_FLOAT_EQ(60.17f, GetLastLocation().latitude);
    StartLocationService();
    // A failure is not final: a new start goes back to initializing.
    EXPECT_EQ(1, GetLocationServiceStatus());
}
} // namespace
