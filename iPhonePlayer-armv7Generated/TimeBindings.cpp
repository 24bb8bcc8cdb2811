#include <mono/metadata/loader.h>

#include "Runtime/Player/Time/TimeManager.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

// Times kept as doubles by the time manager reach scripts as floats.
namespace
{
float Time_get_time()
{
    return float(GetTimeManager().GetCurTime());
}
float Time_get_timeSinceLevelLoad()
{
    return GetTimeManager().GetTimeSinceLevelLoad();
}
float Time_get_deltaTime()
{
    return GetTimeManager().GetDeltaTime();
}
float Time_get_smoothDeltaTime()
{
    return GetTimeManager().GetSmoothDeltaTime();
}
float Time_get_fixedTime()
{
    return float(GetTimeManager().GetFixedTime());
}
float Time_get_fixedDeltaTime()
{
    return GetTimeManager().GetFixedDeltaTime();
}
void Time_set_fixedDeltaTime(float value)
{
    GetTimeManager().SetFixedDeltaTime(value);
}
float Time_get_maximumDeltaTime()
{
    return GetTimeManager().GetMaximumDeltaTime();
}
void Time_set_maximumDeltaTime(float value)
{
    GetTimeManager().SetMaximumDeltaTime(value);
}
float Time_get_timeScale()
{
    return GetTimeManager().GetTimeScale();
}
void Time_set_timeScale(float value)
{
    GetTimeManager().SetTimeScale(value);
}
int Time_get_frameCount()
{
    return GetTimeManager().GetFrameCount();
}
int Time_get_renderedFrameCount()
{
    return GetTimeManager().GetRenderFrameCount();
}
float Time_get_realtimeSinceStartup()
{
    return float(GetTimeManager().GetRealtimeSinceStartup());
}
int Time_get_captureFramerate()
{
    return GetTimeManager().GetCaptureFramerate();
}
void Time_set_captureFramerate(int value)
{
    GetTimeManager().SetCaptureFramerate(value);
}
} // namespace

void RegisterTimeInternalCalls()
{
    mono_add_internal_call("KorvaEngine.Time::get_time", (const void*)&Time_get_time);
    mono_add_internal_call("KorvaEngine.Time::get_timeSinceLevelLoad", (const void*)&Time_get_timeSinceLevelLoad);
    mono_add_internal_call("KorvaEngine.Time::get_deltaTime", (const void*)&Time_get_deltaTime);
    mono_add_internal_call("KorvaEngine.Time::get_smoothDeltaTime", (const void*)&Time_get_smoothDeltaTime);
    mono_add_internal_call("KorvaEngine.Time::get_fixedTime", (const void*)&Time_get_fixedTime);
    mono_add_internal_call("KorvaEngine.Time::get_fixedDeltaTime", (const void*)&Time_get_fixedDeltaTime);
    mono_add_internal_call("KorvaEngine.Time::set_fixedDeltaTime", (const void*)&Time_set_fixedDeltaTime);
    mono_add_internal_call("KorvaEngine.Time::get_maximumDeltaTime", (const void*)&Time_get_maximumDeltaTime);
    mono_add_internal_call("KorvaEngine.Time::set_maximumDeltaTime", (const void*)&Time_set_maximumDeltaTime);
    mono_add_internal_call("KorvaEngine.Time::get_timeScale", (const void*)&Time_get_timeScale);
    mono_add_internal_call("KorvaEngine.Time::set_timeScale", (const void*)&Time_set_timeScale);
    mono_add_internal_call("KorvaEngine.Time::get_frameCount", (const void*)&Time_get_frameCount);
    mono_add_internal_call("KorvaEngine.Time::get_renderedFrameCount", (const void*)&Time_get_renderedFrameCount);
    mono_add_internal_call("KorvaEngine.Time::get_realtimeSinceStartup", (const void*)&Time_get_realtimeSinceStartup);
    mono_add_internal_call("KorvaEngine.Time::get_captureFramerate", (const void*)&Time_get_captureFramerate);
    mono_add_internal_call("KorvaEngine.Time::set_captureFramerate", (const void*)&Time_set_captureFramerate);
}
