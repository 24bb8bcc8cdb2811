/*
 * Evaluates values given as constants, curves or random blends, and supplies their ranges,
 * integrals and double integrals. Curves of up to three suitable keys are cached as two cubics
 * with the scalar multiplied in; other curves are evaluated directly, and for integrals are turned
 * into a piecewise form of up to eight segments on each call. Ranges come from the roots of
 * derivatives, with SolveCubic finding where a curve crosses zero and its integral therefore
 * turns. The cache depends on the curves, the scalar and the state, so it has to be rebuilt after
 * a change to any of them.
 */
#include "Runtime/Particles/MinMaxCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Two keys with zero slopes make the curve flat at value over [0, 1], and their times let
// TwoSegmentCurve accept it.
void MinMaxCurveDefaultKeys(AnimationCurve& curve, float value)
{
    curve.GetKeys().clear();
    Keyframe a(0.0f, value);
    Keyframe b(1.0f, value);
    a.inSlope = a.outSlope = b.inSlope = b.outSlope = 0.0f;
    curve.GetKeys().push_back(a);
    curve.GetKeys().push_back(b);
}

// The cubic of the Hermite segment from key i to key i + 1, t counted from
// key i, as the curve itself evaluates it.
void MinMaxCurveHermite(const AnimationCurve& curve, int i, float out[4])
{
    AnimationCurve::Cache segment;
    curve.FillSegmentCache(segment, i, i + 1, 0.0f);
    std::copy(segment.coeff, segment.coeff + 4, out);
}

// Infinite and NaN values are ignored, since one of them would spoil the range for good.
void MinMaxCurveWiden(float v, float& low, float& high)
{
    if (!std::isfinite(v))
        return;
    low = std::min(low, v);
    high = std::max(high, v);
}

// Extremes of a curve's values: every key, and the derivative's roots
// inside each segment.
void MinMaxCurveValueExtremes(const AnimationCurve& curve, float& low, float& high)
{
    const int n = curve.GetKeyCount();
    // An empty curve counts as the constant 0.
    if (n == 0)
        MinMaxCurveWiden(0.0f, low, high);
    for (int i = 0; i < n; ++i)
        MinMaxCurveWiden(curve.GetKey(i).value, low, high);
    for (int i = 0; i + 1 < n; ++i)
    {
        float c[4];
        MinMaxCurveHermite(curve, i, c);
        const float length = curve.GetKey(i + 1).time - curve.GetKey(i).time;
        // The derivative of the segment is a3 t^2 + b2 t + c[2]. For coefficients (0, -4, 4, 0) a3
        // is 0 and b2 is -8, so the single root is 0.5, where the value is 1.
        const float a3 = 3.0f * c[0], b2 = 2.0f * c[1];
        float roots[2];
        int count = 0;
        // Too small a leading term would blow up the quadratic formula, so the derivative is
        // treated as linear. If b2 is tiny as well, the keys alone give the extremes.
        if (std::fabs(a3) < 1e-5f)
        {
            if (std::fabs(b2) > 1e-5f)
                roots[count++] = -c[2] / b2;
        }
        else
        {
            const float disc = b2 * b2 - 4.0f * a3 * c[2];
            if (disc >= 0.0f)
            {
                roots[count++] = (std::sqrt(disc) - b2) / (2.0f * a3);
                roots[count++] = (-std::sqrt(disc) - b2) / (2.0f * a3);
            }
        }
        // Roots count from the segment's first key, and those outside the segment belong to no
        // part of the curve.
        for (int r = 0; r < count; ++r)
            if (roots[r] >= 0.0f && roots[r] < length)
                MinMaxCurveWiden(((c[0] * roots[r] + c[1]) * roots[r] + c[2]) * roots[r] + c[3], low, high);
    }
}

// Integral of the cubic from 0 to t, with t counted from the segment's start.
double MinMaxCurvePolyIntegral(const float c[4], double t)
{
    return t * (((c[0] / 4.0 * t + c[1] / 3.0) * t + c[2] / 2.0) * t + c[3]);
}
// Integrating twice turns t^3 into t^5 / 20, t^2 into t^4 / 12, t into t^3 / 6 and 1 into t^2 / 2,
// hence the divisors.
double MinMaxCurvePolyDoubleIntegral(const float c[4], double t)
{
    return t * t * (((c[0] / 20.0 * t + c[1] / 12.0) * t + c[2] / 6.0) * t + c[3] / 2.0);
}
} // namespace

