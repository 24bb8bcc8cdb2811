/*
 * Keeps one GPU texture filled from one of three sources: pixels generated by the procedural kit,
 * baked pixels loaded with the object, or a one-pixel placeholder. PostLoad chooses between baked
 * pixels and placeholder, and UploadOutput later replaces either with generated pixels. The upload
 * methods share m_TexID, the kFlagHasGpuTexture bit and the upload state, which ReleaseGpuTexture
 * resets. Baked bytes are dropped once uploaded, so EnsureGpuCopy reloads the object from disk to
 * get them back. GetPixels32 reads the CPU copy, not the GPU texture.
 */
#include "Runtime/Textures/Procedural/ProceduralTexture.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/TextureFormat.h"

IMPLEMENT_OBJECT_SERIALIZE(ProceduralTexture)

ProceduralTexture::ProceduralTexture(MemLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

ProceduralTexture::~ProceduralTexture()
{
    // Only a material that is loaded can be in the procedural system: a
    // texture going away (the engine's cleanup destroys every object) never
    // loads its material again, which would make an object after the
    // cleanup that nothing destroys.
    if (!m_Material)
        m_Material = CastToClass<ProceduralMaterial>(FindObjectUnlocked(m_SubstanceMaterial.GetInstanceID()));
    // The whole material leaves the procedural system with any output.
    if (m_Material)
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->RemoveMaterial(m_Material);
    ReleaseGpuTexture();
}

// Sets the format in which UploadOutput hands pixels to the device: m_Format 1 gives
// kTexFormatRGBA32, any other value gives 33. m_EngineFormat is not serialized, so it must be
// derived again after a load or a change of m_Format.
void ProceduralTexture::DeriveEngineFormat()
{
    m_EngineFormat = m_Format == 1 ? kTexFormatRGBA32 : 33;
    // Running this twice does no harm, since a 3 has already become 4; PostLoad relies on that
    // when the loading thread has been here before.
    if (m_LightmapFormat == 3)
        m_LightmapFormat = 4;
}

// Any value but 1 is stored as 0, the same two values that Transfer lets through.
void ProceduralTexture::SetFormat(int format)
{
    m_Format = (format == 1) ? 1 : 0;
    DeriveEngineFormat();
}

void ProceduralTexture::PostLoadOnLoadingThread(int)
{
    DeriveEngineFormat();
}

void ProceduralTexture::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // The returned pointer is dropped: the call is there to have the material loaded, and
    // m_Material is left to SetSubstanceMaterial. CloneForMaterial passes mode 4, which has this
    // bit clear.
    if (!(mode & 2))
        ObjectFromInstanceID(m_SubstanceMaterial.GetInstanceID());
    // States below 2 are nothing and placeholder, so baked pixels may replace a placeholder but
    // not an earlier baked or generated upload. The placeholder itself goes up only from the
    // nothing state.
    if (m_BakedParameters.width != 0 && !m_BakedData.empty() && GetUploadState() < 2)
        UploadBakedData();
    else if ((m_BakedParameters.width == 0 || m_BakedData.empty()) && GetUploadState() == kUploadNothing)
        UploadPlaceholder();
    DeriveEngineFormat();
}

// UploadBakedData empties m_BakedData after a successful upload, so a texture that lost its GPU
// copy usually finds no bytes here and refills them from disk. A baked width of 0 means there is
// no baked image to restore.
void ProceduralTexture::EnsureGpuCopy()
{
    if (m_BakedParameters.width == 0)
        return;
    if (m_BakedData.empty())
    {
        if (PersistentManager* manager = GetPersistentManagerInstance())
            manager->ReloadObjectFromDisk(*this);
        if (m_BakedData.empty())
            return;
    }
    UploadBakedData();
}

