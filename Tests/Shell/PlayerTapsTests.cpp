// Taps as a finger makes them in the running player on the playable world:
// the press and release fed into the UI camera's own touch handling, so a
// button works only when the kit's node delivers the camera's click to the
// script that handles it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// The social probe's walk from home as one of the world's players, with the
// world's certificate store for the platform library's own HTTPS and its
// scripted store; the output, the bundle in *bundle.
std::string RunTapWalk(TestWorld& world, const std::string& account, const std::string& role, const std::string& steps,
                       std::string* bundle)
{
    const std::string password = world.VeteranPassword(account);
    if (password.empty())
        return "(the world has no player " + account + ")";
    std::string error;
    *bundle = MakeKitBundleWithProbe(
        SHELL_FRIENDS_PROBE_DLL, "prefab SocialWalkProbe 1100\n  node \"Social Walk\"\n    script SocialWalkProbe FriendsProbe.dll\nend\n",
        "korva-tap-walk-", &error);
    if (bundle->empty())
        return "(no bundle) " + error;
    std::string output;
    RunPlayer("KORVA_WALK_PLAYER=\"" + account + " " + password + " " + role + "\" KORVA_TAP_WALK=\"" + steps + "\" KORVA_BUNDLE_PATH=" +
                  *bundle + " KORVA_HOME=" + *bundle + "/home KORVA_DEPLOYMENT_FILE=" + world.Folder() + "/deployment.json HOME=" + world.Folder() +
                  "/config XDG_CONFIG_HOME=" + world.Folder() + "/config/.config KORVA_STORE_SCRIPT=" + world.Folder() + "/store.txt",
              "-frames 60000", &output);
    WriteTextFile(*bundle + "/output.txt", output);
    return output;
}
} // namespace

// Home's points button, touched, asks whether to refill twenty points for
// the record's cost; No closes the question and sends nothing, Yes sends the
// refill request to the game server.
TEST(PlayerTaps, HomesPointsButtonAsksForTheRefillAndItsYesSendsIt)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    const std::string steps = "wait ServerNoticePopup;tap OK;gone ServerNoticePopup;wait HomeScreen;touch Refill;wait ConfirmDialog;seen Refill 20 points for;shot refill;"
                              "tap No;gone ConfirmDialog;frames 20;"
                              "touch Refill;wait ConfirmDialog;tap Yes;gone ConfirmDialog;frames 60";
    std::string bundle;
    const std::string output = RunTapWalk(world, "veteran", "Sable", steps, &bundle);
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    ExpectEveryStepMet(output, steps);
    const std::string requests = ReadText(world.Folder() + "/game_server/requests.jsonl");
    size_t refills = 0;
    for (size_t at = requests.find("\"name\": \"PointRefill\""); at != std::string::npos;
         at = requests.find("\"name\": \"PointRefill\"", at + 1))
        ++refills;
    EXPECT_EQ(1u, refills) << "the No sends nothing, the Yes one refill";
}

// The main menu's Top up lists the platform's gem goods, as the goods shop's
// linked Top up does: the product groups come from the world's payment
// platform over the platform library's own HTTPS (which trusts the world's
// certificate store, as the run command sets it).
TEST(PlayerTaps, TheMainMenusTopUpListsThePlatformsGemGoods)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    const std::string steps = "wait ServerNoticePopup;tap OK;gone ServerNoticePopup;wait HomeScreen;tap Hub;wait MenuHubScreen;tap ScreenC;"
                              "wait TopUpScreen;seen 10 gems;seen 60 gems;shot hub_top_up";
    std::string bundle;
    const std::string output = RunTapWalk(world, "veteran", "Sable", steps, &bundle);
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    ExpectEveryStepMet(output, steps);
    EXPECT_EQ(std::string::npos, output.find("DralmLib: the request to")) << "no platform call failed";
}

// The world's elder player (level 46) reaches the evolve screen from the card
// menu's gated link, which opens from level 45 on.
TEST(PlayerTaps, ThePlayerAboveLevel45ReachesTheEvolveScreenFromTheCardMenu)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    const std::string steps = "wait ServerNoticePopup;tap OK;gone ServerNoticePopup;wait HomeScreen;tap Hub;wait MenuHubScreen;tap ScreenA;"
                              "wait CardMenu;tap Evolve;wait EvolveScreen;shot evolve";
    std::string bundle;
    const std::string output = RunTapWalk(world, "elder", "Maren", steps, &bundle);
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    ExpectEveryStepMet(output, steps);
    EXPECT_EQ(0u, ProbeLine(output, "SocialWalk", "shot evolve ").find("shot evolve top evolve gems 800 ")) << output;
}

