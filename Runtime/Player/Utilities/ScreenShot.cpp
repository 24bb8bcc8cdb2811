/*
 * Turns a screenshot request into a PNG file in three stages. A request leaves its path and super
 * size in mutex-guarded statics; the capture takes them, reads the pixels through the service
 * hooks on the calling thread, and hands the image to a store thread that encodes and writes it. A
 * factor below 2 needs a single read of the back buffer, while a larger one renders superSize x
 * superSize shifted tiles and interleaves their pixels into one image. Failures to capture or
 * store are logged, not returned.
 */
#include "Runtime/Player/Utilities/ScreenShot.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
ScreenShotServices s_ScreenShotServices = {};

// Guards the three values below, which the request, the getters and the capture all touch.
std::mutex s_RequestMutex;
bool s_Pending = false;
std::string s_PendingPath;
int s_PendingSuperSize = 0;

// One store runs at a time; the next capture waits for it.
std::thread s_StoreThread;

// Runs on the store thread and owns both the path and the image, so it shares neither with a later
// capture.
void StoreScreenShot(std::string path, std::unique_ptr<ScreenShotImage> image)
{
    std::vector<uint8_t> png;
    bool ok = EncodeScreenShotPNG(*image, png);
    if (ok)
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        ok = file && std::fwrite(png.data(), 1, png.size(), file) == png.size();
        // The close runs even after a failed write, and its result counts because buffered bytes
        // may reach the file only then.
        if (file)
            ok = (std::fclose(file) == 0) && ok;
    }
    if (!ok)
        ErrorString("Failed to store screen shot");
}

void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void PngFlush(png_structp) {}
} // namespace

ScreenShotServices& GetScreenShotServices()
{
    return s_ScreenShotServices;
}

void RequestScreenShot(const std::string& path, int superSize)
{
    std::lock_guard<std::mutex> lock(s_RequestMutex);
    s_PendingPath = JoinPath(GetApplicationDocumentsFolder(), path);
    s_PendingSuperSize = std::clamp(superSize, 0, 16);
    s_Pending = true;
}

bool IsScreenShotPending()
{
    std::lock_guard<std::mutex> lock(s_RequestMutex);
    return s_Pending;
}

std::string GetPendingScreenShotPath()
{
    std::lock_guard<std::mutex> lock(s_RequestMutex);
    return s_Pending ? s_PendingPath : std::string();
}

int GetPendingScreenShotSuperSize()
{
    std::lock_guard<std::mutex> lock(s_RequestMutex);
    return s_PendingSuperSize;
}

void ShiftProjectionForSuperSize(float m[16], bool orthographic, int column, int row, int superSize, float w, float h)
{
    const float s = float(superSize);
    // Clip space is 2 units wide, so one pixel is 2 / w. For w = 100 and superSize 2, column 0
    // gives (0 - 0.5) / 50 = -0.01, half a pixel, and column 1 gives 0.
    const float dx = (float(column) / s - 0.5f) / (w / 2.0f);
    const float dy = (float(row) / s - 0.5f) / (h / 2.0f);
    if (orthographic)
    {
        m[12] -= dx;
        m[13] -= dy;
    }
    else
    {
        // The perspective divide by -z turns an addition to the z column into a shift of -dx, the
        // same direction the orthographic branch gets by subtracting from the translation.
        m[8] += dx;
        m[9] += dy;
    }
}

void CopySuperSizeTile(const ScreenShotImage& tile, ScreenShotImage& final, int column, int row, int s)
{
    for (int y = 0; y < tile.height; ++y)
    {
        for (int x = 0; x < tile.width; ++x)
        {
            const uint8_t* from = &tile.rgba[(size_t(y) * size_t(tile.width) + size_t(x)) * 4];
            // With s = 2, pixel x = 3 of a column 1 tile lands at 3 * 2 + 1 = 7, between its
            // neighbours from the column 0 tile.
            const size_t fx = size_t(x) * size_t(s) + size_t(column);
            const size_t fy = size_t(y) * size_t(s) + size_t(row);
            std::copy(from, from + 4, &final.rgba[(fy * size_t(final.width) + fx) * 4]);
        }
    }
}

