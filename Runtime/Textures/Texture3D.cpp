/*
 * Keeps a volume texture's mip chain in one CPU buffer, loads and saves it, and uploads it to
 * devices that support 3D textures. Init or the stream reader sets the sizes, format and buffer,
 * with ChainSize giving the byte count both rely on. SetPixels then edits levels in that buffer,
 * and Apply optionally rebuilds the mips and uploads the result. m_Data and m_Uploaded track the
 * CPU and GPU copies separately, so one can be dropped while the other stays.
 */
#include "Runtime/Textures/Texture3D.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/Formats/ImageBlitter.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/PixelAccess.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
const int kMaxVolumeSize = 1024;
} // namespace

// The byte count goes first because the reader checks it before it allocates or reads the pixels.
// Without a buffer the count is 0.
template <> void Texture3D::TransferImageData(BinaryStreamWriter& transfer)
{
    const uint32_t size = m_Data ? m_DataSize : 0;
    transfer.WriteArraySize(int32_t(size));
    transfer.VisitTypelessData(size, m_Data);
}

template <> void Texture3D::TransferImageData(TypeTreeBuilder& transfer)
{
    transfer.VisitTypelessData(0, "image data", 0);
}

// Pixel bytes hold no object references, so there is nothing to remap.
template <> void Texture3D::TransferImageData(ReferenceRemapper&) {}

template <> void Texture3D::TransferImageData(BinaryStreamReader& transfer)
{
    const int32_t size = transfer.ReadArraySize();
    CachedReader& cache = transfer.GetCachedReader();
    const size_t remaining = cache.GetRemaining();
    // The stored data size must be what the sizes and format need, and the
    // byte count must match it and fit the bytes left.
    const char* problem = nullptr;
    // The order matters: format and side limits are tested before ChainSize uses them, which keeps
    // its loop and products bounded. The negative test on size precedes its cast to unsigned,
    // where -1 would turn into 4294967295.
    if (transfer.HasFailed())
        problem = "the stream ends early";
    else if (m_Format > 9 || !IsValidTextureFormat(int(m_Format)))
        problem = "its format is invalid";
    else if (m_Width < 0 || m_Height < 0 || m_Depth < 0 || m_Width > kMaxVolumeSize || m_Height > kMaxVolumeSize ||
             m_Depth > kMaxVolumeSize)
        problem = "its size is out of range";
    else if (int64_t(m_DataSize) != ChainSize())
        problem = "its data size does not match its size and format";
    else if (size < 0 || uint32_t(size) != m_DataSize)
        problem = "its byte count does not match its data size";
    else if (size_t(size) > remaining)
        problem = "its byte count runs past the end of the data";
    // Data from an earlier load goes in either case, so a damaged stream can't leave old pixels
    // paired with new sizes.
    FreeData();
    ReleaseGpuCopy(true);
    if (problem)
    {
        ErrorStringObject(FormatString("The texture '%s' in the file '%s' is damaged (%s); it is left empty.",
                                       GetName(), cache.GetPathName().c_str(), problem)
                              .c_str(),
                          GetInstanceID());
        // The bytes are still visited, with no buffer to fill, when they fit in what is left, so
        // that reading can carry on after them.
        if (size > 0 && size_t(size) <= remaining)
            transfer.VisitTypelessData(uint32_t(size), nullptr);
        m_Width = m_Height = m_Depth = 0;
        m_DataSize = 0;
        m_MipMap = false;
        m_Format = kTexFormatARGB32;
        return;
    }
    // The buffer is larger than the image by one pixel of the largest format; m_DataSize doesn't
    // include that extra room.
    if (size > 0)
        m_Data = Texture2D::AllocateTextureData(size_t(size) + GetMaxBytesPerPixel(), kMemTexture);
    transfer.VisitTypelessData(uint32_t(size), m_Data);
    // Guards the divisions against a side of zero.
    if (m_Width > 0 && m_Height > 0)
        SetTexelSize(1.0f / float(m_Width), 1.0f / float(m_Height));
}

IMPLEMENT_OBJECT_SERIALIZE(Texture3D)

