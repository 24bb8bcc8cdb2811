#include <gtest/gtest.h>

#include "Runtime/Kinvora/HumanPoseOps.h"
#include "Tests/Kinvora/HumanFixture.h"
#include "Tests/Kinvora/KinvoraTestSupport.h"

using namespace kinvora;
using namespace kinvora::math;


TEST(KinvoraHumanSetup, ReferenceBodyScaleAndAxes)
{
    memory::ChainedAllocator allocator(1 << 16);
    TPoseHuman t(allocator);
    ASSERT_TRUE(SkeletonIsValid(*t.skeleton));
    EXPECT_NEAR(t.human->m_RootX.t.y, t.human->m_Scale, 1e-6f);
    EXPECT_GT(t.human->m_Scale, 0.9f);
    EXPECT_LT(t.human->m_Scale, 1.3f);
    ExpectSameRotation(QuatIdentity(), t.human->m_RootX.q, 1e-5f); // a T-pose faces the reference way
    // After set-up the body rotation of the set-up pose is measured as none.
    ExpectSameRotation(QuatIdentity(), ComputeHumanRootX(*t.human, *t.global).q, 1e-5f);
    EXPECT_NEAR(0.08f, GetFeetBottomHeight(*t.human, true), 1e-6f) << "the foot's height above the root";
    // The upper leg's twist axis runs down the bone, its length the bone's.
    const Axes& upperLeg = t.skeleton->m_AxesArray[kLeftUpperLeg + 1];
    ExpectFloat4Near(float4(0, -1, 0, 0), QuatRotate(upperLeg.m_PostQ, float4(1, 0, 0, 0)), 1e-5f, false);
    EXPECT_NEAR(0.45f, upperLeg.m_Length, 1e-5f);
    // Zero masses give a body at the origin.
    Human weightless = *t.human;
    for (float& m : weightless.m_HumanBoneMass)
        m = 0;
    ExpectFloat4Near(float4(0, 0, 0, 0), ComputeHumanRootX(weightless, *t.global).t, 0, false);
}

TEST(KinvoraHumanSetup, CollidersSkipMissingBones)
{
    memory::ChainedAllocator allocator(1 << 16);
    TPoseHuman t(allocator, {kChest, kLeftToes});
    EXPECT_EQ(-1, t.human->m_ColliderIndex[kChest]);
    EXPECT_EQ(-1, t.human->m_ColliderIndex[kLeftToes]);
    EXPECT_EQ(0, t.human->m_ColliderIndex[kHips]);
    EXPECT_EQ(21, t.human->m_ColliderIndex[kJaw]);
    const Collider& hips = t.human->m_ColliderArray[0];
    EXPECT_NEAR(0.2f, hips.m_X.s.y, 1e-6f) << "the hip width";
    EXPECT_NEAR(0.3f, hips.m_X.s.z, 1e-6f);
}

TEST(KinvoraHumanSetup, MusclesOfTheReferencePoseReproduceIt)
{
    memory::ChainedAllocator allocator(1 << 16);
    TPoseHuman t(allocator);
    // The muscles the reference pose has, read through every bone's axes.
    HumanPose pose;
    InitHumanPose(pose);
    for (int32_t b = 1; b < kHumanBoneCount; ++b)
    {
        float4 v;
        RotationToAxes(v, *t.skeleton, *t.reference, b + 1);
        const float values[3] = {v.x, v.y, v.z};
        for (int32_t axis = 0; axis < 3; ++axis)
            if (MuscleFromBone(b, axis) >= 0)
                pose.m_DoFArray[MuscleFromBone(b, axis)] = values[axis];
    }
    pose.m_RootX.t = t.human->m_RootX.t * (1.0f / t.human->m_Scale);
    HumanPose working;
    SkeletonPose* local = CreateSkeletonPose(t.skeleton, allocator);
    SkeletonPose* global = CreateSkeletonPose(t.skeleton, allocator);
    HumanPoseToSkeletonPose(*t.human, pose, nullptr, xform(), working, *local, *global);
    SkeletonPoseComputeGlobal(*t.skeleton, *local, *global);
    for (int32_t b = 0; b < kHumanBoneCount; ++b)
    {
        SCOPED_TRACE(BoneName(b));
        ExpectFloat4Near(t.global->m_X[b + 1].t, global->m_X[b + 1].t, 1e-4f, false);
        ExpectSameRotation(t.global->m_X[b + 1].q, global->m_X[b + 1].q, 1e-4f);
    }
    // And the body transform of the result is the pose's root.
    ExpectFloat4Near(t.human->m_RootX.t, ComputeHumanRootX(*t.human, *global).t, 1e-4f, false);
}
