/*
 * Plays legacy animation clips on a game object by blending its states into bound fields. The clip
 * list is turned lazily into states; the play, fade and queue calls change only states and the
 * queue, and nothing reaches the targets until a sample. The manager keeps two lists of components
 * and, in a pass, calls UpdateAnimation on the members of one, which advances the states, starts
 * queued clones and samples. Sampling first repairs what the dirty mask marks (bindings, then
 * state order), then writes the weighted blend, adds the additive states on top and notifies the
 * changed transforms. States are owned by the component, and those removed during an update are
 * deleted only when the outermost update ends.
 */
#include "Runtime/Animation/Animation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Animation/CurveEditing.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/BaseClasses/EventManager.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/SerializationRenames.h"
#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
// Null before InitializeLegacyAnimationManager and again after the cleanup, so components test it
// before they join a list.
LegacyAnimationManager* s_Manager = nullptr;
const uint32_t kAnimationHideFlagMeta = 0x800;

// A weight of 0.0001 or less counts as silent. UpdateAnimation and Sample apply the same threshold
// when they decide whether to sample at all, so the tests have to change together.
bool AnimationStateContributes(const AnimationState* s, int blendMode)
{
    return s->GetClip() && s->GetEnabled() && s->GetWeight() > 0.0001f && s->GetBlendMode() == blendMode;
}

// A sum of weighted quaternions can cancel to almost zero, and dividing by that length would give
// infinities or NaN; the identity rotation is returned instead.
Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length < 0.00001f)
        return Quaternionf(0, 0, 0, 1);
    return Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
}

// Hamilton product a * b: the result rotates by b first and then by a, so the order of the
// arguments matters.
Quaternionf QuaternionProduct(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                       a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

// Scratch of one entry per state: on the stack while small, else from the
// heap.
template <class T> struct StateScratch
{
    T local[64];
    std::vector<T> heap;
    T* data;
    explicit StateScratch(size_t n)
    {
        if (n <= 64)
            data = local;
        else
        {
            heap.resize(n);
            data = heap.data();
        }
    }
};
} // namespace

// Turns raw state weights into final blend weights that sum to 1. Higher layers take their share
// first and lower ones get what is left, which relies on the states arriving sorted by descending
// layer. With weight 0.3 on layer 1 and weight 1 on layer 0, the factors are 1 and 0.7 and the
// results are 0.3 and 0.7. States that take no part get 0.
void CalculateLayerWeights(AnimationState* const* states, int count, const bool* takesPart, float* weights)
{
    if (count == 0)
        return;
    StateScratch<float> sums{size_t(count)};
    StateScratch<int> groups{size_t(count)};
    int group = 0;
    int previousLayer = states[0]->GetLayer();
    sums.data[0] = 0;
    for (int i = 0; i < count; ++i)
    {
        if (takesPart[i])
        {
            if (states[i]->GetLayer() != previousLayer)
            {
                ++group;
                sums.data[group] = 0;
            }
            sums.data[group] += states[i]->GetWeight();
            groups.data[i] = group;
            weights[i] = states[i]->GetWeight();
        }
        else
            weights[i] = 0;
        previousLayer = states[i]->GetLayer();
    }
    StateScratch<float> factors{size_t(group + 1)};
    float remaining = 1;
    for (int g = 0; g <= group; ++g)
    {
        // Dividing by at least 1 scales a group down only when its weights exceed 1 together: two
        // states of weight 1 get 0.5 each, while a lone 0.3 stays 0.3.
        factors.data[g] = remaining / std::max(sums.data[g], 1.0f);
        // A group whose weights reach 1 uses up everything, so the groups after it get factor 0.
        // The clamp keeps a sum above 1 from turning the remainder negative.
        remaining = std::max(remaining - remaining * sums.data[g], 0.0f);
    }
    float total = 0;
    for (int i = 0; i < count; ++i)
        if (takesPart[i])
        {
            weights[i] *= factors.data[groups.data[i]];
            total += weights[i];
        }
    // Normalizing makes a partial sum count in full: a single state of weight 0.25 ends up at 1,
    // so it is not mixed with the target's former value. A total near zero gives all zeros instead
    // of a division by almost nothing.
    float scale = total > 0.0001f ? 1.0f / total : 0.0f;
    for (int i = 0; i < count; ++i)
        weights[i] *= scale;
}

Animation::Animation(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    // The manager's lists link nodes rather than components; UpdateAll gets back to the component
    // through this owner pointer.
    m_ListNode.owner = this;
}

Animation::~Animation()
{
    // The renderers hold callbacks with this object as their user data, so these are removed
    // before anything else is torn down; a later visibility event would otherwise call into a dead
    // component.
    ClearCullingRenderers();
    for (AnimationState* state : m_States)
        delete state;
    m_States.clear();
    DeleteRetiredStates();
    m_Queue.clear();
    m_BoundCurves.clear();
    m_DirtyMask |= kDirtyRebind;
    m_ListNode.Unlink();
}

// Lets data saved under the two older field names load into the present ones.
void Animation::InitializeClass()
{
    RegisterFieldRename("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterFieldRename("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
}

// The order of the fields, and the alignment between them, is the layout of the binary stream;
// moving a line changes how stored data is read.
template <class TransferFunction> void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Animation, "m_Animation", kAnimationHideFlagMeta);
    transfer.Transfer(m_Animations, "m_Animations", kAnimationHideFlagMeta);
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", kAnimationHideFlagMeta);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    transfer.Align();
    transfer.Transfer(m_CullingType, "m_CullingType");
    // Culling types 2 and 3 are folded into 1 on reading, as SetCullingType does, so the rest of
    // the code has only 0 and 1 to tell apart for these values.
    if (transfer.IsReading() && (m_CullingType == 2 || m_CullingType == 3))
        m_CullingType = 1;
}

IMPLEMENT_OBJECT_SERIALIZE(Animation)

double Animation::CurrentTime()
{
    // Without a time manager the clock reads 0, so states can still be created.
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetCurTime() : 0.0;
}

// Runs after loading and may run again on a live component, so the renderer callbacks are dropped
// before they are collected anew. While there are no states yet the collecting is left to
// BuildAnimationStates.
void Animation::PostLoad(int mode)
{
    Super::PostLoad(mode);
    ClearCullingRenderers();
    if (m_CullingType == 1 && !m_States.empty())
    {
        CollectCullingRenderers();
        RecomputeVisibility();
    }
    Korva::GameObject* go = GetGameObjectPtr();
    // Autoplay needs one of the mode bits 1, 4 or 8. The refresh that AnimationFieldNotifier sends
    // uses mode 0, so animating a field of an Animation component does not restart its default
    // clip.
    if (m_PlayAutomatically && (mode & (0x1 | 0x4 | 0x8)) && go && go->IsActiveInHierarchy() && IsPlayMode())
        PlayDefaultAnimation(kStopAll);
}