// The counter starts at a fixed value, so the first seed is 4920 and the same sequence comes back
// in each run.
uint32_t NextParticleSeed()
{
    static uint32_t s_Counter = 4919;
    return ++s_Counter;
}

bool TwoSegmentCurve::Build(const AnimationCurve& curve, float scale)
{
    *this = TwoSegmentCurve();
    const int n = curve.GetKeyCount();
    if (n > 3)
        return false;
    // A single key is exempt from the end test because its curve is flat wherever the key lies. An
    // empty curve passes too and stays zero.
    if (n >= 2 && (std::fabs(curve.GetKey(0).time) > 1e-4f || std::fabs(curve.GetKey(n - 1).time - 1.0f) > 1e-4f))
        return false;
    if (n == 1)
        segment0[3] = segment1[3] = curve.GetKey(0).value;
    else if (n == 2)
    {
        MinMaxCurveHermite(curve, 0, segment0);
        std::copy(segment0, segment0 + 4, segment1);
    }
    else if (n == 3)
    {
        MinMaxCurveHermite(curve, 0, segment0);
        MinMaxCurveHermite(curve, 1, segment1);
        // The second cubic counts its time from the middle key, so the split has to be that key's
        // time.
        splitTime = curve.GetKey(1).time;
    }
    // The scale goes into the coefficients, so callers must not apply it again to results from
    // this form.
    for (int i = 0; i < 4; ++i)
    {
        segment0[i] *= scale;
        segment1[i] *= scale;
    }
    return true;
}

// Up to the split the second term is zero. With constants 2 and 4 split at 0.5, t = 0.75 gives 2 ×
// 0.5 + 4 × 0.25 = 2.
float TwoSegmentCurve::Integral(float t) const
{
    auto integral = [](const float* c, float u) { return u * (((c[0] / 4.0f * u + c[1] / 3.0f) * u + c[2] / 2.0f) * u + c[3]); };
    return integral(segment0, std::min(t, splitTime)) + integral(segment1, std::max(t - splitTime, 0.0f));
}

float TwoSegmentCurve::DoubleIntegral(float t) const
{
    auto twice = [](const float* c, float u)
    { return u * u * (((c[0] / 20.0f * u + c[1] / 12.0f) * u + c[2] / 6.0f) * u + c[3] / 2.0f); };
    const float T = splitTime;
    // The first integral at the split carries on as a constant past it and so adds atSplit × past
    // to the double integral. For constants 2 and 4, split 0.5 and t = 0.75 the sum is 0.25 +
    // 0.125 + 0.25 = 0.625.
    const float atSplit = T * (segment0[3] + T * (segment0[2] / 2.0f + T * (segment0[1] / 3.0f + T * segment0[0] / 4.0f)));
    const float past = std::max(t - T, 0.0f);
    return twice(segment0, std::min(t, T)) + twice(segment1, past) + atSplit * past;
}

bool CurveFitsPiecewise(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    // n keys span n - 1 segments, plus a flat one before a first key not at 0 and another after a
    // last key not at 1. Eight keys from 0 to 1 need 7 and fit; eight keys from 0.1 to 0.9 need 9
    // and do not.
    int segments = n;
    if (curve.GetKey(n - 1).time != 1.0f)
        ++segments;
    if (curve.GetKey(0).time == 0.0f)
        --segments;
    return segments < 9;
}

