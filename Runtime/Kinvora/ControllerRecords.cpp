/*
 * Builds, checks and frees the records that evaluate a controller for one animator. A checked
 * constant gives the clip set its layer and slot counts; the filled clip set sizes the clip
 * memories, and constant, avatar and clip set together size the workspace. InitLeafDurations needs
 * both the filled clip slots and an existing controller memory. Creators return null on failure,
 * usually after passing the half-built record to its destroy function, so the counts and pointers
 * that function reads have to describe what has been built so far.
 */
#include "Runtime/Kinvora/ControllerRecords.h"

#include <algorithm>

#include "Runtime/Kinvora/HumanPoseOps.h"

namespace kinvora
{
namespace
{
// A zero count yields null without touching the allocator. Null therefore means failure only for a
// nonzero count, which is why callers test the count together with the pointer.
template <class T> T* CrArray(memory::Allocator& allocator, uint32_t count, uint32_t alignment = 4)
{
    return count ? memory::ConstructArray<T>(allocator, count, alignment) : nullptr;
}

// Builds a table of count links and attaches it to out. A zero count succeeds and leaves out as it
// was; a null records array still builds the table, with null for every link.
template <class T>
bool CrLinks(memory::Allocator& allocator, T* const* records, uint32_t count, OffsetPtr<OffsetPtr<T>>& out)
{
    if (count == 0)
        return true;
    OffsetPtr<T>* links = CrArray<OffsetPtr<T>>(allocator, count);
    // Set reports its own failure, so attaching the table can fail even after the allocation
    // succeeded.
    if (!links || !out.Set(links))
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!links[i].Set(records ? records[i] : nullptr))
            return false;
    return true;
}

// Dereferences without a null test, so the constant has to have passed ControllerConstantIsValid
// and i must be below m_LayerCount.
const LayerConstant& CrLayer(const ControllerConstant& c, uint32_t i) { return *c.m_LayerArray[i].Get(); }

// The index 0xFFFFFFFF of a layer without a state machine fails this range test for whatever
// count, so callers only need to test for null. With two machines, indices 0 and 1 resolve and 2
// gives null.
const StateMachineConstant* CrLayerMachine(const ControllerConstant& c, const LayerConstant& layer)
{
    return layer.m_StateMachineIndex < c.m_StateMachineCount ? c.m_StateMachineArray[layer.m_StateMachineIndex].Get()
                                                              : nullptr;
}

// The per-slot records of an animator's layer blending: values, and a
// root motion and human pose as the avatar needs them.
struct CrSlotNeeds
{
    bool motion;
    bool human;
};
// A human avatar needs both records. Another avatar needs root motion when its bone index is not
// -1, so index 0 gives {true, false} and -1 gives {false, false}. The controller memory and the
// workspace both take their answer from here, which keeps their optional records in step.
CrSlotNeeds CrNeeds(const AvatarConstant& avatar)
{
    const bool human = AvatarIsHuman(avatar);
    return {human || avatar.m_RootMotionBoneIndex != -1, human};
}
} // namespace

// State machines are checked before layers because the layer check reads the motion set count of
// the machine it resolves to. The creators below dereference layers, machines and states with
// little testing and depend on this check having passed.
bool ControllerConstantIsValid(const ControllerConstant& constant)
{
    // A null array is accepted when its count is zero; the loops below index both arrays with no
    // further test.
    if ((constant.m_LayerCount && constant.m_LayerArray.IsNull()) ||
        (constant.m_StateMachineCount && constant.m_StateMachineArray.IsNull()))
        return false;
    for (uint32_t m = 0; m < constant.m_StateMachineCount; ++m)
    {
        const StateMachineConstant* machine = constant.m_StateMachineArray[m].Get();
        if (!machine || !StateMachineIsValid(*machine))
            return false;
    }
    for (uint32_t l = 0; l < constant.m_LayerCount; ++l)
    {
        const LayerConstant* layer = constant.m_LayerArray[l].Get();
        if (!layer)
            return false;
        // A layer without a state machine is valid, and its motion set index is then not looked
        // at.
        if (layer->m_StateMachineIndex == 0xFFFFFFFFu)
            continue;
        const StateMachineConstant* machine = CrLayerMachine(constant, *layer);
        // Another index has to resolve to a machine. If that machine has 2 motion sets, the layer
        // may name set 0 or 1, while 2 is rejected.
        if (!machine || layer->m_StateMachineMotionSetIndex >= machine->m_MotionSetCount)
            return false;
    }
    const ValueArrayConstant* values = constant.m_Values.Get();
    const ValueArray* defaults = constant.m_DefaultValues.Get();
    // Parameters and defaults are compared only when both are present; with either one missing the
    // check passes.
    return !values || !defaults || ValueArrayConstantFits(*values, *defaults);
}

