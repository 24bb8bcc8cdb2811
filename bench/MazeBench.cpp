// Building a maze floor in the player against instantiating the same pieces
// without their set-up (the floor). The content kit is built once with the
// probe in its start scene; the probe times the build and its floor
// alternated in rounds of a random order and prints one figure per line,
// build_over_floor the median of the rounds' ratios (with _min, _max and
// _rounds).
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/BenchIterations.h"
#include "bench/KitProbeBench.h"

namespace
{
const KitProbeBench kMazeBench = {
    "korva-maze-bench-",
    MAZE_PROBE_DLL,
    "prefab MazeBenchProbe 1100\n  node \"Maze Bench\"\n    script MazeBenchProbe MazeProbe.dll\nend\n",
    "MazeProbe.dll",
    20000,
    "MazeBench",
    "MazeBenchProbe done"};

void BM_MazeFloorBuild(benchmark::State& state)
{
    RunKitProbeBench(
        state, kMazeBench,
        [](const std::map<std::string, double>& figures)
        {
            return !(figures.count("build_median_ms") == 0 || figures.count("floor_median_ms") == 0 ||
                     figures.count("revealed_views") == 0 || figures.at("revealed_views") < 1);
        },
        "the player run did not build a maze floor");
}
BENCHMARK(BM_MazeFloorBuild)->Iterations(KorvaBenchIterations(3))->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
