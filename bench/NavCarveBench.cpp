// Tile carving: one 10 x 10 tile of 8 x 8 quads, restored from its baked
// form and carved by 1, 8 or 32 obstacle boxes (turned by fixed random
// angles, placed by a fixed seed). The floor is Clipper's polygon difference
// of the same tile quads minus the same obstacle outlines (each box grown by
// the agent radius), which makes outlines only: no convex pieces, no
// neighbour links, no tile data.

#include <benchmark/benchmark.h>

#include <clipper.hpp>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Navigation/MeshRuntime/NavMeshCarve.h"
#include "Tests/Navigation/NavTestMesh.h"

namespace
{
const float kCarveBenchAgentRadius = 0.5f;
const double kCarveBenchScale = 1000.0;

struct CarveBenchBox
{
    float x, z, hx, hz, angle;
};

std::vector<CarveBenchBox> CarveBenchBoxes(int count)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(1.0f, 9.0f), half(0.2f, 0.6f), turn(0.0f, 3.1415927f);
    std::vector<CarveBenchBox> boxes;
    for (int i = 0; i < count; ++i)
        boxes.push_back({pos(rng), pos(rng), half(rng), half(rng), turn(rng)});
    return boxes;
}

std::vector<CarveObstacleShape> CarveBenchShapes(const std::vector<CarveBenchBox>& boxes)
{
    std::vector<CarveObstacleShape> shapes;
    for (const CarveBenchBox& b : boxes)
    {
        CarveObstacleShape s = {};
        const float c = std::cos(b.angle), sn = std::sin(b.angle);
        const float m[16] = {c, 0, -sn, 0, 0, 1, 0, 0, sn, 0, c, 0, b.x, 0, b.z, 1};
        std::memcpy(s.matrix, m, sizeof(m));
        s.extents[0] = b.hx;
        s.extents[1] = 1.0f;
        s.extents[2] = b.hz;
        const float ex = std::fabs(c) * b.hx + std::fabs(sn) * b.hz, ez = std::fabs(sn) * b.hx + std::fabs(c) * b.hz;
        const float lo[3] = {b.x - ex, -1, b.z - ez}, hi[3] = {b.x + ex, 1, b.z + ez};
        std::memcpy(s.boundsMin, lo, sizeof(lo));
        std::memcpy(s.boundsMax, hi, sizeof(hi));
        shapes.push_back(s);
    }
    return shapes;
}

ClipperLib::IntPoint CarveBenchPoint(double x, double z)
{
    return ClipperLib::IntPoint(ClipperLib::cInt(std::llround(x * kCarveBenchScale)),
                                ClipperLib::cInt(std::llround(z * kCarveBenchScale)));
}

void BM_CarveTile(benchmark::State& state)
{
    NavTestMesh m;
    m.Build(1, 8, 10.0f, nullptr, 1024);
    const std::vector<CarveObstacleShape> shapes = CarveBenchShapes(CarveBenchBoxes(int(state.range(0))));
    int polygons = 0;
    for (auto _ : state)
    {
        m.mesh->ReloadTile(m.set.data(), int64_t(m.set.size()), 0);
        CarveTile(*m.mesh, 0, int(shapes.size()), shapes.data());
        polygons = m.mesh->GetTileSlot(0)->header->polygonCount;
        benchmark::DoNotOptimize(polygons);
    }
    state.counters["polygons"] = polygons;
}

void BM_ClipperDifference(benchmark::State& state)
{
    const std::vector<CarveBenchBox> boxes = CarveBenchBoxes(int(state.range(0)));
    ClipperLib::Paths subject, clip;
    const double cell = 10.0 / 8.0;
    for (int z = 0; z < 8; ++z)
        for (int x = 0; x < 8; ++x)
            subject.push_back({CarveBenchPoint(x * cell, z * cell), CarveBenchPoint(x * cell, (z + 1) * cell),
                               CarveBenchPoint((x + 1) * cell, (z + 1) * cell), CarveBenchPoint((x + 1) * cell, z * cell)});
    for (const CarveBenchBox& b : boxes)
    {
        // The box grown by the agent radius along its own axes, as the
        // carving hull grows it.
        const double c = std::cos(b.angle), s = std::sin(b.angle);
        const double hx = b.hx + kCarveBenchAgentRadius, hz = b.hz + kCarveBenchAgentRadius;
        ClipperLib::Path outline;
        for (int k = 0; k < 4; ++k)
        {
            const double lx = (k == 0 || k == 3) ? -hx : hx, lz = k < 2 ? -hz : hz;
            outline.push_back(CarveBenchPoint(b.x + c * lx + s * lz, b.z - s * lx + c * lz));
        }
        clip.push_back(outline);
    }
    size_t outlines = 0;
    for (auto _ : state)
    {
        ClipperLib::Clipper clipper;
        clipper.AddPaths(subject, ClipperLib::ptSubject, true);
        clipper.AddPaths(clip, ClipperLib::ptClip, true);
        ClipperLib::Paths result;
        clipper.Execute(ClipperLib::ctDifference, result, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        outlines = result.size();
        benchmark::DoNotOptimize(outlines);
    }
    state.counters["outlines"] = double(outlines);
}
} // namespace

BENCHMARK(BM_CarveTile)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClipperDifference)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
