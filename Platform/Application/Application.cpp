#include "Platform/Application/Application.h"

#include <strings.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "Platform/Application/RunLoop.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Input/ScriptedInput.h"
#include "Platform/OpenGLES/GLESContext.h"
#include "Platform/OpenGLES/PngFile.h"
#include "Platform/Screen/PlatformScreen.h"
#include "Platform/Views/X11Window.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
ApplicationOptions s_Options;
ApplicationDelegate* s_Delegate = nullptr;
FrameReader s_FrameReader;
int s_ExitStatus = 0;

std::map<std::string, ApplicationDelegateFactory>& DelegateClasses()
{
    static std::map<std::string, ApplicationDelegateFactory> s_Classes;
    return s_Classes;
}

// SIGTERM and SIGINT end a run as a closed window does: the handler only
// marks the signal, and the run loop ends at its next turn, so the run goes
// through the application's end (its delegate's calls, the last frame's
// screenshot) and exits as it would at its end.
void InstallStopSignals()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = RunLoop::StopOnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

const char* StopSignalName(int signal)
{
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}
} // namespace

namespace
{
// The engine's own options (its command line compares them ignoring ASCII
// case): switches, and the one that takes a value.
const char* const kEngineSwitches[] = {"batchmode", "automated", "fmodprofiler"};
const char* const kEngineValueOptions[] = {"fmoddebuglevel"};

bool IsEngineOption(const char* arg, const char* const* names, size_t count)
{
    if (arg[0] != '-')
        return false;
    for (size_t i = 0; i < count; ++i)
        if (strcasecmp(arg + 1, names[i]) == 0)
            return true;
    return false;
}
} // namespace

bool ParseApplicationOptions(int argc, char** argv, ApplicationOptions* options, std::string* error)
{
    ApplicationOptions result;
    for (int i = 1; i < argc; ++i)
    {
        const char* arg = argv[i];
        if (std::strcmp(arg, "-frames") == 0)
        {
            if (i + 1 >= argc)
            {
                *error = "-frames needs a number of frames";
                return false;
            }
            const char* value = argv[++i];
            char* end = nullptr;
            errno = 0;
            unsigned long long n = std::strtoull(value, &end, 10);
            if (*value == '\0' || *value == '-' || *value == '+' || *end != '\0' || n == 0)
            {
                *error = std::string("-frames needs a positive whole number, not '") + value + "'";
                return false;
            }
            // The player loop counts its frames in a signed 32-bit number.
            if (errno == ERANGE || n > kMaxApplicationFrames)
            {
                *error = std::string("-frames ") + value + " is too large: at most " +
                         std::to_string(kMaxApplicationFrames) + " frames";
                return false;
            }
            result.frames = n;
            result.framesGiven = true;
        }
        else if (std::strcmp(arg, "-window") == 0)
        {
            result.window = true;
        }
        else if (std::strcmp(arg, "-screenshot") == 0)
        {
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
            {
                *error = "-screenshot needs a file path";
                return false;
            }
            result.screenshotPath = argv[++i];
        }
        else if (std::strcmp(arg, "-input") == 0)
        {
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
            {
                *error = "-input needs a file path";
                return false;
            }
            result.inputPath = argv[++i];
        }
        else if (IsEngineOption(arg, kEngineSwitches, sizeof(kEngineSwitches) / sizeof(kEngineSwitches[0])))
        {
        }
        else if (IsEngineOption(arg, kEngineValueOptions, sizeof(kEngineValueOptions) / sizeof(kEngineValueOptions[0])))
        {
            if (i + 1 >= argc || argv[i + 1][0] == '-')
            {
                *error = std::string(arg) + " needs a value";
                return false;
            }
            ++i;
        }
        else
        {
            *error = std::string("unknown option '") + arg +
                     "' (the player takes -frames N, -window, -screenshot PATH, -input PATH, -batchmode, -automated, "
                     "-fmodprofiler and -fmoddebuglevel N)";
            return false;
        }
    }
    *options = result;
    return true;
}

const ApplicationOptions& GetApplicationOptions()
{
    return s_Options;
}

void RegisterApplicationDelegateClass(const char* name, ApplicationDelegateFactory factory)
{
    DelegateClasses()[name] = factory;
}

ApplicationDelegate* GetApplicationDelegate()
{
    return s_Delegate;
}

void SetApplicationDelegate(ApplicationDelegate* delegate)
{
    s_Delegate = delegate;
}

ApplicationState& SharedApplicationState()
{
    static ApplicationState s_State;
    return s_State;
}

void RaiseApplicationEvent(ApplicationEvent event)
{
    NotificationCenter& center = NotificationCenter::Default();
    ApplicationDelegate* d = s_Delegate;
    switch (event)
    {
    case kEventDidBecomeActive:
        if (d)
            d->DidBecomeActive();
        center.Post(kApplicationDidBecomeActiveNotification, nullptr, nullptr);
        break;
    case kEventWillResignActive:
        if (d)
            d->WillResignActive();
        center.Post(kApplicationWillResignActiveNotification, nullptr, nullptr);
        break;
    case kEventDidEnterBackground:
        if (d)
            d->DidEnterBackground();
        center.Post(kApplicationDidEnterBackgroundNotification, nullptr, nullptr);
        break;
    case kEventWillEnterForeground:
        if (d)
            d->WillEnterForeground();
        center.Post(kApplicationWillEnterForegroundNotification, nullptr, nullptr);
        break;
    case kEventDidReceiveMemoryWarning:
        if (d)
            d->DidReceiveMemoryWarning();
        center.Post(kApplicationDidReceiveMemoryWarningNotification, nullptr, nullptr);
        break;
    case kEventWillTerminate:
        if (d)
            d->WillTerminate();
        center.Post(kApplicationWillTerminateNotification, nullptr, nullptr);
        break;
    }
}

