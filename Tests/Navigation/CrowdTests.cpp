#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Navigation/MeshRuntime/CrowdManager.h"
#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"
#include "Tests/Navigation/NavTestMesh.h"

namespace
{
AgentSettings CrowdTestsSettings(float radius = 0.3f, float speed = 2.0f)
{
    AgentSettings s;
    s.radius = radius;
    s.height = 2.0f;
    s.maxAcceleration = 8.0f;
    s.maxSpeed = speed;
    s.priority = 50;
    s.updateFlags = kAgentAvoidance | kAgentAutoTraverseLinks | kAgentAutoBraking;
    s.avoidanceType = 4;
    s.walkableMask = 0xFFFFFFFFu;
    return s;
}

// A crowd over a test grid, its slices run by a scheduler with the given
// worker count.
struct CrowdTestsWorld
{
    NavTestMesh mesh;
    std::unique_ptr<JobScheduler> scheduler;
    CrowdManager crowd;

    CrowdTestsWorld(int tiles, int cells, int workers, int capacity = 4, int iterations = 100,
                    const std::function<void(NavTestTileSpec&)>& edit = nullptr)
    {
        EXPECT_EQ(kNavSuccess, mesh.Build(tiles, cells, 10.0f, edit));
        scheduler.reset(new JobScheduler(workers, 16, -1));
        crowd.SetJobScheduler(scheduler.get());
        EXPECT_TRUE(crowd.Initialize(capacity, iterations));
        EXPECT_TRUE(crowd.BindNavMesh(mesh.mesh, 0.5f));
    }

    int Add(float x, float z, const AgentSettings& s = CrowdTestsSettings())
    {
        const float p[3] = {x, 0, z};
        int handle = -1;
        EXPECT_TRUE(crowd.CreateAgent(&handle, p, s));
        return handle;
    }

    bool Go(int handle, float x, float z)
    {
        const float p[3] = {x, 0, z};
        float snapped[3];
        NavQueryFilter f;
        f.SetDefaults();
        const PolygonRef poly = crowd.GetNavQuery()->LocateNearestPolygon(p, crowd.GetQueryExtents(), f, snapped);
        return crowd.SetAgentDestination(handle, poly, snapped);
    }
};

std::vector<float> CrowdTestsState(CrowdManager& crowd, const std::vector<int>& handles)
{
    std::vector<float> state;
    for (int h : handles)
    {
        const AgentRecord* a = crowd.GetAgentRecord(h);
        state.insert(state.end(), a->position, a->position + 3);
        state.insert(state.end(), a->velocity, a->velocity + 3);
        state.push_back(a->remainingDistance);
    }
    return state;
}

// Agents in a block that each walk a fixed offset across a 16 x 16-tile grid.
std::vector<int> CrowdTestsBlock(CrowdTestsWorld& w, int count, float dx, float dz)
{
    std::vector<int> handles;
    const int side = int(std::ceil(std::sqrt(float(count))));
    for (int i = 0; i < count; ++i)
    {
        const float x = 10.0f + float(i % side) * 1.5f, z = 10.0f + float(i / side) * 1.5f;
        const int h = w.Add(x, z);
        handles.push_back(h);
        EXPECT_TRUE(w.Go(h, x + dx, z + dz));
    }
    return handles;
}
} // namespace

