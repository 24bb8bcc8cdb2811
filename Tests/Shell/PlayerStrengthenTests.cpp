// The strengthen and sell screens in the running player, on the content
// kit's start scene against the game-server peer's inventory: their rules
// one at a time on a session the probe fills (the shared selection, the key
// label, the picker's lists and select-all, fees, answers, the result
// screen, the sell screen, the picked tile, the card menu's level gate),
// then the road through the kit's screens by scripted taps: the card menu
// opens the strengthen screen, the picker chooses the target and three
// materials, the strengthen button asks for the precious material's
// confirmation, yes sends it, the peer applies it and the result screen
// shows the new card; then two cards are sold and the balance is the peer's,
// and the kit's evolve screen, opened by the card menu, shows its tabs, the
// main card and its target, and sends its operation with all three
// materials.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Tests/Shell/PluginsTestPeer.h"
#include "Tests/Shell/ShellTestSupport.h"

namespace
{
std::string StrengthenLine(const std::string& output, const std::string& start)
{
    return ProbeLine(output, "StrengthenProbe", start);
}

using StrengthenRect = ScreenRect;

StrengthenRect StrengthenRectOf(const std::string& output, const std::string& name)
{
    return ProbeRect(output, "StrengthenProbe", name);
}

// The share of pixels in a band of the rectangle (top-left origin, x from
// `from` to `to` as fractions of its width) near the colour.
double StrengthenShare(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, const StrengthenRect& r, double from,
                       double to, int red, int green, int blue)
{
    ScreenRect band = Box(r.left + int((r.right - r.left) * from) + 2, r.top + 2, r.left + int((r.right - r.left) * to) - 2, r.bottom - 2);
    return ShareNear(rgba, width, height, band, red, green, blue, 30);
}

// The lineup answer (only the sell screen asks for it here) and the first
// group bonus answer (the strengthen screen's first open) come half a second
// late, so the probe sees each screen wait for its answer; later bonus
// answers are the server's plain success without a bonus. The status the
// bonus answer asks for again is the socket identity of the logged-in player.
// The first sale is refused; the next is the server's own.
const char* const kStrengthenScenario = R"({"socket": {"player": "1001"}, "answers": {"AccountLogin": {"data": {"id": "1001"}},
    "Sell": [{"code": 0, "msg": "the market is closed"}, {"check": true}],
    "GroupMine": [{"fault": "delay", "seconds": 0.5}, {}],
    "Lineups": {"fault": "delay", "seconds": 0.5,
                "data": {"owned_cards": [], "owned_items": [], "lineups": [{"lineup_key": "7", "card_ids": [], "gear_ids": []}], "default_lineup": "~"}}},
  "inventory": {"gold": 1000, "fee_per_exp": 2,
    "cards": [{"card_id": "t1", "template_id": "2", "level": 3, "exp": 70},
              {"card_id": "m1", "template_id": "1", "level": 1, "exp": 0},
              {"card_id": "m2", "template_id": "1", "level": 2, "exp": 5},
              {"card_id": "m3", "template_id": "1", "level": 6, "exp": 0},
              {"card_id": "s1", "template_id": "5", "level": 1, "exp": 0},
              {"card_id": "s2", "template_id": "5", "level": 2, "exp": 0},
              {"card_id": "e1", "template_id": "2", "level": 10, "exp": 600, "evolution": 1},
              {"card_id": "e2", "template_id": "3", "level": 1, "exp": 0},
              {"card_id": "e3", "template_id": "3", "level": 1, "exp": 0},
              {"card_id": "e4", "template_id": "3", "level": 1, "exp": 0}],
    "options": ["501", "502", "999"], "cost": 50, "stones": 3,
    "card_templates": {
      "1": {"exp": [0, 10, 30, 60, 100, 150, 210, 280, 360, 450, 550], "material_exp": 100, "sale": 100},
      "2": {"exp": [0, 10, 30, 60, 100, 150, 210, 280, 360, 450, 550], "material_exp": 100, "sale": 300, "max_level": 10},
      "3": {"exp": [0, 10, 30], "material_exp": 100, "sale": 900},
      "5": {"exp": [0, 10, 30], "material_exp": 50, "sale": 80}}}})";
} // namespace

