// Taps as a finger makes them in the running player on the playable world:
// the press and release fed into the UI camera's own touch handling, so a
// button works only when the kit's node delivers the camera's click to the
// script that handles it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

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

// The kit's description, where its resource table pairs each path with its
// prefab.
std::string KitDescription()
{
    const std::string kit = std::string(KORVA_SOURCE_DIR) + "/Tools/DataBuilder/GameContent/";
    std::string text = ReadText(kit + "GameData.txt");
    for (const char* part : {"Cards", "Dialogs", "Frame", "Shops", "Social"})
        text += ReadText(kit + "Screens/" + part + ".txt");
    return text;
}

// The names the screen stack gives the kit's screens (the last part of each
// path below the screen folder of the kit's resource table), as the
// crawler names the fronts it reaches, each as "<name>:<prefab>" where the
// name stands for one prefab only: the crawler counts a screen met under
// one of its prefab's paths for the others too.
std::string KitScreenNames()
{
    const std::string text = KitDescription();
    std::map<std::string, std::set<std::string>> names;
    const std::regex entry("\\[\"screens/([^\"]+)\", prefab \"([^\"]+)\"\\]");
    for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it)
    {
        const std::string path = (*it)[1];
        names[path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1)].insert((*it)[2]);
    }
    std::string joined;
    for (const auto& name : names)
        joined += (joined.empty() ? "" : " ") + name.first + (name.second.size() == 1 ? ":" + *name.second.begin() : "");
    return joined;
}

// One resource path of each of the kit's screen prefabs ("<prefab>=<path>"
// a word): the crawler loads each prefab by it to tell the prefab's
// instances that a screen shows inside itself by their shape.
std::string KitPrefabPaths()
{
    const std::string text = KitDescription();
    std::map<std::string, std::string> paths;
    const std::regex entry("\\[\"(screens/[^\"]+)\", prefab \"([^\"]+)\"\\]");
    for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it)
        paths.emplace((*it)[2], (*it)[1]);
    std::string joined;
    for (const auto& path : paths)
        joined += (joined.empty() ? "" : " ") + path.first + "=" + path.second;
    return joined;
}

// The crawler's list of the taps it meets that change nothing, each with
// its reason (state no-ops, and dead buttons still to be mended).
std::string CrawlNoOps() { return std::string(KORVA_SOURCE_DIR) + "/Tests/Shell/FriendsScripts/tap_crawl_no_ops.txt"; }

// The player's input for the crawler's back key (KORVA_CRAWL_BACK_KEY): one
// press of the device's back key after each of the crawler's lines "back
// key <n>.", for at most `presses` presses (a crawl presses it at most once
// on each front it meets); the player's options that read it.
std::string CrawlBackKeyInput(const std::string& bundle, int presses)
{
    std::string text = "# the device's back key, pressed when the tap crawler asks for it\n";
    for (int n = 1, frame = 3; n <= presses; ++n, frame += 3)
        text += std::to_string(frame) + " wait TapCrawl back key " + std::to_string(n) + ".\n" + std::to_string(frame + 1) +
                " key escape down\n" + std::to_string(frame + 2) + " key escape up\n";
    WriteTextFile(bundle + "/back_keys.txt", text);
    return " -input " + bundle + "/back_keys.txt";
}

// The device the crawls play on: a phone whose screen has one pixel a point
// (KORVA_DEVICE_MODEL names it). The crawler finds each widget by its own
// centre on the screen, whatever the screen's density, and the rasteriser
// fills a quarter of the pixels, about a third of a crawl's time. With
// KORVA_CRAWL_SHOTS=1 (the contact sheet of the screens met) the crawl keeps
// the default device, whose screenshots are the size the game is shown at.
static std::string CrawlDevice()
{
    const char* shots = std::getenv("KORVA_CRAWL_SHOTS");
    return shots && std::string(shots) == "1" ? "" : " KORVA_DEVICE_MODEL=iPhone2,1";
}

// The crawls read no pixel, and run without the rasteriser's fill
// (Tests/Shell/CMakeLists.txt); with KORVA_CRAWL_SHOTS=1 their shots are the
// contact sheet a person looks at, so the player fills its frames again.
static std::string CrawlFill()
{
    const char* shots = std::getenv("KORVA_CRAWL_SHOTS");
    return shots && std::string(shots) == "1" ? FilledFramesEnvironment() : "";
}

// The tap crawler after the social walk's road from the title: the walk
// (KORVA_LAUNCH_WALK) logs in by taps and leaves the player on home, then
// the crawler taps from there. Its lines are printed; the output.
std::string RunCrawlFromTitle(TestWorld& world, const std::string& road, int taps)
{
    std::string error;
    const std::string bundle = MakeKitBundleWithProbe(SHELL_FRIENDS_PROBE_DLL,
                                                      "prefab TapCrawlProbe 1100\n  node \"Tap Crawl\"\n    script SocialWalkProbe FriendsProbe.dll\n"
                                                      "    script TapCrawlProbe FriendsProbe.dll\nend\n",
                                                      "korva-title-crawl-", &error);
    if (bundle.empty())
        return "(no bundle) " + error;
    // The device has been played on by the world's veteran: it keeps the
    // veteran's arrival of yesterday with one sign-in day fewer than the
    // world's record now has, so the veteran's first arrival home brings up
    // the sign-in calendar, which the crawl then meets.
    if (!KeepEarlierArrival(world, "veteran", bundle + "/home", 1, 3))
        return "(the device keeps no earlier arrival of the veteran)";
    std::string output;
    RunPlayer("KORVA_LAUNCH_WALK=\"" + road + "\" KORVA_CRAWL_AFTER_WALK=1 KORVA_CRAWL_BACK_KEY=1 KORVA_CRAWL_PER_FRONT=4 KORVA_CRAWL_TAPS=" + std::to_string(taps) +
                  " KORVA_CRAWL_EXPECT=\"" + KitScreenNames() + "\" KORVA_CRAWL_PREFAB_PATHS=\"" + KitPrefabPaths() + "\" KORVA_CRAWL_NO_OPS=" + CrawlNoOps() + " KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle +
                  "/home KORVA_DEPLOYMENT_FILE=" + world.Folder() + "/deployment.json HOME=" + world.Folder() +
                  "/config XDG_CONFIG_HOME=" + world.Folder() + "/config/.config KORVA_STORE_SCRIPT=" + world.Folder() + "/store.txt" + CrawlDevice() + CrawlFill(),
              "-frames 200000" + CrawlBackKeyInput(bundle, taps + 300), &output);
    WriteTextFile(bundle + "/output.txt", output);
    size_t from = 0;
    for (size_t at = output.find("\nTapCrawl "); at != std::string::npos; at = output.find("\nTapCrawl ", from))
    {
        const size_t end = output.find('\n', at + 1);
        const std::string line = output.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        if (line.compare(0, 12, "TapCrawl at ") != 0)
            std::printf("%s\n", line.c_str());
        from = at + 1;
    }
    return output;
}

// Every tap of the crawl changed something, or its list knows why it did
// not: no dead tap is left unexplained (each one is logged with its screen
// and widget), and every line of the list gives its reason.
void ExpectNoUnknownDeadTap(const std::string& output)
{
    EXPECT_NE(std::string::npos, ProbeLine(output, "TapCrawl", "known lines ").find("known lines ")) << "the crawl read its list";
    EXPECT_EQ(std::string::npos, output.find("TapCrawl unreasoned ")) << ProbeLine(output, "TapCrawl", "unreasoned ");
    EXPECT_NE(std::string::npos, ProbeLine(output, "TapCrawl", "taps ").find(" dead 0 ")) << ProbeLine(output, "TapCrawl", "taps ") << "\n"
                                                                                         << ProbeLine(output, "TapCrawl", "dead ");
}

