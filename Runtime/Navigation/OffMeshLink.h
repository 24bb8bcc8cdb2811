/*
 * Holds the settings of a link between two points of the navigation mesh and the handle of the
 * link made for it at run time. The setters written inline here only store a value, so a link that
 * already exists is not touched by them. Saved and run-time state are kept apart: Transfer covers
 * the end points, layer, cost, baked reference and flags, while the run-time handle, the manager
 * index and the update mark start from their defaults in a new object.
 */
#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshTypes.h"
#include "Runtime/Player/Behaviour/Behaviour.h"

class Transform;

// Connects two points of the navigation mesh that its surface does not: a
// baked link named by its polygon reference, or a run-time link made
// between the positions of its two end transforms.
class OffMeshLink : public Behaviour
{
    DECLARE_OBJECT_CLASS(OffMeshLink, Behaviour, 191, "OffMeshLink", false)
public:
    OffMeshLink(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~OffMeshLink() override;
    DECLARE_OBJECT_SERIALIZE()

    void PostLoad(int mode) override;

    void UpdatePositions();
    void SetActivated(bool on);
    void SetCostOverride(float cost);
    void SetBiDirectional(bool on) { m_BiDirectional = on; }
    void SetNavMeshLayer(uint32_t layer);
    void SetAutoUpdatePositions(bool on) { m_AutoUpdatePositions = on; }
    bool GetOccupied() const;
    bool GetActivated() const { return m_Activated; }
    float GetCostOverride() const { return m_CostOverride; }
    bool GetBiDirectional() const { return m_BiDirectional; }
    uint32_t GetNavMeshLayer() const { return m_NavMeshLayer; }
    bool GetAutoUpdatePositions() const { return m_AutoUpdatePositions; }
    int32_t GetStartID() const { return m_Start.GetInstanceID(); }
    int32_t GetEndID() const { return m_End.GetInstanceID(); }
    void SetStartID(int32_t id) { m_Start.SetInstanceID(id); }
    void SetEndID(int32_t id) { m_End.SetInstanceID(id); }
    void SetBakedReference(uint32_t reference) { m_NavPolyRef = reference; }
    PolygonRef GetRuntimeLink() const { return m_RuntimeLink; }
    bool NeedsUpdate() const { return m_NeedsUpdate; }

    void UpdateLink();
    void OnNavMeshChanged();
    // Only drops the handle; 0 stands for no link, the value m_RuntimeLink also starts with.
    void OnNavMeshCleanup() { m_RuntimeLink = 0; }
    void SetManagerIndex(int index) { m_ManagerIndex = index; }
    int GetManagerIndex() const { return m_ManagerIndex; }

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void AddRuntimeLink();
    void ClearRuntimeLink(bool leaveList);
    void CheckEndPointsMoved();

    PPtr<Transform> m_Start;
    PPtr<Transform> m_End;
    uint32_t m_NavMeshLayer = 0;
    bool m_AutoUpdatePositions = false;
    bool m_NeedsUpdate = false;
    uint32_t m_NavPolyRef = 0;
    // Not part of Transfer, so a loaded object starts with 0 here even if it had a run-time link
    // when it was saved.
    PolygonRef m_RuntimeLink = 0;
    // Starts at -1, which cannot be a position in a list.
    int m_ManagerIndex = -1;
    float m_CostOverride = -1.0f;
    bool m_BiDirectional = true;
    bool m_Activated = true;
};

template <class TransferFunction> void OffMeshLink::Transfer(TransferFunction& transfer)
{
    // The base class's fields come first. The order and the name strings below form the saved
    // layout, so renaming or moving an entry changes how existing data is read.
    Super::Transfer(transfer);
    transfer.Transfer(m_NavMeshLayer, "m_NavMeshLayer");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_End, "m_End");
    transfer.Transfer(m_NavPolyRef, "m_NavPolyRef", 1);
    transfer.Transfer(m_CostOverride, "m_CostOverride");
    transfer.Align();
    transfer.Transfer(m_BiDirectional, "m_BiDirectional");
    transfer.Transfer(m_Activated, "m_Activated");
    transfer.Transfer(m_AutoUpdatePositions, "m_AutoUpdatePositions");
}
