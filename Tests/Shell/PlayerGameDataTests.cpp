// The game's static content and guided flow in the running player, against
// the game-server peer: the five tables start from their local copies and
// then from the download, a broken download keeps the tables and the copies,
// the per-language tables load one after the other, the ad-event front
// reaches the native service, and the first guide is tapped through step by
// step while the peer records its saves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// How far each channel of a checked pixel may lie from its colour.
const int kGuideTolerance = 40;

// Whether the PNG's pixel at (x, y from the bottom) is near the colour.
bool GuideColourAt(const std::string& png, unsigned x, unsigned y, int r, int g, int b, std::string* seen)
{
    return PngPixelNear(png, x, y, r, g, b, kGuideTolerance, seen);
}

void GameDataReplace(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    ASSERT_NE(std::string::npos, at) << from;
    text.replace(at, from.size(), to);
}

// The sample level with the probe script `probe` of DataProbe.dll, `assets`
// added to the shared assets file and `resources` to the resource names.
std::string GameDataBundle(const std::string& probe, const std::string& assets, const std::string& resources,
                           std::string* error)
{
    std::string description = ReadText(KORVA_SAMPLE_DESCRIPTION);
    GameDataReplace(description, "m_ClassName = \"FrameCounter\"\n  m_AssemblyName = \"SampleScripts.dll\"",
                    "m_ClassName = \"" + probe + "\"\n  m_AssemblyName = \"DataProbe.dll\"");
    GameDataReplace(description, "\nfile sharedassets0.assets\n", "\nfile sharedassets0.assets\n" + assets);
    GameDataReplace(description, "[\"uisounds/click\", ref \"sharedassets0.assets\" 952]]",
                    "[\"uisounds/click\", ref \"sharedassets0.assets\" 952], " + resources + "]");
    GameDataReplace(description, "\"SampleScripts.dll\"]", "\"SampleScripts.dll\", \"DataProbe.dll\"]");
    return MakeBundleWithProbeAssembly(description, SHELL_DATA_PROBE_DLL, "korva-gamedata-", error);
}

std::string GameDataTextAsset(int id, const std::string& name, const std::string& json)
{
    std::string escaped;
    for (char c : json)
        escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
    return "object " + std::to_string(id) + " TextAsset\n  m_Name = \"" + name + "\"\n  m_Script = \"" + escaped + "\"\n";
}

int GameDataRun(const std::string& bundle, const std::string& deployment, const std::string& arguments,
                std::string* output, const std::string& environment = "", int frames = 100000)
{
    return RunPlayer(environment + "KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" +
                         deployment + " KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
                     "-frames " + std::to_string(frames) + arguments, output);
}

class GameDataPeer
{
public:
    explicit GameDataPeer(const std::string& scenario)
    {
        state = MakeTempFolder("korva-gamedata-peer") + "/state";
        const std::string scenarioFile = state + ".scenario.json";
        WriteTextFile(scenarioFile, scenario);
        const std::string start = std::string(KORVA_PYTHON) + " " + std::string(KORVA_SOURCE_DIR) + "/Tools/Peers/peer_ctl.py start game_server --state " +
                                  state + " --protocol " + KORVA_PROTOCOL_JSON + " --tls " + KORVA_PEERS_TLS_DIR +
                                  " --scenario " + scenarioFile + " > " + state + ".log 2>&1";
        started = std::system(start.c_str()) == 0;
        if (!started)
            log = ReadText(state + ".log");
    }
    ~GameDataPeer()
    {
        StopPeer(state);
    }
    std::string Requests() const { return ReadText(state + "/requests.jsonl"); }
    std::string state, log;
    bool started = false;
};

