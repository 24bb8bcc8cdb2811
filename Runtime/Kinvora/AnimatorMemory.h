#pragma once

#include <cstddef>

#include "Runtime/Kinvora/ConstantTransfer.h"
#include "Runtime/Kinvora/ControllerRecords.h"

// An animator's working memory between updates is one tree rooted at its
// AvatarEvalMemory. For recording and playback the tree is relocated into
// one block with the blob copy: the root at 0, then depth-first the
// controller memory and everything it reaches (state machine, state and
// blend-tree memories, the blending states with their value arrays, masks,
// motion outputs and human poses, the layer weights, the parameter values).
// Every link in the block is self-relative, so one byte copy moves it.
//
// The recorder keeps these blocks and copies them back, so the layout below
// is fixed: each record's members at these offsets.
namespace kinvora
{
static_assert(offsetof(AvatarEvalMemory, m_ControllerMemory) == 0 && offsetof(AvatarEvalMemory, m_AvatarX) == 16 &&
                  offsetof(AvatarEvalMemory, m_LeftFootX) == 64 && offsetof(AvatarEvalMemory, m_RightFootX) == 112 &&
                  offsetof(AvatarEvalMemory, m_Pivot) == 160 && offsetof(AvatarEvalMemory, m_PivotWeight) == 176 &&
                  offsetof(AvatarEvalMemory, m_FirstEval) == 180 &&
                  offsetof(AvatarEvalMemory, m_SkeletonPoseOutputReady) == 181 && sizeof(AvatarEvalMemory) == 192,
              "avatar memory layout");
static_assert(offsetof(ControllerMemory, m_StateMachineMemory) == 4 && offsetof(ControllerMemory, m_LayerCount) == 12 &&
                  offsetof(ControllerMemory, m_InteruptedTransitionsBlendingStateArray) == 16 &&
                  offsetof(ControllerMemory, m_LayerWeights) == 24 && offsetof(ControllerMemory, m_Values) == 32 &&
                  sizeof(ControllerMemory) == 40,
              "controller memory layout");
static_assert(offsetof(StateMachineMemory, m_MotionSetAutoWeightArray) == 4 &&
                  offsetof(StateMachineMemory, m_StateMemoryCount) == 12 &&
                  offsetof(StateMachineMemory, m_StateMemoryArray) == 16 &&
                  offsetof(StateMachineMemory, m_CurrentStateIndex) == 24 &&
                  offsetof(StateMachineMemory, m_NextStateIndex) == 28 &&
                  offsetof(StateMachineMemory, m_TransitionId) == 32 &&
                  offsetof(StateMachineMemory, m_TransitionTime) == 36 &&
                  offsetof(StateMachineMemory, m_TransitionDuration) == 40 &&
                  offsetof(StateMachineMemory, m_TransitionOffset) == 44 &&
                  offsetof(StateMachineMemory, m_InInterruptedTransition) == 48 &&
                  offsetof(StateMachineMemory, m_InTransition) == 49 &&
                  offsetof(StateMachineMemory, m_ActiveGotoState) == 50 && sizeof(StateMachineMemory) == 52,
              "state machine memory layout");
static_assert(offsetof(StateMemory, m_BlendTreeMemoryArray) == 4 && offsetof(StateMemory, m_PreviousTime) == 12 &&
                  offsetof(StateMemory, m_Duration) == 16 && sizeof(StateMemory) == 20,
              "state memory layout");
static_assert(offsetof(BlendTreeMemory, m_NodeDurationArray) == 4 && sizeof(BlendTreeMemory) == 12,
              "blend tree memory layout");
static_assert(offsetof(LayerBlendingState, m_DynamicValuesBlendingMask) == 8 &&
                  offsetof(LayerBlendingState, m_MotionBlending) == 16 &&
                  offsetof(LayerBlendingState, m_HumanPoseBlending) == 24 &&
                  offsetof(LayerBlendingState, m_BlendFactor) == 32 && sizeof(LayerBlendingState) == 36 &&
                  alignof(LayerBlendingState) == 4,
              "blending state layout");
static_assert(offsetof(ValueArray, m_IntCount) == 12 && offsetof(ValueArray, m_FloatValues) == 28 &&
                  offsetof(ValueArray, m_PositionValues) == 40 && offsetof(ValueArray, m_QuaternionValues) == 52 &&
                  offsetof(ValueArray, m_ScaleValues) == 64 && sizeof(ValueArray) == 72,
              "value array layout");
static_assert(sizeof(ValueArrayMask) == sizeof(ValueArray), "a mask has the value array's members");
static_assert(offsetof(RootMotionOutput, m_TargetX) == 336 && offsetof(RootMotionOutput, m_GravityWeight) == 384 &&
                  sizeof(RootMotionOutput) == 400,
              "motion output layout");

// The working memory relocated into one new block of `allocator` (alignment
// 16); `size` receives the block's size. Null when the allocator gives none.
inline AvatarEvalMemory* SnapshotAvatarMemory(AvatarEvalMemory& memory, memory::Allocator& allocator, uint32_t& size)
{
    return BlobCopy(memory, allocator, &size);
}
} // namespace kinvora
