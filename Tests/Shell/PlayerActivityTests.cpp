// The activity pages of the content kit in the running player, walked by a
// scripted input file against the game-server peer and the page server: the
// reward centre shows one cell of section A, one of B and all of C, and a
// tapped claim reloads the grid with the cell claimed; the navigation bar
// goes Back then Open between the pages; the event board's pictures come
// from the peer once per run; an entry's tap opens its page in the web view
// fitted into the camera's viewport; the sign-in calendar marks the days
// taken and today's; a task box's tap claims it. The peer's records hold
// every claim, and the drawn frames the claimed cell and the calendar marks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Tests/Shell/PluginsTestPeer.h"
#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// The probe whose console lines the run is read by.
const char* const kActivityProbe = "ActivityProbe";
// How far each channel of a pixel may lie from the colour it is counted as.
const int kActivityTolerance = 30;

// Pixels inside the rectangle (top-left origin) near the colour.
size_t ActivityCount(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, const ScreenRect& r, int red, int green, int blue)
{
    return PixelsNear(rgba, width, height, r, red, green, blue, kActivityTolerance);
}
} // namespace

TEST(PlayerActivity, AScriptedWalkClaimsARewardAndATaskBoxAndOpensAnEventsPage)
{
    PluginsTestPeer pages("pages", R"({"pages": {"/event1.html": {"title": "Event one"}}})");
    ASSERT_TRUE(pages.started) << pages.log;
    const std::string pageAddress = pages.Setting("page_address");
    ASSERT_FALSE(pageAddress.empty());
    // Two event pictures in a folder of their own.
    const std::string pictures = MakeTempFolder("korva-activity-pictures");
    CopyFile(std::string(KORVA_SOURCE_DIR) + "/Tests/Peers/content/pictures/gem.png", pictures + "/ev1.png");
    CopyFile(std::string(KORVA_SOURCE_DIR) + "/Tests/Peers/content/pictures/gem.png", pictures + "/ev2.png");
    const std::string scenario = R"({"activity": {
        "pictures": ")" + pictures +
                                 R"(",
        "player": {"level": 20, "claim_wait": 0, "signin_days": 3},
        "centre": {"daily": [null, {"sort": 1901, "type": "3", "amount": "50", "desc": "daily"},
                             {"sort": 1902, "type": "3", "amount": "60"}],
                   "level": [{"sort": 5, "type": "4", "amount": "9", "need_level": "10"},
                             {"sort": 6, "type": "4", "amount": "9", "need_level": "30"}],
                   "special": [{"sort": 7, "type": "5", "amount": "3", "state": "1"},
                               {"sort": 8, "type": "5", "amount": "3", "state": "0"}]},
        "events": [{"link": ")" + pageAddress +
                                 R"(/event1.html", "pic": "ev1.png"},
                   {"link": "http://127.0.0.1:1/plain", "pic": "ev2.png"},
                   {"pic": "../../secret.png"},
                   {"pic": "ev1.png"},
                   {}],
        "signin": [{"day": "1", "type": "1", "value": "100"}, {"day": "2", "type": "2", "value": "5"},
                   {"day": "3", "type": "3", "value": "20"}, {"day": "25", "type": "1", "value": "1"}],
        "points": "65",
        "reward": {"text": "gems", "ids": ["201"]},
        "tasks": {"t1": {"name": "Win", "progress": "7", "target": "5", "state": "done", "points": "10"},
                  "t2": {"name": "Play", "progress": "3", "target": "5", "state": "open", "points": "5"}}}})";
    PluginsTestPeer peer("game_server", scenario);
    ASSERT_TRUE(peer.started) << peer.log;

    std::string error;
    const int first = 300, gap = 150;
    const std::string bundle =
        MakeKitBundleWithProbe(SHELL_ACTIVITY_PROBE_DLL,
                               "prefab ActivityProbe 151900\n  node \"Activity Probe\"\n    script ActivityProbe "
                               "ActivityProbe.dll\n      firstTouchFrame = " +
                                   std::to_string(first) + "\n      tapGap = " + std::to_string(gap) + "\nend\n",
                               "korva-activity-", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    // Screen points, top-left origin (the kit's 640 x 960 UI, centre 320,
    // 480): the navigation row at 900 (page A 100, board 245, page C 395),
    // Back top left at (70, 50) as on the kit's other screens; the reward
    // centre's a001 claim at (530, 430); the board's first entry at
    // (320, 150), its second at (320, 280); the task overlay's box 40 at
    // (95, 230).
    std::string input;
    const auto tap = [&input](int frame, int x, int y)
    {
        input += std::to_string(frame) + " touch 1 began " + std::to_string(x) + " " + std::to_string(y) + "\n";
        input += std::to_string(frame + 2) + " touch 1 ended " + std::to_string(x) + " " + std::to_string(y) + "\n";
    };
    // The taps lie `gap` frames apart (half a gap for the board's second
    // entry); once a tap is in, the probe's frames each last 5 ms longer
    // until its answers are, so they are in before the next tap. The probe
    // knows the same frames. It quits once its last check is done; the
    // frame cap lies far beyond the last tap, so that the task boxes' answers
    // after it still come in under load.
    tap(first, 530, 430);
    tap(first + gap, 245, 900);
    tap(first + 2 * gap, 320, 150);
    tap(first + 3 * gap, 70, 50);
    tap(first + 7 * gap / 2, 320, 280);
    tap(first + 4 * gap, 395, 900);
    tap(first + 5 * gap, 100, 900);
    tap(first + 6 * gap, 100, 900);
    tap(first + 7 * gap, 95, 230);
    WriteTextFile(bundle + "/walk.txt", input);
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" +
                               peer.state + "/deployment.json KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
                           "-frames " + std::to_string(first + 6000) + " -input " + bundle + "/walk.txt", &output))
        << output;
    ASSERT_NE(std::string::npos, output.find("ActivityProbe done")) << output;

    // The reward centre: all of C (007, 008), the first non-null of A
    // (1901 - 1900), the first of B without a state; a001 claimable, B's
    // level 10 reached, C as the server says.
    EXPECT_EQ("centre ready True stack Title,activity_rewards cells 007:1 008:0 a001:1 a005:1",
              ProbeLine(output, kActivityProbe, "centre ready"))
        << output;
    EXPECT_EQ("centre reloaded cells 007:1 008:0 a001:2 a005:1 marker " + std::string("taken"),
              ProbeLine(output, kActivityProbe, "centre reloaded"))
        << output;
    EXPECT_EQ("centre result 50 reward_coin popups 1", ProbeLine(output, kActivityProbe, "centre result")) << output;
    // Back then Open: every page replaces the one before it.
    EXPECT_EQ("board stack Title,activity_board", ProbeLine(output, kActivityProbe, "board stack")) << output;
    // Two plain names from the allow-listed server, each fetched once; the
    // name that climbs is never fetched; the entry without a picture keeps
    // its placeholder.
    EXPECT_NE(std::string::npos,
              ProbeLine(output, kActivityProbe, "board pictures")
                  .find("0000:picture 0001:picture 0002:placeholder 0003:placeholder 0004:placeholder cached 2"))
        << ProbeLine(output, kActivityProbe, "board pictures");
    EXPECT_NE(std::string::npos, output.find("activity: refused picture name: ../../secret.png")) << output;
    EXPECT_EQ("board again 0000:picture 0001:picture 0002:placeholder 0003:picture 0004:placeholder stack "
              "Title,activity_board",
              ProbeLine(output, kActivityProbe, "board again"))
        << output;
    // The web page: opened over the board, fitted with its margins, gone
    // with the screen.
    const std::string web = ProbeLine(output, kActivityProbe, "web page screen");
    int w = 0, h = 0, m[4] = {0, 0, 0, 0};
    float rx = 0, ry = 0, rw = 0, rh = 0;
    ASSERT_EQ(10, std::sscanf(web.c_str(), "web page screen %dx%d rect %f %f %f %f margins %d %d %d %d", &w, &h, &rx,
                              &ry, &rw, &rh, &m[0], &m[1], &m[2], &m[3]))
        << web;
    const int top = static_cast<int>(h * (1.0f - rh) / 2.0f), side = static_cast<int>(w * (1.0f - rw) / 2.0f);
    EXPECT_EQ(side + 10, m[0]) << web;
    EXPECT_EQ(static_cast<int>(h * rh * 0.08f + top), m[1]) << web;
    EXPECT_EQ(top + 10, m[3]) << web;
    EXPECT_NE(std::string::npos, web.find("view WebPageViewer stack Title,activity_board,activity_webpage")) << web;
    EXPECT_NE(std::string::npos, output.find("web page: " + pageAddress + "/event1.html")) << output;
    EXPECT_EQ("web page closed view gone stack Title,activity_board", ProbeLine(output, kActivityProbe, "web page closed"))
        << output;
    size_t pageLoads = 0;
    for (const PlatformJson& record : pages.Requests())
        pageLoads += record.TextOf("path") == "/event1.html";
    EXPECT_EQ(1u, pageLoads) << ReadText(pages.state + "/requests.jsonl");
    // The second entry's plain-http link is not opened: one page screen only.
    EXPECT_NE(std::string::npos, output.find("activity: refused address: http://127.0.0.1:1/plain")) << output;

    // The sign-in page: 20 cells, days 1 and 2 taken, day 3 today's, the
    // day 25 of the answer skipped.
    EXPECT_EQ(
        "signin stack Title,activity_signin page mode 2 rows 4 cells 20 marks xxT----------------- at 0,-118 464,-354",
        ProbeLine(output, kActivityProbe, "signin stack"))
        << output;
    // Each row shows its day through the row prefab's key and its reward
    // through the kind's key.
    EXPECT_EQ("signin rows Day 1|Coins: 100|signin.coin ; Day 2|Gems: 5|signin.gem ; Day 3|Stamina: 20|signin.stamina ; Day "
              "25|Coins: 1|signin.coin",
              ProbeLine(output, kActivityProbe, "signin rows"))
        << output;
    EXPECT_EQ("centre again cells 007:1 008:0 a001:2 a005:1 stack Title,activity_rewards",
              ProbeLine(output, kActivityProbe, "centre again"))
        << output;

    // The tasks: 65 points, boxes 40 and 60 claimable; the tap claims 40 and
    // the notice takes the overlay's place.
    EXPECT_EQ("tasks 40:claimable 60:claimable 80:Not reached 100:Not reached entries 2",
              ProbeLine(output, kActivityProbe, "tasks 40"))
        << output;
    EXPECT_EQ("tasks claimed overlay closed notice True", ProbeLine(output, kActivityProbe, "tasks claimed")) << output;
    // Each of the task overlay's help buttons says what it explains and,
    // tapped, opens its own message, the overlay making way for it.
    EXPECT_EQ("task help [Tasks done] hits Help1 task.notice.first overlay closed; [Claiming] hits Help2 task.notice.second overlay closed; "
              "[New tasks] hits Help3 task.notice.third overlay closed",
              ProbeLine(output, kActivityProbe, "task help"))
        << output;

    // The peer's records: one reward claim (sort 1901, section 3), one box
    // claim (40), each picture served once.
    std::vector<std::string> claims, boxes;
    size_t lists = 0;
    for (const PlatformJson& record : peer.Requests())
    {
        if (record.TextOf("name") == "RewardCenterClaim")
            claims.push_back(RecordedField(record, "sort") + "/" + RecordedField(record, "section"));
        if (record.TextOf("name") == "TaskPointsClaim")
            boxes.push_back(RecordedField(record, "threshold"));
        lists += record.TextOf("name") == "RewardCenter";
    }
    EXPECT_EQ(std::vector<std::string>{"1901/3"}, claims);
    EXPECT_EQ(std::vector<std::string>{"40"}, boxes);
    EXPECT_EQ(3u, lists) << "the first list, the reload after the claim, the second visit";
    const std::string kept = ReadText(peer.state + "/activity.json");
    EXPECT_NE(std::string::npos, kept.find("\"ev1.png\": 1")) << kept;
    EXPECT_NE(std::string::npos, kept.find("\"ev2.png\": 1")) << kept;
    EXPECT_NE(std::string::npos, kept.find("\"claim_wait\": -1")) << kept;
    EXPECT_EQ(std::string::npos, kept.find("secret.png\": 1")) << "the climbing name is never served";

    // Each shot's screen title, read back and drawn (the calendar overlay
    // has none: its highest label is drawn).
    for (const auto& shot : {std::make_pair("centre", "Rewards"), std::make_pair("calendar", (const char*)nullptr), std::make_pair("tasks", "Tasks")})
        ExpectTitleDrawn(output, kActivityProbe, shot.first, bundle + "/home/Documents/" + shot.first + ".png", shot.second);

    // The drawn frames: the claimed button green; today's and the taken days'
    // markers blue; the task boxes 40 and 60 lit, 80 not.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/centre.png", rgba, width, height));
    const ScreenRect claimed = ProbeRect(output, kActivityProbe, "claimed a001");
    EXPECT_GT(ActivityCount(rgba, width, height, claimed, 40, 200, 80), 3000u) << ProbeLine(output, kActivityProbe, "rect claimed");
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/calendar.png", rgba, width, height));
    for (int day = 1; day <= 4; ++day)
    {
        const ScreenRect r = ProbeRect(output, kActivityProbe, "day " + std::to_string(day));
        const size_t blue = ActivityCount(rgba, width, height, r, 60, 120, 240);
        if (day <= 3)
            EXPECT_GT(blue, 1500u) << "day " << day << " " << ProbeLine(output, kActivityProbe, "rect day " + std::to_string(day));
        else
            EXPECT_LT(blue, 50u) << "day 4 is not taken";
    }
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/tasks.png", rgba, width, height));
    EXPECT_GT(ActivityCount(rgba, width, height, ProbeRect(output, kActivityProbe, "box 40"), 240, 200, 40), 5000u)
        << ProbeLine(output, kActivityProbe, "rect box 40");
    EXPECT_LT(ActivityCount(rgba, width, height, ProbeRect(output, kActivityProbe, "box 80"), 240, 200, 40), 50u)
        << ProbeLine(output, kActivityProbe, "rect box 80");
}

