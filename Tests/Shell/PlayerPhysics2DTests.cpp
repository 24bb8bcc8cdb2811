#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/Shell/ShellTestSupport.h"

// The sample level's 2D scene in the running player: a red box and a blue
// ball with 2D bodies fall onto an edge ground, the ball through a trigger
// zone. The scene's own camera, off in the sample run, is switched on here;
// it draws only the 2D scene, 120 pixels a unit with y 0 (the ground's top)
// at row 120 from the bottom. The player runs once for the suite, long
// enough for both bodies to come to rest.
namespace
{
const int kPhysics2DFrames = 120;

class PlayerPhysics2D : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Frame = new SampleFrame;
        RunSampleWithCameraOn("object 803 Camera", kPhysics2DFrames, *s_Frame);
    }
    static void TearDownTestSuite()
    {
        delete s_Frame;
        s_Frame = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_Frame->ran) << s_Frame->output;
        ASSERT_EQ(640u, s_Frame->width);
        ASSERT_EQ(960u, s_Frame->height);
    }
    static size_t Lines(const std::string& line) { return CountConsoleLines(s_Frame->output, line); }

    static SampleFrame* s_Frame;
};
SampleFrame* PlayerPhysics2D::s_Frame = nullptr;
} // namespace

// Both bodies rest on the ground, half a unit up (row 180); where the box
// started (row 720) only the camera's dark background shows; the ground
// strip lies just below y 0.
TEST_F(PlayerPhysics2D, BodiesFallAndRestOnTheEdgeGround)
{
    const Probe probes[] = {
        {"red box at rest", 200, 180, 255, 0, 0},
        {"blue ball at rest", 440, 180, 0, 0, 255},
        {"between them", 320, 180, 13, 13, 13},
        {"where the box started", 200, 720, 13, 13, 13},
        {"where the ball started", 440, 600, 13, 13, 13},
        {"the ground strip", 320, 90, 255, 255, 255},
        {"below the strip", 320, 30, 13, 13, 13},
    };
    ExpectProbes(s_Frame->rgba, s_Frame->width, s_Frame->height, probes);
}

// Each body's script receives its collision record when it lands: the
// ground's collider, no rigidbody on that side, contact points, a normal
// pointing up at the receiver, its own collider as the contacts' other
// collider and its own downward velocity. The ball passes the trigger zone:
// enter and exit reach both sides, each with the other's collider. The
// scripts' 2D rays at the start see what lies below them.
TEST_F(PlayerPhysics2D, ScriptsReceiveTheirCollisionAndTriggerMessages)
{
    EXPECT_EQ(1u, Lines("Physics2DReporter Red Box OnCollisionEnter2D Ground2D rigidbody null contacts 2 normal up "
                        "own Red Box falling"))
        << s_Frame->output;
    EXPECT_EQ(1u, Lines("Physics2DReporter Blue Ball OnCollisionEnter2D Ground2D rigidbody null contacts 1 normal up "
                        "own Blue Ball falling"))
        << s_Frame->output;
    for (const char* line :
         {"Physics2DReporter Blue Ball OnTriggerEnter2D Trigger Zone", "Physics2DReporter Trigger Zone OnTriggerEnter2D Blue Ball",
          "Physics2DReporter Blue Ball OnTriggerExit2D Trigger Zone", "Physics2DReporter Trigger Zone OnTriggerExit2D Blue Ball",
          "Physics2DReporter Red Box starts over Ground2D", "Physics2DReporter Blue Ball starts over Trigger Zone"})
        EXPECT_EQ(1u, Lines(line)) << line << "\n" << s_Frame->output;
    EXPECT_EQ(0u, Lines("Physics2DReporter Red Box OnTrigger")) << "the box never meets the trigger";
    const size_t enter = s_Frame->output.find("Blue Ball OnTriggerEnter2D");
    const size_t exit = s_Frame->output.find("Blue Ball OnTriggerExit2D");
    const size_t lands = s_Frame->output.find("Blue Ball OnCollisionEnter2D");
    EXPECT_LT(enter, exit);
    EXPECT_LT(exit, lands);
}
