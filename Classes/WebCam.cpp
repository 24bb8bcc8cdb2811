#include "Classes/WebCam.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "Classes/Korva/CMVideoSampling.h"
#include "Classes/Korva/CVTextureCache.h"
#include "Classes/Korva/GLESHelpers.h"
#include "Platform/Application/RunLoop.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Textures/ScreenManager.h"

namespace
{
struct CapturePreset
{
    int width, height;
};
const CapturePreset kPresets[] = {{192, 144}, {480, 360}, {640, 480}, {1280, 720}};
const int kPresetCount = 4;
// The size a session delivers when no preset was chosen.
const int kDefaultPreset = 2;
// A requested rate of 0 or less has no frame duration; such a camera runs
// at this rate.
const int kFallbackFPS = 30;

std::vector<CaptureDeviceInfo>& Devices()
{
    static std::vector<CaptureDeviceInfo> s_Devices = {{"Back Camera", false}, {"Front Camera", true}};
    return s_Devices;
}

std::vector<bool>& UsablePresets()
{
    static std::vector<bool> s_Usable(kPresetCount, true);
    return s_Usable;
}

int NextPowerOfTwo(int v)
{
    int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

bool IsPowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// One captured picture: 32-bit BGRA rows from the top.
struct CapturedFrame
{
    unsigned width = 0, height = 0;
    std::vector<uint8_t> pixels;
};
} // namespace

void SetCaptureDevices(const std::vector<CaptureDeviceInfo>& devices)
{
    Devices() = devices;
}

const std::vector<CaptureDeviceInfo>& GetCaptureDevices()
{
    return Devices();
}

void SetUsableCapturePresets(const std::vector<bool>& usable)
{
    UsablePresets() = usable;
    UsablePresets().resize(kPresetCount, false);
}

void SyntheticCameraPixel(unsigned frameIndex, unsigned x, unsigned y, uint8_t out[4])
{
    out[0] = (uint8_t)frameIndex;
    out[1] = (uint8_t)x;
    out[2] = (uint8_t)y;
    out[3] = 255;
}

void GetWebCamDevices(std::vector<WebCamDevice>& devices)
{
    devices.clear();
    for (const CaptureDeviceInfo& device : Devices())
    {
        WebCamDevice entry;
        entry.name = device.localizedName;
        // Clashing names take " 1", " 2", ... one after another.
        int counter = 1;
        for (;;)
        {
            bool clash = false;
            for (const WebCamDevice& listed : devices)
                clash = clash || listed.name == entry.name;
            if (!clash)
                break;
            entry.name += " " + std::to_string(counter++);
        }
        entry.flags = device.frontFacing ? 1 : 0;
        devices.push_back(entry);
    }
}

int FindWebCamDevice(const std::string& name)
{
    std::vector<WebCamDevice> devices;
    GetWebCamDevices(devices);
    if (!name.empty())
    {
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i].name == name)
                return (int)i;
        ErrorString("Cannot find webcam device " + name + ".");
        return -1;
    }
    if (!devices.empty())
        return 0;
    ErrorString("No available webcams are found. Either there is no webcam connected, or they are all in use by "
                "other applications (like Skype).");
    return -1;
}

int ChooseCapturePreset(int requestedWidth, const std::vector<bool>& usable)
{
    int choice = -1;
    for (int i = 0; i < kPresetCount; ++i)
    {
        if (i >= (int)usable.size() || !usable[i])
            continue;
        if (choice < 0 || std::abs(kPresets[i].width - requestedWidth) < std::abs(kPresets[choice].width - requestedWidth))
            choice = i;
    }
    return choice;
}

void CapturePresetSize(int preset, int* width, int* height)
{
    const CapturePreset& p = kPresets[preset >= 0 && preset < kPresetCount ? preset : kDefaultPreset];
    *width = p.width;
    *height = p.height;
}

// The capture session of one camera: while running, a producer thread makes
// a test-pattern picture every frame duration and hands it to the delegate
// on the delegate's queue.
class SyntheticCaptureSession
{
public:
    int preset = -1;
    int fps = kFallbackFPS;
    std::function<void(const CapturedFrame&)> delegate;
    OperationQueue* delegateQueue = nullptr; // null: the main run loop

    ~SyntheticCaptureSession() { stopRunning(); }

    void startRunning()
    {
        if (m_Running)
            return;
        m_Running = true;
        m_Producer = std::thread([this] { Produce(); });
    }

    void stopRunning()
    {
        m_Running = false;
        if (m_Producer.joinable())
            m_Producer.join();
    }

