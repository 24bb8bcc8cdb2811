/*
 * Checks the address, service lookup and ping helpers with literal addresses and the machine's own
 * interfaces. Dotted text is turned by Word into the 32-bit form that the helpers take or return,
 * so results compare as plain integers. Whether loopback answers a ping depends on the rights of
 * the running process, so the ping test first probes for them and then picks its expectations.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "Runtime/Networking/NetworkUtility.h"
#include "Tests/Networking/NetworkTestBits.h"

namespace
{
// The text must be a valid dotted IPv4 address, as the conversion's result is not looked at. The
// value stays in network byte order.
uint32_t Word(const char* dotted)
{
    in_addr a;
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

void FillList(IPAddressList& list, std::initializer_list<const char*> addresses)
{
    // The list is passed by reference, so sizeof covers the whole array and slots after the last
    // copied address stay empty.
    std::memset(list, 0, sizeof list);
    int i = 0;
    for (const char* a : addresses)
        std::strcpy(list[i++], a);
}
} // namespace

TEST(LocalAddresses, PublicRangesAndTheLastListedAddress)
{
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", false},      {"127.0.0.2", true},       {"10.0.0.0", true},     {"10.0.0.1", false},
        {"10.255.255.254", false}, {"10.255.255.255", true},  {"169.254.0.1", false}, {"169.254.255.255", true},
        {"172.16.0.1", false},     {"172.31.255.254", false}, {"172.32.0.1", true},   {"192.168.1.20", false},
        {"192.168.0.0", true},     {"8.8.4.4", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, IsPublicAddress(Word(c.first))) << c.first;

    IPAddressList list;
    FillList(list, {"8.8.4.4", "10.0.0.5"});
    EXPECT_FALSE(IsLastAddressPublic(list, 2));
    FillList(list, {"10.0.0.5", "8.8.4.4"});
    EXPECT_TRUE(IsLastAddressPublic(list, 2));
    // A count of 0 means there is no last address, even though the slots still hold a public one.
    EXPECT_FALSE(IsLastAddressPublic(list, 0));
}

TEST(LocalAddresses, TheInterfaceListLeavesOutLoopback)
{
    IPAddressList list;
    // The nonzero fill exposes unused slots that are not cleared: a byte left at 0x55 fails the
    // full-width comparison below.
    std::memset(list, 0x55, sizeof list);
    const int count = GetIPAddresses(list);
    ASSERT_GE(count, 0);
    ASSERT_LE(count, kMaxIPAddresses);
    for (int i = 0; i < kMaxIPAddresses; ++i)
    {
        if (i < count)
        {
            EXPECT_STRNE("127.0.0.1", list[i]);
            EXPECT_NE(0u, Word(list[i])) << list[i];
        }
        else
        {
            EXPECT_EQ(std::string(kIPAddressSlot, '\0'), std::string(list[i], kIPAddressSlot)) << i;
        }
    }
    const std::string local = GetLocalIP();
    in_addr parsed;
    EXPECT_EQ(1, inet_pton(AF_INET, local.c_str(), &parsed)) << local;
}

TEST(LocalAddresses, ServiceAddressesResolveOnce)
{
    NetworkLogCapture log;
    NetKit::SystemAddress set = NetKit::SystemAddress::FromText("127.0.0.9", 23466);
    EXPECT_EQ(Word("127.0.0.9"), ResolveServiceAddress(set, "", "lookup failed"));
    EXPECT_FALSE(log.Has("lookup failed"));

    NetKit::SystemAddress unset;
    unset.port = 50005;
    EXPECT_EQ(0u, ResolveServiceAddress(unset, "", "Cannot resolve facilitator address"));
    EXPECT_TRUE(log.Has("Cannot resolve facilitator address"));
    // The failed lookup leaves the address at 0, so the same object can be resolved again; success
    // then stores the address and keeps port 50005.
    EXPECT_EQ(0u, unset.binaryAddress);

    EXPECT_EQ(Word("127.0.0.1"), ResolveServiceAddress(unset, "localhost", "no localhost"));
    EXPECT_EQ("127.0.0.1:50005", unset.ToString());
}

TEST(Ping, EchoRequestAndMeasurement)
{
    uint8_t packet[64];
    BuildEchoRequest(packet);
    // Type 8 with code 0 is an ICMP echo request. The filler starts after the 8-byte header and
    // leaves the last byte zero.
    EXPECT_EQ(8, packet[0]);
    EXPECT_EQ(0, packet[1]);
    EXPECT_EQ('X', packet[8]);
    EXPECT_EQ('X', packet[62]);
    EXPECT_EQ(0, packet[63]);
    // A packet whose checksum is right sums to zero.
    EXPECT_EQ(0, InternetChecksum(packet, sizeof packet));

    // An empty address logs and never becomes done.
    {
        NetworkLogCapture log;
        PingTime* empty = new PingTime("");
        empty->Retain();
        empty->Measure();
        EXPECT_TRUE(log.Has("No IP present in PingTime structure."));
        EXPECT_FALSE(empty->IsDone());
        EXPECT_EQ(-1, empty->GetTime());
        empty->Release();
    }

    // Loopback answers when the system lets this program open an ICMP
    // datagram socket; without that right the ping stays -1 and not done.
    const int probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    const bool allowed = probe >= 0;
    if (allowed)
        close(probe);
    PingTime* ping = new PingTime("127.0.0.1");
    ping->Retain();
    std::thread thread([ping] { ping->Measure(); });
    // Joining first means Measure has finished before its results are read.
    thread.join();
    if (allowed)
    {
        EXPECT_TRUE(ping->IsDone());
        EXPECT_GE(ping->GetTime(), 0);
    }
    else
    {
        EXPECT_FALSE(ping->IsDone());
        EXPECT_EQ(-1, ping->GetTime());
    }
    EXPECT_EQ("127.0.0.1", ping->GetIP());
    ping->Release();
}
