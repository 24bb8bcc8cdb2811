#include <gtest/gtest.h>

#include <string>

#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

// The particle system and its renderer as scripts use them, on the real
// runtime: each probe makes its own system and the fixture destroys it.
namespace
{
class ParticleSystemBindings : public ::testing::Test
{
protected:
    void TearDown() override
    {
        ParticleSystem::CompletePendingUpdate();
        CallStatic("ParticleSystemProbes", "DestroyMade");
    }
};
} // namespace

TEST_F(ParticleSystemBindings, RecordsCrossWithTheirSizeAndLifetimeRules)
{
    // Three records, the middle one dead: two stored, the third clamped to
    // its start lifetime 5; an untouched slot stays zero; a short array gets
    // its length; sizes above the length and 0; an emitted record of
    // lifetime 0 adds nothing, one of lifetime 3 is clamped to its start 1.
    EXPECT_EQ("2 2 0,2 5 0;1 2 0;0 1 1", CallStaticString("ParticleSystemProbes", "Records"));
}

TEST_F(ParticleSystemBindings, SettingsAndRendererFieldsReadBackAsStored)
{
    EXPECT_EQ("255 0 128 255;World Local;0.5 False 2 0.25 1.5 3 4000000000;100000;Stretch 3 0.5 0.25 0.75 True",
              CallStaticString("ParticleSystemProbes", "Settings"));
}

TEST_F(ParticleSystemBindings, PlayStatesFollowPlayPauseStopAndClear)
{
    EXPECT_EQ("False True False;True 4;False True;True False True;False True False 0",
              CallStaticString("ParticleSystemProbes", "States"));
}

// A script reading a system while its job update is pending sees the state
// after that update.
TEST_F(ParticleSystemBindings, ReadsWaitForThePendingUpdate)
{
    CallStatic("ParticleSystemProbes", "MakeEmitting");
    RunPlayerFrame(0.1f);
    ParticleSystem::CompletePendingUpdate();
    const int before = std::stoi(CallStaticString("ParticleSystemProbes", "Count"));
    // One more update of the frame's delta on the workers, at 100 a second.
    const float dt = GetTimeManager().GetDeltaTime();
    ASSERT_GT(dt, 0.01f);
    ParticleSystem::BeginUpdateAll();
    const int after = std::stoi(CallStaticString("ParticleSystemProbes", "Count"));
    EXPECT_NEAR(after, before + dt * 100.0f, 1.0f) << dt;
}

TEST_F(ParticleSystemBindings, UnboundedScriptValuesStayWithinTheLimit)
{
    EXPECT_EQ("50 True 0;null game object null array", CallStaticString("ParticleSystemProbes", "Unbounded"));
}