void SetMainFrameReader(FrameReader reader)
{
    s_FrameReader = std::move(reader);
}

bool WriteMainFrame(const std::string& path, std::string* error)
{
    // The frame's pixels stay in one buffer from one screenshot to the next
    // (main thread only): a run that writes a frame every few seconds would
    // otherwise take and clear fresh pages for every one.
    static std::string rgba;
    unsigned w = 0, h = 0;
    if (!s_FrameReader || !s_FrameReader(&rgba, &w, &h))
    {
        *error = "no frame has been presented";
        return false;
    }
    return WritePngFile(path, rgba, w, h, error);
}

int ApplicationMain(int argc, char** argv, const char* principalClassName, const char* delegateClassName)
{
    std::string error;
    if (!ParseApplicationOptions(argc, argv, &s_Options, &error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!s_Options.inputPath.empty() && !MainScriptedInput().Load(s_Options.inputPath, &error))
    {
        std::fprintf(stderr, "-input: %s\n", error.c_str());
        return 1;
    }
    // The input's waits and whens look for console lines.
    if (MainScriptedInput().HasWaits())
        SetConsoleObserver([](const char* text) { MainScriptedInput().NoteOutput(text); });
    if (principalClassName != nullptr)
    {
        std::fprintf(stderr, "unknown application class %s\n", principalClassName);
        return 1;
    }
    auto found = DelegateClasses().find(delegateClassName ? delegateClassName : "");
    if (found == DelegateClasses().end())
    {
        std::fprintf(stderr, "unknown application delegate class %s\n",
                     delegateClassName ? delegateClassName : "(none)");
        return 1;
    }
    s_Delegate = found->second();

    RunLoop& loop = RunLoop::Main();
    loop.SetClockMode(s_Options.window ? RunLoop::kRealTimeClock : RunLoop::kVirtualClock);
    if (s_Options.window)
    {
        // The main screen's pixels in a window of their own; EGL then runs on
        // the window's display.
        const PlatformScreen* screen = MainScreen();
        const unsigned width = unsigned(screen->boundsWidth * screen->scale + 0.5f);
        const unsigned height = unsigned(screen->boundsHeight * screen->scale + 0.5f);
        if (!OpenX11Window(width, height, "Korva Player", &error))
        {
            std::fprintf(stderr, "-window: %s\n", error.c_str());
            return 1;
        }
        UseWindowSystemDisplay(X11WindowDisplay());
        loop.SetEventSource(PumpX11WindowEvents);
        // A window that is gone (destroyed, its display's connection lost, its
        // surface refused by EGL) ends the run as closing it does; no frame is
        // drawn into it again.
        SetWindowPresentChecks(X11WindowIsUsable,
                               [](const std::string& failure)
                               {
                                   ConsolePrint("-> the window cannot show frames any more: %s; the run ends\n",
                                                failure.c_str());
                                   RunLoop::Main().Stop();
                               });
        SetWindowSurfaceHold(HoldX11Window, ReleaseX11Window);
        ConsolePrint("-> opened a %ux%u window on the X11 display\n", width, height);
    }
    InstallStopSignals();

    LaunchOptions launch;
    s_Delegate->DidFinishLaunching(launch);
    NotificationCenter::Default().Post(kApplicationDidFinishLaunchingNotification, nullptr, nullptr);
    RaiseApplicationEvent(kEventDidBecomeActive);

    const uint64_t limit = (s_Options.window && !s_Options.framesGiven) ? 0 : s_Options.frames;
    loop.Run(limit);
    if (RunLoop::StopSignal() != 0)
        ConsolePrint("-> %s received; the run ends\n", StopSignalName(RunLoop::StopSignal()));
    ConsolePrint("-> run loop finished after %llu display-link ticks\n", (unsigned long long)loop.DisplayTicks());

    bool screenshotFailed = false;
    if (!s_Options.screenshotPath.empty())
    {
        if (WriteMainFrame(s_Options.screenshotPath, &error))
            ConsolePrint("-> wrote last frame to %s\n", s_Options.screenshotPath.c_str());
        else
        {
            ConsolePrint("could not write the last frame to %s: %s\n", s_Options.screenshotPath.c_str(), error.c_str());
            screenshotFailed = true;
        }
    }

    // A requested frame that could not be written fails the run.
    s_ExitStatus = screenshotFailed ? 1 : 0;
    RaiseApplicationEvent(kEventWillResignActive);
    RaiseApplicationEvent(kEventDidEnterBackground);
    RaiseApplicationEvent(kEventWillTerminate);
    std::fflush(stdout);
    std::exit(s_ExitStatus);
}

int ApplicationExitStatus()
{
    return s_ExitStatus;
}
