/*
 * Lends render textures that match a request exactly and takes them back for reuse. Get moves an
 * id from the free list to the taken set or creates a texture, Release moves it back stamped with
 * the current frame, and CollectUnused advances that frame and deletes entries left free too long.
 * The pool stores instance ids and looks the object up when it needs it, so a texture destroyed
 * elsewhere fails the lookup instead of leaving a stale pointer.
 */
#include "Runtime/Textures/TempRenderTexturePool.h"

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"

namespace
{
TempRenderTexturePool* s_Pool = nullptr;
CurrentCameraPixelSizeFunction s_CameraSize = nullptr;
TemporariesDestroyedFunction s_TemporariesDestroyed = nullptr;

RenderTexture* FindRenderTexture(int32_t id)
{
    return CastToClass<RenderTexture>(FindObjectLocked(id));
}
} // namespace

TempRenderTexturePool* GetTempRenderTexturePool()
{
    return s_Pool;
}

void CreateTempRenderTexturePool()
{
    if (!s_Pool)
        s_Pool = new TempRenderTexturePool();
}

void DestroyTempRenderTexturePool()
{
    delete s_Pool;
    s_Pool = nullptr;
}

void SetCurrentCameraPixelSizeFunction(CurrentCameraPixelSizeFunction function)
{
    s_CameraSize = function;
}

// Frees only the bookkeeping; the textures themselves are deleted by DestroyAll, which has to run
// first.
TempRenderTexturePool::~TempRenderTexturePool() {}

RenderTexture* TempRenderTexturePool::Get(int width, int height, int depthFormat, int colorFormat, uint32_t flags,
                                          int readWrite, int antiAliasing)
{
    GfxDevice* device = GetGfxDevicePtr();
    const int defaultFormat = device ? device->GetDefaultRTFormat() : kRTFormatARGB32;
    const int defaultHDR = device ? device->GetDefaultHDRRTFormat() : kRTFormatARGBHalf;
    if (colorFormat == kRTFormatDefault)
        colorFormat = defaultFormat;
    if (colorFormat == kRTFormatDefaultHDR)
        colorFormat = defaultHDR;
    PlayerSettings* settings = GetPlayerSettingsPtr();
    const bool linear = settings && settings->GetActiveColorSpace() == 1;
    // A readWrite of 2 asks for sRGB outright and 0 follows the player's colour space, so 0 with
    // linear rendering gives true and 1 gives false. The default HDR format is never sRGB.
    const bool srgb = (readWrite == 2 || (readWrite == 0 && linear)) && colorFormat != defaultHDR;
    const bool cube = (flags & kCubeMap) != 0;
    // One bad dimension is enough to hand both to the camera hook. Cube maps cannot take a camera
    // size, so they fail here.
    if (width < 1 || height < 1)
    {
        if (cube || !s_CameraSize || !s_CameraSize(&width, &height))
            return nullptr;
    }
    if (cube && (!IsPositivePowerOfTwo(width) || width != height))
        return nullptr;
    // Leaves 1, 2, 4 and 8 samples.
    if (antiAliasing < 1 || antiAliasing > 8 || !IsPositivePowerOfTwo(antiAliasing))
        return nullptr;
    const int dimension = cube ? kTexDimCUBE : kTexDim2D;
    const bool shadowCompare = (flags & kShadowCompareDepth) != 0;

    for (auto it = m_Free.begin(); it != m_Free.end(); ++it)
    {
        RenderTexture* texture = FindRenderTexture(it->instanceID);
        // An id that no longer resolves is passed over here and stays listed until CollectUnused
        // ages it out.
        if (!texture || texture->GetDepthFormat() != depthFormat || texture->GetColorFormat() != colorFormat ||
            texture->GetDimension() != dimension || texture->GetSRGBReadWrite() != srgb ||
            texture->GetAntiAliasing() != antiAliasing || texture->GetShadowCompareDepth() != shadowCompare ||
            texture->GetPixelWidth() != width || texture->GetPixelHeight() != height)
            continue;
        // The id is read from the list node, so this has to come before the erase that frees the
        // node.
        m_Taken.insert(it->instanceID);
        m_Free.erase(it);
        // The last borrower may have changed the sampler state, so it goes back to the defaults
        // with clamping before the texture is lent again.
        texture->GetSettings().Reset();
        texture->GetSettings().m_WrapMode = 1;
        texture->ReapplySamplerSettings();
        const bool fromScript = (flags & kFromScript) != 0;
        texture->SetDiscardOnReuse(fromScript);
        if (fromScript && texture->IsCreated())
            texture->DiscardContents(true, true);
        return texture;
    }

    RenderTexture* texture = static_cast<RenderTexture*>(
        CreateObjectFromClassID(RenderTexture::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
    if (!texture)
        return nullptr;
    ++m_CreatedCount;
    texture->Reset();
    texture->SetHideFlags(4);
    texture->SetName(FormatString("TempBuffer %d", m_CreatedCount).c_str());
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetDimension(dimension);
    texture->SetSRGBReadWrite(srgb);
    texture->SetAntiAliasing(antiAliasing);
    texture->SetShadowCompareDepth(shadowCompare);
    texture->PostLoad(4);
    m_Taken.insert(texture->GetInstanceID());
    return texture;
}

void TempRenderTexturePool::Release(RenderTexture* texture)
{
    if (!texture)
        return;
    const int32_t id = texture->GetInstanceID();
    auto it = m_Taken.find(id);
    // A second Release of the same texture ends here, which keeps an id from entering the free
    // list twice.
    if (it == m_Taken.end())
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer", id);
        return;
    }
    m_Taken.erase(it);
    m_Free.push_back(FreeEntry{m_Frame, id});
}

void TempRenderTexturePool::CollectUnused(int maxAge)
{
    ++m_Frame;
    for (auto it = m_Free.begin(); it != m_Free.end();)
    {
        // With maxAge 2, a texture released at frame 10 survives the calls that reach frames 11
        // and 12 and is deleted at 13, when its age is 3. A stamp ahead of the counter counts as
        // expired too.
        const int age = m_Frame - it->frame;
        if (age > maxAge || age < 0)
        {
            if (RenderTexture* texture = FindRenderTexture(it->instanceID))
                DeleteObject(texture);
            it = m_Free.erase(it);
        }
        else
            ++it;
    }
}

void TempRenderTexturePool::DestroyAll()
{
    // Textures still on loan are deleted as well, so borrowers must drop their pointers.
    for (int32_t id : m_Taken)
        if (RenderTexture* texture = FindRenderTexture(id))
            DeleteObject(texture);
    for (const FreeEntry& entry : m_Free)
        if (RenderTexture* texture = FindRenderTexture(entry.instanceID))
            DeleteObject(texture);
    m_Taken.clear();
    m_Free.clear();
    if (s_TemporariesDestroyed)
        s_TemporariesDestroyed();
}

void SetTemporariesDestroyedFunction(TemporariesDestroyedFunction function)
{
    s_TemporariesDestroyed = function;
}
