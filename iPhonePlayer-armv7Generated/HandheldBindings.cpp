// The native halves of the managed Handheld, TouchScreenKeyboard and iPhone
// and of the older iPhoneInput, iPhoneSettings, iPhoneKeyboard and
// iPhoneUtils: thin calls into the shell's movie player, keyboard, device
// queries, touches and sensors, the player settings and the screen manager.

#include <mono/metadata/object.h>

#include <cmath>
#include <cstring>

#include "Classes/DeviceQueries.h"
#include "Classes/MoviePlayer.h"
#include "Classes/PlayerStartup.h"
#include "Classes/UI/Keyboard.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Textures/ScreenManager.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"
#include "iPhonePlayer-armv7Generated/InputBindingSupport.h"
#include "Classes/LiveHandles.h"

namespace
{
struct ScriptColor
{
    float r, g, b, a;
};
struct ScriptRect
{
    float x, y, width, height;
};
struct KeyboardArguments
{
    uint32_t keyboardType, autocorrection, multiline, secure, alert;
};
struct LegacyKeyboardArguments
{
    ScriptingStringPtr text;
    ScriptingStringPtr placeholder;
    uint32_t keyboardType, autocorrection, multiline, secure, alert;
};
// The older touch record: the current one without the view position.
struct LegacyTouch
{
    int32_t fingerId;
    float position[2];
    float positionDelta[2];
    float timeDelta;
    int32_t tapCount;
    int32_t phase;
};

LiveHandles<KeyboardRecord>& Keyboards()
{
    static LiveHandles<KeyboardRecord> keyboards;
    return keyboards;
}

// The keyboard object's one field: the address of its record.
void*& KeyboardField(ScriptingObjectPtr self)
{
    return *(void**)((char*)RequireNonNull(self) + g_ScriptingLayout.objectHeaderSize);
}

// The object's record when it is one this file made and has not freed.
KeyboardRecord* Keyboard(ScriptingObjectPtr self)
{
    return Keyboards().Find(KeyboardField(self));
}

unsigned char ColorByte(float c)
{
    float v;
    if (!(c >= 0.0f))
        v = 0.0f;
    else if (c > 1.0f)
        v = 255.0f;
    else
        v = c * 255.0f;
    return (unsigned char)(unsigned)(v + 0.5f);
}

void PlayMovie(ScriptingStringPtr path, const ScriptColor* color, int controlMode, int scalingMode)
{
    RequireNonNull(color);
    const unsigned char bytes[4] = {ColorByte(color->r), ColorByte(color->g), ColorByte(color->b), ColorByte(color->a)};
    PlayFullScreenMovie(ScriptingStringRefToStdString(path).c_str(), bytes, controlMode, scalingMode);
}

void OpenKeyboard(ScriptingObjectPtr self, const std::string& text, const std::string& placeholder, uint32_t type,
                  bool autocorrection, bool multiline, bool secure, bool alert)
{
    void*& field = KeyboardField(self);
    // A second construction on one object replaces its record.
    if (KeyboardRecord* old = Keyboards().Take(field))
        delete old;
    KeyboardRecord* record = Keyboards().Add(new KeyboardRecord);
    ::TouchScreenKeyboard_InternalConstructorHelper(record, text.c_str(), int(type), autocorrection, multiline, secure,
                                                  alert, placeholder.c_str());
    field = record;
}

// ---- Handheld ------------------------------------------------------------------

MonoBoolean Handheld_INTERNAL_CALL_PlayFullScreenMovie(ScriptingStringPtr path, ScriptColor* color, int controlMode,
                                                       int scalingMode)
{
    PlayMovie(path, color, controlMode, scalingMode);
    return 1;
}
void Handheld_Vibrate()
{
    Vibrate();
}
MonoBoolean Handheld_get_use32BitDisplayBuffer()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings && settings->use32BitDisplayBuffer;
}
void Handheld_set_use32BitDisplayBuffer(MonoBoolean use)
{
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->use32BitDisplayBuffer = use != 0;
}
void Handheld_SetActivityIndicatorStyleImpl(int style)
{
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->iosShowActivityIndicatorOnLoading = style;
}
int Handheld_GetActivityIndicatorStyle()
{
    return GetActivityIndicatorStyle();
}
void Handheld_ClearShaderCache()
{
}

