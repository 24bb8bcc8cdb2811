/*
 * Turns numbered finger and pointer events into touch objects that persist per finger. Apply first
 * retires the touches that finished with the previous event, then updates the finger's object and
 * returns it. The map owns the objects while the reported list only points at them, so leaving the
 * list never frees a touch.
 */
#include "Platform/Input/TouchTracker.h"

#include <algorithm>

namespace
{
int PhaseOf(InputEvent::Type type)
{
    switch (type)
    {
    case InputEvent::kTouchBegan:
    case InputEvent::kPointerDown:
        return PlatformTouch::kBegan;
    case InputEvent::kTouchMoved:
    case InputEvent::kPointerMoved:
        return PlatformTouch::kMoved;
    case InputEvent::kTouchStationary:
        return PlatformTouch::kStationary;
    case InputEvent::kTouchEnded:
    case InputEvent::kPointerUp:
        return PlatformTouch::kEnded;
    default:
        return PlatformTouch::kCancelled;
    }
}
} // namespace

const PlatformTouch* TouchTracker::Apply(const InputEvent& event, PlatformView* view, float screenScale,
                                         double timestamp)
{
    // Must run before the `reported` test: a finger that ended last time would otherwise still
    // count as down and accept a move.
    EndEvent();
    const bool pointer = event.type == InputEvent::kPointerDown || event.type == InputEvent::kPointerMoved ||
                         event.type == InputEvent::kPointerUp;
    const int finger = pointer ? int(kPointerFinger) : event.finger;
    std::unique_ptr<PlatformTouch>& slot = m_Fingers[finger];
    const bool reported = slot && std::find(m_All.begin(), m_All.end(), slot.get()) != m_All.end();
    const int phase = PhaseOf(event.type);
    if (event.type == InputEvent::kTouchLost)
    {
        // The phase stays as it was, so no end or cancel shows on the object.
        if (reported)
            m_All.erase(std::find(m_All.begin(), m_All.end(), slot.get()));
        return nullptr;
    }
    if (phase != PlatformTouch::kBegan && !reported)
        return nullptr;
    if (!slot)
        slot.reset(new PlatformTouch);
    PlatformTouch& touch = *slot;
    // A scale of zero or less counts as 1; at scale 2, pixel 640 becomes point 320.
    const float scale = screenScale > 0 ? screenScale : 1.0f;
    const float x = event.x / scale, y = event.y / scale;
    if (phase == PlatformTouch::kBegan)
    {
        touch.previousLocation[0] = x;
        touch.previousLocation[1] = y;
        touch.tapCount = 1;
        touch.view = view;
        // A second begin for a finger still down restarts its touch in place, without a duplicate
        // entry.
        if (!reported)
            m_All.push_back(&touch);
    }
    else
    {
        // Copied before the new location overwrites it below.
        touch.previousLocation[0] = touch.location[0];
        touch.previousLocation[1] = touch.location[1];
    }
    touch.location[0] = x;
    touch.location[1] = y;
    touch.phase = phase;
    touch.timestamp = timestamp;
    return &touch;
}

void TouchTracker::EndEvent()
{
    m_All.erase(std::remove_if(m_All.begin(), m_All.end(),
                               [](const PlatformTouch* t)
                               { return t->phase == PlatformTouch::kEnded || t->phase == PlatformTouch::kCancelled; }),
                m_All.end());
}
