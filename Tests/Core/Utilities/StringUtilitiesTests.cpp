/*
 * Checks the string helpers for formatting, comparison, number parsing and hex conversion, mostly
 * at their edges: cut output, signed bytes, partial numbers and short input.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Core/Utilities/StringUtilities.h"

TEST(StringUtilities, FormatStringFormatsAndCutsLongOutputToTheBuffer)
{
    EXPECT_EQ("7 of 9: seven", ToStdString(FormatString("%i of %d: %s", 7, 9, "seven")));

    std::string longText(20000, 'x');
    EngineString cut = FormatString("<%s>", longText.c_str());
    // The full text would have 20002 characters. The cut drops the closing '>', so the last one
    // kept is an 'x'.
    ASSERT_EQ(10239u, cut.size());
    EXPECT_EQ('<', cut[0]);
    EXPECT_EQ('x', cut[10238]);

    // Written as a subtraction because 2147483648 does not fit in an int before the minus sign is
    // applied.
    EXPECT_EQ("-2147483648", ToStdString(IntToString(-2147483647 - 1)));
    EXPECT_EQ("abcdef", ToStdString(ConcatenateStrings("abc", "def")));
    EXPECT_EQ("", ToStdString(ConcatenateStrings("", "")));
}

TEST(StringUtilities, StartsWith)
{
    EXPECT_TRUE(StartsWith("prefix-rest", "prefix"));
    EXPECT_TRUE(StartsWith("anything", ""));
    EXPECT_TRUE(StartsWith("", ""));
    EXPECT_FALSE(StartsWith("pre", "prefix"));
    EXPECT_FALSE(StartsWith("Prefix", "prefix"));
    EXPECT_TRUE(StartsWith(std::string("abc"), std::string("ab")));
    EXPECT_FALSE(StartsWith(std::string("a"), std::string("ab")));
}

TEST(StringUtilities, ComparisonsFoldOnlyAsciiLettersAndUseSignedBytes)
{
    struct Case
    {
        const char* a;
        const char* b;
        int folded;
        int exact;
    };
    // The result is the difference of the first unequal bytes, not just a sign. "a" against "ab"
    // compares the terminator with 'b', giving 0 - 98 = -98; "ABC" against "abd" folds to 'c' -
    // 'd' = -1 but compares exactly as 65 - 97 = -32.
    const Case cases[] = {
        {"ABC", "abd", -1, 'A' - 'a'},
        {"a", "ab", -98, -98},
        {"HeLLo", "hello", 0, 'H' - 'h'},
        {"", "", 0, 0},
        {"[", "{", '[' - '{', '[' - '{'},           // neighbours of the letters are not folded
        {"\xC4", "\xE4", -60 - (-28), -60 - (-28)}, // bytes above 0x7F compare as signed and unfolded
        {"\xFF", "a", -1 - 'a', -1 - 'a'},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.folded, CompareCaseInsensitive(c.a, c.b)) << c.a << " / " << c.b;
        EXPECT_EQ(c.exact, CompareStrings(c.a, c.b)) << c.a << " / " << c.b;
    }
}

TEST(StringUtilities, StringToIntFollowsTheDecimalConversion)
{
    EXPECT_EQ(-42, StringToInt("  -42x"));
    EXPECT_EQ(7, StringToInt("+7"));
    EXPECT_EQ(0, StringToInt("abc"));
    EXPECT_EQ(0, StringToInt(""));
    EXPECT_EQ(12, StringToInt(std::string("12.9")));
}

TEST(StringUtilities, SimpleStringToFloat)
{
    struct Case
    {
        const char* text;
        float value;
        int consumed;
    };
    // Parsing stops at the first character that does not fit, with no skipping of spaces and no
    // exponents: "7e3" gives 7 after one character. A lone sign counts as consumed, a lone point
    // does not.
    const Case cases[] = {
        {"-12.5x", -12.5f, 5}, {"3.", 3.0f, 2},  {"42", 42.0f, 2},   {"+0.125", 0.125f, 6},
        {".5", 0.5f, 2},       {"", 0.0f, 0},    {"-", 0.0f, 1},     {"+x", 0.0f, 1},
        {".", 0.0f, 0},        {"7e3", 7.0f, 1}, {"1.2.3", 1.2f, 3}, {"  1", 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        // Starts at -1, which no case expects, so a count that was not written would show up.
        int consumed = -1;
        EXPECT_FLOAT_EQ(c.value, SimpleStringToFloat(c.text, &consumed)) << c.text;
        EXPECT_EQ(c.consumed, consumed) << c.text;
    }
    EXPECT_FLOAT_EQ(-2.25f, SimpleStringToFloat("-2.25", nullptr));
}

TEST(StringUtilities, HexRoundTripsAndRejectsBadOrShortText)
{
    unsigned char bytes[2] = {0, 0};
    // The count is in bytes, so 2 stands for four digits.
    ASSERT_TRUE(HexStringToBytes("0aff", 2, bytes));
    EXPECT_EQ(0x0a, bytes[0]);
    EXPECT_EQ(0xff, bytes[1]);
    EXPECT_EQ("0aff", ToStdString(BytesToHexString(bytes, 2)));

    ASSERT_TRUE(HexStringToBytes("C0De", 2, bytes));
    EXPECT_EQ(0xc0, bytes[0]);
    EXPECT_EQ(0xde, bytes[1]);

    EXPECT_FALSE(HexStringToBytes("0g", 1, bytes));
    EXPECT_FALSE(HexStringToBytes("zz", 1, bytes));

    // A text shorter than the count asks for stops at its end; the bytes
    // decoded before it are kept.
    unsigned char three[3] = {1, 2, 3};
    char shortText[] = "ab0";
    // "ab" fills the first byte. The second finds '0' and then the terminator, so it fails and
    // keeps its old value 2.
    EXPECT_FALSE(HexStringToBytes(shortText, 3, three));
    EXPECT_EQ(0xab, three[0]);
    EXPECT_EQ(2, three[1]);

    unsigned char all[256];
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<unsigned char>(i);
    EngineString text = BytesToHexString(all, 256);
    ASSERT_EQ(512u, text.size());
    EXPECT_EQ("000102", ToStdString(text.substr(0, 6)));
    // 512 digits less 6 is 506, the start of the last three bytes.
    EXPECT_EQ("fdfeff", ToStdString(text.substr(506)));
    unsigned char back[256];
    ASSERT_TRUE(HexStringToBytes(text.c_str(), 256, back));
    EXPECT_EQ(0, std::memcmp(all, back, 256));
    EXPECT_EQ("", ToStdString(BytesToHexString(all, 0)));
}
