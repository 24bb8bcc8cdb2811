/*
 * Connects two transforms by a link that agents can cross, in one of two forms. A baked link is
 * part of the stored mesh and is addressed by m_NavPolyRef; otherwise a dynamic link is added to
 * the mesh and its handle kept in m_RuntimeLink, with 0 meaning none. The manager calls UpdateLink
 * each frame in play mode, which rebuilds a dynamic link when its ends have moved or the mesh has
 * changed.
 */
#include "Runtime/Navigation/OffMeshLink.h"

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Navigation/MeshRuntime/RuntimeNavMesh.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshManager.h"

IMPLEMENT_OBJECT_SERIALIZE(OffMeshLink)

namespace
{
RuntimeNavMesh* OffMeshLinkRuntimeMesh()
{
    NavMeshSettings* settings = GetNavMeshSettings();
    return settings ? settings->GetRuntimeNavMesh() : nullptr;
}

void OffMeshLinkActivateBaked(uint32_t reference, bool on)
{
    if (NavMeshSettings* settings = GetNavMeshSettings())
        settings->SetOffMeshLinkActivated(reference, on);
}
} // namespace

OffMeshLink::~OffMeshLink()
{
    // Leaving the manager's list matters most here, as the list would otherwise keep a pointer to
    // a destroyed component.
    ClearRuntimeLink(true);
}

void OffMeshLink::PostLoad(int mode)
{
    Behaviour::PostLoad(mode);
    // Links without a baked form, or that follow their transforms, are built later by
    // UpdatePositions. The rest attach their instance ID, cost and activation to the baked link.
    if (m_NavPolyRef == 0 || m_AutoUpdatePositions)
    {
        m_NeedsUpdate = true;
        return;
    }
    ClearRuntimeLink(true);
    NavMeshSettings* settings = GetNavMeshSettings();
    if (!settings || !settings->SetOffMeshLinkUserId(m_NavPolyRef, uint32_t(GetInstanceID())))
        return;
    settings->SetOffMeshLinkCostOverride(m_NavPolyRef, m_CostOverride);
    settings->SetOffMeshLinkActivated(m_NavPolyRef, m_Activated);
}

void OffMeshLink::AddToManager()
{
    if (m_NavPolyRef != 0)
    {
        OffMeshLinkActivateBaked(m_NavPolyRef, m_Activated);
        return;
    }
    // Registration with the manager happens inside this call, in AddRuntimeLink.
    UpdatePositions();
}

void OffMeshLink::RemoveFromManager()
{
    if (m_NavPolyRef != 0)
        OffMeshLinkActivateBaked(m_NavPolyRef, m_Activated);
    ClearRuntimeLink(true);
}

void OffMeshLink::UpdatePositions()
{
    if (!GetGameObjectPtr() || !GetGameObject().IsActiveInHierarchy())
        return;
    if (m_NavPolyRef != 0)
        OffMeshLinkActivateBaked(m_NavPolyRef, false);
    // Keeps the place in the manager's list, because this can run inside the manager's loop over
    // it and a removal would move another link into the current slot. The old handle must be gone
    // first, since AddRuntimeLink does nothing while one is set.
    ClearRuntimeLink(false);
    AddRuntimeLink();
    m_NeedsUpdate = false;
}

void OffMeshLink::AddRuntimeLink()
{
    NavMeshManager* manager = GetNavMeshManager();
    // Registered before the checks below, so a link that cannot be built yet, for lack of a mesh
    // or an end point, is tried again by UpdateLink.
    if (manager && m_ManagerIndex == -1)
        manager->RegisterOffMeshLink(*this, m_ManagerIndex);
    if (m_RuntimeLink != 0 || !m_Activated || m_NavMeshLayer == 1)
        return;
    Transform* start = m_Start.Dereference();
    Transform* end = m_End.Dereference();
    RuntimeNavMesh* mesh = OffMeshLinkRuntimeMesh();
    if (!start || !end || !mesh)
        return;
    const Vector3f a = start->GetPosition();
    const Vector3f b = end->GetPosition();
    // Only the low eight bits of the layer are passed: 259 arrives as 3.
    m_RuntimeLink = mesh->AddDynamicOffMeshLink(&a.x, &b.x, uint32_t(GetInstanceID()), m_BiDirectional ? 1 : 0,
                                                int(m_NavMeshLayer & 0xFF));
    if (m_RuntimeLink != 0)
        mesh->SetOffMeshLinkCostOverride(m_RuntimeLink, m_CostOverride);
}

