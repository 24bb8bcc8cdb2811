// A battle's frame time with all of the kit's effects against the same
// battle with its particle systems, frame animations and the hit card's jolt
// switched off: one log replayed on the content kit's battle screen in one
// player run (the effects and plain runs at speed 1 alternated in rounds of
// a random order after an uncounted first run of each, so that a burst of
// other work meets both sides, then effects at speeds 2 and 4). The
// counters are wall-clock milliseconds per frame, frames per event, the most
// particles alive in a frame, the effects' frame time over the plain one
// and the frames per event at speed 1 over those at speeds 2 and 4, of every
// event and of the events that move cards.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/BenchIterations.h"
#include "bench/KitProbeBench.h"

namespace
{
const KitProbeBench kBattleEffectsBench = {
    "korva-battle-effects-bench-",
    BATTLE_PROBE_DLL,
    "prefab BattleEffectsBench 1100\n  node \"Battle Effects Bench\"\n    script BattleEffectsBenchProbe BattleProbe.dll\nend\n",
    "BattleProbe.dll",
    200000,
    "BattleEffectsBench",
    "BattleEffectsBenchProbe done"};

void BM_BattleEffectsFrameTime(benchmark::State& state)
{
    const std::map<std::string, double> means = RunKitProbeBench(
        state, kBattleEffectsBench,
        [](const std::map<std::string, double>& f)
        {
            // Every run replayed the whole log, the effects' runs drew
            // particles and the plain run none.
            for (const char* run : {"effects", "plain", "speed2", "speed4"})
                if (!f.count(std::string(run) + "_events") || f.at(std::string(run) + "_events") != f.at("effects_events"))
                    return false;
            return f.at("effects_events") > 0 && f.at("effects_particles") > 0 && f.at("plain_particles") == 0 &&
                   f.count("effects_over_plain_frame_time");
        },
        "the player run did not replay the whole log with and without effects");
    // "effects_over_plain_frame_time" is the probe's own: the median of its
    // alternated rounds' ratios.
    SetKitProbeRatio(state, means, "speed1_over_speed2_frames", "effects_frames_per_event", "speed2_frames_per_event");
    SetKitProbeRatio(state, means, "speed1_over_speed4_frames", "effects_frames_per_event", "speed4_frames_per_event");
    // The card moves and attacks alone, which follow the time scale (1.5 at
    // speed 2, 3 at speed 4); the value bars' events take real time.
    SetKitProbeRatio(state, means, "speed1_over_speed2_move_frames", "effects_frames_per_move_event", "speed2_frames_per_move_event");
    SetKitProbeRatio(state, means, "speed1_over_speed4_move_frames", "effects_frames_per_move_event", "speed4_frames_per_move_event");
}
BENCHMARK(BM_BattleEffectsFrameTime)->Iterations(KorvaBenchIterations(3))->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
