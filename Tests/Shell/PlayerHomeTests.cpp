// The home screen in the running player, on the content kit's start scene
// against the game-server peer: after the game log-in it is opened through
// the screen stack and stays behind the waiting overlay until its eight
// answers are in (one of them a refusal, one held back by the peer), then
// the chat centre logs in at the peer's socket channel. The chat panel
// shows the peer's world line with its banned word masked, its sender's
// markup escaped and its card reference as a link; a private line and a
// system notice arrive too. A scripted tap on the card link opens the card
// screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "Tests/Shell/PluginsTestPeer.h"
#include "Tests/Shell/ShellTestSupport.h"

namespace
{
std::string HomeLine(const std::string& output, const std::string& start)
{
    return ProbeLine(output, "HomeProbe", start);
}

using HomeRect = ScreenRect;

HomeRect HomeRectOf(const std::string& output, const std::string& tab)
{
    return ProbeRect(output, "HomeProbe", tab);
}

// Pixels inside the rectangle (top-left origin) near the colour.
size_t HomeCount(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, const HomeRect& r, int red, int green, int blue)
{
    return PixelsNear(rgba, width, height, r, red, green, blue, 40);
}
} // namespace

TEST(PlayerHome, TheHomeScreenJoinsItsEightAnswersThenItsChatShowsMaskedLinkedLinesAndATapFollowsTheLink)
{
    const std::string cardReference = "[url=card::][c][key=101] [b][forged<b>[/b][/c]]";
    PluginsTestPeer peer("game_server", R"({"answers": {
        "AccountLogin": {"data": {"id": "1001"}},
        "Player": {"data": {"id": "1001", "name": "Ann", "level": 12, "gold": 30, "gain1": 0, "gain2": 0, "gain3": 0,
                            "reset_mark": 0, "kind": 1, "hint": 1, "side_count": 1, "side_gate": 1, "extra_state": 1, "top_count": 1,
                            "limit_key": "novice", )" +
                                FinishedGuidesMember() + R"(}},
        "Limits": {"data": [{"limit_key": "guest", "grade_limit": 2}, {"limit_key": "novice", "grade_limit": 4}]},
        "Entries": {"code": 0, "msg": "no entries today"},
        "HomeNotice": {"data": {"headline": "Welcome", "body": "Servers rest at noon"}},
        "HomeBanner": {"fault": "delay", "seconds": 2, "data": "https://elsewhere.invalid/banner.png"}},
      "socket": {"after_login": [
        {"id": 112, "kind": 101, "texts": ["u5", "<b>Bo</b>", "world.chat", "look )" + cardReference + R"( you idiot"]},
        {"id": 113, "kind": 101, "texts": ["u2", "Ann2", "1001", "psst from Ann2"]},
        {"id": 112, "kind": 105, "texts": ["bot", "bot", "", "{\"list\": [{\"type\": 1, \"id\": \"u9\", \"name\": \"Cy<i>\", \"value\": \"7\"}]}"]}]}})");
    ASSERT_TRUE(peer.started) << peer.log;
    std::string error;
    // As soon as the probe is ready (the join's last answer is held back
    // two seconds), by this frame at the latest, and never before it.
    const int tapFrame = 700;
    const std::string bundle = MakeKitBundleWithProbe(
        SHELL_HOME_PROBE_DLL,
        "prefab HomeProbe 1100\n  node \"Home Probe\"\n    script HomeProbe HomeProbe.dll\n      tapFrame = " +
            std::to_string(tapFrame) + "\nend\n",
        "korva-home-", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string input = bundle + "/tap.txt";
    WriteTextFile(input, std::to_string(tapFrame) + " when HomeProbe ready before the tap\n" + std::to_string(tapFrame) +
                             " wait HomeProbe ready before the tap\n" + std::to_string(tapFrame) + " touch 1 began 320 700\n" +
                             std::to_string(tapFrame + 2) + " touch 1 ended 320 700\n");
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" +
                               peer.state + "/deployment.json KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
                           "-frames " + std::to_string(tapFrame + 700) + " -input " + input, &output))
        << output;
    ASSERT_NE(std::string::npos, output.find("HomeProbe done")) << output;

    // The join: the screen waits behind the overlay until the eighth answer
    // (the banner, held back two seconds), a refusal counting as an answer.
    // The probe sees the count from its first frame after the opening, by
    // which a loaded machine may already have brought some answers.
    int firstPending = 0;
    char overlay[8] = {};
    EXPECT_EQ(2, std::sscanf(HomeLine(output, "waiting pending").c_str(), "waiting pending %d overlay %7s", &firstPending,
                             overlay))
        << output;
    EXPECT_TRUE(firstPending >= 1 && firstPending <= 8) << firstPending;
    EXPECT_STREQ("True", overlay);
    EXPECT_NE(std::string::npos, output.find("HomeProbe waiting pending 1 overlay True")) << output;
    EXPECT_EQ("joined True pending 0 hidden while waiting True overlay now False z 0", HomeLine(output, "joined")) << output;
    // Home's eight requests went out in their order, one after another (the
    // requester numbers its requests as it sends them): the player
    // information, the limit table, the group record, the status, the cards
    // and the items, then the notice and the banner.
    const std::vector<std::string> eight = {"/api/player/information", "/api/player/limits",           "/api/group/mine",
                                            "/api/socket/login",       "/api/cards",                   "/api/items",
                                            "/api/home/notice/list/latest", "/api/home/banner/list/all"};
    std::smatch sent;
    ASSERT_TRUE(std::regex_search(output, sent, std::regex("request /api/player/limits #(\\d+) "))) << output;
    const int limits = std::stoi(sent[1]);
    for (size_t i = 0; i < eight.size(); ++i)
        EXPECT_NE(std::string::npos, output.find("request " + eight[i] + " #" + std::to_string(limits - 1 + int(i)) + " "))
            << eight[i] << " as request " << i << " of the load\n" << output;
    // The session stored the limit table and the status (the socket
    // identity, kept without a broadcast); the progress book and the entry
    // list were asked for once the player record was in.
    EXPECT_EQ("limit novice grade 4 of 2 records; status kept True", HomeLine(output, "limit ")) << output;
    for (const char* name : {"Progress", "Entries"})
    {
        size_t n = 0;
        for (const PlatformJson& record : peer.Requests())
            n += record.TextOf("name") == name;
        EXPECT_EQ(1u, n) << name << "\n" << ReadText(peer.state + "/requests.jsonl");
    }
    // The banner's address is not on the allow-list: refused, not fetched.
    EXPECT_NE(std::string::npos, output.find("HomeScreen: the banner address is refused: ")) << output;
    EXPECT_EQ(std::string::npos, ReadText(peer.state + "/requests.jsonl").find("banner.png")) << output;

    // After the join the chat centre logs in and enters its channels.
    EXPECT_EQ("chat logged in True", HomeLine(output, "chat logged in")) << output;
    // The server notice shows its answer's texts and the server's date, and
    // its button goes back to the home screen.
    EXPECT_EQ("server notice server_notice_message [Welcome] [Servers rest at noon] date True", HomeLine(output, "server notice")) << output;
    EXPECT_EQ("after the notice top home", HomeLine(output, "after the notice")) << output;
    // The world line: the banned word masked, the sender's markup escaped,
    // the card a link showing the table's name, not the forged one.
    const std::string world = HomeLine(output, "line world ");
    EXPECT_NE(std::string::npos, world.find("<link target=player_actions:u5>&lt;b&gt;Bo&lt;/b&gt;</link>")) << world;
    EXPECT_NE(std::string::npos, world.find("look <link target=card_detail:101>Flame Knight</link> you *]")) << world;
    EXPECT_EQ(std::string::npos, world.find("idiot")) << world;
    EXPECT_EQ(std::string::npos, world.find("forged")) << world;
    EXPECT_NE(std::string::npos, HomeLine(output, "line direct ").find("<link target=player_actions:u2>Ann2</link>")) << output;
    EXPECT_NE(std::string::npos, HomeLine(output, "line direct ").find("psst from Ann2]")) << output;
    const std::string notice = HomeLine(output, "line sys [System notice");
    EXPECT_NE(std::string::npos, notice.find("<link target=player_actions:u9>Cy&lt;i&gt;</link>")) << notice;
    EXPECT_NE(std::string::npos, output.find("HomeProbe link card_detail:101\n")) << output;
    EXPECT_EQ("card link at 320 700", HomeLine(output, "card link at")) << output;
    // Each line's box, fitted the frame after the line came, spans its text's
    // width from its left edge and is centred on the line's plane, a quarter
    // unit behind its links' boxes: the tap point on the card link meets the
    // link, a point of the line beside its text the line itself.
    for (const char* tab : {"world", "direct", "sys"})
        EXPECT_EQ(std::string("line box ") + tab + " width 560 of 560 centre half True z 0 depth 1",
                  HomeLine(output, std::string("line box ") + tab))
            << output;
    EXPECT_EQ("tap point hits RichTextRun card_detail:101", HomeLine(output, "tap point hits")) << output;
    const std::string beside = HomeLine(output, "beside the link");
    EXPECT_NE(std::string::npos, beside.find(" hits its line")) << beside;
    // The badge count 1 with no badge state yet lights the badge.
    EXPECT_NE(std::string::npos, HomeLine(output, "badge shown ").find("badge shown True intro shown False")) << output;
    EXPECT_NE(std::string::npos, HomeLine(output, "badge shown ").find("state 2")) << output;
    EXPECT_EQ("ready before the tap True", HomeLine(output, "ready before the tap").substr(0, 25)) << output;

    // The server notice's panel is drawn over the home screen.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/notice.png", rgba, width, height));
    EXPECT_GT(HomeCount(rgba, width, height, HomeRect{100, 380, 180, 440}, 230, 225, 210), 2000u) << "the notice panel";

    // The drawn lines: white text on the world line, the private line's
    // pink and the notice's yellow, on the home screen's backdrop.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/chat.png", rgba, width, height));
    EXPECT_GT(HomeCount(rgba, width, height, HomeRectOf(output, "world"), 255, 255, 255), 20u) << HomeLine(output, "rect world");
    EXPECT_GT(HomeCount(rgba, width, height, HomeRectOf(output, "direct"), 255, 128, 255), 20u) << HomeLine(output, "rect direct");
    EXPECT_GT(HomeCount(rgba, width, height, HomeRectOf(output, "sys"), 255, 235, 4), 20u) << HomeLine(output, "rect sys");
    EXPECT_GT(HomeCount(rgba, width, height, HomeRect{0, 900, 60, 950}, 20, 60, 70), 1000u) << "the home backdrop";

    // The scripted tap on the card link opens the card screen with the
    // checked key, as a popup over home (which its own close takes down).
    EXPECT_NE(std::string::npos, output.find("ChatLine: a link opens card_detail 101\n")) << output;
    EXPECT_EQ("top popup card_detail over home", HomeLine(output, "top popup")) << output;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/card.png", rgba, width, height));
    EXPECT_GT(HomeCount(rgba, width, height, HomeRect{300, 460, 340, 500}, 24, 32, 64), 1000u) << "the card screen's fill";
    // The screen got the link's key: this run's tables have no card
    // templates, so its card panel says it has none for that key.
    EXPECT_NE(std::string::npos, output.find("Cards: no template 101")) << "the card screen shows the linked key\n" << output;

    // Gems and coins changed under the card screen show on home's bar once
    // the player is back on home.
    EXPECT_EQ("bar before [30 0] back on home gems [80] coins [7]", HomeLine(output, "bar before")) << output;
    EXPECT_NE(std::string::npos, output.find("main menu: the player changed: gems 80 coins 7\n")) << output;
    // Home as drawn then, with the menu's side and top decorations the
    // record lights: its buttons keep their labels (dark text on the orange
    // face of Main menu) in front of the pictures.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/bar.png", rgba, width, height));
    EXPECT_GT(HomeCount(rgba, width, height, HomeRect{40, 265, 180, 290}, 77, 31, 5), 30u) << "the Main menu button's label";
}

