// Network managers of a server and two clients in one process on
// 127.0.0.1: player ids and view-id batches in order, the script messages
// in order, refusals, the batch protocol and damaged welcomes.
#include <gtest/gtest.h>

#include <atomic>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Networking/NetworkManager.h"
#include "Tests/Networking/LossyRelay.h"
#include "Tests/Networking/NetworkTestBits.h"

namespace
{
struct NetworkManagerRig
{
    std::vector<std::unique_ptr<NetworkManager>> managers;
    std::vector<std::vector<std::string>> messages;

    NetworkManager& Add()
    {
        managers.emplace_back(new NetworkManager);
        messages.emplace_back();
        std::vector<std::string>* log = &messages.back();
        const size_t index = managers.size() - 1;
        managers.back()->SetMessageSink(
            [this, index](const char* message, bool hasArgument, int argument)
            {
                messages[index].push_back(hasArgument ? std::string(message) + "(" + std::to_string(argument) + ")"
                                                      : std::string(message));
            });
        (void)log;
        return *managers.back();
    }

    template <class Want> bool RunUntil(Want want, int milliseconds = 5000)
    {
        const uint64_t end = NetKit::GetTimeMS() + (uint64_t)milliseconds;
        while (NetKit::GetTimeMS() < end)
        {
            for (auto& manager : managers)
            {
                manager->GetPeer().Service(1);
                manager->UpdateNetwork();
            }
            if (want())
                return true;
        }
        return false;
    }

    std::string Joined(size_t index) const
    {
        std::string text;
        for (const std::string& m : messages[index])
            text += (text.empty() ? "" : " ") + m;
        return text;
    }
};

uint16_t ServerPort(NetworkManager& server)
{
    return (uint16_t)server.GetOwnLocalPort();
}
} // namespace

