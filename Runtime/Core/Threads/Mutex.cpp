/*
 * Wraps a pthread mutex made recursive through its attributes, with an extra initialisation path
 * for forked children.
 */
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

void ForgetLockOrderAt(void* address)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_mutex_destroy(address, 0);
#else
    (void)address;
#endif
}

Mutex::Mutex()
{
    ForgetLockOrderAt(&m_Mutex);
    InitRecursive(m_Mutex);
}

void Mutex::ResetInForkedChild()
{
    // Initialises over the old state without destroying it first, because destroying a locked
    // mutex is undefined.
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
    // Also succeeds when the caller already holds the mutex; that raises the lock count and needs
    // one more Unlock.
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