// What every crawl must show: it ended, no tap raised an exception (each
// one named with the screen it was raised on), no dead tap is unexplained,
// it reached home and at least the given number of screens.
void ExpectCrawlSound(const std::string& output, int screens)
{
    ASSERT_NE(std::string::npos, output.find("TapCrawl done")) << output;
    EXPECT_NE(std::string::npos, ProbeLine(output, "TapCrawl", "taps ").find(" exceptions 0")) << ProbeLine(output, "TapCrawl", "exception ");
    ExpectNoUnknownDeadTap(output);
    const std::string reached = ProbeLine(output, "TapCrawl", "reached ");
    EXPECT_NE(std::string::npos, reached.find("[home]")) << reached;
    EXPECT_GE(std::atoi(reached.c_str() + std::string("reached ").size()), screens) << reached;
    EXPECT_EQ(0u, ProbeLine(output, "TapCrawl", "unreached ").find("unreached ")) << "the crawl reports the kit's screens it missed";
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
                              "wait TopUpScreen;seen 10 gems;seen 60 gems;shot hub_top_up;"
                              // The card shop's Rune Bag, bought in points,
                              // holds the world's five-star Wave Sage: its
                              // notice comes up with the purchase's result.
                              "tap Close;wait MenuHubScreen;tap ScreenB;wait CardShopScreen;tap 02_s3/Buy;tap Yes;seen You got new cards!;"
                              "tap Ok;wait CardShopResultDialog;wait HighStarCardNotice;shot high_star";
    std::string bundle;
    const std::string output = RunTapWalk(world, "veteran", "Sable", steps, &bundle);
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    ExpectEveryStepMet(output, steps);
    EXPECT_EQ(std::string::npos, output.find("DralmLib: the request to")) << "no platform call failed";
    EXPECT_NE(std::string::npos, ProbeLine(output, "SocialWalk", "shown high_star").find("[Wave Sage]")) << ProbeLine(output, "SocialWalk", "shown high_star");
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
    // and the preview's captioned link to the opponents and Back.
    EXPECT_EQ("shown spot_rewards [Fire Knight][Tide Mage][Opponents][Back]", ProbeLine(output, "SocialWalk", "shown spot_rewards")) << output;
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

// The elder accepts the friend request waiting for it, which leaves none
// of the kit's players to suggest: its player list still lists the world's
// other players (who have not played yet), a row's portrait opens that
// player's card and its action button the action menu about the player;
// the list's Filter opens the filter popup over the list, filled with the
// three player types to show.
TEST(PlayerTaps, ThePlayerListsFilterOpensThePopupOfThePlayerTypes)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    const std::string steps = "wait ServerNoticePopup;tap OK;gone ServerNoticePopup;wait HomeScreen;tap Friends;wait FriendListScreen;"
                              "tap Requests;wait FriendRequestScreen;tap friend_player_row_0/Area;tap Accept;wait TwoLabelPanel;tap OK;"
                              "gone TwoLabelPanel;wait FriendListScreen;tap Players;wait 000001;tap 000001/CardTap;wait PlayerCardPanel;"
                              "shot player_card;tap OK;gone PlayerCardPanel;tap 000001/Actions;wait ActionMenu;shot action_menu;tap Close;"
                              "gone ActionMenu;touch Filter;wait OptionFilterPopups;seen Online;seen Nearby level";
    std::string bundle;
    const std::string output = RunTapWalk(world, "elder", "Maren", steps, &bundle);
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    ExpectEveryStepMet(output, steps);
    // The card and the menu name a player of the world's own, not the elder.
    EXPECT_EQ(std::string::npos, ProbeLine(output, "SocialWalk", "shown player_card ").find("Maren")) << output;
    EXPECT_NE(std::string::npos, ProbeLine(output, "SocialWalk", "shown player_card ").find("Level")) << output;
}

// An entry of the event board opens its page: the world's events link to
// pages of its page peer, and a finger's tap on the first entry opens the
// web page screen, whose view loads that page from the peer.
TEST(PlayerTaps, AnEventBoardEntryOpensItsPageInTheWebPageScreen)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    const std::string steps = "wait ServerNoticePopup;tap OK;gone ServerNoticePopup;wait HomeScreen;tap Territory;wait FeatureMenu;"
                              "tap Events;wait EventBoardScreen;wait 0000/Picture;touch 0000;wait WebPageScreen;frames 30;shot event_page";
    std::string bundle;
    const std::string output = RunTapWalk(world, "veteran", "Sable", steps, &bundle);
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    ExpectEveryStepMet(output, steps);
    const std::string page = "/events/spring";
    EXPECT_NE(std::string::npos, output.find("web page: https://127.0.0.1:")) << output;
    EXPECT_NE(std::string::npos, output.find(page + "\n")) << output;
    // The page peer served the page the entry links to.
    const std::string served = ReadText(world.Folder() + "/pages/requests.jsonl");
    const size_t at = served.find("\"path\": \"" + page + "\"");
    ASSERT_NE(std::string::npos, at) << served;
    EXPECT_NE(std::string::npos, served.substr(at, served.find('\n', at) - at).find("\"status\": 200")) << served;
}

// Two opens of the help list in one frame, as two quick taps on home's
// help button make them while its prefab still loads: the second joins the
// first (the stack logs it), both are answered with the one screen, the
// stack holds one copy. A topic's page keeps its text's drag area off the
// Back button, whose first touch goes back to the list and whose second
// takes the player home again.
TEST(PlayerTaps, ASecondOpenOfALoadingScreenJoinsTheFirstAndItsBackLeavesIt)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    const std::string steps = "wait ServerNoticePopup;tap OK;gone ServerNoticePopup;wait HomeScreen;opentwice home/help_list;stack;"
                              "wait HelpListScreen;wait 000;touch 000;wait Detail;rect Body;rect Back;touch Back;wait 000;stack;"
                              "touch Back;gone HelpListScreen;wait HomeScreen;stack";
    std::string bundle;
    const std::string output = RunTapWalk(world, "captain", "Corin", steps, &bundle);
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    ExpectEveryStepMet(output, steps);
    EXPECT_EQ("opened twice help_list loading True answered True copies 1 same True", ProbeLine(output, "SocialWalk", "opened twice ")) << output;
    EXPECT_NE(std::string::npos, output.find("ScreenStack: the screen help_list is loading already; this open joins it")) << output;
    const std::string withList = ProbeLine(output, "SocialWalk", "stack ");
    EXPECT_NE(std::string::npos, withList.find(" help_list]")) << withList;
    // The text's drag area (left, top, right, bottom on the screen) lies
    // below the Back button, not over it.
    float body[4] = {0, 0, 0, 0}, back[4] = {0, 0, 0, 0};
    ASSERT_EQ(4, std::sscanf(ProbeLine(output, "SocialWalk", "rect Body ").c_str(), "rect Body %f %f %f %f", &body[0], &body[1], &body[2], &body[3]))
        << output;
    ASSERT_EQ(4, std::sscanf(ProbeLine(output, "SocialWalk", "rect Back ").c_str(), "rect Back %f %f %f %f", &back[0], &back[1], &back[2], &back[3]))
        << output;
    EXPECT_GT(body[1], back[3]) << ProbeLine(output, "SocialWalk", "rect Body ") << " / " << ProbeLine(output, "SocialWalk", "rect Back ");
    // Back on the topic's page goes back to the list and keeps the screen;
    // on the list it leaves.
    const size_t onList = output.find("SocialWalk stack ", output.find("SocialWalk rect Back "));
    ASSERT_NE(std::string::npos, onList);
    EXPECT_NE(std::string::npos, output.substr(onList, output.find('\n', onList) - onList).find(" help_list]"));
    const size_t last = output.rfind("SocialWalk stack ");
    ASSERT_NE(std::string::npos, last);
    const std::string after = output.substr(last, output.find('\n', last) - last);
    EXPECT_EQ(std::string::npos, after.find("help_list")) << after;
}

