#include <gtest/gtest.h>

#include <string>

#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

// Counts, names and the worked mapping values; negative indices give -1,
// false and 0.
TEST(AvatarBindings, HumanTraitAnswersScripts)
{
    EXPECT_EQ(
        "92 92 54 54 15 | Left Thumb 1 Stretched/Right Little 3 Stretched/Left Thumb Proximal/Right Little Distal | "
        "53 76 52 24 -1 True False -40 30 | -1 -1 -1 False 0 0",
        CallStaticString("AvatarProbes", "Traits"));
}

// A humanoid built from script on a 20-transform rig (18 human bones, no
// neck): valid and human, its mapped bones answer, the unmapped neck gives
// the neutral answers, the rotation queries give unit quaternions, bad
// indices change nothing.
TEST(AvatarBindings, AHumanoidIsBuiltFromScriptOnATwentyTransformRig)
{
    std::string built, buildLog, failed, failureLog;
    {
        LogCapture console;
        built = CallStaticString("AvatarProbes", "BuildHumanoid");
        buildLog = console.Text();
    }
    EXPECT_EQ("20 18 True True True | True 0 1 (1.0, 1.0, 1.0) True False False | 1 True True", built);
    EXPECT_EQ(std::string::npos, buildLog.find("AvatarBuilder")) << buildLog;
    // The builder's failures are logged and still give (empty) avatars; null
    // and destroyed objects raise.
    {
        LogCapture console;
        failed = CallStaticString("AvatarProbes", "Failures");
        failureLog = console.Text();
    }
    EXPECT_EQ("True False False True False True | NullReferenceException NullReferenceException "
              "NullReferenceException NullReferenceException NullReferenceException | False True",
              failed);
    EXPECT_NE(std::string::npos, failureLog.find("AvatarBuilder 'Rig': Required human bone 'Hips' not found"))
        << failureLog;
    EXPECT_NE(std::string::npos, failureLog.find("AvatarBuilder 'Rig': Cannot find root motion transform 'Nope'"))
        << failureLog;
}
