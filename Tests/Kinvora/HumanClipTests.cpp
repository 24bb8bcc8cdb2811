/*
 * Evaluates a human clip whose curves are constant, so each expected root, muscle and goal value
 * can be worked out by hand. The fixture maps nine values to human curves, and its Evaluate first
 * works out the previous root and then the current pose, leaving the motion in m_Out and the
 * remaining body pose in m_Pose. Tests change the clip's options or the delta pose between calls
 * and read both results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Kinvora/HumanClip.h"
#include "Runtime/Kinvora/HumanPoseOps.h"
#include "Tests/Kinvora/ClipBuilder.h"
#include "Tests/Kinvora/KinvoraTestSupport.h"

using namespace kinvora;
using namespace kinvora::math;

namespace
{
// A human clip of constant curves: the root (human curves 7..13) and two
// muscles (1 and 20), no option set.
struct ConstantHumanClip
{
    ConstantHumanClip(memory::Allocator& allocator, const xform& root)
    {
        // Positions in this list are what m_IndexArray stores: 0 to 2 are the translation, 3 to 6
        // the rotation, 7 and 8 the two muscles.
        m_Values = {root.t.x, root.t.y, root.t.z, root.q.x, root.q.y, root.q.z, root.q.w, 0.25f, -0.5f};
        ClipBuilder builder;
        builder.Constants(m_Values);
        m_Constant = CreateClipMuscleConstant(allocator, 16);
        m_Constant->m_Clip.Set(builder.Build(allocator));
        for (int i = 0; i < 7; ++i)
            m_Constant->m_IndexArray[7 + i] = i;
        // Muscle curves start at human curve 42, so muscle 1 is curve 43 and reads value 7, which
        // is 0.25; muscle 20 is curve 62 and reads -0.5.
        m_Constant->m_IndexArray[42 + 1] = 7;
        m_Constant->m_IndexArray[42 + 20] = 8;
        m_Constant->m_KeepOriginalPositionY = false;
        m_Memory = CreateClipMemory(*m_Constant->m_Clip.Get(), uint32_t(m_Values.size()), allocator);
        InitHumanPose(m_DeltaPose);
    }
    void Evaluate(float time, float previous, bool mirror = false)
    {
        ClipMuscleInput input;
        input.m_Time = time;
        input.m_PreviousTime = previous;
        input.m_Mirror = mirror;
        // Handed over on every call, so a test may edit m_DeltaPose between evaluations and the
        // next one uses it.
        m_Constant->m_DeltaPose = m_DeltaPose;
        InitRootMotionOutput(&m_Out);
        EvaluateClipPreviousHumanX(*m_Constant, input, m_Out, *m_Memory);
        InitHumanPose(m_Pose);
        // The curve values are passed in directly instead of being sampled, which is valid at any
        // time because the curves are constant.
        EvaluateHumanClip(*m_Constant, input, m_Values.data(), m_Out, m_Pose, *m_Memory);
    }
    std::vector<float> m_Values;
    ClipMuscleConstant* m_Constant;
    ClipMemory* m_Memory;
    HumanPose m_DeltaPose;
    HumanPose m_Pose;
    RootMotionOutput m_Out;
};

xform Root(const float4& t, const float4& q)
{
    xform x;
    x.t = t;
    x.q = q;
    return x;
}
} // namespace

TEST(KinvoraHumanClip, MotionTakesPositionAndHeading)
{
    memory::ChainedAllocator allocator(1 << 16);
    const float4 yaw = QuatAxisAngle(float4(0, 1, 0, 0), 0.3f), tilt = QuatAxisAngle(float4(1, 0, 0, 0), 0.2f);
    // The yaw is the outer rotation, so the root splits into motion times pose: the motion takes
    // the 0.3 heading and the whole position, and the pose keeps the 0.2 tilt at the origin.
    ConstantHumanClip clip(allocator, Root(float4(1, 0.95f, 0.25f, 0), QuatMul(yaw, tilt)));
    clip.Evaluate(0.5f, 0.4f);
    ExpectFloat4Near(float4(1, 0.95f, 0.25f, 0), clip.m_Out.m_MotionX.t, 1e-5f, false);
    ExpectSameRotation(yaw, clip.m_Out.m_MotionX.q, 1e-5f);
    ExpectFloat4Near(float4(0, 0, 0, 0), clip.m_Pose.m_RootX.t, 1e-5f, false);
    ExpectSameRotation(tilt, clip.m_Pose.m_RootX.q, 1e-5f);
    EXPECT_FLOAT_EQ(0.25f, clip.m_Pose.m_DoFArray[1]);
    EXPECT_NEAR(0, Length3(clip.m_Out.m_DX.t), 1e-6f) << "a still root has no delta";
}

TEST(KinvoraHumanClip, KeepOriginalHeightAndLoopBlend)
{
    memory::ChainedAllocator allocator(1 << 16);
    ConstantHumanClip clip(allocator, Root(float4(0, 0.95f, 0, 0), QuatIdentity()));
    // The start height of 0.9 stays in the pose and the motion gets just the difference, 0.95 -
    // 0.9 = 0.05; together they still give the root's height.
    clip.m_Constant->m_StartX.t = float4(0, 0.9f, 0, 0);
    clip.m_Constant->m_KeepOriginalPositionY = true;
    clip.Evaluate(0.5f, 0.4f);
    EXPECT_NEAR(0.05f, clip.m_Out.m_MotionX.t.y, 1e-5f);
    EXPECT_NEAR(0.9f, clip.m_Pose.m_RootX.t.y, 1e-5f);

    // Loop blending at 0.3: muscles grow by 0.3 of the delta, goal scales by
    // the delta's scale to the power 0.3.
    clip.m_Constant->m_KeepOriginalPositionY = false;
    clip.m_Constant->m_LoopTime = clip.m_Constant->m_LoopBlend = true;
    for (uint32_t m = 0; m < 52; ++m)
        clip.m_DeltaPose.m_DoFArray[m] = 1;
    clip.m_DeltaPose.m_GoalArray[2].m_X.s = float4(2, 2, 2, 1);
    clip.Evaluate(0.3f, 0.2f);
    EXPECT_NEAR(0.25f + 0.3f, clip.m_Pose.m_DoFArray[1], 1e-5f);
    // Muscle 2 has no curve, so it starts from 0 and shows the loop share alone: 0 + 0.3 * 1.
    EXPECT_NEAR(0.3f, clip.m_Pose.m_DoFArray[2], 1e-5f);
    // The goal has no curve either, so its scale is 1 times 2 to the power 0.3, about 1.2311.
    EXPECT_NEAR(1.2311444f, clip.m_Pose.m_GoalArray[2].m_X.s.x, 1e-4f);
}

TEST(KinvoraHumanClip, MirrorFlagsCombine)
{
    memory::ChainedAllocator allocator(1 << 16);
    ConstantHumanClip clip(allocator, Root(float4(0.5f, 1, 0, 0), QuatIdentity()));
    clip.Evaluate(0.5f, 0.4f, true);
    EXPECT_FLOAT_EQ(-0.25f, clip.m_Pose.m_DoFArray[1]) << "mirrored: a left-right muscle flips";
    // Muscle 20's value lands eight places on, in muscle 28, with its sign kept: paired limb
    // muscles swap sides, whereas muscle 1 has no partner and is negated.
    EXPECT_FLOAT_EQ(-0.5f, clip.m_Pose.m_DoFArray[28]) << "left upper-leg twist moved to the right";
    clip.m_Constant->m_Mirror = true;
    clip.Evaluate(0.5f, 0.4f, true);
    EXPECT_FLOAT_EQ(0.25f, clip.m_Pose.m_DoFArray[1]) << "clip and input mirror cancel";
}
