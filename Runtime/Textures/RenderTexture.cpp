/*
 * Manages render textures: the settings that describe one, the device surfaces built from them,
 * and the record of which texture is being drawn to. Setters change settings only while no
 * surfaces exist; Create then checks the settings, builds the colour, resolve and depth surfaces
 * and reapplies sampler state. SetActive creates a texture on demand through EnsureCreated and
 * hands its surfaces to SetActiveTargets, which resolves the outgoing multisampled texture, binds
 * the new targets and updates s_Active. Release undoes Create but keeps the settings, so a texture
 * can be built again later. The list of loaded textures lets ReleaseAll drop their surfaces when
 * render textures are switched off.
 */
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <list>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Textures/GlobalTextureProperties.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/TextureFormat.h"

IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)

namespace
{
// Every render texture that has run PostLoad, most recent first.
std::list<RenderTexture*> s_RenderTextures;
// Runtime switch, combined with the device capability in IsEnabled; both must be true before
// Create builds anything.
bool s_Enabled = true;
// The active render texture (null: the back buffer). The device keeps its
// active surfaces; which texture they belong to is recorded here.
RenderTexture* s_Active = nullptr;

// Without player settings the answer is false, so sRGB handling stays off.
bool IsLinearColorSpace()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings && settings->GetActiveColorSpace() == 1;
}

bool DeviceSupportsRTFormat(int format)
{
    // The range test must come before the lookup, because the format can come from loaded data and
    // is used as an array index.
    return format >= 0 && format < kRTFormatCount && gGraphicsCaps.supportsRenderTextureFormat[format];
}

// True when a depth or shadow map format can be sampled directly. Create then gives the texture's
// main id to the depth surface, and the memory estimate counts no colour storage.
bool DeviceSamplesDepthFormat(int format)
{
    return (format == kRTFormatDepth && gGraphicsCaps.supportsDepthTextures) ||
           (format == kRTFormatShadowMap && gGraphicsCaps.supportsShadowSamplers);
}
} // namespace

// Estimates the bytes of one sample per pixel; GetRuntimeMemorySize multiplies by the sample
// count. Sums are kept in 64 bits and capped at INT32_MAX, since large cube or volume sizes would
// overflow an int.
int CalculateRenderTextureMemorySize(int width, int height, int depthFormat, int colorFormat, int volumeDepth,
                                     int dimension, bool mipMap)
{
    int64_t colour = DeviceSamplesDepthFormat(colorFormat) ? 0 : GetBytesFromRenderTextureFormat(colorFormat);
    colour *= int64_t(width) * height;
    if (dimension == kTexDimCUBE)
        colour *= 6;
    else if (dimension == kTexDim3D)
        colour *= volumeDepth;
    // A full mip chain adds 1/4 + 1/16 + ... of the base level, which approaches one third. At 256
    // by 256 with 4 bytes per pixel, 262144 bytes grow by 87381 to 349525.
    if (mipMap && gGraphicsCaps.supportsRenderTextureMipmaps)
        colour += colour / 3;
    const int64_t total = colour + int64_t(width) * height * GetBytesFromDepthFormat(depthFormat);
    return int(std::min<int64_t>(total, INT32_MAX));
}

RenderTexture::RenderTexture(MemLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
    m_TextureSettings.m_WrapMode = 1;
    // The second id is reserved up front so that Create can attach a depth texture to it. It is
    // obtained only if a device exists at construction.
    if (GfxDevice* device = GetGfxDevicePtr())
        m_SecondaryTexID = device->CreateTextureID();
}

RenderTexture::~RenderTexture()
{
    // Surfaces go first because the depth surface may be attached to the secondary id that is
    // freed below. Release also clears s_Active, so it does not keep pointing at a destroyed
    // texture.
    Release();
    // ReleaseAll walks this list and calls each entry, so a destroyed texture must not stay in it.
    // The flag spares the linear search for textures that never ran PostLoad.
    if (m_Listed)
        s_RenderTextures.remove(this);
    if (m_SecondaryTexID)
    {
        UnregisterTextureID(m_SecondaryTexID);
        if (GfxDevice* device = GetGfxDevicePtr())
            device->FreeTextureID(m_SecondaryTexID);
        m_SecondaryTexID = 0;
    }
}

