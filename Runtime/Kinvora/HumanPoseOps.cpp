/*
 * Combines human poses value by value and turns a finished pose into skeleton transforms. Two
 * visitors, one over the root and the four goal transforms, one over body and finger muscles,
 * carry most operations and pass along the mask bit for each value. Look-at data, goal weights and
 * the remaining hand fields lie outside both visitors, so operations built on them leave those
 * fields alone. For the skeleton, a scratch copy is placed by the avatar transform, folded for
 * missing bones and written over the reference pose.
 */
#include "Runtime/Kinvora/HumanPoseOps.h"

#include <cmath>
#include <utility>

#include "Runtime/Kinvora/Hand.h"
#include "Runtime/Kinvora/KinvoraMath.h"

namespace kinvora
{
using namespace math;

namespace
{
// These bases must match the layout of HumanPoseMask: muscle 51 takes bit 52, so goal 0 follows at
// 53 and goal 3 ends at 56.
const uint32_t kPoseRootBit = 0;
const uint32_t kPoseMuscleBit = 1;
const uint32_t kPoseGoalBit = 53;
const uint32_t kPoseLeftHandBit = 57;
const uint32_t kPoseRightHandBit = 58;

// Raises the size of each scale lane to w and puts the sign back, because pow of a negative base
// with a fractional exponent gives NaN. A lane of -4 at w 0.5 becomes -2. The fourth lane is fixed
// at 1.
float4 PoseSignedPower(const float4& s, float w)
{
    auto lane = [w](float v) { return std::copysign(std::pow(std::fabs(v), w), v); };
    return float4(lane(s.x), lane(s.y), lane(s.z), 1);
}

// a composed with b: t = ta + qa (sa * tb), q = qa qb, s = sa * sb.
xform PoseCompose(const xform& a, const xform& b)
{
    xform r;
    r.t = a.t + QuatRotate(a.q, a.s * b.t);
    r.q = Normalize4(QuatMul(a.q, b.q));
    r.s = a.s * b.s;
    return r;
}

// Scales the vector part of the rotation and keeps q.w, which multiplies the tangent of the half
// angle, not the angle: 90 degrees at w 0.5 gives a tangent of 0.5, about 53 degrees.
xform PoseWeighted(const xform& x, float w)
{
    xform r;
    r.t = x.t * w;
    r.q = Normalize4(float4(w * x.q.x, w * x.q.y, w * x.q.z, x.q.w));
    r.s = PoseSignedPower(x.s, w);
    return r;
}

// Reflects across the plane x = 0. A rotation about x survives the reflection, while rotations
// about y and z reverse, hence the opposite signs to the translation.
xform PoseMirrored(const xform& x)
{
    xform r = x;
    r.t.x = -x.t.x;
    r.q = float4(x.q.x, -x.q.y, -x.q.z, x.q.w);
    return r;
}

// Applies `op` to the root and each goal transform (with its mask bit).
template <class Op> void ForEachPoseXform(HumanPose& d, const HumanPose* s, Op op)
{
    // The order root, then goals 0 to 3 must hold: add and subtract count the calls to find the
    // matching transform of their other operand. With a null s, op must not read its pointer.
    op(d.m_RootX, s ? &s->m_RootX : nullptr, kPoseRootBit);
    for (uint32_t g = 0; g < 4; ++g)
        op(d.m_GoalArray[g].m_X, s ? &s->m_GoalArray[g].m_X : nullptr, kPoseGoalBit + g);
}

// Applies `op` to every muscle and finger muscle value (with its mask bit).
template <class Op> void ForEachPoseMuscle(HumanPose& d, const HumanPose* s, Op op)
{
    for (uint32_t m = 0; m < kHumanMuscleCount; ++m)
        op(d.m_DoFArray[m], s ? s->m_DoFArray[m] : 0.0f, kPoseMuscleBit + m);
    for (uint32_t m = 0; m < kHandMuscleCount; ++m)
    {
        op(d.m_LeftHandPose.m_DoFArray[m], s ? s->m_LeftHandPose.m_DoFArray[m] : 0.0f, kPoseLeftHandBit);
        op(d.m_RightHandPose.m_DoFArray[m], s ? s->m_RightHandPose.m_DoFArray[m] : 0.0f, kPoseRightHandBit);
    }
}

bool PoseMaskFull(const HumanPoseMask& mask)
{
    const HumanPoseMask full = FullHumanPoseMask();
    return (mask.word0 & full.word0) == full.word0 && (mask.word1 & full.word1) == full.word1;
}
} // namespace

// Also clears the look-at data and goal weights, which ResetHumanPose keeps, so a record with
// unknown contents needs this call.
void InitHumanPose(HumanPose& pose)
{
    pose.m_RootX = xform();
    pose.m_LookAtPosition = float4(0, 0, 0, 0);
    pose.m_LookAtWeight = float4(0, 0, 0, 0);
    for (uint32_t g = 0; g < 4; ++g)
    {
        pose.m_GoalArray[g].m_X = xform();
        pose.m_GoalArray[g].m_WeightT = pose.m_GoalArray[g].m_WeightR = 0;
    }
    InitHandPose(pose.m_LeftHandPose);
    InitHandPose(pose.m_RightHandPose);
    for (uint32_t m = 0; m < kHumanMuscleCount; ++m)
        pose.m_DoFArray[m] = 0;
}

void ResetHumanPose(HumanPose& pose)
{
    ForEachPoseXform(pose, nullptr, [](xform& x, const xform*, uint32_t) { x = xform(); });
    ForEachPoseMuscle(pose, nullptr, [](float& v, float, uint32_t) { v = 0; });
}

void CopyHumanPose(HumanPose& destination, const HumanPose& source, bool keepRootAndGoals)
{
    ForEachPoseMuscle(destination, &source, [](float& d, float s, uint32_t) { d = s; });
    if (!keepRootAndGoals)
        ForEachPoseXform(destination, &source, [](xform& d, const xform* s, uint32_t) { d = *s; });
}

void CopyHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask)
{
    if (PoseMaskFull(mask))
    {
        CopyHumanPose(destination, source);
        return;
    }
    // Parts outside the mask are overwritten with zero or the identity, unlike in the layer
    // blends, where they keep their value.
    ForEachPoseMuscle(destination, &source,
                      [&mask](float& d, float s, uint32_t bit) { d = mask.Test(bit) ? s : 0.0f; });
    ForEachPoseXform(destination, &source,
                     [&mask](xform& d, const xform* s, uint32_t bit) { d = mask.Test(bit) ? *s : xform(); });
}

