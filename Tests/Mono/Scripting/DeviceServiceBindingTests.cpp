#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Classes/AdService.h"
#include "Classes/GameCenterService.h"
#include "Classes/PlayerStartup.h"
#include "Classes/PluginEntryPoints.h"
#include "Platform/Application/RunLoop.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PlatformObject.h"
#include "Runtime/Core/Cursor/CursorRegistry.h"
#include "Runtime/Textures/Texture.h"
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

// What the scripts heard in each of `count` frames, frame by frame.
std::string Frames(int count)
{
    std::string heard;
    for (int i = 0; i < count; ++i)
    {
        Frame();
        heard += (i ? " | " : "") + Trace();
    }
    return heard;
}

GameCenterScore MakeScore(const char* player, int64_t value, int rank, int64_t date)
{
    GameCenterScore score;
    score.category = "weekly";
    score.playerID = player;
    score.value = value;
    score.rank = rank;
    score.date = date;
    return score;
}

// A signed-in player with one friend, two achievements (half of the first
// done) and a weekly board of four scores; the local player's needs more
// than 32 bits.
void SignInWithAchievementsAndScores()
{
    ResetGameCenterService();
    GameCenterConfiguration configuration;
    configuration.localPlayer = {"Ria", "G:42", false, false};
    configuration.friends = {{"Ola", "G:7", false, false}};
    configuration.achievementDescriptions = {{"first", "First", "done", "not yet", false, 10},
                                             {"second", "Second", "done", "not yet", true, 20}};
    GameCenterAchievement half;
    half.identifier = "first";
    half.percentCompleted = 50;
    half.lastReportedDate = 86400;
    configuration.achievements = {half};
    configuration.scores = {MakeScore("G:42", 3000000000LL, 3, 0), MakeScore("G:7", 5000, 1, 86400),
                            MakeScore("G:8", 4000, 2, 0), MakeScore("G:9", 10, 4, 0)};
    SetGameCenterConfiguration(configuration);
    CallStatic("DeviceServiceProbes", "Authenticate");
    Frame();
    ASSERT_EQ("auth:True:Ria", Trace());
}

uint32_t DeviceIDOfTexture(Object* object)
{
    Texture* texture = CastToClass<Texture>(object);
    return texture ? texture->GetTextureID() : 0;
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

    // The friends' records come with the network's answer, the script's
    // callback on a later frame.
    CallStatic("DeviceServiceProbes", "LoadFriendsAndReport");
    EXPECT_EQ(2u, GetPendingGameCenterAnswerCount());
    EXPECT_EQ(" | score:True | friends:True:Ola*Kai* | ", Frames(4));
    ASSERT_FALSE(GetGameCenterRequests().empty());
    EXPECT_EQ("score weekly 1234567890123", GetGameCenterRequests().back());
    ResetGameCenterService();
}