TEST(NetworkManagerSession, PlayersBatchesAndMessagesInOrder)
{
    NetworkManagerRig rig;
    NetworkManager& server = rig.Add();
    NetworkManager& first = rig.Add();
    NetworkManager& second = rig.Add();
    ASSERT_EQ(0, server.InitializeServer(4, 0, false));
    EXPECT_EQ(kServer, server.GetPeerType());
    EXPECT_EQ(0, server.GetPlayerID());

    ASSERT_EQ(0, first.Connect("127.0.0.1", ServerPort(server), 0, ""));
    EXPECT_EQ(kDisconnected, first.GetPeerType()); // until the welcome
    ASSERT_TRUE(rig.RunUntil([&] { return first.GetPeerType() == kClient; }));
    ASSERT_EQ(0, second.Connect("127.0.0.1", ServerPort(server), 0, ""));
    ASSERT_TRUE(rig.RunUntil([&] { return second.GetPeerType() == kClient; }));

    EXPECT_EQ(1, first.GetPlayerID());
    EXPECT_EQ(2, second.GetPlayerID());
    EXPECT_EQ("OnServerInitialized(0) OnPlayerConnected(1) OnPlayerConnected(2)", rig.Joined(0));
    EXPECT_EQ("OnConnectedToServer", rig.Joined(1));
    EXPECT_EQ("OnConnectedToServer", rig.Joined(2));
    ASSERT_EQ(2u, server.GetPlayers().size());
    EXPECT_EQ(1, server.GetPlayers()[0].playerID);
    EXPECT_EQ(first.GetOwnGuid(), server.GetPlayerGuid(1));
    EXPECT_EQ(ServerPort(first), server.GetPlayerPort(1));
    ASSERT_EQ(1u, first.GetPlayers().size());
    EXPECT_EQ(0, first.GetPlayers()[0].playerID);

    // Batches in arrival order: the server holds 0, the first client 1 and
    // 2, the second 3 and 4.
    EXPECT_EQ(1, server.GetOwner(NetworkViewID::Allocated(50)));
    EXPECT_EQ(1, server.GetOwner(NetworkViewID::Allocated(149)));
    EXPECT_EQ(2, server.GetOwner(NetworkViewID::Allocated(150)));
    EXPECT_EQ(2, server.GetOwner(NetworkViewID::Allocated(249)));
    EXPECT_EQ(1u, server.AllocateViewID().m_ID);
    const NetworkViewID mine = second.AllocateViewID();
    EXPECT_EQ(150u, mine.m_ID);
    EXPECT_TRUE(second.IsMine(mine));
    EXPECT_FALSE(first.IsMine(mine));

    // The need is measured before the id is taken: with 100 free the first
    // allocation asks for nothing, the next (99 free) for one batch.
    EXPECT_EQ(0, second.GetViewIDAllocator().GetPendingBatches());
    EXPECT_EQ(151u, second.AllocateViewID().m_ID);
    EXPECT_EQ(1, second.GetViewIDAllocator().GetPendingBatches());
    ASSERT_TRUE(rig.RunUntil([&] { return second.GetViewIDAllocator().GetPendingBatches() == 0; }));
    // The server's own allocation (49 free) took batches 5 and 6 for
    // itself, so the client's new batch is 7.
    EXPECT_EQ(0, server.GetOwner(NetworkViewID::Allocated(250)));
    EXPECT_EQ(0, server.GetOwner(NetworkViewID::Allocated(349)));
    EXPECT_EQ(2, server.GetOwner(NetworkViewID::Allocated(350)));
    EXPECT_EQ(2, second.GetOwner(NetworkViewID::Allocated(399)));

    // A client leaving: the server's row goes, the client hears once.
    first.Disconnect(200, true);
    EXPECT_EQ("OnConnectedToServer OnDisconnectedFromServer(19)", rig.Joined(1));
    ASSERT_TRUE(rig.RunUntil([&] { return server.GetPlayers().size() == 1; }));
    EXPECT_EQ("OnServerInitialized(0) OnPlayerConnected(1) OnPlayerConnected(2) OnPlayerDisconnected(1)",
              rig.Joined(0));
    first.Disconnect(0, true);
    EXPECT_EQ("OnConnectedToServer OnDisconnectedFromServer(19)", rig.Joined(1));

    // The next client gets 3 and the freed init index 0.
    ASSERT_EQ(0, first.Connect("127.0.0.1", ServerPort(server), 0, ""));
    ASSERT_TRUE(rig.RunUntil([&] { return first.GetPeerType() == kClient; }));
    EXPECT_EQ(3, first.GetPlayerID());
    EXPECT_EQ(0, server.GetPlayerEntry(3)->initIndex);

    // The server going away reaches the client as a disconnection.
    server.Disconnect(200, true);
    ASSERT_TRUE(rig.RunUntil([&] { return second.GetPeerType() == kDisconnected; }));
    EXPECT_EQ("OnConnectedToServer OnDisconnectedFromServer(19)", rig.Joined(2));
}

