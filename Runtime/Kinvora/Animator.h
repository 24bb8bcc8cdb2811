#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Transform/TransformChangeMessages.h"
#include "Runtime/Kinvora/AvatarRecords.h"
#include "Runtime/Kinvora/ControllerEvaluation.h"
#include "Runtime/Kinvora/KinvoraMemory.h"
#include "Runtime/Player/Behaviour/Behaviour.h"
#include "Runtime/Player/Utilities/UserList.h"
#include "Runtime/Kinvora/RuntimeAnimatorController.h"
#include "Runtime/Kinvora/AnimatorRecorder.h"
#include "Runtime/Kinvora/AnimatorScriptRecords.h"

class Animator;
class Avatar;
class AnimationClip;
class Renderer;
class RuntimeAnimatorController;
class Transform;
struct AnimationSetBindings;
struct AvatarBindings;
struct ControllerBindings;

// The records one animator evaluates with, made when it binds its avatar and
// controller and reused every frame. "Bound" means both the avatar memory and
// the controller memory exist. Every record but the two constants belongs to
// the set and comes from its allocator.
struct AnimatorEvaluationSet
{
    const kinvora::AvatarConstant* avatarConstant = nullptr;
    kinvora::AvatarEvalInput* avatarInput = nullptr;
    kinvora::AvatarEvalOutput* avatarOutput = nullptr;
    kinvora::AvatarEvalMemory* avatarMemory = nullptr;
    kinvora::AvatarEvalWorkspace* avatarWorkspace = nullptr;
    const kinvora::ControllerConstant* controllerConstant = nullptr;
    kinvora::ControllerMemory* controllerMemory = nullptr;
    kinvora::ControllerEvalWorkspace* controllerWorkspace = nullptr;
    ControllerBindings* controllerBindings = nullptr;
    AvatarBindings* avatarBindings = nullptr;
    // The clips' sampling caches of the controller's clip set.
    kinvora::ClipSetMemory* clipSetMemory = nullptr;
    // Byte size of the avatar memory once relocated into one block
    // (recording and playback), else 0: a relocated memory (with its
    // controller memory inside) belongs to the block that holds it; a live
    // one belongs to the set's allocator.
    uint32_t memoryBlobSize = 0;
    bool ownsAvatarConstant = false;
    // The set's own animation set (clip sampling builds one for its clip).
    AnimationSetBindings* ownAnimationSet = nullptr;
    kinvora::ControllerConstant* ownControllerConstant = nullptr;
    // An animator's main set made with a human avatar: counted among the
    // human sets until it is destroyed.
    bool countedHuman = false;

    bool IsBound() const { return avatarMemory && controllerMemory; }
};

// The allocator of an animator's main set: every record in one block of its
// own. The records link to each other by 32-bit self-relative offsets, and
// separate heap blocks on this machine can lie further apart than such an
// offset reaches; in one block every link fits. Allocation fails (null)
// once the block is full; the animator then binds again with a larger one.
class AnimatorSetAllocator : public kinvora::memory::Allocator
{
public:
    explicit AnimatorSetAllocator(MemLabel label) : m_Label(label) {}
    ~AnimatorSetAllocator() { Release(); }
    AnimatorSetAllocator(const AnimatorSetAllocator&) = delete;
    AnimatorSetAllocator& operator=(const AnimatorSetAllocator&) = delete;

    // A fresh empty block of `size` bytes in place of the old one; false
    // when the memory cannot be had.
    bool Reserve(uint32_t size);
    void Release();
    void* Allocate(uint32_t size, uint32_t alignment) override;
    void Deallocate(void*) override {}
    uint32_t GetCapacity() const { return m_Size; }
    uint32_t GetUsed() const { return m_Used; }
    // Whether a request did not fit since the last Reserve.
    bool WasExhausted() const { return m_Exhausted; }

private:
    MemLabel m_Label;
    uint8_t* m_Block = nullptr;
    uint32_t m_Size = 0;
    uint32_t m_Used = 0;
    bool m_Exhausted = false;
};

