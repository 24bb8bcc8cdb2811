// The internal-call registration list: one registrar per managed engine
// method bound to native code, called once while the managed runtime starts.
// Only calls whose native side exists are listed; each area adds its
// registrars here as it is built.

#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include "Classes/Korva/DisplayManager.h"
#include "Classes/KorvaAppController.h"
#include "Classes/RegisterMonoModules.h"
#include "Classes/RtlShaping.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Runtime/Mono/ScriptingBridgeInternalCalls.h"
#include "Runtime/Mono/Shell/ManagedRuntime.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
// Counts the calls that pass through Register. It is local to this file, so registrations made
// elsewhere do not add to it.
int s_Registered = 0;

// The name has the form Namespace.Class::Method with no parameter list, so Mono binds all
// overloads of that method name to the one function. The function comes in untyped, which means
// that its signature has to agree with the managed declaration without help from the compiler.
void Register(const char* name, const void* function)
{
    mono_add_internal_call(name, function);
    ++s_Registered;
}

void Handheld_StartActivityIndicator()
{
    StartActivityIndicator();
}
void Handheld_StopActivityIndicator()
{
    StopActivityIndicator();
}
MonoString* GUIUtility_get_systemCopyBuffer()
{
    // The string returned by GetSystemCopyBuffer is a temporary that lives until the end of this
    // statement, so the managed string has to be made within it. Because the text is passed as a C
    // string, it ends at the first zero character.
    return CreateScriptingStringFromCString(GetSystemCopyBuffer().c_str());
}
void GUIUtility_set_systemCopyBuffer(MonoString* value)
{
    SetSystemCopyBuffer(ScriptingStringToStdString(value));
}
MonoString* SystemInfo_get_operatingSystem()
{
    // As with the copy buffer, the C string is valid just for this one statement; splitting it
    // into a stored pointer and a later call would leave the pointer dangling.
    return CreateScriptingStringFromCString(GetOperatingSystemName().c_str());
}
MonoString* SystemInfo_get_processorType()
{
    return CreateScriptingStringFromCString(GetProcessorType().c_str());
}
int SystemInfo_get_processorCount()
{
    return QueryProcessorCount();
}
int SystemInfo_get_systemMemorySize()
{
    return QueryPhysicalMemoryMB();
}
MonoBoolean SystemInfo_get_supportsVibration()
{
    // The result is written out as 1 or 0 because the managed side takes a byte rather than a C++
    // bool.
    return SupportsVibration() ? 1 : 0;
}
int Application_get_systemLanguage()
{
    return GetSystemLanguage();
}
// Display handles come from scripts: the display manager looks them up among
// its connections before anything is used, so an unknown handle reads as an
// absent display.
void Display_GetSystemExtImpl(void* screen, int* width, int* height)
{
    // The cast merely gives the script's handle a type; nothing is read through it here. The width
    // and height pointers are passed on for the display manager to fill.
    GetDisplaySystemSize(static_cast<PlatformScreen*>(screen), width, height);
}
void Display_GetRenderingExtImpl(void* screen, int* width, int* height)
{
    GetDisplaySystemSize(static_cast<PlatformScreen*>(screen), width, height);
}
// The managed RenderBuffer: a render-texture id word (left as it is) and
// the surface handle that is written.
struct DisplayRenderBuffer
{
    // This struct is laid over memory that the script passes by pointer, so the order and size of
    // the fields are a contract with the managed struct. With the 4-byte pointers of armv7, the id
    // is at offset 0, the surface at offset 4, and the whole takes 8 bytes.
    int32_t renderTextureInstanceID;
    void* surface;
};
void Display_GetRenderingBuffersImpl(void* screen, DisplayRenderBuffer* color, DisplayRenderBuffer* depth)
{
    // Both handles start as null, so one that the lookup leaves unwritten reaches the script as
    // null and not as stack garbage.
    RenderSurfaceHandle c = nullptr;
    RenderSurfaceHandle d = nullptr;
    GetDisplayRenderingBuffers(static_cast<PlatformScreen*>(screen), &c, &d);
    // Assigned even when the handle is null, which replaces whatever surface the script's struct
    // held from an earlier call.
    color->surface = c;
    depth->surface = d;
}
void Display_SetRenderingResolutionImpl(void* screen, int width, int height)
{
    SetDisplayRenderingResolution(static_cast<PlatformScreen*>(screen), width, height);
}

