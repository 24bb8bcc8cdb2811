#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class DisplayLink;

// The main thread's run loop. Each turn runs the calls deferred to it, then
// lets the display links fire on the display refresh (60 Hz). Headless runs
// use a virtual clock: every turn is exactly one refresh, so a run is the same
// every time; a run for a person waits for the real refresh instead.
class RunLoop
{
public:
    enum ClockMode
    {
        kVirtualClock,
        kRealTimeClock
    };

    static RunLoop& Main();

    // Runs on the next turn, on the main thread. Safe from any thread.
    void PerformOnNextTurn(std::function<void()> call);

    void AddDisplayLink(DisplayLink* link);
    void RemoveDisplayLink(DisplayLink* link);

    // Runs turns until Stop() or until the display links have fired
    // maxDisplayTicks times in total (0 = no limit).
    void Run(uint64_t maxDisplayTicks);
    // One turn: deferred calls, then one display refresh. Returns the number
    // of display-link callbacks made.
    int RunOneTurn();
    // Runs the deferred calls only (no display refresh).
    void RunDeferredCalls();

    // Safe from any thread and from a signal handler.
    void Stop();
    bool IsStopped() const { return m_Stopped; }
    // For a signal handler (it only stores the signal's number): every run
    // loop stops at its next turn, and Run() returns at once from then on,
    // also when the signal came before it started (a run being launched).
    static void StopOnSignal(int signal);
    // The signal that stopped the loops; 0 when none has.
    static int StopSignal();

    // Called at the start of every turn to take in the window system's
    // events (a run for a person); none by default.
    void SetEventSource(std::function<void()> source) { m_EventSource = std::move(source); }

    void SetClockMode(ClockMode mode) { m_ClockMode = mode; }
    ClockMode GetClockMode() const { return m_ClockMode; }
    // Seconds since the run loop was created: virtual refreshes / 60 headless,
    // wall-clock time otherwise.
    double Now() const;
    uint64_t DisplayTicks() const { return m_DisplayTicks; }
    uint64_t Refreshes() const { return m_Refreshes; }

    static const int kRefreshRate = 60;

private:
    RunLoop();

    std::function<void()> m_EventSource;
    std::mutex m_DeferredLock;
    std::vector<std::function<void()>> m_Deferred;
    std::vector<DisplayLink*> m_Links;
    ClockMode m_ClockMode = kVirtualClock;
    std::atomic<bool> m_Stopped{false};
    uint64_t m_Refreshes = 0;
    uint64_t m_DisplayTicks = 0;
    double m_StartTime = 0.0;
};
