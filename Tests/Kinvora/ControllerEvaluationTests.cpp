#include <gtest/gtest.h>

#include "Runtime/Kinvora/ControllerEvaluation.h"
#include "Runtime/Kinvora/Crc32.h"
#include "Tests/Kinvora/ClipBuilder.h"
#include "Tests/Kinvora/KinvoraTestSupport.h"

using namespace kinvora;

namespace
{
// A generic avatar with a root-motion bone and a controller of two layers:
// layer 0 plays a clip whose motion x and one float value are its time in
// seconds on [0, 2]; layer 1, additive at weight 1, plays a state whose clip
// slot is empty, so it has no motion at all.
struct TwoLayerAnimator
{
    TwoLayerAnimator(memory::Allocator& constants, memory::Allocator& allocator)
    {
        BlendTreeConstant* trees[2] = {CreateSingleClipBlendTree(1, constants), CreateSingleClipBlendTree(2, constants)};
        StateMachineConstant* machines[2];
        for (int m = 0; m < 2; ++m)
        {
            StateConstant* state = CreateStateConstant(nullptr, 0, 1, true, false, 0, &trees[m], 1, 10 + m, 10 + m, 0,
                                                       false, constants);
            machines[m] = CreateStateMachineConstant(&state, 1, 0, nullptr, 0, 1, constants);
        }
        LayerConstant* layers[2] = {CreateLayerConstant(0, 0, constants), CreateLayerConstant(1, 0, constants)};
        layers[1]->m_LayerBlendingMode = 1;
        layers[1]->m_DefaultWeight = 1;
        ValueArrayConstant* parameters = CreateValueArrayConstantOfType(kFloatType, 1, constants);
        parameters->m_ValueArray[0].m_ID = StringToHash("Driven");
        controller = CreateControllerConstant(2, layers, 2, machines, parameters, CreateValueArray(parameters, constants),
                                              constants);
        ClipBuilder builder;
        builder.Dense(2, 1, 0.5f, 0, {0, 2});
        clip = CreateClipMuscleConstant(constants, 16);
        clip->m_Clip.Set(builder.Build(constants));
        clip->m_IndexArray[0] = 0;
        clip->m_StopTime = 2;
        clip->m_MotionStopX.t = float4(2, 0, 0, 0);
        clip->m_KeepOriginalPositionY = false;
        dynamicValues = CreateValueArrayConstantOfType(kFloatType, 1, constants);
        floatIndex = memory::ConstructArray<int16_t>(constants, 1, 4);
        floatIndex[0] = 0;

        avatar = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, 0, xform(), allocator);
        set = CreateControllerClipSet(*controller, allocator);
        set->m_LayerClipArray[0][0].m_Clip = clip;
        set->m_LayerClipArray[0][0].m_ClipIndex = 0;
        set->m_LayerClipArray[0][0].m_FloatIndexArray = floatIndex;
        set->m_ValueIndexArray[0] = 0; // the parameter follows the dynamic value
        clipMemory = CreateClipSetMemory(*set, false, allocator);
        input = CreateAvatarEvalInput(avatar, allocator);
        input->m_GotoStateInfoArray = memory::ConstructArray<GotoStateInfo>(allocator, 2, 4);
        memory = CreateAvatarEvalMemory(avatar, allocator);
        workspace = CreateAvatarEvalWorkspace(*avatar, allocator);
        output = CreateAvatarEvalOutput(*avatar, true, allocator);
        output->m_DynamicValues = CreateValueArray(dynamicValues, allocator);
        controllerMemory = CreateControllerMemory(*controller, *avatar, *set, dynamicValues, allocator);
        memory->m_ControllerMemory.Set(controllerMemory);
        workspace->m_ControllerWorkspace = CreateControllerEvalWorkspace(*controller, *avatar, *set, dynamicValues, allocator);
        InitLeafDurations(*controller, *set, *controllerMemory);
        defaults = CreateValueArray(dynamicValues, allocator);
        bindings.m_ValuesConstant = dynamicValues;
        bindings.m_DefaultValues = defaults;
        bindings.m_LayerRootMotionArray = rootMotionLayers;
        bindings.m_AvatarConstant = avatar;
        bindings.m_ControllerConstant = controller;
        bindings.m_ClipSet = set;
    }
    void Frame(float dt)
    {
        input->m_DeltaTime = dt;
        EvaluateStateMachines(avatar, *input, output, *memory, *workspace, controller);
        EvaluateControllerLayers(bindings, *input, *output, *memory, *workspace, *clipMemory);
        ApplyRootMotion(*avatar, input, *output, *memory);
        memory->m_FirstEval = false;
    }
    ControllerConstant* controller;
    ClipMuscleConstant* clip;
    ValueArrayConstant* dynamicValues;
    int16_t* floatIndex;
    AvatarConstant* avatar;
    ControllerClipSet* set;
    ClipSetMemory* clipMemory;
    AvatarEvalInput* input;
    AvatarEvalMemory* memory;
    AvatarEvalWorkspace* workspace;
    AvatarEvalOutput* output;
    ControllerMemory* controllerMemory;
    ValueArray* defaults;
    uint8_t rootMotionLayers[2] = {1, 1};
    ControllerBindingSet bindings;
};
} // namespace

