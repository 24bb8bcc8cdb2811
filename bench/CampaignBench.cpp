// The chapter map opening in the player: the content kit's chapter map over
// 3 chapters of 30 stages, each chapter's page of nodes set up in turn
// (positions, labels, kind images, star icons), against instantiating the
// same 90 nodes from the node prefab without their set-up (the floor). The
// probe times the openings and the floors alternated in rounds of a random
// order and prints each side's median and the median of the rounds' ratios
// ("map_over_floor", with its spread); the content kit is built once with
// the probe in its start scene.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/BenchIterations.h"
#include "bench/KitProbeBench.h"

namespace
{
const KitProbeBench kCampaignBench = {
    "korva-campaign-bench-",
    CAMPAIGN_PROBE_DLL,
    "prefab CampaignBenchProbe 1100\n  node \"Campaign Bench\"\n    script CampaignBenchProbe CampaignProbe.dll\nend\n",
    "CampaignProbe.dll",
    5000,
    "CampaignBench",
    "CampaignBenchProbe done"};

void BM_ChapterMapOpening(benchmark::State& state)
{
    RunKitProbeBench(
        state, kCampaignBench,
        [](const std::map<std::string, double>& figures)
        {
            return !(figures.count("map_nodes") == 0 || figures.at("map_nodes") != 90 ||
                     figures.count("floor_nodes") == 0 || figures.at("floor_nodes") != 90 ||
                     figures.count("map_over_floor") == 0);
        },
        "the player run did not open a chapter map of 3 x 30 nodes");
    // "map_over_floor" is the probe's own: the median of its alternated
    // rounds' ratios.
}
BENCHMARK(BM_ChapterMapOpening)->Iterations(KorvaBenchIterations(3))->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
