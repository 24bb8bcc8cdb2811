#pragma once

#include <string>
#include <vector>

typedef struct _MonoDomain MonoDomain;
typedef struct _MonoObject MonoObject;
typedef struct _MonoMethod MonoMethod;
typedef struct _MonoArray MonoArray;
typedef struct _MonoString MonoString;

#include "Runtime/Mono/ScriptingUtility.h"

// The shell's view of the managed runtime: the embedded Mono started by the
// scripting bridge on the data folder's assembly folder, with the root domain
// "Korva Root Domain". Engine static methods are resolved in the engine
// assembly directly until the script manager loads the assemblies itself.

// Called once while the runtime starts, before any script runs: registers
// every internal call (the shell's generated list).
void SetInternalCallRegistration(void (*registerInternalCalls)());

// Logs each folder and the configuration folder, sets the assembly search
// path, registers the internal calls and creates the root domain. False when
// an assembly folder is missing or the runtime does not start.
bool InitializeManagedRuntime(const std::vector<std::string>& assemblyFolders, const std::string& configFolder,
                              int flags, const std::string& options);
bool IsManagedRuntimeReady();
MonoDomain* GetScriptingDomain();
void CleanupManagedRuntime();

// Resolves "KorvaEngine.<className>::<method>" (any parameter count) in the
// engine assembly; null, with "Unable to find method %s in %s" logged, when
// the assembly is loaded and lacks it. Quietly null without the assembly.
MonoMethod* ResolveEngineStaticMethod(const char* className, const char* methodName);
// Invokes a resolved static method; a managed exception is logged and then
// discarded. Null methods are skipped.
void InvokeStaticMethod(MonoMethod* method, void** args);

// Values that go to scripts.
MonoObject* ScriptingBoxInt32(int value);
MonoObject* ScriptingBoxSingle(float value);
// A managed object[] of the given length, all elements null.
MonoArray* CreateScriptingObjectArray(int length);
// Stores an element through the collector's write barrier.
void SetScriptingArrayElement(MonoArray* array, int index, MonoObject* value);
// A managed System.IntPtr[] with the given values.
MonoArray* CreateScriptingNativePointerArray(const std::vector<void*>& values);
