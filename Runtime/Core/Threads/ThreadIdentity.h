#pragma once

#include <pthread.h>

// Which thread is the main thread: recorded once at engine start. The log
// uses it to decide where the scripts' callback may run, the memory system
// to give the main thread its larger temporary allocator.
typedef pthread_t ThreadIdentity;

void RecordMainThread();
ThreadIdentity CallingThreadIdentity();
ThreadIdentity MainThreadIdentity();
bool CurrentThreadIsMainThread();
