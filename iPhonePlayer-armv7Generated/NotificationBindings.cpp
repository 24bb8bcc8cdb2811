// The native halves of the managed LocalNotification, RemoteNotification and
// NotificationServices, over the shell's notification store and the
// platform's schedule. The managed objects' first field holds the native
// handle or record; user info is converted between property lists and
// hashtables, array lists, strings, boxed numbers and date-times.

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include <cstdio>
#include <cstring>

#include "Classes/DeviceQueries.h"
#include "Classes/LiveHandles.h"
#include "Classes/NotificationStore.h"
#include "Classes/OSVersion.h"
#include "Classes/UnhandledExceptionExit.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
const char kInvalidType[] = "Invalid key/value type.";
// Ticks of 2001-01-01 00:00, the platform's reference date.
const int64_t kReferenceDateTicks = 631139040000000000LL;

// The managed objects' first field: the address of their native cell or
// record. Scripts can write that field, so its value is only looked up among
// the cells and records made here and not yet freed.
void*& NativeField(ScriptingObjectPtr self)
{
    return *(void**)((char*)RequireNonNull(self) + g_ScriptingLayout.objectHeaderSize);
}

LiveHandles<LocalNotificationHandle>& LocalCells()
{
    static LiveHandles<LocalNotificationHandle> cells;
    return cells;
}

LiveHandles<RemoteNotificationRecord>& RemoteRecords()
{
    static LiveHandles<RemoteNotificationRecord> records;
    return records;
}

PlatformLocalNotification* Notification(ScriptingObjectPtr self)
{
    LocalNotificationHandle* handle = LocalCells().Find(NativeField(self));
    return handle ? handle->notification : nullptr;
}

// The table's later calendars exist from system 4.0 on.
bool SystemHasAllCalendars()
{
    return CompareVersionStrings(QuerySystemVersion().c_str(), "4.0") >= 0;
}

// Keeps a managed object alive and findable while conversions run managed
// code (which can collect and move it); freed however the scope ends.
class HeldObject
{
public:
    explicit HeldObject(MonoObject* object) : m_Handle(mono_gchandle_new(object, false)) {}
    ~HeldObject() { mono_gchandle_free(m_Handle); }
    HeldObject(const HeldObject&) = delete;
    HeldObject& operator=(const HeldObject&) = delete;
    MonoObject* get() const { return mono_gchandle_get_target(m_Handle); }

private:
    uint32_t m_Handle;
};

MonoClass* CorlibClass(const char* ns, const char* name)
{
    return mono_class_from_name(mono_get_corlib(), ns, name);
}

// Runs a method on an object; a managed exception is raised again.
MonoObject* Call(MonoObject* target, MonoClass* klass, const char* name, int params, void** args)
{
    MonoMethod* method = mono_class_get_method_from_name(klass, name, params);
    if (!method)
        RaiseKorvaException("%s", kInvalidType);
    MonoMethod* virt = mono_object_get_virtual_method(target, method);
    MonoObject* exception = nullptr;
    // Methods of value types run on the unboxed value.
    void* self = mono_class_is_valuetype(mono_object_get_class(target)) ? mono_object_unbox(target) : (void*)target;
    MonoObject* result = mono_runtime_invoke(virt ? virt : method, self, args, &exception);
    if (exception)
        RaiseScriptingException((ScriptingExceptionPtr)exception);
    return result;
}

MonoObject* NewObject(MonoClass* klass)
{
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    mono_runtime_object_init(object);
    return object;
}

template <typename T> MonoObject* Box(MonoClass* klass, T value)
{
    return mono_value_box(mono_domain_get(), klass, &value);
}