void AddHumanPose(HumanPose& result, const HumanPose& a, const HumanPose& b)
{
    const xform* ax[5] = {&a.m_RootX, &a.m_GoalArray[0].m_X, &a.m_GoalArray[1].m_X, &a.m_GoalArray[2].m_X,
                          &a.m_GoalArray[3].m_X};
    int i = 0;
    ForEachPoseXform(result, &b, [&](xform& r, const xform* bx, uint32_t) { r = PoseCompose(*ax[i++], *bx); });
    for (uint32_t m = 0; m < kHumanMuscleCount; ++m)
        result.m_DoFArray[m] = a.m_DoFArray[m] + b.m_DoFArray[m];
    for (uint32_t m = 0; m < kHandMuscleCount; ++m)
    {
        result.m_LeftHandPose.m_DoFArray[m] = a.m_LeftHandPose.m_DoFArray[m] + b.m_LeftHandPose.m_DoFArray[m];
        result.m_RightHandPose.m_DoFArray[m] = a.m_RightHandPose.m_DoFArray[m] + b.m_RightHandPose.m_DoFArray[m];
    }
}

void SubtractHumanPose(HumanPose& result, const HumanPose& a, const HumanPose& b)
{
    const xform* ax[5] = {&a.m_RootX, &a.m_GoalArray[0].m_X, &a.m_GoalArray[1].m_X, &a.m_GoalArray[2].m_X,
                          &a.m_GoalArray[3].m_X};
    int i = 0;
    ForEachPoseXform(result, &b, [&](xform& r, const xform* bx, uint32_t) {
        const xform& x = *ax[i++];
        xform d;
        // The offset is turned into b's frame, so composing a unit-scale b with the result gives
        // back a's position and rotation. With b turned 90 degrees about z, (0, 1, 0) becomes (1,
        // 0, 0).
        d.t = QuatRotate(QuatConj(bx->q), x.t - bx->t);
        d.q = Normalize4(QuatMul(QuatConj(bx->q), x.q));
        // Scale is not differenced; adding the result later leaves scale as it is.
        d.s = float4(1, 1, 1, 1);
        r = d;
    });
    for (uint32_t m = 0; m < kHumanMuscleCount; ++m)
        result.m_DoFArray[m] = a.m_DoFArray[m] - b.m_DoFArray[m];
    for (uint32_t m = 0; m < kHandMuscleCount; ++m)
    {
        result.m_LeftHandPose.m_DoFArray[m] = a.m_LeftHandPose.m_DoFArray[m] - b.m_LeftHandPose.m_DoFArray[m];
        result.m_RightHandPose.m_DoFArray[m] = a.m_RightHandPose.m_DoFArray[m] - b.m_RightHandPose.m_DoFArray[m];
    }
}

