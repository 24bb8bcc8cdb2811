/*
 * Connects a game object to an agent simulated by the crowd: the component holds the settings, the
 * crowd holds position, velocity and corridor, and m_Handle links the two, with -1 meaning not
 * placed. Settings flow to the crowd through UpdateCrowdParameters, and simulated motion flows
 * back to the transform in UpdateTransform. Transform changes made by others take the opposite way
 * through OnTransformChanged. Guarded operations log an error when the agent is not placed, while
 * the quiet ones return a fallback. A target polygon of -1 means that no destination is known to
 * the crowd, which makes the next SetDestination issue a full request.
 */
#include "Runtime/Navigation/NavMeshAgent.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"
#include "Runtime/Navigation/MeshRuntime/RuntimeNavMesh.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Physics/Collider.h"

IMPLEMENT_OBJECT_SERIALIZE(NavMeshAgent)

namespace
{
// Keeps radius and height above zero.
const float kAgentMinSize = 1e-5f;
// The square of this ceiling, 1e30, still fits in a float, whose limit is about 3.4e38.
const float kAgentMaxSpeed = 1e15f;
const float kAgentTwoPi = 6.2831855f;

// The cast is unchecked; it holds because InitializeClass registers this function for the agent's
// own class ID.
void NavMeshAgentTransformChanged(Object* receiver, int, MessageArgument& data)
{
    static_cast<NavMeshAgent*>(receiver)->OnTransformChanged(int(data.value));
}

float AgentInfinity()
{
    return std::numeric_limits<float>::infinity();
}

Vector3f AgentVec(const float* v)
{
    return Vector3f(v[0], v[1], v[2]);
}

float AgentYawFromRotation(const Quaternionf& q)
{
    // The heading about the up axis of the rotated forward vector.
    const float fx = 2.0f * (q.x * q.z + q.w * q.y);
    // Yaw 0 faces along +z. A quarter turn about y, (0, 0.7071, 0, 0.7071), gives fx 1 and fz 0,
    // so atan2 returns half of pi.
    const float fz = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    return std::atan2(fx, fz);
}

// The bit belongs to the class and not to one object, so while it is off no agent receives the
// transform message. Turning it off must be paired with turning it on again right after the
// notification.
void AgentSetHandlerBit(bool enabled)
{
    MessageHandlerTable* table = GetMessageHandlerTable();
    if (table && kTransformChanged.HasValidMessageID())
        table->SetSupportedMessageBit(kTransformChanged.messageID, NavMeshAgent::GetClassIDStatic(), enabled);
}
} // namespace

NavMeshAgent::NavMeshAgent(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    // Infinity marks values that are not known yet. For m_Yaw it tells UpdateRotation to read the
    // heading from the transform first.
    const float inf = AgentInfinity();
    m_Destination = Vector3f(inf, inf, inf);
    m_RequestedDestination = Vector3f(inf, inf, inf);
    m_Yaw = inf;
}

void NavMeshAgent::InitializeClass()
{
    RegisterMessageHandler(GetClassIDStatic(), kTransformChanged, &NavMeshAgentTransformChanged,
                           kTransformChanged.parameterClassID);
}

CrowdManager* NavMeshAgent::Crowd() const
{
    NavMeshManager* manager = GetNavMeshManager();
    return manager ? manager->GetCrowd() : nullptr;
}

// Dereferences without a check, so the component must be attached to a game object that has a
// transform. Callers that can run earlier test for that themselves.
Transform& NavMeshAgent::GetTransform() const
{
    return *static_cast<Transform*>(GetGameObjectPtr()->GetTransformPtr());
}

// Guard for the operations that report misuse. Passing it means that both the handle and the crowd
// can be used without further checks.
bool NavMeshAgent::IsPlacedOrLog(const char* operation) const
{
    if (m_Handle != -1 && Crowd())
        return true;
    ErrorStringObject(std::string("\"") + operation +
                          "\" can only be called on an active agent that has been placed on a NavMesh.",
                      GetInstanceID());
    return false;
}

// ---- Lifecycle --------------------------------------------------------------

void NavMeshAgent::Reset()
{
    Behaviour::Reset();
    m_Radius = 0.5f;
    m_Height = 2.0f;
    m_BaseOffset = 0.0f;
    m_Speed = 3.5f;
    m_AngularSpeed = 120.0f;
    m_Acceleration = 8.0f;
    m_StoppingDistance = 0.0f;
    m_AvoidancePriority = 50;
    m_ObstacleAvoidanceType = 4;
    m_WalkableMask = 0xFFFFFFFFu;
    m_AutoTraverseOffMeshLink = m_AutoBraking = m_AutoRepath = true;
    // Position and rotation updates are switched on and the stopped-updates mark is cleared; the
    // other flag bits keep their values.
    m_Flags = uint8_t((m_Flags & ~kStoppedUpdates) | kUpdatePosition | kUpdateRotation);
    m_HeldLinkOwner = 0;
}

void NavMeshAgent::ResetWithDefaults()
{
    AABB box;
    if (GetGameObjectPtr() && GetLocalAABBForFitting(GetGameObject(), box))
    {
        // Sizes are measured from the object's origin to the far side of the box. A box centred on
        // the origin with extents (0.5, 1, 0.5) gives radius 0.5, height 2 and base offset 1,
        // which puts the agent's base at the bottom of the box.
        const Vector3f& c = box.m_Center;
        const Vector3f& e = box.m_Extent;
        m_Radius = std::max(std::max(c.x + e.x, c.z + e.z), kAgentMinSize);
        UpdateCrowdParameters();
        m_Height = std::max(2.0f * (c.y + e.y), kAgentMinSize);
        UpdateCrowdParameters();
        SetBaseOffset(c.y + e.y);
        return;
    }
    m_Radius = 0.5f;
    UpdateCrowdParameters();
    m_Height = 2.0f;
    UpdateCrowdParameters();
    SetBaseOffset(0.0f);
}

