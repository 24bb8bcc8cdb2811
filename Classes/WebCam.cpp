#include "Classes/WebCam.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "Classes/Korva/CVTextureCache.h"
#include "Platform/Application/RunLoop.h"
#include "Platform/Foundation/OperationQueue.h"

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

void GetWebCamDevices(std::vector<WebCamDeviceDescription>& devices)
{
    devices.clear();
    for (const CaptureDeviceInfo& device : Devices())
    {
        WebCamDeviceDescription entry;
        entry.name = device.localizedName;
        // Clashing names take " 1", " 2", ... one after another.
        int counter = 1;
        for (;;)
        {
            bool clash = false;
            for (const WebCamDeviceDescription& listed : devices)
                clash = clash || listed.name == entry.name;
            if (!clash)
                break;
            entry.name += " " + std::to_string(counter++);
        }
        entry.flags = device.frontFacing ? 1 : 0;
        devices.push_back(entry);
    }
}

int ChooseCapturePreset(int requestedWidth, const std::vector<bool>& usable)
{
    int choice = -1;
    for (int i = 0; i < kPresetCount; ++i)
    {
        if (i >= (int)usable.size() || !usable[i])
            continue;
        if (choice < 0 ||
            std::abs(kPresets[i].width - requestedWidth) < std::abs(kPresets[choice].width - requestedWidth))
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
    std::function<void(const std::shared_ptr<const CapturedFrame>&)> delegate;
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
            std::function<void(const std::shared_ptr<const CapturedFrame>&)> target = delegate;
            if (delegateQueue)
                delegateQueue->AddOperation([target, frame] { target(frame); });
            else
            {
                std::weak_ptr<bool> alive = m_Alive;
                RunLoop::Main().PerformOnNextTurn(
                    [target, frame, alive]
                    {
                        if (alive.lock())
                            target(frame);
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

// The capture controller of one camera: the session, and what the last
// frame left for the texture. An arriving frame is only kept (its size
// recorded); its pixels reach the CPU image in the texture's per-frame
// update, on the main thread with the image locked. So the image changes
// only between frames, and every read of it in one frame, like the upload,
// sees the same picture.
class MyAVController : public WebCamCapture
{
public:
    ~MyAVController() override { stop(); }

    void initCapture(int deviceIndex, int width, int /*height*/, int fps, bool readable)
    {
        m_ImageBuffer = nullptr;
        m_Width = m_Height = 0;
        m_IsUpdated = false;
        m_isFrontFacing = Devices()[deviceIndex].frontFacing;
        m_CaptureQueue.reset(readable ? new OperationQueue : nullptr); // "cameraQueue"
        m_Session.reset(new SyntheticCaptureSession);
        m_Session->fps = fps;
        m_Session->delegate = [this](const std::shared_ptr<const CapturedFrame>& frame) { captureOutput(frame); };
        m_Session->delegateQueue = m_CaptureQueue.get();
        m_Session->preset = ChooseCapturePreset(width, UsablePresets());
    }

    void Start() override
    {
        if (m_Session)
            m_Session->startRunning();
    }

    // The session stops running; it stays, so Start resumes it. The frames
    // already on the camera queue land before this returns, so nothing
    // arrives once paused.
    void Pause() override
    {
        if (m_Session)
            m_Session->stopRunning();
        if (m_CaptureQueue)
        {
            std::promise<void> drained;
            m_CaptureQueue->AddOperation([&drained] { drained.set_value(); });
            drained.get_future().wait();
        }
    }

    bool IsFrontFacing() const override { return m_isFrontFacing; }
    // Only texture-cache textures can be flipped, and this machine has none.
    bool IsVerticallyMirrored() const override { return false; }

    bool TakeNewFrameSize(unsigned* width, unsigned* height) override
    {
        std::lock_guard<std::mutex> lock(m_ImageLock);
        if (!m_IsUpdated)
            return false;
        *width = m_Width;
        *height = m_Height;
        return true;
    }

    bool NeedInitTexture() const override { return !m_ImageBuffer && !m_HasCache; }

    void InitTexture(uint32_t* image, int rowLength, int rows) override
    {
        std::lock_guard<std::mutex> lock(m_ImageLock);
        m_ImageBuffer = image;
        m_ImagePitch = rowLength;
        m_ImageRows = rows > 0 ? unsigned(rows) : 0;
        // Non-readable textures go through the platform's texture cache.
        if (!image && IsCVTextureCacheSupported())
        {
            m_Cache = CreateCVTextureCache();
            m_HasCache = m_Cache != nullptr;
        }
    }

    // Frames reach a texture cache only where the platform has one; this
    // machine has none, so there is nothing to point the texture at.
    void UpdateTexture(TextureID) override {}

    void CopyLatestFrame() override
    {
        if (!m_Frame)
            return;
        const CapturedFrame& frame = *m_Frame;
        VideoPixelBuffer buffer;
        buffer.width = frame.width;
        buffer.height = frame.height;
        buffer.bytesPerRow = size_t(frame.width) * 4;
        buffer.baseAddress = frame.pixels.data();
        // A frame that does not fit the image is dropped (its size was
        // recorded when it arrived).
        const bool fits = m_ImageBuffer && BaseVideoTexture::ImageRowLength(int(frame.width)) == m_ImagePitch &&
                          frame.height <= m_ImageRows;
        unsigned width, height;
        BaseVideoTexture::CopyPixelBuffer(buffer, &width, &height, fits ? m_ImageBuffer : nullptr);
        m_Frame.reset();
    }

    void LockImage() override { m_ImageLock.lock(); }
    void UnlockImage() override { m_ImageLock.unlock(); }
    void FrameConsumed() override { m_IsUpdated = false; }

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

    // On the delegate's queue: the frame replaces the one not yet taken.
    void captureOutput(const std::shared_ptr<const CapturedFrame>& frame)
    {
        std::lock_guard<std::mutex> lock(m_ImageLock);
        m_Frame = frame;
        m_Width = frame->width;
        m_Height = frame->height;
        m_IsUpdated = true;
    }

private:
    std::mutex m_ImageLock;
    uint32_t* m_ImageBuffer = nullptr;
    int m_ImagePitch = 0;
    unsigned m_ImageRows = 0;
    bool m_HasCache = false;
    void* m_Cache = nullptr;
    // The latest frame not yet copied into the image.
    std::shared_ptr<const CapturedFrame> m_Frame;
    unsigned m_Width = 0, m_Height = 0;
    bool m_IsUpdated = false;
    bool m_isFrontFacing = false;
    std::unique_ptr<SyntheticCaptureSession> m_Session;
    std::unique_ptr<OperationQueue> m_CaptureQueue;
};

WebCamCapture* CreateWebCamCapture(int deviceIndex, int width, int height, int fps, bool readable)
{
    if (deviceIndex < 0 || deviceIndex >= (int)Devices().size())
        return nullptr;
    MyAVController* controller = new MyAVController;
    controller->initCapture(deviceIndex, width, height, fps, readable);
    return controller;
}

void InstallWebCamCapture()
{
    WebCamCaptureHooks hooks;
    hooks.enumerateDevices = &GetWebCamDevices;
    hooks.createCapture = &CreateWebCamCapture;
    hooks.textureCacheSupported = &IsCVTextureCacheSupported;
    SetWebCamCaptureHooks(hooks);
}
