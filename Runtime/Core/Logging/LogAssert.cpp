#include "Runtime/Core/Logging/LogAssert.h"

#include <cstdarg>
#include <cstdio>

// Minimal console output; the full formatter with hooks, listeners and the
// re-entrancy guard replaces this.

int EmitLogMessage(const char* message, int errorNumber, const char* file, int line, int, int, int)
{
    if (errorNumber != 0)
        std::fprintf(stdout, "%s\n \n(Error: %li Filename: %s Line: %li)\n\n", message, (long)errorNumber, file, (long)line);
    else
        std::fprintf(stdout, "%s\n \n(Filename: %s Line: %li)\n\n", message, file, (long)line);
    std::fflush(stdout);
    return 0;
}

void ConsolePrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fflush(stdout);
}
