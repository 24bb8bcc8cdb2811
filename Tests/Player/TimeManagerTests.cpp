/*
 * Drives a TimeManager with a virtual clock, so that frame time, fixed steps, pauses and level
 * loads can be checked to exact values. A frame advances the clock, calls Update and then runs
 * StepFixedTime until it returns false, the order the tests rely on throughout. Further tests
 * cover the clamping of step sizes and time scale, both through the setters and when unusable
 * values are loaded. Expected times are often written as double(0.02f) because the steps are
 * floats added to a double time.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Player/Time/PlayerClock.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Tests/Player/FieldTransfer.h"
#include "Tests/Player/PlayerObjectTest.h"
#include "Tests/Player/VirtualClock.h"

namespace
{
// Fixture that holds one manager and the virtual clock it reads. Tests that need other objects
// create them through NewTimeManager.
class TimeManagerTest : public PlayerObjectTest
{
protected:
    // As a member it is constructed before SetUp runs, so the virtual clock is already in place
    // when the manager is created and takes its start time.
    VirtualClockScope clock;
    TimeManager* manager = nullptr;
    void SetUp() override
    {
        PlayerObjectTest::SetUp();
        manager = NewTimeManager();
    }
    // Creates the manager by class id without an explicit Reset, so the tests run on the state
    // that creation leaves behind.
    static TimeManager* NewTimeManager()
    {
        return static_cast<TimeManager*>(CreateObjectFromClassID(5, 0, kMemManager, kCreateObjectDefault));
    }
    TimeManager& T() { return *manager; }

    // Runs the fixed-step loop of one frame and answers how many steps ran.
    int RunFixedSteps()
    {
        // StepFixedTime returns true once for each step to run. The loop must go on until it
        // returns false, since that last call also makes the frame clock active again.
        int steps = 0;
        while (T().StepFixedTime())
            steps++;
        return steps;
    }
    // One frame of real time `seconds` long.
    int Frame(double seconds)
    {
        // The clock has to move before Update, which measures the frame from it, and the fixed
        // steps come last because they catch up with the new frame time.
        VirtualClock::Advance(seconds);
        T().Update();
        return RunFixedSteps();
    }
};
} // namespace

TEST_F(TimeManagerTest, FirstFrameAfterResetKeepsTimeAndRunsOneFixedStepAtZero)
{
    VirtualClock::Advance(5.0);
    T().Update();
    // The 5 s that passed before the first frame are not counted: time starts at 0.
    EXPECT_EQ(T().GetCurTime(), 0.0);
    EXPECT_EQ(RunFixedSteps(), 1);
    EXPECT_EQ(T().GetFixedTime(), 0.0);
    EXPECT_EQ(T().GetFrameCount(), 1);
    // A reset also marks the after-pause step, so the next frame advances
    // exactly 0.02 s however long the clock ran; the one after follows it.
    Frame(7.0);
    // The tolerance is tighter than the gap between 0.02f and 0.02, about 4.5e-10, so the expected
    // value must be the widened float.
    EXPECT_NEAR(T().GetCurTime(), double(0.02f), 1e-12);
    Frame(0.05);
    EXPECT_NEAR(T().GetCurTime(), double(0.02f) + 0.05, 1e-9);
}

TEST_F(TimeManagerTest, FramesFollowTheClockAtScaleOne)
{
    Frame(0.0);
    Frame(0.02); // first frame after pause (set by the reset): exactly 0.02
    EXPECT_NEAR(T().GetCurTime(), double(0.02f), 1e-12);
    Frame(0.03);
    EXPECT_NEAR(T().GetCurTime(), 0.05, 1e-9);
    EXPECT_NEAR(T().GetDeltaTime(), 0.03, 1e-6);
    EXPECT_NEAR(T().GetInvDeltaTime(), 1.0 / 0.03, 1e-2);
}

TEST_F(TimeManagerTest, TwoSecondHitchIsCappedByMaximumTimestep)
{
    Frame(0.0);
    Frame(0.02);
    Frame(0.02);
    const double before = T().GetCurTime();
    const double fixedBefore = T().GetFixedTime();
    // The real frame lasts 2 s, but the time advances only by the maximum timestep of 1/3 s.
    const int steps = Frame(2.0);
    EXPECT_NEAR(T().GetCurTime() - before, double(1.0f / 3.0f), 1e-7);
    // Every step that fits between the old fixed time and the new frame time
    // runs, and no more: 1/3 s holds at most 17 steps of 0.02 s.
    EXPECT_LE(steps, 17);
    // The count is taken from the old fixed time and not the old frame time, as the fixed clock
    // may lag behind. The small addition keeps a quotient just under a whole number from being
    // rounded down.
    EXPECT_EQ(steps, int(std::floor((T().GetCurTime() - fixedBefore) / 0.02 + 1e-6)));
    // After the loop the fixed time has not passed the frame time, and it is less than one step
    // behind.
    EXPECT_LE(T().GetFixedTime(), T().GetCurTime());
    EXPECT_GT(T().GetFixedTime() + 0.02, T().GetCurTime());
    // After the loop the frame clock is active again.
    EXPECT_FALSE(T().IsUsingFixedTimeStep());
    EXPECT_EQ(T().GetDeltaTime(), float(T().GetCurTime() - before));
}

TEST_F(TimeManagerTest, HitchScalesWithTimeScale)
{
    T().SetTimeScale(0.5f);
    Frame(0.0);
    Frame(0.02);
    const double before = T().GetCurTime();
    Frame(2.0);
    // The cap is applied to real time before scaling, so the frame advances by 1/3 x 0.5, about
    // 0.167 s, and not by 1/3 s.
    EXPECT_NEAR(T().GetCurTime() - before, double((1.0f / 3.0f) * 0.5f), 1e-7);
}

TEST_F(TimeManagerTest, TimeScaleHalfAdvancesHalfTheRealFrame)
{
    T().SetTimeScale(0.5f);
    Frame(0.0);
    Frame(0.02); // after-pause frame: 0.02 x 0.5
    EXPECT_NEAR(T().GetCurTime(), 0.01, 1e-9);
    // An ordinary frame scales the measured time: 0.02 x 0.5 adds 0.01 to the 0.01 already there.
    Frame(0.02);
    EXPECT_NEAR(T().GetCurTime(), 0.02, 1e-7);
    EXPECT_NEAR(T().GetDeltaTime(), 0.01, 1e-6);
}

TEST_F(TimeManagerTest, TimeScaleZeroStopsFrameTimeAndFixedSteps)
{
    T().SetTimeScale(0.0f);
    EXPECT_EQ(Frame(0.0), 1); // the first fixed frame always runs
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Frame(0.02), 0);
    EXPECT_EQ(T().GetCurTime(), 0.0);
    EXPECT_EQ(T().GetDeltaTime(), 0.0f);
    // One frame plus ten more: frames are still counted while time stands still.
    EXPECT_EQ(T().GetFrameCount(), 11);
}

TEST_F(TimeManagerTest, CaptureFramerateIgnoresTheClock)
{
    T().SetCaptureFramerate(25);
    // Clock steps of very different length, including none. Each frame must still add 1/25 = 0.04
    // s, even the first, which would otherwise leave time at 0.
    const double seconds[] = {0.0, 5.0, 0.001, 0.02};
    double expected = 0.0;
    for (double s : seconds)
    {
        Frame(s);
        expected += double(1.0f / 25.0f);
        EXPECT_NEAR(T().GetCurTime(), expected, 1e-9);
    }
    T().SetTimeScale(0.5f);
    const double before = T().GetCurTime();
    Frame(3.0);
    // The time scale still applies to captured frames: 0.04 x 0.5 = 0.02 s.
    EXPECT_NEAR(T().GetCurTime() - before, double(0.04f * 0.5f), 1e-9);
}

TEST_F(TimeManagerTest, FirstFrameAfterPauseStepsExactlyTwoHundredths)
{
    Frame(0.0);
    Frame(0.02);
    Frame(0.02);
    T().SetTimeScale(2.0f);
    T().SetPause();
    const double before = T().GetCurTime();
    Frame(30.0);
    // The 30 s spent in the pause are dropped. The fixed 0.02 s is still multiplied by the time
    // scale, which gives 0.04 s.
    EXPECT_NEAR(T().GetCurTime() - before, double(0.02f * 2.0f), 1e-9);
    // The pause length is not carried into the next frame either.
    Frame(0.01);
    EXPECT_NEAR(T().GetCurTime() - before, double(0.02f * 2.0f) + double(0.01f * 2.0f), 1e-6);
}

TEST_F(TimeManagerTest, LevelLoadRestartsLevelTimeAndHoldsTheNextFrame)
{
    Frame(0.0);
    Frame(0.02);
    // Moves the game time well away from 0, so that the level time restarting below can be told
    // apart from the total time.
    Frame(0.5);
    const double atLoad = T().GetCurTime();
    T().DidFinishLoadingLevel();
    EXPECT_NEAR(T().GetTimeSinceLevelLoad(), 0.0, 1e-6);
    Frame(0.1);
    // Exact equality is meant: the first frame after a load adds nothing, whatever the clock
    // shows.
    EXPECT_EQ(T().GetCurTime(), atLoad);
    Frame(0.1); // after-pause step
    EXPECT_NEAR(T().GetTimeSinceLevelLoad(), 0.02, 1e-6);
}

TEST_F(TimeManagerTest, RealtimeSinceStartupCountsFromTheReset)
{
    VirtualClock::Advance(3.0);
    // No frame has run here, so this value comes straight from the clock and does not wait for
    // Update.
    EXPECT_NEAR(T().GetRealtimeSinceStartup(), 3.0, 1e-12);
    T().ResetTime();
    VirtualClock::Advance(0.25);
    EXPECT_NEAR(T().GetRealtimeSinceStartup(), 0.25, 1e-12);
}

TEST_F(TimeManagerTest, StepSettersClamp)
{
    struct Case
    {
        // The step is held to 0.0001..10. NaN needs its own row because it fails every ordered
        // comparison, so a careless clamp could let it through; it must end at the lower bound.
        float fixedStep, expectedFixed;
    } cases[] = {{0.0f, 0.0001f}, {-1.0f, 0.0001f}, {NAN, 0.0001f}, {20.0f, 10.0f}, {0.05f, 0.05f}};
    for (const Case& c : cases)
    {
        // A new object for each row, since a large step also raises the maximum and would affect
        // the rows after it.
        TimeManager& fresh = *NewTimeManager();
        fresh.SetFixedDeltaTime(c.fixedStep);
        EXPECT_EQ(fresh.GetFixedDeltaTime(), c.expectedFixed) << c.fixedStep;
        // The maximum may never be smaller than the step, or a frame could be too short to hold a
        // single fixed step.
        EXPECT_GE(fresh.GetMaximumDeltaTime(), c.expectedFixed);
    }
    TimeManager& t = *NewTimeManager();
    t.SetFixedDeltaTime(10.0f);
    EXPECT_EQ(t.GetMaximumDeltaTime(), 10.0f); // raised to the new step
    t.SetFixedDeltaTime(0.05f);
    t.SetMaximumDeltaTime(0.01f);
    // 0.01 is below the fixed step of 0.05 and is raised to it, while the 0.5 set next is accepted
    // as it is.
    EXPECT_EQ(t.GetMaximumDeltaTime(), 0.05f);
    t.SetMaximumDeltaTime(0.5f);
    EXPECT_EQ(t.GetMaximumDeltaTime(), 0.5f);
}

TEST_F(TimeManagerTest, TimeScaleOutOfRangeIsRefusedWithMessage)
{
    // The upper limit itself is allowed; the values tried below lie just outside either end.
    T().SetTimeScale(100.0f);
    EXPECT_EQ(T().GetTimeScale(), 100.0f);
    for (float bad : {100.5f, -0.1f})
    {
        ::testing::internal::CaptureStdout();
        T().SetTimeScale(bad);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Time.timeScale is out of range. Needs to be between 0 and 100."), std::string::npos);
        // A refused value leaves the earlier scale in place and is not clamped to the nearest
        // limit, so -0.1 does not become 0.
        EXPECT_EQ(T().GetTimeScale(), 100.0f);
    }
}

TEST_F(TimeManagerTest, StoredFieldsAndConsistencyAfterLoad)
{
    FieldTransfer writer(false);
    T().Transfer(writer);
    ASSERT_EQ(writer.Paths(), (std::vector<std::string>{"Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale"}));
    for (const FieldTransfer::Field& f : writer.fields)
        EXPECT_EQ(f.flags, 0x800u);

    FieldTransfer reader(true);
    // The step of 50 is cut to 10, and the maximum of 1 is then below it and must be raised to 10
    // as well. The scale of 0.25 is valid and stays.
    reader.numbers = {{"Fixed Timestep", 50.0}, {"Maximum Allowed Timestep", 1.0}, {"m_TimeScale", 0.25}};
    T().Transfer(reader);
    T().CheckConsistency();
    T().PostLoad(1);
    EXPECT_EQ(T().GetFixedDeltaTime(), 10.0f);
    EXPECT_EQ(T().GetMaximumDeltaTime(), 10.0f);
    EXPECT_EQ(T().GetTimeScale(), 0.25f);
}

TEST_F(TimeManagerTest, UnusableStoredScaleOrMaximumStepIsReplacedOnLoadWithALogLine)
{
    const double inf = INFINITY;
    struct Case
    {
        double maximumStep, timeScale;
        float expectedMaximum, expectedScale;
        // Text that must appear in the output; nullptr means that nothing may be printed. An
        // unusable scale becomes 1. A maximum of NaN falls back to 1/3, one that is too large
        // becomes 10, and one below the step is raised without a message.
        const char* message;
    } cases[] = {
        {1.0, NAN, 1.0f, 1.0f, "The time scale nan read from the data is out of range (0 to 100); 1 is used."},
        {1.0, inf, 1.0f, 1.0f, "The time scale inf read from the data is out of range"},
        {1.0, -inf, 1.0f, 1.0f, "The time scale -inf read from the data is out of range"},
        {1.0, 1e30, 1.0f, 1.0f, "The time scale 1e+30 read from the data is out of range"},
        {1.0, -2.0, 1.0f, 1.0f, "The time scale -2 read from the data is out of range"},
        {NAN, 1.0, 1.0f / 3.0f, 1.0f,
         "The maximum allowed timestep nan read from the data is out of range (at most 10); 0.333333 is used."},
        {inf, 0.5, 10.0f, 0.5f, "The maximum allowed timestep inf read from the data is out of range"},
        {1e30, 2.0, 10.0f, 2.0f, "The maximum allowed timestep 1e+30 read from the data is out of range"},
        {-5.0, 1.0, 0.02f, 1.0f, nullptr}, // below the fixed step: raised to it, as the setter does
    };
    for (const Case& c : cases)
    {
        TimeManager& t = *NewTimeManager();
        FieldTransfer reader(true);
        reader.numbers = {{"Fixed Timestep", 0.02}, {"Maximum Allowed Timestep", c.maximumStep},
                          {"m_TimeScale", c.timeScale}};
        t.Transfer(reader);
        ::testing::internal::CaptureStdout();
        // CheckConsistency is not called here, so PostLoad has to repair the values by itself.
        t.PostLoad(1); // what the loader runs after the read
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(t.GetMaximumDeltaTime(), c.expectedMaximum) << c.maximumStep << " " << c.timeScale;
        EXPECT_EQ(t.GetTimeScale(), c.expectedScale) << c.maximumStep << " " << c.timeScale;
        if (c.message)
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
        else
            EXPECT_EQ(out, "");

        // The frames after the load move forwards and the fixed-step loop
        // ends, even after a long hitch.
        manager = &t;
        // Frame works through the manager member, which is why it now points at this row's object.
        // These two frames use up the first frame and the after-pause step, so the hitch below is
        // measured as an ordinary frame.
        Frame(0.0);
        Frame(0.1);
        const double before = t.GetCurTime();
        VirtualClock::Advance(600.0);
        t.Update();
        int steps = 0;
        // Counted by hand with a limit, because RunFixedSteps would hang the test if the loop
        // never ended, as it could with an infinite frame time.
        while (steps < 1000000 && t.StepFixedTime())
            steps++;
        EXPECT_LT(steps, 1000000) << c.maximumStep << " " << c.timeScale;
        EXPECT_TRUE(std::isfinite(t.GetCurTime()));
        EXPECT_GE(t.GetCurTime(), before);
        // Ten minutes of clock time may add at most maximum x scale: for the row with an infinite
        // maximum and scale 0.5 that is 10 x 0.5 = 5 s.
        EXPECT_LE(t.GetCurTime() - before, double(c.expectedMaximum * c.expectedScale) + 1e-6);
    }
}

TEST(CalcInvDeltaTime, SmallStepsInvertToOne)
{
    EXPECT_FLOAT_EQ(CalcInvDeltaTime(0.02f), 50.0f);
    // The true inverse would be 100000. Steps this small, zero and negative ones give 1 instead,
    // which avoids huge factors and a division by zero.
    EXPECT_EQ(CalcInvDeltaTime(0.00001f), 1.0f);
    EXPECT_EQ(CalcInvDeltaTime(0.0f), 1.0f);
    EXPECT_EQ(CalcInvDeltaTime(-1.0f), 1.0f);
}