// Mode 1 leaves playback and bindings as they are. In the other modes playback stops and the
// bindings are dropped, but the states stay, so a later play finds them and the rebind flag has
// the bindings made again at the next sample.
void Animation::Deactivate(int mode)
{
    Super::Deactivate(mode);
    if (mode == 1)
        return;
    Stop();
    if (!m_BoundCurves.empty())
    {
        m_BoundCurves.clear();
        m_DirtyMask |= kDirtyRebind;
    }
}

// A null clip is refused silently, since empty entries in the clip list are tolerated; a clip of
// another animation type is refused with a warning that names it.
bool Animation::CheckClipIsLegacy(AnimationClip* clip)
{
    if (!clip)
        return false;
    if (clip->m_AnimationType != AnimationClip::kLegacy)
    {
        WarningStringObject(FormatString("The AnimationClip '%s' used by the Animation component '%s' must be marked "
                                         "as Legacy.",
                                         clip->GetName(), GetName())
                                .c_str(),
                            clip->GetInstanceID());
        return false;
    }
    return true;
}

// Creates one state per usable clip, the first time states are needed. It does nothing once any
// state exists, so the lookup methods can call it freely; later changes to the clip list have to
// update the states themselves, as AddClip and RemoveClip do.
void Animation::BuildAnimationStates()
{
    if (!m_States.empty() || m_Animations.empty())
        return;
    for (const PPtr<AnimationClip>& entry : m_Animations)
    {
        AnimationClip* clip = entry.Dereference();
        if (!CheckClipIsLegacy(clip))
            continue;
        AnimationState* state = new AnimationState();
        // A clip's own wrap mode wins; 0 means it has none and the component's is used.
        state->Init(clip->GetName(), clip, CurrentTime(), clip->m_WrapMode ? clip->m_WrapMode : m_WrapMode, false);
        m_States.push_back(state);
    }
    // With culling type 1 the renderers are watched only from the moment there are states to cull.
    if (m_CullingType == 1)
    {
        ClearCullingRenderers();
        CollectCullingRenderers();
        RecomputeVisibility();
    }
    m_DirtyMask |= kDirtyRebind;
    // AddToManager refuses a component without states or queue in play mode, so an enabled
    // component has to try again now that it has some.
    if (GetEnabled() && IsGameObjectActive())
        AddToManager();
}

// Returns the first match in the current list order. A queued clone is found under its own longer
// name, not under the name of the state it was made from.
AnimationState* Animation::GetState(const std::string& name)
{
    BuildAnimationStates();
    for (AnimationState* s : m_States)
        if (s->GetName() == name)
            return s;
    return nullptr;
}

// Clones play the same clip as their source, so while one exists the result may be the clone,
// whichever comes first in the list.
AnimationState* Animation::FindStateByClip(AnimationClip* clip)
{
    BuildAnimationStates();
    for (AnimationState* s : m_States)
        if (s->GetClip() == clip)
            return s;
    return nullptr;
}

// The count includes queued clones, and the index of a state can change whenever the list is
// sorted or a state is removed.
int Animation::GetStateCount()
{
    BuildAnimationStates();
    return int(m_States.size());
}

AnimationState* Animation::GetStateAtIndex(int index)
{
    BuildAnimationStates();
    return index >= 0 && index < int(m_States.size()) ? m_States[size_t(index)] : nullptr;
}

bool Animation::IsInStateList(const AnimationState* state) const
{
    return std::find(m_States.begin(), m_States.end(), state) != m_States.end();
}

void Animation::LogNotFound(const std::string& name)
{
    ErrorStringObject(FormatString("The animation state %s could not be played because it couldn't be found!\nPlease "
                                   "attach an animation clip with the name '%s' or call this function only for "
                                   "existing animations.",
                                   name.c_str(), name.c_str())
                          .c_str(),
                      GetInstanceID());
}

void Animation::LogNotAttached(const std::string& name)
{
    ErrorStringObject(FormatString("The animation state %s could not be played because it is not attached to the "
                                   "animation component!\nYou have to provide an animation state that is attached to "
                                   "the same animation component.",
                                   name.c_str())
                          .c_str(),
                      GetInstanceID());
}

bool Animation::Play(const std::string& name, int mode)
{
    AnimationState* state = GetState(name);
    if (!state)
    {
        // The error says the state was not found; the result says the same.
        LogNotFound(name);
        return false;
    }
    return Play(*state, mode);
}

// Playing is a cross-fade of length 0, which switches at once; the queue mode instead appends a
// clone that waits for its turn. A state that is not attached is reported in the log, not by the
// result.
bool Animation::Play(AnimationState& state, int mode)
{
    if (mode == kQueue)
        QueueCrossFade(state, 0, 0, 0);
    else
        CrossFade(state, 0, mode, true);
    return true;
}

void Animation::CrossFade(const std::string& name, float fadeLength, int mode)
{
    AnimationState* state = GetState(name);
    if (!state)
    {
        LogNotFound(name);
        return;
    }
    CrossFade(*state, fadeLength, mode, true);
}

// Raises the target to weight 1 and takes the other states down to 0, on the target's layer only
// or, with kStopAll, on all layers. ProcessQueue passes clearQueue as false, because starting one
// queued entry must not throw away those behind it.
void Animation::CrossFade(AnimationState& target, float fadeLength, int mode, bool clearQueue)
{
    BuildAnimationStates();
    const bool all = (mode & kStopAll) != 0;
    for (AnimationState* q : m_States)
    {
        if (!all && q->GetLayer() != target.GetLayer())
            continue;
        if (q == &target)
        {
            q->SetEnabled(true);
            // A fade of 0.001 or less is carried out at once, for the target here and for the
            // others below, so no fade is set up over a length of almost nothing.
            if (fadeLength > 0.001f)
                q->SetupFade(1.0f, fadeLength, false);
            else
                q->SetWeightImmediate(1.0f, false);
            q->SetFadeOutLength(fadeLength);
        }
        else if (fadeLength > 0.001f)
            q->SetupFade(0, fadeLength, true);
        else
        {
            q->Stop();
            q->SetWeight(0);
        }
    }
    // A direct play request overrides what was waiting: entries on the affected layers leave the
    // queue, and their clones are marked so that the next update destroys them.
    if (clearQueue)
        for (size_t i = 0; i < m_Queue.size();)
        {
            AnimationState* queued = m_Queue[i].state;
            if (all || queued->GetLayer() == target.GetLayer())
            {
                // Erasing moves the next entry to this index, so the index advances only when the
                // entry is kept.
                m_Queue.erase(m_Queue.begin() + long(i));
                queued->Stop();
                queued->SetRemoveWhenStopped(true);
                queued->MarkPendingRemoval();
            }
            else
                ++i;
        }
    if (!IsInStateList(&target))
        LogNotAttached(target.GetName());
}

void Animation::Blend(const std::string& name, float targetWeight, float fadeLength)
{
    AnimationState* state = GetState(name);
    if (!state)
    {
        LogNotFound(name);
        return;
    }
    Blend(*state, targetWeight, fadeLength);
}

