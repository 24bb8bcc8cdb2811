/*
 * Runs stages of the avatar pose pipeline one at a time on a small T-pose human and checks the
 * transforms and weights they leave behind. HumanAvatar builds the records that the human stages
 * share: the constant, input, memory, workspace and output. A test fills the fields a stage reads,
 * often the local pose in the workspace or the goals in the output's human pose, calls the stage
 * and reads the result from the same records. The value-array test needs no human and uses a bare
 * three-node skeleton.
 */
#include <gtest/gtest.h>

#include "Runtime/Kinvora/AvatarPoseStages.h"
#include "Runtime/Kinvora/HumanPoseOps.h"
#include "Tests/Kinvora/HumanFixture.h"
#include "Tests/Kinvora/KinvoraTestSupport.h"

using namespace kinvora;
using namespace kinvora::math;

namespace
{
// Keeps raw pointers into the allocator and has no destructor of its own, so the allocator must
// outlive it; the tests declare the allocator first for that reason.
struct HumanAvatar
{
    explicit HumanAvatar(memory::Allocator& allocator) : human(allocator)
    {
        // The records depend on this constant, so it is made first. The human's own skeleton
        // doubles as the avatar skeleton, which lets the tests use the same node numbers on both
        // sides.
        avatar = CreateAvatarConstant(human.skeleton, human.global, nullptr, human.human, nullptr, -1, xform(),
                                      allocator);
        input = CreateAvatarEvalInput(avatar, allocator);
        memory = CreateAvatarEvalMemory(avatar, allocator);
        workspace = CreateAvatarEvalWorkspace(*avatar, allocator);
        output = CreateAvatarEvalOutput(*avatar, true, allocator);
    }
    TPoseHuman human;
    AvatarConstant* avatar;
    AvatarEvalInput* input;
    AvatarEvalMemory* memory;
    AvatarEvalWorkspace* workspace;
    AvatarEvalOutput* output;
};
} // namespace

TEST(KinvoraAvatarPoseStages, FeetGoalsWithoutStabilizing)
{
    memory::ChainedAllocator allocator(1 << 18);
    HumanAvatar a(allocator);
    a.human.human->m_FeetSpacing = 0.1f;
    HumanPose& pose = *a.output->m_HumanPose;
    pose.m_GoalArray[0].m_X.t = float4(-0.1f, 0, 0, 0);
    pose.m_GoalArray[0].m_X.q = QuatAxisAngle(float4(0, 1, 0, 0), 1.5707964f); // a quarter turn
    StabilizeFootGoal(1, *a.avatar, *a.input, *a.memory, *a.workspace, *a.output);
    EXPECT_EQ(1.0f, pose.m_GoalArray[0].m_WeightT);
    EXPECT_EQ(1.0f, pose.m_GoalArray[0].m_WeightR);
    // (0, 0, -spacing * scale) turned a quarter about y, flattened.
    const float s = 0.1f * a.human.human->m_Scale;
    // The quarter turn about y takes -z to -x, so the spacing offset of length s adds to the
    // goal's x of -0.1 and leaves z at 0.
    ExpectFloat4Near(float4(-0.1f - s, 0, 0, 0), pose.m_GoalArray[0].m_X.t, 1e-5f, false);
}

TEST(KinvoraAvatarPoseStages, IKPassWithoutWeightsRemembersTheFeetAndClears)
{
    memory::ChainedAllocator allocator(1 << 18);
    HumanAvatar a(allocator);
    HumanPose& pose = *a.output->m_HumanPose;
    // The pass works on the local pose in the workspace, so that is filled before the call.
    SkeletonPoseCopy(*a.human.reference, *a.workspace->m_HumanLocalPose);
    pose.m_GoalArray[1].m_X.t = float4(0.3f, 0.1f, 0.2f, 0);
    pose.m_RootX.t = float4(0, 1, 0, 0);
    EvaluateIKPass(*a.avatar, *a.input, *a.output, *a.memory, *a.workspace, true);
    ExpectFloat4Near(float4(0.3f, 0.1f, 0.2f, 0), a.memory->m_RightFootX.t, 0, false);
    // The human pose's root transform ends up in node 0 of the local pose.
    ExpectFloat4Near(float4(0, 1, 0, 0), a.workspace->m_HumanLocalPose->m_X[0].t, 0, false);
    // Weights are cleared after a solve.
    pose.m_GoalArray[2].m_WeightT = 1;
    // The second call gets one goal weight and one look-at weight, to show that both are back at
    // zero after the solve.
    pose.m_LookAtWeight = float4(0, 0, 1, 0);
    EvaluateIKPass(*a.avatar, *a.input, *a.output, *a.memory, *a.workspace, true);
    EXPECT_EQ(0, pose.m_GoalArray[2].m_WeightT);
    EXPECT_EQ(0, pose.m_LookAtWeight.z);
}

