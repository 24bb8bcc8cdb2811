/*
 * Posted events gather in one locked list until a take empties it.
 */
#include "Platform/Input/InputSource.h"

#include <mutex>

namespace
{
std::mutex s_Lock;
std::vector<InputEvent> s_Events;
} // namespace

void PostInputEvent(const InputEvent& event)
{
    std::lock_guard<std::mutex> lock(s_Lock);
    s_Events.push_back(event);
}

std::vector<InputEvent> TakeInputEvents()
{
    std::vector<InputEvent> events;
    std::lock_guard<std::mutex> lock(s_Lock);
    // The swap hands over the whole batch without copying events under the lock.
    events.swap(s_Events);
    return events;
}
