#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Core/Memory/AllocatorRouter.h"
#include "Runtime/Kinvora/ControllerEvaluation.h"
#include "Runtime/Kinvora/Crc32.h"
#include "Runtime/Kinvora/Skeleton.h"
#include "Tests/Kinvora/ClipBuilder.h"
#include "Tests/Kinvora/KinvoraTestSupport.h"

using namespace kinvora;

namespace
{
// A generic avatar with a root-motion bone and a controller of two layers:
// layer 0 plays a clip whose motion x and one float value are its time in
// seconds on [0, 2]; layer 1, additive at weight 1, plays a state whose clip
// slot is empty, so it has no motion at all. With `rootBone` the avatar has
// a skeleton of two nodes whose node 1 is the root-motion bone, and the clip
// also moves that bone's bound position along x with its time, at height 0.9.
struct TwoLayerAnimator
{
    TwoLayerAnimator(memory::Allocator& constants, memory::Allocator& allocator, bool rootBone = false)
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
        if (rootBone)
            builder.Dense(2, 4, 0.5f, 0, {0, 0, 0.9f, 0, 2, 2, 0.9f, 0});
        else
            builder.Dense(2, 1, 0.5f, 0, {0, 2});
        clip = CreateClipMuscleConstant(constants, 16);
        clip->m_Clip.Set(builder.Build(constants));
        clip->m_IndexArray[0] = 0;
        clip->m_StopTime = 2;
        clip->m_MotionStopX.t = float4(2, 0, 0, 0);
        clip->m_KeepOriginalPositionY = false;
        const uint32_t types[] = {kFloatType, kPositionType};
        dynamicValues = CreateValueArrayConstant(types, rootBone ? 2 : 1, constants);
        floatIndex = memory::ConstructArray<int16_t>(constants, 1, 4);
        floatIndex[0] = 0;
        positionIndex = memory::ConstructArray<int16_t>(constants, 1, 4);
        positionIndex[0] = 1;

        if (rootBone)
        {
            Skeleton* skeleton = CreateSkeleton(2, 0, constants);
            Skeleton* chain = CreateSkeleton(2, 0, constants);
            for (Skeleton* k : {skeleton, chain})
                for (uint32_t i = 0; i < 2; ++i)
                {
                    k->m_ID[i] = 100 + i;
                    k->m_Node[i].m_ParentId = int32_t(i) - 1;
                    k->m_Node[i].m_AxesId = -1;
                }
            SkeletonPose* pose = CreateSkeletonPose(skeleton, constants);
            avatar = CreateAvatarConstant(skeleton, pose, pose, nullptr, chain, 1, xform(), allocator);
        }
        else
            avatar = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, 0, xform(), allocator);
        set = CreateControllerClipSet(*controller, allocator);
        set->m_LayerClipArray[0][0].m_Clip = clip;
        set->m_LayerClipArray[0][0].m_ClipIndex = 0;
        set->m_LayerClipArray[0][0].m_FloatIndexArray = floatIndex;
        if (rootBone)
            set->m_LayerClipArray[0][0].m_PositionIndexArray = positionIndex;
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
        bindings.m_SkeletonBindings = rootBone ? skeletonBindings : nullptr;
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
    int16_t* positionIndex;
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
    // Node 1's position is dynamic position 0; nothing else is bound.
    int32_t skeletonBindings[6] = {-1, -1, -1, 0, -1, -1};
    ControllerBindingSet bindings;
};
} // namespace

TEST(KinvoraControllerEvaluation, LayersFramesAndRootMotion)
{
    memory::ChainedAllocator constants(1 << 16);
    CountingKinvoraAllocator allocator;
    TwoLayerAnimator a(constants, allocator);
    const int before = allocator.m_Allocations;
    // Beside the records' own allocator, no heap allocation of any label
    // happens on this thread while the frames are evaluated.
    const size_t heapBefore = AllocatorRouter::HeapAllocationsOnThisThread();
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
    EXPECT_EQ(heapBefore, AllocatorRouter::HeapAllocationsOnThisThread()) << "nor through the heap";
    EXPECT_NEAR(2.0f, a.memory->m_AvatarX.t.x, 1e-2f) << "the clip's whole motion, once";
}

