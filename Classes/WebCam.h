#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Textures/VideoTexture.h"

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

// The cameras as the platform lists them for scripts: clashing names take
// " 1", " 2", ... one after another; flags 1 for a front camera.
void GetWebCamDevices(std::vector<WebCamDeviceDescription>& devices);
// The index of the capture preset chosen for a requested width (-1 none):
// 0 192x144, 1 480x360, 2 640x480, 3 1280x720.
int ChooseCapturePreset(int requestedWidth, const std::vector<bool>& usable);
void CapturePresetSize(int preset, int* width, int* height);
// The picture a synthetic camera gives as its frame `index`: 32-bit BGRA.
void SyntheticCameraPixel(unsigned frameIndex, unsigned x, unsigned y, uint8_t out[4]);

// Makes the capture controller of one camera (the engine's webcam texture
// owns it).
WebCamCapture* CreateWebCamCapture(int deviceIndex, int width, int height, int fps, bool readable);

// Installs the cameras behind the engine's webcam textures.
void InstallWebCamCapture();
