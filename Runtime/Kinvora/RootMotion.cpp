/*
 * Combines root motion records, each a set of transforms plus a gravity weight. The flags and the
 * human mask are first turned into four group switches, and one helper then applies a small
 * operation to each transform of the switched-on groups. Copying, N-way blending, override
 * layering and additive layering differ mainly in that operation. The gravity weight has no switch
 * of its own and follows the delta group.
 */
#include "Runtime/Kinvora/RootMotion.h"

#include <cmath>

#include "Runtime/Kinvora/KinvoraMath.h"

namespace kinvora
{
using namespace math;

namespace
{
struct RootMotionGroups
{
    bool delta, motion, previous, target;
};

RootMotionGroups SelectRootMotionGroups(int hasRootMotion, int isHuman, const HumanPoseMask& mask)
{
    // Only the value 1 counts as human. The delta group accepts any non-zero hasRootMotion while
    // the motion group wants exactly 1. With hasRootMotion 0, a human whose mask has bit 0 but no
    // legs gets delta and target only.
    const bool human = isHuman == 1;
    return {hasRootMotion != 0 || (human && mask.Test(0)), hasRootMotion == 1,
            human && HumanPoseMaskHasLegs(mask), human && mask.Test(0)};
}

// Applies `op` to each xform of the selected groups, in record order.
template <class Op>
void ForEachSelectedXform(RootMotionOutput& dst, const RootMotionOutput& src, const RootMotionGroups& groups, Op op)
{
    if (groups.delta)
        op(dst.m_DX, src.m_DX);
    if (groups.motion)
    {
        op(dst.m_MotionX, src.m_MotionX);
        op(dst.m_MotionStartX, src.m_MotionStartX);
        op(dst.m_MotionStopX, src.m_MotionStopX);
    }
    if (groups.previous)
    {
        op(dst.m_PrevRootX, src.m_PrevRootX);
        op(dst.m_PrevLeftFootX, src.m_PrevLeftFootX);
        op(dst.m_PrevRightFootX, src.m_PrevRightFootX);
    }
    if (groups.target)
        op(dst.m_TargetX, src.m_TargetX);
}

float RootMotionScaleLane(float d, float s, float w)
{
    // Scale blends geometrically: 1 and 4 at weight 0.5 give 2, not 2.5. Powers need non-negative
    // bases, so the magnitudes are blended and the sign is taken from the heavier side, with a tie
    // going to d.
    const float m = std::pow(std::fabs(d), 1.0f - w) * std::pow(std::fabs(s), w);
    return std::copysign(m, w > 0.5f ? s : d);
}
} // namespace

RootMotionOutput* InitRootMotionOutput(RootMotionOutput* out)
{
    if (!out)
        return out;
    xform* all[] = {&out->m_DX,      &out->m_MotionX,       &out->m_MotionStartX,   &out->m_MotionStopX,
                    &out->m_PrevRootX, &out->m_PrevLeftFootX, &out->m_PrevRightFootX, &out->m_TargetX};
    for (xform* x : all)
        *x = xform();
    out->m_GravityWeight = 0;
    return out;
}

void CopyRootMotionOutputMasked(RootMotionOutput& dst, const RootMotionOutput& src, int hasRootMotion, int isHuman,
                                const HumanPoseMask& mask)
{
    const RootMotionGroups groups = SelectRootMotionGroups(hasRootMotion, isHuman, mask);
    ForEachSelectedXform(dst, src, groups, [](xform& d, const xform& s) { d = s; });
    if (groups.delta)
        dst.m_GravityWeight = src.m_GravityWeight;
}

void BlendRootMotionOutputs(RootMotionOutput& dst, const RootMotionOutput* const* sources, const float* weights,
                            uint32_t count, int hasRootMotion, int isHuman, const HumanPoseMask& mask)
{
    const RootMotionGroups groups = SelectRootMotionGroups(hasRootMotion, isHuman, mask);
    RootMotionOutput zero;
    // All groups are cleared here, selected or not, so dst must not be one of the sources. The
    // quaternions start at zero because they are running sums; scale stays at 1, as the sources'
    // scales are not blended.
    ForEachSelectedXform(dst, zero, RootMotionGroups{true, true, true, true}, [](xform& d, const xform&) {
        d.t = float4(0, 0, 0, 0);
        d.q = float4(0, 0, 0, 0);
        d.s = float4(1, 1, 1, 1);
    });
    dst.m_GravityWeight = 0;
    float sum = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float w = weights[i];
        sum += w;
        ForEachSelectedXform(dst, *sources[i], groups, [w](xform& d, const xform& s) {
            d.t = d.t + s.t * w;
            // q and -q are the same rotation, so a source in the opposite hemisphere from the sum
            // is subtracted; otherwise the two would cancel.
            d.q = d.q + s.q * (Dot4(d.q, s.q) < 0 ? -w : w);
        });
        if (groups.delta)
            dst.m_GravityWeight += w * sources[i]->m_GravityWeight;
    }
    // Weight missing from 1 goes to the identity rotation. One source turned 90 degrees at weight
    // 0.25 sums to (0, 0, 0.177, 0.177), gains 0.75 in w and ends as a turn of about 21.6 degrees.
    // With no sources the result is the identity.
    float rest = 1.0f - sum;
    rest = rest < 0 ? 0 : rest > 1 ? 1 : rest;
    ForEachSelectedXform(dst, zero, groups, [rest](xform& d, const xform&) {
        d.q.w += rest;
        d.q = Normalize4(d.q);
    });
    // Makes gravity a true average: weights 0.25 and 0.25 over values 1 and 0 give 0.25 / 0.5 =
    // 0.5.
    if (groups.delta && sum > 0)
        dst.m_GravityWeight /= sum;
}

