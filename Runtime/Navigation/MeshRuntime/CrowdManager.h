/*
 * Declares the crowd's data and the class that works on it. Records, filters and link traversals
 * are parallel arrays indexed by agent handle, while target requests form a compact list that
 * names agents by index. A destination enters as a request, becomes a polygon path in the agent's
 * corridor and is then reduced to a few corners to steer by. The phase methods take a slice of
 * agents and, where they need them, a context with shared input and a query.
 */
#pragma once

#include <cstdint>

#include "Runtime/Navigation/MeshRuntime/AgentCorridor.h"
#include "Runtime/Navigation/MeshRuntime/CrowdAvoidance.h"
#include "Runtime/Navigation/MeshRuntime/NavQuery.h"
#include "Runtime/Navigation/MeshRuntime/PathRequestQueue.h"

class JobScheduler;
class NavHeightQuery;
class RuntimeNavMesh;

// Setting a destination or nudging it turns other states into kAgentMoving but leaves kAgentOnLink
// alone, so that a link being crossed is not cut short.
enum AgentMoveState : uint8_t
{
    kAgentIdle = 0,
    kAgentMoving = 1,
    kAgentOnLink = 2,
    kAgentWaitingForLink = 3,
};

// Bit values that are combined in AgentSettings::updateFlags: 1 + 4 = 5 selects avoidance and auto
// braking without automatic link traversal.
enum AgentUpdateFlags : uint8_t
{
    kAgentAvoidance = 1,
    kAgentAutoTraverseLinks = 2,
    kAgentAutoBraking = 4,
};

// ProcessTargetRequests removes entries that are dropped or done. A new destination moves on to
// waiting once the path queue accepts it, while a nudge on its own goes straight to done.
enum TargetRequestState : uint8_t
{
    kRequestDropped = 0,
    kRequestDone = 1,
    kRequestNewDestination = 2,
    kRequestWaitingInQueue = 3,
    kRequestNudgeOnly = 4,
};

struct AgentSettings
{
    float radius;
    float height;
    float maxAcceleration;
    float maxSpeed;
    int priority;
    uint8_t updateFlags;
    uint8_t avoidanceType;
    // Becomes the includeMask of the agent's filter; changing it through ApplyAgentSettings
    // invalidates the current path.
    uint32_t walkableMask;
};

struct AgentNeighbour
{
    int id;
    float timeToContact;
};

// One agent slot. The array is raw memory that reallocation may move, so corridor and boundary are
// constructed in place when the slot is added, and the corridor object is reused by later agents
// in the slot.
struct AgentRecord
{
    enum { kMaxNeighbours = 8, kMaxCorners = 4 };
    AgentCorridor corridor;
    AgentBoundary boundary;
    AgentSettings settings;
    AgentNeighbour neighbours[kMaxNeighbours];
    // In a free slot this holds the index of the next free slot instead.
    int neighbourCount;
    PolygonRef cornerPolygons[kMaxCorners];
    // Three floats per corner in path order, so corner 2 occupies indices 6, 7 and 8.
    float cornerPoints[kMaxCorners * 3];
    // A 2 on the last corner means that the path ends there; otherwise the route goes on beyond
    // the collected corners.
    uint8_t cornerFlags[kMaxCorners];
    int cornerCount;
    float position[3];
    float displacement[3];
    float desiredVelocity[3];
    float velocity[3];
    float newVelocity[3];
    float previousPosition[3];
    // Negative while unknown, which the position setters and SetAgentPath bring about by writing
    // -1.
    float remainingDistance;
    float replanTimer;
    float desiredSpeed;
    uint8_t state;
    uint8_t active;
    uint8_t stopped;
    uint8_t braking;
    // Says whether the agent's entry in the request list is still wanted. Clearing it cancels the
    // request without a search of the list.
    uint8_t hasRequest;

    float DistanceToPathEnd(float range) const;
    float ComputeRemainingDistance(const float* pos, int count, const uint8_t* flags, const float* points) const;
};

