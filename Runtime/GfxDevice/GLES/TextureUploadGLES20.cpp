/*
 * Sends 2D and cube texture data to GL, updates rectangles of 2D textures and reads pixels back
 * into an image. A full upload picks one upload format from the format table and the device's
 * caps, then takes its levels through UploadLevel, which decodes, reorders or converts them into a
 * temporary buffer where the format needs it. A partial update makes the same format choice, so
 * its pixels match what the full upload stored. The block decoder is a function pointer shared by
 * the uploads and has to be set before a block format the device lacks arrives. Full uploads also
 * record the texture's size in the allocation registry, under a key made from its ID.
 */
#include "Runtime/GfxDevice/GLES/TextureUploadGLES20.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/ExternalAllocationRegistry.h"
#include "Runtime/GfxDevice/Formats/ImageReference.h"
#include "Runtime/GfxDevice/Formats/TextureFormatNumbers.h"
#include "Runtime/GfxDevice/GLES/GLFunctions.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"

namespace
{
// Marks a table column with no GL value. Rows left at zero mean the same, so code that reads a
// format tests for below 1 or above 0, not for this value alone.
const int kNone = -1;
const int kFragmentShaderStage = 2;
const int kGLTextureMaxLevelApple = 33085;
const int kGLSRGB = 35904;
const int kGLSRGBAlpha = 35906;
const int kGLBGRA = 32993;

// One row per texture format number. Format 2 (alpha in the top nibble) is
// not what GL_UNSIGNED_SHORT_4_4_4_4 reads (red in the top nibble): it goes
// to GL as format 13, converted. Format 6 holds four 32-bit floats per pixel
// (A, R, G, B), so its type is GL_FLOAT and its channels are put in GL's
// order first.
const TextureFormatGLInfo kFormatTable[kTexFormatTotalCount] = {
    {0, 0, 0, 0},                                     // 0
    {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 4},        // 1 Alpha8
    {kNone, kNone, kNone, kTexFormatRGBA4444},        // 2 A4 R4 G4 B4
    {GL_RGB, kGLSRGB, GL_UNSIGNED_BYTE, 4},           // 3 RGB24
    {GL_RGBA, kGLSRGBAlpha, GL_UNSIGNED_BYTE, 4},     // 4 RGBA32
    {kNone, kNone, kNone, 4},                         // 5 ARGB32
    {GL_RGBA, kGLSRGBAlpha, GL_FLOAT, 4},             // 6 four floats
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 4},     // 7 R5 G6 B5
    {kNone, kNone, kNone, 3},                         // 8
    {kNone, kNone, kNone, 1},                         // 9
    {33776, 35916, kNone, 4},                         // 10 DXT1
    {33778, 35918, kNone, 4},                         // 11 DXT3
    {33779, 35919, kNone, 4},                         // 12 DXT5
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 4}, // 13 R4 G4 B4 A4
    {kNone, kNone, kNone, 4},                         // 14
    {kNone, kNone, kNone, 4},                         // 15
    {kNone, kNone, kNone, 4},                         // 16
    {kNone, kNone, kNone, 4},                         // 17
    {kNone, kNone, kNone, 4},                         // 18
    {kNone, kNone, kNone, 4},                         // 19
    {kNone, kNone, kNone, 4},                         // 20
    {kNone, kNone, kNone, 4},                         // 21
    {kNone, kNone, kNone, 4},                         // 22
    {kNone, kNone, kNone, 4},                         // 23
    {kNone, kNone, kNone, 4},                         // 24
    {kNone, kNone, kNone, 4},                         // 25
    {kNone, kNone, kNone, 4},                         // 26
    {kNone, kNone, kNone, 4},                         // 27
    {kNone, kNone, kNone, 4},                         // 28
    {kNone, kNone, kNone, 4},                         // 29
    {35841, kNone, kNone, 4},                         // 30 PVRTC RGB 2 bpp
    {35843, kNone, kNone, 4},                         // 31 PVRTC RGBA 2 bpp
    {35840, kNone, kNone, 4},                         // 32 PVRTC RGB 4 bpp
    {35842, kNone, kNone, 4},                         // 33 PVRTC RGBA 4 bpp
    {36196, kNone, kNone, 4},                         // 34 ETC1
    {35986, kNone, kNone, 4},                         // 35 ATC RGB
    {34798, kNone, kNone, 4},                         // 36 ATC RGBA
    {kGLBGRA, kGLBGRA, GL_UNSIGNED_BYTE, 4},          // 37 BGRA32
    // 38 to 59: all zero.
};

