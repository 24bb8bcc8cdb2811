// What scripts ask of an animator: parameters, layers and states, go-to-state
// requests, target matching, IK goals and look-at, the avatar's answers and
// bones, recording and playback.

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Kinvora/Animator.h"
#include "Runtime/Kinvora/AnimatorBindings.h"
#include "Runtime/Kinvora/AnimatorControllerParameters.h"
#include "Runtime/Kinvora/Avatar.h"
#include "Runtime/Kinvora/RuntimeAnimatorController.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Kinvora/AnimatorMemory.h"
#include "Runtime/Kinvora/Human.h"
#include "Runtime/Kinvora/KinvoraMath.h"

using namespace kinvora;
using namespace kinvora::math;

namespace
{
// Target numbers run from 0 to 5. GetScriptTargetRotation maps 2 to 5 onto the IK goals 0 to 3.
const int kAsoTargetCount = 6;

// Gathers what the parameter functions need from the set. For an unbound set the access stays
// empty, and the parameter functions turn that into their result code, so callers need no test of
// their own.
ControllerParameterAccess AsoParameters(const AnimatorEvaluationSet& set)
{
    ControllerParameterAccess access;
    if (!set.IsBound() || !set.controllerConstant)
        return access;
    access.constant = set.controllerConstant->m_Values.Get();
    access.values = set.controllerMemory->m_Values.Get();
    // The clip set hangs on the controller bindings and may be missing while constant and values
    // are there.
    if (set.controllerBindings && set.controllerBindings->outputs)
        access.clipSet = set.controllerBindings->outputs->m_ClipSet;
    return access;
}

// Goal numbers from scripts: 0..3, negatives refused as well.
bool AsoGoalValid(int goal)
{
    if (goal >= 0 && goal < kHumanGoalCount)
        return true;
    ErrorString("Invalid Goal Index");
    return false;
}

bool AsoTargetValid(int target)
{
    if (target >= 0 && target < kAsoTargetCount)
        return true;
    ErrorString("Invalid Target Index");
    return false;
}

float4 AsoQuat(const Quaternionf& q)
{
    return float4(q.x, q.y, q.z, q.w);
}

Quaternionf AsoQuat(const float4& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

Vector3f AsoVector(const float4& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// The human pose that goals, look-at and the body live in, once the
// animator has its working memory.
HumanPose* AsoHumanPose(Animator& animator)
{
    // GetAvatarConstant is called for its effect on the set and its result is dropped. The set is
    // held by reference, so the test below reads the pointers as they are after that call.
    AnimatorEvaluationSet& set = animator.GetEvaluationSet();
    if (!set.avatarMemory)
        animator.GetAvatarConstant();
    return set.avatarMemory && set.avatarOutput ? set.avatarOutput->m_HumanPose : nullptr;
}

// Stricter than AsoHumanPose: the body transform is given only for a human avatar, while goals and
// look-at do without that test.
HumanPose* AsoHumanBodyPose(Animator& animator)
{
    HumanPose* pose = AsoHumanPose(animator);
    const AvatarConstant* avatar = animator.GetEvaluationSet().avatarConstant;
    return pose && avatar && AvatarIsHuman(*avatar) ? pose : nullptr;
}

// The set is read again after GetAvatarConstant, since that call may have filled it. Null means
// there is still no working memory.
AvatarEvalMemory* AsoMemory(Animator& animator)
{
    if (!animator.GetEvaluationSet().avatarMemory)
        animator.GetAvatarConstant();
    return animator.GetEvaluationSet().avatarMemory;
}

// The input is given only together with working memory. It lies outside the recorded block, so
// values set through it are not brought back by a playback seek.
AvatarEvalInput* AsoInput(Animator& animator)
{
    return AsoMemory(animator) ? animator.GetEvaluationSet().avatarInput : nullptr;
}

// Needs a controller constant and a layer below its layer count; ValidateLayer or an equal test
// has to come first.
const LayerConstant& AsoLayer(const AnimatorEvaluationSet& set, int layer)
{
    return *set.controllerConstant->m_LayerArray[uint32_t(layer)];
}

// A valid layer's state machine constant and memory.
const StateMachineConstant& AsoMachine(const AnimatorEvaluationSet& set, int layer)
{
    return *set.controllerConstant->m_StateMachineArray[AsoLayer(set, layer).m_StateMachineIndex];
}

StateMachineMemory& AsoMachineMemory(const AnimatorEvaluationSet& set, int layer)
{
    // The index is that of the machine, not of the layer, so layers that name the same machine
    // share one memory.
    return *set.controllerMemory->m_StateMachineMemory[AsoLayer(set, layer).m_StateMachineIndex];
}

// The state at `index` of a layer's machine with its memory; false for an
// index past either.
bool AsoState(const AnimatorEvaluationSet& set, int layer, uint32_t index, const StateConstant*& state,
              const StateMemory*& memory)
{
    const StateMachineConstant& machine = AsoMachine(set, layer);
    const StateMachineMemory& machineMemory = AsoMachineMemory(set, layer);
    // The constant and the memory carry separate state counts, so the index has to lie below both
    // before either array is read.
    if (index >= machineMemory.m_StateMemoryCount || index >= machine.m_StateConstantCount)
        return false;
    state = machine.m_StateConstantArray[index].Get();
    memory = machineMemory.m_StateMemoryArray[index].Get();
    // The outputs may have been set to null here, so callers use them only after a true result.
    return state && memory;
}

RuntimeAnimatorController* AsoController(const Animator& animator)
{
    return animator.GetRuntimeAnimatorController().Dereference();
}
} // namespace

// The animator's own switch silences these warnings. Errors sent through ErrorString do not pass
// here and appear regardless.
void Animator::LogWarning(const std::string& message) const
{
    if (m_LogWarnings)
        WarningStringObject(message, GetInstanceID());
}

void Animator::ReportParameterError(int result, const std::string& name) const
{
    // An empty message stands for a result that needs no report, so callers can pass every result
    // code on.
    const std::string message = ParameterResultMessage(result, name);
    if (!message.empty())
        LogWarning(message);
}

// For callers that have only the hash: the name is looked up first so that the warning can show
// it.
void Animator::ReportParameterErrorByHash(int result, int32_t hash) const
{
    ReportParameterError(result, ParameterHashName(hash));
}

// ---- Parameters -------------------------------------------------------------

int Animator::SetFloat(uint32_t id, float value)
{
    // Parameter values live in the controller memory, which a playback seek overwrites with a
    // recorded frame. A value set during playback would be lost at the next seek, so the setters
    // refuse it.
    if (InPlayback())
        return kParameterInPlayback;
    // The result is not needed: if the set stays unbound, AsoParameters gives an empty access.
    IsBound();
    return SetFloatParameter(AsoParameters(m_Set), id, value);
}

// Moves the parameter part of the way to `value`, by step / (dampTime + step). From 0 towards 10
// with a damp time of 0.1 and a step of 0.1 it stores 5. A damp time of 0 or below stores the
// value directly.
int Animator::SetFloatDamp(uint32_t id, float value, float dampTime, float deltaTime)
{
    if (dampTime > 0)
    {
        float current = 0;
        GetFloat(id, current);
        // The absolute step keeps a negative delta time from pushing the value away from its goal.
        // Together with dampTime > 0 it also keeps the divisor above 0.
        const float step = std::fabs(deltaTime);
        value = current + step * (value - current) / (dampTime + step);
    }
    // The result of the read above is dropped; a wrong id or playback mode is reported by this
    // call.
    return SetFloat(id, value);
}

int Animator::GetFloat(uint32_t id, float& value)
{
    // Reading stays possible during playback, where it gives the value of the replayed frame.
    IsBound();
    return GetFloatParameter(AsoParameters(m_Set), id, value);
}

int Animator::SetBool(uint32_t id, bool value)
{
    // Refused during playback for the same reason as in SetFloat.
    if (InPlayback())
        return kParameterInPlayback;
    IsBound();
    return SetBoolParameter(AsoParameters(m_Set), id, value);
}

int Animator::GetBool(uint32_t id, bool& value)
{
    IsBound();
    return GetBoolParameter(AsoParameters(m_Set), id, value);
}

int Animator::SetInteger(uint32_t id, int32_t value)
{
    // Same order as the other setters: the playback test, then binding, then the write.
    if (InPlayback())
        return kParameterInPlayback;
    IsBound();
    return SetIntegerParameter(AsoParameters(m_Set), id, value);
}

int Animator::GetInteger(uint32_t id, int32_t& value)
{
    IsBound();
    return GetIntegerParameter(AsoParameters(m_Set), id, value);
}

int Animator::IsParameterControlledByCurve(uint32_t id)
{
    IsBound();
    return ParameterCurveControl(AsoParameters(m_Set), id);
}

// ---- Layers, states and transitions ----------------------------------------

int Animator::GetLayerCount()
{
    // Gives 0 while unbound, so a loop over the layers simply does not run.
    return IsBound() && m_Set.controllerConstant ? int(m_Set.controllerConstant->m_LayerCount) : 0;
}

// The gate for the layer calls below: true means that the layer, its machine constant and its
// machine memory can all be indexed. An index out of range logs an error, while an unbound
// animator or a layer without a machine gives false silently.
bool Animator::ValidateLayer(int layer)
{
    if (!IsBound() || !m_Set.controllerConstant)
        return false;
    const ControllerConstant& constant = *m_Set.controllerConstant;
    if (layer < 0 || uint32_t(layer) >= constant.m_LayerCount)
    {
        ErrorString("Invalid Layer Index");
        return false;
    }
    // Read only after the range test, because AsoLayer indexes the layer array without one.
    const uint32_t machine = AsoLayer(m_Set, layer).m_StateMachineIndex;
    // A machine index past the machines (or their memories) counts as none.
    return machine != 0xFFFFFFFFu && machine < constant.m_StateMachineCount &&
           machine < m_Set.controllerMemory->m_StateMachineCount;
}

std::string Animator::GetLayerName(int layer)
{
    if (!ValidateLayer(layer))
        return std::string();
    // The layer constant holds only an ID; the text comes from the controller asset. Without the
    // asset the name is empty.
    RuntimeAnimatorController* controller = AsoController(*this);
    return controller ? controller->GetNameForID(AsoLayer(m_Set, layer).m_Binding) : std::string();
}

float Animator::GetLayerWeight(int layer)
{
    // With no stored weight to read, layer 0 counts as fully weighted and the others as absent.
    if (!ValidateLayer(layer))
        return layer == 0 ? 1.0f : 0.0f;
    return m_Set.controllerMemory->m_LayerWeights[uint32_t(layer)];
}

// The weight is stored as given, with no clamping to 0..1. It lies in the controller memory, so it
// is recorded and replayed with the frames.
void Animator::SetLayerWeight(int layer, float weight)
{
    if (ValidateLayer(layer))
        m_Set.controllerMemory->m_LayerWeights[uint32_t(layer)] = weight;
}

// Describes the current state or, with `current` false, the next one, which exists only during a
// transition. On false `info` is left untouched.
bool Animator::GetAnimatorStateInfo(int layer, bool current, AnimatorStateInfo& info)
{
    if (!ValidateLayer(layer))
        return false;
    const StateMachineMemory& machine = AsoMachineMemory(m_Set, layer);
    if (!current && !machine.m_InTransition)
        return false;
    const StateConstant* state = nullptr;
    const StateMemory* memory = nullptr;
    if (!AsoState(m_Set, layer, current ? machine.m_CurrentStateIndex : machine.m_NextStateIndex, state, memory))
        return false;
    info.nameHash = int32_t(state->m_NameID);
    info.pathHash = int32_t(state->m_PathID);
    // The time is the one stored in the state's memory, so its whole part counts loops: 2.25 is a
    // quarter into the third pass.
    info.normalizedTime = memory->m_PreviousTime;
    info.length = memory->m_Duration;
    info.tagHash = int32_t(state->m_TagID);
    info.loop = state->m_Loop ? 1 : 0;
    return true;
}

bool Animator::GetAnimatorTransitionInfo(int layer, AnimatorTransitionInfo& info)
{
    if (!ValidateLayer(layer))
        return false;
    const StateMachineMemory& machine = AsoMachineMemory(m_Set, layer);
    if (!machine.m_InTransition)
        return false;
    const StateConstant* state = nullptr;
    const StateMemory* memory = nullptr;
    // The transition is looked up from the current state, the one being left, by the ID the
    // machine memory keeps.
    const TransitionConstant* transition =
        AsoState(m_Set, layer, machine.m_CurrentStateIndex, state, memory)
            ? GetTransitionConstant(AsoMachine(m_Set, layer), *state, machine.m_TransitionId)
            : nullptr;
    // A transition without a constant still returns true, with both hashes 0 and a valid time.
    // Callers can thus tell it apart from no transition at all.
    info.nameHash = transition ? int32_t(transition->m_ID) : 0;
    info.userNameHash = transition ? int32_t(transition->m_UserID) : 0;
    info.normalizedTime = machine.m_TransitionTime;
    return true;
}

// Lists the clips one side of the layer's machine plays, with their blend weights. The weights
// come from the outputs held in the controller workspace, not from a new evaluation.
void Animator::GetAnimationClipState(int layer, bool current, std::vector<AnimatorClipInfo>& clips)
{
    // Cleared before any test, so each early return leaves an empty list instead of the previous
    // answer.
    clips.clear();
    if (!ValidateLayer(layer) || !m_Set.controllerWorkspace || !m_Set.controllerBindings ||
        !m_Set.controllerBindings->outputs || !m_Set.controllerBindings->outputs->m_ClipSet)
        return;
    const LayerConstant& layerConstant = AsoLayer(m_Set, layer);
    const ControllerEvalWorkspace& workspace = *m_Set.controllerWorkspace;
    // The workspace has its own machine count, which ValidateLayer does not look at.
    if (layerConstant.m_StateMachineIndex >= workspace.m_StateMachineCount)
        return;
    const StateMachineOutput* output = workspace.m_StateMachineOutputArray[layerConstant.m_StateMachineIndex];
    if (!output || (!current && !AsoMachineMemory(m_Set, layer).m_InTransition))
        return;
    // The left output belongs to the current state, the right one to the next.
    const StateOutput& side = current ? output->m_Left : output->m_Right;
    // Layers that share a machine differ in their motion set, which picks this layer's leaves from
    // the shared output.
    const uint32_t motionSet = layerConstant.m_StateMachineMotionSetIndex;
    if (!side.m_MotionOutputArray || motionSet >= output->m_MotionSetCount)
        return;
    // The two sides share the blend factor. At 0.25, a leaf of weight 0.5 counts 0.375 on the
    // current side and 0.125 on the next side.
    const float factor = current ? 1.0f - output->m_BlendFactor : output->m_BlendFactor;
    const ControllerClipSet& clipSet = *m_Set.controllerBindings->outputs->m_ClipSet;
    if (uint32_t(layer) >= clipSet.m_LayerCount)
        return;
    // The controller's clip list turns clip indices into objects. Without a controller it stays
    // empty and the entries below carry weights only.
    AnimationClipList list;
    if (RuntimeAnimatorController* controller = AsoController(*this))
        controller->CollectAnimationClips(list);
    const MotionSetOutput& leaves = side.m_MotionOutputArray[motionSet];
    for (uint32_t i = 0; i < leaves.m_Count; ++i)
    {
        // Each leaf goes through two tables: its slot picks an entry of the layer's clip array,
        // and that entry's clip index picks the object in the controller's list.
        const uint32_t slot = leaves.m_LeafIndexArray[i];
        if (slot >= clipSet.m_LayerClipCountArray[layer])
            continue;
        const int32_t clipIndex = clipSet.m_LayerClipArray[layer][slot].m_ClipIndex;
        AnimatorClipInfo info;
        // A clip that cannot be resolved still gets an entry, so the weights in the list keep
        // their total.
        if (clipIndex >= 0 && size_t(clipIndex) < list.size() && list[size_t(clipIndex)].Dereference())
            info.clipInstanceID = list[size_t(clipIndex)].GetInstanceID();
        info.weight = factor * leaves.m_WeightArray[i];
        clips.push_back(info);
    }
}

bool Animator::IsInTransition(int layer)
{
    // The validation comes first because the machine memory of an invalid layer must not be
    // indexed.
    return ValidateLayer(layer) && AsoMachineMemory(m_Set, layer).m_InTransition;
}

// Finds the first layer whose machine has the state, or -1. When several layers contain it, the
// lowest one wins.
int Animator::FindStateByHash(uint32_t stateHash) const
{
    if (!m_Set.controllerConstant)
        return -1;
    const ControllerConstant& constant = *m_Set.controllerConstant;
    for (uint32_t l = 0; l < constant.m_LayerCount; ++l)
    {
        const LayerConstant& candidate = *constant.m_LayerArray[l];
        // Only layers with motion set 0 are considered, the same ones GotoState accepts. Testing
        // the machine index against the count also drops layers without a machine.
        if (candidate.m_StateMachineMotionSetIndex == 0 &&
            candidate.m_StateMachineIndex < constant.m_StateMachineCount &&
            FindStateIndex(*constant.m_StateMachineArray[candidate.m_StateMachineIndex], stateHash) != -1)
            return int(l);
    }
    return -1;
}

void Animator::GotoState(int layer, uint32_t stateHash, float normalizedTime, float transitionDuration,
                         float transitionTime)
{
    // This call only files a request with the layer's input and raises a flag in its machine
    // memory; it does not change the current state itself.
    if (!IsBound() || !m_Set.controllerConstant)
        return;
    const ControllerConstant& constant = *m_Set.controllerConstant;
    if (layer == -1)
    {
        // Layer -1 means that the state decides. Hash 0 names no state to search for and goes to
        // layer 0; otherwise the layer found is used.
        if (stateHash == 0)
            layer = 0;
        else if ((layer = FindStateByHash(stateHash)) == -1)
            ErrorString("Animator.GotoState: State could not be found");
    }
    if (layer < 0 || uint32_t(layer) >= constant.m_LayerCount)
    {
        // Called for its error message only. A failed search also arrives here, with the layer
        // still -1.
        ValidateLayer(layer);
        return;
    }
    const LayerConstant& layerConstant = AsoLayer(m_Set, layer);
    // A layer without a machine is passed over silently; an index beyond the machines is an error.
    if (layerConstant.m_StateMachineIndex == 0xFFFFFFFFu)
        return;
    if (layerConstant.m_StateMachineIndex >= constant.m_StateMachineCount ||
        layerConstant.m_StateMachineIndex >= m_Set.controllerMemory->m_StateMachineCount)
    {
        ErrorString("Animator.GotoState: Cannot find statemachine");
        return;
    }
    // A layer with another motion set follows a machine that belongs to motion set 0, so a request
    // has to go to that layer.
    if (layerConstant.m_StateMachineMotionSetIndex != 0)
    {
        ErrorString("Calling Animator.GotoState on Synchronize layer");
        return;
    }
    StateMachineMemory& machine = AsoMachineMemory(m_Set, layer);
    // Negative infinity stands for a time the caller did not give. The request is then dropped if
    // the state is already current, by name or by path; otherwise the state starts at 0. An
    // explicit time, even 0, restarts the current state.
    if (normalizedTime == -std::numeric_limits<float>::infinity())
    {
        const StateConstant* state = nullptr;
        const StateMemory* memory = nullptr;
        if (AsoState(m_Set, layer, machine.m_CurrentStateIndex, state, memory) &&
            (state->m_NameID == stateHash || state->m_PathID == stateHash))
            return;
        normalizedTime = 0;
    }
    if (!m_Set.avatarInput || !m_Set.avatarInput->m_GotoStateInfoArray)
        return;
    GotoStateInfo& request = m_Set.avatarInput->m_GotoStateInfoArray[layer];
    // Reset first, so no field of an earlier request survives in this one.
    request = GotoStateInfo();
    request.m_StateID = stateHash;
    request.m_NormalizedTime = normalizedTime;
    request.m_TransitionDuration = transitionDuration;
    request.m_TransitionTime = transitionTime;
    // Raised last, after the request is complete and every refusal has been passed.
    machine.m_ActiveGotoState = true;
}

// ---- Target matching --------------------------------------------------------

void Animator::MatchTarget(const Vector3f& position, const Quaternionf& rotation, int target,
                           const Vector3f& positionWeights, float rotationWeight, float startTime, float targetTime)
{
    // The target number is tested before the silent exits, so a wrong one is reported even when
    // the call would have no effect.
    if (!AsoTargetValid(target))
        return;
    // A match that belongs to the current state is left to run; a new one does not replace it.
    if (IsMatchingTargetInCurrentState() || !IsBound() || !m_Set.avatarInput)
        return;
    if (!ValidateLayer(0))
        return;
    const StateMachineMemory& machine = AsoMachineMemory(m_Set, 0);
    if (machine.m_InTransition)
    {
        LogWarning("Calling Animator.MatchTarget while in transition does not have any effect");
        return;
    }
    const StateConstant* state = nullptr;
    const StateMemory* memory = nullptr;
    if (!AsoState(m_Set, 0, machine.m_CurrentStateIndex, state, memory))
        return;
    // State time counts loops in its whole part, while the caller's window lies within one loop.
    // At time 2.5 the loop offset is 2 and the fraction 0.5, so a window of 0.6 to 0.8 becomes 2.6
    // to 2.8.
    const float time = memory->m_PreviousTime;
    const float loops = std::floor(time);
    const float fraction = time - loops;
    float start = startTime + loops;
    float end = targetTime + loops;
    // The start has already gone by. At time 2.5, a window of 0.25 to 0.75 is under way and
    // becomes 2.5 to 2.75, while one of 0.1 to 0.4 is over and becomes 3.1 to 3.4.
    if (startTime < fraction)
    {
        if (targetTime > fraction)
            start = fraction + loops; // the window is under way
        else
        {
            start += 1; // the window has passed in this loop: the next one
            end += 1;
        }
    }
    // A state that does not loop has no next pass: if the window was moved there, its start lies
    // beyond the target time and the call is dropped.
    if (!state->m_Loop && targetTime < start)
        return;
    // Guards against a zero quaternion, which is no rotation; a default one is passed in its
    // place. Any other length goes through unchanged.
    const float length = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z +
                                   rotation.w * rotation.w);
    // The match keeps the state's name ID, which IsMatchingTargetInCurrentState later compares
    // with the current state.
    SetMatch(int32_t(state->m_NameID), start, position, length > 0 ? rotation : Quaternionf(), positionWeights,
             rotationWeight);
    m_Set.avatarInput->m_TargetIndex = target;
    // An end before the start means that the window crosses the loop border. At time 2.5, a window
    // of 0.8 to 0.2 gives 2.8 to 2.2, and the end becomes 3.2.
    m_Set.avatarInput->m_TargetTime = end < start ? end + 1 : end;
}

// True only while the match belongs to the state layer 0 is in now; once the machine has moved on,
// a new match may begin. The index tests stand here instead of ValidateLayer, so the question logs
// no error.
bool Animator::IsMatchingTargetInCurrentState()
{
    if (!IsMatchingTarget() || !IsBound() || !m_Set.controllerConstant || m_Set.controllerConstant->m_LayerCount == 0)
        return false;
    const uint32_t machine = AsoLayer(m_Set, 0).m_StateMachineIndex;
    if (machine >= m_Set.controllerConstant->m_StateMachineCount || machine >= m_Set.controllerMemory->m_StateMachineCount)
        return false;
    const StateConstant* state = nullptr;
    const StateMemory* memory = nullptr;
    if (!AsoState(m_Set, 0, AsoMachineMemory(m_Set, 0).m_CurrentStateIndex, state, memory))
        return false;
    // The match ID may be the hash of either the state's name or its full path.
    return uint32_t(GetMatchStateID()) == state->m_NameID || uint32_t(GetMatchStateID()) == state->m_PathID;
}

// With `completeMatch` the match is flagged to be completed; otherwise it ends at once.
void Animator::InterruptMatchTarget(bool completeMatch)
{
    if (completeMatch)
        SetCompleteMatch(true);
    else
        EndMatch();
}

void Animator::SetTarget(int target, float targetTime)
{
    if (!AsoTargetValid(target) || !IsBound() || !m_Set.avatarInput)
        return;
    // Both calls write the same two input fields, so changing them here would redirect a match
    // that is running.
    if (IsMatchingTargetInCurrentState())
    {
        ErrorString("Calling Animator::SetTarget while already Matching Target does not have any effect");
        return;
    }
    m_Set.avatarInput->m_TargetIndex = target;
    // Stored as given: unlike in MatchTarget, the time is not shifted into the current loop.
    m_Set.avatarInput->m_TargetTime = targetTime;
}

Quaternionf Animator::GetScriptTargetRotation() const
{
    // Without an input the target counts as -1, which takes the path for a rotation without an
    // offset.
    const int target = m_Set.avatarInput ? m_Set.avatarInput->m_TargetIndex : -1;
    if (target < 2 || target >= kAsoTargetCount)
        return m_TargetRotation;
    // Targets 2 to 5 use the rotation offsets of goals 0 to 3, so target 3 takes that of goal 1.
    // The offset is applied on the right, as in GetIKRotation.
    return AsoQuat(Normalize4(QuatMul(AsoQuat(m_TargetRotation), Normalize4(GetGoalRotationOffset(target - 2)))));
}

// ---- IK goals, look-at, body and root ----------------------------------------

Vector3f Animator::GetIKPosition(int goal)
{
    // The goal number is tested before the pose is fetched, so a wrong one is reported even when
    // there is no pose. The other goal accessors do the same.
    HumanPose* pose = AsoGoalValid(goal) ? AsoHumanPose(*this) : nullptr;
    return pose ? AsoVector(pose->m_GoalArray[uint32_t(goal)].m_X.t) : Vector3f(0, 0, 0);
}

void Animator::SetIKPosition(int goal, const Vector3f& position)
{
    if (HumanPose* pose = AsoGoalValid(goal) ? AsoHumanPose(*this) : nullptr)
        pose->m_GoalArray[uint32_t(goal)].m_X.t = float4(position.x, position.y, position.z, 0);
}

Quaternionf Animator::GetIKRotation(int goal)
{
    HumanPose* pose = AsoGoalValid(goal) ? AsoHumanPose(*this) : nullptr;
    if (!pose)
        return Quaternionf();
    // The pose keeps goal rotations without the goal's offset; the offset is multiplied back in
    // for the caller.
    const float4 stored = pose->m_GoalArray[uint32_t(goal)].m_X.q;
    return AsoQuat(Normalize4(QuatMul(stored, Normalize4(GetGoalRotationOffset(goal)))));
}

void Animator::SetIKRotation(int goal, const Quaternionf& rotation)
{
    // The inverse of GetIKRotation: the conjugate of a unit offset undoes it, so a unit rotation r
    // is stored as r * conj(offset) and read back as r. Changing one side alone breaks the round
    // trip.
    if (HumanPose* pose = AsoGoalValid(goal) ? AsoHumanPose(*this) : nullptr)
        pose->m_GoalArray[uint32_t(goal)].m_X.q =
            Normalize4(QuatMul(AsoQuat(rotation), QuatConj(Normalize4(GetGoalRotationOffset(goal)))));
}

float Animator::GetIKPositionWeight(int goal)
{
    HumanPose* pose = AsoGoalValid(goal) ? AsoHumanPose(*this) : nullptr;
    return pose ? pose->m_GoalArray[uint32_t(goal)].m_WeightT : 0.0f;
}

void Animator::SetIKPositionWeight(int goal, float weight)
{
    // Stored without clamping; the rotation weight is a separate field and does not change with
    // it.
    if (HumanPose* pose = AsoGoalValid(goal) ? AsoHumanPose(*this) : nullptr)
        pose->m_GoalArray[uint32_t(goal)].m_WeightT = weight;
}

float Animator::GetIKRotationWeight(int goal)
{
    HumanPose* pose = AsoGoalValid(goal) ? AsoHumanPose(*this) : nullptr;
    return pose ? pose->m_GoalArray[uint32_t(goal)].m_WeightR : 0.0f;
}

void Animator::SetIKRotationWeight(int goal, float weight)
{
    if (HumanPose* pose = AsoGoalValid(goal) ? AsoHumanPose(*this) : nullptr)
        pose->m_GoalArray[uint32_t(goal)].m_WeightR = weight;
}

void Animator::SetLookAtPosition(const Vector3f& position)
{
    if (HumanPose* pose = AsoHumanPose(*this))
        pose->m_LookAtPosition = float4(position.x, position.y, position.z, 0);
}

void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight)
{
    // The overall weight scales body, head and eyes but not the clamp, which goes first. A weight
    // of 0.5 with 0.4, 1 and 0 and a clamp of 0.7 is stored as (0.7, 0.2, 0.5, 0).
    if (HumanPose* pose = AsoHumanPose(*this))
        pose->m_LookAtWeight = float4(clampWeight, weight * bodyWeight, weight * headWeight, weight * eyesWeight);
}

