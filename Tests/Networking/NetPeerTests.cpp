// The network kit's peer over ENet, on 127.0.0.1: the handshake and its
// refusals, sends by reliability class, named remote calls, the
// unconnected ping, reliable order through a relay that drops and reorders
// datagrams, and secured sessions as the wire sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Network/NetPeer.h"
#include "Tests/Networking/LossyRelay.h"

using NetKit::BitStream;
using NetKit::Packet;
using NetKit::Peer;
using NetKit::SystemAddress;

namespace
{
// Services the peers until want() holds or about five seconds pass; every
// received packet is kept per peer.
struct NetPeerSession
{
    // Not owned, so the peers must outlive the session. A peer's position here is the index that
    // Find, Has and received use for it.
    std::vector<Peer*> peers;
    std::vector<std::vector<std::unique_ptr<Packet>>> received;

    // Members are built in the order of their declaration, so peers is already filled when
    // received takes its size from it; p is empty by then.
    explicit NetPeerSession(std::vector<Peer*> p) : peers(std::move(p)), received(peers.size()) {}

    // Serves all peers once and stores what they received before it tests want, so want sees the
    // newest packets. Given a want that never holds, it serves the peers for a fixed time, and
    // several tests use it that way and ignore the false it returns.
    template <class Want> bool RunUntil(Want want, int milliseconds = 5000)
    {
        const uint64_t end = NetKit::GetTimeMS() + (uint64_t)milliseconds;
        while (NetKit::GetTimeMS() < end)
        {
            for (size_t i = 0; i < peers.size(); ++i)
            {
                peers[i]->Service(1);
                // Receive hands over the packet, which the unique_ptr then owns; null means
                // nothing more is waiting.
                while (Packet* packet = peers[i]->Receive())
                    received[i].emplace_back(packet);
            }
            if (want())
                return true;
        }
        return false;
    }

    // Gives the first match in order of arrival, so a later packet with the same id stays hidden
    // behind it. The result is valid until its entry is cleared or reset. Null entries are skipped
    // because a test may reset the packets it has dealt with.
    const Packet* Find(size_t peer, uint8_t id) const
    {
        for (const auto& packet : received[peer])
            if (packet && !packet->data.empty() && packet->data[0] == id)
                return packet.get();
        return nullptr;
    }
    bool Has(size_t peer, uint8_t id) const { return Find(peer, id) != nullptr; }
};

// The peers are started with port 0 and get a free port, so the number has to be read back.
uint16_t PortOf(const Peer& peer)
{
    return peer.GetInternalID().port;
}

// A failed ASSERT here returns from this function but does not end the calling test. Startup gets
// two more places than the incoming limit: with maxIncoming 1 it is given 3, so a second client is
// turned away by the limit and not for want of room.
void StartServer(Peer& server, int maxIncoming, const char* password = "")
{
    ASSERT_TRUE(server.Startup(maxIncoming + 2, 0, "127.0.0.1"));
    server.SetMaximumIncomingConnections(maxIncoming);
    server.SetIncomingPassword(password, (int)std::strlen(password));
}
} // namespace

TEST(NetKitPeer, HandshakeCarriesGuidsAndTheObservedAddress)
{
    Peer server, client;
    StartServer(server, 4, "secret");
    ASSERT_TRUE(client.Startup(2, 0, "127.0.0.1"));
    // The last argument is the password's length, 6 for "secret".
    ASSERT_TRUE(client.Connect("127.0.0.1", PortOf(server), "secret", 6));
    NetPeerSession session({&server, &client});
    ASSERT_TRUE(session.RunUntil(
        [&] {
            return session.Has(0, NetKit::kEventNewIncomingConnection) &&
                   session.Has(1, NetKit::kEventConnectionAccepted);
        }));
    // These pointers stay good while later RunUntil calls add packets: a growing vector moves the
    // unique_ptrs, not the packets they own.
    const Packet* incoming = session.Find(0, NetKit::kEventNewIncomingConnection);
    const Packet* accepted = session.Find(1, NetKit::kEventConnectionAccepted);
    EXPECT_EQ(client.GetMyGuid(), incoming->guid);
    EXPECT_EQ(server.GetMyGuid(), accepted->guid);
    EXPECT_EQ(PortOf(client), incoming->address.port);
    // The client can learn its external address only from the other side, so it must equal the
    // address the server saw it come from.
    EXPECT_EQ(incoming->address, client.GetExternalID());
    EXPECT_EQ("127.0.0.1:" + std::to_string(PortOf(server)), accepted->address.ToString());
    EXPECT_TRUE(client.IsConnected(accepted->address));
    EXPECT_EQ(server.GetMyGuid(), client.GetGuidFromAddress(accepted->address));
    // A default address stands for the peer itself and gives its own GUID.
    EXPECT_EQ(client.GetMyGuid(), client.GetGuidFromAddress(SystemAddress()));

    // A second connect to the same server is refused as already connected.
    ASSERT_TRUE(client.Connect("127.0.0.1", PortOf(server), "secret", 6));
    EXPECT_TRUE(session.RunUntil([&] { return session.Has(1, NetKit::kEventAlreadyConnected); }));

    // Closing with a notice reaches the server as a disconnection.
    client.CloseConnection(accepted->address, true);
    EXPECT_TRUE(session.RunUntil([&] { return session.Has(0, NetKit::kEventDisconnectionNotification); }));
    EXPECT_EQ(client.GetMyGuid(), session.Find(0, NetKit::kEventDisconnectionNotification)->guid);
}

