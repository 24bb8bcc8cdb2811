#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An RGBA32 image, rows bottom first as the back buffer is read.
struct ScreenShotImage
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// What a capture needs of the graphics device and the render loop. Without a
// back-buffer reader no image can be taken.
struct ScreenShotServices
{
    // The render manager's window rectangle.
    bool (*getWindowRect)(int* x, int* y, int* width, int* height);
    // Reads a rectangle of the back buffer into `rgba` (width x height x 4).
    bool (*readBackBuffer)(int x, int y, int width, int height, uint8_t* rgba);
    // Super-size capture: saves the cameras and textures and sharpens the
    // textures for a factor `superSize`, renders every camera shifted to
    // sub-pixel (column, row) with a GUI repaint, and restores everything.
    void (*beginSuperSize)(int superSize);
    void (*renderShiftedCameras)(int column, int row, int superSize);
    void (*endSuperSize)();
};

ScreenShotServices& GetScreenShotServices();

// Remembers a capture for the end of the next rendered frame: the path is
// joined to the application's documents folder, the super size clamped to
// 0..16. A second request before the capture replaces the first.
void RequestScreenShot(const std::string& path, int superSize);
bool IsScreenShotPending();
std::string GetPendingScreenShotPath();
int GetPendingScreenShotSuperSize();
// Takes the pending shot and starts writing it as PNG on the store thread.
void CaptureScreenShot();
// Waits until the last shot has been written.
void WaitForScreenShotStore();

// Pieces of the capture, exposed for their own use and tests.
// Shifts a camera's projection (column-major 4x4) by a sub-pixel offset of
// a super-size grid, for a camera whose pixel rectangle is w x h.
void ShiftProjectionForSuperSize(float matrix[16], bool orthographic, int column, int row, int superSize,
                                 float pixelWidth, float pixelHeight);
// Copies tile pixel (x, y) to final pixel (x * s + column, y * s + row).
void CopySuperSizeTile(const ScreenShotImage& tile, ScreenShotImage& final, int column, int row, int superSize);
// RGBA32 to RGB24 and PNG bytes; false when encoding fails.
bool EncodeScreenShotPNG(const ScreenShotImage& image, std::vector<uint8_t>& png);
