/*
 * Runs the human IK and twist functions on a T-pose and checks the joints they move. The solvers
 * write their result into the local pose, so most tests recompute the global pose from it before
 * checking positions or world rotations. Expected values come from the fixture's geometry or from
 * splitting a known angle between two bones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Kinvora/HumanIK.h"
#include "Runtime/Kinvora/HumanPoseOps.h"
#include "Tests/Kinvora/HumanFixture.h"
#include "Tests/Kinvora/KinvoraTestSupport.h"

using namespace kinvora;
using namespace kinvora::math;

namespace
{
// The smallest angle in radians that turns one unit quaternion into the other. A quaternion's w is
// the cosine of half the angle, so a 60 degree turn gives acos(0.866) = 30 degrees, doubled. The
// absolute value makes q and -q equal, and the minimum keeps rounding above 1 from turning acos
// into NaN.
float AngleBetween(const float4& a, const float4& b)
{
    return 2.0f * std::acos(std::min(1.0f, std::fabs(Dot4(a, b))));
}

// Adds working poses to the T-pose: local starts as the reference, posed is its global form, and
// scratch is workspace handed to the solvers. After a change to local, posed is stale until it is
// recomputed.
struct PosedHuman : TPoseHuman
{
    explicit PosedHuman(memory::Allocator& allocator) : TPoseHuman(allocator)
    {
        local = CreateSkeletonPose(skeleton, allocator);
        posed = CreateSkeletonPose(skeleton, allocator);
        scratch = CreateSkeletonPose(skeleton, allocator);
        SkeletonPoseCopy(*reference, *local);
        SkeletonPoseComputeGlobal(*skeleton, *local, *posed);
        InitHumanPose(pose);
    }
    int32_t Node(int32_t bone) const { return human->m_HumanBoneIndex[bone]; }
    SkeletonPose* local;
    SkeletonPose* posed;
    SkeletonPose* scratch;
    HumanPose pose;
};

const float kDegree = 0.017453292f;
} // namespace

TEST(KinvoraHumanIK, NoWeightsLeaveThePose)
{
    memory::ChainedAllocator allocator(1 << 16);
    PosedHuman h(allocator);
    std::vector<xform> before(h.local->m_X.Get(), h.local->m_X.Get() + h.local->m_Count);
    h.pose.m_LookAtPosition = float4(3, 1, 2, 0);
    HumanIK(*h.human, h.pose, *h.local, *h.posed, *h.scratch);
    // Comparing bytes means that even a harmless renormalization of a rotation would fail here.
    EXPECT_EQ(0, std::memcmp(before.data(), h.local->m_X.Get(), before.size() * sizeof(xform)));
}

TEST(KinvoraHumanIK, HandReachesItsGoal)
{
    memory::ChainedAllocator allocator(1 << 16);
    PosedHuman h(allocator);
    // The arm is 0.25 + 0.25 = 0.5 long and this point lies about 0.42 from the upper arm joint,
    // so bending alone can reach it.
    const float4 goal(-0.5f, 1.2f, 0.15f, 0);
    h.pose.m_GoalArray[2].m_X.t = goal;
    h.pose.m_GoalArray[2].m_WeightT = 1;
    HumanIK(*h.human, h.pose, *h.local, *h.posed, *h.scratch);
    SkeletonPoseComputeGlobal(*h.skeleton, *h.local, *h.posed);
    ExpectFloat4Near(goal, h.posed->m_X[h.Node(kLeftHand)].t, 1e-3f, false);
    ExpectFloat4Near(h.global->m_X[h.Node(kRightHand)].t, h.posed->m_X[h.Node(kRightHand)].t, 1e-6f, false);
}

TEST(KinvoraHumanIK, HeadLooksAtTheTarget)
{
    memory::ChainedAllocator allocator(1 << 16);
    PosedHuman h(allocator);
    const float4 eyes(0, 1.65f, 0.08f, 0);
    // Two units from the eyes, halfway between +z and +x, so the look direction has to turn by 45
    // degrees.
    h.pose.m_LookAtPosition = eyes + float4(std::sin(45 * kDegree), 0, std::cos(45 * kDegree), 0) * 2.0f;
    h.pose.m_LookAtWeight = float4(0, 0, 1, 0); // no clamp, head only
    HumanIK(*h.human, h.pose, *h.local, *h.posed, *h.scratch);
    SkeletonPoseComputeGlobal(*h.skeleton, *h.local, *h.posed);
    const int32_t head = h.Node(kHead);
    const float4 look = -QuatRotate(ApplyPostRotation(*h.human, head, h.posed->m_X[head].q), float4(0, 1, 0, 0));
    // The eyes hang from the head, so their midpoint moves when it turns. The look origin is
    // therefore taken from the solved head and not from the starting eye position.
    const float4 origin =
        XformPoint(h.posed->m_X[head], (h.reference->m_X[h.Node(kLeftEye)].t + h.reference->m_X[h.Node(kRightEye)].t) * 0.5f);
    const float4 toTarget = Normalize3(h.pose.m_LookAtPosition - origin);
    EXPECT_LT(std::acos(std::min(1.0f, Dot3(Normalize3(look), toTarget))), 2 * kDegree);
    const float neckTurn = AngleBetween(h.reference->m_X[h.Node(kNeck)].q, h.local->m_X[h.Node(kNeck)].q);
    EXPECT_GT(neckTurn, 15 * kDegree) << "the neck takes about half of the turn";
    EXPECT_LT(neckTurn, 30 * kDegree);
}

TEST(KinvoraHumanIK, TwistMovesBetweenSegments)
{
    memory::ChainedAllocator allocator(1 << 16);
    PosedHuman h(allocator);
    h.human->m_ForeArmTwist = 0.2f;
    const int32_t forearm = h.Node(kLeftLowerArm), hand = h.Node(kLeftHand);
    const Axes& axes = h.skeleton->m_AxesArray[h.skeleton->m_Node[forearm].m_AxesId];
    float4 v;
    RotationToAxes(v, *h.skeleton, *h.local, forearm);
    // Axis values are fractions of the limit, so dividing by the maximum gives a 60 degree twist.
    // With m_ForeArmTwist at 0.2 the forearm keeps 12 of them and the hand takes 48.
    v.x = 60 * kDegree / axes.m_Limit.m_Max.x;
    AxesToRotation(*h.skeleton, *h.local, v, forearm);
    SkeletonPoseComputeGlobal(*h.skeleton, *h.local, *h.posed);
    const float4 handGlobal = h.posed->m_X[hand].q;
    HumanTwistSolve(*h.human, *h.local, *h.posed);
    float4 after;
    RotationToAxes(after, *h.skeleton, *h.local, forearm);
    EXPECT_NEAR(12 * kDegree, after.x * axes.m_Limit.m_Max.x, 1e-4f) << "the forearm keeps 12 degrees";
    EXPECT_NEAR(48 * kDegree, AngleBetween(h.reference->m_X[hand].q, h.local->m_X[hand].q), 1e-3f);
    SkeletonPoseComputeGlobal(*h.skeleton, *h.local, *h.posed);
    // Moving twist down the arm must not turn the hand in the world: 12 + 48 is still 60 degrees.
    ExpectSameRotation(handGlobal, h.posed->m_X[hand].q, 1e-5f);
}

TEST(KinvoraHumanIK, GoalRotationTwistGoesToTheForearm)
{
    memory::ChainedAllocator allocator(1 << 16);
    PosedHuman h(allocator);
    const int32_t forearm = h.Node(kLeftLowerArm), hand = h.Node(kLeftHand);
    const Axes& handAxes = h.skeleton->m_AxesArray[h.skeleton->m_Node[hand].m_AxesId];
    const float4 twistAxis = QuatRotate(handAxes.m_PostQ, float4(1, 0, 0, 0));
    // Multiplying on the right turns the hand about its own twist axis, so the target differs from
    // the current rotation by twist alone.
    const float4 target = QuatMul(h.posed->m_X[hand].q, QuatAxisAngle(twistAxis, 60 * kDegree));
    SetGoalEndRotation(*h.human, target, 2, *h.local, *h.posed, *h.scratch);
    EXPECT_NEAR(0, AngleBetween(h.reference->m_X[hand].q, h.local->m_X[hand].q), 1e-3f) << "the hand keeps no twist";
    EXPECT_NEAR(60 * kDegree, AngleBetween(h.reference->m_X[forearm].q, h.local->m_X[forearm].q), 1e-3f);
    SkeletonPoseComputeGlobal(*h.skeleton, *h.local, *h.posed);
    ExpectSameRotation(target, h.posed->m_X[hand].q, 1e-5f);
}
