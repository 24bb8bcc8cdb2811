/*
 * Steps an animation state machine once per frame and blends from the current state towards the
 * next. Constant records joined by self-relative links describe states, transitions and blend
 * trees; memory carries times and transition progress between frames; workspaces hold scratch
 * data; the output has a Left side for the current state and a Right side for the next. Evaluation
 * follows links and indexes unchecked, so a constant has to satisfy StateMachineIsValid first, and
 * memory, workspace and output have to be created from that same constant. EvaluateStateMachine
 * hands start times to the next state's evaluation through the input's GotoStateInfo and
 * m_ActiveGotoState in the memory.
 */
#include "Runtime/Kinvora/StateMachine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kinvora
{
namespace
{
// A count of 0 gives null just as a failed allocation does, so a caller has to test the count
// along with the pointer before it treats null as an error.
template <class T> T* SmArray(memory::Allocator& allocator, uint32_t count, uint32_t alignment = 4)
{
    return count ? memory::ConstructArray<T>(allocator, count, alignment) : nullptr;
}

// Links `count` records into a fresh array of self-relative links.
template <class T>
bool SmLinkArray(memory::Allocator& allocator, T* const* records, uint32_t count, uint32_t& outCount,
                 OffsetPtr<OffsetPtr<T>>& outLinks)
{
    // The count stays 0 until every link is set, so a failure halfway never leaves a count that
    // covers unset links.
    outCount = 0;
    if (count == 0)
        return true;
    OffsetPtr<T>* links = SmArray<OffsetPtr<T>>(allocator, count);
    if (!links || !outLinks.Set(links))
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!links[i].Set(records[i]))
            return false;
    outCount = count;
    return true;
}

// Dereferences without checks: i has to be below m_StateConstantCount and the link non-null, both
// of which StateMachineIsValid establishes.
const StateConstant& SmState(const StateMachineConstant& c, uint32_t i) { return *c.m_StateConstantArray[i].Get(); }

bool SmBoolSlot(const ValueArray& values, uint32_t index, bool& out)
{
    if (index >= values.m_BoolCount)
        return false;
    out = values.m_BoolValues[index];
    return true;
}

// Tests one parameter condition. A parameter that is not in the table makes the condition fail in
// every mode, so IfNot and NotEqual do not hold for an unknown parameter either.
bool SmConditionHolds(const ConditionConstant& condition, const ValueArrayConstant* valuesConstant,
                      const ValueArray& values)
{
    const int32_t entry = FindValueIndex(valuesConstant, condition.m_EventID);
    if (entry < 0)
        return false;
    const ValueConstant& value = valuesConstant->m_ValueArray[entry];
    const uint32_t index = value.m_Index;
    // Slots are read at the parameter's index only inside their arrays: an
    // index from stored data past them reads as a condition that fails.
    bool flag = false;
    switch (condition.m_ConditionMode)
    {
    case If: return SmBoolSlot(values, index, flag) && flag;
    case IfNot: return SmBoolSlot(values, index, flag) && !flag;
    case Greater:
    case Less:
    {
        // Integers are compared as floats because the threshold is a float. Magnitudes above 2^24
        // may be rounded before the comparison. A parameter that is neither int nor float fails
        // here.
        float number;
        if (value.m_Type == kIntType && index < values.m_IntCount)
            number = float(values.m_IntValues[index]);
        else if (value.m_Type == kFloatType && index < values.m_FloatCount)
            number = values.m_FloatValues[index];
        else
            return false;
        return condition.m_ConditionMode == Greater ? number > condition.m_EventThreshold
                                                              : number < condition.m_EventThreshold;
    }
    case Equals:
    case NotEqual:
    {
        if (index >= values.m_IntCount)
            return false;
        const float number = float(values.m_IntValues[index]);
        return condition.m_ConditionMode == Equals ? number == condition.m_EventThreshold
                                                             : number != condition.m_EventThreshold;
    }
    // ExitTime also ends up here and fails. It needs the state's times, which this function does
    // not get, so EvaluateTransition handles that mode before calling.
    default: return false;
    }
}

// Whether the state time crossed the exit time e this frame, and by how much.
bool SmExitTimeHolds(float e, float t0, float t1, float& overflow)
{
    // An exit time above 1 is compared with the unwrapped state time, so it is crossed once, in a
    // certain loop. With e = 2.5, a step from 2.4 to 2.6 holds with an overflow of 0.1, while a
    // step from 3.4 to 3.6 does not.
    if (e > 1)
    {
        overflow = t1 - e;
        return t0 < e && e <= t1;
    }
    // Up to 1, the exit time is compared with the fraction of the state time and can be crossed
    // again in every loop. For e = 0.9, a step from 2.85 to 2.95 becomes 0.85 to 0.95 and holds
    // with an overflow of 0.05.
    const float f0 = std::fmod(t0, 1.0f), f1 = std::fmod(t1, 1.0f);
    const bool wrapped = f0 > f1;
    // When the step passed a loop boundary, the start is moved back one loop to test exit times
    // just after it. A step from 2.95 to 3.05 gives f0 = 0.95, f1 = 0.05 and h0 = -0.05, so e =
    // 0.02 holds with an overflow of 0.03.
    const float h0 = wrapped ? f0 - 1 : f0;
    if (h0 < e && e <= f1)
    {
        overflow = f1 - e;
        return true;
    }
    // The second test moves the end forward one loop instead, for exit times just before the
    // boundary. In the same step from 2.95 to 3.05, g is 1.05, so e = 0.98 holds with an overflow
    // of 0.07. An exit time of exactly 1 can hold only through this branch, since f1 itself stays
    // below 1.
    const float g = wrapped ? f1 + 1 : f1;
    overflow = g - e;
    return f0 < e && e <= g;
}

// Resets the counts alone; the per-leaf arrays keep their old contents, so a reader has to stop at
// m_Count.
void SmClearOutput(StateOutput& output, uint32_t motionSets)
{
    for (uint32_t i = 0; i < motionSets; ++i)
        output.m_MotionOutputArray[i].m_Count = 0;
}

// Evaluates the state's blend tree for each motion set, appends the resulting leaves to the output
// and returns the blended duration before the state's speed is applied. Leaves are appended at
// m_Count, so the output has to be cleared beforehand, as EvaluateState does.
float EvaluateStateMotions(const StateConstant& state, StateOutput& output, const StateMemory& memory,
                           StateWorkspace& workspace, const ValueArrayConstant* valuesConstant,
                           const StateMachineInput& input, uint32_t motionSets)
{
    float duration = 0;
    for (uint32_t i = 0; i < motionSets && i < state.m_BlendTreeConstantIndexCount; ++i)
    {
        const int32_t treeIndex = state.m_BlendTreeConstantIndexArray[i];
        // A negative index marks a motion set for which this state has no tree. It adds no leaves
        // and no duration.
        if (treeIndex < 0)
            continue;
        const BlendTreeConstant* tree = state.m_BlendTreeConstantArray[treeIndex].Get();
        if (!tree)
            continue;
        ValueArray* events = workspace.m_BlendEventValuesArray[i];
        const ValueArrayConstant* eventConstant = tree->m_BlendEventArrayConstant.Get();
        for (uint32_t e = 0; events && eventConstant && e < eventConstant->m_Count; ++e)
        {
            const ValueConstant& slot = eventConstant->m_ValueArray[e];
            const int32_t source = FindValueIndex(valuesConstant, slot.m_ID);
            // The slot is written even when the parameter is missing, is not a float or lies
            // outside the array. It then receives 0, so a value from an earlier frame cannot
            // linger in the workspace.
            float parameterValue = 0;
            if (source >= 0)
            {
                const ValueConstant& parameter = valuesConstant->m_ValueArray[source];
                if (parameter.m_Type == kFloatType && parameter.m_Index < input.m_Values->m_FloatCount)
                    parameterValue = input.m_Values->m_FloatValues[parameter.m_Index];
            }
            if (slot.m_Index < events->m_FloatCount)
                events->m_FloatValues[slot.m_Index] = parameterValue;
        }
        BlendTreeOutput& treeOutput = *workspace.m_BlendTreeOutputArray[i];
        // The tree's memory is found by tree index, but its events, output and workspace by motion
        // set. Mixing up the two indexings breaks states in which some set has no tree.
        EvaluateBlendTree(*tree, events, *memory.m_BlendTreeMemoryArray[treeIndex].Get(), treeOutput,
                          *workspace.m_BlendTreeWorkspaceArray[i]);

        MotionSetOutput& motion = output.m_MotionOutputArray[i];
        const LeafInfoConstant& info = state.m_LeafInfoArray[i];
        // The scan position is kept from one leaf to the next and never moves back, so a clip that
        // occurs twice gets two positions. With IDs {7, 9, 7} and an index offset of 10, leaves 7,
        // 9, 7 map to 10, 11, 12. This needs the leaves to arrive in the order of m_IDArray.
        uint32_t scan = 0;
        for (uint32_t l = 0; l < treeOutput.m_MaxLeafCount; ++l)
        {
            const BlendTreeLeafOutput& leaf = treeOutput.m_LeafArray[l];
            // This ID ends the list early when the tree produced fewer leaves than the array can
            // hold.
            if (leaf.m_ClipID == 0xFFFFFFFFu)
                break;
            const uint32_t leafSlot = motion.m_Count;
            motion.m_WeightArray[leafSlot] = leaf.m_Weight;
            // A negative speed flips the leaf's own direction, so a reversed leaf in a reversed
            // state plays forwards. EvaluateState uses just the magnitude of the speed, which
            // leaves this flag as the carrier of its sign. Mirroring combines in the same way.
            motion.m_ReverseArray[leafSlot] = leaf.m_Reverse != (state.m_Speed < 0);
            motion.m_MirrorArray[leafSlot] = leaf.m_Mirror != state.m_Mirror;
            motion.m_CycleOffsetArray[leafSlot] = leaf.m_CycleOffset + state.m_CycleOffset;
            while (scan < info.m_IDCount && info.m_IDArray[scan] != leaf.m_ClipID)
                ++scan;
            // The slot counts only once the clip is found in the list. Otherwise m_Count stays
            // put, and the values written above are overwritten by a later leaf or ignored.
            if (scan < info.m_IDCount)
            {
                motion.m_LeafIndexArray[leafSlot] = info.m_IndexOffset + scan;
                ++motion.m_Count;
                ++scan;
            }
        }
        // A motion set's duration is scaled by its timing weight and by what the later sets leave
        // over. With durations 2 and 4 and weights 1 and 0.25, the first adds 2 * 1 * 0.75 = 1.5
        // and the second 4 * 0.25 = 1, which makes 2.5.
        float share = treeOutput.m_Duration * input.m_MotionSetTimingWeightArray[i];
        for (uint32_t j = i + 1; j < motionSets && j < state.m_BlendTreeConstantIndexCount; ++j)
        {
            const int32_t later = state.m_BlendTreeConstantIndexArray[j];
            // A later set without a tree takes nothing away from the earlier ones, whatever its
            // timing weight is.
            if (later >= 0 && state.m_BlendTreeConstantArray[later].Get())
                share *= 1 - input.m_MotionSetTimingWeightArray[j];
        }
        duration += share;
    }
    return duration;
}

// Evaluates a state's motions, advances its normalized time and returns its duration in the unit
// of m_DeltaTime. The time is not wrapped at 1, because exit times above 1 depend on the count of
// whole loops in it.
float EvaluateState(const StateConstant& state, const StateMachineInput& input, StateMachineMemory& machine,
                    StateOutput& output, StateMemory& memory, StateWorkspace& workspace,
                    const ValueArrayConstant* valuesConstant, uint32_t motionSets)
{
    SmClearOutput(output, motionSets);
    output.m_IKOnFeet = state.m_IKOnFeet;
    const float speed = std::fabs(state.m_Speed);
    const float motions = EvaluateStateMotions(state, output, memory, workspace, valuesConstant, input, motionSets);
    // Speed 0 gives an infinite duration, which makes the step dn zero and freezes the state. With
    // motions of 2 and a speed of -0.5, d is 4, and a delta of 0.1 advances the time by 0.025.
    const float d = speed == 0 ? std::numeric_limits<float>::infinity() : motions / speed;
    // A state without motion has a duration of 0. The division is avoided and the delta is taken
    // as the step itself, as though the state lasted one time unit.
    const float dn = d != 0 ? input.m_DeltaTime / d : input.m_DeltaTime;
    GotoStateInfo* handOver = input.m_GotoStateInfo;
    // A state ID of 0 means that the info applies to whichever state is being evaluated, instead
    // of naming a target. EvaluateStateMachine leaves it in this form when a transition fires, so
    // that the next state starts at the transition's offset.
    if (machine.m_ActiveGotoState && handOver && handOver->m_StateID == 0)
    {
        // The offset is a length of real time left over from the source state, so it has to be
        // divided by this state's own duration. An overshoot of 0.1 entering a state of duration 4
        // moves its start by 0.025.
        const float offset = d != 0 ? handOver->m_DenormalizedTimeOffset / d : handOver->m_DenormalizedTimeOffset;
        output.m_StateTime = handOver->m_NormalizedTime + offset;
        // The previous time is placed one step before the start, so the next state's first frame
        // covers an interval as an ordinary frame does.
        output.m_PreviousStateTime = handOver->m_NormalizedTime - dn;
        // The request is used up here. If the flag stayed set, the state would be put back to its
        // start time on the following frame.
        machine.m_ActiveGotoState = false;
        handOver->m_DenormalizedTimeOffset = 0;
    }
    else
    {
        output.m_StateTime = memory.m_PreviousTime + dn;
        output.m_PreviousStateTime = memory.m_PreviousTime;
    }
    memory.m_PreviousTime = output.m_StateTime;
    memory.m_Duration = d;
    return d;
}

bool SmHasLeaves(const StateOutput& output, uint32_t motionSet)
{
    return output.m_MotionOutputArray[motionSet].m_Count > 0;
}
} // namespace