// Links records made elsewhere into one controller and does not examine them. A null entry in
// layers or stateMachines is passed on as a null link, which ControllerConstantIsValid rejects
// later.
ControllerConstant* CreateControllerConstant(uint32_t layerCount, LayerConstant* const* layers,
                                             uint32_t stateMachineCount, StateMachineConstant* const* stateMachines,
                                             ValueArrayConstant* values, ValueArray* defaultValues,
                                             memory::Allocator& allocator)
{
    ControllerConstant* c = memory::Construct<ControllerConstant>(allocator, 4);
    if (!c || !CrLinks(allocator, layers, layerCount, c->m_LayerArray) ||
        !CrLinks(allocator, stateMachines, stateMachineCount, c->m_StateMachineArray) || !c->m_Values.Set(values) ||
        !c->m_DefaultValues.Set(defaultValues))
        return nullptr;
    c->m_LayerCount = layerCount;
    c->m_StateMachineCount = stateMachineCount;
    return c;
}

// Sets the two indices and leaves the other fields at their defaults. The default weight is thus
// 0, and CreateControllerMemory starts the layer at that weight unless the caller sets another one
// first.
LayerConstant* CreateLayerConstant(uint32_t stateMachineIndex, uint32_t motionSetIndex, memory::Allocator& allocator)
{
    LayerConstant* layer = memory::Construct<LayerConstant>(allocator, 4);
    if (layer)
    {
        layer->m_StateMachineIndex = stateMachineIndex;
        layer->m_StateMachineMotionSetIndex = motionSetIndex;
    }
    return layer;
}

