/*
 * Delays a call by polling: a check queued on the main run loop compares the clock with the due
 * time and queues itself again each turn until that time is reached, with a tiny slack for
 * rounding.
 */
#include "Assets/Plugins/iOS/PluginDelay.h"

#include <memory>

#include "Platform/Application/RunLoop.h"

namespace
{
void PluginDelayTurn(double due, std::shared_ptr<std::function<void()>> call)
{
    RunLoop& loop = RunLoop::Main();
    if (loop.Now() + 1e-9 >= due)
    {
        (*call)();
        return;
    }
    loop.PerformOnNextTurn([due, call] { PluginDelayTurn(due, call); });
}
} // namespace

void PluginPerformAfterDelay(double seconds, std::function<void()> call)
{
    const double due = RunLoop::Main().Now() + (seconds > 0 ? seconds : 0);
    auto shared = std::make_shared<std::function<void()>>(std::move(call));
    RunLoop::Main().PerformOnNextTurn([due, shared] { PluginDelayTurn(due, shared); });
}
