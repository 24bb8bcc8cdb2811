#include "Runtime/Core/Threads/Semaphore.h"

#include <cerrno>
#include <cstdio>

#include "Runtime/Core/Logging/LogAssert.h"

static void ReportSemaphoreFailure(const char* operation, int error)
{
    char message[96];
    std::snprintf(message, sizeof(message), "Failed to %s a semaphore (errno:%d)\n", operation, error);
    ErrorString(message);
}

Semaphore::Semaphore()
{
    if (sem_init(&m_Semaphore, 0, 0) == 0)
        m_Created = true;
    else
        ReportSemaphoreFailure("open", errno);
}

Semaphore::~Semaphore()
{
    if (m_Created && sem_destroy(&m_Semaphore) != 0)
        ReportSemaphoreFailure("close", errno);
}

void Semaphore::Wait()
{
    // A signal handler interrupting the wait is not a signal of this
    // semaphore: returning then would let the waiter run on before the event
    // it waits for (a job group would look finished with jobs still running).
    while (sem_wait(&m_Semaphore) != 0)
    {
        if (errno == EINTR)
            continue;
        ReportSemaphoreFailure("wait on", errno);
        return;
    }
}

void Semaphore::Signal()
{
    if (sem_post(&m_Semaphore) != 0)
        ReportSemaphoreFailure("post to", errno);
}
