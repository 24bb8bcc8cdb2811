/*
 * Drives script coroutines and named delayed invokes, and exposes both to managed code, along with
 * wrappers for asynchronous operations. Starting a coroutine runs its first step at once; each
 * step advances the enumerator, reads the yielded value and leaves the record, with one more
 * reference, with whatever will resume it: a delayed call, a download, an operation or another
 * coroutine. Resumption runs the next step, and the reference is given back through Release.
 * refCount tracks this engine-side work on the main thread, while holders decides when the memory
 * goes, since a managed object may outlive the work. Stopping cancels delayed calls first and then
 * cleans up what is still listed.
 */
#include "Runtime/Mono/Coroutine.h"

#include <mono/metadata/object.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/DelayedCalls/DelayedCallManager.h"
#include "Runtime/Core/BaseClasses/AsyncOperation.h"
#include "Runtime/Player/Loading/WWW.h"

namespace
{
const int kLogModePlain = 4;
// Used for yields that resume in an ordinary frame pass. Invokes use the mask below instead, which
// leaves out kWaitForNextFrame and adds the fixed pass.
const int kNextFrameUpdatePass = kWaitForNextFrame | kRunDynamicFrameRate;
const int kInvokePasses = kRunFixedFrameRate | kRunDynamicFrameRate;

// Coroutine steps and invokes run on the player's delayed calls; without
// the manager (no player runtime) nothing is scheduled.
DelayedCallManager* Runtime()
{
    return GetDelayedCallManagerPtr();
}

// The first instance field of a managed Coroutine, WaitForSeconds, WWW or
// AsyncOperation object.
void* FirstFieldAddress(ScriptingObjectPtr object)
{
    // Nothing checks the field's type: the caller casts the address, so it must already know the
    // object's class. With a header of 16 bytes, for example, the address is the object plus 16.
    // It points into a managed object, so it is used at once and not stored.
    return (char*)object + g_ScriptingLayout.objectHeaderSize;
}

// Resolves an interface method to the implementation in the object's own class, so later steps can
// invoke it directly. A null object, a null interface method or a missing manager gives null,
// which StartCoroutineFromEnumerator reports as a failed start.
ScriptingMethodHandle* VirtualHandle(ScriptingObjectPtr object, ScriptingMethodHandle* interfaceMethod)
{
    if (!object || !interfaceMethod || !HasMonoManager())
        return nullptr;
    MonoMethod* method = mono_object_get_virtual_method(object, interfaceMethod->method);
    return method ? GetMonoManager().GetMethodCache().GetMethodHandle(method) : nullptr;
}

// Calls one method on the enumerator and stops any managed exception here: it is logged, and the
// caller learns of it only through threw, which is written on both outcomes. A null result alone
// is therefore not a failure; a getter may well return null.
ScriptingObjectPtr InvokeOnEnumerator(Coroutine* coroutine, ScriptingMethodHandle* method, bool* threw)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingArgumentList none;
    // The behaviour is null once the coroutine has been stopped, so the log context falls back to
    // 0.
    int context = coroutine->behaviour ? coroutine->behaviour->GetInstanceID() : 0;
    ScriptingObjectPtr result = ScriptingMethodInvoke(method, coroutine->GetEnumerator(), none, &exception);
    *threw = exception != nullptr;
    if (exception)
        LogScriptingException(exception, context, "");
    return result;
}

// Resumes the coroutine through a delayed call. The behaviour must not be null, as its instance ID
// is what StopCoroutine and StopAllCoroutines later cancel by.
void Schedule(Coroutine* coroutine, float delay, int mode)
{
    // The reference belongs to the pending call, which gets Release as its clean-up. Without a
    // manager it is given back at once, so the count ends where it began and nothing will resume
    // the coroutine.
    ++coroutine->refCount;
    if (DelayedCallManager* runtime = Runtime())
        runtime->Schedule(&Coroutine::Continue, coroutine->behaviour->GetInstanceID(), delay, coroutine, 0.0f,
                          &Coroutine::Release, mode);
    else
        Coroutine::Release(coroutine);
}

std::atomic<int> s_LiveRecords{0};

void FreeCoroutine(Coroutine* coroutine)
{
    delete coroutine;
}

