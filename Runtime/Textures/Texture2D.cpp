/*
 * Holds the CPU pixels of a 2D texture and carries them to the GPU. Pixels come from a stream
 * through TransferImageData or from a caller through InitStorage and InitFromData, laid out as
 * m_ImageCount images of m_CompleteImageSize bytes each. UploadPixels sends them as they are or,
 * when the device cannot take the size, builds a stretched and a padded copy for two separate
 * device textures. A loading thread only queues textures under a mutex, and ProcessPendingUploads
 * does the upload. A texture that is not readable loses its CPU pixels after the upload, so
 * restoring its GPU copy means reloading from disk.
 */
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/Formats/ImageBlitter.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Textures/DXTDecoder.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Guards s_PendingUploads. The queue holds plain pointers, which is why the destructor takes this
// lock to remove itself.
std::mutex s_PendingMutex;
std::vector<Texture2D*> s_PendingUploads;

const int kMaxTextureSize = 10000;
// 524288 bytes, the largest batch that is uploaded with the queue unlocked.
const int64_t kPendingUploadLockBytes = 0x80000;

int NextPowerOfTwo(int value)
{
    // 0 and 1 give 1, 300 gives 512, and 512 stays 512. The bound at 1 << 30 stops the shift
    // before it overflows an int.
    int result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

// An image to upload: the texture's own buffer or an enlarged copy.
struct UploadImage
{
    uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int format = 0;
    int imageSize = 0;
    bool owned = false;
};
} // namespace

int GetGLTextureSize(int size, bool mipmapped, int format)
{
    const int block = GetTextureFormatBlockSize(format);
    // Rounds up to whole blocks first: with 4-pixel blocks 97 becomes 100. A device without the
    // needed non-power-of-two support then gets 128.
    const int rounded = (size + block - 1) / block * block;
    return HasNPOTSupport(mipmapped) ? rounded : NextPowerOfTwo(rounded);
}

// ---- Serialisation of the pixel bytes -----------------------------------

template <> void Texture2D::TransferImageData(BinaryStreamWriter& transfer)
{
    // A texture without a CPU buffer writes a length of 0, whatever its size fields say.
    const int32_t size = m_ImageData ? int32_t(int64_t(m_CompleteImageSize) * m_ImageCount) : 0;
    transfer.WriteArraySize(size);
    transfer.VisitTypelessData(uint32_t(size), m_ImageData);
}

template <> void Texture2D::TransferImageData(TypeTreeBuilder& transfer)
{
    transfer.VisitTypelessData(0, "image data", 0);
}

template <> void Texture2D::TransferImageData(ReferenceRemapper&) {}

