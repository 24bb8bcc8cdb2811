/*
 * Bends an already posed skeleton towards its look-at target and limb goals, then offers a
 * separate pass that spreads twist along the limbs. HumanIK works from the trunk outwards: spine,
 * chest, neck, head and eyes, then the limb positions, then the end rotations, since each stage
 * moves what hangs below it. The local and global poses are edited together, and the head's global
 * transform must be current on entry. Global transforms are refreshed just along the chain the
 * next step reads, so a reordered step may read stale ones.
 */
#include "Runtime/Kinvora/HumanIK.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Kinvora/KinvoraMath.h"

namespace kinvora
{
using namespace math;

namespace
{
float IkClamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

const Axes* IkNodeAxes(const Human& human, int32_t node)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    const int32_t id = skeleton->m_Node[node].m_AxesId;
    return id >= 0 ? &skeleton->m_AxesArray[id] : nullptr;
}

// The cross product and the sum of length product and dot product form a quaternion at half the
// angle, so the inputs need not be unit length. For (1,0,0) and (0,1,0) it is (0,0,1,1) before
// normalising, a 90 degree turn about z.
float4 IkShortestArc(const float4& u, const float4& v)
{
    const float4 c = Cross(u, v);
    return Normalize4(float4(c.x, c.y, c.z, Length3(u) * Length3(v) + Dot3(u, v)));
}

// Turns `node` by `q` in global space, then refreshes its local rotation and
// the global transform of `refresh` below it.
void IkTurnJoint(const Skeleton& skeleton, int32_t node, const float4& q, SkeletonPose& local, SkeletonPose& global,
                 int32_t refresh)
{
    global.m_X[node].q = Normalize4(QuatMul(q, global.m_X[node].q));
    // The local rotation must be taken from the turned global one first, because the chain below
    // is then rebuilt from local transforms.
    SkeletonPoseComputeLocalChainQ(skeleton, global, local, node, node);
    if (refresh >= 0)
        SkeletonPoseComputeGlobalChain(skeleton, local, global, refresh, node);
}

float4 IkLookOrigin(const Human& human, const SkeletonPose& global)
{
    const int32_t head = human.m_HumanBoneIndex[kHead];
    const int32_t left = human.m_HumanBoneIndex[kLeftEye], right = human.m_HumanBoneIndex[kRightEye];
    const SkeletonPose* reference = human.m_SkeletonPose.Get();
    if (left < 0 || right < 0 || !reference)
        return global.m_X[head].t;
    // The midpoint of the eyes comes from the reference pose, whose eye positions are used as
    // offsets in the head's space, so the current turn of the eyes has no effect on it.
    return XformPoint(global.m_X[head], (reference->m_X[left].t + reference->m_X[right].t) * 0.5f);
}
} // namespace

float4 ApplyPostRotation(const Human& human, int32_t node, const float4& rotation)
{
    const Axes* axes = IkNodeAxes(human, node);
    return axes ? Normalize4(QuatMul(rotation, axes->m_PostQ)) : rotation;
}

float4 RemovePostRotation(const Human& human, int32_t node, const float4& rotation)
{
    const Axes* axes = IkNodeAxes(human, node);
    return axes ? Normalize4(QuatMul(rotation, QuatConj(axes->m_PostQ))) : rotation;
}

// Finds the global turn about the joint that brings the line of sight towards the target. The
// sight runs from origin along the negative axis of frame, and its point at the target's distance
// is swung towards the target. When origin lies away from the joint one turn may not hit exactly,
// as origin moves too. Weight scales the vector part, from 0 for no turn to 1 for the full one.
float4 AimRotation(const xform& joint, const float4& origin, const float4& frame, const float4& axis,
                   const float4& target, float weight)
{
    const float d = Length3(target - origin);
    const float4 look = origin - QuatRotate(frame, axis) * d;
    const float4 q = IkShortestArc(look - joint.t, target - joint.t);
    return Normalize4(float4(weight * q.x, weight * q.y, weight * q.z, q.w));
}

