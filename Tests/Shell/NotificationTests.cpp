/*
 * Checks how remote payloads are parsed, how the notification store keeps its contents, how
 * repeats step through calendars, and how local and remote events reach the application delegate.
 * The parsing and repeat tests work on values built in place. The store and delivery tests use
 * process-wide state, namely the shared store, the scheduled list, the installed delegate and the
 * main run loop, so they clear what they count before they begin. Delivery is observed through a
 * delegate that records what it is handed, and some of its calls arrive only after the run loop's
 * deferred calls have run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>

#include "Classes/NotificationStore.h"
#include "Platform/Application/Application.h"
#include "Platform/Application/RunLoop.h"
#include "Platform/Notifications/LocalNotifications.h"

namespace
{
// The alert goes in unchanged, so a caller can pass either a dictionary or a plain text. "aps" is
// the only top-level key, and a test that wants user info adds its own key beside it.
PlistValue Payload(const PlistValue& alert)
{
    PlistValue aps;
    aps.Set("alert", alert);
    aps.Set("badge", PlistValue::Integer(5, "q"));
    aps.Set("sound", PlistValue::String("bell.caf"));
    PlistValue payload;
    payload.Set("aps", aps);
    return payload;
}

// Seconds since 2001 of a UTC calendar time.
double ReferenceSeconds(int year, int month, int day, int hour)
{
    // Zeroing the struct leaves minutes and seconds at 0. Years count from 1900 and months from 0,
    // so January 2024 is stored as 124 and 0.
    std::tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    // timegm reads the fields as UTC, where mktime would apply the machine's own time zone and
    // shift the expected values.
    return double(timegm(&t)) - kReferenceDateSince1970;
}

// Copies texts and bytes out during each callback, so the checks don't depend on the platform
// objects outliving the call.
struct RecordingDelegate : ApplicationDelegate
{
    bool DidFinishLaunching(const LaunchOptions&) override { return true; }
    void DidReceiveLocalNotification(PlatformObject* n) override
    {
        // The body is read without a check, so a notification delivered to this delegate must have
        // one set.
        received.push_back(*static_cast<PlatformLocalNotification*>(n)->alertBody);
    }
    void DidRegisterForRemoteNotifications(PlatformObject* token) override
    {
        tokens.push_back(static_cast<PlatformData*>(token)->bytes);
    }
    void DidFailToRegisterForRemoteNotifications(PlatformObject* error) override
    {
        errors.push_back(static_cast<PlatformError*>(error)->Description());
    }
    std::vector<std::string> received, tokens, errors;
};
} // namespace

TEST(RemoteNotificationPayload, AlertBadgeSoundAndExtraKeys)
{
    PlistValue alert;
    alert.Set("body", PlistValue::String("Match found"));
    alert.Set("show-view", PlistValue::Bool(false));
    PlistValue payload = Payload(alert);
    payload.Set("match", PlistValue::Integer(12, "i"));
    RemoteNotificationRecord r = ParseRemoteNotification(payload);
    EXPECT_EQ("Match found", r.alertBody);
    EXPECT_FALSE(r.hasAction);
    EXPECT_EQ(5, r.applicationIconBadgeNumber);
    EXPECT_EQ("bell.caf", r.soundName);
    ASSERT_TRUE(r.userInfo);
    // The payload has two top-level keys, "aps" and "match", and only "match" is carried over.
    ASSERT_EQ(1u, r.userInfo->entries.size());
    EXPECT_EQ(12, r.userInfo->Find("match")->integer);

    // A plain alert text keeps the action; only "aps" gives no user info.
    RemoteNotificationRecord plain = ParseRemoteNotification(Payload(PlistValue::String("Hello")));
    EXPECT_EQ("Hello", plain.alertBody);
    EXPECT_TRUE(plain.hasAction);
    EXPECT_FALSE(plain.userInfo);
}

// A badge given as a real is cut towards zero; values that are not numbers
// give 0 and values past the 32-bit range its nearest end.
TEST(RemoteNotificationPayload, BadgeNumbersStayWithinTheBadgeRange)
{
    struct Case
    {
        PlistValue badge;
        int expected;
    };
    // In C++, converting a NaN or an out-of-range real to an integer is undefined, so these inputs
    // must be settled before any cast. For example, 3e9 exceeds 2147483647 and becomes INT32_MAX.
    // The int64_t casts come before the shifts because 1 << 40 does not fit a 32-bit int.
    const Case cases[] = {
        {PlistValue::Real(7.9, "d"), 7},
        {PlistValue::Real(-2.5, "f"), -2},
        {PlistValue::Real(NAN, "d"), 0},
        {PlistValue::Real(INFINITY, "d"), INT32_MAX},
        {PlistValue::Real(-INFINITY, "d"), INT32_MIN},
        {PlistValue::Real(1e30, "d"), INT32_MAX},
        {PlistValue::Real(3e9, "d"), INT32_MAX},
        {PlistValue::Real(-3e9, "f"), INT32_MIN},
        {PlistValue::Integer(int64_t(1) << 40, "q"), INT32_MAX},
        {PlistValue::Integer(-(int64_t(1) << 40), "q"), INT32_MIN},
        {PlistValue::Integer(INT32_MAX, "i"), INT32_MAX},
        {PlistValue::String("9"), 0},
    };
    for (const Case& c : cases)
    {
        PlistValue aps;
        aps.Set("badge", c.badge);
        PlistValue payload;
        payload.Set("aps", aps);
        EXPECT_EQ(c.expected, ParseRemoteNotification(payload).applicationIconBadgeNumber)
            << c.badge.real << " " << c.badge.integer;
    }
    // The 64-bit conversion clamps in the same way: 1e300 is far beyond the largest int64_t, about
    // 9.2e18.
    EXPECT_EQ(std::numeric_limits<int64_t>::max(), PlistValue::Real(1e300).AsInteger());
    EXPECT_EQ(std::numeric_limits<int64_t>::min(), PlistValue::Real(-1e300).AsInteger());
}

TEST(NotificationStore, CopiesWhatItKeepsAndNamesMissingErrors)
{
    NotificationStore& store = NotificationStore::Get();
    store.ClearLocal();
    PlatformRef<PlatformLocalNotification> n(new PlatformLocalNotification);
    n->alertBody = std::string("first");
    store.AddLocal(n.get());
    // Changing the caller's object after adding it shows that the store holds a copy, not a
    // reference to this one.
    n->alertBody = std::string("changed");
    ASSERT_EQ(1u, store.LocalCount());
    EXPECT_EQ("first", *store.Local(0).notification->alertBody);
    store.ClearLocal();
    EXPECT_EQ(0u, store.LocalCount());

    // An error with empty texts still has to yield a readable message.
    PlatformRef<PlatformError> bare(new PlatformError(1, "", "", false));
    store.SetRegistrationError(bare.get());
    EXPECT_EQ("unknown error", store.RegistrationError());
    PlatformRef<PlatformData> token(new PlatformData("\xAB\xCD"));
    store.SetDeviceToken(token.get());
    EXPECT_EQ("\xAB\xCD", *store.DeviceToken());
    store.ClearDeviceTokenAndError();
    EXPECT_FALSE(store.DeviceToken());
    EXPECT_EQ("", store.RegistrationError());
}

TEST(NotificationStore, RepeatCalendarTableFollowsTheSystemVersion)
{
    EXPECT_STREQ("NSHebrewCalendar", RepeatCalendarIdentifier(3, false));
    EXPECT_STREQ("NSISO8601Calendar", RepeatCalendarIdentifier(10, true));
    // Index 10 exists only when the flag is true, while 11 gives null even then.
    EXPECT_EQ(nullptr, RepeatCalendarIdentifier(10, false));
    EXPECT_EQ(nullptr, RepeatCalendarIdentifier(11, true));
    EXPECT_EQ(8, RepeatCalendarIndex("NSPersianCalendar", true));
    EXPECT_EQ(0, RepeatCalendarIndex("NSPersianCalendar", false));
    EXPECT_EQ(0, RepeatCalendarIndex("NSCopticCalendar", true));
}

TEST(LocalNotifications, RepeatsStepByTheCalendarsOwnRules)
{
    const std::optional<std::string> utc = std::string("UTC");
    double next = 0;
    // Gregorian: one month after 31 January is the last day of February.
    ASSERT_TRUE(NextRepeatFireDate(ReferenceSeconds(2024, 1, 31, 9), 8, std::string("NSGregorianCalendar"), utc, &next));
    EXPECT_DOUBLE_EQ(ReferenceSeconds(2024, 2, 29, 9), next);
    // Hebrew: 5784 is a leap year, so one month after 1 Shevat (11 January
    // 2024) is 1 Adar I (10 February), and the next is 1 Adar II (11 March).
    ASSERT_TRUE(NextRepeatFireDate(ReferenceSeconds(2024, 1, 11, 9), 8, std::string("NSHebrewCalendar"), utc, &next));
    EXPECT_DOUBLE_EQ(ReferenceSeconds(2024, 2, 10, 9), next);
    // Starts from the previous result, as a repeating notification does when it fires again.
    ASSERT_TRUE(NextRepeatFireDate(next, 8, std::string("NSHebrewCalendar"), utc, &next));
    EXPECT_DOUBLE_EQ(ReferenceSeconds(2024, 3, 11, 9), next);
    // A day in a zone with a daylight-saving change keeps the wall-clock hour.
    ASSERT_TRUE(NextRepeatFireDate(ReferenceSeconds(2024, 3, 30, 8), 16, std::nullopt, std::string("Europe/Berlin"),
                                   &next));
    // 08:00 UTC on 30 March is 09:00 in Berlin. The clocks go forward overnight, so 09:00 on the
    // 31st is 07:00 UTC, only 23 hours later.
    EXPECT_DOUBLE_EQ(ReferenceSeconds(2024, 3, 31, 7), next);
    EXPECT_FALSE(NextRepeatFireDate(0, 3, std::nullopt, utc, &next));
    EXPECT_FALSE(NextRepeatFireDate(0, 8, std::string("NSCopticCalendar"), utc, &next));
}

TEST(LocalNotifications, DueNotificationsReachTheDelegateAndRepeatsStay)
{
    RecordingDelegate delegate;
    // The recording delegate is a local of this test, so the earlier one is remembered here and
    // reinstalled at the end.
    ApplicationDelegate* previous = GetApplicationDelegate();
    SetApplicationDelegate(&delegate);
    CancelAllLocalNotifications();
    PlatformRef<PlatformLocalNotification> once(new PlatformLocalNotification);
    once->alertBody = std::string("once");
    once->fireDate = 100;
    PlatformRef<PlatformLocalNotification> daily(new PlatformLocalNotification);
    daily->alertBody = std::string("daily");
    // Scheduled second but due first, so the delivery order below shows sorting by fire date
    // rather than by insertion.
    daily->fireDate = 50;
    daily->repeatInterval = 16;
    daily->timeZone = std::string("UTC");
    ScheduleLocalNotification(*once.get());
    ScheduleLocalNotification(*daily.get());

    EXPECT_EQ(0, DeliverDueLocalNotifications(49));
    // A notification whose fire date equals the given time counts as due.
    EXPECT_EQ(2, DeliverDueLocalNotifications(100));
    EXPECT_EQ((std::vector<std::string>{"daily", "once"}), delegate.received);
    std::vector<PlatformLocalNotification*> left = ScheduledLocalNotifications();
    ASSERT_EQ(1u, left.size());
    // The repeat steps from its own fire date, 50, giving 86450. Stepping from the delivery time
    // of 100 would give 86500 and drift with each late delivery.
    EXPECT_EQ(50 + 86400, left[0]->fireDate);
    CancelLocalNotification(*left[0]);
    // The listed pointer carries a reference that the caller gives back, here only after the
    // cancel has used it.
    left[0]->Release();
    EXPECT_TRUE(ScheduledLocalNotifications().empty());

    PresentLocalNotificationNow(*once.get());
    // Presenting at once is still deferred: the count stays at 2 until the run loop makes its
    // deferred calls.
    EXPECT_EQ(2u, delegate.received.size());
    RunLoop::Main().RunDeferredCalls();
    EXPECT_EQ(3u, delegate.received.size());

    // Without a configured token, registration reports the missing service.
    unsetenv("KORVA_REMOTE_NOTIFICATION_TOKEN");
    RegisterForRemoteNotificationTypes(7);
    RunLoop::Main().RunDeferredCalls();
    EXPECT_EQ((std::vector<std::string>{"remote notifications are not available on this device"}), delegate.errors);
    // A failed registration leaves no types enabled, although 7 was asked for.
    EXPECT_EQ(0, EnabledRemoteNotificationTypes());
    setenv("KORVA_REMOTE_NOTIFICATION_TOKEN", "00ff10", 1);
    RegisterForRemoteNotificationTypes(7);
    RunLoop::Main().RunDeferredCalls();
    // The hex text is decoded to raw bytes. The explicit length of 3 is needed because a string
    // built from the literal alone would end at its leading zero byte.
    EXPECT_EQ((std::vector<std::string>{std::string("\x00\xff\x10", 3)}), delegate.tokens);
    EXPECT_EQ(7, EnabledRemoteNotificationTypes());
    unsetenv("KORVA_REMOTE_NOTIFICATION_TOKEN");
    SetApplicationDelegate(previous);
}
