// The chat screen's channel switch in the player, on a bundle of the sample
// level whose script times it (Tools/DataBuilder/SampleScripts/
// ChatSwitchBenchScript.cs): 200 buffered lines each made into its line's
// markup (tags, checked links, the banned-word mask, escaping) and laid out
// at the line width ("switch_ms"), against laying out the same markup made
// beforehand ("layout_ms", the floor). The script alternates the two in 20
// rounds of a random order: each figure is a side's median, and
// "switch_over_layout" the median of the rounds' ratios; "lines" must be 200.

#include "bench/PlayerScriptBench.h"

namespace
{
void BM_ChatSwitchTwoHundredLines(benchmark::State& state)
{
    const PlayerScriptBench::Setup setup = {KORVA_PLAYER_PATH,
                                            KORVA_SAMPLE_DESCRIPTION,
                                            KORVA_SAMPLE_BUNDLE,
                                            KORVA_DATA_BUILDER_EXE,
                                            "ChatSwitchBenchScript",
                                            "ChatSwitchBench",
                                            "chatswitch-bench",
                                            2,
                                            "lines",
                                            200,
                                            4,
                                            "the player did not report the channel switch's figures"};
    PlayerScriptBench::Run(state, setup);
}
} // namespace

BENCHMARK(BM_ChatSwitchTwoHundredLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
