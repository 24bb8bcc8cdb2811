// The card battle in the running player, on the content kit's battle screen
// against the game-server peer: a mode-7 battle whose first log holds every
// event kind replays to the expected card states and values, each event
// completing once, its cards moving, its numbers rising with particle
// bursts, its hits flashing in frame animations that shake, the hit card
// jolting and the effects' sounds and the music in the mixed sound; two chosen cards reach the peer as two moves and the
// battle ends in the result popup; a mode-0 battle whose move answer carries
// another token, a refused start and a mode-8 battle leave the screen with
// the time scale back at 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Tests/Shell/PluginsTestPeer.h"
#include "Tests/Shell/ShellTestSupport.h"

namespace
{
std::string BattleLine(const std::string& output, const std::string& start)
{
    return ProbeLine(output, "BattleProbe", start);
}

using BattleRect = ScreenRect;

BattleRect BattleRectOf(const std::string& output, const std::string& name)
{
    return ProbeRect(output, "BattleProbe", name);
}

// Pixels inside the rectangle (top-left origin) near the colour.
size_t BattleCount(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, const BattleRect& r, int red, int green, int blue)
{
    return PixelsNear(rgba, width, height, r, red, green, blue, 40);
}

// A field's value in a recorded request's form, "(none)" without it.
std::string BattleField(const PlatformJson& record, const std::string& field)
{
    return RecordedField(record, field);
}

// A run of the probe's suite; with taps (frame, x, y from the top left:
// the latest frame each comes), the player reads them as scripted input and
// the probe paces itself to them.
struct BattleTap
{
    int frame, x, y;
};

std::string BattleRun(const std::string& suite, PluginsTestPeer& peer, std::string& bundle, int frames,
                      const std::vector<BattleTap>& taps = {})
{
    std::string tapFrames, tapPoints, input;
    for (size_t i = 0; i < taps.size(); ++i)
    {
        const std::string point = std::to_string(taps[i].x) + " " + std::to_string(taps[i].y);
        tapFrames += (i ? "," : "") + std::to_string(taps[i].frame);
        tapPoints += (i ? ";" : "") + point;
        // Each tap comes as soon as the probe is ready for it, at its frame
        // at the latest.
        input += std::to_string(taps[i].frame) + " when BattleProbe ready for tap " + std::to_string(i) + " True\n" +
                 std::to_string(taps[i].frame) + " touch 1 began " + point + "\n" + std::to_string(taps[i].frame + 2) + " touch 1 ended " + point + "\n";
    }
    std::string error;
    bundle = MakeKitBundleWithProbe(SHELL_BATTLE_PROBE_DLL,
                                    "prefab BattleProbe 1100\n  node \"Battle Probe\"\n    script BattleProbe BattleProbe.dll\n      suite = \"" +
                                        suite + "\"\n      taps = \"" + tapFrames + "\"\n      points = \"" + tapPoints + "\"\nend\n",
                                    "korva-battle-", &error);
    EXPECT_FALSE(bundle.empty()) << error;
    if (bundle.empty())
        return "";
    if (!input.empty())
        WriteTextFile(bundle + "/taps.txt", input);
    std::string output;
    const int status = RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" + peer.state +
                                     "/deployment.json KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem KORVA_AUDIO_OUTPUT=wav:" + bundle +
                                     "/LastFrame.wav",
                                 "-frames " + std::to_string(frames) + (input.empty() ? "" : " -input " + bundle + "/taps.txt"), &output);
    EXPECT_EQ(0, status) << output;
    return output;
}
// The kit with the battle probe's area walk of these taps (a walk of none
// only logs in and waits) and its extra fields (lines of the probe's
// script). The walk's input holds each tap until the probe is ready for it
// (see HeldInput), and the probe knows it.
std::string AreaWalkBundle(const TapWalk& walk, const std::string& extra, const std::string& prefix, std::string* error)
{
    return MakeKitBundleWithProbe(SHELL_BATTLE_PROBE_DLL,
                                  "prefab AreaWalk 1100\n  node \"Area Walk\"\n    script AreaWalkProbe BattleProbe.dll\n      taps = \"" +
                                      walk.frames + "\"\n      points = \"" + walk.points + "\"\n      steps = \"" + walk.steps + "\"\n      held = 1\n" +
                                      extra + "end\n",
                                  prefix, error);
}

// The area walk's taps played by the walk's player (its KORVA_WALK_PLAYER
// setting) on the world's deployment for `frames` frames and a margin (a
// held tap comes later than its frame when the probe is late for it; the
// probe quits once its last step is reported); the taps and the output are
// kept beside the bundle. Returns the player's output.
std::string RunAreaWalk(const TestWorld& world, const std::string& player, const std::string& bundle, const TapWalk& walk, int frames)
{
    WriteTextFile(bundle + "/taps.txt", HeldInput(walk.input));
    std::string output;
    RunPlayer(player + "KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" + world.Folder() + "/deployment.json",
              "-frames " + std::to_string(frames + 3000) + " -input " + bundle + "/taps.txt", &output);
    WriteTextFile(bundle + "/output.txt", output);
    return output;
}

// Every tap of an area walk came once the probe was ready for it and hit a
// collider.
void ExpectEveryTapTaken(const std::string& output, const WalkTap* taps, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const std::string n = std::to_string(i);
        EXPECT_EQ("ready for tap " + n + " True", ProbeLine(output, "AreaWalk", "ready for tap " + n + " ")) << output;
        EXPECT_EQ(std::string::npos, ProbeLine(output, "AreaWalk", "tap " + n + " ").find("hits nothing")) << taps[i].step;
    }
}

// Every step's screenshot, and on each screen with a title its title's text
// drawn in the shot (standing out from its band), as the walk read it back.
void ExpectEveryShotShowsItsTitle(const std::string& output, const std::string& bundle, const WalkTap* taps, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const std::string step = taps[i].step;
        std::vector<uint8_t> rgba;
        unsigned width = 0, height = 0;
        if (!ReadPng(bundle + "/home/Documents/" + step + ".png", rgba, width, height))
        {
            ADD_FAILURE() << "no screenshot " << step;
            continue;
        }
        const std::string after = ProbeLine(output, "AreaWalk", "after " + step + " top ");
        const size_t open = after.find(" title [");
        const std::string title = open == std::string::npos ? "" : after.substr(open + 8, after.find("] front", open) - open - 8);
        if (title.empty() || title == "(none)")
            continue;
        const ScreenRect box = ProbeRect(output, "AreaWalk", step + "_title");
        EXPECT_GT(StandingPixels(rgba, width, height, box), 10) << step << " [" << title << "] " << ProbeLine(output, "AreaWalk", "rect " + step + "_title");
    }
}

// The world's kept campaign of its one player, changed between two runs:
// the first stage's first step won, and the python lines of `more` on
// `campaign.player(None)`.
bool WinTheFirstStagesFirstStep(TestWorld& world, const std::string& more)
{
    return world.Restart([&](const std::string& folder) {
        const std::string script =
            "import glob, json, os, sys; sys.path.insert(0, '" + std::string(KORVA_SOURCE_DIR) + "/Tools/Peers'); import world, game_campaign, peerlib\n"
            "p = peerlib.load_protocol('" + KORVA_PROTOCOL_JSON + "')\n"
            "scenario = world.world_scenario('" + std::string(KORVA_SOURCE_DIR) + "/Tools/DataBuilder/GameContent', p)\n"
            "players = glob.glob('" + folder + "/game_server/players/*/')\n"
            "assert len(players) == 1, players\n"
            "campaign = game_campaign.Campaign(p, scenario.get('campaign'), players[0], None)\n"
            "kept = os.path.join(players[0], 'campaign.json')\n"
            "if os.path.exists(kept):\n"
            "    campaign.restore(json.load(open(kept)))\n"
            "campaign.player(None)['stages']['11'] = 1\n" + more + "campaign.write()\n";
        WriteTextFile(folder + ".campaign.py", script);
        EXPECT_EQ(0, std::system((std::string(KORVA_PYTHON) + " " + folder + ".campaign.py").c_str())) << script;
    });
}

// A returning player: a first run only logs in (its walk taps nothing), then
// the world's kept campaign holds the first stage's first step won, with the
// python lines of `more`.
testing::AssertionResult ReturnWithTheFirstStagesFirstStepWon(TestWorld& world, const std::string& player,
                                                              const std::function<std::string(const TapWalk&, std::string*)>& walkBundle,
                                                              const std::string& more)
{
    std::string error, output;
    const std::string first = walkBundle(TapWalk{}, &error);
    if (first.empty())
        return testing::AssertionFailure() << error;
    RunPlayer(player + "KORVA_BUNDLE_PATH=" + first + " KORVA_HOME=" + first + "/home KORVA_DEPLOYMENT_FILE=" + world.Folder() +
                  "/deployment.json",
              "-frames 3000", &output);
    if (output.find("AreaWalk done") == std::string::npos)
        return testing::AssertionFailure() << output;
    if (!WinTheFirstStagesFirstStep(world, more))
        return testing::AssertionFailure() << ReadText(world.Folder() + ".log");
    return testing::AssertionSuccess();
}

} // namespace

