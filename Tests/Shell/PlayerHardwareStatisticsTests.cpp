// The player as installed runs twice with a statistics endpoint on a
// loopback server: the report arrives once; a batch run sends none.
#include <gtest/gtest.h>

#include <string>

#include "Tests/Shell/ShellTestSupport.h"
#include "Tools/LoopbackHttp/LoopbackHttpServer.h"

TEST(PlayerHardwareStatistics, TheReportIsSentOncePerInstallationAndNeverInBatchRuns)
{
    std::string error;
    const std::string bundle = MakeSmallBundleWithScript("FrameCounter", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    LoopbackHttp::Server server;
    server.Route("/HWStats.cgi", [](const LoopbackHttp::Request&, LoopbackHttp::Response& r) { r.Send(200, ""); });
    // The endpoint line is appended to the sample's own Info.plist text, and needs the server up
    // first because its port goes into the address.
    WriteTextFile(bundle + "/Info.plist", ReadText(std::string(KORVA_SAMPLE_BUNDLE) + "/Info.plist") +
                                              "KorvaStatisticsEndpoint = http://127.0.0.1:" +
                                              std::to_string(server.Port()) + "\n");

    const std::string home = MakeTempFolder("korva-stats-home");
    const std::string environment = "KORVA_HOME=" + home + " KORVA_BUNDLE_PATH=" + bundle;
    std::string output;
    // Both runs share one KORVA_HOME, so the second starts with whatever the first left there.
    for (int run = 0; run < 2; ++run)
        ASSERT_EQ(0, RunPlayer(environment, "-frames 300", &output)) << output;
    std::vector<LoopbackHttp::Request> seen = server.Received();
    // An ASSERT, since the checks below index seen[0].
    ASSERT_EQ(1u, seen.size()) << output;
    EXPECT_EQ("POST", seen[0].method);
    EXPECT_EQ("application/x-www-form-urlencoded", seen[0].Header("content-type"));
    // Position 0 means the body begins with this field, not merely contains it.
    EXPECT_EQ(0u, seen[0].body.find("os="));
    EXPECT_NE(std::string::npos, seen[0].body.find("&platform=8&flags="));

    // A fresh home: in the one used above a report has already gone out, so silence there would
    // prove nothing about -batchmode.
    const std::string batchHome = MakeTempFolder("korva-stats-batch");
    ASSERT_EQ(0, RunPlayer("KORVA_HOME=" + batchHome + " KORVA_BUNDLE_PATH=" + bundle, "-batchmode -frames 300",
                           &output))
        << output;
    // Still the one request from the first two runs.
    EXPECT_EQ(1u, server.Received().size());
}
