#include "Classes/PluginBase/LifeCycleListener.h"

#include "Classes/KorvaAppController.h"
#include "Platform/Foundation/NotificationCenter.h"

void RegisterLifeCycleListener(LifeCycleListener* l)
{
    if (!l)
        return;
    NotificationCenter& c = NotificationCenter::Default();
    const unsigned m = l->ImplementedLifeCycleMethods();
    if (m & LifeCycleListener::kDidFinishLaunching)
        c.AddObserver(l, kApplicationDidFinishLaunchingNotification,
                      [l](const PlatformNotification& n) { l->DidFinishLaunching(n); });
    if (m & LifeCycleListener::kDidBecomeActive)
        c.AddObserver(l, kApplicationDidBecomeActiveNotification,
                      [l](const PlatformNotification& n) { l->DidBecomeActive(n); });
    if (m & LifeCycleListener::kWillResignActive)
        c.AddObserver(l, kApplicationWillResignActiveNotification,
                      [l](const PlatformNotification& n) { l->WillResignActive(n); });
    if (m & LifeCycleListener::kDidEnterBackground)
        c.AddObserver(l, kApplicationDidEnterBackgroundNotification,
                      [l](const PlatformNotification& n) { l->DidEnterBackground(n); });
    if (m & LifeCycleListener::kWillEnterForeground)
        c.AddObserver(l, kApplicationWillEnterForegroundNotification,
                      [l](const PlatformNotification& n) { l->WillEnterForeground(n); });
    if (m & LifeCycleListener::kWillTerminate)
        c.AddObserver(l, kApplicationWillTerminateNotification,
                      [l](const PlatformNotification& n) { l->WillTerminate(n); });
}

void RegisterAppDelegateListener(AppDelegateListener* l)
{
    if (!l)
        return;
    RegisterLifeCycleListener(l);
    NotificationCenter& c = NotificationCenter::Default();
    const unsigned m = l->ImplementedAppDelegateMethods();
    if (m & AppDelegateListener::kDidRegisterForRemoteNotificationsWithDeviceToken)
        c.AddObserver(l, kKorvaDidRegisterForRemoteNotificationsWithDeviceToken,
                      [l](const PlatformNotification& n) { l->DidRegisterForRemoteNotificationsWithDeviceToken(n); });
    if (m & AppDelegateListener::kDidFailToRegisterForRemoteNotificationsWithError)
        c.AddObserver(l, kKorvaDidFailToRegisterForRemoteNotificationsWithError,
                      [l](const PlatformNotification& n) { l->DidFailToRegisterForRemoteNotificationsWithError(n); });
    if (m & AppDelegateListener::kDidReceiveRemoteNotification)
        c.AddObserver(l, kKorvaDidReceiveRemoteNotification,
                      [l](const PlatformNotification& n) { l->DidReceiveRemoteNotification(n); });
    if (m & AppDelegateListener::kDidReceiveLocalNotification)
        c.AddObserver(l, kKorvaDidReceiveLocalNotification,
                      [l](const PlatformNotification& n) { l->DidReceiveLocalNotification(n); });
    if (m & AppDelegateListener::kOnOpenURL)
        c.AddObserver(l, kKorvaOnOpenURL, [l](const PlatformNotification& n) { l->OnOpenURL(n); });
    if (m & AppDelegateListener::kApplicationDidReceiveMemoryWarning)
        c.AddObserver(l, kApplicationDidReceiveMemoryWarningNotification,
                      [l](const PlatformNotification& n) { l->ApplicationDidReceiveMemoryWarning(n); });
    if (m & AppDelegateListener::kApplicationSignificantTimeChange)
        c.AddObserver(l, kApplicationSignificantTimeChangeNotification,
                      [l](const PlatformNotification& n) { l->ApplicationSignificantTimeChange(n); });
    if (m & AppDelegateListener::kApplicationWillChangeStatusBarFrame)
        c.AddObserver(l, kApplicationWillChangeStatusBarFrameNotification,
                      [l](const PlatformNotification& n) { l->ApplicationWillChangeStatusBarFrame(n); });
    if (m & AppDelegateListener::kApplicationWillChangeStatusBarOrientation)
        c.AddObserver(l, kApplicationWillChangeStatusBarOrientationNotification,
                      [l](const PlatformNotification& n) { l->ApplicationWillChangeStatusBarOrientation(n); });
}