// From here on there is one small registrar per method. They all take no arguments and return
// nothing, so that kRegistrars can hold them in a single table, and each one pairs a managed name
// with its native function.
void Register_Handheld_StartActivityIndicator()
{
    Register("KorvaEngine.Handheld::StartActivityIndicator", (const void*)&Handheld_StartActivityIndicator);
}
void Register_Handheld_StopActivityIndicator()
{
    Register("KorvaEngine.Handheld::StopActivityIndicator", (const void*)&Handheld_StopActivityIndicator);
}
void Register_GUIUtility_get_systemCopyBuffer()
{
    Register("KorvaEngine.GUIUtility::get_systemCopyBuffer", (const void*)&GUIUtility_get_systemCopyBuffer);
}
void Register_GUIUtility_set_systemCopyBuffer()
{
    Register("KorvaEngine.GUIUtility::set_systemCopyBuffer", (const void*)&GUIUtility_set_systemCopyBuffer);
}
void Register_SystemInfo_get_operatingSystem()
{
    Register("KorvaEngine.SystemInfo::get_operatingSystem", (const void*)&SystemInfo_get_operatingSystem);
}
void Register_SystemInfo_get_processorType()
{
    Register("KorvaEngine.SystemInfo::get_processorType", (const void*)&SystemInfo_get_processorType);
}
void Register_SystemInfo_get_processorCount()
{
    Register("KorvaEngine.SystemInfo::get_processorCount", (const void*)&SystemInfo_get_processorCount);
}
void Register_SystemInfo_get_systemMemorySize()
{
    Register("KorvaEngine.SystemInfo::get_systemMemorySize", (const void*)&SystemInfo_get_systemMemorySize);
}
void Register_SystemInfo_get_supportsVibration()
{
    Register("KorvaEngine.SystemInfo::get_supportsVibration", (const void*)&SystemInfo_get_supportsVibration);
}
void Register_Application_get_systemLanguage()
{
    Register("KorvaEngine.Application::get_systemLanguage", (const void*)&Application_get_systemLanguage);
}

void Register_Display_GetSystemExtImpl()
{
    Register("KorvaEngine.Display::GetSystemExtImpl", (const void*)&Display_GetSystemExtImpl);
}
void Register_Display_GetRenderingExtImpl()
{
    Register("KorvaEngine.Display::GetRenderingExtImpl", (const void*)&Display_GetRenderingExtImpl);
}
void Register_Display_GetRenderingBuffersImpl()
{
    Register("KorvaEngine.Display::GetRenderingBuffersImpl", (const void*)&Display_GetRenderingBuffersImpl);
}
void Register_Display_SetRenderingResolutionImpl()
{
    Register("KorvaEngine.Display::SetRenderingResolutionImpl", (const void*)&Display_SetRenderingResolutionImpl);
}

typedef void (*InternalCallRegistrar)();
// A registrar runs only if it is listed here. Adding a call takes three steps: the native
// function, its Register_ wrapper and a row in this table. The order of the rows is free, since
// each row registers a different name; the groups are for the reader.
const InternalCallRegistrar kRegistrars[] = {
    // Application
    Register_Application_get_systemLanguage,
    // Display
    Register_Display_GetSystemExtImpl,
    Register_Display_GetRenderingExtImpl,
    Register_Display_GetRenderingBuffersImpl,
    Register_Display_SetRenderingResolutionImpl,
    // GUIUtility
    Register_GUIUtility_get_systemCopyBuffer,
    Register_GUIUtility_set_systemCopyBuffer,
    // Handheld
    Register_Handheld_StartActivityIndicator,
    Register_Handheld_StopActivityIndicator,
    // SystemInfo
    Register_SystemInfo_get_operatingSystem,
    Register_SystemInfo_get_processorType,
    Register_SystemInfo_get_processorCount,
    Register_SystemInfo_get_systemMemorySize,
    Register_SystemInfo_get_supportsVibration,
};
} // namespace

void RegisterInternalCalls()
{
    // The table runs before the area registrars. Mono keeps one function per name, so if a later
    // registrar used a name from this table, the later function would be the one that scripts
    // reach.
    for (InternalCallRegistrar registrar : kRegistrars)
        registrar();
    // The engine API's own areas.
    RegisterEngineApiInternalCalls();
    // The scripting bridge's own calls: objects, and through them the
    // behaviours and coroutines, the script-facing object services and the
    // game-object queries (each group registered there, once).
    RegisterScriptingBridgeInternalCalls();
}

