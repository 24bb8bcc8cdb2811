// The native halves of the managed Event: script-owned input event records,
// their fields, and the master event that the GUI pass makes current before
// every event.

#include <mono/metadata/object.h>

#include <cstring>

#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingMethodHandle.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/Utilities/InputEventRecord.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"
#include "iPhonePlayer-armv7Generated/ScriptOwnedRecords.h"

namespace
{
// Shared by the instance calls below and keyed by the managed Event object: the init calls put a
// record in with Adopt, the accessors look it up, and cleanup takes it out.
ScriptOwnedRecords<InputEventRecord> s_Events;

// The accessors get their record through here, so none of them needs a null test of its own. The
// raise must not come back, because the return after it dereferences the pointer.
InputEventRecord& SelfEvent(ScriptingObjectPtr self)
{
    InputEventRecord* record = s_Events.Find(self);
    if (!record)
        RaiseNullReferenceException("%s", "");
    return *record;
}

void Event_Init(ScriptingObjectPtr self)
{
    s_Events.Adopt(RequireNonNull(self), new InputEventRecord);
}

// Runs on the collector's finaliser thread: touches only the owner's record.
void Event_Cleanup(ScriptingObjectPtr self)
{
    // An object with nothing to release gives null here, and then there is nothing to forget or
    // delete.
    if (InputEventRecord* record = s_Events.Release(self))
    {
        // Forget gets the pointer while the record still exists; swapping it with the delete would
        // hand over a dangling address.
        s_Events.Forget(record);
        delete record;
    }
}

void Event_InitCopy(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    // The source is looked up before the allocation, so an `other` without a record raises before
    // anything is created or adopted.
    const InputEventRecord& source = SelfEvent(other);
    s_Events.Adopt(RequireNonNull(self), new InputEventRecord(source));
}

void Event_InitPtr(ScriptingObjectPtr self, void* record)
{
    // The pointer comes from the caller and the cast checks nothing: it must really address an
    // InputEventRecord. It is adopted just like a record allocated by Event_Init.
    s_Events.Adopt(RequireNonNull(self), static_cast<InputEventRecord*>(record));
}

// Returns the stored field as it is, while get_type passes the same record through GetEventType
// with the GUI state, so the two can give different answers for one event.
int Event_get_rawType(ScriptingObjectPtr self)
{
    return SelfEvent(self).type;
}

int Event_get_type(ScriptingObjectPtr self)
{
    const InputEventRecord& record = SelfEvent(self);
    return GetEventType(GetGUIState(), record);
}

// Writes the stored type that get_rawType returns; get_type still filters it through the GUI state
// afterwards.
void Event_set_type(ScriptingObjectPtr self, int type)
{
    SelfEvent(self).type = type;
}

int Event_GetTypeForControl(ScriptingObjectPtr self, int controlID)
{
    const InputEventRecord& record = SelfEvent(self);
    return GetEventTypeForControl(GetGUIState(), record, controlID);
}

void Event_INTERNAL_CALL_Internal_SetMousePosition(ScriptingObjectPtr self, const float* value)
{
    // Copies exactly two floats, so `value` must point to at least two, and {120, 48} lands in
    // elements 0 and 1 of the field.
    std::memcpy(SelfEvent(self).mousePosition, value, sizeof(float) * 2);
}

void Event_Internal_GetMousePosition(ScriptingObjectPtr self, float* value)
{
    // The record is found before the copy starts, so when the lookup raises, the caller's buffer
    // is left unwritten.
    std::memcpy(value, SelfEvent(self).mousePosition, sizeof(float) * 2);
}

void Event_INTERNAL_CALL_Internal_SetMouseDelta(ScriptingObjectPtr self, const float* value)
{
    std::memcpy(SelfEvent(self).delta, value, sizeof(float) * 2);
}

void Event_Internal_GetMouseDelta(ScriptingObjectPtr self, float* value)
{
    std::memcpy(value, SelfEvent(self).delta, sizeof(float) * 2);
}

int Event_get_button(ScriptingObjectPtr self)
{
    return SelfEvent(self).button;
}
void Event_set_button(ScriptingObjectPtr self, int value)
{
    SelfEvent(self).button = value;
}
int Event_get_modifiers(ScriptingObjectPtr self)
{
    return SelfEvent(self).modifiers;
}
void Event_set_modifiers(ScriptingObjectPtr self, int value)
{
    SelfEvent(self).modifiers = value;
}
float Event_get_pressure(ScriptingObjectPtr self)
{
    return SelfEvent(self).pressure;
}
void Event_set_pressure(ScriptingObjectPtr self, float value)
{
    SelfEvent(self).pressure = value;
}
int Event_get_clickCount(ScriptingObjectPtr self)
{
    return SelfEvent(self).clickCount;
}
void Event_set_clickCount(ScriptingObjectPtr self, int value)
{
    SelfEvent(self).clickCount = value;
}
uint16_t Event_get_character(ScriptingObjectPtr self)
{
    return SelfEvent(self).character;
}
void Event_set_character(ScriptingObjectPtr self, int value)
{
    // Keeps the low 16 bits, one UTF-16 unit: 65 is stored as 65, and 65601 (65536 + 65) also
    // becomes 65.
    SelfEvent(self).character = uint16_t(value);
}

ScriptingStringPtr Event_get_commandName(ScriptingObjectPtr self)
{
    const char* text = SelfEvent(self).commandString;
    // A missing command name reads back as an empty string, so scripts get a string object and not
    // null.
    return CreateScriptingStringFromCString(text ? text : "");
}

// A null name leaves the event without a command name (read back as "").
void Event_set_commandName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // The lookup precedes the test of the name, so an event without a record raises even when the
    // name is null. The converted name is a temporary that dies with its statement, so
    // SetCommandString must not keep the bare pointer.
    InputEventRecord& record = SelfEvent(self);
    if (!name)
        record.SetCommandString(nullptr);
    else
        record.SetCommandString(ScriptingStringRefToStdString(name).c_str());
}