// The screens' steps one at a time in the player, against the peer for the
// player record, the refill and the help list: the chat screen's private
// prefix and channel rules, the group channel's retry, the resume's
// refreshes, the click relays, the point pool and its refill, the chat
// indicator's pulse, the hub's one badge, the extras menu's level lock, the
// help list's pages and the main menu's countdown.
TEST(PlayerHome, TheScreensStepsBehaveInThePlayer)
{
    PluginsTestPeer peer("game_server", R"({"answers": {
        "Player": {"data": {"id": "1001", "name": "Ann", "level": 12, "gold": 50, "gain1": 0, "gain2": 0, "gain3": 0,
                            "reset_mark": 0, "kind": 1, "energy": 1, "energy_cap": 100, "refill_cost": 10, "timer": 75}},
        "PointRefill": {"data": {"cost": 10, "refill_counter": 2, "next_fee": 15}},
        "HelpList": {"data": {"list": [{"title": "First", "content": "one\\ntwo"}, {"title": "Second", "content": "three"}]}}}})");
    ASSERT_TRUE(peer.started) << peer.log;
    std::string error;
    const std::string bundle = MakeKitBundleWithProbe(
        SHELL_HOME_PROBE_DLL, "prefab HomeProbe 1100\n  node \"Home Probe\"\n    script HomeProbe HomeProbe.dll\n      suite = \"units\"\nend\n",
        "korva-home-units-", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" +
                               peer.state + "/deployment.json KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
                           "-frames 20000", &output))
        << output;
    ASSERT_NE(std::string::npos, output.find("HomeProbe done")) << output;
    for (const std::string line : {
             "profile level 12",
             "private prefix [To Ann: ] input [To Ann: ] channel direct shown True lines 1",
             "prefix guard input [To Ann: ]",
             "prefix only sends nothing: input [To Ann: ] notice message",
             "same channel keeps lines True",
             "another channel clears lines 0",
             "group channel without a record all",
             "group channel after the record notices rank code 3",
             "resume refreshes later True",
             "relay A reached its parent",
             "relay B without a receiver went on",
             "points fill 0.05 label [1 pt/100]",
             "refilled gems 40 fill 0.21 label [21 pt/100] cost 15",
             "hub badges 1",
             "hub badges after 0",
             "extras at level 12 notice message",
             "extras entries Rankings 260",
             "help rows 2 000 001",
             "help detail True title [First] body [one||  two]",
             "help back list True detail False labels []",
             "local help en rows 3 0000 first [Cards]",
             "local help detail True title [Cards] body [Put up to six cards in a lineup. Stronger cards cost more points.]",
             "menu level [12] clock [00:01:13] started True",
             "menu idle clock [--:--:--]",
         })
        EXPECT_NE(std::string::npos, output.find("HomeProbe " + line + "\n")) << line << "\n  nearest: " << HomeLine(output, line.substr(0, 12));
    EXPECT_NE(std::string::npos, HomeLine(output, "pulse ").find("pulse 1.00 0.00 0.33 0.65 1.00")) << HomeLine(output, "pulse ");
    EXPECT_NE(std::string::npos, HomeLine(output, "pulse ").find("stopped True rests 1.00")) << HomeLine(output, "pulse ");
    EXPECT_NE(std::string::npos, HomeLine(output, "menu countdown goes on [").find("[00:01:1")) << output;
    size_t refills = 0;
    for (const PlatformJson& record : peer.Requests())
        refills += record.TextOf("name") == "PointRefill";
    EXPECT_EQ(1u, refills) << ReadText(peer.state + "/requests.jsonl");
}


