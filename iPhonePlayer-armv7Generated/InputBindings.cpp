// The native halves of the managed Input, Touch, Gyroscope, LocationService
// and Compass. Key, button, axis, mouse and text queries go to the input
// manager; touches, acceleration, the gyroscope, location, heading,
// controllers and orientation go to the shell, which owns that data.

#include <mono/metadata/object.h>

#include <cstring>

#include "Classes/MotionSensors.h"
#include "Classes/TouchInput.h"
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"
#include "iPhonePlayer-armv7Generated/InputBindingSupport.h"

namespace
{
// Axis and button names are compared byte for byte with the stored names.
std::string AxisName(ScriptingStringPtr name)
{
    // Returns an owned copy, so a caller that needs a C string has to keep the result alive for as
    // long as it uses the pointer.
    return ScriptingStringRefToStdString(name);
}

// Fetched afresh on each call and never cached. The result may be null, so every caller tests it
// and falls back to false, zero or an empty string, or drops the write.
InputManager* Manager()
{
    return GetInputManagerPtr();
}

// The member pointer picks the held, down or up query, so the three key calls and their string and
// mouse variants differ only in what they pass here.
bool TestKey(int key, bool (InputManager::*test)(int) const)
{
    // Code 0 means no key and answers false quietly. It has to be tested before the range check,
    // which lets 0 through, so that it never reaches the manager.
    if (key == 0)
        return false;
    // Valid codes run from 1 to kKeyCodeCount - 1. A code of -1 or of exactly kKeyCodeCount raises
    // instead of answering false.
    if (key < 0 || key >= kKeyCodeCount)
        RaiseKorvaException("Invalid KeyCode enum.");
    InputManager* input = Manager();
    return input && (input->*test)(key);
}

// Turns the name into a key code first and then asks the same manager query as TestKey. An unknown
// name raises even when there is no input manager, because the lookup is static and comes first.
bool TestNamedKey(ScriptingStringPtr name, bool (InputManager::*test)(int) const)
{
    // Held in a local because its characters are used twice: for the lookup and, if that fails,
    // for the exception text.
    const std::string text = ScriptingStringRefToStdString(name);
    const int code = InputManager::GetKeyCodeByName(text.c_str());
    if (code == 0)
        RaiseKorvaException("Input Key named: %s is unknown", text.c_str());
    InputManager* input = Manager();
    return input && (input->*test)(code);
}

// Mouse buttons share the key code space, starting at kKeyCodeMouse0: button 0 tests that code
// itself and button 2 the code two above it. Unlike TestKey, a code outside the valid range
// answers false and raises nothing.
bool TestMouseButton(int button, bool (InputManager::*test)(int) const)
{
    const long code = long(kKeyCodeMouse0) + button;
    if (code <= 0 || code >= kKeyCodeCount)
        return false;
    InputManager* input = Manager();
    return input && (input->*test)(int(code));
}

// Gyroscope: one set of readings whatever the index.
Vector3Value Gyroscope_rotationRate_Internal(int)
{
    // The gyroscope's vector readings go through CompensateVector before a script sees them, while
    // the attitude, being a quaternion, goes through CompensateAttitude. A new reading added here
    // needs the matching call.
    return CompensateVector(GetGyroRotationRate());
}
Vector3Value Gyroscope_rotationRateUnbiased_Internal(int)
{
    return CompensateVector(GetUnbiasedRotationRate());
}
Vector3Value Gyroscope_gravity_Internal(int)
{
    return CompensateVector(GetGravity());
}
Vector3Value Gyroscope_userAcceleration_Internal(int)
{
    return CompensateVector(GetUserAcceleration());
}
QuaternionValue Gyroscope_attitude_Internal(int)
{
    return CompensateAttitude(GetAttitude());
}
MonoBoolean Gyroscope_getEnabled_Internal(int)
{
    return IsGyroActive();
}
// The two directions are not mirror images. Enabling sets the use flag and starts the motion
// sensors as a whole; disabling only stops the gyroscope updates and leaves the flag as it was.
void Gyroscope_setEnabled_Internal(int, MonoBoolean enabled)
{
    if (enabled)
    {
        // Set before the start call, so the flag is already in place when StartMotionSensors runs.
        SetGyroscopeUseFlag(true);
        StartMotionSensors();
    }
    else
        StopGyroUpdates();
}
float Gyroscope_getUpdateInterval_Internal(int)
{
    return GetGyroUpdateInterval();
}
void Gyroscope_setUpdateInterval_Internal(int, float seconds)
{
    SetGyroUpdateInterval(seconds);
}

// LocationService and Compass: instance calls whose receiver is only checked.
MonoBoolean LocationService_get_isEnabledByUser(ScriptingObjectPtr self)
{
    RequireNonNull(self);
    return IsLocationServiceEnabledByUser();
}
int LocationService_get_status(ScriptingObjectPtr self)
{
    RequireNonNull(self);
    return GetLocationServiceStatus();
}
LocationInfo LocationService_get_lastData(ScriptingObjectPtr self)
{
    RequireNonNull(self);
    return ReadLastLocationWithWarning();
}
void LocationService_Start(ScriptingObjectPtr self, float desiredAccuracy, float updateDistance)
{
    RequireNonNull(self);
    StartLocationUpdates(desiredAccuracy, updateDistance);
}
void LocationService_Stop(ScriptingObjectPtr self)
{
    RequireNonNull(self);
    StopLocationService();
}
float Compass_get_magneticHeading(ScriptingObjectPtr self)
{
    RequireNonNull(self);
    // Each Compass getter asks the shell for the last heading anew, so two properties read one
    // after the other can come from different updates.
    return GetLastHeading().magneticHeading;
}
float Compass_get_trueHeading(ScriptingObjectPtr self)
{
    RequireNonNull(self);
    return GetLastHeading().trueHeading;
}
Vector3Value Compass_get_rawVector(ScriptingObjectPtr self)
{
    RequireNonNull(self);
    // One local copy is read for all three components, which keeps x, y and z from the same
    // heading.
    const HeadingInfo heading = GetLastHeading();
    return Vector3Value{heading.raw[0], heading.raw[1], heading.raw[2]};
}
double Compass_get_timestamp(ScriptingObjectPtr self)
{
    RequireNonNull(self);
    return GetLastHeading().timestamp;
}
MonoBoolean Compass_get_enabled(ScriptingObjectPtr self)
{
    RequireNonNull(self);
    // Derived from the shell's heading status, not remembered from set_enabled. Only status 2
    // reads as enabled; any other value gives false.
    return GetHeadingStatus() == 2;
}
void Compass_set_enabled(ScriptingObjectPtr self, MonoBoolean enabled)
{
    RequireNonNull(self);
    SetHeadingEnabled(enabled != 0);
}

// Touch: the address a script passes is only a key. It is compared with the
// live objects of the object table and never read, so an address that is not
// a live engine object answers null.
ScriptingObjectPtr Touch_Internal_GetPtr(void* pointer)
{
    return GetOrCreateManagedWrapper(FindLiveObject(pointer));
}

int Input_mainGyroIndex_Internal()
{
    // The index that scripts hand back to the Gyroscope calls, all of which ignore it.
    return 0;
}
MonoBoolean Input_GetKeyInt(int key)
{
    return TestKey(key, &InputManager::GetKey);
}
MonoBoolean Input_GetKeyString(ScriptingStringPtr name)
{
    return TestNamedKey(name, &InputManager::GetKey);
}
MonoBoolean Input_GetKeyUpInt(int key)
{
    return TestKey(key, &InputManager::GetKeyUp);
}
MonoBoolean Input_GetKeyUpString(ScriptingStringPtr name)
{
    return TestNamedKey(name, &InputManager::GetKeyUp);
}
MonoBoolean Input_GetKeyDownInt(int key)
{
    return TestKey(key, &InputManager::GetKeyDown);
}
MonoBoolean Input_GetKeyDownString(ScriptingStringPtr name)
{
    return TestNamedKey(name, &InputManager::GetKeyDown);
}
float Input_GetAxis(ScriptingStringPtr name)
{
    InputManager* input = Manager();
    // The temporary string lives until the end of the full expression, so the pointer stays valid
    // throughout the GetAxis call. Without a manager the name is not converted at all and the axis
    // reads 0. The other axis and button calls follow the same pattern.
    return input ? input->GetAxis(AxisName(name).c_str()) : 0.0f;
}
float Input_GetAxisRaw(ScriptingStringPtr name)
{
    InputManager* input = Manager();
    return input ? input->GetAxisRaw(AxisName(name).c_str()) : 0.0f;
}
MonoBoolean Input_GetButton(ScriptingStringPtr name)
{
    InputManager* input = Manager();
    return input && input->GetButton(AxisName(name).c_str());
}
MonoBoolean Input_get_compensateSensors()
{
    return GetCompensateSensors();
}
void Input_set_compensateSensors(MonoBoolean compensate)
{
    // A MonoBoolean is an integer type, so the comparison turns any nonzero value into a plain
    // true.
    SetCompensateSensors(compensate != 0);
}
MonoBoolean Input_get_isGyroAvailable()
{
    return IsGyroAvailable();
}
MonoBoolean Input_GetButtonDown(ScriptingStringPtr name)
{
    InputManager* input = Manager();
    return input && input->GetButtonDown(AxisName(name).c_str());
}
MonoBoolean Input_GetButtonUp(ScriptingStringPtr name)
{
    InputManager* input = Manager();
    return input && input->GetButtonUp(AxisName(name).c_str());
}
ScriptingArrayPtr Input_GetJoystickNames()
{
    // Filled by the shell and converted before it goes out of scope. The input manager plays no
    // part, so the list does not depend on one existing.
    std::vector<std::string> names;
    CollectJoystickNames(names);
    return StringVectorToScriptingArray(names);
}
MonoBoolean Input_GetMouseButton(int button)
{
    return TestMouseButton(button, &InputManager::GetKey);
}
MonoBoolean Input_GetMouseButtonDown(int button)
{
    return TestMouseButton(button, &InputManager::GetKeyDown);
}
MonoBoolean Input_GetMouseButtonUp(int button)
{
    return TestMouseButton(button, &InputManager::GetKeyUp);
}
// The shell's reset hook: nothing to reset on this platform, so the
// manager's axes and keys stay as they are.
void Input_ResetInputAxes()
{
}
Vector3Value Input_get_mousePosition()
{
    InputManager* input = Manager();
    // The position is two-dimensional, so z is always 0. With no manager the result is the origin,
    // which a script cannot tell from a pointer that really is at 0, 0.
    return input ? Vector3Value{input->mousePosition[0], input->mousePosition[1], 0} : Vector3Value{0, 0, 0};
}
MonoBoolean Input_get_mousePresent()
{
    // A constant answer; no device is queried.
    return 1;
}
MonoBoolean Input_get_simulateMouseWithTouches()
{
    InputManager* input = Manager();
    return input && input->GetSimulateMouseWithTouches();
}
void Input_set_simulateMouseWithTouches(MonoBoolean simulate)
{
    // Without a manager the new value is dropped, not kept for later, and the getter goes on
    // answering false.
    if (InputManager* input = Manager())
        input->SetSimulateMouseWithTouches(simulate != 0);
}
MonoBoolean Input_get_anyKey()
{
    InputManager* input = Manager();
    return input && input->GetAnyKey();
}
MonoBoolean Input_get_anyKeyDown()
{
    InputManager* input = Manager();
    return input && input->GetAnyKeyDown();
}
ScriptingStringPtr Input_get_inputString()
{
    InputManager* input = Manager();
    // A default-constructed EngineString stands in when there is no manager, so both cases go
    // through the same conversion.
    return CreateScriptingStringFromEngine(input ? input->GetInputString() : EngineString());
}
Vector3Value Input_get_acceleration()
{
    // Passed on as the shell returns it, with no CompensateVector call here, unlike the gyroscope
    // vectors.
    return GetLastAcceleration();
}
AccelerationEvent Input_GetAccelerationEvent(int index)
{
    AccelerationEvent event;
    ReadAccelerationEvent(index, &event);
    return event;
}
int Input_get_accelerationEventCount()
{
    return int(GetAccelerationEventCount());
}
TouchRecord Input_GetTouch(int index)
{
    TouchRecord touch;
    ReadCurrentTouch(index, &touch);
    return touch;
}
int Input_get_touchCount()
{
    return int(GetTouchCount());
}
MonoBoolean Input_get_eatKeyPressOnTextFieldFocus()
{
    InputManager* input = Manager();
    return input && input->GetEatKeyPressOnTextFieldFocus();
}
void Input_set_eatKeyPressOnTextFieldFocus(MonoBoolean eat)
{
    if (InputManager* input = Manager())
        input->SetEatKeyPressOnTextFieldFocus(eat != 0);
}
MonoBoolean Input_get_multiTouchEnabled()
{
    return IsMultiTouchEnabled();
}
void Input_set_multiTouchEnabled(MonoBoolean enabled)
{
    SetMultiTouchEnabled(enabled != 0);
}
int Input_get_deviceOrientation()
{
    return GetDeviceOrientation();
}
int Input_get_imeCompositionMode()
{
    InputManager* input = Manager();
    return input ? input->GetIMECompositionMode() : 0;
}
void Input_set_imeCompositionMode(int mode)
{
    if (InputManager* input = Manager())
        input->SetIMECompositionMode(mode);
}
ScriptingStringPtr Input_get_compositionString()
{
    InputManager* input = Manager();
    return CreateScriptingStringFromEngine(input ? input->GetCompositionString() : EngineString());
}
MonoBoolean Input_get_imeIsSelected()
{
    InputManager* input = Manager();
    return input && input->GetIMEIsSelected();
}
// The vector travels through a pointer supplied by the caller, so it is checked before anything is
// written. Both components are always set: with no manager they become 0 and do not keep their old
// contents.
void Input_INTERNAL_get_compositionCursorPos(Vector2f* value)
{
    InputManager* input = Manager();
    RequireNonNull(value);
    value->x = input ? input->GetCompositionCursorPos()[0] : 0.0f;
    value->y = input ? input->GetCompositionCursorPos()[1] : 0.0f;
}
void Input_INTERNAL_set_compositionCursorPos(Vector2f* value)
{
    // Checked ahead of the manager test, so a null argument is caught even when there is no
    // manager to receive the position.
    RequireNonNull(value);
    if (InputManager* input = Manager())
        input->SetCompositionCursorPos(value->x, value->y);
}
} // namespace