// Baked data is used only when its parameters describe a valid image
// chain that the bytes actually hold.
bool ProceduralTexture::BakedDataFits() const
{
    const TextureParameters& p = m_BakedParameters;
    // Size and format are checked first because the level count and the byte size are computed
    // from them. A 4x4 image has at most 3 levels (4, 2, 1), so a count of 4 is refused.
    if (p.width <= 0 || p.height <= 0 || !IsValidTextureFormat(p.textureFormat) || p.mipLevels < 1 ||
        p.mipLevels > CalculateMipMapCount3D(p.width, p.height, 1))
        return false;
    // The size must stay below INT32_MAX because UploadBakedData passes it on as an int. A 4x4
    // chain of 3 levels at 4 bytes a pixel needs 64 + 16 + 4 = 84 bytes: 83 are refused, while
    // surplus bytes are accepted.
    const int64_t needed = CalculateImageMipMapSize(p.width, p.height, p.textureFormat, p.mipLevels);
    return needed > 0 && needed < INT32_MAX && int64_t(m_BakedData.size()) >= needed;
}

// Replaces the current GPU texture with the baked image. Data that do not fit their parameters are
// reported and the placeholder goes up instead; without a device nothing is uploaded. In both
// cases m_BakedData keeps its bytes.
void ProceduralTexture::UploadBakedData()
{
    ReleaseGpuTexture();
    if (!BakedDataFits())
    {
        ErrorStringObject(FormatString("Baked data of procedural texture %s does not match its parameters (%dx%d, %d "
                                 "mips, format %d, %d bytes)",
                                 GetName(), m_BakedParameters.width, m_BakedParameters.height,
                                 m_BakedParameters.mipLevels, m_BakedParameters.textureFormat,
                                 int(m_BakedData.size())).c_str(),
                          GetInstanceID());
        UploadPlaceholder();
        return;
    }
    GfxDevice* device = GetGfxDevicePtr();
    if (!device)
        return;
    const int colorSpace = GetActiveTextureColorSpace();
    const int bytes = CalculateImageMipMapSize(m_BakedParameters.width, m_BakedParameters.height,
                                               m_BakedParameters.textureFormat, m_BakedParameters.mipLevels);
    device->UploadTexture2D(m_TexID, kTexDim2D, m_BakedData.data(), bytes, m_BakedParameters.width,
                            m_BakedParameters.height, m_BakedParameters.textureFormat, m_BakedParameters.mipLevels, 1,
                            0, m_LightmapFormat, colorSpace);
    RegisterTextureID(m_TexID, this);
    m_RuntimeFlags |= kFlagHasGpuTexture;
    SetUploadState(kUploadBaked);
    m_TextureSettings.Apply(m_TexID, kTexDim2D, m_BakedParameters.mipLevels != 1, colorSpace);
    SetUploadedParameters(m_BakedParameters);
    // m_BakedParameters stays filled: its nonzero width is what later tells EnsureGpuCopy that
    // there are pixels to reload.
    m_BakedData.clear();
}

// m_Uploaded is left alone, so the 1x1 size never shows up in GetPixelWidth or GetPixelHeight.
void ProceduralTexture::UploadPlaceholder()
{
    ReleaseGpuTexture();
    GfxDevice* device = GetGfxDevicePtr();
    if (!device)
        return;
    static const uint8_t kPlaceholder[4] = {0xFF, 0x00, 0x00, 0xFF};
    device->UploadTexture2D(m_TexID, kTexDim2D, kPlaceholder, 4, 1, 1, kTexFormatARGB32, 1, 1, 0, m_LightmapFormat, 0);
    RegisterTextureID(m_TexID, this);
    m_RuntimeFlags |= kFlagHasGpuTexture;
    SetUploadState(kUploadPlaceholder);
    m_TextureSettings.Apply(m_TexID, kTexDim2D, false, 0);
}

// May be called repeatedly: the flag limits DeleteTexture to once per upload. Flag and state are
// reset even when there is no device left to delete from.
void ProceduralTexture::ReleaseGpuTexture()
{
    if (m_RuntimeFlags & kFlagHasGpuTexture)
    {
        if (GfxDevice* device = GetGfxDevicePtr())
            device->DeleteTexture(m_TexID);
        m_RuntimeFlags &= ~uint32_t(kFlagHasGpuTexture);
    }
    SetUploadState(kUploadNothing);
}

