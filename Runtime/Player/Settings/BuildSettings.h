#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Serialize/SortedVectorMap.h"

// How the player was built: the levels in build order, the build-time
// switches, the engine version the data was made with and the serialisation
// hashes of the classes the data uses.
class BuildSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager, 141, "BuildSettings", false)
public:
    // Version of the stored layout.
    static int GetTypeTreeVersion() { return 2; }

    BuildSettings(MemLabel label, ObjectCreationMode mode);
    // Class set-up and clean-up: level loading's view of the level list.
    static void InitializeClass();
    static void CleanupClass();

    // After load: level file names and the numeric version.
    void PostLoad(int mode) override;
    DECLARE_OBJECT_SERIALIZE()

    EngineString GetLevelFileName(int index) const;
    EngineString GetLevelName(int index) const;
    int GetLevelIndexByName(const char* name) const;
    uint32_t GetRuntimeClassHash(int classID) const;
    int GetLevelCount() const { return int(levels.size()); }
    uint32_t GetNumericVersion() const { return m_IntVersion; }

    std::vector<EngineString> levels;
    bool hasRenderTexture = true;
    bool isPrototypingBuild = false;
    bool isEducationalBuild = false;
    bool isEmbedded = false;
    bool hasShadows = true;
    bool hasSoftShadows = true;
    bool hasLocalLightShadows = true;
    bool hasAdvancedVersion = false;
    bool enableDynamicBatching = true;
    bool isDebugBuild = true;
    bool usesOnMouseEvents = true;
    EngineString m_Version;
    // Class id -> serialisation hash, sorted by class id.
    SortedVectorMap<int32_t, uint32_t> runtimeClassHashes;

private:
    std::vector<EngineString> m_LevelFileNames;
    uint32_t m_IntVersion = 0;
};

template <class TransferFunction> void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(GetTypeTreeVersion());
    transfer.Transfer(levels, "levels");
    transfer.Transfer(hasRenderTexture, "hasRenderTexture");
    transfer.Transfer(isPrototypingBuild, "isPrototypingBuild");
    transfer.Transfer(isEducationalBuild, "isEducationalBuild");
    transfer.Transfer(isEmbedded, "isEmbedded");
    transfer.Transfer(hasShadows, "hasShadows");
    transfer.Transfer(hasSoftShadows, "hasSoftShadows");
    transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
    transfer.Transfer(hasAdvancedVersion, "hasAdvancedVersion");
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Align();
    transfer.Transfer(runtimeClassHashes, "runtimeClassHashes");
}

BuildSettings* GetBuildSettingsPtr();
BuildSettings& GetBuildSettings();
