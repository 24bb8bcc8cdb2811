#pragma once

// A benchmark whose figures a probe measures in the player on the content
// kit: the kit is built once with the probe's prefab in its start scene,
// each iteration runs the player on it and reads the probe's figure lines,
// and the benchmark's counters are the figures' means over the iterations.
// The bench's target defines KORVA_PLAYER_PATH, KORVA_SAMPLE_BUNDLE,
// KORVA_SOURCE_DIR and KORVA_DATA_BUILDER_EXE (and so KORVA_GAME_DATA).

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "bench/ContentKitProbe.h"
#include "bench/PlayerRunSupport.h"

struct KitProbeBench
{
    const char* folderPrefix; // of the kit's temporary folder
    const char* probeFiles;   // the probe's assembly (and what it needs), copied beside the kit's
    const char* prefab;       // the probe's prefab in the kit's description, up to its "end" line
    const char* probeAssembly;
    int frames;               // the player's frame limit; the probe quits before it
    const char* figurePrefix; // the probe's figure lines start with it
    const char* doneLine;     // the probe's last line
};

// The kit of the bench, built at the first call (one bench per process).
inline ContentKitProbe& KitProbeBenchKit(const KitProbeBench& bench)
{
    static std::unique_ptr<ContentKitProbe> kit(new ContentKitProbe(bench.folderPrefix, bench.probeFiles, bench.prefab,
                                                                    bench.probeAssembly, KORVA_SAMPLE_BUNDLE,
                                                                    KORVA_SOURCE_DIR, KORVA_DATA_BUILDER_EXE, KORVA_GAME_DATA));
    return *kit;
}

// Runs the iterations; a run whose figures `whole` does not accept skips the
// benchmark with `notWhole`. The figures' means become the counters and are
// handed back (empty after a skip). `beside`, when given, is called before
// each player run with no figures and after it with the run's accepted
// figures, with the run's number: the other side of a pair of whole runs
// runs there, before the player in every other run and after it in the rest.
inline std::map<std::string, double>
RunKitProbeBench(benchmark::State& state, const KitProbeBench& bench,
                 const std::function<bool(const std::map<std::string, double>&)>& whole, const char* notWhole,
                 const std::function<void(int, const std::map<std::string, double>*)>& beside = nullptr)
{
    ContentKitProbe& kit = KitProbeBenchKit(bench);
    if (!kit.error.empty())
    {
        state.SkipWithError(kit.error.c_str());
        return {};
    }
    std::map<std::string, double> sums;
    int runs = 0;
    for (auto _ : state)
    {
        const std::string command = "KORVA_BUNDLE_PATH=" + kit.root + " KORVA_HOME=" + kit.root +
                                    "/home MESA_GLES_VERSION_OVERRIDE=2.0 " + KORVA_PLAYER_PATH + " -frames " +
                                    std::to_string(bench.frames) + " 2>/dev/null";
        if (beside)
            beside(runs, nullptr);
        const std::map<std::string, double> figures = RunPlayerForFigures(command, bench.figurePrefix, bench.doneLine);
        if (!whole(figures))
        {
            state.SkipWithError(notWhole);
            return {};
        }
        if (beside)
            beside(runs, &figures);
        for (const auto& f : figures)
            sums[f.first] += f.second;
        ++runs;
    }
    std::map<std::string, double> means;
    for (const auto& s : sums)
        state.counters[s.first] = means[s.first] = s.second / runs;
    return means;
}

// The counter `name`: the mean figure `over` divided by `under`, when both
// are there and `under` is not zero.
inline void SetKitProbeRatio(benchmark::State& state, const std::map<std::string, double>& means, const char* name,
                             const char* over, const char* under)
{
    if (means.count(over) && means.count(under) && means.at(under) > 0)
        state.counters[name] = means.at(over) / means.at(under);
}
