// The notice queue in the player: a burst of 50 queued notices (each filled
// into its own sliding window) opened in one call and chaining, one closed
// per frame, against 50 openings of the same window prefab straight through
// the screen stack (the floor: no notice read, no backdrop, no fill). The
// probe times the opening call and every frame on the wall clock and prints
// one figure per line; the content kit is built once with the probe in its
// start scene.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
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
struct PopupsBenchKit : ContentKitProbe
{
    PopupsBenchKit()
        : ContentKitProbe("korva-popups-bench-", POPUPS_PROBE_DLL,
                          "prefab PopupsProbe 1100\n  node \"Popups Probe\"\n    script PopupsProbe PopupsProbe.dll\n"
                          "      suite = \"bench\"\nend\n",
                          "PopupsProbe.dll", KORVA_SAMPLE_BUNDLE, KORVA_SOURCE_DIR, KORVA_DATA_BUILDER_EXE)
    {
    }
};

PopupsBenchKit& PopupsBenchShared()
{
    static PopupsBenchKit kit;
    return kit;
}

std::map<std::string, double> PopupsBenchRun(const PopupsBenchKit& kit)
{
    const std::string command = "KORVA_BUNDLE_PATH=" + kit.root + " KORVA_HOME=" + kit.root +
                                "/home MESA_GLES_VERSION_OVERRIDE=2.0 " + KORVA_PLAYER_PATH + " -frames 20000 2>/dev/null";
    return RunPlayerForFigures(command, "PopupsBench", "PopupsProbe done");
}

// One case per player run: the figures are means over the probe's two
// measured rounds (a first round warms the loads and the JIT).
void BM_PopupsNoticeBurst(benchmark::State& state)
{
    PopupsBenchKit& kit = PopupsBenchShared();
    if (!kit.error.empty())
    {
        state.SkipWithError(kit.error.c_str());
        return;
    }
    std::map<std::string, double> sums;
    int runs = 0;
    for (auto _ : state)
    {
        const std::map<std::string, double> figures = PopupsBenchRun(kit);
        if (figures.count("queued_windows") == 0 || figures.at("queued_windows") != 100 ||
            figures.count("direct_windows") == 0 || figures.at("direct_windows") != 100)
        {
            state.SkipWithError("the player run did not chain 50 windows in each measured round");
            return;
        }
        for (const auto& f : figures)
            sums[f.first] += f.second / 2;
        ++runs;
    }
    for (const auto& s : sums)
        if (s.first.find("_windows") == std::string::npos)
            state.counters[s.first] = s.second / runs;
}
BENCHMARK(BM_PopupsNoticeBurst)->Iterations(KorvaBenchIterations(3))->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
