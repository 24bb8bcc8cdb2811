/*
 * Declares the component that plays legacy clips, the list node that registers it with the
 * manager, and the entry type for queued clips. The component keeps its clip references apart from
 * the states that play them, and apart again from the curve bindings through which values reach
 * their targets. Changes to states or bindings can be noted as dirty bits instead of being acted
 * on at once. The manager holds two circular lists and reaches each component through the node
 * embedded in it, so joining or leaving a list allocates nothing.
 */
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Player/Behaviour/Behaviour.h"

// Pointers to these types are enough here; Animation itself has to be named before the node type,
// which stores a pointer to its owner.
class Renderer;
class Transform;
class Animation;

// Membership of an Animation in one of the legacy animation manager's two
// lists; a node not in a list links to itself.
struct AnimationListNode
{
    // Both links start at the node itself, so no code here needs a null check: the neighbours of a
    // lone node are the node.
    AnimationListNode* prev = this;
    AnimationListNode* next = this;
    Animation* owner = nullptr;
    AnimationListNode() = default;
    // Neighbours store this node's address, so a copy would carry links that nobody points back
    // to.
    AnimationListNode(const AnimationListNode&) = delete;
    AnimationListNode& operator=(const AnimationListNode&) = delete;
    ~AnimationListNode() { Unlink(); }
    // On a list head the same test tells whether the list has entries.
    bool IsLinked() const { return next != this; }
    // Works on a lone node too, where the first two writes only store the node's own address
    // again.
    void Unlink()
    {
        prev->next = next;
        next->prev = prev;
        // Linking back to itself makes a second Unlink, such as the one in the destructor, leave
        // the former neighbours alone.
        prev = next = this;
    }
    // Given a list head, this appends at the tail, because the list is circular: with head, A, B,
    // inserting C yields head, A, B, C.
    void InsertBefore(AnimationListNode& head)
    {
        // Must come before head.prev is read: if this node is already the last one, head.prev
        // would be the node itself and it would end up linked to itself.
        Unlink();
        prev = head.prev;
        next = &head;
        head.prev->next = this;
        head.prev = this;
    }
};

// One waiting request: the state to start together with the play mode and fade length to start it
// with.
struct QueuedAnimation
{
    int playMode = 0;
    float fadeLength = 0;
    AnimationState* state = nullptr;
};

// Plays legacy key-frame clips on its game object and the objects below it
// through one named state per clip.
class Animation : public Behaviour
{
    DECLARE_OBJECT_CLASS(Animation, Behaviour, 111, "Animation", false)
public:
    enum
    {
        kStopSameLayer = 0,
        kStopAll = 4,
        kQueue = 1
    };
    // Separate bits, so both kinds of work can be pending in one mask: 1 | 2 = 3.
    enum
    {
        kDirtyRebind = 1,
        kDirtySort = 2
    };
    enum
    {
        // Sizes m_ActiveStates, so m_ActiveStateCount has to stay at or below 32.
        kMaxActiveStates = 32
    };

    Animation(MemLabel label, ObjectCreationMode mode);
    ~Animation() override;
    void PostLoad(int mode) override;
    void Deactivate(int mode) override;
    DECLARE_OBJECT_SERIALIZE()
    static void InitializeClass();