// Lets go of one holder of the record; the last one frees it.
void DropHolder(Coroutine* coroutine)
{
    // fetch_sub returns the value before the subtraction, so 1 means this was the last holder.
    // With a managed object attached the count is 2: the first to let go sees 2 and returns, the
    // second sees 1 and frees. The acquire-release order makes the other thread's earlier writes
    // visible before the delete.
    if (coroutine->holders.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (coroutine->listed)
        ErrorString("coroutine->IsInList()");
    FreeCoroutine(coroutine);
}
} // namespace

Coroutine::Coroutine()
{
    // Relaxed order is enough because the counter guards no other data; it is atomic because the
    // last holder may be the finaliser thread.
    s_LiveRecords.fetch_add(1, std::memory_order_relaxed);
}

Coroutine::~Coroutine()
{
    s_LiveRecords.fetch_sub(1, std::memory_order_relaxed);
}

int Coroutine::LiveRecordCount()
{
    return s_LiveRecords.load(std::memory_order_relaxed);
}

ScriptingObjectPtr Coroutine::GetEnumerator() const
{
    return handle ? ScriptingGCHandleGetTarget(handle) : nullptr;
}

// Matches both for the delayed call manager, where userData is the scheduled coroutine, and for
// the list walk in StopCoroutine. A coroutine started straight from an enumerator has no method,
// so no name matches it.
bool Coroutine::MatchesMethodName(void* userData, void* name)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    return coroutine->method && std::strcmp(GetScriptingMethodName(coroutine->method->method), (const char*)name) == 0;
}

bool Coroutine::MoveNext(Coroutine* coroutine)
{
    bool threw = false;
    ScriptingObjectPtr result = InvokeOnEnumerator(coroutine, coroutine->moveNext, &threw);
    return !threw && result && *(MonoBoolean*)mono_object_unbox(result) != 0;
}

// Performs one step: advance the enumerator, then either arrange the next resumption or, at the
// end, resume the coroutine waiting for this one. The extra reference keeps the record alive while
// script code runs, since that code may stop this very coroutine.
void Coroutine::Run(Coroutine* coroutine)
{
    ++coroutine->refCount;
    bool threw = false;
    ScriptingObjectPtr result = InvokeOnEnumerator(coroutine, coroutine->moveNext, &threw);
    // MoveNext returns a boxed boolean, hence the unboxing. An exception or a null result counts
    // as no further step.
    bool more = !threw && result && *(MonoBoolean*)mono_object_unbox(result) != 0;
    // Read before Release, which may free the record; after that call it may be touched only if
    // the count was above 1.
    int count = coroutine->refCount;
    Release(coroutine);
    // Only the step held it: it was stopped while it ran.
    if (count == 1 || threw)
        return;
    if (more)
    {
        // A coroutine stopped during its own step has lost its behaviour, so its yielded value is
        // not even read.
        if (coroutine->behaviour)
            ProcessCurrent(coroutine);
        return;
    }
    // Reached only when the enumerator ended without an exception. After an exception the waiter
    // is not run; it merely loses its reference when Release retires this record.
    if (Coroutine* waiter = coroutine->waiter)
    {
        // Both links are cut before the waiter runs, because its step may start waiting for
        // something else and set them anew. With the links gone, neither Release nor Cleanup can
        // give back the same reference a second time.
        waiter->waitingFor = nullptr;
        coroutine->waiter = nullptr;
        if (waiter->behaviour)
            Run(waiter);
        // Gives back the reference taken when the wait was recorded in ScheduleContinuation. It
        // comes after the step so that the waiter stays valid throughout.
        Release(waiter);
    }
}

// Reads the yielded value and arranges the resumption. A null value waits for the next frame; an
// exception schedules nothing, so the coroutine ends once its remaining references are gone.
void Coroutine::ProcessCurrent(Coroutine* coroutine)
{
    bool threw = false;
    ScriptingObjectPtr value = InvokeOnEnumerator(coroutine, coroutine->current, &threw);
    // Reading the value runs script code, which may have stopped the
    // coroutine or destroyed its behaviour: nothing is scheduled for it then.
    if (threw || !coroutine->behaviour)
        return;
    if (value)
        ScheduleContinuation(coroutine, value);
    else
        Schedule(coroutine, 0.0f, kNextFrameUpdatePass);
}