Vector3f Animator::GetBodyPosition()
{
    HumanPose* pose = AsoHumanBodyPose(*this);
    return pose ? AsoVector(pose->m_RootX.t) : Vector3f(0, 0, 0);
}

void Animator::SetBodyPosition(const Vector3f& position)
{
    if (HumanPose* pose = AsoHumanBodyPose(*this))
        pose->m_RootX.t = float4(position.x, position.y, position.z, 0);
}

Quaternionf Animator::GetBodyRotation()
{
    HumanPose* pose = AsoHumanBodyPose(*this);
    // Normalized on reading, because SetBodyRotation stores whatever length it is given.
    return pose ? AsoQuat(Normalize4(pose->m_RootX.q)) : Quaternionf();
}

void Animator::SetBodyRotation(const Quaternionf& rotation)
{
    if (HumanPose* pose = AsoHumanBodyPose(*this))
        pose->m_RootX.q = AsoQuat(rotation);
}

Vector3f Animator::GetRootPosition()
{
    // The root lies in the avatar memory, so it needs no human avatar and is part of each recorded
    // frame.
    AvatarEvalMemory* memory = AsoMemory(*this);
    return memory ? AsoVector(memory->m_AvatarX.t) : Vector3f(0, 0, 0);
}

void Animator::SetRootPosition(const Vector3f& position)
{
    // Changes the evaluation's root only; no Transform is written here.
    if (AvatarEvalMemory* memory = AsoMemory(*this))
        memory->m_AvatarX.t = float4(position.x, position.y, position.z, 0);
}

