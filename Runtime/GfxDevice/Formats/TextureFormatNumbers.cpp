/*
 * Answers size questions about texture format numbers. Uncompressed formats go through a table of
 * bytes per pixel, while compressed ones have 0 there and get a size from the block rules in
 * GetImageSize.
 */
#include "Runtime/GfxDevice/Formats/TextureFormatNumbers.h"

#include <algorithm>
#include <climits>

namespace
{
// Indexed by format number; entries after the listed ones are zero.
const int kBytesPerPixel[kTexFormatTotalCount] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2, // 0-9
    0, 0, 0, 2, 0, 0, 0,  0, 0, 0, // 10-19
};

int64_t Blocks(int64_t width, int64_t height, int64_t blockW, int64_t blockH)
{
    // Rounds up to whole blocks: 5 x 5 pixels in 4 x 4 blocks take 2 x 2 = 4.
    return ((width + blockW - 1) / blockW) * ((height + blockH - 1) / blockH);
}
} // namespace

int GetBytesFromTextureFormat(int format)
{
    // Must precede the lookup, since this format's table entry is zero.
    if (format == kTexFormatBGRA32)
        return 4;
    if (format < 0 || format >= kTexFormatTotalCount)
        return 0;
    return kBytesPerPixel[format];
}

bool IsCompressedTextureFormat(int format)
{
    return (format >= kTexFormatDXT1 && format <= kTexFormatDXT5) ||
           (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatATC_RGBA8) || (format >= 38 && format <= 59);
}

int32_t RowBytesForFormat(int32_t width, int format)
{
    return width * GetBytesFromTextureFormat(format);
}

int32_t GetImageSize(int32_t width32, int32_t height32, int format)
{
    const int64_t width = std::max<int32_t>(width32, 0);
    const int64_t height = std::max<int32_t>(height32, 0);
    int64_t size = 0;
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatATC_RGB4:
        size = Blocks(width, height, 4, 4) * 8;
        break;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatATC_RGBA8:
        size = Blocks(width, height, 4, 4) * 16;
        break;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        // Small images are raised to a minimum of 16 x 8 pixels here and 8 x 8 at 4 bits; both
        // come to 32 bytes.
        size = (std::max<int64_t>(width, 16) * 2 * std::max<int64_t>(height, 8) + 7) / 8;
        break;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        size = (std::max<int64_t>(width, 8) * 4 * std::max<int64_t>(height, 8) + 7) / 8;
        break;
    case kTexFormatETC_RGB4:
    case 41:
    case 42:
    case 45:
    case 46:
        // At least one block is counted, even for a zero size, unlike the DXT cases above.
        size = std::max<int64_t>(Blocks(width, height, 4, 4), 1) * 8;
        break;
    case 43:
    case 44:
    case 47:
        size = std::max<int64_t>(Blocks(width, height, 4, 4), 1) * 16;
        break;
    case 38:
    case 39:
    case 40:
        size = 0;
        break;
    default:
        if (format >= 48 && format <= 59)
        {
            static const int kFootprint[6] = {4, 5, 6, 8, 10, 12};
            // Two runs of six formats share the footprints: 56 gives index 2, so 6 x 6 blocks, and
            // a 13 x 13 image takes 9 x 16 = 144 bytes.
            const int n = kFootprint[(format - 48) % 6];
            size = Blocks(width, height, n, n) * 16;
        }
        else
            size = width * height * GetBytesFromTextureFormat(format);
        break;
    }
    return (int32_t)std::min<int64_t>(size, INT32_MAX);
}