TEST(NetworkManagerSession, RefusedConnectionsGiveTheirReasonAndHideThePassword)
{
    NetworkManagerRig rig;
    NetworkManager& server = rig.Add();
    NetworkManager& client = rig.Add();
    server.SetDebugLevel(2);
    client.SetDebugLevel(2);
    ASSERT_EQ(0, server.InitializeServer(4, 0, false));
    server.SetIncomingPassword("hunter2-open-sesame");
    EXPECT_TRUE(server.HasIncomingPassword());
    NetworkLogCapture log;
    ASSERT_EQ(0, client.Connect("127.0.0.1", ServerPort(server), 0, "wrong-guess-99"));
    ASSERT_TRUE(rig.RunUntil([&] { return !rig.messages[1].empty(); }));
    EXPECT_EQ("OnFailedToConnect(23)", rig.Joined(1));
    EXPECT_TRUE(log.Has("The remote system is using a password and has refused our connection because we did not "
                        "set the correct password."));
    EXPECT_FALSE(log.Has("hunter2-open-sesame"));
    EXPECT_FALSE(log.Has("wrong-guess-99"));

    rig.messages[1].clear();
    ASSERT_EQ(0, client.Connect("127.0.0.1", ServerPort(server), 0, "hunter2-open-sesame"));
    ASSERT_TRUE(rig.RunUntil([&] { return client.GetPeerType() == kClient; }));
    EXPECT_FALSE(log.Has("hunter2-open-sesame"));

    // Full: the server takes no more.
    NetworkManager& late = rig.Add();
    server.SetMaxConnections(-1);
    ASSERT_EQ(0, late.Connect("127.0.0.1", ServerPort(server), 0, "hunter2-open-sesame"));
    ASSERT_TRUE(rig.RunUntil([&] { return !rig.messages[2].empty(); }));
    EXPECT_EQ("OnFailedToConnect(18)", rig.Joined(2));
}

// Security is refused while the peer is active; set up before a server
// starts, it secures the sessions started afterwards (the password cannot be
// read on the wire), and a disconnect that resets security turns it off.
TEST(NetworkManagerSession, SecurityIsRefusedWhileActiveAndSecuresTheSessionsStartedAfterwards)
{
    NetworkManagerRig rig;
    NetworkManager& server = rig.Add();
    NetworkManager& client = rig.Add();
    ASSERT_EQ(0, server.InitializeServer(4, 0, false));
    {
        NetworkLogCapture log;
        server.InitializeSecurity();
        EXPECT_TRUE(log.Has("You may not be connected when initializing security layer."));
        EXPECT_FALSE(server.GetPeer().IsSecure());
    }
    server.Disconnect(0, true);
    {
        NetworkLogCapture log;
        server.InitializeSecurity();
        EXPECT_FALSE(log.Has("initializing security layer"));
        EXPECT_FALSE(log.Has("unsecured"));
    }
    ASSERT_EQ(0, server.InitializeServer(4, 0, false));
    EXPECT_TRUE(server.GetPeer().IsSecure());
    server.SetIncomingPassword("hunter2-open-sesame");
    std::mutex mutex;
    bool passwordOnTheWire = false;
    const std::string password = "hunter2-open-sesame";
    LossyRelay relay(ServerPort(server), 0, 0, 7,
                     [&](int, std::vector<uint8_t>& datagram)
                     {
                         std::lock_guard<std::mutex> lock(mutex);
                         passwordOnTheWire = passwordOnTheWire ||
                                             std::search(datagram.begin(), datagram.end(), password.begin(),
                                                         password.end()) != datagram.end();
                         return true;
                     });
    ASSERT_EQ(0, client.Connect("127.0.0.1", relay.GetPort(), 0, password.c_str()));
    ASSERT_TRUE(rig.RunUntil([&] { return client.GetPeerType() == kClient && server.GetPlayers().size() == 1; }));
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_FALSE(passwordOnTheWire);
    }
    server.Disconnect(0, true);
    EXPECT_FALSE(server.GetPeer().IsSecure());
}