// An image without a buffer or with a zero side leaves the present texture as it is. The state
// becomes kUploadGenerated as the last step, so a thread that sees HasBeenGenerated return true
// also sees the uploaded parameters written before it.
void ProceduralTexture::UploadOutput(SubstanceTextureImage image)
{
    if (!image.buffer || image.width == 0 || image.height == 0)
        return;
    // A count of 0 stands for the full chain down to 1x1, for example 9 levels for 256x256.
    int mipCount = image.mipmapCount;
    if (mipCount == 0)
        mipCount = CalculateMipMapCount3D(image.width, image.height, 1);
    // A new texture is needed only when size, level count or format differ from the last upload;
    // otherwise the existing one is updated, and the device learns which case it is from the
    // create argument.
    const bool create = image.width != m_Uploaded.width || image.height != m_Uploaded.height ||
                        mipCount != m_Uploaded.mipLevels || m_EngineFormat != m_Uploaded.textureFormat;
    if (create)
        ReleaseGpuTexture();
    GfxDevice* device = GetGfxDevicePtr();
    if (!device)
        return;
    // The byte count covers exactly the levels the image holds.
    const int bytes = CalculateImageMipMapSize(image.width, image.height, m_EngineFormat, mipCount);
    const int colorSpace = GetActiveTextureColorSpace();
    // The limit drops the largest levels, but one must remain: a limit of 3 with 2 levels skips 1,
    // and a single level skips 0.
    const int skip = std::min(GetMasterTextureLimit(), mipCount - 1);
    device->UploadTexture2D(m_TexID, kTexDim2D, static_cast<const uint8_t*>(image.buffer), bytes, image.width,
                            image.height, m_EngineFormat, mipCount, create ? 1u : 0u, skip, m_LightmapFormat,
                            colorSpace);
    RegisterTextureID(m_TexID, this);
    m_RuntimeFlags |= kFlagHasGpuTexture;
    TextureParameters uploaded;
    uploaded.width = image.width;
    uploaded.height = image.height;
    uploaded.mipLevels = mipCount;
    uploaded.textureFormat = m_EngineFormat;
    SetUploadedParameters(uploaded);
    // GetPixels32 reads this copy. It is taken only in the two formats with 4 bytes a pixel and
    // holds the first level, so 64x64 gives 16384 bytes.
    if (m_Material && (m_Material->GetFlags() & ProceduralMaterial::kFlagReadable) &&
        (m_EngineFormat == kTexFormatRGBA32 || m_EngineFormat == kTexFormatARGB32))
    {
        const uint8_t* pixels = static_cast<const uint8_t*>(image.buffer);
        m_BakedData.assign(pixels, pixels + size_t(image.width) * image.height * 4);
        m_BakedParameters = m_Uploaded;
    }
    // A clone takes over its source's slots in the material here, once it has generated pixels to
    // show.
    if (m_RuntimeFlags & kFlagRebind)
        RebindMaterialProperty();
    m_TextureSettings.Apply(m_TexID, kTexDim2D, mipCount != 1, colorSpace);
    SetUploadState(kUploadGenerated);
}

// The first material set stays; later calls do nothing until ForgetSubstanceMaterial clears the
// pointer.
void ProceduralTexture::SetSubstanceMaterial(ProceduralMaterial* material)
{
    if (!m_Material)
        m_Material = material;
}

// Stores without checking or uploading; BakedDataFits judges the pair when UploadBakedData runs.
void ProceduralTexture::SetBakedData(const std::vector<uint8_t>& data, const TextureParameters& parameters)
{
    m_BakedData = data;
    m_BakedParameters = parameters;
}

