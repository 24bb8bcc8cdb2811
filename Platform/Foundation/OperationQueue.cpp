/*
 * Operations are appended and signalled under one lock, and a worker loop takes them from the
 * front, so they run in the order added.
 */
#include "Platform/Foundation/OperationQueue.h"

// m_Thread is declared last, so the lock, deque and flag exist before Run uses them.
OperationQueue::OperationQueue() : m_Thread([this] { Run(); }) {}

OperationQueue::~OperationQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Stopping = true;
    }
    m_Wake.notify_all();
    m_Thread.join();
}

void OperationQueue::AddOperation(std::function<void()> operation)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Operations.push_back(std::move(operation));
    }
    m_Wake.notify_one();
}

void OperationQueue::Run()
{
    for (;;)
    {
        std::function<void()> operation;
        {
            std::unique_lock<std::mutex> lock(m_Lock);
            m_Wake.wait(lock, [this] { return m_Stopping || !m_Operations.empty(); });
            // Stopping alone does not end the loop: with two operations left, both run first.
            if (m_Operations.empty())
                return;
            operation = std::move(m_Operations.front());
            m_Operations.pop_front();
        }
        // Called with the lock released, so an operation may itself add another.
        operation();
    }
}