// Three ways to be turned away, each with an event of its own: a wrong password, a full server and
// a port where nobody answers.
TEST(NetKitPeer, RefusalsGiveTheirReason)
{
    Peer server, wrong, first, second;
    StartServer(server, 1, "secret");
    for (Peer* peer : {&wrong, &first, &second})
        ASSERT_TRUE(peer->Startup(2, 0, "127.0.0.1"));
    // The order sets the indices used below: 0 server, 1 wrong, 2 first, 3 second.
    NetPeerSession session({&server, &wrong, &first, &second});
    ASSERT_TRUE(wrong.Connect("127.0.0.1", PortOf(server), "guess", 5));
    ASSERT_TRUE(session.RunUntil([&] { return session.Has(1, NetKit::kEventInvalidPassword); }));
    // A client with a wrong password must not show up on the server as a new connection.
    EXPECT_FALSE(session.Has(0, NetKit::kEventNewIncomingConnection));

    // Takes the single incoming place and keeps it, so that second, with the right password, can
    // be refused only for lack of room.
    ASSERT_TRUE(first.Connect("127.0.0.1", PortOf(server), "secret", 6));
    ASSERT_TRUE(session.RunUntil([&] { return session.Has(2, NetKit::kEventConnectionAccepted); }));
    ASSERT_TRUE(second.Connect("127.0.0.1", PortOf(server), "secret", 6));
    ASSERT_TRUE(session.RunUntil([&] { return session.Has(3, NetKit::kEventNoFreeIncomingConnections); }));
    EXPECT_FALSE(session.Has(3, NetKit::kEventConnectionAccepted));

    // Nobody listening: the attempts run out.
    Peer lonely;
    ASSERT_TRUE(lonely.Startup(2, 0, "127.0.0.1"));
    Peer closed;
    ASSERT_TRUE(closed.Startup(2, 0, "127.0.0.1"));
    // Read before Shutdown, while the peer still has its port. Once the peer has closed, the port
    // was in use a moment ago and has no listener left.
    const uint16_t deadPort = PortOf(closed);
    closed.Shutdown(0);
    ASSERT_TRUE(lonely.Connect("127.0.0.1", deadPort, nullptr, 0, 2, 200));
    NetPeerSession alone({&lonely});
    EXPECT_TRUE(alone.RunUntil([&] { return alone.Has(0, NetKit::kEventConnectionAttemptFailed); }, 8000));
}

namespace
{
// A connected server and client, with the address under which each knows the other. The session is
// declared last, so it is destroyed before the peers it points to.
struct NetPeerPair
{
    Peer server, client;
    SystemAddress serverAddress, clientAddress;
    std::unique_ptr<NetPeerSession> session;

    // Any port other than 0 is used in place of the server's own. On return both sides have
    // reported the connection and the stored packets are gone, so a test can count its own packets
    // from index 0.
    void Connect(uint16_t port = 0)
    {
        StartServer(server, 4);
        ASSERT_TRUE(client.Startup(2, 0, "127.0.0.1"));
        ASSERT_TRUE(client.Connect("127.0.0.1", port ? port : PortOf(server), nullptr, 0));
        session.reset(new NetPeerSession({&server, &client}));
        ASSERT_TRUE(session->RunUntil(
            [&] {
                return session->Has(0, NetKit::kEventNewIncomingConnection) &&
                       session->Has(1, NetKit::kEventConnectionAccepted);
            }));
        // The addresses are copied out before the clear calls below destroy the packets that hold
        // them.
        clientAddress = session->Find(0, NetKit::kEventNewIncomingConnection)->address;
        serverAddress = session->Find(1, NetKit::kEventConnectionAccepted)->address;
        session->received[0].clear();
        session->received[1].clear();
    }
};
} // namespace