namespace
{
std::string ActivityRun(const std::string& suite, PluginsTestPeer& peer, const std::string& bundleIn, int frames,
                        std::string* bundleOut)
{
    std::string bundle = bundleIn, error;
    if (bundle.empty())
        bundle = MakeKitBundleWithProbe(SHELL_ACTIVITY_PROBE_DLL,
                                        "prefab ActivityProbe 151900\n  node \"Activity Probe\"\n    script "
                                        "ActivityProbe ActivityProbe.dll\n      suite = \"" +
                                            suite + "\"\nend\n",
                                        "korva-activity-", &error);
    EXPECT_FALSE(bundle.empty()) << error;
    if (bundle.empty())
        return "";
    if (bundleOut)
        *bundleOut = bundle;
    std::string output;
    EXPECT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" +
                               peer.state + "/deployment.json KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
                           "-frames " + std::to_string(frames), &output))
        << output;
    return output;
}

size_t ActivityRequests(const PluginsTestPeer& peer, const std::string& name)
{
    size_t n = 0;
    for (const PlatformJson& record : peer.Requests())
        n += record.TextOf("name") == name;
    return n;
}
} // namespace

// The feature menu's status answer on every branch: no answer, a refusal,
// the third, second and fourth side keys, and the first with the level too
// low, the territory closed and the territory open. The waiting blocker it
// began is gone after each (for the open territory once the record's answer
// is in), the three refusals show their popup, and the peer checks the
// territory's level and unlock gates again. In the same run: the category
// list's tab row and scroll moves, and the picture pages with the message
// button.
TEST(PlayerActivity, TheFeatureMenuTheCategoryListAndThePicturePagesInOneRun)
{
    PluginsTestPeer peer("game_server",
                         R"({"activity": {"player": {"level": 20, "territory_open": 1}, "territory": {"board": 1},
        "centre": {"daily": [{"sort": 1901, "type": "3", "amount": "5"}]},
        "categories": {"cat4": [{"name": "a"}, {"name": "b"}, {"name": "c", "mark": "1"}],
                       "cat8": [{"name": "d"}, {"name": "e"}, {"name": "f"}, {"name": "g"}, {"name": "h", "mark": 1}]}}})");
    ASSERT_TRUE(peer.started) << peer.log;
    const std::string output = ActivityRun("menu", peer, "", 3000, nullptr);
    ASSERT_NE(std::string::npos, output.find("ActivityProbe done")) << output;
    for (const std::string line : {
             "menu none waiting True at once False after False popups 0",
             "menu refused waiting True at once False after False popups 0",
             "menu side4 waiting True at once False after False popups 1",
             "menu side1 low waiting True at once False after False popups 1",
             "menu side1 closed waiting True at once False after False popups 1",
             "menu side1 open waiting True at once True opened territory_map popups 0",
         })
        EXPECT_NE(std::string::npos, output.find("ActivityProbe " + line + " stack "))
            << line << "\n  nearest: " << ProbeLine(output, kActivityProbe, line.substr(0, 12));
    // The second and third side keys open the screens the territory map's
    // exit answer opens for them: the records and home.
    EXPECT_EQ(0u, ProbeLine(output, kActivityProbe, "menu side3 ").find("menu side3 waiting True at once True")) << output;
    EXPECT_NE(std::string::npos, ProbeLine(output, kActivityProbe, "menu side3 ").find(",home")) << output;
    EXPECT_EQ(0u, ProbeLine(output, kActivityProbe, "menu side2 ").find("menu side2 waiting True at once True")) << output;
    EXPECT_NE(std::string::npos, ProbeLine(output, kActivityProbe, "menu side2 ").find(",records")) << output;
    // The menu's territory record request carries the common field set to
    // 1 (the territory map it opens asks with 2 for itself).
    size_t menuRecords = 0;
    for (const PlatformJson& record : peer.Requests())
        menuRecords += record.TextOf("name") == "RecordRefresh" && RecordedField(record, "type") == "1";
    EXPECT_EQ(1u, menuRecords) << "only the open territory asks for its record";
    // The category list of the same run: tabs 4 and 8 at the anchor's x +
    // 110 and + 320, 40 below it (the row starts under the screen's Back);
    // the lists scrolled to their marks. Then
    // the picture pages and the message button.
    EXPECT_EQ("categories tabs Tab4@-210,360 Tab8@0,360 current 4 lit 4 entries 3 moved 55 marker mark_on",
              ProbeLine(output, kActivityProbe, "categories tabs"))
        << output;
    EXPECT_EQ("categories tab 8 entries 5 moved 224 lit 8 current 8", ProbeLine(output, kActivityProbe, "categories tab 8"))
        << output;
    EXPECT_EQ("pages unset loaded loaded loaded loaded loaded loaded up 1", ProbeLine(output, kActivityProbe, "pages ")) << output;
    EXPECT_EQ("tasks twice sent", ProbeLine(output, kActivityProbe, "tasks twice")) << output;
    EXPECT_EQ(1u, ActivityRequests(peer, "TaskPointsClaim")) << "a second tap before the answer sends nothing";
    // Answers that reach a page after it was closed leave the wait of the
    // page below alone and build nothing.
    for (const std::string page : {"centre", "centre claim", "board", "signin", "categories", "category tab"})
        EXPECT_NE(std::string::npos, output.find("ActivityProbe late " + page + " waiting True threw False top "))
            << page << "\n  nearest: " << ProbeLine(output, kActivityProbe, "late " + page + " ");
    // Broken answers to open pages: the wait comes down and nothing throws.
    for (const std::string page : {"centre", "board", "signin", "categories"})
        EXPECT_EQ("broken " + page + " waiting False threw False", ProbeLine(output, kActivityProbe, "broken " + page + " ")) << output;
}