template <> void Texture2D::TransferImageData(BinaryStreamReader& transfer)
{
    const int32_t size = transfer.ReadArraySize();
    CachedReader& cache = transfer.GetCachedReader();
    const size_t remaining = cache.GetRemaining();
    // Every stored size is checked against the others and against the bytes
    // left before anything is allocated: a damaged texture stays empty.
    const char* problem = nullptr;
    int64_t required = 0;
    if (transfer.HasFailed())
        problem = "the stream ends early";
    else if (!IsValidTextureFormat(m_TextureFormat))
        problem = "its format is invalid";
    else if (m_Width < 0 || m_Height < 0 || m_Width > kMaxTextureSize || m_Height > kMaxTextureSize)
        problem = "its size is out of range";
    else if (m_ImageCount < 0 || m_CompleteImageSize < 0)
        problem = "its image count or image size is negative";
    else
    {
        // Calculated only after the format and dimensions have passed, because both feed the
        // calculation.
        required = m_MipMap ? CalculateFullMipChainSize(m_Width, m_Height, m_TextureFormat)
                            : CalculateImageSize(m_Width, m_Height, m_TextureFormat);
        // An image may be stored larger than needed but not smaller. The total has to match
        // exactly: two images of 64 bytes need a byte count of 128.
        if (m_ImageCount > 0 && m_CompleteImageSize < required)
            problem = "its image size is smaller than its width, height and format need";
        else if (size < 0 || int64_t(size) != int64_t(m_CompleteImageSize) * m_ImageCount)
            problem = "its byte count does not match its images";
        else if (size_t(size) > remaining)
            problem = "its byte count runs past the end of the data";
    }

    // Whatever the texture held before goes first, on the CPU and the GPU, whether or not the new
    // data turns out to be usable.
    DestroyTextureData();
    if (problem)
    {
        ErrorStringObject(FormatString("The texture '%s' in the file '%s' is damaged (%s); it is left empty.",
                                       GetName(), cache.GetPathName().c_str(), problem)
                              .c_str(),
                          GetInstanceID());
        if (size > 0 && size_t(size) <= remaining)
            transfer.VisitTypelessData(uint32_t(size), nullptr);
        ResetToEmpty();
        return;
    }
    // Uncompressed buffers get a few spare bytes behind the pixels. They are not part of the
    // stream, so the read below uses size alone.
    const size_t extra = IsCompressedTextureFormat(m_TextureFormat) ? 0 : size_t(GetMaxBytesPerPixel());
    if (size > 0)
        m_ImageData = AllocateTextureData(size_t(size) + extra, DataLabel());
    UpdateGLSize();
    transfer.VisitTypelessData(uint32_t(size), m_ImageData);
    // Needs the width, height and mip flag already loaded, and may change the wrap mode.
    UpdatePowerOfTwo();
}

IMPLEMENT_OBJECT_SERIALIZE(Texture2D)

void Texture2D::ResetToEmpty()
{
    // Clears the buffer together with the fields that describe it, so that no size is left
    // claiming pixels that are not there.
    DestroyTextureData();
    m_Width = m_Height = 0;
    m_CompleteImageSize = 0;
    m_ImageCount = 0;
    m_MipMap = false;
    m_TextureFormat = kTexFormatARGB32;
    UpdateGLSize();
    UpdatePowerOfTwo();
}

// ---- Storage ------------------------------------------------------------

Texture2D::Texture2D(MemLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
    // The second id is reserved up front, even if no upload ever needs a padded copy.
    if (GfxDevice* device = GetGfxDevicePtr())
        m_PaddedTexID = device->CreateTextureID();
}

Texture2D::~Texture2D()
{
    {
        // A texture deleted before the main thread drained the queue must
        // not be uploaded afterwards.
        std::lock_guard<std::mutex> lock(s_PendingMutex);
        s_PendingUploads.erase(std::remove(s_PendingUploads.begin(), s_PendingUploads.end(), this),
                               s_PendingUploads.end());
    }
    // Runs while both ids are still valid. The release inside DestroyTextureData then finds no GPU
    // copy left and only the CPU buffer is freed.
    Texture2D::UnloadRuntimeData();
    DestroyTextureData();
}

// Allocation and release both take their label from here, so a buffer is freed under the label it
// was allocated with.
MemLabel Texture2D::DataLabel() const
{
    return GetMemoryLabel() == MemLabel(kMemTextureCache) ? MemLabel(kMemTextureCache) : MemLabel(kMemTexture);
}

uint8_t* Texture2D::AllocateTextureData(size_t size, MemLabel label)
{
    // At least one byte is requested, since a null m_ImageData means that there are no pixels at
    // all.
    return static_cast<uint8_t*>(KORVA_MALLOC_ALIGNED(label, std::max<size_t>(size, 1), 32));
}

void Texture2D::FreeTextureData(uint8_t* data, MemLabel label)
{
    if (data)
        KORVA_FREE(label, data);
}

void Texture2D::DestroyTextureData()
{
    FreeTextureData(m_ImageData, DataLabel());
    m_ImageData = nullptr;
    // Forced, so even an unreloadable texture loses its GPU copy. DropCpuCopy is the call that
    // frees the pixels and keeps the GPU side.
    ReleaseGpuCopy(true);
}

