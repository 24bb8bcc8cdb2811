/*
 * Turns texture format numbers into the mask descriptors that the blitter derives its shifts from.
 * GetBlitPixelFormat picks the masks and passes them to InitColor or InitGrey, which store them
 * and fill the two derived words one byte per channel. Masks apply to the pixel read as a
 * little-endian value, so the first byte in memory is mask 0xFF.
 */
#include "Runtime/GfxDevice/Formats/BlitPixelFormat.h"

#include "Runtime/GfxDevice/Formats/TextureFormatNumbers.h"

void MeasureChannelMask(uint32_t mask, int* bitCount, int* topBit)
{
    // The bit-scan builtins are undefined for zero, so an empty mask must leave before them.
    if (mask == 0)
    {
        *bitCount = 0;
        *topBit = 0xFF;
        return;
    }
    // For green in 565, mask 0x07E0, top is 10 and low is 5, giving 6 bits.
    const int top = 31 - __builtin_clz(mask);
    const int low = __builtin_ctz(mask);
    *bitCount = top - low + 1;
    *topBit = top;
}

namespace
{
void SetDerivedByte(BlitPixelFormat* f, int slot, uint32_t mask)
{
    int count = 0, top = 0;
    MeasureChannelMask(mask, &count, &top);
    // Replaces just the slot's byte in each word. RGB565 ends with bitCounts 0x00050605 and
    // topBits 0xFF0F0A04, the 0xFF marking its missing alpha.
    const int shift = slot * 8;
    f->bitCounts = (f->bitCounts & ~(0xFFu << shift)) | ((uint32_t)count << shift);
    f->topBits = (f->topBits & ~(0xFFu << shift)) | ((uint32_t)top << shift);
}
} // namespace

void BlitPixelFormat::InitColor(uint32_t bitsPerPixel, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha,
                                uint32_t kind)
{
    flags = bitsPerPixel | kind | kBlitKindColor;
    redMask = red;
    greenMask = green;
    blueMask = blue;
    alphaMask = alpha;
    bitCounts = 0;
    topBits = 0;
    SetDerivedByte(this, 0, blue);
    SetDerivedByte(this, 1, green);
    SetDerivedByte(this, 2, red);
    SetDerivedByte(this, 3, alpha);
}

void BlitPixelFormat::InitGrey(uint32_t bitsPerPixel, uint32_t grey, uint32_t alpha, uint32_t kind)
{
    flags = bitsPerPixel | kind | kBlitKindGrey;
    redMask = 0;
    greenMask = 0;
    blueMask = grey;
    alphaMask = alpha;
    bitCounts = 0;
    topBits = 0;
    // Slots 1 and 2 are not measured, so green and red stay 0 in both derived words.
    SetDerivedByte(this, 0, grey);
    SetDerivedByte(this, 3, alpha);
}

bool PixelFormatsEqual(const BlitPixelFormat& a, const BlitPixelFormat& b)
{
    return a.flags == b.flags && a.redMask == b.redMask && a.greenMask == b.greenMask && a.blueMask == b.blueMask &&
           a.alphaMask == b.alphaMask;
}

void GetBlitPixelFormat(BlitPixelFormat* f, int textureFormat)
{
    *f = BlitPixelFormat();
    switch (textureFormat)
    {
    case kTexFormatAlpha8:
        // A grey-kind format whose grey mask is empty: alpha is its one stored channel.
        f->InitGrey(8, 0, 0xFF, kBlitKindInteger);
        break;
    case kTexFormatARGB4444:
        f->InitColor(16, 0x0F00, 0x00F0, 0x000F, 0xF000, kBlitKindInteger);
        break;
    case kTexFormatRGB24:
    case kTexFormatBGR24:
        f->InitColor(24, 0xFF, 0xFF00, 0xFF0000, 0, kBlitKindInteger);
        break;
    case kTexFormatRGBA32:
        f->InitColor(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u, kBlitKindInteger);
        break;
    case kTexFormatARGB32:
        f->InitColor(32, 0xFF00, 0xFF0000, 0xFF000000u, 0xFF, kBlitKindInteger);
        break;
    case kTexFormatARGBFloat:
        // The mask words only tell the float format apart from others.
        f->InitColor(128, 2, 4, 8, 1, kBlitKindFloat);
        break;
    case kTexFormatRGB565:
        f->InitColor(16, 0xF800, 0x07E0, 0x001F, 0, kBlitKindInteger);
        break;
    case kTexFormatRGBA4444:
        f->InitColor(16, 0xF000, 0x0F00, 0x00F0, 0x000F, kBlitKindInteger);
        break;
    case kTexFormatBGRA32:
        f->InitColor(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, kBlitKindInteger);
        break;
    // An unlisted number keeps zero bytes per pixel, which makes SetupBlitConverter return before
    // it picks a row function.
    default:
        break;
    }
}