// Sends 50 numbered messages on each of two channels by turns, 100 in all, and checks the order
// within each channel.
TEST(NetKitPeer, ReliableOrderedSendsArriveInOrderPerChannel)
{
    NetPeerPair pair;
    pair.Connect();
    for (int i = 0; i < 50; ++i)
        for (int channel : {0, 5})
        {
            BitStream message;
            message.WriteUInt8(200);
            message.WriteUInt8((uint8_t)channel);
            message.WriteUInt32((uint32_t)i);
            ASSERT_TRUE(pair.client.Send(message, 1, NetKit::kReliableOrdered, channel, pair.serverAddress, false));
        }
    ASSERT_TRUE(pair.session->RunUntil([&] { return pair.session->received[0].size() >= 100; }));
    // Order is promised per channel, so each has its own counter, and how the two channels mix on
    // arrival is not checked. Six entries make channel 5 a valid index.
    int next[6] = {0, 0, 0, 0, 0, 0};
    for (const auto& packet : pair.session->received[0])
    {
        ASSERT_EQ(6u, packet->length());
        EXPECT_EQ(pair.clientAddress, packet->address);
        const int channel = packet->data[1];
        // The message is the id, the channel and a four-byte number with its low byte last, 6
        // bytes in all. The numbers stop at 49, so byte 5 holds the whole value.
        const int value = packet->data[5];
        EXPECT_EQ(next[channel]++, value) << "channel " << channel;
    }
    // Sending to an address without a connection fails.
    BitStream stray;
    stray.WriteUInt8(200);
    EXPECT_FALSE(
        pair.client.Send(stray, 1, NetKit::kReliableOrdered, 0, SystemAddress::FromText("127.0.0.1", 9), false));
    // Channels count from 0, so kOrderingChannels itself is the first number past the end.
    EXPECT_FALSE(
        pair.client.Send(stray, 1, NetKit::kReliableOrdered, NetKit::kOrderingChannels, pair.serverAddress, false));
}