// Works from the settings rather than the surfaces, so it gives a figure before Create too. With
// 262144 bytes per sample and 4 samples the result is 1048576.
size_t RenderTexture::GetRuntimeMemorySize() const
{
    return size_t(CalculateRenderTextureMemorySize(m_Width, m_Height, m_DepthFormat, m_ColorFormat, m_VolumeDepth,
                                                   m_Dimension, m_MipMap)) *
           size_t(std::max(m_AntiAliasing, 1));
}

// Returns true when the change may go ahead, and logs the message otherwise. Setters that first
// compare old and new values stay silent when a created texture is given the value it already has;
// the width, height and format setters report an error even then.
bool RenderTexture::CheckNotCreated(const char* message)
{
    if (!IsCreated())
        return true;
    ErrorStringObject(message, GetInstanceID());
    return false;
}

void RenderTexture::SetWidth(int width)
{
    if (CheckNotCreated("Resizing of render texture that is loaded not supported!"))
    {
        m_Width = width;
        UpdateTexelSize();
    }
}

void RenderTexture::SetHeight(int height)
{
    if (CheckNotCreated("Resizing of render texture that is loaded not supported!"))
    {
        m_Height = height;
        UpdateTexelSize();
    }
}

void RenderTexture::SetDimension(int dimension)
{
    if (dimension != m_Dimension &&
        CheckNotCreated("Setting dimension of already created render texture is not supported!"))
        m_Dimension = dimension;
}

void RenderTexture::SetVolumeDepth(int depth)
{
    if (depth != m_VolumeDepth &&
        CheckNotCreated("Setting volume depth of already created render texture is not supported!"))
        m_VolumeDepth = depth;
}

void RenderTexture::SetAntiAliasing(int samples)
{
    // Rejected values leave the old count in place: 3 fails the power-of-two test and 16 the range
    // test.
    if (samples < 1 || samples > 8 || !IsPositivePowerOfTwo(samples))
    {
        ErrorStringObject("Invalid antiAliasing value (must be 1, 2, 4 or 8)", GetInstanceID());
        return;
    }
    if (samples != m_AntiAliasing &&
        CheckNotCreated("Setting anti-aliasing of already created render texture is not supported!"))
        m_AntiAliasing = samples;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    if (mipMap == m_MipMap || !CheckNotCreated("Setting mipmap mode of render texture that is loaded not supported!"))
        return;
    // A request the device cannot honour is turned off without a message. The dimension is read at
    // this moment, so it should be set first; Create tests it again and builds mips only for 2D
    // textures.
    mipMap = mipMap && gGraphicsCaps.supportsRenderTextureMipmaps;
    // The OpenGL ES device mips neither volume nor cube targets.
    if (m_Dimension == kTexDim3D || m_Dimension == kTexDimCUBE)
        mipMap = false;
    m_MipMap = mipMap;
}

void RenderTexture::SetGenerateMips(bool generate)
{
    if (generate == m_GenerateMips ||
        !CheckNotCreated("Can't change mipmap generation of already created RenderTexture"))
        return;
    // A mipmapped texture with a depth buffer must generate its mips automatically, so a request
    // for manual generation is overridden with a warning. The test uses the current mip and depth
    // settings, so it has an effect only if those were set earlier.
    if (m_MipMap && m_DepthFormat != 0 && !generate)
    {
        WarningStringObject("Mipmapped RenderTextures with manual mip generation can't have depth buffer",
                            GetInstanceID());
        generate = true;
    }
    m_GenerateMips = generate;
}

