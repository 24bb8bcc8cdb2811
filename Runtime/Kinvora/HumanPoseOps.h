#pragma once

#include <cstdint>

#include "Runtime/Kinvora/Human.h"
#include "Runtime/Kinvora/HumanPose.h"

// Arithmetic on human poses: reset, copy (whole or masked), add, subtract,
// weight, mirror, the N-way blend and the override and additive layer
// blends, and folding the muscles of missing optional bones onto their
// neighbours. All work in place on caller-owned records and allocate
// nothing.
namespace kinvora
{
void InitHumanPose(HumanPose& pose);
void ResetHumanPose(HumanPose& pose);
void CopyHumanPose(HumanPose& destination, const HumanPose& source, bool keepRootAndGoals = false);
void CopyHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask);
void AddHumanPose(HumanPose& result, const HumanPose& a, const HumanPose& b);
void SubtractHumanPose(HumanPose& result, const HumanPose& a, const HumanPose& b);
void WeightHumanPose(HumanPose& result, const HumanPose& pose, float weight);
void MirrorHumanPose(HumanPose& pose);
void BlendHumanPoses(HumanPose& result, const HumanPose* const* poses, const float* weights, uint32_t count);
void BlendHumanPoseLayer(HumanPose& destination, const HumanPose& source, float weight, const HumanPoseMask& mask);
void AddHumanPoseLayer(HumanPose& destination, const HumanPose& source, float weight, const HumanPoseMask& mask);
void FoldMissingBoneMuscles(const Human& human, HumanPose& pose);
// Local rotations of the mapped body bones 1..23 and of the present hands'
// fingers from the pose's muscles.
void SetSkeletonMuscles(const Human& human, const HumanPose& pose, SkeletonPose& skeletonPose);
// The human skeleton's local and global poses for a human pose placed by
// the avatar transform; `second` (or null) supplies the muscles of a second
// pass; `working` is scratch.
void HumanPoseToSkeletonPose(const Human& human, const HumanPose& pose, const HumanPose* second,
                             const xform& avatarX, HumanPose& working, SkeletonPose& local, SkeletonPose& global);
} // namespace kinvora
