#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/Shell/ShellTestSupport.h"

// The sample level's navigation area in the running player: an agent walks
// from the near end of an 8 x 12 floor round a carving wall to the far end.
// The area and its camera, off in the sample run, are switched on here; the
// camera looks straight down with +z up the screen, 80 pixels a unit, the
// floor's centre (-200, 0) at pixel (320, 480). The walker's script runs on a
// fixed clock of 30 frames a second so the walk takes the same frames on any
// machine. The player runs once for the suite.
namespace
{
const int kNavigationFrames = 150;

class PlayerNavigation : public SharedSampleRunTest<PlayerNavigation>
{
public:
    static void Run(SampleFrame& frame)
    {
        std::string description = ReadText(KORVA_SAMPLE_DESCRIPTION);
        for (const char* name : {"Navigation Camera", "Navigation Floor", "Navigation Wall", "Navigation Agent",
                                 "Navigation Agent Marker"})
        {
            const std::string off = std::string("m_Name = \"") + name + "\"\n  m_Layer = 13\n  m_IsActive = false";
            if (description.find(off) == std::string::npos)
            {
                frame.output = std::string("the sample description lacks ") + name;
                return;
            }
            ReplaceAll(description, off, std::string("m_Name = \"") + name + "\"\n  m_Layer = 13\n  m_IsActive = true");
        }
        ReplaceAll(description, "object 3018 MonoBehaviour\n  m_Script = ref 3002",
                   "object 3018 MonoBehaviour\n  m_Script = ref 3002\n  clockFramerate = 30");
        // The navigation camera clears the whole view over the level's
        // cameras beneath it, which draw nothing.
        std::string missing;
        if (!TurnLevelCamerasOff(description, &missing))
        {
            frame.output = "the sample description lacks the level camera " + missing;
            return;
        }
        RunDescriptionForLastFrame(description, kNavigationFrames, frame);
    }
};
} // namespace

// The script's destination is accepted on the baked mesh, its path turns
// round the carved wall, and it reports its arrival once; a null path is
// refused with the "(null)" exception.
TEST_F(PlayerNavigation, AgentWalksRoundTheCarvedWallAndArrives)
{
    for (const char* line :
         {"NavigationWalker goal on mesh True at (-200.0, 4.5)", "NavigationWalker null path refused: (null)",
          "NavigationWalker heads for (-200.0, 4.5): True", "NavigationWalker a new path has 0 corners, status Invalid",
          "NavigationWalker arrived at (-200.0, 4.5)"})
        EXPECT_EQ(1u, Lines(line)) << line << "\n" << s_Frame->output;
    const size_t path = s_Frame->output.find("NavigationWalker path Complete with ");
    ASSERT_NE(path, std::string::npos) << s_Frame->output;
    const int corners = std::atoi(s_Frame->output.c_str() + path + std::string("NavigationWalker path Complete with ").size());
    EXPECT_GE(corners, 3) << "the straight way is walled off";
    EXPECT_EQ(std::string::npos, s_Frame->output.find("can only be called on an active agent"))
        << "the agent was placed before its script asked anything of it\n" << s_Frame->output;
}

// At the end the red agent stands at the far end (z 4.5: row 840), the blue
// wall still lies across the middle, and the agent's start (z -4.5: row 120)
// shows the grey floor.
TEST_F(PlayerNavigation, AgentStandsAtTheGoalPastTheWall)
{
    const Probe probes[] = {
        {"agent at the goal", 320, 840, 255, 0, 0},
        {"wall in the middle", 320, 480, 0, 0, 255},
        {"wall's left end", 140, 480, 0, 0, 255},
        {"floor at the start", 320, 120, 128, 128, 128},
        {"floor beside the wall", 40, 480, 128, 128, 128},
    };
    ExpectProbes(s_Frame->rgba, s_Frame->width, s_Frame->height, probes);
}