bool PiecewiseCubicCurve::Build(const AnimationCurve& curve, float scale)
{
    *this = PiecewiseCubicCurve();
    // On refusal count stays 0, and both integrals of the form then return 0.
    if (!CurveFitsPiecewise(curve))
        return false;
    const int n = curve.GetKeyCount();
    auto add = [this](const float c[4], float start, float end)
    {
        Segment& s = segments[count++];
        std::copy(c, c + 4, s.coeff);
        s.start = start;
        s.end = end;
    };
    if (n == 0)
    {
        const float zero[4] = {0, 0, 0, 0};
        add(zero, 0.0f, 1.01f);
    }
    else if (n == 1)
    {
        const float c[4] = {0, 0, 0, curve.GetKey(0).value};
        add(c, 0.0f, 1.01f);
    }
    else
    {
        if (curve.GetKey(0).time != 0.0f)
        {
            const float c[4] = {0, 0, 0, curve.GetKey(0).value};
            add(c, 0.0f, curve.GetKey(0).time);
        }
        for (int i = 0; i + 1 < n && count < kMaxSegments; ++i)
        {
            float c[4];
            MinMaxCurveHermite(curve, i, c);
            add(c, curve.GetKey(i).time, curve.GetKey(i + 1).time);
        }
        if (curve.GetKey(n - 1).time != 1.0f && count < kMaxSegments)
        {
            const float c[4] = {0, 0, 0, curve.GetKey(n - 1).value};
            add(c, curve.GetKey(n - 1).time, 1.01f);
        }
        // Segments exclude their end time, so the last one is stretched beyond 1 to contain t = 1
        // itself.
        segments[count - 1].end = 1.01f;
    }
    double integral = 0.0, doubleIntegral = 0.0;
    for (int i = 0; i < count; ++i)
    {
        Segment& s = segments[i];
        for (float& c : s.coeff)
            c *= scale;
        // The constants are stored before this segment's own share is added, so they hold the
        // values at its start. The double integral must be advanced first, as it needs the
        // integral from before this segment.
        s.integral = integral;
        s.doubleIntegral = doubleIntegral;
        const double length = double(s.end) - double(s.start);
        doubleIntegral += integral * length + MinMaxCurvePolyDoubleIntegral(s.coeff, length);
        integral += MinMaxCurvePolyIntegral(s.coeff, length);
    }
    return true;
}

double PiecewiseCubicCurve::Integral(float t) const
{
    // The last segment also takes times past its end, and a time before a segment's start is read
    // as the start.
    for (int i = 0; i < count; ++i)
        if (t < segments[i].end || i == count - 1)
        {
            const double u = std::max(0.0, double(t) - segments[i].start);
            return segments[i].integral + MinMaxCurvePolyIntegral(segments[i].coeff, u);
        }
    return 0.0;
}

double PiecewiseCubicCurve::DoubleIntegral(float t) const
{
    for (int i = 0; i < count; ++i)
        if (t < segments[i].end || i == count - 1)
        {
            const double u = std::max(0.0, double(t) - segments[i].start);
            // The area gathered before this segment keeps adding in proportion to u, on top of the
            // segment's own double integral.
            return segments[i].doubleIntegral + segments[i].integral * u +
                   MinMaxCurvePolyDoubleIntegral(segments[i].coeff, u);
        }
    return 0.0;
}

// Finds one real root in closed form, divides it out and solves the remaining quadratic. Equal
// roots may be reported more than once, and the order is not sorted. For t^3 - 6t^2 + 11t - 6, p
// is -1 and q is 0, the first root is 3, and t^2 - 3t + 2 then yields 2 and 1.
int SolveCubic(double a, double b, double c, double d, double roots[3])
{
    auto quadratic = [](double qa, double qb, double qc, double* out)
    {
        if (std::fabs(qa) < 1e-5)
        {
            if (std::fabs(qb) > 1e-5)
            {
                out[0] = -qc / qb;
                return 1;
            }
            return 0;
        }
        const double disc = qb * qb - 4.0 * qa * qc;
        if (disc < 0.0)
            return 0;
        out[0] = (std::sqrt(disc) - qb) / (2.0 * qa);
        out[1] = (-std::sqrt(disc) - qb) / (2.0 * qa);
        return 2;
    };
    // With a tiny leading term the division by a would swamp the other coefficients, so the
    // equation is solved as a quadratic, or as a linear one if b is tiny too.
    if (std::fabs(a) < 1e-4)
        return quadratic(b, c, d, roots);
    const double B = b / a, C = c / a, D = d / a;
    // Depressed cubic y^3 + p y + q with t = y - B/3.
    const double p = C - B * B / 3.0;
    const double q = 2.0 * B * B * B / 27.0 - B * C / 3.0 + D;
    const double disc = q * q / 4.0 + p * p * p / 27.0;
    double y;
    // A discriminant of zero or more allows Cardano's formula with real cube roots. A negative one
    // means three real roots, which need the cosine form; the clamp there stops rounding from
    // pushing acos out of its domain.
    if (disc >= 0.0)
        y = std::cbrt(-q / 2.0 + std::sqrt(disc)) + std::cbrt(-q / 2.0 - std::sqrt(disc));
    else
    {
        const double r = std::sqrt(-p * p * p / 27.0);
        const double phi = std::acos(std::max(-1.0, std::min(1.0, -q / (2.0 * r))));
        y = 2.0 * std::cbrt(r) * std::cos(phi / 3.0);
    }
    const double root = y - B / 3.0;
    roots[0] = root;
    // Divide (t - root) out: t^2 + (B + root) t + (C + root (B + root)).
    const double qb = B + root;
    const double qc = C + root * qb;
    return 1 + quadratic(1.0, qb, qc, roots + 1);
}