// Gives each layer one clip slot for every leaf ID that its motion set has across the states of
// its machine. Two layers that share a machine but use different motion sets thus get separate
// slot lists. The slots are only allocated here; their clips are filled in afterwards.
ControllerClipSet* CreateControllerClipSet(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerClipSet* set = memory::Construct<ControllerClipSet>(allocator, 4);
    if (!set)
        return nullptr;
    const uint32_t layers = constant.m_LayerCount;
    set->m_LayerCount = layers;
    set->m_LayerClipCountArray = CrArray<uint32_t>(allocator, layers);
    set->m_LayerClipArray = CrArray<ClipSetEntry*>(allocator, layers);
    set->m_LayerValueMaskArray = CrArray<ValueArrayMask*>(allocator, layers);
    const ValueArrayConstant* values = constant.m_Values.Get();
    set->m_ValueCount = values ? values->m_Count : 0;
    set->m_ValueIndexArray = CrArray<int32_t>(allocator, set->m_ValueCount);
    // The counts are part of the test because a controller without layers or without values has
    // null arrays here and is still valid.
    if ((layers && (!set->m_LayerClipCountArray || !set->m_LayerClipArray || !set->m_LayerValueMaskArray)) ||
        (set->m_ValueCount && !set->m_ValueIndexArray))
    {
        DestroyControllerClipSet(set, allocator);
        return nullptr;
    }
    // Zero would be a usable index, so the entries start at -1 until a real one is stored.
    std::fill(set->m_ValueIndexArray, set->m_ValueIndexArray + set->m_ValueCount, -1);
    uint32_t maxLeaves = 0;
    for (uint32_t l = 0; l < layers; ++l)
    {
        set->m_LayerClipCountArray[l] = 0;
        set->m_LayerClipArray[l] = nullptr;
        set->m_LayerValueMaskArray[l] = nullptr;
        const LayerConstant& layer = CrLayer(constant, l);
        const StateMachineConstant* machine = CrLayerMachine(constant, layer);
        // A layer without a machine keeps the zero slot count and null clip array set above, so
        // loops over its slots do nothing.
        if (!machine)
            continue;
        uint32_t slots = 0;
        for (uint32_t s = 0; s < machine->m_StateConstantCount; ++s)
        {
            const StateConstant& state = *machine->m_StateConstantArray[s].Get();
            // States with 2, 1 and 4 IDs in this motion set give the layer 7 slots. A state with
            // no leaf info for the set adds none.
            if (layer.m_StateMachineMotionSetIndex < state.m_LeafInfoCount)
                slots += state.m_LeafInfoArray[layer.m_StateMachineMotionSetIndex].m_IDCount;
            // Looks at every blend tree of the state, not just the one of this layer's motion set,
            // and keeps the maximum across layers.
            for (uint32_t k = 0; k < state.m_BlendTreeCount; ++k)
                if (const BlendTreeConstant* tree = state.m_BlendTreeConstantArray[k].Get())
                    maxLeaves = std::max(maxLeaves, GetBlendTreeMaxLeafCount(*tree));
        }
        set->m_LayerClipCountArray[l] = slots;
        set->m_LayerClipArray[l] = CrArray<ClipSetEntry>(allocator, slots);
        if (slots && !set->m_LayerClipArray[l])
        {
            DestroyControllerClipSet(set, allocator);
            return nullptr;
        }
    }
    // Twice the leaf count of the largest tree, with that count raised to at least one: a largest
    // tree of 5 leaves gives 10, and no trees at all give 2. CreateControllerEvalWorkspace uses
    // the result as its slot count, so it is never zero there.
    set->m_MaxActiveClipCount = 2 * std::max(maxLeaves, 1u);
    return set;
}

// Tests the outer arrays before indexing them because a failed creation also ends here. The
// contents of a layer go before the arrays that point to them. The value masks and the dynamic
// values constant are released too: creation leaves them null, and whatever is stored in them
// later belongs to the set. The clips named by the entries are not freed.
void DestroyControllerClipSet(ControllerClipSet* set, memory::Allocator& allocator)
{
    if (!set)
        return;
    for (uint32_t l = 0; l < set->m_LayerCount; ++l)
    {
        if (set->m_LayerClipArray)
            allocator.Deallocate(set->m_LayerClipArray[l]);
        if (set->m_LayerValueMaskArray)
            DestroyValueArrayMask(set->m_LayerValueMaskArray[l], allocator);
    }
    allocator.Deallocate(set->m_LayerClipCountArray);
    allocator.Deallocate(set->m_LayerValueMaskArray);
    allocator.Deallocate(set->m_LayerClipArray);
    allocator.Deallocate(set->m_ValueIndexArray);
    DestroyValueArrayConstant(set->m_DynamicValuesConstant, allocator);
    allocator.Deallocate(set);
}

