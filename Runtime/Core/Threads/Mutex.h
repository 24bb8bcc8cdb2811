#pragma once

#include <pthread.h>

// A recursive platform mutex: the same thread may lock it again; each lock
// needs its own unlock.
// The engine's heaps hand a freed block out again without the thread
// sanitizer seeing the free, so a mutex made where a dead object's mutex was
// (a standard one, which never tells it of its end) would carry on that
// mutex's lock order and mix the two orders into false deadlock reports.
// Called before a mutex at `address` is first used, it makes the sanitizer
// forget the address's past; it does nothing in other builds.
void ForgetLockOrderAt(void* address);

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
