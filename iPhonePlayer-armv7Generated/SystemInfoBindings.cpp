// The native halves of the managed SystemInfo that answer from the graphics
// device's capability record, the build settings and the device: the
// processor, memory, system-name and vibration answers are the shell's own
// (RegisterInternalCalls.cpp).

#include <mono/metadata/loader.h>

#include "Classes/DeviceQueries.h"
#include "Classes/MotionSensors.h"
#include "Platform/Foundation/SystemLog.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
const int kHandheldDeviceType = 1;

// The common gate for the answers that depend on render textures: shadows, cubemap rendering,
// image effects, target count and format support. With render textures disabled they report no
// support, whatever the capability record says.
bool RenderTexturesUsable()
{
    return RenderTexture::IsEnabled();
}

bool BuildHasShadows()
{
    // Settings may be absent, and a build without them counts as having no shadows.
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings && settings->hasShadows;
}

int SystemInfo_get_graphicsMemorySize()
{
    return int(gGraphicsCaps.videoMemoryMB);
}
ScriptingStringPtr SystemInfo_get_graphicsDeviceName()
{
    return CreateScriptingStringFromCString(gGraphicsCaps.rendererString.c_str());
}
ScriptingStringPtr SystemInfo_get_graphicsDeviceVendor()
{
    return CreateScriptingStringFromCString(gGraphicsCaps.vendorString.c_str());
}
int SystemInfo_get_graphicsDeviceID()
{
    return gGraphicsCaps.rendererID;
}
int SystemInfo_get_graphicsDeviceVendorID()
{
    return gGraphicsCaps.vendorID;
}
ScriptingStringPtr SystemInfo_get_graphicsDeviceVersion()
{
    return CreateScriptingStringFromCString(gGraphicsCaps.fixedVersionString.c_str());
}
int SystemInfo_get_graphicsShaderLevel()
{
    return gGraphicsCaps.shaderCaps;
}
// A constant -1 is returned without consulting the capability record, so scripts get no measured
// rate from this call.
int SystemInfo_get_graphicsPixelFillrate()
{
    return -1;
}
MonoBoolean SystemInfo_get_supportsShadows()
{
    // Three things must hold: render textures are enabled, the build settings include shadows, and
    // the device can render to the depth format. The first one that fails ends the test.
    return RenderTexturesUsable() && BuildHasShadows() && gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDepth];
}
MonoBoolean SystemInfo_get_supportsRenderTextures()
{
    return RenderTexturesUsable();
}
MonoBoolean SystemInfo_get_supportsRenderToCubemap()
{
    return RenderTexturesUsable() && gGraphicsCaps.supportsRenderToCubemap;
}
MonoBoolean SystemInfo_get_supportsImageEffects()
{
    // The record holds a level here, not a flag, so a level above zero counts as support and zero
    // does not.
    return RenderTexturesUsable() && gGraphicsCaps.npotRenderTextureSupport > 0;
}
MonoBoolean SystemInfo_get_supports3DTextures()
{
    return gGraphicsCaps.supports3DTextures;
}
MonoBoolean SystemInfo_get_supportsComputeShaders()
{
    return gGraphicsCaps.supportsComputeShaders;
}
MonoBoolean SystemInfo_get_supportsInstancing()
{
    return gGraphicsCaps.supportsInstancing;
}
int SystemInfo_get_supportedRenderTargetCount()
{
    // Zero targets are reported while render textures are disabled, even if the device record
    // allows several.
    return RenderTexturesUsable() ? gGraphicsCaps.maxMRTs : 0;
}
// The managed property is an integer, so the flag is turned into exactly 1 or 0.
int SystemInfo_get_supportsStencil()
{
    return gGraphicsCaps.supportsStencil ? 1 : 0;
}
// One function serves three managed properties in the table below: vertex programs, accelerometer
// and location service. Changing its answer changes all three; a property that needs its own test
// needs its own function.
MonoBoolean SystemInfo_get_true()
{
    return 1;
}
// A number outside the record's format table is not supported.
MonoBoolean SystemInfo_SupportsRenderTextureFormat(int format)
{
    // The range tests stand before the table lookup because the number comes straight from a
    // script. A format of -1 stops at the first comparison and kRTFormatCount itself at the
    // second, so neither is used as an index.
    return RenderTexturesUsable() && format >= 0 && format < kRTFormatCount &&
           gGraphicsCaps.supportsRenderTextureFormat[format];
}
int SystemInfo_get_npotSupport()
{
    return gGraphicsCaps.npotSupport;
}
ScriptingStringPtr SystemInfo_get_deviceModel()
{
    // The C string is used within this one expression, so a string object returned by value would
    // still be alive while the managed copy is made. The identifier and name getters below depend
    // on the same thing.
    return CreateScriptingStringFromCString(GetHardwareModel().c_str());
}
ScriptingStringPtr SystemInfo_get_deviceUniqueIdentifier()
{
    return CreateScriptingStringFromCString(QueryDeviceUniqueId().c_str());
}
ScriptingStringPtr SystemInfo_get_deviceName()
{
    return CreateScriptingStringFromCString(QueryDeviceName().c_str());
}
MonoBoolean SystemInfo_get_supportsGyroscope()
{
    return IsGyroAvailable();
}
// A fixed answer: no query is made, and the constant must agree with the managed enumeration that
// scripts compare it with.
int SystemInfo_get_deviceType()
{
    return kHandheldDeviceType;
}
int SystemInfo_get_maxTextureSize()
{
    return gGraphicsCaps.maxTextureSize;
}
} // namespace

