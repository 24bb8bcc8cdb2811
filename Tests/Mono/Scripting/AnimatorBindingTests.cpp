#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

#include "Runtime/Kinvora/AnimatorController.h"
#include "Tests/Animation/ControllerFixture.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

namespace
{
// The two-state controller ("Idle" -> "Walk" on the trigger "Jump", a float
// "Speed" of default 1.5) with a clip per state, as a script receives it.
ScriptingObjectPtr AbtHeroController()
{
    using namespace controller_fixture;
    auto* controller = static_cast<AnimatorController*>(NewObject(AnimatorController::GetClassIDStatic()));
    controller->Reset();
    controller->SetName("Hero");
    AnimationClip* clips[2];
    const char* names[] = {"Idle", "Walk"};
    for (int i = 0; i < 2; ++i)
    {
        clips[i] = static_cast<AnimationClip*>(NewObject(AnimationClip::GetClassIDStatic()));
        clips[i]->Reset();
        clips[i]->SetName(names[i]);
        clips[i]->PostLoad(4);
        GiveMuscleClip(*clips[i], 1, {}, {GenericCurve(114, StringToHash("weight"))});
    }
    ControllerNameTable table{{StringToHash("Base Layer"), "Base Layer"}};
    EXPECT_TRUE(controller->SetController(TwoStateController(controller->GetConstantAllocator(), {11, 22}),
                                          {PPtr<AnimationClip>(clips[0]), PPtr<AnimationClip>(clips[1])}, table));
    return GetOrCreateManagedWrapper(controller);
}

std::string AbtCall(const char* method, std::string* log = nullptr)
{
    ScriptingArgumentList arguments;
    arguments.AddObject(AbtHeroController());
    LogCapture console;
    std::string result = CallStaticString("AnimatorProbes", method, &arguments);
    if (log)
        *log = console.Text();
    return result;
}
} // namespace

// By name and by hash, from script; the wrong type and the missing hash
// warn with the name and with "Hash 123"; the damped write moves halfway.
TEST(AnimatorBindings, ParametersByNameAndHash)
{
    std::string log;
    EXPECT_EQ("True 1 Base Layer 1.5 2.5 3.5 False True False False | 0,0,0 0,0,0,1 False",
              AbtCall("Parameters", &log));
    EXPECT_EQ(1, CountOccurrences(log, "Parameter type 'Jump' does not match.")) << log;
    EXPECT_EQ(1, CountOccurrences(log, "Parameter 'Hash 123' does not exist.")) << log;
}

// The records cross with the runtime's layout: the current state during
// and after the transition, zero records outside it, the clips with their
// weights, Play and an unknown CrossFade.
TEST(AnimatorBindings, StateAndTransitionRecords)
{
    std::string log;
    EXPECT_EQ("True False True True True True False 0 0 0 1 Idle 1 0 | True True True True Walk | False True True False",
              AbtCall("States", &log));
    EXPECT_EQ(1, CountOccurrences(log, "Animator.GotoState: State could not be found")) << log;
    EXPECT_EQ(1, CountOccurrences(log, "Invalid Layer Index")) << log;
}

TEST(AnimatorBindings, UnboundNullAndDestroyedAnimators)
{
    std::string log;
    {
        LogCapture console;
        EXPECT_EQ("0 1 0 0 True 0 0 0,0,0 0,0,0,1 True 0,0,0 0,0,0,1 False 1 False True -1 -1",
                  CallStaticString("AnimatorProbes", "Unbound"));
        log = console.Text();
    }
    EXPECT_EQ(1, CountOccurrences(log, "Animator has not been initialized.")) << log;
    EXPECT_EQ(1, CountOccurrences(log, "Can't call GetPlaybackTime while not in playback mode.")) << log;
    EXPECT_EQ("NNNNNN NNNNNN", CallStaticString("AnimatorProbes", "NullAndDestroyed"));
}

TEST(AnimatorBindings, WeightMaskPropertiesSetAndRead)
{
    EXPECT_EQ("1,0.5 0,1,0.25", CallStaticString("AnimatorProbes", "WeightMask"));
}

// The name hash is zlib's CRC-32 of the UTF-8 bytes; null and "" give 0.
TEST(AnimatorBindings, StringToHashIsTheCrcOfTheUtf8Bytes)
{
    const char* utf8 = "\xc3\x84rger";
    const int idle = int(crc32(0, reinterpret_cast<const Bytef*>("Idle"), 4));
    const int other = int(crc32(0, reinterpret_cast<const Bytef*>(utf8), 6));
    EXPECT_EQ("0 0 " + std::to_string(idle) + " " + std::to_string(other),
              CallStaticString("AnimatorProbes", "Hashes"));
}
