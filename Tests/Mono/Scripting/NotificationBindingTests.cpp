#include <gtest/gtest.h>

#include "Classes/NotificationStore.h"
#include "Platform/Application/RunLoop.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"

using namespace ScriptComponentFixture;

// User info keeps its kinds through the platform's property list: numbers by
// type (a long keeps only its low 32 bits), dates by ticks from 2001, a byte
// list as data that reads back as a list of boxed bytes; nulls are skipped.
TEST(NotificationBindings, UserInfoConvertsBothWays)
{
        EXPECT_EQ("hej|Int327|2|0.5|True|631139904000000000|3Byte255|2a3",
                  CallStaticString("NotificationProbes", "UserInfoRoundTrip"));
        EXPECT_EQ("Invalid key/value type.", CallStaticString("NotificationProbes", "MixedByteListIsRefused"));
}

// A dictionary that holds itself is refused like an unsupported value
// instead of overflowing the stack, and the previous user info stays.
TEST(NotificationBindings, SelfHoldingUserInfoIsRefusedAndThePreviousOneStays)
{
        EXPECT_EQ("Invalid key/value type.|Invalid key/value type.|1:3",
                  CallStaticString("NotificationProbes", "SelfHoldingUserInfoIsRefused"));
}

TEST(NotificationBindings, PropertiesScheduleCancelAndErrors)
{
        EXPECT_EQ("True|True|GregorianCalendar|Dinner|HebrewCalendar|Day|2030-05-01 12:00|True|True",
                  CallStaticString("NotificationProbes", "PropertiesAndCalendar"));
        EXPECT_EQ("1later|0|(null)|Index out of bounds.", CallStaticString("NotificationProbes", "ScheduleAndCancel"));
}

TEST(NotificationBindings, ScriptsReadWhatTheDelegateReceived)
{
        NotificationStore& store = NotificationStore::Get();
        store.ClearLocal();
        store.ClearRemote();
        PlatformRef<PlatformLocalNotification> local(new PlatformLocalNotification);
        local->alertBody = std::string("arrived");
        store.AddLocal(local.get());
        PlistValue aps;
        aps.Set("alert", PlistValue::String("Your turn"));
        aps.Set("badge", PlistValue::Integer(3, "i"));
        aps.Set("sound", PlistValue::String("chime"));
        PlistValue payload;
        payload.Set("aps", aps);
        payload.Set("game", PlistValue::String("42"));
        PlatformRef<PlatformPropertyList> remote(new PlatformPropertyList(payload));
        store.AddRemote(remote.get());
        EXPECT_EQ("1:arrived|Your turn:True:3:chime:1:42|00", CallStaticString("NotificationProbes", "Received"));
}

TEST(NotificationBindings, RegistrationClearsTheLastAnswerUntilThePlatformReplies)
{
        NotificationStore::Get().SetDeviceToken(nullptr);
        PlatformRef<PlatformData> old(new PlatformData("\x01"));
        NotificationStore::Get().SetDeviceToken(old.get());
        EXPECT_EQ("True|True", CallStaticString("NotificationProbes", "Registration"));
}

namespace
{
std::vector<std::string> s_Errors;
void ObserveErrors(const char* text, int, const char*, int, int mode, int, int)
{
    if (mode == kLogModeError)
        s_Errors.push_back(text ? text : "");
}

PlistValue NestedPayload(int depth)
{
    PlistValue value = PlistValue::String("leaf");
    for (int i = 0; i < depth; ++i)
    {
        PlistValue outer;
        outer.Set("next", value);
        value = outer;
    }
    PlistValue aps;
    aps.Set("alert", PlistValue::String("deep"));
    PlistValue payload;
    payload.Set("aps", aps);
    payload.Set("game", value);
    return payload;
}
} // namespace

// A pushed payload is outside input: user info nested beyond the bound is
// refused with an error line (scripts see an empty table, the alert stays);
// one within the bound converts as usual.
TEST(NotificationBindings, RemoteUserInfoBeyondTheBoundsIsRefusedWithALogLine)
{
    NotificationStore& store = NotificationStore::Get();
    store.ClearRemote();
    s_Errors.clear();
    SetLogEntryObserver(&ObserveErrors);
    PlatformRef<PlatformPropertyList> deep(new PlatformPropertyList(NestedPayload(200)));
    store.AddRemote(deep.get());
    EXPECT_EQ("0:deep", CallStaticString("NotificationProbes", "FirstRemoteUserInfo"));
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_NE(std::string::npos, s_Errors[0].find("remote notification's user info is refused"));

    s_Errors.clear();
    PlatformRef<PlatformPropertyList> shallow(new PlatformPropertyList(NestedPayload(20)));
    store.AddRemote(shallow.get());
    EXPECT_EQ("1:deep", CallStaticString("NotificationProbes", "FirstRemoteUserInfo"));
    EXPECT_TRUE(s_Errors.empty());
    SetLogEntryObserver(nullptr);
}

// Notification handles live in script-writable fields: only cells this
// process made and has not freed are used, so a forged or stale address
// reads as an empty holder.
TEST(NotificationBindings, ForgedAndStaleHandlesAnswerLikeAnEmptyHolder)
{
    EXPECT_EQ("True|real|True", CallStaticString("NotificationProbes", "ForgedAndDestroyedHandles"));
}
