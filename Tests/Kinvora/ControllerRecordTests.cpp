/*
 * Builds a minimal controller in memory, derives the per-character records from it and checks
 * their sizes, starting values and release. The controller's constants come from a chained
 * allocator and are not destroyed one by one, while the avatar, clip set, memories and workspace
 * come from a counting allocator whose live count must return to zero. The order matters: the clip
 * set is created from the controller, its slot is filled in, and then the clip memory, controller
 * memory and workspace are created from it. A second test damages one field at a time and expects
 * validation to refuse the controller.
 */
#include <gtest/gtest.h>

#include "Runtime/Kinvora/ControllerRecords.h"
#include "Runtime/Kinvora/Crc32.h"
#include "Tests/Kinvora/ClipBuilder.h"
#include "Tests/Kinvora/KinvoraTestSupport.h"

using namespace kinvora;

namespace
{
// A one-clip controller (one layer, one state, one leaf) plus a second layer
// without a state machine; one float parameter defaulting to 0.75.
struct OneClipController
{
    explicit OneClipController(memory::Allocator& allocator)
    {
        BlendTreeConstant* tree = CreateSingleClipBlendTree(StringToHash("Walk"), allocator);
        StateConstant* state = CreateStateConstant(nullptr, 0, 1, true, false, 0, &tree, 1, 7, 7, 0, true, allocator);
        machine = CreateStateMachineConstant(&state, 1, 0, nullptr, 0, 1, allocator);
        // The index 0xFFFFFFFF marks the second layer as having no state machine, so it must yield
        // an empty slot array instead of an out-of-range lookup.
        LayerConstant* layers[2] = {CreateLayerConstant(0, 0, allocator), CreateLayerConstant(0xFFFFFFFFu, 0, allocator)};
        layers[0]->m_DefaultWeight = 1;
        layers[1]->m_DefaultWeight = 0.25f;
        parameters = CreateValueArrayConstantOfType(kFloatType, 1, allocator);
        defaults = CreateValueArray(parameters, allocator);
        defaults->m_FloatValues[0] = 0.75f;
        constant = CreateControllerConstant(2, layers, 1, &machine, parameters, defaults, allocator);
        ClipBuilder builder;
        builder.Constants({1, 2, 3});
        clip = CreateClipMuscleConstant(allocator, 16);
        clip->m_Clip.Set(builder.Build(allocator));
        // The start is deliberately not zero: the leaf duration must come out as 2.5 - 0.5 = 2,
        // which differs from the stop time alone.
        clip->m_StartTime = 0.5f;
        clip->m_StopTime = 2.5f;
        // Three floats here against one parameter keep the two counts apart when the blending
        // state's float count is checked.
        dynamicValues = CreateValueArrayConstantOfType(kFloatType, 3, allocator);
    }
    StateMachineConstant* machine;
    ValueArrayConstant* parameters;
    ValueArray* defaults;
    ControllerConstant* constant;
    ClipMuscleConstant* clip;
    ValueArrayConstant* dynamicValues;
};
} // namespace