void Texture2D::UpdatePowerOfTwo()
{
    if (!IsPositivePowerOfTwo(m_Width) || !IsPositivePowerOfTwo(m_Height))
    {
        m_PowerOfTwo = false;
        // With restricted support an odd-sized texture without mips has to clamp, so the chosen
        // wrap mode is overwritten.
        if (!m_MipMap && gGraphicsCaps.npotSupport == 1)
            m_TextureSettings.m_WrapMode = 1;
    }
    else
        m_PowerOfTwo = true;
}

void Texture2D::UpdateGLSize()
{
    m_GLWidth = GetGLTextureSize(m_Width, m_MipMap, m_TextureFormat);
    m_GLHeight = GetGLTextureSize(m_Height, m_MipMap, m_TextureFormat);
    // Based on the device size: a 100-pixel width stored as 128 gives 1/128. A zero size falls
    // back to 1 instead of dividing by zero.
    m_TexelSizeX = m_GLWidth > 0 ? 1.0f / float(m_GLWidth) : 1.0f;
    m_TexelSizeY = m_GLHeight > 0 ? 1.0f / float(m_GLHeight) : 1.0f;
}

bool Texture2D::InitStorage(int width, int height, int format, int initFlags, int imageCount, intptr_t nativeTexture)
{
    // The checks come before any change, so a rejected request leaves the current contents
    // untouched.
    if (width > kMaxTextureSize || height > kMaxTextureSize)
    {
        ErrorStringObject("Texture has out of range width / height", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", GetInstanceID());
        return false;
    }
    if (width < 0 || height < 0 || imageCount < 0)
        return false;
    const int64_t imageSize = (initFlags & kMipmapMask) ? CalculateFullMipChainSize(width, height, format)
                                                        : CalculateImageSize(width, height, format);
    if (imageSize >= INT32_MAX)
        return false;
    // Calculated in 64 bits, with one spare pixel for uncompressed formats: two 4x4 RGBA32 images
    // without mips take 2 * 64 + 4 = 132 bytes. The total must fit an int32, the type in which the
    // byte count is serialised.
    int64_t total = imageSize * imageCount;
    if (!IsCompressedTextureFormat(format))
        total += GetBytesFromTextureFormat(format);
    if (total > INT32_MAX)
        return false;

    uint8_t* data = nullptr;
    // A native texture is bound to the existing id and gets no CPU buffer, so calls that need
    // pixels fail for it.
    if (nativeTexture)
    {
        if (GfxDevice* device = GetGfxDevicePtr())
            device->UpdateNativeTexture(m_TexID, device->RegisterNativeTexture(nativeTexture));
    }
    else
    {
        data = AllocateTextureData(size_t(total), DataLabel());
        // Fills the buffer with a fixed byte rather than zeros; callers have to write the pixels
        // they want to show.
        std::memset(data, 0xCD, size_t(total));
    }
    InitFromData(width, height, format, int(imageSize), data, initFlags, imageCount);
    return true;
}

// Takes ownership of data, which must come from AllocateTextureData with DataLabel(), because it
// is freed that way later. Without kKeepDataAndGpuCopy the old buffer is freed first, so data must
// not be the current m_ImageData in that case.
void Texture2D::InitFromData(int width, int height, int format, int imageSize, uint8_t* data, int initFlags,
                             int imageCount)
{
    if (!(initFlags & kKeepDataAndGpuCopy))
        DestroyTextureData();
    else if (m_ImageData && m_ImageData != data)
    {
        // The GPU copy stays until the next upload; the old CPU buffer is
        // replaced and would otherwise be lost.
        FreeTextureData(m_ImageData, DataLabel());
        m_ImageData = nullptr;
    }
    m_TextureDimension = kTexDim2D;
    m_TextureFormat = format;
    m_CompleteImageSize = imageSize;
    m_ImageData = data;
    m_Width = width;
    m_Height = height;
    m_MipMap = (initFlags & kMipmapMask) != 0;
    m_InitFlags = initFlags;
    m_ImageCount = imageCount;
    // Both updates read the size, format and mip flag, so they follow the assignments.
    UpdatePowerOfTwo();
    UpdateGLSize();
}

bool Texture2D::GetImageReference(ImageReference* image, int imageIndex, int mip) const
{
    // Compressed data has no addressable pixel rows, so no reference is given out. On failure the
    // caller's reference is not changed.
    if (!m_ImageData || IsCompressedTextureFormat(m_TextureFormat) || imageIndex < 0 || imageIndex >= m_ImageCount ||
        mip < 0 || mip >= CountDataMipmaps())
        return false;
    const int width = std::max(m_Width >> mip, 1);
    const int height = std::max(m_Height >> mip, 1);
    // Points into the texture's own buffer without a copy, so the reference is good only until
    // that buffer is replaced or dropped. With 84-byte images, image 2 starts at byte 168, and the
    // mip offset is added to that.
    uint8_t* data = m_ImageData + size_t(imageIndex) * m_CompleteImageSize +
                    CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mip);
    *image = ImageReference(m_TextureFormat, width, height, RowBytesForFormat(width, m_TextureFormat), data);
    return true;
}