Quaternionf Animator::GetRootRotation()
{
    AvatarEvalMemory* memory = AsoMemory(*this);
    // Returned as stored, without the normalization GetBodyRotation applies.
    return memory ? AsoQuat(memory->m_AvatarX.q) : Quaternionf();
}

void Animator::SetRootRotation(const Quaternionf& rotation)
{
    if (AvatarEvalMemory* memory = AsoMemory(*this))
        memory->m_AvatarX.q = AsoQuat(rotation);
}

float Animator::GetGravityWeight()
{
    // Called so that the set gets its working memory; the weight itself comes from the motion
    // output, which is tested separately.
    AsoMemory(*this);
    return m_Set.avatarOutput && m_Set.avatarOutput->m_MotionOutput ? m_Set.avatarOutput->m_MotionOutput->m_GravityWeight
                                                                     : 0.0f;
}

float Animator::GetPivotWeight()
{
    AvatarEvalMemory* memory = AsoMemory(*this);
    // The pivot weight belongs to the memory and is recorded, whereas the feet pivot setting below
    // is an input.
    return memory ? memory->m_PivotWeight : 0.0f;
}

float Animator::GetFeetPivotActive()
{
    AvatarEvalInput* input = AsoInput(*this);
    return input ? input->m_FeetPivotActive : 0.0f;
}