// Neighbour search on a hand-filled hash: the head-on example's
// time-to-contact of 0.4, priorities, separating pairs and touching pairs.
TEST(CrowdNeighbours, TimeToContactAndPriorities)
{
    AgentRecord agents[5] = {};
    const float pos[5][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -0.5f}};
    const float vel[5][3] = {{0.5f, 0, 0}, {-0.5f, 0, 0}, {0, 0, 0}, {-1, 0, 0}, {0, 0, -1}};
    const int priority[5] = {40, 40, 39, 41, 40};
    for (int i = 0; i < 5; ++i)
    {
        agents[i].settings = CrowdTestsSettings(0.3f);
        agents[i].settings.priority = priority[i];
        NavVecCopy(agents[i].position, pos[i]);
        NavVecCopy(agents[i].velocity, vel[i]);
    }
    CrowdSpatialHash* hash = CrowdSpatialHash::Create();
    ASSERT_TRUE(hash->Allocate(64));
    hash->Clear(3.0f, 3.0f);
    for (int i = 0; i < 5; ++i)
    {
        float x0, z0, x1, z1;
        SweptBounds(agents[i].position, agents[i].velocity, 0.3f, x0, z0, x1, z1);
        hash->InsertBounds(i, x0, z0, x1, z1);
    }
    const int active[5] = {0, 1, 2, 3, 4};
    CrowdUpdateContext ctx = {};
    ctx.hash = hash;
    ctx.agents = agents;
    ctx.activeAgents = active;
    ctx.activeAgentCount = 5;
    CrowdManager crowd;
    crowd.GatherNeighbours(agents[0], ctx);
    // Agent 1 closes head on: gap 0.4 at a closing speed of 1. Agent 2 has a
    // lower priority; agent 3 moves away; agent 4 touches and moves away.
    ASSERT_EQ(2, agents[0].neighbourCount);
    EXPECT_EQ(4, agents[0].neighbours[0].id);
    EXPECT_EQ(0.0f, agents[0].neighbours[0].timeToContact);
    EXPECT_EQ(1, agents[0].neighbours[1].id);
    EXPECT_FLOAT_EQ(0.4f, agents[0].neighbours[1].timeToContact);
    // Agent 2 (priority 39) lists an agent of 40 that comes straight at it.
    NavVecSet(agents[2].velocity, 0, 0, -0.5f);
    crowd.GatherNeighbours(agents[2], ctx);
    ASSERT_EQ(2, agents[2].neighbourCount);
    EXPECT_EQ(0, agents[2].neighbours[0].id);
    EXPECT_FLOAT_EQ(0.8f, agents[2].neighbours[0].timeToContact);
    EXPECT_EQ(1, agents[2].neighbours[1].id);
    CrowdSpatialHash::Destroy(hash);
}

// The sampling pattern and the sampler's short cuts.
TEST(CrowdSampling, PatternAndDegenerateCases)
{
    AvoidanceSettings s;
    s.SetDefaults();
    const float desired[3] = {1, 0, 0};
    float pattern[VelocitySampler::kMaxPatternPoints * 2];
    EXPECT_EQ(22, VelocitySampler::BuildPattern(desired, s, pattern));
    EXPECT_EQ(0.0f, pattern[0]);
    EXPECT_FLOAT_EQ(1.0f, pattern[2]); // first ring point along the desired direction
    s.divisions = 40;
    s.rings = 9;
    EXPECT_EQ(1 + 32 * 4, VelocitySampler::BuildPattern(desired, s, pattern));
    s.divisions = 0;
    s.rings = 0;
    EXPECT_EQ(2, VelocitySampler::BuildPattern(desired, s, pattern));

    s.SetDefaults();
    VelocitySampler sampler;
    const float pos[3] = {0, 0, 0}, vel[3] = {0.5f, 0, 0}, want[3] = {2, 0, 0};
    float out[3];
    EXPECT_EQ(0, sampler.PickVelocity(pos, 0.3f, 2.0f, vel, want, out, s));
    EXPECT_EQ(2.0f, out[0]);
    const float other[3] = {2, 0, 0.1f}, still[3] = {0, 0, 0};
    sampler.AddDisc(other, 0.3f, 0.5f, still, still);
    EXPECT_EQ(0, sampler.PickVelocity(pos, 0.3f, 0.0f, vel, want, out, s));
    EXPECT_EQ(0.0f, out[0]);
    s.depth = 0;
    EXPECT_EQ(0, sampler.PickVelocity(pos, 0.3f, 2.0f, vel, want, out, s));
    EXPECT_FLOAT_EQ(1.4f, out[0]);
    s.SetDefaults();
    EXPECT_EQ(66, sampler.PickVelocity(pos, 0.3f, 2.0f, vel, want, out, s));
    // The disc slightly left of straight ahead pushes the choice to the right.
    EXPECT_LT(out[2], 0.0f);
    EXPECT_LE(out[0] * out[0] + out[2] * out[2], (2.001f) * (2.001f));
}

