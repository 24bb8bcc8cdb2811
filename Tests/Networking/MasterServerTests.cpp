// Registering a host with our local master server and querying it, the
// registration's refusals, and damaged host lists.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkUtility.h"
#include "Tests/Networking/NetworkTestBits.h"
#include "Tests/Networking/SessionProcess.h"

namespace
{
// One game instance with its own master server client. What either of them tells the scripts is
// collected in messages in order of arrival, as "Name(argument)" or as the bare name when there is
// no argument. The sink captures this, so a rig has to stay at the address where it was built.
struct MasterServerRig
{
    NetworkManager manager;
    // Takes manager by reference, so it is declared after it: built later and destroyed earlier.
    MasterServerInterface master{manager};
    std::vector<std::string> messages;

    MasterServerRig()
    {
        auto sink = [this](const char* message, bool hasArgument, int argument)
        {
            messages.push_back(hasArgument ? std::string(message) + "(" + std::to_string(argument) + ")"
                                           : std::string(message));
        };
        manager.SetMessageSink(sink);
        master.SetMessageSink(sink);
    }
    // One frame's work for this instance. A test that waits for an answer has to keep calling this
    // on the rigs taking part in the exchange.
    void Step()
    {
        manager.GetPeer().Service(1);
        manager.UpdateNetwork();
        master.Update();
    }
    bool Has(const std::string& message) const
    {
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }
};

// Steps all given rigs before it tests want, so even a condition that already holds costs one
// round. Returns false when the time is up, which the callers turn into a test failure.
template <class Want> bool MasterRunUntil(std::vector<MasterServerRig*> rigs, Want want, int milliseconds = 5000)
{
    const uint64_t end = NetKit::GetTimeMS() + (uint64_t)milliseconds;
    while (NetKit::GetTimeMS() < end)
    {
        for (MasterServerRig* rig : rigs)
            rig->Step();
        if (want())
            return true;
    }
    return false;
}
} // namespace

TEST(MasterServer, RegisterAndQueryAgainstTheLocalMasterServer)
{
    // The server is a separate program that reports its port in a line such as "PORT 50001";
    // substr(5) below skips the five characters before the number.
    SessionProcess masterServer(KORVA_MASTERSERVER_EXE, {});
    const std::string portLine = masterServer.WaitFor("PORT ");
    ASSERT_FALSE(portLine.empty());
    const NetKit::SystemAddress address =
        NetKit::SystemAddress::FromText("127.0.0.1", (uint16_t)std::stoi(portLine.substr(5)));

    MasterServerRig host, seeker;
    host.master.SetMasterServerAddress(address);
    seeker.master.SetMasterServerAddress(address);
    ASSERT_EQ(0, host.manager.InitializeServer(4, 0, false));
    host.manager.SetIncomingPassword("door");

    // Not connected yet: nothing goes out until the master accepts.
    host.master.RegisterHost("KorvaArena", "Blue room", "two lanes");
    EXPECT_FALSE(host.master.IsRegistered());
    // The event and the row number come from the server's answer, so IsRegistered turns true only
    // after this wait although RegisterHost returned long before.
    ASSERT_TRUE(MasterRunUntil({&host}, [&] { return host.Has("OnMasterServerEvent(3)"); }));
    EXPECT_TRUE(host.master.IsRegistered());
    EXPECT_GT(host.master.GetRowID(), 0);
    // Handed to WaitFor so that both rigs keep being stepped while the test waits for the
    // program's output.
    auto pump = [&]
    {
        host.Step();
        seeker.Step();
    };
    EXPECT_EQ("ROW " + std::to_string(host.master.GetRowID()) + " KorvaArena 8 cells",
              masterServer.WaitFor("ROW ", pump));

    seeker.master.QueryHostList("KorvaArena");
    ASSERT_TRUE(MasterRunUntil({&host, &seeker}, [&] { return seeker.Has("OnMasterServerEvent(4)"); }));
    ASSERT_EQ(1u, seeker.master.GetHostList().size());
    const HostData& found = seeker.master.GetHostList()[0];
    EXPECT_EQ("KorvaArena", found.gameType);
    EXPECT_EQ("Blue room", found.gameName);
    EXPECT_EQ("two lanes", found.comment);
    EXPECT_EQ(1, found.connectedPlayers); // the server counts itself
    // InitializeServer was given 4 connections, and the server itself takes one more place: 4 + 1
    // = 5.
    EXPECT_EQ(5, found.playerLimit);
    // RegisterHost was told nothing of a password; the flag follows from the one set on the host's
    // manager.
    EXPECT_TRUE(found.passwordProtected);
    EXPECT_EQ(host.manager.GetOwnLocalPort(), found.port);
    EXPECT_EQ(host.manager.GetOwnGuid(), found.guid);
    IPAddressList list;
    // The host runs on this same machine, so its row must list as many addresses as are found
    // here.
    EXPECT_EQ((size_t)GetIPAddresses(list), found.IP.size());

    // A type nobody registered.
    NetworkLogCapture log;
    seeker.messages.clear();
    seeker.master.QueryHostList("NoSuchGame");
    ASSERT_TRUE(MasterRunUntil({&seeker}, [&] { return log.Has("Unkown game type"); }));

    // The host leaving takes its row away.
    host.manager.Disconnect(200, true);
    EXPECT_EQ("REMOVED", masterServer.WaitFor("REMOVED", pump).substr(0, 7));
    // Without this the event left from the first query would end the wait below before the new
    // answer is in.
    seeker.messages.clear();
    seeker.master.QueryHostList("KorvaArena");
    ASSERT_TRUE(MasterRunUntil({&seeker}, [&] { return seeker.Has("OnMasterServerEvent(4)"); }));
    EXPECT_TRUE(seeker.master.GetHostList().empty());
    // Once its input is closed, the program is expected to end by itself with exit code 0.
    masterServer.CloseInput();
    EXPECT_EQ(0, masterServer.Wait());
}