void Animator::SetFeetPivotActive(float value)
{
    if (AvatarEvalInput* input = AsoInput(*this))
        input->m_FeetPivotActive = value;
}

bool Animator::GetStabilizeFeet()
{
    AvatarEvalInput* input = AsoInput(*this);
    return input && input->m_StabilizeFeet;
}

void Animator::SetStabilizeFeet(bool value)
{
    if (AvatarEvalInput* input = AsoInput(*this))
        input->m_StabilizeFeet = value;
}

bool Animator::GetLayersAffectMassCenter()
{
    AvatarEvalInput* input = AsoInput(*this);
    return input && input->m_LayersAffectMassCenter;
}

void Animator::SetLayersAffectMassCenter(bool value)
{
    if (AvatarEvalInput* input = AsoInput(*this))
        input->m_LayersAffectMassCenter = value;
}

// ---- The avatar and its bones -------------------------------------------------

bool Animator::IsOptimizable() const
{
    return m_Avatar.Dereference() != nullptr;
}

bool Animator::IsHuman() const
{
    const Avatar* avatar = m_Avatar.Dereference();
    return avatar && avatar->IsHuman();
}

bool Animator::HasRootMotion() const
{
    const Avatar* avatar = m_Avatar.Dereference();
    return avatar && avatar->HasRootMotion();
}

