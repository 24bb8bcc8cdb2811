#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include <cstdint>

#include "Runtime/Core/TagManager/NamedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ImageReference;
// Whether a size or count (a texture dimension, a sample count) is a
// positive power of two.
inline bool IsPositivePowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

class Texture;

// A texture slot that samples a texture (a material property sheet's
// texture entry): the texture stores itself and the slot's index in its
// user list into it, and pushes UV scale and mip bias changes to it.
class TextureUser
{
public:
    virtual ~TextureUser() {}
    virtual void SetUsedTexture(Texture* texture, int index) = 0;
    virtual int GetUsedTextureIndex() const = 0;
    virtual void SetUVScale(float x, float y) = 0;
    virtual void SetMipBias(float bias) = 0;
};

// The sampler settings every texture carries.
struct GLTextureSettings
{
    int32_t m_FilterMode = 1; // 0 nearest, 1 bilinear, 2 trilinear
    int32_t m_Aniso = 1;
    float m_MipBias = 0.0f;
    int32_t m_WrapMode = 0; // 0 repeat, 1 clamp to edge

    static const char* GetTypeString() { return "GLTextureSettings"; }
    void Reset() { *this = GLTextureSettings(); }
    // Hands the settings to the device for one texture id; the anisotropy
    // is bounded by the effective global limits.
    void Apply(TextureID id, int dimension, bool hasMipMap, int colorSpace) const;
    int EffectiveAniso() const;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }
};

// The abstract base of every sampled image: sampler settings, the GPU
// texture id, texel size and UV scale, the users that sample it, and the
// global texture quality settings.
class Texture : public NamedObject
{
    DECLARE_OBJECT_CLASS(Texture, NamedObject, 27, "Texture", true)
public:
    Texture(MemLabel label, ObjectCreationMode mode);
    ~Texture() override;

    // The subclasses answer these; the class itself is abstract in the
    // registry (no factory), so the defaults are never reached by a live
    // object.
    virtual int GetDimension() const { return kTexDimNone; }
    virtual bool CopyImageOut(const ImageReference&, int) const { return false; }
    virtual TextureID GetGpuTextureID() const { return m_TexID; }
    virtual int GetPixelWidth() const { return 0; }
    virtual int GetPixelHeight() const { return 0; }
    virtual int GetGLWidth() const { return GetPixelWidth(); }
    virtual int GetGLHeight() const { return GetPixelHeight(); }
    virtual bool HasMipChain() const { return false; }
    virtual int GetMipCount() const { return 1; }
    virtual void ReapplySamplerSettings();
    virtual void ReleaseGpuCopy(bool) {}
    virtual void EnsureGpuCopy() {}

    bool UnloadRuntimeData() override;
    void CheckConsistency() override;
    void Reset() override;
    bool SkipReferenceWalk() const override { return true; }

    TextureID GetTextureID() const { return m_TexID; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    void SetFilterMode(int mode);
    void SetAnisoLevel(int level);
    void SetMipMapBias(float bias);
    void SetWrapMode(int mode);
    void SetUsageMode(int mode);
    int GetUsageMode() const { return m_LightmapFormat; }
    void SetStoredColorSpace(int colorSpace);
    void SetStoredColorSpaceNoApply(int colorSpace) { m_ColorSpace = colorSpace; }
    int GetStoredColorSpace() const { return m_ColorSpace; }
    // m_ColorSpace when the player renders in linear space, else 0.
    int GetActiveTextureColorSpace() const;

    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }
    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    void SetUVScale(float x, float y)
    {
        m_UVScaleX = x;
        m_UVScaleY = y;
    }

    intptr_t GetNativeTexturePtr() const;
    intptr_t GetNativeTextureID() const;

    // The users: a flat list with swap-removal by the user's stored index.
    void AddUser(TextureUser* user);
    void RemoveUser(TextureUser* user, int index);
    size_t GetUserCount() const { return m_Users.size(); }
    TextureUser* GetUser(size_t index) const { return m_Users[index]; }
    void NotifyUVScaleChanged();
    void NotifyMipBiasChanged();

    // The map from GPU texture ids back to textures (unique keys; the first
    // registration of an id stays).
    static void RegisterTextureID(TextureID id, Texture* texture);
    static void UnregisterTextureID(TextureID id);
    static Texture* FindTextureByID(TextureID id);

    // Global quality settings.
    static int GetMasterTextureLimit();
    static void SetMasterTextureLimit(int limit, bool reloadTextures);
    static int GetAnisotropicFiltering();
    static void SetAnisotropicFilteringMode(int mode, bool force);
    static void SetGlobalAnisotropicFilteringLimits(int minimum, int maximum);
    static void SetAnisoLimits(int minimum, int maximum);
    static void GetAnisoLimits(int& minimum, int& maximum);
    static void ReloadAll(bool unload, bool load, bool force);
    // Puts the module state back to its start values (tests, shutdown).
    static void ResetGlobalSettings();

    DECLARE_OBJECT_SERIALIZE()

protected:
    GLTextureSettings m_TextureSettings;
    TextureID m_TexID = 0;
    int32_t m_LightmapFormat = 0;
    int32_t m_ColorSpace = 0;
    float m_UVScaleX = 1.0f, m_UVScaleY = 1.0f;
    float m_TexelSizeX = 1.0f, m_TexelSizeY = 1.0f;
    dynamic_array<TextureUser*> m_Users;
};

// Non-power-of-two support of the device for a texture with or without a
// mip chain: mipmapped needs full support, otherwise restricted will do.
bool HasNPOTSupport(bool mipmapped);

// Hook through which the procedural-texture system takes part in texture
// reloads; none until that system starts.
typedef void (*ReloadProceduralMaterialsFunction)(bool unload, bool load);
void SetReloadProceduralMaterialsFunction(ReloadProceduralMaterialsFunction function);

template <class TransferFunction> void Texture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