// Null until SetDecompressTextureBlocksFunction is called; while it is null, a level that needs
// decoding fails with an error message.
DecompressTextureBlocksFunction s_Decompress = nullptr;

// The texture ID's number recast as a pointer, used only as an identity for the allocation
// registry. It does not point at memory and must not be dereferenced.
const void* TextureMemoryKey(TextureID texture)
{
    return reinterpret_cast<const void*>(uintptr_t(texture));
}

// One temporary buffer per upload call; the first level is the largest, so
// it is allocated once. Zero-filled, so that a conversion that writes nothing
// (a format without pixel views) uploads black rather than stale memory.
class UploadBuffer
{
public:
    ~UploadBuffer() { std::free(m_Data); }
    // Grows only: a request that fits returns the same block with the bytes of the previous level
    // still in it, not cleared again. A larger request frees the old block, so pointers from
    // earlier calls die. Returns null when the allocation fails, or when zero bytes are asked of
    // an empty buffer.
    uint8_t* Get(size_t size)
    {
        if (size > m_Size)
        {
            std::free(m_Data);
            m_Data = static_cast<uint8_t*>(std::calloc(size, 1));
            // A failed allocation leaves the size at 0, so the next non-zero request tries again
            // instead of taking the null pointer for a usable block.
            m_Size = m_Data ? size : 0;
        }
        return m_Data;
    }

private:
    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
};

// Format 6 keeps its four floats in the order A, R, G, B; GL reads R, G, B,
// A.
void ReorderFloatPixels(uint8_t* destination, const uint8_t* source, size_t count)
{
    // Each pixel is 16 bytes: bytes 4 to 15 (R, G, B) move to 0 to 11, and bytes 0 to 3 (A) move
    // to 12 to 15. The two buffers must not overlap, since the first copy would overwrite the A
    // that the second still has to read.
    for (size_t i = 0; i < count; ++i, destination += 16, source += 16)
    {
        std::memcpy(destination, source + 4, 12);
        std::memcpy(destination + 12, source, 4);
    }
}

// The choices made once per upload call and shared by its levels. ChooseUploadFormat never sets
// both compressed and decompress: DXT5 on a device without it gives source format 12, upload
// format 4, compressed false and decompress true.
struct LevelUpload
{
    int sourceFormat;
    int uploadFormat;
    bool compressed;
    bool decompress;
    bool srgb;
    // Set for 2D textures and clear for cube maps; it matters only when a DXT3 or DXT5 level is
    // decoded here.
    bool swapDXTChannels;
};

// The 2D upload stops at the first failed level, while the cube upload ignores the result and goes
// on. A null level counts as uploaded.
enum LevelResult
{
    kLevelUploaded,
    kLevelFailed
};

// Can return 0 or -1 for a format GL cannot take. The two columns are independent: format 30 has
// 35841 as its plain format and none for sRGB, so a caller must test the value it gets for the
// colour space it asked for.
int PixelFormatFor(int format, bool srgb)
{
    const TextureFormatGLInfo& info = GetTextureFormatGLInfo(format);
    return srgb ? info.glSRGBFormat : info.glFormat;
}

