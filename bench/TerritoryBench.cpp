// The territory map in the player under plot pushes: the content kit's map
// of 33 plots, 100 owner pushes a second of game time (each a socket line to
// the player through the chat's line handling, the push's checks and a
// rebind of the plots) against the same map with no pushes (the floor). The
// kit is built once with the probe in its start scene; the probe prints one
// figure per line.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/BenchIterations.h"
#include "bench/ContentKitProbe.h"
#include "bench/PlayerRunSupport.h"

namespace
{
struct TerritoryBenchKit : ContentKitProbe
{
    TerritoryBenchKit()
        : ContentKitProbe("korva-territory-bench-", TERRITORY_PROBE_DLL,
                          "prefab TerritoryBench 1100\n  node \"Territory Bench\"\n    script TerritoryBenchProbe TerritoryProbe.dll\nend\n",
                          "TerritoryProbe.dll", KORVA_SAMPLE_BUNDLE, KORVA_SOURCE_DIR, KORVA_DATA_BUILDER_EXE)
    {
    }
};

TerritoryBenchKit& TerritoryBenchShared()
{
    static TerritoryBenchKit kit;
    return kit;
}

void BM_TerritoryPushes(benchmark::State& state)
{
    TerritoryBenchKit& kit = TerritoryBenchShared();
    if (!kit.error.empty())
    {
        state.SkipWithError(kit.error.c_str());
        return;
    }
    std::map<std::string, double> sums;
    int runs = 0;
    for (auto _ : state)
    {
        const std::string command = "KORVA_BUNDLE_PATH=" + kit.root + " KORVA_HOME=" + kit.root + "/home MESA_GLES_VERSION_OVERRIDE=2.0 " +
                                    KORVA_PLAYER_PATH + " -frames 100000 2>/dev/null";
        const std::map<std::string, double> figures = RunPlayerForFigures(command, "TerritoryBench", "TerritoryBenchProbe done");
        if (figures.count("pushes") == 0 || figures.at("pushes") < 1 || figures.count("floor_frame_ms_median") == 0)
        {
            state.SkipWithError("the player run did not measure both phases");
            return;
        }
        for (const auto& f : figures)
            sums[f.first] += f.second;
        ++runs;
    }
    for (const auto& s : sums)
        state.counters[s.first] = s.second / runs;
    if (sums.count("floor_frame_ms_median") && sums.at("floor_frame_ms_median") > 0)
        state.counters["push_over_floor_median"] = sums.at("push_frame_ms_median") / sums.at("floor_frame_ms_median");
}
BENCHMARK(BM_TerritoryPushes)->Iterations(KorvaBenchIterations(3))->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
