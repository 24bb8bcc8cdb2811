#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/Formats/ImageReference.h"

// Image arithmetic of the texture formats and the CPU-side image helpers
// the texture classes use: byte sizes of images and mip chains, mip-chain
// building, padding of enlarged copies and block copies of compressed data.
// The views and the blitter are the device's (ImageReference, BlitImage).

// 1 + floor(log2(max(width, height, depth))); 0 for all-zero sizes.
int CalculateMipMapCount3D(int width, int height, int depth);
// Bytes of one image of that size (block formats by their block rules).
int32_t CalculateImageSize(int width, int height, int format);
// Sum over levels 0..mipCount-1 of the level sizes (each halved size at
// least 1); 0 for an empty size or no levels. Saturates at INT32_MAX.
int32_t CalculateImageMipMapSize(int width, int height, int format, int mipCount);
int32_t CalculateFullMipChainSize(int width, int height, int format);
// Byte offset of mip level `mip` inside an image's chain.
int32_t CalculateMipMapOffset(int width, int height, int format, int mip);

// Fills levels 1 and up of the mip chain whose level 0 lies at data, each by
// bilinear halving of the one before; slices of volume images are averaged
// in pairs. Formats without addressable pixels build nothing.
void CreateMipMap(uint8_t* data, int width, int height, int depth, int format);

// Copies whole block rows of compressed data into a larger block image;
// with clearRest the remainder of each written row and the rows below are
// zeroed. Rows always span (width + 3) / 4 blocks.
void CopyCompressedBlocks(int format, const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
                          int destinationWidth, int destinationHeight, bool clearRest);

// Writes each 8-byte DXT1 block of a width x height image as a 16-byte DXT5
// block: an opaque alpha block, then the colour block unchanged; destination
// block rows span (destinationWidth + 3) / 4 blocks.
void ConvertDXT1BlocksToDXT5(const uint8_t* source, int width, int height, uint8_t* destination, int destinationWidth);

// Repeats the last used column to the right edge and the last used row
// down to the bottom of an image whose content fills its top-left
// usedWidth x usedHeight pixels.
void PadImageEdges(const ImageReference& image, int usedWidth, int usedHeight);

// A view of a rectangle of source, clamped to it.
ImageReference ClipImage(const ImageReference& source, int x, int y, int width, int height);

// An owning image buffer (rowBytes x height + 16 bytes, 16-byte aligned).
class Image : public ImageReference
{
public:
    Image() {}
    Image(int width, int height, int format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Changes the description, reallocating when the buffer does not fit
    // (exactly, with exactSize); contents are undefined after a reallocation.
    void ReformatImage(int width, int height, int format, bool exactSize);
    // Converts source into a new buffer of the given description with the
    // blit mode, then adopts it.
    void ReformatImage(const ImageReference& source, int width, int height, int format, int blitMode);
    // Converts the image into the description; nothing when it matches.
    void ReformatImage(int width, int height, int format, int blitMode);

private:
    void Allocate();
    void Release();
    uint8_t* m_Buffer = nullptr;
    int64_t m_BufferSize = 0;
};