// What the recorder lends the evaluation: the time of its cursor, a seek in
// playback, and taking the current memory as the next frame. Filled once by
// the recorder's owner; while empty no animator can be recording or playing
// back (only the recorder's operations change the recorder mode).
struct AnimatorRecorderHooks
{
    float (*cursorTime)(Animator& animator) = nullptr;
    void (*seekPlayback)(Animator& animator, float time) = nullptr;
    void (*recordFrame)(Animator& animator, float deltaTime) = nullptr;
};
AnimatorRecorderHooks& GetAnimatorRecorderHooks();

// The fixed rotation per IK goal (0..3) between a goal's stored rotation and
// the rotation scripts and target matching see: seen = stored x offset.
kinvora::float4 AnimatorGoalAxisOffset(int goal);

// Plays an animator controller on its game object, optionally through an
// avatar. Bound lazily: the assets' changes unbind it and its next update
// binds again.
class Animator : public Behaviour
{
    DECLARE_OBJECT_CLASS(Animator, Behaviour, 95, "Animator", false)
public:
    enum CullingMode
    {
        kCullAlwaysAnimate = 0,
        kCullBasedOnRenderers = 1
    };
    enum RecorderMode
    {
        kRecorderNone = 0,
        kRecorderPlayback = 1,
        kRecorderRecord = 2
    };
    // Meta flag of the three stored switches: not animatable, so the
    // animator's own curves never bind them.
    enum
    {
        kAnimatorNotAnimatableMeta = 0x800000
    };

    Animator(MemLabel label, ObjectCreationMode mode);
    ~Animator() override;
    DECLARE_OBJECT_SERIALIZE()
    static void InitializeClass();

    void PostLoad(int mode) override;
    void CheckConsistency() override {}
    void Reset() override;
    void Deactivate(int mode) override;
    virtual void OnTransformChanged(int changeMask);

    // Binding.
    void Bind();
    void Unbind();
    bool IsBound();
    const kinvora::AvatarConstant* GetAvatarConstant();
    bool HasController() const { return !m_Controller.IsNull(); }
    Transform* GetAvatarRoot();
    AnimatorEvaluationSet& GetEvaluationSet() { return m_Set; }
    const AnimatorEvaluationSet& GetEvaluationSet() const { return m_Set; }

    // Culling and manager membership.
    void SetupCulling();
    void UpdateManagerMembership();
    void SetVisible(bool visible);
    bool IsVisible() const { return m_Visible; }
    int GetFrameListIndex() const { return m_FrameListIndex; }
    int GetFixedListIndex() const { return m_FixedListIndex; }
    void SetFrameListIndex(int index) { m_FrameListIndex = index; }
    void SetFixedListIndex(int index) { m_FixedListIndex = index; }
    const dynamic_array<Renderer*>& GetCullingRenderers() const { return m_Renderers; }

