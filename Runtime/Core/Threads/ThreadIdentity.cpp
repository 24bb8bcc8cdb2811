#include "Runtime/Core/Threads/ThreadIdentity.h"

#include <atomic>

// The main thread's id, recorded at engine start. Any thread may ask whether
// it is the main thread, so the id is read and written atomically.
static std::atomic<pthread_t> s_MainThread{pthread_t()};
static std::atomic<bool> s_MainThreadRecorded{false};

void RecordMainThread()
{
    s_MainThread.store(pthread_self());
    s_MainThreadRecorded.store(true);
}

ThreadIdentity CallingThreadIdentity()
{
    return pthread_self();
}

ThreadIdentity MainThreadIdentity()
{
    return s_MainThread.load();
}

bool CurrentThreadIsMainThread()
{
    return s_MainThreadRecorded.load() && pthread_equal(s_MainThread.load(), pthread_self());
}
