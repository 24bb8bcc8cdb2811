/*
 * Checks an animator controller from its stored bytes to its playback. Tests get a controller from
 * NewController or TwoStates, and the constant a controller plays from lives in that controller's
 * own allocator. SetController installs it with its clips and names, and refuses it if its indices
 * do not hold. From there the tests compare streams and type trees, follow the animation set
 * through clip changes, read and set parameters, and finally run a controller that was read back
 * through state machine and layer evaluation.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Kinvora/AnimationSet.h"
#include "Runtime/Kinvora/AnimatorController.h"
#include "Runtime/Kinvora/AnimatorControllerParameters.h"
#include "Runtime/Core/Serialize/TypeTree.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Serialize/TypeTreeValue.h"
#include "Runtime/Kinvora/ConstantTransfer.h"
#include "Runtime/Kinvora/ControllerEvaluation.h"
#include "Tests/Animation/AnimationTestSupport.h"
#include "Tests/Animation/ControllerFixture.h"

namespace animator_controller_tests
{
using namespace controller_fixture;

class AnimatorControllerTest : public AnimationTest
{
protected:
    // Created and reset but not post-loaded, unlike NewClip; a test that reads into it calls
    // PostLoad itself where it needs to.
    AnimatorController* NewController(const char* name = "Hero")
    {
        auto* controller = static_cast<AnimatorController*>(
            CreateObjectFromClassID(AnimatorController::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
        controller->Reset();
        controller->SetName(name);
        return controller;
    }

    // Keeps the order of the clips, since a clip's place in the list is what ties it to a clip
    // slot of the layer.
    static AnimationClipList ListOf(const std::vector<AnimationClip*>& clips)
    {
        AnimationClipList list;
        for (AnimationClip* clip : clips)
            list.push_back(PPtr<AnimationClip>(clip));
        return list;
    }

    // The two-state controller with its clips and the layer's name.
    AnimatorController* TwoStates(const std::vector<AnimationClip*>& clips, const char* name = "Hero")
    {
        AnimatorController* controller = NewController(name);
        std::vector<uint32_t> ids;
        // One ID per clip: 11, 22, 33 and so on, so an ID cannot be mistaken for an index.
        for (size_t i = 0; i < clips.size(); ++i)
            ids.push_back(uint32_t(11 * (i + 1)));
        // Maps the hash back to its text; the round-trip test looks the layer's name up through
        // it.
        ControllerNameTable names{{StringToHash("Base Layer"), "Base Layer"}};
        // The constant is allocated from the controller that will hold it. EXPECT is used because
        // ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(controller->SetController(TwoStateController(controller->GetConstantAllocator(), ids),
                                              ListOf(clips), names));
        return controller;
    }

    // The caller owns the returned tree; the tests put it into a unique_ptr at once.
    static TypeTree* Describe(Object& object)
    {
        auto* tree = new TypeTree();
        TypeTreeBuilder builder(*tree, 0);
        object.DescribeFields(builder);
        return tree;
    }

    // The stored bytes read through the type tree alone end where the
    // stream ends and write back the same bytes.
    static void ExpectTreeReadsStream(Object& object, const std::vector<uint8_t>& bytes)
    {
        // A failed ASSERT in this function ends only the function, and the calling test goes on.
        std::unique_ptr<TypeTree> tree(Describe(object));
        TypeTreeValue value;
        size_t position = 0;
        ASSERT_TRUE(ReadTypeTreeValue(*tree, bytes.data(), bytes.size(), position, value));
        // Equality shows that the tree describes the whole stream: a missing field would leave
        // bytes over and an extra one would run past the end.
        EXPECT_EQ(bytes.size(), position);
        std::vector<uint8_t> again;
        WriteTypeTreeValue(value, again);
        EXPECT_EQ(bytes, again);
    }
};

// An empty controller writes an empty constant (the root, two empty arrays
// and two created pointees) and reads back as the same bytes; so does a
// controller with layers, states, a transition and its names and clips.
TEST_F(AnimatorControllerTest, StoredFormRoundTripsWithItsTypeTree)
{
    AnimatorController* empty = NewController("Empty");
    std::vector<uint8_t> bytes = Write(*empty);
    ExpectTreeReadsStream(*empty, bytes);
    // The reader has a different name, so the equal bytes at the end also show that the stored
    // name replaced it.
    AnimatorController* readEmpty = NewController("Read");
    // Read succeeds only if the stream was consumed to its last byte without a failure.
    ASSERT_TRUE(Read(*readEmpty, bytes));
    kinvora::ControllerConstant* root = readEmpty->GetControllerConstant();
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(0u, root->m_LayerCount);
    EXPECT_EQ(0u, root->m_StateMachineCount);
    ASSERT_NE(nullptr, root->m_Values.Get());
    EXPECT_EQ(0u, root->m_Values->m_Count);
    ASSERT_NE(nullptr, root->m_DefaultValues.Get());
    EXPECT_EQ(0u, root->m_DefaultValues->m_FloatCount);
    EXPECT_EQ(bytes, Write(*readEmpty));

    AnimationClip* idle = NewClip("Idle");
    AnimationClip* walk = NewClip("Walk");
    AnimatorController* hero = TwoStates({idle, walk});
    bytes = Write(*hero);
    ExpectTreeReadsStream(*hero, bytes);
    AnimatorController* read = NewController("Read");
    ASSERT_TRUE(Read(*read, bytes));
    // The bytes are compared after the post-load, so it must not alter what is stored.
    read->PostLoad(0);
    EXPECT_EQ(bytes, Write(*read));
    const kinvora::ControllerConstant& c = *read->GetControllerConstant();
    ASSERT_EQ(1u, c.m_LayerCount);
    EXPECT_EQ("Base Layer", read->GetNameForID(c.m_LayerArray[0]->m_Binding));
    // An ID that is not in the table gives an empty string, not an error.
    EXPECT_EQ("", read->GetNameForID(12345));
    const kinvora::StateMachineConstant& machine = *c.m_StateMachineArray[0].Get();
    ASSERT_EQ(2u, machine.m_StateConstantCount);
    const kinvora::StateConstant& state = *machine.m_StateConstantArray[0].Get();
    EXPECT_EQ(StringToHash("Idle"), state.m_NameID);
    ASSERT_EQ(1u, state.m_TransitionConstantCount);
    // The destination is an index into the machine's states, so 1 means the second of the two.
    EXPECT_EQ(1u, state.m_TransitionConstantArray[0]->m_DestinationState);
    EXPECT_FLOAT_EQ(0.25f, state.m_TransitionConstantArray[0]->m_TransitionDuration);
    EXPECT_FLOAT_EQ(1.5f, c.m_DefaultValues->m_FloatValues[0]);
    AnimationClipList clips;
    read->CollectAnimationClips(clips);
    ASSERT_EQ(2u, clips.size());
    // The stored list keeps its order, with Walk second.
    EXPECT_EQ(walk, clips[1].Dereference());
}

// The describe pass names every node as stored: the blend-tree node carries
// version 2, the one-dimensional data uses the two-dimensional type name,
// the blending mode its cast name, the body mask its two words.
TEST_F(AnimatorControllerTest, TypeTreeNamesTheStoredNodes)
{
    AnimatorController* hero = NewController();
    std::unique_ptr<TypeTree> tree(Describe(*hero));
    EXPECT_EQ(2, tree->m_Version);
    // An array of links takes two "data" steps, one for the element and one for what it points to;
    // a single link such as m_SkeletonMask takes one.
    const std::string layer = "m_Controller.m_LayerArray.Array.data.data.";
    const std::string node = "m_Controller.m_StateMachineArray.Array.data.data.m_StateConstantArray.Array.data.data."
                             "m_BlendTreeConstantArray.Array.data.data.m_NodeArray.Array.data.data";
    // The table pairs a full path with the type name expected there. Paths are strings because
    // some are put together from the two prefixes above.
    struct Row
    {
        std::string path;
        const char* type;
    } rows[] = {
        {"m_ControllerSize", "unsigned int"},
        {"m_Controller", "ControllerConstant"},
        {layer + "(int&)m_LayerBlendingMode", "int"},
        {layer + "m_BodyMask", "HumanPoseMask"},
        {layer + "m_BodyMask.word1", "unsigned int"},
        {layer + "m_SkeletonMask.data.m_Data.Array.data", "SkeletonMaskElement"},
        {node, "BlendTreeNodeConstant"},
        {node + ".m_Blend1dData.data", "Blend2dDataConstant"},
        {node + ".m_Blend1dData.data.m_ChildThresholdArray", "vector"},
        {node + ".m_Blend2dData.data.m_ChildPositionArray.Array.data", "Vector2f"},
        {"m_Controller.m_DefaultValues.data.m_BoolValues.Array.data", "bool"},
        {"m_TOS", "map"},
        {"m_TOS.Array.data.second", "string"},
        {"m_AnimationClips.Array.data", "PPtr<AnimationClip>"},
    };
    for (const Row& row : rows)
    {
        const TypeTree* found = FindTypeTreeNode(*tree, row.path.c_str());
        // A path that does not exist gives null, so the assertion names the row before the pointer
        // is used.
        ASSERT_NE(nullptr, found) << row.path;
        EXPECT_EQ(std::string(row.type), found->m_Type.c_str()) << row.path;
    }
    EXPECT_EQ(2, FindTypeTreeNode(*tree, node.c_str())->m_Version);
}

// A write meets null links: each missing pointee is made with its stored
// defaults (a transition is atomic, a state plays at speed 1 with foot IK,
// a condition tests mode 1, a blend-tree node names no parameter or clip),
// and stored bools are padded to four bytes.
TEST_F(AnimatorControllerTest, MissingPointeesAreCreatedWithTheirDefaults)
{
    using namespace kinvora;
    AnimatorController* controller = NewController();
    // The same allocator builds the graph here and is passed to TransferConstant below, which
    // takes the missing pointees from it.
    memory::ChainedAllocator& a = controller->GetConstantAllocator();
    auto* tree = memory::Construct<BlendTreeConstant>(a, 4);
    // An array of one link that points nowhere: the count says 1, so the write has to visit the
    // element and make it.
    tree->m_NodeArray.Set(memory::ConstructArray<OffsetPtr<BlendTreeNodeConstant>>(a, 1, 4));
    tree->m_NodeCount = 1;
    auto* transition = memory::Construct<TransitionConstant>(a, 4);
    transition->m_ConditionConstantArray.Set(memory::ConstructArray<OffsetPtr<ConditionConstant>>(a, 1, 4));
    transition->m_ConditionConstantCount = 1;
    auto* state = memory::Construct<StateConstant>(a, 4);
    state->m_TransitionConstantArray.Set(Links<TransitionConstant>(a, {transition}));
    state->m_TransitionConstantCount = 1;
    state->m_BlendTreeConstantArray.Set(Links<BlendTreeConstant>(a, {tree}));
    state->m_BlendTreeCount = 1;
    auto* machine = memory::Construct<StateMachineConstant>(a, 4);
    // The first state is given and the second is null, so one array has both a present and a
    // missing element.
    machine->m_StateConstantArray.Set(Links<StateConstant>(a, {state, nullptr}));
    machine->m_StateConstantCount = 2;
    machine->m_AnyStateTransitionConstantArray.Set(memory::ConstructArray<OffsetPtr<TransitionConstant>>(a, 1, 4));
    machine->m_AnyStateTransitionConstantCount = 1;
    ControllerConstant* root = memory::Construct<ControllerConstant>(a, 4);
    root->m_StateMachineArray.Set(Links<StateMachineConstant>(a, {machine}));
    root->m_StateMachineCount = 1;
    CachedWriter cache;
    BinaryStreamWriter writer(cache, 0);
    // This is a write, yet it changes the graph in place. The checks that follow therefore look at
    // the constants and not at the bytes.
    kinvora::TransferConstant(*root, "m_Controller", writer, &a);

    // This was the null link in the list of two states.
    const StateConstant* created = machine->m_StateConstantArray[1].Get();
    ASSERT_NE(nullptr, created);
    EXPECT_FLOAT_EQ(1.0f, created->m_Speed);
    EXPECT_TRUE(created->m_IKOnFeet);
    ASSERT_NE(nullptr, machine->m_AnyStateTransitionConstantArray[0].Get());
    EXPECT_TRUE(machine->m_AnyStateTransitionConstantArray[0]->m_Atomic);
    ASSERT_NE(nullptr, transition->m_ConditionConstantArray[0].Get());
    EXPECT_EQ(1u, transition->m_ConditionConstantArray[0]->m_ConditionMode);
    const BlendTreeNodeConstant* leaf = tree->m_NodeArray[0].Get();
    ASSERT_NE(nullptr, leaf);
    EXPECT_EQ(0xFFFFFFFFu, leaf->m_BlendEventID);
    EXPECT_EQ(0xFFFFFFFFu, leaf->m_BlendEventYID);
    EXPECT_EQ(0xFFFFFFFFu, leaf->m_ClipID);
    // The root was never given default values, so even this single link is filled, with empty
    // arrays.
    ASSERT_NE(nullptr, root->m_DefaultValues.Get());
    EXPECT_EQ(0u, root->m_DefaultValues->m_IntCount);

    // Three bools are followed by one byte of padding before the ints.
    const uint32_t types[] = {kBoolType, kBoolType, kTriggerType, kIntType};
    // The trigger is kept with the bools, so these four types give three bools and one int. Index
    // 1 is the second bool.
    ValueArray* values = CreateValueArray(CreateValueArrayConstant(types, 4, a), a);
    values->m_BoolValues[1] = true;
    values->m_IntValues[0] = 7;
    CachedWriter valueCache;
    BinaryStreamWriter valueWriter(valueCache, 0);
    kinvora::TransferConstant(*values, "m_DefaultValues", valueWriter, &a);
    const std::vector<uint8_t> stored(valueCache.GetData(), valueCache.GetData() + valueCache.GetPosition());
    // Little-endian words: the bool count 3, then the bools 0, 1, 0 and one padding byte, then the
    // int count 1 and the value 7. The sixteen zero bytes at the end belong to the kinds that have
    // no values.
    const std::vector<uint8_t> expected = {3, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0,
                                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(expected, stored);
}

// Stored indices that do not hold are refused when the controller is
// loaded, with a line naming it; nothing is played from them.
TEST_F(AnimatorControllerTest, DamagedConstantsAreRefusedNamingTheController)
{
    using namespace kinvora;
    auto firstState = [](ControllerConstant& c) -> StateConstant&
    { return *c.m_StateMachineArray[0]->m_StateConstantArray[0].Get(); };
    struct Case
    {
        const char* what;
        // Each function spoils one thing in a constant that is otherwise valid, so a refusal can
        // only come from that. With two states the valid indices are 0 and 1, which makes a
        // default state of 2 the first missing one.
        std::function<void(ControllerConstant&)> damage;
    } cases[] = {
        {"layer plays a missing state machine",
         [](ControllerConstant& c) { c.m_LayerArray[0]->m_StateMachineIndex = 3; }},
        {"layer plays a missing motion set",
         [](ControllerConstant& c) { c.m_LayerArray[0]->m_StateMachineMotionSetIndex = 1; }},
        {"transition to a missing state",
         [&](ControllerConstant& c) { firstState(c).m_TransitionConstantArray[0]->m_DestinationState = 7; }},
        {"default state missing", [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_DefaultState = 2; }},
        {"blend tree index past the trees",
         [&](ControllerConstant& c) { firstState(c).m_BlendTreeConstantIndexArray[0] = 4; }},
        {"leaves past the layer's clip slots",
         [&](ControllerConstant& c) { firstState(c).m_LeafInfoArray[0].m_IndexOffset = 2; }},
        {"per-motion-set arrays of two sizes", [&](ControllerConstant& c) { firstState(c).m_LeafInfoCount = 2; }},
        {"blend-tree child past the nodes",
         [&](ControllerConstant& c)
         {
             BlendTreeNodeConstant& root = *firstState(c).m_BlendTreeConstantArray[0]->m_NodeArray[0].Get();
             // The node is first made to play no clip and is then given a child, so it is the
             // child index that has to be refused.
             root.m_ClipID = 0xFFFFFFFFu;
             root.m_ChildIndices.Set(&c.m_LayerArray[0]->m_Binding); // one index: a hash, far past the nodes
             root.m_ChildCount = 1;
         }},
        {"parameter past its default values", [](ControllerConstant& c) { c.m_Values->m_ValueArray[0].m_Index = 5; }},
    };
    for (Case& k : cases)
    {
        // A new controller for each case, because the damaged constant lives in the controller's
        // allocator.
        AnimatorController* controller = NewController("Hero");
        ControllerConstant* constant = TwoStateController(controller->GetConstantAllocator());
        k.damage(*constant);
        // Opened just before the call, so the line it finds was logged by this refusal or by what
        // follows it.
        LogCapture log;
        EXPECT_FALSE(controller->SetController(constant, ListOf({NewClip("a"), NewClip("b")}), {})) << k.what;
        EXPECT_TRUE(log.Contains("AnimatorController 'Hero'")) << k.what;
        // A refusal leaves nothing behind: neither the constant nor a set that could be played.
        EXPECT_EQ(nullptr, controller->GetControllerConstant()) << k.what;
        EXPECT_EQ(nullptr, controller->GetAnimationSetBindings()) << k.what;
    }

    // The stored path: a stream cut short reads as no constant, logged.
    AnimatorController* hero = TwoStates({NewClip("a"), NewClip("b")});
    std::vector<uint8_t> bytes = Write(*hero);
    // Half the stream is enough to hold the name but not the constant.
    bytes.resize(bytes.size() / 2);
    AnimatorController* damaged = NewController("Cut");
    LogCapture log;
    // The target was called "Cut", but the log is expected to say 'Hero', since the name had been
    // read from the stream by then.
    EXPECT_FALSE(Read(*damaged, bytes));
    EXPECT_TRUE(log.Contains("AnimatorController 'Hero'")) << "the name read before the damage";
    EXPECT_EQ(nullptr, damaged->GetControllerConstant());
}

// The set is made once after loading; a clip that changes (and frees its
// animator constant) makes the controller drop it at once, tell its users,
// and make it again from the clips as they are now.
TEST_F(AnimatorControllerTest, ClipChangesRebuildTheSetAndReachTheUsers)
{
    AnimationClip* idle = NewClip("Idle");
    AnimationClip* walk = NewClip("Walk");
    // Three floats for one position curve. Both clips animate the same path, so they differ only
    // in their slots.
    GiveMuscleClip(*idle, 3, {}, {TransformCurve(7, 1)});
    GiveMuscleClip(*walk, 3, {}, {TransformCurve(7, 1)});
    AnimatorController* hero = TwoStates({idle, walk});
    AnimationSetBindings* set = hero->GetAnimationSetBindings();
    ASSERT_NE(nullptr, set);
    // The pointer is compared, so a set that was rebuilt with equal contents would fail as well.
    hero->PostLoad(0);
    EXPECT_EQ(set, hero->GetAnimationSetBindings()) << "a second post-load changes nothing";
    // Layer 0, slot 1: Walk is the second clip in the list. The slot points straight at the clip's
    // constant and holds no copy, which is why a modified clip must make the set go.
    EXPECT_EQ(walk->GetMuscleClip(), set->animationSet->m_LayerClipArray[0][1].m_Clip);

    auto* overrides = static_cast<AnimatorOverrideController*>(CreateObjectFromClassID(
        AnimatorOverrideController::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
    overrides->Reset();
    overrides->PostLoad(4);
    // The override controller keeps its own set, built on top of hero; asking twice must return
    // the same one.
    overrides->SetController(PPtr<RuntimeAnimatorController>(hero));
    AnimationSetBindings* overrideSet = overrides->GetAnimationSetBindings();
    ASSERT_NE(nullptr, overrideSet);
    EXPECT_EQ(overrideSet, overrides->GetAnimationSetBindings());

    // From here on the pointers set and overrideSet must not be used, as the sets they refer to
    // are dropped. The new sets are checked by content and not by address, since a new allocation
    // may land where the old one was.
    walk->ClipWasModified(true);
    AnimationSetBindings* rebuilt = hero->GetAnimationSetBindings();
    ASSERT_NE(nullptr, rebuilt);
    // Walk's constant was freed and not made again, so its slot is empty while Idle's still points
    // at its own.
    EXPECT_EQ(nullptr, rebuilt->animationSet->m_LayerClipArray[0][1].m_Clip) << "the dropped constant is not kept";
    EXPECT_EQ(idle->GetMuscleClip(), rebuilt->animationSet->m_LayerClipArray[0][0].m_Clip);
    AnimationSetBindings* overrideRebuilt = overrides->GetAnimationSetBindings();
    ASSERT_NE(nullptr, overrideRebuilt);
    EXPECT_EQ(nullptr, overrideRebuilt->animationSet->m_LayerClipArray[0][1].m_Clip)
        << "the override controller heard of the change through its base";

    // An edited controller tells its users too: the override controller
    // builds from the new constant.
    ASSERT_TRUE(
        hero->SetController(TwoStateController(hero->GetConstantAllocator(), {5, 6, 7}), ListOf({idle, walk}), {}));
    AnimationSetBindings* edited = overrides->GetAnimationSetBindings();
    ASSERT_NE(nullptr, edited);
    // The slots are counted from the three clip IDs and not from the two clips, so the last slot
    // exists but is empty.
    EXPECT_EQ(3u, edited->animationSet->m_LayerClipCountArray[0]);
    EXPECT_EQ(nullptr, edited->animationSet->m_LayerClipArray[0][2].m_Clip) << "two clips for three slots";
}

// Result codes and their reports: a parameter passed by name is named, one
// passed by hash is "Hash <n>"; bool operations take triggers too, the
// wrong type and a curve-driven parameter are refused without a write.
TEST_F(AnimatorControllerTest, ParameterCodesAndTheirMessages)
{
    using namespace kinvora;
    struct Row
    {
        int code;
        const char* name;
        const char* message;
    } rows[] = {
        {kParameterDone, "Speed", ""},
        {kParameterTypeMismatch, "Speed", "Parameter type 'Speed' does not match."},
        {kParameterDoesNotExist, "Hash 123", "Parameter 'Hash 123' does not exist."},
        {kParameterAnimatorNotInitialized, "Speed", "Animator has not been initialized."},
        {kParameterControlledByCurve, "Hash -5", "Parameter 'Hash -5' is controlled by a curve."},
        {kParameterInPlayback, "Speed", ""},
    };
    // Success and playback give an empty message. For the other codes the text depends on both the
    // code and the name.
    for (const Row& row : rows)
        EXPECT_EQ(row.message, ParameterResultMessage(row.code, row.name)) << row.code;
    // The hash is printed as a signed number, so negative ones keep their sign.
    EXPECT_EQ("Hash 123", ParameterHashName(123));
    EXPECT_EQ("Hash -5", ParameterHashName(-5));

    memory::ChainedAllocator a(4096);
    ControllerConstant* constant = TwoStateController(a);
    // A working copy with the layout of the parameters, filled from the defaults, so that writes
    // do not reach the constant.
    ValueArray* values = CreateValueArray(constant->m_Values.Get(), a);
    ValueArrayCopy(*constant->m_DefaultValues.Get(), *values);
    // The last member is the clip set. While it is null no parameter counts as driven by a curve.
    ControllerParameterAccess access{constant->m_Values.Get(), values, nullptr};
    float f = 0;
    bool b = true;
    // Starts at 7 so that the 0 after the mismatch below shows that the failed read did write its
    // output.
    int32_t i = 7;
    EXPECT_EQ(kParameterDone, GetFloatParameter(access, StringToHash("Speed"), f));
    EXPECT_FLOAT_EQ(1.5f, f);
    // "Jump" is a trigger, and the bool calls accept it; the integer call on it further down does
    // not.
    EXPECT_EQ(kParameterDone, SetBoolParameter(access, StringToHash("Jump"), true));
    EXPECT_EQ(kParameterDone, GetBoolParameter(access, StringToHash("Jump"), b));
    EXPECT_TRUE(b);
    EXPECT_EQ(kParameterTypeMismatch, SetIntegerParameter(access, StringToHash("Speed"), 3));
    EXPECT_EQ(kParameterTypeMismatch, GetIntegerParameter(access, StringToHash("Jump"), i));
    EXPECT_EQ(0, i) << "a failed read gives 0";
    EXPECT_EQ(kParameterDoesNotExist, SetFloatParameter(access, 123, 1));
    // The same hash as in the line before, but the access has no values at all, and that is
    // reported before the missing parameter.
    EXPECT_EQ(kParameterAnimatorNotInitialized, SetFloatParameter(ControllerParameterAccess{}, 123, 1));

    ControllerClipSet* set = CreateControllerClipSet(*constant, a);
    // The entry for clip value 0 names the parameter it feeds, here parameter 0. That alone turns
    // writes to "Speed" away.
    set->m_ValueIndexArray[0] = 0; // a clip curve drives "Speed"
    access.clipSet = set;
    EXPECT_EQ(kParameterControlledByCurve, SetFloatParameter(access, StringToHash("Speed"), 9));
    EXPECT_EQ(kParameterControlledByCurve, ParameterCurveControl(access, StringToHash("Speed")));
    // "Jump" is not fed by a curve, so it stays writable with the same clip set in place.
    EXPECT_EQ(kParameterDone, ParameterCurveControl(access, StringToHash("Jump")));
    // Reading a driven parameter is allowed. It still gives 1.5 and not the refused 9.
    EXPECT_EQ(kParameterDone, GetFloatParameter(access, StringToHash("Speed"), f));
    EXPECT_FLOAT_EQ(1.5f, f) << "the refused write changed nothing";
}
// Data stored under the constants' old member names is carried into the
// current ones: the layers stored as "m_HumanLayerArray", a state's path
// hash as "m_ID".
TEST_F(AnimatorControllerTest, OldMemberNamesAreReadIntoTheCurrentOnes)
{
    AnimatorController* hero = TwoStates({NewClip("Idle"), NewClip("Walk")});
    const std::vector<uint8_t> bytes = Write(*hero);
    std::unique_ptr<TypeTree> current(Describe(*hero));
    // Two trees of the same object: only names are changed in this one, so the same bytes fit
    // both.
    std::unique_ptr<TypeTree> old(Describe(*hero));
    const char* renamed[][2] = {
        {"m_Controller.m_LayerArray", "m_HumanLayerArray"},
        {"m_Controller.m_StateMachineArray.Array.data.data.m_StateConstantArray.Array.data.data.m_PathID", "m_ID"},
    };
    for (auto& r : renamed)
    {
        // The search returns a const node, but the tree belongs to this test and is not const, so
        // it may be changed. Neither path runs through the other's renamed node, so the order of
        // the two renames does not matter.
        TypeTree* node = const_cast<TypeTree*>(FindTypeTreeNode(*old, r[0]));
        ASSERT_NE(nullptr, node) << r[0];
        node->m_Name = r[1];
    }
    TypeTreeValue stored, converted;
    size_t position = 0;
    ASSERT_TRUE(ReadTypeTreeValue(*old, bytes.data(), bytes.size(), position, stored));
    // The target starts with default values. A member whose old name is not recognised would keep
    // its default, and the bytes would then differ.
    MakeDefaultTypeTreeValue(*current, converted);
    ConvertTypeTreeValue("AnimatorController", stored, converted);
    std::vector<uint8_t> again;
    WriteTypeTreeValue(converted, again);
    EXPECT_EQ(bytes, again) << "every layer and path hash arrived under its current name";
}
// A controller read from its stored form, with the animation set of its
// clips, runs in the evaluation core: the idle clip's script value and its
// curve on the "Speed" parameter arrive in the values and the parameter,
// and the trigger takes the layer to "Walk".
TEST_F(AnimatorControllerTest, StoredControllerAndItsSetRunInTheEvaluationCore)
{
    using namespace kinvora;
    const uint32_t weight = StringToHash("weight");
    AnimationClip* idle = NewClip("Idle");
    AnimationClip* walk = NewClip("Walk");
    // Idle drives both the script value and "Speed", while Walk has only the script value.
    GiveMuscleClip(*idle, 2, {}, {GenericCurve(114, weight), GenericCurve(95, StringToHash("Speed"))});
    GiveMuscleClip(*walk, 1, {}, {GenericCurve(114, weight)});
    std::vector<uint8_t> bytes = Write(*TwoStates({idle, walk}));
    AnimatorController* hero = NewController("Read");
    ASSERT_TRUE(Read(*hero, bytes));
    // The set is asked for after the post-load, which is the order a loaded controller goes
    // through.
    hero->PostLoad(0);
    const ControllerConstant* controller = hero->GetControllerConstant();
    AnimationSetBindings* set = hero->GetAnimationSetBindings();
    ASSERT_TRUE(controller && set);
    ControllerClipSet& clips = *set->animationSet;
    // The three curves of the two clips make two values, as the script value they share is counted
    // once.
    ASSERT_EQ(2u, clips.m_DynamicValuesConstant->m_Count);

    // Everything the evaluation needs comes from this one allocator, so it has to outlive the
    // frames below.
    memory::ChainedAllocator a(1 << 16);
    // An avatar without a skeleton or root motion bone: only generic values are animated here, no
    // poses.
    AvatarConstant* avatar = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), a);
    ValueArrayConstant* dynamicValues = clips.m_DynamicValuesConstant;
    ClipSetMemory* clipMemory = CreateClipSetMemory(clips, true, a);
    AvatarEvalInput* input = CreateAvatarEvalInput(avatar, a);
    // One entry, because the controller has one layer.
    input->m_GotoStateInfoArray = memory::ConstructArray<GotoStateInfo>(a, 1, 4);
    AvatarEvalMemory* evalMemory = CreateAvatarEvalMemory(avatar, a);
    AvatarEvalWorkspace* workspace = CreateAvatarEvalWorkspace(*avatar, a);
    AvatarEvalOutput* output = CreateAvatarEvalOutput(*avatar, true, a);
    output->m_DynamicValues = CreateValueArray(dynamicValues, a);
    // Memory and workspace are made from the same controller, avatar, clip set and value layout. A
    // different argument in one of the calls would give arrays that do not match each other.
    ControllerMemory* controllerMemory = CreateControllerMemory(*controller, *avatar, clips, dynamicValues, a);
    // The state machines and layers reach the controller's memory through this link, so it must be
    // set before the first frame.
    evalMemory->m_ControllerMemory.Set(controllerMemory);
    workspace->m_ControllerWorkspace = CreateControllerEvalWorkspace(*controller, *avatar, clips, dynamicValues, a);
    InitLeafDurations(*controller, clips, *controllerMemory);
    uint8_t rootMotion[1] = {0};
    // Filled by hand in place of a scene: there are no transforms to bind, and the values are read
    // straight from the output.
    ControllerBindingSet bindings;
    bindings.m_ValuesConstant = dynamicValues;
    bindings.m_DefaultValues = CreateValueArray(dynamicValues, a);
    bindings.m_LayerRootMotionArray = rootMotion;
    bindings.m_AvatarConstant = avatar;
    bindings.m_ControllerConstant = controller;
    bindings.m_ClipSet = &clips;
    // The state machines go first, because the layers evaluate the states and weights they have
    // just settled. The first-evaluation flag is cleared only after both have seen it.
    auto frame = [&](float dt)
    {
        input->m_DeltaTime = dt;
        EvaluateStateMachines(avatar, *input, output, *evalMemory, *workspace, controller);
        EvaluateControllerLayers(bindings, *input, *output, *evalMemory, *workspace, *clipMemory);
        evalMemory->m_FirstEval = false;
    };
    // References into live memory, so they show the state after each later frame without being
    // fetched again.
    const StateMachineMemory& machine = *controllerMemory->m_StateMachineMemory[0].Get();
    ValueArray& parameters = *controllerMemory->m_Values.Get();
    frame(0.25f);
    frame(0.25f);
    // The order of the values is not that of the clip's bindings: the script value was given first
    // but stands at index 1.
    const float sampled = output->m_DynamicValues->m_FloatValues[1]; // generic 1: the script value
    EXPECT_GT(sampled, 0.2f);
    EXPECT_LE(sampled, 1.0f);
    // The default of "Speed" is 1.5 and the sample is at most 1, so equality cannot come from the
    // default.
    EXPECT_FLOAT_EQ(sampled, parameters.m_FloatValues[0]) << "the Speed parameter follows its curve, not its default";
    EXPECT_EQ(0u, machine.m_CurrentStateIndex);

    parameters.m_BoolValues[0] = true; // the "Jump" trigger
    // Four frames of 0.1 add up to 0.4 seconds, enough for the transition to start and also to
    // end, which the last check needs.
    for (int i = 0; i < 4; ++i)
        frame(0.1f);
    EXPECT_EQ(1u, machine.m_CurrentStateIndex);
    EXPECT_FALSE(machine.m_InTransition);
}
} // namespace animator_controller_tests