TEST(NetworkManagerSession, DamagedWelcomesAndUnknownMessagesAreDropped)
{
    // A raw kit peer plays the server and sends damaged welcomes.
    NetKit::Peer fake;
    ASSERT_TRUE(fake.Startup(4, 0, "127.0.0.1"));
    fake.SetMaximumIncomingConnections(2);
    NetworkManagerRig rig;
    NetworkManager& client = rig.Add();
    ASSERT_EQ(0, client.Connect("127.0.0.1", fake.GetInternalID().port, 0, ""));
    NetKit::SystemAddress clientAddress;
    const uint64_t end = NetKit::GetTimeMS() + 5000;
    bool hello = false;
    while (!hello && NetKit::GetTimeMS() < end)
    {
        fake.Service(1);
        client.UpdateNetwork();
        while (NetKit::Packet* packet = fake.Receive())
        {
            if (packet->data[0] == NetKit::kEventNewIncomingConnection)
                clientAddress = packet->address;
            hello = hello || packet->data[0] == kMsgClientHello;
            fake.DeallocatePacket(packet);
        }
    }
    ASSERT_TRUE(hello);

    NetworkLogCapture log;
    struct Case
    {
        const char* name;
        std::vector<uint32_t> words; // after the id byte
        bool extraByte;
    } cases[] = {
        {"count beyond the packet", {1, 0, 7, 50, 1000000, 1, 2}, false},
        {"cut in a field", {1, 0, 7}, true},
        {"zero batch size", {1, 0, 7, 0, 1, 3}, false},
    };
    for (const Case& c : cases)
    {
        NetKit::BitStream welcome;
        welcome.WriteUInt8(kMsgClientWelcome);
        for (uint32_t w : c.words)
            welcome.WriteUInt32(w);
        if (c.extraByte)
            welcome.WriteUInt8(1);
        ASSERT_TRUE(fake.Send(welcome, 1, NetKit::kReliableOrdered, 0, clientAddress, false));
    }
    NetKit::BitStream odd;
    odd.WriteUInt8(NetKit::kEventTimestamp);
    odd.WriteUInt32(0);
    ASSERT_TRUE(fake.Send(odd, 1, NetKit::kReliableOrdered, 0, clientAddress, false));
    fake.Flush();
    ASSERT_TRUE(rig.RunUntil([&] { return log.Has("Unhandled message 27"); }));
    EXPECT_EQ(kDisconnected, client.GetPeerType());
    EXPECT_EQ(-1, client.GetPlayerID());
    EXPECT_TRUE(client.GetPlayers().empty());
    size_t drops = 0;
    for (size_t at = 0;
         (at = NetworkLogCapture::Text().find("Dropped a malformed client welcome", at)) != std::string::npos; ++at)
        ++drops;
    EXPECT_EQ(3u, drops);
    // A good welcome after them is taken.
    NetKit::BitStream good;
    good.WriteUInt8(kMsgClientWelcome);
    for (uint32_t w : {1u, 0u, 7u, 50u, 2u, 3u, 4u})
        good.WriteUInt32(w);
    ASSERT_TRUE(fake.Send(good, 1, NetKit::kReliableOrdered, 0, clientAddress, false));
    fake.Flush();
    ASSERT_TRUE(rig.RunUntil([&] { return client.GetPeerType() == kClient; }));
    EXPECT_EQ(7, client.GetPlayerID());
    EXPECT_TRUE(client.IsMine(NetworkViewID::Allocated(150)));
    EXPECT_TRUE(client.IsMine(NetworkViewID::Allocated(249)));
    EXPECT_FALSE(client.IsMine(NetworkViewID::Allocated(250)));
}

TEST(NetworkManagerSession, AnAddressListConnectsOnTheFirstPongOnly)
{
    NetworkManagerRig rig;
    NetworkManager& server = rig.Add();
    NetworkManager& client = rig.Add();
    ASSERT_EQ(0, server.InitializeServer(4, 0, false));
    NetworkLogCapture log;
    ASSERT_EQ(0, client.ConnectToAddressList({"127.0.0.1", "", "127.0.0.1"}, ServerPort(server), 0, ""));
    ASSERT_TRUE(rig.RunUntil([&] { return client.GetPeerType() == kClient; }));
    // Both pings are answered; the second pong finds nothing to do.
    ASSERT_TRUE(rig.RunUntil(
        [&]
        {
            size_t pongs = 0;
            for (size_t at = 0; (at = NetworkLogCapture::Text().find("Received pong from", at)) != std::string::npos;
                 ++at)
                ++pongs;
            return pongs == 2;
        }));
    rig.RunUntil([] { return false; }, 100);
    EXPECT_EQ(1, client.GetPlayerID());
    EXPECT_EQ(1u, server.GetPlayers().size());
    EXPECT_EQ("OnConnectedToServer", rig.Joined(1));
    EXPECT_FALSE(log.Has("already connected"));
}

