// The scripts' navigation: agents, the level mesh's static queries, off-mesh
// links, paths and obstacles, over the navigation components.
//
// Hit and link records cross by reference in the runtime's own layout, which
// is checked once against the native records before any is written. A path
// object's native record is found through the live-record registry, never
// trusted from the managed field alone; records are plain heap blocks, so
// the collector's finaliser thread can free them.

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"
#include "iPhonePlayer-armv7Generated/RenderingBindingSupport.h"

namespace
{
// Corner buffers below this size live on the stack.
const size_t kNavCornerStackBytes = 2000;

// The native records that live managed paths own. A script can write any
// value into a path's field, so an address is used only when it is found
// here; the finaliser thread frees records while the main thread looks them
// up, hence the lock.
class NavPathRegistry
{
public:
    // The path's record field, at the offset the runtime gives it.
    static NavMeshPath** Field(ScriptingObjectPtr path)
    {
        MonoClassField* field =
            mono_class_get_field_from_name(mono_object_get_class((MonoObject*)path), "m_NativePath");
        if (!field)
            RaiseKorvaException("The managed NavMeshPath lacks its native record field");
        return reinterpret_cast<NavMeshPath**>(reinterpret_cast<char*>(path) + mono_field_get_offset(field));
    }
    void Adopt(ScriptingObjectPtr path, NavMeshPath* record)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Live.insert(record);
        }
        *Field(path) = record;
    }
    NavMeshPath* Find(ScriptingObjectPtr path)
    {
        if (!path)
            return nullptr;
        NavMeshPath* record = *Field(path);
        std::lock_guard<std::mutex> lock(m_Mutex);
        return record && m_Live.count(record) ? record : nullptr;
    }
    // Forgets the path's record and hands it to the caller to free; null
    // when it had none, so a second release does nothing.
    NavMeshPath* Release(ScriptingObjectPtr path)
    {
        if (!path)
            return nullptr;
        NavMeshPath* record = *Field(path);
        std::lock_guard<std::mutex> lock(m_Mutex);
        return record && m_Live.erase(record) ? record : nullptr;
    }

    size_t LiveCount()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Live.size();
    }

private:
    std::mutex m_Mutex;
    std::unordered_set<NavMeshPath*> m_Live;
};

NavPathRegistry& NavPathRecords()
{
    static NavPathRegistry records;
    return records;
}

NavMeshHit* NavHitOut(NavMeshHit* hit)
{
    static ManagedRecordCheck check;
    static const ManagedRecordField fields[] = {
        {"m_Position", offsetof(NavMeshHit, position)}, {"m_Normal", offsetof(NavMeshHit, normal)},
        {"m_Distance", offsetof(NavMeshHit, distance)}, {"m_Mask", offsetof(NavMeshHit, mask)},
        {"m_Hit", offsetof(NavMeshHit, hit)},
    };
    RequireManagedRecordLayout(check, "NavMeshHit", sizeof(NavMeshHit), fields, sizeof(fields) / sizeof(fields[0]));
    return RequireNonNull(hit);
}

void NavRequireLinkDataLayout()
{
    static ManagedRecordCheck check;
    static const ManagedRecordField fields[] = {
        {"m_Valid", offsetof(OffMeshLinkData, valid)},
        {"m_Activated", offsetof(OffMeshLinkData, activated)},
        {"m_InstanceID", offsetof(OffMeshLinkData, instanceID)},
        {"m_LinkType", offsetof(OffMeshLinkData, linkType)},
        {"m_StartPos", offsetof(OffMeshLinkData, startPos)},
        {"m_EndPos", offsetof(OffMeshLinkData, endPos)},
    };
    RequireManagedRecordLayout(check, "OffMeshLinkData", sizeof(OffMeshLinkData), fields,
                           sizeof(fields) / sizeof(fields[0]));
}

// A managed path's corner cache, at the offset the runtime gives the field.
void NavClearPathCorners(ScriptingObjectPtr path)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class((MonoObject*)path), "m_Corners");
    if (!field)
        RaiseKorvaException("The managed NavMeshPath lacks its corner cache");
    // Storing null needs no write barrier.
    *reinterpret_cast<MonoObject**>(reinterpret_cast<char*>(path) + mono_field_get_offset(field)) = nullptr;
}