void BlendRootMotionOutputLayer(RootMotionOutput& dst, const RootMotionOutput& src, float weight, int hasRootMotion,
                                int isHuman, const HumanPoseMask& mask)
{
    if (weight >= 1.0f)
    {
        CopyRootMotionOutputMasked(dst, src, hasRootMotion, isHuman, mask);
        return;
    }
    const float w = weight;
    const RootMotionGroups groups = SelectRootMotionGroups(hasRootMotion, isHuman, mask);
    ForEachSelectedXform(dst, src, groups, [w](xform& d, const xform& s) {
        d.t = d.t + (s.t - d.t) * w;
        const float4 q = QuatAlign(d.q, s.q);
        d.q = Normalize4(d.q + (q - d.q) * w);
        d.s = float4(RootMotionScaleLane(d.s.x, s.s.x, w), RootMotionScaleLane(d.s.y, s.s.y, w),
                     RootMotionScaleLane(d.s.z, s.s.z, w), RootMotionScaleLane(d.s.w, s.s.w, w));
    });
    if (groups.delta)
        dst.m_GravityWeight = dst.m_GravityWeight + w * (src.m_GravityWeight - dst.m_GravityWeight);
}

void AddRootMotionOutputLayer(RootMotionOutput& dst, const RootMotionOutput& src, float weight, int hasRootMotion,
                              int isHuman, const HumanPoseMask& mask)
{
    const float w = weight;
    const RootMotionGroups groups = SelectRootMotionGroups(hasRootMotion, isHuman, mask);
    ForEachSelectedXform(dst, src, groups, [w](xform& d, const xform& s) {
        const float4 t = s.t * w;
        // Scaling only x, y, z and renormalising multiplies the tangent of the half angle by w: 90
        // degrees at weight 0.5 becomes about 53.1, not 45.
        const float4 q = Normalize4(float4(w * s.q.x, w * s.q.y, w * s.q.z, s.q.w));
        const float4 sc(std::pow(std::fabs(s.s.x), w), std::pow(std::fabs(s.s.y), w), std::pow(std::fabs(s.s.z), w),
                        std::pow(std::fabs(s.s.w), w));
        // The source acts in dst's own frame, so the translation must use dst's rotation and scale
        // before the next two lines change them.
        d.t = d.t + QuatRotate(d.q, d.s * t);
        d.q = Normalize4(QuatMul(d.q, q));
        d.s = d.s * sc;
    });
    if (groups.delta)
        dst.m_GravityWeight += w * src.m_GravityWeight;
}
} // namespace kinvora
