#include <gtest/gtest.h>

#include "Runtime/GfxDevice/TextureCombiner.h"

TEST(TextureCombinerTest, WordsDecodeToOperandsOperationAndScale)
{
    struct Case
    {
        uint32_t word;
        bool allowExtra;
        TextureCombiner expected;
    };
    const Case cases[] = {
        // Previous result as both operands, colour modifiers, scale 1.
        {0x01000000, false, {0, {0, 0, 0}, {0, 0, 0}, 1}},
        // A = texture alpha, B = constant one-minus-colour, modulate, scale 2.
        {0x02050102 | (2u << 2), false, {1, {1, 2, 0}, {1, 2, 0}, 2}},
        // Three operands: C from the vertex colour, modifier bits 11-12 = 1.
        {0x01008000 | (3u << 8) | (1u << 11), false, {5, {0, 0, 3}, {0, 0, 3}, 1}},
        {0x01008000 | (1u << 13), false, {8, {0, 0, 0}, {0, 0, 1}, 1}},
        {0x01008000 | (2u << 13), false, {5, {0, 0, 0}, {0, 0, 1}, 1}},
        {0x01008000 | (2u << 13), true, {10, {0, 0, 0}, {0, 0, 1}, 1}},
        {0x01008000 | (3u << 13) | (3u << 11), false, {9, {0, 0, 0}, {0, 0, 7}, 1}},
        // Modifiers of 4 or more pass through unchanged.
        {(0x3Fu << 18) | (9u << 2) | 0x0200, false, {2, {0, 0, 0}, {0x3F, 9, 0}, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.word);
        const TextureCombiner d = DecodeTextureCombiner(c.word, c.allowExtra);
        EXPECT_EQ(c.expected.operation, d.operation);
        EXPECT_EQ(c.expected.scale, d.scale);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(c.expected.sources[i], d.sources[i]) << "source " << i;
            EXPECT_EQ(c.expected.modifiers[i], d.modifiers[i]) << "modifier " << i;
        }
    }
}
