#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Threads/Semaphore.h"

// A lock that stays in user space without contention: an atomic counter of
// holders and waiters, and a semaphore that hands the lock to the next
// waiter. Not recursive and without owner; waiters get the lock in signal
// order. It never spins (a caller that would rather spin a little before it
// waits tries TryLock first).
class SemaphoreLock
{
public:
    SemaphoreLock() = default;
    SemaphoreLock(const SemaphoreLock&) = delete;
    SemaphoreLock& operator=(const SemaphoreLock&) = delete;

    void Lock()
    {
        if (m_Counter.fetch_add(1) + 1 != 1)
            m_Semaphore.Wait();
    }

    // Takes the lock only when it is free; never waits.
    bool TryLock()
    {
        int32_t free = 0;
        return m_Counter.compare_exchange_strong(free, 1);
    }

    void Unlock()
    {
        if (m_Counter.fetch_sub(1) - 1 != 0)
            m_Semaphore.Signal();
    }

    // Holders plus waiters; 0 when the lock is free.
    int32_t GetCounter() const { return m_Counter.load(); }

private:
    std::atomic<int32_t> m_Counter{0};
    Semaphore m_Semaphore;
};