// The world's captain has a friend: the friend list shows it, and a tap on
// its row opens the friend's profile with the friend's name.
TEST(PlayerTaps, TheCaptainsFriendRowOpensTheFriendsProfile)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    const std::string steps = "wait ServerNoticePopup;tap OK;gone ServerNoticePopup;wait HomeScreen;tap Friends;wait FriendListScreen;"
                              "wait 00000;touch 00000;wait FriendProfilePanel;shot friend_profile";
    std::string bundle;
    const std::string output = RunTapWalk(world, "captain", "Corin", steps, &bundle);
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    ExpectEveryStepMet(output, steps);
    EXPECT_NE(std::string::npos, ProbeLine(output, "SocialWalk", "shown friend_profile").find("[Cato]")) << output;
}

// The world's elder player leads a group with a member and an applicant:
// the group's members tab opens the applications, which list the
// applicant; in a second run a tap on the member's row opens the member's
// detail with the member's row.
TEST(PlayerTaps, TheElderPlayersGroupShowsItsApplicantAndItsMembersDetail)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    const std::string home = "wait ServerNoticePopup;tap OK;gone ServerNoticePopup;wait HomeScreen;tap Hub;wait ScreenG;tap ScreenG;"
                             "wait GroupInfoPanel;text Name;tap TabMembers;";
    const std::string applications = home + "wait Applications;touch Applications;wait GroupApplicationPanel;wait p6;shot group_applications";
    std::string bundle;
    std::string output = RunTapWalk(world, "elder", "Maren", applications, &bundle);
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    ExpectEveryStepMet(output, applications);
    EXPECT_EQ("text Name [Silver Oaks]", ProbeLine(output, "SocialWalk", "text Name")) << output;
    EXPECT_NE(std::string::npos, ProbeLine(output, "SocialWalk", "shown group_applications").find("[Fenn]")) << output;

    const std::string member = home + "wait 00001;touch 00001;wait MemberDetailPanel;seen Eska;shot group_member";
    output = RunTapWalk(world, "elder", "Maren", member, &bundle);
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    ExpectEveryStepMet(output, member);
    EXPECT_NE(std::string::npos, ProbeLine(output, "SocialWalk", "shown group_member").find("[Eska]")) << output;
}

// The world's chat carries lines of its players with card and player
// links: a finger's tap on a card link opens the card's screen over the
// chat, whose close takes it down again; one on a player link opens the
// player-action popup, whose player card choice opens the player's
// information. Once the chat is closed, home's buttons take the taps again.
TEST(PlayerTaps, TheChatsCardAndPlayerLinksOpenTheirScreens)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    const std::string steps = "wait ServerNoticePopup;tap OK;gone ServerNoticePopup;wait HomeScreen;tap ChatButton;seen Tide Mage;seen Stone Guard;"
                              "shot chat_links;rect Chat/Back;touch link:card_detail;wait ItemInfoPopup;seen Heals the weakest ally.;shot chat_card;tap Close;gone ItemInfoPopup;"
                              "touch link:player_actions;wait PlayerActionsPopup;seen Bela;shot chat_player;touch Info;wait player_info;seen p2;shot chat_player_info;"
                              "tap OK;gone player_info;tap Chat/Back;touch Hub;wait main_hub_of_screen_buttons";
    std::string bundle;
    const std::string output = RunTapWalk(world, "veteran", "Sable", steps, &bundle);
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    ExpectEveryStepMet(output, steps);
    // The card screen shows the linked card, the popups the linked player.
    EXPECT_EQ(0u, ProbeLine(output, "SocialWalk", "shown chat_card").find("shown chat_card [Tide Mage]")) << output;
    EXPECT_EQ("shown chat_player [Bela][Add as friend][Private chat][Player card][Close]", ProbeLine(output, "SocialWalk", "shown chat_player")) << output;
    EXPECT_EQ(0u, ProbeLine(output, "SocialWalk", "shown chat_player_info").find("shown chat_player_info [Bela][p2]")) << output;
    // The chat's Back stands at the top left, where the kit's other screens
    // have it, and takes the chat down as its close did.
    ExpectKitBackPlace(output, "SocialWalk", "Chat/Back", bundle + "/home/Documents/chat_links.png");
    // The chat closed after those popups leaves home's buttons beneath it
    // to the finger again: the hub button opens its screen.
    EXPECT_EQ(0u, ProbeLine(output, "SocialWalk", "tap 26 touch Hub -> ").find("tap 26 touch Hub -> hits Hub ")) << output;
}

