// The territory map in the running player, on the content kit's map against
// the game-server peer (the kit's own territory scenario): a scripted input
// file taps plot 7, which opens the neutral popup; a map fight the server
// refuses at its start changes nothing and shows the game's own notice; a
// map fight through the
// battle screen takes plot 7 for the player's side while the fight's start
// pushes plot 20's new owner over the socket channel, beside a forged push
// from a player and one naming a plot outside the 33 (both dropped); the
// action gates at balance 290, a purchase and finish-now change the balance
// only by the server's answers; the card offer polls every 5 s of the
// virtual clock; two presses of the back key in a row on the map's leave
// question close it and ask it again, once. The same run then opens the
// region map over the territory map and challenges the current region's
// first site. Screenshots before and
// after the fight: the plots' owners by their pixels; of the kit's side
// board and side overview (opened by their paths): their emblems and the
// own-side marker; of the kit's card offer (which makes the kit's amount
// picker): the offered card's picture; of the region map: its pips.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Tests/Shell/PluginsTestPeer.h"
#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// The probe whose console lines the run is read by.
const char* const kTerritoryProbe = "TerritoryProbe";
// How far each channel of a pixel may lie from the colour it is counted as.
const int kTerritoryTolerance = 30;

// Pixels inside the rectangle (top-left origin) near the colour.
size_t TerritoryCount(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, const ScreenRect& r, int red, int green, int blue)
{
    return PixelsNear(rgba, width, height, r, red, green, blue, kTerritoryTolerance);
}
} // namespace

