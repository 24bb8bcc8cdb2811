// The player as a user runs it, on a level whose script sends every request
// path of the protocol registry to the game-server peer over TLS: the
// engine's web request verifies the peer with the test CA the setting names,
// the script reads the server's address from the deployment file, and the
// peer's record shows each request as the game's requester builds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Shell/ShellTestSupport.h"

namespace
{
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// One game-server peer in a fresh state folder, stopped at the end.
class GameServerPeer
{
public:
    GameServerPeer()
    {
        state = MakeTempFolder("korva-game-server") + "/state";
        const std::string start = std::string(KORVA_PYTHON) + " " + std::string(KORVA_SOURCE_DIR) +
                                  "/Tools/Peers/peer_ctl.py start game_server --state " + state + " --protocol " +
                                  KORVA_PROTOCOL_JSON + " --tls " + KORVA_PEERS_TLS_DIR + " > " + state + ".log 2>&1";
        started = std::system(start.c_str()) == 0;
        if (!started)
            log = ReadText(state + ".log");
    }
    ~GameServerPeer()
    {
        StopPeer(state);
    }
    std::string state, log;
    bool started = false;
};

// The player on a small bundle against the peer, by the peer's deployment
// file, trusting the peers' test CA when asked; its exit status.
int RunAgainstPeer(const std::string& bundle, const GameServerPeer& peer, bool testCA, std::string* output)
{
    std::string environment =
        "KORVA_BUNDLE_PATH=" + bundle + " KORVA_DEPLOYMENT_FILE=" + peer.state + "/deployment.json";
    if (testCA)
        environment += " KORVA_URL_CA_FILE=" + std::string(KORVA_PEERS_TLS_DIR) + "/ca.pem";
    return RunPlayer(environment, "-frames 100000000", output);
}
} // namespace