namespace
{
// The folder where each crawl test leaves the kit's screens it reached
// (one file a crawl, "<crawl>.txt", a name a line), for the check of what
// the crawls reached together.
std::string CrawlReachFolder() { return std::string(KORVA_BUILD_DIR) + "/Testing/tap_crawls"; }

void ForgetCrawlReach(const std::string& crawl) { std::remove((CrawlReachFolder() + "/" + crawl + ".txt").c_str()); }

// Keeps the names of the crawl's "reached" line for the union check, and
// the kit's names the crawl met as the same screen under another of its
// prefab's paths ("TapCrawl same screen <name> as <met>"): the card shop
// opened as the hub's "b" is the card shop, and the crawl itself already
// leaves such a name off its "unreached" line.
void KeepCrawlReach(const std::string& crawl, const std::string& output)
{
    const std::string reached = ProbeLine(output, "TapCrawl", "reached ");
    std::string names;
    const std::regex name("\\[([^\\]]+)\\]");
    for (std::sregex_iterator it(reached.begin(), reached.end(), name), end; it != end; ++it)
        names += (*it)[1].str() + "\n";
    const std::regex same("\nTapCrawl same screen (\\S+) as \\S+");
    for (std::sregex_iterator it(output.begin(), output.end(), same), end; it != end; ++it)
        names += (*it)[1].str() + "\n";
    std::system(("mkdir -p '" + CrawlReachFolder() + "'").c_str());
    WriteTextFile(CrawlReachFolder() + "/" + crawl + ".txt", names);
}

// The tap crawler from home as one of the world's players ("account
// role"), `taps` taps; with `entries` ("name,name,...") only those of
// home's widgets are tapped and what they open crawled, with at most
// `perFront` taps on each front above home (0: no bound); with a `locale`
// the game is that locale's bundle (the kit built in it, as the locale's
// game ships), so the crawl plays in it; `frontTaps` ("front=n,...") bounds
// the taps of the fronts it names on their own. Its lines are printed; the
// output.
std::string RunCrawlFromHome(TestWorld& world, const std::string& player, int taps, const std::string& entries, int perFront,
                             const std::string& locale = "", const std::string& frontTaps = "")
{
    const std::string account = player.substr(0, player.find(' '));
    const std::string role = player.find(' ') == std::string::npos ? "" : player.substr(player.find(' ') + 1);
    const std::string password = world.VeteranPassword(account);
    if (password.empty())
        return "(the world has no player " + account + ")";
    std::string error;
    const std::string bundle = MakeKitBundleWithProbe(
        SHELL_FRIENDS_PROBE_DLL, "prefab TapCrawlProbe 1100\n  node \"Tap Crawl\"\n    script TapCrawlProbe FriendsProbe.dll\nend\n",
        "korva-tap-crawl-", &error, locale);
    if (bundle.empty())
        return "(no bundle) " + error;
    std::string output;
    RunPlayer("KORVA_CRAWL_PLAYER=\"" + account + " " + password + " " + role + "\" KORVA_CRAWL_BACK_KEY=1 KORVA_CRAWL_TAPS=" + std::to_string(taps) +
                  (entries.empty() ? "" : " KORVA_CRAWL_ENTRIES=\"" + entries + "\"") +
                  (perFront > 0 ? " KORVA_CRAWL_PER_FRONT=" + std::to_string(perFront) : "") +
                  (frontTaps.empty() ? "" : " KORVA_CRAWL_FRONT_TAPS=\"" + frontTaps + "\"") + " KORVA_CRAWL_EXPECT=\"" + KitScreenNames() + "\" KORVA_CRAWL_PREFAB_PATHS=\"" + KitPrefabPaths() +
                  "\" KORVA_CRAWL_NO_OPS=" + CrawlNoOps() + " KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle +
                  "/home KORVA_DEPLOYMENT_FILE=" + world.Folder() + "/deployment.json HOME=" + world.Folder() + "/config XDG_CONFIG_HOME=" +
                  world.Folder() + "/config/.config KORVA_STORE_SCRIPT=" + world.Folder() + "/store.txt" + CrawlDevice() + CrawlFill(),
              "-frames 200000" + CrawlBackKeyInput(bundle, taps + 300), &output);
    WriteTextFile(bundle + "/output.txt", output);
    // The crawler's table as it logged it.
    size_t from = 0;
    for (size_t at = output.find("\nTapCrawl "); at != std::string::npos; at = output.find("\nTapCrawl ", from))
    {
        const size_t end = output.find('\n', at + 1);
        std::printf("%s\n", output.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1).c_str());
        from = at + 1;
    }
    return output;
}

// The crawls of home's entries apart, beside the crawls below: each one
// crawls what one group of home's entries opens, as the world's elder
// player, in a test of its own (they run in parallel); together with the
// crawls below they are checked for the kit's screens none of them
// reached. The name a crawl keeps its reach under, and its entries.
struct EntryCrawl
{
    const char* name;
    const char* entries;
    // Its taps (0: the entry crawls' own number).
    int taps = 0;
    // The locale its game plays in (empty: English): the group hub loads
    // its member rows and its Info panel in the game's locale, so each
    // crawl of the elder (a member of a group, whose hub opens on its Info
    // panel) plays another of the kit's five locales and opens the hub's
    // members tab.
    const char* locale = "";
    // The fronts' own bounds on their taps ("front=n,..."; empty: none).
    const char* frontTaps = "";
    // The options its world starts with (empty: none).
    const char* worldOptions = "";
};
// The taps on the group hub of a crawl that opens it only for its
// locale's Info panel and member rows: its members tab (the list's rows
// and the member panel's buttons are the battles crawl's), then its back.
const char* const HubForItsLocale = "GroupsHub=1";
// The chat, the guide, the mail, the extras and the features go to a
// crawl of their own: with the world's players on the player list the
// social crawl's taps end on its rows, and the campaign's stages and the
// shops take the battles crawl's.
// The battles crawl gives the chapter map 17 taps: after the first stage
// of the second chapter (its quick runs, its opponents, its Start's grade
// warning and its challenges) they reach the next stage's popup and its
// Start, whose battle the elder wins for the first time, so that its
// result brings the toast naming the stage after it. The battle it
// watches costs the taps on the group hub's member detail and
// applications at its end (144 taps; the features crawl has those).
const EntryCrawl EntryCrawls[] = {{"battles", "Campaign,Battle,Cards,Shop,Group", 144, "fr", "campaign_chapter_board=17"},
                                  // The social crawl opens the group hub by the hub's letter G,
                                  // which home shows before its other entries: its
                                  // Group comes last, after the social crawl's taps.
                                  // On the territory map it takes only the menu (whose
                                  // Sides takes the map down), the device's back key
                                  // and the map's own Back:
                                  // its event menu opens the map again after the Sides
                                  // (16 taps on the menu), and the back key then asks
                                  // whether to leave the territory the elder holds,
                                  // whose build has ended, as the Back does (the
                                  // question answered leaves it; the player list takes 14,
                                  // so that its rows' second card still comes when a
                                  // battle's Challenge is tapped once more before it).
                                  // Its world's game server is down for the event board's
                                  // first list: the board the feature menu opens gets the
                                  // error dialog and no list, and its rewards exit then
                                  // opens the feature menu once more, which the crawl
                                  // closes (its entries are crawled from home's). It has
                                  // 22 taps more than the entry crawls' for those roads,
                                  // so that its taps still end on the player list's rows.
                                  {"social", "Friends,Territory,Activities,Hub,main_hub_of_screen_buttons>ScreenG,GroupsHub>TabMembers,"
                                             "territory_map>Toggle,territory_map>(back key),territory_map>Back,activity_events_menu>NavRewards,activity_features>Close",
                                   172, "zh-TW", "GroupsHub=1,events=16,PlayerListScreen=14", "--down EventBoard"},
                                  // The features' crawl also takes the group hub's
                                  // Info panel (where the hub opens for a member: its
                                  // Rename and its card Exchange), then its Settings
                                  // tab, which takes the panel away, and its members
                                  // tab for the rows of its locale (16 taps on the hub);
                                  // the battles crawl's taps on the hub end on its list
                                  // and members tabs.
                                  {"features", "Hub,main_hub_of_screen_buttons>ScreenH,main_hub_of_screen_buttons>Unread,main_hub_of_screen_buttons>List,"
                                               "main_hub_of_screen_buttons>ListVariant,main_hub_of_screen_buttons>FromMenu,Group,GroupsHub>Rename,"
                                               "GroupsHub>Exchange,GroupsHub>TabSettings,GroupsHub>TabMembers",
                                   // (the hub's taps besides the region map's, the
                                   // rewards' and the lists')
                                   175, "he", "GroupsHub=16"},
                                  // The extras' crawl also takes the maze stage on the
                                  // chapter page the map opens at (the battles crawl's
                                  // taps on the map go to the next chapter's page first),
                                  // and the extras' timed challenge ("first"), of which
                                  // only its paid speed-up and its Buy, which asks the
                                  // elder, who has topped up, to confirm. It plays in
                                  // English (in Japanese two runs in four met the extras
                                  // menu's second entry pressing its first, whose
                                  // screen then never had its Buy).
                                  {"extras", "ChatButton,Guide,Tabs,Tabs2,Features,Extras,extras_features>EntryA,extras_features>EntryB,first>SpeedUp,first>Buy,"
                                             "locked_feature_lv>TabRanking,"
                                             "locked_feature_lv>RankingPage,Campaign,campaign_chapter_board>stage14,Group,GroupsHub>TabMembers",
                                   0, "", HubForItsLocale}};
