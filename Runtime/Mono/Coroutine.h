#pragma once

#include <atomic>

#include "Runtime/Mono/ScriptingMethodHandle.h"
#include "Runtime/Mono/ScriptingTypes.h"

class AsyncOperation;
class MonoBehaviour;
class Object;

// One running coroutine of a script behaviour: the managed enumerator, the
// method that made it, and the waits it takes part in. Counted: the creator
// during start-up, each pending continuation, the coroutine it waits for and
// one step in progress each hold a reference. A managed Coroutine object
// that refers to the record keeps it until that object is finalised.
struct Coroutine
{
    Coroutine();
    ~Coroutine();
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;

    Coroutine* prev = nullptr;
    Coroutine* next = nullptr;
    // Keeps the enumerator alive; the collector may move it, so its address
    // is read through the handle each time.
    ScriptingGCHandle handle = 0;
    ScriptingMethodHandle* method = nullptr;
    ScriptingMethodHandle* moveNext = nullptr;
    ScriptingMethodHandle* current = nullptr;
    MonoBehaviour* behaviour = nullptr;
    // The references above; main thread only.
    int refCount = 1;
    // Who keeps the record itself: the engine side until its last reference
    // goes, and the managed Coroutine object made for it until it is
    // finalised, on the runtime's finaliser thread. The last of the two to
    // let go frees the record, so the count is atomic.
    std::atomic<int> holders{1};
    bool done = false;
    Coroutine* waiter = nullptr;
    Coroutine* waitingFor = nullptr;
    // The operation it waits for (or last waited for); the coroutine holds a
    // reference on it until the record is released.
    AsyncOperation* asyncOperation = nullptr;

    bool listed = false;

    ScriptingObjectPtr GetEnumerator() const;

    static void Run(Coroutine* coroutine);
    static void Continue(Object* object, void* userData);
    static void Release(void* userData);
    static void Cleanup(Coroutine* coroutine);
    // A managed Coroutine object now refers to the record (main thread).
    static void AddManagedHolder(Coroutine* coroutine);
    // The managed object's finaliser lets go of the record (any thread).
    static void ManagedFinalize(Coroutine* coroutine);
    // Records made and not yet freed.
    static int LiveRecordCount();
    static bool MatchesMethodName(void* userData, void* name);

private:
    static bool MoveNext(Coroutine* coroutine);
    static void ProcessCurrent(Coroutine* coroutine);
    static void ScheduleContinuation(Coroutine* coroutine, ScriptingObjectPtr value);
    static void WaitForAsyncOperation(Coroutine* coroutine, AsyncOperation& operation);
};

// A new managed AsyncOperation holding the operation: it takes over the
// caller's reference and releases it when it is destroyed. Null for a null
// operation, and when the managed object cannot be made (the reference is
// then released).
ScriptingObjectPtr WrapAsyncOperation(AsyncOperation* operation);
// The same with a managed subclass of AsyncOperation (the bundle requests).
ScriptingObjectPtr WrapAsyncOperationAs(ScriptingClassPtr klass, AsyncOperation* operation);
// The operation a managed AsyncOperation holds (null when it holds none); a
// null wrapper raises "(null)".
AsyncOperation* GetWrappedAsyncOperation(ScriptingObjectPtr wrapper);

// Registers the internal calls of coroutines, invoke, the script component
// and the asynchronous operations coroutines wait on
// (KorvaEngine.MonoBehaviour, KorvaEngine.Coroutine,
// KorvaEngine.AsyncOperation).
void RegisterScriptBehaviourInternalCalls();
