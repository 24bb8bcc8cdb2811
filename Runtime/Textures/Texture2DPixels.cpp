/*
 * Reads and writes the texels of a Texture2D singly or in blocks, fills them from the current
 * render target, resizes the storage and encodes a PNG. Typically a method checks that data
 * exists, then the image and mip numbers, and then hands a pointer into m_ImageData or an
 * ImageReference to the shared pixel and blit helpers. Images lie m_CompleteImageSize bytes apart,
 * and a mip level sits at its own offset inside its image. Edits stay in that buffer until Apply
 * passes them to the virtual upload methods.
 */
#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/Formats/ImageBlitter.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Textures/DXTDecoder.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImageCodecs.h"
#include "Runtime/Textures/PixelAccess.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

// The script-facing pixel operations of Texture2D: every one works on the
// CPU copy only.

namespace
{
const char* const kUnsupportedWriteFormat = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";
WindowOriginFunction s_WindowOrigin = nullptr;
} // namespace

// Null is a valid argument: ReadPixels then adds no offset. The pointer is shared by all textures,
// so a later call replaces the earlier function.
void SetReadPixelsWindowOriginFunction(WindowOriginFunction function)
{
    s_WindowOrigin = function;
}

// Goes by the pixel buffer, not by the flag: a texture marked not readable still passes while its
// data is in memory. The flag just picks which message explains the missing data.
bool Texture2D::CheckReadable() const
{
    if (m_ImageData)
        return true;
    if (m_IsReadable)
        ErrorStringObject(FormatString("Texture '%s' has no data", GetName()).c_str(), GetInstanceID());
    else
        ErrorStringObject(FormatString("Texture '%s' is not readable, the texture memory can not be accessed from "
                                       "scripts. You can make the texture readable in the Texture Import Settings.",
                                       GetName())
                              .c_str(),
                          GetInstanceID());
    return false;
}

void Texture2D::SetPixel(int image, int x, int y, const ColorRGBAf& color)
{
    if (!CheckReadable())
        return;
    // An image number out of range is reported and the call changes nothing; with 6 images the
    // valid numbers are 0 to 5.
    if (image < 0 || image >= m_ImageCount)
    {
        ErrorStringObject(
            FormatString("SetPixel called on an undefined image (valid values are 0 - %d", m_ImageCount - 1).c_str(),
            GetInstanceID());
        return;
    }
    ImageReference level;
    if (!GetImageReference(&level, image, 0))
    {
        ErrorStringObject(IsCompressedTextureFormat(m_TextureFormat) ? kUnsupportedWriteFormat
                                                                     : "Unable to retrieve image reference",
                          GetInstanceID());
        return;
    }
    // The coordinates go through unchecked, together with the level size and a flag that is true
    // for wrap mode 1, so treatment of positions outside the image is left to the helper.
    SetImagePixel(static_cast<uint8_t*>(level.data), level.width, level.height, level.format, x, y,
                  m_TextureSettings.m_WrapMode == 1, color);
}

// Returns opaque white when there is no data or the image number is invalid, so a caller can't
// tell such a failure from a white texel by the result alone.
ColorRGBAf Texture2D::GetPixel(int image, int x, int y) const
{
    const ColorRGBAf white(1, 1, 1, 1);
    if (!CheckReadable())
        return white;
    if (image < 0 || image >= m_ImageCount)
    {
        ErrorStringObject(
            FormatString("GetPixel called on an undefined image (valid values are 0 - %d", m_ImageCount - 1).c_str(),
            GetInstanceID());
        return white;
    }
    // Reads level 0 directly from the buffer. With m_CompleteImageSize 1024, image 2 starts at
    // byte 2048; the size_t cast comes first so that the product isn't computed in 32-bit int on
    // 64-bit platforms.
    const ColorRGBA32 c = GetImagePixel(m_ImageData + size_t(image) * m_CompleteImageSize, m_Width, m_Height,
                                        m_TextureFormat, x, y, m_TextureSettings.m_WrapMode == 1);
    // Maps bytes to the 0 to 1 range: 255 gives 1.0 and 51 gives 0.2.
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

ColorRGBAf Texture2D::GetPixelBilinear(int image, float u, float v) const
{
    const ColorRGBAf white(1, 1, 1, 1);
    if (!CheckReadable())
        return white;
    if (image < 0 || image >= m_ImageCount)
    {
        ErrorStringObject(
            FormatString("GetPixelBilinear called on an undefined image (valid values are 0 - %d", m_ImageCount - 1)
                .c_str(),
            GetInstanceID());
        return white;
    }
    return GetImagePixelBilinear(m_ImageData + size_t(image) * m_CompleteImageSize, m_Width, m_Height, m_TextureFormat,
                                 m_TextureSettings.m_WrapMode == 1, u, v);
}

// Writes a rectangle into one mip level of one image and leaves the other levels as they are. An
// empty rectangle returns false here, while GetPixels treats it as success. A bad mip is logged,
// but a bad image number just returns false.
bool Texture2D::SetPixels(int x, int y, int width, int height, int colorCount, const ColorRGBAf* colors, int mip,
                          int image)
{
    if (width == 0 || height == 0)
        return false;
    if (!CheckReadable())
        return false;
    if (mip < 0 || mip >= CountDataMipmaps())
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return false;
    }
    if (image < 0 || image >= m_ImageCount)
        return false;
    // Each axis halves per level but stops at 1. A 256x64 texture at mip 7 gives 256 >> 7 = 2 and
    // 64 >> 7 = 0, which is raised to 1, so the level is 2x1.
    const int levelWidth = std::max(m_Width >> mip, 1), levelHeight = std::max(m_Height >> mip, 1);
    // The address is built in two steps: whole images first, then the levels that come before this
    // one within the image. The mip and image checks above must stay ahead of it, since the
    // pointer isn't checked again here.
    uint8_t* level = m_ImageData + size_t(image) * m_CompleteImageSize +
                     CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mip);
    return SetImagePixelBlock(level, levelWidth, levelHeight, m_TextureFormat, x, y, width, height, colorCount, colors);
}

