// The battle replay in the player: a 2,000-event log replayed on the content
// kit's battle screen with instant tweens against walking the same log
// through the executor with no views (the floor). The kit is built once with
// the probe in its start scene; the probe prints one figure per line.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "bench/BenchIterations.h"
#include "bench/ContentKitProbe.h"
#include "bench/PlayerRunSupport.h"

namespace
{
struct BattleBenchKit : ContentKitProbe
{
    BattleBenchKit()
        : ContentKitProbe("korva-battle-bench-", BATTLE_PROBE_DLL,
                          "prefab BattleBench 1100\n  node \"Battle Bench\"\n    script BattleBenchProbe BattleProbe.dll\nend\n",
                          "BattleProbe.dll", KORVA_SAMPLE_BUNDLE, KORVA_SOURCE_DIR, KORVA_DATA_BUILDER_EXE)
    {
    }
};

BattleBenchKit& BattleBenchShared()
{
    static BattleBenchKit kit;
    return kit;
}

void BM_BattleReplay(benchmark::State& state)
{
    BattleBenchKit& kit = BattleBenchShared();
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
                                    KORVA_PLAYER_PATH + " -frames 200000 2>/dev/null";
        const std::map<std::string, double> figures = RunPlayerForFigures(command, "BattleBench", "BattleBenchProbe done");
        if (figures.count("replay_events") == 0 || figures.count("floor_events") == 0 ||
            figures.at("replay_events") != figures.at("floor_events"))
        {
            state.SkipWithError("the player run did not replay the whole log");
            return;
        }
        for (const auto& f : figures)
            sums[f.first] += f.second;
        ++runs;
    }
    for (const auto& s : sums)
        state.counters[s.first] = s.second / runs;
    if (sums.count("floor_events_per_s") && sums.at("floor_events_per_s") > 0)
        state.counters["floor_over_replay"] = sums.at("floor_events_per_s") / sums.at("replay_events_per_s");
}
BENCHMARK(BM_BattleReplay)->Iterations(KorvaBenchIterations(3))->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
