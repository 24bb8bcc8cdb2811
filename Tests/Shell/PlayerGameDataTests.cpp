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
                std::string* output)
{
    return RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle + "/home KORVA_DEPLOYMENT_FILE=" + deployment +
                         " KORVA_URL_CA_FILE=" + KORVA_PEERS_TLS_DIR + "/ca.pem",
                     "-frames 100000" + arguments, output);
}

class GameDataPeer
{
public:
    explicit GameDataPeer(const std::string& scenario)
    {
        state = MakeTempFolder("korva-gamedata-peer") + "/state";
        const std::string scenarioFile = state + ".scenario.json";
        WriteTextFile(scenarioFile, scenario);
        const std::string start = "python3 " + std::string(KORVA_SOURCE_DIR) + "/Tools/Peers/peer_ctl.py start game_server --state " +
                                  state + " --protocol " + KORVA_PROTOCOL_JSON + " --tls " + KORVA_PEERS_TLS_DIR +
                                  " --scenario " + scenarioFile + " > " + state + ".log 2>&1";
        started = std::system(start.c_str()) == 0;
        if (!started)
            log = ReadText(state + ".log");
    }
    ~GameDataPeer()
    {
        std::system(("python3 " + std::string(KORVA_SOURCE_DIR) + "/Tools/Peers/peer_ctl.py stop --state " + state).c_str());
    }
    std::string Requests() const { return ReadText(state + "/requests.jsonl"); }
    std::string state, log;
    bool started = false;
};

// Every line appears in the output, each after the one before it.
::testing::AssertionResult GameDataInOrder(const std::string& output, const std::vector<std::string>& lines)
{
    size_t last = 0;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const size_t found = output.find(lines[i], i == 0 ? 0 : last + 1);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing (in order): " << lines[i] << "\n" << output;
        last = found;
    }
    return ::testing::AssertionSuccess();
}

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
        EXPECT_TRUE(GameDataInOrder(output, {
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
        EXPECT_TRUE(GameDataInOrder(output, {
            "DataTablesProbe: start cards True 4 Ember none | items True Flask | skills True 7 | progress True 1 g0 | params True 60\n",
            "DataTablesProbe: answers 6 card callbacks first True second True\n",
            "DataTablesProbe: after cards False 4 Ember none | items False Flask | skills False 7 | progress False 1 g0 | params False 60\n",
            "DataTablesProbe: done\n"}));
        EXPECT_NE(std::string::npos, output.find("DataTable: the download is refused and the table keeps its content")) << output;
    }
    EXPECT_EQ(cardsCopy, ReadText(copies + "/cardinfo_p0.tbl"));
    EXPECT_EQ(progressCopy, ReadText(copies + "/progressgroups_p0.tbl"));
}
