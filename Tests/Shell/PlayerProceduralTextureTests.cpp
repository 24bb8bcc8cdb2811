#include <gtest/gtest.h>

#include <string>

#include "Tests/Shell/ShellTestSupport.h"

// The sample level's procedurally textured box in the running player: its
// material's outputs are generated at load on the procedural worker and
// uploaded before the level counts as loaded, so the very first frame shows
// them; the box's own camera, off in the sample run, is switched on here
// and shows the box's front face over the middle of the screen (one unit
// half height: the box spans half of it), the rest black.
namespace
{
const int kProceduralFrames = 1;

class PlayerProceduralTexture : public SharedSampleRunTest<PlayerProceduralTexture>
{
public:
    static void Run(SampleFrame& frame)
    {
        // At 2048 x 2048 the generation takes longer than the start-up
        // leaves before the first frame, unless the load waits for it.
        RunSampleWithCameraOn(1702, kProceduralFrames, frame,
                              [](std::string& description)
                              { ReplaceAll(description, "[\"$outputsize\", \"\", \"\", 0, [2, 2,",
                                           "[\"$outputsize\", \"\", \"\", 0, [11, 11,"); });
    }
};
} // namespace

// The generated "solid" output holds the tint (0.2, 0.8, 0.4): neither the
// one-pixel placeholder (opaque blue) nor a missing texture (white) shows.
TEST_F(PlayerProceduralTexture, TheBoxShowsItsGeneratedOutput)
{
    const int cx = s_Frame->width / 2, cy = s_Frame->height / 2;
    const Probe probes[] = {
        {"box centre", cx, cy, 51, 204, 102},
        {"box left part", cx - s_Frame->height / 8, cy, 51, 204, 102},
        // (The frame is portrait: a probe left of the box is placed by its
        // width, 40 pixels from the frame's left edge.)
        {"left of the box", cx - s_Frame->width * 7 / 16, cy, 0, 0, 0},
        {"above the box", cx, cy + s_Frame->height * 3 / 8, 0, 0, 0},
    };
    ExpectProbes(s_Frame->rgba, s_Frame->width, s_Frame->height, probes);
    EXPECT_EQ(std::string::npos, s_Frame->output.find("Failed to pack substance")) << s_Frame->output;
}
