#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/GameCode/Component.h"

class LODGroupAccess;
class Transform;

// The component base of every persistent renderer: the stored renderer
// fields, membership in the scene's renderer table (additions deferred to
// the next frame through the pending-update list, removals at once), the
// visibility messages to scripts and the material slots.
class Renderer : public Korva::Component, public BaseRenderer
{
    DECLARE_OBJECT_CLASS(Renderer, Korva::Component, 25, "Renderer", true)
public:
    Renderer(RendererType type, MemLabel label, ObjectCreationMode mode);
    // The class registry's form; only concrete renderers are ever made.
    Renderer(MemLabel label, ObjectCreationMode mode) : Renderer(kRendererUnknown, label, mode) {}
    ~Renderer() override;
    DECLARE_OBJECT_SERIALIZE()

    static void InitializeClass();
    static void CleanupClass();

    void PostLoad(int mode) override;
    void Reset() override;
    void CheckConsistency() override;
    void Deactivate(int mode) override;
    void MessageInterestChanged(uint32_t mask) override;

    // BaseRenderer.
    void UpdateTransformInfo() override;
    void BecameVisible() override;
    void BecameInvisible() override;
    int GetLayer() const override;
    void SetSceneHandle(int handle) override { m_SceneHandle = handle; }
    Korva::GameObject* GetRendererGameObject() const override { return GetGameObjectPtr(); }
    bool UsesLightProbes() const override { return m_UseLightProbes; }
    int GetMaterialCount() const override { return int(m_Materials.size()); }
    PPtr<Korva::Material> GetMaterial(int index) const override;
    int GetSubsetIndex(int index) const override;

    // Renderers with geometry recompute m_TransformInfo.localAABB here.
    virtual void UpdateLocalAABB() {}

    void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled; }
    // The concrete renderer has (or no longer has) something to draw.
    void SetVisible(bool renderable);
    bool ShouldBeInScene() const;
    // Joins, refreshes or leaves the scene table; renderers that update
    // themselves every frame (trails) extend it.
    virtual void UpdateSceneMembership();
    void RemoveFromSceneNode();
    void QueueSceneUpdate(bool link);
    bool IsQueuedForSceneUpdate() const { return m_PendingPrev != nullptr; }
    // Queues the renderer for the scene update of the next frame: called
    // from inside a scene update, it is not run again in the same pass.
    void QueueSceneUpdateNextFrame();
    // Adds every renderer waiting for a scene-membership update, the most
    // recently queued first.
    static void ProcessPendingSceneUpdates();

    void BoundsChanged();
    void TransformChanged();

    void SetMaterialCount(int count);
    void SetMaterialID(PPtr<Korva::Material> material, int index);
    const std::vector<PPtr<Korva::Material>>& GetMaterialArray() const { return m_Materials; }
    Korva::Material* GetInstantiatedMaterial(int index);
    void SetSubsetIndex(int index, int subset);
    void ClearSubsetIndices();
    bool IsStaticBatched() const { return !m_SubsetIndices.empty(); }

    // The transform the renderer draws with: its own, or the static batch's.
    Transform* GetRenderTransform() const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    Matrix4x4f GetWorldToLocalMatrix() const;

    void SetLightmapTilingOffset(const Vector4f& value);
    void SetCastShadows(bool cast) { m_CastShadows = cast; }
    void SetReceiveShadows(bool receive) { m_ReceiveShadows = receive; }

    void SetPropertyBlock(const MaterialPropertyBlock& block);
    void GetPropertyBlock(MaterialPropertyBlock& dest) const;
    void ClearPropertyBlock();
    MaterialPropertyBlock& GetOrCreateCustomProperties();

    // Plain stored fields scripts read and write.
    PPtr<Transform> GetStaticBatchRoot() const { return m_StaticBatchRoot; }
    void SetStaticBatchRoot(PPtr<Transform> root) { m_StaticBatchRoot = root; }
    PPtr<Transform> GetLightProbeAnchor() const { return m_LightProbeAnchor; }
    void SetLightProbeAnchor(PPtr<Transform> anchor) { m_LightProbeAnchor = anchor; }
    void SetUseLightProbes(bool use) { m_UseLightProbes = use; }

    // The light-probe cell found last for this renderer (the next search's
    // start) and where probes are sampled: the anchor's position when it
    // resolves, else the given one.
    int GetLastLightProbeCell() const { return m_LastLightProbeCell; }
    void SetLastLightProbeCell(int cell) { m_LastLightProbeCell = cell; }
    Vector3f GetLightProbeSamplePosition(const Vector3f& defaultPosition) const;

    // The sorting layer is stored relative to the default layer of the tag
    // manager's list; scripts see it by name and by unique id. Names and ids
    // that match no layer give the default layer.
    int GetSortingLayerValue() const { return m_SortingLayer; }
    void SetSortingLayerValue(int value);
    EngineString GetSortingLayerName() const;
    void SetSortingLayerName(const char* name);
    uint32_t GetSortingLayerID() const;
    void SetSortingLayerID(uint32_t uniqueID);
    int GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int order);

    // The level-of-detail group that lists this renderer (not owned), and
    // the copy of its group index and level mask in the scene node.
    LODGroupAccess* GetLODGroup() const { return m_LODGroup; }
    void SetLODGroup(LODGroupAccess* group);
    void UpdateLODInfo();

private:
    void RefreshSceneNode();
    void SyncSubsetIndices();
    void UpdateSortingKey();

    // Pending-update list links; the list head is a sentinel of its own.
    Renderer* m_PendingPrev = nullptr;
    Renderer* m_PendingNext = nullptr;
    std::vector<PPtr<Korva::Material>> m_Materials;
    std::vector<uint32_t> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    LODGroupAccess* m_LODGroup = nullptr;
    bool m_Enabled = true;
    bool m_Renderable = true;
    bool m_UseLightProbes = false;
    PPtr<Transform> m_LightProbeAnchor;
    int32_t m_LastLightProbeCell = -1;
    int16_t m_SortingLayer = 0;
    int16_t m_SortingOrder = 0;

    friend struct RendererPendingList;
};

// The hidden transform at the origin that statically batched renderers
// without a batch root draw with.
Transform* GetRendererIdentityTransform();
