// The default GUI skin on the running player: the sample level with its
// frame counter's script swapped for the skin showcase (GUISkinShowcase in
// the sample scripts), read back from the last frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// The default skin's button images: a 3-pixel frame round a fill per state.
const int kFrame[3] = {38, 43, 56};
const int kNormalFill[3] = {77, 92, 122};
const int kHoverFill[3] = {102, 122, 163};
const int kActiveFill[3] = {51, 66, 97};
const int kBlack[3] = {0, 0, 0};

class ShowcaseFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        const std::string bundle = MakeBundleWithScript("GUISkinShowcase", &error);
        ASSERT_FALSE(bundle.empty()) << error;
        const std::string shot = MakeTempFolder("korva-skin-shot-") + "/last.png";
        std::string output;
        ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 3 -screenshot " + shot, &output)) << output;
        EXPECT_EQ(std::string::npos, output.find("default GUI skin could not be loaded")) << output;
        // GUI.skin, never set, is the built-in skin with every stored field
        // read back: the font, the styles and, after them, the settings (the
        // custom styles are not stored: the constructor's one empty entry).
        EXPECT_NE(std::string::npos, output.find("GUISkinShowcase skin 'GameSkin' font 'Arial.ttf' button 'button' "
                                                 "border 6 thumb True custom 1 selection 0.4 flash 2\n"))
            << output;
        ASSERT_TRUE(ReadPng(shot, rgba, width, height));
        ASSERT_EQ(640u, width);
        ASSERT_EQ(960u, height);
    }

    // A probe at GUI coordinates (y from the top of the screen).
    Probe At(const char* where, unsigned x, unsigned guiY, const int (&colour)[3]) const
    {
        return Probe{where, x, height - 1 - guiY, colour[0], colour[1], colour[2]};
    }

    // Pixels of a GUI-coordinate band that are not the black backdrop.
    int LitPixels(unsigned x0, unsigned x1, unsigned y0, unsigned y1) const
    {
        int lit = 0;
        for (unsigned x = x0; x < x1; ++x)
            for (unsigned y = y0; y < y1; ++y)
            {
                const uint8_t* p = PixelAt(rgba, width, height, x, height - 1 - y);
                lit += (p[0] > 24 || p[1] > 24 || p[2] > 24) ? 1 : 0;
            }
        return lit;
    }

    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
};
} // namespace

// Each state draws its own image, and the frame keeps its 3 pixels whether
// the button is 300 or 40 pixels wide: only the middle stretches.
TEST_F(ShowcaseFrame, ButtonStatesDrawTheirOwnImagesAndTheFrameKeepsItsWidth)
{
    const Probe probes[] = {
        At("wide normal button: middle", 170, 225, kNormalFill),
        At("wide normal button: left frame", 21, 225, kFrame),
        At("wide normal button: just inside the left frame", 23, 225, kNormalFill),
        At("wide normal button: right frame", 318, 225, kFrame),
        At("wide normal button: just inside the right frame", 316, 225, kNormalFill),
        At("wide normal button: top frame", 170, 201, kFrame),
        At("wide normal button: just below the top frame", 170, 203, kNormalFill),
        At("narrow button: left frame", 341, 225, kFrame),
        At("narrow button: just inside the left frame", 343, 225, kNormalFill),
        At("narrow button: just inside the right frame", 376, 225, kNormalFill),
        At("narrow button: right frame", 378, 225, kFrame),
        At("between the buttons: the backdrop", 330, 225, kBlack),
        At("hover button: middle", 170, 285, kHoverFill),
        At("hover button: left frame", 21, 285, kFrame),
        At("active button: middle", 170, 345, kActiveFill),
        At("active button: just inside the left frame", 23, 345, kActiveFill),
    };
    ExpectProbes(rgba, width, height, probes);
}

// A group 60 pixels wide cuts its label's text at its right edge, and a
// scroll view 150 x 100 shows only its part of a 400 x 400 button.
TEST_F(ShowcaseFrame, GroupsAndScrollViewsClipTheirContentsOnScreen)
{
    EXPECT_GT(LitPixels(20, 80, 400, 440), 20) << "the label's glyphs inside the group";
    EXPECT_EQ(0, LitPixels(80, 320, 400, 440)) << "nothing of the label right of the group";
    const Probe probes[] = {
        At("scroll view: its button's frame", 21, 490, kFrame),
        At("scroll view: its button's middle", 60, 520, kNormalFill),
        At("right of the scroll view, where the button would reach", 250, 530, kBlack),
        At("below the scroll view, where the button would reach", 60, 650, kBlack),
    };
    ExpectProbes(rgba, width, height, probes);
    EXPECT_EQ(0, LitPixels(175, 430, 480, 580)) << "nothing of the button right of the scroll view";
    // (The level's corner marker draws its green square at x 100-140, y
    // 620-660, over the frame.)
    EXPECT_EQ(0, LitPixels(20, 95, 585, 690)) << "nothing of the button below the scroll view";
}

// Two overlapping windows: the first declared is brought to the front and
// covers the other where they overlap; both cover a plain box declared after
// them, and each cuts its box (larger than the window) at its own edges.
TEST_F(ShowcaseFrame, WindowsDrawInTheirOrderOverThePlainControlsAndClipToTheirRects)
{
    const int kRed[3] = {255, 0, 0}, kGreen[3] = {0, 255, 0}, kBlue[3] = {0, 0, 255};
    const Probe probes[] = {
        At("the front window alone", 420, 320, kRed),
        At("where the windows overlap", 500, 360, kRed),
        At("where both windows and the box overlap", 500, 390, kRed),
        At("the back window alone", 580, 360, kGreen),
        At("the back window over the box", 580, 420, kGreen),
        At("the box left of the back window, below the front one", 430, 420, kBlue),
        At("the box right of the back window", 610, 420, kBlue),
        At("the box below the back window", 500, 455, kBlue),
        At("right of the front window, above the back one", 570, 320, kBlack),
        At("below the front window, left of the box", 410, 430, kBlack),
    };
    ExpectProbes(rgba, width, height, probes);
}