TEST(PlayerBattle, ABattleAgainstThePeerReplaysEveryEventKindTakesTwoMovesAndLeavesAtTimeScaleOne)
{
    PluginsTestPeer peer("game_server", R"({"answers": {
        "FightMove": {"data": {"token_id": "forged", "result": "0", "log": []}},
        "FightStage": {"code": 0, "msg": "no stage today"}}})");
    ASSERT_TRUE(peer.started) << peer.log;
    std::string bundle;
    const std::string output = BattleRun("battle", peer, bundle, 40000);
    ASSERT_NE(std::string::npos, output.find("BattleProbe done")) << output;

    // The first log: the screen waited behind the overlay, the saved speed 4
    // ran the replay at time scale 3, and every event completed once.
    EXPECT_EQ("opened mode 7 waiting True", BattleLine(output, "opened")) << output;
    EXPECT_EQ("answer result 0 token battle-1 speed 4 timeScale 3", BattleLine(output, "answer")) << output;
    const std::string first = BattleLine(output, "first log done");
    EXPECT_NE(std::string::npos, first.find("first log done True")) << first;
    EXPECT_NE(std::string::npos, first.find(" twice 0 pending 0 logs 1")) << first;
    int events = 0, completed = 0;
    std::sscanf(first.c_str(), "first log done True events %d completed %d", &events, &completed);
    EXPECT_EQ(50, events) << first;
    EXPECT_EQ(events, completed) << first;

    // Card states 0 to 3 and the values the events left.
    for (const char* line : {
             "card a_c1 2 hp 30 gauge 7 wait 0",  // gauge +2
             "card a_c2 2 hp 34 gauge 5 wait 0",  // healed by 4
             "card a_c3 2 hp 30 gauge 5 wait 0",
             "card a_c4 2 hp 30 gauge 5 wait 0",
             "card a_c5 2 hp 30 gauge 5 wait 0",
             "card a_c6 0 hp 30 gauge 5 wait 0",  // back to the deck
             "card a_c7 0 hp 30 gauge 5 wait 0",  // discarded, then back to the deck
             "card a_c8 1 hp 30 gauge 5 wait 0",  // wait +2 then -2
             "card a_c9 1 hp 30 gauge 5 wait 0",
             "card b_c1 2 hp 27 gauge 5 wait 0",  // -3 through nested targets
             "card b_c2 2 hp 27 gauge 5 wait 0",
             "card b_c3 1 hp 30 gauge 5 wait 3",  // discarded, back to the hand (refreshed), wait set to 3
             "card b_c4 2 hp 30 gauge 5 wait 0",  // discarded from the hand, back to the play row
             "side Player health 100 bar 100 hand 2 play 5 discard 0",
             "side Challenger health 85 bar 85 hand 1 play 3 discard 0",
         })
        EXPECT_NE(std::string::npos, output.find("BattleProbe " + std::string(line))) << line << "\n  nearest: " << BattleLine(output, std::string(line).substr(0, 10));
    EXPECT_EQ("markers a_c1  a_c3 1102", BattleLine(output, "markers")) << output;
    EXPECT_EQ("gear gear_used_2 rival gear gear_icon_2", BattleLine(output, "gear ")) << output;
    EXPECT_EQ("ready a_c8 True accepts True confirm True", BattleLine(output, "ready a_c8")) << output;
    // The replay as a battle: the damage number rises with its burst of
    // sparks, and the attack's flash steps through its frames, shaking,
    // while the hit card jolts.
    EXPECT_EQ("number -3 rises True sparks 20 playing True", BattleLine(output, "number")) << output;
    const std::string flash = BattleLine(output, "flash ");
    int firstFrame = -1, lastFrame = -1, frameCount = 0, gameFrames = 0;
    std::sscanf(flash.c_str(), "flash frames %d to %d of %d in %d", &firstFrame, &lastFrame, &frameCount, &gameFrames);
    EXPECT_GT(lastFrame, firstFrame) << flash;
    // At speed 4 (time three times as fast) the flash's 20 frames a second
    // step once a game frame: its last frame comes within about as many game
    // frames as it has frames, where speed 1 would take three times as many.
    EXPECT_EQ(frameCount - 1, lastFrame) << flash;
    EXPECT_GE(frameCount + 1, gameFrames) << flash;
    EXPECT_NE(std::string::npos, flash.find(" shook True jolted True")) << flash;
    // The flash's shake runs its 50 to 59 steps to rest while the hit lives
    // on: the sparks' burst is over by then, and the flash shows its clear
    // last frame.
    EXPECT_EQ("shake sampled to 0 steps True moved True diagonal True at rest True hit alive True sparks over True flash ends on hit_6",
              BattleLine(output, "shake sampled")) << output;
    // Two detail popups hold the replay; closing each (its button pressed
    // twice) unlocks once, and the replay goes on.
    EXPECT_EQ("detail tap paused True lock 2 popups 2", BattleLine(output, "detail tap")) << output;
    EXPECT_EQ("detail front lock 2 True", BattleLine(output, "detail front lock 2")) << output;
    EXPECT_EQ("detail front lock 1 True", BattleLine(output, "detail front lock 1")) << output;
    EXPECT_EQ("detail closed paused False lock 0", BattleLine(output, "detail closed")) << output;
    // The skipped events are logged, and the replay went on past them.
    EXPECT_NE(std::string::npos, output.find("FightEventExecutor: an event is skipped: ")) << output;
    EXPECT_NE(std::string::npos, output.find("Fighter: no card a_c99")) << output;
    EXPECT_NE(std::string::npos, output.find("Fighter: no card b_c99 for the event")) << output;
    // The whole answer is not logged, only its size.
    EXPECT_NE(std::string::npos, output.find("FightController answer of length ")) << output;
    EXPECT_EQ(std::string::npos, output.find("\"token_id\"")) << "an answer's text reached the log";

    // The two moves: each chosen card reached the peer, and the peer's next
    // answer played it.
    EXPECT_EQ("chosen a_c8, state 1", BattleLine(output, "chosen")) << output;
    EXPECT_NE(std::string::npos, BattleLine(output, "move 1 done").find("a_c8 a_c8 2 ")) << BattleLine(output, "move 1 done");
    EXPECT_NE(std::string::npos, BattleLine(output, "move 1 done").find("rival health 75")) << BattleLine(output, "move 1 done");
    std::vector<PlatformJson> moves;
    for (const PlatformJson& record : peer.Requests())
        if (record.TextOf("name") == "FightMove7")
            moves.push_back(record);
    ASSERT_EQ(2u, moves.size()) << ReadText(peer.state + "/requests.jsonl");
    EXPECT_EQ("a_c8,", BattleField(moves[0], "cards_ids"));
    EXPECT_EQ("battle-1", BattleField(moves[0], "token"));
    EXPECT_EQ("1", BattleField(moves[0], "manual2"));
    EXPECT_EQ("a_c9,", BattleField(moves[1], "cards_ids"));

    // The result popup and the way out.
    const std::string result = BattleLine(output, "result ");
    EXPECT_NE(std::string::npos, result.find("result 1 won True popup True timeScale 1")) << result;
    EXPECT_NE(std::string::npos, result.find("rival health 65")) << result;
    EXPECT_EQ("popup numbers 0 0 outcome Win", BattleLine(output, "popup numbers")) << output;
    // A mode-7 result shows one of the numbered tips at random.
    const std::string tip = BattleLine(output, "popup tip");
    EXPECT_EQ(0u, tip.find("popup tip [Tip: ")) << output;
    ASSERT_GT(tip.size(), std::string("popup tip [Tip: ]").size()) << output;
    EXPECT_EQ(".]", tip.substr(tip.size() - 2)) << output;
    EXPECT_NE(std::string::npos, output.find("BattleProbe finished won True info {\"reward\":")) << output;
    EXPECT_EQ("left True in battle False", BattleLine(output, "left ")) << output;

    // Token mismatch, refused start, the server's own battle.
    EXPECT_EQ("mode 0 ready True timeScale 3", BattleLine(output, "mode 0 ready")) << output;
    EXPECT_EQ("mode 0 left True won False timeScale 1", BattleLine(output, "mode 0 left")) << output;
    EXPECT_NE(std::string::npos, output.find("FightController: an answer's token differs")) << output;
    EXPECT_EQ("failed start left True answers 0 timeScale 1", BattleLine(output, "failed start")) << output;
    EXPECT_EQ("mode 8 result 1 popup True confirm True", BattleLine(output, "mode 8 result")) << output;
    // With the territory open: the reward object's texts B, A and the third.
    EXPECT_EQ("mode 8 texts 30|5|1 card shown True numbers False", BattleLine(output, "mode 8 texts")) << output;
    EXPECT_EQ("mode 8 left True won True", BattleLine(output, "mode 8 left")) << output;
    // A record's battle path that the registry does not name is never sent.
    EXPECT_EQ("mode 3 forged left True answers 0 timeScale 1", BattleLine(output, "mode 3 forged")) << output;
    EXPECT_NE(std::string::npos, output.find("FightController: a record's battle path is no battle path of the registry: /api/../../admin/reset")) << output;
    EXPECT_EQ("mode 3 replay left True", BattleLine(output, "mode 3 replay")) << output;
    size_t replays = 0;
    for (const PlatformJson& record : peer.Requests())
    {
        replays += record.TextOf("name") == "BattleReplay";
        EXPECT_EQ(std::string::npos, record.TextOf("path").find("admin")) << record.TextOf("path");
    }
    EXPECT_EQ(1u, replays);

    // Left in the frame a play-row card ended a move the replay waited for:
    // the move's handlers and the replay's delayed re-run found the screen
    // gone and played nothing, and nothing threw.
    EXPECT_EQ(0u, BattleLine(output, "leaving mid-move event 100").find("leaving mid-move event 100")) << output;
    EXPECT_EQ("left mid-move True left True in battle False", BattleLine(output, "left mid-move")) << output;
    const size_t leaving = output.find("BattleProbe leaving mid-move");
    const std::string afterLeaving = leaving != std::string::npos ? output.substr(leaving) : "";
    EXPECT_EQ(std::string::npos, afterLeaving.find("Exception")) << afterLeaving;

    // The field: cards in hand and in the play rows, the number effect.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/field.png", rgba, width, height));
    EXPECT_GT(BattleCount(rgba, width, height, BattleRectOf(output, "hand"), 220, 90, 40), 200u) << BattleLine(output, "rect hand");
    EXPECT_GT(BattleCount(rgba, width, height, BattleRectOf(output, "play"), 220, 90, 40), 200u) << BattleLine(output, "rect play");
    // Every figure of a card says what it is: its wait count and level
    // over their captions, its health and gauge bars with theirs; the turn
    // number and the status picture have theirs, the turn's light on the
    // field at its left.
    EXPECT_EQ("captions hand WaitCaption=Wait,LevelCaption=Lv,Caption=Health,Caption=Gauge", BattleLine(output, "captions hand")) << output;
    EXPECT_EQ("captions play WaitCaption=Wait,LevelCaption=Lv,Caption=Health,Caption=Gauge", BattleLine(output, "captions play")) << output;
    EXPECT_EQ("captions field TurnCaption=Turn|StatusCaption=Status", BattleLine(output, "captions field")) << output;
    EXPECT_GT(BattleCount(rgba, width, height, BattleRectOf(output, "turncaption"), 217, 217, 230), 20u) << BattleLine(output, "rect turncaption");
    // The two portraits turn round the turn number in the gap between the
    // play rows, on the screen, never off its top and bottom edges.
    const BattleRect play = BattleRectOf(output, "play"), rivalPlay = BattleRectOf(output, "rivalplay");
    for (const char* name : {"portraitA", "portraitB"})
    {
        const BattleRect portrait = BattleRectOf(output, name);
        EXPECT_GE(portrait.top, rivalPlay.bottom - 4) << BattleLine(output, std::string("rect ") + name);
        EXPECT_LE(portrait.bottom, play.top + 4) << BattleLine(output, std::string("rect ") + name);
        EXPECT_NEAR(320, (portrait.left + portrait.right) / 2, 4) << BattleLine(output, std::string("rect ") + name);
    }
    // A card on its way to its slot, a frame apart: it stands in its
    // rectangle of each frame, and the two rectangles are apart.
    const BattleRect move1 = BattleRectOf(output, "move1"), move2 = BattleRectOf(output, "move2");
    EXPECT_GT(std::abs(move1.left - move2.left) + std::abs(move1.top - move2.top), 8) << BattleLine(output, "rect move");
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/move1.png", rgba, width, height));
    EXPECT_GT(BattleCount(rgba, width, height, move1, 220, 90, 40), 200u) << BattleLine(output, "rect move1");
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/move2.png", rgba, width, height));
    EXPECT_GT(BattleCount(rgba, width, height, move2, 220, 90, 40), 200u) << BattleLine(output, "rect move2");
    // The damage number over its card and the sparks around it.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/effects.png", rgba, width, height));
    EXPECT_GT(BattleCount(rgba, width, height, BattleRectOf(output, "rivalplay"), 255, 51, 51), 10u) << "the -3 number";
    EXPECT_GT(BattleCount(rgba, width, height, BattleRectOf(output, "sparks"), 255, 220, 40), 20u) << "the sparks";
    // The player's play row holds seven cards: the card panel shows its five
    // visible slots and nothing past them, at the screen's right edge; the
    // speed, confirm and auto buttons lie in their row below it, where the
    // speed and auto buttons show their own colour and no card covers them.
    // The battle's status shows its running picture.
    const BattleRect buttons{60, 681, 460, 729};
    EXPECT_GT(BattleCount(rgba, width, height, buttons, 240, 170, 40), 3000u) << "the speed and auto buttons";
    EXPECT_LT(BattleCount(rgba, width, height, buttons, 220, 90, 40), 20u) << "a card over the buttons";
    EXPECT_GT(BattleCount(rgba, width, height, BattleRect{430, 535, 510, 645}, 220, 90, 40), 1000u) << "the fifth play card";
    EXPECT_LT(BattleCount(rgba, width, height, BattleRect{515, 535, 640, 645}, 220, 90, 40), 20u) << "a play card past the visible slots";
    EXPECT_GT(BattleCount(rgba, width, height, BattleRect{564, 462, 596, 478}, 60, 160, 220), 300u) << "the running status";
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/result.png", rgba, width, height));
    EXPECT_GT(BattleCount(rgba, width, height, BattleRectOf(output, "popup"), 230, 225, 210), 2000u) << BattleLine(output, "rect popup");
    // Its numbers, tip and close caption are dark on its light panel.
    EXPECT_GT(PixelsWhere(rgba, width, height, BattleRectOf(output, "popup"), [](const uint8_t* p) { return p[0] < 80 && p[1] < 80 && p[2] < 80; }),
              300u)
        << "the popup's texts";
    // The popup covers the field: a card picture under its panel shows the
    // panel's colour, none of the card's own.
    EXPECT_GT(BattleCount(rgba, width, height, BattleRectOf(output, "covered"), 230, 225, 210), 1000u) << BattleLine(output, "rect covered");
    // The won battle's picture is the kit's gold star, not a grey stand-in.
    EXPECT_GT(BattleCount(rgba, width, height, BattleRectOf(output, "picture"), 255, 200, 40), 300u) << BattleLine(output, "rect picture");

    // The battle's sounds (the card sound and the music) in the mixed output.
    const std::string wav = ReadText(bundle + "/LastFrame.wav");
    ASSERT_GT(wav.size(), 44u + 4000u) << "no sound was mixed";
    size_t loud = 0;
    for (size_t i = 44; i + 1 < wav.size(); i += 2)
        loud += std::abs(static_cast<int16_t>(static_cast<uint8_t>(wav[i]) | (static_cast<uint8_t>(wav[i + 1]) << 8))) > 500;
    EXPECT_GT(loud, 1000u) << "the mixed sound is silent";
    // The hit's sound (2637 Hz) and the battle music's lowest note (220 Hz,
    // which no other clip of the kit has), each heard in some 50 ms window.
    const std::vector<float> left = LeftChannel(bundle + "/LastFrame.wav");
    ASSERT_FALSE(left.empty()) << "the mixed sound is no 44100 Hz stereo WAV";
    double hitSound = 0, music = 0;
    for (size_t at = 0; at + 2205 <= left.size(); at += 2205)
    {
        hitSound = std::max(hitSound, AmplitudeAt(left, at, 2205, 2637.0));
        music = std::max(music, AmplitudeAt(left, at, 2205, 220.0));
    }
    EXPECT_GT(hitSound, 0.05) << "the hit's sound is not in the mix";
    EXPECT_GT(music, 0.05) << "the battle music is not in the mix";
}

// The battle's parts one at a time in the player: the shake, the bar's
// reports, the targets, a battle screen gone without its leave (the time
// scale, the in-battle flag, a guide that waited for the battle's end), the
// card model, the pause lock and speed tables, the step player; and on the
// kit's own screens, made from their prefabs, the
// ranking list's ten rows over 50 entries, the record rows' trends, the
// event ranking's pages, the timed challenge's cooldown and price, and the
// event battle's give-up after six polls a poll delay apart (ten seconds
// unless set; the run sets one) and its progress bar capped at its width.
// The kit screens it makes stand under the UI root as the stack's do, so
// their batches draw at the root's scale (unscaled, a label near the centre
// filled the screen at every frame).
TEST(PlayerBattle, TheBattlesPartsBehaveInThePlayer)
{
    PluginsTestPeer peer("game_server", R"({"answers": {
        "EventBattleJoin": {"data": {"wait_seconds": 30}},
        "EventBattlePoll": {"data": {"status": 1}},
        "ChallengeList": {"data": {"list": [], "cooldown": 0, "price": "20", "own_number": "7"}},
        "Ranking": [{"data": {"list": [{"key": "p9", "name": "Gil", "lv": "40", "rank": "1", "score": "9000", "portrait": "101", "portrait_folder": "0"},
                                       {"key": "p8", "name": "Hal", "lv": "38", "rank": "2", "score": "8500", "portrait": "102", "portrait_folder": "0"}],
                              "own_rank": "37"}},
                    {"code": 0, "msg": "no page"}]}})");
    ASSERT_TRUE(peer.started) << peer.log;
    std::string bundle;
    const std::string output = BattleRun("units", peer, bundle, 20000);
    ASSERT_NE(std::string::npos, output.find("BattleProbe done"))
        << "the units stopped in their step " << LastProbeStep(output, "BattleProbe") << "\n"
        << output;
    for (const std::string line : {
             "shake steps True diagonal True same frame step False rest True remaining 0",
             "bar unchanged 1 (in the call 0) changed 1 value 15 concealed 1",
             "targets a_x a_y a_z",
             "no targets True amount 999999999",
             "overflow completed 1 escaped none pending 0",
             "dropped battle timeScale 1 in battle False music Battle Music then Title Music",
             "guide after the dropped battle held True started True on Title (below Title) in battle False",
             "bad answers left left left kept gear a_g1 no data move ready True left False",
             "map battle scene first Ann first Zed swapped True",
             "bad log finished True events 6 pending 0",
             "card wait after -5 0 ready at -1 False in hand True in play False no member 0 extra 0 own a_ at 1 True other b_ at 1 True own b_ at 0 True",
             "view raised 10 marks 1 first gone True second kept True",
             "flying copy tap ignored True",
             "gear bound gear_icon_2 activations 2 reset gear_used_2 active False unbound tap paused False item True empty slots shown 0 bound shown True",
             "record trends trend_down [-3] trend_even [±0] trend_up [+5]",
             "lock after one unlock True after two False count after three 0 same True",
             "speeds 1:1 2:1.5 4:3 toggle 2:1.5 toggle 4:3 toggle 1:1 saved 1",
             "replay finished True events 3 steps 3",
             "result closed 2 left False",
             "ranking rows 10 shown 10 selected p1 rate 75% 33% -",
             "ranking dragged first 10 last 19 selected row False",
             "ranking back first -4 hidden below zero 4 p1 selected row_selected",
             "ranking page from 1 rows 2 rank_row0 Gil Lv.40 9000 1 own 37",
             "ranking failed page rows 2 of 2 own 37",
             "challenge cooldown 600 count 1 while cooling 1 price 10 price at 61 2",
             "challenge at zero cooldown 600 count 0",
             "event poll delay 10",
             "event joined True",
             "event gave up True polls 6 attempts 0 six times the delay True waiting False",
             "event after polls 6",
             "event bar capped 400 of 400 at zero shown False event flag 0",
             "kit screen batches True off the root's scale 0",
         })
        EXPECT_NE(std::string::npos, output.find("BattleProbe " + line + "\n")) << line << "\n  nearest: " << BattleLine(output, line.substr(0, 10));
    size_t polls = 0;
    for (const PlatformJson& record : peer.Requests())
        polls += record.TextOf("name") == "EventBattlePoll";
    EXPECT_EQ(6u, polls) << ReadText(peer.state + "/requests.jsonl");
    std::vector<std::string> pages;
    for (const PlatformJson& record : peer.Requests())
        if (record.TextOf("name") == "Ranking")
            pages.push_back(BattleField(record, "start") + "+" + BattleField(record, "rows"));
    EXPECT_EQ((std::vector<std::string>{"1+10", "37+10"}), pages);
}

