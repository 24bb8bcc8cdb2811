#pragma once

#include <cstdint>

#include "Runtime/Kinvora/BlendTree.h"
#include "Runtime/Kinvora/KinvoraMemory.h"
#include "Runtime/Kinvora/ValueArray.h"

// A layer's state machine: read-only constants (states, transitions,
// conditions), the memory kept from frame to frame, the scratch workspace
// and the output handed to blending. Each frame advances the current state,
// tests transitions, runs a transition or a requested cross-fade and lists
// per motion set which leaf clips play with which weights.
namespace kinvora
{
enum ConditionMode
{
    If = 1,
    IfNot = 2,
    Greater = 3,
    Less = 4,
    ExitTime = 5,
    Equals = 6,
    NotEqual = 7
};

// Transition ids: own transitions below 20000, any-state transitions from
// 20000, a requested cross-fade 30000.
enum
{
    kAnyStateTransitionBase = 20000,
    kGotoTransitionId = 30000
};

struct ConditionConstant
{
    uint32_t m_ConditionMode = If;
    uint32_t m_EventID = 0;
    float m_EventThreshold = 0;
    float m_ExitTime = 0;
    static const char* TypeName() { return "ConditionConstant"; }
    template <class C> void Transfer(C& c)
    {
        c.Field(m_ConditionMode, "m_ConditionMode");
        c.Field(m_EventID, "m_EventID");
        c.Field(m_EventThreshold, "m_EventThreshold");
        c.Field(m_ExitTime, "m_ExitTime");
    }
};

struct TransitionConstant
{
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    uint32_t m_DestinationState = 0;
    uint32_t m_ID = 0;
    uint32_t m_UserID = 0;
    float m_TransitionDuration = 0;
    float m_TransitionOffset = 0;
    bool m_Atomic = true;
    static const char* TypeName() { return "TransitionConstant"; }
    template <class C> void Transfer(C& c)
    {
        c.Array(m_ConditionConstantCount, m_ConditionConstantArray, "m_ConditionConstantArray");
        c.Field(m_DestinationState, "m_DestinationState");
        c.Field(m_ID, "m_ID");
        c.Field(m_UserID, "m_UserID");
        c.Field(m_TransitionDuration, "m_TransitionDuration");
        c.Field(m_TransitionOffset, "m_TransitionOffset");
        c.Field(m_Atomic, "m_Atomic");
        c.AlignStream();
    }
};

struct LeafInfoConstant
{
    uint32_t m_IDCount = 0;
    OffsetPtr<uint32_t> m_IDArray;
    uint32_t m_IndexOffset = 0;
    static const char* TypeName() { return "LeafInfoConstant"; }
    template <class C> void Transfer(C& c)
    {
        c.Array(m_IDCount, m_IDArray, "m_IDArray");
        c.Field(m_IndexOffset, "m_IndexOffset");
    }
};

struct StateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    uint32_t m_BlendTreeConstantIndexCount = 0;
    OffsetPtr<int32_t> m_BlendTreeConstantIndexArray;
    uint32_t m_LeafInfoCount = 0;
    OffsetPtr<LeafInfoConstant> m_LeafInfoArray;
    uint32_t m_BlendTreeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_TagID = 0;
    float m_Speed = 1;
    float m_CycleOffset = 0;
    bool m_IKOnFeet = true;
    bool m_Loop = false;
    bool m_Mirror = false;
    // Each per-motion-set array keeps the size it was stored with; a state
    // whose two sizes differ is refused by the load check.
    static const char* TypeName() { return "StateConstant"; }
    template <class C> void Transfer(C& c)
    {
        c.Array(m_TransitionConstantCount, m_TransitionConstantArray, "m_TransitionConstantArray");
        c.Array(m_BlendTreeConstantIndexCount, m_BlendTreeConstantIndexArray, "m_BlendTreeConstantIndexArray");
        c.Array(m_LeafInfoCount, m_LeafInfoArray, "m_LeafInfoArray");
        c.Array(m_BlendTreeCount, m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
        c.Field(m_NameID, "m_NameID");
        c.Field(m_PathID, "m_PathID");
        c.Field(m_TagID, "m_TagID");
        c.Field(m_Speed, "m_Speed");
        c.Field(m_CycleOffset, "m_CycleOffset");
        c.Field(m_IKOnFeet, "m_IKOnFeet");
        c.Field(m_Loop, "m_Loop");
        c.Field(m_Mirror, "m_Mirror");
        c.AlignStream();
    }
};

struct StateMachineConstant
{
    uint32_t m_StateConstantCount = 0;
    OffsetPtr<OffsetPtr<StateConstant>> m_StateConstantArray;
    uint32_t m_AnyStateTransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    uint32_t m_DefaultState = 0;
    uint32_t m_MotionSetCount = 0;
    static const char* TypeName() { return "StateMachineConstant"; }
    template <class C> void Transfer(C& c)
    {
        c.Array(m_StateConstantCount, m_StateConstantArray, "m_StateConstantArray");
        c.Array(m_AnyStateTransitionConstantCount, m_AnyStateTransitionConstantArray,
                "m_AnyStateTransitionConstantArray");
        c.Field(m_DefaultState, "m_DefaultState");
        c.Field(m_MotionSetCount, "m_MotionSetCount");
    }
};

struct StateMemory
{
    uint32_t m_BlendTreeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeMemory>> m_BlendTreeMemoryArray;
    float m_PreviousTime = 0;
    float m_Duration = 0;
    static const char* TypeName() { return "StateMemory"; }
    template <class C> void Transfer(C& c)
    {
        c.Array(m_BlendTreeCount, m_BlendTreeMemoryArray, "m_BlendTreeMemoryArray");
        c.Field(m_PreviousTime, "m_PreviousTime");
        c.Field(m_Duration, "m_Duration");
    }
};

struct StateMachineMemory
{
    uint32_t m_MotionSetCount = 0;
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    uint32_t m_StateMemoryCount = 0;
    OffsetPtr<OffsetPtr<StateMemory>> m_StateMemoryArray;
    uint32_t m_CurrentStateIndex = 0;
    uint32_t m_NextStateIndex = 0;
    uint32_t m_TransitionId = 0;
    float m_TransitionTime = 0;
    float m_TransitionDuration = 0;
    float m_TransitionOffset = 0;
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    bool m_ActiveGotoState = false;
    static const char* TypeName() { return "StateMachineMemory"; }
    template <class C> void Transfer(C& c)
    {
        c.Array(m_MotionSetCount, m_MotionSetAutoWeightArray, "m_MotionSetAutoWeightArray");
        c.Array(m_StateMemoryCount, m_StateMemoryArray, "m_StateMemoryArray");
        c.Field(m_CurrentStateIndex, "m_CurrentStateIndex");
        c.Field(m_NextStateIndex, "m_NextStateIndex");
        c.Field(m_TransitionId, "m_TransitionId");
        c.Field(m_TransitionTime, "m_TransitionTime");
        c.Field(m_TransitionDuration, "m_TransitionDuration");
        c.Field(m_TransitionOffset, "m_TransitionOffset");
        c.Field(m_InInterruptedTransition, "m_InInterruptedTransition");
        c.Field(m_InTransition, "m_InTransition");
        c.Field(m_ActiveGotoState, "m_ActiveGotoState");
    }
};

struct TransitionWorkspace
{
    uint32_t m_ConditionCount = 0;
};

struct StateWorkspace
{
    TransitionWorkspace* m_TransitionWorkspaceArray = nullptr;
    ValueArray** m_BlendEventValuesArray = nullptr;
    BlendTreeOutput** m_BlendTreeOutputArray = nullptr;
    BlendTreeWorkspace** m_BlendTreeWorkspaceArray = nullptr;
    uint32_t m_TransitionCount = 0;
    uint32_t m_MotionSetCount = 0;
};

struct StateMachineWorkspace
{
    StateWorkspace** m_StateWorkspaceArray = nullptr;
    uint32_t m_StateWorkspaceCount = 0;
    TransitionWorkspace* m_AnyStateTransitionWorkspaceArray = nullptr;
    uint32_t m_AnyStateTransitionWorkspaceCount = 0;
    const ValueArrayConstant* m_ValuesConstant = nullptr;
};

struct GotoStateInfo
{
    uint32_t m_StateID = 0;
    float m_NormalizedTime = 0;
    float m_TransitionDuration = 0;
    float m_TransitionTime = 0;
    float m_DenormalizedTimeOffset = 0;
};

struct StateMachineInput
{
    float m_DeltaTime = 0;
    ValueArray* m_Values = nullptr;
    const float* m_MotionSetTimingWeightArray = nullptr;
    GotoStateInfo* m_GotoStateInfo = nullptr;
};

struct MotionSetOutput
{
    uint32_t m_Count = 0;
    uint32_t* m_LeafIndexArray = nullptr;
    float* m_WeightArray = nullptr;
    bool* m_ReverseArray = nullptr;
    bool* m_MirrorArray = nullptr;
    float* m_CycleOffsetArray = nullptr;
};

struct StateOutput
{
    MotionSetOutput* m_MotionOutputArray = nullptr;
    float m_StateTime = 0;
    float m_PreviousStateTime = 0;
    bool m_IKOnFeet = false;
};

struct StateMachineOutput
{
    float m_BlendFactor = 0;
    StateOutput m_Left;
    StateOutput m_Right;
    uint32_t m_MotionSetCount = 0;
    uint32_t m_MaxLeafCount = 0;
};

struct TransitionResult
{
    bool m_DoTransition = false;
    float m_TransitionStartTime = 0;
    float m_NextStateStartTime = 0;
    float m_ExitTimeOverflow = 0;
    float m_TransitionDuration = 0;
    float m_TransitionOffset = 0;
};

// The stored-data check run once when a state machine is loaded or built:
// every state and transition present, destinations and the default state
// inside the states, per-state motion-set tables sized to the motion sets,
// blend tree indices -1 or inside the state's trees, every tree valid.
// Evaluation trusts a constant that passed.
bool StateMachineIsValid(const StateMachineConstant& constant);

int32_t FindStateIndex(const StateMachineConstant& constant, uint32_t hash);
const TransitionConstant* GetTransitionConstant(const StateMachineConstant& constant, const StateConstant& state,
                                                uint32_t transitionId);
BlendTreeMemory* GetStateBlendTreeMemory(const StateConstant& state, const StateMemory& memory, uint32_t motionSet);

StateConstant* CreateStateConstant(TransitionConstant* const* transitions, uint32_t transitionCount, float speed,
                                   bool ikOnFeet, bool mirror, float cycleOffset, BlendTreeConstant* const* blendTrees,
                                   uint32_t motionSetCount, uint32_t nameID, uint32_t pathID, uint32_t tagID, bool loop,
                                   memory::Allocator& allocator);
StateMachineConstant* CreateStateMachineConstant(StateConstant* const* states, uint32_t stateCount,
                                                 uint32_t defaultState, TransitionConstant* const* anyStateTransitions,
                                                 uint32_t anyStateTransitionCount, uint32_t motionSetCount,
                                                 memory::Allocator& allocator);

StateMemory* CreateStateMemory(const StateConstant& state, memory::Allocator& allocator);
void DestroyStateMemory(StateMemory* memory, memory::Allocator& allocator);
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator);
StateWorkspace* CreateStateWorkspace(const StateConstant& state, uint32_t maxLeafCount, memory::Allocator& allocator);
void DestroyStateWorkspace(StateWorkspace* workspace, memory::Allocator& allocator);
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t maxLeafCount,
                                                   memory::Allocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator);
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& constant, uint32_t maxLeafCount,
                                             memory::Allocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator);

TransitionResult EvaluateTransition(const TransitionConstant& transition, const ValueArrayConstant* valuesConstant,
                                    const ValueArray& values, float stateTime, float previousStateTime);
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace);
} // namespace kinvora
