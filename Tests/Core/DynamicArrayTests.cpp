/*
 * Checks that the array keeps its elements in order through growth, erase and insert, and that it
 * moves from a borrowed buffer to storage of its own when it has to grow.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"

TEST(DynamicArray, GrowsInsertsAndErasesInOrder)
{
    dynamic_array<std::string> a;
    for (int i = 0; i < 100; ++i)
        a.push_back(std::to_string(i));
    a.push_back(a[0]); // an element of the array itself, across a growth
    ASSERT_EQ(101u, a.size());
    EXPECT_EQ("0", a.back());
    // The end is exclusive: elements 1 to 98 go, which leaves "0", "99" and the appended "0".
    a.erase(a.begin() + 1, a.begin() + 99);
    ASSERT_EQ(3u, a.size());
    EXPECT_EQ("0", a[0]);
    EXPECT_EQ("99", a[1]);
    a.insert(a.begin(), "x");
    EXPECT_EQ("x", a[0]);
    EXPECT_EQ("0", a[1]);
    EXPECT_EQ(kMemDynamicArray, a.label());
}

TEST(DynamicArray, ExternalStorageIsNeverFreedAndCopiedOnGrowth)
{
    int buffer[3] = {1, 2, 3};
    dynamic_array<int> a;
    a.assign_external(buffer, 3);
    EXPECT_FALSE(a.owns_data());
    EXPECT_EQ(3u, a.capacity());
    // The borrowed buffer is full at 3 elements, so this push has to allocate.
    a.push_back(4);
    EXPECT_TRUE(a.owns_data());
    ASSERT_EQ(4u, a.size());
    EXPECT_EQ(1, a[0]);
    EXPECT_EQ(4, a[3]);
    // A write after the move must not show up in the caller's buffer.
    a[0] = 9;
    EXPECT_EQ(1, buffer[0]);
}
