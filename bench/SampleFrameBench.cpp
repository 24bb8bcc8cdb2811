// Frames of the sample level in the player, headless, timed one by one: the
// level's frame counter prints "FrameCounter update N" from its Update once
// a frame, and the bench stamps each line as it arrives on the player's
// output, so the gap between two lines is one whole frame (the player loop,
// two cameras, culling, the forward and vertex-lit draws, the sky, the
// particles, the present).
//
// The level's legacy emitter fills for its particles' lifetime (10 s of
// game time, 300 frames at the headless 30 Hz) before its population and
// the frame's cost stand still; the frames measured are the 600 after a
// warm-up of 360. The rasteriser's set-up is the bench's own, never the
// environment's: each case names it, the rasteriser on the main thread
// (LP_NUM_THREADS=0) or on four threads of its own (LP_NUM_THREADS=4).
// Counters (medians over the runs):
// - steady_frame_ms: the median frame of the 600;
// - steady_p99_frame_ms, steady_worst_frame_ms: their 99th percentile and
//   their longest;
// - steady_mean_frame_ms: their mean;
// - steady_late_over_early: the median of the last 300 over the median of
//   the first 300 (1 when the frame has stopped growing);
// - warmup_frame_ms: the median of frames 2 to 61, the early frames alone;
// - startup_ms: from the player's start to the first frame's line.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchIterations.h"

namespace
{
double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

double Median(std::vector<double> values)
{
    return Percentile(std::move(values), 0.5);
}

// The arrival time (ms since the start) of each frame's line; empty when the
// player cannot be started or prints fewer lines than frames asked.
std::vector<double> RunAndStampFrames(int frames, int rasteriserThreads)
{
    const std::string command = std::string("KORVA_BUNDLE_PATH=") + KORVA_SAMPLE_BUNDLE +
                                " LP_NUM_THREADS=" + std::to_string(rasteriserThreads) +
                                " MESA_GLES_VERSION_OVERRIDE=2.0 " + KORVA_PLAYER_PATH + " -frames " +
                                std::to_string(frames) + " 2>/dev/null";
    std::vector<double> stamps;
    const auto start = std::chrono::steady_clock::now();
    FILE* out = popen(command.c_str(), "r");
    if (!out)
        return stamps;
    char line[512];
    while (std::fgets(line, sizeof line, out))
        if (std::strncmp(line, "FrameCounter update ", 20) == 0)
            stamps.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (pclose(out) != 0 || int(stamps.size()) < frames)
        stamps.clear();
    return stamps;
}

void BM_SampleLevelFrame(benchmark::State& state)
{
    const int warmup = KorvaBenchCount(360, 4), measured = KorvaBenchCount(600, 4);
    const int rasteriserThreads = int(state.range(0));
    state.SetLabel(rasteriserThreads == 0 ? "rasteriser on the main thread"
                                          : "rasteriser on " + std::to_string(rasteriserThreads) + " threads");
    std::vector<double> steady, p99, worst, mean, lateOverEarly, early, startup;
    for (auto _ : state)
    {
        const std::vector<double> stamps = RunAndStampFrames(warmup + measured, rasteriserThreads);
        if (stamps.empty())
        {
            state.SkipWithError("the player did not run the sample bundle through its frames");
            return;
        }
        std::vector<double> gaps;
        for (size_t i = 1; i < stamps.size(); ++i)
            gaps.push_back(stamps[i] - stamps[i - 1]);
        const std::vector<double> frames(gaps.begin() + warmup - 1, gaps.begin() + warmup - 1 + measured);
        const size_t half = frames.size() / 2;
        steady.push_back(Median(frames));
        p99.push_back(Percentile(frames, 0.99));
        worst.push_back(Percentile(frames, 1.0));
        double sum = 0;
        for (double f : frames)
            sum += f;
        mean.push_back(sum / double(frames.size()));
        const double earlyHalf = Median(std::vector<double>(frames.begin(), frames.begin() + half));
        lateOverEarly.push_back(earlyHalf > 0 ? Median(std::vector<double>(frames.begin() + half, frames.end())) / earlyHalf
                                              : 0);
        early.push_back(Median(std::vector<double>(gaps.begin(), gaps.begin() + std::min<size_t>(60, gaps.size()))));
        startup.push_back(stamps.front());
    }
    state.counters["steady_frame_ms"] = Median(steady);
    state.counters["steady_p99_frame_ms"] = Median(p99);
    state.counters["steady_worst_frame_ms"] = Median(worst);
    state.counters["steady_mean_frame_ms"] = Median(mean);
    state.counters["steady_late_over_early"] = Median(lateOverEarly);
    state.counters["warmup_frame_ms"] = Median(early);
    state.counters["startup_ms"] = Median(startup);
}
} // namespace

BENCHMARK(BM_SampleLevelFrame)
    ->ArgName("rasteriser_threads")
    ->Arg(0)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(KorvaBenchIterations(3));

BENCHMARK_MAIN();
