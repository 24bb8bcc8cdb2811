// Whole-run timings of the player on the sample level, forward against
// deferred: per path, one run of 1 frame and one of 61 frames per iteration;
// "frame_ms" is their difference over 60 frames. The deferred case also
// reports "ratio_to_forward", its frame time over the forward one measured in
// the same process; BM_DeferredOverForwardAlternated measures that ratio
// with the two paths' runs alternated.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"
#include "bench/PlayerRunSupport.h"
#include "Tests/TempFolders.h"

namespace
{
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A bundle of the sample level with the lit cube drawn by the pixel-lit
// shader and the main camera on the path; empty when it cannot be built.
std::string MakeLevelBundle(int renderingPath)
{
    std::string d = ReadAll(KORVA_SAMPLE_DESCRIPTION);
    const std::string camera = "object 6 Camera\n", shared = "file sharedassets0.assets\n";
    const std::string oldMaterial = "object 143 MeshRenderer\n  m_Materials = [ref \"sharedassets0.assets\" 3]";
    const size_t atCamera = d.find(camera), atMaterial = d.find(oldMaterial);
    if (atCamera == std::string::npos || atMaterial == std::string::npos || d.find(shared) == std::string::npos)
        return std::string();
    d.replace(atMaterial, oldMaterial.size(),
              "object 143 MeshRenderer\n  m_Materials = [ref \"sharedassets0.assets\" 4]");
    d.insert(d.find(camera) + camera.size(), "  m_RenderingPath = " + std::to_string(renderingPath) + "\n");
    d.insert(d.find(shared) + shared.size(), "object 4 Material\n  m_Name = \"Pixel Lit Material\"\n  m_Shader = ref "
                                             "\"library/korva default resources\" 10321\n");
    // Removed by the caller, or when the process exits.
    const std::string root = MakeProcessTempFolder("korva-deferred-bench-");
    if (root.empty())
        return std::string();
    std::ofstream(root + "/level.txt") << d;
    // The images the description names lie beside it; its script fields are
    // laid out with the sample bundle's assemblies.
    const std::string content = std::string(KORVA_SAMPLE_DESCRIPTION).substr(
                                    0, std::string(KORVA_SAMPLE_DESCRIPTION).rfind('/')) +
                                "/SampleContent";
    const std::string build = "cp -R " + content + " " + root + "/ && " + std::string(KORVA_DATA_BUILDER_EXE) + " " +
                              root + "/level.txt " + root + "/Data " + KORVA_SAMPLE_BUNDLE +
                              "/Data > /dev/null 2>&1 && cp -R " + KORVA_SAMPLE_BUNDLE + "/Data/Managed " + root +
                              "/Data/";
    return std::system(build.c_str()) == 0 ? root : std::string();
}

double s_ForwardFrameMs = 0;

// The frames the longer run draws past the one-frame run: fewer in the test
// command's single run (bench/BenchIterations.h).
const int kTimedFrames = KorvaBenchCount(60, 5);

void BM_LevelFrame(benchmark::State& state)
{
    const int path = int(state.range(0));
    const std::string bundle = MakeLevelBundle(path);
    if (bundle.empty())
    {
        state.SkipWithError("the level bundle could not be built");
        return;
    }
    double one = 0, many = 0;
    int runs = 0;
    for (auto _ : state)
    {
        bool ok = true;
        one += TimePlayerRun(KORVA_PLAYER_PATH, bundle, 1, ok);
        many += TimePlayerRun(KORVA_PLAYER_PATH, bundle, 1 + kTimedFrames, ok);
        if (!ok)
        {
            state.SkipWithError("the player did not run the level bundle");
            return;
        }
        ++runs;
    }
    std::system(("rm -rf " + bundle).c_str());
    if (runs == 0)
        return;
    const double frameMs = 1000.0 * (many - one) / (double(kTimedFrames) * runs);
    state.counters["frame_ms"] = frameMs;
    if (path == 1)
        s_ForwardFrameMs = frameMs;
    else if (s_ForwardFrameMs > 0)
        state.counters["ratio_to_forward"] = frameMs / s_ForwardFrameMs;
}

// Deferred against forward with their whole runs alternated A B, B A
// (bench/AlternatedPair.h): each side's figure is one 1-frame and one
// longer run of its bundle, their difference per frame; the counter is the
// median of the pairs' ratios.
void BM_DeferredOverForwardAlternated(benchmark::State& state)
{
    const std::string forward = MakeLevelBundle(1), deferred = MakeLevelBundle(2);
    if (forward.empty() || deferred.empty())
    {
        state.SkipWithError("the level bundles could not be built");
        return;
    }
    // A failed run ends the pairs; a difference that noise made negative
    // (a few frames in the test command's single run) counts as no time.
    bool failed = false;
    const auto frameOf = [&failed](const std::string& bundle)
    {
        return [&bundle, &failed]() -> double
        {
            bool ok = true;
            const double one = TimePlayerRun(KORVA_PLAYER_PATH, bundle, 1, ok);
            const double many = TimePlayerRun(KORVA_PLAYER_PATH, bundle, 1 + kTimedFrames, ok);
            failed |= !ok;
            return ok ? std::max(0.0, 1e9 * (many - one) / kTimedFrames) : -1;
        };
    };
    const int pairs = KorvaBenchCount(6, 1);
    AlternatedPairResult pair;
    for (auto _ : state)
        pair = RunAlternatedRuns(frameOf(deferred), frameOf(forward), pairs);
    std::system(("rm -rf " + forward + " " + deferred).c_str());
    if (failed)
    {
        state.SkipWithError("the player did not run a level bundle");
        return;
    }
    SetAlternatedPairCounters(state, "ratio_to_forward", pair);
    state.counters["deferred_frame_ms"] = pair.firstNs / 1e6;
    state.counters["forward_frame_ms"] = pair.secondNs / 1e6;
}
} // namespace

// Argument: the main camera's rendering path (1 forward, 2 deferred); forward
// first, so that the deferred case can report the ratio.
BENCHMARK(BM_LevelFrame)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(KorvaBenchIterations(3));
BENCHMARK(BM_DeferredOverForwardAlternated)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
