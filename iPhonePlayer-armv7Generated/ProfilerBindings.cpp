// The native halves of the managed Profiler and of the development
// build's Reproduction hook. The player has no profiler: the switches answer
// off, their setters log that they are not supported, and only the memory
// totals of the engine's allocators are real.

#include <mono/metadata/loader.h>

#include <cstdint>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/AllocatorRouter.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
// Both setters below end here. It logs an error and returns, so the calling script carries on
// instead of having an exception to catch.
void NotSupported()
{
    ErrorString("Profiler is not supported in this build");
}

// Stands behind three managed getters: supported, enableBinaryLog and enabled. They can share it
// because they have one shape, no arguments and a boolean result.
MonoBoolean Profiler_get_false()
{
    return 0;
}
ScriptingStringPtr Profiler_get_logFile()
{
    // Null reaches the script as a null reference, not as an empty string.
    return nullptr;
}
void Profiler_set_logFile(ScriptingStringPtr)
{
    NotSupported();
}
// The argument is dropped, so a script that sets enabled to true still reads false afterwards.
// Setting false logs the same error.
void Profiler_set_flag(MonoBoolean)
{
    NotSupported();
}
void Profiler_AddFramesFromFile(ScriptingStringPtr) {}
// Unlike the setters, the sample calls log nothing, so script code bracketed by BeginSample and
// EndSample runs without filling the log.
void Profiler_BeginSample(ScriptingStringPtr, ScriptingObjectPtr) {}
void Profiler_BeginSampleOnly(ScriptingStringPtr) {}
void Profiler_EndSample() {}
uint32_t Profiler_zero()
{
    return 0;
}
int Profiler_GetRuntimeMemorySize(ScriptingObjectPtr)
{
    return 0;
}
uint32_t Profiler_GetTotalAllocatedMemory()
{
    // The script receives 32 bits, so the total is reduced to its low 32 bits: exactly 4 GiB would
    // read as 0.
    return uint32_t(GetAllocatorRouter().GetTotalAllocatedMemory());
}
uint32_t Profiler_GetTotalReservedMemory()
{
    return uint32_t(GetAllocatorRouter().GetTotalReservedMemory());
}
uint32_t Profiler_GetTotalUnusedReservedMemory()
{
    return uint32_t(GetAllocatorRouter().GetTotalUnusedReservedMemory());
}

void Reproduction_CaptureScreenshot()
{
    // This raises where the profiler setters merely log, so the script's code after the call is
    // skipped unless it catches the exception.
    RaiseKorvaException("This method only works with internal development builds.");
}
} // namespace

void RegisterProfilerInternalCalls()
{
    // The casts to const void* drop the signatures, so the compiler cannot notice a wrong pairing.
    // Parameters and result have to be kept equal to the managed declaration by hand.
    static const InternalCallEntry kEntries[] = {
        {"KorvaEngine.Profiler::get_supported", (const void*)&Profiler_get_false},
        {"KorvaEngine.Profiler::get_logFile", (const void*)&Profiler_get_logFile},
        {"KorvaEngine.Profiler::set_logFile", (const void*)&Profiler_set_logFile},
        {"KorvaEngine.Profiler::get_enableBinaryLog", (const void*)&Profiler_get_false},
        {"KorvaEngine.Profiler::set_enableBinaryLog", (const void*)&Profiler_set_flag},
        {"KorvaEngine.Profiler::get_enabled", (const void*)&Profiler_get_false},
        {"KorvaEngine.Profiler::set_enabled", (const void*)&Profiler_set_flag},
        {"KorvaEngine.Profiler::AddFramesFromFile", (const void*)&Profiler_AddFramesFromFile},
        {"KorvaEngine.Profiler::BeginSample", (const void*)&Profiler_BeginSample},
        {"KorvaEngine.Profiler::BeginSampleOnly", (const void*)&Profiler_BeginSampleOnly},
        {"KorvaEngine.Profiler::EndSample", (const void*)&Profiler_EndSample},
        {"KorvaEngine.Profiler::get_usedHeapSize", (const void*)&Profiler_zero},
        {"KorvaEngine.Profiler::GetRuntimeMemorySize", (const void*)&Profiler_GetRuntimeMemorySize},
        {"KorvaEngine.Profiler::GetMonoHeapSize", (const void*)&Profiler_zero},
        {"KorvaEngine.Profiler::GetMonoUsedSize", (const void*)&Profiler_zero},
        {"KorvaEngine.Profiler::GetTotalAllocatedMemory", (const void*)&Profiler_GetTotalAllocatedMemory},
        {"KorvaEngine.Profiler::GetTotalReservedMemory", (const void*)&Profiler_GetTotalReservedMemory},
        {"KorvaEngine.Profiler::GetTotalUnusedReservedMemory", (const void*)&Profiler_GetTotalUnusedReservedMemory},
    };
    RegisterInternalCallEntries(kEntries);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngineInternal.Reproduction::CaptureScreenshot",
                                     Reproduction_CaptureScreenshot);
}
