#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Classes/MotionSensors.h"
#include "Classes/MouseEmulation.h"
#include "Classes/MoviePlayer.h"
#include "Runtime/Player/Startup/PlayerInitialization.h"
#include "Classes/TouchInput.h"
#include "Platform/Input/PlatformTouch.h"
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"

using namespace ScriptComponentFixture;

namespace
{
// The input manager at its index while a test runs (the scripting world has
// none of its own), with the touch layer reset.
class InputBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetTouchInput();
        ResetMouseEmulation();
        ClearAccelerationBuffer();
        input = BeginTestInputManager(&owned);
    }
    void TearDown() override
    {
        ResetTouchInput();
        ResetMouseEmulation();
        EndTestInputManager(input, owned);
    }
    static int Key(const char* name) { return InputManager::GetKeyCodeByName(name); }
    // One frame of the player loop's input steps, 0.1 s long.
    void Frame()
    {
        input->ProcessInput(0.1f);
    }
    void EndFrame() { input->InputEndFrame(); }

    PlatformTouch* Finger(int phase, double time)
    {
        touches.emplace_back(new PlatformTouch);
        PlatformTouch* t = touches.back().get();
        t->phase = phase;
        t->timestamp = time;
        return t;
    }

    InputManager* owned = nullptr;
    InputManager* input = nullptr;
    std::vector<std::unique_ptr<PlatformTouch>> touches;
};
} // namespace

TEST_F(InputBindings, KeysByCodeAndNameWithTheirChecks)
{
    // Space and "a" went down this frame, the first mouse button is held.
    input->SetKeyState(Key("space"), true);
    input->SetKeyState(Key("a"), true);
    input->SetKeyState(Key("a"), false);
    input->SetKeyState(Key("mouse 0"), true);
    input->SetKeyState(569, true);
    EXPECT_EQ("False|True|True|True|True|Invalid KeyCode enum.|Invalid KeyCode enum.|Input Key named: A is unknown|"
              "True|True|TrueFalse|TrueTrue",
              CallStaticString("InputProbes", "Keys"));
    EndFrame();
    // Next frame: only the held keys remain pressed, nothing went down.
    EXPECT_EQ("False|True|False|False|True|Invalid KeyCode enum.|Invalid KeyCode enum.|Input Key named: A is unknown|"
              "False|True|FalseFalse|TrueFalse",
              CallStaticString("InputProbes", "Keys"));
}

// The default "Horizontal" key axis over frames of 0.1 s as scripts read it:
// 3 per second towards 1, snap on reversal, both keys freeze the value, and
// the joystick axis of the same name wins when its magnitude is larger.
TEST_F(InputBindings, AxesOverFramesAsScriptsReadThem)
{
    struct Step
    {
        const char* press;
        const char* release;
        float joystickX;
        const char* expected;
    };
    const Step steps[] = {
        {"right", nullptr, 0, "0.30 1 FalseFalseFalse 0"},
        {nullptr, nullptr, 0, "0.60 1 FalseFalseFalse 0"},
        {nullptr, nullptr, 0, "0.90 1 FalseFalseFalse 0"},
        {nullptr, nullptr, 0, "1.00 1 FalseFalseFalse 0"},
        {"left", nullptr, 0, "1.00 0 FalseFalseFalse 0"},
        {nullptr, "right", 0, "0.00 -1 FalseFalseFalse 0"},
        {nullptr, nullptr, 0, "-0.30 -1 FalseFalseFalse 0"},
        {nullptr, "left", 0, "0.00 0 FalseFalseFalse 0"},
        {"space", nullptr, -0.7f, "-0.63 -0.6296296 FalseTrueFalse 0"},
        {"left ctrl", "space", 0.1f, "0.00 0 TrueFalseTrue 0"},
    };
    for (const Step& step : steps)
    {
        if (step.press)
            input->SetKeyState(Key(step.press), true);
        if (step.release)
            input->SetKeyState(Key(step.release), false);
        input->SetJoystickPosition(1, 0, step.joystickX);
        Frame();
        EXPECT_EQ(step.expected, CallStaticString("InputProbes", "Axes"))
            << (step.press ? step.press : "") << " / " << (step.release ? step.release : "");
        EndFrame();
    }
}

TEST_F(InputBindings, ScriptResetLeavesTheManagerAndStoredFlagsRoundTrip)
{
    input->SetKeyState(Key("right"), true);
    Frame();
    EXPECT_EQ("True|On|3,4|False|True|True|True|True", CallStaticString("InputProbes", "ResetAndFlags"));
    EXPECT_TRUE(input->GetKey(Key("right")));
    EXPECT_EQ(1, input->GetIMECompositionMode());
    input->SetEatKeyPressOnTextFieldFocus(true);
    input->SetIMECompositionMode(0);
}