// The live native record of a managed path; a null path raises "(null)",
// one whose record is not live (finalised, or a forged address) raises the
// plain null-reference exception.
NavMeshPath& NavPathRecord(ScriptingObjectPtr path)
{
    RequireNonNull(path);
    NavMeshPath* record = NavPathRecords().Find(path);
    if (!record)
        RaiseNullReferenceException("%s", "");
    return *record;
}

NavQueryFilter NavStaticFilter(int mask)
{
    NavQueryFilter filter;
    filter.SetDefaults();
    filter.includeMask = uint32_t(mask);
    return filter;
}

NavMeshAgent& NavAgent(ScriptingObjectPtr self)
{
    return ScriptingObjectToNativeOrThrow<NavMeshAgent>(self);
}
OffMeshLink& NavLink(ScriptingObjectPtr self)
{
    return ScriptingObjectToNativeOrThrow<OffMeshLink>(self);
}
NavMeshObstacle& NavObstacle(ScriptingObjectPtr self)
{
    return ScriptingObjectToNativeOrThrow<NavMeshObstacle>(self);
}

ScriptingObjectPtr NavWrapper(Object* object)
{
    return object ? GetOrCreateManagedWrapper(object) : nullptr;
}

ScriptingArrayPtr NavVector3Array(const Vector3f* data, size_t count)
{
    return CreatePackedScriptingArray(GetMonoManager().GetCommonClasses().vector3, data, count);
}

ScriptingArrayPtr NavIntArray(const std::vector<int32_t>& values)
{
    return CreatePackedScriptingArray((ScriptingClassPtr)mono_get_int32_class(), values);
}

void NavStoreArray(ScriptingArrayPtr* slot, ScriptingArrayPtr array)
{
    mono_gc_wbarrier_generic_store(slot, (MonoObject*)array);
}

// ---- NavMeshAgent ------------------------------------------------------------

#define NAV_AGENT_VECTOR_GET(name, getter)                                                                             \
    void NavMeshAgent_INTERNAL_get_##name(ScriptingObjectPtr self, Vector3f* out)                                      \
    {                                                                                                                  \
        *RequireNonNull(out) = NavAgent(self).getter();                                                                \
    }
#define NAV_AGENT_VECTOR_SET(name, setter)                                                                             \
    void NavMeshAgent_INTERNAL_set_##name(ScriptingObjectPtr self, const Vector3f* value)                              \
    {                                                                                                                  \
        NavAgent(self).setter(*RequireNonNull(value));                                                                 \
    }
#define NAV_AGENT_VALUE(name, type, getter, setter)                                                                    \
    type NavMeshAgent_get_##name(ScriptingObjectPtr self)                                                              \
    {                                                                                                                  \
        return type(NavAgent(self).getter());                                                                          \
    }                                                                                                                  \
    void NavMeshAgent_set_##name(ScriptingObjectPtr self, type value)                                                  \
    {                                                                                                                  \
        NavAgent(self).setter(value);                                                                                  \
    }
#define NAV_AGENT_BOOL(name, getter, setter)                                                                           \
    MonoBoolean NavMeshAgent_get_##name(ScriptingObjectPtr self)                                                       \
    {                                                                                                                  \
        return NavAgent(self).getter() ? 1 : 0;                                                                        \
    }                                                                                                                  \
    void NavMeshAgent_set_##name(ScriptingObjectPtr self, MonoBoolean value)                                           \
    {                                                                                                                  \
        NavAgent(self).setter(value != 0);                                                                             \
    }
#define NAV_AGENT_GET(name, type, getter)                                                                              \
    type NavMeshAgent_get_##name(ScriptingObjectPtr self)                                                              \
    {                                                                                                                  \
        return type(NavAgent(self).getter());                                                                          \
    }

bool NavAgentSetDestinationDropped(NavMeshAgent& agent, const Vector3f& v)
{
    return agent.SetDestination(v);
}

