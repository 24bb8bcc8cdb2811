/*
 * Checks how a gradient stores, sorts, evaluates and serialises its colour and alpha keys.
 * Channels are held as bytes and times as 16-bit fixed point, and most expected values are exact
 * in those units. Both kinds of key share the stored colour words but have their own times and
 * counts, so several tests set one side and then look for changes in the other. ColorKey and
 * AlphaKey build the input, Bytes packs an expected colour, and KeyCountSetter goes through the
 * gradient's own Transfer to force counts that the setters would repair.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Runtime/Core/Math/Gradient.h"
#include "Tests/Core/Math/TransferTestHelpers.h"

namespace
{
// The tests expect alpha from the alpha keys or the default 255, so a 0.25 that leaked in from
// here would show up as 64.
GradientColorKey ColorKey(float r, float g, float b, float time)
{
    GradientColorKey k;
    k.color = ColorRGBAf(r, g, b, 0.25f);
    k.time = time;
    return k;
}

GradientAlphaKey AlphaKey(float alpha, float time)
{
    GradientAlphaKey k;
    k.alpha = alpha;
    k.time = time;
    return k;
}

uint32_t Bytes(int r, int g, int b, int a)
{
    return ColorRGBA32(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)).GetUInt32();
}

// Stores key counts into a gradient without the repair that reading does:
// the state of a gradient whose fields were filled by other means.
struct KeyCountSetter
{
    int colorCount, alphaCount;
    // Answering false is what keeps Gradient::Transfer from repairing the counts.
    bool IsReading() const { return false; }
    void Align() {}
    // Fields are picked by name at run time, so both assignments are compiled for each field type
    // passed in, and T must be constructible from an int. Key and time fields match neither name
    // and stay as they were.
    template <class T> void Transfer(T& value, const char* name, int = 0)
    {
        if (std::string(name) == "m_NumColorKeys")
            value = T(colorCount);
        else if (std::string(name) == "m_NumAlphaKeys")
            value = T(alphaCount);
    }
};
} // namespace

TEST(GradientTest, NewGradientIsOpaqueWhiteEverywhere)
{
    Gradient g;
    EXPECT_EQ(g.GetNumColorKeys(), 2);
    EXPECT_EQ(g.GetNumAlphaKeys(), 2);
    EXPECT_EQ(g.GetColorTime(1), 65535);
    EXPECT_EQ(g.GetAlphaTime(1), 65535);
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(g.GetKey(i).GetUInt32(), 0u);
    for (float t : {-3.0f, 0.0f, 0.37f, 1.0f, 7.0f})
        EXPECT_EQ(g.Evaluate(t).GetUInt32(), 0xFFFFFFFFu) << t;
}

TEST(GradientTest, ChannelAndTimeConversions)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Inputs are clamped to the range 0 to 1 and rounded to nearest: 0.5 gives 127.5, stored as
    // 128, and 32767.5, stored as 32768. NaN becomes 0 in both conversions.
    struct Case
    {
        float in;
        int byte;
        int time;
    } cases[] = {{0.5f, 128, 32768}, {1.2f, 255, 65535}, {-3.0f, 0, 0},
                 {nan, 0, 0},        {0.2f, 51, 13107},  {1.0f, 255, 65535}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(Gradient::ChannelToByte(c.in), c.byte) << c.in;
        EXPECT_EQ(Gradient::TimeToFixed(c.in), c.time) << c.in;
    }
}

// The alpha keys go in first, so SetColorKeys has to work around alpha bytes that are already
// there. Sorting moves red from slot 0 to slot 2, while the alphas 51, 153 and 255 stay in slots 0
// to 2.
TEST(GradientTest, ColorKeysAreSortedStablyAndLeaveAlphaAlone)
{
    Gradient g;
    const GradientAlphaKey alphas[] = {AlphaKey(0.2f, 0.1f), AlphaKey(0.6f, 0.9f), AlphaKey(1.0f, 0.95f)};
    g.SetAlphaKeys(alphas, 3);
    const GradientColorKey keys[] = {ColorKey(1, 0, 0, 0.5f), ColorKey(0, 1, 0, 0.2f), ColorKey(0, 0, 1, 0.2f)};
    g.SetColorKeys(keys, 3);

    ASSERT_EQ(g.GetNumColorKeys(), 3);
    EXPECT_EQ(g.GetColorTime(0), 13107);
    EXPECT_EQ(g.GetColorTime(1), 13107);
    EXPECT_EQ(g.GetColorTime(2), 32768);
    // The two keys at 0.2 keep their given order: green, then blue.
    EXPECT_EQ(g.GetKey(0).g, 255);
    EXPECT_EQ(g.GetKey(1).b, 255);
    EXPECT_EQ(g.GetKey(2).r, 255);
    // Alpha bytes and times did not move with the colours.
    EXPECT_EQ(g.GetNumAlphaKeys(), 3);
    EXPECT_EQ(g.GetKey(0).a, 51);
    EXPECT_EQ(g.GetKey(1).a, 153);
    EXPECT_EQ(g.GetKey(2).a, 255);
    EXPECT_EQ(g.GetAlphaTime(0), 6554);
    EXPECT_EQ(g.GetAlphaTime(2), 62258);
}

TEST(GradientTest, AlphaKeysLeaveColoursAlone)
{
    Gradient g;
    const GradientColorKey keys[] = {ColorKey(0.1f, 0.2f, 0.3f, 0.0f), ColorKey(0.4f, 0.5f, 0.6f, 1.0f)};
    g.SetColorKeys(keys, 2);
    const GradientAlphaKey alphas[] = {AlphaKey(0.0f, 0.8f), AlphaKey(1.0f, 0.3f)};
    g.SetAlphaKeys(alphas, 2);
    // The mask drops the alpha byte, which the alpha keys have just changed. Rounding explains the
    // first word: 0.1 * 255 is 25.5 and is stored as 26.
    EXPECT_EQ(g.GetKey(0).GetUInt32() & 0xFFFFFFu, Bytes(26, 51, 77, 0) & 0xFFFFFFu);
    EXPECT_EQ(g.GetKey(1).GetUInt32() & 0xFFFFFFu, Bytes(102, 128, 153, 0) & 0xFFFFFFu);
    EXPECT_EQ(g.GetColorTime(0), 0);
    EXPECT_EQ(g.GetColorTime(1), 65535);
    // Sorted: opaque at 0.3 first.
    EXPECT_EQ(g.GetKey(0).a, 255);
    EXPECT_EQ(g.GetKey(1).a, 0);
}

// A single key loses its own time: red at 0.3 is copied to both ends, at times 0 and 65535.
TEST(GradientTest, FewerThanTwoKeysBecomeAConstant)
{
    Gradient g;
    const GradientColorKey one = ColorKey(1, 0, 0, 0.3f);
    g.SetColorKeys(&one, 1);
    EXPECT_EQ(g.GetNumColorKeys(), 2);
    EXPECT_EQ(g.GetColorTime(0), 0);
    EXPECT_EQ(g.GetColorTime(1), 65535);
    EXPECT_EQ(g.GetKey(1).r, 255);
    EXPECT_EQ(g.GetKey(1).g, 0);

    // No keys at all spreads whatever key 0 holds.
    const GradientAlphaKey alpha = AlphaKey(0.5f, 0.7f);
    // With a count of 0 the key passed in is not used, so alpha stays at the default 255 instead
    // of becoming 128.
    g.SetAlphaKeys(&alpha, 0);
    EXPECT_EQ(g.GetNumAlphaKeys(), 2);
    EXPECT_EQ(g.GetKey(1).a, g.GetKey(0).a);
    EXPECT_EQ(g.Evaluate(0.5f).GetUInt32(), Bytes(255, 0, 0, 255));
}

// SetColorKeys and SetAlphaKeys widen a short list to two keys, so the counts are overwritten
// after the keys are set. Fewer than two colour keys give white and fewer than two alpha keys give
// alpha 255, while the other side still interpolates.
TEST(GradientTest, ASideWithFewerThanTwoKeysEvaluatesWhiteAndOpaque)
{
    struct Case
    {
        int colorCount, alphaCount;
        uint32_t expected; // at t = 0.5
    } cases[] = {
        {0, 2, Bytes(255, 255, 255, 64)}, {1, 2, Bytes(255, 255, 255, 64)},  {2, 0, Bytes(127, 0, 127, 255)},
        {2, 1, Bytes(127, 0, 127, 255)},  {0, 0, Bytes(255, 255, 255, 255)}, {1, 1, Bytes(255, 255, 255, 255)},
    };
    for (const Case& c : cases)
    {
        Gradient g;
        const GradientColorKey colors[] = {ColorKey(1, 0, 0, 0.0f), ColorKey(0, 0, 1, 1.0f)};
        // Alpha runs from 0 to 128, so halfway, with weight 128, it is 128 * 128 >> 8 = 64.
        const GradientAlphaKey alphas[] = {AlphaKey(0.0f, 0.0f), AlphaKey(0.5f, 1.0f)};
        g.SetKeys(colors, 2, alphas, 2);
        KeyCountSetter setter{c.colorCount, c.alphaCount};
        g.Transfer(setter);
        ASSERT_EQ(g.GetNumColorKeys(), c.colorCount);
        EXPECT_EQ(g.Evaluate(0.5f).GetUInt32(), c.expected) << c.colorCount << " " << c.alphaCount;
        GradientFastTable table;
        g.BuildFastTable(table);
        EXPECT_LE(table.count, 4u);
    }
}

// The cut comes before the sort: the keys dropped are the last two given, at times 0.2 and 0.1.
// Sorting first would have kept them and dropped the latest times instead.
TEST(GradientTest, MoreThanEightKeysAreCutToTheFirstEight)
{
    GradientColorKey keys[10];
    for (int i = 0; i < 10; ++i)
        keys[i] = ColorKey(i / 10.0f, 0, 0, 1.0f - i / 10.0f);
    Gradient g;
    g.SetColorKeys(keys, 10);
    ASSERT_EQ(g.GetNumColorKeys(), 8);
    // The first eight (times 1.0 down to 0.3), sorted ascending.
    EXPECT_EQ(g.GetColorTime(0), Gradient::TimeToFixed(1.0f - 7 / 10.0f));
    EXPECT_EQ(g.GetColorTime(7), 65535);
    EXPECT_EQ(g.GetKey(0).r, Gradient::ChannelToByte(7 / 10.0f));
}

TEST(GradientTest, EvaluateInterpolatesInFixedPoint)
{
    Gradient g;
    // Halfway, red is 255 + (-255 * 128 >> 8) = 255 - 128 = 127, and blue is 255 * 128 >> 8 = 127.
    const GradientColorKey keys[] = {ColorKey(1, 0, 0, 0.0f), ColorKey(0, 0, 1, 1.0f)};
    g.SetColorKeys(keys, 2);
    // T = 32768, w = 128; the negative red step shifts towards minus infinity.
    EXPECT_EQ(g.Evaluate(0.5f).GetUInt32(), Bytes(127, 0, 127, 255));
    EXPECT_EQ(g.Evaluate(0.0f).GetUInt32(), Bytes(255, 0, 0, 255));
    EXPECT_EQ(g.Evaluate(1.0f).GetUInt32(), Bytes(0, 0, 255, 255));
    EXPECT_EQ(g.Evaluate(-3.0f).GetUInt32(), g.Evaluate(0.0f).GetUInt32());
    EXPECT_EQ(g.Evaluate(7.0f).GetUInt32(), g.Evaluate(1.0f).GetUInt32());

    // Alpha keys inside the range: clamped to the first and last alpha key.
    const GradientAlphaKey alphas[] = {AlphaKey(0.0f, 0.25f), AlphaKey(1.0f, 0.75f)};
    g.SetAlphaKeys(alphas, 2);
    EXPECT_EQ(g.Evaluate(0.1f).a, 0);
    EXPECT_EQ(g.Evaluate(0.9f).a, 255);
    EXPECT_EQ(g.Evaluate(0.5f).a, 127); // T 32768 between 16384 and 49151: w = 128
}

TEST(GradientTest, EvaluateOnKeyTimesAndEqualTimes)
{
    Gradient g;
    const GradientColorKey keys[] = {ColorKey(0, 0, 0, 0.0f), ColorKey(1, 1, 1, 0.5f), ColorKey(0, 1, 0, 0.5f),
                                     ColorKey(0, 0, 0, 1.0f)};
    g.SetColorKeys(keys, 4);
    // Exactly on the first of two keys sharing a time: that key's value.
    EXPECT_EQ(g.Evaluate(0.5f).GetUInt32() & 0xFFFFFFu, 0xFFFFFFu);
    // The time becomes 16384, half of the first span of 32768, so red is 255 * 128 >> 8 = 127.
    EXPECT_EQ(g.Evaluate(0.25f).r, 127);
}

// Slot k of reciprocalSpans belongs to the span that ends at key k, so slot 0 has no span and
// keeps its marker value. Slot 1 is 0x1000000 / 65535 = 256 in whole numbers, plus 1.
TEST(GradientTest, FastTableOfDefaultGradient)
{
    Gradient g;
    GradientFastTable table;
    table.reciprocalSpans[0] = 0xDEADBEEF;
    g.BuildFastTable(table);
    EXPECT_EQ(table.count, 2u);
    EXPECT_EQ(table.times[0], 0u);
    EXPECT_EQ(table.times[1], 65535u);
    EXPECT_EQ(table.colors[0], 0xFFFFFFFFu);
    EXPECT_EQ(table.colors[1], 0xFFFFFFFFu);
    EXPECT_EQ(table.reciprocalSpans[1], 257u);
    EXPECT_EQ(table.reciprocalSpans[0], 0xDEADBEEFu); // never written
    EXPECT_EQ(sizeof(GradientFastTable), 49 * 4u);
}

// Both sides have keys at times 0 and 1, so six keys merge into four entries. Each entry holds the
// colour and alpha of both sides at its time, even where just one side has a key.
TEST(GradientTest, FastTableMergesSharedTimesAndSortsThem)
{
    Gradient g;
    const GradientColorKey keys[] = {ColorKey(1, 0, 0, 0.0f), ColorKey(0, 1, 0, 0.5f), ColorKey(0, 0, 1, 1.0f)};
    const GradientAlphaKey alphas[] = {AlphaKey(1.0f, 0.0f), AlphaKey(0.0f, 0.25f), AlphaKey(1.0f, 1.0f)};
    g.SetKeys(keys, 3, alphas, 3);
    GradientFastTable table;
    g.BuildFastTable(table);
    ASSERT_EQ(table.count, 4u);
    const uint32_t times[] = {0, 16384, 32768, 65535};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(table.times[k], times[k]);
        EXPECT_EQ(table.colors[k], g.Evaluate(times[k] / 65535.0f).GetUInt32());
    }
    // The spans of 16384 give 1024 + 1 = 1025, and the last one of 32767 gives 512 + 1 = 513.
    EXPECT_EQ(table.reciprocalSpans[1], 0x1000000u / 16384 + 1);
    EXPECT_EQ(table.reciprocalSpans[2], 0x1000000u / 16384 + 1);
    EXPECT_EQ(table.reciprocalSpans[3], 0x1000000u / 32767 + 1);
}

// Pins the names, types, flags and order of the stored fields; changing any of them changes the
// format. Depth 0 is the gradient itself, depth 1 holds its 26 fields and the alignment marker,
// and the word inside a key is one level deeper.
TEST(GradientTest, PersistentFieldsInFileOrder)
{
    Gradient g;
    TransferTest::Recorder rec;
    rec.Transfer(g, "m_Gradient");
    ASSERT_FALSE(rec.fields.empty());
    EXPECT_EQ(rec.fields[0].type, "GradientNEW");

    std::vector<std::string> expected;
    for (int i = 0; i < 8; ++i)
        expected.push_back("key" + std::to_string(i));
    for (int i = 0; i < 8; ++i)
        expected.push_back("ctime" + std::to_string(i));
    for (int i = 0; i < 8; ++i)
        expected.push_back("atime" + std::to_string(i));
    expected.push_back("m_NumColorKeys");
    expected.push_back("m_NumAlphaKeys");
    expected.push_back("<align>");
    EXPECT_EQ(rec.NamesAtDepth(1), expected);

    for (const TransferTest::Field& f : rec.fields)
    {
        if (f.depth != 1 || f.name == "<align>")
            continue;
        EXPECT_EQ(f.metaFlags, 1) << f.name;
        if (f.name.compare(0, 3, "key") == 0)
            EXPECT_EQ(f.type, "ColorRGBA");
        else if (f.name.compare(0, 5, "m_Num") == 0)
            EXPECT_EQ(f.type, "UInt8");
        else
            EXPECT_EQ(f.type, "UInt16");
    }
    // Each key is one 32-bit "rgba" word.
    EXPECT_EQ(rec.fields[2].name, "rgba");
    EXPECT_EQ(rec.fields[2].type, "unsigned int");
}

TEST(GradientTest, BinaryRoundTripIs66BytesPlusPadding)
{
    Gradient g;
    const GradientColorKey keys[] = {ColorKey(1, 0, 0, 0.0f), ColorKey(0, 1, 0, 0.4f), ColorKey(0, 0, 1, 1.0f)};
    const GradientAlphaKey alphas[] = {AlphaKey(0.5f, 0.0f), AlphaKey(1.0f, 1.0f)};
    g.SetKeys(keys, 3, alphas, 2);

    TransferTest::Writer w;
    g.Transfer(w);
    // Eight 4-byte keys and sixteen 2-byte times fill 64 bytes, so the counts sit at 64 and 65,
    // and two padding bytes follow.
    ASSERT_EQ(w.bytes.size(), 68u);
    // key0 is r, g, b, a in memory order.
    EXPECT_EQ(w.bytes[0], 255);
    EXPECT_EQ(w.bytes[3], 128);
    EXPECT_EQ(w.bytes[64], 3); // m_NumColorKeys
    EXPECT_EQ(w.bytes[65], 2); // m_NumAlphaKeys

    Gradient back;
    TransferTest::Reader r(w.bytes);
    back.Transfer(r);
    EXPECT_EQ(r.Position(), 68u);
    for (float t : {0.0f, 0.2f, 0.4f, 0.7f, 1.0f})
        EXPECT_EQ(back.Evaluate(t).GetUInt32(), g.Evaluate(t).GetUInt32()) << t;
}

TEST(GradientTest, ReadingRepairsKeyCounts)
{
    Gradient g;
    const GradientAlphaKey alphas[] = {AlphaKey(0.5f, 0.2f), AlphaKey(1.0f, 0.9f)};
    g.SetAlphaKeys(alphas, 2);
    TransferTest::Writer w;
    g.Transfer(w);

    // One alpha key at 0.2 with alpha 128, and a colour count outside the format.
    std::vector<uint8_t> bytes = w.bytes;
    // On reading, the count 12 is cut to 8. The count 1 spreads the first alpha, 128, over both
    // ends and so replaces the 255 stored in slot 1.
    bytes[64] = 12;
    bytes[65] = 1;
    Gradient back;
    TransferTest::Reader r(bytes);
    back.Transfer(r);
    EXPECT_EQ(back.GetNumColorKeys(), 8);
    EXPECT_EQ(back.GetNumAlphaKeys(), 2);
    EXPECT_EQ(back.GetAlphaTime(0), 0);
    EXPECT_EQ(back.GetAlphaTime(1), 65535);
    EXPECT_EQ(back.GetKey(1).a, 128);
    EXPECT_EQ(back.Evaluate(0.6f).a, 128);
}