// ---- Shared with the legacy device-input calls ------------------------------

NativeObject* FindLiveObject(const void* pointer)
{
    // A null address can be answered without building the object list.
    if (!pointer)
        return nullptr;
    // The list is collected again on every call and searched linearly, so the cost grows with the
    // number of live objects. That makes this a poor fit for per-frame loops.
    dynamic_array<Object*> objects;
    FindObjectsOfClass(Object::GetClassIDStatic(), &objects, false);
    // Only an exact match counts; an address inside an object finds nothing. The pointer returned
    // is the table's own entry, so its type never rests on what the script passed.
    for (Object* object : objects)
        if (object == pointer)
            return object;
    return nullptr;
}

void ReadCurrentTouch(int index, TouchRecord* out)
{
    // Clears bytes 4 to 27 and leaves the first four alone. It runs before the checks, so those
    // bytes are zero even if one of them raises. The offsets are literals, so a change to the
    // layout of TouchRecord has to be carried over here by hand.
    std::memset(reinterpret_cast<char*>(out) + 4, 0, 24);
    // With two touches, indices 0 and 1 pass while -1 and 2 raise; with none, every index raises.
    // The sign is tested before the cast to unsigned.
    if (index < 0 || unsigned(index) >= GetTouchCount())
        RaiseKorvaException("Index out of bounds.");
    // An index within the count is not enough, since the shell can still fail to find the touch.
    // That case has its own text so the two can be told apart.
    if (!GetTouchRecord(unsigned(index), out))
        RaiseKorvaException("Internal error.");
}

