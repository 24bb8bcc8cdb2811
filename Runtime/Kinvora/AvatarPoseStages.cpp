/*
 * Turns a human pose into local transforms for the avatar's skeleton, handing results on through
 * shared workspace poses. EvaluateHumanSkeletonPose fills the human local pose and, when feet IK
 * is requested, has StabilizeFootGoal raise the foot weights; those weights make EvaluateIKPass
 * run its solver and are then cleared. FinishSkeletonPose reads the local pose the other stages
 * leave, so it comes last of them. Foot transforms kept in the evaluation memory are the base for
 * the next step limit.
 */
#include "Runtime/Kinvora/AvatarPoseStages.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Kinvora/HumanIK.h"
#include "Runtime/Kinvora/HumanPoseOps.h"
#include "Runtime/Kinvora/KinvoraMath.h"

namespace kinvora
{
using namespace math;

namespace
{
// Gives radians per axis; q and -q yield the same vector, because only ratios to w count. A 90
// degree turn about y has y = w = 0.7071, so the result is 2 * atan(1) = 1.5708 on y. With several
// axes involved the length only approximates the true angle.
float4 ApsRotationVector(const float4& q)
{
    const float rw = ClampedReciprocal(q.w);
    return float4(2 * std::atan(q.x * rw), 2 * std::atan(q.y * rw), 2 * std::atan(q.z * rw), 0);
}

float4 ApsFromRotationVector(const float4& v)
{
    // A zero vector has no axis to normalise, hence the identity.
    const float angle = Length3(v);
    return angle > 0 ? QuatAxisAngle(v * (1.0f / angle), angle) : QuatIdentity();
}
} // namespace

void EvaluateHumanSkeletonPose(const AvatarConstant& avatar, const AvatarEvalInput& input, AvatarEvalOutput& output,
                               AvatarEvalMemory& memory, AvatarEvalWorkspace& workspace,
                               const ControllerConstant* controller)
{
    if (!controller || !AvatarIsHuman(avatar) || !workspace.m_HumanLocalPose || !output.m_HumanPose)
        return;
    const xform a = memory.m_AvatarX;
    HumanPose& extra = *workspace.m_WorkspaceHumanPose;
    ResetHumanPose(extra);
    const HumanPose* second = nullptr;
    if (input.m_LayersAffectMassCenter)
        CopyHumanPose(*output.m_MassCenterPose, *output.m_HumanPose);
    else if (controller->m_LayerCount >= 2)
    {
        // Keeps the full pose beside the mass-centre pose. With a single layer `second` stays null
        // and the mass-centre pose is used alone.
        CopyHumanPose(extra, *output.m_HumanPose);
        second = &extra;
    }
    HumanPoseToSkeletonPose(*avatar.m_Human, *output.m_MassCenterPose, second, a, *output.m_HumanPose,
                            *workspace.m_HumanLocalPose, *workspace.m_HumanGlobalPose);
    if (workspace.m_IKOnFeetRequested)
    {
        StabilizeFootGoal(1, avatar, input, memory, workspace, output);
        StabilizeFootGoal(0, avatar, input, memory, workspace, output);
    }
}

void StabilizeFootGoal(int foot, const AvatarConstant& avatar, const AvatarEvalInput& input, AvatarEvalMemory& memory,
                       AvatarEvalWorkspace& workspace, AvatarEvalOutput& output)
{
    const bool left = foot == 1;
    // The numbering flips here: foot 1 (left) uses goal 0, foot 0 (right) uses goal 1.
    HumanGoal& goal = output.m_HumanPose->m_GoalArray[left ? 0 : 1];
    xform& remembered = left ? memory.m_LeftFootX : memory.m_RightFootX;
    goal.m_WeightT = goal.m_WeightR = 1.0f;
    xform& g = goal.m_X;
    const float dt = input.m_DeltaTime;
    // The limit needs a remembered foot and a nonzero time step to divide by; otherwise the goal
    // keeps its position and rotation up to the spacing offset below.
    if (input.m_StabilizeFeet && !memory.m_FirstEval && dt != 0)
    {
        // Root motion of this frame, seen from the current avatar transform. Dividing by the
        // absolute time step keeps speeds positive when time runs backwards.
        const xform m = XformInvMul(memory.m_AvatarX, workspace.m_NextAvatarX);
        const float avatarSpeed = Length3(m.t) / std::fabs(dt);
        const float avatarAngular = Length3(ApsRotationVector(m.q)) / std::fabs(dt);
        const float footSpeed = left ? workspace.m_FootSpeeds.x : workspace.m_FootSpeeds.z;
        const float footAngular = left ? workspace.m_FootSpeeds.y : workspace.m_FootSpeeds.w;
        float s = footSpeed + avatarSpeed;
        // Slow motion pins the foot, fast motion gets twice the allowance. With dt = 0.02, a speed
        // of 0.05 allows no step, 0.5 allows 0.01 and 2 allows 0.08.
        s = s <= 0.1f ? 0 : s > 1.0f ? 2 * s : s;
        float a = footAngular + avatarAngular;
        // Same scheme in radians per second, with thresholds of about 10 and 100 degrees.
        a = a <= 0.1745329f ? 0 : a > 1.7453293f ? 2 * a : a;
        const float stepLimit = s * std::fabs(dt), angleLimit = a * std::fabs(dt);
        const xform& f = remembered;
        float4 d = QuatRotate(QuatConj(f.q), g.t - f.t);
        const float length = Length3(d);
        if (length > stepLimit)
            d = length > 0 ? d * (stepLimit / length) : d;
        float4 r = QuatMul(QuatConj(f.q), g.q);
        float4 v = ApsRotationVector(r);
        const float angle = Length3(v);
        // Within the limit, r stays the exact quaternion product and avoids the approximate round
        // trip through a rotation vector.
        if (angle > angleLimit)
        {
            v = angle > 0 ? v * (angleLimit / angle) : v;
            r = ApsFromRotationVector(v);
        }
        g.t = f.t + QuatRotate(f.q, f.s * d);
        g.q = Normalize4(QuatMul(f.q, r));
        g.s = f.s;
        remembered = g;
    }
    const Human& human = *avatar.m_Human;
    const float spacing = human.m_FeetSpacing * human.m_Scale;
    // Applied even when stabilisation is skipped. The shift follows the foot's own z axis, left
    // negative and right positive; clearing y afterwards keeps the goal's height.
    float4 offset = QuatRotate(g.q, float4(0, 0, left ? -spacing : spacing, 0));
    offset.y = 0;
    g.t = g.t + offset;
}

void EvaluateIKPass(const AvatarConstant& avatar, const AvatarEvalInput&, AvatarEvalOutput& output,
                    AvatarEvalMemory& memory, AvatarEvalWorkspace& workspace, bool hasController)
{
    if (!hasController || !AvatarIsHuman(avatar) || !output.m_HumanPose || !workspace.m_HumanLocalPose)
        return;
    HumanPose& h = *output.m_HumanPose;
    const float4& look = h.m_LookAtWeight;
    bool wanted = look.x > 0 || look.y > 0 || look.z > 0 || look.w > 0;
    for (const HumanGoal& goal : h.m_GoalArray.data)
        wanted = wanted || goal.m_WeightT > 0 || goal.m_WeightR > 0;
    // Done even when no IK is wanted, since FinishSkeletonPose reads this local pose. It must
    // precede the global computation, which starts from the root.
    workspace.m_HumanLocalPose->m_X[0] = h.m_RootX;
    const Human& human = *avatar.m_Human;
    if (wanted)
    {
        SkeletonPoseComputeGlobal(*human.m_Skeleton, *workspace.m_HumanLocalPose, *workspace.m_HumanGlobalPose);
        HumanIK(human, h, *workspace.m_HumanLocalPose, *workspace.m_HumanGlobalPose, *workspace.m_HumanScratchPose);
    }
    memory.m_LeftFootX = h.m_GoalArray[0].m_X;
    memory.m_RightFootX = h.m_GoalArray[1].m_X;
    // Clearing the weights makes each IK request last for one pass.
    h.m_LookAtWeight = float4(0, 0, 0, 0);
    for (HumanGoal& goal : h.m_GoalArray.data)
        goal.m_WeightT = goal.m_WeightR = 0;
}

void FinishSkeletonPose(const AvatarConstant& avatar, const AvatarEvalInput&, AvatarEvalOutput& output,
                        AvatarEvalMemory& memory, AvatarEvalWorkspace& workspace)
{
    if (!AvatarIsHuman(avatar) || !output.m_SkeletonPose || !workspace.m_HumanLocalPose ||
        avatar.m_HumanSkeletonIndexCount == 0 || avatar.m_AvatarSkeleton.IsNull())
        return;
    const Human& human = *avatar.m_Human;
    const Skeleton& humanSkeleton = *human.m_Skeleton;
    const Skeleton& avatarSkeleton = *avatar.m_AvatarSkeleton;
    SkeletonPose& carried = *workspace.m_HumanGlobalPose;
    SkeletonPose& o = *output.m_SkeletonPose;
    const int32_t r = avatar.m_HumanSkeletonIndexArray[0];
    // The global pose buffer is reused here for local transforms, so its former contents are lost
    // while the twist solve leaves the human local pose untouched.
    SkeletonPoseCopy(*workspace.m_HumanLocalPose, carried);
    HumanTwistSolve(human, carried, *workspace.m_HumanScratchPose);
    if (const SkeletonPose* defaults = avatar.m_AvatarSkeletonPose.Get())
        SkeletonPoseCopy(*defaults, o);
    o.m_X[0] = memory.m_AvatarX;
    // Without a mapped human root, only the defaults and the avatar root are written.
    if (r < 0)
        return;
    const int32_t humanChild = humanSkeleton.m_NodeCount > 1 ? 1 : 0;
    SkeletonPoseComputeGlobalChain(avatarSkeleton, o, o, r, 0);
    if (humanChild)
        SkeletonPoseComputeGlobalChain(humanSkeleton, carried, carried, humanChild, humanChild);
    // Gives the human root the global transform of its avatar node, so the child's local transform
    // is recomputed against it and the child stays in place. Ignoring rotation and scale, a child
    // at global x = 4 under an avatar node at x = 2 gets local x = 2.
    carried.m_X[0] = o.m_X[r];
    SkeletonPoseComputeLocalChain(avatarSkeleton, o, o, r, 0);
    if (humanChild)
        SkeletonPoseComputeLocalChain(humanSkeleton, carried, carried, humanChild, humanChild);
    // Now o holds local transforms again, so the copy below writes node r back unchanged.
    carried.m_X[0] = o.m_X[r];
    SkeletonPoseCopyByIndex(carried, o, std::min(avatar.m_HumanSkeletonIndexCount, carried.m_Count),
                            avatar.m_HumanSkeletonIndexArray.Get());
}

void ValuesToSkeletonPose(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                          const int32_t* bindings, SkeletonPose& destination, const int32_t* reverseHumanMap,
                          uint32_t firstNode)
{
    for (uint32_t k = firstNode; k < skeleton.m_NodeCount && k < destination.m_Count; ++k)
    {
        // Nodes driven by the human skeleton keep what the destination already holds.
        if (reverseHumanMap && reverseHumanMap[k] != -1)
            continue;
        const int32_t* b = bindings + 3 * k;
        const xform& d = defaultPose.m_X[k];
        xform& x = destination.m_X[k];
        // Each component falls back to the default pose by itself, so a node may have an animated
        // rotation and a default position. Node 4 reads bindings 12, 13 and 14.
        x.t = b[0] >= 0 && uint32_t(b[0]) < values.m_PositionCount ? values.m_PositionValues[b[0]] : d.t;
        x.q = b[1] >= 0 && uint32_t(b[1]) < values.m_QuaternionCount ? values.m_QuaternionValues[b[1]] : d.q;
        x.s = b[2] >= 0 && uint32_t(b[2]) < values.m_ScaleCount ? values.m_ScaleValues[b[2]] : d.s;
    }
}

void SkeletonPoseToValues(const SkeletonPose& pose, const int32_t* bindings, ValueArray& values)
{
    // Bindings must hold three entries for every pose node. Values without a valid binding keep
    // their content, and if nodes share an index the last one wins.
    for (uint32_t i = 0; i < pose.m_Count; ++i)
    {
        const int32_t* b = bindings + 3 * i;
        if (b[0] >= 0 && uint32_t(b[0]) < values.m_PositionCount)
            values.m_PositionValues[b[0]] = pose.m_X[i].t;
        if (b[1] >= 0 && uint32_t(b[1]) < values.m_QuaternionCount)
            values.m_QuaternionValues[b[1]] = pose.m_X[i].q;
        if (b[2] >= 0 && uint32_t(b[2]) < values.m_ScaleCount)
            values.m_ScaleValues[b[2]] = pose.m_X[i].s;
    }
}
} // namespace kinvora