TEST(NetworkManagerSession, BufferedCallsReachLateJoinersBeforeTheirArrivalIsAnnounced)
{
    NetworkManagerRig rig;
    NetworkManager& server = rig.Add();
    NetworkManager& first = rig.Add();
    NetworkManager& late = rig.Add();
    std::vector<std::string> heard[3];
    for (int i = 0; i < 3; ++i)
        for (const char* name : {"Paint", "Score", "Live"})
            rig.managers[i]->RegisterRPC(name,
                                         [&heard, i, name](NetKit::RemoteCallParameters& call)
                                         {
                                             uint32_t value = 0;
                                             call.input->ReadUInt32(value);
                                             heard[i].push_back(std::string(name) + std::to_string(value));
                                         });
    ASSERT_EQ(0, server.InitializeServer(4, 0, false));
    ASSERT_EQ(0, first.Connect("127.0.0.1", ServerPort(server), 0, ""));
    ASSERT_TRUE(rig.RunUntil([&] { return first.GetPeerType() == kClient; }));

    // Two buffered calls (groups 0 and 3) and one that is not buffered.
    NetKit::BitStream one, two, three;
    one.WriteUInt32(1);
    two.WriteUInt32(2);
    three.WriteUInt32(3);
    server.SendRPCByMode("Paint", kRPCAll | kRPCBuffered, one, NetworkViewID::Allocated(7), 0);
    server.SendRPCByMode("Score", kRPCOthers, two, NetworkViewID(), 0);
    server.SendRPCByMode("Paint", kRPCAll | kRPCBuffered, three, NetworkViewID::Allocated(8), 3);
    EXPECT_EQ(2u, server.GetBufferedRPCCount());
    ASSERT_TRUE(rig.RunUntil([&] { return heard[1].size() == 3; }));
    EXPECT_EQ((std::vector<std::string>{"Paint1", "Score2", "Paint3"}), heard[1]);

    // When the server's scripts hear of the new player they call at once;
    // the buffered calls were already on their way.
    server.SetMessageSink(
        [&](const char* message, bool, int argument)
        {
            if (std::string(message) == "OnPlayerConnected" && argument == 2)
            {
                NetKit::BitStream live;
                live.WriteUInt32(9);
                server.SendRPCByMode("Live", kRPCAll, live, NetworkViewID(), 0);
            }
        });
    ASSERT_EQ(0, late.Connect("127.0.0.1", ServerPort(server), 0, ""));
    ASSERT_TRUE(rig.RunUntil([&] { return heard[2].size() == 3; }));
    EXPECT_EQ((std::vector<std::string>{"Paint1", "Paint3", "Live9"}), heard[2]);

    // A client's removal request: group 3's record goes, group 0's stays.
    first.RemoveRPCs(-1, NetworkViewID(), 1u << 3);
    ASSERT_TRUE(rig.RunUntil([&] { return server.GetBufferedRPCCount() == 1; }));
    // Removal matches the view id in all three words.
    server.RemoveRPCs(-1, NetworkViewID::Scene(7), 0xFFFFFFFFu);
    EXPECT_EQ(1u, server.GetBufferedRPCCount());
    server.RemoveRPCs(0, NetworkViewID::Allocated(7), 1u);
    EXPECT_EQ(0u, server.GetBufferedRPCCount());
}

