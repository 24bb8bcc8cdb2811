#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/PlatformObject.h"
#include "Platform/Notifications/PropertyList.h"

// A property list held as a platform object (the payload of a remote
// notification).
class PlatformPropertyList : public PlatformObject
{
public:
    explicit PlatformPropertyList(PlistValue value) : PlatformObject(kKindPropertyList), value(std::move(value)) {}
    PlistValue value;
};

// A notification the application schedules for itself. Unset texts are
// empty optionals; the fire date is in seconds since 2001-01-01 00:00 UTC.
class PlatformLocalNotification : public PlatformObject
{
public:
    PlatformLocalNotification() : PlatformObject(kKindLocalNotification) {}
    // A new object with the same contents (reference count 1).
    PlatformLocalNotification* Copy() const;
    bool SameContents(const PlatformLocalNotification& other) const;

    double fireDate = 0;
    std::optional<std::string> timeZone;
    // Calendar-unit value of the repeat (0 none); see NextRepeatFireDate.
    long repeatInterval = 0;
    // Calendar identifier ("NSGregorianCalendar", ...); none means the
    // current calendar.
    std::optional<std::string> repeatCalendar;
    std::optional<std::string> alertBody;
    std::optional<std::string> alertAction;
    std::optional<std::string> alertLaunchImage;
    std::optional<std::string> soundName;
    bool hasAction = true;
    int applicationIconBadgeNumber = 0;
    std::optional<PlistValue> userInfo;
};

// Seconds between 1970-01-01 and the reference date 2001-01-01 (UTC).
constexpr double kReferenceDateSince1970 = 978307200.0;
// The wall clock in seconds since the reference date.
double PlatformNowSinceReferenceDate();

// The calendar the system uses when a notification names none.
const char* PlatformCurrentCalendarIdentifier();
// Whether the system knows a calendar identifier.
bool PlatformCalendarExists(const std::string& identifier);
// The fire date after `fireDate` for a repeat of `calendarUnit` in the
// calendar and time zone given (none: the current ones), worked out by the
// calendar's own rules (month lengths, leap months, eras). False when the
// unit is not a repeat unit or the calendar is unknown.
bool NextRepeatFireDate(double fireDate, long calendarUnit, const std::optional<std::string>& calendar,
                        const std::optional<std::string>& timeZone, double* next);

// The application's schedule of local notifications. Due notifications are
// handed to the application delegate on the main thread, when the shell
// calls DeliverDueLocalNotifications (every frame); a repeating one is then
// moved to its next fire date, a single one leaves the schedule.
void ScheduleLocalNotification(const PlatformLocalNotification& notification);
// Hands a copy to the delegate on the next turn of the main run loop.
void PresentLocalNotificationNow(const PlatformLocalNotification& notification);
// Removes the scheduled notifications with the same contents.
void CancelLocalNotification(const PlatformLocalNotification& notification);
void CancelAllLocalNotifications();
// Copies of the scheduled notifications, soonest first (the caller releases
// them).
std::vector<PlatformLocalNotification*> ScheduledLocalNotifications();
// Delivers every notification due at `now` (seconds since the reference
// date); returns how many were delivered.
int DeliverDueLocalNotifications(double now);
// The platform's default alert sound name: this system has none (null).
const char* PlatformDefaultSoundName();

// Remote notifications. This system has no push service: registration is
// answered from configuration on the next turn of the main run loop. With
// KORVA_REMOTE_NOTIFICATION_TOKEN set (hexadecimal digits) the delegate gets
// that token and the types stay enabled; without it the delegate gets the
// error "remote notifications are not available on this device".
void RegisterForRemoteNotificationTypes(int types);
void UnregisterForRemoteNotifications();
int EnabledRemoteNotificationTypes();