void RenderTexture::SetSRGBReadWrite(bool srgb)
{
    if (!CheckNotCreated("Changing srgb mode of render texture that is loaded not supported!"))
        return;
    GfxDevice* device = GetGfxDevicePtr();
    const int hdr = device ? device->GetDefaultHDRRTFormat() : kRTFormatARGBHalf;
    // The flag sticks only in linear colour space and for formats other than the device's default
    // HDR one. Since m_ColorFormat is read here, the colour format has to be set before this call.
    m_SRGB = srgb && IsLinearColorSpace() && m_ColorFormat != hdr;
}

void RenderTexture::SetEnableRandomWrite(bool randomWrite)
{
    if (randomWrite != m_RandomWrite &&
        CheckNotCreated("Can't change random write mode of already created render texture!"))
        m_RandomWrite = randomWrite;
}

void RenderTexture::SetDepthFormat(int depthFormat)
{
    if (CheckNotCreated("Setting depth of render texture that is loaded not supported!"))
        m_DepthFormat = depthFormat;
}

void RenderTexture::SetColorFormat(int format)
{
    if (!CheckNotCreated("Changing format of render texture that is loaded not supported!"))
        return;
    // The default placeholder is replaced at once by a concrete format, so the size, support and
    // depth checks elsewhere work on a real one.
    if (format == kRTFormatDefault)
    {
        GfxDevice* device = GetGfxDevicePtr();
        format = device ? device->GetDefaultRTFormat() : kRTFormatARGB32;
    }
    m_ColorFormat = format;
    if (IsDepthRTFormat(format))
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::UpdateTexelSize()
{
    SetUVScale(1.0f, 1.0f);
    NotifyUVScaleChanged();
    // The guard avoids dividing by zero; the previous texel size then stays. A 512 by 256 texture
    // gets 1/512 and 1/256.
    if (m_Width != 0 && m_Height != 0)
        SetTexelSize(1.0f / float(m_Width), 1.0f / float(m_Height));
}

void RenderTexture::CorrectVerticalTexelSize(bool)
{
    // The OpenGL ES device never draws render textures upside down.
}

bool RenderTexture::SetGlobalShaderProperty(const char* propertyName)
{
    return SetGlobalTextureProperty(propertyName, this);
}

void RenderTexture::ReapplySamplerSettings()
{
    // Anisotropy is forced off again on every call, because the settings may have changed since
    // the format was chosen.
    if (IsDepthRTFormat(m_ColorFormat) || m_DepthIsTexture)
        m_TextureSettings.m_Aniso = 0;
    const int colorSpace = GetActiveTextureColorSpace();
    m_TextureSettings.Apply(GetTextureID(), m_Dimension, m_MipMap, colorSpace);
    // The depth texture under the secondary id is a separate device texture, so it needs its own
    // copy of the sampler state. Create decides m_DepthIsTexture and must do so before calling
    // here.
    if (m_DepthIsTexture)
        m_TextureSettings.Apply(m_SecondaryTexID, m_Dimension, m_MipMap, colorSpace);
    NotifyMipBiasChanged();
}

// Brings loaded values into the ranges the rest of the class expects, then lists the texture.
// Nothing is created here; surfaces appear on the first Create or EnsureCreated.
void RenderTexture::PostLoad(int mode)
{
    Super::PostLoad(mode);
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    m_VolumeDepth = std::max(m_VolumeDepth, 1);
    m_AntiAliasing = std::min(std::max(m_AntiAliasing, 1), 8);
    if (IsDepthRTFormat(m_ColorFormat))
        m_MipMap = false;
    // Create refuses cube maps whose sides differ, so the width decides.
    if (m_Dimension == kTexDimCUBE)
        m_Height = m_Width;
    // OpenGL ES 2.0 without extensions restricts wrap modes for sizes that are not powers of two,
    // such as 300 by 256, so mode 0 is replaced for them.
    if ((!IsPositivePowerOfTwo(m_Width) || !IsPositivePowerOfTwo(m_Height)) && m_TextureSettings.m_WrapMode == 0)
        m_TextureSettings.m_WrapMode = 1;
    if (IsDepthRTFormat(m_ColorFormat))
        m_TextureSettings.m_WrapMode = 1;
    if (NeedsFilterSupportRTFormat(m_ColorFormat) && !gGraphicsCaps.supportsHalfFloatLinearFilter)
        m_TextureSettings.m_FilterMode = 0;
    // PostLoad can run more than once on the same object. Removing the old entry first keeps one
    // entry per texture and moves it to the front.
    if (m_Listed)
        s_RenderTextures.remove(this);
    s_RenderTextures.push_front(this);
    m_Listed = true;
    UpdateTexelSize();
}

// Validates the settings, picks which texture id each surface is attached to, and builds the
// surfaces. False means nothing was built, with an error logged except when render textures are
// disabled or there is no device.
bool RenderTexture::Create()
{
    if (!IsEnabled())
        return false;
    GfxDevice* device = GetGfxDevicePtr();
    if (!device)
        return false;
    // Old surfaces are dropped before validation, so a texture that fails a check below ends up
    // without any, even if it was created before.
    DestroySurfaces();
    const int id = GetInstanceID();
    if (m_Width < 1 || m_Height < 1)
    {
        ErrorStringObject("RenderTexture.Create failed: width & height must be larger than 0", id);
        return false;
    }
    if (m_Dimension == kTexDimCUBE && (!IsPositivePowerOfTwo(m_Width) || m_Width != m_Height))
    {
        ErrorStringObject("RenderTexture.Create failed: cube maps must be power of two and width must match height",
                          id);
        return false;
    }
    if (!device->IsRenderTargetSizeSupported(m_Width, m_Height, m_ColorFormat, m_DepthFormat))
    {
        if (!IsPositivePowerOfTwo(m_Width) || !IsPositivePowerOfTwo(m_Height))
        {
            ErrorStringObject("RenderTexture.Create failed: requested size is too large.", id);
            return false;
        }
        // The loop below never goes under 4 on a side, so a device limited to 3 or less could
        // never satisfy it.
        if (gGraphicsCaps.maxRenderTextureSize <= 3)
        {
            ErrorStringObject("RenderTexture.Create failed: maxRenderTextureSize is too small", id);
            return false;
        }
        do
        {
            // The stored size itself shrinks, so the texture keeps the smaller size afterwards.
            // Only power-of-two sizes get here and halving keeps them so: 4096 by 1024 becomes
            // 2048 by 512. The floor of 4 can change the aspect ratio, as 4096 by 4 becomes 2048
            // by 4.
            m_Width = std::max(m_Width / 2, 4);
            m_Height = std::max(m_Height / 2, 4);
        } while (!device->IsRenderTargetSizeSupported(m_Width, m_Height, m_ColorFormat, m_DepthFormat));
    }
    if (!DeviceSupportsRTFormat(m_ColorFormat))
    {
        ErrorStringObject("RenderTexture.Create failed: format unsupported.", id);
        return false;
    }
    const bool powerOfTwo = IsPositivePowerOfTwo(m_Width) && IsPositivePowerOfTwo(m_Height);
    if (!powerOfTwo && gGraphicsCaps.npotRenderTextureSupport == 0)
    {
        ErrorStringObject("RenderTexture.Create failed: non-power-of-two sizes not supported.", id);
        return false;
    }
    if (m_Dimension == kTexDimCUBE && (!gGraphicsCaps.supportsRenderToCubemap || IsDepthRTFormat(m_ColorFormat)))
    {
        ErrorStringObject("RenderTexture.Create failed: cubemap not supported.", id);
        return false;
    }
    if (m_Dimension == kTexDim3D)
    {
        // The OpenGL ES 2.0 device cannot render into volume textures.
        ErrorStringObject("RenderTexture.Create failed: volume texture not supported.", id);
        return false;
    }
    int samples = std::min(std::max(m_AntiAliasing, 1), 8);
    if (!gGraphicsCaps.supportsMultisample || m_Dimension != kTexDim2D)
        samples = 1;
    // Mips are decided in a local variable, so m_MipMap still holds what was requested.
    // Multisampled targets and sizes that are not powers of two get none.
    bool mips = m_MipMap && gGraphicsCaps.supportsRenderTextureMipmaps && m_Dimension == kTexDim2D;
    mips = mips && powerOfTwo && samples == 1;

    TextureID colorTex = 0, resolveTex = 0, depthTex = 0;
    // When the device cannot render multisampled straight into a texture, drawing goes to a
    // separate multisampled surface and is resolved into the texture later. With 4 samples, the
    // colour surface then has 4 samples and id 0, while the resolve surface has 1 sample and the
    // main id.
    const bool msaaSurface = samples >= 2 && !gGraphicsCaps.supportsMultisampledRenderToTexture;
    m_DepthIsTexture = false;
    if (DeviceSamplesDepthFormat(m_ColorFormat))
        depthTex = GetTextureID();
    else
    {
        if (msaaSurface)
            resolveTex = GetTextureID();
        else
            colorTex = GetTextureID();
        // A single-sampled 2D target exposes its depth buffer as a second texture, under the id
        // reserved in the constructor. In other cases depthTex stays 0 on this path.
        if (m_Dimension == kTexDim2D && m_DepthFormat != 0 && samples <= 1 && gGraphicsCaps.supportsDepthTextures)
        {
            depthTex = m_SecondaryTexID;
            m_DepthIsTexture = true;
        }
    }
    uint32_t flags = 0;
    if (mips)
        flags |= 2;
    if (m_SRGB)
        flags |= 4;
    if (m_RandomWrite)
        flags |= 0x10;
    if (m_GenerateMips)
        flags |= 0x80;
    // With a single sample, a colour id of 0 comes from the sampled depth path above, where the
    // colour surface has no texture behind it.
    if (colorTex == 0 && samples < 2)
        flags |= 0x40;
    const TextureDimension dim = TextureDimension(m_Dimension);
    m_ColorSurface =
        device->CreateColorSurface(colorTex, m_Width, m_Height, samples, m_VolumeDepth, dim, m_ColorFormat, flags);
    if (msaaSurface)
        m_ResolveSurface =
            device->CreateColorSurface(resolveTex, m_Width, m_Height, 1, m_VolumeDepth, dim, m_ColorFormat, flags);
    uint32_t depthFlags = m_ColorFormat == kRTFormatShadowMap ? 8u : 0u;
    if (m_ShadowCompareDepth)
        depthFlags |= 0x20;
    m_DepthSurface = device->CreateDepthSurface(depthTex, m_Width, m_Height, samples, dim, m_DepthFormat, depthFlags);
    // One surface of the two is enough to succeed; creation fails only when both are missing.
    if (!m_ColorSurface && !m_DepthSurface)
    {
        if (m_ResolveSurface)
            device->DestroySurface(m_ResolveSurface);
        ErrorStringObject("RenderTexture.Create failed", id);
        return false;
    }
    // The amount is remembered so that DestroySurfaces takes exactly the same number back out of
    // the frame statistics.
    m_MemorySize = int32_t(std::min<size_t>(GetRuntimeMemorySize(), INT32_MAX));
    device->GetFrameStats().AddRenderTextureBytes(m_MemorySize);
    if (m_DiscardOnReuse)
    {
        if (m_ColorSurface)
            device->SetSurfaceParams(m_ColorSurface, 2, -4);
        if (m_DepthSurface)
            device->SetSurfaceParams(m_DepthSurface, 2, -4);
    }
    SetStoredColorSpaceNoApply(m_SRGB ? 1 : 0);
    ReapplySamplerSettings();
    // The size may have been halved above, so the texel size is worked out again.
    UpdateTexelSize();
    return true;
}

void RenderTexture::DestroySurfaces()
{
    // The resolve surface is tested as well, so the call goes on if that is the only one left.
    // Otherwise repeated calls do nothing, which lets Create and Release call this freely.
    if (!IsCreated() && !m_ResolveSurface)
        return;
    GfxDevice* device = GetGfxDevicePtr();
    if (!device)
        return;
    device->GetFrameStats().AddRenderTextureBytes(-int64_t(m_MemorySize));
    m_MemorySize = 0;
    if (m_ColorSurface)
        device->DestroySurface(m_ColorSurface);
    if (m_ResolveSurface)
        device->DestroySurface(m_ResolveSurface);
    if (m_DepthSurface)
        device->DestroySurface(m_DepthSurface);
    m_ColorSurface = m_ResolveSurface = m_DepthSurface = nullptr;
}

void RenderTexture::Release()
{
    // Releasing the active texture is reported as an error but still carried out; the record is
    // cleared so later target switches do not try to resolve it.
    if (s_Active == this)
    {
        ErrorStringObject("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
        s_Active = nullptr;
    }
    DestroySurfaces();
}

void RenderTexture::DiscardContents(bool color, bool depth)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (!device)
        return;
    if (color)
    {
        // A multisampled texture holds colour in two surfaces, and both are discarded.
        if (m_ColorSurface)
            device->DiscardContents(m_ColorSurface);
        if (m_ResolveSurface)
            device->DiscardContents(m_ResolveSurface);
    }
    if (depth && m_DepthSurface)
        device->DiscardContents(m_DepthSurface);
}

void RenderTexture::MarkRestoreExpected()
{
    if (GfxDevice* device = GetGfxDevicePtr())
    {
        device->MarkSurfaceRestoreExpected(m_ColorSurface);
        device->MarkSurfaceRestoreExpected(m_DepthSurface);
        device->MarkSurfaceRestoreExpected(m_ResolveSurface);
    }
}

// Does nothing for textures without a resolve surface, which includes single-sampled ones and
// those the device multisamples directly.
void RenderTexture::ResolveAntiAliased()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device && m_ResolveSurface)
        device->ResolveColorSurface(m_ColorSurface, m_ResolveSurface);
}

