#pragma once

#include <pthread.h>

// Which thread is the main thread: recorded once at engine start.
typedef pthread_t ThreadIdentity;

void RecordMainThread();
ThreadIdentity CallingThreadIdentity();
ThreadIdentity MainThreadIdentity();
bool CurrentThreadIsMainThread();
