/*
 * Keeps the sampler state, device texture id and user list that textures share, along with the
 * global quality settings. A setter that changes a value hands the whole sampler state to the
 * device and the mip bias to the users. Changing the anisotropy mode reapplies the sampler state
 * of the live textures, while changing the master limit can release and rebuild their GPU copies.
 * A static map leads from device ids back to textures, and an id leaves it before the device gets
 * the id back.
 */
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <map>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/Settings/PlayerSettings.h"

IMPLEMENT_OBJECT_SERIALIZE(Texture)

namespace
{
int s_MasterTextureLimit = 0;
int s_AnisoMode = 1;
int s_ForcedMinAniso = 9;
int s_ForcedMaxAniso = 16;
int s_UserMinAniso = 1;
int s_UserMaxAniso = 16;
std::map<TextureID, Texture*> s_TextureIds;
ReloadProceduralMaterialsFunction s_ReloadProcedural = nullptr;

// The live textures as instance ids (textures are class 27 and below).
dynamic_array<int32_t> LiveTextureIDs(bool sort)
{
    dynamic_array<int32_t> ids;
    FindObjectIDsOfClass(Texture::GetClassIDStatic(), &ids, sort);
    return ids;
}

Texture* ResolveTexture(int32_t id)
{
    Object* object = ObjectFromInstanceID(id);
    return CastToClass<Texture>(object);
}
} // namespace

int GLTextureSettings::EffectiveAniso() const
{
    // Level 0 and nearest filtering opt out even of a forced minimum. Otherwise, with limits 9 and
    // 16, level 4 becomes 9, level 12 stays 12 and level 20 becomes 16.
    if (m_Aniso == 0 || m_FilterMode == 0)
        return 1;
    if (m_Aniso < s_UserMinAniso)
        return s_UserMinAniso;
    return std::min(m_Aniso, s_UserMaxAniso);
}

void GLTextureSettings::Apply(TextureID id, int dimension, bool hasMipMap, int colorSpace) const
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->SetTextureParams(id, TextureDimension(dimension), m_FilterMode, m_WrapMode, EffectiveAniso(), hasMipMap,
                                 colorSpace);
}

bool HasNPOTSupport(bool mipmapped)
{
    // Level 0 supports no such sizes, 1 only textures without mips, and 2 both kinds.
    const int level = gGraphicsCaps.npotSupport;
    return mipmapped ? level == 2 : level > 0;
}

void SetReloadProceduralMaterialsFunction(ReloadProceduralMaterialsFunction function)
{
    s_ReloadProcedural = function;
}

Texture::Texture(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    // Without a device the id stays 0, which UnloadRuntimeData takes to mean there is nothing to
    // free.
    if (GfxDevice* device = GetGfxDevicePtr())
        m_TexID = device->CreateTextureID();
}

Texture::~Texture()
{
    // The subclass part is already destroyed here, so only this class's version can run. If the
    // subclass has unloaded before, the id is 0 and the user list empty, and the call does nothing
    // more.
    Texture::UnloadRuntimeData();
}

bool Texture::UnloadRuntimeData()
{
    if (m_TexID)
    {
        UnregisterTextureID(m_TexID);
        if (GfxDevice* device = GetGfxDevicePtr())
            device->FreeTextureID(m_TexID);
        m_TexID = 0;
    }
    // Users are detached in place and the list is cleared afterwards; removing them one by one
    // would reorder the list during the loop.
    for (TextureUser* user : m_Users)
        user->SetUsedTexture(nullptr, -1);
    m_Users.clear();
    return true;
}

void Texture::CheckConsistency()
{
    // Pulls values into the known ranges: a filter mode of 5 becomes 2, and a wrap mode of -1
    // becomes 0.
    m_TextureSettings.m_FilterMode = std::min(std::max(m_TextureSettings.m_FilterMode, 0), 2);
    m_TextureSettings.m_WrapMode = std::min(std::max(m_TextureSettings.m_WrapMode, 0), 1);
}

void Texture::Reset()
{
    Super::Reset();
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
}

int Texture::GetActiveTextureColorSpace() const
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings && settings->GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
}

void Texture::ReapplySamplerSettings()
{
    m_TextureSettings.Apply(GetTextureID(), GetDimension(), HasMipChain(), GetActiveTextureColorSpace());
    // The mip bias is not among the parameters Apply gives the device, so it reaches the samplers
    // only through the users.
    NotifyMipBiasChanged();
}

void Texture::SetFilterMode(int mode)
{
    // An unchanged value skips the device call and the user notifications, as in the setters
    // below. The mode is stored as given; range limits are applied in CheckConsistency.
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ReapplySamplerSettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ReapplySamplerSettings();
}

void Texture::SetMipMapBias(float bias)
{
    if (m_TextureSettings.m_MipBias == bias)
        return;
    m_TextureSettings.m_MipBias = bias;
    ReapplySamplerSettings();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ReapplySamplerSettings();
}

void Texture::SetUsageMode(int mode)
{
    if (m_LightmapFormat == mode)
        return;
    m_LightmapFormat = mode;
    ReapplySamplerSettings();
}

void Texture::SetStoredColorSpace(int colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    ReapplySamplerSettings();
}

intptr_t Texture::GetNativeTexturePtr() const
{
    GfxDevice* device = GetGfxDevicePtr();
    return device ? device->GetNativeTexturePointer(m_TexID) : 0;
}

intptr_t Texture::GetNativeTextureID() const
{
    GfxDevice* device = GetGfxDevicePtr();
    return device ? device->GetNativeTextureID(m_TexID) : 0;
}