TEST(NetworkManagerSession, GroupsAndSettings)
{
    NetworkManager manager;
    manager.SetSendingEnabled(3, true);
    EXPECT_TRUE(manager.IsSendingEnabled(3));
    manager.SetSendingEnabled(40, true); // no bit: never enabled
    EXPECT_FALSE(manager.IsSendingEnabled(40));
    manager.SetSendingEnabled(256 + 3, false); // low 8 bits: group 3
    EXPECT_FALSE(manager.IsSendingEnabled(3));
    NetworkLogCapture log;
    manager.SetReceivingEnabled(5, 1, false);
    EXPECT_TRUE(log.Has("SetReceivingEnabled failed because the player is not connected."));
    EXPECT_FALSE(manager.MayReceiveFrom(NetKit::SystemAddress::FromText("127.0.0.1", 1), 0));
    manager.SetMinimumAllocatableViewIDs(0);
    EXPECT_EQ(1, manager.GetMinimumAllocatableViewIDs());
    EXPECT_EQ(-3, manager.ConnectToServer("", 1, ""));
    EXPECT_EQ(-4, manager.ConnectToAddressList({}, 1, 0, ""));
    EXPECT_EQ("", manager.GetPlayerIP(9));
    EXPECT_EQ(0, manager.GetPlayerPort(9));
    EXPECT_EQ("0", manager.GetPlayerGuid(9));
    EXPECT_EQ(-1, manager.GetLastPing(9));
}

TEST(NetworkManagerSession, ASessionThroughALossyRelayKeepsReliableCallsOnceAndInOrder)
{
    RecordingManager server, client;
    ASSERT_EQ(0, server.manager.InitializeServer(4, 0, false));
    // One datagram in ten lost each way: with a lost acknowledgement about a
    // fifth of the round trips fail. At 15% (more than a quarter) a run now
    // and then met a reliable datagram lost so many times in a row that the
    // transport, by its own time-out, took the client for gone and ended
    // the session, which is what it should do on such a link.
    LossyRelay relay((uint16_t)server.manager.GetOwnLocalPort(), 10, 25, 11);
    ASSERT_EQ(0, client.manager.Connect("127.0.0.1", relay.GetPort(), 0, ""));
    // The relay drops handshake datagrams too, and their resends back off:
    // on a loaded machine the welcome can take longer than an ordinary
    // connect is given.
    ASSERT_TRUE(RunManagersUntil(
        {&server, &client}, [&] { return client.manager.GetPeerType() == kClient; }, 30000))
        << (client.messages.empty() ? std::string() : client.messages.back());
    EXPECT_EQ(1, client.manager.GetPlayerID());
    std::vector<uint32_t> atServer, atClient;
    server.manager.RegisterRPC("Move",
                               [&](NetKit::RemoteCallParameters& call)
                               {
                                   uint32_t step = 0;
                                   ASSERT_TRUE(call.input->ReadUInt32(step));
                                   atServer.push_back(step);
                               });
    client.manager.RegisterRPC("Echo",
                               [&](NetKit::RemoteCallParameters& call)
                               {
                                   uint32_t step = 0;
                                   ASSERT_TRUE(call.input->ReadUInt32(step));
                                   atClient.push_back(step);
                               });
    // Enough calls that the relay drops and reorders dozens of datagrams
    // either way, few enough that retransmission back-off on a loaded
    // machine still ends well inside the wait below.
    const uint32_t kSteps = 60;
    for (uint32_t step = 0; step < kSteps; ++step)
    {
        NetKit::BitStream arguments;
        arguments.WriteUInt32(step);
        client.manager.SendRPCByMode("Move", kRPCServer, arguments, NetworkViewID(), 0);
        server.manager.SendRPCByMode("Echo", kRPCOthers, arguments, NetworkViewID(), 0);
        if (step % 20 == 0)
            RunManagersUntil(
                {&server, &client}, [] { return false; }, 5);
    }
    // A reliable datagram the relay drops again and again waits out the
    // transport's doubling back-off each time: on a loaded machine the last
    // call can take a minute to get through.
    ASSERT_TRUE(RunManagersUntil(
        {&server, &client}, [&] { return atServer.size() >= kSteps && atClient.size() >= kSteps; }, 90000))
        << atServer.size() << " calls at the server, " << atClient.size() << " at the client";
    RunManagersUntil(
        {&server, &client}, [] { return false; }, 200);
    ASSERT_EQ(kSteps, atServer.size());
    ASSERT_EQ(kSteps, atClient.size());
    for (uint32_t step = 0; step < kSteps; ++step)
    {
        ASSERT_EQ(step, atServer[step]);
        ASSERT_EQ(step, atClient[step]);
    }
    EXPECT_GT(relay.GetDropped(), 0);
    EXPECT_GT(relay.GetReordered(), 0);
}