MonoObject* ToManaged(const PlistValue& value)
{
    switch (value.kind)
    {
    case PlistValue::kDictionary:
    {
        MonoClass* klass = CorlibClass("System.Collections", "Hashtable");
        HeldObject table(NewObject(klass));
        for (const auto& entry : value.entries)
        {
            MonoObject* converted = ToManaged(entry.second);
            if (!converted)
                continue;
            void* args[2] = {CreateScriptingStringFromStd(entry.first), converted};
            Call(table.get(), klass, "Add", 2, args);
        }
        return table.get();
    }
    case PlistValue::kArray:
    case PlistValue::kData:
    {
        MonoClass* klass = CorlibClass("System.Collections", "ArrayList");
        HeldObject list(NewObject(klass));
        if (value.kind == PlistValue::kData)
            for (unsigned char byte : value.text)
            {
                void* args[1] = {Box(mono_get_byte_class(), byte)};
                Call(list.get(), klass, "Add", 1, args);
            }
        else
            for (const PlistValue& item : value.items)
            {
                MonoObject* converted = ToManaged(item);
                if (!converted)
                    continue;
                void* args[1] = {converted};
                Call(list.get(), klass, "Add", 1, args);
            }
        return list.get();
    }
    case PlistValue::kString:
        return (MonoObject*)CreateScriptingStringFromStd(value.text);
    case PlistValue::kDate:
    {
        // A date-time's unspecified-kind value is its ticks.
        const int64_t ticks = int64_t(value.real * 10000000.0) + kReferenceDateTicks;
        return Box(CorlibClass("System", "DateTime"), ticks);
    }
    case PlistValue::kNumber:
        if (value.typeCode == "c")
            return Box<MonoBoolean>(mono_get_boolean_class(), value.AsBool());
        if (value.typeCode == "d")
            return Box(mono_get_double_class(), value.real);
        if (value.typeCode == "f")
            return Box(mono_get_single_class(), float(value.real));
        if (value.typeCode == "i")
            return Box(mono_get_int32_class(), int32_t(value.integer));
        if (value.typeCode == "q")
            return Box(mono_get_int64_class(), int64_t(value.integer));
        return nullptr;
    }
    RaiseKorvaException("%s", kInvalidType);
}

bool IsInstance(MonoObject* object, MonoClass* klass)
{
    return klass && mono_object_isinst(object, klass) != nullptr;
}

// Script user info nested deeper than this is refused like an unsupported
// value, so a dictionary or list that holds itself ends in an exception
// instead of exhausting the stack.
const int kMaxUserInfoDepth = 32;

