// The content kit's build and start-up. BM_BuildGameData runs the data
// builder on the kit's description (the tool's whole run: the managed
// runtime's start for the script fields, the pictures drawn, the sounds
// encoded, every file written); BM_CopyGameData copies the built folder's
// files, the floor any build of the same bytes pays. BM_PlayerToTitle runs
// the player on a bundle of the kit: 1 frame of the start scene, which draws
// the title screen itself ("startup_ms", player start to the title), and 3
// frames with a probe that loads the title scene at once, drawn in the last
// ("to_title_ms", the whole run). BM_BuildOverCopyAlternated times the
// build against the copy with their runs alternated.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"
#include "bench/ContentKitProbe.h"
#include "bench/PlayerRunSupport.h"
#include "Tests/TempFolders.h"

namespace
{
const std::string kKitFolder = std::string(KORVA_SOURCE_DIR) + "/Tools/DataBuilder/GameContent";
const std::string kRegistry = std::string(KORVA_SOURCE_DIR) + "/Managed/Assembly-CSharp/PROTOCOL.md";

// Removed by the case that made it, or when the process exits.
std::string MakeBenchFolder()
{
    return MakeProcessTempFolder("korva-kit-bench-");
}

bool BuildKit(const std::string& description, const std::string& output)
{
    const std::string command = std::string(KORVA_DATA_BUILDER_EXE) + " -registry " + kRegistry + " " + description +
                                " " + output + " " + KORVA_SAMPLE_BUNDLE + "/Data > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

void BM_BuildGameData(benchmark::State& state)
{
    const std::string root = MakeBenchFolder();
    for (auto _ : state)
        if (root.empty() || !BuildKit(kKitFolder + "/GameData.txt", root + "/Data"))
        {
            state.SkipWithError("the kit did not build");
            break;
        }
    std::filesystem::remove_all(root);
}

void BM_CopyGameData(benchmark::State& state)
{
    const std::filesystem::path built = std::string(KORVA_BUILD_DIR) + "/GameData";
    const std::string root = MakeBenchFolder();
    int64_t bytes = 0;
    for (auto _ : state)
    {
        std::filesystem::remove_all(root + "/Data");
        std::error_code error;
        std::filesystem::copy(built, root + "/Data", std::filesystem::copy_options::recursive, error);
        if (error)
        {
            state.SkipWithError("the built kit could not be copied");
            break;
        }
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(built))
        if (entry.is_regular_file())
            bytes += int64_t(entry.file_size());
    state.SetBytesProcessed(bytes * state.iterations());
    std::filesystem::remove_all(root);
}

// The build against the copy of its output, whole runs alternated A B, B A
// (bench/AlternatedPair.h): the median of the pairs' ratios.
void BM_BuildOverCopyAlternated(benchmark::State& state)
{
    const std::filesystem::path built = std::string(KORVA_BUILD_DIR) + "/GameData";
    const std::string root = MakeBenchFolder();
    typedef std::chrono::steady_clock Clock;
    const auto build = [&]() -> double
    {
        const Clock::time_point start = Clock::now();
        if (root.empty() || !BuildKit(kKitFolder + "/GameData.txt", root + "/Built"))
            return -1;
        return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    };
    const auto copy = [&]() -> double
    {
        std::filesystem::remove_all(root + "/Data");
        std::error_code error;
        const Clock::time_point start = Clock::now();
        std::filesystem::copy(built, root + "/Data", std::filesystem::copy_options::recursive, error);
        return error ? -1 : std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    };
    const int pairs = KorvaBenchCount(6, 1);
    AlternatedPairResult pair;
    for (auto _ : state)
        pair = RunAlternatedRuns(build, copy, pairs);
    if (pair.rounds < pairs)
        state.SkipWithError("the kit did not build or could not be copied");
    SetAlternatedPairCounters(state, "build_over_copy", pair);
    state.counters["build_ms"] = pair.firstNs / 1e6;
    state.counters["copy_ms"] = pair.secondNs / 1e6;
    std::filesystem::remove_all(root);
}

// A bundle of the kit whose start scene loads the title scene at once: the
// kit's probe prefab in the start scene, which the data builder writes
// alone, every other file copied from the build's kit data
// (bench/ContentKitProbe.h).
struct TitleBundle : ContentKitProbe
{
    TitleBundle()
        : ContentKitProbe("korva-kit-bench-", std::string(KORVA_SAMPLE_BUNDLE) + "/Data/Managed/SampleScripts.dll",
                          "prefab Probe 1100\n  node \"Kit Probe\"\n    script KitProbe SampleScripts.dll\nend\n",
                          "SampleScripts.dll", KORVA_SAMPLE_BUNDLE, KORVA_SOURCE_DIR, KORVA_DATA_BUILDER_EXE,
                          KORVA_GAME_DATA)
    {
    }
};

void BM_PlayerToTitle(benchmark::State& state)
{
    const TitleBundle kit;
    if (!kit.error.empty())
    {
        state.SkipWithError(("the kit's bundle could not be built: " + kit.error).c_str());
        return;
    }
    const std::string& bundle = kit.root;
    double start = 0, title = 0;
    int runs = 0;
    for (auto _ : state)
    {
        bool ok = true;
        start += TimePlayerRun(KORVA_PLAYER_PATH, bundle, 1, ok);
        title += TimePlayerRun(KORVA_PLAYER_PATH, bundle, 3, ok);
        if (!ok)
        {
            state.SkipWithError("the player did not run the kit");
            break;
        }
        ++runs;
    }
    if (runs > 0)
    {
        state.counters["startup_ms"] = 1000.0 * start / runs;
        state.counters["to_title_ms"] = 1000.0 * title / runs;
    }
}
} // namespace

BENCHMARK(BM_BuildGameData)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(KorvaBenchIterations(5));
BENCHMARK(BM_CopyGameData)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(KorvaBenchIterations(20));
BENCHMARK(BM_PlayerToTitle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(KorvaBenchIterations(3));
BENCHMARK(BM_BuildOverCopyAlternated)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