// On a secured session a relay changes one byte of the server's first
// datagram of 80 bytes or more once the client has joined: the client logs
// the modified packet's error, nothing else, and every call the server sent
// arrives once and in order, the changed one sent again; the session goes
// on.
TEST(NetworkManagerSession, AChangedSecuredDatagramIsLoggedAndItsCallsArriveAllTheSame)
{
    RecordingManager server, client;
    server.manager.InitializeSecurity();
    ASSERT_EQ(0, server.manager.InitializeServer(4, 0, false));
    std::atomic<bool> armed{false}, changed{false};
    LossyRelay relay((uint16_t)server.manager.GetOwnLocalPort(), 0, 0, 7,
                     [&](int side, std::vector<uint8_t>& datagram)
                     {
                         if (side == 1 && armed && datagram.size() >= 80 && !changed.exchange(true))
                             datagram[datagram.size() - 3] ^= 0x40;
                         return true;
                     });
    ASSERT_EQ(0, client.manager.Connect("127.0.0.1", relay.GetPort(), 0, ""));
    ASSERT_TRUE(RunManagersUntil({&server, &client}, [&] { return client.manager.GetPeerType() == kClient; }));
    std::vector<uint32_t> atClient;
    client.manager.RegisterRPC("AfterConnect",
                               [&](NetKit::RemoteCallParameters& call)
                               {
                                   uint32_t step = 0;
                                   ASSERT_TRUE(call.input->ReadUInt32(step));
                                   atClient.push_back(step);
                               });
    NetworkLogCapture log;
    armed = true;
    const uint32_t kCalls = 12;
    for (uint32_t step = 0; step < kCalls; ++step)
    {
        NetKit::BitStream arguments;
        arguments.WriteUInt32(step);
        // Padded, so that each call's datagram is past 80 bytes.
        for (int pad = 0; pad < 24; ++pad)
            arguments.WriteUInt32(0x5A5A5A5Au);
        server.manager.SendRPCByMode("AfterConnect", kRPCOthers, arguments, NetworkViewID(), 0);
        RunManagersUntil({&server, &client}, [] { return false; }, 5);
    }
    ASSERT_TRUE(RunManagersUntil({&server, &client}, [&] { return atClient.size() >= kCalls; }, 20000))
        << atClient.size() << " calls arrived";
    RunManagersUntil({&server, &client}, [] { return false; }, 200);
    EXPECT_TRUE(changed.load());
    std::vector<uint32_t> expected(kCalls);
    for (uint32_t step = 0; step < kCalls; ++step)
        expected[step] = step;
    EXPECT_EQ(expected, atClient);
    EXPECT_TRUE(log.Has("A packet has been tampered with in transit.")) << NetworkLogCapture::Text();
    EXPECT_EQ(kClient, client.manager.GetPeerType());
    EXPECT_EQ(1u, server.manager.GetPlayers().size());
}

