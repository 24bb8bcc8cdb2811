#pragma once

#include <atomic>
#include <pthread.h>

// Which thread is the main thread: recorded once at engine start. The log
// uses it to decide where the scripts' callback may run, the memory system
// to give the main thread its larger temporary allocator.
typedef pthread_t ThreadIdentity;

void RecordMainThread();
ThreadIdentity CallingThreadIdentity();
ThreadIdentity MainThreadIdentity();

// Inline: hot paths (the object table's lookups) ask on every call.
extern std::atomic<pthread_t> g_MainThreadIdentity;
extern std::atomic<bool> g_MainThreadRecorded;

inline bool CurrentThreadIsMainThread()
{
    return g_MainThreadRecorded.load() && pthread_equal(g_MainThreadIdentity.load(), pthread_self());
}