int Event_get_keyCode(ScriptingObjectPtr self)
{
    return SelfEvent(self).keycode;
}
void Event_set_keyCode(ScriptingObjectPtr self, int value)
{
    // Narrowed to 16 bits before it is stored: 65536 becomes 0 and -1 becomes 65535.
    SelfEvent(self).keycode = uint16_t(value);
}

void Event_Internal_SetNativeEvent(void* record)
{
    // Stores the pointer alone, without a copy or a change of owner, so the record must outlive
    // its time as the current event.
    GetGUIState().currentEvent = static_cast<InputEventRecord*>(record);
}

void Event_Use(ScriptingObjectPtr self)
{
    // Changes nothing but the type; position, button, key and the other fields stay readable on a
    // used event.
    SelfEvent(self).type = kGUIUsed;
}

// The GUI pass's hook: runs the managed master-event switch; an exception
// there is logged, and the GUI state keeps the record it had. The pass runs
// every frame, so the method comes from the common classes' table (filled
// at each assembly load) rather than a search by name through every loaded
// assembly; the search is left for a table without it.
void MakeMasterEventCurrent()
{
    ScriptingExceptionPtr exception = nullptr;
    // Without a Mono manager the table is not touched and `method` stays null, which leads to the
    // call by name below.
    ScriptingMethodHandle* method =
        HasMonoManager() ? GetMonoManager().GetCommonClasses().makeMasterEventCurrent : nullptr;
    if (method && method->method)
        InvokeRuntimeMethodChecked(method->method, nullptr, &exception);
    else
        CallEngineStaticMethod("Event", "Internal_MakeMasterEventCurrent", nullptr, &exception);
    if (exception)
        LogScriptingException(exception, 0, "");
}
} // namespace

void RegisterEventInternalCalls()
{
// The name is both turned into text and pasted into an identifier: REG(Use) binds
// "KorvaEngine.Event::Use" to Event_Use. Renaming a function here therefore also changes the name
// the managed side has to use.
#define REG(name) REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Event::" #name, Event_##name)
    REG(Init);
    REG(Cleanup);
    REG(InitCopy);
    REG(InitPtr);
    REG(get_rawType);
    REG(get_type);
    REG(set_type);
    REG(GetTypeForControl);
    REG(INTERNAL_CALL_Internal_SetMousePosition);
    REG(Internal_GetMousePosition);
    REG(INTERNAL_CALL_Internal_SetMouseDelta);
    REG(Internal_GetMouseDelta);
    REG(get_button);
    REG(set_button);
    REG(get_modifiers);
    REG(set_modifiers);
    REG(get_pressure);
    REG(set_pressure);
    REG(get_clickCount);
    REG(set_clickCount);
    REG(get_character);
    REG(set_character);
    REG(get_commandName);
    REG(set_commandName);
    REG(get_keyCode);
    REG(set_keyCode);
    REG(Internal_SetNativeEvent);
    REG(Use);
#undef REG
    GUIManager::s_MakeMasterEventCurrent = &MakeMasterEventCurrent;
}
