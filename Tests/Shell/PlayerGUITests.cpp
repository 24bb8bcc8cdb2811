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
