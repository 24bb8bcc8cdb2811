#pragma once

#include "Runtime/Kinvora/ValueArray.h"

// Combining value arrays of one constant kind by kind, on the values a mask
// lets through: positions and floats linearly, quaternions as rotations,
// scales multiplicatively, integers by choice, bools not at all.
namespace kinvora
{
struct FloatDamper
{
    float m_DampTime = 0;
    float m_Value = 0;
};

// `count` inputs (at least one) blended by their weights; where the weights
// sum below 1 the default makes up the rest.
void ValueArrayBlend(const ValueArray& defaultValues, ValueArray& output, const ValueArray* const* inputs,
                     const float* weights, uint32_t count, const ValueArrayMask& mask);
// One layer into the output, overriding or (additive) adding; a value whose
// pending flag is set blends against its default and clears the flag.
void ValueArrayLayerBlend(const ValueArray& defaultValues, const ValueArray& layerValues,
                          const ValueArrayMask& layerMask, float weight, bool additive, ValueArray& output,
                          ValueArrayMask& pendingMask);
void ValueArraySubtractReference(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask);
// output += weight * (a - b), kind by kind.
void ValueArrayAddDelta(const ValueArray& a, const ValueArray& b, ValueArray& output, float weight,
                        const ValueArrayMask& mask);
void DampFloat(FloatDamper& damper, float target, float deltaTime);

// A rotation scaled towards the identity by w: normalise(w x, w y, w z, q.w).
float4 WeightQ(const float4& q, float w);
} // namespace kinvora
