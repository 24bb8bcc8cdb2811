/*
 * Checks transition conditions and the frame-by-frame running of a state machine, including exit
 * times, goto requests, triggers, interruptions and allocation. Condition and Transition build
 * constant records, and Machine joins them with one-clip states, a parameter set and the memory,
 * workspace and output of one instance. Each Step evaluates one frame; the memory and the
 * parameter values carry over to the next, and tests write to them directly to set up a case.
 * State times are fractions of the clip, so 0.1 s moves a 2 s clip by 0.05. A transition's
 * duration is a fraction of the state it leaves, so 0.25 of 2 s lasts 0.5 s.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Kinvora/Crc32.h"
#include "Runtime/Kinvora/StateMachine.h"
#include "Tests/Kinvora/KinvoraTestSupport.h"

using namespace kinvora;

namespace
{
// Parameters: "Go" trigger, "Flag" bool, "Speed" float, "Count" int.
struct Parameters
{
    explicit Parameters(memory::Allocator& allocator)
    {
        // Slots are counted per type, with triggers and bools sharing one array: "Go" is bool 0,
        // "Flag" bool 1, "Speed" float 0 and "Count" int 0.
        const uint32_t types[] = {kTriggerType, kBoolType, kFloatType, kIntType};
        m_Constant = CreateValueArrayConstant(types, 4, allocator);
        const char* names[] = {"Go", "Flag", "Speed", "Count"};
        // Conditions find a parameter by this hash, so the names here must match those passed to
        // Condition.
        for (int i = 0; i < 4; ++i)
            m_Constant->m_ValueArray[i].m_ID = StringToHash(names[i]);
        m_Values = CreateValueArray(m_Constant, allocator);
    }
    ValueArrayConstant* m_Constant;
    ValueArray* m_Values;
};

// A null parameter stores event id 0; the exit-time conditions use that, as they test time rather
// than a value. The record comes from the caller's allocator and is not freed by the tests.
ConditionConstant* Condition(memory::Allocator& allocator, uint32_t mode, const char* parameter, float threshold,
                             float exitTime = 0)
{
    ConditionConstant* c = memory::Construct<ConditionConstant>(allocator, 4);
    c->m_ConditionMode = mode;
    c->m_EventID = parameter ? StringToHash(parameter) : 0;
    c->m_EventThreshold = threshold;
    c->m_ExitTime = exitTime;
    return c;
}

TransitionConstant* Transition(memory::Allocator& allocator, const std::vector<ConditionConstant*>& conditions,
                               uint32_t destination, float duration, float offset, bool atomic = false)
{
    TransitionConstant* t = memory::Construct<TransitionConstant>(allocator, 4);
    // With no conditions the array link is left unset; such a transition never fires.
    if (!conditions.empty())
    {
        // The links are set in their final array, since an OffsetPtr depends on the address it is
        // stored at.
        auto* links = memory::ConstructArray<OffsetPtr<ConditionConstant>>(allocator, uint32_t(conditions.size()), 4);
        for (size_t i = 0; i < conditions.size(); ++i)
            links[i].Set(conditions[i]);
        t->m_ConditionConstantArray.Set(links);
        t->m_ConditionConstantCount = uint32_t(conditions.size());
    }
    t->m_DestinationState = destination;
    t->m_TransitionDuration = duration;
    t->m_TransitionOffset = offset;
    t->m_Atomic = atomic;
    return t;
}

// A machine of one-clip states (clip i in state i), every clip lasting the
// seconds given; the memory, workspace and output of one instance.
struct Machine
{
    // Needs one entry in `own` for each clip, as both are indexed by state. State 0 is the
    // default, and each state's path hash is its name hash plus 1.
    Machine(memory::Allocator& allocator, const std::vector<float>& clipSeconds,
            const std::vector<std::vector<TransitionConstant*>>& own, const std::vector<TransitionConstant*>& any)
        : m_Allocator(allocator), m_Parameters(allocator)
    {
        std::vector<StateConstant*> states;
        for (size_t s = 0; s < clipSeconds.size(); ++s)
        {
            BlendTreeConstant* tree = CreateSingleClipBlendTree(uint32_t(s), allocator);
            const std::vector<TransitionConstant*>& t = own[s];
            const uint32_t name = StringToHash(("State" + std::to_string(s)).c_str());
            states.push_back(CreateStateConstant(t.data(), uint32_t(t.size()), 1, true, false, 0, &tree, 1, name,
                                                 name + 1, 0, true, allocator));
        }
        m_Constant = CreateStateMachineConstant(states.data(), uint32_t(states.size()), 0, any.data(),
                                                uint32_t(any.size()), 1, allocator);
        m_Memory = CreateStateMachineMemory(*m_Constant, allocator);
        m_Workspace = CreateStateMachineWorkspace(*m_Constant, 1, allocator);
        // The workspace does not get the parameter layout when it is created, so it has to be
        // linked before the first evaluation.
        m_Workspace->m_ValuesConstant = m_Parameters.m_Constant;
        m_Output = CreateStateMachineOutput(*m_Constant, 1, allocator);
        // Clip lengths are read from the blend tree memory. No clips are loaded in these tests, so
        // the seconds are written there by hand.
        for (size_t s = 0; s < clipSeconds.size(); ++s)
            GetStateBlendTreeMemory(*states[s], *m_Memory->m_StateMemoryArray[s].Get(), 0)->m_NodeDurationArray[0] =
                clipSeconds[s];
        m_Input.m_Values = m_Parameters.m_Values;
        // The input points to this object's own m_Timing and m_Goto, so a copied Machine would
        // still refer to the original's members.
        m_Input.m_MotionSetTimingWeightArray = m_Timing;
        m_Input.m_GotoStateInfo = &m_Goto;
    }
    // Only the time step changes here. A goto request or parameter value set by a test before the
    // call is seen in this frame.
    void Step(float deltaTime)
    {
        m_Input.m_DeltaTime = deltaTime;
        EvaluateStateMachine(*m_Constant, m_Input, *m_Output, *m_Memory, *m_Workspace);
    }
    memory::Allocator& m_Allocator;
    Parameters m_Parameters;
    StateMachineConstant* m_Constant;
    StateMachineMemory* m_Memory;
    StateMachineWorkspace* m_Workspace;
    StateMachineOutput* m_Output;
    StateMachineInput m_Input;
    GotoStateInfo m_Goto;
    float m_Timing[1] = {1};
};
} // namespace

TEST(KinvoraStateMachine, ConditionTable)
{
    memory::ChainedAllocator allocator(1 << 14);
    Parameters p(allocator);
    p.m_Values->m_BoolValues[1] = true;
    p.m_Values->m_FloatValues[0] = 0.5f;
    p.m_Values->m_IntValues[0] = 3;
    // t0 and t1 are the state times before and after the frame. An exit time up to 1 repeats in
    // later cycles: 0.8 is crossed at 1.8 between 1.7 and 2.1, leaving 0.3. One above 1 counts
    // from the start, so 2.5 fires at 2.5 but not at 3.5. The bool row uses a threshold of -1,
    // which either bool value would pass if it were compared as a number.
    struct Row
    {
        const char* what;
        ConditionConstant* condition;
        float t0, t1;
        bool holds;
        float overflow;
    } rows[] = {
        {"If true", Condition(allocator, If, "Flag", 0), 0, 0, true, 0},
        {"IfNot true", Condition(allocator, IfNot, "Flag", 0), 0, 0, false, 0},
        {"Greater float", Condition(allocator, Greater, "Speed", 0.4f), 0, 0, true, 0},
        {"Less float", Condition(allocator, Less, "Speed", 0.4f), 0, 0, false, 0},
        {"Greater int", Condition(allocator, Greater, "Count", 2.5f), 0, 0, true, 0},
        {"Greater bool: other types fail", Condition(allocator, Greater, "Flag", -1), 0, 0, false, 0},
        {"Equals", Condition(allocator, Equals, "Count", 3), 0, 0, true, 0},
        {"NotEqual", Condition(allocator, NotEqual, "Count", 3), 0, 0, false, 0},
        {"missing parameter", Condition(allocator, If, "Nothing", 0), 0, 0, false, 0},
        {"mode 0", Condition(allocator, 0, "Flag", 0), 0, 0, false, 0},
        {"mode 8", Condition(allocator, 8, "Flag", 0), 0, 0, false, 0},
        {"exit 0.8 wrapped", Condition(allocator, ExitTime, nullptr, 0, 0.8f), 1.7f, 2.1f, true, 0.3f},
        {"exit 1.0 at a boundary", Condition(allocator, ExitTime, nullptr, 0, 1.0f), 2.9f, 3.05f, true, 0.05f},
        {"exit 0 after the first cycle", Condition(allocator, ExitTime, nullptr, 0, 0), 0.95f, 1.1f, true, 0.1f},
        {"exit 2.5 crossed", Condition(allocator, ExitTime, nullptr, 0, 2.5f), 2.45f, 2.55f, true, 0.05f},
        {"exit 2.5 not again", Condition(allocator, ExitTime, nullptr, 0, 2.5f), 3.45f, 3.55f, false, 0},
    };
    for (const Row& row : rows)
    {
        TransitionConstant* t = Transition(allocator, {row.condition}, 0, 0.5f, 0.25f);
        // The current time is passed before the previous one, the reverse of their order in the
        // row.
        const TransitionResult r = EvaluateTransition(*t, p.m_Constant, *p.m_Values, row.t1, row.t0);
        EXPECT_EQ(row.holds, r.m_DoTransition) << row.what;
        if (row.holds && row.condition->m_ConditionMode == ExitTime)
        {
            EXPECT_NEAR(row.overflow, r.m_ExitTimeOverflow, 1e-5f) << row.what;
            // The overflow is turned into a fraction of the 0.5 duration, so 0.3 past the exit
            // time starts the transition at 0.6.
            EXPECT_NEAR(row.overflow / 0.5f, r.m_TransitionStartTime, 1e-5f) << row.what;
        }
    }
    EXPECT_FALSE(EvaluateTransition(*Transition(allocator, {}, 0, 0, 0), p.m_Constant, *p.m_Values, 1, 0).m_DoTransition)
        << "no condition never fires";
    // A stored parameter index past its slots reads as a failing condition.
    p.m_Constant->m_ValueArray[1].m_Index = 40;
    // IfNot is the telling mode: if an unreadable slot were taken as false, this condition would
    // hold and the transition would fire.
    EXPECT_FALSE(EvaluateTransition(*Transition(allocator, {Condition(allocator, IfNot, "Flag", 0)}, 0, 0, 0),
                                    p.m_Constant, *p.m_Values, 0, 0)
                     .m_DoTransition);
}

TEST(KinvoraStateMachine, ExitTimeTransitionFrameByFrame)
{
    memory::ChainedAllocator allocator(1 << 16);
    TransitionConstant* exit =
        Transition(allocator, {Condition(allocator, ExitTime, nullptr, 0, 0.9f)}, 1, 0.25f, 0.1f);
    // Each step adds 0.05, so the exit time of 0.9 is reached in the eighteenth. The transition
    // then lasts 0.5 s, or five steps of 0.2.
    Machine m(allocator, {2, 2}, {{exit}, {}}, {});
    ASSERT_TRUE(StateMachineIsValid(*m.m_Constant));
    int fired = -1;
    std::vector<float> factors;
    // The limit of 30 frames leaves room for the six samples, which end in frame 22 when counted
    // from 0, and stops the loop if the transition never fires.
    for (int frame = 0; frame < 30 && factors.size() < 6; ++frame)
    {
        m.Step(0.1f);
        if (fired < 0 && m.m_Memory->m_InTransition)
        {
            fired = frame;
            EXPECT_NEAR(0.9f, m.m_Output->m_Left.m_StateTime, 1e-4f);
            EXPECT_NEAR(0.1f, m.m_Output->m_Right.m_StateTime, 1e-4f) << "the next state starts at the offset";
        }
        // Sampling starts in the firing frame itself, where the factor is still 0. A -1 marks a
        // frame that is no longer in transition.
        if (fired >= 0)
            factors.push_back(m.m_Memory->m_InTransition ? m.m_Output->m_BlendFactor : -1);
    }
    ASSERT_EQ(6u, factors.size());
    const float expected[] = {0, 0.2f, 0.4f, 0.6f, 0.8f, -1};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(expected[i], factors[i], 1e-4f) << "frame " << i << " after firing";
    EXPECT_EQ(1u, m.m_Memory->m_CurrentStateIndex) << "completed in the fifth frame after firing";
    // With the transition finished, the left output belongs to the new current state rather than
    // to the one it left.
    EXPECT_EQ(1u, m.m_Output->m_Left.m_MotionOutputArray[0].m_LeafIndexArray[0]) << "state 1's leaf";
}

TEST(KinvoraStateMachine, ExitTimeOverflowCarriesIntoTheNextState)
{
    memory::ChainedAllocator allocator(1 << 16);
    TransitionConstant* exit =
        Transition(allocator, {Condition(allocator, ExitTime, nullptr, 0, 0.88f)}, 1, 0.25f, 0.1f);
    // The clips differ in length so that the carried time has to be converted: 0.02 of a 2 s state
    // is 0.04 s, which is 0.01 of a 4 s one.
    Machine m(allocator, {2, 4}, {{exit}, {}}, {});
    // Starting at 0.85 puts the exit time inside one step: the frame ends at 0.9, which is 0.02
    // past 0.88, and 0.02 / 0.25 = 0.08 of the transition is already over.
    m.m_Memory->m_StateMemoryArray[0]->m_PreviousTime = 0.85f;
    m.Step(0.1f); // 0.85 -> 0.9
    ASSERT_TRUE(m.m_Memory->m_InTransition);
    EXPECT_NEAR(0.08f, m.m_Memory->m_TransitionTime, 1e-4f);
    EXPECT_NEAR(0.11f, m.m_Output->m_Right.m_StateTime, 1e-4f) << "0.1 + 0.02 x 2 s / 4 s";
}

TEST(KinvoraStateMachine, GotoCrossFade)
{
    memory::ChainedAllocator allocator(1 << 16);
    Machine m(allocator, {2, 2}, {{}, {}}, {});
    m.Step(0.1f);
    // The 0.1 is the blend factor to start from. The 0.2 is the duration, so the next step adds
    // 0.05 / 0.2 = 0.25 and reaches 0.35.
    m.m_Goto = {StringToHash("State1"), 0.3f, 0.2f, 0.1f, 0};
    // Filling in m_Goto is not enough: this flag in the memory marks the request as active.
    m.m_Memory->m_ActiveGotoState = true;
    m.Step(0.1f);
    ASSERT_TRUE(m.m_Memory->m_InTransition);
    EXPECT_EQ(uint32_t(kGotoTransitionId), m.m_Memory->m_TransitionId);
    EXPECT_NEAR(0.1f, m.m_Output->m_BlendFactor, 1e-6f);
    // The target state is also advanced in the frame that starts the fade, while the blend factor
    // stays at its starting value until the next one.
    EXPECT_NEAR(0.45f, m.m_Output->m_Right.m_StateTime, 1e-5f) << "0.4 plus its own step";
    m.Step(0.1f);
    EXPECT_NEAR(0.35f, m.m_Output->m_BlendFactor, 1e-5f);

    // A hash that names no state stays pending and changes nothing.
    Machine idle(allocator, {2, 2}, {{}, {}}, {});
    idle.m_Goto = {12345, 0, 0, 0, 0};
    idle.m_Memory->m_ActiveGotoState = true;
    idle.Step(0.1f);
    EXPECT_FALSE(idle.m_Memory->m_InTransition);
    // The request is not dropped, so a caller that sends an unknown hash has to clear the flag
    // itself.
    EXPECT_TRUE(idle.m_Memory->m_ActiveGotoState);
}

TEST(KinvoraStateMachine, TriggersPrioritiesAndInterruptions)
{
    memory::ChainedAllocator allocator(1 << 16);
    // A zero-duration trigger transition starts at 0 and completes in the
    // next frame, and clears its trigger then.
    TransitionConstant* go = Transition(allocator, {Condition(allocator, If, "Go", 0)}, 1, 0, 0);
    Machine m(allocator, {2, 2}, {{go}, {}}, {});
    m.m_Parameters.m_Values->m_BoolValues[0] = true;
    m.Step(0.1f);
    EXPECT_TRUE(m.m_Memory->m_InTransition);
    // A zero duration still takes two frames: the first shows only the old state, and the second
    // makes the new one current.
    EXPECT_EQ(0, m.m_Output->m_BlendFactor);
    EXPECT_TRUE(m.m_Parameters.m_Values->m_BoolValues[0]) << "fired this frame: not cleared";
    m.Step(0.1f);
    EXPECT_FALSE(m.m_Memory->m_InTransition);
    EXPECT_EQ(1u, m.m_Memory->m_CurrentStateIndex);
    EXPECT_FALSE(m.m_Parameters.m_Values->m_BoolValues[0]) << "cleared on completion";

    // Any-state transitions win over own ones, lower index first.
    TransitionConstant* own = Transition(allocator, {Condition(allocator, If, "Flag", 0)}, 1, 0.5f, 0);
    TransitionConstant* anyA = Transition(allocator, {Condition(allocator, If, "Flag", 0)}, 2, 0.5f, 0);
    TransitionConstant* anyB = Transition(allocator, {Condition(allocator, If, "Flag", 0)}, 1, 0.5f, 0);
    // One flag satisfies all three transitions, and the two any-state ones lead to different
    // states, so a next state of 2 can only mean anyA.
    Machine priority(allocator, {2, 2, 2}, {{own}, {}, {}}, {anyA, anyB});
    priority.m_Parameters.m_Values->m_BoolValues[1] = true;
    priority.Step(0.1f);
    EXPECT_EQ(2u, priority.m_Memory->m_NextStateIndex);
    // Any-state ids are this base plus the index, which keeps them apart from a state's own
    // transitions, whose id is the plain index.
    EXPECT_EQ(uint32_t(kAnyStateTransitionBase), priority.m_Memory->m_TransitionId);

    // While own transition 1 runs only own transition 0 (and any-state ones)
    // may interrupt it; an atomic one ignores them all.
    for (bool atomic : {false, true})
    {
        TransitionConstant* first =
            Transition(allocator, {Condition(allocator, If, "Flag", 0)}, 2, 0.5f, 0);
        TransitionConstant* second =
            Transition(allocator, {Condition(allocator, Greater, "Speed", 0.5f)}, 1, 1.0f, 0, atomic);
        // "Flag" is still false in the first step, so only the second transition can start. It
        // lasts 2 s, so it is still running when the flag is raised.
        Machine run(allocator, {2, 2, 2}, {{first, second}, {}, {}}, {});
        run.m_Parameters.m_Values->m_FloatValues[0] = 1;
        run.Step(0.1f);
        ASSERT_EQ(1u, run.m_Memory->m_TransitionId);
        run.m_Parameters.m_Values->m_BoolValues[1] = true;
        run.Step(0.1f);
        EXPECT_EQ(atomic ? 1u : 0u, run.m_Memory->m_TransitionId) << atomic;
        // The non-atomic run switches to transition 0 and is marked as interrupted; the atomic one
        // keeps id 1 although transition 0's condition now holds.
        EXPECT_EQ(!atomic, run.m_Memory->m_InInterruptedTransition) << atomic;
    }
}

TEST(KinvoraStateMachine, QueriesAndEmptyMachines)
{
    memory::ChainedAllocator allocator(1 << 16);
    Machine m(allocator, {2, 2}, {{}, {}}, {});
    // One lookup serves both the name hash and the path hash, and gives -1 when neither matches.
    EXPECT_EQ(1, FindStateIndex(*m.m_Constant, StringToHash("State1")));
    EXPECT_EQ(1, FindStateIndex(*m.m_Constant, StringToHash("State1") + 1)) << "the path hash";
    EXPECT_EQ(-1, FindStateIndex(*m.m_Constant, 99));
    // A goto has no constant record behind it, so its id gives null, just like an index past the
    // state's transitions.
    EXPECT_EQ(nullptr, GetTransitionConstant(*m.m_Constant, *m.m_Constant->m_StateConstantArray[0], kGotoTransitionId));
    EXPECT_EQ(nullptr, GetTransitionConstant(*m.m_Constant, *m.m_Constant->m_StateConstantArray[0], 3));

    StateMachineConstant* empty = CreateStateMachineConstant(nullptr, 0, 0, nullptr, 0, 1, allocator);
    StateMachineMemory* memory = CreateStateMachineMemory(*empty, allocator);
    StateMachineWorkspace* workspace = CreateStateMachineWorkspace(*empty, 1, allocator);
    StateMachineOutput* output = CreateStateMachineOutput(*empty, 1, allocator);
    // A nonzero value put in beforehand, so the zero checked below must have been written by the
    // evaluation.
    memory->m_MotionSetAutoWeightArray[0] = 5;
    // The input has no parameter values and the workspace no layout: a machine with no states is
    // evaluated without them.
    StateMachineInput input;
    EvaluateStateMachine(*empty, input, *output, *memory, *workspace);
    EXPECT_EQ(0, memory->m_MotionSetAutoWeightArray[0]);
    EXPECT_EQ(0u, output->m_Left.m_MotionOutputArray[0].m_Count);

    // Stored indices are checked once.
    m.m_Constant->m_StateConstantArray[1]->m_BlendTreeConstantIndexArray[0] = 3;
    // The state has one blend tree, so 3 is out of range. It is set back afterwards so that the
    // next check fails for its own reason.
    EXPECT_FALSE(StateMachineIsValid(*m.m_Constant));
    m.m_Constant->m_StateConstantArray[1]->m_BlendTreeConstantIndexArray[0] = 0;
    // Two states allow indices 0 and 1, so a default equal to the count is already out of range.
    m.m_Constant->m_DefaultState = 2;
    EXPECT_FALSE(StateMachineIsValid(*m.m_Constant));
    m.m_Constant->m_DefaultState = 0;
    // Its destination, state 7, does not exist in the one-state machine below.
    TransitionConstant* away = Transition(allocator, {Condition(allocator, If, "Go", 0)}, 7, 0, 0);
    Machine bad(allocator, {2}, {{away}}, {});
    EXPECT_FALSE(StateMachineIsValid(*bad.m_Constant));
}

TEST(KinvoraStateMachine, EvaluationAllocatesNothingOverAHundredFrames)
{
    CountingKinvoraAllocator counting;
    memory::ChainedAllocator constants(1 << 16);
    TransitionConstant* exit =
        Transition(constants, {Condition(constants, ExitTime, nullptr, 0, 0.9f)}, 1, 0.25f, 0.1f);
    TransitionConstant* back =
        Transition(constants, {Condition(constants, ExitTime, nullptr, 0, 0.5f)}, 0, 0.25f, 0);
    // Two exit-time transitions form a loop between the states, so the run keeps entering new
    // transitions without any parameter changes.
    Machine m(constants, {2, 1}, {{exit}, {back}}, {});
    // The instance records on the counting heap.
    StateMachineMemory* memory = CreateStateMachineMemory(*m.m_Constant, counting);
    StateMachineWorkspace* workspace = CreateStateMachineWorkspace(*m.m_Constant, 1, counting);
    workspace->m_ValuesConstant = m.m_Parameters.m_Constant;
    StateMachineOutput* output = CreateStateMachineOutput(*m.m_Constant, 1, counting);
    // The new memory does not have the lengths that Machine wrote into its own, so they are set
    // again, here to 2 s for both states.
    for (uint32_t s = 0; s < 2; ++s)
        GetStateBlendTreeMemory(*m.m_Constant->m_StateConstantArray[s], *memory->m_StateMemoryArray[s], 0)
            ->m_NodeDurationArray[0] = 2;
    // Read after the records are created, so a higher count later could only come from the
    // evaluated frames.
    const int before = counting.m_Allocations;
    int transitions = 0;
    m.m_Input.m_DeltaTime = 0.1f;
    for (int frame = 0; frame < 100; ++frame)
    {
        EvaluateStateMachine(*m.m_Constant, m.m_Input, *output, *memory, *workspace);
        // Counts frames spent in a transition, not the number of transitions.
        transitions += memory->m_InTransition ? 1 : 0;
    }
    EXPECT_EQ(before, counting.m_Allocations);
    // Without this, the allocation check could pass on a run that never left the default state.
    EXPECT_GT(transitions, 0) << "the frames ran transitions";
    DestroyStateMachineOutput(output, counting);
    DestroyStateMachineWorkspace(workspace, counting);
    DestroyStateMachineMemory(memory, counting);
    // The three destroy calls must give back everything that the create calls took from the
    // counting allocator.
    EXPECT_EQ(0, counting.m_Live);
}
