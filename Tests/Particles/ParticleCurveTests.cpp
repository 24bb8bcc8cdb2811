/*
 * Checks the particle curve evaluator, its random numbers and its colour blending against values
 * worked out by hand or by a slower independent route. Two helpers build the input curves, one
 * with flat keys and one with a straight line. Where a test calls SetState, the curves and scalar
 * are already in place, and the evaluations follow. Curves that fit the two-segment form and
 * curves that do not are held to the same results, so the fast path may not drift from the general
 * one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleRandom.h"

namespace
{
// Every key is flat, so the curve eases between neighbours and never overshoots them. Its extremes
// therefore lie on keys, and the mean over a segment is the average of its two end values; the
// range and integral tests rely on both.
AnimationCurve ParticleCurveTestCurve(std::initializer_list<std::pair<float, float>> keys)
{
    AnimationCurve c;
    c.GetKeys().clear();
    for (const auto& k : keys)
    {
        Keyframe f(k.first, k.second);
        f.inSlope = f.outSlope = 0.0f;
        c.GetKeys().push_back(f);
    }
    return c;
}

// Over a span of 1, giving both ends the slope to - from reduces the cubic to a straight line: 0
// to 2 has slope 2 and passes 0.5 at 0.25.
AnimationCurve ParticleCurveTestLinear(float from, float to)
{
    AnimationCurve c;
    Keyframe a(0.0f, from), b(1.0f, to);
    a.inSlope = a.outSlope = b.inSlope = b.outSlope = to - from;
    c.GetKeys().push_back(a);
    c.GetKeys().push_back(b);
    return c;
}
} // namespace

TEST(ParticleRandomTest, TheClosedFormEqualsTheSeededGeneratorAndStaysBelowOne)
{
    for (uint32_t seed : {0u, 1u, 7u, 4920u, 0xFFFFFFFFu})
        for (uint32_t offset : {0u, 0x96AA4DE3u, 0x13740583u})
        {
            ParticleRand r;
            // The sum wraps modulo 2^32, so seed 0xFFFFFFFF with offset 0x96AA4DE3 seeds the
            // generator with 0x96AA4DE2; the closed form has to wrap the same way.
            r.Seed(seed + offset);
            EXPECT_EQ(r.Get(), RandomBitsFromSeed(seed, offset)) << seed << " " << offset;
            EXPECT_EQ(RandomFromSeed(seed, offset), RandomFromSeed(seed, offset));
        }
    // The largest 23-bit value stays below 1; the float just above 2^-23
    // would round the same product up to exactly 1.
    EXPECT_LT(ParticleRandomToFloat(0x7FFFFFu), 1.0f);
    // The exact product is 1 - 2^-46, much nearer to 1 than to the next float below it, 1 - 2^-24.
    EXPECT_EQ(float(0x7FFFFF) * 1.1920930376163597e-07f, 1.0f);
    // Seeding with 0 gives the documented start state.
    ParticleRand zero;
    zero.Seed(0);
    // Each word is the one before times 0x6C078965 plus 1, modulo 2^32: 0 gives 1, and 1 gives
    // 0x6C078966.
    EXPECT_EQ(zero.y, 1u);
    EXPECT_EQ(zero.z, 0x6C078966u);
    EXPECT_EQ(zero.w, 0x714ACB3Fu);
}

TEST(ParticleRandomTest, TheSeedCounterHandsOutConsecutiveValues)
{
    const uint32_t a = NextParticleSeed();
    const uint32_t b = NextParticleSeed();
    EXPECT_EQ(b, a + 1);
    // A lower bound only, since seeds drawn earlier in the same process have already moved the
    // counter on.
    EXPECT_GE(a, 4920u);
}

TEST(MinMaxCurveTest, StatesEvaluateAsDocumented)
{
    MinMaxCurve def;
    EXPECT_TRUE(def.IsTwoSegmentReady());
    for (float t : {0.0f, 0.3f, 1.0f})
        for (float r : {0.0f, 0.5f, 0.99f})
            EXPECT_FLOAT_EQ(def.Evaluate(t, r), 1.0f);

    MinMaxCurve constants;
    constants.minCurve = ParticleCurveTestCurve({{0, 1}, {1, 1}});
    constants.maxCurve = ParticleCurveTestCurve({{0, 3}, {1, 3}});
    constants.scalar = 2.0f;
    constants.SetState(MinMaxCurve::kRandomConstants);
    for (float t : {0.0f, 0.7f})
    {
        // The random number blends from the minimum to the maximum before scaling: at 0.5 that is
        // 2 * (1 + (3 - 1) * 0.5) = 4.
        EXPECT_FLOAT_EQ(constants.Evaluate(t, 0.0f), 2.0f);
        EXPECT_FLOAT_EQ(constants.Evaluate(t, 1.0f), 6.0f);
        EXPECT_FLOAT_EQ(constants.Evaluate(t, 0.5f), 4.0f);
    }

    MinMaxCurve curve;
    curve.maxCurve = ParticleCurveTestLinear(0.0f, 2.0f);
    curve.SetState(MinMaxCurve::kCurve);
    EXPECT_NEAR(curve.Evaluate(0.25f, 0.0f), 0.5f, 1e-5f);
    // With a single curve the random argument must have no effect.
    EXPECT_FLOAT_EQ(curve.Evaluate(0.25f, 0.0f), curve.Evaluate(0.25f, 0.9f));
}

TEST(MinMaxCurveTest, CurvesTheFastFormCannotHoldEvaluateThroughTheCurveWithTheSameValues)
{
    struct Case
    {
        AnimationCurve curve;
        bool ready;
        const char* what;
    };
    const Case cases[] = {
        {ParticleCurveTestCurve({{0, 1}, {0.3f, 2}, {0.6f, 0}, {1, 1}}), false, "four keys"},
        {ParticleCurveTestCurve({{0, 1}, {0.99f, 3}}), false, "last key before 1"},
        {ParticleCurveTestCurve({{0, 1}, {0.3f, 2}, {1, 0}}), true, "three keys"},
    };
    for (const Case& c : cases)
    {
        // The scalar stays at its default, so the results compare directly with the unscaled
        // curve.
        MinMaxCurve m;
        m.maxCurve = c.curve;
        m.SetState(MinMaxCurve::kCurve);
        EXPECT_EQ(m.IsTwoSegmentReady(), c.ready) << c.what;
        for (float t : {0.0f, 0.1f, 0.3f, 0.5f, 0.9f})
            EXPECT_NEAR(m.Evaluate(t, 0.5f), c.curve.EvaluateUncached(t), 1e-4f) << c.what << " t=" << t;
    }
    // Three keys at 0, 0.3 and 1: 0.3 is still in the first segment.
    TwoSegmentCurve two;
    ASSERT_TRUE(two.Build(ParticleCurveTestCurve({{0, 1}, {0.3f, 2}, {1, 0}}), 1.0f));
    EXPECT_FLOAT_EQ(two.splitTime, 0.3f);
    EXPECT_NEAR(two.Evaluate(0.3f), 2.0f, 1e-5f);
    // The second segment's cubic takes time measured from the split, not from 0, with the highest
    // power's coefficient first.
    const float u = 0.31f - 0.3f;
    const float* s1 = two.segment1;
    EXPECT_FLOAT_EQ(two.Evaluate(0.31f), ((s1[0] * u + s1[1]) * u + s1[2]) * u + s1[3]);
}

TEST(MinMaxCurveTest, RangesAndIntegralsFollowTheCurves)
{
    MinMaxCurve bump;
    bump.maxCurve = ParticleCurveTestCurve({{0, 0}, {0.5f, 4}, {1, 0}});
    bump.SetState(MinMaxCurve::kCurve);
    float lo, hi;
    bump.GetRange(lo, hi);
    EXPECT_FLOAT_EQ(lo, 0.0f);
    EXPECT_FLOAT_EQ(hi, 4.0f);

    // A linear ramp 0..2: the integral at a is a^2, the double integral a^3/3.
    MinMaxCurve ramp;
    ramp.maxCurve = ParticleCurveTestLinear(0.0f, 2.0f);
    ramp.SetState(MinMaxCurve::kCurve);
    for (float a : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        EXPECT_NEAR(ramp.Integral(a, 0.0f), a * a, 1e-5f);
        EXPECT_NEAR(ramp.DoubleIntegral(a, 0.0f), a * a * a / 3.0f, 1e-5f);
    }
    // The running integral a^2 climbs from 0 to 1 over the unit interval.
    ramp.GetIntegralRange(lo, hi);
    EXPECT_NEAR(lo, 0.0f, 1e-6f);
    EXPECT_NEAR(hi, 1.0f, 1e-5f);
    // A constant falls back to scalar × a.
    MinMaxCurve constant;
    constant.SetScalar(3.0f);
    EXPECT_FLOAT_EQ(constant.Integral(0.5f, 0.0f), 1.5f);

    // The cubic solver finds all three roots of (t-1)(t-2)(t-3).
    double roots[3];
    ASSERT_EQ(SolveCubic(1, -6, 11, -6, roots), 3);
    // Sorted so that the test does not depend on the order in which the solver returns the roots.
    std::sort(roots, roots + 3);
    EXPECT_NEAR(roots[0], 1.0, 1e-6);
    EXPECT_NEAR(roots[1], 2.0, 1e-6);
    EXPECT_NEAR(roots[2], 3.0, 1e-6);
}

TEST(MinMaxCurveTest, TwoSegmentIntegralsMatchTheCurveAcrossTheSplit)
{
    // Integrals of the curve's own evaluation by Simpson's rule: the
    // integral to a, and the double integral as the integral of (a - u) f(u).
    auto simpson = [](const MinMaxCurve& c, float a, float r, bool twice)
    {
        // Simpson's rule needs an even number of steps, for weights 1, 4, 2, ..., 4, 1.
        const int n = 2000;
        const double h = double(a) / n;
        double sum = 0.0;
        for (int i = 0; i <= n; ++i)
        {
            const double u = i * h;
            const double w = (i == 0 || i == n) ? 1.0 : (i % 2 ? 4.0 : 2.0);
            // The weight (a - u) comes from swapping the order of integration: a value at u counts
            // in every running integral from u up to a.
            sum += w * (twice ? (a - u) : 1.0) * c.Evaluate(float(u), r);
        }
        return sum * h / 3.0;
    };
    MinMaxCurve split;
    split.maxCurve = ParticleCurveTestCurve({{0, 0}, {0.3f, 1}, {1, 0.5f}});
    split.minCurve = ParticleCurveTestLinear(-1.0f, 1.0f);
    split.SetScalar(2.0f);
    split.SetState(MinMaxCurve::kRandomCurves);
    ASSERT_TRUE(split.IsTwoSegmentReady());
    // A four-key curve takes the piecewise form; its integrals must agree too.
    MinMaxCurve general;
    general.maxCurve = ParticleCurveTestCurve({{0, 0}, {0.3f, 1}, {0.6f, -1}, {1, 0.5f}});
    general.SetState(MinMaxCurve::kCurve);
    ASSERT_FALSE(general.IsTwoSegmentReady());
    // Points before, on and just past the split at 0.3, where an error in joining the segments
    // would show.
    for (float a : {0.0f, 0.2f, 0.3f, 0.31f, 0.75f, 1.0f})
        for (float r : {0.0f, 0.4f, 1.0f})
        {
            EXPECT_NEAR(split.Integral(a, r), simpson(split, a, r, false), 1e-5) << a << " " << r;
            EXPECT_NEAR(split.DoubleIntegral(a, r), simpson(split, a, r, true), 1e-5) << a << " " << r;
            EXPECT_NEAR(general.Integral(a, r), simpson(general, a, r, false), 1e-5) << a;
            EXPECT_NEAR(general.DoubleIntegral(a, r), simpson(general, a, r, true), 1e-5) << a;
        }
    // The closed form itself: the bump's integral at the split and at 1.
    const TwoSegmentCurve& fast = split.fastCurves[0];
    // The scalar 2 is already in the fast form. The first segment averages 0.5 over 0.3, giving
    // 0.15; the second averages 0.75 over 0.7, so the total at 1 is 2 * 0.675 = 1.35.
    EXPECT_NEAR(fast.Integral(0.3f), 2.0f * 0.15f, 1e-6f);
    EXPECT_NEAR(fast.Integral(1.0f), 2.0f * (0.15f + 0.7f * 0.75f), 1e-6f);
}

TEST(MinMaxGradientTest, RandomColoursBlendPerChannel)
{
    MinMaxGradient g;
    g.minColor = ColorRGBA32(0, 0, 0, 0);
    g.maxColor = ColorRGBA32(255, 255, 255, 255);
    g.minMaxState = MinMaxGradient::kRandomColors;
    EXPECT_EQ(g.Evaluate(0.5f, 0).GetUInt32(), 0u);
    // The largest random byte stops one short of the maximum colour, as 255 * 255 / 256 rounds
    // down to 254.
    EXPECT_EQ(g.Evaluate(0.5f, 255), ColorRGBA32(254, 254, 254, 254));
    g.minMaxState = MinMaxGradient::kColor;
    // The single-colour state returns maxColor exactly, even for the random value 0 that gave
    // minColor above.
    EXPECT_EQ(g.Evaluate(0.5f, 0), g.maxColor);
    // Tinting by (128, 128, 128, 255): 200 becomes 100, 255 keeps a.
    EXPECT_EQ(TintColor(ColorRGBA32(200, 200, 200, 255), ColorRGBA32(128, 128, 128, 255)),
              ColorRGBA32(100, 100, 100, 255));
}
