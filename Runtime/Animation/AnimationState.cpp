/*
 * Advances a legacy clip's playback, fires the events it passes and fades its weight.
 * UpdateAnimationState drives this: it moves the unwrapped time, derives the wrapped clip time
 * from it by wrap mode, lets FireEvents walk the event list and ends with UpdateFading, which may
 * stop the state. Event methods can call back into the same state during that walk, so the setters
 * mark the event cursor for a new search and FireEvents checks that mark after each event. Clip
 * changes arrive through a hook that must be installed first.
 */
#include "Runtime/Animation/AnimationState.h"

#include <cmath>
#include <limits>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
// Null until the scripting layer sets it; wrappers are not released through it before then.
AnimationState::ReleaseWrapperFunction s_ReleaseWrapper = nullptr;
const float kStateInfinity = std::numeric_limits<float>::infinity();

// Zero and NaN both give 0, so a halted state has a direction of its own, different from forward
// and backward.
int SignOf(float v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

double StateCurrentTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetCurTime() : 0.0;
}

// Wraps into [start, stop) in double precision for the loop mode; a range
// without length stays at its start.
double LoopTime(double t, double start, double length)
{
    if (!(length > 0))
        return start;
    return start + (t - start) - length * std::floor((t - start) / length);
}

// The list is circular with `states` as its head, so the walk ends when it is back there.
// Unlinking waits for a second pass because the first still needs each link's next pointer.
void OnAnimationClipChanged(AnimationClip* clip, ClipStateLink& states)
{
    for (ClipStateLink* link = states.next; link != &states; link = link->next)
        if (link->state)
            link->state->OnClipChanged(clip);
    if (!clip)
        while (states.IsLinked())
            states.next->Unlink();
}
} // namespace

// Maps an unwrapped time into the clip range. The stop itself is outside the quick test below:
// looping turns it into the start, while the clamping modes and ping-pong give the stop. The
// default mode returns the time unchanged.
float WrapAnimationTime(float t, float start, float stop, int mode)
{
    if (start <= t && t < stop)
        return t;
    const float length = stop - start;
    switch (mode)
    {
    case AnimationState::kWrapOnce:
    case AnimationState::kWrapClampForever:
        return t < start ? start : stop;
    case AnimationState::kWrapLoop:
        if (!(length > 0))
            return start;
        // For a range of 1 to 3, time 6 gives 1 + 5 - 2 * 2 = 2. Rounding down also handles times
        // before the start: 0 gives 1 - 1 + 2 = 2.
        return start + (t - start) - length * std::floor((t - start) / length);
    case AnimationState::kWrapPingPong:
    {
        if (!(length > 0))
            return start;
        float u = t - start;
        // A full period is there and back, twice the length. For a range of 0 to 2, time 3 leaves
        // r = 3 and gives 2 - |3 - 2| = 1, on the way back.
        float r = u - 2 * length * std::floor(u / (2 * length));
        return start + (length - std::fabs(r - length));
    }
    default:
        return t;
    }
}

void AnimationState::SetReleaseWrapperFunction(ReleaseWrapperFunction function)
{
    s_ReleaseWrapper = function;
}

AnimationState::AnimationState()
{
    // Lets the clip hook get from a link in the clip's list to its state.
    m_ClipLink.state = this;
}

AnimationState::~AnimationState()
{
    m_Clip = nullptr;
    m_MixingTransforms.clear();
    m_Name.clear();
    m_ParentName.clear();
    ReleaseCurves();
    m_ClipLink.Unlink();
    // Runs last, so the release function gets a state whose clip, names and curves are already
    // gone.
    ReleaseManagedWrapper();
}

void AnimationState::ReleaseManagedWrapper()
{
    if (m_ManagedHandle && s_ReleaseWrapper)
        s_ReleaseWrapper(*this);
}