// Brings the fields into the range the crowd is given. It runs before settings are pushed, so the
// setters may store raw values and rely on it.
void NavMeshAgent::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // The range 0 to 99 also keeps the inverted priority in GetCrowdParameters within 0 to 99.
    m_AvoidancePriority = std::min(std::max(m_AvoidancePriority, 0), 99);
    // Not-a-number counts as negative; sizes share the speed's ceiling so
    // that the crowd's squares stay finite.
    m_Speed = !(m_Speed >= 0.0f) ? 0.0f : std::min(m_Speed, kAgentMaxSpeed);
    // Written so that not-a-number fails the comparison and becomes 0, as negative values do. The
    // size tests below send it to the minimum size in the same way.
    m_StoppingDistance = m_StoppingDistance > 0.0f ? m_StoppingDistance : 0.0f;
    m_Acceleration = m_Acceleration > 0.0f ? m_Acceleration : 0.0f;
    m_AngularSpeed = m_AngularSpeed > 0.0f ? m_AngularSpeed : 0.0f;
    m_Height = m_Height > kAgentMinSize ? std::min(m_Height, kAgentMaxSpeed) : kAgentMinSize;
    m_Radius = m_Radius > kAgentMinSize ? std::min(m_Radius, kAgentMaxSpeed) : kAgentMinSize;
}

void NavMeshAgent::PostLoad(int mode)
{
    Behaviour::PostLoad(mode);
    // Clamps the loaded fields and, if the agent is already placed, passes them on to the crowd.
    UpdateCrowdParameters();
}

// The agent is registered even if it then fails to join the crowd, so a later OnNavMeshChanged can
// try again.
void NavMeshAgent::AddToManager()
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->RegisterAgent(*this, m_ManagerIndex);
    AddToCrowdSystem();
}

void NavMeshAgent::RemoveFromManager()
{
    // Leaves the crowd first, then the manager's list, the reverse of AddToManager.
    RemoveFromCrowdSystem();
    if (NavMeshManager* manager = GetNavMeshManager())
        if (m_ManagerIndex != -1)
            manager->UnregisterAgent(m_ManagerIndex);
}

// World position of the agent's foot, which is the point the crowd simulates. An unscaled, upright
// transform at y 5 with base offset 1 has its base at y 4. The offset is in local space, so scale
// and rotation affect it.
Vector3f NavMeshAgent::GetBasePoint() const
{
    return GetTransform().TransformPoint(Vector3f(0, -m_BaseOffset, 0));
}

// Inverse of GetBasePoint: where the transform has to be for its foot to land on base. With base y
// 4 and offset 1, upright and unscaled, it is y 5.
Vector3f NavMeshAgent::TransformPositionFor(const Vector3f& base) const
{
    return GetTransform().GetPositionForLocalPointAt(base, Vector3f(0, -m_BaseOffset, 0));
}

AgentSettings NavMeshAgent::GetCrowdParameters() const
{
    Vector3f scale(1, 1, 1);
    if (GetGameObjectPtr() && GetGameObjectPtr()->GetTransformPtr())
        scale = GetTransform().GetApproximateWorldScale();
    // The agent is round, so the larger horizontal scale is used, and the absolute value handles
    // mirrored objects. Scale (2, 1, -3) with radius 0.5 gives 1.5.
    const float sxz = std::max(std::fabs(scale.x), std::fabs(scale.z));
    const float sy = std::fabs(scale.y);
    AgentSettings s = {};
    s.radius = std::max(sxz * m_Radius, kAgentMinSize);
    s.height = std::max(sy * m_Height, kAgentMinSize);
    s.maxAcceleration = m_Acceleration;
    s.maxSpeed = m_Speed;
    // The crowd's scale runs opposite to the component's: the default 50 becomes 49, and 0 becomes
    // 99.
    s.priority = 99 - m_AvoidancePriority;
    s.updateFlags = uint8_t((m_ObstacleAvoidanceType != 0 ? kAgentAvoidance : 0) |
                            (m_AutoTraverseOffMeshLink ? kAgentAutoTraverseLinks : 0) |
                            (m_AutoBraking ? kAgentAutoBraking : 0));
    s.avoidanceType = uint8_t(m_ObstacleAvoidanceType);
    s.walkableMask = m_WalkableMask;
    return s;
}

// Common end of the setters. While the agent is not placed, the clamped values simply wait in the
// fields until AddToCrowdSystem reads them.
void NavMeshAgent::UpdateCrowdParameters()
{
    CheckConsistency();
    if (IsPlaced() && Crowd())
        Crowd()->ApplyAgentSettings(m_Handle, GetCrowdParameters());
}

