#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Runtime/Core/Math/AnimationCurveEditing.h"

namespace
{
Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

AnimationCurve CurveOf(const std::vector<Keyframe>& keys)
{
    AnimationCurve curve;
    for (const Keyframe& key : keys)
        curve.GetKeys().push_back(key);
    return curve;
}

std::vector<float> Times(const AnimationCurve& curve)
{
    std::vector<float> times;
    for (const Keyframe& key : curve.GetKeys())
        times.push_back(key.time);
    return times;
}
} // namespace

// Ends take their one segment's slope; a middle key blends its two by the
// bias; a segment shorter than 0.00001 counts as flat.
TEST(AnimationCurveEditing, SplineSlopeTable)
{
    const std::vector<Keyframe> keys = {Key(0, 0), Key(1, 2), Key(3, 3)};
    struct Case
    {
        const char* what;
        std::vector<Keyframe> keys;
        int index;
        float bias;
        float slope;
    } cases[] = {
        {"first key", keys, 0, 0.0f, 2.0f},
        {"last key", keys, 2, 0.0f, 0.5f},
        {"middle, even blend", keys, 1, 0.0f, 1.25f},
        {"middle, previous only", keys, 1, 1.0f, 2.0f},
        {"middle, next only", keys, 1, -1.0f, 0.5f},
        {"middle, quarter towards previous", keys, 1, 0.5f, 1.625f},
        {"next segment too short", {Key(0, 0), Key(1, 1), Key(1.000001f, 9)}, 1, 0.0f, 0.5f},
        {"previous segment too short", {Key(0, 4), Key(0.000001f, 0), Key(1, 1)}, 1, 0.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = CurveOf(c.keys);
        curve.Evaluate(0.5f); // fills the cache the edit must drop
        SmoothTangents(curve, c.index, c.bias);
        EXPECT_NEAR(c.slope, curve.GetKey(c.index).inSlope, 1e-5f) << c.what;
        EXPECT_NEAR(c.slope, curve.GetKey(c.index).outSlope, 1e-5f) << c.what;
        EXPECT_EQ(std::numeric_limits<float>::infinity(), curve.GetEvaluationCache().time) << c.what;
    }

    AnimationCurve single = CurveOf({Key(0, 5, 3, 3)});
    RecalculateSplineSlope(single, 0, 0.0f);
    EXPECT_EQ(3.0f, single.GetKey(0).inSlope) << "one key has no segment";
}

// The new key and both neighbours get smooth slopes; a taken time changes
// nothing.
TEST(AnimationCurveEditing, AddKeySmoothTangentsSmoothsTheNeighbours)
{
    AnimationCurve curve = CurveOf({Key(0, 0, 9, 9), Key(2, 4, 9, 9), Key(5, 4, 9, 9)});
    EXPECT_EQ(1, AddKeySmoothTangents(curve, 1, 1));
    const float expected[][2] = {{0, 1}, {1, 2}, {2, 1.5f}, {5, 9}};
    ASSERT_EQ(4, curve.GetKeyCount());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(expected[i][0], curve.GetKey(i).time) << i;
        EXPECT_FLOAT_EQ(expected[i][1], curve.GetKey(i).inSlope) << i;
        EXPECT_FLOAT_EQ(expected[i][1], curve.GetKey(i).outSlope) << i;
    }

    EXPECT_EQ(-1, AddKeySmoothTangents(curve, 2, 100));
    EXPECT_EQ(4, curve.GetKeyCount());
    EXPECT_EQ(4.0f, curve.GetKey(2).value);
    EXPECT_FLOAT_EQ(1.5f, curve.GetKey(2).inSlope);

    AnimationCurve empty;
    EXPECT_EQ(0, AddKeySmoothTangents(empty, 3, 7));
    EXPECT_EQ(0.0f, empty.GetKey(0).outSlope) << "a lone key stays flat";
}

// A moved key goes in by its new time; a time on top of another key's
// (first and last included) keeps the old time with the new value.
TEST(AnimationCurveEditing, MoveKeyTable)
{
    struct Case
    {
        const char* what;
        int index;
        Keyframe key;
        int newIndex;
        std::vector<float> times;
    } cases[] = {
        {"first to between the others", 0, Key(1.5f, 7), 1, {1, 1.5f, 2}},
        {"onto the first key", 2, Key(0.000005f, 7), 2, {0, 1, 2}},
        {"onto the last key", 1, Key(2, 7), 1, {0, 1, 2}},
        {"past the end", 0, Key(4, 7), 2, {1, 2, 4}},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = CurveOf({Key(0, 0), Key(1, 1), Key(2, 2)});
        EXPECT_EQ(c.newIndex, MoveCurveKey(curve, c.index, c.key)) << c.what;
        EXPECT_EQ(c.times, Times(curve)) << c.what;
        EXPECT_EQ(7.0f, curve.GetKey(c.newIndex).value) << c.what;
    }
}

// Keys given with equal times stay possible; moving one of them onto its
// twin's time keeps the key instead of dropping it.
TEST(AnimationCurveEditing, MovingAKeyOntoATwinKeepsIt)
{
    AnimationCurve curve = CurveOf({Key(0, 0), Key(1, 1), Key(1, 2)});
    EXPECT_EQ(2, MoveCurveKey(curve, 1, Key(1, 5)));
    ASSERT_EQ(3, curve.GetKeyCount());
    EXPECT_EQ((std::vector<float>{0, 1, 1}), Times(curve));
    EXPECT_EQ(2.0f, curve.GetKey(1).value);
    EXPECT_EQ(5.0f, curve.GetKey(2).value);
}
