/*
 * Moves live video frames from a source into a GPU texture, with a CPU copy in between when the
 * texture is readable. Once per frame UpdateVideoTextures walks the shared list of live textures;
 * a playing camera texture asks its capture for a new frame, sets up its memory on the first one,
 * copies the frame in under the image lock and uploads it. The capture holds a raw pointer to the
 * CPU image, so it has to be destroyed before that image is freed. The platform's camera functions
 * come in through one shared set of hooks, whose pointers may be null.
 */
#include "Runtime/Textures/VideoTexture.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/Formats/ImageReference.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "Runtime/Player/Startup/PlayerRuntimeServices.h"
#include "Runtime/Textures/ScreenManager.h"

namespace
{
// Opaque in the ARGB32 layout: the fill of a fresh frame image.
const uint32_t kFillPixel = 255;

std::vector<BaseVideoTexture*>& VideoTextures()
{
    // Built on first use, so the list exists before the first texture adds itself, whatever the
    // order of static initialisation.
    static std::vector<BaseVideoTexture*> s_Textures;
    return s_Textures;
}

WebCamCaptureHooks& CaptureHooks()
{
    static WebCamCaptureHooks s_Hooks;
    return s_Hooks;
}

// Rounds up: 640 gives 1024, 512 stays 512, and 0 or less gives 1. The bound of 2^30 ends the loop
// before the shift can overflow an int.
int NextPowerOfTwoVideoSize(int v)
{
    int p = 1;
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

bool DeviceHasNPOT()
{
    return gGraphicsCaps.npotSupport != 0;
}

// A requested rate as the capture takes it: truncated, and 0 for a value no
// integer holds (the capture then runs at its own default rate).
int TruncatedFPS(float fps)
{
    // Written as a negated comparison so that NaN also ends up as 0. Converting a float that int
    // cannot hold would be undefined, hence the upper bound.
    if (!(fps > 0.0f) || fps >= float(INT_MAX))
        return 0;
    return int(fps);
}
} // namespace

// ---- BaseVideoTexture ----------------------------------------------------------

int BaseVideoTexture::ImageRowLength(int width)
{
    // Must agree with m_ImageWidth as InitVideoMemory computes it, or copied rows would shear.
    // Without NPOT support 640 gives 641 and 512 gives 512; with it both stay as they are.
    return !IsPositivePowerOfTwo(width) && !DeviceHasNPOT() ? width + 1 : width;
}

BaseVideoTexture::BaseVideoTexture(MemLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
    VideoTextures().push_back(this);
}

BaseVideoTexture::~BaseVideoTexture()
{
    ReleaseVideoMemory();
    std::vector<BaseVideoTexture*>& list = VideoTextures();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // Set by UploadImage, so a texture that never uploaded a full image asks the device to delete
    // nothing here.
    if (m_Uploaded)
    {
        if (GfxDevice* device = GetGfxDevicePtr())
            device->DeleteTexture(GetTextureID());
        m_Uploaded = false;
    }
}

const std::vector<BaseVideoTexture*>& BaseVideoTexture::GetVideoTextures()
{
    return VideoTextures();
}

bool BaseVideoTexture::CanSetReadable(bool) const
{
    return true;
}

// Changes the flag alone: no memory is allocated or freed here. InitVideoMemory reads the flag
// when it next runs.
void BaseVideoTexture::SetReadable(bool readable)
{
    if (CanSetReadable(readable))
        m_IsReadable = readable;
}

int BaseVideoTexture::ColorSpaceFlag() const
{
    return GetActiveTextureColorSpace();
}

// Sets up the sizes, the CPU image and the GPU texture for one frame size. For 640x480 without
// NPOT support the GPU texture is 1024x512 and the image 641x481; with NPOT support both are
// 640x480.
void BaseVideoTexture::InitVideoMemory(int width, int height)
{
    // Has to come before m_ImageWidth changes, because the release uses the old width to find the
    // start of the block.
    ReleaseVideoMemory();
    m_VideoWidth = width;
    m_VideoHeight = height;
    m_PaddedWidth = DeviceHasNPOT() ? width : NextPowerOfTwoVideoSize(width);
    m_PaddedHeight = DeviceHasNPOT() ? height : NextPowerOfTwoVideoSize(height);
    m_ImageHeight = std::min(height + 1, m_PaddedHeight);
    m_ImageWidth = std::min(width + 1, m_PaddedWidth);
    if (m_IsReadable)
    {
        // The image and the guard row before it, counted in 64 bits.
        const int64_t pixels = int64_t(m_ImageWidth) * int64_t(m_ImageHeight + 1);
        // Staying below 2^30 pixels keeps the byte count, four times as much, below 2^32. A
        // refused size leaves no image and creates no GPU texture.
        if (width <= 0 || height <= 0 || pixels >= (int64_t(1) << 30))
        {
            ErrorString("integer overflow in multiplication");
            m_ImageWidth = m_ImageHeight = 0;
            return;
        }
        uint32_t* block = static_cast<uint32_t*>(KORVA_MALLOC_ALIGNED(kMemTexture, size_t(pixels) * 4, 16));
        if (!block)
            return;
        // The image starts one row into the block, so this pointer is not the one the allocator
        // returned.
        m_ImageBuffer = block + m_ImageWidth;
        std::fill(m_ImageBuffer, m_ImageBuffer + size_t(m_ImageWidth) * m_ImageHeight, kFillPixel);
    }
    CreateGfxTexture();
}

void BaseVideoTexture::ReleaseVideoMemory()
{
    // Steps back over the guard row to the address that was allocated. The sizes are kept, so the
    // texture still reports its last frame size after a release.
    if (m_ImageBuffer)
        FreeMemory(m_ImageBuffer - m_ImageWidth, kMemTexture);
    m_ImageBuffer = nullptr;
}

void BaseVideoTexture::CreateGfxTexture()
{
    if (m_IsReadable && m_ImageBuffer)
    {
        // The first upload has to cover the whole GPU texture. An image smaller than that cannot
        // be passed directly, so a temporary filled with the same colour is sent instead; later
        // frames replace just the image's rectangle.
        if (m_PaddedWidth == m_ImageWidth && m_PaddedHeight == m_ImageHeight)
            UploadImage(m_ImageBuffer);
        else
        {
            std::vector<uint32_t> padded(size_t(m_PaddedWidth) * size_t(m_PaddedHeight), kFillPixel);
            UploadImage(padded.data());
        }
    }
    m_DidUpdateThisFrame = true;
    if (GfxDevice* device = GetGfxDevicePtr())
        device->SetTextureParams(GetTextureID(), kTexDim2D, 1, 1, 1, false, ColorSpaceFlag());
    SetTexelSize(1.0f / float(m_PaddedWidth), 1.0f / float(m_PaddedHeight));
    // Tells materials which part of the GPU texture holds the picture: 640x480 in 1024x512 gives
    // 0.625 and 0.9375.
    SetUVScale(float(m_VideoWidth) / float(m_PaddedWidth), float(m_VideoHeight) / float(m_PaddedHeight));
    NotifyUVScaleChanged();
}

// The pixels must cover the padded size, not the image size, since the whole texture is read from
// them.
void BaseVideoTexture::UploadImage(const uint32_t* pixels)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (!device)
        return;
    const int size = m_PaddedWidth * m_PaddedHeight * 4;
    device->UploadTexture2D(GetTextureID(), kTexDim2D, reinterpret_cast<const uint8_t*>(pixels), size, m_PaddedWidth,
                            m_PaddedHeight, GetVideoFormat(), 1, 1, 0, 0, ColorSpaceFlag());
    RegisterTextureID(GetTextureID(), this);
    m_Uploaded = true;
}