// What one client sends to the server cannot pass for the kit's own events,
// for the proxy speaking for another player, for a second arrival, or for
// the server's own welcome.
TEST(NetworkManagerSession, AClientCannotPoseAsTheKitTheProxyOrTheServer)
{
    NetworkManagerRig rig;
    NetworkManager& server = rig.Add();
    NetworkManager& first = rig.Add();
    NetworkManager& second = rig.Add();
    ASSERT_EQ(0, server.InitializeServer(4, 0, false));
    ASSERT_EQ(0, first.Connect("127.0.0.1", ServerPort(server), 0, ""));
    ASSERT_TRUE(rig.RunUntil([&] { return first.GetPeerType() == kClient; }));
    ASSERT_EQ(0, second.Connect("127.0.0.1", ServerPort(server), 0, ""));
    ASSERT_TRUE(rig.RunUntil([&] { return second.GetPeerType() == kClient; }));
    const std::string before = rig.Joined(0);
    const NetKit::SystemAddress secondAddress = server.GetPlayerAddress(2);

    NetworkLogCapture log;
    std::vector<NetKit::BitStream> forged(8);
    forged[0].WriteUInt8(NetKit::kEventDisconnectionNotification);
    forged[1].WriteUInt8(NetKit::kEventTimestamp);
    forged[1].WriteUInt64(0);
    forged[1].WriteUInt8(NetKit::kEventInvalidPassword);
    // The proxy's wrapper, speaking for the second player.
    forged[2].WriteUInt8(kMsgProxyRelayed);
    forged[2].WriteUInt32(~secondAddress.binaryAddress);
    forged[2].WriteUInt16(secondAddress.port);
    forged[2].WriteUInt8(NetKit::kEventDisconnectionNotification);
    forged[3].WriteUInt8(kMsgClientHello);
    forged[3].WriteUInt32(1);
    forged[4].WriteUInt8(kMsgClientWelcome);
    for (uint32_t w : {1u, 0u, 7u, 50u, 0u})
        forged[4].WriteUInt32(w);
    forged[5].WriteUInt8(NetKit::kEventNatPunchSucceeded);
    forged[5].WriteUInt8(1);
    // A facilitator's go-ahead, sending the server to an address of the
    // client's choosing.
    forged[6].WriteUInt8(NetKit::kEventNatPunchGo);
    forged[6].WriteUInt8(1);
    forged[6].WriteUInt32(~NetKit::SystemAddress::FromText("127.0.0.1", 0).binaryAddress);
    forged[6].WriteUInt16(9);
    forged[6].WriteUInt64(42);
    // A facilitator's failure notice, which would reach the server's
    // scripts as a failed connection.
    forged[7].WriteUInt8(NetKit::kEventNatTargetNotConnected);
    forged[7].WriteUInt64(42);
    for (const NetKit::BitStream& message : forged)
        ASSERT_TRUE(first.GetPeer().Send(message, 1, NetKit::kReliableOrdered, 0, first.GetServerAddress(), false));
    first.GetPeer().Flush();
    rig.RunUntil([] { return false; }, 600);

    EXPECT_TRUE(log.Has("Ignored a client welcome from")) << log.Text();

    EXPECT_TRUE(log.Has("Ignored a relayed message from")) << log.Text();
    EXPECT_TRUE(log.Has("Ignored a repeated hello from")) << log.Text();
    EXPECT_TRUE(log.Has("Ignored a punch-through result from")) << log.Text();
    EXPECT_EQ(kServer, server.GetPeerType());
    EXPECT_EQ(0, server.GetPlayerID());
    ASSERT_EQ(2u, server.GetPlayers().size());
    EXPECT_EQ(1, server.GetPlayers()[0].playerID);
    EXPECT_EQ(2, server.GetPlayers()[1].playerID);
    EXPECT_EQ(before, rig.Joined(0));
    EXPECT_FALSE(log.Has("Successfully performed NAT punchthrough")) << log.Text();
    EXPECT_TRUE(server.GetServerAddress().IsUnassigned()) << server.GetServerAddress().ToString();
    EXPECT_EQ(0, server.GetOwner(NetworkViewID::Allocated(1)));
    server.Disconnect(0, true);
}
