/*
 * Hands accelerometer samples to a handler on a thread that each manager owns. A sample is queued
 * only while a handler is set; the thread then takes the oldest and calls the handler. The queue,
 * handler and flags are shared under m_Lock, and a separate atomic pointer names the current
 * manager.
 */
#include "Platform/Input/MotionManager.h"

#include <atomic>

namespace
{
std::atomic<MotionManager*> s_Current{nullptr};
}

MotionManager* CurrentMotionManager()
{
    return s_Current;
}

void SetCurrentMotionManager(MotionManager* manager)
{
    s_Current = manager;
}

MotionManager::MotionManager() : m_Queue([this]() { QueueMain(); }) {}

MotionManager::~MotionManager()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Quit = true;
    }
    m_Wake.notify_all();
    m_Queue.join();
    MotionManager* self = this;
    // Clears the pointer only if it still names this manager; another one made current since then
    // stays.
    s_Current.compare_exchange_strong(self, nullptr);
}

void MotionManager::StartAccelerometerUpdates(double interval, AccelerometerHandler handler)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Interval = interval;
    m_Handler = std::move(handler);
}

void MotionManager::StopAccelerometerUpdates()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Handler = nullptr;
    // Drops samples not yet taken; a handler call already under way still finishes.
    m_Pending.clear();
}

bool MotionManager::IsAccelerometerActive() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Handler != nullptr;
}

void MotionManager::DeliverAccelerometerSample(const AccelerometerData& data)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (!m_Handler)
            return;
        m_Pending.push_back(data);
    }
    m_Wake.notify_one();
}

void MotionManager::WaitUntilIdle()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    // m_Busy covers the sample that has left the queue but is still being handled. Called from the
    // handler itself, this would never return.
    m_Idle.wait(lock, [this]() { return m_Pending.empty() && !m_Busy; });
}

void MotionManager::QueueMain()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    for (;;)
    {
        m_Wake.wait(lock, [this]() { return m_Quit || !m_Pending.empty(); });
        // Tested before the queue is read, so samples still pending at destruction are not
        // delivered.
        if (m_Quit)
            break;
        const AccelerometerData data = m_Pending.front();
        m_Pending.pop_front();
        // A copy, because m_Handler can be replaced or cleared while the lock is released for the
        // call.
        AccelerometerHandler handler = m_Handler;
        m_Busy = true;
        lock.unlock();
        if (handler)
            handler(data);
        lock.lock();
        m_Busy = false;
        if (m_Pending.empty())
            m_Idle.notify_all();
    }
    m_Busy = false;
    m_Idle.notify_all();
}