// The host registers with the second server only, while the seeker asks the first and is told the
// type is unknown. A hand-made redirect must then point the seeker at the second server and bring
// the list.
TEST(MasterServer, ARedirectSendsTheNextQueryToTheNewMaster)
{
    SessionProcess first(KORVA_MASTERSERVER_EXE, {}), second(KORVA_MASTERSERVER_EXE, {});
    auto addressOf = [](SessionProcess& process)
    {
        const std::string line = process.WaitFor("PORT ");
        // A missing line gives port 0, which the checks below catch. The lambda returns a value,
        // so an ASSERT macro cannot be used inside it.
        return NetKit::SystemAddress::FromText("127.0.0.1", (uint16_t)std::stoi(line.empty() ? "0" : line.substr(5)));
    };
    const NetKit::SystemAddress firstAddress = addressOf(first), secondAddress = addressOf(second);
    ASSERT_NE(0, firstAddress.port);
    ASSERT_NE(0, secondAddress.port);

    MasterServerRig host, seeker;
    host.master.SetMasterServerAddress(secondAddress);
    ASSERT_EQ(0, host.manager.InitializeServer(4, 0, false));
    host.master.RegisterHost("KorvaArena", "Green room", "");
    ASSERT_TRUE(MasterRunUntil({&host}, [&] { return host.Has("OnMasterServerEvent(3)"); }));

    seeker.master.SetMasterServerAddress(firstAddress);
    seeker.master.QueryHostList("KorvaArena");
    NetworkLogCapture log;
    ASSERT_TRUE(MasterRunUntil({&host, &seeker}, [&] { return log.Has("Unkown game type"); }));

    // The first master redirects: the query goes to the second at once.
    NetKit::BitStream redirect;
    // The layout is the message id, the new master server's address and then the new facilitator's
    // address; the two getters checked below show where each one ends up.
    redirect.WriteUInt8(201);
    WriteNetworkAddress(redirect, secondAddress);
    WriteNetworkAddress(redirect, NetKit::SystemAddress::FromText("127.0.0.1", 50005));
    NetKit::Packet packet;
    // Makes the packet look as if it came from the master server the seeker is using.
    packet.address = firstAddress;
    packet.data.assign(redirect.GetData(), redirect.GetData() + redirect.GetNumberOfBytesUsed());
    seeker.master.HandlePacket(packet);
    EXPECT_EQ(secondAddress, seeker.master.GetMasterServerAddress());
    EXPECT_EQ(50005, seeker.manager.GetFacilitatorAddress().port);
    // QueryHostList is not called again, so this list can come only from the redirect repeating
    // the earlier query.
    ASSERT_TRUE(MasterRunUntil({&host, &seeker}, [&] { return seeker.Has("OnMasterServerEvent(4)"); }));
    ASSERT_EQ(1u, seeker.master.GetHostList().size());
    EXPECT_EQ("Green room", seeker.master.GetHostList()[0].gameName);
}

