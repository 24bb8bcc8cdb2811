// The UI toolkit's panel with 1,000 widgets over 5 materials, in the player
// on a bundle of the sample level whose script builds the panel and times it
// (Tools/DataBuilder/SampleScripts/UIPanelBenchScript.cs). Counters, each
// the script's mean over 300 frames or 5 opened screens: "steady_frame_us"
// (the panel's late update when nothing changed), "steady_frame_bytes"
// (managed bytes that frame allocates), "one_widget_moved_us" (one widget
// moved: its material's 200 widgets re-batched into a new mesh) and
// "screen_opened_ms" (1,000 widgets made and the panel's first batching of
// all 5 materials).

#include "bench/PlayerScriptBench.h"

namespace
{
void BM_UIPanelThousandWidgets(benchmark::State& state)
{
    const PlayerScriptBench::Setup setup = {KORVA_PLAYER_PATH,
                                            KORVA_SAMPLE_DESCRIPTION,
                                            KORVA_SAMPLE_BUNDLE,
                                            KORVA_DATA_BUILDER_EXE,
                                            "UIPanelBenchScript",
                                            "UIPanelBench",
                                            "uipanel-bench",
                                            2,
                                            "batches",
                                            5,
                                            5,
                                            "the player did not report the panel's figures"};
    PlayerScriptBench::Run(state, setup);
}
} // namespace

BENCHMARK(BM_UIPanelThousandWidgets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