void NavMeshAgent::AddToCrowdSystem()
{
    // Outside play mode, or when already placed, this does nothing and logs nothing, so it may be
    // called repeatedly.
    if (!IsPlayMode() || m_Handle != -1)
        return;
    NavMeshManager* manager = GetNavMeshManager();
    if (!manager || !manager->GetInternalQuery())
    {
        WarningStringObject("Failed to create agent because there is no valid NavMesh", GetInstanceID());
        return;
    }
    CrowdManager* crowd = manager->GetCrowd();
    const Vector3f base = GetBasePoint();
    if (!crowd->CreateAgent(&m_Handle, &base.x, GetCrowdParameters()))
    {
        m_Handle = -1;
        WarningStringObject("Failed to create agent because it is not close enough to the NavMesh", GetInstanceID());
        return;
    }
    const AgentRecord* agent = crowd->GetAgentRecord(m_Handle);
    // A fresh agent's target is the place where it stands. That is a real polygon and not -1, so
    // HasPath has to look at the agent's state as well.
    m_TargetPolygon = agent->corridor.GetFirstPoly();
    m_Destination = m_RequestedDestination = AgentVec(agent->corridor.GetPosition());
    m_Yaw = AgentInfinity();
    // The layer costs are copied into the agent. Costs set through SetLayerCost live only in the
    // crowd, so leaving and rejoining, as Warp does, returns to the layer costs.
    float costs[kNavAreaCount];
    for (int i = 0; i < kNavAreaCount; ++i)
        costs[i] = GetNavMeshLayerCostOrDefault(i);
    crowd->SetAgentAreaCosts(m_Handle, costs, kNavAreaCount);
}

// The handle is cleared even when the crowd is already gone, so that the agent does not count as
// placed afterwards.
void NavMeshAgent::RemoveFromCrowdSystem()
{
    if (m_Handle == -1)
        return;
    if (CrowdManager* crowd = Crowd())
        crowd->DestroyAgent(&m_Handle);
    m_Handle = -1;
    m_TargetPolygon = PolygonRef(-1);
}

void NavMeshAgent::OnNavMeshChanged()
{
    if (!IsPlaced())
    {
        AddToCrowdSystem();
        return;
    }
    // The old polygon reference belongs to the previous mesh. Dropping it makes SetDestination
    // below issue a full request, even if the new lookup returned the same number.
    m_TargetPolygon = PolygonRef(-1);
    // An agent that finds no place on the new mesh leaves the crowd, but remains registered and
    // can join at the next mesh change.
    if (!Crowd()->RelocateAgent(m_Handle))
    {
        RemoveFromCrowdSystem();
        return;
    }
    // The raw request is used and not the snapped destination, since the nearest point may differ
    // on the new mesh.
    if (m_AutoRepath && (m_Flags & kDestinationSet))
        SetDestination(m_RequestedDestination);
}

// ---- Guarded operations ----------------------------------------------------

bool NavMeshAgent::SetDestination(const Vector3f& position)
{
    if (!IsPlacedOrLog("SetDestination"))
        return false;
    // Stored before the lookup, so a request that finds no polygon now is still remembered and
    // automatic repathing can try it again.
    m_RequestedDestination = position;
    m_Flags |= kDestinationSet;
    CrowdManager* crowd = Crowd();
    float nearest[3];
    const PolygonRef polygon = crowd->GetNavQuery()->LocateNearestPolygon(&position.x, crowd->GetQueryExtents(),
                                                                         *crowd->GetAgentFilter(m_Handle), nearest);
    if (!polygon)
        return false;
    // A different target polygon, or a stale corridor, needs a new path request. When the polygon
    // is the same and the corridor is current, moving the end point within it is enough, which
    // spares a search when a target is followed closely. m_TargetPolygon changes only after the
    // crowd has accepted the request.
    if (m_TargetPolygon == PolygonRef(-1) || m_TargetPolygon != polygon)
    {
        if (!crowd->SetAgentDestination(m_Handle, polygon, nearest))
            return false;
        m_TargetPolygon = polygon;
    }
    else if (IsPathStale())
    {
        if (!crowd->SetAgentDestination(m_Handle, polygon, nearest))
            return false;
    }
    else if (!crowd->NudgeAgentDestination(m_Handle, m_TargetPolygon, nearest))
        return false;
    m_Destination = AgentVec(nearest);
    // A new destination also ends a Stop. Switching position updates back on moves the crowd's
    // agent to the transform if they had been off.
    if (m_Flags & kStopped)
    {
        m_Flags &= uint8_t(~kStopped);
        SetUpdatePosition(true);
    }
    return true;
}

float NavMeshAgent::GetRemainingDistance()
{
    if (!IsPlacedOrLog("GetRemainingDistance"))
        return AgentInfinity();
    return Crowd()->GetRemainingDistance(m_Handle);
}

// The path starts at the agent's corridor position, not at the transform, and does not change the
// path being followed.
int NavMeshAgent::CalculatePolygonPath(const Vector3f& target, NavMeshPath& path)
{
    if (!IsPlacedOrLog("CalculatePolygonPath"))
        return 0;
    NavMesh* mesh = GetLevelNavMesh();
    if (!mesh)
        return 0;
    const AgentRecord* agent = Crowd()->GetAgentRecord(m_Handle);
    return mesh->CalculatePolygonPath(path, AgentVec(agent->corridor.GetPosition()), target,
                                      *Crowd()->GetAgentFilter(m_Handle));
}

