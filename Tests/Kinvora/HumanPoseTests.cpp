/*
 * Checks mirroring, arithmetic, blending, masking and muscle folding on whole human poses. Most
 * tests build poses from a seed, apply one operation and compare with the inputs or with a value
 * worked out from them. Operations that only move or negate values are compared exactly, the
 * others within a tolerance.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Kinvora/HumanPoseOps.h"
#include "Tests/Kinvora/KinvoraTestSupport.h"

using namespace kinvora;
using namespace kinvora::math;

namespace
{
// A pose with every part set to something distinct.
HumanPose BusyPose(float seed)
{
    HumanPose pose;
    // Parts that are not filled below keep their initial values, so two poses differ only in what
    // the seed changes.
    InitHumanPose(pose);
    pose.m_RootX.t = float4(seed, 2 * seed, -seed, 0);
    pose.m_RootX.q = Normalize4(float4(0.1f * seed, 0.2f, -0.3f, 1));
    for (uint32_t g = 0; g < 4; ++g)
    {
        pose.m_GoalArray[g].m_X.t = float4(float(g) + seed, 1, 0.5f, 0);
        pose.m_GoalArray[g].m_X.q = Normalize4(float4(0.2f * float(g), 0.1f, seed, 1));
    }
    // Muscle m gets 0.01 * m * seed: with seed 0.7, muscle 26 is 0.182. Muscle 0 is zero for every
    // seed.
    for (uint32_t m = 0; m < 52; ++m)
        pose.m_DoFArray[m] = 0.01f * float(m) * seed;
    for (uint32_t m = 0; m < 20; ++m)
    {
        // Finger values ignore the seed but differ by side: muscle 5 is 0.1 on the left and -0.15
        // on the right, so a swap of the hands shows.
        pose.m_LeftHandPose.m_DoFArray[m] = 0.02f * float(m);
        pose.m_RightHandPose.m_DoFArray[m] = -0.03f * float(m);
    }
    return pose;
}

// Rotations are compared through their dot product, which changes slowly near 1: a tolerance of
// 1e-6 still accepts an angle of about 0.003 radians. Translations are compared without w.
void ExpectSamePose(const HumanPose& a, const HumanPose& b, float tolerance)
{
    ExpectFloat4Near(a.m_RootX.t, b.m_RootX.t, tolerance, false);
    ExpectSameRotation(a.m_RootX.q, b.m_RootX.q, tolerance);
    for (uint32_t g = 0; g < 4; ++g)
    {
        ExpectFloat4Near(a.m_GoalArray[g].m_X.t, b.m_GoalArray[g].m_X.t, tolerance, false);
        ExpectSameRotation(a.m_GoalArray[g].m_X.q, b.m_GoalArray[g].m_X.q, tolerance);
    }
    for (uint32_t m = 0; m < 52; ++m)
        EXPECT_NEAR(a.m_DoFArray[m], b.m_DoFArray[m], tolerance) << m;
    for (uint32_t m = 0; m < 20; ++m)
        EXPECT_NEAR(a.m_LeftHandPose.m_DoFArray[m], b.m_LeftHandPose.m_DoFArray[m], tolerance) << m;
}
} // namespace

TEST(KinvoraHumanPose, MirrorTwiceRestores)
{
    const HumanPose start = BusyPose(0.7f);
    HumanPose pose = start;
    MirrorHumanPose(pose);
    EXPECT_EQ(-start.m_RootX.t.x, pose.m_RootX.t.x);
    EXPECT_EQ(-start.m_DoFArray[1], pose.m_DoFArray[1]) << "a left-right muscle is negated";
    EXPECT_EQ(start.m_DoFArray[0], pose.m_DoFArray[0]);
    // The right leg's muscles follow the left leg's eight, so 18 pairs with 26. An arm has nine,
    // which pairs 34 with 43.
    EXPECT_EQ(start.m_DoFArray[26], pose.m_DoFArray[18]) << "left and right legs swap";
    EXPECT_EQ(start.m_DoFArray[43], pose.m_DoFArray[34]) << "left and right arms swap";
    EXPECT_EQ(start.m_RightHandPose.m_DoFArray[5], pose.m_LeftHandPose.m_DoFArray[5]);
    MirrorHumanPose(pose);
    // Swapping and negating lose no precision, so the second mirror has to restore every bit.
    EXPECT_EQ(0, std::memcmp(&start.m_DoFArray, &pose.m_DoFArray, sizeof(start.m_DoFArray)));
    EXPECT_EQ(0, std::memcmp(&start.m_RootX, &pose.m_RootX, sizeof(xform)));
    ExpectSamePose(start, pose, 1e-6f);
}

TEST(KinvoraHumanPose, ArithmeticTable)
{
    const HumanPose a = BusyPose(0.5f), b = BusyPose(-0.25f);
    HumanPose difference, sum, same, weighted;
    SubtractHumanPose(same, a, a);
    // This compares the components themselves, so the difference must come out as +identity and
    // not as its negated twin.
    ExpectFloat4Near(float4(0, 0, 0, 1), same.m_RootX.q, 1e-6f);
    ExpectFloat4Near(float4(0, 0, 0, 0), same.m_GoalArray[2].m_X.t, 1e-6f, false);
    EXPECT_EQ(0, same.m_DoFArray[30]);

    SubtractHumanPose(difference, a, b);
    // The base comes before the difference. For muscle 30, a is 0.15 and b is -0.075, so the
    // difference 0.225 added to b gives 0.15 again.
    AddHumanPose(sum, b, difference);
    ExpectSamePose(a, sum, 1e-5f);

    // Weight 0 gives the neutral pose, in which scale is 1 and not 0.
    WeightHumanPose(weighted, a, 0);
    ExpectFloat4Near(float4(0, 0, 0, 1), weighted.m_RootX.q, 1e-6f);
    ExpectFloat4Near(float4(1, 1, 1, 1), weighted.m_RootX.s, 0);
    EXPECT_EQ(0, weighted.m_DoFArray[51]);

    // N-way: two halves of the same pose give the pose.
    const HumanPose* two[] = {&a, &a};
    const float halves[] = {0.5f, 0.5f};
    HumanPose blended;
    BlendHumanPoses(blended, two, halves, 2);
    ExpectSamePose(a, blended, 1e-5f);
}

TEST(KinvoraHumanPose, MasksAndLayers)
{
    const HumanPose source = BusyPose(0.8f);
    HumanPose destination = BusyPose(0.3f);
    const HumanPose before = destination;

    BlendHumanPoseLayer(destination, source, 0, FullHumanPoseMask());
    ExpectSamePose(before, destination, 1e-6f);
    // Continues from the result of the zero-weight blend, which must still equal the old
    // destination.
    BlendHumanPoseLayer(destination, source, 1, FullHumanPoseMask());
    ExpectSamePose(source, destination, 1e-5f);

    // Bit 0 clear: the masked copy resets the root, the layer blends keep it.
    HumanPoseMask noRoot = FullHumanPoseMask();
    noRoot.Set(0, false);
    HumanPose copied = before;
    CopyHumanPoseMasked(copied, source, noRoot);
    ExpectFloat4Near(float4(0, 0, 0, 1), copied.m_RootX.q, 0);
    EXPECT_EQ(source.m_DoFArray[7], copied.m_DoFArray[7]);
    HumanPose layered = before;
    AddHumanPoseLayer(layered, source, 0.5f, noRoot);
    EXPECT_EQ(0, std::memcmp(&before.m_RootX, &layered.m_RootX, sizeof(xform)));
    // Adds half of the source without fading the destination: 0.021 + 0.5 * 0.056 = 0.049.
    EXPECT_NEAR(before.m_DoFArray[7] + 0.5f * source.m_DoFArray[7], layered.m_DoFArray[7], 1e-6f);

    // A clear muscle bit resets that muscle in the masked copy.
    HumanPoseMask oneMuscleOff = FullHumanPoseMask();
    // Bit 0 is the root and the muscles start at bit 1, hence the 1 + 7 for muscle 7.
    oneMuscleOff.Set(1 + 7, false);
    CopyHumanPoseMasked(copied, source, oneMuscleOff);
    // The earlier copy left the source's 0.056 here, so a zero proves that the muscle was reset
    // and not merely skipped.
    EXPECT_EQ(0, copied.m_DoFArray[7]);
    EXPECT_EQ(source.m_DoFArray[8], copied.m_DoFArray[8]);
}

TEST(KinvoraHumanPose, MissingBonesFoldTheirMuscles)
{
    // Folding needs only the bone mapping, so no skeleton is built. Any index that is not -1
    // counts as a present bone.
    Human human;
    InitHuman(human);
    for (int32_t b = 0; b < kHumanBoneCount; ++b)
        human.m_HumanBoneIndex[b] = b;
    human.m_HumanBoneIndex[kChest] = -1;
    human.m_HumanBoneIndex[kLeftShoulder] = -1;
    HumanPose pose = BusyPose(1);
    const HumanPose before = pose;
    FoldMissingBoneMuscles(human, pose);
    // The chest's muscle passes to the spine at full weight: 0 + 0.03.
    EXPECT_FLOAT_EQ(before.m_DoFArray[0] + before.m_DoFArray[3], pose.m_DoFArray[0]);
    EXPECT_EQ(0, pose.m_DoFArray[3]);
    // A shoulder's muscles reach the upper arm scaled, with a factor for each axis: 0.36 + 0.15 *
    // 0.34 = 0.411 here and 0.37 + 0.28125 * 0.35 = 0.4684 on the next line.
    EXPECT_FLOAT_EQ(before.m_DoFArray[36] + 0.15f * before.m_DoFArray[34], pose.m_DoFArray[36]);
    EXPECT_FLOAT_EQ(before.m_DoFArray[37] + 0.28125f * before.m_DoFArray[35], pose.m_DoFArray[37]);
    EXPECT_EQ(before.m_DoFArray[9], pose.m_DoFArray[9]) << "the neck is there: the head keeps its muscles";
}
