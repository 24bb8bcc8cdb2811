// Navigation benchmarks. Queries: 10,000 random nearest-polygon, path and
// straight-path queries on a 16 x 16-tile grid, against Boost.Graph's A*
// over the same polygon graph (the floor; it finds the polygon sequence
// only), with the paths that ended partial counted (the query's node pool
// holds every polygon, so none should), each alone and the two alternated
// in short shuffled rounds of 1,000 queries (bench/AlternatedPair.h). Crowd: 250, 1,000 and 2,000 agents for 60 frames on 0, 1 and 7
// workers (0 workers is the floor of the threaded runs).

#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Navigation/MeshRuntime/CrowdManager.h"
#include "Runtime/Navigation/MeshRuntime/NavGeometry.h"
#include "Runtime/Navigation/MeshRuntime/NavQuery.h"
#include "Tests/Navigation/NavTestMesh.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"

namespace
{
const int kTiles = 16;
const int kCells = 4;
const int kQueries = 10000;
// The queries each run times and the crowd's updates: fewer in the test
// command's single run (the first 2,000 pairs are the crowd's too).
const int kOnceQueries = 2000;
const int kCrowdFrames = 60, kOnceCrowdFrames = 5;
// The query's node pool: room for every polygon the grid's tiles may hold,
// so no search runs out of nodes and ends with a partial path (a search
// that does is not the same work as the floor's, which finds every path).
const int kPathNodes = kTiles * kTiles * (kCells * kCells + 16);

void NavBenchHoles(NavTestTileSpec& s)
{
    s.holes.assign(size_t(kCells * kCells), false);
    s.holes[5] = s.holes[10] = true;
}

struct NavBenchQueries
{
    NavTestMesh mesh;
    NavQuery* query = nullptr;
    std::vector<float> starts, ends;
    std::vector<PolygonRef> startRefs, endRefs;
    // Paths of the first 2,000 pairs, handed to the crowd's agents.
    std::vector<std::vector<PolygonRef>> paths;
    std::vector<uint8_t> partial;