int Texture2D::CountDataMipmaps() const
{
    return m_MipMap ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1;
}

int Texture2D::GetMipCount() const
{
    // Counts the levels of the device size, which can be more than the data holds: a width and
    // height of 100 have 7 levels, but 128 has 8.
    return m_MipMap ? CalculateMipMapCount3D(m_GLWidth, m_GLHeight, 1) : 1;
}

void Texture2D::Reset()
{
    Super::Reset();
    // Texture::Reset leaves the sampler settings alone, so they are restored here.
    m_TextureSettings.Reset();
}

// ---- Copies out of the pixel data ---------------------------------------

namespace
{
int FloorLog2(int value)
{
    // Gives 6 for 100, 0 for 1, and -1 for 0 or less.
    int result = -1;
    while (value > 0)
    {
        ++result;
        value >>= 1;
    }
    return result;
}
} // namespace

bool Texture2D::ExtractImage(const ImageReference& destination, bool scale, int imageIndex) const
{
    if (!m_ImageData || imageIndex < 0 || imageIndex >= m_ImageCount)
    {
        ErrorStringObject("Texture is not accessible.", GetInstanceID());
        return false;
    }
    // The dimension that shrinks more decides the level: 256x64 into 64x64 drops max(2, 0) = 2
    // levels and reads 64x16. An enlarging request gives a negative drop and reads level 0, as
    // does a texture without mips.
    const int levelDrop = std::max(FloorLog2(m_Width) - FloorLog2(destination.width),
                                   FloorLog2(m_Height) - FloorLog2(destination.height));
    const int level = std::min(CountDataMipmaps() - 1, std::max(0, levelDrop));
    const int sw = std::max(m_Width >> level, 1);
    const int sh = std::max(m_Height >> level, 1);
    const uint8_t* levelData = m_ImageData + size_t(imageIndex) * m_CompleteImageSize +
                               CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, level);
    const int mode = scale ? BlitModeFilter : BlitModeCopy;
    if (!IsCompressedTextureFormat(m_TextureFormat))
    {
        ImageReference source(m_TextureFormat, sw, sh, RowBytesForFormat(sw, m_TextureFormat),
                              const_cast<uint8_t*>(levelData));
        BlitImage(destination, source, mode);
        // A plain copy can leave part of the destination uncovered, so the padding step is told
        // how much the source level filled.
        if (!scale)
            PadImageEdges(destination, sw, sh);
        return true;
    }
    // Decoding needs whole blocks and some formats a coarser step. A 30x30 level with granularity
    // 4 is decoded into 32x32 and then clipped back to 30x30, so the filler pixels stay out of the
    // blit.
    const int pw = (sw + 3) / 4 * 4;
    const int ph = (sh + 3) / 4 * 4;
    const int granularity = GetDecompressionGranularity(m_TextureFormat);
    const int dw = (pw + granularity - 1) / granularity * granularity;
    const int dh = (ph + granularity - 1) / granularity * granularity;
    Image decoded(dw, dh, kTexFormatRGBA32);
    if (!DecodeTextureLevelRGBA(m_TextureFormat, sw, sh, levelData, dw, dh, static_cast<uint8_t*>(decoded.data)))
        return false;
    ImageReference source = ClipImage(decoded, 0, 0, sw, sh);
    BlitImage(destination, source, mode);
    if (!scale)
        PadImageEdges(destination, sw, sh);
    return true;
}