namespace
{
// The frame walk's steps (SocialWalkProbe's, from the title): the launch
// screen's typed log-in of an account the world's platform registered, role
// creation's name and submit, home after the loading screen and the server
// notice; then home's menus one after another and back, each shot; last the
// hub's log-out, which brings the title back.
const char* const kLogIn =
    "tap Start;wait LaunchScreen;tap Account;type framer;tap Password;type pw-Frame-1;release;tap Enter;";
const char* const kFrameWalk =
    "wait RoleCreationScreen;shot role;tap Name;type Framer;release;tap Submit;"
    "wait ServerNoticePopup;tap OK;gone ServerNoticePopup;wait HomeScreen;seen Framer;text LevelCaption;text BannerCaption;console home/server_notice_message;"
    "shot home;tap Hub;wait MenuHubScreen;seen Main menu;rect WebLink;rect FromMenu;rect SwapRow/LogOut;shot hub;tap LogOut;wait ConfirmPopup;seen Log out?;shot logout;"
    "tap No;gone ConfirmPopup;tap Back;wait HomeScreen;text Clock;"
    "tap Features;wait FeatureMenuPanel;seen Card album;shot features;tap Back;wait HomeScreen;"
    "tap Extras;wait ExtrasMenu;shot extras;tap EntryB;wait TwoLabelPanel;seen Opens at level 18;shot extras_locked;tap OK;"
    "gone TwoLabelPanel;tap Back;wait HomeScreen;"
    "tap Territory;wait FeatureMenu;shot territory;tap Close;wait HomeScreen;"
    "tap HelpList;wait HelpListScreen;seen Battles;shot help;tap 000;seen Put up to six;shot help_topic;tap Back;tap Back;"
    "wait HomeScreen;"
    "tap Activities;wait NavigationPanel;shot activities;tap First;wait PicturePagesScreen;shot pictures;tap Back;"
    "wait NavigationPanel;tap Back;wait HomeScreen;"
    "tap Guide;wait TwoLabelPanel;seen Opens at level 21;shot guide_locked;tap OK;gone TwoLabelPanel;"
    "tap Hub;wait MenuHubScreen;tap LogOut;wait ConfirmPopup;tap Yes;wait TitleScreen;shot title_again;"
    "tap Start;wait LaunchScreen;wait LoginPanel;shot launch_again";
// The second run, the player at level 21: home's guide opens the local help
// with the kit's topics in the player's locale, and a topic's detail.
const char* const kLocalHelpWalk =
    "wait ServerNoticePopup;tap OK;gone ServerNoticePopup;wait HomeScreen;"
    "tap Guide;wait LocalHelpScreen;seen Battles;shot local_help;tap 0000;seen Put up to six;shot local_help_topic;tap Back;"
    "wait LocalHelpScreen;tap Back;wait HomeScreen";

// A run of the social probe's walk from the title in the playable world;
// the output (also in <bundle>/output.txt), the captures in
// <bundle>/home/Documents.
std::string RunTitleWalk(TestWorld& world, const std::string& steps, const std::string& bundle)
{
    std::string output;
    RunPlayer("KORVA_LAUNCH_WALK=\"" + steps + "\" KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle +
                  "/home KORVA_DEPLOYMENT_FILE=" + world.Folder() + "/deployment.json",
              "-frames 60000", &output);
    WriteTextFile(bundle + "/output.txt", output);
    return output;
}

// The count of a capture's pixels in the rectangle that stand apart from
// the colour (a text or a picture drawn on a plain face).
size_t MarkedOn(const std::string& png, const ScreenRect& r, int red, int green, int blue)
{
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    if (!ReadPng(png, rgba, width, height))
        return 0;
    return PixelsWhere(rgba, width, height, r, [&](const uint8_t* p) {
        return std::abs(p[0] - red) + std::abs(p[1] - green) + std::abs(p[2] - blue) > 120;
    });
}

// Sets members of an account's kept player record in the stopped world.
void SetKeptRecord(const std::string& folder, const std::string& account, const std::string& membersJson)
{
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error))
        if (it->path().filename() == "players.json")
            EXPECT_TRUE(SetKeptPlayerMembers(it->path().string(), account, "record", membersJson)) << it->path();
}
} // namespace

