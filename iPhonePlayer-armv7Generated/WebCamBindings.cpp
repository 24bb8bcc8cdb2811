// The native halves of the managed WebCamTexture and WebCamDevice, over the
// engine's webcam texture and the platform's camera list.
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

#include <mono/metadata/object.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/GfxDevice/Formats/ImageReference.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Textures/PixelAccess.h"
#include "Runtime/Textures/VideoTexture.h"

namespace
{
// A managed WebCamDevice as it lies in a managed array.
struct ManagedWebCamDevice
{
    MonoString* name;
    int32_t flags;
};

WebCamTexture& WebCamSelf(ScriptingObjectPtr self)
{
    return *static_cast<WebCamTexture*>(ScriptingObjectToObjectOrThrow(self, WebCamTexture::GetClassIDStatic()));
}

// Pixel reads need a running, readable camera; otherwise they say why and
// read nothing.
bool CanReadPixels(const WebCamTexture& texture)
{
    if (!texture.IsCaptureReady())
    {
        ErrorString("Cannot get pixels when webcam is not running");
        return false;
    }
    if (!texture.IsReadable())
    {
        ErrorString("Cannot get pixels when webcam is non-readable");
        return false;
    }
    return true;
}

template <class T> T* WebCamArrayData(ScriptingArrayPtr array)
{
    return static_cast<T*>(ScriptingArrayElementAddress(array, 0, sizeof(T)));
}

void Internal_CreateWebCamTexture(ScriptingObjectPtr self, ScriptingStringPtr device, int width, int height, int fps)
{
    RequireNonNull(self);
    WebCamTexture* texture = static_cast<WebCamTexture*>(
        CreateObjectFromClassID(WebCamTexture::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (!texture)
        RaiseNullReferenceException("%s", "");
    texture->Reset();
    BindManagedWrapper(self, texture);
    texture->PostLoad(4);
    texture->SetRequestedWidth(width);
    texture->SetRequestedHeight(height);
    texture->SetRequestedFPS(float(fps));
    texture->SetDeviceName(ScriptingStringToStdString(device));
}

void INTERNAL_CALL_Play(ScriptingObjectPtr self)
{
    WebCamSelf(self).Play();
}
void INTERNAL_CALL_Pause(ScriptingObjectPtr self)
{
    WebCamSelf(self).Pause();
}
void INTERNAL_CALL_Stop(ScriptingObjectPtr self)
{
    WebCamSelf(self).Stop();
}
MonoBoolean get_isPlaying(ScriptingObjectPtr self)
{
    return WebCamSelf(self).IsPlaying();
}

ScriptingStringPtr get_deviceName(ScriptingObjectPtr self)
{
    WebCamTexture& texture = WebCamSelf(self);
    if (!texture.GetDeviceName().empty())
        return CreateScriptingStringFromStd(texture.GetDeviceName());
    std::vector<WebCamDeviceDescription> devices;
    EnumerateWebCamDevices(devices);
    return CreateScriptingStringFromStd(devices.empty() ? std::string("no camera available.") : devices[0].name);
}
void set_deviceName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    WebCamSelf(self).SetDeviceName(ScriptingStringToStdString(name));
}

float get_requestedFPS(ScriptingObjectPtr self)
{
    return WebCamSelf(self).GetRequestedFPS();
}
void set_requestedFPS(ScriptingObjectPtr self, float fps)
{
    WebCamSelf(self).SetRequestedFPS(fps);
}
int get_requestedWidth(ScriptingObjectPtr self)
{
    return WebCamSelf(self).GetRequestedWidth();
}
void set_requestedWidth(ScriptingObjectPtr self, int width)
{
    WebCamSelf(self).SetRequestedWidth(width);
}
int get_requestedHeight(ScriptingObjectPtr self)
{
    return WebCamSelf(self).GetRequestedHeight();
}
void set_requestedHeight(ScriptingObjectPtr self, int height)
{
    WebCamSelf(self).SetRequestedHeight(height);
}
MonoBoolean get_isReadable(ScriptingObjectPtr self)
{
    return WebCamSelf(self).IsReadable();
}
void MarkNonReadable(ScriptingObjectPtr self)
{
    WebCamSelf(self).SetReadable(false);
}

ScriptingArrayPtr get_devices()
{
    std::vector<WebCamDeviceDescription> devices;
    EnumerateWebCamDevices(devices);
    ScriptingArrayPtr array = CreateScriptingArray(GetMonoManager().GetCommonClasses().webCamDevice, devices.size());
    for (size_t i = 0; i < devices.size(); ++i)
    {
        MonoString* name = CreateScriptingStringFromStd(devices[i].name);
        ManagedWebCamDevice* element =
            (ManagedWebCamDevice*)ScriptingArrayElementAddress(array, i, sizeof(ManagedWebCamDevice));
        // The element lives in a managed array: the reference goes through the barrier.
        mono_gc_wbarrier_generic_store(&element->name, (MonoObject*)name);
        element->flags = devices[i].flags;
    }
    return array;
}

ColorRGBAf GetPixel(ScriptingObjectPtr self, int x, int y)
{
    WebCamTexture& texture = WebCamSelf(self);
    if (!CanReadPixels(texture))
        return ColorRGBAf(0, 0, 0, 0);
    const bool clamp = texture.GetSettings().m_WrapMode == 1;
    ColorRGBA32 pixel;
    {
        WebCamTexture::FrameLock lock(texture);
        pixel = GetImagePixel(reinterpret_cast<const uint8_t*>(texture.GetImageBuffer()), texture.GetImageWidth(),
                              texture.GetImageHeight(), texture.GetVideoFormat(), x, y, clamp);
    }
    return ColorRGBAf(pixel.r / 255.0f, pixel.g / 255.0f, pixel.b / 255.0f, pixel.a / 255.0f);
}

ScriptingArrayPtr GetPixels(ScriptingObjectPtr self, int x, int y, int blockWidth, int blockHeight)
{
    WebCamTexture& texture = WebCamSelf(self);
    if (blockWidth < 0 || blockHeight < 0 || int64_t(blockWidth) * int64_t(blockHeight) > int64_t(INT32_MAX))
        RaiseArgumentException("Pixel rectangle %d x %d is out of range", blockWidth, blockHeight);
    const size_t count = size_t(blockWidth) * size_t(blockHeight);
    ScriptingArrayPtr array = CreateScriptingArray(GetMonoManager().GetCommonClasses().color, count);
    if (count == 0 || !CanReadPixels(texture))
        return array;
    WebCamTexture::FrameLock lock(texture);
    GetImagePixelBlock(reinterpret_cast<const uint8_t*>(texture.GetImageBuffer()), texture.GetImageWidth(),
                       texture.GetImageHeight(), texture.GetVideoFormat(), x, y, blockWidth, blockHeight,
                       WebCamArrayData<ColorRGBAf>(array));
    return array;
}

ScriptingArrayPtr GetPixels32(ScriptingObjectPtr self, ScriptingArrayPtr colors)
{
    WebCamTexture& texture = WebCamSelf(self);
    const int width = texture.GetPixelWidth();
    const int height = texture.GetPixelHeight();
    const int64_t count = int64_t(width) * int64_t(height);
    if (colors && GetScriptingArrayLength(colors) != count)
    {
        char message[128];
        std::snprintf(message, sizeof(message),
                      "Input color array length needs to match width * height, but %d != %d * %d",
                      GetScriptingArrayLength(colors), width, height);
        ErrorString(message);
        return nullptr;
    }
    if (!colors)
        colors = CreateScriptingArray(GetMonoManager().GetCommonClasses().color32, size_t(count));
    const size_t bytes = size_t(GetScriptingArrayLength(colors)) * sizeof(ColorRGBA32);
    if (bytes < size_t(count) * 4)
    {
        ErrorString("Buffer is too small to get image data");
        return colors;
    }
    ImageReference destination(kTexFormatRGBA32, width, height, width * 4, WebCamArrayData<ColorRGBA32>(colors));
    WebCamTexture::FrameLock lock(texture);
    ImageReference source(texture.GetVideoFormat(), width, height, texture.GetImageWidth() * 4,
                          const_cast<uint32_t*>(texture.GetImageBuffer()));
    BlitImage(destination, source, 0);
    return colors;
}

int get_videoRotationAngle(ScriptingObjectPtr self)
{
    return WebCamSelf(self).GetVideoRotationAngle();
}
MonoBoolean get_videoVerticallyMirrored(ScriptingObjectPtr self)
{
    return WebCamSelf(self).IsVideoVerticallyMirrored();
}
MonoBoolean get_didUpdateThisFrame(ScriptingObjectPtr self)
{
    return WebCamSelf(self).DidUpdateThisFrame();
}
} // namespace

#define WEBCAM_CALL(method) REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WebCamTexture::" #method, method)

void RegisterWebCamInternalCalls()
{
    WEBCAM_CALL(Internal_CreateWebCamTexture);
    WEBCAM_CALL(INTERNAL_CALL_Play);
    WEBCAM_CALL(INTERNAL_CALL_Pause);
    WEBCAM_CALL(INTERNAL_CALL_Stop);
    WEBCAM_CALL(get_isPlaying);
    WEBCAM_CALL(get_deviceName);
    WEBCAM_CALL(set_deviceName);
    WEBCAM_CALL(get_requestedFPS);
    WEBCAM_CALL(set_requestedFPS);
    WEBCAM_CALL(get_requestedWidth);
    WEBCAM_CALL(set_requestedWidth);
    WEBCAM_CALL(get_requestedHeight);
    WEBCAM_CALL(set_requestedHeight);
    WEBCAM_CALL(get_isReadable);
    WEBCAM_CALL(MarkNonReadable);
    WEBCAM_CALL(get_devices);
    WEBCAM_CALL(GetPixel);
    WEBCAM_CALL(GetPixels);
    WEBCAM_CALL(GetPixels32);
    WEBCAM_CALL(get_videoRotationAngle);
    WEBCAM_CALL(get_videoVerticallyMirrored);
    WEBCAM_CALL(get_didUpdateThisFrame);
}
