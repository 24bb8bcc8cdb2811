#include "Runtime/Kinvora/ClipMuscle.h"

#include <cmath>

#include "Runtime/Kinvora/KinvoraMath.h"

namespace kinvora
{
using namespace math;

ClipMuscleConstant::ClipMuscleConstant()
{
    for (uint32_t i = 0; i < kClipMuscleIndexCount; ++i)
        m_IndexArray[i] = -1;
}

ClipMuscleConstant* CreateClipMuscleConstant(memory::Allocator& allocator, uint32_t alignment)
{
    return memory::Construct<ClipMuscleConstant>(allocator, alignment);
}

namespace
{
// The first of the seven curves (T.x, T.y, T.z, Q.x, Q.y, Q.z, Q.w) of each
// transform among the human curves.
enum
{
    kMotionCurves = 0,
    kRootCurves = 7,
    kGoalCurves = 14
};

void SampleClipXform(xform& out, const ClipMuscleConstant& constant, ClipMemory& memory, float time, int first)
{
    out = xform();
    const Clip* clip = constant.m_Clip.Get();
    float c[7] = {0, 0, 0, 0, 0, 0, 1};
    ClipInput input;
    input.m_Time = time;
    for (int i = 0; i < 7; ++i)
    {
        const int32_t index = constant.m_IndexArray[first + i];
        if (index != -1 && clip)
            c[i] = SampleClipCurve(*clip, input, memory, uint32_t(index));
    }
    out.t = float4(c[0], c[1], c[2], 0);
    out.q = Normalize4(float4(c[3], c[4], c[5], c[6]));
}

// inverse(a): s' = 1 / a.s (saturated), q' = conj(a.q), t' = s' * rotate(q', -a.t).
xform ClipXformInverse(const xform& a)
{
    xform r;
    r.s = ClampedReciprocal(a.s);
    r.s.w = 1;
    r.q = QuatConj(a.q);
    r.t = r.s * QuatRotate(r.q, -a.t);
    r.t.w = 0;
    return r;
}

xform ClipXformMul(const xform& a, const xform& b)
{
    xform r;
    r.t = a.t + QuatRotate(a.q, a.s * b.t);
    r.t.w = 0;
    r.q = QuatMul(a.q, b.q);
    r.s = a.s * b.s;
    r.s.w = 1;
    return r;
}

float4 TwistY(const float4& q) { return Normalize4(float4(0, q.y, 0, q.w)); }

float4 RotY(float degrees)
{
    float h = degrees * 0.017453292f * 0.5f;
    h = h < -1.5707954f ? -1.5707954f : h > 1.5707954f ? 1.5707954f : h;
    return Normalize4(float4(0, std::tan(h), 0, 1));
}
} // namespace

bool ClipMuscleConstantIsValid(const ClipMuscleConstant& constant)
{
    const Clip* clip = constant.m_Clip.Get();
    if (!clip)
        return true;
    if (!ClipIsValid(*clip))
        return false;
    const uint32_t curves = GetClipTotalCurveCount(*clip);
    for (uint32_t i = 0; i < kClipMuscleIndexCount; ++i)
    {
        const int32_t index = constant.m_IndexArray[i];
        if (index < -1 || (index >= 0 && uint32_t(index) >= curves))
            return false;
    }
    return constant.m_ValueArrayDeltaCount == 0 || !constant.m_ValueArrayDelta.IsNull();
}

float ComputeClipTime(float normalizedTime, float startTime, float stopTime, float cycleOffset, bool loop,
                      bool reverse, float& outNormalizedTime, float& outCycles)
{
    float whole;
    const float fraction = std::modf(normalizedTime + cycleOffset, &whole);
    outCycles = whole;
    float t = loop ? fraction : normalizedTime < 0 ? 0 : normalizedTime > 1 ? 1 : normalizedTime;
    if (reverse)
        t = 1.0f - t;
    outNormalizedTime = t;
    return startTime + t * (stopTime - startTime);
}

uint32_t GetClipMuscleCurveCount(const ClipMuscleConstant& constant)
{
    const Clip* clip = constant.m_Clip.Get();
    return clip ? GetClipTotalCurveCount(*clip) : 0;
}

void GetClipMotionX(xform& out, const ClipMuscleConstant& constant, ClipMemory& memory, float time)
{
    SampleClipXform(out, constant, memory, time, kMotionCurves);
}

void GetClipRootX(xform& out, const ClipMuscleConstant& constant, ClipMemory& memory, float time)
{
    SampleClipXform(out, constant, memory, time, kRootCurves);
}

void GetClipGoalX(xform& out, const ClipMuscleConstant& constant, ClipMemory& memory, float time, int32_t goal)
{
    if (goal < 0 || goal > 3)
    {
        out = xform();
        return;
    }
    SampleClipXform(out, constant, memory, time, kGoalCurves + 7 * goal);
}

void xformMulInv(xform& out, const xform& a, const xform& b) { out = ClipXformMul(a, ClipXformInverse(b)); }

xform ClipMotionTransform(const ClipMuscleConstant& c, const xform& x, float hX, const xform& start, float hS)
{
    xform m;
    float4 q;
    if (c.m_LoopBlendOrientation)
        q = c.m_KeepOriginalOrientation ? QuatIdentity() : TwistY(start.q);
    else
        q = c.m_KeepOriginalOrientation ? QuatMul(TwistY(x.q), QuatConj(TwistY(start.q))) : TwistY(x.q);
    m.q = Normalize4(QuatMul(RotY(c.m_OrientationOffsetY), q));
    float height;
    if (c.m_LoopBlendPositionY)
        height = c.m_KeepOriginalPositionY ? 0 : hS;
    else
        height = c.m_KeepOriginalPositionY ? hX - hS : hX;
    height += c.m_Level;
    float px, pz;
    if (c.m_LoopBlendPositionXZ)
    {
        px = c.m_KeepOriginalPositionXZ ? 0 : start.t.x;
        pz = c.m_KeepOriginalPositionXZ ? 0 : start.t.z;
    }
    else
    {
        px = c.m_KeepOriginalPositionXZ ? x.t.x - start.t.x : x.t.x;
        pz = c.m_KeepOriginalPositionXZ ? x.t.z - start.t.z : x.t.z;
    }
    m.t = float4(px, height, pz, 0);
    return m;
}

xform ClipMotionDelta(const ClipMuscleConstant& c, const ClipMuscleInput& input, const xform& previous,
                      const xform& current, const xform& start, const xform& stop, float tp, float tc)
{
    xform delta;
    if (!c.m_LoopTime)
    {
        if (input.m_PreviousTime != input.m_Time)
            delta = ClipXformMul(ClipXformInverse(previous), current);
    }
    else
    {
        const float d = std::fabs(tc - tp);
        if (d <= 0.5f)
        {
            if (tp != tc)
                delta = ClipXformMul(ClipXformInverse(previous), current);
        }
        else if (tp <= tc)
            // Backwards through the start.
            delta = ClipXformMul(ClipXformMul(ClipXformInverse(previous), start),
                                 ClipXformMul(ClipXformInverse(stop), current));
        else
            // Forwards through the stop.
            delta = ClipXformMul(ClipXformMul(ClipXformInverse(previous), stop),
                                 ClipXformMul(ClipXformInverse(start), current));
    }
    const float w = delta.q.w == 0 ? 0.000001f : delta.q.w;
    delta.q = Normalize4(float4(0, delta.q.y / w, 0, 1));
    if (c.m_LoopBlendPositionY)
        delta.t.y = 0;
    if (c.m_LoopBlendPositionXZ)
        delta.t.x = delta.t.z = 0;
    if (c.m_LoopBlendOrientation)
        delta.q = QuatIdentity();
    return delta;
}

void EvaluateClipRootMotion(const ClipMuscleConstant& constant, const ClipMuscleInput& input, RootMotionOutput& out,
                            ClipMemory& memory)
{
    out.m_DX = xform();
    out.m_MotionX = xform();
    if (constant.m_IndexArray[0] == -1)
        return;
    const float offset = constant.m_CycleOffset + input.m_CycleOffset;
    float tp, tc, cycles;
    const float previousTime = ComputeClipTime(input.m_PreviousTime, constant.m_StartTime, constant.m_StopTime,
                                               offset, constant.m_LoopTime, input.m_Reverse, tp, cycles);
    const float currentTime = ComputeClipTime(input.m_Time, constant.m_StartTime, constant.m_StopTime, offset,
                                              constant.m_LoopTime, input.m_Reverse, tc, cycles);
    xform p, c;
    GetClipMotionX(p, constant, memory, previousTime);
    GetClipMotionX(c, constant, memory, currentTime);
    const xform& s = constant.m_MotionStartX;
    const float hS = s.t.y;
    const xform motP = ClipMotionTransform(constant, p, p.t.y, s, hS);
    const xform motC = ClipMotionTransform(constant, c, c.t.y, s, hS);
    const xform motS = ClipMotionTransform(constant, s, s.t.y, s, hS);
    const xform motE = ClipMotionTransform(constant, constant.m_MotionStopX, constant.m_MotionStopX.t.y, s, hS);
    out.m_DX = ClipMotionDelta(constant, input, motP, motC, motS, motE, tp, tc);
    out.m_MotionX = motC;
    out.m_MotionStartX = motS;
    out.m_MotionStopX = motE;
}
} // namespace kinvora