// The frame of the game walked by taps on the kit's own prefabs in the
// playable world: the launch screen's log-in, role creation and the loading
// screen lead to home with the world's new player; from there the hub and
// its log-out question, the feature menu, the extras menu and its level
// lock, the territory menu, the help list with the world's topics and a
// topic's detail, the activity navigation and its picture pages and a
// locked home feature, each left by its own button; the hub's log-out
// ends the session at the title, whose launch screen asks for the log-in
// again. Then, the world's player raised to level 21, home's guide opens
// the local help. Each capture shows its screen's title light on its band
// and the element the world filled.
TEST(PlayerHome, TheFramesMenusOpenByTapsFromTheLogInInThePlayableWorld)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    ASSERT_TRUE(world.Register("framer", "pw-Frame-1"));
    std::string error;
    const std::string bundle = MakeKitBundleWithProbe(
        SHELL_FRIENDS_PROBE_DLL, "prefab SocialWalkProbe 1100\n  node \"Social Walk\"\n    script SocialWalkProbe FriendsProbe.dll\nend\n",
        "korva-frame-walk-", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string steps = std::string(kLogIn) + kFrameWalk;
    const std::string output = RunTitleWalk(world, steps, bundle);
    const char* const probe = "SocialWalk";
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    ExpectEveryStepMet(output, steps);
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
    // The world's new player starts on the kit's record, which has finished
    // every guide: home builds none.
    EXPECT_NE(std::string::npos, output.find("GameFlow: guides built: 0\n")) << output;
    // Where each tap led: the screen on top and the highest label in front.
    for (const std::string expected : {
             "shot role top role_create_panel gems none label [",
             "shot home top home gems 40 label [Framer]",
             "shot hub top main_hub_of_screen_buttons gems 40 label [Main menu]",
             "shot logout top main_hub_of_screen_buttons gems 40 label [Log out?]",
             "shot features top features gems 40 label [Features]",
             "shot extras top extras_features gems 40 label [Extras]",
             "shot extras_locked top extras_features gems 40 label [Notice]",
             "shot territory top events gems 40 label [Activities]",
             "shot help top help_list gems 40 label [Help]",
             "shot help_topic top help_list gems 40 label [Help]",
             "shot activities top activity_navigation_and_its_pictures gems 40 label [Gallery]",
             "shot pictures top activity_pictures_first gems 40 label [Pictures]",
             "shot guide_locked top home gems 40 label [Notice]",
         })
        EXPECT_EQ(0u, ProbeLine(output, probe, expected.substr(0, expected.find(" top "))).find(expected)) << expected;
    // The kit's console keeps the game's lines in its hidden window: home's
    // line of the server notice it opened is among them.
    const std::string console = ProbeLine(output, probe, "console ");
    EXPECT_NE(std::string::npos, console.find(" window False holds home/server_notice_message True")) << console;
    std::smatch kept;
    ASSERT_TRUE(std::regex_search(console, kept, std::regex(R"(console lines (\d+) )"))) << console;
    EXPECT_GT(std::stoi(kept[1]), 0) << console;
    EXPECT_LE(std::stoi(kept[1]), 100) << console;
    // The log-out ended the session: the title again, and its launch screen
    // waits for a typed log-in (no stored account logs the player back in).
    EXPECT_EQ(0u, ProbeLine(output, probe, "shot launch_again ").find("shot launch_again top Launch ")) << output;
    const size_t loggedOut = output.find("SocialWalk tap 91 tap Yes");
    ASSERT_NE(std::string::npos, loggedOut) << output;
    EXPECT_EQ(std::string::npos, output.find("request /api/account/login", loggedOut)) << output.substr(loggedOut);

    // The pixels: each screen's title light on its band, and what the
    // world's answers filled.
    const std::string shots = bundle + "/home/Documents/";
    for (const char* step : {"hub", "features", "extras", "territory", "help", "activities", "pictures"})
        EXPECT_GT(PngPixelsNear(shots + step + ".png", ScreenRect{160, 20, 480, 70}, 255, 255, 255, 40), 40u) << step;
    // The player's name on home's light player bar, and the captions of the
    // level, of the three lights of the level-gated features and of the
    // clock, dark on the bar.
    EXPECT_GT(MarkedOn(shots + "home.png", ScreenRect{150, 15, 330, 55}, 230, 225, 210), 30u);
    for (const ScreenRect caption : {ScreenRect{18, 118, 48, 138}, ScreenRect{255, 121, 330, 139}, ScreenRect{465, 62, 575, 78}})
        EXPECT_GT(MarkedOn(shots + "home.png", caption, 230, 225, 210), 15u) << caption.left << "," << caption.top;
    EXPECT_EQ(0u, ProbeLine(output, probe, "text LevelCaption ").find("text LevelCaption [Lv]")) << output;
    // The level-12 player has the level-7 and level-11 features open: only
    // the level-21 gate still says at which level it opens, and the row's
    // caption comes with it, after the open ones.
    const std::string shownHome = ProbeLine(output, probe, "shown home ");
    EXPECT_NE(std::string::npos, shownHome.find("[Opens at|level][Battles][Maze][21][Territory]")) << shownHome;
    for (const char* open : {"[7]", "[11]"})
        EXPECT_EQ(std::string::npos, shownHome.find(open)) << open << " in " << shownHome;
    // The hub's buttons fill its grid in order: the hidden list-variant
    // button leaves no hole, so Collectables takes the left column of its
    // row, the log-out button the right one beside it and the news button
    // the next row's first.
    EXPECT_EQ(0u, ProbeLine(output, probe, "rect FromMenu ").find("rect FromMenu 40 548 300 612")) << output;
    EXPECT_EQ(0u, ProbeLine(output, probe, "rect SwapRow/LogOut ").find("rect SwapRow/LogOut 340 548 600 612")) << output;
    EXPECT_EQ(0u, ProbeLine(output, probe, "rect WebLink ").find("rect WebLink 40 632 300 696")) << output;
    // The clock counts down the seconds left of the world's day: a running
    // clock of less than a day, not the idle text.
    const std::string clock = ProbeLine(output, probe, "text Clock ");
    std::smatch counted;
    ASSERT_TRUE(std::regex_search(clock, counted, std::regex(R"(\[(\d\d):(\d\d):(\d\d)\])"))) << clock;
    EXPECT_LT(std::stoi(counted[1]) * 3600 + std::stoi(counted[2]) * 60 + std::stoi(counted[3]), 86400) << clock;
    // The world's banner picture, downloaded from the address of the world's
    // banner answer, in the band under the bar (bare backdrop without it).
    EXPECT_GT(PngPixelsNear(shots + "home.png", ScreenRect{40, 190, 600, 230}, 240, 170, 60, 30), 15000u);
    // Over it, its caption.
    EXPECT_EQ(0u, ProbeLine(output, probe, "text BannerCaption ").find("text BannerCaption [News]")) << output;
    // The hub's unread marker on its news entry, in red.
    const ScreenRect web = ProbeRect(output, probe, "WebLink");
    ASSERT_GT(web.right, web.left) << ProbeLine(output, probe, "rect WebLink");
    EXPECT_GT(PngPixelsNear(shots + "hub.png", Inset(web, -12, -12), 220, 40, 40, 40), 20u) << ProbeLine(output, probe, "rect WebLink");
    // The log-out question and the help topic's body, dark on their panels.
    EXPECT_GT(MarkedOn(shots + "logout.png", ScreenRect{200, 415, 440, 460}, 230, 225, 210), 30u);
    EXPECT_GT(MarkedOn(shots + "help_topic.png", ScreenRect{80, 215, 590, 262}, 230, 225, 210), 300u);
    // The picture pages' frames over the backdrop.
    EXPECT_GT(MarkedOn(shots + "pictures.png", ScreenRect{45, 120, 595, 840}, 21, 59, 71), 100000u);
    // Each of the six pages shows its own picture: its number on its colour.
    const struct
    {
        ScreenRect rect;
        int r, g, b;
    } pages[] = {{{70, 140, 270, 220}, 40, 90, 150},  {{370, 140, 570, 220}, 150, 60, 40}, {{70, 390, 270, 470}, 40, 120, 70},
                 {{370, 390, 570, 470}, 110, 50, 140}, {{70, 640, 270, 720}, 30, 110, 130}, {{370, 640, 570, 720}, 160, 110, 20}};
    for (const auto& page : pages)
        EXPECT_GT(PngPixelsNear(shots + "pictures.png", page.rect, page.r, page.g, page.b, 30), 8000u) << page.rect.left << "," << page.rect.top;
    // The locked notices' light panel and the caption dark on its button.
    for (const char* step : {"extras_locked", "guide_locked"})
    {
        EXPECT_GT(PngPixelsNear(shots + step + ".png", ScreenRect{200, 440, 440, 520}, 230, 225, 210, 12), 5000u) << step;
        EXPECT_GT(PngPixelsNear(shots + step + ".png", ScreenRect{260, 530, 380, 570}, 77, 31, 5, 60), 30u) << step;
    }
    // The title's start button after the log-out.
    EXPECT_GT(PngPixelsNear(shots + "title_again.png", ScreenRect{300, 670, 340, 690}, 240, 170, 40, 40), 300u);

    // The world's player at level 21: the guide opens the local help.
    ASSERT_TRUE(world.Restart([](const std::string& folder) { SetKeptRecord(folder, "framer", R"({"level": 21})"); }));
    const std::string localSteps = std::string(kLogIn) + kLocalHelpWalk;
    const std::string local = RunTitleWalk(world, localSteps, bundle);
    ASSERT_NE(std::string::npos, local.find("SocialWalk done")) << local;
    ExpectEveryStepMet(local, localSteps);
    EXPECT_EQ(0u, ProbeLine(local, probe, "shot local_help ").find("shot local_help top localhelp ")) << local;
    EXPECT_GT(PngPixelsNear(shots + "local_help.png", ScreenRect{160, 20, 480, 70}, 255, 255, 255, 40), 40u);
    EXPECT_GT(MarkedOn(shots + "local_help_topic.png", ScreenRect{80, 215, 590, 262}, 230, 225, 210), 300u);
}

