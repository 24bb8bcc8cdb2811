/*
 * Checks the packed form of rotation curves against fixed bytes and fixed decoded numbers. One
 * three-key curve feeds most tests; its only variable part is one in-slope component, which
 * decides whether out-slopes are stored as well. The tests compress it, serialize the result
 * through Write, and decode it again, expecting the known rounding losses and not the input
 * values. Further tests read the bytes back, damage single fields to see the decoder refuse them,
 * and run an empty curve through both directions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/CachedReader.h"
#include "Runtime/Core/Serialize/CachedWriter.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Geometry/Mesh/CompressedAnimationCurve.h"

namespace
{
// Used only as input: a NaN is unequal even to itself, so no expected value can be one.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Three keys: the first before time 0 (the times shift so that it is at 0),
// the second at 0.015 s after it (whole hundredths, truncated), wrap modes
// loop before and ping-pong after.
QuaternionCurve ThreeKeyCurve(float secondInSlopeY)
{
    QuaternionCurve c;
    c.path = "root/arm";
    AnimationCurveQuat::KeyframeContainer& keys = c.curve.GetKeys();
    keys.resize(3);
    // Being the earliest key, this sets the shift: 0.5 is added to all three times, giving 0,
    // 0.515 and 1.79.
    keys[0].time = -0.5f;
    keys[0].value = Quaternionf(0, 0, 0, 1);
    keys[0].inSlope = Quaternionf(0, 0, 0, 0);
    keys[0].outSlope = Quaternionf(0.5f, 0, 0, 0);
    keys[1].time = 0.015f;
    keys[1].value = Quaternionf(0.5f, 0.5f, 0.5f, 0.5f);
    // The y component is the caller's choice: an ordinary number gives the short form, a NaN the
    // form with out-slopes. The other values keep the slope range the same in both.
    keys[1].inSlope = Quaternionf(1, secondInSlopeY, 0.25f, 0);
    keys[1].outSlope = Quaternionf(2, 2, 2, 2);
    keys[2].time = 1.29f;
    // The component of largest magnitude is negative here, so the test also covers keeping its
    // sign.
    keys[2].value = Quaternionf(0.1f, -0.9f, 0.3f, 0.3f);
    // Holds both ends of the slope range, -2 and 3, which makes the range 5 wide.
    keys[2].inSlope = Quaternionf(-2, 0, 0, 3);
    keys[2].outSlope = Quaternionf(0, 0, 0, 0);
    c.curve.SetPreWrapMode(kScriptWrapLoop);
    c.curve.SetPostWrapMode(kScriptWrapPingPong);
    return c;
}

std::vector<uint8_t> Write(CompressedAnimationCurve& curve)
{
    // The cache owns the bytes, so they are copied out before it goes away, and only up to the
    // write position.
    CachedWriter cache;
    BinaryStreamWriter writer(cache, 0);
    writer.Transfer(curve, "Base");
    return std::vector<uint8_t>(cache.GetData(), cache.GetData() + cache.GetPosition());
}

std::vector<float> Components(const Quaternionf& q)
{
    // The order x, y, z, w must match the columns of the expected tables, which are indexed by the
    // same number.
    return {q.x, q.y, q.z, q.w};
}

// Golden stored forms and decoded keys, computed with Python's struct
// (float32 steps) from the encoding rules, independently of this code.
const std::vector<uint8_t> kGoldenInSlopesOnly = {
    0x08, 0x00, 0x00, 0x00, 0x72, 0x6F, 0x6F, 0x74, 0x2F, 0x61, 0x72, 0x6D, 0x03, 0x00, 0x00, 0x00, 0x03, 0x00,
    0x00, 0x00, 0x00, 0x33, 0x80, 0x00, 0x08, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00,
    0xFB, 0xF7, 0xDF, 0x7F, 0xF8, 0xFB, 0xEF, 0xBF, 0x95, 0x91, 0x29, 0xA6, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00,
    0xA0, 0x40, 0x00, 0x00, 0x00, 0xC0, 0x09, 0x00, 0x00, 0x00, 0x59, 0x96, 0x65, 0x25, 0xC3, 0x65, 0x40, 0x96,
    0xFD, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
const std::vector<uint8_t> kGoldenBothSlopes = {
    0x08, 0x00, 0x00, 0x00, 0x72, 0x6F, 0x6F, 0x74, 0x2F, 0x61, 0x72, 0x6D, 0x03, 0x00, 0x00, 0x00,
    0x03, 0x00, 0x00, 0x00, 0x00, 0x33, 0x80, 0x00, 0x08, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
    0x0C, 0x00, 0x00, 0x00, 0xFB, 0xF7, 0xDF, 0x7F, 0xF8, 0xFB, 0xEF, 0xBF, 0x95, 0x91, 0x29, 0xA6,
    0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x40, 0x00, 0x00, 0x00, 0xC0, 0x12, 0x00, 0x00, 0x00,
    0x59, 0x96, 0x65, 0x25, 0xC0, 0x65, 0x40, 0x96, 0xFD, 0x5F, 0x96, 0x65, 0xB2, 0x2C, 0xCB, 0x59,
    0x96, 0x65, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
const float kGoldenTimes[3] = {0.0f, 0.5099999904632568f, 1.7899999618530273f};
// Rotations come back slightly off, here by less than 0.002 per component: the first key went in
// as (0, 0, 0, 1) and returns with small negative x, y and z.
const float kGoldenValues[3][4] = {
    {-0.001956947147846222f, -0.0009775171056389809f, -0.0009775171056389809f, 0.9999971389770508f},
    {0.501950740814209f, 0.4990215301513672f, 0.4995112419128418f, 0.4995112419128418f},
    {0.09872923046350479f, -0.9009524583816528f, 0.29941290616989136f, 0.2981427311897278f}};
// Slope codes step by 5 / 63 from -2; the code for 0 decodes just below it.
const float kZero = -0.015873074531555176f;
// Codes are truncated, not rounded. For slope 1, (1 + 2) * 63 / 5 = 37.8 becomes code 37, which
// decodes to 37 * 5 / 63 - 2 = 0.9365. The ends of the range, codes 0 and 63, come back exactly as
// -2 and 3.
const float kGoldenInSlopes[3][4] = {{kZero, kZero, kZero, kZero},
                                     {0.9365079402923584f, -1.047619104385376f, 0.22222208976745605f, kZero},
                                     {-2.0f, kZero, kZero, 3.0f}};
} // namespace

// Without a NaN in-slope only the in-slopes are stored, and every key's
// out-slope comes back equal to its in-slope; keys before 0 shift to 0 and
// times keep whole truncated hundredths.
TEST(CompressedAnimationCurveTest, StoredFormMatchesGoldenBytesAndDecodes)
{
    CompressedAnimationCurve compressed;
    compressed.CompressQuatCurve(ThreeKeyCurve(-1.0f));
    EXPECT_EQ(3u, compressed.m_Times.m_NumItems);
    // Three keys with four in-slope components each; storing out-slopes too would make it 24.
    EXPECT_EQ(12u, compressed.m_Slopes.m_NumItems);
    EXPECT_EQ(kGoldenInSlopesOnly, Write(compressed));

    QuaternionCurve back;
    std::string error;
    ASSERT_TRUE(compressed.DecompressQuatCurve(back, &error)) << error;
    EXPECT_EQ("root/arm", back.path);
    // The curve was set up with script wrap modes but is read here through its internal ones, so
    // loop appears as repeat.
    EXPECT_EQ(kCurveWrapRepeat, back.curve.GetPreInfinityInternal());
    EXPECT_EQ(kCurveWrapPingPong, back.curve.GetPostInfinityInternal());
    ASSERT_EQ(3, back.curve.GetKeyCount());
    for (int k = 0; k < 3; ++k)
    {
        const AnimationCurveQuat::Keyframe& key = back.curve.GetKey(k);
        EXPECT_EQ(kGoldenTimes[k], key.time) << k;
        const std::vector<float> value = Components(key.value), in = Components(key.inSlope);
        for (int c = 0; c < 4; ++c)
        {
            // Rotation components may differ by a few units in the last place, while times and
            // slopes must match to the bit.
            EXPECT_FLOAT_EQ(kGoldenValues[k][c], value[c]) << k << " " << c;
            EXPECT_EQ(kGoldenInSlopes[k][c], in[c]) << k << " " << c;
        }
        // The first key went in with an out-slope x of 0.5, which this form drops: it returns as
        // the in-slope's near-zero value.
        EXPECT_EQ(in, Components(key.outSlope)) << k;
    }
}

// A NaN in-slope stores the out-slopes after the in-slopes (8 per key); the
// NaN itself takes no part in the range and is stored as code 0.
TEST(CompressedAnimationCurveTest, NaNInSlopeStoresOutSlopesToo)
{
    CompressedAnimationCurve compressed;
    compressed.CompressQuatCurve(ThreeKeyCurve(kNaN));
    EXPECT_EQ(24u, compressed.m_Slopes.m_NumItems);
    EXPECT_EQ(kGoldenBothSlopes, Write(compressed));

    QuaternionCurve back;
    ASSERT_TRUE(compressed.DecompressQuatCurve(back));
    // Code 0 is the start of the range, so the NaN returns as the smallest slope, -2, and not as a
    // NaN.
    EXPECT_EQ(-2.0f, back.curve.GetKey(1).inSlope.y);
    // The out-slopes lie between 0 and 2, inside the in-slopes' range of -2 to 3, so the steps
    // stay the same: 0.5 gives 31.5, cut to code 31, which decodes to 0.4603.
    const float out0[4] = {0.46031737327575684f, kZero, kZero, kZero};
    // Slope 2 gives 50.4, cut to code 50, which decodes to 1.9683.
    const float out1 = 1.9682538509368896f;
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(out0[c], Components(back.curve.GetKey(0).outSlope)[c]) << c;
        EXPECT_EQ(out1, Components(back.curve.GetKey(1).outSlope)[c]) << c;
        EXPECT_EQ(kZero, Components(back.curve.GetKey(2).outSlope)[c]) << c;
    }
}

// The golden bytes read back into the same fields; the type tree lists the
// fields in stored order. Parts whose counts disagree (a damaged file) are
// refused and leave the curve as it was.
TEST(CompressedAnimationCurveTest, ReadsBackAndRefusesPartsThatDoNotFit)
{
    CompressedAnimationCurve read;
    CachedReader cache(kGoldenBothSlopes.data(), kGoldenBothSlopes.size());
    BinaryStreamReader reader(cache, 0);
    reader.Transfer(read, "Base");
    ASSERT_FALSE(reader.HasFailed());
    EXPECT_EQ("root/arm", read.m_Path);
    EXPECT_EQ(8, read.m_Times.m_BitSize);
    EXPECT_EQ(5.0f, read.m_Slopes.m_Range);
    EXPECT_EQ(-2.0f, read.m_Slopes.m_Start);
    // Writing the loaded curve again must give the same bytes, which covers the fields not checked
    // one by one above.
    EXPECT_EQ(kGoldenBothSlopes, Write(read));

    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    builder.Transfer(read, "Base");
    EXPECT_STREQ("CompressedAnimationCurve", tree.m_Type.c_str());
    const char* names[] = {"m_Path", "m_Times", "m_Values", "m_Slopes", "m_PreInfinity", "m_PostInfinity"};
    const char* types[] = {"string", "PackedBitVector", "PackedBitVector", "PackedBitVector", "int", "int"};
    ASSERT_EQ(6u, tree.m_Children.size());
    size_t i = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        EXPECT_STREQ(names[i], child.m_Name.c_str());
        EXPECT_STREQ(types[i], child.m_Type.c_str());
        ++i;
    }

    // The target's first key is at -0.5, a time decoding never yields for this curve because it
    // shifts the first key to 0. Finding -0.5 afterwards shows that a refused decode left it
    // alone.
    QuaternionCurve target = ThreeKeyCurve(0.0f);
    // Three keys allow 12 or 24 slope numbers, so 13 fits neither. One byte of times is too short
    // because three times of 8 bits need three bytes.
    const struct
    {
        const char* what;
        void (*damage)(CompressedAnimationCurve&);
    } cases[] = {
        {"fewer rotations than times", [](CompressedAnimationCurve& c) { c.m_Values.m_NumItems = 2; }},
        {"rotation bytes cut short", [](CompressedAnimationCurve& c) { c.m_Values.m_Data.resize(8); }},
        {"slopes neither 4 nor 8 per key", [](CompressedAnimationCurve& c) { c.m_Slopes.m_NumItems = 13; }},
        {"time bytes cut short", [](CompressedAnimationCurve& c) { c.m_Times.m_Data.resize(1); }},
        {"time bit size past 32", [](CompressedAnimationCurve& c) { c.m_Times.m_BitSize = 40; }},
    };
    for (const auto& c : cases)
    {
        // Each case damages a fresh copy, so one fault cannot hide behind another.
        CompressedAnimationCurve damaged = read;
        c.damage(damaged);
        std::string error;
        EXPECT_FALSE(damaged.DecompressQuatCurve(target, &error)) << c.what;
        EXPECT_NE(std::string::npos, error.find("'root/arm' is damaged")) << c.what;
        EXPECT_EQ(3, target.curve.GetKeyCount()) << c.what;
        EXPECT_EQ(-0.5f, target.curve.GetKey(0).time) << c.what;
    }
}

// An empty curve stores no bits and decodes to no keys.
TEST(CompressedAnimationCurveTest, EmptyCurveHasNoKeys)
{
    QuaternionCurve empty;
    empty.path = "a";
    CompressedAnimationCurve compressed;
    compressed.CompressQuatCurve(empty);
    EXPECT_EQ(0u, compressed.m_Times.m_NumItems);
    EXPECT_EQ(0, compressed.m_Times.m_BitSize);
    EXPECT_TRUE(compressed.m_Values.m_Data.empty());
    // Starts with three keys so that a count of 0 afterwards proves decoding replaces old keys and
    // does not add to them.
    QuaternionCurve back = ThreeKeyCurve(0.0f);
    ASSERT_TRUE(compressed.DecompressQuatCurve(back));
    EXPECT_EQ(0, back.curve.GetKeyCount());
    EXPECT_EQ("a", back.path);
}