bool NavMeshAgent::SetPath(const NavMeshPath& path)
{
    if (!IsPlacedOrLog("SetPath"))
        return false;
    // The current path is dropped before the new one is examined, so an invalid argument still
    // leaves the agent without a path. This also clears the destination flag, which keeps
    // automatic repathing from replacing the path given here.
    ResetPath();
    if (path.status == kPathInvalid || path.polygonCount <= 0)
        return false;
    const int count = std::min(path.polygonCount, int(NavMeshPath::kMaxPolygons));
    CrowdManager* crowd = Crowd();
    crowd->SetAgentPath(m_Handle, &path.source.x, &path.target.x, path.polygons, count, path.status == kPathPartial);
    // The corridor is checked to end on the path's last polygon. If it does not, the path was not
    // taken over as given, and the target polygon stays at -1 from the reset.
    const PolygonRef last = crowd->GetAgentRecord(m_Handle)->corridor.GetLastPoly();
    if (last != path.polygons[count - 1])
        return false;
    m_TargetPolygon = last;
    return true;
}

void NavMeshAgent::ResetPath()
{
    if (!IsPlacedOrLog("ResetPath"))
        return;
    Crowd()->ResetAgentPath(m_Handle);
    // Without the destination flag UpdateState no longer repaths. A stopped agent is also
    // released, and the next UpdateStopping resumes it.
    m_Flags &= uint8_t(~(kWithinStoppingDistance | kStopped | kDestinationSet));
    m_TargetPolygon = PolygonRef(-1);
}

bool NavMeshAgent::DistanceToEdge(NavMeshHit& hit)
{
    // When the agent is not placed, hit is left untouched; without a level mesh it is set to the
    // no-hit record. Raycast follows the same rule.
    if (!IsPlacedOrLog("DistanceToEdge"))
        return false;
    NavMesh* mesh = GetLevelNavMesh();
    if (!mesh)
    {
        hit.SetNoHit();
        return false;
    }
    return mesh->DistanceToEdge(hit, AgentVec(Crowd()->GetAgentRecord(m_Handle)->corridor.GetPosition()),
                                *Crowd()->GetAgentFilter(m_Handle));
}

bool NavMeshAgent::Raycast(const Vector3f& target, NavMeshHit& hit)
{
    if (!IsPlacedOrLog("Raycast"))
        return false;
    NavMesh* mesh = GetLevelNavMesh();
    if (!mesh)
    {
        hit.SetNoHit();
        return false;
    }
    return mesh->Raycast(hit, AgentVec(Crowd()->GetAgentRecord(m_Handle)->corridor.GetPosition()), target,
                         *Crowd()->GetAgentFilter(m_Handle));
}

// Walks the corners ahead until a ray is blocked or maxDistance is used up. True means that
// something the filter excludes, or an edge, was met within that distance.
bool NavMeshAgent::SamplePathPosition(int areaMask, float maxDistance, NavMeshHit& hit)
{
    if (!IsPlacedOrLog("SamplePathPosition"))
        return false;
    CrowdManager* crowd = Crowd();
    const AgentRecord* agent = crowd->GetAgentRecord(m_Handle);
    // The filter is copied so that narrowing it with areaMask does not affect the agent's own
    // movement.
    NavQueryFilter filter = *crowd->GetAgentFilter(m_Handle);
    filter.includeMask &= uint32_t(areaMask);
    if (agent->cornerCount == 0 || maxDistance <= 0.0f)
    {
        hit.position = AgentVec(agent->position);
        hit.normal = Vector3f(0, 0, 0);
        hit.distance = 0.0f;
        hit.mask = GetCurrentPolygonMask();
        hit.hit = 0;
        return false;
    }
    // The agent already stands on a polygon the narrowed mask rejects, so the hit is at its own
    // position with distance 0.
    if (!crowd->GetNavQuery()->IsPolygonUsable(agent->corridor.GetFirstPoly(), filter))
    {
        hit.position = AgentVec(agent->corridor.GetPosition());
        hit.normal = Vector3f(0, 0, 0);
        hit.distance = 0.0f;
        hit.mask = GetCurrentPolygonMask();
        hit.hit = 1;
        return true;
    }
    NavMesh* mesh = GetLevelNavMesh();
    Vector3f from = AgentVec(agent->corridor.GetPosition());
    float travelled = 0.0f;
    for (int i = 0; i < agent->cornerCount; ++i)
    {
        const Vector3f corner = AgentVec(&agent->cornerPoints[i * 3]);
        // The ray reports a distance from the start of this segment, so the length of earlier
        // segments is added. A block beyond maxDistance is ignored here, and the length test below
        // ends the walk instead.
        if (mesh && mesh->Raycast(hit, from, corner, filter) && travelled + hit.distance <= maxDistance)
        {
            hit.distance += travelled;
            return true;
        }
        const float length = NavVecDist(&corner.x, &from.x);
        if (travelled + length > maxDistance)
        {
            // With segments of 4 and 6 and maxDistance 7, the first is passed whole and the second
            // stops at t = (7 - 4) / 6 = 0.5. The length cannot be 0 here, because travelled is at
            // most maxDistance and adding length exceeds it.
            const float t = (maxDistance - travelled) / length;
            NavVecLerp(&hit.position.x, &from.x, &corner.x, t);
            hit.normal = Vector3f(0, 0, 0);
            hit.distance = maxDistance;
            hit.mask = crowd->GetNavQuery()->GetPolygonFlags(agent->cornerPolygons[i]);
            hit.hit = 0;
            return false;
        }
        travelled += length;
        from = corner;
    }
    return false;
}