// Chooses the wait by the class of the yielded object, subclasses included. The class test must
// come before the first field is read, as it alone tells whether that field is a float or a native
// pointer. A value of no known class, such as a boxed number, waits one frame like null.
void Coroutine::ScheduleContinuation(Coroutine* coroutine, ScriptingObjectPtr value)
{
    CommonScriptingClasses& classes = GetMonoManager().GetCommonClasses();
    ScriptingClassPtr klass = GetManagedObjectClass(value);
    // The null test lets a class that was not found simply never match.
    auto is = [klass](ScriptingClassPtr base) { return base && IsScriptingSubclassOf(klass, base); };

    if (is(classes.waitForSeconds))
    {
        // The field holds the delay in seconds: a stored 2.5 schedules the step with a delay of
        // 2.5.
        Schedule(coroutine, *(float*)FirstFieldAddress(value), kNextFrameUpdatePass);
        return;
    }
    if (is(classes.waitForFixedUpdate))
    {
        Schedule(coroutine, 0.0f, kRunFixedFrameRate);
        return;
    }
    if (is(classes.waitForEndOfFrame))
    {
        Schedule(coroutine, 0.0f, kEndOfFrame);
        return;
    }
    if (is(classes.coroutine))
    {
        // The managed object is a holder of the record, so the record can be read even after that
        // coroutine has finished; done then tells that nothing will wake a waiter.
        Coroutine* awaited = *(Coroutine**)FirstFieldAddress(value);
        if (!awaited || awaited->done)
        {
            // Nothing to wait for, so the next step runs immediately, nested inside the current
            // one, and not on a later frame.
            Continue(coroutine->behaviour, coroutine);
            return;
        }
        if (awaited->waiter)
        {
            EmitLogMessage("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine "
                           "can wait for another coroutine!",
                           0, "", __LINE__, kLogModePlain, coroutine->behaviour->GetInstanceID(), 0);
            // No reference is taken and nothing is scheduled, so this yield never resumes the
            // coroutine.
            return;
        }
        // This reference belongs to the awaited coroutine's waiter link. It is given back in one
        // of three places: Run when the awaited one finishes, Release when it is retired early, or
        // Cleanup when the waiting one is stopped.
        ++coroutine->refCount;
        awaited->waiter = coroutine;
        coroutine->waitingFor = awaited;
        return;
    }
    if (is(classes.www))
    {
        // A download resumes the coroutine in the first frame pass after it
        // is done; a disposed one at once, on the next frame.
        if (WWW* www = *(WWW**)FirstFieldAddress(value))
        {
            ++coroutine->refCount;
            ScheduleWWWCompletionCallback(*www, &Coroutine::Continue, coroutine->behaviour, coroutine,
                                          &Coroutine::Release);
            return;
        }
    }
    if (is(classes.asyncOperation))
    {
        if (AsyncOperation* operation = *(AsyncOperation**)FirstFieldAddress(value))
        {
            WaitForAsyncOperation(coroutine, *operation);
            return;
        }
    }
    Schedule(coroutine, 0.0f, kNextFrameUpdatePass);
}

void Coroutine::WaitForAsyncOperation(Coroutine* coroutine, AsyncOperation& operation)
{
    if (operation.IsDone())
    {
        // Even a finished operation costs one frame; the coroutine is not continued on the spot.
        Schedule(coroutine, 0.0f, kNextFrameUpdatePass);
        return;
    }
    if (operation.HasCoroutineCallback())
    {
        ErrorString("This asynchronous operation is already being yielded from another coroutine. An asynchronous "
                    "operation can only be yielded once.");
        // The coroutine refused here still resumes on the next frame, whether or not the operation
        // is done by then.
        Schedule(coroutine, 0.0f, kNextFrameUpdatePass);
        return;
    }
    // The slot holds one reference on the coroutine, the coroutine one on the
    // operation. An operation it waited for earlier is done with: its
    // reference goes now rather than being lost when this one is recorded.
    ++coroutine->refCount;
    operation.SetCoroutineCallback(&Coroutine::Continue, coroutine->behaviour, coroutine, &Coroutine::Release);
    // Retained before the previous one is released, because both may be the same operation. If
    // this coroutine held its only reference, the count goes 1, 2, 1; in the other order it would
    // touch 0 in between.
    operation.Retain();
    if (AsyncOperation* previous = coroutine->asyncOperation)
        previous->Release();
    coroutine->asyncOperation = &operation;
}