TEST(KinvoraControllerRecords, OneClipControllerBindsAndReleases)
{
    memory::ChainedAllocator constants(1 << 16);
    OneClipController c(constants);
    ASSERT_TRUE(ControllerConstantIsValid(*c.constant));
    CountingKinvoraAllocator allocator;
    // With neither a skeleton nor a human, and -1 as the root-motion bone, this avatar gives the
    // controller memory no reason to hold motion blending.
    AvatarConstant* avatar = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), allocator);

    ControllerClipSet* set = CreateControllerClipSet(*c.constant, allocator);
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(2u, set->m_MaxActiveClipCount) << "one leaf at a time still gets room for a transition";
    EXPECT_EQ(1u, set->m_LayerClipCountArray[0]);
    EXPECT_EQ(0u, set->m_LayerClipCountArray[1]) << "a layer without a state machine has no slots";
    EXPECT_EQ(nullptr, set->m_LayerClipArray[1]);
    EXPECT_EQ(-1, set->m_ValueIndexArray[0]);
    EXPECT_EQ(-1, set->m_LayerClipArray[0][0].m_ClipIndex);
    // A new slot has no clip, so both fields are set before the clip memory is created. The count
    // is 2 although the clip has three constant curves, which shows that the output buffer is
    // sized from the slot and not from the clip.
    set->m_LayerClipArray[0][0].m_Clip = c.clip;
    set->m_LayerClipArray[0][0].m_CurveCount = 2;

    ClipSetMemory* clipMemory = CreateClipSetMemory(*set, true, allocator);
    ASSERT_NE(nullptr, clipMemory->m_ClipMemoryArray[0][0]);
    EXPECT_EQ(2u, clipMemory->m_ClipOutput->m_Count) << "the entry's curve count";
    ControllerMemory* memory = CreateControllerMemory(*c.constant, *avatar, *set, c.dynamicValues, allocator);
    ASSERT_NE(nullptr, memory);
    EXPECT_EQ(0.75f, memory->m_Values->m_FloatValues[0]) << "parameters start from their defaults";
    EXPECT_EQ(0.25f, memory->m_LayerWeights[1]);
    EXPECT_TRUE(memory->m_InteruptedTransitionsBlendingStateArray[0].m_MotionBlending.IsNull())
        << "no root motion without a human or a root-motion bone";
    EXPECT_EQ(3u, memory->m_InteruptedTransitionsBlendingStateArray[0].m_DynamicValuesBlending->m_FloatCount);
    ControllerEvalWorkspace* workspace = CreateControllerEvalWorkspace(*c.constant, *avatar, *set, c.dynamicValues, allocator);
    ASSERT_NE(nullptr, workspace);
    EXPECT_EQ(2u, workspace->m_LayerMotionScratch->m_SlotCount);
    EXPECT_EQ(nullptr, workspace->m_LayerMotionScratch->m_Motions);
    // Reading index 3 requires room for at least four playback entries, and an entry that no frame
    // has written must hold -1.
    EXPECT_EQ(-1, workspace->m_ClipPlaybackInfoArray[3].m_ClipIndex);

    // Needs the controller memory to exist and the slot to have its clip, because it writes each
    // leaf's duration into the state's blend tree memory.
    InitLeafDurations(*c.constant, *set, *memory);
    const StateConstant& state = *c.machine->m_StateConstantArray[0];
    EXPECT_FLOAT_EQ(2.0f, GetStateBlendTreeMemory(state, *memory->m_StateMachineMemory[0]->m_StateMemoryArray[0], 0)
                              ->m_NodeDurationArray[0]);

    DestroyClipSetMemory(clipMemory, allocator);
    DestroyControllerMemory(memory, allocator);
    DestroyControllerClipSet(set, allocator);
    DestroyControllerEvalWorkspace(workspace, allocator);
    DestroyAvatarConstant(avatar, allocator);
    EXPECT_EQ(0, allocator.m_Live) << "every block is returned";
}

TEST(KinvoraControllerRecords, DamagedControllersAreRefusedAtLoad)
{
    memory::ChainedAllocator constants(1 << 16);
    OneClipController c(constants);
    // The controller has a single state machine, so 3 is out of range. Each damaged field is put
    // back to 0 before the next one is changed, so that every refusal has just one cause.
    c.constant->m_LayerArray[0]->m_StateMachineIndex = 3;
    EXPECT_FALSE(ControllerConstantIsValid(*c.constant));
    c.constant->m_LayerArray[0]->m_StateMachineIndex = 0;
    c.constant->m_LayerArray[0]->m_StateMachineMotionSetIndex = 1;
    EXPECT_FALSE(ControllerConstantIsValid(*c.constant));
    c.constant->m_LayerArray[0]->m_StateMachineMotionSetIndex = 0;
    // The defaults hold one float, so the only index in range is 0. The change is made through
    // c.parameters and reaches validation because the controller refers to this array and not to a
    // copy.
    c.parameters->m_ValueArray[0].m_Index = 4;
    EXPECT_FALSE(ControllerConstantIsValid(*c.constant)) << "a parameter index past its defaults";
}