// Mirrors the clip set, with one sampling memory for each slot that has a clip. It has to run
// after the clips are stored in the slots, since a slot that is empty now gets no memory. The
// curve count comes from the entry or from the clip itself, depending on useEntryCurveCount.
ClipSetMemory* CreateClipSetMemory(const ControllerClipSet& set, bool useEntryCurveCount, memory::Allocator& allocator)
{
    ClipSetMemory* memory = memory::Construct<ClipSetMemory>(allocator, 4);
    if (!memory)
        return nullptr;
    memory->m_LayerCount = set.m_LayerCount;
    memory->m_LayerClipCountArray = CrArray<uint32_t>(allocator, set.m_LayerCount);
    memory->m_ClipMemoryArray = CrArray<ClipMemory**>(allocator, set.m_LayerCount);
    if (set.m_LayerCount && (!memory->m_LayerClipCountArray || !memory->m_ClipMemoryArray))
    {
        DestroyClipSetMemory(memory, allocator);
        return nullptr;
    }
    uint32_t largest = 0;
    for (uint32_t l = 0; l < set.m_LayerCount; ++l)
    {
        const uint32_t slots = set.m_LayerClipCountArray[l];
        memory->m_LayerClipCountArray[l] = 0;
        memory->m_ClipMemoryArray[l] = CrArray<ClipMemory*>(allocator, slots);
        if (slots && !memory->m_ClipMemoryArray[l])
        {
            DestroyClipSetMemory(memory, allocator);
            return nullptr;
        }
        memory->m_LayerClipCountArray[l] = slots;
        for (uint32_t k = 0; k < slots; ++k)
        {
            memory->m_ClipMemoryArray[l][k] = nullptr;
            const ClipSetEntry& entry = set.m_LayerClipArray[l][k];
            const Clip* clip = entry.m_Clip ? entry.m_Clip->m_Clip.Get() : nullptr;
            // A slot with no entry clip, or whose entry holds no stored clip, keeps its null
            // memory and does not affect the size of the shared output.
            if (!clip)
                continue;
            const uint32_t curves = useEntryCurveCount ? entry.m_CurveCount : GetClipTotalCurveCount(*clip);
            largest = std::max(largest, curves);
            memory->m_ClipMemoryArray[l][k] = CreateClipMemory(*clip, curves, allocator);
            if (!memory->m_ClipMemoryArray[l][k])
            {
                DestroyClipSetMemory(memory, allocator);
                return nullptr;
            }
        }
    }
    // One output serves all the clips, so it takes the largest curve count: clips of 12, 40 and 7
    // curves give 40. It is created even when no slot has a clip, then with a count of 0, and null
    // still counts as failure.
    memory->m_ClipOutput = CreateClipOutput(largest, allocator);
    if (!memory->m_ClipOutput)
    {
        DestroyClipSetMemory(memory, allocator);
        return nullptr;
    }
    return memory;
}

// Both loop conditions test the table they are about to index, so a table that was never allocated
// is skipped. Memories go first, then the slot tables, then the outer table, because each level
// holds the pointers needed to reach the one below.
void DestroyClipSetMemory(ClipSetMemory* memory, memory::Allocator& allocator)
{
    if (!memory)
        return;
    for (uint32_t l = 0; memory->m_ClipMemoryArray && l < memory->m_LayerCount; ++l)
    {
        for (uint32_t k = 0; memory->m_ClipMemoryArray[l] && k < memory->m_LayerClipCountArray[l]; ++k)
            DestroyClipMemory(memory->m_ClipMemoryArray[l][k], allocator);
        allocator.Deallocate(memory->m_ClipMemoryArray[l]);
    }
    allocator.Deallocate(memory->m_ClipMemoryArray);
    allocator.Deallocate(memory->m_LayerClipCountArray);
    DestroyClipOutput(memory->m_ClipOutput, allocator);
    allocator.Deallocate(memory);
}

