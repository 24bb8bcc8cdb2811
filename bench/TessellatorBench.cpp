// Polygon tessellation speed against floors no sweep can beat: sorting the
// input points into sweep order, and a fan over a convex contour; each
// 10k case also timed alternated with its floor in short shuffled rounds
// (bench/AlternatedPair.h).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Geometry/Tessellation/PolygonTessellator.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"

namespace
{
struct Pt { float x, y; };

std::vector<Pt> Circle(int n)
{
    std::vector<Pt> c;
    for (int i = 0; i < n; ++i)
    {
        const double a = 2 * M_PI * i / n;
        c.push_back({float(1000 * std::cos(a)), float(1000 * std::sin(a))});
    }
    return c;
}

// A wobbly ring whose angle steps back now and then, so that the contour
// crosses itself locally about once every few points.
std::vector<Pt> SelfIntersecting(int n)
{
    std::vector<Pt> c;
    for (int i = 0; i < n; ++i)
    {
        const double step = 2 * M_PI / n;
        const double a = step * i + (i % 3 == 0 ? 2.5 * step : 0);
        const double r = 1000 + 40 * std::sin(i * 0.37);
        c.push_back({float(r * std::cos(a)), float(r * std::sin(a))});
    }
    return c;
}

// A sprite-like outline of 100 points: a star-shaped blob.
std::vector<Pt> Outline()
{
    std::vector<Pt> c;
    for (int i = 0; i < 100; ++i)
    {
        const double a = 2 * M_PI * i / 100;
        const double r = 50 + 15 * std::sin(a * 5) + 5 * std::cos(a * 13);
        c.push_back({float(r * std::cos(a)), float(r * std::sin(a))});
    }
    return c;
}

// One tessellation of the contour; its triangles, -1 when it failed.
int TessellateOnce(const std::vector<Pt>& contour, int rule)
{
    PolygonTessellator* tess = PolygonTessellator::Create(nullptr);
    PolygonTessellator::AddContour(tess, 2, contour.data(), sizeof(Pt), int(contour.size()));
    const bool done = PolygonTessellator::Tessellate(tess, rule, kTessPolygons, 3, 2, nullptr);
    const int elements = PolygonTessellator::GetElementCount(tess);
    benchmark::DoNotOptimize(PolygonTessellator::GetElements(tess));
    PolygonTessellator::Destroy(tess);
    return done ? elements : -1;
}

void Tessellate(benchmark::State& state, const std::vector<Pt>& contour, int rule)
{
    int elements = 0;
    for (auto _ : state)
        if ((elements = TessellateOnce(contour, rule)) < 0)
            state.SkipWithError("tessellation failed");
    state.counters["triangles"] = elements;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(contour.size()));
}

void BM_TessellateOutline100(benchmark::State& state) { Tessellate(state, Outline(), kTessWindingNonZero); }
void BM_TessellateConvex10k(benchmark::State& state) { Tessellate(state, Circle(10000), kTessWindingOdd); }
void BM_TessellateSelfIntersecting10k(benchmark::State& state) { Tessellate(state, SelfIntersecting(10000), kTessWindingOdd); }

// Floor: the sort of the points in sweep order that the queue starts with.
void SortPoints(const std::vector<Pt>& points)
{
    std::vector<const Pt*> order;
    order.reserve(points.size());
    for (const Pt& p : points)
        order.push_back(&p);
    std::sort(order.begin(), order.end(), [](const Pt* a, const Pt* b) { return a->x < b->x || (a->x == b->x && a->y < b->y); });
    benchmark::DoNotOptimize(order.data());
}

// Floor: a fan over the convex contour, copying the points out like the
// tessellator does.
void FanConvex(const std::vector<Pt>& points)
{
    std::vector<float> vertices;
    vertices.reserve(points.size() * 2);
    for (const Pt& p : points)
    {
        vertices.push_back(p.x);
        vertices.push_back(p.y);
    }
    std::vector<int> triangles;
    triangles.reserve((points.size() - 2) * 3);
    for (int i = 1; i + 1 < int(points.size()); ++i)
    {
        triangles.push_back(0);
        triangles.push_back(i);
        triangles.push_back(i + 1);
    }
    benchmark::DoNotOptimize(triangles.data());
    benchmark::DoNotOptimize(vertices.data());
}

void BM_FloorSortPoints10k(benchmark::State& state)
{
    const std::vector<Pt> points = SelfIntersecting(10000);
    for (auto _ : state)
        SortPoints(points);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(points.size()));
}

void BM_FloorFanConvex10k(benchmark::State& state)
{
    const std::vector<Pt> points = Circle(10000);
    for (auto _ : state)
        FanConvex(points);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(points.size()));
}

// The convex contour against its fan and the self-intersecting one against
// the sort of its points, each pair alternated.
void BM_Tessellate10kOverFloors(benchmark::State& state)
{
    const std::vector<Pt> circle = Circle(10000), crossing = SelfIntersecting(10000);
    bool failed = false;
    const int rounds = KorvaBenchCount(21, 1);
    AlternatedPairResult convex, selfIntersecting;
    for (auto _ : state)
    {
        convex = RunAlternatedPair([&] { failed = TessellateOnce(circle, kTessWindingOdd) < 0 || failed; },
                                   [&] { FanConvex(circle); }, rounds, KorvaBenchCount(5, 1));
        selfIntersecting = RunAlternatedPair([&] { failed = TessellateOnce(crossing, kTessWindingOdd) < 0 || failed; },
                                             [&] { SortPoints(crossing); }, rounds, KorvaBenchCount(5, 1));
    }
    if (failed)
        state.SkipWithError("tessellation failed");
    SetAlternatedPairCounters(state, "convex_over_fan", "convex_us", "fan_us", convex, 1e3);
    SetAlternatedPairCounters(state, "self_intersecting_over_sort", "self_intersecting_us", "sort_us",
                              selfIntersecting, 1e3);
}

BENCHMARK(BM_TessellateOutline100);
BENCHMARK(BM_TessellateConvex10k);
BENCHMARK(BM_TessellateSelfIntersecting10k);
BENCHMARK(BM_FloorSortPoints10k);
BENCHMARK(BM_FloorFanConvex10k);
BENCHMARK(BM_Tessellate10kOverFloors)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
