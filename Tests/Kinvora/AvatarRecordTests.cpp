/*
 * Checks how the avatar records are created for four kinds of avatar: one with nothing in it, a
 * human, a human with an empty skeleton, and a generic avatar with a root-motion bone. The
 * constant comes first, because the optional poses in the workspace and output depend on what it
 * holds. Index maps are checked against small skeletons whose node ids are chosen by hand. A
 * counting allocator holds the records under test, and its live count must be back at zero once
 * they are destroyed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Kinvora/AvatarRecords.h"
#include "Tests/Kinvora/KinvoraTestSupport.h"

using namespace kinvora;

namespace
{
// Makes a single chain: node 0 has parent -1 and node i has parent i - 1. The ids may repeat or be
// empty; an empty list gives a skeleton without nodes.
Skeleton* SkeletonWithIds(memory::Allocator& allocator, const std::vector<uint32_t>& ids)
{
    Skeleton* s = CreateSkeleton(uint32_t(ids.size()), 0, allocator);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        s->m_ID[i] = ids[i];
        s->m_Node[i].m_ParentId = int32_t(i) - 1;
    }
    return s;
}
} // namespace

TEST(KinvoraAvatarRecords, DefaultAvatarHasNothingToPose)
{
    CountingKinvoraAllocator allocator;
    AvatarConstant* constant = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), allocator);
    ASSERT_NE(nullptr, constant);
    EXPECT_EQ(-1, constant->m_RootMotionBoneIndex);
    EXPECT_TRUE(constant->m_HumanSkeletonIndexArray.IsNull());
    EXPECT_FALSE(AvatarIsHuman(*constant));
    AvatarEvalInput* input = CreateAvatarEvalInput(constant, allocator);
    // With no target set the index is -1, which cannot be mistaken for target 0.
    EXPECT_EQ(-1, input->m_TargetIndex);
    EXPECT_EQ(1.0f, input->m_TargetTime);
    EXPECT_EQ(1.0f, input->m_FeetPivotActive);
    AvatarEvalMemory* memory = CreateAvatarEvalMemory(constant, allocator);
    EXPECT_TRUE(memory->m_FirstEval);
    EXPECT_EQ(0.5f, memory->m_PivotWeight);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(memory) % 16);
    AvatarEvalWorkspace* workspace = CreateAvatarEvalWorkspace(*constant, allocator);
    // Without a human or a root-motion skeleton there are no nodes to pose, so these pointers stay
    // null and code that uses the workspace has to expect that.
    EXPECT_EQ(nullptr, workspace->m_HumanLocalPose);
    EXPECT_EQ(nullptr, workspace->m_RootMotionLocalPose);
    AvatarEvalOutput* output = CreateAvatarEvalOutput(*constant, false, allocator);
    EXPECT_EQ(nullptr, output->m_SkeletonPose);
    EXPECT_EQ(nullptr, output->m_MotionOutput);
    DestroyAvatarEvalOutput(output, allocator);
    DestroyAvatarEvalInput(input, allocator);
    DestroyAvatarEvalMemory(memory, allocator);
    DestroyAvatarEvalWorkspace(workspace, allocator);
    DestroyAvatarConstant(constant, allocator);
    // Destroying null is allowed and must leave the live count unchanged.
    DestroyAvatarConstant(nullptr, allocator);
    EXPECT_EQ(0, allocator.m_Live);
}

TEST(KinvoraAvatarRecords, HumanMapsAndRecords)
{
    CountingKinvoraAllocator allocator;
    // Skeletons and humans come from a second allocator, so the live count below covers just the
    // records and what they allocate for themselves.
    memory::ChainedAllocator constants(1 << 14);
    Skeleton* avatar = SkeletonWithIds(constants, {5, 6, 7, 8});
    // Id 9 is not in the avatar, and id 6 occurs twice, at human nodes 0 and 3.
    Skeleton* humanSkeleton = SkeletonWithIds(constants, {6, 9, 8, 6});
    Human* human = CreateHuman(humanSkeleton, nullptr, 0, 0, constants);
    AvatarConstant* constant = CreateAvatarConstant(avatar, nullptr, nullptr, human, avatar, 2, xform(), allocator);
    ASSERT_NE(nullptr, constant);
    // Maps human node to avatar node by id: 6 is avatar node 1, 9 is not found and gives -1, 8 is
    // avatar node 3, and the second 6 is node 1 again.
    const int32_t expectedMap[] = {1, -1, 3, 1};
    ASSERT_EQ(4u, constant->m_HumanSkeletonIndexCount);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expectedMap[i], constant->m_HumanSkeletonIndexArray[i]) << i;
    // Maps the other way. Avatar node 1 is claimed by human nodes 0 and 3 and keeps 3; nodes 0 and
    // 2, with ids 5 and 7, have no human node.
    const int32_t expectedReverse[] = {-1, 3, -1, 2};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expectedReverse[i], constant->m_HumanSkeletonReverseIndexArray[i]) << "the later human node wins";
    // The constant was given a root-motion skeleton and bone 2, yet the human takes precedence.
    EXPECT_EQ(0u, constant->m_RootMotionSkeletonIndexCount) << "a human builds only the human maps";
    EXPECT_TRUE(AvatarIsHuman(*constant));

    AvatarEvalWorkspace* workspace = CreateAvatarEvalWorkspace(*constant, allocator);
    ASSERT_NE(nullptr, workspace->m_HumanGlobalPose);
    // The workspace pose is sized by the human skeleton.
    EXPECT_EQ(4u, workspace->m_HumanGlobalPose->m_Count);
    EXPECT_NE(nullptr, workspace->m_WorkspaceHumanPose);
    AvatarEvalOutput* output = CreateAvatarEvalOutput(*constant, true, allocator);
    EXPECT_NE(nullptr, output->m_SkeletonPose) << "a human always gets the avatar pose";
    ASSERT_NE(nullptr, output->m_MotionOutput);
    EXPECT_EQ(0, output->m_MotionOutput->m_GravityWeight);
    EXPECT_NE(nullptr, output->m_HumanPose);
    EXPECT_NE(nullptr, output->m_MassCenterPose);

    // A human with an empty skeleton is not humanoid for the workspace but
    // still gets the root motion and human poses in the output.
    Human* empty = CreateHuman(SkeletonWithIds(constants, {}), nullptr, 0, 0, constants);
    AvatarConstant* emptyHuman = CreateAvatarConstant(avatar, nullptr, nullptr, empty, nullptr, -1, xform(), allocator);
    EXPECT_FALSE(AvatarIsHuman(*emptyHuman));
    AvatarEvalWorkspace* emptyWorkspace = CreateAvatarEvalWorkspace(*emptyHuman, allocator);
    EXPECT_EQ(nullptr, emptyWorkspace->m_HumanLocalPose);
    AvatarEvalOutput* emptyOutput = CreateAvatarEvalOutput(*emptyHuman, true, allocator);
    EXPECT_NE(nullptr, emptyOutput->m_MotionOutput);
    EXPECT_NE(nullptr, emptyOutput->m_HumanPose);

    // A generic avatar with a root-motion bone maps its root-motion skeleton.
    AvatarConstant* generic = CreateAvatarConstant(avatar, nullptr, nullptr, nullptr, humanSkeleton, 1, xform(), allocator);
    ASSERT_EQ(4u, generic->m_RootMotionSkeletonIndexCount);
    // The first root-motion node has id 6, which is avatar node 1.
    EXPECT_EQ(1, generic->m_RootMotionSkeletonIndexArray[0]);
    AvatarEvalWorkspace* genericWorkspace = CreateAvatarEvalWorkspace(*generic, allocator);
    EXPECT_NE(nullptr, genericWorkspace->m_RootMotionGlobalPose);
    AvatarEvalOutput* genericOutput = CreateAvatarEvalOutput(*generic, true, allocator);
    // The flag is true here as it was for the human, whose output did get this pose, so the result
    // depends on the kind of avatar as well as on the flag.
    EXPECT_EQ(nullptr, genericOutput->m_SkeletonPose) << "bound transforms take the pose";
    EXPECT_NE(nullptr, genericOutput->m_MotionOutput);

    for (AvatarEvalOutput* o : {output, emptyOutput, genericOutput})
        DestroyAvatarEvalOutput(o, allocator);
    for (AvatarEvalWorkspace* w : {workspace, emptyWorkspace, genericWorkspace})
        DestroyAvatarEvalWorkspace(w, allocator);
    for (AvatarConstant* c : {constant, emptyHuman, generic})
        DestroyAvatarConstant(c, allocator);
    // Three kinds of record from three kinds of avatar are released, so a pose or map left behind
    // by one of the destroy calls would show here.
    EXPECT_EQ(0, allocator.m_Live);
}
