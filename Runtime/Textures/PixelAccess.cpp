/*
 * Reads and writes colours in raw image memory, as single pixels, filtered samples or rectangles.
 * Arguments are checked first, then coordinates become a byte offset, or a block and texel for DXT
 * data, and small per-format helpers convert between bytes and colours. Single-pixel access wraps
 * or clamps coordinates that lie outside the image, while rectangle access refuses them. DXT data
 * can be read but not written. No state is kept between calls.
 */
#include "Runtime/Textures/PixelAccess.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Textures/DXTDecoder.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
const char* const kWriteFormats = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";
const char* const kReadFormats =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8 or DXT";

// A range test, so it relies on the enum keeping the DXT formats next to each other.
bool IsDXT(int format)
{
    return format >= kTexFormatDXT1 && format <= kTexFormatDXT5;
}

// Maps 0..1 to 0..scale, rounding to nearest: 0.5 gives 128 at scale 255 and 16 at scale 31.
// Larger values are cut to 1.
uint8_t ToByte(float value, int scale = 255)
{
    // Written as a negated comparison so that NaN, which fails every comparison, gives 0 along
    // with the negatives instead of reaching the integer cast.
    if (!(value >= 0.0f))
        return 0;
    return uint8_t(int((value < 1.0f ? value : 1.0f) * float(scale) + 0.5f));
}

float ToFloat(uint8_t value)
{
    return float(value) / 255.0f;
}

ColorRGBAf ToFloat(const ColorRGBA32& c)
{
    return ColorRGBAf(ToFloat(c.r), ToFloat(c.g), ToFloat(c.b), ToFloat(c.a));
}

// Brings a coordinate into 0..size-1 by clamping or by repeating the image. The early return for
// an empty size keeps the division and remainder below from dividing by zero.
int Address(int coordinate, int size, bool clamp)
{
    if (size <= 0)
        return 0;
    if (coordinate >= 0 && coordinate < size)
        return coordinate;
    if (clamp)
        return coordinate < 0 ? 0 : size - 1;
    // Adds enough whole sizes to make the value non-negative, because % keeps the sign of a
    // negative operand. With size 4, -1 becomes 3, and -5 becomes -5 + 2 * 4 = 3.
    if (coordinate < 0)
        coordinate += (1 - coordinate / size) * size;
    return coordinate % size;
}

// Writes one colour into an uncompressed pixel; false for other formats.
bool WritePixel(uint8_t* p, int format, const ColorRGBAf& c)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        p[0] = ToByte(c.a);
        return true;
    case kTexFormatRGB24:
        p[0] = ToByte(c.r), p[1] = ToByte(c.g), p[2] = ToByte(c.b);
        return true;
    case kTexFormatRGBA32:
        p[0] = ToByte(c.r), p[1] = ToByte(c.g), p[2] = ToByte(c.b), p[3] = ToByte(c.a);
        return true;
    case kTexFormatARGB32:
        p[0] = ToByte(c.a), p[1] = ToByte(c.r), p[2] = ToByte(c.g), p[3] = ToByte(c.b);
        return true;
    case kTexFormatRGB565:
    {
        // Red takes the top 5 bits, green the middle 6 and blue the low 5. Pure red is 0xF800,
        // stored low byte first as 00 F8 whatever the byte order of the machine.
        const uint16_t word = uint16_t((ToByte(c.r, 31) << 11) | (ToByte(c.g, 63) << 5) | ToByte(c.b, 31));
        p[0] = uint8_t(word & 0xFF);
        p[1] = uint8_t(word >> 8);
        return true;
    }
    default:
        return false;
    }
}

