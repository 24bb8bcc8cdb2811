#include "Classes/Korva/CMVideoSampling.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Classes/Korva/CVTextureCache.h"
#include "Classes/Korva/GLESHelpers.h"
#include "Classes/Korva/MovieDecoder.h"

namespace
{
const GLenum kBGRA = 0x80E1;

// Whether the context takes BGRA pixels directly; else they are swapped.
bool HasBGRAUpload()
{
    const char* extensions = (const char*)glGetString(GL_EXTENSIONS);
    return extensions && std::strstr(extensions, "GL_EXT_texture_format_BGRA8888");
}

void SetSamplingParameters(unsigned texture)
{
    GLESCHK(glBindTexture(GL_TEXTURE_2D, texture));
    GLESCHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
    GLESCHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
    GLESCHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
    GLESCHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
    GLESCHK(glBindTexture(GL_TEXTURE_2D, 0));
}
} // namespace

void InitializeVideoSampling(CMVideoSampling* sampling)
{
    *sampling = CMVideoSampling();
    if (IsCVTextureCacheSupported())
        sampling->cvTextureCache = CreateCVTextureCache();
    // Without a cache (none here, or its creation failed) the pictures go
    // through two GL textures.
    if (!sampling->cvTextureCache)
        GLESCHK(glGenTextures(2, sampling->glTex));
}

void UninitializeVideoSampling(CMVideoSampling* sampling)
{
    if (sampling->cvTextureCacheTexture)
        ReleaseCVTexture(sampling->cvTextureCacheTexture);
    if (sampling->cvTextureCache)
        ReleaseCVTextureCache(sampling->cvTextureCache);
    sampling->cvTextureCacheTexture = nullptr;
    sampling->cvTextureCache = nullptr;
    if (sampling->glTex[0] || sampling->glTex[1])
        GLESCHK(glDeleteTextures(2, sampling->glTex));
    sampling->glTex[0] = sampling->glTex[1] = 0;
}

unsigned SampleVideoBuffer(CMVideoSampling* sampling, const DecodedVideoFrame& frame, int width, int height)
{
    if (width <= 0 || height <= 0 || frame.pixels.size() < (size_t)width * height * 4)
        return LastSampledVideoTexture(sampling);
    unsigned texture = 0;
    if (sampling->cvTextureCache)
    {
        if (sampling->cvTextureCacheTexture)
            ReleaseCVTexture(sampling->cvTextureCacheTexture);
        FlushCVTextureCache(sampling->cvTextureCache);
        sampling->cvTextureCacheTexture =
            CreateTextureFromCVTextureCache(sampling->cvTextureCache, (void*)&frame, width, height, kBGRA, GL_RGBA,
                                            GL_UNSIGNED_BYTE);
        if (sampling->cvTextureCacheTexture)
            texture = GetCVTextureName(sampling->cvTextureCacheTexture);
    }
    else
    {
        UploadBGRATexture(sampling->glTex[1], frame.pixels.data(), width, height);
        std::swap(sampling->glTex[0], sampling->glTex[1]);
        texture = sampling->glTex[0];
    }
    if (texture && sampling->cvTextureCache)
        SetSamplingParameters(texture);
    return texture;
}

void UploadBGRATexture(unsigned texture, const uint8_t* pixels, int width, int height)
{
    GLESCHK(glBindTexture(GL_TEXTURE_2D, texture));
    GLESCHK(glPixelStorei(GL_UNPACK_ALIGNMENT, 4));
    if (HasBGRAUpload())
        GLESCHK(glTexImage2D(GL_TEXTURE_2D, 0, kBGRA, width, height, 0, kBGRA, GL_UNSIGNED_BYTE, pixels));
    else
    {
        std::vector<uint8_t> rgba(pixels, pixels + (size_t)width * height * 4);
        for (size_t i = 0; i < rgba.size(); i += 4)
            std::swap(rgba[i], rgba[i + 2]);
        GLESCHK(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data()));
    }
    GLESCHK(glBindTexture(GL_TEXTURE_2D, 0));
    SetSamplingParameters(texture);
}

unsigned LastSampledVideoTexture(const CMVideoSampling* sampling)
{
    return sampling->cvTextureCacheTexture ? GetCVTextureName(sampling->cvTextureCacheTexture) : sampling->glTex[0];
}
