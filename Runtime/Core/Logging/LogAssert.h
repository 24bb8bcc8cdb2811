#pragma once

#include <cstdarg>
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

// Console level of plain prints; log entries use levels 0 to 3.
enum
{
    kConsoleLevelPlain = 5
};

LogType LogTypeFromMode(int mode);
int ConsoleLevelFromMode(int mode);

// Returns 0. Runs the preprocessing hook when one is installed, then formats
// and outputs the entry. Safe from any thread; a message logged while the
// same thread is already formatting one is dropped.
int EmitLogMessage(const char* message, int errorNumber, const char* file, int line, int mode, int instanceID,
                   int identifier);

// The formatter behind EmitLogMessage. The scripting bridge calls it directly
// for managed exceptions, with their own stack traces.
void FormatAndOutputLogMessage(const char* message, const char* fullStackTrace, const char* consoleStackTrace,
                               int errorNumber, const char* file, int line, int mode, int instanceID, int identifier);

// Console output. The hook, when installed, sees every line first: returning
// 1 lets the line through to standard output as well, anything else is
// returned as the result and suppresses the default output.
typedef int (*ConsoleHook)(int level, const char* format, va_list args);
void SetConsoleHook(ConsoleHook hook);
int ConsoleVPrint(int level, const char* format, va_list args);
// An observer of every console line's formatted text, beside the hook and
// the output; called from the printing thread. Null for none.
typedef void (*ConsoleObserver)(const char* text);
void SetConsoleObserver(ConsoleObserver observer);

// Plain console line at level 5 (printf-style).
void ConsolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints a long text line by line at level 5, cutting lines longer than
// maxLength characters into pieces; -1 means 1023.
void PrintLongText(const char* text, int maxLength = -1);

// The scripts' log callback. Without the threaded flag it only runs for
// messages logged on the main thread.
typedef void (*ScriptLogCallback)(const char* message, const char* stackTrace, int logType);
void SetLogCallback(ScriptLogCallback callback, bool threaded);

// Rewrites an entry before it is formatted: fills in the stack traces and may
// change the file and line.
typedef void (*LogEntryPreprocessor)(const std::string& message, std::string& fullStackTrace,
                                     std::string& consoleStackTrace, int errorNumber, std::string& file, int& line,
                                     int mode, int instanceID);
void SetLogEntryPreprocessor(LogEntryPreprocessor hook);

// Listeners get the bare message of every entry (no stack traces), in the
// order they were added.
typedef void (*LogListener)(int logType, const char* format, va_list args);
void AddLogListener(LogListener listener);
void NotifyLogListeners(int logType, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ClearLogListeners();

// Sees every formatted entry with its full text.
typedef void (*LogEntryObserver)(const char* fullText, int errorNumber, const char* file, int line, int mode,
                                 int instanceID, int identifier);
void SetLogEntryObserver(LogEntryObserver observer);

// Asked before the scripting runtime reloads its assemblies; without a hook
// the value is returned unchanged.
typedef int (*AssemblyReloadHook)(int value);
void SetAssemblyReloadHook(AssemblyReloadHook hook);
int CallAssemblyReloadHook(int value);

#define KORVA_LOG_AT(msg, mode, instanceID)                                                                            \
    EmitLogMessage(std::string(msg).c_str(), 0, "", __LINE__, (mode), (instanceID), 0)

// Some messages carry a fixed line number so that their console form stays
// the same however the emitting file changes.
#define KORVA_LOG_FIXED_LINE(msg, mode, line) EmitLogMessage(std::string(msg).c_str(), 0, "", (line), (mode), 0, 0)

#define ErrorString(msg) KORVA_LOG_AT(msg, kLogModeError, 0)
#define ErrorStringObject(msg, instanceID) KORVA_LOG_AT(msg, kLogModeError, instanceID)
#define WarningString(msg) KORVA_LOG_AT(msg, kLogModeWarning, 0)
#define WarningStringObject(msg, instanceID) KORVA_LOG_AT(msg, kLogModeWarning, instanceID)
#define LogString(msg) KORVA_LOG_AT(msg, kLogModeLog, 0)
#define AssertString(msg) KORVA_LOG_AT(msg, kLogModeAssert, 0)