// Reads one uncompressed pixel; false for formats without a byte layout here.
bool ReadPixel(const uint8_t* p, int format, ColorRGBA32& out)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        // The format holds no colour, so the pixel reads as white with the stored alpha.
        out = ColorRGBA32(255, 255, 255, p[0]);
        return true;
    case kTexFormatARGB4444:
        // The high nibble of each byte is taken where it stands, the low
        // nibble widened by 17.
        out = ColorRGBA32(uint8_t((p[1] & 15) * 17), uint8_t(p[0] & 0xF0), uint8_t((p[0] & 15) * 17),
                          uint8_t(p[1] & 0xF0));
        return true;
    case kTexFormatRGBA4444:
        out = ColorRGBA32(uint8_t(p[1] & 0xF0), uint8_t((p[1] & 15) * 17), uint8_t(p[0] & 0xF0),
                          uint8_t((p[0] & 15) * 17));
        return true;
    case kTexFormatRGB24:
        out = ColorRGBA32(p[0], p[1], p[2], 255);
        return true;
    case kTexFormatRGBA32:
        out = ColorRGBA32(p[0], p[1], p[2], p[3]);
        return true;
    case kTexFormatARGB32:
        out = ColorRGBA32(p[1], p[2], p[3], p[0]);
        return true;
    case kTexFormatBGRA32:
        out = ColorRGBA32(p[2], p[1], p[0], p[3]);
        return true;
    case kTexFormatRGB565:
    {
        const int word = p[0] | (p[1] << 8);
        const int r = (word >> 11) & 31, g = (word >> 5) & 63, b = word & 31;
        // The top bits are repeated in the freed low bits so that full intensity stays full: 31
        // becomes 248 | 7 = 255, where a plain shift would stop at 248. A red of 16 becomes 128 |
        // 4 = 132.
        out =
            ColorRGBA32(uint8_t((r << 3) | (r >> 2)), uint8_t((g << 2) | (g >> 4)), uint8_t((b << 3) | (b >> 2)), 255);
        return true;
    }
    default:
        return false;
    }
}

// Byte offset in tightly packed rows, for coordinates already known to be inside the image. At 3
// bytes a pixel and width 10, (2, 1) is at 30 + 6 = 36. The conversion to size_t comes before the
// products, so they are not formed in int.
size_t PixelOffset(int width, int format, int x, int y)
{
    const int bpp = GetBytesFromTextureFormat(format);
    return size_t(y) * size_t(width) * bpp + size_t(x) * bpp;
}

// The DXT texel at (x, y): its block decoded. Rows hold (width + 3) / 4
// blocks, so a width that is not a multiple of 4 addresses the right block.
ColorRGBA32 ReadDXTPixel(const uint8_t* data, int width, int format, int x, int y)
{
    const int blockBytes = format == kTexFormatDXT1 ? 8 : 16;
    const int blocksPerRow = (width + 3) / 4;
    uint8_t texels[64];
    // For width 10 a row has 3 blocks, so texel (5, 6) is in block 1 * 3 + 1 = 4, which starts at
    // byte 32 in DXT1. Inside the block it is column 1 of row 2, at byte (2 * 4 + 1) * 4 = 36 of
    // the decoded texels.
    DecodeDXTBlock(format, data + (size_t(y / 4) * blocksPerRow + x / 4) * blockBytes, texels);
    const uint8_t* t = texels + ((y & 3) * 4 + (x & 3)) * 4;
    return ColorRGBA32(t[0], t[1], t[2], t[3]);
}
} // namespace

void SetImagePixel(uint8_t* data, int width, int height, int format, int x, int y, bool clamp, const ColorRGBAf& color)
{
    // The format is tested before the data pointer, so a wrong format is logged even for an image
    // without data. Missing data or an empty size is then ignored without a message.
    if (format != kTexFormatAlpha8 && format != kTexFormatRGB24 && format != kTexFormatRGBA32 &&
        format != kTexFormatARGB32 && format != kTexFormatRGB565)
    {
        ErrorString(kWriteFormats);
        return;
    }
    if (!data || width <= 0 || height <= 0)
        return;
    x = Address(x, width, clamp);
    y = Address(y, height, clamp);
    WritePixel(data + PixelOffset(width, format, x, y), format, color);
}

