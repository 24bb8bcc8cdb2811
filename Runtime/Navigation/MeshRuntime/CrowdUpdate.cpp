/*
 * Moves a crowd of agents over a navigation mesh by one time step. PrepareUpdate lists the active
 * slots, rebuilds the link claims, processes target requests and fills the neighbour hash.
 * UpdateSlices then runs the phases in a fixed order, since later ones read what earlier ones
 * leave in the agent records: neighbours and corners, desired velocity, new velocity and position,
 * corrected position. Split phases write only the agents of their own slice and take other agents'
 * changing motion from snapshots. Link entry and overlap separation stay on the calling thread
 * because they touch shared claims or other agents' live positions.
 */
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Navigation/MeshRuntime/CrowdManager.h"
#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"
#include "Runtime/Navigation/MeshRuntime/NavMemory.h"
#include "Runtime/Navigation/MeshRuntime/RuntimeNavMesh.h"

// The crowd update: preparation on the calling thread, then the movement
// phases, four of them split into slices that run as job groups.

namespace
{
// m_CurrentPhase holds one of these values while slices run and goes back to 0 at the end of
// UpdateSlices. RunSliceJob picks its work by it; the serial steps between the split phases have
// no value here.
enum CrowdUpdatePhase
{
    kPhaseNeighboursAndCorners = 1,
    kPhaseSteering = 2,
    kPhaseAvoidAndAdvance = 3,
    kPhaseFinalize = 4,
};

const float kCrowdUpdateInfinity = std::numeric_limits<float>::infinity();

// Moves v toward target by at most maxDelta; true when it reached it.
void CrowdUpdateApproach(float* v, const float* target, float maxDelta)
{
    float dv[3];
    NavVecSub(dv, target, v);
    const float lenSqr = NavVecLenSqr(dv);
    // Comparing squares avoids a root, and a zero difference ends here too, so the division below
    // never sees length 0. With the target 10 away and maxDelta 2, v gains 2 / 10 of the
    // difference.
    if (lenSqr <= maxDelta * maxDelta)
    {
        NavVecCopy(v, target);
        return;
    }
    NavVecMad(v, v, dv, maxDelta / std::sqrt(lenSqr));
}

// A larger number means a higher priority. The caller sets the weights for an equal and a
// higher-ranked neighbour; a lower-ranked one weighs 0, so it has no influence on this agent.
float CrowdUpdatePriorityWeight(int own, int other, float equal, float higher)
{
    if (other == own)
        return equal;
    return other > own ? higher : 0.0f;
}
} // namespace

JobScheduler* CrowdManager::Scheduler() const
{
    // The flag tells a scheduler explicitly set to null from one never set: the first makes
    // ComputeJobCount return 1 and keeps the update on the calling thread, the second falls back
    // to the global scheduler.
    return m_SchedulerSet ? m_Scheduler : GetJobScheduler();
}

int CrowdManager::ComputeJobCount(int activeAgents) const
{
    JobScheduler* scheduler = Scheduler();
    const int workers = scheduler ? scheduler->GetWorkerCount() : 0;
    // One slice means no job group at all, which also covers the case of no scheduler. RunPhase
    // relies on this: with n above 1 it uses the scheduler without a null check.
    if (workers <= 0 || activeAgents < kMinAgentsPerSlice)
        return 1;
    int n = activeAgents / kMinAgentsPerSlice;
    // At most four slices per worker plus four more, so 2 workers give a cap of 12 however large
    // the crowd is.
    if (n > 4 * workers + 4)
        n = 4 * workers + 4;
    // The slice, job and query arrays in the job block are indexed by slice number, so n must not
    // exceed their size.
    if (n > CrowdJobBlock::kMaxSlices)
        n = CrowdJobBlock::kMaxSlices;
    return n;
}

// Packs the slots of active agents in ascending order. A position in this list is the agent's id
// in the hash and in neighbour lists, while agents, traversals, filters and snapshots are indexed
// by slot. Turn an id into a slot through this list, and don't keep ids beyond the update, since
// the packing changes when agents come or go.
void CrowdManager::CollectActiveAgents()
{
    m_ActiveAgentCount = 0;
    for (int i = 0; i < m_AgentCapacity; ++i)
        if (m_Agents[i].active & 1)
            m_ActiveAgents[m_ActiveAgentCount++] = i;
}

void CrowdManager::CollectActiveObstacles()
{
    m_ActiveObstacleCount = 0;
    for (int i = 0; i < m_ObstacleCapacity; ++i)
        if (m_ObstacleFlags[i] & 1)
            m_ActiveObstacles[m_ActiveObstacleCount++] = i;
}

// Claims are derived afresh from the traversals in progress, so a link is free again once no
// active agent's traversal names it. This needs the active list to be current.
void CrowdManager::RebuildLinkClaims()
{
    m_Claims.count = 0;
    // An active agent holds at most one traversal, so one entry per active agent is enough room.
    if (m_Claims.capacity < m_ActiveAgentCount)
    {
        PolygonRef* grown =
            static_cast<PolygonRef*>(NavMemRealloc(m_Claims.links, sizeof(PolygonRef) * size_t(m_ActiveAgentCount)));
        // Pointer and capacity change together and only when a buffer came back; otherwise the old
        // pair stays as it was.
        if (grown)
        {
            m_Claims.links = grown;
            m_Claims.capacity = m_ActiveAgentCount;
        }
    }
    for (int i = 0; i < m_ActiveAgentCount; ++i)
    {
        const int slot = m_ActiveAgents[i];
        if (m_Traversals[slot].linkPolygon)
            ClaimOffMeshLink(m_Traversals[slot].linkPolygon);
    }
}

