#pragma once

#include <cstdint>

// The engine's texture format numbers and the size queries the device needs
// of them. 0 and 14 to 29 are not formats; 38 to 59 are further compressed
// formats.
enum TextureFormat
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2, // one 16-bit word, A4 R4 G4 B4 from the high bits down
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatRGBAFloat = 6, // four 32-bit floats R, G, B, A
    kTexFormatRGB565 = 7,
    kTexFormatRGB24Alt = 8, // the layout of RGB24
    kTexFormatR16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13, // one 16-bit word, R4 G4 B4 A4 from the high bits down
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatBGRA32 = 37,
    kTexFormatCount = 60
};

// Bytes per pixel; 0 for block formats and numbers that are no format.
int GetBytesFromTextureFormat(int format);
// 10 to 12, 30 to 36 and 38 to 59.
bool IsCompressedTextureFormat(int format);
// Width times the bytes per pixel (0 for block formats).
int32_t RowBytesForFormat(int32_t width, int format);
// The bytes of one image of that size; compressed formats by their block
// rules. Computed in 64 bits and clamped to the int32 range.
int32_t GetImageSize(int32_t width, int32_t height, int format);