const char* kGameDataTablesGood = R"({"answers": {
    "CardTable": {"code": 1, "data": {"rows": [
        {"key": "11", "name": "Ember", "grade": 5, "type": "1"}, {"key": "12", "name": "Tide", "grade": 3, "type": "4"},
        {"key": "13", "name": "Gale", "grade": 1, "type": "10"}, {"key": "14", "name": "Stone", "grade": 2, "type": "2"}]}},
    "ItemTable": {"code": 1, "data": {"rows": [
        {"rune_key": "31", "rune_name": "Flask", "grade": 5, "rune_type": "1", "values_c": [1]},
        {"rune_key": "32", "rune_name": "Ring", "grade": 4, "rune_type": "2"},
        {"rune_key": "33", "rune_name": "Seal", "grade": 1, "rune_type": "3"}]}},
    "SkillTable": {"code": 1, "data": {"rows": [{"skill_key": "s1", "k04": 7}]}},
    "ProgressTable": {"code": 1, "data": [{"id": "g0", "position": 0,
        "steps": [{"step": "k1", "id": "g0", "position": 0, "step_type": 0}]}]},
    "GameParams": {"code": 1, "data": {"gp01": 60}}}})";

// A download that fails or is malformed in every way a table meets.
const char* kGameDataTablesBroken = R"({"answers": {
    "CardTable": {"code": 1, "data": {"rows": [{"key": "-", "name": "Broken"}]}},
    "ItemTable": {"code": 0, "msg": "refused"},
    "SkillTable": {"fault": "badjson"},
    "ProgressTable": {"code": 1, "data": {"hostile": true}, "hostile": "out_of_range_index", "member": "position"},
    "GameParams": {"fault": "reset"}}})";
} // namespace