void SetGoalEndRotation(const Human& human, const float4& rotation, int32_t goal, SkeletonPose& local,
                        SkeletonPose& global, SkeletonPose& scratch)
{
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    const HumanLimbChain& chain = GetHumanLimbChain(goal);
    const int32_t end = human.m_HumanBoneIndex[chain.m_EndBone];
    const int32_t mid = human.m_HumanBoneIndex[chain.m_MidBone];
    if (end < 0)
        return;
    const int32_t parent = skeleton.m_Node[end].m_ParentId;
    const float4 parentQ = parent >= 0 ? global.m_X[parent].q : QuatIdentity();
    const float4 r = Normalize4(QuatMul(QuatConj(parentQ), rotation));
    scratch.m_X[end].q = r;
    const Axes* axes = IkNodeAxes(human, end);
    // Twist can be handed up only to a middle bone that is the direct parent; otherwise the end
    // takes the whole rotation.
    if (!axes || mid < 0 || parent != mid)
    {
        local.m_X[end].q = r;
        return;
    }
    // r = swing * twist, the twist about the end's own twist axis; the twist
    // moves up into the middle bone and the end keeps the swing.
    const float4 a = QuatRotate(axes->m_PostQ, float4(1, 0, 0, 0));
    const float4 projected = a * Dot3(a, r);
    const float4 twist = Normalize4(float4(projected.x, projected.y, projected.z, r.w));
    const float4 swing = Normalize4(QuatMul(r, QuatConj(twist)));
    // With swing * twist * inverse swing added to the middle bone and swing left on the end, the
    // product of the two is still middle * r, so the end keeps the requested global rotation.
    local.m_X[mid].q = Normalize4(QuatMul(local.m_X[mid].q, QuatMul(QuatMul(swing, twist), QuatConj(swing))));
    local.m_X[end].q = swing;
    SkeletonPoseComputeGlobalChain(skeleton, local, global, end, mid);
}

void HumanIK(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global,
             SkeletonPose& scratch)
{
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    auto idx = [&human](int32_t bone) { return human.m_HumanBoneIndex[bone]; };
    const float c = IkClamp01(pose.m_LookAtWeight.x), b = IkClamp01(pose.m_LookAtWeight.y);
    const float h = IkClamp01(pose.m_LookAtWeight.z), e = IkClamp01(pose.m_LookAtWeight.w);
    const int32_t head = idx(kHead);
    float4 target = pose.m_LookAtPosition;
    const float4 up(0, 1, 0, 0);
    if (head >= 0 && (b > 0 || h > 0 || e > 0))
    {
        if (c > 0)
        {
            const float4 origin = IkLookOrigin(human, global);
            const float4 look = -QuatRotate(ApplyPostRotation(human, head, global.m_X[head].q), up);
            float4 q = IkShortestArc(look, target - origin);
            if (q.w < 0)
                q = -q;
            // k is the cosine of half the free angle, (1 - c) * 180 degrees. Targets within it
            // stay put, while those beyond are eased back instead of cut off: with c = 0.5 the
            // free angle is 90 degrees, and a target at 120 degrees moves to about 75. Its
            // distance from the origin is kept.
            const float k = std::cos((1 - c) * 1.5707964f);
            if (k > q.w)
            {
                const float s = q.w / k;
                q = Normalize4(float4(q.x * s, q.y * s, q.z * s, k + (1 - k) * (k - q.w) / k));
                target = origin + QuatRotate(q, Normalize3(look)) * Length3(target - origin);
            }
        }
        auto aimAtHead = [&](int32_t bone, float w) {
            const int32_t node = idx(bone);
            if (node < 0 || w <= 0)
                return;
            const float4 frame = ApplyPostRotation(human, head, global.m_X[head].q);
            const float4 q = AimRotation(global.m_X[node], global.m_X[head].t, frame, up, target, w);
            IkTurnJoint(skeleton, node, q, local, global, head);
        };
        if (b > 0)
        {
            // The spine takes half the weight when a chest follows to do the rest, and all of it
            // when there is none.
            aimAtHead(kSpine, idx(kChest) >= 0 ? 0.5f * b : b);
            aimAtHead(kChest, b);
        }
        if (h > 0)
        {
            auto aimLook = [&](int32_t bone, float w) {
                const int32_t node = idx(bone);
                if (node < 0)
                    return;
                const float4 frame = ApplyPostRotation(human, head, global.m_X[head].q);
                const float4 q = AimRotation(global.m_X[node], IkLookOrigin(human, global), frame, up, target, w);
                IkTurnJoint(skeleton, node, q, local, global, head);
            };
            aimLook(kNeck, 0.5f * h);
            // The eye midpoint swings along with the head, so the aim is repeated from the new
            // origin. At h = 0.5 the neck turns with weight 0.25, and so does each head pass.
            for (int i = 0; i < 3; ++i)
                aimLook(kHead, h * h);
        }
        if (e > 0)
            for (int32_t eye : {int32_t(kLeftEye), int32_t(kRightEye)})
            {
                const int32_t node = idx(eye);
                if (node < 0)
                    continue;
                // The turns above refreshed the chain no further than the head, so the eye has to
                // catch up before it is aimed.
                SkeletonPoseComputeGlobalChain(skeleton, local, global, node, head);
                const float4 frame = ApplyPostRotation(human, node, global.m_X[node].q);
                // The eye's own position is both joint and origin, and the negated axis makes its
                // sight run along the frame's positive x.
                const float4 q =
                    AimRotation(global.m_X[node], global.m_X[node].t, frame, float4(-1, 0, 0, 0), target, e);
                IkTurnJoint(skeleton, node, q, local, global, -1);
            }
    }
    for (int32_t g = 0; g < 4; ++g)
    {
        const float w = IkClamp01(pose.m_GoalArray[g].m_WeightT);
        const HumanLimbChain& chain = GetHumanLimbChain(g);
        const int32_t top = idx(chain.m_TopBone), mid = idx(chain.m_MidBone), end = idx(chain.m_EndBone);
        if (w <= 0 || top < 0 || mid < 0 || end < 0)
            continue;
        // Trunk turns may have moved this limb, so its global transforms are rebuilt before the
        // end position is read.
        SkeletonPoseComputeGlobalChain(skeleton, local, global, end, -1);
        const float4 endT = global.m_X[end].t;
        const float4 goalT = endT + (pose.m_GoalArray[g].m_X.t - endT) * w;
        // The allowed stretch fades with the goal weight: a limit of 0.05 at weight 0.5 becomes
        // 0.025.
        const float k = w * (g < 2 ? human.m_LegStretch : human.m_ArmStretch);
        LimbStretch(skeleton, top, mid, end, goalT, float4(k, k, k, k), local, global);
        SkeletonPoseComputeGlobalChain(skeleton, local, global, end, -1);
        SolveLimbIK(skeleton, top, mid, end, goalT, w, local, global);
    }
    // Rotations wait until the limbs are placed, because solving a position turns the bones above
    // the end.
    for (int32_t g = 0; g < 4; ++g)
    {
        const float w = IkClamp01(pose.m_GoalArray[g].m_WeightR);
        const int32_t end = idx(GetHumanLimbChain(g).m_EndBone);
        if (w <= 0 || end < 0)
            continue;
        SkeletonPoseComputeGlobalChain(skeleton, local, global, end, -1);
        const float4 r = ApplyPostRotation(human, end, global.m_X[end].q);
        // A rotation and its negative are the same turn, so the goal is brought to the sign of r
        // before the two are blended by component.
        const float4 goalQ = QuatAlign(r, pose.m_GoalArray[g].m_X.q);
        const float4 blended = Normalize4(r + (goalQ - r) * w);
        SetGoalEndRotation(human, RemovePostRotation(human, end, blended), g, local, global, scratch);
    }
}