// False for null (the entry is skipped).
bool FromManaged(MonoObject* object, PlistValue* out, int depth = 1)
{
    if (!object)
        return false;
    if (depth > kMaxUserInfoDepth)
        RaiseKorvaException("%s", kInvalidType);
    MonoClass* klass = mono_object_get_class(object);
    MonoClass* dictionaryClass = CorlibClass("System.Collections", "IDictionary");
    MonoClass* listClass = CorlibClass("System.Collections", "IList");
    if (IsInstance(object, dictionaryClass))
    {
        *out = PlistValue::Dictionary();
        HeldObject held(object);
        HeldObject enumerator(Call(object, dictionaryClass, "GetEnumerator", 0, nullptr));
        MonoClass* enumClass = CorlibClass("System.Collections", "IDictionaryEnumerator");
        MonoClass* iterClass = CorlibClass("System.Collections", "IEnumerator");
        for (;;)
        {
            MonoObject* more = Call(enumerator.get(), iterClass, "MoveNext", 0, nullptr);
            if (!*(MonoBoolean*)mono_object_unbox(more))
                break;
            MonoObject* key = Call(enumerator.get(), enumClass, "get_Key", 0, nullptr);
            if (!key || mono_object_get_class(key) != mono_get_string_class())
                RaiseKorvaException("%s", kInvalidType);
            const std::string name = ScriptingStringToStdString((ScriptingStringPtr)key);
            MonoObject* item = Call(enumerator.get(), enumClass, "get_Value", 0, nullptr);
            PlistValue converted;
            if (FromManaged(item, &converted, depth + 1))
                out->Set(name, std::move(converted));
        }
        return true;
    }
    if (IsInstance(object, listClass))
    {
        MonoClass* collectionClass = CorlibClass("System.Collections", "ICollection");
        HeldObject held(object);
        const int count = *(int*)mono_object_unbox(Call(object, collectionClass, "get_Count", 0, nullptr));
        std::vector<PlistValue> items;
        bool bytes = false;
        for (int i = 0; i < count; ++i)
        {
            void* args[1] = {&i};
            MonoObject* item = Call(held.get(), listClass, "get_Item", 1, args);
            const bool isByte = item && mono_object_get_class(item) == mono_get_byte_class();
            if (i == 0)
                bytes = isByte;
            if (bytes)
            {
                if (!isByte)
                    RaiseKorvaException("%s", kInvalidType);
                items.push_back(PlistValue::Integer(*(uint8_t*)mono_object_unbox(item), "C"));
                continue;
            }
            PlistValue converted;
            if (FromManaged(item, &converted, depth + 1))
                items.push_back(std::move(converted));
        }
        if (bytes)
        {
            std::string data;
            for (const PlistValue& b : items)
                data.push_back(char(b.integer));
            *out = PlistValue::Data(std::move(data));
        }
        else
        {
            *out = PlistValue::Array();
            out->items = std::move(items);
        }
        return true;
    }
    if (klass == mono_get_string_class())
    {
        *out = PlistValue::String(ScriptingStringToStdString((ScriptingStringPtr)object));
        return true;
    }
    if (klass == CorlibClass("System", "DateTime"))
    {
        MonoObject* universal = Call(object, klass, "ToUniversalTime", 0, nullptr);
        const int64_t ticks = *(int64_t*)mono_object_unbox(Call(universal, klass, "get_Ticks", 0, nullptr));
        *out = PlistValue::Date(double(ticks - kReferenceDateTicks) / 10000000.0);
        return true;
    }
    void* raw = mono_object_unbox(object);
    if (klass == mono_get_int32_class())
        *out = PlistValue::Integer(*(int32_t*)raw, "i");
    else if (klass == mono_get_int64_class())
        *out = PlistValue::Integer(int32_t(uint32_t(*(int64_t*)raw)), "i");
    else if (klass == mono_get_single_class())
        *out = PlistValue::Real(*(float*)raw, "f");
    else if (klass == mono_get_double_class())
        *out = PlistValue::Real(*(double*)raw, "d");
    else if (klass == mono_get_boolean_class())
        *out = PlistValue::Bool(*(MonoBoolean*)raw != 0);
    else
        RaiseKorvaException("%s", kInvalidType);
    return true;
}

ScriptingStringPtr OptionalText(const std::optional<std::string>& text)
{
    return text ? CreateScriptingStringFromStd(*text) : nullptr;
}

std::optional<std::string> TextArgument(ScriptingStringPtr text)
{
    if (!text)
        return std::nullopt;
    return ScriptingStringToStdString(text);
}

ScriptingObjectPtr WrapLocal(const PlatformLocalNotification* source)
{
    MonoClass* klass = (MonoClass*)GetMonoManager().GetEngineClass("LocalNotification");
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    NativeField((ScriptingObjectPtr)object) = LocalCells().Add(new LocalNotificationHandle(source));
    return (ScriptingObjectPtr)object;
}

// LocalNotification.

void LocalNotification_InitWrapper(ScriptingObjectPtr self)
{
    LocalNotificationHandle* handle = new LocalNotificationHandle;
    handle->notification = new PlatformLocalNotification;
    NativeField(self) = LocalCells().Add(handle);
}

void LocalNotification_Destroy(ScriptingObjectPtr self)
{
    void*& field = NativeField(self);
    delete LocalCells().Take(field);
    field = nullptr;
}

double LocalNotification_GetFireDate(ScriptingObjectPtr self)
{
    PlatformLocalNotification* n = Notification(self);
    return n ? n->fireDate : 0;
}

void LocalNotification_SetFireDate(ScriptingObjectPtr self, double seconds)
{
    if (PlatformLocalNotification* n = Notification(self))
        n->fireDate = seconds;
}

