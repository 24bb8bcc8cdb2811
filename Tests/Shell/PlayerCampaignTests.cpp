// The campaign in the running player, on the content kit's chapter map
// against the game-server peer: a scripted input file taps the first stage's
// node, the stage popup's start button and the battle result's close button;
// the peer plays the stage's battle and the won battle brings the stage's
// third star (pixel probes of the two and the three star icons) and charges
// the step's energy. Then the maze stage's attempt popup, the maze floor it
// opens with a walk to the floor's battle cell and its battle, free and paid
// attempts and multi-run, and the challenge list's fight and the detail's
// reset; answers that come after a log-out; the peer's record of each
// request.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Tests/Shell/PluginsTestPeer.h"
#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// The probe whose console lines the run is read by.
const char* const kCampaignProbe = "CampaignProbe";

// Pixels inside the rectangle (top-left origin) near the stars' gold.
size_t GoldPixels(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, const ScreenRect& r)
{
    return PixelsWhere(rgba, width, height, r, [](const uint8_t* p) { return p[0] > 215 && p[1] > 170 && p[1] < 240 && p[2] < 60; });
}

// The taps' frames: each comes after the probe is ready for it (logged).
constexpr int TAP0 = 120, TAP1 = 200, TAP2 = 400;

const char* const kScenario = R"({"campaign": {
    "player": {"energy": 30, "gold": 500, "gem": 50},
    "stages": [{"id": "11", "stars": 2}],
    "opponents": [{"id": "u1", "name": "[ff0000]Bo", "level": 12}, {"id": "u2", "name": "Cy", "level": 14}],
    "attempts": {"b": {"free": 1, "entry": 0, "floor": 1, "price": 10, "can_pay": 1, "multi_price": 5}},
    "challenges": [
        {"cid": "ch1", "ckind": 1, "level_text": "5", "done_count": 0, "max_count": 10, "reward_amount": 50, "title": "First", "status": 0, "icon_id": "x1"},
        {"cid": "ch2", "ckind": 0, "level_text": "7", "done_count": 2, "max_count": 10, "reward_amount": 80, "title": "Second", "status": 0, "icon_id": "101"}]}})";
} // namespace

