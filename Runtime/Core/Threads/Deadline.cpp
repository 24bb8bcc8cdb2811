/*
 * Runs the work beside a watcher thread that sleeps on a condition variable until a mutex-guarded
 * flag is set or the time runs out.
 */
#include "Runtime/Core/Threads/Deadline.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

void RunWithDeadline(const std::function<void()>& work, double seconds, const std::function<void()>& late)
{
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
    std::thread watcher([&] {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is tested before sleeping, so work that finishes before the watcher gets
        // here is still noticed.
        if (!returned.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return done; }))
        {
            lock.unlock();
            late();
        }
    });
    work();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    returned.notify_one();
    watcher.join();
}
