#pragma once

// The video texture cache over the platform's video frames. This platform has
// no video texture cache: every creation reports the failure and returns
// none, and callers fall back to ordinary textures (or skip the frame).

bool IsCVTextureCacheSupported();
void* CreateCVTextureCache();
void FlushCVTextureCache(void* cache);
void* CreateTextureFromCVTextureCache(void* cache, void* image, unsigned width, unsigned height, int format,
                                      int internalFormat, int type);
unsigned GetCVTextureName(void* texture);
void* CreatePixelBufferForCVTextureCache(unsigned width, unsigned height);
void* CreateReadableRTFromCVTextureCache(void* cache, unsigned width, unsigned height, void** pixelBuffer);
void ReleaseCVTexture(void* texture);
void ReleaseCVPixelBuffer(void* buffer);
void ReleaseCVTextureCache(void* cache);