// The battle's speed a person chose is kept at the next start even when the
// player ended without its quit (killed): the first start turns the kit
// battle screen's speed button to 4 and kills itself; the second start on
// the same home opens the battle screen at speed 4.
TEST(PlayerBattle, TheChosenBattleSpeedIsKeptAtTheNextStartOfAKilledPlayer)
{
    PluginsTestPeer peer("game_server", "{}");
    ASSERT_TRUE(peer.started) << peer.log;
    std::string error;
    const std::string bundle = MakeKitBundleWithProbe(
        SHELL_BATTLE_PROBE_DLL, "prefab BattleProbe 1100\n  node \"Battle Probe\"\n    script BattleProbe BattleProbe.dll\n      suite = \"speed\"\nend\n",
        "korva-battle-speed-", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string env = "KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" + peer.state +
                            "/deployment.json KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem";
    std::string output;
    EXPECT_NE(0, RunPlayer(env, "-frames 3000", &output)) << "the first start ends killed: " << output;
    EXPECT_EQ("speed first start 4 picture speed_4", BattleLine(output, "speed first start")) << output;
    EXPECT_EQ(0, RunPlayer(env, "-frames 3000", &output)) << output;
    EXPECT_EQ("speed second start 4 picture speed_4 button True timeScale 3", BattleLine(output, "speed second start")) << output;
}

// The list screens of the content kit against the peer. The opponent list:
// three rows with their records and win rates, the first selected; taps
// from the scripted input select the second row, then the first again, and
// the challenge control starts a battle against it through the battle
// screen; after the battle the list is asked
// again and shows the opponent's new loss. The battle records: trends and
// markers, a record's replay, and a record whose path the registry does not
// name, which is never sent. The event battle: its state, a join ready at
// the second poll, the event fight and the progress it took. The timed
// challenge: the cooldown its battle starts, the result's player values and
// a challenge bought.
TEST(PlayerBattle, TheListScreensStartBattlesAgainstThePeerAndShowWhatTheServerKept)
{
    PluginsTestPeer peer("game_server", R"({"answers": {
        "Ranking": {"data": {"list": [{"key": "p9", "name": "Gil", "lv": "40", "rank": "1", "score": "9000", "portrait": "101", "portrait_folder": "0"},
                                      {"key": "p8", "name": "Hal", "lv": "38", "rank": "2", "score": "8500", "portrait": "102", "portrait_folder": "0"}],
                             "own_rank": "37"}},
        "RankingFirst": {"data": {"list": [{"id": "q0", "name": "Q0", "lv": "20", "wins": "3", "losses": "1", "portrait": "101", "portrait_folder": "0"}, {"id": "q1", "name": "Q1", "lv": "21", "wins": "3", "losses": "1", "portrait": "101", "portrait_folder": "0"}, {"id": "q2", "name": "Q2", "lv": "22", "wins": "3", "losses": "1", "portrait": "101", "portrait_folder": "0"}, {"id": "q3", "name": "Q3", "lv": "23", "wins": "3", "losses": "1", "portrait": "101", "portrait_folder": "0"}, {"id": "q4", "name": "Q4", "lv": "24", "wins": "3", "losses": "1", "portrait": "101", "portrait_folder": "0"}, {"id": "q5", "name": "Q5", "lv": "25", "wins": "3", "losses": "1"}, {"id": "q6", "name": "Q6", "lv": "26", "wins": "3", "losses": "1", "portrait": "101", "portrait_folder": "0"}, {"id": "q7", "name": "Q7", "lv": "27", "wins": "3", "losses": "1", "portrait": "101", "portrait_folder": "0"}, {"id": "q8", "name": "Q8", "lv": "28", "wins": "3", "losses": "1", "portrait": "101", "portrait_folder": "0"}, {"id": "q9", "name": "Q9", "lv": "29", "wins": "3", "losses": "1", "portrait": "101", "portrait_folder": "0"}, {"id": "q10", "name": "Q10", "lv": "30", "wins": "3", "losses": "1", "portrait": "101", "portrait_folder": "0"}, {"id": "q11", "name": "Q11", "lv": "31", "wins": "3", "losses": "1", "portrait": "101", "portrait_folder": "0"}]}}}})");
    ASSERT_TRUE(peer.started) << peer.log;
    std::string bundle;
    // Taps on the kit's opponent list: the second row (Cy), the first (Bo),
    // the challenge control.
    const std::string output = BattleRun("lists", peer, bundle, 30000, {{400, 320, 290}, {460, 320, 180}, {520, 320, 860}});
    ASSERT_NE(std::string::npos, output.find("BattleProbe done")) << output;
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(0u, BattleLine(output, "ready for tap " + std::to_string(n)).find("ready for tap " + std::to_string(n) + " True hits "))
            << BattleLine(output, "ready for tap");
    EXPECT_EQ("tapped second row selected Cy", BattleLine(output, "tapped second row")) << output;
    EXPECT_EQ("tapped first row selected Bo", BattleLine(output, "tapped first row")) << output;
    EXPECT_EQ("opponent 000 Bo Lv.10 75% 4 100 marker False row_selected", BattleLine(output, "opponent 000")) << output;
    EXPECT_EQ("opponent 001 Cy Lv.11 33% 3 101 marker True row_normal", BattleLine(output, "opponent 001")) << output;
    EXPECT_EQ("opponent 002 Di Lv.12 - 0 102 marker False row_normal", BattleLine(output, "opponent 002")) << output;
    EXPECT_EQ("opponent selected True", BattleLine(output, "opponent selected")) << output;
    EXPECT_EQ("opponent battle mode 7", BattleLine(output, "opponent battle")) << output;
    EXPECT_EQ("opponent after battle Bo Lv.10 60% 5 100 marker False row_selected top opponents notices before 0",
              BattleLine(output, "opponent after battle"))
        << output;
    size_t lists = 0, starts = 0;
    for (const PlatformJson& record : peer.Requests())
    {
        lists += record.TextOf("name") == "OpponentList";
        if (record.TextOf("name") == "FightMode7")
        {
            ++starts;
            EXPECT_EQ("opp-0", BattleField(record, "target"));
        }
    }
    EXPECT_EQ(2u, lists);
    EXPECT_EQ(1u, starts);

    // The battle records: the number's sign picks image and prefix; the
    // marker text shows the marker image.
    EXPECT_EQ("record Bo Lv.20 trend_down [-3] marker record_marker time set True", BattleLine(output, "record Bo")) << output;
    EXPECT_EQ("record Cy Lv.21 trend_even [±0] marker Dot time set True", BattleLine(output, "record Cy")) << output;
    EXPECT_EQ("record Di Lv.22 trend_up [+5] marker Dot time set True", BattleLine(output, "record Di")) << output;
    EXPECT_EQ("record replay mode 3 result 1 popup True", BattleLine(output, "record replay")) << output;
    EXPECT_EQ("record forged top records timeScale 1", BattleLine(output, "record forged")) << output;
    size_t replays = 0;
    for (const PlatformJson& record : peer.Requests())
    {
        replays += record.TextOf("name") == "BattleReplay";
        EXPECT_EQ(std::string::npos, record.TextOf("path").find("admin")) << record.TextOf("path");
    }
    EXPECT_EQ(1u, replays);

    // The event battle against the peer's queue and progress.
    EXPECT_EQ("event state 700/1000 standing 12 bar 280 states False False True clocks 3600 30", BattleLine(output, "event state")) << output;
    const std::string fight = BattleLine(output, "event fight");
    // Two polls a second apart (the run's delay): two to five seconds from
    // the join to the fight's answer, whatever frames the answers took.
    int joinSeconds = -1;
    EXPECT_EQ(1, std::sscanf(fight.c_str(), "event fight mode 5 after polls 2 in %d s", &joinSeconds)) << fight;
    EXPECT_GE(joinSeconds, 2) << fight;
    EXPECT_LE(joinSeconds, 5) << fight;
    EXPECT_NE(std::string::npos, fight.find("rival bar ??? concealed True")) << fight;
    EXPECT_EQ("event after fight 600/1000 bar 240 pending False", BattleLine(output, "event after fight")) << output;
    // The kit's event screen: the main reward and both reward icons from the
    // state, the rewards page first; the ranking tab shows the ranking page,
    // whose opener shows the event's ranking (the peer's page, the standing
    // handed over); the ranking list's ten rows over twelve entries. Each
    // tab's faces are its lit and the other's dim tab and its page, which
    // carries its title.
    EXPECT_EQ("event icons main 101 10 icons 2 101 102 pictures True True pages 111 000", BattleLine(output, "event icons")) << output;
    EXPECT_EQ("event ranking tab pages 000 111 marks False True", BattleLine(output, "event ranking tab")) << output;
    EXPECT_EQ("event ranking event_ranking rows 2 1 Gil Lv.40 9000 picture True standing 12 own 37", BattleLine(output, "event ranking event")) << output;
    // The ranking's rewards control: the event's reward lists (two top
    // rewards, the single card, two rank ranges, the last open-ended) and
    // the standing; its back control returns to the ranking, no wait left.
    EXPECT_EQ("event rewards reward_list standing 12 entries 5 1|Flame Knight|reward_frame_1 2|500|reward_frame_3 |Tide Mage|reward_frame_1 "
              "0 - 10|300|reward_frame_4 11 - and beyond|100|reward_frame_4",
              BattleLine(output, "event rewards reward_list"))
        << output;
    EXPECT_EQ("event rewards back top event_ranking waiting False", BattleLine(output, "event rewards back")) << output;
    EXPECT_EQ("event ranking back top event_battle", BattleLine(output, "event ranking back")) << output;
    EXPECT_EQ("ranking list ranking_list rows 10 shown 10 Q0 75% selected q1 images row_normal row_selected clip True", BattleLine(output, "ranking list ranking"))
        << output;
    EXPECT_EQ("ranking list back top event_battle", BattleLine(output, "ranking list back")) << output;
    // The entry without a picture id shows none; the rows after it are filled.
    EXPECT_NE(std::string::npos, output.find("BattleLists: a row without a picture id that names an icon: none")) << output;
    // The timed challenge against the peer's list, battle and buy.
    EXPECT_EQ("challenge rows 2 Eve 100% selected True cooldown 0 price 20 own 17 count 3", BattleLine(output, "challenge rows")) << output;
    EXPECT_EQ("challenge battle mode 8", BattleLine(output, "challenge battle")) << output;
    EXPECT_EQ("challenge after battle cooldown True count 2 exp 500 next -1 coins 80 gems 100 speed-up price True", BattleLine(output, "challenge after"))
        << output;
    EXPECT_EQ("challenge bought count 3 price 30 gems 80 coins 80", BattleLine(output, "challenge bought")) << output;
    size_t buys = 0, challengeStarts = 0;
    for (const PlatformJson& record : peer.Requests())
    {
        buys += record.TextOf("name") == "ChallengeBuy";
        if (record.TextOf("name") == "FightMode8")
        {
            ++challengeStarts;
            EXPECT_EQ("5", BattleField(record, "target"));
        }
    }
    EXPECT_EQ(1u, buys);
    EXPECT_EQ(1u, challengeStarts);
    // The rows as drawn: the selected row's backdrop, the next row's.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/opponents.png", rgba, width, height));
    EXPECT_GT(BattleCount(rgba, width, height, BattleRectOf(output, "opponent0"), 220, 170, 40), 5000u) << BattleLine(output, "rect opponent0");
    EXPECT_GT(BattleCount(rgba, width, height, BattleRectOf(output, "opponent1"), 50, 70, 90), 5000u) << BattleLine(output, "rect opponent1");

    // The event screen's reward icons (the card art of the kit's first two
    // cards, red and blue) and its tabs: the rewards tab lit first, the
    // ranking tab after its tap.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/event_rewards.png", rgba, width, height));
    EXPECT_GT(BattleCount(rgba, width, height, BattleRectOf(output, "eventicon0"), 220, 70, 40), 1500u) << BattleLine(output, "rect eventicon0");
    EXPECT_GT(BattleCount(rgba, width, height, BattleRectOf(output, "eventicon1"), 60, 160, 230), 1500u) << BattleLine(output, "rect eventicon1");
    // A lit tab is gold, a dimmed one blue-grey (about a quarter and a third
    // of the tab's pixels; the other colour almost nowhere).
    const auto tabs = [&](const char* lit, const char* dim) {
        EXPECT_GT(BattleCount(rgba, width, height, BattleRectOf(output, lit), 220, 170, 40), 1500u) << lit;
        EXPECT_LT(BattleCount(rgba, width, height, BattleRectOf(output, lit), 50, 70, 90), 300u) << lit;
        EXPECT_GT(BattleCount(rgba, width, height, BattleRectOf(output, dim), 50, 70, 90), 2000u) << dim;
        EXPECT_LT(BattleCount(rgba, width, height, BattleRectOf(output, dim), 220, 170, 40), 300u) << dim;
    };
    tabs("tabrewards", "tabranking");
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/event_ranking_tab.png", rgba, width, height));
    tabs("tabranking", "tabrewards");
    EXPECT_LT(BattleCount(rgba, width, height, BattleRectOf(output, "eventicon1"), 60, 160, 230), 500u) << BattleLine(output, "rect eventicon1");
    // The event ranking's first row and the ranking list's selected row.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/event_ranking.png", rgba, width, height));
    EXPECT_GT(BattleCount(rgba, width, height, BattleRectOf(output, "rankrow0"), 50, 70, 90), 8000u) << BattleLine(output, "rect rankrow0");
    // The reward list's first range row shows its range frame's border.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/event_rewards_list.png", rgba, width, height));
    EXPECT_GT(BattleCount(rgba, width, height, BattleRectOf(output, "rewardrange0"), 230, 200, 100), 200u) << BattleLine(output, "rect rewardrange0");
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/ranking_list.png", rgba, width, height));
    EXPECT_GT(BattleCount(rgba, width, height, BattleRectOf(output, "rankinglist1"), 220, 170, 40), 5000u) << BattleLine(output, "rect rankinglist1");
    EXPECT_GT(BattleCount(rgba, width, height, BattleRectOf(output, "rankinglist0"), 50, 70, 90), 5000u) << BattleLine(output, "rect rankinglist0");
}