NAV_AGENT_VECTOR_GET(destination, GetDestination)
void NavMeshAgent_INTERNAL_set_destination(ScriptingObjectPtr self, const Vector3f* value)
{
    NavAgentSetDestinationDropped(NavAgent(self), *RequireNonNull(value));
}
NAV_AGENT_VECTOR_GET(velocity, GetVelocity)
NAV_AGENT_VECTOR_SET(velocity, SetVelocity)
NAV_AGENT_VECTOR_GET(nextPosition, GetNextPosition)
NAV_AGENT_VECTOR_SET(nextPosition, SetNextPosition)
NAV_AGENT_VECTOR_GET(steeringTarget, GetSteeringTarget)
NAV_AGENT_VECTOR_GET(desiredVelocity, GetDesiredVelocity)
NAV_AGENT_VECTOR_GET(pathEndPosition, GetPathEndPosition)
NAV_AGENT_VALUE(stoppingDistance, float, GetStoppingDistance, SetStoppingDistance)
NAV_AGENT_VALUE(baseOffset, float, GetBaseOffset, SetBaseOffset)
NAV_AGENT_VALUE(walkableMask, int32_t, GetWalkableMask, SetWalkableMask)
NAV_AGENT_VALUE(speed, float, GetSpeed, SetSpeed)
NAV_AGENT_VALUE(angularSpeed, float, GetAngularSpeed, SetAngularSpeed)
NAV_AGENT_VALUE(acceleration, float, GetAcceleration, SetAcceleration)
NAV_AGENT_VALUE(radius, float, GetRadius, SetRadius)
NAV_AGENT_VALUE(height, float, GetHeight, SetHeight)
NAV_AGENT_VALUE(obstacleAvoidanceType, int32_t, GetObstacleAvoidanceType, SetObstacleAvoidanceType)
NAV_AGENT_VALUE(avoidancePriority, int32_t, GetAvoidancePriority, SetAvoidancePriority)
NAV_AGENT_BOOL(autoTraverseOffMeshLink, GetAutoTraverseOffMeshLink, SetAutoTraverseOffMeshLink)
NAV_AGENT_BOOL(autoBraking, GetAutoBraking, SetAutoBraking)
NAV_AGENT_BOOL(autoRepath, GetAutoRepath, SetAutoRepath)
NAV_AGENT_BOOL(updatePosition, GetUpdatePosition, SetUpdatePosition)
NAV_AGENT_BOOL(updateRotation, GetUpdateRotation, SetUpdateRotation)
NAV_AGENT_GET(remainingDistance, float, GetRemainingDistance)
NAV_AGENT_GET(pathStatus, int32_t, GetPathStatus)
MonoBoolean NavMeshAgent_get_isOnOffMeshLink(ScriptingObjectPtr self)
{
    return NavAgent(self).IsOnOffMeshLink() ? 1 : 0;
}
MonoBoolean NavMeshAgent_get_hasPath(ScriptingObjectPtr self)
{
    return NavAgent(self).HasPath() ? 1 : 0;
}
MonoBoolean NavMeshAgent_get_pathPending(ScriptingObjectPtr self)
{
    return NavAgent(self).IsPathPending() ? 1 : 0;
}
MonoBoolean NavMeshAgent_get_isPathStale(ScriptingObjectPtr self)
{
    return NavAgent(self).IsPathStale() ? 1 : 0;
}

