// The player as a user runs it, on a level whose script starts the game's
// chat centre against the game-server peer: the login data comes over
// verified HTTPS, the socket channel runs inside TLS, the login is accepted,
// the group channel is entered, and scripted lines (a private line cut in
// two writes, an unknown message, a system notice) arrive as chat messages.
// Without heartbeat answers the centre reconnects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/Shell/ShellTestSupport.h"

namespace
{
void ChatReplace(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    ASSERT_NE(std::string::npos, at) << from;
    text.replace(at, from.size(), to);
}

// A copy of the sample bundle whose first level runs the chat probe.
std::string MakeChatBundle(std::string* error)
{
    const std::string root = MakeTempFolder("korva-chat-");
    const std::string assemblies = root + "/assemblies";
    std::system(("mkdir -p '" + assemblies + "/Managed' && cp '" + std::string(KORVA_SAMPLE_BUNDLE) +
                 "'/Data/Managed/*.dll '" + assemblies + "/Managed/' && cp '" + SHELL_SERVICES_PROBE_DLL + "' '" +
                 assemblies + "/Managed/'")
                    .c_str());
    std::string description = ReadText(KORVA_SAMPLE_DESCRIPTION);
    ChatReplace(description, "m_ClassName = \"FrameCounter\"\n  m_AssemblyName = \"SampleScripts.dll\"",
                "m_ClassName = \"ChatProbe\"\n  m_AssemblyName = \"ServicesProbe.dll\"");
    ChatReplace(description, "\"SampleScripts.dll\"]", "\"SampleScripts.dll\", \"ServicesProbe.dll\"]");
    WriteTextFile(root + "/level.txt", description);
    const std::string content =
        std::string(KORVA_SAMPLE_DESCRIPTION).substr(0, std::string(KORVA_SAMPLE_DESCRIPTION).rfind('/')) +
        "/SampleContent";
    const std::string build = "cp -r '" + content + "' '" + root + "/' && " + std::string(KORVA_DATA_BUILDER_EXE) +
                              " " + root + "/level.txt " + root + "/Data " + assemblies + " > " + root +
                              "/build.log 2>&1 && mkdir -p " + root + "/Data/Managed && cp " + assemblies +
                              "/Managed/* " + root + "/Data/Managed/";
    if (std::system(build.c_str()) != 0)
    {
        *error = ReadText(root + "/build.log");
        return "";
    }
    return root;
}

// The game-server peer with a scenario, stopped by its own pid at the end.
class ChatPeer
{
public:
    explicit ChatPeer(const std::string& scenario)
    {
        state = MakeTempFolder("korva-chat-peer") + "/state";
        WriteTextFile(state + ".scenario.json", scenario);
        const std::string start = std::string(KORVA_PYTHON) + " " + std::string(KORVA_SOURCE_DIR) +
                                  "/Tools/Peers/peer_ctl.py start game_server --state " + state + " --protocol " +
                                  KORVA_PROTOCOL_JSON + " --tls " + KORVA_PEERS_TLS_DIR + " --scenario " + state +
                                  ".scenario.json > " + state + ".log 2>&1";
        started = std::system(start.c_str()) == 0;
        if (!started)
            log = ReadText(state + ".log");
    }
    ~ChatPeer()
    {
        StopPeer(state);
    }
    std::vector<std::string> Records(const std::string& needle) const
    {
        std::vector<std::string> found;
        std::istringstream in(ReadText(state + "/requests.jsonl"));
        for (std::string line; std::getline(in, line);)
            if (line.find(needle) != std::string::npos)
                found.push_back(line);
        return found;
    }
    std::string state, log;
    bool started = false;
};

int ChatRun(const std::string& bundle, const ChatPeer& peer, const std::string& environment, std::string* output)
{
    return RunPlayer(environment + " KORVA_BUNDLE_PATH=" + bundle + " KORVA_HOME=" + bundle +
                         "/home KORVA_DEPLOYMENT_FILE=" + peer.state + "/deployment.json KORVA_URL_CA_FILE=" +
                         KORVA_PEERS_TLS_DIR + "/ca.pem",
                     "-frames 100000", output);
}
} // namespace