MinMaxCurve::MinMaxCurve()
{
    MinMaxCurveDefaultKeys(maxCurve, 1.0f);
    MinMaxCurveDefaultKeys(minCurve, 0.0f);
    RebuildFastCurves();
}

// Slot 0 holds the upper curve and slot 1 the lower. In the single-curve state both hold maxCurve,
// so the blend gives the same result for every r. The setters and reading call this themselves;
// code that edits the public curves or fields directly has to call it afterwards.
void MinMaxCurve::RebuildFastCurves()
{
    const bool a = fastCurves[0].Build(maxCurve, scalar);
    const bool b = fastCurves[1].Build(minMaxState == kCurve ? maxCurve : minCurve, scalar);
    twoSegmentReady = a && b;
}

// r = 0 gives the lower value and r = 1 the upper. Random constants are kept as the first key of
// each curve: with scalar 2, keys 0.25 and 1, and r = 0.5 the result is 0.25 + 1 = 1.25.
float MinMaxCurve::Evaluate(float t, float r) const
{
    switch (minMaxState)
    {
    case kRandomConstants:
    {
        const float lo = minCurve.GetKeyCount() ? minCurve.GetKey(0).value : 0.0f;
        const float hi = maxCurve.GetKeyCount() ? maxCurve.GetKey(0).value : 0.0f;
        return (1.0f - r) * (scalar * lo) + r * (scalar * hi);
    }
    case kConstant:
        return scalar;
    default:
        break;
    }
    if (twoSegmentReady)
        return (1.0f - r) * fastCurves[1].Evaluate(t) + r * fastCurves[0].Evaluate(t);
    // The cached cubics already contain the scalar, while the curves themselves do not, so it is
    // applied here.
    const float v = maxCurve.EvaluateUncached(t) * scalar;
    if (minMaxState == kRandomCurves)
        return r * v + (1.0f - r) * minCurve.EvaluateUncached(t) * scalar;
    return v;
}

void MinMaxCurve::GetRange(float& low, float& high) const
{
    low = std::numeric_limits<float>::infinity();
    high = -std::numeric_limits<float>::infinity();
    MinMaxCurveValueExtremes(maxCurve, low, high);
    if (minMaxState == kRandomCurves || minMaxState == kRandomConstants)
        MinMaxCurveValueExtremes(minCurve, low, high);
    low *= scalar;
    high *= scalar;
    // A negative scalar turns the range around: 0 to 1 with scalar -2 becomes 0 and -2 and is
    // swapped to -2 and 0.
    if (low > high)
        std::swap(low, high);
}

void MinMaxCurve::GetIntegralRange(float& low, float& high) const
{
    // The integral is 0 at t = 0, so 0 is part of each range.
    low = high = 0.0f;
    const AnimationCurve* curves[2] = {&maxCurve, &minCurve};
    const int used = (minMaxState == kRandomCurves || minMaxState == kRandomConstants) ? 2 : 1;
    for (int k = 0; k < used; ++k)
    {
        // The integral of a constant v is v × t, which is furthest from 0 at t = 1, where it
        // equals v.
        if (minMaxState == kConstant || minMaxState == kRandomConstants)
        {
            const float v = minMaxState == kConstant
                                ? scalar
                                : scalar * (curves[k]->GetKeyCount() ? curves[k]->GetKey(0).value : 0.0f);
            MinMaxCurveWiden(v, low, high);
            continue;
        }
        PiecewiseCubicCurve p;
        p.Build(*curves[k], scalar);
        for (int i = 0; i < p.count; ++i)
        {
            const PiecewiseCubicCurve::Segment& s = p.segments[i];
            const float end = std::min(s.end, 1.0f);
            if (s.start > 1.0f)
                break;
            MinMaxCurveWiden(float(p.Integral(end)), low, high);
            double roots[3];
            // The integral turns where the curve itself is zero, so the roots of the segment's
            // cubic are the candidates besides the segment ends. A line from 1 down to -1 crosses
            // zero at 0.5, where the integral peaks at 0.25.
            const int n = SolveCubic(s.coeff[0], s.coeff[1], s.coeff[2], s.coeff[3], roots);
            for (int r = 0; r < n; ++r)
            {
                const double t = s.start + roots[r];
                if (t >= s.start && t < end)
                    MinMaxCurveWiden(float(p.Integral(float(t))), low, high);
            }
        }
    }
}

