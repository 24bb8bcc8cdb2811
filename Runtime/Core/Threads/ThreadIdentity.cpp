#include "Runtime/Core/Threads/ThreadIdentity.h"

#include <atomic>

// The main thread's id, recorded at engine start. Any thread may ask whether
// it is the main thread, so the id is read and written atomically.
std::atomic<pthread_t> g_MainThreadIdentity{pthread_t()};
std::atomic<bool> g_MainThreadRecorded{false};

void RecordMainThread()
{
    g_MainThreadIdentity.store(pthread_self());
    g_MainThreadRecorded.store(true);
}

ThreadIdentity CallingThreadIdentity()
{
    return pthread_self();
}

ThreadIdentity MainThreadIdentity()
{
    return g_MainThreadIdentity.load();
}
