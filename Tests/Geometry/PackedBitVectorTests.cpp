#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Geometry/Mesh/PackedBitVector.h"

TEST(PackedBitVectorTest, IntegersRoundTripForEveryBitSize)
{
    for (int bits = 0; bits <= 32; ++bits)
    {
        const uint32_t maxValue = bits == 0 ? 0 : (bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1);
        std::vector<uint32_t> values;
        for (uint32_t i = 0; i < 37; ++i)
            values.push_back(uint32_t((uint64_t(i) * 2654435761u) & maxValue));
        values.push_back(maxValue);
        PackedIntVector v;
        v.PackInts(values.data(), uint32_t(values.size()));
        EXPECT_EQ(v.m_BitSize, bits) << bits;
        EXPECT_EQ(v.m_Data.size(), (values.size() * bits + 7) / 8) << bits;
        std::vector<uint32_t> back(values.size(), 0xDEADBEEF);
        v.UnpackInts(back.data());
        EXPECT_EQ(back, values) << bits;
    }
}

TEST(PackedBitVectorTest, BitSizeIsTheExactBitLength)
{
    // Colour words with a high alpha byte keep it: a float log2 of max + 1
    // would round 0x800000FF + 1 to 2^31 and drop bit 31.
    const struct
    {
        uint32_t max;
        int bits;
    } cases[] = {{0, 0},
                 {1, 1},
                 {31, 5},
                 {32, 6},
                 {65535, 16},
                 {0x800000FFu, 32},
                 {0x00FFFFFFu, 24},
                 {0x01000000u, 25},
                 {0xFFFFFFFFu, 32}};
    for (const auto& c : cases)
        EXPECT_EQ(BitLengthOf(c.max), c.bits) << c.max;

    // RGBA (255, 0, 0, 128) packed as stored in the colour channel.
    const uint32_t colors[2] = {0x800000FFu, 0x00000001u};
    PackedIntVector v;
    v.PackInts(colors, 2);
    uint32_t back[2];
    v.UnpackInts(back);
    EXPECT_EQ(back[0], 0x800000FFu);
    EXPECT_EQ(back[1], 1u);

    PackedIntVector empty;
    empty.PackInts(nullptr, 0);
    EXPECT_EQ(empty.m_BitSize, 0);
    EXPECT_TRUE(empty.m_Data.empty());
}

TEST(PackedBitVectorTest, UInt16IndicesStraddleBytes)
{
    const uint16_t idx[5] = {0, 1, 2, 65535, 300};
    PackedIntVector v;
    v.PackUInt16(idx, 5);
    EXPECT_EQ(v.m_BitSize, 16);
    uint16_t back[5];
    v.UnpackUInt16(back);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(back[i], idx[i]);
    const uint16_t small[3] = {5, 2, 7}; // 3 bits each: 101 010 111 -> 0xD5, 0x01
    v.PackUInt16(small, 3);
    ASSERT_EQ(v.m_Data.size(), 2u);
    EXPECT_EQ(v.m_Data[0], 0xD5);
    EXPECT_EQ(v.m_Data[1], 0x01);
}

TEST(PackedBitVectorTest, FloatsQuantiseByTruncationWithinRange)
{
    const float values[6] = {-1.0f, 0.0f, 0.25f, 0.5f, 1.0f, 3.0f};
    for (int bits = 1; bits <= 32; ++bits)
    {
        PackedFloatVector v;
        v.PackFloats(values, 1, 4, 6, bits, false);
        EXPECT_EQ(v.m_Start, -1.0f);
        EXPECT_EQ(v.m_Range, 4.0f);
        float back[6];
        v.UnpackFloats(back, 1, 4, 0, -1);
        EXPECT_EQ(back[0], -1.0f) << bits;
        const float step = 4.0f / float(bits == 32 ? 4294967295.0 : double((1u << bits) - 1));
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_LE(back[i], values[i] + 1e-5f) << bits; // truncation never rounds up
            EXPECT_GE(back[i], values[i] - step - 1e-5f) << bits;
        }
    }
    // Equal values: range 0, every item 0, decoded as m_Start.
    const float same[3] = {2.5f, 2.5f, 2.5f};
    PackedFloatVector v;
    v.PackFloats(same, 1, 4, 3, 8, false);
    EXPECT_EQ(v.m_Range, 0.0f);
    EXPECT_EQ(v.m_Data, std::vector<uint8_t>(3, 0));
    float back[3];
    v.UnpackFloats(back, 1, 4, 0, -1);
    EXPECT_EQ(back[2], 2.5f);
}

