// The native halves of the managed Debug class and of the log writer that the
// engine module installs as the managed console output.

#include <mono/metadata/loader.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Utilities/ConsoleFile.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
// The file and line every script log entry carries.
const char* const kDebugLogFile = "iPhonePlayer-armv7Generated/KorvaEngineDebug";
const int kDebugLogLine = 53;

int ModeForLevel(int level)
{
    if (level == 0)
        return kLogModeScriptLog;
    if (level == 1)
        return kLogModeScriptWarning;
    return kLogModeScriptError;
}

// A destroyed context object still gives the id its wrapper stores.
void Debug_Internal_Log(int level, ScriptingStringPtr message, ScriptingObjectPtr context)
{
    EmitLogMessage(ScriptingStringToStdString(message).c_str(), 0, kDebugLogFile, kDebugLogLine, ModeForLevel(level),
                   GetScriptingObjectInstanceID(context), 0);
}

void Debug_Internal_LogException(ScriptingExceptionPtr exception, ScriptingObjectPtr context)
{
    LogScriptingException(exception, GetScriptingObjectInstanceID(context), "");
}

// This player draws no debug lines and has no developer console.
void Debug_DrawLine(void*, void*, void*, float, bool) {}
void Debug_Nothing() {}
bool Debug_get_developerConsoleVisible()
{
    return false;
}
void Debug_set_developerConsoleVisible(bool) {}

bool Debug_get_isDebugBuild()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings && settings->isDebugBuild;
}

void Debug_OpenConsoleFile()
{
    OpenConsoleFile();
}

// Printed as it is: no newline, no file and line, no log entry.
void KorvaLogWriter_WriteStringToKorvaLog(ScriptingStringPtr text)
{
    if (!text)
        return;
    ConsolePrint("%s", ScriptingStringToStdString(text).c_str());
}
} // namespace

void RegisterDebugInternalCalls()
{
    mono_add_internal_call("KorvaEngine.Debug::Internal_Log", (const void*)&Debug_Internal_Log);
    mono_add_internal_call("KorvaEngine.Debug::Internal_LogException", (const void*)&Debug_Internal_LogException);
    mono_add_internal_call("KorvaEngine.Debug::INTERNAL_CALL_DrawLine", (const void*)&Debug_DrawLine);
    mono_add_internal_call("KorvaEngine.Debug::Break", (const void*)&Debug_Nothing);
    mono_add_internal_call("KorvaEngine.Debug::DebugBreak", (const void*)&Debug_Nothing);
    mono_add_internal_call("KorvaEngine.Debug::ClearDeveloperConsole", (const void*)&Debug_Nothing);
    mono_add_internal_call("KorvaEngine.Debug::get_developerConsoleVisible",
                           (const void*)&Debug_get_developerConsoleVisible);
    mono_add_internal_call("KorvaEngine.Debug::set_developerConsoleVisible",
                           (const void*)&Debug_set_developerConsoleVisible);
    mono_add_internal_call("KorvaEngine.Debug::get_isDebugBuild", (const void*)&Debug_get_isDebugBuild);
    mono_add_internal_call("KorvaEngine.Debug::OpenConsoleFile", (const void*)&Debug_OpenConsoleFile);
    mono_add_internal_call("KorvaEngine.KorvaLogWriter::WriteStringToKorvaLog",
                           (const void*)&KorvaLogWriter_WriteStringToKorvaLog);
}