// Checks the links, counts and indexes that evaluation and creation later use unchecked. A machine
// without states can pass, but not if it has any-state transitions, since no destination index
// could then be in range.
bool StateMachineIsValid(const StateMachineConstant& constant)
{
    const uint32_t states = constant.m_StateConstantCount;
    if ((states && constant.m_StateConstantArray.IsNull()) ||
        (constant.m_AnyStateTransitionConstantCount && constant.m_AnyStateTransitionConstantArray.IsNull()))
        return false;
    if (states && constant.m_DefaultState >= states)
        return false;
    // Shared by any-state and per-state transitions: the destination has to exist and every
    // condition link has to be non-null, because EvaluateTransition dereferences each one.
    auto transitionValid = [states](const TransitionConstant* t) {
        if (!t || t->m_DestinationState >= states)
            return false;
        if (t->m_ConditionConstantCount && t->m_ConditionConstantArray.IsNull())
            return false;
        for (uint32_t c = 0; c < t->m_ConditionConstantCount; ++c)
            if (!t->m_ConditionConstantArray[c].Get())
                return false;
        return true;
    };
    for (uint32_t i = 0; i < constant.m_AnyStateTransitionConstantCount; ++i)
        if (!transitionValid(constant.m_AnyStateTransitionConstantArray[i].Get()))
            return false;
    for (uint32_t s = 0; s < states; ++s)
    {
        const StateConstant* state = constant.m_StateConstantArray[s].Get();
        if (!state)
            return false;
        // Each state needs one tree index and one leaf info per motion set, because both arrays
        // are indexed by motion set during evaluation.
        if ((state->m_TransitionConstantCount && state->m_TransitionConstantArray.IsNull()) ||
            state->m_BlendTreeConstantIndexCount != constant.m_MotionSetCount ||
            state->m_LeafInfoCount != constant.m_MotionSetCount ||
            (constant.m_MotionSetCount &&
             (state->m_BlendTreeConstantIndexArray.IsNull() || state->m_LeafInfoArray.IsNull())) ||
            (state->m_BlendTreeCount && state->m_BlendTreeConstantArray.IsNull()))
            return false;
        for (uint32_t t = 0; t < state->m_TransitionConstantCount; ++t)
            if (!transitionValid(state->m_TransitionConstantArray[t].Get()))
                return false;
        for (uint32_t m = 0; m < constant.m_MotionSetCount; ++m)
        {
            const int32_t treeIndex = state->m_BlendTreeConstantIndexArray[m];
            // -1 is the one negative index allowed and stands for no tree. Other indexes have to
            // fall inside the state's compact tree array.
            if (treeIndex < -1 || (treeIndex >= 0 && uint32_t(treeIndex) >= state->m_BlendTreeCount))
                return false;
            const LeafInfoConstant& info = state->m_LeafInfoArray[m];
            if (info.m_IDCount && info.m_IDArray.IsNull())
                return false;
        }
        for (uint32_t k = 0; k < state->m_BlendTreeCount; ++k)
        {
            const BlendTreeConstant* tree = state->m_BlendTreeConstantArray[k].Get();
            // A null tree link is accepted, since evaluation and the Create functions skip such a
            // tree.
            if (tree && !BlendTreeIsValid(*tree))
                return false;
        }
    }
    return true;
}

