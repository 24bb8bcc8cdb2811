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
#include "bench/ContentKitProbe.h"
#include "bench/PlayerRunSupport.h"

namespace
{
struct ShopsBenchKit : ContentKitProbe
{
    ShopsBenchKit()
        : ContentKitProbe("korva-shops-bench-", SHOPS_PROBE_DLL,
                          "prefab ShopsBenchProbe 1100\n  node \"Shops Bench\"\n    script ShopsBenchProbe ShopsProbe.dll\nend\n",
                          "ShopsProbe.dll", KORVA_SAMPLE_BUNDLE, KORVA_SOURCE_DIR, KORVA_DATA_BUILDER_EXE)
    {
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