void WeightHumanPose(HumanPose& result, const HumanPose& pose, float weight)
{
    ForEachPoseXform(result, &pose, [weight](xform& r, const xform* x, uint32_t) { r = PoseWeighted(*x, weight); });
    ForEachPoseMuscle(result, &pose, [weight](float& r, float v, uint32_t) { r = v * weight; });
}

void MirrorHumanPose(HumanPose& pose)
{
    pose.m_RootX = PoseMirrored(pose.m_RootX);
    const float4 halfTurnY(0, 1, 0, 0), halfTurnZ(0, 0, 1, 0);
    for (uint32_t pair = 0; pair < 2; ++pair)
    {
        xform& left = pose.m_GoalArray[2 * pair].m_X;
        xform& right = pose.m_GoalArray[2 * pair + 1].m_X;
        const float4& turn = pair == 0 ? halfTurnY : halfTurnZ;
        // Both new values are computed before either is stored, since each side is built from the
        // other's old transform.
        xform newLeft = PoseMirrored(right), newRight = PoseMirrored(left);
        newLeft.q = QuatMul(newLeft.q, turn);
        newRight.q = QuatMul(newRight.q, turn);
        left = newLeft;
        right = newRight;
    }
    for (uint32_t m : {1u, 2u, 4u, 5u, 7u, 8u, 10u, 11u, 13u, 15u, 17u})
        pose.m_DoFArray[m] = -pose.m_DoFArray[m];
    auto swapRange = [&pose](uint32_t a, uint32_t b, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            std::swap(pose.m_DoFArray[a + i], pose.m_DoFArray[b + i]);
    };
    // Muscles 18 to 25 trade places with 26 to 33, and 34 to 42 with 43 to 51, without a sign
    // change; muscle 20 trades with 28.
    swapRange(18, 26, 8);
    swapRange(34, 43, 9);
    for (uint32_t m = 0; m < kHandMuscleCount; ++m)
        std::swap(pose.m_LeftHandPose.m_DoFArray[m], pose.m_RightHandPose.m_DoFArray[m]);
}

