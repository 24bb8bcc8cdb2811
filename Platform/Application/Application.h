#pragma once

#include <cstdint>
#include <functional>
#include <string>

class PlatformObject;

// What the platform hands the delegate at launch.
struct LaunchOptions
{
    PlatformObject* localNotification = nullptr;
    PlatformObject* remoteNotification = nullptr;
};

// The application delegate: the platform calls it for every life-cycle event,
// on the main thread.
class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() {}
    virtual bool DidFinishLaunching(const LaunchOptions& options) = 0;
    virtual void DidBecomeActive() {}
    virtual void WillResignActive() {}
    virtual void DidEnterBackground() {}
    virtual void WillEnterForeground() {}
    virtual void WillTerminate() {}
    virtual void DidReceiveMemoryWarning() {}
    virtual void DidReceiveLocalNotification(PlatformObject* notification) {}
    virtual void DidReceiveRemoteNotification(PlatformObject* userInfo) {}
    virtual void DidRegisterForRemoteNotifications(PlatformObject* deviceToken) {}
    virtual void DidFailToRegisterForRemoteNotifications(PlatformObject* error) {}
    // Null texts are values the platform did not give.
    virtual bool OpenURL(const char* url, const char* sourceApplication, const char* annotation) { return false; }
    // The mask of interface orientations the application supports.
    virtual unsigned SupportedInterfaceOrientations() { return 30; }
};

// Options of the player process (recorded in the names registry):
//   -frames N         headless: stop after N display-link ticks (default 60)
//   -window           run for a person: real-time clock, no tick limit
//                     unless -frames is given too
//   -screenshot PATH  headless: write the last presented frame as a PNG
//   -input PATH       feed the scripted input file at PATH (touches, keys,
//                     accelerometer samples by frame; Platform/Input/ScriptedInput.h)
struct ApplicationOptions
{
    uint64_t frames = 60;
    bool framesGiven = false;
    bool window = false;
    std::string screenshotPath;
    std::string inputPath;
};

// The largest -frames value.
constexpr uint64_t kMaxApplicationFrames = 2147483647;

// Reads the options above from the command line; the engine's own options
// (-batchmode, -automated, -fmodprofiler, -fmoddebuglevel N, any ASCII case)
// are accepted and left to the engine's command line. False, with the reason,
// on a malformed, too large or unknown option.
bool ParseApplicationOptions(int argc, char** argv, ApplicationOptions* options, std::string* error);
const ApplicationOptions& GetApplicationOptions();

typedef ApplicationDelegate* (*ApplicationDelegateFactory)();
void RegisterApplicationDelegateClass(const char* name, ApplicationDelegateFactory factory);

// The platform's application loop: creates the delegate of the named class,
// launches it, runs the main run loop, then terminates the application and
// ends the process with status 0. principalClassName null means the standard
// application class (the only one there is). Returns only when the delegate
// class is unknown or the options are malformed (status 1).
int ApplicationMain(int argc, char** argv, const char* principalClassName, const char* delegateClassName);

// The running application's delegate (null before ApplicationMain).
ApplicationDelegate* GetApplicationDelegate();
void SetApplicationDelegate(ApplicationDelegate* delegate);

// Platform-side application state that the shell sets and reads.
struct ApplicationState
{
    bool idleTimerDisabled = false;
    bool generatingDeviceOrientationNotifications = false;
    bool viewAnimationsEnabled = true;
    int statusBarOrientation = 1;
    bool statusBarHidden = true;
    int deviceOrientation = 1;
    unsigned long deviceOrientationReevaluations = 0;
};
ApplicationState& SharedApplicationState();

// Life-cycle events as the platform raises them: calls the delegate and posts
// the matching platform notification.
enum ApplicationEvent
{
    kEventDidBecomeActive,
    kEventWillResignActive,
    kEventDidEnterBackground,
    kEventWillEnterForeground,
    kEventDidReceiveMemoryWarning,
    kEventWillTerminate
};
void RaiseApplicationEvent(ApplicationEvent event);
// The status the run exits with once the application terminates: 0 until
// the run loop's end decides it, before the termination's events.
int ApplicationExitStatus();

// Reads the last presented frame of the main screen for the -screenshot
// option; installed by whoever owns the main screen's layer.
typedef std::function<bool(std::string* rgba, unsigned* width, unsigned* height)> FrameReader;
void SetMainFrameReader(FrameReader reader);
// Writes the last presented frame to path; false with the reason on failure.
bool WriteMainFrame(const std::string& path, std::string* error);