// Works in two phases: the flat arrays first, then the records of each layer and state machine.
// The parameter values follow the controller's own layout, while the layer blending arrays and
// masks follow dynamicValues.
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, const AvatarConstant& avatar,
                                         const ControllerClipSet&, const ValueArrayConstant* dynamicValues,
                                         memory::Allocator& allocator)
{
    ControllerMemory* memory = memory::Construct<ControllerMemory>(allocator, 4);
    if (!memory)
        return nullptr;
    const uint32_t layers = constant.m_LayerCount, machines = constant.m_StateMachineCount;
    OffsetPtr<StateMachineMemory>* machineLinks = CrArray<OffsetPtr<StateMachineMemory>>(allocator, machines);
    LayerBlendingState* blending = CrArray<LayerBlendingState>(allocator, layers);
    float* weights = CrArray<float>(allocator, layers);
    ValueArray* values = CreateValueArray(constant.m_Values.Get(), allocator);
    // The parameter values are tested without a count, so they are required even for a controller
    // with no layers and no machines.
    bool ok = (!machines || (machineLinks && memory->m_StateMachineMemory.Set(machineLinks))) &&
              (!layers || (blending && weights && memory->m_InteruptedTransitionsBlendingStateArray.Set(blending) &&
                           memory->m_LayerWeights.Set(weights))) &&
              values && memory->m_Values.Set(values);
    if (!ok)
    {
        // DestroyControllerMemory reaches the arrays through the links in the record, and some
        // links may not be set yet. The local pointers are therefore freed directly here; past
        // this point the links hold and the destroy function takes over.
        allocator.Deallocate(machineLinks);
        allocator.Deallocate(blending);
        allocator.Deallocate(weights);
        DestroyValueArray(values, allocator);
        allocator.Deallocate(memory);
        return nullptr;
    }
    memory->m_LayerCount = layers;
    // Parameters start from the stored defaults when there are any; ControllerConstantIsValid has
    // already compared the defaults with the layout.
    if (const ValueArray* defaults = constant.m_DefaultValues.Get())
        ValueArrayCopy(*defaults, *values);
    const CrSlotNeeds needs = CrNeeds(avatar);
    for (uint32_t l = 0; l < layers && ok; ++l)
    {
        weights[l] = CrLayer(constant, l).m_DefaultWeight;
        LayerBlendingState& state = blending[l];
        // Set and IsNull catch different failures: Set reports that the link could not be stored,
        // and IsNull catches a creator that returned null even where Set accepts null.
        ok = state.m_DynamicValuesBlending.Set(CreateValueArray(dynamicValues, allocator)) &&
             state.m_DynamicValuesBlendingMask.Set(CreateValueArrayMask(dynamicValues, allocator)) &&
             !state.m_DynamicValuesBlending.IsNull() && !state.m_DynamicValuesBlendingMask.IsNull();
        if (ok && needs.motion)
            ok = state.m_MotionBlending.Set(NewRootMotionOutput(allocator)) && !state.m_MotionBlending.IsNull();
        if (ok && needs.human)
            ok = state.m_HumanPoseBlending.Set(NewHumanPose(allocator)) && !state.m_HumanPoseBlending.IsNull();
        // Runs for the failing layer as well, so that its partly made records are freed. If layer
        // 1 of 4 fails, the count becomes 2 and teardown visits layers 0 and 1.
        memory->m_LayerCount = l + 1;
    }
    for (uint32_t m = 0; m < machines && ok; ++m)
    {
        ok = machineLinks[m].Set(CreateStateMachineMemory(*constant.m_StateMachineArray[m], allocator)) &&
             !machineLinks[m].IsNull();
        // The count grows with the loop for the same reason: it stays 0 if a layer failed earlier,
        // so teardown then skips the machine links.
        memory->m_StateMachineCount = m + 1;
    }
    if (!ok)
    {
        DestroyControllerMemory(memory, allocator);
        return nullptr;
    }
    return memory;
}

// The records held by the blending states and machine links are freed before the arrays that hold
// those links. The blending pointer is tested because it is null for a controller without layers.
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator)
{
    if (!memory)
        return;
    LayerBlendingState* blending = memory->m_InteruptedTransitionsBlendingStateArray.Get();
    for (uint32_t l = 0; blending && l < memory->m_LayerCount; ++l)
    {
        DestroyValueArray(blending[l].m_DynamicValuesBlending.Get(), allocator);
        DestroyValueArrayMask(blending[l].m_DynamicValuesBlendingMask.Get(), allocator);
        allocator.Deallocate(blending[l].m_MotionBlending.Get());
        allocator.Deallocate(blending[l].m_HumanPoseBlending.Get());
    }
    for (uint32_t m = 0; m < memory->m_StateMachineCount; ++m)
        DestroyStateMachineMemory(memory->m_StateMachineMemory[m].Get(), allocator);
    DestroyValueArray(memory->m_Values.Get(), allocator);
    allocator.Deallocate(memory->m_LayerWeights.Get());
    allocator.Deallocate(blending);
    allocator.Deallocate(memory->m_StateMachineMemory.Get());
    allocator.Deallocate(memory);
}