TEST(KinvoraControllerEvaluation, RootMotionBoneKeepsItsPlaceUnderTheMotion)
{
    // The bone lies under the root (index 1) or under an unanimated node one
    // unit up (index 2). Its bound values are (1, y, 2) turned a quarter
    // turn about Y; the motion is the same move and turn.
    const float h = 0.70710678f;
    const xform motion{float4(1, 0, 2, 0), float4(0, h, 0, h), float4(1, 1, 1, 1)};
    struct Row
    {
        uint32_t nodes;
        float boneY;
        float4 expected;
    } rows[] = {{2, 0.9f, float4(0, 0.9f, 0, 0)}, {3, 0, float4(0, 0, 0, 0)}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.nodes);
        memory::ChainedAllocator allocator(1 << 14);
        Skeleton* skeleton = CreateSkeleton(row.nodes, 0, allocator);
        for (uint32_t i = 0; i < row.nodes; ++i)
        {
            skeleton->m_ID[i] = 7 + i;
            skeleton->m_Node[i].m_ParentId = int32_t(i) - 1;
            skeleton->m_Node[i].m_AxesId = -1;
        }
        SkeletonPose* pose = CreateSkeletonPose(skeleton, allocator);
        if (row.nodes == 3)
            pose->m_X[1].t = float4(0, 1, 0, 0);
        AvatarConstant* avatar =
            CreateAvatarConstant(skeleton, pose, pose, nullptr, skeleton, int32_t(row.nodes) - 1, xform(), allocator);
        AvatarEvalWorkspace* workspace = CreateAvatarEvalWorkspace(*avatar, allocator);
        ASSERT_NE(nullptr, workspace->m_RootMotionLocalPose);
        const uint32_t types[] = {kPositionType, kQuaternionType};
        ValueArrayConstant* constant = CreateValueArrayConstant(types, 2, allocator);
        ValueArray* values = CreateValueArray(constant, allocator);
        values->m_PositionValues[0] = float4(1, row.boneY, 2, 0);
        values->m_QuaternionValues[0] = float4(0, h, 0, h);
        std::vector<int32_t> nodeBindings(3 * row.nodes, -1);
        nodeBindings[3 * (row.nodes - 1)] = 0;
        nodeBindings[3 * (row.nodes - 1) + 1] = 0;
        ControllerBindingSet bindings;
        bindings.m_AvatarConstant = avatar;
        bindings.m_SkeletonBindings = nodeBindings.data();

        // The bone's global xform under an identity root, before the change.
        const xform parent = pose->m_X[row.nodes - 2];
        const xform before = math::XformMul(parent, xform{values->m_PositionValues[0], values->m_QuaternionValues[0],
                                                           float4(1, 1, 1, 1)});
        SkeletonValuesToRootMotion(bindings, motion, *values, *workspace);
        ExpectFloat4Near(row.expected, values->m_PositionValues[0], 1e-5f, false);
        ExpectSameRotation(float4(0, 0, 0, 1), values->m_QuaternionValues[0], 1e-5f);
        const xform after = math::XformMul(math::XformMul(motion, parent),
                                          xform{values->m_PositionValues[0], values->m_QuaternionValues[0],
                                                float4(1, 1, 1, 1)});
        ExpectFloat4Near(before.t, after.t, 1e-5f, false);
        ExpectSameRotation(before.q, after.q, 1e-5f);
        // The chain's root is left at the identity for the next call.
        ExpectFloat4Near(float4(0, 0, 0, 1), workspace->m_RootMotionLocalPose->m_X[0].q, 0);
    }
}

TEST(KinvoraControllerEvaluation, TheLayerTakesTheRootMotionOutOfTheBone)
{
    // The clip moves both the motion and the bone along x with its time: the
    // root carries the move, so the bone's value keeps only its height.
    memory::ChainedAllocator constants(1 << 16);
    CountingKinvoraAllocator allocator;
    TwoLayerAnimator a(constants, allocator, true);
    const int before = allocator.m_Allocations;
    for (int frame = 0; frame < 25; ++frame)
        a.Frame(0.02f);
    EXPECT_NEAR(0.5f, a.output->m_DynamicValues->m_FloatValues[0], 1e-4f);
    ExpectFloat4Near(float4(0, 0.9f, 0, 0), a.output->m_DynamicValues->m_PositionValues[0], 1e-4f, false);
    EXPECT_NEAR(0.5f, a.memory->m_AvatarX.t.x, 1e-3f) << "the motion still moves the avatar";
    EXPECT_EQ(before, allocator.m_Allocations);
}

TEST(KinvoraControllerEvaluation, AnAdditiveLayerIsRelativeToItsOwnClipsStart)
{
    // Layer 0 made additive plays a clip that does not loop-blend; its float
    // curve starts at 0.25. The start values left by an earlier clip (7)
    // must not be its reference.
    memory::ChainedAllocator constants(1 << 16);
    CountingKinvoraAllocator allocator;
    TwoLayerAnimator a(constants, allocator);
    a.controller->m_LayerArray[0]->m_LayerBlendingMode = 1;
    ValueDelta* deltas = memory::ConstructArray<ValueDelta>(constants, 1, 4);
    deltas[0].m_Start = 0.25f;
    deltas[0].m_Stop = 2;
    a.clip->m_ValueArrayDelta.Set(deltas);
    a.clip->m_ValueArrayDeltaCount = 1;
    ControllerEvalWorkspace& w = *a.workspace->m_ControllerWorkspace;
    w.m_ClipStartValues->m_FloatValues[0] = 7;
    a.input->m_DeltaTime = 0.5f;
    EvaluateStateMachines(a.avatar, *a.input, a.output, *a.memory, *a.workspace, a.controller);
    bool direct = false;
    ASSERT_EQ(1u, EvaluateLayer(a.bindings, *a.input, 0, *a.memory, *a.workspace, nullptr, *a.clipMemory, direct));
    // Half a second into the clip: the curve reads 0.5, less its start.
    EXPECT_NEAR(0.25f, w.m_LayerValues->m_FloatValues[0], 1e-5f);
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
