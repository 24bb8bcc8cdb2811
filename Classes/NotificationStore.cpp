#include "Classes/NotificationStore.h"

#include <algorithm>
#include <cstdint>

#include "Runtime/Core/Utilities/StartupShutdownTable.h"

namespace
{
const char* const kRepeatCalendars[kRepeatCalendarCount] = {
    "NSGregorianCalendar", "NSBuddhistCalendar",        "NSChineseCalendar", "NSHebrewCalendar",
    "NSIslamicCalendar",   "NSIslamicCivilCalendar",    "NSJapaneseCalendar", "NSRepublicOfChinaCalendar",
    "NSPersianCalendar",   "NSIndianCalendar",          "NSISO8601Calendar",
};
const int kCalendarsBefore40 = 7;

NotificationStore* s_NotificationStore = nullptr;

// The store's copies, records and texts are engine memory: they go with the
// engine's other process-wide state at shutdown, while the memory system
// that handed them out still takes them back (a static destroyed at the
// process exit would free them after it went down, and they would be lost).
void DestroyNotificationStore()
{
    delete s_NotificationStore;
    s_NotificationStore = nullptr;
}

struct NotificationStoreShutdown
{
    NotificationStoreShutdown() { RegisterStartupShutdownPair(nullptr, &DestroyNotificationStore, 0); }
} s_StoreShutdown;
} // namespace

RemoteNotificationRecord ParseRemoteNotification(const PlistValue& payload)
{
    RemoteNotificationRecord record;
    for (const auto& entry : payload.entries)
    {
        if (entry.first != "aps")
        {
            if (!record.userInfo)
                record.userInfo = PlistValue::Dictionary();
            record.userInfo->Set(entry.first, entry.second);
            continue;
        }
        const PlistValue& aps = entry.second;
        if (aps.kind != PlistValue::kDictionary)
            continue;
        if (const PlistValue* alert = aps.Find("alert"))
        {
            if (alert->kind == PlistValue::kDictionary)
            {
                const PlistValue* body = alert->Find("body");
                if (body && body->kind == PlistValue::kString)
                    record.alertBody = body->text;
                if (const PlistValue* show = alert->Find("show-view"))
                    record.hasAction = show->AsBool();
            }
            else if (alert->kind == PlistValue::kString)
                record.alertBody = alert->text;
        }
        if (const PlistValue* badge = aps.Find("badge"))
        {
            // The badge is a 32-bit number: larger payload values take the
            // nearest end of its range rather than wrapping.
            const int64_t value = badge->AsInteger();
            record.applicationIconBadgeNumber =
                int(std::min<int64_t>(std::max<int64_t>(value, INT32_MIN), INT32_MAX));
        }
        if (const PlistValue* sound = aps.Find("sound"))
            if (sound->kind == PlistValue::kString)
                record.soundName = sound->text;
    }
    return record;
}

NotificationStore& NotificationStore::Get()
{
    // Made at the first use (a later use after the shutdown makes a new, empty
    // one).
    if (!s_NotificationStore)
        s_NotificationStore = new NotificationStore;
    return *s_NotificationStore;
}

void NotificationStore::AddLocal(const PlatformLocalNotification* notification)
{
    m_Local.emplace_back(new LocalNotificationHandle(notification));
}

void NotificationStore::AddRemote(const PlatformObject* payload)
{
    PlistValue copy;
    if (!payload)
        return;
    if (payload->GetKind() == PlatformObject::kKindPropertyList)
        copy = static_cast<const PlatformPropertyList*>(payload)->value;
    else if (payload->GetKind() == PlatformObject::kKindDictionary)
        for (const auto& kv : static_cast<const PlatformDictionary*>(payload)->values)
            copy.Set(kv.first, PlistValue::String(kv.second));
    else
        return;
    m_Remote.emplace_back(new RemoteNotificationRecord(ParseRemoteNotification(copy)));
}

void NotificationStore::SetDeviceToken(const PlatformData* data)
{
    m_DeviceToken.reset();
    if (data)
        m_DeviceToken = data->bytes;
}

void NotificationStore::SetRegistrationError(const PlatformError* error)
{
    m_RegistrationError = error && !error->Description().empty() ? error->Description() : "unknown error";
}

void NotificationStore::ClearDeviceTokenAndError()
{
    m_DeviceToken.reset();
    m_RegistrationError.clear();
}

const char* RepeatCalendarIdentifier(int index, bool atLeast40)
{
    if (index < 0 || index >= (atLeast40 ? kRepeatCalendarCount : kCalendarsBefore40))
        return nullptr;
    return kRepeatCalendars[index];
}

int RepeatCalendarIndex(const std::string& identifier, bool atLeast40)
{
    const int count = atLeast40 ? kRepeatCalendarCount : kCalendarsBefore40;
    for (int i = 0; i < count; ++i)
        if (identifier == kRepeatCalendars[i])
            return i;
    return 0;
}