void Texture2D::RegenerateMips()
{
    if (!m_ImageData || !m_MipMap)
        return;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    // Each image has its own mip chain. Only the CPU pixels change; the GPU shows them after the
    // next UploadPixels.
    for (int i = 0; i < m_ImageCount; ++i)
        CreateMipMap(m_ImageData + size_t(i) * m_CompleteImageSize, m_Width, m_Height, 1, m_TextureFormat);
}

// ---- Upload -------------------------------------------------------------

void Texture2D::UploadPixels(bool forceFullUpload)
{
    if (!m_ImageData)
    {
        ErrorStringObject("No Texture memory available to upload", GetInstanceID());
        return;
    }
    if (m_Width == 0 || m_Height == 0)
        return;
    GfxDevice* device = GetGfxDevicePtr();
    if (!device)
        return;
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDim2D;

    const int block = GetTextureFormatBlockSize(m_TextureFormat);
    // Based on m_GLWidth and m_GLHeight, so UpdateGLSize must have run since the last size change.
    const int mipCount = GetMipCount();
    UploadImage scaled, padded;
    if (m_Width % block == 0 && m_Height % block == 0 && (m_PowerOfTwo || HasNPOTSupport(m_MipMap)))
    {
        // Both point at the texture's own buffer and owned stays false, so the cleanup at the end
        // does not free it.
        scaled.data = padded.data = m_ImageData;
        scaled.width = padded.width = m_Width;
        scaled.height = padded.height = m_Height;
        scaled.format = padded.format = m_TextureFormat;
        scaled.imageSize = padded.imageSize = m_CompleteImageSize;
        // The early return for a zero width or height makes these divisions possible.
        m_TexelSizeX = 1.0f / float(m_Width);
        m_TexelSizeY = 1.0f / float(m_Height);
    }
    else
    {
        const bool compressed = IsCompressedTextureFormat(m_TextureFormat);
        auto prepare = [&](UploadImage& image, int format)
        {
            image.format = format;
            // The format affects the size: a 30-pixel width on a device with full support stays 30
            // in RGBA32 but becomes 32 with 4-pixel blocks.
            image.width = GetGLTextureSize(m_Width, m_MipMap, format);
            image.height = GetGLTextureSize(m_Height, m_MipMap, format);
            image.imageSize = m_MipMap ? CalculateFullMipChainSize(image.width, image.height, format)
                                       : CalculateImageSize(image.width, image.height, format);
            const size_t extra = IsCompressedTextureFormat(format) ? 0 : size_t(GetMaxBytesPerPixel());
            image.data = AllocateTextureData(size_t(image.imageSize) * std::max(m_ImageCount, 1) + extra, kMemTexture);
            image.owned = true;
        };
        // Stretching needs single pixels, so a compressed texture is decoded to RGBA32 for the
        // scaled copy. The padded copy keeps its format, because whole blocks can be moved without
        // decoding.
        prepare(scaled, compressed ? kTexFormatRGBA32 : m_TextureFormat);
        prepare(padded, m_TextureFormat);
        for (int image = 0; image < m_ImageCount; ++image)
            for (int mip = 0; mip < mipCount; ++mip)
            {
                const int sw = std::max(scaled.width >> mip, 1), sh = std::max(scaled.height >> mip, 1);
                uint8_t* scaledLevel = scaled.data + size_t(image) * scaled.imageSize +
                                       CalculateMipMapOffset(scaled.width, scaled.height, scaled.format, mip);
                ExtractImage(ImageReference(scaled.format, sw, sh, RowBytesForFormat(sw, scaled.format), scaledLevel),
                             true, image);
                const int pw = std::max(padded.width >> mip, 1), ph = std::max(padded.height >> mip, 1);
                uint8_t* paddedLevel = padded.data + size_t(image) * padded.imageSize +
                                       CalculateMipMapOffset(padded.width, padded.height, padded.format, mip);
                if (compressed)
                {
                    const int srcW = std::max(m_Width >> mip, 1), srcH = std::max(m_Height >> mip, 1);
                    // The device size can call for more levels than are stored, so the last stored
                    // level stands in: with 7 levels of data, mip 7 reads level 6.
                    const int dataMip = std::min(mip, CountDataMipmaps() - 1);
                    const uint8_t* sourceLevel = m_ImageData + size_t(image) * m_CompleteImageSize +
                                                 CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, dataMip);
                    CopyCompressedBlocks(m_TextureFormat, sourceLevel, srcW, srcH, paddedLevel, pw, ph, true);
                }
                else
                    ExtractImage(
                        ImageReference(padded.format, pw, ph, RowBytesForFormat(pw, padded.format), paddedLevel), false,
                        image);
            }
    }

    const int colorSpace = GetActiveTextureColorSpace();
    // Keeps at least one level: a limit of 3 on a texture with 2 mips skips 1, and without mips it
    // skips nothing.
    const int skip = std::min(GetMasterTextureLimit(), mipCount - 1);
    // The lowest bit is set for the first upload after a release, or when the caller forces a full
    // one.
    uint32_t flags = (forceFullUpload || !m_Uploaded) ? 1u : 0u;
    if (m_InitFlags & kUploadFlagBit1)
        flags += 2;
    device->UploadTexture2D(m_TexID, TextureDimension(GetDimension()), scaled.data, scaled.imageSize, scaled.width,
                            scaled.height, scaled.format, mipCount, flags, skip, m_LightmapFormat, colorSpace);
    RegisterTextureID(m_TexID, this);
    m_TextureSettings.Apply(m_TexID, GetDimension(), m_MipMap, colorSpace);
    m_Uploaded = true;

    // Only the resizing path gets here, since a texture sent directly has equal stored and device
    // sizes.
    if (m_Width != m_GLWidth || m_Height != m_GLHeight)
    {
        uint32_t paddedFlags = (forceFullUpload || !m_PaddedUploaded) ? 1u : 0u;
        if (m_InitFlags & kUploadFlagBit1)
            paddedFlags += 2;
        m_PaddedUploaded = true;
        device->UploadTexture2D(GetGpuTextureID(), TextureDimension(GetDimension()), padded.data, padded.imageSize,
                                padded.width, padded.height, padded.format, mipCount, paddedFlags, skip,
                                m_LightmapFormat, colorSpace);
        RegisterTextureID(GetGpuTextureID(), this);
        m_TextureSettings.Apply(GetGpuTextureID(), GetDimension(), m_MipMap, colorSpace);
    }

    if (scaled.owned)
        FreeTextureData(scaled.data, kMemTexture);
    if (padded.owned)
        FreeTextureData(padded.data, kMemTexture);
    // Has to wait until both uploads have read the pixels, which may be this very buffer.
    if (!m_IsReadable)
        DropCpuCopy();
}

