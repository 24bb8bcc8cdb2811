#include <gtest/gtest.h>

#include <string>

#include "Tests/Shell/ShellTestSupport.h"

// The sample level's animated character in the running player: an Animator
// plays the chain rig through the sample character's controller. Its own
// orthographic camera, off in the sample run, is switched on here: 240
// pixels a unit round (499.5, 0.5), so the rest pose's Bone2 (500, 1) is at
// pixel (440, 600) and the swung one (499, 0) at (200, 360); Bone1's red
// square at (500, 0) stays at (440, 360). Two runs: one ends inside the
// one-second "Idle" state, the other long after the exit-time transition
// to "Swing".
namespace
{
const int kIdleFrames = 20;
const int kSwingFrames = 150;
const int kCharacterCamera = 2411;

class PlayerAnimator : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Idle = new SampleFrame;
        s_Swing = new SampleFrame;
        RunSampleWithCameraOn(kCharacterCamera, kIdleFrames, *s_Idle);
        RunSampleWithCameraOn(kCharacterCamera, kSwingFrames, *s_Swing);
    }
    static void TearDownTestSuite()
    {
        delete s_Idle;
        delete s_Swing;
        s_Idle = s_Swing = nullptr;
    }
    void SetUp() override
    {
        for (SampleFrame* frame : {s_Idle, s_Swing})
        {
            ASSERT_TRUE(frame->ran) << frame->output;
            ASSERT_EQ(640u, frame->width);
            ASSERT_EQ(960u, frame->height);
        }
    }
    static SampleFrame* s_Idle;
    static SampleFrame* s_Swing;
};
SampleFrame* PlayerAnimator::s_Idle = nullptr;
SampleFrame* PlayerAnimator::s_Swing = nullptr;

TEST_F(PlayerAnimator, TheIdlePoseHoldsBone2AboveBone1)
{
    const Probe probes[] = {
        {"Bone1", 440, 360, 255, 0, 0},
        {"Bone2 up Bone1", 440, 600, 0, 0, 255},
        {"no Bone2 to the left", 200, 360, 13, 13, 13},
    };
    ExpectProbes(s_Idle->rgba, s_Idle->width, s_Idle->height, probes);
}

TEST_F(PlayerAnimator, TheSwingStateTurnsBone1AQuarterTurn)
{
    const Probe probes[] = {
        {"Bone1", 440, 360, 255, 0, 0},
        {"Bone2 swung to the left", 200, 360, 0, 0, 255},
        {"no Bone2 above", 440, 600, 13, 13, 13},
    };
    ExpectProbes(s_Swing->rgba, s_Swing->width, s_Swing->height, probes);
}

// The animator plays without complaint: no error from binding or from the
// evaluation in either run.
TEST_F(PlayerAnimator, TheCharacterBindsWithoutErrors)
{
    for (SampleFrame* frame : {s_Idle, s_Swing})
        EXPECT_EQ(std::string::npos, frame->output.find("could not bind")) << frame->output;
}
} // namespace
