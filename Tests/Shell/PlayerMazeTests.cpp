// The maze in the running player, on the content kit's maze floor screen
// against the game-server peer: a scripted input file walks floor 1 of maze
// "m1" round a wall to its battle cell, fights it at the peer, goes on into
// the cell on the win, fights the next-floor gate and goes up to floor 2; a
// short description of floor 3 is refused and the panel stays usable.
// Pixel probes of the marker, the revealed battle cell, a cover, the shown
// wall and a revealed floor; the peer's record of every request.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Tests/Shell/PluginsTestPeer.h"
#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// The probe whose console lines the run is read by.
const char* const kMazeProbe = "MazeProbe";
// How far each channel of a pixel may lie from the colour it is counted as.
const int kMazeTolerance = 30;

// Pixels inside the rectangle (top-left origin) near the colour.
size_t MazeCount(const std::vector<uint8_t>& rgba, unsigned width, unsigned height, const ScreenRect& r, int red, int green, int blue)
{
    return PixelsNear(rgba, width, height, r, red, green, blue, kMazeTolerance);
}

// The board's geometry: 72-pixel cells, cell (0, 0) at UI (-252, 200), the
// UI's origin at the centre of the 640 x 960 screen.
int CellX(int x)
{
    return 320 - 252 + 72 * x;
}
int CellY(int y)
{
    return 480 - 200 + 72 * y;
}
} // namespace