// Matches either the path hash or the name hash. The first match in state order wins, so two
// states that share a name hash resolve to the earlier one.
int32_t FindStateIndex(const StateMachineConstant& constant, uint32_t hash)
{
    for (uint32_t i = 0; i < constant.m_StateConstantCount; ++i)
    {
        const StateConstant& state = SmState(constant, i);
        if (state.m_PathID == hash || state.m_NameID == hash)
            return int32_t(i);
    }
    return -1;
}

// Turns a transition ID from the memory back into its record. IDs below kAnyStateTransitionBase
// index the state's own transitions; from there up to kGotoTransitionId they index the machine's
// any-state list, so base + 2 is any-state transition 2. A goto has no record and gives null, as
// does an index out of range.
const TransitionConstant* GetTransitionConstant(const StateMachineConstant& constant, const StateConstant& state,
                                                uint32_t transitionId)
{
    if (transitionId < kAnyStateTransitionBase)
        return transitionId < state.m_TransitionConstantCount ? state.m_TransitionConstantArray[transitionId].Get()
                                                              : nullptr;
    const uint32_t any = transitionId - kAnyStateTransitionBase;
    if (transitionId < kGotoTransitionId && any < constant.m_AnyStateTransitionConstantCount)
        return constant.m_AnyStateTransitionConstantArray[any].Get();
    return nullptr;
}

