#include "Runtime/Player/Time/TimeManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Player/Time/PlayerClock.h"

namespace
{
const float kMinimumFixedStep = 0.0001f;
const float kMaximumFixedStep = 10.0f;
// The step a frame takes after a pause, whatever the pause lasted.
const float kStepAfterPause = 0.02f;
// Smallest step a frame takes when the clock did not move.
const float kMinimumStep = 0.00001f;
const float kDefaultMaximumStep = 1.0f / 3.0f;
const float kMaximumTimeScale = 100.0f;
} // namespace

float CalcInvDeltaTime(float delta)
{
    return delta > 0.00001f ? 1.0f / delta : 1.0f;
}

IMPLEMENT_OBJECT_SERIALIZE(TimeManager)

TimeManager::TimeManager(MemLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    m_FixedTime.m_DeltaTime = 0.02f;
    ResetTime();
}

void TimeManager::PostLoad(int)
{
    // The loader runs no consistency pass of its own, and the fixed-step loop
    // must never see the raw stored values: a NaN, infinite or huge scale or
    // step would keep it stepping for ever or run time backwards.
    CheckConsistency();
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
    m_FixedTime.m_SmoothDeltaTime = m_FixedTime.m_DeltaTime;
}

void TimeManager::CheckConsistency()
{
    // Written so that a NaN read from a file also ends up at the lower bound.
    float step = m_FixedTime.m_DeltaTime;
    if (!(step >= kMinimumFixedStep))
        step = kMinimumFixedStep;
    m_FixedTime.m_DeltaTime = std::min(step, kMaximumFixedStep);

    // The largest frame step a hitch may take: NaN means the stored value is
    // unusable (the default is taken), anything above the largest fixed step
    // (infinity included) is cut to it.
    if (!(m_MaximumTimestep <= kMaximumFixedStep))
    {
        const float replacement = std::isnan(m_MaximumTimestep) ? kDefaultMaximumStep : kMaximumFixedStep;
        ErrorString(
            FormatString("The maximum allowed timestep %g read from the data is out of range (at most %g); %g is used.",
                         double(m_MaximumTimestep), double(kMaximumFixedStep), double(replacement)));
        m_MaximumTimestep = replacement;
    }
    m_MaximumTimestep = std::max(m_MaximumTimestep, m_FixedTime.m_DeltaTime);

    // Checked like the script setter: a scale outside 0 to 100 (NaN and the
    // infinities included) is refused and the default scale of 1 is kept.
    if (!(m_TimeScale >= 0.0f && m_TimeScale <= kMaximumTimeScale))
    {
        ErrorString(FormatString("The time scale %g read from the data is out of range (0 to 100); 1 is used.",
                                 double(m_TimeScale)));
        m_TimeScale = 1.0f;
    }
}

void TimeManager::SetTimeInternal(double time, bool rebaseZeroTime)
{
    TimeHolder& t = m_DynamicTime;
    t.m_LastTime = t.m_CurTime;
    t.m_CurTime = time;
    t.m_DeltaTime = float(time - t.m_LastTime);
    t.m_InvDeltaTime = CalcInvDeltaTime(t.m_DeltaTime);
    t.m_SmoothingWeight = t.m_SmoothingWeight * 0.8f + 0.2f;
    const float share = 0.2f / t.m_SmoothingWeight;
    t.m_SmoothDeltaTime = t.m_DeltaTime * share + (1.0f - share) * t.m_SmoothDeltaTime;
    m_ActiveTime = m_DynamicTime;
    if (rebaseZeroTime)
        m_ZeroTime = GetPlayerClockSeconds() - t.m_CurTime;
}

void TimeManager::SetTime(double time)
{
    SetTimeInternal(time, true);
}