// From home by taps in the playable world: the lineup screen (Cards), the
// collection it opens for the lineup, a card's detail and back; the opponent
// list (Battle) and back; the chapter map (Campaign), its first stage's
// dialogue and popup, the stage's battle, its result popup and the notices
// the result brings over the map. Each screen is drawn from the kit with its
// title light on its band and shows what the world holds.
TEST(PlayerBattle, TheCardBattleAndCampaignScreensOpenByTapsFromHomeInThePlayableWorld)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    ASSERT_TRUE(world.Register("walker", "pw-Walk-1"));
    // Home's buttons in three columns; the screens' back buttons at the top
    // left (the collection's above its card tab); the stage popup's fight
    // button at its lower left, the popups' confirm buttons below their
    // middle.
    const WalkTap taps[] = {{"cards", 320, 412},     {"edit_cards", 120, 680},  {"detail", 320, 880},    {"detail_close", 580, 100},
                        {"gear_tab", 520, 880},  {"gear_detail", 320, 880}, {"gear_detail_close", 580, 100},
                        {"collection_back", 70, 50}, {"lineup_back", 100, 50}, {"battle", 320, 478}, {"opponents_back", 70, 50},
                        {"campaign", 530, 478},  {"stage", 140, 580},       {"dialogue_ok", 580, 480}, {"fight", 200, 640},
                        {"result_ok", 320, 750}, {"notice_ok", 320, 600}};
    const int count = sizeof(taps) / sizeof(taps[0]);
    const TapWalk walk = MakeTapWalk(taps, count, 1500, 150, "AreaWalk");
    std::string error;
    const std::string bundle = AreaWalkBundle(walk, "", "korva-area-walk-", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string output = RunAreaWalk(world, "KORVA_WALK_PLAYER=\"walker pw-Walk-1 Wanda\" ", bundle, walk, 1500 + 150 * count + 200);
    ASSERT_NE(std::string::npos, output.find("AreaWalk done")) << output;
    auto line = [&](const std::string& start) { return ProbeLine(output, "AreaWalk", start); };
    EXPECT_EQ("home True login 0", line("home ")) << output;
    ExpectEveryTapTaken(output, taps, count);
    // Where each tap leads: the screen on top, its title and the overlays.
    for (const std::string expected : {
             "after cards top my_lineups title [Lineup 1] front []",
             "after edit_cards top collection title [(none)] front []",
             "after detail top collection title [(none)] front [item_info]",
             "after detail_close top collection title [(none)] front []",
             "after collection_back top my_lineups title [Lineup 1] front []",
             "after lineup_back top home title [(none)] front []",
             "after battle top opponents_for_a_battle title [Opponents] front []",
             "after opponents_back top home title [(none)] front []",
             "after campaign top campaign_chapter_board title [(none)] front []",
         })
        EXPECT_EQ(expected, line(expected.substr(0, expected.find(" top ") + 5))) << output;
    // What they show of the world: the new player's lineup and cards, the
    // detail of the collection's current card, the world's opponents and
    // the first chapter's stage; the stage's battle, the 100 coins its
    // result pays and the star it gives.
    EXPECT_EQ(std::string::npos, line("shows cards ").find("lineup cards 0")) << line("shows cards ");
    EXPECT_EQ(std::string::npos, line("shows edit_cards ").find("collection items 0")) << line("shows edit_cards ");
    // The kit's card table names its cards as a player reads them.
    EXPECT_NE(std::string::npos, line("shows detail ").find("detail name [Dawn Cleric]")) << line("shows detail ");
    // The gear tab's first piece, the Iron Blade the world gives a new
    // player, in its own detail panel with the world's level.
    EXPECT_NE(std::string::npos, line("shows gear_detail ").find("gear detail name [Iron Blade] level [")) << line("shows gear_detail ");
    // Its skill lists and copy limit: both of its skills' rows and the limit line.
    EXPECT_NE(std::string::npos, line("shows detail ").find("skill rows 2 limit on [Copy limit: 2]")) << line("shows detail ");
    EXPECT_NE(std::string::npos, line("shows battle ").find("opponents 3")) << line("shows battle ");
    EXPECT_NE(std::string::npos, line("shows campaign ").find("map stages 4 stars [0 / 9]")) << line("shows campaign ");
    EXPECT_NE(std::string::npos, line("shows dialogue_ok ").find("stage popup")) << line("shows dialogue_ok ");
    EXPECT_NE(std::string::npos, line("shows fight ").find("speed button off picture speed_1 timeScale 1; result coins [100]")) << line("shows fight ");
    EXPECT_NE(std::string::npos, line("shows notice_ok ").find("stars [1 / 9]")) << line("shows notice_ok ");

    // The pixel probes: every step's screenshot, the titles drawn light on
    // their bands.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ExpectEveryShotShowsItsTitle(output, bundle, taps, count);
    // The chapter's banner over the map and the stage's picture in its
    // popup, from the campaign's atlas.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/campaign.png", rgba, width, height));
    EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{180, 45, 460, 75}, 150, 60, 40, 30), 4000u) << "banner";
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/dialogue_ok.png", rgba, width, height));
    EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{270, 230, 370, 290}, 200, 120, 60, 30), 2000u) << "stage picture";
    EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{270, 230, 370, 290}, 255, 255, 255, 40), 150u) << "the stage's name in its picture";
    // The popup is drawn over the map: its Fight button's top left, where
    // the map's first stage button lies under it, is the button's colour.
    EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{110, 614, 190, 630}, 240, 170, 40, 30), 1000u) << "the popup's Fight button";
    // The figures' captions as the text table gives them: the opponents'
    // columns named above the rows, light on the backdrop; the stage
    // popup's star steps named above them, dark on its panel.
    EXPECT_EQ("captions battle [RateHeader=Win rate / Battles|NumberHeader=Number]", line("captions battle ")) << output;
    EXPECT_NE(std::string::npos, line("captions dialogue_ok ").find("StepsCaption=Star steps")) << line("captions dialogue_ok ");
    EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{270, 422, 370, 442}, 77, 31, 5, 40), 60u) << "the star steps' caption";
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/battle.png", rgba, width, height));
    EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{265, 96, 415, 118}, 217, 217, 230, 40), 80u) << "the rate and battles header";
    EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{460, 96, 540, 118}, 217, 217, 230, 40), 30u) << "the number header";
    for (const char* step : {"cards", "battle"})
    {
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/" + std::string(step) + ".png", rgba, width, height)) << step;
        const ScreenRect title = ProbeRect(output, "AreaWalk", std::string(step) + "_title");
        EXPECT_GT(PixelsNear(rgba, width, height, title, 255, 255, 255, 40), 40u) << step << " " << line(std::string("rect ") + step);
    }
}