Texture3D::Texture3D(MemLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

Texture3D::~Texture3D()
{
    // Releases the GPU copy, which FreeData doesn't touch. The qualified name spells out that this
    // class's version runs, as virtual dispatch in a destructor reaches no derived override.
    Texture3D::UnloadRuntimeData();
    FreeData();
}

void Texture3D::FreeData()
{
    Texture2D::FreeTextureData(m_Data, kMemTexture);
    // Other methods take a null m_Data to mean that there are no pixels, so the pointer must not
    // outlive the buffer.
    m_Data = nullptr;
}

int Texture3D::GetMipCount() const
{
    return m_MipMap ? CalculateMipMapCount3D(m_Width, m_Height, m_Depth) : 1;
}

// Adds up the bytes of the levels before mip. For 4x4x2 at 4 bytes per pixel, level 0 takes 128
// and level 1 (2x2x1) takes 16, so level 2 starts at 144. The sum is 64-bit because 1024x1024x1024
// at 4 bytes is already 4294967296.
int64_t Texture3D::LevelOffset(int mip) const
{
    const int bpp = GetBytesFromTextureFormat(int(m_Format));
    int64_t offset = 0;
    for (int i = 0; i < mip; ++i)
        offset += int64_t(bpp) * std::max(m_Width >> i, 1) * std::max(m_Height >> i, 1) * std::max(m_Depth >> i, 1);
    return offset;
}

int64_t Texture3D::ChainSize() const
{
    // The offset one past the last level equals the size of the whole chain.
    return LevelOffset(GetMipCount());
}

bool Texture3D::Init(int width, int height, int depth, int format, bool mipmapped)
{
    if (!IsPositivePowerOfTwo(width) || !IsPositivePowerOfTwo(height) || !IsPositivePowerOfTwo(depth))
    {
        ErrorStringObject("Texture3D has non-power of two size", GetInstanceID());
        return false;
    }
    if (format > 9 || !IsValidTextureFormat(format))
    {
        ErrorStringObject("Invalid texture format for Texture3D", GetInstanceID());
        return false;
    }
    if (width > kMaxVolumeSize || height > kMaxVolumeSize || depth > kMaxVolumeSize)
    {
        ErrorStringObject("Texture3D has out of range width / height / depth", GetInstanceID());
        return false;
    }
    // Comes after the argument checks, so a call they refuse leaves the existing texture as it
    // was.
    FreeData();
    ReleaseGpuCopy(true);
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = uint32_t(format);
    m_MipMap = mipmapped;
    const int64_t size = ChainSize();
    // The size must fit an int, as the upload passes it as one. 1024x1024x512 at 4 bytes per pixel
    // is 2147483648 and is refused.
    if (size >= INT32_MAX)
        return false;
    m_DataSize = uint32_t(size);
    const size_t allocation = size_t(size) + GetBytesFromTextureFormat(format);
    m_Data = Texture2D::AllocateTextureData(allocation, kMemTexture);
    if (!m_Data)
        return false;
    // A new texture starts with every byte set to 0xCD, the spare pixel included, and not with
    // zeros.
    std::memset(m_Data, 0xCD, allocation);
    SetTexelSize(1.0f / float(width), 1.0f / float(height));
    return true;
}

bool Texture3D::CopyImageOut(const ImageReference& destination, int) const
{
    if (!m_Data)
        return false;
    const int bpp = GetBytesFromTextureFormat(int(m_Format));
    // Describes just the first depth slice of level 0, which lies at the start of the buffer, and
    // filters it to the destination's size.
    BlitImage(destination, ImageReference(int(m_Format), m_Width, m_Height, m_Width * bpp, m_Data), BlitModeFilter);
    return true;
}

void Texture3D::ReleaseGpuCopy(bool)
{
    if (!m_Uploaded)
        return;
    if (GfxDevice* device = GetGfxDevicePtr())
        device->DeleteTexture(GetTextureID());
    // Cleared even when no device exists any more, so that the next upload counts as a first one.
    m_Uploaded = false;
}

bool Texture3D::UnloadRuntimeData()
{
    // The CPU buffer survives this call, which allows a later UploadTexture to create the GPU copy
    // again.
    ReleaseGpuCopy(true);
    return Texture::UnloadRuntimeData();
}

void Texture3D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

void Texture3D::UploadTexture(bool force)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (!device || !m_Data || !gGraphicsCaps.supports3DTextures)
        return;
    // The last argument is 1 for a forced or first upload, otherwise 0. It depends on the old
    // m_Uploaded, so the flag may be set only afterwards.
    device->UploadTexture3D(GetTextureID(), m_Data, int(m_DataSize), m_Width, m_Height, m_Depth, int(m_Format),
                            GetMipCount(), (force || !m_Uploaded) ? 1u : 0u);
    RegisterTextureID(GetTextureID(), this);
    ReapplySamplerSettings();
    m_Uploaded = true;
}

void Texture3D::PostLoad(int mode)
{
    if ((mode == 0 || mode == 4) && !m_Data)
        return;
    UploadTexture(false);
}

void Texture3D::Apply(bool updateMipmaps)
{
    if (updateMipmaps && m_MipMap && m_Data)
    {
        // Compressed volumes get an error instead of new mips, yet the upload below still sends
        // the levels they have.
        if (IsCompressedTextureFormat(int(m_Format)))
            ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        else
            CreateMipMap(m_Data, m_Width, m_Height, m_Depth, int(m_Format));
    }
    UploadTexture(false);
}

bool Texture3D::GetPixels(int mip, ColorRGBAf* colors) const
{
    if (!m_Data)
    {
        ErrorStringObject("Texture has no data", GetInstanceID());
        return false;
    }
    if (mip < 0 || mip >= GetMipCount())
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return false;
    }
    // Treats the level as a flat image with its depth slices stacked vertically. An 8x8x4 texture
    // at mip 1 is 4x4x2, read as 4 wide and 8 high; voxel (1, 2, 1) is in row 2 + 1 * 4 = 6, at
    // index 25. The caller's array must hold w times h colors.
    const int w = std::max(m_Width >> mip, 1), h = std::max(m_Height >> mip, 1) * std::max(m_Depth >> mip, 1);
    return GetImagePixelBlock(m_Data + LevelOffset(mip), w, h, int(m_Format), 0, 0, w, h, colors);
}

// Replaces a whole level, with colors in the same slice-by-slice order that GetPixels returns. A
// null array or a count of 0 returns false without a message. The GPU copy stays unchanged until
// Apply.
bool Texture3D::SetPixels(const ColorRGBAf* colors, int count, int mip)
{
    if (!colors || count == 0)
        return false;
    if (!m_Data)
    {
        ErrorStringObject("Texture has no data", GetInstanceID());
        return false;
    }
    if (mip < 0 || mip >= GetMipCount())
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return false;
    }
    const int w = std::max(m_Width >> mip, 1), h = std::max(m_Height >> mip, 1) * std::max(m_Depth >> mip, 1);
    return SetImagePixelBlock(m_Data + LevelOffset(mip), w, h, int(m_Format), 0, 0, w, h, count, colors);
}
