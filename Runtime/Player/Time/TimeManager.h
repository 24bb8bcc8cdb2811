#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/GameManager.h"

// One clock: where it is, where it was last frame, and its step.
struct TimeHolder
{
    double m_CurTime = 0.0;
    double m_LastTime = 0.0;
    float m_DeltaTime = 0.0f;
    float m_SmoothDeltaTime = 0.0f;
    float m_SmoothingWeight = 0.0f;
    float m_InvDeltaTime = 0.0f;
};

// 1/x for a usable step, 1 for a step too small to invert.
float CalcInvDeltaTime(float delta);

// Owns every clock the player exposes: frame time, fixed-step time, the
// active clock that readers see, real time, frame counts, the time scale and
// the capture frame rate. The player loop advances it once per frame and
// drives the fixed-step loop with StepFixedTime.
class TimeManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager, 5, "TimeManager", false)
public:
    TimeManager(MemLabel label, ObjectCreationMode mode);

    // After the fields were read: the consistency checks, then the fixed
    // clock's derived values.
    void PostLoad(int mode) override;
    // Fixed timestep within [0.0001, 10], maximum step between it and 10 (a
    // NaN one back to 1/3), time scale within [0, 100] (else 1); the last
    // two log what they replace.
    void CheckConsistency() override;
    DECLARE_OBJECT_SERIALIZE()

    virtual void Update();
    bool StepFixedTime();
    void SetTime(double time);
    void ResetTime();
    void SetPause();
    void DidFinishLoadingLevel();

    void SetFixedDeltaTime(float fixedStep);
    void SetMaximumDeltaTime(float maximumStep);
    void SetTimeScale(float scale);
    void SetCaptureFramerate(int rate) { m_CaptureFramerate = rate; }

    double GetRealtimeSinceStartup() const;

    // Readers of the active clock.
    double GetCurTime() const { return m_ActiveTime.m_CurTime; }
    float GetTimeSinceLevelLoad() const { return float(m_ActiveTime.m_CurTime + m_LevelLoadOffset); }
    float GetDeltaTime() const { return m_ActiveTime.m_DeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.m_SmoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.m_InvDeltaTime; }
    double GetFixedTime() const { return m_FixedTime.m_CurTime; }
    float GetFixedDeltaTime() const { return m_FixedTime.m_DeltaTime; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    float GetTimeScale() const { return m_TimeScale; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderFrameCount() const { return m_RenderFrameCount; }
    int GetCaptureFramerate() const { return m_CaptureFramerate; }
    bool IsUsingFixedTimeStep() const { return m_IsInsideFixedStep; }
    double GetDynamicTime() const { return m_DynamicTime.m_CurTime; }

private:
    // SetTime without moving the zero time (when frame time follows the
    // clock exactly).
    void SetTimeInternal(double time, bool rebaseZeroTime);

    TimeHolder m_FixedTime;
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;
    bool m_FirstFrameAfterReset = true;
    bool m_FirstFrameAfterPause = false;
    bool m_FirstFixedFrameAfterReset = true;
    int32_t m_FrameCount = 0;
    int32_t m_RenderFrameCount = 0;
    int32_t m_CaptureFramerate = 0;
    double m_ZeroTime = 0.0;
    double m_StartupTime = 0.0;
    double m_LevelLoadOffset = 0.0;
    double m_RealTime = 0.0;
    bool m_IsInsideFixedStep = false;
    float m_TimeScale = 1.0f;
    float m_MaximumTimestep = 1.0f / 3.0f;
};

// Meta flag of the three stored fields: kept out of the editor's list.
enum
{
    kTimeManagerFieldMetaFlags = 0x800
};

template <class TransferFunction> void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedTime.m_DeltaTime, "Fixed Timestep", kTimeManagerFieldMetaFlags);
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep", kTimeManagerFieldMetaFlags);
    transfer.Transfer(m_TimeScale, "m_TimeScale", kTimeManagerFieldMetaFlags);
}

TimeManager* GetTimeManagerPtr();
TimeManager& GetTimeManager();