// Looks up the tree memory that belongs to a motion set. Null means that the state has no such
// set, no tree for it, or no memory behind the index.
BlendTreeMemory* GetStateBlendTreeMemory(const StateConstant& state, const StateMemory& memory, uint32_t motionSet)
{
    if (motionSet >= state.m_BlendTreeConstantIndexCount)
        return nullptr;
    const int32_t treeIndex = state.m_BlendTreeConstantIndexArray[motionSet];
    return treeIndex < 0 || uint32_t(treeIndex) >= memory.m_BlendTreeCount
               ? nullptr
               : memory.m_BlendTreeMemoryArray[treeIndex].Get();
}

// Builds a state from one optional blend tree per motion set. Null entries in blendTrees are
// allowed, but the array has to hold motionSetCount entries.
StateConstant* CreateStateConstant(TransitionConstant* const* transitions, uint32_t transitionCount, float speed,
                                   bool ikOnFeet, bool mirror, float cycleOffset, BlendTreeConstant* const* blendTrees,
                                   uint32_t motionSetCount, uint32_t nameID, uint32_t pathID, uint32_t tagID, bool loop,
                                   memory::Allocator& allocator)
{
    StateConstant* state = memory::Construct<StateConstant>(allocator, 4);
    if (!state || !SmLinkArray(allocator, transitions, transitionCount, state->m_TransitionConstantCount,
                               state->m_TransitionConstantArray))
        return nullptr;
    state->m_Speed = speed;
    state->m_IKOnFeet = ikOnFeet;
    state->m_Mirror = mirror;
    state->m_CycleOffset = cycleOffset;
    state->m_NameID = nameID;
    state->m_PathID = pathID;
    state->m_TagID = tagID;
    state->m_Loop = loop;
    if (motionSetCount == 0)
        return state;
    int32_t* indices = SmArray<int32_t>(allocator, motionSetCount);
    LeafInfoConstant* infos = SmArray<LeafInfoConstant>(allocator, motionSetCount);
    // The tree array holds just the non-null trees, with the index array mapping sets to it.
    // Inputs {A, null, B} give indices {0, -1, 1} and a tree count of 2.
    uint32_t treeCount = 0;
    for (uint32_t m = 0; m < motionSetCount; ++m)
        treeCount += blendTrees[m] ? 1 : 0;
    OffsetPtr<BlendTreeConstant>* trees = SmArray<OffsetPtr<BlendTreeConstant>>(allocator, treeCount);
    if (!indices || !infos || (treeCount && !trees) || !state->m_BlendTreeConstantIndexArray.Set(indices) ||
        !state->m_LeafInfoArray.Set(infos) || !state->m_BlendTreeConstantArray.Set(trees))
        return nullptr;
    state->m_BlendTreeConstantIndexCount = state->m_LeafInfoCount = motionSetCount;
    state->m_BlendTreeCount = treeCount;
    uint32_t next = 0;
    for (uint32_t m = 0; m < motionSetCount; ++m)
    {
        const BlendTreeConstant* tree = blendTrees[m];
        if (!tree)
        {
            indices[m] = -1;
            continue;
        }
        indices[m] = int32_t(next);
        trees[next++].Set(tree);
        const uint32_t leaves = GetBlendTreeLeafCount(*tree);
        uint32_t* ids = SmArray<uint32_t>(allocator, leaves);
        if (leaves && (!ids || !infos[m].m_IDArray.Set(ids)))
            return nullptr;
        // Stores the clip IDs in the tree's own leaf order, which EvaluateStateMotions relies on
        // when it matches leaves with its forward scan.
        GetBlendTreeLeafClipIDs(*tree, ids);
        infos[m].m_IDCount = leaves;
    }
    return state;
}

// Links the states into a machine and writes m_IndexOffset into their leaf infos. The states
// passed in are changed, so one state record cannot serve two machines with different offsets.
StateMachineConstant* CreateStateMachineConstant(StateConstant* const* states, uint32_t stateCount,
                                                 uint32_t defaultState, TransitionConstant* const* anyStateTransitions,
                                                 uint32_t anyStateTransitionCount, uint32_t motionSetCount,
                                                 memory::Allocator& allocator)
{
    StateMachineConstant* constant = memory::Construct<StateMachineConstant>(allocator, 4);
    if (!constant ||
        !SmLinkArray(allocator, states, stateCount, constant->m_StateConstantCount, constant->m_StateConstantArray) ||
        !SmLinkArray(allocator, anyStateTransitions, anyStateTransitionCount,
                     constant->m_AnyStateTransitionConstantCount, constant->m_AnyStateTransitionConstantArray))
        return nullptr;
    constant->m_DefaultState = defaultState;
    constant->m_MotionSetCount = motionSetCount;
    // One position per leaf in each motion set's global leaf list.
    for (uint32_t m = 0; m < motionSetCount; ++m)
    {
        // The offset restarts for each motion set and grows over the states in order. Leaf counts
        // of 2 and 3 give offsets 0 and 2, so the second state's leaves take positions 2 to 4.
        uint32_t offset = 0;
        for (uint32_t s = 0; s < stateCount; ++s)
        {
            if (m >= states[s]->m_LeafInfoCount)
                continue;
            LeafInfoConstant& info = states[s]->m_LeafInfoArray[m];
            info.m_IndexOffset = offset;
            offset += info.m_IDCount;
        }
    }
    return constant;
}

