#pragma once

#include <string>

// The one entry of every engine log message. The mode word decides the log
// type (error, assert, warning, log, exception) and the console level.
enum LogMessageMode
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeGraphicsDriverError = 0x11,
    kLogModeScriptingAssemblyError = 0x44,
    kLogModeWarning = 0x200,
    kLogModeScriptCacheError = 0x804,
    kLogModeScriptLog = 0x4400,
    kLogModeScriptWarning = 0x4200,
    kLogModeScriptError = 0x4100,
    kLogModeFatal = 0x8011,
    kLogModeScriptingException = 0x20104,
    kLogModeThreadNotAttached = 0x40001
};

// Log types as the managed LogType enumeration numbers them.
enum LogType
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4
};

int EmitLogMessage(const char* message, int errorNumber, const char* file, int line, int mode, int instanceID, int identifier);

// Plain console line at level 5 (printf-style).
void ConsolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

#define KORVA_LOG_AT(msg, mode, instanceID) \
    EmitLogMessage(std::string(msg).c_str(), 0, "", __LINE__, (mode), (instanceID), 0)

#define ErrorString(msg) KORVA_LOG_AT(msg, kLogModeError, 0)
#define ErrorStringObject(msg, instanceID) KORVA_LOG_AT(msg, kLogModeError, instanceID)
#define WarningString(msg) KORVA_LOG_AT(msg, kLogModeWarning, 0)
#define WarningStringObject(msg, instanceID) KORVA_LOG_AT(msg, kLogModeWarning, instanceID)
#define LogString(msg) KORVA_LOG_AT(msg, kLogModeLog, 0)
#define AssertString(msg) KORVA_LOG_AT(msg, kLogModeAssert, 0)