// One per agent slot. A nonzero linkPolygon marks a crossing in progress and names the claim to
// release; linkEnd is where CompleteOffMeshLink puts the agent.
struct OffMeshLinkTraversal
{
    float entryPosition[3];
    float linkStart[3];
    float linkEnd[3];
    PolygonRef linkPolygon;
    float progress;
    float linkLength;
};

struct CrowdObstacle
{
    float position[3];
    float velocity[3];
    float radius;
    float height;
};

// Unordered growable array in which the first count entries are valid.
struct ClaimedLinkSet
{
    PolygonRef* links;
    int capacity;
    int count;
};

// An agent slot has at most one, because FindRequest is tried before AppendRequest. An array as
// long as the agent capacity is therefore enough.
struct TargetRequest
{
    enum { kQuickPathMax = 32 };
    uint8_t state;
    int agent;
    PolygonRef targetPolygon;
    float targetPosition[3];
    // 0 until the path queue has accepted the request.
    uint32_t queueHandle;
    // 0 when no nudge is pending.
    PolygonRef nudgePolygon;
    float nudgePosition[3];
    // Starts as the target polygon alone and is extended when a nudge slides the target before the
    // path has arrived. It is then joined to the end of the computed path.
    PolygonRef quickPath[kQuickPathMax];
    int quickPathCount;
};

// Timing hooks around parts of the crowd update.
class NavBuildContext
{
public:
    virtual ~NavBuildContext() {}
    virtual void StartTimer(int label) = 0;
    virtual void StopTimer(int label) = 0;
    bool timerEnabled = false;
};

// Other agents' state as it stood when a parallel phase began, so that no
// slice reads what another slice writes during the phase.
struct CrowdAgentSnapshot
{
    float position[3];
    float velocity[3];
    float desiredVelocity[3];
};

// Shared input of the phases. The agent records are the one part not const here, since the phases
// write their results into them.
struct CrowdUpdateContext
{
    const CrowdAgentSnapshot* snapshots;
    const AvoidanceSettings* avoidance;
    const CrowdSpatialHash* hash;
    const NavQueryFilter* filters;
    AgentRecord* agents;
    const CrowdObstacle* obstacles;
    const int* activeAgents;
    const int* activeObstacles;
    int activeAgentCount;
    int activeObstacleCount;
};

// Borrows the manager's arrays, so these must not grow while a slice is in use.
struct CrowdSlice
{
    AgentRecord* agents;
    OffMeshLinkTraversal* traversals;
    const int* active;
    int count;
};

class CrowdManager;

// What the crowd's job bodies read: set before each update's parallel
// phases. Each crowd owns one, so two crowds never share slices or queries.
struct CrowdJobBlock
{
    enum { kMaxSlices = 16 };
    CrowdManager* manager;
    const CrowdUpdateContext* context;
    float deltaTime;
    // Made by BindNavMesh and kept between updates, one for each possible slice.
    NavQuery* sliceQueries[kMaxSlices];
    CrowdSlice slices[kMaxSlices];
    // Pairs the block with a slice index, so that a single pointer tells a job what to work on.
    struct Job
    {
        CrowdJobBlock* block;
        int slice;
    } jobs[kMaxSlices];
};

// Moves every navigation agent of a level over the run-time mesh, with
// local avoidance, off-mesh link traversal and budgeted path requests.
class CrowdManager
{
public:
    enum { kPathResultMax = 256, kCorridorCapacity = 256, kAvoidanceSetCount = 5, kMinAgentsPerSlice = 50 };

    CrowdManager();
    ~CrowdManager();
    // A copy would share the raw arrays and free them a second time, and its job block would point
    // back to the wrong manager.
    CrowdManager(const CrowdManager&) = delete;
    CrowdManager& operator=(const CrowdManager&) = delete;