TEST(PlayerGameData, TablesStartFromTheirCopiesThenTheDownloadAndABrokenDownloadKeepsBoth)
{
    std::string error;
    const std::string assets = GameDataTextAsset(7100, "rules_en", "{\"r\": 1}") + GameDataTextAsset(7101, "quests_en", "{\"q\": 1}") +
                               GameDataTextAsset(7102, "dialogs_en", "{\"d\": 1}") + GameDataTextAsset(7103, "rules_fr", "{\"r\": 2}");
    const std::string resources =
        "[\"tables/locale/rules_en\", ref \"sharedassets0.assets\" 7100], [\"tables/locale/quests_en\", ref \"sharedassets0.assets\" 7101], "
        "[\"tables/locale/dialogs_en\", ref \"sharedassets0.assets\" 7102], [\"tables/locale/rules_fr\", ref \"sharedassets0.assets\" 7103]";
    const std::string bundle = GameDataBundle("DataTablesProbe", assets, resources, &error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string copies = bundle + "/home/Documents";

    std::string output;
    {
        GameDataPeer peer(kGameDataTablesGood);
        ASSERT_TRUE(peer.started) << peer.log;
        EXPECT_EQ(0, GameDataRun(bundle, peer.state + "/deployment.json", "", &output)) << output;
        ASSERT_NE(std::string::npos, output.find("DataTablesProbe: done\n")) << output;
        EXPECT_TRUE(LinesInOrder(output, {
            "DataTablesProbe: copy " + copies + "/cardinfo_p0.tbl\n",
            "DataTablesProbe: start cards False 0 none none | items False none | skills False none | progress False none | params False none\n",
            // Both callbacks of the two downloads run at the first answer, in order.
            "DataTablesProbe: answers 6 card callbacks first True second True\n",
            "DataTablesProbe: after cards True 4 Ember none | items True Flask | skills True 7 | progress True 1 g0 | params True 60\n",
            "DataTablesProbe: cards 255 11,12,14,13 463 12 | items 255 33,32 463 32,31\n",
            // The per-language tables in order; the second locale has only its
            // first table, so the later ones keep what they held.
            "DataTablesProbe: table 0 {\"r\":1}\n", "DataTablesProbe: table 1 {\"q\":1}\n", "DataTablesProbe: table 2 {\"d\":1}\n",
            "DataTablesProbe: table 0 {\"r\":2}\n",
            "DataTablesProbe: tables now {\"r\":2} {\"q\":1} {\"d\":1}\n",
            "init gameid:korva-cards\n", "reportEvent eventName:guide_start\n"}));
        EXPECT_EQ(std::string::npos, output.find("DataTablesProbe: table 1 {\"q\":2}")) << output;
        const std::string requests = peer.Requests();
        for (const char* table : {"CardTable", "ItemTable", "SkillTable", "ProgressTable", "GameParams"})
            EXPECT_NE(std::string::npos, requests.find(std::string("\"name\": \"") + table + "\"")) << requests;
    }
    for (const char* copy : {"cardinfo_p0.tbl", "runeinfo_p0.tbl", "skilldata_p0.tbl", "progressgroups_p0.tbl"})
        EXPECT_FALSE(ReadText(copies + "/" + copy).empty()) << copy;
    EXPECT_NE(std::string::npos, ReadText(copies + "/cardinfo_p0.tbl").find("\"Ember\"")) << "the copy holds the download";
    const std::string cardsCopy = ReadText(copies + "/cardinfo_p0.tbl");
    const std::string progressCopy = ReadText(copies + "/progressgroups_p0.tbl");

    // The next start reads the copies; downloads that fail or bring hostile
    // content leave the tables answering and the copies as they were.
    {
        GameDataPeer peer(kGameDataTablesBroken);
        ASSERT_TRUE(peer.started) << peer.log;
        EXPECT_EQ(0, GameDataRun(bundle, peer.state + "/deployment.json", "", &output)) << output;
        EXPECT_TRUE(LinesInOrder(output, {
            "DataTablesProbe: start cards True 4 Ember none | items True Flask | skills True 7 | progress True 1 g0 | params True 60\n",
            // The card rows are refused: to both callbacks the answer is no
            // success (a loading road that waits for it fails).
            "DataTablesProbe: answers 6 card callbacks first False second False\n",
            "DataTablesProbe: after cards False 4 Ember none | items False Flask | skills False 7 | progress False 1 g0 | params False 60\n",
            "DataTablesProbe: done\n"}));
        EXPECT_NE(std::string::npos, output.find("DataTable: the download is refused and the table keeps its content")) << output;
    }
    EXPECT_EQ(cardsCopy, ReadText(copies + "/cardinfo_p0.tbl"));
    EXPECT_EQ(progressCopy, ReadText(copies + "/progressgroups_p0.tbl"));
}

namespace
{
// A quad of the built-in mesh in an unlit colour, `w` x `h` UI units at
// (x, y) below the prefab transform `parent`, with the path ids from `id`.
std::string GameDataQuad(int id, int parent, const std::string& name, int x, int y, int w, int h, const std::string& colour)
{
    const std::string i = std::to_string(id);
    return "object " + i + " GameObject\n  m_Name = \"" + name + "\"\n  m_IsActive = true\n  component " + std::to_string(id + 1) +
           "\n  component " + std::to_string(id + 2) + "\n  component " + std::to_string(id + 3) + "\nobject " +
           std::to_string(id + 1) + " Transform\n  m_Father = ref " + std::to_string(parent) + "\n  m_LocalPosition.x = " +
           std::to_string(x) + "\n  m_LocalPosition.y = " + std::to_string(y) + "\n  m_LocalScale.x = " + std::to_string(w) +
           "\n  m_LocalScale.y = " + std::to_string(h) + "\n  m_LocalScale.z = 1\nobject " + std::to_string(id + 2) +
           " MeshFilter\n  m_Mesh = ref \"library/korva default resources\" 10202\nobject " + std::to_string(id + 3) +
           " MeshRenderer\n  m_CastShadows = false\n  m_Materials = [ref " + std::to_string(id + 4) + "]\nobject " +
           std::to_string(id + 4) + " Material\n  m_Name = \"" + name + " Colour\"\n"
           "  m_Shader = ref \"library/korva default resources\" 10002\n"
           "  m_SavedProperties.m_Colors = [[[\"_Color\"], [" + colour + ", 1]]]\n";
}

// An empty child at (x, y) below `parent`.
std::string GameDataNode(int id, int parent, const std::string& name, int x, int y)
{
    return "object " + std::to_string(id) + " GameObject\n  m_Name = \"" + name + "\"\n  m_IsActive = true\n  component " +
           std::to_string(id + 1) + "\nobject " + std::to_string(id + 1) + " Transform\n  m_Father = ref " + std::to_string(parent) +
           "\n  m_LocalPosition.x = " + std::to_string(x) + "\n  m_LocalPosition.y = " + std::to_string(y) + "\n";
}

// A prefab root whose transform `id + 1` holds the children's transforms.
std::string GameDataRoot(int id, const std::string& name, const std::vector<int>& children)
{
    std::string refs;
    for (int child : children)
        refs += (refs.empty() ? "ref " : ", ref ") + std::to_string(child + 1);
    return "object " + std::to_string(id) + " GameObject\n  m_Name = \"" + name + "\"\n  m_IsActive = true\n  component " +
           std::to_string(id + 1) + "\nobject " + std::to_string(id + 1) + " Transform\n  m_Children = [" + refs + "]\n";
}

// The main screen (a red target at (120, -150) and a yellow decoy at
// (-150, 200)), the guide dialog (a green panel in the middle) and the hint
// panel (four blockers and a blue marker left of the target).
std::string GuideAssets()
{
    return GameDataRoot(7200, "Main", {7210, 7220}) + GameDataQuad(7210, 7201, "Target", 120, -150, 80, 80, "1, 0, 0") +
           GameDataQuad(7220, 7201, "Decoy", -150, 200, 80, 80, "1, 1, 0") + GameDataRoot(7300, "Dialog", {7310}) +
           GameDataQuad(7310, 7301, "Panel", 0, 0, 300, 200, "0, 1, 0") +
           GameDataRoot(7400, "Hint", {7410, 7420, 7430, 7440, 7450}) + GameDataNode(7410, 7401, "Left", -240, 0) +
           GameDataNode(7420, 7401, "Right", 240, 0) + GameDataNode(7430, 7401, "Top", 0, 360) +
           GameDataNode(7440, 7401, "Bottom", 0, -360) + GameDataQuad(7450, 7401, "Arrow", 40, -150, 40, 40, "0, 0, 1");
}

const char* kGuideResources = "[\"screens/home\", ref \"sharedassets0.assets\" 7200], "
                              "[\"screens/guide/dialog\", ref \"sharedassets0.assets\" 7300], "
                              "[\"screens/guide/hint\", ref \"sharedassets0.assets\" 7400]";

const char* kGuidePlayer = R"("Player": {"code": 1, "data": {"id": "u7", "name": "Ayla", "level": "1", "gain1": "0",
    "gain2": "0", "gain3": "0", "reset_mark": "3", "map": {}}})";
} // namespace

