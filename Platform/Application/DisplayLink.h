#pragma once

#include <functional>

// A timer tied to the display refresh: it calls its target on every
// frameInterval-th refresh of the run loop it was added to.
class DisplayLink
{
public:
    explicit DisplayLink(std::function<void()> target);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    // Refreshes between two callbacks; values below 1 are ignored.
    void SetFrameInterval(int interval);
    int GetFrameInterval() const { return m_FrameInterval; }

    void AddToMainRunLoop();
    void Invalidate();

    // Called by the run loop on each refresh; true when the target ran.
    bool OnRefresh();

private:
    std::function<void()> m_Target;
    int m_FrameInterval = 1;
    int m_RefreshesSinceFire = 0;
    bool m_Added = false;
};
