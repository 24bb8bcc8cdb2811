#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Textures/Texture.h"

// A volume texture: the full mip chain of width x height x depth texels in
// one buffer. Uploaded only on devices with volume textures (the OpenGL ES
// 2.0 device has none: the texture keeps its pixels and no GPU copy).
class Texture3D : public Texture
{
    DECLARE_OBJECT_CLASS(Texture3D, Texture, 117, "Texture3D", false)
public:
    Texture3D(MemLabel label, ObjectCreationMode mode);
    ~Texture3D() override;

    int GetDimension() const override { return kTexDim3D; }
    bool CopyImageOut(const ImageReference& destination, int imageIndex) const override;
    int GetPixelWidth() const override { return m_Width; }
    int GetPixelHeight() const override { return m_Height; }
    bool HasMipChain() const override { return m_MipMap; }
    int GetMipCount() const override;
    void ReleaseGpuCopy(bool force) override;
    void EnsureGpuCopy() override { UploadTexture(true); }
    size_t GetRuntimeMemorySize() const override { return size_t(m_DataSize); }
    void PostLoad(int mode) override;
    void Reset() override;
    bool UnloadRuntimeData() override;

    bool Init(int width, int height, int depth, int format, bool mipmapped);
    bool GetPixels(int mip, ColorRGBAf* colors) const;
    bool SetPixels(const ColorRGBAf* colors, int count, int mip);
    void Apply(bool updateMipmaps);
    void UploadTexture(bool force);

    int GetDepth() const { return m_Depth; }
    int GetFormat() const { return int(m_Format); }
    const uint8_t* GetImageData() const { return m_Data; }
    int32_t GetDataSize() const { return int32_t(m_DataSize); }
    bool IsUploaded() const { return m_Uploaded; }

    DECLARE_OBJECT_SERIALIZE()

private:
    // Bytes of the mip chain for the stored sizes (INT32_MAX when too big).
    int64_t ChainSize() const;
    int64_t LevelOffset(int mip) const;
    void FreeData();
    template <class TransferFunction> void TransferImageData(TransferFunction& transfer);

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    uint32_t m_Format = 5;
    uint8_t* m_Data = nullptr;
    uint32_t m_DataSize = 0;
    bool m_MipMap = false;
    bool m_Uploaded = false;
};

template <class TransferFunction> void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width", kMetaNotEditable);
    transfer.Transfer(m_Height, "m_Height", kMetaNotEditable);
    transfer.Transfer(m_Depth, "m_Depth", kMetaNotEditable);
    transfer.Transfer(m_Format, "m_Format", kMetaNotEditable);
    transfer.Transfer(m_MipMap, "m_MipMap", kMetaNotEditable);
    transfer.Align();
    transfer.Transfer(m_DataSize, "m_DataSize", kMetaNotEditable);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    TransferImageData(transfer);
}
