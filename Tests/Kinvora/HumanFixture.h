/*
 * Builds a small skeleton and a human bound to it, so that tests can run the set-up functions on
 * known positions. The constructor fills hierarchy, positions and bone mapping first, then runs
 * the mass, axes and collider set-up on them. The structure has no destructor, so what it points
 * to belongs to the allocator passed in.
 */
#pragma once

#include <initializer_list>

#include "Runtime/Kinvora/Human.h"
#include "Runtime/Kinvora/Skeleton.h"

namespace kinvora
{
// A T-pose human: node 0 is the root, node 1 + b is body bone b, every
// node has axes; all global rotations are the identity.
struct TPoseHuman
{
    TPoseHuman(memory::Allocator& allocator, std::initializer_list<int32_t> missing = {})
    {
        // Parents are bone numbers, each lower than its child's. Adding 1 later turns them into
        // node numbers, so the hips' -1 becomes node 0.
        const int32_t parentBone[kHumanBoneCount] = {-1, 0, 0, 1, 2, 3, 4, 0, 7, 8, 10 - 1, 8, 8, 11, 12, 13, 14,
                                                     15, 16, 5, 6, 10, 10, 10};
        const float4 positions[kHumanBoneCount] = {
            {0, 1, 0, 0},         {-0.1f, 0.95f, 0, 0},  {0.1f, 0.95f, 0, 0},   {-0.1f, 0.5f, 0, 0},
            {0.1f, 0.5f, 0, 0},   {-0.1f, 0.08f, 0, 0},  {0.1f, 0.08f, 0, 0},   {0, 1.1f, 0, 0},
            {0, 1.3f, 0, 0},      {0, 1.5f, 0, 0},       {0, 1.6f, 0, 0},       {-0.05f, 1.45f, 0, 0},
            {0.05f, 1.45f, 0, 0}, {-0.2f, 1.45f, 0, 0},  {0.2f, 1.45f, 0, 0},   {-0.45f, 1.45f, 0, 0},
            {0.45f, 1.45f, 0, 0}, {-0.7f, 1.45f, 0, 0},  {0.7f, 1.45f, 0, 0},   {-0.1f, 0.02f, 0.1f, 0},
            {0.1f, 0.02f, 0.1f, 0}, {-0.03f, 1.65f, 0.08f, 0}, {0.03f, 1.65f, 0.08f, 0}, {0, 1.58f, 0.05f, 0}};
        const uint32_t nodes = kHumanBoneCount + 1;
        skeleton = CreateSkeleton(nodes, nodes, allocator);
        global = CreateSkeletonPose(skeleton, allocator);
        reference = CreateSkeletonPose(skeleton, allocator);
        for (uint32_t n = 0; n < nodes; ++n)
        {
            skeleton->m_ID[n] = 1000 + n;
            skeleton->m_Node[n].m_AxesId = int32_t(n);
        }
        human = CreateHuman(skeleton, reference, 0, kHumanBoneCount, allocator);
        for (int32_t b = 0; b < kHumanBoneCount; ++b)
        {
            skeleton->m_Node[b + 1].m_ParentId = parentBone[b] + 1;
            global->m_X[b + 1].t = positions[b];
            human->m_HumanBoneIndex[b] = b + 1;
        }
        // A missing bone loses only its mapping; its node and position stay. This has to precede
        // the set-up calls, since mass and colliders depend on which bones are mapped.
        for (int32_t b : missing)
            human->m_HumanBoneIndex[b] = -1;
        HumanAdjustMass(*human);
        HumanSetupAxes(*human, *global);
        HumanSetupColliders(*human, *global);
    }
    Skeleton* skeleton;
    SkeletonPose* global;
    SkeletonPose* reference;
    Human* human;
};
} // namespace kinvora