// Growth, failed creation, slot reuse and the slice count.
TEST(CrowdManager, SlotsGrowthAndJobCounts)
{
    CrowdTestsWorld w(2, 4, 2);
    std::vector<int> handles;
    for (int i = 0; i < 5; ++i)
        handles.push_back(w.Add(1.0f + i, 1.0f));
    EXPECT_EQ(4, handles[4]);
    EXPECT_EQ(8, w.crowd.GetAgentCapacity());
    int far = 7;
    const float away[3] = {500, 0, 500};
    EXPECT_FALSE(w.crowd.CreateAgent(&far, away, CrowdTestsSettings()));
    EXPECT_EQ(-1, far);
    EXPECT_EQ(5, w.Add(3, 3));
    w.crowd.DestroyAgent(&handles[1]);
    EXPECT_EQ(-1, handles[1]);
    EXPECT_EQ(1, w.Add(4, 4));

    EXPECT_EQ(1, w.crowd.ComputeJobCount(49));
    EXPECT_EQ(2, w.crowd.ComputeJobCount(100));
    JobScheduler eight(8, 16, -1);
    w.crowd.SetJobScheduler(&eight);
    EXPECT_EQ(16, w.crowd.ComputeJobCount(2000));
    JobScheduler none(0, 16, -1);
    w.crowd.SetJobScheduler(&none);
    EXPECT_EQ(1, w.crowd.ComputeJobCount(2000));
    w.crowd.SetJobScheduler(w.scheduler.get());

    // An update with no active agent changes nothing.
    CrowdManager empty;
    ASSERT_TRUE(empty.Initialize(4, 100));
    ASSERT_TRUE(empty.BindNavMesh(w.mesh.mesh, 0.5f));
    empty.Update(0.1f, nullptr);
    EXPECT_EQ(0, empty.GetActiveAgentCount());
}

// Nine destinations in one update: eight queue, the ninth waits for a slot;
// handles count from 1; a second destination in the same update replaces
// the first; a nudge without a request completes at once.
TEST(CrowdRequests, QueueLimitsAndNudges)
{
    CrowdTestsWorld w(2, 4, 0, 16, 1);
    std::vector<int> handles;
    for (int i = 0; i < 9; ++i)
        handles.push_back(w.Add(1.0f + i, 1.0f));
    for (int h : handles)
        ASSERT_TRUE(w.Go(h, 18.0f, 18.0f));
    ASSERT_TRUE(w.Go(handles[0], 18.0f, 2.0f));
    EXPECT_EQ(9, w.crowd.GetTargetRequestCount());
    EXPECT_FLOAT_EQ(2.0f, w.crowd.GetTargetRequest(0).targetPosition[2]);
    w.crowd.Update(0.05f, nullptr);
    int waiting = 0, fresh = 0;
    for (int i = 0; i < w.crowd.GetTargetRequestCount(); ++i)
    {
        const TargetRequest& r = w.crowd.GetTargetRequest(i);
        waiting += r.state == kRequestWaitingInQueue;
        fresh += r.state == kRequestNewDestination;
        if (r.state == kRequestWaitingInQueue)
            EXPECT_EQ(uint32_t(r.agent + 1), r.queueHandle);
    }
    EXPECT_EQ(8, waiting);
    EXPECT_EQ(1, fresh);
    for (int f = 0; f < 3000 && w.crowd.GetTargetRequestCount() > 0; ++f)
        w.crowd.Update(0.05f, nullptr);
    EXPECT_EQ(0, w.crowd.GetTargetRequestCount());
    EXPECT_GT(w.crowd.GetPathQueue().GetNextHandle(), 9u);

    // A nudge on an idle agent completes in its update.
    CrowdTestsWorld n(1, 4, 0);
    const int h = n.Add(1, 1);
    const float to[3] = {3, 0, 1};
    NavQueryFilter f;
    f.SetDefaults();
    float snapped[3];
    const PolygonRef p = n.crowd.GetNavQuery()->LocateNearestPolygon(to, n.crowd.GetQueryExtents(), f, snapped);
    ASSERT_TRUE(n.crowd.NudgeAgentDestination(h, p, snapped));
    n.crowd.Update(0.05f, nullptr);
    EXPECT_EQ(0, n.crowd.GetTargetRequestCount());
    EXPECT_NEAR(3.0f, n.crowd.GetAgentRecord(h)->corridor.GetTarget()[0], 1e-4f);
}