// Callback for every kind of wait. The object must still be the coroutine's behaviour; a stopped
// coroutine has a null behaviour, so its step is not run.
void Coroutine::Continue(Object* object, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (object && object == coroutine->behaviour)
        Run(coroutine);
    else
        ErrorString("Coroutine continue failure");
}

// Gives back one engine-side reference; the last one retires the coroutine by undoing its links,
// list entry, operation and enumerator handle. It takes a void pointer so that it can serve
// directly as the clean-up callback of a wait.
void Coroutine::Release(void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (--coroutine->refCount > 0)
        return;
    // Set while the record may live on through its managed object, so that a coroutine yielding
    // that object later continues instead of waiting forever.
    coroutine->done = true;
    // A waiter is still linked here only if this coroutine ended without completing normally, by
    // an exception or by being stopped. It loses its reference without being run.
    if (Coroutine* waiter = coroutine->waiter)
    {
        coroutine->waiter = nullptr;
        Release(waiter);
    }
    // Clears the back link, or the awaited coroutine would later resume a record that may have
    // been freed.
    if (Coroutine* awaited = coroutine->waitingFor)
    {
        awaited->waiter = nullptr;
        coroutine->waitingFor = nullptr;
    }
    // A coroutine that ran to its end leaves the list here; a stopped one was already unlinked by
    // Cleanup.
    if (coroutine->listed && coroutine->behaviour)
        coroutine->behaviour->UnlinkCoroutine(*coroutine);
    if (AsyncOperation* operation = coroutine->asyncOperation)
    {
        coroutine->asyncOperation = nullptr;
        // A slot still naming this coroutine is emptied without its clean-up;
        // one another coroutine has taken since is left alone.
        operation->ClearCoroutineCallback(coroutine);
        operation->Release();
    }
    // The handle goes now and not with the record, so a long-lived managed Coroutine object does
    // not keep the enumerator from being collected. GetEnumerator returns null from here on.
    if (coroutine->handle)
        ScriptingGCHandleRelease(coroutine->handle);
    coroutine->handle = 0;
    // The engine side is done; a managed Coroutine object may still hold it.
    DropHolder(coroutine);
}

// Stops a coroutine by detaching it from its behaviour and dropping the reference of a wait on
// another coroutine or an operation. Delayed calls are not handled here; the stop methods cancel
// them beforehand. The record may be freed by the time this returns.
void Coroutine::Cleanup(Coroutine* coroutine)
{
    // Must precede clearing the behaviour, which owns the list head. Release would not unlink the
    // record later, since it needs the behaviour for that.
    if (coroutine->behaviour)
        coroutine->behaviour->UnlinkCoroutine(*coroutine);
    coroutine->behaviour = nullptr;
    if (Coroutine* awaited = coroutine->waitingFor)
    {
        awaited->waiter = nullptr;
        coroutine->waitingFor = nullptr;
        Release(coroutine);
    }
    else if (AsyncOperation* operation = coroutine->asyncOperation)
    {
        // Drops the reference the operation's slot holds on the coroutine,
        // when the slot still holds one: an operation that already resumed
        // it holds none.
        operation->CleanCoroutine();
    }
}

void Coroutine::AddManagedHolder(Coroutine* coroutine)
{
    // Relaxed order is enough: the caller already has a live record, so the count cannot be
    // falling to zero here.
    coroutine->holders.fetch_add(1, std::memory_order_relaxed);
}

void Coroutine::ManagedFinalize(Coroutine* coroutine)
{
    // Runs on the finaliser thread: it touches nothing of the record but the
    // holder count until it is the last holder, when the engine side has
    // long finished with it.
    if (coroutine)
        DropHolder(coroutine);
}

// ---- MonoBehaviour: coroutine list, start and stop -----------------------------

void MonoBehaviour::LinkCoroutine(Coroutine& coroutine)
{
    // Appended at the tail: the list is walked from the head when stopping.
    coroutine.next = nullptr;
    // A null prev marks the head, which UnlinkCoroutine relies on to decide whether the list head
    // must move.
    coroutine.prev = nullptr;
    if (!m_Coroutines)
        m_Coroutines = &coroutine;
    else
    {
        Coroutine* tail = m_Coroutines;
        while (tail->next)
            tail = tail->next;
        tail->next = &coroutine;
        coroutine.prev = tail;
    }
    coroutine.listed = true;
}