// Spends at most one corridor search per update. Moving agents with at least three path polygons
// gather waiting time, and the one that has waited longest gets the search once its timer passes
// 0.5, so a large crowd is served in turn instead of all at once.
void CrowdManager::RefineLongestWaitingPath(float deltaTime)
{
    int best = -1;
    float bestTimer = 0.0f;
    for (int i = 0; i < m_ActiveAgentCount; ++i)
    {
        AgentRecord& a = m_Agents[m_ActiveAgents[i]];
        if (a.state != kAgentMoving || a.corridor.GetPathCount() < 3)
            continue;
        a.replanTimer += deltaTime;
        // The strict comparison gives equal timers to the agent that comes first in the active
        // list.
        if (a.replanTimer > bestTimer)
        {
            bestTimer = a.replanTimer;
            best = m_ActiveAgents[i];
        }
    }
    if (best >= 0 && bestTimer > 0.5f)
    {
        m_Agents[best].corridor.ShortcutBySearch(m_NavQuery, m_Filters[best]);
        m_Agents[best].replanTimer = 0.0f;
    }
}

// The neighbour hash for this update: at most 65535 items, agents first,
// sized by their swept widths and then filled.
void CrowdManager::UpdateSpatialHash()
{
    if (!m_Hash)
        return;
    // Agents take the room first: 65000 active agents leave space for 535 obstacles, and 65535 or
    // more leave none.
    const int nA = m_ActiveAgentCount < 65535 ? m_ActiveAgentCount : 65535;
    const int roomO = 65535 - nA;
    const int nO = m_ActiveObstacleCount < roomO ? m_ActiveObstacleCount : roomO;
    SizeSpatialHash(nA, nO);
    FillSpatialHash(nA, nO);
}

// Cells as wide as the widest swept agent or obstacle, in x and in z.
void CrowdManager::SizeSpatialHash(int agentCount, int obstacleCount)
{
    float cellX = 0.0f, cellZ = 0.0f;
    for (int i = 0; i < agentCount; ++i)
    {
        const AgentRecord& a = m_Agents[m_ActiveAgents[i]];
        // Diameter plus twice the speed on that axis: radius 0.5 and velocity 3 give 1 + 6 = 7.
        // The factor 2 on the velocity equals the longest contact time GatherNeighbours accepts.
        const float wx = 2.0f * a.settings.radius + 2.0f * std::fabs(a.velocity[0]);
        const float wz = 2.0f * a.settings.radius + 2.0f * std::fabs(a.velocity[2]);
        cellX = wx > cellX ? wx : cellX;
        cellZ = wz > cellZ ? wz : cellZ;
    }
    for (int j = 0; j < obstacleCount; ++j)
    {
        const CrowdObstacle& o = m_Obstacles[m_ActiveObstacles[j]];
        const float wx = 2.0f * o.radius + 2.0f * std::fabs(o.velocity[0]);
        const float wz = 2.0f * o.radius + 2.0f * std::fabs(o.velocity[2]);
        cellX = wx > cellX ? wx : cellX;
        cellZ = wz > cellZ ? wz : cellZ;
    }
    // Zero-sized agents that stand still would give cells of width 0, whose
    // inverse is infinite: such a crowd uses unit cells.
    m_Hash->Clear(cellX > 0.0f ? cellX : 1.0f, cellZ > 0.0f ? cellZ : 1.0f);
}

// Agent i with id i, obstacle j with the id after every active agent's,
// each by its swept bounds.
void CrowdManager::FillSpatialHash(int agentCount, int obstacleCount)
{
    for (int i = 0; i < agentCount; ++i)
    {
        const AgentRecord& a = m_Agents[m_ActiveAgents[i]];
        float x0, z0, x1, z1;
        SweptBounds(a.position, a.velocity, a.settings.radius, x0, z0, x1, z1);
        m_Hash->InsertBounds(i, x0, z0, x1, z1);
    }
    for (int j = 0; j < obstacleCount; ++j)
    {
        const CrowdObstacle& o = m_Obstacles[m_ActiveObstacles[j]];
        float x0, z0, x1, z1;
        SweptBounds(o.position, o.velocity, o.radius, x0, z0, x1, z1);
        // The offset is the full active agent count, not agentCount, because GatherNeighbours
        // tells agents from obstacles by comparing ids with that full count.
        m_Hash->InsertBounds(m_ActiveAgentCount + j, x0, z0, x1, z1);
    }
}

// The order matters: the active lists come first because everything after them walks those lists.
// With no active agent it stops before the obstacles, and Update reads the zero count as a sign to
// stop as well. Timer 6 spans target requests and path refinement, timer 4 the hash; a null
// context just turns timing off.
void CrowdManager::PrepareUpdate(float deltaTime, NavBuildContext* context)
{
    CollectActiveAgents();
    if (m_ActiveAgentCount == 0)
        return;
    CollectActiveObstacles();
    RebuildLinkClaims();
    const bool timed = context && context->timerEnabled;
    if (timed)
        context->StartTimer(6);
    ProcessTargetRequests();
    RefineLongestWaitingPath(deltaTime);
    if (timed)
    {
        context->StopTimer(6);
        context->StartTimer(4);
    }
    UpdateSpatialHash();
    if (timed)
        context->StopTimer(4);
}