// A remote call arrives as an ordinary packet and runs when the test hands it to
// ExecuteRemoteCall, which returns null on success and otherwise a text with the reason.
TEST(NetKitPeer, RemoteCallsRunByNameAndRefuseDamagedPackets)
{
    NetPeerPair pair;
    pair.Connect();
    std::vector<std::string> calls;
    // The handler puts name, value, time and sender into one string, so a single comparison checks
    // them all. It refers to calls and pair, which must still exist whenever a call is executed.
    pair.server.RegisterRemoteCall("Score",
                                   [&](NetKit::RemoteCallParameters& p)
                                   {
                                       uint32_t value = 0;
                                       p.input->ReadUInt32(value);
                                       calls.push_back(std::string(p.name) + "=" + std::to_string(value) +
                                                       (p.hasTimestamp ? " t" + std::to_string(p.timestamp) : "") +
                                                       (p.senderGuid == pair.client.GetMyGuid() ? " guid" : ""));
                                   });
    // Not sent over the network: these 33 bits, one and then 32, go into the packet that is cut
    // short further down.
    BitStream arguments;
    arguments.Write1(); // unaligned arguments
    arguments.WriteUInt32(4321);
    BitStream argumentsAligned;
    argumentsAligned.WriteUInt32(4321);
    const uint64_t when = 123456789;
    ASSERT_TRUE(pair.client.CallRemote("Score", &argumentsAligned, 1, NetKit::kReliableOrdered, 0, pair.serverAddress,
                                       false, &when));
    ASSERT_TRUE(
        pair.client.CallRemote("Nobody", nullptr, 1, NetKit::kReliableOrdered, 0, pair.serverAddress, false, nullptr));
    ASSERT_TRUE(pair.session->RunUntil([&] { return pair.session->received[0].size() >= 2; }));
    const Packet& first = *pair.session->received[0][0];
    // A call with a timestamp begins with the timestamp event and eight bytes of time, so the
    // remote-call id follows at index 1 + 8 = 9.
    EXPECT_EQ(NetKit::kEventTimestamp, first.data[0]);
    EXPECT_EQ(NetKit::kEventRemoteCall, first.data[9]);
    EXPECT_EQ(nullptr, pair.server.ExecuteRemoteCall(first.data.data(), first.length(), first.address));
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("Score=4321 t123456789 guid", calls[0]);
    const Packet& second = *pair.session->received[0][1];
    // The sender was not told that the name is unknown, since CallRemote succeeded; the error
    // appears where the call is executed.
    const char* unknown = pair.server.ExecuteRemoteCall(second.data.data(), second.length(), second.address);
    ASSERT_NE(nullptr, unknown);
    EXPECT_NE(std::string::npos, std::string(unknown).find("Unknown remote call 'Nobody'"));

    // Every cut of a remote-call packet is refused without running the
    // handler; an argument length beyond the packet is refused too.
    BitStream whole;
    Peer::WriteRemoteCall(whole, "Score", &arguments, nullptr);
    const std::vector<uint8_t> bytes(whole.GetData(), whole.GetData() + whole.GetNumberOfBytesUsed());
    for (size_t cut = 0; cut + 1 < bytes.size(); ++cut)
    {
        // Cuts inside the arguments' last byte still hold every bit.
        if (cut * 8 >= whole.GetNumberOfBitsUsed())
            continue;
        // The buffer stays whole and just the length shrinks, so code that reads past the given
        // length would find real data and give itself away by returning null.
        EXPECT_NE(nullptr, pair.server.ExecuteRemoteCall(bytes.data(), cut, pair.clientAddress)) << cut;
    }
    EXPECT_EQ(1u, calls.size());
    BitStream lying;
    lying.WriteUInt8(NetKit::kEventRemoteCall);
    NetKit::StringCompressor::Instance().EncodeString("Score", 256, lying);
    // Claims an argument length of 1 << 30 with just four bytes behind it, so the length must be
    // checked against what is left before anything is read or reserved.
    lying.WriteUInt32(1u << 30);
    lying.WriteUInt32(1);
    EXPECT_NE(nullptr,
              pair.server.ExecuteRemoteCall(lying.GetData(), lying.GetNumberOfBytesUsed(), pair.clientAddress));
    EXPECT_EQ(1u, calls.size());
}

// A ping needs no connection and must not create one, as the last check shows.
TEST(NetKitPeer, UnconnectedPingIsAnswered)
{
    Peer server, client;
    StartServer(server, 4);
    ASSERT_TRUE(client.Startup(2, 0, "127.0.0.1"));
    ASSERT_TRUE(client.PingUnconnected("127.0.0.1", PortOf(server)));
    NetPeerSession session({&server, &client});
    ASSERT_TRUE(session.RunUntil([&] { return session.Has(1, NetKit::kEventPong); }));
    const Packet* pong = session.Find(1, NetKit::kEventPong);
    EXPECT_EQ(PortOf(server), pong->address.port);
    // One byte for the event id and eight bytes after it.
    ASSERT_EQ(9u, pong->length());
    EXPECT_FALSE(client.IsConnected(pong->address));
}

