#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Textures/Texture.h"

class ImageReference;

#include "Runtime/Textures/TextureDecompression.h"

// A texture with CPU-side pixel data: one or more images (each with an
// optional mip chain) in one buffer, uploaded to the device; on devices
// without non-power-of-two support an enlarged copy goes to the GPU.
class Texture2D : public Texture
{
    DECLARE_OBJECT_CLASS(Texture2D, Texture, 28, "Texture2D", false)
public:
    enum InitFlags
    {
        kMipmapMask = 1,
        kKeepDataAndGpuCopy = 4,
        kUploadFlagBit1 = 8
    };

    Texture2D(MemLabel label, ObjectCreationMode mode);
    ~Texture2D() override;

    virtual void UploadPixels(bool forceFullUpload);
    virtual bool InitStorage(int width, int height, int format, int initFlags, int imageCount,
                             intptr_t nativeTexture = 0);
    virtual void ApplyPixelsWithMips()
    {
        RegenerateMips();
        UploadPixels(false);
    }
    virtual void ApplyPixelsKeepMips() { UploadPixels(false); }
    virtual void RegenerateMips();

    int GetDimension() const override { return m_TextureDimension; }
    bool CopyImageOut(const ImageReference& destination, int imageIndex) const override
    {
        return ExtractImage(destination, true, imageIndex);
    }
    TextureID GetGpuTextureID() const override { return m_PaddedUploaded ? m_PaddedTexID : m_TexID; }
    int GetPixelWidth() const override { return m_Width; }
    int GetPixelHeight() const override { return m_Height; }
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    bool HasMipChain() const override { return m_MipMap; }
    int GetMipCount() const override;
    void ReapplySamplerSettings() override;
    void ReleaseGpuCopy(bool force) override;
    void EnsureGpuCopy() override;

    bool UnloadRuntimeData() override;
    void PostLoad(int mode) override;
    void PostLoadOnLoadingThread(int mode) override;
    void Reset() override;

    // Adopts data (allocated by AllocateTextureData or null) as the pixel
    // buffer.
    void InitFromData(int width, int height, int format, int imageSize, uint8_t* data, int initFlags, int imageCount);
    bool GetImageReference(ImageReference* image, int imageIndex, int mip) const;
    int CountDataMipmaps() const;
    // Copies one image's level into destination (scaled bilinearly when
    // scale is set, else copied into its top-left corner and edge-padded).
    bool ExtractImage(const ImageReference& destination, bool scale, int imageIndex) const;

    // Pixel operations on the CPU copy (the GPU copy changes at Apply).
    bool CheckReadable() const;
    void SetPixel(int image, int x, int y, const ColorRGBAf& color);
    ColorRGBAf GetPixel(int image, int x, int y) const;
    ColorRGBAf GetPixelBilinear(int image, float u, float v) const;
    bool SetPixels(int x, int y, int width, int height, int colorCount, const ColorRGBAf* colors, int mip, int image);
    bool GetPixels(int x, int y, int width, int height, int mip, ColorRGBAf* colors, int image) const;
    void SetPixels32(int mip, const ColorRGBA32* colors, int count);
    bool GetPixels32(int mip, ColorRGBA32* colors) const;
    void ReadPixels(int image, float x, float y, float width, float height, float destX, float destY, bool flipY,
                    bool recalculateMipMaps);
    bool EncodeToPNG(dynamic_array<uint8_t>& output) const;
    bool Resize(int width, int height, int format, bool mipmapped);
    void Compress(bool highQuality);
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);

    uint8_t* GetRawImageData() const { return m_ImageData; }
    int GetTextureFormat() const { return m_TextureFormat; }
    int GetCompleteImageSize() const { return m_CompleteImageSize; }
    int GetImageCount() const { return m_ImageCount; }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsPaddedCopyUploaded() const { return m_PaddedUploaded; }
    bool IsPowerOfTwo() const { return m_PowerOfTwo; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsUnreloadable() const { return m_Unreloadable; }
    void SetIsUnreloadable(bool unreloadable) { m_Unreloadable = unreloadable; }
    TextureID GetPaddedTextureID() const { return m_PaddedTexID; }

    // The main thread's drain of the textures the loading thread queued.
    static void ProcessPendingUploads();
    static size_t GetPendingUploadCount();

    // Pixel buffers of textures: 32-byte aligned under the texture label.
    static uint8_t* AllocateTextureData(size_t size, MemLabel label);
    static void FreeTextureData(uint8_t* data, MemLabel label);

    DECLARE_OBJECT_SERIALIZE()

protected:
    // Drops the pixel data and GPU copy and leaves an empty texture (a
    // damaged stored form).
    void ResetToEmpty();
    void SetUploaded(bool uploaded) { m_Uploaded = uploaded; }
    // Frees the CPU copy after the upload of a texture that is not readable.
    void DropCpuCopy();

private:
    void DestroyTextureData();
    void UpdatePowerOfTwo();
    void UpdateGLSize();
    MemLabel DataLabel() const;
    template <class TransferFunction> void TransferImageData(TransferFunction& transfer);

    uint8_t* m_ImageData = nullptr;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_TextureFormat = kTexFormatARGB32;
    int32_t m_CompleteImageSize = 0;
    TextureID m_PaddedTexID = 0;
    int32_t m_ImageCount = 0;
    int32_t m_TextureDimension = 0;
    int32_t m_GLWidth = 0;
    int32_t m_GLHeight = 0;
    int32_t m_InitFlags = 0;
    bool m_MipMap = false;
    bool m_PowerOfTwo = true;
    bool m_Uploaded = false;
    bool m_PaddedUploaded = false;
    bool m_IsReadable = true;
    bool m_ReadAllowed = true;
    bool m_Unreloadable = false;
};

// The origin of the current window in the frame buffer (the render
// manager's); ReadPixels from the frame buffer offsets by it. None: (0, 0).
typedef void (*WindowOriginFunction)(int* x, int* y);
void SetReadPixelsWindowOriginFunction(WindowOriginFunction function);

// The size of the GPU copy along one axis: rounded up to the format's block
// size, then to a power of two unless the device takes non-power-of-two
// sizes (for this mip state).
int GetGLTextureSize(int size, bool mipmapped, int format);

template <class TransferFunction> void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width", kMetaNotEditable);
    transfer.Transfer(m_Height, "m_Height", kMetaNotEditable);
    transfer.Transfer(m_CompleteImageSize, "m_CompleteImageSize", kMetaNotEditable);
    transfer.Transfer(m_TextureFormat, "m_TextureFormat", kMetaInner);
    transfer.Transfer(m_MipMap, "m_MipMap", kMetaNotEditable);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", kMetaNotEditable);
    transfer.Align();
    transfer.Transfer(m_ImageCount, "m_ImageCount", kMetaNotEditable);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", kMetaInner);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    TransferImageData(transfer);
}