// Calls the registrar of each engine area in turn. A new area needs its call in this list, since
// its own registrar does nothing until it is run. These registrars do not go through Register,
// which is private to this file.
void RegisterEngineApiInternalCalls()
{
    RegisterMathInternalCalls();
    RegisterTimeInternalCalls();
    RegisterDebugInternalCalls();
    RegisterLayerMaskInternalCalls();
    RegisterTransformInternalCalls();
    RegisterRandomInternalCalls();
    RegisterCoreObjectInternalCalls();
    RegisterPlayerPrefsInternalCalls();
    // When started from RegisterInternalCalls, Application::get_systemLanguage is already bound at
    // this point, through kRegistrars.
    RegisterApplicationInternalCalls();
    RegisterShaderInternalCalls();
    RegisterCrashReportInternalCalls();
    RegisterWWWInternalCalls();
    RegisterNotificationInternalCalls();
    RegisterResourcesInternalCalls();
    RegisterSystemInfoInternalCalls();
    RegisterProfilerInternalCalls();
    RegisterTextAssetInternalCalls();
    RegisterAssetBundleInternalCalls();
    RegisterCachingInternalCalls();
    RegisterMeshInternalCalls();
    RegisterRendererInternalCalls();
    RegisterRendererComponentInternalCalls();
    RegisterLegacyParticleInternalCalls();
    RegisterProjectionEffectInternalCalls();
    RegisterMaterialInternalCalls();
    RegisterGLInternalCalls();
    RegisterMaterialPropertyBlockInternalCalls();
    RegisterGraphicsInternalCalls();
    RegisterGeometryUtilityInternalCalls();
    RegisterGradientInternalCalls();
    RegisterAnimationCurveInternalCalls();
    RegisterAnimationInternalCalls();
    RegisterAnimatorInternalCalls();
    RegisterAvatarInternalCalls();
    RegisterLightProbesInternalCalls();
    RegisterLightmapSettingsInternalCalls();
    RegisterInputInternalCalls();
    RegisterHandheldInternalCalls();
    RegisterAdInternalCalls();
    RegisterGameCenterInternalCalls();
    RegisterCursorInternalCalls();
    RegisterCameraInternalCalls();
    RegisterLightInternalCalls();
    RegisterLODGroupInternalCalls();
    RegisterProceduralMaterialInternalCalls();
    RegisterParticleSystemInternalCalls();
    RegisterWindZoneInternalCalls();
    RegisterTextureInternalCalls();
    RegisterWebCamInternalCalls();
    RegisterAudioInternalCalls();
    RegisterScreenInternalCalls();
    RegisterComputeInternalCalls();
    RegisterSpriteInternalCalls();
    RegisterFontInternalCalls();
    RegisterGUIElementInternalCalls();
    RegisterPhysicsQueryInternalCalls();
    RegisterPhysics2DInternalCalls();
    RegisterPhysicsControllerInternalCalls();
    RegisterPhysicsJointInternalCalls();
    RegisterPhysicsWheelInternalCalls();
    RegisterNavigationInternalCalls();
    RegisterPhysicsClothInternalCalls();
    RegisterTerrainInternalCalls();
    RegisterNetworkInternalCalls();
    RegisterGUIStyleInternalCalls();
    RegisterGUISettingsInternalCalls();
    RegisterEventInternalCalls();
    RegisterGUIInternalCalls();
    RegisterGUIUtilityInternalCalls();
    RegisterGUILayoutUtilityInternalCalls();
    RegisterGizmosInternalCalls();
    // The game scripts' right-to-left shaping.
    RegisterRtlShaperInternalCalls();
}

// Registers a table of name and function pairs, such as the profiler's. It calls Mono directly, so
// these entries leave s_Registered unchanged. A count of 0 registers nothing.
void RegisterInternalCallEntries(const InternalCallEntry* entries, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        mono_add_internal_call(entries[i].name, entries[i].function);
}

// Reports the calls bound through kRegistrars, not the total for the engine: after one run of
// RegisterInternalCalls the result is 14, the number of rows in that table.
int RegisteredInternalCallCount()
{
    return s_Registered;
}
