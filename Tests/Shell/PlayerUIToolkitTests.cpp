// The UI toolkit's core in the running player: the widget, panel, batch
// renderer, toolbox, overlay and real-time suites of the probe script pass,
// and a panel of two materials clipped to a 200-unit square before an
// orthographic UI camera (one world unit per pixel, the origin at the
// screen's centre) shows each clip mode in the frame: a red quad 400 by 100
// at the centre and a green one 60 by 20 below it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Tests/Shell/ShellTestSupport.h"

namespace
{
struct UIFrame
{
    std::string output;
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
};

// Runs the probe with the panel's clip mode; false (with the reason) when
// the run or its screenshot fails.
::testing::AssertionResult RunProbe(int clipMode, UIFrame& frame)
{
    std::string error;
    const std::string bundle = MakeBundleWithScript("UIToolkitProbe", &error);
    if (bundle.empty())
        return ::testing::AssertionFailure() << error;
    const std::string home = MakeTempFolder("korva-ui-home-");
    const std::string shot = bundle + "/frame.png";
    const int status = RunPlayer("KORVA_HOME=" + home + " KORVA_BUNDLE_PATH=" + bundle +
                                     " KORVA_UI_PROBE_CLIP=" + std::to_string(clipMode),
                                 "-frames 6 -screenshot " + shot, &frame.output);
    if (status != 0)
        return ::testing::AssertionFailure() << "exit " << status << "\n" << frame.output;
    if (!ReadPng(shot, frame.rgba, frame.width, frame.height))
        return ::testing::AssertionFailure() << "no screenshot\n" << frame.output;
    return ::testing::AssertionSuccess();
}

// The pixel at (dx, dy) from the screen's centre, y upwards.
const uint8_t* At(const UIFrame& frame, int dx, int dy)
{
    return PixelAt(frame.rgba, frame.width, frame.height, frame.width / 2 + dx, frame.height / 2 + dy);
}

struct Expect
{
    const char* where;
    int dx, dy;
    int rMin, rMax, gMin, gMax;
};

void ExpectPixels(const UIFrame& frame, const std::vector<Expect>& expects)
{
    for (const Expect& e : expects)
    {
        const uint8_t* p = At(frame, e.dx, e.dy);
        EXPECT_TRUE(p[0] >= e.rMin && p[0] <= e.rMax && p[1] >= e.gMin && p[1] <= e.gMax && p[2] < 10)
            << e.where << ": (" << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2]) << ")";
    }
}
} // namespace

TEST(PlayerUIToolkit, TheCoreSuitesPassAndAnUnclippedPanelDrawsBothMaterials)
{
    UIFrame frame;
    ASSERT_TRUE(RunProbe(0, frame));
    const std::string& out = frame.output;
    EXPECT_EQ(std::string::npos, out.find("UIToolkitProbe FAILED")) << out;
    const size_t summary = out.find("UIToolkitProbe suites: ");
    ASSERT_NE(std::string::npos, summary) << out;
    EXPECT_NE(std::string::npos, out.find(" passed, 0 failed", summary)) << out;
    EXPECT_GT(std::atoi(out.c_str() + summary + 23), 100) << "the suites ran their checks\n" << out;
    // The batch limit and the whole-quad rule are logged with the count.
    EXPECT_NE(std::string::npos, out.find("too many vertices for one draw call (the limit is 64996); vertices: 65000"))
        << out;
    EXPECT_NE(std::string::npos, out.find("not whole quads); vertices: 6")) << out;
    // Two materials: two batch renderers, each one mesh renderer with one
    // material, so two draw calls.
    EXPECT_NE(std::string::npos, out.find("UIToolkitProbe screen batches 2, single-material renderers 2")) << out;
    EXPECT_EQ(std::string::npos, out.find("UIToolkitProbe clip material")) << "no clip copy without clipping\n" << out;

    ExpectPixels(frame, {{"centre", 0, 0, 240, 255, 0, 10},
                         {"inside the clip square", 95, 0, 240, 255, 0, 10},
                         {"beyond the clip square, unclipped", 150, 0, 240, 255, 0, 10},
                         {"past the red quad's end", 250, 0, 0, 10, 0, 10},
                         {"the second material's quad", 0, -80, 0, 10, 240, 255}});
}

TEST(PlayerUIToolkit, HardAndSoftClippingShowInTheFrame)
{
    UIFrame hard;
    ASSERT_TRUE(RunProbe(1, hard));
    EXPECT_EQ(std::string::npos, hard.output.find("UIToolkitProbe FAILED")) << hard.output;
    // The clip rectangle (centre 0, half sizes 100) reaches the clip copy.
    EXPECT_NE(std::string::npos,
              hard.output.find("UIToolkitProbe clip material UI/Unlit Vertex Colour (Hard Clip) scale 0.01"))
        << hard.output;
    ExpectPixels(hard, {{"centre", 0, 0, 240, 255, 0, 10},
                        {"just inside the edge", 95, 0, 240, 255, 0, 10},
                        {"just outside the edge", 105, 0, 0, 10, 0, 10},
                        {"well outside", 150, 0, 0, 10, 0, 10},
                        {"left, outside", -150, 0, 0, 10, 0, 10},
                        {"the second material inside", 0, -80, 0, 10, 240, 255}});

    UIFrame soft;
    ASSERT_TRUE(RunProbe(3, soft));
    EXPECT_NE(std::string::npos,
              soft.output.find(
                  "UIToolkitProbe clip material UI/Unlit Vertex Colour (Soft Clip) scale 0.01 offset 0 sharpness 2.5"))
        << soft.output;
    // The soft edge is 40 units: full colour up to 60 from the centre, then a
    // fade to nothing at 100 (an eighth of the colour at 95).
    ExpectPixels(soft, {{"centre", 0, 0, 240, 255, 0, 10},
                        {"before the soft edge", 50, 0, 240, 255, 0, 10},
                        {"in the soft edge", 80, 0, 110, 145, 0, 10},
                        {"near the edge", 95, 0, 20, 45, 0, 10},
                        {"outside", 150, 0, 0, 10, 0, 10},
                        {"the second material half faded", 0, -80, 0, 10, 110, 145}});
}

// The toolkit's motion, layout and tick boxes in the running player: the
// update manager's order, the tweens' delay and pass boundaries and the
// springs on a virtual clock, the animation driver over a test playback,
// grid and table layouts, the screen scaler at 240, 768 and 2048 pixels,
// the anchor and area fitter, a radio group's announcements in order, and
// real-time tweens and delayed destroys moving while the time scale is 0.
TEST(PlayerUIToolkit, MotionLayoutAndTickBoxSuitesPass)
{
    std::string error;
    const std::string bundle = MakeBundleWithScript("UIMotionProbe", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 12", &output)) << output;
    EXPECT_EQ(std::string::npos, output.find("UIMotionProbe FAILED")) << output;
    const size_t summary = output.find("UIMotionProbe suites: ");
    ASSERT_NE(std::string::npos, summary) << output;
    EXPECT_NE(std::string::npos, output.find(" passed, 0 failed", summary)) << output;
    EXPECT_GT(std::atoi(output.c_str() + summary + 22), 100) << "the suites ran their checks\n" << output;
    // The volume tween without an audio source says so in the log (the
    // probe counts that it does so once).
    EXPECT_NE(std::string::npos, output.find("UIVolumeTween: the object has no audio source to fade")) << output;
}