// Each crawl of the entries: its taps, and the taps one front takes at
// most (so that the taps spread over the screens behind the entries).
const int EntryCrawlTaps = 150, EntryCrawlPerFront = 12;

// The crawl from home (in Japanese): its taps, and the hub's letters it
// takes, first the group's for its locale's Info panel and member rows
// (HubForItsLocale); the
// features' crawl takes the region map, the rewards, the lineup list and
// the collectables, the battles' crawl the group, the title crawls the
// top-up's goods. The collection comes last, and its sort menu after its
// slots and strip: the taps the evolve's pickers, its question and its
// results take on the way are given back (232 instead of 220), so that
// the crawl still ends past the sort menu.
const int HomeCrawlTaps = 232;
const char* const HomeCrawlLocale = "ja";
const char* const HomeCrawlEntries = "main_hub_of_screen_buttons>ScreenG,GroupsHub>TabMembers,main_hub_of_screen_buttons>ScreenA,main_hub_of_screen_buttons>ScreenB,main_hub_of_screen_buttons>ScreenD,"
                                     "main_hub_of_screen_buttons>ScreenE,main_hub_of_screen_buttons>ScreenF";

// The names of the crawls whose reach the union check reads.
const char* const TitleCrawls[] = {"home", "new_account", "veteran"};
} // namespace

// The tap crawler from home as the world's elder player: every widget that
// is the top hit at its own centre is touched by a finger, depth first,
// each screen it opens followed and left again, 232 taps (of the hub's
// letters the ones it is given). No tap raises an
// exception, and the crawl meets at least 40 screens and popups (it met 56
// in 300 taps when it was written), among them the evolve's result after
// an evolve made by taps. Its table (screens reached, taps, dead
// taps) is in the output, with the kit's screens it did not reach;
// KORVA_CRAWL_TAPS sets another number of taps and KORVA_CRAWL_ACCOUNT
// ("account role") another of the world's players, to measure each one's
// reach by hand.
TEST(PlayerTaps, TheTapCrawlerFromHomeMeetsTheScreensWithoutAnException)
{
    ForgetCrawlReach("home");
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    const char* chosen = std::getenv("KORVA_CRAWL_ACCOUNT");
    const char* taps = std::getenv("KORVA_CRAWL_TAPS");
    const std::string output = RunCrawlFromHome(world, chosen && *chosen ? chosen : "elder Maren", taps ? std::atoi(taps) : HomeCrawlTaps,
                                                chosen || taps ? "" : HomeCrawlEntries, 0, chosen || taps ? "" : HomeCrawlLocale,
                                                chosen || taps ? "" : HubForItsLocale);
    ASSERT_NE(std::string::npos, output.find("TapCrawl done")) << output;
    const std::string table = ProbeLine(output, "TapCrawl", "taps ");
    EXPECT_NE(std::string::npos, table.find(" exceptions 0")) << output;
    ExpectNoUnknownDeadTap(output);
    const std::string reached = ProbeLine(output, "TapCrawl", "reached ");
    EXPECT_GE(std::atoi(reached.c_str() + std::string("reached ").size()), 40) << reached;
    // The device named plays on its own screen: 320 by 480 pixels at one a
    // point.
    if (!CrawlDevice().empty())
        EXPECT_EQ("screen 320 by 480", ProbeLine(output, "TapCrawl", "screen ")) << output.substr(0, 2000);
    if (!chosen && !taps)
    {
        // The elder evolves its Fire Knight by taps: the evolve screen's
        // Confirm (its question answered with the code it shows) brings the
        // result's animation, watched through to the result popup, which
        // opens only on the world's answer that the evolve was done.
        // (The crawl may watch the evolve screen after other taps too: any
        // of its watch lines may be the Confirm's.)
        bool confirmWatched = false;
        const std::string watched = "TapCrawl watched evolve ";
        for (size_t at = output.find(watched); at != std::string::npos && !confirmWatched; at = output.find(watched, at + 1))
            confirmWatched = output.substr(at, output.find('\n', at) - at).find("/evolve/Buttons/Confirm -> evolve_result") != std::string::npos;
        EXPECT_TRUE(confirmWatched) << output;
        KeepCrawlReach("home", output);
    }
}

// The crawls of home's entries apart, one test each: every one ends, no
// tap raises an exception, no dead tap is unexplained, and each meets at
// least a few screens behind its entries.
static std::string ExpectEntryCrawlSound(const EntryCrawl& crawl)
{
    ForgetCrawlReach(crawl.name);
    TestWorld world(crawl.worldOptions);
    EXPECT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    if (!world.Started())
        return "";
    const std::string output =
        RunCrawlFromHome(world, "elder Maren", crawl.taps > 0 ? crawl.taps : EntryCrawlTaps, crawl.entries, EntryCrawlPerFront, crawl.locale,
                         crawl.frontTaps);
    ExpectCrawlSound(output, 10);
    KeepCrawlReach(crawl.name, output);
    return output;
}

TEST(PlayerTaps, TheTapCrawlerBehindHomesBattleEntriesMeetsTheirScreensWithoutAnException) { ExpectEntryCrawlSound(EntryCrawls[0]); }

// The device's back key on the territory map does one thing: the map's
// own Back, which asks the elder, whose build has ended, whether to leave
// the territory it holds; the screen stack does not take the map down
// beneath the question as well.
TEST(PlayerTaps, TheTapCrawlerBehindHomesSocialEntriesMeetsTheirScreensWithoutAnException)
{
    const std::string output = ExpectEntryCrawlSound(EntryCrawls[1]);
    const std::string pressed = ProbeLine(output, "TapCrawl", "back key at territory_map ");
    EXPECT_NE(std::string::npos, pressed.find(" -> Confirm")) << pressed << "\n" << output.substr(0, 2000);
}

TEST(PlayerTaps, TheTapCrawlerBehindHomesFeatureEntriesMeetsTheirScreensWithoutAnException) { ExpectEntryCrawlSound(EntryCrawls[2]); }

TEST(PlayerTaps, TheTapCrawlerBehindHomesChatGuideMailAndExtraEntriesMeetsTheirScreensWithoutAnException) { ExpectEntryCrawlSound(EntryCrawls[3]); }

// The tap crawler from the title for a new account: on the launch screen's
// account menu 12 of its taps crawl the menu's bind and password forms
// (their wrong typed entries refused) before the account is registered by
// taps (its list of the servers looked at, the world's picture code
// typed), its role made, home reached through the loading screen; then the
// rest of the 150 taps from home. The kit's screens it did not reach are
// reported ("TapCrawl unreached").
TEST(PlayerTaps, TheTapCrawlerFromTheTitleForANewAccountMeetsItsScreensWithoutAnException)
{
    ForgetCrawlReach("new_account");
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    const std::string picture = ReadText(world.Folder() + "/picture.json");
    const size_t at = picture.find("\"code\": \"");
    ASSERT_NE(std::string::npos, at) << picture;
    const std::string road = "tap Start;wait LaunchScreen;tap NewAccount;wait AccountMenuScreen;crawl 12;wait AccountMenuScreen;tap Third;wait RegistrationScreen;seen Loopback;"
                             "tap Servers/Pick;wait OptionListPopup;tap Cancel;gone OptionListPopup;tap Account;type crawler;tap Password;type pw-crawl-1;tap Repeat;type pw-crawl-1;tap Code;type " +
                             picture.substr(at + 9, 4) +
                             ";tap Register;wait RoleCreationScreen;tap Name;type Crawly;release;tap Submit;wait LoadingScreen;"
                             "wait ServerNoticePopup;tap OK;gone ServerNoticePopup;wait HomeScreen";
    const std::string output = RunCrawlFromTitle(world, road, 150);
    ExpectEveryStepMet(output, road);
    ExpectCrawlSound(output, 25);
    KeepCrawlReach("new_account", output);
}

