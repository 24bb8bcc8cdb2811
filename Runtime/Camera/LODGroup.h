#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Camera/InstanceReference.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Core/LOD/LODGroupBounds.h"
#include "Runtime/Core/Math/Vector3.h"

class Renderer;

// One renderer listed by a level of detail.
struct LODRenderer
{
    RendererReference renderer;

    static const char* GetTypeString() { return "LODRenderer"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderer, "renderer");
    }
};

// One level of detail: shown while the group covers at least this fraction
// of the screen height.
struct LOD
{
    float screenRelativeHeight = 0.0f;
    std::vector<LODRenderer> renderers;

    static const char* GetTypeString() { return "LOD"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
        transfer.Transfer(renderers, "renderers");
    }
};

// Up to eight levels of detail of an object hierarchy, most detailed
// first. While registered, the group has a record in the LOD group manager
// and its renderers' scene nodes carry the record index and their level
// bits, so the scene cull shows each renderer only at its levels.
class LODGroup : public Korva::Component, public LODGroupAccess
{
    DECLARE_OBJECT_CLASS(LODGroup, Korva::Component, 205, "LODGroup", false)
public:
    LODGroup(MemLabel label, ObjectCreationMode mode);
    ~LODGroup() override;
    DECLARE_OBJECT_SERIALIZE()

    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void ResetWithDefaults();
    void CheckConsistency() override;
    void PostLoad(int mode) override;
    void Deactivate(int mode) override;
    void OnTransformChanged(int changeBits);

    const Vector3f& GetLocalReferencePoint() const { return m_LocalReferencePoint; }
    void SetLocalReferencePoint(const Vector3f& point);
    float GetSize() const { return m_Size; }
    void SetSize(float size) override;
    float GetScreenRelativeTransitionHeight() const { return m_ScreenRelativeTransitionHeight; }
    void SetScreenRelativeTransitionHeight(float height);
    void SetLODs(const std::vector<LOD>& lods);
    const LOD& GetLOD(int index) const { return m_LODs[size_t(index)]; }
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    float GetWorldSpaceScale() const;
    void Refresh();

    // The manager index of the group and the bits of the levels that list
    // the renderer.
    void GetLODIndexAndMask(const Renderer& renderer, int& index, uint32_t& mask) const;
    int GetRegisteredRendererCount() const { return int(m_RegisteredRenderers.size()); }
    // Used by the manager when the group's record moves: also rewrites the
    // index in its renderers' scene nodes.
    void SetLODGroupManagerIndexInternal(int index);

    // LODGroupAccess.
    int GetLODCount() const override { return int(m_LODs.size()); }
    int GetRendererCount(int lod) const override { return int(m_LODs[size_t(lod)].renderers.size()); }
    int32_t GetRendererReference(int lod, int index) const override
    {
        return m_LODs[size_t(lod)].renderers[size_t(index)].renderer.m_InstanceID;
    }
    void GetWorldToLocalMatrix(float matrix[16]) const override;
    float GetLargestAbsoluteWorldScale() const override { return GetWorldSpaceScale(); }
    void SetLocalReferencePoint(const float point[3]) override
    {
        SetLocalReferencePoint(Vector3f(point[0], point[1], point[2]));
    }
    int GetLODGroupManagerIndex() const override { return m_LODGroupManagerIndex; }
    void SetForcedLODMask(uint32_t mask) override;
    void RemoveRenderer(Object* renderer) override;

private:
    void Register();
    void Unregister();
    bool IsActiveInHierarchy() const;
    Vector3f GetWorldReferencePoint() const;

    Vector3f m_LocalReferencePoint = Vector3f(0, 0, 0);
    float m_Size = 1.0f;
    std::vector<LOD> m_LODs;
    int m_LODGroupManagerIndex = -1;
    bool m_Enabled = true;
    float m_ScreenRelativeTransitionHeight = 0.0f;
    dynamic_array<Renderer*> m_RegisteredRenderers;
};

// What renderer bounds fitting uses (the renderers' local boxes and drawing
// matrices); the renderer module fills it at start-up.
LODGroupRendererServices& GetLODGroupRendererServices();

template <class TransferFunction> void LODGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalReferencePoint, "m_LocalReferencePoint");
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_ScreenRelativeTransitionHeight, "m_ScreenRelativeTransitionHeight");
    transfer.Transfer(m_LODs, "m_LODs");
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
}
