/*
 * Computes byte sizes of images and mip chains, builds mip chains in place, copies and pads blocks
 * and pixels, and manages an owning pixel buffer. Chain sizes and mip offsets are sums of the
 * per-level size, so levels lie back to back, and CreateMipMap likewise writes each level straight
 * after its source. Image keeps a private buffer beside the inherited description and view
 * pointer. Allocate sizes that buffer from the description, so the description has to be set
 * first.
 */
#include "Runtime/Textures/Image.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/Formats/ImageBlitter.h"
#include "Runtime/Textures/TextureFormat.h"

// Counts the bits of the largest side: 640x480x1 goes 640, 320, 160 and so on down to 1, which is
// 10 levels.
int CalculateMipMapCount3D(int width, int height, int depth)
{
    int largest = std::max(std::max(width, height), depth);
    if (largest <= 0)
        return 0;
    int count = 0;
    while (largest > 0)
    {
        ++count;
        largest >>= 1;
    }
    return count;
}

int32_t CalculateImageSize(int width, int height, int format)
{
    return GetImageSize(width, height, format);
}

int32_t CalculateImageMipMapSize(int width, int height, int format, int mipCount)
{
    if (width <= 0 || height <= 0 || mipCount <= 0)
        return 0;
    int64_t total = 0;
    for (int i = 0; i < mipCount; ++i)
    {
        // Shifting an int by 32 or more is undefined, so deeper levels stay at 31, where the sides
        // have long reached the minimum of 1.
        const int shift = std::min(i, 31);
        total += CalculateImageSize(std::max(width >> shift, 1), std::max(height >> shift, 1), format);
        // The 64-bit sum is tested after each level, so it stops at the limit before it could
        // overflow itself.
        if (total >= INT32_MAX)
            return INT32_MAX;
    }
    return int32_t(total);
}

int32_t CalculateFullMipChainSize(int width, int height, int format)
{
    return CalculateImageMipMapSize(width, height, format, CalculateMipMapCount3D(width, height, 1));
}

int32_t CalculateMipMapOffset(int width, int height, int format, int mip)
{
    // The offset is the summed size of the levels before it: mip 2 adds levels 0 and 1, and mip 0
    // or below starts at 0.
    return mip <= 0 ? 0 : CalculateImageMipMapSize(width, height, format, mip);
}

// The memory at data must already have room for the whole tightly packed chain.
void CreateMipMap(uint8_t* data, int width, int height, int depth, int format)
{
    const int bpp = GetBytesFromTextureFormat(format);
    if (!data || bpp == 0 || !IsAddressableImageFormat(format))
        return;
    const int count = CalculateMipMapCount3D(width, height, depth);
    uint8_t* scratch = nullptr;
    uint8_t* level = data;
    // The last level has no successor, so 8x8x1 with its 4 levels takes 3 passes.
    for (int i = 0; i + 1 < count; ++i)
    {
        const int w2 = std::max(width / 2, 1), h2 = std::max(height / 2, 1), d2 = std::max(depth / 2, 1);
        const size_t sliceBytes = size_t(bpp) * width * height;
        const size_t nextSliceBytes = size_t(bpp) * w2 * h2;
        uint8_t* next = level + sliceBytes * depth;
        if (depth < 2)
        {
            BlitImage(ImageReference(format, w2, h2, w2 * bpp, next),
                      ImageReference(format, width, height, width * bpp, level), BlitModeFilter);
        }
        else
        {
            // Allocated once, at the first volume level; later levels are no larger, so the same
            // block serves them too.
            if (!scratch)
                scratch = static_cast<uint8_t*>(KORVA_MALLOC(kMemTexture, nextSliceBytes + bpp));
            // Slices 2j and 2j + 1 are each halved, one into dst and one into scratch, then
            // blended. With depth 5, d2 is 2 and the pairs are 0-1 and 2-3.
            for (int j = 0; j < d2; ++j)
            {
                uint8_t* dst = next + nextSliceBytes * j;
                BlitImage(ImageReference(format, w2, h2, w2 * bpp, dst),
                          ImageReference(format, width, height, width * bpp, level + sliceBytes * (2 * j)),
                          BlitModeFilter);
                BlitImage(ImageReference(format, w2, h2, w2 * bpp, scratch),
                          ImageReference(format, width, height, width * bpp, level + sliceBytes * (2 * j + 1)),
                          BlitModeFilter);
                // The sum is wider than a byte and the half rounds down: 255 and 254 give 509 >> 1
                // = 254.
                for (size_t b = 0; b < nextSliceBytes; ++b)
                    dst[b] = uint8_t((unsigned(dst[b]) + scratch[b]) >> 1);
            }
        }
        level = next;
        width = w2;
        height = h2;
        depth = d2;
    }
    if (scratch)
        KORVA_FREE(kMemTexture, scratch);
}