    // Stored fields.
    PPtr<Avatar> GetAvatar() const { return m_Avatar; }
    void SetAvatar(PPtr<Avatar> avatar);
    PPtr<RuntimeAnimatorController> GetRuntimeAnimatorController() const { return m_Controller; }
    void SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController> controller);
    int GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(int mode);
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool apply) { m_ApplyRootMotion = apply; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool animatePhysics);
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }

    // Evaluation (one group of animators, both passes or one of them).
    static void UpdateAnimators(Animator* const* animators, int count, float deltaTime, bool firstPass,
                                bool secondPass);
    void Update(float deltaTime);
    bool SampleAnimationClip(AnimationClip& clip, float time);
    const kinvora::SkeletonPose* GetSkeletonPoseOutput() const;
    void ResetSamplingSet();

    // Results of the last evaluation.
    const Vector3f& GetDeltaPosition() const { return m_DeltaPosition; }
    const Quaternionf& GetDeltaRotation() const { return m_DeltaRotation; }
    const Vector3f& GetPivotPosition() const { return m_PivotPosition; }
    const Vector3f& GetTargetPosition() const { return m_TargetPosition; }
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }

    // Playback settings the evaluation reads.
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed) { m_Speed = speed; }
    bool GetLogWarnings() const { return m_LogWarnings; }
    void SetLogWarnings(bool log) { m_LogWarnings = log; }
    bool GetFireEvents() const { return m_FireEvents; }
    void SetFireEvents(bool fire) { m_FireEvents = fire; }
    int GetRecorderMode() const { return m_RecorderMode; }
    void SetRecorderMode(int mode) { m_RecorderMode = mode; }
    float GetPlaybackDelta() const { return m_PlaybackDelta; }
    void SetPlaybackDelta(float delta) { m_PlaybackDelta = delta; }
    float GetPlaybackTime() const { return m_PlaybackTime; }
    void SetPlaybackTime(float time) { m_PlaybackTime = time; }

    // Target matching as the evaluation runs it; the script operations start
    // and interrupt it.
    bool IsMatchingTarget() const;
    void SetMatch(int stateID, float startTime, const Vector3f& position, const Quaternionf& rotation,
                  const Vector3f& positionWeights, float rotationWeight);
    void EndMatch();
    void SetCompleteMatch(bool complete) { m_CompleteMatch = complete; }
    float GetMatchStartTime() const { return m_MatchStartTime; }
    int GetMatchStateID() const { return m_MatchStateID; }

    // script operations
    // (parameters, triggers, go-to-state requests, layer weights, state
    // queries, recording and the managed API's other members)

    // Warnings of this animator: logged naming it, only while its
    // log-warnings flag is set.
    void LogWarning(const std::string& message) const;

    // Parameters by name hash; each returns an AnimatorParameterResult code.
    int SetFloat(uint32_t id, float value);
    int SetFloatDamp(uint32_t id, float value, float dampTime, float deltaTime);
    int GetFloat(uint32_t id, float& value);
    int SetBool(uint32_t id, bool value);
    int GetBool(uint32_t id, bool& value);
    int SetInteger(uint32_t id, int32_t value);
    int GetInteger(uint32_t id, int32_t& value);
    int SetTrigger(uint32_t id) { return SetBool(id, true); }
    int ResetTrigger(uint32_t id) { return SetBool(id, false); }
    int IsParameterControlledByCurve(uint32_t id);
    // The warning of a nonzero code, naming the parameter by its name or as
    // "Hash 123".
    void ReportParameterError(int result, const std::string& name) const;
    void ReportParameterErrorByHash(int result, int32_t hash) const;

    // Layers, states and transitions.
    int GetLayerCount();
    bool ValidateLayer(int layer);
    std::string GetLayerName(int layer);
    float GetLayerWeight(int layer);
    void SetLayerWeight(int layer, float weight);
    bool GetAnimatorStateInfo(int layer, bool current, AnimatorStateInfo& info);
    bool GetAnimatorTransitionInfo(int layer, AnimatorTransitionInfo& info);
    void GetAnimationClipState(int layer, bool current, std::vector<AnimatorClipInfo>& clips);
    bool IsInTransition(int layer);
    // The first layer, in order, that is not a synchronised layer and whose
    // state machine has a state of that name or path hash; -1 when none has.
    int FindStateByHash(uint32_t stateHash) const;
    void GotoState(int layer, uint32_t stateHash, float normalizedTime, float transitionDuration,
                   float transitionTime);

    // Target matching requests.
    void MatchTarget(const Vector3f& position, const Quaternionf& rotation, int target,
                     const Vector3f& positionWeights, float rotationWeight, float startTime, float targetTime);
    void InterruptMatchTarget(bool completeMatch);
    // A match is under way in layer 0's current state (bound, started, and
    // started in the state that plays now).
    bool IsMatchingTargetInCurrentState();
    void SetTarget(int target, float targetTime);
    Quaternionf GetScriptTargetRotation() const;

    // IK goals, look-at, body and root of the human pose and the avatar's
    // memory; goals outside 0..3 are refused.
    Vector3f GetIKPosition(int goal);
    void SetIKPosition(int goal, const Vector3f& position);
    Quaternionf GetIKRotation(int goal);
    void SetIKRotation(int goal, const Quaternionf& rotation);
    float GetIKPositionWeight(int goal);
    void SetIKPositionWeight(int goal, float weight);
    float GetIKRotationWeight(int goal);
    void SetIKRotationWeight(int goal, float weight);
    void SetLookAtPosition(const Vector3f& position);
    void SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight);
    Vector3f GetBodyPosition();
    void SetBodyPosition(const Vector3f& position);
    Quaternionf GetBodyRotation();
    void SetBodyRotation(const Quaternionf& rotation);
    Vector3f GetRootPosition();
    void SetRootPosition(const Vector3f& position);
    Quaternionf GetRootRotation();
    void SetRootRotation(const Quaternionf& rotation);
    float GetGravityWeight();
    float GetPivotWeight();
    float GetFeetPivotActive();
    void SetFeetPivotActive(float value);
    bool GetStabilizeFeet();
    void SetStabilizeFeet(bool value);
    bool GetLayersAffectMassCenter();
    void SetLayersAffectMassCenter(bool value);

    // The avatar's answers (neutral without one) and its bones.
    bool IsOptimizable() const;
    bool IsHuman() const;
    bool HasRootMotion() const;
    float GetHumanScale() const;
    float GetLeftFeetBottomHeight() const;
    float GetRightFeetBottomHeight() const;
    Transform* GetBoneTransform(int humanBone);
    bool IsBoneTransform(const Transform* transform);
    bool IsInManagerList() const { return m_FrameListIndex != -1 || m_FixedListIndex != -1; }

    // Recording and playback.
    void StartRecording(int frameCount);
    void StopRecording();
    void StartPlayback();
    void StopPlayback();
    float GetPlaybackTimeChecked();
    void SetPlaybackTimeChecked(float time);
    float GetRecorderStartTime() const { return m_Recorder.GetStartTime(); }
    float GetRecorderStopTime() const { return m_Recorder.GetStopTime(); }
    void SeekPlayback(float time);
    // Relocates the working memory into one block (once); false when the
    // block could not be had (the memory is then gone until the next bind).
    bool SnapshotMemory();
    AnimatorRecorder& GetRecorder() { return m_Recorder; }

