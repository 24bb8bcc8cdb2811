#pragma once

#include "Runtime/Kinvora/AvatarRecords.h"
#include "Runtime/Kinvora/ControllerRecords.h"

// After the controller's frame: the human skeleton pose, pinned and
// optionally stabilised feet, the IK pass, the avatar skeleton pose under
// the avatar's root, and the conversions between a skeleton pose and the
// values bound to its nodes.
namespace kinvora
{
void EvaluateHumanSkeletonPose(const AvatarConstant& avatar, const AvatarEvalInput& input, AvatarEvalOutput& output,
                               AvatarEvalMemory& memory, AvatarEvalWorkspace& workspace,
                               const ControllerConstant* controller);
// foot 1 = left, 0 = right.
void StabilizeFootGoal(int foot, const AvatarConstant& avatar, const AvatarEvalInput& input, AvatarEvalMemory& memory,
                       AvatarEvalWorkspace& workspace, AvatarEvalOutput& output);
void EvaluateIKPass(const AvatarConstant& avatar, const AvatarEvalInput& input, AvatarEvalOutput& output,
                    AvatarEvalMemory& memory, AvatarEvalWorkspace& workspace, bool hasController);
void FinishSkeletonPose(const AvatarConstant& avatar, const AvatarEvalInput& input, AvatarEvalOutput& output,
                        AvatarEvalMemory& memory, AvatarEvalWorkspace& workspace);
// Bindings: three value indices (position, rotation, scale) per node, -1
// for none.
void ValuesToSkeletonPose(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                          const int32_t* bindings, SkeletonPose& destination, const int32_t* reverseHumanMap,
                          uint32_t firstNode);
void SkeletonPoseToValues(const SkeletonPose& pose, const int32_t* bindings, ValueArray& values);
} // namespace kinvora
