#include "Platform/Application/DisplayLink.h"

#include "Platform/Application/RunLoop.h"

DisplayLink::DisplayLink(std::function<void()> target) : m_Target(std::move(target)) {}

DisplayLink::~DisplayLink()
{
    Invalidate();
}

void DisplayLink::SetFrameInterval(int interval)
{
    if (interval >= 1)
        m_FrameInterval = interval;
}

void DisplayLink::AddToMainRunLoop()
{
    RunLoop::Main().AddDisplayLink(this);
    m_Added = true;
}

void DisplayLink::Invalidate()
{
    if (m_Added)
        RunLoop::Main().RemoveDisplayLink(this);
    m_Added = false;
}

bool DisplayLink::OnRefresh()
{
    if (++m_RefreshesSinceFire < m_FrameInterval)
        return false;
    m_RefreshesSinceFire = 0;
    if (m_Target)
        m_Target();
    return true;
}
