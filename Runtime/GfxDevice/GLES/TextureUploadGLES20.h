#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDeviceGLES20;
class ImageReference;

// How each texture format reaches OpenGL ES 2.0: the pixel format (plain and
// for sRGB data), the type, and the format used instead when GL cannot take
// this one. A pixel format of 0 or -1 means GL cannot take the format
// directly; a fallback of 0 or less means RGBA32. For compressed formats the
// two pixel-format columns hold the compressed internal formats.
struct TextureFormatGLInfo
{
    int glFormat;
    int glSRGBFormat;
    int glType;
    int fallback;
};
const TextureFormatGLInfo& GetTextureFormatGLInfo(int format);

// The format that actually goes to GL. outCompressed: the result is a
// compressed format GL takes; outDecompress: the data must be decoded in
// software into the (RGBA32) result. Prints a warning when a compressed
// format is decoded.
int ChooseUploadFormat(int format, bool* outCompressed, bool* outDecompress);

// The internal format and byte size of one compressed level; the sRGB column
// when srgb is set.
void CompressedLevelInfo(int format, bool srgb, int width, int height, int* outInternalFormat, int* outSize);

// Software decoder of compressed levels into 8-bit R, G, B, A pixels (rows of
// width x 4 bytes; the destination holds at least paddedWidth x paddedHeight
// pixels). The texture subsystem installs it; false when the format is not
// decoded.
typedef bool (*DecompressTextureBlocksFunction)(int format, int width, int height, const uint8_t* source,
                                                int paddedWidth, int paddedHeight, uint8_t* destination);
void SetDecompressTextureBlocksFunction(DecompressTextureBlocksFunction function);

// The device's upload slots and the frame-buffer read-back.
void UploadTexture2DGLES20(GfxDeviceGLES20& device, TextureID texture, int dimension, const uint8_t* data, int width,
                           int height, int format, int mipCount, int skipMipLevels, int colorSpace);
void UploadTextureSubData2DGLES20(GfxDeviceGLES20& device, TextureID texture, const uint8_t* data, int mipLevel, int x,
                                  int y, int width, int height, int format, int colorSpace);
void UploadTextureCubeGLES20(GfxDeviceGLES20& device, TextureID texture, const uint8_t* data, int faceDataSize,
                             int size, int format, int mipCount, int colorSpace);
bool ReadbackImageGLES20(GfxDeviceGLES20& device, ImageReference& image, int x, int y, int width, int height, int destX,
                         int destY);