void ReadAccelerationEvent(int index, AccelerationEvent* out)
{
    // Zeroed before the range check, because the caller passes an uninitialised event.
    std::memset(out, 0, 12);
    if (index < 0 || unsigned(index) >= GetAccelerationEventCount())
        RaiseKorvaException("Index out of bounds.");
    GetAccelerationEvent(unsigned(index), out);
}

LocationInfo ReadLastLocationWithWarning()
{
    // The warning does not end the call: the last location is returned whatever the status. It is
    // printed on each read, so a script that polls while updates are not running repeats it every
    // time.
    if (GetLocationServiceStatus() != 2)
        ConsolePrint("Location service updates are not enabled. Check Handheld.locationServiceStatus before querying "
                     "last location.\n");
    return GetLastLocation();
}

void StartLocationUpdates(float desiredAccuracy, float updateDistance)
{
    // Accuracy and distance filter are set before the start, so the service begins with the
    // requested values.
    SetLocationDesiredAccuracy(desiredAccuracy);
    SetLocationDistanceFilter(updateDistance);
    StartLocationService();
}

// Builds the managed name and the function name from the same two words: Touch and Internal_GetPtr
// give "KorvaEngine.Touch::Internal_GetPtr" bound to Touch_Internal_GetPtr. A handler that does
// not follow this naming will not compile here. The string carries no parameter types, so a
// changed signature must be matched by hand in the managed declaration.
#define KORVA_INPUT_CALL(klass, method) REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine." #klass "::" #method, klass##_##method)