// An empty type, an empty name and a server that is not running give events 0, 1 and 2. No rig is
// stepped, so the messages must be sent from within RegisterHost itself.
TEST(MasterServer, RegistrationRefusals)
{
    MasterServerRig rig;
    NetworkLogCapture log;
    rig.master.RegisterHost("", "name", "");
    rig.master.RegisterHost("type", "", "");
    rig.master.RegisterHost("type", "name", "");
    ASSERT_EQ(3u, rig.messages.size());
    EXPECT_EQ("OnMasterServerEvent(0)", rig.messages[0]);
    EXPECT_EQ("OnMasterServerEvent(1)", rig.messages[1]);
    EXPECT_EQ("OnMasterServerEvent(2)", rig.messages[2]);
    EXPECT_TRUE(log.Has("It's not possible to register a host until it is running."));
    rig.master.QueryHostList("");
    EXPECT_TRUE(log.Has("Empty game type given in QueryHostList(), aborting query."));
}

// Hand-made answers go straight into HandlePacket, so damage can be placed exactly and no server
// is needed.
TEST(MasterServer, DamagedHostListsAreCheckedRowByRow)
{
    MasterServerRig rig;
    rig.master.QueryHostList("KorvaArena"); // sets the game type; nobody answers
    auto row = [](size_t addressBytes, bool guid)
    {
        NetKit::TableRow r;
        for (int i = 0; i < 4; ++i)
            r.cells.push_back(NetKit::TableCell::Number(0));
        std::vector<uint8_t> addresses(addressBytes, 0);
        if (addressBytes >= 16)
            std::memcpy(addresses.data(), "10.0.0.7", 8);
        if (addressBytes >= 32)
            std::memcpy(addresses.data() + 16, "10.0.0.8", 8);
        r.cells.push_back(NetKit::TableCell::Number(1));
        r.cells.push_back(NetKit::TableCell::Text("Room"));
        r.cells.push_back(NetKit::TableCell::Number(2));
        r.cells.push_back(NetKit::TableCell::Number(8));
        r.cells.push_back(NetKit::TableCell::Number(0));
        r.cells.push_back(NetKit::TableCell::Binary(addresses.data(), addresses.size()));
        r.cells.push_back(NetKit::TableCell::Number(4000));
        r.cells.push_back(NetKit::TableCell());
        if (guid)
            r.cells.push_back(NetKit::TableCell::Text("77"));
        return r;
    };
    NetKit::Packet packet;
    NetKit::BitStream answer;
    answer.WriteUInt8(NetKit::kTableQueryResult);
    // The first row yields two addresses. The second has 20 bytes, not a multiple of 16, so it is
    // listed with no addresses. The third lacks its guid cell and is left out, which makes two
    // hosts.
    NetKit::WriteTable(answer, {row(48, true), row(20, true), row(32, false)});
    packet.data.assign(answer.GetData(), answer.GetData() + answer.GetNumberOfBytesUsed());
    NetworkLogCapture log;
    rig.master.HandlePacket(packet);
    ASSERT_EQ(2u, rig.master.GetHostList().size());
    // Slots up to the first empty one; a missing comment reads "".
    EXPECT_EQ((std::vector<std::string>{"10.0.0.7", "10.0.0.8"}), rig.master.GetHostList()[0].IP);
    EXPECT_EQ("", rig.master.GetHostList()[0].comment);
    EXPECT_EQ(1, rig.master.GetHostList()[0].useNat);
    EXPECT_TRUE(rig.master.GetHostList()[1].IP.empty());
    EXPECT_TRUE(log.Has("Malformed data inside IP information packet. Size was 20.000000"));
    EXPECT_TRUE(log.Has("Received malformed data in the host list from the master server"));
    EXPECT_EQ("OnMasterServerEvent(4)", rig.messages.back());

    // A table cut short lists nothing and still tells the scripts.
    rig.messages.clear();
    // Half a table cannot be read. The list must end up empty rather than keep the two hosts of
    // the previous answer.
    packet.data.resize(packet.data.size() / 2);
    rig.master.HandlePacket(packet);
    EXPECT_TRUE(rig.master.GetHostList().empty());
    EXPECT_EQ("OnMasterServerEvent(4)", rig.messages.back());

    // A text message whose length runs past the end is not read.
    NetKit::BitStream text;
    text.WriteUInt8(202);
    // Claims 50 bytes of text while only 5 follow.
    text.WriteUInt32(50);
    text.WriteBytes("short", 5);
    packet.data.assign(text.GetData(), text.GetData() + text.GetNumberOfBytesUsed());
    rig.master.HandlePacket(packet);
    EXPECT_FALSE(log.Has("Message from master server"));
}