    bool isRunning() const { return m_Running; }

private:
    void Produce()
    {
        int width, height;
        CapturePresetSize(preset, &width, &height);
        const auto interval = std::chrono::microseconds(1000000 / (fps > 0 ? fps : kFallbackFPS));
        while (m_Running)
        {
            std::shared_ptr<CapturedFrame> frame = std::make_shared<CapturedFrame>();
            frame->width = width;
            frame->height = height;
            frame->pixels.resize((size_t)width * height * 4);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    SyntheticCameraPixel(m_Index, x, y, &frame->pixels[((size_t)y * width + x) * 4]);
            ++m_Index;
            std::function<void(const CapturedFrame&)> target = delegate;
            if (delegateQueue)
                delegateQueue->AddOperation([target, frame] { target(*frame); });
            else
            {
                std::weak_ptr<bool> alive = m_Alive;
                RunLoop::Main().PerformOnNextTurn([target, frame, alive] {
                    if (alive.lock())
                        target(*frame);
                });
            }
            std::this_thread::sleep_for(interval);
        }
    }

    std::atomic<bool> m_Running{false};
    std::thread m_Producer;
    unsigned m_Index = 0;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

// The capture controller: the session, and what the last frame left for
// the texture. The frame copy into the CPU image and the upload from it
// take the image lock, so they never overlap.
class MyAVController
{
public:
    ~MyAVController() { stop(); }

    void initCapture(int deviceIndex, int width, int /*height*/, int fps, bool readable)
    {
        m_ImageBuffer = nullptr;
        m_Width = m_Height = 0;
        m_IsUpdated = false;
        m_isFrontFacing = Devices()[deviceIndex].frontFacing;
        m_CaptureQueue.reset(readable ? new OperationQueue : nullptr); // "cameraQueue"
        m_Session.reset(new SyntheticCaptureSession);
        m_Session->fps = fps;
        m_Session->delegate = [this](const CapturedFrame& frame) { captureOutput(frame); };
        m_Session->delegateQueue = m_CaptureQueue.get();
        m_Session->preset = ChooseCapturePreset(width, UsablePresets());
    }

    bool needInitTexture() const { return !m_ImageBuffer && !m_HasCache; }

    void initTexture(uint32_t* image, int pitch, unsigned rows)
    {
        std::lock_guard<std::mutex> lock(m_ImageLock);
        m_ImageBuffer = image;
        m_ImagePitch = pitch;
        m_ImageRows = rows;
        // Non-readable textures go through the platform's texture cache.
        if (!image && IsCVTextureCacheSupported())
        {
            m_Cache = CreateCVTextureCache();
            m_HasCache = m_Cache != nullptr;
        }
    }

    void start()
    {
        if (m_Session)
            m_Session->startRunning();
    }

    void pause()
    {
        if (m_Session)
            m_Session->stopRunning();
    }

    // Stops the session and waits for the frames already on their way, so
    // nothing writes into the image afterwards.
    void stop()
    {
        if (m_Session)
            m_Session->stopRunning();
        m_CaptureQueue.reset();
        m_Session.reset();
        std::lock_guard<std::mutex> lock(m_ImageLock);
        m_ImageBuffer = nullptr;
    }

    void captureOutput(const CapturedFrame& frame)
    {
        std::lock_guard<std::mutex> lock(m_ImageLock);
        m_Width = frame.width;
        m_Height = frame.height;
        if (m_ImageBuffer && frame.width <= (unsigned)m_ImagePitch && frame.height <= m_ImageRows)
        {
            // Rows from the last to the first: the image is stored bottom-up.
            for (unsigned y = 0; y < frame.height; ++y)
                std::memcpy(m_ImageBuffer + (size_t)(frame.height - 1 - y) * m_ImagePitch,
                            &frame.pixels[(size_t)y * frame.width * 4], frame.width * 4);
        }
        m_IsUpdated = true;
    }