    NavBenchQueries()
    {
        mesh.Build(kTiles, kCells, 10.0f, NavBenchHoles);
        query = NavQuery::Create(mesh.mesh, kPathNodes);
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> coord(0.1f, kTiles * 10.0f - 0.1f);
        NavQueryFilter f;
        f.SetDefaults();
        const float ext[3] = {2, 4, 2};
        while (int(startRefs.size()) < kQueries)
        {
            const float a[3] = {coord(rng), 0, coord(rng)}, b[3] = {coord(rng), 0, coord(rng)};
            float pa[3], pb[3];
            const PolygonRef ra = query->LocateNearestPolygon(a, ext, f, pa);
            const PolygonRef rb = query->LocateNearestPolygon(b, ext, f, pb);
            if (!ra || !rb)
                continue;
            starts.insert(starts.end(), a, a + 3);
            ends.insert(ends.end(), b, b + 3);
            startRefs.push_back(ra);
            endRefs.push_back(rb);
        }
        for (int i = 0; i < 2000; ++i)
        {
            float sp[3], ep[3];
            query->ClosestPointOnPolygon(startRefs[size_t(i)], &starts[size_t(i) * 3], sp);
            query->ClosestPointOnPolygon(endRefs[size_t(i)], &ends[size_t(i) * 3], ep);
            NavStatus st = query->BeginPathSearch(startRefs[size_t(i)], endRefs[size_t(i)], sp, ep, &f);
            while (NavStatusInProgress(st))
                st = query->ContinuePathSearch(4096, nullptr);
            std::vector<PolygonRef> path(256);
            int n = 0;
            st = query->FinishPathSearch(path.data(), &n, 256);
            path.resize(size_t(n));
            paths.push_back(path);
            partial.push_back(NavStatusHas(st, kNavPartialResult) ? 1 : 0);
        }
    }
    ~NavBenchQueries() { NavQuery::Destroy(query); }
};

NavBenchQueries& NavBenchQueryData()
{
    static NavBenchQueries data;
    return data;
}

// The queries [first, first + count): nearest polygons, path and straight
// path; the paths that ended partial (out of nodes, or the path buffer
// full) are added to `partial`.
void RunNavQueries(NavBenchQueries& d, int first, int count, int& partial)
{
    NavQueryFilter f;
    f.SetDefaults();
    const float ext[3] = {2, 4, 2};
    PolygonRef path[256];
    float corners[64 * 3];
    uint8_t flags[64];
    PolygonRef refs[64];
    int total = 0;
    for (int i = first; i < first + count; ++i)
    {
        float sp[3], ep[3];
        const PolygonRef s = d.query->LocateNearestPolygon(&d.starts[size_t(i) * 3], ext, f, sp);
        const PolygonRef e = d.query->LocateNearestPolygon(&d.ends[size_t(i) * 3], ext, f, ep);
        NavStatus st = d.query->BeginPathSearch(s, e, sp, ep, &f);
        while (NavStatusInProgress(st))
            st = d.query->ContinuePathSearch(4096, nullptr);
        int n = 0;
        partial += NavStatusHas(d.query->FinishPathSearch(path, &n, 256), kNavPartialResult) ? 1 : 0;
        int c = 0;
        d.query->BuildStraightPath(sp, ep, path, n, corners, flags, refs, &c, 64);
        total += n + c;
    }
    benchmark::DoNotOptimize(total);
}

void NavQueries(benchmark::State& state)
{
    NavBenchQueries& d = NavBenchQueryData();
    const int queries = KorvaBenchCount(kQueries, kOnceQueries);
    int partial = 0;
    for (auto _ : state)
    {
        partial = 0;
        RunNavQueries(d, 0, queries, partial);
    }
    state.counters["queries"] = queries;
    // Paths that ended partial (out of nodes, or the path buffer full).
    state.counters["partial_paths"] = partial;
}
BENCHMARK(NavQueries)->Unit(benchmark::kMillisecond)->Iterations(KorvaBenchIterations(5));

// The floor: the same polygon graph in a Boost adjacency list, edges
// weighted by the distance between polygon centres, A* with the straight
// distance to the goal's centre as heuristic.
typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, boost::no_property,
                              boost::property<boost::edge_weight_t, float>>
    NavBenchGraph;
typedef boost::graph_traits<NavBenchGraph>::vertex_descriptor NavBenchVertex;

struct NavBenchFoundGoal
{
};

class NavBenchHeuristic : public boost::astar_heuristic<NavBenchGraph, float>
{
public:
    NavBenchHeuristic(const std::vector<float>* centres, NavBenchVertex goal) : m_Centres(centres), m_Goal(goal) {}
    float operator()(NavBenchVertex v) const
    {
        const float* a = &(*m_Centres)[v * 3];
        const float* b = &(*m_Centres)[m_Goal * 3];
        return NavVecDist(a, b);
    }

private:
    const std::vector<float>* m_Centres;
    NavBenchVertex m_Goal;
};

class NavBenchGoalVisitor : public boost::default_astar_visitor
{
public:
    explicit NavBenchGoalVisitor(NavBenchVertex goal) : m_Goal(goal) {}
    void examine_vertex(NavBenchVertex u, const NavBenchGraph&)
    {
        if (u == m_Goal)
            throw NavBenchFoundGoal();
    }

private:
    NavBenchVertex m_Goal;
};

struct NavBenchBoostGraph
{
    NavBenchGraph graph;
    std::vector<float> centres;
    int polysPerTile = 0;

    explicit NavBenchBoostGraph(const RuntimeNavMesh* mesh)
    {
        polysPerTile = 1 << mesh->GetPolyBits();
        const int vertices = mesh->GetSlotCount() * polysPerTile;
        graph = NavBenchGraph(size_t(vertices));
        centres.assign(size_t(vertices) * 3, 0.0f);
        for (int t = 0; t < mesh->GetSlotCount(); ++t)
        {
            const NavMeshTile* tile = mesh->GetTileSlot(t);
            if (!tile->header)
                continue;
            for (int p = 0; p < tile->header->polygonCount; ++p)
            {
                const NavMeshPoly& poly = tile->polygons[p];
                float* c = &centres[size_t(t * polysPerTile + p) * 3];
                for (int v = 0; v < poly.vertexCount; ++v)
                    NavVecAdd(c, c, &tile->vertices[poly.vertices[v] * 3]);
                NavVecScale(c, c, 1.0f / float(poly.vertexCount));
            }
        }
        for (int t = 0; t < mesh->GetSlotCount(); ++t)
        {
            const NavMeshTile* tile = mesh->GetTileSlot(t);
            if (!tile->header)
                continue;
            for (int p = 0; p < tile->header->polygonCount; ++p)
                for (uint32_t l = tile->polygons[p].firstLink; l != 0xFFFFFFFFu; l = tile->links[l].next)
                {
                    const int u = t * polysPerTile + p;
                    const int v = Index(mesh, tile->links[l].target);
                    if (u < v)
                        boost::add_edge(NavBenchVertex(u), NavBenchVertex(v),
                                        NavVecDist(&centres[size_t(u) * 3], &centres[size_t(v) * 3]), graph);
                }
        }
    }

