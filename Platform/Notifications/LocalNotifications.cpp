/*
 * Keeps the local notifications waiting to fire in one list, sorted by fire date, and hands due
 * ones to the application delegate. The list holds private copies, so callers can change their
 * objects after scheduling. Nothing here starts a timer: DeliverDueLocalNotifications has to be
 * called with the current time, in seconds since the reference date, and it puts repeats back with
 * their next date. Remote registration is separate: it takes a token from the environment and
 * reports to the delegate on a later run loop turn. The shared state has no lock.
 */
#include "Platform/Notifications/LocalNotifications.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "Platform/Application/Application.h"
#include "Platform/Application/RunLoop.h"
#include "Platform/Foundation/SystemLog.h"

namespace
{
// The platform's calendar identifiers and the calendar names of the
// calendar library that implements each of them.
struct CalendarName
{
    const char* identifier;
    const char* library;
};
const CalendarName kCalendars[] = {
    {"NSGregorianCalendar", "gregorian"},   {"NSBuddhistCalendar", "buddhist"},
    {"NSChineseCalendar", "chinese"},       {"NSHebrewCalendar", "hebrew"},
    {"NSIslamicCalendar", "islamic"},       {"NSIslamicCivilCalendar", "islamic-civil"},
    {"NSJapaneseCalendar", "japanese"},     {"NSRepublicOfChinaCalendar", "roc"},
    {"NSPersianCalendar", "persian"},       {"NSIndianCalendar", "indian"},
    {"NSISO8601Calendar", "iso8601"},
};

// Gives null for an identifier outside the table, which callers treat as a calendar that does not
// exist.
const char* LibraryCalendarName(const std::string& identifier)
{
    for (const CalendarName& c : kCalendars)
        if (identifier == c.identifier)
            return c.library;
    return nullptr;
}

// Calendar-unit values of a repeat and the calendar field each one steps.
bool RepeatField(long unit, UCalendarDateFields* field, int* amount)
{
    *amount = 1;
    // Exactly one unit is accepted. A sum such as 8 + 16 falls to the default, and the repeat then
    // cannot be worked out. 2048 steps three months at a time.
    switch (unit)
    {
    case 2: *field = UCAL_ERA; return true;
    case 4: *field = UCAL_YEAR; return true;
    case 8: *field = UCAL_MONTH; return true;
    case 16: *field = UCAL_DATE; return true;
    case 32: *field = UCAL_HOUR; return true;
    case 64: *field = UCAL_MINUTE; return true;
    case 128: *field = UCAL_SECOND; return true;
    case 256: *field = UCAL_WEEK_OF_YEAR; return true;
    case 2048: *field = UCAL_MONTH; *amount = 3; return true;
    default: return false;
    }
}

// Must stay sorted with the earliest date first, since delivery looks only at the front. Whatever
// adds an entry or changes a date has to call SortSchedule.
std::vector<PlatformRef<PlatformLocalNotification>> s_Scheduled;
int s_EnabledRemoteTypes = 0;

void SortSchedule()
{
    // The stable sort keeps notifications with equal dates in the order they were added.
    std::stable_sort(s_Scheduled.begin(), s_Scheduled.end(),
                     [](const PlatformRef<PlatformLocalNotification>& a,
                        const PlatformRef<PlatformLocalNotification>& b) { return a->fireDate < b->fireDate; });
}

void Deliver(PlatformLocalNotification* notification)
{
    // Without a delegate the notification is dropped.
    if (ApplicationDelegate* delegate = GetApplicationDelegate())
        delegate->DidReceiveLocalNotification(notification);
}

// Turns pairs of hex digits into bytes, so "4b4f" gives the two bytes 0x4b and 0x4f. Empty or
// odd-length text fails, and after a failure out may hold the bytes read so far.
bool HexToBytes(const char* hex, std::string* out)
{
    out->clear();
    const size_t n = std::strlen(hex);
    if (n == 0 || n % 2 != 0)
        return false;
    for (size_t i = 0; i < n; i += 2)
    {
        // Both digits are checked because strtol alone would accept a space or a sign in the first
        // place. The casts matter: isxdigit is undefined for negative char values.
        if (!std::isxdigit((unsigned char)hex[i]) || !std::isxdigit((unsigned char)hex[i + 1]))
            return false;
        out->push_back(char(std::strtol(std::string(hex + i, 2).c_str(), nullptr, 16)));
    }
    return true;
}
} // namespace

