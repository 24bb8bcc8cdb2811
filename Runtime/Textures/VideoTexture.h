#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Textures/Texture.h"

// A frame as a video source hands it over: 32-bit pixels, rows from the top.
struct VideoPixelBuffer
{
    unsigned width = 0, height = 0;
    size_t bytesPerRow = 0;
    const uint8_t* baseAddress = nullptr;
};

// The base of textures whose pixels come from a live video source. It keeps
// the CPU copy of the frame (32-bit pixels, one spare row and column where
// the GPU texture is larger than the frame, rows bottom-up), owns the GPU
// texture and uploads each new frame. Every live video texture is in one
// list, so the player loop can update and stop them all.
class BaseVideoTexture : public Texture
{
public:
    BaseVideoTexture(MemLabel label, ObjectCreationMode mode);
    ~BaseVideoTexture() override;

    int GetDimension() const override { return kTexDim2D; }
    int GetPixelWidth() const override { return m_VideoWidth; }
    int GetPixelHeight() const override { return m_VideoHeight; }
    int GetGLWidth() const override { return m_PaddedWidth; }
    int GetGLHeight() const override { return m_PaddedHeight; }
    bool CopyImageOut(const ImageReference& image, int) const override { return ExtractImage(image); }
    size_t GetRuntimeMemorySize() const override { return size_t(m_PaddedWidth) * size_t(m_PaddedHeight) * 4; }

    // Grabs the source's latest frame; only playing textures are asked.
    virtual void Update() {}
    virtual bool Play()
    {
        m_IsPlaying = true;
        return true;
    }
    virtual void Pause() { m_IsPlaying = false; }
    virtual void Stop() { m_IsPlaying = false; }
    bool IsPlaying() const { return m_IsPlaying; }
    virtual void UnloadFromGfxDevice() {}
    virtual void UploadToGfxDevice() {}
    virtual int GetVideoRotationAngle() const { return 0; }
    virtual bool IsVideoVerticallyMirrored() const { return false; }
    // The layout of the frame image: ARGB32 unless the source says.
    virtual int GetVideoFormat() const { return kTexFormatARGB32; }
    // Whether the readable flag may change to `readable`; the base allows it.
    virtual bool CanSetReadable(bool readable) const;

    void InitVideoMemory(int width, int height);
    void ReleaseVideoMemory();
    void UploadImage(const uint32_t* pixels);
    void UploadFrame();
    void SetReadable(bool readable);
    bool ExtractImage(const ImageReference& image) const;
    bool IsReadable() const { return m_IsReadable; }
    bool DidUpdateThisFrame() const { return m_DidUpdateThisFrame; }

    const uint32_t* GetImageBuffer() const { return m_ImageBuffer; }
    uint32_t* GetImageBuffer() { return m_ImageBuffer; }
    int GetImageWidth() const { return m_ImageWidth; }
    int GetImageHeight() const { return m_ImageHeight; }
    int GetPaddedWidth() const { return m_PaddedWidth; }
    int GetPaddedHeight() const { return m_PaddedHeight; }

    // Reports the buffer's size and, with a destination, copies its rows
    // into it bottom-up (the buffer's last row first), each destination row
    // the image row length the texture gives that width.
    static void CopyPixelBuffer(const VideoPixelBuffer& buffer, unsigned* width, unsigned* height,
                                uint32_t* destination);

    // The row length of the frame image for frames of this width: one spare
    // column where the GPU texture is wider than the frame.
    static int ImageRowLength(int width);

    // The player loop's operations over every live video texture.
    static void UpdateVideoTextures();
    static void PauseVideoTextures();
    static void StopVideoTextures();
    static const std::vector<BaseVideoTexture*>& GetVideoTextures();

private:
    void CreateGfxTexture();
    int ColorSpaceFlag() const;

    uint32_t* m_ImageBuffer = nullptr;
    int m_VideoWidth = 16, m_VideoHeight = 16;
    int m_PaddedWidth = 16, m_PaddedHeight = 16;
    int m_ImageWidth = 0, m_ImageHeight = 0;
    bool m_IsPlaying = false;
    bool m_DidUpdateThisFrame = false;
    bool m_IsReadable = true;
    bool m_Uploaded = false;

protected:
    void SetDidUpdateThisFrame(bool updated) { m_DidUpdateThisFrame = updated; }
};

// One camera as the platform lists it: its name and 1 for a front camera.
struct WebCamDeviceDescription
{
    std::string name;
    int flags = 0;
};