TEST(PlayerTerritory, TheMapTakesAPlotByAFightWhileAPushChangesAnotherAndChangesTheBalanceOnlyByAnswers)
{
    // The kit's territory scenario, with the peer's spots and regions in
    // their default state beside it (level 15, three attempts used); the
    // socket login values go to player 1001, the probe's player.
    // The build countdown runs in the peer's wall time from its start: ten
    // minutes, so that a slow run still finds it running at finish-now,
    // whose price (10 for every started minute) the balance of 230 covers
    // with the offer's minimum of 100 left.
    const int countdown = 600;
    std::string scenario = ReadText(std::string(KORVA_SOURCE_DIR) + "/Tools/DataBuilder/GameContent/Server/territory.json");
    scenario.insert(scenario.find('{') + 1, "\"regions\": {}, \"socket\": {\"player\": \"1001\"}, ");
    const size_t countdownAt = scenario.find("\"countdown\": 125,");
    ASSERT_NE(std::string::npos, countdownAt) << scenario;
    scenario.replace(countdownAt, std::strlen("\"countdown\": 125,"), "\"countdown\": " + std::to_string(countdown) + ",");
    // The first map fight is refused at its start; the second is the
    // server's own.
    const size_t answersAt = scenario.find("\"answers\": {");
    ASSERT_NE(std::string::npos, answersAt) << scenario;
    scenario.insert(answersAt + std::strlen("\"answers\": {"),
                    "\"FightMap\": [{\"code\": 0, \"msg\": \"the side's fights are closed now\", \"errno\": 409}, {\"check\": true}], ");
    const auto peerStarted = std::chrono::steady_clock::now();
    PluginsTestPeer peer("game_server", scenario);
    ASSERT_TRUE(peer.started) << peer.log;
    std::string error;
    const std::string bundle = MakeKitBundleWithProbe(
        SHELL_TERRITORY_PROBE_DLL, "prefab TerritoryProbe 1100\n  node \"Territory Probe\"\n    script TerritoryProbe TerritoryProbe.dll\nend\n",
        "korva-territory-", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    // Plot 7 stands at (-250, 230) on the 640 x 960 map: screen point (70, 250).
    // The tap comes as soon as the probe's line says the map is up (by
    // frame 40 or so on an idle machine, later under load), and never
    // before it.
    WriteTextFile(bundle + "/flow.txt", "400 when TerritoryProbe map up before the tap\n400 wait TerritoryProbe map up before the tap\n"
                                        "400 touch 1 began 70 250\n402 touch 1 ended 70 250\n"
                                        // Two presses of the back key in two frames in a row once
                                        // the map's leave question is up, in each of two rounds.
                                        "410 wait TerritoryProbe back question up 1\n"
                                        "412 key escape down\n413 key escape up\n413 key escape down\n414 key escape up\n"
                                        "420 wait TerritoryProbe back question up 2\n"
                                        "422 key escape down\n423 key escape up\n423 key escape down\n424 key escape up\n");
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" + peer.state +
                               "/deployment.json KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
                           "-frames 30000 -input " + bundle + "/flow.txt", &output))
        << output;
    const long long ranSeconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - peerStarted).count();
    ASSERT_NE(std::string::npos, output.find("TerritoryProbe done"))
        << "the walk stopped in its step " << LastProbeStep(output, kTerritoryProbe) << "\n"
        << output;

    // The record of 33 plots as the peer keeps it, and the labels.
    EXPECT_EQ("chat logged in True", ProbeLine(output, kTerritoryProbe, "chat logged in")) << output;
    // The input file's tap on plot 7 comes once the map is up.
    EXPECT_EQ(0u, ProbeLine(output, kTerritoryProbe, "map up before the tap").find("map up before the tap True")) << output;
    // The border mark on plot 7 (next to the side's plot 6), none on the
    // side's own plot 6 nor on plot 25 (no neighbour of side 2).
    EXPECT_EQ("effects p7 border True p6 border False p25 border False p8 border False", ProbeLine(output, kTerritoryProbe, "effects")) << output;
    EXPECT_EQ("map territory_map plots 33 bound 33 p6 plot_s2 p7 plot_s5 p8 plot_s1 p20 plot_s3", ProbeLine(output, kTerritoryProbe, "map ")) << output;
    // K1 fills the third label, K2 the second, K3 the fourth, K4 the first;
    // the player's figures are the 7 plots side 2 holds, no map fight won
    // and no action bought yet.
    EXPECT_EQ("labels sides 8 8 12 5 balance 290 status 3 name Ann side side_2 marker -80 values 7 0 0", ProbeLine(output, kTerritoryProbe, "labels"))
        << output;
    EXPECT_EQ("notice True territory.state.one countdown running True", ProbeLine(output, kTerritoryProbe, "notice")) << output;
    // The countdown the record's answer brought is the peer's, counted
    // down in wall time since it started (at most the whole run); the map
    // shows it counted on in the game's seconds since that answer, the
    // record being asked again every 15 of them.
    int shownSeconds = -1, answeredSeconds = -1;
    const std::string countdownLine = ProbeLine(output, kTerritoryProbe, "countdown shown");
    ASSERT_EQ(2, std::sscanf(countdownLine.c_str(), "countdown shown %d answered %d", &shownSeconds, &answeredSeconds)) << countdownLine;
    EXPECT_LE(answeredSeconds, countdown) << countdownLine;
    EXPECT_GE(answeredSeconds, countdown - ranSeconds - 1) << countdownLine << " after a run of " << ranSeconds << " s";
    EXPECT_LE(shownSeconds, answeredSeconds) << countdownLine;
    EXPECT_GE(shownSeconds, answeredSeconds - 16) << countdownLine;
    // The side channel's caption names the record's side 2.
    EXPECT_EQ("channel territory.channel.2 side 2 shown True", ProbeLine(output, kTerritoryProbe, "channel ")) << output;

    // The tap: the neutral popup with the four sides' stock, choice 1.
    const std::string popup = ProbeLine(output, kTerritoryProbe, "tap popup");
    EXPECT_EQ("tap popup True name territory_plot_popup stock 21 28 35 42 choice 1 caption hidden True", popup) << output;
    EXPECT_EQ("popup gone True caption back True", ProbeLine(output, kTerritoryProbe, "popup gone")) << output;
    EXPECT_EQ("plot notice territory_plot_popup under plot True z -12 scale 114 1", ProbeLine(output, kTerritoryProbe, "plot notice")) << output;

    // The refused fight: no battle stays open, the plots, the balance and
    // the energy are as they were (and no push came), and the one notice
    // shows the game's text while the log keeps the server's reason.
    EXPECT_EQ("refused fight open False battle False p7 plot_s5 p20 plot_s3 owners 5 3 balance True energy True notices 1 "
              "[The fight could not start. Your plots and gems are unchanged.]",
              ProbeLine(output, kTerritoryProbe, "refused fight")) << output;
    EXPECT_NE(std::string::npos, output.find("FightController: the server refused the map fight; the map keeps its plots: the side's fights are closed now"))
        << output;

    // The fight through the battle screen; the pushes: plot 20 from the
    // server's sender, plot 7 for the won fight; the forged one and the one
    // outside the 33 are dropped.
    EXPECT_EQ("fight mode 9 open True", ProbeLine(output, kTerritoryProbe, "fight mode")) << output;
    EXPECT_EQ("after fight open False p7 plot_s2 p20 plot_s4 p1 plot_s1 owners 2 4 1", ProbeLine(output, kTerritoryProbe, "after fight")) << output;
    EXPECT_EQ("effects after p7 border False p8 border True", ProbeLine(output, kTerritoryProbe, "effects after")) << output;
    EXPECT_NE(std::string::npos, output.find("territory: a push is refused: kind 204 from a sender that is not the server")) << output;
    EXPECT_NE(std::string::npos, output.find("territory: a push is refused: an owners push names no plot of the 33")) << output;

    // The gates at 290 and the purchase of action 2 (60) at the peer.
    EXPECT_EQ("panel 1 True OptionA True opt_a_on1", ProbeLine(output, kTerritoryProbe, "panel 1")) << output;
    EXPECT_EQ("panel 3 True others False OptionA False opt_off1 OptionB True opt_b_on1", ProbeLine(output, kTerritoryProbe, "panel 3")) << output;
    EXPECT_EQ("bought balance 230 currency 230 counter True panels False", ProbeLine(output, kTerritoryProbe, "bought")) << output;

    // Finish-now: the dialog's price from the countdown; the balance the
    // server's charge took off (10 for every started minute the peer counts).
    const std::string finish = ProbeLine(output, kTerritoryProbe, "finish-now cost");
    int cost = 0, expected = 0;
    std::sscanf(finish.c_str(), "finish-now cost %d expected %d", &cost, &expected);
    EXPECT_EQ(expected, cost) << finish;
    EXPECT_NE(std::string::npos, finish.find("key territory.finish.now balance 230")) << finish;
    int shown = 0, currency = 0;
    std::sscanf(ProbeLine(output, kTerritoryProbe, "finished").c_str(), "finished balance %d currency %d", &shown, &currency);
    EXPECT_EQ(shown, currency) << ProbeLine(output, kTerritoryProbe, "finished");
    // The peer prices the seconds it counts in wall time when the request
    // comes, the dialog the map's count in the game's seconds since the
    // last record answer: the same minute or one beside it.
    const int charged = 230 - shown;
    EXPECT_TRUE(charged > 0 && charged % 10 == 0 && std::abs(charged - cost) <= 10)
        << ProbeLine(output, kTerritoryProbe, "finished") << "\n" << finish;
    EXPECT_NE(std::string::npos, ProbeLine(output, kTerritoryProbe, "finished").find("running False extra True")) << output;

    // The offer's polls at 0, 5 and 10 s of the virtual clock.
    EXPECT_EQ("offer polls 0,5,10 remaining below 3725 True card 101", ProbeLine(output, kTerritoryProbe, "offer polls")) << output;

    // The picker between the offer's minimum and the balance: confirmed at
    // the peer it closes and the offer shows the peer's new minimum; an
    // amount above the balance is refused by the peer and changes nothing.
    EXPECT_EQ("picker range 100 " + std::to_string(shown) + " amount 100", ProbeLine(output, kTerritoryProbe, "picker range")) << output;
    EXPECT_EQ("picker confirmed closed True polls 1 minimum 101", ProbeLine(output, kTerritoryProbe, "picker confirmed")) << output;
    EXPECT_EQ("picker refusal answered True", ProbeLine(output, kTerritoryProbe, "picker refusal")) << output;
    EXPECT_EQ("picker over balance kept True minimum 101", ProbeLine(output, kTerritoryProbe, "picker over")) << output;
    // The kit's picker shows the amount in its sentence; cancelled it
    // goes, and the offer screen closes by its back button.
    EXPECT_EQ("picker sentence [Offer 101?] cancelled True", ProbeLine(output, kTerritoryProbe, "picker sentence")) << output;
    // Left with its picker up, the offer takes the picker along.
    EXPECT_EQ("offer closed True picker up True picker left False", ProbeLine(output, kTerritoryProbe, "offer closed")) << output;

    // The side board, overview and members popup filled from the peer's
    // answer: emblems by code, names, member counts (none listed counts 0),
    // the own side's marker and one row per member.
    // The second side's figures are the world's: its eight plots (plot 7
    // taken by the fight above), its stock on them, its count, its ready
    // figure and their capacity; shared by all panels, the board's number and
    // the map's 33 plots.
    EXPECT_EQ("side board codes 1 2 3 4 emblems embl_side1 embl_side2 embl_side3 embl_side4 names North East South West counts 2 3 4 0 header Sides",
              ProbeLine(output, kTerritoryProbe, "side board")) << output;
    EXPECT_EQ("side overview markers own_side_off own_side own_side_off own_side_off emblems ov_embl_1 ov_embl_2 ov_embl_3 ov_embl_4 top East 1 East 2 East 3 first 8 200 8 "
              "further 30 800 shared 41 33 caption East",
              ProbeLine(output, kTerritoryProbe, "side overview")) << output;
    EXPECT_EQ("side members rows 3 emblem mem_embl_2 title Sides first 1 East 1 100 icon_1 markup False", ProbeLine(output, kTerritoryProbe, "side members rows")) << output;
    EXPECT_EQ("side members closed True", ProbeLine(output, kTerritoryProbe, "side members closed")) << output;
    EXPECT_EQ("side board closed True", ProbeLine(output, kTerritoryProbe, "side board closed")) << output;
    EXPECT_EQ("side overview closed True", ProbeLine(output, kTerritoryProbe, "side overview closed")) << output;

    // The back key on the map's leave question: the first press closes the
    // question only, the second (in the next frame, the map's first as the
    // front again when the stack polls the key after the map) is the map's,
    // which asks once more; nothing takes the map down.
    EXPECT_EQ("back key front True first False popups 0", ProbeLine(output, kTerritoryProbe, "back key front")) << output;
    // Whichever of the stack and the map sees the key first in a frame.
    for (const char* round : {"1", "2"})
        EXPECT_EQ(std::string("back key ") + round + " presses 2 questions 2 open 1 map front True",
                  ProbeLine(output, kTerritoryProbe, std::string("back key ") + round))
            << output;

    // The same run then opens the region map over the territory map: region
    // 2 current without its lock marker, two pips left of the series; the
    // current node entered and its first site challenged open the opponent.
    EXPECT_EQ("region map current 1 pips 2 shown 00011 marker False", ProbeLine(output, kTerritoryProbe, "region map")) << output;
    EXPECT_EQ("region challenge site [Site 2.1] opponent True [Rival 1]", ProbeLine(output, kTerritoryProbe, "region challenge")) << output;
    // A refused leave keeps the map and shows the server's refusal once, in
    // the error dialog, with no second message of its own.
    const std::string leave = ProbeLine(output, kTerritoryProbe, "leave refused");
    EXPECT_EQ(0u, leave.find("leave refused map open True messages 1 [")) << leave;
    EXPECT_EQ(std::string::npos, leave.find("text.missing")) << leave;
    EXPECT_NE(std::string::npos, output.find("TerritoryMapScreen: the leave was refused")) << output;

    // The peer's record: one map fight, its moves, the purchase, the claim;
    // the kept state holds the plots, the balance and the cooldown.
    size_t fights = 0, buys = 0, claims = 0, offers = 0, amounts = 0, challenges = 0, submits = 0;
    for (const PlatformJson& record : peer.Requests())
    {
        const std::string name = record.TextOf("name");
        fights += name == "FightMap";
        claims += name == "RecordClaim";
        offers += name == "CardOffer";
        amounts += name == "AmountConfirm";
        challenges += name == "RegionChallenge";
        submits += name == "RecordSubmit";
        if (name == "RecordBuy")
        {
            ++buys;
            EXPECT_EQ("1", RecordedField(record, "buy_mode")) << ReadText(peer.state + "/requests.jsonl");
        }
    }
    // Two map fights asked for: the refused one and the one played.
    EXPECT_EQ(2u, fights);
    EXPECT_EQ(1u, challenges);
    // A double tap on a plot popup's choice sends one choice.
    EXPECT_EQ("plot choice popup True gone True", ProbeLine(output, kTerritoryProbe, "plot choice")) << output;
    EXPECT_EQ(1u, submits);
    EXPECT_EQ(1u, buys);
    EXPECT_EQ(1u, claims);
    // Three polls, then one refresh after the confirmed amount; two amounts
    // sent (the first confirmed by a double tap), the second refused.
    EXPECT_EQ(4u, offers);
    EXPECT_EQ(2u, amounts);
    const std::string kept = ReadText(peer.state + "/territory.json");
    EXPECT_NE(std::string::npos, kept.find("\"balance\": " + std::to_string(shown))) << kept;
    EXPECT_NE(std::string::npos, kept.find("\"7\": {\"capacity\": 100")) << kept;

    // The plots' owners by their pixels: plot 7 grey (unowned), then blue
    // (side 2); plot 20 green (side 3), then yellow (side 4).
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/map.png", rgba, width, height));
    const ScreenRect p7 = ProbeRect(output, kTerritoryProbe, "p7"), p20 = ProbeRect(output, kTerritoryProbe, "p20");
    EXPECT_GT(TerritoryCount(rgba, width, height, p7, 128, 128, 128), 3000u) << ProbeLine(output, kTerritoryProbe, "rect p7");
    EXPECT_GT(TerritoryCount(rgba, width, height, p20, 40, 190, 70), 3000u) << ProbeLine(output, kTerritoryProbe, "rect p20");
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/after.png", rgba, width, height));
    EXPECT_GT(TerritoryCount(rgba, width, height, p7, 40, 90, 220), 3000u) << ProbeLine(output, kTerritoryProbe, "rect p7");
    EXPECT_GT(TerritoryCount(rgba, width, height, p20, 230, 200, 40), 3000u) << ProbeLine(output, kTerritoryProbe, "rect p20");
    EXPECT_LT(TerritoryCount(rgba, width, height, p7, 128, 128, 128), 500u);

    // The refused fight's notice drawn over the map: its text in dark ink
    // on the notice's light panel in the middle of the screen.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/refused.png", rgba, width, height));
    EXPECT_GT(TerritoryCount(rgba, width, height, {120, 380, 520, 580}, 64, 31, 5), 400u);

    // The kit's offer screen by its pixels: the offered card's picture (the
    // kit's card art, a red or a blue card in its white frame) on the
    // screen's backdrop.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/offer.png", rgba, width, height));
    const ScreenRect card = ProbeRect(output, kTerritoryProbe, "offercard");
    const size_t cardArea = size_t(std::max(1, card.right - card.left)) * size_t(std::max(1, card.bottom - card.top));
    EXPECT_GT(cardArea, 20000u) << ProbeLine(output, kTerritoryProbe, "rect offercard");
    EXPECT_GT((TerritoryCount(rgba, width, height, card, 220, 70, 40) + TerritoryCount(rgba, width, height, card, 60, 160, 230)) * 10, cardArea * 4)
        << ProbeLine(output, kTerritoryProbe, "rect offercard");

    // The kit's side board by its pixels: each side's emblem in its own
    // colour, chosen by the side's code.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/board.png", rgba, width, height));
    const int emblemColours[4][3] = {{210, 70, 40}, {60, 160, 240}, {120, 220, 60}, {250, 150, 30}};
    for (int i = 0; i < 4; ++i)
    {
        const ScreenRect emblem = ProbeRect(output, kTerritoryProbe, "board" + std::to_string(i));
        const size_t area = size_t(std::max(1, emblem.right - emblem.left)) * size_t(std::max(1, emblem.bottom - emblem.top));
        EXPECT_GT(area, 2000u) << ProbeLine(output, kTerritoryProbe, "rect board" + std::to_string(i));
        const size_t shown = TerritoryCount(rgba, width, height, emblem, emblemColours[i][0], emblemColours[i][1], emblemColours[i][2]);
        EXPECT_GT(shown * 10, area * 6) << "emblem " << i << " " << ProbeLine(output, kTerritoryProbe, "rect board" + std::to_string(i));
    }

    // The kit's overview by its pixels: each side's emblem by its code, and
    // the own-side marker on the second side's panel only.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/overview.png", rgba, width, height));
    const int overviewColours[4][3] = {{180, 40, 90}, {40, 200, 200}, {90, 150, 40}, {230, 120, 160}};
    for (int i = 0; i < 4; ++i)
    {
        const ScreenRect emblem = ProbeRect(output, kTerritoryProbe, "overview" + std::to_string(i));
        const size_t area = size_t(std::max(1, emblem.right - emblem.left)) * size_t(std::max(1, emblem.bottom - emblem.top));
        EXPECT_GT(area, 1000u) << ProbeLine(output, kTerritoryProbe, "rect overview" + std::to_string(i));
        const size_t shown = TerritoryCount(rgba, width, height, emblem, overviewColours[i][0], overviewColours[i][1], overviewColours[i][2]);
        EXPECT_GT(shown * 10, area * 6) << "emblem " << i << " " << ProbeLine(output, kTerritoryProbe, "rect overview" + std::to_string(i));
    }
    const ScreenRect own = ProbeRect(output, kTerritoryProbe, "own");
    const size_t ownArea = size_t(std::max(1, own.right - own.left)) * size_t(std::max(1, own.bottom - own.top));
    EXPECT_GT(TerritoryCount(rgba, width, height, own, 250, 250, 120) * 10, ownArea * 6) << ProbeLine(output, kTerritoryProbe, "rect own");
    EXPECT_EQ(0u, TerritoryCount(rgba, width, height, {0, 0, int(width), int(height)}, 250, 250, 120) - TerritoryCount(rgba, width, height, own, 250, 250, 120));

    // The region map's pips by their pixels: the last two drawn, the first
    // three not.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/regions.png", rgba, width, height));
    for (int i = 1; i <= 5; ++i)
    {
        const ScreenRect pip = ProbeRect(output, kTerritoryProbe, "pip" + std::to_string(i));
        const size_t area = size_t(std::max(1, pip.right - pip.left)) * size_t(std::max(1, pip.bottom - pip.top));
        const size_t green = TerritoryCount(rgba, width, height, pip, 60, 220, 120);
        if (i >= 4)
            EXPECT_GT(green * 10, area * 5) << "pip " << i << " " << ProbeLine(output, kTerritoryProbe, "rect pip" + std::to_string(i));
        else
            EXPECT_LT(green * 20, area) << "pip " << i << " " << ProbeLine(output, kTerritoryProbe, "rect pip" + std::to_string(i));
    }
}
