#pragma once

#include "Runtime/Kinvora/ClipMuscle.h"
#include "Runtime/Kinvora/HumanPose.h"
#include "Runtime/Kinvora/RootMotion.h"

// A clip played on a human: its human pose in motion space and its share of
// the root motion, derived every frame from the body transform under the
// clip's options (loop blending, height from feet, match target, mirror).
namespace kinvora
{
void ClipValuesToHumanPose(const ClipMuscleConstant& clip, const float* values, HumanPose& pose);
void ValueDeltasToHumanPose(const ClipMuscleConstant& clip, const ValueDelta* deltas, HumanPose& pose);
void EvaluateClipPreviousHumanX(const ClipMuscleConstant& clip, const ClipMuscleInput& input, RootMotionOutput& out,
                                ClipMemory& memory);
void EvaluateHumanClip(const ClipMuscleConstant& clip, const ClipMuscleInput& input, const float* values,
                       RootMotionOutput& out, HumanPose& pose, ClipMemory& memory);
} // namespace kinvora
