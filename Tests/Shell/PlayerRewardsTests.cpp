// The reward screens in the running player, on the content kit's prefabs
// against the game-server peer serving the kit's own reward scenario: a
// scripted tap claims every waiting reward (the three resources credited,
// the counter reset), a second claims an achievement (the gems credited,
// the reward dialog), a third achievement turns into its chain's successor,
// and opening both screens again shows what the peer kept. The paged list,
// the entry list with its claims, the rune pick's ten recycled slots, the
// reward collect's lit slots and draws, the step ladder and the reward
// table follow through their handlers. The peer's records and screenshots
// with pixel probes of the claimed cells show each change.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Tests/Shell/PluginsTestPeer.h"
#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// The probe whose console lines the run is read by.
const char* const kRewardsProbe = "RewardsProbe";
// How far each channel of a pixel may lie from the colour it is counted as.
const int kRewardsTolerance = 30;

// The share of the rectangle's inner pixels (a 4-pixel margin left out)
// near the colour.
double RewardsShare(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, const ScreenRect& r, int red, int green, int blue)
{
    return ShareNear(rgba, width, height, Inset(r, 4, 4), red, green, blue, kRewardsTolerance);
}

// The kit's reward scenario with the log-in and the player the home screen
// loads (its balances and reward counter).
std::string RewardsScenario()
{
    std::string scenario = ReadText(std::string(KORVA_SOURCE_DIR) + "/Tools/DataBuilder/GameContent/Server/rewards.json");
    const std::string answers = "\"answers\": {";
    const size_t at = scenario.find(answers);
    if (at == std::string::npos)
        return "";
    scenario.insert(at + answers.size(), R"(
        "AccountLogin": {"data": {"id": "1001"}},
        "Player": {"data": {"id": "1001", "name": "Me", "level": 20, "gold": 5, "coins": 30, "third_coin": 0, "reward_count": 4,
                            "gain1": 0, "gain2": 0, "gain3": 0, "reset_mark": 0, "kind": 1, "energy": 7, "energy_cap": 100, )" +
                                FinishedGuidesMember() + "}},");
    return scenario;
}

size_t RewardsCount(const PluginsTestPeer& peer, const std::string& name)
{
    size_t n = 0;
    for (const PlatformJson& record : peer.Requests())
        n += record.TextOf("name") == name;
    return n;
}
} // namespace

