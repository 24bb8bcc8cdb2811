#pragma once

#include <cstdint>

struct DecodedVideoFrame;

// Turns decoded video pictures into GL textures: through the platform's
// video texture cache where one can be made, else through two GL textures
// that take turns, so the newest picture's texture is always the first.
struct CMVideoSampling
{
    void* cvTextureCache = nullptr;
    void* cvTextureCacheTexture = nullptr;
    unsigned glTex[2] = {0, 0};
};

void InitializeVideoSampling(CMVideoSampling* sampling);
void UninitializeVideoSampling(CMVideoSampling* sampling);
// The texture name of the picture (32-bit BGRA, width x height).
unsigned SampleVideoBuffer(CMVideoSampling* sampling, const DecodedVideoFrame& frame, int width, int height);
unsigned LastSampledVideoTexture(const CMVideoSampling* sampling);
// Uploads 32-bit BGRA pixels (rows in memory order) into a GL texture and
// sets linear filtering and clamp-to-edge wrapping.
void UploadBGRATexture(unsigned texture, const uint8_t* pixels, int width, int height);
