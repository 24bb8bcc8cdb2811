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
                            "reset_mark": 0, "kind": 1, "hint": 1}},
        "Entries": {"code": 0, "msg": "no entries today"},
        "HomeNotice": {"data": {"headline": "Welcome", "body": "Servers rest at noon"}},
        "HomeBanner": {"fault": "delay", "seconds": 2, "data": "https://elsewhere.invalid/banner.png"}},
      "socket": {"after_login": [
        {"id": 112, "kind": 101, "texts": ["u5", "<b>Bo</b>", "world.chat", "look )" + cardReference + R"( you idiot"]},
        {"id": 113, "kind": 101, "texts": ["u2", "Ann2", "1001", "psst from Ann2"]},
        {"id": 112, "kind": 105, "texts": ["bot", "bot", "", "{\"list\": [{\"type\": 1, \"id\": \"u9\", \"name\": \"Cy<i>\", \"value\": \"7\"}]}"]}]}})");
    ASSERT_TRUE(peer.started) << peer.log;
    std::string error;
    // Some frames after the probe is ready (the join's last answer is held
    // back two seconds).
    const int tapFrame = 700;
    const std::string bundle = MakeKitBundleWithProbe(
        SHELL_HOME_PROBE_DLL,
        "prefab HomeProbe 1100\n  node \"Home Probe\"\n    script HomeProbe HomeProbe.dll\n      tapFrame = " +
            std::to_string(tapFrame) + "\nend\n",
        "korva-home-", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string input = bundle + "/tap.txt";
    WriteTextFile(input, std::to_string(tapFrame) + " touch 1 began 320 700\n" + std::to_string(tapFrame + 2) +
                             " touch 1 ended 320 700\n");
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" +
                               peer.state + "/deployment.json KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
                           "-frames " + std::to_string(tapFrame + 400) + " -input " + input, &output))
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
    for (const char* name : {"Player", "Progress", "SocketIdentity", "Entries", "Cards", "Items", "HomeNotice", "HomeBanner"})
    {
        size_t n = 0;
        for (const PlatformJson& record : peer.Requests())
            n += record.TextOf("name") == name;
        EXPECT_GE(n, 1u) << name << "\n" << ReadText(peer.state + "/requests.jsonl");
    }
    // The banner's address is not on the allow-list: refused, not fetched.
    EXPECT_NE(std::string::npos, output.find("HomeScreen: the banner address is refused: ")) << output;
    EXPECT_EQ(std::string::npos, ReadText(peer.state + "/requests.jsonl").find("banner.png")) << output;

    // After the join the chat centre logs in and enters its channels.
    EXPECT_EQ("chat logged in True", HomeLine(output, "chat logged in")) << output;
    // The server notice shows its answer's texts and the server's date, and
    // its button goes back to the home screen.
    EXPECT_EQ("server notice server_notice [Welcome] [Servers rest at noon] date True", HomeLine(output, "server notice")) << output;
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
    // checked key.
    EXPECT_NE(std::string::npos, output.find("ChatLine: a link opens card_detail 101\n")) << output;
    EXPECT_EQ("top screen card_detail", HomeLine(output, "top screen")) << output;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/card.png", rgba, width, height));
    EXPECT_GT(HomeCount(rgba, width, height, HomeRect{300, 460, 340, 500}, 24, 32, 64), 1000u) << "the card screen's fill";
    // The screen got the link's key: this run's tables have no card
    // templates, so its card panel says it has none for that key.
    EXPECT_NE(std::string::npos, output.find("Cards: no template 101")) << "the card screen shows the linked key\n" << output;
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