MonoBoolean NavMeshAgent_INTERNAL_CALL_SetDestination(ScriptingObjectPtr self, const Vector3f* target)
{
    return NavAgent(self).SetDestination(*RequireNonNull(target)) ? 1 : 0;
}
void NavMeshAgent_ActivateCurrentOffMeshLink(ScriptingObjectPtr self, MonoBoolean activated)
{
    NavAgent(self).ActivateCurrentOffMeshLink(activated != 0);
}
OffMeshLinkData NavMeshAgent_GetCurrentOffMeshLinkDataInternal(ScriptingObjectPtr self)
{
    NavRequireLinkDataLayout();
    OffMeshLinkData data;
    NavAgent(self).GetCurrentOffMeshLinkData(data);
    return data;
}
OffMeshLinkData NavMeshAgent_GetNextOffMeshLinkDataInternal(ScriptingObjectPtr self)
{
    NavRequireLinkDataLayout();
    OffMeshLinkData data;
    NavAgent(self).GetNextOffMeshLinkData(data);
    return data;
}
void NavMeshAgent_CompleteOffMeshLink(ScriptingObjectPtr self)
{
    NavAgent(self).CompleteOffMeshLink();
}
MonoBoolean NavMeshAgent_INTERNAL_CALL_Warp(ScriptingObjectPtr self, const Vector3f* position)
{
    return NavAgent(self).Warp(*RequireNonNull(position)) ? 1 : 0;
}
void NavMeshAgent_INTERNAL_CALL_Move(ScriptingObjectPtr self, const Vector3f* offset)
{
    NavAgent(self).Move(*RequireNonNull(offset));
}
void NavMeshAgent_Stop(ScriptingObjectPtr self, MonoBoolean stopUpdates)
{
    NavAgent(self).Stop(stopUpdates != 0);
}
void NavMeshAgent_Resume(ScriptingObjectPtr self)
{
    NavAgent(self).Resume();
}
void NavMeshAgent_ResetPath(ScriptingObjectPtr self)
{
    NavAgent(self).ResetPath();
}
MonoBoolean NavMeshAgent_SetPath(ScriptingObjectPtr self, ScriptingObjectPtr path)
{
    const NavMeshPath& record = NavPathRecord(path);
    return NavAgent(self).SetPath(record) ? 1 : 0;
}
void NavMeshAgent_CopyPathTo(ScriptingObjectPtr self, ScriptingObjectPtr path)
{
    NavMeshPath& record = NavPathRecord(path);
    NavAgent(self).CopyPath(record);
}
MonoBoolean NavMeshAgent_FindClosestEdge(ScriptingObjectPtr self, NavMeshHit* hit)
{
    NavMeshAgent& agent = NavAgent(self);
    return agent.DistanceToEdge(*NavHitOut(hit)) ? 1 : 0;
}
MonoBoolean NavMeshAgent_INTERNAL_CALL_Raycast(ScriptingObjectPtr self, const Vector3f* target, NavMeshHit* hit)
{
    NavMeshAgent& agent = NavAgent(self);
    return agent.Raycast(*RequireNonNull(target), *NavHitOut(hit)) ? 1 : 0;
}
MonoBoolean NavMeshAgent_INTERNAL_CALL_CalculatePathInternal(ScriptingObjectPtr self, const Vector3f* target,
                                                             ScriptingObjectPtr path)
{
    NavMeshPath& record = NavPathRecord(path);
    return NavAgent(self).CalculatePolygonPath(*RequireNonNull(target), record) > 0 ? 1 : 0;
}
MonoBoolean NavMeshAgent_SamplePathPosition(ScriptingObjectPtr self, int32_t mask, float maxDistance, NavMeshHit* hit)
{
    NavMeshAgent& agent = NavAgent(self);
    return agent.SamplePathPosition(mask, maxDistance, *NavHitOut(hit)) ? 1 : 0;
}
void NavMeshAgent_SetLayerCost(ScriptingObjectPtr self, int32_t layer, float cost)
{
    NavAgent(self).SetLayerCost(uint32_t(layer), cost);
}
float NavMeshAgent_GetLayerCost(ScriptingObjectPtr self, int32_t layer)
{
    return NavAgent(self).GetLayerCost(uint32_t(layer));
}

// ---- OffMeshLinkData -----------------------------------------------------------

ScriptingObjectPtr OffMeshLinkData_GetOffMeshLinkInternal(void*, int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return NavWrapper(CastToClass<OffMeshLink>(ObjectFromInstanceID(instanceID)));
}

// ---- NavMesh -------------------------------------------------------------------

// Runs a level-mesh query into the script's hit record; without a mesh the
// record is left in the no-hit state.
template <class Query> MonoBoolean NavLevelHitQuery(NavMeshHit* hit, Query query)
{
    NavMeshHit& out = *NavHitOut(hit);
    NavMesh* mesh = GetLevelNavMesh();
    if (!mesh)
    {
        out.SetNoHit();
        return 0;
    }
    return query(*mesh, out) ? 1 : 0;
}