void MonoBehaviour::UnlinkCoroutine(Coroutine& coroutine)
{
    // Makes a second call harmless: Cleanup unlinks first, and Release may follow for the same
    // record.
    if (!coroutine.listed)
        return;
    if (coroutine.prev)
        coroutine.prev->next = coroutine.next;
    else if (m_Coroutines == &coroutine)
        m_Coroutines = coroutine.next;
    if (coroutine.next)
        coroutine.next->prev = coroutine.prev;
    coroutine.prev = coroutine.next = nullptr;
    coroutine.listed = false;
}

// Creates the record, lists it and runs the first step before returning. Both enumerator methods
// must resolve, otherwise the failure is logged and no record is made. Returns null also when the
// coroutine is already over after that first step.
Coroutine* MonoBehaviour::StartCoroutineFromEnumerator(ScriptingObjectPtr enumerator, ScriptingMethodHandle* method)
{
    CommonScriptingClasses& classes = GetMonoManager().GetCommonClasses();
    ScriptingMethodHandle* moveNext = VirtualHandle(enumerator, classes.iEnumeratorMoveNext);
    ScriptingMethodHandle* current = VirtualHandle(enumerator, classes.iEnumeratorGetCurrent);
    if (!moveNext || !current)
    {
        std::string text =
            method ? "Coroutine '" + std::string(GetScriptingMethodName(method->method)) + "' couldn't be started!"
                   : "Coroutine couldn't be started!";
        EmitLogMessage(text.c_str(), 0, "", __LINE__, kLogModePlain, GetInstanceID(), 0);
        return nullptr;
    }
    Coroutine* coroutine = new Coroutine();
    coroutine->handle = ScriptingGCHandleNew(enumerator);
    coroutine->method = method;
    coroutine->moveNext = moveNext;
    coroutine->current = current;
    coroutine->behaviour = this;
    LinkCoroutine(*coroutine);
    Coroutine::Run(coroutine);
    // Read before the creator's reference goes, as that may free the record. If the first step
    // yields null, the count is 1 at creation, 2 during the step, 1 after it and 2 once scheduled,
    // so the record is returned. If it ends at once the count is 1, and null is returned.
    int count = coroutine->refCount;
    Coroutine::Release(coroutine);
    return count < 2 ? nullptr : coroutine;
}

ScriptingObjectPtr MonoBehaviour::WrapCoroutine(Coroutine* coroutine)
{
    if (!coroutine || !HasMonoManager())
        return nullptr;
    ScriptingObjectPtr wrapper = CreateScriptingInstance(GetMonoManager().GetCommonClasses().coroutine);
    if (!wrapper)
        return nullptr;
    // Added only once the wrapper exists, so a failed creation leaves no holder to undo. From here
    // the wrapper's finaliser must let go exactly once.
    Coroutine::AddManagedHolder(coroutine);
    *(Coroutine**)FirstFieldAddress(wrapper) = coroutine;
    return wrapper;
}

ScriptingObjectPtr MonoBehaviour::StartCoroutineManaged(ScriptingObjectPtr enumerator)
{
    if (!IsGameObjectActive())
    {
        ErrorStringObject(std::string("Coroutine couldn't be started because the the game object '") + GetName() +
                              "' is inactive!",
                          GetInstanceID());
        return nullptr;
    }
    return WrapCoroutine(StartCoroutineFromEnumerator(enumerator, nullptr));
}

Coroutine* MonoBehaviour::StartCoroutineByName(const char* name, ScriptingObjectPtr argument)
{
    if (!IsGameObjectActive())
    {
        ErrorStringObject(std::string("Coroutine '") + name + "' couldn't be started because the the game object '" +
                              GetName() + "' is inactive!",
                          GetInstanceID());
        return nullptr;
    }
    ScriptingMethodHandle* method = FindMethod(name);
    if (!method)
    {
        ErrorStringObject(std::string("Coroutine '") + name + "' couldn't be started!", GetInstanceID());
        return nullptr;
    }
    return InvokeMethodAndStartCoroutine(method, argument);
}

