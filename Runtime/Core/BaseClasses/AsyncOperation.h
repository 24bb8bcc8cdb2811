#pragma once

#include <atomic>
#include <cstdint>

class Object;

// The reference-counted base of every asynchronous engine operation (level
// loads, bundle loads, unloading, authorization requests). Its creator owns
// the first reference; a queue, a waiting coroutine and the managed
// AsyncOperation wrapper each hold one more. The count changes atomically,
// so references may be dropped on any thread; the operation deletes itself
// when the last one goes.
//
// Derived operations answer whether they are done and their progress.
//
// A coroutine that yields the operation parks itself in the coroutine
// callback slot, the continuation of a waiting script. Whoever completes the
// operation calls Complete (or InvokeCoroutine) once, on the main thread,
// which resumes the coroutine and drops the reference the slot held on it.
class AsyncOperation
{
public:
    typedef void CoroutineCallback(Object* object, void* userData);
    typedef void CoroutineCleanup(void* userData);

    AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    void Retain();
    void Release();
    int GetReferenceCount() const { return m_RefCount.load(std::memory_order_acquire); }

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int) {}
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool) {}

    // Stores the callback, the object it is for (kept as its instance id,
    // so a destroyed object is noticed), the user data and its clean-up.
    void SetCoroutineCallback(CoroutineCallback* callback, Object* object, void* userData, CoroutineCleanup* cleanup);
    bool HasCoroutineCallback() const { return m_CoroutineCallback != nullptr; }
    // With a callback set: calls it when its object still exists, then the
    // clean-up, and empties the slot. Nothing otherwise, so a second call
    // resumes nobody.
    void InvokeCoroutine();
    // The completion of the operation: runs the waiting continuation, once.
    void Complete() { InvokeCoroutine(); }
    // With a callback set: runs only the clean-up and empties the slot.
    void CleanCoroutine();
    // Empties the slot, without running anything, when it holds this user
    // data; a slot another waiter has taken meanwhile stays as it is.
    void ClearCoroutineCallback(void* userData);

protected:
    virtual ~AsyncOperation() = default;

private:
    void EmptySlot();

    std::atomic<int32_t> m_RefCount{1};
    CoroutineCallback* m_CoroutineCallback = nullptr;
    CoroutineCleanup* m_CoroutineCleanup = nullptr;
    void* m_CoroutineUserData = nullptr;
    int32_t m_CoroutineObjectInstanceID = 0;
};
