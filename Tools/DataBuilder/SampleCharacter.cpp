/*
 * Makes the sample character's clips and the two-state controller that plays them, each in its own
 * object's allocator. A clip gets two identical frames of Bone1's rotation plus the binding that
 * names Bone1. The controller gets its transitions first, then the states that use them, the
 * machine, the layer and one trigger parameter. Names are tied together by CRC-32 hashes, and a
 * table passed at the end maps the controller's hashes back to text.
 */
#include "Tools/DataBuilder/SampleCharacter.h"

#include <zlib.h>

#include <cstring>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Kinvora/BlendTree.h"
#include "Runtime/Kinvora/ClipMuscle.h"
#include "Runtime/Kinvora/ControllerRecords.h"
#include "Runtime/Kinvora/Crc32.h"
#include "Runtime/Kinvora/StateMachine.h"
#include "Runtime/Kinvora/ValueArray.h"

using namespace kinvora;

const char* const kSampleCharacterTrigger = "Rest";

namespace
{
// CRC-32 of the text without its closing zero. The trigger's condition and its parameter match
// only because both use this hash.
uint32_t SampleCharacterHash(const char* text)
{
    return uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(text), uInt(std::strlen(text))));
}

template <class T> OffsetPtr<T>* SampleCharacterLinks(memory::Allocator& a, T* const* targets, uint32_t count)
{
    auto* links = memory::ConstructArray<OffsetPtr<T>>(a, count, 4);
    if (links)
        for (uint32_t i = 0; i < count; ++i)
            links[i].Set(targets[i]);
    return links;
}

ConditionConstant* SampleCharacterCondition(memory::Allocator& a, uint32_t mode, uint32_t eventID, float exitTime)
{
    auto* condition = memory::Construct<ConditionConstant>(a, 4);
    if (condition)
    {
        condition->m_ConditionMode = mode;
        condition->m_EventID = eventID;
        condition->m_ExitTime = exitTime;
    }
    return condition;
}

// Makes a transition with exactly one condition. A null condition gives null, so a caller can nest
// the condition's creation in the call and test only the result.
TransitionConstant* SampleCharacterTransition(memory::Allocator& a, ConditionConstant* condition,
                                              uint32_t destination, const char* name, float duration)
{
    auto* transition = memory::Construct<TransitionConstant>(a, 4);
    if (!transition || !condition)
        return nullptr;
    transition->m_ConditionConstantArray.Set(SampleCharacterLinks<ConditionConstant>(a, &condition, 1));
    transition->m_ConditionConstantCount = 1;
    transition->m_DestinationState = destination;
    transition->m_ID = SampleCharacterHash(name);
    transition->m_TransitionDuration = duration;
    return transition;
}
} // namespace

bool FillSampleCharacterClip(AnimationClip& clip, SampleCharacterClip which)
{
    memory::Allocator& a = clip.GetAllocator();
    // Bone1's local rotation: the identity, or a quarter turn about z.
    const float s = 0.70710678f;
    const float idle[4] = {0, 0, 0, 1};
    // Quaternions in x, y, z, w order: the sine and cosine of 45 degrees are both 0.7071, which
    // makes this a 90 degree turn about z.
    const float swing[4] = {0, 0, s, s};
    const float* rotation = which == kSampleCharacterIdle ? idle : swing;
    ClipMuscleConstant* muscle = CreateClipMuscleConstant(a, 16);
    Clip* curves = muscle ? memory::Construct<Clip>(a, 4) : nullptr;
    float* samples = curves ? memory::ConstructArray<float>(a, 8, 4) : nullptr;
    ValueArrayConstant* binding = samples ? AllocateValueArrayConstant(a, 4) : nullptr;
    // Each allocation is tried only if the one before worked, so a null `binding` stands for a
    // failure of any of the four.
    if (!binding)
        return false;
    // Frame 0 fills floats 0..3 and frame 1 floats 4..7. `rotation` is only a pointer, so the size
    // is taken from the array `idle`: 16 bytes.
    for (int frame = 0; frame < 2; ++frame)
        std::memcpy(samples + frame * 4, rotation, sizeof(idle));
    // Two frames at one per second span 0 to 1, the start and stop times set below; 2 frames of 4
    // curves give the 8 samples.
    curves->m_DenseClip.m_FrameCount = 2;
    curves->m_DenseClip.m_CurveCount = 4;
    curves->m_DenseClip.m_SampleRate = 1;
    curves->m_DenseClip.m_SampleArraySize = 8;
    curves->m_DenseClip.m_SampleArray.Set(samples);
    curves->m_Binding.Set(binding);
    muscle->m_Clip.Set(curves);
    muscle->m_StartTime = 0;
    muscle->m_StopTime = 1;
    muscle->m_LoopTime = true;
    clip.m_AnimationType = AnimationClip::kGeneric;
    clip.InstallMuscleClip(muscle, 1024);
    GenericBinding bone1;
    bone1.path = SampleCharacterHash("Bone1");
    bone1.attribute = 2; // local rotation
    bone1.classID = 4;
    // Cleared first so that filling a clip again leaves one binding, which covers all four curves.
    clip.GetBindingConstant().genericBindings.clear();
    clip.GetBindingConstant().genericBindings.push_back(bone1);
    return true;
}