// The result is cleared before the inputs are read, so it must not be one of them. Weights are not
// divided by their sum: muscles of 1 at weights 0.5 and 0.25 give 0.75, while a single pose at
// 0.25 still gives its full rotation, because rotations are normalized at the end.
void BlendHumanPoses(HumanPose& result, const HumanPose* const* poses, const float* weights, uint32_t count)
{
    ForEachPoseMuscle(result, nullptr, [](float& r, float, uint32_t) { r = 0; });
    ForEachPoseXform(result, nullptr, [](xform& r, const xform*, uint32_t) {
        r.t = float4(0, 0, 0, 0);
        r.q = float4(0, 0, 0, 0);
        r.s = float4(1, 1, 1, 1);
    });
    for (uint32_t k = 0; k < count; ++k)
    {
        const float w = weights[k];
        ForEachPoseMuscle(result, poses[k], [w](float& r, float v, uint32_t) { r += v * w; });
        ForEachPoseXform(result, poses[k], [w](xform& r, const xform* x, uint32_t) {
            r.t = r.t + x->t * w;
            // q and -q are the same rotation, so a term pointing away from the running sum is
            // subtracted; added, it would cancel the others. The first term meets a zero sum and
            // is added.
            r.q = Dot4(r.q, x->q) < 0 ? r.q - x->q * w : r.q + x->q * w;
            r.s = r.s * PoseSignedPower(x->s, w);
        });
    }
    ForEachPoseXform(result, nullptr, [](xform& r, const xform*, uint32_t) {
        // A zero sum (no weight at all) blends to the identity rotation.
        r.q = Dot4(r.q, r.q) > 0 ? Normalize4(r.q) : QuatIdentity();
    });
}

void BlendHumanPoseLayer(HumanPose& destination, const HumanPose& source, float weight, const HumanPoseMask& mask)
{
    const float w = weight;
    ForEachPoseMuscle(destination, &source, [&](float& d, float s, uint32_t bit) {
        if (mask.Test(bit))
            d = d * (1 - w) + s * w;
    });
    ForEachPoseXform(destination, &source, [&](xform& d, const xform* s, uint32_t bit) {
        if (!mask.Test(bit))
            return;
        d.t = d.t * (1 - w) + s->t * w;
        d.q = Normalize4(d.q * (1 - w) + QuatAlign(d.q, s->q) * w);
        // Scales blend as a^(1-w) times b^w: 1 and 4 at w 0.5 give 2, not 2.5. The sign always
        // comes from the destination, even at w 1.
        auto lane = [w](float a, float b) {
            return std::copysign(std::pow(std::fabs(a), 1 - w) * std::pow(std::fabs(b), w), a);
        };
        d.s = float4(lane(d.s.x, s->s.x), lane(d.s.y, s->s.y), lane(d.s.z, s->s.z), d.s.w);
    });
}

void AddHumanPoseLayer(HumanPose& destination, const HumanPose& source, float weight, const HumanPoseMask& mask)
{
    const float w = weight;
    ForEachPoseMuscle(destination, &source, [&](float& d, float s, uint32_t bit) {
        if (mask.Test(bit))
            d += w * s;
    });
    ForEachPoseXform(destination, &source, [&](xform& d, const xform* s, uint32_t bit) {
        // The source is composed on the right, so its offset is turned and scaled by the
        // destination, and the order of layers matters.
        if (mask.Test(bit))
            d = PoseCompose(d, PoseWeighted(*s, w));
    });
}

// Each moved muscle is zeroed, so a second call on the same pose adds nothing. With no left
// shoulder, muscle 34 at 0.4 adds 0.06 to muscle 36 and becomes 0.
void FoldMissingBoneMuscles(const Human& human, HumanPose& pose)
{
    float* m = pose.m_DoFArray.data;
    auto fold = [m](int into, int from, float factor) {
        m[into] += factor * m[from];
        m[from] = 0;
    };
    if (human.m_HumanBoneIndex[kNeck] < 0)
        for (int i = 0; i < 3; ++i)
            fold(9 + i, 6 + i, 1);
    if (human.m_HumanBoneIndex[kChest] < 0)
        for (int i = 0; i < 3; ++i)
            fold(0 + i, 3 + i, 1);
    if (human.m_HumanBoneIndex[kLeftShoulder] < 0)
    {
        fold(36, 34, 0.15f);
        fold(37, 35, 0.28125f);
    }
    if (human.m_HumanBoneIndex[kRightShoulder] < 0)
    {
        fold(45, 43, 0.15f);
        fold(46, 44, 0.28125f);
    }
}