TEST(PlayerChat, TheChatCentreLogsInEntersItsGroupAndReceivesAPrivateLineAndASystemNotice)
{
    std::string error;
    const std::string bundle = MakeChatBundle(&error);
    ASSERT_FALSE(bundle.empty()) << error;
    // An unknown message id (60000, four body bytes), then a private line in
    // two writes, then a system notice with one list element.
    ChatPeer peer(R"({"socket": {"player": "player-7", "after_login": [
        {"hex": "0600000060ea01020304"},
        {"id": 113, "kind": 101, "texts": ["u2", "Ann", "player-7", "hello from Ann"], "split": true},
        {"id": 112, "kind": 105, "texts": ["bot", "bot", "", "{\"list\": [{\"type\": 9}]}"]}]}})");
    ASSERT_TRUE(peer.started) << peer.log;

    std::string output;
    EXPECT_EQ(0, ChatRun(bundle, peer, "", &output)) << output;
    ASSERT_NE(std::string::npos, output.find("ChatProbe: done logins=1 connected=True")) << output;
    EXPECT_NE(std::string::npos,
              output.find("ChatProbe: message tab=direct kind=101 system=False from=u2 name=Ann text=hello from Ann\n"))
        << output;
    EXPECT_NE(std::string::npos, output.find("ChatProbe: message tab=sys kind=105 system=True from=bot name= text=")) << output;
    // The unknown message went out before the private line, which still arrived whole.
    EXPECT_EQ(1u, peer.Records("\"id\": 60000,").size()) << ReadText(peer.state + "/requests.jsonl");

    // The peer saw the login with the player's id, accepted it, and the
    // group channel was entered; a heartbeat went out at once.
    const std::vector<std::string> logins = peer.Records("\"id\": 100,");
    ASSERT_EQ(1u, logins.size()) << ReadText(peer.state + "/requests.jsonl");
    EXPECT_NE(std::string::npos, logins[0].find("\"accepted\": true")) << logins[0];
    EXPECT_NE(std::string::npos, logins[0].find("\"user_id\": \"player-7\"")) << logins[0];
    EXPECT_EQ(1u, peer.Records("\"channel_name\": \"grp-ch-37\"").size()) << ReadText(peer.state + "/requests.jsonl");
    EXPECT_FALSE(peer.Records("\"bytes\": 6, \"channel\": \"socket\", \"dir\": \"C\", \"id\": 1,").empty())
        << ReadText(peer.state + "/requests.jsonl");
    // The login values never reach the log.
    EXPECT_EQ(std::string::npos, output.find("acc-probe\"")) << output;
}

TEST(PlayerChat, WithoutHeartbeatAnswersTheCentreReconnects)
{
    std::string error;
    const std::string bundle = MakeChatBundle(&error);
    ASSERT_FALSE(bundle.empty()) << error;
    ChatPeer peer(R"({"socket": {"player": "player-7", "no_heartbeat_answer": true}})");
    ASSERT_TRUE(peer.started) << peer.log;

    std::string output;
    EXPECT_EQ(0, ChatRun(bundle, peer, "CHAT_PROBE_RECONNECT=1", &output)) << output;
    EXPECT_NE(std::string::npos, output.find("ChatProbe: done logins=2")) << output;
    EXPECT_EQ(2u, peer.Records("\"id\": 100,").size()) << ReadText(peer.state + "/requests.jsonl");
}

// The login values were handed out to another player than the one the
// client logs in as: the channel refuses the login.
TEST(PlayerChat, LoginValuesHandedOutToAnotherPlayerAreRefused)
{
    std::string error;
    const std::string bundle = MakeChatBundle(&error);
    ASSERT_FALSE(bundle.empty()) << error;
    ChatPeer peer(R"({"socket": {"player": "player-8", "after_login": [
        {"id": 113, "kind": 101, "texts": ["u2", "Ann", "player-7", "not for an impostor"]}]}})");
    ASSERT_TRUE(peer.started) << peer.log;

    std::string output;
    EXPECT_EQ(0, ChatRun(bundle, peer, "CHAT_PROBE_SHORT=1", &output)) << output;
    EXPECT_NE(std::string::npos, output.find("ChatProbe: done logins=0")) << output;
    EXPECT_EQ(std::string::npos, output.find("not for an impostor")) << output;
    const std::vector<std::string> logins = peer.Records("\"id\": 100,");
    ASSERT_FALSE(logins.empty()) << ReadText(peer.state + "/requests.jsonl");
    for (const std::string& login : logins)
    {
        EXPECT_NE(std::string::npos, login.find("\"accepted\": false")) << login;
        EXPECT_NE(std::string::npos, login.find("\"user_id\": \"player-7\"")) << login;
    }
}

TEST(PlayerChat, AChannelWhoseCertificateNoTrustedRootSignsIsRefused)
{
    std::string error;
    const std::string bundle = MakeChatBundle(&error);
    ASSERT_FALSE(bundle.empty()) << error;
    ChatPeer peer(R"({"socket": {"player": "player-7"}})");
    ASSERT_TRUE(peer.started) << peer.log;
    // The deployment without the test CA: only the machine's roots remain,
    // and none of them signed the peer's certificate.
    std::string deployment = ReadText(peer.state + "/deployment.json");
    const size_t at = deployment.find("\"ca_file\": \"");
    ASSERT_NE(std::string::npos, at) << deployment;
    const size_t from = at + 12;
    deployment.replace(from, deployment.find('"', from) - from, "");
    WriteTextFile(peer.state + "/deployment.json", deployment);

    std::string output;
    EXPECT_EQ(0, ChatRun(bundle, peer, "CHAT_PROBE_SHORT=1", &output)) << output;
    EXPECT_NE(std::string::npos, output.find("ChatProbe: done logins=0 connected=False")) << output;
    EXPECT_NE(std::string::npos, output.find("SocketClient: the connection failed: ")) << output;
    EXPECT_TRUE(peer.Records("\"id\": 100,").empty()) << ReadText(peer.state + "/requests.jsonl");
}