// The caller supplies room for the whole requested rectangle, because no element count is passed
// that could limit the writing.
bool Texture2D::GetPixels(int x, int y, int width, int height, int mip, ColorRGBAf* colors, int image) const
{
    if (width == 0 || height == 0)
        return true;
    if (!CheckReadable())
        return false;
    if (mip < 0 || mip >= CountDataMipmaps())
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return false;
    }
    if (image < 0 || image >= m_ImageCount)
        return false;
    const int levelWidth = std::max(m_Width >> mip, 1), levelHeight = std::max(m_Height >> mip, 1);
    const uint8_t* level = m_ImageData + size_t(image) * m_CompleteImageSize +
                           CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mip);
    return GetImagePixelBlock(level, levelWidth, levelHeight, m_TextureFormat, x, y, width, height, colors);
}

// Replaces a whole level of image 0. The count must equal width times height exactly: a 4x2 level
// takes 8 colors, and 7 or 9 leave the texture unchanged with no message.
void Texture2D::SetPixels32(int mip, const ColorRGBA32* colors, int count)
{
    ImageReference level;
    // Widened to 64 bits so that the product of two large sides can't overflow before it is
    // compared.
    if (!GetImageReference(&level, 0, mip) || int64_t(count) != int64_t(level.width) * level.height)
        return;
    // The caller's array is wrapped as an RGBA32 image with tightly packed rows of 4 bytes per
    // pixel, and the blit converts it to the texture's format. The const_cast is there because
    // ImageReference takes a mutable pointer; the array is the source of the copy.
    BlitImage(
        level,
        ImageReference(kTexFormatRGBA32, level.width, level.height, level.width * 4, const_cast<ColorRGBA32*>(colors)),
        BlitModeCopy);
}

// Fills colors with one level of image 0, so the caller must provide width times height entries
// for that level. Formats that give an image reference are converted by a blit; compressed ones
// are decoded to a temporary image first. Failure is silent, signalled by the return value.
bool Texture2D::GetPixels32(int mip, ColorRGBA32* colors) const
{
    if (!m_ImageData || mip < 0 || mip >= CountDataMipmaps())
        return false;
    const int width = std::max(m_Width >> mip, 1), height = std::max(m_Height >> mip, 1);
    ImageReference out(kTexFormatRGBA32, width, height, width * 4, colors);
    ImageReference level;
    if (GetImageReference(&level, 0, mip))
    {
        BlitImage(out, level, BlitModeCopy);
        return true;
    }
    if (!IsCompressedTextureFormat(m_TextureFormat))
        return false;
    const int granularity = GetDecompressionGranularity(m_TextureFormat);
    // The decoder is given a target with sides that are multiples of the granularity. With a
    // granularity of 4, a width of 10 becomes (10 + 3) / 4 * 4 = 12, and a width of 2 becomes 4.
    const int dw = std::max((width + granularity - 1) / granularity * granularity, granularity);
    const int dh = std::max((height + granularity - 1) / granularity * granularity, granularity);
    Image decoded(dw, dh, kTexFormatRGBA32);
    const uint8_t* source = m_ImageData + CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mip);
    if (!DecodeTextureLevelRGBA(m_TextureFormat, width, height, source, dw, dh, static_cast<uint8_t*>(decoded.data)))
        return false;
    // Clips the padding off again, so that a 10-wide level decoded at 12 still fills rows of 10 in
    // the caller's array.
    BlitImage(out, ClipImage(decoded, 0, 0, width, height), BlitModeCopy);
    return true;
}