TEST(PlayerStrengthen, TheRulesHoldAndACardIsStrengthenedWithThreeMaterialsThenTwoAreSoldAtThePeer)
{
    PluginsTestPeer peer("game_server", kStrengthenScenario);
    ASSERT_TRUE(peer.started) << peer.log;
    std::string error;
    // Each tap some frames after the screen or picker it needs is up; the
    // probe's checks before the first tap end near frame 300, later on a
    // loaded machine.
    const int firstTap = 520, targetBack = 700, materialsBack = 1100, strengthenTap = 1200, confirmTap = 1300;
    const std::string bundle = MakeKitBundleWithProbe(
        SHELL_STRENGTHEN_PROBE_DLL,
        "prefab StrengthenProbe 1100\n  node \"Strengthen Probe\"\n    script StrengthenProbe StrengthenProbe.dll\n      firstTapFrame = " +
            std::to_string(firstTap) + "\n      strengthenTapFrame = " + std::to_string(strengthenTap) +
            "\n      confirmTapFrame = " + std::to_string(confirmTap) + "\n      targetBackTapFrame = " + std::to_string(targetBack) +
            "\n      materialsBackTapFrame = " + std::to_string(materialsBack) + "\nend\n",
        "korva-strengthen-", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    // The scripted taps: the target button, back; the materials button,
    // back; strengthen; yes. Between them the probe taps the cards where
    // the pickers draw them (a tapped card springs to the centre, so the
    // next one is no longer where it was).
    const std::vector<std::pair<int, std::string>> taps = {
        {firstTap, "160 680"}, {targetBack, "70 50"}, {760, "480 680"}, {materialsBack, "70 50"}, {strengthenTap, "320 780"},
        {confirmTap, "230 540"}};
    std::string script;
    for (size_t i = 0; i < taps.size(); ++i)
        script += std::to_string(taps[i].first) + " touch 1 began " + taps[i].second + "\n" + std::to_string(taps[i].first + 2) +
                  " touch 1 ended " + taps[i].second + "\n";
    const std::string input = bundle + "/taps.txt";
    WriteTextFile(input, script);
    std::string output;
    ASSERT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" + peer.state +
                               "/deployment.json KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
                           "-frames " + std::to_string(confirmTap + 2600) + " -input " + input, &output))
        << output;
    ASSERT_NE(std::string::npos, output.find("StrengthenProbe done")) << output;
    auto line = [&](const std::string& start) { return StrengthenLine(output, start); };

    // The shared selection: a reset fresh object equals a fresh one; each
    // clear keeps the other kind and the lists themselves; ids compare
    // ordinally; sort k uses criterion (k + 1) / 2, even k forward, and
    // anything outside 1..8 (or 1..4 for items) is option 0.
    EXPECT_EQ("selection reset fresh equal True: null [] [] null [] 0 0 0 0 0 0", line("selection reset"));
    EXPECT_EQ("selection clear cards: null [] [] g1 [g3] 3 2 0 0 0 3 same list True", line("selection clear cards"));
    EXPECT_EQ("selection clear equipment: a1 [m1] [m2] null [] 3 2 0 0 0 3", line("selection clear equipment"));
    EXPECT_EQ("selection has m1 True M1 False evolve m2 True item g3 True", line("selection has"));
    EXPECT_EQ("sort cards -1:0b 0:0b 1:1b 2:1f 3:2b 4:2f 7:4b 8:4f 9:0b | equipment 0:0b 1:1b 2:1f 3:2b 4:2f 5:0b", line("sort cards"));

    // The key label's presets, on the kit's picker's skip-experienced
    // caption; 7 keeps the pair it has (the kit's, preset 0's); a second
    // SetState(true) leaves the label untouched; the switch's change message
    // sets the caption.
    EXPECT_EQ("key label preset 0: on toggle.on0=On again unchanged True off toggle.off0=Off", line("key label preset 0"));
    EXPECT_EQ("key label preset 1: on toggle.on1=Hide again unchanged True off toggle.off1=Show", line("key label preset 1"));
    EXPECT_EQ("key label preset 2: on toggle.on2=Lineup again unchanged True off toggle.off2=All", line("key label preset 2"));
    EXPECT_EQ("key label preset 7: on toggle.on0=On again unchanged True off toggle.off0=Off", line("key label preset 7"));
    EXPECT_EQ("key label on the skip switch: Off then On checked True", line("key label on the skip switch"));

    // The picker's lists. Mode 0: cards below 10, or growth-1 cards at 10
    // with an extra count, never at the level limit 15 nor without a
    // template; order 0 walks from the last id, order 2 from the first;
    // order 9 is stored back as 0.
    EXPECT_EQ("picker mode 0 order 0: f1,l1,m5,m4,m3,m2,m1,a4,a2,a1", line("picker mode 0 order 0"));
    EXPECT_EQ("picker mode 0 order 2: a1,a2,a4,m1,m2,m3,m4,m5,l1,f1", line("picker mode 0 order 2"));
    EXPECT_EQ("picker order 9 stored as 0: f1,l1,m5,m4,m3,m2,m1,a4,a2,a1", line("picker order 9"));
    EXPECT_EQ("picker mode 0 lineup only: l1", line("picker mode 0 lineup only"));
    EXPECT_EQ("picker mode 0 three stars: f1,a4,a2", line("picker mode 0 three stars"));
    EXPECT_EQ("picker mode 0 category 99: m4", line("picker mode 0 category 99"));
    EXPECT_EQ("picker mode 0 picks a2 then a4: main a4 count 1/1", line("picker mode 0 picks"));
    // Mode 1: not the main card, not the lineup's; lineup-only drops every
    // card above level 0. Select-all adds cards below level 6 and below five
    // stars to the one chosen by hand; a filter change keeps the choice and
    // unchecks select-all; switching it off drops every listed card, also
    // the hand-chosen one; the experienced cards stay out when excluded.
    EXPECT_EQ("picker mode 1: x1,f1,m5,m4,m3,m2,m1,a6,a5,a3,a2,a1", line("picker mode 1:"));
    EXPECT_EQ("picker mode 1 lineup only: ", line("picker mode 1 lineup only"));
    // A second lineup's card and item are no materials either.
    EXPECT_EQ("picker beside a second lineup, mode 1: x1,f1,m4,m3,m2,m1,a6,a5,a3,a2,a1", line("picker beside a second lineup, mode 1"));
    EXPECT_EQ("picker beside a second lineup, mode 3: g4,g2,g1", line("picker beside a second lineup, mode 3"));
    EXPECT_EQ("picker select all: [a5,a1,m1,m2,m5,f1] count 6", line("picker select all:"));
    EXPECT_EQ("picker star filter 1 after select all: select all False toggle False chosen [a5,a1,m1,m2,m5,f1] listed m3,m2,m1,a5,a1",
              line("picker star filter 1"));
    EXPECT_EQ("picker select all off: []", line("picker select all off"));
    EXPECT_EQ("picker select all without experienced: [m1,m5]", line("picker select all without"));
    // Mode 2 lists no item at level 4 (the lineup's are listed); mode 3
    // leaves out the main item and the lineup's, and select-all skips five
    // stars.
    EXPECT_EQ("picker mode 2: g5,g4,g3,g1", line("picker mode 2"));
    EXPECT_EQ("picker mode 3: g4,g3,g2 select all [g2,g3]", line("picker mode 3"));
    // The focused entry: progress within the level; full at the card level
    // limit and for an item at stage 4; a card without a template shows the
    // no-data text.
    EXPECT_EQ("picker focus a1: 10/40 fill 0.25", line("picker focus a1"));
    EXPECT_EQ("picker focus a6: MAX fill 1.00", line("picker focus a6"));
    EXPECT_EQ("picker focus a4: 20/110 fill 0.18", line("picker focus a4"));
    EXPECT_EQ("picker focus g1: 10/50 fill 0.20", line("picker focus g1"));
    EXPECT_EQ("picker focus g2: MAX fill 1.00", line("picker focus g2"));
    EXPECT_EQ("picker focus x1: -- fill 0.00", line("picker focus x1"));

    // The advance picker: mode 0 lists growth-1 cards from level 10 (a
    // level-9 one is not listed), a second pick switches the first off; mode
    // 1 lists the main card's duplicates outside the lineup, whatever the
    // lineup switch, and keeps one; mode 2 lists the evolve rule's template,
    // and the third of two switched on shows the limit notice and is switched
    // off when it closes; a main card without a template lists nothing.
    EXPECT_EQ("advance mode 0: a6,a4,a3", line("advance mode 0:"));
    EXPECT_EQ("advance mode 0 lineup only: ", line("advance mode 0 lineup only"));
    EXPECT_EQ("advance mode 0 picks a3 then a4: main a4 unchecked a3 count 1/1", line("advance mode 0 picks"));
    EXPECT_EQ("advance mode 1 (lineup only ignored): f1,a6,a3,a2", line("advance mode 1 (lineup"));
    EXPECT_EQ("advance mode 1 picks a2 then a6: [a6] unchecked a2", line("advance mode 1 picks"));
    EXPECT_EQ("advance mode 2: m3,m2,m1,a5,a1", line("advance mode 2:"));
    EXPECT_EQ("advance third material: notice True key picker.limit unchecked before close 0", line("advance third material"));
    EXPECT_EQ("advance notice closed: unchecked m3 evolve [m1,m2] count 2", line("advance notice closed"));
    EXPECT_EQ("advance mode 2 without a template: ''", line("advance mode 2 without"));

    // Fees in whole numbers: 120 at 10 % is 132, at 1.5 it is 198, and the
    // fee at cost factor 5 is 990; 105 % of 100 stays 105 where the
    // single-precision product falls to 104.
    EXPECT_EQ("fee without target 0", line("fee without target"));
    EXPECT_EQ("fee without materials 0", line("fee without materials"));
    EXPECT_EQ("fee one knight at 10 % 990 gained 198", line("fee one knight"));
    EXPECT_EQ("fee one base card at 5 % 520 gained 105 float 104", line("fee one base card at 5 "));
    EXPECT_EQ("fee one base card at 10 % 550 gained 110 float 110", line("fee one base card at 10"));
    EXPECT_EQ("fee one base card at 57 % 780 gained 157 float 157", line("fee one base card at 57"));
    // Materials joined with one separator; precious: four stars at level 1,
    // or level 6; not three stars at level 5.
    EXPECT_EQ("join m1|m2|m5 precious m5", line("join "));
    EXPECT_EQ("precious of m1: none join m1", line("precious of m1:"));
    EXPECT_EQ("precious of m1+m5: m5 join m1|m5", line("precious of m1+m5"));
    EXPECT_EQ("precious of a1+m3: m3 join a1|m3", line("precious of a1+m3"));
    EXPECT_EQ("item fee 560 precious g4 join g1|g4", line("item fee"));
    EXPECT_EQ("refresh a2: main a2 materials m1 fee 500", line("refresh a2"));
    EXPECT_EQ("refresh a5 at its cap: main null", line("refresh a5"));
    EXPECT_EQ("refresh item g2: main null", line("refresh item g2"));
    EXPECT_EQ("refresh item g1: main g1", line("refresh item g1"));
    // The answer is checked against the session: a card that is gone, a
    // level past the cap or below the old one, a negative fee are refused
    // with a log line.
    EXPECT_EQ("outcome a1 {\"exp\": \"300\", \"new_level\": \"6\", \"coins\": \"990\"}: 3->6 exp 70->300 fee 990", line("outcome a1 {\"exp\": \"300\", \"new_level\": \"6\", \"coins\": \"990\"}"));
    EXPECT_EQ("outcome zz {\"exp\": \"300\", \"new_level\": \"6\", \"coins\": \"990\"}: refused", line("outcome zz"));
    EXPECT_NE(std::string::npos, output.find("Strengthen: the answer is refused: the card zz is no longer owned")) << output;
    EXPECT_EQ("outcome a1 {\"exp\": \"300\", \"new_level\": \"11\", \"coins\": \"990\"}: refused", line("outcome a1 {\"exp\": \"300\", \"new_level\": \"11\""));
    EXPECT_EQ("outcome a1 {\"exp\": \"300\", \"new_level\": \"2\", \"coins\": \"990\"}: refused", line("outcome a1 {\"exp\": \"300\", \"new_level\": \"2\""));
    EXPECT_EQ("outcome a1 {\"exp\": \"300\", \"new_level\": \"6\", \"coins\": \"-5\"}: refused", line("outcome a1 {\"exp\": \"300\", \"new_level\": \"6\", \"coins\": \"-5\""));

    // Broken preview answers: no exception, a log line, no result screen;
    // a good preview (which names no fee) opens the kit's result screen
    // with its action button keyed and its notify button hidden, and the
    // result of a strengthening there shows no action and the notify button.
    for (const char* data : {R"({"new_level": "4"})", R"({"exp": "120"})", R"({"exp": "many", "new_level": "4"})",
                             R"({"exp": "120", "new_level": "four"})", R"({"exp": "120", "new_level": ""})", "[1, 2]", R"("text")"})
        EXPECT_EQ(std::string("preview ") + data + ": exception none", line(std::string("preview ") + data + ":"));
    EXPECT_EQ("previews refused: screens added 0", line("previews refused"));
    EXPECT_NE(std::string::npos, output.find("Strengthen: the answer is refused: no data")) << output;
    EXPECT_NE(std::string::npos, output.find("Strengthen: the answer is refused: the experience many or the level 4 of a1 is missing or no number"))
        << output;
    EXPECT_EQ("preview kit screen: 50 EXP Lv 3 -> Lv 4 action True 'strengthen.go' hook Strengthen notify False", line("preview kit screen"));
    EXPECT_EQ("result kit screen: action False notify True", line("result kit screen"));

    // The result screen: 3 -> 12 names both skills, 6 -> 11 only the second
    // after the separator, 3 -> 4 none; level 10 of growth 0 is full, growth
    // 1 with an extra count of 2 measures T[10]..T[11]; stage 4 is full,
    // stage 3 measures T[3]..T[4]; equal stages show one effect twice.
    EXPECT_EQ("result a1 3->12: 560 EXP | Lv 3 -> Lv 12 (Level 12) | 103 112 53 62 | skill 'Flare / Storm' | effects '' '' | MAX fill 1.00 | copies 1",
              line("result a1 3->12"));
    EXPECT_EQ("result a1 6->11: 260 EXP | Lv 6 -> Lv 11 (Level 11) | 106 111 56 61 | skill ' / Storm' | effects '' '' | MAX fill 1.00 | copies 2",
              line("result a1 6->11"));
    EXPECT_EQ("result a1 3->4: 80 EXP | Lv 3 -> Lv 4 (Level 4) | 103 104 53 54 | skill hidden | effects '' '' | 20/50 fill 0.40 | copies 3",
              line("result a1 3->4"));
    EXPECT_EQ("result a5 at 10: 40 EXP | Lv 10 -> Lv 10 (Level 10) | 110 110 60 60 | skill hidden | effects '' '' | MAX fill 1.00 | copies 4",
              line("result a5 at 10"));
    EXPECT_EQ("result a4 at 10 growth 1 extra 2: 30 EXP | Lv 10 -> Lv 10 (Level 10) | 110 110 60 60 | skill hidden | effects '' '' | 50/110 fill 0.45 | copies 5",
              line("result a4 at 10"));
    EXPECT_NE(std::string::npos, line("result g2 3->4").find("| Lv 3 -> Lv 4 (Level 4) |")) << output;
    EXPECT_NE(std::string::npos, line("result g2 3->4").find("effects 'Spark IV' 'Spark V' | MAX fill 1.00")) << output;
    EXPECT_NE(std::string::npos, line("result g1 at 3").find("effects 'Spark IV' 'Spark IV' | 20/50 fill 0.40")) << output;
    EXPECT_NE(std::string::npos, line("result g5 2->2").find("effects 'Spark III' 'Spark III' | 10/40 fill 0.25")) << output;
    EXPECT_EQ(line("result g5 2->2").substr(15), line("result unknown").substr(15)) << "an unknown id changes nothing";
    EXPECT_NE(std::string::npos, line("result message").find("50 EXP | Lv 3 -> Lv 4 (Level 4)")) << output;
    EXPECT_NE(std::string::npos, output.find("Strengthen: the answer is refused: the result message holds no four values")) << output;
    EXPECT_EQ("result closed three times: callback 1", line("result closed"));
    // The four result forms on a result screen with and without the notify
    // child: the card forms show a1 (80 gained), the item forms g2; only the
    // previews show the action button and hook the screen's strengthen and
    // close; only the card preview hides the notify child. The action runs
    // once and skips the close callback; a screen without the panel is left.
    const char* const forms[][2] = {
        {"result form 1 with", "80 EXP Lv 3 -> Lv 4 card True action False '' hooks none none notify True"},
        {"result form 1 without", "80 EXP Lv 3 -> Lv 4 card True action False '' hooks none none notify -"},
        {"result form 2 with", "80 EXP Lv 3 -> Lv 4 card True action True 'strengthen.go' hooks Strengthen OnResultClosed notify False"},
        {"result form 2 without", "80 EXP Lv 3 -> Lv 4 card True action True 'strengthen.go' hooks Strengthen OnResultClosed notify -"},
        {"result form 3 with", "0 EXP Lv 3 -> Lv 4 card False action False '' hooks none none notify True"},
        {"result form 3 without", "0 EXP Lv 3 -> Lv 4 card False action False '' hooks none none notify -"},
        {"result form 4 with", "0 EXP Lv 3 -> Lv 4 card False action True 'strengthen.go' hooks Strengthen OnResultClosed notify True"},
        {"result form 4 without", "0 EXP Lv 3 -> Lv 4 card False action True 'strengthen.go' hooks Strengthen OnResultClosed notify -"},
    };
    for (const auto& form : forms)
        EXPECT_EQ(std::string(form[0]) + " notify: " + form[1], line(form[0]));
    EXPECT_EQ("result action tapped twice: actions 1 closes 0", line("result action"));
    EXPECT_EQ("result form on a bare screen: children 0", line("result form on a bare"));
    // A charge above the coins is refused and changes nothing.
    EXPECT_EQ("result fee above the balance: coins kept True Lv 3 exp 70 materials 1 report 1", line("result fee above the balance"));
    EXPECT_NE(std::string::npos, output.find(" is above the coins 1000")) << output;
    // The panel that hears the broadcast result shows the true gain; the card keeps the answer's progress.
    EXPECT_NE(std::string::npos, line("result by message").find("50 EXP | Lv 3 -> Lv 4 (Level 4)")) << line("result by message");
    EXPECT_NE(std::string::npos, line("result by message").find("| report 0 stored Lv 4 exp 120 materials 0")) << line("result by message");

    // The sell screen's warnings: level 6 at one star, four stars; not three
    // stars at level 2; items from four stars. Removing a tile takes exactly
    // its value, once; a cancelled confirmation sends nothing.
    EXPECT_EQ("sell precious m3: True", line("sell precious m3"));
    EXPECT_EQ("sell precious f1: False", line("sell precious f1"));
    EXPECT_EQ("sell precious m5: True", line("sell precious m5"));
    EXPECT_EQ("sell precious a1+f1: False", line("sell precious a1+f1"));
    EXPECT_EQ("sell precious item g3: False", line("sell precious item g3:"));
    EXPECT_EQ("sell precious item g3+g1: True", line("sell precious item g3+g1"));
    EXPECT_EQ("sell total 1500 remove f1 1200 again 1200 cards m1,m5 join m1,m5 | g3,g1", line("sell total"));
    EXPECT_EQ("sell cancel: requests 0 gold 0 chosen 2", line("sell cancel"));
    EXPECT_EQ("sell before the lineups: requests 0 popups 0", line("sell before the lineups"));
    EXPECT_NE(std::string::npos, output.find("Sell: the lineups have not arrived; the tap sends nothing")) << output;
    EXPECT_EQ("sell warning m3+lk+g1: typed code requests 0", line("sell warning m3+lk+g1"));
    EXPECT_EQ("sell warning m3+g1: question sell.precious requests 0", line("sell warning m3+g1"));
    EXPECT_EQ("sell warning m1+g1: question sell.precious requests 0", line("sell warning m1+g1"));

    // The picked tile: an unknown id leaves it as it was; a click sends the
    // id upwards and leaves the grid at once, the object goes at the frame's
    // end.
    EXPECT_EQ("tile m5: Dragon 1 m5 | unknown: Dragon 1 m5 card True", line("tile m5"));
    EXPECT_EQ("tile g1: Flask 3 g1 card False", line("tile g1"));
    EXPECT_EQ("tile click: sent item:g1 children now 0 alive True", line("tile click"));
    EXPECT_EQ("tile next frame alive False", line("tile next frame"));

    // The card menu: level 44 shows the requirement, 45 opens the screen.
    EXPECT_EQ("menu at level 44: notice True key menu.level_gate", line("menu at level 44"));
    EXPECT_EQ("menu at level 45: notices added 0 opened evolve", line("menu at level 45"));

    // The evolve screen: strengthening sends every material; one evolve
    // material is followed by the separator; the count and the marks are
    // checked before anything is sent; unknown skills leave the options.
    EXPECT_EQ("option colours -1:-1 0:0 1:0 2:1 3:2 4:3 5:4 7:4", line("option colours"));
    EXPECT_EQ("evolve strengthen materials m1,m2,m5 refusal none", line("evolve strengthen materials"));
    EXPECT_EQ("evolve one material m1, refusal evolve.wrong_count", line("evolve one material"));
    EXPECT_EQ("evolve two with a marked one m1,mk refusal evolve.marked", line("evolve two with"));
    EXPECT_EQ("evolve three m1,m2,m3 refusal evolve.wrong_count", line("evolve three"));
    EXPECT_EQ("evolve mode 1 refusal evolve.pick_tab", line("evolve mode 1"));
    EXPECT_EQ("evolve options 502,501 selected 502 cost 40 items 2", line("evolve options"));
    EXPECT_NE(std::string::npos, output.find("Strengthen: the answer is refused: the option 999 is no known skill")) << output;
    EXPECT_EQ("evolve answer skills 502=True 0=True 999=False abc=False", line("evolve answer skills"));
    EXPECT_NE(std::string::npos, output.find("Strengthen: the answer is refused: the skill 999 is no known skill")) << output;
    EXPECT_EQ("evolve answer without a secondary count: gold kept True evolution 4 skill 0 extra 6", line("evolve answer without a secondary count"));
    EXPECT_NE(std::string::npos, output.find("Strengthen: the answer is refused: the secondary count  is no count")) << output;
    // The result animation hands the answer back once; the popup stores the
    // answer's evolution (7 becomes 5), its skill and one more extra count;
    // a skill change stores the answer's evolution and keeps the count, and
    // closing undoes nothing; at the cap both levels show it.
    EXPECT_EQ("result panel after 3.3 s: callbacks 1 shown False", line("result panel after"));
    EXPECT_EQ("popup operation a1: evolution 5 skill 501 extra 1 | Lv 16 -> Lv 17 | 6 -> 7 | No skill / Flare", line("popup operation a1"));
    EXPECT_EQ("popup operation closed: callback 1 evolution 5 skill 501 extra 1", line("popup operation closed"));
    EXPECT_EQ("popup skill change v5: evolution 3 skill 502 extra 5 | Lv 12 -> Lv 13 | 2 -> 3 | Flare / Storm", line("popup skill change v5"));
    EXPECT_EQ("popup skill change closed: callback 0 evolution 3 skill 502 extra 5", line("popup skill change closed"));
    EXPECT_EQ("popup operation at the cap v5: evolution 4 skill 0 extra 6 | Lv 15 -> Lv 15 | MAX -> MAX | Storm / No skill",
              line("popup operation at the cap"));

    // The road at the peer, every step a scripted tap: the target button
    // opens the picker (cards from the peer), a tap on the card chooses t1
    // (level 3, 10 of 40), back; the materials button, three cards (m3
    // precious), back; strengthen asks for the confirmation, yes sends.
    EXPECT_EQ("strengthen screen open coins 1000 fee 0", line("strengthen screen open"));
    EXPECT_EQ("strengthen screen waited: covered at open True then uncovered True flag 1", line("strengthen screen waited"));
    EXPECT_EQ("strengthen screen closed: flag 1", line("strengthen screen closed"));
    EXPECT_EQ("ready before the target tap True hit PickTarget", line("ready before the target tap"));
    // The centred card is drawn at full size and lifted 15 above its
    // neighbours' line.
    EXPECT_EQ("picker 0 lists t1 at 320,465=view0 back Back", line("picker 0 lists").substr(0, 44));
    // The probe taps the card where it is drawn; the choice comes with the
    // tap's release, all before the back tap, whose release closes the
    // picker.
    EXPECT_EQ("picker 0 taps [] t1 at 320,465=view0", line("picker 0 taps"));
    EXPECT_EQ("picker 0 tapped t1 chosen in the frame of its release True centred True", line("picker 0 tapped"));
    EXPECT_EQ("picker 0 picked before the back tap True", line("picker 0 picked before"));
    EXPECT_EQ(0u, line("picker 0 chose").find("picker 0 chose t1 at frame ")) << line("picker 0 chose");
    EXPECT_EQ("picker 0 closed with t1 frame " + std::to_string(taps[1].first + 2), line("picker 0 closed"));
    EXPECT_EQ("target t1 level Lv 3 exp 10/40 fill 0.25 info True", line("target t1").substr(0, 50));
    // The target's view from the kit stands in the target slot, and the
    // result screen shows one copy of the strengthened card.
    EXPECT_EQ("target view target_t1 of t1 under the slot True", line("target view"));
    EXPECT_EQ("picker 1 lists m3,m2,m1 at 320,465=view0 456,480=view1 592,480=view2 back Back", line("picker 1 lists").substr(0, 78));
    // Each tapped card springs to the centre, and the next is tapped where
    // it then stands: the right neighbour of the centre.
    EXPECT_EQ("picker 1 taps [] m3 at 320,465=view0", line("picker 1 taps [] m3")) << line("picker 1 taps");
    EXPECT_EQ("picker 1 taps [] m2 at 456,480=view1", line("picker 1 taps [] m2"));
    EXPECT_EQ("picker 1 taps [] m1 at 456,480=view2", line("picker 1 taps [] m1"));
    for (const char* id : {"m3", "m2", "m1"})
        EXPECT_EQ("picker 1 tapped " + std::string(id) + " chosen in the frame of its release True centred True",
                  line("picker 1 tapped " + std::string(id)));
    EXPECT_EQ("picker 1 picked before the back tap True", line("picker 1 picked before"));
    EXPECT_EQ("picker 1 closed with m3,m2,m1 frame " + std::to_string(taps[3].first + 2), line("picker 1 closed"));
    EXPECT_EQ("materials m3|m2|m1 fee 1520 precious m3", line("materials ").substr(0, 39));
    // The kit's material list shows one picked tile per material.
    EXPECT_EQ("material tiles m3=Base,m2=Base,m1=Base", line("material tiles"));
    // The kit's strengthen screen has its target, materials, strengthen,
    // preview and back buttons (back closed it).
    EXPECT_EQ("strengthen buttons PickTarget:ChooseTarget PickMaterials:ChooseMaterials Go:Strengthen PreviewButton:Preview Back:Close",
              line("strengthen buttons"));
    EXPECT_EQ("ready before the strengthen tap True", line("ready before the strengthen tap").substr(0, 36)) << output;
    EXPECT_EQ("confirmation strengthen.card_confirm", line("confirmation ").substr(0, 36)) << output;
    EXPECT_NE(std::string::npos, line("confirmation ").find("before the tap True")) << output;
    // The peer's answer: 305 gained, level 8 (360 of 450), 610 coins charged;
    // the gems stay.
    EXPECT_EQ("result 305 EXP | Lv 3 -> Lv 8 | skill 'Flare' | 15/90 fill 0.17", line("result 305"));
    EXPECT_EQ("session t1 level 8 exp 375 coins 390 gold 1000 materials left 0", line("session t1"));
    EXPECT_EQ("result copy 1 result_card_t1 of t1", line("result copy"));
    // Two cards sold: the gems are the peer's 1000 + 80 + 80.
    // The sell screen stays covered until the lineup answer, and marks the
    // owned pieces as changed when it opens and when it closes.
    EXPECT_EQ("sell screen waited: covered at open True ready False then True flag 1", line("sell screen waited"));
    // The kit's sell screen has its add, sell and back buttons; the add
    // button opened the picker and the back button left the screen.
    EXPECT_EQ("sell buttons AddCards:OnAddCardsClick AddGear:OnAddEquipmentClick SellButton:OnSellClick Back:OnBackClick", line("sell buttons"));
    EXPECT_EQ("sell tiles 2 total 160 gold 1000", line("sell tiles"));
    // The refused sale: one request, one notice in the game's words (the
    // server's reason goes to the log), and the screen keeps both tiles,
    // the total, the gold shown and the cards.
    EXPECT_EQ("sell refused: requests 1 notices 1 says [Notice][Nothing was sold. Your cards and gems are kept.][OK] tiles 2 total 160 gold 1000 "
              "chosen s1,s2 s1 owned True",
              line("sell refused:"));
    EXPECT_NE(std::string::npos, output.find("Sell: the server refused the sale; the choice and the gold are kept: the market is closed")) << output;
    EXPECT_EQ("sell refusal closed: notices 0 top sell", line("sell refusal closed"));
    EXPECT_EQ("sold: gold 1160 label 1160 total 0 chosen 0 s1 owned False", line("sold:"));
    // The second tap while the sale is on its way sent nothing.
    EXPECT_NE(std::string::npos, output.find("Sell: a sell request is on its way; the tap sends nothing")) << output;
    EXPECT_EQ("sell screen closed: flag 1", line("sell screen closed"));
    // The card menu's advance link: the picker, opened with no one to call
    // its Show, shows itself and lists the cards ready to advance.
    EXPECT_EQ("advance from the menu: shown True mode 0 listed e1", line("advance from the menu"));
    // The kit's evolve screen, opened by the card menu's gated link: both
    // tabs hidden and off before a main card; the evolve tab refused
    // without one; the kit's advance picker lists the one card at the cap
    // of growth 1 (e1; t1 is at level 8) and hands it back as the main card
    // (a three-star Knight) with its target (a one-star Base) and their
    // stars, the strengthen tab shown; the options at the peer without the
    // unknown skill; a pressed option (its label on the item) lets the list
    // drag, the settled list keeps its place; the evolve tab switches the
    // tabs and their pictures; the operation with all three materials, the
    // cost and one stone, and its result animation in place of the work.
    EXPECT_EQ("evolve screen open: tabs False False pictures tab_off tab_off main shown False caption 'Grow your card'", line("evolve screen open"));
    EXPECT_EQ("evolve tab without a main card: mode 0 notice evolve.need_main", line("evolve tab without"));
    EXPECT_EQ("evolve picker: mode 1 listed 1 chose e1", line("evolve picker"));
    EXPECT_EQ("evolve at the peer: options 501,502 cost 50 required 2", line("evolve at the peer"));
    EXPECT_EQ("evolve picked: main Knight ***-- target Base *---- tabs True False pictures tab_on tab_off secondary shown False",
              line("evolve picked"));
    // The chosen materials' count with its fixed caption beside it.
    EXPECT_EQ("evolve materials: count 0 caption 'materials' required x2", line("evolve materials"));
    EXPECT_EQ("evolve list: drag True kept y 50 grid children 2 first Flare shown True", line("evolve list"));
    EXPECT_EQ("evolve tab: mode 3 tabs False True pictures tab_off tab_on", line("evolve tab:"));
    EXPECT_EQ("evolve operation: gold 1160 -> 1110 stones 2", line("evolve operation"));
    EXPECT_EQ("evolve result: panel True playing True work hidden True", line("evolve result:"));

    // The pickers keep the waiting blocker until their collection's answer.
    EXPECT_NE(std::string::npos, line("picker waited").find("picker waited: covered at open True listed ")) << line("picker waited");
    EXPECT_NE(std::string::npos, line("picker waited").find(" covered then False")) << line("picker waited");
    EXPECT_EQ("advance picker waited: covered at open True covered then False", line("advance picker waited"));

    // The peer's record: all three materials of the strengthen request, and
    // the two sold cards in the sell form.
    const std::string inventory = ReadText(peer.state + "/inventory.json");
    EXPECT_NE(std::string::npos, inventory.find("\"materials\": [{\"target\": \"t1\", \"materials\": [\"m3\", \"m2\", \"m1\"]}, "
                                                "{\"target\": \"e1\", \"kind\": \"1\", \"materials\": [\"e2\", \"e3\", \"e4\"]}]"))
        << inventory;
    EXPECT_NE(std::string::npos, inventory.find("\"sold\": [{\"cards\": [\"s1\", \"s2\"], \"items\": []}]")) << inventory;
    EXPECT_NE(std::string::npos, inventory.find("\"gold\": 1110, \"coins\": 390, \"stones\": 2")) << inventory;
    // The group bonus answers asked for the player's status after them.
    size_t sells = 0, bonuses = 0, statuses = 0;
    for (const PlatformJson& record : peer.Requests())
    {
        sells += record.TextOf("name") == "Sell";
        bonuses += record.TextOf("name") == "GroupMine";
        statuses += record.TextOf("name") == "SocketIdentity";
    }
    // The refused sale and the one that went through; the peer sold the
    // two cards once.
    EXPECT_EQ(2u, sells) << ReadText(peer.state + "/requests.jsonl");
    EXPECT_GE(statuses, 1u) << ReadText(peer.state + "/requests.jsonl");
    EXPECT_LE(statuses, bonuses) << ReadText(peer.state + "/requests.jsonl");
    EXPECT_NE(std::string::npos, ReadText(peer.state + "/requests.jsonl").find("[\"card_ids\", \"s1,s2\"], [\"equip_ids\", \"\"]"));

    // Each shot's screen title, read back and drawn.
    for (const auto& shot : {std::make_pair("strengthen", "Strengthen"), std::make_pair("result", "Strengthened!"), std::make_pair("evolve", "Grow your card")})
        ExpectTitleDrawn(output, "StrengthenProbe", shot.first, bundle + "/home/Documents/" + shot.first + ".png", shot.second);

    // The drawn bars: the strengthen screen's quarter-filled bar (orange on
    // its left quarter, the dark track and no orange on the rest), the
    // result screen's bar at 0.17 (orange, then its own dark track, which the
    // backdrop's colour does not pass for) on its backdrop.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/strengthen.png", rgba, width, height));
    const StrengthenRect bar = StrengthenRectOf(output, "bar");
    EXPECT_GT(StrengthenShare(rgba, width, height, bar, 0.0, 0.24, 240, 150, 20), 0.8) << line("rect bar");
    EXPECT_LT(StrengthenShare(rgba, width, height, bar, 0.3, 1.0, 240, 150, 20), 0.05) << line("rect bar");
    EXPECT_GT(StrengthenShare(rgba, width, height, bar, 0.3, 1.0, 15, 15, 34), 0.8) << "the track: " << line("rect bar");
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/result.png", rgba, width, height));
    const StrengthenRect resultBar = StrengthenRectOf(output, "result bar");
    EXPECT_GT(StrengthenShare(rgba, width, height, resultBar, 0.0, 0.15, 240, 150, 20), 0.8) << line("rect result bar");
    EXPECT_LT(StrengthenShare(rgba, width, height, resultBar, 0.25, 1.0, 240, 150, 20), 0.05) << line("rect result bar");
    EXPECT_GT(StrengthenShare(rgba, width, height, resultBar, 0.25, 1.0, 34, 11, 15), 0.8) << "the track: " << line("rect result bar");
    EXPECT_GT(StrengthenShare(rgba, width, height, StrengthenRect{10, 10, 100, 100}, 0.0, 1.0, 90, 30, 40), 0.9) << "the result backdrop";

    // The evolve screen as drawn: the strengthen tab's light off picture
    // (under its dark caption), the evolve tab's on picture; the main card's third star lit and its
    // fourth hidden, the target's first lit and its second hidden; the main
    // card's icon covers the backdrop; the first option's name is drawn in
    // its grade's colour (white).
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/evolve.png", rgba, width, height));
    const struct
    {
        const char* rect;
        double from, to;
        int red, green, blue;
        double atLeast, below;
    } evolvePixels[] = {
        {"evolve strengthen tab", 0.0, 1.0, 175, 165, 145, 0.75, 1.1}, {"evolve evolve tab", 0.0, 1.0, 240, 200, 40, 0.8, 1.1},
        {"evolve main star 3", 0.0, 1.0, 255, 210, 0, 0.25, 1.1},  {"evolve main star 4", 0.0, 1.0, 255, 210, 0, 0.0, 0.05},
        {"evolve target star 1", 0.0, 1.0, 255, 210, 0, 0.25, 1.1}, {"evolve target star 2", 0.0, 1.0, 255, 210, 0, 0.0, 0.05},
        {"evolve main icon", 0.3, 0.7, 40, 40, 90, 0.0, 0.1},      {"evolve option", 0.0, 1.0, 255, 255, 255, 0.05, 1.1},
    };
    for (const auto& p : evolvePixels)
    {
        const double share = StrengthenShare(rgba, width, height, StrengthenRectOf(output, p.rect), p.from, p.to, p.red, p.green, p.blue);
        EXPECT_GE(share, p.atLeast) << p.rect << ": " << line("rect " + std::string(p.rect));
        EXPECT_LT(share, p.below) << p.rect << ": " << line("rect " + std::string(p.rect));
    }
    // The main card's face in its slot frame: the grey fill between its
    // picture and its stats, the red type image at the top centre and the
    // gold evolution badge at the right (the card's evolution is 1).
    EXPECT_GT(StrengthenShare(rgba, width, height, StrengthenRect{275, 460, 365, 488}, 0.0, 1.0, 90, 90, 90), 0.8) << "the main card's frame";
    EXPECT_GT(StrengthenShare(rgba, width, height, StrengthenRect{310, 368, 330, 388}, 0.0, 1.0, 220, 70, 40), 0.6) << "the main card's type";
    EXPECT_GT(StrengthenShare(rgba, width, height, StrengthenRect{345, 404, 375, 432}, 0.0, 1.0, 200, 130, 60), 0.1) << "the evolution badge";
}
