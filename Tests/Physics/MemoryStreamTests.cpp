#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Physics/MemoryStream.h"

// Typed values come back in the order written; 5,000 bytes into an empty
// owned stream grow its capacity by twice their length.
TEST(MemoryStream, WritesGrowAndReadBack)
{
    MemoryStream stream(0);
    stream.StoreByte(7).StoreWord(0x1234).StoreDword(0xDEADBEEF).StoreFloat(1.5f).StoreDouble(-2.25);
    EXPECT_EQ(4096u, stream.GetCapacity());
    EXPECT_EQ(19u, stream.GetSize());
    EXPECT_EQ(7, stream.ReadByte());
    EXPECT_EQ(0x1234, stream.ReadWord());
    EXPECT_EQ(0xDEADBEEFu, stream.ReadDword());
    EXPECT_EQ(1.5f, stream.ReadFloat());
    EXPECT_EQ(-2.25, stream.ReadDouble());
    EXPECT_FALSE(stream.ReadFailed());

    MemoryStream big(0);
    std::vector<uint8_t> bytes(5000, 3);
    big.StoreBuffer(bytes.data(), uint32_t(bytes.size()));
    EXPECT_EQ(10000u, big.GetCapacity());
    EXPECT_EQ(5000u, big.GetSize());
}

// A read past what was written copies nothing and keeps the position, even
// where the capacity would still have room (those bytes were never
// written); a stream over an outside buffer is never written to.
TEST(MemoryStream, ReadsStopAtTheWrittenSize)
{
    MemoryStream stream(64);
    stream.StoreDword(42);
    EXPECT_EQ(42u, stream.ReadDword());
    uint32_t untouched = 99;
    stream.ReadBuffer(&untouched, 4);
    EXPECT_EQ(99u, untouched);
    EXPECT_EQ(4u, stream.GetPosition());
    EXPECT_TRUE(stream.ReadFailed());

    const uint8_t outside[3] = {1, 2, 3};
    MemoryStream view(outside, 3);
    EXPECT_FALSE(view.OwnsBuffer());
    view.StoreDword(5);
    EXPECT_EQ(3u, view.GetSize());
    uint8_t two[2] = {0, 0};
    view.ReadBuffer(two, 2);
    EXPECT_EQ(2, two[1]);
    EXPECT_EQ(0u, view.ReadDword());
    EXPECT_EQ(2u, view.GetPosition());
    // A length that would wrap the position round is refused too.
    view.ReadBuffer(two, 0xFFFFFFFFu);
    EXPECT_EQ(2u, view.GetPosition());
}