// A cost change while the agent's search runs installs the result as stale.
TEST(CrowdRequests, CostChangeDuringSearchGivesStaleCorridor)
{
    CrowdTestsWorld w(3, 8, 0, 4, 4);
    const int h = w.Add(1, 1);
    ASSERT_TRUE(w.Go(h, 28, 28));
    w.crowd.Update(0.02f, nullptr);
    ASSERT_EQ(1, w.crowd.GetTargetRequestCount());
    ASSERT_EQ(kRequestWaitingInQueue, w.crowd.GetTargetRequest(0).state);
    w.crowd.SetAgentAreaCost(h, 0, 3.0f);
    for (int f = 0; f < 3000 && w.crowd.GetTargetRequestCount() > 0; ++f)
        w.crowd.Update(0.02f, nullptr);
    ASSERT_EQ(0, w.crowd.GetTargetRequestCount());
    const AgentCorridor& c = w.crowd.GetAgentRecord(h)->corridor;
    EXPECT_GT(c.GetPathCount(), 1);
    EXPECT_TRUE(c.IsStale());
    // The same cost again leaves paths alone.
    CrowdTestsWorld u(1, 4, 0);
    const int k = u.Add(1, 1);
    ASSERT_TRUE(u.Go(k, 9, 9));
    for (int f = 0; f < 5; ++f)
        u.crowd.Update(0.02f, nullptr);
    ASSERT_FALSE(u.crowd.GetAgentRecord(k)->corridor.IsStale());
    u.crowd.SetAreaCostForAll(0, 1.0f);
    EXPECT_FALSE(u.crowd.GetAgentRecord(k)->corridor.IsStale());
    u.crowd.SetAreaCostForAll(0, 2.0f);
    EXPECT_TRUE(u.crowd.GetAgentRecord(k)->corridor.IsStale());
}

// Five hundred agents cross the grid and arrive, braking to a stop.
TEST(CrowdMovement, FiveHundredAgentsReachTheirGoals)
{
    CrowdTestsWorld w(16, 4, 3, 4, 1000);
    const std::vector<int> handles = CrowdTestsBlock(w, 500, 60.0f, 40.0f);
    std::vector<float> goals;
    for (int h : handles)
    {
        const AgentRecord* a = w.crowd.GetAgentRecord(h);
        goals.push_back(a->position[0] + 60.0f);
        goals.push_back(a->position[2] + 40.0f);
    }
    int arrived = 0;
    for (int frame = 0; frame < 1500 && arrived < 500; ++frame)
    {
        w.crowd.Update(0.05f, nullptr);
        arrived = 0;
        for (size_t i = 0; i < handles.size(); ++i)
        {
            const AgentRecord* a = w.crowd.GetAgentRecord(handles[i]);
            const float dx = a->position[0] - goals[i * 2], dz = a->position[2] - goals[i * 2 + 1];
            arrived += (dx * dx + dz * dz < 0.5f * 0.5f) && NavVecLen(a->velocity) < 0.01f;
        }
    }
    EXPECT_EQ(500, arrived);
    EXPECT_GT(w.crowd.GetLastJobCount(), 1);
}

// The crowd gives the same bits on one slice as on sixteen.
TEST(CrowdMovement, BitIdenticalAtOneAndSixteenSlices)
{
    std::vector<float> results[2];
    for (int run = 0; run < 2; ++run)
    {
        CrowdTestsWorld w(16, 4, run == 0 ? 0 : 4, 4, 100, [](NavTestTileSpec& s) {
            s.holes.assign(16, false);
            s.holes[5] = true;
        });
        const std::vector<int> handles = CrowdTestsBlock(w, 800, 30.0f, -5.0f);
        // Half of them head the other way, so that they meet.
        for (size_t i = 0; i < handles.size(); i += 2)
            w.Go(handles[i], 5.0f, 30.0f);
        for (int frame = 0; frame < 40; ++frame)
            w.crowd.Update(0.05f, nullptr);
        EXPECT_EQ(run == 0 ? 1 : 16, w.crowd.GetLastJobCount());
        results[run] = CrowdTestsState(w.crowd, handles);
    }
    ASSERT_EQ(results[0].size(), results[1].size());
    EXPECT_EQ(0, std::memcmp(results[0].data(), results[1].data(), results[0].size() * sizeof(float)));
}