void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (!device || !EnsureCreated(this))
        return;
    // With a resolve surface, the grab goes there, since that is the one attached to the texture's
    // id rather than the multisampled surface.
    RenderSurfaceHandle target = m_AntiAliasing > 1 && m_ResolveSurface ? m_ResolveSurface : m_ColorSurface;
    if (!target)
        return;
    if (x < 0)
    {
        // Adding the negative offset trims the part left of the origin: x = -10 with width 100
        // becomes x = 0 with width 90. The same is done for y and height.
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    device->GrabIntoRenderTexture(target, m_DepthSurface, x, y, std::min(m_Width, width), std::min(m_Height, height));
}

RenderTexture* RenderTexture::GetActive()
{
    return s_Active;
}

// Returns the texture only if it has surfaces, creating them when needed. Null comes back for a
// null argument, when render textures are disabled, or when Create fails; a failed texture is
// tried again on the next call.
RenderTexture* RenderTexture::EnsureCreated(RenderTexture* texture)
{
    if (!IsEnabled() || !texture)
        return nullptr;
    if (texture->IsCreated())
        return texture;
    texture->Create();
    return texture->IsCreated() ? texture : nullptr;
}

bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, int face, uint32_t flags)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (!device)
        return false;
    // A texture that cannot be created becomes null here, so drawing falls through to the back
    // buffer.
    texture = EnsureCreated(texture);
    RenderSurfaceHandle color, depth;
    if (texture)
    {
        color = texture->m_ColorSurface;
        depth = texture->m_DepthSurface;
        mipLevel = texture->HasMipChain() ? mipLevel : 0;
    }
    else
    {
        color = device->GetBackBufferColorSurface();
        depth = device->GetBackBufferDepthSurface();
        mipLevel = 0;
    }
    return SetActiveTargets(1, &color, depth, texture, mipLevel, face, flags);
}

