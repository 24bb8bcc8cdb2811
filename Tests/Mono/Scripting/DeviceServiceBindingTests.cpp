#include <gtest/gtest.h>

#include "Classes/AdService.h"
#include "Classes/GameCenterService.h"
#include "Classes/PlayerStartup.h"
#include "Platform/Application/RunLoop.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"

using namespace ScriptComponentFixture;

namespace
{
std::string Trace()
{
    return CallStaticString("DeviceServiceProbes", "Take");
}

// One frame's delivery of deferred platform events.
void Frame()
{
    DeliverDeferredPlatformEvents();
}
} // namespace

// Without the service the platform answers at once; nothing is queued.
TEST(DeviceServiceBindings, WithoutGameCentreTheAnswersComeAtOnce)
{
    ResetGameCenterService();
    GameCenterConfiguration none;
    none.available = false;
    SetGameCenterConfiguration(none);
    CallStatic("DeviceServiceProbes", "Authenticate");
    EXPECT_EQ("auth:False:", Trace());
    CallStatic("DeviceServiceProbes", "LoadFriendsAndReport");
    // The friends are refused at once, the score without sign-in too.
    EXPECT_EQ("friends:False: score:False", Trace());
    EXPECT_EQ(0u, GetPendingGameCenterAnswerCount());
    EXPECT_EQ("False|", CallStaticString("DeviceServiceProbes", "Signed"));
    ResetGameCenterService();
}

// The network's answers reach the scripts' callbacks on the main thread,
// one per frame, in the order asked.
TEST(DeviceServiceBindings, GameCentreAnswersArriveOnePerFrame)
{
    ResetGameCenterService();
    GameCenterConfiguration configuration;
    configuration.localPlayer = {"Ria", "G:42", false, false};
    configuration.friends = {{"Ola", "G:7", false, false}, {"Kai", "G:8", false, false}};
    SetGameCenterConfiguration(configuration);
    CallStatic("DeviceServiceProbes", "Authenticate");
    EXPECT_EQ("", Trace());
    Frame();
    EXPECT_EQ("auth:True:Ria", Trace());
    EXPECT_EQ("True|G:42", CallStaticString("DeviceServiceProbes", "Signed"));
    // Signed in: a second sign-in answers at once.
    CallStatic("DeviceServiceProbes", "Authenticate");
    EXPECT_EQ("auth:True:Ria", Trace());

    CallStatic("DeviceServiceProbes", "LoadFriendsAndReport");
    EXPECT_EQ(2u, GetPendingGameCenterAnswerCount());
    Frame();
    EXPECT_EQ("friends:True:Ola*Kai*", Trace());
    Frame();
    EXPECT_EQ("score:True", Trace());
    Frame();
    EXPECT_EQ("", Trace());
    ASSERT_FALSE(GetGameCenterRequests().empty());
    EXPECT_EQ("score weekly 1234567890123", GetGameCenterRequests().back());
    ResetGameCenterService();
}

// A banner's ad arrives on a later run-loop turn (the running player shows
// its event reaching scripts); moving it keeps it centred horizontally, and
// the script's layout stays what the script last set.
TEST(DeviceServiceBindings, BannerLoadsLaterAndMovesCentred)
{
    CallStatic("DeviceServiceProbes", "CreateBanner");
    EXPECT_EQ("False", CallStaticString("DeviceServiceProbes", "BannerLoaded"));
    RunLoop::Main().RunDeferredCalls();
    EXPECT_EQ("True", CallStaticString("DeviceServiceProbes", "BannerLoaded"));
    EXPECT_EQ("0,0,1|Bottom|FalseTrue", CallStaticString("DeviceServiceProbes", "MoveBanner"));
}

// This machine is no tablet: no interstitial, and its calls accept the zero
// handle and do nothing.
TEST(DeviceServiceBindings, InterstitialsAreUnavailableOffTablets)
{
    EXPECT_EQ("False|False", CallStaticString("DeviceServiceProbes", "Interstitial"));
}