// Resets playback to time 0 at weight 0, disabled. Without a clip, the range and name keep their
// earlier values and the state joins no list. Ownership of the curve table is left as it is.
void AnimationState::Init(const std::string& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone)
{
    m_Clip = clip;
    SetFlag(kQueuedClone, isClone);
    if (clip)
    {
        m_Range = clip->GetRange();
        m_ClipLink.InsertBefore(clip->GetStateList());
        m_Name = name;
        SetFlag(kHasEvents, clip->HasEvents());
    }
    m_BlendMode = kBlend;
    m_Weight = 0;
    m_FadeOutLength = 0;
    m_WrappedTime = 0;
    m_EventCursor = -1;
    m_Time = 0;
    m_LastGlobalTime = globalTime;
    m_Layer = 0;
    m_Speed = 1;
    m_SyncedSpeed = 1;
    m_Flags &= ~(kFading | kEnabled | kStopWhenFaded | kRemoveWhenStopped | kAutoFadeOutStarted | kPendingRemoval);
    // Needs the range and speed set above, since it also derives the stop time from them.
    SetWrapMode(wrapMode);
    m_Time = 0;
    m_WrappedTime = WrapAnimationTime(0, m_Range.first, m_Range.second, m_WrapMode);
    SetCursorState(kCursorRefind);
    m_PendingChanges = kNeedsRebind | kNeedsResort;
}

void AnimationState::Detach()
{
    m_Clip = nullptr;
    m_ClipLink.Unlink();
    // With the clip gone and these flags cleared, an event walk in progress ends at its next
    // check.
    m_Flags &= ~(kHasEvents | kEnabled | kFading);
}

// Does not unlink the state when the clip goes; the hook does that after it has told all states.
void AnimationState::OnClipChanged(AnimationClip* clip)
{
    if (clip)
    {
        m_Range = clip->GetRange();
        SetFlag(kHasEvents, clip->HasEvents());
        RecomputeStopTime();
    }
    else
    {
        m_Clip = nullptr;
        SetFlag(kHasEvents, false);
    }
    m_PendingChanges |= kNeedsRebind;
}

// Only the default and once modes have an end: the range stop when playing forward or at speed 0,
// the range start when playing backward. For a range of 0 to 2 at speed -1 it is 0.
void AnimationState::RecomputeStopTime()
{
    if (m_WrapMode == kWrapDefault || m_WrapMode == kWrapOnce)
        m_StopTime = m_Speed >= 0 ? m_Range.second : m_Range.first;
    else
        m_StopTime = m_Speed >= 0 ? kStateInfinity : -kStateInfinity;
}

void AnimationState::SetTime(float t)
{
    m_Time = t;
    m_WrappedTime = WrapAnimationTime(t, m_Range.first, m_Range.second, m_WrapMode);
    // The next walk searches from the new time and includes an event exactly on it.
    SetCursorState(kCursorRefind);
}

void AnimationState::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    m_WrappedTime = WrapAnimationTime(float(m_Time), m_Range.first, m_Range.second, m_WrapMode);
    RecomputeStopTime();
}

// Number of the cycle that holds an unwrapped time; ping-pong runs backward through the clip in
// odd cycles. A range without length has only cycle 0.
int AnimationState::CycleIndex(double time) const
{
    double length = double(m_Range.second) - double(m_Range.first);
    if (!(length > 0))
        return 0;
    float cycle = float((time - m_Range.first) / length);
    // The cast below cuts toward zero, so negative values are first moved down: -0.25 becomes
    // about -1.25 and yields -1, not 0.
    if (cycle < 0)
        cycle -= 0.99999994f;
    // Keeps the cast within int; NaN and infinity fail the test too.
    if (!(std::fabs(cycle) < 2e9f))
        return 0;
    return int(cycle);
}

void AnimationState::SetSpeed(float s)
{
    // The cursor still points at the event whose method halted the state. It has fired already, so
    // the cursor moves one past it in the new direction, which an odd ping-pong cycle flips.
    if (GetCursorState() == kCursorHalted && s != 0)
    {
        int direction = SignOf(s);
        if (m_WrapMode == kWrapPingPong && (CycleIndex(m_Time) & 1))
            direction = -direction;
        SetCursorState(kCursorValid);
        m_EventCursor += direction;
    }
    else if (SignOf(s) != SignOf(m_Speed))
        SetCursorState(kCursorRefind);
    m_Speed = m_SyncedSpeed = s;
    RecomputeStopTime();
}

