// The territory map in the player under plot pushes: the content kit's map
// of 33 plots, 100 owner pushes a second of game time (each a socket line to
// the player through the chat's line handling, the push's checks and a
// rebind of the plots) against the same map with no pushes (the floor), the
// two alternated in blocks of frames in one player run. The
// kit is built once with the probe in its start scene; the probe prints one
// figure per line.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/BenchIterations.h"
#include "bench/KitProbeBench.h"

namespace
{
const KitProbeBench kTerritoryBench = {
    "korva-territory-bench-",
    TERRITORY_PROBE_DLL,
    "prefab TerritoryBench 1100\n  node \"Territory Bench\"\n    script TerritoryBenchProbe TerritoryProbe.dll\nend\n",
    "TerritoryProbe.dll",
    100000,
    "TerritoryBench",
    "TerritoryBenchProbe done"};

void BM_TerritoryPushes(benchmark::State& state)
{
    // push_over_floor_median is the probe's median over its rounds of the
    // pushed block's median frame over the floor block's, blocks of 60
    // frames alternated in a random order (with _min, _max and _rounds).
    RunKitProbeBench(
        state, kTerritoryBench,
        [](const std::map<std::string, double>& figures) {
            return !(figures.count("pushes") == 0 || figures.at("pushes") < 1 ||
                     figures.count("floor_frame_ms_median") == 0);
        },
        "the player run did not measure both phases");
}
BENCHMARK(BM_TerritoryPushes)->Iterations(KorvaBenchIterations(3))->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