#define KORVA_NOTIFICATION_TEXT(field)                                                                                 \
    ScriptingStringPtr LocalNotification_get_##field(ScriptingObjectPtr self)                                          \
    {                                                                                                                  \
        PlatformLocalNotification* n = Notification(self);                                                             \
        return n ? OptionalText(n->field) : nullptr;                                                                   \
    }                                                                                                                  \
    void LocalNotification_set_##field(ScriptingObjectPtr self, ScriptingStringPtr value)                              \
    {                                                                                                                  \
        if (PlatformLocalNotification* n = Notification(self))                                                         \
            n->field = TextArgument(value);                                                                            \
    }
KORVA_NOTIFICATION_TEXT(timeZone)
KORVA_NOTIFICATION_TEXT(alertBody)
KORVA_NOTIFICATION_TEXT(alertAction)
KORVA_NOTIFICATION_TEXT(alertLaunchImage)
KORVA_NOTIFICATION_TEXT(soundName)
#undef KORVA_NOTIFICATION_TEXT

int LocalNotification_get_repeatInterval(ScriptingObjectPtr self)
{
    PlatformLocalNotification* n = Notification(self);
    return n ? int(n->repeatInterval) : 0;
}

void LocalNotification_set_repeatInterval(ScriptingObjectPtr self, int value)
{
    if (PlatformLocalNotification* n = Notification(self))
        n->repeatInterval = value;
}

int LocalNotification_get_repeatCalendar(ScriptingObjectPtr self)
{
    PlatformLocalNotification* n = Notification(self);
    const std::string identifier =
        n && n->repeatCalendar ? *n->repeatCalendar : std::string(PlatformCurrentCalendarIdentifier());
    return RepeatCalendarIndex(identifier, SystemHasAllCalendars());
}

void LocalNotification_set_repeatCalendar(ScriptingObjectPtr self, int index)
{
    PlatformLocalNotification* n = Notification(self);
    if (!n || index < 0 || index >= kRepeatCalendarCount)
        return;
    const char* identifier = RepeatCalendarIdentifier(index, SystemHasAllCalendars());
    if (identifier && PlatformCalendarExists(identifier))
        n->repeatCalendar = std::string(identifier);
}

MonoBoolean LocalNotification_get_hasAction(ScriptingObjectPtr self)
{
    PlatformLocalNotification* n = Notification(self);
    return n && n->hasAction;
}

void LocalNotification_set_hasAction(ScriptingObjectPtr self, MonoBoolean value)
{
    if (PlatformLocalNotification* n = Notification(self))
        n->hasAction = value != 0;
}

int LocalNotification_get_applicationIconBadgeNumber(ScriptingObjectPtr self)
{
    PlatformLocalNotification* n = Notification(self);
    return n ? n->applicationIconBadgeNumber : 0;
}

void LocalNotification_set_applicationIconBadgeNumber(ScriptingObjectPtr self, int value)
{
    if (PlatformLocalNotification* n = Notification(self))
        n->applicationIconBadgeNumber = value;
}

ScriptingStringPtr LocalNotification_get_defaultSoundName()
{
    const char* name = PlatformDefaultSoundName();
    return name ? CreateScriptingStringFromCString(name) : nullptr;
}

ScriptingObjectPtr LocalNotification_get_userInfo(ScriptingObjectPtr self)
{
    PlatformLocalNotification* n = Notification(self);
    if (!n)
        return nullptr;
    return (ScriptingObjectPtr)ToManaged(n->userInfo ? *n->userInfo : PlistValue::Dictionary());
}

void LocalNotification_set_userInfo(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    PlatformLocalNotification* n = Notification(self);
    if (!n)
        return;
    if (!value)
    {
        n->userInfo.reset();
        return;
    }
    PlistValue converted;
    if (FromManaged((MonoObject*)value, &converted) && converted.kind == PlistValue::kDictionary)
        n->userInfo = std::move(converted);
    else
        RaiseKorvaException("%s", kInvalidType);
}