void AnimationState::SetEnabled(bool enabled)
{
    // Restarts the clock only on a real change, so the disabled period is not played in one jump
    // and a repeated call loses no elapsed time.
    if (enabled && !GetEnabled())
        m_LastGlobalTime = StateCurrentTime();
    SetFlag(kEnabled, enabled);
}

void AnimationState::SetupFade(float target, float length, bool stopWhenFaded)
{
    // From weight 0.25 to 1 over 0.5 the speed is 0.75 / 0.5 = 1.5. Very short fades get a huge
    // speed instead of a division by nearly zero.
    float speed = length > 0.001f ? (target - m_Weight) / length : (target - m_Weight) * 100000.0f;
    // A running fade to the same target keeps its speed if that is higher. Otherwise repeated
    // calls would slow it down, as the remaining distance shrinks while the length stays the same.
    if (!(IsFading() && std::fabs(m_TargetWeight - target) < 1e-4f && std::fabs(m_FadeSpeed) > std::fabs(speed)))
        m_FadeSpeed = speed;
    // At speed 0 the weight would never pass the target, so the fade would not end and a requested
    // stop would not happen.
    if (std::fabs(m_FadeSpeed) < 1e-4f)
        m_FadeSpeed = 100000.0f;
    m_TargetWeight = target;
    SetFlag(kFading, true);
    SetFlag(kStopWhenFaded, stopWhenFaded);
    SetFlag(kAutoFadeOutStarted, false);
}

void AnimationState::SetWeightImmediate(float weight, bool stopWhenFaded)
{
    m_Weight = weight;
    SetFlag(kFading, false);
    SetFlag(kAutoFadeOutStarted, false);
    SetFlag(kStopWhenFaded, stopWhenFaded);
}

void AnimationState::Stop()
{
    // Must be read before the enabled flag is cleared: only a running state is marked, and its
    // owner does the deleting.
    if (GetEnabled() && (m_Flags & kRemoveWhenStopped))
        m_Flags |= kPendingRemoval;
    SetFlag(kEnabled, false);
    m_Time = 0;
    m_WrappedTime = WrapAnimationTime(0, m_Range.first, m_Range.second, m_WrapMode);
    SetFlag(kFading, false);
    SetFlag(kStopWhenFaded, false);
    SetCursorState(kCursorRefind);
}

// Ends the fade once the weight has gone past the target, or at once with `snap`. Returns true
// only if the end of the fade also stopped the state.
bool AnimationState::UpdateFadeStep(float dt, bool snap)
{
    m_Weight += m_FadeSpeed * dt;
    bool ended =
        snap || (m_FadeSpeed > 0 && m_Weight > m_TargetWeight) || (m_FadeSpeed <= 0 && m_Weight < m_TargetWeight);
    if (!ended)
        return false;
    m_Weight = m_TargetWeight;
    SetFlag(kFading, false);
    SetFlag(kAutoFadeOutStarted, false);
    if (m_Flags & kStopWhenFaded)
    {
        // Stop() rewinds the wrapped time, so the last one is saved first for BeginStoppedSample.
        m_StoppedWrappedTime = m_WrappedTime;
        Stop();
        return true;
    }
    return false;
}

