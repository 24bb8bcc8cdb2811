// The friend list in the player: 500 friends dragged up and down for 600
// frames over ten recycled rows, against the same ten rows standing still
// (the floor). The content kit is built once with the probe in its start
// scene; the probe times every frame's recycling step and prints one figure
// per line.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "bench/BenchIterations.h"
#include "bench/ContentKitProbe.h"
#include "bench/PlayerRunSupport.h"

namespace
{
struct FriendsBenchKit : ContentKitProbe
{
    FriendsBenchKit()
        : ContentKitProbe("korva-friends-bench-", FRIENDS_PROBE_DLL,
                          "prefab FriendsBenchProbe 1100\n  node \"Friends Bench\"\n    script FriendsBenchProbe FriendsProbe.dll\nend\n",
                          "FriendsProbe.dll", KORVA_SAMPLE_BUNDLE, KORVA_SOURCE_DIR, KORVA_DATA_BUILDER_EXE)
    {
    }
};

FriendsBenchKit& FriendsBenchShared()
{
    static FriendsBenchKit kit;
    return kit;
}

void BM_FriendListDrag(benchmark::State& state)
{
    FriendsBenchKit& kit = FriendsBenchShared();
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
                                    "/home MESA_GLES_VERSION_OVERRIDE=2.0 " + KORVA_PLAYER_PATH + " -frames 20000 2>/dev/null";
        const std::map<std::string, double> figures = RunPlayerForFigures(command, "FriendsBench", "FriendsBenchProbe done");
        if (figures.count("drag_rows") == 0 || figures.at("drag_rows") != 10 || figures.count("floor_rows") == 0 ||
            figures.at("floor_rows") != 10)
        {
            state.SkipWithError("the player run did not measure a list of ten rows");
            return;
        }
        for (const auto& f : figures)
            sums[f.first] += f.second;
        ++runs;
    }
    for (const auto& s : sums)
        state.counters[s.first] = s.second / runs;
}
BENCHMARK(BM_FriendListDrag)->Iterations(KorvaBenchIterations(3))->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
