#pragma once

#include "Runtime/Kinvora/Human.h"
#include "Runtime/Kinvora/HumanPose.h"
#include "Runtime/Kinvora/Skeleton.h"

// The IK pass of a human: head, spine and eyes turn toward the look-at
// target, the limbs reach for their goals, and the roll of arms and legs is
// shared between their segments.
namespace kinvora
{
float4 ApplyPostRotation(const Human& human, int32_t node, const float4& rotation);
float4 RemovePostRotation(const Human& human, int32_t node, const float4& rotation);
float4 AimRotation(const xform& joint, const float4& origin, const float4& frame, const float4& axis,
                   const float4& target, float weight);
void SetGoalEndRotation(const Human& human, const float4& rotation, int32_t goal, SkeletonPose& local,
                        SkeletonPose& global, SkeletonPose& scratch);
// Only the local pose is complete afterwards: the caller recomputes the
// global pose from it.
void HumanIK(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global,
             SkeletonPose& scratch);
void HumanTwistSolve(const Human& human, SkeletonPose& local, SkeletonPose& global);
} // namespace kinvora