// Starts the automatic fade-out at the end of a default or once clip, then advances whichever fade
// is running.
bool AnimationState::UpdateFading(float dt)
{
    bool stopped = false;
    if (!(m_Flags & kAutoFadeOutStarted) && (m_WrapMode == kWrapDefault || m_WrapMode == kWrapOnce))
    {
        // How far the time is past the start of the fade-out. With stop time 2, fade-out length
        // 0.5 and time 1.6 it is 0.1; from weight 1 the fade speed is -2, so the first step leads
        // to 0.8.
        double overshoot = m_Speed >= 0 ? m_Time - (double(m_StopTime) - m_FadeOutLength)
                                        : (double(m_StopTime) + m_FadeOutLength) - m_Time;
        if (overshoot > 0)
        {
            SetupFade(0, m_FadeOutLength, true);
            SetFlag(kAutoFadeOutStarted, true);
            // Without a fade-out length the weight snaps to 0 and the state stops as soon as its
            // time has passed the stop time.
            stopped = UpdateFadeStep(float(overshoot), m_FadeOutLength == 0);
        }
    }
    if (IsFading())
        stopped = UpdateFadeStep(dt, false) || stopped;
    return stopped;
}

// Fires events from the cursor up to and including `endTime`; the list must be sorted by time.
// `forward` is the direction through the clip, which in ping-pong can differ from the sign of the
// speed. An event's unwrapped time is `cycleBase` plus its distance from `rangeStart`, or minus it
// when `reversed`. Returns true when an event method changed the time or direction, and the caller
// must then not go on to the next part of its step.
bool AnimationState::FireEvents(float endTime, bool forward, Animation& owner, float rangeStart, double cycleBase,
                                bool reversed)
{
    if (!m_Clip)
        return false;
    if (GetCursorState() == kCursorRefind)
    {
        const AnimationClip::Events& events = m_Clip->GetEvents();
        int found = -1;
        if (forward)
        {
            for (int i = 0; i < int(events.size()); ++i)
                if (!(events[i].time < m_WrappedTime))
                {
                    found = i;
                    break;
                }
        }
        else
            for (int i = int(events.size()) - 1; i >= 0; --i)
                if (!(events[i].time > m_WrappedTime))
                {
                    found = i;
                    break;
                }
        // With no event left in this direction the cursor is -1 and the walk below does not start.
        m_EventCursor = found;
        SetCursorState(found >= 0 ? kCursorValid : kCursorNone);
    }
    const int startSign = SignOf(m_SyncedSpeed);
    const float startWrapped = m_WrappedTime;
    // The list is read again on every step: an event method may change it.
    while (m_Clip && m_EventCursor >= 0 && m_EventCursor < int(m_Clip->GetEvents().size()))
    {
        const float h = m_Clip->GetEvents()[size_t(m_EventCursor)].time;
        if (forward ? h > endTime : h < endTime)
            return false;
        FireAnimationEvent(m_Clip->GetEvents()[size_t(m_EventCursor)], this, owner);
        // SetTime, Stop and a change of the speed's sign all set this mark; without it the walk
        // simply goes on.
        if (GetCursorState() != kCursorRefind)
        {
            m_EventCursor += forward ? 1 : -1;
            continue;
        }
        // The event method set a time of its own, or stopped the state, so that time stands.
        if (SignOf(m_SyncedSpeed) == startSign || m_WrappedTime != startWrapped)
            return true;
        double d = double(h) - rangeStart;
        if (reversed)
            d = -d;
        // Only the direction changed, so the state is put exactly on the event rather than at the
        // end of the step, which was already added to the time.
        m_Time = cycleBase + d;
        m_WrappedTime = h;
        if (m_SyncedSpeed == 0)
            SetCursorState(kCursorHalted);
        else
        {
            SetCursorState(kCursorValid);
            // Steps back over the event just fired, so that it does not fire again on the way
            // back.
            m_EventCursor += forward ? -1 : 1;
        }
        return true;
    }
    return false;
}

