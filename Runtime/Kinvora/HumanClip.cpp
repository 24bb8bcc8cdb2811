/*
 * Turns the sampled curves of a clip into a human pose and derives from its body transform the
 * root motion, the local body and goal transforms and the match target. EvaluateClipPreviousHumanX
 * samples the body and feet at the previous time into the output record, and EvaluateHumanClip
 * reads them there, so it has to run second. EvaluateHumanClip then overwrites the previous feet
 * with motion-space values, so a repeated call needs them sampled afresh. All work is done on the
 * unmirrored clip, and mirroring comes last.
 */
#include "Runtime/Kinvora/HumanClip.h"

#include <cmath>

#include "Runtime/Kinvora/HumanPoseOps.h"
#include "Runtime/Kinvora/KinvoraMath.h"

namespace kinvora
{
using namespace math;

namespace
{
// Curve slots: 7-9 body position, 10-13 body rotation, 14-41 four goals of seven values each,
// 42-93 muscles, 94-113 left hand, 114-133 right hand. Goal 2, for example, starts at 14 + 7 * 2 =
// 28. A negative index means the clip lacks that curve; the default of 1 for a rotation's w makes
// a wholly missing rotation the identity.
template <class Read> void HumanClipFillPose(const ClipMuscleConstant& clip, Read read, HumanPose& pose)
{
    auto curve = [&](int human, float missing) {
        const int32_t index = clip.m_IndexArray[human];
        return index < 0 ? missing : read(uint32_t(index));
    };
    pose.m_RootX.t = float4(curve(7, 0), curve(8, 0), curve(9, 0), 0);
    pose.m_RootX.q = Normalize4(float4(curve(10, 0), curve(11, 0), curve(12, 0), curve(13, 1)));
    pose.m_RootX.s = float4(1, 1, 1, 1);
    for (int g = 0; g < 4; ++g)
    {
        const int base = 14 + 7 * g;
        xform& x = pose.m_GoalArray[g].m_X;
        x.t = float4(curve(base, 0), curve(base + 1, 0), curve(base + 2, 0), 0);
        x.q = Normalize4(float4(curve(base + 3, 0), curve(base + 4, 0), curve(base + 5, 0), curve(base + 6, 1)));
    }
    for (int k = 0; k < 52; ++k)
        pose.m_DoFArray[k] = curve(42 + k, 0);
    for (int k = 0; k < 20; ++k)
    {
        pose.m_LeftHandPose.m_DoFArray[k] = curve(94 + k, 0);
        pose.m_RightHandPose.m_DoFArray[k] = curve(114 + k, 0);
    }
}

// Takes the share w of a transform: 0 gives no move or turn, 1 the whole of it. Only the vector
// part of the rotation is scaled before normalising, so the angle is not linear in w: half of a 90
// degree turn comes out as 2 * atan(0.5), about 53 degrees.
xform HcWeighted(const xform& x, float w)
{
    xform r;
    r.t = x.t * w;
    r.q = Normalize4(float4(w * x.q.x, w * x.q.y, w * x.q.z, x.q.w));
    r.s = float4(std::pow(std::fabs(x.s.x), w), std::pow(std::fabs(x.s.y), w), std::pow(std::fabs(x.s.z), w), 1);
    return r;
}

xform HcInverse(const xform& x) { return XformInverse(x); }
xform HcMul(const xform& a, const xform& b) { return XformMul(a, b); }

// The mirror of a transform, then the half turn of a foot or a hand.
xform HcMirror(const xform& x, int kind)
{
    xform r = x;
    r.t.x = -x.t.x;
    r.q = float4(x.q.x, -x.q.y, -x.q.z, x.q.w);
    if (kind == 1)
        r.q = QuatMul(r.q, float4(0, 1, 0, 0));
    else if (kind == 2)
        r.q = QuatMul(r.q, float4(0, 0, 1, 0));
    return r;
}

float HcHeight(const ClipMuscleConstant& clip, const xform& x, const xform& left, const xform& right)
{
    // The feet are held relative to the body, so each is carried through x before its height is
    // compared.
    if (!clip.m_HeightFromFeet)
        return x.t.y;
    return std::min(x.t.y, std::min(HcMul(x, left).t.y, HcMul(x, right).t.y));
}
} // namespace

void ClipValuesToHumanPose(const ClipMuscleConstant& clip, const float* values, HumanPose& pose)
{
    // There is no bounds check here: values must reach the highest index the clip's index array
    // holds.
    HumanClipFillPose(clip, [values](uint32_t i) { return values[i]; }, pose);
}

void ValueDeltasToHumanPose(const ClipMuscleConstant& clip, const ValueDelta* deltas, HumanPose& pose)
{
    const uint32_t count = clip.m_ValueArrayDeltaCount;
    HumanClipFillPose(clip, [deltas, count](uint32_t i) { return i < count ? deltas[i].m_Start : 0.0f; }, pose);
}

void EvaluateClipPreviousHumanX(const ClipMuscleConstant& clip, const ClipMuscleInput& input, RootMotionOutput& out,
                                ClipMemory& memory)
{
    float normalized, cycles;
    const float t = ComputeClipTime(input.m_PreviousTime, clip.m_StartTime, clip.m_StopTime,
                                    clip.m_CycleOffset + input.m_CycleOffset, clip.m_LoopTime, input.m_Reverse,
                                    normalized, cycles);
    GetClipRootX(out.m_PrevRootX, clip, memory, t);
    GetClipGoalX(out.m_PrevLeftFootX, clip, memory, t, 0);
    GetClipGoalX(out.m_PrevRightFootX, clip, memory, t, 1);
}

void EvaluateHumanClip(const ClipMuscleConstant& clip, const ClipMuscleInput& input, const float* values,
                       RootMotionOutput& out, HumanPose& pose, ClipMemory& memory)
{
    const float offset = clip.m_CycleOffset + input.m_CycleOffset;
    float tc, tp, cycles;
    ComputeClipTime(input.m_Time, clip.m_StartTime, clip.m_StopTime, offset, clip.m_LoopTime, input.m_Reverse, tc,
                    cycles);
    ComputeClipTime(input.m_PreviousTime, clip.m_StartTime, clip.m_StopTime, offset, clip.m_LoopTime, input.m_Reverse,
                    tp, cycles);
    // The clip's flag and the input's flag cancel each other when both are set.
    const bool mirror = clip.m_Mirror != input.m_Mirror;
    const bool loopBlend = clip.m_LoopTime && clip.m_LoopBlend;

    ClipValuesToHumanPose(clip, values, pose);
    // The motion below is computed from these copies, taken before loop blending changes the pose.
    const xform R = pose.m_RootX;
    const xform G0 = pose.m_GoalArray[0].m_X, G1 = pose.m_GoalArray[1].m_X;
    xform PL = out.m_PrevLeftFootX, PR = out.m_PrevRightFootX;
    const xform& deltaRoot = clip.m_DeltaPose.m_RootX;
    if (loopBlend)
    {
        HumanPose weighted;
        WeightHumanPose(weighted, clip.m_DeltaPose, tc);
        HumanPose blended = pose;
        AddHumanPose(blended, pose, weighted);
        CopyHumanPose(pose, blended);
        PL = HcMul(PL, HcWeighted(clip.m_DeltaPose.m_GoalArray[0].m_X, tp));
        PR = HcMul(PR, HcWeighted(clip.m_DeltaPose.m_GoalArray[1].m_X, tp));
    }
    xform goals[4];
    for (int g = 0; g < 4; ++g)
        goals[g] = pose.m_GoalArray[g].m_X;

    const xform& S = clip.m_StartX;
    // The stop transforms are not sampled but derived: S times the inverse delta gives SX, so that
    // SX times the delta lands on S again.
    const xform SX = HcMul(S, HcInverse(deltaRoot));
    const xform stopLeft = HcMul(clip.m_LeftFootStartX, HcInverse(clip.m_DeltaPose.m_GoalArray[0].m_X));
    const xform stopRight = HcMul(clip.m_RightFootStartX, HcInverse(clip.m_DeltaPose.m_GoalArray[1].m_X));
    const float hS = HcHeight(clip, S, clip.m_LeftFootStartX, clip.m_RightFootStartX);
    auto mot = [&](const xform& x, float h) { return ClipMotionTransform(clip, x, h, S, hS); };
    const xform M = mot(R, HcHeight(clip, R, G0, G1));
    const xform Mp = mot(out.m_PrevRootX, HcHeight(clip, out.m_PrevRootX, out.m_PrevLeftFootX, out.m_PrevRightFootX));
    const xform A = mot(S, hS);
    const xform B = mot(SX, HcHeight(clip, SX, stopLeft, stopRight));
    out.m_DX = ClipMotionDelta(clip, input, Mp, M, A, B, tp, tc);
    out.m_MotionX = M;

    auto localRoot = [&](const xform& x, const xform& mx) { return HcMul(HcInverse(mx), x); };
    // The step from the local body at the stop to the local body at the start. Applied with weight
    // tc it grows from nothing to the full step, so a looping clip ends on the local body it began
    // with.
    const xform deltaLocal = HcMul(HcInverse(localRoot(SX, B)), localRoot(S, A));
    auto blendedRoot = [&](const xform& x, const xform& mx, float w) {
        const xform l = localRoot(x, mx);
        return loopBlend ? HcMul(l, HcWeighted(deltaLocal, w)) : l;
    };
    pose.m_RootX = blendedRoot(R, M, tc);
    // Goals are relative to the body until here; this puts them in the same space as the new root.
    for (int g = 0; g < 4; ++g)
        pose.m_GoalArray[g].m_X = HcMul(pose.m_RootX, goals[g]);
    const xform prevRoot = blendedRoot(out.m_PrevRootX, Mp, tp);
    out.m_PrevLeftFootX = HcMul(prevRoot, PL);
    out.m_PrevRightFootX = HcMul(prevRoot, PR);

    // Match target; kinds outside 0..5 are clamped into that range.
    const int32_t kind = input.m_TargetIndex < 0 ? 0 : input.m_TargetIndex > 5 ? 5 : input.m_TargetIndex;
    xform Rt, goalsAtTarget[4];
    float wt, targetTime;
    // A target time of exactly 1 takes the derived stop transform with full weight, without going
    // through ComputeClipTime.
    if (input.m_TargetTime == 1.0f)
    {
        Rt = SX;
        wt = 1;
        targetTime = clip.m_StopTime;
    }
    else
    {
        targetTime = ComputeClipTime(input.m_TargetTime, clip.m_StartTime, clip.m_StopTime, offset, clip.m_LoopTime,
                                     input.m_Reverse, wt, cycles);
        GetClipRootX(Rt, clip, memory, targetTime);
    }
    for (int g = 0; g < 4; ++g)
        GetClipGoalX(goalsAtTarget[g], clip, memory, targetTime, g);
    const xform Mt = mot(Rt, HcHeight(clip, Rt, goalsAtTarget[0], goalsAtTarget[1]));
    xform target = Mt;
    if (kind >= 1)
        target = HcMul(Mt, blendedRoot(Rt, Mt, wt));
    // Kind 0 targets the motion transform, 1 the body, and 2 to 5 the goals 0 to 3.
    if (kind >= 2)
    {
        int32_t g = kind - 2;
        // The result is mirrored at the end, so the opposite limb is sampled now: goals 0 and 1
        // swap, as do 2 and 3.
        if (mirror)
            g ^= 1;
        xform goal = goalsAtTarget[g];
        if (loopBlend)
            goal = HcMul(goal, HcWeighted(clip.m_DeltaPose.m_GoalArray[g].m_X, wt));
        target = HcMul(target, goal);
    }
    out.m_TargetX = HcMul(HcInverse(M), target);

    if (mirror)
    {
        MirrorHumanPose(pose);
        out.m_DX = HcMirror(out.m_DX, 0);
        out.m_TargetX = HcMirror(out.m_TargetX, kind < 2 ? 0 : kind < 4 ? 1 : 2);
        // Mirroring also exchanges the sides, so the left foot is kept before it is overwritten.
        const xform left = out.m_PrevLeftFootX;
        out.m_PrevLeftFootX = HcMirror(out.m_PrevRightFootX, 1);
        out.m_PrevRightFootX = HcMirror(left, 1);
    }
}
} // namespace kinvora