// RemoteNotification.

// A remote payload comes from outside the device: its user info becomes
// managed objects only while it stays within these bounds, so a hostile
// payload cannot exhaust the stack or the managed heap.
const int kMaxPayloadDepth = 32;
const size_t kMaxPayloadValues = 4096;
const size_t kMaxPayloadBytes = 64 * 1024;

bool WithinPayloadLimits(const PlistValue& value, int depth, size_t* values, size_t* bytes)
{
    if (depth > kMaxPayloadDepth || ++*values > kMaxPayloadValues)
        return false;
    *bytes += value.text.size();
    for (const auto& entry : value.entries)
    {
        *bytes += entry.first.size();
        if (!WithinPayloadLimits(entry.second, depth + 1, values, bytes))
            return false;
    }
    for (const PlistValue& item : value.items)
        if (!WithinPayloadLimits(item, depth + 1, values, bytes))
            return false;
    return *bytes <= kMaxPayloadBytes;
}

const RemoteNotificationRecord& Record(ScriptingObjectPtr self)
{
    RemoteNotificationRecord* record = RemoteRecords().Find(NativeField(self));
    if (!record)
        RaiseNullReferenceException("%s", "(null)");
    return *record;
}

ScriptingStringPtr RemoteNotification_get_alertBody(ScriptingObjectPtr self)
{
    return CreateScriptingStringFromStd(Record(self).alertBody);
}

MonoBoolean RemoteNotification_get_hasAction(ScriptingObjectPtr self)
{
    return Record(self).hasAction;
}

int RemoteNotification_get_applicationIconBadgeNumber(ScriptingObjectPtr self)
{
    return Record(self).applicationIconBadgeNumber;
}

ScriptingStringPtr RemoteNotification_get_soundName(ScriptingObjectPtr self)
{
    return CreateScriptingStringFromStd(Record(self).soundName);
}

ScriptingObjectPtr RemoteNotification_get_userInfo(ScriptingObjectPtr self)
{
    const RemoteNotificationRecord& record = Record(self);
    size_t values = 0, bytes = 0;
    if (record.userInfo && !WithinPayloadLimits(*record.userInfo, 1, &values, &bytes))
    {
        char message[256];
        std::snprintf(message, sizeof(message),
                      "A remote notification's user info is refused: it is nested deeper than %d levels, holds more "
                      "than %zu values or more than %zu bytes.",
                      kMaxPayloadDepth, kMaxPayloadValues, kMaxPayloadBytes);
        ErrorString(message);
        return (ScriptingObjectPtr)ToManaged(PlistValue::Dictionary());
    }
    return (ScriptingObjectPtr)ToManaged(record.userInfo ? *record.userInfo : PlistValue::Dictionary());
}

void RemoteNotification_Destroy(ScriptingObjectPtr self)
{
    void*& field = NativeField(self);
    delete RemoteRecords().Take(field);
    field = nullptr;
}

// NotificationServices.

int NotificationServices_get_localNotificationCount()
{
    return int(NotificationStore::Get().LocalCount());
}

int NotificationServices_get_remoteNotificationCount()
{
    return int(NotificationStore::Get().RemoteCount());
}

ScriptingObjectPtr NotificationServices_GetLocalNotification(int index)
{
    NotificationStore& store = NotificationStore::Get();
    if (index < 0 || size_t(index) >= store.LocalCount())
        RaiseKorvaException("Index out of bounds.");
    return WrapLocal(store.Local(size_t(index)).notification);
}

ScriptingObjectPtr NotificationServices_GetRemoteNotification(int index)
{
    NotificationStore& store = NotificationStore::Get();
    if (index < 0 || size_t(index) >= store.RemoteCount())
        RaiseKorvaException("Index out of bounds.");
    MonoClass* klass = (MonoClass*)GetMonoManager().GetEngineClass("RemoteNotification");
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    NativeField((ScriptingObjectPtr)object) = RemoteRecords().Add(new RemoteNotificationRecord(store.Remote(size_t(index))));
    return (ScriptingObjectPtr)object;
}