MonoBoolean NavMesh_INTERNAL_CALL_Raycast(const Vector3f* source, const Vector3f* target, NavMeshHit* hit,
                                         int32_t mask)
{
    return NavLevelHitQuery(hit, [&](NavMesh& mesh, NavMeshHit& out) {
        return mesh.Raycast(out, *RequireNonNull(source), *RequireNonNull(target), NavStaticFilter(mask));
    });
}
MonoBoolean NavMesh_INTERNAL_CALL_CalculatePathInternal(const Vector3f* source, const Vector3f* target, int32_t mask,
                                                        ScriptingObjectPtr path)
{
    NavMeshPath& record = NavPathRecord(path);
    NavMesh* mesh = GetLevelNavMesh();
    if (!mesh)
        return 0;
    return mesh->CalculatePolygonPath(record, *RequireNonNull(source), *RequireNonNull(target),
                                      NavStaticFilter(mask)) > 0
               ? 1
               : 0;
}
MonoBoolean NavMesh_INTERNAL_CALL_FindClosestEdge(const Vector3f* source, NavMeshHit* hit, int32_t mask)
{
    return NavLevelHitQuery(hit, [&](NavMesh& mesh, NavMeshHit& out) {
        return mesh.DistanceToEdge(out, *RequireNonNull(source), NavStaticFilter(mask));
    });
}
MonoBoolean NavMesh_INTERNAL_CALL_SamplePosition(const Vector3f* source, NavMeshHit* hit, float maxDistance,
                                                 int32_t mask)
{
    return NavLevelHitQuery(hit, [&](NavMesh& mesh, NavMeshHit& out) {
        return mesh.SamplePosition(out, *RequireNonNull(source), NavStaticFilter(mask), maxDistance);
    });
}
void NavMesh_SetLayerCost(int32_t layer, float cost)
{
    if (NavMeshLayers* layers = GetNavMeshLayers())
        layers->SetLayerCost(uint32_t(layer), cost);
}
float NavMesh_GetLayerCost(int32_t layer)
{
    NavMeshLayers* layers = GetNavMeshLayers();
    return layers ? layers->GetLayerCost(uint32_t(layer)) : 0.0f;
}
int32_t NavMesh_GetNavMeshLayerFromName(ScriptingStringPtr name)
{
    const std::string text = ScriptingStringRefToStdString(name);
    NavMeshLayers* layers = GetNavMeshLayers();
    return layers ? layers->GetNavMeshLayerFromName(EngineString(text.c_str(), text.size())) : -1;
}
void NavMesh_TriangulateInternal(ScriptingArrayPtr* vertices, ScriptingArrayPtr* indices, ScriptingArrayPtr* layers)
{
    RequireNonNull(vertices);
    RequireNonNull(indices);
    RequireNonNull(layers);
    NavMeshTriangulation result;
    if (NavMesh* mesh = GetLevelNavMesh())
        mesh->Triangulate(result);
    NavStoreArray(vertices, NavVector3Array(result.vertices.data(), result.vertices.size()));
    NavStoreArray(indices, NavIntArray(result.indices));
    NavStoreArray(layers, NavIntArray(result.areas));
}
void NavMesh_Triangulate(ScriptingArrayPtr* vertices, ScriptingArrayPtr* indices)
{
    NavMesh* mesh = GetLevelNavMesh();
    if (!mesh)
        return;
    NavMeshTriangulation result;
    mesh->Triangulate(result);
    // Only the arrays the caller holds are replaced.
    if (vertices && *vertices)
        NavStoreArray(vertices, NavVector3Array(result.vertices.data(), result.vertices.size()));
    if (indices && *indices)
        NavStoreArray(indices, NavIntArray(result.indices));
}
void NavMesh_AddOffMeshLinks() {}
void NavMesh_RestoreNavMesh() {}

// ---- OffMeshLink ---------------------------------------------------------------