TEST(PackedBitVectorTest, FloatBitSizeAdjustmentAndStridedChunks)
{
    // (x, y, pad) chunks of 12 bytes, 2 floats taken from each.
    const float chunks[9] = {0, 0, 99, 4, 1, 99, 2, 3, 99};
    PackedFloatVector v;
    v.PackFloats(chunks, 2, 12, 3, 8, true);
    EXPECT_EQ(v.m_NumItems, 6u);
    EXPECT_EQ(v.m_BitSize, 10); // range 4 adds 2 bits
    float out[4] = {-7, -7, -7, -7};
    v.UnpackFloats(out, 2, 16, 2, 1); // one chunk from item 2
    EXPECT_NEAR(out[0], 4.0f, 1e-5f);
    EXPECT_NEAR(out[1], 1.0f, 4.0f / 1023);
    EXPECT_EQ(out[2], -7.0f);

    const float tiny[2] = {0.0f, 0.25f};
    v.PackFloats(tiny, 1, 4, 2, 8, true);
    EXPECT_EQ(v.m_BitSize, 6);
    const float flat[2] = {1.0f, 1.0f};
    v.PackFloats(flat, 1, 4, 2, 8, true); // log2(0) would drive the size negative
    EXPECT_EQ(v.m_BitSize, 0);
    float flatBack[2];
    v.UnpackFloats(flatBack, 1, 4, 0, -1);
    EXPECT_EQ(flatBack[1], 1.0f);
    // A range that overflows to infinity takes the most bits, no items none.
    const float wide[2] = {-3e38f, 3e38f};
    v.PackFloats(wide, 1, 4, 2, 8, true);
    EXPECT_EQ(v.m_BitSize, 32);
    v.PackFloats(wide, 1, 4, 0, 8, true);
    EXPECT_EQ(v.m_BitSize, 0);
    EXPECT_EQ(v.m_NumItems, 0u);
}

TEST(PackedBitVectorTest, QuaternionsKeepLargestComponentAndTies)
{
    const float q[12] = {0.5f, 0.5f, 0.5f, 0.5f, 0.1f, -0.9f, 0.3f, 0.3f, 0.0f, 0.0f, 0.0f, -1.0f};
    PackedQuatVector v;
    v.PackQuats(q, 3);
    ASSERT_EQ(v.m_Data.size(), 12u);
    EXPECT_EQ(v.m_Data[0] & 7, 0);     // tie: x kept
    EXPECT_EQ(v.m_Data[4] & 7, 1 | 4); // y, negative
    EXPECT_EQ(v.m_Data[8] & 7, 3 | 4);
    float back[12];
    v.UnpackQuats(back);
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(back[i],
                    q[i] / std::sqrt(q[(i / 4) * 4] * q[(i / 4) * 4] + q[(i / 4) * 4 + 1] * q[(i / 4) * 4 + 1] +
                                     q[(i / 4) * 4 + 2] * q[(i / 4) * 4 + 2] + q[(i / 4) * 4 + 3] * q[(i / 4) * 4 + 3]),
                    0.01f)
            << i;
    for (float f : back)
        EXPECT_FALSE(std::isnan(f));
}

// Sizes where a single-precision product t x (2^b - 1) would differ: from
// 25 bits it stores the top of the range as 0 (2^b - 1 rounds to 2^b), at
// 23 bits it moves item 1 one step up. Golden bytes computed with Python's
// struct (float32 steps) and its double product, independently of the code.
TEST(PackedBitVectorTest, LargeFloatBitSizesKeepTheTopOfTheRange)
{
    const float values[8] = {-1.0f, 0.1f, 0.3337f, 0.7f, 1.0f, 3.0f, 2.9999998f, -0.99999f};
    const struct
    {
        int bits;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {19,
         {0x00, 0x00, 0x90, 0x99, 0x91, 0xB6, 0xAA, 0xCA, 0xCC, 0xF6, 0xFF, 0xBF, 0xFF, 0xFF, 0xFB, 0xFF, 0x3F, 0x00,
          0x00}},
        {23, {0x00, 0x00, 0x00, 0x99, 0x99, 0xD1, 0x6A, 0xAB, 0xCA, 0xCC, 0xCC, 0xF6,
              0xFF, 0xFF, 0xFB, 0xFF, 0xFF, 0xFB, 0xFF, 0xFF, 0x29, 0x00, 0x00}},
        {25, {0x00, 0x00, 0x00, 0x98, 0x99, 0x19, 0xB5, 0xDA, 0xAA, 0xCA, 0xCC, 0xCC, 0xF6,
              0xFF, 0xFF, 0xEF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x29, 0x00, 0x00}},
        {32, {0x00, 0x00, 0x00, 0x00, 0x7F, 0x66, 0x66, 0x46, 0xFF, 0x56, 0x5B, 0x55, 0xFF, 0xCC, 0xCC, 0x6C,
              0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x29, 0x00, 0x00}},
    };
    for (const auto& c : cases)
    {
        PackedFloatVector v;
        v.PackFloats(values, 1, 4, 8, c.bits, false);
        EXPECT_EQ(v.m_Data, c.bytes) << c.bits;
    }
    // Every size from 25 to 32: the largest value is all ones and decodes
    // to the top of the range.
    for (int bits = 25; bits <= 32; ++bits)
    {
        PackedFloatVector v;
        v.PackFloats(values, 1, 4, 8, bits, false);
        uint64_t item = 0;
        for (int k = 0; k < bits; ++k)
        {
            const int p = 5 * bits + k;
            item |= uint64_t((v.m_Data[size_t(p / 8)] >> (p % 8)) & 1) << k;
        }
        EXPECT_EQ(item, (uint64_t(1) << bits) - 1) << bits;
        float back[8];
        v.UnpackFloats(back, 1, 4, 0, -1);
        EXPECT_NEAR(back[5], 3.0f, 1e-6f) << bits;
        EXPECT_LE(back[6], values[6]) << bits;
    }
}