// ---- TouchScreenKeyboard ---------------------------------------------------------

void ScriptKeyboard_Destroy(ScriptingObjectPtr self)
{
    void*& field = KeyboardField(self);
    if (KeyboardRecord* record = Keyboards().Take(field))
    {
        ::TouchScreenKeyboard_Destroy(record);
        delete record;
    }
    field = nullptr;
}
void ScriptKeyboard_TouchScreenKeyboard_InternalConstructorHelper(ScriptingObjectPtr self,
                                                                       KeyboardArguments* arguments,
                                                                       ScriptingStringPtr text,
                                                                       ScriptingStringPtr placeholder)
{
    RequireNonNull(arguments);
    OpenKeyboard(self, ScriptingStringRefToStdString(text), ScriptingStringRefToStdString(placeholder),
                 arguments->keyboardType, arguments->autocorrection != 0, arguments->multiline != 0,
                 arguments->secure != 0, arguments->alert != 0);
}
ScriptingStringPtr ScriptKeyboard_get_text(ScriptingObjectPtr self)
{
    return CreateScriptingStringFromStd(Keyboard(self) ? ::TouchScreenKeyboard_get_text() : std::string());
}
void ScriptKeyboard_set_text(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    if (Keyboard(self))
        ::TouchScreenKeyboard_set_text(ScriptingStringRefToStdString(text).c_str());
}
MonoBoolean ScriptKeyboard_get_hideInput()
{
    return ::TouchScreenKeyboard_get_hideInput();
}
void ScriptKeyboard_set_hideInput(MonoBoolean hidden)
{
    ::TouchScreenKeyboard_set_hideInput(hidden != 0);
}
MonoBoolean ScriptKeyboard_get_active(ScriptingObjectPtr self)
{
    return Keyboard(self) && ::TouchScreenKeyboard_get_active();
}
void ScriptKeyboard_set_active(ScriptingObjectPtr self, MonoBoolean active)
{
    if (KeyboardRecord* record = Keyboard(self))
        ::TouchScreenKeyboard_set_active(record, active ? 1 : 0);
}
MonoBoolean ScriptKeyboard_get_done(ScriptingObjectPtr self)
{
    return Keyboard(self) && ::TouchScreenKeyboard_get_done();
}
MonoBoolean ScriptKeyboard_get_wasCanceled(ScriptingObjectPtr self)
{
    return Keyboard(self) && ::TouchScreenKeyboard_get_wasCanceled();
}
ScriptRect ScriptKeyboard_get_area()
{
    ScriptRect area{0, 0, 0, 0};
    ::TouchScreenKeyboard_get_area(&area.x, &area.y, &area.width, &area.height);
    return area;
}
MonoBoolean ScriptKeyboard_get_visible()
{
    return ::TouchScreenKeyboard_get_visible();
}

// ---- iPhone --------------------------------------------------------------------

int iPhone_get_generation()
{
    return QueryDeviceGeneration();
}
void iPhone_SetNoBackupFlag(ScriptingStringPtr path)
{
    ApplyNoBackupFlag(ScriptingStringRefToStdString(path).c_str());
}
void iPhone_ResetNoBackupFlag(ScriptingStringPtr path)
{
    RemoveNoBackupFlag(ScriptingStringRefToStdString(path).c_str());
}
ScriptingStringPtr iPhone_get_vendorIdentifier()
{
    return CreateScriptingStringFromStd(QueryVendorIdentifier());
}
ScriptingStringPtr iPhone_get_advertisingIdentifier()
{
    return CreateScriptingStringFromStd(QueryAdvertisingId());
}
MonoBoolean iPhone_get_advertisingTrackingEnabled()
{
    return QueryAdvertisingTrackingEnabled();
}

// ---- iPhoneInput ---------------------------------------------------------------

