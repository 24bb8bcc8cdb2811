// Text fields drawn by the running player: a level script's text areas and
// password field, read back from a screenshot of the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/Shell/ShellTestSupport.h"

namespace
{
struct Frame
{
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;

    // The pixel at GUI coordinates (from the top left).
    const uint8_t* At(unsigned x, unsigned y) const { return &rgba[(y * width + x) * 4]; }

    // The RGB values of a block of the frame, row by row.
    std::vector<uint8_t> Block(unsigned x, unsigned y, unsigned w, unsigned h) const
    {
        std::vector<uint8_t> block;
        for (unsigned j = y; j < y + h; ++j)
            for (unsigned i = x; i < x + w; ++i)
                block.insert(block.end(), At(i, j), At(i, j) + 3);
        return block;
    }

    int Count(unsigned x, unsigned y, unsigned w, unsigned h, bool (*test)(const uint8_t*)) const
    {
        int n = 0;
        for (unsigned j = y; j < y + h; ++j)
            for (unsigned i = x; i < x + w; ++i)
                n += test(At(i, j)) ? 1 : 0;
        return n;
    }
};

bool IsWhite(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
bool IsRed(const uint8_t* p) { return p[0] > 200 && p[1] < 80 && p[2] < 80; }
} // namespace

// The focused text area draws its text through the text editor exactly as
// the unfocused one does (the cursor's colour comes from the skin's
// settings, transparent without a loaded skin). The password field draws exactly what a field showing "***" draws, and
// not what one showing "abc" draws.
TEST(PlayerTextField, FieldsDrawTheirTextTheCursorAndOnlyTheMask)
{
    if (TestPlayerIsFullAot())
        GTEST_SKIP() << "the stand-in script assembly is not compiled into the ahead-of-time player";
    std::string error;
    const std::string bundle = MakeBundleWithScript("TextFieldPanel", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    CopyFile(SHELL_PLAYER_SCRIPTS_DLL, bundle + "/Data/Managed/SampleScripts.dll");
    const std::string home = MakeTempFolder("korva-textfield-home-");
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_HOME=" + home + " KORVA_BUNDLE_PATH=" + bundle, "-frames 5", &output)) << output;
    EXPECT_NE(std::string::npos, output.find("TextFieldPanel focus area password abc")) << output;

    Frame frame;
    ASSERT_TRUE(ReadPng(home + "/Documents/textfields.png", frame.rgba, frame.width, frame.height)) << output;
    ASSERT_EQ(640u, frame.width);
    ASSERT_EQ(960u, frame.height);

    // The fields' left 70 pixels: the level's cube lies further right.
    EXPECT_GT(frame.Count(20, 180, 70, 40, IsWhite), 20) << "the unfocused area shows its text";
    // The focused area's steady red cursor: one pixel wide, a line high, at
    // the text's start (x 24, after the padding); the unfocused area has none.
    EXPECT_GE(frame.Count(22, 120, 5, 40, IsRed), 20) << "the cursor shows in the focused area";
    EXPECT_LE(frame.Count(22, 120, 5, 40, IsRed), 40) << "the cursor is one pixel wide";
    EXPECT_EQ(0, frame.Count(22, 180, 5, 40, IsRed)) << "the unfocused area draws no cursor";
    // Right of the cursor's column.
    EXPECT_EQ(frame.Block(27, 180, 63, 40), frame.Block(27, 120, 63, 40))
        << "the focused area draws its text through the editor, in the same place";

    const std::vector<uint8_t> password = frame.Block(20, 240, 70, 40);
    EXPECT_GT(frame.Count(20, 240, 70, 40, IsWhite), 10) << "the mask is drawn";
    EXPECT_EQ(frame.Block(20, 300, 70, 40), password) << "the password field draws three mask characters";
    EXPECT_NE(frame.Block(20, 360, 70, 40), password) << "and not the password";
}