ScriptingObjectPtr MonoBehaviour::StartCoroutineByNameManaged(const char* name, ScriptingObjectPtr argument)
{
    return WrapCoroutine(StartCoroutineByName(name, argument));
}

// Handles a coroutine pending on a delayed call first, then looks in the list for one that waits
// on something else or is running right now.
void MonoBehaviour::StopCoroutine(const char* name)
{
    if (DelayedCallManager* runtime = Runtime())
        runtime->CancelCallInfo(GetInstanceID(), &Coroutine::Continue, &Coroutine::MatchesMethodName, (void*)name);
    for (Coroutine* coroutine = m_Coroutines; coroutine; coroutine = coroutine->next)
        if (Coroutine::MatchesMethodName(coroutine, (void*)name))
        {
            Coroutine::Cleanup(coroutine);
            // Only the first match in the list is cleaned up. Returning at once also matters
            // because the record may be gone, so its next pointer must not be read.
            return;
        }
}

void MonoBehaviour::StopAllCoroutines()
{
    if (!m_Coroutines)
        return;
    if (DelayedCallManager* runtime = Runtime())
        runtime->CancelAllCallInfosOf(GetInstanceID(), &Coroutine::Continue, nullptr);
    // Cleanup unlinks the head each time, which is what moves the loop on. The head is read afresh
    // because cleaning up one record may release others.
    while (m_Coroutines)
        Coroutine::Cleanup(m_Coroutines);
}

// ---- MonoBehaviour: invoke -------------------------------------------------------

namespace
{
// Runs a due invoke. The payload is a method name and not a handle, and nothing is called if the
// object is no MonoBehaviour or its instance is not linked.
void InvokeTrampoline(Object* object, void* userData)
{
    MonoBehaviour* behaviour = CastToClass<MonoBehaviour>(object);
    if (behaviour && behaviour->IsInstanceLinked())
        behaviour->CallMethodByName(static_cast<const char*>(userData));
}

void FreeInvokeName(void* userData)
{
    std::free(userData);
}

bool InvokeNameMatches(void* userData, void* name)
{
    return std::strcmp(static_cast<const char*>(userData), static_cast<const char*>(name)) == 0;
}
} // namespace

bool MonoBehaviour::InvokeRepeating(const char* name, float delay, float rate)
{
    // Accepts 0 or anything above 0.00001; 0.000005, negative rates and NaN are refused, NaN
    // because both comparisons fail. False means a bad rate only, which the internal call turns
    // into an exception; a missing manager still returns true.
    if (!(rate > 0.00001f || rate == 0.0f))
        return false;
    DelayedCallManager* runtime = Runtime();
    if (!runtime)
        return true;
    // The name is copied because the caller's buffer may last only for this call. FreeInvokeName
    // is the matching clean-up, as strdup memory must go back through free.
    runtime->Schedule(&InvokeTrampoline, GetInstanceID(), delay, strdup(name), rate, &FreeInvokeName, kInvokePasses);
    return true;
}

void MonoBehaviour::CancelInvoke(const char* name)
{
    // The trampoline's address tells invokes apart from coroutine steps, which are scheduled under
    // the same instance ID but with Coroutine::Continue.
    if (DelayedCallManager* runtime = Runtime())
        runtime->CancelCallInfo(GetInstanceID(), &InvokeTrampoline, &InvokeNameMatches, (void*)name);
}

void MonoBehaviour::CancelAllInvokes()
{
    if (DelayedCallManager* runtime = Runtime())
        runtime->CancelCallInfo(GetInstanceID(), &InvokeTrampoline, nullptr, nullptr);
}

bool MonoBehaviour::IsInvoking(const char* name)
{
    DelayedCallManager* runtime = Runtime();
    return runtime && runtime->HasDelayedCall(GetInstanceID(), &InvokeTrampoline, &InvokeNameMatches, (void*)name);
}

bool MonoBehaviour::IsInvokingAny()
{
    DelayedCallManager* runtime = Runtime();
    return runtime && runtime->HasDelayedCall(GetInstanceID(), &InvokeTrampoline, nullptr, nullptr);
}

// ---- Internal calls ------------------------------------------------------------------