// A spot's detail opens the spot's reward preview with its Rewards button,
// which shows the cards the spot gives.
TEST(PlayerTaps, ASpotsDetailOpensTheSpotsRewardPreview)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    const std::string steps = "wait ServerNoticePopup;tap OK;gone ServerNoticePopup;wait HomeScreen;tap Hub;wait ScreenH;tap ScreenH;"
                              "wait RegionMap;tap SpotLink;wait SpotList;wait 000;tap Detail;wait SpotDetail;tap Preview;"
                              "wait SpotRewardPreview;shot spot_rewards";
    std::string bundle;
    const std::string output = RunTapWalk(world, "elder", "Maren", steps, &bundle);
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    ExpectEveryStepMet(output, steps);
    // The first group's cards with their names (the world's spot gives two)
    // and the preview's captioned Back.
    EXPECT_EQ("shown spot_rewards [Fire Knight][Tide Mage][Back]", ProbeLine(output, "SocialWalk", "shown spot_rewards")) << output;
}

// The player list's Challenge on a listed player of the world starts the
// return match the server plays: the battle screen opens and the battle is
// asked of the game server, never refused for its battle path.
TEST(PlayerTaps, ThePlayerListsChallengeStartsABattleAgainstTheListedPlayer)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    const std::string steps = "wait ServerNoticePopup;tap OK;gone ServerNoticePopup;wait HomeScreen;tap Friends;wait FriendListScreen;"
                              "tap Players;wait 000001;tap 000001/Challenge;wait FightController;frames 120";
    std::string bundle;
    const std::string output = RunTapWalk(world, "veteran", "Sable", steps, &bundle);
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    // The row's own Challenge button, named as the row names it.
    EXPECT_NE(std::string::npos, output.find("SocialWalk tap 8 tap 000001/Challenge -> hits Challenge top battle")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk tap 9 wait FightController -> ok top battle")) << output;
    EXPECT_EQ(std::string::npos, output.find("no battle path of the registry")) << output;
    EXPECT_NE(std::string::npos, ReadText(world.Folder() + "/game_server/requests.jsonl").find("\"name\": \"BattleRevenge\""));
}

// The tap crawler from home as the world's elder player: every widget that
// is the top hit at its own centre is touched by a finger, depth first,
// each screen it opens followed and left again, 250 taps. No tap raises an
// exception, and the crawl meets at least 40 screens and popups (it met 56
// in 300 taps when it was written). Its table (screens reached, taps, dead
// taps) is in the output; KORVA_CRAWL_TAPS sets another number of taps.
TEST(PlayerTaps, TheTapCrawlerFromHomeMeetsTheScreensWithoutAnException)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    const std::string password = world.VeteranPassword("elder");
    ASSERT_FALSE(password.empty());
    std::string error;
    const std::string bundle = MakeKitBundleWithProbe(
        SHELL_FRIENDS_PROBE_DLL, "prefab TapCrawlProbe 1100\n  node \"Tap Crawl\"\n    script TapCrawlProbe FriendsProbe.dll\nend\n",
        "korva-tap-crawl-", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    std::string output;
    RunPlayer("KORVA_CRAWL_PLAYER=\"elder " + password + " Maren\" KORVA_CRAWL_TAPS=" + std::string(std::getenv("KORVA_CRAWL_TAPS") ? std::getenv("KORVA_CRAWL_TAPS") : "250") +
                  " KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" + world.Folder() +
                  "/deployment.json HOME=" + world.Folder() + "/config XDG_CONFIG_HOME=" + world.Folder() +
                  "/config/.config KORVA_STORE_SCRIPT=" + world.Folder() + "/store.txt",
              "-frames 200000", &output);
    WriteTextFile(bundle + "/output.txt", output);
    ASSERT_NE(std::string::npos, output.find("TapCrawl done")) << output;
    // The crawler's table as it logged it.
    size_t from = 0;
    for (size_t at = output.find("\nTapCrawl "); at != std::string::npos; at = output.find("\nTapCrawl ", from))
    {
        const size_t end = output.find('\n', at + 1);
        std::printf("%s\n", output.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1).c_str());
        from = at + 1;
    }
    const std::string table = ProbeLine(output, "TapCrawl", "taps ");
    EXPECT_NE(std::string::npos, table.find(" exceptions 0")) << output;
    const std::string reached = ProbeLine(output, "TapCrawl", "reached ");
    EXPECT_GE(std::atoi(reached.c_str() + std::string("reached ").size()), 40) << reached;
}
