#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"

using namespace ScriptComponentFixture;

namespace
{
std::string SetAndRead(float fixedStep, float maximumStep, float scale)
{
    ScriptingArgumentList arguments;
    arguments.AddFloat(fixedStep);
    arguments.AddFloat(maximumStep);
    arguments.AddFloat(scale);
    return CallStaticString("TimeSetters", "SetAndRead", &arguments);
}
} // namespace

// The managed Time class reads and sets the player's own time manager.
TEST(TimeBindings, ScriptsSeeTheFrameClock)
{
    TakeTrace();
    TestGameObject object;
    object.AddScript("TimeProbe");
    const int frame = GetTimeManager().GetFrameCount();
    const std::vector<std::string> frames = RunFrames(2, 0.05f);
    ASSERT_EQ(2u, frames.size());
    ASSERT_EQ(0.02f, GetTimeManager().GetFixedDeltaTime());
    EXPECT_EQ(std::to_string(frame + 2) + ":0.05:0.02;", frames[1]);
}

TEST(TimeBindings, SettersClampAndRefuseLikeTheTimeManager)
{
    TimeManager& time = GetTimeManager();
    const float fixedStep = time.GetFixedDeltaTime();
    const float maximumStep = time.GetMaximumDeltaTime();
    const float scale = time.GetTimeScale();
    LogCapture capture;
    // A step below the minimum is raised to it; a maximum below the step
    // becomes the step; a scale outside 0..100 is refused and logged.
    EXPECT_EQ("0.0001:0.0001:1", SetAndRead(0.0f, 0.00001f, 150.0f));
    EXPECT_NE(std::string::npos, capture.Text().find("Time.timeScale is out of range. Needs to be between 0 and 100."));
    EXPECT_EQ("10:10:0", SetAndRead(20.0f, 0.5f, 0.0f));
    time.SetFixedDeltaTime(fixedStep);
    time.SetMaximumDeltaTime(maximumStep);
    time.SetTimeScale(scale);
}