void RegisterSystemInfoInternalCalls()
{
    // Each row pairs a full managed name with the address of its native half. The cast to const
    // void* drops the function's type, so the compiler cannot check a signature against the
    // managed declaration; the two must be kept in step by hand. A row whose name is mistyped also
    // compiles. The table is static, so its storage outlasts this call.
    static const InternalCallEntry kEntries[] = {
        {"KorvaEngine.SystemInfo::get_graphicsMemorySize", (const void*)&SystemInfo_get_graphicsMemorySize},
        {"KorvaEngine.SystemInfo::get_graphicsDeviceName", (const void*)&SystemInfo_get_graphicsDeviceName},
        {"KorvaEngine.SystemInfo::get_graphicsDeviceVendor", (const void*)&SystemInfo_get_graphicsDeviceVendor},
        {"KorvaEngine.SystemInfo::get_graphicsDeviceID", (const void*)&SystemInfo_get_graphicsDeviceID},
        {"KorvaEngine.SystemInfo::get_graphicsDeviceVendorID", (const void*)&SystemInfo_get_graphicsDeviceVendorID},
        {"KorvaEngine.SystemInfo::get_graphicsDeviceVersion", (const void*)&SystemInfo_get_graphicsDeviceVersion},
        {"KorvaEngine.SystemInfo::get_graphicsShaderLevel", (const void*)&SystemInfo_get_graphicsShaderLevel},
        {"KorvaEngine.SystemInfo::get_graphicsPixelFillrate", (const void*)&SystemInfo_get_graphicsPixelFillrate},
        {"KorvaEngine.SystemInfo::get_supportsShadows", (const void*)&SystemInfo_get_supportsShadows},
        {"KorvaEngine.SystemInfo::get_supportsRenderTextures", (const void*)&SystemInfo_get_supportsRenderTextures},
        {"KorvaEngine.SystemInfo::get_supportsRenderToCubemap", (const void*)&SystemInfo_get_supportsRenderToCubemap},
        {"KorvaEngine.SystemInfo::get_supportsImageEffects", (const void*)&SystemInfo_get_supportsImageEffects},
        {"KorvaEngine.SystemInfo::get_supports3DTextures", (const void*)&SystemInfo_get_supports3DTextures},
        {"KorvaEngine.SystemInfo::get_supportsComputeShaders", (const void*)&SystemInfo_get_supportsComputeShaders},
        {"KorvaEngine.SystemInfo::get_supportsInstancing", (const void*)&SystemInfo_get_supportsInstancing},
        {"KorvaEngine.SystemInfo::get_supportedRenderTargetCount",
         (const void*)&SystemInfo_get_supportedRenderTargetCount},
        {"KorvaEngine.SystemInfo::get_supportsStencil", (const void*)&SystemInfo_get_supportsStencil},
        {"KorvaEngine.SystemInfo::get_supportsVertexPrograms", (const void*)&SystemInfo_get_true},
        {"KorvaEngine.SystemInfo::SupportsRenderTextureFormat", (const void*)&SystemInfo_SupportsRenderTextureFormat},
        {"KorvaEngine.SystemInfo::get_npotSupport", (const void*)&SystemInfo_get_npotSupport},
        {"KorvaEngine.SystemInfo::get_deviceModel", (const void*)&SystemInfo_get_deviceModel},
        {"KorvaEngine.SystemInfo::get_deviceUniqueIdentifier", (const void*)&SystemInfo_get_deviceUniqueIdentifier},
        {"KorvaEngine.SystemInfo::get_deviceName", (const void*)&SystemInfo_get_deviceName},
        {"KorvaEngine.SystemInfo::get_supportsAccelerometer", (const void*)&SystemInfo_get_true},
        {"KorvaEngine.SystemInfo::get_supportsGyroscope", (const void*)&SystemInfo_get_supportsGyroscope},
        {"KorvaEngine.SystemInfo::get_supportsLocationService", (const void*)&SystemInfo_get_true},
        {"KorvaEngine.SystemInfo::get_deviceType", (const void*)&SystemInfo_get_deviceType},
        {"KorvaEngine.SystemInfo::get_maxTextureSize", (const void*)&SystemInfo_get_maxTextureSize},
    };
    // The array is passed without a separate count, so adding a row above needs no second edit
    // here.
    RegisterInternalCallEntries(kEntries);
}
