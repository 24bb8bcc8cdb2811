#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// A UDP port the system hands out now; the server binds it a moment later.
int PlayerNetworkingFreePort()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (fd >= 0 && bind(fd, (sockaddr*)&address, sizeof(address)) == 0 &&
        getsockname(fd, (sockaddr*)&address, &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

// The sample level with the network probe in place of the frame counter,
// and a network view on the probe's object: scene id 1, observing the
// object's transform, reliable delta-coded.
std::string PlayerNetworkingDescription()
{
    std::string description = SampleDescriptionWithScript("NetworkProbe");
    ReplaceAll(
        description, "  m_Name = \"Frame Counter\"\n  m_IsActive = true\n  component 203\n  component 204\n",
        "  m_Name = \"Frame Counter\"\n  m_IsActive = true\n  component 203\n  component 204\n  component 205\n");
    ReplaceAll(description, "object 204 MonoBehaviour\n  m_Script = ref 201\n",
               "object 204 MonoBehaviour\n  m_Script = ref 201\nobject 205 NetworkView\n  m_Observed = ref 203\n"
               "  m_StateSynchronization = 1\n  m_ViewID.m_ID = 1\n  m_ViewID.m_Type = 1\n");
    return description;
}
} // namespace

// Two players on the loopback address: one starts a server, the other
// connects. The server's remote call (a string, an int and a vector) and the
// state of its scene view's transform reach the client; the client's answer
// reaches the server with the client's player id.
TEST(PlayerNetworking, ARemoteCallAndAViewsStateReachTheOtherPlayer)
{
    std::string error;
    const std::string bundle = MakeBundleFromDescription(PlayerNetworkingDescription(), &error);
    ASSERT_FALSE(bundle.empty()) << error;
    const int port = PlayerNetworkingFreePort();
    ASSERT_GT(port, 0);
    const std::string common = "KORVA_BUNDLE_PATH=" + bundle + " KORVA_NET_PORT=" + std::to_string(port);
    std::string serverOutput, clientOutput;
    int serverStatus = -1, clientStatus = -1;
    std::thread server(
        [&] { serverStatus = RunPlayer(common + " KORVA_NET_ROLE=server", "-frames 20000", &serverOutput); });
    // The client's connect attempts repeat for several seconds, so the
    // server's start need not come first.
    std::thread client(
        [&] { clientStatus = RunPlayer(common + " KORVA_NET_ROLE=client", "-frames 20000", &clientOutput); });
    server.join();
    client.join();
    EXPECT_EQ(0, serverStatus) << serverOutput;
    EXPECT_EQ(0, clientStatus) << clientOutput;

    for (const char* line :
         {"NetworkProbe server start: Success\n", "NetworkProbe server initialized as player 0, peer Server\n",
          "NetworkProbe view SceneID: 1 Level Prefix: 0 observes True, mode ReliableDelta\n",
          "NetworkProbe server: player 1 connected, 1 connection(s)\n",
          "NetworkProbe server got Answer 43 from player 1\n", "NetworkProbe server: player 1 left\n",
          "NetworkProbe server done, answered True\n"})
        EXPECT_NE(std::string::npos, serverOutput.find(line)) << line << serverOutput;
    for (const char* line :
         {"NetworkProbe client connect: Success\n", "NetworkProbe client connected as player 1, peer Client\n",
          "NetworkProbe client 1 got Greet 'hello over the wire' 42 (1,2,3) for player 1 from player 0, view SceneID: "
          "1 "
          "Level Prefix: 0\n",
          "NetworkProbe client saw the synchronised position 3.5,-1.25,2\n"})
        EXPECT_NE(std::string::npos, clientOutput.find(line)) << line << clientOutput;
    // A method without the remote-call attribute is refused by name on the
    // sending side, and nothing is sent for it.
    const char* refused = "RPC call failed because the function 'NotRemote' in 'NetworkProbe' does not have the RPC "
                          "attribute.";
    EXPECT_NE(std::string::npos, serverOutput.find(refused)) << serverOutput;
    EXPECT_EQ(std::string::npos, clientOutput.find("gave up")) << clientOutput;
    EXPECT_EQ(std::string::npos, serverOutput.find("gave up")) << serverOutput;
}

// A server and two clients: the client that was there first, greeted for
// the newcomer, calls the newcomer directly; the call goes through the
// server, which rewrites its header, and arrives with the server as sender.
// Both clients see the view's state.
TEST(PlayerNetworking, ACallToOnePlayerIsRelayedByTheServer)
{
    std::string error;
    const std::string bundle = MakeBundleFromDescription(PlayerNetworkingDescription(), &error);
    ASSERT_FALSE(bundle.empty()) << error;
    const int port = PlayerNetworkingFreePort();
    ASSERT_GT(port, 0);
    const std::string common =
        "KORVA_BUNDLE_PATH=" + bundle + " KORVA_NET_PORT=" + std::to_string(port) + " KORVA_NET_CLIENTS=2";
    std::string outputs[3];
    int statuses[3] = {-1, -1, -1};
    std::thread players[3];
    for (int i = 0; i < 3; ++i)
        players[i] = std::thread(
            [&, i]
            {
                statuses[i] = RunPlayer(common + (i == 0 ? " KORVA_NET_ROLE=server" : " KORVA_NET_ROLE=client"),
                                        "-frames 20000", &outputs[i]);
            });
    for (std::thread& player : players)
        player.join();
    const std::string clients = outputs[1] + outputs[2];
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(0, statuses[i]) << outputs[i];
        EXPECT_EQ(std::string::npos, outputs[i].find("gave up")) << outputs[i];
    }
    for (const char* line : {"NetworkProbe client 1 called player 2 directly\n",
                             "NetworkProbe client 2 got Direct 'from player 1' from player 0\n",
                             "NetworkProbe client 1 got Greet 'hello over the wire' 42 (1,2,3) for player 2"})
        EXPECT_NE(std::string::npos, clients.find(line)) << line << clients;
    EXPECT_EQ(2, CountConsoleLines(clients, "NetworkProbe client saw the synchronised position 3.5,-1.25,2\n"))
        << clients;
    EXPECT_NE(std::string::npos, outputs[0].find("NetworkProbe server: player 2 connected, 2 connection(s)\n"))
        << outputs[0];
}
