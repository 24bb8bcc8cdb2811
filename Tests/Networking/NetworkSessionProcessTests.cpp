// A server and two clients as separate processes on 127.0.0.1: the clients
// get players 1 and 2 and their view-id batches in order, and the server's
// messages come in the order the players arrive and leave.
#include <gtest/gtest.h>

#include <string>

#include "Tests/Networking/SessionProcess.h"

TEST(NetworkSessionProcesses, ServerAndTwoClientsGetPlayersAndBatchesInOrder)
{
    SessionProcess server(KORVA_NETSESSION_EXE, {"server", "2"});
    const std::string portLine = server.WaitFor("PORT ");
    ASSERT_FALSE(portLine.empty());
    const std::string port = portLine.substr(5);

    SessionProcess first(KORVA_NETSESSION_EXE, {"client", port});
    EXPECT_EQ("PLAYER 1", first.WaitFor("PLAYER "));
    // The first client's batches are 1 and 2: its first id is 50.
    EXPECT_EQ("VIEWID 50", first.WaitFor("VIEWID "));
    ASSERT_EQ("MSG OnPlayerConnected(1)", server.WaitFor("MSG OnPlayerConnected"));

    SessionProcess second(KORVA_NETSESSION_EXE, {"client", port});
    EXPECT_EQ("PLAYER 2", second.WaitFor("PLAYER "));
    EXPECT_EQ("VIEWID 150", second.WaitFor("VIEWID "));
    ASSERT_EQ("MSG OnPlayerConnected(2)", server.WaitFor("MSG OnPlayerConnected"));

    first.CloseInput();
    EXPECT_EQ(0, first.Wait());
    ASSERT_EQ("MSG OnPlayerDisconnected(1)", server.WaitFor("MSG OnPlayerDisconnected")) << server.Messages();
    second.CloseInput();
    EXPECT_EQ(0, second.Wait());
    ASSERT_EQ("MSG OnPlayerDisconnected(2)", server.WaitFor("MSG OnPlayerDisconnected"));
    EXPECT_EQ(0, server.Wait());

    EXPECT_EQ("OnServerInitialized(0) OnPlayerConnected(1) OnPlayerConnected(2) OnPlayerDisconnected(1) "
              "OnPlayerDisconnected(2)",
              server.Messages());
    EXPECT_EQ("OnConnectedToServer", first.Messages());
    EXPECT_EQ("OnConnectedToServer", second.Messages());
}