// The tap crawler from the title for the world's veteran, logged in with
// its password typed on the launch screen; then 150 taps from home. First
// the world's rover logs in there while the game server is down: the
// network error, then the quit-or-retry dialog of a device without a role,
// whose Retry brings the launch screen back; Enter again, and the log-in
// the world now answers redirects to the account notice; its OK goes back
// to the launch screen. Then the world's
// novice, who has walked the first guide and not the cards guide, meets
// the cards guide's dialog on the collection and walks it as its dialogs
// and hints say (CardsGuideWalk) to its closing flag dialog; then the
// battle guide, whose level the novice has reached and which it has not
// walked yet, brings its dialog on home; its Continue brings the guide's
// hint, and the novice logs out. Then the world's pilgrim, whose server has closed,
// chooses another on the server list and plays: the hub's log-out
// question it answers No, and the help list it opens next is answered
// with the new content the world publishes to it, so the content update
// comes, whose OK restarts the game at the title.
namespace
{
// The cards guide walked from its first step as a person follows it: its
// dialog on the collection, its hint to the rune pick (home's Gallery, its
// runes), the dialog there that sends the player to the lineup (home's
// Cards), the lineup's cards (the collection), a card's menu (the main
// menu's first letter), where the hint to strengthen shows its text with no
// control marked for it, its strengthen with the one card no lineup of the
// novice holds as the material (a four-star card, which the screen asks
// about), the result's dialog, the card picker for the next card to feed
// (the fed card has reached its highest level) and the closing flag
// dialog, whose Continue ends the guide (the battle guide's dialog comes in
// its place).
const char* const CardsGuideWalk =
    "wait GuideDialog;tap Continue;gone GuideDialog;frames 10;tap BackButton;wait HomeScreen;tap Activities;wait NavigationPanel;"
    "tap Second;wait RunePickScreen;wait GuideDialog;tap Continue;gone GuideDialog;frames 10;tap Back;wait NavigationPanel;tap Back;"
    "wait HomeScreen;tap Cards;wait LineupScreen;frames 10;tap EditCards;wait CollectionScreen;wait GuideDialog;tap Continue;"
    "gone GuideDialog;frames 10;tap BackButton;wait LineupScreen;tap Back;wait HomeScreen;tap Hub;wait MenuHubScreen;tap ScreenA;"
    "wait CardMenu;wait GuideDialog;tap Continue;gone GuideDialog;frames 10;rect hint/Panel;rect a/Cards;rect a/Items;rect a/Sell;"
    "rect a/Advance;rect a/Materials;rect a/Evolve;tap Cards;wait StrengthenScreen;tap PickTarget;"
    "wait CardEquipmentPicker;drag card:Gale Archer -300;touch card:Tide Mage;tap Back;wait StrengthenScreen;tap PickMaterials;"
    "wait CardEquipmentPicker;touch card:Gale Archer;tap Back;wait StrengthenScreen;tap Go;seen A precious card is among the materials. Use it?;"
    "tap Yes;wait StrengthenResult;wait GuideDialog;tap Continue;gone GuideDialog;tap Close;wait StrengthenScreen;"
    "seen This card is at its highest level.;tap OK;gone OK;tap PickTarget;wait CardEquipmentPicker;wait GuideDialog;"
    "seen You know your cards now.;shot crawl_flag_dialog;tap Continue;gone flag_dialog;";
} // namespace

TEST(PlayerTaps, TheTapCrawlerFromTheTitleForAVeteranMeetsItsScreensWithoutAnException)
{
    ForgetCrawlReach("veteran");
    // The game server is down for the first game log-in (it answers 503
    // at once), later log-ins are answered.
    TestWorld world("--down AccountLogin");
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    const std::string password = world.VeteranPassword("veteran"), rover = world.VeteranPassword("rover"),
                      pilgrim = world.VeteranPassword("pilgrim"), novice = world.VeteranPassword("novice");
    ASSERT_FALSE(password.empty());
    ASSERT_FALSE(rover.empty());
    ASSERT_FALSE(pilgrim.empty());
    ASSERT_FALSE(novice.empty());
    const std::string road = "tap Start;wait LaunchScreen;tap Account;type rover;tap Password;type " + rover +
                             ";release;tap Enter;wait TwoLabelPanel;tap OK;gone TwoLabelPanel;wait LabelHolder;seen Leave the game or try again?;"
                             "tap Retry;gone LabelHolder;wait LoginPanel;tap Enter;wait NoticeScreen;tap OK;gone NoticeScreen;wait LoginPanel;"
                             "tap Account;type novice;tap Password;type " + novice + ";release;tap Enter;" + CardsGuideWalk +
                             "wait GuideDialog;tap Continue;gone GuideDialog;frames 10;"
                             "tap Hub;wait MenuHubScreen;tap LogOut;wait ConfirmPopup;tap Yes;wait TitleScreen;tap Start;wait LaunchScreen;"
                             "tap Account;type pilgrim;tap Password;type " + pilgrim +
                             ";release;tap Enter;tap Servers;wait ServerListScreen;tap Rows/1;gone ServerListScreen;tap EnterServer;"
                             "wait LoadingScreen;wait ServerNoticePopup;tap OK;gone ServerNoticePopup;wait HomeScreen;"
                             "tap Hub;wait MenuHubScreen;tap LogOut;wait ConfirmPopup;tap No;gone ConfirmPopup;tap Back;gone MenuHubScreen;"
                             "tap HelpList;wait NoticeScreen;seen New game content;shot crawl_content_update;tap OK;wait TitleScreen;tap Start;wait LaunchScreen;"
                             "tap Account;type veteran;tap Password;type " + password +
                             // The device keeps the veteran's arrival of
                             // yesterday: the sign-in calendar comes over
                             // the server's notice, and its Close takes it
                             // down.
                             ";release;tap Enter;wait SignInCalendar;frames 20;shot crawl_calendar;tap Close;gone SignInCalendar;"
                             "wait ServerNoticePopup;tap OK;gone ServerNoticePopup;wait HomeScreen";
    const std::string output = RunCrawlFromTitle(world, road, 150);
    ExpectEveryStepMet(output, road);
    ExpectCrawlSound(output, 25);
    for (const char* met : {"[launch_quit_or_retry_dialog]", "[account_notice]", "[server_list_screen]", "[LogOutDialog]", "[dialog]", "[hint]", "[flag_dialog]", "[ContentUpdate]"})
        EXPECT_NE(std::string::npos, ProbeLine(output, "TapCrawl", "walk met ").find(met)) << met << "\n" << ProbeLine(output, "TapCrawl", "walk met ");
    // The cards guide's hint to strengthen shows on the card menu, the
    // screen its dialog was read on, which marks no control for it: its text
    // stands on a free row, clear of every one of the menu's buttons.
    // (Its rect is in the screen's pixels: two a point on the default
    // device, one on the crawls' own.)
    const ScreenRect hint = ProbeRect(output, "SocialWalk", "hint/Panel");
    const int pixelsAPoint = CrawlDevice().empty() ? 2 : 1;
    EXPECT_GT(hint.bottom - hint.top, 20 * pixelsAPoint) << ProbeLine(output, "SocialWalk", "rect hint/Panel");
    for (const char* button : {"a/Cards", "a/Items", "a/Sell", "a/Advance", "a/Materials", "a/Evolve"})
    {
        const ScreenRect shown = ProbeRect(output, "SocialWalk", button);
        EXPECT_TRUE(shown.bottom > shown.top && (hint.bottom <= shown.top || hint.top >= shown.bottom))
            << ProbeLine(output, "SocialWalk", "rect hint/Panel") << "\n" << ProbeLine(output, "SocialWalk", std::string("rect ") + button);
    }
    KeepCrawlReach("veteran", output);
}

