#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/Formats/TextureFormatNumbers.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Classification and per-format queries of the texture and render-texture
// format numbers. The byte sizes per pixel and per row are the device's
// (GetBytesFromTextureFormat, RowBytesForFormat).

// The largest bytes per pixel of any texture format; image buffers are
// padded by it.
inline int GetMaxBytesPerPixel()
{
    return 16;
}
// 1 to 13 and 30 to 59.
bool IsValidTextureFormat(int format);
// 4 for the 4x4 block formats whose data can be padded block-wise (DXT,
// ETC1, ATC, EAC and ETC2), else 1.
int GetTextureFormatBlockSize(int format);
// The pixel multiple the software decoder writes: 16 (PVRTC 2 bits), 8
// (PVRTC 4 bits), 4 (the 4x4 block formats) or 1.
int GetDecompressionGranularity(int format);

// Render-texture formats (0 to 20).
enum
{
    kRTFormatTotalCount = 21
};
int GetBytesFromRenderTextureFormat(int format);
bool IsDepthRTFormat(int format);
bool NeedsFilterSupportRTFormat(int format);
// Depth-buffer formats: 0 none, 1 16-bit, 2 24-bit.
int GetBytesFromDepthFormat(int depthFormat);