// From home's extras menu by taps in the playable world, whose new player's
// record shows all three entries and whose log-in answers the configuration
// flag: the timed challenge with the world's list, its battle (played by the
// server) to the result popup, the cooldown that battle starts, the
// speed-up's question with its price and the cooldown its paid answer ends;
// the event battle's entry, locked below level 18 with its notice; the maze
// screen and the first maze's first floor on its board; back to home; and
// the challenges from the campaign's stage popup (the world's two), which
// closes the popup, the speed-up of the list's wait (the world's two
// minutes cost 5 gems) and the wait its paid answer ends, and back to its
// map.
TEST(PlayerBattle, TheExtrasMenusTimedChallengeEventEntryAndMazeOpenByTapsFromHomeInThePlayableWorld)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    ASSERT_TRUE(world.Register("extras", "pw-Extra-1"));
    // Home's extras button at the top right of its row; the menu's three
    // entries one below the other; the timed challenge's challenge and
    // speed-up buttons at its foot; the question's yes at its lower right;
    // the popups' confirm below their middle; the back buttons at the top
    // left; the maze's first floor and close buttons under its board.
    const WalkTap taps[] = {{"extras", 530, 280},       {"timed", 320, 220},      {"challenge", 150, 884},   {"challenge_ok", 320, 750},
                            {"speed_up", 320, 860},     {"speed_up_yes", 430, 570}, {"timed_back", 70, 50},  {"event", 320, 316},
                            {"event_notice_ok", 320, 560}, {"maze", 320, 412},    {"maze_enter", 320, 780},  {"maze_close", 320, 860},
                            {"extras_back", 70, 50},    {"campaign", 530, 478},   {"stage", 140, 580},       {"dialogue_ok", 580, 480},
                            {"challenges", 320, 560},   {"challenges_speed_up", 200, 800}, {"challenges_speed_up_yes", 430, 570},
                            {"challenges_back", 70, 50}};
    const int count = sizeof(taps) / sizeof(taps[0]);
    // The challenge's battle plays its whole log before the result popup's
    // tap. Its budget is only the latest that tap comes: the probe is ready
    // for it once the popup is up, and the tap comes then (the taps after it
    // as much earlier), so a generous budget costs a fast run nothing and
    // leaves a loaded machine room for the world's answers.
    const int beforeBattle = 3, battleFrames = 7200;
    const TapWalk first = MakeTapWalk(taps, beforeBattle, 1500, 150, "AreaWalk");
    const int lastFrame = 1500 + 150 * (beforeBattle - 1) + battleFrames + 150 * (count - beforeBattle);
    const TapWalk rest = MakeTapWalk(taps + beforeBattle, count - beforeBattle, 1500 + 150 * (beforeBattle - 1) + battleFrames, 150, "AreaWalk", beforeBattle);
    const TapWalk walk{first.input + rest.input, first.frames + "," + rest.frames, first.points + ";" + rest.points,
                       first.steps + "," + rest.steps};
    std::string error;
    const std::string bundle = AreaWalkBundle(walk, "      readFlag = 1\n", "korva-extras-walk-", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string output = RunAreaWalk(world, "KORVA_WALK_PLAYER=\"extras pw-Extra-1 Xena\" ", bundle, walk, lastFrame + 300);
    ASSERT_NE(std::string::npos, output.find("AreaWalk done")) << output;
    auto line = [&](const std::string& start) { return ProbeLine(output, "AreaWalk", start); };
    EXPECT_EQ("home True login 0", line("home ")) << output;
    ExpectEveryTapTaken(output, taps, count);
    // Where each tap leads: the screen on top, its title and the overlays.
    for (const std::string expected : {
             "after extras top extras_features title [Extras] front []",
             "after timed top first title [Timed challenge] front []",
             "after challenge top battle title [(none)] front [Result]",
             "after challenge_ok top first title [Timed challenge] front []",
             "after speed_up top first title [Timed challenge] front [FinishNow]",
             "after speed_up_yes top first title [Timed challenge] front []",
             "after timed_back top extras_features title [Extras] front []",
             "after event top extras_features title [Extras] front [message]",
             "after event_notice_ok top extras_features title [Extras] front []",
             "after maze top third_feature_screen_path_a12 title [Maze] front []",
             "after maze_enter top third_feature_screen_path_a12 title [Maze] front []",
             "after maze_close top extras_features title [Extras] front []",
             "after extras_back top home title [(none)] front []",
             "after challenges top challenges title [(none)] front []",
             "after challenges_speed_up top challenges title [(none)] front [FinishNow]",
             "after challenges_speed_up_yes top challenges title [(none)] front []",
             "after challenges_back top campaign_chapter_board title [(none)] front []",
         })
        EXPECT_EQ(expected, line(expected.substr(0, expected.find(" top ") + 5))) << output;
    // What they show of the world: the three entries the new player's
    // record and the flag show; the world's two challengers, its own number
    // and the player's three tries; the server's battle and the coins it
    // pays; one try spent and the cooldown running; the speed-up's price
    // for the ten minutes about left, and no cooldown once paid; the event
    // battle's notice; the maze board empty until its first floor comes.
    for (const std::string expected : {
             "shows extras extras on on on",
             "shows timed challenge rows 2 cooldown 0 count [3] own [17] speed-up 0",
             "shows speed_up_yes challenge rows 2 cooldown 0 count [2] own [17] speed-up 0",
             "shows event extras on on on; notice [Opens at level 18.]",
             "shows maze maze floor 0 [-] battles [-]",
             "shows maze_enter maze floor 1 [1/3] battles [0/1]",
             "shows challenges challenge list rows 2 wait running",
             "shows challenges_speed_up question [Finish now for 5 gems?]; challenge list rows 2 wait running",
             "shows challenges_speed_up_yes challenge list rows 2 wait 0",
             "shows challenges_back map stages 4 stars [0 / 9]",
         })
        EXPECT_EQ(expected, line(expected.substr(0, expected.find(' ', 6) + 1))) << output;
    EXPECT_NE(std::string::npos, line("shows challenge ").find("speed button off picture speed_1 timeScale 1; result coins [30]")) << line("shows challenge ");
    // The speed-up's price is a gem a started minute of the cooldown left
    // (ten minutes from the battle's start, less the game time since), and
    // its question names that price.
    int priceAfterBattle = -1, price = -1;
    EXPECT_EQ(1, std::sscanf(line("shows challenge_ok ").c_str(), "shows challenge_ok challenge rows 2 cooldown running count [2] own [17] speed-up %d",
                             &priceAfterBattle))
        << line("shows challenge_ok ");
    EXPECT_EQ(1, std::sscanf(line("shows speed_up ").c_str(), "shows speed_up challenge rows 2 cooldown running count [2] own [17] speed-up %d", &price))
        << line("shows speed_up ");
    EXPECT_GE(price, 8) << line("shows speed_up ");
    EXPECT_LE(price, priceAfterBattle) << line("shows speed_up ");
    EXPECT_LE(priceAfterBattle, 10) << line("shows challenge_ok ");
    EXPECT_NE(std::string::npos, line("shows speed_up ").find("; question [Finish now for " + std::to_string(price) + " gems?]")) << line("shows speed_up ");

    // The pixel probes, one a screen: the titles light on their bands, the
    // menu's entry buttons, the selected challenger's row, the result and
    // the question on their light panels, the notice's panel, the maze's
    // revealed cells and its marker.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ExpectEveryShotShowsItsTitle(output, bundle, taps, count);
    const auto probe = [&](const char* step, const ScreenRect& rect, int red, int green, int blue, size_t least) {
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/" + std::string(step) + ".png", rgba, width, height)) << step;
        EXPECT_GT(PixelsNear(rgba, width, height, rect, red, green, blue, 30), least) << step;
    };
    for (const char* step : {"extras", "timed", "challenge_ok", "speed_up_yes", "timed_back"})
    {
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/" + std::string(step) + ".png", rgba, width, height)) << step;
        const ScreenRect title = ProbeRect(output, "AreaWalk", std::string(step) + "_title");
        EXPECT_GT(PixelsNear(rgba, width, height, title, 255, 255, 255, 40), 40u) << step << " " << line(std::string("rect ") + step);
    }
    probe("extras", ScreenRect{170, 190, 470, 250}, 240, 170, 40, 8000);  // the timed challenge's entry
    probe("extras", ScreenRect{170, 382, 470, 442}, 240, 170, 40, 8000);  // the maze's entry
    probe("timed", ScreenRect{120, 135, 600, 225}, 220, 170, 40, 15000);  // the first challenger, selected
    probe("challenge", ScreenRect{140, 480, 500, 680}, 230, 225, 210, 20000);
    probe("speed_up", ScreenRect{100, 350, 540, 520}, 230, 225, 210, 20000);
    probe("event", ScreenRect{200, 420, 440, 520}, 230, 225, 210, 10000);
    probe("maze_enter", ScreenRect{40, 252, 96, 308}, 210, 194, 156, 500);  // the entry cell, revealed
    probe("maze_enter", ScreenRect{112, 252, 168, 308}, 255, 230, 0, 300);  // the marker
    probe("maze", ScreenRect{112, 252, 168, 308}, 40, 44, 70, 2500);        // no floor yet: a hidden cell
    // The challenge list over the map: its first row (selected) and the
    // second; back on the map, the stage popup the list was opened from
    // closed with its opening (its light panel drew where the map shows).
    probe("challenges", ScreenRect{120, 180, 600, 235}, 220, 170, 40, 15000);
    probe("challenges", ScreenRect{120, 310, 600, 365}, 50, 70, 90, 15000);
    probe("challenges", ScreenRect{110, 785, 290, 835}, 240, 170, 40, 5000);           // the speed-up button, left of Details
    probe("challenges_speed_up", ScreenRect{100, 350, 540, 520}, 230, 225, 210, 20000); // its question
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/challenges_back.png", rgba, width, height));
    EXPECT_LT(PixelsNear(rgba, width, height, ScreenRect{140, 250, 500, 440}, 230, 225, 210, 30), 3000u) << "the stage popup's panel";
    // The figures' captions as the text table gives them, each light where
    // it stands: the timed challenge's columns above its rows, the maze's
    // floor and two counters above them, the challenge list's wait above it
    // and its rows' reward column.
    EXPECT_NE(std::string::npos, line("captions timed ").find("[RateHeader=Win rate / Battles|NumberHeader=Number|")) << line("captions timed ");
    EXPECT_NE(std::string::npos, line("captions maze_enter ").find("FloorCaption=Floor|FirstCaption=Battles|SecondCaption=Special battles"))
        << line("captions maze_enter ");
    EXPECT_NE(std::string::npos, line("captions challenges ").find("CountdownCaption=Next challenges in|RewardHeader=Reward")) << line("captions challenges ");
    probe("timed", ScreenRect{265, 96, 415, 118}, 217, 217, 230, 80);
    probe("timed", ScreenRect{460, 96, 540, 118}, 217, 217, 230, 30);
    probe("maze_enter", ScreenRect{85, 136, 155, 158}, 217, 217, 230, 30);
    probe("maze_enter", ScreenRect{270, 136, 370, 158}, 217, 217, 230, 40);
    probe("maze_enter", ScreenRect{440, 136, 600, 158}, 217, 217, 230, 60);
    probe("challenges", ScreenRect{225, 18, 415, 40}, 217, 217, 230, 80);
    // The chapter map's two figures named above them: the chapter's stars
    // and how much of it is done.
    EXPECT_NE(std::string::npos, line("captions campaign ").find("StarsCaption=Stars|PercentCaption=Done (%)")) << line("captions campaign ");
    probe("campaign", ScreenRect{130, 98, 210, 120}, 217, 217, 230, 30);
    probe("campaign", ScreenRect{420, 98, 520, 120}, 217, 217, 230, 40);
    probe("challenges", ScreenRect{480, 88, 560, 108}, 217, 217, 230, 30);
    // The special challenge's title starts right of its row's picture: the
    // strip between them, above the picture's top, holds no light text.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/challenges.png", rgba, width, height));
    EXPECT_LT(PixelsNear(rgba, width, height, ScreenRect{101, 122, 111, 144}, 255, 255, 255, 60), 3u) << "the title over the picture";
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/dialogue_ok.png", rgba, width, height));
    EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{140, 250, 500, 440}, 230, 225, 210, 30), 30000u) << "the stage popup's panel";
}

// The collection's albums, the materials and the rankings by taps from home
// in the playable world: home's features menu opens the card album and the
// item album, each showing the world's cards or items owned by the new
// player with their pictures and the rest locked; the main menu's card menu
// opens the material screen with the world's materials; the extras menu
// opens the ranking list of the world's opponents and players; back to home
// each time.
TEST(PlayerBattle, TheAlbumsTheMaterialsAndTheRankingListOpenByTapsFromHomeInThePlayableWorld)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    ASSERT_TRUE(world.Register("keeper", "pw-Keep-1"));
    // Home's features, hub and extras buttons along its first row; the
    // features menu's entries one below the other; the albums' and the
    // material screen's back buttons at the top left, the menus' at the
    // top left too; the card menu's Cards at the hub's top left, its
    // materials above evolve, its close at the top left; the extras menu's
    // rankings below the maze, the ranking list's back at its foot.
    const WalkTap taps[] = {{"features", 320, 280},    {"card_album", 320, 220}, {"card_album_back", 100, 50}, {"item_album", 320, 316},
                            {"item_album_back", 100, 50}, {"features_back", 70, 50}, {"hub", 110, 280},          {"card_menu", 170, 160},
                            {"materials", 320, 630},   {"materials_back", 100, 50}, {"card_menu_close", 70, 50}, {"hub_back", 70, 50},
                            {"extras", 530, 280},      {"rankings", 320, 508},   {"rankings_back", 70, 50},   {"extras_back", 70, 50}};
    const int count = sizeof(taps) / sizeof(taps[0]);
    const TapWalk walk = MakeTapWalk(taps, count, 1500, 150, "AreaWalk");
    std::string error;
    const std::string bundle = AreaWalkBundle(walk, "      readFlag = 1\n", "korva-albums-walk-", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string output = RunAreaWalk(world, "KORVA_WALK_PLAYER=\"keeper pw-Keep-1 Kira\" ", bundle, walk, 1500 + 150 * count + 200);
    ASSERT_NE(std::string::npos, output.find("AreaWalk done")) << output;
    auto line = [&](const std::string& start) { return ProbeLine(output, "AreaWalk", start); };
    ExpectEveryTapTaken(output, taps, count);
    // Where each tap leads.
    for (const std::string expected : {
             "after features top features title [Features] front []",
             "after card_album top album_of_the_card_templates_with_their_pictures title [Card books] front []",
             "after card_album_back top features title [Features] front []",
             "after item_album top album_of_the_gear_item_templates_with_their_icons title [Item books] front []",
             "after features_back top home title [(none)] front []",
             "after card_menu top a title [Cards] front []",
             "after materials top material title [(none)] front []",
             "after materials_back top a title [Cards] front []",
             "after card_menu_close top main_hub_of_screen_buttons title [Main menu] front []",
             "after hub_back top home title [(none)] front []",
             "after rankings top ranking_list title [Rankings] front []",
             "after rankings_back top extras_features title [Extras] front []",
             "after extras_back top home title [(none)] front []",
         })
        EXPECT_EQ(expected, line(expected.substr(0, expected.find(" top ") + 5))) << output;
    // What they show of the world: every card of the kit's table a cell,
    // the new player's four starter cards and its one item owned; the
    // world's four materials with their progress; the world's three
    // opponents ranked by their wins above the new player.
    for (const std::string expected : {
             "shows card_album card album cells 8 owned [104 103 102 101]",
             "shows item_album item album cells 9 owned [201]",
             "shows materials material rows 4 page [1/1] first [Stone Guard 2/10 | Gale Archer 9/10]",
             "shows rankings ranking list rows 1 Bo Lv.10 | 2 Cy Lv.11 | 3 Di Lv.12 | 4 Kira Lv.12",
         })
        EXPECT_EQ(expected, line(expected.substr(0, expected.find(' ', 6) + 1))) << output;

    // The pixel probes: the owned cards' white frames and the locked ones'
    // plain placeholders; the owned item's frame; the materials' names
    // light on their rows and their stars; the menus' new entries; the
    // ranking's title on its band and its first row, selected.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ExpectEveryShotShowsItsTitle(output, bundle, taps, count);
    const auto probe = [&](const char* step, const ScreenRect& rect, int red, int green, int blue, long least, long most) {
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/" + std::string(step) + ".png", rgba, width, height)) << step;
        const long found = long(PixelsNear(rgba, width, height, rect, red, green, blue, 30));
        EXPECT_GT(found, least) << step << " " << rect.left << "," << rect.top;
        EXPECT_LT(found, most) << step << " " << rect.left << "," << rect.top;
    };
    for (const ScreenRect owned : {ScreenRect{485, 110, 605, 250}, ScreenRect{35, 280, 155, 420}, ScreenRect{185, 280, 305, 420},
                                   ScreenRect{335, 280, 455, 420}})
        probe("card_album", owned, 255, 255, 255, 3000, 20000);
    for (const ScreenRect locked : {ScreenRect{35, 110, 155, 250}, ScreenRect{185, 110, 305, 250}, ScreenRect{335, 110, 455, 250}})
        probe("card_album", locked, 255, 255, 255, -1, 50);
    probe("item_album", ScreenRect{35, 110, 155, 250}, 255, 255, 255, 3000, 20000);
    probe("item_album", ScreenRect{185, 110, 305, 250}, 255, 255, 255, -1, 50);
    probe("materials", ScreenRect{200, 112, 360, 142}, 255, 255, 255, 40, 3000);  // Stone Guard
    probe("materials", ScreenRect{185, 165, 265, 195}, 255, 215, 0, 100, 3000);   // its three stars
    probe("materials", ScreenRect{185, 275, 285, 305}, 255, 215, 0, 150, 3000);   // Gale Archer's four
    probe("card_menu", ScreenRect{145, 595, 495, 665}, 240, 170, 40, 15000, 30000); // the materials entry
    probe("extras", ScreenRect{165, 475, 475, 540}, 240, 170, 40, 12000, 30000);  // the rankings entry
    probe("rankings", ScreenRect{20, 130, 620, 230}, 220, 170, 40, 25000, 70000); // Bo's row, selected
    probe("rankings", ScreenRect{130, 140, 210, 170}, 255, 255, 255, 40, 2000);   // its name
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/rankings.png", rgba, width, height));
    EXPECT_GT(PixelsNear(rgba, width, height, ProbeRect(output, "AreaWalk", "rankings_title"), 255, 255, 255, 40), 40u) << line("rect rankings");
    // The rows' figures named above their columns: the win rate over the
    // battles, and the rank.
    EXPECT_EQ("captions rankings [RateHeader=Win rate / Battles|NumberHeader=Rank]", line("captions rankings ")) << output;
    probe("rankings", ScreenRect{265, 96, 415, 118}, 217, 217, 230, 80, 3000);
    probe("rankings", ScreenRect{470, 96, 530, 118}, 217, 217, 230, 20, 3000);
}

