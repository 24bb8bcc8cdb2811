#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Notifications/LocalNotifications.h"

// One retained local notification, or nothing (a platform without local
// notifications). The managed LocalNotification keeps a pointer to one.
struct LocalNotificationHandle
{
    PlatformLocalNotification* notification = nullptr;

    LocalNotificationHandle() = default;
    // Holds a copy of the notification (none for null).
    explicit LocalNotificationHandle(const PlatformLocalNotification* source)
        : notification(source ? source->Copy() : nullptr)
    {
    }
    LocalNotificationHandle(const LocalNotificationHandle&) = delete;
    LocalNotificationHandle& operator=(const LocalNotificationHandle&) = delete;
    ~LocalNotificationHandle()
    {
        if (notification)
            notification->Release();
    }
};

// A received remote notification, parsed from its payload.
struct RemoteNotificationRecord
{
    std::string alertBody;
    bool hasAction = true;
    int applicationIconBadgeNumber = 0;
    std::string soundName;
    // The payload's keys other than "aps"; none until the first one.
    std::optional<PlistValue> userInfo;
};

// Parses a payload: "aps" gives the alert (a text, or a dictionary with
// "body" and "show-view"), the badge and the sound; every other key goes
// into the user info.
RemoteNotificationRecord ParseRemoteNotification(const PlistValue& payload);

// What the application delegate received, kept until scripts read and clear
// it, and released with the engine's process-wide state at its shutdown.
// Main thread only.
class NotificationStore
{
public:
    static NotificationStore& Get();

    void AddLocal(const PlatformLocalNotification* notification);
    // Takes a payload (a property list, or a text dictionary).
    void AddRemote(const PlatformObject* payload);
    void SetDeviceToken(const PlatformData* data);
    void SetRegistrationError(const PlatformError* error);
    void ClearDeviceTokenAndError();

    size_t LocalCount() const { return m_Local.size(); }
    size_t RemoteCount() const { return m_Remote.size(); }
    const LocalNotificationHandle& Local(size_t index) const { return *m_Local[index]; }
    const RemoteNotificationRecord& Remote(size_t index) const { return *m_Remote[index]; }
    void ClearLocal() { m_Local.clear(); }
    void ClearRemote() { m_Remote.clear(); }

    const std::optional<std::string>& DeviceToken() const { return m_DeviceToken; }
    const std::string& RegistrationError() const { return m_RegistrationError; }

private:
    std::vector<std::unique_ptr<LocalNotificationHandle>> m_Local;
    std::vector<std::unique_ptr<RemoteNotificationRecord>> m_Remote;
    std::optional<std::string> m_DeviceToken;
    std::string m_RegistrationError;
};

// The repeat-calendar table: index to calendar identifier and back. Indexes
// 7 to 10 exist only on systems from "4.0" on.
constexpr int kRepeatCalendarCount = 11;
// Null for an index outside the table.
const char* RepeatCalendarIdentifier(int index, bool atLeast40);
// 0 for an identifier outside the table.
int RepeatCalendarIndex(const std::string& identifier, bool atLeast40);