    int Index(const RuntimeNavMesh* mesh, PolygonRef r) const
    {
        return int(mesh->DecodeTile(r)) * polysPerTile + int(mesh->DecodePoly(r));
    }
};

NavBenchBoostGraph& NavBenchGraphData()
{
    static NavBenchBoostGraph g(NavBenchQueryData().mesh.mesh);
    return g;
}

// The floor's searches of the queries [first, first + count).
struct NavAStarSearches
{
    NavBenchQueries& d = NavBenchQueryData();
    NavBenchBoostGraph& g = NavBenchGraphData();
    std::vector<NavBenchVertex> predecessors = std::vector<NavBenchVertex>(boost::num_vertices(g.graph));
    std::vector<float> distances = std::vector<float>(boost::num_vertices(g.graph));

    void Run(int first, int count)
    {
        size_t total = 0;
        for (int i = first; i < first + count; ++i)
        {
            const NavBenchVertex s = NavBenchVertex(g.Index(d.mesh.mesh, d.startRefs[size_t(i)]));
            const NavBenchVertex e = NavBenchVertex(g.Index(d.mesh.mesh, d.endRefs[size_t(i)]));
            try
            {
                boost::astar_search(g.graph, s, NavBenchHeuristic(&g.centres, e),
                                    boost::predecessor_map(&predecessors[0]).distance_map(&distances[0])
                                        .visitor(NavBenchGoalVisitor(e)));
            }
            catch (const NavBenchFoundGoal&)
            {
            }
            for (NavBenchVertex v = e; v != s && predecessors[v] != v; v = predecessors[v])
                ++total;
        }
        benchmark::DoNotOptimize(total);
    }
};

void NavBoostAStarFloor(benchmark::State& state)
{
    NavAStarSearches searches;
    const int queries = KorvaBenchCount(kQueries, kOnceQueries);
    for (auto _ : state)
        searches.Run(0, queries);
    state.counters["queries"] = queries;
}
BENCHMARK(NavBoostAStarFloor)->Unit(benchmark::kMillisecond)->Iterations(KorvaBenchIterations(5));

// The queries against the floor in rounds of 1,000: round k's two sides
// search the same slice of the queries (the warm round the first), so each
// round's ratio compares the same paths.
void NavQueriesOverAStar(benchmark::State& state)
{
    NavBenchQueries& d = NavBenchQueryData();
    NavAStarSearches searches;
    const int slice = KorvaBenchCount(1000, 200), slices = KorvaBenchCount(kQueries, kOnceQueries) / slice;
    int partial = 0, queried = 0, searched = 0;
    AlternatedPairResult pair;
    for (auto _ : state)
        pair = RunAlternatedPair([&] { RunNavQueries(d, (queried++ % slices) * slice, slice, partial); },
                                 [&] { searches.Run((searched++ % slices) * slice, slice); },
                                 KorvaBenchCount(2 * slices - 1, 1), 1);
    SetAlternatedPairCounters(state, "ratio_to_floor", "queries_ms", "astar_ms", pair, 1e6);
    state.counters["slice_queries"] = slice;
    state.counters["partial_paths"] = partial;
}
BENCHMARK(NavQueriesOverAStar)->Unit(benchmark::kMillisecond)->Iterations(1);

// The crowd: agents spread over the grid, each given a path to a random
// goal, then 60 updates of 1/30 s.
void NavCrowdFrames(benchmark::State& state)
{
    const int agents = int(state.range(0));
    const int workers = int(state.range(1));
    NavBenchQueries& d = NavBenchQueryData();
    JobScheduler scheduler(workers, 16, -1);
    const int frames = KorvaBenchCount(kCrowdFrames, kOnceCrowdFrames);
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<CrowdManager> crowd(new CrowdManager());
        crowd->SetJobScheduler(&scheduler);
        crowd->Initialize(4, 100);
        crowd->BindNavMesh(d.mesh.mesh, 0.5f);
        NavQueryFilter f;
        f.SetDefaults();
        AgentSettings s = {0.4f, 2.0f, 8.0f, 3.5f, 50, uint8_t(kAgentAvoidance | kAgentAutoBraking), 4, 0xFFFFFFFFu};
        for (int i = 0; i < agents; ++i)
        {
            int handle = -1;
            crowd->CreateAgent(&handle, &d.starts[size_t(i) * 3], s);
            if (handle >= 0)
            {
                const std::vector<PolygonRef>& path = d.paths[size_t(i)];
                crowd->SetAgentPath(handle, crowd->GetAgentRecord(handle)->position, &d.ends[size_t(i) * 3],
                                    path.data(), int(path.size()), d.partial[size_t(i)] != 0);
            }
        }
        state.ResumeTiming();
        for (int frame = 0; frame < frames; ++frame)
            crowd->Update(1.0f / 30.0f, nullptr);
        state.PauseTiming();
        crowd.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(NavCrowdFrames)
    ->ArgsProduct({{250, 1000, 2000}, {0, 1, 7}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(KorvaBenchIterations(3));
} // namespace

BENCHMARK_MAIN();
