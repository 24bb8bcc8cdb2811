#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The device camera behind the webcam texture. This machine has no camera:
// the capture devices are a configurable list, and a running session
// delivers a moving test pattern at the requested rate to its sample-buffer
// delegate, on the "cameraQueue" thread for readable textures, else on the
// main run loop, just as the platform's capture output does.
struct CaptureDeviceInfo
{
    std::string localizedName;
    bool frontFacing = false;
};
// The cameras, in the platform's order (by default a back and a front one).
void SetCaptureDevices(const std::vector<CaptureDeviceInfo>& devices);
const std::vector<CaptureDeviceInfo>& GetCaptureDevices();
// Which capture presets sessions can use (all by default), in table order.
void SetUsableCapturePresets(const std::vector<bool>& usable);

// A camera as scripts see it: its listed name and 1 for a front camera.
struct WebCamDevice
{
    std::string name;
    int flags = 0;
};
void GetWebCamDevices(std::vector<WebCamDevice>& devices);
int FindWebCamDevice(const std::string& name);
// The index of the capture preset chosen for a requested width (-1 none):
// 0 192x144, 1 480x360, 2 640x480, 3 1280x720.
int ChooseCapturePreset(int requestedWidth, const std::vector<bool>& usable);
void CapturePresetSize(int preset, int* width, int* height);
// The picture a synthetic camera gives as its frame `index`: 32-bit BGRA.
void SyntheticCameraPixel(unsigned frameIndex, unsigned x, unsigned y, uint8_t out[4]);

class MyAVController;

// The texture that shows the camera's live picture. Readable textures keep
// the picture in a CPU image (rows bottom-up, padded by one pixel when the
// texture is larger) that each update uploads to a GL texture.
class WebCamTexture
{
public:
    WebCamTexture();
    ~WebCamTexture();

    std::string deviceName;
    int requestedWidth = 0;
    int requestedHeight = 0;
    float requestedFPS = 0.0f;

    void UpdateVideoTexture();
    bool Play();
    void Pause();
    void Stop();
    int GetVideoRotationAngle() const;
    bool IsVideoVerticallyMirrored() const;
    bool CanSetReadable(bool readable) const;
    void SetReadable(bool readable);

    bool IsPlaying() const { return m_Playing; }
    bool IsReadable() const { return m_Readable; }
    bool DidUpdateThisFrame() const { return m_DidUpdateThisFrame; }
    bool IsCaptureReady() const { return m_CaptureReady; }
    unsigned GetTextureName() const { return m_TextureName; }
    int GetVideoWidth() const { return m_VideoWidth; }
    int GetVideoHeight() const { return m_VideoHeight; }
    int GetTextureWidth() const { return m_TextureWidth; }
    int GetTextureHeight() const { return m_TextureHeight; }
    // The CPU image (readable textures), row pitch GetImagePitch() pixels.
    const uint32_t* GetImage() const { return m_Image; }
    int GetImagePitch() const { return m_ImagePitch; }

private:
    void InitVideoMemory(int width, int height);
    void UploadTextureData();
    void ReleaseVideoMemory();
    void DestroyController();

    std::unique_ptr<MyAVController>* m_Controller = nullptr;
    bool m_CaptureReady = false;
    bool m_Playing = false;
    bool m_Readable = true;
    bool m_DidUpdateThisFrame = false;
    int m_VideoWidth = 0, m_VideoHeight = 0;
    int m_TextureWidth = 0, m_TextureHeight = 0;
    uint32_t* m_Image = nullptr;
    int m_ImagePitch = 0, m_ImageRows = 0;
    unsigned m_TextureName = 0;
};
