// Building a maze floor in the player against instantiating the same pieces
// without their set-up (the floor). The content kit is built once with the
// probe in its start scene; the probe times each build and prints one
// figure per line.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/BenchIterations.h"
#include "bench/ContentKitProbe.h"
#include "bench/PlayerRunSupport.h"

namespace
{
struct MazeBenchKit : ContentKitProbe
{
    MazeBenchKit()
        : ContentKitProbe(
              "korva-maze-bench-", MAZE_PROBE_DLL,
              "prefab MazeBenchProbe 1100\n  node \"Maze Bench\"\n    script MazeBenchProbe MazeProbe.dll\nend\n",
              "MazeProbe.dll", KORVA_SAMPLE_BUNDLE, KORVA_SOURCE_DIR, KORVA_DATA_BUILDER_EXE)
    {
    }
};

MazeBenchKit& MazeBenchShared()
{
    static MazeBenchKit kit;
    return kit;
}

void BM_MazeFloorBuild(benchmark::State& state)
{
    MazeBenchKit& kit = MazeBenchShared();
    if (!kit.error.empty())
    {
        state.SkipWithError(kit.error.c_str());
        return;
    }
    std::map<std::string, double> sums;
    int runs = 0;
    for (auto _ : state)
    {
        const std::string command = "KORVA_BUNDLE_PATH=" + kit.root + " KORVA_HOME=" + kit.root +
                                    "/home MESA_GLES_VERSION_OVERRIDE=2.0 " + KORVA_PLAYER_PATH +
                                    " -frames 20000 2>/dev/null";
        const std::map<std::string, double> figures = RunPlayerForFigures(command, "MazeBench", "MazeBenchProbe done");
        if (figures.count("build_median_ms") == 0 || figures.count("floor_median_ms") == 0 ||
            figures.count("revealed_views") == 0 || figures.at("revealed_views") < 1)
        {
            state.SkipWithError("the player run did not build a maze floor");
            return;
        }
        for (const auto& f : figures)
            sums[f.first] += f.second;
        ++runs;
    }
    for (const auto& s : sums)
        state.counters[s.first] = s.second / runs;
}
BENCHMARK(BM_MazeFloorBuild)->Iterations(KorvaBenchIterations(3))->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