// Creates one tree memory per tree index, not per motion set. A null tree keeps a null link, which
// leaves the positions equal to those in the constant.
StateMemory* CreateStateMemory(const StateConstant& state, memory::Allocator& allocator)
{
    StateMemory* memory = memory::Construct<StateMemory>(allocator, 4);
    if (!memory)
        return nullptr;
    const uint32_t count = state.m_BlendTreeCount;
    if (count == 0)
        return memory;
    OffsetPtr<BlendTreeMemory>* links = SmArray<OffsetPtr<BlendTreeMemory>>(allocator, count);
    if (!links || !memory->m_BlendTreeMemoryArray.Set(links))
    {
        allocator.Deallocate(links);
        allocator.Deallocate(memory);
        return nullptr;
    }
    // The count is set before the links are filled, so on failure DestroyStateMemory visits
    // unfilled ones too. That depends on new links reading as null and on DestroyBlendTreeMemory
    // accepting null.
    memory->m_BlendTreeCount = count;
    for (uint32_t k = 0; k < count; ++k)
    {
        const BlendTreeConstant* tree = state.m_BlendTreeConstantArray[k].Get();
        BlendTreeMemory* treeMemory = tree ? CreateBlendTreeMemory(*tree, allocator) : nullptr;
        if ((tree && !treeMemory) || !links[k].Set(treeMemory))
        {
            // This tree memory may not be linked yet, in which case DestroyStateMemory could not
            // reach it. It is therefore released separately first.
            DestroyBlendTreeMemory(treeMemory, allocator);
            DestroyStateMemory(memory, allocator);
            return nullptr;
        }
    }
    return memory;
}

// The children go first, because their links are read through the array that is freed next.
void DestroyStateMemory(StateMemory* memory, memory::Allocator& allocator)
{
    if (!memory)
        return;
    for (uint32_t k = 0; k < memory->m_BlendTreeCount; ++k)
        DestroyBlendTreeMemory(memory->m_BlendTreeMemoryArray[k].Get(), allocator);
    allocator.Deallocate(memory->m_BlendTreeMemoryArray.Get());
    allocator.Deallocate(memory);
}

// Builds the per-frame state of a machine, starting in its default state. Each field is attached
// before the next allocation, so DestroyStateMachineMemory can release whatever exists when a
// later step fails.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator)
{
    StateMachineMemory* memory = memory::Construct<StateMachineMemory>(allocator, 4);
    if (!memory)
        return nullptr;
    memory->m_CurrentStateIndex = constant.m_DefaultState;
    float* weights = SmArray<float>(allocator, constant.m_MotionSetCount);
    if (constant.m_MotionSetCount && (!weights || !memory->m_MotionSetAutoWeightArray.Set(weights)))
    {
        allocator.Deallocate(weights);
        allocator.Deallocate(memory);
        return nullptr;
    }
    memory->m_MotionSetCount = constant.m_MotionSetCount;
    const uint32_t states = constant.m_StateConstantCount;
    OffsetPtr<StateMemory>* links = SmArray<OffsetPtr<StateMemory>>(allocator, states);
    if (states && (!links || !memory->m_StateMemoryArray.Set(links)))
    {
        // The links are not attached to the memory at this point and have to be released here; the
        // call below takes care of the weights.
        allocator.Deallocate(links);
        DestroyStateMachineMemory(memory, allocator);
        return nullptr;
    }
    for (uint32_t s = 0; s < states; ++s)
    {
        StateMemory* state = CreateStateMemory(SmState(constant, s), allocator);
        if (!state || !links[s].Set(state))
        {
            DestroyStateMemory(state, allocator);
            DestroyStateMachineMemory(memory, allocator);
            return nullptr;
        }
        // The count grows by one per finished state, so that cleanup after a failure walks over
        // completed entries alone.
        memory->m_StateMemoryCount = s + 1;
    }
    return memory;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator)
{
    if (!memory)
        return;
    for (uint32_t s = 0; s < memory->m_StateMemoryCount; ++s)
        DestroyStateMemory(memory->m_StateMemoryArray[s].Get(), allocator);
    allocator.Deallocate(memory->m_MotionSetAutoWeightArray.Get());
    allocator.Deallocate(memory->m_StateMemoryArray.Get());
    allocator.Deallocate(memory);
}

// Allocates the scratch data for one state, with blend tree data per motion set. maxLeafCount
// sizes the tree outputs.
StateWorkspace* CreateStateWorkspace(const StateConstant& state, uint32_t maxLeafCount, memory::Allocator& allocator)
{
    StateWorkspace* workspace = memory::Construct<StateWorkspace>(allocator, 4);
    if (!workspace)
        return nullptr;
    const uint32_t transitions = state.m_TransitionConstantCount;
    const uint32_t sets = state.m_BlendTreeConstantIndexCount;
    workspace->m_TransitionWorkspaceArray = SmArray<TransitionWorkspace>(allocator, transitions);
    workspace->m_BlendEventValuesArray = SmArray<ValueArray*>(allocator, sets);
    workspace->m_BlendTreeOutputArray = SmArray<BlendTreeOutput*>(allocator, sets);
    workspace->m_BlendTreeWorkspaceArray = SmArray<BlendTreeWorkspace*>(allocator, sets);
    if ((transitions && !workspace->m_TransitionWorkspaceArray) ||
        (sets && (!workspace->m_BlendEventValuesArray || !workspace->m_BlendTreeOutputArray ||
                  !workspace->m_BlendTreeWorkspaceArray)))
    {
        DestroyStateWorkspace(workspace, allocator);
        return nullptr;
    }
    // The counts are set after the null checks above. DestroyStateWorkspace loops over
    // m_MotionSetCount, so setting it earlier would make cleanup index arrays that were never
    // allocated.
    workspace->m_TransitionCount = transitions;
    workspace->m_MotionSetCount = sets;
    for (uint32_t t = 0; t < transitions; ++t)
        workspace->m_TransitionWorkspaceArray[t].m_ConditionCount =
            state.m_TransitionConstantArray[t]->m_ConditionConstantCount;
    for (uint32_t m = 0; m < sets; ++m)
    {
        workspace->m_BlendEventValuesArray[m] = nullptr;
        workspace->m_BlendTreeOutputArray[m] = nullptr;
        workspace->m_BlendTreeWorkspaceArray[m] = nullptr;
        const int32_t treeIndex = state.m_BlendTreeConstantIndexArray[m];
        const BlendTreeConstant* tree = treeIndex >= 0 ? state.m_BlendTreeConstantArray[treeIndex].Get() : nullptr;
        if (!tree)
            continue;
        workspace->m_BlendEventValuesArray[m] = CreateBlendTreeEventValues(*tree, allocator);
        workspace->m_BlendTreeOutputArray[m] = CreateBlendTreeOutput(*tree, maxLeafCount, allocator);
        workspace->m_BlendTreeWorkspaceArray[m] = CreateBlendTreeWorkspace(*tree, allocator);
        // Missing event values are an error only if the tree declares blend events; a tree without
        // them may leave this pointer null.
        if ((tree->m_BlendEventArrayConstant.Get() && !workspace->m_BlendEventValuesArray[m]) ||
            !workspace->m_BlendTreeOutputArray[m] || !workspace->m_BlendTreeWorkspaceArray[m])
        {
            DestroyStateWorkspace(workspace, allocator);
            return nullptr;
        }
    }
    return workspace;
}

