/*
 * Writes formatted log lines and answers questions about the system from uname and the
 * environment.
 */
#include "Platform/Foundation/SystemLog.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

void SystemLog(const char* format, ...)
{
    char buffer[4096];
    va_list args;
    va_start(args, format);
    // Text beyond 4095 characters is cut, leaving room for the terminator.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    std::string line(buffer);
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    // Pushes out earlier standard output first, so the two streams keep their order when they
    // share a destination.
    std::fflush(stdout);
    std::fprintf(stderr, "KorvaPlayer[%d] %s\n", (int)getpid(), line.c_str());
    std::fflush(stderr);
}

namespace
{
const utsname& Uname()
{
    static utsname s_Name;
    // The static initialiser calls uname once, even if several threads arrive together.
    static bool s_Done = (uname(&s_Name), true);
    (void)s_Done;
    return s_Name;
}
} // namespace

const char* PlatformSystemName()
{
    return Uname().sysname;
}

const char* PlatformSystemVersion()
{
    return Uname().release;
}

const char* PlatformMachineName()
{
    return Uname().machine;
}

std::string PlatformPreferredLanguage()
{
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv(name);
        if (!value || !*value)
            continue;
        std::string first(value);
        // "en_GB:en" gives "en_GB"; without a colon, find returns npos and the whole value stays.
        // ":en" gives an empty entry, so the next variable is tried.
        first = first.substr(0, first.find(':'));
        if (!first.empty())
            return first;
    }
    return std::string();
}
