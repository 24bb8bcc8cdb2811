#pragma once

#include <cstdint>
#include <set>

#include "Runtime/Core/TagManager/NamedObject.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainDatabases.h"

namespace Korva
{
class GameObject;
}

// The bits carried by "OnTerrainChanged".
enum TerrainChangedFlags
{
    kHeightsChanged = 1,
    kTreesChanged = 2,
    kHeightsChangedLodDeferred = 4,
    kReloadAll = 8,
    kDetailPatchesDirty = 16,
    kDataDestroyed = 256,
};

// The terrain asset: heights, texture layers, detail layers and trees, and
// the game objects that use it (each told of every change through
// "OnTerrainChanged").
class TerrainData : public NamedObject
{
    DECLARE_OBJECT_CLASS(TerrainData, NamedObject, 156, "TerrainData", false)
public:
    TerrainData(MemLabel label, ObjectCreationMode mode);
    ~TerrainData() override;
    TerrainData(const TerrainData&) = delete;
    TerrainData& operator=(const TerrainData&) = delete;
    DECLARE_OBJECT_SERIALIZE()

    static void InitializeClass();
    static void CleanupClass();

    void PostLoad(int mode) override;
    void PostLoadOnLoadingThread(int mode) override;

    bool HasUser(Korva::GameObject* user) const;
    void AddUser(Korva::GameObject* user);
    int RemoveUser(Korva::GameObject* user);
    void NotifyUsers(int flags);

    SplatDatabase& GetSplatDatabase() { return m_SplatDatabase; }
    TreeDatabase& GetTreeDatabase() { return m_TreeDatabase; }
    DetailDatabase& GetDetailDatabase() { return m_DetailDatabase; }
    Heightmap& GetHeightmap() { return m_Heightmap; }
    const Heightmap& GetHeightmap() const { return m_Heightmap; }

    // False when the loaded fields disagree with each other; such an asset
    // is replaced by an empty one at load.
    bool CheckConsistency(std::string& reason) const;

private:
    void RefuseDamagedData(const std::string& reason);

    SplatDatabase m_SplatDatabase;
    TreeDatabase m_TreeDatabase;
    DetailDatabase m_DetailDatabase;
    Heightmap m_Heightmap;
    std::set<int32_t> m_Users;
};

template <class TransferFunction> void TerrainData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SplatDatabase, "m_SplatDatabase", 1);
    transfer.Transfer(m_DetailDatabase, "m_DetailDatabase", 1);
    transfer.Transfer(m_Heightmap, "m_Heightmap", 1);
}