void DestroyStateWorkspace(StateWorkspace* workspace, memory::Allocator& allocator)
{
    if (!workspace)
        return;
    for (uint32_t m = 0; m < workspace->m_MotionSetCount; ++m)
    {
        DestroyBlendTreeEventValues(workspace->m_BlendEventValuesArray[m], allocator);
        DestroyBlendTreeOutput(workspace->m_BlendTreeOutputArray[m], allocator);
        DestroyBlendTreeWorkspace(workspace->m_BlendTreeWorkspaceArray[m], allocator);
    }
    allocator.Deallocate(workspace->m_TransitionWorkspaceArray);
    allocator.Deallocate(workspace->m_BlendEventValuesArray);
    allocator.Deallocate(workspace->m_BlendTreeOutputArray);
    allocator.Deallocate(workspace->m_BlendTreeWorkspaceArray);
    allocator.Deallocate(workspace);
}

// Allocates scratch data for the states and for the any-state transitions. It does not fill
// m_ValuesConstant, from which EvaluateStateMachine takes the table for its parameter lookups.
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t maxLeafCount,
                                                   memory::Allocator& allocator)
{
    StateMachineWorkspace* workspace = memory::Construct<StateMachineWorkspace>(allocator, 4);
    if (!workspace)
        return nullptr;
    const uint32_t states = constant.m_StateConstantCount;
    const uint32_t any = constant.m_AnyStateTransitionConstantCount;
    workspace->m_StateWorkspaceArray = SmArray<StateWorkspace*>(allocator, states);
    workspace->m_AnyStateTransitionWorkspaceArray = SmArray<TransitionWorkspace>(allocator, any);
    if ((states && !workspace->m_StateWorkspaceArray) || (any && !workspace->m_AnyStateTransitionWorkspaceArray))
    {
        DestroyStateMachineWorkspace(workspace, allocator);
        return nullptr;
    }
    workspace->m_AnyStateTransitionWorkspaceCount = any;
    for (uint32_t t = 0; t < any; ++t)
        workspace->m_AnyStateTransitionWorkspaceArray[t].m_ConditionCount =
            constant.m_AnyStateTransitionConstantArray[t]->m_ConditionConstantCount;
    for (uint32_t s = 0; s < states; ++s)
    {
        StateWorkspace* state = CreateStateWorkspace(SmState(constant, s), maxLeafCount, allocator);
        if (!state)
        {
            DestroyStateMachineWorkspace(workspace, allocator);
            return nullptr;
        }
        workspace->m_StateWorkspaceArray[s] = state;
        // Counts finished states one at a time, so a failure further on destroys exactly those.
        workspace->m_StateWorkspaceCount = s + 1;
    }
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator)
{
    if (!workspace)
        return;
    for (uint32_t s = 0; s < workspace->m_StateWorkspaceCount; ++s)
        DestroyStateWorkspace(workspace->m_StateWorkspaceArray[s], allocator);
    allocator.Deallocate(workspace->m_StateWorkspaceArray);
    allocator.Deallocate(workspace->m_AnyStateTransitionWorkspaceArray);
    allocator.Deallocate(workspace);
}

namespace
{
void SmDestroyMotionOutputs(MotionSetOutput* outputs, uint32_t count, memory::Allocator& allocator)
{
    // A null array skips the loop. This happens when one side of a StateMachineOutput could not be
    // created.
    for (uint32_t i = 0; outputs && i < count; ++i)
    {
        allocator.Deallocate(outputs[i].m_LeafIndexArray);
        allocator.Deallocate(outputs[i].m_WeightArray);
        allocator.Deallocate(outputs[i].m_ReverseArray);
        allocator.Deallocate(outputs[i].m_MirrorArray);
        allocator.Deallocate(outputs[i].m_CycleOffsetArray);
    }
    allocator.Deallocate(outputs);
}

// Allocates the per-leaf arrays for each motion set. With maxLeafCount 0 the sets exist without
// arrays, which is valid as long as no leaf is appended to them.
MotionSetOutput* SmCreateMotionOutputs(uint32_t count, uint32_t maxLeafCount, memory::Allocator& allocator)
{
    MotionSetOutput* outputs = SmArray<MotionSetOutput>(allocator, count);
    if (!outputs)
        return nullptr;
    for (uint32_t i = 0; i < count && maxLeafCount; ++i)
    {
        MotionSetOutput& o = outputs[i];
        o.m_LeafIndexArray = SmArray<uint32_t>(allocator, maxLeafCount);
        o.m_WeightArray = SmArray<float>(allocator, maxLeafCount);
        o.m_ReverseArray = SmArray<bool>(allocator, maxLeafCount, 1);
        o.m_MirrorArray = SmArray<bool>(allocator, maxLeafCount, 1);
        o.m_CycleOffsetArray = SmArray<float>(allocator, maxLeafCount);
        if (!o.m_LeafIndexArray || !o.m_WeightArray || !o.m_ReverseArray || !o.m_MirrorArray || !o.m_CycleOffsetArray)
        {
            SmDestroyMotionOutputs(outputs, count, allocator);
            return nullptr;
        }
    }
    return outputs;
}
} // namespace