// The side overview's board button opens the side board over it, which
// shows the four sides of the world's territory with their member counts,
// and its card offer button the card the world offers for a limited time;
// each one's close takes it down again.
TEST(PlayerTaps, TheSideOverviewOpensTheSideBoardAndTheCardOffer)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    const std::string steps = "wait ServerNoticePopup;tap OK;gone ServerNoticePopup;wait HomeScreen;tap Territory;wait FeatureMenu;tap Territory;"
                              "wait TerritoryMapScreen;wait Balance;tap Toggle;wait Sides;tap Sides;wait SideOverviewScreen;wait Detail;seen Sable;"
                              "tap Board;wait SideBoardScreen;frames 30;shot side_board;tap Close;gone SideBoardScreen;wait SideOverviewScreen;"
                              "tap CardOffer;wait TimedCardOfferScreen;seen Fire Knight;shot card_offer;tap Close;gone TimedCardOfferScreen;"
                              "wait SideOverviewScreen";
    std::string bundle;
    const std::string output = RunTapWalk(world, "veteran", "Sable", steps, &bundle);
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    ExpectEveryStepMet(output, steps);
    // The four sides with their names and member counts (the veteran's
    // side has the one member).
    EXPECT_EQ("shown side_board [Sides][Members][North][0][Members][East][1][Members][South][0][Members][West][0][Back]",
              ProbeLine(output, "SocialWalk", "shown side_board"))
        << output;
    // The offered card, the player's amount and the minimum under their
    // captions, the captioned buttons, and no line of unfilled arguments
    // (the state and extra lines show only when the answer names them).
    const std::string offer = ProbeLine(output, "SocialWalk", "shown card_offer");
    EXPECT_EQ(0u, offer.find("shown card_offer [Fire Knight]")) << offer;
    for (const char* part : {"[300][100]", "[Ann made an offer.", "[Your amount][Minimum][Offer][Back]"})
        EXPECT_NE(std::string::npos, offer.find(part)) << part << "\n" << offer;
    EXPECT_EQ(std::string::npos, offer.find("$0")) << offer;
}

// The reward list's Gifts button opens the entries the player can claim,
// as the world lists them, and its Reward log button the log's first page
// of ten rows with the next page's control.
TEST(PlayerTaps, TheRewardListOpensTheEntriesToClaimAndTheRewardLog)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    const std::string steps = "wait ServerNoticePopup;tap OK;gone ServerNoticePopup;wait HomeScreen;tap Hub;wait MenuHubScreen;tap Unread;"
                              "wait RewardListScreen;tap Entries;wait RewardEntryListScreen;seen First gift;shot reward_entries;tap Back;"
                              "gone RewardEntryListScreen;wait RewardListScreen;tap Pages;wait PagedListScreen;seen Row 1;shot reward_log;tap More;seen Row 11;"
                              "shot reward_log_next;tap Back;"
                              "gone PagedListScreen;wait RewardListScreen";
    std::string bundle;
    const std::string output = RunTapWalk(world, "veteran", "Sable", steps, &bundle);
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    ExpectEveryStepMet(output, steps);
    // The world's entries with their states, and its log ten rows at a
    // time: the first page with the next page's control, then the last two.
    EXPECT_EQ(0u, ProbeLine(output, "SocialWalk", "shown reward_entries").find("shown reward_entries [0][First gift][Log in][Claim][Amount: 10][Taken]"))
        << output;
    const std::string first = ProbeLine(output, "SocialWalk", "shown reward_log ");
    EXPECT_NE(std::string::npos, first.find("[Row 10][b10][c10][d10][>]")) << first;
    EXPECT_EQ(std::string::npos, first.find("[Row 11]")) << first;
    EXPECT_EQ(0u, ProbeLine(output, "SocialWalk", "shown reward_log_next").find("shown reward_log_next [Row 11][b11][c11][d11][Row 12]")) << output;
}

// The code entry screen's game code button opens the code entry panel,
// which checks a code's length before it sends it and sends a code of ten
// characters to the game server: the world grants the kit's gift code once.
TEST(PlayerTaps, TheCodeEntryScreenOpensTheGameCodePanelWhichRedeemsAGiftCode)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    const std::string steps = "wait ServerNoticePopup;tap OK;gone ServerNoticePopup;wait HomeScreen;tap Hub;wait MenuHubScreen;tap ScreenE;"
                              "wait CodeEntryScreen;tap GameCode;wait CodeEntryPanel;shot code_panel;tap Code;type KORVA;release;tap Submit;"
                              "seen A code has ten characters.;shot code_short;tap OK;frames 20;tap Code;type KORVAGEMS1;release;tap Submit;"
                              "seen The code is accepted.;shot code_accepted;tap OK;frames 20;tap Close;gone CodeEntryPanel;wait CodeEntryScreen";
    std::string bundle;
    const std::string output = RunTapWalk(world, "veteran", "Sable", steps, &bundle);
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    ExpectEveryStepMet(output, steps);
    // The short code was never sent; the gift code once, which the world
    // accepted.
    const std::string requests = ReadText(world.Folder() + "/game_server/requests.jsonl");
    size_t sent = 0, at = requests.find("\"name\": \"CodeEntry\"");
    for (size_t next = at; next != std::string::npos; next = requests.find("\"name\": \"CodeEntry\"", next + 1))
        ++sent;
    EXPECT_EQ(1u, sent) << requests;
    ASSERT_NE(std::string::npos, at) << requests;
    const size_t from = requests.rfind('\n', at) == std::string::npos ? 0 : requests.rfind('\n', at) + 1;
    EXPECT_NE(std::string::npos, requests.substr(from, requests.find('\n', at) - from).find("\"code\": 1,")) << requests;
}