// The frame of the game walked by scripted taps on the kit's own prefabs
// against the peer's world: home shows the peer's player in its main menu
// panel; from there the hub (its unread marker from the record) and its
// log-out question, the feature menu, the extras menu (its entries from the
// record) and its level lock,
// the territory menu, the help list with the peer's topics and a topic's
// detail, the activity navigation and its picture pages, and a locked home
// feature, each tap landing on its button and each screen back to home.
// Each screenshot shows its title in the title band and the element the
// peer's answers filled.
TEST(PlayerHome, TheFramesMenusOpenByTapsFromHomeAndShowThePeersWorld)
{
    PluginsTestPeer peer("game_server", R"({"answers": {
        "AccountLogin": {"data": {"id": "1001"}},
        "HomeNotice": {"data": null},
        "Player": {"data": {"id": "1001", "name": "Ann", "level": 12, "gold": 30, "gems": 45, "gain1": 0, "gain2": 0,
                            "gain3": 0, "reset_mark": 0, "kind": 1, "unread": 1, "new_items": 2, "side_count": 1, "side_gate": 1,
                            "extra_state": 1}},
        "HelpList": {"data": {"list": [{"title": "First", "content": "one\\ntwo"}, {"title": "Second", "content": "three"}]}}}})");
    ASSERT_TRUE(peer.started) << peer.log;
    // Home's buttons lie in three columns from y 280; a frame screen's back
    // button is at the top left (the activity menu's at the bottom); popups'
    // buttons below their middle.
    const WalkTap taps[] = {{"hub", 110, 280},           {"logout", 170, 664},        {"logout_no", 410, 540},
                        {"hub_back", 70, 50},        {"features", 320, 280},      {"features_back", 70, 50},
                        {"extras", 530, 280},        {"extras_locked", 320, 316}, {"extras_ok", 320, 560},
                        {"extras_back", 70, 50},     {"territory", 110, 346},     {"territory_back", 320, 850},
                        {"help", 320, 346},          {"help_topic", 320, 160},    {"help_back", 70, 50},
                        {"help_close", 70, 50},      {"activities", 530, 346},    {"pictures", 320, 220},
                        {"pictures_back", 70, 50},   {"activities_back", 70, 50}, {"guide_locked", 110, 412},
                        {"guide_ok", 320, 560}};
    const int count = sizeof(taps) / sizeof(taps[0]);
    const TapWalk walk = MakeTapWalk(taps, count, 500, 90);
    std::string error;
    const std::string bundle = MakeKitBundleWithProbe(
        SHELL_HOME_PROBE_DLL,
        "prefab FrameWalk 1100\n  node \"Frame Walk\"\n    script FrameWalkProbe HomeProbe.dll\n      taps = \"" + walk.frames +
            "\"\n      points = \"" + walk.points + "\"\n      steps = \"" + walk.steps + "\"\nend\n",
        "korva-frame-walk-", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    WriteTextFile(bundle + "/taps.txt", walk.input);
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" +
                               peer.state + "/deployment.json KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
                           "-frames " + std::to_string(500 + 90 * count + 120) + " -input " + bundle + "/taps.txt", &output))
        << output;
    ASSERT_NE(std::string::npos, output.find("FrameWalk done")) << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
    auto line = [&](const std::string& start) { return ProbeLine(output, "FrameWalk", start); };
    EXPECT_EQ("home joined True menu name [Ann] level [12] gems [30]", line("home joined")) << output;
    // Level 12 lights the features above levels 6 and 10; no timer runs.
    EXPECT_EQ("home features feature_on_1 feature_on_2 Slot clock [--:--:--]", line("home features")) << output;
    for (int i = 0; i < count; ++i)
    {
        EXPECT_EQ("ready for tap " + std::to_string(i) + " True", line("ready for tap " + std::to_string(i) + " ")) << output;
        EXPECT_EQ(std::string::npos, line("tap " + std::to_string(i) + " ").find("hits nothing")) << taps[i].step;
    }
    // Where each tap leads: the screen on top, its title and the popup in front.
    for (const std::string expected : {
             "after hub top feature_first title [Main menu] front none",
             "after logout top feature_first title [Main menu] front LogOutDialog",
             "after logout_no top feature_first title [Main menu] front none",
             "after hub_back top home title [(none)] front none",
             "after features top feature_second title [Features] front none",
             "after extras top feature_badge title [Extras] front none",
             "after extras_locked top feature_badge title [Extras] front message",
             "after extras_ok top feature_badge title [Extras] front none",
             "after territory top feature_lv11 title [Activities] front none",
             "after help top feature_list title [Help] front none",
             "after help_topic top feature_list title [Help] front none",
             "after help_back top feature_list title [Help] front none",
             "after help_close top home title [(none)] front none",
             "after activities top feature_lv7 title [Gallery] front none",
             "after pictures top activity_pictures_first title [Pictures] front none",
             "after pictures_back top feature_lv7 title [Gallery] front none",
             "after activities_back top home title [(none)] front none",
             "after guide_locked top home title [(none)] front message",
             "after guide_ok top home title [(none)] front none",
         })
        EXPECT_EQ(expected, line(expected.substr(0, expected.find(" top ") + 5))) << output;
    // What the screens show of the peer's world.
    EXPECT_EQ("shows hub hub badge True unread True", line("shows hub ")) << output;
    EXPECT_EQ("shows logout popup [Log out?]", line("shows logout ")) << output;
    EXPECT_EQ("shows features contents True first [Card album]", line("shows features ")) << output;
    // The record shows the extras' first two entries; the configuration's
    // server flag is clear, so the third stays hidden.
    EXPECT_EQ("shows extras entries True True False", line("shows extras ")) << output;
    // The notices' title is the popup's own; the panel's second key is the
    // caption of its confirm button.
    EXPECT_EQ("shows extras_locked popup [Notice|Opens at level 18.|OK]", line("shows extras_locked popup")) << output;
    EXPECT_EQ("shows extras_locked caption [OK] on OK", line("shows extras_locked caption")) << output;
    EXPECT_EQ("shows help help rows [First|Second] detail False title [] body []", line("shows help ")) << output;
    EXPECT_EQ("shows help_topic help rows [] detail True title [First] body [one||  two]", line("shows help_topic "))
        << output;
    EXPECT_EQ("shows guide_locked popup [Notice|Opens at level 21.|OK]", line("shows guide_locked popup")) << output;
    EXPECT_EQ("shows guide_locked caption [OK] on OK", line("shows guide_locked caption")) << output;
    EXPECT_EQ("shows pictures pictures 6 of 7", line("shows pictures ")) << output;

    // The pixel probes: each screen's title drawn light on its band, and
    // the element the peer filled drawn apart from what lies under it.
    auto shot = [&](const std::string& step, std::vector<uint8_t>& rgba, unsigned& width, unsigned& height) {
        return ReadPng(bundle + "/home/Documents/" + step + ".png", rgba, width, height);
    };
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    for (const char* step : {"hub", "features", "extras", "territory", "help", "activities", "pictures"})
    {
        ASSERT_TRUE(shot(step, rgba, width, height)) << step;
        const ScreenRect title = ProbeRect(output, "FrameWalk", std::string(step) + "_title");
        EXPECT_GT(PixelsNear(rgba, width, height, title, 255, 255, 255, 40), 40u) << step << " title " << line(std::string("rect ") + step);
    }
    const auto marked = [&](const ScreenRect& r, int red, int green, int blue) {
        return PixelsWhere(rgba, width, height, r, [&](const uint8_t* p) {
            return std::abs(p[0] - red) + std::abs(p[1] - green) + std::abs(p[2] - blue) > 120;
        });
    };
    ASSERT_TRUE(shot("home", rgba, width, height));
    EXPECT_GT(marked(ProbeRect(output, "FrameWalk", "home_name"), 230, 225, 210), 30u) << line("rect home_name");
    ASSERT_TRUE(shot("hub", rgba, width, height));
    EXPECT_GT(PixelsNear(rgba, width, height, ProbeRect(output, "FrameWalk", "hub_content"), 220, 40, 40, 40), 20u)
        << "the unread marker " << line("rect hub_content");
    ASSERT_TRUE(shot("help_topic", rgba, width, height));
    EXPECT_GT(marked(ProbeRect(output, "FrameWalk", "help_topic_content"), 230, 225, 210), 30u) << line("rect help_topic_content");
    ASSERT_TRUE(shot("pictures", rgba, width, height));
    EXPECT_GT(marked(ProbeRect(output, "FrameWalk", "pictures_content"), 230, 225, 210), 4000u) << line("rect pictures_content");
    ASSERT_TRUE(shot("logout", rgba, width, height));
    EXPECT_GT(marked(ProbeRect(output, "FrameWalk", "logout_content"), 230, 225, 210), 30u) << line("rect logout_content");
    // The locked notices' panel over the screen (their labels are the
    // shared message popup's).
    for (const char* step : {"extras_locked", "guide_locked"})
    {
        ASSERT_TRUE(shot(step, rgba, width, height)) << step;
        EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{200, 440, 440, 520}, 230, 225, 210, 12), 5000u) << step;
        // The caption drawn dark on the confirm button.
        const ScreenRect caption = ProbeRect(output, "FrameWalk", std::string(step) + "_caption");
        EXPECT_GT(PixelsNear(rgba, width, height, caption, 77, 31, 5, 60), 30u) << step << " " << line(std::string("rect ") + step + "_caption");
    }
}
