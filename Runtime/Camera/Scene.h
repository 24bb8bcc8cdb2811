#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Camera/CullResults.h"

class SceneSettings;

// The table of every renderer that can be drawn: one node per renderer with
// its world bounds and visibility history in parallel arrays. With baked
// occlusion data the first static-count nodes are the baked renderers in
// the kit's order and never move.
class Scene
{
public:
    Scene();
    ~Scene();

    // The new node's handle; -1 while a cull or visibility callback runs.
    int AddRenderer(BaseRenderer* renderer);
    // The removed renderer (null for an invalid handle, which is logged).
    BaseRenderer* RemoveRenderer(int handle);
    void RecalculateDirtyBounds();
    // A renderer's bounds changed: refreshed before the next cull.
    void MarkBoundsDirty(int handle);
    // A renderer's node takes its current bounds, script interest and layer.
    void RefreshNode(int handle, const AABB& bounds, bool willRender, int layer);
    void SetNodeLayer(int handle, int layer);
    void SetNodeLOD(int handle, int lodGroupIndex, uint32_t lodMask);
    void SetLocked(bool locked) { m_LockCount += locked ? 1 : -1; }
    bool IsLocked() const { return m_LockCount > 0; }

    int GetNodeCount() const { return int(m_Nodes.size()); }
    int GetStaticNodeCount() const;
    int GetDynamicNodeCount() const { return GetNodeCount() - GetStaticNodeCount(); }
    const RendererNode* GetNodes() const { return m_Nodes.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }
    uint8_t GetVisibility(int handle) const { return m_Visibility[size_t(handle)]; }

    void SetPortalOpen(int portalIndex, bool open);
    void PrepareOcclusionData();
    void ApplyPendingRemovals();
    void MarkOcclusionDataStale();
    void InitializeOcclusionData();
    void CleanupOcclusionData();
    const OcclusionData* GetOcclusionData() const { return m_OcclusionData; }
    const OcclusionQuery* GetOcclusionQuery() const { return m_OcclusionQuery; }
    bool IsOcclusionDataStale() const { return m_OcclusionDataStale; }

    // "OnBecameInvisible" for nodes seen the frame before but not the last.
    void UpdateVisibilityHistory();
    // Marks the culled nodes visible; "OnBecameVisible" once per frame.
    void MarkVisible(CameraCullOutput& output);
    // The scene-wide one-frame draw requests, emptied after each frame.
    RendererNodeSet GetIntermediateNodeSet() const;
    void ClearIntermediateRenderers();

private:
    void RemoveNodeAt(int handle);

    std::vector<int32_t> m_PendingRemovals;
    std::vector<RendererNode> m_Nodes;
    std::vector<AABB> m_Bounds;
    std::vector<uint8_t> m_Visibility;
    std::vector<int32_t> m_DirtyList;
    OcclusionQuery* m_OcclusionQuery = nullptr;
    std::vector<uint32_t> m_GateStates;
    const OcclusionData* m_OcclusionData = nullptr;
    int m_LockCount = 0;
    bool m_OcclusionDataStale = false;
};

Scene& GetScene();
Scene* GetScenePtr();
void InitializeScene();
void CleanupScene();

// The renderer behind a loaded object, for the baked renderer list. By
// default a loaded Renderer object with that instance id; tests whose
// renderers are not objects install their own, and null restores the default.
typedef BaseRenderer* (*RendererFromObjectFunction)(int32_t instanceID);
void SetRendererFromObjectFunction(RendererFromObjectFunction function);
// A loaded occlusion portal's open state and index (installed with the
// portal class).
struct OcclusionPortalHooks
{
    bool (*isPortal)(int32_t instanceID);
    bool (*getOpen)(int32_t instanceID);
    void (*setPortalIndex)(int32_t instanceID, int index);
};
void SetOcclusionPortalHooks(const OcclusionPortalHooks& hooks);

void CullScene(SceneCullingParameters& params, CameraCullOutput& output);
void CullSceneFrustum(const SceneCullingParameters& params, CameraCullOutput& output);
void CullSceneWithOcclusion(SceneCullingParameters& params, CameraCullOutput& output);
void FilterVisibleNodes(CullIndexList& list, const RendererNode* nodes, const AABB* bounds,
                        const SceneCullingParameters& params);
bool IsNodeVisible(const RendererNode& node, const AABB& bounds, const SceneCullingParameters& params);