float Animator::GetHumanScale() const
{
    const Avatar* avatar = m_Avatar.Dereference();
    // Without an avatar the scale is 1, so a caller that multiplies by it changes nothing.
    return avatar ? avatar->GetHumanScale() : 1.0f;
}

float Animator::GetLeftFeetBottomHeight() const
{
    const Avatar* avatar = m_Avatar.Dereference();
    return avatar ? avatar->GetLeftFeetBottomHeight() : 0.0f;
}

float Animator::GetRightFeetBottomHeight() const
{
    const Avatar* avatar = m_Avatar.Dereference();
    return avatar ? avatar->GetRightFeetBottomHeight() : 0.0f;
}

Transform* Animator::GetBoneTransform(int humanBone)
{
    Avatar* avatar = m_Avatar.Dereference();
    // AsoMemory runs before the set's constant and bindings are tested, since it may be what fills
    // them.
    if (!AsoMemory(*this) || !avatar || !avatar->IsHuman() || !m_Set.avatarConstant || !m_Set.avatarBindings)
        return nullptr;
    // The bone goes through two tables: first to an index in the human skeleton, then to a node of
    // the avatar skeleton. A negative value in either means that the avatar lacks the bone.
    const int32_t humanIndex = avatar->HumanBoneToSkeletonIndex(humanBone);
    const AvatarConstant& constant = *m_Set.avatarConstant;
    if (humanIndex < 0 || uint32_t(humanIndex) >= constant.m_HumanSkeletonIndexCount)
        return nullptr;
    const int32_t node = constant.m_HumanSkeletonIndexArray[uint32_t(humanIndex)];
    const AvatarBindings& bindings = *m_Set.avatarBindings;
    if (node < 0)
        return nullptr;
    // With a transform hierarchy the node indexes the transforms directly. Without one only
    // exposed nodes have a transform, so they are searched, and null means the bone is not
    // exposed.
    if (m_HasTransformHierarchy)
        return uint32_t(node) < bindings.nodeCount ? bindings.nodeTransforms[node] : nullptr;
    for (uint32_t i = 0; i < bindings.exposedCount; ++i)
        if (bindings.exposed[i].poseNode == node)
            return bindings.exposed[i].transform;
    return nullptr;
}