// The handlers sit in an unnamed namespace, so this table is what makes them reachable from
// managed code. It has to run before scripts use these classes, and a new handler needs its own
// row.
void RegisterInputInternalCalls()
{
    KORVA_INPUT_CALL(Touch, Internal_GetPtr);
    KORVA_INPUT_CALL(Gyroscope, rotationRate_Internal);
    KORVA_INPUT_CALL(Gyroscope, rotationRateUnbiased_Internal);
    KORVA_INPUT_CALL(Gyroscope, gravity_Internal);
    KORVA_INPUT_CALL(Gyroscope, userAcceleration_Internal);
    KORVA_INPUT_CALL(Gyroscope, attitude_Internal);
    KORVA_INPUT_CALL(Gyroscope, getEnabled_Internal);
    KORVA_INPUT_CALL(Gyroscope, setEnabled_Internal);
    KORVA_INPUT_CALL(Gyroscope, getUpdateInterval_Internal);
    KORVA_INPUT_CALL(Gyroscope, setUpdateInterval_Internal);
    KORVA_INPUT_CALL(LocationService, get_isEnabledByUser);
    KORVA_INPUT_CALL(LocationService, get_status);
    KORVA_INPUT_CALL(LocationService, get_lastData);
    KORVA_INPUT_CALL(LocationService, Start);
    KORVA_INPUT_CALL(LocationService, Stop);
    KORVA_INPUT_CALL(Compass, get_magneticHeading);
    KORVA_INPUT_CALL(Compass, get_trueHeading);
    KORVA_INPUT_CALL(Compass, get_rawVector);
    KORVA_INPUT_CALL(Compass, get_timestamp);
    KORVA_INPUT_CALL(Compass, get_enabled);
    KORVA_INPUT_CALL(Compass, set_enabled);
    KORVA_INPUT_CALL(Input, mainGyroIndex_Internal);
    KORVA_INPUT_CALL(Input, GetKeyInt);
    KORVA_INPUT_CALL(Input, GetKeyString);
    KORVA_INPUT_CALL(Input, GetKeyUpInt);
    KORVA_INPUT_CALL(Input, GetKeyUpString);
    KORVA_INPUT_CALL(Input, GetKeyDownInt);
    KORVA_INPUT_CALL(Input, GetKeyDownString);
    KORVA_INPUT_CALL(Input, GetAxis);
    KORVA_INPUT_CALL(Input, GetAxisRaw);
    KORVA_INPUT_CALL(Input, GetButton);
    KORVA_INPUT_CALL(Input, get_compensateSensors);
    KORVA_INPUT_CALL(Input, set_compensateSensors);
    KORVA_INPUT_CALL(Input, get_isGyroAvailable);
    KORVA_INPUT_CALL(Input, GetButtonDown);
    KORVA_INPUT_CALL(Input, GetButtonUp);
    KORVA_INPUT_CALL(Input, GetJoystickNames);
    KORVA_INPUT_CALL(Input, GetMouseButton);
    KORVA_INPUT_CALL(Input, GetMouseButtonDown);
    KORVA_INPUT_CALL(Input, GetMouseButtonUp);
    // Registered although its body is empty, so a script's call still resolves and simply does
    // nothing.
    KORVA_INPUT_CALL(Input, ResetInputAxes);
    KORVA_INPUT_CALL(Input, get_mousePosition);
    KORVA_INPUT_CALL(Input, get_mousePresent);
    KORVA_INPUT_CALL(Input, get_simulateMouseWithTouches);
    KORVA_INPUT_CALL(Input, set_simulateMouseWithTouches);
    KORVA_INPUT_CALL(Input, get_anyKey);
    KORVA_INPUT_CALL(Input, get_anyKeyDown);
    KORVA_INPUT_CALL(Input, get_inputString);
    KORVA_INPUT_CALL(Input, get_acceleration);
    KORVA_INPUT_CALL(Input, GetAccelerationEvent);
    KORVA_INPUT_CALL(Input, get_accelerationEventCount);
    KORVA_INPUT_CALL(Input, GetTouch);
    KORVA_INPUT_CALL(Input, get_touchCount);
    KORVA_INPUT_CALL(Input, get_eatKeyPressOnTextFieldFocus);
    KORVA_INPUT_CALL(Input, set_eatKeyPressOnTextFieldFocus);
    KORVA_INPUT_CALL(Input, get_multiTouchEnabled);
    KORVA_INPUT_CALL(Input, set_multiTouchEnabled);
    KORVA_INPUT_CALL(Input, get_deviceOrientation);
    KORVA_INPUT_CALL(Input, get_imeCompositionMode);
    KORVA_INPUT_CALL(Input, set_imeCompositionMode);
    KORVA_INPUT_CALL(Input, get_compositionString);
    KORVA_INPUT_CALL(Input, get_imeIsSelected);
    KORVA_INPUT_CALL(Input, INTERNAL_get_compositionCursorPos);
    KORVA_INPUT_CALL(Input, INTERNAL_set_compositionCursorPos);
}