TEST(PlayerProtocolPaths, EveryRegistryPathReachesTheGameServerPeerOverVerifiedTls)
{
    // The registry's path names, from its JSON table.
    PlatformJson protocol;
    ASSERT_TRUE(PlatformJson::Parse(ReadText(KORVA_PROTOCOL_JSON), &protocol));
    ASSERT_NE(nullptr, protocol.Find("Paths"));
    std::vector<std::string> names;
    for (const auto& path : protocol.Find("Paths")->members)
        names.push_back(path.first);
    std::sort(names.begin(), names.end());
    ASSERT_GT(names.size(), 20u);

    std::string error;
    const std::string bundle = MakeSmallBundleWithScript("ProtocolPathProbe", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    GameServerPeer peer;
    ASSERT_TRUE(peer.started) << peer.log;

    std::string output;
    const int status = RunAgainstPeer(bundle, peer, true, &output);
    EXPECT_EQ(0, status) << output;
    const std::string count = std::to_string(names.size());
    EXPECT_NE(std::string::npos, output.find("ProtocolPathProbe: " + count + " answers of " + count + " paths\n"))
        << output;

    // The peer's record: one request per path, in order, with consecutive
    // request numbers, the query string's parts and, on the posts, the form.
    // The script read the result code the peer recorded for its answer: 1,
    // but 0 from the account and group services (the card exchange's too) and the role creation,
    // which refuse a request without their form, from the battle moves,
    // which refuse one without the token of a started battle, and from the
    // maze requests, which refuse one without its maze and floor.
    const std::vector<std::string> records = Lines(ReadText(peer.state + "/requests.jsonl"));
    ASSERT_EQ(names.size(), records.size()) << ReadText(peer.state + "/requests.jsonl");
    for (size_t i = 0; i < names.size(); ++i)
    {
        const std::string& r = records[i];
        // The group services, the group's card exchange among them, refuse a
        // request without its form or from a player in no group, except for
        // the record, the page and the kinds.
        const bool groupRefusal = (names[i].rfind("Group", 0) == 0 || names[i].rfind("Exchange", 0) == 0) &&
                                  names[i] != "GroupMine" && names[i] != "GroupInfo" && names[i] != "GroupKinds" &&
                                  names[i] != "GroupPermission" && names[i] != "GroupChange" &&
                                  names[i] != "GroupEntry" && names[i] != "GroupList";
        // The campaign refuses a stage run, the stage's opponents, state,
        // attempt and multi-run and a challenge's refresh or reset without a
        // stage or challenge of the campaign named.
        const bool campaignRefusal = names[i] == "CampaignOpponents" || names[i] == "StageRun" ||
                                     names[i] == "StageState" || names[i] == "StageAttempt" ||
                                     names[i] == "StageMultiRun" || names[i] == "ChallengeRefresh" ||
                                     names[i] == "ChallengeReset";
        // The socket's login values go to a signed-in player only, and this
        // run has none.
        const bool refused = names[i] == "Register" || names[i] == "AccountLogin" || names[i] == "GameEntry" ||
                             names[i] == "SocketIdentity" || names[i] == "RoleCreate" ||
                             names[i].rfind("FightMove", 0) == 0 || groupRefusal || campaignRefusal ||
                             names[i].rfind("Maze", 0) == 0;
        const std::string code = refused ? "0" : "1";
        EXPECT_NE(std::string::npos, r.find("\"code\": " + code)) << r;
        const std::string line = "ProtocolPathProbe: " + names[i] + (i % 2 ? " POST" : " GET") + " code " + code + "\n";
        EXPECT_NE(std::string::npos, output.find(line)) << line << output;
        EXPECT_NE(std::string::npos, r.find("\"name\": \"" + names[i] + "\"")) << r;
        EXPECT_NE(std::string::npos, r.find("\"request_number\": " + std::to_string(2000 + i))) << r;
        EXPECT_NE(std::string::npos, r.find("\"started\": \"2026-12-17 10:00:00\"")) << r;
        EXPECT_NE(std::string::npos, r.find("\"locale\": \"en\"")) << r;
        EXPECT_NE(std::string::npos, r.find("\"status\": 200")) << r;
        if (i % 2)
        {
            EXPECT_NE(std::string::npos, r.find("\"method\": \"POST\"")) << r;
            EXPECT_NE(std::string::npos, r.find("\"form\": [[\"id\", \"" + std::to_string(i) + "\"]]")) << r;
        }
        else
            EXPECT_NE(std::string::npos, r.find("\"method\": \"GET\"")) << r;
    }
}

TEST(PlayerProtocolPaths, WithoutTheTestCATheGameServerPeerIsRefused)
{
    std::string error;
    const std::string bundle = MakeSmallBundleWithScript("ProtocolPathProbe", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    GameServerPeer peer;
    ASSERT_TRUE(peer.started) << peer.log;
    // The deployment without the test CA (the player takes the CA file from
    // it): only the machine's roots remain, and none signed the peer's
    // certificate.
    std::string deployment = ReadText(peer.state + "/deployment.json");
    const size_t at = deployment.find("\"ca_file\": \"");
    ASSERT_NE(std::string::npos, at) << deployment;
    const size_t from = at + 12;
    deployment.replace(from, deployment.find('"', from) - from, "");
    WriteTextFile(peer.state + "/deployment.json", deployment);

    std::string output;
    const int status = RunAgainstPeer(bundle, peer, false, &output);
    EXPECT_EQ(0, status) << output;
    EXPECT_NE(std::string::npos, output.find("ProtocolPathProbe: 0 answers of ")) << output;
    EXPECT_NE(std::string::npos, output.find("ProtocolPathProbe: Cards failed: ")) << output;
    EXPECT_EQ("", ReadText(peer.state + "/requests.jsonl"));
}

// The runtime's own TLS, as the game's socket client and platform library
// use it: the handshake with the game-server peer calls back from native code
// into the class library, which the full-AOT player runs only where those
// callbacks were compiled ahead of time (its pass runs this test too).
TEST(PlayerProtocolPaths, TheRuntimesOwnTlsReachesTheGameServerPeerWithTheTestCA)
{
    std::string error;
    const std::string bundle = MakeSmallBundleWithScript("ManagedTlsProbe", &error);
    ASSERT_FALSE(bundle.empty()) << error;
    GameServerPeer peer;
    ASSERT_TRUE(peer.started) << peer.log;

    std::string output;
    const int status = RunAgainstPeer(bundle, peer, true, &output);
    EXPECT_EQ(0, status) << output;
    EXPECT_NE(std::string::npos, output.find("ManagedTlsProbe: HTTP/1.")) << output;
    EXPECT_EQ(std::string::npos, output.find("Attempting to JIT compile")) << output;
}