// Creates both sides with equal sizes, which lets EvaluateStateMachine swap them when a transition
// completes. maxLeafCount has to cover the largest number of leaves a tree can produce, because
// EvaluateStateMotions appends without checking it.
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& constant, uint32_t maxLeafCount,
                                             memory::Allocator& allocator)
{
    StateMachineOutput* output = memory::Construct<StateMachineOutput>(allocator, 4);
    if (!output)
        return nullptr;
    const uint32_t sets = constant.m_MotionSetCount;
    if (sets)
    {
        output->m_Left.m_MotionOutputArray = SmCreateMotionOutputs(sets, maxLeafCount, allocator);
        output->m_Right.m_MotionOutputArray = SmCreateMotionOutputs(sets, maxLeafCount, allocator);
        if (!output->m_Left.m_MotionOutputArray || !output->m_Right.m_MotionOutputArray)
        {
            // The destroy call needs the count to release the per-leaf arrays of the side that did
            // succeed. With a count of 0 it would free just the outer array.
            output->m_MotionSetCount = sets;
            DestroyStateMachineOutput(output, allocator);
            return nullptr;
        }
    }
    output->m_MotionSetCount = sets;
    output->m_MaxLeafCount = maxLeafCount;
    return output;
}

void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator)
{
    if (!output)
        return;
    SmDestroyMotionOutputs(output->m_Left.m_MotionOutputArray, output->m_MotionSetCount, allocator);
    SmDestroyMotionOutputs(output->m_Right.m_MotionOutputArray, output->m_MotionSetCount, allocator);
    allocator.Deallocate(output);
}

// Tests the conditions in order and stops at the first that fails, so all have to hold. The result
// also tells how far into the transition and the next state the start lies.
TransitionResult EvaluateTransition(const TransitionConstant& transition, const ValueArrayConstant* valuesConstant,
                                    const ValueArray& values, float stateTime, float previousStateTime)
{
    TransitionResult result;
    // A transition without conditions never fires.
    result.m_DoTransition = transition.m_ConditionConstantCount > 0;
    result.m_NextStateStartTime = result.m_TransitionOffset = transition.m_TransitionOffset;
    result.m_TransitionDuration = transition.m_TransitionDuration;
    for (uint32_t c = 0; c < transition.m_ConditionConstantCount && result.m_DoTransition; ++c)
    {
        const ConditionConstant& condition = *transition.m_ConditionConstantArray[c].Get();
        if (condition.m_ConditionMode != ExitTime)
        {
            result.m_DoTransition = SmConditionHolds(condition, valuesConstant, values);
            continue;
        }
        float overflow = 0;
        result.m_DoTransition = SmExitTimeHolds(condition.m_ExitTime, previousStateTime, stateTime, overflow);
        if (result.m_DoTransition)
        {
            // The part of the step past the exit time already counts as transition progress: an
            // overflow of 0.05 with a duration of 0.25 starts at 0.2. A duration of 0 starts at 1,
            // so the transition completes in the same frame.
            result.m_TransitionStartTime =
                transition.m_TransitionDuration != 0 ? overflow / transition.m_TransitionDuration : 1.0f;
            result.m_NextStateStartTime = transition.m_TransitionOffset;
            result.m_ExitTimeOverflow = overflow;
        }
    }
    return result;
}