    // Play by name: false, with the not-found error, when no state has it.
    bool Play(const std::string& name, int mode);
    bool Play(AnimationState& state, int mode);
    void CrossFade(const std::string& name, float fadeLength, int mode);
    void CrossFade(AnimationState& state, float fadeLength, int mode, bool clearQueue);
    void Blend(const std::string& name, float targetWeight, float fadeLength);
    void Blend(AnimationState& state, float targetWeight, float fadeLength);
    AnimationState* QueueCrossFade(const std::string& name, float fadeLength, int queueMode, int playMode);
    AnimationState* QueueCrossFade(AnimationState& state, float fadeLength, int queueMode, int playMode);
    void Stop();
    void Stop(const std::string& name);
    void Rewind();
    void Rewind(const std::string& name);
    void Sample();
    bool IsPlaying();
    bool IsPlaying(const std::string& name);
    AnimationState* GetState(const std::string& name);
    AnimationState* FindStateByClip(AnimationClip* clip);
    int GetStateCount();
    AnimationState* GetStateAtIndex(int index);
    void AddClip(AnimationClip& clip, const std::string& name, int firstFrame, int lastFrame, bool addLoopFrame);
    void RemoveClip(AnimationClip& clip);
    void RemoveClip(const std::string& name);
    // Counts list entries, including those whose reference resolves to no clip; the default clip
    // in m_Animation is not counted unless it is in the list as well.
    int GetClipCount() const { return int(m_Animations.size()); }
    bool PlayDefaultAnimation(int mode);
    // Only stores the reference: it neither adds the clip to m_Animations nor sets a dirty bit.
    void SetClip(PPtr<AnimationClip> clip) { m_Animation = clip; }
    PPtr<AnimationClip> GetClip() const { return m_Animation; }
    void SetWrapMode(int mode);
    int GetWrapMode() const { return m_WrapMode; }
    void SetAnimatePhysics(bool on);
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetCullingType(int type);
    int GetCullingType() const { return m_CullingType; }
    void SetVisible(bool visible);
    // The layers form a set, so syncing a layer twice has no further effect.
    void SyncLayer(int layer) { m_SyncedLayers.insert(layer); }
    void UpdateAnimation(double globalTime);
    void BuildAnimationStates();
    // Refers to the live list, so iterators taken from it do not survive a call that adds or
    // removes states.
    const std::vector<AnimationState*>& GetStates() const { return m_States; }
    const dynamic_array<LegacyBoundCurve>& GetBoundCurves() const { return m_BoundCurves; }
    AnimationListNode& GetListNode() { return m_ListNode; }
    bool CheckClipIsLegacy(AnimationClip* clip);

    bool m_PlayAutomatically = true;

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void SampleInternal();
    bool ValidateBoundCurves();
    void RebuildBoundCurves();
    void SortAnimationStates();
    bool BuildActiveStateMasks();
    void BlendActiveStates();
    void BlendAllStates();
    void BlendAdditiveStates();
    void SyncLayerTime(int layer);
    void ProcessQueue();
    void DestroyState(AnimationState* state);
    void DeleteRetiredStates();
    AnimationState* CloneAnimationStateForQueue(AnimationState& state);
    bool IsInStateList(const AnimationState* state) const;
    void CollectCullingRenderers();
    void ClearCullingRenderers();
    void RecomputeVisibility();
    // Static, so it can be handed over as a plain function pointer; it has no this pointer of its
    // own.
    static void RendererEventCallback(void* userData, Object* sender, int eventCode);
    void LogNotFound(const std::string& name);
    void LogNotAttached(const std::string& name);
    static double CurrentTime();

    PPtr<AnimationClip> m_Animation;
    std::vector<PPtr<AnimationClip>> m_Animations;
    int32_t m_WrapMode = 0;
    bool m_AnimatePhysics = false;
    int32_t m_CullingType = 0;

    bool m_Visible = false;
    std::vector<Transform*> m_AnimatedTransforms;
    int m_TransformChangeMask = 0;
    std::vector<Renderer*> m_CullingRenderers;
    dynamic_array<LegacyBoundCurve> m_BoundCurves{kMemAnimation};
    std::vector<AnimationState*> m_States;
    AnimationState* m_ActiveStates[kMaxActiveStates] = {};
    int m_ActiveStateCount = 0;
    int m_DirtyMask = 0;
    // Unlinks itself when the component is destroyed, so the manager's lists keep no pointer to a
    // dead node.
    AnimationListNode m_ListNode;
    std::set<int> m_SyncedLayers;
    std::vector<QueuedAnimation> m_Queue;
    // States removed while the update runs, deleted when it ends.
    int m_UpdateDepth = 0;
    std::vector<AnimationState*> m_Retired;
};

// One weight per state: higher layers take weight first, lower layers get
// what is left, and the participants' weights sum to 1.
void CalculateLayerWeights(AnimationState* const* states, int count, const bool* takesPart, float* weights);

// The two update lists: 0 updated once per frame, 1 (animate physics) in
// every fixed step.
class LegacyAnimationManager
{
public:
    // The index is used directly and has to be 0 or 1.
    AnimationListNode& GetList(int index) { return m_Lists[index]; }
    // Updates the list of the current step with the time manager's time.
    void UpdateAll();

private:
    // These are the heads, not entries: a walk starts at next and ends on returning to the head,
    // and an empty list is a head linked to itself.
    AnimationListNode m_Lists[2];
};
LegacyAnimationManager* GetLegacyAnimationManager();
void InitializeLegacyAnimationManager();
void CleanupLegacyAnimationManager();
