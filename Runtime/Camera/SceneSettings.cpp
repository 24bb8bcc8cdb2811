/*
 * Keeps the level's baked occlusion data and tells the scene when to take it up again. Loading
 * turns the serialized bytes into m_OcclusionData and the two reference arrays into plain id
 * lists; bytes that cannot be used leave the pointer null. Before old data is freed, DropFromScene
 * checks whether the scene is using it, and once new data is in place the scene is marked stale.
 */
#include "Runtime/Camera/SceneSettings.h"

#include "Runtime/Camera/Scene.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"

IMPLEMENT_OBJECT_SERIALIZE(SceneSettings)

SceneSettings::SceneSettings(MemLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode)
{
}

SceneSettings::~SceneSettings()
{
    // Must come before the free: DropFromScene compares this pointer with the scene's.
    DropFromScene();
    OcclusionFreeData(m_OcclusionData);
}

void SceneSettings::InitializeClass()
{
    InitializeScene();
}

void SceneSettings::CleanupClass()
{
    CleanupScene();
}

void SceneSettings::DropFromScene()
{
    Scene* scene = GetScenePtr();
    if (scene && m_OcclusionData && scene->GetOcclusionData() == m_OcclusionData)
        scene->MarkOcclusionDataStale();
}

void SceneSettings::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Unconditional, unlike DropFromScene: when this object had no data before the load, that call
    // found nothing to report.
    if (Scene* scene = GetScenePtr())
        scene->MarkOcclusionDataStale();
}

void SceneSettings::LoadOcclusionData()
{
    DropFromScene();
    OcclusionFreeData(m_OcclusionData);
    m_OcclusionData = nullptr;
    // The ids are rebuilt even when there are no bytes or the data is refused, so they match the
    // serialized arrays.
    m_ObjectIDs.clear();
    for (const RendererReference& r : m_PVSObjectsArray)
        m_ObjectIDs.push_back(r.m_InstanceID);
    m_PortalIDs.clear();
    for (const OcclusionPortalReference& p : m_PVSPortalsArray)
        m_PortalIDs.push_back(p.m_InstanceID);
    if (m_PVSData.empty())
        return;
    m_OcclusionData = OcclusionLoadData(m_PVSData.data(), m_PVSData.size());
    if (!m_OcclusionData)
    {
        ErrorStringObject("The baked occlusion data could not be read; occlusion culling is off", GetInstanceID());
        return;
    }
    if (OcclusionIsOutdated(m_OcclusionData))
    {
        WarningStringObject("Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion "
                            "culling data.",
                            GetInstanceID());
        // Only the loaded form is dropped; m_PVSData keeps the bytes, so saving writes them back
        // unchanged.
        OcclusionFreeData(m_OcclusionData);
        m_OcclusionData = nullptr;
    }
}

void SceneSettings::SetOcclusionBytes(const std::vector<uint8_t>& bytes)
{
    m_PVSData = bytes;
    LoadOcclusionData();
    if (Scene* scene = GetScenePtr())
        scene->MarkOcclusionDataStale();
}

void SceneSettings::SetPVSObjects(const std::vector<int32_t>& ids)
{
    // Array and id list are both set, in the same order and with duplicates kept, so a later
    // LoadOcclusionData derives the same ids.
    m_PVSObjectsArray.clear();
    for (int32_t id : ids)
        m_PVSObjectsArray.push_back(RendererReference{id});
    m_ObjectIDs = ids;
}

void SceneSettings::SetPVSPortals(const std::vector<int32_t>& ids)
{
    m_PVSPortalsArray.clear();
    for (int32_t id : ids)
        m_PVSPortalsArray.push_back(OcclusionPortalReference{id});
    m_PortalIDs = ids;
}

SceneSettings* GetSceneSettingsPtr()
{
    return CastToClass<SceneSettings>(GetGameManagerOrNull(kSceneSettings));
}
