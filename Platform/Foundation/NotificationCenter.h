#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Foundation/PlatformObject.h"

// A posted notification: its name, the posting object (opaque, not owned) and
// its user info (one reference held for the notification's life).
class PlatformNotification : public PlatformObject
{
public:
    PlatformNotification(std::string name, const void* sender, PlatformObject* userInfo);
    const std::string& Name() const { return m_Name; }
    const void* Sender() const { return m_Sender; }
    PlatformObject* UserInfo() const { return m_UserInfo.get(); }

private:
    ~PlatformNotification() override = default;
    std::string m_Name;
    const void* m_Sender;
    PlatformRef<PlatformObject> m_UserInfo;
};

// The platform notification names the shell and its listeners use.
extern const char* const kApplicationDidFinishLaunchingNotification;
extern const char* const kApplicationDidBecomeActiveNotification;
extern const char* const kApplicationWillResignActiveNotification;
extern const char* const kApplicationDidEnterBackgroundNotification;
extern const char* const kApplicationWillEnterForegroundNotification;
extern const char* const kApplicationWillTerminateNotification;
extern const char* const kApplicationDidReceiveMemoryWarningNotification;
extern const char* const kApplicationSignificantTimeChangeNotification;
extern const char* const kApplicationWillChangeStatusBarFrameNotification;
extern const char* const kApplicationWillChangeStatusBarOrientationNotification;
extern const char* const kScreenDidConnectNotification;
extern const char* const kScreenDidDisconnectNotification;

// Observers are called on the main thread, in the order they subscribed. A
// notification posted on another thread is delivered on the main run loop's
// next turn, so observers (and the scripts they reach) never run elsewhere.
class NotificationCenter
{
public:
    typedef std::function<void(const PlatformNotification&)> Callback;

    static NotificationCenter& Default();

    // Subscribes an observer to a name; the same pair may subscribe twice and
    // is then called twice.
    void AddObserver(const void* observer, const std::string& name, Callback callback);
    void RemoveObserver(const void* observer);
    size_t ObserverCount(const void* observer) const;

    void Post(const std::string& name, const void* sender, PlatformObject* userInfo);

private:
    void Deliver(PlatformNotification* notification);

    struct Entry
    {
        const void* observer;
        std::string name;
        Callback callback;
        unsigned long id;
    };
    mutable std::mutex m_Lock;
    std::vector<Entry> m_Entries;
    unsigned long m_NextId = 1;
};