// The event battle from home's extras menu by taps in the playable world,
// for a player above level 17 (the world's new player is level 12: the test
// raises a returning player's kept record): the event's state from the
// world, the join and the queue's polls until the fight the server plays
// and its result, the ranking tab and the event ranking of the world's
// players with the score that fight gave, and back to home.
TEST(PlayerBattle, TheEventBattleItsFightAndItsRankingOpenByTapsFromHomeForAPlayerAboveLevel17InThePlayableWorld)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    ASSERT_TRUE(world.Register("eventer", "pw-Event-1"));
    const std::string player = "KORVA_WALK_PLAYER=\"eventer pw-Event-1 Ezra\" ";
    // The event screen polls the world's queue two seconds apart in place of
    // its ten (the world's queue is ready at its second poll, whatever the
    // time between them).
    const auto walkBundle = [](const TapWalk& walk, std::string* error) {
        return AreaWalkBundle(walk, "      readFlag = 1\n      eventPollSeconds = 2\n", "korva-event-walk-", error);
    };
    // The player's first run makes its role and reaches home.
    std::string error, output;
    const std::string first = walkBundle(TapWalk{}, &error);
    ASSERT_FALSE(first.empty()) << error;
    RunPlayer(player + "KORVA_BUNDLE_PATH=" + first + " KORVA_HOME=" + first + "/home KORVA_DEPLOYMENT_FILE=" + world.Folder() +
                  "/deployment.json",
              "-frames 3000", &output);
    ASSERT_NE(std::string::npos, output.find("AreaWalk done")) << output;
    // Between the runs the player grows to level 18.
    size_t raised = 0;
    ASSERT_TRUE(world.Restart([&](const std::string& folder) {
        const std::string file = folder + "/game_server/players.json";
        std::string kept = ReadText(file);
        for (size_t at = kept.find("\"level\": 12"); at != std::string::npos; at = kept.find("\"level\": 12", at))
        {
            kept.replace(at, 11, "\"level\": 18");
            ++raised;
        }
        WriteTextFile(file, kept);
    })) << ReadText(world.Folder() + ".log");
    ASSERT_EQ(1u, raised);

    // Home's extras button; the menu's event entry; the event screen's join
    // button below its reward pages; the result popup's confirm; the ranking
    // tab and its page's ranking button; the ranking's back button at its
    // foot; the back buttons at the top left.
    const WalkTap taps[] = {{"extras", 530, 280},         {"event_open", 320, 316},  {"join", 320, 810},
                            {"event_result_ok", 320, 750}, {"ranking_tab", 430, 600}, {"ranking", 320, 680},
                            {"ranking_back", 70, 50},    {"event_speed_up", 320, 880}, {"event_speed_up_no", 210, 570},
                            {"event_back", 70, 50},        {"extras_back", 70, 50}};
    const int count = sizeof(taps) / sizeof(taps[0]);
    // The join waits two polls two seconds apart and the fight plays its
    // whole log before the result popup's tap; that tap comes once the
    // probe is ready for it, at the latest frame given here.
    const int beforeFight = 3, fightFrames = 4200;
    const TapWalk head = MakeTapWalk(taps, beforeFight, 1500, 150, "AreaWalk");
    const int afterFight = 1500 + 150 * (beforeFight - 1) + fightFrames;
    const TapWalk rest = MakeTapWalk(taps + beforeFight, count - beforeFight, afterFight, 150, "AreaWalk", beforeFight);
    const TapWalk walk{head.input + rest.input, head.frames + "," + rest.frames, head.points + ";" + rest.points, head.steps + "," + rest.steps};
    const std::string bundle = walkBundle(walk, &error);
    ASSERT_FALSE(bundle.empty()) << error;
    output = RunAreaWalk(world, player, bundle, walk, afterFight + 150 * (count - beforeFight) + 300);
    ASSERT_NE(std::string::npos, output.find("AreaWalk done")) << output;
    auto line = [&](const std::string& start) { return ProbeLine(output, "AreaWalk", start); };
    ExpectEveryTapTaken(output, taps, count);
    EXPECT_EQ("event poll delay 10 set 2", line("event poll delay ")) << "the kit screen's own delay, then the walk's";
    for (const std::string expected : {
             "after extras top extras_features title [Extras] front []",
             "after event_open top locked_feature_lv title [Event battle] front []",
             "after join top battle title [(none)] front [Result]",
             "after event_result_ok top locked_feature_lv title [Event battle] front []",
             "after ranking_tab top locked_feature_lv title [Event battle] front []",
             "after ranking top event_ranking title [Event ranking] front []",
             "after ranking_back top locked_feature_lv title [Event battle] front []",
             "after event_speed_up top locked_feature_lv title [Event battle] front [FinishNow]",
             "after event_speed_up_no top locked_feature_lv title [Event battle] front []",
             "after event_back top extras_features title [Extras] front []",
             "after extras_back top home title [(none)] front []",
         })
        EXPECT_EQ(expected, line(expected.substr(0, expected.find(" top ") + 5))) << output;
    // The world's event: its shared progress and the player's standing, the
    // fight after the second poll taking 100 off the progress, the ranking
    // page's face shown by its tab, and the world's one ranked player (this
    // one) with the fight's score.
    // The running event's mark: its green dot at its own size and its word.
    EXPECT_EQ("shows event_open event progress [700/1000] standing [1] polls 0 tabs off off mark [event_running 24x24 Event running]",
              line("shows event_open "))
        << output;
    EXPECT_EQ(0u, line("shows join ").find("shows join battle; card picture ")) << line("shows join ");
    EXPECT_NE(std::string::npos, line("shows join ").find("; speed button off picture speed_1 timeScale 1; result coins [30]")) << line("shows join ");
    EXPECT_EQ("shows event_result_ok event progress [600/1000] standing [1] polls 2 tabs off off mark [event_running 24x24 Event running]",
              line("shows event_result_ok "))
        << output;
    EXPECT_EQ("shows ranking_tab event progress [600/1000] standing [1] polls 2 tabs off on mark [event_running 24x24 Event running]",
              line("shows ranking_tab "))
        << output;
    EXPECT_EQ("shows ranking ranking rows 1 Ezra Lv.18 100", line("shows ranking ")) << output;
    // The queue's speed-up asks its price in gems; no leaves the wait.
    EXPECT_NE(std::string::npos, line("shows event_speed_up ").find("question [Finish now for ")) << line("shows event_speed_up ");
    // The fight's 30 coins join the record's coins, the balance home shows,
    // and the world keeps the same figure.
    const auto coinsAt = [&](const std::string& step) {
        int gems = -1, coins = -1;
        std::sscanf(line("record " + step + " ").c_str(), ("record " + step + " gems %d coins %d").c_str(), &gems, &coins);
        return coins;
    };
    const int coins = coinsAt("event_open");
    ASSERT_GE(coins, 0) << line("record event_open ");
    EXPECT_EQ(coins + 30, coinsAt("event_result_ok")) << line("record event_result_ok ");
    std::string shop;
    for (const auto& kept : std::filesystem::directory_iterator(world.Folder() + "/game_server/players"))
        shop += ReadText(kept.path().string() + "/shop_state.json");
    PlatformJson balances;
    ASSERT_TRUE(PlatformJson::Parse(shop, &balances) && balances.Find("balances") && balances.Find("balances")->Find("coins")) << shop;
    EXPECT_EQ(std::to_string(coins + 30), balances.Find("balances")->Find("coins")->text) << shop;

    // The pixel probes: the event's title and progress bar, the result on
    // its light panel, the ranking's row.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ExpectEveryShotShowsItsTitle(output, bundle, taps, count);
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/event_open.png", rgba, width, height));
    EXPECT_GT(PixelsNear(rgba, width, height, ProbeRect(output, "AreaWalk", "event_open_title"), 255, 255, 255, 40), 40u) << line("rect event_open");
    // The bar starts at its left end, inside the screen, and 700 of 1000
    // fill 280 of its 400 pixels.
    EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{125, 170, 355, 190}, 230, 80, 60, 40), 4000u) << "the progress bar";
    EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{385, 170, 398, 190}, 230, 80, 60, 40), 200u) << "the progress bar's end";
    EXPECT_LT(PixelsNear(rgba, width, height, ScreenRect{0, 170, 115, 190}, 230, 80, 60, 40), 20u) << "the bar left of its start";
    EXPECT_LT(PixelsNear(rgba, width, height, ScreenRect{405, 170, 480, 190}, 230, 80, 60, 40), 20u) << "the bar past its share";
    EXPECT_GT(PixelsNear(rgba, width, height, ProbeRect(output, "AreaWalk", "event_open_event_mark"), 70, 200, 90, 40), 200u)
        << line("rect event_open_event_mark");
    // The reward page's title reads clear between the tabs and the page's
    // icons: its letters light, no icon under them, the icon below.
    EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{270, 626, 370, 652}, 255, 255, 255, 60), 40u) << "the page title";
    EXPECT_LT(PixelsNear(rgba, width, height, ScreenRect{280, 626, 360, 652}, 60, 160, 230, 20), 50u) << "an icon under the page title";
    EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{280, 660, 360, 730}, 60, 160, 230, 20), 2000u) << "the page's second icon, the card's art";
    // The captions of the four numbers, light at their left.
    for (int top : {218, 268, 318, 368})
        EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{40, top, 200, top + 24}, 217, 217, 230, 40), 30u) << "the caption at " << top;
    // The queue's speed-up button below the join button.
    EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{230, 860, 410, 900}, 240, 170, 40, 30), 3000u) << "the speed-up button";
    // The bar shorter after the fight took its share of the progress.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/event_result_ok.png", rgba, width, height));
    EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{125, 170, 355, 190}, 230, 80, 60, 40), 4000u) << "the progress bar";
    EXPECT_LT(PixelsNear(rgba, width, height, ScreenRect{385, 170, 398, 190}, 230, 80, 60, 40), 20u) << "the progress bar's end";
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/join.png", rgba, width, height));
    EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{140, 480, 500, 680}, 230, 225, 210, 30), 20000u) << "the result";
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/ranking.png", rgba, width, height));
    EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{90, 122, 460, 178}, 50, 70, 90, 30), 10000u) << "the ranking's row";
    EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{170, 122, 260, 178}, 255, 255, 255, 60), 60u) << "the row's name";
    // The ranking's title, light on its band above the rows.
    EXPECT_GT(PixelsNear(rgba, width, height, ProbeRect(output, "AreaWalk", "ranking_title"), 255, 255, 255, 40), 40u) << line("rect ranking");
    EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{0, 12, 640, 88}, 24, 32, 64, 12), 20000u) << "the title band";
    // The ranking page's title alone where the reward page's was: its
    // letters cover about as much as the reward page's title did (the two
    // drawn over each other covered about half as much again).
    const ScreenRect pageTitle{250, 624, 390, 652};
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/event_open.png", rgba, width, height));
    const size_t rewardsTitle = PixelsNear(rgba, width, height, pageTitle, 255, 255, 255, 60);
    for (const char* step : {"ranking_tab", "ranking_back"})
    {
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/" + std::string(step) + ".png", rgba, width, height));
        const size_t rankingTitle = PixelsNear(rgba, width, height, pageTitle, 255, 255, 255, 60);
        EXPECT_GT(rankingTitle, 40u) << step;
        EXPECT_LT(rankingTitle * 10, rewardsTitle * 13) << step << " " << rankingTitle << " against " << rewardsTitle;
    }
}