// Removes the dynamic link, and with leaveList also the manager registration. The handle is zeroed
// even when the mesh is already gone.
void OffMeshLink::ClearRuntimeLink(bool leaveList)
{
    if (leaveList && m_ManagerIndex != -1)
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->UnregisterOffMeshLink(m_ManagerIndex);
    if (m_RuntimeLink != 0)
    {
        if (RuntimeNavMesh* mesh = OffMeshLinkRuntimeMesh())
            mesh->RemoveDynamicOffMeshLink(m_RuntimeLink);
        m_RuntimeLink = 0;
    }
}

void OffMeshLink::UpdateLink()
{
    if (m_AutoUpdatePositions)
        CheckEndPointsMoved();
    if (m_NeedsUpdate || m_RuntimeLink == 0)
        UpdatePositions();
}

void OffMeshLink::CheckEndPointsMoved()
{
    if (m_RuntimeLink == 0 || m_NeedsUpdate)
        return;
    RuntimeNavMesh* mesh = OffMeshLinkRuntimeMesh();
    Transform* start = m_Start.Dereference();
    Transform* end = m_End.Dereference();
    if (!mesh || !start || !end)
        return;
    const DynamicOffMeshLink* link = mesh->GetDynamicOffMeshLink(m_RuntimeLink);
    if (!link)
        return;
    // Squared distances avoid a square root. With a radius of 0.5 an end that moved 0.3 gives 0.09
    // against 0.25 and stays; a move of exactly 0.5 triggers a rebuild.
    const float r2 = link->radius * link->radius;
    const Vector3f a = start->GetPosition() - Vector3f(link->start[0], link->start[1], link->start[2]);
    const Vector3f b = end->GetPosition() - Vector3f(link->end[0], link->end[1], link->end[2]);
    m_NeedsUpdate = (a.x * a.x + a.y * a.y + a.z * a.z >= r2) || (b.x * b.x + b.y * b.y + b.z * b.z >= r2);
}

void OffMeshLink::SetActivated(bool on)
{
    if (on == m_Activated)
        return;
    // Stored before the calls below because AddRuntimeLink refuses to build an inactive link.
    m_Activated = on;
    if (m_NavPolyRef != 0)
    {
        OffMeshLinkActivateBaked(m_NavPolyRef, on);
        return;
    }
    if (on && m_RuntimeLink == 0)
        AddRuntimeLink();
    else if (!on && m_RuntimeLink != 0)
        ClearRuntimeLink(true);
}

void OffMeshLink::SetCostOverride(float cost)
{
    if (cost == m_CostOverride)
        return;
    if (m_NavPolyRef != 0)
    {
        if (NavMeshSettings* settings = GetNavMeshSettings())
            settings->SetOffMeshLinkCostOverride(m_NavPolyRef, cost);
    }
    else if (m_RuntimeLink != 0)
    {
        if (RuntimeNavMesh* mesh = OffMeshLinkRuntimeMesh())
            mesh->SetOffMeshLinkCostOverride(m_RuntimeLink, cost);
    }
    // With neither form present the cost is just stored, and AddRuntimeLink applies it once the
    // link exists.
    m_CostOverride = cost;
}

void OffMeshLink::SetNavMeshLayer(uint32_t layer)
{
    if (layer == m_NavMeshLayer)
        return;
    m_NavMeshLayer = layer;
    // The layer is handed to the mesh when a link is created, so changing it means building a new
    // one.
    UpdatePositions();
}

bool OffMeshLink::GetOccupied() const
{
    NavMeshManager* manager = GetNavMeshManager();
    CrowdManager* crowd = manager ? manager->GetCrowd() : nullptr;
    if (!crowd)
        return false;
    return crowd->IsOffMeshLinkClaimed(m_NavPolyRef != 0 ? m_NavPolyRef : m_RuntimeLink);
}

void OffMeshLink::OnNavMeshChanged()
{
    // Forgotten rather than removed: the mesh has cleared its dynamic links or been replaced, so
    // the old handle no longer stands for this link. The flag makes the next update add it again.
    m_RuntimeLink = 0;
    m_NeedsUpdate = true;
}