void CrowdManager::Update(float deltaTime, NavBuildContext* context)
{
    if (!m_NavQuery || m_AgentCapacity == 0)
        return;
    PrepareUpdate(deltaTime, context);
    if (m_ActiveAgentCount == 0)
        return;
    // This context lives on the stack and the jobs hold a pointer to it, so no job may still be
    // running when UpdateSlices returns.
    CrowdUpdateContext ctx;
    ctx.snapshots = m_Snapshots;
    ctx.avoidance = m_Avoidance;
    ctx.hash = m_Hash;
    ctx.filters = m_Filters;
    ctx.agents = m_Agents;
    ctx.obstacles = m_Obstacles;
    ctx.activeAgents = m_ActiveAgents;
    ctx.activeObstacles = m_ActiveObstacles;
    ctx.activeAgentCount = m_ActiveAgentCount;
    ctx.activeObstacleCount = m_ActiveObstacleCount;
    const CrowdSlice all = {m_Agents, m_Traversals, m_ActiveAgents, m_ActiveAgentCount};
    UpdateSlices(ctx, all, deltaTime);
}

// Cuts the active list into n adjacent, non-overlapping ranges, so no agent belongs to two jobs.
// Dividing what remains by the slices still to fill spreads the remainder: 10 agents in 3 slices
// become 3, 3 and 4.
void CrowdManager::SplitSlices(const CrowdSlice& all, int n)
{
    int offset = 0;
    int remaining = all.count;
    for (int i = 0; i < n; ++i)
    {
        const int take = remaining / (n - i);
        m_JobBlock.slices[i] = {all.agents, all.traversals, all.active + offset, take};
        offset += take;
        remaining -= take;
    }
}

// Copies the motion that the next phase overwrites, indexed by slot. Slices can then read any
// agent's state from before the phase, whichever job runs first, and the outcome doesn't depend on
// how the crowd was split.
void CrowdManager::TakeSnapshots()
{
    for (int i = 0; i < m_ActiveAgentCount; ++i)
    {
        const int slot = m_ActiveAgents[i];
        const AgentRecord& a = m_Agents[slot];
        CrowdAgentSnapshot& s = m_Snapshots[slot];
        NavVecCopy(s.position, a.position);
        NavVecCopy(s.velocity, a.velocity);
        NavVecCopy(s.desiredVelocity, a.desiredVelocity);
    }
}

// Job entry point, also called directly when there is a single slice. The phase comes from the
// manager, so it must not change while a group is running. Each slice uses the query stored under
// its own number, which keeps concurrent jobs from sharing one.
int CrowdManager::RunSliceJob(void* userData)
{
    const CrowdJobBlock::Job* job = static_cast<const CrowdJobBlock::Job*>(userData);
    CrowdJobBlock& block = *job->block;
    CrowdManager& crowd = *block.manager;
    const CrowdSlice& slice = block.slices[job->slice];
    NavQuery* query = block.sliceQueries[job->slice];
    const CrowdUpdateContext& ctx = *block.context;
    switch (crowd.m_CurrentPhase)
    {
    case kPhaseNeighboursAndCorners:
        crowd.UpdateNeighboursAndBoundaries(slice, ctx, query);
        crowd.UpdateCornersAndShortcuts(slice, ctx, query);
        break;
    case kPhaseSteering:
        crowd.ComputeSteering(slice, ctx, block.deltaTime);
        break;
    case kPhaseAvoidAndAdvance:
    {
        // The sampler collects discs and walls for one agent at a time, so each job has its own.
        VelocitySampler sampler;
        crowd.AvoidObstacles(slice, ctx, sampler);
        crowd.AdvancePositions(slice, block.deltaTime);
        break;
    }
    case kPhaseFinalize:
        crowd.FinalizeMovement(slice, ctx, query, block.deltaTime);
        break;
    default:
        break;
    }
    return 0;
}

void CrowdManager::RunPhase(int phase, int n)
{
    m_CurrentPhase = phase;
    // Steering may snap positions and zero velocities, and advancing rewrites both, while other
    // slices still read them. Steering also writes the desired velocities that avoidance reads, so
    // a second set is taken before that phase.
    if (phase == kPhaseSteering || phase == kPhaseAvoidAndAdvance)
        TakeSnapshots();
    if (n == 1)
    {
        CrowdJobBlock::Job job = {&m_JobBlock, 0};
        RunSliceJob(&job);
        return;
    }
    JobScheduler* scheduler = Scheduler();
    const int group = scheduler->ClaimGroup(n);
    if (group < 0)
        return;
    for (int i = 0; i < n; ++i)
    {
        // The job records sit in the job block because the scheduler is handed pointers to them
        // that outlive this loop iteration.
        m_JobBlock.jobs[i] = {&m_JobBlock, i};
        scheduler->AddJob(group, &CrowdManager::RunSliceJob, &m_JobBlock.jobs[i], nullptr);
    }
    // The serial step or phase that follows works on the same agents, so the whole group must be
    // finished at this point.
    scheduler->CompleteGroup(group);
}

void CrowdManager::UpdateSlices(const CrowdUpdateContext& context, const CrowdSlice& all, float deltaTime)
{
    m_JobBlock.manager = this;
    m_JobBlock.context = &context;
    m_JobBlock.deltaTime = deltaTime;
    const int n = ComputeJobCount(all.count);
    m_LastJobCount = n;
    if (n == 1)
        m_JobBlock.slices[0] = all;
    else
        SplitSlices(all, n);
    RunPhase(kPhaseNeighboursAndCorners, n);
    // Runs after the corners are known and before steering, so an agent that enters a link or has
    // to wait for one gets a desired speed of 0 in this same update.
    StartLinkTraversals(all);
    RunPhase(kPhaseSteering, n);
    RunPhase(kPhaseAvoidAndAdvance, n);
    // Separation needs the advanced positions. Link animation then places the agents on links, and
    // finalising comes last so that it measures and constrains the end result of all these moves.
    SeparateOverlaps(all, context);
    AnimateLinkTraversals(all, deltaTime);
    RunPhase(kPhaseFinalize, n);
    m_CurrentPhase = 0;
}

