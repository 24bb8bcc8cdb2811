// The player as a user runs it, on a level whose script signs in to the game
// centre and loads a leaderboard: each network answer reaches the script on
// a later frame, one per frame, through the frame's deferred events.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// The frame number printed after `marker`, or -1 when it is missing.
int FrameAfter(const std::string& output, const std::string& marker)
{
    const size_t at = output.find(marker);
    if (at == std::string::npos)
        return -1;
    const size_t frame = output.find("at frame ", at);
    return frame == std::string::npos ? -1 : std::atoi(output.c_str() + frame + std::strlen("at frame "));
}
} // namespace

TEST(PlayerGameCentre, AnswersReachTheScriptOnLaterFrames)
{
    std::string error;
    const std::string bundle = MakeBundleWithScript("GameCentreProbe", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    std::string output;
    const int status = RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 100", &output);
    EXPECT_EQ(0, status) << output;
    const int asked = FrameAfter(output, "GameCentreProbe: sign-in asked");
    const int signedIn = FrameAfter(output, "GameCentreProbe: signed in True as Player");
    const int board = FrameAfter(output, "GameCentreProbe: board True loading False title weekly");
    ASSERT_GE(asked, 0) << output;
    ASSERT_GE(signedIn, 0) << output;
    ASSERT_GE(board, 0) << output;
    EXPECT_GT(signedIn, asked);
    // The board's answer comes on one frame, the script's callback on the next.
    EXPECT_GE(board, signedIn + 2);
}