// Runs one frame. The current state is evaluated first because the transition tests need its new
// times; then a goto or a transition is chosen, the next state is evaluated, and a finished
// transition is committed. The set count comes from the output but also indexes arrays of the
// memory, so the two have to agree.
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    const uint32_t sets = output.m_MotionSetCount;
    output.m_BlendFactor = 0;
    SmClearOutput(output.m_Left, sets);
    SmClearOutput(output.m_Right, sets);
    float* autoWeights = memory.m_MotionSetAutoWeightArray.Get();
    if (constant.m_StateConstantCount == 0)
    {
        for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
            autoWeights[i] = 0;
        return;
    }
    const ValueArrayConstant* valuesConstant = workspace.m_ValuesConstant;
    const uint32_t currentIndex = memory.m_CurrentStateIndex;
    const StateConstant& current = SmState(constant, currentIndex);
    const float dc =
        EvaluateState(current, input, memory, output.m_Left, *memory.m_StateMemoryArray[currentIndex].Get(),
                      *workspace.m_StateWorkspaceArray[currentIndex], valuesConstant, sets);
    // Both values are taken before a goto or a transition overwrites the memory. They describe the
    // transition that was running when the frame began, which decides who may interrupt and
    // whether time advances below.
    const bool wasInTransition = memory.m_InTransition;
    const TransitionConstant* running =
        wasInTransition ? GetTransitionConstant(constant, current, memory.m_TransitionId) : nullptr;
    // Sets each weight as if no transition were running: 1 where the current state has leaves,
    // otherwise 0. The loop near the end adjusts sets that just one of the two states animates.
    for (uint32_t i = 0; i < sets; ++i)
        autoWeights[i] = SmHasLeaves(output.m_Left, i) ? 1.0f : 0.0f;

    GotoStateInfo* gotoInfo = input.m_GotoStateInfo;
    bool gotoTaken = false;
    // A request with state ID 0 cannot get here, because evaluating the current state has already
    // consumed it and cleared the flag. An ID that matches no state leaves the request pending,
    // and ordinary transitions are still tested.
    if (memory.m_ActiveGotoState && gotoInfo)
    {
        const int32_t gotoIndex = FindStateIndex(constant, gotoInfo->m_StateID);
        if (gotoIndex != -1)
        {
            memory.m_ActiveGotoState = false;
            memory.m_InTransition = true;
            memory.m_NextStateIndex = uint32_t(gotoIndex);
            memory.m_TransitionId = kGotoTransitionId;
            memory.m_TransitionDuration = gotoInfo->m_TransitionDuration;
            memory.m_TransitionOffset = gotoInfo->m_NormalizedTime;
            memory.m_TransitionTime = gotoInfo->m_TransitionTime;
            // The target's time is written straight to its memory, and its evaluation below then
            // adds this frame's step. The hand-over branch of EvaluateState is not used for a
            // named state.
            memory.m_StateMemoryArray[gotoIndex]->m_PreviousTime =
                gotoInfo->m_NormalizedTime + gotoInfo->m_TransitionTime;
            memory.m_InInterruptedTransition = wasInTransition;
            gotoTaken = true;
        }
    }

    // While a goto is in progress no transition is tested, so nothing but another goto can replace
    // it.
    if (!gotoTaken && memory.m_TransitionId != kGotoTransitionId)
    {
        // Which transitions may interrupt the running one.
        uint32_t anyCount = constant.m_AnyStateTransitionConstantCount;
        uint32_t ownCount = current.m_TransitionConstantCount;
        if (wasInTransition)
        {
            // An atomic transition cannot be interrupted by any other transition, though the goto
            // above does not look at this flag.
            if (running && running->m_Atomic)
                anyCount = ownCount = 0;
            else if (memory.m_TransitionId < kAnyStateTransitionBase)
                ownCount = std::min(ownCount, memory.m_TransitionId);
            else
            {
                // While any-state transition 2 runs, just any-state transitions 0 and 1 may
                // interrupt it, and the state's own transitions are shut out.
                anyCount = std::min(anyCount, memory.m_TransitionId - kAnyStateTransitionBase);
                ownCount = 0;
            }
        }
        const float t1 = output.m_Left.m_StateTime, t0 = output.m_Left.m_PreviousStateTime;
        // Any-state transitions are tested before the state's own, and the first to fire ends the
        // search, so the order in the arrays decides when several would hold.
        for (int pass = 0; pass < 2; ++pass)
        {
            const uint32_t count = pass == 0 ? anyCount : ownCount;
            bool fired = false;
            for (uint32_t j = 0; j < count && !fired; ++j)
            {
                const TransitionConstant& transition = pass == 0 ? *constant.m_AnyStateTransitionConstantArray[j].Get()
                                                                 : *current.m_TransitionConstantArray[j].Get();
                const TransitionResult result = EvaluateTransition(transition, valuesConstant, *input.m_Values, t1, t0);
                if (!result.m_DoTransition)
                    continue;
                fired = true;
                memory.m_InTransition = true;
                memory.m_NextStateIndex = transition.m_DestinationState;
                memory.m_TransitionId = pass == 0 ? kAnyStateTransitionBase + j : j;
                memory.m_TransitionDuration = result.m_TransitionDuration;
                memory.m_TransitionOffset = result.m_TransitionOffset;
                memory.m_TransitionTime = result.m_TransitionStartTime;
                memory.m_InInterruptedTransition = wasInTransition;
                // Asks EvaluateState to start the next state from the info below instead of from
                // its remembered time. ID 0 selects that branch.
                memory.m_ActiveGotoState = true;
                if (gotoInfo)
                {
                    gotoInfo->m_StateID = 0;
                    gotoInfo->m_NormalizedTime = result.m_NextStateStartTime;
                    // The overflow is a fraction of the source state, so multiplying by its
                    // duration gives real time: 0.05 of a state of duration 2 is 0.1.
                    // EvaluateState converts it to the next state's scale.
                    gotoInfo->m_DenormalizedTimeOffset = result.m_ExitTimeOverflow * dc;
                }
            }
            if (fired)
                break;
        }
    }

    if (!memory.m_InTransition)
        return;
    const uint32_t nextIndex = memory.m_NextStateIndex;
    // A transition begun from rest keeps its start time in its first frame, since that already
    // includes the overflow. If another was running when the frame began, the time advances even
    // for the one that replaced it.
    if (wasInTransition)
    {
        const float sourceDuration = dc != 0 ? dc : 1.0f;
        // The transition duration is a fraction of the source state's duration. With 0.25 of a
        // state of duration 2, the transition takes 0.5, so a delta of 0.1 adds 0.2. A duration of
        // 0 adds 1 and finishes at once.
        memory.m_TransitionTime += memory.m_TransitionDuration == 0
                                       ? 1.0f
                                       : input.m_DeltaTime / (memory.m_TransitionDuration * sourceDuration);
    }
    output.m_BlendFactor = std::min(std::max(memory.m_TransitionTime, 0.0f), 1.0f);
    EvaluateState(SmState(constant, nextIndex), input, memory, output.m_Right,
                  *memory.m_StateMemoryArray[nextIndex].Get(), *workspace.m_StateWorkspaceArray[nextIndex], valuesConstant,
                  sets);
    // Where one state alone has leaves, the set's weight fades with the blend. At a factor of 0.3,
    // a set found only in the next state gets 0.3 and one found only in the current state gets
    // 0.7. Where both have leaves it stays 1, and where neither has it stays 0.
    for (uint32_t i = 0; i < sets; ++i)
    {
        const bool left = SmHasLeaves(output.m_Left, i), right = SmHasLeaves(output.m_Right, i);
        if (!left && right)
            autoWeights[i] = output.m_BlendFactor;
        else if (left && !right)
            autoWeights[i] = 1 - output.m_BlendFactor;
    }
    if (memory.m_TransitionTime < 1)
        return;

    // The transition completes: triggers its conditions consumed are reset.
    if (running)
        for (uint32_t k = 0; k < running->m_ConditionConstantCount; ++k)
        {
            const ConditionConstant& condition = *running->m_ConditionConstantArray[k].Get();
            const int32_t entry = FindValueIndex(valuesConstant, condition.m_EventID);
            if (condition.m_ConditionMode != If || entry < 0)
                continue;
            const ValueConstant& value = valuesConstant->m_ValueArray[entry];
            // Plain bool parameters keep their value; only a trigger tested with If is cleared, so
            // that it does not fire again by itself.
            if (value.m_Type == kTriggerType && value.m_Index < input.m_Values->m_BoolCount)
                input.m_Values->m_BoolValues[value.m_Index] = false;
        }
    memory.m_InTransition = false;
    memory.m_TransitionId = 0;
    memory.m_TransitionTime = 0;
    memory.m_TransitionDuration = 0;
    memory.m_TransitionOffset = 0;
    memory.m_InInterruptedTransition = false;
    // Has to come before the frame ends, so that the next call evaluates the new state as current
    // and tests its transitions.
    memory.m_CurrentStateIndex = memory.m_NextStateIndex;
    // The new current state was evaluated into Right, but Left is where the current state belongs.
    // After the swap, a blend factor of 0 again means Left in full, and Right is emptied because
    // it holds the state that was left.
    std::swap(output.m_Left, output.m_Right);
    output.m_BlendFactor = 0;
    SmClearOutput(output.m_Right, sets);
}
} // namespace kinvora
