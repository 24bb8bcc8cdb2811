// One secured connection's sealing and opening under hostile input: cut,
// altered, misdirected and replayed datagrams, the replay window of an
// unordered channel, weak peer keys and misuse of the key agreement.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/Network/NetSecurity.h"

using NetKit::SecureSession;

namespace
{
struct SessionPair
{
    SecureSession a{4}, b{4};
    SessionPair()
    {
        EXPECT_TRUE(a.Begin());
        EXPECT_TRUE(b.Begin());
        uint8_t ka[32], kb[32];
        std::memcpy(ka, a.GetPublicKey(), 32);
        std::memcpy(kb, b.GetPublicKey(), 32);
        EXPECT_TRUE(a.Complete(kb, true));
        EXPECT_TRUE(b.Complete(ka, false));
    }
};
} // namespace

TEST(SecureSession, HostileDatagramsAreRefused)
{
    SessionPair p;
    const uint8_t message[] = "secret payload";
    std::vector<uint8_t> sealed, opened;
    ASSERT_TRUE(p.a.Seal(1, message, sizeof message, sealed));
    // Every shorter prefix is refused and reads nothing.
    for (size_t n = 0; n < sealed.size(); ++n)
    {
        EXPECT_FALSE(p.b.Open(1, false, sealed.data(), n, opened)) << n;
        EXPECT_TRUE(opened.empty());
    }
    // Every single flipped bit is refused.
    for (size_t i = 0; i < sealed.size(); ++i)
    {
        std::vector<uint8_t> bad = sealed;
        bad[i] ^= 0x01;
        EXPECT_FALSE(p.b.Open(1, false, bad.data(), bad.size(), opened)) << i;
    }
    // Another channel, or the sender's own direction, does not open it.
    EXPECT_FALSE(p.b.Open(2, false, sealed.data(), sealed.size(), opened));
    EXPECT_FALSE(p.a.Open(1, false, sealed.data(), sealed.size(), opened));
    EXPECT_FALSE(p.b.Open(9, false, sealed.data(), sealed.size(), opened));
    // The genuine one opens once; a replay is refused on both kinds of channel.
    ASSERT_TRUE(p.b.Open(1, false, sealed.data(), sealed.size(), opened));
    EXPECT_EQ(0, std::memcmp(opened.data(), message, sizeof message));
    EXPECT_FALSE(p.b.Open(1, false, sealed.data(), sealed.size(), opened));
    EXPECT_FALSE(p.b.Open(1, true, sealed.data(), sealed.size(), opened));

    // Unordered channel: out of order inside the window opens once each;
    // 64 behind the highest is refused.
    std::vector<std::vector<uint8_t>> many(70);
    for (auto& m : many)
        ASSERT_TRUE(p.a.Seal(3, message, sizeof message, m));
    ASSERT_TRUE(p.b.Open(3, true, many[69].data(), many[69].size(), opened));
    ASSERT_TRUE(p.b.Open(3, true, many[10].data(), many[10].size(), opened));
    EXPECT_FALSE(p.b.Open(3, true, many[10].data(), many[10].size(), opened));
    EXPECT_FALSE(p.b.Open(3, true, many[5].data(), many[5].size(), opened)); // 64 behind
    EXPECT_TRUE(p.b.Open(3, true, many[6].data(), many[6].size(), opened));  // 63 behind
    // An empty message seals and opens.
    std::vector<uint8_t> empty;
    ASSERT_TRUE(p.a.Seal(0, nullptr, 0, empty));
    EXPECT_EQ(size_t(SecureSession::kOverhead) + 0, empty.size());
    EXPECT_TRUE(p.b.Open(0, false, empty.data(), empty.size(), opened));
}

TEST(SecureSession, BadKeysAndMisuse)
{
    SecureSession s(2);
    std::vector<uint8_t> out;
    const uint8_t one = 1;
    EXPECT_FALSE(s.Seal(0, &one, 1, out)); // before any key agreement
    ASSERT_TRUE(s.Begin());
    // Small-order peer keys give no secret.
    uint8_t zero[32] = {};
    EXPECT_FALSE(s.Complete(zero, true));
    EXPECT_FALSE(s.IsEstablished());
    uint8_t unit[32] = {1};
    SecureSession t(2);
    ASSERT_TRUE(t.Begin());
    EXPECT_FALSE(t.Complete(unit, false));
    // Completing twice is refused.
    SessionPair p;
    uint8_t other[32] = {9};
    EXPECT_FALSE(p.a.Complete(other, true));
    EXPECT_TRUE(p.a.IsEstablished());
}
