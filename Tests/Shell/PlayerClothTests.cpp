#include <gtest/gtest.h>

#include <string>

#include "Tests/Shell/ShellTestSupport.h"

// The sample level's cloth banner in the running player: a red sheet built
// by its script, pinned along its near edge to a thin post at y 6, swings
// down and hangs as a curtain. The banner's own camera, off in the sample
// run, is switched on here; it draws only the banner's layer, 120 pixels a
// unit, with x -300 at column 320 and y 0 at row 0 from the bottom. The
// level's skinned strip gets a skinned cloth in this run. The player runs
// once for the suite, long enough for the sheet to hang still.
namespace
{
const int kClothFrames = 150;

class PlayerCloth : public SharedSampleRunTest<PlayerCloth>
{
public:
    static void Run(SampleFrame& frame)
    {
        // The level's skinned strip also gets a skinned cloth here; the
        // level's main camera keeps drawing, as the strip it alone sees is
        // skinned only while drawn.
        RunSampleWithCameraOn(853, kClothFrames, frame,
                              [](std::string& description)
                              {
                                  ReplaceAll(description, "  component 133\nobject 132 Transform",
                                             "  component 133\n  component 139\nobject 132 Transform");
                                  ReplaceAll(description, "object 134 GameObject\n  m_Name = \"Strip Root Bone\"",
                                             "object 139 SkinnedCloth\nobject 134 GameObject\n  m_Name = \"Strip "
                                             "Root Bone\"");
                              },
                              true);
    }
};
} // namespace

// The script made the cloth through the managed classes: it starts level at
// the post's height and ends hanging below it with the pinned corner held.
TEST_F(PlayerCloth, TheScriptBuildsTheBannerAndItSags)
{
    EXPECT_EQ(1u, Lines("ClothProbe built 121 vertices")) << s_Frame->output;
    EXPECT_EQ(1u, Lines("ClothProbe frame 150 top 6.0 bottom below 4.5 pinned corner held")) << s_Frame->output;
    EXPECT_EQ(std::string::npos, s_Frame->output.find("Failed cooking cloth")) << s_Frame->output;
}

// The skinned strip's cloth takes the strip's skinned vertices each frame
// (the skinning pass of the cloth step hands them over): its vertices are
// the bent strip's, whose upper half lies to the left of the root bone, not
// the straight mesh's.
TEST_F(PlayerCloth, TheSkinnedStripsClothFollowsItsSkin)
{
    EXPECT_EQ(1u, Lines("ClothProbe strip cloth 6 vertices bent left True")) << s_Frame->output;
}

// The hanging curtain is drawn red below the post (y 3.5 to 5.5, x -301
// to -299); beside it and above the post only the camera's background
// shows, and nothing is drawn where the level sheet first lay edge-on.
TEST_F(PlayerCloth, TheHangingCurtainIsDrawn)
{
    const Probe probes[] = {
        {"curtain middle", 320, 540, 255, 0, 0},
        {"curtain left", 220, 600, 255, 0, 0},
        {"curtain right", 420, 480, 255, 0, 0},
        {"left of the curtain", 60, 540, 13, 13, 13},
        {"right of the curtain", 580, 540, 13, 13, 13},
        {"above the post", 320, 900, 13, 13, 13},
    };
    ExpectProbes(s_Frame->rgba, s_Frame->width, s_Frame->height, probes);
}