bool Animator::IsBoneTransform(const Transform* transform)
{
    // A null transform is refused first, as it would otherwise match any empty binding entry.
    if (!transform || !AsoMemory(*this) || !m_Set.avatarBindings)
        return false;
    const AvatarBindings& bindings = *m_Set.avatarBindings;
    if (m_HasTransformHierarchy)
    {
        for (uint32_t i = 0; i < bindings.nodeCount; ++i)
            if (bindings.nodeTransforms[i] == transform)
                return true;
        return false;
    }
    // An exposed entry counts as a bone only if it is tied to a skeleton name; a transform listed
    // without one gives false.
    for (uint32_t i = 0; i < bindings.exposedCount; ++i)
        if (bindings.exposed[i].transform == transform && bindings.exposed[i].skeletonNameIndex != -1)
            return true;
    return false;
}

// ---- Recording and playback ---------------------------------------------------

namespace
{
float AsoCursorTime(Animator& animator)
{
    return animator.GetRecorder().GetCursorTime();
}

void AsoSeekPlayback(Animator& animator, float time)
{
    animator.SeekPlayback(time);
}

void AsoRecordFrame(Animator& animator, float deltaTime)
{
    AnimatorEvaluationSet& set = animator.GetEvaluationSet();
    // Without working memory there is nothing to copy, and the recorder's frames and cursor stay
    // as they are.
    if (set.avatarMemory)
        animator.GetRecorder().RecordFrame(deltaTime, *set.avatarMemory);
}

// Whether a recorded frame has the layout of the working memory it would
// replace: the same machines, states, motion sets, layers and values. A
// frame of another controller (recorded before the animator changed its
// controller) would be read past its arrays.
bool AsoFrameFits(const AvatarEvalMemory& frame, const ControllerMemory* current)
{
    const ControllerMemory* recorded = frame.m_ControllerMemory.Get();
    // The counts are compared first, because the loop below uses the current machine count to
    // index both arrays.
    if (!recorded || !current || recorded->m_StateMachineCount != current->m_StateMachineCount ||
        recorded->m_LayerCount != current->m_LayerCount)
        return false;
    for (uint32_t i = 0; i < current->m_StateMachineCount; ++i)
    {
        const StateMachineMemory* a = recorded->m_StateMachineMemory[i].Get();
        const StateMachineMemory* b = current->m_StateMachineMemory[i].Get();
        if (!a || !b || a->m_StateMemoryCount != b->m_StateMemoryCount || a->m_MotionSetCount != b->m_MotionSetCount)
            return false;
    }
    const ValueArray* a = recorded->m_Values.Get();
    const ValueArray* b = current->m_Values.Get();
    // Without values on one side the frame fits only if the other side has none either.
    if (!a || !b)
        return a == b;
    return a->m_BoolCount == b->m_BoolCount && a->m_IntCount == b->m_IntCount && a->m_FloatCount == b->m_FloatCount &&
           a->m_PositionCount == b->m_PositionCount && a->m_QuaternionCount == b->m_QuaternionCount &&
           a->m_ScaleCount == b->m_ScaleCount;
}

// The evaluation reaches the recorder through these; only the recorder's
// operations below change the recorder mode, so they install them.
void AsoInstallRecorderHooks()
{
    // The hooks are shared by all animators and receive the animator as an argument, so installing
    // them again just writes the same pointers.
    AnimatorRecorderHooks& hooks = GetAnimatorRecorderHooks();
    hooks.cursorTime = &AsoCursorTime;
    hooks.seekPlayback = &AsoSeekPlayback;
    hooks.recordFrame = &AsoRecordFrame;
}
} // namespace

