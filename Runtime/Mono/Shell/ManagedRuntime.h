#pragma once

#include <cstdint>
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
// "Korva Root Domain". The assemblies are loaded by the script manager
// (MonoManager) when "mainData" is read; engine methods are found and called
// through the bridge (FindEngineMethod, InvokeRuntimeMethodChecked).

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

// Enters the root domain for its lifetime on a thread other than the main
// thread (the main thread is the runtime's own and is never attached here);
// nothing when the runtime is not up or every thread slot is taken.
class ScopedScriptingThreadAttach
{
public:
    ScopedScriptingThreadAttach();
    ~ScopedScriptingThreadAttach();
    ScopedScriptingThreadAttach(const ScopedScriptingThreadAttach&) = delete;
    ScopedScriptingThreadAttach& operator=(const ScopedScriptingThreadAttach&) = delete;
    bool IsAttached() const { return m_Attached != 0; }

private:
    uintptr_t m_Attached = 0;
};

// Values that go to scripts.
MonoObject* ScriptingBoxInt32(int value);
MonoObject* ScriptingBoxSingle(float value);
// A managed object[] of the given length, all elements null.
MonoArray* CreateScriptingObjectArray(int length);
// Stores an element through the collector's write barrier.
void SetScriptingArrayElement(MonoArray* array, int index, MonoObject* value);
// A managed System.IntPtr[] with the given values.
MonoArray* CreateScriptingNativePointerArray(const std::vector<void*>& values);
