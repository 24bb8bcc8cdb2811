// The social front over the offline provider, run through the real runtime:
// every answer reaches its callback on the calling thread before the
// request returns.
#include <gtest/gtest.h>

#include <string>

#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

namespace
{
std::string Probe(const char* method)
{
    return CallStaticString("SocialProbes", method);
}
} // namespace

TEST(SocialBindings, TheRecordsStartWithTheirDefaults)
{
    EXPECT_EQ("1,10|2|0|0|0|-1:''|-1:''|-1|TrueFalseFalse|32,0", Probe("Records"));
}

// One provider through a whole session, in order: the offline local user is
// shared by the process, so the steps build on each other.
TEST(SocialBindings, TheOfflineProviderAnswersAtOnceAfterSignIn)
{
    EXPECT_EQ("OfflineSocialPlatform", Probe("Install"));
    {
        LogCapture log;
        EXPECT_EQ("[]|False", Probe("BeforeSignIn"));
        EXPECT_NE(std::string::npos, log.Text().find("not signed in")) << log.Text();
    }
    // The dummy image is grey (128 of 255) on row and column 0, white where
    // x & y > 0.
    EXPECT_EQ("auth:True friends:True:3|True|1000|32x32|0.5019608,1", Probe("SignIn"));
    {
        LogCapture log;
        EXPECT_EQ("ranked:300:1,255:2,55:3,10:4 report:True ranked:300:2,255:3,55:4,10:5,400:1 report:False missing:0",
                  Probe("Scores"));
        EXPECT_NE(std::string::npos, log.Text().find("no.board")) << log.Text();
    }
    // The sample board's copy carries the local user's 400; a board of an
    // unknown id is still answered, without a local score.
    EXPECT_EQ("board:True other:True|Sample Board|5|400:1000|-1|False", Probe("Board"));
    // 99.9 after 100 leaves the completed entry and appends a second one;
    // equal progress updates the same entry.
    EXPECT_EQ("first:True again:True deck:True deck:True unknown:False loaded:3|"
              "sample.first=100+ sample.first=99.9- sample.deck=50-",
              Probe("Progress"));
    EXPECT_EQ("1:Fredrik|1:False", Probe("Users"));
    EXPECT_EQ("6|6", Probe("SignInAgain"));
    EXPECT_EQ("True", Probe("ProviderReset"));
}
