#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Kinvora/AnimationSet.h"
#include "Runtime/Kinvora/AnimatorController.h"
#include "Runtime/Kinvora/StateMachine.h"
#include "Tests/Animation/AnimationTestSupport.h"
#include "Tests/Animation/ControllerFixture.h"

namespace stored_controller_mutation_tests
{
using namespace controller_fixture;

class StoredControllerMutationTest : public AnimationTest
{
protected:
    AnimatorController* NewController(const char* name)
    {
        auto* controller = static_cast<AnimatorController*>(
            CreateObjectFromClassID(AnimatorController::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
        controller->Reset();
        controller->SetName(name);
        return controller;
    }

    // Each state machine of an accepted constant runs a few frames, with a
    // trigger set so that transitions are taken.
    static void RunMachines(const ControllerConstant& constant, uint32_t maxLeaves)
    {
        memory::ChainedAllocator a(1 << 14);
        const ValueArrayConstant* parameters = constant.m_Values.Get();
        ValueArray* values = parameters ? CreateValueArray(parameters, a) : nullptr;
        if (values)
            for (uint32_t i = 0; i < values->m_BoolCount; ++i)
                values->m_BoolValues[i] = true;
        for (uint32_t m = 0; m < constant.m_StateMachineCount; ++m)
        {
            const StateMachineConstant& machine = *constant.m_StateMachineArray[m].Get();
            if (machine.m_StateConstantCount == 0)
                continue;
            StateMachineMemory* memory = CreateStateMachineMemory(machine, a);
            StateMachineWorkspace* workspace = CreateStateMachineWorkspace(machine, maxLeaves, a);
            StateMachineOutput* output = CreateStateMachineOutput(machine, maxLeaves, a);
            ASSERT_TRUE(memory && workspace && output);
            workspace->m_ValuesConstant = parameters;
            std::vector<float> timing(machine.m_MotionSetCount + 1, 1.0f);
            GotoStateInfo go;
            StateMachineInput input;
            input.m_Values = values;
            input.m_MotionSetTimingWeightArray = timing.data();
            input.m_GotoStateInfo = &go;
            for (float dt : {0.0f, 0.1f, 0.5f, 2.0f})
            {
                input.m_DeltaTime = dt;
                EvaluateStateMachine(machine, input, *output, *memory, *workspace);
            }
        }
    }
};

// A stored controller with a cross-fade, a blend tree of two leaves, a
// skeleton mask and names, damaged at a fixed seed (cut short, bytes and
// whole words replaced): every copy either is refused or reads a constant
// whose clip layout and state machines run without reading out of range.
TEST_F(StoredControllerMutationTest, DamagedStreamsAreRefusedOrPlayable)
{
    srandom(20261217);
    std::vector<AnimationClip*> clips;
    AnimationClipList list;
    for (int i = 0; i < 3; ++i)
    {
        clips.push_back(NewClip("clip"));
        GiveMuscleClip(*clips.back(), 3, {0, 0, 0, 1}, {TransformCurve(uint32_t(10 + i), 1), TransformCurve(7, 2)});
        list.push_back(PPtr<AnimationClip>(clips.back()));
    }
    AnimatorController* source = NewController("Source");
    ASSERT_TRUE(source->SetController(TwoStateController(source->GetConstantAllocator(), {1, 2, 3}, {10, 12}), list,
                                      {{StringToHash("Base Layer"), "Base Layer"}, {StringToHash("Idle"), "Idle"}}));
    std::vector<uint8_t> bytes = Write(*source);
    {
        AnimatorController* whole = NewController("Whole");
        ASSERT_TRUE(Read(*whole, bytes));
        whole->PostLoad(0);
        ASSERT_NE(nullptr, whole->GetAnimationSetBindings());
        EXPECT_EQ(3u, whole->GetAnimationSetBindings()->animatedTransformCount) << "the shared rotation is constant";
    }

    const std::vector<std::vector<uint8_t>> damaged =
        DamagedCopies(bytes, 5, 800, {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 2u, 3u, 7u, 1000000u, 0});

    int accepted = 0, refused = 0;
    LogCapture log; // every refusal is logged
    for (const std::vector<uint8_t>& copy : damaged)
    {
        AnimatorController* read = NewController("Read");
        Read(*read, copy);
        ControllerConstant* constant = read->GetControllerConstant();
        if (!constant)
            ++refused;
        else
        {
            ++accepted;
            EXPECT_TRUE(AnimatorController::ConstantIsPlayable(*constant));
            read->PostLoad(0);
            const AnimationSetBindings* set = read->GetAnimationSetBindings();
            ASSERT_NE(nullptr, set);
            RunMachines(*constant, set->animationSet->m_MaxActiveClipCount);
        }
        DeleteObject(read);
    }
    EXPECT_TRUE(log.Contains("AnimatorController 'Source': its stored controller is damaged"));
    // Damage is caught often, not always (a changed float is still a controller).
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}
} // namespace stored_controller_mutation_tests