private:
    AnimatorRecorder m_Recorder{kMemAnimation};
    // The relocated working memory while recording or playing back (the main
    // set's block cannot give its records back one by one).
    AnimatorMemoryBlock m_MemoryBlock{kMemAnimation};

public:

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    static void OnRendererEvent(void* userData, Object* sender, int eventCode);
    void ClearCullingRenderers();
    bool AnyRendererVisible() const;
    bool CreateAvatarState(const kinvora::AvatarConstant* constant, kinvora::memory::Allocator& allocator,
                           AnimatorEvaluationSet& set);
    bool CreateControllerState(const kinvora::ControllerConstant& constant, AnimationSetBindings& animationSet,
                               kinvora::memory::Allocator& allocator, AnimatorEvaluationSet& set);
    void DestroySet(AnimatorEvaluationSet& set, kinvora::memory::Allocator& allocator);
    void SeedAvatarX(kinvora::AvatarEvalMemory& memory);
    // One attempt at binding into the main set's current block.
    bool BindInto(RuntimeAnimatorController* controller, const kinvora::ControllerConstant* constant,
                  AnimationSetBindings* animationSet, const kinvora::AvatarConstant* avatarConstant);

    // Evaluation steps (AnimatorEvaluation.cpp).
    void PrepareDeltaTime(float deltaTime);
    // Recording with a negative speed: preparing the delta time seeks the
    // recorder, which the first pass does on the main thread; any other
    // animator's evaluation job prepares its own.
    bool SeeksRecording() const;
    void EvaluateController();
    // These three return true when they sent a message whose handler may
    // run other code (a script, a body that moves itself).
    bool FireAnimationEvents();
    void NoteWhetherEventsAreDue();
    bool ApplyRootMotion();
    bool ApplyBuiltinRootMotion();
    // On the evaluation job: an animator whose root motion moves nothing
    // and that nobody hears move keeps the pose its records take from its
    // own transform; the first pass then only copies it (see
    // AnimatorEvaluation.cpp).
    void SettleStandingRootMotion();
    void EvaluateIK();
    void WriteOutput();
    void FinishFrame(float deltaTime);
    void RecordFrame(float deltaTime);
    void UpdateTargetMatching(bool complete);
    bool InPlayback() const;
    static int EvaluateControllerJob(void* userData);
    // The evaluation job of a frame that may take both passes in one job
    // group: 1 when the animator needs the main thread before its
    // write-back (an event due, root motion to apply, a visible human).
    static int EvaluateQuietJob(void* userData);
    // The rest of such a frame for one animator once every evaluation of
    // the update asked for nothing: the settled pose taken and, when
    // visible, the write-back.
    static int FinishQuietJob(void* userData);
    // Whether the animator's evaluation waits for the main thread: a lazy
    // bind, a recorder's seek (both run there in list order).
    bool NeedsMainThreadBeforeEvaluation() const;
    // The staged update over the caller's own list, which may hold null
    // and unbound animators (every stage passes them over). The
    // evaluations return 1, leaving the animator unevaluated, when it
    // needs the main thread first, and as EvaluateQuietJob otherwise.
    static int EvaluateListedQuietJob(void* userData);
    static int FinishListedQuietJob(void* userData);
    // A first pass called alone: 1 when the animator needs the main thread
    // first (left unevaluated) or its walk (an event due, root motion to
    // apply); otherwise the walk's work for it, the settled pose's copy, is
    // done at once, kept undoable (see GiveBackSettledPose) for a pass in
    // which another animator asked for the walk after all.
    static int EvaluateFirstPassJob(void* userData);
    // A second pass: 1 for a visible human (its IK callbacks run on the
    // main thread between its jobs); otherwise each visible animator is
    // written as a generic one.
    static int CheckGenericSecondPassJob(void* userData);
    static int WriteListedGenericOutputJob(void* userData);
    // The animators whose main set is made with a human avatar: with none,
    // no animator of a second pass can be a human, and the look for one is
    // left out.
    static int HumanSetCount();
    // Whether the animator takes part in this update's jobs: the caller's
    // list may hold null and unbound animators.
    static bool IsListedBound(const Animator* animator) { return animator && animator->m_Set.IsBound(); }
    void TakeSettledPose();
    // Puts back what the first pass's job left before its settled pose was
    // taken (the evaluated root and the two flags), so that the walk finds
    // the animator as the evaluation left it; nothing when none was taken.
    void GiveBackSettledPose();
    // A human's second pass up to its first write-back: flags, human pose,
    // IK and write-back in one job.
    static int EvaluateHumanJob(void* userData);
    // An IK layer's pass: IK, then the write-back.
    static int EvaluateIKAndWriteJob(void* userData);
    static int WriteOutputJob(void* userData);
    // The second pass's write-back of a generic animator when no human
    // animator (and so no IK callback) shares the update: its flags are set
    // on the job, just before the write they order.
    static int WriteGenericOutputJob(void* userData);
    // On the write-back job: true when the frame's finish of this animator
    // would change nothing (no owed message, no generic or reference
    // values, no recording, no first evaluation to end).
    bool FinishChangesNothing() const;
    // What the second pass sets before an animator's first write-back: the
    // write-output flag set, no transform marked, no change message owed.
    void ClearWriteBackState();
    // Built-in root motion that moved the animator's own transform silently:
    // the walk that marks its hierarchy changed runs in a job, and its
    // messages are sent on the main thread, before any script or handler
    // can look at the hierarchy (DeferRootMotionMarking).
    bool DeferRootMotionMarking();
    // On the write-back job: takes the own transform's owed change message
    // when this animator alone hears it (see AnimatorEvaluation.cpp).
    void TakeOwnChangeMessage(Transform& own);
    static int MarkRootMotionJob(void* userData);
    static void FinishDeferredRootMotion();

    // Stored.
    PPtr<Avatar> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    int32_t m_CullingMode = kCullAlwaysAnimate;
    bool m_ApplyRootMotion = true;
    bool m_AnimatePhysics = false;
    bool m_HasTransformHierarchy = true;

    // Runtime.
    // Set by the frame's write-back job once it has marked the animated
    // transforms changed, with the messages they owe; FinishFrame sends
    // those, or notifies the whole hierarchy when the job did not mark it.
    bool m_HierarchyMarked = false;
    TransformChangeMessages m_OwedChangeMessages;
    // Set while this animator's root-motion walk waits in the first pass's
    // list; the walk's messages are kept in m_OwedChangeMessages until the
    // list is finished (before the second pass clears them).
    bool m_RootMotionMarkPending = false;
    // Set by the evaluation job when the root motion of this frame moves
    // nothing and no component hears it: the own transform's world pose, as
    // read then.
    bool m_RootMotionSettled = false;
    // Set by the evaluation job when no clip it played this frame has
    // events (read from a plain controller's list, loading nothing): the
    // first pass then skips this animator's look for events, until a
    // message that may run other code has been sent.
    bool m_NoEventsDue = false;
    Vector3f m_SettledPosition;
    Quaternionf m_SettledRotation;
    // Set by the first pass's job when it took the settled pose ahead of
    // the walk; the evaluated root it replaced, kept bit for bit.
    bool m_SettledPoseTaken = false;
    kinvora::float4 m_EvaluatedRootPosition;
    kinvora::float4 m_EvaluatedRootRotation;
    int32_t m_FrameListIndex = -1;
    int32_t m_FixedListIndex = -1;
    bool m_Visible = false;
    AnimatorSetAllocator m_Allocator{kMemAnimation};
    // The bytes the last binding took: the next one starts with a block of it.
    uint32_t m_LastSetSize = 0;
    // A binding was made with the present assets and left no controller
    // state (a controller without an animation set, or one that could not
    // bind): binding again gives the same until an asset changes or the
    // animator is unbound, so the lazy bind does not repeat it every frame.
    bool m_BindAttempted = false;
    AnimatorEvaluationSet m_Set;
    kinvora::memory::ChainedAllocator m_SamplingAllocator{0x40000};
    AnimatorEvaluationSet m_SamplingSet;
    Vector3f m_DeltaPosition = Vector3f(0, 0, 0);
    Quaternionf m_DeltaRotation;
    Vector3f m_PivotPosition = Vector3f(0, 0, 0);
    Vector3f m_TargetPosition = Vector3f(0, 0, 0);
    Quaternionf m_TargetRotation;
    float m_MatchStartTime = -1.0f;
    int32_t m_MatchStateID = -1;
    Vector3f m_MatchPosition = Vector3f(0, 0, 0);
    Quaternionf m_MatchRotation;
    Vector3f m_MatchPositionWeights = Vector3f(1, 1, 1);
    float m_MatchRotationWeight = 0;
    bool m_CompleteMatch = false;
    float m_Speed = 1.0f;
    bool m_LogWarnings = true;
    bool m_FireEvents = true;
    dynamic_array<Renderer*> m_Renderers{kMemDynamicArray};
    UserListNode m_AvatarNode{this};
    UserListNode m_ControllerNode{this};
    int32_t m_RecorderMode = kRecorderNone;
    float m_PlaybackDelta = 0;
    float m_PlaybackTime = 0;
    // The controller's clips while events fire (kept to reuse its storage).
    AnimationClipList m_EventClips;
};
