#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/IMGUI/GUIElements.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyNames.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

// The mouse-event dispatch on the real runtime: the message sequence of one
// channel over frames, and the cameras and GUI layers it finds hits through.
namespace
{
class MouseEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        input = BeginTestInputManager(&owned);
        ASSERT_TRUE(HasRenderManager());
        savedWindow = GetRenderManager().GetWindowRect();
        GetRenderManager().SetWindowRect(Rectf(0, 0, 200, 200));
        CallStatic("MouseEventProbes", "Reset");
    }
    void TearDown() override
    {
        CallStatic("MouseEventProbes", "Reset");
        if (GUIElementRegistry* registry = GetGUIElementRegistry())
            registry->ApplyPending();
        GetRenderManager().SetWindowRect(savedWindow);
        EndTestInputManager(input, owned);
    }

    // The button goes down ('d'), is held ('h') or is up ('u') this frame.
    void Button(char state)
    {
        input->InputEndFrame();
        if (state == 'd')
            input->SetKeyState(kKeyCodeMouse0, true);
        else if (state == 'u' && input->GetKey(kKeyCodeMouse0))
            input->SetKeyState(kKeyCodeMouse0, false);
    }

    std::string Step(int channel, const char* hit)
    {
        ScriptingArgumentList arguments;
        arguments.AddInt(channel);
        arguments.AddString(hit);
        return CallStaticString("MouseEventProbes", "Step", &arguments);
    }

    std::string Dispatch(float x, float y, int mouseUsed = 0)
    {
        input->mousePosition[0] = x;
        input->mousePosition[1] = y;
        ScriptingArgumentList arguments;
        arguments.AddInt(mouseUsed);
        arguments.AddInt(1);
        return CallStaticString("MouseEventProbes", "Dispatch", &arguments);
    }

    InputManager* owned = nullptr;
    InputManager* input = nullptr;
    Rectf savedWindow;
};

struct PointerFrame
{
    char button;
    const char* hit;
    const char* messages;
};

// One channel over frames, with the hit of each frame given directly.
TEST_F(MouseEvents, OneChannelFollowsThePointerAndTheButton)
{
    CallStatic("MouseEventProbes", "MakeTargets");
    const std::vector<PointerFrame> frames = {
        // Hovering A, pressing and releasing over it: a click before the up.
        {'u', "A@cam1", "A:enter A:over"},
        {'u', "A@cam1", "A:over"},
        {'d', "A@cam1", "A:down A:over"},
        {'h', "A@cam1", "A:drag A:over"},
        {'u', "A@cam1", "A:click A:up A:over"},
        // Pressed over A, moved to B, released over B: A is dragged and
        // released without a click; B only sees the pointer.
        {'d', "A@cam1", "A:down A:over"},
        {'h', "B@cam1", "A:drag A:exit B:enter B:over"},
        {'h', "B@cam1", "A:drag B:over"},
        {'u', "B@cam1", "A:up B:over"},
        // The same object through another camera is another record.
        {'u', "B@cam2", "B:exit B:enter B:over"},
        // Pressed over nothing, moved over A and released: no button
        // messages at all.
        {'d', "", "B:exit"},
        {'h', "A@cam1", "A:enter A:over"},
        {'u', "A@cam1", "A:over"},
        {'u', "", "A:exit"},
        {'u', "", ""},
    };
    for (size_t i = 0; i < frames.size(); ++i)
    {
        Button(frames[i].button);
        EXPECT_EQ(frames[i].messages, Step(1, frames[i].hit)) << "frame " << i;
    }
}

// The two channels keep their own state; a record whose object was destroyed
// counts as empty, so the destroyed object gets no up, exit or drag.
TEST_F(MouseEvents, ChannelsAreIndependentAndDestroyedObjectsGetNothing)
{
    CallStatic("MouseEventProbes", "MakeTargets");
    Button('d');
    EXPECT_EQ("A:down A:enter A:over", Step(0, "A@cam1"));
    EXPECT_EQ("", Step(1, ""));
    Button('h');
    EXPECT_EQ("A:drag A:over", Step(0, "A@cam1"));
    EXPECT_EQ("B:enter B:over", Step(1, "B@cam1")) << "no drag: channel 1 went down over nothing";
    ScriptingArgumentList arguments;
    arguments.AddString("A");
    CallStatic("MouseEventProbes", "DestroyTarget", &arguments);
    Button('u');
    EXPECT_EQ("", Step(0, ""));
    EXPECT_EQ("B:over", Step(1, "B@cam1"));
    Button('d');
    EXPECT_EQ("", Step(0, "")) << "the destroyed press was dropped";
}

// The whole dispatch through a camera's GUI layer (the camera's event mask is
// 0, which leaves the GUI channel alone): a pad larger than the camera shows
// that the right and top edges of the camera's pixel rectangle are outside;
// the GUI's use of the mouse empties the channels; of two cameras that see
// the pad, the one of greater depth names the hit.
TEST_F(MouseEvents, TheDispatchFindsGUIElementsThroughTheCameras)
{
    CallStatic("MouseEventProbes", "MakeGUIScene");
    GetGUIElementRegistry()->ApplyPending();
    auto secondCamera = [](bool enabled)
    {
        ScriptingArgumentList arguments;
        arguments.AddBoolean(enabled);
        CallStatic("MouseEventProbes", "SetSecondCameraEnabled", &arguments);
    };
    secondCamera(false);
    struct Case
    {
        float x, y;
        int mouseUsed;
        const char* messages;
    };
    const Case cases[] = {
        {60, 70, 0, "pad:enter pad:over"}, {109.5f, 70, 0, "pad:over"}, {110, 70, 0, "pad:exit"},
        {60, 120, 0, ""}, {60, 119.5f, 0, "pad:enter pad:over"}, {9.5f, 70, 0, "pad:exit"},
        {60, 70, 0, "pad:enter pad:over"}, {60, 70, 1, "pad:exit"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.messages, Dispatch(c.x, c.y, c.mouseUsed)) << c.x << "," << c.y << " used " << c.mouseUsed;

    secondCamera(true);
    EXPECT_EQ("pad:enter pad:over", Dispatch(60, 70));
    secondCamera(false);
    EXPECT_EQ("pad:exit pad:enter pad:over", Dispatch(60, 70)) << "the hit was the second camera's";
    EXPECT_EQ("pad:over", Dispatch(60, 70));
}

// With nothing in either physics world the ray queries meet nothing and say
// so plainly; a null 2D result buffer counts as an empty one.
TEST_F(MouseEvents, RayQueriesWithoutAPhysicsSceneHitNothing)
{
    EXPECT_EQ("False True 0 True 0 True none", CallStaticString("MouseEventProbes", "RayQueries"));
}
} // namespace
