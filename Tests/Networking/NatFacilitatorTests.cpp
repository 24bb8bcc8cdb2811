// A client reaching a server by its GUID through our local NAT facilitator
// (on one network the go-ahead is all a punch-through needs), and a GUID
// the facilitator does not know.
#include <gtest/gtest.h>

#include "Runtime/Networking/NetworkManager.h"
#include "Tests/Networking/NetworkTestBits.h"
#include "Tests/Networking/SessionProcess.h"

// The server makes itself known to the facilitator by starting with its last argument true, and
// the client then asks for it by GUID. An unknown GUID is tried first, on the same client, so the
// later success also shows that a failed attempt does not block the next one.
TEST(NatFacilitator, AClientReachesAServerByItsGuid)
{
    SessionProcess facilitator(KORVA_NATFACILITATOR_EXE, {});
    const std::string line = facilitator.WaitFor("PORT ");
    ASSERT_FALSE(line.empty());
    const NetKit::SystemAddress address =
        NetKit::SystemAddress::FromText("127.0.0.1", (uint16_t)std::stoi(line.substr(5)));

    RecordingManager server, client;
    server.manager.SetFacilitatorAddress(address);
    client.manager.SetFacilitatorAddress(address);
    server.manager.SetDebugLevel(1);
    client.manager.SetDebugLevel(1);
    NetworkLogCapture log;
    ASSERT_EQ(0, server.manager.InitializeServer(4, 0, true));
    // The server has to be connected to the facilitator before a client can ask for its GUID.
    ASSERT_TRUE(RunManagersUntil({&server}, [&] { return log.Has("Connected to facilitator at"); }));

    // A GUID nobody registered.
    ASSERT_EQ(0, client.manager.ConnectToGuid(12345, 0, ""));
    // ConnectToGuid returned 0 because the request was merely started; the refusal arrives later
    // as a message.
    ASSERT_TRUE(RunManagersUntil({&server, &client}, [&] { return !client.messages.empty(); }));
    EXPECT_EQ("OnFailedToConnect(69)", client.messages[0]);
    EXPECT_TRUE(log.Has("NAT target 12345 not connected to NAT facilitator"));

    // Lets the last check compare the whole list with the second attempt's messages alone.
    client.messages.clear();
    // GetOwnGuid gives text, while ConnectToGuid takes a number.
    const uint64_t guid = std::stoull(server.manager.GetOwnGuid());
    ASSERT_EQ(0, client.manager.ConnectToGuid(guid, 0, ""));
    ASSERT_TRUE(RunManagersUntil({&server, &client}, [&] { return client.manager.GetPeerType() == kClient; }));
    EXPECT_EQ(1, client.manager.GetPlayerID());
    // The client must end up connected to the server's own port, not to the facilitator's.
    EXPECT_EQ(server.manager.GetOwnLocalPort(), client.manager.GetServerAddress().port);
    EXPECT_TRUE(log.Has("Successfully performed NAT punchthrough to 127.0.0.1:" +
                        std::to_string(server.manager.GetOwnLocalPort())));
    EXPECT_TRUE(log.Has("Successfully accepted NAT punchthrough connection from"));
    EXPECT_EQ("PUNCH", facilitator.WaitFor("PUNCH").substr(0, 5));
    // The facilitator is no player.
    EXPECT_EQ(1u, server.manager.GetPlayers().size());
    EXPECT_EQ((std::vector<std::string>{"OnConnectedToServer"}), client.messages);
}
