#pragma once

#include <pthread.h>

// A recursive platform mutex: the same thread may lock it again; each lock
// needs its own unlock.
class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    bool TryLock();
    bool IsLocked();

    // In a forked child, for a mutex its forking thread held across the
    // fork: made anew, unlocked. The child's thread has a new id, so a
    // recursive mutex taken before the fork no longer counts as its own and
    // could not be unlocked.
    void ResetInForkedChild();

    class AutoLock
    {
    public:
        explicit AutoLock(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
        ~AutoLock() { m_Mutex.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        Mutex& m_Mutex;
    };

private:
    pthread_mutex_t m_Mutex;
};
