#pragma once

#include "Runtime/Player/Time/PlayerClock.h"

// A clock that moves only when a test moves it.
struct VirtualClock
{
    static double& Now()
    {
        static double s_Now = 0.0;
        return s_Now;
    }
    static double Read() { return Now(); }
    static void Advance(double seconds) { Now() += seconds; }
};

// Installs the virtual clock, at 100 s, for the life of the scope.
struct VirtualClockScope
{
    VirtualClockScope()
    {
        VirtualClock::Now() = 100.0;
        SetPlayerClockFunction(&VirtualClock::Read);
    }
    ~VirtualClockScope() { SetPlayerClockFunction(nullptr); }
};
