/*
 * Manages the storage of a crowd: slots for agents and obstacles, the arrays that run parallel to
 * them, and the navigation queries. Initialize comes before BindNavMesh, because it first releases
 * the queries that BindNavMesh creates and CreateAgent needs. A handle is an array index, so it
 * stays valid when growth moves the records. Path changes meet in the agent's corridor, which the
 * setters reset, refill or mark stale. A remainingDistance of -1 makes GetRemainingDistance work
 * the value out afresh.
 */
#include "Runtime/Navigation/MeshRuntime/CrowdManager.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"
#include "Runtime/Navigation/MeshRuntime/NavMemory.h"
#include "Runtime/Navigation/MeshRuntime/RuntimeNavMesh.h"

namespace
{
const float kCrowdInfinity = std::numeric_limits<float>::infinity();

// Replaces the caller's pointer only on success, so after a failure the old block is still owned
// and valid. Elements move as raw bytes and the added ones are uninitialised; GrowAgents and
// GrowObstacles fill in what needs a starting value.
template <class T> bool CrowdManagerGrow(T*& array, int capacity)
{
    T* grown = static_cast<T*>(NavMemRealloc(array, sizeof(T) * size_t(capacity)));
    if (!grown)
        return false;
    array = grown;
    return true;
}

// Positions and velocities handed in from outside (scripts, transforms) must
// be finite: one not-a-number would spread through avoidance into every
// neighbour's velocity.
bool CrowdManagerFinite(const float* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

} // namespace

CrowdManager::CrowdManager()
{
    // Zeroing gives null slice queries, which ReleaseAll and SetHeightQuery go through even if
    // BindNavMesh was not called.
    std::memset(&m_JobBlock, 0, sizeof(m_JobBlock));
    m_JobBlock.manager = this;
    for (int i = 0; i < kAvoidanceSetCount; ++i)
        m_Avoidance[i].SetDefaults();
}

CrowdManager::~CrowdManager()
{
    ReleaseAll();
    NavMemFree(m_Claims.links);
    m_Claims = {nullptr, 0, 0};
    m_PathQueue.ReleaseAll();
}

// Can run repeatedly, since pointers are nulled and counts zeroed: Initialize calls it first and
// the destructor calls it again.
void CrowdManager::ReleaseAll()
{
    // The records live in raw memory whose destructors are not run, so the corridors must give up
    // their paths while m_Agents still exists.
    for (int i = 0; i < m_AgentCapacity; ++i)
        m_Agents[i].corridor.ReleasePath();
    NavMemFree(m_Agents);
    NavMemFree(m_Traversals);
    NavMemFree(m_Filters);
    NavMemFree(m_TargetRequests);
    NavMemFree(m_Obstacles);
    NavMemFree(m_ObstacleFlags);
    NavMemFree(m_ActiveAgents);
    NavMemFree(m_ActiveObstacles);
    NavMemFree(m_PathResult);
    NavMemFree(m_Snapshots);
    m_Agents = nullptr;
    m_Traversals = nullptr;
    m_Filters = nullptr;
    m_TargetRequests = nullptr;
    m_Obstacles = nullptr;
    m_ObstacleFlags = nullptr;
    m_ActiveAgents = nullptr;
    m_ActiveObstacles = nullptr;
    m_PathResult = nullptr;
    m_Snapshots = nullptr;
    CrowdSpatialHash::Destroy(m_Hash);
    m_Hash = nullptr;
    NavQuery::Destroy(m_NavQuery);
    m_NavQuery = nullptr;
    for (NavQuery*& q : m_JobBlock.sliceQueries)
    {
        NavQuery::Destroy(q);
        q = nullptr;
    }
    m_AgentCapacity = m_FreeAgentHead = 0;
    m_ObstacleCapacity = m_ObstacleCount = 0;
    m_ActiveAgentCount = m_ActiveObstacleCount = 0;
    m_TargetRequestCount = 0;
}

bool CrowdManager::Initialize(int capacity, int pathIterationsPerUpdate)
{
    // GrowAgents refuses a capacity that is not larger than the current one, so a second
    // Initialize with the same size would fail without this reset to zero.
    ReleaseAll();
    m_PathIterations = pathIterationsPerUpdate;
    for (int i = 0; i < kAvoidanceSetCount; ++i)
        m_Avoidance[i].SetDefaults();
    if (capacity <= 0)
        return false;
    if (!GrowAgents(capacity) || !GrowObstacles(capacity))
        return false;
    m_PathResult = static_cast<PolygonRef*>(NavMemAlloc(sizeof(PolygonRef) * kPathResultMax));
    return m_PathResult != nullptr;
}

// Enlarges the arrays indexed by agent slot and chains the new slots into the free list. It
// expects that list to be empty, as it is in CreateAgent and Initialize, because the head is
// overwritten with the first new slot.
bool CrowdManager::GrowAgents(int capacity)
{
    if (capacity <= m_AgentCapacity)
        return false;
    // If one of these fails, the arrays already grown keep their larger block, but m_AgentCapacity
    // is not raised, so the extra room stays unused and a later attempt can repeat the step.
    if (!CrowdManagerGrow(m_Agents, capacity) || !CrowdManagerGrow(m_TargetRequests, capacity) ||
        !CrowdManagerGrow(m_Filters, capacity) || !CrowdManagerGrow(m_Traversals, capacity) ||
        !CrowdManagerGrow(m_ActiveAgents, capacity) || !CrowdManagerGrow(m_Snapshots, capacity))
        return false;
    for (int i = m_AgentCapacity; i < capacity; ++i)
    {
        m_Filters[i].SetDefaults();
        // The zero bytes serve the plain fields. Corridor and boundary are constructed afterwards,
        // as the memset would wipe what their constructors set.
        std::memset(static_cast<void*>(&m_Agents[i]), 0, sizeof(AgentRecord));
        new (&m_Agents[i].corridor) AgentCorridor();
        new (&m_Agents[i].boundary) AgentBoundary();
        m_Agents[i].active = 0;
        // A free slot keeps the index of the next free one here. Growing from 4 to 8 links slots
        // 4, 5, 6 and 7 to 5, 6, 7 and 8; 8 equals the new capacity and so ends the list.
        m_Agents[i].neighbourCount = i + 1;
        std::memset(&m_Traversals[i], 0, sizeof(OffMeshLinkTraversal));
    }
    m_FreeAgentHead = m_AgentCapacity;
    m_AgentCapacity = capacity;
    ResizeSpatialHash();
    return true;
}

// Unlike in GrowAgents, a capacity that is already reached counts as success.
bool CrowdManager::GrowObstacles(int capacity)
{
    if (capacity <= m_ObstacleCapacity)
        return true;
    if (!CrowdManagerGrow(m_ObstacleFlags, capacity) || !CrowdManagerGrow(m_Obstacles, capacity) ||
        !CrowdManagerGrow(m_ActiveObstacles, capacity))
        return false;
    for (int i = m_ObstacleCapacity; i < capacity; ++i)
    {
        m_ObstacleFlags[i] = 0;
        std::memset(&m_Obstacles[i], 0, sizeof(CrowdObstacle));
    }
    m_ObstacleCapacity = capacity;
    ResizeSpatialHash();
    return true;
}

void CrowdManager::ResizeSpatialHash()
{
    // The replacement is built before the old hash is destroyed, so a failed allocation leaves the
    // current one in place. With 100 agents and 20 obstacles the size passed is 4 * 120 = 480.
    CrowdSpatialHash* hash = CrowdSpatialHash::Create();
    if (!hash || !hash->Allocate(4 * (m_AgentCapacity + m_ObstacleCapacity)))
    {
        CrowdSpatialHash::Destroy(hash);
        return;
    }
    CrowdSpatialHash::Destroy(m_Hash);
    m_Hash = hash;
}

// Creates one main query and one for each job slice, so that parallel slices need not share one,
// and gives the path queue its mesh.
bool CrowdManager::BindNavMesh(const RuntimeNavMesh* navmesh, float baseRadius)
{
    m_NavMesh = navmesh;
    if (!m_PathQueue.Allocate(kPathResultMax, 4096, navmesh))
        return false;
    NavQuery::Destroy(m_NavQuery);
    m_NavQuery = NavQuery::Create(navmesh, 512);
    for (NavQuery*& q : m_JobBlock.sliceQueries)
    {
        NavQuery::Destroy(q);
        q = NavQuery::Create(navmesh, 0);
        if (!q)
            return false;
    }
    // The search box for snapping to the mesh scales with the radius: 0.5 gives 1.0 horizontally
    // and 0.75 vertically.
    NavVecSet(m_QueryExtents, 2.0f * baseRadius, 1.5f * baseRadius, 2.0f * baseRadius);
    return m_NavQuery != nullptr;
}

// Reaches the queries that exist at the time of the call, so it has to be repeated after
// BindNavMesh has created new ones.
void CrowdManager::SetHeightQuery(const NavHeightQuery* heightQuery)
{
    if (m_NavQuery)
        m_NavQuery->SetHeightQuery(heightQuery);
    for (NavQuery* q : m_JobBlock.sliceQueries)
        if (q)
            q->SetHeightQuery(heightQuery);
    if (m_PathQueue.GetQuery())
        m_PathQueue.GetQuery()->SetHeightQuery(heightQuery);
}

// ---- Agents ----

bool CrowdManager::CreateAgent(int* handle, const float* position, const AgentSettings& settings)
{
    *handle = -1;
    // A head at or beyond the capacity means that no slot is free. The capacity then doubles,
    // going 1, 2, 4 from an empty crowd.
    if (m_FreeAgentHead >= m_AgentCapacity && !GrowAgents(m_AgentCapacity ? m_AgentCapacity * 2 : 1))
        return false;
    if (!m_NavMesh || !m_NavQuery)
        return false;
    // The slot's own filter may still carry a former agent's mask, so the search uses a temporary
    // one built from the new settings.
    NavQueryFilter filter;
    filter.SetDefaults();
    filter.includeMask = settings.walkableMask;
    float snapped[3];
    const PolygonRef poly = m_NavQuery->LocateNearestPolygon(position, m_QueryExtents, filter, snapped);
    if (!poly)
        return false;
    const int slot = m_FreeAgentHead;
    AgentRecord& a = m_Agents[slot];
    // The free list is changed after this succeeds, so a failure leaves the slot available.
    if (!a.corridor.Allocate(m_NavMesh, kCorridorCapacity))
        return false;
    // Must be read before neighbourCount is set to 0 below, since it still holds the next free
    // slot.
    m_FreeAgentHead = a.neighbourCount;
    a.corridor.ResetTo(poly, snapped);
    a.boundary.Clear();
    a.settings = settings;
    ApplyAgentSettings(slot, settings);
    a.neighbourCount = 0;
    a.cornerCount = 0;
    NavVecSet(a.displacement, 0, 0, 0);
    NavVecSet(a.desiredVelocity, 0, 0, 0);
    NavVecSet(a.velocity, 0, 0, 0);
    NavVecSet(a.newVelocity, 0, 0, 0);
    NavVecSet(a.previousPosition, 0, 0, 0);
    NavVecCopy(a.position, snapped);
    a.remainingDistance = -1.0f;
    a.replanTimer = 0.0f;
    a.desiredSpeed = 0.0f;
    a.state = kAgentIdle;
    a.active = 1;
    // Clearing hasRequest also makes ProcessTargetRequests drop an entry left behind by the slot's
    // former agent.
    a.stopped = a.braking = a.hasRequest = 0;
    m_Traversals[slot].linkPolygon = 0;
    *handle = slot;
    return true;
}

// The slot becomes the head of the free list and is the next one reused. A request still in the
// list is not searched for here; ProcessTargetRequests drops it on finding the agent inactive.
void CrowdManager::DestroyAgent(int* handle)
{
    const int slot = *handle;
    if (slot < 0 || slot >= m_AgentCapacity)
        return;
    // Gives back the claim on a link being crossed, which would otherwise outlive the agent.
    CompleteOffMeshLink(slot);
    AgentRecord& a = m_Agents[slot];
    a.active = 0;
    a.corridor.ReleasePath();
    a.neighbourCount = m_FreeAgentHead;
    m_FreeAgentHead = slot;
    *handle = -1;
}

// Only a new walkable mask invalidates the path, since the other settings do not enter the filter.
void CrowdManager::ApplyAgentSettings(int handle, const AgentSettings& settings)
{
    m_Agents[handle].settings = settings;
    if (m_Filters[handle].includeMask != settings.walkableMask)
    {
        m_Filters[handle].includeMask = settings.walkableMask;
        InvalidateAgentPath(handle);
    }
}

// Marks the corridor stale instead of replanning at once. A complete one-polygon corridor without
// corners is left alone, as it holds no route that a filter change could alter. A search in
// progress was asked for under the old filter, so its queue entry is unstamped too.
void CrowdManager::InvalidateAgentPath(int slot)
{
    AgentRecord& a = m_Agents[slot];
    if (a.cornerCount > 0 || a.corridor.GetPathCount() > 1 || a.corridor.IsPartial())
        a.corridor.MarkStale(true);
    if (a.hasRequest)
        if (TargetRequest* r = FindRequest(slot))
            m_PathQueue.Unstamp(r->queueHandle);
}

void CrowdManager::SetAgentAreaCost(int slot, int area, float cost)
{
    if (area < 0 || area >= kNavAreaCount)
        return;
    if (m_Filters[slot].areaCosts[area] != cost)
    {
        m_Filters[slot].areaCosts[area] = cost;
        InvalidateAgentPath(slot);
    }
}

// Free slots are included, so an agent created later in an existing slot starts with this cost:
// CreateAgent sets the mask but not the area costs.
void CrowdManager::SetAreaCostForAll(int area, float cost)
{
    for (int i = 0; i < m_AgentCapacity; ++i)
        SetAgentAreaCost(i, area, cost);
}

void CrowdManager::SetAgentAreaCosts(int handle, const float* costs, int count)
{
    if (count < 1)
        return;
    // Surplus entries are ignored, and a shorter array leaves the costs of the later areas as they
    // were.
    const int n = count < kNavAreaCount ? count : kNavAreaCount;
    for (int i = 0; i < n; ++i)
        m_Filters[handle].areaCosts[i] = costs[i];
}

// An idle agent's corridor follows to the new position and is then collapsed to its first polygon.
// The agent takes the position the corridor settled on, which can differ from the one passed in.
void CrowdManager::SetAgentPosition(int handle, const float* position)
{
    if (!CrowdManagerFinite(position))
        return;
    AgentRecord& a = m_Agents[handle];
    NavVecCopy(a.position, position);
    a.remainingDistance = -1.0f;
    if (a.state != kAgentIdle)
        return;
    a.corridor.FollowPosition(position, m_NavQuery, m_Filters[handle]);
    // Copied out so that ResetTo does not read its input from the corridor it is overwriting.
    float p[3];
    NavVecCopy(p, a.corridor.GetPosition());
    a.corridor.ResetTo(a.corridor.GetFirstPoly(), p);
    NavVecCopy(a.position, p);
    a.cornerCount = 0;
}

// Keeps the path, whatever the agent's state, and stores the position the corridor reached instead
// of the one asked for.
void CrowdManager::MoveAgentOnSurface(int handle, const float* position)
{
    if (!CrowdManagerFinite(position))
        return;
    AgentRecord& a = m_Agents[handle];
    a.corridor.FollowPosition(position, m_NavQuery, m_Filters[handle]);
    NavVecCopy(a.position, a.corridor.GetPosition());
    a.remainingDistance = -1.0f;
}

void CrowdManager::SetAgentVelocity(int handle, const float* velocity)
{
    if (!CrowdManagerFinite(velocity))
        return;
    NavVecCopy(m_Agents[handle].velocity, velocity);
}

void CrowdManager::ResetAgentPath(int handle)
{
    // Comes first because it may change the position and set the agent moving; the lines below use
    // that position and replace the state.
    CompleteOffMeshLink(handle);
    AgentRecord& a = m_Agents[handle];
    a.cornerCount = 0;
    a.hasRequest = 0;
    a.corridor.ResetTo(a.corridor.GetFirstPoly(), a.position);
    a.state = kAgentIdle;
    a.remainingDistance = -1.0f;
    NavVecSet(a.desiredVelocity, 0, 0, 0);
}

// Installs a path computed elsewhere. If the agent's polygon lies on it, the part before that
// polygon is cut off; otherwise the corridor must get from startPos to the agent and arrive in the
// agent's polygon. On failure the agent turns idle with an invalid corridor.
void CrowdManager::SetAgentPath(int handle, const float* startPos, const float* endPos, const PolygonRef* polygons,
                                int count, bool partial)
{
    CompleteOffMeshLink(handle);
    AgentRecord& a = m_Agents[handle];
    a.cornerCount = 0;
    const PolygonRef current = a.corridor.GetFirstPoly();
    const NavQueryFilter& filter = m_Filters[handle];
    auto fail = [&]() {
        a.corridor.ResetTo(current, a.position);
        a.corridor.MarkValid(false);
        a.state = kAgentIdle;
        a.remainingDistance = -1.0f;
    };
    if (count <= 0)
    {
        fail();
        return;
    }
    // An index equal to count means not found. With polygons {7, 9, 12, 15} and current 12, index
    // becomes 2 and {12, 15} is installed.
    int index = count;
    if (current == 0)
        index = 0;
    else
        for (int i = 0; i < count; ++i)
            if (polygons[i] == current)
            {
                index = i;
                break;
            }
    // Tests just the polygons that will be installed, before the corridor is touched, so a blocked
    // polygon in the skipped part does no harm.
    for (int i = index < count ? index : 0; i < count; ++i)
    {
        const NavMeshTile* tile;
        const NavMeshPoly* poly;
        if (!NavStatusSucceeded(m_NavMesh->GetTileAndPoly(polygons[i], &tile, &poly)) || !filter.Passes(poly->flags))
        {
            fail();
            return;
        }
    }
    const int capacity = a.corridor.GetCapacity();
    if (index < count)
    {
        const int n = count - index < capacity ? count - index : capacity;
        a.corridor.AssignPath(endPos, polygons + index, n, partial);
        a.cornerCount = a.corridor.CollectCorners(a.cornerPoints, a.cornerFlags, a.cornerPolygons, 4, m_NavQuery);
        if (a.state != kAgentOnLink)
            a.state = kAgentMoving;
        a.remainingDistance = -1.0f;
        return;
    }
    a.corridor.AssignPath(endPos, polygons, count < capacity ? count : capacity, partial);
    // Starting at startPos and following to the agent's real position shows whether the two
    // connect: the corridor's first polygon then equals the agent's.
    a.corridor.SetPosition(startPos);
    a.corridor.FollowPosition(a.position, m_NavQuery, filter);
    if (a.corridor.GetFirstPoly() == current)
    {
        a.cornerCount = a.corridor.CollectCorners(a.cornerPoints, a.cornerFlags, a.cornerPolygons, 4, m_NavQuery);
        a.state = kAgentMoving;
        a.remainingDistance = -1.0f;
    }
    else
        fail();
}

// Snaps the agent back onto the mesh and, if it had a corner, keeps it heading that way along a
// straight ray. The corridor stays stale and partial, because it reaches that corner at best and
// not the destination.
bool CrowdManager::RelocateAgent(int handle)
{
    AgentRecord& a = m_Agents[handle];
    const NavQueryFilter& filter = m_Filters[handle];
    float snapped[3];
    const PolygonRef poly = m_NavQuery->LocateNearestPolygon(a.corridor.GetPosition(), m_QueryExtents, filter, snapped);
    if (!poly)
    {
        ResetAgentPath(handle);
        a.corridor.MarkValid(false);
        a.cornerCount = 0;
        return false;
    }
    const bool hadCorners = a.cornerCount > 0;
    float corner[3];
    if (hadCorners)
        NavVecCopy(corner, a.cornerPoints);
    NavVecCopy(a.position, snapped);
    a.corridor.ResetTo(poly, snapped);
    a.corridor.MarkStale(true);
    a.corridor.MarkPartial(true);
    if (!hadCorners)
        return true;
    float fraction, hit[3], normal[3];
    PolygonRef crossed[32];
    int n = 0;
    m_NavQuery->CastRayCollectPolys(poly, snapped, corner, filter, &fraction, hit, normal, crossed, &n, 32);
    if (n == 0)
    {
        NavVecCopy(a.cornerPoints, snapped);
        a.cornerPolygons[0] = poly;
    }
    else
    {
        float d[3];
        NavVecSub(d, corner, snapped);
        // The fraction is capped at 1 so that the point does not lie past the corner. From x = 2
        // towards a corner at x = 10, a fraction of 0.5 gives x = 6.
        NavVecMad(hit, snapped, d, fraction < 1.0f ? fraction : 1.0f);
        a.corridor.AssignPath(hit, crossed, n, true);
        a.corridor.MarkStale(true);
        NavVecCopy(a.cornerPoints, hit);
        a.cornerPolygons[0] = crossed[n - 1];
    }
    // The value 2 makes the distance methods treat this temporary goal as the end of the path.
    a.cornerFlags[0] = 2;
    a.cornerCount = 1;
    return true;
}

// Straight horizontal distance to the path's end, capped at range. If the last corner is not the
// end, range itself is returned. With range 5, an end 3 away gives 3 and one 8 away gives 5.
float AgentRecord::DistanceToPathEnd(float range) const
{
    float d = range;
    if (cornerCount == 0)
        d = NavVecDistXZ(position, corridor.GetTarget());
    else if (cornerFlags[cornerCount - 1] == 2)
        d = NavVecDistXZ(position, &cornerPoints[(cornerCount - 1) * 3]);
    return d < range ? d : range;
}

// Adds up the legs between corners, so a first corner 3 away and a second 4 further on give 7. The
// result is infinite while the last corner is not the path's end, or if there are no corners and
// the path does not consist of exactly one polygon.
float AgentRecord::ComputeRemainingDistance(const float* pos, int count, const uint8_t* flags,
                                            const float* points) const
{
    if (count > 0)
    {
        if (flags[count - 1] != 2)
            return kCrowdInfinity;
        float sum = NavVecDist(pos, points);
        for (int i = 1; i < count; ++i)
            sum += NavVecDist(&points[(i - 1) * 3], &points[i * 3]);
        return sum;
    }
    if (corridor.GetPathCount() != 1)
        return kCrowdInfinity;
    return NavVecDist(pos, corridor.GetTarget());
}

void CrowdManager::GetSteeringTarget(float* out, const AgentRecord& record)
{
    const float* target = record.cornerCount > 0 ? record.cornerPoints : record.corridor.GetTarget();
    out[0] = target[0];
    out[1] = target[1];
    out[2] = target[2];
}

// A value computed here is not stored, so until remainingDistance is set again, repeated calls
// collect the corners anew. The agent's own corner arrays are not touched.
float CrowdManager::GetRemainingDistance(int handle)
{
    AgentRecord& a = m_Agents[handle];
    if (a.remainingDistance >= 0.0f)
        return a.remainingDistance;
    if (a.state == kAgentOnLink)
        return kCrowdInfinity;
    float points[4 * 3];
    uint8_t flags[4];
    PolygonRef polys[4];
    const int n = a.corridor.CollectCorners(points, flags, polys, 4, m_NavQuery);
    return a.ComputeRemainingDistance(a.position, n, flags, points);
}

bool CrowdManager::IsOffMeshLinkClaimed(PolygonRef link) const
{
    for (int i = 0; i < m_Claims.count; ++i)
        if (m_Claims.links[i] == link)
            return true;
    return false;
}

void CrowdManager::ClaimOffMeshLink(PolygonRef link)
{
    if (m_Claims.count >= m_Claims.capacity)
    {
        const int capacity = m_Claims.capacity ? m_Claims.capacity * 2 : 4;
        PolygonRef* grown = static_cast<PolygonRef*>(NavMemRealloc(m_Claims.links, sizeof(PolygonRef) * size_t(capacity)));
        if (!grown)
            return;
        m_Claims.links = grown;
        m_Claims.capacity = capacity;
    }
    m_Claims.links[m_Claims.count++] = link;
}

void CrowdManager::ReleaseOffMeshLink(PolygonRef link)
{
    for (int i = 0; i < m_Claims.count; ++i)
        if (m_Claims.links[i] == link)
        {
            // The last entry fills the gap, which changes the order: {5, 8, 9} without 5 becomes
            // {9, 8}.
            m_Claims.links[i] = m_Claims.links[--m_Claims.count];
            return;
        }
}

// Ends a traversal at once by putting the agent at the link's far end and giving back its claim. A
// linkPolygon of 0 means that no link is being crossed, and nothing happens.
void CrowdManager::CompleteOffMeshLink(int handle)
{
    OffMeshLinkTraversal& t = m_Traversals[handle];
    if (t.linkPolygon == 0)
        return;
    ReleaseOffMeshLink(t.linkPolygon);
    t.linkPolygon = 0;
    AgentRecord& a = m_Agents[handle];
    a.state = kAgentMoving;
    NavVecCopy(a.position, t.linkEnd);
}

// ---- Obstacles ----

bool CrowdManager::AddObstacle(int* handle)
{
    *handle = -1;
    int slot = -1;
    // Below capacity, the lowest slot with bit 0 clear is taken. Otherwise the array doubles and
    // the first added slot is used: 4 becomes 8 and the handle is 4.
    if (m_ObstacleCount < m_ObstacleCapacity)
    {
        for (int i = 0; i < m_ObstacleCapacity; ++i)
            if (!(m_ObstacleFlags[i] & 1))
            {
                slot = i;
                break;
            }
    }
    else
    {
        const int old = m_ObstacleCapacity;
        if (!GrowObstacles(old ? old * 2 : 1))
            return false;
        slot = old;
    }
    if (slot < 0)
        return false;
    m_ObstacleFlags[slot] = 1;
    // A reused slot would otherwise keep the former obstacle's position, velocity and shape.
    std::memset(&m_Obstacles[slot], 0, sizeof(CrowdObstacle));
    ++m_ObstacleCount;
    *handle = slot;
    return true;
}

// Setting the handle to -1 makes a second removal through the same variable stop at the range
// check, so the count is not lowered twice.
void CrowdManager::RemoveObstacle(int* handle)
{
    if (*handle < 0 || *handle >= m_ObstacleCapacity)
        return;
    m_ObstacleFlags[*handle] = 0;
    --m_ObstacleCount;
    *handle = -1;
}

void CrowdManager::SetObstaclePosition(int handle, const float* p)
{
    if (!CrowdManagerFinite(p))
        return;
    NavVecCopy(m_Obstacles[handle].position, p);
}

void CrowdManager::SetObstacleVelocity(int handle, const float* v)
{
    if (!CrowdManagerFinite(v))
        return;
    NavVecCopy(m_Obstacles[handle].velocity, v);
}

void CrowdManager::SetObstacleShape(int handle, float radius, float height)
{
    // Either both values are stored or neither, so radius and height stay a matching pair.
    if (!std::isfinite(radius) || !std::isfinite(height))
        return;
    m_Obstacles[handle].radius = radius;
    m_Obstacles[handle].height = height;
}
