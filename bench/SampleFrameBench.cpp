// Whole-run timings of the player on the sample bundle: one run of 1 frame
// (start-up, the first level's load and one frame) and one of 61 frames per
// iteration. The per-frame figure (counter "frame_ms") is the difference of
// the two over 60 frames; the 1-frame run is the floor the frames add to.

#include <benchmark/benchmark.h>

#include "bench/BenchIterations.h"
#include "bench/PlayerRunSupport.h"

namespace
{
void BM_SampleLevelFrame(benchmark::State& state)
{
    double one = 0, many = 0;
    int runs = 0;
    for (auto _ : state)
    {
        bool ok = true;
        one += TimePlayerRun(KORVA_PLAYER_PATH, KORVA_SAMPLE_BUNDLE, 1, ok);
        many += TimePlayerRun(KORVA_PLAYER_PATH, KORVA_SAMPLE_BUNDLE, 61, ok);
        if (!ok)
        {
            state.SkipWithError("the player did not run the sample bundle");
            return;
        }
        ++runs;
    }
    if (runs > 0)
    {
        state.counters["frame_ms"] = 1000.0 * (many - one) / (60.0 * runs);
        state.counters["startup_and_first_frame_ms"] = 1000.0 * one / runs;
    }
}
} // namespace

BENCHMARK(BM_SampleLevelFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(KorvaBenchIterations(3));

BENCHMARK_MAIN();