// The calendar check across a restart: the first record of a player asks
// nothing and keeps its date and day count under keys of its own; the next
// run of the player on the same home, with a new day count, asks for the
// calendar and opens it as an overlay marking the four days; a second player
// without keys asks nothing.
TEST(PlayerActivity, TheCalendarCheckKeepsItsKeysPerPlayerAcrossARestart)
{
    PluginsTestPeer peer(
        "game_server",
        R"({"activity": {"signin": [{"day": "1", "type": "1", "value": "100"}, {"day": "4", "type": "2", "value": "5"}]}})");
    ASSERT_TRUE(peer.started) << peer.log;
    std::string bundle;
    const std::string first = ActivityRun("check1", peer, "", 600, &bundle);
    ASSERT_NE(std::string::npos, first.find("ActivityProbe done")) << first;
    EXPECT_EQ("check1 keys before False", ProbeLine(first, kActivityProbe, "check1 keys before")) << first;
    EXPECT_EQ("check1 keys after True 3", ProbeLine(first, kActivityProbe, "check1 keys after")) << first;
    EXPECT_EQ("check1 calendar False", ProbeLine(first, kActivityProbe, "check1 calendar")) << first;
    EXPECT_EQ(0u, ActivityRequests(peer, "SignInCalendar"));
    // A second bundle whose probe runs the second half, on a copy of the
    // first run's home (its preference file).
    const std::string second = [&]
    {
        std::string error;
        const std::string next =
            MakeKitBundleWithProbe(SHELL_ACTIVITY_PROBE_DLL,
                                   "prefab ActivityProbe 151900\n  node \"Activity Probe\"\n    script ActivityProbe "
                                   "ActivityProbe.dll\n      suite = \"check2\"\nend\n",
                                   "korva-activity-", &error);
        EXPECT_FALSE(next.empty()) << error;
        std::system(("rm -rf " + next + "/home && cp -r " + bundle + "/home " + next + "/home").c_str());
        return ActivityRun("check2", peer, next, 2000, nullptr);
    }();
    ASSERT_NE(std::string::npos, second.find("ActivityProbe done")) << second;
    EXPECT_EQ("check2 keys before 3", ProbeLine(second, kActivityProbe, "check2 keys before")) << second;
    EXPECT_EQ("check2 calendar mode over marks xxxT---------------- kept 4", ProbeLine(second, kActivityProbe, "check2 calendar"))
        << second;
    EXPECT_EQ("check2 closed True", ProbeLine(second, kActivityProbe, "check2 closed")) << second;
    EXPECT_EQ(1u, ActivityRequests(peer, "SignInCalendar")) << ReadText(peer.state + "/requests.jsonl");
}