// ---- Phase A: neighbours, boundaries, corners ----

void CrowdManager::GatherNeighbours(AgentRecord& agent, const CrowdUpdateContext& context)
{
    float x0, z0, x1, z1;
    SweptBounds(agent.position, agent.velocity, agent.settings.radius, x0, z0, x1, z1);
    // Bit 0 is set when moving towards negative x, bit 1 when moving towards negative z.
    const int flags = (agent.velocity[0] < 0.0f ? 1 : 0) | (agent.velocity[2] < 0.0f ? 2 : 0);
    int ids[64];
    const int n = context.hash ? context.hash->CollectInBounds(x0, z0, x1, z1, ids, 64, flags) : 0;
    AgentNeighbour candidates[64];
    int count = 0;
    for (int i = 0; i < n; ++i)
    {
        const float* pos;
        const float* vel;
        float radius, height;
        if (ids[i] < context.activeAgentCount)
        {
            const AgentRecord& other = context.agents[context.activeAgents[ids[i]]];
            // Lower-ranked agents are ignored, so in an unequal pair just the lower-ranked one
            // gives way. The later phases rely on this list and do no such filtering of their own.
            if (&other == &agent || other.settings.priority < agent.settings.priority)
                continue;
            pos = other.position;
            vel = other.velocity;
            radius = other.settings.radius;
            height = other.settings.height;
        }
        else
        {
            const int o = ids[i] - context.activeAgentCount;
            if (o >= context.activeObstacleCount)
                continue;
            const CrowdObstacle& other = context.obstacles[context.activeObstacles[o]];
            pos = other.position;
            vel = other.velocity;
            radius = other.radius;
            height = other.height;
        }
        // One stands wholly above the other, as on two floors, so they cannot meet.
        if (agent.position[1] + agent.settings.height < pos[1] || pos[1] + height < agent.position[1])
            continue;
        const float d = NavVecDistXZ(agent.position, pos);
        const float gap = d - radius - agent.settings.radius;
        // Agents already touching or overlapping keep a contact time of 0 and so sort before the
        // rest.
        float ttc = 0.0f;
        if (gap > 0.00001f)
        {
            const float closing = (agent.velocity[0] - vel[0]) * (pos[0] - agent.position[0]) +
                                  (agent.velocity[2] - vel[2]) * (pos[2] - agent.position[2]);
            // The dot product above is the closing speed times d, so multiplying by d cancels it.
            // With d = 5, both radii 0.5 and a closing speed of 4, the gap is 4, the dot product
            // 20, and the time 4 * 5 / 20 = 1.
            ttc = gap * d / closing;
            // Separating pairs give a negative time and pairs that keep their distance an infinite
            // one. Testing for the accepted range and negating it drops both.
            if (!(ttc >= 0.0f && ttc <= 2.0f))
                continue;
        }
        candidates[count++] = {ids[i], ttc};
    }
    // The eight soonest contacts: a max-heap of the first eight, each later
    // candidate replacing the largest when strictly smaller, then sorted.
    const int keep = count < AgentRecord::kMaxNeighbours ? count : AgentRecord::kMaxNeighbours;
    AgentNeighbour* heap = agent.neighbours;
    auto siftDown = [&](int i, int size) {
        for (;;)
        {
            int largest = i;
            const int l = 2 * i + 1, r = 2 * i + 2;
            if (l < size && heap[l].timeToContact > heap[largest].timeToContact)
                largest = l;
            if (r < size && heap[r].timeToContact > heap[largest].timeToContact)
                largest = r;
            if (largest == i)
                return;
            const AgentNeighbour t = heap[i];
            heap[i] = heap[largest];
            heap[largest] = t;
            i = largest;
        }
    };
    for (int i = 0; i < keep; ++i)
        heap[i] = candidates[i];
    for (int i = keep / 2 - 1; i >= 0; --i)
        siftDown(i, keep);
    // The root is the latest contact kept so far, so one comparison decides whether a candidate
    // gets in. With times 0.2 to 1.6 kept, a candidate at 0.5 pushes out the one at 1.6, and one
    // at 1.6 changes nothing.
    for (int i = keep; i < count; ++i)
        if (candidates[i].timeToContact < heap[0].timeToContact)
        {
            heap[0] = candidates[i];
            siftDown(0, keep);
        }
    // Moving the root to the end of a shrinking heap leaves the list in ascending order of contact
    // time.
    for (int end = keep - 1; end > 0; --end)
    {
        const AgentNeighbour t = heap[0];
        heap[0] = heap[end];
        heap[end] = t;
        siftDown(0, end);
    }
    agent.neighbourCount = keep;
}