// Decodes or converts one level as the upload needs it and hands it to GL
// (target, GL level). A null level skips the GL call.
LevelResult UploadLevel(GLenum target, int glLevel, const uint8_t* level, int width, int height, const LevelUpload& u,
                        UploadBuffer& buffer)
{
    if (!level)
        return kLevelUploaded;
    const uint8_t* pixels = level;
    if (u.decompress)
    {
        const int paddedWidth = std::max(width, 4), paddedHeight = std::max(height, 4);
        uint8_t* decoded = buffer.Get((size_t)GetImageSize(paddedWidth, paddedHeight, u.uploadFormat));
        // The buffer and the decoder are tested before the call, so neither is used when null. All
        // three failures give the same message, which therefore does not tell a missing decoder
        // from bad data.
        if (!decoded || !s_Decompress ||
            !s_Decompress(u.sourceFormat, width, height, level, paddedWidth, paddedHeight, decoded))
        {
            char message[96];
            std::snprintf(message, sizeof(message), "Could not decompress texture format %d", u.sourceFormat);
            ErrorString(message);
            return kLevelFailed;
        }
        // Reverses the four bytes of each decoded pixel: 1, 2, 3, 4 becomes 4, 3, 2, 1. The step
        // of 4 bytes holds because the table's fallback for both formats is format 4, RGBA32. DXT1
        // is left as decoded.
        if (u.swapDXTChannels && (u.sourceFormat == kTexFormatDXT3 || u.sourceFormat == kTexFormatDXT5))
        {
            ConsolePrint("swapping DXT channels\n");
            const size_t count = (size_t)width * (size_t)height;
            for (size_t i = 0; i < count; ++i)
            {
                uint8_t* p = decoded + i * 4;
                std::swap(p[0], p[3]);
                std::swap(p[1], p[2]);
            }
        }
        pixels = decoded;
    }
    else if (u.sourceFormat == kTexFormatARGBFloat && u.uploadFormat == kTexFormatARGBFloat)
    {
        // The level belongs to the caller and is const, so the reordered pixels go to the
        // temporary buffer, at 16 bytes per pixel.
        const size_t count = (size_t)width * (size_t)height;
        uint8_t* reordered = buffer.Get(count * 16);
        if (!reordered)
            return kLevelFailed;
        ReorderFloatPixels(reordered, level, count);
        pixels = reordered;
    }
    else if (u.uploadFormat != u.sourceFormat)
    {
        // The blitter converts integer formats only: a float level on a device
        // without float textures is refused there with its error, and the
        // zero-filled buffer goes up in its place, so GL never receives float
        // bytes as 8-bit channels.
        uint8_t* converted = buffer.Get((size_t)GetImageSize(width, height, u.uploadFormat));
        if (!converted)
            return kLevelFailed;
        // Reached when the table or the caps sent the format elsewhere, for example format 5 going
        // up as 4, or format 2 as 13. The level is the source of the blit; the cast is there
        // because ImageReference takes a pointer that is not const.
        BlitImage(ImageReference(u.uploadFormat, width, height, RowBytesForFormat(width, u.uploadFormat), converted),
                  ImageReference(u.sourceFormat, width, height, RowBytesForFormat(width, u.sourceFormat),
                                 const_cast<uint8_t*>(level)),
                  0);
        pixels = converted;
    }

    if (u.compressed)
    {
        int internalFormat = 0, size = 0;
        CompressedLevelInfo(u.uploadFormat, u.srgb, width, height, &internalFormat, &size);
        // Must come before the GL call: 0 and -1 are the table's marks for no format, and the cast
        // to GLenum would turn -1 into a huge enum value.
        if (internalFormat < 1)
        {
            char message[64];
            std::snprintf(message, sizeof(message), "Format not supported: %u!", (unsigned)u.uploadFormat);
            ErrorString(message);
            return kLevelFailed;
        }
        // GL refuses a compressed level whose byte count differs from what the format and
        // dimensions require, so the size comes from CompressedLevelInfo and not from the caller's
        // data.
        g_GL.CompressedTexImage2D(target, glLevel, (GLenum)internalFormat, width, height, 0, size, pixels);
        return kLevelUploaded;
    }
    const int pixelFormat = PixelFormatFor(u.uploadFormat, u.srgb);
    if (pixelFormat < 1)
    {
        char message[64];
        std::snprintf(message, sizeof(message), "Format not supported: %u!", (unsigned)u.uploadFormat);
        ErrorString(message);
        return kLevelFailed;
    }
    // BGRA data goes to GL as an RGBA texture; every other format keeps its
    // pixel format as the internal format.
    const GLint internalFormat = u.uploadFormat == kTexFormatBGRA32 ? GL_RGBA : pixelFormat;
    g_GL.TexImage2D(target, glLevel, internalFormat, width, height, 0, (GLenum)pixelFormat,
                    (GLenum)GetTextureFormatGLInfo(u.uploadFormat).glType, pixels);
    return kLevelUploaded;
}