// A head whose length is -4 would never advance the cutter: the client
// refuses the stream, closes, and the centre's next check logs in afresh.
TEST(PlayerChat, ANegativeLengthClosesTheChannelAndTheCentreReconnects)
{
    std::string error;
    const std::string bundle = MakeChatBundle(&error);
    ASSERT_FALSE(bundle.empty()) << error;
    ChatPeer peer(R"({"socket": {"player": "player-7", "after_login": [{"hex": "fcffffff0100"}]}})");
    ASSERT_TRUE(peer.started) << peer.log;

    std::string output;
    EXPECT_EQ(0, ChatRun(bundle, peer, "CHAT_PROBE_RECONNECT=1", &output)) << output;
    EXPECT_NE(std::string::npos, output.find("ChatProbe: done logins=2")) << output;
    EXPECT_EQ(2u, peer.Records("\"id\": 100,").size()) << ReadText(peer.state + "/requests.jsonl");
}

// A chat centre placed in the scene is the one used, and its handlers are
// registered too: the login answer and a line reach it.
TEST(PlayerChat, AChatCentreFoundInTheSceneGetsItsHandlers)
{
    std::string error;
    const std::string bundle = MakeChatBundle(&error);
    ASSERT_FALSE(bundle.empty()) << error;
    ChatPeer peer(R"({"socket": {"player": "player-7", "after_login": [
        {"id": 113, "kind": 101, "texts": ["u2", "Ann", "player-7", "found"]},
        {"id": 112, "kind": 105, "texts": ["bot", "bot", "", "{}"]}]}})");
    ASSERT_TRUE(peer.started) << peer.log;

    std::string output;
    EXPECT_EQ(0, ChatRun(bundle, peer, "CHAT_PROBE_IN_SCENE=1", &output)) << output;
    EXPECT_NE(std::string::npos, output.find("ChatProbe: centre on Scene Chat\n")) << output;
    EXPECT_NE(std::string::npos, output.find("ChatProbe: done logins=1 connected=True")) << output;
    EXPECT_NE(std::string::npos, output.find("text=found\n")) << output;
}

// Hostile frames from the server: string counts that are negative or run
// past their packet, system notices that are no JSON or nest past the
// reader's depth limit. Each is dropped on its own and the private line
// after them arrives; then the channel drops in the middle of a frame, the
// half frame is never handled, and the centre logs in afresh.
TEST(PlayerChat, HostileFramesAreDroppedOneByOneAndAChannelCutMidFrameReconnects)
{
    std::string error;
    const std::string bundle = MakeChatBundle(&error);
    ASSERT_FALSE(bundle.empty()) << error;
    const std::string deep = std::string(600, '[') + std::string(600, ']');
    ChatPeer peer(R"({"socket": {"player": "player-7", "after_login": [
        {"id": 112, "kind": 101, "hostile": "negative_count"},
        {"id": 113, "kind": 101, "hostile": "count_past_end"},
        {"id": 112, "kind": 105, "texts": ["bot", "bot", "", "{\"list\": [{\"type\": 1, \"id\": "]},
        {"id": 112, "kind": 105, "texts": ["bot", "bot", "", "{\"list\": )" + deep + R"(}"]},
        {"id": 113, "kind": 101, "texts": ["u2", "Ann", "player-7", "still here"]},
        {"hex": "640000007100650000000102", "close": true}]}})");
    ASSERT_TRUE(peer.started) << peer.log;

    std::string output;
    EXPECT_EQ(0, ChatRun(bundle, peer, "CHAT_PROBE_RECONNECT=1", &output)) << output;
    EXPECT_NE(std::string::npos, output.find("ChatProbe: done logins=2")) << output;
    EXPECT_EQ(2u, peer.Records("\"id\": 100,").size()) << ReadText(peer.state + "/requests.jsonl");
    EXPECT_NE(std::string::npos,
              output.find("ChatProbe: message tab=direct kind=101 system=False from=u2 name=Ann text=still here\n"))
        << output;
    // Neither hostile line became a message, and both notices show their
    // heading alone.
    EXPECT_EQ(std::string::npos, output.find("ChatProbe: message tab=world")) << output;
    EXPECT_EQ(std::string::npos, output.find("ChatProbe: message tab=direct kind=101 system=False from= ")) << output;
    size_t notices = 0;
    for (size_t at = output.find("kind=105"); at != std::string::npos; at = output.find("kind=105", at + 1))
    {
        ++notices;
        const std::string line = output.substr(at, output.find('\n', at) - at);
        EXPECT_EQ(std::string::npos, line.find("\\n")) << line;
    }
    EXPECT_GE(notices, 2u) << output;
    EXPECT_EQ(std::string::npos, output.find("Unhandled Exception")) << output;
}
