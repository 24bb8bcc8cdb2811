#include <gtest/gtest.h>

#include "Classes/NotificationStore.h"
#include "Platform/Application/RunLoop.h"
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
