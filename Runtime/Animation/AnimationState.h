#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Animation/AnimationClip.h"

class Animation;
class Transform;

// Playback of one legacy clip inside one Animation component: time, speed,
// wrap mode, weight and its fade, layer, blend mode, the events still to
// fire and the transforms it may animate. Owned by its Animation.
class AnimationState
{
public:
    enum WrapMode
    {
        kWrapDefault = 0,
        kWrapOnce = 1,
        kWrapLoop = 2,
        kWrapPingPong = 4,
        kWrapClampForever = 8
    };
    enum BlendMode
    {
        kBlend = 0,
        kAdditive = 1
    };
    enum Flags
    {
        kFading = 1 << 0,
        kEnabled = 1 << 1,
        kStopWhenFaded = 1 << 2,
        kRemoveWhenStopped = 1 << 3,
        kOwnsCurves = 1 << 4,
        kAutoFadeOutStarted = 1 << 5,
        kPendingRemoval = 1 << 6,
        kHasEvents = 1 << 7,
        kQueuedClone = 1 << 8,
        kCursorShift = 9,
        kCursorMask = 3 << 9
    };
    enum CursorState
    {
        kCursorValid = 0,
        kCursorRefind = 1,
        kCursorNone = 2,
        kCursorHalted = 3
    };
    enum PendingChanges
    {
        kNeedsRebind = 1,
        kNeedsResort = 2
    };

    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const std::string& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone);
    void SetTime(float t);
    void SetWrapMode(int mode);
    void SetSpeed(float s);
    void SetEnabled(bool enabled);
    void SetupFade(float target, float length, bool stopWhenFaded);
    void SetWeightImmediate(float weight, bool stopWhenFaded);
    void SetFadeOutLength(float length) { m_FadeOutLength = length; }
    void Stop();
    // True when the state stopped during this update.
    bool UpdateAnimationState(double globalTime, Animation& owner);
    void AddMixingTransform(Transform& transform, bool recursive);
    void RemoveMixingTransform(Transform& transform);
    bool ShouldMixTransform(Transform& transform) const;

    // The curve table, one entry per bound curve of the owner.
    void AllocateCurves(size_t count);
    void ReleaseCurves();
    void ShareCurves(AnimationState& other);
    void** GetCurves() const { return m_Curves; }
    size_t GetCurveCount() const { return m_CurveCount; }

    void BeginStoppedSample();
    void EndStoppedSample();

    // Called through the clip's state-list hook.
    void OnClipChanged(AnimationClip* clip);

    bool GetEnabled() const { return (m_Flags & kEnabled) != 0; }
    float GetWeight() const { return m_Weight; }
    void SetWeight(float w) { m_Weight = w; }
    float GetWrappedTime() const { return m_WrappedTime; }
    double GetTime() const { return m_Time; }
    int GetLayer() const { return m_Layer; }
    void SetLayer(int layer)
    {
        m_Layer = layer;
        m_PendingChanges |= kNeedsResort;
    }
    float GetSpeed() const { return m_Speed; }
    float GetSyncedSpeed() const { return m_SyncedSpeed; }
    void SetSyncedSpeed(float s) { m_SyncedSpeed = s; }
    // Speed and synced speed, leaving the stop time and the event cursor.
    void SetSpeedsDirect(float s) { m_Speed = m_SyncedSpeed = s; }
    int GetWrapMode() const { return m_WrapMode; }
    int GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int mode) { m_BlendMode = mode; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const std::string& name) { m_ParentName = name; }
    AnimationClip* GetClip() const { return m_Clip; }
    // Where scripts see a length: the range stop.
    float GetLength() const { return m_Range.second; }
    std::pair<float, float> GetRange() const { return m_Range; }
    uint32_t GetFlags() const { return m_Flags; }
    bool IsFading() const { return (m_Flags & kFading) != 0; }
    bool IsQueuedClone() const { return (m_Flags & kQueuedClone) != 0; }
    // Leaves the clip and stops, for a state its owner has removed while the
    // state is still in use (an event method of it is running); the owner
    // deletes it once its update is done.
    void Detach();
    bool IsPendingRemoval() const { return (m_Flags & kPendingRemoval) != 0; }
    void MarkPendingRemoval() { m_Flags |= kPendingRemoval; }
    void SetRemoveWhenStopped(bool on) { SetFlag(kRemoveWhenStopped, on); }
    int TakePendingChanges()
    {
        int p = m_PendingChanges;
        m_PendingChanges = 0;
        return p;
    }
    void ClearPendingChanges() { m_PendingChanges = 0; }
    int GetCursorState() const { return int((m_Flags & kCursorMask) >> kCursorShift); }
    int GetEventCursor() const { return m_EventCursor; }
    float GetTargetWeight() const { return m_TargetWeight; }
    float GetFadeSpeed() const { return m_FadeSpeed; }

    // The managed handle (a weak reference of the runtime), kept by the
    // scripting layer; released when the state goes.
    uint32_t& ManagedHandle() { return m_ManagedHandle; }
    typedef void (*ReleaseWrapperFunction)(AnimationState& state);
    static void SetReleaseWrapperFunction(ReleaseWrapperFunction function);

private:
    // The managed wrapper, when one exists, loses its native pointer and its
    // handle is released (through the scripting layer's function).
    void ReleaseManagedWrapper();

    void SetFlag(uint32_t flag, bool on) { m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag); }
    void SetCursorState(int s) { m_Flags = (m_Flags & ~kCursorMask) | (uint32_t(s) << kCursorShift); }
    void RecomputeStopTime();
    bool FireEvents(float endTime, bool forward, Animation& owner, float rangeStart, double cycleBase, bool reversed);
    bool UpdateFadeStep(float dt, bool snap);
    bool UpdateFading(float dt);
    int CycleIndex(double time) const;

    uint32_t m_ManagedHandle = 0;
    void** m_Curves = nullptr;
    size_t m_CurveCount = 0;
    float m_Weight = 0;
    float m_WrappedTime = 0;
    double m_Time = 0;
    double m_LastGlobalTime = 0;
    int m_Layer = 0;
    float m_Speed = 1;
    float m_SyncedSpeed = 1;
    float m_StopTime = 0;
    float m_FadeOutLength = 0;
    float m_TargetWeight = 0;
    uint32_t m_Flags = 0;
    int m_EventCursor = -1;
    int m_PendingChanges = 0;
    int m_WrapMode = 0;
    int m_BlendMode = 0;
    float m_FadeSpeed = 0;
    float m_StoppedWrappedTime = 0;
    float m_SavedWeight = 0;
    std::pair<float, float> m_Range{0.0f, 0.0f};
    AnimationClip* m_Clip = nullptr;
    ClipStateLink m_ClipLink;
    std::string m_Name;
    std::string m_ParentName;
    std::map<int32_t, bool> m_MixingTransforms;
};

float WrapAnimationTime(float t, float start, float stop, int mode);
void InstallAnimationClipUserCallback();
void RemoveAnimationClipUserCallback();