// The grade warning of the stage popup, by taps from home in the playable
// world: the world's new player's record names the novice limit record
// (grade limit 4) of the world's limit table, which home's load brings in.
// With a card of grade 5 recorded, the first stage's fight button opens the
// warning instead of the battle, having stored the limit as the last warned
// grade; its Yes opens the card collection with the player's cards.
TEST(PlayerHome, AGradeAboveThePlayersLimitRecordFromTheWorldStopsTheStageStartWithTheWarningByTaps)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    ASSERT_TRUE(world.Register("limiter", "pw-Limit-1"));
    // Home's Campaign, the first stage on the map, the stage dialogue's
    // next button, the popup's fight button, the warning's Yes.
    const WalkTap taps[] = {{"campaign", 530, 478}, {"stage", 140, 580}, {"dialogue_ok", 580, 480}, {"fight_warned", 200, 640},
                            {"warning_yes", 410, 550}};
    const int count = sizeof(taps) / sizeof(taps[0]);
    const TapWalk walk = MakeTapWalk(taps, count, 1500, 150, "AreaWalk");
    std::string error;
    const std::string bundle = MakeKitBundleWithProbe(
        SHELL_BATTLE_PROBE_DLL,
        "prefab AreaWalk 1100\n  node \"Area Walk\"\n    script AreaWalkProbe BattleProbe.dll\n      taps = \"" + walk.frames +
            "\"\n      points = \"" + walk.points + "\"\n      steps = \"" + walk.steps + "\"\n      highestGrade = 5\n      held = 1\nend\n",
        "korva-limit-walk-", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    // Each tap is held until the probe is ready for it (a wait after its
    // when, on the same line): the frame limit keeps a margin for a tap that
    // comes later than its frame.
    WriteTextFile(bundle + "/taps.txt", HeldInput(walk.input));
    std::string output;
    RunPlayer("KORVA_WALK_PLAYER=\"limiter pw-Limit-1 Lima\" KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle +
                  "/home KORVA_DEPLOYMENT_FILE=" + world.Folder() + "/deployment.json",
              "-frames " + std::to_string(1500 + 150 * count + 3200) + " -input " + bundle + "/taps.txt", &output);
    WriteTextFile(bundle + "/output.txt", output);
    ASSERT_NE(std::string::npos, output.find("AreaWalk done")) << output;
    auto line = [&](const std::string& start) { return ProbeLine(output, "AreaWalk", start); };
    for (int i = 0; i < count; ++i)
    {
        EXPECT_EQ("ready for tap " + std::to_string(i) + " True", line("ready for tap " + std::to_string(i) + " ")) << output;
        EXPECT_EQ(std::string::npos, line("tap " + std::to_string(i) + " ").find("hits nothing")) << taps[i].step;
    }
    // The limit table came with home's load, before the map opened.
    const size_t limits = output.find("request /api/player/limits #");
    ASSERT_NE(std::string::npos, limits) << output;
    EXPECT_LT(limits, output.find("AreaWalk tap 0 ")) << output;
    // The fight button: the warning over the map, no battle; the world's
    // grade limit stored as the last warned grade.
    EXPECT_EQ("after fight_warned top campaign_chapter_board title [(none)] front [StageLimit]", line("after fight_warned ")) << output;
    EXPECT_NE(std::string::npos, line("shows fight_warned ").find("question [New top card! Put it in your lineup?]")) << line("shows fight_warned ");
    EXPECT_EQ("warned grade 4 highest 5", line("warned grade ")) << output;
    EXPECT_EQ(std::string::npos, output.find("request /api/fight/mode0")) << "no battle started\n" << output;
    // Its Yes opens the card collection, which shows the player's cards
    // (no lineup screen asks it for its list: it is opened to browse).
    EXPECT_EQ(0u, line("after warning_yes ").find("after warning_yes top collection ")) << line("after warning_yes ");
    EXPECT_NE(std::string::npos, line("shows warning_yes ").find("collection items 5; cards [105 Dawn Cleric")) << line("shows warning_yes ");
    // The warning as drawn: the dialog's light panel over the map, its
    // question dark on it.
    const std::string shot = bundle + "/home/Documents/fight_warned.png";
    EXPECT_GT(PngPixelsNear(shot, ScreenRect{130, 380, 510, 580}, 230, 225, 210, 20), 20000u);
    EXPECT_GT(MarkedOn(shot, ScreenRect{130, 400, 510, 432}, 230, 225, 210), 300u) << "the question";
}