namespace
{
// The scripted taps through the first guide: "d" the dialog in the middle,
// "t" the highlighted target, "x" the decoy (swallowed by the blocker frame
// while a hint is up, answered once the guide is over). Each tap waits for
// the probe's line of a step of its kind begun since the tap before ("step
// <n> dialog frame <f>", "step <n> hint frame <f>"; a decoy tap over a hint
// waits for the hint; a tap after it, for nothing; the last decoy, for the
// probe's line that the guide is over) and comes three frames after it, ten
// frames after the tap before at the earliest.
std::string GuideTaps(const std::string& bundle, const std::string& taps)
{
    std::string lines;
    int frame = 40;
    for (size_t i = 0; i < taps.size(); ++i)
    {
        const char tap = taps[i];
        const std::string at = tap == 'd' ? "320 480" : tap == 't' ? "480 680" : "120 214";
        if (tap == 'x' && i + 1 == taps.size())
            lines += std::to_string(frame) + " wait GuideProbe: stopped at\n";
        else if (i == 0 || taps[i - 1] != 'x')
            lines += std::to_string(frame) + (tap == 'd' ? " wait dialog frame\n" : " wait hint frame\n");
        lines += std::to_string(frame + 3) + " touch 1 began " + at + "\n" + std::to_string(frame + 4) + " touch 1 ended " + at + "\n";
        frame += 10;
    }
    const std::string input = bundle + "/guide_input.txt";
    WriteTextFile(input, lines);
    return " -input " + input;
}

size_t GuideCount(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}
} // namespace