// The offset is applied to the crowd's position and not to the transform's, which differ while
// position updates are off.
void NavMeshAgent::Move(const Vector3f& offset)
{
    if (!IsPlacedOrLog("Move"))
        return;
    CrowdManager* crowd = Crowd();
    const float* p = crowd->GetAgentRecord(m_Handle)->position;
    const Vector3f target(p[0] + offset.x, p[1] + offset.y, p[2] + offset.z);
    crowd->MoveAgentOnSurface(m_Handle, &target.x);
    // The position is read again because the move is made on the surface and may end somewhere
    // other than the requested point.
    if (m_Flags & kUpdatePosition)
        GetTransform().SetPosition(TransformPositionFor(AgentVec(crowd->GetAgentRecord(m_Handle)->position)));
}

// The stopped flag alone takes effect at the next UpdateState, which halts the agent in the crowd.
// With stopUpdates the velocity is also zeroed at once and both position and rotation stop being
// written to the transform.
void NavMeshAgent::Stop(bool stopUpdates)
{
    if (!IsPlacedOrLog("Stop"))
        return;
    m_Flags |= kStopped;
    if (stopUpdates)
    {
        SetVelocity(Vector3f(0, 0, 0));
        SetUpdatePosition(false);
        m_Flags |= kStoppedUpdates;
    }
}

// Position updates are on afterwards, whatever they were before the stop. The stopped-updates flag
// is left for UpdateStopping to clear, so rotation starts again after the next UpdateState.
void NavMeshAgent::Resume()
{
    if (!IsPlacedOrLog("Resume"))
        return;
    m_Flags &= uint8_t(~kStopped);
    SetUpdatePosition(true);
}

void NavMeshAgent::CompleteOffMeshLink()
{
    if (!IsPlacedOrLog("CompleteOffMeshLink"))
        return;
    Crowd()->CompleteOffMeshLink(m_Handle);
}

// Changes this agent's cost alone; the shared layer cost is not touched.
void NavMeshAgent::SetLayerCost(uint32_t layer, float cost)
{
    if (!IsPlacedOrLog("SetLayerCost"))
        return;
    if (layer >= uint32_t(kNavAreaCount))
    {
        ErrorString("Index out of bounds");
        return;
    }
    Crowd()->SetAgentAreaCost(m_Handle, int(layer), cost);
}

float NavMeshAgent::GetLayerCost(uint32_t layer)
{
    // Both error cases return 0, so a caller cannot tell them from a stored cost of 0 by the value
    // alone.
    if (!IsPlacedOrLog("GetLayerCost"))
        return 0.0f;
    if (layer >= uint32_t(kNavAreaCount))
    {
        ErrorString("Index out of bounds");
        return 0.0f;
    }
    return Crowd()->GetAgentFilter(m_Handle)->areaCosts[layer];
}

// ---- Quiet operations -------------------------------------------------------

Vector3f NavMeshAgent::GetDestination() const
{
    // Once a path is in place the corridor's end is the true destination. While a request is
    // pending the corridor may still lead to the earlier target, so the last accepted destination
    // is returned instead.
    if (HasPath() && !IsPathPending())
        return AgentVec(Crowd()->GetAgentRecord(m_Handle)->corridor.GetTarget());
    return m_Destination;
}

Vector3f NavMeshAgent::GetPathEndPosition() const
{
    if (!IsPlaced() || !Crowd())
        return m_Destination;
    return AgentVec(Crowd()->GetAgentRecord(m_Handle)->corridor.GetTarget());
}

bool NavMeshAgent::HasPath() const
{
    if (!IsPlaced() || !Crowd() || m_TargetPolygon == PolygonRef(-1))
        return false;
    const AgentRecord* agent = Crowd()->GetAgentRecord(m_Handle);
    // A moving agent without corners has nowhere to go and counts as having no path. On a link, or
    // waiting for one, the path exists whatever the corner count.
    return agent->state == kAgentOnLink || agent->state == kAgentWaitingForLink ||
           (agent->state == kAgentMoving && agent->cornerCount > 0);
}

bool NavMeshAgent::IsPathPending() const
{
    return IsPlaced() && Crowd() && Crowd()->GetAgentRecord(m_Handle)->hasRequest != 0;
}

bool NavMeshAgent::IsPathStale() const
{
    return IsPlaced() && Crowd() && Crowd()->GetAgentRecord(m_Handle)->corridor.IsStale();
}

// An agent that is not placed and a corridor that is not valid both report an invalid path.
int NavMeshAgent::GetPathStatus() const
{
    if (!IsPlaced() || !Crowd())
        return kPathInvalid;
    const AgentCorridor& corridor = Crowd()->GetAgentRecord(m_Handle)->corridor;
    if (!corridor.IsValid())
        return kPathInvalid;
    return corridor.IsPartial() ? kPathPartial : kPathComplete;
}

bool NavMeshAgent::IsOnOffMeshLink() const
{
    return IsPlaced() && Crowd() && Crowd()->GetAgentRecord(m_Handle)->state == kAgentOnLink;
}

Vector3f NavMeshAgent::GetVelocity() const
{
    if (!IsPlaced() || !Crowd())
        return Vector3f(0, 0, 0);
    return AgentVec(Crowd()->GetAgentRecord(m_Handle)->previousPosition);
}

void NavMeshAgent::SetVelocity(const Vector3f& velocity)
{
    if (IsPlaced() && Crowd())
        Crowd()->SetAgentVelocity(m_Handle, &velocity.x);
}