// Binds the targets and records their owner. The colour array needs at least one entry, and its
// contents are overwritten with the back buffer when render textures are disabled. True means
// s_Active was updated; false means there was no device or the same texture surfaces were already
// bound.
bool RenderTexture::SetActiveTargets(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                     RenderTexture* texture, int mipLevel, int face, uint32_t flags)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (!device)
        return false;
    if (!IsEnabled())
    {
        std::fill(colors, colors + count, nullptr);
        colors[0] = device->GetBackBufferColorSurface();
        depth = device->GetBackBufferDepthSurface();
        texture = nullptr;
    }
    const bool toTexture = texture != nullptr && colors[0] != device->GetBackBufferColorSurface();
    // Without a texture the size counts as 1 by 1, which leaves just mip level 0 to choose.
    const int width = texture ? texture->m_Width : 1, height = texture ? texture->m_Height : 1;
    const int mipCount = CalculateMipMapCount3D(width, height, 1);
    const int mip = std::max(0, std::min(mipLevel, mipCount - 1));
    // The previous surfaces have to be read before the device call below replaces them.
    const RenderSurfaceHandle previousColor = device->GetActiveRenderColorSurface(0);
    const RenderSurfaceHandle previousDepth = device->GetActiveRenderDepthSurface();
    // The outgoing texture is resolved while s_Active still names it. Bit 2 of the flags value
    // forces this even if the colour surface stays the same.
    if ((colors[0] != previousColor || (flags & 2)) && s_Active && s_Active->m_AntiAliasing > 1)
        s_Active->ResolveAntiAliased();
    // Rearranges flag bits for the device: values 4 and 8 move down to 1 and 2, and value 2 moves
    // up to 8. Flags of 6 therefore become 1 | 8 = 9.
    const uint32_t deviceFlags = ((flags >> 2) & 3) | ((flags & 2) << 2);
    device->SetRenderTargetsWithFlags(count, colors, depth, mip, face, deviceFlags);
    // Binding the same texture surfaces again leaves the viewport and s_Active alone. The back
    // buffer does not take this exit, so s_Active is still updated for it.
    if (colors[0] == previousColor && depth == previousDepth && toTexture)
        return false;
    s_Active = texture;
    // The viewport covers the chosen mip level unless flag 1 asks to keep the current one: a 256
    // by 64 texture at mip 2 gets 64 by 16.
    if (!(flags & 1) && toTexture)
        device->SetViewport(0, 0, width >> mip, height >> mip);
    device->SetRenderingToTexture(false);
    return true;
}

