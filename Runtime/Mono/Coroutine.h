#pragma once

#include "Runtime/Mono/ScriptingMethodHandle.h"
#include "Runtime/Mono/ScriptingTypes.h"

class MonoBehaviour;
class Object;

// One running coroutine of a script behaviour: the managed enumerator, the
// method that made it, and the waits it takes part in. Counted: the creator
// during start-up, each pending continuation, the coroutine it waits for and
// one step in progress each hold a reference. A managed Coroutine object
// that refers to the record keeps it until that object is finalised.
struct Coroutine
{
    Coroutine* prev = nullptr;
    Coroutine* next = nullptr;
    // Keeps the enumerator alive; the collector may move it, so its address
    // is read through the handle each time.
    ScriptingGCHandle handle = 0;
    ScriptingMethodHandle* method = nullptr;
    ScriptingMethodHandle* moveNext = nullptr;
    ScriptingMethodHandle* current = nullptr;
    MonoBehaviour* behaviour = nullptr;
    int refCount = 1;
    bool managed = false;
    bool done = false;
    Coroutine* waiter = nullptr;
    Coroutine* waitingFor = nullptr;

    bool listed = false;

    ScriptingObjectPtr GetEnumerator() const;

    static void Run(Coroutine* coroutine);
    static void Continue(Object* object, void* userData);
    static void Release(void* userData);
    static void Cleanup(Coroutine* coroutine);
    static void ManagedFinalize(Coroutine* coroutine);
    static bool MatchesMethodName(void* userData, void* name);

private:
    static bool MoveNext(Coroutine* coroutine);
    static void ProcessCurrent(Coroutine* coroutine);
    static void ScheduleContinuation(Coroutine* coroutine, ScriptingObjectPtr value);
};

// Registers the internal calls of coroutines, invoke and the script
// component (KorvaEngine.MonoBehaviour, KorvaEngine.Coroutine).
void RegisterScriptBehaviourInternalCalls();
