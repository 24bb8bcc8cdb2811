// The connection tester's statuses against our local tester program: the
// NAT type test, the public-address test (reached, blocked, no server) and
// a tester that is not there.
#include <gtest/gtest.h>

#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkUtility.h"
#include "Tests/Networking/NetworkTestBits.h"
#include "Tests/Networking/SessionProcess.h"

namespace
{
int ConnectionTesterRun(NetworkManager& manager, bool natTest, int milliseconds = 8000)
{
    int status = manager.TestConnection(natTest, true);
    const uint64_t end = NetKit::GetTimeMS() + (uint64_t)milliseconds;
    while (status == -1 && NetKit::GetTimeMS() < end)
    {
        manager.GetPeer().Service(1);
        manager.UpdateNetwork();
        status = manager.TestConnection(natTest, false);
    }
    return status;
}

struct ConnectionTesterFixture : ::testing::Test
{
    SessionProcess tester{KORVA_CONNECTIONTESTER_EXE, {}};
    NetKit::SystemAddress address;
    void SetUp() override
    {
        const std::string line = tester.WaitFor("PORT ");
        ASSERT_FALSE(line.empty());
        address = NetKit::SystemAddress::FromText("127.0.0.1", (uint16_t)std::stoi(line.substr(5)));
    }
};
} // namespace

TEST_F(ConnectionTesterFixture, NatTypeTestOnLoopbackSeesNoTranslation)
{
    NetworkManager manager;
    manager.SetConnectionTesterAddress(address);
    EXPECT_EQ(-1, manager.GetConnectionTesterStatus());
    EXPECT_EQ(2, ConnectionTesterRun(manager, true));
    // The result is kept until a forced test.
    EXPECT_EQ(2, manager.TestConnection(true, false));
}

TEST_F(ConnectionTesterFixture, PublicAddressTestStatuses)
{
    // The public-address test runs only on a machine with a public address
    // (this one has one: its interface address is outside the private
    // ranges); elsewhere the NAT test answers instead.
    if (!HavePublicAddress())
        GTEST_SKIP() << "no public IPv4 address on this machine";
    NetworkManager manager;
    manager.SetConnectionTesterAddress(address);
    EXPECT_EQ(4, manager.TestConnection(false, true)); // no server running

    ASSERT_EQ(0, manager.InitializeServer(4, 0, false));
    EXPECT_EQ(2, ConnectionTesterRun(manager, false));
    EXPECT_EQ("REACHED 127.0.0.1:" + std::to_string(manager.GetOwnLocalPort()), tester.WaitFor("REACHED "));
    EXPECT_TRUE(manager.GetPlayers().empty()); // the tester is no player

    // A server that takes no connections: the port counts as blocked.
    manager.SetMaxConnections(0);
    EXPECT_EQ(3, ConnectionTesterRun(manager, false));
}

TEST(ConnectionTester, ATesterThatIsNotThereFails)
{
    NetKit::Peer closed;
    ASSERT_TRUE(closed.Startup(2, 0, "127.0.0.1"));
    const uint16_t port = closed.GetInternalID().port;
    closed.Shutdown(0);
    NetworkManager manager;
    manager.SetConnectionTesterAddress(NetKit::SystemAddress::FromText("127.0.0.1", port));
    // Twelve attempts 50 ms apart instead of the default 500 ms.
    manager.SetConnectionTesterAttemptInterval(50);
    EXPECT_EQ(-2, ConnectionTesterRun(manager, true, 10000));
    // A failure is held: the next test answers it without trying again.
    EXPECT_EQ(-2, manager.TestConnection(true, true));
}