// After random moves, pushes and destination changes, each agent stands in
// its corridor's first polygon.
TEST(CrowdMovement, CorridorFirstPolygonContainsTheAgent)
{
    CrowdTestsWorld w(3, 6, 2, 4, 100, [](NavTestTileSpec& s) {
        s.holes.assign(36, false);
        s.holes[14] = s.holes[15] = s.holes[21] = true;
    });
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coord(0.5f, 29.5f);
    std::vector<int> handles;
    while (handles.size() < 60)
    {
        const float p[3] = {coord(rng), 0, coord(rng)};
        int h = -1;
        if (w.crowd.CreateAgent(&h, p, CrowdTestsSettings()))
            handles.push_back(h);
    }
    NavQuery* q = w.crowd.GetNavQuery();
    for (int step = 0; step < 120; ++step)
    {
        const int h = handles[size_t(rng() % handles.size())];
        switch (rng() % 3)
        {
        case 0:
            w.Go(h, coord(rng), coord(rng));
            break;
        case 1:
        {
            const AgentRecord* a = w.crowd.GetAgentRecord(h);
            const float push[3] = {a->position[0] + (coord(rng) - 15.0f) * 0.2f, a->position[1],
                                   a->position[2] + (coord(rng) - 15.0f) * 0.2f};
            w.crowd.MoveAgentOnSurface(h, push);
            break;
        }
        default:
            break;
        }
        w.crowd.Update(0.1f, nullptr);
        for (int k : handles)
        {
            const AgentRecord* a = w.crowd.GetAgentRecord(k);
            if (a->state == kAgentOnLink)
                continue;
            float closest[3];
            ASSERT_EQ(kNavSuccess, q->ClosestPointOnPolygon(a->corridor.GetFirstPoly(), a->position, closest));
            ASSERT_LT(NavVecDistSqrXZ(closest, a->position), 1e-6f) << "agent " << k << " step " << step;
        }
    }
}

// Two agents for one baked link: the first in active order enters, the
// second waits until the link is free again; destroying an agent on a link
// frees it. A link of length 10 at speed 2 completes when progress passes 10.
TEST(CrowdMovement, OffMeshLinksAreTakenOneAtATime)
{
    auto split = [](NavTestTileSpec& s) {
        s.holes.assign(16, false);
        for (int z = 0; z < 4; ++z)
            s.holes[size_t(z * 4 + 2)] = true;
        NavTestOffMeshLink link;
        NavVecSet(link.start, 4.0f, 0, 6.25f);
        NavVecSet(link.end, 8.0f, 0, 6.25f);
        s.links.push_back(link);
    };
    CrowdTestsWorld w(1, 4, 0, 4, 100, split);
    const int a = w.Add(3.5f, 6.25f);
    const int b = w.Add(3.0f, 5.0f);
    ASSERT_TRUE(w.Go(a, 9.0f, 6.25f));
    ASSERT_TRUE(w.Go(b, 9.0f, 5.0f));
    bool sawWaiting = false, sawOnLink = false;
    for (int f = 0; f < 200; ++f)
    {
        w.crowd.Update(0.05f, nullptr);
        const AgentRecord* ra = w.crowd.GetAgentRecord(a);
        const AgentRecord* rb = w.crowd.GetAgentRecord(b);
        if (ra->state == kAgentOnLink || rb->state == kAgentOnLink)
        {
            sawOnLink = true;
            EXPECT_FALSE(ra->state == kAgentOnLink && rb->state == kAgentOnLink);
        }
        if ((ra->state == kAgentOnLink && rb->state == kAgentWaitingForLink) ||
            (rb->state == kAgentOnLink && ra->state == kAgentWaitingForLink))
        {
            sawWaiting = true;
            const AgentRecord* waiter = ra->state == kAgentWaitingForLink ? ra : rb;
            EXPECT_EQ(0.0f, waiter->desiredSpeed);
        }
    }
    EXPECT_TRUE(sawOnLink);
    EXPECT_TRUE(sawWaiting);
    EXPECT_GT(w.crowd.GetAgentRecord(a)->position[0], 7.5f);
    EXPECT_GT(w.crowd.GetAgentRecord(b)->position[0], 7.5f);

    // An agent destroyed on the link releases it.
    CrowdTestsWorld d(1, 4, 0, 4, 100, split);
    int c = d.Add(3.5f, 6.25f);
    ASSERT_TRUE(d.Go(c, 9.0f, 6.25f));
    PolygonRef link = 0;
    for (int f = 0; f < 100 && !link; ++f)
    {
        d.crowd.Update(0.05f, nullptr);
        link = d.crowd.GetLinkTraversal(c)->linkPolygon;
    }
    ASSERT_NE(0u, link);
    EXPECT_TRUE(d.crowd.IsOffMeshLinkClaimed(link));
    d.crowd.DestroyAgent(&c);
    EXPECT_FALSE(d.crowd.IsOffMeshLinkClaimed(link));
}