TEST(PlayerRewards, TheRewardListAndAnAchievementAreClaimedByScriptedTapsAndStayClaimedAfterAReload)
{
    const std::string scenario = RewardsScenario();
    ASSERT_FALSE(scenario.empty());
    PluginsTestPeer peer("game_server", scenario);
    ASSERT_TRUE(peer.started) << peer.log;
    // The taps: the reward list's claim-all button, then the first
    // achievement's claim button, each some frames after its screen is ready.
    const int taps[] = {340, 430};
    const int points[][2] = {{200, 900}, {540, 220}};
    std::string input, tapList, pointList;
    for (int i = 0; i < 2; ++i)
    {
        const std::string at = " " + std::to_string(points[i][0]) + " " + std::to_string(points[i][1]) + "\n";
        // Each tap comes as soon as the probe is ready for it, at its frame
        // at the latest.
        input += std::to_string(taps[i]) + " when RewardsProbe ready for tap " + std::to_string(i) + " True\n" + std::to_string(taps[i]) +
                 " touch 1 began" + at + std::to_string(taps[i] + 2) + " touch 1 ended" + at;
        tapList += (i ? "," : "") + std::to_string(taps[i]);
        pointList += (i ? ";" : "") + std::to_string(points[i][0]) + " " + std::to_string(points[i][1]);
    }
    std::string error;
    const std::string bundle = MakeKitBundleWithProbe(
        SHELL_REWARDS_PROBE_DLL,
        "prefab RewardsProbe 141000\n  node \"Rewards Probe\"\n    script RewardsProbe RewardsProbe.dll\n      taps = \"" + tapList +
            "\"\n      points = \"" + pointList + "\"\nend\n",
        "korva-rewards-", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    WriteTextFile(bundle + "/taps.txt", input);
    std::string output;
    RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" + peer.state +
                  "/deployment.json KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
              "-frames " + std::to_string(2000) + " -input " + bundle + "/taps.txt", &output);
    ASSERT_NE(std::string::npos, output.find("RewardsProbe done")) << output;
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ("ready for tap " + std::to_string(i) + " True", ProbeLine(output, kRewardsProbe, "ready for tap " + std::to_string(i))) << output;
        EXPECT_EQ("tap " + std::to_string(i) + " hits " + (i == 0 ? "ClaimAll" : "Claim"), ProbeLine(output, kRewardsProbe, "tap " + std::to_string(i) + " hits"));
    }

    // The reward list: four rewards, the three resource kinds summed, the
    // expiry date before the description, the card's icon in place of a
    // kind picture.
    EXPECT_EQ("home True coins 30 gems 5 third 0 counter 4", ProbeLine(output, kRewardsProbe, "home "));
    EXPECT_EQ("list rows 4 count [4 pcs] sums 40 7 3", ProbeLine(output, kRewardsProbe, "list rows"));
    EXPECT_EQ("reward 0 [40 coins] [Daily coins] picture rw_coins icon False", ProbeLine(output, kRewardsProbe, "reward 0"));
    EXPECT_EQ("reward 1 [7 gems] [12.31 deadline: Gems] picture rw_gems_big icon False", ProbeLine(output, kRewardsProbe, "reward 1"));
    EXPECT_EQ("reward 3 [Card 101 x 2] [A card] picture hidden icon True", ProbeLine(output, kRewardsProbe, "reward 3"));
    // Claim all: the three sums added, the counter reset, the notice; its
    // button goes back; the reload shows an empty list.
    EXPECT_EQ("claimed coins 30 gems 5 third 0 counter 4 -> coins 70 gems 12 third 3 counter 0 notice rw.claimed.ok",
              ProbeLine(output, kRewardsProbe, "claimed coins")) << output;
    EXPECT_EQ("after the notice top list False", ProbeLine(output, kRewardsProbe, "after the notice"));
    EXPECT_EQ("reloaded rows 0 count [0 pcs]", ProbeLine(output, kRewardsProbe, "reloaded rows")) << output;

    // The achievements: the claimable pair at progress = target; a claim
    // credits the gems and shows the claimed pair; a second claim sends
    // nothing; the chain's successor keeps the progress against its target.
    EXPECT_EQ("achievements 3 count [0/3] page [1/1] summary [Points: 0]", ProbeLine(output, kRewardsProbe, "achievements "));
    EXPECT_EQ("entry 1 [Win ten] [10/10] btn_back_ok btn_cap_claims frame fr_sil", ProbeLine(output, kRewardsProbe, "entry 1"));
    EXPECT_EQ("entry 2 [Win twenty] [12/20] btn_back_lo btn_cap_below frame fr_ir", ProbeLine(output, kRewardsProbe, "entry 2"));
    EXPECT_EQ("achieved coins 70 gems 12 third 3 counter 0 -> coins 70 gems 37 third 3 counter 0 entry 1 [Win ten] [10/10] btn_back_no "
              "btn_cap_finished frame fr_sil dialog [+25]",
              ProbeLine(output, kRewardsProbe, "achieved")) << output;
    EXPECT_EQ("second claim sent False", ProbeLine(output, kRewardsProbe, "second claim"));
    EXPECT_EQ("chained 4 [Second chain] [8/10] btn_back_lo btn_cap_below frame fr_go coins 110 gems 37 third 3 counter 0",
              ProbeLine(output, kRewardsProbe, "chained")) << output;
    // The reload: the peer kept the claim and the chain.
    EXPECT_EQ("reloaded entry 1 [Win ten] [10/10] btn_back_no btn_cap_finished frame fr_sil", ProbeLine(output, kRewardsProbe, "reloaded entry 1"));
    EXPECT_EQ("reloaded entry 4 [Second chain] [8/10] btn_back_lo btn_cap_below frame fr_go", ProbeLine(output, kRewardsProbe, "reloaded entry 4"));
    EXPECT_EQ("tab c mode 2 entries 2 mark True", ProbeLine(output, kRewardsProbe, "tab c mode"));
    EXPECT_EQ("tab c again mode 1 entries 3 marks FalseFalseFalse", ProbeLine(output, kRewardsProbe, "tab c again"));
    EXPECT_EQ("last page requests 0 notice rw.page.end", ProbeLine(output, kRewardsProbe, "last page"));

    // The kit's other screens through the screen stack: pages of ten
    // with the next-page control, the entry states 0, 1 and 99 with their
    // pictures and a claim's two dialogs (a second tap sent nothing), the
    // level gate refused by the peer, ten recycled rune slots over 23 runes
    // of classes 1 to 4 with the second tap clearing, the lit slots of a
    // draw, the step ladder and the reward table's names.
    EXPECT_EQ("paged rows 10 next 10 more shown first [Row 1] name 01 children 10", ProbeLine(output, kRewardsProbe, "paged rows"));
    EXPECT_EQ("next page rows 2 next 0 more hidden first [Row 11] [d12]", ProbeLine(output, kRewardsProbe, "next page"));
    // The kit's five entries (the fifth the five-star card's gift).
    EXPECT_EQ("entry header [7] rows 5", ProbeLine(output, kRewardsProbe, "entry header"));
    // Refused list answers keep the rows and take the wait down.
    EXPECT_EQ("paged refused waiting False rows 2", ProbeLine(output, kRewardsProbe, "paged refused"));
    EXPECT_EQ("entry refused waiting False rows 5", ProbeLine(output, kRewardsProbe, "entry refused"));
    EXPECT_EQ("entry row 1 state 0 picture entry_open claimed hidden special hidden quality quality_33 label rw.entry.amount",
              ProbeLine(output, kRewardsProbe, "entry row 1"));
    EXPECT_EQ("entry row 2 state 1 picture hidden claimed shown special hidden quality quality_11 label rw.entry.amount",
              ProbeLine(output, kRewardsProbe, "entry row 2"));
    EXPECT_EQ("entry row 4 state 99 picture hidden claimed hidden special shown quality quality_44 label ", ProbeLine(output, kRewardsProbe, "entry row 4"));
    // The claim's rare card announced once over the two dialogs; the
    // player's record mark is not the cards' and stays unset; no reload
    // follows the claim (the next request is the gated claim).
    EXPECT_EQ("entry claimed state -1 dialogs 2 queue 3 first [50 gold] shared [First gift] [10]", ProbeLine(output, kRewardsProbe, "entry claimed"));
    EXPECT_EQ("entry announced announce.rare [Me obtained the grade 5 card Blaze!] mark 0", ProbeLine(output, kRewardsProbe, "entry announced"));
    EXPECT_EQ("gated state 0 claiming False dialogs 0 front ErrorDialog", ProbeLine(output, kRewardsProbe, "gated"));
    EXPECT_EQ("entries reloaded first state -1 third 0", ProbeLine(output, kRewardsProbe, "entries reloaded"));
    EXPECT_EQ(2u, RewardsCount(peer, "RewardClaim")) << "the second tap on the claiming row sent nothing";
    {
        std::string afterClaim;
        const std::vector<PlatformJson> requests = peer.Requests();
        for (size_t i = 0; i + 1 < requests.size() && afterClaim.empty(); ++i)
            if (requests[i].TextOf("name") == "RewardClaim")
                afterClaim = requests[i + 1].TextOf("name");
        EXPECT_EQ("RewardClaim", afterClaim);
    }
    EXPECT_EQ("runes 23 slots 10 objects 10 seen 23 first 5001 classes out False hidden at the end 2 grid children 10",
              ProbeLine(output, kRewardsProbe, "runes ")) << output;
    EXPECT_EQ("rune taps [5005 True] [5009 False True] [none False]", ProbeLine(output, kRewardsProbe, "rune taps"));
    EXPECT_EQ("confirm without a choice sends False", ProbeLine(output, kRewardsProbe, "confirm without"));
    EXPECT_EQ("rune refused 5005 mark True front ErrorDialog", ProbeLine(output, kRewardsProbe, "rune refused"));
    EXPECT_EQ("rune confirmed 5001 notice rw.rune.done front RewardsNoticeWindow", ProbeLine(output, kRewardsProbe, "rune confirmed"));
    EXPECT_EQ(2u, RewardsCount(peer, "RuneConfirm"));
    EXPECT_EQ("collect count 2 lit TrueFalseFalseFalse state 0 rows 1 first [collect.kind3.a]", ProbeLine(output, kRewardsProbe, "collect count"));
    EXPECT_EQ("drawn count 1 lit TrueFalseTrueFalse state 2 second [collect.kind1.b]", ProbeLine(output, kRewardsProbe, "drawn"));
    EXPECT_EQ("slots unlit state 2 lit 0", ProbeLine(output, kRewardsProbe, "slots unlit"));
    EXPECT_EQ("collected lines 2 state 2 first row []", ProbeLine(output, kRewardsProbe, "collected lines"));
    // The detail lines name the fixed kinds by their texts, with the world's
    // amounts.
    EXPECT_EQ("collected read [Potion x 2][Gems x 20]", ProbeLine(output, kRewardsProbe, "collected read"));
    EXPECT_EQ("steps rows 5 slot 0 True count 5 label rw.step.next [220 more to the next step] image step_1 step 4 [600 at step 4]",
              ProbeLine(output, kRewardsProbe, "steps rows"));
    EXPECT_EQ("step detail 2 lines 1 [A rune] end 4 next hidden lines 0 start 1 previous hidden", ProbeLine(output, kRewardsProbe, "step detail 2"));
    // The row's tap shows the detail in the ladder's place; its close
    // brings the ladder back, on the same screen.
    EXPECT_EQ("step detail before hidden ladder True tapped shown ladder False closed hidden ladder True top True",
              ProbeLine(output, kRewardsProbe, "step detail before"));
    EXPECT_EQ("table coins 110 items 003:100:0 012:1:4 007:5:0", ProbeLine(output, kRewardsProbe, "table coins"));
    // The kit's split entry panel opens empty, sends the four parts joined
    // once and closes by its button.
    EXPECT_EQ("split cleared [] closed True", ProbeLine(output, kRewardsProbe, "split cleared")) << output;
    EXPECT_EQ(1u, RewardsCount(peer, "SplitEntry"));
    std::string joined;
    for (const PlatformJson& record : peer.Requests())
        if (record.TextOf("name") == "SplitEntry")
            if (const PlatformJson* form = record.Find("form"))
                for (const PlatformJson& pair : form->items)
                    if (pair.items.size() == 2 && pair.items[0].text == "code")
                        joined = pair.items[1].text;
    EXPECT_EQ("ABCDEFGH", joined);

    // The peer's records: one claim-all, two achievement claims (the second
    // tap on the claimed one sent nothing), the balances it credited.
    EXPECT_EQ(1u, RewardsCount(peer, "RewardClaimAll"));
    EXPECT_EQ(2u, RewardsCount(peer, "AchievementClaim"));
    EXPECT_EQ(2u, RewardsCount(peer, "RewardListAll"));
    EXPECT_EQ(4u, RewardsCount(peer, "AchievementPage")) << "two openings and two tab presses; the last page sent none";
    PlatformJson world;
    ASSERT_TRUE(PlatformJson::Parse(ReadText(peer.state + "/rewards.json"), &world));
    const std::string worldText = world.Write();
    EXPECT_NE(std::string::npos, worldText.find(R"("balances":{"coins":110,"gold":57,"energy":7,"third_coin":3})")) << worldText;
    EXPECT_NE(std::string::npos, worldText.find(R"("awaiting":[])")) << worldText;
    EXPECT_NE(std::string::npos, worldText.find(R"({"route":"AchievementClaim","id":"1"})")) << worldText;
    EXPECT_NE(std::string::npos, worldText.find(R"("choices":["5001"])")) << worldText;
    EXPECT_NE(std::string::npos, worldText.find(R"({"route":"RewardDraw","slot":0})")) << worldText;
    EXPECT_NE(std::string::npos, worldText.find(R"("why":"entry 3 needs level 20")")) << worldText;

    // Each shot's screen title, read back and drawn; the entry list, the
    // reward collect and the split entry panel have none, and their highest
    // label (a row's, the draws' caption, an input's) is drawn.
    const char* const none = nullptr;
    for (const auto& shot : {std::make_pair("listed", "Rewards"), std::make_pair("claimed", "Rewards"), std::make_pair("achievements", "Achievements"),
                             std::make_pair("entries", none), std::make_pair("slots", none), std::make_pair("split", none)})
        ExpectTitleDrawn(output, kRewardsProbe, shot.first, bundle + "/home/Documents/" + shot.first + ".png", shot.second);

    // The screenshots: the first reward's coins picture, gone after the
    // claim and the reload; the claimed achievement's button blue, the one
    // below its target grey.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    const ScreenRect reward0 = ProbeRect(output, kRewardsProbe, "reward0");
    // The split entry panel's first input by its pixels: the kit's slot frame.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/split.png", rgba, width, height));
    EXPECT_GT(RewardsShare(rgba, width, height, ProbeRect(output, kRewardsProbe, "splitA"), 90, 90, 90), 0.6) << ProbeLine(output, kRewardsProbe, "rect splitA");
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/listed.png", rgba, width, height));
    EXPECT_GT(RewardsShare(rgba, width, height, reward0, 250, 200, 40), 0.9) << ProbeLine(output, kRewardsProbe, "rect reward0");
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/claimed.png", rgba, width, height));
    EXPECT_LT(RewardsShare(rgba, width, height, reward0, 250, 200, 40), 0.05) << "no reward row after the reload";
    EXPECT_GT(RewardsShare(rgba, width, height, reward0, 30, 40, 60), 0.9) << "the backdrop shows";
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/achievements.png", rgba, width, height));
    EXPECT_GT(RewardsShare(rgba, width, height, ProbeRect(output, kRewardsProbe, "claimed0"), 50, 110, 230), 0.85) << ProbeLine(output, kRewardsProbe, "rect claimed0");
    EXPECT_GT(RewardsShare(rgba, width, height, ProbeRect(output, kRewardsProbe, "below1"), 90, 90, 90), 0.85) << ProbeLine(output, kRewardsProbe, "rect below1");
    // The reward collect's slots after the draw: 0 and 2 lit, 1 and 3 dim.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/slots.png", rgba, width, height));
    for (int i = 0; i < 4; ++i)
    {
        const double red = RewardsShare(rgba, width, height, ProbeRect(output, kRewardsProbe, "slot" + std::to_string(i)), 255, 0, 0);
        if (i == 0 || i == 2)
            EXPECT_GT(red, 0.9) << "lit slot " << i << " " << ProbeLine(output, kRewardsProbe, "rect slot" + std::to_string(i));
        else
            EXPECT_LT(red, 0.05) << "dim slot " << i << " " << ProbeLine(output, kRewardsProbe, "rect slot" + std::to_string(i));
    }
    // The entry list after the reload: the claimed entry's done picture, the
    // gated one still claimable.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/entries.png", rgba, width, height));
    EXPECT_GT(RewardsShare(rgba, width, height, ProbeRect(output, kRewardsProbe, "entry0"), 60, 180, 90), 0.9) << ProbeLine(output, kRewardsProbe, "rect entry0");
    EXPECT_GT(RewardsShare(rgba, width, height, ProbeRect(output, kRewardsProbe, "entry2"), 240, 150, 30), 0.9) << ProbeLine(output, kRewardsProbe, "rect entry2");
}