Vector3f NavMeshAgent::GetDesiredVelocity() const
{
    if (!IsPlaced() || !Crowd())
        return Vector3f(0, 0, 0);
    return AgentVec(Crowd()->GetAgentRecord(m_Handle)->newVelocity);
}

// The simulated position, expressed as a transform position. It can run apart from the actual
// transform while position updates are off.
Vector3f NavMeshAgent::GetNextPosition() const
{
    if (!IsPlaced() || !Crowd())
        return GetTransform().GetPosition();
    return TransformPositionFor(AgentVec(Crowd()->GetAgentRecord(m_Handle)->position));
}

void NavMeshAgent::SetNextPosition(const Vector3f& position)
{
    if (!IsPlaced() || !Crowd())
        return;
    // Shifts a transform position to the matching foot position using the current offset between
    // them. With the transform at y 5 and its base at y 4, a request for y 8 moves the agent to y
    // 7.
    const Vector3f base = position + (GetBasePoint() - GetTransform().GetPosition());
    Crowd()->MoveAgentOnSurface(m_Handle, &base.x);
}

Vector3f NavMeshAgent::GetSteeringTarget() const
{
    if (!IsPlaced() || !Crowd())
        return GetTransform().GetPosition();
    float target[3];
    CrowdManager::GetSteeringTarget(target, *Crowd()->GetAgentRecord(m_Handle));
    return AgentVec(target);
}

void NavMeshAgent::CopyPath(NavMeshPath& path) const
{
    if (!IsPlaced() || !Crowd())
    {
        path.polygonCount = 0;
        path.status = kPathInvalid;
        return;
    }
    const AgentCorridor& corridor = Crowd()->GetAgentRecord(m_Handle)->corridor;
    // A corridor longer than the record's 256 polygons is cut to its first 256.
    const int count = std::min(corridor.GetPathCount(), int(NavMeshPath::kMaxPolygons));
    std::copy(corridor.GetPath(), corridor.GetPath() + count, path.polygons);
    path.polygonCount = count;
    path.source = AgentVec(corridor.GetPosition());
    path.target = AgentVec(corridor.GetTarget());
    path.status = GetPathStatus();
}

// Leaving and rejoining gives the agent a new corridor at the new place. AddToCrowdSystem also
// resets the requested destination to that place, so automatic repathing does not lead back to the
// old goal. Returns false if the agent could not be placed there, although the transform has moved
// by then.
bool NavMeshAgent::Warp(const Vector3f& position)
{
    RemoveFromCrowdSystem();
    GetTransform().SetPosition(position);
    AddToCrowdSystem();
    return IsPlaced();
}

// Has no guard of its own: callers must have checked that the agent is placed. On a link, the
// link's flags are reported in place of those of the corridor's first polygon.
uint32_t NavMeshAgent::GetCurrentPolygonMask() const
{
    CrowdManager* crowd = Crowd();
    PolygonRef polygon = crowd->GetAgentRecord(m_Handle)->corridor.GetFirstPoly();
    if (IsOnOffMeshLink())
        polygon = crowd->GetLinkTraversal(m_Handle)->linkPolygon;
    return crowd->GetNavQuery()->GetPolygonFlags(polygon);
}

// Switching a link off stores the instance ID found in the link's user ID, and switching it on
// again uses that stored ID and then forgets it. If the ID names no OffMeshLink component, the
// link is toggled directly in the level's mesh.
void NavMeshAgent::ActivateCurrentOffMeshLink(bool activated)
{
    if (!IsOnOffMeshLink())
        return;
    const PolygonRef link = Crowd()->GetLinkTraversal(m_Handle)->linkPolygon;
    int32_t owner = 0;
    if (!activated)
    {
        uint32_t id = 0;
        if (const RuntimeNavMesh* mesh = Crowd()->GetNavQuery()->GetMesh())
            mesh->GetOffMeshLinkUserId(link, &id);
        owner = m_HeldLinkOwner = int32_t(id);
    }
    else
    {
        owner = m_HeldLinkOwner;
        m_HeldLinkOwner = 0;
    }
    if (OffMeshLink* component = CastToClass<OffMeshLink>(ObjectFromInstanceID(owner)))
    {
        component->SetActivated(activated);
        return;
    }
    if (NavMeshSettings* settings = GetNavMeshSettings())
        settings->SetOffMeshLinkActivated(link, activated);
}

// Needs a placed agent. Returns false and leaves data unchanged when the mesh gives no link
// information for the reference, which GetNextOffMeshLinkData uses to pass over ordinary polygons.
bool NavMeshAgent::GetOffMeshLinkData(OffMeshLinkData& data, PolygonRef link) const
{
    const RuntimeNavMesh* mesh = Crowd()->GetNavQuery()->GetMesh();
    uint32_t owner = 0;
    int type = 0;
    bool activated = false;
    if (!mesh || !mesh->GetOffMeshLinkInfo(link, &owner, &type, &activated))
        return false;
    data.valid = 1;
    data.activated = activated ? 1 : 0;
    data.instanceID = int32_t(owner);
    data.linkType = type;
    return true;
}

bool NavMeshAgent::GetCurrentOffMeshLinkData(OffMeshLinkData& data) const
{
    // Cleared first, so that a false return does not leave an older link's values in the record.
    data = OffMeshLinkData();
    if (!IsOnOffMeshLink())
        return false;
    const OffMeshLinkTraversal* traversal = Crowd()->GetLinkTraversal(m_Handle);
    if (!GetOffMeshLinkData(data, traversal->linkPolygon))
        return false;
    data.startPos = AgentVec(traversal->linkStart);
    data.endPos = AgentVec(traversal->linkEnd);
    return true;
}