// Fades one state to the given weight and leaves the others alone, unlike CrossFade. The target
// weight needs no matching with the others, since CalculateLayerWeights normalizes at sampling
// time.
void Animation::Blend(AnimationState& state, float targetWeight, float fadeLength)
{
    BuildAnimationStates();
    if (!IsInStateList(&state))
    {
        LogNotAttached(state.GetName());
        return;
    }
    state.SetEnabled(true);
    state.SetupFade(targetWeight, fadeLength, false);
    state.SetFadeOutLength(fadeLength);
}

// Makes a separate state so that a clip can be queued while its own state is still playing. A
// clone of "Walk" is named "Walk - Queued Clone" and keeps "Walk" as its parent name, by which
// Stop and IsPlaying find it. Null means the source is not in this component's list.
AnimationState* Animation::CloneAnimationStateForQueue(AnimationState& state)
{
    BuildAnimationStates();
    if (!IsInStateList(&state))
        return nullptr;
    AnimationState* clone = new AnimationState();
    clone->Init(state.GetName() + " - Queued Clone", state.GetClip(), CurrentTime(), state.GetWrapMode(), true);
    clone->SetParentName(state.GetName());
    clone->SetLayer(state.GetLayer());
    // The clone plays the same clip, so the source's curve table fits it and no rebind is needed;
    // DestroyState takes care of the case where the source goes first.
    clone->ShareCurves(state);
    // Setting up the clone must not leave changes that the next update would collect into the
    // dirty mask; the sort that a new list entry does need is requested below.
    clone->ClearPendingChanges();
    m_States.push_back(clone);
    m_DirtyMask |= kDirtySort;
    return clone;
}

AnimationState* Animation::QueueCrossFade(const std::string& name, float fadeLength, int queueMode, int playMode)
{
    AnimationState* state = GetState(name);
    if (!state)
    {
        LogNotFound(name);
        return nullptr;
    }
    return QueueCrossFade(*state, fadeLength, queueMode, playMode);
}

// Queue mode 0 waits until the playing states run out; any other mode starts the clone now. The
// returned clone belongs to the component and is removed after it stops, so callers must not keep
// the pointer beyond that.
AnimationState* Animation::QueueCrossFade(AnimationState& state, float fadeLength, int queueMode, int playMode)
{
    AnimationState* clone = CloneAnimationStateForQueue(state);
    if (!clone)
    {
        LogNotAttached(state.GetName());
        return nullptr;
    }
    clone->SetRemoveWhenStopped(true);
    if (queueMode != 0)
        CrossFade(*clone, fadeLength, playMode, true);
    else
    {
        QueuedAnimation entry;
        entry.playMode = playMode;
        entry.fadeLength = fadeLength;
        entry.state = clone;
        m_Queue.push_back(entry);
        // A clone waiting in the queue is what makes the component worth
        // updating even while nothing plays.
        if (GetEnabled() && IsGameObjectActive())
            AddToManager();
    }
    return clone;
}

// Starts the entries whose fade is at least as long as what is left of the playing states, so that
// the fade ends about when they do. With a clip of 2 seconds at time 1.8, 0.2 is left: a fade of
// 0.3 starts now, a fade of 0.1 waits.
void Animation::ProcessQueue()
{
    int previousLayer = std::numeric_limits<int>::min();
    double remaining = 0;
    bool computed = false;
    // The longest time left among the enabled states on the layer, or on all layers for kStopAll.
    // With nothing enabled it is 0, so a queued entry with fade 0 starts at once.
    auto remainingOf = [&](int playMode, int layer)
    {
        double longest = 0;
        bool any = false;
        for (AnimationState* s : m_States)
        {
            if (!s->GetEnabled() || (playMode != kStopAll && s->GetLayer() != layer))
                continue;
            // Wrap modes from kWrapLoop upwards have no end, so an entry behind such a state waits
            // until that state is disabled.
            if (s->GetWrapMode() >= AnimationState::kWrapLoop)
                return std::numeric_limits<double>::infinity();
            // The first state sets the value even when it is negative, which happens when its time
            // has already passed the end of its range.
            double left = double(s->GetRange().second) - s->GetTime();
            longest = any ? std::max(longest, left) : left;
            any = true;
        }
        return any ? longest : 0.0;
    };
    for (size_t i = 0; i < m_Queue.size();)
    {
        // Copied by value, because the entry is erased before it is used.
        QueuedAnimation entry = m_Queue[i];
        int layer = entry.state->GetLayer();
        if (!computed || layer != previousLayer || entry.playMode == kStopAll)
        {
            remaining = remainingOf(entry.playMode, layer);
            computed = true;
            previousLayer = layer;
        }
        if (entry.fadeLength >= remaining)
        {
            m_Queue.erase(m_Queue.begin() + long(i));
            CrossFade(*entry.state, entry.fadeLength, entry.playMode, false);
            // The clone just started is now enabled and counts as playing, so the next entry on
            // this layer waits for it instead of starting in the same update.
            remaining = remainingOf(entry.playMode, layer);
        }
        else
            ++i;
    }
}

bool Animation::PlayDefaultAnimation(int mode)
{
    AnimationClip* clip = m_Animation.Dereference();
    if (!clip)
        return false;
    AnimationState* state = FindStateByClip(clip);
    if (!state)
    {
        KORVA_LOG_AT("Default clip could not be found in attached animations list.", kLogModeLog, GetInstanceID());
        return false;
    }
    return Play(*state, mode);
}

// Queued clones that leave the queue without having started would otherwise
// stay in the state list for good: they go at the next update.
void Animation::Stop()
{
    for (AnimationState* s : m_States)
        s->Stop();
    for (QueuedAnimation& entry : m_Queue)
        entry.state->MarkPendingRemoval();
    m_Queue.clear();
}

// Also stops clones made from the named state, and takes those still waiting out of the queue.
void Animation::Stop(const std::string& name)
{
    for (AnimationState* s : m_States)
        if (s->GetName() == name || (s->IsQueuedClone() && s->GetParentName() == name))
            s->Stop();
    m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(),
                                 [&](const QueuedAnimation& q)
                                 {
                                     if (q.state->GetParentName() != name)
                                         return false;
                                     q.state->MarkPendingRemoval();
                                     return true;
                                 }),
                  m_Queue.end());
}

void Animation::Rewind()
{
    for (AnimationState* s : m_States)
        s->SetTime(0);
}

void Animation::Rewind(const std::string& name)
{
    // With no states there is nothing to rewind; returning here keeps GetState from building them
    // and from logging about unusable clips.
    if (m_States.empty())
        return;
    if (AnimationState* s = GetState(name))
        s->SetTime(0);
}

bool Animation::IsPlaying()
{
    // Reads the existing states without building them: a component whose states were not yet made
    // is not playing. Clones waiting in the queue are not yet enabled and do not count.
    for (AnimationState* s : m_States)
        if (s->GetEnabled())
            return true;
    return false;
}

bool Animation::IsPlaying(const std::string& name)
{
    for (AnimationState* s : m_States)
        if (s->GetEnabled() && (s->GetName() == name || (s->IsQueuedClone() && s->GetParentName() == name)))
            return true;
    return false;
}

