// One camera's LOD decision for 10k groups (three levels each, scattered so
// that every level and the culled case occur) against a bare loop over the
// same positions that computes each group's squared viewed height and
// compares it with its three level distances; the two are also timed
// alternated in one run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"
#include "bench/CameraBenchSupport.h"

namespace
{
struct LODScene
{
    std::vector<LODGroup*> groups;
    std::vector<Vector3f> positions;
    SceneCullingParameters params;
    std::vector<uint8_t> masks;
    std::vector<float> fades;

    explicit LODScene(int count)
    {
        StartCameraBenchClasses();
        LODGroupManager& manager = *GetLODGroupManager();
        std::vector<LOD> lods(3);
        lods[0].screenRelativeHeight = 0.6f;
        lods[1].screenRelativeHeight = 0.3f;
        lods[2].screenRelativeHeight = 0.1f;
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> d(-12.0f, 12.0f);
        for (int i = 0; i < count; ++i)
        {
            LODGroup* group = static_cast<LODGroup*>(
                CreateObjectFromClassID(LODGroup::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
            group->SetLODs(lods);
            const Vector3f position(d(rng), d(rng), d(rng));
            manager.AddGroup(*group, position, 1.0f);
            groups.push_back(group);
            positions.push_back(position);
        }
        params.fieldOfView = 60.0f;
        masks.resize(size_t(manager.GetRecordCount()));
        fades.resize(masks.size());
    }
    ~LODScene()
    {
        // The groups stay allocated until the process ends; their records
        // go so that the next case starts with an empty manager.
        for (LODGroup* group : groups)
            GetLODGroupManager()->RemoveGroup(*group);
    }
};

void BM_ComputeLODMasks(benchmark::State& state)
{
    LODScene scene(int(state.range(0)));
    const LODGroupManager& manager = *GetLODGroupManager();
    for (auto _ : state)
    {
        manager.ComputeLODMasks(scene.params, scene.masks.data(), scene.fades.data());
        benchmark::DoNotOptimize(scene.masks.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The floor: squared distance times the squared view value against the
// three squared distances, the first that holds giving the level bit.
void BM_BareScreenSizeLoop(benchmark::State& state)
{
    LODScene scene(int(state.range(0)));
    const float v = 2.0f * std::tan(60.0f / 360.0f * 3.14159265f);
    const float d0 = 1.0f / 0.6f, d1 = 1.0f / 0.3f, d2 = 1.0f / 0.1f;
    const float sq[3] = {d0 * d0, d1 * d1, d2 * d2};
    std::vector<uint8_t> masks(scene.positions.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < scene.positions.size(); ++i)
        {
            const float s = SqrMagnitude(scene.positions[i]) * v * v;
            masks[i] = s < sq[0] ? 1 : s < sq[1] ? 2 : s < sq[2] ? 4 : 0;
        }
        benchmark::DoNotOptimize(masks.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The decision against the bare loop over one scene, alternated in short
// shuffled rounds (bench/AlternatedPair.h): the median of the rounds' ratios.
void BM_LODOverBareAlternated(benchmark::State& state)
{
    LODScene scene(int(state.range(0)));
    const LODGroupManager& manager = *GetLODGroupManager();
    const auto decide = [&]
    {
        manager.ComputeLODMasks(scene.params, scene.masks.data(), scene.fades.data());
        benchmark::DoNotOptimize(scene.masks.data());
        benchmark::ClobberMemory();
    };
    const float v = 2.0f * std::tan(60.0f / 360.0f * 3.14159265f);
    const float d0 = 1.0f / 0.6f, d1 = 1.0f / 0.3f, d2 = 1.0f / 0.1f;
    const float sq[3] = {d0 * d0, d1 * d1, d2 * d2};
    std::vector<uint8_t> masks(scene.positions.size());
    const auto bare = [&]
    {
        for (size_t i = 0; i < scene.positions.size(); ++i)
        {
            const float s = SqrMagnitude(scene.positions[i]) * v * v;
            masks[i] = s < sq[0] ? 1 : s < sq[1] ? 2 : s < sq[2] ? 4 : 0;
        }
        benchmark::DoNotOptimize(masks.data());
        benchmark::ClobberMemory();
    };
    AlternatedPairResult pair;
    for (auto _ : state)
        pair = RunAlternatedPair(decide, bare, KorvaBenchCount(41, 1), KorvaBenchCount(50, 1));
    SetAlternatedPairCounters(state, "lod_over_bare_loop", pair);
}
} // namespace

BENCHMARK(BM_ComputeLODMasks)->Arg(10000);
BENCHMARK(BM_BareScreenSizeLoop)->Arg(10000);
BENCHMARK(BM_LODOverBareAlternated)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
