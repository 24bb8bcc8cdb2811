#include "Classes/DeploymentDefaults.h"
#include "Classes/KorvaAppController.h"
#include "Classes/PlayerStartup.h"
#include "Classes/RegisterMonoModules.h"
#include "Platform/Application/Application.h"
#include "Platform/Foundation/SystemLog.h"

#if defined(__SANITIZE_ADDRESS__)
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// Under AddressSanitizer only: the managed runtime formats its names through
// libc's fortified vasprintf, which the sanitizer does not intercept, so a
// leak report of a name the runtime keeps names only libc (built without
// frame pointers) as malloc's caller and can neither be told apart from the
// process's own frames nor suppressed as the runtime's. Formatted here, the
// name's memory is allocated by a frame with a frame pointer, and the report
// reaches the runtime's frame that asked for it. Same result as libc's; the
// format string is checked by the sanitizer's printf instead of fortify.
extern "C" int __vasprintf_chk(char** out, int, const char* format, va_list args)
{
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0)
        return -1;
    char* text = static_cast<char*>(std::malloc(size_t(length) + 1));
    if (!text)
        return -1;
    std::vsnprintf(text, size_t(length) + 1, format, args);
    *out = text;
    return length;
}
#endif

// Process entry of the player.
int main(int argc, char** argv)
{
    ApplyDeploymentDefaults();
    DetectOSVersionAndConsole();
    InstallShellHooks();
    if (EnginePreInit(argc, argv) != 1)
        return -1;
    RegisterAotModulesAndPInvokes();
    // The address of the program's read-only constant data.
    static const char kReadOnlyMarker[] = "korva";
    SystemLog("-> registered mono modules %p\n", (const void*)kReadOnlyMarker);
    RegisterKorvaAppControllerClass();
    // The application loop ends the process itself; it returns only when it
    // could not start.
    return ApplicationMain(argc, argv, nullptr, "KorvaAppController");
}
