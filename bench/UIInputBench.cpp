// The UI camera's touch polling in the player, on a bundle of the sample
// level whose script builds 200 box colliders and times ten fingers pressing
// and sliding over them (Tools/DataBuilder/SampleScripts/UIInputBenchScript.cs).
// Counters: "frame_us" (one frame of the ten fingers through the ray casts
// and the pointer state machine, the mean over 300 frames) and
// "hits_per_frame" (press messages the colliders received per frame).

#include "bench/PlayerScriptBench.h"

namespace
{
void BM_UIInputTenTouchesOverTwoHundredColliders(benchmark::State& state)
{
    const PlayerScriptBench::Setup setup = {KORVA_PLAYER_PATH,
                                            KORVA_SAMPLE_DESCRIPTION,
                                            KORVA_SAMPLE_BUNDLE,
                                            KORVA_DATA_BUILDER_EXE,
                                            "UIInputBenchScript",
                                            "UIInputBench",
                                            "uiinput-bench",
                                            4,
                                            "colliders",
                                            200,
                                            3,
                                            "the player did not report the polling figures"};
    PlayerScriptBench::Run(state, setup);
}
} // namespace

BENCHMARK(BM_UIInputTenTouchesOverTwoHundredColliders)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