void CopyCompressedBlocks(int format, const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
                          int destinationWidth, int destinationHeight, bool clearRest)
{
    // Formats outside this list are taken as 16 bytes per block, so a new 8-byte format must be
    // added here or its pitches double.
    const bool eightByte = format == kTexFormatDXT1 || format == kTexFormatETC_RGB4 || format == kTexFormatATC_RGB4 ||
                           format == 41 || format == 42 || format == 45 || format == 46;
    const size_t blockBytes = eightByte ? 8 : 16;
    const size_t sourcePitch = blockBytes * size_t((sourceWidth + 3) / 4);
    const size_t destinationPitch = blockBytes * size_t((destinationWidth + 3) / 4);
    const int sourceRows = (sourceHeight + 3) / 4;
    const int destinationRows = (destinationHeight + 3) / 4;
    // The smaller pitch bounds the copy, so a narrower destination drops the right-hand blocks
    // instead of spilling into its next row. From width 10 to 20 with 8-byte blocks, 24 of 40
    // bytes per row are copied.
    const size_t copyBytes = std::min(sourcePitch, destinationPitch);
    int row = 0;
    for (; row < sourceRows && row < destinationRows; ++row)
    {
        uint8_t* dst = destination + destinationPitch * row;
        std::memcpy(dst, source + sourcePitch * row, copyBytes);
        if (clearRest && destinationPitch > copyBytes)
            std::memset(dst + copyBytes, 0, destinationPitch - copyBytes);
    }
    // row still holds the number of rows copied, so clearing starts at the first untouched one.
    if (clearRest && row < destinationRows)
        std::memset(destination + destinationPitch * row, 0, destinationPitch * size_t(destinationRows - row));
}

void ConvertDXT1BlocksToDXT5(const uint8_t* source, int width, int height, uint8_t* destination, int destinationWidth)
{
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    // The destination must be at least as many blocks wide as the source, or rows would overlap;
    // surplus blocks on the right are left unwritten.
    const size_t pitch = 16 * size_t((destinationWidth + 3) / 4);
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx)
        {
            uint8_t* out = destination + pitch * by + size_t(bx) * 16;
            // Both alpha endpoints become 255 and each 3-bit index 7. With equal endpoints DXT5
            // reads index 7 as 255, so all 16 pixels are opaque.
            std::memset(out, 0xFF, 8);
            std::memcpy(out + 8, source + (size_t(by) * blocksX + bx) * 8, 8);
        }
}

void PadImageEdges(const ImageReference& image, int usedWidth, int usedHeight)
{
    if (!image.data || usedWidth <= 0 || usedHeight <= 0)
        return;
    const int bpp = GetBytesFromTextureFormat(image.format);
    usedWidth = std::min(usedWidth, image.width);
    usedHeight = std::min(usedHeight, image.height);
    uint8_t* base = static_cast<uint8_t*>(image.data);
    for (int y = 0; y < usedHeight; ++y)
    {
        uint8_t* row = base + size_t(image.rowBytes) * y;
        const uint8_t* last = row + size_t(bpp) * (usedWidth - 1);
        for (int x = usedWidth; x < image.width; ++x)
            std::memcpy(row + size_t(bpp) * x, last, bpp);
    }
    // Must follow the column loop, so that the copied row is complete up to image.width. Content
    // of 5x3 in an 8x4 image repeats column 4 into 5 to 7, then row 2 into row 3.
    const uint8_t* lastRow = base + size_t(image.rowBytes) * (usedHeight - 1);
    for (int y = usedHeight; y < image.height; ++y)
        std::memcpy(base + size_t(image.rowBytes) * y, lastRow, size_t(bpp) * image.width);
}

