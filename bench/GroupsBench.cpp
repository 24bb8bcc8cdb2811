// The group member list in the player on the content kit: 200 member rows
// loaded one by one through the game's loader and placed by their index as
// they arrive, against the same 200 rows instantiated directly from the
// prefab loaded once (the floor), alternated in rounds of a random order.
// The probe prints each side's median and the median of the rounds' ratios
// ("loaded_over_direct", with its spread); the counters are their means
// over the player runs.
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
struct GroupsBenchKit : ContentKitProbe
{
    GroupsBenchKit()
        : ContentKitProbe("korva-groups-bench-", GROUPS_PROBE_DLL,
                          "prefab GroupsProbe 1100\n  node \"Groups Probe\"\n    script GroupsProbe GroupsProbe.dll\n"
                          "      suite = \"bench\"\nend\n",
                          "GroupsProbe.dll", KORVA_SAMPLE_BUNDLE, KORVA_SOURCE_DIR, KORVA_DATA_BUILDER_EXE,
                          KORVA_GAME_DATA)
    {
    }
};

void BM_MemberListRows(benchmark::State& state)
{
    static GroupsBenchKit kit;
    if (!kit.error.empty())
    {
        state.SkipWithError(kit.error.c_str());
        return;
    }
    const std::string command = "KORVA_BUNDLE_PATH=" + kit.root + " KORVA_HOME=" + kit.root +
                                "/home MESA_GLES_VERSION_OVERRIDE=2.0 " + KORVA_PLAYER_PATH +
                                " -frames 3000 2>/dev/null";
    std::map<std::string, double> sums;
    int runs = 0;
    for (auto _ : state)
    {
        const std::map<std::string, double> figures = RunPlayerForFigures(command, "GroupsBench", "GroupsProbe done");
        if (figures.count("rows") == 0 || figures.at("rows") != 200 || figures.count("direct_ms") == 0 ||
            figures.count("loaded_over_direct") == 0)
        {
            state.SkipWithError("the player run did not make 200 rows");
            return;
        }
        for (const auto& f : figures)
            sums[f.first] += f.second;
        ++runs;
    }
    for (const char* name : {"loaded_ms", "direct_ms", "loaded_over_direct", "loaded_over_direct_min", "loaded_over_direct_max",
                             "loaded_over_direct_rounds"})
        state.counters[name] = sums[name] / runs;
}
BENCHMARK(BM_MemberListRows)->Iterations(KorvaBenchIterations(3))->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
