/*
 * Checks the 32-digit text form of a GUID and that generated GUIDs differ from each other and from
 * zero.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "Runtime/Core/Utilities/KorvaGUID.h"

TEST(KorvaGUID, TextGivesEachWordLeastSignificantNibbleFirst)
{
    KorvaGUID guid = {{0x12345678, 0, 0, 1}};
    EXPECT_EQ("87654321000000000000000010000000", ToStdString(UuidToHexString(guid)));

    // Zero nibbles are kept: 0x0f1e2d3c becomes c3d2e1f0, with its leading zero at the end, so
    // each word fills eight digits.
    KorvaGUID mixed = {{0xdeadbeef, 0x0f1e2d3c, 0xffffffff, 0x80000000}};
    EXPECT_EQ("feebdaedc3d2e1f0ffffffff00000008", ToStdString(UuidToHexString(mixed)));
}

TEST(KorvaGUID, GeneratedGuidsAreNewEachTime)
{
    KorvaGUID a, b;
    GenerateUuid(a);
    GenerateUuid(b);
    EXPECT_NE(a, b);
    KorvaGUID zero = {{0, 0, 0, 0}};
    EXPECT_NE(zero, a);
    std::string text = ToStdString(UuidToHexString(a));
    ASSERT_EQ(32u, text.size());
    for (char c : text)
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f')) << text;
}
