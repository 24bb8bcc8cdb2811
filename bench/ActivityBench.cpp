// The event board in the player: 100 events whose pictures are in the
// session's cache, filled into the content kit's board and drawn, against the
// same 100 rows with no pictures (the floor). The kit is built once with the
// probe in its start scene; the probe prints one figure per line.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/BenchIterations.h"
#include "bench/ContentKitProbe.h"
#include "bench/PlayerRunSupport.h"

namespace
{
struct ActivityBenchKit : ContentKitProbe
{
    ActivityBenchKit()
        : ContentKitProbe("korva-activity-bench-", ACTIVITY_PROBE_DLL,
                          "prefab ActivityBench 151950\n  node \"Activity Bench\"\n    script ActivityBenchProbe "
                          "ActivityProbe.dll\nend\n",
                          "ActivityProbe.dll", KORVA_SAMPLE_BUNDLE, KORVA_SOURCE_DIR, KORVA_DATA_BUILDER_EXE)
    {
    }
};

ActivityBenchKit& ActivityBenchShared()
{
    static ActivityBenchKit kit;
    return kit;
}

void BM_EventBoardOpening(benchmark::State& state)
{
    ActivityBenchKit& kit = ActivityBenchShared();
    if (!kit.error.empty())
    {
        state.SkipWithError(kit.error.c_str());
        return;
    }
    std::map<std::string, double> sums;
    int runs = 0;
    for (auto _ : state)
    {
        const std::string command = "KORVA_BUNDLE_PATH=" + kit.root + " KORVA_HOME=" + kit.root +
                                    "/home MESA_GLES_VERSION_OVERRIDE=2.0 " + KORVA_PLAYER_PATH +
                                    " -frames 20000 2>/dev/null";
        const std::map<std::string, double> figures =
            RunPlayerForFigures(command, "ActivityBench", "ActivityBenchProbe done");
        if (figures.count("board_pictures_shown") == 0 || figures.at("board_pictures_shown") != 100 ||
            figures.count("floor_ms_per_opening") == 0)
        {
            state.SkipWithError("the player run did not open the board with its 100 pictures");
            return;
        }
        for (const auto& f : figures)
            sums[f.first] += f.second;
        ++runs;
    }
    for (const auto& s : sums)
        state.counters[s.first] = s.second / runs;
    if (sums.count("floor_ms_per_opening") && sums.at("floor_ms_per_opening") > 0)
        state.counters["board_over_floor"] = sums.at("board_ms_per_opening") / sums.at("floor_ms_per_opening");
}
BENCHMARK(BM_EventBoardOpening)->Iterations(KorvaBenchIterations(3))->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