bool NavMeshAgent::GetNextOffMeshLinkData(OffMeshLinkData& data) const
{
    data = OffMeshLinkData();
    if (!IsPlaced() || !Crowd())
        return false;
    const AgentCorridor& corridor = Crowd()->GetAgentRecord(m_Handle)->corridor;
    if (!corridor.IsValid())
        return false;
    const RuntimeNavMesh* mesh = Crowd()->GetNavQuery()->GetMesh();
    // Starts at 1 because the end points are looked up from the polygon before the link, which
    // fixes the side from which the link is entered.
    for (int i = 1; i < corridor.GetPathCount(); ++i)
    {
        const PolygonRef polygon = corridor.GetPath()[i];
        if (!GetOffMeshLinkData(data, polygon))
            continue;
        float start[3], end[3];
        if (NavStatusFailed(mesh->GetOffMeshLinkEndPoints(corridor.GetPath()[i - 1], polygon, start, end)))
        {
            // The link fields were already filled in above, so they are cleared again before
            // failure is reported.
            data = OffMeshLinkData();
            return false;
        }
        data.startPos = AgentVec(start);
        data.endPos = AgentVec(end);
        return true;
    }
    data = OffMeshLinkData();
    return false;
}

// ---- Setters ----------------------------------------------------------------

void NavMeshAgent::SetRadius(float value)
{
    // std::max returns its first argument when that is not-a-number, so such a value passes here
    // and is replaced by the minimum in CheckConsistency. SetHeight behaves the same way.
    m_Radius = std::max(value, kAgentMinSize);
    UpdateCrowdParameters();
}
void NavMeshAgent::SetHeight(float value)
{
    m_Height = std::max(value, kAgentMinSize);
    UpdateCrowdParameters();
}
void NavMeshAgent::SetSpeed(float value)
{
    m_Speed = !(value >= 0.0f) ? 0.0f : std::min(value, kAgentMaxSpeed);
    UpdateCrowdParameters();
}
void NavMeshAgent::SetAcceleration(float value)
{
    // Stored as given; a negative value becomes 0 in UpdateCrowdParameters. The angular speed and
    // priority setters rely on the same clamping.
    m_Acceleration = value;
    UpdateCrowdParameters();
}
void NavMeshAgent::SetAngularSpeed(float value)
{
    m_AngularSpeed = value;
    UpdateCrowdParameters();
}
void NavMeshAgent::SetAvoidancePriority(int value)
{
    m_AvoidancePriority = value;
    UpdateCrowdParameters();
}
void NavMeshAgent::SetObstacleAvoidanceType(int value)
{
    // Zero switches avoidance off in the crowd's update flags; any other value switches it on and
    // is passed along as the type.
    m_ObstacleAvoidanceType = value;
    UpdateCrowdParameters();
}
void NavMeshAgent::SetAutoTraverseOffMeshLink(bool value)
{
    m_AutoTraverseOffMeshLink = value;
    UpdateCrowdParameters();
}
void NavMeshAgent::SetAutoBraking(bool value)
{
    m_AutoBraking = value;
    UpdateCrowdParameters();
}
void NavMeshAgent::SetWalkableMask(uint32_t mask)
{
    if (mask == m_WalkableMask)
        return;
    m_WalkableMask = mask;
    UpdateCrowdParameters();
}

void NavMeshAgent::SetBaseOffset(float offset)
{
    // A not-a-number or infinite offset would put the transform nowhere.
    if (!std::isfinite(offset))
        return;
    m_BaseOffset = offset;
    // The agent keeps its place and the transform moves: on an upright, unscaled object, raising
    // the offset from 0 to 1 lifts it by 1.
    if (IsPlaced() && Crowd() && (m_Flags & kUpdatePosition))
        GetTransform().SetPosition(TransformPositionFor(AgentVec(Crowd()->GetAgentRecord(m_Handle)->position)));
}

void NavMeshAgent::SetUpdatePosition(bool on)
{
    const bool was = (m_Flags & kUpdatePosition) != 0;
    m_Flags = on ? uint8_t(m_Flags | kUpdatePosition) : uint8_t(m_Flags & ~kUpdatePosition);
    // While updates were off the transform may have been moved elsewhere. The agent is brought to
    // it on the change from off to on; otherwise the next UpdateTransform would pull the object
    // back to the old simulated position.
    if (on && !was && IsPlaced() && Crowd())
    {
        const Vector3f base = GetBasePoint();
        Crowd()->SetAgentPosition(m_Handle, &base.x);
    }
}

void NavMeshAgent::SetUpdateRotation(bool on)
{
    m_Flags = on ? uint8_t(m_Flags | kUpdateRotation) : uint8_t(m_Flags & ~kUpdateRotation);
    // Turning starts from the heading the object has now, not from one remembered before rotation
    // updates were off.
    if (on && GetGameObjectPtr())
        m_Yaw = AgentYawFromRotation(GetTransform().GetRotation());
}

// ---- Per-frame updates ------------------------------------------------------

void NavMeshAgent::UpdateState()
{
    if (!IsPlaced() || !Crowd())
        return;
    // Read once, before stopping or repathing can change the path, so both steps judge the same
    // distance.
    const float remaining = Crowd()->GetRemainingDistance(m_Handle);
    UpdateStopping(remaining);
    if (m_AutoRepath && (m_Flags & kDestinationSet))
        UpdateAutoRepath(remaining);
}