bool EncodeScreenShotPNG(const ScreenShotImage& image, std::vector<uint8_t>& out)
{
    // The exact size match keeps the row copies below inside the pixel buffer.
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() != size_t(image.width) * size_t(image.height) * 4)
        return false;
    // RGB24 rows, top row first as PNG stores them.
    const size_t stride = size_t(image.width) * 3;
    std::vector<uint8_t> rgb(stride * size_t(image.height));
    for (int y = 0; y < image.height; ++y)
    {
        // The source is stored bottom row first: with height 3, output row 0 reads source row 2.
        const uint8_t* src = &image.rgba[size_t(image.height - 1 - y) * size_t(image.width) * 4];
        uint8_t* dst = &rgb[size_t(y) * stride];
        for (int x = 0; x < image.width; ++x)
        {
            dst[x * 3 + 0] = src[x * 4 + 0];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_bytep> rows(size_t(image.height));
    for (int y = 0; y < image.height; ++y)
        rows[size_t(y)] = &rgb[size_t(y) * stride];
    out.clear();
    // libpng reports errors by jumping back here with a nonzero value. The row buffers are built
    // before this point, so the jump skips no constructor and the return still frees them.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

void WaitForScreenShotStore()
{
    if (s_StoreThread.joinable())
        s_StoreThread.join();
}

void CaptureScreenShot()
{
    std::string path;
    int superSize;
    {
        // The lock covers only the hand-over, so a request made during the slow read-back does not
        // block and stays pending for the next capture.
        std::lock_guard<std::mutex> lock(s_RequestMutex);
        if (!s_Pending)
            return;
        // The request is consumed whatever the capture gives.
        path = s_PendingPath;
        superSize = s_PendingSuperSize;
        s_Pending = false;
        s_PendingPath.clear();
    }

    std::unique_ptr<ScreenShotImage> image;
    int x = 0, y = 0, width = 0, height = 0;
    const ScreenShotServices& s = s_ScreenShotServices;
    if (s.getWindowRect && s.readBackBuffer && s.getWindowRect(&x, &y, &width, &height) && width > 0 && height > 0)
    {
        if (superSize < 2)
        {
            image = std::make_unique<ScreenShotImage>();
            image->width = width;
            image->height = height;
            image->rgba.resize(size_t(width) * size_t(height) * 4);
            if (!s.readBackBuffer(x, y, width, height, image->rgba.data()))
                image.reset();
        }
        else if (s.renderShiftedCameras)
        {
            image = std::make_unique<ScreenShotImage>();
            image->width = width * superSize;
            image->height = height * superSize;
            image->rgba.resize(size_t(image->width) * size_t(image->height) * 4);
            ScreenShotImage tile;
            tile.width = width;
            tile.height = height;
            tile.rgba.resize(size_t(width) * size_t(height) * 4);
            if (s.beginSuperSize)
                s.beginSuperSize(superSize);
            bool ok = true;
            for (int row = 0; row < superSize && ok; ++row)
            {
                for (int column = 0; column < superSize && ok; ++column)
                {
                    s.renderShiftedCameras(column, row, superSize);
                    ok = s.readBackBuffer(x, y, width, height, tile.rgba.data());
                    if (ok)
                        CopySuperSizeTile(tile, *image, column, row, superSize);
                }
            }
            // Reached after a failed read too, so what beginSuperSize changed is not left in
            // place.
            if (s.endSuperSize)
                s.endSuperSize();
            if (!ok)
                image.reset();
        }
    }

    if (!image)
    {
        ErrorString("Failed to capture screen shot");
        return;
    }
    // Assigning to a std::thread that is still joinable terminates the program, so the previous
    // store is joined first; the caller stalls here if that file is still being written.
    WaitForScreenShotStore();
    s_StoreThread = std::thread(StoreScreenShot, std::move(path), std::move(image));
}