void CrowdManager::UpdateNeighboursAndBoundaries(const CrowdSlice& slice, const CrowdUpdateContext& context,
                                                 NavQuery* query)
{
    for (int i = 0; i < slice.count; ++i)
    {
        const int slot = slice.active[i];
        AgentRecord& a = slice.agents[slot];
        // The count must be reset for the others, or steering and separation would go on using ids
        // from an earlier update's active list.
        if (a.state != kAgentOnLink && (a.settings.updateFlags & kAgentAvoidance))
            GatherNeighbours(a, context);
        else
            a.neighbourCount = 0;
    }
    for (int i = 0; i < slice.count; ++i)
    {
        const int slot = slice.active[i];
        AgentRecord& a = slice.agents[slot];
        if (a.state == kAgentOnLink || !(a.settings.updateFlags & kAgentAvoidance))
            continue;
        const AgentCorridor& c = a.corridor;
        // No walls are kept when the path stays within one polygon or the next corner carries flag
        // 2 or 4; StartLinkTraversals treats 4 as a link entry. The corners tested here are left
        // from before, as this update collects its own only afterwards.
        if (c.GetPathCount() == 0 || c.GetFirstPoly() == c.GetLastPoly() ||
            (a.cornerCount > 0 && (a.cornerFlags[0] == 2 || a.cornerFlags[0] == 4)))
        {
            a.boundary.Clear();
            continue;
        }
        const float range = a.settings.radius + 2.0f * NavVecLen(a.velocity);
        const float* centre = a.boundary.GetCentre();
        const float dx = centre[0] - a.position[0], dz = centre[2] - a.position[2];
        // Walls are gathered again only after the agent has moved a quarter of the range. Radius
        // 0.5 and speed 3 give a range of 6.5, so the rebuild comes at a distance of 1.625.
        if (dx * dx + dz * dz >= (range * 0.25f) * (range * 0.25f))
            a.boundary.Rebuild(c.GetFirstPoly(), a.position, range, query, context.filters[slot]);
    }
}

// Checks the path only as far as the polygon the agent heads for next, so a blocked polygon
// further on does not invalidate the corridor yet. A corridor already marked invalid is left
// alone.
void CrowdManager::ValidateCorridor(NavQuery* query, AgentRecord& agent, const NavQueryFilter& filter)
{
    AgentCorridor& c = agent.corridor;
    if (!c.IsValid())
        return;
    const PolygonRef* path = c.GetPath();
    const int count = c.GetPathCount();
    PolygonRef goal = 0;
    // The first corner's polygon is the goal if it has one, otherwise the second path polygon, or
    // the sole one on a path of length 1.
    if (agent.cornerCount > 0 && agent.cornerPolygons[0])
        goal = agent.cornerPolygons[0];
    else if (count >= 2)
        goal = path[1];
    else if (count == 1)
        goal = path[0];
    if (!goal)
        return;
    for (int i = 0; i < count; ++i)
    {
        if (!query->IsPolygonUsable(path[i], filter))
        {
            c.MarkValid(false);
            return;
        }
        if (path[i] == goal)
        {
            // The polygon before the goal must still connect to it. For a path A, B, C with goal
            // B, A and B must be usable and A linked to B, while C isn't looked at. A goal at
            // index 0 has no predecessor to test.
            if (i > 0)
                c.MarkValid(query->GetMesh()->IsLinkedTo(path[i - 1], goal));
            return;
        }
    }
}

void CrowdManager::UpdateCornersAndShortcuts(const CrowdSlice& slice, const CrowdUpdateContext& context,
                                             NavQuery* query)
{
    for (int i = 0; i < slice.count; ++i)
    {
        const int slot = slice.active[i];
        AgentRecord& a = slice.agents[slot];
        if (a.state != kAgentMoving)
            continue;
        const NavQueryFilter& filter = context.filters[slot];
        AgentCorridor& c = a.corridor;
        a.cornerCount = c.CollectCorners(a.cornerPoints, a.cornerFlags, a.cornerPolygons, 2, query);
        if (a.cornerCount == 1)
        {
            // Squared distance: a corner closer than 0.01 to the corridor position gives no useful
            // ray direction.
            if (NavVecDistSqrXZ(a.cornerPoints, c.GetPosition()) >= 0.0001f)
                c.ShortcutByRaycast(a.cornerPoints, query, filter);
        }
        else if (a.cornerCount == 2)
        {
            const float* second = &a.cornerPoints[3];
            if (NavVecDistSqrXZ(second, c.GetPosition()) < 0.0001f)
                continue;
            float fraction = 0.0f, direct = 0.0f, first = 0.0f, rest = 0.0f;
            uint32_t blocking;
            // Only a ray that gets all the way to the second corner, with fraction exactly 1,
            // makes skipping the first one possible.
            if (NavStatusFailed(query->CastRay(c.GetFirstPoly(), c.GetPosition(), second, filter, &fraction, nullptr,
                                               &blocking, &direct, nullptr)) ||
                fraction != 1.0f)
                continue;
            query->CastRay(c.GetFirstPoly(), c.GetPosition(), a.cornerPoints, filter, &fraction, nullptr, &blocking,
                           &first, nullptr);
            query->CastRay(a.cornerPolygons[0], a.cornerPoints, second, filter, &fraction, nullptr, &blocking, &rest,
                           nullptr);
            // A clear line isn't enough. The value reported for the direct ray must also be lower
            // than the sum for the two legs through the first corner, or the corridor keeps its
            // bend.
            if (direct < first + rest)
                c.ShortcutByRaycast(second, query, filter);
        }
    }
    // A loop of its own, because the one above leaves agents early by continue, and those and
    // agents that aren't moving need their corridors checked as well.
    for (int i = 0; i < slice.count; ++i)
    {
        const int slot = slice.active[i];
        ValidateCorridor(query, slice.agents[slot], context.filters[slot]);
    }
}

// ---- Phase B: entering off-mesh links ----

