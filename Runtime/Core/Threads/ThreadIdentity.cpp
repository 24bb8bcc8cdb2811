#include "Runtime/Core/Threads/ThreadIdentity.h"

#include <atomic>

// The main thread's id, recorded at engine start. Any thread may ask whether
// it is the main thread, so the id is read and written atomically.
std::atomic<pthread_t> g_MainThreadIdentity{pthread_t()};
std::atomic<bool> g_MainThreadRecorded{false};
std::atomic<unsigned> g_MainThreadRecording{0};
__thread unsigned t_MainThreadRecording = 0;

void RecordMainThread()
{
    unsigned recording = g_MainThreadRecording.load() + 1;
    if (recording == 0)
        recording = 1;
    g_MainThreadIdentity.store(pthread_self());
    t_MainThreadRecording = recording;
    g_MainThreadRecording.store(recording);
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