void NotificationServices_ClearLocalNotifications()
{
    NotificationStore::Get().ClearLocal();
}

void NotificationServices_ClearRemoteNotifications()
{
    NotificationStore::Get().ClearRemote();
}

void NotificationServices_ScheduleLocalNotification(ScriptingObjectPtr notification)
{
    if (PlatformLocalNotification* n = Notification(notification))
        ScheduleLocalNotification(*n);
}

void NotificationServices_PresentLocalNotificationNow(ScriptingObjectPtr notification)
{
    if (PlatformLocalNotification* n = Notification(notification))
        PresentLocalNotificationNow(*n);
}

void NotificationServices_CancelLocalNotification(ScriptingObjectPtr notification)
{
    if (PlatformLocalNotification* n = Notification(notification))
        CancelLocalNotification(*n);
}

void NotificationServices_CancelAllLocalNotifications()
{
    CancelAllLocalNotifications();
}

ScriptingArrayPtr NotificationServices_get_scheduledLocalNotifications()
{
    std::vector<PlatformLocalNotification*> scheduled = ScheduledLocalNotifications();
    MonoClass* klass = (MonoClass*)GetMonoManager().GetEngineClass("LocalNotification");
    ScriptingArrayPtr array = CreateScriptingArray((ScriptingClassPtr)klass, scheduled.size());
    HeldObject held((MonoObject*)array);
    for (size_t i = 0; i < scheduled.size(); ++i)
    {
        ScriptingObjectPtr wrapper = WrapLocal(scheduled[i]);
        scheduled[i]->Release();
        SetScriptingArrayElementObject((ScriptingArrayPtr)held.get(), i, wrapper);
    }
    return (ScriptingArrayPtr)held.get();
}

void NotificationServices_RegisterForRemoteNotificationTypes(int types)
{
    NotificationStore::Get().ClearDeviceTokenAndError();
    RegisterForRemoteNotificationTypes(types);
}

void NotificationServices_UnregisterForRemoteNotifications()
{
    NotificationStore::Get().ClearDeviceTokenAndError();
    UnregisterForRemoteNotifications();
}

int NotificationServices_get_enabledRemoteNotificationTypes()
{
    return EnabledRemoteNotificationTypes();
}

ScriptingArrayPtr NotificationServices_get_deviceToken()
{
    const std::optional<std::string>& token = NotificationStore::Get().DeviceToken();
    if (!token)
        return nullptr;
    ScriptingArrayPtr array = CreateScriptingArray(GetMonoManager().GetCommonClasses().byteClass, token->size());
    if (!token->empty())
        std::memcpy(ScriptingArrayElementAddress(array, 0, 1), token->data(), token->size());
    return array;
}

ScriptingStringPtr NotificationServices_get_registrationError()
{
    const std::string& error = NotificationStore::Get().RegistrationError();
    return error.empty() ? nullptr : CreateScriptingStringFromStd(error);
}
} // namespace

// Ends the process for an exception that nothing caught on the main thread
// (the preferences saved first); other threads carry on with the runtime's
// own handling.
static void UnhandledExceptionHandler_HandleUnhandledException(ScriptingObjectPtr, ScriptingObjectPtr)
{
    EndProcessForUnhandledException();
}

#define KORVA_NOTIFICATION_CALL(klass, method) REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine." #klass "::" #method, klass##_##method)

