// The card loop in the player: 1,000 elements dragged back and forth for
// 3,000 frames against a strip of 11 views standing still (the floor), the
// two strips' frames in alternated runs of a random order. The probe times
// every frame's carousel step and prints one figure per line
// ("loop_over_floor": the median of the runs' median steps' ratios); the
// sample level is built once with the probe as its level script.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/BenchIterations.h"
#include "bench/ProbeLevelKit.h"

namespace
{
ProbeLevelKit& CardsBenchShared()
{
    static ProbeLevelKit kit("korva-cards-bench-", CARDS_PROBE_DLL, "CardsBenchProbe", "CardsProbe.dll", KORVA_SAMPLE_BUNDLE,
                             KORVA_SAMPLE_DESCRIPTION, KORVA_DATA_BUILDER_EXE);
    return kit;
}

void BM_CardLoopDrag(benchmark::State& state)
{
    const auto measured = [](const std::map<std::string, double>& figures) {
        return figures.count("loop_views") != 0 && figures.at("loop_views") == 11 && figures.count("floor_views") != 0 &&
               figures.count("loop_over_floor") != 0;
    };
    AverageProbeFigures(state, CardsBenchShared(), KORVA_PLAYER_PATH, "CardsBench", "CardsBenchProbe done", measured,
                        "the player run did not measure a carousel of 11 views");
}
BENCHMARK(BM_CardLoopDrag)->Iterations(KorvaBenchIterations(3))->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