// Nodes that are unmapped or have no axes are skipped and keep what skeletonPose holds, so the
// caller must fill it beforehand.
void SetSkeletonMuscles(const Human& human, const HumanPose& pose, SkeletonPose& skeletonPose)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    if (!skeleton)
        return;
    for (int32_t b = 1; b < kHumanBoneCount; ++b)
    {
        const int32_t node = human.m_HumanBoneIndex[b];
        if (node < 0 || skeleton->m_Node[node].m_AxesId < 0)
            continue;
        float v[3];
        for (int32_t axis = 0; axis < 3; ++axis)
        {
            const int32_t muscle = MuscleFromBone(b, axis);
            v[axis] = muscle < 0 ? 0.0f : pose.m_DoFArray[muscle];
        }
        AxesToRotation(*skeleton, skeletonPose, float4(v[0], v[1], v[2], 0), node);
    }
    if (human.m_HasLeftHand && !human.m_LeftHand.IsNull())
        HandPoseToSkeletonPose(*human.m_LeftHand, *skeleton, pose.m_LeftHandPose, skeletonPose);
    if (human.m_HasRightHand && !human.m_RightHand.IsNull())
        HandPoseToSkeletonPose(*human.m_RightHand, *skeleton, pose.m_RightHandPose, skeletonPose);
}

void HumanPoseToSkeletonPose(const Human& human, const HumanPose& pose, const HumanPose* second,
                             const xform& avatarX, HumanPose& working, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    const SkeletonPose* reference = human.m_SkeletonPose.Get();
    if (!skeleton || !reference || skeleton->m_NodeCount == 0)
        return;
    CopyHumanPose(working, pose);
    // Scaled before the avatar transform, so that the avatar's own offset is not scaled: 1 with
    // m_Scale 0.9 and avatar scale 2 ends 1.8 from the avatar.
    working.m_RootX.t = working.m_RootX.t * human.m_Scale;
    working.m_RootX = PoseCompose(avatarX, working.m_RootX);
    for (uint32_t g = 0; g < 4; ++g)
    {
        xform& goal = working.m_GoalArray[g].m_X;
        goal.t = goal.t * human.m_Scale;
        goal = PoseCompose(avatarX, goal);
        // The first two goals move back along their own x axis, which needs the composed rotation,
        // so this comes last. A height of 0.1 under avatar scale 2 moves the goal by 0.2.
        if (g < 2)
        {
            const float height = GetFeetBottomHeight(human, g == 0);
            goal.t = goal.t - QuatRotate(goal.q, float4(1, 0, 0, 0)) * (height * avatarX.s.x);
        }
    }
    SkeletonPoseCopy(*reference, local);
    FoldMissingBoneMuscles(human, working);
    SetSkeletonMuscles(human, working, local);
    // This global pose serves to measure the body transform. The writes below go to local alone,
    // so global does not follow them.
    SkeletonPoseComputeGlobal(*skeleton, local, global);
    const int32_t hips = human.m_HumanBoneIndex[kHips];
    if (hips >= 0)
    {
        const xform body = ComputeHumanRootX(human, global);
        const xform& h = global.m_X[hips];
        // Stores the hips relative to the body frame. Node 0 then takes the placed root, so with
        // the hips directly under it the body frame lands on that root.
        local.m_X[hips].t = QuatRotate(QuatConj(body.q), h.t - body.t);
        local.m_X[hips].q = Normalize4(QuatMul(QuatConj(body.q), h.q));
        local.m_X[hips].s = h.s;
    }
    local.m_X[0] = working.m_RootX;
    // Applied after the hips were derived, so the body placement still comes from the first pose's
    // muscles and only bone rotations change.
    if (second)
    {
        CopyHumanPose(working, *second, true);
        FoldMissingBoneMuscles(human, working);
        SetSkeletonMuscles(human, working, local);
    }
}
} // namespace kinvora
