#pragma once

#include <cstdint>

#include "Runtime/Kinvora/AvatarRecords.h"
#include "Runtime/Kinvora/ControllerRecords.h"

// The per-frame driver of one animator's controller: every state machine
// advances, every layer samples and blends its motions, the layers blend
// into the avatar's values, root motion and human pose, and the frame's
// root delta is committed into the avatar's accumulated transform.
namespace kinvora
{
// What the clip binder builds when an animator binds its controller.
struct ControllerBindingSet
{
    ValueArrayConstant* m_ValuesConstant = nullptr;
    ValueArray* m_DefaultValues = nullptr;
    int32_t* m_SkeletonBindings = nullptr;
    uint8_t* m_LayerRootMotionArray = nullptr;
    const AvatarConstant* m_AvatarConstant = nullptr;
    const ControllerConstant* m_ControllerConstant = nullptr;
    ControllerClipSet* m_ClipSet = nullptr;
};

void EvaluateStateMachines(const AvatarConstant* avatar, const AvatarEvalInput& input, AvatarEvalOutput* output,
                           AvatarEvalMemory& memory, AvatarEvalWorkspace& workspace,
                           const ControllerConstant* controller);
void EvaluateControllerLayers(const ControllerBindingSet& bindings, const AvatarEvalInput& input,
                              AvatarEvalOutput& output, AvatarEvalMemory& memory, AvatarEvalWorkspace& workspace,
                              ClipSetMemory& clipMemory);
// The number of motions the layer blended; `direct` tells whether layer 0's
// only motion was left in the output's dynamic values.
uint32_t EvaluateLayer(const ControllerBindingSet& bindings, const AvatarEvalInput& input, uint32_t layer,
                       AvatarEvalMemory& memory, AvatarEvalWorkspace& workspace, AvatarEvalOutput* directOutput,
                       ClipSetMemory& clipMemory, bool& direct);
// A generic avatar's root-motion bone: the motion xform becomes the root of
// the root-motion chain and the bone's bound values are re-expressed under
// it, so the bone keeps its place in the world while the root carries the
// motion.
void SkeletonValuesToRootMotion(const ControllerBindingSet& bindings, const xform& motionX, ValueArray& values,
                                AvatarEvalWorkspace& workspace);
// The same for a motion's start, stop and current xforms with the start,
// stop and sampled values.
void RootMotionFromSkeleton(const ControllerBindingSet& bindings, const RootMotionOutput& motion, ValueArray& values,
                            ValueArray& startValues, ValueArray& stopValues, AvatarEvalWorkspace& workspace);
void ClipToValues(const ValueArray& defaults, const ClipSetEntry& entry, const float* curves, int32_t integerStride,
                  ValueArray& destination, ValueArrayMask& clipMask);
void AccumulateLayerRootMotion(const RootMotionOutput& src, uint32_t layer, float weight, bool additive,
                               RootMotionOutput& dst, int rootMotion, int humanoid, const HumanPoseMask& mask);
void AccumulateLayerHumanPose(const Human& human, const HumanPose& src, const HumanPoseMask& mask, uint32_t layer,
                              float weight, bool additive, HumanPose& pose, HumanPose& massPose);
void ApplyRootMotion(const AvatarConstant& avatar, const AvatarEvalInput* input, const AvatarEvalOutput& output,
                     AvatarEvalMemory& memory);
} // namespace kinvora