// Fields are copied by hand, so a new one must be added here and in SameContents, or it is lost on
// scheduling and ignored on cancelling.
PlatformLocalNotification* PlatformLocalNotification::Copy() const
{
    PlatformLocalNotification* copy = new PlatformLocalNotification;
    copy->fireDate = fireDate;
    copy->timeZone = timeZone;
    copy->repeatInterval = repeatInterval;
    copy->repeatCalendar = repeatCalendar;
    copy->alertBody = alertBody;
    copy->alertAction = alertAction;
    copy->alertLaunchImage = alertLaunchImage;
    copy->soundName = soundName;
    copy->hasAction = hasAction;
    copy->applicationIconBadgeNumber = applicationIconBadgeNumber;
    copy->userInfo = userInfo;
    return copy;
}

bool PlatformLocalNotification::SameContents(const PlatformLocalNotification& o) const
{
    return fireDate == o.fireDate && timeZone == o.timeZone && repeatInterval == o.repeatInterval &&
           repeatCalendar == o.repeatCalendar && alertBody == o.alertBody && alertAction == o.alertAction &&
           alertLaunchImage == o.alertLaunchImage && soundName == o.soundName && hasAction == o.hasAction &&
           applicationIconBadgeNumber == o.applicationIconBadgeNumber && userInfo == o.userInfo;
}

double PlatformNowSinceReferenceDate()
{
    using namespace std::chrono;
    // Uses the system clock, so the value jumps when the device's time is changed.
    return duration<double>(system_clock::now().time_since_epoch()).count() - kReferenceDateSince1970;
}

const char* PlatformCurrentCalendarIdentifier()
{
    return "NSGregorianCalendar";
}

bool PlatformCalendarExists(const std::string& identifier)
{
    return LibraryCalendarName(identifier) != nullptr;
}

bool NextRepeatFireDate(double fireDate, long calendarUnit, const std::optional<std::string>& calendar,
                        const std::optional<std::string>& timeZone, double* next)
{
    UCalendarDateFields field;
    int amount = 0;
    if (!RepeatField(calendarUnit, &field, &amount))
        return false;
    const char* name = LibraryCalendarName(calendar ? *calendar : PlatformCurrentCalendarIdentifier());
    if (!name)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    // The calendar library picks the calendar system from this locale keyword.
    icu::Locale locale((std::string("@calendar=") + name).c_str());
    // A notification without a time zone fires at the same wall-clock time
    // wherever the device is: the device's own zone.
    icu::TimeZone* zone = timeZone ? icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(*timeZone))
                                   : icu::TimeZone::createDefault();
    // createInstance takes ownership of zone, so it is not deleted here.
    std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(zone, locale, status));
    if (U_FAILURE(status) || !cal)
        return false;
    // The library counts milliseconds since 1970, while fire dates are seconds since the reference
    // date.
    cal->setTime((fireDate + kReferenceDateSince1970) * 1000.0, status);
    // add works in calendar terms, not fixed seconds: a day across a clock change keeps its
    // wall-clock time, and a month after 31 January in the Gregorian calendar lands on the last
    // day of February.
    cal->add(field, amount, status);
    const UDate when = cal->getTime(status);
    // One check covers the three calls above, since the library's functions do nothing once status
    // holds a failure. next is left untouched on failure.
    if (U_FAILURE(status))
        return false;
    *next = when / 1000.0 - kReferenceDateSince1970;
    return true;
}

void ScheduleLocalNotification(const PlatformLocalNotification& notification)
{
    s_Scheduled.emplace_back(notification.Copy());
    SortSchedule();
}

void PresentLocalNotificationNow(const PlatformLocalNotification& notification)
{
    // The copy never enters the schedule, so cancelling does not reach it. The delegate is called
    // on a later turn and not inside this call.
    PlatformRef<PlatformLocalNotification> copy(notification.Copy());
    RunLoop::Main().PerformOnNextTurn([copy]() { Deliver(copy.get()); });
}

