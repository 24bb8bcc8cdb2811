/*
 * Pairs the description of a render target (size, formats, sample count, flags) with the handles
 * of the device surfaces that stand for it. The description has defaults and part of it goes
 * through Transfer; the handles start null and are not transferred, so reading an object back
 * fills in a description and no surface. IsCreated and OwnsSurface answer from the handles alone.
 */
#pragma once

#include <cstdint>

#include "Runtime/Textures/Texture.h"

// A texture the GPU draws into: up to three device surfaces (colour,
// anti-aliasing resolve, depth), created on first use.
class RenderTexture : public Texture
{
    DECLARE_OBJECT_CLASS(RenderTexture, Texture, 84, "RenderTexture", false)
public:
    RenderTexture(MemLabel label, ObjectCreationMode mode);
    ~RenderTexture() override;

    int GetDimension() const override { return m_Dimension; }
    // Refuses whatever the arguments and leaves the image reference unwritten, so a caller must
    // check the result before using the image.
    bool CopyImageOut(const ImageReference&, int) const override { return false; }
    int GetPixelWidth() const override { return m_Width; }
    int GetPixelHeight() const override { return m_Height; }
    bool HasMipChain() const override { return m_MipMap; }
    // Stays at one level even when m_MipMap is set and HasMipChain returns true; don't infer one
    // answer from the other.
    int GetMipCount() const override { return 1; }
    void ReapplySamplerSettings() override;
    // This and EnsureGpuCopy do nothing, so calls made through the base class leave the three
    // surfaces alone.
    void ReleaseGpuCopy(bool) override {}
    void EnsureGpuCopy() override {}
    void PostLoad(int mode) override;
    size_t GetRuntimeMemorySize() const override;

    // Either handle is enough: a target with a depth surface and no colour counts as created. The
    // resolve surface is not consulted.
    bool IsCreated() const { return m_ColorSurface || m_DepthSurface; }
    bool Create();
    void Release();
    void DestroySurfaces();
    void DiscardContents(bool color, bool depth);
    void MarkRestoreExpected();
    void ResolveAntiAliased();
    void GrabPixels(int x, int y, int width, int height);
    void UpdateTexelSize();
    void CorrectVerticalTexelSize(bool upsideDown);
    // Binds this texture to a texture property of the global property sheet
    // (identity placement); false when no shader system is installed.
    bool SetGlobalShaderProperty(const char* propertyName);

    void SetWidth(int width);
    void SetHeight(int height);
    void SetDimension(int dimension);
    void SetVolumeDepth(int depth);
    void SetAntiAliasing(int samples);
    void SetMipMap(bool mipMap);
    void SetGenerateMips(bool generate);
    void SetSRGBReadWrite(bool srgb);
    void SetEnableRandomWrite(bool randomWrite);
    void SetDepthFormat(int depthFormat);
    void SetColorFormat(int format);
    void SetDiscardOnReuse(bool discard) { m_DiscardOnReuse = discard; }
    void SetShadowCompareDepth(bool compare) { m_ShadowCompareDepth = compare; }

    int GetAntiAliasing() const { return m_AntiAliasing; }
    int GetVolumeDepth() const { return m_VolumeDepth; }
    int GetColorFormat() const { return m_ColorFormat; }
    int GetDepthFormat() const { return m_DepthFormat; }
    bool GetGenerateMips() const { return m_GenerateMips; }
    bool GetSRGBReadWrite() const { return m_SRGB; }
    bool GetEnableRandomWrite() const { return m_RandomWrite; }
    // Set on render textures that a script made rather than a loaded file.
    bool IsCreatedFromScript() const { return m_CreatedFromScript; }
    void SetCreatedFromScript(bool fromScript) { m_CreatedFromScript = fromScript; }
    bool GetShadowCompareDepth() const { return m_ShadowCompareDepth; }
    bool GetDiscardOnReuse() const { return m_DiscardOnReuse; }
    bool IsDepthTexture() const { return m_DepthIsTexture; }
    TextureID GetSecondaryTextureID() const { return m_SecondaryTexID; }
    RenderSurfaceHandle GetColorSurface() const { return m_ColorSurface; }
    RenderSurfaceHandle GetResolveSurface() const { return m_ResolveSurface; }
    RenderSurfaceHandle GetDepthSurface() const { return m_DepthSurface; }
    // The handle is one of this texture's own surfaces (a handle from a
    // script may be anything).
    bool OwnsSurface(RenderSurfaceHandle surface) const
    {
        // The null test is needed because a surface field may itself be null: without it, a null
        // handle would match such a field and be reported as owned.
        return surface && (surface == m_ColorSurface || surface == m_ResolveSurface || surface == m_DepthSurface);
    }

    // The active target and the global switch.
    static RenderTexture* GetActive();
    static bool SetActive(RenderTexture* texture, int mipLevel, int face, uint32_t flags);
    static bool SetActiveTargets(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                 RenderTexture* texture, int mipLevel, int face, uint32_t flags);
    static RenderTexture* EnsureCreated(RenderTexture* texture);
    static void ApplySRGBWrite(const RenderTexture* texture);
    static bool IsEnabled();
    static void SetEnabled(bool enabled);
    static void ReleaseAll();
    static bool SupportsStencil(const RenderTexture* texture);

    DECLARE_OBJECT_SERIALIZE()

private:
    bool CheckNotCreated(const char* message);

    // Volume depth, dimension and the random-write, discard and shadow-compare flags are absent
    // from Transfer. A new object read from a stream therefore keeps their defaults from here:
    // depth 1, kTexDim2D and the flags off.
    int32_t m_Width = 256;
    int32_t m_Height = 256;
    int32_t m_AntiAliasing = 1;
    int32_t m_VolumeDepth = 1;
    int32_t m_ColorFormat = 0;
    int32_t m_DepthFormat = 2;
    int32_t m_Dimension = kTexDim2D;
    bool m_MipMap = false;
    bool m_GenerateMips = true;
    bool m_SRGB = false;
    bool m_RandomWrite = false;
    bool m_DiscardOnReuse = false;
    bool m_ShadowCompareDepth = false;
    TextureID m_SecondaryTexID = 0;
    // Null marks a surface that does not exist. Code that gives up a surface must also null its
    // field, or IsCreated and OwnsSurface would go on answering for a dead handle.
    RenderSurfaceHandle m_ColorSurface = nullptr;
    RenderSurfaceHandle m_ResolveSurface = nullptr;
    RenderSurfaceHandle m_DepthSurface = nullptr;
    int32_t m_MemorySize = 0;
    bool m_Listed = false;
    bool m_DepthIsTexture = false;
    bool m_CreatedFromScript = false;
};

// Bytes of a render target's colour (and mips) and depth buffers.
int CalculateRenderTextureMemorySize(int width, int height, int depthFormat, int colorFormat, int volumeDepth,
                                     int dimension, bool mipMap);

// In a sequential stream the order of these calls is the layout, so changing it breaks stored
// data. Depth format goes before colour format, the reverse of the field declarations.
template <class TransferFunction> void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_GenerateMips, "m_GenerateMips");
    transfer.Transfer(m_SRGB, "m_SRGB");
    // Three bools come just before, so padding brings the settings back to an aligned position. A
    // bool added to that group belongs above this call.
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}
