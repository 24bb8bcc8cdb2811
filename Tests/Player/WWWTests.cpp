#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Player/Loading/WWW.h"

TEST(WWWText, Utf8ToUtf16)
{
    const struct
    {
        std::string bytes;
        bool ok;
        std::vector<uint16_t> units;
    } cases[] = {
        {"\xC3\xA9", true, {0x00E9}},
        {"a\xF0\x9F\x98\x80", true, {0x61, 0xD83D, 0xDE00}},
        {"\x80", false, {}},
        {"ab\xC3", true, {0x61, 0x62}},                 // cut off at the end
        {"\xE0\x80\x80", false, {}},                    // overlong after 0xE0
        {"\xED\xA0\x80", false, {}},                    // surrogate range after 0xED
        {"\xF4\x90\x80\x80", false, {}},                // beyond U+10FFFF after 0xF4
        {"\xC0\xAF", false, {}},                        // lead byte below 0xC2
        {"x\xE2\x82\xACy", true, {0x78, 0x20AC, 0x79}}, // three bytes
    };
    for (const auto& c : cases)
    {
        std::vector<uint16_t> units = {0xFFFF};
        EXPECT_EQ(c.ok, Utf8ToUtf16(c.bytes.data(), c.bytes.size(), &units)) << c.bytes;
        EXPECT_EQ(c.units, units) << c.bytes;
    }
}

TEST(WWWText, EstimatedSecondsRemaining)
{
    const double now = WWW::MonotonicSeconds();
    EXPECT_EQ(0.0, WWW::EstimateSecondsRemaining(100, 100, now));
    EXPECT_EQ(0.0, WWW::EstimateSecondsRemaining(200, 100, now));
    // Elapsed time counts as at least 0.1 s: 100 bytes in 0.1 s leave 900
    // bytes for 0.9 s.
    EXPECT_NEAR(0.9, WWW::EstimateSecondsRemaining(100, 1000, now + 10.0), 1e-9);
    EXPECT_TRUE(std::isinf(WWW::EstimateSecondsRemaining(0, 1000, now)));
}

TEST(WWWText, NoPlatformRequestMeansNoDownload)
{
    WWW::SetCreateFunction(nullptr);
    EXPECT_EQ(nullptr, WWW::Create("http://127.0.0.1/", nullptr, -1, WWWHeaders()));
}
