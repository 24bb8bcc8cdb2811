// The native halves of the managed CrashReport, over the shell's crash-report
// folder. Report names come from scripts and are checked there.

#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include "Classes/CrashReports.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
ScriptingArrayPtr CrashReport_GetReports()
{
    return StringVectorToScriptingArray(ListCrashReports());
}

void CrashReport_GetReportData(ScriptingStringPtr id, double* secondsSinceUnixEpoch, ScriptingStringPtr* text)
{
    std::string report;
    double time = 0;
    if (!ReadCrashReport(ScriptingStringToStdString(id), &time, &report))
        return;
    *secondsSinceUnixEpoch = time;
    // The out argument may live in a managed object: stored through the barrier.
    mono_gc_wbarrier_generic_store(text, (MonoObject*)CreateScriptingStringFromStd(report));
}

bool CrashReport_RemoveReport(ScriptingStringPtr id)
{
    return RemoveCrashReport(ScriptingStringToStdString(id));
}
} // namespace

void RegisterCrashReportInternalCalls()
{
    mono_add_internal_call("KorvaEngine.CrashReport::GetReports", (const void*)&CrashReport_GetReports);
    mono_add_internal_call("KorvaEngine.CrashReport::GetReportData", (const void*)&CrashReport_GetReportData);
    mono_add_internal_call("KorvaEngine.CrashReport::RemoveReport", (const void*)&CrashReport_RemoveReport);
}
