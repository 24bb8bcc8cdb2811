// The UI toolkit's image widgets in the running player (in the full-AOT pass
// too, with the rest of the toolkit's player suite).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Tests/Shell/ShellTestSupport.h"

// The UI toolkit's image widgets in the running player: an atlas made at run
// time is drawn through a widget panel by an orthographic UI camera (one unit
// a pixel, origin at the screen's centre), and the atlas, image widget,
// flipbook and texture widget checks the probe runs in the engine all pass.
TEST(PlayerUIToolkit, ImageWidgetsDrawThroughAPanelInThePlayer)
{
    std::string error;
    const std::string bundle = MakeBundleWithScript("ImageWidgetProbe", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string shot = bundle + "/frame.png";
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 6 -screenshot " + shot, &output)) << output;

    EXPECT_EQ(std::string::npos, output.find("ImageWidgetProbe FAILED")) << output;
    EXPECT_NE(std::string::npos, output.find("ImageWidgetProbe checks done: 34, failed: 0\n")) << output;
    // Switching the units of an atlas without a texture is refused aloud.
    EXPECT_NE(std::string::npos, output.find("UIImageAtlas: the rectangle units can only be switched")) << output;

    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(shot, rgba, width, height));
    // Pixels from the screen's centre, y up, as the probe places its
    // pictures (100 x 80 round their points).
    const int cx = int(width / 2), cy = int(height / 2);
    auto at = [&](int x, int y) { return PixelAt(rgba, width, height, unsigned(cx + x), unsigned(cy + y)); };
    auto is = [](const uint8_t* p, int r, int g, int b)
    { return std::abs(p[0] - r) <= 3 && std::abs(p[1] - g) <= 3 && std::abs(p[2] - b) <= 3; };
    struct Expectation
    {
        const char* where;
        int x, y;
        int r, g, b;
        bool shown;
    };
    const Expectation probes[] = {
        {"the plain image (red region, through a forwarding atlas)", -240, 150, 255, 0, 0, true},
        {"near the plain image's corner", -240 - 45, 150 + 35, 255, 0, 0, true},
        {"outside the plain image", -240 - 60, 150, 255, 0, 0, false},
        {"the filled left half of the green image", -25, 150, 0, 255, 0, true},
        {"the empty right half of the green image", 25, 150, 0, 255, 0, false},
        {"the swept top-right quarter of the white image", -120 + 25, -130 + 20, 255, 255, 255, true},
        {"the unswept top-left quarter", -120 - 25, -130 + 20, 255, 255, 255, false},
        {"the unswept bottom-right quarter", -120 + 25, -130 - 20, 255, 255, 255, false},
        {"the texture widget (bottom-left quarter of the texture, blue)", -240, -150, 0, 0, 255, true},
    };
    for (const Expectation& e : probes)
    {
        const uint8_t* p = at(e.x, e.y);
        EXPECT_EQ(e.shown, is(p, e.r, e.g, e.b))
            << e.where << ": pixel " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
    }
}