    void ReleaseAll();
    bool Initialize(int capacity, int pathIterationsPerUpdate);
    bool GrowAgents(int capacity);
    bool GrowObstacles(int capacity);
    void ResizeSpatialHash();
    bool BindNavMesh(const RuntimeNavMesh* navmesh, float baseRadius);
    void SetHeightQuery(const NavHeightQuery* heightQuery);
    // The index is not checked and must be from 0 to kAvoidanceSetCount - 1, that is 0 to 4.
    void SetAvoidanceSettings(int index, const AvoidanceSettings& settings) { m_Avoidance[index] = settings; }
    const AvoidanceSettings& GetAvoidanceSettings(int index) const { return m_Avoidance[index]; }
    // The scheduler the parallel phases run on; the engine's by default.
    void SetJobScheduler(JobScheduler* scheduler) { m_Scheduler = scheduler; m_SchedulerSet = true; }

    // Agents.
    bool CreateAgent(int* handle, const float* position, const AgentSettings& settings);
    void DestroyAgent(int* handle);
    // The handle is used unchecked. Keep the handle and not the pointer, because CreateAgent can
    // grow the array and move the records.
    AgentRecord* GetAgentRecord(int handle) { return &m_Agents[handle]; }
    const AgentRecord* GetAgentRecord(int handle) const { return &m_Agents[handle]; }
    OffMeshLinkTraversal* GetLinkTraversal(int handle) { return &m_Traversals[handle]; }
    // A change made through this pointer does not mark the agent's path stale, whereas
    // SetAgentAreaCost does so.
    NavQueryFilter* GetAgentFilter(int slot) { return &m_Filters[slot]; }
    void ApplyAgentSettings(int handle, const AgentSettings& settings);
    void InvalidateAgentPath(int slot);
    void SetAgentAreaCost(int slot, int area, float cost);
    void SetAreaCostForAll(int area, float cost);
    void SetAgentAreaCosts(int handle, const float* costs, int count);
    void SetAgentPosition(int handle, const float* position);
    void MoveAgentOnSurface(int handle, const float* position);
    void SetAgentVelocity(int handle, const float* velocity);
    // Sets just a flag; path and request are kept, so ResumeAgent has nothing to restore.
    void StopAgent(int handle) { m_Agents[handle].stopped = 1; }
    void ResumeAgent(int handle) { m_Agents[handle].stopped = 0; }
    bool SetAgentDestination(int handle, PolygonRef polygon, const float* position);
    bool NudgeAgentDestination(int handle, PolygonRef polygon, const float* position);
    void ResetAgentPath(int handle);
    void SetAgentPath(int handle, const float* startPos, const float* endPos, const PolygonRef* polygons, int count,
                      bool partial);
    bool RelocateAgent(int handle);
    float GetRemainingDistance(int handle);
    // Where an agent steers: its first corner, or its corridor's target when
    // it has no corner.
    static void GetSteeringTarget(float* out, const AgentRecord& record);
    void CompleteOffMeshLink(int handle);

    // Obstacles.
    bool AddObstacle(int* handle);
    void RemoveObstacle(int* handle);
    void SetObstaclePosition(int handle, const float* p);
    void SetObstacleVelocity(int handle, const float* v);
    void SetObstacleShape(int handle, float radius, float height);

    // One update.
    void Update(float deltaTime, NavBuildContext* context);

    int GetAgentCapacity() const { return m_AgentCapacity; }
    int GetActiveAgentCount() const { return m_ActiveAgentCount; }
    const int* GetActiveAgents() const { return m_ActiveAgents; }
    int GetObstacleCapacity() const { return m_ObstacleCapacity; }
    int GetTargetRequestCount() const { return m_TargetRequestCount; }
    const TargetRequest& GetTargetRequest(int i) const { return m_TargetRequests[i]; }
    const PathRequestQueue& GetPathQueue() const { return m_PathQueue; }
    NavQuery* GetNavQuery() const { return m_NavQuery; }
    const float* GetQueryExtents() const { return m_QueryExtents; }
    int ComputeJobCount(int activeAgents) const;
    int GetLastJobCount() const { return m_LastJobCount; }
    bool IsOffMeshLinkClaimed(PolygonRef link) const;