MonoBoolean OffMeshLink_get_activated(ScriptingObjectPtr self)
{
    return NavLink(self).GetActivated() ? 1 : 0;
}
void OffMeshLink_set_activated(ScriptingObjectPtr self, MonoBoolean value)
{
    NavLink(self).SetActivated(value != 0);
}
MonoBoolean OffMeshLink_get_occupied(ScriptingObjectPtr self)
{
    return NavLink(self).GetOccupied() ? 1 : 0;
}
float OffMeshLink_get_costOverride(ScriptingObjectPtr self)
{
    return NavLink(self).GetCostOverride();
}
void OffMeshLink_set_costOverride(ScriptingObjectPtr self, float value)
{
    NavLink(self).SetCostOverride(value);
}
MonoBoolean OffMeshLink_get_biDirectional(ScriptingObjectPtr self)
{
    return NavLink(self).GetBiDirectional() ? 1 : 0;
}
void OffMeshLink_set_biDirectional(ScriptingObjectPtr self, MonoBoolean value)
{
    NavLink(self).SetBiDirectional(value != 0);
}
void OffMeshLink_UpdatePositions(ScriptingObjectPtr self)
{
    NavLink(self).UpdatePositions();
}
int32_t OffMeshLink_get_navMeshLayer(ScriptingObjectPtr self)
{
    return int32_t(NavLink(self).GetNavMeshLayer());
}
void OffMeshLink_set_navMeshLayer(ScriptingObjectPtr self, int32_t value)
{
    NavLink(self).SetNavMeshLayer(uint32_t(value));
}
MonoBoolean OffMeshLink_get_autoUpdatePositions(ScriptingObjectPtr self)
{
    return NavLink(self).GetAutoUpdatePositions() ? 1 : 0;
}
void OffMeshLink_set_autoUpdatePositions(ScriptingObjectPtr self, MonoBoolean value)
{
    NavLink(self).SetAutoUpdatePositions(value != 0);
}
Transform* NavLinkEnd(int32_t id)
{
    return CastToClass<Transform>(ObjectFromInstanceID(id));
}
ScriptingObjectPtr OffMeshLink_get_startTransform(ScriptingObjectPtr self)
{
    return NavWrapper(NavLinkEnd(NavLink(self).GetStartID()));
}
ScriptingObjectPtr OffMeshLink_get_endTransform(ScriptingObjectPtr self)
{
    return NavWrapper(NavLinkEnd(NavLink(self).GetEndID()));
}
void OffMeshLink_set_startTransform(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    OffMeshLink& link = NavLink(self);
    Transform* wanted = static_cast<Transform*>(ScriptingObjectToObject(value, Transform::GetClassIDStatic()));
    if (wanted != NavLinkEnd(link.GetStartID()))
        link.SetStartID(wanted ? wanted->GetInstanceID() : 0);
}
void OffMeshLink_set_endTransform(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    OffMeshLink& link = NavLink(self);
    Transform* wanted = static_cast<Transform*>(ScriptingObjectToObject(value, Transform::GetClassIDStatic()));
    if (wanted != NavLinkEnd(link.GetEndID()))
        link.SetEndID(wanted ? wanted->GetInstanceID() : 0);
}

// ---- NavMeshPath ---------------------------------------------------------------

void NavMeshPath_ctor(ScriptingObjectPtr self)
{
    RequireNonNull(self);
    void* block = std::malloc(sizeof(NavMeshPath));
    if (!block)
        RaiseKorvaException("Out of memory for a navigation path");
    NavPathRecords().Adopt(self, new (block) NavMeshPath());
    NavClearPathCorners(self);
}
// Runs on the collector's finaliser thread: the registry takes its lock, and
// the record is a block of the C library's heap, which any thread may free,
// so freeing it never depends on the engine's allocators on a thread the
// runtime owns.
void NavMeshPath_DestroyNavMeshPath(ScriptingObjectPtr self)
{
    if (NavMeshPath* record = NavPathRecords().Release(self))
    {
        record->~NavMeshPath();
        std::free(record);
    }
}
ScriptingArrayPtr NavMeshPath_CalculateCornersInternal(ScriptingObjectPtr self)
{
    const NavMeshPath& record = NavPathRecord(self);
    NavMesh* mesh = GetLevelNavMesh();
    if (!mesh || record.polygonCount <= 0)
        return NavVector3Array(nullptr, 0);
    const int capacity = record.polygonCount + 2;
    int count = 0;
    if (size_t(capacity) * sizeof(Vector3f) + 15 < kNavCornerStackBytes)
    {
        Vector3f corners[kNavCornerStackBytes / sizeof(Vector3f)];
        count = mesh->CalculatePathCorners(corners, capacity, record);
        return NavVector3Array(corners, size_t(count));
    }
    std::vector<Vector3f> corners(static_cast<size_t>(capacity));
    count = mesh->CalculatePathCorners(corners.data(), capacity, record);
    return NavVector3Array(corners.data(), size_t(count));
}
void NavMeshPath_ClearCornersInternal(ScriptingObjectPtr self)
{
    NavPathRecord(self).polygonCount = 0;
}
int32_t NavMeshPath_get_status(ScriptingObjectPtr self)
{
    return NavPathRecord(self).status;
}

