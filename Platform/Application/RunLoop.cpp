#include "Platform/Application/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include "Platform/Application/DisplayLink.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// Set by a signal handler, read by the loops: a plain store of a
// sig_atomic_t is all a handler may safely do.
volatile std::sig_atomic_t s_StopSignal = 0;

double WallSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

RunLoop& RunLoop::Main()
{
    static RunLoop s_Main;
    return s_Main;
}

RunLoop::RunLoop() : m_StartTime(WallSeconds()) {}

void RunLoop::PerformOnNextTurn(std::function<void()> call)
{
    std::lock_guard<std::mutex> lock(m_DeferredLock);
    m_Deferred.push_back(std::move(call));
}

void RunLoop::AddDisplayLink(DisplayLink* link)
{
    if (std::find(m_Links.begin(), m_Links.end(), link) == m_Links.end())
        m_Links.push_back(link);
}

void RunLoop::RemoveDisplayLink(DisplayLink* link)
{
    m_Links.erase(std::remove(m_Links.begin(), m_Links.end(), link), m_Links.end());
}

void RunLoop::RunDeferredCalls()
{
    // Calls queued by the deferred calls themselves wait for the next turn.
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard<std::mutex> lock(m_DeferredLock);
        calls.swap(m_Deferred);
    }
    for (auto& call : calls)
        call();
}

int RunLoop::RunOneTurn()
{
    if (m_EventSource)
        m_EventSource();
    RunDeferredCalls();
    if (m_ClockMode == kRealTimeClock)
    {
        const double next = m_StartTime + double(m_Refreshes + 1) / kRefreshRate;
        const double wait = next - WallSeconds();
        if (wait > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    ++m_Refreshes;
    int fired = 0;
    // A callback may add or remove links: walk a copy.
    std::vector<DisplayLink*> links = m_Links;
    for (DisplayLink* link : links)
    {
        if (std::find(m_Links.begin(), m_Links.end(), link) == m_Links.end())
            continue;
        if (link->OnRefresh())
        {
            ++fired;
            ++m_DisplayTicks;
        }
    }
    return fired;
}

void RunLoop::Run(uint64_t maxDisplayTicks)
{
    m_Stopped = false;
    const uint64_t start = m_DisplayTicks;
    const uint64_t startRefreshes = m_Refreshes;
    // A display link fires at least once a second; a bounded headless run
    // whose links never fire that often ends instead of spinning forever.
    const uint64_t refreshLimit = maxDisplayTicks * kRefreshRate + 10 * kRefreshRate;
    while (!m_Stopped && s_StopSignal == 0)
    {
        if (maxDisplayTicks != 0 && m_DisplayTicks - start >= maxDisplayTicks)
            break;
        if (maxDisplayTicks != 0 && m_ClockMode == kVirtualClock && m_Refreshes - startRefreshes >= refreshLimit)
        {
            ConsolePrint("run loop stopped after %llu refreshes: the display links made %llu of %llu ticks\n",
                         (unsigned long long)(m_Refreshes - startRefreshes),
                         (unsigned long long)(m_DisplayTicks - start), (unsigned long long)maxDisplayTicks);
            break;
        }
        RunOneTurn();
    }
    // Deferred calls queued by the last turn still run before the loop ends.
    RunDeferredCalls();
}

void RunLoop::Stop()
{
    // A lock-free store, so that a signal handler may make it.
    static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag is set from signal handlers");
    m_Stopped = true;
}

void RunLoop::StopOnSignal(int signal)
{
    s_StopSignal = signal;
}

int RunLoop::StopSignal()
{
    return s_StopSignal;
}

double RunLoop::Now() const
{
    if (m_ClockMode == kVirtualClock)
        return double(m_Refreshes) / kRefreshRate;
    return WallSeconds() - m_StartTime;
}
