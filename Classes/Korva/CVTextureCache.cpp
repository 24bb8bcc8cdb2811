/*
 * Answers the texture cache calls with null handles, so the release and flush functions have
 * nothing to free and stay empty. The OS version test does not change that result; it only decides
 * whether a failed creation may print an error first.
 */
#include "Classes/Korva/CVTextureCache.h"

#include "Classes/OSVersion.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// The platform's "unsupported" status code.
const int kVideoCacheUnsupported = -6680;
} // namespace

bool IsCVTextureCacheSupported()
{
    return OSVersion().atLeast50;
}

void* CreateCVTextureCache()
{
    if (!IsCVTextureCacheSupported())
        return nullptr;
    ConsolePrint("Error at CVOpenGLESTextureCacheCreate: %d\n", kVideoCacheUnsupported);
    return nullptr;
}

void FlushCVTextureCache(void*) {}

void* CreateTextureFromCVTextureCache(void* cache, void* image, unsigned, unsigned, int, int, int)
{
    if (!IsCVTextureCacheSupported() || !cache || !image)
        return nullptr;
    ConsolePrint("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", kVideoCacheUnsupported);
    return nullptr;
}

unsigned GetCVTextureName(void*)
{
    return 0;
}

void* CreatePixelBufferForCVTextureCache(unsigned, unsigned)
{
    return nullptr;
}

void* CreateReadableRTFromCVTextureCache(void* cache, unsigned width, unsigned height, void** pixelBuffer)
{
    // The pixel buffer comes back null, so the texture call below stops at its null image check
    // and prints nothing. The caller's handle is still overwritten, which leaves no stale value in
    // it.
    if (pixelBuffer)
        *pixelBuffer = CreatePixelBufferForCVTextureCache(width, height);
    return CreateTextureFromCVTextureCache(cache, pixelBuffer ? *pixelBuffer : nullptr, width, height, 0, 0, 0);
}

void ReleaseCVTexture(void*) {}
void ReleaseCVPixelBuffer(void*) {}
void ReleaseCVTextureCache(void*) {}
