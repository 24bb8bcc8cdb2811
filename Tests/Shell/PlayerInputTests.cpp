// The player as a user runs it, fed by a scripted input file: the level's
// script reads keys, an axis, touches and acceleration through the scripting
// API and prints them, and escape ends the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Tests/Shell/ShellTestSupport.h"

TEST(PlayerInput, TheScriptReadsTheInputFileThroughTheScriptingApi)
{
    std::string error;
    const std::string bundle = MakeBundleWithScript("InputReader", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string input = bundle + "/input.txt";
    WriteTextFile(input, "3 key space down\n"
                         "4 key space up\n"
                         "5 key right down\n"
                         "6 key right up\n"
                         "8 touch 1 began 320 480\n"
                         "9 touch 1 ended 320 480\n"
                         "10 accel 0 0 -1\n"
                         "12 key escape down\n");
    std::string output;
    const int status = RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 40 -input " + input, &output);
    EXPECT_EQ(0, status) << output;
    EXPECT_EQ(1u, CountConsoleLines(output, "InputReader: space down in frame 3, jump True\n")) << output;
    EXPECT_EQ(1u, CountConsoleLines(output, "InputReader: space up in frame 4\n")) << output;
    // The axis moves while right is held and goes back to rest after it is
    // released (the finger's slot is its id).
    EXPECT_EQ(1u, CountConsoleLines(output, "InputReader: horizontal 0.10 in frame 5\n")) << output;
    EXPECT_EQ(std::string::npos, output.find("horizontal 0.00")) << output;
    EXPECT_NE(std::string::npos, output.find("InputReader: touch 0 Began at (320, 480) in frame 8\n")) << output;
    EXPECT_NE(std::string::npos, output.find("InputReader: touch 0 Ended at (320, 480) in frame 9\n")) << output;
    EXPECT_NE(std::string::npos, output.find("InputReader: older touch 0 Began in frame 8\n")) << output;
    EXPECT_NE(std::string::npos, output.find("InputReader: acceleration -1 in frame 10\n")) << output;
    EXPECT_EQ(1u, CountConsoleLines(output, "InputReader: escape, quitting in frame 12\n")) << output;
    EXPECT_EQ(std::string::npos, output.find("in frame 13")) << output;
}

namespace
{
int FrameOf(const std::string& output, const std::string& what)
{
    const std::string prefix = "\nDeviceServiceWatcher: " + what;
    const size_t at = output.find(prefix);
    if (at == std::string::npos)
        return -1;
    const size_t frame = output.find(" in frame ", at);
    return frame == std::string::npos ? -1 : std::atoi(output.c_str() + frame + 10);
}
} // namespace

// Game-centre answers and the banner's event reach the script on the main
// thread through the frame's deferred events: the sign-in in the frame's
// delivery step after the request (Start runs earlier in the same frame),
// then the friends and the score one frame apart.
TEST(PlayerInput, GameCentreAndAdAnswersReachTheScriptOnePerFrame)
{
    std::string error;
    const std::string bundle = MakeBundleWithScript("DeviceServiceWatcher", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    std::string output;
    EXPECT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 40", &output)) << output;
    const int asked = FrameOf(output, "asking");
    const int signedIn = FrameOf(output, "signed in True as Player");
    const int friends = FrameOf(output, "friends True 0");
    const int score = FrameOf(output, "score True");
    const int banner = FrameOf(output, "banner loaded True");
    ASSERT_GE(asked, 0) << output;
    EXPECT_GE(signedIn, asked) << output;
    EXPECT_LT(output.find("DeviceServiceWatcher: asking"), output.find("DeviceServiceWatcher: signed in")) << output;
    // The friends' records come with the network's answer (the frame after
    // sign-in); the score's answer takes the next frame and the friends'
    // callback the one after.
    EXPECT_EQ(signedIn + 2, score) << output;
    EXPECT_EQ(score + 1, friends) << output;
    EXPECT_GT(banner, asked) << output;
    EXPECT_EQ(std::string::npos, output.find("on another thread")) << output;
    EXPECT_EQ(1u, CountConsoleLines(output, "DeviceServiceWatcher: banner loaded True")) << output;
}
