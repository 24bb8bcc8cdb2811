// The player as a user runs it, on a level whose script throws: the exception
// is logged with its managed stack trace, each script frame naming its file
// and line, and the player goes on. In a full-AOT build the same runs without
// the JIT on the modules linked into the player.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// The 1-based line of the first line of `path` that contains `text`, or 0.
int LineOf(const std::string& path, const std::string& text)
{
    std::ifstream in(path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
        if (line.find(text) != std::string::npos)
            return number;
    return 0;
}

} // namespace

TEST(PlayerScriptTrace, AScriptsExceptionIsLoggedWithFileAndLineOfEachScriptFrameAndThePlayerGoesOn)
{
    std::string error;
    const std::string bundle = MakeBundleFromDescription(SampleDescriptionWithScript("FailingScript"), &error);
    ASSERT_FALSE(bundle.empty()) << error;
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 3 -screenshot " + bundle + "/last.png", &output))
        << output;

    const std::string source = std::string(KORVA_SOURCE_DIR) + "/Tools/DataBuilder/SampleScripts/FailingScript.cs";
    const int throwLine = LineOf(source, "throw new InvalidOperationException");
    const int callLine = LineOf(source, "            Fail();");
    ASSERT_GT(throwLine, 0);
    ASSERT_GT(callLine, 0);
    EXPECT_NE(std::string::npos, output.find("InvalidOperationException: sample failure")) << output;
    // Innermost frame first, then its caller, each at its line (the console
    // copy of the entry holds them on consecutive lines).
    const std::string frames = "\nFailingScript:Fail() (at " + source + ":" + std::to_string(throwLine) +
                               ")\nFailingScript:Update() (at " + source + ":" + std::to_string(callLine) + ")\n";
    EXPECT_NE(std::string::npos, output.find(frames)) << frames << output;
    // The entry's own file and line are those of the throwing frame.
    EXPECT_NE(std::string::npos, output.find("(Filename: " + source + " Line: " + std::to_string(throwLine) + ")"))
        << output;

    // The failing frame ends the script's Update, the next frames run on.
    EXPECT_EQ(std::string::npos, output.find("FailingScript update 1\n")) << output;
    EXPECT_NE(std::string::npos, output.find("FailingScript update 2\n")) << output;
    EXPECT_NE(std::string::npos, output.find("FailingScript update 3\n")) << output;
}