TEST(KinvoraAvatarPoseStages, ValuesAndSkeletonPoses)
{
    memory::ChainedAllocator allocator(1 << 14);
    Skeleton* skeleton = CreateSkeleton(3, 0, allocator);
    SkeletonPose* defaults = CreateSkeletonPose(skeleton, allocator);
    defaults->m_X[2].t = float4(7, 7, 7, 0);
    // Values are stored by type, so the third entry here is quaternion 0, not quaternion 2.
    const uint32_t types[] = {kPositionType, kPositionType, kQuaternionType};
    ValueArrayConstant* constant = CreateValueArrayConstant(types, 3, allocator);
    ValueArray* values = CreateValueArray(constant, allocator);
    values->m_PositionValues[0] = float4(1, 2, 3, 0);
    values->m_PositionValues[1] = float4(4, 5, 6, 0);
    values->m_QuaternionValues[0] = Normalize4(float4(0.1f, 0.2f, 0.3f, 1));
    // Three slots per node, starting with position and rotation, and -1 for unbound. Node 0 takes
    // position 0, node 1 takes position 1 and quaternion 0, and node 2 takes nothing.
    const int32_t bindings[] = {0, -1, -1, 1, 0, -1, -1, -1, -1};
    SkeletonPose* pose = CreateSkeletonPose(skeleton, allocator);
    ValuesToSkeletonPose(*skeleton, *defaults, *values, bindings, *pose, nullptr, 1);
    EXPECT_EQ(0, pose->m_X[0].t.x) << "the root stays with root motion from node 1 on";
    ExpectFloat4Near(float4(4, 5, 6, 0), pose->m_X[1].t, 0);
    ExpectFloat4Near(values->m_QuaternionValues[0], pose->m_X[1].q, 0);
    ExpectFloat4Near(float4(7, 7, 7, 0), pose->m_X[2].t, 0); // unbound: the default pose
    // An entry other than -1 marks the avatar node as driven by a human node, here node 1.
    const int32_t reverse[] = {-1, 4, -1};
    // Neither the bound value 4 nor the default, so an overwrite would show.
    pose->m_X[1].t = float4(9, 9, 9, 0);
    ValuesToSkeletonPose(*skeleton, *defaults, *values, bindings, *pose, reverse, 0);
    EXPECT_EQ(9, pose->m_X[1].t.x) << "a human node is left to the human pose";
    EXPECT_EQ(1, pose->m_X[0].t.x);

    // The way back uses the same bindings: node 1's position returns to position value 1.
    pose->m_X[1].t = float4(-1, -2, -3, 0);
    SkeletonPoseToValues(*pose, bindings, *values);
    ExpectFloat4Near(float4(-1, -2, -3, 0), values->m_PositionValues[1], 0);
}

TEST(KinvoraAvatarPoseStages, FinishWritesTheHumanPoseIntoTheAvatarPose)
{
    memory::ChainedAllocator allocator(1 << 18);
    HumanAvatar a(allocator);
    SkeletonPoseCopy(*a.human.reference, *a.workspace->m_HumanLocalPose);
    // Node 0 is the root, so a bone's node is its bone number plus one.
    a.workspace->m_HumanLocalPose->m_X[kLeftLowerLeg + 1].q = QuatAxisAngle(float4(1, 0, 0, 0), 0.4f);
    a.memory->m_AvatarX.t = float4(0, 0, 5, 0);
    FinishSkeletonPose(*a.avatar, *a.input, *a.output, *a.memory, *a.workspace);
    SkeletonPose& o = *a.output->m_SkeletonPose;
    EXPECT_EQ(5, o.m_X[0].t.z) << "the avatar root takes the avatar transform";
    ExpectSameRotation(QuatAxisAngle(float4(1, 0, 0, 0), 0.4f), o.m_X[kLeftLowerLeg + 1].q, 1e-5f);
    ExpectFloat4Near(a.human.reference->m_X[kLeftFoot + 1].t, o.m_X[kLeftFoot + 1].t, 1e-5f, false);
}