// Overrides the mode of all existing states, also of those that took theirs from the clip. States
// built later still prefer the clip's own mode.
void Animation::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    for (AnimationState* s : m_States)
        s->SetWrapMode(mode);
}

// Removes a state from every place that holds a raw pointer to it (the queue, the active slots,
// the list) before it is freed. The list shrinks, so a caller walking it must not advance its
// index or use an iterator afterwards.
void Animation::DestroyState(AnimationState* state)
{
    m_Queue.erase(
        std::remove_if(m_Queue.begin(), m_Queue.end(), [&](const QueuedAnimation& q) { return q.state == state; }),
        m_Queue.end());
    // Clones that share this state's curve table lose it with the state;
    // they get tables of their own at the rebind.
    for (AnimationState* other : m_States)
        if (other != state && state->GetCurves() && other->GetCurves() == state->GetCurves() &&
            !(other->GetFlags() & AnimationState::kOwnsCurves))
            other->ReleaseCurves();
    for (int i = 0; i < m_ActiveStateCount; ++i)
        if (m_ActiveStates[i] == state)
            m_ActiveStateCount = 0;
    m_States.erase(std::remove(m_States.begin(), m_States.end(), state), m_States.end());
    // During the update an event method may remove the very state that fires
    // it, and the walk over its events and the update go on using it: it is
    // detached now and deleted when the update is done.
    if (m_UpdateDepth > 0)
    {
        state->Detach();
        m_Retired.push_back(state);
    }
    else
        delete state;
    // An emptied slot list makes the next BuildActiveStateMasks assign the bits anew; the old
    // masks counted in slots that may have shifted.
    m_ActiveStateCount = 0;
    m_DirtyMask |= kDirtyRebind;
}