// ---- NavMeshObstacle -----------------------------------------------------------

float NavMeshObstacle_get_height(ScriptingObjectPtr self)
{
    return NavObstacle(self).GetHeight();
}
void NavMeshObstacle_set_height(ScriptingObjectPtr self, float value)
{
    NavObstacle(self).SetHeight(value);
}
float NavMeshObstacle_get_radius(ScriptingObjectPtr self)
{
    return NavObstacle(self).GetRadius();
}
void NavMeshObstacle_set_radius(ScriptingObjectPtr self, float value)
{
    NavObstacle(self).SetRadius(value);
}
void NavMeshObstacle_INTERNAL_get_velocity(ScriptingObjectPtr self, Vector3f* out)
{
    *RequireNonNull(out) = NavObstacle(self).GetVelocity();
}
void NavMeshObstacle_INTERNAL_set_velocity(ScriptingObjectPtr self, const Vector3f* value)
{
    NavObstacle(self).SetVelocity(*RequireNonNull(value));
}
MonoBoolean NavMeshObstacle_get_carving(ScriptingObjectPtr self)
{
    return NavObstacle(self).GetCarving() ? 1 : 0;
}
void NavMeshObstacle_set_carving(ScriptingObjectPtr self, MonoBoolean value)
{
    NavObstacle(self).SetCarving(value != 0);
}
float NavMeshObstacle_get_carvingMoveThreshold(ScriptingObjectPtr self)
{
    return NavObstacle(self).GetCarvingMoveThreshold();
}
void NavMeshObstacle_set_carvingMoveThreshold(ScriptingObjectPtr self, float value)
{
    NavObstacle(self).SetCarvingMoveThreshold(value);
}
} // namespace

size_t NavigationLivePathRecordCount()
{
    return NavPathRecords().LiveCount();
}