TEST(KinvoraControllerEvaluation, LayersFramesAndRootMotion)
{
    memory::ChainedAllocator constants(1 << 16);
    CountingKinvoraAllocator allocator;
    TwoLayerAnimator a(constants, allocator);
    const int before = allocator.m_Allocations;
    for (int frame = 0; frame < 10; ++frame)
        a.Frame(0.02f);
    // Ten frames of 0.02 s in a 2 s clip: time 0.2 s.
    EXPECT_NEAR(0.2f, a.output->m_DynamicValues->m_FloatValues[0], 1e-4f);
    EXPECT_NEAR(0.2f, a.controllerMemory->m_Values->m_FloatValues[0], 1e-4f) << "a driven parameter follows its curve";
    // The additive layer without motion adds nothing: one frame moves 0.02.
    EXPECT_NEAR(0.02f, a.output->m_MotionOutput->m_DX.t.x, 1e-4f);
    EXPECT_NEAR(0.2f, a.memory->m_AvatarX.t.x, 1e-3f);
    ASSERT_EQ(1u, a.workspace->m_ControllerWorkspace->m_ClipPlaybackInfoCount);
    EXPECT_EQ(0, a.workspace->m_ControllerWorkspace->m_ClipPlaybackInfoArray[0].m_ClipIndex);
    for (int frame = 0; frame < 90; ++frame)
        a.Frame(0.02f);
    EXPECT_EQ(before, allocator.m_Allocations) << "a hundred frames allocate nothing";
    EXPECT_NEAR(2.0f, a.memory->m_AvatarX.t.x, 1e-2f) << "the clip's whole motion, once";
}

TEST(KinvoraControllerEvaluation, ClipCurvesToValues)
{
    memory::ChainedAllocator allocator(1 << 14);
    const uint32_t types[] = {kPositionType, kFloatType, kIntType, kIntType};
    ValueArrayConstant* constant = CreateValueArrayConstant(types, 4, allocator);
    ValueArray* defaults = CreateValueArray(constant, allocator);
    defaults->m_FloatValues[0] = 9;
    defaults->m_IntValues[1] = 42;
    ValueArray* values = CreateValueArray(constant, allocator);
    ValueArrayMask* mask = CreateValueArrayMask(constant, allocator);
    int16_t positions[] = {0}, floats[] = {-1}, ints[] = {3, 4};
    const int32_t table[] = {100, 200, 300};
    ClipSetEntry entry;
    entry.m_PositionIndexArray = positions;
    entry.m_FloatIndexArray = floats;
    entry.m_IntIndexArray = ints;
    entry.m_IntegerTable = table;
    entry.m_IntegerTableCount = 3;
    const float curves[] = {1, 2, 3, 2, -1};
    ClipToValues(*defaults, entry, curves, 4, *values, *mask);
    ExpectFloat4Near(float4(1, 2, 3, 0), values->m_PositionValues[0], 0);
    EXPECT_TRUE(mask->m_PositionValues[0]);
    EXPECT_EQ(9, values->m_FloatValues[0]) << "not animated: the default";
    EXPECT_FALSE(mask->m_FloatValues[0]);
    EXPECT_EQ(300, values->m_IntValues[0]) << "entry 2 of the integer table";
    EXPECT_EQ(42, values->m_IntValues[1]) << "a negative table position reads as the default";

    // A position at or past the table's end reads as the default instead of
    // past the table.
    const float pastEnd[] = {1, 2, 3, 3, 2.5f};
    ClipToValues(*defaults, entry, pastEnd, 4, *values, *mask);
    EXPECT_EQ(0, values->m_IntValues[0]);
    EXPECT_EQ(300, values->m_IntValues[1]);
}
