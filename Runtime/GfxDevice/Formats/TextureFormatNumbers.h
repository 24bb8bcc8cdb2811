#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Size queries on the engine's texture format numbers (TextureFormat).

// Bytes per pixel; 0 for block formats and numbers that are no format.
int GetBytesFromTextureFormat(int format);
// 10 to 12, 30 to 36 and 38 to 59.
bool IsCompressedTextureFormat(int format);
// Width times the bytes per pixel (0 for block formats).
int32_t RowBytesForFormat(int32_t width, int format);
// The bytes of one image of that size; compressed formats by their block
// rules. Computed in 64 bits and clamped to the int32 range.
int32_t GetImageSize(int32_t width, int32_t height, int format);