void CrowdManager::StartLinkTraversals(const CrowdSlice& all)
{
    for (int i = 0; i < all.count; ++i)
    {
        const int slot = all.active[i];
        AgentRecord& a = all.agents[slot];
        if (a.state == kAgentOnLink)
            continue;
        const int last = a.cornerCount - 1;
        // Radius 0.5 triggers within 1.125 of the link corner, measured in the xz plane.
        const float trigger = 2.25f * a.settings.radius;
        if (a.cornerCount > 0 && a.cornerFlags[last] == 4 &&
            NavVecDistSqrXZ(a.position, &a.cornerPoints[last * 3]) < trigger * trigger)
        {
            // Set before the claim test, so an agent that finds the link taken stays in this
            // state, gets a desired speed of 0 from steering and tries again next update.
            a.state = kAgentWaitingForLink;
            const PolygonRef link = a.cornerPolygons[last];
            if (IsOffMeshLinkClaimed(link))
                continue;
            OffMeshLinkTraversal& t = all.traversals[slot];
            if (!a.corridor.EnterOffMeshLink(link, t.linkStart, t.linkEnd, m_NavQuery))
            {
                a.corridor.MarkValid(false);
                continue;
            }
            // Claimed only once the corridor has entered the link, so a failed entry doesn't block
            // it for others.
            ClaimOffMeshLink(link);
            // AnimateLinkTraversals blends from this point to the link start, which avoids a jump
            // from where the agent stood.
            NavVecCopy(t.entryPosition, a.position);
            t.linkPolygon = link;
            t.progress = 0.0f;
            t.linkLength = NavVecDistXZ(t.linkStart, t.linkEnd);
            a.state = kAgentOnLink;
            a.cornerCount = 0;
            a.neighbourCount = 0;
        }
        else if (a.state == kAgentWaitingForLink)
            a.state = kAgentMoving;
    }
}

// ---- Phase C: steering ----

void CrowdManager::ComputeSteering(const CrowdSlice& slice, const CrowdUpdateContext& context, float dt)
{
    for (int i = 0; i < slice.count; ++i)
    {
        const int slot = slice.active[i];
        AgentRecord& a = slice.agents[slot];
        a.braking = 0;
        if (a.state == kAgentIdle || a.state == kAgentOnLink)
        {
            a.desiredSpeed = 0.0f;
            NavVecSet(a.desiredVelocity, 0, 0, 0);
            continue;
        }
        float dir[3] = {0, 0, 0};
        if (a.state == kAgentMoving)
        {
            const float* target = nullptr;
            if (a.cornerCount > 0)
                target = a.cornerPoints;
            else if (a.corridor.GetPathCount() > 0)
                target = a.corridor.GetTarget();
            // The direction stays flat, and stays zero if the agent already stands on the target,
            // which also avoids dividing by 0.
            if (target)
            {
                dir[0] = target[0] - a.position[0];
                dir[2] = target[2] - a.position[2];
                const float len = std::sqrt(dir[0] * dir[0] + dir[2] * dir[2]);
                if (len > 0.0f)
                {
                    dir[0] /= len;
                    dir[2] /= len;
                }
            }
        }
        a.desiredSpeed = (a.stopped || a.state == kAgentWaitingForLink) ? 0.0f : a.settings.maxSpeed;
        if (a.settings.updateFlags & kAgentAutoBraking)
        {
            const float reach = 2.0f * a.settings.radius;
            const float goal = a.DistanceToPathEnd(reach);
            const float speed = NavVecLen(a.velocity);
            const float step = speed * dt;
            // Arrival: the path end lies within this step. The second test serves fast agents:
            // with radius 0.5, reach is 1, but speed 30 and dt 0.05 give a step of 1.5, so the end
            // has to be looked for over the longer distance.
            if ((goal < step + 0.0001f && goal < reach) || (reach < step && a.DistanceToPathEnd(step) < step))
            {
                a.desiredSpeed = 0.0f;
                a.corridor.CollapseToTarget();
                NavVecCopy(a.position, a.corridor.GetPosition());
                NavVecSet(a.velocity, 0, 0, 0);
                a.boundary.Clear();
                a.braking = 1;
            }
            else if (goal < reach && goal * a.settings.maxSpeed < reach * speed)
            {
                // Slowing at speed² / (2 * goal) brings the agent to rest at the goal. Speed 2,
                // goal 0.5 and dt 0.1 give 2 - 4 * 0.1 / 1 = 1.6. The goal is at least one step
                // away here, so it can't be 0 and a single update takes off at most half the
                // speed.
                a.desiredSpeed = speed - speed * speed * dt / (2.0f * goal);
                a.boundary.Clear();
                a.braking = 1;
            }
        }
        NavVecSet(a.desiredVelocity, dir[0] * a.desiredSpeed, 0.0f, dir[2] * a.desiredSpeed);
        if (a.neighbourCount > 0)
        {
            const float range = 2.5f * a.settings.radius;
            // Read from the snapshot, not a.position, which the braking branch may just have
            // moved, so that both ends of the pair come from the same moment.
            const float* own = context.snapshots[slot].position;
            float sum[2] = {0, 0};
            float n = 0.0f;
            for (int k = 0; k < a.neighbourCount; ++k)
            {
                const int id = a.neighbours[k].id;
                if (id >= context.activeAgentCount)
                    continue;
                const int otherSlot = context.activeAgents[id];
                const float* other = context.snapshots[otherSlot].position;
                const float dx = own[0] - other[0], dz = own[2] - other[2];
                const float dSqr = dx * dx + dz * dz;
                // Agents at almost the same spot give no direction to push in and would divide by
                // nearly 0; SeparateOverlaps deals with them.
                if (dSqr < 0.00001f || dSqr > range * range)
                    continue;
                const float d = std::sqrt(dSqr);
                const float w = CrowdUpdatePriorityWeight(a.settings.priority,
                                                          context.agents[otherSlot].settings.priority, 1.0f, 2.0f);
                const float ratio = d / range;
                // The push fades from 0.7 at contact to 0 at the range, doubled against a
                // higher-ranked agent; dividing by d makes the offset a unit direction. Radius 0.5
                // gives a range of 1.25, and at d = 0.625 an equal neighbour adds 0.7 * (1 - 0.25)
                // = 0.525.
                const float push = w * 0.7f * (1.0f - ratio * ratio) / d;
                sum[0] += dx * push;
                sum[1] += dz * push;
                n += 1.0f;
            }
            if (n > 0.0001f)
            {
                a.desiredVelocity[0] += sum[0] / n;
                a.desiredVelocity[2] += sum[1] / n;
                const float lenSqr = NavVecLenSqr(a.desiredVelocity);
                const float speedSqr = a.desiredSpeed * a.desiredSpeed;
                // With a desired speed of 0 the factor is 0, so neighbours can't push a halted or
                // waiting agent into motion here.
                if (lenSqr > speedSqr)
                    NavVecScale(a.desiredVelocity, a.desiredVelocity, speedSqr / lenSqr);
            }
        }
    }
}