LegacyTouch iPhoneInput_GetTouch(int index)
{
    TouchRecord touch;
    ReadCurrentTouch(index, &touch);
    LegacyTouch legacy;
    legacy.fingerId = touch.fingerId;
    legacy.position[0] = touch.position[0];
    legacy.position[1] = touch.position[1];
    legacy.positionDelta[0] = touch.positionDelta[0];
    legacy.positionDelta[1] = touch.positionDelta[1];
    legacy.timeDelta = touch.timeDelta;
    legacy.tapCount = touch.tapCount;
    legacy.phase = touch.phase;
    return legacy;
}
int iPhoneInput_get_touchCount()
{
    return int(GetTouchCount());
}
MonoBoolean iPhoneInput_get_multiTouchEnabled()
{
    return IsMultiTouchEnabled();
}
void iPhoneInput_set_multiTouchEnabled(MonoBoolean enabled)
{
    SetMultiTouchEnabled(enabled != 0);
}
AccelerationEvent iPhoneInput_GetAccelerationEvent(int index)
{
    AccelerationEvent event;
    ReadAccelerationEvent(index, &event);
    return event;
}
int iPhoneInput_get_accelerationEventCount()
{
    return int(GetAccelerationEventCount());
}
Vector3Value iPhoneInput_get_acceleration()
{
    return GetLastAcceleration();
}
int iPhoneInput_get_orientation()
{
    return GetDeviceOrientation();
}
LocationInfo iPhoneInput_get_lastLocation()
{
    return ReadLastLocationWithWarning();
}

// ---- iPhoneSettings --------------------------------------------------------------

int iPhoneSettings_get_screenOrientation()
{
    ScreenManager* screen = GetScreenManagerIfCreated();
    return screen ? screen->GetScreenOrientation() : 0;
}
void iPhoneSettings_set_screenOrientation(int orientation)
{
    if (ScreenManager* screen = GetScreenManagerIfCreated())
        screen->SetRequestedOrientation(orientation);
}
MonoBoolean iPhoneSettings_get_verticalOrientation()
{
    return iPhoneSettings_get_screenOrientation() == 1;
}
void iPhoneSettings_set_verticalOrientation(MonoBoolean vertical)
{
    // Portrait, or the landscape-left orientation.
    iPhoneSettings_set_screenOrientation(vertical ? 1 : 3);
}
MonoBoolean iPhoneSettings_get_screenCanDarken()
{
    return GetScreenCanDarken();
}
void iPhoneSettings_set_screenCanDarken(MonoBoolean flag)
{
    SetScreenCanDarken(flag != 0);
}
ScriptingStringPtr iPhoneSettings_get_uniqueIdentifier()
{
    return CreateScriptingStringFromStd(QueryDeviceUniqueId());
}
ScriptingStringPtr iPhoneSettings_get_name()
{
    return CreateScriptingStringFromStd(QueryDeviceName());
}
ScriptingStringPtr iPhoneSettings_get_model()
{
    return CreateScriptingStringFromStd(GetHardwareModel());
}
ScriptingStringPtr iPhoneSettings_get_systemName()
{
    return CreateScriptingStringFromStd(QuerySystemName());
}
ScriptingStringPtr iPhoneSettings_get_systemVersion()
{
    return CreateScriptingStringFromStd(QuerySystemVersion());
}
int iPhoneSettings_get_internetReachability()
{
    return QueryNetworkReachability();
}
int iPhoneSettings_get_generation()
{
    return QueryDeviceGeneration();
}
int iPhoneSettings_get_locationServiceStatus()
{
    return GetLocationServiceStatus();
}
MonoBoolean iPhoneSettings_get_locationServiceEnabledByUser()
{
    return IsLocationServiceEnabledByUser();
}
void iPhoneSettings_StartLocationServiceUpdates(float desiredAccuracy, float updateDistance)
{
    StartLocationUpdates(desiredAccuracy, updateDistance);
}
void iPhoneSettings_StopLocationServiceUpdates()
{
    StopLocationService();
}

// ---- iPhoneKeyboard: the same keyboard, its arguments passed by value -------------

