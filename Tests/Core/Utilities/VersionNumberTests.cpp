#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/VersionNumber.h"

TEST(VersionNumber, PacksVersionTexts)
{
    struct Case
    {
        const char* text;
        uint32_t number;
    };
    const Case cases[] = {
        {"4.3.1f1", 0x04318001},
        {"4.3", 0x04308000},
        {"4.3.1b12", 0x04316012},
        {"4.3.1x1", 0x04310001},
        {"", 0},
        {"5", 0x05008000},
        {"10.2.3", 0x10238000},
        {"4.3.", 0x04308000},
        {"4.", 0x04008000},
        {"4.3.1", 0x04318000},
        {"4.3.1d", 0x04312000},
        {"4.3.1a123", 0x04314123},
        {"4.3.1f1234", 0x04318123},
        {"4.3.1F2", 0x04318002},
        {"4.3.1R2", 0x04318002},
        {"4.3.1r99", 0x04318099},
        {"4.3b2", 0x04306002},
        {"4.3.1D7", 0x04312007},
        {"4.3.1A5", 0x04314005},
        {"4.3.1B5", 0x04316005},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.number, VersionStringToNumber(c.text)) << c.text;
}

TEST(VersionNumber, UncheckedCharactersStayInsideTheirFields)
{
    // A letter where a digit belongs is taken as a digit without checks; the
    // result is meaningless but every field keeps to its own bits, so the
    // zero bit 12 stays clear.
    const char* texts[] = {"x.y.z", "4.-.1f1", "4.3.1f--", "~~"};
    for (const char* text : texts)
        EXPECT_EQ(0u, VersionStringToNumber(text) & 0x1000) << text;
}