ColorRGBA32 GetImagePixel(const uint8_t* data, int width, int height, int format, int x, int y, bool clamp)
{
    const ColorRGBA32 white(255, 255, 255, 255);
    // A range of format values with exceptions taken out, so it depends on the enum order. DXT
    // formats, RGBA4444 and BGRA32 are tested separately.
    const bool known = IsDXT(format) ||
                       (format >= kTexFormatAlpha8 && format <= kTexFormatRGB565 && format != kTexFormatARGBFloat &&
                        format != kTexFormatBGR24) ||
                       format == kTexFormatRGBA4444 || format == kTexFormatBGRA32;
    if (!known)
    {
        ErrorString(kReadFormats);
        return white;
    }
    if (!data || width <= 0 || height <= 0)
        return white;
    x = Address(x, width, clamp);
    y = Address(y, height, clamp);
    if (IsDXT(format))
        return ReadDXTPixel(data, width, format, x, y);
    // Starting from white means that a format ReadPixel has no case for still gives a defined
    // colour.
    ColorRGBA32 result = white;
    ReadPixel(data + PixelOffset(width, format, x, y), format, result);
    return result;
}

ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int width, int height, int format, bool clamp, float u, float v)
{
    // Accepts fewer formats than GetImagePixel: RGB565 and the 4444 formats are refused here and
    // give white.
    if (format != kTexFormatAlpha8 && format != kTexFormatRGB24 && format != kTexFormatRGBA32 &&
        format != kTexFormatARGB32 && format != kTexFormatBGRA32 && !IsDXT(format))
    {
        ErrorString(kReadFormats);
        return ColorRGBAf(1, 1, 1, 1);
    }
    const float fxPos = u * float(width), fyPos = v * float(height);
    // Rounding down, not towards zero, keeps the weights in range left of the image: position -0.5
    // gives texel -1 with weight 0.5. There is no half-texel shift, so at width 4 u = 0.25 hits
    // texel 1 exactly and u = 0.375 mixes texels 1 and 2 equally.
    const float fxFloor = std::floor(fxPos), fyFloor = std::floor(fyPos);
    const int ix = int(fxFloor), iy = int(fyFloor);
    const float fx = fxPos - fxFloor, fy = fyPos - fyFloor;
    ColorRGBAf s[4];
    // When all four neighbours are inside the image, one block read decodes each covering DXT
    // block once, where four single reads would decode a block apiece. At the borders the single
    // reads are needed, since they wrap or clamp.
    if (IsDXT(format) && ix >= 0 && iy >= 0 && ix + 1 < width && iy + 1 < height)
        GetImagePixelBlock(data, width, height, format, ix, iy, 2, 2, s);
    else
    {
        // Same order as the 2 x 2 block read: the row at iy first, then the row at iy + 1, left
        // before right. The mix below relies on it.
        const int xs[4] = {ix, ix + 1, ix, ix + 1}, ys[4] = {iy, iy, iy + 1, iy + 1};
        for (int i = 0; i < 4; ++i)
            s[i] = ToFloat(GetImagePixel(data, width, height, format, xs[i], ys[i], clamp));
    }
    // The four weights add up to 1: fx = 0.25 and fy = 0.5 give 0.375, 0.125, 0.375 and 0.125.
    auto mix = [&](float a0, float a1, float a2, float a3)
    { return fy * (fx * a3 + (1 - fx) * a2) + (1 - fy) * (fx * a1 + (1 - fx) * a0); };
    return ColorRGBAf(mix(s[0].r, s[1].r, s[2].r, s[3].r), mix(s[0].g, s[1].g, s[2].g, s[3].g),
                      mix(s[0].b, s[1].b, s[2].b, s[3].b), mix(s[0].a, s[1].a, s[2].a, s[3].a));
}

