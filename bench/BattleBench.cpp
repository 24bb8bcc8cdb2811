// The battle replay in the player: a log of about 2,000 events replayed on
// the content kit's battle screen with instant tweens against walking the
// same log through the executor with no views over as many frames (the
// floor), and against the walk in one go; the log in rounds, each round's
// replay and floor in a random order. The kit is built once with
// the probe in its start scene; the probe prints one figure per line.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/BenchIterations.h"
#include "bench/KitProbeBench.h"

namespace
{
const KitProbeBench kBattleBench = {
    "korva-battle-bench-",
    BATTLE_PROBE_DLL,
    "prefab BattleBench 1100\n  node \"Battle Bench\"\n    script BattleBenchProbe BattleProbe.dll\nend\n",
    "BattleProbe.dll",
    200000,
    "BattleBench",
    "BattleBenchProbe done"};

void BM_BattleReplay(benchmark::State& state)
{
    RunKitProbeBench(
        state, kBattleBench,
        [](const std::map<std::string, double>& figures)
        {
            return !(figures.count("replay_events") == 0 || figures.count("floor_events") == 0 ||
                     figures.count("paced_floor_events") == 0 ||
                     figures.at("replay_events") != figures.at("floor_events") ||
                     figures.at("paced_floor_events") != figures.at("floor_events") ||
                     figures.count("floor_over_replay") == 0 || figures.count("walk_over_replay") == 0);
        },
        "the player run did not replay the whole log");
    // The probe's own ratios, medians of its alternated rounds. Frames with
    // frames: "floor_over_replay", the replay against the walk spread over as
    // many frames. The walk in one go waits for no frame: "walk_over_replay"
    // is the walk's own share, not a floor of the replay.
}
BENCHMARK(BM_BattleReplay)->Iterations(KorvaBenchIterations(3))->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