// The stage popup's Challenges (after the stage's line of dialogue) opens
// the challenge list, whose Details opens the selected challenge as the
// world answers it: its level and its count against its maximum; its Back
// returns to the list. A finger between the popup's buttons (the card's
// middle) lands on the popup's card, not on the chapter map beneath, and
// the popup stays up to take the next tap. Back on the map, the stage's
// Start plays its battle, which the world's player wins for the first
// time: once its result is closed, the toast names the next stage, drawn
// whole (its box and its line) over the won card's notice. Back on home,
// the bar shows the coins and the energy of the battle's answer: the
// world's balances after it. Before the battle the game's clock runs ahead
// past the session's first ticks, so that the record's changed mark of its
// arrival is spent and only the answer's balances can raise it again, as in
// a person's session.
TEST(PlayerTaps, TheChallengeListsDetailOpensTheSelectedChallengeAndTheStagesFirstWinBringsItsToast)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    const std::string steps = "wait ServerNoticePopup;tap OK;gone ServerNoticePopup;wait HomeScreen;text Coins/Value;text Gems/Value;text Points/Label;"
                              "tap Campaign;wait ChapterMapScreen;seen Stage 1-1;"
                              "touch StageNode;wait Marquee;tap Done;wait StagePopup;touch StagePopup/Panel;wait StagePopup;tap Challenges;wait ChallengeListScreen;wait challenge_0;shot challenge_list;"
                              "tap Detail;wait ChallengeDetailScreen;frames 20;shot challenge_detail;tap Back;gone ChallengeDetailScreen;wait ChallengeListScreen;"
                              "tap Back;gone ChallengeListScreen;wait ChapterMapScreen;timescale 20;seconds 1;timescale 1;touch StageNode;wait StagePopup;tap Start;wait ResultPopup;tap Close;"
                              "gone ResultPopup;frames 20;shot stage_toast;tap OK;gone OK;tap Back;wait HomeScreen;"
                              "reads Coins/Value 5100;reads Points/Label 37 pt/60;text Gems/Value;shot home_after";
    std::string bundle;
    const std::string output = RunTapWalk(world, "veteran", "Sable", steps, &bundle);
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    ExpectEveryStepMet(output, steps);
    EXPECT_EQ(0u, ProbeLine(output, "SocialWalk", "tap 14 touch StagePopup/Panel -> ").find("tap 14 touch StagePopup/Panel -> hits Panel ")) << output;
    // The first win's toast over the won card's notice: its yellow box and
    // its dark line where the toast lies (the notice's blue panel beneath
    // would show there if the box were drawn behind it).
    const std::string toast = bundle + "/home/Documents/stage_toast.png";
    EXPECT_GT(PngPixelsNear(toast, ScreenRect{175, 453, 465, 507}, 240, 220, 40, 30), 9000u) << "the toast's box";
    EXPECT_GT(PngPixelsNear(toast, ScreenRect{175, 453, 465, 507}, 64, 31, 5, 50), 150u) << "the toast's line";
    // The list's first challenge is the selected one; its detail shows the
    // world's answer for it, asked for by its id.
    EXPECT_EQ(0u, ProbeLine(output, "SocialWalk", "shown challenge_list").find("shown challenge_list [[ff4040]0[-]/5][50][—][Special challenge][Lv.5]"))
        << output;
    const std::string detail = ProbeLine(output, "SocialWalk", "shown challenge_detail");
    for (const char* part : {"[Lv.5][[ff4040]0[-]/5][Fight][Refresh][Reset][Back]", "[Special challenge]"})
        EXPECT_NE(std::string::npos, detail.find(part)) << part << "\n" << detail;
    EXPECT_NE(std::string::npos, ReadText(world.Folder() + "/game_server/requests.jsonl").find("\"name\": \"ChallengeRefresh\""));
    // Home's bar before the campaign and after the won battle: the world's
    // 100 coins and the stage's 5 energy (the "reads" steps above waited
    // for the bar to show them); the gems did not change.
    EXPECT_EQ("text Coins/Value [5000]", ProbeLine(output, "SocialWalk", "text Coins/Value ")) << output;
    EXPECT_EQ("text Points/Label [42 pt/60]", ProbeLine(output, "SocialWalk", "text Points/Label ")) << output;
    const size_t gems = output.find("SocialWalk text Gems/Value [300]");
    ASSERT_NE(std::string::npos, gems) << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk text Gems/Value [300]", gems + 1)) << output;
}

// What the crawls reached together (CTest runs this after every crawl
// test above, through their fixture): every screen name of the kit is
// reached by some crawl or stands on the list of names still to be
// reached, each with its reason (Tests/Shell/FriendsScripts/
// tap_crawl_unreached.txt). The union, the list's names still unreached
// and the ones a crawl reached this time are printed.
TEST(PlayerTaps, TheTapCrawlsTogetherReachEveryKitScreenButTheListedOnes)
{
    std::set<std::string> reached;
    std::vector<std::string> crawls(std::begin(TitleCrawls), std::end(TitleCrawls));
    for (const EntryCrawl& crawl : EntryCrawls)
        crawls.push_back(crawl.name);
    for (const std::string& crawl : crawls)
    {
        const std::string path = CrawlReachFolder() + "/" + crawl + ".txt";
        std::FILE* kept = std::fopen(path.c_str(), "r");
        ASSERT_NE(nullptr, kept) << "the crawl " << crawl << " kept no reach (" << path << "): it did not run, or not to its end";
        std::fclose(kept);
        const std::string text = ReadText(path);
        for (size_t at = 0, end; at < text.size(); at = end + 1)
        {
            end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            if (end > at)
                reached.insert(text.substr(at, end - at));
        }
    }
    // The kit's names and the code's may differ in case only.
    std::set<std::string> folded;
    for (const std::string& name : reached)
    {
        std::string lower = name;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        folded.insert(lower);
    }
    const auto met = [&](std::string name)
    {
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return folded.count(name) > 0;
    };
    // The list: "<name>  # reason" a line.
    std::map<std::string, std::string> listed;
    const std::string list = ReadText(std::string(KORVA_SOURCE_DIR) + "/Tests/Shell/FriendsScripts/tap_crawl_unreached.txt");
    for (size_t at = 0, end; at < list.size(); at = end + 1)
    {
        end = list.find('\n', at);
        if (end == std::string::npos)
            end = list.size();
        const std::string line = list.substr(at, end - at);
        if (line.empty() || line[0] == '#')
            continue;
        const size_t hash = line.find(" #");
        const std::string name = line.substr(0, line.find_first_of(" \t"));
        EXPECT_NE(std::string::npos, hash) << "a name on the list without its reason: " << line;
        EXPECT_TRUE(hash == std::string::npos || line.find_first_not_of(" \t", hash + 2) != std::string::npos)
            << "a name on the list without its reason: " << line;
        listed[name] = hash == std::string::npos ? "" : line.substr(line.find_first_not_of(" \t#", hash));
    }
    int kit = 0, kitMet = 0;
    std::string unlisted, still, offList;
    const std::string names = KitScreenNames() + " ";
    for (size_t at = 0, end; (end = names.find(' ', at)) != std::string::npos; at = end + 1)
    {
        // A kit name may carry its prefab ("<name>:<prefab>"), for the
        // crawler's counting of one screen under its prefab's other paths.
        const std::string entry = names.substr(at, end - at);
        const std::string name = entry.substr(0, entry.find(':'));
        if (name.empty())
            continue;
        ++kit;
        kitMet += met(name) ? 1 : 0;
        const bool onList = listed.count(name) > 0;
        if (met(name) && onList)
            offList += " " + name;
        else if (!met(name) && onList)
            still += "  " + name + ": " + listed[name] + "\n";
        else if (!met(name))
            unlisted += " " + name;
    }
    std::printf("TapCrawls union %zu names (%d of the kit's %d)\n", reached.size(), kitMet, kit);
    std::printf("TapCrawls still to be reached (%zu listed):\n%s", listed.size(), still.c_str());
    if (!offList.empty())
        std::printf("TapCrawls reached this time, though listed:%s\n", offList.c_str());
    EXPECT_EQ("", unlisted) << "the kit's screens no crawl reached that the list of names still to be reached does not name";
}
