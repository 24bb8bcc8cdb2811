#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Core/BaseClasses/ITerrainManager.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainPatchRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"

class Heightmap;
class KitHeightField;
class Object;
class TerrainData;
struct TreeInstance;
namespace Korva
{
class GameObject;
}


enum TerrainRenderFlags
{
    kDrawHeightmap = 1,
    kDrawTrees = 2,
    kDrawDetails = 4,
};

// The native side of a terrain component: its settings, its data and, per
// camera that recently looked at it, its renderers.
class TerrainInstance
{
public:
    static const unsigned kIdleFramesKept = 100;

    struct CameraRenderers
    {
        const void* camera = nullptr;
        // Destroyed in the order tree, patch, detail renderer.
        std::unique_ptr<DetailRenderer> detailRenderer;
        std::unique_ptr<TerrainPatchRenderer> patchRenderer;
        std::unique_ptr<TreeRenderer> treeRenderer;
        uint32_t lastUsedFrame = 0;
    };

    explicit TerrainInstance(Korva::GameObject* gameObject);
    // Clears every other instance's neighbour link to this one, so a tile
    // destroyed beside others leaves no link to freed memory.
    ~TerrainInstance();
    TerrainInstance(const TerrainInstance&) = delete;
    TerrainInstance& operator=(const TerrainInstance&) = delete;

    PPtr<TerrainData> m_TerrainData;
    Vector3f m_Position = Vector3f(0, 0, 0);
    float m_HeightmapPixelError = 5.0f;
    int m_HeightmapMaximumLOD = 0;
    float m_BasemapDistance = 1000.0f;
    int m_LightmapIndex = -1;
    float m_TreeDistance = 5000.0f;
    float m_TreeBillboardDistance = 50.0f;
    float m_TreeCrossFadeLength = 5.0f;
    int m_TreeMaximumFullLODCount = 50;
    float m_DetailObjectDistance = 80.0f;
    bool m_CastShadows = true;
    bool m_DrawTreesAndFoliage = true;
    int m_EditorRenderFlags = kDrawHeightmap | kDrawTrees | kDrawDetails;
    int m_PendingChanges = 0;
    PPtr<Object> m_MaterialTemplate;

    Korva::GameObject* GetGameObject() const { return m_GameObject; }
    void AddToTerrainDataUsers();
    void RemoveFromTerrainDataUsers();
    Vector3f GetPosition() const;
    void Flush();
    void SetNeighbors(TerrainInstance* left, TerrainInstance* top, TerrainInstance* right, TerrainInstance* bottom)
    {
        m_Neighbors.Set(left, top, right, bottom);
    }
    TerrainInstance* GetNeighbor(int direction) const { return m_Neighbors.Get(direction); }
    float SampleHeight(const Vector3f& point) const;
    void OnTerrainChanged(int flags);
    // The trees of a prototype within the radius removed from the data; when
    // any went, the terrain's renderers hear that the trees changed.
    void RemoveTrees(const Vector2f& position, float radius, int prototype);
    void ApplyPendingChanges();
    void ApplyDelayedHeightmapModification();
    void SetLightmapIndex(int index);
    // Adds a tree to the data's tree database; each camera's tree renderer
    // takes it in (or is made again when the list was empty before).
    void AddTreeInstance(const TreeInstance& tree);
    float GetDetailObjectDensity() const { return m_DetailObjectDensity; }
    void SetDetailObjectDensity(float density);

    // The record of `camera` (seen at `frame`), made when missing; null when
    // the data does not resolve.
    CameraRenderers* GetRenderersForCamera(const void* camera, uint32_t frame);
    TerrainPatchRenderer* FindPatchRendererForCamera(const void* camera) const;
    CameraRenderers* FindRecordForCamera(const void* camera);
    // Drops the records whose camera has not asked for more than
    // kIdleFramesKept frames.
    void GarbageCollectRenderers(uint32_t frame);
    size_t GetRecordCount() const { return m_Renderers.size(); }
    void UnloadVBOs();

private:
    Korva::GameObject* m_GameObject;
    float m_DetailObjectDensity = 1.0f;
    TerrainNeighbors<TerrainInstance> m_Neighbors;
    std::vector<CameraRenderers> m_Renderers;
};

class TerrainManager : public ITerrainManager
{
public:
    KitHeightField* GetHeightField(Heightmap& heightmap) override;
    int GetPhysicMaterialIndex(Heightmap& heightmap) override;
    Vector3f GetTerrainSize(Heightmap& heightmap) override;
    bool GetInterpolatedHeight(Object* object, const Vector3f& terrainPosition, const Vector3f& point,
                               float& height) override;
    // For the render manager's current camera: culls, balances and queues
    // every terrain whose layer the mask holds.
    void CullAllTerrains(uint32_t cullingMask, std::vector<RendererNode>& treeNodes,
                         std::vector<AABB>& treeBounds) override;
    // The triangles the last cull queued.
    int GetLastTriangleCount() const { return m_LastTriangleCount; }

    void AddTerrainAndSetActive(TerrainInstance* terrain);
    void RemoveTerrain(TerrainInstance* terrain);
    TerrainInstance* GetActiveTerrain() const { return m_ActiveTerrain; }
    const std::vector<TerrainInstance*>& GetActiveTerrains() const { return m_ActiveTerrains; }
    void SetLightmapIndexOnAllTerrains(int index);
    void UnloadTerrainsFromGfxDevice();
    void ReloadTerrainsToGfxDevice() {}

    // Culls the terrains whose layer is in the mask for one camera: patch
    // selection on each, then neighbour links, then balancing across tiles,
    // then each terrain's draws (appended per terrain in `draws`).
    void CullAllTerrains(const void* camera, const TerrainCameraView& view, uint32_t cullingMask, uint32_t frame,
                         std::vector<std::pair<TerrainInstance*, std::vector<TerrainPatchDraw>>>& draws);

private:
    std::vector<TerrainInstance*> m_CulledThisPass;
    std::vector<TerrainInstance*> m_ActiveTerrains;
    TerrainInstance* m_ActiveTerrain = nullptr;
    int m_LastTriangleCount = 0;
};

void CreateTerrainManager();
void DestroyTerrainManager();
TerrainManager* GetTerrainManager();
