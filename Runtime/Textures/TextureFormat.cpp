/*
 * Answers range tests and table lookups on format numbers and keeps no state; a number outside the
 * known ranges gets a neutral answer: false, 0 bytes or a block size of 1.
 */
#include "Runtime/Textures/TextureFormat.h"

bool IsValidTextureFormat(int format)
{
    return (format >= kTexFormatAlpha8 && format <= kTexFormatRGBA4444) ||
           (format >= kTexFormatPVRTC_RGB2 && format < kTexFormatTotalCount);
}

namespace
{
bool IsFourByFourBlockFormat(int format)
{
    // PVRTC (30 to 33) is left out, so its block size comes back as 1 while its decompression
    // granularity is 8 or 16.
    return (format >= kTexFormatDXT1 && format <= kTexFormatDXT5) ||
           (format >= kTexFormatETC_RGB4 && format <= kTexFormatATC_RGBA8) || (format >= 41 && format <= 47);
}
} // namespace

int GetTextureFormatBlockSize(int format)
{
    return IsFourByFourBlockFormat(format) ? 4 : 1;
}

int GetDecompressionGranularity(int format)
{
    if (format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2)
        return 16;
    if (format == kTexFormatPVRTC_RGB4 || format == kTexFormatPVRTC_RGBA4)
        return 8;
    return IsFourByFourBlockFormat(format) ? 4 : 1;
}

int GetBytesFromRenderTextureFormat(int format)
{
    // Indexed by format number, so the order of the entries matters: format 2 takes 8 bytes,
    // format 16 takes 1.
    static const int kBytes[kRTFormatTotalCount] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16, 8, 4, 4, 2, 1, 16, 8, 4, 4};
    return format >= 0 && format < kRTFormatTotalCount ? kBytes[format] : 0;
}

bool IsDepthRTFormat(int format)
{
    return format == kRTFormatDepth || format == kRTFormatShadowMap;
}

bool NeedsFilterSupportRTFormat(int format)
{
    return format == kRTFormatDepth || format == kRTFormatARGBHalf || format == kRTFormatShadowMap ||
           format == kRTFormatRGHalf || format == kRTFormatRHalf;
}

int GetBytesFromDepthFormat(int depthFormat)
{
    // The 24-bit format is counted as 4 bytes, not 3.
    return depthFormat == 1 ? 2 : depthFormat == 2 ? 4 : 0;
}