TEST(PlayerMaze, AScriptedWalkRoundsAWallFightsTheBattleCellAndTheGateAndGoesUpAFloor)
{
    // The world answers every cell; the first cell's answer is held a
    // second, so the request dialog's screenshot is taken while it waits
    // however fast the player's frames come (on a loaded machine the answer
    // could close the dialog, and the notice behind it cover the floor,
    // within the frame that takes the shot).
    PluginsTestPeer peer("game_server", R"({"maze": {"bad_floors": [3]}, "campaign": {"player": {"energy": 100}},
        "answers": {"MazeCell": [{"check": true, "fault": "delay", "seconds": 1}, {"check": true}]}})");
    ASSERT_TRUE(peer.started) << peer.log;
    // The taps: (1, 1), (2, 1), (3, 1), back to (2, 0) beside the wall, the
    // battle cell (3, 0), the result popup's close button, the gate (4, 0),
    // the popup again, and (5, 3) on floor 2; each at its frame at the
    // earliest, and not before the probe's line that the step before it is
    // done and the tap's point takes it, however long the peer takes.
    const int frames[] = {100, 160, 220, 300, 380, 505, 555, 652, 713};
    const int points[][2] = {{CellX(1), CellY(1)}, {CellX(2), CellY(1)}, {CellX(3), CellY(1)},
                             {CellX(2), CellY(0)}, {CellX(3), CellY(0)}, {320, 750},
                             {CellX(4), CellY(0)}, {320, 750},           {CellX(5), CellY(3)}};
    std::string input, tapList, pointList;
    for (int i = 0; i < 9; ++i)
    {
        const std::string at = " " + std::to_string(points[i][0]) + " " + std::to_string(points[i][1]) + "\n";
        input += std::to_string(frames[i]) + " wait MazeProbe ready for tap " + std::to_string(i) + "\n" + std::to_string(frames[i]) +
                 " touch 1 began" + at + std::to_string(frames[i] + 2) + " touch 1 ended" + at;
        tapList += (i ? "," : "") + std::to_string(frames[i]);
        pointList += (i ? ";" : "") + std::to_string(points[i][0]) + " " + std::to_string(points[i][1]);
    }
    std::string error;
    const std::string bundle = MakeKitBundleWithProbe(
        SHELL_MAZE_PROBE_DLL,
        "prefab MazeProbe 1100\n  node \"Maze Probe\"\n    script MazeProbe MazeProbe.dll\n      taps = \"" + tapList +
            "\"\n      points = \"" + pointList + "\"\nend\n",
        "korva-maze-", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    WriteTextFile(bundle + "/taps.txt", input);
    // The probe quits once it is done. The frame limit only stops a run
    // that hangs: the held answer's second is thousands of frames when the
    // floor's frames are quick, and a limit of 8,000 ended such runs
    // before their last taps.
    std::string output;
    RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" + peer.state +
                  "/deployment.json KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
              "-frames 60000 -input " + bundle + "/taps.txt", &output);
    ASSERT_NE(std::string::npos, output.find("MazeProbe done")) << output;
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ("ready for tap " + std::to_string(i) + " True",
                  ProbeLine(output, kMazeProbe, "ready for tap " + std::to_string(i)))
            << output;

    // Floor 1: the marker on the previous-floor gate, its neighbours shown,
    // the counters from the peer, the floor picture and the area code.
    EXPECT_EQ("floor 1 floor 1 label 1/3 first 0/1 second 0/1 at (1, 0) walking False battles 0 unlocked False energy "
              "100 coins 0",
              ProbeLine(output, kMazeProbe, "floor 1 floor"))
        << output;
    EXPECT_EQ("floor 1 cells -100 -4 -1 2 5 1 1 1 | 1 -1 1 1 1 3 1 1 | 1 1 1 1 1 1 1 1 | 1 1 1 1 1 1 1 100",
              ProbeLine(output, kMazeProbe, "floor 1 cells"));
    EXPECT_EQ("image mazeareamaze1_1 area maze1_1", ProbeLine(output, kMazeProbe, "image"));
    for (int c : {11, 21, 31, 20, 30, 40})
    {
        const int x = c / 10, y = c % 10;
        EXPECT_EQ("point " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(CellX(x)) + " " +
                      std::to_string(CellY(y)),
                  ProbeLine(output, kMazeProbe, "point " + std::to_string(x) + "," + std::to_string(y)));
    }
    const std::string anchor = ProbeLine(output, kMazeProbe, "anchor ");
    EXPECT_EQ(0u, anchor.find("anchor anchor23 picture mzcell")) << anchor;
    EXPECT_NE('8', anchor.back()) << anchor;
    // Taps on a covered cell, a corner and a cell off the board walk
    // nowhere; floor 1 has no previous floor to ask for. Every anchor's
    // picture is one of the seven.
    EXPECT_EQ("no walk False path 0 at (1, 0) requests 0", ProbeLine(output, kMazeProbe, "no walk"));
    const std::string pictures = ProbeLine(output, kMazeProbe, "pictures ");
    for (size_t at = pictures.find("mzcell"); at != std::string::npos; at = pictures.find("mzcell", at + 1))
        EXPECT_TRUE(pictures[at + 6] >= '1' && pictures[at + 6] <= '7' &&
                    (at + 7 == pictures.size() || pictures[at + 7] == ' '))
            << pictures;
    // The marker draws at 5 x row + 3, revealed views at 5 x row + 1 and
    // their overlays at + 2; the gate's overlay is removed. A view keeps the
    // kind it was revealed with.
    EXPECT_EQ("marker MazeMarker depth 3 kind 0", ProbeLine(output, kMazeProbe, "marker MazeMarker"));
    EXPECT_EQ("start view 4 depth 1 overlay False", ProbeLine(output, kMazeProbe, "start view"));
    EXPECT_EQ("fight view 2 maze_battle_01 depth 1 overlay 2", ProbeLine(output, kMazeProbe, "fight view 2"));

    // Beside the wall: the wall the marker stands at shows, the other walls
    // stay hidden; the battle cell stays covered from this side.
    EXPECT_EQ("wall hwall_2-0 active True bar True depth 0 other wall False layer 2 depth 9",
              ProbeLine(output, kMazeProbe, "wall hwall"));
    EXPECT_EQ("beside wall floor 1 label 1/3 first 0/1 second 0/1 at (2, 0) walking False battles 0 unlocked False "
              "energy 100 coins 0",
              ProbeLine(output, kMazeProbe, "beside wall floor"));
    EXPECT_EQ("beside wall cells -100 -4 -1 -2 5 1 1 1 | -1 -1 -1 -1 -1 3 1 1 | 1 -1 -1 -1 1 1 1 1 | 1 1 1 1 1 1 1 100",
              ProbeLine(output, kMazeProbe, "beside wall cells"));

    // The battle stops the walk beside the cell; the win goes on into it.
    EXPECT_EQ("battle opened at (3, 1) walking True battles 1 top (3, 0)", ProbeLine(output, kMazeProbe, "battle opened"));
    EXPECT_EQ("after battle floor 1 label 1/3 first 1/1 second 0/1 at (3, 0) walking False battles 1 unlocked False "
              "energy 98 coins 10",
              ProbeLine(output, kMazeProbe, "after battle floor"));
    EXPECT_EQ("fight view gone True gate view 5 mazenext", ProbeLine(output, kMazeProbe, "fight view gone"));
    EXPECT_EQ("gate battle at (3, 0) battles 2", ProbeLine(output, kMazeProbe, "gate battle"));
    // Floor 2: entered at its previous-floor gate, its counters the peer's.
    EXPECT_EQ("floor 2 floor 2 label 2/3 first 0/1 second 0/1 at (6, 3) walking False battles 0 unlocked True energy "
              "96 coins 20",
              ProbeLine(output, kMazeProbe, "floor 2 floor"))
        << output;
    // The start gate of floor 2 (a revealed kind 4 away from the first
    // column, shown since floor 2 has a floor below) stands on its anchor.
    EXPECT_EQ("floor 2 start view kind 4 maze_up_01 shown True turned 180 overlay False size 36 depth 16 at 500 496 "
              "anchor 500 496",
              ProbeLine(output, kMazeProbe, "floor 2 start view"));
    // The short floor 3 is refused with a log line; the panel stays on
    // floor 2 without the waiting overlay, and a last tap still walks.
    EXPECT_NE(std::string::npos,
              output.find("MazeFloorPanel: the floor is refused: cells holds 31 values, the board needs 32"))
        << output;
    EXPECT_EQ("refused floor 2 shown 2 label 2/3 ready True blocker False", ProbeLine(output, kMazeProbe, "refused floor"));
    EXPECT_NE(std::string::npos, output.find("MazeFloorPanel: the maze table has no maze zz")) << output;
    EXPECT_EQ("unknown key requests 0", ProbeLine(output, kMazeProbe, "unknown key"));
    EXPECT_EQ("usable floor 2 label 2/3 first 0/1 second 0/1 at (5, 3) walking False battles 0 unlocked True energy 96 "
              "coins 20",
              ProbeLine(output, kMazeProbe, "usable floor"));

    // The cell views by kind: a revealed kind looks like its kind and keeps
    // its sign; gates turn by their column; the overlay goes for the
    // previous gate, an open next gate, a corner and the marker, and its
    // second removal does nothing; other kinds keep the picture; row 2
    // draws at 11, its overlay at 12, the marker at 13.
    for (const char* line : {
             "view up kind -4 maze_up_01 shown True turned 180 overlay False size 36 depth 1",
             "view hidden kind 4 maze_up_01 shown False turned 0 overlay False size 36 depth 1",
             "view next open kind 5 mazenext shown True turned 180 overlay False size 36 depth 1",
             "view next shut kind 5 mazenext shown True turned 0 overlay True size 36 depth 1 overlay depth 2",
             "view plain kind 7 maze_battle_01 shown True turned 0 overlay True size 36 depth 11 overlay depth 12",
             "view corner kind 100 mazecrn shown True turned 0 overlay False size 36 depth 11",
             "view marker kind 0 maze_marker01 shown True turned 0 overlay False size 32 depth 13",
         })
        EXPECT_NE(std::string::npos, output.find(std::string("MazeProbe ") + line + "\n"))
            << line << "\n  nearest: " << ProbeLine(output, kMazeProbe, std::string(line).substr(0, 10));

    // Battle results: the drop's coins join the reward's, the energy is
    // the answer's, the limit text stands for -1; five notices (two cards,
    // the pair, the drop's coins and card) and the grade-5 card in the
    // featured-card screen;
    // a lost result adds its coins and stops; no result changes nothing.
    EXPECT_EQ("won result coins 32 energy 50 exp 300 count 4 limit -1 notices 5 walking False",
              ProbeLine(output, kMazeProbe, "won result"));
    EXPECT_NE(std::string::npos, output.find("Maze: featured card 101")) << output;
    EXPECT_EQ("announced 1 featured_card card 101 [Flame Knight]", ProbeLine(output, kMazeProbe, "announced"));
    EXPECT_EQ("lost result coins 35 energy 48 exp 300 count 4 limit 9 walking False", ProbeLine(output, kMazeProbe, "lost result"));
    EXPECT_EQ("no result coins 35 energy 48 exp 300 count 4 limit 9 walking False", ProbeLine(output, kMazeProbe, "no result"));
    EXPECT_NE(std::string::npos, output.find("Maze: a battle without a result; the walk stops")) << output;

    // A cell answer: its notice, then the text popup (whose choice leaves
    // the floor screen) and the rare card's announcement.
    EXPECT_EQ("cell result answers 1 notices 1", ProbeLine(output, kMazeProbe, "cell result"));
    EXPECT_EQ("cell text maze.cell.text popups 2", ProbeLine(output, kMazeProbe, "cell text maze"));
    EXPECT_EQ("cell text closed floor screen on top False", ProbeLine(output, kMazeProbe, "cell text closed"));

    // A revealed cell's request is sent by the request dialog shown over
    // the floor while it runs.
    const std::string dialog = ProbeLine(output, kMazeProbe, "cell dialog");
    EXPECT_EQ(0u, dialog.find("cell dialog RequestDialog shown True sent ")) << dialog;
    EXPECT_NE(std::string::npos, dialog.find(",floor=1,cell=")) << dialog;
    // The peer's record: three floor requests, the two battles on cells 3
    // and 4 of floor 1, and a cell request for every cell revealed.
    std::vector<std::string> floors, fights;
    std::vector<int> cells;
    size_t players = 0;
    for (const PlatformJson& record : peer.Requests())
    {
        const std::string name = record.TextOf("name");
        players += name == "Player";
        if (name == "MazeFloor")
            floors.push_back(RecordedField(record, "maze_ident") + "/" + RecordedField(record, "floor"));
        else if (name == "FightMode2")
            fights.push_back(RecordedField(record, "entry_text") + "/" + RecordedField(record, "entry_number") + "/" +
                             RecordedField(record, "num"));
        else if (name == "MazeCell" && RecordedField(record, "floor") == "1")
            cells.push_back(std::stoi(RecordedField(record, "cell")));
    }
    EXPECT_EQ((std::vector<std::string>{"maze1/1", "maze1/2", "maze1/3"}), floors);
    EXPECT_EQ((std::vector<std::string>{"maze1/1/3", "maze1/1/4"}), fights);
    EXPECT_EQ(1u, players) << "the cell answer's higher level asks for the player again";
    EXPECT_NE(cells.end(), std::find(cells.begin(), cells.end(), 3)) << "the battle cell was reported revealed";
    EXPECT_EQ(cells.end(), std::find(cells.begin(), cells.end(), 0)) << "a corner is no cell the player opens";
    const std::string kept = ReadText(peer.state + "/mazes.json");
    EXPECT_NE(std::string::npos, kept.find("\"won\": [3, 4]")) << kept;
    // The battles' energy is the player's one balance, which the campaign
    // keeps.
    const std::string balance = ReadText(peer.state + "/campaign.json");
    EXPECT_NE(std::string::npos, balance.find("\"energy\": 96")) << balance;

    // The screenshot beside the wall.
    std::vector<uint8_t> rgba;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/maze.png", rgba, width, height));
    EXPECT_GT(MazeCount(rgba, width, height, ProbeRect(output, kMazeProbe, "marker"), 255, 230, 0), 300u)
        << ProbeLine(output, kMazeProbe, "rect marker");
    EXPECT_GT(MazeCount(rgba, width, height, ProbeRect(output, kMazeProbe, "fight"), 220, 30, 30), 300u)
        << ProbeLine(output, kMazeProbe, "rect fight");
    EXPECT_GT(MazeCount(rgba, width, height, ProbeRect(output, kMazeProbe, "cover"), 40, 44, 70), 1500u)
        << ProbeLine(output, kMazeProbe, "rect cover");
    EXPECT_GT(MazeCount(rgba, width, height, ProbeRect(output, kMazeProbe, "wall"), 130, 70, 20), 300u)
        << ProbeLine(output, kMazeProbe, "rect wall");
    EXPECT_GT(MazeCount(rgba, width, height, ProbeRect(output, kMazeProbe, "floor"), 212, 198, 158), 1500u)
        << ProbeLine(output, kMazeProbe, "rect floor");
    // The request dialog over the floor while a cell's request runs: its
    // light panel in the middle of the screen.
    ASSERT_TRUE(ReadPng(bundle + "/home/Documents/maze_cell_dialog.png", rgba, width, height));
    ScreenRect panel;
    panel.left = 170, panel.top = 410, panel.right = 470, panel.bottom = 550;
    EXPECT_GT(MazeCount(rgba, width, height, panel, 230, 225, 212), 20000u);
}
