// The notice queue in the player: a burst of 50 queued notices (each filled
// into its own sliding window) opened in one call and chaining, one closed
// per frame, against 50 openings of the same window prefab straight through
// the screen stack (the floor: no notice read, no backdrop, no fill). The
// probe times the opening call and every frame on the wall clock and prints
// one figure per line; the content kit is built once with the probe in its
// start scene.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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
                          "PopupsProbe.dll", KORVA_SAMPLE_BUNDLE, KORVA_SOURCE_DIR, KORVA_DATA_BUILDER_EXE,
                          KORVA_GAME_DATA)
    {
    }
};

PopupsBenchKit& PopupsBenchShared()
{
    static PopupsBenchKit kit;
    return kit;
}

// The environment is prefixed to the player's command line; an empty one
// runs the player as it starts by itself.
std::map<std::string, double> PopupsBenchRun(const PopupsBenchKit& kit, const std::string& environment)
{
    const std::string command = environment + "KORVA_BUNDLE_PATH=" + kit.root + " KORVA_HOME=" + kit.root +
                                "/home MESA_GLES_VERSION_OVERRIDE=2.0 " + KORVA_PLAYER_PATH + " -frames 20000 2>/dev/null";
    return RunPlayerForFigures(command, "PopupsBench", "PopupsProbe done");
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// One player run per iteration. The probe alternates its two passes in
// rounds of a random order (a first round warms the loads and the JIT),
// pools the frames of its measured rounds and prints each pass's median,
// mean and worst frame, and queued_over_direct_frame_median, the median over
// the rounds of the queued pass's median frame over the floor's (with its
// _min, _max and _rounds); the counters are the medians of those figures
// over the runs.
//
// The player starts the managed runtime with a nursery of its own size; the
// second case runs the same burst with the runtime's default 4 MB nursery
// (which the environment's collector options override), so the worst frame
// and the collections per burst of both sides come from one run.
void PopupsNoticeBurst(benchmark::State& state, const std::string& environment)
{
    PopupsBenchKit& kit = PopupsBenchShared();
    if (!kit.error.empty())
    {
        state.SkipWithError(kit.error.c_str());
        return;
    }
    std::map<std::string, std::vector<double>> runs;
    for (auto _ : state)
    {
        const std::map<std::string, double> figures = PopupsBenchRun(kit, environment);
        if (figures.count("queued_windows_per_round") == 0 || figures.at("queued_windows_per_round") != 50 ||
            figures.count("direct_windows_per_round") == 0 || figures.at("direct_windows_per_round") != 50 ||
            figures.count("queued_over_direct_frame_median") == 0)
        {
            state.SkipWithError("the player run did not chain 50 windows in each measured round");
            return;
        }
        for (const auto& f : figures)
            if (f.first.find("_windows") == std::string::npos)
                runs[f.first].push_back(f.second);
    }
    for (const auto& r : runs)
        state.counters[r.first] = Median(r.second);
}
void BM_PopupsNoticeBurst(benchmark::State& state)
{
    PopupsNoticeBurst(state, "env -u MONO_GC_PARAMS ");
}
BENCHMARK(BM_PopupsNoticeBurst)->Iterations(KorvaBenchIterations(3))->Unit(benchmark::kMillisecond);

void BM_PopupsNoticeBurstRuntimeDefaultNursery(benchmark::State& state)
{
    PopupsNoticeBurst(state, "MONO_GC_PARAMS=nursery-size=4m ");
}
BENCHMARK(BM_PopupsNoticeBurstRuntimeDefaultNursery)->Iterations(KorvaBenchIterations(3))->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