// Makes the texture current for the GL calls that follow, which name only a target and act on
// whatever the active unit has bound. It has to run before TexParameteri or UploadLevel, or they
// would change another texture.
void BindForUpload(GfxDeviceGLES20& device, TextureID texture, TextureDimension dim)
{
    device.GetOrCreateGLTexture(texture);
    device.SetTexture(kFragmentShaderStage, 0, 0, texture, dim, std::numeric_limits<float>::infinity());
    // The texture is bound on unit 0, which need not be the active unit.
    device.ActivateTextureUnitZero();
    // Rows are handed over without padding. At GL's default alignment of 4, a row of three RGB24
    // pixels (9 bytes) would be read as 12, and each following row would start 3 bytes too late.
    g_GL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

// Only 1 and 2 select the table's sRGB column; any other value, negative ones included, takes the
// plain format.
bool IsSRGB(int colorSpace)
{
    return colorSpace == 1 || colorSpace == 2;
}
} // namespace

// Accepts any number: one outside the table gives an all-zero row, which reads as no GL format and
// no fallback. The reference is to static data, so it stays valid.
const TextureFormatGLInfo& GetTextureFormatGLInfo(int format)
{
    static const TextureFormatGLInfo kZero = {0, 0, 0, 0};
    if (format < 0 || format >= kTexFormatTotalCount)
        return kZero;
    return kFormatTable[format];
}

// Replaces the one decoder used by later uploads; passing null makes levels that need decoding
// fail again.
void SetDecompressTextureBlocksFunction(DecompressTextureBlocksFunction function)
{
    s_Decompress = function;
}

// Returns the format itself when the table has a GL format for it and the device supports it,
// otherwise the row's fallback. Both outputs are written in every case. Format 2 has no GL format
// and returns 13 with both flags false; an unsupported DXT1 returns 4 with decompress set.
int ChooseUploadFormat(int format, bool* outCompressed, bool* outDecompress)
{
    *outCompressed = IsCompressedTextureFormat(format);
    *outDecompress = false;
    const TextureFormatGLInfo& info = GetTextureFormatGLInfo(format);
    // The range tests come before the caps lookup so that a bad format number never indexes that
    // array.
    if (info.glFormat > 0 && format >= 0 && format < kTexFormatTotalCount &&
        gGraphicsCaps.supportsTextureFormat[format])
        return format;
    if (*outCompressed)
    {
        *outCompressed = false;
        *outDecompress = true;
        // The range tests rely on the PVRTC numbers (30 to 33) and the DXT numbers (10 to 12)
        // being consecutive.
        if (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4)
            ConsolePrint("WARNING: PVRTC texture format is not supported, decompressing texture\n");
        else if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
            ConsolePrint("WARNING: DXT texture format is not supported, decompressing texture\n");
        else if (format == kTexFormatETC_RGB4)
            ConsolePrint("WARNING: ETC texture format is not supported, decompressing texture\n");
        else if (format == kTexFormatATC_RGB4 || format == kTexFormatATC_RGBA8)
            ConsolePrint("WARNING: ATC texture format is not supported, decompressing texture\n");
    }
    // A fallback of 0 comes from the zero rows (38 to 59) or from a number outside the table;
    // these go up as RGBA32.
    return info.fallback > 0 ? info.fallback : kTexFormatRGBA32;
}