void CancelLocalNotification(const PlatformLocalNotification& notification)
{
    s_Scheduled.erase(std::remove_if(s_Scheduled.begin(), s_Scheduled.end(),
                                     [&](const PlatformRef<PlatformLocalNotification>& n) {
                                         // Matches by contents, because the list holds copies and
                                         // not the caller's object, and removes every equal entry.
                                         // The fire date counts too: a repeat that has moved on
                                         // matches only with its new date.
                                         return n->SameContents(notification);
                                     }),
                      s_Scheduled.end());
}

void CancelAllLocalNotifications()
{
    s_Scheduled.clear();
}

std::vector<PlatformLocalNotification*> ScheduledLocalNotifications()
{
    // The caller gets fresh copies that nothing here keeps hold of; changing them does not affect
    // the schedule.
    std::vector<PlatformLocalNotification*> copies;
    for (const auto& n : s_Scheduled)
        copies.push_back(n->Copy());
    return copies;
}

int DeliverDueLocalNotifications(double now)
{
    int delivered = 0;
    while (!s_Scheduled.empty() && s_Scheduled.front()->fireDate <= now)
    {
        PlatformRef<PlatformLocalNotification> due = s_Scheduled.front();
        // Removed before the delegate runs, so a callback may schedule or cancel freely; the loop
        // looks at the front afresh each time. One scheduled there with a date already due is
        // delivered in this same call.
        s_Scheduled.erase(s_Scheduled.begin());
        if (due->repeatInterval != 0)
        {
            // The repeat is a second copy, so the delivered notification keeps the date it fired
            // for. It is queued before delivery, which lets the delegate cancel it from its
            // callback.
            PlatformRef<PlatformLocalNotification> again(due->Copy());
            double next = 0;
            // Past occurrences that were missed collapse into this delivery.
            bool ok = NextRepeatFireDate(again->fireDate, again->repeatInterval, again->repeatCalendar,
                                         again->timeZone, &next);
            // For an hourly repeat due at 0 and now at 9000, next goes 3600, 7200, 10800: one
            // delivery, and the repeat waits at 10800. Ending beyond now also keeps the outer loop
            // from picking it up again.
            while (ok && next <= now)
                ok = NextRepeatFireDate(next, again->repeatInterval, again->repeatCalendar, again->timeZone, &next);
            if (ok)
            {
                again->fireDate = next;
                s_Scheduled.push_back(again);
                SortSchedule();
            }
            else
                SystemLog("local notification repeat %ld cannot be worked out: it fires once", due->repeatInterval);
        }
        Deliver(due.get());
        ++delivered;
    }
    return delivered;
}

const char* PlatformDefaultSoundName()
{
    return nullptr;
}

void RegisterForRemoteNotificationTypes(int types)
{
    std::string token;
    const char* configured = std::getenv("KORVA_REMOTE_NOTIFICATION_TOKEN");
    // An unset variable fails without a log line; one that is set but empty or malformed is logged
    // as well.
    const bool haveToken = configured && HexToBytes(configured, &token);
    if (configured && !haveToken)
        SystemLog("KORVA_REMOTE_NOTIFICATION_TOKEN is not hexadecimal: registration fails");
    // Takes effect at once, before the delegate hears of the result.
    s_EnabledRemoteTypes = haveToken ? types : 0;
    // The result and token are captured by value because this function has returned by then. The
    // delegate is looked up on that turn, so one installed in the meantime gets the call.
    RunLoop::Main().PerformOnNextTurn([haveToken, token]() {
        ApplicationDelegate* delegate = GetApplicationDelegate();
        if (!delegate)
            return;
        if (haveToken)
        {
            PlatformRef<PlatformData> data(new PlatformData(token));
            delegate->DidRegisterForRemoteNotifications(data.get());
        }
        else
        {
            PlatformRef<PlatformError> error(
                new PlatformError(3010, "remote notifications are not available on this device", "", false));
            delegate->DidFailToRegisterForRemoteNotifications(error.get());
        }
    });
}

void UnregisterForRemoteNotifications()
{
    // Does not withdraw a registration result already queued on the run loop; the delegate still
    // receives it.
    s_EnabledRemoteTypes = 0;
}

int EnabledRemoteNotificationTypes()
{
    return s_EnabledRemoteTypes;
}