void BaseVideoTexture::UploadFrame()
{
    // Without a CPU image there is nothing to upload. A texture that is not readable still counts
    // as updated, as its frames come through the platform's texture cache; a readable one that has
    // no image does not.
    if (!m_ImageBuffer)
    {
        m_DidUpdateThisFrame = !m_IsReadable;
        return;
    }
    // The spare row and column repeat the frame's last ones, so filtering
    // at the frame's edge does not pull in texels beyond it.
    if (m_VideoHeight < m_ImageHeight && m_ImageHeight > 1)
        std::memcpy(m_ImageBuffer + size_t(m_VideoHeight) * m_ImageWidth,
                    m_ImageBuffer + size_t(m_VideoHeight - 1) * m_ImageWidth, size_t(m_ImageWidth) * 4);
    // Runs after the row copy and over the spare row too, so the corner texel also ends up with
    // the frame's last value.
    if (m_VideoWidth < m_ImageWidth && m_ImageWidth > 1)
        for (int y = 0; y < m_ImageHeight; ++y)
            m_ImageBuffer[size_t(y) * m_ImageWidth + m_VideoWidth] =
                m_ImageBuffer[size_t(y) * m_ImageWidth + m_VideoWidth - 1];
    // Replaces the image's rectangle at the origin; the rest of a padded texture keeps its fill.
    if (GfxDevice* device = GetGfxDevicePtr())
        device->UploadTextureSubData2D(GetTextureID(), reinterpret_cast<const uint8_t*>(m_ImageBuffer),
                                       m_ImageWidth * m_ImageHeight * 4, 0, 0, 0, m_ImageWidth, m_ImageHeight,
                                       GetVideoFormat(), ColorSpaceFlag());
    m_DidUpdateThisFrame = true;
}