void RegisterNotificationInternalCalls()
{
    KORVA_NOTIFICATION_CALL(LocalNotification, InitWrapper);
    KORVA_NOTIFICATION_CALL(LocalNotification, Destroy);
    KORVA_NOTIFICATION_CALL(LocalNotification, GetFireDate);
    KORVA_NOTIFICATION_CALL(LocalNotification, SetFireDate);
    KORVA_NOTIFICATION_CALL(LocalNotification, get_timeZone);
    KORVA_NOTIFICATION_CALL(LocalNotification, set_timeZone);
    KORVA_NOTIFICATION_CALL(LocalNotification, get_repeatInterval);
    KORVA_NOTIFICATION_CALL(LocalNotification, set_repeatInterval);
    KORVA_NOTIFICATION_CALL(LocalNotification, get_repeatCalendar);
    KORVA_NOTIFICATION_CALL(LocalNotification, set_repeatCalendar);
    KORVA_NOTIFICATION_CALL(LocalNotification, get_alertBody);
    KORVA_NOTIFICATION_CALL(LocalNotification, set_alertBody);
    KORVA_NOTIFICATION_CALL(LocalNotification, get_alertAction);
    KORVA_NOTIFICATION_CALL(LocalNotification, set_alertAction);
    KORVA_NOTIFICATION_CALL(LocalNotification, get_alertLaunchImage);
    KORVA_NOTIFICATION_CALL(LocalNotification, set_alertLaunchImage);
    KORVA_NOTIFICATION_CALL(LocalNotification, get_soundName);
    KORVA_NOTIFICATION_CALL(LocalNotification, set_soundName);
    KORVA_NOTIFICATION_CALL(LocalNotification, get_hasAction);
    KORVA_NOTIFICATION_CALL(LocalNotification, set_hasAction);
    KORVA_NOTIFICATION_CALL(LocalNotification, get_applicationIconBadgeNumber);
    KORVA_NOTIFICATION_CALL(LocalNotification, set_applicationIconBadgeNumber);
    KORVA_NOTIFICATION_CALL(LocalNotification, get_defaultSoundName);
    KORVA_NOTIFICATION_CALL(LocalNotification, get_userInfo);
    KORVA_NOTIFICATION_CALL(LocalNotification, set_userInfo);
    KORVA_NOTIFICATION_CALL(RemoteNotification, get_alertBody);
    KORVA_NOTIFICATION_CALL(RemoteNotification, get_hasAction);
    KORVA_NOTIFICATION_CALL(RemoteNotification, get_applicationIconBadgeNumber);
    KORVA_NOTIFICATION_CALL(RemoteNotification, get_soundName);
    KORVA_NOTIFICATION_CALL(RemoteNotification, get_userInfo);
    KORVA_NOTIFICATION_CALL(RemoteNotification, Destroy);
    KORVA_NOTIFICATION_CALL(NotificationServices, get_localNotificationCount);
    KORVA_NOTIFICATION_CALL(NotificationServices, get_remoteNotificationCount);
    KORVA_NOTIFICATION_CALL(NotificationServices, GetLocalNotification);
    KORVA_NOTIFICATION_CALL(NotificationServices, GetRemoteNotification);
    KORVA_NOTIFICATION_CALL(NotificationServices, ClearLocalNotifications);
    KORVA_NOTIFICATION_CALL(NotificationServices, ClearRemoteNotifications);
    KORVA_NOTIFICATION_CALL(NotificationServices, ScheduleLocalNotification);
    KORVA_NOTIFICATION_CALL(NotificationServices, PresentLocalNotificationNow);
    KORVA_NOTIFICATION_CALL(NotificationServices, CancelLocalNotification);
    KORVA_NOTIFICATION_CALL(NotificationServices, CancelAllLocalNotifications);
    KORVA_NOTIFICATION_CALL(NotificationServices, get_scheduledLocalNotifications);
    KORVA_NOTIFICATION_CALL(NotificationServices, RegisterForRemoteNotificationTypes);
    KORVA_NOTIFICATION_CALL(NotificationServices, UnregisterForRemoteNotifications);
    KORVA_NOTIFICATION_CALL(NotificationServices, get_enabledRemoteNotificationTypes);
    KORVA_NOTIFICATION_CALL(NotificationServices, get_deviceToken);
    KORVA_NOTIFICATION_CALL(NotificationServices, get_registrationError);
    KORVA_NOTIFICATION_CALL(UnhandledExceptionHandler, HandleUnhandledException);
}
