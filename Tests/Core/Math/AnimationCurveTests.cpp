/*
 * Checks evaluation, wrapping, key editing and serialization of animation curves, mostly float
 * ones with a few vector and quaternion cases. EvaluateUncached serves as the reference for
 * Evaluate and EvaluateClamped, which each keep a cache of their own. Several tests read the cache
 * bounds directly, so they fix the time span over which a result is reused as well as the value.
 * The order of calls inside a test therefore matters: an evaluation may reuse or replace what the
 * previous one cached.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Tests/Core/Math/TransferTestHelpers.h"

namespace
{
// Infinity has three uses in these tests: a slope of +infinity marks a stepped key, a cache whose
// time is infinite is empty, and a timeEnd of infinity means a constant without end.
const float kInf = std::numeric_limits<float>::infinity();

// Slopes default to zero, which makes the key flat on both sides.
Keyframe CurveKey(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

// Keys at 0 and 2 along a smooth curve whose values are easy to tell apart.
AnimationCurve MakeCurve(int preScriptMode, int postScriptMode)
{
    // With these slopes the segment is 0.5 * t * t + t, so t = 0.5, 1 and 1.5 give 0.625, 1.5 and
    // 2.625. A time wrapped to the wrong place therefore shows up as a different value.
    AnimationCurve c;
    c.AddKey(CurveKey(0.0f, 0.0f, 1.0f, 1.0f));
    c.AddKey(CurveKey(2.0f, 4.0f, 3.0f, 3.0f));
    // The setters take script codes, which differ from the codes the curve stores.
    c.SetPreWrapMode(preScriptMode);
    c.SetPostWrapMode(postScriptMode);
    return c;
}
} // namespace

TEST(AnimationCurveTest, HermiteBetweenTwoFlatKeys)
{
    AnimationCurve c;
    c.AddKey(CurveKey(0.0f, 0.0f));
    c.AddKey(CurveKey(1.0f, 1.0f));
    EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 0.5f);
    // Between flat keys at 0 and 1 the curve is 3t^2 - 2t^3: at 0.25 that is 0.1875 - 0.03125 =
    // 0.15625, and at 0.75 it is 1.6875 - 0.84375 = 0.84375.
    EXPECT_FLOAT_EQ(c.Evaluate(0.25f), 0.15625f);
    EXPECT_FLOAT_EQ(c.EvaluateUncached(0.25f), 0.15625f);
    EXPECT_FLOAT_EQ(c.EvaluateClamped(0.75f), 0.84375f);
}

TEST(AnimationCurveTest, CachedAndUncachedAgreeInsideTheRange)
{
    AnimationCurve c;
    c.AddKey(CurveKey(0.0f, 1.0f, 0.0f, -2.0f));
    c.AddKey(CurveKey(0.5f, -1.0f, 4.0f, 0.5f));
    c.AddKey(CurveKey(1.5f, 2.0f, 1.0f, 1.0f));
    c.AddKey(CurveKey(3.0f, 0.0f, -1.0f, 0.0f));
    // The step is a power of two, so t lands exactly on the inner keys at 0.5 and 1.5. The last
    // key is left out, and the tolerance allows for different rounding in the evaluators.
    for (float t = 0.0f; t < 3.0f; t += 0.0625f)
    {
        const float expected = c.EvaluateUncached(t);
        EXPECT_NEAR(c.Evaluate(t), expected, 1e-4f) << t;
        EXPECT_NEAR(c.EvaluateClamped(t), expected, 1e-4f) << t;
    }
    // Walking backwards exercises the cache's backward probe.
    for (float t = 2.9f; t > 0.0f; t -= 0.3f)
        EXPECT_NEAR(c.Evaluate(t), c.EvaluateUncached(t), 1e-4f) << t;
}

TEST(AnimationCurveTest, FewerThanTwoKeys)
{
    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(3.0f), 0.0f);
    EXPECT_EQ(empty.EvaluateClamped(3.0f), 0.0f);
    float first, last;
    empty.GetRange(&first, &last);
    // An empty curve reports an inverted range, with first above last, so no time lies inside it.
    EXPECT_EQ(first, kInf);
    EXPECT_EQ(last, -kInf);

    AnimationCurve one;
    one.AddKey(CurveKey(1.0f, 7.0f));
    // A single key is a constant on both sides.
    EXPECT_EQ(one.Evaluate(-10.0f), 7.0f);
    EXPECT_EQ(one.EvaluateClamped(10.0f), 7.0f);
    EXPECT_EQ(one.EvaluateUncached(10.0f), 7.0f);
}

TEST(AnimationCurveTest, PostClampAnswersFromTheClampCache)
{
    AnimationCurve c = MakeCurve(kScriptWrapClampForever, kScriptWrapClampForever);
    // For Evaluate, the last key's own time already counts as past the end. The cached constant
    // runs from 2 to infinity, so it also covers the query at 100.
    EXPECT_EQ(c.Evaluate(2.0f), 4.0f);
    EXPECT_EQ(c.GetEvaluationCache().time, 2.0f);
    EXPECT_EQ(c.GetEvaluationCache().timeEnd, kInf);
    EXPECT_EQ(c.Evaluate(100.0f), 4.0f);

    // The clamped form answers at the last key from the zero-width last segment.
    EXPECT_FLOAT_EQ(c.EvaluateClamped(2.0f), 4.0f);
    EXPECT_EQ(c.GetClampCache().time, 2.0f);
    EXPECT_EQ(c.GetClampCache().timeEnd, 2.0f);
    // Time 5 lies outside the zero-width entry, so the entry is replaced by the endless constant.
    EXPECT_EQ(c.EvaluateClamped(5.0f), 4.0f);
    EXPECT_EQ(c.GetClampCache().timeEnd, kInf);
}

TEST(AnimationCurveTest, PreClampCachesAThousandUnitConstant)
{
    AnimationCurve c = MakeCurve(kScriptWrapClampForever, kScriptWrapClampForever);
    EXPECT_EQ(c.Evaluate(-5.0f), 0.0f);
    // The constant is cached from 1000 units before the queried time up to the first key: -5 -
    // 1000 = -1005. A query at -2000 falls outside that span and moves the start to -3000.
    EXPECT_EQ(c.GetEvaluationCache().time, -1005.0f);
    EXPECT_EQ(c.GetEvaluationCache().timeEnd, 0.0f);
    EXPECT_EQ(c.Evaluate(-2000.0f), 0.0f);
    EXPECT_EQ(c.GetEvaluationCache().time, -3000.0f);

    EXPECT_EQ(c.EvaluateClamped(-5.0f), 0.0f);
    EXPECT_EQ(c.GetClampCache().time, -1005.0f);
}

TEST(AnimationCurveTest, RepeatCachesInUnwrappedTime)
{
    AnimationCurve c = MakeCurve(kScriptWrapLoop, kScriptWrapLoop);
    const float inside = c.EvaluateUncached(1.0f);
    // The range is 2 long, so 5 wraps to 1. The segment is cached shifted by the same 4 units, as
    // 4 to 6, which lets 5.5 hit it without wrapping again.
    EXPECT_FLOAT_EQ(c.Evaluate(5.0f), inside);
    EXPECT_EQ(c.GetEvaluationCache().time, 4.0f);
    EXPECT_EQ(c.GetEvaluationCache().timeEnd, 6.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(5.5f), c.EvaluateUncached(1.5f));
    // Before the first key as well.
    EXPECT_FLOAT_EQ(c.Evaluate(-1.5f), c.EvaluateUncached(0.5f));
    // -1.5 wraps to 0.5, a shift of -2, so the cached span starts at -2.
    EXPECT_EQ(c.GetEvaluationCache().time, -2.0f);
    EXPECT_FLOAT_EQ(c.WrapIntoRange(5.0f), 1.0f);
    EXPECT_FLOAT_EQ(c.WrapIntoRange(-1.5f), 0.5f);
}

TEST(AnimationCurveTest, PingPongMirrorsAndCachesNothing)
{
    AnimationCurve c = MakeCurve(kScriptWrapPingPong, kScriptWrapPingPong);
    const float atOne = c.EvaluateUncached(1.0f);
    // The pattern repeats every 4 units, forwards then mirrored. 3 folds back to 4 - 3 = 1, 5 is 1
    // in the next period, and -1 mirrors around the first key.
    for (float t : {3.0f, 5.0f, -1.0f})
    {
        EXPECT_FLOAT_EQ(c.WrapIntoRange(t), 1.0f) << t;
        EXPECT_FLOAT_EQ(c.Evaluate(t), atOne) << t;
        // An infinite time shows that the cache was left empty.
        EXPECT_EQ(c.GetEvaluationCache().time, kInf) << t;
    }
    EXPECT_FLOAT_EQ(c.WrapIntoRange(3.5f), 0.5f);
}

TEST(AnimationCurveTest, UnknownStoredWrapCodeRepeatsUncached)
{
    AnimationCurve c = MakeCurve(kScriptWrapClampForever, kScriptWrapClampForever);
    // A code outside 0-2 as a file could hold it.
    TransferTest::Writer w;
    c.Transfer(w);
    std::vector<uint8_t> bytes = w.bytes;
    const int32_t bad = 7;
    // The post-wrap code is the last four bytes written, so overwriting them changes nothing else.
    std::memcpy(&bytes[bytes.size() - 4], &bad, 4);
    AnimationCurve read;
    TransferTest::Reader r(bytes);
    read.Transfer(r);
    // The getter reports the stray code as clamp, yet evaluation repeats: 5 wraps to 1, as in loop
    // mode, but without filling the cache.
    EXPECT_EQ(read.GetPostWrapMode(), kScriptWrapClampForever);
    EXPECT_FLOAT_EQ(read.Evaluate(5.0f), read.EvaluateUncached(1.0f));
    EXPECT_EQ(read.GetEvaluationCache().time, kInf);
}

TEST(AnimationCurveTest, SteppedSegmentHoldsTheLeftValue)
{
    AnimationCurve c;
    // The infinite out-slope steps the first segment from its left key.
    c.AddKey(CurveKey(0.0f, 1.0f, 0.0f, kInf));
    c.AddKey(CurveKey(1.0f, 5.0f));
    c.AddKey(CurveKey(2.0f, 3.0f, kInf, 0.0f));
    for (float t : {0.0f, 0.5f, 0.999f})
    {
        EXPECT_EQ(c.Evaluate(t), 1.0f) << t;
        EXPECT_EQ(c.EvaluateUncached(t), 1.0f) << t;
    }
    // A key's own time belongs to the segment on its right, so the step ends exactly here.
    EXPECT_FLOAT_EQ(c.Evaluate(1.0f), 5.0f);
    // Stepped by the right key's in-slope.
    EXPECT_EQ(c.Evaluate(1.5f), 5.0f);
    EXPECT_EQ(c.EvaluateUncached(1.99f), 5.0f);
    // Minus infinity is an ordinary (if extreme) slope, not a step.
    AnimationCurve neg;
    neg.AddKey(CurveKey(0.0f, 1.0f, 0.0f, -kInf));
    neg.AddKey(CurveKey(1.0f, 5.0f));
    // Only checks that the left value is not held. The actual result is left open.
    EXPECT_NE(neg.EvaluateUncached(0.5f), 1.0f);
}

TEST(AnimationCurveTest, VectorCurvesStepPerComponentQuaternionsAsAWhole)
{
    Vector3Curve v;
    Vector3Curve::Keyframe a(0.0f, Vector3f(0, 0, 0)), b(1.0f, Vector3f(2, 2, 2));
    // Only y is stepped. It holds 0 while x and z reach 1, halfway between 0 and 2.
    a.outSlope = Vector3f(0, kInf, 0);
    v.AddKey(a);
    v.AddKey(b);
    const Vector3f mid = v.EvaluateClamped(0.5f);
    EXPECT_FLOAT_EQ(mid.x, 1.0f);
    EXPECT_EQ(mid.y, 0.0f);
    EXPECT_FLOAT_EQ(mid.z, 1.0f);

    AnimationCurveQuat q;
    AnimationCurveQuat::Keyframe qa(0.0f, Quaternionf(0, 0, 0, 1)), qb(1.0f, Quaternionf(0, 1, 0, 0));
    // One infinite component is enough to hold the whole quaternion at the left key.
    qa.outSlope = Quaternionf(0, 0, 0, kInf);
    q.AddKey(qa);
    q.AddKey(qb);
    EXPECT_EQ(q.EvaluateClamped(0.5f), Quaternionf(0, 0, 0, 1));
    // Without the step the components do move.
    qa.outSlope = Quaternionf(0, 0, 0, 0);
    AnimationCurveQuat smooth;
    smooth.AddKey(qa);
    smooth.AddKey(qb);
    // Each component is blended on its own, so y is halfway between 0 and 1. Normalising would
    // have given about 0.707.
    EXPECT_FLOAT_EQ(smooth.EvaluateClamped(0.5f).y, 0.5f);
    // Quaternion outside the range: the end values, not normalised.
    EXPECT_EQ(smooth.EvaluateClamped(3.0f), Quaternionf(0, 1, 0, 0));
}

TEST(AnimationCurveTest, SteppedValueAndTangentHelpers)
{
    Keyframe l = CurveKey(0.0f, 2.0f, 0.0f, kInf), r = CurveKey(1.0f, 5.0f);
    float value = 3.0f, tangent = 1.0f;
    // The passed-in 3 is overwritten with the left key's value, and the tangent below becomes
    // infinite.
    AnimationCurve::ApplySteppedValue(l, r, value);
    AnimationCurve::ApplySteppedTangent(l, r, tangent);
    EXPECT_EQ(value, 2.0f);
    EXPECT_EQ(tangent, kInf);

    AnimationCurveQuat::Keyframe ql(0.0f, Quaternionf(1, 2, 3, 4)), qr(1.0f, Quaternionf(0, 0, 0, 1));
    ql.outSlope = Quaternionf(0, 0, kInf, 0);
    Quaternionf qv(9, 9, 9, 9), qt(0, 0, 0, 0);
    AnimationCurveQuat::ApplySteppedValue(ql, qr, qv);
    AnimationCurveQuat::ApplySteppedTangent(ql, qr, qt);
    // Although only z is stepped, all four components of the value come from the left key. The
    // tangent is infinite in z alone.
    EXPECT_EQ(qv, Quaternionf(1, 2, 3, 4));
    EXPECT_EQ(qt, Quaternionf(0, 0, kInf, 0));
}

TEST(AnimationCurveTest, AddKeyKeepsTimesStrictlyIncreasing)
{
    AnimationCurve c;
    // The result is the index where the key landed: 2 goes in between 1 and 3 at index 1, and 0
    // goes to the front.
    EXPECT_EQ(c.AddKey(CurveKey(1.0f, 1.0f)), 0);
    EXPECT_EQ(c.AddKey(CurveKey(3.0f, 3.0f)), 1);
    EXPECT_EQ(c.AddKey(CurveKey(2.0f, 2.0f)), 1);
    EXPECT_EQ(c.AddKey(CurveKey(0.0f, 0.0f)), 0);
    // Fills both caches first, so that the reset checked below can be seen.
    c.Evaluate(1.5f);
    c.EvaluateClamped(1.5f);
    // The time is taken, so the key is refused with -1 and the old value 2 stays.
    EXPECT_EQ(c.AddKey(CurveKey(2.0f, 9.0f)), -1);
    ASSERT_EQ(c.GetKeyCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c.GetKey(i).value, float(i));
    // The refused key still reset both caches.
    EXPECT_EQ(c.GetEvaluationCache().time, kInf);
    EXPECT_EQ(c.GetClampCache().time, kInf);
}

TEST(AnimationCurveTest, RemoveKeyRange)
{
    AnimationCurve c;
    for (int i = 0; i < 5; ++i)
        c.AddKey(CurveKey(float(i), float(i * 10)));
    // The end index is exclusive: keys 1 and 2 go, and the key with value 30 moves to index 1. The
    // result is the number of keys left.
    EXPECT_EQ(c.RemoveKeyRange(1, 3), 3);
    EXPECT_EQ(c.GetKey(0).value, 0.0f);
    EXPECT_EQ(c.GetKey(1).value, 30.0f);
    EXPECT_EQ(c.GetKey(2).value, 40.0f);
    // A range outside the curve is refused and removes nothing.
    EXPECT_EQ(c.RemoveKeyRange(2, 9), 3);
    EXPECT_EQ(c.RemoveKeyRange(-1, 1), 3);
}

TEST(AnimationCurveTest, ScaleTimeAxisKeepsTheShape)
{
    AnimationCurve c;
    c.AddKey(CurveKey(0.0f, 0.0f, 2.0f, 2.0f));
    c.AddKey(CurveKey(1.0f, 1.0f, -1.0f, -1.0f));
    const float before = c.Evaluate(0.3f);
    // Times are multiplied by 4 and slopes divided by 4, so slope 2 becomes 0.5 and the value once
    // at 0.3 is now found at 1.2.
    c.ScaleTimeAxis(4.0f);
    EXPECT_EQ(c.GetKey(1).time, 4.0f);
    EXPECT_EQ(c.GetKey(0).outSlope, 0.5f);
    EXPECT_FLOAT_EQ(c.Evaluate(1.2f), before);
}

TEST(AnimationCurveTest, ScaleTimeAxisRefusesFactorsThatBreakTheCurve)
{
    // Zero, NaN, infinite and negative factors; one so small that a slope
    // overflows to +infinity (which would read as a stepped key); one so
    // large that a time overflows; and one that folds the key times together.
    const float bad[] = {0.0f,
                         std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -1.0f,
                         -0.5f,
                         1e-39f,
                         1e38f,
                         1e-45f};
    // Two of the limits in numbers: slope 2 / 1e-39 is 2e39, and time 100 * 1e38 is 1e40, both
    // above the largest float of about 3.4e38.
    for (float factor : bad)
    {
        AnimationCurve c;
        c.AddKey(CurveKey(0.0f, 0.0f, 2.0f, 2.0f));
        c.AddKey(CurveKey(1.0f, 1.0f, -1.0f, -1.0f));
        // The late key is what makes the factor 1e38 overflow, since a key at time 1 would still
        // scale to a finite time.
        c.AddKey(CurveKey(100.0f, 3.0f, 0.0f, 0.0f));
        const float before = c.Evaluate(0.3f);
        ::testing::internal::CaptureStdout();
        c.ScaleTimeAxis(factor);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("AnimationCurve: time axis scale must be positive"), std::string::npos) << factor;
        // A refusal must leave times, slopes and values exactly as they were, not partly scaled.
        EXPECT_EQ(c.GetKey(1).time, 1.0f) << factor;
        EXPECT_EQ(c.GetKey(0).outSlope, 2.0f) << factor;
        EXPECT_FLOAT_EQ(c.Evaluate(0.3f), before) << factor;
    }
    // A stepped key stays stepped under an accepted factor.
    AnimationCurve stepped;
    stepped.AddKey(CurveKey(0.0f, 0.0f, 0.0f, std::numeric_limits<float>::infinity()));
    stepped.AddKey(CurveKey(1.0f, 1.0f, 0.0f, 0.0f));
    // Infinity divided by 0.25 is still infinity. The segment now ends at 0.25, so the query at
    // 0.2 is inside it and holds the left value.
    stepped.ScaleTimeAxis(0.25f);
    EXPECT_EQ(stepped.GetKey(1).time, 0.25f);
    EXPECT_EQ(stepped.GetKey(0).outSlope, std::numeric_limits<float>::infinity());
    EXPECT_EQ(stepped.Evaluate(0.2f), 0.0f);
}

TEST(AnimationCurveTest, RepeatOverKeysSharingOneTimeIsNotNaN)
{
    // Keys with equal times cannot be added, but a file can hold them.
    AnimationCurve c;
    c.GetKeys().push_back(CurveKey(1.0f, 2.0f));
    c.GetKeys().push_back(CurveKey(1.0f, 6.0f));
    // Pushing straight into the key container bypasses AddKey and the cache reset it performs.
    c.ResetCaches();
    c.SetPreWrapMode(kScriptWrapLoop);
    c.SetPostWrapMode(kScriptWrapPingPong);
    // The range has zero length, so wrapping by its length would divide by zero. Times before, on
    // and after the keys must all map to the shared time 1.
    for (float t : {-3.0f, 0.5f, 1.0f, 4.0f})
    {
        EXPECT_FALSE(std::isnan(c.Evaluate(t))) << t;
        EXPECT_FALSE(std::isnan(c.EvaluateUncached(t))) << t;
        EXPECT_EQ(c.WrapIntoRange(t), 1.0f) << t;
    }
}

TEST(AnimationCurveTest, SegmentIndexAtAndNear)
{
    AnimationCurve c;
    for (int i = 0; i < 3; ++i)
        c.AddKey(CurveKey(float(i), 0.0f));
    // Both ends of the curve are outside and give -1. An inner key's time belongs to the segment
    // on its left, so 1.0 gives 0.
    const struct
    {
        float t;
        int index;
    } at[] = {{0.0f, -1}, {0.5f, 0}, {1.0f, 0}, {1.5f, 1}, {2.0f, -1}};
    for (const auto& c2 : at)
        EXPECT_EQ(c.SegmentIndexAt(c2.t), c2.index) << c2.t;
    EXPECT_EQ(AnimationCurve().SegmentIndexAt(0.0f), -1);

    AnimationCurve many;
    for (int i = 0; i < 10; ++i)
        many.AddKey(CurveKey(float(i), 0.0f));
    // Probes forwards and backwards from the hint, clamps to [0, n - 2].
    EXPECT_EQ(many.SegmentIndexNear(2, 3.5f), 3);
    EXPECT_EQ(many.SegmentIndexNear(5, 3.5f), 3);
    // A hint of -1 is accepted and still leads to the right segment. With 10 keys the last segment
    // is 8, which is where time 100 ends up.
    EXPECT_EQ(many.SegmentIndexNear(-1, 7.5f), 7);
    EXPECT_EQ(many.SegmentIndexNear(0, 100.0f), 8);
    EXPECT_EQ(many.SegmentIndexNear(9, -4.0f), 0);
}

TEST(AnimationCurveTest, LocateSegmentUsesTheHintAndZeroWidthAtTheEnd)
{
    AnimationCurve c;
    for (int i = 0; i < 10; ++i)
        c.AddKey(CurveKey(float(i), 0.0f));
    AnimationCurve::Cache cache;
    int l, r;
    // The hint is behind the target here and ahead of it in the next lookup, so the search has to
    // work in both directions.
    cache.index = 3;
    c.LocateSegment(cache, 5.5f, &l, &r);
    EXPECT_EQ(l, 5);
    EXPECT_EQ(r, 6);
    c.LocateSegment(cache, 1.5f, &l, &r);
    EXPECT_EQ(l, 1);
    EXPECT_EQ(r, 2);
    cache.index = 0;
    c.LocateSegment(cache, 8.5f, &l, &r);
    EXPECT_EQ(l, 8);
    EXPECT_EQ(r, 9);
    // At the last key both indices are the same. This is the zero-width segment that
    // EvaluateClamped caches when asked for the last key's time.
    c.LocateSegment(cache, 9.0f, &l, &r);
    EXPECT_EQ(l, 9);
    EXPECT_EQ(r, 9);
}

TEST(AnimationCurveTest, WrapModeCodes)
{
    AnimationCurve c;
    // Script codes 2 and 4 are stored as 1 and 0, and the others tried here are stored as 2. Since
    // 2 reads back as 8, the inputs 0, 1 and -5 do not come back as they were set.
    const struct
    {
        int script;
        int stored;
        int reported;
    } cases[] = {{2, 1, 2}, {4, 0, 4}, {0, 2, 8}, {1, 2, 8}, {8, 2, 8}, {-5, 2, 8}};
    for (const auto& w : cases)
    {
        c.SetPreWrapMode(w.script);
        c.SetPostWrapMode(w.script);
        EXPECT_EQ(c.GetPreInfinityInternal(), w.stored) << w.script;
        EXPECT_EQ(c.GetPostInfinityInternal(), w.stored) << w.script;
        EXPECT_EQ(c.GetPreWrapMode(), w.reported) << w.script;
        EXPECT_EQ(c.GetPostWrapMode(), w.reported) << w.script;
    }
}

TEST(AnimationCurveTest, PersistentFieldsAndReadResetsCaches)
{
    AnimationCurve c = MakeCurve(kScriptWrapLoop, kScriptWrapPingPong);
    TransferTest::Recorder rec;
    rec.Transfer(c, "m_Curve");
    EXPECT_EQ(rec.fields[0].type, "AnimationCurve");
    EXPECT_EQ(rec.NamesAtDepth(1), (std::vector<std::string>{"m_Curve", "m_PreInfinity", "m_PostInfinity"}));
    EXPECT_EQ(rec.NamesAtDepth(3), (std::vector<std::string>{"time", "value", "inSlope", "outSlope"}));
    EXPECT_EQ(rec.fields[2].type, "Keyframe");

    TransferTest::Writer w;
    c.Transfer(w);
    // A 4-byte key count, two keys of four floats each, and two 4-byte wrap codes make 4 + 32 + 8
    // = 44 bytes. The codes therefore start at offsets 36 and 40.
    EXPECT_EQ(w.bytes.size(), 4u + 2 * 16u + 8u);
    // Internal codes are stored: repeat 1, ping-pong 0.
    int32_t pre, post;
    std::memcpy(&pre, &w.bytes[36], 4);
    std::memcpy(&post, &w.bytes[40], 4);
    EXPECT_EQ(pre, 1);
    EXPECT_EQ(post, 0);

    AnimationCurve other;
    // Keys at a constant 100 and a filled cache set the trap. If the cached segment survived the
    // read, the evaluation at 1 would still give 100 rather than 1.5.
    other.AddKey(CurveKey(0.0f, 100.0f));
    other.AddKey(CurveKey(10.0f, 100.0f));
    other.Evaluate(5.0f);
    TransferTest::Reader r(w.bytes);
    other.Transfer(r);
    EXPECT_EQ(other.GetEvaluationCache().time, kInf);
    EXPECT_FLOAT_EQ(other.Evaluate(1.0f), c.EvaluateUncached(1.0f));
}
