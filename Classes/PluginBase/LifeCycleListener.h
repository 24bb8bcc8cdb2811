#pragma once

class PlatformNotification;

// An object that follows the application's life cycle. It tells which of the
// methods below it implements; RegisterLifeCycleListener subscribes it to the
// platform notification of each one.
class LifeCycleListener
{
public:
    enum Method
    {
        kDidFinishLaunching = 1 << 0,
        kDidBecomeActive = 1 << 1,
        kWillResignActive = 1 << 2,
        kDidEnterBackground = 1 << 3,
        kWillEnterForeground = 1 << 4,
        kWillTerminate = 1 << 5
    };
    virtual ~LifeCycleListener() {}
    virtual unsigned ImplementedLifeCycleMethods() const { return 0; }
    virtual void DidFinishLaunching(const PlatformNotification&) {}
    virtual void DidBecomeActive(const PlatformNotification&) {}
    virtual void WillResignActive(const PlatformNotification&) {}
    virtual void DidEnterBackground(const PlatformNotification&) {}
    virtual void WillEnterForeground(const PlatformNotification&) {}
    virtual void WillTerminate(const PlatformNotification&) {}
};

// Also follows the application delegate's re-posted events.
class AppDelegateListener : public LifeCycleListener
{
public:
    enum Method
    {
        kDidRegisterForRemoteNotificationsWithDeviceToken = 1 << 0,
        kDidFailToRegisterForRemoteNotificationsWithError = 1 << 1,
        kDidReceiveRemoteNotification = 1 << 2,
        kDidReceiveLocalNotification = 1 << 3,
        kOnOpenURL = 1 << 4,
        kApplicationDidReceiveMemoryWarning = 1 << 5,
        kApplicationSignificantTimeChange = 1 << 6,
        kApplicationWillChangeStatusBarFrame = 1 << 7,
        kApplicationWillChangeStatusBarOrientation = 1 << 8
    };
    virtual unsigned ImplementedAppDelegateMethods() const { return 0; }
    virtual void DidRegisterForRemoteNotificationsWithDeviceToken(const PlatformNotification&) {}
    virtual void DidFailToRegisterForRemoteNotificationsWithError(const PlatformNotification&) {}
    virtual void DidReceiveRemoteNotification(const PlatformNotification&) {}
    virtual void DidReceiveLocalNotification(const PlatformNotification&) {}
    virtual void OnOpenURL(const PlatformNotification&) {}
    virtual void ApplicationDidReceiveMemoryWarning(const PlatformNotification&) {}
    virtual void ApplicationSignificantTimeChange(const PlatformNotification&) {}
    virtual void ApplicationWillChangeStatusBarFrame(const PlatformNotification&) {}
    virtual void ApplicationWillChangeStatusBarOrientation(const PlatformNotification&) {}
};

// Subscriptions last for the observer's life; registering twice subscribes
// twice. Delivery is always on the main thread.
void RegisterLifeCycleListener(LifeCycleListener* listener);
void RegisterAppDelegateListener(AppDelegateListener* listener);