// Arrival braking: speed 3.5, radius 0.5, starts braking within 1.0 of the
// end and stops with velocity 0 and the corridor collapsed; the remaining
// distance is the summed corner distances once the end is a corner.
TEST(CrowdMovement, ArrivalBrakingAndRemainingDistance)
{
    CrowdTestsWorld w(2, 4, 0);
    AgentSettings s = CrowdTestsSettings(0.5f, 3.5f);
    s.maxAcceleration = 100.0f;
    const int h = w.Add(1, 1, s);
    ASSERT_TRUE(w.Go(h, 15, 1));
    bool braked = false;
    for (int f = 0; f < 400; ++f)
    {
        w.crowd.Update(0.02f, nullptr);
        const AgentRecord* a = w.crowd.GetAgentRecord(h);
        if (a->braking && NavVecLen(a->velocity) > 0.0f)
        {
            braked = true;
            EXPECT_LT(15.0f - a->position[0], 1.0f + 0.1f);
        }
        if (a->cornerCount > 0 && a->cornerFlags[a->cornerCount - 1] == 2)
        {
            float sum = NavVecDist(a->position, a->cornerPoints);
            for (int i = 1; i < a->cornerCount; ++i)
                sum += NavVecDist(&a->cornerPoints[(i - 1) * 3], &a->cornerPoints[i * 3]);
            EXPECT_FLOAT_EQ(sum, a->remainingDistance);
        }
    }
    const AgentRecord* a = w.crowd.GetAgentRecord(h);
    EXPECT_TRUE(braked);
    EXPECT_EQ(0.0f, NavVecLen(a->velocity));
    EXPECT_NEAR(15.0f, a->position[0], 1e-3f);
    EXPECT_EQ(1, a->corridor.GetPathCount());

    // Acceleration 8 at dt 0.02: at most 0.16 of change per update.
    CrowdTestsWorld g(2, 4, 0);
    const int k = g.Add(1, 1);
    ASSERT_TRUE(g.Go(k, 18, 1));
    float previous = 0.0f;
    for (int f = 0; f < 30; ++f)
    {
        g.crowd.Update(0.02f, nullptr);
        const float speed = NavVecLen(g.crowd.GetAgentRecord(k)->velocity);
        EXPECT_LE(speed - previous, 0.16f + 1e-5f);
        previous = speed;
    }
    EXPECT_GT(previous, 1.9f);
}

// Two crowds in one process, each on its own mesh, keep their own job
// blocks: a crowd's results do not change when another crowd runs between
// its updates.
TEST(CrowdMovement, EachCrowdOwnsItsJobBlock)
{
    std::vector<float> alone, together;
    for (int run = 0; run < 2; ++run)
    {
        CrowdTestsWorld a(16, 4, 3);
        std::unique_ptr<CrowdTestsWorld> b;
        if (run == 1)
        {
            b.reset(new CrowdTestsWorld(4, 2, 3));
            CrowdTestsBlock(*b, 200, 10.0f, 10.0f);
        }
        const std::vector<int> handles = CrowdTestsBlock(a, 200, 20.0f, 30.0f);
        for (int frame = 0; frame < 20; ++frame)
        {
            a.crowd.Update(0.05f, nullptr);
            if (b)
                b->crowd.Update(0.05f, nullptr);
        }
        EXPECT_GT(a.crowd.GetLastJobCount(), 1);
        (run == 0 ? alone : together) = CrowdTestsState(a.crowd, handles);
    }
    ASSERT_EQ(alone.size(), together.size());
    EXPECT_EQ(0, std::memcmp(alone.data(), together.data(), alone.size() * sizeof(float)));
}