void iPhoneKeyboard_Destroy(ScriptingObjectPtr self)
{
    ScriptKeyboard_Destroy(self);
}
void iPhoneKeyboard_iPhoneKeyboard_InternalConstructorHelper(ScriptingObjectPtr self,
                                                             LegacyKeyboardArguments arguments)
{
    OpenKeyboard(self, ScriptingStringRefToStdString(arguments.text),
                 ScriptingStringRefToStdString(arguments.placeholder), arguments.keyboardType,
                 arguments.autocorrection != 0, arguments.multiline != 0, arguments.secure != 0, arguments.alert != 0);
}
ScriptingStringPtr iPhoneKeyboard_get_text(ScriptingObjectPtr self)
{
    return ScriptKeyboard_get_text(self);
}
void iPhoneKeyboard_set_text(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    ScriptKeyboard_set_text(self, text);
}
MonoBoolean iPhoneKeyboard_get_hideInput()
{
    return ScriptKeyboard_get_hideInput();
}
void iPhoneKeyboard_set_hideInput(MonoBoolean hidden)
{
    ScriptKeyboard_set_hideInput(hidden);
}
MonoBoolean iPhoneKeyboard_get_active(ScriptingObjectPtr self)
{
    return ScriptKeyboard_get_active(self);
}
void iPhoneKeyboard_set_active(ScriptingObjectPtr self, MonoBoolean active)
{
    ScriptKeyboard_set_active(self, active);
}
MonoBoolean iPhoneKeyboard_get_done(ScriptingObjectPtr self)
{
    return ScriptKeyboard_get_done(self);
}
ScriptRect iPhoneKeyboard_get_area()
{
    return ScriptKeyboard_get_area();
}
MonoBoolean iPhoneKeyboard_get_visible()
{
    return ScriptKeyboard_get_visible();
}

// ---- iPhoneUtils ---------------------------------------------------------------

void iPhoneUtils_INTERNAL_CALL_PlayMovie(ScriptingStringPtr path, ScriptColor* color, int controlMode, int scalingMode)
{
    PlayMovie(path, color, controlMode, scalingMode);
}
void iPhoneUtils_INTERNAL_CALL_PlayMovieURL(ScriptingStringPtr url, ScriptColor* color, int controlMode,
                                            int scalingMode)
{
    PlayMovie(url, color, controlMode, scalingMode);
}
void iPhoneUtils_Vibrate()
{
    Vibrate();
}
} // namespace

#define KORVA_HANDHELD_CALL(klass, method)                                                                             \
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine." #klass "::" #method, klass##_##method)

