// The chapter map opening in the player: the content kit's chapter map over
// 3 chapters of 30 stages, each chapter's page of nodes set up in turn
// (positions, labels, kind images, star icons), against instantiating the
// same 90 nodes from the node prefab without their set-up (the floor). The
// probe times each opening and prints the medians; the content kit is built
// once with the probe in its start scene.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/BenchIterations.h"
#include "bench/ContentKitProbe.h"
#include "bench/PlayerRunSupport.h"

namespace
{
struct CampaignBenchKit : ContentKitProbe
{
    CampaignBenchKit()
        : ContentKitProbe("korva-campaign-bench-", CAMPAIGN_PROBE_DLL,
                          "prefab CampaignBenchProbe 1100\n  node \"Campaign Bench\"\n    script CampaignBenchProbe CampaignProbe.dll\nend\n",
                          "CampaignProbe.dll", KORVA_SAMPLE_BUNDLE, KORVA_SOURCE_DIR, KORVA_DATA_BUILDER_EXE)
    {
    }
};

CampaignBenchKit& CampaignBenchShared()
{
    static CampaignBenchKit kit;
    return kit;
}

void BM_ChapterMapOpening(benchmark::State& state)
{
    CampaignBenchKit& kit = CampaignBenchShared();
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
                                    "/home MESA_GLES_VERSION_OVERRIDE=2.0 " + KORVA_PLAYER_PATH + " -frames 5000 2>/dev/null";
        const std::map<std::string, double> figures = RunPlayerForFigures(command, "CampaignBench", "CampaignBenchProbe done");
        if (figures.count("map_nodes") == 0 || figures.at("map_nodes") != 90 || figures.count("floor_nodes") == 0 ||
            figures.at("floor_nodes") != 90)
        {
            state.SkipWithError("the player run did not open a chapter map of 3 x 30 nodes");
            return;
        }
        for (const auto& f : figures)
            sums[f.first] += f.second;
        ++runs;
    }
    for (const auto& s : sums)
        state.counters[s.first] = s.second / runs;
    if (sums.count("floor_ms") && sums.at("floor_ms") > 0)
        state.counters["map_over_floor"] = sums.at("map_ms") / sums.at("floor_ms");
}
BENCHMARK(BM_ChapterMapOpening)->Iterations(KorvaBenchIterations(3))->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
