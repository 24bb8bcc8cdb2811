/*
 * Holds a scene's lightmap references together with a flat array of their GPU texture ids, three
 * per lightmap. The references are the source and the ids are derived from them, so loading,
 * replacing and appending each end in a rebuild of the array. Light probes are kept apart as an
 * instance id that is looked up on request.
 */
#include "Runtime/Textures/LightmapSettings.h"

#include <algorithm>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

IMPLEMENT_OBJECT_SERIALIZE(LightmapSettings)
IMPLEMENT_OBJECT_SERIALIZE(LightProbeGroup)

LightmapSettings::LightmapSettings(MemLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

LightmapSettings::~LightmapSettings() {}

void LightmapSettings::PostLoad(int mode)
{
    // The ids are not serialized, so they are built here from the references just loaded.
    Super::PostLoad(mode);
    RebuildTextureIDs();
}

void LightmapSettings::RebuildTextureIDs()
{
    // Filling with 0 first leaves that value for references that do not resolve. Two lightmaps
    // give 6 entries, and the indirect map of index 1 lands at 1 * 3 + 1 = 4. GetLightmapCount
    // divides by the same 3.
    m_TextureIDs.assign(m_Lightmaps.size() * 3, 0);
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        const PPtr<Texture2D>* references[3] = {&m_Lightmaps[i].m_Lightmap, &m_Lightmaps[i].m_IndirectLightmap,
                                                &m_Lightmaps[i].m_ThirdLightmap};
        for (int k = 0; k < 3; ++k)
            if (Texture2D* texture = references[k]->Dereference())
                m_TextureIDs[i * 3 + k] = int32_t(texture->GetTextureID());
    }
}

void LightmapSettings::SetLightmaps(const std::vector<LightmapData>& lightmaps)
{
    m_Lightmaps = lightmaps;
    // Must follow the assignment, since the count and id getters read the derived array and not
    // the list.
    RebuildTextureIDs();
}

void LightmapSettings::AppendLightmaps(const std::vector<LightmapData>& lightmaps)
{
    const int existing = int(m_Lightmaps.size());
    const int added = int(lightmaps.size());
    int count = added;
    if (existing + added > kMaxLightmaps)
    {
        // With 250 lightmaps present and 10 offered, 4 are taken. The lower bound of 0 covers a
        // list already longer than the limit, where the difference is negative.
        count = std::max(kMaxLightmaps - existing, 0);
        ErrorStringObject(FormatString("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. "
                                       "Appending only %i lightmaps. Objects that use lightmaps past that limit won't "
                                       "get proper lightmaps.",
                                       added, kMaxLightmaps, count)
                              .c_str(),
                          GetInstanceID());
    }
    // The list is unchanged here, so the ids still match it.
    if (count <= 0)
        return;
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.begin() + count);
    RebuildTextureIDs();
}

Object* LightmapSettings::GetLightProbes() const
{
    return m_LightProbes.m_InstanceID ? ObjectFromInstanceID(m_LightProbes.m_InstanceID) : nullptr;
}

void LightmapSettings::SetLightProbes(Object* probes)
{
    // Id 0 stands for no probes, and GetLightProbes tests for it before any lookup.
    m_LightProbes.m_InstanceID = probes ? probes->GetInstanceID() : 0;
}

LightmapSettings* GetLightmapSettings()
{
    return static_cast<LightmapSettings*>(GetGameManagerOrNull(kLightmapSettings));
}
