// The native halves of the managed CrashReport, over the shell's crash
// reports.

#include <mono/metadata/object.h>

#include <string>

#include "Classes/CrashReports.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
ScriptingArrayPtr CrashReport_GetReports()
{
    return StringVectorToScriptingArray(ListCrashReports());
}

// The outputs keep the caller's values when the report cannot be decoded.
void CrashReport_GetReportData(ScriptingStringPtr id, double* time, ScriptingStringPtr* text)
{
    double seconds = 0;
    std::string body;
    if (!ReadCrashReport(ScriptingStringToStdString(id), &seconds, &body))
        return;
    *time = seconds;
    mono_gc_wbarrier_generic_store(text, (MonoObject*)CreateScriptingStringFromStd(body));
}

MonoBoolean CrashReport_RemoveReport(ScriptingStringPtr id)
{
    return RemoveCrashReport(ScriptingStringToStdString(id)) ? 1 : 0;
}
} // namespace

void RegisterCrashReportInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CrashReport::GetReports", CrashReport_GetReports);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CrashReport::GetReportData", CrashReport_GetReportData);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.CrashReport::RemoveReport", CrashReport_RemoveReport);
}
