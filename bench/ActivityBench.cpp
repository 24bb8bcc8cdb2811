// The event board in the player: 100 events whose pictures are in the
// session's cache, filled into the content kit's board and drawn, against the
// same 100 rows with no pictures (the floor). The kit is built once with the
// probe in its start scene; the probe prints one figure per line.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/BenchIterations.h"
#include "bench/KitProbeBench.h"

namespace
{
const KitProbeBench kActivityBench = {
    "korva-activity-bench-",
    ACTIVITY_PROBE_DLL,
    "prefab ActivityBench 151950\n  node \"Activity Bench\"\n    script ActivityBenchProbe "
    "ActivityProbe.dll\nend\n",
    "ActivityProbe.dll",
    20000,
    "ActivityBench",
    "ActivityBenchProbe done"};

void BM_EventBoardOpening(benchmark::State& state)
{
    RunKitProbeBench(
        state, kActivityBench,
        [](const std::map<std::string, double>& figures)
        {
            return !(figures.count("board_pictures_shown") == 0 || figures.at("board_pictures_shown") != 100 ||
                     figures.count("floor_ms_per_opening") == 0 || figures.count("board_over_floor") == 0);
        },
        "the player run did not open the board with its 100 pictures");
    // "board_over_floor" is the probe's own: the median of its alternated
    // rounds' ratios.
}
BENCHMARK(BM_EventBoardOpening)->Iterations(KorvaBenchIterations(3))->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