bool Animator::SnapshotMemory()
{
    // A blob size other than 0 marks memory that is already one block. In that case, or without
    // any memory, there is nothing to convert.
    if (m_Set.memoryBlobSize != 0 || !m_Set.avatarMemory)
        return m_Set.avatarMemory != nullptr;
    uint32_t size = 0;
    // Copied before the old tree is destroyed, since the tree is the source. The copy comes from
    // the memory block and the tree belongs to the animator's allocator, so each is released
    // through its own owner.
    AvatarEvalMemory* block = SnapshotAvatarMemory(*m_Set.avatarMemory, m_MemoryBlock, size);
    if (m_Set.controllerMemory)
        DestroyControllerMemory(m_Set.controllerMemory, m_Allocator);
    DestroyAvatarEvalMemory(m_Set.avatarMemory, m_Allocator);
    m_Set.avatarMemory = block;
    // The old controller pointer led into the destroyed tree; the new one is taken from the link
    // inside the block. If no block was given, both pointers end up null and the result is false.
    m_Set.controllerMemory = block ? block->m_ControllerMemory.Get() : nullptr;
    m_Set.memoryBlobSize = block ? size : 0;
    return block != nullptr;
}

void Animator::StartRecording(int frameCount)
{
    AsoInstallRecorderHooks();
    IsBound();
    SnapshotMemory();
    if (m_RecorderMode == kRecorderPlayback)
    {
        LogWarning("Can't call StartRecording while in playback mode. You must call StopPlayback.");
        return;
    }
    // Init frees the frames of an earlier recording, so it comes after the mode test: a refused
    // call keeps them for the playback in progress.
    m_Recorder.Init(frameCount);
    m_RecorderMode = kRecorderRecord;
}