// Touches from the shell's slots through both record kinds; an index
// outside the count raises the engine exception.
TEST_F(InputBindings, TouchRecordsThroughBothApis)
{
    EXPECT_EQ("0||0|Index out of bounds.|Index out of bounds.", CallStaticString("InputProbes", "Touches"));
    PlatformTouch* a = Finger(PlatformTouch::kBegan, 1.0);
    PlatformTouch* b = Finger(PlatformTouch::kBegan, 1.0);
    b->tapCount = 2;
    ProcessTouches({a, b}, {a, b});
    UpdateTouchFrame();
    EXPECT_EQ("2|0:Began:1 1:Began:2 |2 0:Began:TrueTrue 1:Began:TrueTrue|Index out of bounds.|Index out of bounds.",
              CallStaticString("InputProbes", "Touches"));
    a->phase = PlatformTouch::kEnded;
    a->timestamp = 1.1;
    ProcessTouches({a}, {a, b});
    UpdateTouchFrame();
    EXPECT_EQ("2|0:Ended:1 1:Stationary:2 |2 0:Ended:TrueTrue 1:Stationary:TrueTrue|Index out of bounds.|"
              "Index out of bounds.",
              CallStaticString("InputProbes", "Touches"));
    // The first touch held the simulated left mouse button.
    EXPECT_TRUE(input->GetKey(Key("mouse 1")));
}

TEST_F(InputBindings, AccelerationSamplesThroughBothApis)
{
    EXPECT_EQ("0||0:-|Index out of bounds.", CallStaticString("InputProbes", "Acceleration"));
    AppendAccelerationSample(0.5f, 0, -1, 10.0);
    AppendAccelerationSample(0, 1, 0, 10.25);
    EXPECT_EQ("2|0.5,0,-1@0.00 0,1,0@0.25 |2:0|Index out of bounds.", CallStaticString("InputProbes", "Acceleration"));
}

TEST_F(InputBindings, AnAddressFromAScriptIsOnlyAKeyAmongLiveObjects)
{
    EXPECT_EQ("True|TrueTrueTrue", CallStaticString("InputProbes", "LookUpAddresses"));
}

TEST_F(InputBindings, KeyboardRecordLivesUntilDestroyAndTheLegacyKeyboardSharesIt)
{
    EXPECT_EQ("True|hello|True#False|False#True|True#False|TrueFalseFalse#old|True",
              CallStaticString("HandheldProbes", "KeyboardLifecycle"));
}

TEST_F(InputBindings, MoviesCrossWithTheirColourBytesAndStayInsideTheBundle)
{
    const int played = GetPlayedMovieCount();
    ScriptingArgumentList arguments;
    arguments.AddString("intro.mp4");
    EXPECT_TRUE(UnboxBool(CallStatic("HandheldProbes", "PlayMovie", &arguments)));
    ASSERT_EQ(played + 1, GetPlayedMovieCount());
    const MovieRequest& movie = GetLastMovieRequest();
    EXPECT_EQ((std::vector<int>{255, 0, 128, 255}),
              (std::vector<int>{movie.background[0], movie.background[1], movie.background[2], movie.background[3]}));
    EXPECT_EQ(2, movie.controlMode);
    EXPECT_EQ(1, movie.scalingMode);
    EXPECT_NE(std::string::npos, movie.location.find("/Data/Raw/intro.mp4"));
    // The call answers true even when nothing plays: here a path that would
    // leave the bundle's folders.
    ScriptingArgumentList escaping;
    escaping.AddString("../../etc/passwd");
    EXPECT_TRUE(UnboxBool(CallStatic("HandheldProbes", "PlayMovie", &escaping)));
    EXPECT_EQ(played + 1, GetPlayedMovieCount());
    EXPECT_EQ("", ResolveMoviePath("clips/../../x.mp4"));
    EXPECT_EQ("https://example.org/a.mp4", ResolveMoviePath("https://example.org/a.mp4"));
    EXPECT_EQ("", ResolveMoviePath("file:///etc/passwd"));
    // The movie was never presented here: stopping it resumes the player.
    StopCurrentMovie();
    EXPECT_FALSE(IsFullScreenMoviePlaying());
    EXPECT_EQ(0, GetPlayerPause());
}

// Reading the last location while updates are stopped warns once per call,
// through both the current and the older entry point, and still answers.
TEST_F(InputBindings, LastLocationWhileStoppedWarnsOncePerCall)
{
    std::string text;
    {
        LogCapture console;
        EXPECT_EQ("Stopped|0|Stopped", CallStaticString("InputProbes", "LocationWarnsWhileStopped"));
        text = console.Text();
    }
    EXPECT_EQ(2, CountOccurrences(text, "Location service updates are not enabled. Check "
                                        "Handheld.locationServiceStatus before querying last location."));
}
