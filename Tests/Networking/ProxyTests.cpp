// A server published through our local proxy and a client that reaches it
// through the proxy: the relay port, the relayed player row, the welcome
// downlink, a view-id batch request relayed both ways, and the client's
// departure relayed to the server.
#include <gtest/gtest.h>

#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkUtility.h"
#include "Tests/Networking/NetworkTestBits.h"
#include "Tests/Networking/SessionProcess.h"

TEST(ProxyServer, TheProxyRelaysASessionBothWays)
{
    SessionProcess proxy(KORVA_PROXYSERVER_EXE, {});
    const std::string line = proxy.WaitFor("PORT ");
    ASSERT_FALSE(line.empty());
    const uint16_t proxyPort = (uint16_t)std::stoi(line.substr(5));
    const NetKit::SystemAddress proxyAddress = NetKit::SystemAddress::FromText("127.0.0.1", proxyPort);

    RecordingManager server, client;
    server.manager.SetUseProxy(true);
    server.manager.SetProxyAddress(proxyAddress);
    ASSERT_EQ(0, server.manager.InitializeServer(4, 0, false));
    EXPECT_TRUE(server.messages.empty()); // initialised once the proxy answers
    ASSERT_TRUE(RunManagersUntil({&server}, [&] { return !server.messages.empty(); }));
    EXPECT_EQ("OnServerInitialized(-2)", server.messages[0]);
    EXPECT_EQ(proxyPort, server.manager.GetRelayPort());
    // Player -2 is the server as the proxy publishes it.
    EXPECT_EQ("127.0.0.1", server.manager.GetPlayerIP(-2));
    EXPECT_EQ(proxyPort, server.manager.GetPlayerPort(-2));
    EXPECT_EQ(server.manager.GetPeer().GetGuidFromAddress(proxyAddress).ToString(), server.manager.GetPlayerGuid(-2));
    EXPECT_NE("0", server.manager.GetPlayerGuid(-2));

    client.manager.SetUseProxy(true);
    client.manager.SetProxyAddress(proxyAddress);
    ASSERT_EQ(0, client.manager.Connect("127.0.0.1", server.manager.GetOwnLocalPort(), 0, ""));
    ASSERT_TRUE(RunManagersUntil({&server, &client}, [&] { return client.manager.GetPeerType() == kClient; }));
    EXPECT_EQ(1, client.manager.GetPlayerID());
    EXPECT_EQ(proxyAddress, client.manager.GetServerAddress());
    EXPECT_EQ((std::vector<std::string>{"OnConnectedToServer"}), client.messages);
    ASSERT_EQ(1u, server.manager.GetPlayers().size());
    const PlayerEntry& row = server.manager.GetPlayers()[0];
    EXPECT_TRUE(row.relayed);
    // The row holds the client's own address, not the proxy's.
    EXPECT_EQ(client.manager.GetOwnLocalPort(), row.address.port);
    EXPECT_EQ("DOWNLINK " + row.address.ToString() + " 129", proxy.WaitFor("DOWNLINK "));

    // A batch request goes up through the proxy and its answer comes down.
    client.manager.AllocateViewID();
    client.manager.AllocateViewID();
    ASSERT_EQ(1, client.manager.GetViewIDAllocator().GetPendingBatches());
    ASSERT_TRUE(RunManagersUntil({&server, &client},
                                 [&] { return client.manager.GetViewIDAllocator().GetPendingBatches() == 0; }));
    EXPECT_EQ(1, server.manager.GetOwner(NetworkViewID::Allocated(150)));

    client.manager.Disconnect(200, true);
    ASSERT_TRUE(RunManagersUntil({&server}, [&] { return server.manager.GetPlayers().empty(); }));
    EXPECT_EQ("OnPlayerDisconnected(1)", server.messages.back());
    proxy.CloseInput();
    EXPECT_EQ(0, proxy.Wait());
}

// With its address unset the proxy is the default proxy host; a proxy that
// refuses the password says so as the proxy, not as the server.
TEST(ProxyServer, AnUnsetProxyIsTheDefaultHostAndItsRefusalIsNamed)
{
    NetKit::Peer proxy;
    ASSERT_TRUE(proxy.Startup(4, 0, "127.0.0.1"));
    proxy.SetMaximumIncomingConnections(4);
    proxy.SetIncomingPassword("proxy-secret", 12);
    NetKit::SystemAddress unset;
    unset.port = proxy.GetInternalID().port;

    NetworkLogCapture log;
    RecordingManager client;
    client.manager.SetUseProxy(true);
    client.manager.SetProxyAddress(unset);
    client.manager.SetProxyPassword("not-the-secret");
    SetDefaultProxyHost("");
    client.manager.Connect("127.0.0.1", 9, 0, "");
    EXPECT_TRUE(log.Has("Cannot resolve proxy address, make sure you are connected to the internet before connecting "
                        "to a server."))
        << log.Text();

    SetDefaultProxyHost("127.0.0.1");
    ASSERT_EQ(0, client.manager.Connect("127.0.0.1", 9, 0, ""));
    EXPECT_EQ(NetKit::SystemAddress::FromText("127.0.0.1", unset.port), client.manager.GetProxyAddress());
    const uint64_t end = NetKit::GetTimeMS() + 5000;
    while (client.messages.empty() && NetKit::GetTimeMS() < end)
    {
        proxy.Service(1);
        while (NetKit::Packet* packet = proxy.Receive())
            proxy.DeallocatePacket(packet);
        client.manager.GetPeer().Service(1);
        client.manager.UpdateNetwork();
    }
    SetDefaultProxyHost("");
    EXPECT_EQ((std::vector<std::string>{"OnFailedToConnect(23)"}), client.messages);
    EXPECT_TRUE(log.Has("The proxy server is using a password and has refused our connection because we did not set "
                        "it correctly."))
        << log.Text();
    EXPECT_FALSE(log.Has("The remote system is using a password")) << log.Text();
    EXPECT_FALSE(log.Has("not-the-secret")) << log.Text();
    client.manager.Disconnect(0, true);
}