TEST(PlayerGameData, AScriptedInputTapsThroughTheFirstGuideWhileThePeerRecordsItsSaves)
{
    std::string error;
    const std::string bundle = GameDataBundle("GuideProbe", GuideAssets(), kGuideResources, &error);
    ASSERT_FALSE(bundle.empty()) << error;
    // The first completion save is refused: the guide saves again later.
    GameDataPeer peer(std::string(R"({"answers": {)") + kGuidePlayer +
                      R"(, "StepSave": [{"code": 0, "msg": "busy"}, {"code": 1, "data": {}}]}})");
    ASSERT_TRUE(peer.started) << peer.log;

    // A first run stops in the middle of the guide (at step 6).
    std::string output;
    EXPECT_EQ(0, GameDataRun(bundle, peer.state + "/deployment.json", GuideTaps(bundle, "ddxttt"), &output,
                             "GUIDE_PROBE_STOP_AT=6 ", 2500)) << output;
    EXPECT_TRUE(LinesInOrder(output, {"GuideProbe: player Ayla\n", "GuideProbe: guides 10 first True progress 0 second flag True\n",
                                         "GuideProbe: step 1 dialog", "GuideProbe: step 2 dialog", "GuideProbe: step 3 hint",
                                         "GuideProbe: step 4 hint", "GuideProbe: step 5 hint", "GuideProbe: step 6 dialog",
                                         "GuideProbe: stopped at 6 pending first True progress 0"}));
    std::string requests = peer.Requests();
    EXPECT_EQ(2u, GuideCount(requests, "\"name\": \"GuideReport\"")) << requests;
    EXPECT_EQ(0u, GuideCount(requests, "\"name\": \"StepSave\"")) << requests;

    // The restarted player builds the guide again and is tapped through all
    // of it; its completion reaches the peer on the second try.
    output.clear();
    EXPECT_EQ(0, GameDataRun(bundle, peer.state + "/deployment.json", GuideTaps(bundle, "ddxtttdttdtddddddtddx"), &output, "",
                             2500)) << output;
    std::vector<std::string> steps = {"GuideProbe: guides 10 first True progress 0"};
    for (int n = 1; n <= 20; ++n)
        if (n != 19)
            steps.push_back("GuideProbe: step " + std::to_string(n) + " ");
    steps.push_back("GuideProbe: stopped at 20 pending first False progress 21 hints 8\n");
    steps.push_back("GuideProbe: done\n");
    EXPECT_TRUE(LinesInOrder(output, steps));
    // Once the guide is over the decoy answers its tap.
    EXPECT_TRUE(LinesInOrder(output, {"GuideProbe: step 20 ", "GuideProbe: decoy clicked\n"}));
    // The blocker frame reaches from each blocker to the target's nearer edge.
    EXPECT_NE(std::string::npos, output.find("GuideProbe: hint guide.hint left 320x640@160,0 right 80x640@-40,0 "
                                             "top 480x470@0,-235 bottom 480x170@0,85\n")) << output;
    // While a hint is up, the decoy's tap lands on the frame and nothing else.
    EXPECT_EQ(1u, GuideCount(output, "\nGuideProbe: tap on decoy\n")) << output;
    EXPECT_EQ(7u, GuideCount(output, "\nGuideProbe: tap on target\n")) << output;
    std::string seen;
    EXPECT_TRUE(GuideColourAt(bundle + "/home/Documents/guide_dialog.png", 320, 480, 0, 255, 0, &seen)) << seen;
    EXPECT_TRUE(GuideColourAt(bundle + "/home/Documents/guide_hint.png", 480, 280, 255, 0, 0, &seen)) << seen;
    EXPECT_TRUE(GuideColourAt(bundle + "/home/Documents/guide_hint.png", 373, 280, 0, 0, 255, &seen)) << seen;
    EXPECT_FALSE(GuideColourAt(bundle + "/home/Documents/guide_hint.png", 320, 480, 0, 255, 0, &seen)) << "no dialog: " << seen;

    requests = peer.Requests();
    EXPECT_EQ(2u + 4u, GuideCount(requests, "\"name\": \"GuideReport\"")) << requests;
    EXPECT_EQ(2u, GuideCount(requests, "\"name\": \"StepSave\"")) << requests;
    EXPECT_EQ(2u, GuideCount(requests, "guide_first:21")) << requests;
}

