// The running player's GUI pass: a level script with OnGUI is called for the
// layout and repaint of every frame, and a touch from the input file reaches
// it as GUI events in the frame it happens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Tests/Shell/ShellTestSupport.h"

namespace
{
int CallsBefore(const std::string& output, int frame)
{
    const std::string suffix = " calls before frame " + std::to_string(frame) + "\n";
    const size_t at = output.find(suffix);
    if (at == std::string::npos)
        return -1;
    const size_t start = output.rfind("OnGUICounter: ", at);
    return start == std::string::npos ? -1 : std::atoi(output.c_str() + start + 14);
}
} // namespace

TEST(PlayerGUI, OnGUIRunsEveryFrameAndATouchBecomesGUIEvents)
{
    std::string error;
    const std::string bundle = MakeBundleWithScript("OnGUICounter", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string input = bundle + "/input.txt";
    WriteTextFile(input, "8 touch 1 began 100 100\n"
                         "9 touch 1 ended 100 100\n");
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 14 -input " + input, &output)) << output;
    EXPECT_EQ(2, CallsBefore(output, 5)) << "the last frame's layout and repaint\n" << output;
    EXPECT_EQ(4, CallsBefore(output, 8)) << "the press: one more layout and input call\n" << output;
    EXPECT_EQ(6, CallsBefore(output, 9)) << "the release and the shell's far-away release\n" << output;
    EXPECT_EQ(2, CallsBefore(output, 12)) << output;
}

// The sample level's GUI panel: a touch on its button, through the shell's
// input file, presses the button once and the level's script says so.
TEST(PlayerGUI, ATouchOnTheSampleLevelsButtonPressesIt)
{
    const std::string input = MakeTempFolder("korva-gui-panel-") + "/input.txt";
    // The button spans x 400-600 and y 40-100 from the top of the screen,
    // as the input file counts.
    WriteTextFile(input, "4 touch 1 began 500 70\n"
                         "5 touch 1 ended 500 70\n");
    std::string output;
    ASSERT_EQ(0, RunPlayer(std::string("KORVA_BUNDLE_PATH=") + KORVA_SAMPLE_BUNDLE, "-frames 8 -input " + input, &output))
        << output;
    EXPECT_NE(std::string::npos, output.find("GUIButtonPanel pressed 1\n")) << output;
    EXPECT_EQ(std::string::npos, output.find("GUIButtonPanel pressed 2\n")) << "one touch is one press\n" << output;
}

// A touch beside the button presses nothing.
TEST(PlayerGUI, ATouchBesideTheSampleLevelsButtonPressesNothing)
{
    const std::string input = MakeTempFolder("korva-gui-panel-") + "/input.txt";
    WriteTextFile(input, "4 touch 1 began 300 70\n"
                         "5 touch 1 ended 300 70\n");
    std::string output;
    ASSERT_EQ(0, RunPlayer(std::string("KORVA_BUNDLE_PATH=") + KORVA_SAMPLE_BUNDLE, "-frames 8 -input " + input, &output))
        << output;
    EXPECT_NE(std::string::npos, output.find("FrameCounter update 8")) << output;
    EXPECT_EQ(std::string::npos, output.find("GUIButtonPanel pressed")) << output;
}

namespace
{
struct Tap
{
    const char* what;
    const char* input;
    size_t presses; // the presses the panel reports
};
} // namespace

// The button fires for a press and a release on it, whichever frame the
// touch begins in (the first two frames run before any input is read), and
// never for a press that began beside it and slid onto it.
TEST(PlayerGUI, TheSampleLevelsButtonFiresOnlyForAPressThatBeganOnIt)
{
    const Tap taps[] = {
        {"a tap in the first frame", "1 touch 1 began 500 70\n3 touch 1 ended 500 70\n", 1},
        {"a tap begun and ended before the second frame", "1 touch 1 began 500 70\n2 touch 1 ended 500 70\n", 1},
        {"a tap in the fifth frame", "5 touch 1 began 500 70\n6 touch 1 ended 500 70\n", 1},
        {"a press beside the button in the first frame, slid onto it",
         "1 touch 1 began 300 70\n3 touch 1 moved 500 70\n4 touch 1 ended 500 70\n", 0},
        {"a press beside the button, slid onto it",
         "4 touch 1 began 300 70\n5 touch 1 moved 500 70\n6 touch 1 ended 500 70\n", 0},
        {"a press on the button, slid off it", "4 touch 1 began 500 70\n5 touch 1 moved 300 70\n6 touch 1 ended 300 70\n",
         0},
    };
    for (const Tap& tap : taps)
    {
        SCOPED_TRACE(tap.what);
        const std::string input = MakeTempFolder("korva-gui-panel-") + "/input.txt";
        WriteTextFile(input, tap.input);
        std::string output;
        ASSERT_EQ(0, RunPlayer(std::string("KORVA_BUNDLE_PATH=") + KORVA_SAMPLE_BUNDLE, "-frames 8 -input " + input,
                               &output))
            << output;
        EXPECT_NE(std::string::npos, output.find("FrameCounter update 8")) << output;
        EXPECT_EQ(tap.presses, CountConsoleLines(output, "GUIButtonPanel pressed ")) << output;
    }
}