namespace
{
MonoBehaviour& Self(ScriptingObjectPtr self)
{
    // The result is dereferenced without a test, so this relies on the conversion raising an
    // exception and not returning null.
    return *static_cast<MonoBehaviour*>(ScriptingObjectToObjectOrThrow(self, MonoBehaviour::GetClassIDStatic()));
}

std::string NameArgument(ScriptingStringPtr name)
{
    // Returned by value: in calls such as NameArgument(name).c_str() the temporary lives until the
    // whole call expression ends, so the pointer is valid during the call but must not be kept.
    return ScriptingStringToStdString(RequireNonNull(name));
}

void MonoBehaviour_Invoke(ScriptingObjectPtr self, ScriptingStringPtr name, float delay)
{
    Self(self).Invoke(NameArgument(name).c_str(), delay);
}

void MonoBehaviour_InvokeRepeating(ScriptingObjectPtr self, ScriptingStringPtr name, float delay, float rate)
{
    if (!Self(self).InvokeRepeating(NameArgument(name).c_str(), delay, rate))
        RaiseKorvaException("Invoke repeat rate has to be larger than 0.00001F)");
}

void MonoBehaviour_CancelInvoke(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Self(self).CancelInvoke(NameArgument(name).c_str());
}

void MonoBehaviour_Internal_CancelInvokeAll(ScriptingObjectPtr self)
{
    Self(self).CancelAllInvokes();
}

MonoBoolean MonoBehaviour_IsInvoking(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    return Self(self).IsInvoking(NameArgument(name).c_str());
}

MonoBoolean MonoBehaviour_Internal_IsInvokingAll(ScriptingObjectPtr self)
{
    return Self(self).IsInvokingAny();
}

MonoBehaviour& CoroutineOwner(ScriptingObjectPtr self)
{
    // Converted as a plain Object first, so that an object of another type reaches the cast below
    // and gets the specific message about MonoBehaviour.
    Object* object = ScriptingObjectToObjectOrThrow(self, kClassIDObject);
    MonoBehaviour* behaviour = CastToClass<MonoBehaviour>(object);
    if (!behaviour)
        RaiseArgumentException("Coroutines can only be started from a MonoBehaviour");
    return *behaviour;
}

ScriptingObjectPtr MonoBehaviour_StartCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    RequireNonNull(enumerator);
    return CoroutineOwner(self).StartCoroutineManaged(enumerator);
}

ScriptingObjectPtr MonoBehaviour_StartCoroutine(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                ScriptingObjectPtr value)
{
    std::string text = NameArgument(name);
    return CoroutineOwner(self).StartCoroutineByNameManaged(text.c_str(), value);
}

void MonoBehaviour_StopCoroutine(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Self(self).StopCoroutine(NameArgument(name).c_str());
}

void MonoBehaviour_StopAllCoroutines(ScriptingObjectPtr self)
{
    Self(self).StopAllCoroutines();
}

void Coroutine_ReleaseCoroutine(ScriptingObjectPtr self)
{
    // The field is emptied so that the object lets go of the record once.
    if (!self)
        return;
    // Taken by reference so that the managed field itself is cleared. A second call then passes
    // null, which ManagedFinalize ignores.
    Coroutine*& field = *(Coroutine**)FirstFieldAddress(self);
    Coroutine* coroutine = field;
    field = nullptr;
    Coroutine::ManagedFinalize(coroutine);
}

// ---- KorvaEngine.AsyncOperation ----------------------------------------------------

AsyncOperation*& OperationField(ScriptingObjectPtr self)
{
    return *(AsyncOperation**)FirstFieldAddress(RequireNonNull(self));
}

// Used by the property accessors: a wrapper whose field is empty raises a null reference
// exception, so they need no check of their own.
AsyncOperation& Operation(ScriptingObjectPtr self)
{
    AsyncOperation* operation = OperationField(self);
    if (!operation)
        RaiseNullReferenceException("%s", "");
    return *operation;
}

// Runs from the wrapper's finaliser. The field is emptied so that the
// wrapper's reference goes once only, and a wrapper without an operation
// does nothing: an exception thrown on the finaliser thread would end the
// process.
void AsyncOperation_InternalDestroy(ScriptingObjectPtr self)
{
    AsyncOperation*& field = OperationField(self);
    AsyncOperation* operation = field;
    field = nullptr;
    if (operation)
        operation->Release();
}