// Sends 300 numbered calls through a relay set to drop 20 percent and hold back 20 percent of the
// datagrams. The reliable ordered class must hide both, so the handler sees 0 to 299 without a
// gap, a repeat or a swap.
TEST(NetKitPeer, ReliableRemoteCallsSurviveALossyRelayOnceAndInOrder)
{
    Peer server;
    StartServer(server, 4);
    LossyRelay relay(PortOf(server), 20, 20);
    Peer client;
    ASSERT_TRUE(client.Startup(2, 0, "127.0.0.1"));
    ASSERT_TRUE(client.Connect("127.0.0.1", relay.GetPort(), nullptr, 0));
    NetPeerSession session({&server, &client});
    // The handshake goes through the relay too and may need resends, hence 15 seconds instead of
    // the default five.
    ASSERT_TRUE(session.RunUntil([&] { return session.Has(1, NetKit::kEventConnectionAccepted); }, 15000));
    // The client knows the server by the relay's address, and its calls have to be sent there.
    const SystemAddress serverAddress = session.Find(1, NetKit::kEventConnectionAccepted)->address;
    std::vector<uint32_t> arrived;
    server.RegisterRemoteCall("Step",
                              [&](NetKit::RemoteCallParameters& p)
                              {
                                  uint32_t value = 0;
                                  ASSERT_TRUE(p.input->ReadUInt32(value));
                                  arrived.push_back(value);
                              });
    const uint32_t kCalls = 300;
    for (uint32_t i = 0; i < kCalls; ++i)
    {
        BitStream arguments;
        arguments.WriteUInt32(i);
        ASSERT_TRUE(
            client.CallRemote("Step", &arguments, 1, NetKit::kReliableOrdered, 0, serverAddress, false, nullptr));
        // Ten times in all, at calls 0, 30 and so on up to 270, the peers are served for about 5
        // ms. This spreads the calls over time; ENet packs waiting commands together, and few
        // large datagrams would give the relay little to drop or reorder.
        if (i % 30 == 0)
            session.RunUntil([] { return false; }, 5);
    }
    ASSERT_TRUE(session.RunUntil(
        [&]
        {
            // The calls are executed inside the wait condition. Resetting a packet afterwards
            // marks it as done, so the next round does not run it again, and the null check steps
            // over the entries already handled.
            for (auto& packet : session.received[0])
                if (packet && packet->data[0] == NetKit::kEventRemoteCall)
                {
                    server.ExecuteRemoteCall(packet->data.data(), packet->length(), packet->address);
                    packet.reset();
                }
            return arrived.size() >= kCalls;
        },
        30000));
    // The wait ends at 300 or more, so this exact comparison is what catches a call that ran
    // twice.
    ASSERT_EQ(kCalls, arrived.size());
    for (uint32_t i = 0; i < kCalls; ++i)
        ASSERT_EQ(i, arrived[i]);
    // Shows that the relay really interfered; on a link without loss the checks above would prove
    // little.
    EXPECT_GT(relay.GetDropped(), 0);
    EXPECT_GT(relay.GetReordered(), 0);
}