// The navigation rows by taps in the running player: the reward page's
// shared bar opens the event board (Back, then Open: the reward page is
// gone), the board's own row comes back to the reward page, and the bar's
// page C button opens the sign-in page, whose own row comes back to the
// reward page; the bar's back then leaves the title alone. The sign-in
// page's card summary panel, under the page's anchor, shows the last day's
// card (102: type 2, two stars, cost 4, the first elements of its two stat
// tables) in its type's frame; the drawn frame has that frame's colour and
// the first two of the five stars are lit. The calendar's card days show
// their card's stars.
TEST(PlayerActivity, TheNavigationBarWalksThePagesToTheSignInCardSummary)
{
    PluginsTestPeer peer("game_server", R"({"activity": {"player": {"level": 20},
        "categories": {"cat1": [{"name": "a"}, {"name": "b"}]},
        "events": [],
        "signin": [{"day": "1", "type": "1", "value": "100"}, {"day": "2", "type": "4", "value": "101"},
                   {"day": "3", "type": "4", "value": "102"}]}})");
    ASSERT_TRUE(peer.started) << peer.log;
    std::string error;
    const std::string bundle = MakeKitBundleWithProbe(
        SHELL_ACTIVITY_PROBE_DLL,
        "prefab ActivityNavWalk 238900\n  node \"Activity Nav Walk\"\n    script ActivityNavWalk ActivityProbe.dll\nend\n",
        "korva-activity-nav-", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    // The rows' buttons at y 900 (top-left origin, 640 x 960): the shared
    // bar's board at x 245 and page C at x 395, Back top left at (70, 50), the board's and
    // the sign-in page's own reward-page buttons at x 245. Each tap waits for
    // the script's line that the page it needs is in, and comes at least
    // thirty frames after the one before.
    std::string input;
    int frame = 60;
    // The summary panel's tap at (320, 160) comes between page C and the
    // sign-in page's row, with room for its popup to open and close.
    const char* const steps[] = {"reward page bar board", "board row rewards", "reward page bar page c", "summary tap", "sign-in row rewards",
                                 "reward page bar back"};
    int step = 0;
    for (const std::pair<int, int> tap : {std::make_pair(245, 900), std::make_pair(245, 900), std::make_pair(395, 900),
                                          std::make_pair(320, 160), std::make_pair(245, 900), std::make_pair(70, 50)})
    {
        const std::string at = " " + std::to_string(tap.first) + " " + std::to_string(tap.second) + "\n";
        input += std::to_string(frame) + " wait ActivityNavWalk " + steps[step++] + " ready True\n";
        input += std::to_string(frame) + " touch 1 began" + at + std::to_string(frame + 2) + " touch 1 ended" + at;
        frame += tap.second == 160 ? 60 : 30;
    }
    WriteTextFile(bundle + "/walk.txt", input);
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" +
                               peer.state + "/deployment.json KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
                           "-frames 6000 -input " + bundle + "/walk.txt", &output))
        << output;
    const auto line = [&output](const std::string& start)
    {
        const size_t at = output.find("ActivityNavWalk " + start);
        return at == std::string::npos ? "(no line " + start + ")"
                                       : output.substr(at + 16, output.find('\n', at) - at - 16);
    };
    const auto rect = [&line](const std::string& name)
    {
        ScreenRect r;
        std::sscanf(line("rect " + name + " ").c_str() + 6 + name.size(), "%d %d %d %d", &r.left, &r.top, &r.right,
                    &r.bottom);
        return r;
    };
    ASSERT_NE(std::string::npos, output.find("ActivityNavWalk done")) << output;
    for (const std::pair<const char*, const char*> step : {
             std::make_pair("reward page bar board", "Title,activity_categories"),
             std::make_pair("board row rewards", "Title,activity_board"),
             std::make_pair("reward page bar page c", "Title,activity_categories"),
             std::make_pair("summary tap", "Title,activity_signin"),
             std::make_pair("sign-in row rewards", "Title,activity_signin"),
             std::make_pair("reward page bar back", "Title,activity_categories"),
         })
    {
        const std::string got = line(step.first);
        EXPECT_NE(std::string::npos, got.find(std::string(step.first) + " ready True ")) << got;
        EXPECT_NE(std::string::npos, got.find(" stack " + std::string(step.second))) << got;
    }
    EXPECT_EQ("signin stack Title,activity_signin under anchor True", line("signin stack")) << output;
    EXPECT_EQ("after back stack Title", line("after back stack")) << output;
    EXPECT_EQ("summary tap opens card 102", line("summary tap opens")) << output;
    EXPECT_EQ("summary card 102 frame summary_frame_2 stars 2 name [Storm Archer] stats [1500][900] cost [4]",
              line("summary card"))
        << output;
    // The reward rows' day and name texts keep clear of the icons, the
    // card's long name ("Card: Storm Archer") included.
    EXPECT_EQ("signin rows 3 texts over icons 0", line("signin rows")) << output;
    // The card summary on the sign-in card panel gives the reward's day.
    EXPECT_EQ("summary panel card 102 given [3] number [4] frame summary_frame_2", line("summary panel")) << output;

    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    // The sign-in page has no title: its highest label (a day row's) is drawn.
    ExpectTitleDrawn(output, "ActivityNavWalk", "signin_summary", bundle + "/home/Documents/signin_summary.png", nullptr);
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/signin_summary.png", rgba, width, height));
    const ScreenRect frameRect = rect("frame");
    const size_t frameArea = size_t(frameRect.right - frameRect.left) * size_t(frameRect.bottom - frameRect.top);
    ASSERT_GT(frameArea, 0u) << line("rect frame");
    // Type 2's frame colour over most of the frame (the picture and labels
    // cover the rest); none of the other types' colours.
    EXPECT_GT(ActivityCount(rgba, width, height, frameRect, 60, 120, 220), frameArea / 3) << line("rect frame");
    EXPECT_LT(ActivityCount(rgba, width, height, frameRect, 200, 60, 60), frameArea / 50) << line("rect frame");
    // The day's dark disc over the picture's corner, its light figure on it.
    const ScreenRect day = rect("day");
    EXPECT_GT(ActivityCount(rgba, width, height, day, 26, 20, 15), 150u) << line("rect day");
    EXPECT_GT(PixelsWhere(rgba, width, height, day, [](const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }), 10u)
        << line("rect day");
    for (int star = 1; star <= 5; ++star)
    {
        const ScreenRect r = rect("star " + std::to_string(star));
        const size_t lit = ActivityCount(rgba, width, height, r, 255, 210, 0);
        if (star <= 2)
            EXPECT_GT(lit, 20u) << "star " << star << " " << line("rect star " + std::to_string(star));
        else
            EXPECT_EQ(0u, lit) << "star " << star << " " << line("rect star " + std::to_string(star));
    }
    // The calendar's card days carry their card view: day 3's card (two
    // stars) lights its first two stars; day 2's card is not in the table
    // and shows none.
    EXPECT_EQ("day 2 card view stars 0", line("day 2 card view")) << output;
    EXPECT_EQ("day 3 card view stars 2", line("day 3 card view")) << output;
    for (int star = 1; star <= 3; ++star)
    {
        const std::string name = "day 3 star " + std::to_string(star);
        const size_t lit = ActivityCount(rgba, width, height, rect(name), 255, 210, 0);
        if (star <= 2)
            EXPECT_GT(lit, 10u) << line("rect " + name);
        else
            EXPECT_EQ(0u, lit) << line("rect " + name);
    }
}