bool BaseVideoTexture::ExtractImage(const ImageReference& image) const
{
    if (!m_ImageBuffer)
        return false;
    // Wraps the image without copying it. The row length is the image's and the width the frame's,
    // so the spare column is stepped over and the spare row is never reached.
    ImageReference frame(GetVideoFormat(), m_VideoWidth, m_VideoHeight, m_ImageWidth * 4,
                         const_cast<uint32_t*>(m_ImageBuffer));
    BlitImage(image, frame, 0);
    return true;
}

void BaseVideoTexture::CopyPixelBuffer(const VideoPixelBuffer& buffer, unsigned* width, unsigned* height,
                                       uint32_t* destination)
{
    *width = buffer.width;
    *height = buffer.height;
    // A call with a null destination is a size query: width and height are already set at this
    // point.
    if (!destination || !buffer.baseAddress)
        return;
    const size_t stride = size_t(ImageRowLength(int(buffer.width)));
    // Flips the rows: with 480 rows, destination row 0 takes source row 479. A spare column is
    // left unwritten here and is filled by UploadFrame.
    for (unsigned y = 0; y < buffer.height; ++y)
        std::memcpy(destination + stride * y, buffer.baseAddress + buffer.bytesPerRow * (buffer.height - 1 - y),
                    size_t(buffer.width) * 4);
}

void BaseVideoTexture::UpdateVideoTextures()
{
    // A copy: an update may make or destroy textures through scripts' hooks.
    const std::vector<BaseVideoTexture*> textures = VideoTextures();
    // Clears the flags of paused textures too, and before the first update runs, so a set flag
    // means a frame taken since this pass began.
    for (BaseVideoTexture* texture : textures)
        texture->m_DidUpdateThisFrame = false;
    for (BaseVideoTexture* texture : textures)
        if (texture->IsPlaying())
            texture->Update();
}

void BaseVideoTexture::PauseVideoTextures()
{
    const std::vector<BaseVideoTexture*> textures = VideoTextures();
    for (BaseVideoTexture* texture : textures)
        texture->Pause();
}

void BaseVideoTexture::StopVideoTextures()
{
    const std::vector<BaseVideoTexture*> textures = VideoTextures();
    for (BaseVideoTexture* texture : textures)
    {
        // Stopping comes first, so a camera's capture and image are gone before the two device
        // hooks run.
        texture->Stop();
        texture->UnloadFromGfxDevice();
        texture->UploadToGfxDevice();
    }
}

// ---- Cameras -------------------------------------------------------------------

void SetWebCamCaptureHooks(const WebCamCaptureHooks& hooks)
{
    CaptureHooks() = hooks;
}

void EnumerateWebCamDevices(std::vector<WebCamDeviceDescription>& devices)
{
    // Cleared before the hook is checked, so the caller gets an empty list rather than old entries
    // when there is no capture interface.
    devices.clear();
    if (!CaptureHooks().enumerateDevices)
    {
        ErrorString("Video Capture is not available on this device. Make sure you are running iOS 4.0 or newer");
        return;
    }
    CaptureHooks().enumerateDevices(devices);
}

// An empty name picks the first device, and of several devices with the same name the first one
// wins. Without a capture interface two errors are logged: one from the enumeration and one from
// here.
int FindWebCamDeviceIndex(const std::string& name)
{
    std::vector<WebCamDeviceDescription> devices;
    EnumerateWebCamDevices(devices);
    if (!name.empty())
    {
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i].name == name)
                return int(i);
        ErrorString("Cannot find webcam device " + name + ".");
        return -1;
    }
    if (!devices.empty())
        return 0;
    ErrorString("No available webcams are found. Either there is no webcam connected, or they are all in use by "
                "other applications (like Skype).");
    return -1;
}

// ---- WebCamTexture -------------------------------------------------------------

WebCamTexture::WebCamTexture(MemLabel label, ObjectCreationMode mode) : BaseVideoTexture(label, mode) {}

WebCamTexture::~WebCamTexture()
{
    // The capture goes first: once it is gone no frame writes into the image
    // the base frees.
    DestroyCapture();
}