void Texture2D::DropCpuCopy()
{
    // Size, format and image count stay, as they still describe the GPU copy. ExtractImage and
    // GetImageReference fail from here on.
    FreeTextureData(m_ImageData, DataLabel());
    m_ImageData = nullptr;
    m_CompleteImageSize = 0;
}

void Texture2D::ReapplySamplerSettings()
{
    const int colorSpace = GetActiveTextureColorSpace();
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipChain(), colorSpace);
    if (m_PaddedUploaded)
        m_TextureSettings.Apply(GetGpuTextureID(), GetDimension(), HasMipChain(), colorSpace);
    NotifyMipBiasChanged();
}

void Texture2D::ReleaseGpuCopy(bool force)
{
    // EnsureGpuCopy does nothing for such a texture, so an unforced release would lose the image
    // for good.
    if (m_Unreloadable && !force)
        return;
    GfxDevice* device = GetGfxDevicePtr();
    if (m_Uploaded)
    {
        if (device)
            device->DeleteTexture(m_TexID);
        // Cleared even without a device, so a repeated release does nothing and the next upload is
        // a full one. The id itself is kept for that upload.
        m_Uploaded = false;
    }
    if (m_PaddedUploaded)
    {
        if (device)
            device->DeleteTexture(GetGpuTextureID());
        m_PaddedUploaded = false;
    }
}