// Fills colors row by row with blockWidth * blockHeight entries, which the caller must have room
// for. Each refusal comes before the first write, so a false result leaves the array untouched.
bool GetImagePixelBlock(const uint8_t* data, int width, int height, int format, int x, int y, int blockWidth,
                        int blockHeight, ColorRGBAf* colors)
{
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // The sums are formed in 64 bits so huge rectangles cannot wrap round.
    std::string bounds;
    // Each failing test replaces the text of the one before, so a rectangle wrong on several sides
    // logs a single error, that of the last failing test.
    if (x < 0)
        bounds = FormatString("Texture rectangle is out of bounds (%d < 0)", x).c_str();
    if (y < 0)
        bounds = FormatString("Texture rectangle is out of bounds (%d < 0)", y).c_str();
    if (int64_t(x) + blockWidth > width)
        bounds = FormatString("Texture rectangle is out of bounds (%d + %d > %d)", x, blockWidth, width).c_str();
    if (int64_t(y) + blockHeight > height)
        bounds = FormatString("Texture rectangle is out of bounds (%d + %d > %d)", y, blockHeight, height).c_str();
    if (!bounds.empty())
    {
        ErrorString(bounds);
        return false;
    }
    const bool plain = format == kTexFormatAlpha8 || format == kTexFormatRGB24 || format == kTexFormatRGBA32 ||
                       format == kTexFormatARGB32 || format == kTexFormatRGB565 || format == kTexFormatBGRA32;
    if (!plain && !IsDXT(format))
    {
        ErrorString(kReadFormats);
        return false;
    }
    if (!data)
        return false;
    if (plain)
    {
        for (int row = 0; row < blockHeight; ++row)
            for (int column = 0; column < blockWidth; ++column)
            {
                ColorRGBA32 c;
                ReadPixel(data + PixelOffset(width, format, x + column, y + row), format, c);
                colors[size_t(row) * blockWidth + column] = ToFloat(c);
            }
        return true;
    }
    // DXT: decode the covering whole blocks into a scratch area.
    const int left = x & ~3, top = y & ~3;
    // The start is rounded down and the end up to multiples of 4. For x = 5 and a width of 6 the
    // columns run from 4 to 12, giving a scratch width of 8.
    const int right = (x + blockWidth + 3) & ~3, bottom = (y + blockHeight + 3) & ~3;
    const int scratchWidth = right - left, scratchHeight = bottom - top;
    const size_t scratchBytes = size_t(scratchWidth) * scratchHeight * 4;
    uint8_t stackScratch[2048];
    std::vector<uint8_t> heapScratch;
    uint8_t* scratch = stackScratch;
    // The stack area holds 512 texels of 4 bytes, so a 32 x 16 area still fits and only larger
    // ones allocate.
    if (scratchBytes > sizeof(stackScratch))
    {
        heapScratch.resize(scratchBytes);
        scratch = heapScratch.data();
    }
    const int blockBytes = format == kTexFormatDXT1 ? 8 : 16;
    // Taken from the image width, not the rectangle, because it is the stride between block rows
    // in the source data.
    const int blocksPerRow = (width + 3) / 4;
    uint8_t texels[64];
    for (int by = 0; by < scratchHeight / 4; ++by)
        for (int bx = 0; bx < scratchWidth / 4; ++bx)
        {
            const size_t block = size_t(top / 4 + by) * blocksPerRow + size_t(left / 4 + bx);
            DecodeDXTBlock(format, data + block * blockBytes, texels);
            // A decoded block is four rows of 16 bytes. They are copied one at a time because in
            // the scratch area they lie scratchWidth texels apart.
            for (int r = 0; r < 4; ++r)
                std::memcpy(scratch + (size_t(by * 4 + r) * scratchWidth + bx * 4) * 4, texels + r * 16, 16);
        }
    for (int row = 0; row < blockHeight; ++row)
        for (int column = 0; column < blockWidth; ++column)
        {
            // The offsets y - top and x - left skip texels decoded only because their block was
            // needed. With x = 5 and left = 4, output column 0 comes from scratch column 1.
            const uint8_t* t = scratch + (size_t(y - top + row) * scratchWidth + (x - left + column)) * 4;
            colors[size_t(row) * blockWidth + column] = ToFloat(ColorRGBA32(t[0], t[1], t[2], t[3]));
        }
    return true;
}

// Writes a rectangle from colours stored row by row. All checks are done before the first pixel,
// so a false result means the image is unchanged.
bool SetImagePixelBlock(uint8_t* data, int width, int height, int format, int x, int y, int blockWidth, int blockHeight,
                        int arraySize, const ColorRGBAf* colors)
{
    if (IsCompressedTextureFormat(format))
    {
        ErrorString(kWriteFormats);
        return false;
    }
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // arraySize counts colours and may exceed the rectangle. The product is formed in 64 bits,
    // since 65536 x 65536 would not fit in an int.
    if (int64_t(arraySize) < int64_t(blockWidth) * blockHeight)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || int64_t(x) + blockWidth > width || int64_t(y) + blockHeight > height)
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    // Catches the uncompressed formats that WritePixel has no case for, which lets the loop ignore
    // its result.
    if (format != kTexFormatAlpha8 && format != kTexFormatRGB24 && format != kTexFormatRGBA32 &&
        format != kTexFormatARGB32 && format != kTexFormatRGB565)
    {
        ErrorString(kWriteFormats);
        return false;
    }
    if (!data)
        return false;
    for (int row = 0; row < blockHeight; ++row)
        for (int column = 0; column < blockWidth; ++column)
            WritePixel(data + PixelOffset(width, format, x + column, y + row), format,
                       colors[size_t(row) * blockWidth + column]);
    return true;
}
