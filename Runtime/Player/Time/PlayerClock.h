#pragma once

// The clock the player's time keeping reads: seconds since the first
// reading, from the monotonic tick counter. Tests and headless runs install
// their own function so that frames advance by exactly the time they choose.
typedef double (*PlayerClockFunction)();

// Seconds on the current clock.
double GetPlayerClockSeconds();
// Installs a clock; null restores the monotonic one.
void SetPlayerClockFunction(PlayerClockFunction clock);
// The default: seconds since its first call, never going backwards.
double MonotonicClockSeconds();