TEST(PlayerCampaign, TheChapterMapPlaysTheFirstStageFromTheInputFileAndTheStagePopupsAndChallengesAnswerThePeer)
{
    PluginsTestPeer peer("game_server", kScenario);
    ASSERT_TRUE(peer.started) << peer.log;
    // The taps' frames and points (top-left origin): the first node at map
    // (300, 420), the popup's start button, the result popup's close button.
    const std::vector<int> frames = {TAP0, TAP1, TAP2};
    const std::vector<std::pair<int, int>> points = {{140, 580}, {200, 640}, {320, 750}};
    std::string tapFrames, tapPoints, input;
    for (size_t i = 0; i < frames.size(); ++i)
    {
        tapFrames += (i ? "," : "") + std::to_string(frames[i]);
        tapPoints += (i ? ";" : "") + std::to_string(points[i].first) + " " + std::to_string(points[i].second);
        input += std::to_string(frames[i]) + " touch 1 began " + std::to_string(points[i].first) + " " + std::to_string(points[i].second) + "\n";
        input += std::to_string(frames[i] + 2) + " touch 1 ended " + std::to_string(points[i].first) + " " + std::to_string(points[i].second) + "\n";
    }
    std::string error;
    const std::string bundle = MakeKitBundleWithProbe(SHELL_CAMPAIGN_PROBE_DLL,
                                                      "prefab CampaignProbe 1100\n  node \"Campaign Probe\"\n    script CampaignProbe CampaignProbe.dll\n"
                                                      "      taps = \"" + tapFrames + "\"\n      points = \"" + tapPoints + "\"\nend\n",
                                                      "korva-campaign-", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    WriteTextFile(bundle + "/taps.txt", input);
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" + peer.state +
                               "/deployment.json KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
                           "-frames " + std::to_string(TAP2 + 3000) + " -input " + bundle + "/taps.txt", &output))
        << output;
    ASSERT_NE(std::string::npos, output.find("CampaignProbe done")) << output;

    // The map: the open stages at (x - 480, 320 - y), the first with its two
    // stars; chapter 2 locked; 2 of 9 stars, 22 %.
    EXPECT_EQ("progress before the map False", ProbeLine(output, kCampaignProbe, "progress before the map")) << output;
    EXPECT_EQ("map 11 at -180,-100 stars 2; 12 at 0,10 stars 0; _; _ stars 2 / 9 percent 22", ProbeLine(output, kCampaignProbe, "map ")) << output;
    EXPECT_EQ("buttons False True selected 0", ProbeLine(output, kCampaignProbe, "buttons")) << output;
    // No chapter shows its complete mark yet (the locked one neither); the
    // pictures the screens set are the kit's: the selected button's frame,
    // the locked one's own, the banner, the opening stage's kind, the stage
    // popup's and the attempt popup's stage pictures and its floor image.
    EXPECT_EQ("done marks False False", ProbeLine(output, kCampaignProbe, "done marks")) << output;
    EXPECT_EQ("pictures map chapter_frame, Button, banner__1, stage_kind_opening", ProbeLine(output, kCampaignProbe, "pictures map")) << output;
    EXPECT_EQ("pictures popup stage___b_1", ProbeLine(output, kCampaignProbe, "pictures popup")) << output;
    EXPECT_EQ("pictures attempt stage___b_4, go", ProbeLine(output, kCampaignProbe, "pictures attempt")) << output;
    // Each tap came after the screen was ready for it and hit its control.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0u, ProbeLine(output, kCampaignProbe, "ready for tap " + std::to_string(i)).find("ready for tap " + std::to_string(i) + " True")) << output;
    EXPECT_EQ("tap 0 hits stage11", ProbeLine(output, kCampaignProbe, "tap 0 hits")) << output;
    EXPECT_EQ("tap 1 hits Start", ProbeLine(output, kCampaignProbe, "tap 1 hits")) << output;
    EXPECT_EQ("tap 2 hits Close", ProbeLine(output, kCampaignProbe, "tap 2 hits")) << output;
    // The popup: two star icons, the next step's cost; the three step views
    // of the stage, only the next step's collider on, the fourth view hidden.
    EXPECT_EQ("popup True stars 2 cost 5 icons 2", ProbeLine(output, kCampaignProbe, "popup ")) << output;
    // Its figures are named: the dot of a star still to earn, the badge of
    // stars earned and the start's energy cost.
    EXPECT_EQ("popup captions Next star | Stars earned | Energy", ProbeLine(output, kCampaignProbe, "popup captions")) << output;
    EXPECT_EQ("steps 0:True:False:True:False 1:True:False:True:False 2:True:True:False:True 3:False:True:True:True", ProbeLine(output, kCampaignProbe, "steps")) << output;
    EXPECT_EQ("battle mode 0 key 11 result 1 popup True", ProbeLine(output, kCampaignProbe, "battle mode")) << output;
    // The won stage's reward list gives the popup its coins.
    EXPECT_EQ("battle popup numbers 100 0", ProbeLine(output, kCampaignProbe, "battle popup")) << output;
    // The won battle: the third star, the stage complete, the energy the
    // peer charged (30 - 5) and its coin balance; the card of grade 5 raised
    // the highest recorded grade.
    EXPECT_EQ("after 11 at -180,-100 stars 3; 12 at 0,10 stars 0; _; _ stars 3 / 9 percent 33", ProbeLine(output, kCampaignProbe, "after ")) << output;
    EXPECT_EQ("progress 11 stars 3 complete True energy 25 gold 600 highest 5", ProbeLine(output, kCampaignProbe, "progress 11")) << output;

    // The result's rules: no star from a lost battle or a win grade other
    // than 1; a first win creates the record with one star and opens the
    // next stage; the energy the answer carries; a bad item and a null
    // result logged.
    EXPECT_EQ("rules lost True grade True created 1 new True energy 19 open 3", ProbeLine(output, kCampaignProbe, "rules ")) << output;
    EXPECT_NE(std::string::npos, output.find("CampaignRewards: an item text without a number after its underscore: coin_x")) << output;
    EXPECT_NE(std::string::npos, output.find("ChapterMapScreen: a battle without a result")) << output;
    // The complete stage: the last step's repeat cost, no next-star mark;
    // three runs at the peer (energy 25 - 3 x 3) with the summary, two
    // grouped notices; the opponents with min(3 + 1, 5) icons.
    EXPECT_EQ("complete popup cost 3 next mark False", ProbeLine(output, kCampaignProbe, "complete popup")) << output;
    EXPECT_EQ("complete popup next caption False", ProbeLine(output, kCampaignProbe, "complete popup next")) << output;
    EXPECT_EQ("runs energy 16 gold 690 notices 3", ProbeLine(output, kCampaignProbe, "runs energy")) << output;
    EXPECT_EQ("runs records open True count 3", ProbeLine(output, kCampaignProbe, "runs records")) << output;
    // Another player's name is shown as it is: its brackets are no colour.
    EXPECT_EQ("opponents mode 3 | u1 [ff0000]Bo plain Lv.12 icons 4 | u2 Cy plain Lv.14 icons 4", ProbeLine(output, kCampaignProbe, "opponents ")) << output;

    // The maze stage's attempt popup: the floor state, the maze floor
    // screen by its path with the stage and floor; the floor of the maze the
    // stage leads into, shown by the peer's answer; the walk round the wall
    // to the battle cell, the battle won and the step into the cell; back on
    // the map with the popup. Then a free attempt (no gems), a paid one
    // through the price overlay (the peer's 40), a multi-run (the peer's 35)
    // with its summary, card and pair notices.
    EXPECT_EQ("attempt status stage.floor free False multi 5", ProbeLine(output, kCampaignProbe, "attempt ")) << output;
    EXPECT_EQ("floor maze_floor_01 key 14 floor 1", ProbeLine(output, kCampaignProbe, "floor ")) << output;
    EXPECT_EQ("maze floor maze1 1/3 first 0/1 at (1, 0) refusals 0", ProbeLine(output, kCampaignProbe, "maze floor")) << output;
    EXPECT_EQ("maze walked to (3, 1) battle cell -2", ProbeLine(output, kCampaignProbe, "maze walked")) << output;
    // The maze battle costs 2 of the one energy balance the stages charge
    // too (16 after the runs).
    EXPECT_EQ("maze battle won at (3, 0) cell -1 first 1/1 battles 1 energy 14", ProbeLine(output, kCampaignProbe, "maze battle won")) << output;
    EXPECT_EQ("back on the map popup True", ProbeLine(output, kCampaignProbe, "back on the map")) << output;
    EXPECT_EQ("free attempt gems 50 free left 0", ProbeLine(output, kCampaignProbe, "free attempt")) << output;
    EXPECT_EQ("price stage.attempt", ProbeLine(output, kCampaignProbe, "price")) << output;
    EXPECT_EQ("paid attempt gems 40", ProbeLine(output, kCampaignProbe, "paid attempt")) << output;
    EXPECT_EQ("multi-run gems 35 notices 3", ProbeLine(output, kCampaignProbe, "multi-run")) << output;

    // The challenges: the first row selected at a first visit, both rows set
    // (a picture id that is no number only logged), a fight's coins, the
    // detail's bar and its reset.
    const std::string rows = ProbeLine(output, kCampaignProbe, "challenges");
    EXPECT_NE(std::string::npos, rows.find("selected ch1 |")) << rows;
    EXPECT_NE(std::string::npos, rows.find("ch1 [ff4040]0[-]/10 row_selected ready True done False")) << rows;
    EXPECT_NE(std::string::npos, rows.find("ch2 [ff4040]2[-]/10 row_normal ready True done False")) << rows;
    EXPECT_NE(std::string::npos, output.find("ChallengeRow: a picture id the icon paths cannot read: x1")) << output;
    EXPECT_EQ("challenge fight coins 50 exp 195", ProbeLine(output, kCampaignProbe, "challenge fight")) << output;
    EXPECT_EQ("detail opened ch2 [ffa040]3[-]/10 level Lv.7", ProbeLine(output, kCampaignProbe, "detail opened")) << output;
    // Its Back asked for the list again, which counts the fight: 3 of 10.
    EXPECT_EQ("detail [ffa040]3[-]/10 bar True 120", ProbeLine(output, kCampaignProbe, "detail [")) << output;
    EXPECT_EQ("reset [ff4040]0[-]/10 bar False", ProbeLine(output, kCampaignProbe, "reset ")) << output;
    // A player who finished every guide before the friends guide taps the
    // kit's maze stage: the friends guide's dialogs come over the map, one
    // per Continue, and its completion is saved; the tap again opens the
    // stage's popup, and the maze floor's next-floor gate, found, starts
    // the mail guide.
    EXPECT_EQ("guides pending 2 friends True mail True", ProbeLine(output, kCampaignProbe, "guides pending")) << output;
    EXPECT_EQ("maze stage tapped: friends guide running step 2 dialog True", ProbeLine(output, kCampaignProbe, "maze stage tapped:")) << output;
    EXPECT_EQ("friends dialogs 2 3 4 5 6 7 finished True progress 7", ProbeLine(output, kCampaignProbe, "friends dialogs")) << output;
    EXPECT_EQ("maze stage tapped again: popup True friends none", ProbeLine(output, kCampaignProbe, "maze stage tapped again")) << output;
    EXPECT_EQ("gate 4,0 covered", ProbeLine(output, kCampaignProbe, "gate ")) << output;
    EXPECT_EQ("mail guide running step 1 dialog True", ProbeLine(output, kCampaignProbe, "mail guide")) << output;
    // Answers that come after the end of the session that asked for them
    // (by each path that ends one) are the last player's: each is dropped
    // with its line, and the next session's own progress store and
    // challenge list stay.
    for (const std::string end : {"reset", "account stop", "platform reset"})
    {
        for (const std::string what : {"progress", "challenges"})
        {
            const std::string start = "stale " + what + " after " + end + " ";
            EXPECT_EQ(start + "dropped True kept True", ProbeLine(output, kCampaignProbe, start)) << output;
        }
        // Nor does the chat of the last player outlive the session: its
        // line goes and its connection closes; nor a notice of theirs not
        // shown yet.
        const std::string chat = "chat after " + end + " ";
        EXPECT_EQ(chat + "lines 0 unread False active False logged in False notices 0", ProbeLine(output, kCampaignProbe, chat)) << output;
    }

    // The peer's record: the stage battle with the stage as its key, the
    // state by the stage code, the attempts by the chapter, the fight of the
    // second challenge, its detail and its reset.
    std::vector<std::string> names, guideSaves;
    for (const PlatformJson& record : peer.Requests())
    {
        const std::string name = record.TextOf("name");
        if (name == "FightMode0")
            EXPECT_EQ("11", RecordedField(record, "opponent"));
        if (name == "StageState")
            EXPECT_EQ("b", RecordedField(record, "stage_code"));
        if (name == "StepSave")
            guideSaves.push_back(RecordedField(record, "guide"));
        if (name == "StageAttempt" || name == "StageMultiRun")
            EXPECT_EQ("1", RecordedField(record, "stage_code"));
        if (name == "FightStage")
            EXPECT_EQ("ch2", RecordedField(record, "target"));
        if (name == "MazeFloor")
        {
            EXPECT_EQ("maze1", RecordedField(record, "maze_ident"));
            EXPECT_EQ("1", RecordedField(record, "floor"));
        }
        if (name == "FightMode2")
        {
            EXPECT_EQ("maze1", RecordedField(record, "entry_text"));
            EXPECT_EQ("3", RecordedField(record, "num"));
        }
        if (name == "ChallengeRefresh" || name == "ChallengeReset")
            EXPECT_EQ("ch2", RecordedField(record, "challenge_id"));
        if (name == "CampaignProgress" || name == "FightMode0" || name == "MazeFloor" || name == "FightMode2" || name == "StageAttempt" || name == "StageMultiRun" || name == "Challenges" ||
            name == "FightStage" || name == "ChallengeRefresh" || name == "ChallengeReset")
            names.push_back(name);
    }
    // The last six: the stale progress and challenge requests, one pair
    // for each path that ends the session.
    const std::vector<std::string> expected = {"CampaignProgress", "FightMode0", "MazeFloor", "FightMode2", "StageAttempt", "StageAttempt", "StageMultiRun",
                                               "Challenges", "FightStage", "ChallengeRefresh", "Challenges", "ChallengeReset", "MazeFloor",
                                               "CampaignProgress", "Challenges", "CampaignProgress", "Challenges", "CampaignProgress", "Challenges"};
    size_t runs = 0, opponents = 0;
    for (const PlatformJson& record : peer.Requests())
    {
        if (record.TextOf("name") == "StageRun")
        {
            ++runs;
            EXPECT_EQ("11", RecordedField(record, "stage_id"));
            EXPECT_EQ("1", RecordedField(record, "run_mode"));
        }
        if (record.TextOf("name") == "CampaignOpponents")
        {
            ++opponents;
            EXPECT_EQ("3", RecordedField(record, "mode"));
        }
    }
    EXPECT_EQ(1u, runs);
    EXPECT_EQ(1u, opponents);
    EXPECT_EQ(expected, names) << ReadText(peer.state + "/requests.jsonl");
    // The friends guide's completion, saved once.
    EXPECT_EQ(std::vector<std::string>{"guide_friends:7"}, guideSaves) << ReadText(peer.state + "/requests.jsonl");
    const std::string kept = ReadText(peer.state + "/campaign.json");
    EXPECT_NE(std::string::npos, kept.find("\"11\": 3")) << kept;

    // The stars in pixels: two gold icons on the first node before the
    // battle, three after (half as much gold again), two in the popup.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/map.png", rgba, width, height));
    const size_t two = GoldPixels(rgba, width, height, ProbeRect(output, kCampaignProbe, "stars11"));
    // Both chapter buttons show their chapter icon left of the number.
    EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{188, 873, 202, 887}, 250, 220, 120, 20), 150u) << "the first chapter's icon";
    EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{348, 873, 362, 887}, 250, 220, 120, 20), 150u) << "the second chapter's icon";
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/stars.png", rgba, width, height));
    const size_t three = GoldPixels(rgba, width, height, ProbeRect(output, kCampaignProbe, "stars11after"));
    EXPECT_GT(two, 150u) << ProbeLine(output, kCampaignProbe, "rect stars11");
    EXPECT_GT(three, two + two / 3) << two << " gold pixels before, " << three << " after";
    EXPECT_LT(three, two * 2) << two << " gold pixels before, " << three << " after";
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/popup.png", rgba, width, height));
    EXPECT_GT(GoldPixels(rgba, width, height, ProbeRect(output, kCampaignProbe, "popupstars")), 200u) << ProbeLine(output, kCampaignProbe, "rect popupstars");
    // A dialogue line's band over the node's stars hides them: the line
    // popup draws in front of the map.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/marquee.png", rgba, width, height));
    EXPECT_LT(GoldPixels(rgba, width, height, ProbeRect(output, kCampaignProbe, "starsundermarquee")), 20u)
        << ProbeLine(output, kCampaignProbe, "rect starsundermarquee");
}
