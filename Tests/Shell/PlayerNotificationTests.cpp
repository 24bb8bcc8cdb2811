// The player as a user runs it, on a level whose script schedules a local
// notification that is already due: the frame delivers it to the
// application, the script reads it from the store and opens a URL, which the
// platform layer logs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Tests/Shell/ShellTestSupport.h"

TEST(PlayerNotifications, AScheduledNotificationReachesTheScriptOnTheNextFrame)
{
    std::string error;
    const std::string bundle = MakeBundleWithScript("NotificationPoster", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    std::string output;
    const int status = RunPlayer("KORVA_BUNDLE_PATH=" + bundle, "-frames 100", &output);
    EXPECT_EQ(0, status) << output;
    const size_t at = output.find("NotificationPoster: scheduled at frame ");
    ASSERT_NE(std::string::npos, at) << output;
    const int frame = std::atoi(output.c_str() + at + std::strlen("NotificationPoster: scheduled at frame "));
    const std::string received = "NotificationPoster: received \"Your turn\" at frame ";
    const size_t got = output.find(received);
    ASSERT_NE(std::string::npos, got) << output;
    // Delivered before one of the next two frames (the pump runs ahead of
    // the frame), and the single notification left the schedule.
    const int deliveredAt = std::atoi(output.c_str() + got + received.size());
    EXPECT_GT(deliveredAt, frame);
    EXPECT_LE(deliveredAt, frame + 2);
    EXPECT_NE(std::string::npos, output.find(", 0 left", got)) << output;
    EXPECT_NE(std::string::npos, output.find("open URL https://example.org/match?id=7")) << output;
}