    // Phases, also run directly by the job bodies.
    void UpdateNeighboursAndBoundaries(const CrowdSlice& slice, const CrowdUpdateContext& context, NavQuery* query);
    void UpdateCornersAndShortcuts(const CrowdSlice& slice, const CrowdUpdateContext& context, NavQuery* query);
    void ComputeSteering(const CrowdSlice& slice, const CrowdUpdateContext& context, float dt);
    void AvoidObstacles(const CrowdSlice& slice, const CrowdUpdateContext& context, VelocitySampler& sampler);
    void AdvancePositions(const CrowdSlice& slice, float dt);
    void FinalizeMovement(const CrowdSlice& slice, const CrowdUpdateContext& context, NavQuery* query, float dt);
    void GatherNeighbours(AgentRecord& agent, const CrowdUpdateContext& context);

private:
    void PrepareUpdate(float deltaTime, NavBuildContext* context);
    void CollectActiveAgents();
    void CollectActiveObstacles();
    void RebuildLinkClaims();
    void ClaimOffMeshLink(PolygonRef link);
    void ReleaseOffMeshLink(PolygonRef link);
    void ProcessTargetRequests();
    void RefineLongestWaitingPath(float deltaTime);
    void UpdateSpatialHash();
    void SizeSpatialHash(int agentCount, int obstacleCount);
    void FillSpatialHash(int agentCount, int obstacleCount);
    void ValidateCorridor(NavQuery* query, AgentRecord& agent, const NavQueryFilter& filter);
    void UpdateSlices(const CrowdUpdateContext& context, const CrowdSlice& all, float deltaTime);
    void SplitSlices(const CrowdSlice& all, int n);
    void RunPhase(int phase, int n);
    void StartLinkTraversals(const CrowdSlice& all);
    void SeparateOverlaps(const CrowdSlice& all, const CrowdUpdateContext& context);
    void AnimateLinkTraversals(const CrowdSlice& all, float dt);
    TargetRequest* FindRequest(int agent);
    TargetRequest* AppendRequest(int agent);
    JobScheduler* Scheduler() const;
    static int RunSliceJob(void* userData);
    void TakeSnapshots();
    int m_CurrentPhase = 0;
    // One entry per agent slot, grown together with the agent arrays.
    CrowdAgentSnapshot* m_Snapshots = nullptr;

    int m_AgentCapacity = 0;
    // First free slot, or a value not below m_AgentCapacity when none is free.
    int m_FreeAgentHead = 0;
    // Budget passed to the path queue at each update and shared by the searches in it.
    int m_PathIterations = 0;
    AgentRecord* m_Agents = nullptr;
    OffMeshLinkTraversal* m_Traversals = nullptr;
    NavQueryFilter* m_Filters = nullptr;
    PathRequestQueue m_PathQueue;
    AvoidanceSettings m_Avoidance[kAvoidanceSetCount];
    CrowdSpatialHash* m_Hash = nullptr;
    // Scratch buffer of kPathResultMax polygons, in which a finished search is joined to the
    // agent's corridor.
    PolygonRef* m_PathResult = nullptr;
    ClaimedLinkSet m_Claims = {nullptr, 0, 0};
    int* m_ActiveAgents = nullptr;
    int* m_ActiveObstacles = nullptr;
    int m_ActiveAgentCount = 0;
    int m_ActiveObstacleCount = 0;
    int m_ObstacleCapacity = 0;
    int m_ObstacleCount = 0;
    // Bit 0 is set while the obstacle slot is in use.
    uint8_t* m_ObstacleFlags = nullptr;
    CrowdObstacle* m_Obstacles = nullptr;
    float m_QueryExtents[3] = {0, 0, 0};
    TargetRequest* m_TargetRequests = nullptr;
    int m_TargetRequestCount = 0;
    NavQuery* m_NavQuery = nullptr;
    const RuntimeNavMesh* m_NavMesh = nullptr;
    CrowdJobBlock m_JobBlock;
    JobScheduler* m_Scheduler = nullptr;
    // Tells a null scheduler passed in by a caller from none having been set.
    bool m_SchedulerSet = false;
    int m_LastJobCount = 0;
};