void RegisterHandheldInternalCalls()
{
    // Handheld (its activity-indicator start and stop are registered with
    // the shell's own calls).
    KORVA_HANDHELD_CALL(Handheld, INTERNAL_CALL_PlayFullScreenMovie);
    KORVA_HANDHELD_CALL(Handheld, Vibrate);
    KORVA_HANDHELD_CALL(Handheld, get_use32BitDisplayBuffer);
    KORVA_HANDHELD_CALL(Handheld, set_use32BitDisplayBuffer);
    KORVA_HANDHELD_CALL(Handheld, SetActivityIndicatorStyleImpl);
    KORVA_HANDHELD_CALL(Handheld, GetActivityIndicatorStyle);
    KORVA_HANDHELD_CALL(Handheld, ClearShaderCache);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.TouchScreenKeyboard::Destroy", ScriptKeyboard_Destroy);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper", ScriptKeyboard_TouchScreenKeyboard_InternalConstructorHelper);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.TouchScreenKeyboard::get_text", ScriptKeyboard_get_text);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.TouchScreenKeyboard::set_text", ScriptKeyboard_set_text);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.TouchScreenKeyboard::get_hideInput", ScriptKeyboard_get_hideInput);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.TouchScreenKeyboard::set_hideInput", ScriptKeyboard_set_hideInput);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.TouchScreenKeyboard::get_active", ScriptKeyboard_get_active);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.TouchScreenKeyboard::set_active", ScriptKeyboard_set_active);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.TouchScreenKeyboard::get_done", ScriptKeyboard_get_done);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.TouchScreenKeyboard::get_wasCanceled", ScriptKeyboard_get_wasCanceled);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.TouchScreenKeyboard::get_area", ScriptKeyboard_get_area);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.TouchScreenKeyboard::get_visible", ScriptKeyboard_get_visible);
    KORVA_HANDHELD_CALL(iPhone, get_generation);
    KORVA_HANDHELD_CALL(iPhone, SetNoBackupFlag);
    KORVA_HANDHELD_CALL(iPhone, ResetNoBackupFlag);
    KORVA_HANDHELD_CALL(iPhone, get_vendorIdentifier);
    KORVA_HANDHELD_CALL(iPhone, get_advertisingIdentifier);
    KORVA_HANDHELD_CALL(iPhone, get_advertisingTrackingEnabled);
    KORVA_HANDHELD_CALL(iPhoneInput, GetTouch);
    KORVA_HANDHELD_CALL(iPhoneInput, get_touchCount);
    KORVA_HANDHELD_CALL(iPhoneInput, get_multiTouchEnabled);
    KORVA_HANDHELD_CALL(iPhoneInput, set_multiTouchEnabled);
    KORVA_HANDHELD_CALL(iPhoneInput, GetAccelerationEvent);
    KORVA_HANDHELD_CALL(iPhoneInput, get_accelerationEventCount);
    KORVA_HANDHELD_CALL(iPhoneInput, get_acceleration);
    KORVA_HANDHELD_CALL(iPhoneInput, get_orientation);
    KORVA_HANDHELD_CALL(iPhoneInput, get_lastLocation);
    KORVA_HANDHELD_CALL(iPhoneSettings, get_screenOrientation);
    KORVA_HANDHELD_CALL(iPhoneSettings, set_screenOrientation);
    KORVA_HANDHELD_CALL(iPhoneSettings, get_verticalOrientation);
    KORVA_HANDHELD_CALL(iPhoneSettings, set_verticalOrientation);
    KORVA_HANDHELD_CALL(iPhoneSettings, get_screenCanDarken);
    KORVA_HANDHELD_CALL(iPhoneSettings, set_screenCanDarken);
    KORVA_HANDHELD_CALL(iPhoneSettings, get_uniqueIdentifier);
    KORVA_HANDHELD_CALL(iPhoneSettings, get_name);
    KORVA_HANDHELD_CALL(iPhoneSettings, get_model);
    KORVA_HANDHELD_CALL(iPhoneSettings, get_systemName);
    KORVA_HANDHELD_CALL(iPhoneSettings, get_systemVersion);
    KORVA_HANDHELD_CALL(iPhoneSettings, get_internetReachability);
    KORVA_HANDHELD_CALL(iPhoneSettings, get_generation);
    KORVA_HANDHELD_CALL(iPhoneSettings, get_locationServiceStatus);
    KORVA_HANDHELD_CALL(iPhoneSettings, get_locationServiceEnabledByUser);
    KORVA_HANDHELD_CALL(iPhoneSettings, StartLocationServiceUpdates);
    KORVA_HANDHELD_CALL(iPhoneSettings, StopLocationServiceUpdates);
    KORVA_HANDHELD_CALL(iPhoneKeyboard, Destroy);
    KORVA_HANDHELD_CALL(iPhoneKeyboard, iPhoneKeyboard_InternalConstructorHelper);
    KORVA_HANDHELD_CALL(iPhoneKeyboard, get_text);
    KORVA_HANDHELD_CALL(iPhoneKeyboard, set_text);
    KORVA_HANDHELD_CALL(iPhoneKeyboard, get_hideInput);
    KORVA_HANDHELD_CALL(iPhoneKeyboard, set_hideInput);
    KORVA_HANDHELD_CALL(iPhoneKeyboard, get_active);
    KORVA_HANDHELD_CALL(iPhoneKeyboard, set_active);
    KORVA_HANDHELD_CALL(iPhoneKeyboard, get_done);
    KORVA_HANDHELD_CALL(iPhoneKeyboard, get_area);
    KORVA_HANDHELD_CALL(iPhoneKeyboard, get_visible);
    KORVA_HANDHELD_CALL(iPhoneUtils, INTERNAL_CALL_PlayMovie);
    KORVA_HANDHELD_CALL(iPhoneUtils, INTERNAL_CALL_PlayMovieURL);
    KORVA_HANDHELD_CALL(iPhoneUtils, Vibrate);
}