// The guides in the playable world, by taps on the kit's own prefabs: a new
// player (a world whose new players start with no guide progress) is met on
// home by the first guide, whose dialog shows the player's name and the
// guide's texts, and whose Continue goes on to the next step; the hint step
// after them ends when the player opens what it points at (the campaign's
// chapter map), and the world hears the step's report. The guides are
// built from the progress the world keeps in the player's record: once the
// first guide is finished there, the next start builds the other nine and
// the second guide begins on its own screen.
TEST(PlayerHome, ANewPlayerMeetsTheFirstGuideOnHomeAndAFinishedGuideIsNotBuiltAgain)
{
    TestWorld world("--guided");
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    ASSERT_TRUE(world.Register("framer", "pw-Frame-1"));
    std::string error;
    const std::string bundle = MakeKitBundleWithProbe(
        SHELL_FRIENDS_PROBE_DLL, "prefab SocialWalkProbe 1100\n  node \"Social Walk\"\n    script SocialWalkProbe FriendsProbe.dll\nend\n",
        "korva-guide-walk-", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string steps = std::string(kLogIn) +
                              "wait RoleCreationScreen;tap Name;type Framer;release;tap Submit;"
                              "wait GuideDialog;seen Your first battle;text Name;text Text;shot guide_first;press Campaign;press Hub;seen Your first battle;tap Continue;"
                              "seen Your first battle;text Text;shot guide_second;tap Continue;gone GuideDialog;"
                              "wait HomeScreen;shot guide_hint;tap Campaign;wait ChapterMapScreen;frames 60";
    const std::string output = RunTitleWalk(world, steps, bundle);
    const char* const probe = "SocialWalk";
    ASSERT_NE(std::string::npos, output.find("SocialWalk done")) << output;
    ExpectEveryStepMet(output, steps);
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
    EXPECT_NE(std::string::npos, output.find("GameFlow: guides built: 10")) << output;
    // The dialogs carry the guide's title and say what to do at each step.
    EXPECT_EQ(0u, ProbeLine(output, probe, "text Name ").find("text Name [Your first battle]")) << output;
    EXPECT_EQ(0u, ProbeLine(output, probe, "text Text ").find("text Text [Welcome, commander! This guide walks you through your first battle.]")) << output;
    EXPECT_NE(std::string::npos, output.find("SocialWalk text Text [Battles are won in the campaign. Tap Continue, then tap Campaign on home.]")) << output;
    // While the dialog shows, its blocker frame swallows taps on home's
    // buttons around Continue: they open nothing and the step stays.
    for (const char* pressed : {" press Campaign -> ", " press Hub -> "})
    {
        const size_t at = output.find(pressed);
        ASSERT_NE(std::string::npos, at) << pressed;
        const std::string line = output.substr(at, output.find('\n', at) - at);
        EXPECT_NE(std::string::npos, line.find(" -> hits Blocker ")) << line;
    }
    const size_t first = output.find("GameFlow: guide_first step 1 dialog"), second = output.find("GameFlow: guide_first step 2 dialog");
    const size_t swallowed = output.find(" press Hub -> ");
    ASSERT_NE(std::string::npos, swallowed) << output;
    ASSERT_TRUE(first < swallowed && swallowed < second) << output;
    EXPECT_EQ(std::string::npos, output.substr(first, second - first).find("MenuHubScreen")) << output;
    // While the guide runs, home does not put its server notice over it.
    EXPECT_EQ(std::string::npos, output.find("ServerNoticePopup")) << output;
    // The dialog over home: its light panel low on the screen, the dark text
    // on it, the Continue button's orange face.
    const std::string shots = bundle + "/home/Documents/";
    EXPECT_GT(PngPixelsNear(shots + "guide_first.png", ScreenRect{80, 640, 560, 680}, 230, 225, 210, 20), 5000u);
    EXPECT_GT(MarkedOn(shots + "guide_first.png", ScreenRect{100, 685, 540, 715}, 230, 225, 210), 100u);
    EXPECT_GT(PngPixelsNear(shots + "guide_first.png", ScreenRect{240, 785, 400, 835}, 240, 170, 40, 40), 2000u);
    // Gone with the second Continue: no Continue face where the dialog had
    // it (the hint that follows may put its own text panel under home's
    // buttons, where the dialog's panel was).
    EXPECT_EQ(0u, PngPixelsNear(shots + "guide_hint.png", ScreenRect{240, 785, 400, 835}, 240, 170, 40, 8));
    // The hint step ended on the chapter map: its report reached the world.
    const std::string requests = ReadText(world.Folder() + "/game_server/requests.jsonl");
    EXPECT_NE(std::string::npos, requests.find("\"name\": \"GuideReport\"")) << requests;
    EXPECT_NE(std::string::npos, requests.find("[\"report\", \"4\"]")) << requests;

    // The world keeps the first guide finished for the player: the next
    // start builds the nine others, and the second guide, which follows
    // the first, opens the collection with its dialog.
    ASSERT_TRUE(world.Restart(
        [](const std::string& folder) { SetKeptRecord(folder, "framer", R"({"map": {"guide_first": "21"}})"); }));
    // The device keeps the log-in and the tables: the launch screen logs
    // the player in and the main scene opens with home as its first screen
    // (no launch screen left below it). The second guide begins on home and
    // opens the collection over it (home stays open below), and the waiting
    // overlay goes once the collection has its cards.
    const std::string walk = "tap Start;wait GuideDialog;wait CollectionScreen;seconds 3;waiting;stack;shot guide_next";
    const std::string again = RunTitleWalk(world, walk, bundle);
    ASSERT_NE(std::string::npos, again.find("SocialWalk done")) << again;
    ExpectEveryStepMet(again, walk);
    EXPECT_NE(std::string::npos, again.find("GameFlow: guides built: 9")) << again;
    EXPECT_EQ(std::string::npos, again.find("GameFlow: guides built: 10")) << again;
    EXPECT_EQ(0u, ProbeLine(again, probe, "shot guide_next ").find("shot guide_next top collection ")) << again;
    const std::string stack = ProbeLine(again, probe, "stack ");
    EXPECT_EQ("stack [home collection]", stack) << again;
    EXPECT_EQ("waiting False sign False", ProbeLine(again, probe, "waiting ")) << again;
    // As drawn: the collection's Back button at the top left (dimmed by the
    // dialog's veil; home has its portrait there), and the guide's light
    // dialog panel with its Continue over it.
    EXPECT_GT(PngPixelsNear(shots + "guide_next.png", ScreenRect{20, 35, 120, 60}, 85, 60, 14, 20), 1500u);
    EXPECT_GT(PngPixelsNear(shots + "guide_next.png", ScreenRect{80, 640, 560, 680}, 230, 225, 210, 20), 5000u);
    EXPECT_GT(PngPixelsNear(shots + "guide_next.png", ScreenRect{240, 785, 400, 835}, 240, 170, 40, 40), 2000u);
}