void RenderTexture::ApplySRGBWrite(const RenderTexture* texture)
{
    // A null texture means the back buffer, which gets sRGB writes whenever the colour space is
    // linear; a texture also needs its own m_SRGB flag.
    if (GfxDevice* device = GetGfxDevicePtr())
        device->SetSRGBWrite(IsLinearColorSpace() && (!texture || texture->m_SRGB));
}

bool RenderTexture::IsEnabled()
{
    return gGraphicsCaps.supportsRenderTextures && s_Enabled;
}

void RenderTexture::ReleaseAll()
{
    // Switching to the back buffer first clears s_Active, so Release does not report an active
    // texture. Release leaves the list itself unchanged, which keeps the loop below valid.
    SetActive(nullptr, 0, -1, 0);
    for (RenderTexture* texture : s_RenderTextures)
        texture->Release();
}

// Disabling frees the surfaces of the listed textures. Enabling builds nothing by itself; each
// texture is created again when EnsureCreated or Create next runs for it.
void RenderTexture::SetEnabled(bool enabled)
{
    if (!enabled)
        ReleaseAll();
    s_Enabled = enabled;
}

bool RenderTexture::SupportsStencil(const RenderTexture* texture)
{
    // The back buffer has a 24-bit depth buffer with stencil.
    const int depthFormat = texture ? texture->m_DepthFormat : 2;
    // Depth format 2 is the one treated as carrying stencil, and the device must also support
    // packed depth and stencil.
    return gGraphicsCaps.supportsPackedDepthStencil && depthFormat == 2;
}
