#include "Classes/UnhandledExceptionExit.h"

#include <cstdio>
#include <cstdlib>

#include "Classes/PlayerPrefs.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"

bool EndProcessForUnhandledException()
{
    if (!CurrentThreadIsMainThread())
        return false;
    // The abort skips the exit handlers: the preferences reach the disk first.
    PlayerPrefs::SaveAndWait();
    ConsolePrint("An unhandled managed exception on the main thread ends the player; the player preferences were "
                 "saved.\n");
    std::fflush(stdout);
    std::fflush(stderr);
    std::abort();
}
