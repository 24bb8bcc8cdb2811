/*
 * Declares the data records shared by controller loading, clip binding and evaluation, and the
 * functions that build and free them. Records with a Transfer template pass their fields to a
 * visitor by name and link to other records through OffsetPtr. The clip set, clip memories and
 * scratch use raw pointers and have no Transfer. Destroy functions walk arrays by the counts
 * stored beside them, so a count and its array have to change together.
 */
#pragma once

#include <cstdint>

#include "Runtime/Kinvora/AvatarRecords.h"
#include "Runtime/Kinvora/Clip.h"
#include "Runtime/Kinvora/ClipMuscle.h"
#include "Runtime/Kinvora/StateMachine.h"
#include "Runtime/Kinvora/ValueArray.h"

// The records a controller is evaluated with for one animator: the
// controller and layer constants, the clip set (which clip each layer's
// leaves play, filled by the clip binder), the clip sampling memories, the
// memory kept between frames and the per-frame workspace.
namespace kinvora
{
struct SkeletonMaskElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0;
    static const char* TypeName() { return "SkeletonMaskElement"; }
    // Passes the fields in declaration order, each with its name, so one template serves whatever
    // visitor type is given.
    template <class C> void Transfer(C& c)
    {
        c.Field(m_PathHash, "m_PathHash");
        c.Field(m_Weight, "m_Weight");
    }
};

// The transforms a layer may write, by path hash, with weights; empty lets
// the layer write every transform.
struct SkeletonMask
{
    uint32_t m_Count = 0;
    OffsetPtr<SkeletonMaskElement> m_Data;
    static const char* TypeName() { return "SkeletonMask"; }
    template <class C> void Transfer(C& c) { c.Array(m_Count, m_Data, "m_Data"); }
};