// Takes the extremes of 20 samples, 0.05 apart, instead of solving for them. Trying r at 0 and 1
// is enough because the result is linear in r.
void MinMaxCurve::GetDoubleIntegralRange(float& low, float& high) const
{
    low = high = 0.0f;
    for (int i = 1; i <= 20; ++i)
    {
        const float t = float(i) * 0.05f;
        MinMaxCurveWiden(DoubleIntegral(t, 0.0f), low, high);
        if (minMaxState == kRandomCurves || minMaxState == kRandomConstants)
            MinMaxCurveWiden(DoubleIntegral(t, 1.0f), low, high);
    }
}

// minCurve matters only in the two random states, so otherwise its key count is ignored.
bool MinMaxCurve::CanUseAnalyticBounds() const
{
    if (!CurveFitsPiecewise(maxCurve))
        return false;
    return !(minMaxState == kRandomCurves || minMaxState == kRandomConstants) || CurveFitsPiecewise(minCurve);
}

// r does not vary with time, so blending the two integrals equals integrating the blend. Without
// the cached cubics the piecewise forms are built anew on each call, which makes that path much
// dearer.
float MinMaxCurve::Integral(float a, float r) const
{
    if (minMaxState == kConstant)
        return scalar * a;
    if (minMaxState == kRandomConstants)
        return Evaluate(0.0f, r) * a;
    if (twoSegmentReady)
        return (1.0f - r) * fastCurves[1].Integral(a) + r * fastCurves[0].Integral(a);
    PiecewiseCubicCurve hi;
    hi.Build(maxCurve, scalar);
    if (minMaxState == kCurve)
        return float(hi.Integral(a));
    PiecewiseCubicCurve lo;
    lo.Build(minCurve, scalar);
    return float((1.0 - r) * lo.Integral(a) + r * hi.Integral(a));
}

float MinMaxCurve::DoubleIntegral(float a, float r) const
{
    if (minMaxState == kConstant)
        return 0.5f * scalar * a * a;
    // A constant v integrated twice gives v × a^2 / 2.
    if (minMaxState == kRandomConstants)
        return 0.5f * Evaluate(0.0f, r) * a * a;
    if (twoSegmentReady)
        return (1.0f - r) * fastCurves[1].DoubleIntegral(a) + r * fastCurves[0].DoubleIntegral(a);
    PiecewiseCubicCurve hi;
    hi.Build(maxCurve, scalar);
    if (minMaxState == kCurve)
        return float(hi.DoubleIntegral(a));
    PiecewiseCubicCurve lo;
    lo.Build(minCurve, scalar);
    return float((1.0 - r) * lo.DoubleIntegral(a) + r * hi.DoubleIntegral(a));
}

MinMaxGradient::MinMaxGradient() {}

ColorRGBA32 BlendColors(const ColorRGBA32& a, const ColorRGBA32& b, uint32_t r8)
{
    ColorRGBA32 out;
    for (int i = 0; i < 4; ++i)
    {
        // The difference is signed so that a channel can fall as well as rise: from 200 to 100
        // with r8 = 128 it is -100, the shift gives -50, and the result is 150. r8 has to stay
        // within 0 to 255, or the blend runs past b.
        const int diff = int(b[i]) - int(a[i]);
        out[i] = uint8_t(int(a[i]) + ((diff * int(r8)) >> 8));
    }
    return out;
}

ColorRGBA32 MinMaxGradient::Evaluate(float t, uint32_t r8) const
{
    // Gradients are read only within [0, 1]; the two plain colour states ignore the time.
    const float clamped = std::min(std::max(t, 0.0f), 1.0f);
    switch (minMaxState)
    {
    case kColor:
        return maxColor;
    case kGradient:
        return maxGradient.Evaluate(clamped);
    case kRandomColors:
        return BlendColors(minColor, maxColor, r8);
    case kRandomGradients:
        return BlendColors(minGradient.Evaluate(clamped), maxGradient.Evaluate(clamped), r8);
    default:
        return maxColor;
    }
}