    std::mutex m_ImageLock;
    uint32_t* m_ImageBuffer = nullptr;
    int m_ImagePitch = 0;
    unsigned m_ImageRows = 0;
    bool m_HasCache = false;
    void* m_Cache = nullptr;
    unsigned m_Width = 0, m_Height = 0;
    bool m_IsUpdated = false;
    bool m_isFrontFacing = false;

private:
    std::unique_ptr<SyntheticCaptureSession> m_Session;
    std::unique_ptr<OperationQueue> m_CaptureQueue;
};

WebCamTexture::WebCamTexture() = default;

WebCamTexture::~WebCamTexture()
{
    DestroyController();
    ReleaseVideoMemory();
    if (m_TextureName)
        GLESCHK(glDeleteTextures(1, &m_TextureName));
}

void WebCamTexture::DestroyController()
{
    if (!m_Controller)
        return;
    (*m_Controller)->stop();
    delete m_Controller;
    m_Controller = nullptr;
}

bool WebCamTexture::Play()
{
    if (!m_CaptureReady)
    {
        const int device = FindWebCamDevice(deviceName);
        if (device >= 0)
        {
            m_Controller = new std::unique_ptr<MyAVController>(new MyAVController);
            (*m_Controller)->initCapture(device, requestedWidth, requestedHeight, (int)requestedFPS, m_Readable);
            m_CaptureReady = true;
        }
    }
    if (m_CaptureReady)
        (*m_Controller)->start();
    m_Playing = true;
    return true;
}

void WebCamTexture::Pause()
{
    if (m_CaptureReady)
        (*m_Controller)->pause();
    m_Playing = false;
}

void WebCamTexture::Stop()
{
    if (m_CaptureReady)
    {
        DestroyController();
        m_CaptureReady = false;
        ReleaseVideoMemory();
    }
    m_Playing = false;
}

void WebCamTexture::UpdateVideoTexture()
{
    if (!m_Controller)
        return;
    MyAVController& controller = **m_Controller;
    unsigned width, height;
    {
        std::lock_guard<std::mutex> lock(controller.m_ImageLock);
        if (!controller.m_IsUpdated)
            return;
        width = controller.m_Width;
        height = controller.m_Height;
    }
    if (controller.needInitTexture())
    {
        InitVideoMemory((int)width, (int)height);
        controller.initTexture(m_Readable ? m_Image : nullptr, m_ImagePitch, (unsigned)m_ImageRows);
    }
    {
        std::lock_guard<std::mutex> lock(controller.m_ImageLock);
        UploadTextureData();
        controller.m_IsUpdated = false;
    }
}

void WebCamTexture::InitVideoMemory(int width, int height)
{
    ReleaseVideoMemory();
    m_VideoWidth = width;
    m_VideoHeight = height;
    const bool needsPowerOfTwo = gGraphicsCaps.npotSupport == 0;
    m_TextureWidth = needsPowerOfTwo ? NextPowerOfTwo(width) : width;
    m_TextureHeight = needsPowerOfTwo ? NextPowerOfTwo(height) : height;
    if (!m_Readable)
        return;
    const int w = std::min(width + 1, m_TextureWidth), h = std::min(height + 1, m_TextureHeight);
    const size_t count = (size_t)w * (size_t)h;
    if (w <= 0 || h <= 0 || count / (size_t)w != (size_t)h || count > SIZE_MAX / 4)
    {
        ErrorString("integer overflow in multiplication");
        return;
    }
    m_Image = new uint32_t[count];
    std::memset(m_Image, 255, count * 4);
    m_ImagePitch = w;
    m_ImageRows = h;
}

void WebCamTexture::UploadTextureData()
{
    if (!m_Image)
    {
        m_DidUpdateThisFrame = !m_Readable;
        return;
    }
    // The padding repeats the last row and column so filtering at the edge
    // does not pull in the fill colour.
    if (m_ImagePitch > m_VideoWidth)
        for (int y = 0; y < m_VideoHeight; ++y)
            m_Image[(size_t)y * m_ImagePitch + m_VideoWidth] = m_Image[(size_t)y * m_ImagePitch + m_VideoWidth - 1];
    if (m_ImageRows > m_VideoHeight)
        std::memcpy(m_Image + (size_t)m_VideoHeight * m_ImagePitch, m_Image + (size_t)(m_VideoHeight - 1) * m_ImagePitch,
                    (size_t)m_ImagePitch * 4);
    if (GetCurrentGLESContext())
    {
        if (!m_TextureName)
            GLESCHK(glGenTextures(1, &m_TextureName));
        UploadBGRATexture(m_TextureName, (const uint8_t*)m_Image, m_ImagePitch, m_ImageRows);
    }
    m_DidUpdateThisFrame = true;
}

void WebCamTexture::ReleaseVideoMemory()
{
    delete[] m_Image;
    m_Image = nullptr;
    m_ImagePitch = m_ImageRows = 0;
}

int WebCamTexture::GetVideoRotationAngle() const
{
    const bool front = m_Controller && (*m_Controller)->m_isFrontFacing;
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
    // Only cache textures can be flipped, and this machine has no cache.
    return false;
}

bool WebCamTexture::CanSetReadable(bool readable) const
{
    if (m_Playing)
    {
        ErrorString("Can't change readable state while already playing.");
        return false;
    }
    if (readable || IsCVTextureCacheSupported())
        return true;
    ErrorString("Can't change readable state because CVOpenGLESTextureCache is not supported.");
    return false;
}

void WebCamTexture::SetReadable(bool readable)
{
    if (CanSetReadable(readable))
        m_Readable = readable;
}