bool AnimationState::UpdateAnimationState(double globalTime, Animation& owner)
{
    const float dt = float(globalTime - m_LastGlobalTime);
    m_LastGlobalTime = globalTime;
    const float delta = dt * m_SyncedSpeed;
    // At synced speed 0 no time passes and no events fire, but the fade at the end still advances.
    if (delta != 0)
    {
        m_Time += delta;
        float next = m_WrappedTime + delta;
        const bool forward = m_SyncedSpeed >= 0;
        const float start = m_Range.first, stop = m_Range.second;
        const double length = double(stop) - double(start);
        const double T = m_Time;
        const bool events = (m_Flags & kHasEvents) && m_Clip && !m_Clip->GetEvents().empty();
        const float before = m_WrappedTime;
        switch (m_WrapMode)
        {
        case kWrapDefault:
            if (events)
                FireEvents(next, forward, owner, start, start, false);
            break;
        case kWrapOnce:
        case kWrapClampForever:
            // The wrapped time is clamped, while the unwrapped one runs on and lets UpdateFading
            // measure how far it is past the end.
            next = float(T < start ? double(start) : (T > stop ? double(stop) : T));
            if (events)
                FireEvents(float(T), forward, owner, start, start, false);
            break;
        case kWrapLoop:
            if (next >= stop)
            {
                next = float(LoopTime(T, start, length));
                // Unwrapped start of the cycle being left. For a range of 0 to 2 and a step from
                // 1.9 to 2.3, `next` is 0.3 and the base 2.3 - 0.3 - 2 = 0. The events up to 2
                // fire first, then those from 0 to 0.3 with base 2. A step longer than a cycle
                // still fires just these two parts.
                double base = T - (double(next) - start) - length;
                // The clip is checked again because an event method may have detached it.
                if (events && !FireEvents(stop, forward, owner, start, base, false) && m_Clip)
                {
                    m_EventCursor = 0;
                    SetCursorState(kCursorValid);
                    FireEvents(next, forward, owner, start, base + length, false);
                }
            }
            else if (next < start)
            {
                next = float(LoopTime(T, start, length));
                // The cycle being left still starts at this base; the one entered lies a length
                // earlier. For a range of 0 to 2 and a step from 0.2 to -0.3, `next` is 1.7 and
                // the base -0.3 + 0.3 = 0.
                double base = T + (double(stop) - next);
                if (events && !FireEvents(start, forward, owner, start, base, false) && m_Clip)
                {
                    m_EventCursor = int(m_Clip->GetEvents().size()) - 1;
                    SetCursorState(kCursorValid);
                    FireEvents(next, forward, owner, start, base - length, false);
                }
            }
            else if (events)
                FireEvents(next, forward, owner, start, T - (double(next) - start), false);
            break;
        case kWrapPingPong:
        {
            next = WrapAnimationTime(float(T), start, stop, m_WrapMode);
            const int oldCycle = CycleIndex(T - delta);
            const int newCycle = CycleIndex(T);
            // Even cycles run from start to stop, odd ones back; a negative speed flips both. With
            // length 2 and speed 1, time 3 is in cycle 1 and walks backward.
            bool walkForward = (newCycle & 1) == 0;
            if (!forward)
                walkForward = !walkForward;
            if (!events)
                break;
            if (oldCycle == newCycle)
                FireEvents(next, walkForward, owner, start, T - (double(next) - start), false);
            else if (walkForward)
            {
                // Unwrapped time of the turn at the range start. The step is split there: back to
                // the start, then forward to `next`.
                double base = forward ? T - (double(next) - start) : T + (double(next) - start);
                if (!FireEvents(start, false, owner, start, base, forward) && m_Clip)
                {
                    const AnimationClip::Events& list = m_Clip->GetEvents();
                    // An event exactly on the turn has fired in the first part, so the second
                    // begins with the one after it.
                    m_EventCursor = !list.empty() && list.front().time == start ? 1 : 0;
                    SetCursorState(kCursorValid);
                    FireEvents(next, true, owner, stop, base, !forward);
                }
            }
            else
            {
                double base = forward ? T - (double(stop) - next) : T + (double(stop) - next);
                if (!FireEvents(stop, true, owner, stop, base, !forward) && m_Clip)
                {
                    const AnimationClip::Events& list = m_Clip->GetEvents();
                    int count = int(list.size());
                    // The same at the range stop: with events at 0.5 and 2 and stop 2, the walk
                    // back begins at index 0.
                    m_EventCursor = count && list.back().time == stop ? count - 2 : count - 1;
                    SetCursorState(kCursorValid);
                    FireEvents(next, false, owner, start, base, forward);
                }
            }
            break;
        }
        default:
            KORVA_LOG_AT("Unknown wrapMode", kLogModeError, 0);
            break;
        }
        // A wrapped time changed by an event method takes precedence over the one computed here.
        if (m_WrappedTime == before)
            m_WrappedTime = next;
    }
    return UpdateFading(dt);
}