void Animator::StopRecording()
{
    // Only the mode changes. The frames stay in the recorder, where StartPlayback and later seeks
    // find them.
    m_RecorderMode = kRecorderNone;
}

void Animator::StartPlayback()
{
    AsoInstallRecorderHooks();
    if (m_RecorderMode == kRecorderRecord)
    {
        LogWarning("Can't call StartPlayback while in record mode. You must call StopRecording.");
        return;
    }
    // No frame is loaded yet; that happens with the first seek.
    m_RecorderMode = kRecorderPlayback;
}

void Animator::StopPlayback()
{
    m_RecorderMode = kRecorderNone;
}

float Animator::GetPlaybackTimeChecked()
{
    if (m_RecorderMode == kRecorderPlayback)
        return m_PlaybackTime;
    LogWarning("Can't call GetPlaybackTime while not in playback mode. You must call StartPlayback before.");
    // The same value the recorder gives for its times while it holds no frames.
    return -1.0f;
}

void Animator::SetPlaybackTimeChecked(float time)
{
    if (m_RecorderMode == kRecorderPlayback)
        SeekPlayback(time);
    else
        LogWarning("Can't call SetPlaybackTime while not in playback mode. You must call StartPlayback before.");
}

// Loads the last recorded frame not later than `time` into the working memory and keeps the
// remaining time as the playback delta. If it cannot, it warns and sets both playback values to 0.
void Animator::SeekPlayback(float time)
{
    float frameTime = 0;
    const AvatarEvalMemory* frame = m_Recorder.SeekToTime(time, frameTime);
    if (!frame)
    {
        LogWarning("Can't playback from recorder, no recorded data found");
        m_PlaybackDelta = m_PlaybackTime = 0;
        return;
    }
    // The recorder gives a later frame only when `time` lies before the oldest one. That frame is
    // still loaded; the warning says why the result differs from the request.
    if (time < frameTime)
        LogWarning(m_RecorderMode == kRecorderRecord && m_Speed < 0
                       ? "Cannot rewind Animator Recorder anymore. No more recorded data"
                       : "Animator Recorder does not have recorded data at given time");
    else if (time > m_Recorder.GetStopTime())
        LogWarning("Animator Recorder does not have recorded data at given time, Animator will update based on "
                   "current AnimatorParameters");
    // The order matters: binding provides the memory, the snapshot makes it one block of known
    // size, and only then can the frame be compared with the current controller memory.
    if (!IsBound() || !SnapshotMemory() || !AsoFrameFits(*frame, m_Set.controllerMemory))
    {
        LogWarning("Can't playback from recorder, no recorded data found");
        m_PlaybackDelta = m_PlaybackTime = 0;
        return;
    }
    m_PlaybackTime = time;
    // A frame is a relocated block: a byte copy of it is valid wherever it
    // lands, in the current block when it fits, else in a new one.
    const uint32_t size = m_Recorder.GetFrameSize(frame);
    if (!m_Set.avatarMemory || size > m_Set.memoryBlobSize)
    {
        // The block taken gives the current one back.
        m_Set.avatarMemory = static_cast<AvatarEvalMemory*>(m_MemoryBlock.Allocate(size, 16));
        // Cleared at once, because the old block is gone and the pointer led into it. The size
        // follows only after the allocation has succeeded.
        m_Set.controllerMemory = nullptr;
        m_Set.memoryBlobSize = 0;
        if (!m_Set.avatarMemory)
        {
            LogWarning("Can't playback from recorder, cannot allocate memory for recorded data.");
            m_PlaybackDelta = m_PlaybackTime = 0;
            return;
        }
        m_Set.memoryBlobSize = size;
    }
    // The frame stays in the recorder, which owns it, so the same frame can be loaded again. A
    // smaller frame leaves the block size unchanged, as it tells how much the block can hold.
    std::memcpy(static_cast<void*>(m_Set.avatarMemory), frame, size);
    m_Set.controllerMemory = m_Set.avatarMemory->m_ControllerMemory.Get();
    // What is left to evaluate beyond the frame: a seek to 1.5 that finds the frame at 1.25 leaves
    // 0.25. Before the oldest frame the value is negative.
    m_PlaybackDelta = time - frameTime;
}
