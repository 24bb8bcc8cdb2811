// The socket client's receive path in the player, on a bundle of the sample
// level whose script times it (Tools/DataBuilder/SampleScripts/
// SocketCutBenchScript.cs): one stream of 1,040,000 bytes holding 10,000
// packets, fed in the link's read size and cut into packets each handed to
// a handler ("cut_ms"), against a plain walk of the same stream's length
// fields ("walk_ms", the floor), alternated in 20 rounds of a random order.
// Each time is the script's mean over the rounds, "cut_over_walk" the median
// of the rounds' ratios (with _min, _max and "rounds"); "packets" must be
// 10,000.

#include "bench/PlayerScriptBench.h"

namespace
{
void BM_SocketCutTenThousandPackets(benchmark::State& state)
{
    const PlayerScriptBench::Setup setup = {KORVA_PLAYER_PATH,
                                            KORVA_SAMPLE_DESCRIPTION,
                                            KORVA_SAMPLE_BUNDLE,
                                            KORVA_DATA_BUILDER_EXE,
                                            "SocketCutBenchScript",
                                            "SocketCutBench",
                                            "socketcut-bench",
                                            2,
                                            "packets",
                                            10000,
                                            5,
                                            "the player did not report the cutter's figures"};
    PlayerScriptBench::Run(state, setup);
}
} // namespace

BENCHMARK(BM_SocketCutTenThousandPackets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
