/*
 * Checks the conversion of UTF-16 text to UTF-8, including absent, malformed and long text.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/Utilities/PlatformString.h"

TEST(PlatformString, ConvertsToUtf8)
{
    struct Case
    {
        PlatformString text;
        std::string utf8;
    };
    // The samples need one to four bytes per character; the last is a surrogate pair in UTF-16.
    // The "5" is a separate literal because a hex escape would otherwise take it in as another
    // digit.
    const Case cases[] = {
        {u"", ""},
        {u"plain", "plain"},
        {u"\u00e9t\u00e9", "\xc3\xa9t\xc3\xa9"},
        {u"\u20ac5", "\xe2\x82\xac"
                     "5"},
        {u"\U0001F600", "\xf0\x9f\x98\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.utf8, ToStdString(CFStringToString(&c.text)));
}

TEST(PlatformString, AbsentOrInvalidTextGivesEmptyText)
{
    EXPECT_EQ("", ToStdString(CFStringToString(nullptr)));
    // One unpaired surrogate empties the whole result; the valid "a" before it is not kept.
    PlatformString loneHigh = u"a";
    loneHigh.push_back(static_cast<char16_t>(0xD83D));
    EXPECT_EQ("", ToStdString(CFStringToString(&loneHigh)));
    PlatformString loneLow(1, static_cast<char16_t>(0xDE00));
    loneLow += u"b";
    EXPECT_EQ("", ToStdString(CFStringToString(&loneLow)));
}

TEST(PlatformString, LongTextUsesAnAllocatedBuffer)
{
    // 1000 three-byte characters need more than the stack buffer holds.
    PlatformString text(1000, static_cast<char16_t>(0x20AC));
    EngineString utf8 = CFStringToString(&text);
    ASSERT_EQ(3000u, utf8.size());
    EXPECT_EQ("\xe2\x82\xac", ToStdString(utf8.substr(2997)));
}
