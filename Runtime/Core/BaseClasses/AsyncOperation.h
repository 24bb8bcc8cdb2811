#pragma once

#include <atomic>

// Base of asynchronous operations: reference counted (1 at creation), with
// the continuation a waiting script may attach, run once on completion.
class AsyncOperation
{
public:
    typedef void (*CompletionCallback)(void* userData);

    AsyncOperation() : m_RefCount(1) {}
    virtual ~AsyncOperation() {}

    virtual bool IsDone() const = 0;
    virtual float GetProgress() const = 0;

    void Retain() { m_RefCount.fetch_add(1); }
    // Deletes the operation when the last reference goes.
    void Release()
    {
        if (m_RefCount.fetch_sub(1) == 1)
            delete this;
    }
    int GetRefCount() const { return m_RefCount.load(); }

    void SetCompletionCallback(CompletionCallback callback, void* userData)
    {
        m_Callback = callback;
        m_UserData = userData;
    }
    // Runs the attached continuation, once, and drops it.
    void Complete()
    {
        CompletionCallback callback = m_Callback;
        void* userData = m_UserData;
        m_Callback = nullptr;
        m_UserData = nullptr;
        if (callback)
            callback(userData);
    }

private:
    std::atomic<int> m_RefCount;
    CompletionCallback m_Callback = nullptr;
    void* m_UserData = nullptr;
};