// Finds each material property that still shows the texture this one was cloned from, by comparing
// texture IDs, and points it at this texture.
void ProceduralTexture::RebindMaterialProperty()
{
    if (m_Material)
        if (Glimweave::PropertySheet* sheet = m_Material->GetProperties())
        {
            // The property ids are collected first so that SetTexture is not called while the
            // sheet's container is being iterated.
            std::vector<int32_t> matching;
            for (const auto& entry : sheet->GetTexEnvs())
                if (entry.second.texEnv && entry.second.texEnv->m_TextureID == m_SourceTextureID)
                    matching.push_back(entry.first);
            for (int32_t id : matching)
                m_Material->SetTexture(id, this);
        }
    // Cleared even when no property matched or there is no material, so later uploads do not
    // repeat the search.
    m_RuntimeFlags &= ~uint32_t(kFlagRebind);
}

ProceduralTexture* ProceduralTexture::CloneForMaterial(ProceduralTexture& source, ProceduralMaterial* material)
{
    ProceduralTexture* clone = static_cast<ProceduralTexture*>(
        CreateObjectFromClassID(GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
    if (!clone)
        return nullptr;
    clone->Reset();
    // With no baked pixels in the fresh object, this uploads the placeholder, so the clone can be
    // drawn before its first output arrives.
    clone->PostLoad(4);
    clone->m_SubstanceMaterial.SetInstanceID(material ? material->GetInstanceID() : 0);
    clone->m_Material = material;
    clone->m_SubstanceTextureUID = source.m_SubstanceTextureUID;
    clone->m_Type = source.m_Type;
    clone->m_AlphaSource = source.m_AlphaSource;
    clone->m_Format = source.m_Format;
    // Copied after PostLoad, which derives the engine format from the clone's own m_Format and
    // would overwrite an earlier value.
    clone->m_EngineFormat = source.m_EngineFormat;
    clone->m_SourceTextureID = source.GetTextureID();
    clone->SetName(source.GetName());
    clone->m_RuntimeFlags |= kFlagRebind;
    clone->SetUsageMode(source.GetUsageMode());
    return clone;
}

bool ProceduralTexture::GetPixels32(ColorRGBA32* destination, size_t count)
{
    const char* materialName = m_Material ? m_Material->GetName() : "";
    if (m_Format != 1)
    {
        WarningStringObject(
            FormatString("Substance %s should be set to RAW in order to use GetPixels32 on its texture outputs.", materialName).c_str(),
            GetInstanceID());
        return false;
    }
    if (!m_Material || !(m_Material->GetFlags() & ProceduralMaterial::kFlagReadable))
    {
        WarningStringObject(FormatString("The isReadable property of Substance %s should be set to true in order to use "
                                   "GetPixels32 on its texture outputs.",
                                   materialName).c_str(),
                            GetInstanceID());
        return false;
    }
    if (m_BakedData.empty() || (m_BakedParameters.textureFormat != kTexFormatRGBA32 &&
                                m_BakedParameters.textureFormat != kTexFormatARGB32))
        return false;
    // Widened to size_t before multiplying, so large images do not overflow int.
    const size_t needed = size_t(m_BakedParameters.width) * m_BakedParameters.height;
    if (m_BakedData.size() < needed * 4)
        return false;
    // The copy is converted whole when it fits the array; otherwise its
    // bottom-left block of the array's size is delivered, row by row.
    ImageReference source(m_BakedParameters.textureFormat, m_BakedParameters.width, m_BakedParameters.height,
                          m_BakedParameters.width * 4, m_BakedData.data());
    if (count >= needed)
    {
        BlitImage(ImageReference(kTexFormatRGBA32, source.width, source.height, source.width * 4, destination), source,
                  0);
        return true;
    }
    // For a 4x4 image and a count of 10, rowWidth is 4 and rows is 10 / 4 = 2, so 8 pixels are
    // written. A count of 3 gives one row of 3.
    const int rowWidth = std::min<int>(source.width, int(count));
    const int rows = std::min<int>(source.height, int(count / size_t(rowWidth)));
    // The source keeps its full rowBytes although fewer pixels are read from each row; otherwise
    // the second row would start in the middle of the first.
    BlitImage(ImageReference(kTexFormatRGBA32, rowWidth, rows, rowWidth * 4, destination),
              ImageReference(source.format, rowWidth, rows, source.rowBytes, source.data), 0);
    return true;
}
