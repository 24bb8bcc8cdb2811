/*
 * Builds evaluation constants directly in an allocator, leaf first: a condition goes into a
 * transition, the transition into a state, the states into a machine, and the machine with its
 * layer and values into the controller. The parts refer to each other by name hashes and array
 * indices, so those have to agree across the function. The clip helper works the same way on the
 * clip's own allocator, and the two binding helpers produce the entries that say what its curves
 * drive.
 */
#pragma once

// Controller and animator-clip fixtures built with the evaluation core's own
// constructors: a two-state controller (one layer, states "Idle" and "Walk",
// Idle -> Walk on the trigger "Jump", a float "Speed"), and muscle clips
// whose curves are dense samples and constants with the bindings given.

#include <cstring>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Kinvora/BlendTree.h"
#include "Runtime/Kinvora/ControllerRecords.h"
#include "Runtime/Kinvora/Crc32.h"
#include "Runtime/Kinvora/StateMachine.h"
#include "Runtime/Kinvora/ValueArray.h"

namespace controller_fixture
{
using namespace kinvora;

// Returns an array of links in the allocator's memory, or null for an empty list, because
// ConstructArray refuses a count of 0.
template <class T> OffsetPtr<T>* Links(memory::Allocator& a, const std::vector<T*>& targets)
{
    auto* links = memory::ConstructArray<OffsetPtr<T>>(a, uint32_t(targets.size()), 4);
    // Each link is set in its final place, since its offset counts from its own address.
    for (size_t i = 0; i < targets.size(); ++i)
        links[i].Set(targets[i]);
    return links;
}

// `clipIDs[s]` is the leaf clip of state s; `skeletonMask` (path hashes with
// weight 1) limits the layer when not empty.
inline ControllerConstant* TwoStateController(memory::Allocator& a, const std::vector<uint32_t>& clipIDs = {11, 22},
                                              const std::vector<uint32_t>& skeletonMask = {})
{
    auto* condition = memory::Construct<ConditionConstant>(a, 4);
    condition->m_ConditionMode = If;
    // This hash must equal the ID of the second controller value below, which is how the condition
    // finds its trigger.
    condition->m_EventID = StringToHash("Jump");
    auto* transition = memory::Construct<TransitionConstant>(a, 4);
    transition->m_ConditionConstantArray.Set(Links<ConditionConstant>(a, {condition}));
    transition->m_ConditionConstantCount = 1;
    // An index into the states, not a name hash. With a single clip no state takes the transition,
    // so index 1 is never out of reach.
    transition->m_DestinationState = 1;
    transition->m_ID = StringToHash("Idle -> Walk");
    transition->m_TransitionDuration = 0.25f;
    std::vector<StateConstant*> states;
    const char* names[] = {"Idle", "Walk", "Run", "Jump"};
    for (size_t s = 0; s < clipIDs.size(); ++s)
    {
        // Names repeat after four states, so a fifth clip would give its state the same IDs as
        // "Idle".
        BlendTreeConstant* tree = CreateSingleClipBlendTree(clipIDs[s], a);
        TransitionConstant* own[] = {transition};
        // Only the first state of at least two passes a transition count of 1; the others pass 0
        // and ignore `own`.
        states.push_back(CreateStateConstant(own, s == 0 && clipIDs.size() > 1 ? 1 : 0, 1, true, false, 0, &tree, 1,
                                             StringToHash(names[s % 4]), StringToHash(names[s % 4]) + 1, 0, true, a));
    }
    StateMachineConstant* machine =
        CreateStateMachineConstant(states.data(), uint32_t(states.size()), 0, nullptr, 0, 1, a);
    LayerConstant* layer = CreateLayerConstant(0, 0, a);
    layer->m_Binding = StringToHash("Base Layer");
    layer->m_DefaultWeight = 1;
    layer->m_BodyMask = FullHumanPoseMask();
    // With an empty list the layer's mask link is left unset rather than pointing to a mask of
    // zero elements.
    if (!skeletonMask.empty())
    {
        auto* mask = memory::Construct<SkeletonMask>(a, 4);
        auto* elements = memory::ConstructArray<SkeletonMaskElement>(a, uint32_t(skeletonMask.size()), 4);
        for (size_t i = 0; i < skeletonMask.size(); ++i)
            elements[i] = SkeletonMaskElement{skeletonMask[i], 1.0f};
        mask->m_Data.Set(elements);
        mask->m_Count = uint32_t(skeletonMask.size());
        layer->m_SkeletonMask.Set(mask);
    }
    // The order fixes the value indices: entry 0 is the float and entry 1 the trigger, and the IDs
    // below follow it.
    const uint32_t types[] = {kFloatType, kTriggerType};
    ValueArrayConstant* values = CreateValueArrayConstant(types, 2, a);
    values->m_ValueArray[0].m_ID = StringToHash("Speed");
    values->m_ValueArray[1].m_ID = StringToHash("Jump");
    ValueArray* defaults = CreateValueArray(values, a);
    // Index 0 counts among the floats only; "Speed" is the first and so starts at 1.5.
    defaults->m_FloatValues[0] = 1.5f;
    return CreateControllerConstant(1, &layer, 1, &machine, values, defaults, a);
}

// `kind` is stored as the attribute number itself, with no name hashing.
inline GenericBinding TransformCurve(uint32_t path, uint32_t kind)
{
    GenericBinding b;
    b.path = path;
    b.attribute = kind;
    b.classID = 4;
    return b;
}

// The path is not set and keeps its default.
inline GenericBinding GenericCurve(uint16_t classID, uint32_t attribute, uint8_t customType = 0, uint8_t pptr = 0)
{
    GenericBinding b;
    b.attribute = attribute;
    b.classID = classID;
    b.customType = customType;
    b.isPPtrCurve = pptr;
    return b;
}

// Gives the clip an animator constant: `denseCurves` curves sampled in two
// frames (values 0 then 1), followed by the constant curves; the bindings
// take the curves in order.
inline void GiveMuscleClip(AnimationClip& clip, uint32_t denseCurves, const std::vector<float>& constants,
                           const std::vector<GenericBinding>& bindings)
{
    memory::Allocator& a = clip.GetAllocator();
    ClipMuscleConstant* muscle = CreateClipMuscleConstant(a, 16);
    Clip* curves = memory::Construct<Clip>(a, 4);
    if (denseCurves)
    {
        float* samples = memory::ConstructArray<float>(a, denseCurves * 2, 4);
        // Samples lie frame by frame, so only the second half is written. With 3 curves the array
        // has 6 samples and indices 3 to 5 become 1.
        for (uint32_t i = 0; i < denseCurves; ++i)
            samples[denseCurves + i] = 1;
        curves->m_DenseClip.m_FrameCount = 2;
        curves->m_DenseClip.m_CurveCount = denseCurves;
        curves->m_DenseClip.m_SampleRate = 1;
        curves->m_DenseClip.m_SampleArraySize = denseCurves * 2;
        curves->m_DenseClip.m_SampleArray.Set(samples);
    }
    if (!constants.empty())
    {
        float* data = memory::ConstructArray<float>(a, uint32_t(constants.size()), 4);
        // The values are copied, so the clip does not depend on the caller's vector afterwards.
        std::memcpy(data, constants.data(), constants.size() * sizeof(float));
        curves->m_ConstantClip.data.Set(data);
        curves->m_ConstantClip.dataSize = uint32_t(constants.size());
    }
    curves->m_Binding.Set(AllocateValueArrayConstant(a, 4));
    muscle->m_Clip.Set(curves);
    clip.InstallMuscleClip(muscle, 1024);
    // Replaces any earlier bindings. The caller keeps them in step with the curves: with 2 dense
    // curves and 1 constant, curve 2 is the constant.
    clip.GetBindingConstant().genericBindings.assign(bindings.begin(), bindings.end());
}
} // namespace controller_fixture