namespace
{
struct CrowdTestsTimers : NavBuildContext
{
    std::vector<int> events;
    void StartTimer(int label) override { events.push_back(label); }
    void StopTimer(int label) override { events.push_back(-label); }
};
} // namespace

// Paths installed from outside, relocation after the tile under an agent is
// replaced, and the timer labels around the preparation.
TEST(CrowdManager, InstalledPathsRelocationAndTimers)
{
    CrowdTestsWorld w(2, 4, 0);
    const int h = w.Add(1, 1);
    NavQuery* q = w.crowd.GetNavQuery();
    NavQueryFilter f;
    f.SetDefaults();
    const float goal[3] = {18, 0, 18}, ext[3] = {1, 2, 1};
    float gp[3];
    const PolygonRef e = q->LocateNearestPolygon(goal, ext, f, gp);
    const AgentRecord* a = w.crowd.GetAgentRecord(h);
    NavStatus st = q->BeginPathSearch(a->corridor.GetFirstPoly(), e, a->position, gp, &f);
    while (NavStatusInProgress(st))
        st = q->ContinuePathSearch(100, nullptr);
    PolygonRef path[64];
    int n = 0;
    ASSERT_EQ(kNavSuccess, q->FinishPathSearch(path, &n, 64));
    w.crowd.SetAgentPath(h, a->position, gp, path, n, false);
    EXPECT_EQ(kAgentMoving, a->state);
    EXPECT_EQ(n, a->corridor.GetPathCount());
    EXPECT_GT(a->cornerCount, 0);
    // The agent steers at its first corner; one without corners steers at
    // its corridor's target, not at where it stands.
    float steer[3];
    CrowdManager::GetSteeringTarget(steer, *a);
    EXPECT_EQ(0, std::memcmp(steer, a->cornerPoints, sizeof steer));
    {
        AgentRecord cornerless = {};
        const float stand[3] = {1, 0, 1};
        std::memcpy(cornerless.position, stand, sizeof stand);
        cornerless.corridor.SetTarget(gp);
        CrowdManager::GetSteeringTarget(steer, cornerless);
        EXPECT_EQ(0, std::memcmp(steer, gp, sizeof steer));
    }
    // A list that leaves out the agent's polygon and starts far away fails.
    w.crowd.SetAgentPath(h, gp, gp, &e, 1, false);
    EXPECT_EQ(kAgentIdle, a->state);
    EXPECT_FALSE(a->corridor.IsValid());
    w.crowd.SetAgentPath(h, a->position, gp, path, n, false);

    CrowdTestsTimers timers;
    timers.timerEnabled = true;
    w.crowd.Update(0.05f, &timers);
    EXPECT_EQ((std::vector<int>{6, -6, 4, -4}), timers.events);

    // The tile under the agent is replaced: relocation snaps it back onto the
    // new tile, its corridor stale and partial, one corner toward the old one.
    const NavMeshTile* tile = w.mesh.mesh->FindTile(0, 0, 0);
    const PolygonRef ref = w.mesh.mesh->GetTileReference(tile);
    std::vector<uint8_t> copy(tile->data, tile->data + tile->dataSize);
    ASSERT_EQ(kNavSuccess, w.mesh.mesh->RemoveTile(ref, nullptr, nullptr));
    ASSERT_EQ(kNavSuccess, w.mesh.mesh->AddTile(copy.data(), int32_t(copy.size()), 0, 0, nullptr));
    EXPECT_TRUE(w.crowd.RelocateAgent(h));
    EXPECT_TRUE(a->corridor.IsStale());
    EXPECT_TRUE(a->corridor.IsPartial());
    EXPECT_EQ(1, a->cornerCount);
    EXPECT_EQ(2, a->cornerFlags[0]);
    EXPECT_TRUE(w.mesh.mesh->CheckPolyRef(a->corridor.GetFirstPoly()));
    w.crowd.ResetAgentPath(h);
    EXPECT_EQ(kAgentIdle, a->state);
    EXPECT_EQ(1, a->corridor.GetPathCount());
    EXPECT_EQ(-1.0f, a->remainingDistance);
}