bool FillSampleCharacterController(AnimatorController& controller, AnimationClip& idle, AnimationClip& swing)
{
    memory::Allocator& a = controller.GetConstantAllocator();
    const uint32_t trigger = SampleCharacterHash(kSampleCharacterTrigger);
    // Leaves at 0.9 of the one-second clip and blends for 0.1, so the change is complete at 1.0.
    TransitionConstant* toSwing = SampleCharacterTransition(
        a, SampleCharacterCondition(a, ExitTime, 0, 0.9f), 1, "Base Layer.Idle -> Base Layer.Swing", 0.1f);
    TransitionConstant* toIdle = SampleCharacterTransition(
        a, SampleCharacterCondition(a, If, trigger, 0), 0, "Base Layer.Swing -> Base Layer.Idle", 0.1f);
    if (!toSwing || !toIdle)
        return false;
    const char* names[2] = {"Idle", "Swing"};
    const char* paths[2] = {"Base Layer.Idle", "Base Layer.Swing"};
    // Index s means the same state in names, paths, transitions, states and the clip list:
    // transitions[0] leaves Idle for state 1, transitions[1] leaves Swing for state 0.
    TransitionConstant* transitions[2] = {toSwing, toIdle};
    StateConstant* states[2];
    for (int s = 0; s < 2; ++s)
    {
        BlendTreeConstant* tree = CreateSingleClipBlendTree(uint32_t(s), a);
        states[s] = tree ? CreateStateConstant(&transitions[s], 1, 1.0f, true, false, 0, &tree, 1,
                                               SampleCharacterHash(names[s]), SampleCharacterHash(paths[s]), 0, true, a)
                         : nullptr;
        if (!states[s])
            return false;
    }
    StateMachineConstant* machine = CreateStateMachineConstant(states, 2, 0, nullptr, 0, 1, a);
    LayerConstant* layer = machine ? CreateLayerConstant(0, 0, a) : nullptr;
    const uint32_t types[] = {kTriggerType};
    ValueArrayConstant* values = layer ? CreateValueArrayConstant(types, 1, a) : nullptr;
    if (!values)
        return false;
    layer->m_Binding = SampleCharacterHash("Base Layer");
    layer->m_DefaultWeight = 1;
    layer->m_BodyMask = FullHumanPoseMask();
    values->m_ValueArray[0].m_ID = trigger;
    ValueArray* defaults = CreateValueArray(values, a);
    ControllerConstant* constant = defaults ? CreateControllerConstant(1, &layer, 1, &machine, values, defaults, a)
                                            : nullptr;
    if (!constant)
        return false;
    AnimationClipList clips;
    clips.push_back(PPtr<AnimationClip>(&idle));
    clips.push_back(PPtr<AnimationClip>(&swing));
    ControllerNameTable table;
    // Holds all eight strings hashed for this controller; a new state or transition needs its
    // texts added here too.
    for (const char* name : {"Base Layer", "Idle", "Swing", "Base Layer.Idle", "Base Layer.Swing",
                             "Base Layer.Idle -> Base Layer.Swing", "Base Layer.Swing -> Base Layer.Idle",
                             kSampleCharacterTrigger})
        table[SampleCharacterHash(name)] = name;
    return controller.SetController(constant, clips, table);
}
