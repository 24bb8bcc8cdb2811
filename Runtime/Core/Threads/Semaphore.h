#pragma once

#include <semaphore.h>

// A counting platform semaphore, count 0 at creation. Wait blocks until a
// signal is available and consumes it; Signal releases one waiter or banks
// one signal for the next Wait. Failing platform calls are logged.
class Semaphore
{
public:
    Semaphore();
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void Wait();
    void Signal();

private:
    sem_t m_Semaphore;
    bool m_Created = false;
};