void Texture::AddUser(TextureUser* user)
{
    // The current size is the slot that the push below fills. A user must not be added twice,
    // because it is told only one index.
    user->SetUsedTexture(this, int(m_Users.size()));
    m_Users.push_back(user);
}

void Texture::RemoveUser(TextureUser* user, int index)
{
    // An index that is out of range or belongs to another user is ignored.
    if (index < 0 || size_t(index) >= m_Users.size() || m_Users[size_t(index)] != user)
        return;
    // Removing A from A, B, C moves C into slot 0, tells C its new index and drops the tail. When
    // the removed user is itself last, it is first given its index again, so the detaching call
    // has to come at the end.
    TextureUser* last = m_Users.back();
    m_Users[size_t(index)] = last;
    last->SetUsedTexture(this, index);
    m_Users.pop_back();
    user->SetUsedTexture(nullptr, -1);
}

void Texture::NotifyUVScaleChanged()
{
    for (TextureUser* user : m_Users)
        user->SetUVScale(m_UVScaleX, m_UVScaleY);
}

void Texture::NotifyMipBiasChanged()
{
    for (TextureUser* user : m_Users)
        user->SetMipBias(m_TextureSettings.m_MipBias);
}

void Texture::RegisterTextureID(TextureID id, Texture* texture)
{
    s_TextureIds.insert(std::make_pair(id, texture));
}

void Texture::UnregisterTextureID(TextureID id)
{
    s_TextureIds.erase(id);
}

Texture* Texture::FindTextureByID(TextureID id)
{
    auto it = s_TextureIds.find(id);
    return it == s_TextureIds.end() ? nullptr : it->second;
}

int Texture::GetMasterTextureLimit()
{
    return s_MasterTextureLimit;
}

void Texture::SetMasterTextureLimit(int limit, bool reloadTextures)
{
    if (limit == s_MasterTextureLimit)
        return;
    s_MasterTextureLimit = limit;
    // Without a reload the new limit still counts for later uploads, since Texture2D::UploadPixels
    // reads it each time.
    if (!reloadTextures)
        return;
    dynamic_array<int32_t> ids = LiveTextureIDs(false);
    // Each id is resolved just before use, so a texture that disappears while another reloads is
    // skipped.
    for (int32_t id : ids)
        if (Texture* texture = ResolveTexture(id))
        {
            // Passing false lets a Texture2D marked unreloadable keep its GPU copy, which
            // EnsureGpuCopy could not bring back.
            texture->ReleaseGpuCopy(false);
            texture->EnsureGpuCopy();
        }
    if (s_ReloadProcedural)
        s_ReloadProcedural(true, true);
}

int Texture::GetAnisotropicFiltering()
{
    return s_AnisoMode;
}

void Texture::SetAnisotropicFilteringMode(int mode, bool force)
{
    if (mode == s_AnisoMode && !force)
        return;
    s_AnisoMode = mode;
    // Mode 2 raises low levels to the forced minimum, mode 0 holds everything at 1, and other
    // modes cap the level without raising it.
    if (mode == 2)
        SetAnisoLimits(s_ForcedMinAniso, s_ForcedMaxAniso);
    else if (mode == 0)
        SetAnisoLimits(1, 1);
    else
        SetAnisoLimits(1, s_ForcedMaxAniso);
    dynamic_array<Object*> textures;
    FindObjectsOfClass(Texture::GetClassIDStatic(), &textures, false);
    for (Object* object : textures)
        static_cast<Texture*>(object)->ReapplySamplerSettings();
}

void Texture::SetGlobalAnisotropicFilteringLimits(int minimum, int maximum)
{
    // A value of -1 selects the start value for that limit alone, so (4, -1) gives 4 and 16.
    if (minimum == -1)
        minimum = 9;
    if (maximum == -1)
        maximum = 16;
    if (minimum == s_ForcedMinAniso && maximum == s_ForcedMaxAniso)
        return;
    s_ForcedMinAniso = minimum;
    s_ForcedMaxAniso = maximum;
    // The mode itself has not changed, so force is needed to get past the early exit and apply the
    // new limits.
    SetAnisotropicFilteringMode(s_AnisoMode, true);
}

void Texture::SetAnisoLimits(int minimum, int maximum)
{
    // The checks below only report and leave the stored limits as they are. Textures pick the
    // limits up at their next Apply.
    s_UserMinAniso = minimum;
    s_UserMaxAniso = maximum;
    if (minimum <= 0)
        ErrorString("gUserMinAniso < 1");
    if (maximum >= 17)
        ErrorString("gUserMaxAniso > 16");
}

void Texture::GetAnisoLimits(int& minimum, int& maximum)
{
    minimum = s_UserMinAniso;
    maximum = s_UserMaxAniso;
}

void Texture::ReloadAll(bool unload, bool load, bool force)
{
    dynamic_array<int32_t> ids = LiveTextureIDs(true);
    for (int32_t id : ids)
        if (Texture* texture = ResolveTexture(id))
        {
            // The two steps are independent: unloading alone leaves the textures without GPU
            // copies until a later call with load set.
            if (unload)
                texture->ReleaseGpuCopy(force);
            if (load)
                texture->EnsureGpuCopy();
        }
    if (s_ReloadProcedural)
        s_ReloadProcedural(unload, load);
}

void Texture::ResetGlobalSettings()
{
    // Live textures are not reapplied, and the id map and the procedural hook stay as they are.
    s_MasterTextureLimit = 0;
    s_AnisoMode = 1;
    s_ForcedMinAniso = 9;
    s_ForcedMaxAniso = 16;
    s_UserMinAniso = 1;
    s_UserMaxAniso = 16;
}
