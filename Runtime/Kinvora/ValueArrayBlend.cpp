/*
 * Mixes whole value arrays index by index, so the arrays passed to one call must share a layout;
 * BlendFlag decides for each index whether it takes part, and an index left out keeps its old
 * output. ValueArrayBlend joins weighted inputs in one go, while ValueArrayLayerBlend is called
 * once per layer and carries state between calls in the output and the pending mask.
 * ValueArraySubtractReference turns values into deltas of the form the additive layer path
 * applies. Bools are not touched, and integers are chosen, not mixed.
 */
#include "Runtime/Kinvora/ValueArrayBlend.h"

#include <cmath>

#include "Runtime/Kinvora/KinvoraMath.h"

namespace kinvora
{
using namespace math;

namespace
{
// Per lane: sign(v) * |acc| * |v|^w (the sign of the last factor).
float4 BlendScaleFactor(const float4& acc, const float4& v, float w)
{
    // The power is taken of the magnitude because std::pow gives NaN for a negative base with a
    // fractional exponent. With a = 1, s = -4 and w = 0.5 the lane gives -2.
    auto lane = [w](float a, float s) { return std::copysign(std::fabs(a) * std::pow(std::fabs(s), w), s); };
    return float4(lane(acc.x, v.x), lane(acc.y, v.y), lane(acc.z, v.z), lane(acc.w, v.w));
}

// Per lane: sign(s) * |s|^w.
float4 ScalePower(const float4& s, float w)
{
    // A weight of 0 gives magnitude 1, which leaves a product's size unchanged; -9 with w = 0.5
    // gives -3.
    auto lane = [w](float v) { return std::copysign(std::pow(std::fabs(v), w), v); };
    return float4(lane(s.x), lane(s.y), lane(s.z), lane(s.w));
}

// A null flag array or an index past its count reads as not set, so a short mask leaves the
// remaining values alone.
bool BlendFlag(const bool* flags, uint32_t count, uint32_t i) { return flags && i < count && flags[i]; }
} // namespace

float4 WeightQ(const float4& q, float w) { return Normalize4(float4(w * q.x, w * q.y, w * q.z, q.w)); }

// The loops run to the output's counts and index inputs and defaults without a check, so those
// arrays must be at least as long.
void ValueArrayBlend(const ValueArray& defaultValues, ValueArray& output, const ValueArray* const* inputs,
                     const float* weights, uint32_t count, const ValueArrayMask& mask)
{
    // With no inputs the output stays as it was; the defaults are not written.
    if (count == 0)
        return;
    float sumW = 0;
    uint32_t heaviest = 0;
    for (uint32_t k = 0; k < count; ++k)
    {
        sumW += weights[k];
        // The strict comparison lets the first of several equal weights win, which keeps the
        // integer choice stable.
        if (weights[k] > weights[heaviest])
            heaviest = k;
    }
    // The default joins only below a sum of 1, so rest is never applied as a negative weight.
    // Weights 0.25 and 0.5 on positions 4 and 8 with default 2 give 1 + 4 + 0.25 * 2 = 5.5.
    const bool useDefault = sumW < 1.0f;
    const float rest = 1.0f - sumW;

    for (uint32_t i = 0; i < output.m_PositionCount; ++i)
    {
        if (!BlendFlag(mask.m_PositionValues.Get(), mask.m_PositionCount, i))
            continue;
        float4 acc(0, 0, 0, 0);
        for (uint32_t k = 0; k < count; ++k)
            acc = acc + inputs[k]->m_PositionValues[i] * weights[k];
        if (useDefault)
            acc = acc + defaultValues.m_PositionValues[i] * rest;
        output.m_PositionValues[i] = acc;
    }
    for (uint32_t i = 0; i < output.m_QuaternionCount; ++i)
    {
        if (!BlendFlag(mask.m_QuaternionValues.Get(), mask.m_QuaternionCount, i))
            continue;
        float4 acc(0, 0, 0, 0);
        // q and -q are the same rotation, so a term pointing away from the running sum is
        // subtracted; otherwise the two signs would cancel. The first term meets a zero sum, has
        // dot product 0 and is added as it is.
        auto add = [&acc](const float4& q, float w) { acc = Dot4(acc, q) < 0 ? acc - q * w : acc + q * w; };
        for (uint32_t k = 0; k < count; ++k)
            add(inputs[k]->m_QuaternionValues[i], weights[k]);
        if (useDefault)
            add(defaultValues.m_QuaternionValues[i], rest);
        output.m_QuaternionValues[i] = Normalize4(acc);
    }
    for (uint32_t i = 0; i < output.m_ScaleCount; ++i)
    {
        if (!BlendFlag(mask.m_ScaleValues.Get(), mask.m_ScaleCount, i))
            continue;
        // A product starts at 1, not 0: scales 4 and 1 at weight 0.5 each give 2.
        float4 acc(1, 1, 1, 1);
        for (uint32_t k = 0; k < count; ++k)
            acc = BlendScaleFactor(acc, inputs[k]->m_ScaleValues[i], weights[k]);
        if (useDefault)
            acc = BlendScaleFactor(acc, defaultValues.m_ScaleValues[i], rest);
        output.m_ScaleValues[i] = acc;
    }
    for (uint32_t i = 0; i < output.m_FloatCount; ++i)
    {
        if (!BlendFlag(mask.m_FloatValues.Get(), mask.m_FloatCount, i))
            continue;
        float acc = 0;
        for (uint32_t k = 0; k < count; ++k)
            acc += inputs[k]->m_FloatValues[i] * weights[k];
        if (useDefault)
            acc += defaultValues.m_FloatValues[i] * rest;
        output.m_FloatValues[i] = acc;
    }
    // Integers come whole from the heaviest input; the default has no say here, even when rest is
    // larger than each weight.
    for (uint32_t i = 0; i < output.m_IntCount; ++i)
        if (BlendFlag(mask.m_IntValues.Get(), mask.m_IntCount, i))
            output.m_IntValues[i] = inputs[heaviest]->m_IntValues[i];
}

// Call it in layer order, since each layer builds on the output of the one before. The pending
// mask is indexed without a check and must cover the layer's counts.
void ValueArrayLayerBlend(const ValueArray& defaultValues, const ValueArray& layerValues,
                          const ValueArrayMask& layerMask, float weight, bool additive, ValueArray& output,
                          ValueArrayMask& pendingMask)
{
    const float w = weight;
    const bool full = w >= 1.0f;
    for (uint32_t i = 0; i < layerValues.m_PositionCount; ++i)
    {
        if (!BlendFlag(layerMask.m_PositionValues.Get(), layerMask.m_PositionCount, i))
            continue;
        // This is a reference into the mask, so clearing it below makes the next layer start from
        // the output instead of the default. An index the layer masks out is skipped earlier and
        // stays pending.
        bool& pending = pendingMask.m_PositionValues[i];
        const float4 base = pending ? defaultValues.m_PositionValues[i] : output.m_PositionValues[i];
        const float4 v = layerValues.m_PositionValues[i];
        // Additive is tested first, so a full weight still adds. With base 10, value 20 and weight
        // 0.25, overriding gives 12.5 and adding gives 15.
        output.m_PositionValues[i] = additive ? base + v * w : full ? v : base + (v - base) * w;
        pending = false;
    }
    for (uint32_t i = 0; i < layerValues.m_QuaternionCount; ++i)
    {
        if (!BlendFlag(layerMask.m_QuaternionValues.Get(), layerMask.m_QuaternionCount, i))
            continue;
        bool& pending = pendingMask.m_QuaternionValues[i];
        const float4 base = pending ? defaultValues.m_QuaternionValues[i] : output.m_QuaternionValues[i];
        float4 v = layerValues.m_QuaternionValues[i];
        // The weighted delta multiplies on the right, matching the order in which
        // ValueArraySubtractReference forms it; swapping the factors would give another rotation.
        if (additive)
            output.m_QuaternionValues[i] = QuatMul(base, WeightQ(v, w));
        else if (full)
            output.m_QuaternionValues[i] = v;
        else
        {
            // Flipping v to the side of base makes the interpolation take the shorter way round.
            if (std::signbit(Dot4(base, v)))
                v = -v;
            output.m_QuaternionValues[i] = Normalize4(base + (v - base) * w);
        }
        pending = false;
    }
    for (uint32_t i = 0; i < layerValues.m_ScaleCount; ++i)
    {
        if (!BlendFlag(layerMask.m_ScaleValues.Get(), layerMask.m_ScaleCount, i))
            continue;
        bool& pending = pendingMask.m_ScaleValues[i];
        const float4 base = pending ? defaultValues.m_ScaleValues[i] : output.m_ScaleValues[i];
        const float4 v = layerValues.m_ScaleValues[i];
        if (additive)
            output.m_ScaleValues[i] = base * ScalePower(v, w);
        else if (full)
            output.m_ScaleValues[i] = v;
        else
        {
            // Magnitudes blend geometrically but a sign cannot, so it switches past one half: base
            // 1 and layer -16 give 2 at weight 0.25 and -8 at 0.75.
            const bool layerSign = w > 0.5f;
            auto lane = [w, layerSign](float b, float s) {
                float m = std::pow(std::fabs(b), 1.0f - w) * std::pow(std::fabs(s), w);
                return std::copysign(m, layerSign ? s : b);
            };
            output.m_ScaleValues[i] = float4(lane(base.x, v.x), lane(base.y, v.y), lane(base.z, v.z), lane(base.w, v.w));
        }
        pending = false;
    }
    for (uint32_t i = 0; i < layerValues.m_FloatCount; ++i)
    {
        if (!BlendFlag(layerMask.m_FloatValues.Get(), layerMask.m_FloatCount, i))
            continue;
        bool& pending = pendingMask.m_FloatValues[i];
        const float base = pending ? defaultValues.m_FloatValues[i] : output.m_FloatValues[i];
        const float v = layerValues.m_FloatValues[i];
        output.m_FloatValues[i] = additive ? base + w * v : full ? v : (1.0f - w) * base + w * v;
        pending = false;
    }
    for (uint32_t i = 0; i < layerValues.m_IntCount; ++i)
    {
        if (!BlendFlag(layerMask.m_IntValues.Get(), layerMask.m_IntCount, i))
            continue;
        bool& pending = pendingMask.m_IntValues[i];
        const int32_t base = pending ? defaultValues.m_IntValues[i] : output.m_IntValues[i];
        // The base is written even when the layer loses, so a pending value receives its default
        // before its flag is cleared. A weight of exactly 0.5 keeps the base.
        output.m_IntValues[i] = w > 0.5f ? layerValues.m_IntValues[i] : base;
        pending = false;
    }
}

void ValueArraySubtractReference(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask)
{
    for (uint32_t i = 0; i < values.m_PositionCount; ++i)
        if (BlendFlag(mask.m_PositionValues.Get(), mask.m_PositionCount, i))
            values.m_PositionValues[i] = values.m_PositionValues[i] - reference.m_PositionValues[i];
    // The conjugate inverts only a unit quaternion, so the reference must be normalised. With it
    // on the left, reference times delta gives back the original rotation.
    for (uint32_t i = 0; i < values.m_QuaternionCount; ++i)
        if (BlendFlag(mask.m_QuaternionValues.Get(), mask.m_QuaternionCount, i))
            values.m_QuaternionValues[i] =
                Normalize4(QuatMul(QuatConj(reference.m_QuaternionValues[i]), values.m_QuaternionValues[i]));
    for (uint32_t i = 0; i < values.m_ScaleCount; ++i)
        if (BlendFlag(mask.m_ScaleValues.Get(), mask.m_ScaleCount, i))
            values.m_ScaleValues[i] = values.m_ScaleValues[i] * ClampedReciprocal(reference.m_ScaleValues[i]);
    for (uint32_t i = 0; i < values.m_FloatCount; ++i)
        if (BlendFlag(mask.m_FloatValues.Get(), mask.m_FloatCount, i))
            values.m_FloatValues[i] -= reference.m_FloatValues[i];
}

// Where a equals b the delta is neutral: 0 for positions and floats, the identity for rotations.
// Output 10 with a = 5, b = 3 and weight 0.5 becomes 11.
void ValueArrayAddDelta(const ValueArray& a, const ValueArray& b, ValueArray& output, float weight,
                        const ValueArrayMask& mask)
{
    for (uint32_t i = 0; i < output.m_PositionCount; ++i)
        if (BlendFlag(mask.m_PositionValues.Get(), mask.m_PositionCount, i))
            output.m_PositionValues[i] =
                output.m_PositionValues[i] + (a.m_PositionValues[i] - b.m_PositionValues[i]) * weight;
    // The delta from b to a is formed first and then weighted; weighting a and b apart would not
    // give a fraction of the turn between them.
    for (uint32_t i = 0; i < output.m_QuaternionCount; ++i)
        if (BlendFlag(mask.m_QuaternionValues.Get(), mask.m_QuaternionCount, i))
            output.m_QuaternionValues[i] = Normalize4(QuatMul(
                output.m_QuaternionValues[i],
                WeightQ(QuatMul(QuatConj(b.m_QuaternionValues[i]), a.m_QuaternionValues[i]), weight)));
    for (uint32_t i = 0; i < output.m_ScaleCount; ++i)
        if (BlendFlag(mask.m_ScaleValues.Get(), mask.m_ScaleCount, i))
            output.m_ScaleValues[i] =
                output.m_ScaleValues[i] *
                ScalePower(a.m_ScaleValues[i] * ClampedReciprocal(b.m_ScaleValues[i]), weight);
    for (uint32_t i = 0; i < output.m_FloatCount; ++i)
        if (BlendFlag(mask.m_FloatValues.Get(), mask.m_FloatCount, i))
            output.m_FloatValues[i] += weight * (a.m_FloatValues[i] - b.m_FloatValues[i]);
}

// Moves the value by the fraction dt / (dt + d) of the remaining gap: from 0 towards 10 with d =
// 0.3 and dt = 0.1 it reaches 2.5. The fraction does not exceed 1, so the target is not overshot.
void DampFloat(FloatDamper& damper, float target, float deltaTime)
{
    const float d = damper.m_DampTime;
    // The absolute value keeps the divisor positive, so a negative step damps like a positive one;
    // a zero step leaves the value alone when d is above 0.
    const float dt = std::fabs(deltaTime);
    if (d > 0)
        damper.m_Value = damper.m_Value + (target - damper.m_Value) * dt / (dt + d);
    else
        damper.m_Value = target;
}
} // namespace kinvora
