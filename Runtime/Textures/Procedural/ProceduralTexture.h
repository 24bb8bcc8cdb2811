/*
 * Declares the texture, its serialized form and the accessors that other threads may use. The
 * material is held twice: as a serialized reference by ID, and as a plain pointer that
 * ForgetSubstanceMaterial must clear before the material dies. Transfer carries the reference,
 * identifiers, format and baked pixels, while the runtime fields stay out of it and are set again
 * by loading and uploading.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Procedural/ProceduralKit.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Textures/Texture.h"

class ProceduralMaterial;

// Describes an image chain, either the baked one or the one last uploaded. A width of 0 means
// there is none, and callers test for that.
struct TextureParameters
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipLevels = 0;
    int32_t textureFormat = 60; // 60: no format

    static const char* GetTypeString() { return "TextureParameters"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
        transfer.Transfer(mipLevels, "mipLevels");
        transfer.Transfer(textureFormat, "textureFormat");
    }
};

// One generated output of a procedural material: the pixels the kit made,
// or until then its baked pixels or a one-pixel placeholder.
class ProceduralTexture : public Texture
{
    DECLARE_OBJECT_CLASS(ProceduralTexture, Texture, 186, "ProceduralTexture", false)
public:
    // Bits for m_RuntimeFlags, so each value must be a separate power of two.
    enum
    {
        kFlagAltered = 1,
        kFlagHasGpuTexture = 2,
        kFlagRebind = 4,
    };
    // The order of the values counts: PostLoad treats everything below 2 as replaceable by baked
    // pixels.
    enum
    {
        kUploadNothing = 0,
        kUploadPlaceholder = 1,
        kUploadBaked = 3,
        kUploadGenerated = 4,
    };

    ProceduralTexture(MemLabel label, ObjectCreationMode mode);
    ~ProceduralTexture() override;

    void PostLoad(int mode) override;
    void PostLoadOnLoadingThread(int mode) override;
    bool SkipReferenceWalk() const override { return false; }
    int GetDimension() const override { return kTexDim2D; }
    bool CopyImageOut(const ImageReference&, int) const override { return false; }
    int GetPixelWidth() const override { return GetUploadedWidth(); }
    int GetPixelHeight() const override { return m_Uploaded.height; }
    bool HasMipChain() const override { return m_Uploaded.mipLevels != 1; }
    int GetMipCount() const override { return m_Uploaded.mipLevels; }
    void ReleaseGpuCopy(bool) override { ReleaseGpuTexture(); }
    void EnsureGpuCopy() override;
    DECLARE_OBJECT_SERIALIZE()

    void UploadOutput(SubstanceTextureImage image);
    void UploadBakedData();
    void UploadPlaceholder();
    void ReleaseGpuTexture();
    // With all sizes back at 0, the next valid image in UploadOutput differs from m_Uploaded and
    // so creates its texture anew.
    void ResetUploadedParameters() { SetUploadedParameters(TextureParameters()); }
    void SetSubstanceMaterial(ProceduralMaterial* material);
    // The owning material is going away: the texture forgets it.
    void ForgetSubstanceMaterial(ProceduralMaterial* material)
    {
        // Another material's call is ignored, so only the material this texture points to can
        // detach it.
        if (m_Material == material)
            m_Material = nullptr;
    }
    ProceduralMaterial* GetSubstanceMaterial() const { return m_Material; }
    void RebindMaterialProperty();
    static ProceduralTexture* CloneForMaterial(ProceduralTexture& source, ProceduralMaterial* material);
    bool GetPixels32(ColorRGBA32* destination, size_t count);

    // The 64-bit UID holds two identifiers: the package in the high half, the linked one in the
    // low half. 0x0000000500000007 splits into 5 and 7.
    uint32_t GetPackageIdentifier() const { return uint32_t(m_SubstanceTextureUID >> 32); }
    uint32_t GetLinkedIdentifier() const { return uint32_t(m_SubstanceTextureUID); }
    // Replaces the low half only: with id 9, 0x0000000500000007 becomes 0x0000000500000009 and the
    // package stays 5.
    void SetLinkedIdentifier(uint32_t id) { m_SubstanceTextureUID = (m_SubstanceTextureUID & ~0xFFFFFFFFull) | id; }
    void SetSubstanceTextureUID(uint64_t uid) { m_SubstanceTextureUID = uid; }
    uint32_t GetPreShuffleIdentifier() const { return m_PreShuffleIdentifier; }
    void SetPreShuffleIdentifier(uint32_t id) { m_PreShuffleIdentifier = id; }
    int GetOutputType() const { return m_Type; }
    void SetOutputType(int type) { m_Type = type; }
    int GetAlphaSource() const { return m_AlphaSource; }
    void SetAlphaSource(int source) { m_AlphaSource = source; }
    int GetFormat() const { return m_Format; }
    void SetFormat(int format);
    int GetEngineFormat() const { return m_EngineFormat; }
    // The worker reads the upload state and the uploaded width (whether an
    // output was ever uploaded) while the main thread uploads: both are
    // accessed atomically.
    int GetUploadState() const { return __atomic_load_n(&m_UploadState, __ATOMIC_ACQUIRE); }
    bool HasBeenGenerated() const { return GetUploadState() == kUploadGenerated; }
    int GetUploadedWidth() const { return __atomic_load_n(&m_Uploaded.width, __ATOMIC_ACQUIRE); }
    uint32_t GetFlags() const { return m_RuntimeFlags; }
    void SetFlag(uint32_t flag, bool on) { m_RuntimeFlags = on ? (m_RuntimeFlags | flag) : (m_RuntimeFlags & ~flag); }
    const TextureParameters& GetUploadedParameters() const { return m_Uploaded; }
    const TextureParameters& GetBakedParameters() const { return m_BakedParameters; }
    // Hands out the vector itself, so changes by the caller reach the next baked upload and
    // GetPixels32.
    std::vector<uint8_t>& GetBakedData() { return m_BakedData; }
    void SetBakedData(const std::vector<uint8_t>& data, const TextureParameters& parameters);
    int32_t GetMaterialPPtr() const { return m_SubstanceMaterial.GetInstanceID(); }
    void SetMaterialPPtr(int32_t id) { m_SubstanceMaterial.SetInstanceID(id); }

private:
    void DeriveEngineFormat();
    void SetUploadState(int state) { __atomic_store_n(&m_UploadState, state, __ATOMIC_RELEASE); }
    // The width is stored last, with release order, so a thread that reads the new width through
    // GetUploadedWidth also sees the other three fields' writes.
    void SetUploadedParameters(const TextureParameters& parameters)
    {
        m_Uploaded.height = parameters.height;
        m_Uploaded.mipLevels = parameters.mipLevels;
        m_Uploaded.textureFormat = parameters.textureFormat;
        __atomic_store_n(&m_Uploaded.width, parameters.width, __ATOMIC_RELEASE);
    }
    bool BakedDataFits() const;

    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    uint64_t m_SubstanceTextureUID = 0;
    int32_t m_Type = 0;
    int32_t m_AlphaSource = 0;
    int32_t m_Format = 0;
    // Holds either baked bytes waiting for upload or the readable copy made by UploadOutput;
    // m_BakedParameters describes whichever is present.
    std::vector<uint8_t> m_BakedData;
    TextureParameters m_BakedParameters;

    // Not owned and not serialized. It stays null after loading until SetSubstanceMaterial is
    // called.
    ProceduralMaterial* m_Material = nullptr;
    uint32_t m_PreShuffleIdentifier = 0;
    uint32_t m_RuntimeFlags = 0;
    int m_UploadState = kUploadNothing;
    int m_EngineFormat = 33;
    TextureParameters m_Uploaded;
    // Set on clones only: the ID of the source's texture, which RebindMaterialProperty looks for
    // in the material.
    TextureID m_SourceTextureID = 0;
};

// The order of the calls is the order of the fields in the stream, so moving one makes existing
// data unreadable in formats without field names.
template <class TransferFunction> void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
    transfer.Transfer(m_SubstanceTextureUID, "m_SubstanceTextureUID");
    transfer.Transfer(m_Type, "Type");
    transfer.Transfer(m_AlphaSource, "AlphaSource");
    transfer.Transfer(m_Format, "Format");
    // A value such as -1 or 2 read from the stream becomes 0, so the rest of the class meets only
    // 0 and 1.
    if (m_Format > 1 || m_Format < 0)
        m_Format = 0;
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_BakedData, "m_BakedData");
    // The byte array can end at any offset, and the integers after it start on an aligned one.
    transfer.Align();
    transfer.Transfer(m_BakedParameters, "m_BakedParameters");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
}