// Gives the GL format and exact byte count of one block-compressed level. The format may come out
// below 1, which the caller has to check, and a format outside the switch gets size 0.
void CompressedLevelInfo(int format, bool srgb, int width, int height, int* outInternalFormat, int* outSize)
{
    *outInternalFormat = PixelFormatFor(format, srgb);
    // Negative dimensions count as 0. The arithmetic is in 64 bits and clamped to the int range at
    // the end: a 65536 by 65536 DXT5 level comes to 4294967296 bytes, which an int cannot hold.
    const int64_t w = std::max(width, 0), h = std::max(height, 0);
    // Partly covered 4x4 blocks count as whole ones: 5 by 5 pixels need 2 * 2 = 4 blocks, so 32
    // bytes at 8 per block or 64 at 16.
    const int64_t blocks = ((w + 3) / 4) * ((h + 3) / 4);
    int64_t size = 0;
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatATC_RGB4:
        size = blocks * 8;
        break;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatATC_RGBA8:
        size = blocks * 16;
        break;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        // Two bits per pixel with a minimum of 16 by 8 pixels: 8 by 8 counts as 32 bits times 8
        // rows, 32 bytes, while 64 by 64 takes 128 * 64 / 8 = 1024.
        size = ((w < 16 ? 32 : 2 * w) * std::max<int64_t>(h, 8) + 7) / 8;
        break;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        // Four bits per pixel with a minimum of 8 by 8: a 4 by 4 level still takes 32 * 8 / 8 = 32
        // bytes, and 64 by 64 takes 2048.
        size = ((w < 8 ? 32 : 4 * w) * std::max<int64_t>(h, 8) + 7) / 8;
        break;
    case kTexFormatETC_RGB4:
        // The first factor is the bytes in one row of blocks, 8 per block: width 4 gives 14
        // rounded down to 8, width 5 gives 16. A 5 by 5 level is thus 16 * 2 = 32 bytes.
        size = ((2 * w + 6) & ~int64_t(7)) * ((h + 3) / 4);
        break;
    default:
        size = 0;
        break;
    }
    *outSize = (int)std::min<int64_t>(size, std::numeric_limits<int>::max());
}

// Expects the levels packed one after another in data, largest first, in the source format. With
// null data no level reaches GL, but the sizes are still added up and registered.
void UploadTexture2DGLES20(GfxDeviceGLES20& device, TextureID texture, int dimension, const uint8_t* data, int width,
                           int height, int format, int mipCount, int skipMipLevels, int colorSpace)
{
    if (dimension != kTexDim2D)
    {
        char message[96];
        std::snprintf(message, sizeof(message), "Incorrect texture dimension! (dimension = %d)", dimension);
        ErrorString(message);
        return;
    }
    LevelUpload u;
    u.sourceFormat = format;
    u.uploadFormat = ChooseUploadFormat(format, &u.compressed, &u.decompress);
    u.srgb = IsSRGB(colorSpace);
    u.swapDXTChannels = true;

    UnregisterExternalAllocation(TextureMemoryKey(texture));
    BindForUpload(device, texture, kTexDim2D);
    if (gGraphicsCaps.supportsMipMaxLevel && mipCount > 0)
        g_GL.TexParameteri(GL_TEXTURE_2D, kGLTextureMaxLevelApple, mipCount - 1);

    // At least the smallest level is kept: asking to skip 10 of 4 levels skips 3. A negative
    // request, or a mipCount of 0, skips none.
    const int skip = std::max(0, std::min(skipMipLevels, mipCount - 1));
    int skipped = skip;
    size_t offset = 0, total = 0;
    UploadBuffer buffer;
    for (int m = 0; m < mipCount; ++m)
    {
        const size_t levelSize = (size_t)std::max(GetImageSize(width, height, format), 0);
        if (m >= skip)
        {
            // A level too large for the device is dropped and the later ones move up one GL level.
            // With a limit of 2048 and a first level of 8192, two levels are dropped and the third
            // goes up as m - skipped = 2 - 2 = 0. Sizes only shrink, so no gap opens later in the
            // chain.
            if (width > gGraphicsCaps.maxTextureSize || height > gGraphicsCaps.maxTextureSize)
                ++skipped;
            else if (UploadLevel(GL_TEXTURE_2D, m - skipped, data ? data + offset : nullptr, width, height, u,
                                 buffer) == kLevelFailed)
                return;
        }
        // Advances past skipped levels too, since their bytes are still in data. The step is the
        // size in the source format, not the upload format.
        offset += levelSize;
        total += levelSize;
        // Halves rounding down and stops at 1, so a 5 by 1 level is followed by 2 by 1 and then 1
        // by 1.
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
        if (gGraphicsCaps.isAdrenoGPU)
            g_GL.Flush();
    }
    // The registered total is the size of the source data over the whole chain, skipped levels
    // included, so it is not the size GL holds after a conversion or a skip.
    RegisterExternalAllocation(TextureMemoryKey(texture), total, TextureMemoryKey(texture), __FILE__, __LINE__);
}