TEST(PlayerGameData, GuidesFollowTheirTriggersPrerequisitesLevelsAndSaves)
{
    std::string error;
    const std::string bundle = GameDataBundle("GuideRulesProbe", GameDataRoot(7300, "Dialog", {}),
                                              "[\"screens/guide/dialog\", ref \"sharedassets0.assets\" 7300]", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    GameDataPeer peer(R"({"answers": {"StepSave": [{"code": 0, "msg": "busy"},
        {"code": 1, "data": {"notes_first": "a_b", "notes_third": [1, 2]}}, {"code": 1}, {"code": 1}, {"code": 1},
        {"code": 1}, {"code": 1}, {"code": 1}, {"code": 1}, {"code": 1}, {"code": 1}, {"code": 1},
        {"code": 0, "msg": "busy"}]}})");
    ASSERT_TRUE(peer.started) << peer.log;
    std::string output;
    EXPECT_EQ(0, GameDataRun(bundle, peer.state + "/deployment.json", "", &output, "", 3000)) << output;
    EXPECT_TRUE(LinesInOrder(output, {
        // A trigger nobody waits for and a guide whose prerequisite is
        // pending change nothing.
        "GuideRulesProbe: nobody waits: active 0 pending 10\n",
        // After a log-out the finished guide is not built again.
        "GuideRulesProbe: rebuilt 9 first False\n",
        // Four guides start on one trigger: lowest minimum level first, only
        // the head runs.
        "GuideRulesProbe: started together guide_gear+ guide_battle- guide_maze- guide_territory-\n",
        "GuideRulesProbe: fifth at 3 executed\n",
        "GuideRulesProbe: fifth after step 3 at 4 executed progress 0\n",
        // The second guide's steps after its rune pick's hint and after its
        // strengthen dialog start as the step before them ends.
        "GuideRulesProbe: second after the rune pick at 3 executed\n",
        "GuideRulesProbe: second after a refused save at 8 executed progress 0\n",
        "GuideRulesProbe: second after the save at 10 executed progress 9 notes reward.a,reward.b\n",
        "GuideRulesProbe: hint reward.a\n", "GuideRulesProbe: second at 12 executed\n",
        // The gear guide goes on past the gear's detail to its end, and the
        // maze guide after it, each step on a moment its screen sends.
        "GuideRulesProbe: gear at 5 executed\n", "GuideRulesProbe: gear at 10 executed progress 15\n",
        "GuideRulesProbe: gear finished True, maze at 1 executed\n", "GuideRulesProbe: maze finished True progress 9 active 0\n",
        // The battle and territory guides go to their ends the same way.
        "GuideRulesProbe: battle at 10 executed progress 10\n", "GuideRulesProbe: battle finished True progress 17 active 0\n",
        "GuideRulesProbe: territory at 15 executed progress 0\n", "GuideRulesProbe: territory finished True progress 19 active 0\n",
        // The territory's second, friends, mail and group guides go to
        // their ends on the moments their screens send.
        "GuideRulesProbe: territory more finished True progress 5 active 0\n",
        "GuideRulesProbe: friends finished True progress 7 active 0\n", "GuideRulesProbe: mail finished True progress 3 active 0\n",
        "GuideRulesProbe: group finished True progress 4 active 0\n",
        // In the battle a dialog holds the replay; the hint after it waits
        // for the replay's end, then holds it until the card is played.
        "GuideRulesProbe: battle dialog at 6 executed held True replay idle False\n",
        "GuideRulesProbe: battle hint at 7 executed held False\n",
        "GuideRulesProbe: battle hint after the replay held True replay idle True\n",
        "GuideRulesProbe: battle press at 8 executed held True count 1\n",
        "GuideRulesProbe: battle card played at 9 waiting held False count 0\n",
        // A move made by another control than the hint's plays its replay.
        "GuideRulesProbe: battle confirm hint at 10 executed held True\n",
        "GuideRulesProbe: battle move by another control at 10 executed held False replay idle True\n",
        "GameFlow: the completion of guide_mail is not saved; again in 0.05 s\n",
        "GameFlow: the completion of guide_mail is not saved after 5 tries; it is saved at a later start\n",
        "GuideRulesProbe: done\n"}));
    const std::string requests = peer.Requests();
    EXPECT_EQ(0u, GuideCount(requests, "guide_territory:4")) << "the fifth guide's step 3 never saves\n" << requests;
    EXPECT_EQ(2u, GuideCount(requests, "guide_cards:9")) << requests;
    EXPECT_EQ(1u, GuideCount(requests, "guide_gear:6")) << requests;
    EXPECT_EQ(1u, GuideCount(requests, "guide_gear:15")) << requests;
    EXPECT_EQ(1u, GuideCount(requests, "guide_maze:9")) << requests;
    EXPECT_EQ(1u, GuideCount(requests, "guide_battle:10")) << requests;
    EXPECT_EQ(1u, GuideCount(requests, "guide_battle:17")) << requests;
    EXPECT_EQ(1u, GuideCount(requests, "guide_territory:19")) << requests;
    EXPECT_EQ(1u, GuideCount(requests, "guide_territory_more:5")) << requests;
    EXPECT_EQ(1u, GuideCount(requests, "guide_friends:7")) << requests;
    EXPECT_EQ(1u, GuideCount(requests, "guide_group:4")) << requests;
    // The mail guide's completion once at its end, then five refused tries.
    EXPECT_EQ(6u, GuideCount(requests, "guide_mail:3")) << requests;
}