void Texture2D::EnsureGpuCopy()
{
    if (m_Unreloadable)
        return;
    // A readable texture never goes to disk here; if it has no pixels, UploadPixels reports the
    // error.
    if (m_ImageData || m_IsReadable)
    {
        UploadPixels(true);
        return;
    }
    // The reload can replace the sampler settings with the stored ones. Saving them keeps changes
    // made at run time, and they are applied again afterwards.
    const GLTextureSettings saved = m_TextureSettings;
    if (PersistentManager* manager = GetPersistentManagerInstance())
        manager->ReloadObjectFromDisk(*this);
    m_TextureSettings = saved;
    ReapplySamplerSettings();
}

bool Texture2D::UnloadRuntimeData()
{
    // The device textures are deleted by id, so this comes before either id is given back.
    ReleaseGpuCopy(true);
    if (m_PaddedTexID)
    {
        UnregisterTextureID(m_PaddedTexID);
        if (GfxDevice* device = GetGfxDevicePtr())
            device->FreeTextureID(m_PaddedTexID);
        m_PaddedTexID = 0;
    }
    return Texture::UnloadRuntimeData();
}

// ---- Loading ------------------------------------------------------------

void Texture2D::PostLoad(int mode)
{
    // A texture without pixels is accepted silently in these two modes; in others it can reach the
    // error in UploadPixels.
    if ((mode == 0 || mode == 4) && !m_ImageData)
        return;
    // With this bit set, a texture that the pending queue has already uploaded is not sent again.
    if ((mode & 2) && m_Uploaded)
        return;
    UploadPixels(false);
}

void Texture2D::PostLoadOnLoadingThread(int)
{
    {
        std::lock_guard<std::mutex> lock(s_PendingMutex);
        s_PendingUploads.push_back(this);
    }
    // The lock's scope has ended, so the queue can be taken during the pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

size_t Texture2D::GetPendingUploadCount()
{
    std::lock_guard<std::mutex> lock(s_PendingMutex);
    return s_PendingUploads.size();
}

void Texture2D::ProcessPendingUploads()
{
    std::unique_lock<std::mutex> lock(s_PendingMutex);
    std::vector<Texture2D*> queued;
    // Swapping empties the shared queue in one step, so textures queued later wait for the next
    // call.
    queued.swap(s_PendingUploads);
    int64_t bytes = 0;
    for (Texture2D* texture : queued)
        bytes += texture->m_CompleteImageSize;
    // Large batches keep the lock so the loading thread waits for them.
    if (queued.empty() || bytes <= kPendingUploadLockBytes)
        lock.unlock();
    // For a large batch the mutex is still held here and is not recursive, so nothing in the
    // upload may queue, count or destroy a Texture2D on this thread.
    for (Texture2D* texture : queued)
        if (texture->m_ImageData)
            texture->UploadPixels(false);
}