// Names the state machine a layer runs and which of that machine's motion sets it plays, so
// several layers can share one machine with different clips.
struct LayerConstant
{
    // 0xFFFFFFFF means the layer has no state machine; it then gets no clip slots and no leaf
    // durations.
    uint32_t m_StateMachineIndex = 0xFFFFFFFFu;
    uint32_t m_StateMachineMotionSetIndex = 0;
    HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    uint32_t m_Binding = 0;
    int32_t m_LayerBlendingMode = 0;
    // Copied into the layer weights when the controller memory is created.
    float m_DefaultWeight = 0;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;
    static const char* TypeName() { return "LayerConstant"; }
    template <class C> void Transfer(C& c)
    {
        c.Field(m_StateMachineIndex, "m_StateMachineIndex");
        c.Field(m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
        c.Field(m_BodyMask, "m_BodyMask");
        c.Field(m_SkeletonMask, "m_SkeletonMask");
        c.Field(m_Binding, "m_Binding");
        // This string differs from the member's name, so renaming the member must not change it.
        c.Field(m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
        c.Field(m_DefaultWeight, "m_DefaultWeight");
        c.Field(m_IKPass, "m_IKPass");
        c.Field(m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
        // Asks for padding after the two bools, so that whatever follows need not start directly
        // behind them.
        c.AlignStream();
    }
};

// Both arrays hold links to records, not the records themselves. The parameter values and their
// defaults are optional, but when both are present they have to fit each other.
struct ControllerConstant
{
    uint32_t m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;
    static const char* TypeName() { return "ControllerConstant"; }
    template <class C> void Transfer(C& c)
    {
        c.Array(m_LayerCount, m_LayerArray, "m_LayerArray");
        c.Array(m_StateMachineCount, m_StateMachineArray, "m_StateMachineArray");
        c.Field(m_Values, "m_Values");
        c.Field(m_DefaultValues, "m_DefaultValues");
    }
};

// What one leaf slot of a layer plays. The default entry has no clip, and the code that samples or
// measures clips skips it or uses a duration of 0.
struct ClipSetEntry
{
    ClipMuscleConstant* m_Clip = nullptr;
    int32_t m_ClipIndex = -1;
    // Read by CreateClipSetMemory when useEntryCurveCount is true; otherwise the clip's own total
    // is used.
    uint32_t m_CurveCount = 0;
    int16_t* m_PositionIndexArray = nullptr;
    int16_t* m_QuaternionIndexArray = nullptr;
    int16_t* m_ScaleIndexArray = nullptr;
    int16_t* m_FloatIndexArray = nullptr;
    int16_t* m_IntIndexArray = nullptr;
    const void* m_IntegerTable = nullptr;
    // Entries in the integer table: a curve value at or past it reads as
    // the value's default.
    uint32_t m_IntegerTableCount = 0;
};

// The three per-layer arrays have m_LayerCount elements, and m_ValueIndexArray has m_ValueCount.
// Slot k of layer l is m_LayerClipArray[l][k], with k below m_LayerClipCountArray[l].
struct ControllerClipSet
{
    uint32_t m_MaxActiveClipCount = 0;
    uint32_t m_LayerCount = 0;
    uint32_t* m_LayerClipCountArray = nullptr;
    ClipSetEntry** m_LayerClipArray = nullptr;
    uint32_t m_ValueCount = 0;
    int32_t* m_ValueIndexArray = nullptr;
    // Null after creation. Once stored here it belongs to the set and is freed with it.
    ValueArrayConstant* m_DynamicValuesConstant = nullptr;
    ValueArrayMask** m_LayerValueMaskArray = nullptr;
    int32_t m_GravityWeightIndex = -1;
    int32_t m_IntegerTableStride = -1;
};

// Indexed by layer and slot like the clip set it was made from; a slot without a clip has a null
// memory. The one output is shared by all the clips.
struct ClipSetMemory
{
    uint32_t m_LayerCount = 0;
    uint32_t* m_LayerClipCountArray = nullptr;
    ClipMemory*** m_ClipMemoryArray = nullptr;
    ClipOutput* m_ClipOutput = nullptr;
};

// The values and their mask are created for every layer. The motion and the human pose stay null
// when the avatar does not need them.
struct LayerBlendingState
{
    OffsetPtr<ValueArray> m_DynamicValuesBlending;
    OffsetPtr<ValueArrayMask> m_DynamicValuesBlendingMask;
    OffsetPtr<RootMotionOutput> m_MotionBlending;
    OffsetPtr<HumanPose> m_HumanPoseBlending;
    float m_BlendFactor = 0;
    // The reported name is not the C++ type name, so the two have to be kept apart when renaming.
    static const char* TypeName() { return "BlendingState"; }
    template <class C> void Transfer(C& c)
    {
        c.Field(m_DynamicValuesBlending, "m_DynamicValuesBlending");
        c.Field(m_DynamicValuesBlendingMask, "m_DynamicValuesBlendingMask");
        c.Field(m_MotionBlending, "m_MotionBlending");
        c.Field(m_HumanPoseBlending, "m_HumanPoseBlending");
        c.Field(m_BlendFactor, "m_BlendFactor");
    }
};

// The controller's part of an animator's working memory. The per-layer
// blending states and weights share "m_LayerCount", so the two arrays always
// have the same length.
struct ControllerMemory
{
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    uint32_t m_LayerCount = 0;
    OffsetPtr<LayerBlendingState> m_InteruptedTransitionsBlendingStateArray;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values;
    static const char* TypeName() { return "ControllerMemory"; }
    template <class C> void Transfer(C& c)
    {
        c.Array(m_StateMachineCount, m_StateMachineMemory, "m_StateMachineMemory");
        c.Array(m_LayerCount, m_InteruptedTransitionsBlendingStateArray, "m_InteruptedTransitionsBlendingStateArray");
        // Reuses the count passed with the blending states above, so the weights carry no count of
        // their own.
        c.SharedCountArray(m_LayerCount, m_LayerWeights, "m_LayerWeights");
        c.Field(m_Values, "m_Values");
    }
};

// One set of blending inputs per slot. The motion and pose tables are null when not requested, so
// test the table before indexing it.
struct LayerMotionScratch
{
    ValueArray** m_ValueArrays = nullptr;
    RootMotionOutput** m_Motions = nullptr;
    HumanPose** m_HumanPoses = nullptr;
    float* m_Weights = nullptr;
    uint32_t m_SlotCount = 0;
};

struct ClipPlaybackInfo
{
    int32_t m_ClipIndex = -1;
    int32_t m_LayerIndex = -1;
    float m_Weight = 0;
    float m_PreviousTime = 0;
    float m_Time = 0;
    bool m_Reverse = false;
};

// Sized once at creation and then reused. m_StateMachineCount covers both state machine tables.
struct ControllerEvalWorkspace
{
    StateMachineWorkspace** m_StateMachineWorkspaceArray = nullptr;
    StateMachineOutput** m_StateMachineOutputArray = nullptr;
    uint32_t m_StateMachineCount = 0;
    float* m_MotionSetWeightArray = nullptr;
    LayerMotionScratch* m_LayerMotionScratch = nullptr;
    OffsetPtr<ValueArray> m_LayerValues;
    // Neither set when the workspace is created nor released when it is destroyed.
    OffsetPtr<ValueArray> m_Reserved;
    OffsetPtr<RootMotionOutput> m_LayerMotion;
    OffsetPtr<HumanPose> m_LayerHumanPose;
    uint32_t m_ReservedWord = 0;
    // Starts at 0. The array's capacity, slots times layers, is not stored in the workspace.
    uint32_t m_ClipPlaybackInfoCount = 0;
    ClipPlaybackInfo* m_ClipPlaybackInfoArray = nullptr;
    ValueArray* m_ClipStartValues = nullptr;
    ValueArray* m_ClipStopValues = nullptr;
    ValueArrayMask* m_ClipValueMask = nullptr;
    ValueArrayMask* m_LayerMask = nullptr;
    ValueArrayMask* m_DefaultMask = nullptr;
    bool m_IKPassPending = false;
    bool m_WriteBackPending = false;
};

// The stored-data check run once when a controller is loaded: layers and
// state machines present, each layer's state machine index -1 or inside,
// its motion set inside that machine's, the parameters and their defaults
// agreeing, and every state machine valid.
bool ControllerConstantIsValid(const ControllerConstant& constant);

ControllerConstant* CreateControllerConstant(uint32_t layerCount, LayerConstant* const* layers,
                                             uint32_t stateMachineCount, StateMachineConstant* const* stateMachines,
                                             ValueArrayConstant* values, ValueArray* defaultValues,
                                             memory::Allocator& allocator);
// Pass 0xFFFFFFFF as stateMachineIndex for a layer without a state machine.
LayerConstant* CreateLayerConstant(uint32_t stateMachineIndex, uint32_t motionSetIndex, memory::Allocator& allocator);

// Expects a constant that ControllerConstantIsValid has accepted.
ControllerClipSet* CreateControllerClipSet(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerClipSet(ControllerClipSet* clipSet, memory::Allocator& allocator);
// Call this once the clips are in the set; clips stored later have no sampling memory.
ClipSetMemory* CreateClipSetMemory(const ControllerClipSet& clipSet, bool useEntryCurveCount,
                                   memory::Allocator& allocator);
void DestroyClipSetMemory(ClipSetMemory* memory, memory::Allocator& allocator);
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, const AvatarConstant& avatar,
                                         const ControllerClipSet& clipSet, const ValueArrayConstant* dynamicValues,
                                         memory::Allocator& allocator);
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator);
LayerMotionScratch* CreateLayerMotionScratch(uint32_t slotCount, bool withMotion, bool humanoid,
                                             memory::Allocator& allocator);
void DestroyLayerMotionScratch(LayerMotionScratch* scratch, memory::Allocator& allocator);
// The clip set supplies the number of slots, so it has to exist first. Use the same avatar as for
// the controller memory, so that both have the same optional records.
ControllerEvalWorkspace* CreateControllerEvalWorkspace(const ControllerConstant& constant, const AvatarConstant& avatar,
                                                       const ControllerClipSet& clipSet,
                                                       const ValueArrayConstant* dynamicValues,
                                                       memory::Allocator& allocator);
void DestroyControllerEvalWorkspace(ControllerEvalWorkspace* workspace, memory::Allocator& allocator);
// Call after the clips are in the set and the controller memory has been created.
void InitLeafDurations(const ControllerConstant& constant, const ControllerClipSet& clipSet, ControllerMemory& memory);
} // namespace kinvora