// Replaces a rectangle of a texture that already has its GL storage. mipLevel goes to GL
// unchanged, so it counts from the level the full upload stored as GL level 0, after any skipping.
void UploadTextureSubData2DGLES20(GfxDeviceGLES20& device, TextureID texture, const uint8_t* data, int mipLevel, int x,
                                  int y, int width, int height, int format, int colorSpace)
{
    bool compressed = false, decompress = false;
    const int uploadFormat = ChooseUploadFormat(format, &compressed, &decompress);
    // A texture with no GL object yet is left alone silently; unlike a full upload, this does not
    // create one.
    if (device.GetNativeTextureID(texture) == 0)
        return;
    device.SetTexture(kFragmentShaderStage, 0, 0, texture, kTexDim2D, std::numeric_limits<float>::infinity());
    g_GL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    UploadBuffer buffer;
    const uint8_t* pixels = data;
    if (format == kTexFormatARGBFloat && uploadFormat == kTexFormatARGBFloat && data)
    {
        const size_t count = (size_t)std::max(width, 0) * (size_t)std::max(height, 0);
        uint8_t* reordered = buffer.Get(count * 16);
        if (!reordered)
            return;
        ReorderFloatPixels(reordered, data, count);
        pixels = reordered;
    }
    else if (uploadFormat != format && data)
    {
        uint8_t* converted = buffer.Get((size_t)GetImageSize(width, height, uploadFormat));
        if (!converted)
            return;
        BlitImage(ImageReference(uploadFormat, width, height, RowBytesForFormat(width, uploadFormat), converted),
                  ImageReference(format, width, height, RowBytesForFormat(width, format), const_cast<uint8_t*>(data)),
                  0);
        pixels = converted;
    }
    // Format and type must agree with those the texture was created with, so pass the same format
    // and colour space as in the full upload: RGBA32 goes as GL_RGBA for colour space 0 but as
    // 35906 for 1.
    g_GL.TexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height,
                       (GLenum)PixelFormatFor(uploadFormat, IsSRGB(colorSpace)),
                       (GLenum)GetTextureFormatGLInfo(uploadFormat).glType, pixels);
    if (gGraphicsCaps.isAdrenoGPU)
        g_GL.Flush();
}

// Expects six faces in GL's order, starting at positive X, each with its own full mip chain. No
// level is skipped here, so m is the GL level directly.
void UploadTextureCubeGLES20(GfxDeviceGLES20& device, TextureID texture, const uint8_t* data, int faceDataSize,
                             int size, int format, int mipCount, int colorSpace)
{
    LevelUpload u;
    u.sourceFormat = format;
    u.uploadFormat = ChooseUploadFormat(format, &u.compressed, &u.decompress);
    u.srgb = IsSRGB(colorSpace);
    u.swapDXTChannels = false;

    UnregisterExternalAllocation(TextureMemoryKey(texture));
    BindForUpload(device, texture, kTexDimCUBE);
    size_t total = 0;
    UploadBuffer buffer;
    for (int face = 0; face < 6 && mipCount >= 1; ++face)
    {
        // Faces start at fixed steps of faceDataSize, whatever the levels add up to: with 1000
        // bytes per face, face 2 starts at 2000. A negative size counts as 0.
        size_t offset = (size_t)face * (size_t)std::max(faceDataSize, 0);
        int levelSize = size;
        for (int m = 0; m < mipCount; ++m)
        {
            // A level that cannot be decoded or has no GL format is logged
            // and left out; the other levels and faces still go up.
            UploadLevel(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, m, data ? data + offset : nullptr, levelSize, levelSize,
                        u, buffer);
            if (gGraphicsCaps.isAdrenoGPU)
                g_GL.Flush();
            // Summed from the level sizes, so any padding between faces is left out of the
            // registered total.
            const size_t bytes = (size_t)std::max(GetImageSize(levelSize, levelSize, format), 0);
            offset += bytes;
            total += bytes;
            levelSize = std::max(levelSize / 2, 1);
        }
    }
    RegisterExternalAllocation(TextureMemoryKey(texture), total, TextureMemoryKey(texture), __FILE__, __LINE__);
}

