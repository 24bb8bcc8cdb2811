/*
 * Routes clock readings through a replaceable function pointer, falling back to a steady clock
 * measured from its own first call.
 */
#include "Runtime/Player/Time/PlayerClock.h"

#include <chrono>

namespace
{
PlayerClockFunction s_Clock = nullptr;
}

double MonotonicClockSeconds()
{
    // The first call fixes the origin.
    static const std::chrono::steady_clock::time_point s_Origin = std::chrono::steady_clock::now();
    // The origin is read before this second reading, so no result is negative.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - s_Origin).count();
}

double GetPlayerClockSeconds()
{
    return s_Clock ? s_Clock() : MonotonicClockSeconds();
}

void SetPlayerClockFunction(PlayerClockFunction clock)
{
    s_Clock = clock;
}