// The result shares the source's pixels and row pitch and owns nothing, so it is valid only as
// long as that memory.
ImageReference ClipImage(const ImageReference& source, int x, int y, int width, int height)
{
    if (!source.data)
        return ImageReference(source.format, 0, 0, source.rowBytes, nullptr);
    x = std::min(std::max(x, 0), source.width);
    y = std::min(std::max(y, 0), source.height);
    // The 64-bit sum keeps a huge width from overflowing. For x 6 and width 10 in a source 8 wide,
    // min(16, 8) - 6 leaves 2.
    const int w = std::max(0, int(std::min<int64_t>(int64_t(x) + width, source.width) - x));
    const int h = std::max(0, int(std::min<int64_t>(int64_t(y) + height, source.height) - y));
    uint8_t* data = static_cast<uint8_t*>(source.data) + size_t(x) * GetBytesFromTextureFormat(source.format) +
                    size_t(y) * source.rowBytes;
    return ImageReference(source.format, w, h, source.rowBytes, data);
}

Image::Image(int w, int h, int f)
{
    format = f;
    width = w;
    height = h;
    rowBytes = GetBytesFromTextureFormat(f) * w;
    Allocate();
}

Image::~Image()
{
    Release();
}

// Does not free an earlier buffer, so Release has to come first. Empty sizes and formats without
// addressable pixels leave data null.
void Image::Allocate()
{
    data = nullptr;
    if (width <= 0 || height <= 0 || !IsAddressableImageFormat(format))
        return;
    m_BufferSize = int64_t(rowBytes) * height + GetMaxBytesPerPixel();
    m_Buffer = static_cast<uint8_t*>(KORVA_MALLOC_ALIGNED(kMemTexture, size_t(m_BufferSize), 16));
    data = m_Buffer;
}

void Image::Release()
{
    if (m_Buffer)
        KORVA_FREE(kMemTexture, m_Buffer);
    m_Buffer = nullptr;
    m_BufferSize = 0;
    data = nullptr;
}

void Image::ReformatImage(int w, int h, int f, bool exactSize)
{
    // The old size comes from the current description, not from m_BufferSize, so after a shrink
    // that kept the buffer, growing back reallocates.
    const int64_t oldSize = int64_t(rowBytes) * height + GetBytesFromTextureFormat(format);
    const int newRowBytes = GetBytesFromTextureFormat(f) * w;
    const int64_t newSize = int64_t(newRowBytes) * h + GetBytesFromTextureFormat(f);
    const bool keep = m_Buffer && (exactSize ? oldSize == newSize : oldSize >= newSize);
    format = f;
    width = w;
    height = h;
    rowBytes = newRowBytes;
    if (keep)
    {
        // A kept buffer stays owned even when the new description has no pixels; only the view
        // pointer becomes null.
        data = (w > 0 && h > 0 && IsAddressableImageFormat(f)) ? m_Buffer : nullptr;
        return;
    }
    Release();
    Allocate();
}

void Image::ReformatImage(const ImageReference& source, int w, int h, int f, int blitMode)
{
    Image converted(w, h, f);
    BlitImage(converted, source, blitMode);
    // The old pixels are released only after the blit, so source may be a view of this same image.
    Release();
    format = converted.format;
    width = converted.width;
    height = converted.height;
    rowBytes = converted.rowBytes;
    data = converted.data;
    m_Buffer = converted.m_Buffer;
    m_BufferSize = converted.m_BufferSize;
    // Ownership has moved to this object; without this the destructor of converted would free the
    // adopted buffer.
    converted.m_Buffer = nullptr;
    converted.data = nullptr;
}

// An int as fourth argument selects this converting overload, a bool the one that does not convert
// the pixels.
void Image::ReformatImage(int w, int h, int f, int blitMode)
{
    if (w == width && h == height && f == format)
        return;
    const ImageReference self = *this;
    ReformatImage(self, w, h, f, blitMode);
}