// ---- Phase D: avoidance and advancing ----

void CrowdManager::AvoidObstacles(const CrowdSlice& slice, const CrowdUpdateContext& context, VelocitySampler& sampler)
{
    for (int i = 0; i < slice.count; ++i)
    {
        const int slot = slice.active[i];
        AgentRecord& a = slice.agents[slot];
        if (a.state == kAgentOnLink)
            continue;
        if (!(a.settings.updateFlags & kAgentAvoidance))
        {
            NavVecCopy(a.newVelocity, a.desiredVelocity);
            continue;
        }
        sampler.Clear();
        for (int k = 0; k < a.neighbourCount; ++k)
        {
            const int id = a.neighbours[k].id;
            if (id < context.activeAgentCount)
            {
                const int otherSlot = context.activeAgents[id];
                const AgentRecord& other = context.agents[otherSlot];
                const CrowdAgentSnapshot& s = context.snapshots[otherSlot];
                // Equals share the evasion half and half, as the other agent runs the same
                // calculation; against a higher rank this agent does all of it.
                const float w = CrowdUpdatePriorityWeight(a.settings.priority, other.settings.priority, 0.5f, 1.0f);
                sampler.AddDisc(s.position, other.settings.radius, w, s.velocity, s.desiredVelocity);
            }
            else
            {
                const CrowdObstacle& o = context.obstacles[context.activeObstacles[id - context.activeAgentCount]];
                // Obstacles have no separate desired velocity, and since they don't evade they get
                // full weight.
                sampler.AddDisc(o.position, o.radius, 1.0f, o.velocity, o.velocity);
            }
        }
        for (int k = 0; k < a.boundary.GetSegmentCount(); ++k)
        {
            const BoundarySegment& s = a.boundary.GetSegment(k);
            const float x = a.position[0], z = a.position[2];
            // The sign tells on which side of the directed wall the agent stands, and just one
            // side counts. Seen from the origin, p (0, 1) and q (1, 1) in xz give 1 * 1 - 0 * 1 =
            // 1 and are added; with p and q swapped the result is -1 and the wall is dropped.
            if ((s.q[0] - x) * (s.p[2] - z) - (s.p[0] - x) * (s.q[2] - z) >= 0.0f)
                sampler.AddWall(s.p, s.q);
        }
        const int type = a.settings.avoidanceType < kAvoidanceSetCount ? a.settings.avoidanceType : 0;
        sampler.PickVelocity(a.position, a.settings.radius, a.desiredSpeed, a.velocity, a.desiredVelocity,
                             a.newVelocity, context.avoidance[type]);
    }
}

void CrowdManager::AdvancePositions(const CrowdSlice& slice, float dt)
{
    for (int i = 0; i < slice.count; ++i)
    {
        AgentRecord& a = slice.agents[slice.active[i]];
        // Copied for agents on links too, since FinalizeMovement measures everyone's movement from
        // here.
        NavVecCopy(a.previousPosition, a.position);
        if (a.state == kAgentOnLink)
            continue;
        NavVecMad(a.position, a.position, a.velocity, dt);
        const float maxDelta = a.settings.maxAcceleration * dt;
        if (a.braking)
        {
            // A braking agent may speed up only within its acceleration limit but slows down at
            // once, so it can hold the stopping curve from ComputeSteering. This path bypasses the
            // velocity picked by avoidance.
            if (NavVecLenSqr(a.desiredVelocity) > NavVecLenSqr(a.velocity))
            {
                CrowdUpdateApproach(a.velocity, a.desiredVelocity, maxDelta);
                NavVecCopy(a.desiredVelocity, a.velocity);
            }
            else
                NavVecCopy(a.velocity, a.desiredVelocity);
            NavVecCopy(a.newVelocity, a.velocity);
        }
        else
            CrowdUpdateApproach(a.velocity, a.newVelocity, maxDelta);
    }
}

// ---- Phase E: overlap separation ----