// Allocates the weights and the pointer tables but not the records they point to;
// CreateControllerEvalWorkspace fills those in. A humanoid scratch gets the motion table even when
// withMotion is false.
LayerMotionScratch* CreateLayerMotionScratch(uint32_t slotCount, bool withMotion, bool humanoid,
                                             memory::Allocator& allocator)
{
    LayerMotionScratch* scratch = memory::Construct<LayerMotionScratch>(allocator, 4);
    if (!scratch)
        return nullptr;
    scratch->m_ValueArrays = CrArray<ValueArray*>(allocator, slotCount);
    scratch->m_Weights = CrArray<float>(allocator, slotCount);
    if (withMotion || humanoid)
        scratch->m_Motions = CrArray<RootMotionOutput*>(allocator, slotCount);
    if (humanoid)
        scratch->m_HumanPoses = CrArray<HumanPose*>(allocator, slotCount);
    scratch->m_SlotCount = slotCount;
    if (slotCount && (!scratch->m_ValueArrays || !scratch->m_Weights || ((withMotion || humanoid) && !scratch->m_Motions) ||
                      (humanoid && !scratch->m_HumanPoses)))
    {
        DestroyLayerMotionScratch(scratch, allocator);
        return nullptr;
    }
    for (uint32_t i = 0; i < slotCount; ++i)
    {
        // Empty slots start as null so that the scratch can be destroyed when filling stops
        // halfway.
        scratch->m_ValueArrays[i] = nullptr;
        scratch->m_Weights[i] = 0;
        if (scratch->m_Motions)
            scratch->m_Motions[i] = nullptr;
        if (scratch->m_HumanPoses)
            scratch->m_HumanPoses[i] = nullptr;
    }
    return scratch;
}

// Frees the records placed in the slots along with the tables. A table that was not requested is
// null and is skipped for each slot.
void DestroyLayerMotionScratch(LayerMotionScratch* scratch, memory::Allocator& allocator)
{
    if (!scratch)
        return;
    for (uint32_t i = 0; i < scratch->m_SlotCount; ++i)
    {
        if (scratch->m_ValueArrays)
            DestroyValueArray(scratch->m_ValueArrays[i], allocator);
        if (scratch->m_Motions)
            allocator.Deallocate(scratch->m_Motions[i]);
        if (scratch->m_HumanPoses)
            allocator.Deallocate(scratch->m_HumanPoses[i]);
    }
    allocator.Deallocate(scratch->m_ValueArrays);
    allocator.Deallocate(scratch->m_Motions);
    allocator.Deallocate(scratch->m_HumanPoses);
    allocator.Deallocate(scratch->m_Weights);
    allocator.Deallocate(scratch);
}