// Kept by instance ID, not pointer. Adding a transform again does not change its recursive
// setting, because insert leaves an existing entry alone.
void AnimationState::AddMixingTransform(Transform& transform, bool recursive)
{
    m_MixingTransforms.insert(std::make_pair(transform.GetInstanceID(), recursive));
    m_PendingChanges |= kNeedsRebind;
}

void AnimationState::RemoveMixingTransform(Transform& transform)
{
    if (!m_MixingTransforms.erase(transform.GetInstanceID()))
        KORVA_LOG_AT(FormatString("RemoveMixingTransform couldn't find transform '%s' in a list of mixing transforms. "
                                  "You can only remove transforms that have been added through AddMixingTransform",
                                  transform.GetName())
                         .c_str(),
                     kLogModeError, 0);
    m_PendingChanges |= kNeedsRebind;
}

// An empty list means no restriction. Otherwise one matching entry is enough: a recursive one
// matches by ancestry, a plain one only the transform itself.
bool AnimationState::ShouldMixTransform(Transform& transform) const
{
    if (m_MixingTransforms.empty())
        return true;
    for (const auto& entry : m_MixingTransforms)
    {
        if (entry.second)
        {
            auto* mix = CastToClass<Transform>(ObjectFromInstanceID(entry.first));
            // The ID may no longer lead to a transform; such an entry matches nothing.
            if (mix && transform.IsChildOf(mix))
                return true;
        }
        else if (transform.GetInstanceID() == entry.first)
            return true;
    }
    return false;
}

void AnimationState::AllocateCurves(size_t count)
{
    ReleaseCurves();
    // The entries start out null. Only the table belongs to the state; what the entries point to
    // is not freed with it.
    m_Curves = count ? new void*[count]() : nullptr;
    m_CurveCount = count;
    SetFlag(kOwnsCurves, true);
}

void AnimationState::ReleaseCurves()
{
    if (m_Flags & kOwnsCurves)
        delete[] m_Curves;
    m_Curves = nullptr;
    m_CurveCount = 0;
    SetFlag(kOwnsCurves, false);
}

// Borrows the other state's table. ReleaseCurves has cleared the ownership flag, so this state
// will not delete it, and the other must keep the table for as long as it is used here.
void AnimationState::ShareCurves(AnimationState& other)
{
    ReleaseCurves();
    m_Curves = other.m_Curves;
    m_CurveCount = other.m_CurveCount;
}

// Makes a state that stopped after a fade look enabled at its last wrapped time, with a tiny
// weight, so it can be sampled once more. EndStoppedSample must follow to restore time and weight.
void AnimationState::BeginStoppedSample()
{
    std::swap(m_WrappedTime, m_StoppedWrappedTime);
    m_SavedWeight = m_Weight;
    m_Weight = 0.0001001f;
    // Sets the flag directly, since SetEnabled would also restart the clock.
    SetFlag(kEnabled, true);
}

void AnimationState::EndStoppedSample()
{
    std::swap(m_WrappedTime, m_StoppedWrappedTime);
    m_Weight = m_SavedWeight;
    SetFlag(kEnabled, false);
}

void InstallAnimationClipUserCallback()
{
    SetClipStateListHook(&OnAnimationClipChanged);
}

// From here on, changes to a clip no longer reach the states that use it.
void RemoveAnimationClipUserCallback()
{
    SetClipStateListHook(nullptr);
}