namespace
{
bool NetPeerContains(const std::vector<uint8_t>& haystack, const std::string& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// Adds whole markers until the size is reached, so the result can be a little longer:
// "FIRST-MESSAGE-" has 14 characters, and 1 + 29 * 14 gives 407 bytes for a size of 400.
std::vector<uint8_t> NetPeerMarked(const std::string& marker, size_t size = 400)
{
    std::vector<uint8_t> message(1, 200); // a caller's message id
    while (message.size() < size)
        message.insert(message.end(), marker.begin(), marker.end());
    return message;
}
} // namespace

// Through a relay that keeps every datagram: with the server's security on,
// neither the password nor a message's bytes can be read on the wire, and a
// datagram changed on its way is refused, reported as a modified packet and
// sent again, so its message arrives as it was sent, once, while the
// session goes on. The same session unsecured shows both on the wire and
// delivers the change.
TEST(NetKitPeer, ASecuredSessionIsUnreadableOnTheWireAndRefusesTamperedDatagrams)
{
    for (bool secured : {true, false})
    {
        SCOPED_TRACE(secured ? "secured" : "plain");
        Peer server;
        // Security is switched on before the server starts, and on the server alone; the client's
        // calls are the same in both runs.
        if (secured)
            ASSERT_TRUE(server.InitializeSecurity());
        StartServer(server, 4, "open-sesame-password");
        // The relay's thread fills wire while the test reads it, hence the mutex. All three
        // variables are declared before the relay, whose destructor joins that thread, so they
        // outlive their last use.
        std::mutex mutex;
        std::vector<std::vector<uint8_t>> wire;
        std::atomic<bool> tamper{false};
        LossyRelay relay(PortOf(server), 0, 0, 7,
                         [&](int side, std::vector<uint8_t>& datagram)
                         {
                             // The next datagram from the client as large as
                             // the changed message gets its last byte changed;
                             // the other messages are smaller, so a late
                             // resend of one of them is never the one changed.
                             if (side == 0 && datagram.size() >= 700 && tamper.exchange(false))
                                 datagram.back() ^= 0x5A;
                             // Recorded after the change above, so wire holds the bytes as they
                             // are passed on.
                             std::lock_guard<std::mutex> lock(mutex);
                             wire.push_back(datagram);
                             return true;
                         });
        Peer client;
        ASSERT_TRUE(client.Startup(2, 0, "127.0.0.1"));
        const char* password = "open-sesame-password";
        ASSERT_TRUE(client.Connect("127.0.0.1", relay.GetPort(), password, (int)std::strlen(password)));
        NetPeerSession session({&server, &client});
        ASSERT_TRUE(session.RunUntil([&] { return session.Has(1, NetKit::kEventConnectionAccepted); }));
        const SystemAddress serverAddress = session.Find(1, NetKit::kEventConnectionAccepted)->address;

        auto arrived = [&](const std::string& marker)
        {
            // Looks for the marker instead of comparing the whole message, so a message with a
            // changed byte is still found.
            for (const auto& packet : session.received[0])
                if (packet && packet->data[0] == 200 && NetPeerContains(packet->data, marker))
                    return packet.get();
            // The cast gives both return statements the same type, which a lambda with a deduced
            // return type needs.
            return (Packet*)nullptr;
        };
        const std::vector<uint8_t> first = NetPeerMarked("FIRST-MESSAGE-");
        ASSERT_TRUE(client.Send(first.data(), first.size(), 1, NetKit::kReliableOrdered, 0, serverAddress, false));
        ASSERT_TRUE(session.RunUntil([&] { return arrived("FIRST-MESSAGE-") != nullptr; }));
        EXPECT_EQ(first, arrived("FIRST-MESSAGE-")->data);

        testing::internal::CaptureStdout();
        // Set after the first message has arrived. The exchange in the tap clears the flag as it
        // reads it, so a single datagram is changed.
        tamper = true;
        const std::vector<uint8_t> changed = NetPeerMarked("CHANGED-ON-THE-WAY-", 720);
        ASSERT_TRUE(
            client.Send(changed.data(), changed.size(), 1, NetKit::kReliableOrdered, 0, serverAddress, false));
        // The condition never holds, so this serves both peers for 200 ms, time for the changed
        // datagram to reach the server before the next message is sent.
        session.RunUntil([] { return false; }, 200);
        const std::vector<uint8_t> after = NetPeerMarked("AFTER-THE-CHANGE-");
        ASSERT_TRUE(client.Send(after.data(), after.size(), 1, NetKit::kReliableOrdered, 0, serverAddress, false));
        const bool afterArrived = session.RunUntil([&] { return arrived("AFTER-THE-CHANGE-") != nullptr; });
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(afterArrived);
        // Nothing but the tap clears the flag, so a cleared flag proves that a datagram was
        // changed.
        EXPECT_FALSE(tamper.load());
        if (secured)
        {
            ASSERT_NE(nullptr, arrived("CHANGED-ON-THE-WAY-"));
            EXPECT_EQ(changed, arrived("CHANGED-ON-THE-WAY-")->data);
            // The lookup above stops at the first match and would miss a second copy, so all
            // matches are counted.
            EXPECT_EQ(1, std::count_if(session.received[0].begin(), session.received[0].end(),
                                       [&](const std::unique_ptr<Packet>& p)
                                       { return p->data[0] == 200 && NetPeerContains(p->data, "CHANGED-ON-THE-WAY-"); }));
            EXPECT_TRUE(session.Has(0, NetKit::kEventModifiedPacket));
            EXPECT_NE(std::string::npos, printed.find("failed its security check")) << printed;
        }
        else
        {
            ASSERT_NE(nullptr, arrived("CHANGED-ON-THE-WAY-"));
            // One changed byte at the end spoils the last of the 38 markers at most, so the lookup
            // still finds the message while the full comparison differs.
            EXPECT_NE(changed, arrived("CHANGED-ON-THE-WAY-")->data);
        }

        // The relay is still running and may add a late datagram, so reading needs the lock as
        // well.
        std::lock_guard<std::mutex> lock(mutex);
        bool passwordSeen = false, messageSeen = false;
        for (const std::vector<uint8_t>& datagram : wire)
        {
            passwordSeen = passwordSeen || NetPeerContains(datagram, password);
            messageSeen = messageSeen || NetPeerContains(datagram, "FIRST-MESSAGE-") ||
                          NetPeerContains(datagram, "AFTER-THE-CHANGE-");
        }
        // The plain run must find both texts. That shows the search works, which is what gives
        // their absence in the secured run its meaning.
        EXPECT_EQ(!secured, passwordSeen);
        EXPECT_EQ(!secured, messageSeen);
    }
}

namespace
{
// The kind of an ENet datagram's last command (the one whose bytes end the
// datagram), 0 for none; where that command starts goes to start.
uint8_t NetPeerLastCommand(const std::vector<uint8_t>& datagram, size_t* start = nullptr)
{
    if (datagram.size() < 4)
        return 0;
    // An ENet datagram starts with two bytes of peer id and flags. The top bit says that two bytes
    // of sent time follow, so the first command is at offset 4 with it and at 2 without.
    const bool timed = (datagram[0] & 0x80) != 0;
    size_t at = timed ? 4 : 2;
    uint8_t last = 0;
    // Indexed by command number, the size in bytes of a command's fixed part. Entry 0 is a filler,
    // as command 0 is rejected before its size matters.
    const size_t fixed[] = {0, 8, 48, 44, 8, 4, 6, 8, 24, 8, 12, 16, 24};
    while (at + 4 <= datagram.size())
    {
        // The low four bits are the command number and the high ones are flags. The test below
        // keeps the number inside the 13 entries of fixed before it is used as an index, and makes
        // sure the fixed part lies within the datagram.
        const uint8_t command = datagram[at] & 0x0F;
        if (command == 0 || command >= 13 || at + fixed[command] > datagram.size())
            return 0;
        size_t size = fixed[command];
        if (command >= 6 && command <= 9 || command == 12)
            size += size_t(datagram[at + fixed[command] - 2] << 8 | datagram[at + fixed[command] - 1]);
        last = command;
        // Overwritten for each command, so it ends on the last one. It is not reset when 0 is
        // returned, so its value means something only together with a nonzero result.
        if (start)
            *start = at;
        at += size;
    }
    return last;
}
} // namespace

// A relay changes bytes of datagrams of every kind that carries sealed
// messages (reliable, unreliable, unsequenced sends and fragments), in both
// directions, many times over: the seal's tag, the sealed text, and the
// transport's own sequence number of the command, which the seal does not
// cover. Each changed datagram is refused and reported, the transport sends
// it again, and every reliable message of both sides, small or many
// datagrams long, arrives exactly once and in order, unchanged.
TEST(NetKitPeer, ChangedSecuredDatagramsOfEveryKindAreSentAgain)
{
    Peer server;
    ASSERT_TRUE(server.InitializeSecurity());
    StartServer(server, 4);
    std::atomic<bool> tampering{false};
    std::mutex mutex;
    // Indexed by side and command number. It counts the datagrams of a kind seen while tampering
    // is on, including those passed on unchanged.
    int changed[2][13] = {};
    LossyRelay relay(PortOf(server), 0, 0, 7,
                     [&](int side, std::vector<uint8_t>& datagram)
                     {
                         size_t start = 0;
                         const uint8_t kind = NetPeerLastCommand(datagram, &start);
                         // The && binds tighter than the ||: a datagram is left alone when
                         // tampering is off, or when its last command is neither 6 to 9 nor 12.
                         if (!tampering || !(kind >= 6 && kind <= 9) && kind != 12)
                             return true;
                         std::lock_guard<std::mutex> lock(mutex);
                         // Every other datagram of a kind, by turns the tag's
                         // last byte, a byte of the sealed text and the low
                         // byte of the command's sequence number.
                         int& count = changed[side][kind];
                         if (count++ % 2 == 0)
                         {
                             // The count has already been raised here. Counts 0, 2 and 4 become 1,
                             // 3 and 5, and half of that is 0, 1 and 2, so the changed datagrams
                             // go through the three places in turn before starting over.
                             const size_t turn = size_t(count / 2) % 3;
                             // In an ENet command header the sequence number takes bytes 2 and 3
                             // with the high byte first, so start + 3 is its low byte.
                             const size_t at = turn == 0 ? datagram.size() - 1
                                               : turn == 1 ? datagram.size() - 20
                                                           : start + 3;
                             datagram[at] ^= turn == 2 ? 0x04 : 0x21;
                         }
                         return true;
                     });
    Peer client;
    ASSERT_TRUE(client.Startup(2, 0, "127.0.0.1"));
    ASSERT_TRUE(client.Connect("127.0.0.1", relay.GetPort(), "", 0));
    NetPeerSession session({&server, &client});
    ASSERT_TRUE(session.RunUntil([&] { return session.Has(1, NetKit::kEventConnectionAccepted); }));
    ASSERT_TRUE(session.RunUntil([&] { return session.Has(0, NetKit::kEventNewIncomingConnection); }));
    const SystemAddress serverAddress = session.Find(1, NetKit::kEventConnectionAccepted)->address;
    const SystemAddress clientAddress = session.Find(0, NetKit::kEventNewIncomingConnection)->address;
    // Switched on after both sides have reported the connection, so the handshake passes
    // unchanged.
    tampering = true;
    testing::internal::CaptureStdout();
    // Numbered reliable messages, every fifth one three datagrams long, with
    // unreliable and unsequenced ones between, small and many datagrams long.
    const int kMessages = 30;
    // Four bytes identify a message: the id 200, the sending side (1 client, 0 server), the number
    // and the kind (0 reliable, 1 loose). Numbers 4, 9, 14 and so on up to 29 have 3500 bytes, the
    // rest 40. The same arguments give the same bytes, so the receiving check can rebuild what was
    // sent.
    auto message = [](int side, int i, int kind)
    {
        std::vector<uint8_t> data(i % 5 == 4 ? 3500 : 40, uint8_t(i));
        data[0] = 200;
        data[1] = uint8_t(side);
        data[2] = uint8_t(i);
        data[3] = uint8_t(kind);
        return data;
    };
    for (int i = 0; i < kMessages; ++i)
    {
        // Both temporary vectors live until the end of the full expression, so the pointer is good
        // for the length of the Send call.
        ASSERT_TRUE(client.Send(message(1, i, 0).data(), message(1, i, 0).size(), 1, NetKit::kReliableOrdered, 0,
                                serverAddress, false));
        ASSERT_TRUE(server.Send(message(0, i, 0).data(), message(0, i, 0).size(), 1, NetKit::kReliableOrdered, 0,
                                clientAddress, false));
        // Odd numbers go unreliable and even ones unreliable sequenced. They use channel 1, apart
        // from the reliable messages on channel 0.
        const NetKit::Reliability loose = i % 2 ? NetKit::kUnreliable : NetKit::kUnreliableSequenced;
        ASSERT_TRUE(client.Send(message(1, i, 1).data(), message(1, i, 1).size(), 1, loose, 1, serverAddress, false));
        ASSERT_TRUE(server.Send(message(0, i, 1).data(), message(0, i, 1).size(), 1, loose, 1, clientAddress, false));
        session.RunUntil([] { return false; }, 10);
    }
    // Lists the numbers of the reliable messages that peer at has received, in order of arrival,
    // and compares their contents on the way. Peer 0 is the server and its messages come from side
    // 1, hence 1 - at. The loose messages are left out, as they may be lost.
    auto reliableFrom = [&](size_t at)
    {
        std::vector<int> order;
        for (const auto& packet : session.received[at])
            if (packet->data.size() > 3 && packet->data[0] == 200 && packet->data[3] == 0)
            {
                const int i = packet->data[2];
                EXPECT_EQ(message(int(1 - at), i, 0), packet->data) << "message " << i;
                order.push_back(i);
            }
        return order;
    };
    const bool all = session.RunUntil(
        [&] { return reliableFrom(0).size() >= size_t(kMessages) && reliableFrom(1).size() >= size_t(kMessages); },
        15000);
    // The wait above ends as soon as the last message is in; these 200 ms more give a repeated one
    // time to show up before the lists are compared.
    session.RunUntil([] { return false; }, 200);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(all);
    // Holds 0 to 29. Comparing whole lists checks the count, the order and the absence of repeats
    // at once.
    std::vector<int> expected(kMessages);
    for (int i = 0; i < kMessages; ++i)
        expected[size_t(i)] = i;
    EXPECT_EQ(expected, reliableFrom(0));
    EXPECT_EQ(expected, reliableFrom(1));
    EXPECT_TRUE(session.Has(0, NetKit::kEventModifiedPacket));
    EXPECT_TRUE(session.Has(1, NetKit::kEventModifiedPacket));
    // Many refused datagrams must not cost the client its connection.
    EXPECT_TRUE(client.IsConnected(serverAddress));
    std::lock_guard<std::mutex> lock(mutex);
    for (int side = 0; side < 2; ++side)
    {
        SCOPED_TRACE(side);
        // More than 2 means at least three datagrams were seen, and since the first and third of a
        // kind are changed, at least two were tampered with.
        EXPECT_GT(changed[side][6], 2);
        EXPECT_GT(changed[side][7] + changed[side][9], 2);
        EXPECT_GT(changed[side][8] + changed[side][12], 2);
    }
    EXPECT_NE(std::string::npos, printed.find("it will be sent again")) << printed;
}
