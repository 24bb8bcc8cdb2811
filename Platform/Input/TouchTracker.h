#pragma once

#include <map>
#include <memory>
#include <vector>

#include "Platform/Input/InputSource.h"
#include "Platform/Input/PlatformTouch.h"

// The platform's side of numbered fingers: one touch object per finger,
// kept (and reused) for the finger number, and the set of touches the
// platform currently reports. Positions arrive in main-screen pixels and
// become window points.
class TouchTracker
{
public:
    // Applies a touch event (kTouchBegan to kTouchLost, or a pointer event as
    // finger kPointerFinger): the finger's touch with its new phase, location
    // and timestamp; null for a lost finger or for a finger that is not down
    // (anything but a begin of a finger the platform does not report).
    const PlatformTouch* Apply(const InputEvent& event, PlatformView* view, float screenScale, double timestamp);
    // The touches of the last event: every reported finger, including one
    // that ended with it.
    const std::vector<const PlatformTouch*>& AllTouches() const { return m_All; }
    // Drops the fingers that ended with the last event from the set.
    void EndEvent();

    enum
    {
        kPointerFinger = -1
    };

private:
    std::map<int, std::unique_ptr<PlatformTouch>> m_Fingers;
    std::vector<const PlatformTouch*> m_All;
};