// Must not run while a FrameLock is alive: the lock keeps its own copy of the pointer and unlocks
// through it.
void WebCamTexture::DestroyCapture()
{
    delete m_Capture;
    m_Capture = nullptr;
}

bool WebCamTexture::Play()
{
    // The capture is made on the first Play and kept through Pause, so a changed device name, size
    // or rate takes effect only after Stop and another Play.
    if (!m_CaptureReady)
    {
        const int device = FindWebCamDeviceIndex(m_DeviceName);
        if (device >= 0 && CaptureHooks().createCapture)
        {
            m_Capture = CaptureHooks().createCapture(device, m_RequestedWidth, m_RequestedHeight,
                                                     TruncatedFPS(m_RequestedFPS), IsReadable());
            m_CaptureReady = m_Capture != nullptr;
        }
    }
    if (m_CaptureReady)
        m_Capture->Start();
    // Reached without a capture as well: the texture then counts as playing, its updates return at
    // once, and the next Play tries again to make one.
    return BaseVideoTexture::Play();
}

void WebCamTexture::Pause()
{
    if (m_CaptureReady)
        m_Capture->Pause();
    BaseVideoTexture::Pause();
}

void WebCamTexture::Stop()
{
    if (m_CaptureReady)
    {
        // The capture goes before the image it writes into, as in the destructor.
        DestroyCapture();
        m_CaptureReady = false;
        ReleaseVideoMemory();
    }
    BaseVideoTexture::Stop();
}

void WebCamTexture::UpdateVideoTexture()
{
    if (!m_Capture)
        return;
    unsigned width = 0, height = 0;
    // With no new frame the texture keeps its last picture, and the updated flag stays as
    // UpdateVideoTextures cleared it.
    if (!m_Capture->TakeNewFrameSize(&width, &height))
        return;
    // The memory is set up here rather than in Play because the real frame size is known only once
    // a frame has arrived; it may differ from the requested one.
    if (m_Capture->NeedInitTexture())
    {
        InitVideoMemory(int(width), int(height));
        m_Capture->InitTexture(IsReadable() ? GetImageBuffer() : nullptr, GetImageWidth(), GetImageHeight());
    }
    m_Capture->UpdateTexture(GetTextureID());
    // The latest frame lands in the image and is uploaded under the image
    // lock; frames arriving meanwhile wait and are taken next frame.
    FrameLock lock(*this);
    m_Capture->CopyLatestFrame();
    UploadFrame();
    // Called while the image is still locked; the lock is released when this function returns.
    m_Capture->FrameConsumed();
}

// Front and back cameras differ only in orientations 3 and 4, where their angles are half a turn
// apart. Without a screen manager the angle is 0.
int WebCamTexture::GetVideoRotationAngle() const
{
    const bool front = m_Capture && m_Capture->IsFrontFacing();
    ScreenManager* screen = GetScreenManagerIfCreated();
    switch (screen ? screen->GetScreenOrientation() : 0)
    {
    case 1:
        return 90;
    case 2:
        return 270;
    case 3:
        return front ? 180 : 0;
    case 4:
        return front ? 0 : 180;
    default:
        return 0;
    }
}

bool WebCamTexture::IsVideoVerticallyMirrored() const
{
    return m_Capture && m_Capture->IsVerticallyMirrored();
}

bool WebCamTexture::CanSetReadable(bool readable) const
{
    // The capture was created with the current flag, and the image was allocated or left out by
    // it, so the flag may not change under them.
    if (IsPlaying())
    {
        ErrorString("Can't change readable state while already playing.");
        return false;
    }
    // Turning the flag off removes the CPU image, which leaves the texture cache as the way for
    // frames to arrive; turning it on needs no such support.
    if (readable || (CaptureHooks().textureCacheSupported && CaptureHooks().textureCacheSupported()))
        return true;
    ErrorString("Can't change readable state because CVOpenGLESTextureCache is not supported.");
    return false;
}

void RegisterVideoTextureClasses()
{
    RegisterClassCallbacks(WebCamTexture::GetClassIDStatic(), &WebCamTexture::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    // Each frame, after the scripts' updates, the playing video textures take
    // their sources' new frames; at shutdown every one of them stops.
    GetPlayerFrameServices().audioUpdateVideoTextures = &BaseVideoTexture::UpdateVideoTextures;
    GetPlayerRuntimeServices().audioReleaseVideoTextures = &BaseVideoTexture::StopVideoTextures;
}
