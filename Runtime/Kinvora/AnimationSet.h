#pragma once

#include <cstdint>

#include "Runtime/Animation/MuscleClip.h"
#include "Runtime/Kinvora/RuntimeAnimatorController.h"
#include "Runtime/Kinvora/ControllerRecords.h"

// The merged value layout of every clip a controller plays: which generic,
// reference and transform values the clips animate, the values that never
// change over the whole controller (written once instead of every frame),
// and per clip slot the maps from the clip's curves into the layout. The
// runtime part (`animationSet`) is the clip set the evaluation reads.
struct TransformBinding
{
    uint32_t path = 0;
    uint32_t kind = 0; // 1 position, 2 rotation, 3 scale
};

struct AnimationSetBindings
{
    uint32_t genericBindingCount = 0;
    GenericBinding* genericBindings = nullptr;
    uint32_t referenceBindingCount = 0;
    GenericBinding* referenceBindings = nullptr;
    // The leading transform bindings whose values change; the rest hold the
    // values in `constantValues`, 3 or 4 floats each, in their order.
    uint32_t animatedTransformCount = 0;
    uint32_t transformBindingCount = 0;
    TransformBinding* transformBindings = nullptr;
    uint32_t constantValueCount = 0;
    float* constantValues = nullptr;
    kinvora::ControllerClipSet* animationSet = nullptr;
};

// Floats a transform binding of that kind takes: 3 for positions and scales,
// 4 for rotations, 1 for anything else.
uint32_t TransformBindingFloatCount(uint32_t kind);

// Null for a null constant or when memory runs out. The clips are grouped by
// layer in the order of the constant's clip slots; a missing clip, one
// without an animator constant or one whose stored data does not hold (its
// curves, its bindings, its maps) leaves its slot empty; the last is logged
// naming the clip.
AnimationSetBindings* CreateAnimationSet(const kinvora::ControllerConstant* constant, const AnimationClipList& clips,
                                         kinvora::memory::Allocator& allocator);
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, kinvora::memory::Allocator& allocator);