// The platform's capture of one camera, made by the shell. Frames arrive on
// the capture's own queue; the texture takes the latest one on the main
// thread, with the image locked while it is copied in and uploaded.
class WebCamCapture
{
public:
    virtual ~WebCamCapture() {}
    virtual void Start() = 0;
    virtual void Pause() = 0;
    virtual bool IsFrontFacing() const = 0;
    virtual bool IsVerticallyMirrored() const = 0;
    // The size of the frame that arrived since the last consumed one; false
    // when none did.
    virtual bool TakeNewFrameSize(unsigned* width, unsigned* height) = 0;
    // True while the capture has neither a CPU image nor a texture cache.
    virtual bool NeedInitTexture() const = 0;
    // The CPU image frames are copied into (null: deliver through the
    // platform's texture cache).
    virtual void InitTexture(uint32_t* image, int rowLength, int rows) = 0;
    // Points the engine texture at the frame where a texture cache delivers.
    virtual void UpdateTexture(TextureID texture) = 0;
    // Copies the latest frame into the CPU image given to InitTexture (a
    // no-op without one). Called in the texture's per-frame update with the
    // image locked, so the image changes only there and all reads in one
    // frame agree with each other and with the upload.
    virtual void CopyLatestFrame() = 0;
    virtual void LockImage() = 0;
    virtual void UnlockImage() = 0;
    // Marks the last frame as taken by the texture.
    virtual void FrameConsumed() = 0;
};

// The platform's camera services, installed by the shell at start-up.
// Without them there is no capture interface: the device list is empty and
// says so.
struct WebCamCaptureHooks
{
    void (*enumerateDevices)(std::vector<WebCamDeviceDescription>& devices) = nullptr;
    WebCamCapture* (*createCapture)(int deviceIndex, int width, int height, int fps, bool readable) = nullptr;
    bool (*textureCacheSupported)() = nullptr;
};
void SetWebCamCaptureHooks(const WebCamCaptureHooks& hooks);

void EnumerateWebCamDevices(std::vector<WebCamDeviceDescription>& devices);
int FindWebCamDeviceIndex(const std::string& name);

// The texture that shows a device camera's live picture.
class WebCamTexture : public BaseVideoTexture
{
    DECLARE_OBJECT_CLASS(WebCamTexture, Texture, 158, "WebCamTexture", false)
public:
    WebCamTexture(MemLabel label, ObjectCreationMode mode);
    ~WebCamTexture() override;

    void Update() override { UpdateVideoTexture(); }
    bool Play() override;
    void Pause() override;
    void Stop() override;
    int GetVideoRotationAngle() const override;
    bool IsVideoVerticallyMirrored() const override;
    int GetVideoFormat() const override { return kTexFormatBGRA32; }
    bool CanSetReadable(bool readable) const override;

    void UpdateVideoTexture();

    const std::string& GetDeviceName() const { return m_DeviceName; }
    void SetDeviceName(const std::string& name) { m_DeviceName = name; }
    int GetRequestedWidth() const { return m_RequestedWidth; }
    void SetRequestedWidth(int width) { m_RequestedWidth = width; }
    int GetRequestedHeight() const { return m_RequestedHeight; }
    void SetRequestedHeight(int height) { m_RequestedHeight = height; }
    float GetRequestedFPS() const { return m_RequestedFPS; }
    void SetRequestedFPS(float fps) { m_RequestedFPS = fps; }
    bool IsCaptureReady() const { return m_CaptureReady; }

    // Holds the camera's frame copy off the image while pixels are read.
    class FrameLock
    {
    public:
        explicit FrameLock(WebCamTexture& texture) : m_Capture(texture.m_Capture)
        {
            if (m_Capture)
                m_Capture->LockImage();
        }
        ~FrameLock()
        {
            if (m_Capture)
                m_Capture->UnlockImage();
        }
        FrameLock(const FrameLock&) = delete;
        FrameLock& operator=(const FrameLock&) = delete;

    private:
        WebCamCapture* m_Capture;
    };

private:
    void DestroyCapture();

    std::string m_DeviceName;
    int m_RequestedWidth = 0;
    int m_RequestedHeight = 0;
    float m_RequestedFPS = 0.0f;
    bool m_CaptureReady = false;
    WebCamCapture* m_Capture = nullptr;
};

// Registers the video texture classes and puts their per-frame update and
// their shutdown into the player loop.
void RegisterVideoTextureClasses();
