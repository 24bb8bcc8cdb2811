/*
 * Keeps one list of subscriptions in the order they were made and calls those whose name matches a
 * posted notification. Post either delivers at once, on the main thread, or hands the notification
 * to the main run loop; both ways end in Deliver, which also gives up the notification's
 * reference. The lock guards the list and the id counter, and is not held while callbacks run.
 */
#include "Platform/Foundation/NotificationCenter.h"

#include "Platform/Application/RunLoop.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"

const char* const kApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
const char* const kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
const char* const kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
const char* const kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
const char* const kApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
const char* const kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
const char* const kApplicationDidReceiveMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";
const char* const kApplicationSignificantTimeChangeNotification = "UIApplicationSignificantTimeChangeNotification";
const char* const kApplicationWillChangeStatusBarFrameNotification =
    "UIApplicationWillChangeStatusBarFrameNotification";
const char* const kApplicationWillChangeStatusBarOrientationNotification =
    "UIApplicationWillChangeStatusBarOrientationNotification";
const char* const kScreenDidConnectNotification = "UIScreenDidConnectNotification";
const char* const kScreenDidDisconnectNotification = "UIScreenDidDisconnectNotification";

PlatformNotification::PlatformNotification(std::string name, const void* sender, PlatformObject* userInfo)
    : PlatformObject(kKindNotification), m_Name(std::move(name)), m_Sender(sender),
      m_UserInfo(PlatformRef<PlatformObject>::Retaining(userInfo))
{
}

NotificationCenter& NotificationCenter::Default()
{
    static NotificationCenter s_Center;
    return s_Center;
}

// The id tells apart two subscriptions of the same observer and name, which Deliver relies on.
void NotificationCenter::AddObserver(const void* observer, const std::string& name, Callback callback)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Entries.push_back(Entry{observer, name, std::move(callback), m_NextId++});
}

// Removes the observer's entries under every name. The index stays put after an erase because the
// next entry moves into its place; advancing would skip the second of two adjacent matches.
void NotificationCenter::RemoveObserver(const void* observer)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (size_t i = 0; i < m_Entries.size();)
    {
        if (m_Entries[i].observer == observer)
            m_Entries.erase(m_Entries.begin() + i);
        else
            ++i;
    }
}

size_t NotificationCenter::ObserverCount(const void* observer) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    size_t n = 0;
    for (const Entry& e : m_Entries)
        n += e.observer == observer;
    return n;
}

// On the main thread the observers have run by the time this returns. From another thread it
// returns first, and the observers are those subscribed when the run loop delivers, not when the
// post was made.
void NotificationCenter::Post(const std::string& name, const void* sender, PlatformObject* userInfo)
{
    PlatformNotification* notification = new PlatformNotification(name, sender, userInfo);
    if (CurrentThreadIsMainThread())
    {
        Deliver(notification);
        return;
    }
    RunLoop::Main().PerformOnNextTurn([this, notification]() { Deliver(notification); });
}

void NotificationCenter::Deliver(PlatformNotification* notification)
{
    // Observers may subscribe or unsubscribe while being called: call a
    // snapshot, skipping entries removed in the meantime.
    std::vector<std::pair<unsigned long, Callback>> targets;
    {
        // Callbacks are copied out so that they run unlocked: the mutex is not recursive, and a
        // callback that subscribes or unsubscribes takes it again.
        std::lock_guard<std::mutex> lock(m_Lock);
        for (const Entry& e : m_Entries)
            if (e.name == notification->Name())
                targets.emplace_back(e.id, e.callback);
    }
    for (auto& target : targets)
    {
        // Looked up afresh before each call, by id: if the callback of id 1 removes id 2, id 2 is
        // not called. An observer that unsubscribes and subscribes again gets a new id, so it
        // waits for the next notification.
        bool stillSubscribed = false;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            for (const Entry& e : m_Entries)
                if (e.id == target.first)
                {
                    stillSubscribed = true;
                    break;
                }
        }
        if (stillSubscribed)
            target.second(*notification);
    }
    // Gives up the reference Post created, also when no observer matched; a callback that needs
    // the notification later must hold its own.
    notification->Release();
}
