#pragma once

#include <cstdint>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Gradient.h"

// A curve of at most three keys as two cubic polynomials (coefficients of
// t^3, t^2, t and 1); times up to splitTime use segment0 at t, later times
// segment1 at t - splitTime.
struct TwoSegmentCurve
{
    float segment0[4] = {0, 0, 0, 0};
    float segment1[4] = {0, 0, 0, 0};
    float splitTime = 1.0f;
    float integralAtSplit = 0.0f;

    // False (and left zeroed) when the curve has more than three keys or its
    // end keys are not at 0 and 1.
    bool Build(const AnimationCurve& curve, float scale);
    float Evaluate(float t) const
    {
        const float* s = t <= splitTime ? segment0 : segment1;
        const float u = t <= splitTime ? t : t - splitTime;
        return ((s[0] * u + s[1]) * u + s[2]) * u + s[3];
    }
    // The integral and the double integral from 0 to t, in closed form
    // from the two polynomials.
    float Integral(float t) const;
    float DoubleIntegral(float t) const;
};

// The general form of a curve used for ranges and integrals: up to eight
// cubic segments over [start, end) with running integration constants.
struct PiecewiseCubicCurve
{
    enum
    {
        kMaxSegments = 8
    };
    struct Segment
    {
        float coeff[4] = {0, 0, 0, 0};
        float start = 0.0f;
        float end = 1.01f;
        double integral = 0.0;       // integral from 0 to start
        double doubleIntegral = 0.0; // double integral from 0 to start
    };
    Segment segments[kMaxSegments];
    int count = 0;

    bool Build(const AnimationCurve& curve, float scale);
    double Integral(float t) const;
    double DoubleIntegral(float t) const;
};

// Keys the piecewise form needs for a curve (below 9 fits).
bool CurveFitsPiecewise(const AnimationCurve& curve);

// A value given as a constant, a curve, or a random choice between two
// curves or two constants; the random value r picks between them.
class MinMaxCurve
{
public:
    enum State
    {
        kConstant = 0,
        kCurve = 1,
        kRandomCurves = 2,
        kRandomConstants = 3
    };

    MinMaxCurve();

    float Evaluate(float t, float r) const;
    float Evaluate(float t) const { return Evaluate(t, 1.0f); }
    void RebuildFastCurves();

    // (low, high) the property can take.
    void GetRange(float& low, float& high) const;
    // Extremes over t in [0, 1] of the integral and double integral.
    void GetIntegralRange(float& low, float& high) const;
    void GetDoubleIntegralRange(float& low, float& high) const;
    bool CanUseAnalyticBounds() const;
    // The integral (double integral) from 0 to a of the value with random r.
    float Integral(float a, float r) const;
    float DoubleIntegral(float a, float r) const;

    float GetScalar() const { return scalar; }
    void SetScalar(float value)
    {
        scalar = value;
        RebuildFastCurves();
    }
    int GetState() const { return minMaxState; }
    void SetState(int state)
    {
        minMaxState = int16_t(state);
        RebuildFastCurves();
    }
    bool IsTwoSegmentReady() const { return twoSegmentReady; }

    static const char* GetTypeString() { return "MinMaxCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar, "scalar");
        transfer.Transfer(maxCurve, "maxCurve");
        transfer.Transfer(minCurve, "minCurve");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
        if (transfer.IsReading())
            RebuildFastCurves();
    }

    TwoSegmentCurve fastCurves[2];
    float scalar = 1.0f;
    int16_t minMaxState = 0;
    bool twoSegmentReady = false;
    AnimationCurve maxCurve;
    AnimationCurve minCurve;
};

// A colour given as a constant, a gradient, or a random blend of two.
class MinMaxGradient
{
public:
    enum State
    {
        kColor = 0,
        kGradient = 1,
        kRandomColors = 2,
        kRandomGradients = 3
    };

    MinMaxGradient();
    // t is the normalised time, r8 an 8-bit random.
    ColorRGBA32 Evaluate(float t, uint32_t r8) const;
    void BuildFast() {}

    static const char* GetTypeString() { return "MinMaxGradient"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxGradient, "maxGradient");
        transfer.Transfer(minGradient, "minGradient");
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxColor, "maxColor");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
    }

    Gradient maxGradient;
    Gradient minGradient;
    ColorRGBA32 minColor = ColorRGBA32(255, 255, 255, 255);
    ColorRGBA32 maxColor = ColorRGBA32(255, 255, 255, 255);
    int16_t minMaxState = 0;
};

// Blends two packed colours per channel: a + (b - a) * r8 / 256.
ColorRGBA32 BlendColors(const ColorRGBA32& a, const ColorRGBA32& b, uint32_t r8);
// Multiplies a colour by a tint per channel: (c * (tint + 1)) >> 8.
inline ColorRGBA32 TintColor(const ColorRGBA32& c, const ColorRGBA32& tint)
{
    return ColorRGBA32(uint8_t((c.r * (tint.r + 1)) >> 8), uint8_t((c.g * (tint.g + 1)) >> 8),
                       uint8_t((c.b * (tint.b + 1)) >> 8), uint8_t((c.a * (tint.a + 1)) >> 8));
}

// Roots of a t^3 + b t^2 + c t + d in double precision; returns the count.
int SolveCubic(double a, double b, double c, double d, double roots[3]);