TEST(PlayerGameData, GuidePanelsShowTheirTextAndPicturesAsTheContentSays)
{
    std::string error;
    const std::string bundle = GameDataBundle("GuidePanelsProbe", GameDataTextAsset(7500, "words", "{\"w\": 1}"),
                                              "[\"guide/pictures/atlas\", ref \"sharedassets0.assets\" 951], "
                                              "[\"guide/pictures/words\", ref \"sharedassets0.assets\" 7500]",
                                              &error);
    ASSERT_FALSE(bundle.empty()) << error;
    std::string output;
    EXPECT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home", "-frames 300", &output)) << output;
    EXPECT_TRUE(LinesInOrder(output, {
        // A text replaces the keyed text; a press without a callback does nothing.
        "GuidePanelsProbe: text panel Tap the card key exit.question\n",
        "GuidePanelsProbe: pressed True\n",
        "GuidePanelsProbe: atlas: label shows Atlas | first ",
        " holder True caption Atlas extra True | second holder False extra False\n",
        // Not a texture, or no such picture: no texture, the caption shows.
        "GuidePanelsProbe: words: label shows Words | first none holder True caption Words extra True | second holder False extra False\n",
        "GuidePanelsProbe: missing: label shows Missing | first none holder True caption Missing extra True",
        "GuidePanelsProbe: no picture: label shows None | first none holder False caption Missing extra False",
        "GuidePanelsProbe: done\n"}));
    EXPECT_EQ(std::string::npos, output.find("GuidePanelsProbe: atlas: label shows Atlas | first none")) << output;
}

// The gear guide's hint route (GuideHintsProbe): the hint points at the
// marked controls a player can use now. Owning gear is read where the
// lineup's gear slots read the session's gear; a lineup gear slot marked filled with gear
// the player's lists do not hold is passed; without the UI camera nothing is
// pointed at; the hint of a route that needs gear shows nothing while
// the player owns none, its text coming back with the first gear; and a
// mark without a tap box is framed by its own scale.
TEST(PlayerGameData, TheGearGuidesHintPointsOnlyAtControlsThePlayerCanUseNow)
{
    std::string error;
    const std::string bundle = GameDataBundle("GuideHintsProbe", GuideAssets(), kGuideResources, &error);
    ASSERT_FALSE(bundle.empty()) << error;
    std::string output;
    EXPECT_EQ(0, RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home", "-frames 60", &output)) << output;
    EXPECT_TRUE(LinesInOrder(output, {
        "GuideHintsProbe: no items, the lineups' gear: owns gear False points at none\n",
        "GuideHintsProbe: the lineups' gear before the items: owns gear True points at Menu\n",
        "GuideHintsProbe: a slot filled with gear not owned: points at Menu\n",
        "GuideHintsProbe: a slot holding owned gear: points at Slot\n",
        "GuideHintsProbe: without the UI camera: points at none\n",
        "GameFlow: hint waits for gear: guide_gear step 2\n",
        "GuideHintsProbe: no gear: text shown False spot none\n",
        "GuideHintsProbe: gear came: text shown True spot Menu\n",
        "GuideHintsProbe: a mark without a tap box frames 56 x 40 about 36 200\n",
        "GuideHintsProbe: done\n"})) << output;
}