void TimeManager::Update()
{
    m_FrameCount++;
    m_RenderFrameCount++;

    const double current = m_DynamicTime.m_CurTime;
    if (m_CaptureFramerate >= 1)
    {
        SetTime(current + double((1.0f / float(m_CaptureFramerate)) * m_TimeScale));
        return;
    }
    if (m_FirstFrameAfterReset)
    {
        m_FirstFrameAfterReset = false;
        return;
    }
    if (m_FirstFrameAfterPause)
    {
        m_FirstFrameAfterPause = false;
        SetTime(current + double(kStepAfterPause * m_TimeScale));
        m_DynamicTime.m_SmoothingWeight = 0.0f;
        m_ActiveTime.m_SmoothingWeight = 0.0f;
        return;
    }

    m_RealTime = GetPlayerClockSeconds() - m_ZeroTime;
    const double elapsed = m_RealTime - current;
    if (elapsed > double(m_MaximumTimestep))
        SetTime(current + double(m_MaximumTimestep * m_TimeScale));
    else if (elapsed < double(kMinimumStep))
        SetTime(current + double(kMinimumStep * m_TimeScale));
    else if (std::fabs(m_TimeScale - 1.0f) < 0.000001f)
        SetTimeInternal(m_RealTime, false);
    else
        SetTime(current + double(float(elapsed) * m_TimeScale));
}

bool TimeManager::StepFixedTime()
{
    const double next = m_FixedTime.m_CurTime + double(m_FixedTime.m_DeltaTime);
    if (next > m_DynamicTime.m_CurTime && !m_FirstFixedFrameAfterReset)
    {
        m_ActiveTime = m_DynamicTime;
        m_IsInsideFixedStep = false;
        return false;
    }
    m_FixedTime.m_LastTime = m_FixedTime.m_CurTime;
    if (!m_FirstFixedFrameAfterReset)
        m_FixedTime.m_CurTime = next;
    m_ActiveTime = m_FixedTime;
    m_IsInsideFixedStep = true;
    m_FirstFixedFrameAfterReset = false;
    return true;
}

void TimeManager::ResetTime()
{
    m_DynamicTime.m_CurTime = 0.0;
    m_DynamicTime.m_LastTime = 0.0;
    m_DynamicTime.m_DeltaTime = 0.02f;
    m_DynamicTime.m_InvDeltaTime = 50.0f;
    m_DynamicTime.m_SmoothDeltaTime = 0.0f;
    m_DynamicTime.m_SmoothingWeight = 0.0f;

    m_FixedTime.m_CurTime = 0.0;
    m_FixedTime.m_LastTime = 0.0;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;

    m_ActiveTime = TimeHolder();
    m_ActiveTime.m_DeltaTime = m_DynamicTime.m_DeltaTime;
    m_ActiveTime.m_InvDeltaTime = m_DynamicTime.m_InvDeltaTime;

    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
    m_FirstFixedFrameAfterReset = true;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;
    m_CaptureFramerate = 0;

    m_ZeroTime = GetPlayerClockSeconds();
    m_StartupTime = m_ZeroTime;
    m_LevelLoadOffset = 0.0;
    m_RealTime = 0.0;
}

void TimeManager::SetPause()
{
    m_FirstFrameAfterPause = true;
}

void TimeManager::DidFinishLoadingLevel()
{
    m_LevelLoadOffset = -m_DynamicTime.m_CurTime;
    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
}

void TimeManager::SetFixedDeltaTime(float step)
{
    if (!(step >= kMinimumFixedStep))
        step = kMinimumFixedStep;
    else
        step = std::min(step, kMaximumFixedStep);
    m_FixedTime.m_InvDeltaTime = 1.0f / step;
    m_FixedTime.m_DeltaTime = step;
    m_FixedTime.m_SmoothDeltaTime = step;
    m_MaximumTimestep = std::max(m_MaximumTimestep, step);
}

void TimeManager::SetMaximumDeltaTime(float maximumStep)
{
    // A NaN from a script or file lands on the fixed timestep as well.
    m_MaximumTimestep = maximumStep >= m_FixedTime.m_DeltaTime ? maximumStep : m_FixedTime.m_DeltaTime;
}

void TimeManager::SetTimeScale(float scale)
{
    if (scale >= 0.0f && scale <= kMaximumTimeScale)
        m_TimeScale = scale;
    else
        ErrorString("Time.timeScale is out of range. Needs to be between 0 and 100.");
}

double TimeManager::GetRealtimeSinceStartup() const
{
    return GetPlayerClockSeconds() - m_StartupTime;
}

TimeManager* GetTimeManagerPtr()
{
    return static_cast<TimeManager*>(GetGameManagerOrNull(kTimeManager));
}

TimeManager& GetTimeManager()
{
    return *GetTimeManagerPtr();
}