// The queue takes answers from any thread, delivers the oldest once a
// frame, and an answer that queues another leaves it for a later frame
// instead of blocking on the queue's lock.
TEST(DeviceServiceBindings, GameCentreQueueTakesAnswersFromAnyThreadAndAnswersMayQueueMore)
{
    ResetGameCenterService();
    std::vector<std::string> ran;
    std::thread worker([&ran] {
        for (int i = 0; i < 3; ++i)
            GameCenterCallbackQueue::Push([&ran, i] { ran.push_back("worker " + std::to_string(i)); });
    });
    worker.join();
    GameCenterCallbackQueue::Push([&ran] {
        ran.push_back("main");
        GameCenterCallbackQueue::Push([&ran] { ran.push_back("queued by main"); });
    });
    EXPECT_EQ(4u, GetPendingGameCenterAnswerCount());
    for (int frame = 0; frame < 4; ++frame)
        GameCenterCallbackQueue::DispatchOne();
    EXPECT_EQ((std::vector<std::string>{"worker 0", "worker 1", "worker 2", "main"}), ran);
    EXPECT_EQ(1u, GetPendingGameCenterAnswerCount());
    GameCenterCallbackQueue::DispatchOne();
    EXPECT_EQ("queued by main", ran.back());
    GameCenterCallbackQueue::DispatchOne();
    EXPECT_EQ(5u, ran.size()) << "an empty queue runs nothing";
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

// Descriptions, achievements, progress, the top score and a reset reach the
// scripts one per frame; progress not above the cached value is refused;
// dates and a score beyond 32 bits convert back unchanged.
TEST(DeviceServiceBindings, AchievementsAndScoresArriveOnePerFrame)
{
    SignInWithAchievementsAndScores();
    CallStatic("DeviceServiceProbes", "LoadAchievementsAndScores");
    EXPECT_EQ(" | achievements:first:50:False:1970-01-02; | progress:False | top:G:7=5000@1/1970-01-02; | "
              "descriptions:first:First:10:False;second:Second:20:True;",
              Frames(5));
    CallStatic("DeviceServiceProbes", "ProgressAndReset");
    EXPECT_EQ("progress:True | reset:True", Frames(2));
    EXPECT_EQ("76x76|True", CallStaticString("DeviceServiceProbes", "UserImage"));
    ResetGameCenterService();
}

// A ranged board request loads through its own native request: the board is
// loading until the answer, the answer fills it, the callback follows.
TEST(DeviceServiceBindings, LeaderboardRequestsFillTheirBoards)
{
    SignInWithAchievementsAndScores();
    EXPECT_EQ("True", CallStaticString("DeviceServiceProbes", "LoadBoard"));
    EXPECT_EQ("scores weekly 2 0 2 2", GetGameCenterRequests().back());
    Frame();
    EXPECT_EQ("False", CallStaticString("DeviceServiceProbes", "BoardLoading"));
    EXPECT_EQ("", Trace());
    Frame();
    EXPECT_EQ("board:True:G:8=4000@2/1970-01-01;G:42=3000000000@3/1970-01-01;4:weekly:3000000000", Trace());

    CallStatic("DeviceServiceProbes", "LoadBoardForUsers");
    EXPECT_EQ(" | users board:True:G:7=5000@1/1970-01-02;", Frames(2));
    // A handle that names no live request: not loading, nothing freed, and
    // the field is left as the script wrote it.
    EXPECT_EQ("False|4096", CallStaticString("DeviceServiceProbes", "ForgedRequest"));
    ResetGameCenterService();
}

// The cursor call keeps one record per texture: a hotspot within 1e-6
// reuses it, another replaces it, null goes back to the default.
TEST(DeviceServiceBindings, CursorKeepsOneRecordPerTexture)
{
    DestroyCursorRegistry();
    SetCursorTextureDeviceIDFunction(&DeviceIDOfTexture);
    CallStatic("DeviceServiceProbes", "SetCursors");
    CursorRegistry& registry = GetCursorRegistry();
    ASSERT_EQ(1u, registry.cursors.size());
    EXPECT_NE(0, registry.currentCursor.texture);
    EXPECT_EQ(1.0f, registry.currentCursor.hotspotX);
    CallStatic("DeviceServiceProbes", "MoveCursorHotspot");
    ASSERT_EQ(1u, registry.cursors.size());
    EXPECT_EQ(3.0f, registry.cursors.begin()->second.hotspotX);
    EXPECT_EQ(4.0f, registry.currentCursor.hotspotY);
    CallStatic("DeviceServiceProbes", "ResetCursor");
    EXPECT_EQ(0, registry.currentCursor.texture);
    DestroyCursorRegistry();
}

// The engine's wrappers read a platform error and notification through the
// shell's exported entry points and hold one retain each while alive.
TEST(DeviceServiceBindings, PlatformObjectWrappersReadThroughTheEntryPoints)
{
    PlatformError* error = new PlatformError(-1009, "offline", "", false);
    PlatformNotification* notification = new PlatformNotification("Paused", nullptr, nullptr);
    ScriptingArgumentList arguments;
    arguments.AddObject((ScriptingObjectPtr)CreateScriptingStringFromStd(std::to_string(intptr_t(error))));
    arguments.AddObject((ScriptingObjectPtr)CreateScriptingStringFromStd(std::to_string(intptr_t(notification))));
    EXPECT_EQ("-1009|offline|null|Paused|True",
              CallStaticString("DeviceServiceProbes", "PlatformObjects", &arguments));
    // The wrappers retained what they wrap (released when collected).
    EXPECT_EQ(2, error->RetainCount());
    EXPECT_EQ(error, reinterpret_cast<PlatformError*>(KorvaNSObject_RetainObject(intptr_t(error))));
    KorvaNSObject_ReleaseObject(intptr_t(error));
}
