#include "Platform/Foundation/SystemLog.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <string>

void SystemLog(const char* format, ...)
{
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    std::string line(buffer);
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    std::fflush(stdout);
    std::fprintf(stderr, "KorvaPlayer[%d] %s\n", (int)getpid(), line.c_str());
    std::fflush(stderr);
}

namespace
{
const utsname& Uname()
{
    static utsname s_Name;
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