// Reads a rectangle of the current framebuffer into the image at destX, destY: directly when GL's
// own read format and row layout fit the image, otherwise as RGBA bytes that are then converted.
// Returns false without reading for other formats, for a rectangle that does not fit, or when the
// temporary buffer cannot be allocated.
bool ReadbackImageGLES20(GfxDeviceGLES20& device, ImageReference& image, int x, int y, int width, int height, int destX,
                         int destY)
{
    int pixelBytes = 0;
    switch (image.format)
    {
    case kTexFormatAlpha8:
        pixelBytes = 1;
        break;
    case kTexFormatRGB24:
        pixelBytes = 3;
        break;
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
        pixelBytes = 4;
        break;
    case kTexFormatRGB565:
        pixelBytes = 2;
        break;
    default:
        return false;
    }
    // The rectangle must lie inside the image, or the read would write past
    // its rows.
    if (!image.data || width <= 0 || height <= 0 || destX < 0 || destY < 0 || width > image.width - destX ||
        height > image.height - destY)
    {
        // The sign tests come first, so the limit can be written as a subtraction and a large
        // destX plus width cannot overflow. In an image 100 wide, destX 90 admits a width of 10
        // but not 11.
        ErrorString("Reading pixels outside the destination image");
        return false;
    }
    // A multisampled display is read from its resolved copy.
    ScopedResolvedDisplayCopy resolved(device, kRTFormatARGB32);
    g_GL.PixelStorei(GL_PACK_ALIGNMENT, 1);
    // Points at the rectangle's first pixel: with 400 bytes per row and 4 per pixel, destX 10 and
    // destY 2 give 2 * 400 + 10 * 4 = 840.
    uint8_t* destination = static_cast<uint8_t*>(image.data) + (ptrdiff_t)destY * image.rowBytes + destX * pixelBytes;

    // Start at 0 so that a query that writes nothing matches no row of the accepted formats, and
    // the read takes the RGBA path.
    GLint readFormat = 0, readType = 0;
    g_GL.GetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &readFormat);
    g_GL.GetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &readType);
    const TextureFormatGLInfo& info = GetTextureFormatGLInfo(image.format);
    // GL writes tight rows here, so the direct read also needs rows without
    // padding.
    if (readFormat == info.glFormat && readType == info.glType && width == image.width &&
        image.rowBytes == RowBytesForFormat(width, image.format))
    {
        // The width equals the image's here, and the bounds test then forces destX to 0, so tight
        // rows land exactly on the image's rows.
        g_GL.ReadPixels(x, y, width, height, (GLenum)readFormat, (GLenum)readType, destination);
        return true;
    }
    UploadBuffer buffer;
    uint8_t* rgba = buffer.Get((size_t)width * (size_t)height * 4);
    if (!rgba)
        return false;
    // GL ES accepts RGBA with unsigned bytes for reading an ordinary colour buffer whatever its
    // preferred format, which makes this the general path. ARGB32 always comes here, as its table
    // row has no GL format.
    g_GL.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // The destination view is only as large as the rectangle but steps by the image's own
    // rowBytes, so pixels beside the rectangle are kept.
    BlitImage(ImageReference(image.format, width, height, image.rowBytes, destination),
              ImageReference(kTexFormatRGBA32, width, height, width * 4, rgba), 0);
    return true;
}
