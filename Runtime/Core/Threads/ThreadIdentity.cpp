#include "Runtime/Core/Threads/ThreadIdentity.h"

static pthread_t s_MainThread;
static bool s_MainThreadRecorded = false;

void RecordMainThread()
{
    s_MainThread = pthread_self();
    s_MainThreadRecorded = true;
}

ThreadIdentity CallingThreadIdentity() { return pthread_self(); }
ThreadIdentity MainThreadIdentity() { return s_MainThread; }

bool CurrentThreadIsMainThread()
{
    return s_MainThreadRecorded && pthread_equal(s_MainThread, pthread_self());
}