// Every step is chained through ok, so the first failure skips the remaining steps and reaches the
// single cleanup at the end. The clip set contributes just its slot count; the layout of the value
// arrays and masks comes from dynamicValues.
ControllerEvalWorkspace* CreateControllerEvalWorkspace(const ControllerConstant& constant, const AvatarConstant& avatar,
                                                       const ControllerClipSet& clipSet,
                                                       const ValueArrayConstant* dynamicValues,
                                                       memory::Allocator& allocator)
{
    ControllerEvalWorkspace* w = memory::Construct<ControllerEvalWorkspace>(allocator, 4);
    if (!w)
        return nullptr;
    const uint32_t machines = constant.m_StateMachineCount;
    const uint32_t slots = clipSet.m_MaxActiveClipCount;
    const CrSlotNeeds needs = CrNeeds(avatar);
    w->m_StateMachineWorkspaceArray = CrArray<StateMachineWorkspace*>(allocator, machines);
    w->m_StateMachineOutputArray = CrArray<StateMachineOutput*>(allocator, machines);
    bool ok = !machines || (w->m_StateMachineWorkspaceArray && w->m_StateMachineOutputArray);
    uint32_t motionSets = 0;
    // Both tables are set to null before the count is stored. Until then the count is 0 and
    // teardown does not index the tables; afterwards it finds either null or a finished record.
    for (uint32_t m = 0; ok && m < machines; ++m)
    {
        w->m_StateMachineWorkspaceArray[m] = nullptr;
        w->m_StateMachineOutputArray[m] = nullptr;
    }
    if (ok)
        w->m_StateMachineCount = machines;
    for (uint32_t m = 0; ok && m < machines; ++m)
    {
        const StateMachineConstant& machine = *constant.m_StateMachineArray[m];
        // One weight array is sized for the machine with the most motion sets: machines with 1 and
        // 3 sets give 3 floats. With no motion sets the array stays null.
        motionSets = std::max(motionSets, machine.m_MotionSetCount);
        w->m_StateMachineOutputArray[m] = CreateStateMachineOutput(machine, slots, allocator);
        w->m_StateMachineWorkspaceArray[m] = CreateStateMachineWorkspace(machine, slots, allocator);
        ok = w->m_StateMachineOutputArray[m] && w->m_StateMachineWorkspaceArray[m];
    }
    if (ok && motionSets)
        ok = (w->m_MotionSetWeightArray = CrArray<float>(allocator, motionSets)) != nullptr;
    if (ok)
        ok = (w->m_LayerMotionScratch = CreateLayerMotionScratch(slots, needs.motion, needs.human, allocator)) != nullptr;
    for (uint32_t i = 0; ok && i < slots; ++i)
    {
        LayerMotionScratch& s = *w->m_LayerMotionScratch;
        // The result is stored in the slot before it is tested, so whatever was made up to a
        // failure can be found and freed through the scratch.
        ok = (s.m_ValueArrays[i] = CreateValueArray(dynamicValues, allocator)) != nullptr;
        if (ok && needs.motion)
            ok = (s.m_Motions[i] = NewRootMotionOutput(allocator)) != nullptr;
        if (ok && needs.human)
            ok = (s.m_HumanPoses[i] = NewHumanPose(allocator)) != nullptr;
    }
    if (ok)
        ok = w->m_LayerValues.Set(CreateValueArray(dynamicValues, allocator)) && !w->m_LayerValues.IsNull();
    if (ok && needs.motion)
        ok = w->m_LayerMotion.Set(NewRootMotionOutput(allocator)) && !w->m_LayerMotion.IsNull();
    if (ok && needs.human)
        ok = w->m_LayerHumanPose.Set(NewHumanPose(allocator)) && !w->m_LayerHumanPose.IsNull();
    if (ok)
    {
        w->m_ClipStartValues = CreateValueArray(dynamicValues, allocator);
        w->m_ClipStopValues = CreateValueArray(dynamicValues, allocator);
        // Room for the full slot count on each layer: 10 slots and 3 layers give 30 entries. With
        // no layers the size is 0 and the pointer null, which the test below allows.
        w->m_ClipPlaybackInfoArray = CrArray<ClipPlaybackInfo>(allocator, slots * constant.m_LayerCount);
        w->m_ClipValueMask = CreateValueArrayMask(dynamicValues, allocator);
        w->m_LayerMask = CreateValueArrayMask(dynamicValues, allocator);
        w->m_DefaultMask = CreateValueArrayMask(dynamicValues, allocator);
        ok = w->m_ClipStartValues && w->m_ClipStopValues && (w->m_ClipPlaybackInfoArray || !constant.m_LayerCount) &&
             w->m_ClipValueMask && w->m_LayerMask && w->m_DefaultMask;
    }
    if (!ok)
    {
        DestroyControllerEvalWorkspace(w, allocator);
        return nullptr;
    }
    return w;
}