// Adds the source clip itself when the whole range is asked for under its own name; otherwise
// makes a copy to rename or trim. An entry of the same name is replaced, so the list keeps its
// place for it.
void Animation::AddClip(AnimationClip& source, const std::string& name, int firstFrame, int lastFrame,
                        bool addLoopFrame)
{
    if (!CheckClipIsLegacy(&source))
        return;
    // The smallest and largest 32-bit integers as frame limits mean the whole clip; a requested
    // loop frame still forces a copy, since it changes the curves.
    const bool whole = firstFrame == std::numeric_limits<int32_t>::min() &&
                       lastFrame == std::numeric_limits<int32_t>::max() && !addLoopFrame;
    AnimationClip* clip = &source;
    if (!whole || name != source.GetName())
    {
        clip = static_cast<AnimationClip*>(
            CreateObjectFromClassID(AnimationClip::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
        if (!clip)
            return;
        CopyObjectBySerialization(source, *clip);
        clip->SetName(name.c_str());
        if (!whole)
        {
            // The serialized copy brought all of the source's curves along; they go before the
            // chosen range is written in.
            clip->ClearCurves();
            float rate = source.GetSampleRate();
            // Frames become seconds through the source's sample rate: frames 15 to 45 at 30 per
            // second give the range from 0.5 to 1.5.
            CopyAnimationClipRange(source, *clip, float(firstFrame) / rate, float(lastFrame) / rate, addLoopFrame);
        }
        clip->ClipWasModified(true);
    }
    bool replaced = false;
    for (PPtr<AnimationClip>& entry : m_Animations)
    {
        AnimationClip* existing = entry.Dereference();
        if (existing && name == existing->GetName())
        {
            entry = PPtr<AnimationClip>(clip);
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_Animations.push_back(PPtr<AnimationClip>(clip));
    // While no states exist BuildAnimationStates will pick the new clip up from the list. Once
    // they do, it no longer runs, so the state is made here.
    if (!m_States.empty())
    {
        m_DirtyMask |= kDirtyRebind;
        for (AnimationState* s : m_States)
            if (s->GetName() == name)
            {
                // The list was changed under the loop's iterator, so the loop has to end right
                // here.
                DestroyState(s);
                break;
            }
        AnimationState* state = new AnimationState();
        state->Init(name, clip, CurrentTime(), clip->m_WrapMode ? clip->m_WrapMode : m_WrapMode, false);
        m_States.push_back(state);
    }
}

// Matches by clip identity and does nothing when the clip is not in the list, so states are
// touched only if an entry was really removed.
void Animation::RemoveClip(AnimationClip& clip)
{
    size_t before = m_Animations.size();
    m_Animations.erase(std::remove_if(m_Animations.begin(), m_Animations.end(),
                                      [&](const PPtr<AnimationClip>& e) { return e.Dereference() == &clip; }),
                       m_Animations.end());
    if (m_Animations.size() == before)
        return;
    // Every state that plays the clip goes, queued clones included, so none
    // is left pointing at a clip this component no longer lists.
    for (size_t i = 0; i < m_States.size();)
        if (m_States[i]->GetClip() == &clip)
            DestroyState(m_States[i]);
        else
            ++i;
    m_DirtyMask |= kDirtyRebind;
}

void Animation::RemoveClip(const std::string& name)
{
    size_t before = m_Animations.size();
    m_Animations.erase(std::remove_if(m_Animations.begin(), m_Animations.end(),
                                      [&](const PPtr<AnimationClip>& e)
                                      {
                                          AnimationClip* c = e.Dereference();
                                          // Entries whose clip no longer resolves give null; they
                                          // have no name to compare and stay in the list.
                                          return c && name == c->GetName();
                                      }),
                       m_Animations.end());
    if (m_Animations.size() == before)
        return;
    for (size_t i = 0; i < m_States.size();)
        if (m_States[i]->GetName() == name)
            DestroyState(m_States[i]);
        else
            ++i;
    m_DirtyMask |= kDirtyRebind;
}

// List 1 is updated in fixed time steps and list 0 in the others. A component already in a list is
// moved at once; one that is not picks its list when it joins.
void Animation::SetAnimatePhysics(bool on)
{
    m_AnimatePhysics = on;
    if (m_ListNode.IsLinked() && s_Manager)
        m_ListNode.InsertBefore(s_Manager->GetList(on ? 1 : 0));
}

// Puts the component at the end of the list it belongs to, or leaves it in none. Unlinking comes
// first, so a call also serves to take out a component that no longer qualifies.
void Animation::AddToManager()
{
    m_ListNode.Unlink();
    if (!s_Manager)
        return;
    Korva::GameObject* go = GetGameObjectPtr();
    const bool active = go && go->IsActiveInHierarchy();
    if (IsPlayMode())
    {
        // In play mode a component hidden under a culling type other than 0 is left out, as is one
        // with neither states nor queue; outside play mode being active is enough.
        if ((m_Visible || m_CullingType == 0) && active && (!m_States.empty() || !m_Queue.empty()))
            m_ListNode.InsertBefore(s_Manager->GetList(m_AnimatePhysics ? 1 : 0));
    }
    else if (active)
        m_ListNode.InsertBefore(s_Manager->GetList(0));
}

void Animation::RemoveFromManager()
{
    m_ListNode.Unlink();
}

// The flag is stored even when the component is disabled or not in play mode, so a later
// AddToManager goes by the latest value.
void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    if (!IsPlayMode() || !GetEnabled())
        return;
    const bool wasMember = m_ListNode.IsLinked();
    AddToManager();
    // A component that just came back into view missed its updates while hidden; updating it now
    // keeps it from showing the old pose until the next pass.
    if (m_ListNode.IsLinked() && !wasMember)
        UpdateAnimation(CurrentTime());
}

// Undoes what the old type set up before the new one takes effect: type 0 gives up its list
// membership, type 1 its renderer callbacks. Without states the collecting waits for
// BuildAnimationStates.
void Animation::SetCullingType(int type)
{
    if (m_CullingType == 0)
        RemoveFromManager();
    else if (m_CullingType == 1)
        ClearCullingRenderers();
    m_CullingType = (type == 2 || type == 3) ? 1 : type;
    if (m_CullingType == 0)
    {
        if (!m_ListNode.IsLinked() && GetEnabled() && IsGameObjectActive())
            AddToManager();
    }
    else if (!m_States.empty())
    {
        CollectCullingRenderers();
        RecomputeVisibility();
    }
}

// Code 0 makes the component visible at once, since one visible renderer is enough. Code 1 needs a
// look at all of them, because another may still be seen. Code 2 takes the sender out of the list
// first, so that the recount no longer touches it.
void Animation::RendererEventCallback(void* userData, Object* sender, int eventCode)
{
    Animation* self = static_cast<Animation*>(userData);
    if (eventCode == 0)
        self->SetVisible(true);
    else if (eventCode == 1)
        self->RecomputeVisibility();
    else if (eventCode == 2)
    {
        auto& list = self->m_CullingRenderers;
        list.erase(std::remove(list.begin(), list.end(), static_cast<Renderer*>(sender)), list.end());
        self->RecomputeVisibility();
    }
}

// Walks the hierarchy from this object down and registers for the events of each renderer found.
// It appends to the list, so callers clear the old registrations first; otherwise a renderer would
// be listed twice.
void Animation::CollectCullingRenderers()
{
    Korva::GameObject* go = GetGameObjectPtr();
    Transform* root = go ? static_cast<Transform*>(go->GetTransformPtr()) : nullptr;
    if (!root)
        return;
    std::vector<Transform*> stack{root};
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        if (Korva::GameObject* owner = t->GetGameObjectPtr())
            if (auto* renderer = static_cast<Renderer*>(owner->FindComponentDerivedFrom(25)))
            {
                m_CullingRenderers.push_back(renderer);
                AddObjectEventCallback(renderer, &Animation::RendererEventCallback, this);
            }
        // Pushed in reverse, so that the first child is popped first and the walk follows the
        // hierarchy's order.
        for (int i = t->GetChildCount() - 1; i >= 0; --i)
            if (Transform* child = t->GetChild(i))
                stack.push_back(child);
    }
}

void Animation::ClearCullingRenderers()
{
    for (Renderer* renderer : m_CullingRenderers)
        RemoveObjectEventCallback(renderer, &Animation::RendererEventCallback, this);
    m_CullingRenderers.clear();
}

// With no renderers in the list the result is not visible, so under culling type 1 in play mode
// such a component is not updated.
void Animation::RecomputeVisibility()
{
    bool visible = false;
    for (Renderer* renderer : m_CullingRenderers)
        if (renderer->IsVisibleInScene())
            visible = true;
    SetVisible(visible);
}

// Keeps the clips of a layer in step by giving them one common phase and one common rate, both
// averaged by weight. Take lengths 1 and 0.5, speed 1, weight 0.5 each, both at time 0.2: the
// phases 0.2 and 0.4 average to 0.3, so the times become 0.3 and 0.15. The rates 1 and 2 average
// to 1.5, so the synced speeds become 1.5 and 0.75 and both cycles take equally long.
void Animation::SyncLayerTime(int layer)
{
    double W = 0, S = 0, P = 0;
    for (AnimationState* s : m_States)
    {
        if (!s->GetEnabled() || s->GetLayer() != layer)
            continue;
        float length = s->GetLength();
        // Written as a negated comparison so that a NaN length is skipped together with zero and
        // negative ones; the phase divides by it.
        if (!(length > 0))
            continue;
        float w = std::max(s->GetWeight(), 0.0f);
        W += w;
        S += (s->GetSpeed() / length) * w;
        P += double(float(s->GetTime() / length)) * w;
    }
    // With almost no weight on the layer the averages mean nothing, and the times are left as they
    // are.
    if (!(W > 0.0001))
        return;
    for (AnimationState* s : m_States)
    {
        if (!s->GetEnabled() || s->GetLayer() != layer || !(s->GetLength() > 0))
            continue;
        float length = s->GetLength();
        s->SetSyncedSpeed(float(length * S / W));
        s->SetTime(float(length * P / W));
    }
}

// Synced layers are aligned first, then each state advances and fires its events, and then the
// queue is looked at with the new times. Event methods may add or remove states in the middle of
// this, so the walk uses an index and checks its place after each call.
void Animation::UpdateAnimation(double globalTime)
{
    for (int layer : m_SyncedLayers)
        SyncLayerTime(layer);
    bool sample = false;
    std::vector<AnimationState*> stopped;
    // A counter rather than a flag, because an event method can lead back into this method, for
    // instance through SetVisible; the inner call must not delete states that the outer one still
    // uses.
    ++m_UpdateDepth;
    for (size_t i = 0; i < m_States.size();)
    {
        AnimationState* s = m_States[i];
        const bool stoppedNow = s->GetEnabled() && s->UpdateAnimationState(globalTime, *this);
        // The state may have been removed by one of its event methods.
        if (i >= m_States.size() || m_States[i] != s)
            continue;
        if (stoppedNow && !s->IsPendingRemoval())
            stopped.push_back(s);
        if (s->GetClip() && s->GetEnabled() && s->GetWeight() > 0.0001f)
            sample = true;
        m_DirtyMask |= s->TakePendingChanges();
        if (s->IsPendingRemoval())
        {
            // A state about to be destroyed must not be left among those given a last sample.
            stopped.erase(std::remove(stopped.begin(), stopped.end(), s), stopped.end());
            DestroyState(s);
            m_DirtyMask |= kDirtySort;
            continue;
        }
        ++i;
    }
    ProcessQueue();
    // A later state's event method may have removed one that stopped.
    stopped.erase(std::remove_if(stopped.begin(), stopped.end(),
                                 [&](AnimationState* s) { return !IsInStateList(s); }),
                  stopped.end());
    // A state that stopped in this update is already disabled and would be left out of the blend.
    // It is switched back in for one sample, so that its last pose reaches the targets, and then
    // switched off again.
    if (!stopped.empty())
    {
        for (AnimationState* s : stopped)
            s->BeginStoppedSample();
        SampleInternal();
        for (AnimationState* s : stopped)
            s->EndStoppedSample();
    }
    else if (sample)
        SampleInternal();
    if (--m_UpdateDepth == 0)
        DeleteRetiredStates();
}

void Animation::DeleteRetiredStates()
{
    // The list is emptied before the first delete, so a state retired meanwhile would go into a
    // fresh list and not disturb this loop.
    std::vector<AnimationState*> retired;
    retired.swap(m_Retired);
    for (AnimationState* state : retired)
        delete state;
}

// Writes the current pose without advancing time, firing events or looking at the queue. Pending
// changes are collected first, so a changed layer or mixing set counts in this very sample.
void Animation::Sample()
{
    bool any = false;
    for (AnimationState* s : m_States)
    {
        m_DirtyMask |= s->TakePendingChanges();
        if (s->GetClip() && s->GetEnabled() && s->GetWeight() > 0.0001f)
            any = true;
    }
    if (any)
        SampleInternal();
}

// Bindings hold raw pointers to their targets. Looking up the instance ID shows whether the same
// object still lives there without touching the pointer. One lost target drops all bindings, and
// the rebind flag has SampleInternal build them again in the same call.
bool Animation::ValidateBoundCurves()
{
    for (const LegacyBoundCurve& bound : m_BoundCurves)
    {
        if (bound.kind == kUnbound)
            continue;
        if (ObjectFromInstanceID(bound.targetInstanceID) != bound.targetObject)
        {
            m_BoundCurves.clear();
            m_DirtyMask |= kDirtyRebind;
            return false;
        }
    }
    return true;
}

// Works in two passes. The first gathers the distinct targets of all states' clips into a map and
// has the binder resolve them, one slot for each key. The second gives each state a table with its
// curve for each slot, so that slot k means the same target in all states and an empty entry means
// the state does not animate it.
void Animation::RebuildBoundCurves()
{
    CurveBindingKeyMap map;
    InitCurveBindingKeyMap(map);
    Korva::GameObject* go = GetGameObjectPtr();
    Transform* root = go ? static_cast<Transform*>(go->GetTransformPtr()) : nullptr;
    auto keyOf =
        [](const std::string& path, int classID, const std::string& attribute, int32_t script, uint32_t& cachedHash)
    {
        CurveBindingKey key;
        key.path = path;
        key.classID = classID;
        key.attribute = attribute;
        key.scriptInstanceID = script;
        // The hash is kept on the curve itself, so a rebind computes it once per curve; 0 stands
        // for not computed yet.
        if (!cachedHash)
        {
            ComputeCurveBindingKeyHash(key);
            cachedHash = key.hash;
        }
        key.hash = cachedHash;
        return key;
    };
    static const std::string kRotation = "m_LocalRotation", kPosition = "m_LocalPosition", kScale = "m_LocalScale";
    if (root)
    {
        for (AnimationState* s : m_States)
        {
            AnimationClip* clip = s->GetClip();
            if (!clip)
                continue;
            // Curves of different clips with the same path, class and attribute form equal keys
            // and so share one slot, which is what lets them blend.
            for (auto& r : clip->GetRotationCurves())
                InsertCurveBindingKey(map, keyOf(r.path, 4, kRotation, 0, r.hash));
            for (auto& r : clip->GetPositionCurves())
                InsertCurveBindingKey(map, keyOf(r.path, 4, kPosition, 0, r.hash));
            for (auto& r : clip->GetScaleCurves())
                InsertCurveBindingKey(map, keyOf(r.path, 4, kScale, 0, r.hash));
            for (auto& r : clip->GetFloatCurves())
                InsertCurveBindingKey(map, keyOf(r.path, r.classID, r.attribute, r.script.GetInstanceID(), r.hash));
        }
        GetAnimationBinder().BindCurves(map, *root, m_BoundCurves, m_AnimatedTransforms, m_TransformChangeMask);
    }
    else
    {
        m_BoundCurves.clear();
        m_AnimatedTransforms.clear();
        m_TransformChangeMask = 0;
    }
    for (AnimationState* s : m_States)
    {
        s->AllocateCurves(m_BoundCurves.size());
        AnimationClip* clip = s->GetClip();
        if (!clip || !root)
            continue;
        void** table = s->GetCurves();
        auto place = [&](const CurveBindingKey& key, void* curve, bool transformKind)
        {
            auto it = map.find(key);
            if (it == map.end())
                return;
            const LegacyBoundCurve& bound = m_BoundCurves[size_t(it->second)];
            uint32_t kind = bound.kind & kBindKindMask;
            // A state limited to certain transforms leaves the slot empty for the others and so
            // has no say there. The range test needs the transform kinds to stay next to each
            // other in their enum.
            if (transformKind && kind >= kBindTransformPosition && kind <= kBindTransformScale &&
                !s->ShouldMixTransform(*static_cast<Transform*>(bound.targetObject)))
                return;
            table[it->second] = curve;
        };
        // Taken by reference, because the table stores the address of the clip's own curve; when a
        // clip's curves are replaced, a rebind must follow before the next sample. Curves with
        // fewer than two keys stay out of the table, so their targets are not written by them.
        for (auto& r : clip->GetRotationCurves())
            if (r.curve.GetKeyCount() >= 2)
                place(keyOf(r.path, 4, kRotation, 0, r.hash), &r.curve, true);
        for (auto& r : clip->GetPositionCurves())
            if (r.curve.GetKeyCount() >= 2)
                place(keyOf(r.path, 4, kPosition, 0, r.hash), &r.curve, true);
        for (auto& r : clip->GetScaleCurves())
            if (r.curve.GetKeyCount() >= 2)
                place(keyOf(r.path, 4, kScale, 0, r.hash), &r.curve, true);
        for (auto& r : clip->GetFloatCurves())
            if (r.curve.GetKeyCount() >= 2)
                place(keyOf(r.path, r.classID, r.attribute, r.script.GetInstanceID(), r.hash), &r.curve, false);
    }
    // The new bindings have no masks yet, and a matching slot list would make
    // BuildActiveStateMasks skip filling them.
    m_ActiveStateCount = 0;
    m_DirtyMask &= ~kDirtyRebind;
}

// Higher layers come first, as CalculateLayerWeights requires. Within a layer the names decide, in
// descending order ("Walk" before "Idle"), so that the order does not depend on when states were
// added.
void Animation::SortAnimationStates()
{
    std::sort(m_States.begin(), m_States.end(),
              [](const AnimationState* a, const AnimationState* b)
              {
                  if (a->GetLayer() != b->GetLayer())
                      return a->GetLayer() > b->GetLayer();
                  return a->GetName() > b->GetName();
              });
    m_ActiveStateCount = 0;
    m_DirtyMask &= ~kDirtySort;
}

// Gives each contributing state a bit and notes for every target which of them animate it: curves
// in slots 0 and 2 give mask 5. Returns false when more states contribute than there are slots;
// the caller then uses BlendAllStates.
bool Animation::BuildActiveStateMasks()
{
    AnimationState* slots[kMaxActiveStates];
    int count = 0;
    size_t visited = 0;
    for (; visited < m_States.size() && count < kMaxActiveStates; ++visited)
        if (AnimationStateContributes(m_States[visited], AnimationState::kBlend))
            slots[count++] = m_States[visited];
    for (; visited < m_States.size(); ++visited)
        if (AnimationStateContributes(m_States[visited], AnimationState::kBlend))
            return false;
    bool same = count == m_ActiveStateCount;
    for (int j = 0; same && j < count; ++j)
        same = slots[j] == m_ActiveStates[j];
    // The same states in the same slots leave the masks valid, so steady playback skips the loop
    // over all targets. Anything that changes tables or bindings resets the slot count to get past
    // this.
    if (same)
        return true;
    m_ActiveStateCount = count;
    for (int j = 0; j < count; ++j)
        m_ActiveStates[j] = slots[j];
    for (size_t k = 0; k < m_BoundCurves.size(); ++k)
    {
        uint32_t mask = 0;
        for (int j = 0; j < count; ++j)
        {
            AnimationState* s = slots[j];
            // One bit per slot of a 32-bit mask, so kMaxActiveStates must not exceed 32.
            if (k < s->GetCurveCount() && s->GetCurves()[k])
                mask |= 1u << j;
        }
        m_BoundCurves[k].stateMask = mask;
    }
    return true;
}

namespace
{
// Writes one blended value into a bound target; fields written directly are
// refreshed once per run of writes to the same object.
struct AnimationFieldNotifier
{
    Object* pending = nullptr;
    // For fields written straight into memory, the owner learns of it through PostLoad. Writes to
    // A, A, B refresh A once, when B's turn comes, and B on destruction, so the instance has to
    // outlive the whole loop of writes.
    void Wrote(const LegacyBoundCurve& bound)
    {
        uint32_t kind = bound.kind & kBindKindMask;
        if (kind != kBindFloat && kind != kBindFloatToBool)
            return;
        if (pending && pending != bound.targetObject)
            pending->PostLoad(0);
        pending = bound.targetObject;
    }
    ~AnimationFieldNotifier()
    {
        if (pending)
            pending->PostLoad(0);
    }
};

// Callers pass at least one state with a curve for slot k; with none, a position or scale would be
// written as zero. The weights are expected to sum to about 1, since the sum is not divided
// afterwards.
void WriteBlended(const LegacyBoundCurve& bound, AnimationState* const* states, int count, const float* weights,
                  size_t k, AnimationFieldNotifier& notifier)
{
    const uint32_t kind = bound.kind & kBindKindMask;
    if (kind == kBindTransformPosition || kind == kBindTransformScale)
    {
        Vector3f sum(0, 0, 0);
        for (int j = 0; j < count; ++j)
            if (void* c = k < states[j]->GetCurveCount() ? states[j]->GetCurves()[k] : nullptr)
            {
                Vector3f v = static_cast<Vector3Curve*>(c)->EvaluateClamped(states[j]->GetWrappedTime());
                sum = Vector3f(sum.x + v.x * weights[j], sum.y + v.y * weights[j], sum.z + v.z * weights[j]);
            }
        *static_cast<Vector3f*>(bound.targetAddress) = sum;
        if (kind == kBindTransformScale)
            static_cast<Transform*>(bound.targetObject)->ComputeScaleKind();
    }
    else if (kind == kBindTransformRotation)
    {
        Quaternionf acc(0, 0, 0, 0);
        for (int j = 0; j < count; ++j)
            if (void* c = k < states[j]->GetCurveCount() ? states[j]->GetCurves()[k] : nullptr)
            {
                Quaternionf s = static_cast<AnimationCurveQuat*>(c)->EvaluateClamped(states[j]->GetWrappedTime());
                // A quaternion and its negative are the same rotation, but adding them cancels
                // out. Flipping a term that points away from the sum so far keeps it on the same
                // side: (0,0,0,1) and (0,0,0,-1) at 0.5 each give 1 instead of 0. The first term
                // meets a zero sum and keeps its sign.
                float w = acc.x * s.x + acc.y * s.y + acc.z * s.z + acc.w * s.w < 0 ? -weights[j] : weights[j];
                acc = Quaternionf(acc.x + s.x * w, acc.y + s.y * w, acc.z + s.z * w, acc.w + s.w * w);
            }
        *static_cast<Quaternionf*>(bound.targetAddress) = NormalizedOrIdentity(acc);
    }
    else
    {
        float sum = 0;
        for (int j = 0; j < count; ++j)
            if (void* c = k < states[j]->GetCurveCount() ? states[j]->GetCurves()[k] : nullptr)
                sum += static_cast<AnimationCurve*>(c)->EvaluateClamped(states[j]->GetWrappedTime()) * weights[j];
        if (SetBoundCurveValue(bound, sum))
            notifier.Wrote(bound);
    }
}
} // namespace

// Writes the targets with the help of the masks. Neighbouring targets are often animated by the
// same states, so the layer weights are computed again only when the mask differs from the
// previous one.
void Animation::BlendActiveStates()
{
    float weights[kMaxActiveStates];
    bool takesPart[kMaxActiveStates];
    uint32_t previousMask = 0;
    bool computed = false;
    AnimationFieldNotifier notifier;
    for (size_t k = 0; k < m_BoundCurves.size(); ++k)
    {
        const LegacyBoundCurve& bound = m_BoundCurves[k];
        // A target without any contributing curve keeps its value; blending nothing would
        // overwrite it with zero.
        if (bound.stateMask == 0 || bound.kind == kUnbound)
            continue;
        if (!computed || bound.stateMask != previousMask)
        {
            for (int j = 0; j < m_ActiveStateCount; ++j)
                takesPart[j] = (bound.stateMask >> j) & 1;
            CalculateLayerWeights(m_ActiveStates, m_ActiveStateCount, takesPart, weights);
            previousMask = bound.stateMask;
            computed = true;
        }
        // Slots outside the mask have weight 0 and no curve for this target.
        AnimationState* masked[kMaxActiveStates];
        float maskedWeights[kMaxActiveStates];
        int n = 0;
        for (int j = 0; j < m_ActiveStateCount; ++j)
            if ((bound.stateMask >> j) & 1)
            {
                masked[n] = m_ActiveStates[j];
                maskedWeights[n++] = weights[j];
            }
        WriteBlended(bound, masked, n, maskedWeights, k, notifier);
    }
}

// The slower way for more states than a mask can hold: who takes part is worked out for each
// target from the curve tables, without the slots.
void Animation::BlendAllStates()
{
    const int count = int(m_States.size());
    StateScratch<float> weights{size_t(count)};
    std::vector<AnimationState*> participants;
    std::vector<float> participantWeights;
    AnimationFieldNotifier notifier;
    for (size_t k = 0; k < m_BoundCurves.size(); ++k)
    {
        const LegacyBoundCurve& bound = m_BoundCurves[k];
        if (bound.kind == kUnbound)
            continue;
        std::vector<char> takesPart(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            AnimationState* s = m_States[size_t(i)];
            takesPart[size_t(i)] = AnimationStateContributes(s, AnimationState::kBlend) && k < s->GetCurveCount() &&
                                   s->GetCurves()[k] != nullptr;
        }
        CalculateLayerWeights(m_States.data(), count, reinterpret_cast<const bool*>(takesPart.data()), weights.data);
        participants.clear();
        participantWeights.clear();
        for (int i = 0; i < count; ++i)
            if (takesPart[size_t(i)] && weights.data[i] > 0.0001f)
            {
                participants.push_back(m_States[size_t(i)]);
                participantWeights.push_back(weights.data[i]);
            }
        // Nothing to blend, so the target is left as it is.
        if (participants.empty())
            continue;
        WriteBlended(bound, participants.data(), int(participants.size()), participantWeights.data(), k, notifier);
    }
}

// Adds how far a curve has moved from its first key to the value already in the target, so it must
// run after the normal blend. A curve that starts at 1 and is now at 3 adds 1 at weight 0.5.
// Weights do not share out among layers here; each is just capped at 1. Only transform targets are
// handled.
void Animation::BlendAdditiveStates()
{
    std::vector<AnimationState*> additive;
    for (AnimationState* s : m_States)
        if (AnimationStateContributes(s, AnimationState::kAdditive))
            additive.push_back(s);
    if (additive.empty())
        return;
    for (size_t k = 0; k < m_BoundCurves.size(); ++k)
    {
        const LegacyBoundCurve& bound = m_BoundCurves[k];
        const uint32_t kind = bound.kind & kBindKindMask;
        if (kind == kBindTransformPosition || kind == kBindTransformScale)
        {
            Vector3f v = *static_cast<Vector3f*>(bound.targetAddress);
            bool any = false;
            for (AnimationState* s : additive)
                if (void* c = k < s->GetCurveCount() ? s->GetCurves()[k] : nullptr)
                {
                    auto* curve = static_cast<Vector3Curve*>(c);
                    Vector3f value = curve->EvaluateClamped(s->GetWrappedTime());
                    // The first key exists, because RebuildBoundCurves puts only curves with two
                    // or more keys into the tables.
                    Vector3f first = curve->GetKey(0).value;
                    float w = std::min(s->GetWeight(), 1.0f);
                    v = Vector3f(v.x + (value.x - first.x) * w, v.y + (value.y - first.y) * w,
                                 v.z + (value.z - first.z) * w);
                    any = true;
                }
            if (any)
            {
                *static_cast<Vector3f*>(bound.targetAddress) = v;
                if (kind == kBindTransformScale)
                    static_cast<Transform*>(bound.targetObject)->ComputeScaleKind();
            }
        }
        else if (kind == kBindTransformRotation)
        {
            Quaternionf r = *static_cast<Quaternionf*>(bound.targetAddress);
            bool any = false;
            for (AnimationState* s : additive)
                if (void* c = k < s->GetCurveCount() ? s->GetCurves()[k] : nullptr)
                {
                    auto* curve = static_cast<AnimationCurveQuat*>(c);
                    Quaternionf value = curve->EvaluateClamped(s->GetWrappedTime());
                    Quaternionf first = curve->GetKey(0).value;
                    // The change since the first key: for a unit quaternion the negated vector
                    // part gives the inverse, so this is inverse(first) * value.
                    Quaternionf d = QuaternionProduct(Quaternionf(-first.x, -first.y, -first.z, first.w), value);
                    // Of the two signs for the same rotation, the one with positive w is the short
                    // way round, so a partial weight does not turn the long way.
                    if (d.w < 0)
                        d = Quaternionf(-d.x, -d.y, -d.z, -d.w);
                    float w = std::min(s->GetWeight(), 1.0f);
                    // Blends from the identity towards the change and normalizes: weight 0 gives
                    // the identity and weight 1 the full change. With d.w = 0.8 and weight 0.5 the
                    // w part is 0.9 before normalizing.
                    Quaternionf l = NormalizedOrIdentity(Quaternionf(d.x * w, d.y * w, d.z * w, (d.w - 1) * w + 1));
                    r = QuaternionProduct(r, l);
                    any = true;
                }
            if (any)
                *static_cast<Quaternionf*>(bound.targetAddress) = NormalizedOrIdentity(r);
        }
    }
}

// The order matters: validation may request a rebind, the rebind fills the tables, the sort sets
// the layer order, and the masks depend on both. The additive pass needs the blended values to be
// in place.
void Animation::SampleInternal()
{
    ValidateBoundCurves();
    if (m_DirtyMask & kDirtyRebind)
        RebuildBoundCurves();
    if (m_DirtyMask & kDirtySort)
        SortAnimationStates();
    if (m_BoundCurves.empty())
        return;
    // False means too many states, not a failure. True with no active state means nothing to
    // blend, though additive states may still have work.
    if (BuildActiveStateMasks())
    {
        if (m_ActiveStateCount > 0)
            BlendActiveStates();
    }
    else
        BlendAllStates();
    BlendAdditiveStates();
    // The blends wrote into the transforms' memory without their setters, so each animated
    // transform is notified here, once, after all its parts are final.
    const int bits = m_TransformChangeMask | (m_AnimatePhysics ? 16 : 0);
    for (Transform* t : m_AnimatedTransforms)
        t->NotifyTransformChanged(bits);
}

LegacyAnimationManager* GetLegacyAnimationManager()
{
    return s_Manager;
}

// Updates one list per call: list 1 while the time manager is in a fixed step, list 0 otherwise or
// without a time manager.
void LegacyAnimationManager::UpdateAll()
{
    TimeManager* time = GetTimeManagerPtr();
    const double now = time ? time->GetCurTime() : 0.0;
    AnimationListNode& list = m_Lists[time && time->IsUsingFixedTimeStep() ? 1 : 0];
    if (!list.IsLinked())
        return;
    AnimationListNode pending;
    // The members move to a local list, so that components joining or moving during the pass
    // cannot be updated twice or keep it from ending.
    while (list.IsLinked())
        list.next->InsertBefore(pending);
    // A component that leaves during the pass is unlinked from the pending
    // list too and is not updated; one that joins waits for the next pass.
    while (pending.IsLinked())
    {
        AnimationListNode* node = pending.next;
        // Goes back into the real list before its update runs, so that the update can unlink the
        // component for good; the node is not touched after the call.
        node->InsertBefore(list);
        node->owner->UpdateAnimation(now);
    }
}

void InitializeLegacyAnimationManager()
{
    if (!s_Manager)
        s_Manager = new LegacyAnimationManager();
}

void CleanupLegacyAnimationManager()
{
    if (!s_Manager)
        return;
    // The list heads live inside the manager. Components outlasting it would otherwise keep links
    // into freed memory and follow them when they unlink in their destructor.
    for (int i = 0; i < 2; ++i)
        while (s_Manager->GetList(i).IsLinked())
            s_Manager->GetList(i).next->Unlink();
    delete s_Manager;
    s_Manager = nullptr;
}