// A player with a top-up level in the playable world (the test tops up a
// returning player's kept shop between runs, as ten gems from the store
// would): the world's record names privilege 1, so the timed challenge sells
// a try (its question, the gems, the count raised) and the challenge's
// battle shows its speed button, which a tap takes from speed 1 to 2 (time
// scale 1.5); the numbers of the challenge screen are captioned.
TEST(PlayerBattle, APlayerWithATopUpLevelBuysATryAndTurnsTheBattlesSpeedByTapsInThePlayableWorld)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    ASSERT_TRUE(world.Register("payer", "pw-Payer-1"));
    const std::string player = "KORVA_WALK_PLAYER=\"payer pw-Payer-1 Pia\" ";
    const auto walkBundle = [](const TapWalk& walk, std::string* error) { return AreaWalkBundle(walk, "      readFlag = 1\n", "korva-payer-walk-", error); };
    std::string error, output;
    const std::string first = walkBundle(TapWalk{}, &error);
    ASSERT_FALSE(first.empty()) << error;
    RunPlayer(player + "KORVA_BUNDLE_PATH=" + first + " KORVA_HOME=" + first + "/home KORVA_DEPLOYMENT_FILE=" + world.Folder() +
                  "/deployment.json",
              "-frames 3000", &output);
    ASSERT_NE(std::string::npos, output.find("AreaWalk done")) << output;
    // Between the runs the player's shop counts ten gems topped up: top-up
    // level 1.
    ASSERT_TRUE(world.Restart([&](const std::string& folder) {
        const std::string peers = std::string(KORVA_SOURCE_DIR) + "/Tools/Peers";
        const std::string script =
            "import glob, sys; sys.path.insert(0, '" + peers + "'); import world, game_shops, peerlib\n"
            "p = peerlib.load_protocol('" + KORVA_PROTOCOL_JSON + "')\n"
            "scenario = world.world_scenario('" + std::string(KORVA_SOURCE_DIR) + "/Tools/DataBuilder/GameContent', p)\n"
            "players = glob.glob('" + folder + "/game_server/players/*/')\n"
            "assert len(players) == 1, players\n"
            "shops = game_shops.Shops(p, scenario, players[0])\n"
            "shops.state['topped_up'] = 10\n"
            "shops.save()\n";
        WriteTextFile(folder + ".topup.py", script);
        EXPECT_EQ(0, std::system((std::string(KORVA_PYTHON) + " " + folder + ".topup.py").c_str())) << script;
    })) << ReadText(world.Folder() + ".log");

    // Home's extras button; the menu's timed challenge; its buy button at
    // the lower right and the question's yes; its challenge button; the
    // battle's speed button at the left of the buttons' row under the
    // play row; the result's confirm; back at the top left.
    const WalkTap taps[] = {{"extras", 530, 280},          {"timed", 320, 220},        {"buy", 530, 860},
                            {"buy_yes", 430, 570},         {"challenge_fight", 150, 884}, {"speed_button", 120, 705},
                            {"challenge_ok", 320, 750},    {"timed_back", 70, 50}};
    const int count = sizeof(taps) / sizeof(taps[0]);
    const int beforeResult = 6, battleFrames = 2400;
    const TapWalk head = MakeTapWalk(taps, beforeResult, 1500, 150, "AreaWalk");
    const int afterBattle = 1500 + 150 * (beforeResult - 2) + battleFrames;
    const TapWalk rest = MakeTapWalk(taps + beforeResult, count - beforeResult, afterBattle, 150, "AreaWalk", beforeResult);
    const TapWalk walk{head.input + rest.input, head.frames + "," + rest.frames, head.points + ";" + rest.points, head.steps + "," + rest.steps};
    const std::string bundle = walkBundle(walk, &error);
    ASSERT_FALSE(bundle.empty()) << error;
    output = RunAreaWalk(world, player, bundle, walk, afterBattle + 150 * (count - beforeResult) + 300);
    ASSERT_NE(std::string::npos, output.find("AreaWalk done")) << output;
    auto line = [&](const std::string& start) { return ProbeLine(output, "AreaWalk", start); };
    ExpectEveryTapTaken(output, taps, count);
    for (const std::string expected : {
             "after buy top first title [Timed challenge] front [BuyConfirm]",
             "after buy_yes top first title [Timed challenge] front []",
             "after challenge_fight top battle title [(none)] front []",
             "after challenge_ok top first title [Timed challenge] front []",
         })
        EXPECT_EQ(expected, line(expected.substr(0, expected.find(" top ") + 5))) << output;
    // The try bought for the world's price (the question names it) raises
    // the three tries to four; the battle's speed button shows speed 1, and
    // its tap speed 2 at time scale 1.5; the battle spends the try.
    EXPECT_NE(std::string::npos, line("shows timed ").find("count [3]")) << line("shows timed ");
    EXPECT_NE(std::string::npos, line("shows buy ").find("question [Buy one more challenge for 20 gems?]")) << line("shows buy ");
    EXPECT_NE(std::string::npos, line("shows buy_yes ").find("count [4]")) << line("shows buy_yes ");
    // The cards show their pictures, the card art of their templates (32 by
    // 32; a placeholder is 48 by 64), and no names: the battle shows card
    // names only in the one locale the registry names.
    EXPECT_NE(std::string::npos, line("shows challenge_fight ").find("battle; card picture 101 32x32 names []; speed button on picture speed_1 timeScale 1"))
        << line("shows challenge_fight ");
    EXPECT_NE(std::string::npos, line("shows speed_button ").find("speed button on picture speed_2 timeScale 1.5")) << line("shows speed_button ");
    EXPECT_NE(std::string::npos, line("shows challenge_ok ").find("cooldown running count [3]")) << line("shows challenge_ok ");
    // The record's one gems and coins balances, the ones home shows: the
    // bought try takes its 20 gems, the won challenge adds its 30 coins, and
    // the world keeps the same figures.
    const auto figure = [&](const std::string& step, const std::string& name) {
        int gems = -1, coins = -1;
        std::sscanf(line("record " + step + " ").c_str(), ("record " + step + " gems %d coins %d").c_str(), &gems, &coins);
        return name == "gems" ? gems : coins;
    };
    const int gems = figure("timed", "gems"), coins = figure("timed", "coins");
    ASSERT_GE(gems, 20) << line("record timed ");
    EXPECT_EQ(gems - 20, figure("buy_yes", "gems")) << line("record buy_yes ");
    EXPECT_EQ(coins, figure("buy_yes", "coins")) << line("record buy_yes ");
    EXPECT_EQ(gems - 20, figure("challenge_ok", "gems")) << line("record challenge_ok ");
    EXPECT_EQ(coins + 30, figure("challenge_ok", "coins")) << line("record challenge_ok ");
    std::string shop;
    for (const auto& kept : std::filesystem::directory_iterator(world.Folder() + "/game_server/players"))
        shop += ReadText(kept.path().string() + "/shop_state.json");
    PlatformJson balances;
    ASSERT_TRUE(PlatformJson::Parse(shop, &balances) && balances.Find("balances") && balances.Find("balances")->Find("gems")) << shop;
    EXPECT_EQ(std::to_string(gems - 20), balances.Find("balances")->Find("gems")->text) << shop;
    EXPECT_EQ(std::to_string(coins + 30), balances.Find("balances")->Find("coins")->text) << shop;

    // The pixel probes: the speed's digit dark on its button, before and
    // after the tap; the captions light over the challenge screen's numbers.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    for (const char* step : {"challenge_fight", "speed_button"})
    {
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/" + std::string(step) + ".png", rgba, width, height)) << step;
        EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{144, 689, 170, 721}, 60, 24, 4, 40), 20u) << step << ": the speed's digit";
        EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{60, 687, 180, 723}, 240, 170, 40, 30), 1000u) << step << ": the button";
    }
    // The first card of the player's hand shows its template's art (red in
    // a white frame), not the grey placeholder.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/speed_button.png", rgba, width, height));
    EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{56, 790, 84, 814}, 220, 70, 40, 30), 200u) << "the card's picture";
    EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{50, 784, 90, 820}, 255, 255, 255, 20), 100u) << "the picture's frame";
    EXPECT_LT(PixelsNear(rgba, width, height, ScreenRect{50, 784, 90, 820}, 120, 120, 130, 12), 50u) << "a placeholder picture";
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/buy_yes.png", rgba, width, height));
    for (const ScreenRect& caption : {ScreenRect{40, 740, 200, 766}, ScreenRect{440, 740, 600, 766}, ScreenRect{160, 688, 480, 714}})
        EXPECT_GT(PixelsNear(rgba, width, height, caption, 217, 217, 230, 40), 30u) << caption.left << "," << caption.top << ": a caption";
}

// A returning player who has won the first of the first stage's three steps
// (the test gives the kept campaign that step between runs) runs the stage
// several times from its popup in the playable world: the world answers the
// runs with the record member, the stage record opens over the map with the
// world's battle records, and back leads to the map.
TEST(PlayerBattle, SeveralRunsOfAStageOpenTheStageRecordByTapsInThePlayableWorld)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    ASSERT_TRUE(world.Register("runner", "pw-Runner-1"));
    const std::string player = "KORVA_WALK_PLAYER=\"runner pw-Runner-1 Rhea\" ";
    const auto walkBundle = [](const TapWalk& walk, std::string* error) { return AreaWalkBundle(walk, "", "korva-runner-walk-", error); };
    // Between the runs the player's campaign holds the first stage's first
    // step won.
    std::string error, output;
    ASSERT_TRUE(ReturnWithTheFirstStagesFirstStepWon(world, player, walkBundle, ""));

    // Home's campaign button; the first stage (its dialogue came with its
    // first battle); the stage popup's several-runs button at its lower
    // left; the confirm of each run's reward notice below its middle; the
    // record's back button at the top left.
    const WalkTap taps[] = {{"campaign", 530, 478},     {"stage", 140, 580},        {"run_many", 200, 730}, {"run_notice_1", 320, 600},
                            {"run_notice_2", 320, 600}, {"run_notice_3", 320, 600}, {"record_back", 70, 50}};
    const int count = sizeof(taps) / sizeof(taps[0]);
    const TapWalk walk = MakeTapWalk(taps, count, 1500, 150, "AreaWalk");
    const std::string bundle = walkBundle(walk, &error);
    ASSERT_FALSE(bundle.empty()) << error;
    output = RunAreaWalk(world, player, bundle, walk, 1500 + 150 * count + 300);
    ASSERT_NE(std::string::npos, output.find("AreaWalk done")) << output;
    auto line = [&](const std::string& start) { return ProbeLine(output, "AreaWalk", start); };
    ExpectEveryTapTaken(output, taps, count);
    // The record opens with the three runs' reward notices in front; each
    // confirm closes one.
    EXPECT_EQ("after run_many top stage_record title [Battle records] front [NoticeWindow,NoticeWindow,NoticeWindow]", line("after run_many "))
        << output;
    EXPECT_EQ("after run_notice_3 top stage_record title [Battle records] front []", line("after run_notice_3 ")) << output;
    EXPECT_EQ("after record_back top campaign_chapter_board title [(none)] front []", line("after record_back ")) << output;
    // The world's records: three rows.
    EXPECT_NE(std::string::npos, line("shows run_notice_3 ").find("records 3")) << line("shows run_notice_3 ");
    // The pixel probes: the record's title light on its band, its first
    // row.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/run_notice_3.png", rgba, width, height));
    EXPECT_GT(PixelsNear(rgba, width, height, ProbeRect(output, "AreaWalk", "run_notice_3_title"), 255, 255, 255, 40), 40u) << line("rect run_notice_3");
    EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{120, 135, 440, 225}, 50, 70, 90, 30), 8000u) << "the first record's row";
}

// One run of a stage that leaves the player too little energy for another,
// by taps in the playable world: the world's answer carries the follow-up,
// and the game opens the follow-up screen, the world's opponents, behind the
// run's reward notices; back to the chapter map.
TEST(PlayerBattle, OneRunThatLeavesTooLittleEnergyOpensTheFollowUpOpponentsByTapsInThePlayableWorld)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    ASSERT_TRUE(world.Register("lastrun", "pw-Last-1"));
    const std::string player = "KORVA_WALK_PLAYER=\"lastrun pw-Last-1 Lena\" ";
    const auto walkBundle = [](const TapWalk& walk, std::string* error) { return AreaWalkBundle(walk, "", "korva-follow-up-walk-", error); };
    // Between the runs the player's campaign holds the first stage's first
    // step won, and its record (whose energy the stages charge) 4 energy:
    // one run (3) leaves 1, too little for another.
    std::string error, output;
    ASSERT_TRUE(ReturnWithTheFirstStagesFirstStepWon(world, player, walkBundle,
                                                     "book = os.path.join(os.path.dirname(os.path.dirname(players[0].rstrip('/'))), 'players.json')\n"
                                                     "accounts = json.load(open(book))\n"
                                                     "accounts['lastrun']['record']['energy'] = 4\n"
                                                     "json.dump(accounts, open(book, 'w'))\n"));

    // Home's campaign button; the first stage; the stage popup's one-run
    // button at its lower right; the confirm of each reward notice below
    // its middle; the opponents' back button at the top left.
    const WalkTap taps[] = {{"campaign", 530, 478},      {"stage", 140, 580},         {"run_once", 440, 640},
                            {"run_once_notice_1", 320, 600}, {"run_once_notice_2", 320, 600}, {"follow_up_back", 70, 50}};
    const int count = sizeof(taps) / sizeof(taps[0]);
    const TapWalk walk = MakeTapWalk(taps, count, 1500, 150, "AreaWalk");
    const std::string bundle = walkBundle(walk, &error);
    ASSERT_FALSE(bundle.empty()) << error;
    output = RunAreaWalk(world, player, bundle, walk, 1500 + 150 * count + 300);
    ASSERT_NE(std::string::npos, output.find("AreaWalk done")) << output;
    auto line = [&](const std::string& start) { return ProbeLine(output, "AreaWalk", start); };
    ExpectEveryTapTaken(output, taps, count);
    // The run's two reward notices in front of the follow-up screen, the
    // world's three opponents on it; each confirm closes one notice, and the
    // back button leaves for the map.
    EXPECT_EQ("after run_once top stage_follow_up title [Opponents] front [NoticeWindow,NoticeWindow]", line("after run_once ")) << output;
    EXPECT_EQ("after run_once_notice_2 top stage_follow_up title [Opponents] front []", line("after run_once_notice_2 ")) << output;
    EXPECT_EQ("after follow_up_back top campaign_chapter_board title [(none)] front []", line("after follow_up_back ")) << output;
    EXPECT_NE(std::string::npos, line("shows run_once_notice_2 ").find("opponents 3")) << line("shows run_once_notice_2 ");
    // The world's answer carried the follow-up: the one run left 1 energy.
    const std::string requests = ReadText(world.Folder() + "/game_server/requests.jsonl");
    EXPECT_NE(std::string::npos, requests.find("\"StageRun\"")) << requests;
    // The run's answer carries the world's balances: the record takes the
    // gems and the coins each under its own member, the figures the world
    // keeps (and home shows), not the coins in place of the gems.
    std::string shop;
    for (const auto& kept : std::filesystem::directory_iterator(world.Folder() + "/game_server/players"))
        shop += ReadText(kept.path().string() + "/shop_state.json");
    PlatformJson balances;
    ASSERT_TRUE(PlatformJson::Parse(shop, &balances) && balances.Find("balances") && balances.Find("balances")->Find("gems")) << shop;
    EXPECT_EQ("record run_once gems " + balances.Find("balances")->Find("gems")->text + " coins " + balances.Find("balances")->Find("coins")->text,
              line("record run_once ")) << shop;
    // The pixel probes: the follow-up's title light on its band, its first
    // opponent's row.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/run_once_notice_2.png", rgba, width, height));
    EXPECT_GT(PixelsNear(rgba, width, height, ProbeRect(output, "AreaWalk", "run_once_notice_2_title"), 255, 255, 255, 40), 40u)
        << line("rect run_once_notice_2");
    EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{20, 130, 620, 230}, 220, 170, 40, 30), 25000u) << "the first opponent's row, selected";
}