// The state machine tables are freed only after the loop has released what they point to. Optional
// records that the avatar did not need are still null at this point.
void DestroyControllerEvalWorkspace(ControllerEvalWorkspace* w, memory::Allocator& allocator)
{
    if (!w)
        return;
    for (uint32_t m = 0; m < w->m_StateMachineCount; ++m)
    {
        DestroyStateMachineOutput(w->m_StateMachineOutputArray[m], allocator);
        DestroyStateMachineWorkspace(w->m_StateMachineWorkspaceArray[m], allocator);
    }
    DestroyLayerMotionScratch(w->m_LayerMotionScratch, allocator);
    DestroyValueArray(w->m_LayerValues.Get(), allocator);
    allocator.Deallocate(w->m_LayerMotion.Get());
    allocator.Deallocate(w->m_LayerHumanPose.Get());
    allocator.Deallocate(w->m_ClipPlaybackInfoArray);
    allocator.Deallocate(w->m_MotionSetWeightArray);
    allocator.Deallocate(w->m_StateMachineOutputArray);
    allocator.Deallocate(w->m_StateMachineWorkspaceArray);
    DestroyValueArray(w->m_ClipStartValues, allocator);
    DestroyValueArray(w->m_ClipStopValues, allocator);
    DestroyValueArrayMask(w->m_ClipValueMask, allocator);
    DestroyValueArrayMask(w->m_LayerMask, allocator);
    DestroyValueArrayMask(w->m_DefaultMask, allocator);
    allocator.Deallocate(w);
}

// Writes the length of each leaf's clip into the blend tree memory of the layer's motion set.
// Clips must already be in the slots, because a leaf without one gets a duration of 0.
void InitLeafDurations(const ControllerConstant& constant, const ControllerClipSet& clipSet, ControllerMemory& memory)
{
    for (uint32_t l = 0; l < constant.m_LayerCount; ++l)
    {
        const LayerConstant& layer = CrLayer(constant, l);
        const StateMachineConstant* machine = CrLayerMachine(constant, layer);
        // The index is checked against the memory's count as well, since the constant and the
        // memory each carry their own.
        if (!machine || layer.m_StateMachineIndex >= memory.m_StateMachineCount)
            continue;
        const StateMachineMemory& machineMemory = *memory.m_StateMachineMemory[layer.m_StateMachineIndex];
        const uint32_t set = layer.m_StateMachineMotionSetIndex;
        for (uint32_t s = 0; s < machine->m_StateConstantCount; ++s)
        {
            const StateConstant& state = *machine->m_StateConstantArray[s];
            BlendTreeMemory* tree = GetStateBlendTreeMemory(state, *machineMemory.m_StateMemoryArray[s], set);
            // A state may have no tree memory or no leaf info for this motion set; it then has no
            // leaf durations to write.
            if (!tree || set >= state.m_LeafInfoCount)
                continue;
            const LeafInfoConstant& info = state.m_LeafInfoArray[set];
            // The loop stops at the smaller of the leaf count and the node count, so it stays
            // inside the tree's duration array.
            for (uint32_t k = 0; k < info.m_IDCount && k < tree->m_NodeCount; ++k)
            {
                // Leaf infos index the layer's whole slot list, not a list of their own: with an
                // offset of 3, leaf 1 reads slot 4.
                const uint32_t slot = info.m_IndexOffset + k;
                const ClipSetEntry* entry =
                    slot < clipSet.m_LayerClipCountArray[l] ? &clipSet.m_LayerClipArray[l][slot] : nullptr;
                // A clip running from 0.5 to 2.0 gives 1.5. A slot past the layer's count, or one
                // without a clip, gives 0.
                tree->m_NodeDurationArray[k] =
                    entry && entry->m_Clip ? entry->m_Clip->m_StopTime - entry->m_Clip->m_StartTime : 0.0f;
            }
        }
    }
}
} // namespace kinvora
