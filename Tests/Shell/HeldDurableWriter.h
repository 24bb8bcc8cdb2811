#pragma once

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "Platform/Foundation/DurableWriteQueue.h"

// Holds the durable writer's thread, so that the writes a test queues stay
// queued until it lets them go: a write whose rename target is a folder
// fails late, and its failure report waits for Release (Holding says the
// writer reached it). Release (or
// ReleaseLater, from another thread, for a caller that blocks on the queue
// meanwhile) lets the writer go on; the destructor releases and waits for
// the held write.
class HeldDurableWriter
{
public:
    explicit HeldDurableWriter(const std::string& folder) : m_Target(folder + "/held-writer")
    {
        ::mkdir(m_Target.c_str(), 0755);
        int error = 0;
        m_Queued = DurableWriteQueue::Shared().Replace(
            m_Target, "held", 0600,
            [this](int) {
                std::unique_lock<std::mutex> lock(m_Lock);
                m_Held = true;
                m_Changed.notify_all();
                m_Changed.wait(lock, [this] { return m_Released; });
            },
            &error);
        // A writer that never reports the failure holds nothing: the test
        // fails on Holding instead of waiting for good.
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Changed.wait_for(lock, std::chrono::seconds(10), [this] { return !m_Queued || m_Held; });
    }
    ~HeldDurableWriter()
    {
        Release();
        if (m_Releaser.joinable())
            m_Releaser.join();
        DurableWriteQueue::Shared().WaitFor(m_Target);
    }
    bool Holding() const { return m_Queued && m_Held; }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Released = true;
        m_Changed.notify_all();
    }
    void ReleaseLater(std::chrono::milliseconds delay)
    {
        m_Releaser = std::thread([this, delay] {
            std::this_thread::sleep_for(delay);
            Release();
        });
    }

private:
    std::string m_Target;
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    bool m_Queued = false, m_Held = false, m_Released = false;
    std::thread m_Releaser;
};