void Texture2D::ReadPixels(int image, float fx, float fy, float fwidth, float fheight, float fdestX, float fdestY,
                           bool flipY, bool recalculateMipMaps)
{
    // Casting drops the fraction toward zero: 3.9 becomes 3, and a destination of -0.5 becomes 0
    // and so passes the bounds check below.
    int x = int(fx), y = int(fy), width = int(fwidth), height = int(fheight);
    const int destX = int(fdestX), destY = int(fdestY);
    if (destX < 0 || destY < 0 || destX >= GetPixelWidth() || destY >= GetPixelHeight())
    {
        ErrorStringObject("Trying to read pixels out of bounds", GetInstanceID());
        return;
    }
    if (width < 0 || height < 0)
    {
        ErrorStringObject(width < 0 ? "Negative read pixels rectangle width" : "Negative read pixels rectangle height",
                          GetInstanceID());
        return;
    }
    GfxDevice* device = GetGfxDevicePtr();
    if (!device)
        return;
    const bool toTexture = device->IsRenderingToTexture();
    // Reading the frame buffer outside a frame is reported, but the call still goes on to the
    // readback.
    if (!device->IsInsideFrame() && !toTexture)
        ErrorStringObject("ReadPixels was called to read pixels from system frame buffer, while not inside drawing "
                          "frame.",
                          GetInstanceID());
    if (image < 0 || image >= m_ImageCount)
    {
        ErrorStringObject(
            FormatString("ReadPixels called on undefined image %d (valid values are 0 - %d", image, m_ImageCount - 1)
                .c_str(),
            GetInstanceID());
        return;
    }
    const int renderer = device->GetRenderer();
    // RGB24 and ARGB32 are accepted with any renderer, Alpha8 with just the two renderer values
    // tested here.
    if (m_TextureFormat != kTexFormatRGB24 && m_TextureFormat != kTexFormatARGB32 &&
        !(m_TextureFormat == kTexFormatAlpha8 && (renderer == 8 || renderer == 11)))
    {
        ErrorStringObject("Unsupported image format - the texture needs to be ARGB32 or RGB24", GetInstanceID());
        return;
    }
    ImageReference level;
    if (!GetImageReference(&level, image, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", GetInstanceID());
        return;
    }
    // The offset applies to the system frame buffer alone; coordinates in a render texture are
    // used as given. It must come before the clamping, which works on final source positions.
    if (!toTexture && s_WindowOrigin)
    {
        int originX = 0, originY = 0;
        s_WindowOrigin(&originX, &originY);
        x += originX;
        y += originY;
    }
    // A negative start is cut off the size: x = -3 with width 10 becomes x = 0 with width 7.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    // Keeps the rectangle inside the texture: with a 64-wide texture and destX 60, at most 4
    // columns are read. Nothing may remain after both cuts, hence the test that follows.
    width = std::min(width, GetPixelWidth() - destX);
    height = std::min(height, GetPixelHeight() - destY);
    if (width <= 0 || height <= 0)
        return;
    device->ReadbackImage(level, x, y, width, height, destX, destY);
    // Flips just the rectangle that was read, in place, so texels around it keep their rows.
    if (flipY)
        FlipImage(ClipImage(level, destX, destY, width, height));
    // Must follow the readback and the flip, because the smaller levels are derived from the
    // finished level 0.
    if (recalculateMipMaps && m_MipMap)
        RegenerateMips();
}

// Encodes level 0 of image 0; further images and mips aren't part of the output.
bool Texture2D::EncodeToPNG(dynamic_array<uint8_t>& output) const
{
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        ErrorStringObject(kUnsupportedWriteFormat, GetInstanceID());
        return false;
    }
    ImageReference level;
    if (!GetImageReference(&level, 0, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", GetInstanceID());
        return false;
    }
    if (!EncodeImageToPNGBuffer(level, output))
    {
        ErrorStringObject("Failed to encode to PNG", GetInstanceID());
        return false;
    }
    return true;
}

// Tests the flag, not the buffer, so a readable texture without data can be resized too. The
// compressed test concerns the requested format, not the current one. The new storage holds one
// image, whatever the count was before.
bool Texture2D::Resize(int width, int height, int format, bool mipmapped)
{
    if (!m_IsReadable)
    {
        ErrorStringObject("Texture is not readable.", GetInstanceID());
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject("Can't resize to a compressed texture format", GetInstanceID());
        return false;
    }
    return InitStorage(width, height, format, mipmapped ? kMipmapMask : 0, 1, 0);
}

void Texture2D::Compress(bool)
{
    if (!m_IsReadable)
        ErrorStringObject(FormatString("Texture '%s' is not readable, Compress will not work. You can make the texture "
                                       "readable in the Texture Import Settings.",
                                       GetName())
                              .c_str(),
                          GetInstanceID());
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    // The flags have to change before the upload below, since a texture that isn't readable has
    // its CPU copy freed after uploading. Later pixel calls then fail in CheckReadable.
    if (makeNoLongerReadable)
    {
        m_IsReadable = false;
        m_Unreloadable = true;
    }
    // Compressed data keeps the mips it has, even when an update is requested.
    if (!IsCompressedTextureFormat(m_TextureFormat) && updateMipmaps)
        ApplyPixelsWithMips();
    else
        ApplyPixelsKeepMips();
}
