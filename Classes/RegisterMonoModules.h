#pragma once

#include <cstdarg>

// Process-entry registration of everything managed code reaches by name.

// The five system-version flags, the console mirror (installed as the
// console hook when standard output cannot seek) and the game-controller
// probe.
void DetectOSVersionAndConsole();
// Whether console lines are mirrored to the system log (standard output is
// a pipe or a terminal).
bool IsConsoleMirroredToSystemLog();
// The console hook: mirrors one console line to the system log and returns 1
// so the console also writes it to its own stream.
int ConsoleToNSLog(int level, const char* format, va_list args);

// 1 after the engine's static start-up and the command line were recorded.
int EnginePreInit(int argc, char** argv);
// The runtime switches, the fifteen managed modules and the 34 plug-in entry
// points.
void RegisterAotModulesAndPInvokes();

// The runtime switches set by the registration.
struct RuntimeSwitches
{
    bool aotOnly = false;
    bool gyroscopeEnabled = true;
    bool rememberCompiledCode = true;
};
const RuntimeSwitches& GetRuntimeSwitches();

// The managed modules in registration order, and the plug-in entry points.
const char* const* ManagedModuleNames(int* count);
struct PluginEntryPoint
{
    const char* name;
    void* function;
};
const PluginEntryPoint* PluginEntryPoints(int* count);
// Entry points whose exported symbol did not resolve to the table's function
// at registration (0 when the executable exports them all).
int UnresolvedPluginEntryPoints();

// The generated list of internal calls; it runs during engine start-up.
void RegisterInternalCalls();
int RegisteredInternalCallCount();
