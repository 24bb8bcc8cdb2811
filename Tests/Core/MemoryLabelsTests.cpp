/*
 * Pins a sample of label numbers to their names, so that a label inserted among them shows up, and
 * asks beyond both ends with 93 and -1.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Memory/MemoryLabels.h"

TEST(MemoryLabels, NamesFollowLabelOrder)
{
    EXPECT_STREQ("Default", GetMemoryLabelName(kMemDefault));
    EXPECT_STREQ("NewDelete", GetMemoryLabelName(kMemNewDelete));
    EXPECT_STREQ("BaseObject", GetMemoryLabelName(kMemBaseObject));
    EXPECT_STREQ("TempAlloc", GetMemoryLabelName(kMemTempAlloc));
    EXPECT_STREQ("WinRTTLS", GetMemoryLabelName(92));
    EXPECT_EQ(35, kMemBaseObject);
    EXPECT_EQ(74, kMemTempAlloc);
    EXPECT_STREQ("", GetMemoryLabelName(93));
    EXPECT_STREQ("", GetMemoryLabelName(-1));
}
