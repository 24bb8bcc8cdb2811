#include "Runtime/Core/Threads/Mutex.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace
{
void InitRecursive(pthread_mutex_t& mutex)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}
} // namespace

Mutex::Mutex()
{
#if defined(__SANITIZE_THREAD__)
    // The engine's heaps hand a freed block out again without the thread
    // sanitizer seeing the free, so a mutex made where a dead object's mutex
    // was (a standard one, which never tells it of its end) would carry on
    // that mutex's lock order and mix the two orders into false deadlock
    // reports: the sanitizer forgets the address's past first.
    __tsan_mutex_destroy(&m_Mutex, 0);
#endif
    InitRecursive(m_Mutex);
}

void Mutex::ResetInForkedChild()
{
    InitRecursive(m_Mutex);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&m_Mutex);
}

void Mutex::Lock()
{
    pthread_mutex_lock(&m_Mutex);
}
void Mutex::Unlock()
{
    pthread_mutex_unlock(&m_Mutex);
}
bool Mutex::TryLock()
{
    return pthread_mutex_trylock(&m_Mutex) == 0;
}

bool Mutex::IsLocked()
{
    // Recursive: a mutex held by the calling thread locks again and reads as free.
    if (TryLock())
    {
        Unlock();
        return false;
    }
    return true;
}