// A stage's opponents by taps in the playable world: the stage popup's
// opponents button lists the world's players for the stage, and a tap on
// the first starts a mode-3 battle against that player, which the world
// plays alone; the player's identifier goes as a field, not as a path.
TEST(PlayerBattle, AStagesOpponentEntryStartsAMode3BattleAgainstItsPlayerByTapsInThePlayableWorld)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    ASSERT_TRUE(world.Register("rival", "pw-Rival-1"));
    const std::string player = "KORVA_WALK_PLAYER=\"rival pw-Rival-1 Rhea\" ";
    const auto walkBundle = [](const TapWalk& walk, std::string* error) { return AreaWalkBundle(walk, "", "korva-stage-opponents-walk-", error); };
    std::string error, output;
    ASSERT_TRUE(ReturnWithTheFirstStagesFirstStepWon(world, player, walkBundle, ""));

    // Home's campaign button; the first stage; the popup's opponents button
    // at its lower right; the first opponent's row below the top.
    const WalkTap taps[] = {{"campaign", 530, 478}, {"stage", 140, 580}, {"stage_opponents", 440, 730}, {"stage_opponent", 320, 180}};
    const int count = sizeof(taps) / sizeof(taps[0]);
    const TapWalk walk = MakeTapWalk(taps, count, 1500, 150, "AreaWalk");
    const std::string bundle = walkBundle(walk, &error);
    ASSERT_FALSE(bundle.empty()) << error;
    output = RunAreaWalk(world, player, bundle, walk, 1500 + 150 * count + 300);
    ASSERT_NE(std::string::npos, output.find("AreaWalk done")) << output;
    auto line = [&](const std::string& start) { return ProbeLine(output, "AreaWalk", start); };
    ExpectEveryTapTaken(output, taps, count);
    EXPECT_EQ(0u, line("after stage_opponents ").find("after stage_opponents top stage_opponents ")) << output;
    // The list's rows come from the screen's request for the stage, which
    // the popup's button makes: the world's two players, each with the
    // mode icons of the stage's one star (mode 1, two icons).
    EXPECT_NE(std::string::npos, line("shows stage_opponents ").find("stage opponents 2 [Bo Lv.12 icons 2 | Cy Lv.14 icons 2]"))
        << line("shows stage_opponents ");
    {
        // The pixel probes: the first row's name drawn on its band and its
        // two yellow mode icons.
        std::vector<uint8_t> rgba;
        unsigned width = 0, height = 0;
        ASSERT_TRUE(ReadPng(bundle + "/home/Documents/stage_opponents.png", rgba, width, height));
        const ScreenRect name = ProbeRect(output, "AreaWalk", "stage_opponents_first_opponent_name");
        EXPECT_GT(StandingPixels(rgba, width, height, name), 20) << line("rect stage_opponents_first_opponent_name");
        EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{355, 160, 445, 200}, 255, 210, 0, 60), 300u) << "the first row's mode icons";
    }
    EXPECT_EQ(0u, line("after stage_opponent ").find("after stage_opponent top battle ")) << output;
    EXPECT_EQ("battle stage_opponent mode 3", line("battle stage_opponent ")) << output;
    // The world was asked for the mode-3 battle with the first opponent's
    // identifier as its target field.
    const std::string requests = ReadText(world.Folder() + "/game_server/requests.jsonl");
    std::string asked;
    for (size_t at = 0, end; at < requests.size(); at = end + 1)
    {
        end = requests.find('\n', at);
        if (end == std::string::npos)
            end = requests.size();
        const std::string request = requests.substr(at, end - at);
        if (request.find("\"FightMode3\"") != std::string::npos)
            asked += request;
    }
    EXPECT_NE(std::string::npos, asked.find("[\"target\", \"u1\"]")) << asked;
    EXPECT_EQ(std::string::npos, requests.find("\"FightMode7\"")) << "no mode-7 battle";
}

// A stage's first win that gives a card above four stars, by taps in the
// playable world: a returning player who has won the first stage's first
// step fights the second stage, whose first win the world pays with the
// kit's five-star "Dawn Cleric" beside its plain card; once the result's
// notices are confirmed the featured card comes over the chapter map with
// the card's name, its five stars and its picture, and its OK closes it.
// Back home, the collection of the lineup screen lists both won cards
// among the player's own.
TEST(PlayerBattle, AStagesFirstWinThatGivesAFiveStarCardShowsTheFeaturedCardByTapsInThePlayableWorld)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    ASSERT_TRUE(world.Register("lucky", "pw-Lucky-1"));
    const std::string player = "KORVA_WALK_PLAYER=\"lucky pw-Lucky-1 Lina\" ";
    const auto walkBundle = [](const TapWalk& walk, std::string* error) { return AreaWalkBundle(walk, "", "korva-featured-walk-", error); };
    std::string error, output;
    ASSERT_TRUE(ReturnWithTheFirstStagesFirstStepWon(world, player, walkBundle, ""));

    // Home's campaign button; the second stage's node above the first, right of it;
    // the stage popup's fight button at its lower left; the result's OK;
    // the confirm of each reward notice below its middle; the featured
    // card's OK below its card; the map's back at its top left, home's
    // cards and the lineup screen's edit button.
    const WalkTap taps[] = {{"campaign", 530, 478},        {"stage", 320, 470},       {"fight", 200, 640},
                            {"result_ok", 320, 750},       {"card_notice", 320, 600}, {"closing", 320, 600},
                            {"featured_notice", 580, 480}, {"featured_ok", 320, 580}, {"map_back", 70, 50},
                            {"cards", 320, 412},           {"edit_cards", 120, 680}};
    const int count = sizeof(taps) / sizeof(taps[0]);
    const TapWalk walk = MakeTapWalk(taps, count, 1500, 150, "AreaWalk");
    const std::string bundle = walkBundle(walk, &error);
    ASSERT_FALSE(bundle.empty()) << error;
    output = RunAreaWalk(world, player, bundle, walk, 1500 + 150 * count + 300);
    ASSERT_NE(std::string::npos, output.find("AreaWalk done")) << output;
    auto line = [&](const std::string& start) { return ProbeLine(output, "AreaWalk", start); };
    ExpectEveryTapTaken(output, taps, count);
    // The result's two card notices over the map, then the featured card
    // alone in front; its OK leaves the map.
    EXPECT_EQ("after result_ok top campaign_chapter_board title [(none)] front [NoticeWindow,NoticeWindow]", line("after result_ok ")) << output;
    EXPECT_EQ("after featured_notice top campaign_chapter_board title [(none)] front [featured_card]", line("after featured_notice ")) << output;
    EXPECT_EQ("after featured_ok top campaign_chapter_board title [(none)] front []", line("after featured_ok ")) << output;
    // The card the world gave: its name from the card table, its five stars
    // and its picture from the kit's icons (32 by 32).
    // Its type named as its detail names it, and its value, attack and
    // rank from the card table, each after its caption.
    EXPECT_NE(std::string::npos, line("shows featured_notice ").find("featured [Card info] card 105 [Dawn Cleric] stars 5 picture 32x32 type [Other] "
                                                                     "Value [500] Attack [140] Rank [5]"))
        << line("shows featured_notice ");
    EXPECT_EQ(std::string::npos, line("shows card_notice ").find("featured ")) << "not before the notices are gone";
    // The stage's first win plays its closing dialogue once the notices
    // are gone, before the featured card: the kit's line, in the player's
    // language, with its speaker's name; its tap goes on to the card.
    EXPECT_NE(std::string::npos, line("shows closing ").find("story [Ann: A cleric joins our ranks!]")) << line("shows closing ");
    EXPECT_EQ(std::string::npos, line("shows closing ").find("featured ")) << "the card waits for the dialogue";
    EXPECT_EQ(std::string::npos, line("shows featured_notice ").find("story [")) << "the dialogue closed";
    // The pixel probes: the card's picture (its purple art) in its frame,
    // the heading and the name drawn over the panel's fill, the five stars
    // in their row.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/closing.png", rgba, width, height));
    EXPECT_GT(StandingPixels(rgba, width, height, ProbeRect(output, "AreaWalk", "closing_story_line")), 100) << line("rect closing_story_line");
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/featured_notice.png", rgba, width, height));
    const ScreenRect picture = ProbeRect(output, "AreaWalk", "featured_notice_featured_picture");
    EXPECT_GT(PixelsNear(rgba, width, height, MiddleHalf(picture), 150, 90, 200, 30), 1500u) << line("rect featured_notice_featured_picture");
    EXPECT_GT(StandingPixels(rgba, width, height, ScreenRect{250, 364, 390, 392}), 40) << "the heading";
    EXPECT_GT(StandingPixels(rgba, width, height, ScreenRect{220, 395, 420, 435}), 100) << "the card's name";
    EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{265, 510, 375, 532}, 255, 210, 0, 60), 150u) << "the five stars";
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/featured_ok.png", rgba, width, height));
    EXPECT_LT(PixelsNear(rgba, width, height, MiddleHalf(picture), 150, 90, 200, 30), 50u) << "the featured card closed";

    // The world kept both won cards: the collection, asked for when it
    // opens, lists the five starter cards and the two new ones, the won
    // "Dawn Cleric" under its own id beside the starter's, its name drawn.
    EXPECT_EQ("after map_back top home title [(none)] front []", line("after map_back ")) << output;
    EXPECT_EQ("after edit_cards top collection title [(none)] front []", line("after edit_cards ")) << output;
    const std::string shown = line("shows edit_cards ");
    EXPECT_NE(std::string::npos, shown.find("collection items 7;")) << shown;
    EXPECT_NE(std::string::npos, shown.find("105 Dawn Cleric")) << shown;
    EXPECT_NE(std::string::npos, shown.find("c7 Dawn Cleric")) << shown;
    EXPECT_NE(std::string::npos, shown.find("c6 Fire Knight")) << shown;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/edit_cards.png", rgba, width, height));
    const ScreenRect wonName = ProbeRect(output, "AreaWalk", "edit_cards_card_c7_name");
    EXPECT_GT(StandingPixels(rgba, width, height, wonName), 40) << line("rect edit_cards_card_c7_name");
}

// A further lineup bought by taps in the playable world by the world's own
// level-35 player (its password drawn at the world's start): home's cards
// open the lineup screen, whose last position offers the purchase at the
// world's price; the question names it, yes buys it at the world, which
// takes it from the player's gems, and the screen shows the further
// position.
TEST(PlayerBattle, TheWorldsLevel35PlayerBuysAFurtherLineupByTapsForItsGems)
{
    TestWorld world;
    ASSERT_TRUE(world.Started()) << ReadText(world.Folder() + ".log");
    const std::string password = world.VeteranPassword("captain");
    ASSERT_FALSE(password.empty());
    // Home's cards button; the lineup screen's next button thrice to its
    // last position; its buy button at its foot; the question's yes at its
    // lower right; the lineup screen's back at the top left.
    const WalkTap taps[] = {{"cards", 320, 412},     {"next_1", 550, 780},         {"next_2", 550, 780}, {"next_3", 550, 780},
                            {"buy_lineup", 320, 860}, {"buy_lineup_yes", 420, 550}, {"lineup_back", 100, 50}};
    const int count = sizeof(taps) / sizeof(taps[0]);
    const TapWalk walk = MakeTapWalk(taps, count, 1500, 150, "AreaWalk");
    std::string error;
    const std::string bundle = AreaWalkBundle(walk, "      lineupBuy = 1\n", "korva-lineup-buy-walk-", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string output = RunAreaWalk(world, "KORVA_WALK_PLAYER=\"captain " + password + " Corin\" ", bundle, walk, 1500 + 150 * count + 200);
    ASSERT_NE(std::string::npos, output.find("AreaWalk done")) << output;
    auto line = [&](const std::string& start) { return ProbeLine(output, "AreaWalk", start); };
    ExpectEveryTapTaken(output, taps, count);
    // The level-35 player's four positions, the buy button on the last
    // (empty) one only; the question names the world's price; the purchase
    // takes it from the 500 gems and adds a fifth position.
    for (const char* step : {"cards", "next_1", "next_2", "next_3", "buy_lineup", "buy_lineup_yes"})
        EXPECT_EQ(0u, line("after " + std::string(step) + " ").find("after " + std::string(step) + " top my_lineups title ")) << output;
    EXPECT_NE(std::string::npos, line("after buy_lineup ").find(" front [LineupBuy]")) << line("after buy_lineup ");
    EXPECT_NE(std::string::npos, line("after buy_lineup_yes ").find(" front []")) << line("after buy_lineup_yes ");
    EXPECT_EQ("after lineup_back top home title [(none)] front []", line("after lineup_back ")) << output;
    for (const std::string expected : {
             "shows cards lineup cards 3; positions 4 buy off gems 500",
             "shows next_2 lineup cards 0; positions 4 buy off gems 500",
             "shows next_3 lineup cards 0; positions 4 buy on gems 500",
             "shows buy_lineup lineup cards 0; positions 4 buy on gems 500; question [Buy a lineup slot for 80?]",
             "shows buy_lineup_yes lineup cards 0; positions 5 buy off gems 420",
         })
        EXPECT_EQ(expected, line(expected.substr(0, expected.find(' ', 6) + 1))) << output;
    // The world kept the purchase: the player's gems and its lineups.
    std::string shop, lineups;
    for (const auto& kept : std::filesystem::directory_iterator(world.Folder() + "/game_server/players"))
    {
        shop += ReadText(kept.path().string() + "/shop_state.json");
        lineups += ReadText(kept.path().string() + "/lineups.json");
    }
    PlatformJson balances, bought;
    ASSERT_TRUE(PlatformJson::Parse(shop, &balances) && balances.Find("balances") && balances.Find("balances")->Find("gems")) << shop;
    EXPECT_EQ("420", balances.Find("balances")->Find("gems")->text) << shop;
    ASSERT_TRUE(PlatformJson::Parse(lineups, &bought) && bought.Find("data") && bought.Find("data")->Find("extra_lineups")) << lineups;
    EXPECT_EQ("1", bought.Find("data")->Find("extra_lineups")->text) << lineups;
    // The pixel probes: the buy button's frame lit on the last position (the
    // first shows none), the question on its light panel.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/next_3.png", rgba, width, height));
    EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{250, 835, 390, 885}, 240, 170, 40, 30), 3000u) << "the buy button";
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/cards.png", rgba, width, height));
    EXPECT_LT(PixelsNear(rgba, width, height, ScreenRect{250, 835, 390, 885}, 240, 170, 40, 30), 300u) << "no buy button";
    // The player bar's avatar: a record without an avatar id shows the
    // default avatar's face over its whole square, not a blank one.
    EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{30, 532, 90, 592}, 200, 160, 130, 30), 3000u) << "the player bar's avatar";
    EXPECT_LT(PixelsNear(rgba, width, height, ScreenRect{14, 516, 106, 608}, 255, 255, 255, 10), 300u) << "a blank avatar";
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/buy_lineup.png", rgba, width, height));
    EXPECT_GT(PixelsNear(rgba, width, height, ScreenRect{100, 350, 540, 510}, 230, 225, 210, 30), 30000u) << "the question's panel";
}
