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
#include "bench/PlayerRunSupport.h"

namespace
{
struct FriendsBenchKit
{
    std::string root, error;

    FriendsBenchKit()
    {
        char pattern[] = "/tmp/korva-friends-bench-XXXXXX";
        if (!mkdtemp(pattern))
        {
            error = "no temporary folder";
            return;
        }
        root = pattern;
        const std::string managed = root + "/assemblies/Managed";
        if (std::system(("mkdir -p " + managed + " && cp " + KORVA_SAMPLE_BUNDLE + "/Data/Managed/*.dll " + managed + " && cp " +
                         FRIENDS_PROBE_DLL + " " + managed + " && cp -r " + KORVA_SOURCE_DIR +
                         "/Tools/DataBuilder/GameContent " + root + "/kit")
                            .c_str()) != 0)
        {
            error = "the content kit could not be copied";
            return;
        }
        std::ifstream in(root + "/kit/GameData.txt");
        std::stringstream text;
        text << in.rdbuf();
        std::string description = text.str();
        const std::string names = "\"Assembly-CSharp.dll\"]", scenes = "\nfile sharedassets0.assets\n";
        const size_t namesAt = description.find(names), scenesAt = description.find(scenes);
        if (namesAt == std::string::npos || scenesAt == std::string::npos)
        {
            error = "the kit has no assembly list or no start scene";
            return;
        }
        description.insert(scenesAt + 1, "prefab FriendsBenchProbe 1100\n  node \"Friends Bench\"\n    script FriendsBenchProbe "
                                         "FriendsProbe.dll\nend\n");
        description.insert(namesAt + names.size() - 1, ", \"FriendsProbe.dll\"");
        std::ofstream(root + "/kit/GameData.txt") << description;
        if (std::system((std::string(KORVA_DATA_BUILDER_EXE) + " -registry " + KORVA_SOURCE_DIR +
                         "/Managed/Assembly-CSharp/PROTOCOL.md " + root + "/kit/GameData.txt " + root + "/Data " + root +
                         "/assemblies > " + root + "/build.log 2>&1 && mkdir -p " + root + "/Data/Managed && cp " + managed +
                         "/* " + root + "/Data/Managed/")
                            .c_str()) != 0)
            error = "the kit did not build";
    }

    ~FriendsBenchKit()
    {
        if (!root.empty())
            std::system(("rm -rf " + root).c_str());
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