MonoBoolean AsyncOperation_get_isDone(ScriptingObjectPtr self)
{
    return Operation(self).IsDone();
}

float AsyncOperation_get_progress(ScriptingObjectPtr self)
{
    return Operation(self).GetProgress();
}

int AsyncOperation_get_priority(ScriptingObjectPtr self)
{
    return Operation(self).GetPriority();
}

void AsyncOperation_set_priority(ScriptingObjectPtr self, int priority)
{
    // Resolved before the priority is looked at, so an empty wrapper raises first. A priority of
    // -3 is then logged and stored as 0.
    AsyncOperation& operation = Operation(self);
    if (priority < 0)
    {
        ErrorString("Priority can't be set to negative value");
        priority = 0;
    }
    operation.SetPriority(priority);
}

MonoBoolean AsyncOperation_get_allowSceneActivation(ScriptingObjectPtr self)
{
    return Operation(self).GetAllowSceneActivation();
}

void AsyncOperation_set_allowSceneActivation(ScriptingObjectPtr self, MonoBoolean allow)
{
    Operation(self).SetAllowSceneActivation(allow != 0);
}

} // namespace

ScriptingObjectPtr WrapAsyncOperation(AsyncOperation* operation)
{
    // Without a manager the class is null, which sends the call down the failure path below, where
    // the caller's reference is released.
    return WrapAsyncOperationAs(HasMonoManager() ? GetMonoManager().GetCommonClasses().asyncOperation : nullptr,
                                operation);
}

ScriptingObjectPtr WrapAsyncOperationAs(ScriptingClassPtr klass, AsyncOperation* operation)
{
    if (!operation)
        return nullptr;
    ScriptingObjectPtr wrapper = klass ? CreateScriptingInstance(klass) : nullptr;
    if (!wrapper)
    {
        // Ownership passed to this function with the call, so the reference must be dropped when
        // there is no wrapper to carry it.
        operation->Release();
        return nullptr;
    }
    *(AsyncOperation**)FirstFieldAddress(wrapper) = operation;
    return wrapper;
}

AsyncOperation* GetWrappedAsyncOperation(ScriptingObjectPtr wrapper)
{
    // Takes no reference: the wrapper keeps its own, so a caller that needs the operation for
    // longer must retain it.
    return *(AsyncOperation**)FirstFieldAddress(RequireNonNull(wrapper));
}

// Binds each managed method name to its native function. The names must match the managed
// declarations exactly, and for these instance methods the object comes first among the native
// parameters.
void RegisterScriptBehaviourInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MonoBehaviour::Invoke", MonoBehaviour_Invoke);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MonoBehaviour::InvokeRepeating", MonoBehaviour_InvokeRepeating);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MonoBehaviour::CancelInvoke", MonoBehaviour_CancelInvoke);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MonoBehaviour::Internal_CancelInvokeAll",
                                     MonoBehaviour_Internal_CancelInvokeAll);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MonoBehaviour::IsInvoking", MonoBehaviour_IsInvoking);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MonoBehaviour::Internal_IsInvokingAll",
                                     MonoBehaviour_Internal_IsInvokingAll);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MonoBehaviour::StartCoroutine_Auto",
                                     MonoBehaviour_StartCoroutine_Auto);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MonoBehaviour::StartCoroutine", MonoBehaviour_StartCoroutine);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MonoBehaviour::StopCoroutine", MonoBehaviour_StopCoroutine);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MonoBehaviour::StopAllCoroutines", MonoBehaviour_StopAllCoroutines);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Coroutine::ReleaseCoroutine", Coroutine_ReleaseCoroutine);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AsyncOperation::InternalDestroy", AsyncOperation_InternalDestroy);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AsyncOperation::get_isDone", AsyncOperation_get_isDone);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AsyncOperation::get_progress", AsyncOperation_get_progress);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AsyncOperation::get_priority", AsyncOperation_get_priority);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AsyncOperation::set_priority", AsyncOperation_set_priority);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AsyncOperation::get_allowSceneActivation",
                                     AsyncOperation_get_allowSceneActivation);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AsyncOperation::set_allowSceneActivation",
                                     AsyncOperation_set_allowSceneActivation);
}
