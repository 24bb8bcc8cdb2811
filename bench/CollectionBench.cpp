// The collection screen in the player, filled from a 1 MB card answer
// (parsed, stored, sorted, filtered by stars, its strip built) against the
// runtime's own System.Json parsing the same text alone (the floor). The
// probe times both over several runs and prints one figure per line; the
// sample level is built once with the probe as its level script.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/BenchIterations.h"
#include "bench/ProbeLevelKit.h"

namespace
{
ProbeLevelKit& CollectionBenchShared()
{
    static ProbeLevelKit kit("korva-collection-bench-", std::string(COLLECTION_PROBE_DLL) + " " + SYSTEM_JSON_DLL, "CollectionBenchProbe",
                             "CollectionBenchScripts.dll", KORVA_SAMPLE_BUNDLE, KORVA_SAMPLE_DESCRIPTION, KORVA_DATA_BUILDER_EXE);
    return kit;
}

void BM_CollectionFillFromAnAnswer(benchmark::State& state)
{
    const auto measured = [](const std::map<std::string, double>& figures) {
        return figures.count("fill_median_ms") != 0 && figures.count("floor_median_ms") != 0 && figures.count("fill_to_floor") != 0 &&
               figures.count("strip_views") != 0 &&
               figures.at("strip_views") == 11;
    };
    AverageProbeFigures(state, CollectionBenchShared(), KORVA_PLAYER_PATH, "CollectionBench", "CollectionBenchProbe done", measured,
                        "the player run did not measure a filled strip of 11 views and the floor");
}
BENCHMARK(BM_CollectionFillFromAnAnswer)->Iterations(KorvaBenchIterations(3))->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
