// The running player's pointer messages: a touch from the input file on the
// sample level's pointer pad (a screen-space texture the main camera's GUI
// layer finds) reaches the pad's script as enter, over, press, drag, click
// and release in the frames the touch happens, and a touch elsewhere makes
// the pointer leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/Shell/ShellTestSupport.h"

namespace
{
std::vector<std::string> PointerLines(const std::string& output)
{
    std::vector<std::string> lines;
    // Each log line also appears after the process's name: only lines that
    // begin with the script's name count.
    const std::string prefix = "\nPointerWatcher ";
    for (size_t at = output.find(prefix); at != std::string::npos; at = output.find(prefix, at + 1))
    {
        const size_t start = at + prefix.size();
        const std::string line = output.substr(start, output.find('\n', start) - start);
        if (line.compare(0, 5, "hover") != 0)
            lines.push_back(line);
    }
    return lines;
}
} // namespace

TEST(PlayerMouseEvents, ATouchOnThePointerPadReachesItsScript)
{
    const std::string input = MakeTempFolder("korva-pointer-pad-") + "/input.txt";
    // The pad spans x 504-584 and y 824-904 from the top of the 640 x 960
    // screen, as the input file counts.
    WriteTextFile(input, "4 touch 1 began 544 864\n"
                         "6 touch 1 ended 544 864\n"
                         "8 touch 2 began 100 100\n"
                         "9 touch 2 ended 100 100\n");
    std::string output;
    ASSERT_EQ(0, RunPlayer(std::string("KORVA_BUNDLE_PATH=") + KORVA_SAMPLE_BUNDLE, "-frames 10 -input " + input, &output))
        << output;
    // Pressed in the frame the pointer arrives (button messages come before
    // the hover ones), dragged while held, clicked before the release.
    EXPECT_EQ((std::vector<std::string>{"pressed 4", "entered 4", "dragged 5", "clicked 6", "released 6", "left 8"}),
              PointerLines(output))
        << output;
    EXPECT_NE(std::string::npos, output.find("PointerWatcher hover 7\n")) << output;
    EXPECT_EQ(std::string::npos, output.find("PointerWatcher hover 8\n")) << output;
}
