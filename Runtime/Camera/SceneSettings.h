#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Occlusion/OcclusionCulling.h"
#include "Runtime/Camera/InstanceReference.h"
#include "Runtime/Core/BaseClasses/GameManager.h"

// The level manager that carries the baked occlusion data and the renderers
// and portals it names.
class SceneSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(SceneSettings, LevelGameManager, 29, "SceneSettings", false)
public:
    SceneSettings(MemLabel label, ObjectCreationMode mode);
    ~SceneSettings() override;

    static void InitializeClass();
    static void CleanupClass();

    void PostLoad(int mode) override;
    DECLARE_OBJECT_SERIALIZE()

    const OcclusionData* GetOcclusionData() const { return m_OcclusionData; }
    // Replaces the baked data (bytes as the data builder writes them); the
    // scene rebuilds its occlusion bookkeeping before the next camera.
    void SetOcclusionBytes(const std::vector<uint8_t>& bytes);
    const std::vector<int32_t>& GetPVSObjects() const { return m_ObjectIDs; }
    const std::vector<int32_t>& GetPVSPortals() const { return m_PortalIDs; }
    void SetPVSObjects(const std::vector<int32_t>& ids);
    void SetPVSPortals(const std::vector<int32_t>& ids);

private:
    void LoadOcclusionData();
    void DropFromScene();

    OcclusionData* m_OcclusionData = nullptr;
    std::vector<uint8_t> m_PVSData;
    std::vector<RendererReference> m_PVSObjectsArray;
    std::vector<OcclusionPortalReference> m_PVSPortalsArray;
    std::vector<int32_t> m_ObjectIDs;
    std::vector<int32_t> m_PortalIDs;
};

SceneSettings* GetSceneSettingsPtr();

template <class TransferFunction> void SceneSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PVSData, "m_PVSData");
    transfer.Align();
    transfer.Transfer(m_PVSObjectsArray, "m_PVSObjectsArray");
    transfer.Transfer(m_PVSPortalsArray, "m_PVSPortalsArray");
    if (transfer.IsReading())
        LoadOcclusionData();
}