void RegisterNavigationInternalCalls()
{
#define NAV_CALL(klass, method) REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine." #klass "::" #method, klass##_##method)
#define NAV_AGENT_VECTOR(name) NAV_CALL(NavMeshAgent, INTERNAL_get_##name); NAV_CALL(NavMeshAgent, INTERNAL_set_##name)
#define NAV_AGENT_PAIR(name) NAV_CALL(NavMeshAgent, get_##name); NAV_CALL(NavMeshAgent, set_##name)
    NAV_AGENT_VECTOR(destination);
    NAV_AGENT_PAIR(stoppingDistance);
    NAV_AGENT_VECTOR(velocity);
    NAV_AGENT_VECTOR(nextPosition);
    NAV_CALL(NavMeshAgent, INTERNAL_get_steeringTarget);
    NAV_CALL(NavMeshAgent, INTERNAL_get_desiredVelocity);
    NAV_CALL(NavMeshAgent, get_remainingDistance);
    NAV_AGENT_PAIR(baseOffset);
    NAV_CALL(NavMeshAgent, get_isOnOffMeshLink);
    NAV_AGENT_PAIR(autoTraverseOffMeshLink);
    NAV_AGENT_PAIR(autoBraking);
    NAV_AGENT_PAIR(autoRepath);
    NAV_CALL(NavMeshAgent, get_hasPath);
    NAV_CALL(NavMeshAgent, get_pathPending);
    NAV_CALL(NavMeshAgent, get_isPathStale);
    NAV_CALL(NavMeshAgent, get_pathStatus);
    NAV_CALL(NavMeshAgent, INTERNAL_get_pathEndPosition);
    NAV_AGENT_PAIR(walkableMask);
    NAV_AGENT_PAIR(speed);
    NAV_AGENT_PAIR(angularSpeed);
    NAV_AGENT_PAIR(acceleration);
    NAV_AGENT_PAIR(updatePosition);
    NAV_AGENT_PAIR(updateRotation);
    NAV_AGENT_PAIR(radius);
    NAV_AGENT_PAIR(height);
    NAV_AGENT_PAIR(obstacleAvoidanceType);
    NAV_AGENT_PAIR(avoidancePriority);
    NAV_CALL(NavMeshAgent, INTERNAL_CALL_SetDestination);
    NAV_CALL(NavMeshAgent, ActivateCurrentOffMeshLink);
    NAV_CALL(NavMeshAgent, GetCurrentOffMeshLinkDataInternal);
    NAV_CALL(NavMeshAgent, GetNextOffMeshLinkDataInternal);
    NAV_CALL(NavMeshAgent, CompleteOffMeshLink);
    NAV_CALL(NavMeshAgent, INTERNAL_CALL_Warp);
    NAV_CALL(NavMeshAgent, INTERNAL_CALL_Move);
    NAV_CALL(NavMeshAgent, Stop);
    NAV_CALL(NavMeshAgent, Resume);
    NAV_CALL(NavMeshAgent, ResetPath);
    NAV_CALL(NavMeshAgent, SetPath);
    NAV_CALL(NavMeshAgent, CopyPathTo);
    NAV_CALL(NavMeshAgent, FindClosestEdge);
    NAV_CALL(NavMeshAgent, INTERNAL_CALL_Raycast);
    NAV_CALL(NavMeshAgent, INTERNAL_CALL_CalculatePathInternal);
    NAV_CALL(NavMeshAgent, SamplePathPosition);
    NAV_CALL(NavMeshAgent, SetLayerCost);
    NAV_CALL(NavMeshAgent, GetLayerCost);

    NAV_CALL(OffMeshLinkData, GetOffMeshLinkInternal);

    NAV_CALL(NavMesh, INTERNAL_CALL_Raycast);
    NAV_CALL(NavMesh, INTERNAL_CALL_CalculatePathInternal);
    NAV_CALL(NavMesh, INTERNAL_CALL_FindClosestEdge);
    NAV_CALL(NavMesh, INTERNAL_CALL_SamplePosition);
    NAV_CALL(NavMesh, SetLayerCost);
    NAV_CALL(NavMesh, GetLayerCost);
    NAV_CALL(NavMesh, GetNavMeshLayerFromName);
    NAV_CALL(NavMesh, TriangulateInternal);
    NAV_CALL(NavMesh, Triangulate);
    NAV_CALL(NavMesh, AddOffMeshLinks);
    NAV_CALL(NavMesh, RestoreNavMesh);

    NAV_CALL(OffMeshLink, get_activated);
    NAV_CALL(OffMeshLink, set_activated);
    NAV_CALL(OffMeshLink, get_occupied);
    NAV_CALL(OffMeshLink, get_costOverride);
    NAV_CALL(OffMeshLink, set_costOverride);
    NAV_CALL(OffMeshLink, get_biDirectional);
    NAV_CALL(OffMeshLink, set_biDirectional);
    NAV_CALL(OffMeshLink, UpdatePositions);
    NAV_CALL(OffMeshLink, get_navMeshLayer);
    NAV_CALL(OffMeshLink, set_navMeshLayer);
    NAV_CALL(OffMeshLink, get_autoUpdatePositions);
    NAV_CALL(OffMeshLink, set_autoUpdatePositions);
    NAV_CALL(OffMeshLink, get_startTransform);
    NAV_CALL(OffMeshLink, set_startTransform);
    NAV_CALL(OffMeshLink, get_endTransform);
    NAV_CALL(OffMeshLink, set_endTransform);

    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.NavMeshPath::.ctor", NavMeshPath_ctor);
    NAV_CALL(NavMeshPath, DestroyNavMeshPath);
    NAV_CALL(NavMeshPath, CalculateCornersInternal);
    NAV_CALL(NavMeshPath, ClearCornersInternal);
    NAV_CALL(NavMeshPath, get_status);

    NAV_CALL(NavMeshObstacle, get_height);
    NAV_CALL(NavMeshObstacle, set_height);
    NAV_CALL(NavMeshObstacle, get_radius);
    NAV_CALL(NavMeshObstacle, set_radius);
    NAV_CALL(NavMeshObstacle, INTERNAL_get_velocity);
    NAV_CALL(NavMeshObstacle, INTERNAL_set_velocity);
    NAV_CALL(NavMeshObstacle, get_carving);
    NAV_CALL(NavMeshObstacle, set_carving);
    NAV_CALL(NavMeshObstacle, get_carvingMoveThreshold);
    NAV_CALL(NavMeshObstacle, set_carvingMoveThreshold);
#undef NAV_AGENT_PAIR
#undef NAV_AGENT_VECTOR
#undef NAV_CALL
}
