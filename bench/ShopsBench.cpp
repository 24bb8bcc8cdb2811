// The goods shop opening in the player: the kit's shop screen with two
// groups' tabs and the special group's two goods as 30 items with their
// pictures, against the same screen with 30 items made straight from the
// item prefab, without a product list (the floor). The probe times each
// opening to its laid-out grid and prints the medians; the content kit is
// built once with the probe in its start scene.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "bench/BenchIterations.h"
#include "bench/PlayerRunSupport.h"

namespace
{
struct ShopsBenchKit
{
    std::string root, error;

    ShopsBenchKit()
    {
        char pattern[] = "/tmp/korva-shops-bench-XXXXXX";
        if (!mkdtemp(pattern))
        {
            error = "no temporary folder";
            return;
        }
        root = pattern;
        const std::string managed = root + "/assemblies/Managed";
        if (std::system(("mkdir -p " + managed + " && cp " + KORVA_SAMPLE_BUNDLE + "/Data/Managed/*.dll " + managed + " && cp " +
                         SHOPS_PROBE_DLL + " " + managed + " && cp -r " + KORVA_SOURCE_DIR + "/Tools/DataBuilder/GameContent " + root +
                         "/kit")
                            .c_str()) != 0)
        {
            error = "the content kit could not be copied";
            return;
        }
        std::ifstream in(root + "/kit/GameData.txt");
        std::stringstream text;
        text << in.rdbuf();
        std::string description = text.str();
        const std::string names = "\"Assembly-CSharp.dll\"]", scene = "\nfile sharedassets0.assets\n";
        const size_t namesAt = description.find(names), sceneAt = description.find(scene);
        if (namesAt == std::string::npos || sceneAt == std::string::npos)
        {
            error = "the kit has no assembly list or no start scene";
            return;
        }
        description.insert(sceneAt + 1, "prefab ShopsBenchProbe 1100\n  node \"Shops Bench\"\n    script ShopsBenchProbe ShopsProbe.dll\nend\n");
        description.insert(namesAt + names.size() - 1, ", \"ShopsProbe.dll\"");
        std::ofstream(root + "/kit/GameData.txt") << description;
        if (std::system((std::string(KORVA_DATA_BUILDER_EXE) + " -registry " + KORVA_SOURCE_DIR + "/Managed/Assembly-CSharp/PROTOCOL.md " +
                         root + "/kit/GameData.txt " + root + "/Data " + root + "/assemblies > " + root +
                         "/build.log 2>&1 && mkdir -p " + root + "/Data/Managed && cp " + managed + "/* " + root + "/Data/Managed/")
                            .c_str()) != 0)
            error = "the kit did not build";
    }

    ~ShopsBenchKit()
    {
        if (!root.empty())
            std::system(("rm -rf " + root).c_str());
    }
};

ShopsBenchKit& ShopsBenchShared()
{
    static ShopsBenchKit kit;
    return kit;
}

void BM_GoodsShopOpening(benchmark::State& state)
{
    ShopsBenchKit& kit = ShopsBenchShared();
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
                                    "/home MESA_GLES_VERSION_OVERRIDE=2.0 " + KORVA_PLAYER_PATH + " -frames 5000 2>/dev/null";
        const std::map<std::string, double> figures = RunPlayerForFigures(command, "ShopsBench", "ShopsBenchProbe done");
        if (figures.count("shop_items") == 0 || figures.at("shop_items") != 30 || figures.count("floor_items") == 0 ||
            figures.at("floor_items") != 30)
        {
            state.SkipWithError("the player run did not open a shop of 30 items");
            return;
        }
        for (const auto& f : figures)
            sums[f.first] += f.second;
        ++runs;
    }
    for (const auto& s : sums)
        state.counters[s.first] = s.second / runs;
}
BENCHMARK(BM_GoodsShopOpening)->Iterations(KorvaBenchIterations(3))->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
