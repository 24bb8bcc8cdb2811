#pragma once

#include <cstdint>

// The pixel layout the image blitter works on: seven 32-bit words. Word 0
// holds the bits per pixel (low 16 bits) and the kind bits; words 1 to 4 the
// red, green, blue (or grey) and alpha masks of the pixel read as one
// little-endian value; words 5 and 6 the bit count and the index of the
// highest set bit of each mask, one byte each in the order blue (or grey),
// green, red, alpha from the lowest byte (0xFF for an empty mask).
enum BlitPixelKind : uint32_t
{
    kBlitKindInteger = 0x80000000u,
    kBlitKindHalf = 0x40000000u,
    kBlitKindFloat = 0x20000000u,
    kBlitKindColor = 0x10000000u,
    kBlitKindGrey = 0x08000000u
};

struct BlitPixelFormat
{
    uint32_t flags = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0; // the grey mask in a grey-kind format
    uint32_t alphaMask = 0;
    uint32_t bitCounts = 0;
    uint32_t topBits = 0;

    uint32_t GetBitsPerPixel() const { return flags & 0xFFFFu; }
    uint32_t GetBytesPerPixel() const { return (flags >> 3) & 0x1FFFu; }
    bool IsInteger() const { return (flags & kBlitKindInteger) != 0; }
    bool IsGrey() const { return (flags & kBlitKindGrey) != 0; }
    uint32_t GetGreyMask() const { return blueMask; }

    // A colour format: red, green and blue masks in use.
    void InitColor(uint32_t bitsPerPixel, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha, uint32_t kind);
    // A grey format: red and green masks zero, word 3 the grey mask.
    void InitGrey(uint32_t bitsPerPixel, uint32_t grey, uint32_t alpha, uint32_t kind);
};

// Bit count of a mask (highest minus lowest set bit, plus one) and the index
// of its highest set bit; 0 and 0xFF for an empty mask.
void MeasureChannelMask(uint32_t mask, int* bitCount, int* topBit);

// The index of the highest set bit of a mask, -1 for an empty one.
inline int TopBitOfMask(uint32_t mask)
{
    return mask ? 31 - __builtin_clz(mask) : -1;
}

// Words 0 to 4 equal; the derived words 5 and 6 are not compared.
bool PixelFormatsEqual(const BlitPixelFormat& a, const BlitPixelFormat& b);

// The descriptor of a texture format number; all seven words zero for a
// number without one.
void GetBlitPixelFormat(BlitPixelFormat* format, int textureFormat);