void CrowdManager::SeparateOverlaps(const CrowdSlice& all, const CrowdUpdateContext& context)
{
    for (int pass = 0; pass < 4; ++pass)
    {
        for (int i = 0; i < all.count; ++i)
        {
            const int slot = all.active[i];
            AgentRecord& a = all.agents[slot];
            if (a.state == kAgentOnLink)
                continue;
            NavVecSet(a.displacement, 0, 0, 0);
            float n = 0.0f;
            for (int k = 0; k < a.neighbourCount; ++k)
            {
                const int id = a.neighbours[k].id;
                const float* pos;
                float radius;
                int priority, index;
                if (id < context.activeAgentCount)
                {
                    index = context.activeAgents[id];
                    const AgentRecord& other = all.agents[index];
                    pos = other.position;
                    radius = other.settings.radius;
                    priority = other.settings.priority;
                }
                else
                {
                    const CrowdObstacle& o = context.obstacles[context.activeObstacles[id - context.activeAgentCount]];
                    pos = o.position;
                    radius = o.radius;
                    // Ranks an obstacle above agents with a lower priority number, so such an
                    // agent makes the whole correction itself.
                    priority = 255;
                    index = context.activeAgentCount;
                }
                float s[2] = {a.position[0] - pos[0], a.position[2] - pos[2]};
                const float r = a.settings.radius + radius;
                const float dSqr = s[0] * s[0] + s[1] * s[1];
                if (dSqr > r * r)
                    continue;
                const float d = std::sqrt(dSqr);
                float factor;
                // With no usable direction between the centres, the push goes sideways to the
                // desired velocity. Comparing slots turns the two agents opposite ways, so a pair
                // heading the same way splits instead of moving on together.
                if (d < 0.0001f)
                {
                    if (slot > index)
                    {
                        s[0] = -a.desiredVelocity[2];
                        s[1] = a.desiredVelocity[0];
                    }
                    else
                    {
                        s[0] = a.desiredVelocity[2];
                        s[1] = -a.desiredVelocity[0];
                    }
                    factor = 0.01f;
                }
                else
                    factor = CrowdUpdatePriorityWeight(a.settings.priority, priority, 0.5f, 1.0f) * (r - d) * 0.7f / d;
                a.displacement[0] += s[0] * factor;
                a.displacement[2] += s[1] * factor;
                n += 1.0f;
            }
            // Averaging keeps an agent pressed from several sides from being thrown too far by the
            // sum.
            if (n > 0.0001f)
                NavVecScale(a.displacement, a.displacement, 1.0f / n);
        }
        for (int i = 0; i < all.count; ++i)
        {
            AgentRecord& a = all.agents[all.active[i]];
            if (a.state != kAgentOnLink)
                NavVecAdd(a.position, a.position, a.displacement);
        }
    }
}

// ---- Phase F: link traversal ----

void CrowdManager::AnimateLinkTraversals(const CrowdSlice& all, float dt)
{
    for (int i = 0; i < all.count; ++i)
    {
        const int slot = all.active[i];
        AgentRecord& a = all.agents[slot];
        OffMeshLinkTraversal& t = all.traversals[slot];
        if (a.stopped || !t.linkPolygon || !(a.settings.updateFlags & kAgentAutoTraverseLinks))
            continue;
        t.progress += 2.0f * a.settings.maxSpeed * dt;
        const float progress = t.progress;
        if (progress > t.linkLength)
            CompleteOffMeshLink(slot);
        // The lead-in is at most 15% of the link: with radius 0.5 it is 1.125 on a link of length
        // 10, but 0.6 on one of length 4.
        const float entry = std::fmin(2.25f * a.settings.radius, 0.15f * t.linkLength);
        float dir[3];
        if (progress < entry)
        {
            NavVecSub(dir, t.linkStart, t.entryPosition);
            NavVecMad(a.position, t.entryPosition, dir, progress / entry);
        }
        else
        {
            NavVecSub(dir, t.linkEnd, t.linkStart);
            const float span = t.linkLength - entry;
            // Link length is measured in xz, so a vertical link has length 0 and no span; the
            // agent is then put straight at the link end.
            NavVecMad(a.position, t.linkStart, dir, span > 0.0f ? (progress - entry) / span : 1.0f);
        }
        dir[1] = 0.0f;
        const float len = std::sqrt(dir[0] * dir[0] + dir[2] * dir[2]);
        if (len > 0.0f)
            NavVecScale(dir, dir, 1.0f / len);
        // AdvancePositions doesn't move agents on links by this velocity; it just gives them a
        // flat heading at full speed for whoever reads it.
        NavVecSet(a.velocity, dir[0] * a.settings.maxSpeed, 0.0f, dir[2] * a.settings.maxSpeed);
    }
}

// ---- Phase G: finalisation ----

void CrowdManager::FinalizeMovement(const CrowdSlice& slice, const CrowdUpdateContext& context, NavQuery* query,
                                    float dt)
{
    for (int i = 0; i < slice.count; ++i)
    {
        AgentRecord& a = slice.agents[slice.active[i]];
        float v[3];
        NavVecSub(v, a.position, a.previousPosition);
        // From here on previousPosition holds the velocity actually achieved, not a position,
        // until AdvancePositions overwrites it next update. It includes separation and link
        // movement, and is zero when dt isn't positive.
        NavVecScale(a.previousPosition, v, dt > 0.0f ? 1.0f / dt : 0.0f);
    }
    for (int i = 0; i < slice.count; ++i)
    {
        const int slot = slice.active[i];
        AgentRecord& a = slice.agents[slot];
        if (a.state == kAgentOnLink)
        {
            // The distance is reported as unknown while crossing a link. Position and corridor are
            // left as they are, since link animation sets the position.
            a.remainingDistance = kCrowdUpdateInfinity;
            continue;
        }
        a.corridor.FollowPosition(a.position, query, context.filters[slot]);
        // The corridor has the last word on the position: whatever advancing and separation
        // produced is replaced by where the corridor ended up.
        NavVecCopy(a.position, a.corridor.GetPosition());
        // Up to four corners, against two in the first phase, so the corner arrays must have room
        // for four. The next update's boundary test reads these flags before corners are collected
        // again.
        a.cornerCount = a.corridor.CollectCorners(a.cornerPoints, a.cornerFlags, a.cornerPolygons, 4, query);
        a.remainingDistance = a.ComputeRemainingDistance(a.position, a.cornerCount, a.cornerFlags, a.cornerPoints);
    }
}
