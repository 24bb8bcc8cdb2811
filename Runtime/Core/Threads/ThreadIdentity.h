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

// Each recording of the main thread takes a new number (never 0), which the
// recording thread also keeps in its own storage: a thread is the main
// thread exactly when its number is the latest. Asking reads two words and
// makes no call.
extern std::atomic<unsigned> g_MainThreadRecording;
extern __thread unsigned t_MainThreadRecording;

inline bool CurrentThreadIsMainThread()
{
    const unsigned own = t_MainThreadRecording;
    return own != 0 && own == g_MainThreadRecording.load(std::memory_order_acquire);
}