void NavMeshAgent::UpdateStopping(float remaining)
{
    // The comparison is strict, so with the default stopping distance of 0 an agent that has
    // arrived exactly is not marked as within it.
    if (m_StoppingDistance > remaining && HasPath())
        m_Flags |= kWithinStoppingDistance;
    else
        m_Flags &= uint8_t(~kWithinStoppingDistance);
    // Rotation suppression lasts only as long as the stop that caused it.
    if (!(m_Flags & kStopped))
        m_Flags &= uint8_t(~kStoppedUpdates);
    // Decided anew on each update, so an agent held by its stopping distance starts again by
    // itself when the target moves away.
    if (m_Flags & (kWithinStoppingDistance | kStopped))
        Crowd()->StopAgent(m_Handle);
    else
        Crowd()->ResumeAgent(m_Handle);
}

void NavMeshAgent::UpdateAutoRepath(float remaining)
{
    const AgentRecord* agent = Crowd()->GetAgentRecord(m_Handle);
    const AgentCorridor& corridor = agent->corridor;
    // An invalid corridor is replaced at once. A partial one is retried only when it is stale, the
    // agent is not on a link, and the agent is within its own radius of the end, so that it walks
    // the known part first.
    const bool repath = !corridor.IsValid() || (!IsOnOffMeshLink() && corridor.IsPartial() && corridor.IsStale() &&
                                                remaining <= agent->settings.radius);
    if (!repath)
        return;
    // Forces a full request; otherwise a target on the same polygon could end up as a mere nudge
    // of the old corridor.
    m_TargetPolygon = PolygonRef(-1);
    SetDestination(m_RequestedDestination);
}

// Position and rotation are written silently and announced together in one notification. The mask
// values, 1 for position and 2 for rotation, are the ones OnTransformChanged tests.
void NavMeshAgent::UpdateTransform(float deltaTime)
{
    if (!IsPlaced() || !Crowd() || !GetGameObjectPtr())
        return;
    Transform& transform = GetTransform();
    int mask = 0;
    if (m_Flags & kUpdatePosition)
    {
        transform.SetPositionSilently(TransformPositionFor(AgentVec(Crowd()->GetAgentRecord(m_Handle)->position)));
        mask = 1;
    }
    if ((m_Flags & kUpdateRotation) && !(m_Flags & kStoppedUpdates))
    {
        UpdateRotation(transform, deltaTime);
        mask |= 2;
    }
    if (mask != 0)
    {
        // The agent moved itself: its own change handler stays quiet.
        AgentSetHandlerBit(false);
        transform.NotifyTransformChanged(mask);
        AgentSetHandlerBit(true);
    }
}

void NavMeshAgent::UpdateRotation(Transform& transform, float deltaTime)
{
    // Infinity means that the heading was never read or was changed from outside, so it is taken
    // from the transform.
    if (m_Yaw == AgentInfinity())
        m_Yaw = AgentYawFromRotation(transform.GetRotation());
    const float* v = Crowd()->GetAgentRecord(m_Handle)->velocity;
    const float s2 = v[0] * v[0] + v[2] * v[2];
    // Compares the squared horizontal speed, so the limit is a speed of about 0.032. Below it the
    // direction is too unsteady to follow and the last heading is kept.
    if (s2 > 0.001f)
    {
        const float target = std::atan2(v[0], v[2]);
        float diff = target - m_Yaw;
        // Brings the difference into one turn and then to the shorter way round. From yaw 3.0 to
        // target -3.0 the raw difference is -6.0; adding a full turn gives about 0.283, so the
        // agent turns slightly onward and not almost all the way back.
        diff -= std::floor(diff / kAgentTwoPi) * kAgentTwoPi;
        if (diff > 3.14159265f)
            diff -= kAgentTwoPi;
        // Degrees to radians per second: the default 120 becomes about 2.09.
        const float maxTurn = m_AngularSpeed / 360.0f * kAgentTwoPi;
        // The rate falls with the remaining angle, which eases the turn out. At speed 3 with 0.2
        // radians left it is 0.2 * 4 = 0.8 per second, below the default maximum.
        const float rate = std::min(maxTurn, std::fabs(diff) * (std::sqrt(s2) + 1.0f));
        // Limits the step to the remaining angle, so a long frame cannot overshoot the target
        // heading.
        const float step = std::min(rate * deltaTime, std::fabs(diff));
        m_Yaw += diff >= 0.0f ? step : -step;
    }
    // The rotation is built from the yaw alone, so any pitch or roll on the transform is replaced.
    transform.SetRotationSilently(Quaternionf(0.0f, std::sin(m_Yaw * 0.5f), 0.0f, std::cos(m_Yaw * 0.5f)));
}

// Reacts to changes made by other code. The agent's own writes in UpdateTransform do not arrive
// here, since the handler bit is off during that notification.
void NavMeshAgent::OnTransformChanged(int mask)
{
    if (!IsPlaced() || !Crowd())
        return;
    if (mask & 1)
    {
        const Vector3f base = GetBasePoint();
        Crowd()->SetAgentPosition(m_Handle, &base.x);
    }
    // The heading is only marked as unknown and is read when UpdateRotation next runs.
    if (mask & 2)
        m_Yaw = AgentInfinity();
    // The crowd's radius and height are derived from the world scale, so they are computed and
    // sent again.
    if (mask & 8)
        UpdateCrowdParameters();
}