// Keeps a share of each upper bone's twist and passes the remainder to the bone below, whose
// global rotation stays as it was. Global rotations must be current on entry, and just the
// rotations are updated, not the positions.
void HumanTwistSolve(const Human& human, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton& skeleton = *human.m_Skeleton.Get();
    struct Pair
    {
        int32_t upper, lower;
        float share;
    } pairs[] = {
        {kLeftLowerArm, kLeftHand, human.m_ForeArmTwist},      {kLeftUpperArm, kLeftLowerArm, human.m_ArmTwist},
        {kRightLowerArm, kRightHand, human.m_ForeArmTwist},    {kRightUpperArm, kRightLowerArm, human.m_ArmTwist},
        {kLeftLowerLeg, kLeftFoot, human.m_LegTwist},          {kLeftUpperLeg, kLeftLowerLeg, human.m_UpperLegTwist},
        {kRightLowerLeg, kRightFoot, human.m_LegTwist},        {kRightUpperLeg, kRightLowerLeg, human.m_UpperLegTwist},
    };
    // In each limb the lower pair goes first, so the forearm or lower leg is scaled by its own
    // share before it receives twist from the bone above.
    for (const Pair& pair : pairs)
    {
        const int32_t upper = human.m_HumanBoneIndex[pair.upper], lower = human.m_HumanBoneIndex[pair.lower];
        if (upper < 0 || lower < 0 || !IkNodeAxes(human, upper) || skeleton.m_Node[lower].m_ParentId != upper)
            continue;
        float4 v;
        RotationToAxes(v, skeleton, local, upper);
        v.x *= pair.share;
        const float4 lowerGlobal = global.m_X[lower].q;
        AxesToRotation(skeleton, local, v, upper);
        const int32_t parent = skeleton.m_Node[upper].m_ParentId;
        const float4 parentQ = parent >= 0 ? global.m_X[parent].q : QuatIdentity();
        global.m_X[upper].q = Normalize4(QuatMul(parentQ, local.m_X[upper].q));
        // Solving the lower bone's local rotation against the changed upper one is what takes up
        // the removed twist; this holds only for a direct child, hence the parent test above.
        local.m_X[lower].q = Normalize4(QuatMul(QuatConj(global.m_X[upper].q), lowerGlobal));
    }
}
} // namespace kinvora
